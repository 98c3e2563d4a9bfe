// Time helpers, path and name rules and the small utilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "front/path_rules.h"
#include "front/time_util.h"
#include "front/util.h"
#include "front_support.h"

using namespace skyapi;

TEST(TimeHelpers, UnixAndFileTimeConversions) {
  EXPECT_EQ(UnixToFileTime(0), kFileTimeEpoch);
  EXPECT_EQ(UnixToFileTime(-1), kFileTimeEpoch);
  EXPECT_EQ(UnixToFileTime(1), kFileTimeEpoch + 10000000);
  EXPECT_EQ(UnixToFileTime(-86400), kFileTimeEpoch - 86400ull * 10000000);
  EXPECT_EQ(FileTimeToUnix(kFileTimeEpoch), 0u);
  EXPECT_EQ(FileTimeToUnix(kFileTimeEpoch + 10000000), 1u);
  EXPECT_EQ(FileTimeToUnix(~0ull), 0u);
  EXPECT_EQ(FileTimeToUnix(static_cast<const uint64_t*>(nullptr)), 0u);
  EXPECT_EQ(FileTimeToUnix(UnixToFileTime(1700000000)), 1700000000u);
}

TEST(TimeHelpers, HttpDatesNumbersAndSearch) {
  EXPECT_EQ(HttpDateToUnix("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777u);
  EXPECT_EQ(HttpDateToUnix("Sun, 06"), 0u);
  EXPECT_EQ(HttpDateToUnix("not a date at all"), 0u);
  EXPECT_EQ(MakeInt64(5, 1), 0x100000005ull);
  EXPECT_EQ(SafeToInt(nullptr), 0);
  EXPECT_EQ(SafeToInt(L"12abc"), 12);
  EXPECT_EQ(SafeToInt(L"  -7"), -7);
  EXPECT_EQ(SafeToInt64(L"8589934592"), 8589934592ll);
  struct Case {
    const wchar_t* text;
    const wchar_t* pattern;
    int at;
  } cases[] = {{L"Hello", L"LL", 2}, {L"Hello", L"", 0}, {L"", L"a", -1}, {nullptr, L"a", -1},
               {L"xÉ", L"é", -1},    {L"abc", L"abcd", -1}, {L"aXbXc", L"xC", 3}};
  for (const Case& c : cases) EXPECT_EQ(FindNoCase(c.text, c.pattern), c.at) << (c.pattern ? c.pattern : L"");
}

TEST(PathRules, RootsParentsAndNames) {
  EXPECT_TRUE(IsUnderRoot(L"/s/Sync/", L"/s/Sync"));
  EXPECT_TRUE(IsUnderRoot(L"/s/Sync", L"/s/Sync/a/b"));
  EXPECT_FALSE(IsUnderRoot(L"/s/Sync", L"/s/Sync2/a"));
  EXPECT_FALSE(IsUnderRoot(L"/s/Sync", L"/s"));
  EXPECT_TRUE(PathsEqual(L"/s/A/", L"/s/A"));
  EXPECT_EQ(GetFileName(L"a/b/c.txt"), L"c.txt");
  EXPECT_EQ(GetFileName(L"c.txt"), L"c.txt");
  EXPECT_EQ(GetFileName(L"a/b/"), L"");
  EXPECT_EQ(GetParentDir(L"a/b/c.txt"), L"a/b");
  EXPECT_EQ(GetParentDir(L"c.txt"), L"");
  EXPECT_EQ(PathKey(L"/s/Sync/A.TXT"), PathKey(L"/s/sync/a.txt"));
  EXPECT_EQ(PathKey(L"/a").size(), 32u);
  EXPECT_EQ(GetTextAfterMarker(L"api12.example.com", L"api"), L"12");
  EXPECT_EQ(GetTextAfterMarker(L"www.example.com", L"api"), L"");
  EXPECT_EQ(GetTextAfterMarker(L"api.example.com", L"api"), L"");
}

TEST(PathRules, ReservedAndRandomTempNames) {
  for (const wchar_t* name : {L"~$report.docx", L"~TMP1234", L"DESKTOP.INI", L"thumbs.db", L"~WRL0001.tmp",
                              L"abc~RF12.tmp", L"NZP3.TMP", L"ppt9F.tmp", L"book~1A2B.tmp", L"data.laccdb",
                              L"/s/Sync/COM1.txt", L"/s/Sync/.VexaSysLib"})
    EXPECT_TRUE(IsTempOrReservedName(name)) << name;
  for (const wchar_t* name : {L"abc~XYZ.tmp", L"book~.tmp", L"report.tmpl", L"/s/Sync/com10/a.txt", L"plain.txt"})
    EXPECT_FALSE(IsTempOrReservedName(name)) << name;
  for (const wchar_t* name : {L"1A2B3C4D", L"1a2b3c4.tmp", L"ABCDEFGH.TMP"}) EXPECT_TRUE(IsRandomTempName(name)) << name;
  for (const wchar_t* name : {L"1A2B3C4D5", L"~1A2B3C.tmp", L"1A2B-C4D"}) EXPECT_FALSE(IsRandomTempName(name)) << name;
}

TEST(PathRules, ConflictBackupNamesDoNotPileUp) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = 14;
  t.wMinute = 7;
  t.wSecond = 9;
  const std::wstring first = ConflictBackupName(L"/s/a/report.doc", &t);
  EXPECT_EQ(first, L"/s/a/report(冲突时的文件备份2024-03-05 14-07-09).doc");
  t.wMinute = 8;
  EXPECT_EQ(ConflictBackupName(first, &t), L"/s/a/report(冲突时的文件备份2024-03-05 14-08-09).doc");
  EXPECT_EQ(ConflictBackupName(L"/s/a/README", &t), L"/s/a/README(冲突时的文件备份2024-03-05 14-08-09)");
  EXPECT_EQ(ConflictBackupName(L"/s/a/.profile", &t), L"/s/a/(冲突时的文件备份2024-03-05 14-08-09).profile");
  EXPECT_EQ(ConflictBackupName(L"/s/a/x(冲突时的文件备份.txt", &t),
            L"/s/a/x(冲突时的文件备份(冲突时的文件备份2024-03-05 14-08-09).txt");
}

TEST(Util, SignInTextAndTimes) {
  std::string q, t;
  EXPECT_TRUE(util::FindQTFromPwd("Q=abc;T=def;", q, t));
  EXPECT_EQ(q, "abc");
  EXPECT_EQ(t, "def");
  EXPECT_TRUE(util::FindQTFromPwd("T=2;Q=1;", q, t));
  EXPECT_EQ(q, "1");
  EXPECT_EQ(t, "2");
  EXPECT_FALSE(util::FindQTFromPwd("Q=1;T=2", q, t));
  EXPECT_FALSE(util::FindQTFromPwd("", q, t));
  EXPECT_FALSE(TimesMatch(100, 101, false));
  EXPECT_TRUE(TimesMatch(100, 101, true));
  SetFat32(true);
  EXPECT_TRUE(TimesMatch(101, 100, false));
  EXPECT_FALSE(TimesMatch(102, 100, false));
  SetFat32(false);
}

TEST(Util, PathsAndUrls) {
  EXPECT_EQ(util::JoinPath(L"/a/b/", L"/c"), L"/a/b/c");
  EXPECT_EQ(util::JoinPath(L"/a//b", L"c//d"), L"/a/b/c/d");
  EXPECT_EQ(util::JoinPath(L"/a", L""), L"/a/");
  EXPECT_EQ(util::ToSlashPath(L"\\a\\\\b\\", true), L"/a/b");
  EXPECT_EQ(util::UrlHost(L"http://h.example:8080/x"), L"h.example");
  EXPECT_EQ(util::UrlHost(L"http://h.example"), L"");
  EXPECT_EQ(util::UrlHost(L"h.example/x"), L"h.example");
  EXPECT_EQ(util::UrlEncodeBytes("a b~", 4), "a+b%7E");
  EXPECT_EQ(util::UrlEncodeUtf8(L"中"), "%E4%B8%AD");
  EXPECT_EQ(util::FormatThousands(999), L"999");
  EXPECT_EQ(util::FormatThousands(1000), L"1,000");
  EXPECT_EQ(util::FormatThousands(1234567), L"1,234,567");
  EXPECT_EQ(util::GetExtensionLower(L"/a.b/NAME.JPG", true), L".jpg");
  EXPECT_EQ(util::GetExtensionLower(L"/a.b/name", false), L"");
  EXPECT_EQ(util::FirstLevelUnder(L"/r/v", L"/r/v/Sub/x/y"), L"/r/v/Sub");
  EXPECT_EQ(util::FirstLevelUnder(L"/r/v/", L"/r/v/direct"), L"");
  EXPECT_EQ(util::FirstLevelUnder(L"/r/v", L"/r/vx/a/b"), L"");
  EXPECT_TRUE(util::IsDirectChildOf(L"/r/v/", L"/r/v/a"));
  EXPECT_FALSE(util::IsDirectChildOf(L"/r/v", L"/r/v/a/b"));
  std::wstring url = L"  WWW.Example.com ";
  util::NormalizeHttpUrl(url);
  EXPECT_EQ(url, L"http://  www.example.com");
}

TEST(Util, SplittingDecodingAndScrambling) {
  wchar_t text[] = L"a;;b";
  wchar_t* pieces[4];
  ASSERT_EQ(util::SplitText(text, L';', pieces, 4, false), 3);
  EXPECT_STREQ(pieces[1], L"");
  EXPECT_STREQ(pieces[2], L"b");
  wchar_t empty[] = L"";
  EXPECT_EQ(util::SplitText(empty, L';', pieces, 4, false), 1);
  wchar_t many[] = L"1;2;3;4;5;6";
  EXPECT_EQ(util::SplitText(many, L';', pieces, 4, true), 4);
  std::vector<std::wstring> parts;
  EXPECT_EQ(util::SplitByString(L"--", L"--a----b--", parts), 2);
  uint8_t out[8];
  size_t length = 8;
  EXPECT_TRUE(util::Base64Decode("aGVsbG8=", 8, out, &length));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), "hello");
  length = 2;
  EXPECT_FALSE(util::Base64Decode("aGVsbG8=", 8, out, &length));
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(util::DecodeBase64Number("MTIzNDU="), 12345);
  uint8_t bytes[32];
  for (int i = 0; i < 32; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  uint8_t copy[32];
  std::memcpy(copy, bytes, 32);
  util::ScrambleBytes(bytes, 32, "key");
  EXPECT_NE(std::memcmp(bytes, copy, 32), 0);
  util::UnscrambleBytes(bytes, 32, "key");
  EXPECT_EQ(std::memcmp(bytes, copy, 32), 0);
}

TEST(Util, TextFilesAndVolumes) {
  skyapi::testing::TempTree tree;
  const std::wstring ini = tree.Path("new.ini");
  util::EnsureUnicodeFile(ini);
  EXPECT_EQ(tree.Read("new.ini"), "\xFF\xFE");
  EXPECT_EQ(util::GetFileSystemName(tree.Path("no/such/folder")), L"NotFound");
  EXPECT_FALSE(util::GetFileSystemName(tree.Path()).empty());
}

namespace {
class Counter : public skyapi::thread {
 public:
  std::atomic<int> runs{0};

 protected:
  void Run() override {
    ++runs;
    WaitForSingleObject(StopEvent(), INFINITE);
  }
};
}  // namespace

TEST(Util, ThreadBaseRefusesASecondStartAndAStopWithoutThread) {
  Counter worker;
  EXPECT_THROW(worker.SignalStop(), std::logic_error);
  worker.Start();
  EXPECT_THROW(worker.Start(), std::logic_error);
  worker.Stop();
  EXPECT_EQ(worker.runs.load(), 1);
  worker.Start();
  worker.Stop();
  EXPECT_EQ(worker.runs.load(), 2);
}
