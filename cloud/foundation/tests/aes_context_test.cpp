#include "foundation/aes_context.h"

#include <gtest/gtest.h>

#include <string>

#include "album_fake.h"

TEST(AesContext, DecryptsCbcWithPaddingAndReportsErrors) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  const std::string iv = "fedcba9876543210";
  const std::string plain = "block bytes of any length";
  const std::string sealed = albumfake::Encrypt(key, iv, plain);
  auto k = reinterpret_cast<const unsigned char*>(key.data());
  auto v = reinterpret_cast<const unsigned char*>(iv.data());
  auto in = reinterpret_cast<const unsigned char*>(sealed.data());
  unsigned char out[64] = {};

  CAesContext aes;
  EXPECT_EQ(aes.Decrypt(in, sealed.size(), out), CAesContext::kNotInitialised);
  ASSERT_EQ(aes.Init(CAesContext::kCbc, CAesContext::kDecrypt, k, 32, v), 0);
  ASSERT_EQ(aes.Decrypt(in, sealed.size(), out), static_cast<int>(plain.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), plain.size()), plain);
  EXPECT_EQ(aes.Decrypt(in, sealed.size() - 1, out), CAesContext::kBadInput);

  std::string wrongKey = key;
  wrongKey[0] = 'X';
  ASSERT_EQ(aes.Init(CAesContext::kCbc, CAesContext::kDecrypt, reinterpret_cast<const unsigned char*>(wrongKey.data()),
                     32, v),
            0);
  EXPECT_LT(aes.Decrypt(in, sealed.size(), out), 0);  // the padding does not check out (or garbage length)

  struct Case {
    int mode, direction;
    size_t keyLength;
    bool withKey;
    int expected;
  };
  const Case cases[] = {
      {3, CAesContext::kDecrypt, 32, true, CAesContext::kBadMode},
      {CAesContext::kCbc, 5, 32, true, CAesContext::kBadDirection},
      {CAesContext::kCbc, CAesContext::kDecrypt, 20, true, CAesContext::kBadKeySize},
      {CAesContext::kCbc, CAesContext::kDecrypt, 32, false, CAesContext::kMissingKey},
      {CAesContext::kEcb, CAesContext::kDecrypt, 16, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aes.Init(static_cast<CAesContext::Mode>(c.mode), static_cast<CAesContext::Direction>(c.direction),
                       c.withKey ? k : nullptr, c.keyLength, v),
              c.expected);
  }
  ASSERT_EQ(aes.Init(CAesContext::kCbc, CAesContext::kEncrypt, k, 32, v), 0);
  EXPECT_EQ(aes.Decrypt(in, sealed.size(), out), CAesContext::kNotForDecryption);
}

TEST(AesContext, EncryptsWithPaddingInPlaceOrNotAndOnlyWhenSetUpForIt) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  const std::string iv = "fedcba9876543210";
  auto k = reinterpret_cast<const unsigned char*>(key.data());
  auto v = reinterpret_cast<const unsigned char*>(iv.data());
  for (size_t length : {1u, 15u, 16u, 17u, 100u}) {
    const std::string plain(length, 'p');
    const std::string expected = albumfake::Encrypt(key, iv, plain);
    ASSERT_EQ(expected.size(), length / 16 * 16 + 16);
    CAesContext aes;
    ASSERT_EQ(aes.Init(CAesContext::kCbc, CAesContext::kEncrypt, k, 32, v), 0);
    std::string out(expected.size(), '\0');
    ASSERT_EQ(aes.Encrypt(reinterpret_cast<const unsigned char*>(plain.data()), length,
                          reinterpret_cast<unsigned char*>(out.data())),
              static_cast<int>(expected.size()))
        << length;
    EXPECT_EQ(out, expected) << length;
    std::string inPlace = plain;
    inPlace.resize(expected.size());
    auto* buffer = reinterpret_cast<unsigned char*>(inPlace.data());
    ASSERT_EQ(aes.Encrypt(buffer, length, buffer), static_cast<int>(expected.size()));
    EXPECT_EQ(inPlace, expected) << length;
  }
  CAesContext aes;
  unsigned char in[16] = {}, out[32] = {};
  EXPECT_EQ(aes.Encrypt(in, 16, out), CAesContext::kNotInitialised);
  ASSERT_EQ(aes.Init(CAesContext::kCbc, CAesContext::kDecrypt, k, 32, v), 0);
  EXPECT_EQ(aes.Encrypt(in, 16, out), CAesContext::kBadDirection);
  ASSERT_EQ(aes.Init(CAesContext::kEcb, CAesContext::kEncrypt, k, 16, nullptr), 0);
  EXPECT_EQ(aes.Encrypt(in, 0, out), CAesContext::kBadInput);
}
