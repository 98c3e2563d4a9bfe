// Where the downloaded full blocks lie on the local disk, so that a block with the same hash
// is copied from there instead of being downloaded again. Engine thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace skyapi {

struct BlockSource {
  uint64_t offset = 0;
  std::wstring filePath;
  std::wstring tempPath;
};

class BlockSourceRegistry {
 public:
  // Records a full 512 KiB block once; the first registration of a hash wins.
  void Register(const std::wstring& hash, uint32_t blockSize, uint32_t offsetLow, uint32_t offsetHigh,
                const std::wstring& filePath, const std::wstring& tempPath);
  // The file (or, when it is gone, the temporary file) holding the block; false when the
  // hash is unknown (outputs untouched) or neither file exists (offset set).
  bool Find(const std::wstring& hash, std::wstring& path, uint64_t& offset) const;
  void Clear() { blocks_.clear(); }
  size_t Size() const { return blocks_.size(); }

 private:
  std::map<std::wstring, BlockSource> blocks_;
};

}  // namespace skyapi
