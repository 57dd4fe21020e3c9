#!/usr/bin/env bash
# Times the IPv6 merging of the field's tools on one seeded mixed IPv6 list (zantel-generate
# mixed6), and checks that they give the same set: Python's ipaddress (collapse_addresses),
# python3-netaddr (cidr_merge) and the npm package cidr-tools (mergeCidr, installed into a
# temporary folder). cidr-tools takes no "a - b" ranges: its input has each range as its CIDR
# blocks, converted beforehand and not timed. A command that prints "first - last" lines for
# the list given as its last argument (ZANTEL="build/bench/cli/zantel-cli optimizar") joins
# the comparison.
#   bench/ipv6_peers.sh [LINES]      (default 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
Lines=${1:-100000}
Seed=20240601

scripts/install-deps.sh base bench peers6
command -v npm >/dev/null || { echo "ipv6_peers: npm (Node.js) is needed for cidr-tools" >&2; exit 2; }
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTEL_TOOLKIT=none \
  -DZANTEL_BUILD_TESTS=OFF -DZANTEL_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target zantel-generate >/dev/null

# Debian's Python, which the netaddr package belongs to, whatever python3 the PATH finds first.
Python=/usr/bin/python3
Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
build/bench/bench/zantel-generate mixed6 "$Lines" "$Seed" >"$Work/list.txt"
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

# Wall time in milliseconds and peak memory in MiB of one run: "ms mib".
Measure() {
  local Start End
  Start=$(date +%s%N)
  /usr/bin/time -f %M -o "$Work/rss" "$@" >"$Work/out" 2>"$Work/err" || { tail -3 "$Work/err" >&2; }
  End=$(date +%s%N)
  echo "$(((End - Start) / 1000000)) $(awk '{ printf "%.1f", $1 / 1024 }' "$Work/rss")"
}

Failed=0
printf '%d-line mixed IPv6 list (%s bytes)\n\n%-26s %10s %10s %8s\n' "$Lines" \
  "$(wc -c <"$Work/list.txt")" tool ms MiB blocks
Report() { # NAME COMMAND...
  local Name=$1
  shift
  read -r Ms Mib < <(Measure "$@")
  "$Python" "$Work/to_cidrs.py" "$Work/out" collapse >"$Work/$Name.cidrs"
  printf '%-26s %10s %10s %8s\n' "$Name" "$Ms" "$Mib" "$(wc -l <"$Work/out")"
  if [[ -f "$Work/reference.cidrs" ]]; then
    cmp -s "$Work/reference.cidrs" "$Work/$Name.cidrs" || { echo "DIFFERENT SET: $Name" >&2; Failed=1; }
  else
    cp "$Work/$Name.cidrs" "$Work/reference.cidrs"
  fi
}
Report ipaddress "$Python" "$Work/ipaddress_merge.py" "$Work/list.txt"
Report netaddr "$Python" "$Work/netaddr_merge.py" "$Work/list.txt"
Report cidr-tools node "$Work/cidr_tools_merge.mjs" "$Work/list.cidrs"
if [[ -n "${ZANTEL:-}" ]]; then
  # shellcheck disable=SC2086
  Report zantel $ZANTEL "$Work/list.txt"
fi
exit $Failed
