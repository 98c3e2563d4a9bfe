// skysync's request engine: one command in flight (`SyncCommand`) and the manager that binds
// the HTTP library, sends commands and owns them until the engine thread takes them.
//
// Ownership: the manager keeps every command by its sequence number. When a task ends, the
// library's thread classifies the transport result, posts reply notices and then posts the
// sequence number (SYNCMSG_COMMAND_DONE, or SYNCMSG_VERSION_REPLY for the poll); the engine
// thread takes the command with Take() as a unique_ptr, runs HandleResult and its handler,
// and the command dies with the pointer. A cancelled command posts nothing and is swept by
// the manager on its next Send or Take.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "netul/netul.h"
#include "request/address_registry.h"
#include "request/command_core.h"
#include "request/http_binding.h"
#include "request/usage_stats.h"
#include "sync/request/reply_records.h"
#include "sync/request/request_compose.h"

namespace skysync {

class SyncCmdMgr;

// What a failed or finished request tells the engine (posted with SYNCMSG_REPLY).
struct ReplyNotice {
  int32_t kind = 0;   // 0 success, 20 transport error, 21 HTTP error
  int32_t value = 0;  // transport code or HTTP status
  std::wstring text, method, server, errnoText;
};

class SyncCommand final : public IHttpTaskCallback {
 public:
  SyncCommand(SyncCmdMgr& manager, RequestPlan plan, uint32_t sequence, DWORD engineThread);
  ~SyncCommand();
  SyncCommand(const SyncCommand&) = delete;
  SyncCommand& operator=(const SyncCommand&) = delete;

  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) override;

  const RequestPlan& plan() const { return plan_; }
  uint32_t sequence() const { return sequence_; }
  // The result as the task reported it; the body and headers are copies.
  const HttpTaskResult& result() const { return result_; }
  const std::string& body() const { return body_; }
  std::string Header(const char* name) const;
  // The URL the request last went to (empty before the task ended).
  const std::string& url() const { return url_; }
  // Milliseconds since the command was made.
  uint32_t AgeMs() const;

  // Classified by HandleResult and ParseReply.
  int32_t errorType = 1;
  int32_t errorCode = 0;
  std::wstring errorMessage;
  std::unique_ptr<ReplyRecord> reply;

 private:
  friend class SyncCmdMgr;
  SyncCmdMgr& manager_;
  RequestPlan plan_;
  uint32_t sequence_;
  DWORD engineThread_;
  uint32_t createdTick_;
  IHttpTask* task_ = nullptr;
  HttpTaskResult result_{};
  std::string body_, headers_, url_;
  std::atomic<bool> cancelled_{false};
};

class SyncCmdMgr {
 public:
  // Transport failures younger than this on a working network are not reported: a short
  // connection loss during a sync pass would otherwise show an error the user cannot act on.
  static constexpr uint32_t kYoungErrorMs = 180000;

  SyncCmdMgr() { session_.registry = &registry; }
  ~SyncCmdMgr();

  // Loads "VexaNetUL.so" from the folder (after its signature check) as library A and B.
  bool Bind(const std::wstring& folder);
  // Library objects not owned by a module (tests).
  void Attach(IHttpLibrary* a, IHttpLibrary* b);
  void Unbind();
  IHttpLibrary* LibraryA() const { return libraries_.A(); }
  IHttpLibrary* LibraryB() const { return libraries_.B(); }
  // The library file Bind loaded (empty before, or with attached objects).
  const std::wstring& LibraryPath() const { return libraryPath_; }

  uint32_t NextSequence() { return ++sequence_; }
  // True when a request of this kind was sent less than `ms` ago (and then sends nothing);
  // otherwise notes now as its last sending.
  bool Throttled(int32_t command, uint32_t ms);
  // Composes and starts the request; the sequence number, or 0 when nothing was sent (no
  // library or no task).
  uint32_t Send(SendRequest request, DWORD engineThread, uint32_t rtick);
  std::unique_ptr<SyncCommand> Take(uint32_t sequence);
  // The https test runs once in the manager's life: later calls send nothing and give 0.
  uint32_t SendHttpsTest(const std::string& storedLogin, DWORD engineThread, uint32_t rtick);
  // A network test request (the connectivity test's 77 and 78) on library B to the login
  // host: no login values, no cookie, no retry. The sequence, or 0 when nothing was sent.
  uint32_t SendTest(int32_t command, DWORD engineThread, uint32_t rtick);
  // The download speed test's request (79) on library B: "http://<host>/speedtest.css?..."
  // with the test query, no login values. The sequence, or 0 when nothing was sent.
  uint32_t SendSpeedTest(const std::wstring& host, DWORD engineThread, uint32_t rtick);
  // "direct_noproxy" of library B: the tasks it makes afterwards bypass the system proxy.
  void SetDirectNoProxy(int value);
  // Sends the command again with its saved parameters and sequence number; false (nothing
  // sent) when the library said it must not be resent.
  bool Resend(SyncCommand& command, DWORD engineThread, uint32_t rtick);
  // The long poll for a new cloud version: one at a time, kept by the manager (DropPoll
  // ends it); its end posts SYNCMSG_VERSION_REPLY with the sequence number.
  uint32_t PollVersion(int32_t cloudVersion, DWORD engineThread, uint32_t rtick);
  SyncCommand* PendingPoll(uint32_t sequence);
  void DropPoll();
  // Sets error type, code and message of a command that arrived on the engine thread.
  void HandleResult(SyncCommand& command);

  // The sender's view of the session. The client's thread (interface requests) and the
  // engine thread both send, and the library's threads read the https flag: each reads a
  // copy taken under the lock, and changes are made under it.
  SenderSession Session() const;
  template <typename Change>
  void UpdateSession(Change&& change) {
    std::lock_guard<std::mutex> hold(sessionLock_);
    change(session_);
  }

  cloudreq::AddressRegistry registry;
  // The sequence of the full listing ("File.getAllNodesV2") in progress: pages of any other
  // listing are dropped as they arrive.
  std::atomic<uint32_t> allNodesSequence{0};
  // The statistics sender: bound with the same library file, reports in list order, sent
  // only while [user] join_plan is not 0.
  cloudreq::CStat stat{cloudreq::StatQueryStyle::kListOrder};
  std::wstring protocolFolder;  // non-empty: replies are dumped there

 private:
  void Sweep();
  // Starts a network test request (no login values, no cookie, no retry) on library B.
  uint32_t StartTest(int32_t command, const std::wstring& host, DWORD engineThread, uint32_t rtick, bool speedTest);
  // Takes a command whose task is set up as one in flight (the poll's place, or by sequence);
  // null (the command freed) when its sequence number is held already.
  SyncCommand* Hold(std::unique_ptr<SyncCommand> command, bool poll);
  // Starts a composed plan on a library object; the sequence, or 0 when no task was made.
  uint32_t Start(RequestPlan plan, IHttpLibrary* library, uint32_t sequence, DWORD engineThread, bool poll);

  cloudreq::LibraryPair libraries_;
  std::wstring libraryPath_;
  std::atomic<uint32_t> sequence_{0};
  std::mutex lock_;  // the poll's place and the last sendings
  cloudreq::CommandTable<SyncCommand> commands_;
  std::map<int32_t, uint32_t> lastSent_;
  std::atomic<bool> httpsTested_{false};
  std::unique_ptr<SyncCommand> poll_;
  mutable std::mutex sessionLock_;
  SenderSession session_;
};

std::wstring FormatCommandError(const SyncCommand& command);

// The library's one command manager.
SyncCmdMgr& CommandManager();

}  // namespace skysync
