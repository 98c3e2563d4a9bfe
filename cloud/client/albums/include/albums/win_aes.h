// AES in CBC mode through the CryptoAPI layer, for encryption only: a provider context from
// a key container (a temporary one, deleted again, when no name is given), a plain-text key
// with its IV, and encryption with PKCS#5 padding. Failures are raised inside as
// WinAESException and reach the caller as false unless ThrowOnError asks for exceptions.
#pragma once
#include <cstddef>
#include <exception>
#include <string>

#include "win/wincrypt.h"

namespace skydesk {

class WinAESException : public std::exception {
 public:
  explicit WinAESException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class WinAES {
 public:
  enum Flags : unsigned {
    AllowNewKeySet = 1,
    DeleteKeySetOnClose = 8,
    ThrowOnError = 0x10,
  };

  // Null container: "Temporary - OK to Delete", deleted when the object goes.
  WinAES(const wchar_t* container, unsigned flags);
  virtual ~WinAES();
  WinAES(const WinAES&) = delete;
  WinAES& operator=(const WinAES&) = delete;

  bool AcquireContext(const wchar_t* container);
  bool SetKeyWithIv(const unsigned char* key, size_t keyLength, const unsigned char* iv, size_t ivLength);
  bool SetKey(const unsigned char* key, size_t keyLength);
  bool SetIv(const unsigned char* iv, size_t ivLength);
  // (plain length / 16 + 1) * 16: a whole block more even for a multiple of 16.
  static size_t MaxCipherLen(size_t plainLength) { return (plainLength / 16 + 1) * 16; }
  // In place: `buffer` holds `dataLength` bytes and has room for MaxCipherLen of them.
  bool Encrypt(unsigned char* buffer, size_t bufferSize, size_t dataLength, size_t& outLength);
  // Copies the plain text into `cipher` (capacity `cipherLength`) and encrypts it there.
  bool Encrypt(const unsigned char* plain, size_t plainLength, unsigned char* cipher, size_t& cipherLength);
  // A new array (free it with delete[]) with the cipher text.
  bool EncryptToNew(const unsigned char* plain, size_t plainLength, unsigned char*& out, size_t& outLength);
  static const char* ErrorName(DWORD code);

  int ProviderIndex() const { return providerIndex_; }

 private:
  // Raises the exception; answers false when the caller did not ask for exceptions.
  bool Fail(const std::string& message);
  void DestroyKey();

  HCRYPTPROV provider_ = 0;
  HCRYPTKEY key_ = 0;
  std::wstring container_;
  bool ivSet_ = false;
  unsigned flags_ = 0;
  int providerIndex_ = -1;
};

}  // namespace skydesk
