#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "config_fixture.h"
#include "win/folders.h"
#include "win/text.h"

namespace fs = std::filesystem;

using Folders = ConfigTree;

TEST_F(Folders, RootsFollowTheirVariables) {
  struct Case { int csidl; const char* var; };
  for (auto c : {Case{CSIDL_APPDATA, "SUITE_DATA_HOME"}, Case{CSIDL_LOCAL_APPDATA, "SUITE_DATA_HOME"},
                 Case{CSIDL_PERSONAL, "SUITE_DOCUMENTS_DIR"}, Case{CSIDL_DESKTOPDIRECTORY, "SUITE_DESKTOP_DIR"},
                 Case{CSIDL_DESKTOP, "SUITE_DESKTOP_DIR"}, Case{CSIDL_MYPICTURES, "SUITE_PICTURES_DIR"}}) {
    std::wstring expected = win::Utf8ToWide((root_ / c.var).string());
    EXPECT_EQ(win::SpecialFolder(c.csidl), expected) << c.var;
    wchar_t path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, c.csidl, TRUE)) << c.var;
    EXPECT_EQ(std::wstring(path), expected);
    EXPECT_TRUE(fs::is_directory(root_ / c.var));
  }
  EXPECT_EQ(win::SpecialFolder(CSIDL_PROGRAMS), win::Utf8ToWide((root_ / "SUITE_DATA_HOME/applications").string()));
}

TEST_F(Folders, VirtualAndOverlongFoldersFail) {
  wchar_t path[MAX_PATH] = L"x";
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_DRIVES, FALSE));
  EXPECT_EQ(path[0], L'\0');
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7f, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
  ::setenv("SUITE_DOCUMENTS_DIR", (root_ / std::string(300, 'd')).c_str(), 1);
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_PERSONAL, TRUE));
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
}

TEST_F(Folders, XdgUserDirsAreReadWhenNoVariableIsSet) {
  ::unsetenv("SUITE_DOCUMENTS_DIR");
  ::setenv("HOME", root_.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root_ / "cfg").c_str(), 1);
  fs::create_directories(root_ / "cfg");
  { std::ofstream(root_ / "cfg/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"; }
  EXPECT_EQ(win::SpecialFolder(CSIDL_PERSONAL), win::Utf8ToWide((root_ / "Dokumente").string()));
  EXPECT_EQ(win::SpecialFolder(CSIDL_MYMUSIC), win::Utf8ToWide((root_ / "Music").string()));
}

TEST_F(Folders, RuntimeAndConfigAreCreatedPrivate) {
  std::wstring runtime = win::RuntimeDir();
  ASSERT_EQ(runtime, win::Utf8ToWide((root_ / "SUITE_RUNTIME_DIR").string()));
  struct stat st {};
  ASSERT_EQ(::stat(win::WideToUtf8(runtime).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder left with looser rights is tightened again.
  ::chmod(win::WideToUtf8(runtime).c_str(), 0755);
  win::RuntimeDir();
  ASSERT_EQ(::stat(win::WideToUtf8(runtime).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_directory(win::WideToUtf8(win::ConfigRoot())));
}

TEST_F(Folders, ProgramPathIsThisTestBinary) {
  std::string self = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(win::WideToUtf8(win::ProgramPath()), self);
  EXPECT_EQ(win::WideToUtf8(win::ProgramDir()), fs::path(self).parent_path().string());
}
