#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the client need.
# apt-get runs only when something is missing, after an apt-get update.
set -euo pipefail

packages=(
  # the build: compilers, CMake and Ninja, the libraries of the client and its generators
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libbrotli-dev liburiparser-dev nlohmann-json3-dev libpng-dev
  # the Windows resources (windres) and their test
  binutils-mingw-w64-x86-64
  # the unit tests and the micro-benchmarks
  libgtest-dev libbenchmark-dev
  # the clang 14 build and the fuzzers (libFuzzer and the sanitizers' runtimes)
  clang-14 libclang-rt-14-dev
  # the layout of the C and C++ files (scripts/format.sh, checked by scripts/test.sh)
  clang-format-14
  # the end-to-end tests and the start-up bench: Xvfb, the X probe, the Python harness
  xvfb libx11-dev libxtst-dev python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
