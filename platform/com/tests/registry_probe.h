// Reading the registry back in the COM tests.
#pragma once
#include <string>

#include "win/error.h"
#include "win/registry.h"

inline bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// A string value, or "<none>" when it is missing or of another type.
inline std::wstring StringValue(HKEY root, const std::wstring& path, const wchar_t* name) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof(buffer) - sizeof(wchar_t), type = 0;
  if (SHGetValueW(root, path.c_str(), name, &type, buffer, &size) != ERROR_SUCCESS || type != REG_SZ) return L"<none>";
  return buffer;
}
