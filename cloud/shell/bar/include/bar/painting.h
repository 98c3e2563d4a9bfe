// The top bar's painting: the double-buffered nine-grid background painter, the owner-drawn
// static control CStaticEx (background bitmap, picture, image, text), the link control
// CHyperLinkEx, and the dialog-font fitting that gives a dialog template the same pixel
// layout at every resolution.
//
// Children look transparent: before they paint they ask their parent with
// MSG_DRAW_PARENT_BACKGROUND to copy the part of its back buffer behind them, so the parent's
// background is drawn once per size and copied from then on.
#pragma once
#include <memory>
#include <string>

#include "bar/resources.h"
#include "win/gdiplus.h"
#include "win/user.h"

namespace bar {

constexpr UINT MSG_DRAW_PARENT_BACKGROUND = 13369;  // wParam: the child's DC, lParam: the child
constexpr UINT MSG_LOAD_PICTURE = 11024;            // wParam: redraw, lParam: width | height << 16

// Static and dialog values the window layer does not name.
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ENDELLIPSIS = 0x4000;
constexpr DWORD SS_PATHELLIPSIS = 0x8000;
constexpr DWORD SS_WORDELLIPSIS = 0xC000;
constexpr DWORD SS_ELLIPSISMASK = 0xC000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr WORD BN_CLICKED = 0;

// The plain control windows that dialog templates create here; CStaticEx and CHyperLinkEx
// attach to them.
inline constexpr const wchar_t* kStaticClass = L"SkybarStatic";

// ---- background painter ------------------------------------------------------------------

class CWindowImplEx {
 public:
  CWindowImplEx();
  virtual ~CWindowImplEx();
  CWindowImplEx(const CWindowImplEx&) = delete;
  CWindowImplEx& operator=(const CWindowImplEx&) = delete;

  // Margins all 0: a third of the bitmap's width and height. The bitmap is not owned.
  void SetBackground(HBITMAP bitmap, int left, int top, int right, int bottom);
  // The painter's share of the window's messages; true when it answered `result`.
  bool PainterMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The layout hook, called on WM_SIZE.
  virtual void ArrangeControls(int, int) {}

  void MarkDirty() { m_dirty = true; }
  RECT Margins() const { return m_margins; }
  HFONT Font() const { return m_font; }
  // How often the background was drawn into the back buffer (read by tests).
  int BackgroundPaints() const { return m_backgroundPaints; }
  void ReleaseBuffers();

 private:
  void Paint(HWND hwnd, HDC target);
  void PaintBackground(HDC dc, int width, int height);

  HBITMAP m_back = nullptr;
  SIZE m_backSize{0, 0};
  bool m_dirty = true;
  int m_radius = -1;
  HBITMAP m_background = nullptr;
  SIZE m_backgroundSize{0, 0};
  RECT m_margins{0, 0, 0, 0};
  HFONT m_font = nullptr;
  int m_backgroundPaints = 0;
};

// ---- CStaticEx ---------------------------------------------------------------------------

class CStaticEx {
 public:
  CStaticEx() = default;
  ~CStaticEx();
  CStaticEx(const CStaticEx&) = delete;
  CStaticEx& operator=(const CStaticEx&) = delete;

  // Subclasses the control (once); false when it is no window.
  bool Attach(HWND control);
  void Detach();
  HWND Window() const { return m_hwnd; }

  void SetPictureSource(const std::wstring& source) { m_source = source; }
  void SetPictureMargins(RECT margins) { m_pictureMargins = margins; }
  // An empty source drops the picture; true when one was loaded.
  bool SetPicture(const std::wstring& source, bool redraw, int width, int height);
  bool HasPicture() const { return m_picture != nullptr; }
  // The image (not owned), drawn at a place and size; alpha: per-pixel alpha, no erasing.
  void SetImage(HBITMAP image, int x, int y, int cx, int cy, bool alpha);
  void SetBackgroundBitmap(HBITMAP bitmap) { m_backgroundBitmap = bitmap; }
  void SetTextColor(COLORREF colour) { m_textColour = colour; }
  COLORREF TextColor() const { return m_textColour; }
  void SetFont(HFONT font) { m_font = font; }
  bool SetTextRedraw(const std::wstring& text);
  SIZE MeasureText() const;

 private:
  static LRESULT Proc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  void Erase(HDC dc);
  void Paint(HDC dc);
  HFONT EffectiveFont() const;

  HWND m_hwnd = nullptr;
  std::wstring m_source;
  std::unique_ptr<Gdiplus::Bitmap> m_picture;
  RECT m_pictureMargins{0, 0, 0, 0};
  HBITMAP m_image = nullptr;
  POINT m_imagePos{0, 0};
  SIZE m_imageSize{0, 0};
  bool m_alpha = false;
  POINT m_textOffset{0, 0};
  COLORREF m_textColour = RGB(0, 0, 0);
  HBITMAP m_backgroundBitmap = nullptr;
  HFONT m_font = nullptr;
};

// ---- CHyperLinkEx ------------------------------------------------------------------------

class CHyperLinkEx {
 public:
  CHyperLinkEx() = default;
  ~CHyperLinkEx();
  CHyperLinkEx(const CHyperLinkEx&) = delete;
  CHyperLinkEx& operator=(const CHyperLinkEx&) = delete;

  bool Attach(HWND control);
  void Detach();
  HWND Window() const { return m_hwnd; }
  void SetLinkColours(COLORREF link, COLORREF visited) { m_link = link, m_visited = visited; }
  void SetHoverColours(COLORREF hover, COLORREF visitedHover) { m_hover = hover, m_visitedHover = visitedHover; }
  bool IsHovering() const { return m_hovering; }
  // The colour the text is drawn in now.
  COLORREF CurrentColour() const;

 private:
  static LRESULT Proc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  void Paint(HDC dc);
  RECT LinkRect() const;
  void Activate();

  HWND m_hwnd = nullptr;
  HFONT m_normal = nullptr, m_underlined = nullptr;
  COLORREF m_link = RGB(0, 0, 255), m_visited = RGB(128, 0, 128);
  COLORREF m_hover = RGB(0, 0, 255), m_visitedHover = RGB(128, 0, 128);
  bool m_hovering = false;
  bool m_visitedState = false;
};

// ---- dialogs -----------------------------------------------------------------------------

// Creates the window of a dialog template: a child of `parent` (class `className`, with
// `owner` as its GWLP_USERDATA) and its items as kStaticClass controls at their dialog-unit
// places (4 x 8 pixels a unit until the font is fitted). Null when the template is missing.
HWND CreateDialogWindow(int templateId, HWND parent, const wchar_t* className, WNDPROC proc, void* owner);

struct FontFitting {
  HWND dialog = nullptr;
  const DialogTemplate* dialogTemplate = nullptr;
  HFONT font = nullptr;
  HFONT previous = nullptr;
  int averageWidth = 0;
  int charHeight = 0;
};
// Fits the template's font for `dpi` and lays the dialog and its items out in pixels.
bool FitDialogFont(FontFitting& fit, HWND dialog, int templateId, int dpi);
void RestoreDialogFont(FontFitting& fit);

}  // namespace bar
