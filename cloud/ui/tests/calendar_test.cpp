/*
 * Drives a calendar with dates and simulated mouse presses, then reads back its cells and the
 * notifications it sent. The fixture places a fresh calendar in the host window for each test.
 * Tests set a date first and clear the log afterwards where only the mouse's effects count. The
 * expected cells follow from where the 1st of the month falls in the grid.
 */
#include "ui/calendar.h"

#include "extra_controls_host.h"

using namespace uitest;

namespace {

class CalendarTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    cal = Place(new CUICalendar(), RECT{0, 0, 200, 200});
  }
  // Index i runs from 0 to 41 through six rows of seven, so i % 7 is the weekday column, with
  // Sunday as 0.
  CUICalendarElement* Day(int i) const { return cal->GetCell(CUICalendar::kFirstDayCell + i); }
  // Presses and releases the mouse at the centre of a cell, the release moved by (dx, dy).
  void Click(CUICalendarElement* cell, int dx = 0, int dy = 0) {
    const RECT r = cell->GetPos();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    Send(cell, EventButtonDown, x, y);
    Send(cell, EventButtonUp, x + dx, y + dy);
  }
  CUICalendar* cal = nullptr;
};

}  // namespace

TEST_F(CalendarTest, MonthGridsStartOnTheSundayBeforeTheFirst) {
  struct Case {
    int year, month;
    const wchar_t* firstCell;
    int firstKind;
    const wchar_t* lastCell;
    int lastKind;
    int firstOfMonthIndex;
  } cases[] = {
      // June 2014 begins on a Sunday: the whole week before is shown.
      {2014, 6, L"25", UICAL_PREV_DAY, L"5", UICAL_NEXT_DAY, 7},
      {2014, 12, L"30", UICAL_PREV_DAY, L"10", UICAL_NEXT_DAY, 1},
      {2015, 1, L"28", UICAL_PREV_DAY, L"7", UICAL_NEXT_DAY, 4},
      {2016, 2, L"31", UICAL_PREV_DAY, L"12", UICAL_NEXT_DAY, 1},
  };
  // Traced for December 2014: the 1st sits at 1, the 31st at 31 and 1 January at 32, so cell 41
  // shows the 10th.
  for (const Case& c : cases) {
    cal->SetDate(c.year, c.month, 1);
    SCOPED_TRACE(c.year * 100 + c.month);
    EXPECT_EQ(Day(0)->GetText(), c.firstCell);
    EXPECT_EQ(Day(0)->GetKind(), c.firstKind);
    EXPECT_EQ(Day(41)->GetText(), c.lastCell);
    EXPECT_EQ(Day(41)->GetKind(), c.lastKind);
    EXPECT_EQ(Day(c.firstOfMonthIndex)->GetText(), L"1");
    EXPECT_EQ(Day(c.firstOfMonthIndex)->GetKind(), UICAL_DAY);
    // There is a cell before the 1st even when the month begins on a Sunday, as the 1st is then at
    // 7, not 0.
    EXPECT_EQ(Day(c.firstOfMonthIndex - 1)->GetKind(), UICAL_PREV_DAY);
  }
  cal->SetDate(2014, 6, 15);
  EXPECT_TRUE(Day(21)->IsSelected());
  EXPECT_EQ(Day(21)->GetText(), L"15");
  EXPECT_EQ(cal->GetCell(1)->GetText(), L"2014年6月");
  EXPECT_EQ(cal->GetCell(3)->GetText(), L"日");
  EXPECT_EQ(cal->GetCell(9)->GetText(), L"六");
}

TEST_F(CalendarTest, ClickingADaySelectsItOnceAndReportsTheClick) {
  cal->SetDate(2014, 6, 15);
  log.Clear();
  Click(Day(10));  // 4 June
  std::vector<Seen> told;  // focus moves aside
  for (const Seen& s : log.seen)
    if (s.type != NotifySetFocus && s.type != NotifyKillFocus) told.push_back(s);
  ASSERT_EQ(told.size(), 3u);
  // The day cell itself sends the first notification; the calendar sends the other two, the click
  // last.
  EXPECT_EQ(told[0].type, NotifyItemSelect);
  EXPECT_EQ(told[0].sender, Day(10));
  EXPECT_EQ(told[1].type, NotifySelectionChanged);
  EXPECT_EQ(told[1].sender, cal);
  EXPECT_EQ(told[2].type, NotifyClick);
  EXPECT_EQ(told[2].sender, cal);
  EXPECT_TRUE(Day(10)->IsSelected());
  EXPECT_FALSE(Day(21)->IsSelected());
  EXPECT_EQ(cal->GetDay(), 4);
}

TEST_F(CalendarTest, NeighbouringDaysAndArrowsTurnTheMonth) {
  cal->SetDate(2014, 6, 15);
  // 1 June is at 7 and May has 31 days, so 6 is 31 May and 5 is 30 May.
  Click(Day(5));  // 30 May
  EXPECT_EQ(cal->GetMonth(), 5);
  EXPECT_EQ(cal->GetSelectedItem()->GetText(), L"30");
  EXPECT_EQ(cal->GetSelectedItem()->GetKind(), UICAL_DAY);

  cal->SetDate(2014, 1, 10);
  Click(cal->GetCell(0));  // previous-month button
  EXPECT_EQ(cal->GetYear(), 2013);
  EXPECT_EQ(cal->GetMonth(), 12);
  Click(cal->GetCell(2));
  Click(cal->GetCell(2));
  EXPECT_EQ(cal->GetYear(), 2014);
  EXPECT_EQ(cal->GetMonth(), 2);
  EXPECT_EQ(cal->GetSelectedItem()->GetText(), L"1");  // the arrows ask for day 1
}

TEST_F(CalendarTest, ReleaseFarFromThePressOnlyClearsThePressedLook) {
  cal->SetDate(2014, 6, 15);
  log.Clear();
  const RECT r = Day(12)->GetPos();
  Send(Day(12), EventButtonDown, r.left + 1, r.top + 1);
  EXPECT_NE(Day(12)->GetState() & UISTATE_PUSHED, 0u);
  // Seven pixels to the right of the press, at the same height, is already too far to count as a
  // click.
  Send(Day(12), EventButtonUp, r.left + 8, r.top + 1);
  EXPECT_EQ(Day(12)->GetState() & (UISTATE_PUSHED | UISTATE_CAPTURED), 0u);
  // The whole log must be empty, focus moves included, unlike the filtered list in the click test.
  EXPECT_TRUE(log.seen.empty());
  EXPECT_TRUE(Day(21)->IsSelected());
}

TEST_F(CalendarTest, DatesBeforeTheEpochLeaveTheCellsAlone) {
  cal->SetDate(1960, 3, 4);
  EXPECT_EQ(cal->GetYear(), 1960);
  EXPECT_EQ(cal->GetMonth(), 3);
  // Blank text proves something only on a calendar that has had no valid date before, which SetUp
  // provides.
  EXPECT_TRUE(Day(0)->GetText().IsEmpty());
  EXPECT_TRUE(cal->GetCell(1)->GetText().IsEmpty());
  EXPECT_EQ(cal->GetSelectedItem(), nullptr);
}
