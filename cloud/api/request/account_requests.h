// The account, configuration and task requests of the request engine. Each builds the
// command's own parameters, writes one log line and sends the command; the result is the
// request's sequence number, or 0 when nothing was sent.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "request/cmd_mgr.h"

namespace skyapi {

// Reads the Q and T values of a login text "Q=..;T=..;"; an absent value comes back empty.
// False when the text holds neither.
bool FindQTFromPwd(const std::string& loginText, std::string* q, std::string* t);

class AccountRequests {
 public:
  explicit AccountRequests(CmdMgr& mgr) : mgr_(mgr) {}

  uint32_t ReqGetConfigV4(const std::string& loginText);
  uint32_t ReqQueryConfigV4(const std::string& loginText);
  uint32_t ReqLogin(const std::string& loginText);
  uint32_t ReqLevelLogin(const std::string& loginText);
  uint32_t ReqUserDetail(bool space);
  // These read the library's stored login text.
  uint32_t ReqActive(const std::string& storedLoginText);
  uint32_t ReqHttpsTest(const std::string& storedLoginText);
  uint32_t ReqClientTask(const std::wstring& taskId);
  uint32_t ReqUserTask();
  uint32_t ReqSignIn();
  uint32_t ReqLevelInfo();

 private:
  uint32_t Send(int command, int hostKind, engine::CSignRequest& params);
  // Takes the throttle when it is free (tick 0) or older than the interval.
  static bool TakeThrottle(std::atomic<uint32_t>& tick, uint32_t intervalMs);

  CmdMgr& mgr_;
  std::atomic<uint32_t> clientTaskTick_{0};
  std::atomic<uint32_t> levelTick_{0};
  std::atomic<bool> httpsTestSent_{false};
};

}  // namespace skyapi
