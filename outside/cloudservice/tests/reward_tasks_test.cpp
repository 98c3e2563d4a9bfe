// The new-user tasks: the asked list with states and rewards, and a reward given once.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace cloudservice::testing
