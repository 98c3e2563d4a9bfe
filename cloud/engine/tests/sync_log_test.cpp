#include "engine/sync_log.h"

#include <gtest/gtest.h>

#include <regex>

#include "temp_dir.h"
#include "win/text.h"

using namespace engine;

namespace {

std::wstring Text(const std::string& utf16WithMark) { return win::Utf16LeToWide(utf16WithMark.substr(2)); }

struct CategoryCase {
  const char* ini;  // contents of the [log] section, "" for no section
  int category;
  bool written;
};

class SyncLogCategories : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(SyncLogCategories, LineIsWrittenOnlyWhenItsCategoryIsOn) {
  const CategoryCase& c = GetParam();
  TempDir dir;
  if (*c.ini) TempDir::Write(dir.Path("sync.ini"), std::string("[log]\n") + c.ini + "\n");
  CSyncLog log;
  ASSERT_TRUE(OpenSyncLog(log, dir.Wide("user"), dir.Wide("sync.ini")));
  EXPECT_EQ(WriteSyncLog(log, c.category, L"line %d", c.category), c.written ? 1 : 0);
  const std::wstring text = Text(TempDir::Read(dir.Path("user/sync.log")));
  EXPECT_EQ(text.find(L"line ") != std::wstring::npos, c.written) << text;
}

INSTANTIATE_TEST_SUITE_P(Table, SyncLogCategories,
                         ::testing::Values(CategoryCase{"request=0\nthumb=0\napi=0", 0, true},
                                           CategoryCase{"", 13, true}, CategoryCase{"", 14, true},
                                           CategoryCase{"thumb=0", 13, false}, CategoryCase{"", 1, false},
                                           CategoryCase{"request=7", 1, true}, CategoryCase{"", 999, false},
                                           CategoryCase{"debug=1", 999, true}, CategoryCase{"debug=0", 999, false}));

TEST(SyncLog, LinesCarryTimeStampAndCrLfAndFileStartsWithOneMark) {
  TempDir dir;
  const std::wstring path = dir.Wide("sync.log");
  {
    CSyncLog log;
    ASSERT_TRUE(log.Open(path, 0, true, true, true));
    WriteSyncLog(log, 0, L"[req] %s %d", std::wstring(L"名字"), 5);
    WriteSyncLog(log, 0, L"ends with crlf\r\n");
  }
  {
    CSyncLog log;  // appending to a non-empty file adds no second mark
    ASSERT_TRUE(log.Open(path, 0, true, true, true));
    WriteSyncLog(log, 0, L"third");
  }
  const std::string bytes = TempDir::Read(dir.Path("sync.log"));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::wstring text = Text(bytes);
  EXPECT_EQ(text.find(L'\xFEFF'), std::wstring::npos);
  const std::wregex line(
      LR"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[req\] 名字 5\r\n)"
      LR"(\[[^\]]+\] ends with crlf\r\n\r\n)"
      LR"(\[[^\]]+\] third\r\n)");
  EXPECT_TRUE(std::regex_match(text, line)) << win::WideToUtf8(text);
}

TEST(SyncLog, AnsiModeWritesUtf8WithoutMark) {
  TempDir dir;
  CSyncLog log;
  ASSERT_TRUE(log.Open(dir.Wide("a.log"), 0, false, false, false));
  WriteSyncLog(log, 0, L"é");
  EXPECT_EQ(TempDir::Read(dir.Path("a.log")), "\xC3\xA9\r\n");
}

TEST(SyncLog, RotatesOnlyWhenTheFileIsLargerThanTheLimit) {
  TempDir dir;
  const std::string full = std::string("\xFF\xFE") + std::string(98, 'x');  // exactly 100 bytes
  TempDir::Write(dir.Path("sync.log"), full);
  TempDir::Write(dir.Path("sync.log.last"), "older generation");
  CSyncLog log;
  ASSERT_TRUE(log.Open(dir.Wide("sync.log"), 100, true, true, false));

  WriteSyncLog(log, 0, L"a");  // at the limit: appended
  const std::string afterFirst = TempDir::Read(dir.Path("sync.log"));
  EXPECT_EQ(afterFirst, full + win::WideToUtf16Le(L"a\r\n"));
  EXPECT_EQ(TempDir::Read(dir.Path("sync.log.last")), "older generation");

  WriteSyncLog(log, 0, L"b");  // past the limit: moved to .last, new file
  EXPECT_EQ(TempDir::Read(dir.Path("sync.log.last")), afterFirst);
  EXPECT_EQ(TempDir::Read(dir.Path("sync.log")), std::string("\xFF\xFE") + win::WideToUtf16Le(L"b\r\n"));
}

TEST(SyncLog, ClosedLogWritesNothing) {
  CSyncLog log;
  EXPECT_EQ(WriteSyncLog(log, 0, L"x"), 0);
  EXPECT_EQ(log.WriteRaw("x", 1), 0);
}

}  // namespace
