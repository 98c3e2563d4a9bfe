/*
 * Turns a transfer body arriving in pieces back into plain bytes, and cuts plain bytes into hashed
 * blocks. In BodyDecoder, Feed decrypts if asked, passes the result through Inflate and on to the
 * sink; in BlockSplitter, Feed fills a buffer that Flush hands to the store. Both need Finish
 * after the last piece, because each holds back data until then.
 */
#include "body_decoder.h"

#include "store.h"
#include "wire.h"

namespace cloudservice {

BodyDecoder::BodyDecoder(bool decrypt, const std::string& key, const std::string& iv, bool inflate, Sink sink)
    : sink_(std::move(sink)), inflate_(inflate) {
  if (decrypt) {
    cipher_ = EVP_CIPHER_CTX_new();
    ok_ = cipher_ && key.size() >= 32 && iv.size() >= 16 &&
          EVP_DecryptInit_ex(cipher_, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                             reinterpret_cast<const unsigned char*>(iv.data())) == 1;
  }
  // inflateInit is skipped when the cipher setup failed. The destructor may still call inflateEnd,
  // which merely returns an error on the zeroed stream.
  if (inflate_) ok_ = ok_ && inflateInit(&zs_) == Z_OK;
}

BodyDecoder::~BodyDecoder() {
  if (cipher_) EVP_CIPHER_CTX_free(cipher_);
  if (inflate_) inflateEnd(&zs_);
}

bool BodyDecoder::Inflate(const char* data, size_t size) {
  if (!inflate_) return sink_(data, size);
  // The cipher may yield no bytes for a piece, even after the stream has ended, so empty input is
  // no error.
  if (size == 0) return true;
  if (inflateDone_) return false;  // bytes after the end of the stream
  char out[65536];
  zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  zs_.avail_in = static_cast<uInt>(size);
  while (zs_.avail_in > 0) {
    zs_.next_out = reinterpret_cast<Bytef*>(out);
    zs_.avail_out = sizeof(out);
    int rc = inflate(&zs_, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) return false;
    if (!sink_(out, sizeof(out) - zs_.avail_out)) return false;
    if (rc == Z_STREAM_END) {
      inflateDone_ = true;
      return zs_.avail_in == 0;
    }
  }
  return true;
}

bool BodyDecoder::Feed(const char* data, size_t size) {
  if (!ok_) return false;
  if (!cipher_) return ok_ = Inflate(data, size);
  while (size > 0) {
    // Pieces of at most 1 MiB keep the length within an int; the spare 32 bytes leave room for a
    // block held over from the previous call.
    size_t n = std::min<size_t>(size, 1 << 20);
    scratch_.resize(n + 32);
    int outLen = 0;
    if (EVP_DecryptUpdate(cipher_, reinterpret_cast<unsigned char*>(scratch_.data()), &outLen,
                          reinterpret_cast<const unsigned char*>(data), static_cast<int>(n)) != 1) {
      return ok_ = false;
    }
    if (!Inflate(scratch_.data(), static_cast<size_t>(outLen))) return ok_ = false;
    data += n;
    size -= n;
  }
  return true;
}

// The last cipher block comes out only here, once its padding is checked, and may carry the end of
// the zlib stream. So completeness is tested after it.
bool BodyDecoder::Finish() {
  if (!ok_) return false;
  if (cipher_) {
    scratch_.resize(32);
    int outLen = 0;
    if (EVP_DecryptFinal_ex(cipher_, reinterpret_cast<unsigned char*>(scratch_.data()), &outLen) != 1) return ok_ = false;
    if (!Inflate(scratch_.data(), static_cast<size_t>(outLen))) return ok_ = false;
  }
  if (inflate_ && !inflateDone_) {
    // an empty body inflates to nothing only when it carried a whole stream
    return ok_ = false;
  }
  return true;
}

bool BlockSplitter::Flush() {
  if (current_.empty()) return true;
  std::string hash = Sha1Hex(current_);
  if (!store_(hash, current_)) return false;
  // Feed has already added these bytes to `total_`, hence the subtraction. 1,200,000 bytes give
  // blocks at 0, 524288 and 1048576, the last of 151424 bytes.
  blocks_.push_back({hash, static_cast<int64_t>(current_.size()), total_ - static_cast<int64_t>(current_.size())});
  hashes_ += hash;
  current_.clear();
  return true;
}

bool BlockSplitter::Feed(const char* data, size_t size) {
  while (size > 0) {
    size_t room = static_cast<size_t>(kBlockSize) - current_.size();
    size_t n = std::min(room, size);
    current_.append(data, n);
    total_ += static_cast<int64_t>(n);
    data += n;
    size -= n;
    if (current_.size() == static_cast<size_t>(kBlockSize) && !Flush()) return false;
  }
  return true;
}

// Stores the shorter last block. An empty stream, or one ending exactly on a block boundary, adds
// nothing here.
bool BlockSplitter::Finish() { return Flush(); }

}  // namespace cloudservice
