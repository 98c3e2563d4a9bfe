/*
 * Follows one command through the events of its HTTP task and hands it to its owner when the task
 * ends. On the way, failed exchanges are reported to the engine and logged, with error texts built
 * from the response's headers and body. An owner on the engine thread is reached through the sink,
 * another by a thread message, and both get only the sequence number. The manager or the owner may
 * free the context as soon as it is dropped or handed over, so those calls must come last.
 */
#include "request/cmd_context.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "engine/sign_request.h"
#include "engine/sync_log.h"
#include "request/cmd_mgr.h"
#include "request/command_core.h"
#include "request/command_table.h"
#include "request/error_types.h"
#include "win/message.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

namespace {

// Thirty minutes; SettleTransport gets it along with the command's age.
constexpr uint32_t kYoungMs = 1800000;

bool IsConfigCommand(int command) { return command == kCmdGetConfigV4 || command == kCmdQueryConfigV4; }

// An http error of these commands asks for the https test.
bool TriggersHttpsTest(int command) { return command == kCmdGetConfigV4 || IsTransferAddressCommand(command); }

// The length passed is one less than the zeroed buffer, which leaves room for a terminator, and
// the length that comes back is clamped before it is used. When the header is missing, value keeps
// its content.
bool HasHeaderA(IHttpTask* task, const char* name, std::string* value) {
  char buffer[1024] = {};
  int length = 1023;
  if (!task || !task->GetHeaderA(name, buffer, &length)) return false;
  value->assign(buffer, static_cast<size_t>(std::clamp(length, 0, 1023)));
  return true;
}

// An empty result can mean a missing header or an empty one; present tells them apart.
std::wstring HeaderW(IHttpTask* task, const wchar_t* name, bool* present = nullptr) {
  wchar_t buffer[1024] = {};
  int length = 1023;
  const bool ok = task && task->GetHeader(name, buffer, &length);
  if (present) *present = ok;
  if (!ok) return std::wstring();
  return std::wstring(buffer, static_cast<size_t>(std::clamp(length, 0, 1023)));
}

// Trims before it cuts, so blanks at the front do not use up the limit. A first line "a,b" with
// its quotes and line break comes out as a b.
std::wstring Clean(std::wstring text, size_t limit) {
  for (wchar_t& c : text)
    if (c == L'\r' || c == L'\n' || c == L',' || c == L'"' || c == L'\'') c = L' ';
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(L" \t");
  text = text.substr(first, last - first + 1);
  if (text.size() > limit) text.resize(limit);
  return text;
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
  // The casts are needed because tolower is undefined for a negative char, which bytes above 0x7F
  // can be.
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                    std::tolower(static_cast<unsigned char>(b)); });
  return it != text.end();
}

// The response header text with the values of cookies the service sets left out, for the
// log and the error texts.
std::wstring HeaderTextWithoutCookies(const char* headerText) {
  if (!headerText) return std::wstring();
  std::string out;
  std::string_view text(headerText);
  while (!text.empty()) {
    size_t end = text.find('\n');
    // The line keeps its "\n", so it is never empty and each round removes something from the
    // text.
    std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(line.size());
    // Eleven is the length of "set-cookie:", so only a line that starts with it is hidden, not one
    // that mentions it later.
    if (line.size() >= 11 && ContainsNoCase(std::string(line.substr(0, 11)), "set-cookie:")) {
      out += "Set-Cookie: (hidden)";
      out += line.back() == '\n' ? "\r\n" : "";
    } else {
      out += line;
    }
  }
  return win::Utf8ToWide(out);
}

}  // namespace

CmdContext::CmdContext(CmdMgr* manager) : created(GetTickCount()), manager_(manager) {}

// The context holds one reference to its task and gives it back here.
CmdContext::~CmdContext() {
  if (task) {
    task->Release();
    task = nullptr;
  }
}

std::wstring CmdContext::GetResultText() const {
  if (errorType == kErrOk) return L"success";
  return cloudreq::CommandErrorText(errorType, errorCode, errorMessage);
}

std::wstring CmdContext::Describe() const { return L"cmd(" + name + L")"; }

// An absent header or an errno of 0 leaves the matching output alone, so callers must set their
// defaults first. Either pointer may be null.
void ReadErrorHeaders(IHttpTask* task, int* errnoValue, std::wstring* errmsg) {
  bool present = false;
  const std::wstring number = HeaderW(task, L"errno", &present);
  if (present) {
    const int32_t value = ParseErrnoHeader(win::WideToUtf8(number));
    if (value != 0 && errnoValue) *errnoValue = value;
  }
  std::wstring type = HeaderW(task, L"Content-Type");
  for (wchar_t& c : type) c = static_cast<wchar_t>(std::towlower(c));
  std::string message;
  if (HasHeaderA(task, "errmsg", &message) && errmsg) {
    // The ANSI code page of this platform is UTF-8, so both readings decode UTF-8.
    *errmsg = win::Utf8ToWide(message);
  }
}

// Joins server name, headers and body with "||"; a part with nothing to show stays empty between
// its marks.
std::wstring BuildHttpErrorText(IHttpTask* task, const HttpTaskResult& result) {
  const std::wstring server = HeaderW(task, L"Server");
  std::wstring bodyText;
  if (result.body && result.headerText && result.bodyLength != 0) {
    // The limit is in bytes, so the last character may be cut in the middle.
    const size_t take = std::min<size_t>(result.bodyLength, 1023);
    const std::wstring raw = win::Utf8ToWide(std::string_view(result.body, take));
    bool inTag = false;
    // Drops the tags and leaves one space for a run of them: "<p>Bad</p><p>gate</p>" ends as "Bad
    // gate" once Clean has trimmed it. A "<" that is never closed swallows the rest.
    for (wchar_t c : raw) {
      if (c == L'<') {
        inTag = true;
      } else if (inTag) {
        if (c == L'>') {
          inTag = false;
          if (bodyText.empty() || bodyText.back() != L' ') bodyText += L' ';
        }
      } else {
        bodyText += c;
      }
    }
  }
  std::wstring headerText;
  if (result.headerText && result.httpStatus != 200) headerText = HeaderTextWithoutCookies(result.headerText);
  // One character can take several when URL-encoded, so the limits of 400 and 300 do not bound the
  // encoded size. The loop below therefore takes ten characters at a time off the end, the body
  // first and the server name last.
  std::wstring text = server + L"||" + Clean(headerText, 400) + L"||" + Clean(bodyText, 300);
  while (engine::UrlEncode(text).size() > 700 && text.size() > 10) text.resize(text.size() - 10);
  return text;
}

// Runs for every event of the task, not just the last: state 2 ends it with success, state 3
// without, and other states are steps on the way.
void CmdContext::OnHttpTaskEvent(IHttpTask* eventTask, const HttpTaskResult* eventResult) {
  if (!eventResult) return;
  result = *eventResult;                                       // 1
  if (result.transportError == kHttpErrorCancelled) {                   // 2
    // Nobody waits for a cancelled command: the manager frees it (when it holds it). The
    // engine cancels every request left when a run ends, and one a window waits for (a share,
    // a play address) may be among them: that one goes to its owner, which sends it again
    // (see RouteReply).
    if (AWindowWaitsFor(command) && ownerThread == manager_->Sink().EngineThreadId()) {
      // No success report goes out, but the owner still gets the number and can take the context.
      manager_->Sink().FinishCommand(sequence, false);
      return;
    }
    manager_->DropCommand(this);
    return;
  }
  CmdMgr& mgr = *manager_;
  ApiEnvironment& env = mgr.Env();
  IEngineSink& sink = mgr.Sink();
  // Unsigned, so the age stays right when the tick count wraps.
  const uint32_t age = GetTickCount() - created;
  if (cloudreq::SettleTransport(result, age, mgr.FirstLibrary(), {kYoungMs, false, true})) {  // 3-6
    const std::string url = result.url ? result.url : "";
    NetErrorInfo info;                                                   // 7
    info.method = GetMethodFromUrl(url);
    info.host = result.serverIp;
    // Failures of these commands are not reported to the engine, yet they are still logged and can
    // still ask for the https test.
    const bool quiet = command == kCmdGetVersion || command == kCmdPoll || command == kCmdDirectTest ||
                       command == kCmdProxyTest || hostKind == kHostWapi;
    if (!quiet) {                                                        // 8
      if (result.httpStatus > 302) {
        int headerErrno = 0;
        std::wstring headerMessage;
        ReadErrorHeaders(eventTask, &headerErrno, &headerMessage);
        // An errno header of 5 gives "err_5"; without one the text is made from the response.
        info.errorText = headerErrno != 0 ? L"err_" + std::to_wstring(headerErrno)
                                          : BuildHttpErrorText(eventTask, result);
        // An http error is held back while the task is still trying and has made at most two
        // attempts. A transport error, below, is reported at once.
        if (result.state == 3 || result.attempts > 2) {
          // rfind from position 0 tests whether the URL starts with "https".
          if (IsConfigCommand(command) && result.state == 3 && url.rfind("https", 0) == 0) {
            engine::WriteSyncLog(0, L"[HttpsTest] no need notify UI for http error of %s", name);
          } else {
            sink.PostSyncError(kErrServer, result.httpStatus, std::wstring(), &info);
          }
        }
      } else if (result.transportError != 0) {
        sink.PostSyncError(kErrNetwork, result.transportError, std::wstring(), &info);
      }
    }
    std::wstring header = HeaderTextWithoutCookies(result.headerText);   // 9, 10
    if (!header.empty()) header += L"\r\n";
    cloudreq::NoteFailedExchange(result, age, url, header, mgr.Registry());
    if (cloudreq::NeedsHttpsTest(env.useHttps != 0, result, TriggersHttpsTest(command),
                                 win::Utf8ToWide(info.method))) {
      sink.PostEngineMessage(SYNCMSG_HTTPS_TEST, 0, 0);                  // 11
      // Not delivered; once its task has ended no further event comes for it.
      if (result.state == 2 || result.state == 3) mgr.DropCommand(this);
      return;
    }
  }

  if (result.state != 2 && result.state != 3) {                          // 12
    // A failed attempt that is not the last one yields no progress sample.
    if (result.transportError != 0) return;
    const bool block = command == kCmdDownloadBlock || command == kCmdUploadBlock || command == kCmdUploadFile;
    if (block && ownerThread == sink.EngineThreadId()) {
      // A download counts the body bytes received, an upload the bytes sent.
      const uint64_t bytes = command == kCmdDownloadBlock ? result.bodyLength : result.sentBytes;
      sink.AddProgressSample(bytes, sequence, command, result.progress);
      // The same message as for a finished command, but no sequence number was added, so its
      // handler must cope with finding only a progress sample.
      sink.PostEngineMessage(SYNCMSG_COMMAND_DONE, 0, 0);
    }
    return;
  }
  // Hand-over: only the sequence number travels; the owner takes the context from the
  // manager and may free it at once, so nothing of this context is read after it.
  const uint32_t number = sequence;
  if (ownerThread == sink.EngineThreadId()) {                            // 13
    // A poll carries its number in the message itself and never enters the list of finished
    // commands.
    if (command == kCmdPoll) {
      if (result.state == 2) sink.PostSyncError(kErrOk, 0, std::wstring(), nullptr);
      sink.PostEngineMessage(SYNCMSG_VERSION_REPLY, 0, static_cast<intptr_t>(number));
    } else {
      sink.FinishCommand(number, result.state == 2);
    }
    return;
  }
  // This owner must read its thread's messages to learn of the end. The number is the same for
  // success and failure, so the outcome has to be read from the context.
  PostThreadMessageW(ownerThread, SYNCMSG_COMMAND_DONE, 0, static_cast<LPARAM>(number));  // 14
}

}  // namespace skyapi
