// WinAES: a temporary key container, CBC with PKCS#5 padding, and the exact texts of its
// failures when the caller asks for exceptions.
#include "albums/win_aes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using skydesk::WinAES;
using skydesk::WinAESException;

namespace {

const unsigned char kKey[] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const unsigned char kIv[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Gives back the message of a WinAESException, or an empty string when the call returns normally,
// so a failure that is only reported as false cannot match an expected text. Other exception types
// pass through and fail the test.
std::string Thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const WinAESException& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(WinAES, EncryptsAWholeBlockMoreThanItsInputWithTheTemporaryContainer) {
  WinAES aes(nullptr, WinAES::AllowNewKeySet);
  EXPECT_GE(aes.ProviderIndex(), 0);
  ASSERT_TRUE(aes.SetKeyWithIv(kKey, 16, kIv, 16));
  const unsigned char plain[] = {0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96,
                                 0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};
  unsigned char* cipher = nullptr;
  size_t length = 0;
  ASSERT_TRUE(aes.EncryptToNew(plain, sizeof plain, cipher, length));
  // EncryptToNew leaves the array to its caller; taking it over here frees it with delete[]
  // however the test ends.
  std::unique_ptr<unsigned char[]> owned(cipher);
  // The input fills its block exactly, so the padding takes a whole further block: 16 + 16 = 32.
  EXPECT_EQ(length, 32u);
  EXPECT_EQ(cipher[0], 0x76);  // the published CBC-AES128 vector's first block
  EXPECT_EQ(cipher[15], 0x7d);
  // The bound is the next multiple of 16 above the length, never the length itself: 0 gives 16,
  // while 16 and 17 both give 32.
  EXPECT_EQ(WinAES::MaxCipherLen(0), 16u);
  EXPECT_EQ(WinAES::MaxCipherLen(16), 32u);
  EXPECT_EQ(WinAES::MaxCipherLen(17), 32u);
  EXPECT_STREQ(WinAES::ErrorName(NTE_BAD_KEY), "NTE_BAD_KEY");
  EXPECT_STREQ(WinAES::ErrorName(12345), "Unknown");
}

TEST(WinAES, FailuresSayWhatFailedWhenExceptionsAreAskedFor) {
  WinAES aes(nullptr, WinAES::AllowNewKeySet | WinAES::ThrowOnError);
  // Each of these four calls spoils one argument and keeps the others valid, so the text can name
  // only that one.
  EXPECT_EQ(Thrown([&] { aes.SetKeyWithIv(nullptr, 16, kIv, 16); }), "SetKeyWithIv: Key buffer is not valid");
  EXPECT_EQ(Thrown([&] { aes.SetKeyWithIv(kKey, 15, kIv, 16); }), "SetKeyWithIv: Key size is not valid");
  EXPECT_EQ(Thrown([&] { aes.SetKeyWithIv(kKey, 16, nullptr, 16); }), "SetKeyWithIv: IV buffer is not valid");
  EXPECT_EQ(Thrown([&] { aes.SetKeyWithIv(kKey, 16, kIv, 8); }), "SetKeyWithIv: IV size is not valid");
  // The object still has no key here, because every call before this one failed.
  EXPECT_EQ(Thrown([&] { aes.SetIv(kIv, 16); }), "SetIv: key is not valid");
  unsigned char buffer[32] = {};
  size_t out = 0;
  EXPECT_EQ(Thrown([&] { aes.Encrypt(buffer, sizeof buffer, 16, out); }), "Encrypt(1): Key is not valid");
  ASSERT_TRUE(aes.SetKey(kKey, 16));
  // The same call as before SetKey now gets past the key check and stops at the missing IV, so
  // these steps must stay in this order.
  EXPECT_EQ(Thrown([&] { aes.Encrypt(buffer, sizeof buffer, 16, out); }), "Encrypt(1): IV has not been set");
  ASSERT_TRUE(aes.SetIv(kIv, 16));
  // 16 bytes hold the text, but the padded result needs 32.
  EXPECT_EQ(Thrown([&] { aes.Encrypt(buffer, 16, 16, out); }), "Encrypt(1): Buffer is too small");
  EXPECT_EQ(Thrown([&] { aes.Encrypt(nullptr, 32, 16, out); }), "Encrypt(1): Buffer is NULL");
  size_t cipherLength = 32;
  EXPECT_EQ(Thrown([&] { aes.Encrypt(buffer, 16, buffer + 8, cipherLength); }), "Encrypt(2): Buffers overlap");
  EXPECT_EQ(Thrown([&] { aes.Encrypt(buffer, 16, nullptr, cipherLength); }), "Encrypt(2): Cipher text buffer is not valid");
  // Too small even for the 16 bytes of text, so the call fails before encrypting; the 24 bytes
  // below get past that step and fail in the encryption itself.
  unsigned char small[8];
  size_t smallLength = sizeof small;
  EXPECT_EQ(Thrown([&] { aes.Encrypt(buffer, 16, small, smallLength); }), "Encrypt(2): Unable to prepare plaintext buffer");
  unsigned char room[24];
  size_t roomLength = sizeof room;  // holds the text, not its padding
  EXPECT_EQ(Thrown([&] { aes.Encrypt(buffer, 16, room, roomLength); }),
            "Encrypt(2): Encryption failed - NTE_BUFFER_TOO_SMALL (0x80090028)");

  // Without ThrowOnError the same failures are false.
  WinAES quiet(nullptr, WinAES::AllowNewKeySet);
  EXPECT_FALSE(quiet.SetKeyWithIv(kKey, 15, kIv, 16));
  // No key was stored by the failed call above.
  EXPECT_FALSE(quiet.Encrypt(buffer, sizeof buffer, 16, out));
}
