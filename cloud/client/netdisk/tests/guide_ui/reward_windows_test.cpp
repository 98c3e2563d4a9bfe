// The reward windows: the pane's button texts per state and its reward texts, the tip's
// modes and its closing when it loses the focus, and the prize dialog's texts and answers.
#include "netdisk/reward_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>

#include "dialogs_test_support.h"
#include "netdisk/reward_tasks.h"
#include "ui/label.h"

namespace {

using namespace netdisk;

wchar_t* HeapText(const wchar_t* text) {
  const size_t n = std::wcslen(text) + 1;
  auto* copy = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
  std::wmemcpy(copy, text, n);
  return copy;
}

TEST(PrizeSizes, ShortFormsAtTheirEdges) {
  const struct {
    int64_t bytes;
    bool decimals;
    const wchar_t* text;
  } cases[] = {
      {1023LL << 20, false, L"1023M"}, {1024LL << 20, false, L"1G"},   {(3LL << 39), true, L"1.5T"},
      {(3LL << 39), false, L"1T"},     {10LL << 40, true, L"10T"},     {2LL << 40, true, L"2T"},
      {-5, true, L"0M"},               {INT64_MAX, true, L"8388607T"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPrizeSize(c.bytes, c.decimals), c.text) << c.bytes;
}

class RewardWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { dlgtest::UseDefaultSkin(); }
};

TEST_F(RewardWindowsTest, ThePaneShowsEachStateAndTheRewardTextItIsSent) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"TaskPaneViewTest";
    return RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND view = CreateWindowExW(0, L"TaskPaneViewTest", L"view", WS_POPUP, 0, 0, 800, 500, nullptr, nullptr, nullptr,
                              nullptr);
  CDlgTaskList pane(view);
  ASSERT_NE(pane.CreateIn(view, RECT{596, 69, 800, 500}), nullptr);
  ShowWindow(view, SW_SHOW);
  ShowWindow(pane.GetHWND(), SW_SHOWNA);  // as the view's reward pane shows it
  EXPECT_EQ(pane.GetTaskState(kTaskFirstSignIn), kTaskStateOpen);
  EXPECT_EQ(std::wstring(pane.GetControl(1001)->GetText().GetData()), L"领奖励");
  EXPECT_EQ(std::wstring(pane.GetControl(1005)->GetText().GetData()), L"查看");
  EXPECT_EQ(std::wstring(pane.GetControl(1006)->GetText().GetData()), L"使用");
  pane.SetTaskState(kTaskFirstSignIn, kTaskStateClaiming);
  EXPECT_EQ(std::wstring(pane.GetControl(1001)->GetText().GetData()), L"领取中");
  EXPECT_FALSE(pane.GetControl(1001)->IsEnabled()) << "no second claim from the button";
  pane.SetTaskState(kTaskPhone, kTaskStateClaimed);
  EXPECT_EQ(std::wstring(pane.GetControl(1005)->GetText().GetData()), L"已查看");
  pane.SetTaskState(kTaskShare, kTaskStateFailed);
  EXPECT_EQ(std::wstring(pane.GetControl(1003)->GetText().GetData()), L"领取失败");
  EXPECT_TRUE(pane.GetControl(1003)->IsEnabled());
  pane.SetTaskState(777, kTaskStateClaimed);  // not a row: only remembered
  EXPECT_EQ(pane.GetTaskState(777), kTaskStateClaimed);

  SendRewardText(pane.GetHWND(), L"奖励：+2G", kTaskFirstSignIn);
  EXPECT_EQ(pane.GetRewardText(kTaskFirstSignIn), L"奖励：+2G");
  SendRewardText(pane.GetHWND(), L"x", 999);  // a task without a row: nothing shown
  // No number, a made-up one or the address of a real text of this process (as another
  // process could post): nothing shown, the text neither read nor freed.
  wchar_t* real = HeapText(L"forged");
  for (WPARAM forged : {WPARAM{0}, WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(real)})
    SendMessageW(pane.GetHWND(), WM_TASK_REWARD_TEXT, forged, kTaskShare);
  EXPECT_EQ(pane.GetRewardText(kTaskShare), L"");
  EXPECT_EQ(std::wstring(real), L"forged");
  std::free(real);

  // A click on an open task's button goes to the view, which claims it.
  dlgtest::Click(pane, 1002);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, view, WM_TASK_BUTTON_CLICK, WM_TASK_BUTTON_CLICK, PM_REMOVE));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(kTaskDragUpload));
  // A text still queued when the list goes is taken with it.
  const HWND list = pane.GetHWND();
  ASSERT_TRUE(PostRewardText(list, L"奖励：+1G", kTaskShare));
  ASSERT_TRUE(PeekMessageW(&m, list, WM_TASK_REWARD_TEXT, WM_TASK_REWARD_TEXT, PM_NOREMOVE));
  const std::uintptr_t queued = m.wParam;
  DestroyWindow(list);
  EXPECT_FALSE(PeekMessageW(&m, list, WM_TASK_REWARD_TEXT, WM_TASK_REWARD_TEXT, PM_NOREMOVE));
  EXPECT_EQ(PostedRecords<RewardText>::Take(queued), nullptr);
  DestroyWindow(view);
}

TEST_F(RewardWindowsTest, TheTipKeepsItsModeAndClosesWhenItLosesTheFocus) {
  CDlgTaskTip tip(nullptr);
  EXPECT_EQ(tip.GetMode(), -1);
  tip.SetMode(2);
  ASSERT_NE(tip.CreatePopup(nullptr), nullptr);
  EXPECT_EQ(tip.GetMode(), 2);
  tip.SetMode(7);
  EXPECT_EQ(tip.GetMode(), 2) << "no such mode";
  tip.SetMode(3);
  EXPECT_EQ(tip.GetMode(), 3);
  HWND hwnd = tip.GetHWND();
  SendMessageW(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd));
}

TEST_F(RewardWindowsTest, ThePrizeDialogShowsItsKindsTextsAndAnswersOkOrCancel) {
  const int64_t reward = 2048LL << 20, privilege = 3LL << 39;
  const struct {
    int kind;
    const wchar_t *size, *line1, *line2;
  } cases[] = {
      {1, L"2G", L"相当于4000元硬盘！轻松存照片、资料", L""},
      {2, L"1.5T", L"", L""},
      {3, L"2G", L"相当于4000元硬盘！轻松存照片、资料", L"您还额外获得了Larkon特权1.5T永久空间"},
      {9, L"", L"", L""},
  };
  for (const auto& c : cases) {
    CDlgPrizeInfo dlg(nullptr);
    dlg.SetKind(c.kind);
    dlg.SetRewardSpace(static_cast<uint32_t>(reward), static_cast<uint32_t>(reward >> 32));
    dlg.SetPrivilegeSpace(static_cast<uint32_t>(privilege), static_cast<uint32_t>(privilege >> 32));
    // Created as DoModal creates it; the click then ends the run.
    dlg.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100);
    HWND created = dlg.GetHWND();
    ASSERT_NE(created, nullptr);
    dlgtest::Show(dlg);
    EXPECT_TRUE(IsPrizeInfoShowing());
    EXPECT_EQ(dlg.SizeText(), c.size) << c.kind;
    EXPECT_EQ(dlg.Line1(), c.line1) << c.kind;
    EXPECT_EQ(dlg.Line2(), c.line2) << c.kind;
    EXPECT_EQ(std::wstring(dlg.GetControl(CDlgPrizeInfo::kSize)->GetText().GetData()), c.size);
    // Each character of the size has its picture (the point too): the label is as wide as they are.
    const SIZE need = dlg.GetControl(CDlgPrizeInfo::kSize)->EstimateSize(SIZE{9999, 9999});
    EXPECT_EQ(need.cx > 0, c.size[0] != 0) << c.kind;
    if (c.kind == 2) EXPECT_GT(need.cx, 3 * 20) << "\"1.5T\" needs its four pictures";
    const RECT line2 = dlgtest::PosOf(dlg, CDlgPrizeInfo::kLine2);
    EXPECT_EQ(line2.bottom - line2.top, c.kind == 1 || c.kind == 2 ? 0 : 20) << c.kind;
    RECT rc{};
    GetWindowRect(created, &rc);
    EXPECT_EQ(rc.right - rc.left, 540);
    dlgtest::Click(dlg, c.kind == 9 ? CDlgPrizeInfo::kClose : CDlgPrizeInfo::kOk);
    EXPECT_EQ(dlg.GetResult(), c.kind == 9 ? IDCANCEL : IDOK);
    EXPECT_TRUE(dlgtest::PumpUntilGone(created));
    EXPECT_FALSE(IsPrizeInfoShowing());
  }
}

// The prize dialog is drawn on its background picture: the window's empty places (beside
// the button, in the band above the texts) are opaque, not the window behind it.
TEST_F(RewardWindowsTest, ThePrizeDialogPaintsItsBackgroundUnderItsTexts) {
  CDlgPrizeInfo dlg(nullptr);
  dlg.SetKind(3);
  dlg.SetRewardSpace(static_cast<uint32_t>(2048LL << 20), 0);
  dlg.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100);
  HWND hwnd = dlg.GetHWND();
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  InvalidateRect(hwnd, nullptr, FALSE);
  Pump();
  const QImage surface = win::SurfaceOf(hwnd).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(surface.isNull());
  ASSERT_GE(surface.width(), 540);
  const RECT ok = dlgtest::PosOf(dlg, CDlgPrizeInfo::kOk);
  const struct {
    int x, y;
    const char* where;
  } empty[] = {{40, ok.top + 10, "left of the button"}, {ok.right + 40, ok.bottom - 5, "right of the button"},
               {270, 300, "between the texts and the button"}, {60, 140, "the band above the texts"}};
  for (const auto& p : empty) {
    const QRgb pixel = surface.pixel(p.x, p.y);
    EXPECT_EQ(qAlpha(pixel), 255) << p.where;
    EXPECT_NE(pixel & 0xFFFFFF, 0u) << p.where << ": no black hole either";
  }
  // The size "2G" is drawn from the gold character pictures, centred on x 270 of the client,
  // as wide as its two pictures; the gold shows where the characters are.
  auto* size = dynamic_cast<CUIImageTextLabel*>(dlg.GetControl(CDlgPrizeInfo::kSize));
  ASSERT_NE(size, nullptr) << "the size is an image-text label";
  const auto& drawn = size->GetLastCharRects();
  ASSERT_EQ(drawn.size(), 2u) << "both characters have pictures";
  const RECT sizePos = size->GetPos();
  EXPECT_EQ(sizePos.left, drawn.at(0).left);
  EXPECT_EQ(sizePos.right, drawn.at(1).right);
  EXPECT_LE(std::abs((sizePos.left + sizePos.right) / 2 - 270), 1);
  EXPECT_EQ(sizePos.top, 171);
  EXPECT_EQ(sizePos.bottom - sizePos.top, 40);
  int gold = 0;
  for (int x = sizePos.left; x < sizePos.right; ++x)
    for (int y = sizePos.top; y < sizePos.bottom; ++y) {
      const QRgb p = surface.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) > 110 && qGreen(p) < 235 && qBlue(p) < 90) ++gold;
    }
  EXPECT_GT(gold, 60) << "gold strokes inside the size";
  // Kind 3 gives the second line its 20 pixels at 270; the first sits at 240.
  EXPECT_EQ(dlgtest::PosOf(dlg, CDlgPrizeInfo::kLine1).top, 240);
  EXPECT_EQ(dlgtest::PosOf(dlg, CDlgPrizeInfo::kLine2).top, 270);
  EXPECT_EQ(dlgtest::PosOf(dlg, CDlgPrizeInfo::kLine2).bottom, 290);
  // SKYDESK_TEST_SHOTS=DIR keeps the picture to be looked at.
  dlgtest::SaveWindowPicture(hwnd, "SKYDESK_TEST_SHOTS", "prize_dialog", false);
  dlgtest::Click(dlg, CDlgPrizeInfo::kClose);
  EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd));
}

}  // namespace
