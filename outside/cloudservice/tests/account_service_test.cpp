// The account service's doors and the JSON reply form, through raw HTTP.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "account_api.h"
#include "api_client.h"
#include "json_replies.h"
#include "wire.h"

namespace cloudservice::testing {
namespace {

std::string FromBase64(const std::string& text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return {};
  size_t size = static_cast<size_t>(n);
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;
  out.resize(size);
  return out;
}

// GET api.php with the plain query encrypted as the clients do; the reply decrypted.
std::string CallApi(CloudServer& server, const std::string& plain, bool encrypt = true) {
  std::string cipher = plain;
  if (encrypt) DesCbcCrypt(true, kDefaultAccountParamKey, plain, &cipher);
  httplib::Client http(server.baseUrl());
  auto res = http.Get("/api.php?parad=" + UrlEncode(Base64Encode(cipher)) + "&from=zoz_evova");
  if (!res || res->status != 200) return "<no reply>";
  std::string xml;
  if (!DesCbcCrypt(false, kDefaultAccountParamKey, FromBase64(res->body), &xml)) return "<not decryptable>";
  return xml;
}

// method=...&a=b&sig=<MD5 of the pairs sorted by name, joined name=value, with the salt>
std::string Signed(Pairs pairs) {
  std::sort(pairs.begin(), pairs.end());
  std::string text, query;
  for (const auto& [n, v] : pairs) {
    text += n + "=" + v;
    query += n + "=" + UrlEncode(v) + "&";
  }
  return query + "sig=" + Md5Hex(text + kDefaultAccountSignSalt);
}

}  // namespace

TEST(JsonReplies, XmlRepliesBecomeObjectsWithArraysOfChildren) {
  EXPECT_EQ(XmlReplyToJson("<?xml version=\"1.0\"?><response errno=\"0\" errmsg=\"\" n=\"a&amp;b\"><item id=\"1\"/>"
                           "<item id=\"2\"><sub x=\"&quot;\"/></item><other/></response>"),
            "{\"errno\":0,\"errmsg\":\"\",\"n\":\"a&b\",\"item\":[{\"id\":\"1\"},{\"id\":\"2\",\"sub\":[{\"x\":\"\\\"\"}]}],"
            "\"other\":[\"\"]}");
  EXPECT_EQ(XmlReplyToJson("<response errno=\"x\"/>"), "{\"errno\":\"x\"}");
  for (const char* broken : {"", "<response", "<response errno=\"0\"></other>", "{\"errno\":0}", "<a/><b/>"})
    EXPECT_EQ(XmlReplyToJson(broken), "") << broken;
}

TEST(AccountService, ApiPhpAnswersEncryptedAndRefusesWhatItCannotTrust) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  const std::string captcha = CallApi(server, Signed({{"method", "UserIntf.getCaptcha"}, {"res_mode", "1"}}));
  EXPECT_EQ(captcha.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><userintf_getcaptcha_response><errno>0</errno>", 0), 0u)
      << captcha;
  EXPECT_NE(captcha.find("<sc>"), std::string::npos);
  std::string wrongSig = Signed({{"method", "UserIntf.getCaptcha"}});
  wrongSig.back() = wrongSig.back() == '0' ? '1' : '0';
  EXPECT_NE(CallApi(server, wrongSig).find("<errno>1001</errno>"), std::string::npos);
  EXPECT_NE(CallApi(server, Signed({{"method", "UserIntf.nothing"}})).find("<userintf_nothing_response><errno>1005"),
            std::string::npos);
  EXPECT_NE(CallApi(server, Signed({{"method", "CommonAccount.getUserInfo"}})).find("<errno>2000</errno>"),
            std::string::npos);  // no sign-in cookies
  EXPECT_NE(CallApi(server, "not encrypted", false).find("<error_response><errno>1000</errno>"), std::string::npos);
}

TEST(AccountService, IntfPhpAccountMethodsCheckTheSigOverTheDecodedPieces) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  auto account = server.CreateAccount("70001");
  httplib::Client http(server.baseUrl());
  const std::string query = "method=CommonAccount.getUserInfo&fields=nickname&format=xml&mid=a%2Bb";
  std::vector<std::string> pieces{"method=CommonAccount.getUserInfo", "fields=nickname", "format=xml", "mid=a+b"};
  std::sort(pieces.begin(), pieces.end());
  std::string text;
  for (const auto& piece : pieces) text += piece;
  EXPECT_TRUE(AccountSigValid(query + "&sig=" + Md5Hex(text + kDefaultAccountSignSalt), kDefaultAccountSignSalt));
  httplib::Headers cookie{{"Cookie", account.LoginText()}};
  auto res = http.Get("/intf.php?" + query + "&sig=" + Md5Hex(text + kDefaultAccountSignSalt), cookie);
  ASSERT_TRUE(res);
  EXPECT_EQ(XmlAttr(res->body, "user", "nickname"), "70001");
  res = http.Get("/intf.php?" + query + "&sig=" + Md5Hex(text + "other"), cookie);
  ASSERT_TRUE(res);
  EXPECT_EQ(XmlAttr(res->body, "response", "errno"), "1001");
  res = http.Get("/intf.php?" + query + "&sig=" + Md5Hex(text + kDefaultAccountSignSalt) + "&ofmt=json", cookie);
  ASSERT_TRUE(res);
  // A piece the signature did not cover spoils it; the refusal comes in the form asked for.
  EXPECT_EQ(res->body, "{\"errno\":1001,\"errmsg\":\"bad signature\"}");
}

}  // namespace cloudservice::testing
