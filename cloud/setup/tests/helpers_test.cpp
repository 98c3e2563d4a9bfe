#include "setup/helpers.h"

#include <gtest/gtest.h>

#include "setup_fixture.h"
#include "win/version.h"

// The test program carries the version Install's tests compare the payload against.
WIN_FILE_VERSION(2, 1, 0, 1);

using namespace setup;

TEST(SetupHelpers, DottedVersionsCompareByNumberAndMissingPartsAreZero) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int expected;
  } cases[] = {{L"1.8.7", L"1.8.7.0", 0},          {L"1.10.0.0", L"1.9.9.9", 1}, {L"1.8.7.1189", L"1.8.7.1190", -1},
               {L"", L"0.0.0.0", 0},               {L"2", L"1.99.99.99", 1},     {L"4294967295.0.0.0", L"1.0.0.0", 1}};
  for (const Case& c : cases) EXPECT_EQ(CompareDottedVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(SetupHelpers, FileVersionComesFromTheStampAndIsAbsentWithout) {
  SetupTree tree;
  int a = 7, b = 7, c = 7, d = 7;
  WriteBytes(tree.Root() / "plain", "no version here");
  EXPECT_FALSE(GetFileVersionNumbers(Wide((tree.Root() / "plain")), a, b, c, d));
  EXPECT_EQ(a + b + c + d, 28);  // untouched
  fs::copy_file(fs::path(std::getenv("SUITE_BINARY_DIR")) / "tests" / "setup_test_client", tree.Root() / "client");
  ASSERT_TRUE(StampVersion(tree.Root() / "client", 3, 10, 0, 65535));
  EXPECT_EQ(FileVersionText(Wide((tree.Root() / "client"))), L"3.10.0.65535");
}

TEST(SetupHelpers, FolderTreesAreMadeAndRemovedDepthFirst) {
  SetupTree tree;
  const std::wstring deep = Wide((tree.Root() / "a" / "b" / "c"));
  EXPECT_TRUE(CreateFolderTree(deep));
  EXPECT_TRUE(CreateFolderTree(deep));  // exists already
  EXPECT_TRUE(IsFolderWritable(deep));
  WriteBytes(tree.Root() / "a" / "file", "x");
  EXPECT_FALSE(IsFolderWritable(Wide((tree.Root() / "a" / "file"))));
  EXPECT_FALSE(CreateFolderTree(Wide((tree.Root() / "a" / "file" / "sub"))));

  EXPECT_TRUE(CreateParentFolders(Wide((tree.Root() / "p" / "q" / "file.txt"))));
  EXPECT_TRUE(fs::is_directory(tree.Root() / "p" / "q"));
  EXPECT_FALSE(fs::exists(tree.Root() / "p" / "q" / "file.txt"));
  EXPECT_TRUE(CreateParentFolders(L"/"));
  EXPECT_FALSE(CreateParentFolders(L"/" + std::wstring(300, L'x')));

  WriteBytes(tree.Root() / "a" / "b" / "c" / "f1", "1");
  // A link inside to a folder elsewhere goes as a link; that folder keeps its files.
  fs::create_directories(tree.Root() / "elsewhere");
  WriteBytes(tree.Root() / "elsewhere" / "keep", "k");
  fs::create_directory_symlink(tree.Root() / "elsewhere", tree.Root() / "a" / "b" / "link");
  EXPECT_TRUE(DeleteFolderTree(Wide((tree.Root() / "a"))));
  EXPECT_FALSE(fs::exists(tree.Root() / "a"));
  EXPECT_EQ(ReadBytes(tree.Root() / "elsewhere" / "keep"), "k");
  EXPECT_FALSE(DeleteFolderTree(Wide((tree.Root() / "missing"))));
}

TEST(SetupHelpers, LinksPointAtTheirTargetInItsFolder) {
  SetupTree tree;
  const std::wstring link = Wide((tree.Desktop() / "Vexa云盘.desktop"));
  ASSERT_TRUE(CreateLinkFile(L"/opt/vexa/skydesk", link));
  EXPECT_EQ(ReadLinkTarget(link), L"/opt/vexa/skydesk");
  wchar_t small[8];
  EXPECT_FALSE(ReadLinkTarget(link, small, 8));
  const std::string text = ReadBytes(tree.Desktop() / "Vexa云盘.desktop");
  EXPECT_NE(text.find("Path=/opt/vexa\n"), std::string::npos) << text;
  EXPECT_EQ(ReadLinkTarget(Wide((tree.Desktop() / "none.desktop"))), L"");
}
