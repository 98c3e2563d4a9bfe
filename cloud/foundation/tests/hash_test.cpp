#include "foundation/hash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {
CString Digest(const std::string& text, int kind) { return Md5Text(text.data(), text.size(), kind); }
}  // namespace

TEST(Hash, Md5MatchesTheReferenceSuite) {
  const std::pair<const char*, const wchar_t*> cases[] = {
      {"", L"d41d8cd98f00b204e9800998ecf8427e"},
      {"a", L"0cc175b9c0f1b6a831c399e269772661"},
      {"abc", L"900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", L"f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", L"c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", L"d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       L"57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(Digest(text, 0), want) << text;
}

TEST(Hash, Sha1MatchesTheReferenceSuiteForAnyNonZeroKind) {
  EXPECT_EQ(Digest("abc", 1), L"a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 7),
            L"84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(Digest("", -1), L"da39a3ee5e6b4b0d3255bfef95601890afd80709");
  CHash million(1);
  std::string chunk(1000, 'a');
  for (int i = 0; i < 1000; ++i) million.Update(chunk.data(), chunk.size());
  EXPECT_EQ(million.FinalHex(), L"34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Hash, PiecewiseFeedingGivesTheSameDigestAndLeavesTheBufferAlone) {
  std::vector<unsigned char> data(10000);
  std::mt19937 rng(42);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  const std::vector<unsigned char> original = data;
  for (int kind : {0, 1}) {
    CString whole = Md5Text(data.data(), data.size(), kind);
    CHash pieces(kind);
    size_t pos = 0;
    for (size_t step : {1u, 63u, 64u, 65u, 127u, 1000u, 0u, 4096u}) {
      pieces.Update(data.data() + pos, step);
      pos += step;
    }
    pieces.Update(data.data() + pos, data.size() - pos);
    EXPECT_EQ(pieces.FinalHex(), whole);
    EXPECT_EQ(data, original);
  }
}

TEST(Hash, ContextIsReusableAfterFinal) {
  Md5Context ctx;
  unsigned char first[16], second[16];
  ctx.Update("abc", 3);
  ctx.Final(first);
  ctx.Update("abc", 3);
  ctx.Final(second);
  EXPECT_EQ(BytesToHex(first, 16), BytesToHex(second, 16));
  EXPECT_EQ(BytesToHex(first, 16), L"900150983cd24fb0d6963f7d28e17f72");
}

TEST(Hash, BytesToHexIsLowerCaseInBufferOrder) {
  const unsigned char bytes[] = {0x00, 0x0A, 0xFF, 0x5c};
  EXPECT_EQ(BytesToHex(bytes, 4), L"000aff5c");
  EXPECT_EQ(BytesToHex(bytes, 0), L"");
}

TEST(Hash, Crc32MatchesTheIeeeCheckValue) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}
