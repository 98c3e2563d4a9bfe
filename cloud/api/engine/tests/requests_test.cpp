// The account, task, poll and version requests as they leave for the HTTP library.
#include <gtest/gtest.h>

#include "../../tests/fake_http.h"
#include "request/account_requests.h"
#include "request/command_table.h"
#include "request/poll_requests.h"
#include "test_support.h"
#include "win/time.h"

using namespace skyapi;
using skyapi::testing::FakeLibrary;
using skyapi::testing::FakeTask;
using skyapi::testing::LogCapture;
using skyapi::testing::RecordingSink;

namespace {

// Gives each test a signed-in environment and a manager with two fake libraries. Each kind of host
// has its own name, so a URL shows which one a request chose.
class Requests : public ::testing::Test {
 protected:
  void SetUp() override {
    env.devId = "D";
    env.loginHost = L"login.host";
    LoginValues login;
    login.qid = "1";
    // The space makes the encoding visible: cookies must carry it as tok+en.
    login.token = "tok en";
    env.SetLogin(login);
    auto config = std::make_shared<ConfigReply>();
    config->api.http = L"api.host";
    config->p.http = L"push.host";
    config->q.http = L"q.host";
    env.SetHostConfig(config);
    mgr.AttachLibraries(&first, &second);
  }
  // Declared first, so the manual clock is in force before the other members are built and until
  // they are gone.
  win::ManualClock clock{1000000};
  LogCapture log;
  ApiEnvironment env;
  RecordingSink sink;
  FakeLibrary first, second;  // outlive the manager, which releases the tasks it holds
  CmdMgr mgr{env, sink};
  AccountRequests requests{mgr};
};

TEST_F(Requests, OwnParametersTravelInTheCookie) {
  ASSERT_NE(requests.ReqLogin("Q=qq;T=tt;"), 0u);
  FakeTask* login = first.Last();
  EXPECT_EQ(login->Header("Cookie"), "q=qq; t=tt; sv=1; token=tok+en; ");
  EXPECT_NE(login->url.find("http://api.host/intf.php?method=User.login&"), std::string::npos);
  // The login values belong in the cookie alone; the URL must not reveal them.
  EXPECT_EQ(login->url.find("qq"), std::string::npos);

  // Text without Q and T still sends the request, with both cookie values empty, and it goes to
  // the login host rather than the API host.
  ASSERT_NE(requests.ReqGetConfigV4("nothing useful"), 0u);
  EXPECT_EQ(first.Last()->Header("Cookie"), "q=; t=; ");
  EXPECT_NE(first.Last()->url.find("http://login.host/intf.php?method=User.getConfigV4&"), std::string::npos);

  const uint32_t detail = requests.ReqUserDetail(false);
  const uint32_t space = requests.ReqUserDetail(true);
  // Both calls ask for the same server method and take consecutive ids; only their log lines tell
  // them apart.
  EXPECT_EQ(space, detail + 1);
  EXPECT_NE(first.tasks[2]->url.find("method=User.getUserDetail&"), std::string::npos);
  EXPECT_NE(first.tasks[3]->url.find("method=User.getUserDetail&"), std::string::npos);
  EXPECT_TRUE(log.Has(L"[req] GetUserDetail\r\n"));
  EXPECT_TRUE(log.Has(L"[req] GetUserSpace\r\n"));
}

TEST_F(Requests, ThrottlesOfTaskLevelAndHttpsTest) {
  ASSERT_NE(requests.ReqClientTask(L"t1"), 0u);
  clock.Advance(10 * 60000);
  EXPECT_EQ(requests.ReqClientTask(L"t1"), 0u);
  EXPECT_EQ(log.Count(L"[req] do client task t1"), 1u);
  // Now 61 minutes after the request that went out, so the same task may be asked for again.
  clock.Advance(51 * 60000);
  EXPECT_NE(requests.ReqClientTask(L"t1"), 0u);

  EXPECT_NE(requests.ReqLevelInfo(), 0u);
  clock.Advance(4000);
  EXPECT_EQ(requests.ReqLevelInfo(), 0u);
  // 5001 ms after the accepted request but only 1001 ms after the refused one: a refused call does
  // not restart the waiting time.
  clock.Advance(1001);
  EXPECT_NE(requests.ReqLevelInfo(), 0u);

  EXPECT_NE(requests.ReqHttpsTest("Q=a;T=b;"), 0u);
  // rfind with position 0 matches only at the start, so this checks the scheme and host too. The
  // test request uses the second library, and a repeat at once is refused.
  EXPECT_EQ(second.Last()->url.rfind("https://login.host/intf.php?method=User.getConfigV4&", 0), 0u);
  EXPECT_EQ(requests.ReqHttpsTest("Q=a;T=b;"), 0u);
}

TEST_F(Requests, PollNamesTheVersionAndReplacesTheHeldOne) {
  env.useHttps = 1;
  const uint32_t firstPoll = RequestChangePoll(mgr, 7);
  ASSERT_NE(firstPoll, 0u);
  FakeTask* one = second.Last();
  // The poll stays on plain http although useHttps is set, and carries the version it was given.
  EXPECT_EQ(one->url.rfind("http://push.host/ClientPush/poll?qid=1&devid=D&ver=7&rtick=", 0), 0u);
  EXPECT_EQ(one->url.back(), '&');
  EXPECT_EQ(one->Header("Cookie"), "token=tok+en; ");
  EXPECT_EQ(one->Header("Connection"), "Close");
  EXPECT_EQ(one->intOptions["timeout"], 360);
  EXPECT_EQ(one->intOptions["retry"], 0);

  ASSERT_GT(RequestChangePoll(mgr, 8), firstPoll);
  // Only one poll is held at a time: starting the next releases the task of the one before.
  EXPECT_TRUE(one->released);
  EXPECT_FALSE(second.Last()->released);
  EXPECT_EQ(mgr.PollCmd()->task, second.Last());

  // Without a task the poll stays held without one.
  second.refuse = true;
  EXPECT_EQ(RequestChangePoll(mgr, 9), 0u);
  // The command must exist before its task is looked at; a refused task gives id 0 but leaves the
  // command in place.
  ASSERT_NE(mgr.PollCmd(), nullptr);
  EXPECT_EQ(mgr.PollCmd()->task, nullptr);

  // Goes through the first library, so the second one's refusal does not affect it.
  ASSERT_NE(ReqGetVersion(mgr), 0u);
  EXPECT_NE(first.Last()->url.find("q.host/intf.php?method=File.getVersion&"), std::string::npos);
  EXPECT_EQ(first.Last()->intOptions["retry"], 0);
  EXPECT_EQ(first.Last()->Header("Cookie"), "token=tok+en; ");
}

// The two values may come in either order, the last semicolon may be absent, and Q alone is enough
// to count as found.
TEST(LoginText, QAndTValues) {
  struct Case {
    const char* text;
    bool found;
    const char* q;
    const char* t;
  } cases[] = {
      {"Q=abc;T=def;", true, "abc", "def"},
      {"T=x; Q=y", true, "y", "x"},
      {"Q=only;", true, "only", ""},
      {"", false, "", ""},
      {"garbage", false, "", ""},
  };
  for (const Case& c : cases) {
    // Starting from "old" shows that both outputs are overwritten even when nothing is found, so a
    // caller never keeps stale values.
    std::string q = "old", t = "old";
    EXPECT_EQ(FindQTFromPwd(c.text, &q, &t), c.found) << c.text;
    EXPECT_EQ(q, c.q) << c.text;
    EXPECT_EQ(t, c.t) << c.text;
  }
}

}  // namespace
