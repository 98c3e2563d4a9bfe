/*
 * Opens and closes a combo box's drop-down list by mouse, keyboard and code, and checks the
 * selection, the notifications and the painted picture. The fixture places a box with three rows.
 * Key messages go straight to the list's own window, and closing may take several rounds of
 * messages, so tests call WaitClosed before they look at the result or open the list again.
 */
#include "ui/combo.h"

#include "extra_controls_host.h"
#include "ui/dropdown_wnd.h"
#include "win/window.h"

#include <QImage>

using namespace uitest;

namespace {

class ComboTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    combo = Place(new CUIComboBox(), RECT{10, 10, 210, 34});
    // The box's ID shows up in the IDs of its rows: row 1 of box 7 is expected to have 71.
    combo->SetID(7);
    for (int i = 0; i < 3; ++i) combo->AddItem(i, kNames[i]);
  }
  void WaitClosed() {
    // Gives up after ten rounds and reports nothing, so a list that stays open shows up only in
    // the caller's later checks.
    for (int i = 0; i < 10 && combo->GetDropDownWindow() != nullptr; ++i) Pump();
  }
  // Notifications other than focus moves.
  std::vector<Seen> Told() const {
    // Hot-on and hot-off notifications are dropped as well, so that mouse hovering cannot upset
    // the exact counts.
    std::vector<Seen> out;
    for (const Seen& s : log.seen)
      if (s.type != NotifySetFocus && s.type != NotifyKillFocus && s.type != NotifyHotOn && s.type != NotifyHotOff)
        out.push_back(s);
    return out;
  }
  static constexpr const wchar_t* kNames[3] = {L"Apple", L"Banana", L"Cherry"};
  CUIComboBox* combo = nullptr;
};

}  // namespace

TEST_F(ComboTest, ItemsAreNamedAndNumberedAndAnEmptyTextIsASeparator) {
  combo->AddItem(3, L"");
  ASSERT_EQ(combo->GetCount(), 4);
  EXPECT_EQ(combo->GetItemAt(1)->GetName(), L"1");
  EXPECT_EQ(combo->GetItemAt(1)->GetID(), 71u);
  EXPECT_FALSE(combo->GetItemAt(3)->IsEnabled());
  EXPECT_FALSE(combo->GetItemAt(0)->IsFocusable());
  // Selecting by code changes the text and tells nobody.
  EXPECT_TRUE(combo->SelectItem(2));
  EXPECT_EQ(combo->GetText(), L"Cherry");
  EXPECT_EQ(combo->GetBoxText(), L"Cherry");
  EXPECT_TRUE(Told().empty());
}

TEST_F(ComboTest, ListIsAtMost200PixelsHighPlusTheInsets) {
  combo->SetItemHeight(50);
  for (int i = 3; i < 10; ++i) combo->AddItem(i, L"more");  // ten rows of 50
  combo->SetSpanSize(2, 3, 4, 5);
  // The box spans 10 to 210 across and ends at 34. Left is 10 - 2 = 8 and the width 200 + 2 + 4 =
  // 206. The rows need 500 pixels but get 200, and the insets 3 and 5 make 208.
  const RECT r = combo->GetListRect();
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.top, 29);
  EXPECT_EQ(r.right - r.left, 206);
  EXPECT_EQ(r.bottom - r.top, 208);
  CUIComboBox empty;
  EXPECT_EQ(empty.GetListRect().bottom, 0);
}

TEST_F(ComboTest, ReadOnlyOpensOnAnyClickEditableOnlyOnTheArrow) {
  // The box's right edge is at 210, so x = 200 hits the arrow and x = 30 the text part.
  struct Case {
    bool readOnly;
    int x;
    bool opens;
  } cases[] = {{true, 30, true}, {false, 30, false}, {false, 200, true}};
  for (const Case& c : cases) {
    combo->SetReadOnly(c.readOnly);
    log.Clear();
    Send(combo, EventButtonDown, c.x, 20);
    Send(combo, EventButtonUp, c.x, 20);
    EXPECT_EQ(combo->GetDropDownWindow() != nullptr, c.opens) << c.readOnly << " at " << c.x;
    EXPECT_EQ(log.Count(NotifyDropDown), c.opens ? 1 : 0);
    EXPECT_EQ(log.Count(NotifyClick), 1);
    // The list must be gone and the focus dropped before the next case, or its open list would be
    // mistaken for one the next click opened.
    if (HWND h = combo->GetDropDownWindow()) SendMessageW(h, WM_KEYDOWN, VK_RETURN, 0);
    WaitClosed();
    pm().SetFocus(nullptr);
    Pump();
  }
  combo->SetVisible(false);
  EXPECT_FALSE(combo->Activate());
}

TEST_F(ComboTest, ClosingTheListReportsTheSelectionEvenAfterEscape) {
  combo->SetReadOnly(true);
  combo->SelectItem(1);
  ASSERT_TRUE(combo->Activate());
  HWND h = combo->GetDropDownWindow();
  ASSERT_NE(h, nullptr);
  SendMessageW(h, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(combo->GetCurSel(), 2);
  // Cleared after the arrow key, so the two notifications counted below come from closing the
  // list.
  log.Clear();
  SendMessageW(h, WM_KEYDOWN, VK_ESCAPE, 0);
  WaitClosed();
  // The Down key had already moved the selection to 2; Escape puts back the row selected when the
  // list opened, and that row is what gets reported.
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetText(), L"Banana");
  const std::vector<Seen> told = Told();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].type, NotifyItemSelect);
  EXPECT_EQ(told[0].sender, combo->GetItemAt(1));
  EXPECT_EQ(told[1].type, NotifySelectionChanged);
  EXPECT_EQ(told[1].sender, combo);
  EXPECT_EQ(combo->GetArrowState() & (UISTATE_PUSHED | UISTATE_CAPTURED), 0u);

  // Enter keeps the row reached with the keys.
  ASSERT_TRUE(combo->Activate());
  // Fetched again because the earlier handle belonged to the list that has closed.
  h = combo->GetDropDownWindow();
  SendMessageW(h, WM_KEYDOWN, VK_UP, 0);
  SendMessageW(h, WM_KEYDOWN, VK_RETURN, 0);
  WaitClosed();
  EXPECT_EQ(combo->GetText(), L"Apple");
}

TEST_F(ComboTest, TypingInTheEditableBoxOpensTheList) {
  pm().SetFocus(combo);
  // The edit window is asked for after the focus is set, since the typed character has to go to
  // it.
  HWND edit = combo->GetEditWindow();
  ASSERT_NE(edit, nullptr);
  SendMessageW(edit, WM_CHAR, L'B', 0);
  EXPECT_EQ(combo->GetBoxText(), L"B");
  EXPECT_EQ(log.Count(NotifyTextChanged), 1);
  EXPECT_NE(combo->GetDropDownWindow(), nullptr);
  EXPECT_EQ(combo->GetKeyForwardWindow(), combo->GetDropDownWindow());
}

TEST_F(ComboTest, ABoxDestroyedWithItsListOpenTellsNobody) {
  combo->SetReadOnly(true);
  combo->SelectItem(0);
  ASSERT_TRUE(combo->Activate());
  // The handle is kept in a local because the box can no longer be asked for it once it is
  // removed.
  HWND h = combo->GetDropDownWindow();
  ASSERT_NE(h, nullptr);
  log.Clear();
  root->Remove(combo);  // the container deletes it
  Pump();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(log.Count(NotifyItemSelect), 0);
  EXPECT_EQ(log.Count(NotifySelectionChanged), 0);
}

// The drop-down is a layered window: its picture starts transparent, so only the list
// background and the rows show (the pop-up was an opaque black box around its rows).
TEST_F(ComboTest, TheDropDownPictureIsTransparentOutsideItsBackgroundImage) {
  Gdiplus::Bitmap bg(8, 8, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bg.SetPixel(x, y, Gdiplus::Color(255, 250, 251, 252));
  combo->SetReadOnly(true);
  ASSERT_TRUE(combo->Activate());
  HWND drop = combo->GetDropDownWindow();
  ASSERT_NE(drop, nullptr);
  Pump();
  QImage shown = win::SurfaceOf(drop);
  ASSERT_FALSE(shown.isNull());
  // The point is taken from the first opening and used again for the second, so both lists need
  // the same size for it to mean the same spot.
  const QPoint empty(shown.width() - 2, shown.height() - 2);  // below the last row's text
  EXPECT_EQ(qAlpha(shown.pixel(empty)), 0);
  SendMessageW(drop, WM_KEYDOWN, VK_ESCAPE, 0);
  WaitClosed();

  TUIImageInfo image;
  // The image info points to bg without owning it, so the bitmap has to outlive the list that
  // paints it.
  image.pImage = &bg;
  image.nFrameCount = 1;
  image.rcStyleBox = RECT{2, 2, 2, 2};
  combo->SetListBkImage(image);
  ASSERT_TRUE(combo->Activate());
  drop = combo->GetDropDownWindow();
  ASSERT_NE(drop, nullptr);
  Pump();
  shown = win::SurfaceOf(drop);
  // Every pixel of the bitmap has the same opaque colour, so the expected value holds however the
  // image is stretched.
  EXPECT_EQ(shown.pixel(empty), qRgba(250, 251, 252, 255));
  SendMessageW(drop, WM_KEYDOWN, VK_ESCAPE, 0);
  WaitClosed();
}
