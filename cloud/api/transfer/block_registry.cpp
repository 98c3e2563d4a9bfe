/*
 * Keeps, for the hash of a block, a local file and offset where the same bytes can be read again.
 * A lookup answers with the first of the entry's two paths that still exists.
 */
#include "transfer/block_registry.h"

#include "engine/file_system.h"
#include "engine/hash.h"

namespace skyapi {

void BlockSourceRegistry::Register(const std::wstring& hash, uint32_t blockSize, uint32_t offsetLow,
                                   uint32_t offsetHigh, const std::wstring& filePath, const std::wstring& tempPath) {
  if (blockSize != engine::kBlockSize) return;
  BlockSource source;
  source.offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  source.filePath = filePath;
  source.tempPath = tempPath;
  // emplace leaves an existing entry alone, so the first place registered for a hash stays.
  blocks_.emplace(hash, std::move(source));
}

bool BlockSourceRegistry::Find(const std::wstring& hash, std::wstring& path, uint64_t& offset) const {
  auto it = blocks_.find(hash);
  if (it == blocks_.end()) return false;
  offset = it->second.offset;
  if (engine::PathExists(it->second.filePath)) {
    path = it->second.filePath;
    return true;
  }
  if (engine::PathExists(it->second.tempPath)) {
    path = it->second.tempPath;
    return true;
  }
  // The offset has been set even here, so callers must go by the result.
  return false;
}

}  // namespace skyapi
