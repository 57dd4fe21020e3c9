#!/usr/bin/env bash
# Compares zantel-cli with FireHOL iprange on seeded lists. Builds in Release (build/bench),
# generates the inputs into a temporary folder, checks that both tools give the same set, and
# prints for each input the median wall time of several runs of each tool (run in turn, so
# both see the same machine), their peak memory (GNU time) and the ratios; then the 10M-line
# and all-bad figures against the 1M mixed one, the line-scan floor, the set operations and
# the count against iprange's, the nft file's load time, and the engine's stage benchmarks.
# Shapes: mixed, singles, blocks, sorted, reverse(-sorted), prefixes (the --cidr output of
# the mixed list: prefix blocks only) and bad; jobs: optimizar, inverter and cidr (optimizar
# --cidr against iprange's own CIDR output).
#   bench/run.sh [LINES]      (default 1000000; ZANTEL_BENCH_RUNS runs each, default 7)
# ZANTEL_CLI times another build of zantel-cli (a before/after comparison); ZANTEL_BENCH_TEN=0
# skips the ten-times list and ZANTEL_BENCH_ENGINE=0 the engine's stage benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
Lines=${1:-1000000}
Runs=${ZANTEL_BENCH_RUNS:-7}
Seed=20240601

scripts/install-deps.sh base bench firewall
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_TOOLKIT=none \
  -DZANTEL_BUILD_TESTS=OFF -DZANTEL_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target zantel-cli zantel-generate zantel-line-scan \
  zantel_engine_bench >/dev/null
Zantel=${ZANTEL_CLI:-$PWD/build/bench/cli/zantel-cli}
LineScan=$PWD/build/bench/bench/zantel-line-scan
Generate=$PWD/build/bench/bench/zantel-generate

Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
echo 0.0.0.0/0 >"$Work/all"
for Kind in mixed singles blocks sorted reverse bad; do
  "$Generate" "$Kind" "$Lines" "$Seed" >"$Work/$Kind.txt"
done
"$Zantel" optimizar --cidr "$Work/mixed.txt" >"$Work/prefixes.txt"
Ten=${ZANTEL_BENCH_TEN:-1}
((Ten)) && "$Generate" mixed $((Lines * 10)) "$Seed" >"$Work/mixed10x.txt"

# The command line of one tool for one job on one input.
Command() { # TOOL JOB FILE
  case "$1/$2" in
    zantel/optimizar) echo "$Zantel optimizar $3" ;;
    zantel/inverter) echo "$Zantel inverter $3" ;;
    zantel/cidr) echo "$Zantel optimizar --cidr $3" ;;
    iprange/optimizar) echo "timeout 600 iprange --print-ranges $3" ;;
    iprange/cidr) echo "timeout 600 iprange $3" ;;
    iprange/inverter) echo "timeout 600 iprange --print-ranges $Work/all --except $3" ;;
  esac
}

# iprange writes "a-b" (also for one address); zantel writes "a - b". In CIDR form iprange
# writes a single address without "/32".
Normalise() { # JOB
  if [[ $1 == cidr ]]; then sed -E 's|^([0-9.]+)$|\1/32|'; else sed -E 's/^([0-9.]+)$/\1-\1/; s/-/ - /'; fi
}

# Median wall time in milliseconds and peak resident memory in MiB of Runs runs of each
# command, run alternately: "ms1 mib1 ms2 mib2". The time is taken with bash's own clock
# around the command alone: forking date(1) and wrapping the command in GNU time added about
# 5 ms to every run, a quarter of a 20 ms run and 2% of a 250 ms one. The peak memory comes from
# two more runs under GNU time, the larger of the two.
Measure() { # COMMAND1 [COMMAND2]
  local -a Times1=() Times2=()
  local Mem1=0 Mem2=0 Run Which Cmd Start End Kib
  for ((Run = 0; Run < Runs + 2; Run++)); do
    for Which in 1 2; do
      Cmd=${!Which:-}
      [[ -n "$Cmd" ]] || continue
      if ((Run < Runs)); then
        Start=${EPOCHREALTIME/[.,]/}
        $Cmd >/dev/null 2>&1 || true
        End=${EPOCHREALTIME/[.,]/}
        if [[ $Which == 1 ]]; then Times1+=($((End - Start))); else Times2+=($((End - Start))); fi
        continue
      fi
      /usr/bin/time -f %M -o "$Work/rss" $Cmd >/dev/null 2>&1 || true
      Kib=$(tail -1 "$Work/rss")
      if [[ $Which == 1 ]]; then
        ((Kib > Mem1)) && Mem1=$Kib
      else
        ((Kib > Mem2)) && Mem2=$Kib
      fi
    done
  done
  Median() { printf '%s\n' "$@" | sort -n | awk '{ V[NR] = $1 } END { printf "%.1f", V[int((NR + 1) / 2)] / 1000 }'; }
  echo "$(Median "${Times1[@]}") $(awk -v K="$Mem1" 'BEGIN { printf "%.1f", K / 1024 }')" \
    "$( ((${#Times2[@]})) && Median "${Times2[@]}") $(awk -v K="$Mem2" 'BEGIN { printf "%.1f", K / 1024 }')"
}

Failed=0
printf '\n%d lines per input (prefixes: %d), median of %d runs each; %s\n\n' "$Lines" \
  "$(wc -l <"$Work/prefixes.txt")" "$Runs" "$(uptime | sed 's/.*load/load/')"
printf '%-8s %-9s %10s %10s %7s %11s %11s %7s\n' input job "zantel ms" "iprange ms" ratio \
  "zantel MiB" "iprange MiB" ratio
for Kind in mixed singles blocks sorted reverse prefixes bad; do
  File=$Work/$Kind.txt
  for Job in optimizar inverter cidr; do
    [[ $Kind == bad && $Job == cidr ]] && continue
    # With no valid line zantel inverts nothing, as the window does; iprange prints everything.
    if [[ $Kind != bad || $Job != inverter ]]; then
      $(Command zantel $Job "$File") 2>/dev/null >"$Work/z.out" || true
      $(Command iprange $Job "$File") 2>/dev/null | Normalise $Job >"$Work/i.out"
      if ! cmp -s "$Work/z.out" "$Work/i.out"; then
        echo "DIFFERENT SETS: $Kind $Job" >&2
        Failed=1
      fi
    fi
    read -r ZMs ZMib IMs IMib < <(Measure "$(Command zantel $Job "$File")" "$(Command iprange $Job "$File")")
    printf '%-8s %-9s %10s %10s %7.3f %11s %11s %7.2f\n' "$Kind" "$Job" "$ZMs" "$IMs" \
      "$(awk -v A="$ZMs" -v B="$IMs" 'BEGIN { print A / B }')" "$ZMib" "$IMib" \
      "$(awk -v A="$ZMib" -v B="$IMib" 'BEGIN { print A / B }')"
    [[ $Kind == mixed && $Job == optimizar ]] && MixedMs=$ZMs
    [[ $Kind == bad && $Job == optimizar ]] && BadMs=$ZMs
  done
done

if ((Ten)); then
  read -r TenMs TenMib _ < <(Measure "$(Command zantel optimizar "$Work/mixed10x.txt")")
  printf '\nzantel optimizar, %d mixed lines: %s ms, %s MiB: %.2f times the %d-line time (goal <= 11)\n' \
    $((Lines * 10)) "$TenMs" "$TenMib" "$(awk -v A="$TenMs" -v B="$MixedMs" 'BEGIN { print A / B }')" "$Lines"
fi
printf 'zantel optimizar, %d bad lines: %.2f times the good-line time (goal <= 3)\n' "$Lines" \
  "$(awk -v A="$BadMs" -v B="$MixedMs" 'BEGIN { print A / B }')"
printf 'goal per job and shape: time ratio <= 0.1, memory no more than before\n'
# The floor: reading the mixed list's file and finding its line breaks, nothing more.
for ((Run = 0; Run < 3; Run++)); do "$LineScan" "$Work/mixed.txt"; done | sort -t, -k3 -n | sed -n 2p |
  sed 's/^/line-scan floor, mixed list from its file (median of 3): /'
echo

# The set operations and the count: A is the mixed list, B a mixed list a tenth of its size
# from another seed.
"$Generate" mixed $((Lines / 10)) $((Seed + 1)) >"$Work/b.txt"
A=$Work/mixed.txt B=$Work/b.txt
SetCommand() { # TOOL JOB
  case "$1/$2" in
    zantel/subtrair) echo "$Zantel subtrair $A $B" ;;
    zantel/intersectar) echo "$Zantel intersectar $A $B" ;;
    zantel/contar) echo "$Zantel contar --formato csv $A" ;;
    iprange/subtrair) echo "iprange --print-ranges $A --except $B" ;;
    iprange/intersectar) echo "iprange --print-ranges --common $A $B" ;;
    iprange/contar) echo "iprange -C $A" ;;
  esac
}
printf 'set operations: A %d mixed lines, B %d, median of %d runs each\n\n' "$Lines" $((Lines / 10)) "$Runs"
printf '%-12s %10s %10s %7s %11s %11s %7s\n' job "zantel ms" "iprange ms" ratio "zantel MiB" \
  "iprange MiB" ratio
for Job in subtrair intersectar contar; do
  $(SetCommand zantel $Job) 2>/dev/null >"$Work/z.out" || true
  if [[ $Job == contar ]]; then
    # iprange -C prints the entries read and the addresses of the merged list; contar's total
    # row has both (its fields 6 and 9, after the file, family, lines, bad and skipped ones).
    tail -1 "$Work/z.out" | awk -F, '{ print $6 "," $9 }' >"$Work/z.cmp"
    $(SetCommand iprange $Job) 2>/dev/null >"$Work/i.cmp"
  else
    mv "$Work/z.out" "$Work/z.cmp"
    $(SetCommand iprange $Job) 2>/dev/null | Normalise ranges >"$Work/i.cmp"
  fi
  if ! cmp -s "$Work/z.cmp" "$Work/i.cmp"; then
    echo "DIFFERENT SETS: $Job" >&2
    Failed=1
  fi
  read -r ZMs ZMib IMs IMib < <(Measure "$(SetCommand zantel $Job)" "$(SetCommand iprange $Job)")
  printf '%-12s %10s %10s %7.3f %11s %11s %7.2f\n' "$Job" "$ZMs" "$IMs" \
    "$(awk -v A="$ZMs" -v B="$IMs" 'BEGIN { print A / B }')" "$ZMib" "$IMib" \
    "$(awk -v A="$ZMib" -v B="$IMib" 'BEGIN { print A / B }')"
done
printf 'goal: time ratio <= 0.2, memory ratio <= 1\n\n'

# explicar on the mixed list against optimizar on it: the report, the cleaned list, and the peak
# memory per line beyond optimizar's (which holds the entries).
printf 'explicar, %d mixed lines, median of %d runs each\n' "$Lines" "$Runs"
read -r OptMs OptMib ReportMs ReportMib < <(Measure "$Zantel optimizar $A" "$Zantel explicar $A")
read -r CleanMs CleanMib _ < <(Measure "$Zantel explicar --limpar $A")
for Job in report clean; do
  if [[ $Job == report ]]; then Ms=$ReportMs Mib=$ReportMib; else Ms=$CleanMs Mib=$CleanMib; fi
  printf 'explicar %-7s %8s ms (%.2f times optimizar, goal <= 3), %s MiB (%.1f bytes a line beyond optimizar)\n' \
    "$Job" "$Ms" "$(awk -v A="$Ms" -v B="$OptMs" 'BEGIN { print A / B }')" "$Mib" \
    "$(awk -v A="$Mib" -v B="$OptMib" -v L="$Lines" 'BEGIN { print (A - B) * 1048576 / L }')"
done
"$Zantel" explicar --limpar "$A" >"$Work/clean.txt" || true
if ! cmp -s <("$Zantel" optimizar "$A") <("$Zantel" optimizar "$Work/clean.txt"); then
  echo "DIFFERENT SETS: explicar --limpar" >&2
  Failed=1
fi
echo

# The nft file of A against the same lines unmerged, each line an element of a set with
# auto-merge in statements of 4096: each loaded once into a new network namespace.
if [[ $(id -u) -eq 0 ]] && command -v nft >/dev/null && unshare -n true 2>/dev/null; then
  "$Zantel" optimizar --formato nft "$A" >"$Work/a.nft"
  awk -v N=4096 'BEGIN {
      print "add table inet zantel"
      print "add set inet zantel raw { type ipv4_addr; flags interval; auto-merge; }"
      print "flush set inet zantel raw" }
    { gsub(/ - /, "-")
      if (C % N == 0) { if (C) printf "\n}\n"; print "add element inet zantel raw {" }
      else printf ",\n"
      printf "\t%s", $0; C++ }
    END { if (C) printf "\n}\n" }' "$A" >"$Work/raw.nft"
  for Which in a raw; do
    /usr/bin/time -f "%e %M" -o "$Work/nft.time" unshare -n nft -f "$Work/$Which.nft" ||
      { echo "nft could not load $Which.nft" >&2; Failed=1; }
    read -r Seconds Kib <"$Work/nft.time"
    printf 'nft -f, %s: %s s, %s MiB\n' \
      "$([[ $Which == a ]] && echo "zantel-cli's nft file" || echo 'the lines unmerged, auto-merge')" \
      "$Seconds" "$(awk -v K="$Kib" 'BEGIN { printf "%.0f", K / 1024 }')"
  done
  printf 'goal: the nft file loads in no more time than the lines unmerged\n\n'
else
  printf 'nft load: skipped (needs root, nft and a network namespace)\n\n'
fi

if [[ ${ZANTEL_BENCH_ENGINE:-1} != 0 ]]; then build/bench/bench/zantel_engine_bench; fi
exit $Failed
