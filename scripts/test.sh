#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: unit tests and the end-to-end tests, which
# start their own Xvfb servers.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh"
"$here/build.sh"
cd "$here/.."
ctest --preset default -j "$(nproc)"
