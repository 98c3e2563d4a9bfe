// The simple list's window: layout of both views with the scroll bars, bringing a row
// into view, frame composition from the cache, and the drawing thread's pass.
#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "list_test_support.h"
#include "lists/list_messages.h"
#include "lists/simple_list.h"
#include "win/coolsb.h"
#include "win/message.h"
#include "win/testing/wait.h"
#include "win/window.h"

namespace {

using lists_test::EnsureApp;
using lists_test::MakeParent;
using lists_test::Pump;

std::atomic<int> g_drawn{0};
std::atomic<int> g_inView{0};

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LIST_DRAWN) ++g_drawn;
  if (m == WM_LIST_INVIEWCHANGED) ++g_inView;
  return DefWindowProcW(h, m, w, l);
}

class ListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    parent = MakeParent(L"ListTestParent", ParentProc, 420, 320);
    list.SetScrollBarSize(17, 18);
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 5));
    list.InsertColumn(1, L"名称", 200, 0);
    list.InsertColumn(2, L"大小", 100, 1);
    list.SetDisplayMode(1);
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    Pump();
    g_drawn = 0;
    g_inView = 0;
  }
  void TearDown() override {
    list.DestroyWindow();
    DestroyWindow(parent);
  }
  void Fill(int count) {
    list.SetDrawEnabled(false, false, false, false);
    for (int i = 0; i < count; ++i) {
      CString name;
      name.Format(L"file %05d.txt", i);
      list.AddItem(i, name, CString(L"/d/") + name, false, nullptr);
      list.SetItemText(i, 1, L"1 KB", nullptr, false);
    }
  }
  HWND parent = nullptr;
  CSimpleListCtrl list;
};

// A scroll step moves the rows without placing them again; placing every row afresh at
// the same position must give the same rectangles, view flags and content height.
TEST_F(ListWindowTest, ScrollStepsPlaceRowsAsPlacingEveryRowDoes) {
  list.SetDrawEnabled(false, false, false, false);
  for (int i = 0; i < 400; ++i) {
    CString name;
    // Names of one to four label lines in the icon view.
    name.Format(L"%d %ls", i, std::wstring(static_cast<size_t>((i * 37) % 61), L'名').c_str());
    list.AddItem(i, name, CString(L"/d/") + name, false, nullptr);
  }
  list.SetItemEnabled(7, false);
  for (int mode : {1, 0}) {
    list.SetDisplayMode(mode);
    list.Layout(0, -1);
    const int steps[] = {60, 60, 500, 3000, -250, 60, 100000, -40, -100000, 700};
    for (int step : steps) {
      list.ScrollBy(step);
      list.Layout(0, -1);
      std::vector<RECT> rects(400);
      std::vector<bool> inView(400);
      for (int i = 0; i < 400; ++i) {
        list.GetItemRect(i, &rects[static_cast<size_t>(i)]);
        inView[static_cast<size_t>(i)] = list.GetItem(i)->inView;
      }
      const int content = list.GetContentHeight();
      list.RequestRedraw(true, false, -1);  // every row placed again
      list.Layout(0, -1);
      EXPECT_EQ(list.GetContentHeight(), content) << "mode " << mode << " step " << step;
      for (int i = 0; i < 400; ++i) {
        RECT r;
        list.GetItemRect(i, &r);
        const RECT& was = rects[static_cast<size_t>(i)];
        ASSERT_TRUE(r.left == was.left && r.top == was.top && r.right == was.right && r.bottom == was.bottom)
            << "mode " << mode << " step " << step << " row " << i << ": " << was.top << " vs " << r.top;
        ASSERT_EQ(list.GetItem(i)->inView, inView[static_cast<size_t>(i)]) << "mode " << mode << " row " << i;
      }
      // A row is in view exactly when its rectangle meets the item area.
      const RECT area = list.GetItemArea();
      for (int i = 0; i < 400; ++i) {
        RECT r;
        list.GetItemRect(i, &r);
        EXPECT_EQ(list.GetItem(i)->inView, r.right > r.left && r.bottom >= area.top && r.top < area.bottom) << i;
      }
    }
  }
}

TEST_F(ListWindowTest, VisibleKeysAreTheRowsInViewAndAPageBelow) {
  Fill(100);
  list.Layout(0, -1);
  list.ScrollBy(22 * 10);
  list.Layout(0, -1);
  std::vector<CString> keys;
  ASSERT_EQ(list.GetVisibleItemKeys(keys, 3), 1);
  // The rows in view from the first one that reaches into the item area, then four below.
  std::vector<int> rows;
  for (const CString& key : keys) rows.push_back(list.FindItem(key));
  ASSERT_GE(rows.size(), 5u);
  EXPECT_TRUE(list.GetItem(rows.front())->inView);
  EXPECT_FALSE(list.GetItem(rows.front() - 1)->inView);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], rows[i - 1] + 1);
  int inView = 0;
  for (int row : rows) inView += list.GetItem(row)->inView ? 1 : 0;
  EXPECT_EQ(static_cast<int>(rows.size()) - inView, 4);  // maxCount + 1 below
  EXPECT_TRUE(list.IsItemNearView(rows.back() + 5));
  EXPECT_FALSE(list.IsItemNearView(99));
  RECT screen, client;
  ASSERT_TRUE(list.GetItemScreenRect(L"/D/FILE 00012.TXT", &screen));
  list.GetItemRect(12, &client);
  POINT origin{0, 0};
  ClientToScreen(list, &origin);
  EXPECT_EQ(screen.top, client.top + origin.y);
  EXPECT_FALSE(list.GetItemScreenRect(L"/d/none", &screen));
}

TEST_F(ListWindowTest, DetailRowsStackBelowTheHeaderAndTheBarShowsOnlyWhenNeeded) {
  Fill(5);
  list.Layout(0, -1);
  RECT r;
  ASSERT_TRUE(list.GetItemRect(0, &r));
  EXPECT_EQ(r.top, 27);
  EXPECT_EQ(r.bottom, 49);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_FALSE(CoolSB_IsScrollBarVisible(list, SB_VERT));
  Fill(100);
  list.Layout(0, -1);
  EXPECT_TRUE(CoolSB_IsScrollBarVisible(list, SB_VERT));
  EXPECT_EQ(list.GetContentHeight(), 27 + 100 * 22);
  // Scrolling past the end is clamped to the last page.
  list.ScrollBy(100000);
  list.Layout(0, -1);
  EXPECT_EQ(list.GetScrollY(), list.GetContentHeight() - list.GetViewHeight());
  EXPECT_TRUE(list.IsItemVisible(99, true));
  EXPECT_FALSE(list.IsItemVisible(0, false));
  Pump();  // the in-view change is posted to the parent
  EXPECT_GT(g_inView.load(), 0);
}

TEST_F(ListWindowTest, EnsureVisibleScrollsARowIntoTheBandBelowTheHeader) {
  Fill(100);
  list.Layout(0, -1);
  list.EnsureVisible(60);
  EXPECT_TRUE(list.IsItemVisible(60, true));
  RECT r;
  list.GetItemRect(60, &r);
  EXPECT_EQ(r.bottom, list.GetItemArea().bottom);
  list.EnsureVisible(2);
  list.GetItemRect(2, &r);
  EXPECT_EQ(r.top, list.GetItemArea().top + 27);
}

TEST_F(ListWindowTest, EnsureVisibleFromAnotherThreadRunsOnTheWindowThread) {
  Fill(100);
  list.Layout(0, -1);
  std::atomic<bool> done{false};
  std::thread other([&] {
    list.EnsureVisible(80);
    done = true;
  });
  while (!done) Pump();
  other.join();
  EXPECT_TRUE(list.IsItemVisible(80, true));
}

TEST_F(ListWindowTest, IconViewSpreadsTilesOverTheWidthAndHidesTheHorizontalBar) {
  Fill(30);
  list.SetDisplayMode(0);
  list.SetIconSize(96, 96);
  list.Layout(0, -1);
  RECT a, b;
  list.GetItemRect(0, &a);
  list.GetItemRect(1, &b);
  EXPECT_EQ(a.right - a.left, 96 + 26);
  EXPECT_GT(b.left, a.right);
  EXPECT_EQ(a.top, b.top);
  EXPECT_FALSE(CoolSB_IsScrollBarVisible(list, SB_HORZ));
  EXPECT_TRUE(CoolSB_IsScrollBarVisible(list, SB_VERT));
}

TEST_F(ListWindowTest, ASelectedRowIsDrawnInItsStateAndCleanRowsComeFromTheCache) {
  Fill(5);
  list.Layout(0, -1);
  list.SelectItem(1, true, false);
  list.Draw(RECT{0, 0, 400, 300});
  RECT r;
  list.GetItemRect(1, &r);
  COLORREF selected = GetPixel(list.GetRenderDC(), r.right - 3, r.top + 3);
  EXPECT_NE(selected, RGB(255, 255, 255));
  EXPECT_FALSE(list.GetItem(1)->dirty);
  // A clean row is copied back from the previous frame unchanged.
  list.Draw(RECT{0, 0, 400, 300});
  EXPECT_EQ(GetPixel(list.GetRenderDC(), r.right - 3, r.top + 3), selected);
}

// With drawing off a change that needs no layout asks for nothing; a layout or sort asked
// for meanwhile waits for the next pass. Each frame counts the rows it was composed of.
TEST_F(ListWindowTest, RequestsWhileDrawingIsOffWaitAndAFrameCountsItsRows) {
  Fill(5);
  bool relayout = false, resort = false;
  list.TakePendingRequests(&relayout, &resort);
  list.SetItemText(2, 1, L"2 KB", nullptr, false);
  EXPECT_EQ(list.RequestRedraw(false, false, -1), 0);
  list.TakePendingRequests(&relayout, &resort);
  EXPECT_FALSE(relayout || resort);
  EXPECT_EQ(list.RequestRedraw(false, true, -1), 0);  // noted, nobody woken
  list.TakePendingRequests(&relayout, &resort);
  EXPECT_TRUE(relayout && resort);

  const unsigned before = list.GetFrameStamp();
  list.Layout(0, -1);
  list.Draw(RECT{0, 0, 400, 300});
  EXPECT_EQ(list.GetFrameStamp(), before + 1);
  EXPECT_EQ(list.GetFrameRowCount(), 5);
  list.RemoveItem(0);
  list.Layout(0, -1);
  list.Draw(RECT{0, 0, 400, 300});
  EXPECT_EQ(list.GetFrameStamp(), before + 2);
  EXPECT_EQ(list.GetFrameRowCount(), 4);
}

TEST_F(ListWindowTest, TheDrawingThreadLaysOutDrawsAndTellsTheParent) {
  Fill(50);
  list.SelectItem(40, true, false);
  list.SetDrawEnabled(true, true, false, true);
  // The pass runs on the list's own thread and sends its layout and draw here: answer
  // until the parent hears of a finished pass and the selected row was brought in.
  EXPECT_TRUE(lists_test::PumpUntil([&] { return g_drawn > 0 && list.IsItemVisible(40, true); }));
  EXPECT_GT(g_drawn.load(), 0);
  EXPECT_TRUE(list.IsItemVisible(40, true));
}

}  // namespace

namespace {

// A frame that closes posts its quit before the list inside it is destroyed; the list's
// wait for its drawing thread must not swallow it, or the program never ends.
TEST_F(ListWindowTest, DestroyingTheListWhileItsThreadWaitsOnItKeepsAPostedQuit) {
  Fill(2000);
  list.SetDrawEnabled(true, true, true, true);  // the thread wakes and sends us its layout
  // It is blocked in the send once its message waits here (this thread takes none before).
  ASSERT_TRUE(win::testing::WaitFor([] { return win::SentMessagesWaiting() > 0; }, std::chrono::seconds(60)));
  PostQuitMessage(7);
  list.DestroyWindow();
  MSG msg;
  bool quit = false;
  // The queue is read as a message loop reads it: what comes before the quit is dispatched
  // (a paint left undispatched would be found again and again).
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      EXPECT_EQ(msg.wParam, 7u);
      break;
    }
    DispatchMessageW(&msg);
  }
  EXPECT_TRUE(quit);
}

}  // namespace
