#!/usr/bin/env bash
# Sets up, builds and launches the client on this desktop (build/default/quorvane-desktop).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh"
"$here/build.sh"
exec "$here/../build/default/quorvane-desktop"
