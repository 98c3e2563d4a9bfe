// The account-information requester of the main window: the user's nickname (read and
// changed through the account service's "intf.php") and the task tips, small pop-ups the
// service describes in an INI file and the client shows at most once per tip ("tip.ini").
// It binds the HTTP library by itself; each request gets a new task whose callback is one
// of the five callback objects it owns. A callback stores what the reply says under its
// lock and posts its message to the notify window (wParam = the result code, 0 for
// success); the window then reads the callback's result.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "commands/cmd_error.h"
#include "mfc/cstring.h"
#include "request/http_binding.h"
#include "request/reply_xml.h"
#include "win/message.h"
#include "win/types.h"

namespace skydesk {

// Messages the callbacks post to their notify window.
constexpr UINT WM_ACCOUNT_NICKNAME = WM_USER + 0x520;        // CGetUserNickNameCallback
constexpr UINT WM_ACCOUNT_BIND_ACCOUNT = WM_USER + 0x521;    // CGetBindAccountCallback
constexpr UINT WM_ACCOUNT_NICKNAME_SET = WM_USER + 0x522;    // CModifyUserNickNameCallback
constexpr UINT WM_ACCOUNT_TIP_INI = WM_USER + 0x523;         // CDownIniCallback
constexpr UINT WM_ACCOUNT_TIP_IMAGE = WM_USER + 0x524;       // CDownImageCallback

// The account service host (one host name): the client setting "AccountServiceHost".
CString GetAccountServiceHost();
void SetAccountServiceHost(const CString& host);
// Where the service publishes the task tip file: the client setting "TaskTipUrl" (an https
// address; another scheme is not asked).
CString GetTaskTipUrl();
void SetTaskTipUrl(const CString& url);

// What one account-information reply said.
struct AccountReply {
  int32_t type = kCmdOk;  // CmdErrorType
  int32_t code = 0;
  CString message;
  CString value;          // nickname, bound account, or the saved file's path
};

// The base of the five callbacks: classifies the task's end, reads the reply and posts.
class AccountCallback : public IHttpTaskCallback {
 public:
  explicit AccountCallback(UINT message) : message_(message) {}
  virtual ~AccountCallback() = default;
  void SetNotify(HWND window) {
    std::lock_guard<std::mutex> hold(lock_);
    window_ = window;
  }
  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) override;
  AccountReply Result() const {
    std::lock_guard<std::mutex> hold(lock_);
    return reply_;
  }

 protected:
  // Fills the reply from a finished task's body (status 200..302).
  virtual void Read(IHttpTask* task, const HttpTaskResult& result, AccountReply& reply) = 0;
  // Reads an account-service XML reply: the "response" element when its "errno" is 0,
  // else null with the reply's type, code and message set.
  static cloudreq::XmlNode* ReadXml(cloudreq::XmlReplyDocument& document, const HttpTaskResult& result,
                                    AccountReply& reply);

 private:
  mutable std::mutex lock_;
  HWND window_ = nullptr;
  UINT message_;
  AccountReply reply_;
};

class CGetUserNickNameCallback : public AccountCallback {
 public:
  CGetUserNickNameCallback() : AccountCallback(WM_ACCOUNT_NICKNAME) {}

 protected:
  void Read(IHttpTask* task, const HttpTaskResult& result, AccountReply& reply) override;
};
class CGetBindAccountCallback : public AccountCallback {
 public:
  CGetBindAccountCallback() : AccountCallback(WM_ACCOUNT_BIND_ACCOUNT) {}

 protected:
  void Read(IHttpTask* task, const HttpTaskResult& result, AccountReply& reply) override;
};
class CModifyUserNickNameCallback : public AccountCallback {
 public:
  CModifyUserNickNameCallback() : AccountCallback(WM_ACCOUNT_NICKNAME_SET) {}

 protected:
  void Read(IHttpTask* task, const HttpTaskResult& result, AccountReply& reply) override;
};
// The two downloads save the body to a file the requester names before it starts them.
class CDownloadCallback : public AccountCallback {
 public:
  using AccountCallback::AccountCallback;
  void SetTarget(const CString& path) {
    std::lock_guard<std::mutex> hold(targetLock_);
    target_ = path;
  }

 protected:
  void Read(IHttpTask* task, const HttpTaskResult& result, AccountReply& reply) override;

 private:
  std::mutex targetLock_;
  CString target_;
};
class CDownIniCallback : public CDownloadCallback {
 public:
  CDownIniCallback() : CDownloadCallback(WM_ACCOUNT_TIP_INI) {}
};
class CDownImageCallback : public CDownloadCallback {
 public:
  CDownImageCallback() : CDownloadCallback(WM_ACCOUNT_TIP_IMAGE) {}
};

// One task tip, read from the section "skydesk_tip" of a tip file.
struct TipTask {
  int id = 0;
  CString devTypes;   // "DevType"
  CString channels;   // "Pid"
  CString versions;   // "Ver"
  int width = 300, height = 150;
  int showTime = 0;
  int showDelay = 60;  // seconds
  int rate = 0;        // percent; 100 when read from a file without "Rate"
  int needLogin = 0;   // "NeedLogin2"
  CString image;       // "Image": the picture's URL
  CString link;        // "URL": opened from the tip
};

// The client's values a tip is matched against, and the draw.
struct TipClient {
  CString devType = L"ui";
  CString channel;      // install channel id
  CString version;      // "%d.%d.%d.%d"
  uint64_t draw = 0;    // tick count (ms) + current time (s)
};
TipClient CurrentTipClient();

class CTipIni {
 public:
  // "tip.ini" in the client's data folder.
  static CString ShownFile();
  // Reads and judges a tip: false for id 0, a tip already shown, one not for this client
  // or not drawn (about Rate percent of clients are).
  static bool ParseTask(const CString& tipFile, const TipClient& client, TipTask& task);
  static int MarkTaskShown(int id);
  static bool IsTaskShown(int id);
};

// An empty list matches every client; else one of its ","-separated items, trimmed of
// blanks, must equal the value exactly.
bool ListContains(const CString& list, const CString& value);

class AccountInfoRequester {
 public:
  AccountInfoRequester();
  ~AccountInfoRequester();
  AccountInfoRequester(const AccountInfoRequester&) = delete;
  AccountInfoRequester& operator=(const AccountInfoRequester&) = delete;

  // Keeps the signed-in user's cookie text and the window the account callbacks notify,
  // and loads the HTTP library.
  bool Init(const CString& cookies, HWND notify);
  bool SetDownloadNotify(HWND notify);
  int Release();
  // A library object not owned by a module (tests).
  void AttachHttpLibrary(IHttpLibrary* library) { loader_.Attach(library); }

  bool RequestUserInfo();
  // The account name bound to the user (fields=bind_account) to CGetBindAccountCallback.
  bool RequestBindAccount();
  bool ModifyNickName(const CString& nickname);
  // Downloads a tip file to `target`, then (after ParseTask) the tip's picture.
  bool DownloadTipIni(const CString& url, const CString& target);
  bool DownloadTipImage(const CString& target);
  const TipTask& GetTipTask() const { return tip_; }
  void SetTipTask(const TipTask& tip) { tip_ = tip; }

  CGetUserNickNameCallback& NickNameCallback() { return nickName_; }
  CGetBindAccountCallback& BindAccountCallback() { return bindAccount_; }
  CModifyUserNickNameCallback& ModifyCallback() { return modifyNickName_; }
  CDownIniCallback& IniCallback() { return downIni_; }
  CDownImageCallback& ImageCallback() { return downImage_; }

  // The address of an account request: "https://<host>/intf.php?" + query + "&sig=" + the
  // signature (pieces URL-decoded, sorted, joined, the account salt appended, MD5 hex).
  static CString SignedAccountUrl(const CString& query);

 private:
  bool Send(AccountCallback& callback, const CString& url, bool withCookie);

  CString cookies_;
  HWND notify_ = nullptr;
  HWND downloadNotify_ = nullptr;
  TipTask tip_;
  cloudreq::CVexaNetULLoader loader_;
  CGetUserNickNameCallback nickName_;
  CGetBindAccountCallback bindAccount_;
  CModifyUserNickNameCallback modifyNickName_;
  CDownIniCallback downIni_;
  CDownImageCallback downImage_;
  std::mutex tasksLock_;
  std::vector<IHttpTask*> tasks_;  // released by Release (the library's callbacks end first)
};

}  // namespace skydesk
