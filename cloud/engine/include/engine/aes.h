// AES in ECB or CBC mode with PKCS#7 padding, as transfer blocks use it (AES-256-CBC with
// the transfer key and IV of the login). The IV is the first chaining value of every call.
#pragma once
#include <cstdint>

namespace engine {

class CAesCipher {
 public:
  enum Mode { kEcb = 0, kCbc = 1, kCfb = 2 };
  enum Direction { kEncrypt = 0, kDecrypt = 1 };
  enum KeyLength { kKey128 = 0, kKey192 = 1, kKey256 = 2 };
  enum Error {
    kErrMode = -1,
    kErrDirection = -2,
    kErrKeyLength = -3,
    kErrNoKey = -4,
    kErrNotReady = -5,
    kErrWrongDirection = -6,
    kErrCorrupt = -7,
  };

  CAesCipher() = default;
  ~CAesCipher();
  CAesCipher(const CAesCipher&) = delete;
  CAesCipher& operator=(const CAesCipher&) = delete;

  // 0 or an error code; a cipher that failed stays not ready.
  int Init(int mode, int direction, const unsigned char* key, int keyLengthCode, const unsigned char* iv);
  // Output holds (length rounded down to 16) + 16 bytes. Returns the output length, 0 for
  // no input, or an error code.
  int PadEncrypt(const unsigned char* input, int length, unsigned char* output);
  // Output holds length bytes. Returns the plain length, 0 for no input, or an error code.
  int PadDecrypt(const unsigned char* input, int length, unsigned char* output);

 private:
  // Runs the whole message through the foundation cipher, padding included.
  int Run(bool encrypt, const unsigned char* input, int length, unsigned char* output);

  int state_ = 1;  // 1 not ready, 0 ready
  int mode_ = 0;
  int direction_ = 0;
  int keyBytes_ = 0;
  unsigned char iv_[16] = {};
  unsigned char key_[32] = {};
};

}  // namespace engine
