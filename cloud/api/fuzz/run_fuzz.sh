#!/bin/sh
# Builds the reply parser fuzzer with clang (libFuzzer + AddressSanitizer) in its own build
# folder and runs it. Usage: run_fuzz.sh [seconds] [build folder]
set -e
seconds=${1:-180}
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../../.." && pwd)
build=${2:-$source/build/api-fuzz}
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCLOUD_API_FUZZ=ON >/dev/null
ninja -C "$build" cloud_api_reply_fuzzer
work=$(mktemp -d)
cp "$here"/corpus/* "$work"/
"$build/fuzz/cloud_api_reply_fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
  -artifact_prefix="$work/" "$work"
rm -rf "$work"
