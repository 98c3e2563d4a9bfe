#include "extras/speed_rating.h"

#include <gtest/gtest.h>

#include <string>

namespace extras {
namespace {

TEST(SpeedRatingTest, TheDialHasFiveFourfoldSectorsOf48Degrees) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 0},          {1364, 0},       {1365, 1},       {65536, 48},     {65537, 48},
      {131072, 64},    {262144, 96},    {262145, 96},    {1048576, 144},  {4194304, 192},
      {16777216, 240}, {16777217, 240}, {4294967295u, 4319},
  };
  for (const auto& [bytes, angle] : cases) EXPECT_EQ(SpeedToDialAngle(bytes), angle) << bytes;
  // The needle never moves back as the speed grows.
  uint32_t last = 0;
  for (uint32_t b = 0; b < (1u << 25); b += 4093) {
    ASSERT_GE(SpeedToDialAngle(b), last) << b;
    last = SpeedToDialAngle(b);
  }
}

TEST(SpeedRatingTest, RatingsChangeAtTheThresholdsOfEachDirection) {
  const std::wstring slow = L"有点慢哟！", fair = L"再接再厉哟！", fast = L"相当给力哟！";
  struct Case {
    SpeedDirection direction;
    uint32_t kib;
    std::wstring words;
  };
  const Case cases[] = {
      {SpeedDirection::kDownload, 0, slow},   {SpeedDirection::kDownload, 99, slow},
      {SpeedDirection::kDownload, 100, fair}, {SpeedDirection::kDownload, 299, fair},
      {SpeedDirection::kDownload, 300, fast}, {SpeedDirection::kUpload, 44, slow},
      {SpeedDirection::kUpload, 45, fair},    {SpeedDirection::kUpload, 119, fair},
      {SpeedDirection::kUpload, 120, fast},   {SpeedDirection::kUpload, 4294967295u, fast},
  };
  for (const Case& c : cases) EXPECT_EQ(RateSpeed(c.direction, c.kib), c.words) << c.kib;
}

}  // namespace
}  // namespace extras
