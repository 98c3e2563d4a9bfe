/*
 * Draws list skin bitmaps in code, fills a sample transfer list that uses them, and implements a
 * text field and a drop-down choice. MakeDemoListImages has to run before MakeDemoTransferList,
 * whose image infos point at those bitmaps. Both controls create a helper window on a mouse press
 * and keep a pointer to it while it is open. The window's closed callback resets that pointer, and
 * m_bGoing, set first in each destructor, silences the callbacks during teardown.
 */
#include "demo_lists.h"

#include <string>

#include "ui/dropdown_wnd.h"
#include "ui/inplace_edit.h"
#include "ui/list_element.h"
#include "ui/paint_manager.h"
#include "ui/render.h"

using namespace Gdiplus;

namespace {

Color Opaque(COLORREF c) { return Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

// GDI+ blends over existing pixels by default, so a colour with alpha 0 leaves the bitmap as it
// was.
void Fill(Bitmap& b, int x, int y, int w, int h, const Color& c) {
  Graphics g(&b);
  SolidBrush brush(c);
  g.FillRectangle(&brush, x, y, w, h);
}

// Treats the whole bitmap as one row of equal frames: the 40 pixel status strip with 5 frames
// gives 8 pixels each. The info holds a raw pointer, so the bitmap must outlive its use.
TUIImageInfo Strip(Bitmap* b, int frames, RECT styleBox = RECT{0, 0, 0, 0}) {
  TUIImageInfo info;
  info.pImage = b;
  info.rcSource = RECT{0, 0, static_cast<LONG>(b->GetWidth()), static_cast<LONG>(b->GetHeight())};
  info.nFrameCount = frames;
  info.nFramesPerRow = frames;
  info.rcStyleBox = styleBox;
  return info;
}

}  // namespace

DemoListImages MakeDemoListImages() {
  DemoListImages im;
  im.status = std::make_unique<Bitmap>(5 * 8, 8, PixelFormat32bppARGB);
  const COLORREF status[5] = {RGB(255, 255, 255), demo_list_colors::kHot, demo_list_colors::kHot,
                              demo_list_colors::kSelected, RGB(214, 222, 232)};
  // Frame 0 gets alpha 0, so its white never shows and the row background stays visible; frames 1
  // to 4 are opaque.
  for (int f = 0; f < 5; ++f) Fill(*im.status, f * 8, 0, 8, 8, Color(f == 0 ? 0 : 255, GetRValue(status[f]),
                                                                     GetGValue(status[f]), GetBValue(status[f])));
  im.zebra = std::make_unique<Bitmap>(8, 8, PixelFormat32bppARGB);
  Fill(*im.zebra, 0, 0, 8, 8, Opaque(demo_list_colors::kZebra));

  im.checkbox = std::make_unique<Bitmap>(8 * 14, 14, PixelFormat32bppARGB);
  for (int f = 0; f < 8; ++f) {
    // Frames 0 to 3 are unchecked and 4 to 7 checked, with the same state order in each half.
    // Frame 5 is checked and hot (5 % 4 = 1), frame 7 checked and disabled.
    const bool checked = f >= 4, disabled = f % 4 == 3, hot = f % 4 == 1;
    const COLORREF rim = disabled ? RGB(170, 176, 186) : hot ? RGB(60, 140, 230) : RGB(110, 120, 136);
    // The box starts one pixel inside its 14 pixel frame, leaving a transparent gap between
    // neighbours. The white fill then leaves a one pixel rim.
    Fill(*im.checkbox, f * 14 + 1, 1, 12, 12, Opaque(rim));
    Fill(*im.checkbox, f * 14 + 2, 2, 10, 10, Opaque(RGB(255, 255, 255)));
    if (checked) Fill(*im.checkbox, f * 14 + 4, 4, 6, 6, Opaque(demo_list_colors::kChecked));
  }
  im.header = std::make_unique<Bitmap>(4 * 12, 24, PixelFormat32bppARGB);
  const COLORREF header[4] = {RGB(232, 236, 242), RGB(222, 232, 246), RGB(206, 218, 236), RGB(236, 236, 236)};
  for (int f = 0; f < 4; ++f) {
    Fill(*im.header, f * 12, 0, 12, 24, Opaque(header[f]));
    Fill(*im.header, f * 12 + 11, 3, 1, 18, Opaque(RGB(190, 198, 210)));
    Fill(*im.header, f * 12, 23, 12, 1, Opaque(RGB(190, 198, 210)));
  }
  im.button = std::make_unique<Bitmap>(8 * 18, 16, PixelFormat32bppARGB);
  const COLORREF buttons[8] = {RGB(90, 150, 220),  RGB(120, 175, 240), RGB(50, 110, 190),  RGB(180, 186, 196),
                               RGB(230, 140, 60),  RGB(245, 165, 90),  RGB(200, 110, 40),  RGB(196, 186, 176)};
  for (int f = 0; f < 8; ++f) Fill(*im.button, f * 18 + 1, 1, 16, 14, Opaque(buttons[f]));
  im.frame = std::make_unique<Bitmap>(12, 12, PixelFormat32bppARGB);
  Fill(*im.frame, 0, 0, 12, 12, Opaque(RGB(168, 180, 198)));
  Fill(*im.frame, 1, 1, 10, 10, Opaque(RGB(255, 255, 255)));
  return im;
}

// Returns a heap object that the caller must place or delete. With rows at 0 it still has its
// header and columns.
CUIList* MakeDemoTransferList(const DemoListImages& images, const TUIImageInfo& progress, int rows) {
  auto* list = new CUIList();
  list->SetName(L"transfers");
  list->SetID(9);
  list->SetListBkImage(Strip(images.frame.get(), 1, RECT{2, 2, 2, 2}));
  list->SetItemStatusImage(Strip(images.status.get(), 5));
  list->SetItemBkImage(Strip(images.zebra.get(), 1));
  list->SetCheckBoxImage(Strip(images.checkbox.get(), 8));
  list->SetHeaderImage(Strip(images.header.get(), 4, RECT{2, 2, 2, 2}));
  list->SetButtonImage(1, Strip(images.button.get(), 8, RECT{3, 3, 3, 3}));
  list->SetProgressBarImage(progress);
  list->SetButtonSize(1, 56, 16);
  list->SetButtonText(1, L"Pause");
  list->SetButtonTip(1, L"Pause the transfer|Resume the transfer");
  list->SetButtonHoverShow(1, true);
  list->SetAttribute(L"mutisel", L"true");
  list->SetAttribute(L"spansize", L"1,0,1,0");
  TUIFontInfo normal, focus, disabled;
  normal.crText = RGB(32, 40, 52);
  focus.crText = RGB(16, 60, 140);
  disabled.crText = RGB(150, 156, 166);
  list->SetItemTextStyles(normal, focus, focus, disabled);
  list->SetShowHeader(true);
  // Redraw stays off during filling; the matching call after the loop must be reached to turn it
  // on again.
  list->SetRedraw(false);
  // The order of these calls fixes the column indexes used in the loop: 2 is the size, 3 the
  // button. A column put in front would shift them.
  list->AddColumn(L"名称 Name", 220);
  list->AddColumn(L"Progress", 150, UILISTCOL_PROGRESS);
  list->AddColumn(L"Size", 90, UILISTCOL_NORMAL, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  list->AddColumn(L"", 80, UILISTCOL_BUTTON1);
  for (int i = 0; i < rows; ++i) {
    const int row = list->InsertTextItem(i, (L"文件 file_" + std::to_wstring(i + 1) + L".jpg").c_str());
    // Spreads sizes over 12 to 911: row 25 gives 925 % 900 + 12 = 37 KB.
    list->SetItemText(row, 2, (std::to_wstring((i * 37) % 900 + 12) + L" KB").c_str());
    // The remainder keeps progress within 0 to 100; row 5 gives 115 % 101 = 14.
    list->SetItemValue(row, (i * 23) % 101);
    list->SetItemColumnEnable(row, 3, true);
    // Touches every third row and ticks the even ones: rows 0 and 6 are checked, 3 and 9 set
    // unchecked.
    if (i % 3 == 0) list->SetItemCheck(row + 1, i % 2 == 0);  // container position: after the header
  }
  list->SetRedraw(true, true);
  return list;
}

// ---- name field ------------------------------------------------------------------------

DemoNameField::~DemoNameField() {
  // Must come before DestroyWindow, which delivers its messages before returning, so callbacks can
  // run while this object is being destroyed.
  m_bGoing = true;
  if (m_pWindow != nullptr) DestroyWindow(m_pWindow->GetHWND());
}

LPVOID DemoNameField::GetInterface(LPCWSTR name) {
  // The cast matters before the conversion to a void pointer, because the IUIEdit base may sit at
  // a different address than this.
  if (name != nullptr && wcscmp(name, L"UIEdit") == 0) return static_cast<IUIEdit*>(this);
  return CUIControl::GetInterface(name);
}

HWND DemoNameField::GetEditWindow() const { return m_pWindow != nullptr ? m_pWindow->GetHWND() : nullptr; }

RECT DemoNameField::GetEditRect() { return RECT{m_rcItem.left + 3, m_rcItem.top + 3, m_rcItem.right - 3, m_rcItem.bottom - 3}; }

void DemoNameField::DoEvent(TEventUI& event) {
  if (event.Type == EventButtonDown && m_pWindow == nullptr && IsEnabled()) {
    m_pWindow = new CUIEditWnd();
    m_pWindow->SetByteLimit(byteLimit);
    // The field deletes the editor only when Init fails. After success it just drops the pointer
    // in OnEditClosed.
    if (m_pWindow->Init(this) == nullptr) {
      delete m_pWindow;
      m_pWindow = nullptr;
    }
    return;
  }
  CUIControl::DoEvent(event);
}

// Reports the focus loss but keeps m_pWindow, since the editor counts as open until OnEditClosed.
void DemoNameField::OnEditLostFocus() {
  if (m_bGoing) return;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyKillFocus);
  Invalidate();
}

void DemoNameField::OnEditClosed(bool closedByEnter, bool closedByEscape) {
  // Cleared ahead of the m_bGoing test and the notification, so a handler already sees the field
  // closed and the next press can open a new editor.
  m_pWindow = nullptr;
  if (m_bGoing) return;
  if (m_pManager != nullptr)
    m_pManager->SendNotify(this, NotifyEditClosed, closedByEnter ? 1 : 0, closedByEscape ? 1 : 0);
  Invalidate();
}

// Notifies on request even if the text is unchanged; the unnamed third argument is ignored.
void DemoNameField::SetText(LPCWSTR text, bool notify, bool) {
  m_sText = text;
  if (notify && m_pManager != nullptr) m_pManager->SendNotify(this, NotifyTextChanged);
  Invalidate();
}

void DemoNameField::DoPaint(HDC dc, const RECT&) {
  CUIRender::DrawColor(dc, m_pManager, m_rcItem, RGB(168, 180, 198));
  const RECT inner{m_rcItem.left + 1, m_rcItem.top + 1, m_rcItem.right - 1, m_rcItem.bottom - 1};
  CUIRender::DrawColor(dc, m_pManager, inner, RGB(255, 255, 255));
  RECT text{m_rcItem.left + 5, m_rcItem.top, m_rcItem.right - 5, m_rcItem.bottom};
  TUIFontInfo style;
  style.crText = RGB(32, 40, 52);
  CUIRender::DrawStyledText(dc, text, m_sText.GetData(), style, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, false,
                            m_pManager);
}

// ---- drop-down choice ----------------------------------------------------------------------

DemoChoice::~DemoChoice() {
  // Closing hands the items back to this list before they are deleted with it.
  m_bGoing = true;
  // SendMessageW returns only after WM_CLOSE is handled; a posted message could arrive after this
  // object is gone.
  if (m_pDropDown != nullptr) SendMessageW(m_pDropDown->GetHWND(), WM_CLOSE, 0, 0);
}

void DemoChoice::SetPos(RECT rc) {
  CUIBasicList::SetPos(rc);
  // Five items of 20 pixels without spans give 102. The count is taken at layout time, so items
  // added later need another SetPos to be included here.
  const int height = GetChildCount() * GetItemHeight() + GetSpanTop() + GetSpanBottom() + 2;
  m_rcList = RECT{rc.left, rc.bottom + 2, rc.right, rc.bottom + 2 + height};
}

HWND DemoChoice::GetDropDownWindow() const { return m_pDropDown != nullptr ? m_pDropDown->GetHWND() : nullptr; }

void DemoChoice::Open() {
  if (m_pDropDown != nullptr) return;
  m_pDropDown = new CUIDropDownWnd();
  // A failed Init resets the pointer, so a later press can try again.
  if (m_pDropDown->Init(this) == nullptr) {
    delete m_pDropDown;
    m_pDropDown = nullptr;
  }
}

void DemoChoice::OnDropDownClosed() {
  m_pDropDown = nullptr;
  if (m_bGoing) return;
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyDropDown, 0);
  Invalidate();
}

void DemoChoice::DoEvent(TEventUI& event) {
  // A press is consumed even while the list is open, where Open returns at once; a disabled
  // control passes it to the base class.
  if (event.Type == EventButtonDown && IsEnabled()) {
    Open();
    return;
  }
  CUIBasicList::DoEvent(event);
}

void DemoChoice::DoPaint(HDC dc, const RECT&) {
  CUIRender::DrawColor(dc, m_pManager, m_rcItem, RGB(168, 180, 198));
  const RECT inner{m_rcItem.left + 1, m_rcItem.top + 1, m_rcItem.right - 1, m_rcItem.bottom - 1};
  CUIRender::DrawColor(dc, m_pManager, inner, IsFocused() ? RGB(238, 244, 252) : RGB(255, 255, 255));
  RECT text{m_rcItem.left + 6, m_rcItem.top, m_rcItem.right - 22, m_rcItem.bottom};
  TUIFontInfo style;
  style.crText = RGB(32, 40, 52);
  // The local copy keeps the characters behind GetData alive during drawing.
  const CStdString chosen = GetText();
  CUIRender::DrawStyledText(dc, text, chosen.GetData(), style, DT_SINGLELINE | DT_VCENTER, false, m_pManager);
  const int cx = m_rcItem.right - 12, cy = (m_rcItem.top + m_rcItem.bottom) / 2;
  // Four shrinking lines form a downward arrow: the first runs from cx - 4 to cx + 5, the last
  // from cx - 1 to cx + 2. The text stops 22 pixels from the right edge to leave it room.
  for (int i = 0; i < 4; ++i) CUIRender::DrawLine(dc, m_pManager, cx - 4 + i, cy - 2 + i, cx + 5 - i, cy - 2 + i,
                                                  RGB(60, 72, 90));
}
