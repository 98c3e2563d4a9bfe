// A picture file every decoder reads, for the engines' thumbnail tests and the client's
// tests over them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace enginetest {

// A 24-bit bottom-up BMP of the given size, one colour.
inline std::string Bmp(int w, int h) {
  const int row = (w * 3 + 3) & ~3;
  const uint32_t size = 54 + row * h;
  std::string b(size, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  put16(26, 1);
  put16(28, 24);
  for (size_t i = 54; i < size; ++i) b[i] = static_cast<char>(0x40);
  return b;
}

}  // namespace enginetest
