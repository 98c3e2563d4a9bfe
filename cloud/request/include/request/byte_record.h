// Fields of the fixed little-endian records the engines hand to their clients: integers at
// byte offsets and zero-terminated UTF-16 texts of a fixed capacity in units.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace cloudreq {

// Header-only: programs that only read these records link nothing of the engines.
namespace detail {

inline void PutUnit(unsigned char* at, size_t index, uint32_t unit) {
  at[2 * index] = static_cast<unsigned char>(unit);
  at[2 * index + 1] = static_cast<unsigned char>(unit >> 8);
}

inline uint32_t UnitAt(const unsigned char* at, size_t index) {
  return static_cast<uint32_t>(at[2 * index]) | (static_cast<uint32_t>(at[2 * index + 1]) << 8);
}

}  // namespace detail

inline void PutU32LE(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline void PutU64LE(unsigned char* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint32_t GetU32LE(const unsigned char* at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
  return value;
}

inline uint64_t GetU64LE(const unsigned char* at) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
  return value;
}

// Writes at most capacity - 1 UTF-16 units of the text (a character beyond the basic plane
// as its surrogate pair, never cut in half) and fills the rest of the field with zeros.
// A capacity of 0 writes nothing.
inline void PutUtf16Field(unsigned char* at, size_t capacity, const std::wstring& text) {
  if (capacity == 0) return;
  size_t used = 0;
  for (wchar_t c : text) {
    const uint32_t cp = static_cast<uint32_t>(c);
    if (cp > 0xFFFF) {
      if (used + 2 > capacity - 1) break;
      detail::PutUnit(at, used++, 0xD800 + ((cp - 0x10000) >> 10));
      detail::PutUnit(at, used++, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      if (used + 1 > capacity - 1) break;
      detail::PutUnit(at, used++, cp);
    }
  }
  for (; used < capacity; ++used) detail::PutUnit(at, used, 0);
}

// The text of a field up to its first zero unit or its capacity; surrogate pairs become
// one character, a lone surrogate stays as it is.
inline std::wstring GetUtf16Field(const unsigned char* at, size_t capacity) {
  std::wstring text;
  for (size_t i = 0; i < capacity; ++i) {
    const uint32_t unit = detail::UnitAt(at, i);
    if (unit == 0) break;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < capacity) {
      const uint32_t low = detail::UnitAt(at, i + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    text += static_cast<wchar_t>(unit);
  }
  return text;
}

}  // namespace cloudreq
