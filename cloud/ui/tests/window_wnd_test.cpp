// The native window base: class registration, the object found from its window,
// the final message, centring, modal loops, client resizing and corner regions;
// and the control registry.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/container.h"
#include "ui/control_registry.h"
#include "ui/window_wnd.h"
#include "ui_test_support.h"

namespace {

class TestWnd : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"UIWindowBaseTestWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_USER + 7) return 77;
    if (msg == WM_USER + 1) ownerEnabledInLoop = IsWindowEnabled(GetOwner() != nullptr ? GetOwner() : GetWindow(m_hWnd, GW_OWNER));
    if (msg == WM_CLOSE) closes++;
    return CWindowWnd::HandleMessage(msg, w, l);
  }
  void OnFinalMessage(HWND hwnd) override { finalFor = hwnd; }
  HWND finalFor = nullptr;
  int closes = 0;
  BOOL ownerEnabledInLoop = -1;
};

class SuperEdit : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"UITestSuperEdit"; }
  LPCWSTR GetSuperClassName() const override { return L"EDIT"; }
};

// A class of our own whose procedure records the messages that end a window, and a
// window object standing on it as a superclass, as the in-place edit stands on EDIT.
std::vector<UINT>& EndMessages() {
  static std::vector<UINT> seen;
  return seen;
}

LRESULT RecordingBaseProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DESTROY || msg == WM_NCDESTROY) EndMessages().push_back(msg);
  return DefWindowProcW(hwnd, msg, w, l);
}

class SuperRecording : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"UITestSuperRecording"; }
  LPCWSTR GetSuperClassName() const override { return L"UITestRecordingBase"; }
};

RECT WorkArea() {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

class WindowBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiTestApp(); }
  void TearDown() override { Pump(); }
};

}  // namespace

TEST_F(WindowBaseTest, ClassesRegisterOnceAndMessagesReachTheObjectUntilTheFinalMessage) {
  TestWnd a, b;
  HWND ha = a.Create(nullptr, L"a", WS_POPUP, 0, 10, 10, 100, 80);
  HWND hb = b.Create(nullptr, L"b", WS_POPUP, 0, RECT{20, 20, 120, 100});
  ASSERT_NE(ha, nullptr);
  ASSERT_NE(hb, nullptr);
  EXPECT_EQ(a.SendMessage(WM_USER + 7), 77);
  EXPECT_EQ(GetPropW(ha, UI_WND_PROP), static_cast<HANDLE>(&a));
  EXPECT_TRUE(b.Close());
  Pump();
  EXPECT_EQ(b.closes, 1);
  EXPECT_FALSE(IsWindow(hb));  // the default procedure destroys on close
  EXPECT_EQ(b.finalFor, hb);
  EXPECT_EQ(b.GetHWND(), nullptr);
  EXPECT_EQ(b.SendMessage(WM_USER + 7), 0);
  EXPECT_EQ(b.Close(), 0);

  SuperEdit edit;
  HWND he = edit.Create(ha, L"", WS_CHILD, 0, 0, 0, 50, 20);
  ASSERT_NE(he, nullptr);
  EXPECT_EQ(GetPropW(he, UI_SUPERCLASS_WND_PROP), static_cast<HANDLE>(&edit));
  SetWindowTextW(he, L"typed");
  wchar_t text[16] = {0};
  GetWindowTextW(he, text, 16);
  EXPECT_STREQ(text, L"typed");  // the edit's own procedure still runs
}

TEST_F(WindowBaseTest, ASuperclassedWindowDestroyedWithItsObjectStillEndsInTheBaseProcedure) {
  WNDCLASSW base{};
  base.lpfnWndProc = RecordingBaseProc;
  base.lpszClassName = L"UITestRecordingBase";
  RegisterClassW(&base);
  EndMessages().clear();
  HWND h = nullptr;
  {
    SuperRecording window;
    h = window.Create(nullptr, L"super", WS_POPUP, 0, 0, 0, 40, 40);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetPropW(h, UI_SUPERCLASS_WND_PROP), static_cast<HANDLE>(&window));
  }  // the destructor destroys the window
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(EndMessages(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowBaseTest, CenteringResizingAndCornerRegions) {
  const RECT work = WorkArea();
  TestWnd w;
  ASSERT_NE(w.Create(nullptr, L"c", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
  w.CenterWindow(false);
  RECT r{};
  GetWindowRect(w.GetHWND(), &r);
  EXPECT_EQ(r.left, (work.left + work.right) / 2 - 100);
  EXPECT_EQ(r.top, (work.top + work.bottom) / 2 - 50);

  // Over its owner while the owner shows; over the work area while it is hidden.
  TestWnd owner;
  ASSERT_NE(owner.Create(nullptr, L"o", WS_POPUP, 0, work.left + 10, work.top + 10, 400, 300), nullptr);
  TestWnd owned;
  ASSERT_NE(owned.Create(owner.GetHWND(), L"d", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
  owned.CenterWindow(true);
  GetWindowRect(owned.GetHWND(), &r);
  EXPECT_EQ(r.left, (work.left + work.right) / 2 - 100) << "the hidden owner's corner";
  EXPECT_EQ(r.top, (work.top + work.bottom) / 2 - 50);
  ShowWindow(owner.GetHWND(), SW_SHOWNOACTIVATE);
  owned.CenterWindow(true);
  GetWindowRect(owned.GetHWND(), &r);
  EXPECT_EQ(r.left, work.left + 10 + 200 - 100);
  EXPECT_EQ(r.top, work.top + 10 + 150 - 50);

  TestWnd wide;
  ASSERT_NE(wide.Create(nullptr, L"w", WS_POPUP, 0, 0, 0, work.right - work.left + 300, 50), nullptr);
  wide.CenterWindow(false);
  GetWindowRect(wide.GetHWND(), &r);
  EXPECT_EQ(r.left, work.left);

  w.ResizeClient(-1, 150);
  RECT client{};
  GetClientRect(w.GetHWND(), &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 150);

  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  w.SetCornerRegion({{0, 0}}, {{0, 0}}, {{0, 0}}, {});
  EXPECT_EQ(GetWindowRgn(w.GetHWND(), probe), ERROR);  // three points: unchanged
  w.SetCornerRegion({{3, 0}, {0, 3}}, {{0, 0}}, {{0, 0}}, {{0, 0}});
  ASSERT_NE(GetWindowRgn(w.GetHWND(), probe), ERROR);
  EXPECT_FALSE(PtInRegion(probe, 0, 0));  // the cut corner
  EXPECT_TRUE(PtInRegion(probe, 100, 75));
  DeleteObject(probe);
}

TEST_F(WindowBaseTest, ModalLoopsDisableTheOwnerAndPassAQuitOn) {
  TestWnd owner;
  ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP, 0, 5, 5, 300, 200), nullptr);
  owner.ShowWindow(true, true);
  TestWnd dialog;
  ASSERT_NE(dialog.Create(owner.GetHWND(), L"dialog", WS_POPUP, 0, 40, 40, 100, 60), nullptr);
  // The owner is disabled while the loop runs; closing ends the loop and gives the
  // owner back its enabled state.
  PostMessageW(dialog.GetHWND(), WM_USER + 1, 0, 0);
  PostMessageW(dialog.GetHWND(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(dialog.ShowModal());
  EXPECT_EQ(dialog.ownerEnabledInLoop, FALSE);
  EXPECT_FALSE(IsWindow(dialog.GetHWND()));
  EXPECT_TRUE(IsWindowEnabled(owner.GetHWND()));

  // A quit posted during the loop ends it and is posted again for the outer loop.
  TestWnd second;
  ASSERT_NE(second.Create(owner.GetHWND(), L"second", WS_POPUP, 0, 60, 60, 100, 60), nullptr);
  PostQuitMessage(3);
  EXPECT_TRUE(second.ShowModal());
  EXPECT_TRUE(IsWindow(second.GetHWND()));
  EXPECT_TRUE(IsWindowEnabled(owner.GetHWND()));
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  RECT pos{};
  GetWindowRect(second.GetHWND(), &pos);
  EXPECT_EQ(pos.left, 60);  // a visible owner: not centred

  // Without an owner the window is centred on the work area.
  TestWnd lone;
  ASSERT_NE(lone.Create(nullptr, L"lone", WS_POPUP, 0, 0, 0, 100, 60), nullptr);
  PostQuitMessage(0);
  lone.ShowModal();
  const RECT work = WorkArea();
  GetWindowRect(lone.GetHWND(), &pos);
  EXPECT_EQ(pos.left, (work.left + work.right) / 2 - 50);
  PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST(ControlRegistry, FactoriesByNameWithACaseInsensitiveFallback) {
  int made = 0;
  ControlRegistry::Register("TestBox", [&](const char*) -> CUIControl* {
    ++made;
    return new CUIContainer();
  });
  ControlRegistry::RegisterContainer("TestBox");
  std::unique_ptr<CUIControl> c(CreateUIControl("testbox"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_STREQ(c->GetClass(), L"ContainerUI");
  EXPECT_EQ(CreateUIControl("nothing"), nullptr);
  EXPECT_TRUE(IsUIControlTag("TestBox"));
  EXPECT_TRUE(IsUIControlTag("TESTBOX"));
  EXPECT_FALSE(IsUIControlTag("TestBo"));
  EXPECT_TRUE(IsUIContainerTag("testBOX"));
  EXPECT_FALSE(IsUIContainerTag(nullptr));
  // A name registered again replaces the factory.
  ControlRegistry::Register("TestBox", [](const char*) -> CUIControl* { return nullptr; });
  EXPECT_EQ(CreateUIControl("TestBox"), nullptr);
  EXPECT_EQ(made, 1);
}
