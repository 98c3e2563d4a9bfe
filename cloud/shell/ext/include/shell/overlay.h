// skyshellext: the sync-state overlays. The file manager makes one CShellExt per overlay
// state (1 ignore, 2 synced, 3 syncing, 4 errors) and asks each, for every path it shows,
// whether the path carries its overlay; each object asks skysync over the file-status pipe
// with a pipe client of its own. States 0 (unknow) and 6 (pause) have no overlay.
//
// Module-wide: the count of live objects and factories (the module may unload only at 0),
// the diagnostic log (active once "<module>.log" existed at a GetOverlayInfo call), the
// pipe's quiet period, and the mark that the file manager loaded the module: the mutex
// kExplorerMarkMutex, made the first time a factory is handed out inside the file manager
// and kept until the process ends.
#pragma once
#include <atomic>
#include <string>

#include "com/objbase.h"
#include "com/shlobj.h"
#include "shell/sync_pipe_client.h"

namespace shell {

// {39BCBD4n-7296-410c-8870-7F285C7713C3} for state n = 1..4.
CLSID OverlayClsid(int state);
// The class id text as it is registered ("410c" in lower case).
std::wstring OverlayClsidText(int state);
// The state of a class id; 1 for a class outside the four.
int OverlayStateOf(REFCLSID clsid);
// "ignore.ico", "synced.ico", "syncing.ico", "errors.ico".
const wchar_t* OverlayIconName(int state);

constexpr const wchar_t* kExplorerMarkMutex = L"{7EB2B1D0-7188-43c5-89E4-E0E15C69F83A}";
// Paths longer than this get no overlay; they are not asked for by their beginning.
constexpr size_t kOverlayMaxPath = 1023;

LONG OverlayObjectCount();

// The module's own path (set by the module at its first call; tests set it too).
void SetOverlayModulePath(const std::wstring& path);
std::wstring OverlayModulePath();
// Opens "<module path>.log" when it exists and the log is not active yet; true once active.
bool SwitchOverlayLogOn();

class CShellExt final : public IShellIconOverlayIdentifier {
 public:
  explicit CShellExt(int state, std::wstring pipeName = kSyncPipeName);
  ~CShellExt();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT IsMemberOf(LPCWSTR path, DWORD attributes) override;
  HRESULT GetOverlayInfo(LPWSTR iconFile, int capacity, int* index, DWORD* flags) override;
  HRESULT GetPriority(int* priority) override;
  int State() const { return m_state; }

 private:
  std::atomic<LONG> m_ref{0};
  int m_state;
  CSyncPipeClient m_pipe;
};

class CShellExtClassFactory final : public IClassFactory {
 public:
  explicit CShellExtClassFactory(int state);
  ~CShellExtClassFactory();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  std::atomic<LONG> m_ref{0};
  int m_state;
};

// The module's DllGetClassObject: a factory for the class's state (any class outside the
// four gives state 1); the file manager's first request makes the explorer mark.
HRESULT GetOverlayClassObject(REFCLSID clsid, REFIID iid, void** out);
// Makes the explorer mark when the running program is the file manager; true when made.
bool SetExplorerMark();

// ---- registration ----

constexpr const wchar_t* kOverlayKeyPath =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers";
constexpr const wchar_t* kOverlayName = L"VexaCloud";
// The sync folder's namespace class, made by the sync engine, removed with the module.
constexpr const wchar_t* kNamespaceClsid = L"{01249E9F-88FF-45d5-82DB-A1BEE06E123B}";
constexpr const wchar_t* kPlacesBarKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\PlacesBar";
constexpr const wchar_t* kPlacesBarProductPlace =
    L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{01249E9F-88FF-45d5-82DB-A1BEE06E123B}";

// Deletes every identifier whose name contains "VexaCloud".
void RemoveOverlayIdentifiers();
// The name prefix that sorts ahead of the first identifier already registered: computed
// once per process (after removing the module's older identifiers) and kept.
const std::wstring& OverlayPrefix();
// The identifier names' prefix for a first existing name (the rule OverlayPrefix uses).
std::wstring PrefixBefore(const std::wstring& firstName, bool hasFirst);
// The four classes, their identifiers and the type library; the result of the latter.
HRESULT RegisterOverlays(const std::wstring& modulePath);
HRESULT UnregisterOverlays(const std::wstring& modulePath);

}  // namespace shell
