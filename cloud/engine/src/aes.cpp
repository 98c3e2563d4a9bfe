/*
 * Encrypts and decrypts whole padded buffers with a key and IV kept in the object. Init must
 * succeed first and fixes one direction; PadEncrypt and PadDecrypt check that state, then share
 * Run, which does the work in a temporary CAesContext.
 */
#include "engine/aes.h"

#include "foundation/aes_context.h"

#include <openssl/crypto.h>

#include <cstring>

namespace engine {

// A plain memset just before the object's end could be optimised away; OPENSSL_cleanse is not.
CAesCipher::~CAesCipher() { OPENSSL_cleanse(key_, sizeof key_); }

int CAesCipher::Init(int mode, int direction, const unsigned char* key, int keyLengthCode, const unsigned char* iv) {
  // Not ready until every check passes, so a failed Init also disables a cipher that was ready
  // before.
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

// Each call starts again from the stored IV, so nothing chains between calls. Any mode but ECB
// runs as CBC here, hence callers must turn kCfb away first.
int CAesCipher::Run(bool encrypt, const unsigned char* input, int length, unsigned char* output) {
  CAesContext aes;
  int result = aes.Init(mode_ == kEcb ? CAesContext::kEcb : CAesContext::kCbc,
                        encrypt ? CAesContext::kEncrypt : CAesContext::kDecrypt, key_, static_cast<size_t>(keyBytes_),
                        iv_);
  if (result == 0)
    result = encrypt ? aes.Encrypt(input, static_cast<size_t>(length), output)
                     : aes.Decrypt(input, static_cast<size_t>(length), output);
  if (result == CAesContext::kBadInput) return kErrCorrupt;
  return result < 0 ? kErrNotReady : result;
}

int CAesCipher::PadEncrypt(const unsigned char* input, int length, unsigned char* output) {
  if (state_ != 0 || direction_ != kEncrypt) return kErrNotReady;
  if (mode_ == kCfb) return kErrMode;
  if (input == nullptr || length <= 0) return 0;
  return Run(true, input, length, output);
}

int CAesCipher::PadDecrypt(const unsigned char* input, int length, unsigned char* output) {
  if (state_ != 0) return kErrNotReady;
  if (direction_ != kDecrypt) return kErrWrongDirection;
  if (mode_ == kCfb) return kErrMode;
  if (input == nullptr || length <= 0) return 0;
  // CBC and ECB ciphertext is whole 16-byte blocks: 32 passes, 20 leaves 4 over and is refused.
  if (length % 16 != 0) return kErrCorrupt;
  // A pad of 0, one above 16 or one whose bytes differ is no padding that was written.
  return Run(false, input, length, output);
}

}  // namespace engine
