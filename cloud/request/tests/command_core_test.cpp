// The pieces of a command's way that both engines share: sorting a finished exchange, the
// table of commands in flight, and a composed plan as the task receives it.
#include <gtest/gtest.h>

#include "fake_library.h"
#include "request/command_core.h"
#include "request/request_plan.h"

using namespace cloudreq;
using cloudreq::testing::FakeLibrary;

TEST(SettleTransport, YoungErrorsAreForgivenOnlyUnderTheEnginesRule) {
  const YoungErrorRule anyCode{1800000, false, true};    // skyapi: 30 min, not a failed exchange
  const YoungErrorRule lossOnly{180000, true, false};    // skysync: 180 s, lost connections only
  const struct {
    const char* what;
    YoungErrorRule rule;
    int32_t state, status, error;
    uint32_t age;
    bool down;
    bool failed;
    int32_t errorAfter, stateAfter;
  } cases[] = {
      {"fine", lossOnly, 2, 200, 0, 0, false, false, 0, 2},
      {"young loss forgiven", lossOnly, 2, 0, 12029, 1000, false, true, 0, 2},
      {"997 is a reset, forgiven", lossOnly, 2, 0, 997, 1000, false, true, 0, 2},
      {"old loss kept", lossOnly, 2, 0, 12029, 180000, false, true, 12029, 2},
      {"network down kept", lossOnly, 2, 0, 12029, 10, true, true, 12029, 2},
      {"other code kept under loss-only", lossOnly, 2, 0, 10028, 10, false, true, 10028, 2},
      {"other code forgiven under any-code", anyCode, 2, 0, 10028, 10, false, true, 0, 2},
      {"any-code keeps it on a failed exchange", anyCode, 3, 0, 12029, 10, false, true, 12029, 3},
      {"514 fails the exchange", anyCode, 2, 514, 0, 10, false, true, 0, 3},
      {"old 997 becomes 12030", anyCode, 2, 0, 997, 1800000, false, true, 12030, 2},
  };
  for (const auto& c : cases) {
    FakeLibrary library;
    if (c.down) library.intOptions["network_connect"] = 0;
    HttpTaskResult r{};
    r.state = c.state;
    r.httpStatus = c.status;
    r.transportError = c.error;
    EXPECT_EQ(SettleTransport(r, c.age, &library, c.rule), c.failed) << c.what;
    EXPECT_EQ(r.transportError, c.errorAfter) << c.what;
    EXPECT_EQ(r.state, c.stateAfter) << c.what;
  }
}

TEST(ExchangeError, LogicErrorsReadTheServiceHeadersAndGarbageKeepsTheStatus) {
  std::map<std::string, std::string> headers{{"errno", "3203"}, {"errmsg", "\xE6\x97\xA0 token"}};
  auto header = [&headers](const char* name) { return headers.count(name) ? headers[name] : std::string(); };
  HttpTaskResult r{};
  r.state = 3;
  r.httpStatus = 514;
  CommandError e = ExchangeError(r, header, L"cmd(x)");
  EXPECT_EQ(e.type, kTypeLogic);
  EXPECT_EQ(e.code, 3203);
  EXPECT_EQ(e.message, L"\x65E0 token");
  headers["errno"] = "garbage";
  EXPECT_EQ(ExchangeError(r, header, L"cmd(x)").code, 514);
  r.httpStatus = 503;
  EXPECT_EQ(ExchangeError(r, header, L"cmd(x)").type, kTypeServerProtocol);
  r.state = 2;
  EXPECT_EQ(ExchangeError(r, header, L"cmd(x)").type, kTypeServer);
  r.httpStatus = 0;
  r.transportError = 12029;
  e = ExchangeError(r, header, L"cmd(x)");
  EXPECT_EQ(e.type, kTypeNetwork);
  EXPECT_EQ(e.code, 12029);
  EXPECT_EQ(CommandErrorText(kTypeLogic, 3203, L"m"), L"err_type(10:Logic) err_code(3203:m)");
  EXPECT_EQ(CommandErrorText(kTypeNetwork, 0, L""), L"err_type(20:Network)");
}

TEST(CommandTable, ACommandLeavesExactlyOnceAndANumberIsNotGivenTwice) {
  struct Probe {
    explicit Probe(int* freed) : freed(freed) {}
    ~Probe() { ++*freed; }
    int* freed;
    bool gone = false;
  };
  int freed = 0;
  CommandTable<Probe> table;
  auto a = std::make_unique<Probe>(&freed);
  Probe* first = a.get();
  ASSERT_TRUE(table.Hold(1, a));
  auto twice = std::make_unique<Probe>(&freed);
  EXPECT_FALSE(table.Hold(1, twice));
  EXPECT_NE(twice, nullptr);  // still the caller's
  twice.reset();
  EXPECT_EQ(freed, 1);
  table.Drop(1, twice.get());  // not the one held: nothing happens
  EXPECT_EQ(table.Size(), 1u);
  EXPECT_EQ(table.Take(1).get(), first);  // freed with the returned pointer
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(table.Take(1), nullptr);
  for (uint32_t n : {2u, 3u, 4u}) {
    auto p = std::make_unique<Probe>(&freed);
    p->gone = n == 3;
    table.Hold(n, p);
  }
  table.DropIf([](const Probe& p) { return p.gone; });
  EXPECT_EQ(table.Size(), 2u);
  EXPECT_EQ(table.Take(3), nullptr);
  table.DropAll();
  EXPECT_EQ(freed, 5);
}

TEST(ComposePlan, HttpsNeverFallsBackAndABlockWithoutKeyIsRefused) {
  ComposeInput in;
  in.command = 1;
  in.method = L"User.getConfigV4";
  in.host = L"login.test";
  in.https = true;
  in.fallbacks = {{L"fb.test", true}, {L"login.test", false}, {L"", true}};
  in.query.AddParamW(L"method", in.method);
  in.params.AddParam("q", "Q");
  in.sendToken = false;
  RequestPlan plan = ComposePlan(in);
  EXPECT_EQ(plan.url, "https://login.test/intf.php?method=User.getConfigV4&");
  EXPECT_EQ(plan.host, L"login.test");
  EXPECT_EQ(plan.method, L"User.getConfigV4");
  NameValues hostHeaders;
  for (const auto& h : plan.headers)
    if (h.first == "Host" || h.first == "X-DRAVIK-HOST") hostHeaders.push_back(h);
  EXPECT_EQ(hostHeaders, (NameValues{{"Host", "login.test"}, {"X-DRAVIK-HOST", "login.test"}}));
  const NameValues fallbackOnly = {{"retry_url", "https://fb.test/intf.php?method=User.getConfigV4&"}};
  NameValues retries;
  for (const auto& o : plan.options)
    if (o.first == "retry_url") retries.push_back(o);
  EXPECT_EQ(retries, fallbackOnly);
  EXPECT_EQ(plan.logLine.find("q=Q"), std::string::npos);

  ComposeInput block;
  block.command = 42;
  block.host = L"up.test";
  block.body = "0123456789";
  block.encryptBody = true;
  block.key = std::string(31, 'k');  // one byte short
  block.iv = std::string(16, 'i');
  plan = ComposePlan(block);
  EXPECT_TRUE(plan.refused);
  EXPECT_TRUE(plan.Body().empty());
  block.key += 'k';
  plan = ComposePlan(block);
  EXPECT_FALSE(plan.refused);
  EXPECT_EQ(plan.Body().size(), SealedSize(10));
  EXPECT_EQ(plan.params.GetParam(L"encrypt"), L"2");

  // Numbers reach a task as numbers where the engine asks for it.
  FakeLibrary library;
  IHttpTask* task = library.CreateTask();
  StartPlan(task, plan, OptionStyle::kNumbers);
  EXPECT_EQ(library.Task(0).options["timeout"], "20");
  EXPECT_EQ(library.Task(0).mode, kBodyFile);
  EXPECT_EQ(library.Task(0).url, "http://up.test/intf.php?");
}

// The cookie goes out with every value encoded; the log shows the same text with only the
// credentials' values masked, wherever they stand in the list, in both value encodings.
TEST(ComposePlan, LogShowsTheCookieWithOnlyCredentialsMasked) {
  for (const auto encoding : {engine::ValueEncoding::kForm, engine::ValueEncoding::kKeepSlash}) {
    ComposeInput in;
    in.command = 7;
    in.host = L"api.test";
    in.query = engine::CSignRequest(encoding);
    in.query.AddParamW(L"method", L"Sync.getAddrV4");
    in.params = engine::CSignRequest(encoding);
    in.params.AddParamW(L"q", L"secret q");
    in.params.AddParamW(L"fname", L"/a b/\u00e9.txt");
    in.params.AddParamW(L"safe_key", L"k/1");
    in.params.AddParamW(L"hidden", L"h", true, 0);
    in.params.AddParamW(L"tk", L"x+y");
    in.params.AddParamW(L"t", L"");
    in.sendToken = true;
    in.token = "tok en";
    in.secretMask = "**";
    const bool slash = encoding == engine::ValueEncoding::kKeepSlash;
    const std::string path = slash ? "/a%20b/%C3%A9.txt" : "%2Fa+b%2F%C3%A9.txt";
    RequestPlan plan = ComposePlan(in);
    std::string cookie;
    for (const auto& [name, value] : plan.headers)
      if (name == "Cookie") cookie = value;
    EXPECT_EQ(cookie, std::string("q=") + (slash ? "secret%20q" : "secret+q") + "; fname=" + path + "; safe_key=" +
                          (slash ? "k/1" : "k%2F1") + "; tk=x%2By; t=; token=" + (slash ? "tok%20en" : "tok+en") + "; ");
    EXPECT_EQ(plan.logLine, "[PROTOCOL] request\r\napi.test/intf.php?method=Sync.getAddrV4&\r\nCookie: q=**; fname=" +
                                path + "; safe_key=**; tk=x%2By; t=**; token=**; \r\n");
    EXPECT_EQ(MaskedCookie(plan.params, "##"),
              "q=##; fname=" + path + "; safe_key=##; tk=x%2By; t=##; token=##; ");
  }
}
