// Layered windows on a desktop without a compositor: shown opaque and cut to the
// shape of their picture, where a translucent window would show black behind its
// transparent pixels; with a compositor they stay translucent, cut to the pixels that
// are not wholly transparent. The native window follows the compositor coming and
// going; click-through windows and those placed beneath their owner never take the
// mouse from the owner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <vector>

#include "canvas.h"
#include "test_app.h"
#include "win/compositor.h"
#include "win/frame.h"
#include "win/window.h"
#include "win/testing/wait.h"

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

  void Show(int w, int h, DWORD ex = WS_EX_LAYERED) {
    hwnd = CreateWindowExW(ex, L"LayeredShapeTest", L"", WS_POPUP, 50, 50, w, h, nullptr, nullptr, nullptr,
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

  // With a compositor every pixel that is not wholly transparent counts.
  EXPECT_EQ(win::OpaqueShape(image, 1), QRegion(1, 1, 2, 3) + QRegion(4, 1, 2, 3) + QRegion(0, 3, 1, 1));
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

TEST_F(LayeredWindowTest, WithACompositorTheWindowStaysTranslucentCutToItsVisiblePixels) {
  win::SetCompositorForTest(true);
  Show(30, 10);
  Push(30, 10, {{0, 0x80800000u}, {10, 0x01000000u}, {20, 0u}});
  QWidget* widget = win::WidgetOf(hwnd);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->testAttribute(Qt::WA_TranslucentBackground));
  // The faintest shadow still shows (and takes the mouse); the transparent rest does not.
  EXPECT_EQ(widget->mask(), QRegion(0, 0, 20, 10));
  const QImage shown = widget->grab().toImage();
  EXPECT_EQ(qAlpha(shown.pixel(5, 5)), 0x80);  // blended by the desktop, not made opaque
}

// A layered window shown before it was given its first picture shows nothing at all,
// translucent or not, where its blank picture would otherwise come out black.
TEST_F(LayeredWindowTest, AWindowWithoutItsPictureShowsNothing) {
  for (const bool compositor : {false, true}) {
    SCOPED_TRACE(compositor ? "compositor" : "no compositor");
    win::SetCompositorForTest(compositor);
    Show(30, 10);
    QWidget* widget = win::WidgetOf(hwnd);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_FALSE(widget->mask().isEmpty());
    EXPECT_TRUE((widget->mask() & QRegion(0, 0, 30, 10)).isEmpty());
    // A move or resize keeps it so.
    SetWindowPos(hwnd, nullptr, 60, 60, 40, 12, SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    EXPECT_TRUE((win::WidgetOf(hwnd)->mask() & QRegion(0, 0, 40, 12)).isEmpty());
    DestroyWindow(hwnd);
    Pump();
  }
}

// The alpha channel of a native window is fixed when it is made: when the compositor
// comes or goes, or a shown window becomes layered, the window gets a new one that fits.
TEST_F(LayeredWindowTest, TheNativeWindowFollowsTheCompositorAndTheLayeredStyle) {
  win::SetCompositorForTest(false);
  Show(30, 10);
  Push(30, 10, {{0, 0x80800000u}, {10, 0x3C000000u}, {20, 0u}});
  QPointer<QWidget> first = win::WidgetOf(hwnd);
  ASSERT_TRUE(first);
  ASSERT_NE(first->winId(), 0u);
  EXPECT_FALSE(first->testAttribute(Qt::WA_TranslucentBackground));

  win::SetCompositorForTest(true);
  win::CompositorChanged();
  Pump();
  QWidget* second = win::WidgetOf(hwnd);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(win::testing::PumpUntil([&] { return first.isNull(); }, std::chrono::seconds(10), Pump));  // the old one is gone, not left mapped
  EXPECT_TRUE(second->isVisible());
  EXPECT_TRUE(second->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(second->mask(), QRegion(0, 0, 20, 10));

  win::SetCompositorForTest(false);
  win::CompositorChanged();
  Pump();
  QWidget* third = win::WidgetOf(hwnd);
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(third->isVisible());
  EXPECT_FALSE(third->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(third->mask(), QRegion(0, 0, 10, 10));
  // Nothing changed: the window keeps its native window.
  win::CompositorChanged();
  Pump();
  EXPECT_EQ(win::WidgetOf(hwnd), third);
  DestroyWindow(hwnd);
  Pump();

  // Shown as a plain window, made layered afterwards (as skinned dialogs are).
  win::SetCompositorForTest(true);
  Show(30, 10, 0);
  QPointer<QWidget> plain = win::WidgetOf(hwnd);
  ASSERT_TRUE(plain);
  ASSERT_NE(plain->winId(), 0u);
  SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
  Push(30, 10, {{0, 0x80800000u}, {20, 0u}});
  QWidget* layered = win::WidgetOf(hwnd);
  ASSERT_NE(layered, nullptr);
  EXPECT_TRUE(win::testing::PumpUntil([&] { return plain.isNull(); }, std::chrono::seconds(10), Pump));
  EXPECT_TRUE(layered->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(layered->mask(), QRegion(0, 0, 20, 10));
}

// A drop shadow: an owned, disabled, click-through layered window around its owner,
// placed beneath it.
class ShadowTest : public LayeredWindowTest {
 protected:
  void TearDown() override {
    if (owner != nullptr && IsWindow(owner)) DestroyWindow(owner);
    LayeredWindowTest::TearDown();
  }
  void ShowOwner() {
    owner = CreateWindowExW(0, L"LayeredShapeTest", L"", WS_POPUP, 100, 100, 200, 100, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(owner, nullptr);
    ShowWindow(owner, SW_SHOWNOACTIVATE);
    Pump();
  }
  HWND MakeOwned(DWORD ex, DWORD style = WS_POPUP) {
    return CreateWindowExW(ex, L"LayeredShapeTest", L"", style, 90, 90, 220, 120, owner, nullptr, nullptr, nullptr);
  }
  HWND owner = nullptr;
};

TEST_F(ShadowTest, AClickThroughLayeredWindowNeverTakesTheMouse) {
  for (const bool compositor : {false, true}) {
    SCOPED_TRACE(compositor ? "compositor" : "no compositor");
    win::SetCompositorForTest(compositor);
    ShowOwner();
    hwnd = MakeOwned(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE, WS_POPUP | WS_DISABLED);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWNA);
    Push(220, 120, {{0, 0xFF000000u}});  // even where it is wholly opaque
    QWidget* widget = win::WidgetOf(hwnd);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), owner);
    EXPECT_EQ(WindowFromPoint(POINT{95, 95}), nullptr);  // over the shadow alone: the desktop
    DestroyWindow(hwnd);
    DestroyWindow(owner);
    Pump();
  }
}

TEST_F(ShadowTest, TheMousePassesThroughTheTransparentPixelsOfALayeredWindow) {
  win::SetCompositorForTest(true);
  ShowOwner();
  hwnd = MakeOwned(WS_EX_LAYERED);
  ShowWindow(hwnd, SW_SHOWNA);
  Pump();
  // A frame 10 pixels wide (faint) around a hole over the owner.
  Push(220, 120, {{0, 0x10000000u}, {10, 0u}, {210, 0x10000000u}});
  EXPECT_EQ(WindowFromPoint(POINT{95, 150}), hwnd);
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), owner);
  EXPECT_EQ(WindowFromPoint(POINT{305, 150}), hwnd);
}

TEST_F(ShadowTest, AWindowPlacedBeneathItsOwnerStaysThereUntilBroughtToTheTop) {
  ShowOwner();
  hwnd = MakeOwned(0);
  ShowWindow(hwnd, SW_SHOWNA);
  Pump();
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), hwnd);  // owned windows are above their owner
  SetWindowPos(hwnd, owner, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), owner);
  EXPECT_EQ(WindowFromPoint(POINT{95, 95}), hwnd);
  // Nor is it transient for the owner: the desktop would keep it above.
  QWindow* ownerWindow = win::WidgetOf(owner)->windowHandle();
  EXPECT_EQ(win::WidgetOf(hwnd)->windowHandle()->transientParent(), nullptr);
  // Showing the owner again, or moving the window without a new place, keeps the order.
  ShowWindow(owner, SW_SHOW);
  SetWindowPos(hwnd, nullptr, 91, 91, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), owner);
  BringWindowToTop(hwnd);
  Pump();
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), hwnd);
  EXPECT_EQ(win::WidgetOf(hwnd)->windowHandle()->transientParent(), ownerWindow);
}

namespace {
// An owner that keeps its shadow beneath itself whenever its place changes, as skinned
// dialogs do, and notes what each WM_WINDOWPOSCHANGED told it.
HWND g_shadow = nullptr;
std::vector<WINDOWPOS>* g_changes = nullptr;
LRESULT ShadowOwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_WINDOWPOSCHANGED) {
    if (g_changes != nullptr) g_changes->push_back(*reinterpret_cast<WINDOWPOS*>(l));
    if (g_shadow != nullptr) SetWindowPos(g_shadow, h, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return DefWindowProcW(h, m, w, l);
}
}  // namespace

TEST_F(ShadowTest, AnOwnerLearnsOfEachChangeOfPlaceAndKeepsItsShadowBeneath) {
  std::vector<WINDOWPOS> changes;
  g_changes = &changes;
  owner = CreateWindowExW(0, win::test::TestClass(L"LayeredShadowOwnerTest", ShadowOwnerProc), L"", WS_POPUP, 100, 100, 200, 100, nullptr, nullptr, nullptr,
                          nullptr);
  hwnd = MakeOwned(0);
  ShowWindow(owner, SW_SHOWNOACTIVATE);
  ShowWindow(hwnd, SW_SHOWNA);
  Pump();
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), hwnd);
  g_shadow = hwnd;
  SetWindowPos(owner, nullptr, 110, 100, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].hwnd, owner);
  EXPECT_EQ(changes[0].x, 110);
  EXPECT_EQ(changes[0].y, 100);
  EXPECT_EQ(changes[0].cx, 200);
  EXPECT_EQ(changes[0].cy, 100);
  EXPECT_TRUE(changes[0].flags & SWP_NOZORDER);
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), owner);
  // A call that changes nothing tells nothing.
  SetWindowPos(owner, nullptr, 110, 100, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(changes.size(), 1u);
  g_shadow = nullptr;
  g_changes = nullptr;
}
