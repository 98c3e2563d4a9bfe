// The account-API command context.
#include "commands/cmd_context.h"

#include <cstdlib>

#include "commands/param_crypt.h"
#include "commands/protocol_log.h"
#include "foundation/client_secrets.h"
#include "host_setting.h"
#include "win/text.h"

namespace skydesk {

namespace {

HostSetting g_accountApiHost(L"AccountApiHost", L"passport.vexayun.cn");

}  // namespace

CString GetAccountApiHost() { return g_accountApiHost.Get(); }
void SetAccountApiHost(const CString& host) { g_accountApiHost.Set(host); }

std::string AccountReplyRoot(const CString& method) {
  std::string root = win::WideToAnsi(method.view());
  for (char& c : root) {
    if (c == '.') c = '_';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return root + "_response";
}

CmdContext::~CmdContext() { Reset(); }

void CmdContext::Request(HWND window, UINT message, const CSignRequest& parameters, const CSignRequest& cookies) {
  Reset();
  task_ = source_ ? source_->CreateTask() : nullptr;
  if (!task_) return;
  CSignRequest pairs = parameters;
  pairs.AddParam("res_mode", "1");
  window_ = window;
  message_ = message;
  task_->SetCallback(this);
  method_ = pairs.GetParam(L"method");
  error_.Clear();
  taskId_ = task_->GetTaskId();
  error_.taskId = taskId_;
  pairs.AddParamW(L"sig", pairs.Sign(GetAccountSignSecret().c_str()).GetString());
  const CString query = EncryptParams(pairs.ToQueryString());
  const CString host = GetAccountApiHost();
  url_.Format(L"https://%s/%s%s", host, CString(L"api.php?"), query);
  // The parameters are only as secret as a key every client carries: the request never
  // falls back to plain http, so the retry goes to the same https address.
  retryUrl_ = url_;
  task_->SetOptionInt("timeout", 60);
  task_->SetOptionInt("retry", 2);
  task_->SetOption("retry_url", win::WideToAnsi(retryUrl_.view()).c_str());
  if (cookies.GetCount() > 0) task_->SetHeader(L"Cookie", cookies.ToCookieString(true).GetString());
  CommandLog(L"[req] %s", method_);
  task_->Start(0, url_.GetString());
}

XmlNode* CmdContext::ParseResponse(CmdDocument* document) {
  if (error_.type != kCmdOk) return nullptr;
  replyText_ = DecryptReply(Body(), BodyLength());
  SaveProtocolLog(method_, replyText_.data(), replyText_.size());
  CmdDocument& target = document ? *document : document_;
  XmlNode* root = OpenDocument(target, replyText_.c_str(), replyText_.size(), AccountReplyRoot(method_).c_str());
  if (!root) return nullptr;
  error_.type = kCmdOk;
  if (const XmlNode* code = cloudreq::FirstChild(root, "errno"))
    error_.code = static_cast<int32_t>(std::strtol(std::string(code->value(), code->value_size()).c_str(), nullptr, 10));
  if (error_.code == 0) {
    error_.result = root;
    CommandLog(L"[resp] %s", method_);
    return root;
  }
  error_.type = kCmdLogic;
  if (const XmlNode* message = cloudreq::FirstChild(root, "errmsg"))
    error_.SetMessage(win::Utf8ToWide(std::string_view(message->value(), message->value_size())).c_str());
  CommandLog(L"[resp] %s [%d,%s]", method_, error_.code, error_.FormatEx());
  return nullptr;
}

int CmdContext::GetResponseHeader(const wchar_t* name, wchar_t* buffer, int size) {
  if (!task_) return 0;
  int length = size;
  return task_->GetHeader(name, buffer, &length) ? 1 : 0;
}

void CmdContext::Reset() {
  if (task_) task_->Release();
  task_ = nullptr;
  error_.Clear();
  window_ = nullptr;
  message_ = 0;
}

}  // namespace skydesk
