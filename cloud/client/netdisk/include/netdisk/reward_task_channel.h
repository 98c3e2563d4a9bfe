// The reward tasks' road to the service: "Task.getTasksInfo" and "Task.reward" travel as
// skydesk's own API commands (commands/cloud_cmd.h) on the hosts of kind 5, the login token
// and the parameters in the Cookie header, like the notice count.
//
//   CRewardTaskMgr --Send--> CloudCmd (held here) --HTTP library thread--> posts to the
//   channel's message window --> the reply body is posted to the caller's window as
//   MakeReplyBody(body) and the command is released
//
// A transport failure (no answer, an HTTP error, an empty body) posts an empty body, which the
// manager takes as a failed reply. Make, use and destroy the channel on one thread with a
// message loop: its window receives the commands' notices there. Destroying it releases the
// commands still on their way; their replies are not posted.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "netdisk/reward_tasks.h"
#include "win/types.h"

namespace netdisk {

constexpr int kRewardTaskServerKind = 5;

class CRewardTaskChannel : public IRewardTaskChannel {
 public:
  CRewardTaskChannel();
  ~CRewardTaskChannel() override;
  CRewardTaskChannel(const CRewardTaskChannel&) = delete;
  CRewardTaskChannel& operator=(const CRewardTaskChannel&) = delete;

  // skyapi is bound and has a login token for the signed-in user.
  bool IsLoggedIn() const override;
  // False (nothing sent, nothing posted later) without a login, a task or a started request.
  bool Send(const std::string& method, const std::vector<std::pair<std::string, std::string>>& params, HWND window,
            UINT message) override;
  // Commands sent and not yet answered.
  size_t PendingCount() const { return pending_.size(); }

 private:
  class Command;
  static LRESULT SinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommandDone(LPARAM notified);

  HWND sink_ = nullptr;
  std::vector<std::unique_ptr<Command>> pending_;
};

}  // namespace netdisk
