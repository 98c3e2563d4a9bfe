#include <gtest/gtest.h>

#include <filesystem>

#include "fake_http.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "request/reply_records.h"
#include "request/reply_xml.h"
#include "request/service_records.h"
#include "request/transfer_replies.h"
#include "win/text.h"

using namespace skyapi;
using namespace skyapi::testing;

namespace {

class Parser : public ::testing::Test {
 protected:
  Parser() { env.userName = L"10001"; }

  // A finished context of the command carrying the body.
  std::unique_ptr<CmdContext> Finished(int command, const std::string& body) {
    bodies.push_back(std::make_unique<std::string>(body));
    auto context = std::make_unique<CmdContext>(&mgr);
    context->command = command;
    context->name = GetCommandMethod(command);
    context->result.state = 2;
    context->result.httpStatus = 200;
    context->result.body = bodies.back()->c_str();
    context->result.bodyLength = static_cast<uint32_t>(body.size());
    context->result.url = "http://h/intf.php?method=x";
    return context;
  }

  RecordingSink sink;
  ApiEnvironment env;
  CmdMgr mgr{env, sink};
  std::vector<std::unique_ptr<std::string>> bodies;
};

struct EnvelopeCase {
  const char* name;
  std::string body;
  int type;
  int code;
};

class ParserEnvelope : public Parser, public ::testing::WithParamInterface<EnvelopeCase> {};

TEST_P(ParserEnvelope, SortsTheEnvelope) {
  const EnvelopeCase& c = GetParam();
  auto context = Finished(kCmdUserDetail, c.body);
  mgr.CheckReply(context.get());
  EXPECT_EQ(context->errorType, c.type) << c.name;
  EXPECT_EQ(context->errorCode, c.code) << c.name;
  if (c.type != 0) { EXPECT_EQ(context->reply, nullptr) << c.name; }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParserEnvelope,
    ::testing::Values(
        EnvelopeCase{"ok", "<response errno=\"0\"/>", 0, 0},
        EnvelopeCase{"ok with declaration", "<?xml version=\"1.0\"?>\n<response errno=\"0\" level=\"3\"/>", 0, 0},
        EnvelopeCase{"service error", "<response errno=\"1005\" errmsg=\"x\"/>", 10, 1005},
        EnvelopeCase{"cut after declaration", "<?xml version=\"1.0\"?><response errno=\"0\" lev", 22, 60001},
        EnvelopeCase{"html page", "<html><body>502 Bad Gateway</body>", 22, 60000},
        EnvelopeCase{"plain text", "Service Unavailable", 22, 60000},
        EnvelopeCase{"no response element", "<reply errno=\"0\"/>", 22, 60000},
        EnvelopeCase{"too deep", std::string(5000, '<') + "a>", 22, 60000},
        EnvelopeCase{"deep but declared", "<?xml version=\"1.0\"?>" + [] {
          std::string s;
          for (int i = 0; i < 1000; ++i) s += "<a>";
          return s;
        }(), 22, 60001},
        EnvelopeCase{"numeric prefix errno", "<response errno=\"12abc\"/>", 10, 12}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(Parser, EmptyBodyAndUnparsedCommands) {
  auto empty = Finished(kCmdUserDetail, "");
  mgr.CheckReply(empty.get());
  EXPECT_EQ(empty->errorType, kErrServerProtocol);
  EXPECT_EQ(empty->errorCode, kCodeNoValidReply);

  auto block = Finished(kCmdDownloadBlock, "raw block bytes, not xml");
  mgr.CheckReply(block.get());
  EXPECT_EQ(block->errorType, kErrOk);

  auto direct = Finished(kCmdDirectTest, "<response errno=\"99\"/>");
  mgr.CheckReply(direct.get());
  EXPECT_EQ(direct->errorType, kErrOk);
}

TEST_F(Parser, UserDetailAndVersionRecords) {
  auto detail = Finished(kCmdUserSpace,
                         "<response errno=\"0\" level=\"3\" last_login_ip=\"中文\" used_size=\"8589934592\" "
                         "total_size=\"-1\" count_node=\"x\"/>");
  mgr.CheckReply(detail.get());
  auto* d = detail->Reply<UserDetailReply>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->level, 3);
  EXPECT_EQ(d->last_login_ip, L"中文");
  EXPECT_EQ(d->used_size, 8589934592ll);
  EXPECT_EQ(d->total_size, -1);
  EXPECT_EQ(d->count_node, 0);
  EXPECT_EQ(d->login_count, 0);

  auto version = Finished(kCmdGetVersion, "<response errno=\"0\" ver=\"41\"/>");
  FakeTask task(1);
  task.replyHeaders["Date"] = "Sun, 06 Nov 1994 08:49:37 GMT";
  version->task = &task;
  mgr.CheckReply(version.get());
  version->task = nullptr;
  ASSERT_NE(version->Reply<VersionReply>(), nullptr);
  EXPECT_EQ(version->Reply<VersionReply>()->ver, 41);
  EXPECT_EQ(version->Reply<VersionReply>()->server_time, 784111777u);

  auto noDate = Finished(kCmdGetVersion, "<response errno=\"0\" ver=\"1\"/>");
  mgr.CheckReply(noDate.get());
  EXPECT_EQ(noDate->Reply<VersionReply>()->server_time, 0u);
}

TEST_F(Parser, LoginStoresValuesAndChecksThem) {
  struct Case {
    std::string body;
    int type;
  } cases[] = {
      {"<response errno=\"0\" qid=\"10001\" token=\"tk\" key=\"k\" iv=\"v\"/>", 0},
      {"<response errno=\"0\" qid=\"10001\" token=\"tk\" key=\"k\"/>", 14},
      {"<response errno=\"0\" qid=\"20002\" token=\"tk\" key=\"k\" iv=\"v\"/>", 14},
  };
  for (const Case& c : cases) {
    env.SetLogin({});
    auto login = Finished(kCmdLogin, c.body);
    mgr.CheckReply(login.get());
    EXPECT_EQ(login->errorType, c.type) << c.body;
    EXPECT_EQ(env.Login().token, "tk");
  }
  auto logout = Finished(kCmdLogout, "<response errno=\"0\"/>");
  mgr.CheckReply(logout.get());
  EXPECT_EQ(env.Login().token, "");
  EXPECT_EQ(env.Login().qid, "");
}

TEST_F(Parser, LoginBodyNeverReachesLogOrDump) {
  TempLogFile log;
  const auto folder = std::filesystem::path(::testing::TempDir()) / "api-protocol-dump";
  std::filesystem::create_directories(folder);
  env.protocolFolder = folder.wstring();
  mgr.SetProtocolDump(true);
  auto bad = Finished(kCmdLogin, "<?xml version=\"1.0\"?><response token=\"SECRETTOKEN\" key=\"SECRETKEY");
  mgr.CheckReply(bad.get());
  auto good = Finished(kCmdLogin, "<response errno=\"0\" qid=\"10001\" token=\"SECRETTOKEN\" key=\"k\" iv=\"v\"/>");
  mgr.CheckReply(good.get());
  auto detail = Finished(kCmdUserDetail, "<response errno=\"0\"/>");
  mgr.CheckReply(detail.get());
  EXPECT_EQ(log.Text().find("SECRET"), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find("[PROTOCOL] response"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "User.login.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "User.getUserDetail.txt"));
  std::filesystem::remove_all(folder);
}

TEST_F(Parser, ConfigurationGroupsChecksAndRegistry) {
  auto config = Finished(kCmdGetConfigV4,
                         "<response errno=\"0\" test_addr=\"/t.dat\" cip=\"1.2.3.4\">"
                         "<cfg limit=\"5\" diff=\"10240\" exptime=\"100\" dtimeout=\"60000\"/>"
                         "<api http=\" HTTPS://API.Example.COM \" addr_1=\"a1,80,p,extra\" addr_2=\"a2,80\" "
                         "backup=\"b1,b2\"/>"
                         "<wapi http=\"http://w\" addr_1=\"w1,0,p\"/><q http=\"Q\"/></response>");
  mgr.CheckReply(config.get());
  auto* c = config->Reply<ConfigReply>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->limit, 170);
  EXPECT_EQ(c->diff, 10240);
  EXPECT_EQ(c->exptime, 604800);
  EXPECT_EQ(c->dtimeout, 60000);
  EXPECT_EQ(c->ptimeout, 1800000);  // absent from cfg: reads 0, replaced
  EXPECT_EQ(c->cip, L"1.2.3.4");
  EXPECT_EQ(c->api.http, L"api.example.com");
  EXPECT_EQ(c->api.addr1[0], L"a1");
  EXPECT_EQ(c->api.addr1[2], L"p");
  EXPECT_EQ(c->api.addr2[0], L"");
  EXPECT_EQ(c->api.url1, L"http://a1/t.dat");
  EXPECT_EQ(c->api.url2, L"");
  EXPECT_EQ(c->wapi.http, L"w");
  EXPECT_EQ(c->wapi.url1, L"");
  EXPECT_EQ(c->q.http, L"q");
  EXPECT_EQ(c->p.http, L"");
  EXPECT_EQ(mgr.Registry().GetAddrTypeSuffix(L"a1", kCmdGetConfigV4), "&addrtype=p");
  EXPECT_EQ(mgr.Registry().GetAddrTypeSuffix(L"b2", kCmdGetConfigV4), "&addrtype=b");
  EXPECT_EQ(mgr.Registry().GetAddrTypeSuffix(L"b2", kCmdUploadAddr), "");

  auto bare = Finished(kCmdQueryConfigV4, "<response errno=\"0\"/>");
  mgr.CheckReply(bare.get());
  EXPECT_EQ(bare->Reply<ConfigReply>()->exptime, 86400);
  EXPECT_EQ(bare->Reply<ConfigReply>()->limit, 170);
}

TEST(XmlReaders, ValuesFollowTheIntegerConversion) {
  XmlReplyDocument doc;
  const std::string text = "<response a=\"12abc\" b=\"abc\" c=\"\" d=\" -7\" e=\"99999999999\" s=\"&lt;&#x4E2D;&gt;\"/>";
  ASSERT_TRUE(doc.Parse(text.data(), text.size()));
  XmlNode* r = doc.Response();
  EXPECT_EQ(GetAttrInt(r, "a", 5), 12);
  EXPECT_EQ(GetAttrInt(r, "b", 5), 0);
  EXPECT_EQ(GetAttrInt(r, "c", 5), 0);
  EXPECT_EQ(GetAttrInt(r, "d", 5), -7);
  EXPECT_EQ(GetAttrInt(r, "missing", 5), 5);
  EXPECT_EQ(GetAttrInt64(r, "e", 0), 99999999999ll);
  EXPECT_EQ(GetAttrStrW(r, "s", L""), L"<中>");
  EXPECT_EQ(GetAttrStrA(r, "c", "x"), "");
  EXPECT_EQ(GetAttrStrA(r, "none", "x"), "x");
}

// A reply's owner reads its records from the parse the manager made of that very reply: never
// from another context's reply read since, nor from one read before a context was made at the
// same address, and a document read again holds only its new contents.
TEST_F(Parser, OwnersReadTheirOwnReplyWhateverWasReadSince) {
  auto addr = [](const char* tk) {
    return std::string("<response errno=\"0\" tk=\"") + tk + "\" ver=\"3\" url_1=\"http://u1\" http=\"up.host\"/>";
  };
  auto tkOf = [](const CmdContext& c) {
    const auto* reply = c.Reply<AddrReply>();
    return reply ? reply->tk : std::wstring(L"<none>");
  };
  auto a = Finished(kCmdUploadAddr, addr("A"));
  auto b = Finished(kCmdUploadAddr, addr("B"));
  mgr.CheckReply(a.get());
  mgr.CheckReply(b.get());
  EXPECT_EQ(CmdMgr::ParsedResponse(*a), nullptr);
  EXPECT_NE(CmdMgr::ParsedResponse(*b), nullptr);
  ASSERT_TRUE(ParseExtendedReply(mgr, *a));
  ASSERT_TRUE(ParseExtendedReply(mgr, *b));
  EXPECT_EQ(tkOf(*a), L"A");
  EXPECT_EQ(tkOf(*b), L"B");
  EXPECT_EQ(b->Reply<AddrReply>()->hosts.http, L"up.host");

  // A failed reading leaves nothing to take from the one before.
  auto c = Finished(kCmdUploadAddr, addr("C"));
  mgr.CheckReply(c.get());
  auto broken = Finished(kCmdUploadAddr, "<response errno=\"0\" tk=");
  mgr.CheckReply(broken.get());
  EXPECT_EQ(CmdMgr::ParsedResponse(*c), nullptr);
  EXPECT_FALSE(ParseExtendedReply(mgr, *broken));
  ASSERT_TRUE(ParseExtendedReply(mgr, *c));
  EXPECT_EQ(tkOf(*c), L"C");

  // Freed after its reply was read, and another context (likely at the same address) that no
  // reading saw: it parses its own body.
  auto d = Finished(kCmdUploadAddr, addr("D"));
  mgr.CheckReply(d.get());
  d.reset();
  auto e = Finished(kCmdUploadAddr, addr("E"));
  e->errorType = kErrOk;
  EXPECT_EQ(CmdMgr::ParsedResponse(*e), nullptr);
  ASSERT_TRUE(ParseExtendedReply(mgr, *e));
  EXPECT_EQ(tkOf(*e), L"E");
}

TEST(XmlReaders, ADocumentReadAgainHoldsOnlyTheNewOne) {
  XmlReplyDocument doc;
  const std::string first = "<response a=\"1\"><x/></response>";
  const std::string second = "<response b=\"2\"/>";
  ASSERT_TRUE(doc.Parse(first.data(), first.size()));
  ASSERT_TRUE(doc.Parse(second.data(), second.size()));
  EXPECT_EQ(GetAttrInt(doc.Response(), "a", -1), -1);
  EXPECT_EQ(GetAttrInt(doc.Response(), "b", -1), 2);
  EXPECT_EQ(FirstChild(doc.Response(), "x"), nullptr);
  const std::string deep = std::string(300, '<') + "a>";
  EXPECT_FALSE(doc.Parse(deep.data(), deep.size()));
  EXPECT_EQ(doc.Response(), nullptr);
  const std::string cut = "<response b=\"2\"";
  EXPECT_FALSE(doc.Parse(cut.data(), cut.size()));
  EXPECT_EQ(doc.Response(), nullptr);
}

class Poll : public Parser {
 protected:
  CmdContext* Held(int status, int state, const std::string& body) {
    auto context = Finished(kCmdPoll, body);
    context->result.httpStatus = status;
    context->result.state = state;
    if (body.empty()) context->result.body = nullptr;
    CmdContext* raw = context.release();
    mgr.SetPollCmd(raw);
    return raw;
  }
};

TEST_F(Poll, ClassifiesTheHeldPoll) {
  struct Case {
    int status, state;
    std::string body;
    PollReplyKind kind;
  } cases[] = {
      {200, 2, "<response errno=\"0\" type=\"version\"/>", kPollVersion},
      {200, 2, "<response errno=\"0\" type=\"timeout\"/>", kPollTimeout},
      {200, 2, "<response errno=\"0\" type=\"refuse\"/>", kPollRefused},
      {200, 2, "<response errno=\"0\" type=\"Version\"/>", kPollUnknownType},
      {200, 2, "<response errno=\"1001\" errmsg=\"\xE5\x9D\x8F\" type=\"version\"/>", kPollFailed},
      {200, 2, "<?xml version=\"1.0\"?><response errno=\"0\" type=\"version\"/>", kPollVersion},
      {200, 2, "<response", kPollFailed},
      {0, 3, "", kPollTimeout},
      {0, 3, "ab", kPollFailed},
      {500, 3, "", kPollFailed},
  };
  for (const Case& c : cases) {
    CmdContext* context = Held(c.status, c.state, c.body);
    EXPECT_EQ(mgr.ClassifyPollReply(context), c.kind) << c.body;
  }
  CmdContext* failed = Held(200, 2, "<response errno=\"1001\" errmsg=\"\xE5\x9D\x8F\" type=\"version\"/>");
  mgr.ClassifyPollReply(failed);
  EXPECT_EQ(failed->errorCode, 1001);
  EXPECT_EQ(failed->errorMessage, L"坏");
}

TEST_F(Poll, DateOfAVersionReplyAndOrphans) {
  CmdContext* context = Held(200, 2, "<response errno=\"0\" type=\"version\"/>");
  FakeTask task(1);
  task.replyHeaders["Date"] = "Thu, 01 Jan 2026 00:00:00 GMT";
  context->task = &task;
  EXPECT_EQ(mgr.ClassifyPollReply(context), kPollVersion);
  context->task = nullptr;
  EXPECT_EQ(context->serverTime, 1767225600u);

  auto orphan = Finished(kCmdPoll, "<response errno=\"0\" type=\"version\"/>");
  TempLogFile log;
  EXPECT_EQ(mgr.ClassifyPollReply(orphan.get()), kPollFailed);
  EXPECT_NE(log.Text().find("comet orphan ignore."), std::string::npos);
}

}  // namespace

// ---- the side commands' replies ----

TEST_F(Parser, DevicesNewestFirstWithoutTheUnusedOnes) {
  auto context = Finished(kCmdUserDevices,
                          "<response errno=\"0\" server_time=\"0\">"
                          "<devices devid=\"old\" devtype=\"pc\" devname=\"a\" time=\"100\"/>"
                          "<devices devid=\"never\" devtype=\"pc\" devname=\"b\" time=\"0\"/>"
                          "<devices devid=\"new\" devtype=\"phone\" devname=\"c\" time=\"200\"/></response>");
  mgr.CheckReply(context.get());
  auto* devices = context->Reply<DeviceListReply>();
  ASSERT_NE(devices, nullptr);
  auto u64 = [&](size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | devices->bytes[at + i];
    return v;
  };
  auto text = [&](size_t at) {
    std::wstring t;
    for (size_t i = 0; devices->bytes[at + 2 * i]; ++i) t += static_cast<wchar_t>(devices->bytes[at + 2 * i]);
    return t;
  };
  EXPECT_EQ(devices->bytes[4], 2);
  EXPECT_EQ(u64(133128), 116444736000000000ull);  // 0 seconds: the start of 1970
  EXPECT_EQ(text(8 + 128), L"new");
  EXPECT_EQ(text(8), L"phone");
  EXPECT_EQ(u64(8 + 384), (200 + 11644473600ull) * 10000000ull);
  EXPECT_EQ(text(8 + 520 + 128), L"old");
  EXPECT_EQ(text(8 + 2 * 520 + 128), L"");
}

TEST_F(Parser, SignLevelAndTaskRecords) {
  auto info = Finished(kCmdTaskInfo, "<response errno=\"0\" current_time=\"1700000000\"><sign_info is_allow=\"1\"/></response>");
  mgr.CheckReply(info.get());
  ASSERT_NE(info->Reply<SignStateReply>(), nullptr);
  EXPECT_EQ(info->Reply<SignStateReply>()->current_time, 1700000000);
  EXPECT_EQ(info->Reply<SignStateReply>()->is_allow, 1);
  auto noSign = Finished(kCmdTaskInfo, "<response errno=\"0\" current_time=\"5\"/>");
  mgr.CheckReply(noSign.get());
  EXPECT_EQ(noSign->Reply<SignStateReply>()->is_allow, 0);

  auto award = Finished(kCmdSignIn, "<response errno=\"0\" award_size=\"10737418240\"/>");
  mgr.CheckReply(award.get());
  EXPECT_EQ(award->Reply<SignAwardReply>()->award_size, 10737418240LL);

  auto level = Finished(kCmdLevelInfo, "<response errno=\"0\" level=\"3\" exp=\"900\" nextexp=\"500\"/>");
  mgr.CheckReply(level.get());
  EXPECT_EQ(level->Reply<LevelReply>()->nextexp, 900);  // never below the experience
  // Missing elements give zero fields; the record is there all the same.
  auto bare = Finished(kCmdLevelInfo, "<response errno=\"0\"/>");
  mgr.CheckReply(bare.get());
  ASSERT_NE(bare->Reply<LevelReply>(), nullptr);
  EXPECT_EQ(bare->Reply<LevelReply>()->level, 0);
  // A failed reply makes no record.
  auto failed = Finished(kCmdSignIn, "<response errno=\"4\"/>");
  mgr.CheckReply(failed.get());
  EXPECT_EQ(failed->reply, nullptr);
}
