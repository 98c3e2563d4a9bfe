// How the engine learns that the cloud changed: the long poll "ClientPush/poll" and, when that
// does not work, plain "File.getVersion" requests.
#include <cstdlib>

#include "engine/sync_log.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "win/time.h"

namespace skysync {

namespace {

// Every tenth failure of the long poll also asks File.getVersion at once.
constexpr uint32_t kPollFailuresPerPlainCheck = 10;

bool Due(uint32_t now, uint32_t start, uint32_t interval) {
  return interval != 0 && start != 0 && static_cast<uint32_t>(now - start) > interval;
}

uint32_t RandomSteps(int count) { return static_cast<uint32_t>(std::rand() % count) * 100u; }

}  // namespace

void CLocalStoreMgr::PollVersionTimers() {
  if (state_.load() != kStateOk) return;
  const uint32_t now = GetTickCount();
  const DWORD thread = Engine().threadId.load();
  if (usePush_) {
    if (Due(now, pushCheckTick_, pollInterval_)) {
      pushCheckTick_ = 0;
      CommandManager().PollVersion(static_cast<int32_t>(cloudVersion_), thread, RequestTick());
    }
  } else if (Due(now, lastVersionTick_, versionInterval_)) {
    lastVersionTick_ = 0;
    Send(catalogue::GetVersion());
  }
  if (Due(now, afterPushTick_, afterPushDelay_)) {
    afterPushTick_ = 0;
    Send(catalogue::GetVersion());
  }
}

void CLocalStoreMgr::SwitchToPlainPolling() {
  engine::WriteSyncLog(0, L"GetVersionV2 failed,Change To GetVersion rand 1m59s.\r\n ");
  usePush_ = false;
  statCollector_.ReportError(kStatPlainPolling, 0, state_.load(), "ClientPush/poll", L"");
}

void CLocalStoreMgr::OnVersionPollReply(WPARAM wParam, uint32_t sequence) {
  SyncCmdMgr& manager = CommandManager();
  SyncCommand* poll = wParam == 0 ? manager.PendingPoll(sequence) : nullptr;
  if (!poll) return;
  manager.HandleResult(*poll);
  const uint32_t now = GetTickCount();
  if (poll->errorCode == kCodeTokenExpired) {
    manager.DropPoll();
    OnTokenExpired();
    return;
  }
  if (poll->errorCode == kCodeServerMessage) {
    ++serverMessageReplies_;
    ReportSyncError(kErrServerMessage, 0, poll->errorMessage);
    manager.DropPoll();
    return;
  }
  PollInput input;
  input.httpStatus = poll->result().httpStatus;
  input.state = poll->result().state;
  input.dateHeader = poll->Header("Date");
  int32_t serverTime = 0;
  switch (ParseVersionReply(input, poll->body().data(), poll->body().size(), serverTime)) {
    case kPollChanged:
      engine::WriteSyncLog(0, L"[resp] getVersionV2.\r\n");
      plainVersionSucceeded_ = false;
      pollFailures_ = 0;
      OnServerTime(serverTime);
      afterPushTick_ = now;  // one File.getVersion 5 s later reads the new version
      break;
    case kPollNothingNew:
      engine::WriteSyncLog(engine::kLogCheckVer, L"[resp] getVersionV2 timeout.\r\n");
      pushCheckTick_ = 1;
      break;
    case kPollRefused:
      lastVersionTick_ = now + RandomSteps(59);
      SwitchToPlainPolling();
      break;
    case kPollOtherType:
      engine::WriteSyncLog(0, L"[resp] getVersionV2 unknow data, wait 1m10s\r\n");
      pushCheckTick_ = now + RandomSteps(10);
      break;
    case kPollError:
      engine::WriteSyncLog(0, L"[resp] getVersionV2 Failed:%s,len:%u,Retry %d after 59s.\r\n",
                           FormatCommandError(*poll).c_str(), static_cast<unsigned>(poll->body().size()),
                           static_cast<int>(pollFailures_));
      if (plainVersionSucceeded_ && pollFailures_ % kPollFailuresPerPlainCheck != 0) {
        SwitchToPlainPolling();
      } else {
        pushCheckTick_ = now + RandomSteps(59);
        if (pollFailures_ % kPollFailuresPerPlainCheck == 0)
          Send(catalogue::GetVersion());
      }
      ++pollFailures_;
      break;
  }
  manager.DropPoll();
}

}  // namespace skysync
