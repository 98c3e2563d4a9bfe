// GDI+ stand-in: images and bitmaps with alpha, a Graphics over a GDI DC or an
// image, solid and texture brushes, pens, fonts, string formats, text paths, image
// attributes (wrap mode, colour matrix) and the image encoders. Only what the
// programs draw with is offered. Every bitmap keeps 32-bit premultiplied ARGB pixels;
// the pixel format a bitmap was made with is remembered and answered.
//
// Differences from the original that callers may notice:
// - Bitmaps made over caller memory (the scan0 constructor) copy the pixels once.
// - Text is laid out by the drawing layer's font engine; face names are mapped to
//   installed families through win::MapFontFace.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "win/gdi.h"
#include "win/types.h"

namespace Gdiplus {

using REAL = float;
using ARGB = std::uint32_t;
using PixelFormat = INT;
using GraphicsState = UINT;

// Ok is 0 and each failure is non-zero, so a Status used as a condition is true on failure: `if
// (status)` is the error branch, unlike a Win32 BOOL.
enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
};

// Bits 8 to 15 of a format hold its bits per pixel: (0x00021808 >> 8) & 0xFF is 0x18, which is 24,
// and the other three give 0x20, which is 32. The values are those of GDI+, so formats can be
// compared and passed on as plain integers.
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};
// Each successful start hands out a token that GdiplusShutdown takes back.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
// Call it once per successful GdiplusStartup, with that start's own token, after the GDI+ objects
// made under it are gone.
void GdiplusShutdown(ULONG_PTR token);
// Number of starts not yet shut down (for tests).
int GdiplusStartCount();

// A colour in one 32-bit word, alpha in the top byte, then red, green and blue. The channels are
// kept as given, not multiplied by alpha, while image pixels are premultiplied. Half-transparent
// red is 0x80FF0000 here but 0x80800000 as a pixel, so GetValue() can be written straight into
// pixel memory only when alpha is 255.
class Color {
 public:
  // The default is opaque black, not transparent; a clear colour has to be asked for with an alpha
  // of 0.
  Color() : argb_(0xFF000000u) {}
  Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
  // Alpha comes first when four values are given. The parameters are bytes, so a computed channel
  // must be clamped before the call: 256 would wrap to 0.
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
  // Explicit, so that a plain integer does not turn into a colour unnoticed. A COLORREF must not
  // be passed here: its top byte is normally 0, which reads as fully transparent, and its red and
  // blue sit in each other's place. SetFromCOLORREF does that conversion.
  explicit Color(ARGB argb) : argb_(argb) {}
  BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
  BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
  BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
  BYTE GetB() const { return static_cast<BYTE>(argb_); }
  BYTE GetAlpha() const { return GetA(); }
  BYTE GetRed() const { return GetR(); }
  BYTE GetGreen() const { return GetG(); }
  BYTE GetBlue() const { return GetB(); }
  ARGB GetValue() const { return argb_; }
  void SetValue(ARGB argb) { argb_ = argb; }
  // A COLORREF keeps red in the low byte, so the channels are taken apart and packed again:
  // RGB(255, 0, 0) is 0x000000FF and becomes 0xFFFF0000. It carries no alpha, so the result is
  // made opaque.
  void SetFromCOLORREF(COLORREF c) { argb_ = MakeARGB(255, GetRValue(c), GetGValue(c), GetBValue(c)); }
  // Alpha is dropped without blending, so a trip through COLORREF and back makes a translucent
  // colour opaque.
  COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }
  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    // Each byte is widened to ARGB before the shift. A BYTE would otherwise be promoted to signed
    // int, and 255 << 24 does not fit in one.
    return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
  }

 private:
  ARGB argb_;
};

struct Point {
  INT X = 0, Y = 0;
  Point() = default;
  Point(INT x, INT y) : X(x), Y(y) {}
};
struct PointF {
  REAL X = 0, Y = 0;
  PointF() = default;
  PointF(REAL x, REAL y) : X(x), Y(y) {}
};
struct Size {
  INT Width = 0, Height = 0;
};
struct SizeF {
  REAL Width = 0, Height = 0;
  SizeF() = default;
  SizeF(REAL w, REAL h) : Width(w), Height(h) {}
};
// Holds a width and a height where a Win32 RECT holds right and bottom, so the fields of a RECT
// cannot be handed over in order: left 10 and right 30 become X 10 and Width 20.
struct Rect {
  INT X = 0, Y = 0, Width = 0, Height = 0;
  Rect() = default;
  Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
  INT GetLeft() const { return X; }
  INT GetTop() const { return Y; }
  // The edge is exclusive: X 10 and Width 20 give 30, and the last column covered is 29. Nothing
  // is normalised, so a negative width puts the right edge left of X.
  INT GetRight() const { return X + Width; }
  INT GetBottom() const { return Y + Height; }
};
struct RectF {
  REAL X = 0, Y = 0, Width = 0, Height = 0;
  RectF() = default;
  RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
  REAL GetLeft() const { return X; }
  REAL GetTop() const { return Y; }
  REAL GetRight() const { return X + Width; }
  REAL GetBottom() const { return Y + Height; }
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6 };
// The values are bits to be combined, and bold with underline is 1 | 4 = 5, which has no name
// here. That is why fonts and paths take the style as an INT and not as this enum.
enum FontStyle { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleBoldItalic = 3,
                 FontStyleUnderline = 4, FontStyleStrikeout = 8 };
// The two flips are bits, so WrapModeTileFlipXY is 1 | 2 = 3. The defaults differ by use: a
// TextureBrush tiles, while ImageAttributes starts with WrapModeClamp.
enum WrapMode { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3,
                WrapModeClamp = 4 };
enum CombineMode { CombineModeReplace = 0, CombineModeIntersect = 1, CombineModeUnion = 2, CombineModeXor = 3,
                   CombineModeExclude = 4, CombineModeComplement = 5 };
// SourceOver blends by alpha with what is there; SourceCopy replaces it, alpha included, so
// drawing transparent pixels with it clears the target.
enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };
enum CompositingQuality { CompositingQualityDefault = 0, CompositingQualityHighSpeed = 1,
                          CompositingQualityHighQuality = 2, CompositingQualityGammaCorrected = 3,
                          CompositingQualityAssumeLinear = 4 };
enum SmoothingMode { SmoothingModeDefault = 0, SmoothingModeHighSpeed = 1, SmoothingModeHighQuality = 2,
                     SmoothingModeNone = 3, SmoothingModeAntiAlias = 4 };
enum PixelOffsetMode { PixelOffsetModeDefault = 0, PixelOffsetModeHighSpeed = 1, PixelOffsetModeHighQuality = 2,
                       PixelOffsetModeNone = 3, PixelOffsetModeHalf = 4 };
enum InterpolationMode { InterpolationModeDefault = 0, InterpolationModeLowQuality = 1,
                         InterpolationModeHighQuality = 2, InterpolationModeBilinear = 3,
                         InterpolationModeBicubic = 4, InterpolationModeNearestNeighbor = 5,
                         InterpolationModeHighQualityBilinear = 6, InterpolationModeHighQualityBicubic = 7 };
enum TextRenderingHint { TextRenderingHintSystemDefault = 0, TextRenderingHintAntiAlias = 4,
                         TextRenderingHintClearTypeGridFit = 5 };
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
enum StringFormatFlags { StringFormatFlagsNoFitBlackBox = 0x4, StringFormatFlagsMeasureTrailingSpaces = 0x800,
                         StringFormatFlagsNoWrap = 0x1000, StringFormatFlagsLineLimit = 0x2000,
                         StringFormatFlagsNoClip = 0x4000 };
enum StringTrimming { StringTrimmingNone = 0, StringTrimmingCharacter = 1, StringTrimmingWord = 2,
                      StringTrimmingEllipsisCharacter = 3, StringTrimmingEllipsisWord = 4,
                      StringTrimmingEllipsisPath = 5 };
enum HotkeyPrefix { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };
enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2 };
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };
enum ColorAdjustType { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1, ColorAdjustTypeBrush = 2 };
// Bits for the flags of LockBits: reading and writing in place is 1 | 2 = 3.
enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

// By GDI+'s convention a colour is the row (R, G, B, A, 1) multiplied by this matrix, so the first
// index is the input channel and row 4 holds the offsets. With an identity matrix whose m[3][3] is
// 0.5, an alpha of 200 becomes 100. There is no default value: a local variable must be filled in
// all 25 places.
struct ColorMatrix {
  REAL m[5][5];
};

// Describes the locked pixels between LockBits, which fills it, and UnlockBits, which needs the
// same structure back. Scan0 must not be used after the unlock.
struct BitmapData {
  UINT Width = 0;
  UINT Height = 0;
  // Bytes from one row to the next, signed and not always Width times the pixel size. Row y starts
  // at (BYTE*)Scan0 + y * Stride: with a stride of 400, row 3 is 1200 bytes on.
  INT Stride = 0;
  // The member's name hides the type of the same name within this structure, so the type is
  // written as INT, which it stands for.
  INT PixelFormat = 0;  // a PixelFormat value
  void* Scan0 = nullptr;
  UINT_PTR Reserved = 0;
};

// Describes one encoder; Clsid is what Image::Save takes, usually found by comparing MimeType. The
// texts are held by pointer, so keep the buffer given to GetImageEncoders until they are no longer
// needed.
struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};
// Encoders for PNG, JPEG and BMP. The size is the bytes the list needs.
Status GetImageEncodersSize(UINT* count, UINT* size);
// Ask GetImageEncodersSize first, allocate the size in bytes it answers and pass both numbers on
// unchanged. Do not allocate count * sizeof(ImageCodecInfo): the size can be larger than the bare
// array.
Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);

class Graphics;
struct ImagePixels;

// Owns its pixels through px_ and cannot be copied, so a second image comes only from Clone. The
// constructor is protected: images are made as a Bitmap or by FromFile. ImagePixels is incomplete
// here, which is why the destructor is defined out of line.
class Image {
 public:
  virtual ~Image();
  UINT GetWidth();
  UINT GetHeight();
  PixelFormat GetPixelFormat();
  // The status of the last failed operation; reading it clears it.
  Status GetLastStatus();
  virtual Image* Clone();
  // Loads PNG, JPEG, BMP or GIF; a failed load gives an image whose status is not Ok.
  static Image* FromFile(const WCHAR* file, BOOL useIcm = FALSE);
  Status Save(const WCHAR* file, const CLSID* encoder, const void* params = nullptr);
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Layer use: the pixels (premultiplied ARGB).
  ImagePixels* Pixels() const { return px_.get(); }
  // Layer use: a number that names the image's pixels as they are now; it changes when
  // they change, and no other image's pixels ever had it. 0 for an empty image. Lets a
  // cache of drawings made from the image tell when they are out of date.
  unsigned long long ContentKey() const;

 protected:
  Image();
  Status SetStatus(Status s) const;
  std::unique_ptr<ImagePixels> px_;
  // Mutable, as SetStatus is const, so that const methods can record a failure too.
  mutable Status last_ = Ok;
  friend class Graphics;
};

// Adds no data of its own: the whole state is in Image. The static functions and the Clone
// overloads answer plain pointers, which the caller must delete.
class Bitmap : public Image {
 public:
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
  explicit Bitmap(const WCHAR* file, BOOL useIcm = FALSE);
  static Bitmap* FromFile(const WCHAR* file, BOOL useIcm = FALSE);
  static Bitmap* FromHBITMAP(HBITMAP bitmap, HPALETTE palette);
  static Bitmap* FromHICON(HICON icon);
  // Decodes an encoded image (PNG, JPEG, BMP, GIF) held in memory, as the stream
  // constructor does for the skin packages' image streams.
  static Bitmap* FromBytes(const void* data, size_t size);
  // Layer use: decodes a picture that is to be shown fitted into fitEdge x fitEdge at the
  // smallest size that still holds that fit, where the format decodes smaller cheaply
  // (JPEG: a half, a quarter or an eighth); other pictures come whole. The picture's own
  // size goes to *width and *height.
  static Bitmap* FromFileForFit(const WCHAR* file, INT fitEdge, UINT* width, UINT* height);
  // The rectangle is in pixels of this bitmap. These overloads return a Bitmap*, but the one
  // without arguments returns an Image*, so its result needs a cast.
  Bitmap* Clone(const Rect& rect, PixelFormat format);
  Bitmap* Clone(INT x, INT y, INT width, INT height, PixelFormat format);
  Image* Clone() override;
  Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data);
  Status UnlockBits(BitmapData* data);
  Status GetPixel(INT x, INT y, Color* color);
  Status SetPixel(INT x, INT y, const Color& color);
  Status GetHBITMAP(const Color& background, HBITMAP* out);

 private:
  Bitmap();
};

class Brush {
 public:
  virtual ~Brush();
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  struct Impl;
  Impl* impl() const { return impl_.get(); }

 protected:
  Brush();
  std::unique_ptr<Impl> impl_;
};
class SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color);
  void SetColor(const Color& color);
};
class TextureBrush : public Brush {
 public:
  TextureBrush(Image* image, WrapMode mode = WrapModeTile);
  Status TranslateTransform(REAL dx, REAL dy);
  Status ResetTransform();
};

// Unlike a brush, a pen has no Impl: its state is these public fields, which can be changed
// between two drawing calls.
class Pen {
 public:
  explicit Pen(const Color& color, REAL width = 1.0f);
  Status SetLineJoin(LineJoin join);
  Color color;
  REAL width;
  LineJoin join = LineJoinMiter;
};

class FontFamily {
 public:
  explicit FontFamily(const WCHAR* name, void* collection = nullptr);
  Status GetLastStatus() const { return Ok; }
  const std::wstring& Name() const { return name_; }

 private:
  std::wstring name_;
};

class Font {
 public:
  // The size is in the given unit, points by default. At 96 dpi a 12 point font is 12 * 96 / 72 =
  // 16 pixels high in em size, so pass UnitPixel for sizes that come from a pixel layout.
  Font(const WCHAR* family, REAL size, INT style = FontStyleRegular, Unit unit = UnitPoint);
  Font(const FontFamily* family, REAL size, INT style = FontStyleRegular, Unit unit = UnitPoint);
  ~Font();
  REAL GetHeight(const Graphics* graphics) const;
  REAL GetSize() const { return size_; }
  INT GetStyle() const { return style_; }
  Status GetLastStatus() const { return Ok; }
  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  REAL size_;
  INT style_;
  std::unique_ptr<Impl> impl_;
};

class StringFormat {
 public:
  explicit StringFormat(INT flags = 0);
  StringFormat(const StringFormat&) = default;
  // Answers a pointer to const, which the setters refuse; take a Clone to change it, and delete
  // that clone afterwards.
  static const StringFormat* GenericDefault();
  static const StringFormat* GenericTypographic();
  StringFormat* Clone() const { return new StringFormat(*this); }
  Status SetAlignment(StringAlignment a) { align_ = a; return Ok; }
  Status SetLineAlignment(StringAlignment a) { lineAlign_ = a; return Ok; }
  // Replaces the whole set of flags. To add one, combine it with GetFormatFlags(): 0x800 | 0x1000
  // stores 0x1800.
  Status SetFormatFlags(INT flags) { flags_ = flags; return Ok; }
  Status SetTrimming(StringTrimming t) { trimming_ = t; return Ok; }
  Status SetHotkeyPrefix(HotkeyPrefix p) { prefix_ = p; return Ok; }
  StringAlignment GetAlignment() const { return align_; }
  StringAlignment GetLineAlignment() const { return lineAlign_; }
  INT GetFormatFlags() const { return flags_; }
  StringTrimming GetTrimming() const { return trimming_; }
  HotkeyPrefix GetHotkeyPrefix() const { return prefix_; }
  bool Typographic() const { return typographic_; }

 private:
  StringAlignment align_ = StringAlignmentNear;
  StringAlignment lineAlign_ = StringAlignmentNear;
  INT flags_ = 0;
  StringTrimming trimming_ = StringTrimmingCharacter;
  HotkeyPrefix prefix_ = HotkeyPrefixNone;
  // Has no setter; copying and Clone carry it over, so a clone of a typographic format stays
  // typographic.
  bool typographic_ = false;
};

class GraphicsPath {
 public:
  GraphicsPath();
  ~GraphicsPath();
  Status AddString(const WCHAR* text, INT length, const FontFamily* family, INT style, REAL emSize,
                   const RectF& layout, const StringFormat* format);
  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

class ImageAttributes {
 public:
  Status SetWrapMode(WrapMode mode, const Color& color = Color(), BOOL clamp = FALSE);
  Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
  WrapMode wrap = WrapModeClamp;
  // Tells whether matrix counts. It is needed because matrix starts as all zeros, which is not the
  // identity: applied, it would turn each pixel into transparent black.
  bool hasMatrix = false;
  ColorMatrix matrix{};
};

class Region {
 public:
  Region();
  explicit Region(const Rect& rect);
  ~Region();
  // Combines the rectangle into this region in place, as the three below do. For columns 0 to 10
  // and 5 to 15, Xor leaves 0 to 5 and 10 to 15, Intersect 5 to 10, Exclude 0 to 5, and Union 0 to
  // 15.
  Status Xor(const Rect& rect);
  Status Intersect(const Rect& rect);
  Status Exclude(const Rect& rect);
  Status Union(const Rect& rect);
  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// Draws on one target, fixed at construction, and keeps the modes, clip and transform that apply
// to later calls. Delete it before its DC or image goes away.
class Graphics {
 public:
  explicit Graphics(HDC dc);
  explicit Graphics(Image* image);
  static Graphics* FromHDC(HDC dc) { return new Graphics(dc); }
  static Graphics* FromImage(Image* image) { return new Graphics(image); }
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  Status SetCompositingMode(CompositingMode m) { compositing_ = m; return Ok; }
  // The value is not kept and Ok is answered, so this call does not alter the drawing; the same
  // holds for the pixel offset mode and the text rendering hint.
  Status SetCompositingQuality(CompositingQuality) { return Ok; }
  Status SetSmoothingMode(SmoothingMode m) { smoothing_ = m; return Ok; }
  Status SetPixelOffsetMode(PixelOffsetMode) { return Ok; }
  Status SetInterpolationMode(InterpolationMode m) { interpolation_ = m; return Ok; }
  Status SetTextRenderingHint(TextRenderingHint) { return Ok; }
  InterpolationMode GetInterpolationMode() const { return interpolation_; }

  // The default mode discards the clip set before. To narrow it, pass CombineModeIntersect:
  // columns 0 to 100 with 50 to 150 leave 50 to 100.
  Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace);
  Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
  Status SetClip(const Region* region, CombineMode mode = CombineModeReplace);
  Status ExcludeClip(const Rect& rect);
  Status ResetClip();
  Status TranslateTransform(REAL dx, REAL dy);
  Status ResetTransform();

  Status Clear(const Color& color);
  Status FillRectangle(const Brush* brush, const Rect& rect);
  // The last two values are a width and a height, not the right and bottom edges that GDI's own
  // rectangle calls take.
  Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
  Status FillRectangle(const Brush* brush, const RectF& rect);
  Status DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height);
  Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
  Status DrawImage(Image* image, INT x, INT y);
  Status DrawImage(Image* image, const Rect& dest);
  Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
  // Takes the source part of the image and fits it to dest, so the two sizes set the scale: 50
  // source pixels drawn 100 wide are enlarged twice.
  Status DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight, Unit unit,
                   const ImageAttributes* attributes = nullptr, void* callback = nullptr,
                   void* callbackData = nullptr);
  Status DrawImage(Image* image, const RectF& dest, REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight,
                   Unit unit, const ImageAttributes* attributes = nullptr, void* callback = nullptr,
                   void* callbackData = nullptr);
  Status DrawString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                    const StringFormat* format, const Brush* brush);
  Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                    const StringFormat* format, const Brush* brush);
  // Measure with the font, format and layout that DrawString will get, or the sizes will not
  // match. The method is const and last_ is not mutable, so check the returned status: a failure
  // here cannot be stored in last_.
  Status MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                       const StringFormat* format, RectF* bound, INT* codepointsFitted = nullptr,
                       INT* linesFilled = nullptr) const;
  Status DrawPath(const Pen* pen, const GraphicsPath* path);
  Status FillPath(const Brush* brush, const GraphicsPath* path);
  Status GetLastStatus();

  struct Impl;

 private:
  Status Fail(Status s);
  std::unique_ptr<Impl> impl_;
  CompositingMode compositing_ = CompositingModeSourceOver;
  SmoothingMode smoothing_ = SmoothingModeNone;
  InterpolationMode interpolation_ = InterpolationModeBilinear;
  Status last_ = Ok;
};

}  // namespace Gdiplus
