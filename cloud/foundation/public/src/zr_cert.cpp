#include "public/zr_cert.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "modsign_keys.h"
#include "public/zr_error.h"
#include "public/zr_image.h"
#include "win/error.h"
#include "win/file.h"
#include "win/sync.h"
#include "win/time.h"

namespace zr {

const std::uint8_t kTrailerDigestPrefix[15] = {0x30, 0x2D, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                               0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x20};

namespace {


DWORD Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD Le16(const std::uint8_t* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
std::uint64_t Le64(const std::uint8_t* p) { return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32); }

bool HexToBytes(const std::string& hex, std::vector<std::uint8_t>& out) {
  if (hex.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    std::string pair = hex.substr(i, 2);
    long v = std::strtol(pair.c_str(), &end, 16);
    if (*end) return false;
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

bool MakeKey(const std::string& modulusHex, const std::string& exponentHex, RsaPublicKey& key) {
  std::vector<std::uint8_t> modulus, exponent;
  if (!HexToBytes(modulusHex, modulus) || !HexToBytes(exponentHex, exponent) || modulus.empty() ||
      exponent.size() > modulus.size())
    return false;
  size_t skip = 0;
  while (skip < modulus.size() && modulus[skip] == 0) ++skip;
  modulus.erase(modulus.begin(), modulus.begin() + static_cast<long>(skip));
  if (modulus.empty()) return false;
  int bits = static_cast<int>(modulus.size()) * 8;
  for (std::uint8_t top = modulus[0]; !(top & 0x80); top <<= 1) --bits;
  key.bits = static_cast<WORD>(bits);
  key.modulus = modulus;
  key.exponent.assign(modulus.size() - exponent.size(), 0);
  key.exponent.insert(key.exponent.end(), exponent.begin(), exponent.end());
  return true;
}

const SignatureKeys& BuiltInKeys() {
  static const SignatureKeys keys = [] {
    SignatureKeys k;
    MakeKey(MODSIGN_KEY_A, "010001", k.a);
    MakeKey(MODSIGN_KEY_B, "010001", k.b);
    MakeKey(MODSIGN_KEY_C, "010001", k.c);
    MakeKey(MODSIGN_KEY_D, "010001", k.d);
    return k;
  }();
  return keys;
}

struct EvpMd {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~EvpMd() { EVP_MD_CTX_free(ctx); }
};

bool Md5Update(void* ctx, const void* data, size_t size) {
  return EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx), data, size) == 1;
}

int RsaPublic(const RsaPublicKey& key, DWORD* expectedLength, const std::uint8_t* signature, DWORD signatureLength,
              std::uint8_t* output) {
  const size_t k = key.modulus.size();
  if (k == 0 || signatureLength > k) return kRsaLengthError;
  std::unique_ptr<BIGNUM, decltype(&BN_free)> n(BN_bin2bn(key.modulus.data(), static_cast<int>(k), nullptr), BN_free);
  std::unique_ptr<BIGNUM, decltype(&BN_free)> e(
      BN_bin2bn(key.exponent.data(), static_cast<int>(key.exponent.size()), nullptr), BN_free);
  std::unique_ptr<BIGNUM, decltype(&BN_free)> s(BN_bin2bn(signature, static_cast<int>(signatureLength), nullptr),
                                                BN_free);
  std::unique_ptr<BIGNUM, decltype(&BN_free)> m(BN_new(), BN_free);
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> bctx(BN_CTX_new(), BN_CTX_free);
  if (!n || !e || !s || !m || !bctx) return kRsaDataError;
  if (BN_cmp(s.get(), n.get()) >= 0) return kRsaDataError;
  if (!BN_mod_exp(m.get(), s.get(), e.get(), n.get(), bctx.get())) return kRsaDataError;
  std::vector<std::uint8_t> block(k);
  if (BN_bn2binpad(m.get(), block.data(), static_cast<int>(k)) < 0) return kRsaDataError;
  if (block.size() < 11 || block[0] != 0x00 || block[1] != 0x01) return kRsaDataError;
  size_t i = 2;
  while (i < k && block[i] == 0xFF) ++i;
  if (i == k || block[i] != 0x00 || i - 2 < 8) return kRsaDataError;
  ++i;
  const size_t dataLength = k - i;
  if (dataLength > *expectedLength) return kRsaLengthError;
  std::memcpy(output, block.data() + i, dataLength);
  *expectedLength = static_cast<DWORD>(dataLength);
  return kRsaOk;
}

DWORD RoundUp8(DWORD v) { return (v + 7u) & ~7u; }

bool DigestForEntry(ImageInfo& image, const ParsedEntry& entry, std::uint8_t digest[16], bool* checksumOk) {
  std::vector<DigestRange> ranges;
  ranges.push_back({image.checksumOffset, 4, false, true});
  ranges.push_back({image.securityEntryOffset, 8, false, false});
  for (const CertificateEntry& c : image.certs)
    if (c.type == kCertTypeMaker)
      ranges.push_back({image.certTableOffset + c.offset, RoundUp8(c.length), false, false});
  EvpMd md;
  if (!md.ctx || EVP_DigestInit_ex(md.ctx, EVP_md5(), nullptr) != 1) return false;
  std::uint64_t size = 0;
  if (!DigestImageRanges(image, ranges.data(), ranges.size(), Md5Update, md.ctx, AddToImageChecksum, &size))
    return false;
  if (entry.itemsLength && EVP_DigestUpdate(md.ctx, entry.items, entry.itemsLength) != 1) return false;
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(md.ctx, digest, &len) != 1) return false;
  *checksumOk = GetImageChecksum(image, size) == image.storedChecksum;
  return true;
}

bool DigestForResource(ImageInfo& image, std::uint8_t digest[16]) {
  const DigestRange ranges[] = {{image.checksumOffset, 4, true, false},
                                {image.securityEntryOffset, 8, true, false},
                                {image.resourceSigOffset, 0, false, false}};
  EvpMd md;
  if (!md.ctx || EVP_DigestInit_ex(md.ctx, EVP_md5(), nullptr) != 1) return false;
  if (!DigestImageRanges(image, ranges, 3, Md5Update, md.ctx, nullptr, nullptr)) return false;
  unsigned int len = 0;
  return EVP_DigestFinal_ex(md.ctx, digest, &len) == 1;
}

bool DigestForTrailer(ImageInfo& image, std::uint8_t digest[32]) {
  std::vector<DigestRange> ranges;
  if (!image.elf) {
    ranges.push_back({image.checksumOffset, 4, true, false});
    ranges.push_back({image.securityEntryOffset, 8, true, false});
  }
  ranges.push_back({image.trailerSigOffset, 512, true, false});
  if (!image.elf && !image.pe32Plus && image.nativeSubsystem && image.hasInitSection && image.driverBlockOffset)
    ranges.push_back({image.driverBlockOffset, 144, true, false});
  ranges.push_back({image.trailerEnd, 0, false, false});
  EvpMd md;
  if (!md.ctx || EVP_DigestInit_ex(md.ctx, EVP_sha256(), nullptr) != 1) return false;
  if (!DigestImageRangesSha256(image, ranges.data(), ranges.size(), md.ctx, nullptr)) return false;
  unsigned int len = 0;
  return EVP_DigestFinal_ex(md.ctx, digest, &len) == 1;
}

std::int32_t VerifySignatureTrailer(ImageInfo& image, const std::uint8_t* trailer, const SignatureKeys& keys) {
  if (Le16(trailer + 132) != 1) return kVerdictInvalid;  // the key table has the single row of version 1
  std::uint8_t digest[32];
  if (!DigestForTrailer(image, digest)) return kVerdictInvalid;
  std::uint8_t block[512];
  DWORD length = 47;
  if (RsaPublicDecrypt4096(keys.d, &length, trailer + 144, 512, block) != kRsaOk) return kVerdictInvalid;
  if (length != 47 || std::memcmp(block, kTrailerDigestPrefix, 15) != 0 || std::memcmp(block + 15, digest, 32) != 0)
    return kVerdictInvalid;
  return kVerdictValid;
}

bool IsTrailer(const std::uint8_t* t) {
  return std::memcmp(t, "olWc", 4) == 0 && std::memcmp(t + 660, "=82b", 4) == 0 && Le16(t + 132) == 1;
}

}  // namespace

bool ParseSignatureKeys(const std::string& text, SignatureKeys& keys) {
  std::istringstream in(text);
  std::string line;
  bool any = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, modulus, exponent = "010001";
    if (!(fields >> name) || name[0] == '#') continue;
    if (!(fields >> modulus)) return false;
    fields >> exponent;
    RsaPublicKey* key = name == "A" ? &keys.a : name == "B" ? &keys.b : name == "C" ? &keys.c : name == "D" ? &keys.d
                                                                                                            : nullptr;
    if (!key || !MakeKey(modulus, exponent, *key)) return false;
    any = true;
  }
  return any;
}

SignatureKeys CurrentSignatureKeys() {
  SignatureKeys keys = BuiltInKeys();
  const char* file = std::getenv("VEXA_SIGNATURE_KEYS");
  if (file && *file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    SignatureKeys replaced = keys;
    if (in && ParseSignatureKeys(text.str(), replaced)) keys = replaced;
  }
  return keys;
}

int RsaPublicDecrypt(const RsaPublicKey& key, DWORD* expectedLength, const std::uint8_t* signature,
                     DWORD signatureLength, std::uint8_t* output) {
  return RsaPublic(key, expectedLength, signature, signatureLength, output);
}

int RsaPublicDecrypt4096(const RsaPublicKey& key, DWORD* expectedLength, const std::uint8_t* signature,
                         DWORD signatureLength, std::uint8_t* output) {
  if (key.bits <= 4088) return kRsaLengthError;
  return RsaPublic(key, expectedLength, signature, signatureLength, output);
}

bool IsSignatureExpired(std::uint64_t expiry) {
  if (expiry == 0) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return win::FileTimeToU64(now) > expiry;
}

bool ParseSignatureEntry(const std::uint8_t* entry, DWORD bufferLength, ParsedEntry& parsed,
                         SignatureCheckResult& fields) {
  const DWORD length = Le32(entry);
  if (bufferLength < length) {
    ZR_APP_ERROR(1, L"签名长度不匹配");
    return false;
  }
  if (length <= 7) {
    ZR_APP_ERROR(1, L"签名长度无效");
    return false;
  }
  if (Le16(entry + 4) != 0x0100) {
    ZR_APP_ERROR(1, L"签名版本无效");
    return false;
  }
  if (length < 12) {  // format and block length lie beyond the entry
    ZR_APP_ERROR(1, L"签名长度无效");
    return false;
  }
  const WORD format = Le16(entry + 8);
  const WORD blockLength = Le16(entry + 10);
  if (blockLength > length - 8) {
    ZR_APP_ERROR(1, L"签名长度无效");
    return false;
  }
  if (format < 1 || format > 3) {
    ZR_APP_ERROR(1, L"签名格式无效");
    return false;
  }
  if (blockLength <= 4) {
    ZR_APP_ERROR(1, L"签名长度无效");
    return false;
  }
  parsed.kind = format - 1;
  parsed.signature = entry + 12;
  parsed.signatureLength = blockLength - 4u;
  parsed.items = entry + 8 + blockLength;
  parsed.itemsLength = length - 8 - blockLength;
  DWORD pos = 0;
  while (pos < parsed.itemsLength) {
    const DWORD left = parsed.itemsLength - pos;
    if (left < 4) {
      ZR_APP_ERROR(1, L"签名长度无效");
      return false;
    }
    const std::uint8_t* item = parsed.items + pos;
    const WORD type = Le16(item);
    const WORD itemLength = Le16(item + 2);
    if (itemLength > left || itemLength < 5) {
      ZR_APP_ERROR(1, L"签名长度无效");
      return false;
    }
    const std::uint8_t* data = item + 4;
    const DWORD dataLength = itemLength - 4u;
    if (type >= 4 && type <= 7) {
      if (dataLength < 2 || Le16(data + dataLength - 2) != 0) {
        ZR_APP_ERROR(1, L"签名格式无效");
        return false;
      }
      const auto* text = reinterpret_cast<const char16_t*>(data);
      if (type == 4) fields.item4 = text;
      if (type == 5) fields.item5 = text;
      if (type == 6) fields.item6 = text;
      if (type == 7) fields.item7 = text;
    } else if (type == 8 || type == 9) {
      if (itemLength != 12) {
        ZR_APP_ERROR(1, L"签名格式无效");
        return false;
      }
      (type == 8 ? fields.item8 : fields.expiry) = Le64(data);
    }
    pos += itemLength;
  }
  return true;
}

bool CheckImageSource(ImageSource& file, SignatureCheckResult* result, std::int32_t* verdict) {
  SignatureCheckResult block;
  std::vector<std::uint8_t> own;
  std::uint8_t* buffer = nullptr;
  DWORD capacity = 0;
  block.status = 1;
  block.entryLength = 0;
  auto finish = [&](bool ok) {
    if (result) {
      result->status = block.status;
      result->kind = block.kind;
      result->item4 = block.item4;
      result->item5 = block.item5;
      result->item6 = block.item6;
      result->item7 = block.item7;
      result->item8 = block.item8;
      result->expiry = block.expiry;
      result->entryLength = block.entryLength;
    }
    return ok;
  };
  if (result) {
    if (!result->buffer || result->capacity == 0) {
      block.status = 3;
      return finish(false);
    }
    buffer = result->buffer;
    capacity = result->capacity;
  } else {
    own.resize(kSignatureBufferSize);
    buffer = own.data();
    capacity = kSignatureBufferSize;
  }
  std::unique_ptr<ImageInfo> image = OpenImage(file);
  if (!image) return finish(false);
  const SignatureKeys keys = CurrentSignatureKeys();
  std::int32_t v = kVerdictNone;

  std::uint8_t trailer[kTrailerSize];
  bool found = false;
  if (!FindTrailerBlock(*image, trailer, &found)) return finish(false);
  if (found && IsTrailer(trailer)) {
    v = VerifySignatureTrailer(*image, trailer, keys);
    block.kind = kKindTrailer;
    block.status = 0;
  } else {
    const CertificateEntry* first = nullptr;
    for (const CertificateEntry& c : image->certs) {
      std::uint8_t header[8];
      if (!ReadCertificateHeaderByIndex(*image, c.index, header)) return finish(false);
      if (Le16(header + 6) == kCertTypeMaker) {
        first = &c;
        break;
      }
    }
    if (first) {
      DWORD length = capacity;
      if (!ReadCertificateEntryByIndex(*image, first->index, buffer, &length)) {
        if (length > capacity) {
          block.status = 2;
          block.entryLength = length;
        }
        return finish(false);
      }
      v = kVerdictInvalid;
      ParsedEntry parsed;
      if (ParseSignatureEntry(buffer, capacity, parsed, block)) {
        block.status = 0;
        block.entryLength = length;
        block.kind = parsed.kind;
        if (!verdict) return finish(true);
        if (IsPaddingZero(*image)) {
          const RsaPublicKey& key = parsed.kind == kKindEntryFormat1 ? keys.b : keys.a;
          std::uint8_t digest[16];
          bool checksumOk = false;
          if (!DigestForEntry(*image, parsed, digest, &checksumOk)) return finish(false);
          std::uint8_t plain[128];
          DWORD plainLength = 16;
          if (checksumOk &&
              RsaPublicDecrypt(key, &plainLength, parsed.signature, parsed.signatureLength, plain) == kRsaOk &&
              plainLength == 16 && std::memcmp(plain, digest, 16) == 0)
            v = IsSignatureExpired(block.expiry) ? kVerdictExpired : kVerdictValid;
        }
      }
    } else if (image->resourceSigOffset == 0) {
      v = kVerdictNone;
    } else {
      v = kVerdictInvalid;
      block.kind = kKindResource;
      block.status = 0;
      std::uint8_t digest[16];
      if (DigestForResource(*image, digest)) {
        std::uint8_t plain[128];
        DWORD plainLength = 16;
        if (RsaPublicDecrypt(keys.c, &plainLength, image->resourceSig, 128, plain) == kRsaOk && plainLength == 16 &&
            std::memcmp(plain, digest, 16) == 0)
          v = kVerdictValid;
      }
    }
  }
  if (verdict) *verdict = v;
  return finish(true);
}

bool ComputeTrailerDigest(ImageSource& file, std::uint8_t digest[32]) {
  std::unique_ptr<ImageInfo> image = OpenImage(file);
  if (!image) return false;
  std::uint8_t trailer[kTrailerSize];
  bool found = false;
  if (!FindTrailerBlock(*image, trailer, &found) || !found || !IsTrailer(trailer)) return false;
  return DigestForTrailer(*image, digest);
}

bool CheckImageSignature(HANDLE file, SignatureCheckResult* result, std::int32_t* verdict) {
  std::unique_ptr<ImageSource> source = MakeHandleSource(file);
  return CheckImageSource(*source, result, verdict);
}

bool CheckFileSignature(const wchar_t* path, SignatureCheckResult* result, std::int32_t* verdict) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (result) result->status = 1;
    ZR_SYSTEM_ERROR(L"CreateFile()失败");
    return false;
  }
  bool ok = CheckImageSignature(h, result, verdict);
  CloseHandle(h);
  return ok;
}

bool GetFileSignatureKind(const wchar_t* path, std::int32_t* kind) {
  if (kind) *kind = -1;
  std::vector<std::uint8_t> buffer(kSignatureBufferSize);
  SignatureCheckResult record;
  record.buffer = buffer.data();
  record.capacity = kSignatureBufferSize;
  std::int32_t verdict = kVerdictNone;
  if (!CheckFileSignature(path, &record, &verdict)) return false;
  if (verdict != kVerdictExpired && verdict != kVerdictValid) return false;
  if (kind) *kind = record.kind;
  return true;
}

bool HasLoadableSignature(const wchar_t* path) {
  std::int32_t kind = -1;
  return GetFileSignatureKind(path, &kind) && kind != kKindResource && kind != -1;
}

}  // namespace zr
