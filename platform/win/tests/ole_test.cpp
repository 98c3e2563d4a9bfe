// Global memory blocks and the CF_HDROP block, in memory and in the bytes that travel
// between processes.
#include <gtest/gtest.h>

#include <cstring>

#include "win/ole.h"
#include "win/text.h"

namespace {

std::vector<BYTE> Bytes(std::initializer_list<int> v) {
  std::vector<BYTE> out;
  for (int b : v) out.push_back(static_cast<BYTE>(b));
  return out;
}

}  // namespace

TEST(GlobalMemory, BlocksAreZeroedLockCountedAndFreedOnce) {
  HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GlobalSize(m), 8u);
  auto* p = static_cast<BYTE*>(GlobalLock(m));
  EXPECT_EQ(std::count(p, p + 8, 0), 8);
  GlobalLock(m);
  EXPECT_TRUE(GlobalUnlock(m));   // still locked once
  EXPECT_FALSE(GlobalUnlock(m));  // now unlocked
  EXPECT_EQ(GlobalFree(m), nullptr);
  EXPECT_EQ(GlobalFree(m), m);  // a second free is refused, not a crash
  EXPECT_EQ(GlobalLock(m), nullptr);
  int stray = 0;
  EXPECT_EQ(GlobalSize(&stray), 0u);
}

TEST(DropFiles, WideListsRoundTripThroughWindowsBytes) {
  const std::vector<std::wstring> paths{L"/tmp/a b.txt", L"/home/用户/照片.jpg", L"/x/\U0001F600"};
  HGLOBAL drop = win::MakeDropFiles(paths, POINT{7, -3});
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0), 3u);
  wchar_t buf[8];
  EXPECT_EQ(DragQueryFileW(drop, 0, buf, 8), 7u);  // truncated to the buffer
  EXPECT_STREQ(buf, L"/tmp/a ");
  EXPECT_EQ(DragQueryFileW(drop, 1, nullptr, 0), paths[1].size());
  EXPECT_EQ(DragQueryFileW(drop, 3, buf, 8), 0u);

  auto bytes = win::EncodeDropFiles(drop);
  ASSERT_TRUE(bytes);
  // The 20-byte header as Windows writes it: pFiles 20, the point, fNC 0, fWide 1.
  const auto head = Bytes({20, 0, 0, 0, 7, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0});
  ASSERT_GE(bytes->size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes->begin()));
  // Names are UTF-16LE: the emoji takes a surrogate pair; the list ends in two nulls.
  EXPECT_EQ((*bytes)[20], '/');
  EXPECT_EQ((*bytes)[21], 0);
  size_t expected = 20 + 2;
  for (const auto& p : paths) expected += win::WideToUtf16Le(p).size() + 2;
  EXPECT_EQ(bytes->size(), expected);
  EXPECT_EQ(win::WideToUtf16Le(paths[2]).size(), 10u);

  HGLOBAL back = win::DecodeDropFiles(bytes->data(), bytes->size());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(win::DropFilePaths(back), paths);
  POINT pt{};
  EXPECT_TRUE(DragQueryPoint(back, &pt));
  EXPECT_EQ(pt.x, 7);
  EXPECT_EQ(pt.y, -3);
  DragFinish(back);
  DragFinish(drop);
}

TEST(DropFiles, MalformedRecordsAreRefusedNotRead) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  auto header = [](DWORD pFiles, DWORD wide) {
    std::vector<BYTE> h(20, 0);
    std::memcpy(h.data(), &pFiles, 4);
    std::memcpy(h.data() + 16, &wide, 4);
    return h;
  };
  auto plus = [](std::vector<BYTE> a, std::vector<BYTE> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Case> cases{
      {"empty", {}},
      {"short header", Bytes({20, 0, 0, 0, 0, 0})},
      {"list before the header's end", plus(header(8, 1), Bytes({'a', 0, 0, 0}))},
      {"list past the block", plus(header(4000, 1), Bytes({'a', 0, 0, 0}))},
      {"wide name without its null", plus(header(20, 1), Bytes({'a', 0, 'b', 0}))},
      {"name ends but the list does not", plus(header(20, 1), Bytes({'a', 0, 0, 0}))},
      {"odd trailing byte", plus(header(20, 1), Bytes({'a', 0, 0, 0, 0}))},
      {"narrow list without the final null", plus(header(20, 0), Bytes({'a', 'b', 0}))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win::DecodeDropFiles(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    // The same bytes put straight into a block are no files to the shell functions.
    HGLOBAL raw = win::MakeGlobalBytes(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(DragQueryFileW(raw, 0xFFFFFFFFu, nullptr, 0), 0u) << c.what;
    EXPECT_FALSE(win::EncodeDropFiles(raw)) << c.what;
    GlobalFree(raw);
  }
  // An empty list and a narrow (UTF-8) list are well formed.
  const auto empty = plus(header(20, 1), Bytes({0, 0}));
  HGLOBAL e = win::DecodeDropFiles(empty.data(), empty.size());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(win::DropFilePaths(e), std::vector<std::wstring>{});
  GlobalFree(e);
  const auto narrow = plus(header(20, 0), Bytes({'/', 0xC3, 0xA4, 0, 0}));
  HGLOBAL n = win::DecodeDropFiles(narrow.data(), narrow.size());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(win::DropFilePaths(n), std::vector<std::wstring>{L"/\u00e4"});
  GlobalFree(n);
  EXPECT_EQ(win::MakeDropFiles({L""}), nullptr);
}
