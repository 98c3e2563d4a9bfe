#include "foundation/path_util.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "suite_roots.h"
#include "win/folders.h"

namespace {

TEST(PathUtil, CombinePath) {
  const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> cases[] = {
      {L"/dir//", L"//file", L"/dir/file"},
      {L"//server/share", L"x", L"//server/share/x"},
      {L"/a", L"/b/c", L"/b/c"},  // an absolute name stands alone
      {L"", L"x", L"/x"},
      {L"/a", L"", L"/a/"},
      {L"/a\\b", L"c\\d", L"/a/b/c/d"},
      {L"/a///b", L"c", L"/a//b/c"},  // one pass: three separators become two
  };
  for (const auto& [folder, name, expected] : cases)
    EXPECT_EQ(CombinePath(folder, name), CString(expected)) << folder << L" + " << name;
  EXPECT_EQ(JoinPath(L"/a", L"b"), CString(L"/a/b"));
}

TEST(PathUtil, SplittingPaths) {
  EXPECT_EQ(GetParentPath(L"/a/b/"), CString(L"/a"));
  EXPECT_EQ(GetParentPath(L"/a"), CString(L""));
  EXPECT_EQ(GetParentPath(L"name"), CString(L""));
  EXPECT_EQ(RemoveLastPathPart(L"/a/b/"), CString(L"/a/b"));
  EXPECT_EQ(GetFileNameEx(L"/x/report.final.txt", false), CString(L"report.final"));
  EXPECT_EQ(GetFileNameEx(L"/x/README", false), CString(L"README"));
  EXPECT_EQ(GetFileNameWithExt(L"/x/report.txt"), CString(L"report.txt"));
  EXPECT_EQ(GetFileExt(L"/x/report.TXT"), CString(L".TXT"));
  EXPECT_EQ(GetFileExt(L"/x.d/report"), CString(L""));
  EXPECT_EQ(GetFileNameFromPath(L"C:\\a\\b/c.txt"), CString(L"c.txt"));
  EXPECT_EQ(GetExtensionLower(L"/d/Photo.JPG", true), CString(L".jpg"));
  EXPECT_EQ(GetExtensionLower(L"/d/Photo.JPG", false), CString(L"jpg"));
  EXPECT_EQ(GetExtensionLower(L"/dir.x/file", true), CString(L""));
  // No length limit here: long paths stay as they are.
  CString longPath = CString(L"/") + CString(L'a', 300);
  EXPECT_FALSE(AddLongPathPrefix(longPath));
  EXPECT_FALSE(ShortenLongPath(longPath));
  EXPECT_EQ(longPath.GetLength(), 301);
}

TEST(PathUtil, IsSubPath) {
  EXPECT_TRUE(IsSubPath(L"/a/", L"/a/b"));
  EXPECT_TRUE(IsSubPath(L"/a", L"/a/"));
  EXPECT_FALSE(IsSubPath(L"/a", L"/ab"));
  EXPECT_FALSE(IsSubPath(L"/a", L"/A/b"));  // names are case-sensitive here
  EXPECT_FALSE(IsSubPath(L"/a/b", L"/a"));
}

TEST(PathUtil, ProgramAndUserFolders) {
  SuiteRoots roots;
  const CString exe = GetModuleFilePath();
  EXPECT_EQ(exe, CString(win::ProgramPath().c_str()));
  EXPECT_EQ(CombinePath(GetExeDir(), GetFileNameWithExt(exe)), exe);
  EXPECT_EQ(GetProgramBaseName(), GetFileNameEx(exe, false));
  EXPECT_EQ(GetModuleSiblingPath(L"x.cfg"), GetExeDir() + L"/x.cfg");
  EXPECT_EQ(FindBesideOrAbove(L"none.cfg"), GetParentPath(GetExeDir()) + L"/none.cfg");
  const CString data = GetAppDataDir(false);
  EXPECT_EQ(data, CString((roots.Root("SUITE_DATA_HOME").wstring() + L"/VexaCloudUI").c_str()));
  EXPECT_FALSE(std::filesystem::exists(data.GetString()));
  EXPECT_EQ(GetAppDataDir(true), data);
  EXPECT_TRUE(std::filesystem::is_directory(data.GetString()));
}

TEST(PathUtil, Tokenizer) {
  const std::pair<const wchar_t*, std::vector<std::wstring>> cases[] = {
      {L"a,b,,c,", {L"a", L"b", L"", L"c", L""}},
      {L"", {}},
      {L"whole", {L"whole"}},
      {L"x;y,z", {L"x", L"y", L"z"}},
  };
  for (const auto& [text, expected] : cases) {
    CStringTokenizer tokens(text, L",;");
    ASSERT_EQ(tokens.GetCount(), static_cast<int>(expected.size())) << text;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(tokens.GetAt(static_cast<int>(i)), CString(expected[i].c_str()));
  }
  CStringTokenizer tokens(L"a,b", L",");
  EXPECT_THROW(tokens.GetAt(2), std::invalid_argument);
  EXPECT_THROW(tokens.GetAt(-1), std::invalid_argument);
}

TEST(PathUtil, Utf8Conversion) {
  EXPECT_EQ(Utf8ToWideCString("\xe4\xba\x91/x"), CString(L"云/x"));
  EXPECT_EQ(Utf8ToWideCString("bad \xff byte"), CString(L""));
}

}  // namespace
