// File-system paths made from wide text and read back as wide text. Names on the disk are
// UTF-8; a std::filesystem::path built from a std::wstring (or its wstring()) converts
// through the C++ locale instead, which is "C" here and throws on any character past ASCII.
// Every wide path that meets std::filesystem goes through these two.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "win/text.h"

namespace win {
inline std::filesystem::path FsPath(std::wstring_view wide) { return std::filesystem::path(WideToUtf8(wide)); }
// Bytes that are not UTF-8 in a name read from the disk become U+FFFD.
inline std::wstring FsWide(const std::filesystem::path& path) { return Utf8ToWide(path.native()); }
}  // namespace win
