#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz") and runs them all at once, each for the given number
# of seconds (default 20). Fails when any target finds a crash, a leak, a timeout or runs out of
# memory; the input that did it is left in build/fuzz/runs/<target>/.
# Usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
seconds="${1:-20}"
shift || true
cd "$(dirname "$0")/.."
root="$PWD"

cmake --preset fuzz
cmake --build --preset fuzz

build="$root/build/fuzz"
declare -A exe=()
while read -r name path; do
  [ -n "$name" ] && exe["$name"]="$path"
done <"$build/fuzz_targets.txt"
if (($#)); then targets=("$@"); else targets=("${!exe[@]}"); fi
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets are built"
  exit 0
fi

# Inputs found by earlier runs stay in runs/<target>/corpus and are read again; the committed seeds
# are read too but never written.
for t in "${targets[@]}"; do
  [ -n "${exe[$t]:-}" ] || { echo "fuzz: unknown target $t" >&2; exit 1; }
  run="$build/runs/$t"
  mkdir -p "$run/corpus"
  rm -f "$run/log" "$run/status"
  args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$run/")
  [ -f "fuzz/dict/$t.dict" ] && args+=(-dict="fuzz/dict/$t.dict")
  ( set +e
    "${exe[$t]}" "${args[@]}" "$run/corpus" "fuzz/corpus/$t" >"$run/log" 2>&1
    echo $? >"$run/status" ) &
done
wait

failed=0
printf '%-28s %14s %10s  %s\n' target executions corpus result
for t in $(printf '%s\n' "${targets[@]}" | sort); do
  run="$build/runs/$t"
  status="$(cat "$run/status")"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log" | tail -n1)"
  corpus="$(find "$run/corpus" -type f | wc -l)"
  if [ "$status" = 0 ]; then result=ok; else result="FAILED (status $status)"; failed=1; fi
  printf '%-28s %14s %10s  %s\n' "$t" "${execs:-?}" "$corpus" "$result"
done
if ((failed)); then
  for t in "${targets[@]}"; do
    run="$build/runs/$t"
    if [ "$(cat "$run/status")" != 0 ]; then
      echo "---- $t: end of $run/log" >&2
      tail -n 60 "$run/log" >&2
    fi
  done
  exit 1
fi
