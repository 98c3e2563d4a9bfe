#include <gtest/gtest.h>

#include <regex>

#include "engine/hash.h"
#include "engine/sync_log.h"
#include "fake_http.h"
#include "request/cmd_mgr.h"
#include "request/request_plan.h"
#include "request/command_table.h"
#include "request/reply_records.h"
#include "win/text.h"
#include "win/time.h"

using namespace skyapi;
using namespace skyapi::testing;

namespace {

std::string Md5(const std::string& text) {
  return win::WideToUtf8(engine::HashBuffer(text.data(), text.size(), engine::kHashMd5));
}

class Compose : public ::testing::Test {
 protected:
  Compose() {
    env.devType = "pc";
    env.clientVersion = "2.1.0.5";
    env.devId = "DEV1";
    env.devName = L"my pc";
    env.productId = L"P7";
    env.loginHost = L"login.host";
    env.qdnsHost = L"qdns.host";
    env.wHost = L"w.host";
    env.SetLogin({"10001", "TOKEN", std::string(32, 'k'), std::string(16, 'i')});
    SetConfig(L"api.host", {L"a1.host", L"0", L"n"}, {L"a2.host", L"0", L"n"}, L"b1.host,,b2.host");
    mgr.AttachLibraries(&first, &second);
  }

  void SetConfig(const std::wstring& http, std::array<std::wstring, 3> addr1, std::array<std::wstring, 3> addr2,
                 const std::wstring& backup) {
    auto config = std::make_shared<ConfigReply>();
    config->api.http = http;
    for (int i = 0; i < 3; ++i) {
      config->api.addr1[i] = addr1[static_cast<size_t>(i)];
      config->api.addr2[i] = addr2[static_cast<size_t>(i)];
    }
    config->api.backup = backup;
    config->wapi.http = L"wapi.host";
    config->q.http = L"q.host";
    env.SetHostConfig(config);
  }

  FakeTask* Send(int command, int kind, engine::CSignRequest params = {}, const std::string& body = "") {
    FakeLibrary& lib = (kind == kHostWapi || kind == kHostW || command == kCmdCopyFile || command == kCmdHttpsTest)
                           ? second
                           : first;
    const size_t before = lib.tasks.size();
    Keep(mgr.StartCommand(command, kind, params, L"", static_cast<uint32_t>(body.size()),
                          reinterpret_cast<const unsigned char*>(body.data()), sink.EngineThreadId(), nullptr, L"", 0));
    return lib.tasks.size() > before ? lib.Last() : nullptr;
  }

  // Takes the command from the manager (no reply ever comes from the fake library).
  void Keep(uint32_t sequence) {
    contexts.push_back(mgr.TakeCommand(sequence));
    last = contexts.back().get();
  }

  static std::string QueryOf(const std::string& url) {
    const size_t q = url.find("?");
    return q == std::string::npos ? std::string() : url.substr(q + 1);
  }

  FakeLibrary first, second;
  RecordingSink sink;
  ApiEnvironment env;
  CmdMgr mgr{env, sink};
  CmdContext* last = nullptr;
  std::vector<std::unique_ptr<CmdContext>> contexts;
};

TEST_F(Compose, QueryCarriesTheSignedCommonPairsAndCookieTheCommandPairs) {
  engine::CSignRequest params;
  params.AddParamW(L"fname", L"a b/文.txt");
  params.AddParam("fsize", "12");
  FakeTask* task = Send(kCmdUploadAddr, kHostApi, params);
  ASSERT_NE(task, nullptr);

  std::smatch m;
  const std::string query = QueryOf(task->url);
  ASSERT_TRUE(std::regex_search(query, m, std::regex("rtick=(\\d+)&")));
  const std::string rtick = m[1];
  const std::string sign = Md5("devid=DEV1devname=my pcdevtype=pcmethod=Sync.getAddrV4qid=10001rtick=" + rtick +
                               "v=2.1.0.5" + win::WideToUtf8(engine::GetApiSignSecret()));
  EXPECT_EQ(query, "method=Sync.getAddrV4&qid=10001&devtype=pc&v=2.1.0.5&devid=DEV1&devname=my+pc&rtick=" + rtick +
                       "&sign=" + sign + "&ofmt=xml&pid=P7&");
  EXPECT_EQ(task->url, "http://a1.host/intf.php?" + query);
  EXPECT_EQ(task->Header("Cookie"), "fname=a+b%2F%E6%96%87.txt; fsize=12; feedback=default; token=TOKEN; ");
  EXPECT_EQ(task->Header("User-Agent"), "pc/2.1.0.5");
  EXPECT_EQ(task->Header("Host"), "api.host");
  EXPECT_EQ(task->Header("X-DRAVIK-HOST"), "api.host");
  EXPECT_EQ(task->Header("Connection"), "<none>");
  EXPECT_EQ(task->intOptions["timeout"], 20);
  EXPECT_EQ(task->intOptions["retry"], -1);
  EXPECT_EQ(task->intOptions["retry_delay"], 15000);
  EXPECT_EQ(task->intOptions["retry_delay_next"], 20);
  EXPECT_EQ(task->intOptions["redirect_mode"], 1);
  EXPECT_EQ(task->mode, 0);
  EXPECT_TRUE(task->started);
  EXPECT_EQ(last->requestList.ToQueryString(), win::Utf8ToWide(query));
  EXPECT_EQ(last->sequence, 1u);
  EXPECT_EQ(last->name, L"Sync.getAddrV4");
}

TEST_F(Compose, SignDependsOnlyOnTheSevenLeadingPairs) {
  env.dnsCross = 0;
  engine::CSignRequest a, b;
  a.AddParam("x", "1");
  b.AddParam("x", "2");
  env.productId = L"P1";
  FakeTask* ta = Send(kCmdCreateDir, kHostApi, a);
  env.productId = L"P2";
  FakeTask* tb = Send(kCmdCreateDir, kHostApi, b);
  auto signAndTick = [](const std::string& url) {
    std::smatch m;
    std::regex_search(url, m, std::regex("rtick=(\\d+)&sign=([0-9a-f]{32})&"));
    return std::make_pair(m[1].str(), m[2].str());
  };
  const auto [tickA, signA] = signAndTick(ta->url);
  const auto [tickB, signB] = signAndTick(tb->url);
  EXPECT_EQ(signA == signB, tickA == tickB);
  EXPECT_EQ(signA, Md5("devid=DEV1devname=my pcdevtype=pcmethod=File.createDirqid=10001rtick=" + tickA + "v=2.1.0.5" +
                       win::WideToUtf8(engine::GetApiSignSecret())));
}

TEST_F(Compose, OptionalQueryPairsAndSettings) {
  env.clientIp = L"10.1.2.3";
  env.httpKeepAlive = 0;
  env.httpGzip = 0;
  engine::CSignRequest params;
  params.AddParam("bid", "7");
  params.AddParam("open_app_id", "app9");
  FakeTask* block = Send(kCmdDownloadBlock, kHostGiven, params);
  ASSERT_NE(block, nullptr);
  EXPECT_NE(block->url.find("&pid=P7&open_app_id=app9&client_ip=10.1.2.3&"), std::string::npos) << block->url;
  EXPECT_EQ(block->Header("Cookie"), "bid=7; open_app_id=app9; token=TOKEN; ");
  EXPECT_EQ(block->Header("Connection"), "close");
  EXPECT_EQ(block->options.front(), std::make_pair(std::string("ungzip"), std::string("0")));

  FakeTask* safebox = Send(kCmdSafeBoxVideoUrl, kHostApi);
  EXPECT_NE(safebox->url.find("&pid=P7&safebox=1&client_ip="), std::string::npos);
  FakeTask* plain = Send(kCmdVideoPlayUrl, kHostApi);
  EXPECT_EQ(plain->url.find("safebox"), std::string::npos);
}

struct AltCase {
  const char* name;
  int dnsCross;
  const wchar_t* addr1Third;
  const wchar_t* addr2First;
  bool httpFailed;
  const char* url;
  std::vector<std::string> retry;
};

class ComposeAlternates : public Compose, public ::testing::WithParamInterface<AltCase> {};

TEST_P(ComposeAlternates, RetryUrlsFollowTheAddressList) {
  win::ManualClock clock(5000000);
  const AltCase& c = GetParam();
  env.dnsCross = c.dnsCross;
  SetConfig(L"api.host", {L"a1.host", L"0", c.addr1Third}, {c.addr2First, L"0", L"n"}, L"b1.host,,b2.host");
  if (c.httpFailed) mgr.Registry().MarkFailed(L"api.host");
  FakeTask* task = Send(kCmdDelete, kHostApi);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->url.substr(0, task->url.find('?')), c.url) << c.name;
  std::vector<std::string> hosts;
  for (const std::string& u : task->RetryUrls()) hosts.push_back(u.substr(0, u.find('?')));
  EXPECT_EQ(hosts, c.retry) << c.name;
  EXPECT_EQ(task->intOptions.count("retry_url_count"), 1u);
  EXPECT_EQ(task->Header("Host"), "api.host");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComposeAlternates,
    ::testing::Values(
        AltCase{"cross", 1, L"n", L"a2.host", false, "http://a1.host/intf.php",
                {"http://a2.host/intf.php", "http://b1.host/intf.php", "http://b2.host/intf.php",
                 "https://a2.host/intf.php", "https://b1.host/intf.php", "https://b2.host/intf.php",
                 "https://a1.host/intf.php"}},
        AltCase{"d first", 0, L"d", L"a2.host", false, "http://api.host/intf.php",
                {"http://a2.host/intf.php", "http://b1.host/intf.php", "http://b2.host/intf.php",
                 "https://a2.host/intf.php", "https://b1.host/intf.php", "https://b2.host/intf.php",
                 "https://api.host/intf.php"}},
        AltCase{"capital D is not d", 0, L"D", L"a2.host", false, "http://a1.host/intf.php",
                {"http://api.host/intf.php", "http://b1.host/intf.php", "http://b2.host/intf.php",
                 "https://api.host/intf.php", "https://b1.host/intf.php", "https://b2.host/intf.php",
                 "https://a1.host/intf.php"}},
        AltCase{"empty second entry stops the walk", 0, L"d", L"", false, "http://api.host/intf.php",
                {"https://api.host/intf.php"}},
        AltCase{"failed host goes last", 0, L"d", L"", true, "http://api.host/intf.php",
                {"http://b1.host/intf.php", "http://b2.host/intf.php", "http://api.host/intf.php",
                 "https://b1.host/intf.php", "https://b2.host/intf.php", "https://api.host/intf.php"}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(Compose, HttpsNeverFallsBackToPlainHttp) {
  env.useHttps = 1;
  env.dnsCross = 0;
  SetConfig(L"api.host", {L"a1.host", L"0", L"n"}, {L"a2.host", L"0", L"n"}, L"");
  FakeTask* task = Send(kCmdDelete, kHostApi);
  EXPECT_EQ(task->url.rfind("https://a1.host/intf.php?", 0), 0u);
  for (const std::string& u : task->RetryUrls()) EXPECT_EQ(u.rfind("https://", 0), 0u) << u;
  EXPECT_EQ(task->RetryUrls().size(), 1u);

  env.loginFallback = {L"127.0.0.2", L"127.0.0.3", L"127.0.0.4"};
  FakeTask* login = Send(kCmdLogin, kHostLogin);
  for (const std::string& u : login->RetryUrls()) EXPECT_EQ(u.rfind("https://", 0), 0u) << u;
  EXPECT_EQ(login->RetryUrls().size(), 3u);
}

TEST_F(Compose, DownloadBlockGetsOnlyTheOtherSchemeOfItsFirstAddress) {
  engine::CSignRequest params;
  Keep(mgr.StartCommand(kCmdDownloadBlock, kHostGiven, params, L"A", 0, nullptr, sink.EngineThreadId(), nullptr,
                        L"A,B,C", 0));
  FakeTask* task = first.Last();
  EXPECT_EQ(task->url.rfind("http://A/intf.php?", 0), 0u);
  ASSERT_EQ(task->RetryUrls().size(), 1u);
  EXPECT_EQ(task->RetryUrls()[0].rfind("https://A/intf.php?", 0), 0u);
}

TEST_F(Compose, LoginServerGetsSevenFallbacksAndNoToken) {
  env.loginFallback = {L"127.0.0.2", L"127.0.0.3", L"127.0.0.4"};
  engine::CSignRequest params;
  params.AddParam("q", "QQ");
  params.AddParam("t", "TT");
  FakeTask* task = Send(kCmdLogin, kHostLogin, params);
  std::vector<std::string> hosts;
  for (const std::string& u : task->RetryUrls()) hosts.push_back(u.substr(0, u.find("/intf.php")));
  EXPECT_EQ(hosts, (std::vector<std::string>{"http://127.0.0.2", "https://login.host", "https://127.0.0.2",
                                              "http://127.0.0.3", "https://127.0.0.3", "http://127.0.0.4",
                                              "https://127.0.0.4"}));
  EXPECT_EQ(task->Header("Cookie"), "q=QQ; t=TT; ");
  FakeTask* qdns = Send(kCmdGetVersion, kHostQdns);
  EXPECT_EQ(qdns->Header("Cookie"), "");
  EXPECT_EQ(qdns->RetryUrls().size(), 0u);
  EXPECT_EQ(qdns->intOptions["retry"], 0);
  EXPECT_EQ(qdns->intOptions.count("retry_url_count"), 0u);
}

TEST_F(Compose, BindingsAndRetryValues) {
  struct Case {
    int command, kind, retry;
    bool second;
  } cases[] = {{kCmdCopyFile, kHostApi, -1, true}, {kCmdHttpsTest, kHostLogin, 0, true},
               {kCmdSignIn, kHostWapi, 4, true},   {kCmdActive, kHostW, 0, true},
               {kCmdQueryConfigV4, kHostLogin, 2, false}, {kCmdGetVersion, kHostVersion, 0, false}};
  for (const Case& c : cases) {
    FakeTask* task = Send(c.command, c.kind);
    ASSERT_NE(task, nullptr) << c.command;
    EXPECT_EQ(task->intOptions["retry"], c.retry) << c.command;
    EXPECT_EQ(last->retryLimit, c.retry);
    EXPECT_EQ(c.second ? second.Last() : first.Last(), task) << c.command;
  }
  EXPECT_TRUE(mgr.HttpsTestSent());
  EXPECT_EQ(Send(kCmdHttpsTest, kHostLogin)->url.rfind("https://login.host/", 0), 0u);
  EXPECT_EQ(env.useHttps.load(), 0);
}

TEST_F(Compose, EncryptedUploadBodiesAndBodyModes) {
  FakeTask* block = Send(kCmdUploadBlock, kHostGiven, {}, std::string(1000, 'x'));
  ASSERT_EQ(block->files.size(), 1u);
  EXPECT_EQ(block->files[0].data.size(), 1008u);
  EXPECT_EQ(block->files[0].name, "file.dat");
  EXPECT_EQ(block->mode, 2);
  EXPECT_EQ(last->payloadSize, 1008u);
  EXPECT_EQ(block->Header("Cookie"), "encrypt=2; token=TOKEN; ");
  EXPECT_EQ(Send(kCmdUploadFile, kHostGiven, {}, std::string(1024, 'x'))->files[0].data.size(), 1040u);

  FakeTask* empty = Send(kCmdUploadBlock, kHostGiven);
  EXPECT_EQ(empty->Header("Cookie"), "token=TOKEN; ");
  EXPECT_EQ(empty->mode, 0);

  env.transEncrypt = 0;
  FakeTask* plain = Send(kCmdUploadBlock, kHostGiven, {}, "abc");
  EXPECT_EQ(plain->files[0].data, "abc");

  FakeTask* share = Send(kCmdShareCreate, kHostWapi, {}, "name-body");
  EXPECT_EQ(share->forms, (std::vector<std::pair<std::string, std::string>>{{"name", "name-body"}}));
  EXPECT_EQ(share->mode, 1);
  EXPECT_EQ(Send(kCmdShareSendLink, kHostWapi, {}, "x")->forms[0].first, "sendlist");
  EXPECT_EQ(Send(kCmdSafeBoxDownloadInfo, kHostGiven, {}, "1,2")->forms[0].first, "nids");
  EXPECT_EQ(Send(kCmdUploadRequest, kHostGiven, {}, "list")->files[0].field, "file");
}

// Whatever the session changes between two requests (login, host configuration, route,
// device and client texts, transfer key) is what the next request carries.
TEST_F(Compose, ChangedSessionValuesReachTheNextRequest) {
  const std::string data(100, 'd');
  auto sealedWith = [&](const std::string& key, const std::string& iv) {
    std::string sealed;
    EXPECT_TRUE(cloudreq::SealBody(data, key, iv, sealed));
    return sealed;
  };
  FakeTask* before = Send(kCmdUploadAddr, kHostApi);
  FakeTask* blockBefore = Send(kCmdUploadBlock, kHostGiven, {}, data);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(blockBefore, nullptr);
  EXPECT_EQ(blockBefore->files[0].data, sealedWith(std::string(32, 'k'), std::string(16, 'i')));

  env.SetLogin({"10002", "TOKEN2", std::string(32, 'K'), std::string(16, 'I')});
  SetConfig(L"api2.host", {L"c1.host", L"0", L"n"}, {L"c2.host", L"0", L"n"}, L"");
  env.SetApiName(L"route2");
  env.devName = L"other pc";
  env.clientVersion = "2.1.0.6";
  FakeTask* after = Send(kCmdUploadAddr, kHostApi);
  FakeTask* blockAfter = Send(kCmdUploadBlock, kHostGiven, {}, data);
  ASSERT_NE(after, nullptr);
  ASSERT_NE(blockAfter, nullptr);

  EXPECT_EQ(after->url.rfind("http://c1.host/intf.php?method=Sync.getAddrV4&qid=10002&devtype=pc&v=2.1.0.6&devid=DEV1"
                             "&devname=other+pc&rtick=",
                             0),
            0u)
      << after->url;
  EXPECT_EQ(after->Header("Host"), "api2.host");
  EXPECT_EQ(after->Header("X-DRAVIK-HOST"), "api2.host");
  EXPECT_EQ(after->Header("User-Agent"), "pc/2.1.0.6");
  EXPECT_EQ(after->Header("Cookie"), "feedback=route2; token=TOKEN2; ");
  EXPECT_EQ(blockAfter->Header("Cookie"), "encrypt=2; token=TOKEN2; ");
  EXPECT_EQ(blockAfter->files[0].data, sealedWith(std::string(32, 'K'), std::string(16, 'I')));
  EXPECT_NE(blockAfter->files[0].data, blockBefore->files[0].data);
}

// A block handed over reaches the library as the same bytes as one passed by pointer, sealed
// or not, and without a copy where the library takes it over; a library that cannot gets a
// copy.
TEST_F(Compose, AHandedOverBlockGoesOutAsTheSameBytesWithoutACopy) {
  std::string block(5000, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + 3);
  for (const bool sealed : {true, false})
    for (const bool takes : {true, false}) {
      env.transEncrypt = sealed ? 1 : 0;
      const std::string expected = Send(kCmdUploadBlock, kHostGiven, {}, block)->files.at(0).data;
      first.takeFiles = takes;
      engine::CSignRequest params;
      std::string body = block;
      Keep(mgr.SendCommand(kCmdUploadBlock, kHostGiven, params, L"up.host", std::move(body), L""));
      first.takeFiles = true;
      FakeTask* task = first.Last();
      ASSERT_EQ(task->files.size(), 1u);
      EXPECT_EQ(task->files[0].taken, takes) << sealed;
      EXPECT_EQ(task->files[0].data, expected) << sealed << takes;
      EXPECT_EQ(task->files[0].data.size(), sealed ? cloudreq::SealedSize(5000) : 5000u);
      EXPECT_EQ(last->payloadSize, task->files[0].data.size());
      EXPECT_EQ(task->Header("Cookie"), sealed ? "encrypt=2; token=TOKEN; " : "token=TOKEN; ");
    }
}

TEST_F(Compose, UploadWithoutTransferKeyIsNotSentInTheClear) {
  env.SetLogin({"10001", "TOKEN", "", ""});
  const size_t before = first.tasks.size();
  engine::CSignRequest params;
  const uint32_t seq = mgr.SendCommand(kCmdUploadBlock, kHostGiven, params, L"A", 3,
                                       reinterpret_cast<const unsigned char*>("abc"), L"");
  EXPECT_NE(seq, 0u);
  EXPECT_EQ(first.tasks.size(), before);
}

TEST_F(Compose, ProtocolLogLeavesOutSecretValues) {
  TempLogFile log;
  engine::CSignRequest params;
  params.AddParam("q", "QSECRET");
  params.AddParam("t", "TSECRET");
  params.AddParam("safe_key", "KSECRET");
  params.AddParam("path", "/a");
  Send(kCmdCreateDir, kHostApi, params);
  const std::string text = log.Text();
  EXPECT_NE(text.find("[PROTOCOL] request"), std::string::npos) << text;
  EXPECT_NE(text.find("Cookie: q=; t=; safe_key=; path=%2Fa; token=; "), std::string::npos) << text;
  EXPECT_EQ(text.find("SECRET"), std::string::npos);
  EXPECT_EQ(text.find("TOKEN"), std::string::npos);
}

TEST_F(Compose, SequenceNumbersAndMissingLibrary) {
  engine::CSignRequest params;
  EXPECT_EQ(mgr.NextSeq(), 1u);
  first.refuse = true;
  const uint32_t seq = mgr.SendCommand(kCmdDelete, kHostApi, params, L"", 0, nullptr, L"");
  EXPECT_EQ(seq, 2u);
  first.refuse = false;
  EXPECT_EQ(mgr.SendCommand(kCmdDelete, kHostApi, params, L"", 0, nullptr, L""), 3u);
}

TEST(ServerPath, BackslashesAndDoubledSlashes) {
  struct Case {
    const wchar_t* in;
    bool folder;
    const wchar_t* out;
  } cases[] = {{L"\\a\\\\b\\c", false, L"/a/b/c"}, {L"\\a\\b", true, L"/a/b/"}, {L"/a/b/", true, L"/a/b/"},
               {L"", true, L"/"},                  {L"", false, L""},           {L"a///b", false, L"a//b"}};
  for (const Case& c : cases) EXPECT_EQ(CmdMgr::ToServerPath(c.in, c.folder), c.out) << win::WideToUtf8(c.in);
}

}  // namespace

namespace {

TEST_F(Compose, ConnectivityTestGoesToTheLoginHostOnTheSecondLibraryWithoutLoginValues) {
  ASSERT_TRUE(mgr.SendTestCommand(kCmdDirectTest));
  ASSERT_EQ(second.tasks.size(), 1u);
  EXPECT_TRUE(first.tasks.empty());
  FakeTask* task = second.Last();
  std::smatch m;
  const std::string query = QueryOf(task->url);
  ASSERT_TRUE(std::regex_search(query, m, std::regex("rtick=(\\d+)&")));
  const std::string rtick = m[1];
  const std::string sign = Md5("devid=DEV1devtype=pcmethod=User.DirectTestrtick=" + rtick + "v=2.1.0.5" +
                               win::WideToUtf8(engine::GetApiSignSecret()));
  EXPECT_EQ(task->url, "http://login.host/intf.php?method=User.DirectTest&devtype=pc&v=2.1.0.5&devid=DEV1&rtick=" +
                           rtick + "&sign=" + sign + "&ofmt=xml&pid=P7&");
  EXPECT_EQ(task->Header("Host"), "login.host");
  EXPECT_EQ(task->Header("Connection"), "close");
  EXPECT_EQ(task->Header("Cookie"), "<none>");
  EXPECT_EQ(mgr.HeldCommands(), 1u);  // its reply comes back as a finished command
}

}  // namespace
