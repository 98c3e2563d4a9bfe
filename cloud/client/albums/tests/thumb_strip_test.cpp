// The thumbnail strip: cells that fit and centre, the current cell and its page, paging,
// hovering and clicks, and what each cell shows.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "albums/thumb_strip.h"
#include "canvas.h"
#include "ui/paint_manager.h"
#include "ui_test_support.h"

using namespace skydesk;

namespace {

class Notes : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override { got.push_back({msg.Type, static_cast<int>(msg.wParam), static_cast<int>(msg.lParam)}); }
  struct Note {
    int type, wParam, lParam;
    bool operator==(const Note&) const = default;
  };
  std::vector<Note> got;
};

std::vector<std::wstring> Keys(int n) {
  std::vector<std::wstring> keys;
  for (int i = 0; i < n; ++i) keys.push_back(L"k" + std::to_wstring(i));
  return keys;
}

class ThumbStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    strip.SetManager(&pm, nullptr);
    pm.AddNotifier(&notes);
  }
  void TearDown() override { pm.RemoveNotifier(&notes); }
  CUIPaintManager pm;
  Notes notes;
  CImageThumbList strip;
};

TEST_F(ThumbStripTest, TheCellsThatFitAreCentred) {
  strip.SetPos(RECT{0, 0, 300, 65});
  EXPECT_EQ(strip.GetVisibleCount(), 4);
  EXPECT_EQ(strip.GetPos().left, 5);  // (300 mod 75 + 10) / 2 on each side
  EXPECT_EQ(strip.GetPos().right, 295);
  strip.SetPos(RECT{100, 0, 430, 65});  // 330: 4 cells, 30 + 10 split
  EXPECT_EQ(strip.GetVisibleCount(), 4);
  EXPECT_EQ(strip.GetPos().left, 120);
}

// An item's cell is where the page puts it; items off the page (before it, after it, past
// the list) have none, so drawing one of them again asks for nothing.
TEST_F(ThumbStripTest, AnItemsCellFollowsThePage) {
  strip.SetPos(RECT{0, 0, 300, 65});  // four cells from x 5
  strip.SetItems(Keys(6));
  ASSERT_TRUE(strip.ScrollPage(false));  // the page starts at item 4
  const struct {
    int index;
    RECT cell;
  } cases[] = {{4, {5, 0, 70, 65}}, {5, {80, 0, 145, 65}}, {3, {0, 0, 0, 0}}, {6, {0, 0, 0, 0}}, {-1, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    const RECT got = strip.GetCellRect(c.index);
    EXPECT_TRUE(EqualRect(&got, &c.cell)) << c.index << ": " << got.left << "," << got.right;
  }
}

TEST_F(ThumbStripTest, TheCurrentPictureMovesThePageAndTellsTheOwner) {
  strip.SetPos(RECT{0, 0, 300, 65});
  strip.SetItems(Keys(10));
  EXPECT_FALSE(strip.SetCurSel(0));  // already current
  EXPECT_FALSE(strip.SetCurSel(10));
  EXPECT_FALSE(strip.SetCurSel(-1));
  EXPECT_TRUE(notes.got.empty());
  EXPECT_TRUE(strip.SetCurSel(5));  // off the page: the page starts there
  EXPECT_EQ(strip.GetFirstVisible(), 5);
  EXPECT_EQ(notes.got.back(), (Notes::Note{27, 5, 0}));
  EXPECT_TRUE(strip.SetCurSel(8));  // on the page: it stays
  EXPECT_EQ(strip.GetFirstVisible(), 5);

  // Forward from 8 of 10 with 4 shown goes to the last item, not past it.
  strip.SetCurSel(1);
  ASSERT_TRUE(strip.SetCurSel(8));
  EXPECT_EQ(strip.GetFirstVisible(), 8);
  EXPECT_TRUE(strip.ScrollPage(false));
  EXPECT_EQ(strip.GetFirstVisible(), 9);
  EXPECT_EQ(notes.got.back().type, 29);
  EXPECT_FALSE(strip.ScrollPage(false));  // already at the last one
  EXPECT_FALSE(strip.CanScroll(false));
  EXPECT_TRUE(strip.CanScroll(true));
  EXPECT_TRUE(strip.ScrollPage(true));
  EXPECT_EQ(strip.GetFirstVisible(), 5);
  EXPECT_TRUE(strip.ScrollPage(true));
  EXPECT_EQ(strip.GetFirstVisible(), 1);
  EXPECT_TRUE(strip.ScrollPage(true));
  EXPECT_EQ(strip.GetFirstVisible(), 0);  // not below 0
  EXPECT_FALSE(strip.ScrollPage(true));

  // Stepping: the page follows the current picture.
  strip.SetCurSel(3);
  EXPECT_TRUE(strip.Next());
  EXPECT_EQ(strip.GetCurSel(), 4);
  EXPECT_TRUE(strip.IsCurrentVisible());
  EXPECT_TRUE(strip.Prev());
  EXPECT_EQ(strip.GetCurSel(), 3);
  strip.SetCurSel(1);
  EXPECT_FALSE(strip.Prev());  // now at 0
  EXPECT_EQ(strip.GetCurSel(), 0);
}

TEST_F(ThumbStripTest, ClicksAndHoverFindTheCellUnderThePoint) {
  strip.SetPos(RECT{0, 0, 300, 65});
  strip.SetItems(Keys(10));
  TEventUI e;
  e.Type = EventButtonDown;
  e.ptMouse = POINT{5 + 2 * 75 + 30, 20};  // the third cell
  strip.DoEvent(e);
  EXPECT_EQ(strip.GetCurSel(), 2);
  e.ptMouse = POINT{2, 20};  // left of the cells
  strip.DoEvent(e);
  EXPECT_EQ(strip.GetCurSel(), 2);
  e.Type = EventMouseMove;
  e.ptMouse = POINT{5 + 75 + 1, 20};
  strip.DoEvent(e);
  EXPECT_EQ(strip.GetHotItem(), 1);
  e.ptMouse = POINT{5 + 4 * 75, 20};  // past the last of the four cells
  strip.DoEvent(e);
  EXPECT_EQ(strip.GetHotItem(), -1);
  e.Type = EventMouseLeave;
  strip.SetHotItem(3);
  strip.DoEvent(e);
  EXPECT_EQ(strip.GetHotItem(), -1);
}

TEST_F(ThumbStripTest, AListOfOtherKeysIsTakenEvenWhenAsLong) {
  strip.SetItems(Keys(3));
  const std::vector<std::wstring> other{L"x", L"y", L"z"};
  strip.SetItems(other);
  EXPECT_EQ(strip.GetItems(), other);
}

class Thumbs : public CImageThumbList::Delegate {
 public:
  Gdiplus::Image* GetThumbImage(const std::wstring& key) override {
    auto it = images.find(key);
    return it == images.end() ? nullptr : it->second.get();
  }
  std::map<std::wstring, std::unique_ptr<Gdiplus::Bitmap>> images;
};

std::unique_ptr<Gdiplus::Bitmap> Solid(Gdiplus::ARGB argb) {
  auto b = std::make_unique<Gdiplus::Bitmap>(16, 16, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) b->SetPixel(x, y, Gdiplus::Color(argb));
  return b;
}

TEST_F(ThumbStripTest, OnlyTheCurrentAndTheHoveredCellsShowUnmasked) {
  wwtest::Canvas canvas(310, 70);
  strip.SetPos(RECT{0, 0, 300, 65});
  strip.SetItems(Keys(4));
  Thumbs thumbs;
  thumbs.images[L"k0"] = Solid(0xFFFF0000);
  thumbs.images[L"k1"] = Solid(0xFFFF0000);
  thumbs.images[L"k2"] = Solid(0xFFFF0000);  // k3 has none and there is no default: empty
  strip.SetDelegate(&thumbs);
  auto mask = Solid(0xFF0000FF), highlight = Solid(0xFF00FF00);
  TUIImageInfo maskInfo, highlightInfo;
  maskInfo.pImage = mask.get();
  highlightInfo.pImage = highlight.get();
  strip.SetImages(maskInfo, highlightInfo, TUIImageInfo{});
  strip.SetCurSel(1);
  strip.SetHotItem(2);
  strip.DoPaint(canvas.dc, RECT{0, 0, 310, 70});
  auto at = [&](int cell) { return canvas.At(5 + cell * 75 + 30, 30) & 0xFFFFFF; };
  EXPECT_EQ(at(0), 0x0000FFu);  // masked
  EXPECT_EQ(at(1), 0x00FF00u);  // current: highlighted
  EXPECT_EQ(at(2), 0xFF0000u);  // hovered: the picture itself
  EXPECT_EQ(at(3), 0x000000u);  // no picture yet: left empty
}

}  // namespace
