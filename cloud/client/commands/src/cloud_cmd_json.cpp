// The JSON command base.
#include "commands/cloud_cmd_json.h"

#include <json/reader.h>

#include <memory>

#include "commands/cloud_api_link.h"
#include "commands/protocol_log.h"
#include "foundation/json_value.h"
#include "win/time.h"

namespace skydesk {

namespace {

constexpr int32_t kJsonNetworkError = 50001;
constexpr int32_t kJsonUnreadable = 60001;

void StripTrailingAmpersand(CString& url) {
  while (!url.IsEmpty() && url[url.GetLength() - 1] == L'&') url.Truncate(url.GetLength() - 1);
}

void EndWithAmpersand(CString& url) {
  if (url.IsEmpty() || url[url.GetLength() - 1] != L'&') url += L"&";
}

// Commands that travel without the host headers and without a "[req]" line (the picture
// transfers, which run in numbers).
bool IsQuietCommand(int id) { return id == 4 || id == 5 || id == 53; }

}  // namespace

CCloudCmdJson::CCloudCmdJson(IJsonCmdHost* host) : host_(host), created_(GetTickCount()) {}

CCloudCmdJson::~CCloudCmdJson() { ReleaseTask(); }

bool CCloudCmdJson::IsXidCommand(int id) { return id == 30 || id == 40 || id == 46 || (id >= 50 && id <= 55); }

void CCloudCmdJson::MergeInto(CSignRequest& list, const CSignRequest& pairs) {
  CString name, value;
  for (int i = 0; pairs.GetParamAt(i, name, value, false); ++i) list.AddParamW(name.GetString(), value.GetString());
}

void CCloudCmdJson::SendSigned(int id, const CString& host, UINT value, const CSignRequest& cookies,
                               const CSignRequest& parameters) {
  ReleaseTask();
  id_ = id;
  task_ = host_ ? host_->CreateHttpTask() : nullptr;
  if (!task_) return;
  cookies_ = cookies;
  name_ = host_->GetCmdName(id);
  value_ = value;
  url_ = BuildApiUrl(host, name_);
  // The signed address ends with its signature: the format pair must not run into it.
  EndWithAmpersand(url_);
  url_ += L"ofmt=json&";
  taskId_ = task_->GetTaskId();
  error_.Clear();
  error_.taskId = taskId_;
  task_->SetCallback(this);
  task_->SetOptionInt("timeout", 30);
  task_->SetOptionInt("retry", retry_);
  task_->SetOptionInt("redirect_mode", 1);
  CUserToken token;
  token.Fill();
  CSignRequest credentials;
  credentials.AddParam("token", token.token);
  credentials.AddParam("Q", token.q);
  credentials.AddParam("T", token.t);
  const CString cookie = cookies_.ToCookieString(true) + credentials.ToCookieString(false);
  task_->SetHeader(L"Cookie", cookie.GetString());
  MergeInto(query_, parameters);
  if (IsXidCommand(id)) query_.AddParam("xid", "0");
  query_.AddParam("open_app_id", "photo");
  if (!IsQuietCommand(id)) {
    task_->SetHeader(L"Host", host.GetString());
    task_->SetHeader(L"X-DRAVIK-HOST", host.GetString());
    CloudCmdLog(L"[req] %s", name_);
  }
}

void CCloudCmdJson::StartWithQuery() {
  if (!task_) return;
  EndWithAmpersand(url_);
  url_ += query_.ToQueryString();
  StripTrailingAmpersand(url_);
  task_->Start(0, url_.GetString());
}

void CCloudCmdJson::AppendQuery(const CSignRequest& parameters) {
  MergeInto(query_, parameters);
  EndWithAmpersand(url_);
  url_ += query_.ToQueryString();
}

void CCloudCmdJson::AddFormFields(const CSignRequest& fields, bool encode) {
  MergeInto(form_, fields);
  if (!task_) return;
  CString name, value;
  for (int i = 0; fields.GetParamAt(i, name, value, encode); ++i) task_->AddFormField(name.GetString(), value.GetString());
}

void CCloudCmdJson::SendForm(const CSignRequest& fields) {
  if (!task_) return;
  AddFormFields(fields, false);
  AppendQuery(CSignRequest());
  StripTrailingAmpersand(url_);
  task_->Start(1, url_.GetString());
}

void CCloudCmdJson::SendFileData(const void* data, size_t size) {
  if (!task_) return;
  task_->AddFileData("file", data, size, "file.dat", "");
  task_->Start(2, url_.GetString());
}

void CCloudCmdJson::SendPlain(int id, const CString& url, UINT value, const CSignRequest& parameters) {
  ReleaseTask();
  id_ = id;
  value_ = value;
  task_ = host_ ? host_->CreateHttpTask() : nullptr;
  if (!task_) return;
  url_ = url;
  taskId_ = task_->GetTaskId();
  query_ = parameters;
  error_.Clear();
  error_.taskId = taskId_;
  task_->SetCallback(this);
  task_->SetOptionInt("timeout", 30);
  task_->SetOptionInt("retry", 1);
  name_ = host_->GetCmdName(id);
  CloudCmdLog(L"[req] %s", name_);
  task_->Start(0, url_.GetString());
}

void CCloudCmdJson::ReleaseTask() {
  if (task_) task_->Release();
  task_ = nullptr;
  value_ = 0;
}

void CCloudCmdJson::OnHttpTaskEvent(IHttpTask*, const HttpTaskResult* result) {
  if (!result || result->transportError == kHttpErrorCancelled) return;
  info_ = *result;
  error_.info = *result;
  int kind = info_.state;
  if (info_.httpStatus == kServiceErrorStatus) kind = kTaskEventFailed;
  if (info_.httpStatus > 302 || kind == kTaskEventFailed || info_.transportError != 0) {
    if (info_.transportError == kLibraryErrorIoPending) info_.transportError = kReportedConnectionAborted;
    bool drop = false;
    if (info_.transportError != 0) {
      int connected = 0;
      const bool known = host_ && host_->GetLibraryValue("network_connect", &connected);
      // Only an event before the task's end may be dropped: the library sends nothing after
      // the end, so a dropped end would leave the command in flight for ever.
      const bool ended = kind == kTaskEventFinished || kind == kTaskEventFailed;
      drop = (!known || connected != 0) && GetTickCount() - created_ < kJsonCmdGraceMs && !ended;
    }
    if (drop) {
      info_.transportError = 0;
      return;
    }
    CommandLog(L"[NetErr] [httpcode:%d] [ErrCode:%d]", info_.httpStatus, info_.transportError);
  }
  if (kind == kTaskEventProgress) return;
  if (!host_) return;
  host_->DumpProtocol(id_, info_.body, info_.body ? info_.bodyLength : 0);
  host_->Post(kJsonCmdFinishedEvent, 0, static_cast<LPARAM>(taskId_));
}

Json::Value CCloudCmdJson::ParseReply() {
  if (info_.httpStatus < 200 || info_.httpStatus > 400) {
    errno_ = kJsonNetworkError;
    errorCode_ = info_.transportError;
    errmsg_ = L"网络错误";
    return Json::Value();
  }
  const uint32_t length = info_.body ? info_.bodyLength : 0;
  if (length == 0) return Json::Value();
  buffer_.assign(info_.body, info_.body + length);
  buffer_.insert(buffer_.end(), 4, '\0');
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string problems;
  if (reader->parse(buffer_.data(), buffer_.data() + length, &root, &problems)) {
    errno_ = root.isObject() ? JsonMemberInt(root, "errno") : 0;
    errorCode_ = errno_;
    errmsg_ = root.isObject() ? JsonMemberUtf8Text(root, "errmsg") : CString();
    return root;
  }
  errno_ = kJsonUnreadable;
  errorCode_ = kJsonUnreadable;
  errmsg_ = L"服务器返回内容无法解析，请检查您的网络";
  return root;
}

CString CCloudCmdJson::GetRequestParam(const wchar_t* name) const {
  CString value = query_.GetParam(name);
  if (CString(name) == L"xid" && value == L"0") return CString();
  return value;
}

CString CCloudCmdJson::GetResultValue(const CString& key) const {
  auto it = results_.find(key);
  return it == results_.end() ? CString() : it->second;
}

}  // namespace skydesk
