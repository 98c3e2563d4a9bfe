#include "ui/vscrollbar.h"

#include "extra_controls_host.h"

using namespace uitest;

namespace {

// A container that records the scroll events its bar sends.
class ScrollProbe : public CUIContainer {
 public:
  void DoEvent(TEventUI& e) override {
    if (e.Type == EventVScroll) codes.push_back(static_cast<int>(e.wParam));
  }
  std::vector<int> codes;
};

class VScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    skin = SolidBitmap(40, 90);  // four 10-pixel columns, six 15-pixel rows
    bar = new CUIVScrollBar();
    probe.Add(bar);
    bar->SetImage(skin.get());
    bar->SetPos(RECT{0, 0, 10, 200});
  }
  std::unique_ptr<Gdiplus::Bitmap> skin;
  ScrollProbe probe;
  CUIVScrollBar* bar = nullptr;
};

}  // namespace

TEST_F(VScrollBarTest, ThumbKeepsAUsableLengthOnLongRanges) {
  EXPECT_EQ(bar->GetPartSize().cx, 10);
  EXPECT_EQ(bar->GetPartSize().cy, 15);
  bar->SetRange(0, 100000);
  bar->SetPageSize(10);
  RECT thumb = bar->GetThumbRect();
  EXPECT_EQ(thumb.bottom - thumb.top, 30);  // twice the arrow height beats 20
  EXPECT_EQ(thumb.top, 15);
  bar->SetPos(100000);
  EXPECT_EQ(bar->GetThumbRect().bottom, 185);

  // Without arrows the thumb is at least 20 pixels and reaches both edges.
  bar->SetShowArrows(false);
  bar->SetImage(skin.get());
  EXPECT_EQ(bar->GetPartSize().cy, 0);
  thumb = bar->GetThumbRect();
  EXPECT_EQ(thumb.bottom - thumb.top, 20);
  EXPECT_EQ(thumb.bottom, 200);
  bar->SetPos(0);
  EXPECT_EQ(bar->GetThumbRect().top, 0);
}

TEST_F(VScrollBarTest, HoldingTheTrackPagesOnEveryRepeatUntilRelease) {
  bar->SetRange(0, 1000);
  bar->SetPageSize(100);
  Send(bar, EventButtonDown, 5, 150);  // below the thumb
  EXPECT_EQ(bar->GetScrollPos(), 100);
  for (int i = 0; i < 5; ++i) Send(bar, EventTimer, 0, 0, CUIVScrollBar::kRepeatTimer);
  EXPECT_EQ(bar->GetScrollPos(), 600);  // the thumb passed under the pointer; paging went on
  EXPECT_EQ(probe.codes, (std::vector<int>{3, 3, 3, 3, 3, 3}));
  Send(bar, EventButtonUp, 5, 150);
  Send(bar, EventTimer, 0, 0, CUIVScrollBar::kRepeatTimer);
  EXPECT_EQ(probe.codes.size(), 6u);
  // Arrows and wheel move by the line size.
  bar->SetLineSize(7);
  Send(bar, EventButtonDown, 5, 3);
  Send(bar, EventButtonUp, 5, 3);
  Send(bar, EventScrollWheel, 5, 100, 1);
  EXPECT_EQ(bar->GetScrollPos(), 600);
  EXPECT_EQ(probe.codes.back(), 1);
}

TEST_F(VScrollBarTest, DraggingTheThumbMapsItsTravelOntoTheRange) {
  bar->SetRange(0, 200);
  bar->SetPageSize(50);  // thumb 170 * 50 / 200 = 42.5 pixels
  const RECT thumb = bar->GetThumbRect();
  Send(bar, EventButtonDown, 5, thumb.top + 5);
  EXPECT_TRUE(probe.codes.empty());  // a press on the thumb sends nothing
  const int room = 170 - (thumb.bottom - thumb.top);
  Send(bar, EventMouseMove, 5, thumb.top + 5 + room / 2);
  EXPECT_NEAR(bar->GetScrollPos(), 75, 1);
  Send(bar, EventMouseMove, 5, 400);
  EXPECT_EQ(bar->GetScrollPos(), 150);  // limited to maximum - page
  EXPECT_EQ(probe.codes, (std::vector<int>{4, 4}));
}

TEST(VScrollBar, OutsideAContainerInputIsIgnored) {
  EnsureUiTestApp();
  CUIVScrollBar bar;
  bar.SetPos(RECT{0, 0, 10, 100});
  bar.SetRange(0, 100);
  Send(&bar, EventButtonDown, 5, 95);
  EXPECT_EQ(bar.GetScrollPos(), 0);
  EXPECT_EQ(std::wstring(bar.GetClass()), L"SliderCtrlUI");
}

TEST_F(VScrollBarTest, PaintsEachPartFromItsRowAndStateColumn) {
  // Six rows of 15 pixels, each its own colour; the hot column darker.
  const COLORREF rows[6] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200),
                            RGB(200, 200, 0), RGB(0, 200, 200), RGB(200, 0, 200)};
  Gdiplus::Bitmap grid(40, 90);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 40; ++x) {
      const COLORREF c = rows[y / 15];
      const BYTE k = x / 10 == 1 ? 2 : 1;
      grid.SetPixel(x, y, Gdiplus::Color(255, GetRValue(c) / k, GetGValue(c) / k, GetBValue(c) / k));
    }
  bar->SetImage(&grid);
  bar->SetRange(0, 100);
  bar->SetPageSize(20);
  bar->SetPos(40);
  Canvas canvas(10, 200);
  bar->DoPaint(canvas.dc, RECT{0, 0, 10, 200});
  const RECT thumb = bar->GetThumbRect();
  EXPECT_EQ(canvas.At(5, 5), rows[0]);                       // up arrow
  EXPECT_EQ(canvas.At(5, 195), rows[1]);                     // down arrow
  EXPECT_EQ(canvas.At(5, thumb.top - 3), rows[2]);           // track above
  EXPECT_EQ(canvas.At(5, thumb.bottom + 3), rows[2]);        // track below
  EXPECT_EQ(canvas.At(5, thumb.top + 1), rows[3]);           // top cap
  EXPECT_EQ(canvas.At(5, (thumb.top + thumb.bottom) / 2), rows[4]);  // grip in the middle
  // Hot parts take the next column.
  Send(bar, EventMouseMove, 5, 3);
  Canvas hot(10, 200);
  bar->DoPaint(hot.dc, RECT{0, 0, 10, 200});
  EXPECT_EQ(hot.At(5, 5), RGB(100, 0, 0));
}
