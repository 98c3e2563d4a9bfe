// Reading a skin package: paths inside the package ("public\skin_x.xml": every part
// but the last names a nested storage, the last a stream), whole streams as bytes,
// images decoded from streams, and the report sink for damaged skin data.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/ui_image.h"
#include "win/storage.h"

namespace skin {

// Splits at every backslash: an empty part between two backslashes is kept (it then
// names nothing), a trailing backslash adds no part, an empty path has no part.
std::vector<std::wstring> SplitPackagePath(const std::wstring& path);

// Opens the package read-only; null when it is missing or not a compound file.
win::StgPtr<IStorage> OpenPackage(const std::wstring& packagePath);
// Walks the storages of parts [0, count) from the root; null when one is missing.
win::StgPtr<IStorage> OpenStoragePath(IStorage* root, const std::vector<std::wstring>& parts, size_t count);
// Opens the stream a package path names; null when any part is missing.
win::StgPtr<IStream> OpenStreamPath(const std::wstring& packagePath, const std::wstring& path);
// Reads a whole stream (size from seeking to its end); false on a read failure.
bool ReadWholeStream(IStream* stream, std::string& bytes);
// Decodes the stream's image into a premultiplied 32-bit ARGB bitmap; null when the
// stream cannot be read or decoded. The caller owns the bitmap.
Gdiplus::Bitmap* ImageFromStream(IStream* stream);

// Value forms of skin files (8-bit attribute values). A value that is not a number
// gives 0 and is reported with the attribute name.
// Integer as "%d": leading blanks, a sign and decimal digits.
int ParseSkinInt(const char* value, const char* attribute);
// Six hexadecimal digits, red first, "0x" or "0X" allowed, as a COLORREF.
COLORREF ParseHexColor(const char* value, const char* attribute);
// True only for "true" in any letter case.
bool ParseSkinBool(const char* value);

// Where problems with skin data (damaged packages, unparsable XML, unknown tags and
// attributes, bad numbers) are reported. The default sink writes one line per report
// to the standard error stream; a null sink restores it.
using ReportSink = std::function<void(const std::wstring&)>;
void SetReportSink(ReportSink sink);
void Report(const std::wstring& message);

}  // namespace skin
