// COM run-time: apartments, class lookup through the registry, loaded servers, GUID text.
#include "com/objbase.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "com/atlbase.h"
#include "win/error.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/text.h"

namespace com::detail {
HRESULT GetCategoriesFactory(REFIID iid, void** out);  // categories.cpp
}

namespace {

// ---- apartments ----
struct Apartment {
  // Successful CoInitializeEx calls on this thread not yet matched by CoUninitialize. Zero means
  // COM is not started here.
  int count = 0;
  DWORD model = 0;
};
thread_local Apartment t_apartment;

// ---- class objects and servers ----
struct Registered {
  GUID clsid;
  // Holds one reference, taken by CoRegisterClassObject and given up by CoRevokeClassObject.
  IUnknown* object;
};

// Plain pointers, freely copied: the single library reference belongs to the entry in g_servers,
// not to the copies.
struct Server {
  HMODULE module = nullptr;
  LPFNGETCLASSOBJECT getClassObject = nullptr;
  // Null when the module does not export it; CoFreeUnusedLibraries then keeps the module loaded.
  LPFNCANUNLOADNOW canUnloadNow = nullptr;
};

// Guards the two maps and the cookie counter. It is not recursive, so code that may call back into
// COM should run outside it.
std::mutex g_lock;
std::map<DWORD, Registered> g_registered;  // by cookie
DWORD g_nextCookie = 1;
std::map<std::wstring, Server> g_servers;  // by module path

bool FindRegistered(REFCLSID clsid, IUnknown** out) {
  std::lock_guard<std::mutex> hold(g_lock);
  for (auto& [cookie, r] : g_registered)
    if (IsEqualCLSID(r.clsid, clsid)) {
      // The reference is taken under the lock, so a revoke on another thread cannot drop the last
      // one before the caller has its own.
      r.object->AddRef();
      *out = r.object;
      return true;
    }
  return false;
}

// The InprocServer32 path of a class: per-user classes first, then the classes root.
bool FindServerPath(REFCLSID clsid, std::wstring& path) {
  std::wstring tail = L"CLSID\\" + com::GuidText(clsid) + L"\\InprocServer32";
  struct Place {
    HKEY root;
    std::wstring key;
  } places[] = {{HKEY_CURRENT_USER, L"Software\\Classes\\" + tail}, {HKEY_CLASSES_ROOT, tail}};
  for (const Place& p : places) {
    wchar_t buffer[1024] = {};
    // The size is in bytes and leaves out one character, so the zeroed buffer stays terminated:
    // with a 4-byte wchar_t, 4092 of 4096 bytes.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    // An empty value or one that is not REG_SZ counts as absent, and the search goes on to the
    // next place.
    if (SHGetValueW(p.root, p.key.c_str(), nullptr, &type, buffer, &size) == ERROR_SUCCESS && type == REG_SZ &&
        buffer[0]) {
      path = buffer;
      return true;
    }
  }
  return false;
}

HRESULT LoadServer(const std::wstring& path, Server& out) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_servers.find(path);
    if (it != g_servers.end()) {
      out = it->second;
      return S_OK;
    }
  }
  // Loading runs the module's own start-up code, which may call back into COM: no lock.
  Server s;
  s.module = LoadLibraryW(path.c_str());
  if (!s.module) return CO_E_DLLNOTFOUND;
  s.getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(s.module, "DllGetClassObject"));
  s.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(s.module, "DllCanUnloadNow"));
  // A module without a class object entry point is not cached, so its reference is dropped at
  // once.
  if (!s.getClassObject) {
    FreeLibrary(s.module);
    return CO_E_ERRORINDLL;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  // If two threads load the same path, emplace keeps the first entry and both callers get that
  // one.
  auto [it, added] = g_servers.emplace(path, s);
  if (!added) FreeLibrary(s.module);  // another thread loaded it meanwhile: drop this second reference
  out = it->second;
  return S_OK;
}

}  // namespace

HRESULT CoInitializeEx(void*, DWORD coinit) {
  Apartment& a = t_apartment;
  if (a.count > 0) {
    // The whole flag value is compared, not just the threading model. A refused call leaves the
    // count as it was and needs no CoUninitialize.
    if (a.model != coinit) return RPC_E_CHANGED_MODE;
    ++a.count;
    // S_FALSE is a success and counts too: one S_OK followed by one S_FALSE takes two
    // CoUninitialize calls.
    return S_FALSE;
  }
  a.model = coinit;
  a.count = 1;
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  // Surplus calls are ignored, so the count cannot go below zero. Loaded servers and registered
  // class objects stay as they are.
  if (t_apartment.count > 0) --t_apartment.count;
}

// Looks for the class in a fixed order: objects registered in the process, the built-in categories
// manager, then a server module named in the registry. The first two answer whatever the context
// flags say.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (t_apartment.count == 0) return CO_E_NOTINITIALIZED;
  IUnknown* registered = nullptr;
  if (FindRegistered(clsid, &registered)) {
    HRESULT hr = registered->QueryInterface(riid, object);
    registered->Release();
    return hr;
  }
  if (IsEqualCLSID(clsid, CLSID_StdComponentCategoriesMgr)) return com::detail::GetCategoriesFactory(riid, object);
  if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
  std::wstring path;
  if (!FindServerPath(clsid, path)) return REGDB_E_CLASSNOTREG;
  Server server;
  HRESULT hr = LoadServer(path, server);
  if (FAILED(hr)) return hr;
  return server.getClassObject(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, object);
  // The factory is needed only for the call; the created object carries its own reference.
  factory->Release();
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD, DWORD, LPDWORD cookie) {
  if (!classObject || !cookie) return E_INVALIDARG;
  // Taken before the lock, so the object's own code does not run under it.
  classObject->AddRef();
  std::lock_guard<std::mutex> hold(g_lock);
  *cookie = g_nextCookie++;
  g_registered[*cookie] = Registered{clsid, classObject};
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* object = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_registered.find(cookie);
    if (it == g_registered.end()) return E_INVALIDARG;
    object = it->second.object;
    g_registered.erase(it);
  }
  // Released after the lock is gone, because the last release may run a destructor that calls back
  // into these functions.
  object->Release();
  return S_OK;
}

void CoFreeUnusedLibraries() {
  std::map<std::wstring, Server> servers;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // Works on a copy, as g_servers may change while the servers are being asked.
    servers = g_servers;
  }
  // A server answers without the lock held: its answer may call back into COM.
  for (const auto& [path, server] : servers) {
    if (!server.canUnloadNow || server.canUnloadNow() != S_OK) continue;
    bool ours = false;
    {
      std::lock_guard<std::mutex> hold(g_lock);
      auto it = g_servers.find(path);
      // Another thread may have removed the entry meanwhile. Only the thread that erases it frees
      // the module, so one cached reference is freed once.
      if (it != g_servers.end() && it->second.module == server.module) {
        g_servers.erase(it);
        ours = true;
      }
    }
    if (ours) FreeLibrary(server.module);
  }
}

int StringFromGUID2(REFGUID g, LPOLESTR buffer, int capacity) {
  // 38 characters and the terminator make 39. A smaller buffer is left untouched and gives 0.
  if (!buffer || capacity < 39) return 0;
  std::swprintf(buffer, 39, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1),
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return 39;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters exactly.
  std::wstring_view t(text);
  if (t.size() != 38 || t[0] != L'{' || t[37] != L'}' || t[9] != L'-' || t[14] != L'-' || t[19] != L'-' ||
      t[24] != L'-')
    return CO_E_CLASSSTRING;
  // Reads a fixed run of digits and fails on the first that is not hexadecimal.
  auto hex = [&](size_t from, size_t digits, unsigned long long& value) {
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
      int v = win::HexDigitValue(t[from + i]);
      if (v < 0) return false;
      value = value * 16 + static_cast<unsigned>(v);
    }
    return true;
  };
  unsigned long long v = 0;
  // Parsed into a local, so the caller's GUID is unchanged when the text is bad.
  GUID g{};
  if (!hex(1, 8, v)) return CO_E_CLASSSTRING;
  g.Data1 = static_cast<DWORD>(v);
  if (!hex(10, 4, v)) return CO_E_CLASSSTRING;
  g.Data2 = static_cast<WORD>(v);
  if (!hex(15, 4, v)) return CO_E_CLASSSTRING;
  g.Data3 = static_cast<WORD>(v);
  // Where each Data4 byte starts, stepping over the hyphen at 24. In
  // {0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0} offset 20 gives 0x87 and offset 25 gives 0xA5.
  size_t at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hex(at[i], 2, v)) return CO_E_CLASSSTRING;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  *clsid = g;
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  HRESULT hr = CLSIDFromString(text, iid);
  // Same parser, but malformed text is reported as E_INVALIDARG for interface ids.
  return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

// Asking for zero bytes still allocates one, so null means only that memory ran out.
void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
// Passing 0 to realloc may free the block; one byte keeps it owned by the caller.
void* CoTaskMemRealloc(void* block, SIZE_T size) { return std::realloc(block, size ? size : 1); }
void CoTaskMemFree(void* block) { std::free(block); }

namespace com {

std::wstring GuidText(REFGUID guid) {
  wchar_t buffer[39];
  StringFromGUID2(guid, buffer, 39);
  return buffer;
}

std::wstring ModulePathOf(const void* address) {
  Dl_info info{};
  // An address outside every loaded module gives an empty string.
  if (!dladdr(address, &info) || !info.dli_fname) return std::wstring();
  char resolved[4096];
  // Resolves symbolic links and relative parts; if that fails, the name the loader reports is used
  // as it stands.
  if (realpath(info.dli_fname, resolved)) return win::Utf8ToWide(resolved);
  return win::Utf8ToWide(info.dli_fname);
}

}  // namespace com
