// The overlay objects, their factory, the diagnostic log switch and the explorer mark.
#include "shell/overlay.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <new>

#include "foundation/log_writer.h"
#include "shell/host_check.h"
#include "win/sync.h"
#include "win/text.h"

namespace shell {

namespace {

std::atomic<LONG> g_objects{0};
std::mutex g_pathMu;
std::wstring g_modulePath;
std::atomic<int> g_logActive{0};
std::once_flag g_markOnce;

// Made when the module is loaded; closed when it is unloaded, when no object is left.
CLogWriter g_moduleLog;
CLogWriter& ModuleLog() { return g_moduleLog; }

template <typename... Args>
void Log(const wchar_t* format, const Args&... args) {
  if (g_logActive.load()) ModuleLog().Write(0, format, args...);
}

bool FileExists(const std::wstring& path) {
  struct stat st {};
  return stat(win::WideToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

CLSID OverlayClsid(int state) {
  return CLSID{0x39BCBD40u + static_cast<DWORD>(state), 0x7296, 0x410c, {0x88, 0x70, 0x7F, 0x28, 0x5C, 0x77, 0x13, 0xC3}};
}

std::wstring OverlayClsidText(int state) {
  return L"{39BCBD4" + std::to_wstring(state) + L"-7296-410c-8870-7F285C7713C3}";
}

int OverlayStateOf(REFCLSID clsid) {
  for (int state = 1; state <= 4; ++state)
    if (IsEqualGUID(clsid, OverlayClsid(state))) return state;
  return 1;
}

const wchar_t* OverlayIconName(int state) {
  switch (state) {
    case 2: return L"synced.ico";
    case 3: return L"syncing.ico";
    case 4: return L"errors.ico";
    default: return L"ignore.ico";
  }
}

LONG OverlayObjectCount() { return g_objects.load(); }

void SetOverlayModulePath(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_pathMu);
  g_modulePath = path;
}

std::wstring OverlayModulePath() {
  std::lock_guard<std::mutex> lock(g_pathMu);
  return g_modulePath;
}

bool SwitchOverlayLogOn() {
  if (g_logActive.load()) return true;
  std::wstring path = OverlayModulePath().substr(0, kOverlayMaxPath) + L".log";
  if (!FileExists(path)) return false;
  // Not appending: each file manager session starts the log afresh.
  if (!ModuleLog().Open(path.c_str(), CLogWriter::kDefaultMaxSize, 0, 1, 1)) return false;
  g_logActive.store(1);
  SetShellLog(&ModuleLog());
  ModuleLog().Write(0, L"Exist file:%s,\r\n", path.c_str());
  return true;
}

bool SetExplorerMark() {
  if (!IsFileManagerProcess()) return false;
  // The handle stays open: the mutex marks the file manager until it ends.
  std::call_once(g_markOnce, [] { CreateMutexW(nullptr, FALSE, kExplorerMarkMutex); });
  return true;
}

// ---- CShellExt ----

CShellExt::CShellExt(int state, std::wstring pipeName) : m_state(state), m_pipe(std::move(pipeName)) { ++g_objects; }
CShellExt::~CShellExt() { --g_objects; }

HRESULT CShellExt::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IShellIconOverlayIdentifier)) return E_NOINTERFACE;
  *out = static_cast<IShellIconOverlayIdentifier*>(this);
  AddRef();
  return S_OK;
}

ULONG CShellExt::AddRef() { return static_cast<ULONG>(++m_ref); }

ULONG CShellExt::Release() {
  const LONG left = --m_ref;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CShellExt::IsMemberOf(LPCWSTR path, DWORD) {
  if (path == nullptr) return S_FALSE;
  // A longer path gets no overlay: its first kOverlayMaxPath characters name another item
  // (a folder it lies in, or a sibling with a longer name), whose state is not this one's.
  const wchar_t* end = std::find(path, path + kOverlayMaxPath + 1, L'\0');
  if (static_cast<size_t>(end - path) > kOverlayMaxPath) return S_FALSE;
  std::wstring copy(path, end);
  // A root such as "/" (or a drive root elsewhere) never carries an overlay.
  if (copy.size() <= 3) return S_FALSE;
  int32_t state = 0;
  if (!m_pipe.GetStatusFromRemoteCache(copy, &state)) {
    Log(L"GetStatusFromRemoteCache Failed[%d]:[%s]", m_state, copy.c_str());
    return S_FALSE;
  }
  Log(L"IsMemberOf[%d]:[stat=%d] %s", m_state, state, copy.c_str());
  return state != 0 && state == m_state ? S_OK : S_FALSE;
}

HRESULT CShellExt::GetOverlayInfo(LPWSTR iconFile, int capacity, int* index, DWORD* flags) {
  SwitchOverlayLogOn();
  std::wstring folder = OverlayModulePath();
  folder = folder.substr(0, std::min<size_t>(folder.size(), 260));
  const size_t slash = folder.find_last_of(L'/');
  folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
  const std::wstring icon = folder.substr(0, 259) + L"/icons/" + OverlayIconName(m_state);
  if (iconFile && capacity > 0) {
    const size_t n = std::min<size_t>(icon.size(), static_cast<size_t>(capacity) - 1);
    std::copy_n(icon.data(), n, iconFile);
    iconFile[n] = 0;
  }
  if (index) *index = 0;
  Log(L"GetOverlayInfo[state=%d]: %s\n", m_state, icon.c_str());
  if (flags) *flags = ISIOI_ICONFILE | ISIOI_ICONINDEX;
  return S_OK;
}

HRESULT CShellExt::GetPriority(int* priority) {
  if (priority) *priority = 0;
  return S_OK;
}

// ---- the factory ----

CShellExtClassFactory::CShellExtClassFactory(int state) : m_state(state) { ++g_objects; }
CShellExtClassFactory::~CShellExtClassFactory() { --g_objects; }

HRESULT CShellExtClassFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
  *out = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CShellExtClassFactory::AddRef() { return static_cast<ULONG>(++m_ref); }

ULONG CShellExtClassFactory::Release() {
  const LONG left = --m_ref;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CShellExtClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* object = new (std::nothrow) CShellExt(m_state);
  if (!object) return E_OUTOFMEMORY;
  object->AddRef();
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

HRESULT CShellExtClassFactory::LockServer(BOOL) { return S_OK; }

HRESULT GetOverlayClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* factory = new (std::nothrow) CShellExtClassFactory(OverlayStateOf(clsid));
  if (!factory) return E_OUTOFMEMORY;
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  if (SUCCEEDED(hr)) SetExplorerMark();
  return hr;
}

}  // namespace shell
