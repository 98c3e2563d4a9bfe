// skyapi's name for the engine's registry of downloaded blocks on the local disk
// (engine/block_transfer.h), with the offset given in two halves as the transfer tasks
// carry it.
#pragma once
#include <cstdint>
#include <string>

#include "engine/block_transfer.h"

namespace skyapi {

using BlockSource = engine::BlockLocation;

class BlockSourceRegistry : public engine::LocalBlockCache {
 public:
  void Register(const std::wstring& hash, uint32_t blockSize, uint32_t offsetLow, uint32_t offsetHigh,
                const std::wstring& filePath, const std::wstring& tempPath) {
    Add(hash, blockSize, (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow, filePath, tempPath);
  }
};

}  // namespace skyapi
