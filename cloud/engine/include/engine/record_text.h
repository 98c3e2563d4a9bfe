// Text helpers of the engine's small record files (outside-upload list, copy cache, node
// page store): field splitting, printf-style formatting, and record files whose payload is
// UTF-16LE text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Splits at the separator into at most `limit` parts (the last part keeps the rest).
std::vector<std::wstring> SplitFields(const std::wstring& text, wchar_t separator, size_t limit);
// printf-style with the Windows reading of the conversions (%s is wide text).
std::wstring FormatText(const wchar_t* format, ...);
// The payload and the four caller values of a record file; false when it is missing or damaged.
bool ReadRecordPayload(const std::wstring& path, std::string& payload, uint32_t values[4]);
// The text of a record file written as UTF-16LE; false when it is missing or damaged.
bool ReadTextRecord(const std::wstring& path, std::wstring& text);
bool WriteTextRecord(const std::wstring& path, const std::wstring& text);

}  // namespace engine
