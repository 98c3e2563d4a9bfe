// A real window with a paint manager and a root container for the tests of the
// framework's further controls, with a listener that keeps every notification and
// helpers that build input events.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/window_wnd.h"
#include "ui_test_support.h"

namespace uitest {

struct Seen {
  int type;
  CUIControl* sender;
  WPARAM wParam;
  LPARAM lParam;
};

class NotifyLog : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override { seen.push_back({msg.Type, msg.pSender, msg.wParam, msg.lParam}); }
  std::vector<int> Types() const {
    std::vector<int> t;
    for (const Seen& s : seen) t.push_back(s.type);
    return t;
  }
  int Count(int type) const {
    int n = 0;
    for (const Seen& s : seen) n += s.type == type ? 1 : 0;
    return n;
  }
  const Seen* Last(int type) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->type == type) return &*it;
    return nullptr;
  }
  void Clear() { seen.clear(); }
  std::vector<Seen> seen;
};

using HostWnd = UiTestHost;

class ControlHost : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    host = std::make_unique<HostWnd>();
    ASSERT_NE(host->Create(nullptr, L"t", WS_POPUP, 0, 0, 0, 600, 400), nullptr);
    root = new CUIContainer();
    host->pm.AttachRoot(root);
    host->pm.AddNotifier(&log);
  }
  void TearDown() override {
    host.reset();
    Pump();
  }
  // Adds a control to the root at a rectangle and answers it.
  template <class T>
  T* Place(T* control, RECT rc) {
    root->Add(control);
    control->SetPos(rc);
    return control;
  }
  CUIPaintManager& pm() { return host->pm; }
  HWND hwnd() const { return host->GetHWND(); }

  std::unique_ptr<HostWnd> host;
  CUIContainer* root = nullptr;
  NotifyLog log;
};

inline TEventUI Event(int type, int x = 0, int y = 0, WPARAM wParam = 0, WORD keyState = 0) {
  TEventUI e;
  e.Type = type;
  e.ptMouse = POINT{x, y};
  e.wParam = wParam;
  e.wKeyState = keyState;
  return e;
}

// Sends one event to a control (the event's sender is the control).
inline void Send(CUIControl* c, int type, int x = 0, int y = 0, WPARAM wParam = 0, WORD keyState = 0) {
  TEventUI e = Event(type, x, y, wParam, keyState);
  e.pSender = c;
  c->DoEvent(e);
}

// A solid bitmap of a size, owned by the caller.
inline std::unique_ptr<Gdiplus::Bitmap> SolidBitmap(int w, int h, BYTE r = 200, BYTE g = 100, BYTE b = 50) {
  auto bmp = std::make_unique<Gdiplus::Bitmap>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp->SetPixel(x, y, Gdiplus::Color(255, r, g, b));
  return bmp;
}

// A white memory DC to paint controls into and read pixels back.
struct Canvas {
  Canvas(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bmp = CUIRender::CreateARGB32Bitmap(nullptr, w, h);
    old = SelectObject(dc, bmp);
    CUIRender::DrawColor(dc, nullptr, RECT{0, 0, w, h}, RGB(255, 255, 255));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
};

}  // namespace uitest
