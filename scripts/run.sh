#!/usr/bin/env bash
# Sets up, builds and launches the client on this desktop (the program that the user starts:
# its launcher, which execs build/default/libexec/quorvane-desktop).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh"
"$here/build.sh"
exec "$here/../build/default/quorvane-desktop"
