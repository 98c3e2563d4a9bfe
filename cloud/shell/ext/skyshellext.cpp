// skyshellext: the sync-state overlay module the file manager loads.
#include "com/atlbase.h"
#include "shell/overlay.h"

namespace {

// The module's path, known from any address inside it.
const std::wstring& ModulePath() {
  static const std::wstring path = [] {
    std::wstring p = com::ModulePathOf(reinterpret_cast<const void*>(&ModulePath));
    shell::SetOverlayModulePath(p);
    return p;
  }();
  return path;
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  ModulePath();
  return shell::GetOverlayClassObject(clsid, iid, out);
}
STDAPI DllCanUnloadNow() { return shell::OverlayObjectCount() > 0 ? S_FALSE : S_OK; }
STDAPI DllRegisterServer() { return shell::RegisterOverlays(ModulePath()); }
STDAPI DllUnregisterServer() { return shell::UnregisterOverlays(ModulePath()); }
