// Internal records behind the GDI handles, shared by the drawing and window code.
#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QStaticText>
#include <mutex>
#include <unordered_map>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "win/gdi.h"

struct HDC__ {};
struct HICON__ {};

namespace win::gdi {

enum class Kind { Bitmap, Font, Brush, Pen, Region, Palette };

// Makes sure a QGuiApplication exists (fonts and widgets need one); the first
// call from a program without one creates a QApplication.
void EnsureGuiApp();

struct Bitmap : HBITMAP__ {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  std::unique_ptr<uchar[]> pixels;  // 32-bit premultiplied BGRA, top-down rows
  QImage image;                     // wraps pixels
  HDC selectedInto = nullptr;
  bool dibSection = false;
};

struct Font : HFONT__ {
  LOGFONTW lf{};
  QFont qfont;
  std::optional<QFontMetrics> metrics;
  const QFontMetrics& Metrics();
  // The font's GDI text metrics, worked out once: each QFontMetrics query looks the font
  // engine up again, and text drawing asks for the metrics on every call.
  const TEXTMETRICW& Tm();
  // Shaping text is the costly part of drawing it: widths and laid-out runs are kept
  // per font (labels repaint the same texts over and over).
  struct Run {
    int width = 0;
    QStaticText text;
  };
  std::mutex runMu;
  std::unordered_map<QString, Run> runs;
  std::optional<TEXTMETRICW> tm;  // runMu
  int Width(const QString& s);
  QStaticText Laid(const QString& s);

 private:
  Run& RunOf(const QString& s);  // runMu held
};

struct Brush : HBRUSH__ {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int sysColor = -1;   // >= 0: follows GetSysColor
  bool dcBrush = false;  // DC_BRUSH: colour from the DC
  QImage pattern;
};

struct Pen : HPEN__ {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  bool dcPen = false;
};

struct Region : HRGN__ {
  QRegion region;
};

// Registry of live GDI objects: validity checks and the object's kind.
void Register(HGDIOBJ obj, Kind kind, bool stock = false);
std::optional<Kind> KindOf(HGDIOBJ obj);
bool IsStock(HGDIOBJ obj);
void Unregister(HGDIOBJ obj);
Bitmap* AsBitmap(HGDIOBJ obj);
Font* AsFont(HGDIOBJ obj);
Brush* AsBrush(HGDIOBJ obj);
Pen* AsPen(HGDIOBJ obj);
Region* AsRegion(HGDIOBJ obj);

Bitmap* NewBitmap(int width, int height);
// A new bitmap holding a copy of the picture as 32-bit premultiplied pixels; null for a null
// picture or one too large for a bitmap.
Bitmap* NewBitmapOf(const QImage& picture);

// A surface that window DCs paint into; the window layer swaps its image on resize.
struct Surface {
  QImage image;
};

struct DcState {
  HFONT font = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT textAlign = 0;
  QPoint windowOrg;
  QPoint viewportOrg;
  std::optional<QRegion> clip;  // in device coordinates relative to the DC origin
  COLORREF dcBrush = 0xFFFFFF;
  COLORREF dcPen = 0;
  int stretchMode = BLACKONWHITE;
  QPoint current;
};

enum class DcKind { Memory, Window, Screen };

struct Dc : HDC__ {
  DcKind kind = DcKind::Memory;
  Bitmap* bitmap = nullptr;             // memory DC
  HBITMAP defaultBitmap = nullptr;      // the 1x1 bitmap a memory DC starts with
  std::shared_ptr<Surface> surface;     // window DC
  HWND hwnd = nullptr;
  QPoint origin;                        // device offset of the DC inside its surface
  std::optional<QRegion> baseClip;      // surface coordinates (window area, update region)
  DcState st;
  std::vector<DcState> saved;
  unsigned version = 1;                 // bumped when clip, origins or target change
  // Window DCs that live long (GetDC) follow later moves and resizes of their window.
  std::function<void(Dc*)> refresh;

  QImage* Target();
  QPoint Offset() const { return origin + st.viewportOrg - st.windowOrg; }
  // Effective clip in surface coordinates, or nullopt for none.
  std::optional<QRegion> SurfaceClip() const;
  void Changed() { ++version; }
};

Dc* AsDc(HDC dc);
// A window DC over the given surface (the window layer's GetDC / BeginPaint).
HDC NewWindowDc(HWND hwnd, std::shared_ptr<Surface> surface, QPoint origin, std::optional<QRegion> clip);

// The painter of the calling thread, opened on the DC's target and set up with
// its clip and origin; nullptr when the DC has no target.
QPainter* Paint(Dc* dc);
// Ends the calling thread's painter when it paints on this image / for this DC.
void ReleasePainter(const QImage* image);
void ReleasePainter(Dc* dc);

QColor ToColor(COLORREF c, int alpha = 255);
COLORREF FromColor(const QColor& c);
QFont MakeQFont(const LOGFONTW& lf);
Font* CurrentFont(Dc* dc);
// Colour of a brush in this DC (nullopt for a null or pattern brush).
std::optional<QColor> BrushColor(Dc* dc, HBRUSH brush);
QBrush QtBrush(Dc* dc, HBRUSH brush);

}  // namespace win::gdi
