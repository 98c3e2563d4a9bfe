#include "request/poll_requests.h"

#include <cstdlib>
#include <string>

#include "engine/sync_log.h"
#include "request/command_table.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

uint32_t RequestChangePoll(CmdMgr& mgr, uint32_t version) {
  engine::WriteSyncLog(engine::kLogCheckVer, L"[req] DoGetVersionV2,ver:%d\r\n", static_cast<int>(version));
  mgr.ReleasePollCmd();
  auto* context = new CmdContext(&mgr);
  mgr.SetPollCmd(context);
  context->name = GetCommandMethod(kCmdPoll);
  context->command = kCmdPoll;
  ApiEnvironment& env = mgr.Env();
  const LoginValues login = env.Login();
  engine::CSignRequest cookies;
  cookies.AddParam("token", login.token.c_str());
  context->sequence = mgr.NextSeq();
  context->ownerThread = mgr.Sink().EngineThreadId();

  IHttpLibrary* library = mgr.SecondLibrary();
  IHttpTask* task = library ? library->CreateTask() : nullptr;
  if (!task) return 0;
  context->task = task;
  context->taskId = static_cast<uint32_t>(task->GetTaskId());
  task->SetCallback(context);

  engine::CSignRequest query;
  query.AddParam("qid", login.qid.c_str());
  query.AddParam("devid", env.devId.c_str());
  query.AddParamUInt("ver", version);
  query.AddParamUInt("rtick", static_cast<uint32_t>(GetTickCount() + static_cast<uint32_t>(std::rand())));
  task->SetHeaderA("User-Agent", (env.devType + "/" + env.clientVersion).c_str());
  task->SetHeader(L"Cookie", cookies.ToCookieString().c_str());
  task->SetHeaderA("Connection", "Close");
  task->SetOptionInt("timeout", 0x168);
  task->SetOptionInt("retry", 0);
  task->SetOptionInt("redirect_mode", 1);
  std::string pushHost;
  if (auto config = env.HostConfig()) pushHost = win::WideToUtf8(config->p.http);
  const std::string url = "http://" + pushHost + "/ClientPush/poll?" + win::WideToUtf8(query.ToQueryString());
  const uint32_t sequence = context->sequence;
  task->StartA(0, url.c_str());
  return sequence;
}

uint32_t ReqGetVersion(CmdMgr& mgr) {
  engine::WriteSyncLog(engine::kLogCheckVer, L"[req] getVersion\r\n");
  engine::CSignRequest params;
  return mgr.SendCommand(kCmdGetVersion, kHostVersion, params, std::wstring(), 0, nullptr, std::wstring());
}

}  // namespace skyapi
