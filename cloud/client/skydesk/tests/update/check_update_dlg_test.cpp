// The manual update check against the cloud service stand-in's update host, through the
// update engine module and a signed test package: up to date, a newer version run after
// the user's go-ahead, a badly signed package refused, closing while the offer waits, the
// failures and the retry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cloud_server_fixture.h"
#include "dialogs_test_support.h"
#include "skydesk/check_update_dlg.h"
#include "ui/list_control.h"
#include "win/text.h"

namespace desk {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string VersionFile(const std::string& ver) {
  return "[manual]\nver=" + ver + "\ndate=\"2026-12-01\"\nsize=12.5\nupdatelog=修复了同步问题|新增在线升级\n";
}

TEST(UpdateProgress, PositionIsThePercentageAndZeroWithoutATotal) {
  struct Case {
    std::uint32_t done, total;
    int position;
  } cases[] = {{0, 0, 0}, {5, 0, 0}, {50, 100, 50}, {1, 3, 33}, {UINT_MAX, UINT_MAX, 100}, {UINT_MAX - 1, UINT_MAX, 99}};
  for (const Case& c : cases) EXPECT_EQ(UpdateProgressPosition(c.done, c.total), c.position) << c.done << "/" << c.total;
}

TEST(UpdateHost, TakesOnlyHttpAddressesFromTheSettings) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("update_host_" + std::to_string(getpid()));
  fs::create_directories(folder);
  struct Case {
    const char* ini;
    const wchar_t* host;
  } cases[] = {{"[server]\nupdate=http://127.0.0.1:8080/\n", L"http://127.0.0.1:8080"},
               {"[server]\nupdate=https://u.example\n", L"https://u.example"},
               {"[server]\nupdate=file:///etc\n", kDefaultUpdateHost},
               {"[server]\nlogin=x\n", kDefaultUpdateHost}};
  for (const Case& c : cases) {
    std::ofstream(folder / "sync.ini") << c.ini;
    EXPECT_EQ(UpdateHostOf(win::Utf8ToWide(folder.string())), c.host) << c.ini;
  }
  fs::remove_all(folder);
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    ASSERT_TRUE(server_.running());
    char pattern[] = "/tmp/update_check_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_ = pattern;
  }
  void TearDown() override {
    Close();
    dlg_.reset();
    fs::remove_all(work_);
  }

  std::string Package() const { return ReadFile(UPDATE_TEST_PACKAGE); }

  CCheckUpdateDlg& Open(UpdateCheckSettings settings = {}) {
    if (settings.updateHost == kDefaultUpdateHost) settings.updateHost = win::Utf8ToWide(server_.baseUrl());
    settings.workFolder = win::Utf8ToWide(work_.string());
    if (settings.installedVersion.empty()) settings.installedVersion = L"1.0.0.0";
    Close();
    dlg_ = std::make_unique<CCheckUpdateDlg>(std::move(settings));
    EXPECT_NE(dlg_->Create(nullptr, L"", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, CCheckUpdateDlg::kWidth,
                           CCheckUpdateDlg::kHeight),
              nullptr);
    dlgtest::Show(*dlg_);
    return *dlg_;
  }
  // The open dialog, if any, closed as the user would.
  void Close() {
    if (dlg_ == nullptr || !IsWindow(dlg_->GetHWND())) return;
    const HWND hwnd = dlg_->GetHWND();
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd));
  }
  bool WaitForState(int state) {
    return dlgtest::PumpUntil([&] { return dlg_->State() == state; });
  }
  std::wstring Text(int id) { return dlg_->GetControl(id)->GetText().GetData(); }
  bool Shown(int id) { return dlg_->GetControl(id)->IsVisible(); }
  bool Ran() const { return fs::exists(work_ / "package_ran"); }
  // A newer version on the host with this package; the dialog open on its offer.
  CCheckUpdateDlg& OpenOnOffer(const std::string& package) {
    EXPECT_TRUE(server_.PublishUpdateFile("skydesk_manual.ini", VersionFile("2.0.0.1")));
    EXPECT_TRUE(server_.PublishUpdateFile("skydesk_manual.cab", package));
    CCheckUpdateDlg& dlg = Open();
    EXPECT_TRUE(WaitForState(CCheckUpdateDlg::kNewVersion));
    return dlg;
  }

  cloudservice::testing::CloudServer server_;
  fs::path work_;
  std::unique_ptr<CCheckUpdateDlg> dlg_;
};

TEST_F(UpdateCheckTest, NoNewerVersionEndsUpToDateAndKeepsNoVersionFile) {
  ASSERT_TRUE(server_.PublishUpdateFile("skydesk_manual.ini", VersionFile("1.0.0.0")));
  CCheckUpdateDlg& dlg = Open();
  EXPECT_EQ(Text(CCheckUpdateDlg::kStateText), L"正在检查是否有新版本...");
  EXPECT_EQ(Text(CComSkinDialog::kFrameTitle), L"在线升级");
  ASSERT_TRUE(WaitForState(CCheckUpdateDlg::kUpToDate));
  EXPECT_EQ(Text(CCheckUpdateDlg::kStateText), L"当前已是最新版本，无需更新。");
  EXPECT_EQ(Text(CCheckUpdateDlg::kClose), L"关闭");
  EXPECT_TRUE(Shown(CCheckUpdateDlg::kStateIcon));
  EXPECT_FALSE(Shown(CCheckUpdateDlg::kUpgrade));
  dlgtest::SaveWindowPicture(dlg.GetHWND(), "SKYDESK_UPDATE_PICTURES", "up_to_date", true);
  EXPECT_FALSE(Shown(CCheckUpdateDlg::kWaiting));
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return !dlg.Runner().IsRunning(); }));
  EXPECT_FALSE(fs::exists(work_ / "skydesk_manual.ini")) << "the downloaded version file is deleted at the end";
  const std::string log = win::WideToUtf8(win::Utf16LeToWide(ReadFile(work_ / "v3.log")));
  EXPECT_NE(log.find("V3开始下载ini: " + server_.baseUrl() + "/Vexacloud/skydesk_manual.ini\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("V3结束 succeed=[1],reboot=[0]\r\n"), std::string::npos) << log;
}

TEST_F(UpdateCheckTest, VersionsCompareByNumberPartNotByText) {
  struct Case {
    const wchar_t* installed;
    const char* offered;
    int state;
  } cases[] = {{L"9.0.0.0", "10.0.0.0", CCheckUpdateDlg::kNewVersion},
               {L"1.2.0.0", "1.10", CCheckUpdateDlg::kNewVersion},
               {L"2.0.0.1", "2.0.0.1", CCheckUpdateDlg::kUpToDate},
               {L"3.0", "2.9.9.9", CCheckUpdateDlg::kUpToDate},
               {L"1.0", "1.0.0.0", CCheckUpdateDlg::kUpToDate}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    ASSERT_TRUE(server_.PublishUpdateFile("skydesk_manual.ini", VersionFile(c.offered)));
    UpdateCheckSettings settings;
    settings.installedVersion = c.installed;
    Open(std::move(settings));
    EXPECT_TRUE(dlgtest::PumpUntil([&] { return dlg_->State() != CCheckUpdateDlg::kChecking; }));
    EXPECT_EQ(dlg_->State(), c.state);
  }
}

TEST_F(UpdateCheckTest, ANewerVersionIsOfferedAndItsSignedPackageRunsAfterTheGoAhead) {
  CCheckUpdateDlg& dlg = OpenOnOffer(Package());
  const HWND hwnd = dlg.GetHWND();
  ASSERT_EQ(dlg.State(), CCheckUpdateDlg::kNewVersion);
  EXPECT_EQ(Text(CCheckUpdateDlg::kVersion), L"Vexa云盘 2.0.0.1");
  EXPECT_EQ(Text(CCheckUpdateDlg::kSizeDate), L"<c #808080>大小：12.5MB   更新时间：2026-12-01</c>");
  EXPECT_EQ(Text(CCheckUpdateDlg::kClose), L"暂不升级");
  EXPECT_TRUE(Shown(CCheckUpdateDlg::kUpgrade));
  EXPECT_FALSE(Shown(CCheckUpdateDlg::kStateText));
  auto* list = dynamic_cast<CUIList*>(dlg.GetControl(CCheckUpdateDlg::kLog));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(std::wstring(list->GetItemText(0, 0).GetData()), L"修复了同步问题");
  EXPECT_EQ(std::wstring(list->GetItemText(1, 0).GetData()), L"新增在线升级");
  dlgtest::SaveWindowPicture(hwnd, "SKYDESK_UPDATE_PICTURES", "offer", true);
  // The worker is held at the offer: the version file is all the host was asked for.
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg.WorkerAwaitsAnswer(); })) << "the worker never waited for the answer";
  EXPECT_EQ(server_.UpdateRequests(), std::vector<std::string>{"skydesk_manual.ini"});
  EXPECT_FALSE(fs::exists(work_ / "skydesk_manual.cab"));
  EXPECT_TRUE(dlg.Runner().IsRunning());

  dlgtest::Click(dlg, CCheckUpdateDlg::kUpgrade);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg.State() == CCheckUpdateDlg::kDownloading || !IsWindow(hwnd); }));
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return !IsWindow(hwnd); })) << "the started package installs itself";
  EXPECT_EQ(dlg.GetResult(), IDOK);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return Ran(); }));
  EXPECT_TRUE(fs::status(work_ / "skydesk_manual.cab").permissions() == fs::perms::owner_all);
  EXPECT_EQ(server_.UpdateRequests(), (std::vector<std::string>{"skydesk_manual.ini", "skydesk_manual.cab"}))
      << "the package is fetched once, after the go-ahead";
}

TEST_F(UpdateCheckTest, ABadlySignedPackageIsDeletedUnrunAndTheRetryChecksAfresh) {
  std::string package = Package();
  package[package.size() - 40] ^= 0x5A;  // inside the signature trailer
  CCheckUpdateDlg& dlg = OpenOnOffer(package);
  ASSERT_EQ(dlg.State(), CCheckUpdateDlg::kNewVersion);
  dlgtest::Click(dlg, CCheckUpdateDlg::kUpgrade);
  ASSERT_TRUE(WaitForState(CCheckUpdateDlg::kFailed));
  EXPECT_FALSE(Ran());
  EXPECT_FALSE(fs::exists(work_ / "skydesk_manual.cab"));
  EXPECT_NE(Text(CCheckUpdateDlg::kStateText).find(L"<a key = \"retry\">请重新尝试</a>"), std::wstring::npos);
  EXPECT_EQ(Text(CCheckUpdateDlg::kStateText).rfind(L"在线升级失败，", 0), 0u);
  EXPECT_NE(Text(CCheckUpdateDlg::kStateReason).find(L"签名检查"), std::wstring::npos)
      << win::WideToUtf8(Text(CCheckUpdateDlg::kStateReason));
  EXPECT_EQ(Text(CCheckUpdateDlg::kClose), L"关闭");
  dlgtest::SaveWindowPicture(dlg.GetHWND(), "SKYDESK_UPDATE_PICTURES", "failed", true);

  ASSERT_TRUE(server_.PublishUpdateFile("skydesk_manual.ini", VersionFile("1.0.0.0")));
  // Handled at once, so that the checking state is seen before the check's answer can end it
  // (a posted retry and a quick answer could pass within one pump).
  SendMessageW(dlg.GetHWND(), CCheckUpdateDlg::WM_UPDATE_RETRY, 0, 0);
  ASSERT_EQ(dlg.State(), CCheckUpdateDlg::kChecking);
  EXPECT_EQ(Text(CCheckUpdateDlg::kStateText), L"正在检查是否有新版本...");
  ASSERT_TRUE(WaitForState(CCheckUpdateDlg::kUpToDate)) << "a fresh run sees the new version file";
}

TEST_F(UpdateCheckTest, ClosingWhileTheOfferWaitsReleasesTheWorkerWithoutDownloading) {
  CCheckUpdateDlg& dlg = OpenOnOffer(Package());
  const HWND hwnd = dlg.GetHWND();
  ASSERT_EQ(dlg.State(), CCheckUpdateDlg::kNewVersion);
  dlgtest::Click(dlg, CCheckUpdateDlg::kClose);
  ASSERT_TRUE(dlgtest::PumpUntilGone(hwnd));
  EXPECT_EQ(dlg.GetResult(), IDOK);
  EXPECT_FALSE(dlg.Runner().IsRunning());
  EXPECT_FALSE(fs::exists(work_ / "skydesk_manual.cab"));
  EXPECT_FALSE(Ran());
  // The runner has stopped: whatever it fetched is listed by now.
  EXPECT_EQ(server_.UpdateRequests(), std::vector<std::string>{"skydesk_manual.ini"});
}

TEST_F(UpdateCheckTest, ClosingWhileTheHostIsSlowEndsTheTransferAtOnce) {
  // The host would answer only after 8 s; the close must not wait for it, neither while the
  // version file is fetched nor while the package is.
  for (const char* name : {"skydesk_manual.ini", "skydesk_manual.cab"}) {
    SCOPED_TRACE(name);
    const bool package = std::string(name) == "skydesk_manual.cab";
    const auto requestsOfName = [&] {
      const std::vector<std::string> requests = server_.UpdateRequests();
      return std::count(requests.begin(), requests.end(), name);
    };
    const auto before = requestsOfName();
    ASSERT_TRUE(server_.ClearFaults());
    ASSERT_TRUE(server_.SetFault({.method = std::string("update/") + name, .delayMs = 8000}));
    if (package) {
      CCheckUpdateDlg& dlg = OpenOnOffer(Package());
      dlgtest::Click(dlg, CCheckUpdateDlg::kUpgrade);
      ASSERT_TRUE(WaitForState(CCheckUpdateDlg::kDownloading));
    } else {
      ASSERT_TRUE(server_.PublishUpdateFile("skydesk_manual.ini", VersionFile("2.0.0.1")));
      Open();
    }
    const HWND hwnd = dlg_->GetHWND();
    ASSERT_TRUE(dlgtest::PumpUntil([&] { return requestsOfName() > before; })) << "the request never reached the host";
    // The close's own wait for the worker runs inside one pump, so the bound is measured
    // around it: well under the host's 8 s.
    const auto asked = std::chrono::steady_clock::now();
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    EXPECT_FALSE(dlg_->Runner().IsRunning());
    EXPECT_FALSE(Ran());
  }
}

TEST_F(UpdateCheckTest, FailuresShowTheFailedState) {
  struct Case {
    const char* what;
    const char* versionFile;  // null: none on the host
    const wchar_t* enginePath;
    const wchar_t* reason;  // a part of the reason shown below the failure
  } cases[] = {{"no version file on the host", nullptr, L"", L"升级服务器没有给出版本信息（http"},
               {"garbage instead of a version file", "\x01\x02garbage\n[other]\nver=9\n", L"", L"没有这个产品的版本"},
               {"a version file without a version", "[manual]\nsize=1\n", L"", L"没有这个产品的版本"},
               {"the engine is missing", "[manual]\nver=2.0\n", L"/nonexistent/Tirrel.so", L"升级组件（Tirrel.so）"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.versionFile != nullptr) ASSERT_TRUE(server_.PublishUpdateFile("skydesk_manual.ini", c.versionFile));
    else ASSERT_TRUE(server_.RemoveUpdateFile("skydesk_manual.ini"));
    UpdateCheckSettings settings;
    settings.enginePath = c.enginePath;
    Open(std::move(settings));
    EXPECT_TRUE(WaitForState(CCheckUpdateDlg::kFailed));
    EXPECT_TRUE(Shown(CCheckUpdateDlg::kStateIcon));
    EXPECT_TRUE(Shown(CCheckUpdateDlg::kStateReason));
    EXPECT_NE(Text(CCheckUpdateDlg::kStateReason).find(c.reason), std::wstring::npos)
        << win::WideToUtf8(Text(CCheckUpdateDlg::kStateReason));
    EXPECT_FALSE(Ran());
  }
}

TEST_F(UpdateCheckTest, APackageDownloadThatBreaksShowsTheFailedState) {
  ASSERT_TRUE(server_.SetFault({.method = "update/skydesk_manual.cab", .drop = true}));
  CCheckUpdateDlg& dlg = OpenOnOffer(Package());
  ASSERT_EQ(dlg.State(), CCheckUpdateDlg::kNewVersion);
  dlgtest::Click(dlg, CCheckUpdateDlg::kUpgrade);
  ASSERT_TRUE(WaitForState(CCheckUpdateDlg::kFailed));
  EXPECT_NE(Text(CCheckUpdateDlg::kStateReason).find(L"安装包没有下载完成"), std::wstring::npos)
      << win::WideToUtf8(Text(CCheckUpdateDlg::kStateReason));
  EXPECT_FALSE(Ran());
  EXPECT_FALSE(fs::exists(work_ / "skydesk_manual.cab"));
}

}  // namespace
}  // namespace desk
