#include "ui/menu.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "ui/dropdown_wnd.h"
#include "ui/render.h"
#include "ui/ui_theme.h"
#include "win/imm.h"
#include "win/time.h"

namespace {

// The text without its "<...>" markup.
std::wstring PlainText(const CStdString& text) {
  std::wstring out;
  bool inTag = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text.GetAt(i);
    if (c == L'<') inTag = true;
    else if (c == L'>' && inTag) inTag = false;
    else if (!inTag) out += c;
  }
  return out;
}

int TextWidth(CUIPaintManager* pm, const std::wstring& text) {
  if (pm == nullptr || pm->GetPaintDC() == nullptr || text.empty()) return 0;
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(pm->GetPaintDC(), text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

int ImageHeight(const TUIImageInfo* image) {
  return image != nullptr && image->pImage != nullptr ? static_cast<int>(image->pImage->GetHeight()) : 0;
}

}  // namespace

// ---- items ----

LPVOID CUISubMenu::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"IUIMenu") == 0) return static_cast<IUIMenu*>(this);
  return CUIListElement::GetInterface(name);
}

void CUISubMenu::SetText(LPCWSTR text) {
  CUIListElement::SetText(text);
  const wchar_t* amp = text != nullptr ? wcschr(text, L'&') : nullptr;
  SetShortcut(amp != nullptr ? amp[1] : 0);
}

CUIMenuButton* CUISubMenu::Button() const { return dynamic_cast<CUIMenuButton*>(m_pOwner); }

void CUISubMenu::DoEvent(TEventUI& event) {
  const bool inCheck = ::PtInRect(&m_rcCheckBox, event.ptMouse) != FALSE;
  switch (event.Type) {
    case EventMouseLeave:
      if ((m_uItemState & UISTATE_HOT) != 0) {
        m_uItemState &= ~UISTATE_HOT;
        if (m_pOwner != nullptr) m_pOwner->SelectItem(-1);
        Invalidate();
      }
      return;
    case EventMouseEnter:
      if (IsEnabled()) {
        if (!inCheck) Select(true);
        m_uItemState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case EventButtonDown:
    case EventDoubleClick:
    case EventContextMenu:
      if (IsEnabled()) {
        if (inCheck) SetCheck(!GetCheck());
        Select(true);
        Invalidate();
      }
      return;
    case EventKeyDown:
      if (event.chKey == VK_RETURN && IsEnabled()) {
        Activate();
        return;
      }
      break;
    case EventScrollWheel:
      if (m_pParent != nullptr) m_pParent->DoEvent(event);
      return;
    default: break;
  }
  CUIListElement::DoEvent(event);
}

SIZE CUISubMenu::EstimateSize(SIZE) {
  if (m_pOwner == nullptr) return SIZE{0, 0};
  if (m_sText.IsEmpty()) {
    const int h = ImageHeight(m_pOwner->GetListImage(L"separator"));
    return SIZE{0, h > 0 ? h : 8};
  }
  const int width = TextWidth(m_pManager, PlainText(m_sText)) + TextWidth(m_pManager, PlainText(m_sHint)) + 85;
  return SIZE{width, m_pOwner->GetItemHeight()};
}

int CUISubMenu::GetStateIndex(UINT state) const { return (state & UISTATE_HOT) != 0 ? 1 : -1; }

void CUISubMenu::DrawItem(HDC dc, const RECT& rc) {
  if (m_pOwner == nullptr) return;
  if (m_sText.IsEmpty()) {
    const TUIImageInfo* sep = m_pOwner->GetListImage(L"separator");
    if (sep == nullptr || sep->pImage == nullptr) {
      const int y = (rc.top + rc.bottom) / 2;
      RECT line{rc.left + 30, y, rc.right - 2, y + 1};
      HBRUSH brush = CreateSolidBrush(RGB(218, 223, 229));
      FillRect(dc, &line, brush);
      DeleteObject(brush);
      return;
    }
    const bool box = sep->rcStyleBox.left != 0 || sep->rcStyleBox.right != 0;
    RECT r{rc.left + (box ? 2 : 30), rc.top, rc.right - 2, rc.bottom};
    CUIRender::DrawImageFrameDC(dc, r, *sep, 0, UIDRAW_STYLEBOX);
    return;
  }
  CUIMenuButton* button = Button();
  UINT state = m_uItemState;
  if (button != nullptr && button->IsFocused()) state |= UISTATE_FOCUSED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  if (m_bSelected) state |= UISTATE_SELECTED | UISTATE_HOT;
  if (button != nullptr && m_bHasSubMenu && button->GetOpenSubMenuId() == m_nMenuId) state |= UISTATE_HOT;
  if (const TUIImageInfo* status = m_pOwner->GetListImage(L"item_status"); status != nullptr && status->pImage != nullptr) {
    const int frame = GetStateIndex(state);
    if (frame >= 0 && frame < status->nFrameCount) CUIRender::DrawImageFrameDC(dc, rc, *status, frame, UIDRAW_STYLEBOX);
  } else if (GetStateIndex(state) == 1 && IsEnabled()) {
    HBRUSH hot = CreateSolidBrush(RGB(222, 235, 250));  // the hot row of a skin without its picture
    FillRect(dc, &rc, hot);
    DeleteObject(hot);
  }
  const int margin = m_pOwner->GetItemLeftMargin();
  const RECT left{rc.left, rc.top, rc.left + margin, rc.bottom};
  if (m_bShowCheckBox) {
    if (const TUIImageInfo* box = m_pOwner->GetListImage(L"checkbox")) {
      UINT checkState = m_uCheckState | (m_bChecked ? UISTATE_CHECKED : 0) | (IsEnabled() ? 0 : UISTATE_DISABLED);
      m_rcCheckBox = RECT{rc.left + 2, rc.top, rc.left + margin, rc.bottom};
      CUIRender::DrawImageFrameDC(dc, m_rcCheckBox, *box, GetCheckBoxStateIndex(checkState), UIDRAW_LEFTMIDDLE);
    }
  } else {
    const TUIImageInfo* icon = m_iconImage.pImage != nullptr ? &m_iconImage : m_pOwner->GetDefaultImage();
    if (icon != nullptr) CUIRender::DrawImageFrameDC(dc, left, *icon, 0, UIDRAW_CENTER);
  }
  const TUIFontInfo* style = m_pOwner->GetItemTextStyle(state);
  TUIFontInfo plain;
  if (!IsEnabled()) {
    // Greyed also when the skin gives disabled items no style of their own.
    const TUIFontInfo* normal = m_pOwner->GetItemTextStyle(0);
    if (style != nullptr && (normal == nullptr || style->crText != normal->crText)) {
      plain = *style;
    } else {
      if (style != nullptr) plain = *style;
      plain.crText = RGB(163, 172, 182);
    }
    style = &plain;
  }
  RECT text{rc.left + margin, rc.top, rc.right, rc.bottom};
  CUIRender::DrawStyledText(dc, text, m_sText, style != nullptr ? *style : plain,
                            DT_SINGLELINE | DT_VCENTER | DT_HIDEPREFIX, false, m_pManager);
  if (!m_sHint.IsEmpty()) {
    const TUIFontInfo* disabled = m_pOwner->GetItemTextStyle(UISTATE_DISABLED);
    RECT hint{rc.left + margin, rc.top, rc.right - 20, rc.bottom};
    CUIRender::DrawStyledText(dc, hint, m_sHint, disabled != nullptr ? *disabled : plain,
                              DT_SINGLELINE | DT_VCENTER | DT_RIGHT, false, m_pManager);
  }
  CUIRender::DrawImageFrameDC(dc, rc, m_rightImage, 0, UIDRAW_RIGHTMIDDLE);
  if (m_bHasSubMenu) {
    if (const TUIImageInfo* arrow = m_pOwner->GetListImage(L"sub_menu_arrow")) {
      RECT r{rc.left, rc.top, rc.right - 10, rc.bottom};
      CUIRender::DrawImageFrameDC(dc, r, *arrow, 0, UIDRAW_RIGHTMIDDLE);
    }
  }
}

// ---- windows ----

CUIMenuWnd::CUIMenuWnd(CUIMenuButton* button, CUIMenuWnd* parent) : m_pButton(button), m_pParent(parent) {}

CUIMenuWnd::~CUIMenuWnd() = default;

HWND CUIMenuWnd::Open(HWND owner) {
  m_iOldSel = m_pButton->GetCurSel();
  const RECT rc = IsSubMenu() ? m_pButton->GetSubMenuRect() : m_pButton->GetMainMenuRect();
  if (Create(owner, nullptr, WS_POPUP, WS_EX_TOOLWINDOW, rc) == nullptr) return nullptr;
  m_hOldImc = ::ImmAssociateContext(m_hWnd, nullptr);
  Place();
  ::ShowWindow(m_hWnd, m_pButton->IsDropDownActivating() ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (HWND top = ::GetAncestor(owner, GA_ROOTOWNER)) ::SendMessageW(top, WM_NCACTIVATE, TRUE, 0);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(m_hWnd);
  return m_hWnd;
}

void CUIMenuWnd::Place() {
  CUIPaintManager* pm = m_pButton->GetManager();
  HWND host = pm != nullptr ? pm->GetPaintWindow() : nullptr;
  const CUIMenuButton::Insets in = m_pButton->GetInsets();
  RECT rc = IsSubMenu() ? m_pButton->GetSubMenuRect() : m_pButton->GetMainMenuRect();
  if (host != nullptr) ::MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&rc), 2);
  RECT parent{0, 0, 0, 0};
  if (IsSubMenu()) {
    ::GetWindowRect(m_pParent->GetHWND(), &parent);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    rc.left = parent.right - (in.left + in.right + 5);
    rc.top = parent.top + m_pButton->GetSubMenuOffset();
    rc.right = rc.left + w;
    rc.bottom = rc.top + h;
  }
  if (m_pButton->KeepsOnScreen()) {
    RefreshMonitors();
    if (const MONITORINFOEXW* monitor = FindMonitorAt(POINT{rc.left, rc.top})) {
      if (IsSubMenu()) {
        rc = CUIMenuButton::PlaceSubMenu(rc, parent, monitor->rcMonitor, in);
      } else {
        CUIControl* owner = m_pButton->GetMenuOwner();
        const int ownerHeight = owner != nullptr ? owner->GetPos().bottom - owner->GetPos().top : 0;
        rc = CUIMenuButton::PlaceMainMenu(rc, monitor->rcMonitor, in, ownerHeight);
      }
    }
  }
  ::SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, std::max<int>(1, rc.right - rc.left),
                 std::max<int>(1, rc.bottom - rc.top), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CUIMenuWnd::GiveItemsBack() {
  if (m_bItemsBack) return;
  m_bItemsBack = true;
  if (m_pLayout != nullptr) m_pLayout->RemoveAll();
  m_pButton->SetManager(m_pButton->GetManager(), m_pButton->GetParent());
}

void CUIMenuWnd::CloseLater() { ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0); }

void CUIMenuWnd::CloseWithParent() {
  CloseLater();
  if (IsSubMenu()) ::PostMessageW(m_pParent->GetHWND(), WM_CLOSE, 0, 0);
}

void CUIMenuWnd::CloseNow() {
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

LRESULT CUIMenuWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      m_pm.Init(m_hWnd);
      auto* canvas = new CUIListCanvas();
      const TUIImageInfo* bg = m_pButton->GetListImage(L"List_bg");
      if (bg != nullptr && bg->pImage != nullptr) canvas->SetBkImage(*bg);
      else canvas->SetPlainBackground(true);
      m_pm.AttachRoot(canvas);
      m_pLayout = new CUIVerticalLayout();
      if (bg != nullptr && bg->pImage != nullptr)
        m_pLayout->SetInset(bg->rcShadow.left, bg->rcShadow.top, bg->rcShadow.right, bg->rcShadow.bottom);
      else
        m_pLayout->SetInset(7, 7, 7, 7);
      m_pLayout->SetAutoDestroy(false);
      if (const TUIImageInfo* bar = m_pButton->GetListImage(L"vscroll"); bar != nullptr && bar->pImage != nullptr)
        m_pLayout->SetScrollBarImage(bar);
      m_pLayout->EnableScrollBar(true);
      canvas->Add(m_pLayout);
      for (CUISubMenu* item : m_pButton->LevelItems(IsSubMenu() ? m_pButton->GetOpenSubMenuId() : -1))
        m_pLayout->Add(item);
      if (IsDisplay32BitCached()) {
        ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        m_pm.UpdateLayeredWindow(nullptr, -1);
      } else {
        SetCornerRegion(m_pButton->GetTopLeftCorner(), m_pButton->GetTopRightCorner(),
                        m_pButton->GetBottomRightCorner(), m_pButton->GetBottomLeftCorner());
      }
      return 0;
    }
    case WM_DESTROY:
      ::ImmAssociateContext(m_hWnd, m_hOldImc);
      break;
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(wParam);
      if (!IsSubMenu()) {
        CUIMenuWnd* sub = m_pButton->GetSubMenuWindow();
        if (to != m_hWnd && (sub == nullptr || to != sub->GetHWND())) CloseLater();
      } else if (to != m_pParent->GetHWND()) {
        CloseLater();
        ::PostMessageW(m_pParent->GetHWND(), WM_CLOSE, 0, 0);
      }
      break;
    }
    case WM_CLOSE:
      GiveItemsBack();
      if (!IsSubMenu()) {
        if (CUIMenuWnd* sub = m_pButton->GetSubMenuWindow()) sub->CloseNow();
        m_pButton->SetPos(m_pButton->GetPos());
        m_pButton->SetFocus();
      }
      break;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_KEYDOWN: {
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        if (wParam == VK_ESCAPE) m_pButton->SelectItem(m_iOldSel);
        m_pButton->SetChosenIndex(m_pButton->GetCurSel());
        CloseWithParent();
        return 0;
      }
      if (const int i = CUIDropDownWnd::FindShortcutItem(m_pButton, wParam); i >= 0) {
        m_pButton->SetChosenIndex(i);
        CloseWithParent();
        return 0;
      }
      m_pButton->OnMenuKey(wParam, IsSubMenu());
      return 0;
    }
    case WM_LBUTTONDOWN:
      m_ptPress = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      break;
    case WM_LBUTTONUP:
      if (CUIControl* c = CUIDropDownWnd::ClickedItem(m_pm, m_ptPress, lParam)) {
        static_cast<IListItemUI*>(c->GetInterface(L"ListItem"))->Select(true);
        auto* menu = static_cast<IUIMenu*>(c->GetInterface(L"IUIMenu"));
        if (menu == nullptr || !menu->HasSubMenu()) {
          m_pButton->SetChosenIndex(m_pButton->IndexOf(c));
          CloseWithParent();
        }
      }
      break;
    default: break;
  }
  LRESULT result = 0;
  if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CUIMenuWnd::OnFinalMessage(HWND) {
  GiveItemsBack();
  m_pLayout = nullptr;
  m_pButton->OnMenuWindowEnd(this);
  delete this;
}

// ---- button ----

CUIMenuButton::CUIMenuButton() {
  m_bKeepOnScreen = true;
  m_nItemLeftMargin = 30;
}

CUIMenuButton::~CUIMenuButton() {
  // Windows still open give the items back and forget the button.
  if (m_pSubWnd != nullptr) {
    CUIMenuWnd* w = m_pSubWnd;
    m_pSubWnd = nullptr;
    ::DestroyWindow(w->GetHWND());
  }
  if (m_pMenuWnd != nullptr) {
    CUIMenuWnd* w = m_pMenuWnd;
    m_pMenuWnd = nullptr;
    ::DestroyWindow(w->GetHWND());
  }
}

CUISubMenu* CUIMenuButton::AddMenuItem(int id, LPCWSTR text, int parentId) {
  auto* item = new (std::nothrow) CUISubMenu();
  if (item == nullptr) return nullptr;
  wchar_t name[16];
  swprintf(name, 16, L"%d", id);
  item->SetName(name);
  item->SetText(text != nullptr ? text : L"");
  item->SetID(static_cast<UINT>(id));
  item->SetMenuIds(id, parentId);
  if (text == nullptr || *text == 0) item->SetEnabled(false);
  if (parentId != -1) {
    for (CUISubMenu* other : LevelItems(INT32_MIN))
      if (other->GetId() == parentId) other->SetHasSubMenu(true);
  }
  if (!Add(item)) {
    delete item;
    return nullptr;
  }
  return item;
}

std::vector<CUISubMenu*> CUIMenuButton::LevelItems(int parentId) const {
  std::vector<CUISubMenu*> out;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    auto* item = dynamic_cast<CUISubMenu*>(m_items.GetAt(i));
    if (item != nullptr && (parentId == INT32_MIN || item->GetParentId() == parentId)) out.push_back(item);
  }
  return out;
}

bool CUIMenuButton::CloseMenu() {
  if (!IsVisible() || !IsEnabled()) return false;
  if (m_pMenuWnd != nullptr && ::IsWindow(m_pMenuWnd->GetHWND())) m_pMenuWnd->CloseNow();
  m_pMenuWnd = nullptr;
  return true;
}

void CUIMenuButton::SetItemCheck(int id, bool checked) {
  for (CUISubMenu* item : LevelItems(INT32_MIN))
    if (static_cast<int>(item->GetID()) == id) item->SetCheck(checked);
}

bool CUIMenuButton::GetItemCheck(int id) {
  for (CUISubMenu* item : LevelItems(INT32_MIN))
    if (static_cast<int>(item->GetID()) == id) return item->GetCheck();
  return false;
}

const TUIImageInfo* CUIMenuButton::GetListImage(LPCWSTR name) {
  if (name != nullptr && wcscasecmp(name, L"sub_menu_arrow") == 0) return &m_arrowImage;
  return CUIBasicList::GetListImage(name);
}

CUIMenuButton::Insets CUIMenuButton::GetInsets() const {
  // The two further margins are the menu column's own top and bottom insets: the
  // list background's shadow edges, or 7 pixels without a background image.
  const bool bg = m_listBkImage.pImage != nullptr;
  return Insets{m_rcSpan.left, m_rcSpan.top, m_rcSpan.right, m_rcSpan.bottom, bg ? GetShadowTop() : 7,
                bg ? GetShadowBottom() : 7};
}

RECT CUIMenuButton::GetMainMenuRect() {
  const Insets in = GetInsets();
  const int buttonWidth = m_rcItem.right - m_rcItem.left;
  int total = 0, width = in.left + in.right + buttonWidth;
  bool any = false;
  for (CUISubMenu* item : LevelItems(-1)) {
    any = true;
    if (item->GetId() == m_nOpenSubId) m_nSubOffset = total;
    const SIZE s = item->EstimateSize(SIZE{0, 0});
    total += s.cy;
    width = std::max(width, static_cast<int>(s.cx));
  }
  if (!any) return RECT{0, 0, 0, 0};
  const int left = m_rcItem.left - in.left, top = m_rcItem.top - in.top;
  return RECT{left, top, left + std::max(width, 150), top + total + in.bottom + in.top + in.margin2 + in.margin1};
}

RECT CUIMenuButton::GetSubMenuRect() {
  const Insets in = GetInsets();
  const RECT main = GetMainMenuRect();
  int total = 0, widest = 0;
  bool any = false;
  for (CUISubMenu* item : LevelItems(m_nOpenSubId)) {
    if (m_nOpenSubId == -1) break;
    any = true;
    const SIZE s = item->EstimateSize(SIZE{0, 0});
    total += s.cy;
    widest = std::max(widest, static_cast<int>(s.cx));
  }
  if (!any) {
    m_rcSub = RECT{0, 0, 0, 0};
    return m_rcSub;
  }
  const int buttonWidth = m_rcItem.right - m_rcItem.left;
  const int left = main.right - in.left - in.right, top = main.top + m_nSubOffset;
  const int width = std::max({widest, buttonWidth + in.left + in.right, 150});
  m_rcSub = RECT{left, top, left + width, top + total + in.bottom + in.top + in.margin2 + in.margin1};
  return m_rcSub;
}

RECT CUIMenuButton::PlaceMainMenu(RECT rc, const RECT& monitor, const Insets& in, int ownerHeight) {
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (rc.right - in.right > monitor.right) {
    rc.right = monitor.right + in.right;
    rc.left = rc.right - width;
  }
  if (rc.bottom > monitor.bottom - in.bottom - in.top + 4) {
    // Opens upward from the point it was asked for (above the owner, when there is one).
    rc.bottom = rc.top + in.bottom + in.top - 4 - ownerHeight;
    rc.top = rc.bottom - height;
  }
  return rc;
}

RECT CUIMenuButton::PlaceSubMenu(RECT rc, const RECT& parent, const RECT& monitor, const Insets& in) {
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (rc.right > monitor.right) {
    rc.right = parent.left + in.left + in.right + 5;
    rc.left = rc.right - width;
  }
  if (rc.bottom > monitor.bottom) {
    if (height > (monitor.bottom - monitor.top) - in.bottom) {
      rc.top = monitor.top + in.top;
      rc.bottom = monitor.bottom - in.bottom;
    } else {
      rc.bottom = monitor.bottom + in.bottom;
      rc.top = rc.bottom - height;
    }
  }
  return rc;
}

bool CUIMenuButton::Activate() {
  if (!CUIControl::Activate()) return false;
  if (m_pMenuWnd != nullptr) return true;
  m_uState |= UISTATE_PUSHED | UISTATE_CAPTURED;
  CUIBasicList::SelectItem(-1);
  m_nOpenSubId = -1;
  m_nChosen = -1;
  m_pMenuWnd = new CUIMenuWnd(this, nullptr);
  HWND owner = m_pManager != nullptr ? m_pManager->GetPaintWindow() : nullptr;
  if (m_pMenuWnd->Open(owner) == nullptr) {
    delete m_pMenuWnd;
    m_pMenuWnd = nullptr;
    m_uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
    return true;
  }
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyDropDown);
  Invalidate();
  if (m_pOwnerControl != nullptr) m_pOwnerControl->MouseEnter();
  return true;
}

void CUIMenuButton::OpenSubMenu(int id) {
  CloseSubMenu();
  m_nOpenSubId = id;
  if (m_pMenuWnd == nullptr || m_pSubWnd != nullptr) return;
  GetMainMenuRect();  // remembers the opener's offset
  m_pSubWnd = new CUIMenuWnd(this, m_pMenuWnd);
  if (m_pSubWnd->Open(m_pMenuWnd->GetHWND()) == nullptr) {
    delete m_pSubWnd;
    m_pSubWnd = nullptr;
  }
}

void CUIMenuButton::CloseSubMenu() {
  if (m_pSubWnd != nullptr) {
    CUIMenuWnd* sub = m_pSubWnd;
    sub->CloseNow();
    m_pSubWnd = nullptr;
  }
}

bool CUIMenuButton::SelectItem(int index) {
  if (index == -1) return CUIBasicList::SelectItem(-1);
  if (index < 0) return false;
  if (!CUIBasicList::SelectItem(index)) return false;
  auto* item = dynamic_cast<CUISubMenu*>(m_items.GetAt(m_iCurSel));
  if (item == nullptr) return true;
  // Keep the row inside the open window, with 11 pixels of margin.
  CUIMenuWnd* wnd = item->GetParentId() == -1 ? m_pMenuWnd : m_pSubWnd;
  if (wnd != nullptr && wnd->GetLayout() != nullptr) {
    CUIVerticalLayout* layout = wnd->GetLayout();
    const RECT view = layout->GetPos(), row = item->GetPos();
    if (row.top < view.top + 11) layout->SetScrollPos(layout->GetScrollPos() - (view.top + 11 - row.top));
    else if (row.bottom > view.bottom - 11) layout->SetScrollPos(layout->GetScrollPos() + row.bottom - (view.bottom - 11));
  }
  if (item->HasSubMenu()) {
    if (item->GetId() != m_nOpenSubId) OpenSubMenu(item->GetId());
  } else if (item->GetParentId() == -1) {
    CloseSubMenu();
    m_nOpenSubId = -1;
  }
  return true;
}

void CUIMenuButton::MoveSelection(bool forward, int parentId) {
  const int count = m_items.GetSize();
  int i = m_iCurSel;
  for (int n = 0; n < count; ++n) {
    i = forward ? i + 1 : i - 1;
    if (i < 0 || i >= count) return;
    auto* item = dynamic_cast<CUISubMenu*>(m_items.GetAt(i));
    if (item != nullptr && item->IsVisible() && item->IsEnabled() && item->GetParentId() == parentId) {
      SelectItem(i);
      return;
    }
  }
}

void CUIMenuButton::OnMenuKey(WPARAM key, bool fromSubMenu) {
  TEventUI e;
  e.Type = EventKeyDown;
  e.pSender = this;
  e.chKey = static_cast<WCHAR>(key);
  e.wParam = key;
  e.lParam = fromSubMenu ? 1 : 0;
  e.dwTimestamp = GetTickCount();
  DoEvent(e);
}

void CUIMenuButton::OnMenuWindowEnd(CUIMenuWnd* wnd) {
  if (wnd == m_pSubWnd) {
    m_pSubWnd = nullptr;
    return;
  }
  if (wnd != m_pMenuWnd) return;
  m_pMenuWnd = nullptr;
  m_uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
  Invalidate();
  CUIControl* owner = m_pOwnerControl;
  auto* item = m_nChosen >= 0 ? dynamic_cast<CUISubMenu*>(m_items.GetAt(m_nChosen)) : nullptr;
  // A menu opened for no control in particular reports its choice as its own, so the dialog
  // still hears it.
  if (item != nullptr && m_pManager != nullptr)
    m_pManager->SendNotify(owner != nullptr ? owner : this, NotifyMenuCommand, item->GetID(), item->GetCheck() ? 1 : 0);
  if (owner != nullptr) owner->MouseLeave();
  m_pOwnerControl = nullptr;
}

void CUIMenuButton::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventKeyDown:
      if (event.chKey == VK_UP || event.chKey == VK_DOWN) {
        int level = -1;
        if (event.lParam != 0) level = m_nOpenSubId;
        MoveSelection(event.chKey == VK_DOWN, level);
        return;
      }
      break;
    case EventScrollWheel:
      MoveSelection(event.wParam == 1, -1);
      return;
    case EventSetCursor:
      if (IsEnabled()) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return;
      }
      break;
    case EventButtonDown:
      if (IsEnabled()) {
        m_uState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyClick);
        Activate();
      }
      break;
    case EventButtonUp:
      m_uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
      break;
    case EventMouseEnter: m_uState |= UISTATE_HOT; break;
    case EventMouseLeave: m_uState &= ~UISTATE_HOT; break;
    default: break;
  }
  CUIContainer::DoEvent(event);
}

void CUIMenuButton::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (wcscmp(name, L"adjustpos") == 0) m_bKeepOnScreen = wcscmp(value, L"true") == 0;
  else if (wcscmp(name, L"clickindex") == 0) m_nChosen = static_cast<int>(wcstol(value, nullptr, 10));
  else CUIBasicList::SetAttribute(name, value);
}

bool CUIMenuButton::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property != nullptr && wcscasecmp(property, L"arrow") == 0) m_arrowImage = image;
  return CUIBasicList::SetImageAttribute(property, image);
}
