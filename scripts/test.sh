#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: unit tests and the end-to-end tests, which
# start their own Xvfb servers; then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (preset "sanitize"), and a 20-second round of every fuzz target
# (preset "fuzz", scripts/fuzz.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh"
"$here/build.sh"
cd "$here/.."
ctest --preset default -j "$(nproc)"

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)"

"$here/fuzz.sh" 20
