// The heap texts the groups view's messages carry (wcsdup copies the receiver frees).
#pragma once
#include <cstdlib>
#include <cwchar>
#include <string>

#include "win/text.h"
#include "win/types.h"

namespace skydesk {

// The settings key of the last group shown.
constexpr const wchar_t* kLastGroupKey = L"LastSelectGroupID";

inline wchar_t* HeapCopy(const std::wstring& text) { return wcsdup(text.c_str()); }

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

// The payload of a message the file page posts itself through the groups view, freed (for a
// view without a file page to take it).
void FreeFilePagePayload(UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace skydesk
