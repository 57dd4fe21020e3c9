#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, default 20)
# from the committed seed corpus. New inputs go to a scratch corpus; a finding fails the run and
# leaves its input in fuzz/findings/ to be kept as a test case.
set -euo pipefail
cd "$(dirname "$0")/.."
Seconds=${1:-20}

CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZANTEL_BUILD_FUZZ=ON -DZANTEL_BUILD_TESTS=OFF -DZANTEL_BUILD_CLI=OFF -DZANTEL_TOOLKIT=none \
  -DZANTEL_SANITIZE=address,undefined -DZANTEL_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target fuzz_integer_text fuzz_str_to_addr fuzz_str_to_addr6 \
  fuzz_range_list fuzz_range_algebra fuzz_plain_lines fuzz_address_scan fuzz_long_line fuzz_line_reader

mkdir -p fuzz/findings
for Name in integer_text str_to_addr str_to_addr6 range_list range_algebra plain_lines address_scan \
  long_line line_reader; do
  Scratch=$(mktemp -d)
  echo "-- fuzz_$Name for ${Seconds}s"
  build/fuzz/fuzz/fuzz_$Name -max_total_time="$Seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix=fuzz/findings/"$Name"- "$Scratch" fuzz/corpus/"$Name" 2>&1 |
    grep -E "^(stat::number_of_executed_units|==|SUMMARY|.*check failed)" || true
  Status=${PIPESTATUS[0]}
  rm -rf "$Scratch"
  if [[ $Status -ne 0 ]]; then
    echo "fuzz_$Name found a fault; its input is in fuzz/findings/" >&2
    exit 1
  fi
done
