/*
 * Paints and drives the installer window's image buttons, labels, static texts, progress bar and
 * check boxes. Each control's HandleMessage deals with its own messages and passes the rest to
 * CSkinControl, which hands on to CWindowWnd. Input changes a few state members and invalidates
 * the window, and WM_PAINT then draws from those members. The image button paints on a white
 * ground and fades between two stored looks, while the other controls first let the parent paint
 * what lies beneath them. Clicks, by mouse or keyboard, reach the parent as WM_COMMAND.
 */
#include "setup/controls.h"

#include <algorithm>

#include "win/time.h"

namespace setup {
namespace {

constexpr int kColorCaptionText = 9;
constexpr COLORREF kSystemCaptionColour = static_cast<COLORREF>(-1);

// A child window's identifier travels in the menu parameter; the step through INT_PTR widens it to
// pointer size first.
HMENU IdMenu(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

std::wstring TextOf(HWND hwnd) {
  // Text beyond 1024 characters is cut; the last place is for the NUL.
  wchar_t text[1025] = {};
  GetWindowTextW(hwnd, text, 1025);
  return text;
}

void TellParent(HWND hwnd, WORD code) {
  // SendMessageW returns after the parent's handler has run, so the callers settle their own state
  // first and make this their last step.
  if (HWND parent = GetParent(hwnd))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// The window's own text in the font, with the DC's colour and mode.
void DrawOwnText(HWND hwnd, HDC dc, HGDIOBJ font, RECT rect, UINT format) {
  // Falls back to the default GUI font when none is set. The old font goes back in at the end, so
  // the DC does not keep hold of one its owner may delete.
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  const std::wstring text = TextOf(hwnd);
  DrawTextW(dc, text.c_str(), -1, &rect, format);
  SelectObject(dc, old);
}

}  // namespace

// Has the parent draw its client area into the control's DC, shifted so that the right part shows.
// The parent must answer WM_PRINTCLIENT for anything to appear.
void PaintParentBackground(HWND control, HDC dc) {
  HWND parent = GetParent(control);
  if (parent == nullptr) return;
  POINT at{0, 0};
  // Gives the control's corner in parent coordinates. For a control at (20, 300) the origin moves
  // by (-20, -300), so the parent's pixel (20, 300) lands on the control's (0, 0).
  MapWindowPoints(control, parent, &at, 1);
  POINT old{};
  OffsetViewportOrgEx(dc, -at.x, -at.y, &old);
  SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // Without this the control's own drawing would be shifted as well.
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

LRESULT CSkinControl::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the controls paint their whole client area
    case WM_SETTEXT: {
      // The base class stores the text first; the repaint requested afterwards then reads the new
      // one.
      const LRESULT result = CWindowWnd::HandleMessage(msg, wParam, lParam);
      InvalidateRect(m_hWnd, nullptr, FALSE);
      return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      focus_ = msg == WM_SETFOCUS;
      InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    default:
      return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
}

// Starts a paint over what the parent shows beneath, with a transparent text mode.
static HDC BeginTransparentPaint(HWND hwnd, PAINTSTRUCT& ps, RECT& client) {
  HDC dc = BeginPaint(hwnd, &ps);
  GetClientRect(hwnd, &client);
  PaintParentBackground(hwnd, dc);
  SetBkMode(dc, TRANSPARENT);
  return dc;
}

// ---- CBitmapButtonEx -------------------------------------------------------------------

CBitmapButtonEx::~CBitmapButtonEx() {
  for (Snapshot* s : {&newLook_, &oldLook_}) {
    if (s->dc) {
      // GDI does not delete a bitmap while it is selected into a DC, so the original one is put
      // back first.
      SelectObject(s->dc, s->old);
      DeleteDC(s->dc);
    }
    if (s->bitmap) DeleteObject(s->bitmap);
  }
  // The tooltip is owned by the button's window and may have gone with it, hence the IsWindow
  // test.
  if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
}

HWND CBitmapButtonEx::CreateButton(HWND parent, int id, const RECT& r, bool visible) {
  return Create(parent, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | (visible ? WS_VISIBLE : 0), 0, r, IdMenu(id));
}

// The numbers are positions in the image list. For pressed, hover and disabled, -1 means no image
// of its own, and PickedImage then takes the normal one.
void CBitmapButtonEx::SetImages(int normal, int pressed, int hover, int disabled) {
  normal_ = normal;
  pressed_image_ = pressed;
  hover_ = hover;
  disabled_ = disabled;
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CBitmapButtonEx::SetToolTipText(const std::wstring& text) {
  tip_ = text;
  // Before the window exists the text is merely remembered, so the tooltip needs a call after
  // creation.
  if (m_hWnd == nullptr) return;
  if (tooltip_ == nullptr)
    tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, L"", TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, m_hWnd, nullptr,
                               nullptr, nullptr);
  if (tooltip_ == nullptr) return;
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  // The button itself is the tool, and the tooltip subclasses it to see its mouse messages, so
  // nothing has to be relayed here.
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = m_hWnd;
  info.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
  info.lpszText = tip_.data();
  ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

// Besides choosing the image this sets caption_, which DrawCaption uses, so it has to run before
// the caption is drawn. Pressed goes before focus or hover.
int CBitmapButtonEx::PickedImage() {
  const bool enabled = IsWindowEnabled(m_hWnd) != FALSE;
  int image = -1;
  if (enabled && pressed_) image = pressed_image_;
  else if (enabled && (focus_ || ((style_ & BMPBTN_HOVER) && mouseOver_))) image = hover_;  // the focus looks hot
  else if (!enabled) image = disabled_;
  if (!enabled) caption_ = RGB(220, 245, 232);
  if (image == -1) {
    image = normal_;
    if (enabled) caption_ = customColourSet_ ? customColour_ : RGB(32, 51, 58);
  }
  return image;
}

void CBitmapButtonEx::DrawLook(HDC dc) {
  const int image = PickedImage();
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // The image is blended with its alpha, so the ground has to be reset: a snapshot that is drawn
  // again would otherwise blend onto its earlier content.
  FillRect(dc, &rc, white);
  if (images_) images_->Draw(dc, image, 0, 0);
}

void CBitmapButtonEx::DrawCaption(HDC dc) {
  const std::wstring text = TextOf(m_hWnd);
  if (text.empty()) return;
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  if (pressed_) OffsetRect(&rc, 1, 1);
  // The text is centred in what remains, so an inset of 4 raises it by 2 pixels.
  rc.bottom -= captionBottomInset_;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, caption_);
  DrawOwnText(m_hWnd, dc, font_, rc, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
}

void CBitmapButtonEx::Take(Snapshot& s) {
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  // The DC and bitmap are made at the first use and kept for later fades; the destructor frees
  // them.
  if (s.dc == nullptr) {
    HDC windowDc = GetDC(m_hWnd);
    s.dc = CreateCompatibleDC(windowDc);
    ReleaseDC(m_hWnd, windowDc);
    BITMAPINFO bi{};
    // At least one pixel each way, because a bitmap without width or height cannot be made.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), std::max<LONG>(1, rc.right), std::max<LONG>(1, rc.bottom), 1, 32,
                    BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    s.bitmap = CreateDIBSection(s.dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    s.old = SelectObject(s.dc, s.bitmap);
  }
  DrawLook(s.dc);
}

void CBitmapButtonEx::StartFade() {
  fading_ = true;
  KillTimer(m_hWnd, kFadeTimer);
  SetTimer(m_hWnd, kFadeTimer, 20, nullptr);
  // Progress is measured from this moment and not by counting timer messages, so late or merged
  // ones do not lengthen the fade.
  fadeStart_ = GetTickCount();
  alpha_ = 0.0f;
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CBitmapButtonEx::HoverChanged(bool over) {
  // The order matters: DrawLook reads mouseOver_ through PickedImage, so the old look is taken
  // before the change and the new one after it.
  Take(oldLook_);
  mouseOver_ = over;
  Take(newLook_);
  StartFade();
  // Paints the first frame at once, with alpha 0, which still shows the old look.
  UpdateWindow(m_hWnd);
}

void CBitmapButtonEx::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  // Everything is composed in memory and copied over in one step, so the half-drawn stages do not
  // flicker.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(1, rc.right), std::max<LONG>(1, rc.bottom));
  HGDIOBJ old = SelectObject(memory, bitmap);
  if (fading_ && oldLook_.dc && newLook_.dc) {
    BitBlt(memory, 0, 0, rc.right, rc.bottom, oldLook_.dc, 0, 0, SRCCOPY);
    // Turns 0.0 to 1.0 into a constant alpha of 0 to 255; 0.5 gives 127. The last member is 0, so
    // the alpha of the single pixels is ignored.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha_ * 255), 0};
    AlphaBlend(memory, 0, 0, rc.right, rc.bottom, newLook_.dc, 0, 0, rc.right, rc.bottom, blend);
    PickedImage();  // the caption takes the colour of the look faded in
  } else {
    DrawLook(memory);
  }
  // The caption is not part of the snapshots. Drawn on top each time, it stays sharp during a fade
  // and follows a change of text.
  DrawCaption(memory);
  BitBlt(dc, 0, 0, rc.right, rc.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(m_hWnd, &ps);
}

LRESULT CBitmapButtonEx::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_MOUSEMOVE: {
      // During a press the button follows the pointer: it looks released outside and pressed again
      // on return. Hover is not tracked meanwhile.
      if (capture_) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        const bool inside = PtInRect(&rc, pt) != FALSE;
        if (inside != pressed_) {
          pressed_ = inside;
          InvalidateRect(m_hWnd, nullptr, FALSE);
          UpdateWindow(m_hWnd);
        }
      } else if ((style_ & BMPBTN_HOVER) && !mouseOver_) {
        HoverChanged(true);
        // A request yields one WM_MOUSELEAVE and then lapses, so it is renewed each time a hover
        // begins.
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&tme);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      if (mouseOver_) HoverChanged(false);
      return 0;
    case WM_LBUTTONDOWN:
    // A quick second press may arrive as a double click; treating it as a press makes it count.
    case WM_LBUTTONDBLCLK:
      if (!IsWindowEnabled(m_hWnd)) return 0;
      SetCapture(m_hWnd);
      capture_ = true;
      pressed_ = true;
      InvalidateRect(m_hWnd, nullptr, FALSE);
      UpdateWindow(m_hWnd);
      return 0;
    case WM_LBUTTONUP: {
      if (!capture_) return 0;
      // Read before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED, which
      // clears pressed_. A release outside the button finds it false and is no click.
      const bool click = pressed_;
      capture_ = false;
      pressed_ = false;
      ReleaseCapture();
      InvalidateRect(m_hWnd, nullptr, FALSE);
      if (click) TellParent(m_hWnd, BN_CLICKED);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Also reached when another window takes the capture: the press is dropped without a click.
      capture_ = false;
      pressed_ = false;
      return 0;
    // The keyboard: Space presses the button as the mouse does; Enter comes through the
    // parent's dialog keys (a push button).
    case WM_GETDLGCODE:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && IsWindowEnabled(m_hWnd) && !capture_) {
        pressed_ = true;
        InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      return 0;
    case WM_KEYUP:
      // The click comes on release, and only if the key went down here. The test of capture_ keeps
      // a press by mouse apart from one by key.
      if (wParam == VK_SPACE && pressed_ && !capture_) {
        pressed_ = false;
        InvalidateRect(m_hWnd, nullptr, FALSE);
        TellParent(m_hWnd, BN_CLICKED);
      }
      return 0;
    case WM_SETFOCUS:
      focus_ = true;
      InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      focus_ = false;
      // Losing the focus cancels a press by Space, so its release gives no click. A press by mouse
      // goes on, as the capture still holds it.
      if (!capture_) pressed_ = false;
      InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    case WM_ENABLE:
      InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    case WM_TIMER:
      if (wParam == kFadeTimer) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        const DWORD elapsed = GetTickCount() - fadeStart_;
        if (elapsed >= kFadeMs) {
          alpha_ = 1.0f;
          // From here on Paint draws the current look directly instead of mixing the two
          // snapshots.
          fading_ = false;
          KillTimer(m_hWnd, kFadeTimer);
        } else {
          alpha_ = static_cast<float>(elapsed) / kFadeMs;
        }
        InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      return 0;
    case WM_SETCURSOR:
      if (hand_) SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    default:
      break;
  }
  return CSkinControl::HandleMessage(msg, wParam, lParam);
}

// ---- CSimpleLabel ----------------------------------------------------------------------

CSimpleLabel::CSimpleLabel() : colour_(GetSysColor(COLOR_WINDOWTEXT)) {
  // The label keeps the description of its font, not just a handle, because underlining means
  // making a new font from it.
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font_desc_, &font_desc_);
}

CSimpleLabel::~CSimpleLabel() {
  if (font_) DeleteObject(font_);
}

HWND CSimpleLabel::CreateLabel(HWND parent, int id, const RECT& r, const std::wstring& text, bool visible) {
  // Makes the font before the window, so that the first paint already has it.
  Remake();
  return Create(parent, text.c_str(), WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0), 0, r, IdMenu(id));
}

// The label owns font_: the old one is deleted and replaced by one made from the current
// description.
void CSimpleLabel::Remake() {
  if (font_) DeleteObject(font_);
  font_ = CreateFontIndirectW(&font_desc_);
}

void CSimpleLabel::Redraw() {
  if (m_hWnd) RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

CSimpleLabel& CSimpleLabel::SetLabelFont(HFONT font) {
  // Copies the font's description, so the caller keeps its own font. A null handle, or one that
  // cannot be described, leaves the label as it was.
  if (font && GetObjectW(font, sizeof font_desc_, &font_desc_)) Remake();
  return *this;
}

CSimpleLabel& CSimpleLabel::SetLabelColor(COLORREF colour) {
  if (colour != colour_) {
    colour_ = colour;
    Redraw();
  }
  return *this;
}

CSimpleLabel& CSimpleLabel::SetClickable(bool clickable) {
  if (clickable != clickable_) {
    // HandleMessage goes by the SS_NOTIFY bit in the window style, not by this flag, so the style
    // is what turns clicks on and off.
    clickable_ = clickable;
    if (m_hWnd) {
      // A clickable label is a link: the keyboard reaches it too.
      const DWORD style = StyleOf(m_hWnd);
      SetWindowLongPtrW(m_hWnd, GWL_STYLE,
                        clickable ? (style | SS_NOTIFY | WS_TABSTOP) : (style & ~(SS_NOTIFY | WS_TABSTOP)));
    }
  }
  return *this;
}

CSimpleLabel& CSimpleLabel::SetUnderline(bool underline) {
  if ((font_desc_.lfUnderline != 0) != underline) {
    font_desc_.lfUnderline = underline ? 1 : 0;
    Remake();
    Redraw();
  }
  return *this;
}

LRESULT CSimpleLabel::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      // A caller may pass a DC to draw into; BeginPaint and EndPaint are then both left out.
      HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(m_hWnd, &ps);
      RECT rc;
      GetClientRect(m_hWnd, &rc);
      PaintParentBackground(m_hWnd, dc);
      SetBkMode(dc, TRANSPARENT);
      // A colour of -1 stands for the system's caption text colour, looked up at each paint.
      SetTextColor(dc, colour_ == kSystemCaptionColour ? GetSysColor(kColorCaptionText) : colour_);
      DrawOwnText(m_hWnd, dc, font_, rc, DT_LEFT | DT_WORDBREAK | DT_EXTERNALLEADING);
      if (focus_) DrawFocusRect(dc, &rc);
      if (!wParam) EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_LBUTTONUP:
      if (StyleOf(m_hWnd) & SS_NOTIFY) TellParent(m_hWnd, STN_CLICKED);
      return 0;
    // A link takes Enter (through the parent's dialog keys) and Space like a push button.
    case WM_GETDLGCODE:
      return (StyleOf(m_hWnd) & SS_NOTIFY) ? DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON : 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && (StyleOf(m_hWnd) & SS_NOTIFY)) TellParent(m_hWnd, STN_CLICKED);
      return 0;
    default:
      break;
  }
  return CSkinControl::HandleMessage(msg, wParam, lParam);
}

// ---- CTransparentStatic ----------------------------------------------------------------

HWND CTransparentStatic::CreateStatic(HWND parent, int id, const RECT& r, const std::wstring& text, DWORD style,
                                      bool visible) {
  return Create(parent, text.c_str(), WS_CHILD | WS_CLIPSIBLINGS | style | (visible ? WS_VISIBLE : 0), 0, r,
                IdMenu(id));
}

LRESULT CTransparentStatic::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETFONT:
      // The handle is kept as given, not copied, so the font must live as long as the control
      // paints with it.
      font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      RECT rc;
      HDC dc = BeginTransparentPaint(m_hWnd, ps, rc);
      if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
      SetTextColor(dc, textColour);
      const DWORD style = StyleOf(m_hWnd);
      // SS_LEFT is 0 and cannot be tested as a bit, so left is what remains.
      const UINT align = (style & SS_CENTER) ? DT_CENTER : (style & SS_RIGHT) ? DT_RIGHT : DT_LEFT;
      DrawOwnText(m_hWnd, dc, font, rc, DT_SINGLELINE | align);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return CSkinControl::HandleMessage(msg, wParam, lParam);
}

// ---- CVexaProgressCtrl -----------------------------------------------------------------

HWND CVexaProgressCtrl::CreateBar(HWND parent, const RECT& r) {
  // Each creation starts the bar at 0, so a position set earlier is lost.
  position_ = 0;
  return Create(parent, L"", WS_CHILD | WS_VISIBLE, 0, r);
}

void CVexaProgressCtrl::SetPos(int percent) {
  // The value is stored without a range check and goes to DrawProgress as it is.
  position_ = percent;
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CVexaProgressCtrl::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      RECT rc;
      HDC dc = BeginTransparentPaint(m_hWnd, ps, rc);
      skin_.DrawProgress(dc, rc, position_);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return CSkinControl::HandleMessage(msg, wParam, lParam);
}

// ---- CSkinCheckBox ---------------------------------------------------------------------

HWND CSkinCheckBox::CreateBox(HWND parent, int id, const RECT& r, const std::wstring& text, bool visible) {
  return Create(parent, text.c_str(), WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | (visible ? WS_VISIBLE : 0), 0, r,
                IdMenu(id));
}

void CSkinCheckBox::SetChecked(bool checked) {
  // The parent is not told from here. Only the user's clicks and Space send BN_CLICKED, so code
  // can set the box without starting the parent's handler.
  if (checked == checked_) return;
  checked_ = checked;
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

LRESULT CSkinCheckBox::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_GETCHECK:
      return checked_ ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      // Every value other than BST_CHECKED clears the box, the indeterminate one included.
      SetChecked(wParam == BST_CHECKED);
      return 0;
    case WM_SETFONT:
      font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_LBUTTONDOWN:
      if (IsWindowEnabled(m_hWnd)) {
        pressed_ = true;
        SetCapture(m_hWnd);
      }
      return 0;
    case WM_LBUTTONUP: {
      // A release counts only when the press began on this box.
      if (!pressed_) return 0;
      pressed_ = false;
      ReleaseCapture();
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT rc;
      GetClientRect(m_hWnd, &rc);
      if (PtInRect(&rc, pt)) {
        // The box flips before the parent is told, so a handler that asks with BM_GETCHECK gets
        // the new state.
        SetChecked(!checked_);
        TellParent(m_hWnd, BN_CLICKED);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      pressed_ = false;
      return 0;
    // Space toggles the box as a click does; Enter is the dialog's (its default button).
    case WM_GETDLGCODE:
      return DLGC_BUTTON;
    case WM_KEYUP:
      if (wParam == VK_SPACE && IsWindowEnabled(m_hWnd)) {
        SetChecked(!checked_);
        TellParent(m_hWnd, BN_CLICKED);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      RECT rc;
      GetClientRect(m_hWnd, &rc);
      PaintParentBackground(m_hWnd, dc);
      // The parent gives the text colour and background mode (WM_CTLCOLORSTATIC).
      SetTextColor(dc, RGB(0, 0, 0));
      // The brush the parent returns is not used, as its background is already painted. Black
      // stays when it sets no colour.
      if (HWND parent = GetParent(m_hWnd))
        SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hWnd));
      // Set after the message, because the parent may have chosen another mode.
      SetBkMode(dc, TRANSPARENT);
      // Centres the 13-pixel box: a height of 20 gives (20 - 13) / 2 = 3, so it covers rows 3 to
      // 15.
      const int top = (rc.bottom - 13) / 2;
      RECT box{0, top, 13, top + 13};
      HBRUSH border = CreateSolidBrush(IsWindowEnabled(m_hWnd) ? RGB(140, 150, 160) : RGB(200, 200, 200));
      FillRect(dc, &box, border);
      // The white fill is a pixel smaller on each side, which leaves the first fill visible as the
      // border.
      InflateRect(&box, -1, -1);
      FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      DeleteObject(border);
      if (checked_) {
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(40, 140, 240));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, 3, top + 6, nullptr);
        LineTo(dc, 5, top + 9);
        LineTo(dc, 10, top + 3);
        // The pen must leave the DC before it can be deleted.
        SelectObject(dc, oldPen);
        DeleteObject(pen);
      }
      // The text starts 3 pixels right of the box, and the focus frame one pixel before the text.
      DrawOwnText(m_hWnd, dc, font, RECT{16, 0, rc.right, rc.bottom}, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      if (focus_) {
        const RECT text{15, 0, rc.right, rc.bottom};
        DrawFocusRect(dc, &text);
      }
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return CSkinControl::HandleMessage(msg, wParam, lParam);
}

}  // namespace setup
