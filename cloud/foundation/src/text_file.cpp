#include "foundation/text_file.h"

#include <string>

#include "foundation/text_split.h"
#include "win/file.h"
#include "win/sync.h"
#include "win/text.h"

namespace {

// Reads exactly `size` bytes from the current position.
bool ReadExactly(HANDLE file, std::string& bytes, DWORD size) {
  bytes.assign(size, '\0');
  DWORD done = 0;
  while (done < size) {
    DWORD got = 0;
    if (!ReadFile(file, bytes.data() + done, size - done, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace

bool ReadTextFile(const wchar_t* path, CString& text) {
  text.Empty();
  if (path == nullptr || *path == 0) return false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 0) {
    std::string mark;
    bool unicode = size.QuadPart >= 2 && ReadExactly(file, mark, 2) && mark == "\xFF\xFE";
    long long payload = size.QuadPart - (unicode ? 2 : 0);
    if (!unicode) SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    DWORD toRead = static_cast<DWORD>(payload < kMaxTextFileBytes ? payload : kMaxTextFileBytes);
    std::string bytes;
    if (ReadExactly(file, bytes, toRead)) {
      if (!unicode) {
        text = CString(win::AnsiToWide(bytes));
        ok = true;
      } else if (bytes.size() % 2 == 0) {
        text = CString(win::Utf16LeToWide(bytes));
        ok = true;
      }
    }
  }
  CloseHandle(file);
  return ok;
}

bool ReadLinesFromFile(const wchar_t* path, std::vector<CString>& lines) {
  CString text;
  if (!ReadTextFile(path, text)) return true;
  text.Replace(L'\r', L'\n');
  std::vector<wchar_t*> fields(kMaxTextFileLines);
  int count = SplitInPlace(text.GetBuffer(), L'\n', fields.data(), kMaxTextFileLines, false);
  for (int i = 0; i < count; ++i) {
    CString line(fields[i]);
    line.Trim();
    if (!line.IsEmpty()) lines.push_back(line);
  }
  return true;
}

bool WriteUnicodeTextFile(const wchar_t* path, const std::vector<CString>& lines) {
  if (path == nullptr || *path == 0) return false;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(file, "\xFF\xFE");
  for (const auto& line : lines) {
    if (!WriteAll(file, win::WideToUtf16Le(line.view()) + std::string("\r\0\n\0", 4))) ok = false;
  }
  CloseHandle(file);
  return ok;
}
