// Reply records made by the reply parser; every field starts at 0 or empty.
#pragma once
#include <cstdint>
#include <string>

#include "request/api_env.h"

namespace skyapi {

struct ReplyRecord {
  virtual ~ReplyRecord() = default;
};

struct VersionReply : ReplyRecord {
  int32_t ver = 0;
  uint32_t server_time = 0;
};

struct UserDetailReply : ReplyRecord {
  int32_t level = 0;
  int32_t last_login_time = 0;
  std::wstring last_login_ip;
  int32_t login_count = 0;
  int64_t max_file_size = 0;
  int64_t used_size = 0;
  int64_t total_size = 0;
  int32_t ver = 0;
  int32_t count_node = 0;
  int32_t is_certified_user = 0;
};

struct ConfigReply : ReplyRecord {
  HostGroup api;
  HostGroup wapi;
  HostGroup q;
  HostGroup p;
  int32_t diff = 0;
  int32_t limit = 0;
  std::wstring cip;
  std::wstring feedbackName;
  int32_t route = 0;
  int32_t exptime = 0;
  int32_t dtimeout = 0;
  int32_t ptimeout = 0;
};

}  // namespace skyapi
