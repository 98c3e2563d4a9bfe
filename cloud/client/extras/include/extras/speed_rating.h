// How the speed test window shows a speed: the gauge needle's angle and the words that
// rate a speed.
#pragma once
#include <cstdint>

namespace extras {

// Needle angle in degrees for bytes per second: five sectors of 48 degrees, each a fourfold
// range (0-64 KiB/s, to 256 KiB/s, to 1 MiB/s, to 4 MiB/s, to 16 MiB/s). Not clamped: the
// gauge stops at 240.
uint32_t SpeedToDialAngle(uint32_t bytesPerSecond);

enum class SpeedDirection { kDownload, kUpload };

// The rating words of a speed in KiB/s.
const wchar_t* RateSpeed(SpeedDirection direction, uint32_t kibPerSecond);

}  // namespace extras
