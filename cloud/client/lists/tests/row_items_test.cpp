// Row widgets: hit order, clicks and their command, releases a label lets through,
// hover and tooltips, the group filter and what each widget draws.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "canvas.h"
#include "list_test_support.h"
#include "lists/row_items.h"

namespace {

using lists_test::EnsureApp;
using lists_test::Pump;

bool Command(UINT m) { return m == WM_COMMAND; }

// A row that records what its host asks of it.
struct RecordingRow : IUIItemParent {
  std::vector<RECT> repaints;
  std::vector<std::pair<bool, std::wstring>> tips;
  void InvalidateRect(const RECT* rect, BOOL) override { repaints.push_back(*rect); }
  void ShowToolTip(BOOL show, const std::wstring& text) override { tips.emplace_back(show != FALSE, text); }
};

// An item that counts the calls the host makes on it.
struct CountingItem : CUIItem {
  using CUIItem::CUIItem;
  int enters = 0, moves = 0, leaves = 0, downs = 0, ups = 0;
  void OnMouseEnter(UINT, int, int) override { ++enters; }
  void OnMouseMove(UINT, int, int) override { ++moves; }
  void OnMouseLeave() override { ++leaves; }
  void OnLButtonDown(UINT, int, int) override { ++downs; }
  void OnLButtonUp(UINT k, int x, int y, int* handled) override {
    ++ups;
    CUIItem::OnLButtonUp(k, x, y, handled);
  }
};

RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

template <class T>
T* Add(CUIItemHost& host, T* item, RECT r) {
  host.AddItem(item);
  item->SetRect(&r, false);
  return item;
}

// A strip of frames each filled with one colour.
std::unique_ptr<Gdiplus::Bitmap> Strip(int frameWidth, int height, const std::vector<COLORREF>& colours) {
  auto image = std::make_unique<Gdiplus::Bitmap>(frameWidth * static_cast<int>(colours.size()), height,
                                                 Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(image.get());
  for (size_t f = 0; f < colours.size(); ++f) {
    Gdiplus::SolidBrush b(Gdiplus::Color(255, GetRValue(colours[f]), GetGValue(colours[f]), GetBValue(colours[f])));
    g.FillRectangle(&b, static_cast<int>(f) * frameWidth, 0, frameWidth, height);
  }
  return image;
}

DWORD Argb(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

class RowItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    recorder = lists_test::MakeRecordingParent(L"RowItemsOwner", Command, 10, 10);
    owner = recorder->hwnd;
    host.SetOwnerWindow(owner);
    host.SetRect(0, 0, 300, 24);
  }
  void TearDown() override { recorder.reset(); }

  std::unique_ptr<win::testing::RecordingWindow> recorder;
  HWND owner = nullptr;
  RecordingRow row;
  CUIItemHost host{&row};
};

TEST_F(RowItemsTest, AClickInsideTheButtonPostsItsIdAndAReleaseOutsidePostsNothing) {
  auto* button = Add(host, new CUIItemButton(0x51003), Rect(270, 0, 294, 24));
  EXPECT_EQ(button->GetOwnerWindow(), owner);  // taken from the host when added
  ASSERT_TRUE(host.OnLButtonDown(MK_LBUTTON, 280, 10));
  EXPECT_TRUE(button->IsPressed());
  int handled = 0;
  host.OnLButtonUp(0, 100, 10, &handled);  // dragged off the button
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(handled, 1);
  EXPECT_FALSE(row.repaints.empty());  // repainted unpressed
  Pump();
  EXPECT_TRUE(recorder->posted.empty());

  host.OnLButtonDown(MK_LBUTTON, 280, 10);
  host.OnLButtonUp(0, 281, 11, &handled);
  EXPECT_EQ(host.GetCapturedItem(), nullptr);
  Pump();
  ASSERT_EQ(recorder->posted.size(), 1u);
  EXPECT_EQ(recorder->posted[0].wParam, 0x1003u);  // the low 16 bits of the id

  // A disabled button takes no press; its double click is still handled.
  button->SetEnabled(false);
  EXPECT_FALSE(host.OnLButtonDown(MK_LBUTTON, 280, 10));
  handled = 0;
  host.OnLButtonDblClk(MK_LBUTTON, 280, 10, &handled);
  EXPECT_EQ(handled, 1);
}

TEST_F(RowItemsTest, LaterItemsLieOnTopAndTheFirstOfAnIdIsFound) {
  auto* under = Add(host, new CUIItemLabel(7), Rect(0, 0, 100, 24));
  auto* over = Add(host, new CUIItemImage(7), Rect(50, 0, 80, 24));
  EXPECT_EQ(host.FindItem(7), under);
  EXPECT_EQ(host.ItemFromPoint(60, 5), over);
  EXPECT_EQ(host.ItemFromPoint(20, 5), under);
  over->SetVisible(false, false);
  EXPECT_EQ(host.ItemFromPoint(60, 5), under);
  EXPECT_EQ(host.ItemFromPoint(200, 5), nullptr);

  // Both of the same id are drawn.
  over->SetVisible(true, false);
  auto blue = Strip(30, 24, {RGB(0, 0, 255)});
  over->SetImage(blue.get(), false);
  under->SetText(L"", DT_SINGLELINE, false);
  wwtest::Canvas canvas(300, 24);
  canvas.Fill(RGB(255, 255, 255));
  host.Draw(canvas.dc);
  EXPECT_EQ(canvas.At(60, 10), Argb(RGB(0, 0, 255)));

  // The group filter: an item counts when the filter is -1, matches, or the item's is -1.
  under->SetGroup(1);
  over->SetGroup(2);
  host.SetGroupFilter(1);
  EXPECT_EQ(host.ItemFromPoint(60, 5), under);
  over->SetGroup(-1);
  EXPECT_EQ(host.ItemFromPoint(60, 5), over);
  host.RemoveAll(true);
  EXPECT_EQ(host.GetCount(), 0);
  EXPECT_EQ(host.FindItem(7), nullptr);
}

TEST_F(RowItemsTest, ReleasesOnLabelsAndImagesAreLeftToTheRow) {
  Add(host, new CUIItemLabel(1), Rect(0, 0, 100, 24));
  Add(host, new CUIItemImage(2), Rect(100, 0, 130, 24));
  Add(host, new CUIItem(3), Rect(130, 0, 160, 24));
  struct Case {
    int x;
    int handled;
  } cases[] = {{50, 0}, {110, 0}, {140, 1}};
  for (const Case& c : cases) {
    int handled = 0;
    ASSERT_TRUE(host.OnLButtonDown(MK_LBUTTON, c.x, 5));
    host.OnLButtonUp(0, c.x, 5, &handled);
    EXPECT_EQ(handled, c.handled) << c.x;
    handled = 0;
    host.OnLButtonDblClk(MK_LBUTTON, c.x, 5, &handled);
    EXPECT_EQ(handled, c.handled) << c.x;
  }
  Pump();
  EXPECT_TRUE(recorder->posted.empty());
}

TEST_F(RowItemsTest, HoverMakesTheButtonHotAndShowsItsTipWhileEnabled) {
  auto* button = Add(host, new CUIItemButton(1003), Rect(270, 0, 294, 24));
  button->SetToolTip(L"删除");
  Add(host, new CUIItemLabel(1001), Rect(0, 0, 200, 24));
  host.OnMouseMove(0, 280, 10);
  EXPECT_TRUE(button->IsHot());
  EXPECT_EQ(host.GetHotItem(), button);
  ASSERT_EQ(row.tips.size(), 1u);
  EXPECT_TRUE(row.tips[0].first);
  EXPECT_EQ(row.tips[0].second, L"删除");
  host.OnMouseMove(0, 100, 10);  // onto the label: the button cools, the tip hides
  EXPECT_FALSE(button->IsHot());
  ASSERT_EQ(row.tips.size(), 2u);
  EXPECT_FALSE(row.tips[1].first);
  host.OnMouseMove(0, 250, 10);  // nothing under the point
  EXPECT_EQ(host.GetHotItem(), nullptr);

  row.tips.clear();
  button->SetEnabled(false);
  host.OnMouseMove(0, 280, 10);
  EXPECT_TRUE(row.tips.empty());  // a disabled button's tip is empty, so none is shown
}

TEST_F(RowItemsTest, LeavingTellsTheHotAndCapturedItemOnceEach) {
  auto* a = Add(host, new CountingItem(1), Rect(0, 0, 50, 24));
  auto* b = Add(host, new CountingItem(2), Rect(50, 0, 100, 24));
  host.OnMouseMove(0, 10, 5);
  host.OnMouseMove(0, 11, 5);
  EXPECT_EQ(a->enters, 1);
  EXPECT_EQ(a->moves, 1);
  host.OnLButtonDown(MK_LBUTTON, 12, 5);
  host.OnMouseLeave();  // hot and captured are the same item
  EXPECT_EQ(a->leaves, 1);
  host.OnMouseMove(0, 60, 5);
  host.OnLButtonDown(MK_LBUTTON, 12, 5);  // captured a, hot b
  host.OnMouseLeave();
  EXPECT_EQ(a->leaves, 2);
  EXPECT_EQ(b->leaves, 1);
  int handled = 0;
  host.OnLButtonUp(0, 12, 5, &handled);  // nothing captured any more
  EXPECT_EQ(a->ups, 0);
}

TEST_F(RowItemsTest, TheButtonDrawsTheFrameOfItsState) {
  const COLORREF normal = RGB(200, 0, 0), hot = RGB(0, 200, 0), pressed = RGB(0, 0, 200), off = RGB(90, 90, 90);
  auto strip = Strip(10, 10, {normal, hot, pressed, off});
  auto* button = Add(host, new CUIItemButton(1), Rect(20, 0, 40, 20));
  button->SetImage(strip.get(), 4, false);
  button->SetAlignment(CUIItemButton::kAlignCentre, false);
  auto draw = [&] {
    wwtest::Canvas canvas(60, 24);
    canvas.Fill(RGB(255, 255, 255));
    host.Draw(canvas.dc);
    // Centred: the 10 x 10 frame sits at (25, 5).
    EXPECT_EQ(canvas.At(24, 10), Argb(RGB(255, 255, 255)));
    return canvas.At(30, 10);
  };
  EXPECT_EQ(draw(), Argb(normal));
  host.OnMouseMove(0, 30, 10);
  EXPECT_EQ(draw(), Argb(hot));
  host.OnLButtonDown(MK_LBUTTON, 30, 10);
  EXPECT_EQ(draw(), Argb(pressed));
  button->SetEnabled(false);
  EXPECT_EQ(draw(), Argb(off));
}

TEST_F(RowItemsTest, ImageDrawModes) {
  // A 20 x 10 picture: left half red, right half green.
  auto image = Strip(10, 10, {RGB(255, 0, 0), RGB(0, 255, 0)});
  auto* item = Add(host, new CUIItemImage(1), Rect(0, 0, 40, 20));
  item->SetImage(image.get(), false);
  const DWORD white = Argb(RGB(255, 255, 255)), red = Argb(RGB(255, 0, 0)), green = Argb(RGB(0, 255, 0));
  struct Case {
    int mode, maxWidth;
    DWORD at5x5, at15x5, at30x15;
  } cases[] = {
      {CUIItemImage::kStretch, 0, red, red, green},       // 40 x 20: red to x 20
      {CUIItemImage::kNatural, 0, red, green, white},     // 20 x 10 at the corner
      {CUIItemImage::kLeftPart, 12, red, white, white},   // 12 pixels wide
      {CUIItemImage::kLeftPart, 0, white, white, white},  // nothing
      {7, 0, white, white, white},                        // an unknown mode draws nothing
  };
  for (const Case& c : cases) {
    item->SetDrawMode(c.mode);
    item->SetMaxWidth(c.maxWidth);
    wwtest::Canvas canvas(60, 24);
    canvas.Fill(RGB(255, 255, 255));
    host.Draw(canvas.dc);
    EXPECT_EQ(canvas.At(5, 5), c.at5x5) << c.mode;
    EXPECT_EQ(canvas.At(15, 5), c.at15x5) << c.mode;
    EXPECT_EQ(canvas.At(30, 15), c.at30x15) << c.mode;
  }
}

}  // namespace
