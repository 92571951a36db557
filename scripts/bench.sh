#!/usr/bin/env bash
# Reproduces every figure of the README's Performance section: builds the default preset, runs
# the micro-benchmarks, then the start-up harness (20 rounds of the client, the floor and the
# bridge floor, in a shuffled order within each round, under one Xvfb), then the flood bench
# (bench/flood.py). Extra arguments go to the start-up harness (for example --runs 30, or --seed
# with the seed that an earlier run printed, to repeat its order). The figures are also written to
# build/default/bench/micro.json, figures.json and flood.json.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh"
"$here/build.sh"
cd "$here/../build/default/bench"

./quorvane_micro_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out=micro.json --benchmark_out_format=json
echo
mapfile -t startup < startup-command.txt
"${startup[@]}" --runs 20 --json figures.json "$@"
echo
# The bridge flood: the client and the sized bridge floor, 20 s of keyed 1 MiB commands each.
mapfile -t flood < flood-command.txt
"${flood[@]}" --seconds 20 --json flood.json
