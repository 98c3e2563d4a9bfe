// The engine's record of one cloud or local node.
#pragma once
#include <cstdint>
#include <string>

namespace skyapi {

struct CloudNode {
  std::wstring serverPath{};  // "\" separators
  uint64_t size = 0;
  uint32_t ctime = 0;  // Unix seconds
  uint32_t mtime = 0;
  uint32_t attr = 0;
  uint32_t ver = 0;
  std::wstring hash{};  // content hash, lower-case hex
  std::wstring name{};
  int isFolder = 0;
  std::wstring nid{};
  std::wstring pid{};
  int64_t nv = 0;
  int status = 0;
  std::wstring groupContext{};
  uint64_t transferred = 0;
  int percent = 0;
  int hashing = 0;
  int started = 0;
  uint32_t startTick = 0;
  int priority = 0;
};

}  // namespace skyapi
