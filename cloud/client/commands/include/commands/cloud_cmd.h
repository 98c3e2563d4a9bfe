// The XML command bases of skydesk's own API requests. One command object wraps one HTTP
// task of the maker's HTTP library:
//
//   idle --Request--> prepared --Start--> started --OnHttpTaskEvent--> notified
//        (task held,                       (library thread: result stored,
//         result zeroed)                    caller's message posted)
//   notified --ParseResponse (caller's thread)--> parsed --Reset--> idle
//
// The HTTP library calls OnHttpTaskEvent on its own thread; the command then only stores
// the transport result and posts the caller's message (wParam = task id, lParam = the
// command). The caller parses on its own thread, so a command needs no lock. A command is
// destroyed only after Reset has released its task, so no event can reach a dead command.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/cmd_error.h"
#include "foundation/sign_request.h"
#include "mfc/cstring.h"
#include "netul/netul.h"
#include "request/reply_xml.h"
#include "win/types.h"

namespace skydesk {

using cloudreq::XmlNode;

// A parsed reply: the guarded reader of the shared request pieces, kept by the command or
// handed in by the caller.
using CmdDocument = cloudreq::XmlReplyDocument;

// What CloudCmd and CmdContext share: the task, the caller's window and message, the
// result record and the transport classification of the task's last event.
class HttpCommandBase : public IHttpTaskCallback {
 public:
  HttpCommandBase() = default;
  HttpCommandBase(const HttpCommandBase&) = delete;
  HttpCommandBase& operator=(const HttpCommandBase&) = delete;

  // Runs on the library's thread: events other than finished (2) and failed (3) are
  // ignored; a failed or empty reply is classified (Network up to status 302, Server
  // above, 514 with its "errno"/"errmsg" headers); then the caller's window is notified.
  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) override;
  // Posts the caller's message when its window still exists.
  void NotifyWindow();

  int GetTaskId() const { return taskId_; }
  const CmdError& Error() const { return error_; }
  const CString& Method() const { return method_; }
  const CString& Url() const { return url_; }
  IHttpTask* Task() const { return task_; }

 protected:
  ~HttpCommandBase() = default;
  // The reply body of the last event (null when none).
  const char* Body() const { return error_.info.body; }
  size_t BodyLength() const { return error_.info.body ? error_.info.bodyLength : 0; }
  // Parses `text` into `document` and finds the top-level element `root`; sets
  // ServerProtocol 60000 (no such element) or 60001 (a broken document that began it).
  XmlNode* OpenDocument(CmdDocument& document, const char* text, size_t length, const char* root);

  IHttpTask* task_ = nullptr;
  int taskId_ = 0;
  HWND window_ = nullptr;
  UINT message_ = 0;
  CmdError error_;
  CString method_;
  CString url_;
};

// The base of the main API's feature commands: task, hosts, signed address and the user's
// credentials come from skyapi's interface object (commands/cloud_api_link.h).
class CloudCmd : public HttpCommandBase {
 public:
  CloudCmd();
  virtual ~CloudCmd();

  // Prepares a GET of `method` on the host of a server kind (0, 5, 6 or 7), with the other
  // hosts of the kind as retry addresses and `cookies` as the Cookie header. Without a task
  // (skyapi not bound) nothing is prepared and Start does nothing.
  void Request(const CString& method, int kind, HWND window, UINT message, const CSignRequest& cookies);
  // The same on one given host, with no retry addresses.
  void RequestSimple(const CString& method, const CString& host, HWND window, UINT message,
                     const CSignRequest& cookies);
  void Start();
  // The "response" element, or null with the result record saying why. `document` is the
  // caller's; null: the command's own.
  XmlNode* ParseResponse(CmdDocument* document = nullptr);
  // Releases the task, zeroes the result, forgets the window and the message.
  void Reset();

 private:
  void Prepare(const CString& method, const CString& host, HWND window, UINT message, const CSignRequest& cookies,
               const CString* alternates);
  CmdDocument document_;
};

// The retry addresses of a command: each alternate's address followed by its "https:" form,
// and last the main address's "https:" form. A request whose main address is https never
// falls back to plain http (its token travels in the Cookie header), so then an "http:"
// alternate is given only in its https form.
std::vector<std::string> CloudCmdRetryUrls(const std::string& mainUrl, const std::vector<std::string>& alternates);

// The Cookie header of a command: name "=" percent-encoded UTF-8 value "; " per pair.
CString CookieHeader(const CSignRequest& cookies);

// ---- the records feature commands keep ----

// A pending command: the task id (-1 when none), three integers that describe the request,
// and the command.
struct CmdRequestState {
  int taskId = -1;
  int kind = 0, index = 0, extra = 0;
  CloudCmd* command = nullptr;
  bool MatchesTask(int id) const { return taskId == id; }
};

// Owns one command; Release destroys it and clears the pointer.
class CloudCmdHolder {
 public:
  CloudCmdHolder() = default;
  explicit CloudCmdHolder(CloudCmd* command) : command_(command) {}
  ~CloudCmdHolder() { Release(); }
  CloudCmdHolder(const CloudCmdHolder&) = delete;
  CloudCmdHolder& operator=(const CloudCmdHolder&) = delete;
  void Release() { command_.reset(); }
  CloudCmd* Get() const { return command_.get(); }

 private:
  std::unique_ptr<CloudCmd> command_;
};

// ---- general helpers beside the command base ----

// Splits the text in place at each separator character (each becomes a terminator) and
// stores the start of every piece, overwriting the vector's first entries and growing it
// as needed. With `sanitize` every "&", "<", ">" and '"' becomes "_". Returns the number of
// pieces; 0 for a null text.
int SplitToVector(wchar_t* text, wchar_t separator, std::vector<wchar_t*>& pieces, bool sanitize);
CString LowerCaseCopy(const CString& text);
bool IsWindowDisabledStyle(HWND window);
// The shell's ShellExecute and the loader's LoadLibrary, for the subsystems that open files
// and load modules beside the commands.
HINSTANCE DoShellExecute(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                         const wchar_t* directory, int show);
HMODULE DoLoadLibrary(const wchar_t* path);

// What OpenCloudPath needs of the application.
class ICloudPathHost {
 public:
  // The local root of the user's cloud mirror (empty while there is none).
  virtual std::wstring DiskRoot() = 0;
  virtual void ShowMainWindow() = 0;
  // Has the net-disk view open a folder of the mirror; false when it cannot.
  virtual bool OpenCloudFolder(const std::wstring& localPath) = 0;

 protected:
  ~ICloudPathHost() = default;
};

// The local folder of a cloud path ("\" or "/" between names) below the mirror's root;
// empty for an empty root or a path that would climb out of it ("..").
std::wstring CloudPathToLocal(const std::wstring& diskRoot, const std::wstring& cloudPath);
// Shows the main window with the net-disk view open on a cloud folder, then empties the
// text (also when nothing could be opened). False when nothing was opened.
bool OpenCloudPath(std::wstring& text, ICloudPathHost& host);

}  // namespace skydesk
