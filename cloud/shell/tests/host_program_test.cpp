// The file manager program in its scripted mode, with both modules registered: a folder
// listed with its overlays from a running skysync pipe, and a menu command picked.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "scripted_pipe.h"
#include "shell/context_menu.h"
#include "shell/sync_pipe_client.h"
#include "bitmap_pixels.h"
#include "shell_fixture.h"
#include "sync/front/pipe_server.h"
#include "win/gdiplus.h"
#include "win/sync.h"
#include "win/profile.h"

namespace {

namespace fs = std::filesystem;

class HostProgram : public ShellTree {
 protected:
  void SetUp() override {
    ShellTree::SetUp();
    ASSERT_EQ(RegSvr32("/s " + BinDir() + "skyshellext.so"), 0);
    ASSERT_EQ(RegSvr32("/s /n /i:user " + MenuModuleCopy(root_)), 0);
    SetInstallLocation(StandInSkydeskDir());
    sync_ = root_ / "sync";
    fs::create_directories(sync_ / "folder");
    for (const char* name : {"done.txt", "going.txt", "bad.txt", "new.txt"}) std::ofstream(sync_ / name) << "x";
    setenv("SHELL_FAKE_SKYDESK_LOG", (root_ / "started.txt").c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole test process, so a variable left set would reach later
    // tests.
    unsetenv("SHELL_FAKE_SKYDESK_LOG");
    ShellTree::TearDown();
  }
  fs::path sync_;
};

TEST_F(HostProgram, ListsTheSyncFolderWithTheOverlaysSkysyncAnswersAndNoneWithoutIt) {
  const std::wstring base = win::Utf8ToWide(sync_.string());
  skysync::FileStatusSource source;
  source.root = [&] { return base; };
  // The codes pair with the icons in the listing below: 2 gives synced, 3 syncing, 4 errors, and 0
  // no overlay. So going.txt answers 3 and is listed with syncing.ico, while new.txt answers 0 and
  // is listed with a dash.
  source.state = [&](const std::wstring& path) {
    if (path == base + L"/done.txt" || path == base + L"/folder") return 2;
    if (path == base + L"/going.txt") return 3;
    return path == base + L"/bad.txt" ? 4 : 0;
  };
  {
    // The server lives only in this inner block, so the listing after it runs with nothing
    // answering on the pipe.
    skysync::sync_stat_objects_manager server(source, shell::kSyncPipeName, 2000);
    ASSERT_TRUE(server.Start());
    // Without this wait the program could list the folder before the pipe answers, and every row
    // would show a dash.
    ASSERT_TRUE(WaitUntilListening(shell::kSyncPipeName));
    const std::string icons = fs::canonical(BinDir()).string() + "/icons/";
    EXPECT_EQ(RunExplorer("--list " + sync_.string()),
              "bad.txt\t" + icons + "errors.ico,0\n" + "done.txt\t" + icons + "synced.ico,0\n" + "folder\t" + icons +
                  "synced.ico,0\n" + "going.txt\t" + icons + "syncing.ico,0\n" + "new.txt\t-\n" + "exit 0");
    // The folder window's view: each row's badge in its overlay's colour.
    const std::string picture = (root_ / "view.png").string();
    ASSERT_EQ(RunExplorer("--picture " + sync_.string() + " " + picture), "exit 0");
    Gdiplus::Bitmap view(win::Utf8ToWide(picture).c_str());
    ASSERT_EQ(view.GetLastStatus(), Gdiplus::Ok);
    auto badge = [&](int row) {
      Gdiplus::Color c;
      // Rows are 22 pixels apart and x stays at 18: row 0 is sampled at y 19, row 1 at y 41 and
      // row 3 at y 85.
      view.GetPixel(8 + 10, 4 + row * 22 + 2 + 13, &c);  // inside the badge, off its mark
      return std::vector<int>{c.GetR(), c.GetG(), c.GetB()};
    };
    EXPECT_EQ(badge(0), (std::vector<int>{210, 40, 40})) << "bad.txt: errors";
    EXPECT_EQ(badge(1), (std::vector<int>{40, 170, 60})) << "done.txt: synced";
    // Row 2 is the subfolder, which the picture check passes over; rows follow the order of the
    // listing above.
    EXPECT_EQ(badge(3), (std::vector<int>{40, 110, 220})) << "going.txt: syncing";
    EXPECT_EQ(badge(4), (std::vector<int>{200, 206, 214})) << "new.txt: the plain file square";
    // Set SHELL_KEEP_PICTURE to a file path to keep a copy of the view for looking at; an existing
    // file there is replaced.
    if (const char* keep = std::getenv("SHELL_KEEP_PICTURE")) fs::copy_file(picture, keep, fs::copy_options::overwrite_existing);
    server.Stop();
  }
  EXPECT_EQ(RunExplorer("--list " + sync_.string()), "bad.txt\t-\ndone.txt\t-\nfolder\t-\ngoing.txt\t-\nnew.txt\t-\nexit 0")
      << "no engine: no overlay";
}

TEST_F(HostProgram, PicksSaveFromTheMenuAndStartsSkydeskWithThePaths) {
  const std::string a = (sync_ / "done.txt").string(), b = (sync_ / "new.txt").string();
  // A dash is a separator, and two leading spaces mark an entry of the submenu.
  EXPECT_EQ(RunExplorer("--menu " + a + " " + b), "-\nVexa云盘\n  保存到Vexa云盘\n  分享给好友\n-\nexit 0");
  EXPECT_EQ(RunExplorer("--menu --background " + sync_.string()), "exit 0");
  EXPECT_EQ(RunExplorer("--menu --no-drop " + a), "exit 0");
  EXPECT_EQ(RunExplorer("--menu / --pick 保存到Vexa云盘"), "exit 3") << "no entry for the root";
  EXPECT_EQ(RunExplorer("--menu " + a + " " + b + " --pick 保存到Vexa云盘"),
            "-\nVexa云盘\n  保存到Vexa云盘\n  分享给好友\n-\ninvoked 0x00000000\nexit 0");
  EXPECT_EQ(WaitForStartRecord((root_ / "started.txt").string()), "/fromshell\n/share=0\n--\n");
  std::vector<std::wstring> paths;
  const std::wstring tmp = win::Utf8ToWide((root_ / "tmp").string());
  const std::wstring file = tmp + L"/$Vexacloudtest$.ini";
  wchar_t first[1024] = {};
  GetPrivateProfileStringW(L"Section", L"0", L"", first, 1024, file.c_str());
  EXPECT_EQ(std::wstring(first), win::Utf8ToWide(a));
  // The paths are stored under numbered keys from 0, with their number in Count. The default of 0
  // makes a missing file fail here.
  EXPECT_EQ(GetPrivateProfileIntW(L"Section", L"Count", 0, file.c_str()), 2u);
}

// The menu the file manager builds from the module carries each entry's own 16 x 16 picture
// in the check-mark place for both states (the submenu's entry the cloud, save the cloud
// with the arrow, share the share mark), read back from the host's menu, pixel for pixel.
TEST_F(HostProgram, TheMenuTheFileManagerShowsCarriesEachEntrysBitmap) {
  // Turns a bitmap into its size and six hex digits for each pixel, so comparing two strings
  // compares the pictures exactly. A 16 x 16 bitmap gives "16x16:" and 1536 digits.
  auto text = [](int id) {
    HBITMAP bitmap = shell::LoadMenuBitmap(id);
    const Picture p = Read(bitmap);
    DeleteObject(bitmap);
    std::string out = std::to_string(p.width) + "x" + std::to_string(p.height) + ":";
    char pixel[8];
    for (uint32_t c : p.rgb) {
      std::snprintf(pixel, sizeof pixel, "%06X", c);
      out += pixel;
    }
    return out;
  };
  auto line = [&](const std::string& indent, const std::string& name, int id) {
    return indent + name + "\tchecked " + text(id) + "\tunchecked " + text(id) + "\titem -\n";
  };
  const std::string root = text(shell::IDB_MENU_ROOT), save = text(shell::IDB_MENU_SAVE), share = text(shell::IDB_MENU_SHARE);
  // These checks keep the comparison below meaningful: if no bitmap could be read, each text would
  // be "0x0:" and could match a menu without pictures.
  ASSERT_EQ(root.rfind("16x16:", 0), 0u);
  ASSERT_NE(root, save);
  ASSERT_NE(save, share);
  EXPECT_EQ(RunExplorer("--menu --bitmaps " + (sync_ / "done.txt").string()),
            "-\n" + line("", "Vexa云盘", shell::IDB_MENU_ROOT) + line("  ", "保存到Vexa云盘", shell::IDB_MENU_SAVE) +
                line("  ", "分享给好友", shell::IDB_MENU_SHARE) + "-\nexit 0");
}

TEST_F(HostProgram, TheFileManagerCarriesTheExplorerMarkWhileItRuns) {
  // OpenMutexW opens only a mutex that exists, so null here shows that the mark found later was
  // not there beforehand.
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, L"{7EB2B1D0-7188-43c5-89E4-E0E15C69F83A}"), nullptr) << "not in other programs";
  const std::string pidFile = (root_ / "explorer.pid").string();
  // The shell puts the program in the background and returns at once, so 0 says nothing about how
  // the program fares. Its process id reaches the test through the file.
  ASSERT_EQ(RunCommand(BinDir() + "filemanager/explorer " + sync_.string() + " >/dev/null 2>&1 & echo $! > " + pidFile), 0);
  const pid_t pid = static_cast<pid_t>(std::stol(ReadAll(pidFile)));
  HANDLE mark = nullptr;
  // Up to 500 tries 10 ms apart, so about five seconds for the program to come up.
  for (int i = 0; i < 500 && !mark; ++i) {
    mark = OpenMutexW(SYNCHRONIZE, FALSE, L"{7EB2B1D0-7188-43c5-89E4-E0E15C69F83A}");
    if (!mark) usleep(10000);
  }
  // The program is ended before the assertion, since a failed ASSERT leaves the test at once and
  // would leave it running.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  ASSERT_NE(mark, nullptr) << "the window asked for the overlays: the mark is made";
  CloseHandle(mark);
}

}  // namespace
