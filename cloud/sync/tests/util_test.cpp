// skysync's helpers: times, size texts, path shapes, ignore rules and the cookie values.
#include <gtest/gtest.h>

#include "sync/util.h"
#include "win/text.h"

using namespace skysync;

TEST(SyncUtil, FileTimesAroundTheEpoch) {
  EXPECT_EQ(FileTimeToUnixTime(kEpochDeltaTicks), 0);
  EXPECT_EQ(FileTimeToUnixTime(kEpochDeltaTicks + 1), 0);
  EXPECT_EQ(FileTimeToUnixTime(kEpochDeltaTicks + 10000000), 1);
  EXPECT_EQ(FileTimeToUnixTime(~0ULL), 0);
  EXPECT_EQ(UnixTimeToFileTime(-1), kEpochDeltaTicks);
  EXPECT_EQ(UnixTimeToFileTime(1), kEpochDeltaTicks + 10000000);
}

TEST(SyncUtil, SizeTexts) {
  const std::pair<int64_t, const wchar_t*> cases[] = {{0, L"0 KB"},          {-5, L"0 KB"},        {1023, L"1 KB"},
                                                      {1024, L"1.0 KB"},     {1048576, L"1.0 MB"}, {1LL << 30, L"1.0 GB"},
                                                      {1LL << 40, L"1.0 TB"}, {1536, L"1.5 KB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatSizeText(bytes), text) << bytes;
}

TEST(SyncUtil, PathShapes) {
  EXPECT_EQ(CombinePath(L"C:\\A\\", L"\\b/c"), L"C:\\A\\b\\c");
  EXPECT_EQ(CombinePath(L"C:\\A", L""), L"C:\\A\\");
  EXPECT_EQ(GetFileNamePart(L"C:\\a/b\\c.txt"), L"c.txt");
  EXPECT_EQ(GetParentPath(L"C:\\a\\b"), L"C:\\a");
  EXPECT_EQ(GetParentPath(L"name"), L"");
  EXPECT_EQ(ToServerPath(L"\\a\\\\\\b", true), L"/a//b/");
  EXPECT_TRUE(IsSubPath(L"C:\\A\\", L"c:\\a\\b"));
  EXPECT_TRUE(IsSubPath(L"C:\\A", L"C:\\A"));
  EXPECT_FALSE(IsSubPath(L"C:\\A", L"C:\\AB"));
}

TEST(SyncUtil, IgnoreRules) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"/b/~$doc.docx", true},   {L"/b/a~$b.docx", false},  {L"/b/~TMP12", true},
      {L"/b/desktop.INI", true},  {L"/b/thumbs.db", true},   {L"/b/PPT123.tmp", true},
      {L"/b/~x.tmp", true},       {L"/b/a~RFb.tmp", true},   {L"/b/data.tmp", false},
      {L"D:\\RECYCLER\\x", true}, {L"d:/System Volume Information/y", true}, {L"/b/readme.txt", false}};
  for (const auto& [path, ignored] : cases) EXPECT_EQ(IsIgnoredFile(path), ignored) << win::WideToUtf8(path);
}

TEST(SyncUtil, CacheFoldersMatchWholeComponentsOnly) {
  const std::pair<const wchar_t*, bool> cases[] = {{L"/box/.Vexacache/part", true},
                                                   {L"/box/.VEXACACHE", true},
                                                   {L"C:\\box\\.dropbox.cache\\x", true},
                                                   {L"/box/.Vexasyslib", true},
                                                   {L"/box/my.Vexacache.txt", false},
                                                   {L"/box/.klive2/x", false},
                                                   {L"/box/notes.qbox.cache", false}};
  for (const auto& [path, cache] : cases) EXPECT_EQ(IsCacheFolderPath(path), cache) << win::WideToUtf8(path);
}

TEST(SyncUtil, CookieValuesOfALoginText) {
  std::string q, t;
  EXPECT_TRUE(FindQTFromPwd("Q=abc;T=def;", q, t));
  EXPECT_EQ(q, "abc");
  EXPECT_EQ(t, "def");
  for (const char* bad : {"", "T=def;", "Q=abc", "Q=abc;", "Q=abc;T=def"}) EXPECT_FALSE(FindQTFromPwd(bad, q, t)) << bad;
}

TEST(SyncUtil, ConflictNameKeepsOneStamp) {
  const std::wstring once = MakeConflictBackupName(L"\\d\\a.b.txt");
  EXPECT_EQ(once.rfind(L"\\d\\a.b(冲突时的文件备份", 0), 0u);
  EXPECT_EQ(once.substr(once.size() - 5), L").txt");
  const std::wstring twice = MakeConflictBackupName(once);
  EXPECT_EQ(twice.find(L"冲突时的文件备份"), twice.rfind(L"冲突时的文件备份"));
  const std::wstring plain = MakeConflictBackupName(L"\\d\\README");
  EXPECT_EQ(plain.back(), L')');
}
