#include "foundation/aes_context.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

int CAesContext::Init(Mode mode, Direction direction, const unsigned char* key, size_t keyLength,
                      const unsigned char* iv) {
  initialised_ = false;
  if (mode != kEcb && mode != kCbc) return kBadMode;
  if (direction != kEncrypt && direction != kDecrypt) return kBadDirection;
  if (keyLength != 16 && keyLength != 24 && keyLength != 32) return kBadKeySize;
  if (key == nullptr || (mode == kCbc && iv == nullptr)) return kMissingKey;
  mode_ = mode;
  direction_ = direction;
  key_.assign(key, key + keyLength);
  if (iv) std::memcpy(iv_, iv, sizeof(iv_));
  initialised_ = true;
  return 0;
}

int CAesContext::Decrypt(const unsigned char* in, size_t length, unsigned char* out) {
  if (!initialised_) return kNotInitialised;
  if (direction_ != kDecrypt) return kNotForDecryption;
  if (in == nullptr || out == nullptr || length == 0 || length % 16 != 0 || length > 0x7FFFFFF0u) return kBadInput;
  const EVP_CIPHER* cipher = nullptr;
  switch (key_.size()) {
    case 16: cipher = mode_ == kCbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb(); break;
    case 24: cipher = mode_ == kCbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb(); break;
    default: cipher = mode_ == kCbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb(); break;
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key_.data(), mode_ == kCbc ? iv_ : nullptr) != 1)
    return kNotInitialised;
  int produced = 0;
  int last = 0;
  if (EVP_DecryptUpdate(ctx.get(), out, &produced, in, static_cast<int>(length)) != 1) return kBadInput;
  if (EVP_DecryptFinal_ex(ctx.get(), out + produced, &last) != 1) return kBadInput;
  return produced + last;
}
