/*
 * Pins the engine's digests and AES cipher to known values, then checks encryption and decryption
 * against each other. The expected file hash is rebuilt from HashBuffer results, block by block.
 * The cipher cases share one key and one IV, decoded from hex text at start-up, and give each
 * direction its own CAesCipher, because Init ties an object to a mode and a direction.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/aes.h"
#include "engine/hash.h"
#include "temp_dir.h"
#include "win/text.h"

using namespace engine;

namespace {

std::wstring Sha1(const std::string& bytes) { return HashBuffer(bytes.data(), bytes.size(), kHashSha1); }

TEST(Hash, DigestsAreLowerCaseHex) {
  EXPECT_EQ(HashBuffer("abc", 3, kHashMd5), L"900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(HashBuffer("abc", 3, kHashSha1), L"a9993e364706816aba3e25717850c26c9cd0d89d");
  // The leading zero of a small byte must stay, or two different byte strings could give the same
  // text.
  EXPECT_EQ(HashToHex("\x01\xAB", 2), L"01ab");
}

// Each block of kBlockSize bytes is hashed to hex text, the texts are joined, and the SHA-1 of
// that is the file's hash. So "hello" gives the hash of its hash, and a block plus "z" hashes 80
// characters. A file of exactly one block adds no empty second block, and an empty file hashes the
// empty text.
TEST(Hash, FileHashIsTheSha1OfTheBlockHashTexts) {
  TempDir dir;
  const std::string block(kBlockSize, 'q');
  struct Case {
    std::string content;
    std::string blockTexts;
  } cases[] = {
      {"", ""},
      {"hello", win::WideToUtf8(Sha1("hello"))},
      {block, win::WideToUtf8(Sha1(block))},
      {block + "z", win::WideToUtf8(Sha1(block)) + win::WideToUtf8(Sha1("z"))},
  };
  for (const Case& c : cases) {
    TempDir::Write(dir.Path("f"), c.content);
    EXPECT_EQ(HashFileBlocks(dir.Wide("f")), Sha1(c.blockTexts)) << c.content.size();
  }
  // The empty string marks a file that cannot be read; an empty file still has a digest.
  EXPECT_EQ(HashFileBlocks(dir.Wide("missing")), L"");
}

// Takes two digits per byte; an odd last digit is dropped, so "abc" gives the single byte 0xab.
std::vector<unsigned char> Hex(const char* text) {
  std::vector<unsigned char> out;
  for (size_t i = 0; text[i] && text[i + 1]; i += 2) out.push_back(static_cast<unsigned char>(std::stoi(std::string(text + i, 2), nullptr, 16)));
  return out;
}

// Init gets bare pointers without lengths, so the key must really hold 32 bytes for kKey256 and
// the IV the 16 bytes of one block.
const std::vector<unsigned char> kKey = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::vector<unsigned char> kIv = Hex("000102030405060708090a0b0c0d0e0f");

TEST(Aes, Cbc256MatchesThePublishedVectorAndRoundTrips) {
  const std::vector<unsigned char> plain = Hex("6bc1bee22e409f96e93d7e117393172a");
  CAesCipher enc;
  ASSERT_EQ(enc.Init(CAesCipher::kCbc, CAesCipher::kEncrypt, kKey.data(), CAesCipher::kKey256, kIv.data()), 0);
  unsigned char out[64] = {};
  // A plain text that ends on a block boundary gets a whole block of padding, hence 32 bytes from
  // 16. The published vector has no padding, so only the first block is compared with it.
  ASSERT_EQ(enc.PadEncrypt(plain.data(), 16, out), 32);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 16), Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
  unsigned char again[64] = {};
  ASSERT_EQ(enc.PadEncrypt(plain.data(), 16, again), 32);
  EXPECT_EQ(std::memcmp(out, again, 32), 0);  // the IV is not advanced

  CAesCipher dec;
  ASSERT_EQ(dec.Init(CAesCipher::kCbc, CAesCipher::kDecrypt, kKey.data(), CAesCipher::kKey256, kIv.data()), 0);
  unsigned char back[64] = {};
  ASSERT_EQ(dec.PadDecrypt(out, 32, back), 16);
  EXPECT_EQ(std::vector<unsigned char>(back, back + 16), plain);
}

TEST(Aes, PaddingLengthsAndRoundTripsInBothModes) {
  for (int mode : {CAesCipher::kEcb, CAesCipher::kCbc}) {
    for (int length : {1, 15, 16, 17, 1000, 1024, static_cast<int>(kBlockSize)}) {
      std::vector<unsigned char> plain(static_cast<size_t>(length));
      for (int i = 0; i < length; ++i) plain[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 7);
      CAesCipher enc, dec;
      ASSERT_EQ(enc.Init(mode, 0, kKey.data(), CAesCipher::kKey256, kIv.data()), 0);
      ASSERT_EQ(dec.Init(mode, 1, kKey.data(), CAesCipher::kKey256, kIv.data()), 0);
      std::vector<unsigned char> cipher(static_cast<size_t>(length) + 64), back(static_cast<size_t>(length) + 64);
      const int n = enc.PadEncrypt(plain.data(), length, cipher.data());
      // Padding adds 1 to 16 bytes: 15 becomes 16, while 16 and 17 both become 32. The output
      // buffer must have room for that growth.
      EXPECT_EQ(n, (length / 16) * 16 + 16) << mode << " " << length;
      ASSERT_EQ(dec.PadDecrypt(cipher.data(), n, back.data()), length) << mode << " " << length;
      EXPECT_EQ(std::vector<unsigned char>(back.begin(), back.begin() + length), plain);
    }
  }
}

TEST(Aes, ErrorsAndCorruptInput) {
  CAesCipher enc, dec, none;
  unsigned char buf[64] = {};
  unsigned char out[64] = {};
  // Each of these calls has one bad argument and must name it by its own code. The object stays
  // unready, which the PadEncrypt after them confirms.
  EXPECT_EQ(none.Init(3, 0, kKey.data(), 2, nullptr), CAesCipher::kErrMode);
  EXPECT_EQ(none.Init(1, 2, kKey.data(), 2, nullptr), CAesCipher::kErrDirection);
  EXPECT_EQ(none.Init(1, 0, kKey.data(), 3, nullptr), CAesCipher::kErrKeyLength);
  EXPECT_EQ(none.Init(1, 0, nullptr, 2, nullptr), CAesCipher::kErrNoKey);
  EXPECT_EQ(none.PadEncrypt(buf, 16, out), CAesCipher::kErrNotReady);

  ASSERT_EQ(enc.Init(1, 0, kKey.data(), 2, kIv.data()), 0);
  ASSERT_EQ(dec.Init(1, 1, kKey.data(), 2, kIv.data()), 0);
  // Empty input produces nothing at all, not a lone padding block.
  EXPECT_EQ(enc.PadEncrypt(buf, 0, out), 0);
  // The two misuses report differently: decrypting with an encryptor is a wrong direction, while
  // encrypting with a decryptor counts as not ready.
  EXPECT_EQ(enc.PadDecrypt(buf, 16, out), CAesCipher::kErrWrongDirection);
  EXPECT_EQ(dec.PadEncrypt(buf, 16, out), CAesCipher::kErrNotReady);
  // 20 bytes are not a whole number of 16-byte blocks.
  EXPECT_EQ(dec.PadDecrypt(buf, 20, out), CAesCipher::kErrCorrupt);

  // A last plain byte of 17, and one of 0, are no valid padding.
  for (unsigned char last : {static_cast<unsigned char>(17), static_cast<unsigned char>(0)}) {
    unsigned char plain[16] = {};
    plain[15] = last;
    CAesCipher raw;
    ASSERT_EQ(raw.Init(0, 0, kKey.data(), 2, nullptr), 0);
    unsigned char cipher[32] = {};
    ASSERT_EQ(raw.PadEncrypt(plain, 16, cipher), 32);  // first block is the plain block alone (ECB)
    CAesCipher ecbDec;
    ASSERT_EQ(ecbDec.Init(0, 1, kKey.data(), 2, nullptr), 0);
    // Passing 16 of the 32 bytes cuts off the real padding block, so the decryptor takes plain[15]
    // as the padding length, which must lie between 1 and 16.
    EXPECT_EQ(ecbDec.PadDecrypt(cipher, 16, out), CAesCipher::kErrCorrupt) << int(last);
  }
}

}  // namespace
