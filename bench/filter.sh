#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times zantel-cli filtrar against grepcidr -f on a seeded web-server log (2M lines, about 225
# MB, an address at the start of each line and another inside) with a 385,000-item list and a
# 100-item one, in the default mode and with -x; grep -F on one address is the floor (a pass
# that finds nothing to look up). Builds in Release (build/bench), checks that both tools
# write the same lines, then prints the median wall time of several runs of each (run in turn,
# so that all see the same machine), the ratio to grepcidr, zantel's GB/s, its time and GB/s on
# one thread (ZANTEL_THREADS=1), and the portable search's time (ZANTEL_PORTABLE=1) against the
# vector one; once on an idle machine and once beside a competing load (a busy loop on each
# core but one, at least one).
#   bench/filter.sh [LINES]      (default 2000000; ZANTEL_BENCH_RUNS runs each, default 7)
# ZANTEL_CLI times another build of zantel-cli; ZANTEL_CLI_BASE adds a column for a second one
# (a before/after comparison of a change).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
Lines=${1:-2000000}
Runs=${ZANTEL_BENCH_RUNS:-7}
Seed=20240601

scripts/install-deps.sh base bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_TOOLKIT=none \
  -DZANTEL_BUILD_TESTS=OFF -DZANTEL_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target zantel-cli zantel-generate zantel-generate-log >/dev/null
Zantel=${ZANTEL_CLI:-$PWD/build/bench/cli/zantel-cli}
Base=${ZANTEL_CLI_BASE:-}
Work=$(mktemp -d)
Load=()
trap 'kill "${Load[@]}" 2>/dev/null; rm -rf "$Work"' EXIT
build/bench/bench/zantel-generate-log "$Lines" "$Seed" >"$Work/log.txt"
build/bench/bench/zantel-generate mixed 385000 "$Seed" >"$Work/big.txt"
build/bench/bench/zantel-generate mixed 100 "$Seed" >"$Work/small.txt"
Bytes=$(stat -c %s "$Work/log.txt")
# One address the log holds, for grep -F.
Needle=$(head -c 4096 "$Work/log.txt" | grep -m1 -oE '^[0-9.]+ ' | tr -d ' ')
cat "$Work/log.txt" >/dev/null # in the page cache

# The jobs: a name, the list and filtrar's options.
Jobs=("385k|big|" "385k -x|big|-x" "100|small|" "100 -x|small|-x")
for Job in "${Jobs[@]}"; do
  IFS='|' read -r Name List Options <<<"$Job"
  # shellcheck disable=SC2086
  cmp -s <("$Zantel" filtrar $Options "$Work/$List.txt" "$Work/log.txt") \
    <(grepcidr $Options -f "$Work/$List.txt" "$Work/log.txt") ||
    { echo "DIFFERENT LINES from grepcidr: $Name" >&2; exit 1; }
done

Table() { # TITLE
  printf '\n%s (%d lines, %.0f MB, median of %d interleaved runs; %s)\n' "$1" "$Lines" \
    "$(awk -v B="$Bytes" 'BEGIN { print B / 1e6 }')" "$Runs" "$(uptime | sed 's/.*load/load/')"
  printf '%-9s %10s %10s %8s %7s %10s %8s %10s %9s' list zantel-ms grepcidr-ms ratio GB/s \
    1thread-ms GB/s-1t portable-ms vec/port
  [[ -n $Base ]] && printf ' %8s %8s' base-ms new/base
  printf '\n'
  local Job Name List Options Run Commands Which
  for Job in "${Jobs[@]}"; do
    IFS='|' read -r Name List Options <<<"$Job"
    Commands=("$Zantel filtrar $Options $Work/$List.txt $Work/log.txt"
      "grepcidr $Options -f $Work/$List.txt $Work/log.txt"
      "ZANTEL_PORTABLE=1 $Zantel filtrar $Options $Work/$List.txt $Work/log.txt"
      "ZANTEL_THREADS=1 $Zantel filtrar $Options $Work/$List.txt $Work/log.txt")
    [[ -n $Base ]] && Commands+=("$Base filtrar $Options $Work/$List.txt $Work/log.txt")
    for ((Which = 0; Which < ${#Commands[@]}; Which++)); do : >"$Work/t$Which"; done
    for ((Run = 0; Run < Runs; Run++)); do
      for ((Which = 0; Which < ${#Commands[@]}; Which++)); do
        Time "${Commands[Which]}" >>"$Work/t$Which"
      done
    done
    local Ms Grepcidr Portable One
    Ms=$(Median 0 <"$Work/t0") Grepcidr=$(Median 0 <"$Work/t1") Portable=$(Median 0 <"$Work/t2")
    One=$(Median 0 <"$Work/t3")
    printf '%-9s %10s %10s %8.3f %7.2f %10s %8.2f %10s %9.3f' "$Name" "$Ms" "$Grepcidr" \
      "$(awk -v A="$Ms" -v B="$Grepcidr" 'BEGIN { print A / B }')" \
      "$(awk -v M="$Ms" -v B="$Bytes" 'BEGIN { print B / M / 1e6 }')" "$One" \
      "$(awk -v M="$One" -v B="$Bytes" 'BEGIN { print B / M / 1e6 }')" "$Portable" \
      "$(awk -v A="$Ms" -v B="$Portable" 'BEGIN { print A / B }')"
    if [[ -n $Base ]]; then
      local BaseMs
      BaseMs=$(Median 0 <"$Work/t4")
      printf ' %8s %8.3f' "$BaseMs" "$(awk -v A="$Ms" -v B="$BaseMs" 'BEGIN { print A / B }')"
    fi
    printf '\n'
  done
  : >"$Work/floor"
  for ((Run = 0; Run < Runs; Run++)); do
    Time "grep -F $Needle $Work/log.txt" >>"$Work/floor"
  done
  printf 'floor: grep -F %s: %s ms\n' "$Needle" "$(Median 0 <"$Work/floor")"
}

Table "idle"
StartCompetingLoad
Table "beside a competing load (${#Load[@]} busy process)"
