// Block transfers of a 1 GiB file through the engine's tasks to the cloud service stand-in
// on loopback, against the curl program moving the same bytes to and from the same server
// in the same run:
//   upload: a new file in blocks vs curl posting a new file of the same size whole, the
//     hashing that the upload address needs counted on both sides;
//   instant upload: the same file again vs hashing it;
//   download: the engine's download vs curl fetching the same blocks with the same
//     parameters with as many transfers at once as the engine allows itself
//     (`curl -Z --parallel-max`), each block written to disk and its SHA-1 checked on
//     both sides.
// The engine and curl take turns within each repetition (which one goes first alternates)
// and the figures are medians over the repetitions.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/transfer_harness.h"
#include "../../engine/bench/transfer_bench_util.h"
#include "cloud_server_fixture.h"
#include "engine/aes.h"
#include "engine/hash.h"
#include "request/transfer_requests.h"

namespace {

using namespace skyapi;
using namespace skyapi::testing;
using namespace cloudservice::testing;
using enginebench::Clock;
using enginebench::Seconds;
namespace fs = std::filesystem;

constexpr size_t kFileSize = size_t(1) << 30;

std::string ModulePath() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  fs::path exe(std::string(self, n > 0 ? static_cast<size_t>(n) : 0));
  for (fs::path dir : {exe.parent_path(), exe.parent_path().parent_path() / "bin"})
    if (fs::exists(dir / "VexaNetUL.so")) return (dir / "VexaNetUL.so").string();
  return std::string();
}

void WriteRandomFile(const std::string& path, uint32_t seed) { enginebench::WriteRandomFile(path, seed, kFileSize); }
bool RunCurl(std::vector<std::string> args) { return enginebench::RunProgram(std::move(args)); }

class Session {
 public:
  Session() : server(ServerOptions{.quota = int64_t(64) << 30, .maxFileSize = int64_t(4) << 30}) {
    account = server.CreateAccount("31001", "pw");
    engineFile = server.dataDir() + "/engine.bin";
    WriteRandomFile(engineFile, 12345);
    ok = h.Bind(win::Utf8ToWide(ModulePath())) && h.SignIn(server.hostPort(), account.qid, account.q, account.t);
    if (ok) token = h.env.Login().token;
    // The file the instant uploads and the downloads work with.
    if (ok) ok = EngineUpload(engineFile, L"\\engine.bin") >= 0;
  }

  // The engine's upload of a file; seconds, or a negative value on failure.
  double EngineUpload(const std::string& path, const std::wstring& cloudPath, CSyncUploadFile** out = nullptr) {
    const auto start = Clock::now();
    CSyncUploadFile* up = h.AddUpload(win::Utf8ToWide(path), cloudPath);
    up->DoSync();
    if (!h.RunTask(up, std::chrono::seconds(600)) || !h.FinishedOf(up) || h.FinishedOf(up)->type != kErrOk) return -1;
    if (out) *out = up;
    return Seconds(start);
  }

  double EngineDownload(const std::wstring& cloudPath, const std::string& target) {
    const auto start = Clock::now();
    CSyncDownloadFile* down = h.AddDownload(cloudPath, win::Utf8ToWide(target), kFileSize);
    down->Start();
    if (!h.RunTask(down, std::chrono::seconds(600)) || !h.FinishedOf(down) || h.FinishedOf(down)->type != kErrOk)
      return -1;
    return Seconds(start);
  }

  std::string Url(const std::string& method) {
    return server.baseUrl() + "/intf.php?" + ApiQuery(method, account.qid, server.signSecret());
  }

  // curl posting a whole new file to the single-request upload.
  double CurlUpload(const std::string& path, const std::string& fname) {
    const auto start = Clock::now();
    const std::wstring hash = engine::HashFileBlocks(win::Utf8ToWide(path));
    CloudNode item;
    item.serverPath = win::Utf8ToWide(fname);
    item.size = kFileSize;
    item.hash = hash;
    auto addr = h.Await(ReqUploadAddr(h.mgr, item));
    auto* reply = addr ? addr->Reply<AddrReply>() : nullptr;
    if (!reply) return -1;
    const std::string cookie = "Cookie: tk=" + win::WideToUtf8(reply->tk) + "; token=" + token + "; ";
    const std::string out = server.dataDir() + "/curl-reply.xml";
    if (!RunCurl({"curl", "-s", "-o", out, "-H", cookie, "-H", "Expect:", "-F", "file=@" + path + ";filename=file.dat",
                  Url("Upload.uploadFile")}))
      return -1;
    const double seconds = Seconds(start);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return XmlAttr(text, "response", "errno") == "0" ? seconds : -1;
  }

  // curl fetching every block of the file with the parameters the engine sends.
  double CurlDownload(const std::wstring& cloudPath) {
    auto info = h.Await(ReqDownloadInfo(h.mgr, cloudPath));
    auto* reply = info ? info->Reply<DownloadInfoReply>() : nullptr;
    if (!reply) return -1;
    auto meta = h.Await(ReqMetaInfo(h.mgr, reply->node.hash, reply->nid, reply->dt, reply->hosts.http, L""));
    auto* blocks = meta ? meta->Reply<MetaInfoReply>() : nullptr;
    if (!blocks || blocks->blocks.empty()) return -1;
    const std::string config = server.dataDir() + "/curl-blocks.cfg";
    const std::string blockDir = server.dataDir() + "/curl-blocks";
    fs::create_directories(blockDir);
    {
      std::ofstream cfg(config);
      const std::string url = Url("Download.downloadBlock");
      for (const BlockInfo& b : blocks->blocks) {
        cfg << "url = \"" << url << "\"\n"
            << "output = \"" << blockDir << "/" << b.index << "\"\n"
            << "header = \"Cookie: bhash=" << win::WideToUtf8(b.bhash) << "; dt=" << win::WideToUtf8(b.dt)
            << "; open_app_id=cloud; encrypt=2; compress=1; token=" << token << "; \"\n"
            << (&b != &blocks->blocks.back() ? "next\n" : "");
      }
    }
    // As many blocks at once as a lone download on a fast line asks for.
    const int parallel = CSyncDownloadFile::BlockLimit(1 << 30, 1);
    const auto start = Clock::now();
    if (!RunCurl({"curl", "-s", "--no-progress-meter", "-f", "-Z", "--parallel-max", std::to_string(parallel), "-K", config}))
      return -1;
    // The engine decrypts, inflates and checks each block it receives: so does this side.
    const LoginValues login = h.env.Login();
    std::vector<unsigned char> packed(engine::kBlockSize + 4096), plain(engine::kBlockSize + 4096),
        block(engine::kBlockSize);
    for (const BlockInfo& b : blocks->blocks) {
      std::FILE* f = std::fopen((blockDir + "/" + std::to_string(b.index)).c_str(), "rb");
      if (!f) return -1;
      const size_t n = std::fread(packed.data(), 1, packed.size(), f);
      std::fclose(f);
      engine::CAesCipher cipher;
      int length = cipher.Init(engine::CAesCipher::kCbc, engine::CAesCipher::kDecrypt,
                               reinterpret_cast<const unsigned char*>(login.transKey.data()),
                               engine::CAesCipher::kKey256, reinterpret_cast<const unsigned char*>(login.transIv.data()));
      if (length == 0) length = cipher.PadDecrypt(packed.data(), static_cast<int>(n), plain.data());
      uLongf out = static_cast<uLongf>(block.size());
      if (length < 0 || uncompress(block.data(), &out, plain.data(), static_cast<uLong>(length)) != Z_OK) return -1;
      if (engine::HashBuffer(block.data(), static_cast<uint32_t>(out), engine::kHashSha1) != b.bhash) return -1;
    }
    const double seconds = Seconds(start);
    fs::remove_all(blockDir);
    return seconds;
  }

  CloudServer server;
  AccountCookies account;
  TransferHarness h;
  std::string engineFile;
  std::string token;
  bool ok = false;
};

using enginebench::Interleaved;
using enginebench::Median;

void ReportAgainstCurl(benchmark::State& state, const std::vector<double>& engineSeconds,
                       const std::vector<double>& curlSeconds) {
  const double mb = static_cast<double>(kFileSize) / (1 << 20);
  std::vector<double> ratios;
  for (size_t i = 0; i < engineSeconds.size(); ++i) ratios.push_back(curlSeconds[i] / engineSeconds[i]);
  state.counters["engine_MBps"] = mb / Median(engineSeconds);
  state.counters["curl_MBps"] = mb / Median(curlSeconds);
  state.counters["engine_vs_curl"] = Median(ratios);
}

Session& TheSession() {
  static Session session;
  return session;
}

constexpr int kRepetitions = 5;

// Argument: the "http_keep_alive" setting: blocks over kept-alive connections, or a new
// connection per request.
void BM_UploadOneGiB(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) return state.SkipWithError("no session");
  s.h.env.httpKeepAlive = static_cast<int>(state.range(0));
  std::vector<double> engineSeconds, curlSeconds;
  static uint32_t seed = 1000;
  // New content for each side and run, so that every block travels and is stored.
  auto side = [&](bool engine) {
    const std::string path = s.server.dataDir() + (engine ? "/up-engine.bin" : "/up-curl.bin");
    WriteRandomFile(path, ++seed);
    const double seconds = engine ? s.EngineUpload(path, L"\\engine" + std::to_wstring(seed) + L".bin")
                                  : s.CurlUpload(path, "/curl" + std::to_string(seed) + ".bin");
    std::error_code ec;
    fs::remove(path, ec);
    return seconds;
  };
  for (auto _ : state) {
    if (!Interleaved(kRepetitions, [&] { return side(true); }, [&] { return side(false); }, engineSeconds, curlSeconds))
      return state.SkipWithError("an upload failed");
    state.SetIterationTime(Median(engineSeconds));
  }
  s.h.env.httpKeepAlive = 1;
  ReportAgainstCurl(state, engineSeconds, curlSeconds);
}

void BM_InstantUploadOneGiB(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) return state.SkipWithError("no session");
  std::vector<double> instantSeconds, hashSeconds;
  int n = 0;
  bool instant = true;
  auto hash = [&] {
    const auto start = Clock::now();
    const std::wstring text = engine::HashFileBlocks(win::Utf8ToWide(s.engineFile));
    return text.empty() ? -1 : Seconds(start);
  };
  auto upload = [&] {
    CSyncUploadFile* up = nullptr;
    const double seconds = s.EngineUpload(s.engineFile, L"\\instant" + std::to_wstring(++n) + L".bin", &up);
    if (seconds > 0 && up->BlocksSent() != 0) instant = false;
    return seconds;
  };
  for (auto _ : state) {
    if (!Interleaved(kRepetitions, upload, hash, instantSeconds, hashSeconds) || !instant)
      return state.SkipWithError("not instant");
    state.SetIterationTime(Median(instantSeconds));
  }
  std::vector<double> ratios;
  for (size_t i = 0; i < instantSeconds.size(); ++i) ratios.push_back(instantSeconds[i] / hashSeconds[i]);
  state.counters["hash_s"] = Median(hashSeconds);
  state.counters["instant_s"] = Median(instantSeconds);
  state.counters["instant_vs_hash"] = Median(ratios);
}

void BM_DownloadOneGiB(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) return state.SkipWithError("no session");
  s.h.env.httpKeepAlive = static_cast<int>(state.range(0));
  std::vector<double> engineSeconds, curlSeconds;
  int n = 0;
  auto engineSide = [&] {
    const std::string target = s.server.dataDir() + "/down-" + std::to_string(++n) + ".bin";
    const double seconds = s.EngineDownload(L"\\engine.bin", target);
    std::error_code ec;
    fs::remove(target, ec);
    return seconds;
  };
  for (auto _ : state) {
    if (!Interleaved(kRepetitions, engineSide, [&] { return s.CurlDownload(L"\\engine.bin"); }, engineSeconds,
                     curlSeconds))
      return state.SkipWithError("a download failed");
    state.SetIterationTime(Median(engineSeconds));
  }
  s.h.env.httpKeepAlive = 1;
  ReportAgainstCurl(state, engineSeconds, curlSeconds);
}

BENCHMARK(BM_UploadOneGiB)->ArgName("keepalive")->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstantUploadOneGiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadOneGiB)->ArgName("keepalive")->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
