// Layered windows on a desktop without a compositor: shown opaque and cut to the
// shape of their picture, where a translucent window would show black behind its
// transparent pixels; with a compositor they stay translucent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <cstdint>

#include "canvas.h"
#include "win/compositor.h"
#include "win/window.h"

namespace {

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "layered_test";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  QApplication::processEvents();
}

// A picture made of columns, each one premultiplied ARGB value, pushed into a shown
// per-pixel layered window through UpdateLayeredWindow.
class LayeredWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"LayeredShapeTest";
    RegisterClassW(&wc);
  }
  void TearDown() override {
    if (hwnd != nullptr && IsWindow(hwnd)) DestroyWindow(hwnd);
    Pump();
    win::SetCompositorForTest(std::nullopt);
  }

  void Show(int w, int h) {
    hwnd = CreateWindowExW(WS_EX_LAYERED, L"LayeredShapeTest", L"", WS_POPUP, 50, 50, w, h, nullptr, nullptr, nullptr,
                           nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    Pump();
  }

  // columns: (first column, premultiplied ARGB) from left to right, each up to the next.
  void Push(int w, int h, std::initializer_list<std::pair<int, uint32_t>> columns) {
    wwtest::Canvas picture(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t value = 0;
        for (const auto& [from, argb] : columns)
          if (x >= from) value = argb;
        picture.bits[y * w + x] = value;
      }
    POINT src{0, 0};
    SIZE size{w, h};
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, picture.dc, &src, 0, &bf, ULW_ALPHA));
    Pump();
  }

  HWND hwnd = nullptr;
};

}  // namespace

TEST(OpaqueShape, KeepsThePixelsThatAreAtLeastHalfOpaqueInBands) {
  QImage image(6, 5, QImage::Format_ARGB32_Premultiplied);
  image.fill(0);
  const int alphas[6] = {0, 255, 255, 0, 128, 127};
  for (int y = 1; y < 4; ++y)
    for (int x = 0; x < 6; ++x) image.setPixel(x, y, qRgba(0, 0, 0, alphas[x]));
  image.setPixel(0, 3, qRgba(0, 0, 0, 200));  // the last row differs: a band of its own
  QRegion expected = QRegion(1, 1, 2, 3) + QRegion(4, 1, 1, 3) + QRegion(0, 3, 1, 1);
  EXPECT_EQ(win::OpaqueShape(image), expected);

  QImage clear(4, 4, QImage::Format_ARGB32_Premultiplied);
  clear.fill(0);
  EXPECT_TRUE(win::OpaqueShape(clear).isEmpty());
  QImage full(3, 2, QImage::Format_RGB32);  // no alpha channel: all of it
  full.fill(Qt::white);
  EXPECT_EQ(win::OpaqueShape(full), QRegion(0, 0, 3, 2));
}

TEST(Compositor, TheOffscreenPlatformHasNone) {
  EnsureApp();
  ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("offscreen"));
  EXPECT_FALSE(win::HasCompositor());
}

TEST_F(LayeredWindowTest, WithoutACompositorTheWindowIsOpaqueAndCutToItsShape) {
  win::SetCompositorForTest(false);
  Show(30, 10);
  // Half-transparent red body, a faint shadow, then nothing.
  Push(30, 10, {{0, 0x80800000u}, {10, 0x3C000000u}, {20, 0u}});
  QWidget* widget = win::WidgetOf(hwnd);
  ASSERT_NE(widget, nullptr);
  EXPECT_FALSE(widget->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(widget->mask(), QRegion(0, 0, 10, 10));
  // The body shows its own colour at full strength, not darkened towards black.
  const QImage shown = widget->grab().toImage();
  EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFFu, 0xFF0000u);

  // A new picture brings a new shape; one without an opaque pixel shows nothing.
  Push(30, 10, {{0, 0xFF00FF00u}});
  EXPECT_EQ(widget->mask(), QRegion(0, 0, 30, 10));
  Push(30, 10, {{0, 0x10000000u}});
  EXPECT_TRUE((widget->mask() & QRegion(0, 0, 30, 10)).isEmpty());
  EXPECT_FALSE(widget->mask().isEmpty());
}

TEST_F(LayeredWindowTest, WithACompositorTheWindowStaysTranslucentAndUncut) {
  win::SetCompositorForTest(true);
  Show(30, 10);
  Push(30, 10, {{0, 0x80800000u}, {20, 0u}});
  QWidget* widget = win::WidgetOf(hwnd);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(widget->mask().isEmpty());
}
