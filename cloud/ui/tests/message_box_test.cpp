// The skinned message box: buttons by style, the results of every way of closing it,
// its size, the re-skin message, and the modal entry point with a mouse capture held.
#include <gtest/gtest.h>

#include <algorithm>
#include <QImage>
#include <functional>
#include <memory>

#include "clickable_controls.h"
#include "skin_package_fixture.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui_test_support.h"
#include "win/window.h"

namespace {

// Each test opens its box through Open, which passes no owner window; the tests that need an owner
// make their own windows and leave `box` empty, which TearDown allows for.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiTestApp(); }
  void TearDown() override {
    // The window goes before the object that handles its messages. A box that a test has already
    // closed fails IsWindow and is only deleted.
    if (box && IsWindow(box->GetHWND())) DestroyWindow(box->GetHWND());
    box.reset();
    Pump();
  }
  void Open(UINT style, LPCWSTR text = L"Delete the selected files?") {
    box = std::make_unique<CMessageBoxWnd>();
    ASSERT_NE(box->Create(nullptr, text, L"Caption", style, nullptr), nullptr);
    Pump();
  }
  CUIControl* Control(int id) { return box->GetPaintManager().FindControlById(id); }
  void ClickControl(CUIControl* c) {
    // A fatal assertion returns from this helper alone, so a missing control is recorded as a
    // failure and no null pointer reaches the lines below, while the calling test goes on.
    ASSERT_NE(c, nullptr);
    if (!uitest::ExpectClickable(box->GetPaintManager(), c, "message box")) return;
    const RECT r = c->GetPos();
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // These are sent, not posted, so each is handled before the next one goes. MK_LBUTTON tells
    // which buttons are held, hence it is there on the press and gone on the release.
    SendMessageW(box->GetHWND(), WM_MOUSEMOVE, 0, at);
    SendMessageW(box->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(box->GetHWND(), WM_LBUTTONUP, 0, at);
    Pump();
  }
  void Key(WPARAM key) {
    // Posted, so the key waits in the queue until a message loop takes it, as one from the
    // keyboard would. Only the press is given, no release.
    PostMessageW(box->GetHWND(), WM_KEYDOWN, key, 0);
    Pump();
  }
  std::unique_ptr<CMessageBoxWnd> box;
};

TEST_F(MessageBoxTest, ButtonsAndTheirNamesFollowTheStyle) {
  const struct {
    UINT style;
    // The control names stay "ok" and "cancel" while the ids change: MB_YESNO puts 7 and 8 under
    // them. MB_YESNOCANCEL and MB_RETRYCANCEL are expected to show the single button of MB_OK, id
    // 5.
    int first, second;  // ids; 0 = none
  } cases[] = {{MB_OK, 5, 0}, {MB_OKCANCEL, 5, 6}, {MB_YESNO, 7, 8}, {MB_YESNOCANCEL, 5, 0}, {MB_RETRYCANCEL, 5, 0}};
  for (const auto& c : cases) {
    Open(c.style);
    CUIControl* ok = box->GetPaintManager().FindControl(L"ok");
    ASSERT_NE(ok, nullptr) << c.style;
    EXPECT_EQ(static_cast<int>(ok->GetID()), c.first) << c.style;
    CUIControl* cancel = box->GetPaintManager().FindControl(L"cancel");
    // A missing "cancel" reads as 0, so a row such as {MB_OK, 5, 0} passes when the box has no
    // second button.
    EXPECT_EQ(cancel != nullptr ? static_cast<int>(cancel->GetID()) : 0, c.second) << c.style;
    EXPECT_EQ(ok->GetPos().right - ok->GetPos().left, 80);
    EXPECT_NE(Control(0), nullptr);  // close button
    EXPECT_EQ(Control(4)->GetText(), L"Delete the selected files?");
    // The next Open replaces the box object, so this round's window has to be gone before that.
    DestroyWindow(box->GetHWND());
    Pump();
  }
}

TEST_F(MessageBoxTest, EveryWayOfClosingGivesAResultAmongTheBoxsAnswers) {
  enum Action { kClose, kWmClose, kEsc, kEnter, kFirst, kSecond };
  const struct {
    UINT style;
    Action action;
    // Closing without a button gives the answer of the last button shown: IDOK for MB_OK, IDCANCEL
    // for MB_OKCANCEL, IDNO for MB_YESNO. The styles with one button answer IDOK even when their
    // name offers more, as MB_YESNOCANCEL does for both its first button and WM_CLOSE.
    int expected;
  } cases[] = {
      {MB_OK, kWmClose, IDOK},          {MB_OK, kFirst, IDOK},           {MB_OK, kClose, IDOK},
      {MB_OKCANCEL, kClose, IDCANCEL},  {MB_OKCANCEL, kSecond, IDCANCEL}, {MB_OKCANCEL, kEnter, IDOK},
      {MB_YESNO, kEsc, IDNO},           {MB_YESNO, kFirst, IDYES},       {MB_YESNO, kSecond, IDNO},
      {MB_YESNO, kClose, IDNO},         {MB_YESNOCANCEL, kFirst, IDOK},  {MB_YESNOCANCEL, kWmClose, IDOK},
      {MB_RETRYCANCEL, kClose, IDOK},
  };
  for (const auto& c : cases) {
    Open(c.style);
    switch (c.action) {
      case kClose: ClickControl(Control(0)); break;
      case kWmClose: PostMessageW(box->GetHWND(), WM_CLOSE, 0, 0); break;
      case kEsc: Key(VK_ESCAPE); break;
      case kEnter: Key(VK_RETURN); break;
      case kFirst: ClickControl(box->GetPaintManager().FindControl(L"ok")); break;
      case kSecond: ClickControl(box->GetPaintManager().FindControl(L"cancel")); break;
    }
    // The WM_CLOSE case has only been posted so far, while clicks and keys were already pumped
    // once by their helpers.
    Pump();
    Pump();
    EXPECT_FALSE(IsWindow(box->GetHWND())) << c.style << " " << c.action;
    // The answer is read after the window is destroyed, so the object has to keep it and outlive
    // its window.
    EXPECT_EQ(box->GetResult(), c.expected) << c.style << " " << c.action;
  }
}

TEST_F(MessageBoxTest, AShortMessageStillGivesTheMinimumWidthAndIconsFollowTheStyle) {
  Open(MB_OK, L"Hi");
  RECT rc;
  GetWindowRect(box->GetHWND(), &rc);
  EXPECT_EQ(rc.right - rc.left, 220 + 14);
  CUILabel* large = dynamic_cast<CUILabel*>(Control(3));
  ASSERT_NE(large, nullptr);
  // MB_OK carries no icon bits, so this fixes the default: the information icon. The pointers are
  // compared, which means the function must hand out the same image for a kind at every call.
  EXPECT_EQ(large->GetImage(), GetMessageBoxSystemIcon(MB_ICONINFORMATION));
  EXPECT_NE(GetMessageBoxSystemIcon(MB_ICONWARNING), GetMessageBoxSystemIcon(MB_ICONERROR));
  EXPECT_EQ(GetMessageBoxSystemIcon(MB_ICONQUESTION)->GetWidth(), 32u);

  // A longer text makes the box wider, up to the measuring box.
  Open(MB_OK, L"A message long enough to need a wider box than the smallest one there is");
  GetWindowRect(box->GetHWND(), &rc);
  EXPECT_GT(rc.right - rc.left, 234);
  // The sum is 516, so the longer text has to give a width from 235 to 516.
  EXPECT_LE(rc.right - rc.left, 380 + 30 + 60 + 32 + 14);
}

// An address longer than a line (it has no word boundary to wrap at) is broken between its
// characters: the box stays within the measuring width and shows the whole address, on as
// many lines as it needs, and nothing of it is drawn outside the message's box.
TEST_F(MessageBoxTest, AnAddressLongerThanALineIsBrokenSoTheBoxKeepsItsWidth) {
  std::wstring address = L"http://127.0.0.1:44701/intf.php?method=User.loginJump&qid=10001";
  // Twelve parameters of 38 or 39 characters add 458 characters without a single space, far more
  // than one line can take.
  for (int i = 0; i < 12; ++i) address += L"&key" + std::to_wstring(i) + L"=0c45fce281686e980a850bc53754465d";
  const std::wstring text = L"没有浏览器打开这个网页，请把下面的地址复制到浏览器中打开：\r\n" + address;
  Open(MB_OK | MB_ICONWARNING, text.c_str());
  RECT rc{};
  GetWindowRect(box->GetHWND(), &rc);
  EXPECT_LE(rc.right - rc.left, 380 + 30 + 60 + 32 + 14);
  auto* message = dynamic_cast<CUILabel*>(Control(4));
  ASSERT_NE(message, nullptr);
  std::wstring shown = message->GetText().GetData();
  // One line feed is the text's own, so a count above 2 needs at least two more put in by the
  // wrapping.
  EXPECT_GT(std::count(shown.begin(), shown.end(), L'\n'), 2) << "the address takes several lines";
  // Only line feeds are dropped, here and from the original below. The carriage return stays in
  // both, so the comparison also fails if wrapping loses it or adds another.
  shown.erase(std::remove(shown.begin(), shown.end(), L'\n'), shown.end());
  std::wstring plain = text;
  plain.erase(std::remove(plain.begin(), plain.end(), L'\n'), plain.end());
  EXPECT_EQ(shown, plain) << "every character of the address is shown";
  // The label's box holds the text: it reaches no further than the box's right edge.
  const RECT label = message->GetPos();
  EXPECT_LE(label.right, rc.right - rc.left);
  ShowWindow(box->GetHWND(), SW_SHOWNA);
  // RDW_UPDATENOW paints before the call returns, so the surface read below holds the finished
  // text.
  RedrawWindow(box->GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  const QImage shot = win::SurfaceOf(box->GetHWND());
  ASSERT_FALSE(shot.isNull());
  // This counts pixels and is no coordinate: every mostly opaque, dark pixel found beside the
  // label adds one. The scan starts at label.right, since a rectangle's right edge lies just
  // outside it, and leaves out the last 8 columns of the picture.
  int inkRight = 0;
  for (int y = label.top; y < label.bottom && y < shot.height(); ++y)
    for (int x = label.right; x < shot.width() - 8; ++x)
      if (const QColor c = shot.pixelColor(x, y); c.alpha() > 128 && c.lightness() < 150) ++inkRight;
  EXPECT_EQ(inkRight, 0) << "text drawn right of the message's box";
}

TEST_F(MessageBoxTest, ReskinningTakesTheProcessWideImagesAgain) {
  skintest::SkinFolder folder;
  auto frame = std::make_unique<Gdiplus::Bitmap>(30, 30, Gdiplus::PixelFormat32bppARGB);
  auto strip = std::make_unique<Gdiplus::Bitmap>(40, 10, Gdiplus::PixelFormat32bppARGB);
  Open(MB_OKCANCEL);
  EXPECT_EQ(dynamic_cast<CUIButton*>(box->GetPaintManager().FindControl(L"cancel"))->GetImage().pImage, nullptr);
  TUIImageInfo f;
  f.pImage = frame.get();
  f.rcSource = RECT{0, 0, 30, 30};
  TUIImageInfo b;
  b.pImage = strip.get();
  b.nFrameCount = 4;
  SetMessageBoxFrameImage(f);
  SetMessageBoxButton1Image(b);
  RefreshAllMessageBoxes();
  Pump();
  EXPECT_EQ(dynamic_cast<CUIButton*>(box->GetPaintManager().FindControl(L"cancel"))->GetImage().pImage, strip.get());
  // The image infos hold bare pointers to bitmaps that this test owns and frees on return, while
  // the box lives on until TearDown. Empty infos followed by a refresh take the pointers out of
  // the process-wide images and the open box first.
  SetMessageBoxFrameImage(TUIImageInfo{});
  SetMessageBoxButton1Image(TUIImageInfo{});
  RefreshAllMessageBoxes();
  Pump();
}

// A plain owner that hands its messages to a hook.
class CWindowHost : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"MessageBoxTestHost"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // The hook runs before the window's own handling and may itself start a modal run, so the
    // message that called it can stay unfinished for a long time. It is empty until a test sets
    // it, also during Create.
    if (hook) hook(msg);
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  std::function<void(UINT)> hook;
};

// Holds the mouse capture and ends the open box when asked, from inside the modal loop.
class Owner : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"MessageBoxTestOwner"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // No test posts Escape to the owner, so what is counted here is what the message box entry
    // point gives the window that holds the capture.
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) ++escapes;
    if (msg == WM_APP) {
      HWND boxWnd = FindWindowExW(nullptr, nullptr, L"MessageBoxWnd", nullptr);
      // WM_APP carries the key for the box in wParam. The box is looked up by class among the
      // top-level windows, and the key is posted so that the modal loop takes it.
      if (boxWnd != nullptr) PostMessageW(boxWnd, WM_KEYDOWN, static_cast<WPARAM>(wParam), 0);
      return 0;
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  int escapes = 0;
};

TEST_F(MessageBoxTest, TheEntryPointEndsACaptureFirstAndRunsModally) {
  Owner owner;
  ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
  owner.ShowWindow(true, false);
  Pump();
  SetCapture(owner.GetHWND());
  // The message is queued before the call that blocks: the box's own loop delivers it, at a time
  // when the box exists and can be found.
  PostMessageW(owner.GetHWND(), WM_APP, VK_RETURN, 0);
  const int result = UIMessageBox(owner.GetHWND(), L"Save the changes?", L"skydesk", MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(result, IDYES);  // Enter activates the first button, "ok"
  EXPECT_EQ(owner.escapes, 1);
  EXPECT_EQ(GetCapture(), nullptr);
  PostMessageW(owner.GetHWND(), WM_APP, VK_ESCAPE, 0);
  EXPECT_EQ(UIMessageBoxWnd(owner.GetHWND(), L"Again?", nullptr, MB_YESNO), IDNO);
  // The count stays at 1: nothing held the capture this time, and the Escape that ended the box
  // did not reach its owner.
  EXPECT_EQ(owner.escapes, 1);
  DestroyWindow(owner.GetHWND());
  Pump();
}

// The box a modal run shows over an owner is found while it runs, the inner one while a second
// stands over the first, and none once it ended; its WM_CLOSE ends it with the closed answer.
TEST_F(MessageBoxTest, TheBoxShownOverAnOwnerIsFoundWhileItRunsAndClosesWithTheClosedAnswer) {
  CWindowHost owner, other;
  ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
  ASSERT_NE(other.Create(nullptr, L"other", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
  EXPECT_EQ(ShownMessageBox(owner.GetHWND()), nullptr);
  // `otherSeen` starts as a non-null value, so finding it null at the end also proves that the
  // hook ran and asked.
  HWND outer = nullptr, inner = nullptr, innerSeen = nullptr, outerAgain = nullptr, otherSeen = reinterpret_cast<HWND>(1);
  int innerAnswer = 0;
  owner.hook = [&](UINT msg) {
    if (msg == WM_APP) {  // in the outer box's run
      outer = ShownMessageBox(owner.GetHWND());
      otherSeen = ShownMessageBox(other.GetHWND());
      // Queued before the inner box opens, so that the inner loop delivers it while the next line
      // is still blocked. That nested call of the hook closes the inner box, the next line returns
      // IDCANCEL, and the outer box can be looked up again.
      PostMessageW(owner.GetHWND(), WM_APP + 1, 0, 0);
      innerAnswer = UIMessageBoxWnd(owner.GetHWND(), L"And this one?", nullptr, MB_OKCANCEL);
      outerAgain = ShownMessageBox(owner.GetHWND());
      if (outerAgain != nullptr) PostMessageW(outerAgain, WM_CLOSE, 0, 0);
    } else if (msg == WM_APP + 1) {  // in the inner box's run
      inner = ShownMessageBox(owner.GetHWND());
      innerSeen = inner;
      if (inner != nullptr) PostMessageW(inner, WM_CLOSE, 0, 0);
    }
  };
  PostMessageW(owner.GetHWND(), WM_APP, 0, 0);
  EXPECT_EQ(UIMessageBoxWnd(owner.GetHWND(), L"Delete it?", nullptr, MB_YESNO), IDNO);
  EXPECT_NE(outer, nullptr);
  EXPECT_EQ(otherSeen, nullptr) << "a box over another owner was found";
  EXPECT_NE(innerSeen, nullptr);
  EXPECT_NE(innerSeen, outer);
  EXPECT_EQ(innerAnswer, IDCANCEL);
  EXPECT_EQ(outerAgain, outer);
  EXPECT_EQ(ShownMessageBox(owner.GetHWND()), nullptr);
  // The hook refers to locals that are destroyed before `owner`, so the window goes while they
  // still exist.
  DestroyWindow(owner.GetHWND());
  DestroyWindow(other.GetHWND());
  Pump();
}

}  // namespace
