#include "win/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config_fixture.h"
#include "win/error.h"
#include "win/sync.h"
#include "win/text.h"

namespace fs = std::filesystem;

namespace {

class Shell : public ConfigTree {
 protected:
  fs::path Make(const std::string& rel, const std::string& text = "x") {
    fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p;
  }
  static std::wstring W(const fs::path& p) { return win::Utf8ToWide(p.string()); }
  static std::wstring List(std::initializer_list<fs::path> paths) {
    std::wstring list;
    for (const fs::path& p : paths) list += W(p) + L'\0';
    return list + L'\0';
  }
  int Run(UINT func, const std::wstring& from, const std::wstring& to, FILEOP_FLAGS flags) {
    SHFILEOPSTRUCTW op{};
    op.wFunc = func;
    op.pFrom = from.c_str();
    op.pTo = to.empty() ? nullptr : to.c_str();
    op.fFlags = flags;
    return SHFileOperationW(&op);
  }
};

TEST_F(Shell, DeleteToTrashAndForGood) {
  const fs::path doc = Make("docs/report 1.txt", "keep me");
  const fs::path tree = Make("tree/a/b.txt").parent_path().parent_path();
  EXPECT_EQ(Run(FO_DELETE, List({doc}), L"", FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO), 0);
  EXPECT_FALSE(fs::exists(doc));
  const fs::path trash = fs::path(win::WideToUtf8(win::TrashDir()));
  std::ifstream kept(trash / "files" / "report 1.txt");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep me");
  std::ifstream info(trash / "info" / "report 1.txt.trashinfo");
  std::string header, path;
  std::getline(info, header);
  std::getline(info, path);
  EXPECT_EQ(header, "[Trash Info]");
  EXPECT_EQ(path, "Path=" + (root_ / "docs").string() + "/report%201.txt");
  // A second item of the same name gets a name of its own.
  Make("docs/report 1.txt", "second");
  EXPECT_EQ(Run(FO_DELETE, List({doc}), L"", FOF_ALLOWUNDO), 0);
  EXPECT_TRUE(fs::exists(trash / "files" / "report 1.txt.2"));

  EXPECT_EQ(Run(FO_DELETE, List({tree}), L"", FOF_SILENT | FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_FALSE(fs::exists(trash / "files" / "tree"));
  EXPECT_EQ(Run(FO_DELETE, List({root_ / "missing"}), L"", 0), static_cast<int>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Shell, MoveToFolderAndToEachDestination) {
  const fs::path a = Make("a.txt"), b = Make("b.txt");
  EXPECT_EQ(Run(FO_MOVE, List({a, b}), List({root_ / "into"}), FOF_NOCONFIRMMKDIR), 0);
  EXPECT_TRUE(fs::exists(root_ / "into" / "a.txt"));
  EXPECT_TRUE(fs::exists(root_ / "into" / "b.txt"));
  EXPECT_EQ(Run(FO_MOVE, List({root_ / "into" / "a.txt", root_ / "into" / "b.txt"}),
                List({root_ / "x" / "1.txt", root_ / "2.txt"}), FOF_MULTIDESTFILES),
            0);
  EXPECT_TRUE(fs::exists(root_ / "x" / "1.txt"));
  EXPECT_TRUE(fs::exists(root_ / "2.txt"));
  EXPECT_EQ(Run(FO_MOVE, List({root_ / "2.txt"}), List({root_ / "p", root_ / "q"}), FOF_MULTIDESTFILES),
            static_cast<int>(ERROR_INVALID_PARAMETER));
}

TEST(ShellPaths, StringHelpers) {
  wchar_t buf[MAX_PATH];
  const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> combine[] = {
      {L"/a/b", L"c.txt", L"/a/b/c.txt"}, {L"/a/b/", L"../c", L"/a/c"}, {L"/a", L"/abs/x", L"/abs/x"},
      {L"/a/./b", L"", L"/a/b"},         {L"/", L"..", L"/"},
  };
  for (const auto& [dir, file, expected] : combine) {
    ASSERT_NE(PathCombineW(buf, dir, file), nullptr);
    EXPECT_EQ(std::wstring(buf), expected);
  }
  EXPECT_EQ(std::wstring(PathFindFileNameW(L"/a/b/name.tar.gz")), L"name.tar.gz");
  EXPECT_EQ(std::wstring(PathFindExtensionW(L"/a/b/name.tar.gz")), L".gz");
  EXPECT_EQ(std::wstring(PathFindExtensionW(L"/dir.x/file")), L"");
  std::wcscpy(buf, L"/a/b/c");
  ASSERT_TRUE(PathRemoveFileSpecW(buf));
  EXPECT_EQ(std::wstring(buf), L"/a/b");
  std::wcscpy(buf, L"/a");
  ASSERT_TRUE(PathRemoveFileSpecW(buf));
  EXPECT_EQ(std::wstring(buf), L"/");
  EXPECT_TRUE(PathIsRootW(L"/"));
  EXPECT_FALSE(PathIsRootW(L"/a"));
}

TEST_F(Shell, FolderTreesAndTests) {
  const std::wstring deep = W(root_ / "d1" / "d2" / "d3");
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, deep.c_str(), nullptr), static_cast<int>(ERROR_SUCCESS));
  EXPECT_TRUE(PathIsDirectoryW(deep.c_str()));
  EXPECT_TRUE(PathIsDirectoryEmptyW(deep.c_str()));
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, deep.c_str(), nullptr), static_cast<int>(ERROR_ALREADY_EXISTS));
  const fs::path file = Make("plain.txt");
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, W(file).c_str(), nullptr), static_cast<int>(ERROR_FILE_EXISTS));
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"relative/dir", nullptr), static_cast<int>(ERROR_BAD_PATHNAME));
  EXPECT_TRUE(PathFileExistsW(W(file).c_str()));
  EXPECT_FALSE(PathIsDirectoryW(W(file).c_str()));
  EXPECT_FALSE(PathIsDirectoryEmptyW(W(root_).c_str()));
  wchar_t fsName[32];
  ASSERT_TRUE(GetVolumeInformationW(W(root_).c_str(), nullptr, 0, nullptr, nullptr, nullptr, fsName, 32));
  EXPECT_NE(std::wstring(fsName), L"");
  EXPECT_FALSE(GetVolumeInformationW(W(root_ / "missing").c_str(), nullptr, 0, nullptr, nullptr, nullptr, fsName, 32));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Shell, OpenRunsProgramsAndHandsDocumentsToTheOpener) {
  const fs::path out = root_ / "opened.txt";
  const fs::path opener = Make("opener.sh", "#!/bin/sh\necho \"$1\" > '" + out.string() + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  setenv("SUITE_OPEN_COMMAND", opener.c_str(), 1);
  const fs::path doc = Make("letter.odt");
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"open";
  const std::wstring docPath = W(doc);
  info.lpFile = docPath.c_str();
  ASSERT_TRUE(ShellExecuteExW(&info));
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, doc.string());

  // An executable file is run with the parameters.
  const std::wstring openerPath = W(opener);
  info.lpFile = openerPath.c_str();
  info.lpParameters = L"\"from program\"";
  ASSERT_TRUE(ShellExecuteExW(&info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  std::ifstream again(out);
  std::getline(again, line);
  EXPECT_EQ(line, "from program");

  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", W(root_ / "none").c_str(), nullptr, nullptr, 1)),
            SE_ERR_FNF);
  info.lpVerb = L"openas";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  unsetenv("SUITE_OPEN_COMMAND");
}

}  // namespace
