#include "foundation/log_writer.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "mfc/cstring.h"
#include "temp_folder.h"
#include "win/text.h"

namespace {
const std::string kMark = "\xFF\xFE";
std::string U16(const std::wstring& text) { return win::WideToUtf16Le(text); }
}  // namespace

TEST(LogWriter, WritesUtf16LinesWithTimePrefixAndOneMark) {
  TempFolder dir;
  auto path = dir.WidePath("log.txt");
  {
    CLogWriter log;
    EXPECT_EQ(log.Write(0, L"before open"), 0);
    ASSERT_EQ(log.Open(path.c_str(), CLogWriter::kDefaultMaxSize, 1, 1, 1), 1);
    EXPECT_EQ(log.Write(0, L"n=%d s=%s", 5, CString(L"文本")), 1);
    EXPECT_EQ(log.Write(5, L"module five"), 0);  // module filter is empty
    EXPECT_EQ(log.Write(0, nullptr), 0);
  }
  {
    CLogWriter log;  // reopening a non-empty file appends without a second mark
    ASSERT_EQ(log.Open(path.c_str(), CLogWriter::kDefaultMaxSize, 1, 1, 0), 1);
    EXPECT_EQ(log.Write(0, L"plain"), 1);
  }
  std::string bytes = TempFolder::ReadBytes(dir.Path("log.txt"));
  ASSERT_EQ(bytes.substr(0, 2), kMark);
  std::wstring text = win::Utf16LeToWide(bytes.substr(2));
  std::wregex expected(LR"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] n=5 s=文本\r\nplain\r\n)");
  EXPECT_TRUE(std::regex_match(text, expected)) << win::WideToUtf8(text);
}

TEST(LogWriter, OpenFailuresAndNonAppendMode) {
  TempFolder dir;
  CLogWriter log;
  EXPECT_EQ(log.Open(nullptr, 0, 1, 1, 1), 0);
  EXPECT_EQ(log.Open(dir.WidePath("missing/dir/log.txt").c_str(), 0, 1, 1, 1), 0);
  EXPECT_EQ(log.WriteRaw("x", 1), 0);

  TempFolder::WriteBytes(dir.Path("old.log"), "old content");
  ASSERT_EQ(log.Open(dir.WidePath("old.log").c_str(), 0, 0, 1, 0), 1);  // truncates
  log.Write(0, L"new");
  EXPECT_EQ(TempFolder::ReadBytes(dir.Path("old.log")), kMark + U16(L"new\r\n"));

  ASSERT_EQ(log.Open(dir.WidePath("narrow.log").c_str(), 0, 1, 0, 0), 1);
  EXPECT_EQ(log.Write(0, L"dropped"), 0);  // lines are only written in UTF-16 mode
  EXPECT_EQ(TempFolder::ReadBytes(dir.Path("narrow.log")), "");
}

TEST(LogWriter, SizeCapEmptiesOnlyAFileLargerThanTheMaximum) {
  TempFolder dir;
  const DWORD cap = CLogWriter::kDefaultMaxSize;
  for (DWORD extra : {0u, 1u}) {
    auto name = "cap" + std::to_string(extra) + ".log";
    CLogWriter log;
    ASSERT_EQ(log.Open(dir.WidePath(name).c_str(), cap, 1, 1, 0), 1);
    std::string filler(cap - 2 + extra, 'f');  // with the mark: exactly cap + extra bytes
    log.WriteRaw(filler.data(), static_cast<DWORD>(filler.size()));
    log.Write(0, L"next");
    std::string bytes = TempFolder::ReadBytes(dir.Path(name));
    if (extra == 0) {
      EXPECT_EQ(bytes.size(), cap + U16(L"next\r\n").size());  // appended
      // Now past the maximum: the next line starts the file again.
      log.Write(0, L"again");
      EXPECT_EQ(TempFolder::ReadBytes(dir.Path(name)), kMark + U16(L"again\r\n"));
    } else {
      EXPECT_EQ(bytes, kMark + U16(L"next\r\n"));
    }
  }
}

TEST(LogWriter, LinesFromManyThreadsNeverInterleave) {
  TempFolder dir;
  CLogWriter log;
  ASSERT_EQ(log.Open(dir.WidePath("mt.log").c_str(), 0, 1, 1, 0), 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) log.Write(0, L"thread %d line %03d %s", t, i, L"padding-padding-padding");
    });
  for (auto& th : threads) th.join();
  std::wstring text = win::Utf16LeToWide(TempFolder::ReadBytes(dir.Path("mt.log")).substr(2));
  std::wregex line(LR"(thread \d line \d{3} padding-padding-padding\r\n)");
  size_t count = 0;
  for (auto it = std::wsregex_iterator(text.begin(), text.end(), line); it != std::wsregex_iterator(); ++it) ++count;
  EXPECT_EQ(count, 800u);
  EXPECT_EQ(text.size(), 800u * std::wstring(L"thread 0 line 000 padding-padding-padding\r\n").size());
}
