#include "engine/record_text.h"

#include <cstdarg>
#include <memory>

#include "engine/record_file.h"
#include "mfc/format.h"
#include "win/text.h"

namespace engine {

std::vector<std::wstring> SplitFields(const std::wstring& text, wchar_t separator, size_t limit) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (parts.size() + 1 < limit) {
    const size_t at = text.find(separator, start);
    if (at == std::wstring::npos) break;
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::wstring FormatText(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = mfc::FormatV(format, args);
  va_end(args);
  return text;
}

bool ReadRecordPayload(const std::wstring& path, std::string& payload, uint32_t values[4]) {
  size_t imageSize = 0;
  std::unique_ptr<BYTE[]> image = ReadArchiveFile(path.c_str(), &imageSize);
  if (!image || imageSize < kArchiveHeaderSize) return false;
  const ArchiveHeader header = DecodeArchiveHeader(image.get());
  for (int i = 0; i < 4; ++i) values[i] = header.values[i];
  payload.assign(reinterpret_cast<const char*>(image.get()) + kArchiveHeaderSize, imageSize - kArchiveHeaderSize);
  return true;
}

bool ReadTextRecord(const std::wstring& path, std::wstring& text) {
  std::string payload;
  uint32_t values[4];
  if (!ReadRecordPayload(path, payload, values)) return false;
  text = win::Utf16LeToWide(payload);
  return true;
}

bool WriteTextRecord(const std::wstring& path, const std::wstring& text) {
  // The record writer takes no empty payload: an empty text is written as a lone line end.
  const std::string bytes = win::WideToUtf16Le(text.empty() ? std::wstring(L"\n") : text);
  return WriteArchiveFile(path.c_str(), bytes.data(), static_cast<int>(bytes.size()), 0, 0, 0, 0) == 1;
}

}  // namespace engine
