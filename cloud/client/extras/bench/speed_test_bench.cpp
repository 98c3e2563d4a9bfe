// The speed test's download peak against the cloud service stand-in, beside the `curl` program
// fetching the same target in the same run:
// - DownloadPeakVersusCurl: curl fetches "/speedtest/download?size=N" into a file of a scratch
//   folder, then the engine runs a test whose one download target is that address (its body
//   saved to a file of its scratch folder, as in a real test), then curl again. Counters: the
//   engine's peak download, the better of the two curl runs (also into /dev/null, for
//   reference), in MiB/s, and peak / curl. Target: the peak at least 70% of curl.
// N defaults to 2 GiB (EXTRAS_BENCH_DOWNLOAD_BYTES changes it): at about 1 GiB/s into the page
// cache a transfer then outlasts the library's averaging window of three seconds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "cloud_server_fixture.h"
#include "extras/speed_test.h"
#include "net_test_list.h"
#include "netul/netul.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;
using namespace extras;

uint64_t DownloadBytes() {
  const char* text = std::getenv("EXTRAS_BENCH_DOWNLOAD_BYTES");
  const uint64_t asked = text ? std::strtoull(text, nullptr, 10) : 0;
  return asked > 0 ? asked : (uint64_t(2) << 30);
}

// curl's own average download speed in bytes per second, or 0 when it failed.
double CurlSpeed(const std::string& url, const std::string& output) {
  const std::string command = "curl -s -f -o '" + output + "' -w '%{speed_download}' '" + url + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  return read && status == 0 ? std::strtod(line, nullptr) : 0;
}

uint32_t g_peakDown = 0;
bool g_done = false;

LRESULT ResultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SPEEDTEST_RESULT) {
    g_peakDown = static_cast<uint32_t>(wParam);
    g_done = true;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void DownloadPeakVersusCurl(benchmark::State& state) {
  cloudservice::testing::CloudServer server;
  if (!server.running()) {
    state.SkipWithError("the cloud service stand-in did not start");
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("speed_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string url = server.baseUrl() + "/speedtest/download?size=" + std::to_string(DownloadBytes());
  const std::wstring wideUrl(url.begin(), url.end());
  const std::wstring base(server.baseUrl().begin(), server.baseUrl().end());
  testing::WriteNetTestList(dir / "NetTest.ini",
                            L"[ulspeed]\nup|" + base + L"/speedtest/upload\n[dlspeed]\ndown|" + wideUrl + L"\n");

  WNDCLASSW wc{};
  wc.lpfnWndProc = &ResultProc;
  wc.lpszClassName = L"speed_bench_notify";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  IHttpLibrary* library = HttpInit();

  double curlFile = 0, curlNull = 0, peak = 0;
  for (auto _ : state) {
    curlFile = CurlSpeed(url, (dir / "curl.bin").string());
    fs::remove(dir / "curl.bin");
    curlNull = CurlSpeed(url, "/dev/null");

    CSpeedTestLogic logic({(dir / "NetTest.ini").wstring(), (dir / "none.so").wstring(), (dir / "speedtest").wstring()});
    logic.Loader().Attach(library);
    logic.SetNotifyWindow(window);
    logic.SetInterval(250);  // the library refreshes its figures four times a second
    g_done = false;
    if (!logic.Start(5000, 250)) {
      state.SkipWithError("the speed test did not start");
      break;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!g_done && std::chrono::steady_clock::now() < end) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    logic.Stop();
    peak = g_peakDown * 1024.0;

    curlFile = std::max(curlFile, CurlSpeed(url, (dir / "curl.bin").string()));
    fs::remove(dir / "curl.bin");
  }
  HttpUninit(library);
  DestroyWindow(window);
  fs::remove_all(dir);
  if (curlFile <= 0) {
    state.SkipWithError("curl did not fetch the target");
    return;
  }
  constexpr double kMiB = 1024.0 * 1024.0;
  state.counters["peak_MiBps"] = peak / kMiB;
  state.counters["curl_file_MiBps"] = curlFile / kMiB;
  state.counters["curl_null_MiBps"] = curlNull / kMiB;
  state.counters["peak_per_curl"] = peak / curlFile;
}
BENCHMARK(DownloadPeakVersusCurl)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
