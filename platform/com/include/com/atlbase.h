// Building blocks of in-process COM servers and their clients: smart pointers and values,
// reference-counted objects with aggregation, class factories, the DLL module object with
// its object map and registration, dispatch event sinks and connection points.
//
// A module is a shared library made with com_add_module (platform/com/CMakeLists.txt): it
// exports only the Dll* functions declared with STDAPI, and everything of this layer
// linked into it is private to it, so the module's lock count and registrar settings are
// its own.
#pragma once
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/objbase.h"
#include "com/ocidl.h"
#include "com/oleauto.h"
#include "com/registrar.h"

// An exported entry point of a module: C linkage, visible outside the library.
#define STDAPI extern "C" __attribute__((visibility("default"))) HRESULT

namespace com {

// ---- smart pointers and values --------------------------------------------------------

template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(T* p) : p(p) {
    if (p) p->AddRef();
  }
  CComPtr(const CComPtr& o) : CComPtr(o.p) {}
  CComPtr(CComPtr&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
  ~CComPtr() { Release(); }
  CComPtr& operator=(const CComPtr& o) {
    if (o.p) o.p->AddRef();
    Release();
    p = o.p;
    return *this;
  }
  CComPtr& operator=(CComPtr&& o) noexcept {
    if (this != std::addressof(o)) {
      Release();
      p = std::exchange(o.p, nullptr);
    }
    return *this;
  }
  void Release() {
    if (T* old = std::exchange(p, nullptr)) old->Release();
  }
  // Takes over a reference the caller owns.
  void Attach(T* other) {
    Release();
    p = other;
  }
  T* Detach() { return std::exchange(p, nullptr); }
  T** operator&() {
    Release();
    return &p;
  }
  T* operator->() const { return p; }
  operator T*() const { return p; }
  explicit operator bool() const { return p != nullptr; }
  template <class Q>
  HRESULT QueryInterface(REFIID iid, Q** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p) return E_POINTER;
    return p->QueryInterface(iid, reinterpret_cast<void**>(out));
  }

  T* p = nullptr;
};

class CComBSTR {
 public:
  CComBSTR() = default;
  CComBSTR(LPCOLESTR text) : m_str(SysAllocString(text)) {}
  CComBSTR(const std::wstring& text) : m_str(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  CComBSTR(const CComBSTR& o) : m_str(o.Copy()) {}
  CComBSTR(CComBSTR&& o) noexcept : m_str(std::exchange(o.m_str, nullptr)) {}
  ~CComBSTR() { SysFreeString(m_str); }
  CComBSTR& operator=(const CComBSTR& o) {
    if (this != std::addressof(o)) {
      SysFreeString(m_str);
      m_str = o.Copy();
    }
    return *this;
  }
  BSTR Copy() const { return m_str ? SysAllocStringLen(m_str, SysStringLen(m_str)) : nullptr; }
  BSTR Detach() { return std::exchange(m_str, nullptr); }
  void Attach(BSTR text) {
    SysFreeString(m_str);
    m_str = text;
  }
  BSTR* operator&() {
    SysFreeString(std::exchange(m_str, nullptr));
    return &m_str;
  }
  UINT Length() const { return SysStringLen(m_str); }
  std::wstring Text() const { return m_str ? std::wstring(m_str, SysStringLen(m_str)) : std::wstring(); }
  operator BSTR() const { return m_str; }

  BSTR m_str = nullptr;
};

class CComVariant : public VARIANT {
 public:
  CComVariant() { VariantInit(this); }
  CComVariant(LONG v) {
    VariantInit(this);
    vt = VT_I4;
    lVal = v;
  }
  CComVariant(bool v) {
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  }
  CComVariant(LPCOLESTR text) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = SysAllocString(text);
  }
  CComVariant(IDispatch* d) {
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = d;
    if (d) reinterpret_cast<IUnknown*>(d)->AddRef();
  }
  CComVariant(const VARIANT& o) {
    VariantInit(this);
    VariantCopy(this, &o);
  }
  CComVariant(const CComVariant& o) : CComVariant(static_cast<const VARIANT&>(o)) {}
  CComVariant& operator=(const CComVariant& o) {
    if (this != std::addressof(o)) VariantCopy(this, &o);
    return *this;
  }
  ~CComVariant() { VariantClear(this); }
};

// ---- objects ---------------------------------------------------------------------------

// The module's count of live objects and server locks (one per module image).
LONG ModuleLock();
LONG ModuleUnlock();
LONG ModuleLockCount();

// One interface a class answers for: the IID and how to reach that interface from the
// object. Used with QueryInterfaces.
struct InterfaceEntry {
  const IID* iid;
  void* pointer;
};
template <class I, class T>
InterfaceEntry Iface(T* self, const IID& iid) {
  return InterfaceEntry{&iid, static_cast<void*>(static_cast<I*>(self))};
}

// Answers the entry whose IID matches (IID_IUnknown: the first entry), with one reference
// added through that interface; E_NOINTERFACE otherwise.
template <class... E>
HRESULT QueryInterfaces(REFIID iid, void** out, E... entries) {
  if (!out) return E_POINTER;
  *out = nullptr;
  InterfaceEntry table[] = {entries...};
  for (const InterfaceEntry& e : table) {
    if (IsEqualIID(iid, *e.iid) || IsEqualIID(iid, IID_IUnknown)) {
      static_cast<IUnknown*>(e.pointer)->AddRef();
      *out = e.pointer;
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

// A class T implements its interfaces' own operations, plus
//   HRESULT InternalQueryInterface(REFIID iid, void** out)  (usually QueryInterfaces(...))
// and optionally HRESULT FinalConstruct() / void FinalRelease(). The three IUnknown
// operations come from CComObject (a plain object) or CComContainedObject (the inner part
// of an aggregate, which hands them to the outer object). T's first interface must derive
// from IUnknown; every live object holds one module lock.
class CComObjectRoot {
 public:
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}
};

namespace detail {
// Runs an object's FinalConstruct with one reference held (so that its own AddRef/Release
// pairs cannot end it), then leaves it with none; on failure the object is destroyed.
template <class O, class F>
HRESULT FinishConstruction(O* object, std::atomic<LONG>& ref, F&& finalConstruct, O** out) {
  if (!object) return E_OUTOFMEMORY;
  ref = 1;
  HRESULT hr = finalConstruct();
  ref = 0;
  if (FAILED(hr)) {
    delete object;
    return hr;
  }
  *out = object;
  return S_OK;
}

// Release of an object that deletes itself with its last reference.
template <class O>
ULONG ReleaseRef(O* object, std::atomic<LONG>& ref) {
  LONG left = --ref;
  if (left == 0) delete object;
  return static_cast<ULONG>(left);
}

// Hands out `iid` of a new object: the object ends when the caller's reference does, or at
// once when it lacks the interface.
template <class O>
HRESULT AnswerInterface(O* object, REFIID iid, void** out) {
  object->AddRef();
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}
}  // namespace detail

template <class T>
class CComObject final : public T {
 public:
  CComObject() { ModuleLock(); }
  ~CComObject() {
    this->FinalRelease();
    ModuleUnlock();
  }
  HRESULT QueryInterface(REFIID iid, void** out) override { return this->InternalQueryInterface(iid, out); }
  ULONG AddRef() override { return static_cast<ULONG>(++m_ref); }
  ULONG Release() override { return detail::ReleaseRef(this, m_ref); }
  // A new object with no reference yet, after FinalConstruct; on its failure the object is
  // destroyed and the failure answered.
  static HRESULT CreateInstance(CComObject** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* object = new (std::nothrow) CComObject();
    return detail::FinishConstruction(object, object->m_ref, [&] { return object->FinalConstruct(); }, out);
  }

 private:
  std::atomic<LONG> m_ref{0};
};

template <class T>
class CComContainedObject : public T {
 public:
  explicit CComContainedObject(IUnknown* outer) : m_outer(outer) {}
  HRESULT QueryInterface(REFIID iid, void** out) override { return m_outer->QueryInterface(iid, out); }
  ULONG AddRef() override { return m_outer->AddRef(); }
  ULONG Release() override { return m_outer->Release(); }

 private:
  IUnknown* m_outer;
};

// The inner object of an aggregate: its own IUnknown counts and answers; the interfaces of
// T delegate to the outer object.
template <class T>
class CComAggObject final : public IUnknown {
 public:
  explicit CComAggObject(IUnknown* outer) : m_contained(outer) { ModuleLock(); }
  ~CComAggObject() {
    m_contained.FinalRelease();
    ModuleUnlock();
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return m_contained.InternalQueryInterface(iid, out);
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_ref); }
  ULONG Release() override { return detail::ReleaseRef(this, m_ref); }
  static HRESULT CreateInstance(IUnknown* outer, CComAggObject** out) {
    *out = nullptr;
    auto* object = new (std::nothrow) CComAggObject(outer);
    return detail::FinishConstruction(object, object->m_ref, [&] { return object->m_contained.FinalConstruct(); },
                                      out);
  }

 private:
  std::atomic<LONG> m_ref{0};
  CComContainedObject<T> m_contained;
};

// Creates a T (plain, or as the inner object of `outer`, which must then ask for
// IID_IUnknown) and answers the interface `iid`.
template <class T>
HRESULT CreateObject(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) {
    if (!IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    CComAggObject<T>* object = nullptr;
    HRESULT hr = CComAggObject<T>::CreateInstance(outer, &object);
    return FAILED(hr) ? hr : detail::AnswerInterface(object, iid, out);
  }
  CComObject<T>* object = nullptr;
  HRESULT hr = CComObject<T>::CreateInstance(&object);
  return FAILED(hr) ? hr : detail::AnswerInterface(object, iid, out);
}

// Same for a class that refuses aggregation.
template <class T>
HRESULT CreateObjectNoAggregation(IUnknown* outer, REFIID iid, void** out) {
  if (out) *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return CreateObject<T>(nullptr, iid, out);
}

// ---- the module ------------------------------------------------------------------------

using CreatorFunc = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);

// One class the module serves.
struct ObjectEntry {
  const CLSID* clsid;
  CreatorFunc create;
  const char* script;                     // registrar script (UTF-8), or null
  std::vector<CATID> implementedCategories;  // registered through the categories manager
};

template <class T>
ObjectEntry ObjectFor(const CLSID& clsid, const char* script, bool aggregatable = true,
                      std::vector<CATID> categories = {}) {
  return ObjectEntry{&clsid, aggregatable ? &CreateObject<T> : &CreateObjectNoAggregation<T>, script,
                     std::move(categories)};
}

// A module's type library as the registry knows it: HKCR\TypeLib\{libid}\major.minor with
// the library's name, "0\win64" (the module's path), FLAGS and HELPDIR, and for each of its
// interfaces HKCR\Interface\{iid} with the automation marshaler and the library. There is
// no binary type library on this platform; these keys are what readers of the registry see.
struct TypeLibInfo {
  const GUID* libid = nullptr;
  WORD major = 1;
  WORD minor = 0;
  std::wstring name;
  std::vector<std::pair<const IID*, std::wstring>> interfaces;  // IID and interface name
};
// The registrar script of a type library (%MODULE% stands for the module's path).
std::string TypeLibraryScript(const TypeLibInfo& library);

// The module object of a DLL server: the object map with one class factory per class,
// the lock count, and registration from the classes' scripts plus an optional module
// script (processed first on registration, last on unregistration). "%MODULE%" is the
// module's full path; further replacements come from AddReplacement.
class CDllModule {
 public:
  CDllModule(std::vector<ObjectEntry> objects, const char* moduleScript = nullptr);
  ~CDllModule();
  CDllModule(const CDllModule&) = delete;
  CDllModule& operator=(const CDllModule&) = delete;

  void AddReplacement(const std::wstring& name, const std::wstring& value);
  // Registered after the classes, removed after them.
  void SetTypeLibrary(TypeLibInfo library) { m_typeLibrary = std::move(library); }
  // Per-user registration (HKCR keys under HKCU\Software\Classes).
  void SetPerUser(bool perUser) { m_registrar.SetPerUser(perUser); }
  bool IsPerUser() const { return m_registrar.IsPerUser(); }
  const std::wstring& ModulePath() const;
  const std::wstring& LastError() const { return m_registrar.LastError(); }

  LONG Lock() { return ModuleLock(); }
  LONG Unlock() { return ModuleUnlock(); }
  LONG GetLockCount() const { return ModuleLockCount(); }

  // The class factory of a class of the map; CLASS_E_CLASSNOTAVAILABLE for others.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out);
  // S_OK when no object lives and no server lock is held, else S_FALSE.
  HRESULT CanUnloadNow() const;
  // Module script, each class's script, its categories, the type library; the first
  // failure ends it.
  HRESULT RegisterServer();
  // Each class's categories and script, the type library, then the module script;
  // answers the first failure but goes on with the rest.
  HRESULT UnregisterServer();
  // "user" (any letter case, nothing more) switches to per-user registration first.
  // Install: registers, and on failure unregisters again and answers the failure.
  HRESULT Install(BOOL install, LPCWSTR commandLine);
  // One script of the module, with this module's replacements.
  HRESULT UpdateRegistryFromScript(const char* script, bool doRegister);

 private:
  class Factory;
  std::vector<ObjectEntry> m_objects;
  std::vector<Factory*> m_factories;
  const char* m_moduleScript;
  TypeLibInfo m_typeLibrary;
  CRegistrar m_registrar;
  mutable std::wstring m_path;
};

// True for the DllInstall command line that asks for per-user registration.
bool IsPerUserCommandLine(LPCWSTR commandLine);

// ---- dispatch event sinks --------------------------------------------------------------

// Connects `sink` to the connection point for `iid` of `source` (through its
// IConnectionPointContainer) and answers the cookie; AtlUnadvise ends that connection.
HRESULT AtlAdvise(IUnknown* source, IUnknown* sink, REFIID iid, DWORD* cookie);
HRESULT AtlUnadvise(IUnknown* source, REFIID iid, DWORD cookie);

// One event handler: the dispatch id and a function that unpacks the arguments.
template <class T>
struct SinkEntry {
  DISPID dispid;
  HRESULT (*invoke)(T* self, DISPPARAMS* params);
};

namespace detail {
template <class A>
bool ArgFrom(VARIANT& v, A& out);
template <>
inline bool ArgFrom<VARIANT*>(VARIANT& v, VARIANT*& out) {
  out = v.vt == (VT_BYREF | VT_VARIANT) ? v.pvarVal : &v;
  return out != nullptr;
}
// A value of type `vt`, held directly or by reference.
template <class A>
bool ByValueOrRef(const VARIANT& v, VARTYPE vt, A VARIANT::*value, A* VARIANT::*ref, A& out) {
  if (v.vt == vt) out = v.*value;
  else if (v.vt == (VT_BYREF | vt) && v.*ref) out = *(v.*ref);
  else return false;
  return true;
}
template <>
inline bool ArgFrom<IDispatch*>(VARIANT& v, IDispatch*& out) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) {
    out = nullptr;
    return true;
  }
  return ByValueOrRef(v, VT_DISPATCH, &VARIANT::pdispVal, &VARIANT::ppdispVal, out);
}
template <>
inline bool ArgFrom<BSTR>(VARIANT& v, BSTR& out) {
  return ByValueOrRef(v, VT_BSTR, &VARIANT::bstrVal, &VARIANT::pbstrVal, out);
}
template <>
inline bool ArgFrom<LONG>(VARIANT& v, LONG& out) {
  return ByValueOrRef(v, VT_I4, &VARIANT::lVal, &VARIANT::plVal, out);
}
template <>
inline bool ArgFrom<VARIANT_BOOL>(VARIANT& v, VARIANT_BOOL& out) {
  if (v.vt != VT_BOOL) return false;
  out = v.boolVal;
  return true;
}
template <>
inline bool ArgFrom<VARIANT_BOOL*>(VARIANT& v, VARIANT_BOOL*& out) {
  if (v.vt != (VT_BYREF | VT_BOOL) || !v.pboolVal) return false;
  out = v.pboolVal;
  return true;
}

template <class T, class... A, std::size_t... I>
HRESULT CallSink(T* self, HRESULT (T::*method)(A...), DISPPARAMS* params, std::index_sequence<I...>) {
  constexpr UINT n = sizeof...(A);
  if (!params || params->cArgs != n) return DISP_E_BADPARAMCOUNT;
  std::tuple<std::decay_t<A>...> args;
  // rgvarg holds the arguments last first.
  bool ok = (ArgFrom<std::decay_t<A>>(params->rgvarg[n - 1 - I], std::get<I>(args)) && ...);
  if (!ok) return DISP_E_TYPEMISMATCH;
  return (self->*method)(std::get<I>(args)...);
}
}  // namespace detail

// A handler for SinkMap: `com::Sink<&CBand::OnQuit>(253)`. Handlers take VARIANT*,
// IDispatch*, BSTR, LONG, VARIANT_BOOL or VARIANT_BOOL* arguments in declaration order
// and answer an HRESULT.
template <auto Method>
struct SinkFor;
template <class T, class... A, HRESULT (T::*Method)(A...)>
struct SinkFor<Method> {
  static HRESULT Invoke(T* self, DISPPARAMS* params) {
    return detail::CallSink(self, Method, params, std::index_sequence_for<A...>{});
  }
  using Owner = T;
};
template <auto Method>
SinkEntry<typename SinkFor<Method>::Owner> Sink(DISPID dispid) {
  return {dispid, &SinkFor<Method>::Invoke};
}

// The dispatch interface of an event sink for the events interface `*EventsIID`. T (the
// deriving class) provides `static const std::vector<SinkEntry<T>>& SinkMap()`. Events
// without a handler are accepted and ignored, as a sink takes only what it listens to.
// The sink is not reference counted on its own: it lives inside T, and the source's
// references go to T's IUnknown (T answers IID_IDispatch and *EventsIID with this part).
template <class T, const IID* EventsIID>
class IDispEventSimpleImpl : public IDispatch {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    for (const SinkEntry<T>& e : T::SinkMap())
      if (e.dispid == member) return e.invoke(static_cast<T*>(this), params);
    return S_OK;
  }

  // Connects this sink to `source`'s connection point for the events interface.
  HRESULT DispEventAdvise(IUnknown* source) {
    if (m_cookie) return S_FALSE;
    return AtlAdvise(source, static_cast<IDispatch*>(this), *EventsIID, &m_cookie);
  }
  HRESULT DispEventUnadvise(IUnknown* source) {
    if (!m_cookie) return S_FALSE;
    HRESULT hr = AtlUnadvise(source, *EventsIID, m_cookie);
    m_cookie = 0;
    return hr;
  }
  bool IsAdvised() const { return m_cookie != 0; }
  DWORD Cookie() const { return m_cookie; }

 private:
  DWORD m_cookie = 0;
};

// ---- event sources ---------------------------------------------------------------------

// A connection point of an event source for one events interface: sinks by cookie (the
// first is 1), each held with one reference. Lives inside its container object and takes
// its references on the container.
class CConnectionPoint final : public IConnectionPoint {
 public:
  CConnectionPoint(IConnectionPointContainer* container, const IID& iid) : m_container(container), m_iid(iid) {}
  ~CConnectionPoint();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return m_container->AddRef(); }
  ULONG Release() override { return m_container->Release(); }
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;

  const IID& Iid() const { return m_iid; }
  // Calls Invoke on every connected sink (its IDispatch), in the order they connected.
  void FireInvoke(DISPID dispid, DISPPARAMS* params);
  size_t SinkCount() const;

 private:
  IConnectionPointContainer* m_container;
  IID m_iid;
  std::vector<std::pair<DWORD, IUnknown*>> m_sinks;
  DWORD m_nextCookie = 1;
};

}  // namespace com
