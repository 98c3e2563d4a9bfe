// The framed dialog base: frame controls by style, the caption band, the window region,
// the text helpers and the label row.
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/com_skin_dialog.h"
#include "dialogs_test_support.h"
#include "dialogs/skin_defaults.h"
#include "ui/dialog_layout.h"
#include "ui/ui_theme.h"

namespace {

// Tests the framed base through a small subclass whose one variable is the frame style. Make
// creates it, StandardStart brings it to 420 by 200, and the tests read back control places,
// images, hit tests, painted pixels and the window region. The skin is shared state set through a
// static call, so a test that swaps in an empty local manager sets the default one again
// afterwards. Dialogs are made with Create and destroyed by the test, without a modal run.
class Framed : public CComSkinDialog {
 public:
  explicit Framed(int style = 1) : CComSkinDialog(100, nullptr), style_(style) {}
  int GetFrameStyle() override { return style_; }
  BOOL OnInitDialog() override {
    // Names CSkinDialog and not the direct base, so an initialisation in CComSkinDialog would be
    // passed over; StandardStart then sets up the frame and the size.
    CSkinDialog::OnInitDialog();
    StandardStart(420, 200, false);
    return TRUE;
  }
  void Notify(TNotifyUI&) override {}
  int style_;
};

// The default position is away from the screen origin, so window and screen coordinates differ and
// a mix-up of the two shows. The 100 by 100 size gives way to 420 by 200 during initialisation.
std::unique_ptr<Framed> Make(int style, int x = 200, int y = 150) {
  auto dlg = std::make_unique<Framed>(style);
  EXPECT_NE(dlg->Create(nullptr, L"framed", WS_POPUP, 0, x, y, 100, 100), nullptr);
  return dlg;
}

}  // namespace

TEST(ComSkinDialog, FrameControlsSitAtTheirPlacesWithTheDefaultMargins) {
  dlgtest::UseDefaultSkin();
  auto dlg = Make(1);
  // The margin is 6 on both sides: the content runs from 6 to 420 - 6 = 414.
  const RECT c = dlg->GetContentRect();
  EXPECT_EQ(c.left, 6);
  EXPECT_EQ(c.right, 414);
  const RECT title = dlgtest::PosOf(*dlg, CComSkinDialog::kFrameTitle);
  EXPECT_EQ(title.left, 40);                    // 40 pixels from the window's left edge
  // That is 414 - 90 = 324; reckoned from the content's width of 408 it would be 318.
  EXPECT_EQ(title.right - title.left, 414 - 90);  // the content's right edge, not its width
  EXPECT_EQ(title.bottom - title.top, 22);
  EXPECT_EQ(dlg->GetControl(CComSkinDialog::kFrameTitle)->GetText(), L"设置");
  const RECT icon = dlgtest::PosOf(*dlg, CComSkinDialog::kFrameIcon);
  EXPECT_EQ(icon.left, 21);
  EXPECT_EQ(icon.top, 16);
  EXPECT_EQ(dlgtest::PosOf(*dlg, CComSkinDialog::kFrameClose).left, 414 - 30);
  EXPECT_FALSE(dlg->GetControl(CComSkinDialog::kFrameMinimize)->IsVisible());
  EXPECT_EQ(dlg->GetFrameImageName(), L"bg_messagebox_frame.png");
  EXPECT_EQ(dlg->GetRootLayout()->GetBkImageCount(), 1);
  auto* close = dynamic_cast<CUIButton*>(dlg->GetControl(CComSkinDialog::kFrameClose));
  ASSERT_NE(close, nullptr);
  EXPECT_NE(close->GetImage().pImage, nullptr);
  EXPECT_EQ(close->GetImage().nFrameCount, 4);
  DestroyWindow(dlg->GetHWND());
}

TEST(ComSkinDialog, EachFrameStyleHasItsImageBoxAndControls) {
  dlgtest::UseDefaultSkin();
  // One row for each style: the frame image, the box that goes with it, and whether the frame has
  // its controls and drags. Style 3 is the one row with false, and style 7 the one with a
  // different box.
  const struct {
    int style;
    const wchar_t* image;
    RECT box;
    bool controls;
  } cases[] = {{1, L"bg_messagebox_frame.png", {20, 50, 20, 60}, true},
               {2, L"bg_messagebox_frame2.png", {20, 50, 20, 60}, true},
               {3, L"bg_messagebox_frame3.png", {20, 50, 20, 60}, false},
               {7, L"bg_common_frame.png", {20, 110, 20, 50}, true}};
  for (const auto& c : cases) {
    auto dlg = Make(c.style);
    EXPECT_EQ(dlg->GetFrameImageName(), c.image) << c.style;
    const RECT box = dlg->GetFrameStyleBox();
    EXPECT_TRUE(EqualRect(&box, &c.box)) << c.style;
    EXPECT_EQ(dlg->GetRootLayout()->GetBkImageCount(), 1) << c.style;
    // Both sides are truth values, so the one line demands the four controls for styles 1, 2 and 7
    // and their absence for style 3.
    for (int id : {8000, 8001, 8002, 8003}) EXPECT_EQ(dlg->GetControl(id) != nullptr, c.controls) << c.style << id;
    // The top band drags the dialog, except its right 70 pixels and under style 3.
    RECT wr{0, 0, 0, 0};
    GetWindowRect(dlg->GetHWND(), &wr);
    // WM_NCHITTEST carries screen coordinates, so the window's origin is added: with the window at
    // 200, x = 100 is asked as 300.
    auto hit = [&](int x, int y) {
      return SendMessageW(dlg->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(wr.left + x, wr.top + y));
    };
    EXPECT_EQ(hit(100, 20) == HTCAPTION, c.controls) << c.style;
    // The drag band ends at 420 - 70 = 350, so 360 lies in the part kept free for the buttons. The
    // next check, at y = 60, lies below the band.
    EXPECT_NE(hit(420 - 60, 20), HTCAPTION) << c.style;
    EXPECT_NE(hit(100, 60), HTCAPTION) << c.style;
    DestroyWindow(dlg->GetHWND());
  }
}

TEST(ComSkinDialog, AMissingFrameImageLeavesThePlainFillAndTheControls) {
  EnsureUiTestApp();
  // This manager lives on the stack while the dialogs hold its address, so the default skin has to
  // be set again before the test returns.
  CSkinManager empty;
  empty.LoadSkin(L"/nonexistent-skin-folder", L"");
  CComSkinDialog::SetSkin(&empty);
  auto dlg = Make(1);
  EXPECT_EQ(dlg->GetRootLayout()->GetBkImageCount(), 0);
  EXPECT_NE(dlg->GetControl(CComSkinDialog::kFrameClose), nullptr);
  // No hole where the picture would be: the window is filled with the layout's plain colour.
  ShowWindow(dlg->GetHWND(), SW_SHOWNOACTIVATE);
  // This only marks the window for painting; the Pump that follows paints it, and the pixels can
  // be read after that.
  InvalidateRect(dlg->GetHWND(), nullptr, FALSE);
  Pump();
  // Converted to a format with an alpha channel, so that the comparison also demands full opacity
  // and not just white.
  const QImage surface = win::SurfaceOf(dlg->GetHWND()).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(surface.isNull());
  for (const QPoint p : {QPoint(210, 120), QPoint(30, 180), QPoint(400, 60)})
    EXPECT_EQ(surface.pixel(p), qRgba(0xFF, 0xFF, 0xFF, 0xFF)) << p.x() << "," << p.y();
  // Without the mask image the window keeps the 7-pixel inset region.
  dlg->SetFrameBitmap(L"backup_photo\\dlg_backup_mask.png", 20, 20, 20, 24, 0);
  // GetWindowRgn copies into a region that must already exist, hence the empty one made here,
  // which the test owns and deletes. It returns 0 for a window that has no region.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(dlg->GetHWND(), rgn), 0);
  RECT box{0, 0, 0, 0};
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box.left, 7);
  EXPECT_EQ(box.top, 7);
  // The inset comes off each side: 420 - 7 = 413 here and 200 - 7 = 193 at the bottom.
  EXPECT_EQ(box.right, 420 - 7);
  EXPECT_EQ(box.bottom, 200 - 7);
  DeleteObject(rgn);
  DestroyWindow(dlg->GetHWND());
  dlgtest::UseDefaultSkin();
}

TEST(ComSkinDialog, TextHelpersChangeOnlyWhatExists) {
  dlgtest::UseDefaultSkin();
  auto dlg = Make(1);
  CUIButton* button = dlg->AddButton(50, 20, 100, 100, 124, L"OK");
  dlg->SetControlText(51, L"nobody");  // no such control: nothing happens
  EXPECT_EQ(dlg->SetButtonTextStyles(51, L"com_dlg_btn1_n"), nullptr);
  EXPECT_EQ(dlg->SetButtonTextStyles(50, L"com_dlg_btn2_n"), button);
  TUIFontInfo normal;
  ASSERT_TRUE(dlgtest::DefaultSkin().GetFont(L"com_dlg_btn2_n", normal));
  // One style name was given, so all four button states must have its colour.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(button->GetTextStyleOf(i).crText, normal.crText) << i;
  TUIFontInfo focus;
  ASSERT_TRUE(dlgtest::DefaultSkin().GetFont(L"com_dlg_btn1_f", focus));
  // The second name goes to state 1. The third is empty, and state 2 shows the normal style's
  // colour.
  dlg->SetButtonTextStyles(50, L"com_dlg_btn2_n", L"com_dlg_btn1_f", L"");
  EXPECT_EQ(button->GetTextStyleOf(1).crText, focus.crText);
  EXPECT_EQ(button->GetTextStyleOf(2).crText, normal.crText);
  // A skin without the normal style (nor a default one) changes nothing.
  CSkinManager empty;
  empty.LoadSkin(L"/nonexistent-skin-folder", L"");
  // The skin is looked up when a helper is called, not kept from the dialog's creation, so the
  // open dialog meets the empty skin in the next call.
  CComSkinDialog::SetSkin(&empty);
  dlg->SetButtonTextStyles(50, L"com_dlg_btn2_n", L"com_dlg_btn2_n");
  dlgtest::UseDefaultSkin();
  // Still the colour from the earlier call: had the failed lookup been applied, state 1 would have
  // lost it.
  EXPECT_EQ(button->GetTextStyleOf(1).crText, focus.crText);
  EXPECT_EQ(dlg->SetLabelFont(50, L"com_dlg_gray"), nullptr);  // not a label
  DestroyWindow(dlg->GetHWND());
}

TEST(ComSkinDialog, ALabelRowFollowsTheFirstAndIsCutAtItsParent) {
  dlgtest::UseDefaultSkin();
  auto dlg = Make(1);
  CUILabel* a = dlg->AddLabel(60, 20, 60, 60, 80, L"first");
  CUILabel* b = dlg->AddLabel(61, 0, 0, 10, 10, L"second one");
  // 200 characters are wider than what is left of the 420 pixels, which forces the cut at the
  // edge.
  CUILabel* c = dlg->AddLabel(62, 0, 0, 10, 10, std::wstring(200, L'x').c_str());
  CUILabel* d = dlg->AddLabel(63, 0, 0, 10, 10, L"outside");
  // The labels 61, 62 and 63 were added with the same rectangle, so this one also serves to show
  // at the end that label 63 was never moved.
  const RECT before = b->GetPos();
  dlg->LayoutLabelRow({});
  const RECT unchanged = b->GetPos();
  EXPECT_TRUE(EqualRect(&before, &unchanged));
  dlg->LayoutLabelRow({60, 61, 62, 63});
  // Measured with the label's own font, so the expected places hold whatever font the machine
  // supplies.
  const SIZE wa = a->MeasureText(L"first");
  EXPECT_EQ(a->GetPos().left, 20);
  EXPECT_EQ(a->GetPos().right, 20 + wa.cx);
  EXPECT_EQ(b->GetPos().left, a->GetPos().right);
  // The row takes its top from the first label: this one started at 0.
  EXPECT_EQ(b->GetPos().top, 60);
  EXPECT_EQ(c->GetPos().left, b->GetPos().right);
  EXPECT_EQ(c->GetPos().right, 420);  // cut at the parent's right edge
  const RECT last = d->GetPos();
  EXPECT_TRUE(EqualRect(&last, &before));  // wholly outside: the row stopped
  DestroyWindow(dlg->GetHWND());
}

TEST(ComSkinDialog, SkinDefaultsReachTheFrameworkOnlyWhenTheSkinHasThem) {
  dlgtest::UseDefaultSkin();
  ApplyControlSkinDefaults();
  TUIImageInfo check;
  ASSERT_TRUE(dlgtest::DefaultSkin().GetImage(L"checkbox.png", check));
  // Compares pointers: the default must be the very image the skin holds, not one that looks
  // alike.
  EXPECT_EQ(GetDefaultCheckBoxImage().pImage, check.pImage);
  EXPECT_EQ(GetDefaultCheckBoxImage().nFrameCount, 8);
  EXPECT_NE(GetDefaultComboImage().pImage, nullptr);
  // A skin without them leaves the defaults as they were.
  CSkinManager empty;
  empty.LoadSkin(L"/nonexistent-skin-folder", L"");
  CComSkinDialog::SetSkin(&empty);
  ApplyControlSkinDefaults();
  ApplyMessageBoxSkinDefaults();
  // The empty skin found no image, and the pointer set from the default skin must have survived
  // both calls.
  EXPECT_EQ(GetDefaultCheckBoxImage().pImage, check.pImage);
  dlgtest::UseDefaultSkin();
  ApplyMessageBoxSkinDefaults();
  EXPECT_EQ(StartupGdiplus(), 1);
  EXPECT_EQ(ShutdownGdiplus(), 1);
}
