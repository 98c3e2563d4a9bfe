#include "module_signer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "public/zr_cert.h"
#include "public/zr_image.h"

namespace modsign {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

bool IsTrailerAt(const std::vector<std::uint8_t>& image, size_t offset) {
  return offset + zr::kTrailerSize <= image.size() && std::memcmp(&image[offset], "olWc", 4) == 0 &&
         std::memcmp(&image[offset + 660], "=82b", 4) == 0;
}

// Offset of the certificate directory entry of a PE image, 0 for any other file.
size_t SecurityEntryOffset(const std::vector<std::uint8_t>& image) {
  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') return 0;
  size_t pe = Le32(&image[60]);
  if (pe + 24 + 2 > image.size() || std::memcmp(&image[pe], "PE\0\0", 4) != 0) return 0;
  bool plus = image[pe + 24] == 0x0B && image[pe + 25] == 0x02;
  size_t entry = pe + (plus ? 168 : 152);
  return entry + 8 <= image.size() ? entry : 0;
}

}  // namespace

EVP_PKEY* LoadPrivateKey(const std::string& pemPath) {
  FILE* f = std::fopen(pemPath.c_str(), "rb");
  if (!f) return nullptr;
  EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return key;
}

bool RsaSignRaw(EVP_PKEY* key, const std::uint8_t* data, size_t size, std::vector<std::uint8_t>& signature) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  bool ok = ctx && EVP_PKEY_sign_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1;
  size_t length = 0;
  ok = ok && EVP_PKEY_sign(ctx, nullptr, &length, data, size) == 1;
  if (ok) {
    signature.resize(length);
    ok = EVP_PKEY_sign(ctx, signature.data(), &length, data, size) == 1;
    signature.resize(length);
  }
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

bool SignTrailer(std::vector<std::uint8_t>& image, EVP_PKEY* key, std::string* error) {
  if (!key || EVP_PKEY_get_bits(key) != 4096) return Fail(error, "the trailer key must have 4096 bits");
  const size_t security = SecurityEntryOffset(image);
  std::uint32_t tableOffset = security ? Le32(&image[security]) : 0;
  std::uint32_t tableSize = security ? Le32(&image[security + 4]) : 0;
  if (tableOffset == 0 || tableSize == 0) tableOffset = tableSize = 0;
  if (tableSize && static_cast<size_t>(tableOffset) + tableSize != image.size())
    return Fail(error, "the certificate table is not at the end of the image");
  size_t at = tableSize ? tableOffset : image.size();
  if (at >= zr::kTrailerSize && IsTrailerAt(image, at - zr::kTrailerSize)) {
    at -= zr::kTrailerSize;
    image.erase(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + zr::kTrailerSize));
  }
  std::uint8_t trailer[zr::kTrailerSize] = {};
  std::memcpy(trailer, "olWc", 4);
  trailer[132] = 1;
  std::memcpy(trailer + 660, "=82b", 4);
  image.insert(image.begin() + static_cast<long>(at), trailer, trailer + zr::kTrailerSize);
  if (tableSize) PutLe32(&image[security], static_cast<std::uint32_t>(at + zr::kTrailerSize));

  std::uint8_t block[47];
  std::memcpy(block, zr::kTrailerDigestPrefix, 15);
  auto source = zr::MakeMemorySource(image.data(), image.size());
  if (!zr::ComputeTrailerDigest(*source, block + 15)) return Fail(error, "the image cannot be read");
  std::vector<std::uint8_t> signature;
  if (!RsaSignRaw(key, block, sizeof block, signature) || signature.size() != 512)
    return Fail(error, "signing failed");
  std::memcpy(&image[at + 144], signature.data(), 512);
  return true;
}

bool SignFile(const std::string& path, EVP_PKEY* key, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open the file");
  std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  if (!SignTrailer(image, key, error)) return false;
  std::string temp = path + ".signing";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) return Fail(error, "cannot write the file");
  }
  std::error_code ec;
  std::filesystem::permissions(temp, std::filesystem::status(path, ec).permissions(), ec);
  if (std::rename(temp.c_str(), path.c_str()) != 0) return Fail(error, "cannot replace the file");
  return true;
}

}  // namespace modsign
