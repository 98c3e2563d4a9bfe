// The XML command bases: the shared task callback, CloudCmd's request and reply, and the
// helpers kept beside them.
#include "commands/cloud_cmd.h"

#include <algorithm>
#include <cstring>

#include "commands/cloud_api_link.h"
#include "commands/protocol_log.h"
#include "request/error_types.h"
#include "win/module.h"
#include "win/shell.h"
#include "win/text.h"
#include "win/user.h"

namespace skydesk {

// ---- HttpCommandBase --------------------------------------------------------------------

void HttpCommandBase::OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) {
  if (!result || (result->state != kTaskEventFinished && result->state != kTaskEventFailed)) return;
  error_.info = *result;
  if (result->state == kTaskEventFailed || !result->body || result->bodyLength == 0) {
    if (result->httpStatus <= 302) {
      error_.type = kCmdNetwork;
      error_.code = result->transportError;
    } else {
      error_.type = kCmdServer;
      error_.code = result->httpStatus;
    }
    if (result->httpStatus == kServiceErrorStatus && task) {
      wchar_t number[1024] = {};
      int length = 1024;
      if (task->GetHeader(L"errno", number, &length)) {
        if (const int32_t code = cloudreq::ParseErrnoHeader(win::WideToUtf8(number))) error_.code = code;
      }
      wchar_t type[1024] = {};
      length = 1024;
      task->GetHeader(L"Content-Type", type, &length);
      char message[1024] = {};
      length = 1024;
      if (task->GetHeaderA("errmsg", message, &length)) {
        // Without "utf-8" the header is in the system's ANSI code page, which is UTF-8 here too.
        CString text = LowerCaseCopy(type).Find(L"utf-8") >= 0 ? CString(win::Utf8ToWide(message))
                                                               : CString(win::AnsiToWide(message));
        error_.SetMessage(text.GetString());
      }
    }
  }
  NotifyWindow();
}

void HttpCommandBase::NotifyWindow() {
  if (window_ && IsWindow(window_))
    PostMessageW(window_, message_, static_cast<WPARAM>(taskId_), reinterpret_cast<LPARAM>(this));
}

XmlNode* HttpCommandBase::OpenDocument(CmdDocument& document, const char* text, size_t length, const char* root) {
  const bool parsed = document.Parse(text, length);
  XmlNode* element = parsed ? document.Root()->first_node(root) : nullptr;
  if (!parsed) {
    // A broken document that had already begun the expected element counts as unreadable
    // (60001); one that never reached it as missing (60000).
    const std::string open = std::string("<") + root;
    const std::string_view body(text ? text : "", text ? strnlen(text, length) : 0);
    const size_t at = body.find(open);
    const bool begun = at != std::string_view::npos &&
                       (at + open.size() == body.size() || std::strchr(" \t\r\n/>", body[at + open.size()]));
    error_.type = kCmdServerProtocol;
    error_.code = begun ? kCmdCodeNotXml : kCmdCodeNoDocument;
    return nullptr;
  }
  if (!element || element->type() != rapidxml::node_element) {
    error_.type = kCmdServerProtocol;
    error_.code = kCmdCodeNoDocument;
    return nullptr;
  }
  return element;
}

// ---- CloudCmd ---------------------------------------------------------------------------

CloudCmd::CloudCmd() = default;

CloudCmd::~CloudCmd() { Reset(); }

std::vector<std::string> CloudCmdRetryUrls(const std::string& mainUrl, const std::vector<std::string>& alternates) {
  auto https = [](std::string url) {
    for (size_t at = url.find("http:"); at != std::string::npos; at = url.find("http:", at + 6))
      url.replace(at, 5, "https:");
    return url;
  };
  const bool secure = mainUrl.rfind("https:", 0) == 0;
  std::vector<std::string> urls;
  for (const std::string& alternate : alternates) {
    const bool plain = alternate.find("http:") != std::string::npos;
    if (!(secure && plain)) urls.push_back(alternate);
    if (plain) urls.push_back(https(alternate));
  }
  urls.push_back(https(mainUrl));
  return urls;
}

CString CookieHeader(const CSignRequest& cookies) { return cookies.ToCookieString(true); }

void CloudCmd::Request(const CString& method, int kind, HWND window, UINT message, const CSignRequest& cookies) {
  const CString alternates = GetServerHostList(kind);
  Prepare(method, GetServerHost(kind), window, message, cookies, &alternates);
}

void CloudCmd::RequestSimple(const CString& method, const CString& host, HWND window, UINT message,
                             const CSignRequest& cookies) {
  Prepare(method, host, window, message, cookies, nullptr);
}

void CloudCmd::Prepare(const CString& method, const CString& host, HWND window, UINT message,
                       const CSignRequest& cookies, const CString* alternates) {
  Reset();
  task_ = CreateCloudHttpTask();
  if (!task_) return;
  window_ = window;
  message_ = message;
  method_ = method;
  url_ = BuildApiUrl(host, method);
  std::vector<std::string> others;
  if (alternates) {
    std::wstring list = alternates->GetString();
    size_t start = 0;
    while (start <= list.size()) {
      size_t comma = list.find(L',', start);
      if (comma == std::wstring::npos) comma = list.size();
      const std::wstring alternate = list.substr(start, comma - start);
      if (!alternate.empty()) others.push_back(win::WideToAnsi(BuildApiUrl(alternate.c_str(), method).view()));
      start = comma + 1;
    }
  }
  error_.Clear();
  taskId_ = task_->GetTaskId();
  error_.taskId = taskId_;
  task_->SetCallback(this);
  task_->SetOptionInt("timeout", 30);
  task_->SetOptionInt("retry", 0);
  task_->SetOptionInt("redirect_mode", 1);
  if (alternates) {
    for (const std::string& retry : CloudCmdRetryUrls(win::WideToAnsi(url_.view()), others))
      task_->SetOption("retry_url", retry.c_str());
  }
  task_->SetHeader(L"Cookie", CookieHeader(cookies).GetString());
}

void CloudCmd::Start() {
  if (task_) task_->Start(0, url_.GetString());
}

XmlNode* CloudCmd::ParseResponse(CmdDocument* document) {
  if (error_.type != kCmdOk) return nullptr;
  if (!IsCloudApiBound()) return nullptr;
  SaveProtocolLog(method_, Body(), BodyLength());
  CmdDocument& target = document ? *document : document_;
  XmlNode* response = OpenDocument(target, Body(), BodyLength(), "response");
  if (!response) return nullptr;
  error_.type = kCmdOk;
  if (!cloudreq::GetAttrStrA(response, "errno", "").empty()) error_.code = cloudreq::GetAttrInt(response, "errno", 0);
  if (error_.code != 0) {
    error_.type = kCmdLogic;
    error_.SetMessage(cloudreq::GetAttrStrW(response, "errmsg", L"").c_str());
    return nullptr;
  }
  error_.result = response;
  return response;
}

void CloudCmd::Reset() {
  if (task_) ReleaseCloudHttpTask(task_);
  task_ = nullptr;
  error_.Clear();
  window_ = nullptr;
  message_ = 0;
}

// ---- helpers ----------------------------------------------------------------------------

int SplitToVector(wchar_t* text, wchar_t separator, std::vector<wchar_t*>& pieces, bool sanitize) {
  if (!text) return 0;
  int count = 0;
  wchar_t* start = text;
  auto store = [&](wchar_t* piece) {
    if (static_cast<size_t>(count) < pieces.size()) pieces[static_cast<size_t>(count)] = piece;
    else pieces.push_back(piece);
    ++count;
  };
  for (wchar_t* p = text;; ++p) {
    if (sanitize && (*p == L'&' || *p == L'<' || *p == L'>' || *p == L'"')) *p = L'_';
    if (*p == separator && separator != 0) {
      *p = 0;
      store(start);
      start = p + 1;
    } else if (*p == 0) {
      store(start);
      break;
    }
  }
  return count;
}

CString LowerCaseCopy(const CString& text) {
  CString copy = text;
  copy.MakeLower();
  return copy;
}

HINSTANCE DoShellExecute(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                         const wchar_t* directory, int show) {
  return ShellExecuteW(window, verb, file, parameters, directory, show);
}

HMODULE DoLoadLibrary(const wchar_t* path) { return LoadLibraryW(path); }

bool IsWindowDisabledStyle(HWND window) {
  return window && IsWindow(window) && (GetWindowLongW(window, GWL_STYLE) & WS_DISABLED) != 0;
}

std::wstring CloudPathToLocal(const std::wstring& diskRoot, const std::wstring& cloudPath) {
  std::wstring root = diskRoot;
  while (root.size() > 1 && root.back() == L'/') root.pop_back();
  if (root.empty()) return {};
  std::wstring local = root;
  size_t at = 0;
  while (at < cloudPath.size()) {
    const size_t end = std::min(cloudPath.find_first_of(L"\\/", at), cloudPath.size());
    const std::wstring name = cloudPath.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == L".") continue;
    if (name == L"..") return {};  // never outside the mirror
    if (local.back() != L'/') local += L'/';
    local += name;
  }
  return local;
}

bool OpenCloudPath(std::wstring& text, ICloudPathHost& host) {
  const std::wstring local = text.empty() ? std::wstring() : CloudPathToLocal(host.DiskRoot(), text);
  text.clear();
  if (local.empty()) return false;
  host.ShowMainWindow();
  return host.OpenCloudFolder(local);
}

}  // namespace skydesk
