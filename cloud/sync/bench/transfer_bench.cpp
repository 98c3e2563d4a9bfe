// skysync's block transfers of a 1 GiB file through its transfer queues to the cloud service
// stand-in on loopback, with transfer encryption on, against the usual peers in the same run:
//   upload: new content in blocks (hashing included) vs curl posting a file of the same size
//     whole to the single-request upload (its hash computed too);
//   download: the engine's download (decrypted, checked, moved into place) vs curl fetching
//     the same blocks with the engine's parameters and parallelism, each one then decrypted
//     and checked;
//   instant upload: the same content under a new name (no block sent) vs hashing it;
//   hashing: the engine's block hashing vs sha1sum over the same file.
// The two sides take turns within each repetition (which one goes first alternates); the
// figures are medians. They mean something only in a Release build.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../engine/bench/transfer_bench_util.h"
#include "../tests/stand_in/transfer_harness.h"
#include "cloud_server_fixture.h"
#include "engine/aes.h"
#include "engine/file_system.h"
#include "win/file.h"
#include "win/text.h"

namespace {

using namespace skysync;
using namespace cloudservice::testing;
using enginebench::Clock;
using enginebench::Median;
using enginebench::Seconds;
namespace fs = std::filesystem;

constexpr size_t kFileSize = size_t(1) << 30;
constexpr int kRepetitions = 3;

fs::path ProgramFolder() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return fs::path(std::string(self, n > 0 ? static_cast<size_t>(n) : 0)).parent_path();
}

std::wstring ModuleFolder() {
  const fs::path exe = ProgramFolder();
  for (fs::path dir : {exe, exe.parent_path(), exe.parent_path() / "bin"})
    if (fs::exists(dir / "VexaNetUL.so")) return dir.wstring();
  return std::wstring();
}

void WriteRandomFile(const fs::path& path, uint32_t seed) { enginebench::WriteRandomFile(path.string(), seed, kFileSize); }
bool Spawn(std::vector<std::string> args) { return enginebench::RunProgram(std::move(args), true); }

class Session {
 public:
  Session() : server(ServerOptions{.quota = int64_t(64) << 30, .maxFileSize = int64_t(4) << 30}) {
    account = server.CreateAccount("31002", "pw");
    root = fs::path(server.dataDir()) / "client";
    sync = root / "Sync";
    fs::create_directories(sync);
    const fs::path ini = root / "sync.ini";
    std::ofstream(ini) << "[server]\nlogin=" << server.hostPort() << "\napi=" << server.hostPort()
                       << "\nsign_salt=" << server.signSecret() << "\n";
    Settings().Init(L"2", {ini.wstring(), (root / "appdata").wstring()});
    Settings().SetUser(win::Utf8ToWide(account.qid), 0);
    Settings().SetLoginText(win::Utf8ToWide(account.LoginText()));
    Settings().version = "1.0";
    Settings().deviceId = "bench";
    ok = h.Start(ModuleFolder(), account.LoginText(), (root / "filecache.db").wstring(), sync.wstring());
    if (ok) {
      WriteRandomFile(sync / "engine.bin", 12345);
      h.queues->AddUpload(h.LocalRecord(L"\\engine.bin"));
      ok = h.RunTransfers(std::chrono::seconds(900)) && h.errors.empty();
      SyncFileRecord record;
      ok = ok && h.journal.GetEntry(L"\\engine.bin", record);
      cloud = record;
      cloud.name = L"engine.bin";
    }
  }

  double EngineUpload(uint32_t seed) {
    const std::wstring name = L"up" + std::to_wstring(seed) + L".bin";
    WriteRandomFile(sync / name, seed);
    const auto start = Clock::now();
    h.queues->AddUpload(h.LocalRecord(L"\\" + name));
    const bool done = h.RunTransfers(std::chrono::seconds(900)) && h.errors.empty();
    const double seconds = Seconds(start);
    fs::remove(sync / name);
    return done ? seconds : -1;
  }

  double CurlUpload(uint32_t seed) {
    const fs::path path = root / ("curl" + std::to_string(seed) + ".bin");
    WriteRandomFile(path, seed);
    const auto start = Clock::now();
    UploadFile file;
    file.path = L"\\curl" + std::to_wstring(seed) + L".bin";
    file.size = static_cast<int64_t>(kFileSize);
    file.hash = engine::HashFileBlocks(path.wstring());
    auto addr = h.Run(catalogue::GetUploadAddr(file));
    auto* reply = addr ? dynamic_cast<UploadAddressRecord*>(addr->reply.get()) : nullptr;
    if (!reply) return -1;
    const std::string cookie = "Cookie: tk=" + win::WideToUtf8(reply->tk) + "; token=" + h.manager.Session().token + "; ";
    const std::string out = (root / "curl-reply.xml").string();
    const bool sent = Spawn({"curl", "-s", "-o", out, "-H", cookie, "-H", "Expect:", "-F",
                             "file=@" + path.string() + ";filename=file.dat", Url("Upload.uploadFile")});
    const double seconds = Seconds(start);
    fs::remove(path);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return sent && XmlAttr(text, "response", "errno") == "0" ? seconds : -1;
  }

  double EngineDownload(int n) {
    SyncFileRecord record = cloud;
    fs::remove(sync / "engine.bin");
    h.journal.DeleteEntry(L"\\engine.bin");
    h.queues->BlockCache().Clear();  // every block travels
    const auto start = Clock::now();
    h.queues->AddDownload(record);
    const bool done = h.RunTransfers(std::chrono::seconds(900)) && h.errors.empty();
    (void)n;
    return done && fs::file_size(sync / "engine.bin") == kFileSize ? Seconds(start) : -1;
  }

  double CurlDownload() {
    auto info = h.Run(catalogue::GetDownloadInfo(L"\\engine.bin"));
    auto* reply = info ? dynamic_cast<DownloadInfoRecord*>(info->reply.get()) : nullptr;
    if (!reply) return -1;
    auto meta = h.Run(catalogue::GetMetaInfo(reply->file.contentHash, reply->nid, reply->dt, reply->group.host, L""));
    auto* blocks = meta ? dynamic_cast<BlockListRecord*>(meta->reply.get()) : nullptr;
    if (!blocks || blocks->blocks.empty()) return -1;
    const fs::path config = root / "curl-blocks.cfg";
    const fs::path blockDir = root / "curl-blocks";
    fs::create_directories(blockDir);
    const std::string token = h.manager.Session().token;
    {
      std::ofstream cfg(config);
      const std::string url = Url("Download.downloadBlock");
      for (const BlockInfo& b : blocks->blocks)
        cfg << "url = \"" << url << "\"\noutput = \"" << (blockDir / std::to_string(b.index)).string()
            << "\"\nheader = \"Cookie: bhash=" << win::WideToUtf8(b.hash) << "; dt=" << win::WideToUtf8(b.dt)
            << "; encrypt=2; compress=1; token=" << token << "; \"\n"
            << (&b != &blocks->blocks.back() ? "next\n" : "");
    }
    const int parallel = CSyncDownloadFile::BlockLimit(1);
    const auto start = Clock::now();
    if (!Spawn({"curl", "-s", "--no-progress-meter", "-f", "-Z", "--parallel-max", std::to_string(parallel), "-K",
                config.string()}))
      return -1;
    // The engine decrypts, inflates and checks each block: so does this side.
    const SenderSession session = h.manager.Session();
    std::vector<unsigned char> packed(engine::kBlockSize + 4096), plain(engine::kBlockSize + 4096),
        block(engine::kBlockSize);
    for (const BlockInfo& b : blocks->blocks) {
      std::FILE* f = std::fopen((blockDir / std::to_string(b.index)).c_str(), "rb");
      if (!f) return -1;
      const size_t n = std::fread(packed.data(), 1, packed.size(), f);
      std::fclose(f);
      engine::CAesCipher cipher;
      int length = cipher.Init(engine::CAesCipher::kCbc, engine::CAesCipher::kDecrypt,
                               reinterpret_cast<const unsigned char*>(session.key.data()), engine::CAesCipher::kKey256,
                               reinterpret_cast<const unsigned char*>(session.iv.data()));
      if (length == 0) length = cipher.PadDecrypt(packed.data(), static_cast<int>(n), plain.data());
      uLongf out = static_cast<uLongf>(block.size());
      if (length < 0 || uncompress(block.data(), &out, plain.data(), static_cast<uLong>(length)) != Z_OK) return -1;
      if (engine::HashBuffer(block.data(), static_cast<uint32_t>(out), engine::kHashSha1) != b.hash) return -1;
    }
    const double seconds = Seconds(start);
    fs::remove_all(blockDir);
    return seconds;
  }

  double EngineHash() {
    const fs::path path = sync / "engine.bin";
    HANDLE file = engine::CreateFileLongPath(path.wstring(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    std::vector<unsigned char> buffer(engine::kBlockSize);
    const auto start = Clock::now();
    const std::wstring hash = engine::HashBlocks(file, kFileSize, buffer.data(), {});
    const double seconds = Seconds(start);
    CloseHandle(file);
    return hash == cloud.contentHash ? seconds : -1;
  }

  double Sha1sum() {
    const auto start = Clock::now();
    return Spawn({"sha1sum", (sync / "engine.bin").string()}) ? Seconds(start) : -1;
  }

  std::string Url(const std::string& method) {
    return server.baseUrl() + "/intf.php?" + ApiQuery(method, account.qid, server.signSecret());
  }

  CloudServer server;
  AccountCookies account;
  fs::path root, sync;
  skysync::testing::SyncTransferHarness h;
  SyncFileRecord cloud;
  bool ok = false;
};

Session& TheSession() {
  static Session session;
  return session;
}

bool Interleaved(const std::function<double()>& engineSide, const std::function<double()>& peerSide,
                 std::vector<double>& engineSeconds, std::vector<double>& peerSeconds) {
  return enginebench::Interleaved(kRepetitions, engineSide, peerSide, engineSeconds, peerSeconds);
}

void Report(benchmark::State& state, const std::vector<double>& engineSeconds, const std::vector<double>& peerSeconds,
            const char* peer) {
  const double mb = static_cast<double>(kFileSize) / (1 << 20);
  std::vector<double> ratios;
  for (size_t i = 0; i < engineSeconds.size(); ++i) ratios.push_back(peerSeconds[i] / engineSeconds[i]);
  state.counters["engine_MBps"] = mb / Median(engineSeconds);
  state.counters[std::string(peer) + "_MBps"] = mb / Median(peerSeconds);
  // Above 1 the engine is faster than its peer.
  state.counters[std::string("engine_vs_") + peer] = Median(ratios);
}

void BM_SyncUploadOneGiB(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) return state.SkipWithError("no session");
  std::vector<double> engineSeconds, curlSeconds;
  static uint32_t seed = 2000;
  for (auto _ : state) {
    if (!Interleaved([&] { return s.EngineUpload(++seed); }, [&] { return s.CurlUpload(++seed); }, engineSeconds,
                     curlSeconds))
      return state.SkipWithError("an upload failed");
    state.SetIterationTime(Median(engineSeconds));
  }
  Report(state, engineSeconds, curlSeconds, "curl");
}

void BM_SyncDownloadOneGiB(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) return state.SkipWithError("no session");
  std::vector<double> engineSeconds, curlSeconds;
  int n = 0;
  for (auto _ : state) {
    if (!Interleaved([&] { return s.EngineDownload(++n); }, [&] { return s.CurlDownload(); }, engineSeconds,
                     curlSeconds))
      return state.SkipWithError("a download failed");
    state.SetIterationTime(Median(engineSeconds));
  }
  Report(state, engineSeconds, curlSeconds, "curl");
}

void BM_SyncHashOneGiB(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) return state.SkipWithError("no session");
  std::vector<double> engineSeconds, shaSeconds;
  for (auto _ : state) {
    if (!Interleaved([&] { return s.EngineHash(); }, [&] { return s.Sha1sum(); }, engineSeconds, shaSeconds))
      return state.SkipWithError("hashing failed");
    state.SetIterationTime(Median(engineSeconds));
  }
  std::vector<double> ratios;
  for (size_t i = 0; i < engineSeconds.size(); ++i) ratios.push_back(engineSeconds[i] / shaSeconds[i]);
  state.counters["engine_s"] = Median(engineSeconds);
  state.counters["sha1sum_s"] = Median(shaSeconds);
  // At most 1.2: the engine's hashing takes no more than 1.2 times sha1sum's time.
  state.counters["engine_time_vs_sha1sum"] = Median(ratios);
}

// The same content again under new names: instant, not a block sent; against hashing it.
void BM_SyncInstantUploadOneGiB(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) return state.SkipWithError("no session");
  std::vector<double> instantSeconds, hashSeconds;
  int n = 0;
  bool instant = true;
  auto upload = [&] {
    const std::wstring name = L"same" + std::to_wstring(++n) + L".bin";
    fs::copy_file(s.sync / "engine.bin", s.sync / name);
    const int blocks = s.h.sent[kCmdUploadBlock];
    const auto start = Clock::now();
    s.h.queues->AddUpload(s.h.LocalRecord(L"\\" + name));
    const bool done = s.h.RunTransfers(std::chrono::seconds(900)) && s.h.errors.empty();
    const double seconds = Seconds(start);
    if (s.h.sent[kCmdUploadBlock] != blocks) instant = false;
    fs::remove(s.sync / name);
    return done ? seconds : -1;
  };
  for (auto _ : state) {
    if (!Interleaved(upload, [&] { return s.EngineHash(); }, instantSeconds, hashSeconds) || !instant)
      return state.SkipWithError("not instant");
    state.SetIterationTime(Median(instantSeconds));
  }
  state.counters["instant_s"] = Median(instantSeconds);
  state.counters["hash_s"] = Median(hashSeconds);
}

BENCHMARK(BM_SyncHashOneGiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncInstantUploadOneGiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncUploadOneGiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncDownloadOneGiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
