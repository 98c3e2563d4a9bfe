// CryptoAPI AES: key containers, key import, CBC with PKCS#5 padding against a published
// vector, and the errors callers check.
#include "win/wincrypt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "win/error.h"
#include "win/wininet.h"

namespace {

// Reads two digits at a time: "2b7e" gives 0x2B, 0x7E. An odd last digit is dropped, and a pair
// that does not start as a hex number makes std::stoi throw.
std::vector<BYTE> Hex(const char* text) {
  std::vector<BYTE> out;
  for (size_t i = 0; text[i] && text[i + 1]; i += 2) out.push_back(static_cast<BYTE>(std::stoi(std::string(text + i, 2), nullptr, 16)));
  return out;
}

// Builds the plain key blob that CryptImportKey expects: header, 4-byte key length, then the key
// bytes. A refused key gives 0, and the caller then reads the reason from GetLastError.
HCRYPTKEY Import(HCRYPTPROV provider, const std::vector<BYTE>& key, ALG_ID alg) {
  std::vector<BYTE> blob(sizeof(BLOBHEADER) + 4 + key.size());
  BLOBHEADER header{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, alg};
  std::memcpy(blob.data(), &header, sizeof header);
  const DWORD length = static_cast<DWORD>(key.size());
  std::memcpy(blob.data() + sizeof header, &length, 4);
  std::memcpy(blob.data() + sizeof header + 4, key.data(), key.size());
  HCRYPTKEY handle = 0;
  if (!CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &handle)) return 0;
  return handle;
}

}  // namespace

TEST(WinCrypt, ContainersAreMadeFoundAndDeleted) {
  HCRYPTPROV p = 0;
  // Without CRYPT_NEWKEYSET a named container is opened but not made, so this needs the name to be
  // free. That is why the test deletes the container at its end.
  EXPECT_FALSE(CryptAcquireContextW(&p, L"wincrypt-test", nullptr, PROV_RSA_AES, 0));
  EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
  ASSERT_TRUE(CryptAcquireContextW(&p, L"wincrypt-test", nullptr, PROV_RSA_AES, CRYPT_NEWKEYSET));
  HCRYPTPROV again = 0;
  EXPECT_FALSE(CryptAcquireContextW(&again, L"wincrypt-test", nullptr, PROV_RSA_AES, CRYPT_NEWKEYSET));
  EXPECT_EQ(GetLastError(), NTE_EXISTS);
  ASSERT_TRUE(CryptAcquireContextW(&again, L"wincrypt-test", nullptr, PROV_RSA_AES, 0));
  EXPECT_TRUE(CryptReleaseContext(again, 0));
  EXPECT_TRUE(CryptReleaseContext(p, 0));
  HCRYPTPROV gone = 0;
  // Deleting yields no usable context, so there is nothing to release after this call.
  EXPECT_TRUE(CryptAcquireContextW(&gone, L"wincrypt-test", nullptr, PROV_RSA_AES, CRYPT_DELETEKEYSET));
  EXPECT_FALSE(CryptAcquireContextW(&gone, L"wincrypt-test", nullptr, PROV_RSA_AES, 0));
  EXPECT_FALSE(CryptAcquireContextW(&gone, nullptr, nullptr, 1, CRYPT_VERIFYCONTEXT));
  EXPECT_EQ(GetLastError(), NTE_BAD_PROV_TYPE);
}

TEST(WinCrypt, CbcEncryptionMatchesThePublishedVectorAndPadsTheLastBlock) {
  HCRYPTPROV p = 0;
  // A CRYPT_VERIFYCONTEXT context has no named container, so this test leaves nothing behind to
  // delete.
  ASSERT_TRUE(CryptAcquireContextW(&p, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
  const HCRYPTKEY key = Import(p, Hex("2b7e151628aed2a6abf7158809cf4f3c"), CALG_AES_128);
  ASSERT_NE(key, 0u);
  const DWORD cbc = CRYPT_MODE_CBC;
  ASSERT_TRUE(CryptSetKeyParam(key, KP_MODE, reinterpret_cast<const BYTE*>(&cbc), 0));
  const auto iv = Hex("000102030405060708090a0b0c0d0e0f");
  ASSERT_TRUE(CryptSetKeyParam(key, KP_IV, iv.data(), 0));
  auto data = Hex("6bc1bee22e409f96e93d7e117393172a");
  DWORD length = 16;
  EXPECT_FALSE(CryptEncrypt(key, 0, TRUE, 0, data.data(), &length, 16));  // no room for the padding
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  // The input already fills a block, so the padding takes a whole further one: 16 + 16 = 32.
  EXPECT_EQ(length, 32u);
  data.resize(32);
  // The length is both input and output. The failed call left 32 in it, which would now be taken
  // as the plaintext size.
  length = 16;
  ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, data.data(), &length, 32));
  ASSERT_EQ(length, 32u);
  // The buffer was used for the failed call too, so this match also shows that the call left the
  // plaintext alone. The second block is encrypted padding and is checked here by length alone.
  EXPECT_EQ(std::vector<BYTE>(data.begin(), data.begin() + 16), Hex("7649abac8119b246cee98e9b12e9197d"));
  // After a final block the chaining starts again from the IV: the same input, the same output.
  auto second = Hex("6bc1bee22e409f96e93d7e117393172a");
  second.resize(32);
  length = 16;
  ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, second.data(), &length, 32));
  EXPECT_EQ(second, data);
  EXPECT_TRUE(CryptDestroyKey(key));
  EXPECT_FALSE(CryptEncrypt(key, 0, TRUE, 0, data.data(), &length, 32));
  EXPECT_EQ(GetLastError(), NTE_BAD_KEY);
  // Four bytes are too few for AES-128, which needs a 16-byte key.
  EXPECT_EQ(Import(p, Hex("2b7e1516"), CALG_AES_128), 0u);
  EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
  EXPECT_TRUE(CryptReleaseContext(p, 0));
}

TEST(WinInet, AnAddressThatIsNotHttpIsRefused) {
  HINTERNET session = InternetOpenW(L"test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(InternetOpenUrlW(session, L"file:///etc/passwd", nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
  DWORD ms = 2000;
  EXPECT_TRUE(InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms));
  // Same buffer and size as the accepted call above, so the option number alone causes the
  // refusal.
  EXPECT_FALSE(InternetSetOptionW(session, 99, &ms, sizeof ms));
  EXPECT_TRUE(InternetCloseHandle(session));
}
