#include "ui/calendar.h"

#include <cstdlib>
#include <ctime>

#include "ui/paint_manager.h"
#include "ui/render.h"

namespace {

const wchar_t* const kWeekdays[7] = {L"日", L"一", L"二", L"三", L"四", L"五", L"六"};
constexpr const wchar_t* kYearWord = L"年";
constexpr const wchar_t* kMonthWord = L"月";

bool IsDayKind(int kind) { return kind >= UICAL_PREV_DAY && kind <= UICAL_NEXT_DAY; }
bool IsPassiveKind(int kind) { return kind == UICAL_TITLE || kind == UICAL_WEEKDAY; }

// One image whose width holds four state columns, centred at natural size.
void DrawStateImage(HDC dc, const RECT& rc, const TUIImageInfo& image, int column) {
  if (image.pImage == nullptr) return;
  TUIImageInfo four = image;
  four.nFrameCount = 4;
  four.nFramesPerRow = 4;
  CUIRender::DrawImageFrameDC(dc, rc, four, column, UIDRAW_CENTER);
}

}  // namespace

// ---- cells ----

LPVOID CUICalendarElement::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"CalendarItem") == 0) return static_cast<IUICalendarItem*>(this);
  return CUIControl::GetInterface(name);
}

void CUICalendarElement::SetOwner(CUIControl* owner) {
  m_pOwner = owner != nullptr ? static_cast<IUICalendarOwner*>(owner->GetInterface(L"CalendarOwner")) : nullptr;
}

void CUICalendarElement::Select(bool select) {
  if (!IsEnabled() || m_bSelected == select) return;
  m_bSelected = select;
  if (select && m_pOwner != nullptr) m_pOwner->SelectItem(this);
  Invalidate();
}

SIZE CUICalendarElement::EstimateSize(SIZE) {
  const int font = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight : 12;
  return SIZE{80, font + 15};
}

void CUICalendarElement::DoEvent(TEventUI& event) {
  const bool inside = ::PtInRect(&m_rcItem, event.ptMouse) != FALSE;
  switch (event.Type) {
    case EventButtonDown:
      if (inside && IsEnabled()) {
        m_ptPress = event.ptMouse;
        if (IsPassiveKind(m_nKind)) return;
        m_uState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      break;
    case EventButtonUp:
      if (IsEnabled()) {
        if (IsPassiveKind(m_nKind)) return;
        if ((m_uState & UISTATE_CAPTURED) != 0) {
          m_uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
          Invalidate();
          const bool still = std::abs(event.ptMouse.x - m_ptPress.x) <= 5 && std::abs(event.ptMouse.y - m_ptPress.y) <= 5;
          if (inside && still && m_pOwner != nullptr) {
            Select(true);
            const int day = IsDayKind(m_nKind) ? static_cast<int>(wcstol(m_sText, nullptr, 10)) : 1;
            // The owner refills the cells; keep what this event still needs.
            IUICalendarOwner* owner = m_pOwner;
            const int kind = m_nKind;
            if (kind == UICAL_PREV_BUTTON || kind == UICAL_PREV_DAY) {
              owner->PrevMonth(day);
            } else if (kind == UICAL_NEXT_BUTTON || kind == UICAL_NEXT_DAY) {
              owner->NextMonth(day);
            } else if (kind == UICAL_DAY) {
              owner->SetDay(day);
              auto* calendar = dynamic_cast<CUICalendar*>(m_pParent);
              if (m_pManager != nullptr && calendar != nullptr) m_pManager->SendNotify(calendar, NotifyClick);
            }
          }
        }
      }
      break;
    case EventMouseEnter:
      if (!IsPassiveKind(m_nKind)) {
        m_uState |= UISTATE_HOT;
        Invalidate();
      }
      break;
    case EventMouseLeave:
      if (!IsPassiveKind(m_nKind)) {
        m_uState &= ~(UISTATE_HOT | UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
      }
      break;
    default: break;
  }
  if (m_pOwner != nullptr) m_pOwner->DoEvent(event);
  else CUIControl::DoEvent(event);
}

void CUICalendarElement::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  DrawItem(dc);
}

void CUICalendarElement::DrawItem(HDC dc) {
  TUICalendarStyle* style = m_pOwner != nullptr ? m_pOwner->GetStyle() : nullptr;
  if (style == nullptr) return;
  UINT state = m_uState;
  if (m_bFocused) state |= UISTATE_FOCUSED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  if (m_bSelected) state |= UISTATE_PUSHED;
  const int column = GetStateIndex(state);
  const TUIFontInfo* text = nullptr;
  const int pick = (state & UISTATE_PUSHED) != 0 ? 2 : (state & UISTATE_HOT) != 0 ? 1 : 0;
  switch (m_nKind) {
    case UICAL_PREV_BUTTON: DrawStateImage(dc, m_rcItem, style->prevButtonImage, column); break;
    case UICAL_NEXT_BUTTON: DrawStateImage(dc, m_rcItem, style->nextButtonImage, column); break;
    case UICAL_TITLE: text = &style->titleStyle; break;
    case UICAL_WEEKDAY: text = &style->weekStyle; break;
    case UICAL_PREV_DAY:
      DrawStateImage(dc, m_rcItem, style->prevDayBkImage, column);
      text = &style->prevStyles[pick];
      break;
    case UICAL_DAY:
      DrawStateImage(dc, m_rcItem, style->dayBkImage, column);
      text = m_bToday ? &style->todayStyles[pick] : &style->dayStyles[pick];
      break;
    case UICAL_NEXT_DAY:
      DrawStateImage(dc, m_rcItem, style->nextDayBkImage, column);
      text = &style->nextStyles[pick];
      break;
    default: break;
  }
  if (text == nullptr) text = &style->dayStyles[0];
  if (m_sText.IsEmpty()) return;
  RECT rc = m_rcItem;
  CUIRender::DrawStyledText(dc, rc, m_sText, *text, m_uTextFormat | DT_SINGLELINE, false, m_pManager);
}

// ---- calendar ----

CUICalendar::CUICalendar() {
  m_iChildPadding = 5;
  m_bScrollBarEnabled = false;
}

CUICalendar::~CUICalendar() = default;

LPVOID CUICalendar::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"CalendarOwner") == 0) return static_cast<IUICalendarOwner*>(this);
  return CUIContainer::GetInterface(name);
}

CUICalendarElement* CUICalendar::GetCell(int index) const {
  return index >= 0 && index < m_items.GetSize() ? static_cast<CUICalendarElement*>(m_items.GetAt(index)) : nullptr;
}

void CUICalendar::EnsureCells() {
  while (m_items.GetSize() < kCellCount) {
    auto* cell = new CUICalendarElement();
    const int index = m_items.GetSize();
    if (index == 0) cell->SetKind(UICAL_PREV_BUTTON);
    else if (index == 1) cell->SetKind(UICAL_TITLE);
    else if (index == 2) cell->SetKind(UICAL_NEXT_BUTTON);
    else if (index < kFirstDayCell) cell->SetKind(UICAL_WEEKDAY);
    else cell->SetKind(UICAL_DAY);
    Add(cell);
    cell->SetOwner(this);
  }
}

void CUICalendar::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  EnsureCells();
  const TUICalendarStyle& s = m_style;
  const int x0 = rc.left + s.insetLeft, y0 = rc.top + s.insetTop, x1 = rc.right - s.insetRight;
  auto place = [&](int index, RECT r) {
    CUIControl* c = m_items.GetAt(index);
    if (c->IsVisible()) c->SetPos(r);
  };
  place(0, RECT{x0, y0, x0 + 40, y0 + s.headerHeight});
  m_items.GetAt(0)->SetText(L"<");
  place(1, RECT{x0 + 40, y0, x1 - 40, y0 + s.headerHeight});
  place(2, RECT{x1 - 40, y0, x1, y0 + s.headerHeight});
  m_items.GetAt(2)->SetText(L">");
  for (int c = 0; c < 7; ++c) {
    const int x = x0 + s.columnGap + c * (s.cellWidth + s.columnGap);
    const int y = y0 + s.headerHeight;
    place(3 + c, RECT{x, y, x + s.cellWidth, y + s.weekHeight});
    m_items.GetAt(3 + c)->SetText(kWeekdays[c]);
  }
  for (int i = 0; i < 42; ++i) {
    const int c = i % 7, r = i / 7;
    const int x = x0 + s.columnGap + c * (s.cellWidth + s.columnGap);
    const int y = y0 + s.headerHeight + s.weekHeight + r * (s.cellHeight + s.rowGap);
    place(kFirstDayCell + i, RECT{x, y, x + s.cellWidth, y + s.cellHeight});
  }
}

void CUICalendar::SetDate(int year, int month, int day) {
  m_nYear = year;
  m_nMonth = month;
  m_nDay = day;
  EnsureCells();
  std::tm first{};
  first.tm_year = year - 1900;
  first.tm_mon = month - 1;
  first.tm_mday = 1;
  first.tm_hour = 12;  // noon keeps day steps clear of daylight-saving changes
  first.tm_isdst = -1;
  const std::time_t t = std::mktime(&first);
  // Dates before 1970 are not represented, as with the system's conversion.
  if (t == static_cast<std::time_t>(-1) || t < 0) return;
  std::tm cur = first;
  do {
    cur.tm_mday -= 1;
    std::mktime(&cur);
  } while (cur.tm_wday != 0);
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const int shown = year * 12 + (month - 1);
  CUICalendarElement* toSelect = nullptr;
  for (int i = 0; i < 42; ++i) {
    CUICalendarElement* cell = GetCell(kFirstDayCell + i);
    wchar_t text[8];
    swprintf(text, 8, L"%d", cur.tm_mday);
    cell->SetText(text);
    const int at = (cur.tm_year + 1900) * 12 + cur.tm_mon;
    cell->SetKind(at < shown ? UICAL_PREV_DAY : at > shown ? UICAL_NEXT_DAY : UICAL_DAY);
    cell->SetToday(cur.tm_year == today.tm_year && cur.tm_mon == today.tm_mon && cur.tm_mday == today.tm_mday);
    if (cell->GetKind() == UICAL_DAY && cur.tm_mday == day) toSelect = cell;
    cur.tm_mday += 1;
    std::mktime(&cur);
  }
  if (toSelect != nullptr) SelectItem(toSelect);
  wchar_t title[64];
  swprintf(title, 64, L"%d%ls%d%ls", year, kYearWord, month, kMonthWord);
  GetCell(1)->SetText(title);
  Invalidate();
}

void CUICalendar::SelectItem(CUICalendarElement* cell) {
  if (cell == m_pSelected) return;
  if (m_pSelected != nullptr) {
    m_pSelected->SetSelectedFlag(false);
    m_pSelected->Invalidate();
  }
  m_pSelected = cell;
  if (cell == nullptr) return;
  cell->SetSelectedFlag(true);
  cell->SetFocus();
  if (m_pManager != nullptr) {
    m_pManager->SendNotify(cell, NotifyItemSelect);
    m_pManager->SendNotify(this, NotifySelectionChanged);
  }
  Invalidate();
}

void CUICalendar::PrevMonth(int day) {
  int y = m_nYear, m = m_nMonth - 1;
  if (m < 1) {
    m = 12;
    --y;
  }
  SetDate(y, m, day);
}

void CUICalendar::NextMonth(int day) {
  int y = m_nYear, m = m_nMonth + 1;
  if (m > 12) {
    m = 1;
    ++y;
  }
  SetDate(y, m, day);
}

void CUICalendar::SetDay(int day) { SetDate(m_nYear, m_nMonth, day); }

void CUICalendar::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  if (m_style.bkImage.pImage != nullptr) {
    CUIRender::DrawImageFrameDC(dc, m_rcItem, m_style.bkImage, 0, UIDRAW_STRETCH);
  } else if (m_style.bkColor != UI_NO_COLOR) {
    CUIRender::DrawColor(dc, m_pManager, m_rcItem, m_style.bkColor);
  }
  CUIContainer::DoPaint(dc, paint);
}
