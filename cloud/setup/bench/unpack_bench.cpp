// Unpacking the payload against "7zz x" of the same archive, taking turns in one run.
// The payload is SETUP_BENCH_MB megabytes (default 300) of files of mixed sizes and
// compressibility, packed once with 7zz as the build packs Install's payload (level 3,
// no solid block; SETUP_BENCH_SOLID=1 packs one solid block instead). Only a Release
// build's figures mean anything.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "setup/payload.h"
#include "setup/resources.h"
#include "win/text.h"

namespace fs = std::filesystem;

namespace {

struct Payload {
  fs::path root;
  std::string bytes;
  Payload() {
    std::string pattern = (fs::temp_directory_path() / "unpack-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    const char* mb = std::getenv("SETUP_BENCH_MB");
    const size_t total = static_cast<size_t>(mb ? std::atoi(mb) : 300) << 20;
    std::mt19937 random(7);
    fs::create_directories(root / "family" / "lib");
    size_t made = 0;
    for (int i = 0; made < total; ++i) {
      const size_t size = std::min<size_t>(total - made, (i % 5 == 0) ? (24u << 20) : (1u << 20) + (i * 7919) % 65536);
      std::string data(size, '\0');
      // Half of the files compress like programs, half like media.
      for (size_t k = 0; k < size; ++k)
        data[k] = static_cast<char>(i % 2 ? random() : (k / 64) % 251 + (random() & 3));
      std::ofstream(root / "family" / (i % 3 ? "lib" : ".") / ("f" + std::to_string(i)), std::ios::binary) << data;
      made += size;
    }
    const char* solid = std::getenv("SETUP_BENCH_SOLID");
    const std::string blocks = solid && std::string(solid) == "1" ? "" : " -ms=off";
    const std::string command = "cd '" + (root / "family").string() + "' && 7zz a -t7z -mx=3" + blocks +
                                " -bd -bso0 -bsp0 '" + (root / "payload.7z").string() + "' '*'";
    if (std::system(command.c_str()) != 0) std::abort();
    std::ifstream in(root / "payload.7z", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    setup::RegisterResource(setup::kPayloadName, setup::kPayloadType, bytes.data(), bytes.size());
  }
  ~Payload() { fs::remove_all(root); }
};

Payload& Shared() {
  static Payload payload;
  return payload;
}

void BM_UnpackPayload(benchmark::State& state) {
  Payload& p = Shared();
  for (auto _ : state) {
    const fs::path target = p.root / "install";
    setup::CUnpacker unpacker;
    unpacker.StageUnpacker();
    if (!unpacker.UnpackPayload(win::Utf8ToWide(target.string()), nullptr)) state.SkipWithError("unpack failed");
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes.size()));
}

void BM_7zzExtract(benchmark::State& state) {
  Payload& p = Shared();
  for (auto _ : state) {
    const fs::path target = p.root / "install";
    const std::string command =
        "7zz x -y -bd -bso0 -bsp0 '-o" + target.string() + "' '" + (p.root / "payload.7z").string() + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("7zz failed");
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes.size()));
}

}  // namespace

BENCHMARK(BM_UnpackPayload)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_7zzExtract)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK_MAIN();
