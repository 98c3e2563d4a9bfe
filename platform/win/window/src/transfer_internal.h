// Data transfer between programs: clipboard formats as MIME data and back, shared by the
// clipboard (clipboard.cpp) and drag and drop (dragdrop.cpp).
#pragma once
#include <QImage>
#include <QMimeData>
#include <string>
#include <vector>

#include "win/gdi.h"
#include "win/ole.h"
#include "win/types.h"

namespace win::xfer {

// One clipboard format with the bytes of its global block, as this process keeps them.
struct FormatData {
  UINT format = 0;
  std::vector<BYTE> bytes;
};

// The private MIME type a format travels under between our processes.
QString PrivateMimeType(UINT format);
// Every format as its private type, plus text and file URIs for other programs.
QMimeData* ToMime(const std::vector<FormatData>& formats);
// What a MIME record offers, as clipboard formats in their in-process form (private
// types first, then the public ones for formats not privately present). Malformed
// private records (a broken CF_HDROP) are left out.
std::vector<FormatData> FromMime(const QMimeData* mime);

// A packed DIB (CF_DIB, CF_DIBV5) as a picture (null when it does not decode), and a picture
// as a packed 32-bit DIB (bottom-up rows, its alpha kept); a picture as PNG bytes.
QImage ImageFromDib(const std::vector<BYTE>& dib);
std::vector<BYTE> DibFromImage(const QImage& image);
QByteArray PngOf(const QImage& image);
// A GDI bitmap's picture (one whose alpha is zero throughout as opaque; null for no bitmap),
// and a new 32-bit DIB section holding a picture.
QImage ImageOfBitmap(HBITMAP bitmap);
HBITMAP BitmapOfImage(const QImage& image);
// The markup an "HTML Format" record holds (its StartHTML to EndHTML, else its fragment; ""
// for a record without a usable header), and the record of a piece of markup.
std::string HtmlOfClipRecord(const std::vector<BYTE>& record);
std::vector<BYTE> ClipRecordOfHtml(const std::string& html);
// The MIME type a registered format travels under to other programs: a name that is a MIME
// type itself, or a Windows name with a MIME type of its own ("Rich Text Format", "PNG");
// empty for others. RegisteredFormatOfType is the way back, among the names this process
// registered already (0 for none).
QString PublicTypeOf(UINT format);
UINT RegisteredFormatOfType(const QString& type);

// The HGLOBAL formats a data object offers, read through EnumFormatEtc and GetData.
std::vector<FormatData> FromDataObject(IDataObject* data);
// A data object (one reference) holding the formats.
IDataObject* DataObjectOf(const std::vector<FormatData>& formats);

}  // namespace win::xfer
