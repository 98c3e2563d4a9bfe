// "intf/checkMobile": the parameter decrypted with the check's key and IV, the table's
// answers, refused parameters, and the family's faults through the server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <memory>

#include "cloud_server_fixture.h"
#include "cloudservice/settings.h"
#include "mobile_check.h"

namespace cloudservice::testing {
namespace {

// What the client sends: AES-128-CBC with PKCS#5 padding, Base64, URL-escaped.
std::string Para(const std::string& plain, const std::string& key = kDefaultMobileCheckKey) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string cipher(plain.size() + 32, '\0');
  int a = 0, b = 0;
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(key.data()));
  EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &a,
                    reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + a, &b);
  cipher.resize(static_cast<size_t>(a + b));
  std::string base64(4 * ((cipher.size() + 2) / 3) + 1, '\0');
  base64.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                                    reinterpret_cast<const unsigned char*>(cipher.data()),
                                                    static_cast<int>(cipher.size()))));
  return UrlEncodeValue(base64);
}

}  // namespace

TEST(MobileCheck, TheTableAnswersForTheIdInTheDecryptedParameter) {
  MobileDeviceCheck check(kDefaultMobileCheckKey, kDefaultMobileCheckKey);
  check.Set("04A9_3218", "-1");
  EXPECT_EQ(check.Answer("para=" + Para("os=3&bit=1&id=04A9_3218&is_lite=1")), std::make_pair(200, std::string("-1")));
  EXPECT_EQ(check.Answer("x=1&para=" + Para("os=3&bit=1&id=2717_FF48&is_lite=1")), std::make_pair(200, std::string("1")));
  for (const std::string& query : {std::string("para=" + Para("os=3&bit=1&id=1_2", "0000000000000000")),
                                   std::string("para=" + Para("os=3&bit=1&is_lite=1")), std::string("para=AAAA"),
                                   std::string("para=%%%"), std::string()}) {
    EXPECT_EQ(check.Answer(query).first, 400) << query;
  }
  EXPECT_EQ(check.Asked(), (std::vector<std::string>{"04A9_3218", "2717_FF48"}));
}

TEST(MobileCheck, TheServerAnswersAndAppliesTheFamilysFaults) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  ASSERT_TRUE(server.SetMobileDevice("04A9_3218", "-1"));
  httplib::Client client(server.baseUrl());
  const std::string path = "/intf/checkMobile?para=" + Para("os=3&bit=1&id=04A9_3218&is_lite=1");
  auto res = client.Get(path);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "-1");
  ASSERT_TRUE(server.SetFault({.method = "intf/checkMobile", .count = 1, .httpStatus = 503}));
  res = client.Get(path);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  ASSERT_TRUE(server.SetFault({.method = "intf/checkMobile", .count = 1, .drop = true}));
  EXPECT_FALSE(client.Get(path));
  ASSERT_TRUE(server.SetFault({.method = "intf/checkMobile", .count = 1, .truncate = true}));
  res = client.Get(path);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "-");  // "-1" cut to half
  // The refused and dropped requests never reached the table.
  EXPECT_EQ(server.MobileChecks(), (std::vector<std::string>{"04A9_3218", "04A9_3218"}));
}

}  // namespace cloudservice::testing
