// The DLL module object: object map, class factories, lock count, registration; event
// sinks and connection points.
#include <cwctype>

#include "com/atlbase.h"
#include "win/text.h"

namespace com {

namespace {
std::atomic<LONG> g_lockCount{0};
}

LONG ModuleLock() { return ++g_lockCount; }
LONG ModuleUnlock() { return --g_lockCount; }
LONG ModuleLockCount() { return g_lockCount.load(); }

// One class factory per class of the map, living as long as the module object. Its own
// references do not keep the module; LockServer does.
class CDllModule::Factory final : public IClassFactory {
 public:
  explicit Factory(const ObjectEntry& entry) : m_entry(entry) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_ref); }
  ULONG Release() override { return static_cast<ULONG>(--m_ref); }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    return m_entry.create(outer, iid, out);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) ModuleLock();
    else ModuleUnlock();
    return S_OK;
  }

 private:
  const ObjectEntry& m_entry;
  std::atomic<LONG> m_ref{0};
};

CDllModule::CDllModule(std::vector<ObjectEntry> objects, const char* moduleScript)
    : m_objects(std::move(objects)), m_moduleScript(moduleScript) {
  for (const ObjectEntry& e : m_objects) m_factories.push_back(new Factory(e));
}

CDllModule::~CDllModule() {
  for (Factory* f : m_factories) delete f;
}

void CDllModule::AddReplacement(const std::wstring& name, const std::wstring& value) {
  m_registrar.AddReplacement(name, value);
}

const std::wstring& CDllModule::ModulePath() const {
  if (m_path.empty()) m_path = ModulePathOf(this);
  return m_path;
}

HRESULT CDllModule::GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (size_t i = 0; i < m_objects.size(); ++i)
    if (IsEqualCLSID(*m_objects[i].clsid, clsid)) return m_factories[i]->QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CDllModule::CanUnloadNow() const { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

HRESULT CDllModule::UpdateRegistryFromScript(const char* script, bool doRegister) {
  if (!script) return S_OK;
  m_registrar.AddReplacement(L"MODULE", ModulePath());
  const std::wstring& path = ModulePath();
  m_registrar.AddReplacement(L"MODULEFOLDER", path.substr(0, path.rfind(L'/') == std::wstring::npos ? 0 : path.rfind(L'/')));
  return doRegister ? m_registrar.Register(script) : m_registrar.Unregister(script);
}

namespace {
HRESULT WithCategories(const CLSID& clsid, const std::vector<CATID>& ids, bool doRegister) {
  if (ids.empty()) return S_OK;
  CComPtr<ICatRegister> categories;
  HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                reinterpret_cast<void**>(&categories));
  if (FAILED(hr)) return hr;
  std::vector<CATID> list = ids;
  return doRegister ? categories->RegisterClassImplCategories(clsid, static_cast<ULONG>(list.size()), list.data())
                    : categories->UnRegisterClassImplCategories(clsid, static_cast<ULONG>(list.size()), list.data());
}
}  // namespace

HRESULT CDllModule::RegisterServer() {
  HRESULT hr = UpdateRegistryFromScript(m_moduleScript, true);
  for (size_t i = 0; SUCCEEDED(hr) && i < m_objects.size(); ++i) {
    hr = UpdateRegistryFromScript(m_objects[i].script, true);
    if (SUCCEEDED(hr)) hr = WithCategories(*m_objects[i].clsid, m_objects[i].implementedCategories, true);
  }
  if (SUCCEEDED(hr) && m_typeLibrary.libid)
    hr = UpdateRegistryFromScript(TypeLibraryScript(m_typeLibrary).c_str(), true);
  return hr;
}

HRESULT CDllModule::UnregisterServer() {
  HRESULT first = S_OK;
  auto keep = [&](HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  };
  for (const ObjectEntry& e : m_objects) {
    keep(WithCategories(*e.clsid, e.implementedCategories, false));
    keep(UpdateRegistryFromScript(e.script, false));
  }
  if (m_typeLibrary.libid) keep(UpdateRegistryFromScript(TypeLibraryScript(m_typeLibrary).c_str(), false));
  keep(UpdateRegistryFromScript(m_moduleScript, false));
  return first;
}

HRESULT CDllModule::Install(BOOL install, LPCWSTR commandLine) {
  if (IsPerUserCommandLine(commandLine)) SetPerUser(true);
  if (!install) return UnregisterServer();
  HRESULT hr = RegisterServer();
  if (FAILED(hr)) UnregisterServer();
  return hr;
}

namespace {
// A text as a quoted registrar word: quotes doubled, percent signs kept literal.
std::string Quoted(const std::wstring& text) {
  std::wstring out = L"'";
  for (wchar_t c : text) {
    if (c == L'\'') out += L"''";
    else if (c == L'%') out += L"%%";
    else out += c;
  }
  return win::WideToUtf8(out + L"'");
}
}  // namespace

std::string TypeLibraryScript(const TypeLibInfo& library) {
  // The automation marshaler serves the interfaces of a registered type library.
  const std::string marshaler = "'{00020424-0000-0000-C000-000000000046}'";
  std::string libid = win::WideToUtf8(GuidText(*library.libid));
  std::string version = std::to_string(library.major) + "." + std::to_string(library.minor);
  std::string script = "HKCR\n{\n  NoRemove TypeLib\n  {\n    " + libid + "\n    {\n      '" + version + "' = s " +
                       Quoted(library.name) +
                       "\n      {\n        '0'\n        {\n          win64 = s '%MODULE%'\n        }\n"
                       "        FLAGS = s '0'\n        HELPDIR = s '%MODULEFOLDER%'\n      }\n    }\n  }\n"
                       "  NoRemove Interface\n  {\n";
  for (const auto& [iid, name] : library.interfaces)
    script += "    ForceRemove " + win::WideToUtf8(GuidText(*iid)) + " = s " + Quoted(name) +
              "\n    {\n      ProxyStubClsid32 = s " + marshaler + "\n      TypeLib = s '" + libid +
              "'\n      {\n        val Version = s '" + version + "'\n      }\n    }\n";
  return script + "  }\n}\n";
}

bool IsPerUserCommandLine(LPCWSTR commandLine) {
  if (!commandLine) return false;
  const wchar_t* user = L"user";
  for (int i = 0; i < 5; ++i)  // the terminator is compared too
    if (static_cast<wchar_t>(std::towlower(commandLine[i])) != user[i]) return false;
  return true;
}

// ---- sinks and connection points ----

namespace {
HRESULT FindPoint(IUnknown* source, REFIID iid, CComPtr<IConnectionPoint>& point) {
  if (!source) return E_INVALIDARG;
  CComPtr<IConnectionPointContainer> container;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr)) return hr;
  return container->FindConnectionPoint(iid, &point);
}
}  // namespace

HRESULT AtlAdvise(IUnknown* source, IUnknown* sink, REFIID iid, DWORD* cookie) {
  if (!sink || !cookie) return E_INVALIDARG;
  CComPtr<IConnectionPoint> point;
  HRESULT hr = FindPoint(source, iid, point);
  return FAILED(hr) ? hr : point->Advise(sink, cookie);
}

HRESULT AtlUnadvise(IUnknown* source, REFIID iid, DWORD cookie) {
  CComPtr<IConnectionPoint> point;
  HRESULT hr = FindPoint(source, iid, point);
  return FAILED(hr) ? hr : point->Unadvise(cookie);
}

CConnectionPoint::~CConnectionPoint() {
  for (auto& [cookie, sink] : m_sinks) sink->Release();
}

HRESULT CConnectionPoint::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT CConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = m_iid;
  return S_OK;
}

HRESULT CConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = m_container;
  m_container->AddRef();
  return S_OK;
}

HRESULT CConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  // The sink must speak the events interface (or plain IDispatch for a dispatch sink).
  IUnknown* events = nullptr;
  if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(&events))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&events))))
    return CONNECT_E_CANNOTCONNECT;
  *cookie = m_nextCookie++;
  m_sinks.emplace_back(*cookie, events);
  return S_OK;
}

HRESULT CConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
    if (it->first == cookie) {
      IUnknown* sink = it->second;
      m_sinks.erase(it);
      sink->Release();
      return S_OK;
    }
  return CONNECT_E_NOCONNECTION;
}

void CConnectionPoint::FireInvoke(DISPID dispid, DISPPARAMS* params) {
  // A sink may disconnect while it handles the event: walk a held copy.
  std::vector<IUnknown*> sinks;
  for (auto& [cookie, sink] : m_sinks) {
    sink->AddRef();
    sinks.push_back(sink);
  }
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  for (IUnknown* sink : sinks) {
    static_cast<IDispatch*>(sink)->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, params ? params : &none, nullptr,
                                          nullptr, nullptr);
    sink->Release();
  }
}

size_t CConnectionPoint::SinkCount() const { return m_sinks.size(); }

}  // namespace com
