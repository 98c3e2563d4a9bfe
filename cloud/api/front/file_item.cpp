/*
 * Reduces item states to the few a folder shows, and copies text into fixed-size record fields.
 */
#include "front/file_item.h"

namespace skyapi {

uint32_t AggregateState(uint32_t state) {
  switch (state) {
    case kItemUploading:
    case kItemChecking:
    case kItemWaitUp:
      return kItemUploading;
    case kItemDownloading:
    case kItemWaitDown:
      return kItemDownloading;
    case kItemError:
      return kItemError;
    case kItemNotDown:
      return kItemNotDown;
    // Unknown, ignored and paused items also end up here.
    default:
      return kItemSynced;
  }
}

void CopyText(wchar_t* to, size_t capacity, const std::wstring& text) {
  if (!to || capacity == 0) return;
  // With capacity 4, "abcd" becomes "abc" plus the terminator.
  const size_t n = text.size() < capacity ? text.size() : capacity - 1;
  std::memcpy(to, text.data(), n * sizeof(wchar_t));
  to[n] = 0;
}

}  // namespace skyapi
