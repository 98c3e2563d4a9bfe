// The drawing classes that Install and skyintro share: CMyBitmap (a strip of equal
// frames in one 32-bit bitmap, loaded on first use and drawn with per-pixel alpha, as a
// whole frame, a stretched part or a nine-grid), CSafeGlobalDC with its scope CTempDC
// (the one memory DC every picture is selected into while it draws), and CShadowView
// (a layered pop-up that shows a soft drop shadow around a borderless window).
//
// Where a picture comes from is the program's business: Install names resource
// identifiers, skyintro file paths. Each program installs its decoder once
// (SetMyBitmapDecoder) before the first picture draws.
#pragma once
#include <functional>
#include <string>

#include "win/gdi.h"
#include "win/user.h"

namespace setup {

// What a CMyBitmap names: a resource identifier (Install) or a file path (skyintro).
struct MyBitmapSource {
  UINT id = 0;
  std::wstring path;
  bool Empty() const { return id == 0 && path.empty(); }
  bool operator==(const MyBitmapSource& other) const { return id == other.id && path == other.path; }
};

// Decodes a source into a 32-bit bitmap (the caller owns it); null when it cannot.
using MyBitmapDecoder = std::function<HBITMAP(const MyBitmapSource& source)>;
void SetMyBitmapDecoder(MyBitmapDecoder decoder);

// A 32-bit top-down DIB section of w x h pixels (premultiplied alpha), fully transparent.
HBITMAP NewArgbSurface(HDC dc, int w, int h);

// One piece of a nine-grid: destination and source rectangles as x, y, width, height.
struct NineGridPiece {
  int dst[4];
  int src[4];
};
// The pieces that DrawNineGrid draws for a frame of fw x fh into r (edges above 0 replace
// the defaults; a rectangle narrower than both edges splits its width between them).
// Pieces whose destination or source is empty are left out.
std::vector<NineGridPiece> NineGridPieces(int fw, int fh, const RECT& r, int top, int bottom, int left, int right);

class CMyBitmap {
 public:
  CMyBitmap() = default;
  ~CMyBitmap() { Reset(); }
  CMyBitmap(const CMyBitmap&) = delete;
  CMyBitmap& operator=(const CMyBitmap&) = delete;

  // Allocates one and loads the source into it; always 0 (out is null only when the
  // allocation failed).
  static int CreateMyBitmap(CMyBitmap** out, const MyBitmapSource& source, int frames);
  static int CreateMyBitmap(CMyBitmap** out, const std::wstring& path, int frames) {
    return CreateMyBitmap(out, MyBitmapSource{0, path}, frames);
  }

  // Remembers the source; nothing is read until the first use. Returns 1.
  int Load(UINT id, int frames = 1) { return Load(MyBitmapSource{id, {}}, frames); }
  int Load(const std::wstring& path, int frames = 1) { return Load(MyBitmapSource{0, path}, frames); }
  int Load(const MyBitmapSource& source, int frames);

  bool IsValid();
  int GetFrameWidth();
  int GetWidth();
  int GetHeight();
  HBITMAP GetBitmap();
  int GetFrameCount() const { return frames_; }
  void DrawFrame(HDC dc, int x, int y, int frame);
  // Widths or heights of 0 or less stand for the whole bitmap's.
  void DrawPart(HDC dc, int dx, int dy, int dw, int dh, int frame, int sx, int sy, int sw, int sh);
  // Edges of 0 or less take a third of the frame or of the rectangle, whichever is less.
  void DrawNineGrid(HDC dc, const RECT& rect, int frame, int top, int bottom, int left, int right);
  void Reset();

  void SetAlphaDrawing(bool alpha) { alphaDrawing_ = alpha; }
  BYTE constantAlpha = 255;
  // How often a source was handed to the decoder (for tests of the lazy load).
  int DecodeCount() const { return decodes_; }

 private:
  void LazyLoad();

  int frames_ = 0;
  BITMAP info_{};
  HBITMAP bitmap_ = nullptr;
  int requestedFrames_ = 1;
  bool alphaDrawing_ = true;
  MyBitmapSource source_;
  MyBitmapSource failed_;
  int decodes_ = 0;
};

// The process's one memory DC compatible with the display, made on first use.
class CSafeGlobalDC {
 public:
  static CSafeGlobalDC& Instance();
  HDC MemoryDC() const { return dc_; }
  ~CSafeGlobalDC();

 private:
  CSafeGlobalDC();
  HDC dc_ = nullptr;
  HANDLE event_ = nullptr;
};

// A scope that uses the shared memory DC. Every drawing runs on the window thread, so
// the scope takes no lock; each user selects its bitmap in and back out.
class CTempDC {
 public:
  CTempDC() : dc_(CSafeGlobalDC::Instance().MemoryDC()) {}
  HDC Get() const { return dc_; }
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
};

// The nine-grid edges and behaviour of one program's shadow.
struct ShadowLook {
  MyBitmapSource picture;
  int top = 0, bottom = 0, left = 0, right = 0;  // 0: a third
  bool followsSize = true;                       // redraw on WM_SIZE (Install)
  UINT idleTimerMs = 0;                          // a timer started on creation whose ticks
                                                 // do nothing (skyintro)
};

class CShadowView {
 public:
  explicit CShadowView(ShadowLook look) : look_(std::move(look)) {}
  ~CShadowView();
  CShadowView(const CShadowView&) = delete;
  CShadowView& operator=(const CShadowView&) = delete;

  HWND Create(HWND owner, const RECT& rect);
  void Destroy();
  HWND GetHWND() const { return hwnd_; }
  bool IsWindow() const { return hwnd_ != nullptr && ::IsWindow(hwnd_); }
  // The picture pushed last, for tests (null before creation).
  HDC MemoryDC() const { return memoryDc_; }

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void Render(int width, int height);
  void Push();

  ShadowLook look_;
  CMyBitmap picture_;
  HWND hwnd_ = nullptr;
  HDC memoryDc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace setup
