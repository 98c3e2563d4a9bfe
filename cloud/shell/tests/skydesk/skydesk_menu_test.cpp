// skyshell's menu against skydesk's own receivers: the after-login window takes a share or a
// save with its paths, and without that window skydesk's command line and its reading of the
// path-list file give back what was chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "filemanager/host.h"
#include "shell/path_list.h"
#include "shell_fixture.h"
#include "skydesk/command_line.h"
#include "skydesk/notify_wnd.h"
#include "win/message.h"

namespace {

namespace fs = std::filesystem;

// What skydesk's application would be told.
class Commands : public desk::INotifyMsgWndAfterLogined {
 public:
  long OnShellCommand(const std::vector<std::wstring>& paths, int share) override {
    received.emplace_back(paths, share);
    return 0;
  }
  long OnAutoBackupFolder(ULONG_PTR, const std::wstring&) override { return FALSE; }
  long OnPhoneAppResult(const COPYDATASTRUCT&) override { return FALSE; }
  std::vector<std::pair<std::vector<std::wstring>, int>> received;
};

class SkydeskMenu : public ShellTree {
 protected:
  void SetUp() override {
    ShellTree::SetUp();
    ASSERT_EQ(RegSvr32("/s /n /i:user " + MenuModuleCopy(root_)), 0);
    SetInstallLocation(StandInSkydeskDir());
    files_ = root_ / "files";
    fs::create_directories(files_ / "folder");
    std::ofstream(files_ / "a b.txt") << "x";
    setenv("SHELL_FAKE_SKYDESK_LOG", (root_ / "started.txt").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SHELL_FAKE_SKYDESK_LOG");
    ShellTree::TearDown();
  }
  std::wstring Path(const char* name) { return win::Utf8ToWide((files_ / name).string()); }
  HRESULT Pick(const std::vector<std::wstring>& paths, const std::wstring& text) {
    filemanager::ContextMenu menu;
    menu.Build(paths, filemanager::KindOf(paths.front()), filemanager::MakeSelectionData(paths));
    const UINT id = menu.FindCommand(text);
    return id ? menu.Invoke(id) : E_UNEXPECTED;
  }
  // skydesk's reading: the first of its folders that holds the user's own list.
  static bool ReadAsSkydesk(std::vector<std::wstring>& paths) {
    for (const std::wstring& folder : shell::PathListFolders())
      if (shell::ReadPathListFile(folder, paths)) return true;
    return false;
  }
  // Handles what is queued to this thread (the window runs a command after its sender).
  static void Drain() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  fs::path files_;
};

TEST_F(SkydeskMenu, SkydesksAfterLoginWindowTakesShareAndSaveWithTheirPaths) {
  Commands commands;
  desk::CNotifyMsgWndAfterLogined window;
  ASSERT_TRUE(window.Create(&commands));
  const std::vector<std::wstring> both{Path("a b.txt"), Path("folder")};
  ASSERT_EQ(Pick(both, L"分享给好友"), S_OK);
  Drain();
  ASSERT_EQ(Pick({Path("folder")}, L"保存到Vexa云盘"), S_OK);
  Drain();
  ASSERT_EQ(commands.received.size(), 2u) << "the share's opening message carries no command";
  EXPECT_EQ(commands.received[0], std::make_pair(both, 1));
  EXPECT_EQ(commands.received[1], std::make_pair(std::vector<std::wstring>{Path("folder")}, 0));
  EXPECT_FALSE(fs::exists(root_ / "started.txt")) << "a running skydesk is not started";
}

TEST_F(SkydeskMenu, WithoutTheWindowSkydesksCommandLineAndFileReaderGetTheChoice) {
  const std::vector<std::wstring> both{Path("a b.txt"), Path("folder")};
  ASSERT_EQ(Pick(both, L"分享给好友"), S_OK);
  // The started program's arguments, one a line, as skydesk would get them.
  std::vector<std::wstring> arguments;
  std::istringstream lines(WaitForStartRecord((root_ / "started.txt").string()));
  for (std::string line; std::getline(lines, line) && line != "--";) arguments.push_back(win::Utf8ToWide(line));
  desk::CommandLineFlags flags;
  desk::ParseCommandLine(arguments, L"", flags);
  EXPECT_EQ(flags.fromShell, 1);
  EXPECT_EQ(flags.shareFlag, 1);
  std::vector<std::wstring> paths;
  ASSERT_TRUE(ReadAsSkydesk(paths));
  EXPECT_EQ(paths, both);
}

// skydesk, not running, is left the selection in the path-list file: it must read back the
// very files chosen, whatever their names hold.
TEST_F(SkydeskMenu, NamesWithBlanksQuotesAndOtherScriptsReachSkydeskAsChosen) {
  const char* names[] = {"ends in a blank ", " starts with one", "tab\tinside\t", "\"quoted\"", "'single'",
                         "名字 с пробелом.txt", "a=b;c#d", "outside the plane \xF0\x9F\x98\x80.txt"};
  std::vector<std::wstring> chosen;
  for (const char* name : names) {
    std::ofstream(files_ / name) << "x";
    chosen.push_back(Path(name));
  }
  ASSERT_EQ(Pick(chosen, L"保存到Vexa云盘"), S_OK);
  WaitForStartRecord((root_ / "started.txt").string());
  std::vector<std::wstring> paths;
  ASSERT_TRUE(ReadAsSkydesk(paths));
  EXPECT_EQ(paths, chosen);
}

// A name with a line break cannot be carried by the file: skydesk would read the part
// before the break, another file. The command is refused and skydesk is not started; the
// running skydesk's window takes the same names whole.
TEST_F(SkydeskMenu, ANameTheFileCannotCarryIsRefusedButTheWindowTakesIt) {
  for (const char* name : {"first\nsecond", "carriage\rreturn", "\xF0\x9F\x98\x80"}) std::ofstream(files_ / name) << "x";
  std::ofstream(files_ / "first") << "another file";
  const std::vector<std::wstring> chosen{Path("a b.txt"), Path("first\nsecond"), Path("carriage\rreturn"),
                                         Path("\xF0\x9F\x98\x80")};
  EXPECT_EQ(Pick(chosen, L"保存到Vexa云盘"), E_FAIL);
  EXPECT_FALSE(fs::exists(root_ / "started.txt")) << "skydesk started on a list that names other files";
  std::vector<std::wstring> left;
  EXPECT_FALSE(ReadAsSkydesk(left)) << "a list was left: " << (left.empty() ? "" : win::WideToUtf8(left.front()));

  Commands commands;
  desk::CNotifyMsgWndAfterLogined window;
  ASSERT_TRUE(window.Create(&commands));
  ASSERT_EQ(Pick(chosen, L"分享给好友"), S_OK);
  Drain();
  ASSERT_EQ(commands.received.size(), 1u);
  EXPECT_EQ(commands.received[0], std::make_pair(chosen, 1));
}

}  // namespace
