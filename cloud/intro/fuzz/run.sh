#!/bin/sh
# Builds skyintro's XML fuzz target with clang (AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer) in its own build folder and runs it for a while (default 180 s) on a corpus
# that starts from the shipped slide list and the regression inputs.
#   cloud/intro/fuzz/run.sh [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
build="$top/build/intro-fuzz"
seconds=${1:-180}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -O1" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -O1" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DSUITE_BUILD_TESTS=OFF -DSUITE_BUILD_BENCH=OFF -DINTRO_XML_FUZZ=ON >/dev/null
ninja -C "$build" -j4 intro_xml_fuzz
corpus="$build/intro_xml_corpus"
mkdir -p "$corpus"
# Seeds: a zero first byte (empty path) followed by the UTF-16 slide list.
for f in "$here"/regressions/*; do cp "$f" "$corpus"/; done
printf '\000' > "$corpus/shipped"
iconv -f UTF-8 -t UTF-16LE "$here/../data/skyintro.xml" >> "$corpus/shipped"
cd "$build"
ASAN_OPTIONS=detect_leaks=1 ./bin/intro_xml_fuzz -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=4096 "$corpus"
