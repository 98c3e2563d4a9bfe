// The new-user tasks: the asked list with states and rewards, and a reward given once.
#include <gtest/gtest.h>

#include <functional>

#include "api_client.h"

namespace cloudservice::testing {
namespace {

TEST(NewUserTasks, TheListAnswersKnownIdsAndARewardIsGivenOnce) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  ApiClient client(server);
  ASSERT_TRUE(client.Login(server.CreateAccount("62001")));

  ApiResult list = client.Call("Task.getTasksInfo", {{"task_ids", "118|301|305|105|613|999|x"}});
  EXPECT_EQ(list.Errno(), "0");
  EXPECT_EQ(list.Attr("task_id", "task"), "118");
  EXPECT_EQ(list.Attr("state", "task"), "0");
  EXPECT_EQ(list.Attr("reward_size", "task"), "2147483648");
  EXPECT_EQ(list.body.find("\"999\""), std::string::npos) << list.body;
  EXPECT_NE(list.body.find("task_id=\"613\""), std::string::npos) << list.body;
  EXPECT_EQ(client.Call("Task.getTasksInfo", {{"task_ids", ""}}).Errno(), "1000");

  ApiResult first = client.Call("Task.reward", {{"task_id", "118"}});
  EXPECT_EQ(first.Errno(), "0");
  EXPECT_EQ(first.Attr("reward_size"), "2147483648");
  ApiResult again = client.Call("Task.reward", {{"task_id", "118"}});
  EXPECT_EQ(again.Errno(), "23025");
  EXPECT_EQ(again.Attr("reward_size"), "2147483648");
  EXPECT_EQ(client.Call("Task.reward", {{"task_id", "999"}}).Errno(), "1000");
  EXPECT_EQ(client.Call("Task.reward", {{"task_id", "118|301"}}).Errno(), "1000");
  EXPECT_EQ(client.Call("Task.getTasksInfo", {{"task_ids", "118"}}).Attr("state", "task"), "2");
  // Without the token nothing is told.
  EXPECT_NE(client.Call("Task.reward", {{"task_id", "301"}}, nullptr, false).Errno(), "0");
}

// A reward given stays given when the service starts again over its data (the demo starts a
// new service each time and offered the first sign-in's prize on every start).
TEST(NewUserTasks, ARewardGivenStaysGivenAcrossARestart) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  const AccountCookies account = server.CreateAccount("62002");
  {
    ApiClient client(server);
    ASSERT_TRUE(client.Login(account));
    EXPECT_EQ(client.Call("Task.reward", {{"task_id", "118"}}).Errno(), "0");
  }
  ASSERT_TRUE(server.MarkTaskRewarded("62002", 613));
  ASSERT_TRUE(server.Restart());
  ApiClient client(server);
  ASSERT_TRUE(client.Login(account));
  const ApiResult list = client.Call("Task.getTasksInfo", {{"task_ids", "118|301|613"}});
  EXPECT_NE(list.body.find("task_id=\"118\" state=\"2\""), std::string::npos) << list.body;
  EXPECT_NE(list.body.find("task_id=\"301\" state=\"0\""), std::string::npos) << list.body;
  EXPECT_NE(list.body.find("task_id=\"613\" state=\"2\""), std::string::npos) << list.body;
  EXPECT_EQ(client.Call("Task.reward", {{"task_id", "118"}}).Errno(), "23025");
  EXPECT_EQ(client.Call("Task.reward", {{"task_id", "301"}}).Errno(), "0");
}

// Every reward the service gives is space: the account's total that User.getUserDetail
// reports grows by it, once. (The total stayed at the quota the account was made with, so
// the client showed 10 GB after the first sign-in's 2 GB prize.)
TEST(NewUserTasks, EveryRewardGrowsTheAccountsTotalOnce) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  const AccountCookies account = server.CreateAccount("62003");
  ApiClient client(server);
  ASSERT_TRUE(client.Login(account));
  const auto total = [&] { return std::stoll(client.Call("User.getUserDetail").Attr("total_size")); };
  const int64_t start = total();
  ASSERT_GT(start, 0);
  struct Case {
    const char* what;
    std::function<ApiResult()> claim;
    int64_t grows;
  };
  const Case cases[] = {
      {"the first sign-in's prize", [&] { return client.Call("Task.reward", {{"task_id", "118"}}); }, 2048LL << 20},
      {"the first sign-in's prize again", [&] { return client.Call("Task.reward", {{"task_id", "118"}}); }, 0},
      {"the drag upload task", [&] { return client.Call("Task.reward", {{"task_id", "301"}}); }, 1024LL << 20},
      {"the daily sign-in", [&] { return client.Call("Webapi.signin"); }, 104857600},
      {"the daily sign-in again", [&] { return client.Call("Webapi.signin"); }, 0},
      {"a suite privilege",
       [&] { return client.Call("Task.rewardLarkonPrivilege", {{"q", account.q}, {"t", account.t}, {"task_id", "P1"}}); },
       1073741824},
      {"a suite privilege again",
       [&] { return client.Call("Task.rewardLarkonPrivilege", {{"q", account.q}, {"t", account.t}, {"task_id", "P1"}}); },
       0},
  };
  int64_t expected = start;
  for (const Case& c : cases) {
    const ApiResult reply = c.claim();
    EXPECT_EQ(reply.Errno() == "0", c.grows != 0) << c.what << ": " << reply.body;
    expected += c.grows;
    EXPECT_EQ(total(), expected) << c.what;
    if (!reply.Attr("reward_to_size").empty())
      EXPECT_EQ(std::stoll(reply.Attr("reward_to_size")), expected) << c.what << ": the total it tells";
  }
  // A task the service marks done itself (the phone client signed in) gives its space too,
  // and it is kept across a restart.
  ASSERT_TRUE(server.MarkTaskRewarded("62003", 613));
  expected += 100LL << 20;
  EXPECT_EQ(total(), expected);
  ASSERT_TRUE(server.Restart());
  ApiClient after(server);
  ASSERT_TRUE(after.Login(account));
  EXPECT_EQ(std::stoll(after.Call("User.getUserDetail").Attr("total_size")), expected);
}

// The day's sign-in and a suite privilege stay given when the service starts again over its
// data: after a restart the same day, neither adds space again, and the day's sign-in is
// still told as made (they were kept in memory, and each restart gave them again).
TEST(NewUserTasks, TheDaysSignInAndAPrivilegeStayGivenAcrossARestart) {
  CloudServer server;
  ASSERT_TRUE(server.running());
  const AccountCookies account = server.CreateAccount("62004");
  const auto signIn = [&](ApiClient& c) { return c.Call("Webapi.signin"); };
  const auto privilege = [&](ApiClient& c) {
    return c.Call("Task.rewardLarkonPrivilege", {{"q", account.q}, {"t", account.t}, {"task_id", "P1"}});
  };
  int64_t given = 0;
  {
    ApiClient client(server);
    ASSERT_TRUE(client.Login(account));
    ASSERT_EQ(signIn(client).Errno(), "0");
    ASSERT_EQ(privilege(client).Errno(), "0");
    given = std::stoll(client.Call("User.getUserDetail").Attr("total_size"));
    EXPECT_EQ(client.Call("Task.getInfo").Attr("is_allow", "sign_info"), "0");
  }
  server.Stop();
  ASSERT_TRUE(server.StartAgain());
  ApiClient client(server);
  ASSERT_TRUE(client.Login(account));
  EXPECT_EQ(client.Call("Task.getInfo").Attr("is_allow", "sign_info"), "0") << "the day's sign-in was forgotten";
  EXPECT_EQ(client.Call("User.getUserLevelInfo").Attr("exp"), "10") << "the sign-ins were forgotten";
  const struct {
    const char* what;
    std::function<ApiResult(ApiClient&)> claim;
    const char* refusal;
  } again[] = {{"the daily sign-in", signIn, "27003"}, {"the suite privilege", privilege, "23005"}};
  for (const auto& c : again) {
    EXPECT_EQ(c.claim(client).Errno(), c.refusal) << c.what;
    EXPECT_EQ(std::stoll(client.Call("User.getUserDetail").Attr("total_size")), given) << c.what << " added space again";
  }
}

}  // namespace
}  // namespace cloudservice::testing
