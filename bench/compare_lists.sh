#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times zantel-cli comparar against iprange --compare: every pair of LISTS seeded IPv4 lists of
# LINES lines each (mixed: addresses, blocks and ranges). Builds in Release (build/bench),
# checks that both tools give the same figures for every pair, then prints the median wall
# time of several runs of each (run in turn, so that both see the same machine) and the ratio
# to iprange; once on an idle machine and once beside a competing load (a busy loop on each
# core but one, at least one). A column times zantel with one thread (ZANTEL_THREADS=1).
#   bench/compare_lists.sh [LISTS [LINES]]  (default 20 lists of 100000 lines;
#                                            ZANTEL_BENCH_RUNS runs each, default 7)
# ZANTEL_CLI times another build of zantel-cli; ZANTEL_CLI_BASE adds a column for a second one
# (a before/after comparison of a change).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
Lists=${1:-20}
Lines=${2:-100000}
Runs=${ZANTEL_BENCH_RUNS:-7}
Seed=20240601

scripts/install-deps.sh base bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_TOOLKIT=none \
  -DZANTEL_BUILD_TESTS=OFF -DZANTEL_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target zantel-cli zantel-generate >/dev/null
Zantel=${ZANTEL_CLI:-$PWD/build/bench/cli/zantel-cli}
Base=${ZANTEL_CLI_BASE:-}
Work=$(mktemp -d)
Load=()
trap 'kill "${Load[@]}" 2>/dev/null; rm -rf "$Work"' EXIT
Files=()
for ((List = 0; List < Lists; List++)); do
  build/bench/bench/zantel-generate mixed "$Lines" $((Seed + List)) >"$Work/list$List.txt"
  Files+=("$Work/list$List.txt")
done
cat "${Files[@]}" >/dev/null # in the page cache

# The same addresses for every pair: iprange writes the pairs the other way round, in another
# order and without a family, and its entries are those it read, not the ranges left after
# optimising.
cmp -s <("$Zantel" comparar --formato csv "${Files[@]}" | tail -n +2 | cut -d, -f1,2,5-8 | sort) \
  <(iprange --compare "${Files[@]}" | awk -F, -v OFS=, '{ print $2, $1, $6, $5, $7, $8 }' | sort) ||
  { echo "DIFFERENT FIGURES from iprange --compare" >&2; exit 1; }

Table() { # TITLE
  printf '\n%s (%d lists of %d lines, %d pairs, median of %d interleaved runs; %s)\n' "$1" \
    "$Lists" "$Lines" $((Lists * (Lists - 1) / 2)) "$Runs" "$(uptime | sed 's/.*load/load/')"
  printf '%10s %12s %11s %8s' zantel-ms one-thread-ms iprange-ms ratio
  [[ -n $Base ]] && printf ' %8s %8s' base-ms new/base
  printf '\n'
  local Commands=("$Zantel comparar ${Files[*]}" "ZANTEL_THREADS=1 $Zantel comparar ${Files[*]}"
    "iprange --compare ${Files[*]}")
  [[ -n $Base ]] && Commands+=("$Base comparar ${Files[*]}")
  local Run Which
  for ((Which = 0; Which < ${#Commands[@]}; Which++)); do : >"$Work/t$Which"; done
  for ((Run = 0; Run < Runs; Run++)); do
    for ((Which = 0; Which < ${#Commands[@]}; Which++)); do
      Time "${Commands[Which]}" >>"$Work/t$Which"
    done
  done
  local Ms One Iprange
  Ms=$(Median <"$Work/t0") One=$(Median <"$Work/t1") Iprange=$(Median <"$Work/t2")
  printf '%10s %12s %11s %8.3f' "$Ms" "$One" "$Iprange" \
    "$(awk -v A="$Ms" -v B="$Iprange" 'BEGIN { print A / B }')"
  if [[ -n $Base ]]; then
    local BaseMs
    BaseMs=$(Median <"$Work/t3")
    printf ' %8s %8.3f' "$BaseMs" "$(awk -v A="$Ms" -v B="$BaseMs" 'BEGIN { print A / B }')"
  fi
  printf '\n'
}

Table "idle"
StartCompetingLoad
Table "beside a competing load (${#Load[@]} busy process)"
