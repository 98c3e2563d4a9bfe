// A container paints only the children that meet the paint rectangle, and a list, which
// keeps a record of where it put its rows, does not even look at the others: a paint
// over a few rows of a long list visits those rows (and the children it did not place),
// and paints exactly what the walk over every child paints, pixel for pixel and in the
// same order.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "list_test_support.h"
#include "ui/list_control.h"
#include "ui/list_element.h"
#include "ui/render.h"

using namespace listtest;

namespace {

// What the rows saw during one paint: which rows were looked at and which painted, in
// order.
struct PaintLog {
  bool on = false;
  std::set<int> visited;
  std::vector<int> painted;
};

class LoggedRow : public CUIListTextElement {
 public:
  LoggedRow(PaintLog& log, int tag) : m_log(log), m_tag(tag) {}
  bool IsVisible() const override {
    if (m_log.on) m_log.visited.insert(m_tag);
    return CUIListTextElement::IsVisible();
  }
  void DoPaint(HDC dc, const RECT& paint) override {
    if (m_log.on) m_log.painted.push_back(m_tag);
    CUIListTextElement::DoPaint(dc, paint);
  }

 private:
  PaintLog& m_log;
  int m_tag;
};

// A child that is not a text row (the list does not place it): a filled box.
class LoggedBox : public CUIControl {
 public:
  LoggedBox(PaintLog& log, int tag) : m_log(log), m_tag(tag) {}
  LPCWSTR GetClass() const override { return L"LoggedBoxUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoPaint(HDC dc, const RECT&) override {
    if (m_log.on) m_log.painted.push_back(m_tag);
    CUIRender::DrawColor(dc, m_pManager, m_rcItem, RGB(200, 30, 30));
  }

 private:
  PaintLog& m_log;
  int m_tag;
};

// The list, able to paint the way a plain container does: every child looked at.
class WalkList : public CUIList {
 public:
  bool walkAll = false;

 protected:
  bool ChildrenToPaint(const RECT& area, std::vector<int>& out) const override {
    return !walkAll && CUIList::ChildrenToPaint(area, out);
  }
};

constexpr RECT kListRect{10, 10, 330, 270};

class ContainerPaintTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    list = new WalkList();
    list->SetID(3);
    root->Add(list);
    bg = MakeStrip(1, 8, 8);
    zebra = MakeStrip(2, 8, 8);
    list->SetListBkImage(StripInfo(bg.get(), 1));
    list->SetItemBkImage(StripInfo(zebra.get(), 2));
    list->SetShowHeader(true);
    list->AddColumn(L"Name", 160);
    list->AddColumn(L"Size", 120);
  }
  // Rows with text; every seventh row is taller, so that the rows' edges fall unevenly.
  void AddRows(int count) {
    list->SetRedraw(false);
    for (int i = 0; i < count; ++i) {
      auto* row = new LoggedRow(log, i);
      row->SetText(0, (L"row " + std::to_wstring(i)).c_str());
      row->SetText(1, std::to_wstring(i * 7).c_str());
      list->Add(row);
      row->SetItemHeight(i % 7 == 3 ? 31 : 22);
    }
    list->SetRedraw(true);
    list->SetPos(kListRect);
  }
  CUIListTextElement* Row(int i) { return static_cast<CUIListTextElement*>(list->GetItemAt(i)); }

  // One paint of the list over the rectangle onto a white canvas: its pixels, with
  // what the rows logged.
  std::vector<DWORD> Paint(Surface& canvas, const RECT& dirty, bool walkAll) {
    CUIRender::DrawColor(canvas.dc, &host->pm, RECT{0, 0, 400, 300}, RGB(255, 255, 255));
    list->walkAll = walkAll;
    log = PaintLog{};
    log.on = true;
    const int saved = SaveDC(canvas.dc);
    list->DoPaint(canvas.dc, dirty);
    RestoreDC(canvas.dc, saved);
    log.on = false;
    list->walkAll = false;
    return canvas.Pixels();
  }

  WalkList* list = nullptr;
  PaintLog log;
  std::unique_ptr<Gdiplus::Bitmap> bg, zebra;
};

}  // namespace

// A paint over two to four rows of a 10,000-row list, at the top and scrolled into it:
// only the rows that meet the rectangle are looked at, and they are the ones painted.
TEST_F(ContainerPaintTest, PaintOfAFewRowsLooksOnlyAtThoseRows) {
  AddRows(10000);
  for (int pos : {0, 110000, 110013, 2000}) {
    list->SetScrollPos(pos);
    const RECT dirty{40, 100, 200, 160};
    Surface canvas(400, 300);
    Paint(canvas, dirty, false);
    // The rows meeting the rectangle, found by looking at every row's place.
    std::vector<int> meeting;
    for (int i = 0; i < list->GetCount(); ++i) {
      const RECT r = Row(i)->GetPos();
      RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
      if (::IntersectRect(&a, &r, &dirty) && ::IntersectRect(&b, &r, &kListRect)) meeting.push_back(i);
    }
    ASSERT_GE(meeting.size(), 2u) << pos;
    EXPECT_LE(meeting.size(), 4u) << pos;
    EXPECT_EQ(log.painted, meeting) << pos;
    EXPECT_EQ(log.visited, std::set<int>(meeting.begin(), meeting.end())) << pos;
  }
}

// The rows painted, their order and every pixel are those of the walk over all
// children, for list and icon views, with and without the header, with child padding
// (also overlapping rows, and rows going up the list) and row spans, over rectangles
// cutting through rows, at positions reached by scrolling, with a hidden row, a row
// shown again without a new arrangement, a child the list does not place lying across
// the rows, rows changed while updates are off, a scroll or a resize while the list was
// hidden, and content that shrinks while the list is scrolled to its end.
TEST_F(ContainerPaintTest, PaintsWhatTheWalkOverEveryChildPaints) {
  struct Case {
    int show;
    bool header;
    int padding;
    RECT span;
  };
  const Case cases[] = {
      {UILIST_SHOW_LIST, true, 0, RECT{0, 0, 0, 0}},  {UILIST_SHOW_LIST, true, 3, RECT{4, 2, 6, 2}},
      {UILIST_SHOW_LIST, false, 5, RECT{1, 7, 1, 0}}, {UILIST_SHOW_ICON, true, 4, RECT{3, 3, 3, 3}},
      {UILIST_SHOW_ICON, false, 0, RECT{0, 0, 0, 0}},
      {UILIST_SHOW_LIST, false, -5, RECT{2, 0, 2, 0}},  // rows overlap, still in order
      {UILIST_SHOW_LIST, true, -30, RECT{0, 0, 0, 0}},  // each row above the one before
  };
  const RECT dirties[] = {
      RECT{0, 0, 400, 300},      // the whole window
      RECT{50, 47, 180, 80},     // cuts rows (and the header) at both ends
      RECT{12, 131, 329, 132},   // one line
      RECT{200, 250, 360, 290},  // over the list's bottom edge
      RECT{5, 5, 15, 300},       // the list's left edge only
      RECT{340, 0, 400, 300},    // beside the list
  };
  const int positions[] = {0, 7, 40, 400, 1234, 999999, 13, 0};
  int caseNo = 0;
  for (const Case& c : cases) {
    list->RemoveAll();
    list->SetShowType(c.show);
    list->SetShowHeader(c.header);
    list->SetChildPadding(c.padding);
    list->SetSpanSize(c.span.left, c.span.top, c.span.right, c.span.bottom);
    AddRows(300);
    auto* box = new LoggedBox(log, -1);
    list->Add(box);
    list->SetNeedRefresh();
    Surface walked(400, 300), run(400, 300);
    auto compare = [&](const std::string& where) {
      for (const RECT& dirty : dirties) {
        const std::string at = where + " dirty " + std::to_string(dirty.left) + "," + std::to_string(dirty.top) + " case " +
                               std::to_string(caseNo);
        const std::vector<DWORD> expected = Paint(walked, dirty, true);
        const std::vector<int> expectedOrder = log.painted;
        const std::vector<DWORD> got = Paint(run, dirty, false);
        EXPECT_EQ(log.painted, expectedOrder) << at;
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(got == expected) << at;
      }
    };
    for (int pos : positions) {
      list->SetScrollPos(pos);
      box->SetPos(RECT{kListRect.left + 30, kListRect.top + 60, kListRect.left + 90, kListRect.top + 75});
      compare("scrolled to " + std::to_string(pos));
    }
    // A row hidden and the list arranged again, then shown straight away: it stands
    // where it was, over the rows now placed there.
    list->SetScrollPos(0);
    CUIControl* hidden = list->GetItemAt(2);
    list->SetItemVisible(2, false);
    list->SetNeedRefresh();
    hidden->SetVisible(true);
    compare("row shown again");
    list->SetItemVisible(2, true);
    list->SetNeedRefresh();
    // A row taken out and another put in while updates are off: the children changed
    // since the rows were placed.
    list->SetScrollPos(300);
    list->SetRedraw(false);
    list->RemoveAt(0);
    auto* late = new LoggedRow(log, 1000);
    late->SetText(0, L"late");
    list->Add(late);
    compare("children changed without an arrangement");
    list->SetRedraw(true);
    // Scrolled while hidden: the rows stay where they were until the list is arranged.
    list->SetVisible(false);
    list->SetScrollPos(list->GetScrollPos() + 50);
    list->SetVisible(true);
    compare("scrolled while hidden");
    list->SetNeedRefresh();
    // Made taller while hidden: rows a scroll left out of the old view, just below it,
    // now stand in it.
    list->SetScrollPos(list->GetScrollPos() - 100);
    list->SetVisible(false);
    list->SetPos(RECT{kListRect.left, kListRect.top, kListRect.right, kListRect.bottom + 25});
    list->SetVisible(true);
    compare("resized while hidden");
    list->SetPos(kListRect);
    // Rows removed at the end while the list is scrolled to the bottom: the content
    // shrinks, so the scroll bar takes the position back after the rows were placed.
    list->SetScrollPos(999999);
    const int bottom = list->GetScrollPos();
    for (int i = 299; i >= 200; --i) list->RemoveAt(i);
    if (c.padding >= 0) {  // rows going up the list do not scroll
      EXPECT_LT(list->GetScrollPos(), bottom) << caseNo;
    }
    compare("content shrunk at the bottom");
    list->SetScrollPos(list->GetScrollPos() - 10);
    compare("scrolled after the content shrank");
    ++caseNo;
  }
}
