// Many small files (100 KiB each) uploaded through the whole engine (its worker thread,
// the transfer parts, the HTTP library module) to the cloud service stand-in on loopback,
// against libcurl doing the same requests for the same number of files one after the
// other over one kept-alive connection: address, block comparison, the block, commit
// (and the add where the service asks for it), with the file read and hashed on both
// sides inside the timing.
//
// Each repetition runs both sides once, each against a fresh server and account (so that
// neither finds content the other stored), alternating which side goes first; the
// reported figures are medians over the repetitions. Counters: files per second, CPU
// milliseconds per file (user + system of this process: the engine's threads, or the
// curl side's own; the server runs in its own process) and the engine's speed relative
// to curl's. Transfer encryption is off on the engine's side, so that both sides send the
// same bytes.
//
// Arguments: file count and repetitions (SMALL_FILES_REPS overrides the repetitions, and
// SMALL_FILES_SIDE=engine runs the engine's side alone, for a quick look or a profile). The 10,000-file run takes about ten minutes.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../engine/bench/curl_api_client.h"
#include "../engine/tests/test_support.h"
#include "../tests/stand_in_engine.h"
#include "cloud_server_fixture.h"
#include "parts/transfer_parts.h"
#include "win/text.h"

namespace {

using namespace skyapi;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kFileBytes = 100 * 1024;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double CpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Files of distinct content: a tag in the first bytes makes each one new to the service.
std::vector<std::string> WriteFiles(const fs::path& dir, size_t count, const std::string& tag) {
  fs::create_directories(dir);
  std::string data(kFileBytes, '\0');
  uint32_t x = 2166136261u;
  for (char c : tag) x = (x ^ static_cast<uint8_t>(c)) * 16777619u;
  for (char& c : data) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  std::vector<std::string> paths;
  for (size_t i = 0; i < count; ++i) {
    const std::string head = tag + "/" + std::to_string(i) + "/";
    std::copy(head.begin(), head.end(), data.begin());
    const fs::path path = dir / ("f" + std::to_string(i) + ".bin");
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    paths.push_back(path.string());
  }
  return paths;
}

// The engine's requests on the shared libcurl client.
class CurlClient : public enginebench::CurlApiClient {
 public:
  using CurlApiClient::CurlApiClient;

  // The engine's requests for one file; false when the service refused one.
  bool Upload(const std::string& path, const std::string& fname) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    const std::string bhash = cs::Sha1Hex(data);
    const std::string fhash = cs::Sha1Hex(bhash);  // one block: the hash of its hash text
    const std::string fsize = std::to_string(data.size());
    const std::string addr =
        Call("Sync.getAddrV4", {{"fname", fname},
                                {"fsize", fsize},
                                {"fhash", fhash},
                                {"fctime", "1700000000"},
                                {"fmtime", "1700000000"},
                                {"fattr", "0"},
                                {"fsum", cs::FileSum(qid(), fhash, fname, fsize, secret())},
                                {"feedback", "default"}});
    if (cs::XmlAttr(addr, "response", "errno") != "0") return false;
    if (cs::XmlAttr(addr, "response", "autoCommit") == "1") return true;
    const std::string tk = cs::XmlAttr(addr, "response", "tk");
    const std::string list = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><request totalblock=\"1\"><block_info bidx=\"1\" bsize=\"" +
                             fsize + "\" boffset=\"0\" bhash=\"" + bhash + "\"/></request>";
    const std::string compare = Call("Upload.request", {{"fname", fname}, {"fsize", fsize}, {"fhash", fhash},
                                                        {"fctime", "1700000000"}, {"fmtime", "1700000000"},
                                                        {"fattr", "0"}, {"tk", tk}},
                                     &list);
    if (cs::XmlAttr(compare, "response", "errno") != "0") return false;
    const std::string tid = cs::XmlAttr(compare, "response", "tid");
    const std::string block = Call("Upload.block", {{"tid", tid}, {"bhash", bhash}, {"bidx", "1"}, {"boffset", "0"},
                                                    {"bsize", fsize}},
                                   &data);
    if (cs::XmlAttr(block, "response", "errno") != "0") return false;
    const std::string commit = Call("Upload.commit", {{"tid", tid}});
    if (cs::XmlAttr(commit, "response", "errno") != "0") return false;
    if (cs::XmlAttr(commit, "response", "autoCommit") == "1") return true;
    const std::string add = Call("Sync.addFile", {{"fname", fname},
                                                  {"tk", cs::XmlAttr(commit, "response", "tk")},
                                                  {"etk", cs::XmlAttr(commit, "response", "etk")}});
    return cs::XmlAttr(add, "response", "errno") == "0";
  }

  // Present nodes of the account.
  int64_t NodeCount() {
    const std::string detail = Call("User.getUserDetail", {});
    const std::string count = cs::XmlAttr(detail, "response", "count_node");
    return count.empty() ? -1 : std::stoll(count);
  }

};

struct Run {
  double seconds = -1;
  double cpuSeconds = 0;
};

Run CurlSide(size_t count, const fs::path& dir, const std::string& tag) {
  cs::CloudServer server(cs::ServerOptions{.quota = int64_t(64) << 30});
  const cs::AccountCookies account = server.CreateAccount("61001", "pw");
  const std::vector<std::string> files = WriteFiles(dir / "curl", count, tag + "c");
  CurlClient client(server.baseUrl(), server.signSecret());
  if (!client.Login(account)) return {};
  Run run;
  const double cpu = CpuSeconds();
  const auto start = Clock::now();
  for (size_t i = 0; i < files.size(); ++i)
    if (!client.Upload(files[i], "/f" + std::to_string(i) + ".bin")) return {};
  run.seconds = Seconds(start);
  run.cpuSeconds = CpuSeconds() - cpu;
  if (client.NodeCount() != static_cast<int64_t>(count)) return {};
  return run;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

Run EngineSide(size_t count, const fs::path& dir, const std::string& tag) {
  cs::CloudServer server(cs::ServerOptions{.quota = int64_t(64) << 30});
  const cs::AccountCookies account = server.CreateAccount("62001", "pw");
  const std::vector<std::string> files = WriteFiles(dir / "engine", count, tag + "e");
  skyapi::testing::StandInEngine standIn(server, account, dir, "dev-bench");
  standIn.env.transEncrypt = 0;
  CLocalStoreMgr& engine = standIn.engine;
  TransferParts& parts = standIn.parts;
  std::atomic<int> compares{0};
  parts.SetCompareHandler([&](NodeMap&) { ++compares; });
  skyapi::testing::StopOnExit stopFirst(engine);
  if (!standIn.StartAndSignIn()) return {};
  if (!WaitFor([&] { return compares.load() >= 1; }, std::chrono::seconds(60))) return {};

  Run run;
  const double cpu = CpuSeconds();
  const auto start = Clock::now();
  for (size_t i = 0; i < files.size(); ++i) {
    CloudNode item;
    item.serverPath = L"\\f" + std::to_wstring(i) + L".bin";
    item.size = kFileBytes;
    item.mtime = item.ctime = 1700000000;
    parts.QueueUpload(win::Utf8ToWide(files[i]), item);
  }
  if (!WaitFor([&] { return parts.RunningTasks() == 0; }, std::chrono::seconds(1800))) return {};
  run.seconds = Seconds(start);
  run.cpuSeconds = CpuSeconds() - cpu;
  engine.Stop();

  CurlClient check(server.baseUrl(), server.signSecret());
  if (!check.Login(account) || check.NodeCount() != static_cast<int64_t>(count)) return {};
  return run;
}

void BM_SmallFiles(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const char* repsText = std::getenv("SMALL_FILES_REPS");
  const int repetitions = repsText && std::atoi(repsText) > 0 ? std::atoi(repsText) : static_cast<int>(state.range(1));
  const fs::path dir = fs::temp_directory_path() / ("small-files-bench-" + std::to_string(getpid()));
  const char* sideText = std::getenv("SMALL_FILES_SIDE");
  const bool engineOnly = sideText && std::string(sideText) == "engine";
  std::vector<double> engineRate, curlRate, engineCpu, curlCpu, ratio;
  for (auto _ : state) {
    for (int r = 0; r < repetitions; ++r) {
      const std::string tag = std::to_string(count) + "-" + std::to_string(r);
      Run engine, curl;
      fs::remove_all(dir);
      // Alternating order, so that neither side always runs on a warmer machine.
      if (engineOnly) {
        engine = EngineSide(count, dir, tag);
        curl = engine;
      } else if (r % 2 == 0) {
        curl = CurlSide(count, dir, tag);
        fs::remove_all(dir);
        engine = EngineSide(count, dir, tag);
      } else {
        engine = EngineSide(count, dir, tag);
        fs::remove_all(dir);
        curl = CurlSide(count, dir, tag);
      }
      fs::remove_all(dir);
      if (engine.seconds <= 0 || curl.seconds <= 0) return state.SkipWithError("an upload run failed");
      engineRate.push_back(static_cast<double>(count) / engine.seconds);
      curlRate.push_back(static_cast<double>(count) / curl.seconds);
      engineCpu.push_back(engine.cpuSeconds * 1000 / static_cast<double>(count));
      curlCpu.push_back(curl.cpuSeconds * 1000 / static_cast<double>(count));
      ratio.push_back(curl.seconds / engine.seconds);
      std::fprintf(stderr, "%zu files, repetition %d: engine %.2f s (%.2f ms CPU/file), curl %.2f s (%.2f ms CPU/file)\n",
                   count, r + 1, engine.seconds, engineCpu.back(), curl.seconds, curlCpu.back());
    }
    state.SetIterationTime(static_cast<double>(count) / Median(engineRate));
  }
  state.counters["engine_files_per_s"] = Median(engineRate);
  state.counters["curl_files_per_s"] = Median(curlRate);
  state.counters["engine_cpu_ms_per_file"] = Median(engineCpu);
  state.counters["curl_cpu_ms_per_file"] = Median(curlCpu);
  state.counters["engine_vs_curl"] = Median(ratio);
}

BENCHMARK(BM_SmallFiles)
    ->ArgNames({"files", "reps"})
    ->Args({1000, 5})
    ->Args({10000, 3})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_ALL);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
