// skysync's helpers: times, size texts, path shapes, ignore rules and the cookie values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <list>

#include "sync/front/sync_api.h"
#include "sync/base/util.h"
#include "sync_temp.h"
#include "win/message.h"
#include "win/sync.h"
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

TEST(SyncUtil, TimeStampTexts) {
  // 2026-12-17 10:00:00.123 UTC.
  const uint64_t stamp = UnixTimeToFileTime(1797501600) + 1230000;
  EXPECT_EQ(FormatFileTime(stamp, false), L"2026-12-17 10:00:00:123");
  EXPECT_EQ(FormatUnixTime(0, false), L"1970-01-01 00:00:00:000");
  setenv("TZ", "CST-8", 1);  // eight hours east of UTC, without the zone database
  tzset();
  EXPECT_EQ(FormatFileTime(stamp, true), L"2026-12-17 18:00:00:123");
  unsetenv("TZ");
  tzset();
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

TEST(SyncUtil, RecursiveFileListAppendsToTheList) {
  // The listing itself is the engine's (engine::ListFilesRecursive, tested there).
  skysync::testing::TempTree tree;
  tree.Write("root/sub/c.db", "x");
  tree.Write("root/b.txt", "x");
  std::list<std::wstring> list{L"kept"};
  EnumFilesRecursive(tree.Path("root") + L"\\", list, L".DB");
  EXPECT_EQ(list, (std::list<std::wstring>{L"kept", tree.Path("root/sub/c.db")}));
}

TEST(SyncUtil, JournalFailuresAskForARebuildAndStopTheLongLoops) {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EngineLink& link = Engine();
  link.threadId = GetCurrentThreadId();
  link.stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (const auto& [code, wParam] : {std::pair<int, WPARAM>{11, 0}, {14, 1}}) {
    ResetEvent(link.stopEvent);
    OnJournalError(code);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(SYNCMSG_DB_REBUILD));
    EXPECT_EQ(msg.wParam, wParam);
    EXPECT_EQ(WaitForSingleObject(link.stopEvent, 0), WAIT_OBJECT_0);
  }
  ResetEvent(link.stopEvent);
  OnJournalError(5);  // busy: nothing
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(WaitForSingleObject(link.stopEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(link.stopEvent);
  link.stopEvent = nullptr;
  link.threadId = 0;
}
