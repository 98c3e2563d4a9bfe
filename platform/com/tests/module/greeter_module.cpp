// A small in-process server for the tests: one working class, one whose construction
// fails, a module script with a replacement and class scripts with every flag.
#include "com/atlbase.h"
#include "greeter.h"

namespace {

// Builds an in-process COM server whose exported entry points all forward to one com::CDllModule,
// created by Module() on first use. The module ties each class identifier to a C++ class and to
// the registry script for it. Both classes expose the same interface, so a client can ask for
// either in the same way and differs just in the result it gets. The scripts contain %APPID% and
// %MODULE%; the first is supplied in Module() before any entry point gets to use the module.
class CGreeter : public com::CComObjectRoot, public ITestGreeter {
 public:
  HRESULT InternalQueryInterface(REFIID iid, void** out) {
    return com::QueryInterfaces(iid, out, com::Iface<ITestGreeter>(this, IID_ITestGreeter));
  }
  HRESULT Greet(BSTR name, BSTR* greeting) override {
    if (!greeting) return E_POINTER;
    // The length comes from SysStringLen, so embedded nulls survive; a null name has length 0 and
    // gives "Hello, ".
    std::wstring text = L"Hello, " + std::wstring(name ? name : L"", SysStringLen(name));
    *greeting = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *greeting ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT ModuleLocks(LONG* count) override {
    if (!count) return E_POINTER;
    *count = com::ModuleLockCount();
    return S_OK;
  }
};

class CBroken : public com::CComObjectRoot, public ITestGreeter {
 public:
  // E_ACCESSDENIED differs from the E_UNEXPECTED of the methods below, so the two kinds of failure
  // can be told apart.
  HRESULT FinalConstruct() { return E_ACCESSDENIED; }
  HRESULT InternalQueryInterface(REFIID iid, void** out) {
    return com::QueryInterfaces(iid, out, com::Iface<ITestGreeter>(this, IID_ITestGreeter));
  }
  HRESULT Greet(BSTR, BSTR*) override { return E_UNEXPECTED; }
  HRESULT ModuleLocks(LONG*) override { return E_UNEXPECTED; }
};

const char kModuleScript[] = R"(HKCR
{
  NoRemove AppID
  {
    '%APPID%' = s 'comtest'
    'comtest.DLL'
    {
      val AppID = s '%APPID%'
    }
  }
})";

// NoRemove marks the keys shared with other software, such as CLSID and ContextMenuHandlers, which
// must outlive unregistration; comtest below them has no flag and goes. The identifier is spelled
// out as text here and has to stay equal to CLSID_TestGreeter.
const char kGreeterScript[] = R"(HKCR
{
  ComTest.Greeter.1 = s 'Test greeter'
  {
    CLSID = s '{6B1F3C2A-9D4E-4F70-8A21-3C5D7E9F0B14}'
  }
  ComTest.Greeter = s 'Test greeter'
  {
    CLSID = s '{6B1F3C2A-9D4E-4F70-8A21-3C5D7E9F0B14}'
    CurVer = s 'ComTest.Greeter.1'
  }
  NoRemove CLSID
  {
    ForceRemove {6B1F3C2A-9D4E-4F70-8A21-3C5D7E9F0B14} = s 'Test greeter'
    {
      ProgID = s 'ComTest.Greeter.1'
      ForceRemove Programmable
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
    }
  }
  NoRemove *
  {
    NoRemove shellex
    {
      NoRemove ContextMenuHandlers
      {
        comtest = s '{6B1F3C2A-9D4E-4F70-8A21-3C5D7E9F0B14}'
      }
    }
  }
})";

const char kBrokenScript[] = R"(HKCR
{
  NoRemove CLSID
  {
    ForceRemove {0C4E8A61-27B3-4D95-B6F0-A1D2E3F40516} = s 'Broken'
    {
      InprocServer32 = s '%MODULE%'
    }
  }
})";

com::CDllModule& Module() {
  static com::CDllModule module(
      {com::ObjectFor<CGreeter>(CLSID_TestGreeter, kGreeterScript, true, {CATID_TestGreeters}),
       com::ObjectFor<CBroken>(CLSID_TestBroken, kBrokenScript, false)},
      kModuleScript);
  // A second static runs the setup once, after the module is constructed and before Module() first
  // returns it.
  static bool once = [] {
    module.AddReplacement(L"APPID", kTestAppId);
    // The name holds a percent sign and an apostrophe, both of which have a meaning in registrar
    // scripts.
    module.SetTypeLibrary({&LIBID_TestGreeterLib, 1, 0, L"Greeter 1.0 Type Library (100% test's)",
                           {{&IID_ITestGreeter, L"ITestGreeter"}}});
    return true;
  }();
  (void)once;
  return module;
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) { return Module().GetClassObject(clsid, iid, out); }
STDAPI DllCanUnloadNow() { return Module().CanUnloadNow(); }
STDAPI DllRegisterServer() { return Module().RegisterServer(); }
STDAPI DllUnregisterServer() { return Module().UnregisterServer(); }
STDAPI DllInstall(BOOL install, LPCWSTR commandLine) { return Module().Install(install, commandLine); }
