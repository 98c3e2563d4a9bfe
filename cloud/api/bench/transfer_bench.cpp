// Block transfers of a 1 GiB file through the engine's tasks to the cloud service stand-in
// on loopback, against the curl program moving the same bytes to and from the same server
// in the same run:
//   upload: a new file in blocks (hashing included) vs curl posting a new file of the
//     same size whole;
//   instant upload: the same file again vs hashing it;
//   download: the engine's download vs curl fetching the same blocks with the same
//     parameters one after the other.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/transfer_harness.h"
#include "cloud_server_fixture.h"
#include "engine/hash.h"
#include "request/transfer_requests.h"

extern char** environ;

namespace {

using namespace skyapi;
using namespace skyapi::testing;
using namespace cloudservice::testing;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr size_t kFileSize = size_t(1) << 30;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string ModulePath() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  fs::path exe(std::string(self, n > 0 ? static_cast<size_t>(n) : 0));
  for (fs::path dir : {exe.parent_path(), exe.parent_path().parent_path() / "bin"})
    if (fs::exists(dir / "VexaNetUL.so")) return (dir / "VexaNetUL.so").string();
  return std::string();
}

void WriteRandomFile(const std::string& path, uint32_t seed) {
  std::ofstream out(path, std::ios::binary);
  std::vector<uint32_t> chunk((1 << 20) / 4);
  uint32_t x = seed;
  for (size_t done = 0; done < kFileSize; done += chunk.size() * 4) {
    for (auto& v : chunk) {
      x = x * 1664525u + 1013904223u;
      v = x ^ (x >> 13) * 2654435761u;
    }
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size() * 4));
  }
}

bool RunCurl(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
    const auto start = Clock::now();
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
    {
      std::ofstream cfg(config);
      const std::string url = Url("Download.downloadBlock");
      for (const BlockInfo& b : blocks->blocks) {
        cfg << "url = \"" << url << "\"\n"
            << "output = \"/dev/null\"\n"
            << "header = \"Cookie: bhash=" << win::WideToUtf8(b.bhash) << "; dt=" << win::WideToUtf8(b.dt)
            << "; open_app_id=cloud; encrypt=2; compress=1; token=" << token << "; \"\n"
            << (&b != &blocks->blocks.back() ? "next\n" : "");
      }
    }
    const auto start = Clock::now();
    if (!RunCurl({"curl", "-s", "-f", "-K", config})) return -1;
    return Seconds(start);
  }

  CloudServer server;
  AccountCookies account;
  TransferHarness h;
  std::string engineFile;
  std::string token;
  bool ok = false;
};

void ReportAgainstCurl(benchmark::State& state, double engineSeconds, double curlSeconds) {
  const double mb = static_cast<double>(kFileSize) / (1 << 20);
  state.counters["engine_MBps"] = mb / engineSeconds;
  state.counters["curl_MBps"] = mb / curlSeconds;
  state.counters["engine_vs_curl"] = curlSeconds / engineSeconds;
}

Session& TheSession() {
  static Session session;
  return session;
}

// Argument: the "http_keep_alive" setting: blocks over kept-alive connections, or a new
// connection per request.
void BM_UploadOneGiB(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) return state.SkipWithError("no session");
  s.h.env.httpKeepAlive = static_cast<int>(state.range(0));
  double engineSeconds = 0, curlSeconds = 0;
  static uint32_t seed = 1000;
  for (auto _ : state) {
    // New content for both sides, so that every block travels and is stored.
    const std::string enginePath = s.server.dataDir() + "/up-engine.bin";
    const std::string curlPath = s.server.dataDir() + "/up-curl.bin";
    WriteRandomFile(enginePath, ++seed);
    WriteRandomFile(curlPath, ++seed);
    curlSeconds = s.CurlUpload(curlPath, "/curl" + std::to_string(seed) + ".bin");
    engineSeconds = s.EngineUpload(enginePath, L"\\engine" + std::to_wstring(seed) + L".bin");
    std::error_code ec;
    fs::remove(enginePath, ec);
    fs::remove(curlPath, ec);
    if (engineSeconds < 0 || curlSeconds < 0) return state.SkipWithError("an upload failed");
    state.SetIterationTime(engineSeconds);
  }
  s.h.env.httpKeepAlive = 1;
  ReportAgainstCurl(state, engineSeconds, curlSeconds);
}

void BM_InstantUploadOneGiB(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) return state.SkipWithError("no session");
  double instantSeconds = 0, hashSeconds = 0;
  int n = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::wstring hash = engine::HashFileBlocks(win::Utf8ToWide(s.engineFile));
    hashSeconds = Seconds(start);
    CSyncUploadFile* up = nullptr;
    instantSeconds = s.EngineUpload(s.engineFile, L"\\instant" + std::to_wstring(++n) + L".bin", &up);
    if (instantSeconds < 0 || hash.empty() || up->BlocksSent() != 0) return state.SkipWithError("not instant");
    state.SetIterationTime(instantSeconds);
  }
  state.counters["hash_s"] = hashSeconds;
  state.counters["instant_s"] = instantSeconds;
  state.counters["instant_vs_hash"] = instantSeconds / hashSeconds;
}

void BM_DownloadOneGiB(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) return state.SkipWithError("no session");
  s.h.env.httpKeepAlive = static_cast<int>(state.range(0));
  double engineSeconds = 0, curlSeconds = 0;
  int n = 0;
  for (auto _ : state) {
    const std::string target = s.server.dataDir() + "/down-" + std::to_string(++n) + ".bin";
    curlSeconds = s.CurlDownload(L"\\engine.bin");
    engineSeconds = s.EngineDownload(L"\\engine.bin", target);
    if (engineSeconds < 0 || curlSeconds < 0) return state.SkipWithError("a download failed");
    std::error_code ec;
    fs::remove(target, ec);
    state.SetIterationTime(engineSeconds);
  }
  s.h.env.httpKeepAlive = 1;
  ReportAgainstCurl(state, engineSeconds, curlSeconds);
}

BENCHMARK(BM_UploadOneGiB)->ArgName("keepalive")->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstantUploadOneGiB)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadOneGiB)->ArgName("keepalive")->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
