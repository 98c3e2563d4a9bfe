// The account-information requester, its five callbacks and the task tips.
#include "commands/account_info.h"

#include <ctime>
#include <filesystem>
#include <fstream>

#include "commands/new_login_mgr.h"
#include "commands/param_crypt.h"
#include "foundation/client_secrets.h"
#include "foundation/install_info.h"
#include "foundation/path_util.h"
#include "foundation/text_format.h"
#include "host_setting.h"
#include "win/profile.h"
#include "win/text.h"
#include "win/time.h"
#include "win/user.h"

namespace skydesk {

namespace {

HostSetting g_accountServiceHost(L"AccountServiceHost", L"i.vexayun.cn");
HostSetting g_taskTipUrl(L"TaskTipUrl", L"https://dl.vexayun.cn/Vexacloud/skydesk_tip.ini");
constexpr const wchar_t* kTipSection = L"skydesk_tip";
constexpr const wchar_t* kClientVersion = L"v1.1";

CString HexOf(const BYTE (&digest)[16]) {
  CString text;
  for (BYTE b : digest) text.AppendFormat(L"%02x", static_cast<unsigned>(b));
  return text;
}

CString CommonQuery(const wchar_t* method) {
  CString query;
  query.Format(L"method=%s&from=%s&v=%s", CString(method), CString(kRequestSource), CString(kClientVersion));
  return query;
}

}  // namespace

CString GetAccountServiceHost() { return g_accountServiceHost.Get(); }
void SetAccountServiceHost(const CString& host) { g_accountServiceHost.Set(host); }
CString GetTaskTipUrl() { return g_taskTipUrl.Get(); }
void SetTaskTipUrl(const CString& url) { g_taskTipUrl.Set(url); }

// ---- callbacks ----------------------------------------------------------------------------

void AccountCallback::OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) {
  if (!result || (result->state != kTaskEventFinished && result->state != kTaskEventFailed)) return;
  AccountReply reply;
  if (result->state == kTaskEventFailed || result->httpStatus < 200 || result->httpStatus > 302) {
    reply.type = result->httpStatus <= 302 ? kCmdNetwork : kCmdServer;
    reply.code = result->httpStatus <= 302 ? result->transportError : result->httpStatus;
  } else {
    Read(task, *result, reply);
  }
  HWND window;
  {
    std::lock_guard<std::mutex> hold(lock_);
    reply_ = reply;
    window = window_;
  }
  if (window && IsWindow(window)) PostMessageW(window, message_, static_cast<WPARAM>(reply.type), reply.code);
}

cloudreq::XmlNode* AccountCallback::ReadXml(cloudreq::XmlReplyDocument& document, const HttpTaskResult& result,
                                           AccountReply& reply) {
  cloudreq::XmlNode* response = nullptr;
  if (result.body && result.bodyLength > 0 && document.Parse(result.body, result.bodyLength))
    response = document.Response();
  if (!response) {
    reply.type = kCmdServerProtocol;
    reply.code = kCmdCodeNoDocument;
    return nullptr;
  }
  reply.code = cloudreq::GetAttrInt(response, "errno", 0);
  if (reply.code != 0) {
    reply.type = kCmdLogic;
    reply.message = cloudreq::GetAttrStrW(response, "errmsg", L"").substr(0, 255);
    return nullptr;
  }
  return response;
}

void CGetUserNickNameCallback::Read(IHttpTask*, const HttpTaskResult& result, AccountReply& reply) {
  cloudreq::XmlReplyDocument document;
  if (auto* response = ReadXml(document, result, reply))
    reply.value = cloudreq::GetAttrStrW(cloudreq::FirstChild(response, "user"), "nickname", L"");
}

void CGetBindAccountCallback::Read(IHttpTask*, const HttpTaskResult& result, AccountReply& reply) {
  cloudreq::XmlReplyDocument document;
  if (auto* response = ReadXml(document, result, reply))
    reply.value = cloudreq::GetAttrStrW(cloudreq::FirstChild(response, "user"), "bind_account", L"");
}

void CModifyUserNickNameCallback::Read(IHttpTask*, const HttpTaskResult& result, AccountReply& reply) {
  cloudreq::XmlReplyDocument document;
  if (auto* response = ReadXml(document, result, reply)) reply.value = cloudreq::GetAttrStrW(response, "nickname", L"");
}

void CDownloadCallback::Read(IHttpTask*, const HttpTaskResult& result, AccountReply& reply) {
  CString target;
  {
    std::lock_guard<std::mutex> hold(targetLock_);
    target = target_;
  }
  if (!result.body || result.bodyLength == 0) {
    reply.type = kCmdServerData;
    return;
  }
  std::ofstream out(win::WideToUtf8(target.view()), std::ios::binary | std::ios::trunc);
  out.write(result.body, result.bodyLength);
  if (target.IsEmpty() || !out.flush()) {
    reply.type = kCmdDiskWrite;
    return;
  }
  reply.value = target;
}

// ---- tips ---------------------------------------------------------------------------------

bool ListContains(const CString& list, const CString& value) {
  if (list.IsEmpty()) return true;
  int start = 0;
  while (start <= list.GetLength()) {
    int comma = list.Find(L',', start);
    if (comma < 0) comma = list.GetLength();
    CString item = list.Mid(start, comma - start);
    item.Trim(L' ');
    if (item == value) return true;
    start = comma + 1;
  }
  return false;
}

TipClient CurrentTipClient() {
  TipClient client;
  client.channel = GetInstallChannelId();
  client.version = GetExeVersionCached();
  client.draw = GetTickCount64() + static_cast<uint64_t>(std::time(nullptr));
  return client;
}

CString CTipIni::ShownFile() { return GetAppDataDir(false) + L"/tip.ini"; }

bool CTipIni::ParseTask(const CString& tipFile, const TipClient& client, TipTask& task) {
  const wchar_t* file = tipFile.GetString();
  auto number = [&](const wchar_t* key, int fallback) {
    return static_cast<int>(GetPrivateProfileIntW(kTipSection, key, fallback, file));
  };
  auto text = [&](const wchar_t* key, DWORD size) {
    std::vector<wchar_t> buffer(size + 1, 0);
    GetPrivateProfileStringW(kTipSection, key, L"", buffer.data(), size, file);
    return CString(buffer.data());
  };
  TipTask tip;
  tip.id = number(L"id", 0);
  if (tip.id == 0 || IsTaskShown(tip.id)) return false;
  tip.devTypes = text(L"DevType", 1024);
  tip.channels = text(L"Pid", 1024);
  tip.versions = text(L"Ver", 2048);
  if (!ListContains(tip.devTypes, client.devType) || !ListContains(tip.channels, client.channel) ||
      !ListContains(tip.versions, client.version))
    return false;
  tip.width = number(L"Width", 300);
  tip.height = number(L"Height", 150);
  tip.showTime = number(L"ShowTime", 0);
  tip.showDelay = number(L"ShowDelay", 60);
  tip.rate = number(L"Rate", 100);
  tip.needLogin = number(L"NeedLogin2", 0);
  if (static_cast<int64_t>(client.draw % 100) + 1 > tip.rate) return false;
  if (tip.showDelay > 60) tip.showDelay = static_cast<int>(client.draw % static_cast<uint64_t>(tip.showDelay));
  tip.image = text(L"Image", 2048);
  tip.link = text(L"URL", 2048);
  task = tip;
  return true;
}

int CTipIni::MarkTaskShown(int id) {
  const CString path = ShownFile();
  std::error_code error;
  const std::filesystem::path native(win::WideToUtf8(path.view()));
  if (!std::filesystem::exists(native, error)) std::filesystem::create_directories(native.parent_path(), error);
  CString key;
  key.Format(L"task%d", id);
  WritePrivateProfileStringW(L"task", key.GetString(), L"1", path.GetString());
  return 1;
}

bool CTipIni::IsTaskShown(int id) {
  const CString path = ShownFile();
  std::error_code error;
  if (!std::filesystem::exists(win::WideToUtf8(path.view()), error)) return false;
  CString key;
  key.Format(L"task%d", id);
  return GetPrivateProfileIntW(L"task", key.GetString(), 0, path.GetString()) == 1;
}

// ---- requester ----------------------------------------------------------------------------

AccountInfoRequester::AccountInfoRequester() = default;

AccountInfoRequester::~AccountInfoRequester() { Release(); }

bool AccountInfoRequester::Init(const CString& cookies, HWND notify) {
  cookies_ = cookies;
  notify_ = notify;
  return loader_.Library() || loader_.Load(GetHttpLibraryPath().GetString());
}

bool AccountInfoRequester::SetDownloadNotify(HWND notify) {
  downloadNotify_ = notify;
  return loader_.Library() || loader_.Load(GetHttpLibraryPath().GetString());
}

int AccountInfoRequester::Release() {
  notify_ = nullptr;
  downloadNotify_ = nullptr;
  for (AccountCallback* callback : std::initializer_list<AccountCallback*>{&nickName_, &bindAccount_, &modifyNickName_, &downIni_, &downImage_})
    callback->SetNotify(nullptr);
  {
    // After a task's Release no event reaches its callback any more.
    std::lock_guard<std::mutex> hold(tasksLock_);
    for (IHttpTask* task : tasks_) task->Release();
    tasks_.clear();
  }
  loader_.Unload();
  return 1;
}

CString AccountInfoRequester::SignedAccountUrl(const CString& query) {
  BYTE digest[16] = {};
  SignQuery(query, digest, GetAccountSignSecret().c_str());
  CString url;
  // The query carries the user's cookies in its header and the nickname: over https only.
  url.Format(L"https://%s/intf.php?%s&sig=%s", GetAccountServiceHost(), query, HexOf(digest));
  return url;
}

bool AccountInfoRequester::Send(AccountCallback& callback, const CString& url, bool withCookie) {
  IHttpTask* task = CreateLibraryTask(loader_);
  if (!task) return false;
  {
    // Tasks that have ended are released before a new one joins them.
    std::lock_guard<std::mutex> hold(tasksLock_);
    std::erase_if(tasks_, [](IHttpTask* held) {
      HttpTaskResult result{};
      result.version = 1;
      if (!held->GetResult(&result) || (result.state != kTaskEventFinished && result.state != kTaskEventFailed))
        return false;
      held->Release();
      return true;
    });
    tasks_.push_back(task);
  }
  if (withCookie) task->SetHeader(L"cookie", cookies_.GetString());
  task->SetCallback(&callback);
  return task->Start(0, url.GetString());
}

bool AccountInfoRequester::RequestUserInfo() {
  nickName_.SetNotify(notify_);
  const CString query = CommonQuery(L"CommonAccount.getUserInfo") + L"&fields=nickname&format=xml&" + BuildStatQuery();
  return Send(nickName_, SignedAccountUrl(query), true);
}

bool AccountInfoRequester::RequestBindAccount() {
  bindAccount_.SetNotify(notify_);
  const CString query =
      CommonQuery(L"CommonAccount.getUserInfo") + L"&fields=bind_account&format=xml&" + BuildStatQuery();
  return Send(bindAccount_, SignedAccountUrl(query), true);
}

bool AccountInfoRequester::ModifyNickName(const CString& nickname) {
  modifyNickName_.SetNotify(notify_);
  const CString encoded = win::Utf8ToWide(UrlEscapeText(win::WideToUtf8(nickname.view()), true));
  const CString query =
      CommonQuery(L"UserIntf.modifyNickName") + L"&nickname=" + encoded + L"&format=xml&" + BuildStatQuery();
  return Send(modifyNickName_, SignedAccountUrl(query), true);
}

bool AccountInfoRequester::DownloadTipIni(const CString& url, const CString& target) {
  if (url.IsEmpty()) return false;
  downIni_.SetNotify(downloadNotify_);
  downIni_.SetTarget(target);
  return Send(downIni_, url, false);
}

bool AccountInfoRequester::DownloadTipImage(const CString& target) {
  if (tip_.image.IsEmpty()) return false;
  downImage_.SetNotify(downloadNotify_);
  downImage_.SetTarget(target);
  return Send(downImage_, tip_.image, false);
}

}  // namespace skydesk
