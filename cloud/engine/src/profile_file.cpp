#include "engine/profile_file.h"

#include "engine/file_system.h"
#include "win/file.h"
#include "win/profile.h"

namespace engine {

std::wstring ReadProfileText(const wchar_t* section, const std::wstring& key, const std::wstring& def,
                             const std::wstring& file) {
  std::wstring buffer(kProfileValueChars + 1, L'\0');
  const DWORD n =
      GetPrivateProfileStringW(section, key.c_str(), def.c_str(), buffer.data(), kProfileValueChars + 1, file.c_str());
  buffer.resize(n);
  return buffer;
}

int ReadProfileInt(const wchar_t* section, const std::wstring& key, int def, const std::wstring& file) {
  return static_cast<int>(GetPrivateProfileIntW(section, key.c_str(), def, file.c_str()));
}

int WriteProfileText(const wchar_t* section, const std::wstring& key, const std::wstring& text, const std::wstring& file) {
  return WritePrivateProfileStringW(section, key.c_str(), text.c_str(), file.c_str());
}

int WriteProfileInt(const wchar_t* section, const std::wstring& key, int value, const std::wstring& file) {
  return WriteProfileText(section, key, std::to_wstring(value), file);
}

void EnsureUnicodeProfile(const std::wstring& file) {
  if (PathExists(file)) return;
  HANDLE h = CreateFileLongPath(file, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, "\xFF\xFE", 2, &written, nullptr);
  CloseHandle(h);
}

}  // namespace engine
