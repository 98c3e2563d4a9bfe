// The link over skyapi's real interface object compiles against its header: every member
// of CloudApiLinkOf<skyapi::ZEroze> is instantiated here.
#include <gtest/gtest.h>

#include "commands/cloud_api_link.h"
#include "front/zeroze.h"

template class skydesk::CloudApiLinkOf<skyapi::ZEroze>;

namespace {

// An object with skyapi's signatures (a smaller record, as the template allows any).
struct FakeApi {
  struct Token {
    char q[8], t[8], token[4];
  };
  IHttpTask* CreateHttpTask() { return nullptr; }
  int32_t GetHost(int32_t kind, wchar_t* buffer, uint32_t chars) {
    std::swprintf(buffer, chars, L"host%d", kind);
    return 1;
  }
  int32_t GetHostList(int32_t, wchar_t* buffer, uint32_t chars) {
    std::swprintf(buffer, chars, L"a,b");
    return 1;
  }
  void GetSignedApiUrl(const wchar_t* host, const wchar_t* method, wchar_t* buffer, uint32_t chars) {
    std::swprintf(buffer, chars, L"http://%ls/intf.php?method=%ls", host, method);
  }
  void GetQTCookie(Token* record) {
    std::snprintf(record->q, sizeof record->q, "qq");
    std::snprintf(record->t, sizeof record->t, "tt");
    std::memcpy(record->token, "abcd", 4);  // fills its field: the copy must stop at its end
  }
  void WriteLog(int32_t level, const wchar_t* text) { logged = std::to_wstring(level) + text; }
  int32_t RefreshUserInfo() { return ++refreshes; }
  std::wstring logged;
  int refreshes = 0;
};

}  // namespace

TEST(CloudApiLink, TheLinkReadsTheObjectsBuffersAndRecords) {
  FakeApi api;
  skydesk::LinkCloudApi(std::make_unique<skydesk::CloudApiLinkOf<FakeApi>>(&api));
  EXPECT_EQ(skydesk::GetServerHost(5), L"host5");
  EXPECT_EQ(skydesk::GetServerHostList(0), L"a,b");
  EXPECT_EQ(skydesk::BuildApiUrl(L"h", L"M.x"), L"http://h/intf.php?method=M.x");
  skydesk::CUserToken token;
  token.Fill();
  EXPECT_STREQ(token.q, "qq");
  EXPECT_STREQ(token.token, "abcd");
  skydesk::CloudCmdLog(L"[req] %s", CString(L"M.x"));
  EXPECT_EQ(api.logged, L"0[CloudCmd] [req] M.x");
  skydesk::RefreshCloudUserInfo();
  EXPECT_EQ(api.refreshes, 1);
  int handled = 0;
  skydesk::SetRefreshUserInfoHandler([&] { ++handled; });  // the engine binding's refresh
  skydesk::RefreshCloudUserInfo();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(api.refreshes, 1);
  skydesk::SetRefreshUserInfoHandler(nullptr);
  skydesk::UnlinkCloudApi();
  skydesk::RefreshCloudUserInfo();
  skydesk::CUserToken empty;
  empty.Fill();
  EXPECT_EQ(empty.token[0], 0);
  EXPECT_EQ(skydesk::BuildApiUrl(L"h", L"M.x"), L"");
}
