// skysync's signed parameters: value encoding, signature coverage and the signed URLs.
#include <gtest/gtest.h>

#include "sync/base/settings.h"
#include "sync/request/sign_params.h"
#include "sync/front/sync_api.h"
#include "service_settings.h"

using namespace skysync;

namespace {

using SignParamsTest = skysync::testing::ServiceSettingsTest;

TEST_F(SignParamsTest, ValuesAreEncodedKeepingTheSlashButSignedRaw) {
  engine::CSignRequest list = NewSignRequest();
  list.AddParamW(L"b", L"1");
  list.AddParamW(L"A", L"2");
  list.AddParamW(L"a", L"3");
  // A and a compare equal and keep their order: "A=2a=3b=1" and the salt.
  EXPECT_EQ(SignWithSalt(list), L"cbada1e1c27280d55fcf62c47fbb7b18");
  list.AddParamW(L"z", L"x", /*append=*/false);
  EXPECT_EQ(list.ToQueryString(), L"z=x&b=1&A=2&a=3&");

  const std::pair<const wchar_t*, const wchar_t*> cases[] = {{L"a&b=c+d e", L"a%26b%3Dc%2Bd%20e"},
                                                            {L"\t", L"%09"},
                                                            {L"/dir/x_y-z.txt", L"/dir/x_y-z.txt"},
                                                            {L"~", L"%7E"},
                                                            {L"中", L"%E4%B8%AD"}};
  for (const auto& [value, encoded] : cases) {
    engine::CSignRequest one = NewSignRequest();
    one.AddParamW(L"v", value);
    EXPECT_EQ(one.ToQueryString(), std::wstring(L"v=") + encoded + L"&");
    EXPECT_EQ(one.ToCookieString(), std::wstring(L"v=") + encoded + L"; ");
  }
  EXPECT_EQ(SignWithSalt(NewSignRequest()), L"8516ac99dc60603295de7bdb6a153530");
}

TEST_F(SignParamsTest, SignedApiUrlCoversTheSevenCommonParameters) {
  EXPECT_EQ(SignedApiUrl(0, L"File.getNodeList", 77),
            L"http://api.test/intf.php?method=File.getNodeList&qid=u1&devtype=2&v=3.1&devid=dev9&devname=pc%201&"
            L"rtick=77&sign=9d647e0502b4d98cd0e33412e0cbc2fa&");
  Settings().SetServiceHost(L"api", L"api2.test");
  Settings().ssl = 1;
  EXPECT_EQ(SignedApiUrl(0, L"X", 1).rfind(L"https://api2.test/intf.php?method=X&", 0), 0u);
  EXPECT_EQ(SignedApiUrl(3, L"X", 1).rfind(L"https://dns.test/", 0), 0u);
  EXPECT_EQ(SignedApiUrl(4, L"X", 1).rfind(L"https://svc.test/", 0), 0u);
  EXPECT_EQ(SignedApiUrl(5, L"X", 1).rfind(L"https://api.test/", 0), 0u);
  EXPECT_EQ(SignedApiUrl(6, L"X", 1).rfind(L"https://web.test/", 0), 0u);
}

TEST_F(SignParamsTest, InterfaceLeavesTheBufferForUnknownKindsAndFollowsHttpsForTheJump) {
  CSync sync(L"2", {IniFile(), tree_.Path("appdata")});
  Settings().SetUser(L"u1", 0);
  Settings().SetToken("tok");
  wchar_t buffer[512] = L"untouched";
  for (int kind : {1, 2, 7}) {
    sync.GetSignedApiUrl(kind, L"X", buffer, 512);
    EXPECT_EQ(std::wstring(buffer), L"untouched");
  }
  sync.SetUserInt(L"ssl", 1);
  EXPECT_EQ(sync.GetLoginJumpUrl(buffer, 512, L"http://dest/a b"), 1);
  const std::wstring url = buffer;
  EXPECT_EQ(url.rfind(L"https://api.test/intf.php?method=User.loginJump&qid=u1&devtype=2&", 0), 0u);
  EXPECT_NE(url.find(L"&token=tok&sign="), std::wstring::npos);
  EXPECT_NE(url.find(L"&dest_addr=http%3A//dest/a%20b&pid="), std::wstring::npos);
}

}  // namespace
