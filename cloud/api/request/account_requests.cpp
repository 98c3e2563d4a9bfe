/*
 * Turns each account, configuration or task request into a parameter set and a log line and passes
 * them to the command manager through Send. The login requests draw their q and t parameters from
 * a login text. Some requests are held back by a tick or a flag kept in the object; these return 0
 * before anything is logged or sent.
 */
#include "request/account_requests.h"

#include "engine/sync_log.h"
#include "request/command_table.h"
#include "win/time.h"

namespace skyapi {

namespace {

// Both parameters are added even when the text lacks them; they are then empty.
void AddQT(engine::CSignRequest& params, const std::string& loginText) {
  std::string q, t;
  FindQTFromPwd(loginText, &q, &t);
  params.AddParam("q", q.c_str());
  params.AddParam("t", t.c_str());
}

}  // namespace

// Splits at ";" and then at the first "=", so "Q=a=b; T=c" gives "a=b" and "c". Spaces before a
// name are dropped, those in a value stay, names are case-sensitive, and a later duplicate wins.
// "Q=" counts as found though its value is empty. Neither output may be the login text itself, as
// both are cleared before it is read.
bool FindQTFromPwd(const std::string& loginText, std::string* q, std::string* t) {
  q->clear();
  t->clear();
  bool any = false;
  size_t start = 0;
  while (start < loginText.size()) {
    size_t end = loginText.find(';', start);
    if (end == std::string::npos) end = loginText.size();
    const std::string entry = loginText.substr(start, end - start);
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) {
      std::string name = entry.substr(0, eq);
      while (!name.empty() && name.front() == ' ') name.erase(name.begin());
      if (name == "Q") {
        *q = entry.substr(eq + 1);
        any = true;
      } else if (name == "T") {
        *t = entry.substr(eq + 1);
        any = true;
      }
    }
    // After the last entry this is past the end of the text, which ends the loop.
    start = end + 1;
  }
  return any;
}

uint32_t AccountRequests::Send(int command, int hostKind, engine::CSignRequest& params) {
  return mgr_.SendCommand(command, hostKind, params, std::wstring(), 0, nullptr, std::wstring());
}

// The unsigned difference stays right when GetTickCount wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
// A failed exchange reloads seen, so the interval is checked again against a tick another thread
// has just stored. As 0 means free, a clock reading of 0 is stored as 1.
bool AccountRequests::TakeThrottle(std::atomic<uint32_t>& tick, uint32_t intervalMs) {
  const uint32_t now = GetTickCount();
  uint32_t seen = tick.load();
  do {
    if (seen != 0 && now - seen < intervalMs) return false;
  } while (!tick.compare_exchange_weak(seen, now == 0 ? 1 : now));
  return true;
}

uint32_t AccountRequests::ReqGetConfigV4(const std::string& loginText) {
  engine::CSignRequest params;
  AddQT(params, loginText);
  engine::WriteSyncLog(0, L"[req] getConfigV4\r\n");
  return Send(kCmdGetConfigV4, kHostLogin, params);
}

uint32_t AccountRequests::ReqQueryConfigV4(const std::string& loginText) {
  engine::CSignRequest params;
  AddQT(params, loginText);
  engine::WriteSyncLog(0, L"[req] queryConfigV4\r\n");
  return Send(kCmdQueryConfigV4, kHostLogin, params);
}

uint32_t AccountRequests::ReqLogin(const std::string& loginText) {
  engine::WriteSyncLog(0, L"[req] login\r\n");
  engine::CSignRequest params;
  AddQT(params, loginText);
  params.AddParam("sv", "1");
  return Send(kCmdLogin, kHostApi, params);
}

uint32_t AccountRequests::ReqLevelLogin(const std::string& loginText) {
  engine::WriteSyncLog(0, L"[req] LevelLogin\r\n");
  engine::CSignRequest params;
  AddQT(params, loginText);
  return Send(kCmdLevelLogin, kHostApi, params);
}

uint32_t AccountRequests::ReqUserDetail(bool space) {
  engine::CSignRequest params;
  engine::WriteSyncLog(0, space ? L"[req] GetUserSpace\r\n" : L"[req] GetUserDetail\r\n");
  return Send(space ? kCmdUserSpace : kCmdUserDetail, kHostApi, params);
}

uint32_t AccountRequests::ReqActive(const std::string& storedLoginText) {
  engine::WriteSyncLog(0, L"[req] Active\r\n");
  engine::CSignRequest params;
  AddQT(params, storedLoginText);
  return Send(kCmdActive, kHostW, params);
}

uint32_t AccountRequests::ReqHttpsTest(const std::string& storedLoginText) {
  bool expected = false;
  // The manager is asked first, so its yes leaves the flag here unset. The exchange lets one
  // caller through, and the flag is never cleared, so a Send that returns 0 still uses up this
  // object's one try.
  if (mgr_.HttpsTestSent() || !httpsTestSent_.compare_exchange_strong(expected, true)) return 0;
  engine::CSignRequest params;
  AddQT(params, storedLoginText);
  engine::WriteSyncLog(0, L"[req] HttpsTest \r\n");
  return Send(kCmdHttpsTest, kHostLogin, params);
}

uint32_t AccountRequests::ReqClientTask(const std::wstring& taskId) {
  // One hour for all tasks together: another task id within it also gets 0. The tick is taken
  // before the send, whatever the send returns.
  if (!TakeThrottle(clientTaskTick_, 3600000)) return 0;
  engine::WriteSyncLog(0, L"[req] do client task %s\r\n", taskId);
  engine::CSignRequest params;
  params.AddParamW(L"task_id", taskId.c_str());
  return Send(kCmdClientTask, kHostWapi, params);
}

uint32_t AccountRequests::ReqUserTask() {
  engine::WriteSyncLog(0, L"[req] Get User Task\r\n");
  engine::CSignRequest params;
  return Send(kCmdTaskInfo, kHostWapi, params);
}

uint32_t AccountRequests::ReqSignIn() {
  engine::WriteSyncLog(0, L"[req] Sign\r\n");
  engine::CSignRequest params;
  return Send(kCmdSignIn, kHostWapi, params);
}

uint32_t AccountRequests::ReqLevelInfo() {
  // With a request at tick 1000, a call at 5999 is refused and one at 6000 goes out.
  if (!TakeThrottle(levelTick_, 5000)) return 0;
  engine::WriteSyncLog(0, L"[req] Level Info\r\n");
  engine::CSignRequest params;
  return Send(kCmdLevelInfo, kHostWapi, params);
}

}  // namespace skyapi
