#include "foundation/file_util.h"

#include <gtest/gtest.h>

#include "foundation/log_writer.h"
#include "foundation/path_util.h"
#include "foundation/text_file.h"
#include "suite_roots.h"
#include "temp_folder.h"
#include "win/shell.h"

namespace fs = std::filesystem;

namespace {

CString C(const fs::path& p) { return CString(p.wstring().c_str()); }

TEST(FileUtil, FolderTrees) {
  TempFolder tmp;
  const fs::path deep = tmp.Path("a/b/c");
  EXPECT_TRUE(CreateDirectoryTree(C(deep) + L"/"));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(CreateDirectoryTree(C(deep)));  // already there
  TempFolder::WriteBytes(tmp.Path("file"), "x");
  EXPECT_FALSE(CreateDirectoryTree(C(tmp.Path("file"))));
  EXPECT_FALSE(CreateDirectoryTree(L""));

  EXPECT_TRUE(EnsureFolderOfPath(C(tmp.Path("x/y/file.txt")), false));
  EXPECT_TRUE(fs::is_directory(tmp.Path("x/y")));
  EXPECT_FALSE(fs::exists(tmp.Path("x/y/file.txt")));
  EXPECT_TRUE(EnsureFolderOfPath(C(tmp.Path("p/q")), true));
  EXPECT_TRUE(fs::is_directory(tmp.Path("p/q")));
  EXPECT_TRUE(EnsureFolderOfPath(L"/", false));
  EXPECT_FALSE(EnsureFolderOfPath(C(tmp.Path("file/sub/f.txt")), false));  // a file is in the way
}

TEST(FileUtil, DeletingFilesAndTrees) {
  SuiteRoots roots;
  TempFolder tmp;
  EXPECT_TRUE(DeleteFileForce(C(tmp.Path("missing"))));
  TempFolder::WriteBytes(tmp.Path("ro.txt"), "x");
  ASSERT_TRUE(SetFileAttributesLong(C(tmp.Path("ro.txt")), FILE_ATTRIBUTE_READONLY | 0x20));
  EXPECT_TRUE(GetFileAttributesW(C(tmp.Path("ro.txt"))) & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteFileForce(C(tmp.Path("ro.txt"))));
  EXPECT_FALSE(fs::exists(tmp.Path("ro.txt")));

  fs::create_directories(tmp.Path("tree/sub"));
  TempFolder::WriteBytes(tmp.Path("tree/sub/a"), "a");
  TempFolder::WriteBytes(tmp.Path("tree/b"), "b");
  SetFileAttributesLong(C(tmp.Path("tree/b")), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeletePath(C(tmp.Path("tree"))));
  EXPECT_FALSE(fs::exists(tmp.Path("tree")));
  EXPECT_FALSE(DeleteDirectoryTree(C(tmp.Path("tree"))));

  fs::create_directories(tmp.Path("bin/sub"));
  TempFolder::WriteBytes(tmp.Path("bin/sub/a"), "a");
  EXPECT_TRUE(ShellDeleteFile(C(tmp.Path("bin")), true));
  EXPECT_FALSE(fs::exists(tmp.Path("bin")));
  EXPECT_TRUE(fs::exists(fs::path(win::TrashDir()) / "files" / "bin" / "sub" / "a"));
  EXPECT_TRUE(IsRecycleBinFolder(CString(win::TrashDir().c_str()) + L"/files"));
  EXPECT_TRUE(IsRecycleBinFolder(L"/mnt/win/$Recycle.Bin/S-1-5"));
  EXPECT_FALSE(IsRecycleBinFolder(C(tmp.Path("bin"))));

  CLogWriter log;
  ASSERT_EQ(log.Open(C(tmp.Path("v3.log")), 0, 0, 1, 1), 1);
  SetUpdaterLog(&log);
  EXPECT_FALSE(RecycleDelete(C(tmp.Path("gone"))));
  SetUpdaterLog(nullptr);
  std::vector<CString> lines;
  ReadLinesFromFile(C(tmp.Path("v3.log")), lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].Find(CString(L"RecycleDelete err:2 ") + C(tmp.Path("gone"))), -1);
  EXPECT_FALSE(RecycleDelete(L""));
  EXPECT_FALSE(RecycleDelete((std::wstring(L"/") + std::wstring(2100, L'x')).c_str()));
}

TEST(FileUtil, InfoAttributesAndMoves) {
  TempFolder tmp;
  TempFolder::WriteBytes(tmp.Path("f.bin"), std::string(1234, 'z'));
  FileInfo info{};
  ASSERT_TRUE(GetFileInfoLong(C(tmp.Path("f.bin")), info));
  EXPECT_EQ(info.isDirectory, 0);
  EXPECT_EQ(info.size, 1234u);
  EXPECT_GT(info.lastWriteTime, 1600000000);
  EXPECT_EQ(GetFileSize64(C(tmp.Path("f.bin"))), 1234u);
  EXPECT_EQ(GetFileSize64(C(tmp.Path("none"))), 0u);
  EXPECT_FALSE(FileInfoExists(C(tmp.Path("none"))));
  ASSERT_TRUE(GetFileInfoLong(C(tmp.Path("")), info));
  EXPECT_EQ(info.isDirectory, 1);
  EXPECT_EQ(info.size, 0u);

  EXPECT_TRUE(MoveFileLong(C(tmp.Path("f.bin")), C(tmp.Path("g.bin"))));
  EXPECT_TRUE(ShellMoveFile(C(tmp.Path("g.bin")), C(tmp.Path("deeper/h.bin"))));
  EXPECT_EQ(GetFileSize64(C(tmp.Path("deeper/h.bin"))), 1234u);
  EXPECT_EQ(GetFileNameLong(C(tmp.Path("deeper/h.bin"))), CString(L"h.bin"));
  EXPECT_EQ(GetVolumeFileSystem(L"//server/share/x"), CString(L"Network"));
  EXPECT_EQ(GetVolumeFileSystem(C(tmp.Path("missing/x"))), CString(L"NotFound"));
  EXPECT_NE(GetVolumeFileSystem(C(tmp.Path(""))), CString(L"NotFound"));

  CreateUnicodeFileIfMissing(C(tmp.Path("u.txt")));
  EXPECT_EQ(TempFolder::ReadBytes(tmp.Path("u.txt")), "\xFF\xFE");
  TempFolder::WriteBytes(tmp.Path("u.txt"), "kept");
  CreateUnicodeFileIfMissing(C(tmp.Path("u.txt")));
  EXPECT_EQ(TempFolder::ReadBytes(tmp.Path("u.txt")), "kept");

  SetFileAttributesLong(C(tmp.Path("u.txt")), FILE_ATTRIBUTE_READONLY);
  HANDLE h = CreateFileForWrite(C(tmp.Path("u.txt")));  // clears read-only and retries
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(TempFolder::ReadBytes(tmp.Path("u.txt")), "");
}

TEST(FileUtil, TimesAndHalves) {
  const FILETIME epoch = UnixSecondsToFileTime(0);
  EXPECT_EQ(MakeUInt64(epoch.dwLowDateTime, epoch.dwHighDateTime), 116444736000000000ull);
  EXPECT_EQ(FileTimeToUnixSeconds(epoch), 0);
  const FILETIME before{1, 0};
  EXPECT_EQ(FileTimeToUnixSeconds(before), 0);
  const FILETIME ones{0xFFFFFFFFu, 0xFFFFFFFFu};
  EXPECT_EQ(FileTimeToUnixSeconds(ones), 0);
  EXPECT_EQ(FileTimeToUnixSeconds(UnixSecondsToFileTime(1700000000)), 1700000000);
  const FILETIME minusOne = UnixSecondsToFileTime(-1);
  EXPECT_EQ(MakeUInt64(minusOne.dwLowDateTime, minusOne.dwHighDateTime), 116444736000000000ull);
  DWORD low = 0, high = 0;
  SplitUInt64(0x0123456789ABCDEFull, low, high);
  EXPECT_EQ(low, 0x89ABCDEFu);
  EXPECT_EQ(high, 0x01234567u);
}

TEST(FileUtil, DownloadTaskStore) {
  TempFolder tmp;
  CDownloadTaskStore store;
  store.SetFolder(C(tmp.Path("")));
  std::vector<CString> files;
  EXPECT_TRUE(store.ListTaskFiles(files));
  EXPECT_TRUE(files.empty());
  DownloadTaskRecord record{L"/src/folder", L"/dst/folder", {L"a.jpg", L"b/c.mp4"}};
  ASSERT_TRUE(store.Save(L"DownloadTask.cfg", record));
  EXPECT_EQ(TempFolder::ReadBytes(tmp.Path("DownloadTask.cfg")).substr(0, 2), "\xFF\xFE");
  store.ListTaskFiles(files);
  ASSERT_EQ(files.size(), 1u);
  DownloadTaskRecord loaded;
  ASSERT_TRUE(store.Load(L"DownloadTask.cfg", loaded));
  EXPECT_EQ(loaded.first, record.first);
  EXPECT_EQ(loaded.second, record.second);
  EXPECT_EQ(loaded.items, record.items);
  ASSERT_TRUE(store.Save(L"short.cfg", {L"only", L"two", {}}));
  EXPECT_FALSE(store.Load(L"short.cfg", loaded));  // needs three lines
  EXPECT_TRUE(store.Delete(files[0]));               // the full path that the list gave
  EXPECT_FALSE(fs::exists(tmp.Path("DownloadTask.cfg")));
  EXPECT_FALSE(CDownloadTaskStore().Delete(L"x.cfg"));  // no folder set
}

TEST(FileUtil, OpenFileIfExists) {
  TempFolder tmp;
  TempFolder::WriteBytes(tmp.Path("doc.txt"), "x");
  EXPECT_FALSE(OpenFileIfExists(C(tmp.Path("none.txt"))));
  setenv("SUITE_OPEN_COMMAND", "/bin/true", 1);
  EXPECT_TRUE(OpenFileIfExists(C(tmp.Path("doc.txt"))));
  setenv("SUITE_OPEN_COMMAND", "/nonexistent/opener", 1);
  EXPECT_FALSE(OpenFileIfExists(C(tmp.Path("doc.txt"))));  // nothing can open it, and there is no chooser
  unsetenv("SUITE_OPEN_COMMAND");
}

}  // namespace
