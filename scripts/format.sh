#!/usr/bin/env bash
# Lays out every tracked C and C++ file as .clang-format says, in place, with clang-format 14.
# With --check, changes nothing: names the files whose layout differs and fails if there is one
# (scripts/test.sh runs this before it builds).
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "format: $formatter is missing; scripts/setup.sh installs it" >&2
  exit 1
fi
if ! listed="$(git ls-files -- '*.c' '*.cpp' '*.h' '*.hpp')"; then
  echo "format: the file list comes from git, and this is not a git checkout" >&2
  exit 1
fi
files=()
while IFS= read -r f; do
  [ -f "$f" ] && files+=("$f")  # a file deleted but not yet staged is skipped
done <<<"$listed"

case "${1:-}" in
  "")
    printf '%s\0' "${files[@]}" | xargs -0 "$formatter" -i
    ;;
  --check)
    if ! report="$(printf '%s\0' "${files[@]}" |
      xargs -0 "$formatter" --dry-run --Werror 2>&1)"; then
      differing="$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error:' <<<"$report" |
        cut -d: -f1 | sort -u)" || true
      if [ -n "$differing" ]; then
        sed 's/^/  /' <<<"$differing" >&2
      else
        echo "$report" >&2
      fi
      echo "format: the C/C++ files above differ from .clang-format's layout;" \
        "run scripts/format.sh" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: scripts/format.sh [--check]" >&2
    exit 2
    ;;
esac
