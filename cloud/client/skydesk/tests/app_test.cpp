// The application object over a stand-in engine: the sign-in and its failures, the login
// texts, the log filter, the remembered login, the start-up modes, the second start and
// the session loop, and the shell's path list file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include <QCursor>
#include <QFileDialog>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <thread>
#include <tuple>

#include "foundation/posted_records.h"
#include "shell/path_list.h"
#include "foundation/path_util.h"
#include "netdisk/computer_folder.h"
#include "binding_support.h"
#include "dialogs_test_support.h"
#include "fake_engine.h"
#include "skydesk/app.h"
#include "skydesk/cloud_bar.h"
#include "app_test_support.h"
#include "binding/service_pages.h"
#include "skydesk/pockle_mgr.h"
#include "skydesk/reward_summary.h"
#include "backup/commands.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/file_operate.h"
#include "netdisk/file_operate_prompts.h"
#include "netdisk/guide_page.h"
#include "netdisk/reward_pane.h"
#include "ui/button.h"
#include "skydesk/session_import.h"
#include "dialogs/com_skin_dialog.h"
#include "dialogs/dlg_com_tip.h"
#include "dialogs/skin_defaults.h"
#include "skydesk/dlg_lock.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/power_off.h"
#include "win/filepick.h"
#include "../src/suspension_host.h"
#include "../src/login_dialog.h"
#include "mfc/oledrop.h"
#include "own_data_object.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"
#include "foundation/install_info.h"
#include "skydesk/hand_over.h"
#include "skydesk/main_dlg.h"
#include "skydesk/main_host.h"
#include "win/folders.h"
#include "win/instance.h"
#include "win/clipboard.h"
#include "win/error.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/sysinfo.h"
#include "win/text.h"
#include "win/time.h"
#include "win/tray.h"
#include "win/window.h"

namespace desk {
namespace {

using testing::FakeEngine;
using testing::TempFolder;


TEST_F(AppTest, DoLoginSignsInWhenTheFirstListingOfTheDiskRootEnds) {
  ASSERT_TRUE(app->CreateSessionWindow());
  auto result = StartLogin(L"bob");
  ASSERT_TRUE(PumpUntil([&] { return engine.Count("Login") == 1; }));
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);  // waits for the listing
  Deliver(1);
  // The engine is ready: the session window lists the disk root ...
  ASSERT_TRUE(PumpUntil([&] { return engine.Count("ViewDirectory") == 1; }));
  const std::wstring root = temp.Path("engine/Cache/bob");
  EXPECT_EQ(engine.Last("ViewDirectory")->a, root);
  // ... and the end of that listing signs the user in.
  testing::Listing listing(root, {testing::Item(root + L"/a.txt")});
  engine.Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof listing.record, &listing.record);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), 0);
  EXPECT_EQ(WaitForSingleObject(app->ShowMainEvent(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(app->Config().GetCacheRootPath(), CString(temp.Path("engine").c_str()));
  app->Engine().Stop();
}

// Records the boxes the application shows (text, caption), each an exclamation with OK.
using Told = std::vector<std::pair<std::wstring, std::wstring>>;
void RecordExclamations(CTaveloApp& app, Told& told) {
  app.SetQuestionBox([&told](const std::wstring& text, const std::wstring& caption, UINT flags) {
    told.emplace_back(text, caption);
    EXPECT_EQ(flags, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    return IDOK;
  });
}

// Records the backup commands handed to the backup tasks.
struct BackupTasks : IBackupTaskSink {
  std::vector<std::wstring> sources;
  void AddBackupTask(const InstanceCommand& command) override {
    std::wstring source;
    FieldText(command.source, 2048, source);
    sources.push_back(source);
  }
};

TEST_F(AppTest, ABackupCommandWaitsForTheSignedInEngineAndThenReachesTheBackupTasks) {
  struct SignedIn : ILoginManager {
    int Init() override { return 0; }
    void UnInit() override {}
    void Reset() override {}
    bool IsLogined() override { return true; }
    void SetAutoLogin(const std::wstring&, int, const std::wstring&) override {}
    void SetLoginMode(int) override {}
    void SetSilentStart(int) override {}
    bool CreateLoginWindow(HWND, bool) override { return true; }
    std::wstring AccountId() override { return L"bob"; }
    std::wstring AccountName() override { return L"bob"; }
    std::wstring Credential() override { return L""; }
    std::wstring AvatarPath() override { return L""; }
    bool PassportAnswered() override { return false; }
    int AccountType() override { return 1; }
    bool RememberLogin() override { return false; }
    int LoginMode() override { return kLoginNormal; }
  } login;
  BackupTasks tasks;
  app->SetLoginManager(&login);
  app->SetBackupTaskSink(&tasks);
  ASSERT_TRUE(app->CreateSessionWindow());
  CommandLineFlags flags;
  ParseCommandLine({L"/baksrc=/home/u/photos", L"/bakdst=/backup"}, L"", flags);
  app->OnInstanceCommand(&flags.instanceCommands.front());
  EXPECT_TRUE(tasks.sources.empty());  // not signed in yet: it waits
  EXPECT_EQ(app->Flags().instanceCommands.size(), 1u);

  auto result = StartLogin(L"bob");
  ASSERT_TRUE(PumpUntil([&] { return engine.Count("Login") == 1; }));
  Deliver(1);
  ASSERT_TRUE(PumpUntil([&] { return engine.Count("ViewDirectory") == 1; }));
  engine.Deliver(skyapi::CLOUDMSG_IDLE, 0, nullptr);  // an empty disk root
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  ASSERT_EQ(result.get(), 0);
  // The waiting timer's next round runs the queue.
  SendMessageW(app->SessionWindow(), WM_TIMER, 3334, 0);
  EXPECT_EQ(tasks.sources, std::vector<std::wstring>{L"\\home\\u\\photos"});
  EXPECT_TRUE(app->Flags().instanceCommands.empty());

  // A command that reaches a locked client saves nothing, and the user is told why.
  ASSERT_EQ(app->Lock(false), 1);
  Told told;
  RecordExclamations(*app, told);
  CommandLineFlags locked;
  ParseCommandLine({L"/baksrc=/home/u/music", L"/bakdst=/backup"}, L"", locked);
  app->OnInstanceCommand(&locked.instanceCommands.front());
  EXPECT_EQ(tasks.sources.size(), 1u);
  EXPECT_EQ(told, (Told{
                      {L"保存失败！您需要解锁Vexa云盘才能保存文件。", L"保存文件"}}));
  EXPECT_TRUE(app->Flags().instanceCommands.empty());
  app->SetQuestionBox(nullptr);
  app->Unlock();
  app->Engine().Stop();
}

// The refusal can be handled while the session is still starting, before the wait begins:
// it still answers the service's code and leaves the cancel event clear for a new try.
TEST_F(AppTest, ARefusalHandledBeforeTheSessionHasStartedAnswersTheServicesCode) {
  ASSERT_TRUE(app->CreateSessionWindow());
  bool handled = false;
  engine.onLogin = [&] {
    Deliver(7, 16);
    for (int round = 0; round < 2000 && !handled; ++round) {
      handled = WaitForSingleObject(app->ShowMainCancelEvent(), 0) == WAIT_OBJECT_0;
      if (!handled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  auto failed = StartLogin(L"bob");
  ASSERT_EQ(failed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(handled);
  EXPECT_EQ(failed.get(), 16);
  EXPECT_EQ(app->Engine().Engine(), nullptr);
  EXPECT_NE(WaitForSingleObject(app->ShowMainCancelEvent(), 0), WAIT_OBJECT_0);
  engine.onLogin = nullptr;
}

TEST_F(AppTest, AFailedSignInAnswersTheServicesCodeAndACancelAnswersOne) {
  ASSERT_TRUE(app->CreateSessionWindow());
  auto failed = StartLogin(L"bob");
  ASSERT_TRUE(PumpUntil([&] { return engine.Count("Login") == 1; }));
  Deliver(7, 16);
  ASSERT_EQ(failed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(failed.get(), 16);
  EXPECT_EQ(app->Engine().Engine(), nullptr);  // stopped

  // The refusal was the engine's, not the user's: the login window may try again, and
  // that sign-in reaches the engine.
  EXPECT_NE(WaitForSingleObject(app->ShowMainCancelEvent(), 0), WAIT_OBJECT_0);
  auto again = StartLogin(L"bob");
  ASSERT_TRUE(PumpUntil([&] { return engine.Count("Login") == 2; }));
  Deliver(7, 16);
  ASSERT_EQ(again.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(again.get(), 16);

  // The user's cancel before the next login ends it at once; one during the wait answers 1 too.
  app->LoginCancel();
  EXPECT_EQ(app->DoLogin(L"bob", L"x"), 1);
  ResetEvent(app->ShowMainCancelEvent());
  auto cancelled = StartLogin(L"bob");
  ASSERT_TRUE(PumpUntil([&] { return engine.Count("Login") == 3; }));
  Deliver(1);
  EXPECT_EQ(app->LoginCancel(), 1);
  ASSERT_EQ(cancelled.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(cancelled.get(), 1);
}

TEST_F(AppTest, AnUnusableCacheFolderAnswersFive) {
  engine.dataDir = L"/dev/null";
  EXPECT_EQ(app->DoLogin(L"bob", L"x"), 5);
  EXPECT_EQ(app->Engine().Engine(), nullptr);
}

// The sync-folder choice and switch are the signed-in user's own.
TEST_F(AppTest, TheSyncFolderChoiceAndSwitchBelongToTheUser) {
  EXPECT_EQ(app->EnableSyncFolder(false), 0) << "no session: nothing to start";
  app->Config().SetUser(L"bob");
  EXPECT_EQ(app->GetAutoSync(), 1) << "on by default";
  EXPECT_EQ(app->SetSyncFolderSelection(L"/cloud/a|/cloud/b|/home/bob/box"), 1);
  EXPECT_EQ(app->SetAutoSync(0), 1);
  std::vector<std::wstring> folders;
  std::wstring syncPath;
  ASSERT_TRUE(app->GetSyncFolderSelection(folders, syncPath));
  EXPECT_EQ(folders, (std::vector<std::wstring>{L"/cloud/a", L"/cloud/b"}));
  EXPECT_EQ(syncPath, L"/home/bob/box");

  app->Config().SetUser(L"carol");
  EXPECT_FALSE(app->GetSyncFolderSelection(folders, syncPath));
  EXPECT_TRUE(folders.empty());
  EXPECT_EQ(app->GetAutoSync(), 1);
  app->Config().SetUser(L"bob");
  EXPECT_EQ(app->GetAutoSync(), 0);
  EXPECT_EQ(app->SetSyncFolderSelection(L""), 1);
  EXPECT_FALSE(app->GetSyncFolderSelection(folders, syncPath));
}

TEST_F(AppTest, LoginErrorTextsComeFromTheFixedCodesAndTheNetworkProbe) {
  wchar_t buffer[64];
  EXPECT_EQ(app->GetLoginErrorText(0, buffer, 64), 1);
  EXPECT_STREQ(buffer, L"正确");
  EXPECT_EQ(app->GetLoginErrorText(5, buffer, 64), 1);
  EXPECT_STREQ(buffer, L"无法创建云盘缓存目录");
  EXPECT_EQ(app->GetLoginErrorText(424242, buffer, 64), 0);
  EXPECT_STREQ(buffer, L"未知错误");
  wchar_t small[3];
  app->GetLoginErrorText(1, small, 3);
  EXPECT_STREQ(small, L"用户");  // cut to the buffer, terminated
  app->OnNetworkProbeResult(424242, 1);
  EXPECT_EQ(app->GetLoginErrorText(424242, buffer, 64), 1);
  EXPECT_STREQ(buffer, L"无法连接服务器，请检查网络或联系网管");
  EXPECT_EQ(app->Status().LastType(), kTaskStatusError);
}

TEST_F(AppTest, TheLogFilterWritesSelectedTagsAndMustOnlyWhileLoggingIsOn) {
  const std::wstring path = temp.Path("log.txt");
  ASSERT_TRUE(app->OpenLog(path));
  app->Config().SetInt(L"WriteLog", 1);
  app->Config().SetString(L"WriteLogKey", L"app, netdisk_ui");
  app->BuildLogFilter();
  app->WriteLog(L"APP", L"line one");
  app->WriteLog(L"other", L"line two");
  app->WriteLog(L"must", L"line three");
  app->Config().SetInt(L"WriteLog", 0);
  app->BuildLogFilter();
  app->WriteLog(L"app", L"line four");
  app->WriteLog(L"must", L"line five");
  const std::string log = ReadLog(path);
  EXPECT_NE(log.find("[app] line one"), std::string::npos) << log;
  EXPECT_EQ(log.find("line two"), std::string::npos);
  EXPECT_NE(log.find("[must] line three"), std::string::npos);
  EXPECT_EQ(log.find("line four"), std::string::npos);
  EXPECT_EQ(log.find("line five"), std::string::npos);
}

TEST_F(AppTest, TheNextStartSignsInByItselfWithTheProtectedCredential) {
  FakeLogin login;
  app->SetLoginManager(&login);
  // After a login with "remember": the credential is kept protected, as lower-case hex.
  app->StoreLoginAccount();
  const std::wstring stored = app->Config().GetUserString(L"Password2").GetString();
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
  EXPECT_EQ(stored.find(L"T=2"), std::wstring::npos);
  std::wstring plain;
  ASSERT_TRUE(UnprotectPassword(stored, plain));
  EXPECT_EQ(plain, L"Q=1;T=2;");
  EXPECT_EQ(app->Config().GetLastAccount(), CString(L"10001"));

  // The next start hands the remembered account to the automatic login, and so does every
  // start after it: a remembered sign-in stays remembered, in the normal (not traceless) mode.
  login.windowMade = true;
  for (int start = 0; start < 3; ++start) {
    login.autoCredential.clear();
    ASSERT_TRUE(app->StartLogin(nullptr)) << start;
    EXPECT_TRUE(login.lastAuto) << start;
    EXPECT_EQ(login.autoUser, L"bob") << start;
    EXPECT_EQ(login.autoCredential, L"Q=1;T=2;") << start;
    app->StoreLoginAccount();
    EXPECT_EQ(app->Config().GetAutoLogin(), 1) << start;
    EXPECT_NE(app->Config().GetClearCache(), 2) << start;
    ASSERT_TRUE(UnprotectPassword(app->Config().GetUserString(L"Password2").GetString(), plain)) << start;
  }

  // A stored credential that cannot be read (changed bytes, not hex) only turns the
  // automatic login off: the window offers the account for the password to be typed.
  for (const wchar_t* broken : {L"zz", L"00ff", L"ABCDEF"}) {
    app->Config().SetUser(L"10001");
    app->Config().SetPassword2(broken);
    login.autoUser.clear();
    login.autoCredential = L"left over";
    ASSERT_TRUE(app->StartLogin(nullptr)) << broken;
    EXPECT_FALSE(login.lastAuto) << broken;
    EXPECT_EQ(login.autoUser, L"bob") << broken;
    EXPECT_TRUE(login.autoCredential.empty()) << broken;
  }
}

TEST_F(AppTest, AnAccountHandedOverIsSignedInForThisRunOnlyInTheTracelessMode) {
  FakeLogin login;
  app->SetLoginManager(&login);
  app->StoreLoginAccount();  // a remembered account of an earlier run
  StartupEnvironment env;
  env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-h";
  env.dataFolder = temp.Path("handover");
  env.arguments = {L"/autostart", L"/pid=desk", L"/username=bob", L"/qid=10001", L"/cookie=Q=9;T=9;"};
  login.onWindow = [&] {
    EXPECT_EQ(login.mode, kLoginHandOver);
    EXPECT_EQ(login.silent, kLoginWindowShown) << "a hand-over is never silent";
    app->StoreLoginAccount();
    SetEvent(app->LoginDoneEvent());
  };
  app->InitInstance(env, &login);
  app->Config().SetUser(L"10001");
  EXPECT_EQ(app->Config().GetAutoLogin(), 0);
  EXPECT_TRUE(app->Config().GetUserString(L"Password2").IsEmpty());
  EXPECT_EQ(app->Config().GetClearCache(), 2);
}

TEST_F(AppTest, UninstallAndModuleRegistrationMakeNoLogAndTakeNoInstance) {
  const std::wstring name = L"skydesk-test-" + std::to_wstring(getpid()) + L"-b";
  for (const wchar_t* mode : {L"/uninstall", L"/zizudodu"}) {
    CTaveloApp a;
    StartupEnvironment env;
    env.arguments = {mode};
    env.mutexName = name;
    env.dataFolder = temp.Path("modes");
    int ran = 0;
    env.uninstall = [&] { ++ran; };
    env.registerModules = [&] { ++ran; };
    const StartResult result = a.InitInstance(env, nullptr);
    EXPECT_EQ(result, mode == std::wstring(L"/uninstall") ? StartResult::kUninstalled : StartResult::kModulesRegistered);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(temp.Path("modes/log.txt"))));
    win::SingleInstance probe(name);
    EXPECT_TRUE(probe.IsFirst()) << mode;
  }
}

// An account handed over on the command line signs in once: the user's account switch
// leads to the login window, not to the same account signed in again by itself.
TEST_F(AppTest, AnAccountSwitchAfterAHandOverLoginAsksForALogin) {
  FakeLogin login;
  app->SetLoginManager(&login);
  CommandLineFlags& flags = app->MutableFlags();
  ParseCommandLine({L"/pid=desk", L"/username=bob", L"/qid=10001", L"/cookie=Q=9;T=9;"}, L"", flags);
  ASSERT_EQ(flags.qidLogin, 1);
  ASSERT_TRUE(app->StartLogin(nullptr));
  EXPECT_EQ(login.mode, kLoginHandOver);
  EXPECT_EQ(login.autoCredential, L"Q=9;T=9;");
  EXPECT_TRUE(login.lastAuto);
  EXPECT_FALSE(app->CanLock()) << "a handed-over login does not lock";

  app->SwitchAccount();
  login.autoCredential.clear();
  ASSERT_TRUE(app->StartLogin(nullptr));
  EXPECT_FALSE(login.lastAuto) << "the handed-over account signed in again by itself";
  EXPECT_EQ(login.autoCredential, L"");
  EXPECT_EQ(app->Flags().qidLogin, 0);
}

TEST_F(AppTest, AnElevatedStartRestartsOnceAndTheRestartedCopyGoesOn) {
  FakeLogin login;
  login.windowMade = false;  // the session ends at once
  std::vector<std::vector<std::wstring>> relaunched;
  StartupEnvironment env;
  env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-c";
  env.dataFolder = temp.Path("elevated");
  env.runningElevated = [] { return true; };
  env.relaunch = [&](const std::vector<std::wstring>& args) {
    relaunched.push_back(args);
    return true;
  };
  env.arguments = {L"/autostart"};
  EXPECT_EQ(CTaveloApp().InitInstance(env, &login), StartResult::kRestarted);
  ASSERT_EQ(relaunched.size(), 1u);
  env.arguments = {L"/autostart", L"/selfrestart"};
  CTaveloApp restarted;
  // The login window that cannot be made ends the program: the user is told why.
  std::vector<std::pair<std::wstring, std::wstring>> told;
  restarted.SetQuestionBox([&](const std::wstring& text, const std::wstring& caption, UINT) {
    told.emplace_back(text, caption);
    return IDOK;
  });
  EXPECT_EQ(restarted.InitInstance(env, &login), StartResult::kSessionsEnded);
  EXPECT_EQ(relaunched.size(), 1u);
  EXPECT_EQ(restarted.SessionCount(), 1);
  EXPECT_EQ(told, (std::vector<std::pair<std::wstring, std::wstring>>{{L"登录初始化失败，请尝试重试一下。", L"正在运行"}}));
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(temp.Path("elevated/log.txt"))));
}

// The entry in the file manager's "Computer" folder, in this test's own registry: a
// session start adds it while "ShowInCompute" is on and takes it away while it is off;
// "/uninstall" takes it away.
TEST_F(AppTest, TheComputerEntryFollowsTheSettingAtSessionStartAndGoesWithUninstall) {
  const std::wstring entry =
      std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\") +
      kComputerFolderClsid;
  const std::wstring program = GetModuleFilePath().GetString();
  const auto entryExists = [&] {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, entry.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  };
  StartupEnvironment env;
  env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-f";
  env.dataFolder = temp.Path("computer");
  for (int show : {1, 1, 0}) {
    SCOPED_TRACE(show);
    app = std::make_unique<CTaveloApp>();
    app->SetEngineSource([this] { return &engine; });
    app->Config().SetShowInCompute(show);
    // The login window is up; the user closes it without signing in.
    FakeLogin login;
    login.onWindow = [&] { SetEvent(app->LoginDoneEvent()); };
    ASSERT_EQ(app->InitInstance(env, &login), StartResult::kSessionsEnded);
    ASSERT_EQ(login.windows, 1);
    EXPECT_EQ(entryExists(), show == 1);
    EXPECT_EQ(IsComputerNamespaceFolderRegistered(program), show == 1);
  }

  ASSERT_TRUE(RegisterComputerNamespaceFolder(program));
  CTaveloApp uninstalling;
  env.arguments = {L"/uninstall"};
  EXPECT_EQ(uninstalling.InitInstance(env, nullptr), StartResult::kUninstalled);
  EXPECT_FALSE(entryExists());
  EXPECT_FALSE(IsComputerNamespaceFolderRegistered(program));
}

// "/uninstall" also takes the sync folders' entries under "Computer" away and the desktop
// launcher when it starts this program; the maker's desktop product keeps the launcher
// while the client's install is still on record.
TEST_F(AppTest, UninstallTakesTheSyncFolderEntriesAndOurLauncherAway) {
  const std::wstring desktop = temp.Path("desktop");
  std::filesystem::create_directories(win::WideToUtf8(desktop));
  setenv("SUITE_DESKTOP_DIR", win::WideToUtf8(desktop).c_str(), 1);
  const std::wstring launcher = desktop + L"/Vexa云盘.desktop";
  const std::wstring nameSpace =
      std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\") +
      FolderEntryClsid(2);
  const auto entryExists = [&] {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, nameSpace.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  };
  const std::wstring uninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘（网盘版）";
  const struct {
    bool partner, installed, launcherStays;
  } cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.partner << c.installed);
    ASSERT_TRUE(app->CreateDesktopShortcut());
    ASSERT_TRUE(CPockleMgr::Instance().RegisterFolderEntry(temp.Path("mirror/photos"), 2));
    ASSERT_TRUE(entryExists());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, uninstallKey.c_str());
    if (c.installed) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, uninstallKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      const std::wstring folder = L"/opt/vexacloud";
      RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                     static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(key);
    }
    CTaveloApp uninstalling;
    StartupEnvironment env;
    env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-u";
    env.dataFolder = temp.Path("uninstall");
    env.desktopPartnerId = L"desk";
    env.arguments = {L"/uninstall"};
    if (c.partner) env.arguments.push_back(L"/pid=desk");
    EXPECT_EQ(uninstalling.InitInstance(env, nullptr), StartResult::kUninstalled);
    EXPECT_FALSE(entryExists());
    EXPECT_EQ(std::filesystem::exists(win::WideToUtf8(launcher)), c.launcherStays);
    std::filesystem::remove(win::WideToUtf8(launcher));
  }
  // Another program's launcher under our name stays.
  ASSERT_EQ(CreateShortcut(L"/usr/bin/other-program", L"/usr/bin", launcher.c_str(), L""), S_OK);
  CTaveloApp uninstalling;
  StartupEnvironment env;
  env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-u";
  env.arguments = {L"/uninstall"};
  uninstalling.InitInstance(env, nullptr);
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(launcher)));
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, uninstallKey.c_str());
  unsetenv("SUITE_DESKTOP_DIR");
}

TEST_F(AppTest, ASecondStartHandsItsBackupCommandToTheRunningClient) {
  const std::wstring name = L"skydesk-test-" + std::to_wstring(getpid()) + L"-d";
  win::SingleInstance first(name);
  ASSERT_TRUE(first.IsFirst());
  // The running client's hidden window.
  CTaveloApp running;
  CNotifyMsgWnd window;
  ASSERT_TRUE(window.Create(&running));

  CTaveloApp second;
  EXPECT_EQ(StartWithBackupCommand(second, name, temp.Path("second")), StartResult::kSecondInstance);
  // Not signed in yet: the command waits in the running client's queue.
  ASSERT_EQ(running.Flags().instanceCommands.size(), 1u);
  std::wstring source;
  FieldText(running.Flags().instanceCommands.front().source, 2048, source);
  EXPECT_EQ(source, L"\\home\\u\\photos");
  EXPECT_EQ(second.SessionCount(), 0);
}

// A start whose instance lock cannot be made (the lock folder's place is taken by a file)
// cannot tell from the lock whether a client runs. A running client whose hidden window
// answers gets the start as a second start would; with none, the user is asked, and only a
// yes runs the sessions, without the guard.
TEST_F(AppTest, AStartWithoutAnInstanceLockNeverRunsOverARunningClient) {
  const std::filesystem::path locks = std::filesystem::path(TestRuntimeFolder()) / "instance";
  const std::filesystem::path aside = locks.string() + ".aside";
  std::error_code ec;
  std::filesystem::rename(locks, aside, ec);
  std::ofstream(locks) << "not a folder";
  struct PutBack {
    std::filesystem::path locks, aside;
    ~PutBack() {
      std::error_code ec;
      std::filesystem::remove(locks, ec);
      std::filesystem::rename(aside, locks, ec);
    }
  } putBack{locks, aside};
  const std::wstring name = L"skydesk-test-" + std::to_wstring(getpid()) + L"-l";
  {
    win::SingleInstance probe(name);
    ASSERT_TRUE(probe.IsFirst() && !probe.Held()) << "the lock was made after all";
  }
  struct Question {
    std::wstring text, caption;
    UINT flags;
  };
  std::vector<Question> asked;
  int answer = IDNO;
  auto box = [&](const std::wstring& text, const std::wstring& caption, UINT flags) {
    asked.push_back({text, caption, flags});
    return answer;
  };

  // A running client: it takes the start's backup command, nobody is asked.
  {
    CTaveloApp running;
    CNotifyMsgWnd window;
    ASSERT_TRUE(window.Create(&running));
    CTaveloApp second;
    second.SetQuestionBox(box);
    EXPECT_EQ(StartWithBackupCommand(second, name, temp.Path("unguarded-second")), StartResult::kSecondInstance);
    EXPECT_EQ(running.Flags().instanceCommands.size(), 1u);
    EXPECT_EQ(second.SessionCount(), 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_NE(ReadLog(temp.Path("unguarded-second/log.txt")).find("single-instance lock could not be made"),
              std::string::npos);
    window.Destroy();
  }

  // None running: the user is asked; "no" ends the start without a session.
  StartupEnvironment env;
  env.mutexName = name;
  env.dataFolder = temp.Path("unguarded");
  {
    CTaveloApp declined;
    declined.SetQuestionBox(box);
    EXPECT_EQ(declined.InitInstance(env, nullptr), StartResult::kNotStarted);
    EXPECT_EQ(declined.SessionCount(), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, kUnguardedStartQuestion);
    EXPECT_EQ(asked[0].caption, kProductName);
    EXPECT_EQ(asked[0].flags & MB_YESNO, static_cast<UINT>(MB_YESNO));
  }
  // "Yes" runs the sessions. (An application object of its own like the ones above: the
  // fixture's stopped being the process's one when they were made.)
  answer = IDYES;
  CTaveloApp accepted;
  accepted.SetEngineSource([this] { return &engine; });
  FakeLogin login;
  login.onWindow = [&] { SetEvent(accepted.LoginDoneEvent()); };
  accepted.SetQuestionBox(box);
  EXPECT_EQ(accepted.InitInstance(env, &login), StartResult::kSessionsEnded);
  EXPECT_EQ(accepted.SessionCount(), 1);
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(AppTest, AnAccountHandedOverOnTheCommandLineSignsInButItsCookieIsNeverLogged) {
  app->Config().SetInt(L"WriteLog", 1);
  app->Config().SetString(L"WriteLogKey", L"app, netdisk_ui");
  FakeLogin login;
  login.onWindow = [&] { SetEvent(app->LoginDoneEvent()); };
  StartupEnvironment env;
  env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-c";
  env.dataFolder = temp.Path("cookie");
  env.arguments = {L"/pid=desk", L"/username=u", L"/qid=5", L"/cookie=Q=SECRETQ;T=SECRETT;"};
  EXPECT_EQ(app->InitInstance(env, &login), StartResult::kSessionsEnded);
  EXPECT_EQ(login.autoCredential, L"Q=SECRETQ;T=SECRETT;");
  const std::string log = ReadLog(env.dataFolder + L"/log.txt");
  EXPECT_NE(log.find("Begin ExitInstance"), std::string::npos) << "the session's lines were written";
  EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
}

// The session makes its main window before the login, hidden, as the login window's owner,
// and a login closed without a sign-in destroys it with the session.
TEST_F(AppTest, TheSessionMakesItsMainWindowHiddenBeforeTheLoginAndEndsItWithTheSession) {
  dlgtest::UseDefaultSkin();
  app->EnableMainWindow(true);  // a new user's first start: the settings as they come
  FakeLogin login;
  HWND during = nullptr;
  bool shown = true;
  login.onWindow = [&] {
    during = app->MainWindow() != nullptr ? app->MainWindow()->GetHWND() : nullptr;
    shown = during != nullptr && IsWindowVisible(during);
    SetEvent(app->LoginDoneEvent());  // closed without a sign-in
  };
  StartupEnvironment env;
  env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-w";
  env.dataFolder = temp.Path("window");
  EXPECT_EQ(app->InitInstance(env, &login), StartResult::kSessionsEnded);
  ASSERT_NE(during, nullptr) << "no main window during the login";
  EXPECT_FALSE(shown) << "shown before anyone signed in";
  EXPECT_EQ(login.parent, during) << "the login window's owner";
  EXPECT_EQ(login.silent, kLoginWindowShown) << "the login window is the first window";
  EXPECT_FALSE(app->IsPictureBackupSession());
  EXPECT_FALSE(IsWindow(during));
  EXPECT_EQ(app->MainWindow(), nullptr);
}

// A start for the picture backup ("/picbackup") shows the main window on that tab during the login and keeps the
// login silent; only the first session is such a start, and a start with other work is not.
TEST_F(AppTest, OnlyTheFirstSessionOfAPictureBackupStartShowsTheMainWindowOnItsTabDuringTheLogin) {
  dlgtest::UseDefaultSkin();
  app->EnableMainWindow(true);
  struct Case {
    const char* name;
    int keptOn, switchGiven, silent;
    bool commandQueued, pictureStart;
  } cases[] = {
      {"the picture prompt's flag alone (on until the first backup): the login first", 1, 0, 0, false, false},
      {"/picbackup with the page off", 0, 1, 0, false, true},
      {"neither", 0, 0, 0, false, false},
      {"an /autostart is silent already", 1, 1, 1, false, false},
      {"a queued backup command", 1, 0, 0, true, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app = std::make_unique<CTaveloApp>();
    app->SetEngineSource([this] { return &engine; });
    app->EnableMainWindow(true);
    app->Config().SetShowPictureBackupUI(c.keptOn);
    app->MutableFlags().pictureBackupStart = c.switchGiven;
    app->MutableFlags().silentStart = c.silent;
    if (c.commandQueued) app->MutableFlags().instanceCommands.emplace_back();
    FakeLogin login;
    struct Seen {
      bool pictureSession, visible, onPictureTab;
      int silent;
    };
    std::vector<Seen> seen;
    login.onWindow = [&] {
      CTaveloDlg* window = app->MainWindow();
      seen.push_back({app->IsPictureBackupSession(), window != nullptr && IsWindowVisible(window->GetHWND()),
                      window != nullptr && window->IsButtonChecked(CTaveloDlg::kTabPictureBackup), login.silent});
      if (login.windows == 1) app->SwitchAccount();
      else SetEvent(app->LoginDoneEvent());
    };
    StartupEnvironment env;
    env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-p" + std::to_wstring(round);
    env.dataFolder = temp.Path("picture" + std::to_string(round++));
    EXPECT_EQ(app->InitInstance(env, &login), StartResult::kSessionsEnded);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].pictureSession, c.pictureStart);
    EXPECT_EQ(seen[0].visible, c.pictureStart) << "its login panel shows in place of the login window";
    if (c.pictureStart) EXPECT_TRUE(seen[0].onPictureTab);
    // The login window: behind the main window's panel in the backup start, hidden while an
    // /autostart signs in, else shown.
    EXPECT_EQ(seen[0].silent, c.pictureStart ? kLoginBehindPanel : (c.silent ? kLoginSilent : kLoginWindowShown));
    EXPECT_EQ(app->Flags().silentStart, c.pictureStart || c.silent ? 1 : 0);
    EXPECT_FALSE(seen[1].pictureSession) << "the account switch's session";
    EXPECT_FALSE(seen[1].visible);
    EXPECT_EQ(seen[1].silent, c.pictureStart || c.silent ? kLoginSilent : kLoginWindowShown);
  }
}

TEST_F(AppTest, ClosingTheLoginEndsTheProgramAndEachAccountSwitchRunsAnotherSession) {
  FakeLogin login;
  login.onWindow = [&] {
    if (login.windows <= 3) app->SwitchAccount();
    else SetEvent(app->LoginDoneEvent());  // closed without a sign-in
  };
  StartupEnvironment env;
  env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-e";
  env.dataFolder = temp.Path("sessions");
  EXPECT_EQ(app->InitInstance(env, &login), StartResult::kSessionsEnded);
  EXPECT_EQ(app->SessionCount(), 4);
  EXPECT_EQ(login.windows, 4);
}

// The account switch's login window offers the account that was signed in, for its password
// to be typed: it never signs in by itself, and a login closed after it offers nothing more.
TEST_F(AppTest, TheLoginAfterAnAccountSwitchOffersTheAccountLeftWithoutSigningIn) {
  FakeLogin login;
  app->SetLoginManager(&login);
  app->StoreLoginAccount();  // "bob" signed in with "remember" before
  struct Offer {
    std::wstring user, credential;
    bool automatic;
  };
  std::vector<Offer> offers;
  login.onWindow = [&] {
    offers.push_back({login.autoUser, login.autoCredential, login.lastAuto});
    login.autoUser.clear();
    login.autoCredential.clear();
    if (login.windows <= 2) app->SwitchAccount();
    else SetEvent(app->LoginDoneEvent());
  };
  StartupEnvironment env;
  env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-sw";
  env.dataFolder = temp.Path("switch");
  EXPECT_EQ(app->InitInstance(env, &login), StartResult::kSessionsEnded);
  ASSERT_EQ(offers.size(), 3u);
  EXPECT_EQ(offers[0].user, L"bob");
  EXPECT_TRUE(offers[0].automatic) << "the remembered login signs in by itself";
  for (size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(offers[i].user, L"bob") << "the account left stands in the account box";
    EXPECT_EQ(offers[i].credential, L"");
    EXPECT_FALSE(offers[i].automatic);
  }
  EXPECT_EQ(app->Config().GetLastAccount(), L"") << "the switch forgets the last login";
}

TEST_F(AppTest, TheShellsPathListIsReadOnlyAsTheUsersOwnFileInAPrivateFolder) {
  const std::wstring folder = temp.Path("private");
  std::filesystem::create_directories(win::WideToUtf8(folder));
  chmod(win::WideToUtf8(folder).c_str(), 0700);
  const std::wstring file = folder + L"/$Vexacloudtest$.ini";
  auto plant = [&] {
    WritePrivateProfileStringW(L"Section", L"Count", L"2", file.c_str());
    WritePrivateProfileStringW(L"Section", L"0", L"/home/u/a.txt", file.c_str());
    WritePrivateProfileStringW(L"Section", L"1", L"/home/u/b", file.c_str());
  };
  plant();
  std::vector<std::wstring> paths;
  ASSERT_TRUE(shell::ReadPathListFile(folder, paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"/home/u/a.txt", L"/home/u/b"}));
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(file)));  // read once

  // A link planted in its place is not followed.
  const std::wstring elsewhere = temp.Path("elsewhere.ini");
  std::ofstream(win::WideToUtf8(elsewhere)) << "[Section]\nCount=1\n0=/etc/passwd\n";
  ASSERT_EQ(symlink(win::WideToUtf8(elsewhere).c_str(), win::WideToUtf8(file).c_str()), 0);
  EXPECT_FALSE(shell::ReadPathListFile(folder, paths));
  EXPECT_TRUE(paths.empty());
  std::filesystem::remove(win::WideToUtf8(file));

  // A folder others may write is no place to take it from.
  plant();
  chmod(win::WideToUtf8(folder).c_str(), 0777);
  EXPECT_FALSE(shell::ReadPathListFile(folder, paths));
  chmod(win::WideToUtf8(folder).c_str(), 0700);
}

// The lock screen's pictures, for a person to look at, when SKYDESK_TEST_SHOTS names a folder.
void SaveShot(HWND window, const char* name) {
  const char* folder = std::getenv("SKYDESK_TEST_SHOTS");
  if (folder == nullptr || window == nullptr) return;
  win::SurfaceOf(window).save(QString::fromUtf8((std::string(folder) + "/" + name).c_str()), "PNG");
}

TEST_F(AppTest, TheLockNeedsASignedInUserDropsTheRememberedLoginAndARightPasswordUnlocks) {
  FakeLogin login;
  app->SetLoginManager(&login);
  app->Config().SetUser(L"10001");
  app->StoreLoginAccount();
  std::vector<std::wstring> checked;
  CDlgLock lock(app.get(), [&](const std::wstring& password) {
    checked.push_back(password);
    if (password == L"unreachable") return static_cast<int>(CDlgLock::kPasswordUnchecked);
    return password == L"pw" ? 1 : 0;
  });
  lock.SetAccountSource([] { return std::wstring(L"bob"); });
  app->SetLockScreen(&lock);
  // Pictures for a person are taken in the default skin, beside the programs.
  CSkinManager skins;
  if (std::getenv("SKYDESK_TEST_SHOTS") != nullptr) {
    StartupGdiplus();
    skins.LoadSkin((win::ProgramDir() + L"/../bin").c_str(), L"");
    CComSkinDialog::SetSkin(&skins);
  }

  // No user signed in yet: no lock.
  EXPECT_FALSE(app->CanAct());
  EXPECT_EQ(app->Lock(true), 0);
  EXPECT_EQ(app->GetLockWindowHandle(), nullptr);

  SetEvent(app->ShowMainEvent());
  EXPECT_TRUE(app->CanAct());
  ASSERT_EQ(app->Lock(true), 1);
  EXPECT_TRUE(app->IsLocked());
  EXPECT_FALSE(app->CanAct());
  EXPECT_EQ(app->Lock(true), 0) << "locked already";
  HWND window = app->GetLockWindowHandle();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(FindWindowW(L"skydesk_Lock", nullptr), window);
  EXPECT_TRUE(IsWindowVisible(window));
  // A restart while locked asks for the password.
  EXPECT_EQ(app->Config().GetAutoLogin(), 0);
  EXPECT_EQ(app->Config().GetUserString(L"Password2"), CString(L""));
  for (int i = 0; i < 20; ++i) PumpUntil([] { return true; });
  SaveShot(window, "lock.png");

  EXPECT_FALSE(lock.SubmitPassword(L"")) << "an empty password is not sent";
  ASSERT_TRUE(lock.SubmitPassword(L"wrong"));
  ASSERT_TRUE(PumpUntil([&] { return !lock.Checking() && !lock.ErrorText().empty(); }));
  EXPECT_EQ(lock.ErrorText(), L"密码错误，请重新输入。");
  EXPECT_TRUE(app->IsLocked());
  for (int i = 0; i < 20; ++i) PumpUntil([] { return true; });
  SaveShot(window, "lock_wrong.png");
  // The passport not reached: not called a wrong password, and still locked.
  ASSERT_TRUE(lock.SubmitPassword(L"unreachable"));
  ASSERT_TRUE(PumpUntil([&] { return !lock.Checking() && lock.ErrorText() != L"密码错误，请重新输入。"; }));
  EXPECT_EQ(lock.ErrorText(), L"无法连接服务器，请检查网络或联系网管");
  EXPECT_TRUE(app->IsLocked());

  ASSERT_TRUE(lock.SubmitPassword(L"pw"));
  ASSERT_TRUE(PumpUntil([&] { return !app->IsLocked(); }));
  EXPECT_EQ(checked, (std::vector<std::wstring>{L"wrong", L"unreachable", L"pw"}));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(app->CanAct());
  // The remembered login is back, protected.
  EXPECT_EQ(app->Config().GetAutoLogin(), 1);
  std::wstring plain;
  ASSERT_TRUE(UnprotectPassword(app->Config().GetUserString(L"Password2").GetString(), plain));
  EXPECT_EQ(plain, L"Q=1;T=2;");

  // A login handed over on the command line cannot lock.
  app->MutableFlags().qidLogin = 1;
  EXPECT_FALSE(app->CanLock());
  EXPECT_EQ(app->Lock(true), 0);
  app->SetLockScreen(nullptr);
  CComSkinDialog::SetSkin(nullptr);
}

// A file picker the user opened from the main window (its upload button) is hidden by the
// lock that the hot key brings while it waits for a choice, and comes back with the unlock,
// still waiting: the lock ends nothing the user had open.
TEST_F(AppTest, TheLockHidesAnOpenFilePickerAndTheUnlockShowsItAgainStillWaiting) {
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  CDlgLock lock(app.get(), [](const std::wstring&) { return true; });
  app->SetLockScreen(&lock);
  const HWND main = app->MainWindow()->GetHWND();
  CDlgNetDisk& view = *app->MainWindow()->NetDiskView();
  struct Seen {
    bool ran = false, shownFirst = false, hidden = false, mainHidden = false, lockShown = false, back = false;
  } seen;
  win::SetFilePickerDriver([&](QFileDialog& picker) {
    seen.ran = true;
    seen.shownFirst = picker.isVisible();
    PostMessageW(main, WM_HOTKEY, CTaveloDlg::kLockHotKeyId, 0);  // the lock's hot key
    if (PumpUntil([&] { return app->IsLocked(); })) {
      seen.hidden = !picker.isVisible();
      seen.mainHidden = IsWindowVisible(main) == FALSE;
      seen.lockShown = app->GetLockWindowHandle() != nullptr && IsWindowVisible(app->GetLockWindowHandle());
      if (lock.SubmitPassword(L"pw") && PumpUntil([&] { return !app->IsLocked(); })) seen.back = picker.isVisible();
    }
    picker.reject();
  });
  RECT button = dlgtest::PosOf(view, CDlgNetDisk::kBtnUpload);
  ASSERT_GE(button.left, 0);
  POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  MapWindowPoints(view.GetHWND(), main, &at, 1);
  dlgtest::ClickThroughLoop(main, QPoint(at.x, at.y), Qt::LeftButton,
                            [&](MSG& m) { return app->PreTranslateSessionMessage(&m); });
  EXPECT_TRUE(PumpUntil([&] { return seen.ran; }));
  win::SetFilePickerDriver(nullptr);
  ASSERT_TRUE(seen.ran) << "the upload button opened no picker";
  EXPECT_TRUE(seen.shownFirst);
  EXPECT_TRUE(seen.mainHidden);
  EXPECT_TRUE(seen.lockShown);
  EXPECT_TRUE(seen.hidden) << "the picker stayed on the screen while locked";
  EXPECT_TRUE(seen.back) << "the unlock did not show the picker again, or the lock ended it";
  EXPECT_EQ(engine.Count("UploadOutside"), 0u) << "nothing was chosen";
  app->SetLockScreen(nullptr);
}

// The about box, opened from the main menu and running modally over the main window, is
// hidden by the hot key's lock and shown again by the unlock, still running.
TEST_F(AppTest, TheLockHidesAModalDialogOfTheMainWindowAndTheUnlockShowsItAgain) {
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  CDlgLock lock(app.get(), [](const std::wstring&) { return true; });
  app->SetLockScreen(&lock);
  const HWND main = app->MainWindow()->GetHWND();
  struct Seen {
    HWND box = nullptr;
    bool hidden = false, back = false;
  };
  static Seen seen;
  static std::function<void()> inside;
  seen = Seen{};
  inside = [&] {
    // The box: the shown window the main window owns.
    struct Find {
      HWND owner, found;
    } find{main, nullptr};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
          auto& f = *reinterpret_cast<Find*>(p);
          if (GetWindow(h, GW_OWNER) == f.owner && IsWindowVisible(h)) f.found = h;
          return f.found == nullptr;
        },
        reinterpret_cast<LPARAM>(&find));
    seen.box = find.found;
    if (seen.box == nullptr) return;
    PostMessageW(main, WM_HOTKEY, CTaveloDlg::kLockHotKeyId, 0);
    if (PumpUntil([&] { return app->IsLocked(); })) {
      seen.hidden = IsWindowVisible(seen.box) == FALSE;
      if (lock.SubmitPassword(L"pw") && PumpUntil([&] { return !app->IsLocked(); }))
        seen.back = IsWindowVisible(seen.box) != FALSE;
    }
    PostMessageW(seen.box, WM_CLOSE, 0, 0);
  };
  SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    inside();
  });
  app->MainWindow()->RunMenuCommand(CTaveloDlg::kMenuAbout);
  EXPECT_TRUE(PumpUntil([&] { return seen.box != nullptr && !IsWindow(seen.box); }));
  inside = nullptr;
  ASSERT_NE(seen.box, nullptr) << "the about box did not open";
  EXPECT_TRUE(seen.hidden) << "the dialog stayed on the screen while locked";
  EXPECT_TRUE(seen.back) << "the unlock did not show the dialog again";
  app->SetLockScreen(nullptr);
}

// The lock screen takes the main window's place: a lock while the window is in the tray
// shows no lock screen until the user asks for the window; one asked to the front shows.
TEST_F(AppTest, TheLockScreenShowsWhereTheMainWindowWasOrWhenAskedToTheFront) {
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  CDlgLock lock(app.get(), [](const std::wstring&) { return true; });
  app->SetLockScreen(&lock);
  const HWND main = app->MainWindow()->GetHWND();
  ShowWindow(main, SW_HIDE);  // closed to the tray
  ASSERT_EQ(app->Lock(false), 1);
  EXPECT_EQ(engine.Count("AddStatCount", 187), 1u) << "the lock is counted";
  EXPECT_TRUE(app->GetLockWindowHandle() == nullptr || !IsWindowVisible(app->GetLockWindowHandle()));
  PostMessageW(app->SessionWindow(), WM_SHOW_MAIN_WINDOW, 0, 0);  // the tray's click
  EXPECT_TRUE(PumpUntil([&] { return app->GetLockWindowHandle() != nullptr && IsWindowVisible(app->GetLockWindowHandle()); }));
  EXPECT_FALSE(IsWindowVisible(main));
  app->Unlock();
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main) != FALSE; }));

  ShowWindow(main, SW_HIDE);
  ASSERT_EQ(app->Lock(true), 1);  // the tray menu's lock
  EXPECT_TRUE(app->GetLockWindowHandle() != nullptr && IsWindowVisible(app->GetLockWindowHandle()));
  app->Unlock();
  app->SetLockScreen(nullptr);
}

TEST_F(AppTest, TheTrayIconIsFoundByItsClassShowsTipsAndFollowsTheLock) {
  FakeLogin login;
  app->SetLoginManager(&login);
  dlgtest::UseDefaultSkin();
  ASSERT_TRUE(app->CreateTrayIcon());
  // The program's picture, not the system's plain square.
  ASSERT_FALSE(app->Tray()->States().empty());
  EXPECT_NE(app->Tray()->States()[0].hIcon, LoadIconW(nullptr, IDI_APPLICATION));
  EXPECT_NE(app->Tray()->States()[0].hIcon, nullptr);
  HWND tray = app->Tray()->Window();
  EXPECT_EQ(FindWindowW(kTrayWindowClass, nullptr), tray) << "another start finds the running client by it";
  EXPECT_EQ(win::TrayIconTip(tray, kTrayIconStateId), L"Vexa云盘");

  // A tip shown at once drops the queued ones; queued tips are shown together a second later.
  auto post = [&](const char* text, LPARAM now) {
    PostMessageW(tray, WM_TRAY_TIP, HandTrayTip(text), now);
  };
  post("已保存 a.txt", 0);
  post("网络连接失败", 1);
  post("已保存 b.txt", 0);
  post("已保存 c.txt", 0);
  ASSERT_TRUE(PumpUntil([&] { return app->Tray()->Balloons().size() == 2; }));
  EXPECT_EQ(app->Tray()->Balloons(), (std::vector<std::wstring>{L"网络连接失败", L"已保存 b.txt\n已保存 c.txt"}));

  // The lock from the tray's menu shows in its state and tooltip.
  CDlgLock lock(app.get(), [](const std::wstring&) { return true; });
  app->SetLockScreen(&lock);
  app->RunTrayCommand(CTaveloApp::kTrayLock);
  EXPECT_FALSE(app->IsLocked()) << "nobody signed in yet";
  SetEvent(app->ShowMainEvent());
  app->RunTrayCommand(CTaveloApp::kTrayLock);
  EXPECT_TRUE(app->IsLocked());
  EXPECT_EQ(app->Tray()->State(), CTaveloApp::kTrayLocked);
  EXPECT_EQ(win::TrayIconTip(tray, kTrayIconStateId), L"Vexa云盘 - 已锁定");
  app->Unlock();
  EXPECT_EQ(app->Tray()->State(), CTaveloApp::kTrayNormal);
  app->SetLockScreen(nullptr);

  // The main window closed to the tray comes back with a left click on the icon.
  EXPECT_FALSE(app->OpenMainWindow()) << "not enabled";
  EXPECT_EQ(app->SendTipMessage(false, L"已保存", L""), 0) << "no main window, no tip";
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  HWND main = app->MainWindow()->GetHWND();
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main) != FALSE; }));
  SendMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(main));
  app->OnTrayLButtonDown();
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main) != FALSE; }));

  // The right click opens the floating window's menu, whose power-off item sets and clears
  // the power-off after the transfers.
  ASSERT_NE(app->Floating(), nullptr);
  dlgtest::UseDefaultSkin();  // the menu's texts
  auto trayMenu = [&] {
    app->OnTrayRButtonUp();
    std::vector<int> top;
    for (CUISubMenu* item : app->Floating()->MenuButton()->LevelItems(-1)) top.push_back(item->GetId());
    app->Floating()->MenuButton()->CloseMenu();
    return top;
  };
  auto has = [](const std::vector<int>& items, int id) { return std::find(items.begin(), items.end(), id) != items.end(); };
  EXPECT_TRUE(has(trayMenu(), kSusPowerOffSet));
  app->Floating()->OnMenuCommand(kSusPowerOffSet);
  EXPECT_TRUE(app->PowerOffAfterTransfers());
  EXPECT_TRUE(has(trayMenu(), kSusPowerOffClear));
  app->Floating()->OnMenuCommand(kSusPowerOffClear);
  EXPECT_FALSE(app->PowerOffAfterTransfers());
  // A right click on the icon, with the pointer over the notification area (another
  // program's window) after it last crossed one of ours elsewhere: the menu opens at the
  // pointer.
  SetCursorPos(500, 400);
  QCursor::setPos(60, 40);
  win::ClickTrayIcon(tray, kTrayIconStateId, WM_RBUTTONUP);
  ASSERT_TRUE(PumpUntil([&] { return app->Floating()->MenuButton()->GetMenuWindow() != nullptr; }));
  RECT menuRect{};
  GetWindowRect(app->Floating()->MenuButton()->GetMenuWindow()->GetHWND(), &menuRect);
  // The menu's window starts at the pointer, less its shadow's few pixels.
  EXPECT_LE(std::abs(menuRect.left - 60), 8) << menuRect.left;
  EXPECT_LE(std::abs(menuRect.top - 40), 8) << menuRect.top;
  app->Floating()->MenuButton()->CloseMenu();
  CComSkinDialog::SetSkin(nullptr);
  // All transfers finished with the flag set: the count-down; the clear item closes it.
  struct RecordedShutdown : ISystemShutdown {
    int calls = 0;
    bool PowerOff() override { return ++calls, false; }
  } shutdown;
  app->SetSystemShutdown(&shutdown);
  SendMessageW(main, WM_SYNC_STATE, 1, 0);
  EXPECT_EQ(app->PowerOffDialog(), nullptr) << "the flag is not set";
  app->Floating()->OnMenuCommand(kSusPowerOffSet);
  SendMessageW(main, WM_SYNC_STATE, 0, 0);
  EXPECT_EQ(app->PowerOffDialog(), nullptr) << "transfers still run";
  SendMessageW(main, WM_SYNC_STATE, 1, 0);
  ASSERT_NE(app->PowerOffDialog(), nullptr);
  EXPECT_TRUE(IsWindowVisible(app->PowerOffDialog()->GetHWND()));
  app->MainWindow()->RunMenuCommand(CTaveloDlg::kMenuPowerOffOff);  // the main menu's item clears it as well
  // The main menu shows and hides the floating window as the user's choice.
  const bool shown = IsWindowVisible(app->Floating()->GetHWND()) != FALSE;
  app->MainWindow()->RunMenuCommand(CTaveloDlg::kMenuToggleFloating);
  EXPECT_EQ(IsWindowVisible(app->Floating()->GetHWND()) != FALSE, !shown);
  EXPECT_EQ(app->Config().GetShowSuspension(), shown ? 0 : 1);
  EXPECT_FALSE(app->PowerOffAfterTransfers());
  EXPECT_EQ(app->PowerOffDialog(), nullptr);
  EXPECT_EQ(shutdown.calls, 0);

  app->DestroyTrayIcon();
  EXPECT_EQ(FindWindowW(kTrayWindowClass, nullptr), nullptr);
  EXPECT_FALSE(win::TrayIconExists(tray, kTrayIconStateId));
}

// Records what the keep-awake requests ask of the power control.
struct RecordingPower : IPowerControl {
  void SetExecutionState(uint32_t flags) override { states.push_back(flags); }
  bool IsScreenSaverActive() override { return false; }
  void SetScreenSaverActive(bool) override {}
  std::vector<uint32_t> states;
};

TEST_F(AppTest, RunningTransfersAnimateTheTrayOnTheClockKeepTheComputerAwakeAndTheirEndStopsBoth) {
  win::ManualClock clock(1000);
  RecordingPower power;
  app->SetPowerControl(&power);
  FakeLogin login;
  app->SetLoginManager(&login);
  ASSERT_TRUE(app->CreateSessionWindow());
  ASSERT_TRUE(app->CreateTrayIcon());
  CTrayIcon& tray = *app->Tray();
  const HWND trayWindow = tray.Window();
  auto deliver = [&](uint32_t state) {  // what the binding's worker hands the application
    app->OnTaskProgress(skyapi::CLOUDMSG_STATUS, testing::Status(state));
    dlgtest::PumpOnce();
  };
  auto frames = [&](int ticks) {
    std::vector<int> seen;
    for (int i = 0; i < ticks; ++i) {
      clock.Advance(CTaveloApp::kTrayAnimationMs);
      dlgtest::PumpOnce();
      seen.push_back(tray.State());
    }
    return seen;
  };
  const uint32_t awake = kStateContinuous | kStateSystemRequired;

  EXPECT_EQ(frames(2), (std::vector<int>{0, 0})) << "no transfers, no animation";
  deliver(3);  // uploading
  EXPECT_TRUE(app->TransfersActive());
  EXPECT_EQ(power.states, (std::vector<uint32_t>{awake}));
  EXPECT_EQ(frames(5), (std::vector<int>{2, 3, 4, 5, 2}));
  EXPECT_EQ(win::TrayIconTip(trayWindow, kTrayIconStateId), L"Vexa云盘 - 正在传输");
  // More progress within 50001 ms leaves the request as it is; after that it is renewed.
  deliver(4);
  EXPECT_EQ(power.states.size(), 1u);
  clock.Advance(CTaveloApp::kTransferAwakeRenewMs);
  deliver(4);
  EXPECT_EQ(power.states, (std::vector<uint32_t>{awake, awake}));

  // The lock shows its own state only, the transfers going on; the unlock animates again.
  SetEvent(app->ShowMainEvent());
  ASSERT_EQ(app->Lock(false), 1);
  deliver(3);
  EXPECT_EQ(frames(3), (std::vector<int>{CTaveloApp::kTrayLocked, CTaveloApp::kTrayLocked, CTaveloApp::kTrayLocked}));
  app->Unlock();
  EXPECT_EQ(tray.State(), CTaveloApp::kTrayNormal);
  EXPECT_EQ(frames(2), (std::vector<int>{2, 3}));

  // All finished: the animation stops on the normal state and the computer may sleep.
  deliver(5);
  EXPECT_FALSE(app->TransfersActive());
  EXPECT_EQ(tray.State(), CTaveloApp::kTrayNormal);
  EXPECT_EQ(win::TrayIconTip(trayWindow, kTrayIconStateId), L"Vexa云盘");
  EXPECT_EQ(power.states.back(), kStateContinuous);
  EXPECT_EQ(frames(3), (std::vector<int>{0, 0, 0}));
  deliver(5);
  EXPECT_EQ(power.states.back(), kStateContinuous);

  // Paused sync: the animation stops on the paused state; resuming shows the normal one.
  deliver(1);
  EXPECT_EQ(frames(1), (std::vector<int>{2}));
  app->PauseSync();
  EXPECT_EQ(tray.State(), CTaveloApp::kTrayPaused);
  EXPECT_EQ(win::TrayIconTip(trayWindow, kTrayIconStateId), L"Vexa云盘 - 暂停传输");
  EXPECT_EQ(frames(2), (std::vector<int>{CTaveloApp::kTrayPaused, CTaveloApp::kTrayPaused}));
  app->ResumeSync();
  EXPECT_EQ(tray.State(), CTaveloApp::kTrayNormal);

  // An error with nothing left to transfer ends the animation as well.
  deliver(4);
  deliver(7);
  EXPECT_FALSE(app->TransfersActive());
  EXPECT_EQ(frames(2), (std::vector<int>{0, 0}));

  // A session that ends while files are transferred (an account switch) lets the computer
  // sleep again, and the next session's transfers hold it anew.
  deliver(3);
  ASSERT_EQ(power.states.back(), awake);
  app->EndSession();
  EXPECT_FALSE(app->TransfersActive());
  EXPECT_EQ(power.states.back(), kStateContinuous);
  ASSERT_TRUE(app->CreateSessionWindow());
  const size_t before = power.states.size();
  deliver(3);
  EXPECT_EQ(power.states.size(), before + 1);
  EXPECT_EQ(power.states.back(), awake);
  app->DestroySessionWindow();
  app->SetPowerControl(nullptr);
}

// After an install that changed the tour ("ShowIntro"), the signed-in main window starts it
// once, a few seconds after the session shows it; a picture-backup start starts none. The
// lock closes a tour that is open.
TEST_F(AppTest, TheSignedInWindowStartsTheAskedTourOnceExceptInAPictureBackupStart) {
  struct Case {
    const char* name;
    int showIntro;
    bool pictureStart, tour;
  } cases[] = {
      {"not asked", 0, false, false},
      {"asked", 1, false, true},
      {"asked, picture-backup start", 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app = std::make_unique<CTaveloApp>();
    app->SetEngineSource([this] { return &engine; });
    FakeLogin login;
    app->SetLoginManager(&login);
    ASSERT_TRUE(app->CreateSessionWindow());
    app->EnableMainWindow(true);
    app->Config().SetShowIntro(c.showIntro);
    app->Config().SetShowPictureBackupUI(0);
    app->MutableFlags().pictureBackupStart = c.pictureStart ? 1 : 0;
    app->StartPictureBackupSession();
    ASSERT_EQ(app->IsPictureBackupSession(), c.pictureStart);
    int tours = 0;
    app->SetIntroLauncher([&] { return ++tours, true; });
    SetEvent(app->ShowMainEvent());  // signed in
    ASSERT_TRUE(app->OpenMainWindow());
    CTaveloDlg* main = app->MainWindow();
    EXPECT_EQ(main->IntroTourScheduled(), c.tour);
    if (!c.pictureStart) {
      EXPECT_TRUE(main->FirstShowPending()) << "hidden until its show message";
      ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(main->GetHWND()) != FALSE; }));
      EXPECT_FALSE(main->FirstShowPending()) << "the first show took it";
    }
    EXPECT_EQ(tours, 0) << "not before its time";
    SendMessageW(main->GetHWND(), WM_TIMER, CTaveloDlg::kIntroTimer, 0);
    EXPECT_EQ(tours, c.tour ? 1 : 0);
    EXPECT_EQ(app->Config().GetShowIntro(), c.tour ? 0 : c.showIntro) << "shown once";
    app->DestroySessionWindow();
  }
}

// The tour program beside skydesk runs only when it is the maker's: a missing one or one put
// in its place (unsigned, though executable) is not started.
TEST_F(AppTest, TheTourProgramStartsOnlyWhenItCarriesTheMakersSignature) {
  const std::wstring folder = temp.Path("tour");
  std::filesystem::create_directories(win::WideToUtf8(folder));
  EXPECT_FALSE(CTaveloApp::StartIntroProgram(folder)) << "missing";
  const std::string planted = win::WideToUtf8(folder + L"/skyintro");
  std::ofstream(planted) << "#!/bin/sh\ntouch \"$0.ran\"\n";
  std::filesystem::permissions(planted, std::filesystem::perms::owner_all);
  EXPECT_FALSE(CTaveloApp::StartIntroProgram(folder)) << "not signed";
}

// The login window a silent start keeps hidden comes up when the user asks for it: the file
// manager's request (its share flag kept for after the login) and the tray's double click.
TEST_F(AppTest, TheFileManagersRequestAndTheTrayBringUpTheHiddenLoginWindow) {
  WNDCLASSW loginClass{};
  loginClass.lpfnWndProc = DefWindowProcW;
  loginClass.lpszClassName = kLoginWindowClass;
  UnregisterClassW(kLoginWindowClass, nullptr);  // the real login window's, from earlier cases
  ASSERT_TRUE(RegisterClassW(&loginClass));
  const HWND login =
      CreateWindowExW(0, kLoginWindowClass, L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // The stand-in's class goes with its window: the real login window registers the name for
  // itself and must not get this plain one in a later case.
  struct StandIn {
    HWND window;
    ~StandIn() {
      DestroyWindow(window);
      UnregisterClassW(kLoginWindowClass, nullptr);
    }
  } standIn{login};
  ASSERT_NE(login, nullptr);
  ASSERT_FALSE(IsWindowVisible(login));
  EXPECT_EQ(app->OnShowLoginWindow(1), 0);
  EXPECT_TRUE(IsWindowVisible(login));
  EXPECT_EQ(app->Flags().fromShell, 1);
  EXPECT_EQ(app->Flags().shareFlag, 1);
  ShowWindow(login, SW_HIDE);
  app->OnTrayDoubleClick();
  EXPECT_TRUE(IsWindowVisible(login));
}

// The engine's idle reaches the main window as WM_SYNC_STATE 1: the count-down follows
// while the power-off flag is set; an account switch clears the flag and closes it.
TEST_F(AppTest, TheEnginesIdleStartsTheCountDownOnlyWithTheFlagAndAnAccountSwitchEndsIt) {
  struct RecordedShutdown : ISystemShutdown {
    int calls = 0;
    bool PowerOff() override { return ++calls, false; }
  } shutdown;
  app->SetSystemShutdown(&shutdown);
  FakeLogin login;
  app->SetLoginManager(&login);
  ASSERT_TRUE(app->CreateSessionWindow());
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  dlgtest::UseDefaultSkin();

  // The binding's draw state (its worker) reaches the lottery button through the session.
  app->OnViewEvent15(0);
  const auto lotteryTip = [&] { return std::wstring(app->MainWindow()->GetControl(CTaveloDlg::kLottery)->GetToolTip().GetData()); };
  EXPECT_TRUE(PumpUntil([&] { return lotteryTip() == CTaveloDlg::LotteryButtonTip(0); }));

  app->PostSyncState(1);
  dlgtest::PumpOnce();
  EXPECT_EQ(app->PowerOffDialog(), nullptr) << "the flag is not set";
  app->SetPowerOffAfterTransfers(true);
  app->PostSyncState(0);
  dlgtest::PumpOnce();
  EXPECT_EQ(app->PowerOffDialog(), nullptr) << "not finished";
  app->PostSyncState(1);
  ASSERT_TRUE(PumpUntil([&] { return app->PowerOffDialog() != nullptr; }));
  const HWND countDown = app->PowerOffDialog()->GetHWND();
  EXPECT_TRUE(IsWindowVisible(countDown));
  // The finished status of the engine does the same: the open count-down stays, not restarted.
  app->OnTaskProgress(skyapi::CLOUDMSG_STATUS, testing::Status(5));
  dlgtest::PumpOnce();
  EXPECT_EQ(app->PowerOffDialog()->GetHWND(), countDown);
  // With no count-down open, the finished status alone starts one.
  app->ClosePowerOffDialog();
  app->SetPowerOffAfterTransfers(true);
  ASSERT_EQ(app->PowerOffDialog(), nullptr);
  app->OnTaskProgress(skyapi::CLOUDMSG_STATUS, testing::Status(5));
  dlgtest::PumpOnce();
  ASSERT_NE(app->PowerOffDialog(), nullptr);
  const HWND second = app->PowerOffDialog()->GetHWND();

  app->SwitchAccount();
  EXPECT_FALSE(app->PowerOffAfterTransfers());
  EXPECT_EQ(app->PowerOffDialog(), nullptr);
  EXPECT_FALSE(IsWindow(countDown));
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(shutdown.calls, 0);
  app->EndSession();
  CComSkinDialog::SetSkin(nullptr);
}

// The lock leaves nothing of the account on the screen and the unlock brings it back; Esc
// taken from the session's message loop closes the main window to the tray.
TEST_F(AppTest, TheLockHidesTheMainAndFloatingWindowsAndEscFromTheLoopClosesTheMainWindow) {
  FakeLogin login;
  app->SetLoginManager(&login);
  ASSERT_TRUE(app->CreateSessionWindow());
  SetEvent(app->ShowMainEvent());  // signed in
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  const HWND main = app->MainWindow()->GetHWND();
  ASSERT_NE(app->Floating(), nullptr);
  const HWND floating = app->Floating()->GetHWND();
  app->ShowSuspension(true, true);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(main) != FALSE; }));
  ASSERT_TRUE(IsWindowVisible(floating));

  // The client's other windows: a dialog over the main window, a tip, one hidden already.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"AppTestPopup";
  RegisterClassW(&wc);
  auto popup = [](HWND owner, bool show) {
    HWND h = CreateWindowExW(0, L"AppTestPopup", L"", WS_POPUP, 10, 10, 120, 80, owner, nullptr, nullptr, nullptr);
    if (show) ShowWindow(h, SW_SHOWNOACTIVATE);
    return h;
  };
  const HWND dialog = popup(main, true), tip = popup(nullptr, true), hidden = popup(nullptr, false);
  // The first-run tour's window (another program's, found by its class) is told to close.
  static bool tourClosed = false;
  tourClosed = false;  // a repeated run of the case starts over
  WNDCLASSW tourClass{};
  tourClass.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_CLOSE) tourClosed = true;
    return DefWindowProcW(h, m, w, l);
  };
  tourClass.lpszClassName = CTaveloApp::kIntroWindowClass;
  RegisterClassW(&tourClass);
  const HWND tour = CreateWindowExW(0, CTaveloApp::kIntroWindowClass, L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                    nullptr, nullptr);

  CDlgLock lock(app.get(), [](const std::wstring&) { return true; });
  app->SetLockScreen(&lock);
  ASSERT_EQ(app->Lock(true), 1);
  EXPECT_TRUE(PumpUntil([&] { return tourClosed; }));
  EXPECT_FALSE(IsWindow(tour));
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_FALSE(IsWindowVisible(floating));
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_FALSE(IsWindowVisible(tip));
  ASSERT_NE(app->GetLockWindowHandle(), nullptr);
  EXPECT_TRUE(IsWindowVisible(app->GetLockWindowHandle()));
  DestroyWindow(tip);  // gone while locked
  const HWND later = popup(nullptr, true);  // shown while locked: not the lock's to show
  ShowWindow(later, SW_HIDE);
  PostMessageW(app->SessionWindow(), WM_SHOW_MAIN_WINDOW, 0, 0);  // a second start while locked
  dlgtest::PumpOnce();
  EXPECT_FALSE(IsWindowVisible(main)) << "the lock screen comes up instead";
  app->Unlock();
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main) != FALSE; }));
  EXPECT_TRUE(IsWindowVisible(floating)) << "shown again as the setting says";
  EXPECT_TRUE(IsWindowVisible(dialog)) << "the windows the lock hid come back";
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_FALSE(IsWindowVisible(later));
  EXPECT_FALSE(IsWindowVisible(app->GetLockWindowHandle()));
  DestroyWindow(dialog);
  DestroyWindow(hidden);
  DestroyWindow(later);
  app->SetLockScreen(nullptr);

  // Esc as the loop takes it from the queue.
  PostMessageW(main, WM_KEYDOWN, VK_ESCAPE, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, main, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_TRUE(app->PreTranslateSessionMessage(&msg));
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_TRUE(IsWindow(main)) << "closed to the tray, not ended";
  app->EndSession();
}

// A session whose tray came up while no skin was set (the plain picture) leaves the next
// session of the process free to show the program's picture once the skin is there.
TEST_F(AppTest, ATrayMadeWithoutTheSkinLeavesTheNextSessionsTrayTheProgramsPicture) {
  CComSkinDialog::SetSkin(nullptr);
  ASSERT_TRUE(app->CreateTrayIcon());
  ASSERT_FALSE(app->Tray()->States().empty());
  app.reset();

  app = std::make_unique<CTaveloApp>();
  app->SetEngineSource([this] { return &engine; });
  dlgtest::UseDefaultSkin();
  ASSERT_TRUE(app->CreateTrayIcon());
  ASSERT_FALSE(app->Tray()->States().empty());
  EXPECT_NE(app->Tray()->States()[0].hIcon, LoadIconW(nullptr, IDI_APPLICATION));
  EXPECT_NE(app->Tray()->States()[0].hIcon, nullptr);
  CComSkinDialog::SetSkin(nullptr);
}

// The login window comes up in the middle of the screen when its owner is the session's
// hidden window, and over its owner when that shows.
TEST_F(AppTest, TheLoginWindowIsCentredOnTheScreenOverAHiddenOwner) {
  dlgtest::UseDefaultSkin();
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  auto centre = [](HWND window) {
    RECT rc{};
    GetWindowRect(window, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  };
  dlgtest::Recorder hidden, shown;
  ASSERT_NE(hidden.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  ASSERT_NE(shown.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 40, 30, 600, 500), nullptr);
  const struct {
    HWND owner;
    POINT expected;
  } cases[] = {{hidden.GetHWND(), POINT{(work.left + work.right) / 2, (work.top + work.bottom) / 2}},
               {shown.GetHWND(), POINT{40 + 300, 30 + 250}}};
  for (const auto& c : cases) {
    CDlgOriLogin login(nullptr, c.owner);
    ASSERT_TRUE(login.Open(L"10001", false));
    const POINT at = centre(login.GetHWND());
    EXPECT_NEAR(at.x, c.expected.x, 1) << (c.owner == hidden.GetHWND() ? "hidden owner" : "shown owner");
    EXPECT_NEAR(at.y, c.expected.y, 1) << (c.owner == hidden.GetHWND() ? "hidden owner" : "shown owner");
    DestroyWindow(login.GetHWND());
  }
  DestroyWindow(hidden.GetHWND());
  DestroyWindow(shown.GetHWND());
  CComSkinDialog::SetSkin(nullptr);
}

// The user's exit and account switch ask first while files are transferred (and the exit
// while locked); "No" keeps the client running; a second exit while one asks does nothing.
TEST_F(AppTest, ExitAndAccountSwitchAskWhileTransfersRunOrLockedAndNoKeepsTheClient) {
  FakeLogin login;
  login.logined = true;
  app->SetLoginManager(&login);
  ASSERT_NO_FATAL_FAILURE(SignIn());
  struct Asked {
    std::wstring text, caption;
    UINT flags;
  };
  std::vector<Asked> asked;
  int answer = IDNO;
  int nested = -1;
  app->SetQuestionBox([&](const std::wstring& text, const std::wstring& caption, UINT flags) {
    asked.push_back({text, caption, flags});
    nested = app->RequestExit(nullptr);  // a second exit while this one asks
    return answer;
  });
  auto quitPosted = [] {
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
  };
  const std::wstring busy = L"文件传输尚未完成，您确定要退出Vexa云盘吗？";
  const std::wstring traceless = L"提醒！无痕模式退出云盘，没传完成的文件不会续传。\r\n您确定要退出Vexa云盘吗？";
  const struct {
    uint32_t state;  // the engine's display state: 3 downloading, 4 uploading, 5 idle
    int clearCache;
    bool locked;
    int answer;
    const std::wstring* question;  // null: nothing asked
    int result;
  } cases[] = {
      {4, 0, false, IDNO, &busy, 0},        {4, 0, false, IDYES, &busy, 1},
      {4, 2, false, IDYES, &traceless, 1},  {3, 2, false, IDNO, &busy, 0},  // traceless matters for uploads only
      {5, 0, false, IDNO, nullptr, 1},
  };
  for (const auto& c : cases) {
    engine.status = testing::Status(c.state);
    app->Config().SetClearCache(c.clearCache);
    answer = c.answer;
    asked.clear();
    EXPECT_EQ(app->RequestExit(nullptr), c.result) << c.state << " " << c.answer;
    EXPECT_EQ(quitPosted(), c.result == 1) << c.state << " " << c.answer;
    if (c.question == nullptr) {
      EXPECT_TRUE(asked.empty()) << c.state;
      continue;
    }
    ASSERT_EQ(asked.size(), 1u) << c.state;
    EXPECT_EQ(asked[0].text, *c.question);
    EXPECT_EQ(asked[0].caption, L"退出");
    EXPECT_EQ(asked[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(nested, 0) << "the second request neither asks nor exits";
  }

  // Locked: OK or Cancel, whatever the transfers.
  engine.status = testing::Status(5);
  SetEvent(app->ShowMainEvent());
  ASSERT_EQ(app->Lock(false), 1);
  asked.clear();
  answer = IDCANCEL;
  EXPECT_EQ(app->RequestExit(nullptr), 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, L"Vexa云盘已经锁定，可能有文件在传输， 您确定要退出Vexa云盘吗？");
  EXPECT_EQ(asked[0].flags, static_cast<UINT>(MB_OKCANCEL | MB_ICONWARNING));
  EXPECT_FALSE(quitPosted());
  app->Unlock();

  // The account switch: "No" keeps the session.
  app->SetQuestionBox([&](const std::wstring& text, const std::wstring& caption, UINT flags) {
    asked.push_back({text, caption, flags});
    return answer;
  });
  engine.status = testing::Status(4);
  app->Config().SetClearCache(0);
  asked.clear();
  answer = IDNO;
  EXPECT_EQ(app->RequestSwitchAccount(nullptr), 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, L"文件传输尚未完成，您确定要切换帐号吗？");
  EXPECT_EQ(engine.Count("ClearUserData"), 0) << "the session goes on";
  answer = IDYES;
  EXPECT_EQ(app->RequestSwitchAccount(nullptr), 1);
  EXPECT_GE(engine.Count("ClearUserData"), 1) << "the session ended";
  app->SetQuestionBox(nullptr);
}

// The finished transfers' balloon reaches the tray when the user wants it and files were
// transferred; a click on it brings the main window and the transfer list up. Nothing is
// shown while locked, and a balloon that is not clickable answers no click.
TEST_F(AppTest, TheFinishedBalloonShowsWhenWantedAndItsClickOpensTheTransferList) {
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  CTrayIcon& tray = *app->Tray();
  auto finished = [&](uint32_t moved) {
    SyncStatusRecord s = testing::Status(5);
    s.PutU32(SyncStatusRecord::kLastPassMoved, moved);
    engine.status = s;
    app->Status().SetTaskStatus(kTaskStatusRunning, nullptr, false);
    app->Status().SetTaskStatus(kTaskStatusFinished, nullptr, true);
    dlgtest::PumpOnce();
  };
  app->Config().SetShowTipOnSynced(0);
  finished(3);
  EXPECT_TRUE(tray.Balloons().empty()) << "the user does not want it";
  app->Config().SetShowTipOnSynced(1);
  finished(0);
  EXPECT_TRUE(tray.Balloons().empty()) << "nothing was transferred";
  finished(3);
  ASSERT_EQ(tray.Balloons(), (std::vector<std::wstring>{L"传输已经完成。"}));

  const HWND main = app->MainWindow()->GetHWND();
  SendMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindowVisible(main));
  app->OnTrayBalloonClicked();
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main) != FALSE; }));
  ASSERT_NE(app->MainWindow()->TaskList(), nullptr) << "nothing left to transfer: the transfer list";
  app->MainWindow()->ShowTaskListWindow(false);

  // A tip that is not clickable answers no click; while locked no tip shows.
  app->ShowTrayTip(L"已保存 a.txt", true, false);
  ASSERT_TRUE(PumpUntil([&] { return tray.Balloons().size() == 2; }));
  SendMessageW(main, WM_CLOSE, 0, 0);
  app->OnTrayBalloonClicked();
  dlgtest::PumpOnce();
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_EQ(app->MainWindow()->TaskList(), nullptr);
  ASSERT_EQ(app->Lock(false), 1);
  app->ShowTrayTip(L"已保存 b.txt", true, false);
  dlgtest::PumpOnce();
  EXPECT_EQ(tray.Balloons().size(), 2u);
  app->Unlock();
  app->EndSession();
  CComSkinDialog::SetSkin(nullptr);
}

// A failure the engine reports reaches the user though the finished balloons are off: its
// pop-up text (a download that could not be written, say) and the error of its status.
TEST_F(AppTest, TheEnginesFailuresAreToldInBalloonsWhateverTheFinishedBalloonsSetting) {
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  CTrayIcon& tray = *app->Tray();
  app->Config().SetShowTipOnSynced(0);
  const std::wstring popup = L"同步失败\r\n磁盘写入失败\r\n\r\n/下载/film.mkv";
  const std::string utf16 = win::WideToUtf16Le(popup) + std::string(2, '\0');
  engine.Deliver(skyapi::CLOUDMSG_ERROR_TEXT, static_cast<uint32_t>(utf16.size()), utf16.data());
  ASSERT_TRUE(PumpUntil([&] { return tray.Balloons().size() == 1; })) << "the engine's pop-up text was dropped";
  EXPECT_EQ(tray.Balloons()[0], popup);
  engine.Deliver(skyapi::CLOUDMSG_ERROR_TEXT, 0, nullptr);  // no text: nothing to tell
  SyncStatusRecord failed = testing::Status(7, 1);
  failed.PutText(SyncStatusRecord::kErrorText, SyncStatusRecord::kErrorTextUnits, L"您的云盘空间不足，无法上传");
  engine.status = failed;
  engine.Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, failed.bytes);
  ASSERT_TRUE(PumpUntil([&] { return tray.Balloons().size() == 2; }));
  EXPECT_EQ(tray.Balloons()[1], L"您的云盘空间不足，无法上传");
  app->EndSession();
  CComSkinDialog::SetSkin(nullptr);
}

// A file the backup saved into a cloud folder is told in a clickable balloon; its click,
// with nothing left to transfer, opens that folder in the net-disk view. A later balloon
// takes the folder away, and a save with no folder is told without a click.
TEST_F(AppTest, TheSavedFilesBalloonOpensItsCloudFolder) {
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  CTrayIcon& tray = *app->Tray();
  CDlgNetDisk* view = app->MainWindow()->NetDiskView();
  ASSERT_NE(view, nullptr);
  const std::wstring folder = app->Engine().GetDiskRoot() + L"/我的备份/2026";
  std::filesystem::create_directories(win::WideToUtf8(folder));
  engine.Know(app->Engine().GetDiskRoot() + L"/我的备份", skyapi::kItemSynced, true);
  engine.Know(folder, skyapi::kItemSynced, true);
  engine.status = testing::Status(5);
  app->Config().SetShowTipOnSynced(1);
  backup::CBackupTaskRegistry& registry = backup::GetBackupTaskRegistry();

  EXPECT_EQ(app->OnShowPhotoItem(registry.LastId() + 100, 1), 0) << "no such backup";
  const int saved = registry.CreateAutoBackupCommand(L"\\我的备份\\2026", L"/tmp/a.txt", false);
  EXPECT_EQ(app->OnShowPhotoItem(saved, 1), 1);
  EXPECT_EQ(registry.Get(saved), nullptr) << "the command's end";
  ASSERT_TRUE(PumpUntil([&] { return tray.Balloons().size() == 1; }));
  EXPECT_EQ(tray.Balloons()[0], L"文件已保存到云盘文件夹“\\我的备份\\2026”中，点击可查看。");
  EXPECT_EQ(app->BalloonFolder(), L"\\我的备份\\2026");

  const HWND main = app->MainWindow()->GetHWND();
  SendMessageW(main, WM_CLOSE, 0, 0);
  app->OnTrayBalloonClicked();
  EXPECT_TRUE(app->BalloonFolder().empty()) << "opened once";
  ASSERT_TRUE(PumpUntil([&] { return view->CurrentPath() == folder; })) << win::WideToUtf8(view->CurrentPath());
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(app->MainWindow()->TaskList(), nullptr) << "the folder, not the transfer list";

  // Another balloon takes the folder's place; a save without a folder is not clickable.
  const int again = registry.CreateAutoBackupCommand(L"\\我的备份", L"/tmp/b.txt", false);
  ASSERT_EQ(app->OnShowPhotoItem(again, 1), 1);
  app->ShowTrayTip(L"传输已经完成。", true, true);
  EXPECT_TRUE(app->BalloonFolder().empty());
  const int bare = registry.CreateAutoBackupCommand(L"", L"/tmp/c.txt", false);
  ASSERT_EQ(app->OnShowPhotoItem(bare, 1), 1);
  ASSERT_TRUE(PumpUntil([&] { return tray.Balloons().size() == 4; }));
  EXPECT_EQ(tray.Balloons()[3], L"已上传成功！");
  SendMessageW(main, WM_CLOSE, 0, 0);
  app->OnTrayBalloonClicked();
  dlgtest::PumpOnce();
  EXPECT_FALSE(IsWindowVisible(main));
  app->EndSession();
  CComSkinDialog::SetSkin(nullptr);
}

// The account service host comes from "sync.ini" beside the program when it names one.
TEST(AccountServiceHost, IsTheServerSectionsAccountKey) {
  TempFolder folder;
  EXPECT_EQ(AccountServiceHostOf(folder.Path("")), L"") << "no sync.ini";
  std::ofstream(win::WideToUtf8(folder.Path("sync.ini"))) << "[server]\nlogin=l.example:1\n";
  EXPECT_EQ(AccountServiceHostOf(folder.Path("")), L"") << "no account key";
  std::ofstream(win::WideToUtf8(folder.Path("sync.ini"))) << "[server]\nlogin=l.example:1\naccount=a.example:2\n";
  EXPECT_EQ(AccountServiceHostOf(folder.Path("")), L"a.example:2");
}

// At the sign-in the window goes to the user's saved place and shows through its own show
// message; a saved place of 0, 0 is centred. A picture-backup start's window, up already
// with its login panel, stays up and is shown by nothing more.
TEST_F(AppTest, TheSignedInWindowTakesTheUsersSavedPlaceAndShowsThroughItsShowMessage) {
  dlgtest::UseDefaultSkin();
  FakeLogin login;
  login.logined = true;
  app->SetLoginManager(&login);
  app->EnableMainWindow(true);
  app->Config().SetShowPictureBackupUI(0);
  ASSERT_TRUE(app->CreateMainWindow());  // made before the login, under no user yet
  ASSERT_NO_FATAL_FAILURE(SignIn());
  app->Config().SetUser(L"bob");
  app->Config().SetMainDialogRect(RECT{120, 90, 1120, 790});
  ASSERT_TRUE(app->OpenMainWindow());
  HWND window = app->MainWindow()->GetHWND();
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom), std::make_tuple(120, 90, 1120, 790));
  EXPECT_FALSE(IsWindowVisible(window)) << "shown by its show message, not at once";
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }));
  app->EndSession();

  // Centred, and a picture-backup start: visible during the login, not hidden by the placing.
  ASSERT_TRUE(app->CreateSessionWindow());
  app->MutableFlags().silentStart = 0;
  app->Config().SetMainDialogRect(RECT{0, 0, 1000, 700});
  app->MutableFlags().pictureBackupStart = 1;
  ASSERT_TRUE(app->CreateMainWindow());
  app->StartPictureBackupSession();
  ASSERT_TRUE(app->IsPictureBackupSession());
  window = app->MainWindow()->GetHWND();
  ShowWindow(window, SW_SHOWNOACTIVATE);  // as its login panel showed it before the sign-in
  ASSERT_TRUE(app->OpenMainWindow());
  EXPECT_TRUE(IsWindowVisible(window));
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, work.left + (work.right - work.left - 1000) / 2);
  EXPECT_EQ(r.top, work.top + (work.bottom - work.top - 700) / 2);
  EXPECT_EQ(r.right - r.left, 1000);
  app->EndSession();
}

TEST_F(AppTest, TheDeviceImportStartsWithTheMainWindowAndStopsWithTheSession) {
  ASSERT_TRUE(app->CreateSessionWindow());
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  skydesk::CImportPicMgr* manager = app->Import().Manager();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->Started());
  ASSERT_NE(manager->Monitor(), nullptr);
  // The companion posts its messages to the device monitor's window.
  EXPECT_EQ(CPockleMgr::Instance().MonitorHwnd(), manager->Monitor()->GetSafeHwnd());
  app->EndSession();
  EXPECT_EQ(app->Import().Manager(), nullptr);
  EXPECT_EQ(CPockleMgr::Instance().MonitorHwnd(), nullptr);
}

TEST_F(AppTest, ANewQuotaUseOrLevelTellsTheRegisteredWindowsOnce) {
  int told = 0;
  dlgtest::Recorder recorder;
  recorder.hook = [&](UINT msg, WPARAM, LPARAM) {
    if (msg == WM_USER_INFO_CHANGED) ++told;
  };
  HWND window = recorder.Create(nullptr, L"", WS_POPUP, 0);
  ASSERT_NE(window, nullptr);
  app->RegisterStatusWindow(window);
  auto deliver = [&](uint64_t total, uint64_t used, uint32_t level) {
    SyncStatusRecord s = testing::Status(6);
    s.PutU64(SyncStatusRecord::kTotalSpace, total);
    s.PutU64(SyncStatusRecord::kUsedSpace, used);
    s.PutU32(SyncStatusRecord::kLevel, level);
    app->OnTaskProgress(skyapi::CLOUDMSG_STATUS, s);
  };
  deliver(10ull << 30, 1 << 20, 1);
  deliver(10ull << 30, 1 << 20, 1);  // the same again: nothing to tell
  dlgtest::PumpOnce();  // every message the deliveries posted
  EXPECT_EQ(told, 1);
  deliver(10ull << 30, 2 << 20, 1);
  deliver(10ull << 30, 2 << 20, 2);
  dlgtest::PumpOnce();
  EXPECT_EQ(told, 3);
  app->UnregisterStatusWindow(window);
  DestroyWindow(window);
}

// The binding posts its answers to a play request to the session window: they go on to the
// main window, which plays the video or tells why not.
TEST_F(AppTest, TheBindingsPlayAnswersAndSignOutRequestGoOnToTheMainWindow) {
  ASSERT_TRUE(app->CreateSessionWindow());
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  const HWND main = app->MainWindow()->GetHWND();
  MSG m{};
  while (PeekMessageW(&m, main, WM_PLAY_URL_READY, WM_PLAY_URL_READY, PM_REMOVE)) {}
  const std::uintptr_t record = PostedRecords<VideoPlayRecord>::Hand(
      std::make_unique<VideoPlayRecord>(VideoPlayRecord{L"/disk/film.mp4", L"http://v/o", L"http://v/n", 1}));
  SendMessageW(app->SessionWindow(), WM_PLAY_URL_READY, static_cast<WPARAM>(record), 0);
  ASSERT_TRUE(PeekMessageW(&m, main, WM_PLAY_URL_READY, WM_PLAY_URL_READY, PM_REMOVE));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(record));
  EXPECT_NE(PostedRecords<VideoPlayRecord>::Take(m.wParam), nullptr) << "taken before the main window had it";
  SendMessageW(app->SessionWindow(), WM_ENGINE_NOTICE, 3, 31001);
  ASSERT_TRUE(PeekMessageW(&m, main, WM_ENGINE_NOTICE, WM_ENGINE_NOTICE, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(m.lParam, 31001);
  // The engine's "login no longer valid" signs the user out through the main window.
  SendMessageW(app->SessionWindow(), WM_LOGOUT_REQUEST, 0, 0);
  EXPECT_TRUE(PeekMessageW(&m, main, WM_LOGOUT_REQUEST, WM_LOGOUT_REQUEST, PM_REMOVE));
}

// The engine's all-finished notice reaches the main window posted: by then transfers may
// have started again, and a failed or paused transfer still stands in the running list. The
// count-down starts only when the engine is idle with nothing left in that list.
TEST_F(AppTest, ThePowerOffCountDownStartsOnlyWithNothingLeftToTransfer) {
  ASSERT_NE(SignInAndShowMainWindow(), nullptr);
  struct RecordedShutdown : ISystemShutdown {
    int calls = 0;
    bool PowerOff() override { return ++calls, false; }
  } shutdown;
  app->SetSystemShutdown(&shutdown);
  app->SetPowerOffAfterTransfers(true);
  struct Case {
    uint32_t state;
    int32_t running;
    bool countDown;
  } cases[] = {
      {4, 3, false},  // uploading again since the notice left
      {5, 1, false},  // idle, one transfer failed or paused
      {5, 0, true},
  };
  for (const Case& c : cases) {
    engine.status = testing::Status(c.state);
    engine.runningTasks = c.running;
    ASSERT_TRUE(PostMessageW(app->SessionWindow(), WM_FORWARD_SYNC_STATE, 1, 0));
    for (int i = 0; i < 5; ++i) Pump();
    EXPECT_EQ(app->PowerOffDialog() != nullptr && IsWindowVisible(app->PowerOffDialog()->GetHWND()), c.countDown)
        << c.state << " " << c.running;
  }
  app->ClosePowerOffDialog();
  EXPECT_EQ(shutdown.calls, 0);
  app->Engine().Stop();
}

// The service's pages: a link key goes through the engine's sign-in address, a web address
// the engine gives nothing for opens as it is, anything that is not http or https does not
// open. The floating window's home page and help items take this road for a signed-in user.
TEST_F(AppTest, WebLinksOpenOnlyWebAddressesAndTheFloatingWindowsPagesUseThem) {
  struct JumpEngine : FakeEngine {
    int32_t GetLoginJumpUrl(wchar_t* buffer, uint32_t chars, const wchar_t* dest) override {
      const std::wstring d = dest;
      if (d.rfind(L"http", 0) == 0 || d.rfind(L"javascript", 0) == 0) return 0;
      const std::wstring url = d == L"evil" ? L"file:///etc/passwd" : L"https://svc.example/intf.php?dest_addr=" + d;
      skyapi::CopyText(buffer, chars, url);
      return 1;
    }
  } jump;
  jump.dataDir = temp.Path("engine");
  ASSERT_TRUE(app->Engine().InitWith(&jump, L""));
  std::vector<std::wstring> opened;
  app->SetWebLinkOpener([&](const std::wstring& url) { opened.push_back(url); });
  struct Case {
    const wchar_t* text;
    bool opens;
    const wchar_t* url;
  } cases[] = {
      {L"my", true, L"https://svc.example/intf.php?dest_addr=my"},
      {L"https://example.com/page", true, L"https://example.com/page"},
      {L"evil", false, L""},  // the engine's answer is no web address, nor is the key
      {L"javascript:alert(1)", false, L""},
      {L"", false, L""},
  };
  for (const Case& c : cases) {
    opened.clear();
    EXPECT_EQ(app->OpenWebLink(c.text), c.opens) << win::WideToUtf8(c.text);
    EXPECT_EQ(opened, c.opens ? std::vector<std::wstring>{c.url} : std::vector<std::wstring>{}) << win::WideToUtf8(c.text);
  }

  CSuspensionHost floating(*app);
  EXPECT_FALSE(floating.CommandAvailable(kSusHomePage)) << "nobody signed in";
  // The floating menu's lock item names the stored lock hot key, or its conflict while it
  // is not registered.
  app->Config().SetLockHotKeyVCode('L');
  app->Config().SetLockHotKeyFlag(HOTKEYF_CONTROL | HOTKEYF_ALT);
  const SuspensionMenuState menu = floating.MenuState();
  EXPECT_EQ(menu.hotKeyName, app->GetLockHotKeyName());
  EXPECT_FALSE(menu.hotKeyName.empty());
  EXPECT_EQ(menu.hotKeyRegistered, app->IsLockHotKeyRegistered());
  SetEvent(app->ShowMainEvent());
  ASSERT_TRUE(floating.CommandAvailable(kSusHomePage));
  ASSERT_TRUE(floating.CommandAvailable(kSusHelp));
  opened.clear();
  floating.RunCommand(kSusHomePage);
  floating.RunCommand(kSusHelp);
  EXPECT_EQ(opened, (std::vector<std::wstring>{L"https://svc.example/intf.php?dest_addr=my",
                                               L"https://svc.example/intf.php?dest_addr=help"}));
  // While a view runs a modal dialog (the picture viewer) the floating window steps aside.
  EXPECT_FALSE(floating.ShouldAutoHide());
  app->SetModalDialogActive(true);
  EXPECT_TRUE(floating.ShouldAutoHide());
  app->SetModalDialogActive(false);
  EXPECT_FALSE(floating.ShouldAutoHide());
  // The feedback item opens the page of the settings with this installation's query.
  ASSERT_TRUE(floating.CommandAvailable(kSusContactUs));
  app->Config().SetString(L"FeedbackPage", L"https://feedback.example/fb");
  opened.clear();
  floating.RunCommand(kSusContactUs);
  ASSERT_EQ(opened.size(), 1u);
  OSVERSIONINFOW os{};
  os.dwOSVersionInfoSize = sizeof os;
  ASSERT_TRUE(GetVersionExW(&os));
  const std::wstring sys = L"&sys=" + std::to_wstring(os.dwMajorVersion * 10 + os.dwMinorVersion);
  EXPECT_EQ(opened[0].rfind(L"https://feedback.example/fb?pid=", 0), 0u) << win::WideToUtf8(opened[0]);
  EXPECT_NE(opened[0].find(L"&ver="), std::wstring::npos);
  EXPECT_EQ(opened[0].substr(opened[0].size() - sys.size()), sys);
  app->Engine().Stop();
}

// The cloud bar's context menu in the file manager: its web-disk entry opens the page the
// main menu's entry opens, its recycle entry turns the main window to the recycle bin; while
// locked neither happens.
TEST_F(AppTest, TheCloudBarsMenuOpensTheWebDiskAndTheMainWindowsRecycleBin) {
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  ASSERT_TRUE(app->OpenCloudBar());
  engine.jumpAddress = L"https://svc.example/intf.php?sign=1";
  std::vector<std::wstring> opened;
  app->SetWebLinkOpener([&](const std::wstring& url) { opened.push_back(url); });
  const auto pick = [&](ULONG_PTR code) {
    COPYDATASTRUCT data{code, 0, nullptr};
    return SendMessageW(app->CloudBar()->Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  };
  CTaveloDlg* main = app->MainWindow();
  ASSERT_NE(main->SelectedTreeRow(), CTaveloDlg::kRowRecycle);

  ASSERT_EQ(app->Lock(false), 1);
  EXPECT_EQ(pick(ZIZUDODU_CMD_OPEN_WEB), 1);
  EXPECT_EQ(pick(ZIZUDODU_CMD_RECOVER_DELETED), 1);
  ASSERT_TRUE(PumpUntil([&] {
    MSG waiting{};
    return !PeekMessageW(&waiting, app->CloudBar()->Window(), WM_BAR_MENU_COMMAND, WM_BAR_MENU_COMMAND, PM_NOREMOVE);
  })) << "the window runs its queued commands";
  EXPECT_TRUE(opened.empty()) << "opened while locked";
  EXPECT_NE(main->SelectedTreeRow(), CTaveloDlg::kRowRecycle) << "turned while locked";
  app->Unlock();

  EXPECT_EQ(pick(ZIZUDODU_CMD_OPEN_WEB), 1);
  ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, std::vector<std::wstring>{L"https://svc.example/intf.php?sign=1&dest_addr=my"});
  EXPECT_EQ(pick(ZIZUDODU_CMD_RECOVER_DELETED), 1);
  EXPECT_TRUE(PumpUntil([&] { return main->SelectedTreeRow() == CTaveloDlg::kRowRecycle; }));
  EXPECT_TRUE(IsWindowVisible(main->GetHWND()));
  app->EndSession();
  CComSkinDialog::SetSkin(nullptr);
}

TEST(SessionHours, ADailyWindowMayRunOverMidnight) {
  const struct {
    int begin, end, hour;
    bool inside;
  } cases[] = {{22, 6, 23, true}, {22, 6, 5, true}, {22, 6, 6, false}, {22, 6, 21, false}, {22, 6, 22, true},
               {8, 18, 8, true},  {8, 18, 17, true}, {8, 18, 18, false}, {0, 24, 0, true},   {0, 24, 23, true}};
  for (const auto& c : cases) EXPECT_EQ(IsHourInWindow(c.begin, c.end, c.hour), c.inside) << c.begin << "-" << c.end << " at " << c.hour;
}

TEST_F(AppTest, HourWindowsAreCheckedStoredAndReadOncePerSession) {
  app->Config().SetUser(L"10001");
  CSessionState& state = app->State();
  EXPECT_TRUE(state.IsInAutoBackupHours(3)) << "the default window is the whole day";
  EXPECT_TRUE(state.SetAutoBackupHours(22, 6));
  EXPECT_TRUE(state.IsInAutoBackupHours(23));
  EXPECT_FALSE(state.IsInAutoBackupHours(21));
  for (const auto& [begin, end] : {std::pair{25, 3}, std::pair{4, 4}, std::pair{-1, 5}}) {
    EXPECT_FALSE(state.SetAutoSyncHours(begin, end)) << begin << "-" << end;
    EXPECT_FALSE(state.SetAutoBackupHours(begin, end)) << begin << "-" << end;
  }
  EXPECT_TRUE(state.IsInAutoBackupHours(23)) << "a refused pair changes nothing";
  // The next session reads the stored window; a stored pair that is not valid answers false.
  state.Reset();
  EXPECT_TRUE(state.IsInAutoBackupHours(5));
  EXPECT_FALSE(state.IsInAutoBackupHours(6));
  app->Config().SetAutoSyncBeginHour(7, 7);
  EXPECT_FALSE(state.IsInAutoSyncHours(7));
  app->Config().SetAutoSyncBeginHour(7, 9);
  EXPECT_TRUE(state.IsInAutoSyncHours(8)) << "an invalid pair is read again next time";
}

TEST_F(AppTest, FirstLoginDateFolderOrderVersionAndAlbumSwitch) {
  app->Config().SetUser(L"10001");
  CSessionState& state = app->State();
  const SYSTEMTIME jan31{2024, 1, 3, 31, 12, 0, 0, 0};
  state.EnsureFirstLoginDate(jan31);
  EXPECT_EQ(app->Config().GetFirstLoginDate(), CString(L"20240131"));
  app->Config().SetFirstLoginDate(L"20240101");
  state.EnsureFirstLoginDate(jan31);
  EXPECT_EQ(state.GetDaysSinceFirstLogin(jan31), 30);
  const SYSTEMTIME mar1{2024, 3, 5, 1, 0, 0, 0, 0};
  EXPECT_EQ(DaysSince(L"20240228", mar1), 2) << "a leap year";
  for (const wchar_t* bad : {L"", L"2024", L"2024ab01", L"20241340"}) EXPECT_EQ(DaysSince(bad, mar1), 0) << bad;

  int column = -1;
  bool ascending = true;
  state.GetFolderOrder(L"/", column, ascending);
  EXPECT_EQ(column, 0);
  EXPECT_FALSE(ascending);
  state.SetFolderOrder(L"/", 3, true);
  state.GetFolderOrder(L"/", column, ascending);
  EXPECT_EQ(column, 3);
  EXPECT_TRUE(ascending);

  EXPECT_FALSE(state.IsNewerVersionOffered(L"1.0.0.0")) << "nothing offered";
  state.SetOfferedVersion(L"1.2.0.0");
  EXPECT_TRUE(state.IsNewerVersionOffered(L"1.0.0.0"));
  state.SetOfferedVersion(L"0.9");
  EXPECT_TRUE(state.IsNewerVersionOffered(L"1.0.0.0")) << "compared once per process";

  const std::wstring ini = temp.Path("switch.ini");
  WritePrivateProfileStringW(L"switch", L"Vexaablum", L"1", ini.c_str());
  state.ReadAlbumSwitch(ini);
  EXPECT_TRUE(state.IsAlbumSwitchOn());
  WritePrivateProfileStringW(L"switch", L"Vexaablum", L"2", ini.c_str());
  state.ReadAlbumSwitch(ini);
  EXPECT_FALSE(state.IsAlbumSwitchOn());
  EXPECT_TRUE(IsAutoBackupFolderPath(L"/我的自动备份文件夹/a.txt"));
  EXPECT_FALSE(IsAutoBackupFolderPath(L"/备份/a.txt"));
}

// The suite's notify window: keeps the privilege results it is sent.
std::vector<SuitePrivilegeResult> g_suiteResults;
LRESULT SuiteWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data->dwData != kSuitePrivilegeResultCode || data->cbData != sizeof(SuitePrivilegeResult)) return 0;
    SuitePrivilegeResult record;
    std::memcpy(&record, data->lpData, sizeof record);
    g_suiteResults.push_back(record);
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A fresh suite window with no results yet.
HWND MakeSuiteWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &SuiteWindowProc;
  wc.lpszClassName = L"suite_notify_test";
  RegisterClassW(&wc);
  g_suiteResults.clear();
  return CreateWindowExW(0, L"suite_notify_test", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

TEST_F(AppTest, ALockedClientAnswersTheSuitesPrivilegeTaskAtOnceWithResultZero) {
  HWND suite = MakeSuiteWindow();
  ASSERT_NE(suite, nullptr);
  SuitePrivilegeTask task{};
  CopyToField(task.TaskId, 1024, L"t-1");
  task.UserTaskId = 0x1122334455667788LL;
  task.NotifyWindow = static_cast<int64_t>(reinterpret_cast<intptr_t>(suite));
  task.UserType = 1;
  CopyToField(task.szUserName, 1024, L"bob");

  FakeLogin login;
  login.logined = true;
  app->SetLoginManager(&login);
  SetEvent(app->ShowMainEvent());
  // Without a pending task nothing is reported.
  EXPECT_FALSE(app->ReportSuitePrivilegeResult(1));
  // Unlocked and signed in with the suite's account, the task waits for the claim.
  EXPECT_EQ(app->OnSuitePrivilegeRequest(task), 0);
  EXPECT_TRUE(app->SuitePrivilegePending());
  EXPECT_TRUE(g_suiteResults.empty());
  ASSERT_TRUE(app->ReportSuitePrivilegeResult(1));
  ASSERT_EQ(g_suiteResults.size(), 1u);
  EXPECT_EQ(g_suiteResults[0].UserTaskId, 0x1122334455667788LL);
  EXPECT_EQ(g_suiteResults[0].Result, 1);
  // The record's bytes: the user task id, the result, 272 zero bytes.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&g_suiteResults[0]);
  EXPECT_EQ(bytes[0], 0x88);
  EXPECT_EQ(bytes[7], 0x11);
  EXPECT_EQ(bytes[8], 1);
  for (size_t i = 16; i < 288; ++i) ASSERT_EQ(bytes[i], 0) << i;

  // Locked: the suite hears result 0 at once and no task stays pending.
  ASSERT_EQ(app->Lock(false), 1);
  g_suiteResults.clear();
  EXPECT_EQ(app->OnSuitePrivilegeRequest(task), 0);
  ASSERT_EQ(g_suiteResults.size(), 1u);
  EXPECT_EQ(g_suiteResults[0].Result, 0);
  EXPECT_FALSE(app->SuitePrivilegePending());
  app->Unlock();

  // A suite window that has gone is only logged.
  DestroyWindow(suite);
  app->OnSuitePrivilegeRequest(task);
  g_suiteResults.clear();
  EXPECT_FALSE(app->ReportSuitePrivilegeResult(1));
  EXPECT_TRUE(g_suiteResults.empty());
}

TEST_F(AppTest, ASuiteTaskForAnotherAccountAsksBeforeAndAnsweredNoReportsZero) {
  HWND suite = MakeSuiteWindow();
  ASSERT_NE(suite, nullptr);
  SuitePrivilegeTask task{};
  task.UserTaskId = 7;
  task.NotifyWindow = static_cast<int64_t>(reinterpret_cast<intptr_t>(suite));
  task.UserType = 1;
  CopyToField(task.szUserName, 1024, L"BOB");

  FakeLogin login;
  app->SetLoginManager(&login);
  // Nobody signed in: not taken.
  EXPECT_EQ(app->OnSuitePrivilegeRequest(task), static_cast<int>(E_FAIL));
  EXPECT_FALSE(app->SuitePrivilegePending());

  login.logined = true;
  SetEvent(app->ShowMainEvent());
  std::vector<std::wstring> asked;
  int answer = IDNO;
  app->SetQuestionBox([&](const std::wstring& text, const std::wstring& caption, UINT flags) {
    asked.push_back(caption);
    EXPECT_EQ(flags, 0x34u);
    EXPECT_NE(text.find(L"帐号不同"), std::wstring::npos);
    // A second task while the question is on screen is answered 0 and replaces nothing.
    SuitePrivilegeTask other = task;
    other.UserTaskId = 8;
    EXPECT_EQ(app->OnSuitePrivilegeRequest(other), 0);
    return answer;
  });
  // The same account in another letter case is taken without a question.
  EXPECT_EQ(app->OnSuitePrivilegeRequest(task), 0);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(app->SuitePrivilegePending());

  // Another account: asked; No reports result 0 for this task.
  CopyToField(task.szUserName, 1024, L"carol");
  EXPECT_EQ(app->OnSuitePrivilegeRequest(task), 0);
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"切换帐号"}));
  ASSERT_EQ(g_suiteResults.size(), 1u);
  EXPECT_EQ(g_suiteResults[0].UserTaskId, 7);
  EXPECT_EQ(g_suiteResults[0].Result, 0);
  EXPECT_FALSE(app->SuitePrivilegePending());
  // Yes: not taken here, nothing reported.
  answer = IDYES;
  EXPECT_EQ(app->OnSuitePrivilegeRequest(task), static_cast<int>(E_FAIL));
  EXPECT_EQ(g_suiteResults.size(), 1u);
  EXPECT_FALSE(app->SuitePrivilegePending());
  DestroyWindow(suite);
}

// The main window's net-disk tab holds the net-disk view, which lists the disk root; the
// binding's copy-in reaches the file worker through the application.
TEST_F(AppTest, TheNetDiskTabListsTheDiskRootAndACopyInRunsTheFileWorker) {
  dlgtest::UseDefaultSkin();
  SyncStatusRecord space = testing::Status(1);
  space.PutU64(SyncStatusRecord::kTotalSpace, 1000);
  space.PutU64(SyncStatusRecord::kUsedSpace, 100);
  space.PutU64(SyncStatusRecord::kFreeSpace, 900);
  space.PutU64(SyncStatusRecord::kLargestFile, 500);
  engine.status = space;
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const std::wstring root = temp.Path("engine/Cache/bob");

  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  HWND view = app->MainWindow()->ViewOf(CTaveloDlg::kTabNetDisk);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(app->MainWindow()->CurrentView(), view);
  ASSERT_TRUE(PumpUntil([&] { return engine.Count("ViewDirectory") == 2; }));
  EXPECT_EQ(engine.Last("ViewDirectory")->a, root);

  const std::wstring outside = temp.Path("outside/a.txt");
  testing::WriteFile(outside, "abc");
  app->Engine().CopyFilesIn({outside}, root, nullptr, app->MainWindow()->GetHWND());
  ASSERT_TRUE(PumpUntil([&] { return engine.Count("UploadOutside") == 1; }));
  EXPECT_EQ(engine.Last("UploadOutside")->b, outside);
  app->Engine().Stop();
}

// The shell's save and share copy the items into the mirror for the engine to upload (a
// share into its own folder there, made when the mirror lacks it), and a share's mirror
// paths wait on the main window for the share-link dialog; a locked client refuses both.
TEST_F(AppTest, ShellSaveAndShareCopyIntoTheMirrorAndAShareQueuesWhereTheItemsLand) {
  dlgtest::UseDefaultSkin();
  SyncStatusRecord space = testing::Status(1);  // room in the cloud for the copies
  space.PutU64(SyncStatusRecord::kTotalSpace, 1000);
  space.PutU64(SyncStatusRecord::kFreeSpace, 900);
  engine.status = space;
  FakeLogin login;
  login.logined = true;
  app->SetLoginManager(&login);
  ASSERT_NO_FATAL_FAILURE(SignIn());
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  std::vector<std::vector<std::wstring>> shared;
  app->MainWindow()->SetPendingShareOpener([&](HWND, const std::vector<std::wstring>& paths) { shared.push_back(paths); });
  std::wstring root = app->Engine().GetDiskRoot();
  while (!root.empty() && root.back() == L'/') root.pop_back();
  ASSERT_FALSE(root.empty());
  const std::wstring outside = temp.Path("outside/a.txt");
  testing::WriteFile(outside, "abc");
  auto copied = [&](size_t count) {
    return PumpUntil([&] { return engine.Count("UploadOutside") == static_cast<int>(count) && !app->Engine().IsCopyingIn(); });
  };

  EXPECT_EQ(app->OnShellCommand({outside}, 0), 0);
  EXPECT_TRUE(app->DropPending()) << "the view's saved-items notice is for this save";
  ASSERT_TRUE(copied(1));
  EXPECT_EQ(engine.Last("UploadOutside")->a, root + L"/a.txt") << "into the mirror's root";
  EXPECT_EQ(engine.Last("UploadOutside")->b, outside);
  EXPECT_TRUE(app->MainWindow()->PendingSharePaths().empty()) << "a save shares nothing";

  const std::wstring folder = root + L"/来自-电脑右键分享文件";
  ASSERT_FALSE(std::filesystem::exists(win::WideToUtf8(folder)));
  EXPECT_EQ(app->OnShellCommand({outside}, 1), 0);
  EXPECT_TRUE(std::filesystem::is_directory(win::WideToUtf8(folder)));
  EXPECT_EQ(app->MainWindow()->PendingSharePaths(), std::vector<std::wstring>{folder + L"/a.txt"});
  ASSERT_TRUE(copied(2));
  EXPECT_EQ(engine.Last("UploadOutside")->a, folder + L"/a.txt");
  EXPECT_EQ(engine.Last("UploadOutside")->b, outside);

  SetEvent(app->ShowMainEvent());
  ASSERT_EQ(app->Lock(false), 1);
  Told told;
  RecordExclamations(*app, told);
  EXPECT_EQ(app->OnShellCommand({outside}, 1), static_cast<long>(E_FAIL));
  EXPECT_EQ(app->OnShellCommand({outside}, 0), static_cast<long>(E_FAIL));
  EXPECT_EQ(told, (Told{
                      {L"您需要解锁Vexa云盘才能分享文件。", L"分享文件"}, {L"您需要解锁Vexa云盘才能保存文件。", L"保存文件"}}))
      << "the file manager's user is told why nothing happened";
  app->SetQuestionBox(nullptr);
  EXPECT_FALSE(app->Engine().IsCopyingIn()) << "nothing copied while locked";
  EXPECT_EQ(app->MainWindow()->PendingSharePaths(), std::vector<std::wstring>{folder + L"/a.txt"});
  EXPECT_TRUE(shared.empty()) << "the engine has not met the path yet";
  app->Unlock();
  app->EndSession();
  CComSkinDialog::SetSkin(nullptr);
}

// Answers the reward tasks' requests as the service would, on the user-interface thread.
struct ScriptedRewardChannel : netdisk::IRewardTaskChannel {
  bool IsLoggedIn() const override { return true; }
  bool Send(const std::string& method, const std::vector<std::pair<std::string, std::string>>&, HWND window,
            UINT message) override {
    sent->push_back(method);
    const std::string reply = method == "Task.getTasksInfo" ? list : std::string();
    return PostMessageW(window, message, 0, netdisk::MakeReplyBody(reply)) != FALSE;
  }
  std::vector<std::string>* sent = nullptr;
  std::string list;
};

TEST(RewardSummary, TheTasksButtonsTipAndPicture) {
  const struct {
    int open;
    bool shown;
    const wchar_t* tip;
    const wchar_t* image;
  } cases[] = {{0, false, L"所有奖励已拿到手", L"btn_task.png"},
               {-1, false, L"所有奖励已拿到手", L"btn_task.png"},
               {1, false, L"还有1个奖励未获得", L"btn_task_new.png"},
               {3, true, L"还有3个奖励未获得", L"btn_task.png"}};
  for (const auto& c : cases) {
    EXPECT_EQ(RewardButtonTip(c.open), c.tip) << c.open;
    EXPECT_STREQ(RewardButtonImage(c.open, c.shown), c.image) << c.open << c.shown;
  }
  EXPECT_EQ(CountOpenRewardTasks(nullptr), 0);
  EXPECT_FALSE(AreAllRewardTasksDone(nullptr));

  // Over the list the service answered: every reported task claimed is done, one open is
  // not, and a list with nothing reported is not done either.
  ScriptedRewardChannel channel;
  const struct {
    const char* reply;
    int open;
    bool done;
  } lists[] = {
      {R"(<response errno="0"><task task_id="118" state="2"/><task task_id="301" state="2"/></response>)", 0, true},
      {R"(<response errno="0"><task task_id="118" state="2"/><task task_id="301" state="0"/></response>)", 1, false},
      {R"(<response errno="0"><task task_id="999" state="2"/></response>)", 0, false},
  };
  for (const auto& l : lists) {
    netdisk::CRewardTaskMgr tasks(channel);
    ASSERT_TRUE(tasks.TakeTasksInfo(l.reply)) << l.reply;
    EXPECT_EQ(CountOpenRewardTasks(&tasks), l.open) << l.reply;
    EXPECT_EQ(AreAllRewardTasksDone(&tasks), l.done) << l.reply;
  }
}

// A reward channel that answers the privilege's reward command with a set reply.
struct PrivilegeRewardChannel : netdisk::IRewardTaskChannel {
  bool IsLoggedIn() const override { return true; }
  bool Send(const std::string& method, const std::vector<std::pair<std::string, std::string>>& params, HWND window,
            UINT message) override {
    if (method != "Task.reward") return PostMessageW(window, message, 0, netdisk::MakeReplyBody("")) != FALSE;
    claims.push_back(params.empty() ? std::string() : params[0].second);
    return sendWorks && PostMessageW(window, message, 0, netdisk::MakeReplyBody(reply)) != FALSE;
  }
  std::vector<std::string> claims;
  std::string reply;
  bool sendWorks = true;
};

// The suite's task for the signed-in account is claimed with the reward command once the
// main window is up; the reply tells the suite whether it was granted, a granted size becomes
// the account's pending prize, and a claim that cannot be sent is reported failed at once.
TEST_F(AppTest, ASuiteTaskOfTheSignedInAccountIsClaimedAndTheReplyToldToTheSuite) {
  dlgtest::UseDefaultSkin();
  HWND suite = MakeSuiteWindow();
  ASSERT_NE(suite, nullptr);
  PrivilegeRewardChannel* channel = nullptr;
  app->SetRewardChannelSource([&] {
    auto made = std::make_unique<PrivilegeRewardChannel>();
    channel = made.get();
    return made;
  });
  FakeLogin login;
  login.logined = true;
  app->SetLoginManager(&login);
  ASSERT_NO_FATAL_FAILURE(SignIn());
  SuitePrivilegeTask task{};
  CopyToField(task.TaskId, 1024, L"vip-7");
  task.UserTaskId = 99;
  task.NotifyWindow = static_cast<int64_t>(reinterpret_cast<intptr_t>(suite));
  task.UserType = login.AccountType();
  CopyToField(task.szUserName, 1024, login.AccountName());

  // Before the main window: the task waits; the window's coming claims it.
  EXPECT_EQ(app->OnSuitePrivilegeRequest(task), 0);
  EXPECT_TRUE(app->SuitePrivilegePending());
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  // The window's first show (by its show message) asks for the privilege refresh, which would
  // bring up the prize dialog (modal) here; it has a test of its own. Let the show happen first.
  HWND main = app->MainWindow() != nullptr ? app->MainWindow()->GetHWND() : nullptr;
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(main) != FALSE; }));
  app->AskPrivilegeRefresh(false);
  ASSERT_NE(channel, nullptr);
  channel->reply = "<response errno=\"0\" reward_size=\"1073741824\" reward_to_size=\"11811160064\"/>";
  const size_t spaceAsked = engine.Count("RefreshUserInfo");
  EXPECT_TRUE(app->CheckPendingSuitePrivilege());
  EXPECT_EQ(channel->claims, std::vector<std::string>{"vip-7"});
  ASSERT_TRUE(PumpUntil([&] { return !g_suiteResults.empty(); }));
  EXPECT_EQ(g_suiteResults.back().UserTaskId, 99);
  EXPECT_EQ(g_suiteResults.back().Result, 1);
  EXPECT_FALSE(app->SuitePrivilegePending());
  EXPECT_TRUE(app->PrivilegesRefreshed());
  EXPECT_EQ(app->RewardTasks()->GetPrizeEntry().taskId, netdisk::kPrizeEntryId);
  EXPECT_EQ(app->RewardTasks()->GetPrizeEntry().rewardSize, 1073741824);
  EXPECT_EQ(engine.Count("RefreshUserInfo"), spaceAsked + 1) << "the granted space: the account's space asked again";

  const struct {
    std::string reply;
    int result;
  } replies[] = {{"<response errno=\"23025\"/>", 1},  // granted before
                 {"<response errno=\"31001\"/>", 0},
                 {"", 0},  // no answer
                 {"<response errno=", 0}};
  for (const auto& r : replies) {
    SCOPED_TRACE(r.reply);
    g_suiteResults.clear();
    channel->reply = r.reply;
    EXPECT_EQ(app->OnSuitePrivilegeRequest(task), 0);
    ASSERT_TRUE(PumpUntil([&] { return !g_suiteResults.empty(); }));
    EXPECT_EQ(g_suiteResults.back().Result, r.result);
    EXPECT_FALSE(app->SuitePrivilegePending());
    EXPECT_EQ(engine.Count("RefreshUserInfo"), spaceAsked + 1) << "no space given";
  }

  // Not sent: the suite hears 0 at once.
  g_suiteResults.clear();
  channel->sendWorks = false;
  EXPECT_EQ(app->OnSuitePrivilegeRequest(task), 0);
  ASSERT_EQ(g_suiteResults.size(), 1u);
  EXPECT_EQ(g_suiteResults[0].Result, 0);
  EXPECT_FALSE(app->SuitePrivilegePending());

  // A pending task of another account met at the window's coming: reported failed, not claimed.
  channel->sendWorks = true;
  channel->claims.clear();
  g_suiteResults.clear();
  EXPECT_FALSE(app->CheckPendingSuitePrivilege()) << "nothing pending";
  // As a start by the suite leaves it (its command line's task).
  CopyToField(task.szUserName, 1024, L"carol");
  app->MutableFlags().task = task;
  app->MutableFlags().suiteTaskFlag = 1;
  EXPECT_TRUE(app->CheckPendingSuitePrivilege());
  EXPECT_TRUE(channel->claims.empty());
  ASSERT_EQ(g_suiteResults.size(), 1u);
  EXPECT_EQ(g_suiteResults[0].Result, 0);
  app->EndSession();
  DestroyWindow(suite);
}

// Takes the queued `message` of `window` off its queue; true when there was one.
bool TookQueued(HWND window, UINT message) {
  MSG queued{};
  bool any = false;
  while (PeekMessageW(&queued, window, message, message, PM_REMOVE)) any = true;
  return any;
}

// A privilege's reply refreshes the main window that asked for it at its first show (the
// view's prize check runs again, the tasks button too), granted space or not; granted space
// also lights the tasks button as news. A window that did not ask is left alone.
TEST_F(AppTest, APrivilegesReplyRefreshesTheMainWindowThatAskedAndGrantedSpaceLightsTheTasksButton) {
  app->SetRewardChannelSource([] { return std::make_unique<PrivilegeRewardChannel>(); });
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  EXPECT_TRUE(app->PrivilegeRefreshAsked()) << "the window's first show asks";
  const HWND main = app->MainWindow()->GetHWND();
  ASSERT_NE(app->MainWindow()->NetDiskView(), nullptr);
  const HWND view = app->MainWindow()->NetDiskView()->GetHWND();

  const struct {
    bool asked;
    const char* reply;
    bool listStillShown;  // the tasks button's "seen" mark after the reply
  } cases[] = {
      {true, "<response errno=\"0\" reward_size=\"1073741824\"/>", false},
      {true, "<response errno=\"23025\" reward_size=\"536870912\"/>", false},  // granted before
      {true, "<response errno=\"0\"/>", true},                                  // nothing granted
      {true, "<response errno=\"31001\" reward_size=\"1073741824\"/>", true},  // refused
      {false, "<response errno=\"0\" reward_size=\"1073741824\"/>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    SCOPED_TRACE(c.asked);
    // Nothing is dispatched here: the prize check would bring up its modal dialog.
    TookQueued(main, netdisk::WM_UPDATE_TASK_BUTTON);
    TookQueued(view, netdisk::WM_START_PRIZE_TIMER);
    app->AskPrivilegeRefresh(c.asked);
    app->SetNewHandTaskListShown(true);
    app->RefreshPrivileges(c.reply);
    EXPECT_EQ(app->NewHandTaskListShown(), c.listStillShown);
    EXPECT_EQ(TookQueued(main, netdisk::WM_UPDATE_TASK_BUTTON), c.asked);
    EXPECT_EQ(TookQueued(view, netdisk::WM_START_PRIZE_TIMER), c.asked);
    EXPECT_TRUE(app->PrivilegesRefreshed());
  }
  app->EndSession();
}

// At the program's end a privilege task still pending is released: the suite hears 0 once
// (not silence), and an end with nothing pending sends nothing.
TEST_F(AppTest, TheProgramsEndReleasesAPendingPrivilegeTaskWithResultZero) {
  HWND suite = MakeSuiteWindow();
  ASSERT_NE(suite, nullptr);
  SuitePrivilegeTask task{};
  CopyToField(task.TaskId, 1024, L"vip-9");
  task.UserTaskId = 4242;
  task.NotifyWindow = static_cast<int64_t>(reinterpret_cast<intptr_t>(suite));
  task.UserType = 1;
  app->MutableFlags().task = task;
  app->MutableFlags().suiteTaskFlag = 1;
  app->ExitInstance();
  ASSERT_EQ(g_suiteResults.size(), 1u);
  EXPECT_EQ(g_suiteResults[0].UserTaskId, 4242);
  EXPECT_EQ(g_suiteResults[0].Result, 0);
  EXPECT_FALSE(app->SuitePrivilegePending());
  app->ExitInstance();
  EXPECT_EQ(g_suiteResults.size(), 1u) << "released once";
  DestroyWindow(suite);
}

// Another process of the user can post the session window's messages with numbers of its
// own (say, one that is an address in this process): only records this process handed out
// are taken; the rest do nothing.
TEST_F(AppTest, TheSessionWindowTakesOnlyRecordsThisProcessHandedOutNotPostedAddresses) {
  ASSERT_TRUE(app->CreateSessionWindow());
  const HWND session = app->SessionWindow();
  std::vector<std::wstring> uploads;
  app->SetGroupUploadRunner([&](const std::vector<std::wstring>& paths, const std::wstring&, bool) {
    uploads.insert(uploads.end(), paths.begin(), paths.end());
  });
  std::string granted = "<response errno=\"0\" reward_size=\"1073741824\"/>";
  DroppedUploadRecord drop{L"/x", L"/group/z"};
  VideoPlayRecord play{L"/v", L"http://v", L"v", 1};
  ASSERT_TRUE(PostMessageW(session, WM_REFRESH_PRIVILEGES, 0, reinterpret_cast<LPARAM>(&granted)));
  ASSERT_TRUE(PostMessageW(session, WM_UPLOAD_DROPPED, reinterpret_cast<WPARAM>(&drop), 0));
  ASSERT_TRUE(PostMessageW(session, WM_PLAY_URL_READY, reinterpret_cast<WPARAM>(&play), 0));
  ASSERT_TRUE(PostMessageW(session, WM_UPLOAD_DROPPED, 0x7fff1234, 0));
  MSG m{};
  while (PeekMessageW(&m, session, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_FALSE(app->PrivilegesRefreshed());
  EXPECT_TRUE(uploads.empty());

  // The same messages with the numbers this process handed out are taken, once.
  const LPARAM reply = netdisk::MakeReplyBody(granted);
  const std::uintptr_t handed =
      PostedRecords<DroppedUploadRecord>::Hand(std::make_unique<DroppedUploadRecord>(drop));
  ASSERT_TRUE(PostMessageW(session, WM_REFRESH_PRIVILEGES, 0, reply));
  ASSERT_TRUE(PostMessageW(session, WM_UPLOAD_DROPPED, static_cast<WPARAM>(handed), 0));
  ASSERT_TRUE(PostMessageW(session, WM_UPLOAD_DROPPED, static_cast<WPARAM>(handed), 0));
  while (PeekMessageW(&m, session, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_TRUE(app->PrivilegesRefreshed());
  EXPECT_EQ(uploads, std::vector<std::wstring>{L"/x"});
}

// The application owns the session's reward tasks: the net-disk view asks through it, the
// application's queries and the tasks button read the same list, and it goes with the
// session.
TEST_F(AppTest, TheSessionsRewardTasksAreTheApplicationsAndTheViewAndTheTasksButtonReadThem) {
  dlgtest::UseDefaultSkin();
  std::vector<std::string> sent;
  app->SetRewardChannelSource([&] {
    auto channel = std::make_unique<ScriptedRewardChannel>();
    channel->sent = &sent;
    channel->list =
        "<response errno=\"0\"><task task_id=\"118\" state=\"2\" reward_size=\"2147483648\"/>"
        "<task task_id=\"301\" state=\"0\" reward_size=\"1073741824\"/><task task_id=\"305\" state=\"0\"/>"
        "<task task_id=\"999\" state=\"0\"/></response>";
    return channel;
  });
  EXPECT_EQ(app->RewardTasks(), nullptr) << "no session yet";
  ASSERT_NO_FATAL_FAILURE(SignIn());

  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  ASSERT_NE(app->RewardTasks(), nullptr);
  ASSERT_NE(app->MainWindow()->NetDiskView(), nullptr);
  EXPECT_EQ(app->MainWindow()->NetDiskView()->RewardTasks(), app->RewardTasks()) << "the view has no manager of its own";
  ASSERT_TRUE(PumpUntil([&] { return app->CountOpenRewardTasks() == 2; }));
  EXPECT_EQ(sent.front(), "Task.getTasksInfo");

  std::vector<netdisk::RewardTaskEntry> reported;
  ASSERT_TRUE(app->GetRewardTasks(reported));
  std::vector<int> ids;
  for (const auto& e : reported) ids.push_back(e.taskId);
  EXPECT_EQ(ids, (std::vector<int>{118, 301, 305})) << "the unknown task 999 is left out";
  EXPECT_FALSE(app->AreAllRewardTasksDone());
  netdisk::RewardTaskEntry found;
  ASSERT_TRUE(app->FindRewardTask(118, found));
  EXPECT_EQ(found.state, netdisk::kTaskStateClaimed);
  EXPECT_EQ(found.rewardSize, 2147483648LL);
  EXPECT_FALSE(app->FindRewardTask(999, found));

  // The tasks button tells how many rewards remain; opening the list marks it shown.
  const HWND main = app->MainWindow()->GetHWND();
  SendMessageW(main, netdisk::WM_UPDATE_TASK_BUTTON, 1, 0);
  auto* button = dynamic_cast<CUIButton*>(app->MainWindow()->GetControl(CTaveloDlg::kTasks));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_EQ(std::wstring(button->GetToolTip().GetData()), L"还有2个奖励未获得");
  EXPECT_FALSE(app->NewHandTaskListShown());
  dlgtest::Click(*app->MainWindow(), CTaveloDlg::kTasks);
  EXPECT_TRUE(app->NewHandTaskListShown());

  // The end of all transfers claims 301 once an upload went up from the view, not before.
  CDlgNetDisk& view = *app->MainWindow()->NetDiskView();
  const size_t before = sent.size();
  PostMessageW(main, WM_TASK_STATUS, kTaskStatusFinished, 0);
  for (int i = 0; i < 20; ++i) dlgtest::PumpOnce();
  EXPECT_EQ(sent.size(), before) << "no upload from the view";
  view.NoteUploadStarted();
  PostMessageW(main, WM_TASK_STATUS, kTaskStatusFinished, 0);
  ASSERT_TRUE(PumpUntil([&] { return sent.size() == before + 1; }));
  EXPECT_EQ(sent.back(), "Task.reward");
  ASSERT_TRUE(PumpUntil([&] { return app->RewardTasks()->GetTaskStatus(301) == netdisk::kTaskStateFailed; }))
      << "the scripted service answers nothing: the claim fails";
  // The installer shown from the album page: the list is asked again.
  app->MainWindow()->OnPhoneInstallerClosed();
  ASSERT_TRUE(PumpUntil([&] { return sent.size() == before + 2; }));
  EXPECT_EQ(sent.back(), "Task.getTasksInfo");

  app->EndSession();
  EXPECT_EQ(app->RewardTasks(), nullptr);
  EXPECT_EQ(app->CountOpenRewardTasks(), 0);
  CComSkinDialog::SetSkin(nullptr);
}

// The binding's new-document templates are the shell's "新建" entries; a document is made
// only from an entry the shell has, and never over a file that is there.
TEST_F(AppTest, NewDocumentTemplatesAreTheShellsEntriesAndMakeOnlyNewFiles) {
  const std::vector<NewDocumentTemplate> templates = app->NewDocumentTemplates();
  ASSERT_FALSE(templates.empty());
  EXPECT_EQ(templates[0].typeName, L"文本文档");
  EXPECT_EQ(templates[0].extension, L".txt");
  EXPECT_TRUE(templates[0].templateName.empty());  // named "新建文本文档" by the binding
  const std::wstring made = temp.Path("新建文本文档.txt");
  ASSERT_TRUE(app->CreateFromTemplate(made, templates[0]));
  ASSERT_TRUE(std::filesystem::exists(win::WideToUtf8(made)));
  EXPECT_EQ(std::filesystem::file_size(win::WideToUtf8(made)), 0u);
  { std::ofstream(win::WideToUtf8(made)) << "kept"; }
  EXPECT_FALSE(app->CreateFromTemplate(made, templates[0]));
  EXPECT_EQ(std::filesystem::file_size(win::WideToUtf8(made)), 4u);
  const std::wstring stranger = temp.Path("x.zzz");
  EXPECT_FALSE(app->CreateFromTemplate(stranger, {L"没有这种文档", L"", L".zzz"}));
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(stranger)));
}

// A double click on the floating window, as the mouse gives it, brings the hidden main
// window up.
TEST_F(AppTest, ADoubleClickOnTheFloatingWindowShowsTheMainWindow) {
  CTaveloDlg* window = SignInAndShowMainWindow();
  ASSERT_NE(window, nullptr);
  const HWND main = window->GetHWND();
  ShowWindow(main, SW_HIDE);
  ASSERT_NE(app->Floating(), nullptr);
  app->ShowSuspension(true, false);
  const HWND floating = app->Floating()->GetHWND();
  ASSERT_TRUE(IsWindowVisible(floating));
  const RECT body = app->Floating()->GetControl(CDlgSuspension::kBody)->GetPos();
  ASSERT_TRUE(DoubleClickThroughTheWindow(floating, (body.left + body.right) / 2, (body.top + body.bottom) / 2));
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main) != FALSE; })) << "the main window stays hidden";
  app->EndSession();
}

// The tour's entry buttons reach the window that skyintro.xml names: each brings the main
// window up on its feature.
TEST_F(AppTest, TheToursEntryButtonsTurnTheMainWindowToTheirFeature) {
  CTaveloDlg* window = SignInAndShowMainWindow();
  ASSERT_NE(window, nullptr);
  const HWND main = window->GetHWND();
  CNotifyMsgWndAfterLogined afterLogin;
  ASSERT_TRUE(afterLogin.Create(app.get()));
  const HWND target = FindWindowW(kAfterLoginWindowClass, nullptr);
  ASSERT_NE(target, nullptr);
  const struct {
    int entry, view;  // the view shown: a tab's or a row's
  } cases[] = {{3, CTaveloDlg::kTabPictureBackup},
               {4, CTaveloDlg::kRowSafeBox},
               {2, CTaveloDlg::kRowMyShares},
               {1, CTaveloDlg::kTabNetDisk}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    ShowWindow(main, SW_HIDE);
    DWORD_PTR reply = 0;
    SendMessageTimeoutW(target, WM_TOUR_ENTRY, c.entry, 0, SMTO_NORMAL, 100, &reply);  // as skyintro sends it
    EXPECT_EQ(reply, 1u);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(main) != FALSE && window->CurrentKey() == c.view; }))
        << window->CurrentKey();
  }
  DWORD_PTR reply = 7;
  SendMessageTimeoutW(target, WM_TOUR_ENTRY, 9, 0, SMTO_NORMAL, 100, &reply);
  EXPECT_EQ(reply, 0u) << "no such feature";
  afterLogin.Destroy();
  app->EndSession();
}

// A page the user asks for that cannot open is told: the feedback button clicked on the main
// window when no browser takes the page (the desktop's opener fails), a help key for which the
// service gave no address; a page that opened is not.
TEST_F(AppTest, APageNoBrowserTookOrWithoutAnAddressIsToldToTheUser) {
  CTaveloDlg* window = SignInAndShowMainWindow();
  ASSERT_NE(window, nullptr);
  const HWND main = window->GetHWND();
  std::vector<std::wstring> told;
  app->SetQuestionBox([&](const std::wstring& text, const std::wstring&, UINT) {
    told.push_back(text);
    return IDOK;
  });
  setenv("SUITE_OPEN_COMMAND", "true", 1);  // an opener that hands the page on
  EXPECT_TRUE(app->OpenServicePage(L"https://example.com/opened"));
  setenv("SUITE_OPEN_COMMAND", "false", 1);  // no browser takes it
  const RECT button = window->GetControl(CTaveloDlg::kFeedback)->GetPos();
  dlgtest::ClickThroughLoop(main, QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2),
                            Qt::LeftButton, [this](MSG& m) { return app->PreTranslateSessionMessage(&m); });
  ASSERT_TRUE(PumpUntil([&] { return !told.empty(); })) << "nothing said";
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(L"没有浏览器"), std::wstring::npos) << win::WideToUtf8(told[0]);
  EXPECT_NE(told[0].find(FeedbackAddressOf(app->Config())), std::wstring::npos) << "the address to copy";
  // The stand-in engine has no address for the help key.
  EXPECT_FALSE(app->OpenServicePage(L"help"));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[1].find(L"没有给出它的地址"), std::wstring::npos) << win::WideToUtf8(told[1]);
  // A page whose address carries the sign-in (a jump page's token and signature) is told
  // without its address.
  EXPECT_TRUE(app->OpenServicePage(L"https://example.com/intf.php?method=User.loginJump&token=T0KEN&sign=S1GN"));
  ASSERT_TRUE(PumpUntil([&] { return told.size() == 3; })) << "nothing said";
  EXPECT_NE(told[2].find(L"没有浏览器"), std::wstring::npos) << win::WideToUtf8(told[2]);
  EXPECT_EQ(told[2].find(L"T0KEN"), std::wstring::npos) << win::WideToUtf8(told[2]);
  EXPECT_EQ(told[2].find(L"S1GN"), std::wstring::npos) << win::WideToUtf8(told[2]);
  unsetenv("SUITE_OPEN_COMMAND");
  app->EndSession();
}

// A page whose address carries the sign-in goes to the browser only as a page of the
// client's own; when that page cannot be written (a file stands where its folder goes), the
// level button clicked on the main window tells the user so, names no missing browser and
// starts none.
TEST_F(AppTest, APageForTheBrowserThatCannotBeWrittenIsToldAsSuchAndStartsNoBrowser) {
  engine.jumpAddress = L"https://example.com/intf.php?method=User.loginJump&token=T0KEN&sign=S1GN";
  engine.status.PutU32(SyncStatusRecord::kLevel, 3);  // the level button shows the user's level
  CTaveloDlg* window = SignInAndShowMainWindow();
  ASSERT_NE(window, nullptr);
  std::vector<std::wstring> told;
  app->SetQuestionBox([&](const std::wstring& text, const std::wstring&, UINT) {
    told.push_back(text);
    return IDOK;
  });
  // The browser stand-in leaves a mark when it is started.
  const std::filesystem::path opened = win::WideToUtf8(temp.Path("browser-started"));
  const std::filesystem::path opener = win::WideToUtf8(temp.Path("browser.sh"));
  std::ofstream(opener) << "#!/bin/sh\ntouch '" << opened.string() << "'\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const std::filesystem::path pages = win::WideToUtf8(ServicePageFolder());
  ASSERT_FALSE(pages.empty());
  // The runtime folder is the test program's: the case leaves it as it found it.
  struct Restore {
    std::filesystem::path pages;
    ~Restore() {
      std::error_code ec;
      std::filesystem::remove(pages, ec);
      unsetenv("SUITE_OPEN_COMMAND");
    }
  } restore{pages};
  setenv("SUITE_OPEN_COMMAND", opener.c_str(), 1);
  std::error_code ec;
  std::filesystem::remove_all(pages, ec);
  std::ofstream(pages) << "in the way";

  CUIControl* button = window->GetControl(CTaveloDlg::kLevel);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return button->IsVisible() && button->IsEnabled(); })) << "no level button";
  const RECT level = button->GetPos();
  dlgtest::ClickThroughLoop(window->GetHWND(), QPoint((level.left + level.right) / 2, (level.top + level.bottom) / 2),
                            Qt::LeftButton, [this](MSG& m) { return app->PreTranslateSessionMessage(&m); });
  ASSERT_TRUE(PumpUntil([&] { return !told.empty(); })) << "nothing said";
  std::filesystem::remove(pages, ec);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], kPageNotPreparedText);
  EXPECT_EQ(told[0].find(L"没有浏览器"), std::wstring::npos) << win::WideToUtf8(told[0]);
  EXPECT_EQ(told[0].find(L"T0KEN"), std::wstring::npos) << win::WideToUtf8(told[0]);
  EXPECT_FALSE(std::filesystem::exists(opened)) << "a browser was started";

  // With the folder writable again the same button hands the browser the page.
  dlgtest::ClickThroughLoop(window->GetHWND(), QPoint((level.left + level.right) / 2, (level.top + level.bottom) / 2),
                            Qt::LeftButton, [this](MSG& m) { return app->PreTranslateSessionMessage(&m); });
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(opened); })) << "no browser was started";
  EXPECT_EQ(told.size(), 1u);
  app->EndSession();
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

HWND PlainWindow() {
  WNDCLASSW wc{};
  if (!GetClassInfoW(nullptr, L"AppTestPlain", &wc)) {
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"AppTestPlain";
    RegisterClassW(&wc);
  }
  return CreateWindowExW(0, L"AppTestPlain", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Whether another window could have the combination now (it is given back at once).
bool Free(UINT modifiers, UINT vk) {
  HWND probe = PlainWindow();
  const bool free = RegisterHotKey(probe, 1, modifiers, vk) != FALSE;
  DestroyWindow(probe);
  return free;
}

TEST_F(AppTest, TheLockHotKeyRegistersTheFlagsModifiersAndIsStoredOnlyWhenItCouldBeHad) {
  app->Config().SetUser(L"10001");
  HWND main = PlainWindow();
  // The stored key by default: Ctrl+Alt+\.
  EXPECT_EQ(app->Config().GetLockHotKeyVCode(), 220);
  EXPECT_EQ(app->Config().GetLockHotKeyFlag(), 6);
  EXPECT_EQ(app->GetLockHotKeyName(), L"Ctrl+Alt+\\");

  // No key or no flags: nothing registered.
  EXPECT_FALSE(app->RegisterLockHotKey(main, 0, HOTKEYF_CONTROL, false));
  EXPECT_FALSE(app->RegisterLockHotKey(main, 'L', 0, true));
  EXPECT_FALSE(app->IsLockHotKeyRegistered());

  // Shift and control: MOD_CONTROL | MOD_SHIFT, stored, and read control, shift, the key.
  ASSERT_TRUE(app->RegisterLockHotKey(main, 'L', HOTKEYF_SHIFT | HOTKEYF_CONTROL, false));
  EXPECT_TRUE(app->IsLockHotKeyRegistered());
  EXPECT_FALSE(Free(MOD_CONTROL | MOD_SHIFT, 'L'));
  EXPECT_TRUE(Free(MOD_CONTROL, 'L'));
  EXPECT_EQ(app->Config().GetLockHotKeyVCode(), 'L');
  EXPECT_EQ(app->Config().GetLockHotKeyFlag(), 3);
  EXPECT_EQ(app->GetLockHotKeyName(), L"Ctrl+Shift+L");

  // The stored key again without force is taken as registered; with force it is made anew.
  UnregisterHotKey(main, CTaveloDlg::kLockHotKeyId);  // behind the application's back
  EXPECT_TRUE(app->RegisterLockHotKey(main, 'L', 3, false));
  EXPECT_TRUE(Free(MOD_CONTROL | MOD_SHIFT, 'L')) << "not registered again";
  EXPECT_TRUE(app->RegisterLockHotKey(main, 'L', 3, true));
  EXPECT_FALSE(Free(MOD_CONTROL | MOD_SHIFT, 'L'));

  // A combination someone else holds: refused, the stored key stays, nothing registered.
  HWND other = PlainWindow();
  ASSERT_TRUE(RegisterHotKey(other, 5, MOD_ALT, 'K'));
  EXPECT_FALSE(app->RegisterLockHotKey(main, 'K', HOTKEYF_ALT, true));
  EXPECT_FALSE(app->IsLockHotKeyRegistered());
  EXPECT_EQ(app->Config().GetLockHotKeyVCode(), 'L');
  EXPECT_EQ(app->Config().GetLockHotKeyFlag(), 3);
  // ...and the stored key without force is tried again, as it is not registered now.
  EXPECT_TRUE(app->RegisterLockHotKey(main, 'L', 3, false));
  EXPECT_TRUE(app->IsLockHotKeyRegistered());

  EXPECT_TRUE(app->UnregisterLockHotKey(main));
  EXPECT_FALSE(app->IsLockHotKeyRegistered());
  EXPECT_TRUE(Free(MOD_CONTROL | MOD_SHIFT, 'L'));
  DestroyWindow(other);
  DestroyWindow(main);
}

TEST(LockHotKeyText, ModifiersInTheirOrderThenTheKeyWithItsExtendedName) {
  const struct {
    UINT vk, flags;
    const wchar_t* text;
  } cases[] = {
      {220, 6, L"Ctrl+Alt+\\"},
      {0, 0, L""},
      {'L', HOTKEYF_SHIFT | HOTKEYF_CONTROL, L"Ctrl+Shift+L"},
      {'A', HOTKEYF_ALT | HOTKEYF_SHIFT | HOTKEYF_CONTROL, L"Ctrl+Shift+Alt+A"},
      {VK_INSERT, HOTKEYF_CONTROL | HOTKEYF_EXT, L"Ctrl+Insert"},
      {VK_INSERT, HOTKEYF_CONTROL, L"Ctrl+Num 0"},
      {VK_F1 + 11, HOTKEYF_ALT, L"Alt+F12"},
      {0xE8, HOTKEYF_CONTROL, L"Ctrl+"},  // a key without a name
  };
  for (const auto& c : cases) EXPECT_EQ(CTaveloApp::GetHotKeyText(c.vk, c.flags), c.text) << c.vk << "/" << c.flags;
  EXPECT_EQ(CTaveloApp::GetKeyName(VK_CONTROL, true), L"Right Ctrl");
  EXPECT_EQ(CTaveloApp::GetKeyName(VK_MENU, false), L"Alt");
}

// The session's main window takes the stored hot key when the engine is ready; a press of
// it in any of the client's windows locks the client, and the idle time set from the
// settings locks it too.
TEST_F(AppTest, TheHotKeyPressedAnywhereAndTheIdleTimeLockTheSignedInClient) {
  win::ManualClock clock(300000);
  FakeLogin login;
  app->SetLoginManager(&login);
  app->Config().SetUser(L"10001");
  ASSERT_TRUE(app->CreateSessionWindow());
  SetEvent(app->ShowMainEvent());  // signed in
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  CDlgLock lock(app.get(), [](const std::wstring&) { return true; });
  app->SetLockScreen(&lock);
  const HWND main = app->MainWindow()->GetHWND();
  ASSERT_TRUE(PumpUntil([&] { return app->IsLockHotKeyRegistered(); })) << "the window hears that the engine is ready";
  EXPECT_TRUE(app->MainWindow()->LockMenuText().ends_with(L"\tCtrl+Alt+\\"));

  // The press, as the display delivers it to the floating window.
  ASSERT_NE(app->Floating(), nullptr);
  app->ShowSuspension(true, false);
  QWidget* floating = win::WidgetOf(app->Floating()->GetHWND());
  ASSERT_NE(floating, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Backslash, Qt::ControlModifier | Qt::AltModifier);
  QApplication::sendEvent(floating, &press);
  PumpUntil([] { return true; });
  EXPECT_FALSE(app->IsLocked()) << "a moment later";
  clock.Advance(100);
  ASSERT_TRUE(PumpUntil([&] { return app->IsLocked(); }));
  EXPECT_FALSE(IsWindowVisible(main));
  app->Unlock();
  PumpUntil([] { return true; });

  // One minute without input locks; the check follows the setting without a restart.
  app->SetAutoLockMinutes(1);
  EXPECT_EQ(app->GetAutoLockPeriod(), 60000);
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(floating->mapToGlobal(QPoint(5, 5))), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(floating, &move);
  for (int second = 0; second < 60; ++second) {
    clock.Advance(1000);
    PumpUntil([] { return true; });
  }
  EXPECT_FALSE(app->IsLocked());
  clock.Advance(1000);
  ASSERT_TRUE(PumpUntil([&] { return app->IsLocked(); }));
  app->Unlock();
  app->SetAutoLockMinutes(0);
  for (int second = 0; second < 70; ++second) {
    clock.Advance(1000);
    PumpUntil([] { return true; });
  }
  EXPECT_FALSE(app->IsLocked());

  // The session's end gives the key back.
  app->SetLockScreen(nullptr);
  app->EndSession();
  EXPECT_TRUE(Free(MOD_CONTROL | MOD_ALT, VK_OEM_5));
}

// The lock item of the menus follows the lock: the skin's texts, and without a skin the
// built-in ones (an unlock item never offers to lock).
TEST_F(AppTest, TheLockItemReadsTheSkinsLockOrUnlockText) {
  struct Case {
    bool skin, locked;
    std::wstring text;
  } cases[] = {
      {true, false, L"锁定"},
      {true, true, L"解锁"},
      {false, false, L"锁定云盘(&L)"},
      {false, true, L"解锁云盘(&L)"},
  };
  // Without a skin of their own the windows read the process's manager, which other cases
  // of the process may have loaded already: an empty one stands for "no skin" here.
  CSkinManager none;
  for (const Case& c : cases) {
    if (c.skin) dlgtest::UseDefaultSkin();
    else CComSkinDialog::SetSkin(&none);
    app->SetLocked(c.locked);
    EXPECT_EQ(app->GetLockMenuText(), c.text) << c.skin << "/" << c.locked;
  }
  CComSkinDialog::SetSkin(nullptr);
}

// The main window of a session in the default skin, the login's window not needed.
void OpenMainWindowAlone(CTaveloApp& app, FakeLogin& login) {
  dlgtest::UseDefaultSkin();
  app.SetLoginManager(&login);
  app.Config().SetUser(L"10001");
  ASSERT_TRUE(app.CreateSessionWindow());
  SetEvent(app.ShowMainEvent());
  app.EnableMainWindow(true);
  ASSERT_TRUE(app.OpenMainWindow());
}

// The two tips over the main window: each is made once and again when its window went,
// keeps its place relative to the window's client area as the window moves, and is
// forgotten when its window goes. The second never closes by itself and tells the main
// window of a click.
TEST_F(AppTest, TheTipsFollowTheMainWindowAndAreMadeAnewOnceClosed) {
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindowAlone(*app, login));
  const HWND main = app->MainWindow()->GetHWND();
  SetWindowPos(main, nullptr, 100, 80, 960, 640, SWP_NOZORDER | SWP_NOACTIVATE);
  PumpUntil([] { return true; });
  POINT origin{0, 0};
  ClientToScreen(main, &origin);
  EXPECT_FALSE(app->IsComTipVisible());

  ComTipLook look;
  look.notifyWindow = main;
  ASSERT_TRUE(app->ShowComTip(L"first", origin.x + 300, origin.y + 40, 158, 20, 0, look));
  ASSERT_TRUE(app->ShowComTip2(L"<a>second</a>", origin.x + 10, origin.y + 120, 200, 20));
  CDlgComTip* first = app->TipWindow(0);
  CDlgComTip* second = app->TipWindow(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const HWND firstWindow = first->GetHWND(), secondWindow = second->GetHWND();
  EXPECT_TRUE(app->IsComTipVisible());
  EXPECT_EQ(GetWindow(firstWindow, GW_OWNER), main);
  EXPECT_EQ(second->GetAutoCloseMs(), -1) << "the second stays until clicked";
  POINT offset{};
  ASSERT_TRUE(app->TipOffset(firstWindow, offset));
  EXPECT_EQ(offset.x, 300);
  EXPECT_EQ(offset.y, 40);
  ASSERT_TRUE(app->TipOffset(secondWindow, offset));
  EXPECT_EQ(offset.x, 10);
  EXPECT_EQ(offset.y, 120);

  // The window moves: the tips move along, without a change of size.
  SetWindowPos(main, nullptr, 250, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpUntil([] { return true; });
  POINT moved{0, 0};
  ClientToScreen(main, &moved);
  ASSERT_NE(moved.x, origin.x);
  for (const auto& [window, x, y, width] : {std::tuple{firstWindow, 300, 40, 158}, std::tuple{secondWindow, 10, 120, 200}}) {
    RECT at{};
    ASSERT_TRUE(GetWindowRect(window, &at));
    EXPECT_EQ(at.left, moved.x + x);
    EXPECT_EQ(at.top, moved.y + y);
    EXPECT_EQ(at.right - at.left, width);
  }

  // A click on the second is told to the main window (which opens the notice page).
  SendMessageW(secondWindow, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  MSG m{};
  EXPECT_TRUE(PeekMessageW(&m, main, WM_SHOW_NOTICE, WM_SHOW_NOTICE, PM_REMOVE));

  // The first's window goes: it is forgotten, and the next tip is a new one.
  DestroyWindow(firstWindow);
  EXPECT_FALSE(app->TipOffset(firstWindow, offset));
  EXPECT_FALSE(app->IsComTipVisible());
  ASSERT_TRUE(app->ShowComTip(L"again", moved.x + 5, moved.y + 5, 100, 20, 0, look));
  ASSERT_NE(app->TipWindow(0)->GetHWND(), nullptr);
  EXPECT_TRUE(app->IsComTipVisible());
  EXPECT_TRUE(app->TipOffset(app->TipWindow(0)->GetHWND(), offset));
  EXPECT_EQ(offset.x, 5);

  // The session's end takes the tips with the window.
  const HWND last = app->TipWindow(0)->GetHWND();
  app->EndSession();
  EXPECT_EQ(app->TipWindow(0), nullptr);
  EXPECT_EQ(app->TipWindow(1), nullptr);
  EXPECT_FALSE(IsWindow(last));
  EXPECT_FALSE(app->TipOffset(last, offset));
  CComSkinDialog::SetSkin(nullptr);
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

// A cloud move or copy the net-disk view asks of the binding runs the operation's dialog: the
// items reach the engine (a move as its cloud path into the cloud folder, a copy between mirror
// paths) and the dialog ends with the engine's replies.
TEST_F(AppTest, CloudMovesAndCopiesRunTheOperationDialogAndReachTheEngine) {
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  const std::wstring root = app->Engine().GetDiskRoot();
  skyapi::SyncStatusRecord status = testing::Status(1);
  status.PutU64(skyapi::SyncStatusRecord::kTotalSpace, 1 << 30);
  status.PutU64(skyapi::SyncStatusRecord::kUsedSpace, 1);
  status.PutU64(skyapi::SyncStatusRecord::kFreeSpace, 1 << 29);
  engine.status = status;
  engine.Know(root + L"/docs", skyapi::kItemSynced, true);
  engine.Know(root + L"/docs/a.txt");
  engine.Know(root + L"/docs/b.txt");
  engine.Know(root + L"/target", skyapi::kItemSynced, true);
  engine.answerFileOps = true;
  int modalWhileRunning = 0;
  engine.onFileOp = [&] { modalWhileRunning += app->IsModalDialogActive() ? 1 : 0; };
  const HWND view = app->MainWindow()->ViewOf(CTaveloDlg::kTabNetDisk);
  ASSERT_NE(view, nullptr);

  app->Engine().CopyFilesInEx({root + L"/docs/a.txt"}, root + L"/target", nullptr, view);
  ASSERT_EQ(engine.Count("MoveItem"), 1u);
  EXPECT_EQ(engine.Last("MoveItem")->a, L"/docs/a.txt");
  EXPECT_EQ(engine.Last("MoveItem")->b, L"/target");
  app->Engine().CopyFilesInWithProgress({root + L"/docs/b.txt"}, root + L"/target", nullptr, view);
  ASSERT_EQ(engine.Count("CopyItem"), 1u);
  EXPECT_EQ(engine.Last("CopyItem")->a, root + L"/docs/b.txt");
  EXPECT_EQ(engine.Last("CopyItem")->b, root + L"/target/b.txt");
  EXPECT_TRUE(IsWindowEnabled(app->MainWindow()->GetHWND())) << "the main window is usable again";
  EXPECT_EQ(modalWhileRunning, 2) << "the dialog counts as a modal dialog while it runs";
  EXPECT_FALSE(app->IsModalDialogActive());
  app->EndSession();
  CComSkinDialog::SetSkin(nullptr);
}

// The application with the two file operations a drop starts recorded instead of run.
class DropRecordingSessionApp : public CTaveloApp {
 public:
  struct Operation {
    std::vector<std::wstring> sources;
    std::wstring target;
    int mode;  // 0: copied in from outside; 1, 2: cloud copy, cloud move
    HWND notify = nullptr;  // the window told of the copy's items and end
  };
  int RunLocalCopy(const std::vector<std::wstring>& sources, const std::wstring& target, void*, HWND notify) override {
    operations.push_back({sources, target, 0, notify});
    return 1;
  }
  int RunCloudFileOperate(const std::vector<std::wstring>& sources, const std::wstring& target, void*, int mode,
                          HWND) override {
    operations.push_back({sources, target, mode});
    return 1;
  }
  std::vector<Operation> operations;
};

// A drag over the floating window is answered by the net-disk view's list, as a drag over
// the list itself would be: other programs' files are copies, the client's own items a move
// unless they come from that folder, nothing while the main window is disabled. The drop
// uploads local files, followed by the view, whose saved-items notice tells of them while
// the main window is hidden; own items go to the view's cloud move.
TEST_F(AppTest, TheFloatingWindowAsksTheNetDiskViewAndItsDropsGoWhereTheListsWould) {
  auto* recording = new DropRecordingSessionApp;
  app.reset(recording);
  app->SetEngineSource([this] { return &engine; });
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenSessionWithTray(login));
  CDlgSuspension* floating = app->Floating();
  ASSERT_NE(floating, nullptr);
  ASSERT_NE(app->MainWindow()->NetDiskView(), nullptr);
  const std::wstring root = app->Engine().GetDiskRoot();
  const HWND main = app->MainWindow()->GetHWND();

  auto drag = [&](IDataObject* object) {
    COleDataObject data;
    data.Attach(object, TRUE);
    floating->OnDragEnter(nullptr, &data, 0, CPoint(40, 10));
    const DROPEFFECT effect = floating->OnDragOver(nullptr, &data, 0, CPoint(40, 10));
    floating->OnDragLeave(nullptr);
    return effect;
  };
  auto drop = [&](IDataObject* object, DROPEFFECT effect) {
    COleDataObject data;
    data.Attach(object, TRUE);
    floating->OnDragEnter(nullptr, &data, 0, CPoint(40, 10));
    floating->OnDragOver(nullptr, &data, 0, CPoint(40, 10));
    return floating->OnDropEx(nullptr, &data, effect, effect, CPoint(40, 10));
  };
  auto localFiles = [&] {
    IDataObject* object = win::NewDataObject();
    FORMATETC fe{};
    SetFormatEtc(&fe, CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL);
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = win::MakeDropFiles({L"/home/me/a.doc", L"/home/me/pics"});
    EXPECT_EQ(object->SetData(&fe, &m, TRUE), S_OK);
    return object;
  };
  const std::wstring docs = root + L"/docs";

  EXPECT_EQ(drag(localFiles()), DROPEFFECT_COPY);
  EXPECT_EQ(drag(shelltest::OwnItemsDataObject(docs, {docs + L"/a.txt"})), DROPEFFECT_MOVE);
  EXPECT_EQ(drag(shelltest::OwnItemsDataObject(root, {root + L"/b.txt"})), DROPEFFECT_NONE) << "already there";
  EnableWindow(main, FALSE);
  EXPECT_EQ(drag(localFiles()), DROPEFFECT_NONE) << "the main window runs a modal dialog";
  EnableWindow(main, TRUE);

  win::ManualClock clock(GetTickCount64());
  drop(localFiles(), DROPEFFECT_COPY);
  ASSERT_EQ(recording->operations.size(), 1u);
  EXPECT_EQ(recording->operations[0].sources, (std::vector<std::wstring>{L"/home/me/a.doc", L"/home/me/pics"}));
  EXPECT_EQ(recording->operations[0].mode, 0);
  const HWND view = app->MainWindow()->NetDiskView()->GetHWND();
  EXPECT_EQ(recording->operations[0].notify, view) << "the view hears of the copy, not the floating window";
  EXPECT_TRUE(app->DropPending());
  // The copy of the two ends (the file-operation window tells the view) with the main window hidden.
  ShowWindow(main, SW_HIDE);
  const size_t balloonsBefore = app->Tray()->Balloons().size();
  for (const wchar_t* name : {L"a", L"pics"}) {
    FileOperateItem item;
    item.targetFolder = root;
    item.name = name;
    item.extension = std::wstring(name) == L"a" ? L".doc" : L"";
    item.isFolder = item.extension.empty() ? 1 : 0;
    item.source = L"/home/me/" + std::wstring(name) + item.extension;
    SendMessageW(view, WM_FILEOP_ITEM_DONE, 0, HandedFileOperateItem(item).Number());
  }
  SendMessageW(view, WM_FILEOP_FINISHED, 0, 0);
  clock.Advance(3000);
  ASSERT_TRUE(PumpUntil([&] { return app->Tray()->Balloons().size() == balloonsBefore + 1; }));
  EXPECT_EQ(app->Tray()->Balloons().back(), L"您已经将 a.doc 等 2 个项目保存到Vexa云盘");
  EXPECT_FALSE(app->DropPending()) << "the notice used the mark";
  ShowWindow(main, SW_SHOW);
  drop(shelltest::OwnItemsDataObject(docs, {docs + L"/a.txt"}), DROPEFFECT_MOVE);
  ASSERT_EQ(recording->operations.size(), 2u) << "own items are not uploaded again";
  EXPECT_EQ(recording->operations[1].sources, (std::vector<std::wstring>{docs + L"/a.txt"}));
  EXPECT_EQ(recording->operations[1].mode, 2) << "moved inside the cloud";
  // A drop the view refused starts nothing.
  drop(localFiles(), DROPEFFECT_NONE);
  EXPECT_EQ(recording->operations.size(), 2u);
  app->EndSession();
  CComSkinDialog::SetSkin(nullptr);
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

// The texts of the error statuses a window was told, their records released.
std::vector<std::wstring> ErrorTexts(testing::MessageWindow& window) {
  std::vector<std::wstring> texts;
  for (const MSG& m : window.Take()) {
    if (m.message != WM_TASK_STATUS || m.wParam != static_cast<WPARAM>(kTaskStatusError)) continue;
    const TaskStatusMessage status(m.lParam);
    if (auto* error = status.As<CTaskStatusSyncErrorInfo>()) texts.push_back(error->text);
  }
  return texts;
}

// The engine's failures that may be the network's or the service's go to the notification
// window's probe, which decides the text; the others are told at once.
TEST_F(AppTest, NetworkLikeFailuresAreProbedBeforeTheyAreTold) {
  win::ManualClock clock(1000);
  ASSERT_TRUE(app->NotifyWindow().Create(app.get()));
  const HWND notify = app->NotifyWindow().GetHWND();
  testing::MessageWindow status;
  app->RegisterStatusWindow(status.hwnd);
  ErrorTexts(status);  // the last status a new window is told
  const struct {
    uint32_t error, subCode;
    bool probed;
  } cases[] = {{20, 0, true}, {21, 502, true}, {14, 60000, true}, {21, 404, false}, {14, 1, false}, {21, 500, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + "/" + std::to_string(c.subCode));
    clock.Advance(1000);
    SyncStatusRecord s = testing::Status(7, c.error);
    s.PutU32(SyncStatusRecord::kErrorCode, c.subCode);
    s.PutText(SyncStatusRecord::kErrorText, SyncStatusRecord::kErrorTextUnits, L"engine text");
    app->OnTaskProgress(skyapi::CLOUDMSG_STATUS, s);
    MSG probe{};
    EXPECT_EQ(PeekMessageW(&probe, notify, WM_NETWORK_PROBE, WM_NETWORK_PROBE, PM_REMOVE) != 0, c.probed);
    if (!c.probed) {
      EXPECT_EQ(ErrorTexts(status), std::vector<std::wstring>{c.error == 21 && c.subCode == 404
                                                                  ? L"网络连接失败，请检查您的网络之后再试。"
                                                                  : L"engine text"});
      continue;
    }
    EXPECT_EQ(probe.wParam, c.error);
    EXPECT_TRUE(ErrorTexts(status).empty()) << "told before the probe answered";
    // No probe runs in this test: the window tells the failure as the network's.
    DispatchMessageW(&probe);
    EXPECT_EQ(ErrorTexts(status), std::vector<std::wstring>{L"网络连接失败，请检查您的网络之后再试。"});
    wchar_t text[64];
    EXPECT_EQ(app->GetLoginErrorText(static_cast<int>(c.error), text, 64), 1);
  }

  // A failure that names its file says which; the sign-in's text of the code is the last one.
  for (const uint32_t error : {10u, 40u + 1}) {
    clock.Advance(1000);
    SyncStatusRecord s = testing::Status(7, error);
    s.PutText(SyncStatusRecord::kErrorText, SyncStatusRecord::kErrorTextUnits, L"写入失败");
    s.PutText(SyncStatusRecord::kErrorDetail, SyncStatusRecord::kErrorDetailUnits, L"/disk/docs/a.txt");
    app->OnTaskProgress(skyapi::CLOUDMSG_STATUS, s);
    const std::wstring told = error == 10 ? L"写入失败。相关文件：a.txt" : L"写入失败";
    EXPECT_EQ(ErrorTexts(status), std::vector<std::wstring>{told}) << error;
    wchar_t text[64];
    ASSERT_EQ(app->GetLoginErrorText(static_cast<int>(error), text, 64), 1);
    EXPECT_EQ(std::wstring(text), told);
  }
  app->UnregisterStatusWindow(status.hwnd);
  app->NotifyWindow().Destroy();
}

}  // namespace
}  // namespace desk

#include "fake_popup.h"

namespace desk {
namespace {

// The main window's tips ask the security suite before one goes up and tell it when it
// goes; a tip already up is only changed.
TEST_F(AppTest, ATipGoesUpOnlyWhenTheSuiteAllowsAndItIsToldWhenItGoes) {
  FakeLogin login;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindowAlone(*app, login));
  popup_test::FakePopup suite;
  app->UtilPopup().SetupWith(&suite);
  ComTipLook look;

  suite.enableFlag = 0;  // the suite's server says no
  EXPECT_FALSE(app->ShowComTip(L"no", 10, 10, 100, 20, 0, look));
  EXPECT_EQ(app->TipWindow(0), nullptr);
  suite.enableFlag = 1;
  suite.existResult = 0;  // one of the suite's is up
  EXPECT_FALSE(app->ShowComTip2(L"no", 10, 10, 100, 20));
  suite.existResult = 1;
  suite.setResult = E_FAIL;  // the suite refuses the flag
  EXPECT_FALSE(app->ShowComTip(L"no", 10, 10, 100, 20, 0, look));
  EXPECT_FALSE(app->IsComTipVisible());
  suite.setResult = S_OK;
  suite.calls.clear();

  ASSERT_TRUE(app->ShowComTip(L"yes", 10, 10, 100, 20, 0, look));
  EXPECT_EQ(suite.calls, (std::vector<int>{8, 9, 10}));
  ASSERT_TRUE(app->ShowComTip(L"changed", 10, 10, 100, 20, 0, look));
  EXPECT_EQ(suite.calls.size(), 3u) << "a tip already up asks nothing more";
  DestroyWindow(app->TipWindow(0)->GetHWND());
  EXPECT_EQ(suite.calls.back(), 11);

  app->EndSession();
  app->UtilPopup().Release();
  EXPECT_EQ(suite.released, 1);
}

// The floating window's toggle shows a hidden main window and tells it it was raised: the
// window takes the focus 200 ms later; a toggle that hides it tells nothing.
TEST_F(AppTest, TheFloatingWindowsToggleRaisesTheMainWindowWhichTakesTheFocusAMomentLater) {
  dlgtest::UseDefaultSkin();
  ASSERT_NO_FATAL_FAILURE(SignIn());
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  const HWND main = app->MainWindow()->GetHWND();
  win::ManualClock clock(GetTickCount64());
  CSuspensionHost floating(*app);
  ShowWindow(main, SW_HIDE);
  floating.ToggleMainWindow(false);
  ASSERT_TRUE(IsWindowVisible(main));
  const HWND view = app->MainWindow()->CurrentView();
  ASSERT_NE(view, nullptr);
  SetFocus(view);
  clock.Advance(CTaveloDlg::kFocusDelayMs - 1);
  for (int i = 0; i < 5; ++i) dlgtest::PumpOnce();
  EXPECT_NE(GetFocus(), main) << "not yet";
  clock.Advance(1);
  for (int i = 0; i < 5; ++i) dlgtest::PumpOnce();
  EXPECT_EQ(GetFocus(), main);
  // Forced, the toggle hides the shown window: no raise follows.
  SetFocus(view);
  floating.ToggleMainWindow(true);
  EXPECT_FALSE(IsWindowVisible(main));
  clock.Advance(5 * CTaveloDlg::kFocusDelayMs);
  for (int i = 0; i < 5; ++i) dlgtest::PumpOnce();
  EXPECT_NE(GetFocus(), main);
  app->EndSession();
}

// Minimised by the window manager (its key or task bar, not the window's own button), the
// main window comes back with a double click on the floating window's body, and a second
// double click hides it; the clicks come as the mouse gives them.
TEST_F(AppTest, AMainWindowTheDesktopMinimisedComesBackWithADoubleClickOnTheFloatingWindow) {
  dlgtest::UseDefaultSkin();
  ASSERT_NO_FATAL_FAILURE(SignIn());
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  const HWND main = app->MainWindow()->GetHWND();
  app->MainWindow()->ShowMainWindow();
  app->ShowSuspension(true, false);
  ASSERT_NE(app->Floating(), nullptr);
  const HWND floating = app->Floating()->GetHWND();
  QWidget* mainWidget = win::WidgetOf(main);
  QWidget* floatingWidget = win::WidgetOf(floating);
  ASSERT_NE(mainWidget, nullptr);
  ASSERT_NE(floatingWidget, nullptr);
  const auto doubleClickTheBody = [&] {
    const QPoint at(60, 13);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(at), QPointF(floatingWidget->mapToGlobal(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(floatingWidget, &e);
      for (int i = 0; i < 3; ++i) dlgtest::PumpOnce();
    }
    for (int i = 0; i < 5; ++i) dlgtest::PumpOnce();
  };
  mainWidget->setWindowState(mainWidget->windowState() | Qt::WindowMinimized);  // as the desktop does
  for (int i = 0; i < 5; ++i) dlgtest::PumpOnce();
  doubleClickTheBody();
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_FALSE(IsIconic(main));
  ASSERT_EQ(win::WidgetOf(main), mainWidget);
  EXPECT_TRUE(mainWidget->isVisible());
  EXPECT_FALSE(mainWidget->isMinimized()) << "the main window is back on the desktop";
  doubleClickTheBody();
  EXPECT_FALSE(IsWindowVisible(main)) << "shown and not covered, it hides";
  doubleClickTheBody();
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_FALSE(mainWidget->isMinimized());
  app->EndSession();
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

// The import dialog's usage events (261 when it opens) reach the engine's counters, as the
// other windows' events do through the same call.
TEST_F(AppTest, TheImportDialogsUsageEventsReachTheEnginesCounters) {
  CTaveloDlg* window = SignInAndShowMainWindow();
  ASSERT_NE(window, nullptr);
  std::unique_ptr<skydesk::IImportDialog> dialog = app->Import().NewDialog();
  auto* shown = dynamic_cast<skydesk::CPhotoBackupDialog*>(dialog.get());
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->Create(nullptr, L"", WS_POPUP, 0, 0, 0, 575, 485), nullptr);
  EXPECT_EQ(engine.Count("AddStatCount"), 1u);
  ASSERT_TRUE(engine.Last("AddStatCount").has_value());
  EXPECT_EQ(engine.Last("AddStatCount")->n, 261);
  DestroyWindow(shown->GetHWND());
  app->EndSession();
}

}  // namespace
}  // namespace desk
