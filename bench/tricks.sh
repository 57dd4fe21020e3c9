#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times each speed trick of zantel-cli with it and without it (its switch forcing the plain
# twin): the same build run both ways in turn (interleaved), the median wall time of each way and
# the ratio without/with (above 1: the trick pays), with the peak memory of one run each way;
# once on an idle machine and once beside a competing load (one busy process per core but one).
#   bench/tricks.sh [LINES]   (default 1000000; ZANTEL_BENCH_RUNS runs each way, default 15;
#                              ZANTEL_BENCH_TEN=1 adds the ten-times list)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
Lines=${1:-1000000}
Runs=${ZANTEL_BENCH_RUNS:-15}
Seed=20240601

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_TOOLKIT=none \
  -DZANTEL_BUILD_TESTS=OFF -DZANTEL_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target zantel-cli zantel-generate >/dev/null
Cli=${ZANTEL_CLI:-$PWD/build/bench/cli/zantel-cli}
Generate=$PWD/build/bench/bench/zantel-generate
Work=$(mktemp -d)
Load=()
trap 'kill "${Load[@]}" 2>/dev/null; rm -rf "$Work"' EXIT
for Kind in mixed sorted mixed6; do
  "$Generate" "$Kind" "$Lines" "$Seed" >"$Work/$Kind.txt"
done
Ten=${ZANTEL_BENCH_TEN:-0}
((Ten)) && "$Generate" mixed $((Lines * 10)) "$Seed" >"$Work/mixed10x.txt"
((Ten)) && "$Generate" mixed6 $((Lines * 10)) "$Seed" >"$Work/mixed6-10x.txt"

# Each trick: its name, the switch that turns it off, and the jobs it is timed on.
Tricks=(
  "vector kernels|ZANTEL_PORTABLE=1|optimizar mixed.txt;optimizar mixed6.txt;explicar mixed.txt"
  "threads|ZANTEL_THREADS=1|optimizar mixed.txt;optimizar mixed6.txt;optimizar sorted.txt"
  "memory tricks|ZANTEL_PLAIN_MEMORY=1|optimizar mixed.txt;optimizar mixed6.txt;explicar mixed.txt"
)
if ((Ten)); then
  Tricks+=("threads|ZANTEL_THREADS=1|optimizar mixed10x.txt;optimizar mixed6-10x.txt"
    "memory tricks|ZANTEL_PLAIN_MEMORY=1|optimizar mixed10x.txt;optimizar mixed6-10x.txt")
fi

PeakMib() { # ENV... -- peak resident memory of one run, in MiB
  env "$@" /usr/bin/time -f %M "$Cli" $Job 2>&1 >/dev/null | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'
}

Table() { # TITLE
  printf '\n%s (%d lines, median of %d interleaved runs; %s)\n' "$1" "$Lines" "$Runs" \
    "$(uptime | sed 's/.*load/load/')"
  printf '%-15s %-24s %9s %9s %8s %15s\n' trick job "with ms" "w/o ms" "w/o/with" "peak MiB w, w/o"
  local Entry Name Switch Job Run Start End With Without
  for Entry in "${Tricks[@]}"; do
    IFS='|' read -r Name Switch JobList <<<"$Entry"
    IFS=';' read -ra Jobs <<<"$JobList"
    for Job in "${Jobs[@]}"; do
      Job=${Job// / $Work/}
      : >"$Work/with" && : >"$Work/without"
      for ((Run = 0; Run < Runs; Run++)); do
        Start=${EPOCHREALTIME/[.,]/}
        "$Cli" $Job >/dev/null 2>&1 || true
        End=${EPOCHREALTIME/[.,]/}
        echo $((End - Start)) >>"$Work/with"
        Start=${EPOCHREALTIME/[.,]/}
        env "$Switch" "$Cli" $Job >/dev/null 2>&1 || true
        End=${EPOCHREALTIME/[.,]/}
        echo $((End - Start)) >>"$Work/without"
      done
      With=$(Median <"$Work/with") Without=$(Median <"$Work/without")
      printf '%-15s %-24s %9s %9s %8.3f %7s, %6s\n' "$Name" "${Job//$Work\//}" "$With" "$Without" \
        "$(awk -v A="$Without" -v B="$With" 'BEGIN { print A / B }')" "$(PeakMib)" "$(PeakMib "$Switch")"
    done
  done
}

Table "idle"
StartCompetingLoad
Table "beside a competing load (${#Load[@]} busy process)"
