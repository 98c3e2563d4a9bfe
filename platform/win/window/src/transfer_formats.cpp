// The standard formats other programs exchange, as clipboard formats and back: pictures
// (packed DIBs as PNG), HTML (the "HTML Format" record as text/html) and registered formats
// whose names are MIME types.
#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <cwctype>

#include "gdi_internal.h"
#include "transfer_internal.h"
#include "win/gdi.h"
#include "win/user.h"

namespace win::xfer {
namespace {

constexpr DWORD kBiRgb = 0, kBiBitfields = 3;
// Bounds each side of a DIB before any size is computed from it; it also means a negative height
// can be negated without overflow.
constexpr int kMaxSide = 32768;

// Put together byte by byte, so neither the pointer's alignment nor the machine's byte order
// matters.
DWORD U32(const BYTE* p) { return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24; }
WORD U16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
void Put32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Put16(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}

// A 32-bit DIB read row by row, its alpha kept; one whose alpha is zero throughout (written
// without any, as most programs write them) is opaque.
QImage Dib32(const BYTE* bits, size_t available, int width, int height, bool bottomUp) {
  const size_t stride = static_cast<size_t>(width) * 4;
  // Dividing avoids the overflow that multiplying stride by height could bring. For 10 x 3 pixels
  // the stride is 40: 119 bytes hold 2 rows and are refused, 120 hold 3. The caller has checked
  // that width is above zero.
  if (available / stride < static_cast<size_t>(height)) return QImage();
  QImage image(width, height, QImage::Format_ARGB32);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    // QImage's rows run from the top; in a bottom-up DIB of 3 rows, image row 0 is stored row 2.
    const BYTE* row = bits + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
    std::memcpy(image.scanLine(y), row, stride);
    for (int x = 0; x < width && !anyAlpha; ++x) anyAlpha = row[x * 4 + 3] != 0;
  }
  if (!anyAlpha) image = image.convertToFormat(QImage::Format_RGB32);
  return image;
}

}  // namespace

QImage ImageFromDib(const std::vector<BYTE>& dib) {
  // 40 bytes is the smallest header accepted, and the fixed offsets read below all lie within it.
  if (dib.size() < 40) return QImage();
  const BYTE* p = dib.data();
  const DWORD headerSize = U32(p);
  const auto width = static_cast<LONG>(U32(p + 4)), height = static_cast<LONG>(U32(p + 8));
  const WORD bitCount = U16(p + 14);
  const DWORD compression = U32(p + 16), colours = U32(p + 32);
  // A negative height is valid and means top-down rows; zero is not. The header size comes from
  // the data, so it is checked against the real length before it is used as an offset.
  if (headerSize < 40 || headerSize > dib.size() || width <= 0 || width > kMaxSide || height == 0 ||
      height < -kMaxSide || height > kMaxSide || colours > 256)
    return QImage();
  // The pixels start after the header, any separate masks and the palette. A 4-bit DIB with a
  // 40-byte header and a colour count of 0 has 16 entries of 4 bytes, so its pixels begin at 40 +
  // 64 = 104.
  size_t offset = headerSize;
  if (compression == kBiBitfields && headerSize == 40) offset += 12;  // the three masks follow the header
  offset += 4 * static_cast<size_t>(colours != 0 ? colours : bitCount <= 8 ? (1u << bitCount) : 0);
  if (offset > dib.size()) return QImage();
  const int rows = height < 0 ? -height : height;
  if (bitCount == 32 && (compression == kBiRgb || compression == kBiBitfields))
    return Dib32(p + offset, dib.size() - offset, width, rows, height > 0);
  // Every other kind as the BMP file it is the body of.
  std::vector<BYTE> file{'B', 'M'};
  // A BMP file is a 14-byte file header in front of the DIB: the signature, the file size, a
  // reserved zero and the offset of the pixels. For a 24-bit DIB with a 40-byte header and no
  // palette that offset is 54.
  Put32(file, static_cast<DWORD>(14 + dib.size()));
  Put32(file, 0);
  Put32(file, static_cast<DWORD>(14 + offset));
  file.insert(file.end(), dib.begin(), dib.end());
  return QImage::fromData(file.data(), static_cast<int>(file.size()), "BMP");
}

std::vector<BYTE> DibFromImage(const QImage& picture) {
  if (picture.isNull()) return {};
  // One fixed format with 4 bytes a pixel, so the rows can be copied as they are and need no
  // padding.
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const int width = image.width(), height = image.height();
  std::vector<BYTE> out;
  out.reserve(40 + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  Put32(out, 40);
  Put32(out, static_cast<DWORD>(width));
  Put32(out, static_cast<DWORD>(height));  // bottom-up rows
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, kBiRgb);
  Put32(out, static_cast<DWORD>(width * height * 4));
  // The four fields left at zero are the two resolutions and the two colour counts; a 32-bit
  // picture has no palette.
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  // The last row is written first, to agree with the positive height in the header; ImageFromDib
  // turns the rows round again.
  for (int y = height - 1; y >= 0; --y) {
    const auto* row = image.constScanLine(y);
    out.insert(out.end(), row, row + static_cast<size_t>(width) * 4);
  }
  return out;
}

QByteArray PngOf(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The buffer writes straight into png, so a failed save could leave part of a file there; an
  // empty array is returned instead. Callers take empty to mean no picture.
  if (image.isNull() || !image.save(&buffer, "PNG")) return QByteArray();
  return png;
}

QImage ImageOfBitmap(HBITMAP bitmap) {
  const win::gdi::Bitmap* b = win::gdi::AsBitmap(bitmap);
  if (b == nullptr || b->image.isNull()) return QImage();
  const QImage& image = b->image;
  // One pixel with some alpha is enough to treat the alpha as meant. Both ways out return a deep
  // copy, so later drawing into the bitmap does not change the result.
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(row[x]) != 0) return image.copy();
  }
  // Drawn without alpha: the same bytes read as opaque (a conversion would lose the colours).
  return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32).copy();
}

HBITMAP BitmapOfImage(const QImage& picture) {
  win::gdi::Bitmap* bitmap = win::gdi::NewBitmapOf(picture);
  // NewBitmapOf may give null, which is passed on to the caller.
  if (bitmap != nullptr) bitmap->dibSection = true;
  return bitmap;
}

// ---- "HTML Format" --------------------------------------------------------------------------------

namespace {

// The number after "<key>:" in the record's header, -1 when it is not there.
long long HeaderNumber(const std::string& record, const std::string& key, size_t headerEnd) {
  size_t at = 0;
  while ((at = record.find(key + ":", at)) != std::string::npos && at < headerEnd) {
    // The key counts only at the start of a line, so a longer word that ends in the same letters
    // is not taken for it; the search then goes on one character further.
    if (at == 0 || record[at - 1] == '\n' || record[at - 1] == '\r') {
      const size_t from = at + key.size() + 1;
      // When the digits run to the end of the record, end is npos and substr stops at the end by
      // itself. "StartHTML:0000000105" gives 105.
      const size_t end = record.find_first_not_of("-0123456789", from);
      const std::string digits = record.substr(from, end - from);
      // More than 12 characters is refused, which keeps the value well within long long.
      if (digits.empty() || digits.size() > 12) return -1;
      return std::strtoll(digits.c_str(), nullptr, 10);
    }
    ++at;
  }
  return -1;
}

}  // namespace

std::string HtmlOfClipRecord(const std::vector<BYTE>& bytes) {
  std::string record(bytes.begin(), bytes.end());
  record = record.substr(0, record.find('\0'));
  // The header ends at the first '<', so keys that appear inside the markup are not read as header
  // lines. A record without '<' is all header.
  const size_t headerEnd = std::min(record.find('<'), record.size());
  const long long startHtml = HeaderNumber(record, "StartHTML", headerEnd);
  const long long endHtml = HeaderNumber(record, "EndHTML", headerEnd);
  const long long startFragment = HeaderNumber(record, "StartFragment", headerEnd);
  const long long endFragment = HeaderNumber(record, "EndFragment", headerEnd);
  const auto size = static_cast<long long>(record.size());
  // The offsets are byte positions from the start of the record. A missing key (-1) fails the
  // first test, as does a range that starts inside the header, so StartHTML:-1 leads to the
  // fragment instead.
  auto within = [&](long long from, long long to) {
    return from >= static_cast<long long>(headerEnd) && from <= to && to <= size;
  };
  if (within(startHtml, endHtml)) return record.substr(static_cast<size_t>(startHtml), static_cast<size_t>(endHtml - startHtml));
  if (within(startFragment, endFragment))
    return record.substr(static_cast<size_t>(startFragment), static_cast<size_t>(endFragment - startFragment));
  return {};
}

std::vector<BYTE> ClipRecordOfHtml(const std::string& html) {
  static const char kHeader[] =
      "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n";
  static const std::string kBefore = "<html><body>\r\n<!--StartFragment-->", kAfter = "<!--EndFragment-->\r\n</body>\r\n</html>";
  char header[160];
  // The offsets include the header's own length, so it is first measured with zeros. Ten padded
  // digits keep that length the same once the real numbers go in: 105 bytes. For "<b>x</b>" the
  // fragment runs from 139 to 147 and the HTML from 105 to 183.
  const int headerSize = std::snprintf(header, sizeof header, kHeader, size_t{0}, size_t{0}, size_t{0}, size_t{0});
  const size_t startHtml = static_cast<size_t>(headerSize), startFragment = startHtml + kBefore.size();
  const size_t endFragment = startFragment + html.size(), endHtml = endFragment + kAfter.size();
  std::snprintf(header, sizeof header, kHeader, startHtml, endHtml, startFragment, endFragment);
  const std::string record = header + kBefore + html + kAfter;
  std::vector<BYTE> out(record.begin(), record.end());
  // The closing null is not counted in EndHTML; HtmlOfClipRecord cuts the text at it.
  out.push_back(0);
  return out;
}

// ---- formats named by MIME types ----------------------------------------------------------------

namespace {

// Registered names other programs on Windows give formats that have a MIME type here.
struct KnownName {
  const wchar_t* name;
  const char* type;
};
constexpr KnownName kKnownNames[] = {{L"Rich Text Format", "text/rtf"}, {L"PNG", "image/png"}};

// Accepts lower-case names with exactly one slash that is neither first nor last: "image/svg+xml"
// passes, "Image/PNG" and "a/b/c" do not.
bool LooksLikeMimeType(const std::wstring& name) {
  const size_t slash = name.find(L'/');
  if (slash == std::wstring::npos || slash == 0 || slash + 1 == name.size() || name.size() > 200) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const wchar_t c = name[i];
    const bool plain = (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'.' || c == L'+' || c == L'-' ||
                       c == L'_' || (c == L'/' && i == slash);
    if (!plain) return false;
  }
  return true;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

}  // namespace

QString PublicTypeOf(UINT format) {
  // Numbers below 0xC000 are not registered formats and have no name to look up.
  if (format < 0xC000) return QString();
  wchar_t name[256];
  const int n = GetClipboardFormatNameW(format, name, 256);
  if (n <= 0) return QString();
  const std::wstring text(name, static_cast<size_t>(n));
  // The table is matched without regard to case and comes before the MIME test, so "png" also
  // gives image/png.
  for (const KnownName& k : kKnownNames)
    if (Lower(text) == Lower(k.name)) return QString::fromLatin1(k.type);
  return LooksLikeMimeType(text) ? QString::fromStdWString(text) : QString();
}

UINT RegisteredFormatOfType(const QString& type) {
  // Only formats this process knows already: a type another program offers registers nothing.
  wchar_t name[256];
  // Registered numbers are taken to run upwards from 0xC000 without gaps, so the first one without
  // a name ends the search. Comparing through PublicTypeOf keeps both directions in agreement; if
  // several formats share a type, the lowest number wins.
  for (UINT format = 0xC000; GetClipboardFormatNameW(format, name, 256) > 0; ++format)
    if (PublicTypeOf(format) == type) return format;
  return 0;
}

}  // namespace win::xfer
