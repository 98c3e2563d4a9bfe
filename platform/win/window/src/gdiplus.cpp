// GDI+ stand-in over QPainter: every image is a premultiplied ARGB QImage; a
// Graphics paints either through the GDI DC's painter (with the DC's clip and
// origin) or with a painter of its own on an image.
#include "win/gdiplus.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImageReader>
#include <QImageWriter>
#include <QPainterPath>
#include <QTransform>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <optional>
#include <set>

#include "gdi_internal.h"
#include "picture_file.h"
#include "win/user.h"

namespace Gdiplus {

// Holds the pixels and lock state behind an Image. The pixels keep one layout whatever format
// says; format is only the answer GetPixelFormat gives, so changing it converts nothing.
struct ImagePixels {
  QImage image;  // Format_ARGB32_Premultiplied
  PixelFormat format = PixelFormat32bppARGB;
  // LockBits state.
  bool locked = false;
  // LockBits records the rectangle, flags and format here, and UnlockBits reads them back to know
  // whether, where and from which layout to store the pixels.
  QRect lockRect;
  UINT lockFlags = 0;
  PixelFormat lockFormat = 0;
  // Backs Scan0 when the caller brings no buffer of its own. UnlockBits clears it, so the pointer
  // handed out by LockBits is good only until then.
  std::vector<uchar> lockBuffer;

  // Parts of the image drawn scaled, kept scaled: a skin's nine-grid pieces are drawn
  // at the same few sizes on every paint, and scaling them each time (which Qt's raster
  // engine also hands to its thread pool) made a window of skinned controls miss its
  // frame. Valid while the image's pixels keep the cache key they were scaled from.
  struct ScaledKey {
    // Source part first, then the size it is scaled to. The smooth flag belongs to the key because
    // the same part scaled smoothly and by nearest neighbour gives different pixels.
    int x, y, w, h, targetW, targetH;
    bool smooth;
    bool operator<(const ScaledKey& o) const {
      // A lexicographic order over all seven fields. A field left out on either side would make
      // two different requests compare equal, and the map would hand back the wrong picture.
      return std::tie(x, y, w, h, targetW, targetH, smooth) < std::tie(o.x, o.y, o.w, o.h, o.targetW, o.targetH, o.smooth);
    }
  };
  // Guards scaledFrom and scaled, which ScaledPart reads and changes together.
  std::mutex scaledMu;
  // Cache key of the image at the time the entries below were made; a different key on the next
  // scaled draw empties the map.
  qint64 scaledFrom = 0;
  std::map<ScaledKey, QImage> scaled;
};

namespace {

std::mutex g_startMu;
std::set<ULONG_PTR> g_tokens;
ULONG_PTR g_nextToken = 1;

// Pairs each supported GDI+ format with the Qt layout of the same bytes per pixel. Format_Invalid
// means unsupported, and the Bitmap constructors, the rectangle Clone and LockBits use that answer
// to refuse a format.
QImage::Format QtFormat(PixelFormat f) {
  switch (f) {
    case PixelFormat32bppPARGB: return QImage::Format_ARGB32_Premultiplied;
    case PixelFormat32bppARGB: return QImage::Format_ARGB32;
    case PixelFormat32bppRGB: return QImage::Format_RGB32;
    case PixelFormat24bppRGB: return QImage::Format_BGR888;
    default: return QImage::Format_Invalid;
  }
}

// Answers 4 for anything but 24bpp, including formats QtFormat does not know, so callers have the
// format checked by QtFormat first.
int BytesPerPixel(PixelFormat f) { return f == PixelFormat24bppRGB ? 3 : 4; }

// The argument order changes here: QColor takes alpha last, while the Color built in GetPixel
// takes it first. Both carry straight, not premultiplied, components.
QColor ToQ(const Color& c) { return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA()); }

// The fill is needed because a new QImage has uninitialised memory. A width or height of zero or
// less gives an ImagePixels with a null image rather than a null pointer.
std::unique_ptr<ImagePixels> NewPixels(int w, int h, PixelFormat format) {
  win::gdi::EnsureGuiApp();
  auto px = std::make_unique<ImagePixels>();
  px->format = format;
  if (w > 0 && h > 0) {
    px->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    px->image.fill(Qt::transparent);
  }
  return px;
}

// A negative length means the text ends at its null character; otherwise exactly length characters
// are taken, so the text then needs no terminator. Null text becomes an empty string.
QString ToQString(const WCHAR* text, INT length) {
  if (text == nullptr) return {};
  if (length < 0) return QString::fromWCharArray(text);
  return QString::fromWCharArray(text, length);
}

QFont MakeFont(const std::wstring& family, REAL size, INT style, Unit unit) {
  win::gdi::EnsureGuiApp();
  QFont f(QString::fromStdWString(win::MapFontFace(family)));
  REAL px = size;
  // Sizes are turned into pixels at a fixed 96 per inch, so 9 points become 9 * 96 / 72 = 12
  // pixels. Units not named here are taken as pixels already.
  if (unit == UnitPoint) px = size * 96.0f / 72.0f;
  else if (unit == UnitInch) px = size * 96.0f;
  else if (unit == UnitMillimeter) px = size * 96.0f / 25.4f;
  // Qt wants a whole pixel size above zero. A size of 0.3 rounds to 0 and is raised to 1.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
  f.setBold((style & FontStyleBold) != 0);
  f.setItalic((style & FontStyleItalic) != 0);
  f.setUnderline((style & FontStyleUnderline) != 0);
  f.setStrikeOut((style & FontStyleStrikeout) != 0);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// A huge rectangle stands for "everywhere" when a clip is combined with nothing.
const QRegion& Everywhere() {
  // Reaches 16,777,216 units each way from the origin, far inside the range of int, so the region
  // can still be moved by ordinary offsets without its edges overflowing.
  static const QRegion r(QRect(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25));
  return r;
}

// Translates a StringFormat into the flags QPainter::drawText takes. A null format means left,
// top, wrapping, and "&" drawn as an ordinary character.
int TextFlags(const StringFormat* format, bool forDraw) {
  int flags = 0;
  StringAlignment a = format ? format->GetAlignment() : StringAlignmentNear;
  StringAlignment la = format ? format->GetLineAlignment() : StringAlignmentNear;
  flags |= a == StringAlignmentCenter ? Qt::AlignHCenter : a == StringAlignmentFar ? Qt::AlignRight : Qt::AlignLeft;
  flags |= la == StringAlignmentCenter ? Qt::AlignVCenter : la == StringAlignmentFar ? Qt::AlignBottom : Qt::AlignTop;
  const INT ff = format ? format->GetFormatFlags() : 0;
  // Wrapping is the default and the format flag turns it off, so the test is for the flag being
  // absent.
  if ((ff & StringFormatFlagsNoWrap) == 0) flags |= Qt::TextWordWrap;
  HotkeyPrefix hp = format ? format->GetHotkeyPrefix() : HotkeyPrefixNone;
  if (hp == HotkeyPrefixShow && forDraw) flags |= Qt::TextShowMnemonic;
  if (hp == HotkeyPrefixHide) flags |= Qt::TextHideMnemonic;
  return flags;
}

// The text a format shows: with the prefix hidden or shown the "&" markers go
// (a doubled "&&" stays one "&").
QString PrefixFree(const QString& s, const StringFormat* format) {
  if (format == nullptr || format->GetHotkeyPrefix() == HotkeyPrefixNone) return s;
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    // The marker is skipped and the character after it is copied without being looked at, which is
    // what keeps one "&" of a pair: "&File" gives "File" and "A&&B" gives "A&B". An "&" at the
    // very end has nothing to mark and stays.
    if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
      ++i;
    }
    out.append(s[i]);
  }
  return out;
}

}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) {
  if (token == nullptr || input == nullptr) return InvalidParameter;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  // One lock covers both the counter and the set, so two threads starting at once get different
  // tokens. The counter begins at 1, which keeps 0 free to mean no token in a caller's variable.
  std::lock_guard<std::mutex> lock(g_startMu);
  *token = g_nextToken++;
  g_tokens.insert(*token);
  return Ok;
}

// Each startup needs a shutdown with its own token. Erasing a token that is unknown or already
// gone changes nothing, so a repeated shutdown does not lower the count twice.
void GdiplusShutdown(ULONG_PTR token) {
  std::lock_guard<std::mutex> lock(g_startMu);
  g_tokens.erase(token);
}

int GdiplusStartCount() {
  std::lock_guard<std::mutex> lock(g_startMu);
  return static_cast<int>(g_tokens.size());
}

// ---- encoders --------------------------------------------------------------------

namespace {
// One row serves two users: GetImageEncoders copies the id and strings to the caller, and
// Image::Save looks the id up and passes qtFormat to Qt's writer.
struct EncoderEntry {
  CLSID clsid;
  const WCHAR* name;
  const WCHAR* ext;
  const WCHAR* mime;
  const char* qtFormat;
};
// A row added here appears in the encoder list and becomes usable by Save together; kEncoderCount
// follows from the array's size.
const EncoderEntry kEncoders[] = {
    {{0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}},
     L"Built-in PNG Codec", L"*.PNG", L"image/png", "PNG"},
    {{0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}},
     L"Built-in JPEG Codec", L"*.JPG;*.JPEG;*.JPE;*.JFIF", L"image/jpeg", "JPG"},
    {{0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}},
     L"Built-in BMP Codec", L"*.BMP;*.DIB;*.RLE", L"image/bmp", "BMP"},
};
constexpr UINT kEncoderCount = sizeof(kEncoders) / sizeof(kEncoders[0]);
}  // namespace

// First half of a two-step call: the caller allocates size bytes, then passes the same count and
// size to GetImageEncoders, which refuses any other count.
Status GetImageEncodersSize(UINT* count, UINT* size) {
  if (count == nullptr || size == nullptr) return InvalidParameter;
  *count = kEncoderCount;
  *size = kEncoderCount * sizeof(ImageCodecInfo);
  return Ok;
}

Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders) {
  if (encoders == nullptr || count != kEncoderCount) return InvalidParameter;
  if (size < kEncoderCount * sizeof(ImageCodecInfo)) return InsufficientBuffer;
  for (UINT i = 0; i < kEncoderCount; ++i) {
    ImageCodecInfo& e = encoders[i];
    // Fields not assigned below read as zero or null. The strings assigned are pointers into the
    // static table, so the caller frees its array and not the strings.
    std::memset(&e, 0, sizeof e);
    e.Clsid = kEncoders[i].clsid;
    e.FormatID = kEncoders[i].clsid;
    e.CodecName = kEncoders[i].name;
    e.FilenameExtension = kEncoders[i].ext;
    e.MimeType = kEncoders[i].mime;
    e.Version = 1;
  }
  return Ok;
}

// ---- images ----------------------------------------------------------------------

Image::Image() : px_(std::make_unique<ImagePixels>()) {}
// Defined here and not inline because unique_ptr can destroy ImagePixels only where the full type
// is visible. The same holds for the Impl types further down.
Image::~Image() = default;

// Passes the status through, so a method can record and return in one statement. Ok is not stored:
// an earlier failure stays visible until GetLastStatus collects it.
Status Image::SetStatus(Status s) const {
  if (s != Ok) last_ = s;
  return s;
}

UINT Image::GetWidth() { return static_cast<UINT>(px_->image.width()); }
UINT Image::GetHeight() { return static_cast<UINT>(px_->image.height()); }
PixelFormat Image::GetPixelFormat() { return px_->format; }

// Reading clears the status, so a second call straight after returns Ok. A caller that needs the
// value twice has to keep it.
Status Image::GetLastStatus() {
  Status s = last_;
  last_ = Ok;
  return s;
}

Image* Image::Clone() {
  // A null handle makes FromHBITMAP return an empty bitmap with no error set, which is then filled
  // in. copy() is a deep copy, so drawing on either image leaves the other alone. The caller owns
  // the result.
  auto* b = Bitmap::FromHBITMAP(nullptr, nullptr);
  b->px_->image = px_->image.copy();
  b->px_->format = px_->format;
  return b;
}

Image* Image::FromFile(const WCHAR* file, BOOL) { return Bitmap::FromFile(file); }

Status Image::Save(const WCHAR* file, const CLSID* encoder, const void*) {
  if (file == nullptr || encoder == nullptr) return SetStatus(InvalidParameter);
  // The encoder and the image are both checked before the file is opened. Opening truncates, so an
  // unknown encoder or an empty image leaves an existing file as it was.
  for (const auto& e : kEncoders) {
    if (e.clsid == *encoder) {
      if (px_->image.isNull()) return SetStatus(InvalidParameter);
      // The file's last bytes wait in its buffer until the end; a write that fails there (a
      // full disk) must fail the save, not leave a cut picture that looks saved.
      QFile out(QString::fromWCharArray(file));
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return SetStatus(Win32Error);
      bool ok = QImageWriter(&out, e.qtFormat).write(px_->image) && out.flush();
      out.close();
      if (out.error() != QFileDevice::NoError) ok = false;
      return ok ? Ok : SetStatus(Win32Error);
    }
  }
  return SetStatus(UnknownImageFormat);
}

Bitmap::Bitmap() = default;

// The Image base has already made an empty px_, so a refused size or format still leaves an object
// whose methods can be called; its width and height are 0.
Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  if (width <= 0 || height <= 0 || QtFormat(format) == QImage::Format_Invalid) {
    last_ = InvalidParameter;
    return;
  }
  px_ = NewPixels(width, height, format);
  // QImage reports a failed allocation by being null.
  if (px_->image.isNull()) last_ = OutOfMemory;
}

// The delegated constructor checks size and format and makes a transparent image, which is what
// remains when scan0 is null. Otherwise the pixels are copied, so scan0 has to live only for this
// call.
Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) : Bitmap(width, height, format) {
  if (last_ != Ok || scan0 == nullptr) return;
  const QImage::Format qf = QtFormat(format);
  const int rowBytes = width * BytesPerPixel(format);
  QImage src(width, height, qf);
  // Rows are copied one by one because the two strides may differ: 5 pixels at 24 bits are 15
  // bytes, but QImage starts a row every 16. The signed offset also lets a negative stride walk
  // upwards from scan0.
  for (int y = 0; y < height; ++y) std::memcpy(src.scanLine(y), scan0 + static_cast<ptrdiff_t>(y) * stride, rowBytes);
  px_->image = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

Bitmap::Bitmap(const WCHAR* file, BOOL) {
  win::gdi::EnsureGuiApp();
  QImage img;
  // The null test comes first, so Read runs only with a real name. Any file that yields no
  // picture, missing or undecodable, is reported as FileNotFound.
  if (file == nullptr || (img = win::picture_file::Read(QString::fromWCharArray(file))).isNull()) {
    last_ = file == nullptr ? InvalidParameter : FileNotFound;
    return;
  }
  px_->format = img.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat32bppRGB;
  px_->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Hands back an object even when loading fails; the caller owns it and learns of the failure from
// GetLastStatus. The other From functions of Bitmap do the same.
Bitmap* Bitmap::FromFile(const WCHAR* file, BOOL useIcm) { return new Bitmap(file, useIcm); }

// Loads a picture meant to be shown within a square of fitEdge, decoding a large JPEG at reduced
// size. width and height receive the full size from the file, which can be larger than GetWidth
// and GetHeight of the result. They are 0 on failure.
Bitmap* Bitmap::FromFileForFit(const WCHAR* file, INT fitEdge, UINT* width, UINT* height) {
  win::gdi::EnsureGuiApp();
  auto* b = new Bitmap();
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  if (file == nullptr) {
    b->last_ = InvalidParameter;
    return b;
  }
  QImageReader reader(QString::fromWCharArray(file));
  const QSize full = reader.size();
  if (full.isValid() && fitEdge > 0 && reader.format() == "jpeg") {
    // Picks the strongest reduction that is still at least the needed size. For 4000x3000 and an
    // edge of 600, scale is min(0.15, 0.2) = 0.15; 1/8 is too small, 1/4 is enough, so it decodes
    // 1000x750. A scale above 1/2 matches no step and decodes in full.
    const double scale = std::min(static_cast<double>(fitEdge) / full.width(), static_cast<double>(fitEdge) / full.height());
    for (int d : {8, 4, 2}) {
      if (1.0 / d >= scale) {
        // Rounds up, so an odd edge does not lose its last pixels: 4001 / 8 becomes 501. The size
        // must be set before read, which does the decoding.
        reader.setScaledSize(QSize((full.width() + d - 1) / d, (full.height() + d - 1) / d));
        break;
      }
    }
  }
  QImage img;
  if (!reader.read(&img)) {
    b->last_ = FileNotFound;
    return b;
  }
  // The size from the header is preferred because img may be the reduced picture; img's own size
  // serves when the reader could not tell, and in that case no reduction was asked for.
  if (width != nullptr) *width = static_cast<UINT>(full.isValid() ? full.width() : img.width());
  if (height != nullptr) *height = static_cast<UINT>(full.isValid() ? full.height() : img.height());
  b->px_->format = img.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat32bppRGB;
  b->px_->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return b;
}

Bitmap* Bitmap::FromBytes(const void* data, size_t size) {
  win::gdi::EnsureGuiApp();
  auto* b = new Bitmap();
  QImage img;
  // The tests run in order, so the decoder sees neither null nor empty input. The size is capped
  // before the cast because a larger size_t could turn negative as an int. Null data gives
  // InvalidParameter; empty or undecodable data gives UnknownImageFormat.
  if (data == nullptr || size == 0 ||
      !img.loadFromData(static_cast<const uchar*>(data), static_cast<int>(std::min<size_t>(size, INT32_MAX)))) {
    b->last_ = data == nullptr ? InvalidParameter : UnknownImageFormat;
    return b;
  }
  b->px_->format = img.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat32bppRGB;
  b->px_->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return b;
}

Bitmap* Bitmap::FromHBITMAP(HBITMAP bitmap, HPALETTE) {
  auto* b = new Bitmap();
  // No handle is not an error here: the result is an empty bitmap with status Ok, which
  // Image::Clone relies on.
  if (bitmap == nullptr) return b;
  win::gdi::Bitmap* gb = win::gdi::AsBitmap(bitmap);
  if (gb == nullptr || gb->image.isNull()) {
    b->last_ = InvalidParameter;
    return b;
  }
  // As in GDI+, the alpha bytes of a GDI bitmap are not taken: the result is opaque.
  win::gdi::ReleasePainter(&gb->image);
  // RGB32 carries no alpha, so the second conversion sets it to 255 for every pixel. Converting in
  // one step would keep the zero alpha GDI drawing often leaves, and the picture would be
  // invisible.
  b->px_->image = gb->image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  b->px_->format = PixelFormat32bppRGB;
  return b;
}

Bitmap* Bitmap::FromHICON(HICON icon) {
  auto* b = new Bitmap();
  ICONINFO ii{};
  if (icon == nullptr || !GetIconInfo(icon, &ii)) {
    b->last_ = InvalidParameter;
    return b;
  }
  win::gdi::Bitmap* color = win::gdi::AsBitmap(ii.hbmColor);
  if (color != nullptr && !color->image.isNull()) {
    // A deep copy is taken because the bitmap it comes from is deleted a few lines below.
    b->px_->image = color->image.copy();
    b->px_->format = PixelFormat32bppARGB;
  } else {
    b->last_ = InvalidParameter;
  }
  // GetIconInfo creates both bitmaps for the caller, so they are deleted on the failing path too;
  // that is why the branch above sets a status and does not return.
  if (ii.hbmColor != nullptr) DeleteObject(ii.hbmColor);
  if (ii.hbmMask != nullptr) DeleteObject(ii.hbmMask);
  return b;
}

// The rectangle must lie wholly inside the image; it is not trimmed to fit. A refusal is recorded
// on both this bitmap and the returned empty one, so the caller can ask either.
Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format) {
  auto* b = new Bitmap();
  const QRect r(rect.X, rect.Y, rect.Width, rect.Height);
  if (rect.Width <= 0 || rect.Height <= 0 || !px_->image.rect().contains(r) ||
      QtFormat(format) == QImage::Format_Invalid) {
    b->last_ = InvalidParameter;
    SetStatus(InvalidParameter);
    return b;
  }
  b->px_->image = px_->image.copy(r);
  b->px_->format = format;
  return b;
}

Bitmap* Bitmap::Clone(INT x, INT y, INT width, INT height, PixelFormat format) {
  return Clone(Rect(x, y, width, height), format);
}

// The rectangle overloads of Clone hide the base class's name in Bitmap, so the version without
// arguments is declared again and forwards.
Image* Bitmap::Clone() { return Image::Clone(); }

// Gives the caller a converted copy of a rectangle, not the image's own memory. Changes reach the
// image only in UnlockBits, and only if the lock was taken with the write flag. One lock can be
// held at a time.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
  if (data == nullptr || px_->locked) return SetStatus(px_->locked ? WrongState : InvalidParameter);
  const QImage::Format qf = QtFormat(format);
  if (qf == QImage::Format_Invalid) return SetStatus(InvalidParameter);
  QRect r = rect ? QRect(rect->X, rect->Y, rect->Width, rect->Height) : px_->image.rect();
  if (r.isEmpty() || !px_->image.rect().contains(r)) return SetStatus(InvalidParameter);
  const int bpp = BytesPerPixel(format);
  // Rounds a row up to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, 15 + 3 = 18, and
  // clearing the low two bits gives 16. At 32 bits the row is a multiple already.
  const int stride = ((r.width() * bpp) + 3) & ~3;
  uchar* dst = nullptr;
  int dstStride = stride;
  if ((flags & ImageLockModeUserInputBuf) != 0) {
    // With the user buffer flag, Scan0 and Stride are inputs: the caller sets both before the
    // call, and its stride is used in place of the one computed above.
    if (data->Scan0 == nullptr) return SetStatus(InvalidParameter);
    dst = static_cast<uchar*>(data->Scan0);
    dstStride = data->Stride;
  } else {
    // Zero filled, and it stays so without the read flag. A write-only caller therefore has to
    // fill the whole rectangle, as UnlockBits stores all of it.
    px_->lockBuffer.assign(static_cast<size_t>(stride) * r.height(), 0);
    dst = px_->lockBuffer.data();
  }
  if ((flags & ImageLockModeRead) != 0) {
    // Cutting the part out first means only the locked pixels are converted. For 32bppARGB this
    // also turns the premultiplied colours back into straight ones.
    QImage part = px_->image.copy(r).convertToFormat(qf);
    if (format == PixelFormat32bppRGB) part = part.convertToFormat(QImage::Format_ARGB32);  // alpha bytes 0xFF
    for (int y = 0; y < r.height(); ++y)
      std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstStride, part.constScanLine(y), r.width() * bpp);
  }
  // The lock state is set after the last check that can fail, so a refused call leaves the image
  // unlocked and needs no UnlockBits.
  px_->locked = true;
  px_->lockRect = r;
  px_->lockFlags = flags;
  px_->lockFormat = format;
  data->Width = static_cast<UINT>(r.width());
  data->Height = static_cast<UINT>(r.height());
  data->Stride = dstStride;
  data->PixelFormat = format;
  data->Scan0 = dst;
  return Ok;
}

// Expects the structure LockBits filled in: Scan0 and Stride come from it, while the rectangle,
// flags and format come from the state saved at lock time.
Status Bitmap::UnlockBits(BitmapData* data) {
  if (data == nullptr || !px_->locked) return SetStatus(WrongState);
  if ((px_->lockFlags & ImageLockModeWrite) != 0) {
    const QRect r = px_->lockRect;
    QImage part(r.width(), r.height(), QtFormat(px_->lockFormat));
    const int bpp = BytesPerPixel(px_->lockFormat);
    for (int y = 0; y < r.height(); ++y)
      std::memcpy(part.scanLine(y), static_cast<const uchar*>(data->Scan0) + static_cast<ptrdiff_t>(y) * data->Stride,
                  r.width() * bpp);
    // The locked part is converted to the stored layout, then its rows go back in place. Stored
    // pixels take 4 bytes, so a rectangle at x = 10 starts 40 bytes into the row. The writable
    // scanLine also changes the image's cache key, which makes ScaledPart drop its old entries.
    QImage pm = part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < r.height(); ++y)
      std::memcpy(px_->image.scanLine(r.y() + y) + r.x() * 4, pm.constScanLine(y), r.width() * 4);
  }
  px_->locked = false;
  px_->lockBuffer.clear();
  return Ok;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
  if (color == nullptr || !px_->image.valid(x, y)) return SetStatus(InvalidParameter);
  // The colour is worked back from premultiplied storage, so it can differ from what SetPixel was
  // given. At alpha 0 nothing of the colour is kept, and the result is transparent black.
  const QColor c = px_->image.pixelColor(x, y);
  *color = Color(static_cast<BYTE>(c.alpha()), static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()),
                 static_cast<BYTE>(c.blue()));
  return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
  if (!px_->image.valid(x, y)) return SetStatus(InvalidParameter);
  px_->image.setPixelColor(x, y, ToQ(color));
  return Ok;
}

Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* out) {
  if (out == nullptr || px_->image.isNull()) return SetStatus(InvalidParameter);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = px_->image.width();
  // A negative height asks for a top-down DIB, whose first row is the top one, as in QImage.
  bi.bmiHeader.biHeight = -px_->image.height();
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  win::gdi::Bitmap* gb = win::gdi::AsBitmap(h);
  if (gb == nullptr) return SetStatus(OutOfMemory);
  // The background goes in first and the image is blended over it, so half-transparent pixels come
  // out mixed with that colour. The inner scope ends the painter before the handle is given out;
  // the caller deletes the handle.
  gb->image.fill(ToQ(background));
  {
    QPainter p(&gb->image);
    p.drawImage(0, 0, px_->image);
  }
  *out = h;
  return Ok;
}

// ---- brushes, pens, fonts, paths -----------------------------------------------------

struct Brush::Impl {
  bool texture = false;
  QColor color;
  QImage image;
  WrapMode wrap = WrapModeTile;
  QTransform transform;
  // Built anew for each fill, so a changed colour or texture offset shows in the next drawing
  // call. The transform moves the texture's tiles, not the shape being filled.
  QBrush Make() const {
    if (!texture) return QBrush(color);
    QBrush b(image);
    b.setTransform(transform);
    return b;
  }
};

Brush::Brush() : impl_(std::make_unique<Impl>()) {}
Brush::~Brush() = default;

SolidBrush::SolidBrush(const Color& color) { impl_->color = ToQ(color); }
void SolidBrush::SetColor(const Color& color) { impl_->color = ToQ(color); }

TextureBrush::TextureBrush(Image* image, WrapMode mode) {
  impl_->texture = true;
  impl_->wrap = mode;
  // Takes the pixels as they are now. QImage copies on write, so later drawing on the image does
  // not change the brush, and the image may be destroyed before it.
  if (image != nullptr && image->Pixels() != nullptr) impl_->image = image->Pixels()->image;
}
Status TextureBrush::TranslateTransform(REAL dx, REAL dy) {
  // Shifts add up until ResetTransform: two calls with 3 move the tiles by 6.
  impl_->transform.translate(dx, dy);
  return Ok;
}
Status TextureBrush::ResetTransform() {
  impl_->transform.reset();
  return Ok;
}

Pen::Pen(const Color& c, REAL w) : color(c), width(w) {}
Status Pen::SetLineJoin(LineJoin j) {
  join = j;
  return Ok;
}

FontFamily::FontFamily(const WCHAR* name, void*) : name_(name ? name : L"") {}

struct Font::Impl {
  QFont font;
};

Font::Font(const WCHAR* family, REAL size, INT style, Unit unit)
    : size_(size), style_(style), impl_(std::make_unique<Impl>()) {
  // The font is resolved once, at construction, and a null family is passed on as an empty name.
  impl_->font = MakeFont(family ? family : L"", size, style, unit);
}
Font::Font(const FontFamily* family, REAL size, INT style, Unit unit)
    : Font(family ? family->Name().c_str() : L"", size, style, unit) {}
Font::~Font() = default;

// The distance from one baseline to the next, in pixels. The graphics argument plays no part, as
// MakeFont has already turned the size into pixels.
REAL Font::GetHeight(const Graphics*) const { return static_cast<REAL>(QFontMetricsF(impl_->font).lineSpacing()); }

StringFormat::StringFormat(INT flags) : flags_(flags) {}

// A shared object that lives until the program ends; callers must not delete it. A caller that
// wants other flags works on a copy.
const StringFormat* StringFormat::GenericDefault() {
  static const StringFormat f;
  return &f;
}

const StringFormat* StringFormat::GenericTypographic() {
  // The lambda sets the private fields on a local before the shared object becomes const.
  static const StringFormat f = [] {
    StringFormat s(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
    s.trimming_ = StringTrimmingNone;
    s.typographic_ = true;
    return s;
  }();
  return &f;
}

struct GraphicsPath::Impl {
  QPainterPath path;
};

GraphicsPath::GraphicsPath() : impl_(std::make_unique<Impl>()) {}
GraphicsPath::~GraphicsPath() = default;

// Lays out text as outlines, with emSize in pixels. Lines break only at newlines; the layout's
// width serves to align them and does not wrap them.
Status GraphicsPath::AddString(const WCHAR* text, INT length, const FontFamily* family, INT style, REAL emSize,
                               const RectF& layout, const StringFormat* format) {
  if (text == nullptr || family == nullptr) return InvalidParameter;
  const QFont font = MakeFont(family->Name(), emSize, style, UnitPixel);
  const QFontMetricsF fm(font);
  const QStringList lines = PrefixFree(ToQString(text, length), format).split(QLatin1Char('\n'));
  // The height of the block decides the first line's top. With two lines of 20 in a layout at Y 10
  // and 100 high, centring starts at 10 + (100 - 40) / 2 = 40 and far alignment at 70. A height or
  // width of zero switches that direction's alignment off.
  const qreal total = fm.lineSpacing() * lines.size();
  qreal y = layout.Y;
  const StringAlignment la = format ? format->GetLineAlignment() : StringAlignmentNear;
  if (layout.Height > 0 && la == StringAlignmentCenter) y += (layout.Height - total) / 2;
  if (layout.Height > 0 && la == StringAlignmentFar) y += layout.Height - total;
  const StringAlignment a = format ? format->GetAlignment() : StringAlignmentNear;
  for (const QString& line : lines) {
    qreal x = layout.X;
    const qreal w = fm.horizontalAdvance(line);
    if (layout.Width > 0 && a == StringAlignmentCenter) x += (layout.Width - w) / 2;
    if (layout.Width > 0 && a == StringAlignmentFar) x += layout.Width - w;
    // addText wants the baseline, while y is the top of the line, so the ascent is added.
    impl_->path.addText(QPointF(x, y + fm.ascent()), font, line);
    y += fm.lineSpacing();
  }
  return Ok;
}

Status ImageAttributes::SetWrapMode(WrapMode mode, const Color&, BOOL) {
  wrap = mode;
  return Ok;
}
Status ImageAttributes::SetColorMatrix(const ColorMatrix* m, ColorMatrixFlags, ColorAdjustType) {
  if (m == nullptr) return InvalidParameter;
  matrix = *m;
  hasMatrix = true;
  return Ok;
}
Status ImageAttributes::ClearColorMatrix(ColorAdjustType) {
  // Only the flag drops; the old values stay in matrix and DrawImage ignores them.
  hasMatrix = false;
  return Ok;
}

struct Region::Impl {
  QRegion region;
};
// A new region covers the whole plane, so excluding from it or intersecting it works at once. A
// union with it adds nothing.
Region::Region() : impl_(std::make_unique<Impl>()) { impl_->region = Everywhere(); }
Region::Region(const Rect& r) : impl_(std::make_unique<Impl>()) {
  impl_->region = QRegion(r.X, r.Y, r.Width, r.Height);
}
Region::~Region() = default;
Status Region::Xor(const Rect& r) {
  impl_->region ^= QRegion(r.X, r.Y, r.Width, r.Height);
  return Ok;
}
Status Region::Intersect(const Rect& r) {
  impl_->region &= QRegion(r.X, r.Y, r.Width, r.Height);
  return Ok;
}
Status Region::Exclude(const Rect& r) {
  impl_->region -= QRegion(r.X, r.Y, r.Width, r.Height);
  return Ok;
}
Status Region::Union(const Rect& r) {
  impl_->region |= QRegion(r.X, r.Y, r.Width, r.Height);
  return Ok;
}

// ---- graphics --------------------------------------------------------------------------

struct Graphics::Impl {
  // Each constructor sets either dc or image, and the other stays null. Both are borrowed, so the
  // surface drawn on has to outlive the Graphics.
  HDC dc = nullptr;
  Image* image = nullptr;
  // Opened by the first drawing call on an image and left open between calls; the destructor ends
  // it.
  QPainter own;
  // No value means no clip at all, which differs from an empty region, where nothing is drawn. The
  // region is stored with the offset already added, so a later translation does not move it.
  std::optional<QRegion> clip;  // in the graphics' device coordinates
  QPointF offset;               // world translation

  // The painter this graphics draws with, as it stands.
  QPainter* Target() {
    // The device context is looked up again on each call and its painter is not kept here. Null
    // means there is nothing to draw on, which the drawing methods report as WrongState.
    if (dc != nullptr) {
      win::gdi::Dc* d = win::gdi::AsDc(dc);
      return d == nullptr ? nullptr : win::gdi::Paint(d);
    }
    if (image != nullptr && image->Pixels() != nullptr && !image->Pixels()->image.isNull()) {
      if (!own.isActive() && !own.begin(&image->Pixels()->image)) return nullptr;
      return &own;
    }
    return nullptr;
  }
  // The graphics' compositing and quality settings on the painter.
  static void Apply(const Graphics& g, QPainter* p) {
    p->setCompositionMode(g.compositing_ == CompositingModeSourceCopy ? QPainter::CompositionMode_Source
                                                                      : QPainter::CompositionMode_SourceOver);
    const bool aa = g.smoothing_ == SmoothingModeAntiAlias || g.smoothing_ == SmoothingModeHighQuality;
    QPainter::RenderHints hints = p->renderHints();
    hints.setFlag(QPainter::Antialiasing, aa);
    hints.setFlag(QPainter::TextAntialiasing, true);
    hints.setFlag(QPainter::SmoothPixmapTransform, g.interpolation_ != InterpolationModeNearestNeighbor);
    // setRenderHints only switches the named hints one way, so one call turns on the wanted ones
    // and another turns off the rest. Nothing is touched when they already match.
    if (hints != p->renderHints()) p->setRenderHints(hints, true), p->setRenderHints(~hints, false);
  }
  // Opens the painter for one operation; End puts its state back.
  QPainter* Begin(const Graphics& g) {
    QPainter* p = Target();
    if (p == nullptr) return nullptr;
    // Each successful Begin needs one End. On null nothing was saved, so End must not be called.
    p->save();
    // The clip is set before the translation because it is kept with the offset included; the
    // other way round it would be shifted twice. A clip already on the painter, such as the DC's,
    // is narrowed and not replaced.
    if (clip) p->setClipRegion(*clip, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p->translate(offset);
    Apply(g, p);
    return p;
  }
  static void End(QPainter* p) { p->restore(); }

  void Combine(const QRegion& r, CombineMode mode) {
    // The offset is rounded to whole pixels for the region, so an offset of 10.6 moves it by 11.
    const QRegion in = r.translated(offset.toPoint());
    // With a clip spanning 0 to 10 and a new one spanning 5 to 15, intersect leaves 5 to 10, union
    // 0 to 15, exclude 0 to 5 and complement 10 to 15. A missing clip counts as everywhere, so a
    // union then keeps it missing.
    switch (mode) {
      case CombineModeReplace: clip = in; break;
      case CombineModeIntersect: clip = clip ? (*clip & in) : in; break;
      case CombineModeUnion: if (clip) clip = *clip | in; break;
      case CombineModeXor: clip = (clip ? *clip : Everywhere()) ^ in; break;
      case CombineModeExclude: clip = (clip ? *clip : Everywhere()) - in; break;
      case CombineModeComplement: clip = in - (clip ? *clip : Everywhere()); break;
    }
  }
};

Graphics::Graphics(HDC dc) : impl_(std::make_unique<Impl>()) {
  win::gdi::EnsureGuiApp();
  impl_->dc = dc;
  // The object is still usable after this: drawing calls find no painter and return WrongState.
  if (win::gdi::AsDc(dc) == nullptr) last_ = InvalidParameter;
}

Graphics::Graphics(Image* image) : impl_(std::make_unique<Impl>()) {
  win::gdi::EnsureGuiApp();
  impl_->image = image;
  if (image == nullptr || image->Pixels() == nullptr || image->Pixels()->image.isNull()) last_ = InvalidParameter;
}

Graphics::~Graphics() {
  // Ending the painter touches the image, which is why the image must still exist at this point.
  if (impl_->own.isActive()) impl_->own.end();
}

// Works as Image::SetStatus does: only failures are remembered, and GetLastStatus returns the
// latest one and resets it.
Status Graphics::Fail(Status s) {
  if (s != Ok) last_ = s;
  return s;
}

Status Graphics::GetLastStatus() {
  Status s = last_;
  last_ = Ok;
  return s;
}

Status Graphics::SetClip(const Rect& r, CombineMode mode) {
  // A negative width or height becomes an empty rectangle. Set with Replace, it hides all later
  // drawing until the clip is changed or reset.
  impl_->Combine(QRegion(r.X, r.Y, std::max(0, r.Width), std::max(0, r.Height)), mode);
  return Ok;
}
Status Graphics::SetClip(const RectF& r, CombineMode mode) {
  return SetClip(Rect(static_cast<INT>(std::floor(r.X)), static_cast<INT>(std::floor(r.Y)),
                      static_cast<INT>(std::ceil(r.Width)), static_cast<INT>(std::ceil(r.Height))),
                 mode);
}
Status Graphics::SetClip(const Region* region, CombineMode mode) {
  if (region == nullptr) return Fail(InvalidParameter);
  impl_->Combine(region->impl()->region, mode);
  return Ok;
}
Status Graphics::ExcludeClip(const Rect& r) { return SetClip(r, CombineModeExclude); }
Status Graphics::ResetClip() {
  impl_->clip.reset();
  return Ok;
}
Status Graphics::TranslateTransform(REAL dx, REAL dy) {
  // Moves what is drawn and clipped from now on and adds to earlier shifts.
  impl_->offset += QPointF(dx, dy);
  return Ok;
}
Status Graphics::ResetTransform() {
  impl_->offset = QPointF();
  return Ok;
}

Status Graphics::Clear(const Color& color) {
  QPainter* p = impl_->Begin(*this);
  if (p == nullptr) return Fail(WrongState);
  // Overrides the mode Begin has set, so clearing with a transparent colour erases the pixels.
  // Blending would leave them as they were.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  // Begin has moved the origin, so the rectangle is moved back by the same amount: with an offset
  // of (10, 5) it starts at (-10, -5) and lands on the surface's corner. The clip still limits the
  // fill.
  p->fillRect(p->window().translated(-impl_->offset.toPoint()), ToQ(color));
  Impl::End(p);
  return Ok;
}

// The integer overloads convert and end here, so checks and painter handling are in one place.
Status Graphics::FillRectangle(const Brush* brush, const RectF& r) {
  if (brush == nullptr) return Fail(InvalidParameter);
  QPainter* p = impl_->Begin(*this);
  if (p == nullptr) return Fail(WrongState);
  p->fillRect(QRectF(r.X, r.Y, r.Width, r.Height), brush->impl()->Make());
  Impl::End(p);
  return Ok;
}
Status Graphics::FillRectangle(const Brush* brush, const Rect& r) {
  return FillRectangle(brush, RectF(static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width),
                                    static_cast<REAL>(r.Height)));
}
Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h) {
  return FillRectangle(brush, Rect(x, y, w, h));
}

Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h) {
  if (pen == nullptr) return Fail(InvalidParameter);
  QPainter* p = impl_->Begin(*this);
  if (p == nullptr) return Fail(WrongState);
  p->setPen(QPen(ToQ(pen->color), pen->width));
  // Without this, a brush left on the painter would fill the inside of the rectangle.
  p->setBrush(Qt::NoBrush);
  p->drawRect(QRectF(x, y, w, h));
  Impl::End(p);
  return Ok;
}

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
  if (pen == nullptr) return Fail(InvalidParameter);
  QPainter* p = impl_->Begin(*this);
  if (p == nullptr) return Fail(WrongState);
  p->setPen(QPen(ToQ(pen->color), pen->width));
  p->drawLine(QPointF(x1, y1), QPointF(x2, y2));
  Impl::End(p);
  return Ok;
}

namespace {

// Entries one image keeps before it starts over, and the largest part kept.
constexpr size_t kScaledPerImage = 64;
// 262,144 pixels at 4 bytes are 1 MiB, so 64 entries hold at most 64 MiB for one image.
constexpr qint64 kScaledMaxPixels = 512 * 512;

bool Whole(qreal v) { return v == std::floor(v); }

}  // namespace

// The source part scaled to the target's size as the painter would draw it, from the
// image's cache; null when the draw cannot be replaced by an unscaled one (a part not
// wholly inside the image, a target off the pixel grid or a painter that scales).
unsigned long long Image::ContentKey() const {
  // Changes when the pixels do, so a caller can keep it to notice a changed image; 0 stands for an
  // image without pixels.
  return px_ && !px_->image.isNull() ? static_cast<unsigned long long>(px_->image.cacheKey()) : 0;
}

static QImage ScaledPart(ImagePixels& px, const QRect& part, const QRectF& target, const QPainter& painter) {
  const QTransform& t = painter.worldTransform();
  // A painter that scales or rotates, or that sits between pixels, would resample the ready piece.
  // A null result sends DrawImage back to the painter's own scaling.
  if (t.type() > QTransform::TxTranslate || !Whole(t.dx()) || !Whole(t.dy())) return QImage();
  if (!Whole(target.x()) || !Whole(target.y()) || !Whole(target.width()) || !Whole(target.height())) return QImage();
  const int w = static_cast<int>(target.width()), h = static_cast<int>(target.height());
  // Multiplied as 64-bit, since a target of 100000 by 100000 would overflow int before the
  // comparison.
  if (w <= 0 || h <= 0 || static_cast<qint64>(w) * h > kScaledMaxPixels) return QImage();
  if (!px.image.rect().contains(part)) return QImage();
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  // Held through the scaling below, so two threads asking for the same part do not both produce
  // it.
  std::lock_guard<std::mutex> lock(px.scaledMu);
  // Entries made from older pixels are dropped together; keeping one would draw a part of the
  // picture as it was before.
  if (px.scaledFrom != px.image.cacheKey()) {
    px.scaled.clear();
    px.scaledFrom = px.image.cacheKey();
  }
  const ImagePixels::ScaledKey key{part.x(), part.y(), part.width(), part.height(), w, h, smooth};
  auto it = px.scaled.find(key);
  // A returned QImage shares its data with the entry, which costs little and stays good even if
  // the map is emptied afterwards.
  if (it != px.scaled.end()) return it->second;
  // A full cache is emptied whole, with no record of which entries were used last.
  if (px.scaled.size() >= kScaledPerImage) px.scaled.clear();
  // Drawn the way the painter draws it, so the cached pixels are the ones it would give.
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  {
    QPainter q(&out);
    q.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    q.setCompositionMode(QPainter::CompositionMode_Source);
    q.drawImage(QRectF(0, 0, w, h), px.image, QRectF(part));
  }
  px.scaled.emplace(key, out);
  return out;
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
  if (image == nullptr) return Fail(InvalidParameter);
  return DrawImage(image, Rect(x, y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight())), 0, 0,
                   static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()), UnitPixel);
}
Status Graphics::DrawImage(Image* image, const Rect& dest) {
  if (image == nullptr) return Fail(InvalidParameter);
  return DrawImage(image, dest, 0, 0, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()),
                   UnitPixel);
}
Status Graphics::DrawImage(Image* image, INT x, INT y, INT w, INT h) { return DrawImage(image, Rect(x, y, w, h)); }

Status Graphics::DrawImage(Image* image, const Rect& dest, INT sx, INT sy, INT sw, INT sh, Unit unit,
                           const ImageAttributes* attributes, void* cb, void* cbData) {
  return DrawImage(image,
                   RectF(static_cast<REAL>(dest.X), static_cast<REAL>(dest.Y), static_cast<REAL>(dest.Width),
                         static_cast<REAL>(dest.Height)),
                   static_cast<REAL>(sx), static_cast<REAL>(sy), static_cast<REAL>(sw), static_cast<REAL>(sh), unit,
                   attributes, cb, cbData);
}

Status Graphics::DrawImage(Image* image, const RectF& dest, REAL sx, REAL sy, REAL sw, REAL sh, Unit,
                           const ImageAttributes* attributes, void*, void*) {
  if (image == nullptr || image->Pixels() == nullptr) return Fail(InvalidParameter);
  const QImage& src = image->Pixels()->image;
  if (src.isNull()) return Fail(InvalidParameter);
  // Sizes of zero or less draw nothing and count as success, so a negative width does not mirror
  // the image.
  if (dest.Width <= 0 || dest.Height <= 0 || sw <= 0 || sh <= 0) return Ok;
  const QRect srcRect(static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sw), static_cast<int>(sh));
  const QRect part = srcRect & src.rect();
  if (part.isEmpty()) return Ok;
  const QRectF target(dest.X, dest.Y, dest.Width, dest.Height);
  const bool scaled = dest.Width != sw || dest.Height != sh;

  qreal opacity = 1.0;
  QImage piece;  // the source part recoloured by a colour matrix
  if (attributes != nullptr && attributes->hasMatrix) {
    const ColorMatrix& m = attributes->matrix;
    bool alphaOnly = true;
    // Looks for the identity matrix with only the alpha factor free. That case needs no pixel
    // work: a factor of 0.5 becomes a painter opacity of 0.5.
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c)
        if (!(r == 3 && c == 3) && m.m[r][c] != (r == c ? 1.0f : 0.0f)) alphaOnly = false;
    if (alphaOnly) {
      opacity = std::clamp<qreal>(m.m[3][3], 0.0, 1.0);
    } else {
      // The matrix is defined on straight colours, so the part is converted out of premultiplied
      // form first. The source image itself stays unchanged.
      piece = src.copy(part).convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < piece.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(piece.scanLine(y));
        for (int x = 0; x < piece.width(); ++x) {
          const float in[4] = {qRed(line[x]) / 255.f, qGreen(line[x]) / 255.f, qBlue(line[x]) / 255.f,
                               qAlpha(line[x]) / 255.f};
          float out[4];
          // Each output channel is a column: the inputs weighted by rows 0 to 3, plus row 4 as a
          // constant. With a first row of 0.2, 0.2, 0.2, 0, 0 and the rest identity, opaque pure
          // red becomes 51, 51, 51 and keeps its alpha.
          for (int c = 0; c < 4; ++c)
            out[c] = std::clamp(in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c] +
                                    m.m[4][c],
                                0.f, 1.f);
          line[x] = qRgba(qRound(out[0] * 255), qRound(out[1] * 255), qRound(out[2] * 255), qRound(out[3] * 255));
        }
      }
    }
  }
  // Without a clip or a translation of its own the draw changes only the painter's
  // compositing, hints and opacity, which are put back by hand: a save and restore of the
  // whole painter state per image cost more than blitting a skin piece.
  QPainter* p = impl_->Target();
  if (p == nullptr) return Fail(WrongState);
  const bool light = !impl_->clip && impl_->offset.isNull();
  // Read before Apply changes them; the light path puts these values back at the end.
  const QPainter::CompositionMode oldMode = p->compositionMode();
  const QPainter::RenderHints oldHints = p->renderHints();
  const qreal oldOpacity = p->opacity();
  if (light) {
    Impl::Apply(*this, p);
  } else {
    p = impl_->Begin(*this);
  }
  p->setOpacity(opacity);
  if (!piece.isNull()) {
    // The recoloured piece is a new image on each call, so the painter scales it directly and the
    // source's cache is left out.
    p->drawImage(target, piece);
  } else if (scaled) {
    // Gets the rectangle as requested, not the trimmed part, so a request reaching outside the
    // image is refused there and drawn by the branch below.
    QImage ready = ScaledPart(*image->Pixels(), srcRect, target, *p);
    if (!ready.isNull()) {
      p->drawImage(target.topLeft(), ready);
    } else {
      p->drawImage(target, src, QRectF(part));
    }
  } else {
    p->drawImage(target.topLeft(), src, part);
  }
  if (light) {
    p->setOpacity(oldOpacity);
    if (p->renderHints() != oldHints) p->setRenderHints(oldHints, true), p->setRenderHints(~oldHints, false);
    p->setCompositionMode(oldMode);
  } else {
    Impl::End(p);
  }
  return Ok;
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush) {
  if (text == nullptr || font == nullptr || brush == nullptr) return Fail(InvalidParameter);
  QString s = ToQString(text, length);
  QPainter* p = impl_->Begin(*this);
  if (p == nullptr) return Fail(WrongState);
  p->setFont(font->impl()->font);
  // Qt draws text with the pen, so the pen is made from the brush; a texture brush fills the
  // letters this way too.
  p->setPen(QPen(brush->impl()->Make(), 1));
  const bool unbounded = layout.Width <= 0 && layout.Height <= 0;
  int flags = TextFlags(format, true);
  // A missing width or height becomes a million units. With neither given there is no edge to wrap
  // at, and wrapping is turned off just below.
  QRectF box(layout.X, layout.Y, layout.Width > 0 ? layout.Width : 1e6, layout.Height > 0 ? layout.Height : 1e6);
  if (unbounded) flags &= ~Qt::TextWordWrap;
  const StringTrimming trim = format ? format->GetTrimming() : StringTrimmingNone;
  const bool noWrap = format != nullptr && (format->GetFormatFlags() & StringFormatFlagsNoWrap) != 0;
  if (noWrap && layout.Width > 0 &&
      (trim == StringTrimmingEllipsisCharacter || trim == StringTrimmingEllipsisWord ||
       trim == StringTrimmingEllipsisPath)) {
    // The markers go before measuring, so they take no room in the width. The flags must go with
    // them: "A&&B" is now "A&B", and its "&" would otherwise be read as a marker again.
    s = PrefixFree(s, format);
    flags &= ~(Qt::TextShowMnemonic | Qt::TextHideMnemonic);
    // Paths lose their middle, so start and file name stay visible; the other two kinds are cut at
    // the end.
    s = QFontMetricsF(font->impl()->font)
            .elidedText(s, trim == StringTrimmingEllipsisPath ? Qt::ElideMiddle : Qt::ElideRight, layout.Width);
  }
  if (layout.Width > 0 && layout.Height > 0 &&
      (format == nullptr || (format->GetFormatFlags() & StringFormatFlagsNoClip) == 0))
    p->setClipRect(box, Qt::IntersectClip);
  p->drawText(box, flags, s);
  Impl::End(p);
  return Ok;
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
  // A copy is changed, so the caller's format keeps its flags. The zero size selects the unbounded
  // layout of the overload above.
  StringFormat f = format ? *format : StringFormat();
  f.SetFormatFlags(f.GetFormatFlags() | StringFormatFlagsNoClip);
  return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), &f, brush);
}

Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                               const StringFormat* format, RectF* bound, INT* fitted, INT* lines) const {
  if (text == nullptr || font == nullptr || bound == nullptr) return InvalidParameter;
  QString s = PrefixFree(ToQString(text, length), format);
  const bool trailing = format != nullptr && (format->GetFormatFlags() & StringFormatFlagsMeasureTrailingSpaces) != 0;
  // Trailing spaces are left out unless the format asks for them, so "ab  " measures as "ab". Only
  // the end of the whole text is trimmed, not each line.
  if (!trailing) {
    int end = s.size();
    while (end > 0 && s[end - 1] == QLatin1Char(' ')) --end;
    s.truncate(end);
  }
  const QFontMetricsF fm(font->impl()->font);
  const bool noWrap = format != nullptr && (format->GetFormatFlags() & StringFormatFlagsNoWrap) != 0;
  qreal w = 0, h = 0;
  int count = 0;
  // With a width and wrapping allowed, Qt lays the text out and the line count follows from the
  // height: 48 high at a spacing of 16 is 3 lines. Otherwise lines end at newlines only and the
  // widest sets the width.
  if (layout.Width > 0 && !noWrap) {
    const QRectF r = fm.boundingRect(QRectF(0, 0, layout.Width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, s);
    w = r.width();
    h = r.height();
    count = fm.lineSpacing() > 0 ? static_cast<int>(std::lround(h / fm.lineSpacing())) : 1;
  } else {
    const QStringList parts = s.split(QLatin1Char('\n'));
    for (const QString& part : parts) w = std::max(w, fm.horizontalAdvance(part));
    count = static_cast<int>(parts.size());
    h = fm.lineSpacing() * count;
  }
  // Empty text still takes the height of one line, so a caller sizing a box from the result does
  // not get one of no height.
  if (s.isEmpty()) {
    w = 0;
    h = fm.lineSpacing();
  }
  if (layout.Height > 0) h = std::min<qreal>(h, layout.Height);
  *bound = RectF(layout.X, layout.Y, static_cast<REAL>(w), static_cast<REAL>(h));
  if (fitted != nullptr) *fitted = static_cast<INT>(ToQString(text, length).size());
  if (lines != nullptr) *lines = count;
  return Ok;
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
  if (pen == nullptr || path == nullptr) return Fail(InvalidParameter);
  QPainter* p = impl_->Begin(*this);
  if (p == nullptr) return Fail(WrongState);
  QPen qp(ToQ(pen->color), pen->width);
  // Joins other than round and bevel are drawn mitred.
  qp.setJoinStyle(pen->join == LineJoinRound   ? Qt::RoundJoin
                  : pen->join == LineJoinBevel ? Qt::BevelJoin
                                               : Qt::MiterJoin);
  qp.setCapStyle(Qt::RoundCap);
  p->strokePath(path->impl()->path, qp);
  Impl::End(p);
  return Ok;
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
  if (brush == nullptr || path == nullptr) return Fail(InvalidParameter);
  QPainter* p = impl_->Begin(*this);
  if (p == nullptr) return Fail(WrongState);
  // The brush is passed with the call, so the painter's own brush and pen play no part and the
  // outline is not stroked.
  p->fillPath(path->impl()->path, brush->impl()->Make());
  Impl::End(p);
  return Ok;
}

}  // namespace Gdiplus
