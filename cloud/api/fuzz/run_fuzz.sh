#!/bin/sh
# Fuzzes the reply parser with libFuzzer and AddressSanitizer. The request engine's sources
# are compiled with clang and instrumented; the libraries below them come from an ordinary
# (gcc) build, which this script brings up to date first.
# Usage: run_fuzz.sh [seconds] [gcc build folder]
set -e
seconds=${1:-180}
here=$(cd "$(dirname "$0")" && pwd)
api=$(cd "$here/.." && pwd)
source=$(cd "$api/../.." && pwd)
build=${2:-$source/build/api-fuzz-base}
[ -f "$build/build.ninja" ] || cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
ninja -C "$build" cloud_engine cloud_public >/dev/null

out=$build/fuzz
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address -fno-omit-frame-pointer \
  -I"$api" -I/usr/include/rapidxml -I"$source/outside/maker/netul/include" \
  -I"$source/cloud/engine/include" -I"$source/cloud/foundation/include" \
  -I"$source/cloud/foundation/public/include" -I"$source/platform/win/include" -I"$source/platform/mfc/include" \
  "$here/reply_fuzzer.cpp" "$api"/request/*.cpp "$api"/transfer/*.cpp \
  "$build/lib/libcloud_engine.a" "$build/lib/libcloud_foundation.a" "$build/lib/libplatform_mfc.a" \
  "$build/lib/libcloud_public.a" "$build/lib/libplatform_win.a" \
  -lcrypto -lz -ljsoncpp -ldl -lpthread -o "$out/cloud_api_reply_fuzzer"

work=$(mktemp -d)
cp "$here"/corpus/* "$work"/
status=0
"$out/cloud_api_reply_fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$out/" "$work" || status=$?
rm -rf "$work"
exit $status
