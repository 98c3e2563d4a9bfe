// Digests of the client: MD5 (request signatures, text fingerprints), SHA-1 (block and file
// hashes of the transfers) and CRC-32 (integrity word of record files). Hexadecimal texts
// are lower-case.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mfc/cstring.h"

// Streaming digest over one algorithm. Final writes the digest, wipes the state and leaves
// the context initialised for a new message. The caller's data is never modified.
class DigestContext {
 public:
  enum class Algorithm { Md5, Sha1 };
  explicit DigestContext(Algorithm algorithm);
  ~DigestContext();
  DigestContext(const DigestContext&) = delete;
  DigestContext& operator=(const DigestContext&) = delete;

  void Init();
  void Update(const void* data, size_t length);
  void Final(unsigned char* digest);  // DigestSize() bytes
  size_t DigestSize() const;

 private:
  Algorithm algorithm_;
  struct evp_md_ctx_st* ctx_;
};

class Md5Context : public DigestContext {
 public:
  static constexpr size_t kDigestSize = 16;
  Md5Context() : DigestContext(Algorithm::Md5) {}
};

class Sha1Context : public DigestContext {
 public:
  static constexpr size_t kDigestSize = 20;
  Sha1Context() : DigestContext(Algorithm::Sha1) {}
};

// Two lower-case hexadecimal digits per byte, in buffer order.
CString BytesToHex(const unsigned char* bytes, size_t length);

// One hexadecimal digest: kind 0 = MD5, any other kind = SHA-1.
class CHash {
 public:
  explicit CHash(int kind);
  virtual ~CHash();
  CHash(const CHash&) = delete;
  CHash& operator=(const CHash&) = delete;

  void Update(const void* data, size_t length);
  // Finishes the digest and answers its hexadecimal text (32 characters for MD5, 40 for SHA-1).
  CString FinalHex();

 private:
  Md5Context md5_;
  Sha1Context sha1_;
  CString hex_;
  int kind_;
};

// Hexadecimal digest of one buffer; MD5 for kind 0, SHA-1 otherwise.
CString Md5Text(const void* data, size_t length, int kind);

// CRC-32 of IEEE 802.3 (the value zlib's crc32 gives); 0 for an empty buffer.
std::uint32_t Crc32(const void* data, size_t length);
