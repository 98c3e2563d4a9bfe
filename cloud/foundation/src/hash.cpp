#include "foundation/hash.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <climits>
#include <stdexcept>

namespace {
// Digest methods are looked up once per process; a failed lookup falls back to the
// built-in method objects.
const EVP_MD* Method(DigestContext::Algorithm algorithm) {
  static const EVP_MD* md5 = [] {
    const EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md ? md : EVP_md5();
  }();
  static const EVP_MD* sha1 = [] {
    const EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return md ? md : EVP_sha1();
  }();
  return algorithm == DigestContext::Algorithm::Md5 ? md5 : sha1;
}
}  // namespace

DigestContext::DigestContext(Algorithm algorithm) : algorithm_(algorithm), ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr) throw std::bad_alloc();
  Init();
}

DigestContext::~DigestContext() { EVP_MD_CTX_free(ctx_); }

void DigestContext::Init() { EVP_DigestInit_ex(ctx_, Method(algorithm_), nullptr); }

void DigestContext::Update(const void* data, size_t length) {
  if (data != nullptr && length > 0) EVP_DigestUpdate(ctx_, data, length);
}

void DigestContext::Final(unsigned char* digest) {
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx_, digest, &size);
  EVP_MD_CTX_reset(ctx_);  // wipes the state
  Init();
}

size_t DigestContext::DigestSize() const { return algorithm_ == Algorithm::Md5 ? 16 : 20; }

CString BytesToHex(const unsigned char* bytes, size_t length) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  CString out;
  if (bytes == nullptr) return out;
  wchar_t* p = out.GetBufferSetLength(static_cast<int>(length * 2));
  for (size_t i = 0; i < length; ++i) {
    p[2 * i] = kDigits[bytes[i] >> 4];
    p[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return out;
}

CHash::CHash(int kind) : kind_(kind) {}

CHash::~CHash() = default;

void CHash::Update(const void* data, size_t length) {
  if (kind_ == 0)
    md5_.Update(data, length);
  else
    sha1_.Update(data, length);
}

CString CHash::FinalHex() {
  unsigned char digest[Sha1Context::kDigestSize];
  DigestContext& ctx = kind_ == 0 ? static_cast<DigestContext&>(md5_) : sha1_;
  size_t size = ctx.DigestSize();
  ctx.Final(digest);
  hex_ = BytesToHex(digest, size);
  return hex_;
}

CString Md5Text(const void* data, size_t length, int kind) {
  CHash hash(kind);
  hash.Update(data, length);
  return hash.FinalHex();
}

std::uint32_t Crc32(const void* data, size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* p = static_cast<const Bytef*>(data);
  if (p == nullptr) return 0;
  while (length > 0) {
    uInt chunk = length > UINT_MAX ? UINT_MAX : static_cast<uInt>(length);
    crc = crc32(crc, p, chunk);
    p += chunk;
    length -= chunk;
  }
  return static_cast<std::uint32_t>(crc);
}
