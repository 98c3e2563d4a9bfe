#include "setup/drawing.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "win/sync.h"

namespace setup {
namespace {

std::mutex g_decoderLock;
MyBitmapDecoder& Decoder() {
  static MyBitmapDecoder decoder;
  return decoder;
}

}  // namespace

void SetMyBitmapDecoder(MyBitmapDecoder decoder) {
  std::lock_guard<std::mutex> hold(g_decoderLock);
  Decoder() = std::move(decoder);
}

// ---- CMyBitmap -------------------------------------------------------------------------

int CMyBitmap::CreateMyBitmap(CMyBitmap** out, const MyBitmapSource& source, int frames) {
  if (out == nullptr) return 0;
  *out = new (std::nothrow) CMyBitmap();
  if (*out) (*out)->Load(source, frames);
  return 0;
}

int CMyBitmap::Load(const MyBitmapSource& source, int frames) {
  Reset();
  source_ = source;
  requestedFrames_ = std::max(1, frames);
  return 1;
}

void CMyBitmap::Reset() {
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  frames_ = 0;
  info_ = BITMAP{};
  source_ = MyBitmapSource{};
  failed_ = MyBitmapSource{};
  constantAlpha = 255;
}

void CMyBitmap::LazyLoad() {
  if (bitmap_ || source_.Empty() || source_ == failed_) return;
  MyBitmapDecoder decoder;
  {
    std::lock_guard<std::mutex> hold(g_decoderLock);
    decoder = Decoder();
  }
  ++decodes_;
  bitmap_ = decoder ? decoder(source_) : nullptr;
  if (bitmap_ == nullptr) {
    failed_ = source_;
    return;
  }
  failed_ = MyBitmapSource{};
  frames_ = requestedFrames_;
  GetObjectW(bitmap_, sizeof info_, &info_);
}

bool CMyBitmap::IsValid() {
  LazyLoad();
  return bitmap_ != nullptr && frames_ > 0 && info_.bmWidth > 0 && info_.bmWidth < 65535 && info_.bmHeight > 0 &&
         info_.bmHeight < 65535 && info_.bmBitsPixel <= 32;
}

int CMyBitmap::GetFrameWidth() { return IsValid() ? info_.bmWidth / frames_ : 0; }
int CMyBitmap::GetWidth() { return IsValid() ? info_.bmWidth : 0; }
int CMyBitmap::GetHeight() { return IsValid() ? info_.bmHeight : 0; }
HBITMAP CMyBitmap::GetBitmap() { return IsValid() ? bitmap_ : nullptr; }

void CMyBitmap::DrawFrame(HDC dc, int x, int y, int frame) {
  if (!IsValid()) return;
  const int fw = info_.bmWidth / frames_;
  DrawPart(dc, x, y, fw, info_.bmHeight, frame, 0, 0, fw, info_.bmHeight);
}

void CMyBitmap::DrawPart(HDC dc, int dx, int dy, int dw, int dh, int frame, int sx, int sy, int sw, int sh) {
  if (!IsValid()) return;
  if (dw <= 0) dw = info_.bmWidth;
  if (dh <= 0) dh = info_.bmHeight;
  if (sw <= 0) sw = info_.bmWidth;
  if (sh <= 0) sh = info_.bmHeight;
  CTempDC temp;
  HGDIOBJ old = SelectObject(temp, bitmap_);
  const int x = frame * (info_.bmWidth / frames_) + sx;
  if (alphaDrawing_) {
    BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha,
                        static_cast<BYTE>(info_.bmBitsPixel == 32 ? AC_SRC_ALPHA : 0)};
    AlphaBlend(dc, dx, dy, dw, dh, temp, x, sy, sw, sh, blend);
  } else if (dw == sw && dh == sh) {
    BitBlt(dc, dx, dy, dw, dh, temp, x, sy, SRCCOPY);
  } else {
    StretchBlt(dc, dx, dy, dw, dh, temp, x, sy, sw, sh, SRCCOPY);
  }
  SelectObject(temp, old);
}

std::vector<NineGridPiece> NineGridPieces(int fw, int fh, const RECT& r, int top, int bottom, int left, int right) {
  const int W = r.right - r.left, H = r.bottom - r.top;
  int l = std::min(fw / 3, W / 3), rt = l;
  int t = std::min(fh / 3, H / 3), b = t;
  if (top > 0) t = top;
  if (bottom > 0) b = bottom;
  if (left > 0) l = left;
  if (right > 0) rt = right;
  if (W < l + rt) {
    l -= (l + rt - W) / 2;
    rt = W - l;
  }
  if (H < t + b) {
    t -= (t + b - H) / 2;
    b = H - t;
  }
  const int mw = W - l - rt, mh = H - t - b;
  const int smw = fw - l - rt, smh = fh - t - b;
  const NineGridPiece all[] = {
      {{r.left, r.top, l, t}, {0, 0, l, t}},
      {{r.right - rt, r.top, rt, t}, {fw - rt, 0, rt, t}},
      {{r.left, r.bottom - b, l, b}, {0, fh - b, l, b}},
      {{r.right - rt, r.bottom - b, rt, b}, {fw - rt, fh - b, rt, b}},
      {{r.left + l, r.top, mw, t}, {l, 0, smw, t}},
      {{r.left + l, r.bottom - b, mw, b}, {l, fh - b, smw, b}},
      {{r.left, r.top + t, l, mh}, {0, t, l, smh}},
      {{r.right - rt, r.top + t, rt, mh}, {fw - rt, t, rt, smh}},
      {{r.left + l, r.top + t, mw, mh}, {l, t, smw, smh}},
  };
  // An empty source would read as "the whole bitmap" to DrawPart: such pieces are dropped.
  std::vector<NineGridPiece> pieces;
  for (const NineGridPiece& p : all)
    if (p.dst[2] > 0 && p.dst[3] > 0 && p.src[2] > 0 && p.src[3] > 0) pieces.push_back(p);
  return pieces;
}

void CMyBitmap::DrawNineGrid(HDC dc, const RECT& r, int frame, int top, int bottom, int left, int right) {
  if (!IsValid()) return;
  for (const NineGridPiece& p : NineGridPieces(info_.bmWidth / frames_, info_.bmHeight, r, top, bottom, left, right))
    DrawPart(dc, p.dst[0], p.dst[1], p.dst[2], p.dst[3], frame, p.src[0], p.src[1], p.src[2], p.src[3]);
}

// ---- surfaces --------------------------------------------------------------------------

HBITMAP NewArgbSurface(HDC dc, int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  return CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// ---- CSafeGlobalDC ---------------------------------------------------------------------

CSafeGlobalDC& CSafeGlobalDC::Instance() {
  static CSafeGlobalDC instance;
  return instance;
}

CSafeGlobalDC::CSafeGlobalDC() {
  event_ = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HDC display = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
  dc_ = CreateCompatibleDC(display);
  if (display) DeleteDC(display);
}

CSafeGlobalDC::~CSafeGlobalDC() {
  if (dc_) DeleteDC(dc_);
  if (event_) CloseHandle(event_);
}

// ---- CShadowView -----------------------------------------------------------------------

namespace {
constexpr wchar_t kShadowClass[] = L"SetupShadowView";
constexpr wchar_t kShadowProp[] = L"SetupShadowViewObject";
constexpr UINT_PTR kShadowIdleTimer = 1000;
}  // namespace

CShadowView::~CShadowView() { Destroy(); }

HWND CShadowView::Create(HWND owner, const RECT& rect) {
  if (IsWindow()) return hwnd_;
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &CShadowView::Proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kShadowClass;
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  picture_.Load(look_.picture, 1);
  CreateWindowExW(0, kShadowClass, L"", WS_POPUP, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, owner, nullptr, nullptr, this);
  return hwnd_;
}

void CShadowView::Destroy() {
  if (IsWindow()) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
  if (memoryDc_) {
    SelectObject(memoryDc_, previous_);
    DeleteDC(memoryDc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  memoryDc_ = nullptr;
  bitmap_ = nullptr;
}

LRESULT CShadowView::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<CShadowView*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    SetPropW(hwnd, kShadowProp, self);
  }
  auto* self = static_cast<CShadowView*>(GetPropW(hwnd, kShadowProp));
  if (msg == WM_NCDESTROY) {
    RemovePropW(hwnd, kShadowProp);
    if (self && self->hwnd_ == hwnd) self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  return self ? self->Handle(msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

void CShadowView::Render(int width, int height) {
  HDC windowDc = GetDC(hwnd_);
  if (memoryDc_ == nullptr) {
    memoryDc_ = CreateCompatibleDC(windowDc);
    previous_ = nullptr;
  }
  // A fresh surface is fully transparent; the shadow is blended onto it.
  HBITMAP fresh = NewArgbSurface(windowDc, width, height);
  ReleaseDC(hwnd_, windowDc);
  if (fresh == nullptr) return;
  HGDIOBJ old = SelectObject(memoryDc_, fresh);
  if (previous_ == nullptr) previous_ = old;
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = fresh;
  const RECT all{0, 0, width, height};
  picture_.DrawNineGrid(memoryDc_, all, 0, look_.top, look_.bottom, look_.left, look_.right);
}

void CShadowView::Push() {
  if (memoryDc_ == nullptr || bitmap_ == nullptr) return;
  RECT rc;
  GetWindowRect(hwnd_, &rc);
  POINT at{rc.left, rc.top};
  SIZE size{rc.right - rc.left, rc.bottom - rc.top};
  POINT origin{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(hwnd_, nullptr, &at, &size, memoryDc_, &origin, 0, &blend, ULW_ALPHA);
}

LRESULT CShadowView::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      if (memoryDc_ == nullptr) {
        RECT rc;
        GetWindowRect(hwnd_, &rc);
        Render(rc.right - rc.left, rc.bottom - rc.top);
      }
      SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) | WS_EX_LAYERED);
      Push();
      if (look_.idleTimerMs) SetTimer(hwnd_, kShadowIdleTimer, look_.idleTimerMs, nullptr);
      break;
    }
    case WM_SIZE:
      if (look_.followsSize && memoryDc_ != nullptr) {
        RECT rc;
        GetClientRect(hwnd_, &rc);
        if (rc.right > 0 && rc.bottom > 0) {
          Render(rc.right, rc.bottom);
          Push();
        }
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd_, &ps);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_TIMER:
      return 0;
    case WM_DESTROY:
      if (look_.idleTimerMs) KillTimer(hwnd_, kShadowIdleTimer);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace setup
