// Reply records of the account's daily services: sign-in state and award, level, devices.
#pragma once
#include <cstdint>

#include "request/reply_records.h"

namespace skyapi {

struct SignStateReply : ReplyRecord {
  int32_t current_time = 0;  // Unix seconds
  int32_t is_allow = 0;
};

struct SignAwardReply : ReplyRecord {
  int64_t award_size = 0;
};

struct LevelReply : ReplyRecord {
  int32_t level = 0;
  int32_t exp = 0;
  int32_t nextexp = 0;
};

// The device list as it crosses to the client byte for byte: count at offset 4, 256 device
// entries of 520 bytes from offset 8, the server time (FILETIME) at offset 133128.
struct DeviceListReply : ReplyRecord {
  static constexpr size_t kSize = 133652;
  unsigned char bytes[kSize] = {};
};

}  // namespace skyapi
