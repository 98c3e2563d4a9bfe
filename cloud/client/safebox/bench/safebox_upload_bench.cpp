// 1,000 local files of 256 KiB uploaded into the safe box through the whole client path (the
// safe-box manager's batch, its engine link, skyapi.so's safe-box queue and block uploads,
// five files at a time) to the cloud service stand-in on loopback, against libcurl posting the
// same bytes with the requests the engine makes for each (safe-box address, block comparison,
// the block, commit, add) from five clients on threads of their own, each on its own
// kept-alive connection, taking the next file from a shared list: as many files in flight as
// the engine has. Both sides are timed by the wall clock, from the first file to the last.
//
// Each repetition uploads fresh contents on both sides (so that neither finds what the other
// stored), alternating which goes first; the figures are medians over the repetitions.
// Counters: files per second of each side and the engine's speed relative to curl's
// ("engine_vs_curl", at least 0.5 wanted). Transfer encryption and block compression are off
// on the engine's side, so that both sides send the same bytes (the files are letters, which
// the engine would otherwise deflate, one block after another, before it sends them: on
// loopback that costs far more than the bytes it saves; SAFEBOX_BENCH_ZIP=1 keeps compression
// on). The figures mean something only in a Release build.
//
// Arguments: file count. SAFEBOX_BENCH_REPS sets the repetitions (default 3).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../../engine/bench/curl_api_client.h"
#include "../../../engine/bench/transfer_bench_util.h"
#include "../tests/wire/safebox_wire_support.h"

namespace {

namespace fs = std::filesystem;
namespace cs = cloudservice::testing;
using Clock = std::chrono::steady_clock;
using namespace skydesk;

constexpr size_t kFileBytes = 256 * 1024;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Distinct contents of one round.
std::vector<fs::path> WriteFiles(const fs::path& folder, size_t count, const std::string& tag) {
  fs::create_directories(folder);
  std::vector<fs::path> files;
  for (size_t i = 0; i < count; ++i) {
    std::string data(kFileBytes, ' ');
    uint32_t x = static_cast<uint32_t>(std::hash<std::string>{}(tag + std::to_string(i)));
    for (auto& c : data) {
      x = x * 1664525u + 1013904223u;
      c = static_cast<char>('a' + ((x >> 24) % 8));
    }
    files.push_back(folder / (std::to_string(i) + ".txt"));
    std::ofstream(files.back(), std::ios::binary) << data;
  }
  return files;
}

// The engine's requests for one safe-box file on the shared libcurl client.
class CurlClient : public enginebench::CurlApiClient {
 public:
  using CurlApiClient::CurlApiClient;

  bool Upload(const fs::path& path, const std::string& fname, const std::string& key) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    const std::string bhash = cs::Sha1Hex(data);
    const std::string fhash = cs::Sha1Hex(bhash);  // one block: the hash of its hash text
    const std::string fsize = std::to_string(data.size());
    const std::string addr = Call("SSync.getAddr", {{"safe_key", key},
                                                    {"fname", fname},
                                                    {"fsize", fsize},
                                                    {"fctime", "1700000000"},
                                                    {"fmtime", "1700000000"},
                                                    {"fattr", "0"},
                                                    {"fhash", fhash},
                                                    {"conflict", "0"},
                                                    {"is_createdir", "1"},
                                                    {"fsum", cs::FileSum(qid(), fhash, fname, fsize, secret())}});
    if (cs::XmlAttr(addr, "response", "errno") != "0") return Refused("address", addr);
    if (cs::XmlAttr(addr, "response", "autoCommit") == "1") return true;
    const std::string tk = cs::XmlAttr(addr, "response", "tk");
    const std::string list =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?><request totalblock=\"1\"><block_info bidx=\"1\" bsize=\"" + fsize +
        "\" boffset=\"0\" bhash=\"" + bhash + "\"/></request>";
    const std::string compare = Call("Upload.request",
                                     {{"fname", fname},
                                      {"fsize", fsize},
                                      {"fhash", fhash},
                                      {"fctime", "1700000000"},
                                      {"fmtime", "1700000000"},
                                      {"fattr", "0"},
                                      {"tk", tk}},
                                     &list);
    if (cs::XmlAttr(compare, "response", "errno") != "0") return Refused("comparison", compare);
    const std::string tid = cs::XmlAttr(compare, "response", "tid");
    const std::string block = Call(
        "Upload.block", {{"tid", tid}, {"bhash", bhash}, {"bidx", "1"}, {"boffset", "0"}, {"bsize", fsize}}, &data);
    if (cs::XmlAttr(block, "response", "errno") != "0") return Refused("block", block);
    const std::string commit = Call("Upload.commit", {{"tid", tid}});
    if (cs::XmlAttr(commit, "response", "errno") != "0") return Refused("commit", commit);
    if (cs::XmlAttr(commit, "response", "autoCommit") == "1") return true;
    const std::string add = Call("SSync.addFile", {{"fname", fname},
                                                   {"is_createdir", "1"},
                                                   {"tk", cs::XmlAttr(commit, "response", "tk")},
                                                   {"etk", cs::XmlAttr(commit, "response", "etk")}});
    return cs::XmlAttr(add, "response", "errno") == "0" || Refused("add", add);
  }

 private:
  static bool Refused(const char* step, const std::string& reply) {
    std::fprintf(stderr, "curl side: the %s was refused: %s\n", step, reply.substr(0, 300).c_str());
    return false;
  }
};

void BM_SafeBoxUpload(benchmark::State& state) {
  const size_t files = static_cast<size_t>(state.range(0));
  const char* reps = std::getenv("SAFEBOX_BENCH_REPS");
  const int repetitions = reps ? std::max(1, std::atoi(reps)) : 3;
  enginetest::TempTree scratch;
  cs::CloudServer server(cs::ServerOptions{.quota = int64_t(64) << 30});
  if (!server.running()) return state.SkipWithError("no stand-in");
  CCloudSafeBoxMgr manager;  // made before the engine, so that it outlives the engine's events
  manager_test::ReplyPump owner{WM_SAFEBOX_CMD_REPLY, [&](int id) { manager.OnCommandReply(id); },
                                [&] { return manager.PendingCount(); }};
  const char* zip = std::getenv("SAFEBOX_BENCH_ZIP");
  const bool compress = zip != nullptr && std::atoi(zip) != 0;
  safeboxwire::SignedInEngine engine(server, "10001", manager,
                                     compress ? "[sync]\ntrans_encrypt=0\n" : "[sync]\ntrans_encrypt=0\nzip_lv=0\n");
  if (!engine.Start(owner.hwnd())) return state.SkipWithError("skyapi.so not bound or not signed in");
  SafeBoxEngineLink link(engine.binding);
  manager.SetBinding(&link);
  safeboxwire::Unbind unbind{manager, engine.binding};  // the engine stops before the link goes
  manager.SetReplyWindow(owner.hwnd());
  manager.AddNotifyWindow(owner.hwnd());
  manager_test::Posted posted;
  if (!server.EnableSafeBox("10001", "pw", 3600) || !manager.CheckPassword(L"pw") ||
      !owner.WaitFor(WM_SAFEBOX_PASSWORD_RESULT, &posted, 60) || posted.wParam != 0)
    return state.SkipWithError("the safe box did not open");
  std::vector<std::unique_ptr<CurlClient>> curl;
  for (int c = 0; c < TransferBatch::kEngineSlots; ++c) {
    curl.push_back(std::make_unique<CurlClient>(server.baseUrl(), server.signSecret()));
    if (!curl.back()->Login(engine.account)) return state.SkipWithError("curl side not signed in");
  }
  const std::string key = win::WideToUtf8(manager.GetSafeKey());

  int round = 0;
  auto engineSide = [&]() -> double {
    const std::string name = "engine" + std::to_string(++round);
    const auto local = WriteFiles(win::WideToUtf8(scratch.Path(name)), files, name);
    std::vector<std::wstring> paths;
    for (const auto& file : local) paths.push_back(win::Utf8ToWide(file.string()));
    const auto start = Clock::now();
    if (manager.UploadFiles(paths, L"/" + win::Utf8ToWide(name), nullptr) != 1) return -1;
    // Each window's copies of the progress records are its to free.
    const auto until = Clock::now() + std::chrono::seconds(900);
    bool done = false, failureShown = false;
    while (!done && Clock::now() < until) {
      done = owner.WaitFor(WM_SAFEBOX_TRANSFERS_DONE, &posted, 1);
      manager_test::Posted progress;
      while (owner.WaitFor(WM_SAFEBOX_TRANSFER_PROGRESS, &progress, 0)) {
        auto item = manager_test::TakeHanded<GroupTransferItem>(progress.lParam);
        if ((item->errorCategory || item->errorCode) && !failureShown) {
          failureShown = true;
          std::fprintf(stderr, "engine side: %ls failed: %d/%d\n", item->file.path.c_str(), item->errorCategory,
                       item->errorCode);
        }
      }
    }
    if (!done || posted.wParam != files) {
      std::fprintf(stderr, "engine side: %s, %zu of %zu files done, %zu failed\n", done ? "ended" : "timed out",
                   static_cast<size_t>(done ? posted.wParam : 0), files, static_cast<size_t>(done ? posted.lParam : 0));
      return -1;
    }
    return Seconds(start);
  };
  // As many clients as the engine has files in flight, each on a thread and a kept-alive
  // connection of its own, taking the next file from the shared list.
  auto curlSide = [&]() -> double {
    const std::string name = "curl" + std::to_string(++round);
    const auto local = WriteFiles(win::WideToUtf8(scratch.Path(name)), files, name);
    std::atomic<size_t> next{0};
    std::atomic<bool> refused{false};
    auto work = [&](CurlClient& client) {
      for (size_t i; !refused && (i = next++) < local.size();)
        if (!client.Upload(local[i], "/" + name + "/" + std::to_string(i) + ".txt", key)) {
          std::fprintf(stderr, "curl side: file %zu refused\n", i);
          refused = true;
        }
    };
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (auto& client : curl) threads.emplace_back(work, std::ref(*client));
    for (auto& t : threads) t.join();
    return refused ? -1 : Seconds(start);
  };

  std::vector<double> engineSeconds, curlSeconds;
  for (auto _ : state) {
    if (!enginebench::Interleaved(repetitions, engineSide, curlSide, engineSeconds, curlSeconds))
      return state.SkipWithError("an upload failed");
    state.SetIterationTime(enginebench::Median(engineSeconds));
  }
  std::vector<double> ratios;
  for (size_t i = 0; i < engineSeconds.size(); ++i) ratios.push_back(curlSeconds[i] / engineSeconds[i]);
  state.counters["engine_files_per_s"] = static_cast<double>(files) / enginebench::Median(engineSeconds);
  state.counters["curl_files_per_s"] = static_cast<double>(files) / enginebench::Median(curlSeconds);
  state.counters["engine_vs_curl"] = enginebench::Median(ratios);
}

BENCHMARK(BM_SafeBoxUpload)->ArgName("files")->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
