// The heap texts the groups view's messages carry (wcsdup copies the receiver frees), and the
// local copies of the group's files.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "win/file.h"
#include "win/message.h"
#include "win/text.h"
#include "win/types.h"

namespace skydesk {

// The settings key of the last group shown.
constexpr const wchar_t* kLastGroupKey = L"LastSelectGroupID";

inline wchar_t* HeapCopy(const std::wstring& text) { return wcsdup(text.c_str()); }

// Posts a heap copy of the text in wParam (or lParam); a post that fails frees it.
inline bool PostHeapText(HWND window, UINT message, const std::wstring& text, LPARAM lParam) {
  wchar_t* copy = HeapCopy(text);
  if (copy != nullptr && PostMessageW(window, message, reinterpret_cast<WPARAM>(copy), lParam)) return true;
  free(copy);
  return false;
}
inline bool PostHeapTextAsLParam(HWND window, UINT message, WPARAM wParam, const std::wstring& text) {
  wchar_t* copy = HeapCopy(text);
  if (copy != nullptr && PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(copy))) return true;
  free(copy);
  return false;
}

// The text of a heap copy, freed; "" for none.
inline std::wstring TakeHeapText(WPARAM wParam) {
  auto* text = reinterpret_cast<wchar_t*>(wParam);
  if (text == nullptr) return std::wstring();
  std::wstring out(text);
  free(text);
  return out;
}

// The manager's strdup copies of a group id (UTF-8), freed; "" for none.
inline std::wstring TakeHeapUtf8(LPARAM lParam) {
  auto* text = reinterpret_cast<char*>(lParam);
  if (text == nullptr) return std::wstring();
  std::wstring out = win::Utf8ToWide(text);
  free(text);
  return out;
}

// The size of a local file; false for a folder or a path that is not there.
inline bool LocalFileSize(const std::wstring& path, uint64_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

// The payload of a message the file page posts itself through the groups view, freed (for a
// view without a file page to take it).
void FreeFilePagePayload(UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace skydesk
