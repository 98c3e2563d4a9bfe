// Sharing, play addresses and account tasks of a whole engine against the cloud service
// stand-in: each reply reaches the client as its fixed-layout record.
#include <gtest/gtest.h>

#include <cctype>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "../engine/tests/test_support.h"
#include "cloud_server_fixture.h"
#include "parts/transfer_parts.h"
#include "engine/sign_request.h"
#include "request/account_requests.h"
#include "request/command_table.h"
#include "request/tree_requests.h"
#include "win/text.h"
#include "win/testing/wait.h"

using namespace skyapi;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;
using skyapi::testing::StopOnExit;

namespace {

// A record the client heard; the share list arrives as an array of `count` entries.
struct Heard {
  uint32_t code = 0;
  uint32_t count = 0;
  std::vector<unsigned char> bytes;
  uint32_t U32(size_t at) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes.at(at + i)) << (8 * i);
    return v;
  }
  std::wstring Text(size_t at, size_t capacity) const {
    std::wstring text;
    for (size_t i = 0; i < capacity; ++i) {
      const uint16_t unit = static_cast<uint16_t>(bytes.at(at + 2 * i) | (bytes.at(at + 2 * i + 1) << 8));
      if (!unit) break;
      text += static_cast<wchar_t>(unit);
    }
    return text;
  }
};

class Client {
 public:
  static void Callback(void* context, uint32_t code, uint32_t size, const void* data) {
    auto* self = static_cast<Client*>(context);
    Heard h;
    h.code = code;
    if (code == CLOUDMSG_SHARE_LIST) {
      h.count = size;
      const auto* p = static_cast<const unsigned char*>(data);
      h.bytes.assign(p, p + size_t(size) * 3216);
      std::free(const_cast<void*>(data));
    } else if (code == CLOUDMSG_GROUP_EVENT || code == CLOUDMSG_SAFEBOX_EVENT || code == CLOUDMSG_USER_TASK ||
               code == CLOUDMSG_SIGN_RESULT) {
      const auto* p = static_cast<const unsigned char*>(data);
      h.bytes.assign(p, p + size);
    } else if (code == CLOUDMSG_SHARE_CREATED || code == CLOUDMSG_SHARE_CANCELLED ||
               code == CLOUDMSG_SHARE_PASSWORD || code == CLOUDMSG_LINK_SENT || code == CLOUDMSG_PLAY_URL) {
      const auto* p = static_cast<const unsigned char*>(data);
      h.bytes.assign(p, p + size);
    } else {
      return;
    }
    std::lock_guard<std::mutex> hold(self->lock_);
    self->heard_.push_back(std::move(h));
    self->changed_.notify_all();
  }
  // The next record of that code that `accept` takes, dropping the ones before it.
  bool NextWhere(uint32_t code, const std::function<bool(const Heard&)>& accept, Heard* out) {
    for (int i = 0; i < 200; ++i) {
      if (!Next(code, out)) return false;
      if (accept(*out)) return true;
    }
    return false;
  }
  // The next record of that code (bounded wait).
  bool Next(uint32_t code, Heard* out) {
    std::unique_lock<std::mutex> hold(lock_);
    const bool got = changed_.wait_for(hold, std::chrono::seconds(30), [&] {
      for (const Heard& h : heard_)
        if (h.code == code) return true;
      return false;
    });
    if (!got) return false;
    for (auto it = heard_.begin(); it != heard_.end(); ++it) {
      if (it->code != code) continue;
      *out = std::move(*it);
      heard_.erase(it);
      return true;
    }
    return false;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Heard> heard_;
};

// A signed-in engine with its transfer parts and one uploaded file "/movie.mp4".
class ServiceStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    account = server.CreateAccount("60001", "pw");
    dir = fs::path(::testing::TempDir()) / ("service-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sync");
    env.devId = "dev-service";
    env.userName = L"60001";
    env.loginHost = win::Utf8ToWide(server.hostPort());
    env.dnsCross = 0;
    settings.loginText = account.LoginText();
    settings.dataRoot = (dir / "data").wstring();
    settings.user.SetUserPresent(true);
    engine = std::make_unique<CLocalStoreMgr>(env, settings);
    parts = std::make_unique<TransferParts>(*engine, settings);
    // The first comparison pass follows the sign-in (seen from here without reading the
    // engine's state, which its thread owns).
    parts->SetCompareHandler([this](NodeMap&) { signedIn = true; });
    stop = std::make_unique<StopOnExit<CLocalStoreMgr>>(*engine);
    engine->SetParts(parts.get());
    engine->SetCallback(&Client::Callback, &client);
    ASSERT_TRUE(engine->Commands().Init());
    engine->StartEngine();
    settings.syncRoot = (dir / "sync").wstring();
    engine->UserRequest(kRequestLogin);
    ASSERT_TRUE(win::testing::WaitFor([&] { return signedIn.load(); }));

    std::ofstream(dir / "movie.mp4", std::ios::binary) << std::string(70000, 'm');
    CloudNode item;
    item.serverPath = L"\\movie.mp4";
    item.mtime = item.ctime = 1700000000;
    parts->QueueUpload((dir / "movie.mp4").wstring(), item);
    // Queued is not started: wait for the service to have taken the file, then for the task
    // to be gone.
    ASSERT_TRUE(win::testing::WaitFor([&] { return log.Text().find(L"add ok, new_ver") != std::wstring::npos; }))
        << win::WideToUtf8(log.Text());
    ASSERT_TRUE(win::testing::WaitFor([&] { return parts->RunningTasks() == 0; }));
  }
  void TearDown() override {
    stop.reset();
    parts.reset();
    engine.reset();
    fs::remove_all(dir);
  }

  skyapi::testing::LogCapture log;
  cs::CloudServer server;
  cs::AccountCookies account;
  fs::path dir;
  ApiEnvironment env;
  EngineSettings settings;
  Client client;
  std::atomic<bool> signedIn{false};
  std::unique_ptr<CLocalStoreMgr> engine;
  std::unique_ptr<TransferParts> parts;
  std::unique_ptr<StopOnExit<CLocalStoreMgr>> stop;
};

TEST_F(ServiceStandIn, ShareIsCreatedProtectedSentListedAndCancelled) {
  const std::string login = account.LoginText();
  CmdMgr& mgr = engine->Commands();
  Heard h;

  ReqShareCreate(mgr, login, {L"/movie.mp4"}, 41);
  ASSERT_TRUE(client.Next(CLOUDMSG_SHARE_CREATED, &h));
  EXPECT_EQ(h.U32(0), 41u);  // the client's context comes back
  ASSERT_EQ(h.U32(4), 0u) << win::WideToUtf8(h.Text(12, 200));
  EXPECT_EQ(h.Text(412, 300), L"movie.mp4");
  const std::wstring shortUrl = h.Text(2036, 512);
  ASSERT_NE(shortUrl.find(L"/s/"), std::wstring::npos);

  ReqSharePassword(mgr, login, shortUrl, 1);
  ASSERT_TRUE(client.Next(CLOUDMSG_SHARE_PASSWORD, &h));
  EXPECT_EQ(h.U32(2048), 0u);
  EXPECT_EQ(h.Text(0, 512), shortUrl);
  const std::wstring password = h.Text(1024, 512);
  EXPECT_EQ(password.size(), 4u);

  ReqShareSendLink(mgr, login, shortUrl, L"see this", {L"a@example.org", L"13800000000"});
  ASSERT_TRUE(client.Next(CLOUDMSG_LINK_SENT, &h));
  EXPECT_EQ(h.U32(4), 0u);
  EXPECT_EQ(h.U32(12), 0u);
  EXPECT_EQ(h.Text(16, 512), L"sent to 2");

  ReqShareList(mgr, login);
  ASSERT_TRUE(client.Next(CLOUDMSG_SHARE_LIST, &h));
  ASSERT_EQ(h.count, 1u);
  EXPECT_EQ(h.Text(0, 512), L"\\movie.mp4");
  EXPECT_EQ(h.U32(1052), 1u);  // protected
  EXPECT_EQ(h.Text(1056, 5), password);
  EXPECT_EQ(h.Text(1168, 512), shortUrl);

  ReqShareCancelLink(mgr, login, shortUrl);
  ASSERT_TRUE(client.Next(CLOUDMSG_SHARE_CANCELLED, &h));
  EXPECT_EQ(h.U32(1024), 0u);
  // Cancelling it again, or protecting a link that is gone: the service's refusal reaches
  // the client as the record's result.
  ReqShareCancelLink(mgr, login, shortUrl);
  ASSERT_TRUE(client.Next(CLOUDMSG_SHARE_CANCELLED, &h));
  EXPECT_EQ(h.U32(1024), static_cast<uint32_t>(kErrLogic));
  EXPECT_EQ(h.U32(1028), 5101u);
  ReqShareList(mgr, login);
  ASSERT_TRUE(client.Next(CLOUDMSG_SHARE_LIST, &h));
  EXPECT_EQ(h.count, 0u);
}

TEST_F(ServiceStandIn, ARequestAWindowWaitsForCaughtByTheCancelOfARunsLeftoverRequestsIsSentAgainAndAnswered) {
  // The end of a sync run cancels every request left on the first library; a share or a play
  // address that a window has just asked for (sent on that library, as the interface object
  // sends them) is among them. It goes out again and its answer comes: its window had waited
  // for ever.
  const std::string login = account.LoginText();
  CmdMgr& mgr = engine->Commands();
  struct Case {
    int command;
    uint32_t heard;
    std::function<void()> send;
    std::function<void(const Heard&)> check;
  };
  const Case cases[] = {
      {kCmdShareCreate, CLOUDMSG_SHARE_CREATED,
       [&] {
         engine::CSignRequest p;
         p.AddParamUInt("client_context", 43);
         std::string q, t;
         ASSERT_TRUE(FindQTFromPwd(login, &q, &t));
         p.AddParam("q", q.c_str());
         p.AddParam("t", t.c_str());
         const std::string list = engine::UrlEncodeKeepSlash(L"/movie.mp4");
         ASSERT_NE(mgr.SendCommand(kCmdShareCreate, kHostApi, p, L"", static_cast<uint32_t>(list.size()),
                                   reinterpret_cast<const unsigned char*>(list.data()), L""),
                   0u);
       },
       [](const Heard& h) {
         EXPECT_EQ(h.U32(0), 43u);
         EXPECT_EQ(h.U32(4), 0u) << win::WideToUtf8(h.Text(12, 200));
         EXPECT_NE(h.Text(2036, 512).find(L"/s/"), std::wstring::npos);
       }},
      {kCmdVideoPlayUrl, CLOUDMSG_PLAY_URL,
       [&] { ReqVideoPlayUrl(mgr, {L"", nullptr, L"\\movie.mp4", L"", L"", L"ctx-9"}); },
       [](const Heard& h) {
         EXPECT_EQ(h.U32(0), 0u) << win::WideToUtf8(h.Text(8, 200));
         EXPECT_EQ(h.Text(408, 4096), L"ctx-9");
         EXPECT_NE(h.Text(8600, 2048).find(L"/origin.m3u8"), std::wstring::npos);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win::WideToUtf8(GetCommandMethod(c.command)));
    const size_t resentBefore = log.Count(L"cancelled with the run's requests, sent again");
    // The service holds the first one back, so that the cancel finds it under way.
    ASSERT_TRUE(server.SetFault({.method = win::WideToUtf8(GetCommandMethod(c.command)), .count = 1, .delayMs = 1000}));
    ASSERT_NO_FATAL_FAILURE(c.send());
    ASSERT_TRUE(mgr.FirstLibrary()->SetIntOption("cancel_all_task", 1));
    Heard h;
    ASSERT_TRUE(client.Next(c.heard, &h)) << "the cancelled request was dropped";
    c.check(h);
    EXPECT_EQ(log.Count(L"cancelled with the run's requests, sent again"), resentBefore + 1);
  }
}

TEST_F(ServiceStandIn, SharingNothingOrAMissingFileIsRefused) {
  Heard h;
  ReqShareCreate(engine->Commands(), account.LoginText(), {L"/nowhere.txt"}, 5);
  ASSERT_TRUE(client.Next(CLOUDMSG_SHARE_CREATED, &h));
  EXPECT_EQ(h.U32(4), static_cast<uint32_t>(kErrLogic));
  EXPECT_EQ(h.U32(8), 3001u);
  ReqShareSendLink(engine->Commands(), account.LoginText(), L"http://x/s/none", L"", {});
  ASSERT_TRUE(client.Next(CLOUDMSG_LINK_SENT, &h));
  EXPECT_NE(h.U32(4), 0u);
}

TEST_F(ServiceStandIn, PlayAddressOfAFileAndRefusalOfAMissingOne) {
  Heard h;
  ReqVideoPlayUrl(engine->Commands(), {L"", nullptr, L"\\movie.mp4", L"", L"", L"ctx-1"});
  ASSERT_TRUE(client.Next(CLOUDMSG_PLAY_URL, &h));
  ASSERT_EQ(h.U32(0), 0u) << win::WideToUtf8(h.Text(8, 200));
  EXPECT_EQ(h.Text(408, 4096), L"ctx-1");
  EXPECT_NE(h.Text(8600, 2048).find(L"/origin.m3u8"), std::wstring::npos);
  EXPECT_NE(h.Text(12696, 2048).find(L"/normal.m3u8"), std::wstring::npos);

  ReqVideoPlayUrl(engine->Commands(), {L"", nullptr, L"\\gone.mp4", L"", L"", L"ctx-2"});
  ASSERT_TRUE(client.Next(CLOUDMSG_PLAY_URL, &h));
  EXPECT_EQ(h.U32(4), 3001u);
  EXPECT_EQ(h.Text(408, 4096), L"ctx-2");
}

TEST_F(ServiceStandIn, DailySignInIsAwardedOnceAndTheTaskStateFollows) {
  Heard h;
  engine->Requests().ReqSignIn();
  ASSERT_TRUE(client.Next(CLOUDMSG_SIGN_RESULT, &h));
  EXPECT_EQ(h.U32(0), 0u);
  EXPECT_EQ(h.U32(4), 104857600u);
  // Signed in already: no error for the client, and no award.
  engine->Requests().ReqSignIn();
  ASSERT_TRUE(client.Next(CLOUDMSG_SIGN_RESULT, &h));
  EXPECT_EQ(h.U32(0), 0u);
  EXPECT_EQ(h.U32(4), 0u);
  engine->Requests().ReqUserTask();
  // The sign-in's own task request may have answered before: the last record counts.
  ASSERT_TRUE(client.NextWhere(CLOUDMSG_USER_TASK, [](const Heard& r) { return r.U32(4) == 0; }, &h));
  EXPECT_EQ(h.U32(0), 0u);
}

struct FaultCase {
  const char* method;
  cs::FaultSpec fault;
  uint32_t code;             // the client record that reports it
  size_t resultAt, codeAt;   // where the record keeps result and error code
  uint32_t result, errnoValue;
};

class ServiceFaults : public ServiceStandIn, public ::testing::WithParamInterface<FaultCase> {};

// A refused, broken or lost reply of a side command: the client hears the failure (or the
// retried success) in the command's record, and the engine goes on.
TEST_P(ServiceFaults, FailureReachesTheClientRecord) {
  const FaultCase& c = GetParam();
  cs::FaultSpec fault = c.fault;
  fault.method = c.method;
  ASSERT_TRUE(server.SetFault(fault));
  const std::string login = account.LoginText();
  if (c.code == CLOUDMSG_SHARE_CREATED) ReqShareCreate(engine->Commands(), login, {L"/movie.mp4"}, 1);
  if (c.code == CLOUDMSG_PLAY_URL)
    ReqVideoPlayUrl(engine->Commands(), {L"", nullptr, L"\\movie.mp4", L"", L"", L"c"});
  if (c.code == CLOUDMSG_USER_TASK) engine->Requests().ReqUserTask();
  Heard h;
  ASSERT_TRUE(client.NextWhere(c.code, [&](const Heard& r) { return r.U32(c.resultAt) == c.result; }, &h))
      << win::WideToUtf8(log.Text());
  EXPECT_EQ(h.U32(c.codeAt), c.errnoValue);
  if (c.code == CLOUDMSG_PLAY_URL && c.result == 0) {
    EXPECT_EQ(h.Text(408, 4096), L"c");
  }
  if (c.code == CLOUDMSG_SHARE_CREATED && c.result == 0) {
    EXPECT_EQ(h.Text(412, 300), L"movie.mp4");
  }
  server.ClearFaults();
  ReqShareList(engine->Commands(), login);
  ASSERT_TRUE(client.Next(CLOUDMSG_SHARE_LIST, &h));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServiceFaults,
    ::testing::Values(
        FaultCase{"Link.createFile", {.errnoValue = 1000, .errmsg = "refused"}, CLOUDMSG_SHARE_CREATED, 4, 8, 10, 1000},
        // A broken document is sent once more, with its form body and its context, and then
        // answered.
        FaultCase{"Video.getPlayUrlByPath", {.truncate = true}, CLOUDMSG_PLAY_URL, 0, 4, 0, 0},
        FaultCase{"Link.createFile", {.truncate = true}, CLOUDMSG_SHARE_CREATED, 4, 8, 0, 0},
        FaultCase{"Video.getPlayUrlByPath", {.errnoValue = 9001, .errmsg = "no"}, CLOUDMSG_PLAY_URL, 0, 4, 10, 9001},
        // Lost on every attempt: a network failure, and no sign-in offered (4 is "can sign in").
        FaultCase{"Task.getInfo", {.count = 10, .drop = true}, CLOUDMSG_USER_TASK, 0, 4, 20, 0}),
    // Named by the method and the fault, never by the case's bytes (which hold pointers).
    [](const ::testing::TestParamInfo<FaultCase>& info) {
      const FaultCase& c = info.param;
      std::string name = c.method;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      name += c.fault.drop ? "_Lost" : c.fault.truncate ? "_Broken" : "_Refused" + std::to_string(c.fault.errnoValue);
      return name;
    });

// One raw API call under the engine's session, as a tool would make it.
std::string RawCall(cs::CloudServer& server, const ApiEnvironment& env, const std::string& method, cs::Pairs cookie) {
  const LoginValues login = env.Login();
  cookie.emplace_back("token", login.token);
  httplib::Client client(server.baseUrl());
  // The library's 5 s default runs out on a loaded machine under the sanitizers.
  client.set_read_timeout(120, 0);
  client.set_connection_timeout(60, 0);
  auto res = client.Get("/intf.php?" + cs::ApiQuery(method, login.qid, server.signSecret()),
                        httplib::Headers{{"Cookie", cs::CookieText(cookie)}});
  return res ? res->body : std::string();
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ServiceStandIn, GroupFileGoesUpAndComesDownWithEventsAndHasAPlayAddress) {
  ASSERT_TRUE(server.CreateGroup({.gid = "g1", .name = "team", .creator = "60001"}));  // a group of the user's
  const std::string content(600000, 'g');
  std::ofstream(dir / "plan.bin", std::ios::binary) << content;
  const std::wstring host = win::Utf8ToWide(server.hostPort());
  IGroupManagerNew& groups = parts->Groups();
  groups.QueueUpload(L"\\team\\plan.bin", L"g1", host.c_str(), (dir / "plan.bin").wstring().c_str());
  Heard h;
  // Callback 4001: the path, the group, percent at 2688, finished at 2692, kind and code.
  ASSERT_TRUE(client.NextWhere(CLOUDMSG_GROUP_EVENT, [](const Heard& e) { return e.U32(2692) == 1; }, &h))
      << win::WideToUtf8(log.Text());
  EXPECT_EQ(h.U32(2696), 0u) << h.U32(2700);
  EXPECT_EQ(h.Text(2560, 64), L"g1");

  // The file is in the group's space, not in the account's own tree.
  const std::string info = RawCall(server, env, "GroupSync.getDownloadInfo", {{"gid", "g1"}, {"fpaths", "/team/plan.bin"}});
  const std::string nid = cs::XmlAttr(info, "file_info", "nid");
  ASSERT_FALSE(nid.empty()) << info;
  EXPECT_EQ(cs::XmlAttr(RawCall(server, env, "Sync.getDownloadInfoV4", {{"fpaths", "/team/plan.bin"}}), "response", "errno"),
            "3001");

  fs::create_directories(dir / "got");
  groups.QueueDownload(L"\\team\\plan.bin", L"g1", host.c_str(), (dir / "got").wstring().c_str());
  ASSERT_TRUE(win::testing::WaitFor([&] { return FileText(dir / "got" / "plan.bin") == content; }));
  ASSERT_TRUE(client.NextWhere(CLOUDMSG_GROUP_EVENT, [](const Heard& e) { return e.U32(2692) == 1; }, &h));
  EXPECT_EQ(h.U32(2688), 100u);
  EXPECT_EQ(h.Text(0, 1280), L"\\team\\plan.bin");

  ReqVideoPlayUrl(engine->Commands(), {L"", nullptr, win::Utf8ToWide(nid), L"g1", host, L"ctx-g"});
  ASSERT_TRUE(client.Next(CLOUDMSG_PLAY_URL, &h));
  ASSERT_EQ(h.U32(0), 0u) << win::WideToUtf8(h.Text(8, 200));
  EXPECT_NE(h.Text(12696, 2048).find(L"/play.m3u8"), std::wstring::npos);
}

TEST_F(ServiceStandIn, SafeBoxTransfersNeedTheKeyThatOpenedIt) {
  ASSERT_EQ(cs::XmlAttr(RawCall(server, env, "SSync.open", {{"safe_key", "k-1"}}), "response", "errno"), "0");
  const std::string content(300000, 's');
  std::ofstream(dir / "secret.bin", std::ios::binary) << content;
  ISafeBox& box = parts->SafeBox();
  Heard h;
  // Callback 4501: the path, the nid at 2560, finished at 2688, kind and code.
  box.AddUpload(L"wrong", L"\\vault\\secret.bin", (dir / "secret.bin").wstring().c_str());
  ASSERT_TRUE(client.NextWhere(CLOUDMSG_SAFEBOX_EVENT, [](const Heard& e) { return e.U32(2696) != 0; }, &h));
  EXPECT_EQ(h.U32(2700), 6001u);

  box.AddUpload(L"k-1", L"\\vault\\secret.bin", (dir / "secret.bin").wstring().c_str());
  ASSERT_TRUE(client.NextWhere(CLOUDMSG_SAFEBOX_EVENT, [](const Heard& e) { return e.U32(2688) == 1; }, &h))
      << win::WideToUtf8(log.Text());
  EXPECT_EQ(h.U32(2696), 0u) << h.U32(2700);

  const std::string list = RawCall(server, env, "SSync.getNodeList", {{"safe_key", "k-1"}, {"path", "/vault/"}});
  const std::string nid = cs::XmlAttr(list, "node", "nid");
  ASSERT_FALSE(nid.empty()) << list;
  EXPECT_EQ(cs::XmlAttr(RawCall(server, env, "SSync.getNodeList", {{"safe_key", "k-2"}}), "response", "errno"), "6001");

  fs::create_directories(dir / "open");
  box.AddDownload(L"k-1", win::Utf8ToWide(nid).c_str(), L"\\vault\\secret.bin", (dir / "open").wstring().c_str());
  ASSERT_TRUE(win::testing::WaitFor([&] { return FileText(dir / "open" / "secret.bin") == content; }));
  ASSERT_TRUE(client.NextWhere(CLOUDMSG_SAFEBOX_EVENT, [](const Heard& e) { return e.U32(2688) == 1; }, &h));
  EXPECT_EQ(h.Text(2560, 64), win::Utf8ToWide(nid));
  EXPECT_EQ(h.U32(2692), 100u);

  const std::wstring key = L"k-1";
  ReqVideoPlayUrl(engine->Commands(), {L"sc", &key, L"\\vault\\secret.bin", win::Utf8ToWide(nid), L"", L"ctx-s"});
  ASSERT_TRUE(client.Next(CLOUDMSG_PLAY_URL, &h));
  ASSERT_EQ(h.U32(0), 0u) << win::WideToUtf8(h.Text(8, 200));
  const std::wstring wrong = L"k-9";
  ReqVideoPlayUrl(engine->Commands(), {L"sc", &wrong, L"\\vault\\secret.bin", win::Utf8ToWide(nid), L"", L"ctx-w"});
  ASSERT_TRUE(client.Next(CLOUDMSG_PLAY_URL, &h));
  EXPECT_EQ(h.U32(4), 6001u);
}

}  // namespace
