// A hidden window with a paint manager for the list tests, a notification recorder,
// mouse and key input sent as window messages, and small image strips.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"
#include "ui_test_support.h"
#include "win/window.h"

namespace listtest {

struct Seen {
  int type;
  CUIControl* sender;
  WPARAM wParam;
  LPARAM lParam;
};

class Recorder : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override { seen.push_back(Seen{msg.Type, msg.pSender, msg.wParam, msg.lParam}); }
  std::vector<int> Types() const {
    std::vector<int> t;
    for (const auto& s : seen) t.push_back(s.type);
    return t;
  }
  // The notifications of the given types, in order.
  std::vector<Seen> Of(std::initializer_list<int> types) const {
    std::vector<Seen> out;
    for (const auto& s : seen)
      for (int t : types)
        if (s.type == t) out.push_back(s);
    return out;
  }
  int Count(int type) const {
    int n = 0;
    for (const auto& s : seen) n += s.type == type ? 1 : 0;
    return n;
  }
  std::vector<Seen> seen;
};

using Host = UiTestHost;

// A solid strip of frames, each a different grey, for lists and bars.
inline std::unique_ptr<Gdiplus::Bitmap> MakeStrip(int frames, int frameWidth, int height) {
  auto bmp = std::make_unique<Gdiplus::Bitmap>(frames * frameWidth, height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(bmp.get());
  for (int f = 0; f < frames; ++f) {
    const BYTE v = static_cast<BYTE>(40 + 20 * f);
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, v, v, v));
    g.FillRectangle(&brush, f * frameWidth, 0, frameWidth, height);
  }
  return bmp;
}

inline TUIImageInfo StripInfo(Gdiplus::Bitmap* bmp, int frames) {
  TUIImageInfo info;
  info.pImage = bmp;
  info.rcSource = RECT{0, 0, static_cast<LONG>(bmp->GetWidth()), static_cast<LONG>(bmp->GetHeight())};
  info.nFrameCount = frames;
  info.nFramesPerRow = frames;
  return info;
}

// A root that leaves its children where the test puts them.
class FreeRoot : public CUIContainer {
 public:
  void SetPos(RECT rc) override { CUIControl::SetPos(rc); }
  using CUIControl::SetPos;
};

// A 32-bit memory surface to paint controls into and read pixels back.
class Surface {
 public:
  Surface(int width, int height) : w(width), h(height) {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateCompatibleBitmap(dc, width, height);
    old = SelectObject(dc, bmp);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  // Every pixel, row by row from the top (empty when they cannot be read).
  std::vector<DWORD> Pixels() const {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> bits(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (GetDIBits(dc, bmp, 0, static_cast<UINT>(h), bits.data(), &info, DIB_RGB_COLORS) != h) bits.clear();
    return bits;
  }
  HDC dc = nullptr;

 private:
  int w, h;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
};

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    host = std::make_unique<Host>();
    ASSERT_NE(host->Create(nullptr, L"t", WS_POPUP, 0, 0, 0, 400, 300), nullptr);
    root = new FreeRoot();
    host->pm.AttachRoot(root);
    root->SetPos(RECT{0, 0, 400, 300});
    host->pm.AddNotifier(&rec);
  }
  void TearDown() override {
    win::PressKey(VK_LBUTTON, false);
    host.reset();
    Pump();
  }
  void Send(UINT msg, WPARAM w, LPARAM l) { SendMessageW(host->GetHWND(), msg, w, l); }
  void Down(int x, int y) {
    win::PressKey(VK_LBUTTON, true);
    Send(WM_LBUTTONDOWN, 1, MAKELPARAM(x, y));
  }
  void Up(int x, int y) {
    win::PressKey(VK_LBUTTON, false);
    Send(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  void Move(int x, int y) { Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
  void Click(int x, int y) {
    Down(x, y);
    Up(x, y);
  }
  void DoubleClick(int x, int y) { Send(WM_LBUTTONDBLCLK, 1, MAKELPARAM(x, y)); }
  void Key(int vk) { Send(WM_KEYDOWN, static_cast<WPARAM>(vk), 0); }

  std::unique_ptr<Host> host;
  CUIContainer* root = nullptr;
  Recorder rec;
};

}  // namespace listtest
