// The operation band over a real manager: the page and sub-state table with the texts,
// buttons and layout messages of each state, the confirmations (and their closing when
// the run ends by itself), the backup request while the client is locked, the selected
// count, the corner drag of the finish page and a skin without the pane's controls; the
// toolbar's commands, counts and the selection controls' states.
#include "clickable_controls.h"
#include "picbackup_ui/operate_pane.h"

#include "picbackup_ui/backup_toolbar.h"

#include <QColor>
#include <QImage>

#include "manager_test_support.h"
#include "ui_test_support.h"
#include "ui/label.h"
#include "win/window.h"
#include "win/testing/pictures.h"

using namespace picbackup_ui;
using picbackup_ui_test::PumpUntil;
using picbackup_ui_test::RecordingParent;
using picbackup_ui_test::U8;

namespace {

// Host shared by the pane's and the toolbar's fixtures. It notes each call instead of acting on
// it, and its plain fields let a test change the answers while the control is already running,
// such as locking the client halfway through.
class PaneApp : public IPictureBackupPaneHost {
 public:
  void RecordStatEvent(int id) override { stats.push_back(id); }
  bool CanAct() override { return canAct; }
  void ActivateLoginWindow() override { ++loginShown; }
  HWND MainWindow() override { return main; }
  std::vector<int> stats;
  bool canAct = true;
  int loginShown = 0;
  HWND main = nullptr;
};

// Holds the manager, two recording windows and the pane. The window is not created in SetUp,
// because some tests pick a skin or a width first and one needs no window at all. Members are
// destroyed in reverse order, so the pane goes before the windows and the manager it was built
// over.
class OperatePaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picbackup_ui_test::UseDefaultSkin();
    // A fatal failure inside Open() returns only from Open(). The macro ends SetUp as well, so no
    // pane is built over a manager that did not open.
    ASSERT_NO_FATAL_FAILURE(bench.Open());
    app.main = mainWnd.hwnd;
    pane = std::make_unique<CViewPictureBackupOperate>(*bench.manager, app);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when there is no pane, and after a test that never
    // called Open(), when there is no window. Both cases are checked before the window is
    // destroyed.
    if (pane && pane->GetHWND() != nullptr) DestroyWindow(pane->GetHWND());
    pane.reset();
    // Empties the thread's queue while the recording windows still exist, so that leftover
    // messages do not run into the next test.
    picbackup_ui_test::Pump();
  }
  void Open() {
    ASSERT_TRUE(pane->Create(RECT{0, 0, 800, 96}, parent.hwnd, nullptr));
  }
  std::string Text(const wchar_t* name) { return U8(CString(pane->GetControlText(name).GetData())); }
  // A control that is not found counts as hidden, and in Enabled() as disabled. EXPECT_FALSE on
  // either therefore also passes for a misspelt name; pair it with an EXPECT_TRUE on the same name
  // in another state.
  bool Visible(const wchar_t* name) {
    CUIControl* c = pane->FindControl(name);
    return c != nullptr && c->IsVisible();
  }
  bool Enabled(const wchar_t* name) {
    CUIControl* c = pane->FindControl(name);
    return c != nullptr && c->IsEnabled();
  }
  // A backup event as the manager's working thread sends it, and its handling.
  void Backup(int event, uint64_t completed = 0) {
    // The total is 0 and the list empty, so a test has no pictures left to back up unless it says
    // otherwise. That is why the progress text reads 5 done and 0 left.
    pane->OnPictureBackupState(event, completed, 0, picbackup::PicList());
    // The pump lets the pane handle the event before the caller checks it. The scan and load
    // notifications are checked straight after the call, without a pump.
    picbackup_ui_test::Pump();
  }

  picbackup_test::Bench bench;
  // Two windows keep the receivers apart: layout and selection messages are looked for in
  // `parent`, the album tab and the resizing command in `mainWnd`.
  RecordingParent parent, mainWnd;
  PaneApp app;
  std::unique_ptr<CViewPictureBackupOperate> pane;
};

TEST_F(OperatePaneTest, ThePagesFollowTheManagerThroughEveryStateOfTheTable) {
  Open();
  EXPECT_EQ(pane->Page(), 1);
  EXPECT_EQ(pane->SubState(), 2);
  EXPECT_EQ(Text(L"lblOptScanTitle"), "正在载入图片列表，请稍候...");
  EXPECT_EQ(Text(L"btnOptScanStart"), "开始扫描");
  EXPECT_TRUE(Visible(L"btnOptScanStart"));
  EXPECT_FALSE(Enabled(L"btnOptScanStart"));
  EXPECT_FALSE(Visible(L"lblOptBackupTitle")) << "the other pages' children are hidden";

  // One row: an action, the page and sub-state expected after it and, unless `label` is null, the
  // text that control must then show.
  struct Step {
    const char* what;
    std::function<void()> act;
    int page, sub;
    const wchar_t* label;
    const char* text;
  };
  // The rows form one run, each starting from the state the row before left, so inserting or
  // moving a row changes what the later ones test. Rows with an empty action check a second text
  // of the same state, and also that no layout message comes without a change.
  const Step steps[] = {
      {"empty list loaded", [&] { pane->OnPictureLoaded(2); }, 1, 0, L"lblOptScanTitle", "尚未开始扫描电脑中的图片，建议您立刻开始扫描"},
      {"what is looked for", [] {}, 1, 0, L"lblOptScanSubTitle", "扫描桌面、文档和本机其他磁盘中大于80KB、至少500×500像素的JPG图片"},
      {"scan started", [&] { pane->OnPictureScanState(picbackup::kScanStarted, 0, 0, L""); }, 1, 1, L"lblOptScanTitle",
       "正在扫描文件夹："},
      {"scan progress", [&] { pane->OnPictureScanState(picbackup::kScanInFolder, 7, 0, L"/p/a"); }, 1, 1,
       L"lblOptScanSubTitle",
       "已找到 <c #ff001e>7</c> 张图片（<c #ff001e>7</c> 张未备份），把它们备份到网络相册后，即使电脑出问题，它们也不会丢失"},
      {"scan stopped", [&] { pane->OnPictureScanState(picbackup::kScanStopped, 7, 0, L""); }, 1, 0, L"lblOptScanTitle",
       "扫描被终止，建议您重新扫描并备份"},
      {"scan finished", [&] { pane->OnPictureScanState(picbackup::kScanFinished, 0, 0, L""); }, 2, 0,
       L"lblOptScanFinishTitle", "扫描完成，没有找到需要备份的图片"},
      {"what was looked for", [] {}, 2, 0, L"lblOptScanFinishSubTitle",
       "扫描桌面、文档和本机其他磁盘中大于80KB、至少500×500像素的JPG图片"},
      {"backup started", [&] { Backup(picbackup::kBackupStarted); }, 3, 0, L"lblOptBackupTitle", "正在备份电脑中的图片"},
      {"backup progress", [&] { Backup(picbackup::kBackupProgress, 5); }, 3, 0, L"lblOptBackupSubTitle",
       "已备份 <c #ff001e>5</c> 张，还有 <c #ff001e>0</c> 张未备份"},
      {"backup stopped", [&] { Backup(picbackup::kBackupStopped); }, 2, 1, L"lblOptScanFinishTitle",
       "备份被终止了，还有 <c #ff001e>0</c> 张图片没有备份"},
      {"failure event", [&] { Backup(picbackup::kBackupFailed); }, 2, 1, nullptr, nullptr},
      {"unknown event", [&] { Backup(42); }, 2, 1, nullptr, nullptr},
      {"all handled", [&] { Backup(picbackup::kBackupDone); }, 4, -1, L"lblOptBackupFinishSubTitle", ""},
      {"return", [&] {
         TNotifyUI msg;
         msg.Type = NotifyClick;
         msg.pSender = pane->FindControl(L"btnOptBackupFinishReturn");
         pane->Notify(msg);
       },
       3, 1, L"lblOptBackupTitle", "备份已完成"},
      {"list loading again", [&] { pane->OnPictureLoaded(1); }, 1, 2, L"lblOptScanTitle", "正在载入图片列表，请稍候..."},
      {"unknown load state", [&] { pane->OnPictureLoaded(9); }, 1, 2, nullptr, nullptr},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // The old state and the message count are taken before the action, since the layout message
    // must carry both the old and the new state.
    const int before = pane->Page(), beforeSub = pane->SubState();
    const size_t layouts = parent.Count(WM_PICBACKUP_LAYOUT);
    s.act();
    EXPECT_EQ(pane->Page(), s.page);
    EXPECT_EQ(pane->SubState(), s.sub);
    if (s.label) EXPECT_EQ(Text(s.label), s.text);
    // A change of the page or of the sub-state alone must give exactly one more layout message; an
    // event that leaves both as they were must give none.
    if (before != s.page || beforeSub != s.sub) {
      ASSERT_EQ(parent.Count(WM_PICBACKUP_LAYOUT), static_cast<int>(layouts) + 1);
      const auto* last = parent.Last(WM_PICBACKUP_LAYOUT);
      // wParam carries the pages and lParam the sub-states, the old one in the low word and the
      // new one in the high word. For "all handled", which goes from page 2, sub-state 1 to page
      // 4, sub-state -1, the words are 2 and 4, then 1 and 0xFFFF.
      EXPECT_EQ(LOWORD(last->wParam), before);
      EXPECT_EQ(HIWORD(last->wParam), s.page);
      // The cast to short restores the sign: a sub-state of -1 travels as 0xFFFF and would
      // otherwise compare as 65535.
      EXPECT_EQ(static_cast<short>(LOWORD(last->lParam)), beforeSub);
      EXPECT_EQ(static_cast<short>(HIWORD(last->lParam)), s.sub);
    } else {
      EXPECT_EQ(parent.Count(WM_PICBACKUP_LAYOUT), static_cast<int>(layouts)) << "the same state changes nothing";
    }
  }
}

TEST_F(OperatePaneTest, AStoppedScanKeepsTheLastFoundTextAndOffersARescan) {
  Open();
  pane->OnPictureLoaded(2);
  pane->OnPictureScanState(picbackup::kScanStarted, 0, 0, L"");
  EXPECT_FALSE(Visible(L"btnOptScanStart"));
  EXPECT_TRUE(Visible(L"btnOptScanCancel"));
  pane->OnPictureScanState(picbackup::kScanInFolder, 3, 0, L"/p/x");
  // Saved before the stop, because the stopped scan shares page 1, sub-state 0 with the freshly
  // loaded empty list, where this label tells what is looked for. The comparison below shows that
  // the stop does not bring that text back.
  const std::string found = Text(L"lblOptScanSubTitle");
  pane->OnPictureScanState(picbackup::kScanStopped, 3, 0, L"");
  EXPECT_EQ(Text(L"btnOptScanStart"), "重新扫描");
  EXPECT_TRUE(Enabled(L"btnOptScanStart"));
  EXPECT_FALSE(Visible(L"btnOptScanCancel"));
  EXPECT_EQ(Text(L"lblOptScanSubTitle"), found);
}

TEST_F(OperatePaneTest, TheSelectedCountEnablesTheBackupButtonOfPagesTwoAndThree) {
  Open();
  pane->OnPictureScanState(picbackup::kScanFinished, 0, 0, L"");
  EXPECT_FALSE(Enabled(L"btnOptScanFinishBackup")) << "nothing found";
  // The count comes as a high and a low 32-bit half, so (1, 0) has a low half of zero. Testing the
  // low half alone would leave the button disabled here.
  pane->SetSelectedCount(1, 0);  // 2^32 pictures
  EXPECT_TRUE(Enabled(L"btnOptScanFinishBackup"));
  Backup(picbackup::kBackupStarted);
  // Goes straight to sub-state 1 of the backup page, where the backup button is offered, without
  // playing a whole backup to its end.
  pane->SwitchPage(3, 1);
  pane->SetSelectedCount(0, 0);
  EXPECT_FALSE(Enabled(L"btnOptBackupBackup"));
  pane->SetSelectedCount(0, 1);
  EXPECT_TRUE(Enabled(L"btnOptBackupBackup"));
}

TEST_F(OperatePaneTest, TheStopBackupBoxWidensWithTheNumberLeft) {
  // Each limit is tested on both sides: 1000 still gives 390 and 1001 gives 400, 10000 still gives
  // 400 and 10001 gives 420. The largest 64-bit value shows that nothing wraps round to a narrower
  // box.
  const struct {
    uint64_t left;
    int width;
  } cases[] = {{1, 390}, {1000, 390}, {1001, 400}, {10000, 400}, {10001, 420}, {UINT64_MAX, 420}};
  for (const auto& c : cases) EXPECT_EQ(StopBackupBoxWidth(c.left), c.width) << c.left;
}

TEST_F(OperatePaneTest, AScanThatEndsWhileTheStopQuestionIsOpenClosesItAndKeepsRunning) {
  Open();
  pane->OnPictureLoaded(2);
  pane->OnPictureScanState(picbackup::kScanStarted, 0, 0, L"");
  // The real picture backup message box; once it shows, the scan ends by itself.
  mainWnd.onMessage = [&](const RecordingParent::Posted& p) {
    // A private message of this test; whatever else the window records is ignored.
    if (p.message != WM_USER + 9) return;
    // The box is not up yet, so the message posts itself again and looks once more on the next
    // round of the message loop.
    if (FindWindowW(kMessageBoxClass, kStopScanCaption) == nullptr) {
      PostMessageW(mainWnd.hwnd, WM_USER + 9, 0, 0);
      return;
    }
    // Runs inside the box's own message loop, while the pane's click handler is still waiting for
    // the answer.
    pane->OnPictureScanState(picbackup::kScanFinished, 0, 0, L"");
  };
  // Posted before the click, because Notify() does not return until the box has closed and nothing
  // after it could start the check.
  PostMessageW(mainWnd.hwnd, WM_USER + 9, 0, 0);
  TNotifyUI msg;
  msg.Type = NotifyClick;
  msg.pSender = pane->FindControl(L"btnOptScanCancel");
  ASSERT_NE(msg.pSender, nullptr);
  pane->Notify(msg);
  // The handler must not run for messages that arrive later, such as those pumped in TearDown.
  mainWnd.onMessage = nullptr;
  EXPECT_EQ(app.stats, std::vector<int>{622});
  EXPECT_EQ(FindWindowW(kMessageBoxClass, kStopScanCaption), nullptr);
  // The finished scan decides the page; the closed question does not turn it into a stopped scan,
  // which would be page 1.
  EXPECT_EQ(pane->Page(), 2);
  EXPECT_FALSE(CloseConfirmBox(kStopScanCaption)) << "no box is open";
}

TEST_F(OperatePaneTest, TheButtonsRecordTheirEventsAndAskTheManagerOrTheLoginWindow) {
  Open();
  std::vector<CString> asked;
  // Replaces the message box with a function that notes the caption and answers at once, so that
  // no modal loop holds up the test. It also checks that the question is owned by the main window.
  pane->SetAsk([&](HWND owner, const CViewPictureBackupOperate::Confirm& c) {
    EXPECT_EQ(owner, mainWnd.hwnd);
    asked.push_back(c.caption);
    return 2;
  });
  auto click = [&](const wchar_t* name, int type = NotifyClick) {
    TNotifyUI msg;
    msg.Type = static_cast<decltype(msg.Type)>(type);
    msg.pSender = pane->FindControl(name);
    ASSERT_NE(msg.pSender, nullptr) << U8(CString(name));
    // A control that fails the check gets no notification, so the test cannot pass on a click the
    // user could not make.
    if (!uitest::ExpectClickable(pane->GetPaintManager(), msg.pSender, "picture backup band")) return;
    pane->Notify(msg);
  };
  Backup(picbackup::kBackupStarted);
  click(L"btnOptBackupCancel");
  EXPECT_TRUE(asked.empty()) << "nothing left to back up: no question";
  // A stray notification of another kind (neither a click nor a link) from the scan page's
  // button, hidden here.
  uitest::NotifyOutOfReach(*pane, pane->GetPaintManager(), pane->FindControl(L"btnOptScanCancel"),
                           "picture backup band", 5);
  // Only the cancel click is counted; the stray notification adds no event.
  EXPECT_EQ(app.stats, std::vector<int>{624});

  // The finish page: to the albums, then back to the backup page, stopped.
  Backup(picbackup::kBackupDone);
  click(L"btnOptBackupFinishToInstagram");
  // Lets the message for the main window arrive before the record is read.
  picbackup_ui_test::Pump();
  ASSERT_NE(mainWnd.Last(WM_SHOW_ALBUM_TAB), nullptr);
  EXPECT_EQ(mainWnd.Last(WM_SHOW_ALBUM_TAB)->wParam, 1u);
  click(L"btnOptBackupFinishReturn");

  app.canAct = false;
  click(L"btnOptBackupBackup");
  EXPECT_EQ(app.loginShown, 1);
  EXPECT_EQ(parent.Count(WM_PICBACKUP_SUBMIT_SELECTION), 0) << "a locked client only remembers the request";
  // The cancel click gave the first id, and the three clicks since then add three more.
  EXPECT_EQ(app.stats, (std::vector<int>{624, 626, 635, 623}));
}

TEST_F(OperatePaneTest, TheFinishPagesCornerResizesTheMainWindowUnlessItIsMaximised) {
  Open();
  RECT rc{};
  GetClientRect(pane->GetHWND(), &rc);
  // Three pixels in from the right and bottom edges. The second point keeps the same height but
  // lies 11 pixels from the right edge, which must already be outside the grip.
  const POINT corner{rc.right - 3, rc.bottom - 3};
  EXPECT_NE(pane->HitTest(corner), HTBOTTOMRIGHT) << "only on the finish page";
  Backup(picbackup::kBackupDone);
  EXPECT_EQ(pane->HitTest(corner), HTBOTTOMRIGHT);
  EXPECT_NE(pane->HitTest(POINT{rc.right - 11, rc.bottom - 3}), HTBOTTOMRIGHT);
  // The press lands on the pane, a child window, yet the main window must get the resize command,
  // with the pointer position passed on unchanged in lParam.
  SendMessageW(pane->GetHWND(), WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, MAKELPARAM(300, 200));
  picbackup_ui_test::Pump();
  ASSERT_NE(mainWnd.Last(WM_SYSCOMMAND), nullptr);
  EXPECT_EQ(mainWnd.Last(WM_SYSCOMMAND)->wParam, static_cast<WPARAM>(0xF008));
  EXPECT_EQ(mainWnd.Last(WM_SYSCOMMAND)->lParam, MAKELPARAM(300, 200));
  ShowWindow(mainWnd.hwnd, SW_MAXIMIZE);
  // The command from the first press stays in the record, so the count is compared rather than
  // looking for an empty one.
  const int before = mainWnd.Count(WM_SYSCOMMAND);
  SendMessageW(pane->GetHWND(), WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, MAKELPARAM(300, 200));
  picbackup_ui_test::Pump();
  EXPECT_EQ(mainWnd.Count(WM_SYSCOMMAND), before);
}

TEST_F(OperatePaneTest, ASkinWithoutThePanesControlsStillFollowsTheStates) {
  // The skin must be chosen before the window is created. With it, looking up the pane's labels
  // and buttons finds nothing, so each call below has to cope with missing controls while the page
  // and sub-state still move on.
  pane->SetSkinFile(L"public\\skin_popup.xml");
  Open();
  pane->OnPictureLoaded(2);
  pane->OnPictureScanState(picbackup::kScanStarted, 0, 0, L"");
  pane->OnPictureScanState(picbackup::kScanInFolder, 2, 0, L"/p");
  pane->OnPictureScanState(picbackup::kScanFinished, 2, 0, L"");
  Backup(picbackup::kBackupStarted);
  Backup(picbackup::kBackupProgress, 1);
  pane->SetSelectedCount(0, 1);
  pane->OnPictureHideChanged(11, 0, {});
  Backup(picbackup::kBackupDone);
  EXPECT_EQ(pane->Page(), 4);
  EXPECT_EQ(pane->SubState(), -1);
}

// Unlike the pane's fixture, this one creates the window in SetUp, so each test starts with a live
// toolbar.
class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picbackup_ui_test::UseDefaultSkin();
    ASSERT_NO_FATAL_FAILURE(bench.Open());
    app.main = mainWnd.hwnd;
    bar = std::make_unique<CViewPictureBackupToolbar>(*bench.manager, app);
    ASSERT_TRUE(bar->Create(RECT{0, 0, 800, 32}, parent.hwnd, nullptr));
  }
  void TearDown() override {
    if (bar && bar->GetHWND() != nullptr) DestroyWindow(bar->GetHWND());
    bar.reset();
    picbackup_ui_test::Pump();
  }
  bool Visible(const wchar_t* name) { return bar->FindControl(name) != nullptr && bar->FindControl(name)->IsVisible(); }
  bool Enabled(const wchar_t* name) { return bar->FindControl(name) != nullptr && bar->FindControl(name)->IsEnabled(); }
  void Click(const wchar_t* name) {
    TNotifyUI msg;
    // The toolbar's items are links inside labels, so a press reaches it as a link notification,
    // not as the button click used for the pane.
    msg.Type = NotifyLink;
    msg.pSender = bar->FindControl(name);
    ASSERT_NE(msg.pSender, nullptr);
    if (!uitest::ExpectClickable(bar->GetPaintManager(), msg.pSender, "picture backup toolbar")) return;
    bar->Notify(msg);
    picbackup_ui_test::Pump();
  }

  picbackup_test::Bench bench;
  RecordingParent parent, mainWnd;
  PaneApp app;
  std::unique_ptr<CViewPictureBackupToolbar> bar;
};

TEST_F(ToolbarTest, CommandsGoToTheWindowAndTheCountsShowTheSelection) {
  const struct {
    const wchar_t* control;
    WPARAM command;
  } cases[] = {{L"btnSelAll", kToolbarSelectAll}, {L"btnUnSelAll", kToolbarSelectNone}, {L"btnHide", kToolbarIgnored}};
  for (const auto& c : cases) {
    Click(c.control);
    ASSERT_NE(parent.Last(WM_PICBACKUP_TOOLBAR_COMMAND), nullptr);
    // The record still holds the previous row's command, so it is the wParam that shows whether
    // this click sent its own.
    EXPECT_EQ(parent.Last(WM_PICBACKUP_TOOLBAR_COMMAND)->wParam, c.command);
  }
  bar->SetSelectionInfo(3, 2);
  EXPECT_EQ(U8(CString(bar->GetControlText(L"btnSelInfo").GetData())), "共选中 3 张照片，2 张大图");
}

TEST_F(ToolbarTest, AScanOrBackupStartTurnsTheSelectionOffAndAnEmptyListHidesIt) {
  EXPECT_TRUE(Enabled(L"btnSelAll"));
  bar->OnPictureScanState(picbackup::kScanStarted, 0, 0, L"");
  EXPECT_FALSE(Enabled(L"btnSelAll"));
  EXPECT_FALSE(Enabled(L"btnUnSelAll"));
  EXPECT_TRUE(Enabled(L"btnHide")) << "the ignored pictures stay available";
  // Turned on again so that the next check proves the backup's own effect; otherwise the buttons
  // would still be off from the scan.
  bar->EnableSelectionButtons(true);
  bar->OnPictureBackupState(picbackup::kBackupStarted, 0, 0, picbackup::PicList());
  picbackup_ui_test::Pump();
  EXPECT_FALSE(Enabled(L"btnSelAll"));
  EXPECT_TRUE(Enabled(L"btnHide"));

  // wParam is the number of pictures in the list. The message is sent, not posted, so it has been
  // handled when the call returns and no pump is needed.
  SendMessageW(bar->GetHWND(), WM_PICBACKUP_LIST_COUNT, 0, 0);
  for (const wchar_t* name : {L"btnSelAll", L"btnUnSelAll", L"btnSelInfo"}) EXPECT_FALSE(Visible(name));
  SendMessageW(bar->GetHWND(), WM_PICBACKUP_LIST_COUNT, 1, 0);
  for (const wchar_t* name : {L"btnSelAll", L"btnUnSelAll", L"btnSelInfo"}) EXPECT_TRUE(Visible(name));

  RECT rc{};
  GetClientRect(bar->GetHWND(), &rc);
  EXPECT_EQ(bar->HitTest(POINT{rc.right - 1, rc.bottom - 1}), HTBOTTOMRIGHT) << "at all times";
}

// What the screen shows: the finish page's blue album button (its left end) replaces the scan page.
TEST_F(OperatePaneTest, APageChangeReachesTheScreen) {
  // The parent is made the size of the pane, which sits at its origin, so a point in the pane is
  // the same point on the parent's surface.
  MoveWindow(parent.hwnd, 0, 0, 800, 96, TRUE);
  Open();
  pane->OnPictureLoaded(2);
  auto blueAtAlbumButton = [&] {
    RedrawWindow(parent.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    picbackup_ui_test::Pump();
    const QColor c = win::SurfaceOf(parent.hwnd).pixelColor(484, 36);
    // Limits instead of an exact colour. White has plenty of blue too, but its red of 255 rules it
    // out.
    return c.blue() > 150 && c.red() < 120;
  };
  // The blue must be absent first, so that finding it later can be put down to the page change.
  EXPECT_TRUE(PumpUntil([&] { return !blueAtAlbumButton(); }, 2000));
  Backup(picbackup::kBackupDone);
  EXPECT_TRUE(PumpUntil(blueAtAlbumButton, 2000));
}

// At the pane's default size the found summary is wider than its box: what the screen shows
// of it stays inside the box, and it ends in an ellipsis short of the box's right edge
// rather than in a glyph cut there.
TEST_F(OperatePaneTest, TheFoundSummaryEndsInAnEllipsisInsideItsBoxAtTheDefaultSize) {
  MoveWindow(parent.hwnd, 0, 0, 800, 96, TRUE);
  Open();
  pane->OnPictureLoaded(2);
  pane->OnPictureScanState(picbackup::kScanStarted, 0, 0, L"");
  pane->OnPictureScanState(picbackup::kScanInFolder, 123456, 0, L"/p/a");
  CUIControl* label = pane->FindControl(L"lblOptScanSubTitle");
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->IsVisible());
  const RECT box = label->GetPos();
  RedrawWindow(parent.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  picbackup_ui_test::Pump();
  const QImage shot = win::SurfaceOf(parent.hwnd);
  ASSERT_FALSE(shot.isNull());
  if (picbackup_ui_test::ShotsFolder() != nullptr)
    shot.save(QString::fromUtf8((std::string(picbackup_ui_test::ShotsFolder()) + "/pane_found_summary.png").c_str()), "PNG");
  // Ink: the text's dark (or red) pixels on the light band.
  auto isInk = [&](int x, int y) {
    // Points outside the picture count as blank, so the strips beside the box may run past its
    // edge.
    if (x < 0 || y < 0 || x >= shot.width() || y >= shot.height()) return false;
    const QColor c = shot.pixelColor(x, y);
    // The second half catches the red number where smoothing has paled it. A pixel of (255, 100,
    // 115) has a lightness of (255 + 100) / 2 = 177, too light for the first test, but its red and
    // green pass the second.
    return c.lightness() < 170 || (c.red() > 180 && c.green() < 120);
  };
  auto inkIn = [&](int from, int to) {
    int ink = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = from; x < to; ++x) ink += isInk(x, y) ? 1 : 0;
    return ink;
  };
  EXPECT_GT(inkIn(box.left, box.left + 40), 0) << "the summary starts at the box's left edge";
  EXPECT_EQ(inkIn(box.left - 14, box.left), 0) << "nothing left of the box";
  EXPECT_EQ(inkIn(box.right, box.right + 16), 0) << "nothing right of the box";
  EXPECT_EQ(inkIn(box.right - 2, box.right), 0) << "no glyph cut at the box's edge";
  // The line's last marks are the dots: low on the line, where the glyphs reach its full height.
  int inkTop = box.bottom, inkBottom = box.top, last = -1;
  // Finds the top, bottom and rightmost ink. The starting values are reversed, so the first ink
  // pixel replaces them; with no ink `last` stays -1 and the assertion below fails.
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (isInk(x, y)) {
        inkTop = std::min(inkTop, y);
        inkBottom = std::max(inkBottom, y);
        last = std::max(last, x);
      }
  ASSERT_GT(last, box.right - 24) << "the line runs to the end of its box";
  // The last seven columns must be blank from the top of the ink down to its middle. With ink from
  // row 40 to row 54 that means rows 40 to 47, where dots leave nothing and a full-height glyph
  // would leave marks.
  const int middle = (inkTop + inkBottom) / 2;
  int highMarks = 0;
  for (int x = last - 6; x <= last; ++x)
    for (int y = inkTop; y <= middle; ++y) highMarks += isInk(x, y) ? 1 : 0;
  EXPECT_EQ(highMarks, 0) << "the line ends in an ellipsis, not in a glyph";
}

// The band and the toolbar are as wide as the page, which is wider than their skins' design:
// their background reaches the right end, where nothing else paints (no white patch of
// the parent is left there, under the band or over the page's bottom bar).
TEST_F(OperatePaneTest, TheBandAndTheToolbarPaintTheirBackgroundAcrossTheWholeWidth) {
  constexpr int kWidth = 898;
  MoveWindow(parent.hwnd, 0, 0, kWidth, 140, TRUE);
  // Created directly, because Open() fixes the width at 800.
  ASSERT_TRUE(pane->Create(RECT{0, 0, kWidth, 96}, parent.hwnd, nullptr));
  pane->OnPictureLoaded(2);
  CViewPictureBackupToolbar toolbar(*bench.manager, app);
  ASSERT_TRUE(toolbar.Create(RECT{0, 100, kWidth, 132}, parent.hwnd, nullptr));
  RedrawWindow(parent.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  picbackup_ui_test::Pump();
  const QImage shot = win::SurfaceOf(parent.hwnd);
  ASSERT_FALSE(shot.isNull());
  // The last row of each control: the band covers rows 0 to 95, the toolbar rows 100 to 131.
  for (const int bottom : {95, 131}) {
    // The background's bottom edge line, left and right.
    const QColor left = shot.pixelColor(4, bottom), right = shot.pixelColor(kWidth - 4, bottom);
    // Near white at the left would mean there is no edge line, and the comparison with the right
    // end would then prove nothing.
    EXPECT_LT(left.lightness(), 245) << "the edge line at the left, row " << bottom;
    EXPECT_EQ(right.name().toStdString(), left.name().toStdString()) << "row " << bottom;
  }
  // The right-aligned link of the toolbar shows whole, inside its box, ending at its right edge.
  auto* hide = dynamic_cast<CUILabel*>(toolbar.FindControl(L"btnHide"));
  ASSERT_NE(hide, nullptr);
  // Must hold before the rectangle of link 0 is asked for.
  ASSERT_EQ(hide->GetLinkCount(), 1);
  const RECT box = hide->GetPos(), link = hide->GetLinkRect(0);
  EXPECT_GE(link.left, box.left);
  EXPECT_LE(link.right, box.right);
  EXPECT_GE(link.right, box.right - 3) << "right-aligned";
  EXPECT_GE(link.right - link.left, 7 * 10) << "all seven characters of its text";
  // The toolbar is local to this test, so its window is destroyed here, before the object goes;
  // TearDown takes care only of the pane.
  DestroyWindow(toolbar.GetHWND());
}

PICTURE_F(OperatePaneTest, PictureWhenAsked) {
  // Checked first because SaveShot() builds its path from the folder's name and cannot do so with
  // null.
  if (picbackup_ui_test::ShotsFolder() == nullptr) GTEST_SKIP() << "PICBACKUP_TEST_SHOTS names no folder";
  MoveWindow(parent.hwnd, 0, 0, 800, 96, TRUE);
  Open();
  pane->OnPictureLoaded(2);
  pane->OnPictureScanState(picbackup::kScanStarted, 0, 0, L"");
  pane->OnPictureScanState(picbackup::kScanInFolder, 1234, 0, L"/home/user/Pictures/2026/Holiday at the lake");
  picbackup_ui_test::SaveShot(parent.hwnd, "pane_scan.png");
  Backup(picbackup::kBackupStarted);
  Backup(picbackup::kBackupProgress, 3);
  EXPECT_FALSE(Visible(L"lblOptScanTitle"));
  EXPECT_TRUE(Visible(L"lblOptBackupTitle"));
  picbackup_ui_test::SaveShot(parent.hwnd, "pane_backup.png");
  Backup(picbackup::kBackupDone);
  picbackup_ui_test::SaveShot(parent.hwnd, "pane_finish.png");
}

}  // namespace
