// A group folder of 1,000 files of 256 KiB downloaded through the whole client path (the
// group manager's walk and batch, the binding's group link, skyapi.so's group queue and
// block downloads, five files at a time) from the cloud service stand-in on loopback,
// against libcurl fetching the same files one after another over one kept-alive
// connection with the requests the engine makes for each (download information, block
// list, the block, compressed), each file inflated and written on both sides.
//
// Each repetition runs both sides once into fresh folders, alternating which goes first;
// the figures are medians over the repetitions. Counters: files per second of each side and
// the engine's speed relative to curl's ("engine_vs_curl", at least 0.5 wanted). Transfer
// encryption is off on the engine's side, so that both sides receive the same bytes. The
// figures mean something only in a Release build.
//
// Arguments: file count. GROUP_BENCH_REPS sets the repetitions (default 3).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../engine/bench/curl_api_client.h"
#include "../../../engine/bench/transfer_bench_util.h"
#include "../tests/group_wire_support.h"

namespace {

using namespace desk::groupwire;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kFileBytes = 256 * 1024;
constexpr const char* kGroup = "bench";

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Distinct contents that compress about as well as ordinary documents do.
std::string Content(size_t index) {
  std::string data(kFileBytes, ' ');
  uint32_t x = static_cast<uint32_t>(index) * 2654435761u + 1;
  for (size_t at = 0; at < data.size(); ++at) {
    x = x * 1664525u + 1013904223u;
    data[at] = static_cast<char>('a' + ((x >> 24) % 8));
  }
  return data;
}

// The engine's three requests for one file on the shared libcurl client.
class CurlClient : public enginebench::CurlApiClient {
 public:
  using CurlApiClient::CurlApiClient;

  // One file of one block: information, block list, the block; inflated and written.
  bool Download(const std::string& path, const fs::path& target) {
    const std::string info = Call("GroupSync.getDownloadInfo", {{"gid", kGroup}, {"fpaths", path}});
    const std::string fhash = cs::XmlAttr(info, "file_info", "fhash"), dt = cs::XmlAttr(info, "file_info", "dt");
    const std::string meta = Call("Download.getMetaInfo", {{"fhash", fhash}, {"nid", cs::XmlAttr(info, "file_info", "nid")},
                                                           {"dt", dt}});
    const std::string bhash = cs::XmlAttr(meta, "block_info", "bhash");
    if (bhash.empty()) return false;
    const std::string packed = Call("Download.downloadBlock", {{"bhash", bhash}, {"dt", dt}, {"open_app_id", "cloud"},
                                                               {"compress", "1"}});
    std::string plain(kFileBytes, '\0');
    uLongf length = static_cast<uLongf>(plain.size());
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &length, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK)
      return false;
    plain.resize(length);
    std::ofstream(target, std::ios::binary) << plain;
    return plain.size() == kFileBytes;
  }
};

void BM_GroupFolderDownload(benchmark::State& state) {
  const size_t files = static_cast<size_t>(state.range(0));
  const char* reps = std::getenv("GROUP_BENCH_REPS");
  const int repetitions = reps ? std::max(1, std::atoi(reps)) : 3;
  enginetest::TempTree scratch;
  cs::CloudServer server;
  if (!server.running()) return state.SkipWithError("no stand-in");
  // Transfer encryption off, so that both sides fetch the same bytes.
  skydesk::CCloudCmdGroup manager;  // made before the engine, so that it outlives the engine's events
  SignedInEngine engine(server, "10001", "[sync]\ntrans_encrypt=0\n");
  if (!engine.Start()) return state.SkipWithError("skyapi.so not bound or not signed in");
  if (!server.CreateGroup({.gid = kGroup, .name = "bench", .creator = "10001"}))
    return state.SkipWithError("no group");
  for (size_t i = 0; i < files; ++i)
    if (!server.PutGroupFile(kGroup, "/big/" + std::to_string(i) + ".txt", "10001", Content(i)))
      return state.SkipWithError("a file was not placed");

  GroupOwner owner(manager);
  manager.SetOwner(owner.window.hwnd, &engine.binding.GroupEngine());
  manager.RequestGroupList(true);
  if (!owner.PumpUntil([&] { return owner.Take(skydesk::WM_GROUP_LIST_LOADED); }))
    return state.SkipWithError("no group list");

  CurlClient curl(server.baseUrl(), server.signSecret());
  int round = 0;
  auto engineSide = [&]() -> double {
    const fs::path target = win::WideToUtf8(scratch.Path("engine" + std::to_string(++round)));
    fs::create_directories(target);
    skydesk::CloudFileInfo folder;
    folder.path = L"/big";
    folder.name = L"big";
    folder.folder = true;
    owner.ended = owner.failed = 0;
    const auto start = Clock::now();
    if (manager.DownloadFiles(win::Utf8ToWide(kGroup), {folder}, win::Utf8ToWide(target.string())) != 1) return -1;
    if (!owner.PumpUntil([&] { return owner.ended + owner.failed >= static_cast<int>(files); },
                         std::chrono::seconds(600)) ||
        owner.failed != 0)
      return -1;
    const double seconds = Seconds(start);
    fs::remove_all(target);
    return seconds;
  };
  auto curlSide = [&]() -> double {
    const fs::path target = win::WideToUtf8(scratch.Path("curl" + std::to_string(++round)));
    fs::create_directories(target);
    const auto start = Clock::now();
    for (size_t i = 0; i < files; ++i)
      if (!curl.Download("/big/" + std::to_string(i) + ".txt", target / (std::to_string(i) + ".txt"))) return -1;
    const double seconds = Seconds(start);
    fs::remove_all(target);
    return seconds;
  };
  if (!curl.Login(engine.account)) return state.SkipWithError("curl side not signed in");

  std::vector<double> engineSeconds, curlSeconds;
  for (auto _ : state) {
    if (!enginebench::Interleaved(repetitions, engineSide, curlSide, engineSeconds, curlSeconds))
      return state.SkipWithError("a download failed");
    state.SetIterationTime(enginebench::Median(engineSeconds));
  }
  manager.ClearOwner();
  std::vector<double> ratios;
  for (size_t i = 0; i < engineSeconds.size(); ++i) ratios.push_back(curlSeconds[i] / engineSeconds[i]);
  state.counters["engine_files_per_s"] = static_cast<double>(files) / enginebench::Median(engineSeconds);
  state.counters["curl_files_per_s"] = static_cast<double>(files) / enginebench::Median(curlSeconds);
  state.counters["engine_vs_curl"] = enginebench::Median(ratios);
}

BENCHMARK(BM_GroupFolderDownload)->ArgName("files")->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
