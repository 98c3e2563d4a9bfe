#include "foundation/aes_context.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>

CAesContext::~CAesContext() {
  if (!key_.empty()) OPENSSL_cleanse(key_.data(), key_.size());
  OPENSSL_cleanse(iv_, sizeof(iv_));
}

int CAesContext::Init(Mode mode, Direction direction, const unsigned char* key, size_t keyLength,
                      const unsigned char* iv) {
  initialised_ = false;
  if (mode != kEcb && mode != kCbc) return kBadMode;
  if (direction != kEncrypt && direction != kDecrypt) return kBadDirection;
  if (keyLength != 16 && keyLength != 24 && keyLength != 32) return kBadKeySize;
  if (key == nullptr || (mode == kCbc && iv == nullptr)) return kMissingKey;
  mode_ = mode;
  direction_ = direction;
  if (!key_.empty()) OPENSSL_cleanse(key_.data(), key_.size());
  key_.assign(key, key + keyLength);
  if (iv) std::memcpy(iv_, iv, sizeof(iv_));
  initialised_ = true;
  return 0;
}

int CAesContext::Run(bool encrypt, const unsigned char* in, size_t length, unsigned char* out) {
  const EVP_CIPHER* cipher = nullptr;
  switch (key_.size()) {
    case 16: cipher = mode_ == kCbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb(); break;
    case 24: cipher = mode_ == kCbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb(); break;
    default: cipher = mode_ == kCbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb(); break;
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key_.data(), mode_ == kCbc ? iv_ : nullptr,
                                encrypt ? 1 : 0) != 1)
    return kNotInitialised;
  int produced = 0;
  int last = 0;
  if (EVP_CipherUpdate(ctx.get(), out, &produced, in, static_cast<int>(length)) != 1) return kBadInput;
  if (EVP_CipherFinal_ex(ctx.get(), out + produced, &last) != 1) return kBadInput;
  return produced + last;
}

int CAesContext::Decrypt(const unsigned char* in, size_t length, unsigned char* out) {
  if (!initialised_) return kNotInitialised;
  if (direction_ != kDecrypt) return kNotForDecryption;
  if (in == nullptr || out == nullptr || length == 0 || length % 16 != 0 || length > 0x7FFFFFF0u) return kBadInput;
  return Run(false, in, length, out);
}

int CAesContext::Encrypt(const unsigned char* in, size_t length, unsigned char* out) {
  if (!initialised_) return kNotInitialised;
  if (direction_ != kEncrypt) return kBadDirection;
  if (in == nullptr || out == nullptr || length == 0 || length > 0x7FFFFFE0u) return kBadInput;
  return Run(true, in, length, out);
}
