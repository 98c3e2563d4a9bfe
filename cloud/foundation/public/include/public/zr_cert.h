// Module signature check: decides whether an executable file carries a valid maker
// signature (a trailer in front of the certificate table or at the end of the file,
// a certificate-table entry of type 0xF000, or the RCDATA resource 864).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace zr {

class ImageSource;
struct ImageInfo;

enum SignatureVerdict : std::int32_t {
  kVerdictNone = 0,      // no maker signature
  kVerdictInvalid = 1,   // found but does not verify
  kVerdictExpired = 2,   // verifies, expiry passed
  kVerdictValid = 3,     // verifies, not expired
};

enum SignatureKind : std::int32_t {
  kKindEntryFormat1 = 0,
  kKindEntryFormat2 = 1,
  kKindEntryFormat3 = 2,
  kKindResource = 3,
  kKindTrailer = 4,
};

struct SignatureCheckResult {
  std::int32_t status = 0;  // 0 read, 1 nothing read, 2 buffer too small, 3 no buffer
  std::int32_t kind = 0;
  const char16_t* item4 = nullptr;
  const char16_t* item5 = nullptr;
  const char16_t* item6 = nullptr;
  const char16_t* item7 = nullptr;
  std::uint64_t item8 = 0;
  std::uint64_t expiry = 0;  // FILETIME (UTC) as 100-ns units; 0 = none
  DWORD entryLength = 0;
  std::uint8_t* buffer = nullptr;
  DWORD capacity = 0;
};

constexpr DWORD kSignatureBufferSize = 8192;

bool CheckFileSignature(const wchar_t* path, SignatureCheckResult* result, std::int32_t* verdict);
bool CheckImageSignature(HANDLE file, SignatureCheckResult* result, std::int32_t* verdict);
// The check over any image source (the handle form wraps the handle in one).
bool CheckImageSource(ImageSource& file, SignatureCheckResult* result, std::int32_t* verdict);
bool GetFileSignatureKind(const wchar_t* path, std::int32_t* kind);
bool HasLoadableSignature(const wchar_t* path);

// RSA public key as the module stores it: bit count, then modulus and exponent as
// big-endian numbers of the modulus' width.
struct RsaPublicKey {
  WORD bits = 0;
  std::vector<std::uint8_t> modulus;
  std::vector<std::uint8_t> exponent;
};

// The four verification keys: A (entries of formats 2 and 3), B (format 1),
// C (resource signatures), D (trailers, more than 4088 bits). The built-in keys are
// made by the build; the environment variable VEXA_SIGNATURE_KEYS may name a key
// file that replaces them, one line per key: "<A|B|C|D> <modulus hex> [<exponent hex>]".
struct SignatureKeys {
  RsaPublicKey a, b, c, d;
};
SignatureKeys CurrentSignatureKeys();
bool ParseSignatureKeys(const std::string& text, SignatureKeys& keys);

constexpr int kRsaOk = 0;
constexpr int kRsaDataError = 0x401;
constexpr int kRsaLengthError = 0x406;
int RsaPublicDecrypt(const RsaPublicKey& key, DWORD* expectedLength, const std::uint8_t* signature,
                     DWORD signatureLength, std::uint8_t* output);
int RsaPublicDecrypt4096(const RsaPublicKey& key, DWORD* expectedLength, const std::uint8_t* signature,
                         DWORD signatureLength, std::uint8_t* output);

struct ParsedEntry {
  std::int32_t kind = 0;
  const std::uint8_t* signature = nullptr;
  DWORD signatureLength = 0;
  const std::uint8_t* items = nullptr;
  DWORD itemsLength = 0;
};
bool ParseSignatureEntry(const std::uint8_t* entry, DWORD bufferLength, ParsedEntry& parsed,
                         SignatureCheckResult& fields);
bool IsSignatureExpired(std::uint64_t expiry);

// SHA-256 that a trailer signs: the image up to the trailer's end with the trailer's
// signature bytes (and, in a PE image, its checksum and certificate-directory fields)
// zeroed. False when the image has no trailer. Used by the build's signing tool.
bool ComputeTrailerDigest(ImageSource& file, std::uint8_t digest[32]);
// The 15 bytes in front of the digest in a trailer's signature block.
extern const std::uint8_t kTrailerDigestPrefix[15];

}  // namespace zr
