// The texts the groups windows' own messages carry (handed to PostedText under the window's
// kind and the message, the number posted), and the local copies of the group's files.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "win/file.h"
#include "win/message.h"
#include "win/text.h"
#include "win/types.h"
#include "win/user.h"
#include "foundation/posted_records.h"

namespace skydesk {

// The settings key of the last group shown.
constexpr const wchar_t* kLastGroupKey = L"LastSelectGroupID";

// Posts the number of the text in wParam (or lParam); a post that fails takes it back.
template <class Kind, UINT Message>
bool PostTextInWParam(HWND window, const std::wstring& text, LPARAM lParam) {
  const std::uintptr_t number = PostedText<Kind, Message>::Hand(text);
  if (PostMessageW(window, Message, static_cast<WPARAM>(number), lParam)) return true;
  PostedText<Kind, Message>::Take(number);
  return false;
}
template <class Kind, UINT Message>
bool PostTextInLParam(HWND window, WPARAM wParam, const std::wstring& text) {
  const std::uintptr_t number = PostedText<Kind, Message>::Hand(text);
  if (PostMessageW(window, Message, wParam, static_cast<LPARAM>(number))) return true;
  PostedText<Kind, Message>::Take(number);
  return false;
}
// Takes the texts of the message still queued for a window that goes (in wParam or lParam).
template <class Kind, UINT Message>
void TakeQueuedTexts(HWND window, bool inWParam) {
  MSG queued{};
  if (window == nullptr) return;  // a null filter would take other windows' messages
  while (PeekMessageW(&queued, window, Message, Message, PM_REMOVE))
    PostedText<Kind, Message>::Take(inWParam ? queued.wParam : static_cast<std::uintptr_t>(queued.lParam));
}
// Sends the number of the text in wParam; what the window did not take is taken back.
template <class Kind, UINT Message>
LRESULT SendTextInWParam(HWND window, const std::wstring& text, LPARAM lParam) {
  const std::uintptr_t number = PostedText<Kind, Message>::Hand(text);
  const LRESULT result = SendMessageW(window, Message, static_cast<WPARAM>(number), lParam);
  PostedText<Kind, Message>::Take(number);
  return result;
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
