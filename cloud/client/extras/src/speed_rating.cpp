#include "extras/speed_rating.h"

#include <initializer_list>

namespace extras {

uint32_t SpeedToDialAngle(uint32_t bytes) {
  for (uint32_t n : {24u, 22u, 20u, 18u, 16u}) {
    uint32_t floor = 1u << n;
    if (bytes > floor) return (n - 14) * 24 + ((bytes - floor) >> (n - 4));
  }
  return bytes / 1365;
}

const wchar_t* RateSpeed(SpeedDirection direction, uint32_t kib) {
  const uint32_t low = direction == SpeedDirection::kDownload ? 100 : 45;
  const uint32_t high = direction == SpeedDirection::kDownload ? 300 : 120;
  if (kib < low) return L"有点慢哟！";
  if (kib < high) return L"再接再厉哟！";
  return L"相当给力哟！";
}

}  // namespace extras
