#include "skydesk/net_probe.h"

#include <exception>

#include "foundation/path_util.h"
#include "skydesk/login_mgr.h"
#include "win/profile.h"
#include "win/user.h"

namespace desk {

CSimpleTestNetwork& CSimpleTestNetwork::GetInstance() {
  static CSimpleTestNetwork instance(static_cast<LPCWSTR>(FindBesideOrAbove(L"VexaNetUL.so")));
  return instance;
}

CSimpleTestNetwork::CSimpleTestNetwork(const std::wstring& libraryPath) {
  if (!libraryPath.empty()) loader_.Load(libraryPath);
}

CSimpleTestNetwork::~CSimpleTestNetwork() {
  // The library's uninit ends every transfer without further events; the tasks still held
  // are freed after it.
  std::map<int, ProbeTarget> left;
  {
    std::lock_guard<std::mutex> hold(lock_);
    left.swap(probes_);
  }
  loader_.Unload();
  for (auto& [id, target] : left) target.task->Release();
}

int CSimpleTestNetwork::Probe(HWND window, UINT message, const std::wstring& url, uint32_t tag) {
  IHttpLibrary* library = loader_.Library();
  if (library == nullptr || url.empty()) return 0;
  IHttpTask* task = library->CreateTask();
  if (task == nullptr) return 0;
  const int id = task->GetTaskId();
  try {
    task->SetCallback(this);
    task->SetHeaderA("Pragma", "no-cache");
    task->SetHeaderA("Connection", "close");
    task->SetOptionInt("timeout", 30);
    task->SetOption("ungzip", "0");
    {
      // In the table before the start: the end may be told before Start returns.
      std::lock_guard<std::mutex> hold(lock_);
      probes_[id] = ProbeTarget{window, message, tag, task};
    }
    if (task->Start(0, url.c_str())) return id;
  } catch (const std::exception&) {
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    probes_.erase(id);
  }
  task->Release();
  return 0;
}

void CSimpleTestNetwork::OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) {
  if (task == nullptr || result == nullptr || (result->state != 2 && result->state != 3)) return;
  ProbeTarget target;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = probes_.find(task->GetTaskId());
    if (found == probes_.end() || found->second.task != task) return;
    target = found->second;
    probes_.erase(found);
  }
  if (IsWindow(target.window)) {
    // Any answer of a server counts as getting through: the library ends a request that
    // got an error status as failed, yet the address was reached.
    const bool reached = result->state == 2 || result->httpStatus > 0;
    const LPARAM outcome = static_cast<LPARAM>((reached ? 1u : 0u) | ((target.tag & 0xFFFFu) << 16));
    PostMessageW(target.window, target.message, static_cast<WPARAM>(task->GetTaskId()), outcome);
  }
  // Released from its own event: the library sends nothing more for it.
  task->Release();
}

size_t CSimpleTestNetwork::Pending() {
  std::lock_guard<std::mutex> hold(lock_);
  return probes_.size();
}

std::wstring NetworkProbeUrlOf(const std::wstring& folder) {
  wchar_t value[512] = {};
  GetPrivateProfileStringW(L"server", L"probe", L"", value, 512, (folder + L"/sync.ini").c_str());
  std::wstring url = value;
  if (url.empty()) url = LoginHostOf(folder);
  if (url.empty()) return {};
  return url.find(L"://") == std::wstring::npos ? L"http://" + url + L"/" : url;
}

}  // namespace desk
