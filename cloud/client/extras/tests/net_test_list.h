// Writes a speed-test target list the way the shipped "NetTest.ini" is stored: UTF-16LE
// with a byte-order mark and CRLF line ends.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

namespace extras::testing {

inline void WriteNetTestList(const std::filesystem::path& path, const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    if (c == L'\n') {
      bytes += std::string("\r\0\n\0", 4);
      continue;
    }
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace extras::testing
