// Data transfer between programs: clipboard formats as MIME data and back, shared by the
// clipboard (clipboard.cpp) and drag and drop (dragdrop.cpp).
#pragma once
#include <QMimeData>
#include <string>
#include <vector>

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

// The HGLOBAL formats a data object offers, read through EnumFormatEtc and GetData.
std::vector<FormatData> FromDataObject(IDataObject* data);
// A data object (one reference) holding the formats.
IDataObject* DataObjectOf(const std::vector<FormatData>& formats);

}  // namespace win::xfer
