// The skydesk program itself taking what skyshell's menu hands it. Nothing runs at first:
// the file manager's save writes the path list and starts skydesk with "/fromshell", which
// signs in with its remembered login against the cloud service stand-in, picks the list up
// and saves the items to the cloud. Then, with skydesk signed in, a share from the menu goes
// to its after-login window, the item reaches the cloud's share folder and the share-link
// dialog opens on it, which has the service make the link. skydesk runs
// headless from a program folder of the test's own: its modules, skin and "sync.ini" beside
// it, and the copy of skyshell the file manager loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api_client.h"
#include "cloud_server_fixture.h"
#include "foundation/ui_config.h"
#include "picbackup_ui/backup_prompts.h"
#include "skydesk/cloud_bar.h"
#include "skydesk/command_line.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/notify_wnd.h"
#include "shell/handover.h"
#include "shell/path_list.h"
#include "shell_fixture.h"
#include "skydesk/login.h"
#include "win/process.h"
#include "win/profile.h"
#include "win/remote.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/testing/wait.h"

namespace {

using win::testing::PumpUntil;

namespace fs = std::filesystem;
namespace cs = cloudservice::testing;

// What skydesk needs beside it, and skyshell, which starts the signed skydesk beside itself.
const char* const kProgramFiles[] = {"skydesk",     "skyapi.so", "VexaLogin.so", "VexaNetUL.so",
                                     "Vexabase.so", "Tirrel.so", "language.ini", "skyshell.so",
                                     "Pockle/skysync.so", "Pockle/VexaNetUL.so"};

void LinkOrCopy(const fs::path& from, const fs::path& to) {
  std::error_code linked;
  fs::create_hard_link(from, to, linked);
  if (linked) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The service's content hash of the file `path` in `folder`; empty while it is not there.
std::string HashOnService(cs::ApiClient& api, const std::string& folder, const std::string& path) {
  const std::string body = api.Call("File.getNodeList", {{"path", folder}}).body;
  const size_t at = body.find("fname=\"" + path + "\"");
  if (at == std::string::npos) return {};
  const size_t end = body.find('>', at);
  const size_t hash = body.find("fhash=\"", at);
  if (hash == std::string::npos || hash > end) return {};
  return body.substr(hash + 7, body.find('"', hash + 7) - hash - 7);
}

// Waits until `done` holds, at most `limit`, woken by the account's changes on the service
// (its change poll answers once the account's version has moved on).
bool WaitOnService(cs::ApiClient& api, const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::string version = api.Call("File.getVersion").Attr("ver");
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    api.http().Get("/ClientPush/poll?qid=" + api.qid + "&devid=shell-test&ver=" + version + "&rtick=0",
                   {{"Cookie", "token=" + api.token}});
  }
}

class SkydeskProgram : public ShellTree {
 protected:
  void SetUp() override {
    ShellTree::SetUp();
    // This test looks for skydesk's windows as the file manager does.
    ASSERT_TRUE(win::StartMessageBus());
    ASSERT_TRUE(server_.running());
    account_ = server_.CreateAccount("10001", "pw");
    ASSERT_FALSE(account_.qid.empty());
    // The first sign-in's prize is taken: its dialog is modal and would hold the session.
    ASSERT_TRUE(server_.MarkTaskRewarded("10001", 118));

    program_ = root_ / "program";
    fs::create_directories(program_ / "Pockle");
    for (const char* name : kProgramFiles) {
      // skysync and its HTTP library lie in "Pockle", as Install puts them.
      const std::string from = BinDir() + (std::string(name).rfind("Pockle/", 0) == 0 ? name + 7 : name);
      if (fs::exists(from)) LinkOrCopy(from, program_ / name);
    }
    for (const auto& entry : fs::directory_iterator(BinDir()))
      if (entry.path().extension() == ".stg") LinkOrCopy(entry.path(), program_ / entry.path().filename());
    // skysync reads the same file beside the program: its sign-in and API hosts.
    std::ofstream(program_ / "sync.ini") << "[server]\nlogin=" << server_.hostPort() << "\ngapi=" << server_.hostPort()
                                         << "\napi=" << server_.hostPort() << "\nupdate=" << server_.baseUrl() << "\n"
                                         << (server_.signSecret().empty() ? "" : "sign_salt=" + server_.signSecret() + "\n");
    ASSERT_EQ(RegSvr32("/s /n /i:user " + (program_ / "skyshell.so").string()), 0);

    // The login remembered from an earlier run, as skydesk keeps it.
    CUIConfig config;
    config.SetUser(L"10001");
    config.SetUserName(L"10001");
    config.SetAutoLogin(1);
    const std::wstring sealed = desk::ProtectPassword(win::Utf8ToWide(account_.LoginText()));
    ASSERT_FALSE(sealed.empty());
    config.SetPassword2(sealed.c_str());
    config.SetLastAccount(L"10001");
    config.SetLastUserName(L"10001");
    config.SetLastAccountType(1);
    // This user has answered the picture backup's first question (its own tests ask it):
    // modal, it would hold the session the menu's work runs in.
    config.SetShowPictureBackupUI(0);
    config.SetString(L"WriteLog", L"1");
    config.SetString(L"WriteLogKey", L"app,netdisk_ui");

    files_ = root_ / "files";
    fs::create_directories(files_ / "folder");
    std::ofstream(files_ / "a b.txt") << "saved from the menu";
    std::ofstream(files_ / "folder" / "inner.txt") << "inside the saved folder";
    std::ofstream(files_ / "shared.txt") << "shared from the menu";
    std::ofstream(files_ / "late.txt") << "listed as skydesk signed in";
    ASSERT_TRUE(api_.Login(account_));
  }
  void TearDown() override {
    EndSkydesk();
    ShellTree::TearDown();
  }

  // The skydesk processes of this test's program folder: the one the menu started and the
  // copy it restarts itself as when it runs with the administrator's rights.
  std::vector<DWORD> SkydeskProcesses() const {
    std::vector<DWORD> found;
    const std::wstring image = win::Utf8ToWide((program_ / "skydesk").string());
    for (const win::ProcessFacts& p : win::ListProcesses())
      if (p.exePath == image) found.push_back(p.pid);
    return found;
  }
  void EndSkydesk() const {
    for (DWORD pid : SkydeskProcesses()) {
      HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
      if (process == nullptr) continue;
      TerminateProcess(process, 0);
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
    }
  }
  // The file manager's menu of the paths with the entry `text` picked: what it printed,
  // then "exit N". Its output goes to a file: the skydesk it starts keeps what it inherits.
  std::string Pick(const std::vector<fs::path>& paths, const std::string& text) {
    std::string command = BinDir() + "filemanager/explorer --menu";
    for (const fs::path& p : paths) command += " '" + p.string() + "'";
    const std::string out = (root_ / "menu.txt").string();
    const int code = RunCommand(command + " --pick " + text + " >'" + out + "' 2>/dev/null");
    return ReadAll(out) + "exit " + std::to_string(code);
  }
  std::string ListFile() const { return (root_ / "tmp" / "$Vexacloudtest$.ini").string(); }
  // skysync's log (UTF-16), its last lines.
  std::string SyncLog() const {
    const std::string bytes = ReadAll((root_ / "SUITE_DATA_HOME" / "VexaCloudWin2" / "sync.log").string());
    const std::string text = win::WideToUtf8(win::Utf16LeToWide(bytes.size() >= 2 ? bytes.substr(2) : bytes));
    return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
  }
  std::string SkydeskLog() const {
    const std::string bytes = ReadAll((root_ / "SUITE_DATA_HOME" / "VexaCloudUI" / "log.txt").string());
    return win::WideToUtf8(win::Utf16LeToWide(bytes.size() >= 2 ? bytes.substr(2) : bytes));
  }

  // Starts a program (skydesk without arguments) and lets it run on its own.
  void Start(std::wstring line = {}) {
    if (line.empty()) line = win::JoinCommandLine({win::Utf8ToWide((program_ / "skydesk").string())});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }

  // The cloud folder "/docs" chosen for the sync folder and the feature on; skydesk started
  // and waited for until skysync is ready: the mirror folder is dressed with the account.
  fs::path SyncBox() const { return root_ / "VexaSync"; }
  fs::path Mirror() const { return SyncBox() / "docs"; }
  void StartWithSyncFolder() {
    ASSERT_EQ(api_.Call("File.createDir", {{"fname", "/docs/"}}).Errno(), "0");
    const fs::path box = SyncBox(), mirror = Mirror();
    {
      CUIConfig config;
      config.SetUser(L"10001");
      config.SetSelectSyncPath(("/docs|" + box.string()).c_str());
      config.SetAutoSync(1);
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    // skydesk makes the mirror in the sync folder and then its desktop.ini inside it; a
    // watch of the sync folder does not hear the second, so each is awaited in the folder
    // it appears in.
    fs::create_directories(box);
    ASSERT_TRUE(WaitInFolder(box.string(), [&] { return fs::is_directory(mirror); }, std::chrono::seconds(90)))
        << SkydeskLog();
    ASSERT_TRUE(WaitInFolder(mirror.string(), [&] { return fs::exists(mirror / "desktop.ini"); }, std::chrono::seconds(30)))
        << SkydeskLog();
  }

  // Writes `size` bytes that do not compress into the mirror as `name`: the seconds until
  // the service holds them, or -1 when they did not arrive within 90 s.
  double SecondsToUpload(const std::string& name, size_t size) {
    std::string content(size, '\0');
    uint32_t seed = 12345;
    for (char& c : content) {
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>(seed >> 24);
    }
    const std::string hash = cs::ContentHash(content);
    const auto began = std::chrono::steady_clock::now();
    std::ofstream(Mirror() / name, std::ios::binary) << content;
    if (!WaitOnService(api_, [&] { return HashOnService(api_, "/docs/", "/docs/" + name) == hash; },
                       std::chrono::seconds(90)))
      return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  }

  cs::CloudServer server_{cs::ServerOptions{.pollTimeoutSeconds = 5}};
  cs::ApiClient api_{server_};
  cs::AccountCookies account_;
  fs::path program_, files_;
};

TEST_F(SkydeskProgram, StartedByTheMenuItSignsInSavesTheListedItemsAndThenTakesAShareInItsWindow) {
  ASSERT_TRUE(SkydeskProcesses().empty());
  const std::string invoked = "-\nVexa云盘\n  保存到Vexa云盘\n  分享给好友\n-\ninvoked 0x00000000\nexit 0";
  ASSERT_EQ(Pick({files_ / "a b.txt", files_ / "folder"}, "保存到Vexa云盘"), invoked);

  // skydesk takes the list once it has signed in: the file goes.
  ASSERT_TRUE(WaitInFolder((root_ / "tmp").string(), [&] { return !fs::exists(ListFile()); }, std::chrono::seconds(60)))
      << "the path list was never taken\n" << SkydeskLog();
  EXPECT_NE(FindWindowW(desk::kAfterLoginWindowClass, nullptr), nullptr) << "signed in: the after-login window is up";
  // Both items reach the cloud's root with their content.
  const std::string saved = cs::ContentHash("saved from the menu"), inner = cs::ContentHash("inside the saved folder");
  ASSERT_TRUE(WaitOnService(api_, [&] {
    return HashOnService(api_, "/", "/a b.txt") == saved && HashOnService(api_, "/folder/", "/folder/inner.txt") == inner;
  }, std::chrono::seconds(60)))
      << api_.Call("File.getNodeList", {{"path", "/"}}).body << "\n" << SkydeskLog();

  // Signed in now: the share goes to the window, and no list file is left for a start.
  ASSERT_EQ(Pick({files_ / "shared.txt"}, "分享给好友"), invoked);
  EXPECT_FALSE(fs::exists(ListFile())) << "skydesk runs: nothing waits in a file";
  const std::string folder = "/来自-电脑右键分享文件/";
  const std::string shared = cs::ContentHash("shared from the menu");
  EXPECT_TRUE(WaitOnService(api_, [&] { return HashOnService(api_, folder, folder + "shared.txt") == shared; },
                            std::chrono::seconds(60)))
      << api_.Call("File.getNodeList", {{"path", folder}}).body << "\n" << SkydeskLog();
  // In the cloud, the item gets its share link from the dialog that opened on it.
  const auto linked = [&] {
    const std::string list = api_.Call("Link.getShareListByQid", {{"q", account_.q}, {"t", account_.t}}).body;
    return list.find("name=\"shared.txt\"") != std::string::npos &&
           list.find("fpath=\"/来自-电脑右键分享文件\"") != std::string::npos;
  };
  EXPECT_TRUE(WaitOnService(api_, linked, std::chrono::seconds(60)))
      << api_.Call("Link.getShareListByQid", {{"q", account_.q}, {"t", account_.t}}).body << "\n" << SkydeskLog();
  const HWND dialog = FindWindowW(L"#32770", L"DlgShareLink");
  EXPECT_NE(dialog, nullptr) << "the share-link dialog is up";
  if (dialog != nullptr) PostMessageW(dialog, WM_CLOSE, 0, 0);

  // The menu looked just before skydesk's window came up: it left the list and started a
  // second skydesk, which hands the start to the running one; that one takes the list now.
  ASSERT_TRUE(shell::WritePathListFile({win::Utf8ToWide((files_ / "late.txt").string())}));
  ASSERT_TRUE(fs::exists(ListFile()));
  ASSERT_NO_FATAL_FAILURE(Start(shell::ClientCommandLine(win::Utf8ToWide((program_ / "skydesk").string()), 0)));
  EXPECT_TRUE(WaitInFolder((root_ / "tmp").string(), [&] { return !fs::exists(ListFile()); }, std::chrono::seconds(60)))
      << "the running skydesk never took the list\n" << SkydeskLog();
  const std::string late = cs::ContentHash("listed as skydesk signed in");
  EXPECT_TRUE(WaitOnService(api_, [&] { return HashOnService(api_, "/", "/late.txt") == late; }, std::chrono::seconds(60)))
      << api_.Call("File.getNodeList", {{"path", "/"}}).body << "\n" << SkydeskLog();
  EXPECT_EQ(FindWindowW(L"#32770", L"DlgShareLink"), nullptr) << "the share-link dialog closed";
}

// A bar of the file manager as this test speaks it: a window of the bars' class that keeps
// the codes skydesk sends and the strip it made for this window.
struct ListeningBar {
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ListeningBar*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg != WM_COPYDATA || self == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    self->codes.push_back(data->dwData);
    if (data->dwData == desk::ZIZUDODU_CMD_DIALOG_CREATED && data->cbData == sizeof(desk::ZizudOduDialogCreated)) {
      desk::ZizudOduDialogCreated created;
      std::memcpy(&created, data->lpData, sizeof created);
      self->strip = reinterpret_cast<HWND>(static_cast<intptr_t>(created.dialog));
    }
    return 1;
  }
  ListeningBar() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ListeningBar::Proc;
    wc.lpszClassName = desk::kExplorerBarClass;
    RegisterClassW(&wc);
    wc.lpszClassName = L"ListeningBarHost";
    RegisterClassW(&wc);
    bar = CreateWindowExW(0, desk::kExplorerBarClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    host = CreateWindowExW(0, L"ListeningBarHost", L"", WS_POPUP, 0, 0, 640, 39, nullptr, nullptr, nullptr, nullptr);
  }
  ~ListeningBar() {
    DestroyWindow(host);
    DestroyWindow(bar);
  }
  size_t Count(ULONG_PTR code) const { return static_cast<size_t>(std::count(codes.begin(), codes.end(), code)); }
  // Asks skydesk's cloud bar window for a strip in this bar's host window.
  bool Ask(const std::wstring& account) {
    const HWND skydesk = FindWindowW(desk::kCloudBarWindowClass, nullptr);
    if (skydesk == nullptr) return false;
    desk::ZizudOduCreateInfo info{};
    info.barWindow = static_cast<int64_t>(reinterpret_cast<intptr_t>(bar));
    desk::CopyToField(info.accountId, 32, account);
    desk::CopyToField(info.userName, 1024, L"10001");
    info.hostWindow = static_cast<int64_t>(reinterpret_cast<intptr_t>(host));
    COPYDATASTRUCT data{desk::ZIZUDODU_CMD_CREATE_DIALOG, sizeof info, &info};
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(skydesk, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 5000, &answer) != 0 &&
           answer == 1;
  }
  std::wstring StripText() const {
    wchar_t text[256] = {};
    if (strip != nullptr) GetWindowTextW(strip, text, 256);
    return text;
  }
  HWND bar = nullptr, host = nullptr, strip = nullptr;
  std::vector<ULONG_PTR> codes;
};

// skydesk and the skysync it loads, as the user runs them: signed in with the sync folder
// chosen, skysync mirrors the cloud folder; the file manager's browser window on it gets
// its cloud bar strip from skydesk, and a strip shows skysync's state as it changes (a new
// file held on its way up, then done).
TEST_F(SkydeskProgram, TheCloudBarInTheFileManagerShowsSkysyncsStateAsItChanges) {
  ASSERT_EQ(RegSvr32("/s /n /i:user " + BinDir() + "skybar.so"), 0);
  ListeningBar listener;
  ASSERT_NO_FATAL_FAILURE(StartWithSyncFolder());
  const fs::path mirror = Mirror();
  ASSERT_TRUE(PumpUntil([&] { return FindWindowW(desk::kCloudBarWindowClass, nullptr) != nullptr; }, std::chrono::seconds(30)));

  // The file manager on the mirror: its bar asks skydesk, which makes the strip and tells
  // every bar (this one too) the bar's height.
  std::wstring line = win::JoinCommandLine({win::Utf8ToWide(BinDir() + "filemanager/explorer"), L"--browse",
                                            win::Utf8ToWide(mirror.string())});
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION explorer{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &explorer));
  // The file manager ends with the test, whatever step ends it.
  struct Ended {
    PROCESS_INFORMATION& process;
    ~Ended() {
      TerminateProcess(process.hProcess, 0);
      WaitForSingleObject(process.hProcess, 5000);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
  } ended{explorer};
  const bool docked = PumpUntil([&] { return listener.Count(desk::ZIZUDODU_CMD_BAR_STATE) >= 1; }, std::chrono::seconds(30));
  std::vector<HWND> bars;
  EnumWindows(
      [](HWND hwnd, LPARAM found) -> BOOL {
        wchar_t name[64] = {};
        if (GetClassNameW(hwnd, name, 64) > 0 && std::wcscmp(name, desk::kExplorerBarClass) == 0)
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&bars));
  size_t explorerBars = 0;
  for (HWND each : bars) {
    DWORD pid = 0;
    GetWindowThreadProcessId(each, &pid);
    explorerBars += pid == explorer.dwProcessId;
  }
  EXPECT_TRUE(docked) << "the file manager's bar got no strip\n" << SkydeskLog();
  EXPECT_EQ(explorerBars, 1u) << "the file manager shows its bar over the mirror";

  // A strip of this test's own shows what every strip shows: skysync done with the folder.
  ASSERT_TRUE(listener.Ask(L"10001"));
  ASSERT_TRUE(PumpUntil([&] { return listener.strip != nullptr; }, std::chrono::seconds(10)));
  const std::wstring done = L"10001  所有文件同步已完成";
  const bool settled = PumpUntil([&] { return listener.StripText() == done; }, std::chrono::seconds(120));
  std::wstring fresh;
  if (!settled) {  // what a strip made now shows
    ListeningBar second;
    if (second.Ask(L"10001") && PumpUntil([&] { return second.strip != nullptr; }, std::chrono::seconds(10)))
      fresh = second.StripText();
  }
  EXPECT_TRUE(settled) << win::WideToUtf8(listener.StripText()) << " (a new strip: " << win::WideToUtf8(fresh) << ")\n"
                       << SkydeskLog() << "\nskysync:\n" << SyncLog();

  // A new file whose upload the service holds for a while: the strip leaves "done" while
  // skysync works on it, and comes back to it once the file is in the cloud.
  ASSERT_TRUE(server_.SetFault({.method = "Sync.getAddrV4", .count = 1, .delayMs = 4000}));
  std::ofstream(mirror / "new.txt") << "made in the sync folder";
  std::vector<std::wstring> seen;
  const bool moved = PumpUntil(
      [&] {
        const std::wstring text = listener.StripText();
        if (seen.empty() || seen.back() != text) seen.push_back(text);
        return text != done && !text.empty();
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(moved) << "the strip never left its state";
  const std::string hash = cs::ContentHash("made in the sync folder");
  EXPECT_TRUE(WaitOnService(api_, [&] { return HashOnService(api_, "/docs/", "/docs/new.txt") == hash; },
                            std::chrono::seconds(60)));
  std::string shown;
  for (const std::wstring& text : seen) shown += win::WideToUtf8(text) + " | ";
  EXPECT_TRUE(PumpUntil([&] { return listener.StripText() == done; }, std::chrono::seconds(120)))
      << win::WideToUtf8(listener.StripText()) << " after " << shown << "\nskysync:\n" << SyncLog();

}

// The transfer limits of skydesk's settings are skysync's too: the upload limit the
// settings page stored (in the account's settings, where skyapi takes it) holds skysync's
// upload of a file in the sync folder to it, although skysync's own settings name none.
TEST_F(SkydeskProgram, SkysyncsUploadsKeepToTheUploadLimitOfSkydesksSettings) {
  constexpr int kLimitKb = 16;
  {
    const fs::path account = root_ / "SUITE_DATA_HOME" / "VexaCloudUI" / "10001";
    fs::create_directories(account);
    const std::wstring file = win::Utf8ToWide((account / "config.ini").string());
    ASSERT_TRUE(WritePrivateProfileStringW(L"user", L"speed_limit_up", std::to_wstring(kLimitKb).c_str(), file.c_str()));
  }
  ASSERT_NO_FATAL_FAILURE(StartWithSyncFolder());
  // 192 KB at 16 KB/s, less the library's burst of 64 KB, take 8 s; without the limit they
  // go in well under one.
  const double seconds = SecondsToUpload("limited.bin", 192 * 1024);
  ASSERT_GE(seconds, 0) << "the file never reached the cloud\nskysync:\n" << SyncLog();
  EXPECT_GE(seconds, 5.0) << "the upload did not keep to " << kLimitKb << " KB/s\nskysync:\n" << SyncLog();
  EXPECT_NE(SyncLog().find("[config] speed_limit_up = 16 KB/s"), std::string::npos) << SyncLog();
}

// A user who never answered the picture backup's first question is asked once skydesk has
// signed in; declined with "不再询问" ticked (pressed with the mouse on the question, which
// lives in skydesk), the answer holds: the next start signs in without asking.
TEST_F(SkydeskProgram, AFreshSignInAsksThePictureQuestionAndADeclineWithNevermindHoldsAtTheNextStart) {
  {
    CUIConfig config;
    config.SetShowPictureBackupUI(1);
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND question = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (question = FindWindowW(L"XmlSkinWindow", picbackup_ui::kAskBackupCaption)) != nullptr; },
                        std::chrono::seconds(60)))
      << "never asked\n" << SkydeskLog();
  EXPECT_NE(FindWindowW(desk::kAfterLoginWindowClass, nullptr), nullptr) << "asked after the sign-in";
  for (POINT p : {POINT{40, 162}, POINT{300, 160}}) {  // "不再询问", then "取消"
    const LPARAM at = MAKELPARAM(p.x, p.y);
    PostMessageW(question, WM_MOUSEMOVE, 0, at);
    PostMessageW(question, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(question, WM_LBUTTONUP, 0, at);
  }
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(question); }, std::chrono::seconds(20))) << "the question stayed";
  EXPECT_EQ(CUIConfig().GetShowPictureBackupUI(), 0);

  EndSkydesk();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(PumpUntil([&] { return SkydeskLog().find("picture backup question: not asked") != std::string::npos; },
                        std::chrono::seconds(60)))
      << SkydeskLog();
  EXPECT_EQ(FindWindowW(L"XmlSkinWindow", picbackup_ui::kAskBackupCaption), nullptr);
}

// A click of the left button at a point of a window of skydesk's, as the pointer makes it.
void ClickAt(HWND window, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  PostMessageW(window, WM_MOUSEMOVE, 0, at);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// A window of the class of one of the processes; with a size, only one of that size.
HWND WindowOf(const std::vector<DWORD>& processes, const wchar_t* className, SIZE size = {0, 0}) {
  struct Search {
    const std::vector<DWORD>& processes;
    const wchar_t* className;
    SIZE size;
    HWND found;
  } search{processes, className, size, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t name[64] = {};
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        RECT r{};
        if (std::find(s->processes.begin(), s->processes.end(), pid) == s->processes.end() ||
            GetClassNameW(hwnd, name, 64) == 0 || std::wcscmp(name, s->className) != 0 || !GetWindowRect(hwnd, &r))
          return TRUE;
        if (s->size.cx != 0 && (r.right - r.left != s->size.cx || r.bottom - r.top != s->size.cy)) return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// While skysync runs, the user switches the upload limit on in skydesk's settings (its
// field proposes 50 KB/s) and presses OK: skysync's next upload keeps to it at once.
TEST_F(SkydeskProgram, AnUploadLimitSwitchedOnInTheSettingsHoldsSkysyncsUploadsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartWithSyncFolder());
  const std::vector<DWORD> skydesk = SkydeskProcesses();
  const HWND main = WindowOf(skydesk, L"skydeskMainDlg");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(PostMessageW(main, desk::WM_SHOW_SETTINGS, 0, 0));
  // The settings dialog: skydesk's skinned window of the settings' size.
  HWND settings = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (settings = WindowOf(skydesk, L"XmlSkinDialog", {440, 564})) != nullptr; },
                        std::chrono::seconds(30)))
      << SkydeskLog();
  ClickAt(settings, 89, 466);   // 限制上传速度
  ClickAt(settings, 290, 539);  // 确定
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(settings); }, std::chrono::seconds(30))) << "OK closes the settings";

  // 448 KB at 50 KB/s, less the library's burst of 64 KB, take almost 8 s.
  const double seconds = SecondsToUpload("after.bin", 448 * 1024);
  ASSERT_GE(seconds, 0) << "the file never reached the cloud\nskysync:\n" << SyncLog();
  EXPECT_GE(seconds, 5.0) << "the upload did not keep to 50 KB/s\nskysync:\n" << SyncLog();
  EXPECT_NE(SyncLog().find("[config] speed_limit_up = 50 KB/s"), std::string::npos) << SyncLog();
}

}  // namespace
