#include "sync/base/callback.h"

#include "sync/base/settings.h"

namespace skysync {

int NotifyClientText(int32_t code, const wchar_t* text) {
  if (!text) return Settings().NotifySyncClient(code, 0, nullptr);
  // The client reads UTF-16: convert, keeping the size rule (characters + 1) x 2.
  std::u16string utf16;
  for (const wchar_t* p = text; *p; ++p) {
    const uint32_t c = static_cast<uint32_t>(*p);
    if (c > 0xFFFF) {
      utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      utf16 += static_cast<char16_t>(c);
    }
  }
  return Settings().NotifySyncClient(code, static_cast<int32_t>((utf16.size() + 1) * 2), utf16.c_str());
}

}  // namespace skysync
