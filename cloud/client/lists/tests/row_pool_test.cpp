// The row pool: blocks that do not overlap, freed on any thread, slabs given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "lists/row_pool.h"
#include "lists/simple_list.h"

namespace {

// A size no list type has, so that the slab counts are this test's alone.
constexpr size_t kOdd = 1000 * 16 + 8;

TEST(RowPoolTest, BlocksAreDistinctAlignedAndKeepTheirBytesAcrossSlabs) {
  // More blocks than one slab holds, each filled with its own byte.
  const size_t count = 600;
  std::vector<unsigned char*> blocks;
  for (size_t i = 0; i < count; ++i) {
    auto* b = static_cast<unsigned char*>(lists::AllocateRowBlock(kOdd));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
    std::memset(b, static_cast<int>(i % 251), kOdd);
    blocks.push_back(b);
  }
  EXPECT_GE(lists::RowSlabCount(kOdd), 2u);
  std::vector<unsigned char*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(static_cast<size_t>(sorted[i] - sorted[i - 1]), kOdd);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char want = static_cast<unsigned char>(i % 251);
    EXPECT_TRUE(std::all_of(blocks[i], blocks[i] + kOdd, [&](unsigned char c) { return c == want; })) << i;
  }
  // Freed on another thread, every other one first: freed blocks are taken again before
  // new ones are cut, and the emptied slabs go back but one.
  std::thread([&] {
    for (size_t i = 0; i < count; i += 2) lists::FreeRowBlock(blocks[i], kOdd);
  }).join();
  const size_t slabs = lists::RowSlabCount(kOdd);
  void* again = lists::AllocateRowBlock(kOdd);
  EXPECT_NE(std::find(blocks.begin(), blocks.end(), again), blocks.end());
  EXPECT_EQ(lists::RowSlabCount(kOdd), slabs);
  lists::FreeRowBlock(again, kOdd);
  std::thread([&] {
    for (size_t i = 1; i < count; i += 2) lists::FreeRowBlock(blocks[i], kOdd);
  }).join();
  EXPECT_EQ(lists::RowSlabCount(kOdd), 1u);
}

TEST(RowPoolTest, ListsFilledAndEmptiedOnTwoThreadsLeaveOneSlabOfRows) {
  auto fill = [](int rows) {
    CSimpleListCtrl list;
    list.InsertColumn(1, L"名称", 200, 0);
    list.InsertColumn(2, L"大小", 80, 0);
    for (int i = 0; i < rows; ++i) {
      const CString name = CString(L"file_") + CString(std::to_wstring(i).c_str());
      ASSERT_EQ(list.AddItem(i, name, CString(L"/disk/") + name, false, nullptr), i);
      list.SetItemText(i, 1, CString(L"1 KB"), nullptr, false);
    }
    for (int i = 0; i < rows; i += 3) EXPECT_EQ(list.GetCellText(i, 1), CString(L"1 KB"));
    for (int i = rows - 1; i >= 0; i -= 7) list.RemoveItem(i);
    list.DeleteAllItems();
  };
  std::thread other([&] { fill(20000); });
  fill(20000);
  other.join();
  EXPECT_LE(lists::RowSlabCount(sizeof(RowInfo)), 1u);
  EXPECT_LE(lists::RowSlabCount(2 * sizeof(CellInfo)), 1u);
}

}  // namespace
