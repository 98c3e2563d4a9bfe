// The link to skyapi's interface object and the task registry of the command bases.
#include "commands/cloud_api_link.h"

#include <map>
#include <mutex>

#include "netul/netul.h"

namespace skydesk {

namespace {

struct LinkState {
  std::mutex lock;                     // guards the link pointer and the registry
  std::shared_ptr<ICloudApiLink> link;
  std::map<IHttpTask*, int> tasks;     // every task made and not yet released, with its id
  std::function<void()> refresh;
};

LinkState& State() {
  static LinkState state;
  return state;
}

std::shared_ptr<ICloudApiLink> CurrentLink() {
  std::lock_guard<std::mutex> hold(State().lock);
  return State().link;
}

}  // namespace

void CUserToken::Fill() {
  if (auto link = CurrentLink()) link->FillUserToken(*this);
}

void LinkCloudApi(std::unique_ptr<ICloudApiLink> link) {
  ReleaseAllCloudHttpTasks();
  std::lock_guard<std::mutex> hold(State().lock);
  State().link = std::move(link);
}

void UnlinkCloudApi() {
  ReleaseAllCloudHttpTasks();
  std::lock_guard<std::mutex> hold(State().lock);
  State().link.reset();
}

void SetRefreshUserInfoHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> hold(State().lock);
  State().refresh = std::move(handler);
}

bool IsCloudApiBound() { return CurrentLink() != nullptr; }

IHttpTask* CreateCloudHttpTask() {
  auto link = CurrentLink();
  IHttpTask* task = link ? link->CreateHttpTask() : nullptr;
  if (!task) return nullptr;
  std::lock_guard<std::mutex> hold(State().lock);
  State().tasks[task] = task->GetTaskId();
  return task;
}

void ReleaseCloudHttpTask(IHttpTask* task) {
  if (!task) return;
  std::lock_guard<std::mutex> hold(State().lock);
  auto it = State().tasks.find(task);
  if (it == State().tasks.end()) return;
  task->Release();
  State().tasks.erase(it);
}

void ReleaseAllCloudHttpTasks() {
  std::lock_guard<std::mutex> hold(State().lock);
  for (auto& [task, id] : State().tasks) task->Release();
  State().tasks.clear();
}

size_t CloudHttpTaskCount() {
  std::lock_guard<std::mutex> hold(State().lock);
  return State().tasks.size();
}

CString GetServerHost(int kind) {
  auto link = CurrentLink();
  return link ? CString(link->GetHost(kind)) : CString();
}

CString GetServerHostList(int kind) {
  auto link = CurrentLink();
  return link ? CString(link->GetHostList(kind)) : CString();
}

CString BuildApiUrl(const CString& host, const CString& method) {
  auto link = CurrentLink();
  return link ? CString(link->GetSignedApiUrl(host.GetString(), method.GetString())) : CString();
}

void RefreshCloudUserInfo() {
  std::function<void()> refresh;
  std::shared_ptr<ICloudApiLink> link;
  {
    std::lock_guard<std::mutex> hold(State().lock);
    refresh = State().refresh;
    link = State().link;
  }
  if (!link) return;
  if (refresh) refresh();
  else link->RefreshUserInfo();
}

void CloudCmdLogText(const CString& text) {
  if (auto link = CurrentLink()) link->WriteLog(0, std::wstring(L"[CloudCmd] ") + text.GetString());
}

}  // namespace skydesk
