// The engine's error slots and the user-facing texts of error reports.
#pragma once
#include <cstdint>
#include <string>

#include "engine/service_errors.h"

namespace skyapi {

// The kinds of error reports are the engines' one list of error types.
using enum engine::SyncErrorType;

struct ErrorSlot {
  static constexpr size_t kMaxText = 2047;
  uint32_t kind = 0;
  std::wstring text;
  uint32_t code = 0;
  std::wstring detail;
  void Clear() { *this = ErrorSlot(); }
};

// Ampersands of a detail text made safe for display: "&" before another "&" becomes "&&",
// every other "&" becomes "&&&".
std::wstring EscapeAmpersands(const std::wstring& text);
// Stores an error; true when the kind or the code differs from what the slot held.
bool SetErrorSlot(ErrorSlot& slot, uint32_t kind, uint32_t code, const std::wstring& message,
                  const std::wstring& detail);

struct ErrorText {
  std::wstring message;
  bool normal = false;  // goes to the normal slot (network and server availability)
  bool popup = false;   // the first such critical error raises the client pop-up
};
// The user's message for a report; kinds 30 and 43 name the drive of the text, or of the
// engine root when the text is empty.
ErrorText BuildErrorText(uint32_t kind, uint32_t code, const std::wstring& text, const std::wstring& engineRoot);
// Whether an error needs the user before the sync can go on: space full on either side, a
// sign-in, password or activation refused while signing in, a client too old, the account's
// file limit, a drive that cannot hold the file. The rest (network, server, a bad reply, a
// failed transfer, a file in use, one file too big) pass by themselves or concern one file,
// so a later pass goes on and tries again.
bool ErrorNeedsUser(uint32_t kind, uint32_t code, bool signingIn);

// The path of a pop-up: when the report's text was longer than 100 characters, its first 40
// characters, "..." and its last 40.
std::wstring ShortenForPopup(const std::wstring& path, size_t reportLength);

}  // namespace skyapi
