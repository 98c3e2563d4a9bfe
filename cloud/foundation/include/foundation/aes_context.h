// AES of transferred blocks (ECB or CBC, 128/192/256-bit keys, PKCS#7 padding). Errors are
// negative results; a successful call answers the output length.
#pragma once
#include <cstddef>
#include <vector>

class CAesContext {
 public:
  enum Mode { kEcb = 1, kCbc = 2 };
  enum Direction { kEncrypt = 0, kDecrypt = 1 };
  enum Error {
    kBadMode = -1,
    kBadDirection = -2,
    kBadKeySize = -3,
    kMissingKey = -4,
    kNotInitialised = -5,
    kNotForDecryption = -6,
    kBadInput = -7,
  };

  CAesContext() = default;
  ~CAesContext();
  CAesContext(const CAesContext&) = delete;
  CAesContext& operator=(const CAesContext&) = delete;
  // Key of 16, 24 or 32 bytes; the IV (16 bytes) is used in CBC mode. 0 or an error.
  int Init(Mode mode, Direction direction, const unsigned char* key, size_t keyLength, const unsigned char* iv);
  // Decrypts a whole message: input a non-zero multiple of 16 bytes, valid padding.
  // `out` needs room for `length` bytes.
  int Decrypt(const unsigned char* in, size_t length, unsigned char* out);
  // Encrypts a whole message with padding: input of 1 byte or more; `out` needs room for
  // `length` rounded down to 16, plus 16. `out` may be `in` itself. kBadDirection when the
  // context was set up for decryption.
  int Encrypt(const unsigned char* in, size_t length, unsigned char* out);

 private:
  bool initialised_ = false;
  Mode mode_ = kCbc;
  Direction direction_ = kDecrypt;
  std::vector<unsigned char> key_;
  unsigned char iv_[16] = {};

  int Run(bool encrypt, const unsigned char* in, size_t length, unsigned char* out);
};
