#include "engine/aes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

namespace engine {

namespace {

const EVP_CIPHER* CipherFor(int mode, int keyBytes) {
  if (mode == CAesCipher::kEcb)
    return keyBytes == 16 ? EVP_aes_128_ecb() : keyBytes == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
  return keyBytes == 16 ? EVP_aes_128_cbc() : keyBytes == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
}

}  // namespace

CAesCipher::~CAesCipher() { OPENSSL_cleanse(key_, sizeof key_); }

int CAesCipher::Init(int mode, int direction, const unsigned char* key, int keyLengthCode, const unsigned char* iv) {
  state_ = 1;
  if (mode < 0 || mode > 2) return kErrMode;
  if (direction != kEncrypt && direction != kDecrypt) return kErrDirection;
  mode_ = mode;
  direction_ = direction;
  if (iv)
    std::memcpy(iv_, iv, 16);
  else
    std::memset(iv_, 0, 16);
  switch (keyLengthCode) {
    case kKey128: keyBytes_ = 16; break;
    case kKey192: keyBytes_ = 24; break;
    case kKey256: keyBytes_ = 32; break;
    default: return kErrKeyLength;
  }
  if (key == nullptr) return kErrNoKey;
  std::memcpy(key_, key, static_cast<size_t>(keyBytes_));
  state_ = 0;
  return 0;
}

int CAesCipher::Run(bool encrypt, const unsigned char* input, int length, unsigned char* output) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return kErrNotReady;
  int done = 0;
  bool ok = EVP_CipherInit_ex(ctx, CipherFor(mode_, keyBytes_), nullptr, key_, mode_ == kCbc ? iv_ : nullptr,
                              encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
  int produced = 0;
  if (ok && length > 0) ok = EVP_CipherUpdate(ctx, output, &produced, input, length) == 1;
  done = produced;
  EVP_CIPHER_CTX_free(ctx);
  return ok ? done : kErrNotReady;
}

int CAesCipher::PadEncrypt(const unsigned char* input, int length, unsigned char* output) {
  if (state_ != 0 || direction_ != kEncrypt) return kErrNotReady;
  if (mode_ == kCfb) return kErrMode;
  if (input == nullptr || length <= 0) return 0;
  const int full = length & ~15;
  const int rest = length - full;
  const unsigned char pad = static_cast<unsigned char>(16 - rest);
  // The padded last block is built in the output buffer itself, behind the full blocks, so
  // one pass over the whole chain encrypts it (in place is allowed for whole blocks).
  if (full > 0) std::memmove(output, input, static_cast<size_t>(full));
  std::memcpy(output + full, input + full, static_cast<size_t>(rest));
  std::memset(output + full + rest, pad, pad);
  const int total = full + 16;
  int result = Run(true, output, total, output);
  return result < 0 ? result : total;
}

int CAesCipher::PadDecrypt(const unsigned char* input, int length, unsigned char* output) {
  if (state_ != 0) return kErrNotReady;
  if (direction_ != kDecrypt) return kErrWrongDirection;
  if (mode_ == kCfb) return kErrMode;
  if (input == nullptr || length <= 0) return 0;
  if (length % 16 != 0) return kErrCorrupt;
  int result = Run(false, input, length, output);
  if (result < 0) return result;
  const unsigned char pad = output[length - 1];
  // A pad of 0 is no padding at all and a pad above 16 cannot have been written.
  if (pad == 0 || pad > 16) return kErrCorrupt;
  for (int i = length - pad; i < length; ++i)
    if (output[i] != pad) return kErrCorrupt;
  return length - pad;
}

}  // namespace engine
