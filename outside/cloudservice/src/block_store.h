// The service's blocks (content stored once by its SHA-1), kept apart from the metadata.
//
// Blocks are appended to a few pack files (`blocks/pack-NN`), each record a fixed head (a
// mark, the block's hash in hex, its size) and the block's bytes; where each block lies is
// kept in memory and found again by reading the heads at the start. A block goes to the pack
// its hash picks, under that pack's lock, so that blocks of different packs are written at
// the same time and the same block is never written twice. A block counts once its record is
// written whole: a record cut short (the program killed during its write) is the last one of
// its pack and is cut off at the next start. Writing a file per block cost every block a new
// inode, and the file system's inode allocation was most of the service's time per upload.
//
// Blocks kept one file each under `blocks/<2 hex>/<sha1>` by earlier versions are still read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace cloudservice {

class BlockStore {
 public:
  static constexpr int kPacks = 32;
  explicit BlockStore(const std::string& folder);
  ~BlockStore();
  BlockStore(const BlockStore&) = delete;
  BlockStore& operator=(const BlockStore&) = delete;

  bool Has(const std::string& hash);
  // False when `data` does not hash to `hash` or the write failed.
  bool Put(const std::string& hash, const std::string& data);
  bool Get(const std::string& hash, std::string* data);
  // The records in the packs and the block bytes they hold (a block written twice counts twice).
  uint64_t Records();
  uint64_t Bytes();

 private:
  using Key = std::array<unsigned char, 20>;
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  struct Where {
    uint32_t pack = 0;
    uint32_t size = 0;
    uint64_t offset = 0;  // of the block's bytes
  };
  struct Pack {
    int fd = -1;
    uint64_t end = 0;  // under mutex
    std::mutex mutex;
  };
  bool Find(const Key& key, Where* where);
  void Load(uint32_t pack);
  std::string LegacyPath(const std::string& hash) const;

  std::string folder_;
  bool legacy_ = false;  // files of the earlier layout are there
  std::vector<std::unique_ptr<Pack>> packs_;
  std::shared_mutex indexMutex_;
  std::unordered_map<Key, Where, KeyHash> index_;
  uint64_t records_ = 0, bytes_ = 0;  // under indexMutex_
};

}  // namespace cloudservice
