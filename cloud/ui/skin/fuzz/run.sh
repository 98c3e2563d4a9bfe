#!/bin/sh
# Builds the skin XML loader's fuzz target with clang (AddressSanitizer and libFuzzer)
# in its own build folder and runs it for a while (default 180 s) on a corpus that
# starts from the default skin's XML files.
#   cloud/ui/skin/fuzz/run.sh [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../../.." && pwd)
build="$top/build/skin-fuzz"
seconds=${1:-180}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="-fsanitize=address,fuzzer-no-link -O1" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,fuzzer-no-link -O1" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" \
  -DSKIN_XML_FUZZ=ON >/dev/null
ninja -C "$build" skin_xml_fuzz
corpus="$build/skin_xml_corpus"
mkdir -p "$corpus"
cp "$top"/cloud/ui/skin/std/public/*.xml "$here"/regressions/* "$corpus"/
cd "$build"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
  ./bin/skin_xml_fuzz -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=4096 "$corpus"
