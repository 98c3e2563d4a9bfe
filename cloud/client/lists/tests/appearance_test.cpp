// The simple list's appearance: search words marked in names, the row background strip
// cut from the skin, icon size and column setters, the placeholder tile, and the timers
// and hover of the running list (repaint countdowns, the corner fade, auto-scroll while
// banding, cell tooltips, the hand over link columns).
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "list_test_support.h"
#include "lists/list_messages.h"
#include "lists/simple_list.h"
#include "ui/skin_manager.h"
#include "win/text.h"

namespace {

using lists_test::EnsureApp;
using lists_test::Pump;


// A white canvas to draw texts on and read back.
struct Canvas : wwtest::Canvas {
  Canvas(int w, int h) : wwtest::Canvas(w, h) {
    Fill(RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
  }
  // Yellow pixels (the mark) between x0 and x1.
  int Yellow(int x0, int x1) const {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < h; ++y)
        if ((At(x, y) & 0xFFFFFF) == 0xFFFF00) ++n;
    return n;
  }
  int NotWhite() const {
    int n = 0;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y)
        if ((At(x, y) & 0xFFFFFF) != 0xFFFFFF) ++n;
    return n;
  }
};

// The list with the width of its cut row strip in view.
class ProbeList : public CSimpleListCtrl {
 public:
  int StripWidth() {
    CAutoLock lock(&itemLock);
    const auto it = rowSkinRects.find(0);
    return it == rowSkinRects.end() ? -1 : static_cast<int>(it->second.right - it->second.left);
  }
};

class AppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    recorder = lists_test::MakeRecordingParent(L"ListAppearanceParent", lists_test::IsListNotice, 420, 320);
    parent = recorder->hwnd;
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 5));
    list.InsertColumn(1, L"名称", 200, 0);
    list.InsertColumn(2, L"大小", 100, 1);
    list.SetDisplayMode(1);
    list.SetFileViewMode(1);
    list.SetDrawEnabled(false, false, false, false);
    for (int i = 0; i < 40; ++i) {
      CString name;
      name.Format(L"file%02d.txt", i);
      list.AddItem(i, name, CString(L"/d/") + name, false, nullptr);
    }
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    Pump();
    list.Layout(0, -1);
    list.Draw(RECT{0, 0, 400, 300});
    recorder->posted.clear();
  }
  void TearDown() override {
    list.DestroyWindow();
    recorder.reset();
  }
  std::unique_ptr<win::testing::RecordingWindow> recorder;
  HWND parent = nullptr;
  ProbeList list;
};

TEST_F(AppearanceTest, HighlightMarksEachWordsFirstFreeOccurrenceOnOneLine) {
  const CString text = L"abxxab";
  struct Case {
    std::vector<const wchar_t*> words;
    bool first, second;
  } cases[] = {
      {{L"ab"}, true, false},        // only the first occurrence
      {{L"ab", L"ab"}, true, true},  // an equal word takes the next one
      {{L"AB"}, false, false},       // words are searched as stored, in lower-cased text
      {{}, false, false},
  };
  for (const Case& c : cases) {
    list.ClearHighlightWords();
    for (const wchar_t* w : c.words) list.AddHighlightWord(w);
    Canvas canvas(200, 20);
    SIZE ab{}, abxx{};
    GetTextExtentPoint32W(canvas.dc, L"ab", 2, &ab);
    GetTextExtentPoint32W(canvas.dc, L"abxx", 4, &abxx);
    RECT r{0, 0, 200, 20};
    list.DrawHighlightedText(canvas.dc, text, &r, DT_SINGLELINE | DT_VCENTER);
    EXPECT_EQ(canvas.Yellow(0, ab.cx) > 0, c.first) << c.words.size();
    EXPECT_EQ(canvas.Yellow(abxx.cx, abxx.cx + ab.cx) > 0, c.second) << c.words.size();
    EXPECT_GT(canvas.NotWhite(), 0);  // the text itself
  }
}

TEST_F(AppearanceTest, AWrappedTextTooLongToSplitIsNotDrawnUnlessNoWordOccurs) {
  const CString longText = CString(std::wstring(1002, L'a').c_str()) + L"b";
  RECT r{0, 0, 200, 80};
  list.AddHighlightWord(L"ab");
  {
    Canvas canvas(200, 80);
    list.DrawHighlightedText(canvas.dc, longText, &r, DT_CENTER | DT_WORDBREAK);
    EXPECT_EQ(canvas.NotWhite(), 0);
  }
  {
    Canvas canvas(200, 80);
    list.DrawHighlightedText(canvas.dc, CString(std::wstring(1002, L'c').c_str()), &r, DT_CENTER | DT_WORDBREAK);
    EXPECT_GT(canvas.NotWhite(), 0);
  }
  {
    // A short wrapped name marks its word on the line that holds it.
    Canvas canvas(200, 80);
    list.DrawHighlightedText(canvas.dc, L"one two ab", &r, DT_CENTER | DT_WORDBREAK);
    EXPECT_GT(canvas.Yellow(0, 200), 0);
  }
}

TEST_F(AppearanceTest, TheRowStatesComeFromTheStripCutFromTheSkin) {
  // Six frames of one colour each; a selected row that is not the focus shows state 5.
  Gdiplus::Bitmap states(6 * 10, 22, Gdiplus::PixelFormat32bppARGB);
  const COLORREF colours[6] = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0), RGB(40, 0, 0), RGB(50, 0, 0), RGB(0, 160, 0)};
  {
    Gdiplus::Graphics g(&states);
    for (int f = 0; f < 6; ++f) {
      Gdiplus::SolidBrush b(Gdiplus::Color(255, GetRValue(colours[f]), GetGValue(colours[f]), GetBValue(colours[f])));
      g.FillRectangle(&b, f * 10, 0, 10, 22);
    }
  }
  TUIImageInfo image;
  image.pImage = &states;
  image.nFrameCount = 6;
  image.nFramesPerRow = 6;
  list.SetStatusBackgroundImage(image);
  list.SelectItem(3, true, false);
  list.SelectItem(5, true, true);  // row 5 becomes the focus; row 3 stays selected
  list.Layout(0, -1);
  list.Draw(RECT{0, 0, 400, 300});
  RECT r;
  list.GetItemRect(3, &r);
  EXPECT_EQ(GetPixel(list.GetRenderDC(), r.right - 3, (r.top + r.bottom) / 2), colours[5]);
  list.GetItemRect(5, &r);
  EXPECT_EQ(GetPixel(list.GetRenderDC(), r.right - 3, (r.top + r.bottom) / 2), colours[3]);
}

TEST_F(AppearanceTest, HidingOrShowingAColumnCutsTheRowStripToTheVisibleColumnsAtOnce) {
  Gdiplus::Bitmap states(6 * 10, 22, Gdiplus::PixelFormat32bppARGB);
  TUIImageInfo image;
  image.pImage = &states;
  image.nFrameCount = 6;
  image.nFramesPerRow = 6;
  list.SetStatusBackgroundImage(image);
  list.Layout(0, -1);
  list.Draw(RECT{0, 0, 400, 300});
  ASSERT_EQ(list.StripWidth(), 300);  // both columns
  ASSERT_EQ(list.SetColumnVisible(1, false), 1);
  EXPECT_EQ(list.StripWidth(), 200);
  ASSERT_EQ(list.SetColumnVisible(1, true), 1);
  EXPECT_EQ(list.StripWidth(), 300);
}

TEST_F(AppearanceTest, SettersRefuseAbsentColumnsAndAnUnchangedIconSizePostsNothing) {
  EXPECT_EQ(list.SetColumnTextColor(9, RGB(1, 2, 3)), 0);
  EXPECT_EQ(list.GetColumnTextColor(9), RGB(1, 1, 1));
  EXPECT_EQ(list.SetColumnTextColor(1, RGB(1, 2, 3)), 1);
  EXPECT_EQ(list.GetColumnTextColor(1), RGB(1, 2, 3));
  list.SetColumnLink(1, true);
  EXPECT_EQ(list.IsColumnLink(1), 1);
  EXPECT_EQ(list.IsColumnLink(7), 0);
  auto iconSizeNotices = [this] {
    std::vector<WPARAM> tags;
    for (const auto& p : recorder->posted)
      if (p.message == WM_LIST_ICON_SIZE_CHANGED) tags.push_back(p.wParam);
    return tags;
  };
  list.SetIconSize(48, 48, 3);  // the default
  Pump();
  EXPECT_TRUE(iconSizeNotices().empty());
  list.SetIconSize(96, 96, 3);
  Pump();
  EXPECT_EQ(iconSizeNotices(), std::vector<WPARAM>{3});
  list.ShowPlaceholderRow(true, L"上传文件");
  list.ShowPlaceholderRow(true, L"again");
  EXPECT_TRUE(list.HasPlaceholderRow());
  list.ShowPlaceholderRow(false, L"");
  EXPECT_FALSE(list.HasPlaceholderRow());
}

TEST_F(AppearanceTest, APictureOfTheListIsTheBackBufferIn32BitArgb) {
  list.SelectItem(0, true, false);
  list.Layout(0, -1);
  list.Draw(RECT{0, 0, 400, 300});
  std::unique_ptr<Gdiplus::Bitmap> shot(list.CaptureImage(1));
  ASSERT_NE(shot, nullptr);
  RECT client;
  GetClientRect(list, &client);
  EXPECT_EQ(shot->GetWidth(), static_cast<UINT>(client.right));
  EXPECT_EQ(shot->GetPixelFormat(), Gdiplus::PixelFormat32bppARGB);
  RECT r;
  list.GetItemRect(0, &r);
  Gdiplus::Color c;
  shot->GetPixel(r.right - 2, (r.top + r.bottom) / 2, &c);
  EXPECT_EQ(RGB(c.GetR(), c.GetG(), c.GetB()), GetPixel(list.GetRenderDC(), r.right - 2, (r.top + r.bottom) / 2));
}

TEST_F(AppearanceTest, RepaintCountdownsRunDownAndTheCornerFadesIn) {
  list.AddRefreshItem(L"/D/FILE01.TXT", 1);
  EXPECT_EQ(list.GetRefreshCount(L"/d/file01.txt"), 1);
  SendMessageW(list, WM_TIMER, 8891, 0);
  EXPECT_EQ(list.GetRefreshCount(L"/d/file01.txt"), 0);
  SendMessageW(list, WM_TIMER, 8891, 0);
  EXPECT_EQ(list.GetRefreshCount(L"/d/file01.txt"), -1);  // below 0: gone
  list.ShowCornerAnimation(true, 200);
  SendMessageW(list, WM_TIMER, 8893, 0);
  EXPECT_EQ(list.GetCornerAlpha(), 205);
  for (int i = 0; i < 20; ++i) SendMessageW(list, WM_TIMER, 8893, 0);
  EXPECT_EQ(list.GetCornerAlpha(), 255);
}

TEST_F(AppearanceTest, ABandHeldBelowTheListScrollsItOnTheTimer) {
  RECT last;
  list.GetItemRect(39, &last);
  ASSERT_GT(last.bottom, 300);  // the list overflows
  // A band from empty space right of the columns, dragged down.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(350, 100));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(340, 200));
  POINT below{340, 360};
  ClientToScreen(list, &below);
  SetCursorPos(below.x, below.y);
  const int before = list.GetScrollY();
  SendMessageW(list, WM_TIMER, 8889, 0);
  EXPECT_EQ(list.GetScrollY(), before + 50);
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(340, 360));
}

TEST_F(AppearanceTest, HoverShowsTheCellsTooltipAndLinkColumnsShowTheHand) {
  list.SetCellTooltip(2, 0, L"完整名称");
  RECT r;
  list.GetItemRect(2, &r);
  SendMessageW(list, WM_MOUSEHOVER, 0, MAKELPARAM(r.left + 30, (r.top + r.bottom) / 2));
  EXPECT_NE(list.GetTooltipWindow(), nullptr);
  EXPECT_EQ(list.GetTooltipText(), CString(L"完整名称"));
  // The hand shows over a link column of a row with a transfer, not of one without.
  list.SetColumnLink(1, true);
  list.SetItemProgress(2, 40);
  POINT p{r.left + 250, (r.top + r.bottom) / 2};
  POINT screen = p;
  ClientToScreen(list, &screen);
  SetCursorPos(screen.x, screen.y);
  EXPECT_EQ(SendMessageW(list, WM_SETCURSOR, reinterpret_cast<WPARAM>(static_cast<HWND>(list)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  list.GetItemRect(3, &r);
  screen = POINT{r.left + 250, (r.top + r.bottom) / 2};
  ClientToScreen(list, &screen);
  SetCursorPos(screen.x, screen.y);
  EXPECT_NE(SendMessageW(list, WM_SETCURSOR, reinterpret_cast<WPARAM>(static_cast<HWND>(list)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
}

// The default skin carries every list image; a skin without them leaves the slots empty.
TEST_F(AppearanceTest, TheDefaultSkinDressesEverySlotAndAMissingImageIsSkipped) {
  {
    CSkinManager skins;
    ASSERT_TRUE(lists_test::LoadBuiltSkin(skins));
    EXPECT_EQ(LoadListSkinImages(list, skins), 10);
    for (int slot : {kSlotRowStates, kSlotHeader, kSlotHeaderArrow, kSlotCancelBadge, kSlotProgress, kSlotCorner}) {
      const TUIImageInfo& image = list.GetSkinImage(slot);
      ASSERT_NE(image.pImage, nullptr) << slot;
      EXPECT_GT(image.pImage->GetWidth(), 0u) << slot;
    }
    EXPECT_EQ(list.GetSkinImage(kSlotRowStates).nFrameCount, 6);
    list.Layout(0, -1);
    list.Draw(RECT{0, 0, 400, 300});  // draws from every slot without a fault
    list.SetStatusBackgroundImage(TUIImageInfo{});  // the images die with the manager
    list.SetHeaderImage(TUIImageInfo{});
    list.SetHeaderArrowImage(TUIImageInfo{});
  }
  CSimpleListCtrl bare;
  CSkinManager empty;
  empty.LoadSkin(L"/nonexistent-skin-folder", L"");
  EXPECT_EQ(LoadListSkinImages(bare, empty), 0);
  EXPECT_EQ(bare.GetSkinImage(kSlotRowStates).pImage, nullptr);
}

}  // namespace
