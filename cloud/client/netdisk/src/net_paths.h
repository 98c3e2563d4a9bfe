// Path pieces the net-disk files share: native paths with '/' separators.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>

namespace netdisk_paths {

// Trailing separators removed; the root stays "/".
inline std::wstring TrimSlashes(std::wstring path) {
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  return path;
}

// The last component.
inline std::wstring FileNameOf(const std::wstring& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == L'/') --end;  // as TrimSlashes
  if (end == 0) return std::wstring();
  const size_t slash = path.rfind(L'/', end - 1);
  return slash == std::wstring::npos ? path.substr(0, end) : path.substr(slash + 1, end - slash - 1);
}

// The folder that holds path: "/" for a child of the root, "" for the root itself and for
// a bare name.
inline std::wstring ParentOf(const std::wstring& path) {
  const std::wstring trimmed = TrimSlashes(path);
  if (trimmed == L"/") return {};
  const size_t slash = trimmed.find_last_of(L'/');
  if (slash == std::wstring::npos) return {};
  return slash == 0 ? std::wstring(L"/") : trimmed.substr(0, slash);
}

inline std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// The extension from the last dot of the last component, dot included, or "".
inline std::wstring ExtensionOf(const std::wstring& name) {
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

// A FILETIME value as seconds since 1970 (0 before it).
inline long long FileTimeToUnix(std::uint64_t fileTime) {
  return fileTime < 116444736000000000ull ? 0 : static_cast<long long>((fileTime - 116444736000000000ull) / 10000000ull);
}

}  // namespace netdisk_paths
