// Upload of a 1 GiB file through the HTTP library to the cloud service stand-in on
// loopback, against the curl program sending the same file to the same server in
// the same run, taking turns (which side goes first alternates). Counters: medians of
// the MB/s of each and of netul/curl.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "cloud_server_fixture.h"
#include "netul/netul.h"

extern char** environ;

namespace {

using namespace cloudservice::testing;
using Clock = std::chrono::steady_clock;

constexpr size_t kFileSize = size_t(1) << 30;

struct Waiter : IHttpTaskCallback {
  void OnHttpTaskEvent(IHttpTask*, const HttpTaskResult* r) override {
    if (r->state != 2 && r->state != 3) return;
    std::lock_guard<std::mutex> lock(mutex);
    state = r->state;
    body.assign(r->body, r->bodyLength);
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return state != 0; });
  }
  std::mutex mutex;
  std::condition_variable cv;
  int state = 0;
  std::string body;
};

class Session {
 public:
  Session() : server_(ServerOptions{.quota = int64_t(64) << 30, .maxFileSize = int64_t(4) << 30}) {
    account_ = server_.CreateAccount("900", "pw");
    library_ = HttpInit();
    token_ = XmlAttr(Request("User.login", "q=" + account_.q + "; t=" + account_.t + "; sv=1; "), "response", "token");
    path_ = server_.dataDir() + "/one-gib.bin";
    std::ofstream out(path_, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    uint32_t x = 12345;
    std::string hashes;
    for (size_t done = 0; done < kFileSize; done += chunk.size()) {
      for (auto& c : chunk) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
      }
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      hashes += Sha1Hex(chunk.substr(0, 524288)) + Sha1Hex(chunk.substr(524288));
    }
    fhash_ = Sha1Hex(hashes);
  }
  ~Session() { HttpUninit(library_); }

  std::string Url(const std::string& method) {
    return server_.baseUrl() + "/intf.php?" + ApiQuery(method, account_.qid, server_.signSecret());
  }

  std::string Request(const std::string& method, const std::string& cookie) {
    Waiter w;
    IHttpTask* task = library_->CreateTask();
    task->SetCallback(&w);
    task->SetHeaderA("Cookie", cookie.c_str());
    task->StartA(0, Url(method).c_str());
    w.Wait();
    task->Release();
    return w.body;
  }

  // A fresh upload token for the file, and the cookie of the whole-file upload.
  std::string UploadCookie(int n) {
    std::string fname = "/bench-" + std::to_string(n) + ".bin", fsize = std::to_string(kFileSize);
    std::string addr = Request("Sync.getAddrV4", "fname=" + fname + "; fsize=" + fsize + "; fhash=" + fhash_ +
                                                     "; fctime=1; fmtime=2; fattr=0; fsum=" +
                                                     FileSum(account_.qid, fhash_, fname, fsize, server_.signSecret()) +
                                                     "; token=" + token_ + "; ");
    return "tk=" + XmlAttr(addr, "response", "tk") + "; token=" + token_ + "; ";
  }

  double NetulSeconds(int n, bool* ok) {
    std::string cookie = UploadCookie(n), url = Url("Upload.uploadFile");
    Waiter w;
    auto start = Clock::now();
    IHttpTask* task = library_->CreateTask();
    task->SetCallback(&w);
    task->SetHeaderA("Cookie", cookie.c_str());
    task->SetOptionInt("timeout", 120);
    task->AddFilePath("file", path_.c_str(), "file.dat", "");
    task->StartA(2, url.c_str());
    w.Wait();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *ok = w.state == 2 && XmlAttr(w.body, "response", "errno") == "0";
    task->Release();
    return seconds;
  }

  double CurlSeconds(int n, bool* ok) {
    std::string cookie = "Cookie: " + UploadCookie(n), url = Url("Upload.uploadFile");
    std::string form = "file=@" + path_ + ";filename=file.dat";
    std::string out = server_.dataDir() + "/curl-reply.xml";
    std::vector<std::string> args{"curl", "-s", "-o", out, "-H", cookie, "-H", "Expect:", "-F", form, url};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid = -1;
    int status = -1;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::ifstream in(out);
    std::string reply((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *ok = status == 0 && XmlAttr(reply, "response", "errno") == "0";
    return seconds;
  }

 private:
  CloudServer server_;
  AccountCookies account_;
  IHttpLibrary* library_ = nullptr;
  std::string token_;
  std::string path_;
  std::string fhash_;
};

void BM_UploadOneGiB(benchmark::State& state) {
  Session session;
  std::vector<double> netul, curl;
  int n = 0;
  // The first upload stores the blocks; the measured ones find them stored, so both sides do the same work.
  bool warm = false;
  session.NetulSeconds(++n, &warm);
  if (!warm) {
    state.SkipWithError("the first upload failed");
    return;
  }
  bool curlFirst = false;
  for (auto _ : state) {
    bool okNetul = false, okCurl = false;
    double a = 0, b = 0;
    if (curlFirst) b = session.CurlSeconds(++n, &okCurl);
    a = session.NetulSeconds(++n, &okNetul);
    if (!curlFirst) b = session.CurlSeconds(++n, &okCurl);
    curlFirst = !curlFirst;
    if (!okNetul || !okCurl) {
      state.SkipWithError("an upload failed");
      return;
    }
    netul.push_back(a);
    curl.push_back(b);
    state.SetIterationTime(a);
  }
  // Medians of the interleaved runs.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  std::vector<double> ratios;
  for (size_t i = 0; i < netul.size(); ++i) ratios.push_back(curl[i] / netul[i]);
  const double mb = static_cast<double>(kFileSize) / (1 << 20);
  state.counters["netul_MBps"] = mb / median(netul);
  state.counters["curl_MBps"] = mb / median(curl);
  state.counters["netul_vs_curl"] = median(ratios);
  state.SetBytesProcessed(static_cast<int64_t>(kFileSize) * state.iterations());
}

BENCHMARK(BM_UploadOneGiB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
