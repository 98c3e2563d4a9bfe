// The top bar's painter, controls and dialog-font fitting.
#include "bar/painting.h"

#include <algorithm>
#include <vector>

#include "bar/subclass.h"
#include "bar/window_class.h"
#include "win/file.h"
#include "win/shell.h"

namespace bar {

namespace {

constexpr UINT_PTR kControlSubclassId = 0x5B0A;
constexpr COLORREF kPlainBackground = RGB(234, 0, 234);

int RoundDiv(long long a, long long b) { return b == 0 ? 0 : static_cast<int>((a * 2 + (a >= 0 ? b : -b)) / (2 * b)); }

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) return {0, 0};
  return {info.bmWidth, info.bmHeight};
}

// Asks the parent to copy its background behind the control into `dc`.
bool DrawParentBackground(HWND control, HDC dc) {
  HWND parent = GetParent(control);
  return parent != nullptr && SendMessageW(parent, MSG_DRAW_PARENT_BACKGROUND, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(control)) != 0;
}

void FillWithParentBrush(HWND control, HDC dc) {
  HWND parent = GetParent(control);
  if (parent == nullptr) return;
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  if (brush == nullptr) return;
  RECT r{};
  GetClientRect(control, &r);
  FillRect(dc, &r, brush);
}

HFONT ParentFont(HWND control) {
  HWND parent = GetParent(control);
  auto font = parent ? reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr;
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

std::wstring WindowText(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  std::vector<wchar_t> text(static_cast<size_t>(std::max(n, 0)) + 1, L'\0');
  GetWindowTextW(hwnd, text.data(), n + 1);
  return text.data();
}

UINT TextFormat(HWND hwnd) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  UINT format = DT_NOPREFIX;
  if (style & SS_CENTER) format |= DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  else if (style & SS_RIGHT) format |= DT_RIGHT;
  switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
    case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
    case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
    default: break;
  }
  return format;
}

// The plain control that templates create: text and font, nothing drawn of its own.
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETFONT:
      SetPropW(hwnd, L"SkybarFont", reinterpret_cast<HANDLE>(wParam));
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(GetPropW(hwnd, L"SkybarFont"));
    case WM_NCDESTROY:
      RemovePropW(hwnd, L"SkybarFont");
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterStaticClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = StaticProc;
  wc.lpszClassName = kStaticClass;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterModuleClass(wc);
}

}  // namespace

// ---- background painter ------------------------------------------------------------------

CWindowImplEx::CWindowImplEx() : m_font(CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma")) {}

CWindowImplEx::~CWindowImplEx() {
  ReleaseBuffers();
  if (m_font) DeleteObject(m_font);
}

void CWindowImplEx::ReleaseBuffers() {
  if (m_back) DeleteObject(m_back);
  m_back = nullptr;
  m_backSize = {0, 0};
  m_dirty = true;
}

void CWindowImplEx::SetBackground(HBITMAP bitmap, int left, int top, int right, int bottom) {
  const SIZE size = BitmapSize(bitmap);
  if (size.cx == 0 || size.cy == 0) return;
  m_background = bitmap;
  m_backgroundSize = size;
  if (left || top || right || bottom) m_margins = {left, top, right, bottom};
  else m_margins = {size.cx / 3, size.cy / 3, size.cx / 3, size.cy / 3};
  m_dirty = true;
}

void CWindowImplEx::PaintBackground(HDC dc, int width, int height) {
  ++m_backgroundPaints;
  RECT all{0, 0, width, height};
  if (m_background == nullptr) {
    HBRUSH brush = CreateSolidBrush(kPlainBackground);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    return;
  }
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src, m_background);
  const int bw = m_backgroundSize.cx, bh = m_backgroundSize.cy;
  const int l = m_margins.left, t = m_margins.top, r = m_margins.right, b = m_margins.bottom;
  // Columns and rows: (destination start, size, source start, size).
  const int xs[3][4] = {{0, l, 0, l}, {l, width - l - r, l, bw - l - r}, {width - r, r, bw - r, r}};
  const int ys[3][4] = {{0, t, 0, t}, {t, height - t - b, t, bh - t - b}, {height - b, b, bh - b, b}};
  for (const auto& y : ys)
    for (const auto& x : xs)
      if (x[1] > 0 && y[1] > 0 && x[3] > 0 && y[3] > 0)
        StretchBlt(dc, x[0], y[0], x[1], y[1], src, x[2], y[2], x[3], y[3], SRCCOPY);
  SelectObject(src, old);
  DeleteDC(src);
}

void CWindowImplEx::Paint(HWND hwnd, HDC target) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const SIZE size{client.right, client.bottom};
  if (size.cx <= 0 || size.cy <= 0) return;
  if (m_back && (m_backSize.cx != size.cx || m_backSize.cy != size.cy)) {
    DeleteObject(m_back);
    m_back = nullptr;
    m_dirty = true;
  }
  if (!m_back) {
    m_back = CreateCompatibleBitmap(target, size.cx, size.cy);
    m_backSize = size;
    m_dirty = true;
  }
  HDC mem = CreateCompatibleDC(target);
  HGDIOBJ old = SelectObject(mem, m_back);
  if (m_dirty) {
    m_dirty = false;
    PaintBackground(mem, size.cx, size.cy);
  }
  BitBlt(target, 0, 0, size.cx, size.cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

bool CWindowImplEx::PainterMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_SIZE:
      ArrangeControls(LOWORD(lParam), HIWORD(lParam));
      m_dirty = true;
      if (m_radius != -1)
        SetWindowRgn(hwnd, CreateRoundRectRgn(0, 0, LOWORD(lParam) + 1, HIWORD(lParam) + 1, m_radius, m_radius), TRUE);
      result = 0;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc);
      EndPaint(hwnd, &ps);
      result = 0;
      return true;
    }
    case WM_PRINTCLIENT:
      Paint(hwnd, reinterpret_cast<HDC>(wParam));
      result = 0;
      return true;
    case WM_SETFONT: {
      auto font = reinterpret_cast<HFONT>(wParam);
      if (m_font && m_font != font) DeleteObject(m_font);
      m_font = font;
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      result = 0;
      return true;
    }
    case WM_GETFONT:
      result = reinterpret_cast<LRESULT>(m_font);
      return true;
    case MSG_DRAW_PARENT_BACKGROUND: {
      auto dc = reinterpret_cast<HDC>(wParam);
      auto child = reinterpret_cast<HWND>(lParam);
      result = 0;
      if (!m_back || !dc || !child || !IsWindow(child)) return true;
      RECT r{};
      GetWindowRect(child, &r);
      POINT origin{r.left, r.top};
      ScreenToClient(hwnd, &origin);
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, m_back);
      BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, mem, origin.x, origin.y, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      result = 1;
      return true;
    }
    default:
      return false;
  }
}

// ---- CStaticEx ---------------------------------------------------------------------------

CStaticEx::~CStaticEx() { Detach(); }

bool CStaticEx::Attach(HWND control) {
  if (m_hwnd != nullptr) return m_hwnd == control;
  if (control == nullptr || !IsWindow(control)) return false;
  if (!SetWindowSubclass(control, &CStaticEx::Proc, kControlSubclassId, reinterpret_cast<DWORD_PTR>(this))) return false;
  m_hwnd = control;
  return true;
}

void CStaticEx::Detach() {
  if (m_hwnd) RemoveWindowSubclass(m_hwnd, &CStaticEx::Proc, kControlSubclassId);
  m_hwnd = nullptr;
  m_picture.reset();
}

bool CStaticEx::SetPicture(const std::wstring& source, bool redraw, int, int) {
  m_picture.reset();
  if (!source.empty() && PathFileExistsW(source.c_str()) && !PathIsDirectoryW(source.c_str())) {
    auto picture = std::make_unique<Gdiplus::Bitmap>(source.c_str());
    if (picture->GetLastStatus() == Gdiplus::Ok && picture->GetWidth() > 0) m_picture = std::move(picture);
  }
  if (redraw && m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
  return m_picture != nullptr;
}

void CStaticEx::SetImage(HBITMAP image, int x, int y, int cx, int cy, bool alpha) {
  m_image = image;
  m_imagePos = {x, y};
  m_imageSize = {cx, cy};
  m_alpha = alpha;
}

bool CStaticEx::SetTextRedraw(const std::wstring& text) {
  if (m_hwnd == nullptr || !IsWindow(m_hwnd)) return false;
  const bool visible = IsWindowVisible(m_hwnd) != 0;
  if (visible) SendMessageW(m_hwnd, WM_SETREDRAW, FALSE, 0);
  SetWindowTextW(m_hwnd, text.c_str());
  if (visible) SendMessageW(m_hwnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_hwnd, nullptr, TRUE);
  return true;
}

HFONT CStaticEx::EffectiveFont() const { return m_font ? m_font : ParentFont(m_hwnd); }

SIZE CStaticEx::MeasureText() const {
  if (m_hwnd == nullptr) return {0, 0};
  const std::wstring text = WindowText(m_hwnd);
  if (text.empty()) return {0, 0};
  HDC dc = GetDC(m_hwnd);
  HGDIOBJ old = SelectObject(dc, EffectiveFont());
  RECT r{m_textOffset.x, m_textOffset.y, 10000, 10000};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat(m_hwnd) | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(m_hwnd, dc);
  return {r.right - r.left, r.bottom - r.top};
}

void CStaticEx::Erase(HDC dc) {
  if (m_alpha) return;
  if (!DrawParentBackground(m_hwnd, dc)) FillWithParentBrush(m_hwnd, dc);
}

void CStaticEx::Paint(HDC dc) {
  RECT client{};
  GetClientRect(m_hwnd, &client);
  if (m_backgroundBitmap) {
    const SIZE size = BitmapSize(m_backgroundBitmap);
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, m_backgroundBitmap);
    BitBlt(dc, 0, 0, std::min<LONG>(size.cx, client.right), std::min<LONG>(size.cy, client.bottom), src, 0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
  }
  if (m_picture) {
    Gdiplus::Graphics g(dc);
    const int w = client.right - m_pictureMargins.left - m_pictureMargins.right;
    const int h = client.bottom - m_pictureMargins.top - m_pictureMargins.bottom;
    if (w > 0 && h > 0) g.DrawImage(m_picture.get(), m_pictureMargins.left, m_pictureMargins.top, w, h);
  }
  if (m_image) {
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, m_image);
    const SIZE size = BitmapSize(m_image);
    if (m_alpha)
      AlphaBlend(dc, m_imagePos.x, m_imagePos.y, m_imageSize.cx, m_imageSize.cy, src, 0, 0, size.cx, size.cy,
                 BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    else
      TransparentBlt(dc, m_imagePos.x, m_imagePos.y, m_imageSize.cx, m_imageSize.cy, src, 0, 0, size.cx, size.cy,
                     RGB(255, 0, 255));
    SelectObject(src, old);
    DeleteDC(src);
  }
  const std::wstring text = WindowText(m_hwnd);
  if (!text.empty()) {
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, IsWindowEnabled(m_hwnd) ? m_textColour : GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, EffectiveFont());
    RECT r = client;
    OffsetRect(&r, m_textOffset.x, m_textOffset.y);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat(m_hwnd));
    SelectObject(dc, old);
  }
}

LRESULT CStaticEx::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<CStaticEx*>(data);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      self->Erase(dc);
      self->Paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      self->Erase(reinterpret_cast<HDC>(wParam));
      self->Paint(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case MSG_LOAD_PICTURE:
      self->SetPicture(self->m_source, wParam != 0, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_NCDESTROY: {
      LRESULT r = DefSubclassProc(hwnd, msg, wParam, lParam);
      self->Detach();
      return r;
    }
    default:
      return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
}

// ---- CHyperLinkEx ------------------------------------------------------------------------

CHyperLinkEx::~CHyperLinkEx() { Detach(); }

bool CHyperLinkEx::Attach(HWND control) {
  if (m_hwnd != nullptr) return m_hwnd == control;
  if (control == nullptr || !IsWindow(control)) return false;
  if (!SetWindowSubclass(control, &CHyperLinkEx::Proc, kControlSubclassId, reinterpret_cast<DWORD_PTR>(this)))
    return false;
  m_hwnd = control;
  LOGFONTW lf{};
  GetObjectW(ParentFont(control), sizeof lf, &lf);
  m_normal = CreateFontIndirectW(&lf);
  lf.lfUnderline = 1;
  m_underlined = CreateFontIndirectW(&lf);
  return true;
}

void CHyperLinkEx::Detach() {
  if (m_hwnd) RemoveWindowSubclass(m_hwnd, &CHyperLinkEx::Proc, kControlSubclassId);
  m_hwnd = nullptr;
  if (m_normal) DeleteObject(m_normal);
  if (m_underlined) DeleteObject(m_underlined);
  m_normal = m_underlined = nullptr;
  m_hovering = false;
}

COLORREF CHyperLinkEx::CurrentColour() const {
  if (m_hwnd && !IsWindowEnabled(m_hwnd)) return GetSysColor(COLOR_GRAYTEXT);
  if (m_hovering) return m_visitedState ? m_visitedHover : m_hover;
  return m_visitedState ? m_visited : m_link;
}

RECT CHyperLinkEx::LinkRect() const {
  RECT r{};
  GetClientRect(m_hwnd, &r);
  return r;
}

void CHyperLinkEx::Activate() {
  m_visitedState = true;
  HWND parent = GetParent(m_hwnd);
  if (parent)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_hwnd), BN_CLICKED), reinterpret_cast<LPARAM>(m_hwnd));
}

void CHyperLinkEx::Paint(HDC dc) {
  if (!DrawParentBackground(m_hwnd, dc)) FillWithParentBrush(m_hwnd, dc);
  const std::wstring text = WindowText(m_hwnd);
  SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, CurrentColour());
  HGDIOBJ old = SelectObject(dc, m_hovering && m_underlined ? m_underlined : m_normal);
  RECT r = LinkRect();
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

LRESULT CHyperLinkEx::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<CHyperLinkEx*>(data);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      self->Paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    case WM_MOUSEMOVE:
      if (!self->m_hovering) {
        self->m_hovering = true;
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_MOUSELEAVE:
      self->m_hovering = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN: {
      const RECT r = self->LinkRect();
      const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (PtInRect(&r, pt)) SetCapture(hwnd);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (GetCapture() == hwnd) {
        ReleaseCapture();
        const RECT r = self->LinkRect();
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (PtInRect(&r, pt)) self->Activate();
      }
      self->m_hovering = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_SPACE) {
        self->Activate();
        return 0;
      }
      break;
    case WM_NCDESTROY: {
      LRESULT r = DefSubclassProc(hwnd, msg, wParam, lParam);
      self->Detach();
      return r;
    }
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// ---- dialogs -----------------------------------------------------------------------------

HWND CreateDialogWindow(int templateId, HWND parent, const wchar_t* className, WNDPROC proc, void* owner) {
  const DialogTemplate* tpl = FindDialogTemplate(templateId);
  if (tpl == nullptr) return nullptr;
  RegisterStaticClass();
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterModuleClass(wc);
  HWND dialog = CreateWindowExW(0, className, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, tpl->cx * 2,
                                tpl->cy * 2, parent, nullptr, nullptr, owner);
  if (dialog == nullptr) return nullptr;
  for (size_t i = 0; i < tpl->itemCount; ++i) {
    const DialogItem& item = tpl->items[i];
    CreateWindowExW(0, kStaticClass, item.text, WS_CHILD | WS_VISIBLE, item.x * 2, item.y * 2, item.cx * 2,
                    item.cy * 2, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), nullptr, nullptr);
  }
  return dialog;
}

bool FitDialogFont(FontFitting& fit, HWND dialog, int templateId, int dpi) {
  const DialogTemplate* tpl = FindDialogTemplate(templateId);
  if (tpl == nullptr || dialog == nullptr || !IsWindow(dialog)) return false;
  const int points = tpl->setFont ? tpl->pointSize : 8;
  const int weight = tpl->setFont ? tpl->weight : 400;
  const wchar_t* face = tpl->setFont ? tpl->face : L"Tahoma";
  const int height = -static_cast<int>(points * dpi / 72.0 + 0.5);
  HFONT font = CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
  if (font == nullptr) return false;
  fit = FontFitting{dialog, tpl, font, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), 0, 0};

  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, font);
  static const wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  SIZE extent{};
  GetTextExtentPoint32W(dc, kAlphabet, 52, &extent);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  fit.averageWidth = (extent.cx / 26 + 1) / 2;
  fit.charHeight = tm.tmHeight;

  // The dialog keeps the font it was given before (the painter owns the one it holds);
  // the fitted font goes to the dialog's children.
  const int aw = fit.averageWidth, ch = fit.charHeight;
  SetWindowPos(dialog, nullptr, 0, 0, RoundDiv(tpl->cx * aw, 4), RoundDiv(tpl->cy * ch, 8),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (size_t i = 0; i < tpl->itemCount; ++i) {
    const DialogItem& item = tpl->items[i];
    HWND child = GetDlgItem(dialog, item.id);
    if (child == nullptr) break;
    MoveWindow(child, RoundDiv(item.x * aw, 4), RoundDiv(item.y * ch, 8), RoundDiv(item.cx * aw, 4),
               RoundDiv(item.cy * ch, 8), FALSE);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return true;
}

void RestoreDialogFont(FontFitting& fit) {
  if (fit.dialog && IsWindow(fit.dialog) && fit.dialogTemplate)
    for (size_t i = 0; i < fit.dialogTemplate->itemCount; ++i)
      if (HWND child = GetDlgItem(fit.dialog, fit.dialogTemplate->items[i].id))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fit.previous), FALSE);
  if (fit.font) DeleteObject(fit.font);
  fit = FontFitting{};
}

}  // namespace bar
