// The reward-task manager against the cloud service stand-in and against broken replies,
// the reward texts, the pane's button looks and the view's claim rules.
#include "netdisk/reward_tasks.h"

#include <gtest/gtest.h>

#include <map>

#include "api_client.h"

namespace {

using namespace netdisk;

// Sends through the stand-in's test client and keeps the answers instead of posting them.
class StandInChannel : public IRewardTaskChannel {
 public:
  explicit StandInChannel(cloudservice::testing::ApiClient* api) : api_(api) {}
  bool IsLoggedIn() const override { return loggedIn; }
  bool Send(const std::string& method, const std::vector<std::pair<std::string, std::string>>& params, HWND,
            UINT message) override {
    sent.push_back(method + "?" + (params.empty() ? "" : params[0].first + "=" + params[0].second));
    if (!api_) return refuse ? false : (replies[message] = "", true);
    if (refuse) return false;
    cloudservice::testing::Pairs cookie(params.begin(), params.end());
    replies[message] = api_->Call(method, cookie).body;
    return true;
  }
  bool loggedIn = true;
  bool refuse = false;
  std::vector<std::string> sent;
  std::map<UINT, std::string> replies;

 private:
  cloudservice::testing::ApiClient* api_;
};

constexpr UINT kInfo = 1, kClaim = 2;

TEST(RewardTaskMgr, ListsClaimsAndReclaimsAgainstTheStandIn) {
  cloudservice::testing::CloudServer server;
  ASSERT_TRUE(server.running());
  cloudservice::testing::ApiClient api(server);
  const auto account = server.CreateAccount("63001");
  ASSERT_TRUE(api.Login(account));
  StandInChannel channel(&api);
  CRewardTaskMgr mgr(channel);

  ASSERT_TRUE(mgr.GetTasksInfo(nullptr, kInfo));
  EXPECT_EQ(channel.sent.back(), "Task.getTasksInfo?task_ids=118|301|305|105|613");
  ASSERT_TRUE(mgr.TakeTasksInfo(channel.replies[kInfo]));
  ASSERT_EQ(mgr.GetTaskList().size(), 5u);
  EXPECT_EQ(mgr.GetTaskStatus(kTaskFirstSignIn), kTaskStateOpen);
  EXPECT_EQ(mgr.GetTaskStatus(999), -1);

  ASSERT_TRUE(mgr.ClaimTask118(nullptr, kClaim));
  EXPECT_EQ(channel.sent.back(), "Task.reward?task_id=118");
  EXPECT_EQ(mgr.GetTaskStatus(kTaskFirstSignIn), kTaskStateClaiming);
  EXPECT_FALSE(mgr.ClaimTask118(nullptr, kClaim)) << "a claim on its way is not sent twice";
  int state = -1;
  int64_t amount = -1;
  EXPECT_TRUE(mgr.GetTask118Result(state, amount, channel.replies[kClaim]));
  EXPECT_EQ(state, kTaskStateClaimed);
  EXPECT_EQ(amount, 2048LL << 20);
  EXPECT_EQ(FormatRewardText(amount), L"奖励：+2G");
  EXPECT_FALSE(mgr.ClaimTask118(nullptr, kClaim)) << "a claimed task is not claimed again";

  // 301 claimed elsewhere first: the service answers 23025, which still counts as done.
  cloudservice::testing::ApiClient other(server);
  ASSERT_TRUE(other.Login(account));
  other.Call("Task.reward", {{"task_id", "301"}});
  ASSERT_TRUE(mgr.ClaimTask301(nullptr, kClaim));
  EXPECT_TRUE(mgr.GetTask301Result(state, amount, channel.replies[kClaim]));
  EXPECT_EQ(state, kTaskStateClaimed);
  EXPECT_EQ(amount, 1024LL << 20);
}

TEST(RewardTaskMgr, NothingIsSentBeforeSignInOrWhenTheChannelRefuses) {
  StandInChannel channel(nullptr);
  CRewardTaskMgr mgr(channel);
  channel.loggedIn = false;
  EXPECT_FALSE(mgr.IsReady());
  EXPECT_FALSE(mgr.GetTasksInfo(nullptr, kInfo));
  EXPECT_FALSE(mgr.ClaimTask305(nullptr, kClaim));
  EXPECT_TRUE(channel.sent.empty());
  EXPECT_EQ(mgr.GetTaskStatus(kTaskShare), -1);
  // A claim the channel could not send fails at once instead of staying "claiming".
  channel.loggedIn = true;
  channel.refuse = true;
  EXPECT_FALSE(mgr.ClaimTask305(nullptr, kClaim));
  EXPECT_EQ(mgr.GetTaskStatus(kTaskShare), kTaskStateFailed);
  channel.refuse = false;
  EXPECT_TRUE(mgr.ClaimTask305(nullptr, kClaim)) << "a failed task may be claimed again";
}

TEST(RewardTaskMgr, BadListRepliesKeepOnlyWhatMakesSense) {
  struct Case {
    const char* reply;
    bool taken;
    std::vector<std::pair<int, int>> states;  // task, state
    std::vector<int64_t> rewards;
  };
  const Case cases[] = {
      {"", false, {}, {}},
      {"<response errno=\"0\"><task task_id=\"118\"", false, {}, {}},
      {"<response errno=\"2006\"><task task_id=\"118\" state=\"0\"/></response>", false, {}, {}},
      {"<response><task task_id=\"118\" state=\"0\"/></response>", false, {}, {}},  // no errno
      {"<response errno=\"0\"><task task_id=\"777\" state=\"0\" reward_size=\"5\"/>"
       "<task state=\"2\"/><task task_id=\"301\" state=\"9\"/><task task_id=\"305\"/>"
       "<task task_id=\"613\" state=\"2\" reward_size=\"-5\"/>"
       "<task task_id=\"118\" state=\"0\" reward_size=\"99999999999999999999999\"/></response>",
       true,
       {{613, 2}, {118, 0}},
       {0, INT64_MAX}},
  };
  for (const Case& c : cases) {
    StandInChannel channel(nullptr);
    CRewardTaskMgr mgr(channel);
    EXPECT_EQ(mgr.TakeTasksInfo(c.reply), c.taken) << c.reply;
    const auto list = mgr.GetTaskList();
    ASSERT_EQ(list.size(), c.states.size()) << c.reply;
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].taskId, c.states[i].first);
      EXPECT_EQ(list[i].state, c.states[i].second);
      EXPECT_EQ(list[i].rewardSize, c.rewards[i]);
      EXPECT_TRUE(list[i].hasState);
    }
    EXPECT_EQ(mgr.GetPrizeEntry().taskId, 0);
  }
}

TEST(RewardTaskMgr, APrizeInTheListBecomesThePrizeEntry) {
  StandInChannel channel(nullptr);
  CRewardTaskMgr mgr(channel);
  ASSERT_TRUE(mgr.TakeTasksInfo("<response errno=\"0\"><prize reward_size=\"-1\"/></response>"));
  EXPECT_EQ(mgr.GetPrizeEntry().taskId, 0) << "no prize of negative size";
  ASSERT_TRUE(mgr.TakeTasksInfo("<response errno=\"0\"><prize reward_size=\"1073741824\"/></response>"));
  EXPECT_EQ(mgr.GetPrizeEntry().taskId, kPrizeEntryId);
  EXPECT_EQ(mgr.GetPrizeEntry().rewardSize, 1073741824);
}

TEST(RewardTaskMgr, ClaimRepliesFailUnlessTheServiceGaveTheReward) {
  struct Case {
    const char* reply;
    int state;
    int64_t amount;
  };
  const Case cases[] = {
      {"<response errno=\"0\" reward_size=\"104857600\"/>", kTaskStateClaimed, 104857600},
      {"<response errno=\"23025\" reward_size=\"104857600\"/>", kTaskStateClaimed, 104857600},
      {"<response errno=\"0\"/>", kTaskStateClaimed, 0},  // no size: claimed, nothing to show
      {"<response errno=\"0\" reward_size=\"-104857600\"/>", kTaskStateClaimed, 0},
      {"<response errno=\"23005\" reward_size=\"104857600\"/>", kTaskStateFailed, 0},
      {"<response errno=\"0\" task_id=\"301\" reward_size=\"1\"/>", kTaskStateFailed, 0},  // another task's
      {"<response reward_size=\"1\"/>", kTaskStateFailed, 0},
      {"not xml", kTaskStateFailed, 0},
      {"", kTaskStateFailed, 0},
  };
  for (const Case& c : cases) {
    StandInChannel channel(nullptr);
    CRewardTaskMgr mgr(channel);
    int state = -1;
    int64_t amount = -1;
    EXPECT_EQ(mgr.GetTask118Result(state, amount, c.reply), c.state == kTaskStateClaimed) << c.reply;
    EXPECT_EQ(state, c.state) << c.reply;
    EXPECT_EQ(amount, c.amount) << c.reply;
    EXPECT_EQ(mgr.GetTaskStatus(kTaskFirstSignIn), c.state) << c.reply;
  }
}

TEST(RewardTexts, RoundToTheUnitTheRewardReaches) {
  const std::pair<int64_t, const wchar_t*> cases[] = {
      {100LL << 20, L"奖励：+100M"},         {50LL << 20, L"奖励：+0M"},
      {1023LL << 20, L"奖励：+1000M"},       {2048LL << 20, L"奖励：+2G"},
      {2097152LL << 20, L"奖励：+2T"},       {2858730232217LL, L"奖励：+2T"},
      {-1, L"奖励：+0M"},                    {INT64_MAX, L"奖励：+8388607T"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatRewardText(bytes), text) << bytes;
}

TEST(TaskButtons, EachStateHasItsTextAndFont) {
  EXPECT_STREQ(TaskButtonLookFor(0, 1001).text, L"领奖励");
  EXPECT_STREQ(TaskButtonLookFor(0, 1005).text, L"查看");
  EXPECT_STREQ(TaskButtonLookFor(0, 1006).text, L"使用");
  EXPECT_STREQ(TaskButtonLookFor(1, 1005).text, L"领取中");
  EXPECT_STREQ(TaskButtonLookFor(2, 1001).text, L"已领取");
  EXPECT_STREQ(TaskButtonLookFor(2, 1005).text, L"已查看");
  EXPECT_STREQ(TaskButtonLookFor(3, 1006).text, L"领取失败");
  EXPECT_STREQ(TaskButtonLookFor(0, 1001).font, "new_user_task_new");
  EXPECT_STREQ(TaskButtonLookFor(2, 1001).font, "new_user_task_done");
  EXPECT_STREQ(TaskButtonLookFor(3, 1001).font, "new_user_task_error");
}

std::vector<RewardTaskEntry> Tasks(std::initializer_list<std::pair<int, int>> states) {
  std::vector<RewardTaskEntry> out;
  for (auto [id, state] : states) out.push_back(RewardTaskEntry{id, state, 0, true, {}});
  return out;
}

TEST(RewardPane, TheTipShowsItsTaskAsClaimingAndTheButtonGoesWhenAllAreClaimed) {
  const auto tasks = Tasks({{301, 0}, {305, 0}, {118, 2}});
  using S = std::vector<std::pair<int, int>>;
  EXPECT_EQ(RewardPaneRules::ShownStates(tasks, false, 1), (S{{301, 0}, {305, 0}, {118, 2}}));
  EXPECT_EQ(RewardPaneRules::ShownStates(tasks, true, 1), (S{{301, 1}, {305, 0}, {118, 2}}));
  EXPECT_EQ(RewardPaneRules::ShownStates(tasks, true, 2), (S{{301, 0}, {305, 1}, {118, 2}}));
  EXPECT_EQ(RewardPaneRules::ShownStates(tasks, true, 3), (S{{301, 0}, {305, 1}, {118, 2}}));
  EXPECT_TRUE(RewardPaneRules::TaskButtonVisible(tasks, true));
  EXPECT_FALSE(RewardPaneRules::TaskButtonVisible(tasks, false));
  EXPECT_FALSE(RewardPaneRules::TaskButtonVisible(Tasks({{301, 2}, {118, 2}}), true));
}

TEST(RewardPane, TheViewClaimsEachTaskAtMostFourTimes) {
  StandInChannel channel(nullptr);
  CRewardTaskMgr mgr(channel);
  RewardPaneRules rules;
  EXPECT_EQ(rules.ClaimRewardTask301(mgr, nullptr, kClaim), 0) << "an empty list claims nothing";
  EXPECT_EQ(rules.ClaimRewardTask305(mgr, nullptr, kClaim), 0);
  ASSERT_TRUE(mgr.TakeTasksInfo("<response errno=\"0\"><task task_id=\"301\" state=\"0\"/>"
                                "<task task_id=\"305\" state=\"2\"/></response>"));
  int state;
  int64_t amount;
  for (int i = 0; i < 6; ++i) {
    const int expected = i < 4 ? 1 : 0;
    EXPECT_EQ(rules.ClaimRewardTask301(mgr, nullptr, kClaim), expected) << i;
    mgr.GetTask301Result(state, amount, "<response errno=\"2006\"/>");  // fails each time
  }
  EXPECT_EQ(rules.task301Claims(), 4);
  EXPECT_EQ(channel.sent.size(), 4u);
  EXPECT_EQ(rules.ClaimRewardTask305(mgr, nullptr, kClaim), 1) << "claimed already: nothing sent";
  EXPECT_EQ(rules.task305Claims(), 0);
  EXPECT_EQ(channel.sent.size(), 4u);
}

TEST(RewardPane, Task105IsAnnouncedOnceAfterTheMainWindowAskedForIt) {
  RewardPaneRules rules;
  EXPECT_FALSE(rules.TakeTask105Claimed(2)) << "not before the main window set it";
  rules.SetTask105State(0);
  EXPECT_FALSE(rules.TakeTask105Claimed(0));
  EXPECT_TRUE(rules.TakeTask105Claimed(2));
  EXPECT_FALSE(rules.TakeTask105Claimed(2));
}

TEST(RewardPane, ThePrizeDialogGetsTheOpen118RewardAndThePrize) {
  auto tasks = Tasks({{118, 0}, {301, 0}});
  tasks[0].rewardSize = 2048LL << 20;
  RewardTaskEntry prize{kPrizeEntryId, 0, 1LL << 30, true, {}};
  auto offer = RewardPaneRules::OfferFor(tasks, prize);
  EXPECT_EQ(offer.flags, 3);
  EXPECT_EQ(offer.rewardSpace, 2048LL << 20);
  EXPECT_EQ(offer.privilegeSpace, 1LL << 30);
  EXPECT_EQ(RewardPaneRules::OfferFor(Tasks({{118, 1}}), RewardTaskEntry{}).flags, 0);
}

TEST(ReplyBodies, ThePostedBodyIsTakenOnceAndNullIsEmpty) {
  EXPECT_EQ(TakeReplyBody(MakeReplyBody("<response/>")), "<response/>");
  EXPECT_EQ(TakeReplyBody(0), "");
}

}  // namespace
