// The engine's side of the client callback: the text helpers that fill the records'
// UTF-16 fields, and the notice sender. The codes and records are in "sync/records.h".
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "request/byte_record.h"
#include "sync/records.h"

namespace skysync {

// Copies at most N-1 UTF-16 units of a wide text (surrogate pairs for characters beyond
// the basic plane, never cut in half) into a record field and zero-fills the rest.
template <size_t N>
void PutText(char16_t (&field)[N], const std::wstring& text) {
  cloudreq::PutUtf16Field(reinterpret_cast<unsigned char*>(field), N, text);
}

template <size_t N>
std::wstring TextOf(const char16_t (&field)[N]) {
  return cloudreq::GetUtf16Field(reinterpret_cast<const unsigned char*>(field), N);
}

// Sends a notice text (code 102 or another text code): size (characters + 1) x 2 bytes;
// a null text sends no record.
int NotifyClientText(int32_t code, const wchar_t* text);

}  // namespace skysync
