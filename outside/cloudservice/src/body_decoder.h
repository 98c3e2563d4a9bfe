// Streaming decoder of transfer bodies: AES-256-CBC (PKCS#7) and then zlib, in
// the order the clients apply them in reverse (compress, then encrypt).
#pragma once

#include <openssl/evp.h>
#include <zlib.h>

#include <functional>
#include <string>

namespace cloudservice {

class BodyDecoder {
 public:
  using Sink = std::function<bool(const char* data, size_t size)>;
  BodyDecoder(bool decrypt, const std::string& key, const std::string& iv, bool inflate, Sink sink);
  ~BodyDecoder();
  bool Feed(const char* data, size_t size);
  bool Finish();

 private:
  bool Inflate(const char* data, size_t size);

  Sink sink_;
  EVP_CIPHER_CTX* cipher_ = nullptr;
  bool inflate_ = false;
  bool inflateDone_ = false;
  z_stream zs_{};
  bool ok_ = true;
  std::string scratch_;
};

// Cuts a plain byte stream into 512 KiB blocks and stores each by its SHA-1.
class BlockSplitter {
 public:
  using Store = std::function<bool(const std::string& hash, const std::string& data)>;
  explicit BlockSplitter(Store store) : store_(std::move(store)) {}
  bool Feed(const char* data, size_t size);
  bool Finish();
  const std::string& hashText() const { return hashes_; }
  int64_t total() const { return total_; }
  struct Block {
    std::string hash;
    int64_t size;
    int64_t offset;
  };
  const std::vector<Block>& blocks() const { return blocks_; }

 private:
  bool Flush();
  Store store_;
  std::string current_;
  std::string hashes_;
  int64_t total_ = 0;
  std::vector<Block> blocks_;
};

}  // namespace cloudservice
