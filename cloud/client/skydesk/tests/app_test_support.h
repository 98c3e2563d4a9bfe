// The application tests' fixture: a stand-in engine, folders of the test's own and the
// sign-in of "bob" through the session window; and a login manager that records its calls.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <future>
#include <thread>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "fake_engine.h"
#include "front/task_list.h"
#include "skyapi/file_op_record.h"
#include "skydesk/app.h"
#include "skydesk/login.h"
#include "skydesk/main_dlg.h"
#include "win/text.h"
#include "win/testing/wait.h"

namespace desk {

// One runtime folder for the whole program: the message bus joins it once. At exit the folder
// made here goes, whatever SUITE_RUNTIME_DIR names by then (a case may have set its own). The
// name is never destroyed, so that it is still there when the removal runs.
inline const std::string& TestRuntimeFolder() {
  static const std::string* const runtime = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "skydesk-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    auto* made = new std::string(pattern);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*runtime, ec);
    });
    return made;
  }();
  return *runtime;
}

namespace {

using testing::FakeEngine;
using testing::TempFolder;

// The stand-in engine with an answer of its own for the removal of some names.
class AppEngine : public FakeEngine {
 public:
  std::map<std::wstring, int32_t> removeAnswers;  // by the item's name
  // When 0 or more, the running task list holds that many items (their records left empty).
  int32_t runningTasks = -1;
  int32_t GetTaskList(int32_t kind, skyapi::TaskListRecord* out) override {
    if (runningTasks < 0 || out == nullptr || kind != 0) return FakeEngine::GetTaskList(kind, out);
    *out = skyapi::TaskListRecord{};
    out->kind = 0;
    out->count = out->figureA = runningTasks;
    out->items = static_cast<skyapi::FileItemRecord*>(std::calloc(static_cast<size_t>(runningTasks) + 1, sizeof(skyapi::FileItemRecord)));
    return 1;
  }
  // When set, each cloud move and copy the engine takes is answered at once as done.
  bool answerFileOps = false;
  int32_t MoveItem(const wchar_t* s, const wchar_t* d) override {
    return AnswerFileOp(FakeEngine::MoveItem(s, d), skyapi::CLOUDMSG_MOVE_RESULT, s, d);
  }
  int32_t CopyItem(const wchar_t* s, const wchar_t* d) override {
    return AnswerFileOp(FakeEngine::CopyItem(s, d), skyapi::CLOUDMSG_COPY_RESULT, s, d);
  }
  std::function<void()> onFileOp;  // called as the engine takes each cloud move or copy
  int32_t AnswerFileOp(int32_t answer, uint32_t code, const wchar_t* s, const wchar_t* d) {
    if (onFileOp) onFileOp();
    if (answerFileOps && answer == 0) {
      skyapi::FileOpRecord record;
      record.Fill(0, 0, L"", s, d);
      Deliver(code, skyapi::FileOpRecord::kSize, record.bytes);
    }
    return answer;
  }
  // When set, the engine's address of a service page: this, then the page's key as its
  // "dest_addr" pair (a jump address that carries the sign-in).
  std::wstring jumpAddress;
  int32_t GetLoginJumpUrl(wchar_t* buffer, uint32_t chars, const wchar_t* dest) override {
    if (jumpAddress.empty()) return FakeEngine::GetLoginJumpUrl(buffer, chars, dest);
    skyapi::CopyText(buffer, chars, jumpAddress + L"&dest_addr=" + dest);
    return 1;
  }
  int32_t RemoveItem(const wchar_t* path, int32_t flags) override {
    const int32_t answer = FakeEngine::RemoveItem(path, flags);
    const std::wstring text = path;
    const auto it = removeAnswers.find(text.substr(text.find_last_of(L"/\\") + 1));
    return it != removeAnswers.end() ? it->second : answer;
  }
};

// Each test has its own data, configuration and runtime folders.
struct FakeLogin;

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string& runtime = TestRuntimeFolder();
    setenv("SUITE_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("SUITE_DATA_HOME", win::WideToUtf8(temp.Path("data")).c_str(), 1);
    setenv("SUITE_CONFIG_HOME", win::WideToUtf8(temp.Path("config")).c_str(), 1);
    engine.dataDir = temp.Path("engine");
    std::filesystem::create_directories(win::WideToUtf8(temp.Path("data/VexaCloudUI")));
    app = std::make_unique<CTaveloApp>();
    app->SetEngineSource([this] { return &engine; });
  }
  void TearDown() override { app.reset(); }

  // Pumps the test thread (the user-interface thread) until done or about 10 s passed.
  static bool PumpUntil(const std::function<bool()>& done, int rounds = 2000) {
    return win::testing::PumpUntil(done, std::chrono::milliseconds(5 * rounds));
  }
  std::future<int> StartLogin(const std::wstring& user) {
    return std::async(std::launch::async, [this, user] { return app->DoLogin(user, L"Q=1;T=2;"); });
  }
  void Deliver(uint32_t state, uint32_t error = 0) {
    const SyncStatusRecord s = testing::Status(state, error);
    engine.Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, s.bytes);
  }
  // Signs "bob" in on the stand-in engine through the session window (made here).
  void SignIn() {
    ASSERT_TRUE(app->CreateSessionWindow());
    auto result = StartLogin(L"bob");
    ASSERT_TRUE(PumpUntil([&] { return engine.Count("Login") == 1; }));
    Deliver(1);
    ASSERT_TRUE(PumpUntil([&] { return engine.Count("ViewDirectory") == 1; }));
    testing::Listing first(temp.Path("engine/Cache/bob"), {});
    engine.Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof first.record, &first.record);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(result.get(), 0);
  }
  // Signs "bob" in and opens the session's main window in the default skin; null when it
  // did not show.
  CTaveloDlg* SignInAndShowMainWindow() {
    dlgtest::UseDefaultSkin();
    SignIn();
    if (::testing::Test::HasFatalFailure()) return nullptr;
    app->EnableMainWindow(true);
    if (!app->OpenMainWindow()) return nullptr;
    CTaveloDlg* window = app->MainWindow();
    return PumpUntil([&] { return IsWindowVisible(window->GetHWND()) != FALSE; }) ? window : nullptr;
  }
  // A signed-in session (the login reports a signed-in user) with its tray icon and its
  // main window open, in the default skin.
  void OpenSessionWithTray(FakeLogin& login);
  // Starts the application as a backup command's start does ("/baksrc=", "/bakdst=") under
  // the instance name, its log in folder.
  static StartResult StartWithBackupCommand(CTaveloApp& a, const std::wstring& mutexName, const std::wstring& folder) {
    StartupEnvironment env;
    env.mutexName = mutexName;
    env.dataFolder = folder;
    env.arguments = {L"/baksrc=/home/u/photos", L"/bakdst=/backup"};
    return a.InitInstance(env, nullptr);
  }
  std::string ReadLog(const std::wstring& path) {
    std::ifstream in(win::WideToUtf8(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return win::WideToUtf8(win::Utf16LeToWide(bytes));
  }

  TempFolder temp;
  AppEngine engine;
  std::unique_ptr<CTaveloApp> app;
};

struct FakeLogin : ILoginManager {
  int initAnswer = 0;
  bool windowMade = true, logined = false, remember = true;
  int mode = 0, autoAccountType = -1, windows = 0, silent = -1;
  bool lastAuto = false;
  std::wstring autoUser, autoCredential, credential = L"Q=1;T=2;";
  std::wstring avatar;  // the signed-in account's picture file, as the login left it
  bool passport = false;  // the sign-in went through the passport
  std::function<void()> onWindow;
  int Init() override { return initAnswer; }
  void UnInit() override {}
  void Reset() override {}
  bool IsLogined() override { return logined; }
  void SetAutoLogin(const std::wstring& user, int type, const std::wstring& c) override {
    autoUser = user;
    autoAccountType = type;
    autoCredential = c;
  }
  void SetLoginMode(int m) override { mode = m; }
  void SetSilentStart(int m) override { silent = m; }
  HWND parent = nullptr;
  bool CreateLoginWindow(HWND owner, bool autoLogin) override {
    parent = owner;
    ++windows;
    lastAuto = autoLogin;
    if (onWindow) onWindow();
    return windowMade;
  }
  std::wstring AccountId() override { return L"10001"; }
  std::wstring AccountName() override { return L"bob"; }
  std::wstring Credential() override { return credential; }
  std::wstring AvatarPath() override { return avatar; }
  bool PassportAnswered() override { return passport; }
  int AccountType() override { return 1; }
  bool RememberLogin() override { return remember; }
  int LoginMode() override { return mode != 0 ? mode : kLoginNormal; }
};

// Defined here, once the login manager is whole.
inline void AppTest::OpenSessionWithTray(FakeLogin& login) {
  dlgtest::UseDefaultSkin();
  login.logined = true;
  app->SetLoginManager(&login);
  ASSERT_NO_FATAL_FAILURE(SignIn());
  ASSERT_TRUE(app->CreateTrayIcon());
  SetEvent(app->ShowMainEvent());
  app->EnableMainWindow(true);
  ASSERT_TRUE(app->OpenMainWindow());
  // Shown by its show message.
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(app->MainWindow()->GetHWND()) != FALSE; }));
}

}  // namespace
}  // namespace desk
