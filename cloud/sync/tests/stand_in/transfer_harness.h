// skysync's transfer queues driven on the calling thread against the cloud service stand-in:
// the thread's message queue stands in for the engine thread's, finished commands go to the
// queues, and every request is counted by command. Used by the stand-in tests and the
// transfer benchmark.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud_server_fixture.h"
#include "engine/block_transfer.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/base/settings.h"
#include "sync/front/sync_api.h"
#include "sync/transfer/transfer_queue.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/testing/wait.h"

namespace skysync::testing {

// Pumps this thread's queue as the engine thread does until `done` accepts a message (the
// reply notices on the way are freed); false after the time.
inline bool PumpEngineQueue(const std::function<bool(const MSG&)>& done,
                            std::chrono::seconds limit = std::chrono::seconds(60)) {
  return win::testing::TakeQueued(
      [&](const MSG& msg) {
        if (msg.message == SYNCMSG_REPLY) delete reinterpret_cast<ReplyNotice*>(msg.lParam);
        return done(msg);
      },
      nullptr, {.limit = limit}, [](const MSG&) {});
}

struct TransferEnd {
  int32_t type, code;
  std::wstring text;
};

class SyncTransferHarness {
 public:
  SyncTransferHarness() = default;
  SyncTransferHarness(const SyncTransferHarness&) = delete;
  SyncTransferHarness& operator=(const SyncTransferHarness&) = delete;
  // A reply can post its notice after the last pump (a command still in flight when the
  // queues emptied): once no reply can reach a command any more, the notices still queued
  // for this thread are freed as the engine thread frees them.
  ~SyncTransferHarness() {
    manager.Unbind();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, SYNCMSG_REPLY, SYNCMSG_REPLY, PM_REMOVE))
      delete reinterpret_cast<ReplyNotice*>(msg.lParam);
  }

  // Binds the HTTP library module found in `moduleFolder` and signs in with the login text;
  // false when either fails.
  bool Start(const std::wstring& moduleFolder, const std::string& loginText, const std::wstring& journalFile,
             const std::wstring& syncFolder) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread stands in for the engine thread
    if (!manager.Bind(moduleFolder)) return false;
    auto signedIn = Run(catalogue::Login(loginText));
    auto* login = signedIn ? dynamic_cast<LoginRecord*>(signedIn->reply.get()) : nullptr;
    if (!login) return false;
    manager.UpdateSession([&](SenderSession& s) {
      s.token = login->token;
      s.key = login->key;
      s.iv = login->iv;
    });
    if (journal.Open(journalFile) != 1) return false;
    queues = MakeQueues();
    queues->syncFolder = syncFolder;
    return true;
  }

  std::unique_ptr<TransferQueues> MakeQueues() {
    TransferEnvironment env;
    env.send = [this](SendRequest r) {
      ++sent[r.command];
      return manager.Send(std::move(r), GetCurrentThreadId(), 7);
    };
    env.coding = [this] {
      engine::BlockCoding coding;
      coding.encrypted = Settings().Tuning().transEncrypt != 0;
      const SenderSession session = manager.Session();
      coding.key = session.key;
      coding.iv = session.iv;
      return coding;
    };
    env.reportError = [this](int32_t type, int32_t code, const std::wstring& text) { errors.push_back({type, code, text}); };
    env.uploadDone = [this](uint64_t size, uint64_t held, uint64_t) { uploads.push_back({size, held}); };
    env.ended = [this](const CSyncFile&, int32_t type, int32_t code) {
      if (type != kErrOk) errors.push_back({type, code, L"ended"});
    };
    env.journal = &journal;
    env.status = &status;
    return std::make_unique<TransferQueues>(std::move(env));
  }

  std::unique_ptr<SyncCommand> Run(SendRequest request) {
    const uint32_t sequence = manager.Send(std::move(request), GetCurrentThreadId(), 7);
    std::unique_ptr<SyncCommand> command;
    Pump([&](const MSG& m) {
      if (m.message != SYNCMSG_COMMAND_DONE || static_cast<uint32_t>(m.lParam) != sequence) return false;
      command = manager.Take(sequence);
      if (command) manager.HandleResult(*command);
      return true;
    });
    return command;
  }

  bool Pump(const std::function<bool(const MSG&)>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    return PumpEngineQueue(done, limit);
  }

  // Starts what waits and hands replies to the queues until both queues are empty;
  // `dispatched` (when set) sees each command after the queues took its reply.
  bool RunTransfers(std::chrono::seconds limit = std::chrono::seconds(60),
                    const std::function<void(const SyncCommand&)>& dispatched = nullptr) {
    queues->ScheduleUploads();
    queues->ScheduleDownloads();
    if (queues->UploadCount() == 0 && queues->DownloadCount() == 0) return true;
    return Pump(
        [&](const MSG& m) {
          if (m.message == SYNCMSG_COMMAND_DONE) {
            if (auto command = manager.Take(static_cast<uint32_t>(m.lParam))) {
              manager.HandleResult(*command);
              queues->DispatchReply(*command);
              if (dispatched) dispatched(*command);
            }
          }
          queues->ScheduleUploads();
          return queues->UploadCount() == 0 && queues->DownloadCount() == 0;
        },
        limit);
  }

  SyncFileRecord LocalRecord(const std::wstring& serverPath) {
    SyncFileRecord record;
    record.serverPath = serverPath;
    record.name = serverPath.substr(serverPath.rfind(L'\\') + 1);
    FillItemFromFile(queues->LocalPathOf(serverPath), record);
    return record;
  }

  SyncCmdMgr manager;
  SyncJournal journal;
  CFileStatusCache status;
  std::unique_ptr<TransferQueues> queues;
  std::map<int32_t, int> sent;
  std::vector<TransferEnd> errors;
  std::vector<std::pair<uint64_t, uint64_t>> uploads;  // size, bytes the service held
};

}  // namespace skysync::testing
