#!/usr/bin/env bash
# Configures and builds the default preset, showing configure's output (its warnings and notices,
# such as a part that is not built for want of a tool). Extra arguments go to the configure step
# (for example -DQUORVANE_PANEL_URL=...).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default "$@"
cmake --build --preset default
