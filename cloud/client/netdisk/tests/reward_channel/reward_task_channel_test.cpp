// The reward-task manager over the real channel against the cloud service stand-in: the
// requests travel as API commands over the HTTP library, the replies come back through the
// channel's window to the caller's window.
#include "netdisk/reward_task_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "command_test_support.h"
#include "suite_roots.h"
#include "win/testing/wait.h"

namespace {

using namespace netdisk;
using commands_test::MessageWindow;

constexpr UINT kInfo = WM_USER + 1061, kClaim = WM_USER + 1062;

// Runs this thread's messages (the channel's window among them) until one makes `done` hold
// (that one is taken, not dispatched) or the time is up; 0 seconds: only what is queued now.
bool PumpUntil(const std::function<bool(const MSG&)>& done, int seconds = 60) {
  return win::testing::TakeQueued(done, nullptr,
                                  {.limit = std::chrono::seconds(seconds), .step = std::chrono::milliseconds(200)});
}

// Waits for the reply message and takes its body.
std::string WaitReply(MessageWindow& window, UINT message) {
  MSG reply{};
  EXPECT_TRUE(PumpUntil([&](const MSG& msg) {
    if (msg.hwnd != window.hwnd || msg.message != message) return false;
    reply = msg;
    return true;
  })) << "no reply";
  return TakeReplyBody(reply.lParam);
}

// The signed-in account's link, with its hosts swapped for one that does not answer.
class DeadHostLink : public commands_test::StandInLink {
 public:
  using StandInLink::StandInLink;
  std::wstring GetHost(int) override { return L"127.0.0.1:1"; }
};

TEST(RewardTaskChannel, ListsClaimsReclaimsAndFailsOverTheStandIn) {
  SuiteRoots roots;
  commands_test::SignedInStandIn standIn("63101");
  ASSERT_TRUE(standIn.signedIn);
  MessageWindow window;
  CRewardTaskChannel channel;
  CRewardTaskMgr mgr(channel);
  ASSERT_TRUE(mgr.IsReady());

  // The list of the five asked tasks, all open for a new account.
  ASSERT_TRUE(mgr.GetTasksInfo(window.hwnd, kInfo));
  EXPECT_EQ(channel.PendingCount(), 1u);
  ASSERT_TRUE(mgr.TakeTasksInfo(WaitReply(window, kInfo)));
  EXPECT_EQ(channel.PendingCount(), 0u);
  ASSERT_EQ(mgr.GetTaskList().size(), 5u);
  for (int id : {kTaskFirstSignIn, kTaskDragUpload, kTaskShare, kTaskPhone, kTaskPhotoBackup})
    EXPECT_EQ(mgr.GetTaskStatus(id), kTaskStateOpen) << id;

  // The first claim of 118 is rewarded.
  ASSERT_TRUE(mgr.ClaimTask118(window.hwnd, kClaim));
  EXPECT_EQ(mgr.GetTaskStatus(kTaskFirstSignIn), kTaskStateClaiming);
  int state = -1;
  int64_t amount = -1;
  EXPECT_TRUE(mgr.GetTask118Result(state, amount, WaitReply(window, kClaim)));
  EXPECT_EQ(state, kTaskStateClaimed);
  EXPECT_GT(amount, 0);
  const int64_t reward = amount;

  // Claimed again from a fresh manager (another session's list): the service answers
  // 23025 with the reward, which still counts as claimed.
  CRewardTaskMgr again(channel);
  ASSERT_TRUE(again.ClaimTask118(window.hwnd, kClaim));
  const std::string reply = WaitReply(window, kClaim);
  EXPECT_NE(reply.find("23025"), std::string::npos) << reply;
  EXPECT_TRUE(again.GetTask118Result(state, amount, reply));
  EXPECT_EQ(state, kTaskStateClaimed);
  EXPECT_EQ(amount, reward);
  // The service's list now has 118 rewarded.
  ASSERT_TRUE(again.GetTasksInfo(window.hwnd, kInfo));
  ASSERT_TRUE(again.TakeTasksInfo(WaitReply(window, kInfo)));
  EXPECT_EQ(again.GetTaskStatus(kTaskFirstSignIn), kTaskStateClaimed);

  // Two requests on their way at once: each reply reaches its own message.
  CRewardTaskMgr both(channel);
  ASSERT_TRUE(both.ClaimTask305(window.hwnd, kClaim));
  ASSERT_TRUE(both.GetTasksInfo(window.hwnd, kInfo));
  EXPECT_EQ(channel.PendingCount(), 2u);
  std::map<UINT, std::string> replies;
  ASSERT_TRUE(PumpUntil([&](const MSG& msg) {
    if (msg.hwnd == window.hwnd && (msg.message == kInfo || msg.message == kClaim))
      replies[msg.message] = TakeReplyBody(msg.lParam);
    return replies.size() == 2;
  }));
  EXPECT_TRUE(both.GetTask305Result(state, amount, replies[kClaim]));
  ASSERT_TRUE(both.TakeTasksInfo(replies[kInfo]));
  EXPECT_EQ(both.GetTaskStatus(kTaskFirstSignIn), kTaskStateClaimed);

  // A request that gets no answer posts an empty body: the claim ends failed, and may be
  // made again.
  skydesk::LinkCloudApi(std::make_unique<DeadHostLink>(standIn.server, standIn.library->get(), standIn.client->qid,
                                                       standIn.client->token, standIn.account.q, standIn.account.t));
  ASSERT_TRUE(mgr.ClaimTask301(window.hwnd, kClaim));
  const std::string failed = WaitReply(window, kClaim);
  EXPECT_EQ(failed, "");
  EXPECT_FALSE(mgr.GetTask301Result(state, amount, failed));
  EXPECT_EQ(state, kTaskStateFailed);
  EXPECT_EQ(mgr.GetTaskStatus(kTaskDragUpload), kTaskStateFailed);
  EXPECT_EQ(amount, 0);
  EXPECT_EQ(channel.PendingCount(), 0u);
}

TEST(RewardTaskChannel, SendsNothingWithoutALoginAndDropsRepliesOfAGoneWindow) {
  SuiteRoots roots;
  {
    CRewardTaskChannel channel;  // skyapi not bound
    CRewardTaskMgr mgr(channel);
    EXPECT_FALSE(channel.IsLoggedIn());
    EXPECT_FALSE(mgr.GetTasksInfo(nullptr, kInfo));
    EXPECT_FALSE(mgr.ClaimTask305(nullptr, kClaim));
    EXPECT_EQ(channel.PendingCount(), 0u);
  }
  commands_test::SignedInStandIn standIn("63102");
  ASSERT_TRUE(standIn.signedIn);
  CRewardTaskChannel channel;
  CRewardTaskMgr mgr(channel);
  auto gone = std::make_unique<MessageWindow>();
  const HWND goneWindow = gone->hwnd;
  ASSERT_TRUE(mgr.GetTasksInfo(goneWindow, kInfo));
  gone.reset();
  // The reply still ends its command (the body is freed, not posted: ASan sees a leak).
  MessageWindow pump;
  ASSERT_TRUE(mgr.GetTasksInfo(pump.hwnd, kInfo));
  ASSERT_TRUE(mgr.TakeTasksInfo(WaitReply(pump, kInfo)));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (channel.PendingCount() != 0 && std::chrono::steady_clock::now() < end) {
    PumpUntil([](const MSG&) { return false; }, 0);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
  }
  EXPECT_EQ(channel.PendingCount(), 0u);
}

}  // namespace
