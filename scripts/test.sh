#!/usr/bin/env bash
# Sets up, checks the layout of the C and C++ files (scripts/format.sh --check), then builds and
# runs the whole test suite, with warnings as errors in every build:
# - preset "default": the unit tests, the end-to-end tests, which start their own Xvfb servers,
#   and one brief run of each bench (label bench);
# - preset "release" (-O3, as packagers build) and preset "clang" (clang 14): the unit tests;
# - preset "sanitize": the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer;
# - preset "fuzz": a 20-second round of every fuzz target (scripts/fuzz.sh).
# The end-to-end tests and the benches run once, on the default build: they take most of the time,
# and the other builds compile the same client.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
start=$SECONDS
step() { echo "test: $1 done after $((SECONDS - start)) s"; }

"$here/setup.sh"
"$here/format.sh" --check
"$here/build.sh"
cd "$here/.."
ctest --preset default -j "$(nproc)"
step default

for preset in release clang sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
  step "$preset"
done

"$here/fuzz.sh" 20
step fuzz
