#include "ui/edit_ctrl.h"

#include <cwchar>

#include "ui/inplace_edit.h"
#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/ui_theme.h"

namespace {

bool Flag(LPCWSTR value) { return value == nullptr || wcscmp(value, L"false") != 0; }
bool Has(LPCWSTR value, LPCWSTR word) { return value != nullptr && wcsstr(value, word) != nullptr; }
bool IsUnset(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }
int ToInt(LPCWSTR value) { return static_cast<int>(wcstol(value, nullptr, 10)); }

// The six bits "editstyle" replaces.
constexpr DWORD kEditStyleWords = ES_NUMBER | ES_MULTILINE | ES_NOHIDESEL | ES_OEMCONVERT | ES_READONLY | ES_PASSWORD;

// Overwrites a text in place before it is let go (password text does not linger).
void Wipe(CStdString& text) {
  for (int i = 0; i < text.GetLength(); ++i) text.SetAt(i, L'x');
}

}  // namespace

HWND uictl::LiveWindow(const CWindowWnd* wnd) {
  if (wnd == nullptr) return nullptr;
  HWND hwnd = wnd->GetHWND();
  return hwnd != nullptr && ::IsWindow(hwnd) ? hwnd : nullptr;
}

void uictl::TakeEditText(CUIControl* control, CStdString& store, HWND window, LPCWSTR text, bool notify,
                         bool updateWindow) {
  store = text != nullptr ? text : L"";
  if (updateWindow && window != nullptr) ::SetWindowTextW(window, store);
  CUIPaintManager* pm = control->GetManager();
  if (notify && pm != nullptr) pm->SendNotify(control, NotifyTextChanged);
  control->Invalidate();
}

CUIEditWnd* uictl::OpenEditWindow(CUIEditWnd*& wnd, CUIControl* control, int byteLimit) {
  if (wnd != nullptr) return wnd;
  wnd = new CUIEditWnd();
  if (byteLimit > 0) wnd->SetByteLimit(byteLimit);
  if (wnd->Init(control) == nullptr) {
    delete wnd;
    wnd = nullptr;
  }
  return wnd;
}

void uictl::SetFourStyles(TUIFontInfo (&styles)[4], const TUIFontInfo& normal, const TUIFontInfo& hot,
                          const TUIFontInfo& pushed, const TUIFontInfo& disabled) {
  styles[0] = normal;
  styles[1] = hot;
  styles[2] = pushed;
  styles[3] = disabled;
}

CUIEdit::CUIEdit() : m_hCursor(::LoadCursorW(nullptr, IDC_IBEAM)) {
  m_uControlFlags = UIFLAG_TABSTOP | UIFLAG_SETCURSOR;
  m_image.nFramesPerRow = 4;
  m_icon.nFramesPerRow = 4;
}

CUIEdit::~CUIEdit() {
  if (m_bPassword) Wipe(m_sText);
  m_bDying = true;
  if (HWND hwnd = GetEditWindow()) ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
}

HWND CUIEdit::GetEditWindow() const { return uictl::LiveWindow(m_pWindow); }

LPVOID CUIEdit::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"UIEdit") == 0) return static_cast<IUIEdit*>(this);
  return CUIControl::GetInterface(name);
}

int CUIEdit::GetDefaultHeight() const {
  return m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight + 2 : 12;
}

RECT CUIEdit::GetEditRect() {
  const RECT& c = m_rcItem;
  const int h = GetDefaultHeight();
  RECT rc;
  if (!IsUnset(m_rcEdit)) rc = RECT{c.left + m_rcEdit.left, c.top + m_rcEdit.top, c.left + m_rcEdit.right, c.top + m_rcEdit.bottom};
  else rc = RECT{c.left + m_nMarginLeft, c.top, c.right - m_nMarginRight, c.bottom};
  const int top = std::max(static_cast<int>(rc.top), static_cast<int>((rc.bottom - rc.top - h) / 2 + rc.top + 1));
  const int bottom = std::min(static_cast<int>(rc.bottom), top + h);
  return RECT{rc.left, top, rc.right, bottom};
}

void CUIEdit::OnEditLostFocus() {
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyKillFocus);
  m_bFocused = false;
  Invalidate();
}

void CUIEdit::OnEditClosed(bool closedByEnter, bool closedByEscape) {
  m_pWindow = nullptr;  // the window deletes itself
  if (m_bDying) return;
  if (m_pManager != nullptr)
    m_pManager->SendNotify(this, NotifyEditClosed, closedByEnter ? 1 : 0, closedByEscape ? 1 : 0);
  Invalidate();
}

void CUIEdit::SetText(LPCWSTR text, bool notify, bool updateWindow) {
  if (m_bPassword) Wipe(m_sText);
  uictl::TakeEditText(this, m_sText, GetEditWindow(), text, notify, updateWindow);
}

void CUIEdit::SetReadOnly(bool readOnly) {
  m_bReadOnly = readOnly;
  Invalidate();
}

void CUIEdit::SetEditStyle(DWORD style) {
  m_dwEditStyle = style;
  Invalidate();
}

void CUIEdit::SetPasswordChar(bool password) {
  m_bPassword = password;
  if (password) m_dwEditStyle |= ES_PASSWORD;
  else m_dwEditStyle &= ~ES_PASSWORD;
  Invalidate();
}

bool CUIEdit::SetLimitText(int count) {
  m_nLimit = count;
  if (HWND hwnd = GetEditWindow()) ::SendMessageW(hwnd, EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
  return true;
}

void CUIEdit::SetLimitAnsiText(int count) {
  m_nAnsiLimit = count;
  if (GetEditWindow() != nullptr) m_pWindow->SetByteLimit(count);
}

void CUIEdit::SetBkImage(Gdiplus::Image* image, int frames, int left, int top, int right, int bottom) {
  if (image == nullptr) return;
  m_image.pImage = image;
  m_image.nFrameCount = frames;
  m_image.rcStyleBox = RECT{left, top, right, bottom};
  Invalidate();
}

void CUIEdit::SetSel(int start, int end) {
  if (HWND hwnd = GetEditWindow()) ::SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void CUIEdit::SetTextStyles(const TUIFontInfo& normal, const TUIFontInfo& focus, const TUIFontInfo& push,
                            const TUIFontInfo& disable) {
  uictl::SetFourStyles(m_styles, normal, focus, push, disable);
  Invalidate();
}

void CUIEdit::SetBorder(bool border) {
  if (border) m_dwEditStyle |= WS_BORDER;
  else m_dwEditStyle &= ~WS_BORDER;
  Invalidate();
}

void CUIEdit::SetVisible(bool visible, bool internal) {
  if (!visible) {
    if (HWND hwnd = GetEditWindow()) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  CUIControl::SetVisible(visible, internal);
}

void CUIEdit::SetFocus() {
  if (HWND hwnd = GetEditWindow()) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(hwnd, WM_CLOSE, 0, 0, SMTO_NORMAL, 500, &result);
  }
  m_bFocused = true;
  CUIControl::SetFocus();
  Invalidate();
}

void CUIEdit::OpenEditWindow() {
  uictl::OpenEditWindow(m_pWindow, this, m_nAnsiLimit);
  Invalidate();
  if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifySetFocus);
}

void CUIEdit::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case EventSetCursor:
      if (IsEnabled()) {
        ::SetCursor(m_hCursor);
        return;
      }
      break;
    case EventWindowSize:
      if (GetEditWindow() != nullptr && m_pManager != nullptr) m_pManager->SetFocus(nullptr);
      break;
    case EventSetFocus:
      if (IsEnabled() && !m_bReadOnly) {
        m_bFocused = true;
        OpenEditWindow();
        return;
      }
      break;
    case EventButtonDown:
      if (m_bFocused && IsEnabled() && !m_bReadOnly && m_pWindow == nullptr) {
        OpenEditWindow();
        return;
      }
      break;
    case EventMouseEnter:
      if (IsVisible() && IsEnabled()) {
        m_uState |= UISTATE_HOT;
        Invalidate();
      }
      break;
    case EventMouseLeave:
      m_uState &= ~UISTATE_HOT;
      Invalidate();
      break;
    default: break;
  }
  CUIControl::DoEvent(event);
}

void CUIEdit::SetAttribute(LPCWSTR name, LPCWSTR value) {
  auto replaceBits = [this](DWORD mask, DWORD bits) { m_dwEditStyle = (m_dwEditStyle & ~mask) | bits; };
  if (wcscmp(name, L"editmargin") == 0) {
    const SIZE s = ParseSize(value);
    m_nMarginLeft = s.cx;
    m_nMarginRight = s.cy;
  } else if (wcscmp(name, L"align") == 0) {
    const TAlignWords words = ParseAlignWords(value);
    if (words.horizontal)
      replaceBits(ES_CENTER | ES_RIGHT, (words.center ? ES_CENTER : 0) | (words.right ? ES_RIGHT : 0));
  } else if (wcscmp(name, L"case") == 0) {
    if (Has(value, L"upper") || Has(value, L"lower"))
      replaceBits(ES_UPPERCASE | ES_LOWERCASE,
                  (Has(value, L"upper") ? ES_UPPERCASE : 0) | (Has(value, L"lower") ? ES_LOWERCASE : 0));
  } else if (wcscmp(name, L"autoscroll") == 0) {
    if (Has(value, L"vert") || Has(value, L"hori"))
      replaceBits(ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                  (Has(value, L"vert") ? ES_AUTOVSCROLL : 0) | (Has(value, L"hori") ? ES_AUTOHSCROLL : 0));
  } else if (wcscmp(name, L"editstyle") == 0) {
    const struct {
      LPCWSTR word;
      DWORD bit;
    } words[] = {{L"number", ES_NUMBER},       {L"multiline", ES_MULTILINE}, {L"nohidesel", ES_NOHIDESEL},
                 {L"oemconvert", ES_OEMCONVERT}, {L"readonly", ES_READONLY}, {L"password", ES_PASSWORD}};
    DWORD bits = 0;
    bool any = false;
    for (const auto& w : words) {
      if (Has(value, w.word)) {
        bits |= w.bit;
        any = true;
      }
    }
    if (any) replaceBits(kEditStyleWords, bits);
  } else if (wcscmp(name, L"endellipsis") == 0) {
    replaceBits(UI_ES_ENDELLIPSIS, wcscmp(value, L"true") == 0 ? UI_ES_ENDELLIPSIS : 0);
  } else if (wcscmp(name, L"wantreturn") == 0) {
    replaceBits(ES_WANTRETURN, wcscmp(value, L"true") == 0 ? ES_WANTRETURN : 0);
  } else if (wcscmp(name, L"sel") == 0) {
    const SIZE s = ParseSize(value);
    SetSel(s.cx, s.cy);
  } else if (wcscmp(name, L"readonly") == 0) {
    SetReadOnly(Flag(value));
  } else if (wcscmp(name, L"password") == 0) {
    SetPasswordChar(Flag(value));
  } else if (wcscmp(name, L"useeditborder") == 0) {
    SetBorder(Flag(value));
  } else if (wcscmp(name, L"needcheckpos") == 0) {
    m_bNeedCheckPos = Flag(value);
  } else if (wcscmp(name, L"transparent") == 0) {
    m_bTransparent = Flag(value);
  } else if (wcscmp(name, L"deftextinright") == 0) {
    m_bPromptOnFocus = Flag(value);
  } else if (wcscmp(name, L"usegdiplus") == 0) {
    m_bGdiplus = Flag(value);
  } else if (wcscmp(name, L"borderwidth") == 0) {
    // Accepted; the border is the native window's.
  } else if (wcscmp(name, L"limittext") == 0) {
    SetLimitText(ToInt(value));
  } else if (wcscmp(name, L"limitansitext") == 0) {
    SetLimitAnsiText(ToInt(value));
  } else if (wcscmp(name, L"defaulttext") == 0) {
    m_sDefaultText = value;
  } else if (wcscmp(name, L"invalidchars") == 0) {
    m_sInvalidChars = value;
  } else if (wcscmp(name, L"rectedit") == 0) {
    m_rcEdit = ParseRect(value);
  } else if (wcscmp(name, L"recticon") == 0) {
    m_rcIcon = ParseRect(value);
  } else if (wcscmp(name, L"editbgcolor") == 0) {
    m_crEditBk = ParseRGB(value);
  } else {
    CUIControl::SetAttribute(name, value);
  }
}

SIZE CUIEdit::EstimateSize(SIZE) {
  const int font = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight : 0;
  return SIZE{0, font + 12};
}

bool CUIEdit::SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) {
  TakeStateTextStyle(m_styles, property, style);
  return false;
}

bool CUIEdit::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property == nullptr) return false;
  if (wcscasecmp(property, L"image") == 0) {
    m_image = image;
    Invalidate();
  } else if (wcscasecmp(property, L"icon") == 0) {
    m_icon = image;
    Invalidate();
  }
  return false;
}

UINT CUIEdit::PaintState() const {
  UINT state = m_uState;
  if (m_bFocused) state |= UISTATE_FOCUSED;
  if (m_bReadOnly) state |= 0x40;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  if (GetEditWindow() != nullptr) state |= UISTATE_PUSHED;
  return state;
}

CStdString CUIEdit::GetPaintText(bool* rightAligned, bool* isPrompt) const {
  *rightAligned = false;
  *isPrompt = false;
  if (!m_sText.IsEmpty()) {
    if (!m_bPassword) return m_sText;
    CStdString masked;
    const wchar_t glyph = IsVistaOrLater() ? L'\x25CF' : L'*';
    for (int i = 0; i < m_sText.GetLength(); ++i) masked += glyph;
    return masked;
  }
  *isPrompt = true;
  if (m_bFocused && m_bPromptOnFocus) {
    *rightAligned = true;
    return CStdString(L"←") + m_sDefaultText;
  }
  return m_sDefaultText;
}

void CUIEdit::DoPaint(HDC dc, const RECT& paint) {
  RECT tmp;
  if (!::IntersectRect(&tmp, &paint, &m_rcItem)) return;
  UINT state = PaintState();
  bool right = false, prompt = false;
  const CStdString text = GetPaintText(&right, &prompt);
  int index = GetStateIndex(state);
  if (index < 0 || index >= m_image.nFrameCount) index = 0;
  CUIRender::DrawImageFrameDC(dc, m_rcItem, m_image, index, UIDRAW_STYLEBOX);
  int iconIndex = GetStateIndex(state);
  if (iconIndex < 0 || iconIndex >= m_icon.nFrameCount) iconIndex = 0;
  const RECT iconRect = IsUnset(m_rcIcon) ? m_rcItem
                                          : RECT{m_rcItem.left + m_rcIcon.left, m_rcItem.top + m_rcIcon.top,
                                                 m_rcItem.left + m_rcIcon.right, m_rcItem.top + m_rcIcon.bottom};
  CUIRender::DrawImageFrameDC(dc, iconRect, m_icon, iconIndex, UIDRAW_CENTER);
  if (prompt) state |= UISTATE_DISABLED;
  const bool editing = GetEditWindow() != nullptr;
  if (editing && m_crEditBk != UI_NO_COLOR) {
    // The fill behind the native window: margins after centring, bottom not clamped.
    const int h = GetDefaultHeight();
    RECT rc = IsUnset(m_rcEdit) ? m_rcItem
                                : RECT{m_rcItem.left + m_rcEdit.left, m_rcItem.top + m_rcEdit.top,
                                       m_rcItem.left + m_rcEdit.right, m_rcItem.top + m_rcEdit.bottom};
    rc.top = std::max(static_cast<int>(rc.top), static_cast<int>((rc.bottom - rc.top - h) / 2 + rc.top + 1));
    rc.bottom = rc.top + h;
    if (IsUnset(m_rcEdit)) {
      rc.left += m_nMarginLeft;
      rc.right -= m_nMarginRight;
    }
    Gdiplus::Graphics g(dc);
    Gdiplus::SolidBrush fill(Gdiplus::Color(254, GetRValue(m_crEditBk), GetGValue(m_crEditBk), GetBValue(m_crEditBk)));
    g.FillRectangle(&fill, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    Gdiplus::Pen pen(Gdiplus::Color(254, GetRValue(m_crEditBk), GetGValue(m_crEditBk), GetBValue(m_crEditBk)));
    g.DrawRectangle(&pen, rc.left, rc.top, rc.right - rc.left - 1, rc.bottom - rc.top - 1);
  }
  if (editing) {
    ::InvalidateRect(m_pWindow->GetHWND(), nullptr, FALSE);
    ::UpdateWindow(m_pWindow->GetHWND());
  }
  if (text.IsEmpty()) return;
  if (!editing || right || !m_bTransparent) {
    const TUIFontInfo& style = (state & UISTATE_DISABLED) != 0 ? m_styles[3]
                               : (state & UISTATE_PUSHED) != 0 ? m_styles[2]
                               : (state & UISTATE_HOT) != 0    ? m_styles[1]
                                                               : m_styles[0];
    RECT rc = GetEditRect();
    if (!m_bGdiplus) {
      rc.left += 2;
      rc.right -= 2;
    }
    rc.top -= 1;
    UINT format = (m_dwEditStyle & (ES_CENTER | ES_RIGHT | UI_ES_ENDELLIPSIS)) | DT_EDITCONTROL | DT_NOPREFIX |
                  DT_SINGLELINE | DT_VCENTER;
    if (right) format |= DT_RIGHT;
    CUIRender::DrawStyledText(dc, rc, text, style, format, m_bGdiplus, m_pManager);
  }
}
