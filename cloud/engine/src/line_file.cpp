/*
 * Reads and writes text files as lists of lines. Reading accepts UTF-16LE with a byte order mark
 * or ANSI text, and drops blank lines and the white space around each line; writing always
 * produces UTF-16LE with the mark and CRLF endings.
 */
#include "engine/line_file.h"

#include <cwctype>

#include "engine/file_system.h"
#include "win/file.h"
#include "win/text.h"

namespace engine {

namespace {

constexpr DWORD kMaxTextBytes = 67108864;  // 64 MiB
constexpr size_t kMaxLinePieces = 65536;

}  // namespace

bool ReadTextFile(const std::wstring& path, std::wstring& text) {
  text.clear();
  if (path.empty()) return false;
  HANDLE file = CreateFileLongPath(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                                   nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  // Only the first 64 MiB of a larger file is read, and that still counts as success.
  const DWORD want = static_cast<DWORD>(size.QuadPart > kMaxTextBytes ? kMaxTextBytes : size.QuadPart);
  std::string bytes(want, '\0');
  DWORD got = 0;
  const bool ok = want == 0 || (ReadFile(file, bytes.data(), want, &got, nullptr) && got == want);
  CloseHandle(file);
  // After a short read the text holds what did arrive, although the result is false.
  bytes.resize(got);
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    text = win::Utf16LeToWide(std::string_view(bytes).substr(2));
  else
    text = win::AnsiToWide(bytes);
  return ok;
}

std::vector<std::wstring> ReadLineFile(const std::wstring& path) {
  std::wstring text;
  // The result is ignored on purpose of use: a file that can't be opened gives an empty list, and
  // a partly read one gives the lines it has.
  ReadTextFile(path, text);
  std::vector<std::wstring> lines;
  size_t start = 0, pieces = 0;
  while (start <= text.size() && pieces < kMaxLinePieces) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    // Empty pieces count towards the limit too. CR and LF each end a piece, so "a\r\nb" makes
    // three, and a CRLF file reaches 65536 pieces after 32768 lines.
    ++pieces;
    size_t a = start, b = end;
    while (a < b && std::iswspace(text[a])) ++a;
    while (b > a && std::iswspace(text[b - 1])) --b;
    if (b > a) lines.push_back(text.substr(a, b - a));
    // When the last piece ends at the end of the text, this steps one past it and ends the loop.
    start = end + 1;
  }
  return lines;
}

bool WriteLineFile(const std::wstring& path, const std::vector<std::wstring>& lines) {
  std::string bytes = "\xFF\xFE";
  for (const std::wstring& line : lines) bytes += win::WideToUtf16Le(line + L"\r\n");
  HANDLE file = CreateFileLongPath(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

}  // namespace engine
