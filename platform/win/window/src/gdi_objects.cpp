// GDI objects: the handle registry, bitmaps, fonts, brushes, pens and stock objects.
#include <QApplication>
#include <QGuiApplication>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <unordered_map>

#include "gdi_internal.h"
#include "win/error.h"

namespace win::gdi {
namespace {

// Backs GDI handles with heap objects: a handle is the object's own address, and a mutex-guarded
// registry records its kind and whether it is stock. Creation functions fill an object in and then
// register it; the As functions and the query calls consult the registry before they cast, so an
// unknown or deleted handle yields null or zero instead of a stray read. DeleteObject takes the
// entry out before it frees the object and leaves stock objects alone. Bitmaps are held as 32-bit
// pixels whatever depth was asked for, and fonts cache their metrics and laid-out text.
struct Entry {
  Kind kind;
  bool stock;
};

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<const void*, Entry>& Registry() {
  // Allocated once and not freed, so the map is still there for handles looked up or deleted while
  // static objects are being destroyed at exit.
  static auto* r = new std::unordered_map<const void*, Entry>();
  return *r;
}

}  // namespace

// Double-checked: the first test skips the lock in the common case, the second stops two threads
// that both passed the first from creating two applications. An application that already exists is
// left as it is.
void EnsureGuiApp() {
  if (QCoreApplication::instance() != nullptr) return;
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  if (QCoreApplication::instance() != nullptr) return;
  // QApplication keeps references to argc and argv for its whole life, so they have to be static
  // and not locals.
  static int argc = 1;
  static char name[] = "app";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the rest of the process
  // Without this, closing the last window would make Qt quit the event loop, though the program
  // may go on without a window.
  QGuiApplication::setQuitOnLastWindowClosed(false);
}

void Register(HGDIOBJ obj, Kind kind, bool stock) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // Assignment replaces an entry left under the same address, so the newest registration wins.
  Registry()[obj] = Entry{kind, stock};
}

// The lock covers just the lookup. The answer says what the handle was at that moment; it does not
// keep the object alive for the caller.
std::optional<Kind> KindOf(HGDIOBJ obj) {
  if (obj == nullptr) return std::nullopt;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(obj);
  if (it == Registry().end()) return std::nullopt;
  return it->second.kind;
}

bool IsStock(HGDIOBJ obj) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(obj);
  return it != Registry().end() && it->second.stock;
}

void Unregister(HGDIOBJ obj) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(obj);
}

template <class T>
static T* As(HGDIOBJ obj, Kind kind) {
  // An empty optional compares unequal to any kind, so null, unknown and wrong-kind handles all
  // end as nullptr. The pointer is valid until the object is deleted.
  return KindOf(obj) == kind ? static_cast<T*>(obj) : nullptr;
}
Bitmap* AsBitmap(HGDIOBJ obj) { return As<Bitmap>(obj, Kind::Bitmap); }
Font* AsFont(HGDIOBJ obj) { return As<Font>(obj, Kind::Font); }
Brush* AsBrush(HGDIOBJ obj) { return As<Brush>(obj, Kind::Brush); }
Pen* AsPen(HGDIOBJ obj) { return As<Pen>(obj, Kind::Pen); }
Region* AsRegion(HGDIOBJ obj) { return As<Region>(obj, Kind::Region); }

Bitmap* NewBitmap(int width, int height) {
  // The limit also keeps the byte count below 2^32: 32767 * 32767 * 4 = 4294705156. No last error
  // is set here; the creation functions choose their own.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  auto* b = new Bitmap();
  b->width = width;
  b->height = height;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  // The nothrow form turns a failed allocation into a null result that callers can report, where
  // plain new would throw.
  b->pixels.reset(new (std::nothrow) uchar[bytes]);
  if (!b->pixels) {
    delete b;
    return nullptr;
  }
  // All zero is transparent black in the premultiplied format.
  std::memset(b->pixels.get(), 0, bytes);
  // The image borrows the buffer and does not own it. Bitmap declares pixels before image, so on
  // destruction the image goes first and the buffer after it.
  b->image = QImage(b->pixels.get(), width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
  Register(b, Kind::Bitmap);
  return b;
}

Bitmap* NewBitmapOf(const QImage& picture) {
  if (picture.isNull()) return nullptr;
  // The conversion gives both sides the same pixel layout, which is what allows the plain row
  // copies below.
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Bitmap* b = NewBitmap(image.width(), image.height());
  if (b == nullptr) return nullptr;
  const size_t stride = static_cast<size_t>(image.width()) * 4;
  // Copied row by row because the source may have padding at the end of its rows, while the new
  // bitmap has exactly width * 4 bytes per row.
  for (int y = 0; y < image.height(); ++y) std::memcpy(b->image.scanLine(y), image.constScanLine(y), stride);
  return b;
}

// Built on first use, as font metrics need the application object. It takes no lock itself: Tm and
// RunOf call it with runMu held, and that mutex is not recursive, so locking it here would
// deadlock.
const QFontMetrics& Font::Metrics() {
  if (!metrics) {
    EnsureGuiApp();
    metrics.emplace(qfont);
  }
  return *metrics;
}

// Filled once under runMu and not changed afterwards, so the returned reference stays good for the
// font's lifetime.
const TEXTMETRICW& Font::Tm() {
  std::lock_guard<std::mutex> lock(runMu);
  if (!tm) {
    const QFontMetrics& fm = Metrics();
    TEXTMETRICW t{};
    t.tmAscent = fm.ascent();
    t.tmDescent = fm.descent();
    t.tmHeight = fm.ascent() + fm.descent();
    // The part of the cell above the em size: ascent 14 and descent 4 with a 12 pixel font give 18
    // - 12 = 6. Clamped, since a font's cell may be smaller than its em.
    t.tmInternalLeading = std::max(0, t.tmHeight - qfont.pixelSize());
    t.tmExternalLeading = std::max(0, fm.leading());
    t.tmAveCharWidth = fm.averageCharWidth();
    t.tmMaxCharWidth = fm.maxWidth();
    // A weight of 0 in a LOGFONTW means "don't care", so the normal weight is reported for it.
    t.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    t.tmDigitizedAspectX = 96;
    t.tmDigitizedAspectY = 96;
    t.tmFirstChar = 0x20;
    t.tmLastChar = 0xFFFC;
    t.tmDefaultChar = 0x1F;
    t.tmBreakChar = 0x20;
    t.tmItalic = lf.lfItalic;
    t.tmUnderlined = lf.lfUnderline;
    t.tmStruckOut = lf.lfStrikeOut;
    t.tmCharSet = lf.lfCharSet;
    tm = t;
  }
  return *tm;
}

// Looks the exact text up and lays it out on a miss. The reference is good just while runMu is
// held, because a later miss may clear the whole map; Width and Laid therefore copy what they need
// before they unlock.
Font::Run& Font::RunOf(const QString& s) {
  auto it = runs.find(s);
  if (it != runs.end()) return it->second;
  if (runs.size() >= 4096) runs.clear();  // bounded: a cache, not a store
  Run r;
  r.width = Metrics().horizontalAdvance(s);
  r.text = QStaticText(s);
  // Otherwise Qt guesses the format, and a label holding something like "<b>" could be taken as
  // rich text.
  r.text.setTextFormat(Qt::PlainText);
  r.text.setPerformanceHint(QStaticText::AggressiveCaching);
  // The layout is worked out now, for this font and no transform; drawing with another font or a
  // scaled painter makes Qt lay the text out again.
  r.text.prepare(QTransform(), qfont);
  return runs.emplace(s, std::move(r)).first->second;
}

int Font::Width(const QString& s) {
  if (s.isEmpty()) return 0;
  std::lock_guard<std::mutex> lock(runMu);
  return RunOf(s).width;
}

// The copy shares its data with the cached run, so returning it by value is cheap and it outlives
// a clearing of the cache.
QStaticText Font::Laid(const QString& s) {
  std::lock_guard<std::mutex> lock(runMu);
  return RunOf(s).text;
}

QColor ToColor(COLORREF c, int alpha) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha); }
// A COLORREF has no alpha, so the colour's alpha is dropped here.
COLORREF FromColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Turns a LOGFONTW into a pixel-sized Qt font. A negative height is the em size itself (-16 gives
// 16 pixels), a positive one is a cell height to be scaled, and 0 takes the default of 12.
QFont MakeQFont(const LOGFONTW& lf) {
  EnsureGuiApp();
  // The name is read up to LF_FACESIZE characters at most, so a face that fills its array without
  // a terminator is still read within bounds.
  std::wstring face(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE));
  QFont f(QString::fromStdWString(MapFontFace(face)));
  int px = 12;
  if (lf.lfHeight < 0) {
    px = -lf.lfHeight;
  } else if (lf.lfHeight > 0) {
    // A positive height is the cell height (ascent + descent): scale the em size.
    QFont probe(f);
    // Measures the font at 100 pixels and scales down, rounding to nearest. If the cell is 148
    // there, a height of 20 gives (2000 + 74) / 148 = 14 pixels. The floor of 1 matters because Qt
    // rejects a pixel size of 0.
    probe.setPixelSize(100);
    const int cell = QFontMetrics(probe).height();
    px = cell > 0 ? std::max(1, (lf.lfHeight * 100 + cell / 2) / cell) : lf.lfHeight;
  }
  f.setPixelSize(px);
  // Zero and negative weights become normal, and anything above 900 is capped; the rest is passed
  // on as the same number, which both scales share.
  int weight = lf.lfWeight <= 0 ? 400 : std::min<LONG>(lf.lfWeight, 900);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

}  // namespace win::gdi

using namespace win::gdi;

namespace win {

const wchar_t* DefaultFontFamily() { return L"Noto Sans CJK SC"; }

// Matching ignores case. A face that is not in the table, the empty one included, ends at the
// default family, so there is no failure result for callers to handle.
std::wstring MapFontFace(const std::wstring& face) {
  // Faces named by the programs and their skins. Everything lands on the one CJK
  // family the font package ships, so text metrics are the same on every machine.
  static const struct {
    const wchar_t* face;
    const wchar_t* family;
  } kTable[] = {
      {L"微软雅黑", L"Noto Sans CJK SC"},        {L"Microsoft YaHei", L"Noto Sans CJK SC"},
      {L"Microsoft YaHei UI", L"Noto Sans CJK SC"}, {L"宋体", L"Noto Sans CJK SC"},
      {L"新宋体", L"Noto Sans CJK SC"},          {L"SimSun", L"Noto Sans CJK SC"},
      {L"NSimSun", L"Noto Sans CJK SC"},         {L"黑体", L"Noto Sans CJK SC"},
      {L"SimHei", L"Noto Sans CJK SC"},          {L"Tahoma", L"Noto Sans CJK SC"},
      {L"Arial", L"Noto Sans CJK SC"},           {L"Segoe UI", L"Noto Sans CJK SC"},
      {L"Verdana", L"Noto Sans CJK SC"},         {L"MS Shell Dlg", L"Noto Sans CJK SC"},
      {L"MS Shell Dlg 2", L"Noto Sans CJK SC"},  {L"System", L"Noto Sans CJK SC"},
  };
  for (const auto& e : kTable) {
    if (wcscasecmp(e.face, face.c_str()) == 0) return e.family;
  }
  return DefaultFontFamily();
}

}  // namespace win

// ---- stock objects ---------------------------------------------------------------

namespace {

// Makes one stock object, registered as stock so that DeleteObject leaves it alone. An index
// without a case gives nullptr. GetStockObject calls this with its lock held, so nothing here may
// call back into it.
HGDIOBJ MakeStock(int index) {
  switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
    case DC_BRUSH: {
      static const COLORREF kColors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
      auto* b = new Brush();
      // WHITE_BRUSH to BLACK_BRUSH are 0 to 4 and index the table directly: GRAY_BRUSH is 2, hence
      // 0x808080. NULL_BRUSH and DC_BRUSH lie outside it and have to be sorted out first.
      if (index == NULL_BRUSH) b->style = BS_NULL;
      else if (index == DC_BRUSH) b->dcBrush = true;
      else b->color = kColors[index];
      Register(b, Kind::Brush, true);
      return b;
    }
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
    case DC_PEN: {
      // BLACK_PEN needs no line of its own: a new Pen is already solid, black and one pixel wide.
      auto* p = new Pen();
      if (index == WHITE_PEN) p->color = 0xFFFFFF;
      if (index == NULL_PEN) p->style = PS_NULL;
      if (index == DC_PEN) p->dcPen = true;
      Register(p, Kind::Pen, true);
      return p;
    }
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
      auto* f = new Font();
      f->lf.lfHeight = -12;
      f->lf.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
      f->lf.lfCharSet = DEFAULT_CHARSET;
      std::wcscpy(f->lf.lfFaceName, L"MS Shell Dlg");
      f->qfont = MakeQFont(f->lf);
      Register(f, Kind::Font, true);
      return f;
    }
    default:
      return nullptr;
  }
}

}  // namespace

// Each object is made on first request and then shared, so repeated calls give the same handle.
// DC_PEN is the last index the table holds; a new stock index above it needs a larger table as
// well as a case in MakeStock.
HGDIOBJ GetStockObject(int index) {
  static std::mutex m;
  static HGDIOBJ table[DC_PEN + 1] = {};
  if (index < 0 || index > DC_PEN) return nullptr;
  std::lock_guard<std::mutex> lock(m);
  if (table[index] == nullptr) table[index] = MakeStock(index);
  return table[index];
}

// Values are COLORREFs, with blue in the high byte: 0xD77800 is red 0x00, green 0x78, blue 0xD7.
// An index not listed gives 0, which cannot be told from a real black.
DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return 0xFFFFFF;
    case COLOR_WINDOWTEXT:
    case COLOR_MENUTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT: return 0x000000;
    case COLOR_BTNFACE:
    case COLOR_MENU: return 0xF0F0F0;
    case COLOR_BTNSHADOW: return 0xA0A0A0;
    case COLOR_GRAYTEXT: return 0x6D6D6D;
    case COLOR_HIGHLIGHT: return 0xD77800;
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT: return 0xFFFFFF;
    case COLOR_INFOBK: return 0xE1FFFF;
    case COLOR_HOTLIGHT: return 0xCC6600;
    case COLOR_BACKGROUND: return 0x000000;
    case COLOR_SCROLLBAR: return 0xC8C8C8;
    case COLOR_ACTIVECAPTION: return 0xD1B499;
    case COLOR_WINDOWFRAME: return 0x646464;
    default: return 0;
  }
}

HBRUSH GetSysColorBrush(int index) {
  static std::mutex m;
  static HBRUSH table[32] = {};
  if (index < 0 || index >= 32) return nullptr;
  std::lock_guard<std::mutex> lock(m);
  if (table[index] == nullptr) {
    auto* b = new Brush();
    // The brush stores the index and not a colour; GetObjectW, for one, resolves it through
    // GetSysColor when asked. Being registered as stock, the shared brush survives a caller's
    // DeleteObject.
    b->sysColor = index;
    Register(b, Kind::Brush, true);
    table[index] = b;
  }
  return table[index];
}

// ---- creation ------------------------------------------------------------------------

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (lf == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* f = new Font();
  // The LOGFONTW is kept as requested, so GetObjectW returns the caller's face name even though
  // the Qt font uses the mapped family.
  f->lf = *lf;
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  f->qfont = MakeQFont(f->lf);
  Register(f, Kind::Font);
  return f;
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // At most LF_FACESIZE - 1 characters are copied into a zeroed structure, so the name stays
  // terminated. A null face leaves it empty, which maps to the default family.
  if (face != nullptr) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new Brush();
  // Drops the high byte, which is not part of the colour: 0x020000FF is stored as 0x0000FF, red.
  b->color = color & 0xFFFFFF;
  Register(b, Kind::Brush);
  return b;
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  Bitmap* bm = AsBitmap(bitmap);
  if (bm == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* b = new Brush();
  b->style = BS_PATTERN;
  b->pattern = bm->image.copy();  // the brush keeps its own copy, as on Windows
  Register(b, Kind::Brush);
  return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (lb == nullptr) return nullptr;
  // For a pattern brush lbHatch carries the bitmap handle. Of the other styles just BS_NULL is
  // kept; the rest, hatches included, become solid brushes in lbColor.
  if (lb->lbStyle == BS_PATTERN) return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
  auto* b = new Brush();
  b->style = lb->lbStyle == BS_NULL ? BS_NULL : BS_SOLID;
  b->color = lb->lbColor & 0xFFFFFF;
  Register(b, Kind::Brush);
  return b;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto* p = new Pen();
  p->style = style;
  // Width 0 asks GDI for a one-pixel pen, so it and negative widths are stored as 1.
  p->width = width < 1 ? 1 : width;
  p->color = color & 0xFFFFFF;
  Register(p, Kind::Pen);
  return p;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
  if (planes != 1 || (bitCount != 1 && bitCount != 32 && bitCount != 24)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Bitmap* b = NewBitmap(width, height);
  if (b == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Records the requested depth; the pixels themselves are expanded to 32 bits below. With no bits
  // given the bitmap stays zeroed.
  b->bitsPerPixel = static_cast<int>(bitCount);
  if (bits != nullptr) {
    const auto* src = static_cast<const uchar*>(bits);
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<QRgb*>(b->image.scanLine(y));
      for (int x = 0; x < width; ++x) {
        if (bitCount == 32) {
          // 32-bit rows need no padding, so the source is one continuous run, and its alpha byte
          // is copied unchanged.
          std::memcpy(&row[x], src + (static_cast<size_t>(y) * width + x) * 4, 4);
        } else if (bitCount == 24) {
          const int stride = (width * 3 + 1) & ~1;  // rows of device bitmaps are word-aligned
          const uchar* p = src + static_cast<size_t>(y) * stride + x * 3;
          // Source bytes come as blue, green, red; qRgb makes the pixel opaque. A row 3 pixels
          // wide takes 9 bytes, padded to 10.
          row[x] = qRgb(p[2], p[1], p[0]);
        } else {
          const int stride = ((width + 15) / 16) * 2;
          // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted by 7 - 2 = 5. Rows
          // are padded to 16 bits, so 17 pixels take 4 bytes. Set bits become white and clear bits
          // black.
          const bool on = (src[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1;
          row[x] = on ? 0xFFFFFFFFu : 0xFF000000u;
        }
      }
    }
  }
  return b;
}

// The DC is not consulted, because every bitmap here has the same 32-bit layout.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  (void)dc;
  Bitmap* b = NewBitmap(width, height);
  if (b == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
  return b;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
  (void)dc;
  (void)usage;
  (void)section;
  (void)offset;
  // Cleared before any check, so a failed call leaves the caller with null and not with an old
  // pointer.
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || info->bmiHeader.biBitCount != 32 ||
      (info->bmiHeader.biCompression != BI_RGB && info->bmiHeader.biCompression != BI_BITFIELDS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const LONG h = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  Bitmap* b = NewBitmap(info->bmiHeader.biWidth, h);
  if (b == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  b->dibSection = true;
  // The caller writes straight into the memory that the bitmap's image wraps. The bitmap owns it,
  // so the pointer ends with DeleteObject.
  if (bits != nullptr) *bits = b->pixels.get();
  return b;
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size) {
  Bitmap* b = AsBitmap(bitmap);
  if (b == nullptr || size == nullptr) return FALSE;
  *size = SIZE{0, 0};  // the dimension set by SetBitmapDimensionEx, never set here
  return TRUE;
}

// ---- queries and deletion -------------------------------------------------------------

DWORD GetObjectType(HGDIOBJ obj) {
  auto kind = KindOf(obj);
  if (!kind) {
    // DCs are not in this registry, so a handle unknown to it may still be one.
    if (AsDc(reinterpret_cast<HDC>(obj)) != nullptr) {
      return AsDc(reinterpret_cast<HDC>(obj))->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
  }
  switch (*kind) {
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Font: return OBJ_FONT;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return 5;
  }
  return 0;
}

// A null buffer asks for the size needed. A buffer that is too small gets 0 and is not written to,
// except that a DIB section falls back to the plain BITMAP when at least that fits.
int GetObjectW(HGDIOBJ obj, int size, LPVOID out) {
  auto kind = KindOf(obj);
  if (!kind) return 0;
  switch (*kind) {
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(obj);
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b->width;
      bm.bmHeight = b->height;
      // Describes the pixels as stored, 4 bytes each, whatever depth the bitmap was created with.
      bm.bmWidthBytes = b->width * 4;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = 32;
      // The address is given out for DIB sections alone; other bitmaps report null.
      bm.bmBits = b->dibSection ? b->pixels.get() : nullptr;
      if (out == nullptr) return b->dibSection ? sizeof(DIBSECTION) : sizeof(BITMAP);
      if (b->dibSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = b->width;
        ds.dsBmih.biHeight = -b->height;  // rows are top-down in memory
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = 32;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(b->width * b->height * 4);
        std::memcpy(out, &ds, sizeof ds);
        return sizeof ds;
      }
      if (size < static_cast<int>(sizeof(BITMAP))) return 0;
      std::memcpy(out, &bm, sizeof bm);
      return sizeof bm;
    }
    case Kind::Font: {
      if (out == nullptr) return sizeof(LOGFONTW);
      if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
      std::memcpy(out, &static_cast<Font*>(obj)->lf, sizeof(LOGFONTW));
      return sizeof(LOGFONTW);
    }
    case Kind::Brush: {
      auto* b = static_cast<Brush*>(obj);
      if (out == nullptr) return sizeof(LOGBRUSH);
      if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
      // A system colour brush reports the colour its index has now, since its own color field is
      // not set.
      LOGBRUSH lb{b->style, b->sysColor >= 0 ? GetSysColor(b->sysColor) : b->color, 0};
      std::memcpy(out, &lb, sizeof lb);
      return sizeof lb;
    }
    case Kind::Pen: {
      auto* p = static_cast<Pen*>(obj);
      if (out == nullptr) return sizeof(LOGPEN);
      if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
      LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
      std::memcpy(out, &lp, sizeof lp);
      return sizeof lp;
    }
    default:
      return 0;
  }
}

// Unregistering comes before the delete in each case: once the memory is freed, a new object may
// get the same address, and a late Unregister would then remove the new object's entry.
BOOL DeleteObject(HGDIOBJ obj) {
  auto kind = KindOf(obj);
  if (!kind) return FALSE;
  if (IsStock(obj)) return TRUE;  // stock objects are never deleted
  switch (*kind) {
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(obj);
      if (b->selectedInto != nullptr) return FALSE;  // still selected into a DC
      // The calling thread may still have a painter open on this image, and it has to end before
      // the pixels go away.
      ReleasePainter(&b->image);
      Unregister(obj);
      delete b;
      return TRUE;
    }
    case Kind::Font:
      Unregister(obj);
      delete static_cast<Font*>(obj);
      return TRUE;
    case Kind::Brush:
      Unregister(obj);
      delete static_cast<Brush*>(obj);
      return TRUE;
    case Kind::Pen:
      Unregister(obj);
      delete static_cast<Pen*>(obj);
      return TRUE;
    case Kind::Region:
      Unregister(obj);
      delete static_cast<Region*>(obj);
      return TRUE;
    default:
      return FALSE;
  }
}
