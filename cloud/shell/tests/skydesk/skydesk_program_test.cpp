// The skydesk program itself taking what skyshell's menu hands it. Nothing runs at first:
// the file manager's save writes the path list and starts skydesk with "/fromshell", which
// signs in with its remembered login against the cloud service stand-in, picks the list up
// and saves the items to the cloud. Then, with skydesk signed in, a share from the menu goes
// to its after-login window, the item reaches the cloud's share folder and the share-link
// dialog opens on it, which has the service make the link. skydesk runs
// headless from a program folder of the test's own: its modules, skin and "sync.ini" beside
// it, and the copy of skyshell the file manager loads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api_client.h"
#include "cloud_server_fixture.h"
#include "foundation/ui_config.h"
#include "skydesk/notify_wnd.h"
#include "shell/handover.h"
#include "shell/path_list.h"
#include "shell_fixture.h"
#include "skydesk/login.h"
#include "win/process.h"
#include "win/remote.h"
#include "win/sync.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;
namespace cs = cloudservice::testing;

// What skydesk needs beside it, and skyshell, which starts the signed skydesk beside itself.
const char* const kProgramFiles[] = {"skydesk",     "skyapi.so", "VexaLogin.so", "VexaNetUL.so",
                                     "Vexabase.so", "Tirrel.so", "language.ini", "skyshell.so"};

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
    fs::create_directories(program_);
    for (const char* name : kProgramFiles)
      if (fs::exists(BinDir() + name)) LinkOrCopy(BinDir() + name, program_ / name);
    for (const auto& entry : fs::directory_iterator(BinDir()))
      if (entry.path().extension() == ".stg") LinkOrCopy(entry.path(), program_ / entry.path().filename());
    std::ofstream(program_ / "sync.ini") << "[server]\nlogin=" << server_.hostPort() << "\ngapi=" << server_.hostPort()
                                         << "\nupdate=" << server_.baseUrl() << "\n";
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
  std::string SkydeskLog() const {
    const std::string bytes = ReadAll((root_ / "SUITE_DATA_HOME" / "VexaCloudUI" / "log.txt").string());
    return win::WideToUtf8(win::Utf16LeToWide(bytes.size() >= 2 ? bytes.substr(2) : bytes));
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
  std::wstring second = shell::ClientCommandLine(win::Utf8ToWide((program_ / "skydesk").string()), 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(nullptr, second.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  EXPECT_TRUE(WaitInFolder((root_ / "tmp").string(), [&] { return !fs::exists(ListFile()); }, std::chrono::seconds(60)))
      << "the running skydesk never took the list\n" << SkydeskLog();
  const std::string late = cs::ContentHash("listed as skydesk signed in");
  EXPECT_TRUE(WaitOnService(api_, [&] { return HashOnService(api_, "/", "/late.txt") == late; }, std::chrono::seconds(60)))
      << api_.Call("File.getNodeList", {{"path", "/"}}).body << "\n" << SkydeskLog();
  EXPECT_EQ(FindWindowW(L"#32770", L"DlgShareLink"), nullptr) << "the share-link dialog closed";
}

}  // namespace
