// One request to the account API ("api.php"): captcha, activation mail, SMS code and the
// like. Unlike CloudCmd it does not go through skyapi: its task comes from the account
// manager's own binding of the HTTP library (CNewLoginMgr). The parameter list is signed
// ("sig" with the account salt), "res_mode" = "1" is added, and the whole query travels
// DES-encrypted as "parad" (commands/param_crypt.h). The reply is decrypted and read as XML
// whose root is named after the method: UserIntf.getCaptcha -> userintf_getcaptcha_response,
// with the child elements "errno" and "errmsg".
//
// Calling order: Request (starts by itself) -> the caller's message (wParam = task id,
// lParam = the context) -> ParseResponse -> read the result element -> Reset.
#pragma once
#include "commands/cloud_cmd.h"

namespace skydesk {

// Where a context takes its HTTP tasks from (the account manager's library binding).
class IHttpTaskSource {
 public:
  virtual IHttpTask* CreateTask() = 0;

 protected:
  ~IHttpTaskSource() = default;
};

// The account API host (one host name, no scheme): the client setting "AccountApiHost".
CString GetAccountApiHost();
void SetAccountApiHost(const CString& host);

class CmdContext : public HttpCommandBase {
 public:
  explicit CmdContext(IHttpTaskSource* source = nullptr) : source_(source) {}
  ~CmdContext();
  void SetTaskSource(IHttpTaskSource* source) { source_ = source; }

  // Signs, encrypts and starts the request; `parameters` holds "method" and its pairs.
  // Without a task nothing is sent and no message comes.
  void Request(HWND window, UINT message, const CSignRequest& parameters, const CSignRequest& cookies);
  // The method's response element, or null with the result record saying why.
  XmlNode* ParseResponse(CmdDocument* document = nullptr);
  // Passes through to the task's GetHeader; 0 when there is no task.
  int GetResponseHeader(const wchar_t* name, wchar_t* buffer, int size);
  void Reset();

  const CString& RetryUrl() const { return retryUrl_; }
  // The text ParseResponse read (decrypted); empty before.
  const std::string& ReplyText() const { return replyText_; }

 private:
  IHttpTaskSource* source_;
  CString retryUrl_;
  std::string replyText_;
  CmdDocument document_;
};

// The expected root of a method's reply: lower case, "." made "_", "_response" appended.
std::string AccountReplyRoot(const CString& method);

}  // namespace skydesk
