// The picture backup's prompts: when the reminder is due, what each button records and
// stores, the first question's "do not ask again", the network-album offer's condition
// and its installer start (signature check first, an https package address), and a
// skin that does not load.
#include "picbackup_ui/backup_prompts.h"

#include <filesystem>
#include <fstream>

#include "foundation/ui_config.h"
#include "suite_roots.h"
#include "ui_test_support.h"
#include "win/error.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/window.h"
#include "win/testing/pictures.h"

using namespace picbackup_ui;
using picbackup_ui_test::PumpUntil;
using picbackup_ui_test::RecordingParent;
using picbackup_ui_test::UseDefaultSkin;
namespace fs = std::filesystem;

namespace {

// Drives the prompts through a host that serves the fixture's settings and a clock set to kNow,
// and notes statistic ids, backup requests and installer starts. Button presses reach a window in
// two ways: Send builds a notification and calls Notify directly, while RunQuestion posts mouse
// messages, because AskForPhotoBackup does not return until it has its answer. The tests then
// compare the host's records and the stored settings with what the pressed control should leave.
// Host and settings live as long as the fixture, so a test with several cases resets what an
// earlier case changed.
constexpr std::int64_t kNow = 1'800'000'000;

class FakePromptHost : public IPhotoPromptHost {
 public:
  // Dereferences a borrowed pointer that starts as null, so it must be set before a prompt asks
  // for a setting; the fixture's SetUp does this.
  CUIConfig& Config() override { return *config; }
  void RecordStatEvent(int id) override { stats.push_back(id); }
  void OnPictureBackupRequest() override { ++requests; }
  std::int64_t Now() override { return now; }
  std::wstring UpdateConfigFile() override { return updateIni; }
  std::wstring ProgramFolder() override { return folder; }
  // Notes the three arguments and reports success, so pressing the offer's button launches
  // nothing. The signature test gets past this override by calling the base class function by its
  // qualified name.
  bool StartInstaller(const std::wstring& file, const std::wstring& parameters, const std::wstring& at) override {
    started.push_back({file, parameters, at});
    return realStart ? IPhotoPromptHost::StartInstaller(file, parameters, at) : true;
  }
  struct Start {
    std::wstring file, parameters, folder;
  };
  CUIConfig* config = nullptr;
  std::vector<int> stats;
  int requests = 0;
  std::int64_t now = kNow;
  // The update file's path stays empty until WriteSwitch sets it, which gives the offer test its
  // case without a configuration. The folder turns up again in the expected installer path,
  // /opt/vexa/inst.exe.
  std::wstring updateIni, folder = L"/opt/vexa";
  std::vector<Start> started;
  bool realStart = false;
};

class BackupPromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDefaultSkin();
    fs::create_directories(roots.Root("SUITE_DATA_HOME") / "VexaCloudUI");  // the settings' folder
    config = std::make_unique<CUIConfig>();
    host.config = config.get();
  }
  // Runs what is still queued while the fixture's members exist, since a prompt finishes closing
  // in the message loop.
  void TearDown() override { picbackup_ui_test::Pump(); }
  // The update configuration with the network-album switch at `value`.
  void WriteSwitch(const wchar_t* value) {
    const fs::path ini = roots.Root("SUITE_DATA_HOME") / "update.ini";
    WritePrivateProfileStringW(L"switch", L"Vexaablum", value, ini.wstring().c_str());
    // The host learns the path only here, so a test that never calls WriteSwitch runs without an
    // update configuration.
    host.updateIni = ini.wstring();
  }
  // Hands the window the notification directly, with neither mouse nor message loop. A failed
  // ASSERT leaves only this helper: Notify is then not called, but the calling test goes on.
  static void Send(CPhotoPromptWnd& wnd, const wchar_t* name, int type) {
    TNotifyUI msg;
    msg.Type = static_cast<decltype(msg.Type)>(type);
    msg.pSender = wnd.FindControl(name);
    ASSERT_NE(msg.pSender, nullptr) << "the skin has no control " << win::WideToUtf8(name);
    wnd.Notify(msg);
  }

  // Declared first and therefore destroyed last, after the settings, the host and the owner
  // window.
  SuiteRoots roots;
  std::unique_ptr<CUIConfig> config;
  FakePromptHost host;
  RecordingParent owner;
};

// The limit is 7 x 86400 = 604800 seconds and is inclusive: 604799 is not due, 604800 is. An age
// of -604800 puts the stored scan a week in the future, which must not count as due.
TEST_F(BackupPromptsTest, TheReminderIsDueSevenDaysAfterTheLastScan) {
  EXPECT_FALSE(IsPhotoBackupTipDue(*config, kNow)) << "no scan stored";
  const struct {
    std::int64_t age;
    bool due;
  } cases[] = {{0, false}, {604799, false}, {604800, true}, {604801, true}, {-604800, false}};
  for (const auto& c : cases) {
    config->SetLastBackupPhotoTime(kNow - c.age);
    EXPECT_EQ(IsPhotoBackupTipDue(*config, kNow), c.due) << "age " << c.age;
  }
  // A plain subtraction, INT64_MIN - INT64_MAX, would be -2^64 + 1, far outside 64 bits, and
  // signed overflow is undefined in C++.
  config->SetLastBackupPhotoTime(INT64_MAX);
  EXPECT_FALSE(IsPhotoBackupTipDue(*config, INT64_MIN)) << "no overflow at the ends of the range";
}

TEST_F(BackupPromptsTest, TheReminderIsAToolWindowOfItsSkinsSizeAndEachButtonClosesIt) {
  const struct {
    const wchar_t* control;
    // Part of each case because nevertip is a link and answers NotifyLink, while the other three
    // answer NotifyClick.
    int type;
    int stat;
    int requests;
    int runTips;
  } cases[] = {{L"ok", NotifyClick, 627, 1, 1},
               {L"cancel", NotifyClick, 628, 0, 1},
               {L"BtnClose", NotifyClick, 628, 0, 1},
               {L"nevertip", NotifyLink, 629, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(win::WideToUtf8(c.control));
    // Starts at 1 so that the 0 expected for nevertip, and the unchanged 1 for the others, can be
    // told apart.
    config->SetRunBackupPhotoTips(1);
    host.stats.clear();
    host.requests = 0;
    CNotifyPhotoBackupWnd wnd(host);
    const HWND hwnd = wnd.Show(owner.hwnd);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(wnd.SkinLoaded());
    EXPECT_NE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 360);
    EXPECT_EQ(rc.bottom - rc.top, 190);
    // Other notifications of the same controls do nothing.
    Send(wnd, L"ok", NotifyLink);
    // Both controls get the type that belongs to the other kind. Had either been taken, its id
    // would already stand in the empty list checked next.
    Send(wnd, L"nevertip", NotifyClick);
    EXPECT_TRUE(host.stats.empty());
    Send(wnd, c.control, c.type);
    EXPECT_EQ(host.stats, std::vector<int>{c.stat});
    EXPECT_EQ(host.requests, c.requests);
    EXPECT_EQ(config->GetRunBackupPhotoTips(), c.runTips);
    // The close completes in the message loop, so the test waits for the handle to die before wnd
    // goes out of scope.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
  }
}

TEST_F(BackupPromptsTest, APromptWhoseSkinIsMissingStaysEmptyAndIgnoresNotifications) {
  CNotifyPhotoBackupWnd wnd(host);
  // Init still returns a window when the skin does not load; the failure shows only in SkinLoaded
  // and in controls that cannot be found.
  const HWND hwnd = wnd.Init(owner.hwnd, L"picture_bakcup\\no_such_skin.xml", kNotifyBackupCaption, nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(wnd.SkinLoaded());
  EXPECT_EQ(wnd.FindControl(L"ok"), nullptr);
  TNotifyUI msg;
  msg.Type = NotifyClick;
  // With no controls there is no sender to name, so Notify has to accept a null one.
  msg.pSender = nullptr;
  wnd.Notify(msg);
  EXPECT_TRUE(host.stats.empty());
  // Without a skin there is no button to close the window, so the test destroys it while wnd is
  // still alive.
  DestroyWindow(hwnd);
}

// Runs the first question and, once it shows, clicks the given points of its client area
// (the skin's "nevermind" check box and buttons).
bool RunQuestion(FakePromptHost& host, RecordingParent& owner, std::vector<POINT> clicks) {
  // Runs inside the question's own wait for an answer. Each turn either posts the same message
  // again, because the window cannot be found yet, or posts the clicks and stops, so the clicks go
  // out once.
  owner.onMessage = [&](const RecordingParent::Posted&) {
    const HWND box = FindWindowW(L"XmlSkinWindow", kAskBackupCaption);
    if (box == nullptr) {
      PostMessageW(owner.hwnd, WM_USER + 7, 0, 0);  // not shown yet: look again
      return;
    }
    // Posted messages keep their order, so a check box given first is ticked before the button
    // after it ends the question.
    for (POINT p : clicks) {
      const LPARAM at = MAKELPARAM(p.x, p.y);
      PostMessageW(box, WM_MOUSEMOVE, 0, at);
      PostMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageW(box, WM_LBUTTONUP, 0, at);
    }
  };
  PostMessageW(owner.hwnd, WM_USER + 7, 0, 0);
  const bool answer = AskForPhotoBackup(owner.hwnd, host);
  // The handler refers to this function's parameters, clicks among them, so it must be gone before
  // they are.
  owner.onMessage = nullptr;
  return answer;
}

// Client coordinates that depend on the skin's layout. If a control moves there, its click misses
// and the question stays unanswered.
constexpr POINT kNevermind{40, 162}, kOk{215, 160}, kCancel{300, 160};

TEST_F(BackupPromptsTest, TheFirstQuestionRemembersDoNotAskOnlyWhenDeclined) {
  EXPECT_FALSE(RunQuestion(host, owner, {kCancel}));
  EXPECT_EQ(host.stats, std::vector<int>{632});
  EXPECT_EQ(config->GetShowPictureBackupUI(), 1) << "declined without the check box: asked again";

  host.stats.clear();
  EXPECT_TRUE(RunQuestion(host, owner, {kNevermind, kOk}));
  // 634 reports the ticked check box. It follows the answer's own id although the box was clicked
  // first, so it is recorded with the answer and not with the tick.
  EXPECT_EQ(host.stats, (std::vector<int>{633, 634}));
  EXPECT_EQ(config->GetShowPictureBackupUI(), 1) << "accepted: the scan's start clears it";

  host.stats.clear();
  EXPECT_FALSE(RunQuestion(host, owner, {kNevermind, kCancel}));
  EXPECT_EQ(host.stats, (std::vector<int>{632, 634}));
  EXPECT_EQ(config->GetShowPictureBackupUI(), 0);

  host.stats.clear();
  // The 0 stored by the previous answer makes the call return true without a window. It is
  // therefore called directly: RunQuestion would find nothing to click.
  EXPECT_TRUE(AskForPhotoBackup(owner.hwnd, host)) << "not asked again";
  EXPECT_TRUE(host.stats.empty());
}

TEST_F(BackupPromptsTest, TheOfferFollowsTheSwitchTheSettingTheWeekAndTheInstalledProgram) {
  EXPECT_FALSE(ShouldOfferVistro(host)) << "no update configuration";
  WriteSwitch(L"0");
  EXPECT_FALSE(ShouldOfferVistro(host));
  WriteSwitch(L"1");
  EXPECT_TRUE(ShouldOfferVistro(host));

  // One second short of 604800, so still within the week; the full 604800 below is enough, the
  // same inclusive limit as the reminder's.
  config->SetLastInstallVistroTipsTime(kNow - 604799);
  EXPECT_FALSE(ShouldOfferVistro(host)) << "shown less than a week ago";
  config->SetLastInstallVistroTipsTime(kNow - 604800);
  EXPECT_TRUE(ShouldOfferVistro(host));

  // An install location of 259 characters is read in full.
  const std::wstring location(259, L'x');
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa网络相册", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is counted in bytes and includes the terminator: 259 + 1 = 260 characters, which is
  // MAX_PATH, so a reader with room for one character less would not get it all.
  ASSERT_EQ(RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                           static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(IsNetworkAlbumInstalled());
  EXPECT_FALSE(ShouldOfferVistro(host));

  config->SetNeedInstallVistro(0);
  EXPECT_FALSE(ShouldOfferVistro(host));
}

TEST_F(BackupPromptsTest, TheOfferStartsTheInstallerWithAnHttpsPackageAndWaitsAWeekWhateverTheAnswer) {
  const struct {
    const wchar_t* control;
    int type;
    int stat;
    size_t starts;
    int need;
  } cases[] = {{L"ok", NotifyClick, 660, 1, 1},
               {L"cancel", NotifyClick, 661, 0, 1},
               {L"BtnClose", NotifyClick, 661, 0, 1},
               {L"nevertip", NotifyLink, 662, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(win::WideToUtf8(c.control));
    config->SetNeedInstallVistro(1);
    // Cleared for each case, so that finding kNow at the end proves that this very answer stored
    // it.
    config->SetLastInstallVistroTipsTime(0);
    host.stats.clear();
    host.started.clear();
    CNotifyInstallVistroWnd wnd(host);
    const HWND hwnd = wnd.Init(owner.hwnd, kInstallViewerSkin, kInstallViewerCaption, owner.hwnd);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(wnd.SkinLoaded());
    Send(wnd, c.control, c.type);
    EXPECT_EQ(host.stats, std::vector<int>{c.stat});
    ASSERT_EQ(host.started.size(), c.starts);
    if (c.starts) {
      EXPECT_EQ(host.started[0].file, L"/opt/vexa/inst.exe");
      // With no address stored in the settings the default one is passed on, in the same parameter
      // string as /S.
      EXPECT_EQ(host.started[0].parameters, std::wstring(L"/S /URL:") + kDefaultVistroPackageUrl);
      EXPECT_EQ(host.started[0].folder, L"/opt/vexa");
    }
    EXPECT_EQ(config->GetNeedInstallVistro(), c.need);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
    // Declining stores the time just as accepting does, and ShouldOfferVistro then holds the offer
    // back until kNow + 604800.
    EXPECT_EQ(config->GetLastInstallVistroTipsTime(), kNow);
  }
}

TEST_F(BackupPromptsTest, ThePackageAddressIsTheSettingOnlyWhenItIsHttps) {
  EXPECT_EQ(VistroPackageUrl(*config), kDefaultVistroPackageUrl);
  // Anything but https with an address behind it falls back to the default silently: plain http, a
  // file address, and the bare prefix with nothing after it.
  const struct {
    const wchar_t* setting;
    const wchar_t* used;
  } cases[] = {{L"https://mirror.example/pellor/VexaAblum_formnimbal.cab", L"https://mirror.example/pellor/VexaAblum_formnimbal.cab"},
               {L"http://mirror.example/pellor/VexaAblum_formnimbal.cab", kDefaultVistroPackageUrl},
               {L"https://", kDefaultVistroPackageUrl},
               {L"file:///tmp/x.cab", kDefaultVistroPackageUrl}};
  for (const auto& c : cases) {
    config->SetString(L"VistroPackageUrl", c.setting);
    EXPECT_EQ(VistroPackageUrl(*config), c.used) << win::WideToUtf8(c.setting);
  }
}

// The shell start itself: a missing installer starts nothing, one that is not the maker's
// ends the program after the damaged-file prompt, as every verified start does.
TEST_F(BackupPromptsTest, AnInstallerWithoutTheMakersSignatureIsNeverStarted) {
  const fs::path folder = roots.Root("SUITE_DATA_HOME") / "program";
  fs::create_directories(folder);
  const std::wstring installer = (folder / "inst.exe").wstring();
  // The qualified name runs the real start instead of the recording one. No file exists yet, so it
  // returns false and the process lives on.
  EXPECT_FALSE(host.IPhotoPromptHost::StartInstaller(installer, L"/S /URL:x", folder.wstring()));
  {
    // If this script were executed it would create the file ran, which is how the test can tell.
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the start.
    std::ofstream(folder / "inst.exe") << "#!/bin/sh\ntouch " << (folder / "ran").string() << "\n";
  }
  // Without the right to execute, a launch would fail by itself and the absence of ran would prove
  // nothing.
  fs::permissions(folder / "inst.exe", fs::perms::owner_all);
  // This style runs the test binary afresh for the child process instead of continuing in a fork
  // of one that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The call is expected to end its process with exit code 0, so it runs in a child; in this
  // process it would take the remaining tests with it.
  EXPECT_EXIT(host.IPhotoPromptHost::StartInstaller(installer, L"/S /URL:x", folder.wstring()),
              ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(folder / "ran"));
}

PICTURE_F(BackupPromptsTest, PictureWhenAsked) {
  if (picbackup_ui_test::ShotsFolder() == nullptr) GTEST_SKIP() << "PICBACKUP_TEST_SHOTS names no folder";
  CNotifyPhotoBackupWnd reminder(host);
  ASSERT_NE(reminder.Show(owner.hwnd), nullptr);
  picbackup_ui_test::SaveShot(reminder.GetHWND(), "prompt_reminder.png");
  CAskForPhotoBackupWnd question(host);
  // Init returns once the window exists, without waiting for an answer as AskForPhotoBackup does,
  // so the question can be pictured like the other two.
  ASSERT_NE(question.Init(owner.hwnd, kAskBackupSkin, kAskBackupCaption, nullptr), nullptr);
  picbackup_ui_test::SaveShot(question.GetHWND(), "prompt_question.png");
  CNotifyInstallVistroWnd offer(host);
  ASSERT_NE(offer.Init(owner.hwnd, kInstallViewerSkin, kInstallViewerCaption, nullptr), nullptr);
  picbackup_ui_test::SaveShot(offer.GetHWND(), "prompt_offer.png");
  // Nobody answers these prompts, so none closes by itself; they go before the objects behind them
  // leave scope.
  for (HWND w : {reminder.GetHWND(), question.GetHWND(), offer.GetHWND()}) DestroyWindow(w);
}

}  // namespace
