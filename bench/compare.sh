#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times two builds of zantel-cli side by side, for a before/after comparison of a change: the
# same commands on the same seeded lists, the two builds run in turn (interleaved, so both see
# the same machine), the median wall time of each and the ratio NEW/OLD, with the peak memory
# of one run of each; on every shape of the generator, IPv4 and IPv6; once on an idle
# machine and once beside a competing load (one busy process per core but one).
#   bench/compare.sh OLD_CLI NEW_CLI [LINES]
# (default 1000000 lines; ZANTEL_BENCH_RUNS runs of each, default 21). Build the old one from
# an earlier commit, for example:
#   git worktree add /tmp/old main~3 && cmake -S /tmp/old -B /tmp/old/build -G Ninja \
#     -DCMAKE_BUILD_TYPE=Release && cmake --build /tmp/old/build --target zantel-cli
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
Old=$1 New=$2 Lines=${3:-1000000}
Runs=${ZANTEL_BENCH_RUNS:-21}
Seed=20240601

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_TOOLKIT=none \
  -DZANTEL_BUILD_TESTS=OFF -DZANTEL_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target zantel-generate >/dev/null
Generate=$PWD/build/bench/bench/zantel-generate
Work=$(mktemp -d)
Load=()
trap 'kill "${Load[@]}" 2>/dev/null; rm -rf "$Work"' EXIT
Shapes=(mixed singles blocks sorted reverse bad mixed6 mixed46)
for Kind in "${Shapes[@]}"; do
  "$Generate" "$Kind" "$Lines" "$Seed" >"$Work/$Kind.txt"
done

# The jobs: a name and the arguments after the program: optimizar on every shape, the other
# formats, the output file, and explicar.
Jobs=()
for Kind in "${Shapes[@]}"; do
  Jobs+=("optimizar-$Kind|optimizar $Work/$Kind.txt")
done
Jobs+=(
  "cidr-mixed|optimizar --cidr $Work/mixed.txt"
  "ipset-mixed|optimizar --formato ipset $Work/mixed.txt"
  "optimizar-mixed-o|optimizar $Work/mixed.txt -o $Work/out.txt"
  "explicar-mixed|explicar $Work/mixed.txt"
  "explicar-mixed6|explicar $Work/mixed6.txt"
)

# Both builds must write the same text (the firewall formats changed on purpose are compared
# only for their time).
for Job in "${Jobs[@]}"; do
  Arguments=${Job#*|}
  [[ $Arguments == *ipset* || $Arguments == *" -o "* ]] && continue
  cmp -s <($Old $Arguments 2>&1) <($New $Arguments 2>&1) ||
    { echo "DIFFERENT OUTPUT: ${Job%%|*}" >&2; exit 1; }
done

PeakMib() { # PROGRAM ARGUMENTS: the peak resident memory of one run, in MiB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'
}

Table() { # TITLE
  printf '\n%s (%d lines, median of %d interleaved runs; %s)\n' "$1" "$Lines" "$Runs" \
    "$(uptime | sed 's/.*load/load/')"
  printf '%-20s %10s %10s %7s %17s\n' job "old ms" "new ms" new/old "peak MiB old, new"
  local Job Arguments Run Start End OldMs NewMs
  for Job in "${Jobs[@]}"; do
    Arguments=${Job#*|}
    : >"$Work/old" && : >"$Work/new"
    for ((Run = 0; Run < Runs; Run++)); do
      for Which in Old New; do
        Start=${EPOCHREALTIME/[.,]/}
        ${!Which} $Arguments >/dev/null 2>&1 || true # a list of bad lines ends with status 1
        End=${EPOCHREALTIME/[.,]/}
        echo $((End - Start)) >>"$Work/${Which,,}"
      done
    done
    OldMs=$(Median <"$Work/old") NewMs=$(Median <"$Work/new")
    printf '%-20s %10s %10s %7.3f %8s, %7s\n' "${Job%%|*}" "$OldMs" "$NewMs" \
      "$(awk -v A="$NewMs" -v B="$OldMs" 'BEGIN { print A / B }')" \
      "$(PeakMib $Old $Arguments)" "$(PeakMib $New $Arguments)"
  done
}

Table "idle"
StartCompetingLoad
Table "beside a competing load (${#Load[@]} busy process)"
