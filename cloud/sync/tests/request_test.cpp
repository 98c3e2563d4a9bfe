// What skysync puts on the wire: every builder's query, cookie, headers, options and body,
// composed by the sender, with the https rules that keep credentials off plain http.
#include <gtest/gtest.h>

#include <algorithm>

#include "sync/request/catalogue.h"
#include "sync/request/request_compose.h"
#include "sync/base/settings.h"
#include "service_settings.h"

using namespace skysync;

namespace {

class RequestTest : public skysync::testing::ServiceSettingsTest {
 protected:
  void SetUp() override {
    ServiceSettingsTest::SetUp();
    session_.token = "tok";
  }
  std::vector<std::string> Options(const RequestPlan& plan, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [n, v] : plan.options)
      if (n == name) values.push_back(v);
    return values;
  }
  std::string Header(const RequestPlan& plan, const std::string& name) {
    for (const auto& [n, v] : plan.headers)
      if (n == name) return v;
    return "<none>";
  }
  SenderSession session_;
};

TEST_F(RequestTest, DirListGoesToTheApiHostWithItsParametersInTheCookie) {
  const RequestPlan plan = ComposeSend(catalogue::GetDirList(L"a\\b"), session_, 77);
  EXPECT_EQ(plan.url,
            "http://api.test/intf.php?method=File.getNodeList&qid=u1&devtype=2&v=3.1&devid=dev9&devname=pc%201&rtick=77&"
            "sign=9d647e0502b4d98cd0e33412e0cbc2fa&ofmt=xml&pid=p7&");
  const NameValues headers = {{"User-Agent", "2/3.1"},
                              {"Host", "api.test"},
                              {"X-DRAVIK-HOST", "api.test"},
                              {"Cookie", "path=a/b/; start=0; count=1000000; thumb=0; token=tok; "}};
  EXPECT_EQ(plan.headers, headers);
  const NameValues options = {{"timeout", "240"}, {"retry", "0"}, {"retry_delay", "15000"},
                              {"retry_delay_next", "20"}, {"redirect_mode", "1"}};
  EXPECT_EQ(plan.options, options);
  EXPECT_EQ(plan.bodyMode, kBodyNone);
  EXPECT_EQ(ComposeSend(catalogue::GetDirList(L"\\"), session_, 1).params.GetParam(L"path"), L"/");
  // The log line never carries the token.
  EXPECT_EQ(plan.logLine.find("tok;"), std::string::npos);
  EXPECT_NE(plan.logLine.find("token=******; "), std::string::npos);
}

TEST_F(RequestTest, RetriesAndTimeoutsByCommand) {
  const struct {
    int32_t command, hostClass, retry, timeout;
  } cases[] = {{kCmdGetVersion, kHostQ, 0, 240}, {kCmdUserDetail, kHostApi, -1, 20}, {kCmdDevices, kHostApi, 2, 240},
               {kCmdTaskReward, kHostWapi, 4, 240}, {kCmdQueryConfig, kHostDns, 2, 20}, {kCmdDownloadBlock, kHostGiven, -1, 20}};
  for (const auto& c : cases) {
    EXPECT_EQ(RetryCount(c.command, c.hostClass), c.retry) << c.command;
    EXPECT_EQ(TimeoutSeconds(c.command), c.timeout) << c.command;
  }
}

TEST_F(RequestTest, UploadBlockBodiesAreEncrypted) {
  session_.key = std::string(32, 'k');
  session_.iv = std::string(16, 'i');
  SendRequest request;
  request.command = kCmdUploadBlock;
  request.hostClass = kHostGiven;
  request.host = L"up.test";
  request.body = std::string(100, 'x');
  const RequestPlan plan = ComposeSend(request, session_, 1);
  EXPECT_EQ(plan.body.size(), 112u);
  EXPECT_EQ(plan.params.GetParam(L"encrypt"), L"2");
  EXPECT_EQ(plan.bodyMode, kBodyFile);
  EXPECT_EQ(plan.body.find(std::string(16, 'x')), std::string::npos);
  // Without the login's transfer key the block is not sent at all.
  session_.key.clear();
  EXPECT_TRUE(ComposeSend(request, session_, 1).refused);
}

TEST_F(RequestTest, LoginClassHasNoTokenAndNeverFallsBackToPlainHttpOnceHttpsWorks) {
  RequestPlan plain = ComposeSend(catalogue::GetConfig("Q=a;T=b;"), session_, 1);
  EXPECT_EQ(plain.params.GetParam(L"token"), L"");
  EXPECT_EQ(Header(plain, "Cookie"), "q=a; t=b; ");
  const auto retries = Options(plain, "retry_url");
  ASSERT_EQ(retries.size(), 3u);
  EXPECT_EQ(retries[0].rfind("http://10.0.0.1/intf.php?", 0), 0u);
  EXPECT_EQ(retries[1].rfind("https://login.test/", 0), 0u);
  EXPECT_EQ(retries[2].rfind("https://10.0.0.1/", 0), 0u);
  EXPECT_TRUE(Options(plain, "retry_url_count").empty());

  session_.useHttps = true;
  const RequestPlan secure = ComposeSend(catalogue::GetConfig("Q=a;T=b;"), session_, 1);
  EXPECT_EQ(secure.url.rfind("https://login.test/", 0), 0u);
  for (const std::string& url : Options(secure, "retry_url")) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
}

TEST_F(RequestTest, HttpsTestIsComposedAsHttpsWithoutTouchingTheSharedFlag) {
  const RequestPlan plan = ComposeSend(catalogue::HttpsTest("Q=a;T=b;"), session_, 1);
  EXPECT_EQ(plan.url.rfind("https://login.test/intf.php?method=User.getConfigV4&", 0), 0u);
  EXPECT_FALSE(session_.useHttps);
  EXPECT_EQ(ComposeSend(catalogue::GetConfig("Q=a;T=b;"), session_, 1).url.rfind("http://", 0), 0u);
}

TEST_F(RequestTest, AlternativesBecomeRetryUrls) {
  session_.config.api.host = L"api2.test";
  session_.config.api.first = {L"1.1.1.1", L"80", L""};
  session_.config.api.second = {L"2.2.2.2", L"", L""};
  session_.config.api.backup = L"b1,b2";
  const RequestPlan plan = ComposeSend(catalogue::GetUserDetail(false), session_, 1);
  EXPECT_EQ(plan.url.rfind("http://1.1.1.1/intf.php?", 0), 0u);
  EXPECT_EQ(Header(plan, "Host"), "api2.test");
  std::vector<std::string> hosts;
  for (const std::string& url : Options(plan, "retry_url")) hosts.push_back(url.substr(0, url.find("/intf.php")));
  EXPECT_EQ(hosts, (std::vector<std::string>{"http://api2.test", "http://b1", "http://b2", "https://api2.test",
                                             "https://b1", "https://b2", "https://1.1.1.1"}));
  EXPECT_EQ(Options(plan, "retry_url_count"), std::vector<std::string>{"0"});

  session_.useHttps = true;
  hosts.clear();
  for (const std::string& url : Options(ComposeSend(catalogue::GetUserDetail(false), session_, 1), "retry_url"))
    hosts.push_back(url.substr(0, url.find("/intf.php")));
  EXPECT_EQ(hosts, (std::vector<std::string>{"https://api2.test", "https://b1", "https://b2"}));

  session_.useHttps = false;
  const RequestPlan block = ComposeSend(catalogue::DownloadBlock(L"bh", L"dt", 5, false, L"h0", L"h1,h2"), session_, 1);
  EXPECT_EQ(block.url.rfind("http://h1/", 0), 0u);
  ASSERT_EQ(Options(block, "retry_url").size(), 1u);
  EXPECT_EQ(Options(block, "retry_url")[0].rfind("https://h1/", 0), 0u);
}

TEST_F(RequestTest, RegisteredAddressesAreMarkedForTheirCommandFamilyOnly) {
  cloudreq::AddressRegistry registry;
  registry.AddBackupAddresses(L"api.test", kCmdUploadAddr);
  registry.AddTypedAddresses(L"p.test", L"n", L"p", kCmdGetConfig);
  session_.registry = &registry;
  const RequestPlan upload = ComposeSend(catalogue::GetUploadAddr(UploadFile{L"\\f", L"H", L"", 1}), session_, 1);
  EXPECT_EQ(upload.url.substr(upload.url.size() - 11), "&addrtype=b");
  const RequestPlan detail = ComposeSend(catalogue::GetUserDetail(false), session_, 1);
  EXPECT_EQ(detail.url.find("addrtype"), std::string::npos);
  session_.config.api.host = L"api2.test";
  session_.config.api.first = {L"p.test", L"n", L"p"};
  session_.config.api.second = {L"api.test", L"", L""};
  // The request goes to the proxy address first and says so; the retry on the other address
  // carries no mark outside the upload family.
  const RequestPlan proxied = ComposeSend(catalogue::GetUserDetail(false), session_, 1);
  EXPECT_EQ(proxied.url.rfind("http://p.test/intf.php?", 0), 0u);
  EXPECT_EQ(proxied.url.substr(proxied.url.size() - 11), "&addrtype=p");
  ASSERT_FALSE(Options(proxied, "retry_url").empty());
  EXPECT_EQ(Options(proxied, "retry_url")[0].find("addrtype"), std::string::npos);
}

TEST_F(RequestTest, AnEmptyFirstAddressIsNeverARetryUrl) {
  session_.config.api.host = L"api2.test";
  session_.config.api.second = {L"2.2.2.2", L"", L""};
  const RequestPlan plan = ComposeSend(catalogue::GetUserDetail(false), session_, 1);
  // Alternatives: "" (the missing first address), then the group host: the request stays on
  // the host and no retry goes to an empty host.
  EXPECT_EQ(plan.url.rfind("http://api2.test/intf.php?", 0), 0u);
  for (const std::string& url : Options(plan, "retry_url")) EXPECT_EQ(url.find(":///"), std::string::npos) << url;
}

TEST_F(RequestTest, PollFollowsTheHttpsFlag) {
  session_.config.p.host = L"p.test";
  RequestPlan plan = ComposePoll(session_, 12, 5);
  EXPECT_EQ(plan.url, "http://p.test/ClientPush/poll?qid=u1&devid=dev9&ver=12&rtick=5&");
  EXPECT_EQ(Header(plan, "Cookie"), "token=tok; ");
  EXPECT_EQ(Options(plan, "timeout"), std::vector<std::string>{"360"});
  session_.useHttps = true;
  EXPECT_EQ(ComposePoll(session_, 12, 5).url.rfind("https://p.test/", 0), 0u);
}

TEST_F(RequestTest, BuilderParametersAndBodies) {
  EventPaths file{L"\\d\\f.txt", L"\\d\\g.txt", 1, 2, 32, false};
  EventPaths folder{L"\\d", L"\\e", 1, 2, 16, true};
  EXPECT_EQ(catalogue::Delete(file).params.ToCookieString(), L"fname=/d/f.txt; ");
  EXPECT_EQ(catalogue::Delete(folder).params.ToCookieString(), L"fname=/d/; ");
  EXPECT_EQ(catalogue::Rename(folder).params.ToCookieString(), L"src_name=/d/; new_name=/e/; ");
  EXPECT_EQ(catalogue::CreateDir(folder).params.ToCookieString(), L"fname=/d/; fctime=1; fmtime=2; fattr=16; ");
  EXPECT_EQ(catalogue::DownloadBlock(L"h", L"t", 1024, true, L"x", L"").params.GetParam(L"compress"), L"");
  EXPECT_EQ(catalogue::DownloadBlock(L"h", L"t", 1025, true, L"x", L"").params.GetParam(L"compress"), L"1");
  ShareLinkRequest link{L"http://s/1", L"   ", {L"b@x", L"a@x", L"b@x"}};
  const SendRequest send = catalogue::SendShareLink(link, "Q=a;T=b;");
  EXPECT_EQ(send.params.ToCookieString(), L"shorturl=http%3A//s/1; q=a; t=b; ");
  EXPECT_EQ(send.body, "a@x|b@x");
  const RequestPlan sendPlan = ComposeSend(send, session_, 1);
  EXPECT_EQ(sendPlan.bodyMode, kBodyForm);
  EXPECT_EQ(sendPlan.formField, "sendlist");
  EXPECT_EQ(catalogue::CreateShare({L"/d/a b", L"/c/"}, "Q=a;T=b;").body, "/d/a%20b%7C/c/");
  EXPECT_EQ(catalogue::GetGlobalNodes(L"B", L"G", L"", 9).params.ToCookieString(), L"bgsp=B; gsp=G; count=9; ");
  EXPECT_EQ(catalogue::GetIncrGlobal(L"G", L"S", 9).params.ToCookieString(), L"gsp=G; spnid=S; count=9; ");
  EXPECT_EQ(catalogue::UploadRequest(UploadFile{L"\\f", L"H", L"tk", 0}, {}, L"h", L"").body,
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?><request totalblock=\"0\"></request>");
  BlockInfo block;
  block.index = 1;
  block.size = 4;
  block.offset = 5000000000LL;
  block.hash = L"bh";
  EXPECT_EQ(catalogue::UploadRequest(UploadFile{L"\\f", L"H", L"tk", 0}, {block}, L"h", L"").body,
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?><request totalblock=\"1\"><block_info bidx=\"1\" bsize=\"4\" "
            "boffset=\"5000000000\" bhash=\"bh\"/></request>");
  const SendRequest addr = catalogue::GetUploadAddr(UploadFile{L"\\d\\f.txt", L"H", L"", 5, 1, 2, 32});
  EXPECT_EQ(addr.params.ToCookieString(),
            L"fname=/d/f.txt; fsize=5; fhash=H; fctime=1; fmtime=2; fattr=32; fsum=833348c5a933cc03ac83cc0f7cf2fb8a; ");
  const RequestPlan addrPlan = ComposeSend(addr, session_, 1);
  EXPECT_EQ(addrPlan.params.GetParam(L"feedback"), L"default");
  EXPECT_EQ(catalogue::Login("Q=a;T=b;").params.ToCookieString(), L"q=a; t=b; sv=1; ");
}

}  // namespace
