// The application object's run (InitInstance, the loop, ExitInstance and its exit code)
// and the control container's sites: a control made by COM, one a derived site made
// itself, and a class nobody serves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mfc/occ.h"
#include "mfc/winapp.h"

namespace {

class RecordingApp : public CWinAppEx {
 public:
  explicit RecordingApp(BOOL start) : start_(start) {}
  BOOL InitInstance() override {
    steps.push_back(L"init " + m_lpCmdLine);
    if (start_) PostQuitMessage(7);
    return start_;
  }
  int ExitInstance() override {
    steps.push_back(L"exit");
    return CWinAppEx::ExitInstance() + 100;
  }
  std::vector<std::wstring> steps;

 private:
  BOOL start_;
};

TEST(WinApp, RunsInitThenTheLoopOrExitAndAnswersTheExitCode) {
  {
    RecordingApp app(TRUE);
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxWinMain(L"/a", SW_HIDE), 107) << "WM_QUIT's code through ExitInstance";
    EXPECT_EQ(app.steps, (std::vector<std::wstring>{L"init /a", L"exit"}));
    EXPECT_EQ(app.m_nCmdShow, SW_HIDE);
  }
  {
    RecordingApp app(FALSE);  // a refused start skips the loop
    EXPECT_EQ(AfxWinMain(L"", SW_SHOWNORMAL), 100);
    EXPECT_EQ(app.steps, (std::vector<std::wstring>{L"init ", L"exit"}));
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
  EXPECT_EQ(AfxWinMain(), -1);
}

// An application that takes OLE and COM in its start, as the programs do.
class OleApp : public CWinAppEx {
 public:
  BOOL InitInstance() override {
    taken = AfxOleInit();
    return FALSE;
  }
  BOOL taken = FALSE;
};

// What CoInitializeEx answers on this thread now (the call is undone at once).
HRESULT ComStartHere() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr;
}

// OLE and COM taken by one application's start are given back with it: a second application
// of the process (or the rest of the program) finds the thread as it was before.
TEST(WinApp, TheOleAnApplicationTookIsGivenBackWhenItsRunEndsOrItGoes) {
  ASSERT_EQ(ComStartHere(), S_OK) << "COM is already taken on this thread";
  for (int run = 0; run < 2; ++run) {
    OleApp app;
    EXPECT_EQ(AfxWinMain(), 0);
    EXPECT_TRUE(app.taken);
    EXPECT_EQ(ComStartHere(), S_OK) << "run " << run << " left COM taken after its end";
  }
  {
    // Started without the framework's run: given back when the object goes.
    auto app = std::make_unique<OleApp>();
    app->InitInstance();
    EXPECT_TRUE(AfxOleInit()) << "taken once per application";
    EXPECT_EQ(ComStartHere(), S_FALSE) << "taken while the application lives";
    app.reset();
    EXPECT_EQ(ComStartHere(), S_OK);
  }
  {
    // Another application object made before the first one goes (the first is then no
    // longer AfxGetApp): the first still gives back what it took.
    auto first = std::make_unique<OleApp>();
    first->InitInstance();
    OleApp second;
    first.reset();
    EXPECT_EQ(ComStartHere(), S_OK);
  }
}

// {5C1B7C8E-35D4-4A57-9E61-0B8E0F6D2A11}
constexpr CLSID kServedClass = {0x5C1B7C8E, 0x35D4, 0x4A57, {0x9E, 0x61, 0x0B, 0x8E, 0x0F, 0x6D, 0x2A, 0x11}};
// {5C1B7C8E-35D4-4A57-9E61-0B8E0F6D2A12}
constexpr CLSID kUnservedClass = {0x5C1B7C8E, 0x35D4, 0x4A57, {0x9E, 0x61, 0x0B, 0x8E, 0x0F, 0x6D, 0x2A, 0x12}};

struct Control : IUnknown {
  int refs = 1;
  IID askedFor = GUID_NULL;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
};

struct Factory : IClassFactory {
  Control* made = nullptr;
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID riid, void** object) override {
    made->askedFor = riid;
    made->AddRef();
    *object = made;
    return S_OK;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class OwnSite : public COleControlSite {
 public:
  OwnSite(COleControlContainer* container, Control* own) : COleControlSite(container), own_(own) {}
  HRESULT CreateOrLoad(REFCLSID clsid, void* persist, BOOL storage, const wchar_t* license) override {
    if (IsEqualCLSID(clsid, kUnservedClass)) {
      own_->AddRef();
      m_pObject = own_;
    }
    return COleControlSite::CreateOrLoad(clsid, persist, storage, license);
  }

 private:
  Control* own_;
};

class OwnManager : public COccManager {
 public:
  explicit OwnManager(Control* own) : own_(own) {}
  COleControlSite* CreateSite(COleControlContainer* container) override { return new OwnSite(container, own_); }

 private:
  Control* own_;
};

TEST(ControlContainer, SitesMakeTheirControlsThroughComUnlessTheyMadeThemThemselves) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  Control served, own;
  Factory factory;
  factory.made = &served;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kServedClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);

  // The process gets back the manager it had (none), not this test's, which dies with it.
  struct PutBack {
    COccManager* found = AfxGetOccManager();
    ~PutBack() { AfxRestoreOccManagerForTest(found); }
  } putBack;
  EXPECT_EQ(putBack.found, nullptr);
  AfxEnableControlContainer();
  ASSERT_NE(AfxGetOccManager(), nullptr);
  {
    CWnd host;
    std::unique_ptr<COleControlContainer> container(AfxGetOccManager()->CreateContainer(&host));
    EXPECT_EQ(container->m_pWnd, &host);
    std::unique_ptr<COleControlSite> site(AfxGetOccManager()->CreateSite(container.get()));
    EXPECT_EQ(site->CreateOrLoad(kServedClass, nullptr, FALSE, nullptr), S_OK);
    EXPECT_EQ(site->m_pObject, &served);
    EXPECT_TRUE(IsEqualIID(served.askedFor, IID_IOleObject));
    std::unique_ptr<COleControlSite> none(AfxGetOccManager()->CreateSite(container.get()));
    EXPECT_TRUE(FAILED(none->CreateOrLoad(kUnservedClass, nullptr, FALSE, nullptr)));
    EXPECT_EQ(none->m_pObject, nullptr);
  }
  EXPECT_EQ(served.refs, 1) << "the site released its control";

  OwnManager manager(&own);
  AfxEnableControlContainer(&manager);
  EXPECT_EQ(AfxGetOccManager(), &manager);
  {
    std::unique_ptr<COleControlSite> site(manager.CreateSite(nullptr));
    EXPECT_EQ(site->CreateOrLoad(kUnservedClass, nullptr, FALSE, nullptr), S_OK);
    EXPECT_EQ(site->m_pObject, &own);
    std::unique_ptr<COleControlSite> other(manager.CreateSite(nullptr));
    EXPECT_EQ(other->CreateOrLoad(kServedClass, nullptr, FALSE, nullptr), S_OK) << "any other class: COM's";
    EXPECT_EQ(other->m_pObject, &served);
  }
  EXPECT_EQ(own.refs, 1);
  EXPECT_EQ(served.refs, 1);
  CoRevokeClassObject(cookie);
  CoUninitialize();
}

}  // namespace
