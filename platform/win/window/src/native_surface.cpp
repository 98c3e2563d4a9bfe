// Native sub-windows over child windows (see win/native_surface.h).
#include "win/native_surface.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <map>

#include "window_internal.h"

namespace win {
namespace {

// How often a sub-window follows its child's place (moves of the child are rare: the
// player window lays its video area out on resizes).
constexpr int kFollowMs = 30;

class NativeSurface : public QWidget {
 public:
  NativeSurface(HWND child, QWidget* host) : QWidget(host), child_(child) {
    setAttribute(Qt::WA_NativeWindow, true);
    setAttribute(Qt::WA_DontCreateNativeAncestors, true);
    // The other program draws into this window directly: Qt never paints it.
    setAttribute(Qt::WA_PaintOnScreen, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMouseTracking(true);
    connect(&follow_, &QTimer::timeout, this, [this] { Follow(); });
    follow_.start(kFollowMs);
    Follow();
  }
  HWND child() const { return child_; }

  // Takes the child's place in the top-level widget; ends itself with the child.
  void Follow() {
    auto w = wnd::Get(child_);
    if (!w) {
      deleteLater();
      return;
    }
    QRect place;
    bool shown = false;
    {
      std::lock_guard<std::recursive_mutex> lock(wnd::Lock());
      place = QRect(wnd::OriginInTop(*w) - wnd::FrameOffset(*w), w->rect.size());
      shown = wnd::Visible(child_);
    }
    if (geometry() != place) setGeometry(place);
    if (isVisible() != shown) setVisible(shown);
  }

 protected:
  QPaintEngine* paintEngine() const override { return nullptr; }
  void paintEvent(QPaintEvent*) override {}
  void mouseMoveEvent(QMouseEvent* e) override { Forward(e); }
  void mousePressEvent(QMouseEvent* e) override { Forward(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Forward(e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Forward(e); }
  void wheelEvent(QWheelEvent* e) override {
    QWidget* host = parentWidget();
    if (host == nullptr) return;
    QWheelEvent moved(e->position() + QPointF(pos()), e->globalPosition(), e->pixelDelta(), e->angleDelta(),
                      e->buttons(), e->modifiers(), e->phase(), e->inverted());
    QApplication::sendEvent(host, &moved);
  }

 private:
  // The top-level widget turns the mouse into messages for the window under it, which is
  // the child: the sub-window only lies over it.
  void Forward(QMouseEvent* e) {
    QWidget* host = parentWidget();
    if (host == nullptr) return;
    QMouseEvent moved(e->type(), e->position() + QPointF(pos()), e->scenePosition() + QPointF(pos()),
                      e->globalPosition(), e->button(), e->buttons(), e->modifiers());
    QApplication::sendEvent(host, &moved);
  }

  HWND child_;
  QTimer follow_;
};

std::map<HWND, QPointer<NativeSurface>>& Surfaces() {
  static std::map<HWND, QPointer<NativeSurface>> surfaces;  // GUI thread only
  return surfaces;
}

}  // namespace

uintptr_t NativeWindowId(HWND hwnd) {
  if (!wnd::OnGuiThread() || QGuiApplication::platformName() == QLatin1String("offscreen")) return 0;
  auto w = wnd::Get(hwnd);
  if (!w) return 0;
  const HWND top = wnd::TopLevel(hwnd);
  auto t = wnd::Get(top);
  if (!t || !t->widget) return 0;
  if (hwnd == top) return static_cast<uintptr_t>(t->widget->winId());
  auto& surfaces = Surfaces();
  QPointer<NativeSurface>& surface = surfaces[hwnd];
  if (surface && surface->parentWidget() != t->widget.data()) {
    surface->deleteLater();
    surface = nullptr;
  }
  if (!surface) surface = new NativeSurface(hwnd, t->widget);
  // Forget the entries whose sub-window has gone.
  for (auto it = surfaces.begin(); it != surfaces.end();) it = it->second ? std::next(it) : surfaces.erase(it);
  return static_cast<uintptr_t>(surface->winId());
}

}  // namespace win
