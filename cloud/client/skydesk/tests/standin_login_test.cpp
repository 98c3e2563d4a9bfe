// The sign-in of the application over skyapi.so against the cloud service stand-in: the
// account's credential signs in once the disk root is listed; a wrong one ends the wait
// with the service's code and a text for the login window.
#include <gtest/gtest.h>

#include "groups_ui/dynamic_file.h"
#include "picbackup_ui/backup_prompts.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <QImage>
#include <QString>

#include "albums/album_model.h"
#include "albums/album_page.h"
#include "albums/left_tree_items.h"
#include "api_client.h"
#include "browser_stand_in.h"
#include "cloud_server_fixture.h"
#include "photo/album_cmd_mgr.h"
#include "public/public_dll.h"
#include "skydesk/app.h"
#include "skydesk/login_mgr.h"
#include "skydesk/dlg_lock.h"
#include "dialogs/dlg_com_tip.h"
#include "skydesk/main_dlg.h"
#include "groups_ui/dlg_net_group.h"
#include "groups_ui/group_file_list.h"
#include "netdisk/copy_progress.h"
#include "extras/lottery_dlg.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/file_records.h"
#include "safebox/safebox_manager.h"
#include "netdisk/reward_tasks.h"
#include "netdisk/reward_pane.h"
#include "netdisk/reward_windows.h"
#include "main_groups.h"
#include "safebox/dlg_safebox.h"
#include "safebox/safebox_view_common.h"
#include "ui/tree_ctrl.h"
#include "ui/edit_ctrl.h"
#include "dialogs/com_skin_dialog.h"
#include "dialogs/skin_defaults.h"
#include "dialogs/transfer_list.h"
#include "dialogs_test_support.h"
#include "binding_support.h"
#include "cloud_bar_test_support.h"
#include "head_image_test_support.h"
#include "skydesk/hand_over.h"
#include "skydesk/session_backup.h"
#include "skydesk/session_pictures.h"
#include "picbackup_ui/backup_window.h"
#include "picture_fixtures.h"
#include "backup/autobackup.h"
#include "backup/file_cache.h"
#include "foundation/path_util.h"
#include "ui/skin_manager.h"
#include "win/window.h"
#include "login_dialog.h"
#include "second_process.h"
#include "temp_tree.h"
#include "win/folders.h"
#include "win/module.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/testing/wait.h"

namespace desk {
namespace {

namespace cs = cloudservice::testing;

// Runs DoLogin on a thread of its own (the login manager's) while this thread pumps; a
// login that never ends within a minute is cancelled so that the test cannot hang.
int LoginWhilePumping(CTaveloApp& app, const std::wstring& user, const std::wstring& credential) {
  auto result = std::async(std::launch::async, [&] { return app.DoLogin(user, credential); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (std::chrono::steady_clock::now() > until) {
      app.LoginCancel();
      result.wait();
      ADD_FAILURE() << "the login never ended";
      return -1;
    }
  }
  return result.get();
}

// Each case is a program run of its own under ctest; all read the sync.ini beside the
// program, so one holds the folder's lock while it runs.
struct FolderLock {
  int fd;
  FolderLock() : fd(open(win::WideToUtf8(win::ProgramDir() + L"/.standin.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
    if (fd >= 0) flock(fd, LOCK_EX);
  }
  ~FolderLock() {
    if (fd >= 0) close(fd);
  }
};

struct StandIn {
  FolderLock lock;
  cs::CloudServer server;
  cs::AccountCookies account;
  enginetest::TempTree tree;
  bool prizeTaken = false;
  bool offerPrize = false;
  bool Ready() const { return server.running() && (prizeTaken || offerPrize); }
  // With offerPrize the account's first sign-in prize is still to be taken.
  explicit StandIn(bool offerPrize = false, cs::ServerOptions options = {}) : server(options), offerPrize(offerPrize) {
    account = server.CreateAccount("10001", "pw");
    // The first sign-in's prize is taken already: its dialog is modal, and on a slow run it
    // would come up in the middle of a case and wait for ever. The prize dialog has tests
    // of its own.
    if (!offerPrize) prizeTaken = server.MarkTaskRewarded("10001", 118);
    // An account whose password has the characters a form must escape.
    server.CreateAccount("10002", "a&b=c; d%");
    std::ofstream(win::WideToUtf8(win::ProgramDir() + L"/sync.ini"))
        << "[server]\nlogin=" << server.hostPort() << "\ngapi=" << server.hostPort() << "\naccount=" << server.hostPort()
        << "\n";
  }
};

// The application loads skyapi.so one folder up and has its session window.
bool BindToStandIn(CTaveloApp& app) {
  app.SetEngineLibrary(win::ProgramDir() + L"/../skyapi.so");
  return app.CreateSessionWindow();
}

TEST(LoginOverSkyapi, TheAccountsCredentialSignsInOnceTheDiskRootIsListed) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  const cs::AccountCookies& account = standIn.account;
  const enginetest::TempTree& tree = standIn.tree;
  {
    CTaveloApp app;
    ASSERT_TRUE(BindToStandIn(app));
    // A new account: the disk root is empty, so no listing comes; the engine's idle ends
    // the wait.
    EXPECT_EQ(LoginWhilePumping(app, L"10001", win::Utf8ToWide(account.LoginText())), 0);
    EXPECT_TRUE(app.Engine().IsSignedIn());
    EXPECT_EQ(app.Engine().GetDiskRoot(), tree.Path("data") + L"/VexaCloudUI/Cache/10001");
    app.Engine().Stop();
  }
}

TEST(LoginOverSkyapi, AWrongCredentialIsRefusedWithTheServicesCodeAndAText) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  {
    CTaveloApp app;
    ASSERT_TRUE(BindToStandIn(app));
    const int code = LoginWhilePumping(app, L"10001", L"Q=wrong;T=wrong;");
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 1) << "the service's code was lost";
    EXPECT_FALSE(app.Engine().IsSignedIn());
    wchar_t text[128] = {};
    app.GetLoginErrorText(code, text, 128);
    EXPECT_NE(std::wstring(text), L"") << code;
  }
}

// The login window lets the user try again in the same process, and a signed-out user signs
// in again without a restart: every sign-in after the first must reach the service too.
TEST(LoginOverSkyapi, EverySignInOfOneProcessReachesTheService) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  const std::wstring credential = win::Utf8ToWide(standIn.account.LoginText());
  CTaveloApp app;
  ASSERT_TRUE(BindToStandIn(app));
  const int refused = LoginWhilePumping(app, L"10001", L"Q=wrong;T=wrong;");
  EXPECT_NE(refused, 0);
  EXPECT_NE(refused, 1);
  EXPECT_EQ(LoginWhilePumping(app, L"10001", credential), 0) << "the sign-in after a refused one";
  EXPECT_TRUE(app.Engine().IsSignedIn());
  // The session ends (the engine stops) and the next session starts.
  app.Engine().Stop();
  app.ResetSessionEvents();
  EXPECT_EQ(LoginWhilePumping(app, L"10001", credential), 0) << "the sign-in after a signed-out session";
  EXPECT_TRUE(app.Engine().IsSignedIn());
  app.Engine().Stop();
  app.ResetSessionEvents();
  const int again = LoginWhilePumping(app, L"10001", L"Q=wrong;T=wrong;");
  EXPECT_NE(again, 0) << "a refused one in a later session";
  EXPECT_NE(again, 1) << "the service's code was lost";
}

// The maker's login module one folder up, beside the other modules.
vexalogin::ILoginModule* LoginModule() {
  static vexalogin::ILoginModule* module = [] () -> vexalogin::ILoginModule* {
    const std::wstring path = win::ProgramDir() + L"/../VexaLogin.so";
    if (!pub::IsModuleTrusted(path.c_str())) return nullptr;
    HMODULE library = pub::LoadVerifiedLibrary(path.c_str());
    auto get = library ? reinterpret_cast<vexalogin::ILoginModule* (*)(const wchar_t*)>(GetProcAddress(library, "LoginGetModuleW"))
                       : nullptr;
    return get ? get(L"skydesk") : nullptr;
  }();
  return module;
}

// The stand-in, an application bound to it and its login manager over the login module.
struct LoginAtStandIn {
  StandIn standIn;
  CTaveloApp app;
  CLoginMgr login{&app};
  bool Ready() {
    if (!standIn.Ready() || !BindToStandIn(app)) return false;
    login.SetModule(LoginModule());
    return true;
  }
};

TEST(LoginModule, ThePassportGivesTheCredentialOrTheServicesRefusal) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  vexalogin::ILoginModule* module = LoginModule();
  ASSERT_NE(module, nullptr);
  module->SetServer(win::Utf8ToWide(standIn.server.hostPort()).c_str(), 0);
  wchar_t credential[256], error[128];
  struct Case {
    const wchar_t* account;
    const wchar_t* password;
    int code;
  } cases[] = {
      {L"10001", L"pw", vexalogin::kLoginOk},
      {L"10002", L"a&b=c; d%", vexalogin::kLoginOk},
      {L"10001", L"wrong", 2000},
      {L"10001", L"pw&qid=10002", 2000},  // a password cannot add a field to the form
      {L"nobody", L"pw", 2000},
      {L"", L"pw", vexalogin::kLoginBadArgument},
      {L"10001", L"", vexalogin::kLoginBadArgument},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(module->Login(c.account, c.password, credential, 256, error, 128), c.code) << c.account << L" " << c.password;
    if (c.code == vexalogin::kLoginOk) {
      EXPECT_EQ(module->GetState(), vexalogin::kStateSignedIn);
      EXPECT_EQ(std::wstring(credential).rfind(L"Q=", 0), 0u) << credential;
    } else {
      EXPECT_EQ(std::wstring(credential), L"");
      EXPECT_EQ(module->GetState(), vexalogin::kStateFailed);
    }
  }
  // The credential signs requests in: it is the one the engine takes.
  EXPECT_EQ(module->Login(L"10001", L"pw", credential, 256, error, 128), 0);
  EXPECT_EQ(std::wstring(credential).find(L";T="), std::wstring(credential).find(L';'));
  EXPECT_EQ(module->CheckPassword(L"10001", L"pw"), 0);
  EXPECT_EQ(module->CheckPassword(L"10001", L"nope"), 2000);
  EXPECT_EQ(module->GetState(), vexalogin::kStateSignedIn) << "a password check changes no state";
  // A passport that does not answer.
  standIn.server.Stop();
  EXPECT_EQ(module->Login(L"10001", L"pw", credential, 256, error, 128), vexalogin::kLoginNetwork);
}

// A two-colour picture's bytes (PNG, 120 x 120): its top half `top`, its bottom half `bottom`.
std::string TwoColourPicture(const enginetest::TempTree& tree, Qt::GlobalColor top, Qt::GlobalColor bottom) {
  const std::wstring path = headtest::WriteTwoColourPicture(tree.Path("picture.png"), top, bottom);
  std::ifstream in(win::WideToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The passport names the account's picture; the module fetches it at a sign-in with the
// password into the user's data folder and reports its file while signed in, none for an
// account without one and none after a refused sign-in.
TEST(LoginModule, ASignInFetchesTheAccountsPictureIntoTheUsersDataFolder) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  ASSERT_TRUE(standIn.server.SetAccountPicture("10001", TwoColourPicture(standIn.tree, Qt::yellow, Qt::blue)));
  vexalogin::ILoginModule* module = LoginModule();
  ASSERT_NE(module, nullptr);
  module->SetServer(win::Utf8ToWide(standIn.server.hostPort()).c_str(), 0);
  wchar_t credential[256], error[128], picture[1024];
  ASSERT_EQ(module->Login(L"10001", L"pw", credential, 256, error, 128), vexalogin::kLoginOk);
  ASSERT_EQ(module->GetAvatarPath(picture, 1024), vexalogin::kLoginOk);
  const std::wstring file = picture;
  EXPECT_EQ(file, standIn.tree.Path("data/VexaLogin/pictures/10001.jpg"));
  QImage fetched(QString::fromStdWString(file));
  ASSERT_FALSE(fetched.isNull()) << "the file is no picture";
  EXPECT_GT(qRed(fetched.pixel(fetched.width() / 2, 5)), 200) << "yellow at the top";
  EXPECT_GT(qBlue(fetched.pixel(fetched.width() / 2, fetched.height() - 5)), 200) << "blue at the bottom";

  const struct {
    const wchar_t* account;
    const wchar_t* password;
  } none[] = {{L"10002", L"a&b=c; d%"}, {L"10001", L"wrong"}};
  for (const auto& c : none) {
    SCOPED_TRACE(win::WideToUtf8(c.account));
    module->Login(c.account, c.password, credential, 256, error, 128);
    EXPECT_EQ(module->GetAvatarPath(picture, 1024), vexalogin::kLoginBadArgument);
    EXPECT_EQ(std::wstring(picture), L"");
  }
  // A picture the passport names whose fetch fails is told apart from none named.
  ASSERT_TRUE(standIn.server.SetFault({.method = "picture", .drop = true}));
  ASSERT_EQ(module->Login(L"10001", L"pw", credential, 256, error, 128), vexalogin::kLoginOk);
  EXPECT_EQ(module->GetAvatarPath(picture, 1024), vexalogin::kLoginNetwork);
  EXPECT_EQ(std::wstring(picture), L"");
}

// Pumps this thread until the login step ends (the login done event) or a minute passes.
bool PumpUntilLoginDone(CTaveloApp& app, CLoginMgr& login, int expectedError = 0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (WaitForSingleObject(app.LoginDoneEvent(), 0) == WAIT_OBJECT_0) return true;
    if (expectedError && !login.LoginRunning() && login.Window() != nullptr && IsWindow(login.Window()->GetHWND()) &&
        login.Window()->ErrorText().find(L"错误") != std::wstring::npos)
      return true;
    // Until the login thread's result arrives (a message) or the step ends (the event).
    const HANDLE done = app.LoginDoneEvent();
    MsgWaitForMultipleObjects(1, &done, FALSE, 100, QS_ALLINPUT);
  }
  return false;
}

TEST(LoginManager, TheLoginWindowShowsAWrongPasswordsTextThenSignsIn) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  EXPECT_EQ(LoginHostOf(win::ProgramDir()), win::Utf8ToWide(standIn.server.hostPort()));
  CTaveloApp app;
  ASSERT_TRUE(BindToStandIn(app));
  CLoginMgr login(&app);
  login.SetModule(LoginModule());
  ASSERT_EQ(login.Init(), 0);
  ASSERT_TRUE(login.CreateLoginWindow(nullptr, false));
  HWND window = login.Window()->GetHWND();
  EXPECT_EQ(FindWindowW(L"skydesk_OriLogin", nullptr), window);
  // Other processes find the window by its class: a "signed in" result they post (any number,
  // an address here included) signs nobody in.
  std::wstring forged = L"ok";
  SendMessageW(window, WM_LOGIN_RESULT, 0, 0);
  SendMessageW(window, WM_LOGIN_RESULT, 0, reinterpret_cast<LPARAM>(&forged));
  SendMessageW(window, WM_LOGIN_RESULT, 0, 0x7fff1234);
  EXPECT_FALSE(login.IsLogined());
  EXPECT_TRUE(IsWindow(window));
  EXPECT_NE(WaitForSingleObject(app.LoginDoneEvent(), 0), WAIT_OBJECT_0);

  ASSERT_TRUE(login.StartPasswordLogin(L"10001", L"wrong", true));
  EXPECT_FALSE(login.StartPasswordLogin(L"10001", L"wrong", true)) << "one sign-in at a time";
  ASSERT_TRUE(PumpUntilLoginDone(app, login, 2000));
  EXPECT_FALSE(login.IsLogined());
  EXPECT_EQ(login.Window()->ErrorText(), L"帐号或密码错误，请重新输入。");
  EXPECT_NE(WaitForSingleObject(app.LoginDoneEvent(), 0), WAIT_OBJECT_0) << "the window stays for another try";

  ASSERT_TRUE(login.StartPasswordLogin(L"10001", L"pw", true));
  ASSERT_TRUE(PumpUntilLoginDone(app, login));
  EXPECT_TRUE(login.IsLogined());
  EXPECT_TRUE(app.Engine().IsSignedIn());
  EXPECT_EQ(login.AccountId(), L"10001");
  EXPECT_EQ(login.Credential().rfind(L"Q=", 0), 0u);
  EXPECT_FALSE(IsWindow(window)) << "the login window closes once signed in";
  // The lock screen's check: the passport issues a fresh credential, which replaces the one
  // signed in with (that one no longer signs in); a wrong password changes nothing.
  const std::wstring signedInWith = login.Credential();
  EXPECT_EQ(login.CheckPassword(L"pw"), 1);
  const std::wstring fresh = login.Credential();
  EXPECT_NE(fresh, signedInWith);
  EXPECT_EQ(fresh.rfind(L"Q=", 0), 0u);
  EXPECT_EQ(login.CheckPassword(L"nope"), 0);
  EXPECT_EQ(login.Credential(), fresh);
  // The next start signs in by itself with what the unlock remembered.
  app.Engine().Stop();
  login.Reset();
  app.ResetSessionEvents();
  ASSERT_EQ(login.Init(), 0);
  login.SetAutoLogin(L"10001", 1, fresh);
  ASSERT_TRUE(login.CreateLoginWindow(nullptr, true));
  ASSERT_TRUE(PumpUntilLoginDone(app, login));
  EXPECT_TRUE(login.IsLogined());
  app.Engine().Stop();
  // The passport gone: the lock screen's check has no verdict (not a wrong password).
  standIn.server.Stop();
  EXPECT_EQ(login.CheckPassword(L"pw"), 2);
  EXPECT_EQ(login.Credential(), fresh);
  login.UnInit();
}

// The middle of one of the login window's controls, for a click.
QPoint MiddleOf(CDlgOriLogin& window, int id) {
  const RECT box = window.GetControl(id)->GetPos();
  return QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
}

// Clicks into the login window's account box, empties it when it offers an account, types
// the account, Tab and the password, as a person does, through the session's loop.
void TypeAccountAndPassword(CTaveloApp& app, CDlgOriLogin& window, const std::wstring& account,
                            const std::wstring& password) {
  const HWND hwnd = window.GetHWND();
  const auto loop = [&app](MSG& m) { return app.PreTranslateSessionMessage(&m); };
  dlgtest::RunLoopMessages(loop);
  dlgtest::ClickThroughLoop(hwnd, MiddleOf(window, CDlgOriLogin::kAccount), Qt::LeftButton, loop);
  for (size_t i = 0, n = window.AccountText().size(); i < n; ++i) {
    dlgtest::PressKeyThroughLoop(hwnd, Qt::Key_Backspace, QStringLiteral("\b"), loop);
    dlgtest::PressKeyThroughLoop(hwnd, Qt::Key_Delete, QString(), loop);
  }
  ASSERT_EQ(window.AccountText(), L"") << "the account box was not emptied";
  dlgtest::TypeThroughLoop(hwnd, account, loop);
  dlgtest::PressKeyThroughLoop(hwnd, Qt::Key_Tab, QStringLiteral("\t"), loop);
  dlgtest::TypeThroughLoop(hwnd, password, loop);
}

// The login as a person types it: a click in the account box, the account, Tab, the
// password, Enter. The keys go through the session's loop, as in the program.
TEST(LoginManager, TabMovesFromTheAccountToThePasswordAndEnterThereSignsIn) {
  LoginAtStandIn bound;
  ASSERT_TRUE(bound.Ready());
  auto& [standIn, app, login] = bound;
  ASSERT_EQ(login.Init(), 0);
  ASSERT_TRUE(login.CreateLoginWindow(nullptr, false));
  CDlgOriLogin* window = login.Window();
  const HWND hwnd = window->GetHWND();
  ASSERT_TRUE(IsWindowVisible(hwnd)) << "the user has to type: the window shows";
  const auto loop = [&app](MSG& m) { return app.PreTranslateSessionMessage(&m); };
  TypeAccountAndPassword(app, *window, L"10001", L"pw");
  EXPECT_EQ(window->AccountText(), L"10001");
  EXPECT_EQ(window->PasswordText(), L"pw") << "what is typed after Tab is the password";
  dlgtest::PressKeyThroughLoop(hwnd, Qt::Key_Return, QStringLiteral("\r"), loop);
  ASSERT_TRUE(PumpUntilLoginDone(app, login));
  EXPECT_TRUE(login.IsLogined());
  EXPECT_EQ(login.AccountId(), L"10001");
  app.Engine().Stop();
}

// The strip the file manager's bar asks of the session's cloud bar: whether its head shows
// a two-colour picture of `top` over `bottom` (false for the skin's default).
void ExpectStripShows(CTaveloApp& app, const wchar_t* account, bool shown, QRgb top = 0, QRgb bottom = 0) {
  barstest::FakeBar bar;
  dlgtest::Recorder host;
  ASSERT_NE(bar.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  ASSERT_NE(host.Create(nullptr, L"host", WS_POPUP, 0, 0, 0, 640, 39), nullptr);
  CZizudOduDlg* strip = barstest::AskForStrip(*app.CloudBar(), account, bar.GetHWND(), host.GetHWND());
  ASSERT_NE(strip, nullptr) << "the signed-in account's bar got no strip";
  Gdiplus::Image* head = barstest::ShownHead(strip);
  if (!shown) {
    EXPECT_EQ(head, nullptr) << "the strip shows a picture that is not the account's";
  } else if (head == nullptr) {
    ADD_FAILURE() << "the strip shows the skin's default alone";
  } else {
    const auto near = [](QRgb a, QRgb b) {
      return std::abs(qRed(a) - qRed(b)) < 60 && std::abs(qGreen(a) - qGreen(b)) < 60 && std::abs(qBlue(a) - qBlue(b)) < 60;
    };
    const QRgb shownTop = headtest::PixelOf(head, CZizudOduDlg::kHeadSize / 2, 3);
    const QRgb shownBottom = headtest::PixelOf(head, CZizudOduDlg::kHeadSize / 2, CZizudOduDlg::kHeadSize - 4);
    EXPECT_TRUE(near(shownTop, top)) << std::hex << shownTop;
    EXPECT_TRUE(near(shownBottom, bottom)) << std::hex << shownBottom;
  }
  DestroyWindow(host.GetHWND());
  DestroyWindow(bar.GetHWND());
}

// The session's hand-over of the picture: the account signs in through the login window, the
// session stores the login and opens the cloud bar, and a strip the file manager's bar asks
// for shows the account's picture over the skin's default.
TEST(LoginManager, TheSignedInAccountsPictureShowsInTheCloudBarsStrips) {
  LoginAtStandIn bound;
  ASSERT_TRUE(bound.Ready());
  auto& [standIn, app, login] = bound;
  ASSERT_TRUE(standIn.server.SetAccountPicture("10001", TwoColourPicture(standIn.tree, Qt::yellow, Qt::blue)));
  dlgtest::UseDefaultSkin();
  app.SetLoginManager(&login);
  ASSERT_EQ(login.Init(), 0);
  ASSERT_TRUE(login.CreateLoginWindow(nullptr, false));
  CDlgOriLogin* window = login.Window();
  const auto loop = [&app](MSG& m) { return app.PreTranslateSessionMessage(&m); };
  TypeAccountAndPassword(app, *window, L"10001", L"pw");
  dlgtest::PressKeyThroughLoop(window->GetHWND(), Qt::Key_Return, QStringLiteral("\r"), loop);
  ASSERT_TRUE(PumpUntilLoginDone(app, login));
  ASSERT_TRUE(login.IsLogined());

  app.StoreLoginAccount();
  ASSERT_TRUE(app.OpenCloudBar());
  ExpectStripShows(app, L"10001", true, qRgb(255, 255, 0), qRgb(0, 0, 255));
  app.Engine().Stop();
  app.SetLoginManager(nullptr);
}

// The login's "ca_file" names a file as the user wrote it beside "sync.ini": a relative name
// is found from that folder, whatever folder the program was started from; an absolute one
// and none stay as they are.
TEST(LoginManager, ARelativeCaFileIsTakenFromTheFolderOfItsSyncIni) {
  enginetest::TempTree tree;
  const std::wstring folder = tree.Path("settings");
  const struct {
    const char* line;  // after "ca_file="; null: no such line
    std::wstring expected;
  } cases[] = {{nullptr, L""},
               {"", L""},
               {"certs/ca.pem", folder + L"/certs/ca.pem"},
               {"./ca.pem", folder + L"/ca.pem"},
               {"../shared/ca.pem", tree.Path("shared/ca.pem")},
               {"/etc/ssl/ca.pem", L"/etc/ssl/ca.pem"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line != nullptr ? c.line : "(no line)");
    std::string ini = "[login]\nhttps=1\n";
    if (c.line != nullptr) ini += std::string("ca_file=") + c.line + "\n";
    tree.Write("settings/sync.ini", ini);
    const LoginTls tls = LoginTlsOf(folder);
    EXPECT_TRUE(tls.https);
    EXPECT_EQ(tls.caFile, c.expected);
  }
}

// A passport over TLS whose certificate is its own: with the login's settings naming that
// certificate as the authority (by a name relative to the settings' folder), the sign-in typed into the login window goes over https,
// the account's picture comes over https too and shows in the cloud bar. Without it the system's
// store is asked, which does not know the certificate, and a file named that is not there trusts
// nobody: the window tells the network failure and the engine is never reached. The engine is
// the binding's stand-in here (skyapi goes to the service by settings of its own).
TEST(LoginManager, OverTlsTheLoginsCaFileLetsTheTypedSignInFetchThePictureOverHttps) {
  const struct {
    const char* name;
    bool named, there;  // a ca_file is named; it is the service's certificate
  } cases[] = {{"the system's store", false, false}, {"a file that is not there", true, false},
               {"the service's certificate as the authority", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool withCa = c.named && c.there;
    StandIn standIn(false, cs::ServerOptions{.tls = true});
    ASSERT_TRUE(standIn.Ready());
    ASSERT_EQ(standIn.server.baseUrl().rfind("https://", 0), 0u);
    ASSERT_FALSE(standIn.server.certificatePath().empty());
    ASSERT_TRUE(standIn.server.SetAccountPicture("10001", TwoColourPicture(standIn.tree, Qt::yellow, Qt::blue)));
    // The login's settings of this case, in a folder of its own; the certificate that is
    // there is named relative to them.
    std::string settings = "[server]\nlogin=" + standIn.server.hostPort() + "\n[login]\nhttps=1\n";
    if (c.named && c.there) {
      std::ifstream certificate(standIn.server.certificatePath(), std::ios::binary);
      standIn.tree.Write("settings/certs/passport.pem", std::string(std::istreambuf_iterator<char>(certificate), {}));
      settings += "ca_file=certs/passport.pem\n";
    } else if (c.named) {
      settings += "ca_file=" + standIn.server.certificatePath() + ".gone\n";
    }
    standIn.tree.Write("settings/sync.ini", settings);
    dlgtest::UseDefaultSkin();
    testing::FakeEngine engine;
    engine.dataDir = standIn.tree.Path("engine");
    CTaveloApp app;
    app.SetEngineSource([&engine] { return &engine; });
    ASSERT_TRUE(app.CreateSessionWindow());
    CLoginMgr login(&app);
    login.SetModule(LoginModule());
    login.SetSettingsFolder(standIn.tree.Path("settings"));
    app.SetLoginManager(&login);
    ASSERT_EQ(login.Init(), 0);
    ASSERT_TRUE(login.CreateLoginWindow(nullptr, false));
    CDlgOriLogin* window = login.Window();
    const auto loop = [&app](MSG& m) { return app.PreTranslateSessionMessage(&m); };
    ASSERT_NO_FATAL_FAILURE(TypeAccountAndPassword(app, *window, L"10001", L"pw"));
    dlgtest::PressKeyThroughLoop(window->GetHWND(), Qt::Key_Return, QStringLiteral("\r"), loop);
    const auto within = std::chrono::seconds(30);
    if (!withCa) {
      ASSERT_TRUE(win::testing::PumpUntil([&] { return !window->ErrorText().empty(); }, within));
      EXPECT_EQ(window->ErrorText(), L"网络连接失败，请检查您的网络之后再试。");
      EXPECT_FALSE(login.IsLogined());
      EXPECT_EQ(engine.Count("Login"), 0u) << "the engine was reached without the passport's credential";
      app.SetLoginManager(nullptr);
      continue;
    }
    // The engine's part of the sign-in: signed in, then the disk root listed.
    ASSERT_TRUE(win::testing::PumpUntil([&] { return engine.Count("Login") == 1 || !window->ErrorText().empty(); }, within));
    ASSERT_EQ(window->ErrorText(), L"");
    const skyapi::SyncStatusRecord status = testing::Status(1);
    engine.Deliver(skyapi::CLOUDMSG_STATUS, skyapi::SyncStatusRecord::kSize, status.bytes);
    ASSERT_TRUE(win::testing::PumpUntil([&] { return engine.Count("ViewDirectory") == 1; }, within));
    testing::Listing root(standIn.tree.Path("engine/Cache/10001"), {});
    engine.Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof root.record, &root.record);
    ASSERT_TRUE(PumpUntilLoginDone(app, login));
    ASSERT_TRUE(login.IsLogined());
    EXPECT_EQ(login.Credential().rfind(L"Q=", 0), 0u) << "the engine got no credential of the passport's";
    EXPECT_EQ(login.AvatarPath(), standIn.tree.Path("data/VexaLogin/pictures/10001.jpg"));

    app.StoreLoginAccount();
    ASSERT_TRUE(app.OpenCloudBar());
    ExpectStripShows(app, L"10001", true, qRgb(255, 255, 0), qRgb(0, 0, 255));
    app.Engine().Stop();
    app.SetLoginManager(nullptr);
  }
}

// One start of the program: the session's login step over what the starts before it
// remembered (a remembered credential signs in by itself; without one the user types into
// the window), then the account stored and the cloud bar opened, as the session does.
struct ProgramStart {
  CTaveloApp app;
  CLoginMgr login{&app};
  bool Ready() {
    if (!BindToStandIn(app)) return false;
    login.SetModule(LoginModule());
    app.SetLoginManager(&login);
    return true;
  }
  ~ProgramStart() {
    app.Engine().Stop();
    app.SetLoginManager(nullptr);
  }
};

// The picture the first start's password sign-in fetched is remembered with the login; a later
// sign-in of that account with the remembered credential (which goes around the login module)
// shows it and keeps it remembered, while its file is there. Another account's sign-in shows
// none, and a picture the module fetches at a password sign-in replaces the remembered one; a
// password sign-in whose passport names none (the picture was taken away there) shows the
// default one and forgets the remembered one, while one whose new picture cannot be fetched
// keeps the remembered one.
TEST(LoginManager, ARememberedSignInKeepsTheAccountsRememberedPicture) {
  const QRgb yellow = qRgb(255, 255, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0), red = qRgb(255, 0, 0);
  // The account's picture at the passport before the later start.
  enum Passport { kNewPicture, kTakenAway, kFetchFails };
  struct Case {
    const char* name;
    bool remember;          // the first start's remember box
    bool removeFile;        // the picture's file is gone before the later start
    Passport atPassport;
    const wchar_t* typed;   // the later start's typed account (its password "pw"); null: remembered
    bool shown;
    QRgb top, bottom;
  } cases[] = {
      {"remembered credential", true, false, kNewPicture, nullptr, true, yellow, blue},
      {"remembered credential, file gone", true, true, kNewPicture, nullptr, false, 0, 0},
      {"remembered credential, picture taken away at the passport", true, false, kTakenAway, nullptr, true, yellow, blue},
      {"another account typed", false, false, kNewPicture, L"10003", false, 0, 0},
      {"the account typed, a new picture", false, false, kNewPicture, L"10001", true, green, red},
      {"the account typed, its picture taken away at the passport", false, false, kTakenAway, L"10001", false, 0, 0},
      {"the account typed, its new picture's fetch fails", false, false, kFetchFails, L"10001", true, yellow, blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn standIn;
    ASSERT_TRUE(standIn.Ready());
    standIn.server.CreateAccount("10003", "pw");
    ASSERT_TRUE(standIn.server.MarkTaskRewarded("10003", 118));
    ASSERT_TRUE(standIn.server.SetAccountPicture("10001", TwoColourPicture(standIn.tree, Qt::yellow, Qt::blue)));
    dlgtest::UseDefaultSkin();
    std::wstring remembered;
    {
      ProgramStart first;
      ASSERT_TRUE(first.Ready());
      ASSERT_TRUE(first.app.StartLogin(nullptr));
      CDlgOriLogin* window = first.login.Window();
      const HWND hwnd = window->GetHWND();
      const auto loop = [&first](MSG& m) { return first.app.PreTranslateSessionMessage(&m); };
      ASSERT_NO_FATAL_FAILURE(TypeAccountAndPassword(first.app, *window, L"10001", L"pw"));
      if (!c.remember) dlgtest::ClickThroughLoop(hwnd, MiddleOf(*window, CDlgOriLogin::kRemember), Qt::LeftButton, loop);
      dlgtest::ClickThroughLoop(hwnd, MiddleOf(*window, CDlgOriLogin::kLogin), Qt::LeftButton, loop);
      ASSERT_TRUE(PumpUntilLoginDone(first.app, first.login));
      ASSERT_TRUE(first.login.IsLogined());
      first.app.StoreLoginAccount();
      remembered = first.app.Config().GetLastAvatarImgPath().GetString();
      ASSERT_EQ(remembered, standIn.tree.Path("data/VexaLogin/pictures/10001.jpg"));
    }
    if (c.removeFile) {
      ASSERT_TRUE(std::filesystem::remove(win::WideToUtf8(remembered)));
    }
    if (c.atPassport == kTakenAway) {
      ASSERT_TRUE(standIn.server.RemoveAccountPicture("10001"));
    } else {
      ASSERT_TRUE(standIn.server.SetAccountPicture("10001", TwoColourPicture(standIn.tree, Qt::green, Qt::red)));
    }
    if (c.atPassport == kFetchFails) {
      ASSERT_TRUE(standIn.server.SetFault({.method = "picture", .drop = true}));
    }

    ProgramStart later;
    ASSERT_TRUE(later.Ready());
    ASSERT_TRUE(later.app.StartLogin(nullptr));
    CDlgOriLogin* window = later.login.Window();
    ASSERT_NE(window, nullptr);
    if (c.typed != nullptr) {
      // The window offers the last account; the person types another one or the same.
      const auto loop = [&later](MSG& m) { return later.app.PreTranslateSessionMessage(&m); };
      EXPECT_EQ(window->AccountText(), L"10001");
      ASSERT_NO_FATAL_FAILURE(TypeAccountAndPassword(later.app, *window, c.typed, L"pw"));
      ASSERT_EQ(window->AccountText(), c.typed);
      dlgtest::PressKeyThroughLoop(window->GetHWND(), Qt::Key_Return, QStringLiteral("\r"), loop);
    }
    ASSERT_TRUE(PumpUntilLoginDone(later.app, later.login));
    ASSERT_TRUE(later.login.IsLogined());
    const std::wstring account = c.typed != nullptr ? c.typed : L"10001";
    EXPECT_EQ(later.login.AccountId(), account);
    later.app.StoreLoginAccount();
    EXPECT_EQ(std::wstring(later.app.Config().GetLastAvatarImgPath().GetString()), c.shown ? remembered : L"");
    ASSERT_TRUE(later.app.OpenCloudBar());
    ExpectStripShows(later.app, account.c_str(), c.shown, c.top, c.bottom);
  }
}

// The remember box under the password: left checked, the login is kept (protected) for the
// next start to sign in by itself; unchecked with the mouse, nothing of it stays.
TEST(LoginManager, TheRememberBoxDecidesWhetherTheLoginIsKeptForTheNextStart) {
  for (const bool uncheck : {false, true}) {
    SCOPED_TRACE(uncheck ? "unchecked" : "left checked");
    LoginAtStandIn bound;
    ASSERT_TRUE(bound.Ready());
    auto& [standIn, app, login] = bound;
    app.SetLoginManager(&login);
    ASSERT_EQ(login.Init(), 0);
    ASSERT_TRUE(login.CreateLoginWindow(nullptr, false));
    CDlgOriLogin* window = login.Window();
    const HWND hwnd = window->GetHWND();
    const auto loop = [&app](MSG& m) { return app.PreTranslateSessionMessage(&m); };
    dlgtest::RunLoopMessages(loop);
    const auto middle = [&](int id) {
      const RECT box = window->GetControl(id)->GetPos();
      return QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    };
    auto* remember = dynamic_cast<CUIButton*>(window->GetControl(CDlgOriLogin::kRemember));
    ASSERT_NE(remember, nullptr) << "no remember box";
    EXPECT_TRUE(remember->IsChecked());
    dlgtest::ClickThroughLoop(hwnd, middle(CDlgOriLogin::kAccount), Qt::LeftButton, loop);
    dlgtest::TypeThroughLoop(hwnd, L"10001", loop);
    dlgtest::PressKeyThroughLoop(hwnd, Qt::Key_Tab, QStringLiteral("\t"), loop);
    dlgtest::TypeThroughLoop(hwnd, L"pw", loop);
    if (uncheck) dlgtest::ClickThroughLoop(hwnd, middle(CDlgOriLogin::kRemember), Qt::LeftButton, loop);
    EXPECT_EQ(remember->IsChecked(), !uncheck);
    dlgtest::ClickThroughLoop(hwnd, middle(CDlgOriLogin::kLogin), Qt::LeftButton, loop);
    ASSERT_TRUE(PumpUntilLoginDone(app, login));
    ASSERT_TRUE(login.IsLogined());
    EXPECT_EQ(login.RememberLogin(), !uncheck);

    app.StoreLoginAccount();
    CUIConfig& config = app.Config();
    EXPECT_EQ(config.GetAutoLogin(), uncheck ? 0 : 1);
    const std::wstring stored = config.GetUserString(L"Password2").GetString();
    EXPECT_EQ(config.GetUserString(L"Password"), CString(L"")) << "never in the clear";
    if (uncheck) {
      EXPECT_EQ(stored, L"");
    } else {
      std::wstring plain;
      ASSERT_TRUE(UnprotectPassword(stored, plain));
      EXPECT_EQ(plain, login.Credential());
      EXPECT_EQ(stored.find(login.Credential()), std::wstring::npos);
    }
    app.Engine().Stop();
    app.SetLoginManager(nullptr);
  }
}

TEST(LoginManager, ARememberedCredentialSignsInByItselfAndClosingTheWindowEndsTheStep) {
  LoginAtStandIn bound;
  ASSERT_TRUE(bound.Ready());
  auto& [standIn, app, login] = bound;
  ASSERT_EQ(login.Init(), 0);
  login.SetAutoLogin(L"10001", 1, win::Utf8ToWide(standIn.account.LoginText()));
  ASSERT_TRUE(login.CreateLoginWindow(nullptr, true));
  ASSERT_TRUE(PumpUntilLoginDone(app, login));
  EXPECT_TRUE(login.IsLogined());
  EXPECT_TRUE(app.Engine().IsSignedIn());
  // The session ends; the next one's login window is closed without a sign-in.
  app.Engine().Stop();
  login.Reset();
  EXPECT_FALSE(login.IsLogined());
  app.ResetSessionEvents();
  ASSERT_EQ(login.Init(), 0);
  ASSERT_TRUE(login.CreateLoginWindow(nullptr, false));
  SendMessageW(login.Window()->GetHWND(), WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(app.LoginDoneEvent(), 0), WAIT_OBJECT_0);
  EXPECT_FALSE(login.IsLogined());
}

// A silent start ("/autostart", the picture-backup start) keeps the login window hidden
// while the remembered credential signs in; the window comes up only when the user has to
// act (no credential to run, or one that failed), unless the main window's login panel
// stands in for it.
TEST(LoginManager, ASilentStartSignsInHiddenAndShowsTheWindowOnlyWhenTheUserHasToAct) {
  LoginAtStandIn bound;
  ASSERT_TRUE(bound.Ready());
  auto& [standIn, app, login] = bound;
  const std::wstring good = win::Utf8ToWide(standIn.account.LoginText());
  struct Case {
    const char* name;
    int mode;
    bool credential, valid;
    bool signedIn, visible;
  } cases[] = {
      {"silent, remembered", kLoginSilent, true, true, true, false},
      {"silent, stale credential", kLoginSilent, true, false, false, true},
      {"silent, nothing remembered", kLoginSilent, false, false, false, true},
      {"behind the panel, stale credential", kLoginBehindPanel, true, false, false, false},
      {"behind the panel, nothing remembered", kLoginBehindPanel, false, false, false, false},
      {"shown", kLoginWindowShown, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.Engine().Stop();
    login.Reset();
    app.ResetSessionEvents();
    ASSERT_EQ(login.Init(), 0);
    login.SetSilentStart(c.mode);
    login.SetAutoLogin(L"10001", 1, c.credential ? (c.valid ? good : L"Q=10001;T=0000;") : L"");
    ASSERT_TRUE(login.CreateLoginWindow(nullptr, c.credential));
    const HWND window = login.Window()->GetHWND();
    bool everShown = IsWindowVisible(window) != FALSE;
    bool done = !c.credential;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < until) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      if (IsWindow(window) && IsWindowVisible(window)) everShown = true;
      done = WaitForSingleObject(app.LoginDoneEvent(), 0) == WAIT_OBJECT_0 ||
             (!login.LoginRunning() && login.Window() != nullptr && !login.Window()->ErrorText().empty());
      const HANDLE event = app.LoginDoneEvent();
      if (!done) MsgWaitForMultipleObjects(1, &event, FALSE, 100, QS_ALLINPUT);
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(login.IsLogined(), c.signedIn);
    if (c.signedIn) {
      EXPECT_FALSE(everShown) << "signed in without the window ever showing";
      EXPECT_FALSE(IsWindow(window));
      continue;
    }
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible);
    if (c.credential) {
      EXPECT_FALSE(login.Window()->ErrorText().empty()) << "the failure is told";
    }
    // Hidden or shown, the window still takes a typed password.
    if (!c.visible) continue;
    ASSERT_TRUE(login.StartPasswordLogin(L"10001", L"pw", true));
    ASSERT_TRUE(PumpUntilLoginDone(app, login));
    EXPECT_TRUE(login.IsLogined());
  }
  app.Engine().Stop();
  login.UnInit();
}

// An application signed in as 10001 through the login window, with the default skin.
struct SignedInSession {
  CSkinManager skins;
  CTaveloApp app;
  CLoginMgr login{&app};
  SignedInSession() {
    StartupGdiplus();
    skins.LoadSkin((win::ProgramDir() + L"/..").c_str(), L"");
    CComSkinDialog::SetSkin(&skins);
  }
  ~SignedInSession() {
    CComSkinDialog::SetSkin(nullptr);
    login.UnInit();
  }
  bool SignIn() {
    if (!BindToStandIn(app)) return false;
    login.SetModule(LoginModule());
    if (login.Init() != 0) return false;
    app.SetLoginManager(&login);
    return login.CreateLoginWindow(nullptr, false) && login.StartPasswordLogin(L"10001", L"pw", true) &&
           PumpUntilLoginDone(app, login);
  }
  // The main window as the program's session opens it, or null.
  CTaveloDlg* OpenMainWindow() {
    app.EnableMainWindow(true);
    return app.OpenMainWindow() ? app.MainWindow() : nullptr;
  }
};

// Pumps the thread (the main window's timers run on it) until the test holds or the seconds passed.
bool PumpFor(const std::function<bool()>& done, int seconds = 60);
// The session's main window once it shows, or null.
CTaveloDlg* ShownMainWindow(SignedInSession& session) {
  CTaveloDlg* main = session.OpenMainWindow();
  return main != nullptr && PumpFor([&] { return IsWindowVisible(main->GetHWND()) != FALSE; }, 20) ? main : nullptr;
}

// The total of the user panel's space text ("used / total"); empty without one.
std::wstring TotalShown(CTaveloDlg* main) {
  const std::wstring text = main != nullptr ? main->SpaceText() : std::wstring();
  const size_t slash = text.find(L" / ");
  return slash == std::wstring::npos ? std::wstring() : text.substr(slash + 3);
}

// The middle of a control of a pane of the main window, in the main window's client
// coordinates (where the pointer presses it).
QPoint MiddleInMainWindow(CTaveloDlg& main, HWND pane, const RECT& control) {
  POINT at{(control.left + control.right) / 2, (control.top + control.bottom) / 2};
  MapWindowPoints(pane, main.GetHWND(), &at, 1);
  return QPoint(at.x, at.y);
}

// A person presses a control of the main window, or of a pane inside it, with the mouse,
// through the session's loop.
void PressInMainWindow(CTaveloApp& app, CTaveloDlg& main, HWND pane, CUIControl* control) {
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(control->IsVisible() && control->IsEnabled()) << win::WideToUtf8(control->GetName().GetData());
  dlgtest::ClickThroughLoop(main.GetHWND(), MiddleInMainWindow(main, pane, control->GetPos()), Qt::LeftButton,
                            [&app](MSG& m) { return app.PreTranslateSessionMessage(&m); });
}
void PressInMainWindow(CTaveloApp& app, CTaveloDlg& main, int id) {
  ASSERT_NE(main.GetControl(id), nullptr) << id;
  PressInMainWindow(app, main, main.GetHWND(), main.GetControl(id));
}

// A person clicks the row of a file list in the main window, sees it selected with the
// list's focus, and presses Enter, all through the session's loop.
void ClickRowAndPressEnter(CTaveloApp& app, CTaveloDlg& main, CFileListCtrlEx& list, const CString& key) {
  RECT row{};
  // The row is found and placed under one hold of the list's lock (its drawing thread sorts).
  auto placed = [&] {
    CListItemsLock hold(list);
    return list.GetItemRect(list.FindItem(key), &row) && row.bottom > row.top;
  };
  ASSERT_TRUE(PumpFor(placed, 20)) << "the row was never laid out";
  const auto loop = [&app](MSG& m) { return app.PreTranslateSessionMessage(&m); };
  dlgtest::ClickThroughLoop(main.GetHWND(), MiddleInMainWindow(main, list.GetSafeHwnd(), row), Qt::LeftButton, loop);
  ASSERT_EQ(GetFocus(), list.GetSafeHwnd());
  {
    CListItemsLock hold(list);
    ASSERT_EQ(list.GetSelectedItems(true), std::vector<int>{list.FindItem(key)});
  }
  dlgtest::PressKeyThroughLoop(main.GetHWND(), Qt::Key_Return, QString(), loop);
}

// The person at the picture backup's first question: from a timer that runs inside the
// question's own loop, presses the mouse on the given points of it (its "nevermind" check
// box and buttons, the closing one last) through the window layer, once for each question.
struct PictureQuestionPerson {
  static constexpr POINT kNevermind{40, 162}, kOk{215, 160}, kCancel{300, 160};
  CTaveloApp& app;
  std::vector<POINT> presses;
  int asked = 0;
  HWND seen = nullptr;
  std::function<void()> meanwhile;  // what happens while the question is open, before the presses
  dlgtest::Recorder window;
  PictureQuestionPerson(CTaveloApp& app, std::vector<POINT> presses) : app(app), presses(std::move(presses)) {
    EXPECT_NE(window.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    window.hook = [this](UINT msg, WPARAM, LPARAM) {
      if (msg != WM_TIMER) return;
      const HWND box = FindWindowW(L"XmlSkinWindow", picbackup_ui::kAskBackupCaption);
      if (box == nullptr || box == seen || !IsWindowVisible(box)) return;
      seen = box;
      ++asked;
      if (meanwhile) meanwhile();
      for (POINT p : this->presses)
        dlgtest::ClickThroughLoop(box, QPoint(p.x, p.y), Qt::LeftButton,
                                  [this](MSG& m) { return this->app.PreTranslateSessionMessage(&m); });
    };
    EXPECT_NE(SetTimer(window.GetHWND(), 1, 20, nullptr), 0u);
  }
  ~PictureQuestionPerson() { DestroyWindow(window.GetHWND()); }
  // Whether the question is up (or still open).
  static bool Open() { return FindWindowW(L"XmlSkinWindow", picbackup_ui::kAskBackupCaption) != nullptr; }
};

// After the sign-in the session's main window opens with the account in its user panel;
// closing hides it and the show message of a second start brings it back.
// The status bar's 传输列表 button clicked through the session's loop; the transfer list
// opens over the session's engine.
void ClickTransferListButton(CTaveloApp& app, CTaveloDlg& main) {
  ASSERT_NO_FATAL_FAILURE(PressInMainWindow(app, main, CTaveloDlg::kMoreInfo)) << "the button is dead";
  EXPECT_TRUE(PumpFor([&] { return main.TaskList() != nullptr && IsWindow(main.TaskList()->GetHWND()); }, 10))
      << "no transfer list";
}

TEST(MainWindow, OpensAfterTheSignInShowsTheAccountAndComesBackAfterClosing) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  SignedInSession session;
  ASSERT_GT(session.skins.GetThemeCount(), 0);
  ASSERT_TRUE(session.SignIn());
  CTaveloApp& app = session.app;
  ASSERT_TRUE(app.CanAct());

  EXPECT_FALSE(app.OpenMainWindow()) << "only the program's sessions open it";
  app.EnableMainWindow(true);
  ASSERT_TRUE(app.OpenMainWindow());
  CTaveloDlg* main = app.MainWindow();
  ASSERT_NE(main, nullptr);
  HWND hwnd = main->GetHWND();
  EXPECT_TRUE(PumpFor([&] { return IsWindowVisible(hwnd) != FALSE; }, 10)) << "shown by its show message";
  EXPECT_EQ(FindWindowW(nullptr, kProductName), hwnd);
  EXPECT_EQ(std::wstring(main->GetControl(CTaveloDlg::kNickLabel)->GetText().GetData()), L"10001");
  const std::wstring space = main->SpaceText();
  EXPECT_NE(space.find(L" / "), std::wstring::npos) << win::WideToUtf8(space);
  EXPECT_NE(space, L"0.0GB / 0.0GB") << "the stand-in's quota is shown";
  ASSERT_NE(main->SpacePicture(), nullptr) << "drawn from the skin's glyph strip";
  EXPECT_GT(main->SpacePicture()->GetWidth(), 0u);
  EXPECT_TRUE(main->IsMenuCommandEnabled(CTaveloDlg::kMenuTransferHistory)) << "the engine is bound";
  // Signed in, the window shows the disk.
  EXPECT_TRUE(main->IsButtonChecked(CTaveloDlg::kTabNetDisk));
  ASSERT_NE(main->NetDiskView(), nullptr);
  EXPECT_EQ(main->CurrentView(), main->NetDiskView()->GetHWND());
  // Drawn: the disk listed, its list (which draws on a thread of its own) and the window painted.
  CDlgNetDisk& disk = *main->NetDiskView();
  EXPECT_TRUE(PumpFor([&] {
    return disk.IsUpdateDone() && !disk.IsRefreshing() && disk.List().IsDrawIdle() && win::testing::Painted(hwnd);
  }, 30)) << "the window never finished drawing";
  // On a display, SKYDESK_TEST_HOLD keeps the window up for that many seconds to be looked at.
  if (const char* hold = std::getenv("SKYDESK_TEST_HOLD")) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(hold));
    while (std::chrono::steady_clock::now() < until) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (const char* folder = std::getenv("SKYDESK_TEST_SHOTS"))
    win::SurfaceOf(hwnd).save(QString::fromUtf8((std::string(folder) + "/main_signed_in.png").c_str()), "PNG");

  // The transfer list opens from the status bar's button, clicked as a person does, over the
  // session's engine.
  ClickTransferListButton(app, *main);
  ASSERT_NE(main->TaskList(), nullptr);
  EXPECT_TRUE(IsWindow(main->TaskList()->GetHWND()));
  main->ShowTaskListWindow(false);

  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  SendMessageW(app.SessionWindow(), WM_SHOW_MAIN_WINDOW, 0, 0);  // as a second start's hand-over arrives
  for (int i = 0; i < 5 && !IsWindowVisible(hwnd); ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  EXPECT_TRUE(IsWindowVisible(hwnd));
  app.EndSession();
  EXPECT_EQ(app.MainWindow(), nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
}

// An account switch ends the session with its window; the next session signs in over a new
// engine, whose first sync run ends with a disk check while it signs in: the first window's
// hook on the binding must have gone with that window, though the engine was stopped first.
TEST(MainWindow, ASecondSessionAfterAnAccountSwitchSignsInAndOpensItsWindow) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  SignedInSession session;
  CTaveloApp& app = session.app;
  ASSERT_TRUE(session.SignIn());
  app.StoreLoginAccount();
  CTaveloDlg* first = session.OpenMainWindow();
  ASSERT_NE(first, nullptr);
  const HWND firstWindow = first->GetHWND();
  app.SwitchAccount();
  app.EndSession();
  EXPECT_FALSE(IsWindow(firstWindow));

  app.ResetSessionEvents();
  ASSERT_TRUE(session.SignIn()) << "the second session's sign-in";
  EXPECT_TRUE(app.Engine().IsSignedIn());
  app.StoreLoginAccount();
  CTaveloDlg* second = session.OpenMainWindow();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->GetHWND(), firstWindow);
  EXPECT_EQ(std::wstring(second->GetControl(CTaveloDlg::kNickLabel)->GetText().GetData()), L"10001");
  EXPECT_TRUE(IsWindow(second->GetHWND()));
  app.EndSession();
}

// The prize of the first sign-in shows while the service has it for the account: at the
// first sign-in; closed with its close button it is offered again at the next sign-in; taken
// with its button (the service gives the reward), the sign-ins after show it no more. The
// person at the dialog clicks its buttons through the window layer, from a timer that runs
// inside the dialog's own loop. The user panel's total follows the service: 10 GB before,
// 12 GB as soon as the prize is taken (it stayed at 10 GB until the next sign-in).
TEST(MainWindow, TheFirstSignInsPrizeShowsAtEachSignInUntilItIsTakenAndNeverAfter) {
  StandIn standIn(true);
  ASSERT_TRUE(standIn.Ready());
  SignedInSession session;
  CTaveloApp& app = session.app;
  CTaveloDlg* main = nullptr;
  int shown = 0;
  HWND clicked = nullptr;
  int press = netdisk::CDlgPrizeInfo::kClose;
  dlgtest::Recorder person;
  ASSERT_NE(person.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  person.hook = [&](UINT msg, WPARAM, LPARAM) {
    if (msg != WM_TIMER || main == nullptr) return;
    netdisk::CDlgPrizeInfo* prize = main->PrizeDialog();
    if (prize == nullptr || prize->GetHWND() == nullptr || !IsWindowVisible(prize->GetHWND())) return;
    CUIControl* button = prize->GetControl(press);
    if (button == nullptr || !button->IsVisible() || prize->GetHWND() == clicked) return;
    clicked = prize->GetHWND();  // once for each dialog
    ++shown;
    const RECT at = button->GetPos();
    dlgtest::ClickThroughLoop(prize->GetHWND(), QPoint((at.left + at.right) / 2, (at.top + at.bottom) / 2),
                              Qt::LeftButton, [&app](MSG& m) { return app.PreTranslateSessionMessage(&m); });
  };
  ASSERT_NE(SetTimer(person.GetHWND(), 1, 50, nullptr), 0u);
  // One sign-in with its main window; true once the service's task list reached the window.
  const auto signIn = [&] {
    app.ResetSessionEvents();
    if (!session.SignIn()) return false;
    app.StoreLoginAccount();
    main = session.OpenMainWindow();
    return main != nullptr && PumpFor([&] {
      return main->NetDiskView() != nullptr && main->NetDiskView()->RewardTasks() != nullptr &&
             !main->NetDiskView()->RewardTasks()->GetTaskList().empty();
    });
  };
  const auto signOut = [&] {
    main = nullptr;
    app.SwitchAccount();
    app.EndSession();
  };

  const auto totalShown = [&] { return TotalShown(main); };
  ASSERT_TRUE(signIn());
  EXPECT_TRUE(PumpFor([&] { return shown == 1; }, 30)) << "the first sign-in offers the prize";
  EXPECT_TRUE(PumpFor([&] { return totalShown() == L"10.0GB"; }, 10)) << win::WideToUtf8(main->SpaceText());
  EXPECT_TRUE(PumpFor([&] { return main->PrizeDialog() == nullptr && !netdisk::IsPrizeInfoShowing(); }, 10));
  EXPECT_NE(main->NetDiskView()->RewardTasks()->GetTaskStatus(netdisk::kTaskFirstSignIn), netdisk::kTaskStateClaimed)
      << "closed, not taken";
  signOut();

  press = netdisk::CDlgPrizeInfo::kOk;
  ASSERT_TRUE(signIn());
  EXPECT_TRUE(PumpFor([&] { return shown == 2; }, 30)) << "not taken yet: offered again";
  EXPECT_TRUE(PumpFor([&] {
    return main->NetDiskView()->RewardTasks()->GetTaskStatus(netdisk::kTaskFirstSignIn) == netdisk::kTaskStateClaimed;
  })) << "its button takes the prize at the service";
  // Nothing else changes the account meanwhile (no upload, no new version), so only asking
  // the service again after the claim brings the new total.
  EXPECT_TRUE(PumpFor([&] { return totalShown() == L"12.0GB"; }, 20))
      << "the 2 GB prize is in the total shown: " << win::WideToUtf8(main->SpaceText());
  signOut();

  ASSERT_TRUE(signIn());
  EXPECT_EQ(main->NetDiskView()->RewardTasks()->GetTaskStatus(netdisk::kTaskFirstSignIn), netdisk::kTaskStateClaimed)
      << "the service has it taken";
  EXPECT_TRUE(PumpFor([&] { return totalShown() == L"12.0GB"; }, 10)) << "the service kept the prize's space";
  // The window's prize check runs once, 2 s after the window first showed: it ends with
  // nothing to offer.
  netdisk::CRewardPane* pane = main->NetDiskView()->RewardPane();
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(PumpFor([&] { return pane->PrizeChecksEnded() > 0; }, 30)) << "the window's prize check never ran";
  EXPECT_EQ(pane->PrizeChecksEnded(), 1);
  EXPECT_EQ(shown, 2) << "taken: never shown again";
  EXPECT_EQ(main->PrizeDialog(), nullptr);
  EXPECT_FALSE(netdisk::IsPrizeInfoShowing());
  KillTimer(person.GetHWND(), 1);
  app.EndSession();
}

// The day's draw adds its award to the account at the service; the user panel's total
// follows while the result is shown (it kept the total of the sign-in until the next one).
// The person clicks the draw's button in the window and closes the result's dialog.
TEST(MainWindow, TheDaysDrawShowsItsAwardInTheTotal) {
  StandIn standIn;  // the first sign-in's 2 GB prize taken: 12 GB
  ASSERT_TRUE(standIn.Ready());
  SignedInSession session;
  CTaveloApp& app = session.app;
  const char* build = std::getenv("SUITE_BINARY_DIR");  // the draw's panel's skin, as in the program
  GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
  ASSERT_TRUE(session.SignIn());
  CTaveloDlg* main = session.OpenMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(PumpFor([&] { return IsWindowVisible(main->GetHWND()) != FALSE; }, 10)) << "not shown";
  const auto totalShown = [&] { return TotalShown(main); };
  ASSERT_TRUE(PumpFor([&] { return totalShown() == L"12.0GB"; }, 10)) << win::WideToUtf8(main->SpaceText());
  ASSERT_NE(main->Lottery(), nullptr);
  int64_t prize = -2;
  std::wstring totalWhileShown;
  main->Lottery()->SetBeforeRun([&](extras::CDlgLottery& dlg) {
    prize = dlg.GetPrize();
    ASSERT_NE(dlg.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    dlgtest::Show(dlg);  // as the modal run shows it
    // The person reads the result while the total comes in behind it.
    PumpFor([&] { return totalShown() != L"12.0GB"; }, 20);
    totalWhileShown = totalShown();
    dlgtest::ClickForTheModalRun(dlg, extras::CDlgLottery::kClose);
  });
  ASSERT_NO_FATAL_FAILURE(PressInMainWindow(app, *main, CTaveloDlg::kLottery));
  ASSERT_TRUE(PumpFor([&] { return prize != -2; }, 30)) << "the draw's result never showed";
  EXPECT_EQ(prize, 104857600) << "the stand-in's award";
  EXPECT_EQ(totalWhileShown, L"12.1GB") << "12 GB and the 100 MB award";
  main->Lottery()->SetBeforeRun(nullptr);
  app.EndSession();
}

// Pumps the thread (the main window's timers run on it) until the test holds or a minute passed.
bool PumpFor(const std::function<bool()>& done, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// The session asks the service for its client configuration: the promotion shows below
// the net-disk tab, its click opens its page, and the version offered is kept.
TEST(MainWindow, TheServicesPromotionShowsAndItsClickOpensItsPage) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  ASSERT_TRUE(standIn.server.SetClientConfig("https://ad.example/album", "相册上线了", "99.0.0.1"));
  SignedInSession session;
  ASSERT_TRUE(session.SignIn());
  CTaveloApp& app = session.app;
  std::vector<std::wstring> opened;
  app.SetWebLinkOpener([&](const std::wstring& url) { opened.push_back(url); });
  ASSERT_NE(session.OpenMainWindow(), nullptr);
  ASSERT_TRUE(app.RequestClientConfig());
  ASSERT_TRUE(PumpFor([&] { return app.TipWindow(1) != nullptr && IsWindowVisible(app.TipWindow(1)->GetHWND()); }));
  EXPECT_EQ(app.PromotionText(), L"相册上线了");
  EXPECT_EQ(app.PromotionUrl(), L"https://ad.example/album");
  EXPECT_TRUE(app.State().IsNewerVersionOffered(L"1.0.0.0"));
  SendMessageW(app.TipWindow(1)->GetHWND(), WM_LBUTTONUP, 0, 0);
  ASSERT_TRUE(PumpFor([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, (std::vector<std::wstring>{L"https://ad.example/album"}));
  app.EndSession();
}

// The level button opens the service's page for the signed-in user: the browser is handed a
// page of the client's own, with no sign-in on its command line, and the form it posts gets
// past the service's sign-in (the stand-in has no level page: it answers that it has none).
TEST(MainWindow, TheLevelButtonHandsTheBrowserThePageWithoutTheSignInOnItsCommandLine) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  cs::BrowserStandIn browser(win::WideToUtf8(standIn.tree.Path()));  // set before the engine's threads run
  SignedInSession session;
  ASSERT_TRUE(session.SignIn());
  CTaveloApp& app = session.app;
  CTaveloDlg* main = session.OpenMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(PumpFor([&] { return IsWindowVisible(main->GetHWND()) != FALSE; }, 10)) << "not shown";
  EXPECT_FALSE(browser.Started()) << "nothing was opened before the click";
  const std::string jump = win::WideToUtf8(app.Engine().GetLoginJumpUrl(L"level"));
  const size_t tokenAt = jump.find("&token=");
  ASSERT_NE(tokenAt, std::string::npos) << jump;
  const std::string token = jump.substr(tokenAt + 7, jump.find('&', tokenAt + 7) - tokenAt - 7);
  ASSERT_FALSE(token.empty());

  ASSERT_NO_FATAL_FAILURE(PressInMainWindow(app, *main, CTaveloDlg::kLevel));
  ASSERT_TRUE(PumpFor([&] { return browser.Started(); }, 30)) << "no browser was started";
  EXPECT_EQ(browser.CommandLine().find(token), std::string::npos) << browser.CommandLine();
  EXPECT_EQ(browser.CommandLine().find("token"), std::string::npos) << browser.CommandLine();
  const std::filesystem::path page = browser.Document();
  ASSERT_TRUE(std::filesystem::is_regular_file(page)) << page;
  std::ifstream in(page, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const cs::PageForm form = cs::FormOfPage(text);
  EXPECT_EQ(form.action, standIn.server.baseUrl() + "/intf.php?method=User.loginJump");
  auto reply = cs::PostForm(standIn.server, form);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 404) << reply->body;
  EXPECT_NE(reply->body.find("（level）"), std::string::npos) << reply->body;
  auto without = cs::PostForm(standIn.server, cs::FormOfPage(text, "token"));
  ASSERT_TRUE(without);
  EXPECT_EQ(without->status, 403) << without->body;
  app.EndSession();
}

// The session's main window is made before the login, hidden and without the engine's
// views; a picture backup asked for meanwhile turns it to that tab and shows its login panel,
// which hears the login's failure; the sign-in gives the same window the engine's views.
TEST(MainWindow, MadeBeforeTheLoginItHearsTheLoginsFailureAndTakesTheEngineAtTheSignIn) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  SignedInSession session;
  CTaveloApp& app = session.app;
  CLoginMgr& login = session.login;
  ASSERT_TRUE(BindToStandIn(app));
  login.SetModule(LoginModule());
  ASSERT_EQ(login.Init(), 0);
  app.SetLoginManager(&login);
  picbackup::ScanPlaces places;  // the picture backup scans the test's own (empty) folders
  places.desktop = standIn.tree.Path("Desktop");
  places.cacheRoot = standIn.tree.Path("cache");
  app.Pictures().SetPlaces(places);
  const char* build = std::getenv("SUITE_BINARY_DIR");  // the page's skin, as in the program
  GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
  app.EnableMainWindow(true);
  ASSERT_TRUE(app.CreateMainWindow());
  CTaveloDlg* main = app.MainWindow();
  ASSERT_NE(main, nullptr);
  const HWND hwnd = main->GetHWND();
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(main->NetDiskView(), nullptr) << "no engine before the sign-in";
  ASSERT_TRUE(login.CreateLoginWindow(hwnd, false));
  EXPECT_EQ(GetWindow(login.Window()->GetHWND(), GW_OWNER), hwnd);

  EXPECT_EQ(app.OnPictureBackupRequest(nullptr), 0);
  EXPECT_TRUE(main->IsButtonChecked(CTaveloDlg::kTabPictureBackup));
  EXPECT_TRUE(IsWindowVisible(hwnd)) << "a picture backup start shows the window while nobody can act";
  ASSERT_TRUE(login.StartPasswordLogin(L"10001", L"wrong", true));
  ASSERT_TRUE(PumpUntilLoginDone(app, login, 2000));
  EXPECT_TRUE(PumpFor([&] {
    return std::wstring(main->GetControl(CTaveloDlg::kLoginError)->GetText().GetData()) == L"帐号或密码错误，请重新输入。";
  }, 10)) << "the login's failure never reached the window";

  ASSERT_TRUE(login.StartPasswordLogin(L"10001", L"pw", true));
  ASSERT_TRUE(PumpUntilLoginDone(app, login));
  app.StoreLoginAccount();
  PictureQuestionPerson person(app, {PictureQuestionPerson::kOk});
  ASSERT_TRUE(app.OpenMainWindow());
  EXPECT_EQ(app.MainWindow(), main) << "the same window";
  ASSERT_NE(main->NetDiskView(), nullptr);
  EXPECT_EQ(main->ViewOf(CTaveloDlg::kTabNetDisk), main->NetDiskView()->GetHWND());
  EXPECT_TRUE(PumpFor([&] { return IsWindowVisible(hwnd) != FALSE; }, 10));
  // The request waited for the session's manager: the tab shows its page now, and once the
  // window is up the user is asked before the scan.
  ASSERT_NE(app.Pictures().Manager(), nullptr);
  ASSERT_NE(main->PictureBackupPage(), nullptr);
  EXPECT_EQ(main->CurrentView(), main->PictureBackupPage()->GetHWND());
  EXPECT_TRUE(PumpFor([&] { return person.asked == 1 && !PictureQuestionPerson::Open(); }, 10));
  EXPECT_EQ(app.Config().GetShowPictureBackupUI(), 0) << "agreed: the scan started";
  EXPECT_TRUE(main->IsMenuCommandEnabled(CTaveloDlg::kMenuTransferHistory)) << "the engine is bound";
  // Made before the engine was bound, the status bar's button works once it is (on the disk's
  // tab: the picture backup's page covers the status bar).
  const RECT tab = main->GetControl(CTaveloDlg::kTabNetDisk)->GetPos();
  dlgtest::ClickThroughLoop(hwnd, QPoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2), Qt::LeftButton,
                            [&app](MSG& m) { return app.PreTranslateSessionMessage(&m); });
  EXPECT_TRUE(PumpFor([&] {
    return main->CurrentView() == main->NetDiskView()->GetHWND() && !IsWindowVisible(main->PictureBackupPage()->GetHWND());
  }, 10)) << "the page left stays over the status bar";
  ClickTransferListButton(app, *main);
  if (main->TaskList() != nullptr) main->ShowTaskListWindow(false);
  app.EndSession();
  EXPECT_FALSE(IsWindow(hwnd));
}

bool CloudHas(ZErozeimpl& binding, const std::wstring& path) {
  skyapi::FileItemRecord row{};
  return binding.GetFileInfo(path, row) && (row.state == skyapi::kItemSynced || row.state == skyapi::kItemNotDown);
}

// The groups tab of the signed-in session lists the account's groups from the service once
// it is first shown.
TEST(MainWindowGroups, TheGroupsTabListsTheAccountsGroupsOnItsFirstShowing) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  ASSERT_TRUE(standIn.server.CreateGroup({.gid = "101", .name = "设计组", .creator = "10001", .ctime = "2026-01-01 10:00:00"}));
  SignedInSession session;
  ASSERT_TRUE(session.SignIn());
  CTaveloApp& app = session.app;
  CTaveloDlg* main = session.OpenMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->GroupsTab(), nullptr);
  skydesk::CDlgNetGroup* view = main->GroupsTab()->View();
  ASSERT_NE(view, nullptr);
  auto entries = [&] {
    auto* tree = dynamic_cast<CUITree*>(view->GetControl(skydesk::CDlgNetGroup::kTree));
    CUITreeElement* mine = view->FindTreeEntry(::kGroupNodeMyGroups);
    std::vector<std::wstring> names;
    if (tree == nullptr || mine == nullptr) return names;
    for (CUITreeElement* e = tree->GetFirstChild(mine); e != nullptr; e = tree->GetNextSibling(e, true))
      names.push_back(e->GetText().GetData());
    return names;
  };
  SendMessageW(main->GetHWND(), WM_SELECT_TAB, CTaveloDlg::kTabGroups, 1);
  EXPECT_EQ(main->CurrentView(), view->GetHWND());
  EXPECT_TRUE(PumpFor([&] { return !entries().empty(); }, 20));
  EXPECT_EQ(entries(), std::vector<std::wstring>{L"设计组"});
  app.EndSession();
}

// Enter on a folder row of the group file list, pressed as a person does in the main
// window, opens the folder.
TEST(MainWindowGroups, EnterOnAFolderRowOfTheGroupFileListOpensTheFolder) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  ASSERT_TRUE(standIn.server.CreateGroup({.gid = "101", .name = "设计组", .creator = "10001", .ctime = "2026-01-01 10:00:00"}));
  ASSERT_TRUE(standIn.server.PutGroupFile("101", "/a.txt", "10001", "a"));
  ASSERT_TRUE(standIn.server.PutGroupFile("101", "/docs/", "10001"));
  ASSERT_TRUE(standIn.server.PutGroupFile("101", "/docs/inner.txt", "10001", "inner"));
  SignedInSession session;
  ASSERT_TRUE(session.SignIn());
  CTaveloApp& app = session.app;
  CTaveloDlg* main = ShownMainWindow(session);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->GroupsTab(), nullptr);
  skydesk::CDlgNetGroup* view = main->GroupsTab()->View();
  skydesk::CGroupFileListView* files = main->GroupsTab()->FilePage();
  ASSERT_TRUE(view != nullptr && files != nullptr);
  ASSERT_NO_FATAL_FAILURE(PressInMainWindow(app, *main, CTaveloDlg::kTabGroups));
  ASSERT_EQ(main->CurrentView(), view->GetHWND());
  ASSERT_TRUE(PumpFor([&] { return view->FindItemByGroupId(L"101") >= 0; }, 20)) << "the group never came";
  view->SelectGroupById(L"101");
  CFileListCtrlEx& list = files->List();
  auto shows = [&](const std::wstring& folder, int rows) {
    CListItemsLock hold(list);
    return view->CurrentGroupId() == L"101" && view->CurrentFolderPath() == view->LocalPathOf(L"101", folder) &&
           files->Page() == skydesk::CGroupFileListView::kPageList && list.GetItemCount(1) == rows;
  };
  ASSERT_TRUE(PumpFor([&] { return shows(L"/", 2); }, 20)) << "the group's root was never listed";
  const CString docs(files->RowKey(L"/docs").c_str());  // the rows' keys name the group shown

  ASSERT_NO_FATAL_FAILURE(ClickRowAndPressEnter(app, *main, list, docs));
  EXPECT_TRUE(PumpFor([&] { return shows(L"/docs", 1); }, 20))
      << "shown: " << win::WideToUtf8(view->CurrentFolderPath());
  app.EndSession();
}

// The main window of a signed-in session with its net-disk view.
class MainWindowNetDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.Ready() && session.SignIn());
    main = session.OpenMainWindow();
    ASSERT_NE(main, nullptr);
    view = main->NetDiskView();
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override { session.app.EndSession(); }

  StandIn standIn;
  SignedInSession session;
  CTaveloDlg* main = nullptr;
  CDlgNetDisk* view = nullptr;
};

// The new account's empty disk root listed in the view shown: its upload row, no text, and
// the tool bar's upload and new.
void ExpectEmptyRootShown(CDlgNetDisk& view, const std::wstring& root) {
  const bool listed = PumpFor([&] { return view.CurrentPath() == root && view.IsUpdateDone() && !view.IsRefreshing(); });
  EXPECT_TRUE(listed) << "shown: " << win::WideToUtf8(view.CurrentPath());
  EXPECT_TRUE(IsWindowVisible(view.List().GetSafeHwnd()));
  EXPECT_TRUE(view.List().HasPlaceholderRow());
  EXPECT_EQ(view.List().GetItemCount(1), 0);
  EXPECT_EQ(view.List().GetPlaceholderState(), 0) << "the upload row, not a text";
  for (int id : {CDlgNetDisk::kBtnUpload, CDlgNetDisk::kBtnNew}) {
    CUIControl* button = view.GetControl(id);
    EXPECT_TRUE(button != nullptr && button->IsEnabled()) << id;
  }
}

// A new account's disk root is listed when the main window opens on the net-disk tab, though
// the sign-in listed it already: the list shows its upload row and the tool bar its upload.
TEST_F(MainWindowNetDisk, ANewAccountsDiskRootIsListedWithItsUploadRowOnTheFirstShowing) {
  EXPECT_EQ(main->CurrentView(), view->GetHWND());
  ExpectEmptyRootShown(*view, session.app.Engine().GetDiskRoot());
}

// The main window opens hidden and shows itself through a message of its own, after the
// view's request for the root; on a slow start the root's listing has been handed out
// before the window comes up. It shows the listing all the same.
TEST_F(MainWindowNetDisk, TheRootListedBeforeTheWindowFirstShowsIsShownWhenItComesUp) {
  ZErozeimpl& engine = session.app.Engine();
  const std::wstring root = engine.GetDiskRoot();
  // The window's messages one at a time, until the view has asked for the root.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  MSG msg;
  while (view->CurrentPath() != root && std::chrono::steady_clock::now() < until) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    else MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  ASSERT_EQ(view->CurrentPath(), root);
  ASSERT_FALSE(IsWindowVisible(main->GetHWND())) << "the window came up before the listing";
  // Only what other threads send to this one is taken until the binding handed the listing out.
  while (engine.IsNavigationPending() && std::chrono::steady_clock::now() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  ASSERT_FALSE(engine.IsNavigationPending()) << "the root was never listed";
  ASSERT_FALSE(IsWindowVisible(main->GetHWND()));
  ExpectEmptyRootShown(*view, root);
  EXPECT_TRUE(IsWindowVisible(main->GetHWND()));
}

// A file's location (the duplicate check's "打开文件位置") brings the net-disk tab up on the
// file's folder, from another tab too.
TEST_F(MainWindowNetDisk, AFilesLocationShowsItsFolderOnTheNetDiskTab) {
  SendMessageW(main->GetHWND(), WM_SELECT_TAB, CTaveloDlg::kTabFunctions, 0);
  ASSERT_NE(main->CurrentView(), view->GetHWND());
  ZErozeimpl& engine = session.app.Engine();
  ASSERT_EQ(engine.CreateFolder(engine.GetDiskRoot()), 1);
  const std::wstring folder = engine.GetDiskRoot() + L"/新建文件夹";
  FileItemRecord record;
  ASSERT_TRUE(PumpFor([&] { return engine.GetFileInfo(folder, record); }, 15)) << "the engine knows the new folder";
  EXPECT_FALSE(main->ShowInNetDisk(L"no-folder"));
  ASSERT_TRUE(main->ShowInNetDisk(folder + L"/b.txt"));
  EXPECT_EQ(main->CurrentView(), view->GetHWND());
  EXPECT_TRUE(PumpFor([&] { return view->CurrentPath() == folder; }, 15)) << "shown: " << win::WideToUtf8(view->CurrentPath());
}

// Enter on a folder row of the net-disk list, pressed as a person does, opens the folder.
TEST_F(MainWindowNetDisk, EnterOnAFolderRowOfTheListOpensTheFolder) {
  ZErozeimpl& engine = session.app.Engine();
  const std::wstring root = engine.GetDiskRoot();
  ASSERT_EQ(engine.CreateFolder(root), 1);
  const std::wstring folder = root + L"/新建文件夹";
  ASSERT_TRUE(PumpFor([&] { return IsWindowVisible(main->GetHWND()) != FALSE; }, 20));
  const CString folderKey(folder.c_str());
  ASSERT_TRUE(PumpFor([&] { return view->CurrentPath() == root && view->List().FindItem(folderKey) >= 0; }, 20));

  ASSERT_NO_FATAL_FAILURE(ClickRowAndPressEnter(session.app, *main, view->List(), folderKey));
  EXPECT_TRUE(PumpFor([&] { return view->CurrentPath() == folder; }, 20)) << "shown: " << win::WideToUtf8(view->CurrentPath());
}

// Enter on a folder row of the safe box's list, pressed as a person does in the main window
// once the box is open, opens the folder.
TEST(MainWindowSafeBox, EnterOnAFolderRowOfTheSafeBoxListOpensTheFolder) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  ASSERT_TRUE(standIn.server.EnableSafeBox("10001", "密码pw"));
  SignedInSession session;
  ASSERT_TRUE(session.SignIn());
  CTaveloApp& app = session.app;
  CTaveloDlg* main = ShownMainWindow(session);
  ASSERT_NE(main, nullptr);
  ASSERT_NO_FATAL_FAILURE(PressInMainWindow(app, *main, CTaveloDlg::kRowSafeBox));
  const HWND shown = main->ViewOf(CTaveloDlg::kRowSafeBox);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(main->CurrentView(), shown);
  auto* box = dynamic_cast<skydesk::CDlgSafeBox*>(static_cast<CWindowWnd*>(GetPropW(shown, UI_WND_PROP)));
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(PumpFor([&] { return box->Page() == skydesk::SAFEBOX_PAGE_PASSWORD; }, 20));
  box->CommonPage().SetControlText(skydesk::CSafeBoxChildOfCommonDlg::kPassword, L"密码pw");
  ASSERT_NO_FATAL_FAILURE(PressInMainWindow(app, *main, box->CommonPage().GetHWND(),
                                            box->CommonPage().GetControl(skydesk::CSafeBoxChildOfCommonDlg::kEnter)));
  ASSERT_TRUE(PumpFor([&] { return box->Page() == skydesk::SAFEBOX_PAGE_FILES; }, 20));
  skydesk::CSafeBoxChildOfFileDlg& files = box->FilePage();
  skydesk::CCloudSafeBoxMgr& manager = skydesk::CCloudSafeBoxMgr::Instance();
  ASSERT_TRUE(manager.CreateDir(L"/docs"));
  ASSERT_TRUE(PumpFor([&] { return manager.PendingCount() == 0; }, 20));
  files.RefreshCurrentFolder(false);
  CFileListCtrlEx& list = files.List();
  CString docs;
  ASSERT_TRUE(PumpFor([&] {
    CListItemsLock hold(list);
    for (int row = 0; row < list.GetItemCount(1); ++row)
      if (list.GetCellText(row, 0) == L"docs") docs = list.GetItemKey(row);
    return !docs.IsEmpty();
  }, 20)) << "the new folder was never listed";
  const std::wstring root = files.CurrentFolder();

  ASSERT_NO_FATAL_FAILURE(ClickRowAndPressEnter(app, *main, list, docs));
  EXPECT_TRUE(PumpFor([&] { return files.CurrentFolder() != root && files.CurrentFolder().ends_with(L"docs"); }, 20))
      << "shown: " << win::WideToUtf8(files.CurrentFolder());
  app.EndSession();
}

// The move and copy dialog's "查看" (the safe box's move out, the groups' collect) brings the
// net-disk tab up inside the target folder, from another tab too.
TEST_F(MainWindowNetDisk, TheMoveDialogsViewButtonShowsTheTargetFolderOnTheNetDiskTab) {
  ZErozeimpl& engine = session.app.Engine();
  ASSERT_EQ(engine.CreateFolder(engine.GetDiskRoot()), 1);
  const std::wstring folder = engine.GetDiskRoot() + L"/新建文件夹";
  FileItemRecord record;
  ASSERT_TRUE(PumpFor([&] { return engine.GetFileInfo(folder, record); }, 15)) << "the engine knows the new folder";
  ASSERT_NE(main->GroupsTab(), nullptr);
  ASSERT_NE(main->SafeBoxHost(), nullptr);
  for (skydesk::ISafeBoxViewHost* host : {&main->GroupsTab()->ViewHost(), main->SafeBoxHost()}) {
    // The view back at the root, on another tab.
    ASSERT_TRUE(main->OpenNetDiskFolder(engine.GetDiskRoot()));
    ASSERT_TRUE(PumpFor([&] { return view->CurrentPath() == engine.GetDiskRoot(); }, 15));
    SendMessageW(main->GetHWND(), WM_SELECT_TAB, CTaveloDlg::kTabFunctions, 0);
    ASSERT_NE(main->CurrentView(), view->GetHWND());
    host->OpenCloudFolder(folder);
    EXPECT_EQ(main->CurrentView(), view->GetHWND());
    EXPECT_TRUE(PumpFor([&] { return view->CurrentPath() == folder; }, 15)) << "shown: " << win::WideToUtf8(view->CurrentPath());
  }
}

// The safe box's downloads are the application's copy window's, as the groups' are: the host
// opens it over the rows, and it has the safe-box manager fetch them (a folder among them is
// listed in the waiting box first, see dlg_waiting_test).
TEST_F(MainWindowNetDisk, TheSafeBoxsDownloadsOpenTheCopyWindowOverTheManager) {
  ASSERT_NE(main->SafeBoxHost(), nullptr);
  skydesk::CCloudSafeBoxMgr& box = skydesk::CCloudSafeBoxMgr::Instance();
  box.SetKeyForTests(L"key");  // an open box: a locked one hands the engine nothing
  skydesk::CloudFileInfo file;
  file.path = L"/x.txt";
  file.name = L"x.txt";
  file.size = 5;
  file.nid = 41;
  box.UpdateListingCache(L"/", {file});
  FileCopyItem item;
  item.path = box.RemoteToLocalPath(L"/x.txt");
  item.size = 5;
  item.inSafeBox = 1;
  ASSERT_FALSE(item.path.empty()) << "the safe box has the session's engine";
  std::string pattern = (std::filesystem::temp_directory_path() / "safebox-down-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path target = pattern;
  ASSERT_FALSE(CopyProgressExists());
  ASSERT_TRUE(main->SafeBoxHost()->CopyItemsToLocal({item}, box.RemoteToLocalPath(L"/"), win::Utf8ToWide(target.string())));
  EXPECT_TRUE(CopyProgressExists());
  EXPECT_EQ(session.app.IsCopyProgressActive(), 1);
  std::vector<skydesk::CloudFileInfo> asked;
  box.GetDownloadItems(asked);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].path, L"/x.txt");
  CloseCopyProgress();
  box.ResetTransfers();
  box.UpdateListingCache(L"/", {});
  box.SetKeyForTests(L"");
  std::filesystem::remove_all(target);
}

using win::test::ExitCodeOf;
using win::test::NoRealDisplay;
using win::test::Spawn;

// Pumps as a message loop does, waiting on the thread's queue (the display's events, the
// other program's drag and the windows' paints come through it), until done holds.
bool PumpOnDisplay(const std::function<bool()>& done, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(win::WideToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The window layer's demo (a process of ours) drags `files` out of its window, moved to
// (0, 100) out of the main window's way, and lets it go over the screen point `to`; the
// demo is ended once `arrived` holds or after a minute.
void DragFromSecondProcess(const std::vector<std::wstring>& files, POINT to, const std::function<bool()>& arrived) {
  const std::string demo = win::WideToUtf8(win::ProgramDir()) + "/../winlayer_demo";
  std::vector<std::string> args{demo, "drag"};
  for (const std::wstring& f : files) args.push_back(win::WideToUtf8(f));
  const pid_t source = Spawn(args);
  ASSERT_NE(source, 0) << demo;
  const auto num = [](long v) { return std::to_string(v); };
  const pid_t mouse = Spawn({"xdotool", "search", "--sync", "--pid", num(source), "--name", "winlayer demo",
                             "windowmove", "%1", "0", "100", "sleep", "0.3", "mousemove", "--window", "%1", "200",
                             "150", "mousedown", "1", "sleep", "0.2", "mousemove", "--window", "%1", "230", "170",
                             "sleep", "0.2", "mousemove", num(to.x - 40), num(to.y), "sleep", "0.2", "mousemove",
                             num(to.x), num(to.y), "sleep", "0.3", "mouseup", "1"});
  ASSERT_NE(mouse, 0);
  std::atomic<int> mouseDone{-2};
  std::thread waiter([&] { mouseDone = ExitCodeOf(mouse); });
  EXPECT_TRUE(PumpOnDisplay(arrived, 60));
  EXPECT_TRUE(PumpOnDisplay([&] { return mouseDone.load() != -2; }, 30));
  if (mouseDone.load() == -2) kill(mouse, SIGTERM);  // still searching for a window that never came
  waiter.join();
  EXPECT_EQ(mouseDone.load(), 0);
  kill(source, SIGTERM);
  ExitCodeOf(source);
}

// The road of one upload with no hop faked: a file and a folder dragged by a second
// process onto a folder row of the list go up into that folder (the window layer hands the
// view the other program's URI list as dropped files, the view copies them in, the engine
// uploads them to the stand-in), and downloaded again into a folder outside the disk root
// they come back byte for byte. (skydesk's left tree is the main window's, with no folders
// to drop on; drops on the view's own tree are tested in client_netdisk_view_tests.)
TEST_F(MainWindowNetDisk, AFileAndAFolderDraggedInByASecondProcessUploadIntoTheFolderUnderThePointerAndComeBackWhole) {
  if (const std::string why = NoRealDisplay(); !why.empty()) GTEST_SKIP() << why;
  ZErozeimpl& engine = session.app.Engine();
  const std::wstring root = engine.GetDiskRoot();
  ASSERT_EQ(engine.CreateFolder(root), 1);
  const std::wstring folder = root + L"/新建文件夹";
  ASSERT_TRUE(PumpOnDisplay([&] { return CloudHas(engine, folder); }, 60)) << "the new folder never reached the service";
  SetWindowPos(main->GetHWND(), nullptr, 420, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  view->ShowFolder(root);
  const CString folderKey(folder.c_str());
  ASSERT_TRUE(PumpOnDisplay([&] { return view->CurrentPath() == root && view->List().FindItem(folderKey) >= 0; }, 20));
  PumpOnDisplay([] { return false; }, 1);  // the list sorts and lays out on its own time

  const std::wstring outside = standIn.tree.Path("outside");
  std::filesystem::create_directories(win::WideToUtf8(outside + L"/pictures"));
  struct Sent {
    std::wstring path;  // below outside/ and below the cloud folder
    std::string bytes;
  } sent[] = {{L"notes of the trip.bin", {}}, {L"pictures/inner.bin", {}}};
  for (int i = 0; i < 2; ++i) {
    for (int b = 0; b < 300000 + i * 1000; ++b) sent[i].bytes.push_back(static_cast<char>((b * 131 + i * 7 + b / 251) & 0xff));
    std::ofstream(win::WideToUtf8(outside + L"/" + sent[i].path), std::ios::binary) << sent[i].bytes;
  }
  auto arrived = [&] { return CloudHas(engine, folder + L"/" + sent[0].path) && CloudHas(engine, folder + L"/" + sent[1].path); };

  // The row is found and placed under one hold of the list's lock: its drawing thread may
  // sort the rows in between.
  RECT row{};
  view->List().Lock();
  const bool placed = view->List().GetItemRect(view->List().FindItem(folderKey), &row);
  view->List().Unlock();
  ASSERT_TRUE(placed);
  POINT onRow{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ClientToScreen(view->List().GetSafeHwnd(), &onRow);
  DragFromSecondProcess({outside + L"/" + sent[0].path, outside + L"/pictures"}, onRow, arrived);
  for (const Sent& s : sent)
    EXPECT_TRUE(CloudHas(engine, folder + L"/" + s.path)) << win::WideToUtf8(s.path) << " never reached the service";
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(root + L"/" + sent[0].path))) << "not into the folder shown";
  EXPECT_EQ(view->CurrentPath(), root);

  const std::wstring back = standIn.tree.Path("back");
  std::filesystem::create_directories(win::WideToUtf8(back));
  ASSERT_TRUE(view->DownloadInto({folder + L"/" + sent[0].path, folder + L"/pictures"}, back));
  for (const Sent& s : sent)
    EXPECT_TRUE(PumpOnDisplay([&] { return ReadAll(back + L"/" + s.path) == s.bytes; }, 60))
        << win::WideToUtf8(s.path) << " did not come back whole";
}

// The operation history row opens the history over the main window; it asks the service for
// the user's entries and settles on rows or the empty page, never the failure page.
namespace history_test {
CTaveloDlg* main = nullptr;
int settled = 0;
ULONGLONG deadline = 0;
void Watch(HWND, UINT, UINT_PTR, DWORD) {
  skydesk::CDlgDynamicFile* history = main->HistoryWindow();
  if (history == nullptr) return;
  if (history->ViewState() == skydesk::CDlgDynamicFile::kLoading && GetTickCount64() < deadline) return;
  settled = history->ViewState();
  history->EndDialog(IDCANCEL);
}
}  // namespace history_test

TEST(MainWindowHistory, TheHistoryRowOpensTheOperationHistoryOverTheServicesEntries) {
  StandIn standIn;
  SignedInSession session;
  ASSERT_TRUE(standIn.Ready() && session.SignIn());
  CTaveloDlg* main = session.OpenMainWindow();
  ASSERT_NE(main, nullptr);
  history_test::main = main;
  history_test::settled = 0;
  history_test::deadline = GetTickCount64() + 20000;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &history_test::Watch);
  ASSERT_NE(timer, 0u);
  main->ShowOperationHistory();
  KillTimer(nullptr, timer);
  EXPECT_EQ(main->HistoryWindow(), nullptr);
  EXPECT_TRUE(history_test::settled == skydesk::CDlgDynamicFile::kEntries ||
              history_test::settled == skydesk::CDlgDynamicFile::kNoEntries)
      << "state " << history_test::settled;
  session.app.EndSession();
}

TEST(MainWindowBackup, TheHoursTimerStartsAFolderBackupChangesFollowAfterQuietAndASaveRequestLands) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  SignedInSession session;
  ASSERT_TRUE(session.SignIn());
  CTaveloApp& app = session.app;
  // The backup hours are 22 to 6; the clock the session reads says noon. Each look at it is
  // counted: the timers' checks of the hours show as looks.
  int hour = 12;
  int hourLooks = 0;
  app.Backup().SetHourSource([&] {
    ++hourLooks;
    return hour;
  });
  app.Config().SetAutoBackupBeginHour(22, 6);
  app.EnableMainWindow(true);
  ASSERT_TRUE(app.OpenMainWindow());
  // The backup works whatever tab is shown; the net-disk view's own work stays out of it.
  SendMessageW(app.MainWindow()->GetHWND(), WM_SELECT_TAB, CTaveloDlg::kTabFunctions, 0);
  ASSERT_TRUE(app.Backup().Active());
  ZErozeimpl& engine = app.Engine();
  const std::wstring root = engine.GetDiskRoot();
  const std::wstring cloud = root + L"/我的自动备份文件夹/Notes";

  std::filesystem::create_directories(win::WideToUtf8(backup::Join(GetAppDataDir(false).GetString(), L"10001")));
  standIn.tree.Write("home/Notes/first.txt", "kept backed up");
  backup::CAutoBackupLogic& logic = backup::GetAutoBackupLogic();
  ASSERT_EQ(logic.AddTask(standIn.tree.Path("home/Notes"), L""), backup::kAddOk);
  // Outside the hours nothing goes up, whatever the timers do: once timer 2024 has looked at
  // the hours again, the engine has not even started.
  const int looksBefore = hourLooks;
  app.Backup().OnHoursChanged();
  ASSERT_TRUE(PumpFor([&] { return hourLooks > looksBefore; }, 10)) << "timer 2024 never looked at the hours";
  EXPECT_FALSE(logic.IsInitialised());
  EXPECT_FALSE(CloudHas(engine, cloud + L"/first.txt"));

  // 22:00: timer 2024 opens the hours and timer 2022 compares the task in full.
  hour = 22;
  app.Backup().OnHoursChanged();
  EXPECT_TRUE(PumpFor([&] { return CloudHas(engine, cloud + L"/first.txt"); })) << "the hours never started the task";
  ASSERT_TRUE(PumpFor([&] { return logic.Find(L"Notes") && logic.Find(L"Notes")->state == 5; }));

  // A change reaches the main window as its change message and goes up after 10 s of quiet.
  standIn.tree.Write("home/Notes/second.txt", "a change");
  EXPECT_TRUE(PumpFor([&] { return logic.Find(L"Notes") && !logic.Find(L"Notes")->changedFiles.empty(); }, 10))
      << "the watcher's change never reached the main window";
  // Timer 2019 was set (10 s) as the change message was handled, just before the change was
  // recorded: the upload may land no sooner than that, less the time this pump took to see it.
  const auto changeSeen = std::chrono::steady_clock::now();
  EXPECT_TRUE(PumpFor([&] { return CloudHas(engine, cloud + L"/second.txt"); })) << "the change never went up";
  EXPECT_GE(std::chrono::steady_clock::now() - changeSeen, std::chrono::seconds(9))
      << "before 10 s of quiet the change waits";

  // A save request of another program: a batch file, run once the engine is idle; the
  // command's end reaches the notify window, which removes it.
  CNotifyMsgWnd notify;
  ASSERT_TRUE(notify.Create(&app));
  standIn.tree.Write("send/report.txt", "saved from elsewhere");
  const std::wstring batch = standIn.tree.Write(
      "job.bak", "upload " + win::WideToUtf8(standIn.tree.Path("send/report.txt")) + " /saved\r\ndelthis\r\n");
  InstanceCommand request{};
  CopyToField(request.source, 2048, batch);
  request.batch = 1;
  request.valid = 1;
  EXPECT_EQ(app.OnInstanceCommand(&request), 0);
  EXPECT_TRUE(PumpFor([&] { return CloudHas(engine, root + L"/saved/report.txt"); })) << "the save request never landed";
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(batch)));
  EXPECT_TRUE(PumpFor([&] { return backup::GetBackupTaskRegistry().Count() == 0; }, 20))
      << "the notify window never removed the ended commands";

  // The file manager's folder commands ask the same tasks.
  EXPECT_EQ(app.OnAutoBackupFolder(SHELLMENU_AUTOBACKUP_QUERY, standIn.tree.Path("home/Notes")), TRUE);
  EXPECT_EQ(app.OnAutoBackupFolder(SHELLMENU_AUTOBACKUP_QUERY, standIn.tree.Path("home")), FALSE);

  // 06:00: the hours close, the engine shuts down; the end of the session stops the rest.
  hour = 6;
  app.Backup().OnHoursChanged();
  EXPECT_TRUE(PumpFor([&] { return !logic.IsInitialised(); }, 10));
  app.EndSession();
  EXPECT_FALSE(app.Backup().Active());
  EXPECT_EQ(backup::GetBackupTaskRegistry().Count(), 0u);
  EXPECT_EQ(backup::CBackupFileCache::Instance().Engine(), nullptr);
}

// What the picture backup tells its windows, as they would hear it.
struct PictureStates : picbackup::CPictureBackupNotify {
  std::mutex lock;
  std::vector<int> scan, backup;
  void OnPictureScanState(int state, uint64_t, int, const std::wstring&) override {
    std::lock_guard<std::mutex> hold(lock);
    scan.push_back(state);
  }
  void OnPictureBackupState(int state, uint64_t, uint32_t, const picbackup::PicList&) override {
    std::lock_guard<std::mutex> hold(lock);
    backup.push_back(state);
  }
  int Count(const std::vector<int>& states, int state) {
    std::lock_guard<std::mutex> hold(lock);
    return static_cast<int>(std::count(states.begin(), states.end(), state));
  }
};

// An album the account makes at the service (type 2 its own, 0 shared); its xid, or empty.
std::string MakeAlbum(StandIn& standIn, const std::string& name, int type) {
  cs::ApiClient owner(standIn.server);
  if (!owner.Login(standIn.account)) return {};
  const cs::ApiResult made = owner.Call("Xiangce.create", {{"name", name}, {"type", std::to_string(type)}});
  const size_t at = made.body.find("\"xid\":\"");
  if (made.body.find("\"errno\":0") == std::string::npos || at == std::string::npos) return {};
  const size_t from = at + 7;
  return made.body.substr(from, made.body.find('"', from) - from);
}

// The xids the album tree lists under one of its titles.
std::vector<std::string> AlbumItems(skydesk::CInstagramLeftPane& pane, const wchar_t* title) {
  std::vector<std::string> out;
  skydesk::CLeftTree* tree = pane.Tree();
  auto* top = dynamic_cast<CUITreeElement*>(pane.FindControl(title));
  if (tree == nullptr || top == nullptr) return out;
  for (CUITreeElement* c = tree->GetFirstChild(top); c != nullptr; c = tree->GetNextSibling(c, true))
    out.push_back(win::WideToUtf8(c->GetName().GetData()));
  return out;
}

void ClickTab(CTaveloDlg& main, int id) {
  TNotifyUI click;
  click.Type = NotifyClick;
  click.pSender = main.GetControl(id);
  main.Notify(click);
}

// Nothing of a session stays in the process-wide album model once it ended.
void ExpectAlbumModelReleased() {
  skydesk::CPhotoAblumModel& model = skydesk::GetPhotoAblumModel();
  EXPECT_FALSE(model.IsInitialised());
  EXPECT_EQ(model.GetStore(), nullptr);
  EXPECT_EQ(model.GetController(), nullptr);
  EXPECT_EQ(model.GetAblumList(5), nullptr) << "no albums answer after the session";
  EXPECT_EQ(model.Environment().config, nullptr) << "the settings of the ended session are not kept";
  EXPECT_EQ(model.Environment().mainWindow, nullptr);
  EXPECT_TRUE(model.Environment().accountId.IsEmpty());
  EXPECT_FALSE(skydesk::CCloudCmdAlbumMgr::Instance().IsRunning()) << "the album manager's worker ended";
}

// A signed-in session with the account stored, as the session does after the sign-in; the
// account's albums are made at the service first.
class MainWindowAlbums : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.Ready());
    own = MakeAlbum(standIn, "春游", 2);
    shared = MakeAlbum(standIn, "家人", 0);
    ASSERT_FALSE(own.empty() || shared.empty());
    ASSERT_TRUE(session.SignIn());
    session.app.StoreLoginAccount();
  }

  StandIn standIn;
  SignedInSession session;
  CTaveloApp& app = session.app;
  skydesk::CPhotoAblumModel& model = skydesk::GetPhotoAblumModel();
  std::string own, shared;
};

// The album model runs for the account from the main window's opening, the album tab lists
// the account's own albums in mode 2 and its shared ones in mode 3, and the login's end
// releases the model and stops the manager.
TEST_F(MainWindowAlbums, TheAlbumTabListsTheAccountsAlbumsAndTheLoginsEndReleasesTheModel) {
  EXPECT_FALSE(model.IsInitialised()) << "nothing before the main window";
  CTaveloDlg* main = session.OpenMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(app.Pictures().AlbumsBegun());
  EXPECT_TRUE(model.IsInitialised());
  EXPECT_NE(model.GetController(), nullptr);
  EXPECT_EQ(std::wstring(model.Environment().accountId.GetString()), L"10001");
  EXPECT_EQ(model.Environment().config, &app.Config());
  EXPECT_EQ(model.Environment().mainWindow, main->GetHWND());
  EXPECT_TRUE(skydesk::CCloudCmdAlbumMgr::Instance().IsRunning());

  const char* build = std::getenv("SUITE_BINARY_DIR");
  GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
  ClickTab(*main, CTaveloDlg::kTabPhoto);
  skydesk::CInstagramLeftPane* pane = main->AlbumPane();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(main->CurrentView(), pane->GetHWND());
  EXPECT_EQ(pane->GetMode(), 2);
  ASSERT_TRUE(PumpFor([&] { return !AlbumItems(*pane, L"TreeTitleMyPhotoAblum").empty(); }, 20))
      << "the account's albums never reached the tree";
  EXPECT_EQ(AlbumItems(*pane, L"TreeTitleMyPhotoAblum"), std::vector<std::string>{own});
  EXPECT_EQ(pane->FindControl(L"TreeTitleSharedAblum"), nullptr) << "mode 2 lists the own albums only";
  const skydesk::PhotoAblumEntry* album = model.FindPhotoAblum(CString(win::Utf8ToWide(own).c_str()), skydesk::kPhotoKindAlbum);
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(std::wstring(album->name.GetString()), L"春游");

  // The shared albums: the functions tab's second page (the panel's tile arranges the views
  // again, as here).
  ClickTab(*main, CTaveloDlg::kTabFunctions);
  main->SelectTab(true);
  EXPECT_EQ(main->AlbumPane(), pane);
  EXPECT_EQ(pane->GetMode(), 3);
  EXPECT_EQ(AlbumItems(*pane, L"TreeTitleSharedAblum"), std::vector<std::string>{shared});
  EXPECT_EQ(pane->FindControl(L"TreeTitleMyPhotoAblum"), nullptr);

  const HWND page = pane->GetHWND();
  app.EndSession();
  EXPECT_FALSE(IsWindow(page));
  EXPECT_FALSE(app.Pictures().AlbumsBegun());
  ExpectAlbumModelReleased();
}

// An account switch ends the album model with the rest of the login.
TEST_F(MainWindowAlbums, AnAccountSwitchReleasesTheAlbumModel) {
  ASSERT_NE(session.OpenMainWindow(), nullptr);
  ASSERT_TRUE(model.IsInitialised());
  app.SwitchAccount();
  EXPECT_FALSE(app.Pictures().AlbumsBegun());
  ExpectAlbumModelReleased();
  app.EndSession();
  ExpectAlbumModelReleased();
}

// The signed-in session's main window with the picture backup looking at the stand-in's
// desktop; null when it did not open.
CTaveloDlg* OpenPicturesWindow(StandIn& standIn, CTaveloApp& app) {
  app.StoreLoginAccount();  // as the session does after the sign-in
  picbackup_test::MakeGuiOnThisThread();
  picbackup::ScanPlaces places;
  places.desktop = standIn.tree.Path("Desktop");
  places.cacheRoot = app.Config().GetCacheRootPath().GetString();
  app.Pictures().SetPlaces(places);
  // The page's skin files come through the process's skin manager, as in the program.
  const char* build = std::getenv("SUITE_BINARY_DIR");
  GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
  app.EnableMainWindow(true);
  return app.OpenMainWindow() ? app.MainWindow() : nullptr;
}

TEST(MainWindowPictures, ARequestScansTheDesktopsPicturesABackupSendsThemOnceAndTheLoginsEndStopsTheManager) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  SignedInSession session;
  ASSERT_TRUE(session.SignIn());
  CTaveloApp& app = session.app;
  const std::filesystem::path desktop = win::WideToUtf8(standIn.tree.Path("Desktop"));
  picbackup_test::WriteJpeg(desktop / "Trip/a.jpg", picbackup_test::Jpeg(900, 600).Make("Nikon"));
  picbackup_test::WriteJpeg(desktop / "Trip/b.jpg", picbackup_test::Jpeg(600, 600));
  picbackup_test::WriteJpeg(desktop / "small.jpg", picbackup_test::Jpeg(200, 200));
  CTaveloDlg* main = OpenPicturesWindow(standIn, app);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(app.Pictures().Manager(), nullptr) << "no request yet";
  EXPECT_EQ(main->PictureBackupPage(), nullptr);

  // A second start's request: the manager starts, the window turns to the picture backup,
  // whose page listens before the user, asked first, lets the scan start.
  PictureQuestionPerson person(app, {PictureQuestionPerson::kOk});
  EXPECT_EQ(app.OnPictureBackupRequest(nullptr), 0);
  EXPECT_EQ(person.asked, 1) << "the first picture backup is asked for";
  EXPECT_EQ(app.Config().GetShowPictureBackupUI(), 0) << "the scan's start: not asked again";
  picbackup::CPictureBackupManager* manager = app.Pictures().Manager();
  ASSERT_NE(manager, nullptr);
  PictureStates states;
  manager->AddNotify(&states);
  EXPECT_TRUE(main->IsButtonChecked(CTaveloDlg::kTabPictureBackup));
  ASSERT_NE(main->PictureBackupPage(), nullptr);
  EXPECT_EQ(main->CurrentView(), main->PictureBackupPage()->GetHWND());
  ASSERT_TRUE(PumpFor([&] { return states.Count(states.scan, picbackup::kScanFinished) == 1; }))
      << "the account check never scanned";
  EXPECT_EQ(manager->GetPictureCount(), 2u);

  manager->StartBackup();
  ASSERT_TRUE(PumpFor([&] { return states.Count(states.backup, picbackup::kBackupDone) == 1; }))
      << "the backup never ended";
  EXPECT_EQ(manager->GetCount(3), 2) << "both pictures are in the cloud";
  EXPECT_EQ(manager->GetCount(5), 0);
  manager->StartBackup();
  ASSERT_TRUE(PumpFor([&] { return states.Count(states.backup, picbackup::kBackupDone) == 2; }));
  EXPECT_EQ(skydesk::CCloudCmdAlbumMgr::Instance().UploadCountForTest(), 0u) << "a second backup sends nothing";

  manager->RemoveNotify(&states);

  // Back from the net-disk tab, the picture backup tab shows the same page over the session's
  // manager; the session's end takes the page before the manager.
  const HWND shown = main->PictureBackupPage()->GetHWND();
  ClickTab(*main, CTaveloDlg::kTabNetDisk);
  EXPECT_NE(main->CurrentView(), shown);
  TNotifyUI click;
  click.Type = NotifyClick;
  click.pSender = app.MainWindow()->GetControl(CTaveloDlg::kTabPictureBackup);
  app.MainWindow()->Notify(click);
  ASSERT_NE(app.MainWindow()->PictureBackupPage(), nullptr);
  const HWND page = app.MainWindow()->PictureBackupPage()->GetHWND();
  EXPECT_EQ(page, shown);
  EXPECT_EQ(app.MainWindow()->CurrentView(), page);
  EXPECT_EQ(app.Pictures().PictureBackupWindow(), page);
  app.EndSession();
  EXPECT_FALSE(IsWindow(page));
  EXPECT_EQ(app.Pictures().Manager(), nullptr);
}

// A scan that finds pictures none of which came from a camera (none is checked in the list)
// leaves "立即备份" alive: pressed with the mouse through the main window it backs all of
// them up.
// The signed-in session whose main window's picture backup looks at the stand-in's desktop.
class MainWindowPicturePage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.Ready());
    ASSERT_TRUE(session.SignIn());
  }
  void TearDown() override { app.EndSession(); }
  // The window, once the desktop holds what the case wants found.
  void Open() {
    main = OpenPicturesWindow(standIn, app);
    ASSERT_NE(main, nullptr);
  }
  StandIn standIn;
  SignedInSession session;
  CTaveloApp& app = session.app;
  CTaveloDlg* main = nullptr;
};

// A second start's picture-backup request that reaches a locked client neither asks nor
// scans: the question would stand over the lock screen and its yes would send the desktop's
// pictures while nobody has unlocked. The lock screen comes to the front instead.
TEST_F(MainWindowPicturePage, ARequestWhileLockedBringsTheLockScreenAndNeitherAsksNorScans) {
  picbackup_test::WriteJpeg(std::filesystem::path(win::WideToUtf8(standIn.tree.Path("Desktop"))) / "a.jpg",
                            picbackup_test::Jpeg(900, 600));
  ASSERT_NO_FATAL_FAILURE(Open());
  // An earlier request of the session, declined: the manager runs from then on.
  {
    PictureQuestionPerson person(app, {PictureQuestionPerson::kCancel});
    EXPECT_EQ(app.OnPictureBackupRequest(nullptr), 0);
    EXPECT_EQ(person.asked, 1);
  }
  picbackup::CPictureBackupManager* manager = app.Pictures().Manager();
  ASSERT_NE(manager, nullptr);
  PictureStates states;
  manager->AddNotify(&states);
  CDlgLock lock(&app, [](const std::wstring& password) { return password == L"pw" ? 1 : 0; });
  app.SetLockScreen(&lock);
  ASSERT_EQ(app.Lock(false), 1);

  {
    PictureQuestionPerson person(app, {PictureQuestionPerson::kOk});
    EXPECT_EQ(app.OnPictureBackupRequest(nullptr), 0);
    ASSERT_TRUE(PumpFor([&] { return app.GetLockWindowHandle() != nullptr && IsWindowVisible(app.GetLockWindowHandle()); }, 10))
        << "the lock screen did not come up";
    EXPECT_EQ(person.asked, 0) << "the question came up over the lock";
    EXPECT_FALSE(PictureQuestionPerson::Open());
    EXPECT_FALSE(IsWindowVisible(main->GetHWND()));
    EXPECT_TRUE(app.IsLocked());
  }

  // Unlocked, a new request is asked as usual, and its yes scans.
  ASSERT_TRUE(lock.SubmitPassword(L"pw"));
  ASSERT_TRUE(PumpFor([&] { return !app.IsLocked(); }, 20));
  EXPECT_EQ(states.Count(states.scan, picbackup::kScanStarted), 0) << "a scan started while locked";
  {
    PictureQuestionPerson person(app, {PictureQuestionPerson::kOk});
    EXPECT_EQ(app.OnPictureBackupRequest(nullptr), 0);
    EXPECT_EQ(person.asked, 1);
  }
  EXPECT_TRUE(PumpFor([&] { return states.Count(states.scan, picbackup::kScanFinished) == 1; }));
  manager->RemoveNotify(&states);
  app.SetLockScreen(nullptr);
}

// The photo backup task of the task list: its button in the pane opens the picture backup,
// the service marks the task done (and gives its 100 MB) meanwhile, and back on the disk's
// tab the list is asked again; the user panel's total then has the task's space (it kept the
// sign-in's 12 GB). Every press goes through the window with the mouse.
TEST_F(MainWindowPicturePage, APhotoBackupTaskTheServiceMarksDoneShowsItsSpaceBackOnTheDisk) {
  app.Config().SetShowPictureBackupUI(0);  // asked and answered before
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(PumpFor([&] { return IsWindowVisible(main->GetHWND()) != FALSE; }, 10)) << "not shown";
  CDlgNetDisk* view = main->NetDiskView();
  ASSERT_NE(view, nullptr);
  const auto photoTask = [&] {
    return view->RewardTasks() != nullptr ? view->RewardTasks()->GetTaskStatus(netdisk::kTaskPhotoBackup) : -1;
  };
  ASSERT_TRUE(PumpFor([&] { return photoTask() == netdisk::kTaskStateOpen; }, 20))
      << "the service's task list never reached the view";
  const auto totalShown = [&] { return TotalShown(main); };
  ASSERT_TRUE(PumpFor([&] { return totalShown() == L"12.0GB"; }, 10)) << win::WideToUtf8(main->SpaceText());
  ASSERT_TRUE(PumpFor([&] { return view->GetControl(CDlgNetDisk::kBtnTasks)->IsVisible(); }, 10));
  ASSERT_NO_FATAL_FAILURE(PressInMainWindow(app, *main, view->GetHWND(), view->GetControl(CDlgNetDisk::kBtnTasks)));
  netdisk::CRewardPane* rewards = view->RewardPane();
  ASSERT_NE(rewards, nullptr);
  ASSERT_TRUE(PumpFor([&] { return rewards->IsTaskListShown(); }, 10)) << "the task button shows the list";
  netdisk::CDlgTaskList* pane = rewards->Pane();
  ASSERT_NO_FATAL_FAILURE(PressInMainWindow(app, *main, pane->GetHWND(), pane->GetControl(1006)));
  ASSERT_TRUE(PumpFor([&] { return main->IsButtonChecked(CTaveloDlg::kTabPictureBackup); }, 10))
      << "the task's button opens the picture backup";
  // The page covers the disk, whose view the window hides once the page is in place.
  ASSERT_TRUE(PumpFor([&] { return IsWindowVisible(view->GetHWND()) == FALSE; }, 10)) << "the disk stays shown";
  ASSERT_TRUE(standIn.server.MarkTaskRewarded("10001", 613));
  EXPECT_EQ(totalShown(), L"12.0GB");
  ASSERT_NO_FATAL_FAILURE(PressInMainWindow(app, *main, CTaveloDlg::kTabNetDisk));
  EXPECT_TRUE(PumpFor([&] { return photoTask() == netdisk::kTaskStateClaimed; }, 20))
      << "the list is asked again on the disk's tab";
  EXPECT_TRUE(PumpFor([&] { return totalShown() == L"12.1GB"; }, 20))
      << "12 GB and the task's 100 MB: " << win::WideToUtf8(main->SpaceText());
}

TEST_F(MainWindowPicturePage, AfterAScanFindsPicturesTheBackupButtonPressedWithTheMouseBacksThemUp) {
  const std::filesystem::path desktop = win::WideToUtf8(standIn.tree.Path("Desktop"));
  for (int i = 0; i < 5; ++i)
    picbackup_test::WriteJpeg(desktop / ("shot" + std::to_string(i) + ".jpg"), picbackup_test::Jpeg(600 + i, 600));
  app.Config().SetShowPictureBackupUI(0);  // asked and answered before
  ASSERT_NO_FATAL_FAILURE(Open());
  ShowWindow(main->GetHWND(), SW_SHOW);
  EXPECT_EQ(app.OnPictureBackupRequest(nullptr), 0);
  picbackup::CPictureBackupManager* manager = app.Pictures().Manager();
  ASSERT_NE(manager, nullptr);
  PictureStates states;
  manager->AddNotify(&states);
  ASSERT_NE(main->PictureBackupPage(), nullptr);
  picbackup_ui::CViewPictureBackupOperate& band = main->PictureBackupPage()->Operate();
  ASSERT_TRUE(PumpFor([&] { return band.Page() == 2 && band.SubState() == 0; })) << "the scan never finished";
  ASSERT_EQ(manager->GetPictureCount(), 5u);
  // The rows come in, and the selection count the window posts after the page change is taken.
  picbackup_ui::CPictureBackupListCtrl* list = main->PictureBackupPage()->FileList().List();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(PumpFor([&] { return list->GetItemCount(1, 0) >= 5; }, 10)) << list->GetItemCount(1, 0) << " " << list->GetItemCount(0, 1);
  dlgtest::RunLoopMessages([this](MSG& m) { return app.PreTranslateSessionMessage(&m); });
  CUIControl* backup = band.FindControl(L"btnOptScanFinishBackup");
  ASSERT_NE(backup, nullptr);
  ASSERT_TRUE(backup->IsVisible());
  ASSERT_TRUE(backup->IsEnabled()) << "立即备份 is dead after a scan that found 5 pictures";

  ASSERT_NO_FATAL_FAILURE(PressInMainWindow(app, *main, band.GetHWND(), backup));
  ASSERT_TRUE(PumpFor([&] { return states.Count(states.backup, picbackup::kBackupDone) == 1; }))
      << "the press started no backup";
  EXPECT_EQ(manager->GetCount(3), 5) << "every picture is in the cloud";
  EXPECT_EQ(band.Page(), 4);
  manager->RemoveNotify(&states);
}

// One program run for the first picture question: signed in, the window opened, the question
// offered as the session does after the sign-in and answered by `person` with `presses`;
// `then` looks at the window afterwards. Returns how often the user was asked.
int RunFirstPictureQuestion(StandIn& standIn, std::vector<POINT> presses,
                            const std::function<void(CTaveloApp&, CTaveloDlg&)>& then) {
  SignedInSession session;
  if (!session.SignIn()) return ADD_FAILURE() << "no sign-in", -1;
  CTaveloApp& app = session.app;
  CTaveloDlg* main = OpenPicturesWindow(standIn, app);
  if (main == nullptr) return ADD_FAILURE() << "no main window", -1;
  EXPECT_TRUE(PumpFor([&] { return IsWindowVisible(main->GetHWND()) != FALSE; }, 10));
  PictureQuestionPerson person(app, std::move(presses));
  app.OfferFirstPictureBackup();
  app.OfferFirstPictureBackup();  // once per run
  // A mark behind what the session posted: once it comes, a question asked is answered.
  constexpr UINT kMark = WM_USER + 77;
  PostMessageW(person.window.GetHWND(), kMark, 0, 0);
  EXPECT_TRUE(PumpFor([&] {
    return !PictureQuestionPerson::Open() &&
           std::any_of(person.window.got.begin(), person.window.got.end(), [](const auto& g) { return g.message == kMark; });
  }, 20));
  then(app, *main);
  app.EndSession();
  return person.asked;
}

// A fresh sign-in asks whether to scan the computer for pictures. Declined, the window stays
// on the disk and nothing scans; without the check box the next run asks again, with
// "nevermind" ticked no run asks any more.
TEST(MainWindowPictures, TheFirstSignInAsksOnceADeclineWithNevermindHoldsAcrossARestart) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  picbackup_test::WriteJpeg(win::WideToUtf8(standIn.tree.Path("Desktop")) + "/a.jpg", picbackup_test::Jpeg(900, 600));
  const auto declined = [](CTaveloApp& app, CTaveloDlg& main) {
    EXPECT_TRUE(main.IsButtonChecked(CTaveloDlg::kTabNetDisk)) << "the window stays on the disk";
    EXPECT_FALSE(main.IsButtonChecked(CTaveloDlg::kTabPictureBackup));
    EXPECT_EQ(app.Pictures().Manager(), nullptr) << "nothing scans";
  };
  using P = PictureQuestionPerson;
  EXPECT_EQ(RunFirstPictureQuestion(standIn, {P::kCancel}, declined), 1);
  EXPECT_EQ(RunFirstPictureQuestion(standIn, {P::kNevermind, P::kCancel}, declined), 1) << "declined plainly: asked again";
  EXPECT_EQ(RunFirstPictureQuestion(standIn, {P::kCancel}, declined), 0) << "nevermind: never asked again";
}

// Agreed at the first sign-in, the window turns to the picture backup and scans; the scan's
// start means the question never comes again.
TEST(MainWindowPictures, AgreedAtTheFirstSignInTheWindowScansThePicturesAndNoRunAsksAgain) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  picbackup_test::WriteJpeg(win::WideToUtf8(standIn.tree.Path("Desktop")) + "/a.jpg", picbackup_test::Jpeg(900, 600));
  using P = PictureQuestionPerson;
  EXPECT_EQ(RunFirstPictureQuestion(standIn, {P::kOk}, [](CTaveloApp& app, CTaveloDlg& main) {
              EXPECT_TRUE(main.IsButtonChecked(CTaveloDlg::kTabPictureBackup));
              ASSERT_NE(main.PictureBackupPage(), nullptr);
              EXPECT_EQ(main.CurrentView(), main.PictureBackupPage()->GetHWND());
              picbackup_ui::CViewPictureBackupOperate& band = main.PictureBackupPage()->Operate();
              EXPECT_TRUE(PumpFor([&] { return band.Page() == 2; })) << "the scan never finished";
              ASSERT_NE(app.Pictures().Manager(), nullptr);
              EXPECT_EQ(app.Pictures().Manager()->GetPictureCount(), 1u);
            }),
            1);
  EXPECT_EQ(RunFirstPictureQuestion(standIn, {P::kOk}, [](CTaveloApp& app, CTaveloDlg& main) {
              EXPECT_TRUE(main.IsButtonChecked(CTaveloDlg::kTabNetDisk));
              EXPECT_EQ(app.Pictures().Manager(), nullptr);
            }),
            0);
}

// A second start's picture backup request while the first question is open turns the window
// to the page but puts no second question over the first; the one answer starts one scan.
TEST_F(MainWindowPicturePage, ARequestWhileTheFirstQuestionIsOpenAsksNothingMore) {
  ASSERT_NO_FATAL_FAILURE(Open());
  PictureQuestionPerson person(app, {PictureQuestionPerson::kOk});
  int requests = 0;
  person.meanwhile = [&] { requests += app.OnPictureBackupRequest(nullptr) == 0; };
  app.OfferFirstPictureBackup();
  ASSERT_TRUE(PumpFor([&] { return person.asked == 1 && !PictureQuestionPerson::Open(); }, 20));
  EXPECT_EQ(requests, 1);
  ASSERT_NE(main->PictureBackupPage(), nullptr);
  picbackup_ui::CViewPictureBackupOperate& band = main->PictureBackupPage()->Operate();
  EXPECT_TRUE(PumpFor([&] { return band.Page() == 2; })) << "the scan never finished";
  EXPECT_EQ(person.asked, 1);
  EXPECT_EQ(app.Config().GetShowPictureBackupUI(), 0);
}

// A week after the last picture scan the signed-in window reminds of the picture backup
// (timer 3335, started when the client became active); its "立即备份", clicked as a person
// does, asks for the picture backup, whose scan takes the reminder away again.
TEST(MainWindowPictures, AWeekAfterTheLastScanTheReminderComesAndItsBackupButtonStartsTheScan) {
  StandIn standIn;
  ASSERT_TRUE(standIn.Ready());
  SignedInSession session;
  ASSERT_TRUE(session.SignIn());
  CTaveloApp& app = session.app;
  CTaveloDlg* main = OpenPicturesWindow(standIn, app);
  ASSERT_NE(main, nullptr);
  const std::int64_t weekAgo = static_cast<std::int64_t>(std::time(nullptr)) - 8 * 86400;
  app.Config().SetLastBackupPhotoTime(weekAgo);
  app.Config().SetRunBackupPhotoTips(1);
  PostMessageW(main->GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  ASSERT_TRUE(PumpFor([&] { return main->PictureReminder() != nullptr; }));
  const HWND reminder = main->PictureReminder()->GetHWND();
  wchar_t caption[64] = {};
  GetWindowTextW(reminder, caption, 64);
  EXPECT_STREQ(caption, picbackup_ui::kNotifyBackupCaption);
  EXPECT_EQ(GetWindow(reminder, GW_OWNER), main->GetHWND());
  EXPECT_EQ(app.Pictures().Manager(), nullptr) << "nothing scans before the click";

  // The reminder's request asks the first question (the user never backed pictures up),
  // answered with its "ok".
  PictureQuestionPerson person(app, {PictureQuestionPerson::kOk});
  const LPARAM at = MAKELPARAM(215, 161);  // the middle of its "立即备份"
  PostMessageW(reminder, WM_MOUSEMOVE, 0, at);
  PostMessageW(reminder, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(reminder, WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(PumpFor([&] { return !IsWindow(reminder); }));
  EXPECT_EQ(person.asked, 1);
  ASSERT_NE(app.Pictures().Manager(), nullptr) << "the request started the manager";
  EXPECT_GE(app.Config().GetLastBackupPhotoTime(), weekAgo + 8 * 86400) << "the scan started";
  EXPECT_EQ(app.Config().GetShowPictureBackupUI(), 0);
  EXPECT_TRUE(main->IsButtonChecked(CTaveloDlg::kTabPictureBackup));
  EXPECT_EQ(main->PictureReminder(), nullptr);
  app.EndSession();
}

}  // namespace
}  // namespace desk
