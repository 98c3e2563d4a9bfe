// The result of one HTTP API command of skydesk: its error category, its code and the
// service's message, shared by the XML commands (CloudCmd), the JSON commands
// (CCloudCmdJson) and the account-API commands (CmdContext).
#pragma once
#include <cstdint>

#include "mfc/cstring.h"
#include "netul/netul.h"

namespace skydesk {

// What kind of failure a command ended in.
enum CmdErrorType : int32_t {
  kCmdOk = 0,
  kCmdLogic = 10,           // the service answered with a non-zero "errno"
  kCmdCloudFull = 11,       // set by feature commands and transfers
  kCmdNetwork = 20,         // transport failure; the code is the HTTP library's error code
  kCmdServer = 21,          // HTTP status above 302 (or the "errno" header of a 514 reply)
  kCmdServerProtocol = 22,  // the reply is not the expected document
  kCmdServerData = 23,
  kCmdDiskFull = 30,
  kCmdDiskWrite = 31,
  kCmdDiskDir = 32,
  kCmdFileUsing = 33,
  kCmdNameTooLong = 34,
};

// Codes the command bases set themselves.
constexpr int32_t kCmdCodeCancelled = 50001;     // Network: the task was cancelled
constexpr int32_t kCmdCodeTimeout = 50002;       // Network: the task timed out
constexpr int32_t kCmdCodeCompress = 50003;      // Network: compression failed
constexpr int32_t kCmdCodeNoDocument = 60000;    // ServerProtocol: the expected root is missing
constexpr int32_t kCmdCodeNotXml = 60001;        // ServerProtocol: not a readable document
// The service's own error status: the reply's "errno" and "errmsg" headers say why.
constexpr int32_t kServiceErrorStatus = 514;

// Event kinds of an HTTP task's result record.
constexpr int32_t kTaskEventProgress = 1;
constexpr int32_t kTaskEventFinished = 2;
constexpr int32_t kTaskEventFailed = 3;

struct CmdError {
  int32_t type = kCmdOk;
  int32_t code = 0;
  int32_t taskId = 0;
  void* result = nullptr;       // the element that holds the reply's data after a parse
  wchar_t message[256] = {};    // the service's "errmsg", at most 255 characters
  HttpTaskResult info{};        // the task's result record as last reported

  void Clear() { *this = CmdError(); }
  void SetMessage(const wchar_t* text);
  // "ok"; "err: <code>" for Logic; else "err: <type>, code: <code>"; then ":" and the
  // message when there is one. Network codes 50002, 50001, 50003 read "timeout",
  // "cancel" and "compress".
  CString Format() const;
  // The account-API form: "ok", else "err: <type>,code: <code>" and ",msg:<message>".
  // Its type names know only OK, Network, Server, ServerProtocol and ServerData.
  CString FormatEx() const;
};

// "OK", "Logic", ... "NameTooLong"; "Unknown" for any other value.
const wchar_t* CmdErrorTypeName(int32_t type);

}  // namespace skydesk
