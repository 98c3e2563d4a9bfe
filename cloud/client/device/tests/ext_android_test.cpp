// The phone app service against the cloud service stand-in's update host, the update engine
// module and the installer stand-in "ExtAndroid" beside this program, whose answer reaches
// an after-login window of this process as skydesk's does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud_server_fixture.h"
#include "device/ext_android.h"
#include "foundation/ui_config.h"
#include "suite_roots.h"
#include "win/folders.h"
#include "win/profile.h"
#include "win/remote.h"
#include "win/text.h"
#include "win/user.h"
#include "win/testing/wait.h"

namespace device {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kKey = L"0123456789ABCDEF0123456789abcdef";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring W(const fs::path& path) { return win::Utf8ToWide(path.string()); }

// The per-user roots, the bus and skydesk's after-login window with its code 7, for the
// whole program (the installer joins the bus of this program's runtime folder).
struct Client {
  Client() {
    win::StartMessageBus();
    config.SetUser(L"tester");
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Client::Proc;
    wc.lpszClassName = L"{F3E07276-936D-400f-8D9F-D0F76205AE07}";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
      ++Get().answers;
      return OnExtAndroidCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam), Get().config);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  static Client& Get() {
    static Client* client = new Client();  // lives to the end: the window's procedure uses it
    return *client;
  }
  // An account of its own for each test, so no test sees another's marks.
  static Client& Fresh() {
    static int accounts = 0;
    Client& client = Get();
    client.config.SetUser(CString(L"tester") + CString(std::to_wstring(++accounts).c_str()));
    return client;
  }
  SuiteRoots roots;
  CUIConfig config;
  HWND window = nullptr;
  int answers = 0;
};

std::vector<std::wstring> g_trace;
void KeepTrace(const std::wstring& line) { g_trace.push_back(line); }

// The installer's starts, as the service asks for them ("program argument").
std::mutex g_startsLock;
std::vector<std::wstring> g_starts;
void KeepStart(const std::wstring& program, const std::wstring& argument) {
  std::lock_guard<std::mutex> hold(g_startsLock);
  g_starts.push_back(program + L" " + argument);
}
std::vector<std::wstring> Starts() {
  std::lock_guard<std::mutex> hold(g_startsLock);
  return g_starts;
}

std::string ListFile(const std::string& autoValue, const std::string& ver) {
  return "[auto]\nauto=" + autoValue + "\n[apk]\nfiles= Vexapellor_android.apk \n[Vexapellor_android.apk]\nver=" + ver +
         "\n";
}

class ExtAndroidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Client::Fresh();
    ASSERT_TRUE(server_.running());
    char pattern[] = "/tmp/ext_android_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "phones" / win::WideToUtf8(kKey));
    ::setenv("EXTANDROID_PHONES", (root_ / "phones").c_str(), 1);
    g_trace.clear();
    SetExtAndroidTraceSink(&KeepTrace);
    {
      std::lock_guard<std::mutex> hold(g_startsLock);
      g_starts.clear();
    }
    SetExtAndroidStartWatch(&KeepStart);
    SetExtAndroidLogging(false);
  }
  void TearDown() override {
    service_.reset();
    SetExtAndroidTraceSink(nullptr);
    SetExtAndroidStartWatch(nullptr);
    fs::remove_all(root_);
  }

  CExtAndroidService& Service() {
    ExtAndroidSettings settings;
    settings.listUrl = win::Utf8ToWide(server_.baseUrl()) + L"/Vexacloud/Vexapellor_apk.cab";
    settings.workFolder = W(root_ / "work");
    service_ = std::make_unique<CExtAndroidService>(settings);
    service_->Enable();
    return *service_;
  }
  void Publish(const std::string& list, const std::string& package) {
    ASSERT_TRUE(server_.PublishUpdateFile("Vexapellor_apk.ini", list));
    ASSERT_TRUE(server_.PublishUpdateFile("Vexapellor_android.apk", package));
  }
  // The run is over: its result handled and its window gone.
  bool RunEnded() {
    return win::testing::PumpUntil([&] {
      return service_->Updater().GetHWND() == nullptr && !service_->Updater().Runner().IsRunning() &&
             service_->Status() == CExtAndroidService::kIdle;
    });
  }
  fs::path Installed() const { return root_ / "phones" / win::WideToUtf8(kKey) / "apps" / "Vexapellor_android.apk"; }
  fs::path ArgsFile() const { return root_ / "phones" / "ExtAndroid_args.txt"; }
  bool Marked() { return Client::Get().config.GetHasInstallAndroidPellor(kKey) != 0; }

  cloudservice::testing::CloudServer server_;
  fs::path root_;
  std::unique_ptr<CExtAndroidService> service_;
};

TEST_F(ExtAndroidTest, APhoneGetsTheSignedPackageThroughTheInstallerWhoseAnswerMarksIt) {
  SetExtAndroidLogging(true);
  const std::string package = ReadFile(PELLOR_TEST_PACKAGE);
  Publish(ListFile("1", " 6.2.0.1 "), package);
  CExtAndroidService& service = Service();
  ASSERT_EQ(service.UpdateVexaPellor(kKey), 1);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return service.Status() == CExtAndroidService::kRunning; }));
  // A second phone while the first one's download runs is turned away.
  EXPECT_EQ(service.UpdateVexaPellor(L"FEDCBA9876543210FEDCBA9876543210"), 1);
  EXPECT_EQ(service.DeviceKey(), kKey);

  ASSERT_TRUE(win::testing::PumpUntil([&] { return Marked(); })) << "the installer's code 7 marks the phone";
  EXPECT_TRUE(RunEnded());
  EXPECT_EQ(ReadFile(Installed()), package);
  const std::string modulePath = (root_ / "work" / "modules" / "Vexapellor_android.apk").string();
  EXPECT_EQ(ReadFile(ArgsFile()), modulePath + "|6.2.0.1|" + win::WideToUtf8(kKey) + " --enable-logging\n");
  EXPECT_EQ(Starts(), std::vector<std::wstring>{win::ProgramDir() + L"/ExtAndroid \"" + win::Utf8ToWide(modulePath) +
                                                L"|6.2.0.1|" + kKey + L"\" --enable-logging"})
      << "the installer beside the program, started once";
  EXPECT_FALSE(fs::exists(root_ / "work" / "Vexapellor_apk.ini")) << "the list goes at the end";
  const std::wstring config = W(root_ / "work" / "updatecfg.ini");
  wchar_t value[64] = {};
  GetPrivateProfileStringW(L"last_update_info", L"version", L"", value, 64, config.c_str());
  EXPECT_STREQ(value, L"6.2.0.1");

  const std::string log = win::WideToUtf8(win::Utf16LeToWide(ReadFile(root_ / "work" / "v3.log")));
  EXPECT_NE(log.find("V3开始下载文件 list=[Vexapellor_android.apk],isapp=[0]\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("V3结束 succeed=[1],reboot=[0]\r\n"), std::string::npos) << log;
  std::wstring trace;
  for (const std::wstring& line : g_trace) trace += line;
  EXPECT_NE(trace.find(L"UpdateVexaPellor -ret=1, device=" + std::wstring(kKey) + L"\r\n"), std::wstring::npos);
  EXPECT_NE(trace.find(L"OnUpdateStatus -status=1, ret=1\r\n"), std::wstring::npos);
  EXPECT_EQ(trace.rfind(L"[ExtAndroid] ", 0), 0u) << trace;
}

TEST_F(ExtAndroidTest, WithoutTheLoggingSwitchNoTraceIsWrittenAndTheInstallerGetsNone) {
  Publish(ListFile("1", "6.2.0.1"), ReadFile(PELLOR_TEST_PACKAGE));
  CExtAndroidService& service = Service();
  ASSERT_EQ(service.UpdateVexaPellor(kKey), 1);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return Marked(); }));
  EXPECT_EQ(ReadFile(ArgsFile()).find("--enable-logging"), std::string::npos);
  EXPECT_TRUE(g_trace.empty());
}

TEST_F(ExtAndroidTest, RunsThatEndWithoutAUsablePackageInstallNothing) {
  std::string badlySigned = ReadFile(PELLOR_TEST_PACKAGE);
  badlySigned[badlySigned.size() - 40] ^= 0x5A;  // inside the signature trailer
  struct Case {
    const char* what;
    std::string list;
    std::string package;
    bool kept;  // the package lies in the modules folder afterwards
  } cases[] = {
      {"the host withholds the app", ListFile("0", "6.2.0.1"), ReadFile(PELLOR_TEST_PACKAGE), false},
      {"a list without the permission", ListFile("1", "6.2.0.1").substr(std::string("[auto]\nauto=1\n").size()),
       ReadFile(PELLOR_TEST_PACKAGE), false},
      {"no version", ListFile("1", ""), ReadFile(PELLOR_TEST_PACKAGE), true},
      {"a badly signed package", ListFile("1", "6.2.0.1"), badlySigned, false},
      {"a package without the signature", ListFile("1", "6.2.0.1"), "PK unsigned\n", false},
      {"a version that would break out of the argument", ListFile("1", "6.2\" --other"), ReadFile(PELLOR_TEST_PACKAGE),
       true},
  };
  const fs::path modules = root_ / "work" / "modules";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(modules);
    Publish(c.list, c.package);
    CExtAndroidService& service = Service();
    ASSERT_EQ(service.UpdateVexaPellor(kKey), 1);
    ASSERT_TRUE(RunEnded());
    // The run's end has been handled: a start would have been asked for by now.
    EXPECT_TRUE(Starts().empty()) << "the installer is not started";
    EXPECT_FALSE(fs::exists(ArgsFile()));
    EXPECT_EQ(fs::exists(modules / "Vexapellor_android.apk"), c.kept);
    EXPECT_FALSE(fs::exists(modules / "Vexapellor_android.apk.part"));
    EXPECT_FALSE(Marked());
  }
}

TEST_F(ExtAndroidTest, AnUpdateStoppedByDisableLeavesTheServiceIdleAndInstallsNothing) {
  Publish(ListFile("1", "6.2.0.1"), ReadFile(PELLOR_TEST_PACKAGE));
  CExtAndroidService& service = Service();
  ASSERT_EQ(service.UpdateVexaPellor(kKey), 1);
  service.Disable();
  EXPECT_EQ(service.Status(), CExtAndroidService::kIdle);
  EXPECT_FALSE(service.Updater().Runner().IsRunning());
  EXPECT_EQ(service.Updater().GetHWND(), nullptr);
  // What the stopped run had posted is handled, and what that posts in turn.
  win::testing::PumpQueued();
  EXPECT_TRUE(Starts().empty());
  EXPECT_FALSE(fs::exists(ArgsFile()));
  EXPECT_FALSE(Marked());
  // Enabled again, the next phone is served.
  service.Enable();
  ASSERT_EQ(service.UpdateVexaPellor(kKey), 1);
  EXPECT_TRUE(win::testing::PumpUntil([&] { return Marked(); }));
  EXPECT_EQ(Starts().size(), 1u);
}

TEST_F(ExtAndroidTest, AnEngineThatCannotStartLeavesNoDeviceKey) {
  ExtAndroidSettings settings;
  settings.workFolder = W(root_ / "work");
  settings.enginePath = W(root_ / "missing.so");
  CExtAndroidService service(settings);
  EXPECT_EQ(service.UpdateVexaPellor(kKey), 0);
  EXPECT_EQ(service.DeviceKey(), L"");
  EXPECT_EQ(service.Status(), CExtAndroidService::kIdle);
}

TEST_F(ExtAndroidTest, OnlyASignedPackageWithAVersionIsHandedToTheInstaller) {
  const fs::path unsigned_ = root_ / "plain.apk";
  std::ofstream(unsigned_) << "PK\n";
  CExtAndroidService& service = Service();
  struct Case {
    std::wstring text;
    bool started;
  } cases[] = {{W(PELLOR_TEST_PACKAGE), false},
               {W(root_ / "missing.apk") + L"|1.0", false},
               {W(unsigned_) + L"|1.0", false},
               {W(PELLOR_TEST_PACKAGE) + L"|1.0\"x", false}};
  for (const Case& c : cases) EXPECT_EQ(service.InstallVexaPellor(c.text), c.started) << win::WideToUtf8(c.text);
  EXPECT_TRUE(Starts().empty());
  EXPECT_FALSE(fs::exists(ArgsFile()));
}

// ---- the answer record ----

TEST(ExtAndroidAnswer, RecordLayoutIsTheCodeThenTheKeyInUtf16) {
  const std::vector<std::uint8_t> bytes = EncodeExtAndroidResult(672, kKey);
  ASSERT_EQ(bytes.size(), kExtAndroidResultSize);
  EXPECT_EQ(bytes[0], 0xA0);
  EXPECT_EQ(bytes[1], 0x02);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[4], '0');
  EXPECT_EQ(bytes[5], 0);
  EXPECT_EQ(bytes[4 + 2 * 31], 'f');
  EXPECT_EQ(bytes[68], 0);
  EXPECT_EQ(bytes[69], 0);
  ExtAndroidResult result;
  ASSERT_TRUE(DecodeExtAndroidResult(bytes.data(), bytes.size(), result));
  EXPECT_EQ(result.code, 672);
  EXPECT_EQ(result.deviceKey, kKey);
}

TEST(ExtAndroidAnswer, OnlyWellFormedRecordsOfTheInstalledCodesMarkTheDevice) {
  Client& client = Client::Fresh();
  auto record = [](std::int32_t code, const std::wstring& key) { return EncodeExtAndroidResult(code, key); };
  std::vector<std::uint8_t> unterminated = record(671, kKey);
  unterminated[68] = 'A';
  std::vector<std::uint8_t> wide = record(671, kKey);
  wide[5] = 0x01;  // a unit above the hex digits
  struct Case {
    const char* what;
    ULONG_PTR code;
    std::vector<std::uint8_t> bytes;
    size_t size;
    const wchar_t* key;
    LRESULT marked;
  } cases[] = {
      {"installed", 7, record(671, L"11111111111111111111111111111111"), 70, L"11111111111111111111111111111111", TRUE},
      {"updated", 7, record(673, L"22222222222222222222222222222222"), 70, L"22222222222222222222222222222222", TRUE},
      {"a failure code", 7, record(674, L"33333333333333333333333333333333"), 70, L"33333333333333333333333333333333", FALSE},
      {"below the range", 7, record(670, L"44444444444444444444444444444444"), 70, L"44444444444444444444444444444444", FALSE},
      {"another copy code", 6, record(671, L"55555555555555555555555555555555"), 70, L"55555555555555555555555555555555", FALSE},
      {"short", 7, record(671, L"66666666666666666666666666666666"), 69, L"66666666666666666666666666666666", FALSE},
      {"short key", 7, record(671, L"7777777777777777777777777777777"), 70, L"7777777777777777777777777777777", FALSE},
      {"not hex", 7, record(671, L"8888888888888888888888888888888G"), 70, L"8888888888888888888888888888888G", FALSE},
      {"a path for a key", 7, record(671, L"../../../../../../../../../etc/x"), 70, L"../../../../../../../../../etc/x", FALSE},
      {"no terminating 0", 7, unterminated, 70, kKey, FALSE},
      {"a unit beyond ASCII", 7, wide, 70, L"\x0130" L"123456789ABCDEF0123456789abcdef", FALSE},
      {"empty", 7, {}, 0, L"", FALSE},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.bytes.resize(std::max(c.bytes.size(), c.size));
    COPYDATASTRUCT data{c.code, static_cast<DWORD>(c.size), c.bytes.empty() ? nullptr : c.bytes.data()};
    EXPECT_EQ(OnExtAndroidCopyData(data, client.config), c.marked);
    EXPECT_EQ(client.config.GetHasInstallAndroidPellor(c.key) != 0, c.marked == TRUE);
  }
}

}  // namespace
}  // namespace device
