// The connectivity probe over the HTTP library against the cloud service stand-in on
// loopback: a reachable address and a refused one are told apart, the answer carries its
// tag, and the notification window turns it into the service's or the network's failure.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cloud_server_fixture.h"
#include "skydesk/net_probe.h"
#include "skydesk/notify_wnd.h"
#include "win/user.h"

namespace desk {
namespace {

// A loopback port that is bound but not listening: every connection is refused, and no
// other process can take the port while the test runs.
class RefusedPort {
 public:
  RefusedPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~RefusedPort() {
    if (fd_ >= 0) close(fd_);
  }
  std::wstring Url() const { return L"http://127.0.0.1:" + std::to_wstring(port_) + L"/"; }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

constexpr UINT kDone = WM_USER + 77;

// A message-only window that keeps what it is posted.
class Receiver {
 public:
  Receiver() {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &DefWindowProcW;
      wc.lpszClassName = L"skydesk_probe_test_receiver";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    hwnd = CreateWindowExW(0, L"skydesk_probe_test_receiver", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                           nullptr);
  }
  ~Receiver() { DestroyWindow(hwnd); }
  HWND hwnd = nullptr;
};

// Waits for a message to `window` in [first, last], dispatching the others; a timer bounds
// the wait. False when it did not come.
bool WaitMessage(HWND window, UINT first, UINT last, MSG& out, UINT limitMs = 40000) {
  const UINT_PTR timer = SetTimer(nullptr, 0, limitMs, nullptr);
  MSG m;
  bool got = false;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER && m.hwnd == nullptr && m.wParam == timer) break;
    if (m.hwnd == window && m.message >= first && m.message <= last) {
      out = m;
      got = true;
      break;
    }
    DispatchMessageW(&m);
  }
  KillTimer(nullptr, timer);
  return got;
}

class NetProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    ASSERT_NE(refused_.port(), 0);
    library_ = HttpInit();
    ASSERT_NE(library_, nullptr);
    probe_.Loader().Attach(library_);
  }
  void TearDown() override { HttpUninit(library_); }
  std::wstring ServiceUrl() const { return std::wstring(server_.baseUrl().begin(), server_.baseUrl().end()) + L"/"; }

  cloudservice::testing::CloudServer server_;
  RefusedPort refused_;
  IHttpLibrary* library_ = nullptr;
  CSimpleTestNetwork probe_;
};

TEST_F(NetProbeTest, TellsAReachableAddressFromARefusedOneWithTheTagsLowBits) {
  Receiver receiver;
  const struct {
    std::wstring url;
    uint32_t tag;
    LPARAM outcome;
  } cases[] = {{ServiceUrl(), 20, 1 | (20 << 16)},
               {refused_.Url(), 21, 0 | (21 << 16)},
               {ServiceUrl(), 0x12345, 1 | (0x2345 << 16)}};
  for (const auto& c : cases) {
    const int id = probe_.Probe(receiver.hwnd, kDone, c.url, c.tag);
    ASSERT_NE(id, 0);
    MSG m{};
    ASSERT_TRUE(WaitMessage(receiver.hwnd, kDone, kDone, m)) << "no answer for tag " << c.tag;
    EXPECT_EQ(static_cast<int>(m.wParam), id);
    EXPECT_EQ(m.lParam, c.outcome) << "tag " << c.tag;
  }
  EXPECT_EQ(probe_.Pending(), 0u) << "an ended probe was kept";
}

TEST_F(NetProbeTest, NothingStartsWithoutALibraryOrAnAddress) {
  Receiver receiver;
  CSimpleTestNetwork unbound(L"/nonexistent/VexaNetUL.so");
  EXPECT_EQ(unbound.Probe(receiver.hwnd, kDone, ServiceUrl(), 1), 0);
  EXPECT_EQ(probe_.Probe(receiver.hwnd, kDone, L"", 1), 0);
  EXPECT_EQ(probe_.Pending(), 0u);
}

struct ProbeSink : INotifyMsgWnd {
  std::vector<std::pair<int, int>> results;
  int OnSuitePrivilegeRequest(const SuitePrivilegeTask&) override { return 0; }
  int OnInstanceCommand(const InstanceCommand*) override { return 0; }
  int OnShowPhotoItem(int64_t, int) override { return 0; }
  int OnFileSavedToCloud(int64_t, const std::wstring&) override { return 0; }
  int OnShowLoginWindow(int) override { return 0; }
  int OnNetworkProbeResult(int code, int serverFlag) override {
    results.emplace_back(code, serverFlag);
    return 0;
  }
  int OnPictureBackupRequest(const std::wstring*) override { return 0; }
};

// Pumps until the sink heard `count` results (bounded by a timer).
bool PumpUntilResults(ProbeSink& sink, size_t count) {
  const UINT_PTR timer = SetTimer(nullptr, 0, 40000, nullptr);
  MSG m;
  while (sink.results.size() < count && GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER && m.hwnd == nullptr && m.wParam == timer) break;
    DispatchMessageW(&m);
  }
  KillTimer(nullptr, timer);
  return sink.results.size() >= count;
}

// Through to the address: the service failed (flag 1); refused: the network did (flag 0).
// A failure repeated while its probe runs asks nothing more, and an answer no probe of the
// window expects is dropped.
TEST_F(NetProbeTest, TheNotificationWindowTellsTheServicesFailureFromTheNetworks) {
  for (const bool reachable : {true, false}) {
    SCOPED_TRACE(reachable ? "reachable" : "refused");
    ProbeSink sink;
    CNotifyMsgWnd window;
    ASSERT_TRUE(window.Create(&sink));
    window.SetNetworkProbe(&probe_, reachable ? ServiceUrl() : refused_.Url());
    const HWND w = window.GetHWND();
    PostMessageW(w, WM_IPC_NETWORK_PROBE_RESULT, 999999, 1 | (20 << 16));  // no such probe
    PostMessageW(w, WM_NETWORK_PROBE, 20, 1);
    PostMessageW(w, WM_NETWORK_PROBE, 20, 0);  // the same failure again
    PostMessageW(w, WM_NETWORK_PROBE, 14, 0);
    ASSERT_TRUE(PumpUntilResults(sink, 2));
    std::sort(sink.results.begin(), sink.results.end());
    const int flag = reachable ? 1 : 0;
    EXPECT_EQ(sink.results, (std::vector<std::pair<int, int>>{{14, flag}, {20, flag}}));
    EXPECT_EQ(probe_.Pending(), 0u);
    // Once answered, the next failure of the code is probed again.
    PostMessageW(w, WM_NETWORK_PROBE, 20, 0);
    ASSERT_TRUE(PumpUntilResults(sink, 3));
    EXPECT_EQ(sink.results.back(), std::make_pair(20, flag));
  }
}

TEST(NetProbeUrl, ComesFromTheSettingElseTheLoginHost) {
  char pattern[] = "/tmp/skydesk_probe_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::wstring wide(folder.begin(), folder.end());
  auto write = [&](const std::string& text) {
    FILE* f = fopen((folder + "/sync.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
  };
  const struct {
    std::string ini;
    std::wstring url;
  } cases[] = {{"[server]\nlogin=127.0.0.1:8080\n", L"http://127.0.0.1:8080/"},
               {"[server]\nlogin=a:1\nprobe=https://probe.example/ping\n", L"https://probe.example/ping"},
               {"[server]\nprobe=probe.example\n", L"http://probe.example/"}};
  for (const auto& c : cases) {
    write(c.ini);
    EXPECT_EQ(NetworkProbeUrlOf(wide), c.url) << c.ini;
  }
  unlink((folder + "/sync.ini").c_str());
  EXPECT_EQ(NetworkProbeUrlOf(wide), L"http://login.vexacloud.example/") << "no settings: the service's login host";
  rmdir(folder.c_str());
}

}  // namespace
}  // namespace desk
