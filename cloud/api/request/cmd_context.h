// One API command from its start until its owner has taken the reply: the callback of the
// command's HTTP task, which sorts the task's events, reports network and server failures
// to the engine and hands the finished command to the thread that owns it. The command
// manager holds the context meanwhile (see CmdMgr::TakeCommand); the hand-over posts only
// the sequence number, and the owner takes the context from the manager.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/sign_request.h"
#include "netul/netul.h"
#include "request/api_env.h"
#include "request/api_url.h"
#include "request/reply_records.h"

namespace skyapi {

class CmdMgr;

class CmdContext : public IHttpTaskCallback {
 public:
  explicit CmdContext(CmdMgr* manager);
  virtual ~CmdContext();
  CmdContext(const CmdContext&) = delete;
  CmdContext& operator=(const CmdContext&) = delete;

  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) override;

  // "success", or "err_type(%d:%s)" and " err_code(%d:%s)" when a code is set.
  std::wstring GetResultText() const;
  // "cmd(<method>)".
  std::wstring Describe() const;

  std::wstring name;
  int command = 0;
  int hostKind = 0;
  uint32_t ownerThread = 0;
  uint32_t sequence = 0;
  int retryLimit = -1;
  uint32_t created = 0;
  uint32_t payloadSize = 0;
  uint32_t serverTime = 0;
  HttpTaskResult result{};
  IHttpTask* task = nullptr;
  uint32_t taskId = 0;
  engine::CSignRequest commandParams;  // the command's own parameters as given (for a resend)
  engine::CSignRequest requestList;    // the common parameters of the composed request
  // The form body of a command the manager may send again (share creation, link sending):
  // a resend without it would ask for nothing. Block bodies are not kept; their commands
  // carry their own address and are never resent.
  std::string savedBody;
  engine::CSignRequest secondList;     // an optional list of the sender
  int errorType = 1;
  int errorCode = 0;
  std::wstring errorMessage;
  std::unique_ptr<ReplyRecord> reply;  // made by the reply parser, freed with the context
  uint64_t replyMark = 0;              // which reading of a reply parsed this one (CmdMgr::ParsedResponse)

  template <typename T>
  T* Reply() const {
    return dynamic_cast<T*>(reply.get());
  }

 private:
  CmdMgr* manager_;
};

// Reads the "errno" and "errmsg" response headers ("errmsg" decoded from UTF-8 when the
// content type says so).
void ReadErrorHeaders(IHttpTask* task, int* errnoValue, std::wstring* errmsg);
// "<Server header>||<header text>||<body text without markup>", cut to fit 700 encoded bytes.
std::wstring BuildHttpErrorText(IHttpTask* task, const HttpTaskResult& result);

}  // namespace skyapi
