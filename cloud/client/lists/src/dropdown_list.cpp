// The suggestions pop-up and its rows.
#include "lists/dropdown_list.h"

#include <algorithm>

#include "ui/skin_manager.h"
#include "win/frame.h"

namespace {

constexpr COLORREF kTextColour = RGB(109, 109, 109);
constexpr COLORREF kSelectedFill = RGB(250, 234, 181);
constexpr COLORREF kHotFill = RGB(214, 240, 255);
constexpr COLORREF kFrameColour = RGB(178, 205, 223);
constexpr int kButtonSide = 24;

// Right and bottom edges are outside. Rows touch each other, so a point on a shared edge belongs
// to the lower row alone.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

// ---- rows ----

CUIItemButton* CDropDownListItem::Button() const {
  // The kind is checked before the cast. Rows without second text have no such item and give null,
  // which callers must expect.
  CUIItem* item = m_host.FindItem(kDropDownDeleteId);
  return item && item->GetKind() == CUIItem::kButton ? static_cast<CUIItemButton*>(item) : nullptr;
}

bool CDropDownListItem::IsButtonShown() const {
  const CUIItemButton* button = Button();
  return button && button->IsVisible();
}

// Without a button the rectangle is empty, so no point tests as inside it.
RECT CDropDownListItem::GetButtonRect() const {
  const CUIItemButton* button = Button();
  return button ? button->GetRect() : RECT{};
}

// The rectangle is in content coordinates; the list takes off its scroll position. A row not yet
// in a list does nothing here.
void CDropDownListItem::InvalidateRect(const RECT* rect, BOOL erase) {
  if (m_list) m_list->InvalidateRowRect(rect, erase != FALSE);
}

void CDropDownListItem::Repaint() { InvalidateRect(&m_rowRect, FALSE); }

// Changes this row's flag only. The list keeps its own m_selected pointer, and whoever calls this
// must keep the two in step.
void CDropDownListItem::SetSelected(bool selected, bool redraw) {
  m_flags = selected ? (m_flags | kFlagSelected) : (m_flags & ~kFlagSelected);
  if (redraw) Repaint();
}

// Builds the row's items from its texts and style. Old items are removed first, so a second call
// does not double them. InsertItem calls this with the list's window as owner.
void CDropDownListItem::Create(HWND owner) {
  m_host.RemoveAll(false);
  m_host.SetOwnerWindow(owner);
  auto* text = new CUIItemLabel(kTextId);
  text->SetTextColor(kTextColour);
  text->SetText(m_text, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, false);
  m_host.AddItem(text);
  if (m_style != kStyleWithSecondText) return;
  auto* second = new CUIItemLabel(kSecondTextId);
  second->SetTextColor(kTextColour);
  second->SetText(m_secondText, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, false);
  m_host.AddItem(second);
  auto* button = new CUIItemButton(kDropDownDeleteId);
  button->SetAlignment(CUIItemButton::kAlignCentre, false);
  TUIImageInfo image;
  // Shown while the mouse is over the row; without its image the button stays (bare and
  // clickable) so a row can still be deleted.
  if (CSkinManager* skins = GetSkinManager(); skins && skins->GetImage(L"share_link\\btn_close2.png", image) &&
                                              image.pImage) {
    button->SetImage(image.pImage, 3, false);
    button->SetVisible(false, false);
  }
  m_host.AddItem(button);
}

// Positions are content coordinates. For a row from 0 to 300 and 30 high, the first text spans 8
// to 200, the second 205 to 300, and the button 276 to 300 from y 3 to 27. The button thus covers
// the right end of the second text while it is shown.
void CDropDownListItem::Layout(int left, int top, int right, int bottom) {
  m_host.SetRect(left, top, right, bottom);
  const RECT r{left + 8, top, right, bottom};
  const int h = r.bottom - r.top;
  auto place = [this](int id, RECT rect) {
    if (CUIItem* item = m_host.FindItem(id)) item->SetRect(&rect, false);
  };
  if (m_style == kStyleWithSecondText) {
    place(kTextId, RECT{r.left, r.top, r.right - 100, r.bottom});
    place(kSecondTextId, RECT{r.right - 95, r.top - 1, r.right, r.top - 1 + h});
    const int y = r.top + (h - kButtonSide) / 2;
    place(kDropDownDeleteId, RECT{r.right - kButtonSide, y, r.right, y + kButtonSide});
  } else {
    place(kTextId, RECT{r.left, r.top, r.right - 24, r.bottom});
  }
}

void CDropDownListItem::Draw(HDC dc, HFONT font) {
  // The fill leaves one pixel free at the top and bottom, so the colours of neighbouring rows
  // never touch. Selected wins over hot.
  RECT fill = m_rowRect;
  fill.top += 1;
  fill.bottom -= 1;
  if (m_flags & kFlagSelected) Fill(dc, fill, kSelectedFill);
  else if (m_flags & kFlagHot) Fill(dc, fill, kHotFill);
  // The old font goes back afterwards, as the list owns this one and the DC must not keep it
  // selected.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  m_host.Draw(dc);
  if (old) SelectObject(dc, old);
}

void CDropDownListItem::OnMouseEnter(UINT, POINT) {
  m_flags |= kFlagHot;
  // The button changes without a redraw of its own; the repaint of the whole row below covers it
  // and the hot colour together.
  if (m_style == kStyleWithSecondText)
    if (CUIItemButton* button = Button()) button->SetVisible(true, false);
  Repaint();
}

void CDropDownListItem::OnMouseMove(UINT keys, POINT point) { m_host.OnMouseMove(keys, point.x, point.y); }

void CDropDownListItem::OnMouseLeave() {
  // The items hear of the leave first, while the button is still visible.
  m_host.OnMouseLeave();
  m_flags &= ~kFlagHot;
  if (m_style == kStyleWithSecondText)
    if (CUIItemButton* button = Button()) button->SetVisible(false, false);
  Repaint();
}

void CDropDownListItem::OnLButtonDown(UINT keys, POINT point) {
  m_host.OnLButtonDown(keys, point.x, point.y);
  // A point outside the row clears the flag. The list relies on this: it also sends a press to the
  // previously selected row, which deselects itself that way.
  SetSelected(Inside(m_rowRect, point), false);
  Repaint();
}

void CDropDownListItem::OnLButtonUp(UINT keys, POINT point, int* handled) {
  // The items report through handled whether they took the release; the list sends no row click if
  // they did.
  m_host.OnLButtonUp(keys, point.x, point.y, handled);
}

void CDropDownListItem::OnLButtonDblClk(UINT keys, POINT point) {
  SetSelected(Inside(m_rowRect, point), false);
  Repaint();
  int handled = 0;
  m_host.OnLButtonDblClk(keys, point.x, point.y, &handled);
}

// ---- the list ----

CDropDownList::~CDropDownList() { RemoveAll(false); }

// The window starts hidden at a token size, and ShowAt gives it its real place and size.
// WS_EX_NOACTIVATE keeps a click from activating the pop-up and taking activation from the window
// the user is working in.
BOOL CDropDownList::Create() {
  return CreateEx(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, nullptr, L"dropdownlist", WS_POPUP | WS_CLIPSIBLINGS,
                  RECT{1, 1, 2, 2}, nullptr, 0);
}

// Uses the height from the last RecalcLayout, so rows inserted without a relayout need one before
// this call.
void CDropDownList::ShowAt(int x, int y) {
  SetWindowPos(m_hWnd, HWND_TOP, x, y, m_width, m_height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CDropDownList::Hide() {
  SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

// The list takes ownership: RemoveAll deletes the row. A negative or too large index appends. The
// result is the position, not the row's id, and is -1 for a null row.
int CDropDownList::InsertItem(int index, CDropDownListItem* row, bool relayout) {
  if (row == nullptr) return -1;
  row->SetList(this);
  row->SetId(m_nextId++);
  row->Create(m_hWnd);
  if (index < 0 || index > static_cast<int>(m_rows.size())) index = static_cast<int>(m_rows.size());
  m_rows.insert(m_rows.begin() + index, row);
  if (relayout) RecalcLayout();
  return index;
}

CDropDownListItem* CDropDownList::FindItem(int id) const {
  for (CDropDownListItem* row : m_rows)
    if (row->GetId() == id) return row;
  return nullptr;
}

// Selecting the current id again does nothing. An id that no row has clears the selection, so -1
// can be used for that while no row carries it.
void CDropDownList::SelectItem(int id) {
  if (m_selected && m_selected->GetId() == id) return;
  if (m_selected) m_selected->SetSelected(false, true);
  m_selected = FindItem(id);
  if (m_selected) m_selected->SetSelected(true, true);
}

void CDropDownList::RemoveAll(bool relayout) {
  // These point into the rows, so they are cleared before the rows are deleted.
  m_hot = m_selected = nullptr;
  for (CDropDownListItem* row : m_rows) delete row;
  m_rows.clear();
  if (relayout) RecalcLayout();
}

int CDropDownList::NextId(int id) const {
  if (m_rows.empty()) return -1;
  // Stops one short of the last row, which then wraps to the first. With ids 4, 7 and 9, the id
  // after 4 is 7 and the id after 9 is 4.
  for (size_t i = 0; i + 1 < m_rows.size(); ++i)
    if (m_rows[i]->GetId() == id) return m_rows[i + 1]->GetId();
  return m_rows.front()->GetId();  // after the last row, or an unknown id
}

int CDropDownList::PreviousId(int id) const {
  if (m_rows.empty()) return -1;
  // Starts at the second row, so the first one wraps to the last.
  for (size_t i = 1; i < m_rows.size(); ++i)
    if (m_rows[i]->GetId() == id) return m_rows[i - 1]->GetId();
  return m_rows.back()->GetId();  // before the first row, or an unknown id
}

// Stacks the rows from the top margin down. All rows get a place, but only the first m_maxRows
// count towards the window height. With margins of 2, rows of 20 and a limit of 8, ten rows give a
// height of 164 while the rows run down to 202. No rows give 0.
void CDropDownList::RecalcLayout() {
  const int left = m_margins.left, right = m_width - m_margins.right;
  int y = m_margins.top;
  m_height = 0;
  int count = 0;
  for (CDropDownListItem* row : m_rows) {
    ++count;
    row->SetRowRect(RECT{left, y, right, y + m_rowHeight});
    row->Layout(left, y, right, y + m_rowHeight);
    y += m_rowHeight;
    if (count <= m_maxRows) m_height = y + m_margins.bottom;
  }
  // A relayout also moves the selection: to the row after the selected one, or to the first if the
  // current id matches no row.
  SelectItem(NextId(GetSelectedId()));
  InvalidateRowRect(nullptr, false);
}

// Takes content coordinates, or null for the whole client area. The erase argument is not used,
// because Paint fills the background itself.
void CDropDownList::InvalidateRowRect(const RECT* rect, bool) {
  if (m_hWnd == nullptr) return;
  if (rect == nullptr) {
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return;
  }
  RECT shifted = *rect;
  OffsetRect(&shifted, 0, -m_scrollY);
  InvalidateRect(m_hWnd, &shifted, FALSE);
}

CDropDownListItem* CDropDownList::RowAt(POINT point) const {
  // From window to content coordinates, in which the row rectangles are kept. A point in the
  // margins or below the last row finds none.
  point.y += m_scrollY;
  for (CDropDownListItem* row : m_rows) {
    const RECT r = row->GetRowRect();
    if (Inside(r, point)) return row;
  }
  return nullptr;
}

void CDropDownList::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // Double-buffered: white, then the rows, then one copy to the window.
  HDC mem = CreateCompatibleDC(dc);
  // At least one pixel each way, because a zero size would yield a monochrome bitmap.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<int>(1, client.right), std::max<int>(1, client.bottom));
  HGDIOBJ old = SelectObject(mem, bitmap);
  Fill(mem, client, RGB(255, 255, 255));
  SetBkMode(mem, TRANSPARENT);
  for (CDropDownListItem* row : m_rows) {
    RECT r = row->GetRowRect();
    // Shifted for the visibility test, so rows wholly outside the client area are not drawn.
    OffsetRect(&r, 0, -m_scrollY);
    if (r.bottom > client.top && r.top < client.bottom) row->Draw(mem, m_font);
  }
  BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted properly while a DC has it selected, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  EndPaint(m_hWnd, &ps);
}

LRESULT CDropDownList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Decoded for every message but meaningful for the mouse messages alone. Cases that break go on
  // to the base class; those that return do not.
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_CREATE: {
      LOGFONTW lf{};
      // A negative height asks for the character height, here 12, without internal leading. The
      // font lives from WM_CREATE to WM_DESTROY.
      lf.lfHeight = -12;
      m_font = CreateFontIndirectW(&lf);
      break;
    }
    case WM_DESTROY:
      if (m_font) DeleteObject(m_font);
      m_font = nullptr;
      break;
    case WM_NCCALCSIZE: {
      // Windows passes a different structure depending on wParam; the proposed window rectangle
      // comes first in both uses. Shrinking it leaves the border that WM_NCPAINT fills.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      InflateRect(r, -m_borderWidth, -m_borderWidth);
      return 0;
    }
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(m_hWnd);
      RECT window{};
      GetWindowRect(m_hWnd, &window);
      const RECT all{0, 0, window.right - window.left, window.bottom - window.top};
      // Cuts the client area out, so the fill touches only the border ring.
      ExcludeClipRect(dc, m_borderWidth, m_borderWidth, all.right - m_borderWidth, all.bottom - m_borderWidth);
      Fill(dc, all, kFrameColour);
      ReleaseDC(m_hWnd, dc);
      break;
    }
    case WM_ERASEBKGND:
      // Claims the erase as done. Paint covers the whole client area in one copy, and erasing
      // before it would flicker.
      return 1;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return TRUE;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;
    case WM_KILLFOCUS:
      Hide();
      break;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_MOUSEMOVE: {
      CDropDownListItem* row = RowAt(point);
      const POINT content{point.x, point.y + m_scrollY};
      const UINT keys = static_cast<UINT>(wParam);
      if (row != m_hot) {
        // The old row is left before the new one is entered, so at most one row is hot.
        if (m_hot) m_hot->OnMouseLeave();
        if (row) row->OnMouseEnter(keys, content);
      }
      if (row) row->OnMouseMove(keys, content);
      m_hot = row;
      // A leave request serves once. WM_MOUSELEAVE clears the flag, and the next move asks again.
      if (!m_tracking) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        TrackMouseEvent(&tme);
        m_tracking = true;
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      if (m_tracking) {
        m_tracking = false;
        if (m_hot) m_hot->OnMouseLeave();
        m_hot = nullptr;
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      CDropDownListItem* row = RowAt(point);
      POINT content{point.x, point.y + m_scrollY};
      auto press = [&](CDropDownListItem* r) {
        if (message == WM_LBUTTONDOWN) r->OnLButtonDown(static_cast<UINT>(wParam), content);
        else r->OnLButtonDblClk(static_cast<UINT>(wParam), content);
      };
      // The selected row gets the press first and, if the point is outside it, drops its selected
      // flag. The row under the mouse then gets its own press, but not a second one if it was
      // already selected.
      if (m_selected) press(m_selected);
      if (row && row != m_selected) press(row);
      // A press on no row leaves nothing selected.
      m_selected = row;
      return 0;
    }
    case WM_LBUTTONUP: {
      if (m_selected == nullptr) return 0;
      POINT content{point.x, point.y + m_scrollY};
      int handled = 0;
      // The release goes to the row that was pressed, wherever the mouse is now. It counts as a
      // click only if no item took it and the point is still inside that row.
      m_selected->OnLButtonUp(static_cast<UINT>(wParam), content, &handled);
      if (!handled && Inside(m_selected->GetRowRect(), content) && m_notify)
        SendMessageW(m_notify, WM_DROPDOWN_ITEMCLICK, 0, 0);
      return 0;
    }
    case WM_KEYDOWN:
      // Paging keys become scroll messages to this window, while the arrows move the selection and
      // wrap around at the ends.
      switch (wParam) {
        case VK_PRIOR: SendMessageW(m_hWnd, WM_VSCROLL, SB_PAGEUP, 0); break;
        case VK_NEXT: SendMessageW(m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0); break;
        case VK_END: SendMessageW(m_hWnd, WM_VSCROLL, 7 /* SB_BOTTOM */, 0); break;
        case VK_HOME: SendMessageW(m_hWnd, WM_VSCROLL, 6 /* SB_TOP */, 0); break;
        case VK_UP: SelectItem(PreviousId(GetSelectedId())); break;
        case VK_DOWN: SelectItem(NextId(GetSelectedId())); break;
        default: break;
      }
      return 0;
    case WM_COMMAND:
      // The command does not say which row it came from. The press on the button has already
      // selected its row, so m_selected identifies it.
      if (LOWORD(wParam) == kDropDownDeleteId && m_selected && m_notify) {
        DropDownNotify note{};
        note.hdr.hwndFrom = m_hWnd;
        note.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hWnd));
        note.hdr.code = kDropDownDeleteCode;
        note.rowId = m_selected->GetId();
        note.commandId = kDropDownDeleteId;
        // SendMessageW returns only after the receiver is done, so the structure can live on the
        // stack. The row is not removed here; the receiver gets its id.
        SendMessageW(m_notify, WM_NOTIFY, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&note));
      }
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
