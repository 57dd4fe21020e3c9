#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares zantel-cli --reduzir with FireHOL iprange --ipset-reduce on a country-like list and
# a mixed list: for each percentage, the entries and the distinct prefix lengths each writes
# (iprange with --ipset-reduce-entries 0, so that the percentage alone bounds both; then both
# with a floor of 16384 entries, iprange's default), each checked to hold the input's set, and
# each loaded by the real ipset into a hash:net set in a fresh network namespace (as root):
# the load time and the memory the kernel reports for the set.
#   bench/reduce.sh [LINES]   (the mixed list's lines, default 1000000; the country list has
#                              30000 blocks)
set -euo pipefail
cd "$(dirname "$0")/.."
Lines=${1:-1000000}
Seed=20240601

scripts/install-deps.sh base bench firewall
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_TOOLKIT=none \
  -DZANTEL_BUILD_TESTS=OFF -DZANTEL_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target zantel-cli zantel-generate >/dev/null
Zantel=${ZANTEL_CLI:-$PWD/build/bench/cli/zantel-cli}
Generate=$PWD/build/bench/bench/zantel-generate

Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
"$Generate" country 30000 "$Seed" >"$Work/country.txt"
"$Generate" mixed "$Lines" "$Seed" >"$Work/mixed.txt"

# "ENTRIES LENGTHS" of a file of blocks, a single address (no "/") counted as /32.
Stats() { # FILE
  awk '{ Slash = index($0, "/"); L[Slash ? substr($0, Slash + 1) : 32] = 1; E++ }
       END { printf "%d %d", E, length(L) }' "$1"
}

# "MILLISECONDS BYTES": the time ipset restore takes to load a file of blocks into a new
# hash:net set, and the set's size in memory, in a namespace of its own.
Load() { # FILE
  if [[ $(id -u) != 0 ]] || ! unshare -n true 2>/dev/null; then
    printf -- '- -'
    return
  fi
  { echo "create s hash:net family inet maxelem 4294967295"; sed 's/^/add s /' "$1"; } \
    >"$Work/restore"
  unshare -n sh -c 'Start=$(date +%s%N); ipset restore <"$1"; End=$(date +%s%N)
    printf "%d %s" $(((End - Start) / 1000000)) \
      "$(ipset list -t s | awk "/Size in memory/ { print \$4 }")"' sh "$Work/restore"
}

printf '%-8s %-12s | %-28s | %-28s\n' list reduce "zantel entries lengths ms bytes" \
  "iprange entries lengths ms bytes"
for List in country mixed; do
  Input=$Work/$List.txt
  Set=$("$Zantel" optimizar -4 "$Input" | md5sum)
  for Reduce in 0 5 10 20 50 100 200 "20 16384"; do
    Percent=${Reduce% *}
    Floor=0
    [[ $Reduce == *" "* ]] && Floor=${Reduce#* }
    ZantelArgs=(--reduzir "$Percent")
    ((Floor)) && ZantelArgs+=(--reduzir-entradas "$Floor")
    "$Zantel" optimizar -4 --cidr "${ZantelArgs[@]}" "$Input" >"$Work/z.txt"
    iprange --ipset-reduce "$Percent" --ipset-reduce-entries "$Floor" "$Input" >"$Work/i.txt" \
      2>/dev/null
    for Out in z i; do
      if [[ $("$Zantel" optimizar -4 "$Work/$Out.txt" | md5sum) != "$Set" ]]; then
        echo "$List $Reduce: the $Out output holds another set" >&2
        exit 1
      fi
    done
    printf '%-8s %-12s | %-28s | %-28s\n' "$List" "$Reduce" \
      "$(Stats "$Work/z.txt") $(Load "$Work/z.txt")" "$(Stats "$Work/i.txt") $(Load "$Work/i.txt")"
  done
done
