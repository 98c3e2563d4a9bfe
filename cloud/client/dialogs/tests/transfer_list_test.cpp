// The transfer list against a scripted engine and application: filling the two lists,
// captions and empty states, the status panel, row actions and cancelling.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/task_status.h"
#include "dialogs/transfer_list.h"
#include "dialogs_test_support.h"
#include "transfer_list_fakes.h"
#include "ui/list_control.h"
#include "ui/page_sheet.h"
#include "ui/progress_bar.h"
#include "win/testing/wait.h"

namespace {

using dlgtest::FakeEngine;
using dlgtest::FakeHost;
using dlgtest::Item;

class TransferListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    CDlgSyncDetail::ResetTables();
    TransferTaskList running;
    running.kind = 0;
    running.items = {Item(kTransferUpload, L"\\docs\\report.pdf", 40),
                     Item(kTransferUpload, L"/photos/cat.jpg", 0, false),
                     Item(kTransferDownload, L"\\music\\song.mp3", 70, true, true),
                     Item(kTransferFailed, L"\\bad\\broken.txt"),
                     Item(kTransferPaused, L"\\video\\clip.mp4", 10),
                     Item(kTransferUpload, L"\\big.iso", 1, true, false, true)};
    running.runningCount = 6;
    running.finishedCount = 2;
    engine.lists[0] = running;
    TransferTaskList finished;
    finished.kind = 1;
    finished.items = {Item(kTransferFinished, L"\\done\\a.txt", 100), Item(kTransferFinished, L"\\done\\b.txt", 100)};
    finished.runningCount = 6;
    finished.finishedCount = 2;
    engine.lists[1] = finished;
  }
  void TearDown() override {
    if (dlg && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    dlg.reset();
    Pump();
  }
  void Open() {
    dlg = std::make_unique<CDlgSyncDetail>(&host);
    dlg->SetCloud(&engine);
    ASSERT_TRUE(dlg->CreateWindowFor(nullptr));
    dlg->ShowAndRefresh();
  }
  CUIList* Running() { return dlg->GetList(CDlgSyncDetail::kRunningList); }
  std::wstring Cell(int row, int column) { return Running()->GetItemText(row, column).GetData(); }
  void RowButton(int row, int column) {
    TNotifyUI msg;
    msg.Type = NotifyClick;
    msg.pSender = Running();
    msg.wParam = static_cast<WPARAM>(row);
    msg.lParam = column;
    dlg->Notify(msg);
    Pump();
  }
  std::wstring TabText(int id) {
    auto* tabs = dynamic_cast<CUIPageSheet*>(dlg->GetControl(CDlgSyncDetail::kTabs));
    for (int i = 0; i < tabs->GetCount(); ++i)
      if (static_cast<int>(tabs->GetItemAt(i)->GetID()) == id) return tabs->GetItemAt(i)->GetText().GetData();
    return L"?";
  }
  FakeEngine engine;
  FakeHost host;
  std::unique_ptr<CDlgSyncDetail> dlg;
};

}  // namespace

TEST_F(TransferListTest, TheRunningListShowsTheEngineItemsInOrder) {
  Open();
  RECT wr{0, 0, 0, 0};
  GetWindowRect(dlg->GetHWND(), &wr);
  EXPECT_EQ(wr.right - wr.left, 663);
  EXPECT_EQ(wr.bottom - wr.top, 525);
  EXPECT_EQ(dlg->GetControl(CComSkinDialog::kFrameTitle)->GetText(), L"传输列表");
  ASSERT_EQ(Running()->GetCount(), 6);
  const struct {
    const wchar_t* name;
    const wchar_t* state;
    bool b1, b2, b3;
  } rows[] = {{L"report.pdf", L"正在上传", true, true, true},  {L"cat.jpg", L"等待上传", true, true, true},
              {L"song.mp3", L"优先下载", true, true, true},    {L"broken.txt", L"同步出错", false, false, false},
              {L"clip.mp4", L"已暂停", false, true, true},     {L"big.iso", L"检查秒传", true, true, true}};
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(Cell(r, 0), rows[r].name) << r;
    EXPECT_EQ(Cell(r, 5), rows[r].state) << r;
    EXPECT_EQ(Cell(r, 4), L"1.5 KB") << r;
    EXPECT_EQ(Running()->GetItemData(r), static_cast<UINT_PTR>(r));
    auto* text = dynamic_cast<CUIListTextElement*>(Running()->GetItemAt(r));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetColumnEnable(1), rows[r].b1) << r;
    EXPECT_EQ(text->GetColumnEnable(2), rows[r].b2) << r;
    EXPECT_EQ(text->GetColumnEnable(3), rows[r].b3) << r;
  }
  EXPECT_EQ(dynamic_cast<CUIListTextElement*>(Running()->GetItemAt(0))->GetValue(), 40);
  EXPECT_TRUE(Running()->GetItemColumnCheck(2, 1));  // prioritized
  EXPECT_TRUE(Running()->GetItemColumnCheck(4, 2));  // paused
  EXPECT_EQ(TabText(CDlgSyncDetail::kTabRunning), L"正在传输的任务(6)");
  EXPECT_EQ(TabText(CDlgSyncDetail::kTabFinished), L"已完成的任务(2)");
  EXPECT_FALSE(dlg->GetControl(CDlgSyncDetail::kEmptyLabel)->IsVisible());
  EXPECT_TRUE(dlg->GetControl(CDlgSyncDetail::kPauseAll)->IsVisible());
  EXPECT_TRUE(dlg->GetControl(CDlgSyncDetail::kCancelAll)->IsVisible());
  EXPECT_FALSE(dlg->GetControl(CDlgSyncDetail::kResume)->IsVisible());
  ASSERT_EQ(host.registered.size(), 1u);
  DestroyWindow(dlg->GetHWND());
  EXPECT_TRUE(host.registered.empty());
}

// An upload the busy disk holds back says why it waits, beside one that only waits for its
// turn, and its row's "first" button asks the engine for it.
TEST_F(TransferListTest, AnUploadTheBusyDiskHoldsSaysWhyItWaitsAndCanBePutFirst) {
  TransferTaskList running;
  running.kind = 0;
  TransferTaskItem held = Item(kTransferWaitUpload, L"\\video\\big.mkv", 0, false);
  held.waitsForDisk = true;
  running.items = {held, Item(kTransferWaitUpload, L"\\video\\small.mkv", 0, false)};
  running.runningCount = 2;
  engine.lists[0] = running;
  Open();
  ASSERT_EQ(Running()->GetCount(), 2);
  EXPECT_EQ(Cell(0, 5), L"磁盘繁忙等待");
  EXPECT_EQ(Cell(1, 5), L"等待上传");
  auto* text = dynamic_cast<CUIListTextElement*>(Running()->GetItemAt(0));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->GetColumnEnable(1));
  RowButton(0, 1);
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls.back(), L"prioritize /home/u/Vexa\\video\\big.mkv");
}

TEST_F(TransferListTest, RecordsStillQueuedWhenTheListClosesAreReleasedOnce) {
  Open();
  Pump();
  auto* progress = CTaskStatusProgressInfo::Create();
  auto* error = CTaskStatusSyncErrorInfo::Create();
  ASSERT_TRUE(PostTaskStatus(dlg->GetHWND(), 0, progress));
  ASSERT_TRUE(PostTaskStatus(dlg->GetHWND(), 6, error));
  ASSERT_TRUE(PostTaskStatus(dlg->GetHWND(), 6, error));
  ASSERT_TRUE(PostTaskStatus(dlg->GetHWND(), 3, nullptr));
  CDlgSyncDetail second(&host);
  second.SetCloud(&engine);
  ASSERT_TRUE(second.CreateWindowFor(nullptr));
  HWND other = second.GetHWND();
  ASSERT_TRUE(PostTaskStatus(other, 0, progress));  // another status window's message stays
  EXPECT_EQ(progress->RefCount(), 3);
  EXPECT_EQ(error->RefCount(), 3);
  DestroyWindow(dlg->GetHWND());  // closed before its queue was read
  EXPECT_EQ(progress->RefCount(), 2);
  EXPECT_EQ(error->RefCount(), 1);
  EXPECT_EQ(ReleaseQueuedTaskStatus(other), 1u);
  EXPECT_EQ(progress->RefCount(), 1);
  EXPECT_EQ(ReleaseQueuedTaskStatus(nullptr), 0u);
  DestroyWindow(other);
  progress->Release();
  error->Release();
}

TEST_F(TransferListTest, TheCloseButtonEscAndEnterDestroyTheModelessList) {
  for (int how = 0; how < 3; ++how) {
    Open();
    const HWND hwnd = dlg->GetHWND();
    ASSERT_EQ(host.registered.size(), 1u) << how;
    if (how == 0) dlgtest::Click(*dlg, CComSkinDialog::kFrameClose);
    if (how == 1) SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    if (how == 2) SendMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd)) << how;
    EXPECT_TRUE(host.registered.empty()) << how;
    dlg.reset();
  }
}

TEST_F(TransferListTest, TabCaptionsMarkTheQueueCapOnly) {
  EXPECT_EQ(CDlgSyncDetail::TabCaption(L"正在传输的任务", 0), L"正在传输的任务");
  EXPECT_EQ(CDlgSyncDetail::TabCaption(L"正在传输的任务", -3), L"正在传输的任务");
  EXPECT_EQ(CDlgSyncDetail::TabCaption(L"正在传输的任务", 359), L"正在传输的任务(359)");
  EXPECT_EQ(CDlgSyncDetail::TabCaption(L"正在传输的任务", 360), L"正在传输的任务(360+)");
  EXPECT_EQ(CDlgSyncDetail::TabCaption(L"已完成的任务", 361), L"已完成的任务(361)");
  engine.lists[0].runningCount = 360;  // counts beyond the items given: rows come from the items
  Open();
  EXPECT_EQ(TabText(CDlgSyncDetail::kTabRunning), L"正在传输的任务(360+)");
  EXPECT_EQ(Running()->GetCount(), 6);
}

TEST_F(TransferListTest, APausedSyncKeepsTheLastRowsAndShowsOnlyThePauseButton) {
  Open();
  // The engine now returns nothing running; a paused sync keeps the last fill.
  host.syncRuns = false;
  engine.lists[0].items.clear();
  engine.lists[0].runningCount = 0;
  dlg->Refresh();
  ASSERT_EQ(Running()->GetCount(), 6);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(Cell(r, 5), L"已暂停") << r;
    auto* text = dynamic_cast<CUIListTextElement*>(Running()->GetItemAt(r));
    EXPECT_FALSE(text->GetColumnEnable(1)) << r;
    EXPECT_EQ(text->GetColumnEnable(2), r != 3) << r;  // the failed row keeps none
    EXPECT_FALSE(text->GetColumnEnable(3)) << r;
    EXPECT_EQ(Running()->GetItemColumnCheck(r, 2), r == 4) << r;
  }
  EXPECT_EQ(TabText(CDlgSyncDetail::kTabRunning), L"正在传输的任务(6)");
  EXPECT_TRUE(dlg->GetControl(CDlgSyncDetail::kResume)->IsVisible());
  EXPECT_FALSE(dlg->GetControl(CDlgSyncDetail::kPauseAll)->IsVisible());
}

TEST_F(TransferListTest, RowButtonsSteerTheEngine) {
  Open();
  RowButton(0, 1);  // not prioritized: transfer first, with the local path
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls.back(), L"prioritize /home/u/Vexa\\docs\\report.pdf");
  RowButton(2, 1);  // already prioritized: a message, nothing to the engine
  EXPECT_EQ(engine.calls.size(), 1u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages.back(), L"该任务已经在优先传输中。");
  EXPECT_EQ(host.captions.back(), L"Vexa云盘");
  RowButton(0, 2);
  EXPECT_EQ(engine.calls.back(), L"pause \\docs\\report.pdf");  // the engine's path unchanged
  RowButton(4, 2);
  EXPECT_EQ(engine.calls.back(), L"resume \\video\\clip.mp4");
  // The table changed under the list: a row without its item is ignored.
  Running()->SetItemData(1, 99);
  const size_t before = engine.calls.size();
  RowButton(1, 1);
  RowButton(1, 2);
  EXPECT_EQ(engine.calls.size(), before);
}

TEST_F(TransferListTest, CancellingAsksFirstAndGoesByTheItemState) {
  Open();
  host.answer = IDNO;
  RowButton(0, 3);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages.back(), L"确定要取消 “report.pdf” 吗？");
  EXPECT_TRUE(engine.calls.empty());  // declined: nothing changes
  host.answer = IDYES;
  RowButton(0, 3);
  EXPECT_EQ(engine.calls.back(), L"cancel-upload /home/u/Vexa\\docs\\report.pdf");
  RowButton(2, 3);
  EXPECT_EQ(engine.calls.back(), L"cancel-download /home/u/Vexa\\music\\song.mp3 1");
  engine.calls.clear();
  RowButton(3, 3);  // a failed row: removed, then the sync restarts
  ASSERT_EQ(engine.calls.size(), 2u);
  EXPECT_EQ(engine.calls[0], L"remove /home/u/Vexa\\bad\\broken.txt 0");
  EXPECT_EQ(engine.calls[1], L"restart");
  RowButton(4, 3);  // paused, while the engine uploads
  EXPECT_EQ(engine.calls.back(), L"cancel-upload /home/u/Vexa\\video\\clip.mp4");
}

// The question's box is open while the list refreshes: the upload above the asked row ends
// and the rows move up, so the asked row now holds the failed item, whose cancel removes the
// file. The transfer the user named is cancelled, nothing else; one that ends, or turns into
// another kind, while the user answers is left alone.
TEST_F(TransferListTest, ACancelGoesToTheTransferNamedEvenWhenTheRowsMovedWhileAsking) {
  Open();
  TransferTaskList moved = engine.lists[0];
  moved.items.erase(moved.items.begin());  // report.pdf is done
  moved.runningCount = 5;
  auto refreshWith = [&](const TransferTaskList& list) {
    return [&, list] {
      engine.lists[0] = list;
      const size_t before = engine.requests.size();
      ASSERT_TRUE(win::testing::PumpUntil([&] { return engine.requests.size() > before; }, std::chrono::seconds(10), Pump));
    };
  };
  host.whileAsking = refreshWith(moved);
  RowButton(2, 3);  // song.mp3, downloading
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages.back(), L"确定要取消 “song.mp3” 吗？");
  EXPECT_EQ(Cell(2, 0), L"broken.txt") << "the refresh ran while the box was open";
  EXPECT_EQ(engine.calls, (std::vector<std::wstring>{L"cancel-download /home/u/Vexa\\music\\song.mp3 1"}));

  // The asked transfer ended, or failed, while the box was open: nothing is cancelled or removed.
  TransferTaskList ended = moved;
  ended.items.erase(ended.items.begin() + 1);  // song.mp3 is done
  TransferTaskList failed = moved;
  failed.items[1].state = kTransferFailed;  // song.mp3 failed
  for (const TransferTaskList& now : {ended, failed}) {
    engine.lists[0] = moved;
    dlg->Refresh();
    ASSERT_EQ(Cell(1, 0), L"song.mp3");
    engine.calls.clear();
    host.whileAsking = refreshWith(now);
    RowButton(1, 3);
    EXPECT_TRUE(engine.calls.empty()) << engine.calls.size();
  }
}

TEST_F(TransferListTest, StatusMessagesUpdateThePanelAndReleaseTheirRecordOnce) {
  Open();
  auto send = [&](int type, CTaskStatusInfo* info) {
    std::uintptr_t number = 0;
    if (info != nullptr) {
      info->AddRef();  // the window's reference, handed out as PostTaskStatus does
      number = PostedRecords<TaskStatusReference>::Hand(std::make_unique<TaskStatusReference>(info));
    }
    SendMessageW(dlg->GetHWND(), WM_TASK_STATUS, static_cast<WPARAM>(type), static_cast<LPARAM>(number));
  };
  auto text = [&] { return std::wstring(dlg->GetControl(CDlgSyncDetail::kStatusText)->GetText().GetData()); };
  auto* progress = CTaskStatusProgressInfo::Create();
  progress->percent = 42;
  progress->value24 = 300;
  send(0, progress);
  EXPECT_EQ(progress->RefCount(), 1);  // only the maker's is left
  EXPECT_EQ(text(), L"当前进度：42%,5分钟");
  auto* bar = dynamic_cast<CUIProgressBar*>(dlg->GetControl(CDlgSyncDetail::kProgress));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsVisible());
  progress->Release();
  for (int bad : {-1, 101}) {
    auto* odd = CTaskStatusProgressInfo::Create();
    odd->percent = bad;
    send(0, odd);
    EXPECT_EQ(text(), L"当前进度：0%") << bad;  // no remaining time: no comma
    odd->Release();
  }
  send(0, nullptr);
  EXPECT_EQ(text(), L"当前进度：0%");
  auto* error = CTaskStatusSyncErrorInfo::Create();
  error->text = L"网络连接失败，请检查您的网络之后再试。";
  send(6, error);
  EXPECT_EQ(error->RefCount(), 1);
  EXPECT_EQ(text(), L"\n网络连接失败，请检查您的网络之后再试。");
  EXPECT_FALSE(bar->IsVisible());
  error->Release();
  send(3, nullptr);
  EXPECT_EQ(text(), L"\n传输已暂停。");
  for (int r = 0; r < Running()->GetCount(); ++r) EXPECT_EQ(Cell(r, 5), L"已暂停");
  send(7, nullptr);
  EXPECT_EQ(Cell(0, 5), L"正在恢复");
  send(2, nullptr);
  EXPECT_EQ(text(), L"\n所有文件已经传输完成。");
  EXPECT_EQ(dlg->GetLastStatusType(), 2);
  auto* ignored = CTaskStatusProgressInfo::Create();
  send(9, ignored);  // a kind the list does not show: still released
  EXPECT_EQ(ignored->RefCount(), 1);
  ignored->Release();
}

TEST_F(TransferListTest, OpeningWhileNothingTransfersLandsOnTheFinishedTab) {
  engine.transferring = false;
  Open();
  EXPECT_EQ(dlg->GetCurrentTab(), CDlgSyncDetail::kTabFinished);
  CUIList* finished = dlg->GetList(CDlgSyncDetail::kFinishedList);
  ASSERT_NE(finished, nullptr);
  EXPECT_TRUE(finished->IsVisible());
  EXPECT_FALSE(Running()->IsVisible());
  ASSERT_EQ(finished->GetCount(), 2);
  EXPECT_EQ(std::wstring(finished->GetItemText(0, 0).GetData()), L"a.txt");
  EXPECT_EQ(std::wstring(finished->GetItemText(0, 3).GetData()), L"t1700000000");
  EXPECT_TRUE(dlg->GetControl(CDlgSyncDetail::kClearHistory)->IsVisible());
  EXPECT_TRUE(dlg->GetControl(CDlgSyncDetail::kClearHistory)->IsEnabled());
  // Clearing asks first.
  host.answer = IDCANCEL;
  dlgtest::Click(*dlg, CDlgSyncDetail::kClearHistory);
  EXPECT_TRUE(engine.calls.empty());
  host.answer = IDOK;
  dlgtest::Click(*dlg, CDlgSyncDetail::kClearHistory);
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls.back(), L"clear-finished");
  EXPECT_EQ(host.messages.back(), L"您确定清空所有历史传输记录吗？");
  // An empty history says so.
  engine.lists[1].items.clear();
  engine.lists[1].finishedCount = 0;
  dlg->Refresh();
  EXPECT_EQ(finished->GetCount(), 0);
  EXPECT_TRUE(dlg->GetControl(CDlgSyncDetail::kEmptyLabel)->IsVisible());
  EXPECT_EQ(dlg->GetControl(CDlgSyncDetail::kEmptyLabel)->GetText(), L"没有已完成任务");
  EXPECT_FALSE(dlg->GetControl(CDlgSyncDetail::kClearHistory)->IsEnabled());
}

TEST_F(TransferListTest, AResultOfAnotherKindIsIgnoredAndAnErrorStateOffersRetry) {
  Open();
  TransferTaskList odd;
  odd.kind = 5;
  odd.runningCount = 99;
  odd.items = {Item(kTransferUpload, L"\\x")};
  dlg->OnTaskList(odd);
  EXPECT_EQ(CDlgSyncDetail::RunningCount(), 6);
  EXPECT_EQ(Running()->GetCount(), 6);
  engine.syncStatus = 7;
  dlg->Refresh();
  EXPECT_TRUE(dlg->GetControl(CDlgSyncDetail::kRetry)->IsVisible());
  EXPECT_TRUE(dlg->GetControl(CDlgSyncDetail::kCancelAll)->IsVisible());
  EXPECT_FALSE(dlg->GetControl(CDlgSyncDetail::kPauseAll)->IsVisible());
  dlgtest::Click(*dlg, CDlgSyncDetail::kRetry);
  EXPECT_EQ(engine.calls.back(), L"restart");
  dlgtest::Click(*dlg, CDlgSyncDetail::kCancelAll);
  EXPECT_EQ(engine.calls.back(), L"cancel-all");
  // A failure told while the engine still transfers: 重试 in its place, not 全部暂停; once
  // the cause has gone (all transferred) the text and 重试 go.
  engine.syncStatus = 4;
  engine.transferring = true;
  CTaskStatusSyncErrorInfo* failure = CTaskStatusSyncErrorInfo::Create();
  failure->text = L"登录失败(10007)";
  PostTaskStatus(dlg->GetHWND(), kTransferStatusError, failure);
  failure->Release();
  dlgtest::PumpOnce();
  EXPECT_NE(std::wstring(dlg->GetControl(CDlgSyncDetail::kStatusText)->GetText().GetData()).find(L"登录失败(10007)"),
            std::wstring::npos);
  EXPECT_TRUE(dlg->GetControl(CDlgSyncDetail::kRetry)->IsVisible());
  EXPECT_FALSE(dlg->GetControl(CDlgSyncDetail::kPauseAll)->IsVisible());
  engine.transferring = false;
  PostTaskStatus(dlg->GetHWND(), kTransferStatusDone, nullptr);
  dlgtest::PumpOnce();
  EXPECT_EQ(std::wstring(dlg->GetControl(CDlgSyncDetail::kStatusText)->GetText().GetData()).find(L"登录失败"),
            std::wstring::npos);
  EXPECT_FALSE(dlg->GetControl(CDlgSyncDetail::kRetry)->IsVisible());
  // An empty running list during transfers.
  engine.syncStatus = 4;
  engine.lists[0].items.clear();
  engine.lists[0].runningCount = 0;
  dlg->Refresh();
  EXPECT_EQ(Running()->GetCount(), 0);
  EXPECT_EQ(dlg->GetControl(CDlgSyncDetail::kEmptyLabel)->GetText(), L"没有正在传输的任务");
}

TEST_F(TransferListTest, PauseAllAndResumeGoThroughTheApplication) {
  Open();
  dlgtest::Click(*dlg, CDlgSyncDetail::kPauseAll);
  EXPECT_EQ(host.calls.back(), L"pause-sync");
  EXPECT_TRUE(dlg->GetControl(CDlgSyncDetail::kResume)->IsVisible());
  const size_t requests = engine.requests.size();
  dlgtest::Click(*dlg, CDlgSyncDetail::kResume);
  EXPECT_EQ(host.calls.back(), L"resume-sync");
  EXPECT_EQ(engine.requests.size(), requests + 1);  // and refreshes
  // The refresh timer is one-shot: it refreshes once and goes.
  SendMessageW(dlg->GetHWND(), WM_TIMER, CDlgSyncDetail::kRefreshTimer, 0);
  EXPECT_EQ(engine.requests.size(), requests + 2);
}

// Before the engine's first list arrives the panel shows only the one of 全部暂停 and 恢复传输
// that the sync's state asks for (they share one place, and the one made later would lie over
// the other), and the mouse pressing it there reaches it.
TEST_F(TransferListTest, BeforeTheFirstListThePanelOffersPauseOrResumeAndTheMouseReachesIt) {
  const struct {
    bool syncRuns;
    int shown, hidden;
    const wchar_t* call;
  } cases[] = {{true, CDlgSyncDetail::kPauseAll, CDlgSyncDetail::kResume, L"pause-sync"},
               {false, CDlgSyncDetail::kResume, CDlgSyncDetail::kPauseAll, L"resume-sync"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.syncRuns ? "the sync runs" : "the sync is paused");
    TearDown();
    host.syncRuns = c.syncRuns;
    host.calls.clear();
    dlg = std::make_unique<CDlgSyncDetail>(&host);  // no engine yet: no list comes
    ASSERT_TRUE(dlg->CreateWindowFor(nullptr));
    dlg->ShowAndRefresh();
    dlgtest::PumpOnce();
    EXPECT_TRUE(dlg->GetControl(c.shown)->IsVisible());
    EXPECT_FALSE(dlg->GetControl(c.hidden)->IsVisible());
    const RECT r = dlgtest::PosOf(*dlg, c.shown);
    dlgtest::ClickThroughLoop(dlg->GetHWND(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2), Qt::LeftButton,
                              [](MSG&) { return false; });
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back(), c.call);
  }
}

// Each state the engine reports, with the sync running or paused by the user: the panel shows
// 全部暂停 only while files move, 恢复传输 only while the user has paused, 重试 in the error
// state, never two of them in their one place, and the mouse reaches the one shown. (The
// engine also reports paused while an import holds it with the sync still running: nothing
// to press then, the import resumes it.)
TEST_F(TransferListTest, ThePanelShowsTheButtonTheSyncStateAsksForInEveryEngineState) {
  enum Shown { kNone, kPause, kResume, kRetry };
  const struct {
    int state;
    bool syncRuns;
    Shown shown;
  } cases[] = {{0, true, kNone},    {1, true, kNone},    {2, true, kNone},   {3, true, kPause},
               {4, true, kPause},   {5, true, kNone},    {6, true, kNone},   {7, true, kRetry},
               {3, false, kResume}, {5, false, kResume}, {6, false, kResume}, {7, false, kRetry}};
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE("engine state " + std::to_string(c.state) + (c.syncRuns ? ", the sync runs" : ", paused"));
    engine.syncStatus = c.state;
    engine.transferring = c.state == 3 || c.state == 4;
    host.syncRuns = c.syncRuns;
    dlg->Refresh();
    dlgtest::PumpOnce();
    EXPECT_EQ(dlg->GetControl(CDlgSyncDetail::kPauseAll)->IsVisible(), c.shown == kPause);
    EXPECT_EQ(dlg->GetControl(CDlgSyncDetail::kResume)->IsVisible(), c.shown == kResume);
    EXPECT_EQ(dlg->GetControl(CDlgSyncDetail::kRetry)->IsVisible(), c.shown == kRetry);
    uitest::ExpectEveryControlTakesItsClicks(dlg->GetPaintManager(), "transfer list");
  }
}
