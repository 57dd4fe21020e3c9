#!/usr/bin/env bash
# Times the IPv6 merging of zantel-cli optimizar and of the field's tools on one seeded mixed
# IPv6 list (zantel-generate mixed6), and checks that they give the same set: Python's
# ipaddress (collapse_addresses), python3-netaddr (cidr_merge) and the npm package cidr-tools
# (mergeCidr, installed into a temporary folder). cidr-tools takes no "a - b" ranges: its input
# has each range as its CIDR blocks, converted beforehand and not timed.
# A peer too slow for LINES runs on the first PEER_LINES lines (default 100000) when it is named
# in SLOW_PEERS (default "netaddr"), and zantel-cli is timed on those lines too for its ratio.
# Then zantel-cli alone: its cost per line on the IPv6 list against an IPv4 list (mixed) of the
# same length (medians of RATIO_RUNS runs of each, default 11: more on a host whose medians
# move between series), and its peak memory per entry read, from a file and from a pipe.
#   bench/ipv6_peers.sh [LINES]      (default 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
Lines=${1:-1000000}
PeerLines=${PEER_LINES:-100000}
RatioRuns=${RATIO_RUNS:-11}
SlowPeers=${SLOW_PEERS:-netaddr}
Seed=20240601

scripts/install-deps.sh base bench peers6
command -v npm >/dev/null || { echo "ipv6_peers: npm (Node.js) is needed for cidr-tools" >&2; exit 2; }
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_TOOLKIT=none \
  -DZANTEL_BUILD_TESTS=OFF -DZANTEL_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target zantel-generate zantel-cli >/dev/null
Zantel=build/bench/cli/zantel-cli

# Debian's Python, which the netaddr package belongs to, whatever python3 the PATH finds first.
Python=/usr/bin/python3
Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
build/bench/bench/zantel-generate mixed6 "$Lines" "$Seed" >"$Work/list.txt"
head -n "$PeerLines" "$Work/list.txt" >"$Work/short.txt"
(cd "$Work" && npm install --silent --no-audit --no-fund cidr-tools >/dev/null)

cat >"$Work/ipaddress_merge.py" <<'PY'
import ipaddress, sys
Nets = []
for Line in open(sys.argv[1]):
    Line = Line.strip()
    if " - " in Line:
        A, B = Line.split(" - ")
        Nets.extend(ipaddress.summarize_address_range(ipaddress.IPv6Address(A), ipaddress.IPv6Address(B)))
    else:
        Nets.append(ipaddress.IPv6Network(Line, strict=False))
sys.stdout.writelines(str(N) + "\n" for N in ipaddress.collapse_addresses(Nets))
PY
cat >"$Work/netaddr_merge.py" <<'PY'
import netaddr, sys
Nets = []
for Line in open(sys.argv[1]):
    Line = Line.strip()
    if " - " in Line:
        A, B = Line.split(" - ")
        Nets.extend(netaddr.IPRange(A, B).cidrs())
    else:
        Nets.append(netaddr.IPNetwork(Line).cidr)
sys.stdout.writelines(str(N) + "\n" for N in netaddr.cidr_merge(Nets))
PY
cat >"$Work/cidr_tools_merge.mjs" <<'JS'
import { mergeCidr } from "cidr-tools";
import { readFileSync } from "node:fs";
const Nets = readFileSync(process.argv[2], "utf8").split("\n").filter((L) => L);
process.stdout.write(mergeCidr(Nets).join("\n") + "\n");
JS
# The CIDR blocks of every line, for cidr-tools; and any output as one canonical CIDR list.
cat >"$Work/to_cidrs.py" <<'PY'
import ipaddress, sys
Nets = []
for Line in open(sys.argv[1]):
    Line = Line.strip()
    if not Line:
        continue
    if " - " in Line:
        A, B = Line.split(" - ")
        Nets.extend(ipaddress.summarize_address_range(ipaddress.ip_address(A), ipaddress.ip_address(B)))
    else:
        Nets.append(ipaddress.ip_network(Line, strict=False))
Nets = ipaddress.collapse_addresses(Nets) if len(sys.argv) > 2 else Nets
sys.stdout.writelines(str(N) + "\n" for N in Nets)
PY
"$Python" "$Work/to_cidrs.py" "$Work/list.txt" >"$Work/list.cidrs"
"$Python" "$Work/to_cidrs.py" "$Work/short.txt" >"$Work/short.cidrs"

# Wall time in milliseconds and peak memory in MiB of one run: "ms mib".
Measure() {
  local Start End
  Start=$(date +%s%N)
  /usr/bin/time -f %M -o "$Work/rss" "$@" >"$Work/out" 2>"$Work/err" || { tail -3 "$Work/err" >&2; }
  End=$(date +%s%N)
  echo "$(((End - Start) / 1000000)) $(awk '{ printf "%.1f", $1 / 1024 }' "$Work/rss")"
}

Failed=0
# The same as Measure for zantel-cli optimizar reading FILE through a pipe: "ms mib".
MeasurePipe() { # FILE
  local Start End
  Start=$(date +%s%N)
  cat "$1" | /usr/bin/time -f %M -o "$Work/rss" "$Zantel" optimizar >"$Work/out" 2>"$Work/err" ||
    { tail -3 "$Work/err" >&2; }
  End=$(date +%s%N)
  echo "$(((End - Start) / 1000000)) $(awk '{ printf "%.1f", $1 / 1024 }' "$Work/rss")"
}
Best() { # MEASURE ARGUMENTS...: "ms mib", the least of three runs of each
  local Ms Mib BestMs=999999999 BestMib=999999
  for _ in 1 2 3; do
    read -r Ms Mib < <("$@")
    ((Ms < BestMs)) && BestMs=$Ms
    BestMib=$(awk -v A="$Mib" -v B="$BestMib" 'BEGIN { print (A < B ? A : B) }')
  done
  echo "$BestMs $BestMib"
}
printf '%d-line mixed IPv6 list (%s bytes); slow peers on its first %d lines\n\n' "$Lines" \
  "$(wc -c <"$Work/list.txt")" "$PeerLines"
printf '%-26s %9s %10s %10s %8s\n' tool lines ms MiB blocks
Report() { # NAME LIST COMMAND... (the list's name is the command's last argument)
  local Name=$1 List=$2 Count
  shift 2
  # zantel-cli's fraction of a second is the best of three runs; the peers' seconds, one run.
  if [[ $Name == zantel* ]]; then
    read -r Ms Mib < <(Best Measure "$@")
  else
    read -r Ms Mib < <(Measure "$@")
  fi
  "$Python" "$Work/to_cidrs.py" "$Work/out" collapse >"$Work/$Name.cidrs"
  Count=$Lines
  [[ $List == short ]] && Count=$PeerLines
  printf '%-26s %9d %10s %10s %8s\n' "$Name" "$Count" "$Ms" "$Mib" "$(wc -l <"$Work/out")"
  echo "$Ms" >"$Work/$Name.ms"
  if [[ -f "$Work/reference-$List.cidrs" ]]; then
    cmp -s "$Work/reference-$List.cidrs" "$Work/$Name.cidrs" || { echo "DIFFERENT SET: $Name" >&2; Failed=1; }
  else
    cp "$Work/$Name.cidrs" "$Work/reference-$List.cidrs"
  fi
}
ListOf() { [[ " $SlowPeers " == *" $1 "* ]] && echo short || echo list; }
Report zantel list "$Zantel" optimizar "$Work/list.txt"
Report zantel-short short "$Zantel" optimizar "$Work/short.txt"
Report ipaddress "$(ListOf ipaddress)" "$Python" "$Work/ipaddress_merge.py" "$Work/$(ListOf ipaddress).txt"
Report netaddr "$(ListOf netaddr)" "$Python" "$Work/netaddr_merge.py" "$Work/$(ListOf netaddr).txt"
Report cidr-tools "$(ListOf cidr-tools)" node "$Work/cidr_tools_merge.mjs" "$Work/$(ListOf cidr-tools).cidrs"

echo
for Peer in ipaddress netaddr cidr-tools; do
  Own=zantel
  [[ $(ListOf "$Peer") == short ]] && Own=zantel-short
  awk -v P="$Peer" -v L="$([[ $Own == zantel ]] && echo "$Lines" || echo "$PeerLines")" \
    -v A="$(cat "$Work/$Peer.ms")" -v B="$(cat "$Work/$Own.ms")" \
    'BEGIN { printf "zantel-cli against %-11s on %7d lines: %6.0f times faster\n", P, L, A / (B > 0 ? B : 1) }'
done

# The cost per line against IPv4: medians of RatioRuns runs of each list, run alternately and
# timed with bash's own clock around the command alone (forking date(1) and GNU time around it
# added about 5 ms to each run, which drew the ratio towards 1), once with the result thrown away
# and once written to a file. The peak memory per entry: the best of three runs under GNU time.
build/bench/bench/zantel-generate mixed "$Lines" "$Seed" >"$Work/list4.txt"
MedianMs() { printf '%s\n' "$@" | sort -n | awk '{ V[NR] = $1 } END { printf "%.1f", V[int((NR + 1) / 2)] / 1000 }'; }
Alternate() { # OUTPUT: "ms4 ms6", the medians
  local -a Times4=() Times6=()
  local Run Start End
  # The file the last run wrote is emptied before the clock starts: freeing its pages is no
  # part of the next run.
  for ((Run = 0; Run < RatioRuns; Run++)); do
    [[ $1 == /dev/null ]] || : >"$1"
    Start=${EPOCHREALTIME/[.,]/}
    "$Zantel" optimizar "$Work/list4.txt" >"$1"
    End=${EPOCHREALTIME/[.,]/}
    Times4+=($((End - Start)))
    [[ $1 == /dev/null ]] || : >"$1"
    Start=${EPOCHREALTIME/[.,]/}
    "$Zantel" optimizar "$Work/list.txt" >"$1"
    End=${EPOCHREALTIME/[.,]/}
    Times6+=($((End - Start)))
  done
  echo "$(MedianMs "${Times4[@]}") $(MedianMs "${Times6[@]}")"
}
read -r Ms4 Ms6 < <(Alternate /dev/null)
read -r FileMs4 FileMs6 < <(Alternate "$Work/out")
read -r _ Mib4 < <(Best Measure "$Zantel" optimizar "$Work/list4.txt")
read -r _ Mib6 < <(Best Measure "$Zantel" optimizar "$Work/list.txt")
read -r _ MibPipe < <(Best MeasurePipe "$Work/list.txt")
read -r _ MibPipe4 < <(Best MeasurePipe "$Work/list4.txt")
awk -v L="$Lines" -v R="$RatioRuns" -v A="$Ms4" -v B="$Ms6" -v FA="$FileMs4" -v FB="$FileMs6" \
  -v M4="$Mib4" -v M6="$Mib6" -v P="$MibPipe" -v P4="$MibPipe4" 'BEGIN {
  printf "\nzantel-cli optimizar, %d lines, medians of %d (result thrown away; written to a file):\n", L, R
  printf "  IPv4: %6.1f ms %6.1f ns/line; %6.1f ms to a file\n", A, A * 1e6 / L, FA
  printf "  IPv6: %6.1f ms %6.1f ns/line; %6.1f ms to a file\n", B, B * 1e6 / L, FB
  printf "  IPv6 cost per line: %.2f times the IPv4 cost (%.2f with the result written to a file)\n",
    B / (A > 0 ? A : 1), FB / (FA > 0 ? FA : 1)
  printf "peak memory, best of three:\n"
  printf "  IPv4 file: %6.1f MiB  %5.1f bytes/entry;  pipe: %6.1f MiB  %5.1f bytes/entry\n", M4, M4 * 1048576 / L, P4, P4 * 1048576 / L
  printf "  IPv6 file: %6.1f MiB  %5.1f bytes/entry;  pipe: %6.1f MiB  %5.1f bytes/entry\n", M6, M6 * 1048576 / L, P, P * 1048576 / L
}'
exit $Failed
