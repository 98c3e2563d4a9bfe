// A module registered through our regsvr32 and created by class id, aggregation, and
// dispatch event sinks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "../../win/tests/config_fixture.h"
#include "registry_probe.h"
#include "com/atlbase.h"
#include "greeter.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/text.h"

namespace {

// SUITE_BINARY_DIR must be set before the tests run.
std::string BinaryDir() { return std::string(std::getenv("SUITE_BINARY_DIR")) + "/bin/"; }
std::string ModulePath() { return BinaryDir() + "comtest_module.so"; }

int RegSvr32(const std::string& args) {
  int status = std::system((BinaryDir() + "regsvr32 " + args + " >/dev/null 2>&1").c_str());
  // std::system returns a wait status, not the exit code. A run ended by a signal gives -1, which
  // matches none of the expected codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts COM on the test's thread after the base fixture is set up, and undoes both in reverse
// order. Registration itself runs in a separate regsvr32 process, so the tests observe it through
// the registry.
class ComModule : public ConfigTree {
 protected:
  void SetUp() override {
    ConfigTree::SetUp();
    // S_OK rather than S_FALSE also shows that no earlier test on this thread left COM started.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    // Lets modules that hold no more objects go before COM is stopped, so a module cached by one
    // test is not carried into the next.
    CoFreeUnusedLibraries();
    CoUninitialize();
    ConfigTree::TearDown();
  }
  const std::wstring userClasses = L"Software\\Classes\\";
  // Relative to a classes root: used alone under HKEY_CLASSES_ROOT, and after userClasses under
  // HKEY_CURRENT_USER.
  const std::wstring greeterKey = L"CLSID\\" + com::GuidText(CLSID_TestGreeter);
};

// Follows one module through its whole life: per-user registration, creation, reference handling,
// a failing class, and removal. The later steps rely on the objects and keys left by the earlier
// ones.
TEST_F(ComModule, ARegisteredPerUserModuleIsCreatedByClassId) {
  ASSERT_EQ(RegSvr32("/s /n /i:user " + ModulePath()), 0);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, userClasses + greeterKey + L"\\InprocServer32"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, greeterKey)) << "nothing machine-wide";
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, userClasses + L"AppID\\" + kTestAppId)) << "%APPID% replaced";
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, userClasses + greeterKey + L"\\Implemented Categories\\" +
                                               com::GuidText(CATID_TestGreeters)));
  const std::wstring typeLib = L"TypeLib\\" + com::GuidText(LIBID_TestGreeterLib) + L"\\1.0";
  // The percent sign and the apostrophe must come through registration unchanged.
  EXPECT_EQ(StringValue(HKEY_CURRENT_USER, userClasses + typeLib, nullptr), L"Greeter 1.0 Type Library (100% test's)");
  // canonical() resolves symbolic links, so the registered path must be the real file and not the
  // name given to regsvr32.
  EXPECT_EQ(StringValue(HKEY_CURRENT_USER, userClasses + typeLib + L"\\0\\win64", nullptr),
            win::Utf8ToWide(std::filesystem::canonical(ModulePath()).string()));
  EXPECT_EQ(StringValue(HKEY_CURRENT_USER, userClasses + L"Interface\\" + com::GuidText(IID_ITestGreeter) + L"\\TypeLib",
                        L"Version"),
            L"1.0");

  com::CComPtr<ITestGreeter> greeter;
  ASSERT_EQ(CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             reinterpret_cast<void**>(&greeter)),
            S_OK);
  com::CComBSTR name(L"Lin"), greeting;
  ASSERT_EQ(greeter->Greet(name, &greeting), S_OK);
  EXPECT_EQ(greeting.Text(), L"Hello, Lin");
  LONG locks = 0;
  ASSERT_EQ(greeter->ModuleLocks(&locks), S_OK);
  EXPECT_EQ(locks, 1) << "one live object holds the module";
  // Held until the end of the creation part, so the object has two references while the lock count
  // below is still expected to be 1: the count follows objects, not references.
  com::CComPtr<IUnknown> same;
  ASSERT_EQ(greeter.QueryInterface(IID_IUnknown, &same.p), S_OK);
  com::CComPtr<IDispatch> none;
  EXPECT_EQ(greeter.QueryInterface(IID_IDispatch, &none.p), E_NOINTERFACE);

  // A move hands the reference over: the source is empty, the object still alive.
  com::CComPtr<ITestGreeter> moved;
  moved = std::move(greeter);
  EXPECT_EQ(greeter.p, nullptr);
  ASSERT_NE(moved.p, nullptr);
  // Moving a pointer onto itself must keep its reference; the call on the next line would fail on
  // an emptied one.
  moved = std::move(moved);
  ASSERT_EQ(moved->ModuleLocks(&locks), S_OK);
  EXPECT_EQ(locks, 1);
  // Handed back because the rest of the test works through greeter.
  greeter = std::move(moved);

  // A class whose construction fails hands the failure back and leaves no lock behind.
  com::CComPtr<ITestGreeter> broken;
  EXPECT_EQ(CoCreateInstance(CLSID_TestBroken, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             reinterpret_cast<void**>(&broken)),
            E_ACCESSDENIED);
  // Asked through the live greeter: its own lock is the 1, so the failed construction added
  // nothing lasting.
  ASSERT_EQ(greeter->ModuleLocks(&locks), S_OK);
  EXPECT_EQ(locks, 1);
  same.Release();
  // The pointer is used as an output again below, and CoCreateInstance clears that output first,
  // so its reference has to be given up before then.
  greeter.Release();

  ASSERT_EQ(RegSvr32("/s /u /n /i:user " + ModulePath()), 0);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userClasses + greeterKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userClasses + L"ComTest.Greeter"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userClasses + L"AppID\\" + kTestAppId));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userClasses + L"TypeLib\\" + com::GuidText(LIBID_TestGreeterLib)));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userClasses + L"Interface\\" + com::GuidText(IID_ITestGreeter)));
  // Keys shared with other classes must survive; only this module's entries beneath them go.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, userClasses + L"AppID")) << "NoRemove";
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, userClasses + L"*\\shellex\\ContextMenuHandlers")) << "NoRemove";
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userClasses + L"*\\shellex\\ContextMenuHandlers\\comtest"));
  // The path is looked up in the registry before the cache of loaded modules, so a class that is
  // no longer registered is not found even if its module is still loaded.
  EXPECT_EQ(CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                             reinterpret_cast<void**>(&greeter)),
            REGDB_E_CLASSNOTREG);
}

// The word is compared without regard to case but in full: USER passes, while a longer word, a
// shorter one and null do not. Any other /i text leaves the registration machine-wide.
TEST_F(ComModule, OnlyTheExactWordUserRegistersPerUser) {
  EXPECT_TRUE(com::IsPerUserCommandLine(L"USER"));
  EXPECT_FALSE(com::IsPerUserCommandLine(L"users"));
  EXPECT_FALSE(com::IsPerUserCommandLine(L"use"));
  EXPECT_FALSE(com::IsPerUserCommandLine(nullptr));
  ASSERT_EQ(RegSvr32("/s /n /i:users " + ModulePath()), 0);
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, greeterKey + L"\\InprocServer32"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, userClasses + greeterKey));
  // Registers over the entries of the run before it; a single /u afterwards must still remove
  // everything.
  ASSERT_EQ(RegSvr32("/s " + ModulePath()), 0) << "plain registration is machine-wide too";
  ASSERT_EQ(RegSvr32("/s /u " + ModulePath()), 0);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, greeterKey));
}

// Goes through the causes in the order a creation meets them, from an unknown class to a missing
// file to a refusal by the class itself, and ends with a thread where COM is not started.
TEST_F(ComModule, CreationFailuresNameTheirCause) {
  // A non-null start value, so the null check below proves that the failed call cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter, &out),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);

  // Registered, but the module file is gone.
  HKEY k = nullptr;
  // Written by hand, since regsvr32 could not register a file that does not exist.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (greeterKey + L"\\InprocServer32").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  std::wstring missing = root_.wstring() + L"/missing.so";
  // The size is in bytes and includes the terminator.
  RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                 static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  // The lookup now finds a path, so the failure comes from loading it and has a different code
  // from the one above.
  EXPECT_EQ(CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter, &out),
            CO_E_DLLNOTFOUND);

  // Replaces the path to the missing file with the real one, so the calls below reach the module's
  // class factories.
  ASSERT_EQ(RegSvr32("/s " + ModulePath()), 0);
  // An aggregate must ask for the inner IUnknown; the broken class refuses aggregation.
  struct Outer : IUnknown {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
  } outer;
  EXPECT_EQ(CoCreateInstance(CLSID_TestGreeter, &outer, CLSCTX_INPROC_SERVER, IID_ITestGreeter, &out),
            CLASS_E_NOAGGREGATION);
  // Asks for IUnknown, as an aggregate should, so the refusal can only come from the class not
  // supporting aggregation.
  EXPECT_EQ(CoCreateInstance(CLSID_TestBroken, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
            CLASS_E_NOAGGREGATION);

  // Without COM started on the thread nothing is created.
  CoUninitialize();
  // The class is still registered; the thread's start count is checked before any lookup.
  EXPECT_EQ(CoCreateInstance(CLSID_TestGreeter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter, &out),
            CO_E_NOTINITIALIZED);
  // Started again so that the CoUninitialize in TearDown has a call to match.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
}

// Checks both sides of aggregation: interfaces of the inner object count on and identify as the
// outer one, while the inner IUnknown keeps a count of its own.
TEST_F(ComModule, AnAggregatedGreeterHandsItsReferencesToTheOuterObject) {
  ASSERT_EQ(RegSvr32("/s /n /i:user " + ModulePath()), 0);
  struct Outer : IUnknown {
    // The initial 1 stands for the test itself; the object is on the stack and is not deleted at
    // zero.
    LONG refs = 1;
    IUnknown* inner = nullptr;
    HRESULT QueryInterface(REFIID iid, void** out) override {
      if (IsEqualIID(iid, IID_IUnknown)) {
        *out = this;
        AddRef();
        return S_OK;
      }
      // Everything but IUnknown comes from the inner object, whose interfaces then add their
      // references here.
      return inner->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
  } outer;
  ASSERT_EQ(CoCreateInstance(CLSID_TestGreeter, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  ITestGreeter* greeter = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_ITestGreeter, reinterpret_cast<void**>(&greeter)), S_OK);
  EXPECT_EQ(outer.refs, 2) << "the interface's reference counts on the outer object";
  IUnknown* back = nullptr;
  // This raises the outer count from 2 to 3; the two releases below bring it back to 1.
  ASSERT_EQ(greeter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
  EXPECT_EQ(back, &outer) << "identity is the outer object's";
  back->Release();
  greeter->Release();
  EXPECT_EQ(outer.refs, 1);
  // The inner IUnknown does not delegate, so this is the last reference to the inner object and
  // the outer count does not move.
  EXPECT_EQ(outer.inner->Release(), 0u);
}

// Each group of failures has its own code: 1 for a wrong command line, 3 for a module that cannot
// be loaded, 4 for one that loads but has no registration entry point.
TEST_F(ComModule, Regsvr32SaysWhatWentWrongByItsExitCode) {
  EXPECT_EQ(RegSvr32(""), 1) << "no module";
  EXPECT_EQ(RegSvr32("-x " + ModulePath()), 1) << "unknown switch";
  EXPECT_EQ(RegSvr32("/s /n " + ModulePath()), 1) << "/n without /i";
  EXPECT_EQ(RegSvr32("/s " + root_.string() + "/absent.so"), 3);
  EXPECT_EQ(RegSvr32("/s " + BinaryDir() + "libplatform_comrt.so"), 4) << "a library that is no server";
}

// ---- dispatch sinks ----

// {0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}
constexpr IID DIID_TestEvents = {0x0F1E2D3C, 0x4B5A, 0x6978, {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};

// The event side of the test: a container with a single connection point, which accepts sinks for
// DIID_TestEvents only.
class Source final : public IConnectionPointContainer {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return com::QueryInterfaces(iid, out, com::Iface<IConnectionPointContainer>(this, IID_IConnectionPointContainer));
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT EnumConnectionPoints(void**) override { return E_NOTIMPL; }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    if (!IsEqualIID(iid, DIID_TestEvents)) return CONNECT_E_NOCONNECTION;
    *out = &point;
    // The caller gets its own reference to the point and must release it.
    point.AddRef();
    return S_OK;
  }
  LONG refs = 1;
  // Gets the container as its first argument, so it is declared as a member and lives exactly as
  // long as the source.
  com::CConnectionPoint point{this, DIID_TestEvents};
};

// The receiving side: the base class gets the derived type as a template argument and finds the
// handlers through its SinkMap, by event number.
class Listener final : public com::IDispEventSimpleImpl<Listener, &DIID_TestEvents> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return com::QueryInterfaces(iid, out, com::Iface<IDispatch>(this, IID_IDispatch));
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  static const std::vector<com::SinkEntry<Listener>>& SinkMap() {
    // Built once on first use. The handlers' parameter lists set what each event must carry: two
    // arguments for 252, none for 253.
    static const std::vector<com::SinkEntry<Listener>> map = {com::Sink<&Listener::OnNavigated>(252),
                                                              com::Sink<&Listener::OnQuit>(253)};
    return map;
  }
  HRESULT OnNavigated(IDispatch* frame, VARIANT* url) {
    // Stored without a reference; the test only compares the pointer.
    frames.push_back(frame);
    // A null or non-string value is recorded as a question mark, so odd input shows up in the list
    // and does not stop the handler.
    urls.push_back(url && url->vt == VT_BSTR ? std::wstring(url->bstrVal) : L"?");
    return S_OK;
  }
  HRESULT OnQuit() {
    ++quits;
    return S_OK;
  }
  LONG refs = 1;
  std::vector<IDispatch*> frames;
  std::vector<std::wstring> urls;
  int quits = 0;
};

// Sends events through a real connection first, then calls Invoke directly to read the error
// codes, and finally checks that a disconnected listener hears nothing.
TEST(DispatchSink, EventsReachTheirHandlersWithTheirArguments) {
  Source source;
  Listener listener;
  ASSERT_EQ(listener.DispEventAdvise(&source), S_OK);
  EXPECT_TRUE(listener.IsAdvised());
  EXPECT_EQ(source.point.SinkCount(), 1u);

  // Arguments travel last first: (frame, url) arrives as [url, frame].
  com::CComVariant args[2];
  args[0] = com::CComVariant(L"file:///home/a");
  VARIANT byRef;
  VariantInit(&byRef);
  // The url is passed as a pointer to another VARIANT. The handler must receive the inner string
  // value, not this wrapper.
  byRef.vt = VT_BYREF | VT_VARIANT;
  byRef.pvarVal = &args[0];
  VARIANT frame;
  VariantInit(&frame);
  frame.vt = VT_DISPATCH;
  // Borrowed pointer: no reference is added and the VARIANT is never cleared, so the listener's
  // count stays exact for the checks below.
  frame.pdispVal = static_cast<IDispatch*>(&listener);
  VARIANT list[2] = {byRef, frame};
  DISPPARAMS params{list, nullptr, 2, 0};
  source.point.FireInvoke(252, &params);
  // An event without arguments may come with no parameter block at all.
  source.point.FireInvoke(253, nullptr);
  source.point.FireInvoke(999, nullptr);  // an event nobody listens to
  ASSERT_EQ(listener.urls.size(), 1u);
  EXPECT_EQ(listener.urls[0], L"file:///home/a");
  EXPECT_EQ(listener.frames[0], static_cast<IDispatch*>(&listener));
  EXPECT_EQ(listener.quits, 1);

  // Wrong argument count or type reaches no handler.
  DISPPARAMS one{list, nullptr, 1, 0};
  EXPECT_EQ(listener.Invoke(252, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  VARIANT swapped[2] = {frame, frame};
  // Only the type tag changes. Entry 0 is the last parameter, the url, which is taken as a VARIANT
  // and so may hold a number.
  swapped[0].vt = VT_I4;
  DISPPARAMS bad{swapped, nullptr, 2, 0};
  EXPECT_EQ(listener.Invoke(252, IID_NULL, 0, DISPATCH_METHOD, &bad, nullptr, nullptr, nullptr), S_OK)
      << "a VARIANT* argument takes any value";
  // Entry 1 is the first parameter, the frame, which must be a dispatch pointer; the tag alone is
  // enough to refuse it.
  swapped[1].vt = VT_BSTR;
  EXPECT_EQ(listener.Invoke(252, IID_NULL, 0, DISPATCH_METHOD, &bad, nullptr, nullptr, nullptr), DISP_E_TYPEMISMATCH);

  // One reference is the listener's initial count, the other was added by DispEventAdvise;
  // unadvising gives it back.
  EXPECT_EQ(listener.refs, 2) << "the connection holds one reference";
  ASSERT_EQ(listener.DispEventUnadvise(&source), S_OK);
  EXPECT_EQ(listener.refs, 1);
  source.point.FireInvoke(253, nullptr);
  // Still 1 from the earlier event, as the point has no sink left to call.
  EXPECT_EQ(listener.quits, 1);
  // A cookie that was never handed out is reported, not ignored.
  EXPECT_EQ(source.point.Unadvise(42), CONNECT_E_NOCONNECTION);
}

}  // namespace
