#!/usr/bin/env bash
# Configures and builds the default preset. Extra arguments go to the configure step
# (for example -DQUORVANE_PANEL_URL=...).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default "$@" >/dev/null
cmake --build --preset default
