#include "commands/param_crypt.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/client_secrets.h"
#include "suite_roots.h"
#include "win/registry.h"
#include "win/text.h"

using namespace skydesk;

namespace {

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<unsigned char> Hex(const std::string& hex) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::vector<unsigned char> Encrypt(const std::string& key, const std::vector<unsigned char>& plain) {
  unsigned char* out = nullptr;
  size_t length = 0;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (!DesCbcEncrypt(k, key.size(), k, key.size(), plain.data(), plain.size(), &out, &length)) return {};
  std::unique_ptr<unsigned char[]> owned(out);
  return {out, out + length};
}

// Decrypts with key = iv; "<refused>" when the function says no.
std::string Decrypt(const std::string& key, const std::vector<unsigned char>& cipher) {
  unsigned char* out = nullptr;
  size_t length = 0;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (!DesCbcDecrypt(k, key.size(), k, key.size(), cipher.data(), cipher.size(), &out, &length)) return "<refused>";
  std::unique_ptr<unsigned char[]> owned(out);
  return std::string(reinterpret_cast<char*>(out), length);
}

// A plain text that decrypts to exactly `plain` (no padding added): encrypt, drop the pad block.
std::vector<unsigned char> CipherOfWholeBlocks(const std::string& key, const std::string& plain) {
  std::vector<unsigned char> cipher = Encrypt(key, Bytes(plain));
  cipher.resize(plain.size());
  return cipher;
}

}  // namespace

// The published DES: key 133457799BBCDFF1 turns 0123456789ABCDEF into 85E813540F0AB405. In
// CBC with iv = key, the first plain block is XORed with the key first.
TEST(ParamCrypt, DesIsThePublishedCipherInCbcModeWithTheKeyAsIv) {
  const std::vector<unsigned char> key = Hex("133457799BBCDFF1");
  const std::vector<unsigned char> plain = Hex("1217121E1217121E");  // 0123456789ABCDEF ^ key
  unsigned char* out = nullptr;
  size_t length = 0;
  ASSERT_TRUE(DesCbcEncrypt(key.data(), 8, key.data(), 8, plain.data(), plain.size(), &out, &length));
  std::unique_ptr<unsigned char[]> owned(out);
  ASSERT_EQ(length, 16u);  // a whole pad block follows an aligned text
  EXPECT_EQ(std::vector<unsigned char>(out, out + 8), Hex("85E813540F0AB405"));
}

TEST(ParamCrypt, PaddingAddsOneToEightBytesAndDecryptionRemovesIt) {
  const std::string key = "q3mzt5wk";
  EXPECT_EQ(Encrypt(key, Bytes("a=1&b=2&c=3&d=4&")).size(), 24u);
  EXPECT_EQ(Encrypt(key, Bytes("a=1&b=2&c=3&d=4")).size(), 16u);
  EXPECT_EQ(Decrypt(key, Encrypt(key, Bytes("a=1&b=2&c=3&d=4&"))), "a=1&b=2&c=3&d=4&");
  // The last plain byte is 3 but the two before it are not: a bad padding.
  EXPECT_EQ(Decrypt(key, CipherOfWholeBlocks(key, "abcdefghijklmx\x03\x03")), "<refused>");
  EXPECT_EQ(Decrypt(key, CipherOfWholeBlocks(key, "abcdefghijklm\x03\x03\x03")), "abcdefghijklm");
  // 0 or above 8: the text stays whole.
  EXPECT_EQ(Decrypt(key, CipherOfWholeBlocks(key, std::string("<x/>\0\0\0\0", 8))), std::string("<x/>\0\0\0\0", 8));
  EXPECT_EQ(Decrypt(key, CipherOfWholeBlocks(key, "abcdefg9")), "abcdefg9");
}

TEST(ParamCrypt, ArgumentsAreCheckedBeforeAnythingIsComputed) {
  const unsigned char key[9] = "q3mzt5wk";
  const unsigned char zeroIv[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const unsigned char data[3] = {1, 2, 3};
  unsigned char* out = nullptr;
  size_t length = 0;
  EXPECT_FALSE(DesCbcEncrypt(key, 7, key, 8, data, 3, &out, &length));
  EXPECT_FALSE(DesCbcEncrypt(key, 8, key, 9, data, 3, &out, &length));
  EXPECT_FALSE(DesCbcEncrypt(key, 8, zeroIv, 8, data, 3, &out, &length));
  EXPECT_FALSE(DesCbcEncrypt(nullptr, 8, key, 8, data, 3, &out, &length));
  EXPECT_FALSE(DesCbcEncrypt(key, 8, key, 8, data, 3, nullptr, &length));
  EXPECT_FALSE(DesCbcDecrypt(key, 8, key, 8, data, 3, &out, &length));  // not whole blocks
  EXPECT_EQ(out, nullptr);
}

// The bytes of "parad", worked out with the openssl command line from the same key.
TEST(ParamCrypt, ParadIsBase64OfTheCipherWithReservedCharactersEncoded) {
  SetAccountParamKey("q3mzt5wk");
  // uhGfimKVKN/ojXPef6xdsaGeY83OAzxo
  EXPECT_EQ(EncryptParams(L"a=1&b=2&c=3&d=4&"), L"parad=uhGfimKVKN%2FojXPef6xdsaGeY83OAzxo&from=zoz_evova");
  // uhGfimKVKN8rTznIPn/MXA==
  EXPECT_EQ(EncryptParams(L"a=1&b=2&c=3&d=4"), L"parad=uhGfimKVKN8rTznIPn%2FMXA%3D%3D&from=zoz_evova");
  // Non-ASCII values are UTF-8 whatever the system's code page:
  // Tmd1F9Z3MdZSE+E0L+QVY5NYKfDCXznCPhviZv1LpxbgieWr2jmbyke9Ulh+FE/YSAEe4lZn2TX+eknyxeywTg==
  EXPECT_EQ(EncryptParams(L"method=UserIntf.getCaptcha&nickname=车行 服务&res_mode=1&"),
            L"parad=Tmd1F9Z3MdZSE%2BE0L%2BQVY5NYKfDCXznCPhviZv1LpxbgieWr2jmbyke9Ulh%2BFE%2FYSAEe4lZn2TX%2Beknyxeyw"
            L"Tg%3D%3D&from=zoz_evova");
  EXPECT_EQ(EncryptParams(L""), L"");
  // A long query's Base64 has no line breaks.
  const CString parad = EncryptParams(CString(L'x', 400));
  EXPECT_EQ(parad.Find(L"%0A"), -1);
  EXPECT_EQ(parad.Find(L"%0D"), -1);
  EXPECT_EQ(DecryptReply("uhGfimKVKN/ojXPef6xdsaGeY83OAzxo", 32), "a=1&b=2&c=3&d=4&");
}

TEST(ParamCrypt, Base64HasTheStandardAlphabetAndPadding) {
  const unsigned char all[] = {0x00, 0x01, 0xFF};
  const std::string encoded = Base64Encode(all, 3);
  EXPECT_EQ(encoded, "AAH/");
  EXPECT_EQ(Base64Decode("AAH/"), (std::vector<unsigned char>{0, 1, 0xFF}));
  EXPECT_EQ(Base64Decode("YWI="), Bytes("ab"));
  EXPECT_TRUE(Base64Decode("").empty());
}

// Replies that cannot be read decrypt to nothing, never to a partial text.
TEST(ParamCrypt, UnreadableRepliesDecryptToAnEmptyText) {
  SetAccountParamKey("q3mzt5wk");
  for (const std::string& reply : {std::string(), std::string("<?xml version=\"1.0\"?><r/>"),
                                  std::string("uhGfimKVKN/ojXPe"), std::string("!!!!")})
    EXPECT_EQ(DecryptReply(reply.data(), reply.size()), "") << reply;
  EXPECT_EQ(DecryptReply(nullptr, 5), "");
}

// The key is the client setting "ParamKey" when it has the form of one, read at each use;
// skydesk's start-up constants hand out the same value. Runs in a fresh process, so that no
// key set by another test stands in for the setting.
TEST(ParamCrypt, TheKeyIsTheClientSettingParamKey) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SuiteRoots roots;
        bool ok = GetAccountParamKey() == "q3mzt5wk" &&
                  EncryptParams(L"a=1&b=2&c=3&d=4&") == L"parad=uhGfimKVKN%2FojXPef6xdsaGeY83OAzxo&from=zoz_evova";
        const std::wstring key = L"k3y!K3Y?";
        SHSetValueW(HKEY_CURRENT_USER, L"Software\\VexaCloudUI\\Settings", L"ParamKey", REG_SZ, key.c_str(),
                    static_cast<DWORD>((key.size() + 1) * sizeof(wchar_t)));
        ok = ok && GetAccountParamKey() == "k3y!K3Y?" &&
             EncryptParams(L"a=1&b=2&c=3&d=4&") != L"parad=uhGfimKVKN%2FojXPef6xdsaGeY83OAzxo&from=zoz_evova";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
