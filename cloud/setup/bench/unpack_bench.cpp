// Unpacking the payload against "7zz x" of the same archive, taken in turns: each round
// unpacks once with Install's reader and once with 7zz, and the medians of 5 rounds are
// reported (install_ms, 7zz_ms; load1 is the machine's load at the end). The payloads are
// SETUP_BENCH_MB megabytes (default 300) of files of mixed sizes and compressibility, packed
// once with 7zz at level 3: as the build packs Install's payload (no solid block, "no-solid"),
// and as one solid archive ("solid"). SETUP_BENCH_PAYLOAD=<file.7z> adds that archive (for
// example the build's own payload.7z) as "given". Only a Release build's figures mean anything.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "setup/payload.h"
#include "setup/resources.h"
#include "win/text.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;

struct Payload {
  fs::path root;
  fs::path archive;
  std::string bytes;
  explicit Payload(const std::string& options) {
    std::string pattern = (fs::temp_directory_path() / "unpack-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    archive = root / "payload.7z";
    const char* given = std::getenv("SETUP_BENCH_PAYLOAD");
    if (options.empty() && given != nullptr) {
      archive = given;
    } else {
      const char* mb = std::getenv("SETUP_BENCH_MB");
      const size_t total = static_cast<size_t>(mb ? std::atoi(mb) : 300) << 20;
      std::mt19937 random(7);
      fs::create_directories(root / "family" / "lib");
      size_t made = 0;
      for (int i = 0; made < total; ++i) {
        const size_t size =
            std::min<size_t>(total - made, (i % 5 == 0) ? (24u << 20) : (1u << 20) + (i * 7919) % 65536);
        std::string data(size, '\0');
        // Half of the files compress like programs, half like media.
        for (size_t k = 0; k < size; ++k)
          data[k] = static_cast<char>(i % 2 ? random() : (k / 64) % 251 + (random() & 3));
        std::ofstream(root / "family" / (i % 3 ? "lib" : ".") / ("f" + std::to_string(i)), std::ios::binary) << data;
        made += size;
      }
      const std::string command = "cd '" + (root / "family").string() + "' && 7zz a -t7z " + options +
                                  " -bd -bso0 -bsp0 '" + archive.string() + "' '*'";
      if (std::system(command.c_str()) != 0) std::abort();
      fs::remove_all(root / "family");
    }
    std::ifstream in(archive, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ~Payload() { fs::remove_all(root); }
};

Payload& Shared(int kind) {
  static std::map<int, std::unique_ptr<Payload>> payloads;
  std::unique_ptr<Payload>& p = payloads[kind];
  if (!p) p = std::make_unique<Payload>(kind == 0 ? "-mx=3 -ms=off" : kind == 1 ? "-mx=3" : "");
  return *p;
}

double Milliseconds(const std::function<bool()>& run, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = run() && ok;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_UnpackAgainst7zz(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  if (kind == 2 && std::getenv("SETUP_BENCH_PAYLOAD") == nullptr) {
    state.SkipWithError("SETUP_BENCH_PAYLOAD not set");
    return;
  }
  Payload& p = Shared(kind);
  setup::RegisterResource(setup::kPayloadName, setup::kPayloadType, p.bytes.data(), p.bytes.size());
  const fs::path target = p.root / "install";
  for (auto _ : state) {
    std::vector<double> install, sevenZip;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
      install.push_back(Milliseconds(
          [&] {
            setup::CUnpacker unpacker;
            unpacker.StageUnpacker();
            return unpacker.UnpackPayload(win::Utf8ToWide(target.string()), nullptr);
          },
          ok));
      fs::remove_all(target);
      const std::string command =
          "7zz x -y -bd -bso0 -bsp0 '-o" + target.string() + "' '" + p.archive.string() + "'";
      sevenZip.push_back(Milliseconds([&] { return std::system(command.c_str()) == 0; }, ok));
      fs::remove_all(target);
    }
    if (!ok) state.SkipWithError("an unpack failed");
    state.SetIterationTime(Median(install) / 1000);
    state.counters["install_ms"] = Median(install);
    state.counters["7zz_ms"] = Median(sevenZip);
  }
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
  state.SetLabel(kind == 0 ? "no-solid" : kind == 1 ? "solid" : "given");
  setup::RegisterResource(setup::kPayloadName, setup::kPayloadType, nullptr, 0);
}

}  // namespace

BENCHMARK(BM_UnpackAgainst7zz)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
