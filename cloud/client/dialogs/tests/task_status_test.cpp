// Task status records: shared ownership across windows, equality by kind, the progress
// record's fields from the engine's status record, and the release on receipt.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "dialogs/task_status.h"
#include "dialogs_test_support.h"

namespace {

int g_deleted = 0;
class CountedRecord : public CTaskStatusInfo {
 protected:
  ~CountedRecord() override { ++g_deleted; }
};

// A status window: releases each record once, also for kinds it ignores.
class StatusWindow : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"DialogsTestStatusWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_TASK_STATUS) {
      TaskStatusMessage status(lParam);
      ++received;
      if (wParam == 0 && status.As<CTaskStatusProgressInfo>() != nullptr)
        lastPercent = status.As<CTaskStatusProgressInfo>()->percent;
      return 0;
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  int received = 0;
  int lastPercent = -1;
};

void Put32(std::array<uint8_t, 1324>& rec, size_t offset, int32_t v) { std::memcpy(rec.data() + offset, &v, 4); }

}  // namespace

TEST(TaskStatus, ARecordPostedToThreeWindowsLivesUntilTheLastReleases) {
  EnsureUiTestApp();
  g_deleted = 0;
  StatusWindow windows[3];
  for (auto& w : windows) ASSERT_NE(w.Create(nullptr, L"status", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  auto* record = new CountedRecord();
  for (auto& w : windows) EXPECT_TRUE(PostTaskStatus(w.GetHWND(), 5, record));  // kind 5: ignored by all
  EXPECT_EQ(record->RefCount(), 4);
  record->Release();  // the maker hands it on
  EXPECT_EQ(g_deleted, 0);
  SendMessageW(windows[0].GetHWND(), WM_NULL, 0, 0);
  Pump();
  EXPECT_EQ(g_deleted, 1);
  for (auto& w : windows) EXPECT_EQ(w.received, 1);
  // A null record travels without a reference.
  EXPECT_TRUE(PostTaskStatus(windows[1].GetHWND(), 3, nullptr));
  Pump();
  EXPECT_EQ(windows[1].received, 2);
  for (auto& w : windows) DestroyWindow(w.GetHWND());
}

// Status windows are found by other processes of the user: made-up numbers, or the address
// of a real record of this process, carry no record and release nothing.
TEST(TaskStatus, NumbersThatWereNotHandedOutCarryNoRecord) {
  EnsureUiTestApp();
  g_deleted = 0;
  StatusWindow w;
  ASSERT_NE(w.Create(nullptr, L"status", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  auto* record = CTaskStatusProgressInfo::Create();
  record->percent = 42;
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(record)})
    ASSERT_TRUE(PostMessageW(w.GetHWND(), WM_TASK_STATUS, 0, forged));
  Pump();
  EXPECT_EQ(w.received, 2);
  EXPECT_EQ(w.lastPercent, -1);
  EXPECT_EQ(record->RefCount(), 1);
  ASSERT_TRUE(PostTaskStatus(w.GetHWND(), 0, record));
  Pump();
  EXPECT_EQ(w.lastPercent, 42);
  EXPECT_EQ(record->RefCount(), 1);
  record->Release();
  DestroyWindow(w.GetHWND());
}

TEST(TaskStatus, APostToAGoneWindowTakesItsReferenceBack) {
  EnsureUiTestApp();
  g_deleted = 0;
  StatusWindow w;
  ASSERT_NE(w.Create(nullptr, L"status", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  const HWND gone = w.GetHWND();
  DestroyWindow(gone);
  auto* record = new CountedRecord();
  EXPECT_FALSE(PostTaskStatus(gone, 0, record));
  EXPECT_EQ(record->RefCount(), 1);
  record->Release();
  EXPECT_EQ(g_deleted, 1);
}

TEST(TaskStatus, EqualityIsByClassAndTheFieldsThatMatter) {
  auto* a = new CountedRecord();
  auto* b = new CountedRecord();
  auto* p1 = CTaskStatusProgressInfo::Create();
  auto* p2 = CTaskStatusProgressInfo::Create();
  auto* e1 = CTaskStatusSyncErrorInfo::Create();
  auto* e2 = CTaskStatusSyncErrorInfo::Create();
  EXPECT_TRUE(a->IsEqual(b));
  EXPECT_TRUE(a->IsEqual(p1));  // the base is equal to any record
  p1->percent = p2->percent = 40;
  p1->firstSum = p2->firstSum = 3;
  p1->value8 = 1;  // not compared
  EXPECT_TRUE(p1->IsEqual(p2));
  p2->firstSum = 4;
  EXPECT_FALSE(p1->IsEqual(p2));
  EXPECT_FALSE(p1->IsEqual(e1));
  e1->text = e2->text = L"网络连接失败";
  e1->path = L"/a";
  EXPECT_TRUE(e1->IsEqual(e2));
  e2->text = L"other";
  EXPECT_FALSE(e1->IsEqual(e2));
  EXPECT_FALSE(e1->IsEqual(p1));
  for (CTaskStatusInfo* r : std::initializer_list<CTaskStatusInfo*>{a, b, p1, p2, e1, e2}) r->Release();
}

TEST(TaskStatus, TheProgressRecordTakesItsValuesFromTheEngineStatus) {
  std::array<uint8_t, 1324> status{};
  Put32(status, 0, 4);
  Put32(status, 8, 2);
  Put32(status, 12, 1);
  Put32(status, 16, 5);
  Put32(status, 20, 3);
  Put32(status, 24, 77);
  Put32(status, 28, 64);
  Put32(status, 1108, 6);
  Put32(status, 1112, 7);
  auto* p = CTaskStatusProgressInfo::Create();
  EXPECT_EQ(p->state, 6);  // fresh
  ASSERT_TRUE(p->FillFromStatus(status.data(), status.size()));
  EXPECT_EQ(p->state, 4);
  EXPECT_EQ(p->percent, 64);
  EXPECT_EQ(p->firstSum, 7);
  EXPECT_EQ(p->secondSum, 13);
  EXPECT_EQ(p->value24, 77);
  EXPECT_EQ(p->thirdSum, 4);
  EXPECT_EQ(p->value20, 3);
  EXPECT_EQ(p->value12, 1);
  EXPECT_EQ(p->value16, 5);
  EXPECT_EQ(p->value8, 2);
  p->Release();

  // Nothing to transfer: the nine values stay 0; a short record fills nothing.
  Put32(status, 8, 0);
  Put32(status, 16, 0);
  auto* idle = CTaskStatusProgressInfo::Create();
  ASSERT_TRUE(idle->FillFromStatus(status.data(), status.size()));
  EXPECT_EQ(idle->percent, 0);
  EXPECT_EQ(idle->firstSum, 0);
  EXPECT_EQ(idle->value24, 0);
  EXPECT_EQ(idle->state, 4);
  EXPECT_FALSE(idle->FillFromStatus(status.data(), 1323));
  EXPECT_FALSE(idle->FillFromStatus(nullptr, 1324));
  idle->Release();
}
