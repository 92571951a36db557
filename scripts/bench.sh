#!/usr/bin/env bash
# Reproduces every figure of the README's Performance section: builds the default preset, runs
# the micro-benchmarks, then the start-up harness (10 paired runs of the client and the floor
# under one Xvfb, and the bridge round trip). Extra arguments go to the harness (for example
# --runs 20). Figures land in build/default/bench/figures.json and micro.json as well.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh"
"$here/build.sh"
cd "$here/../build/default/bench"

./quorvane_micro_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out=micro.json --benchmark_out_format=json
echo
mapfile -t startup < startup-command.txt
"${startup[@]}" --runs 10 --json figures.json "$@"
