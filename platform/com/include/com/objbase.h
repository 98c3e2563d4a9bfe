// COM run-time of this platform: apartments (a per-thread count), class objects found
// through the registry, in-process servers loaded as shared libraries, GUID text and the
// task allocator.
//
// CoCreateInstance/CoGetClassObject look for a class in this order: class objects the
// process registered with CoRegisterClassObject (the platform's own classes such as the
// component-categories manager are there from the start), then
// HKEY_CURRENT_USER\Software\Classes\CLSID\{clsid}\InprocServer32 (a per-user registration,
// as `DllInstall` "user" writes it), then HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32.
// The default value there is the module's full path; the module is loaded once per process
// and asked for its `DllGetClassObject`. Only in-process servers exist here.
#pragma once
#include <string>

#include "win/unknwn.h"

using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// The exports of an in-process server.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID, REFIID, void**);
using LPFNCANUNLOADNOW = HRESULT (*)();
using LPFNREGISTERSERVER = HRESULT (*)();
using LPFNDLLINSTALL = HRESULT (*)(BOOL install, LPCWSTR commandLine);

// Per thread: the first call answers S_OK, later ones S_FALSE; a different concurrency
// model than the thread's first answers RPC_E_CHANGED_MODE (and counts nothing).
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// CO_E_NOTINITIALIZED on a thread that did not initialise COM; REGDB_E_CLASSNOTREG when
// no registration names the class; CO_E_DLLNOTFOUND when the registered module does not
// load; CO_E_ERRORINDLL when it has no DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
// Process-wide class objects; the registration holds one reference until revoked.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags, LPDWORD cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
// Unloads every loaded server whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; answers the characters written
// with the terminator (39), or 0 when the buffer is smaller than that.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity);
// Parses the braced form (either case); CO_E_CLASSSTRING for anything else.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

void* CoTaskMemAlloc(SIZE_T size);
void* CoTaskMemRealloc(void* block, SIZE_T size);
void CoTaskMemFree(void* block);

namespace com {
// The braced upper-case text of a GUID.
std::wstring GuidText(REFGUID guid);
// Path of the loaded module that contains `address` (a function or object of it).
std::wstring ModulePathOf(const void* address);
}  // namespace com
