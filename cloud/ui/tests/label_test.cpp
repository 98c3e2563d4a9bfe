// Labels outside a window: frame animation and its placement, shortcuts and link keys,
// the expand label's one-link widening, the auto-fixed label's size, the draggable
// label line and the image-text label; and button parts that need no window.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ui/button.h"
#include "ui/container.h"
#include "ui/label.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"
#include "ui_test_support.h"

namespace {

// A memory canvas to paint controls into.
class Canvas {
 public:
  Canvas(int w, int h) : dc_(CreateCompatibleDC(nullptr)), bmp_(CreateCompatibleBitmap(dc_, w, h)) {
    old_ = SelectObject(dc_, bmp_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
};

class Host : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"LabelTestWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_CREATE) pm.Init(m_hWnd);
    LRESULT r = 0;
    if (msg != WM_CREATE && pm.MessageHandler(msg, w, l, r)) return r;
    return CWindowWnd::HandleMessage(msg, w, l);
  }
  CUIPaintManager pm;
};

class Recorder : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override { seen.push_back(msg.Type); }
  int Count(int type) const {
    int n = 0;
    for (int t : seen) n += t == type;
    return n;
  }
  std::vector<int> seen;
};

TEST(LabelTest, AnAnimatedStripKeepsItsAspectCentredAndWraps) {
  EnsureUiTestApp();
  Gdiplus::Bitmap strip(12 * 24, 24, Gdiplus::PixelFormat32bppARGB);  // 12 frames of 24 x 24
  CUILabel label;
  label.SetPos(RECT{0, 0, 100, 40});
  label.SetImage(&strip);
  label.SetFrameCount(12);
  label.StartAnimation(50);
  EXPECT_TRUE(label.IsAnimating());
  Canvas canvas(120, 60);
  label.DoPaint(canvas.dc(), RECT{0, 0, 120, 60});
  const RECT drawn = label.GetLastImageRect();
  EXPECT_EQ(drawn.right - drawn.left, 24);  // square frames stay square
  EXPECT_EQ(drawn.bottom - drawn.top, 24);
  EXPECT_EQ(drawn.left, (100 - 24) / 2);
  EXPECT_EQ(drawn.top, (40 - 24) / 2);
  TEventUI tick;
  tick.Type = EventTimer;
  tick.wParam = UI_LABEL_ANIMATION_TIMER;
  for (int i = 0; i < 12; ++i) label.DoEvent(tick);
  EXPECT_EQ(label.GetCurrentFrame(), 11);  // started at -1 (shown as frame 0)
  label.DoEvent(tick);
  EXPECT_EQ(label.GetCurrentFrame(), 0);  // after the twelfth the first again
  label.StopAnimation();
  EXPECT_FALSE(label.IsAnimating());

  label.SetFrameSize(48, 12);  // a frame size wider than high keeps the strip's aspect
  label.DoPaint(canvas.dc(), RECT{0, 0, 120, 60});
  EXPECT_EQ(label.GetLastImageRect().right - label.GetLastImageRect().left, 12);
}

TEST(LabelTest, ShortcutsMarkupAndLinkKeys) {
  CUILabel label;
  label.SetText(L"&Open the folder");
  EXPECT_EQ(label.GetShortcut(), L'O');
  label.SetText(L"<a>plain link</a>");
  EXPECT_EQ(label.GetClickedLinkKey(), L"");  // a link without a key
  label.SetText(L"<a key=\"one\">1</a> <a key = \" two \">2</a>");
  EXPECT_EQ(label.GetClickedLinkKey(), L"");  // nothing clicked: occurrence 7 does not exist
  const RECT empty = label.GetLinkRect(10);
  EXPECT_TRUE(IsRectEmpty(&empty));
  label.SetAttribute(L"drawtype", L"CLIP");
  label.SetAttribute(L"align", L"center");
  EXPECT_NE(label.GetTextStyle() & DT_CENTER, 0u);
  label.SetAttribute(L"bkcolor", L"10,20,30");
  EXPECT_EQ(label.GetBkColor(), RGB(10, 20, 30));
}

// Where a label draws its text, plain and with markup, for each alignment a skin writes:
// the box of the dark pixels inside the label's white box.
TEST(LabelTest, EachAlignValueDrawsTheTextWhereItSays) {
  EnsureUiTestApp();
  enum H { kLeft, kCentre, kRight };
  enum V { kTop, kMiddle, kBottom };
  const struct {
    const wchar_t* align;
    H h;
    V v;
  } cases[] = {{L"left", kLeft, kMiddle},           {L"center", kCentre, kMiddle},
               {L"right", kRight, kMiddle},         {L"left,top", kLeft, kTop},
               {L"left,vcenter", kLeft, kMiddle},   {L"center,vcenter", kCentre, kMiddle},
               {L"right,vcenter", kRight, kMiddle}, {L"right,top", kRight, kTop},
               {L"center,top", kCentre, kTop},      {L"center,middle", kCentre, kMiddle},
               {L"left,bottom", kLeft, kBottom},    {L"right,bottom", kRight, kBottom},
               {L"vcenter", kLeft, kMiddle},        {L"Left, VCenter", kLeft, kMiddle}};
  const RECT box{10, 10, 250, 90};
  const int boxW = box.right - box.left, boxH = box.bottom - box.top;
  for (const wchar_t* text : {L"MMMM", L"<b>MMMM</b>"})
  for (const auto& c : cases) {
    CUILabel label;
    TUIFontInfo font;
    font.nSize = 14;
    font.nAlpha = 255;
    font.crText = RGB(0, 0, 0);
    label.SetFont(font);
    label.SetText(text);
    label.SetAttribute(L"align", c.align);
    label.SetPos(box);
    const RECT ink = InkBox(260, 100, [&](HDC dc, const RECT& all) { label.DoPaint(dc, all); }, RECT{0, 0, 260, 100});
    const std::string what = testing::PrintToString(std::wstring(c.align) + L" " + text);
    ASSERT_GT(ink.right, ink.left) << "nothing drawn for " << what;
    EXPECT_GE(ink.left, box.left) << what;  // inside its box
    EXPECT_LE(ink.right, box.right) << what;
    EXPECT_GE(ink.top, box.top) << what;
    EXPECT_LE(ink.bottom, box.bottom) << what;
    const int inkW = ink.right - ink.left, inkH = ink.bottom - ink.top;
    ASSERT_LT(inkW, boxW / 2) << what;
    ASSERT_LT(inkH, boxH / 2) << what;
    const int slackX = 12, slackY = 6;  // side bearings, the measure's padding, the leading
    const int spareX = boxW - inkW, spareY = boxH - inkH;
    const int atX = ink.left - box.left, atY = ink.top - box.top;
    switch (c.h) {
      case kLeft: EXPECT_LE(atX, slackX) << what; break;
      case kCentre: EXPECT_NEAR(atX, spareX / 2, slackX) << what; break;
      case kRight: EXPECT_GE(atX, spareX - slackX) << what; break;
    }
    switch (c.v) {
      case kTop: EXPECT_LE(atY, slackY) << what; break;
      case kMiddle: EXPECT_NEAR(atY, spareY / 2, slackY) << what; break;
      case kBottom: EXPECT_GE(atY, spareY - slackY) << what; break;
    }
  }
}

TEST(LabelTest, TheAutoFixedLabelAddsItsPaddingToItsText) {
  EnsureUiTestApp();
  Host host;
  ASSERT_NE(host.Create(nullptr, L"t", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
  auto* root = new CUIContainer();
  host.pm.AttachRoot(root);
  auto* fixed = new CUIAutoFixedLabel();
  root->Add(fixed);
  fixed->SetText(L"Forty");
  const SIZE bare = fixed->EstimateSize(SIZE{0, 0});
  fixed->SetAttribute(L"padding", L"5,3");
  const SIZE padded = fixed->EstimateSize(SIZE{0, 0});
  EXPECT_GT(bare.cx, 0);
  EXPECT_EQ(padded.cx, bare.cx + 10);
  EXPECT_EQ(padded.cy, bare.cy + 6);
  EXPECT_EQ(bare.cy, host.pm.GetThemeFontInfo(1).tmHeight + 4);
  DestroyWindow(host.GetHWND());
  Pump();
}

TEST(LabelTest, ALabelLineMovesWithinItsRangeAndReportsTheMove) {
  EnsureUiTestApp();
  Host host;
  ASSERT_NE(host.Create(nullptr, L"t", WS_POPUP, 0, 0, 0, 400, 100), nullptr);
  auto* root = new CUIContainer();
  host.pm.AttachRoot(root);
  Recorder rec;
  host.pm.AddNotifier(&rec);
  auto* line = new CUILabelLine();
  root->Add(line);
  line->SetAttribute(L"linedirection", L"vertical");
  line->SetAttribute(L"canmove", L"true");
  line->SetAttribute(L"maxminvalue", L"300,100");
  line->SetPos(RECT{150, 0, 154, 100});
  TEventUI e;
  e.Type = EventButtonDown;
  e.ptMouse = POINT{151, 50};
  line->DoEvent(e);
  e.Type = EventMouseMove;
  e.ptMouse = POINT{152, 50};  // two pixels: nothing moves
  line->DoEvent(e);
  EXPECT_EQ(line->GetPos().left, 150);
  e.ptMouse = POINT{50, 50};  // below the minimum: stops at 100
  line->DoEvent(e);
  EXPECT_EQ(line->GetPos().left, 100);
  EXPECT_EQ(line->GetPos().right, 104);
  e.Type = EventButtonUp;
  e.ptMouse = POINT{999, 50};
  line->DoEvent(e);
  EXPECT_EQ(line->GetPos().left, 300);
  EXPECT_EQ(rec.Count(NotifyExpand), 2);
  DestroyWindow(host.GetHWND());
  Pump();
}

TEST(LabelTest, ImageTextLabelsDrawRightAlignedAndSkipCharactersWithoutImages) {
  EnsureUiTestApp();
  Gdiplus::Bitmap one(7, 10, Gdiplus::PixelFormat32bppARGB), five(9, 12, Gdiplus::PixelFormat32bppARGB);
  CUIImageTextLabel label;
  TUIImageInfo a;
  a.pImage = &one;
  TUIImageInfo b;
  b.pImage = &five;
  label.SetImageAttribute(L"1", a);
  label.SetImageAttribute(L"5", b);
  label.SetImageAttribute(L"15", a);  // not one character: ignored
  label.SetText(L"1.5");
  EXPECT_EQ(label.EstimateSize(SIZE{0, 0}).cx, 16);
  EXPECT_EQ(label.EstimateSize(SIZE{0, 0}).cy, 12);
  label.SetPos(RECT{0, 0, 100, 20});
  Canvas canvas(100, 20);
  label.DoPaint(canvas.dc(), RECT{0, 0, 100, 20});
  const auto& rects = label.GetLastCharRects();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects.at(2).right, 100);
  EXPECT_EQ(rects.at(2).left, 91);
  EXPECT_EQ(rects.at(0).right, 91);  // the point takes no room
  label.SetText(L"");
  EXPECT_EQ(label.EstimateSize(SIZE{0, 0}).cx, 0);
}

TEST(ButtonTest, CheckBoxesLayOutTheirMarkAndTextAndTypesParse) {
  CUIButton b;
  b.SetPos(RECT{0, 0, 120, 20});
  const struct {
    const wchar_t* word;
    int type;
  } cases[] = {{L"checkbutton", 1}, {L"checkbox", 2}, {L"radio", 3}, {L"radiobox", 3}, {L"tab", 4}, {L"other", 0}};
  for (const auto& c : cases) {
    b.SetAttribute(L"buttontype", c.word);
    EXPECT_EQ(b.GetButtonType(), c.type) << c.word;
  }
  EXPECT_EQ(b.SetButtonType(UIBTN_CHECKBOX), 120);
  EXPECT_EQ(b.GetIconRect().right, 15);
  EXPECT_EQ(b.GetIconRect().bottom, 20);
  EXPECT_EQ(b.GetTextRect().left, 15);
  EXPECT_EQ(b.GetTextRect().right, 120);
  EXPECT_EQ(b.GetTextStyle(), static_cast<UINT>(DT_VCENTER | DT_SINGLELINE));
  b.SetChecked(true);
  EXPECT_EQ(b.GetStateIndex(UISTATE_DISABLED | UISTATE_HOT), 7);
  EXPECT_EQ(b.GetStateIndex(UISTATE_PUSHED | UISTATE_HOT), 6);
  auto* checked = static_cast<IUIChecked*>(b.GetInterface(L"UIChecked"));
  ASSERT_NE(checked, nullptr);
  EXPECT_FALSE(checked->SetCheckedAndGet(false));
  EXPECT_EQ(b.GetClass(), std::wstring(L"ButtonUI"));
  CUIImageButton image;
  image.SetAttribute(L"size", L"33,44");
  EXPECT_EQ(image.EstimateSize(SIZE{0, 0}).cx, 33);
  EXPECT_EQ(image.GetClass(), std::wstring(L"ImageButtonUI"));
  CUIAutoFixedButton autoFixed;
  EXPECT_EQ(autoFixed.EstimateSize(SIZE{0, 0}).cx, 1);  // no manager yet
}

}  // namespace
