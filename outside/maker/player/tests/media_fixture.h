// Small media files for the player's tests, written on the spot.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// A mono 16-bit PCM WAV of that many seconds of a quiet tone.
inline bool WriteTestWav(const std::string& path, int seconds, int rate = 8000) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const std::uint32_t samples = static_cast<std::uint32_t>(seconds) * rate, data = samples * 2;
  auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, out); };
  auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, out); };
  std::fwrite("RIFF", 1, 4, out);
  u32(36 + data);
  std::fwrite("WAVEfmt ", 1, 8, out);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, out);
  u32(data);
  for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>((i % 40) < 20 ? 300 : -300));
  return std::fclose(out) == 0;
}

// A grey YUV4MPEG2 clip of that many seconds at `fps` frames a second, 64 x 36.
inline bool WriteTestY4m(const std::string& path, int seconds, int fps) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  constexpr int kW = 64, kH = 36;
  std::fprintf(out, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg\n", kW, kH, fps);
  const std::string frame(kW * kH * 3 / 2, '\x80');
  for (int f = 0; f < seconds * fps; ++f) {
    std::fputs("FRAME\n", out);
    std::fwrite(frame.data(), 1, frame.size(), out);
  }
  return std::fclose(out) == 0;
}
