// The task-status broadcast: every registered window gets each status with a reference of
// its own, a late window gets the last one, repeats within 100 ms are dropped, and
// progress while sync is paused is told as paused.
#include <gtest/gtest.h>

#include "binding_support.h"
#include "skydesk/status_broadcast.h"
#include "win/time.h"

namespace desk {
namespace {

using testing::MessageWindow;

// Takes the WM_TASK_STATUS messages of a window, releasing their records as a window does.
std::vector<std::pair<WPARAM, CTaskStatusInfo*>> Take(MessageWindow& w) {
  std::vector<std::pair<WPARAM, CTaskStatusInfo*>> out;
  for (const MSG& m : w.Take())
    if (m.message == WM_TASK_STATUS) out.emplace_back(m.wParam, TaskStatusMessage(m.lParam).Detach());
  return out;
}

TEST(StatusBroadcast, EachWindowHoldsItsOwnReferenceAndALateWindowGetsTheLastStatus) {
  win::ManualClock clock(1000);
  CStatusBroadcaster status;
  MessageWindow a, b;
  status.RegisterStatusWindow(a.hwnd);
  status.RegisterStatusWindow(b.hwnd);
  CTaskStatusSyncErrorInfo* error = CTaskStatusSyncErrorInfo::Create();
  error->text = L"x";
  ASSERT_TRUE(status.SetTaskStatus(kTaskStatusError, error, false));
  EXPECT_EQ(error->RefCount(), 4);  // the maker, two windows, the last status

  auto got = Take(a);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, static_cast<WPARAM>(kTaskStatusError));
  EXPECT_EQ(got[0].second, error);
  got[0].second->Release();
  for (auto& m : Take(b)) m.second->Release();

  MessageWindow late;
  status.RegisterStatusWindow(late.hwnd);
  got = Take(late);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].second, error);
  got[0].second->Release();

  // A repeat within 100 ms is dropped; after it, it goes out.
  clock.Advance(50);
  EXPECT_FALSE(status.SetTaskStatus(kTaskStatusError, nullptr, false));
  clock.Advance(60);
  EXPECT_TRUE(status.SetTaskStatus(kTaskStatusError, nullptr, false));
  EXPECT_EQ(error->RefCount(), 1);  // the broadcaster let go of it
  error->Release();

  // Progress while sync is paused is told as paused; an unregistered window hears nothing.
  status.UnregisterStatusWindow(b.hwnd);
  Take(a);
  Take(b);
  status.SetSyncRunning(false);
  CTaskStatusProgressInfo* progress = CTaskStatusProgressInfo::Create();
  clock.Advance(200);
  ASSERT_TRUE(status.SetTaskStatus(kTaskStatusProgress, progress, false));
  got = Take(a);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, static_cast<WPARAM>(kTaskStatusPaused));
  EXPECT_EQ(got[0].second, nullptr);
  EXPECT_TRUE(Take(b).empty());
  EXPECT_EQ(progress->RefCount(), 1);
  progress->Release();
}

TEST(StatusBroadcast, BalloonsTellFinishedTransfersAndNewErrorsOnce) {
  win::ManualClock clock(1000);
  CStatusBroadcaster status;
  std::vector<std::wstring> balloons;
  bool transferred = false;
  status.SetBalloonSink([&](const std::wstring& t, bool) { balloons.push_back(t); }, [&] { return transferred; });
  status.SetTaskStatus(kTaskStatusFinished, nullptr, true);  // nothing moved: no balloon
  transferred = true;
  clock.Advance(200);
  status.SetTaskStatus(kTaskStatusFinished, nullptr, true);
  CTaskStatusSyncErrorInfo* error = CTaskStatusSyncErrorInfo::Create();
  error->text = L"同步失败";
  clock.Advance(200);
  status.SetTaskStatus(kTaskStatusError, error, true);
  clock.Advance(200);
  status.SetTaskStatus(kTaskStatusError, error, true);  // the same text again
  error->Release();
  EXPECT_EQ(balloons, (std::vector<std::wstring>{L"传输已经完成。", L"同步失败"}));
}

}  // namespace
}  // namespace desk
