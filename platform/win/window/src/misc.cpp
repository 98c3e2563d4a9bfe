// Screen, work area and monitors; system metrics; cursors, icons and image files;
// the tooltip window class.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QToolTip>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <set>


#include "picture_file.h"
#include "win/error.h"
#include "win/tooltip_anchor.h"
#include "window_internal.h"

namespace {
// The last error LoadCursorW, LoadIconW and LoadImageW set when an identifier or name leads to no
// resource.
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND_VALUE = 1814;
}

// Completes the handle's type; no object of it is made here. A monitor handle is a screen's
// position plus one cast to a pointer, so it must never be dereferenced.
struct HMONITOR__ {};

namespace win::wnd {
namespace {

// Stands behind both HICON and HCURSOR. Deriving from HICON__ lets AsIcon cast a handle back once
// the set of live icons has confirmed it. A system cursor carries only a shape and a null image;
// the others carry pixels.
struct Icon : HICON__ {
  QImage image;  // premultiplied 32-bit
  int shape = -1;  // >= 0: a system cursor (Qt::CursorShape)
  QPoint hotspot;
  // Set on handles that are kept and handed out again: system cursors, LoadIconW's results and the
  // built-in application icon. DestroyIcon reports success for them but leaves them alive.
  bool system = false;
};

// Guards the set, not the icons in it. AsIcon's pointer is used after the lock is released, so an
// icon must not be destroyed while another call still works with it.
std::mutex g_iconMu;
// Allocated once and never freed, so the set still exists while other static objects are destroyed
// at exit.
std::set<const void*>& Icons() {
  static auto* s = new std::set<const void*>();
  return *s;
}
// Looks the address up before casting, so a null or foreign handle gives nullptr instead of being
// dereferenced. The set stores the Icon's address but is asked with the HICON__ one; the two agree
// because HICON__ is the sole, first base.
Icon* AsIcon(HICON h) {
  std::lock_guard<std::mutex> lock(g_iconMu);
  return Icons().count(h) != 0 ? static_cast<Icon*>(h) : nullptr;
}
// The icon enters the set still blank. Callers fill in its fields before they give out the handle.
Icon* NewIcon() {
  auto* i = new Icon();
  std::lock_guard<std::mutex> lock(g_iconMu);
  Icons().insert(i);
  return i;
}

HCURSOR g_cursor = nullptr;

// The application object has to exist before Qt can list screens. Monitor handles are positions in
// this list, so MonitorHandle and ScreenOf depend on its order.
QList<QScreen*> Screens() {
  win::gdi::EnsureGuiApp();
  return QGuiApplication::screens();
}

// QRect::right() is the last column inside the rectangle, while a RECT's right edge lies one past
// it. A screen at 0 with width 1920 has right() 1919 but needs 1920 here, hence the sum with the
// width.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

HCURSOR ArrowCursor() { return LoadCursorW(nullptr, IDC_ARROW); }

// A handle that is not in the set, null included, becomes the arrow. The shape is tested before
// the pixels because a system cursor has no image to build a pixmap from.
QCursor QtCursor(HCURSOR cursor) {
  Icon* i = AsIcon(cursor);
  if (i == nullptr) return QCursor(Qt::ArrowCursor);
  if (i->shape >= 0) return QCursor(static_cast<Qt::CursorShape>(i->shape));
  return QCursor(QPixmap::fromImage(i->image), i->hotspot.x(), i->hotspot.y());
}

// Gives a null image for an unknown handle and also for a system cursor, which has a shape but no
// pixels.
QImage IconImage(HICON icon) {
  Icon* i = AsIcon(icon);
  return i != nullptr ? i->image : QImage();
}

}  // namespace win::wnd

using namespace win::wnd;

// ---- cursors and icons ---------------------------------------------------------------------------

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
  // The name is used as a number and never read as text, so a pointer to a real string simply
  // matches no row of the table.
  const auto id = reinterpret_cast<ULONG_PTR>(name);
  static const struct {
    ULONG_PTR id;
    Qt::CursorShape shape;
  } kCursors[] = {{32512, Qt::ArrowCursor},    {32513, Qt::IBeamCursor},   {32514, Qt::WaitCursor},
                  {32515, Qt::CrossCursor},    {32642, Qt::SizeFDiagCursor}, {32643, Qt::SizeBDiagCursor},
                  {32644, Qt::SizeHorCursor},  {32645, Qt::SizeVerCursor}, {32646, Qt::SizeAllCursor},
                  {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor}};
  // One icon per identifier for the life of the process. Repeated loads return the same handle,
  // which lets SetCursor recognise an unchanged cursor by comparing handles.
  static std::map<ULONG_PTR, HCURSOR> cache;
  static std::mutex m;
  for (const auto& c : kCursors) {
    if (c.id != id) continue;
    std::lock_guard<std::mutex> lock(m);
    // Indexing creates a null slot on first use, and the reference writes straight into the map.
    // Making the icon under the lock keeps two threads from creating two handles for one
    // identifier.
    auto& slot = cache[id];
    if (slot == nullptr) {
      Icon* i = NewIcon();
      i->shape = c.shape;
      i->system = true;
      slot = i;
    }
    return slot;
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND_VALUE);
  return nullptr;
}

namespace {

// An entry holds the caller's pointer and size and no copy of the bytes, so the data must stay in
// place for as long as it is registered.
struct IconResource {
  const void* data = nullptr;
  size_t size = 0;
  HICON shared = nullptr;  // what LoadIconW hands out, made on first use
};
std::mutex g_iconResourceMu;
std::map<ULONG_PTR, IconResource>& IconResources() {
  static auto* m = new std::map<ULONG_PTR, IconResource>();
  return *m;
}

// The picture registered under the identifier, at its own size when cx and cy are 0.
QImage IconResourceImage(ULONG_PTR id, int cx, int cy) {
  const void* data = nullptr;
  size_t size = 0;
  {
    // Pointer and size are taken out under the lock and the decoding runs without it, so a slow
    // picture does not hold up other lookups.
    std::lock_guard<std::mutex> lock(g_iconResourceMu);
    auto it = IconResources().find(id);
    if (it == IconResources().end()) return QImage();
    data = it->second.data;
    size = it->second.size;
  }
  win::gdi::EnsureGuiApp();
  QImage img = QImage::fromData(static_cast<const uchar*>(data), static_cast<int>(size));
  if (img.isNull()) return img;
  // GetIconInfo reads an icon's scan lines as QRgb, so the pixels must be 32-bit whatever format
  // the file had.
  img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Each side is handled on its own and a side of 0 keeps the picture's size, not its proportions:
  // a 48 by 48 picture asked for with cx 16 and cy 0 becomes 16 by 48.
  if ((cx > 0 || cy > 0) && (cx != img.width() || cy != img.height()))
    img = img.scaled(cx > 0 ? cx : img.width(), cy > 0 ? cy : img.height(), Qt::IgnoreAspectRatio,
                     Qt::SmoothTransformation);
  return img;
}

}  // namespace

namespace win {
// Null data or a zero size removes the entry. Registering an identifier again also resets the
// shared handle, so the next LoadIconW decodes the new bytes, while handles already given out stay
// alive.
void RegisterIconResource(WORD id, const void* data, size_t size) {
  std::lock_guard<std::mutex> lock(g_iconResourceMu);
  if (data == nullptr || size == 0) IconResources().erase(id);
  else IconResources()[id] = IconResource{data, size, nullptr};
}
}  // namespace win

HICON LoadIconW(HINSTANCE, LPCWSTR name) {
  const auto id = reinterpret_cast<ULONG_PTR>(name);
  // 32512 is answered with the built-in picture below, even if something is registered under that
  // number.
  if (id != 32512) {
    // A program's own icon: one shared icon per identifier, as the system keeps them.
    {
      // This lock must end before IconResourceImage is called: that function takes the same mutex,
      // which is not recursive, and would deadlock.
      std::lock_guard<std::mutex> lock(g_iconResourceMu);
      auto it = IconResources().find(id);
      if (it == IconResources().end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND_VALUE);
        return nullptr;
      }
      if (it->second.shared != nullptr) return it->second.shared;
    }
    QImage img = IconResourceImage(id, 0, 0);
    if (img.isNull()) return nullptr;
    Icon* i = NewIcon();
    i->image = img;
    i->system = true;
    std::lock_guard<std::mutex> lock(g_iconResourceMu);
    // Another thread may have filled the slot while this one was decoding. The first handle stored
    // wins, so both callers get the same one.
    IconResource& slot = IconResources()[id];
    if (slot.shared == nullptr) slot.shared = i;
    return slot.shared;
  }
  // Built once, on the first call; the language makes the initialisation of a local static safe
  // between threads. The picture is a plain filled square of 32 by 32.
  static HICON app = [] {
    Icon* i = NewIcon();
    i->image = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
    i->image.fill(QColor(40, 110, 200));
    i->system = true;
    return static_cast<HICON>(i);
  }();
  return app;
}

// The widget is touched only when the handle differs from the last one. The new handle is stored
// first, so code that runs during ApplyWidgetCursor already sees it through GetCursor.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = g_cursor;
  g_cursor = cursor;
  if (cursor != old) ApplyWidgetCursor(cursor);
  return old;
}

HCURSOR GetCursor() { return g_cursor; }

// Builds an icon that is independent of the bitmaps passed in. One of the two is enough; with
// neither there is nothing to take a size from. fIcon is not looked at, so the hotspot is kept for
// icons as well as cursors.
HICON CreateIconIndirect(ICONINFO* info) {
  if (info == nullptr) return nullptr;
  auto* color = win::gdi::AsBitmap(info->hbmColor);
  auto* mask = win::gdi::AsBitmap(info->hbmMask);
  if (color == nullptr && mask == nullptr) return nullptr;
  Icon* i = NewIcon();
  if (color != nullptr) {
    // copy() detaches the pixels, so drawing into the caller's bitmap later, or deleting it, does
    // not change the icon.
    i->image = color->image.copy();
    // One pixel with a non-zero alpha is enough to treat the colour bitmap as carrying its own
    // transparency, and the mask is then ignored. The loop condition and the break together end
    // the scan at that pixel.
    bool anyAlpha = false;
    for (int y = 0; y < i->image.height() && !anyAlpha; ++y)
      for (int x = 0; x < i->image.width(); ++x)
        if (qAlpha(reinterpret_cast<const QRgb*>(i->image.constScanLine(y))[x]) != 0) {
          anyAlpha = true;
          break;
        }
    // Without alpha the AND mask decides: set mask bits are transparent.
    if (!anyAlpha) {
      for (int y = 0; y < i->image.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(i->image.scanLine(y));
        for (int x = 0; x < i->image.width(); ++x) {
          // A pixel outside a smaller mask, or with no mask at all, counts as opaque. Under a
          // white mask pixel the result is 0; under a black one 0x00204060 becomes 0xFF204060.
          const bool transparent = mask != nullptr && y < mask->height && x < mask->width &&
                                   (reinterpret_cast<const QRgb*>(mask->image.constScanLine(y))[x] & 0xFFFFFF) != 0;
          px[x] = transparent ? 0 : (px[x] | 0xFF000000u);
        }
      }
    }
  } else {
    // A mask on its own holds two pictures stacked one above the other, so the icon has half its
    // height: a 32 by 64 mask gives a 32 by 32 icon. The fill is needed because QImage leaves new
    // pixels uninitialised.
    i->image = QImage(mask->width, mask->height / 2, QImage::Format_ARGB32_Premultiplied);
    i->image.fill(0);
  }
  i->hotspot = QPoint(static_cast<int>(info->xHotspot), static_cast<int>(info->yHotspot));
  return i;
}

// Creates two new bitmaps on each successful call; they belong to the caller, who must delete
// them.
BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  Icon* i = AsIcon(icon);
  if (i == nullptr || info == nullptr) return FALSE;
  // A system cursor has no image, so a blank 32 by 32 one takes its place. It is cleared below
  // because new QImage pixels are uninitialised.
  QImage img = i->image.isNull() ? QImage(32, 32, QImage::Format_ARGB32_Premultiplied) : i->image;
  if (i->image.isNull()) img.fill(0);
  HBITMAP color = CreateBitmap(img.width(), img.height(), 1, 32, nullptr);
  // The mask is made 32-bit like the colour bitmap, so both can be written through QRgb pointers
  // in one loop.
  HBITMAP mask = CreateBitmap(img.width(), img.height(), 1, 32, nullptr);
  auto* cb = win::gdi::AsBitmap(color);
  auto* mb = win::gdi::AsBitmap(mask);
  for (int y = 0; y < img.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    auto* c = reinterpret_cast<QRgb*>(cb->image.scanLine(y));
    auto* m = reinterpret_cast<QRgb*>(mb->image.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      c[x] = src[x];
      // Only alpha 0 counts as transparent and becomes white; a half-transparent pixel of alpha
      // 128 gets black, as an opaque one does. CreateIconIndirect reads masks by the same rule.
      m[x] = qAlpha(src[x]) == 0 ? 0xFFFFFFFFu : 0xFF000000u;
    }
  }
  *info = ICONINFO{i->shape < 0, static_cast<DWORD>(i->hotspot.x()), static_cast<DWORD>(i->hotspot.y()), mask, color};
  return TRUE;
}

BOOL DestroyIcon(HICON icon) {
  Icon* i = AsIcon(icon);
  if (i == nullptr) return FALSE;
  // Shared handles sit in caches that hand them out again, so they are left alone and the call
  // still succeeds.
  if (i->system) return TRUE;
  {
    // The entry leaves the set before the memory is freed; in the other order AsIcon could return
    // a pointer to a deleted icon.
    std::lock_guard<std::mutex> lock(g_iconMu);
    Icons().erase(i);
  }
  delete i;
  return TRUE;
}

// The animation step, the background brush and the drawing flags are not used. A device context
// that has no painter counts as drawn, not as a failure.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int w, int h, UINT, HBRUSH, UINT) {
  Icon* i = AsIcon(icon);
  auto* dc = win::gdi::AsDc(hdc);
  if (i == nullptr || dc == nullptr) return FALSE;
  QPainter* p = win::gdi::Paint(dc);
  if (p == nullptr) return TRUE;
  // A width or height of 0 takes that side from the image, independently of the other.
  if (w == 0) w = i->image.width();
  if (h == 0) h = i->image.height();
  p->setRenderHint(QPainter::SmoothPixmapTransform, true);
  p->drawImage(QRect(x, y, w, h), i->image);
  return TRUE;
}

namespace win {
// Decodes an image file (BMP, PNG, JPEG, GIF, ICO, SVG) into 32-bit premultiplied pixels.
QImage DecodeImageFile(const std::wstring& path) {
  win::gdi::EnsureGuiApp();
  const QString file = QString::fromStdWString(path);
  // SVG files go to picture_file's own reader and do not pass through QImageReader.
  if (win::picture_file::IsSvg(file)) return win::picture_file::Read(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImageReader reader(file);
  // Pixels come out as the file stores them; a JPEG's orientation mark is not applied.
  reader.setAutoTransform(false);
  QImage img = reader.read();
  if (img.isNull()) return img;
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
}  // namespace win

HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  // Values below 0x10000 are identifiers, the way MAKEINTRESOURCE forms them, and not addresses.
  // They have to be sorted out first, because DecodeImageFile reads the name as a string.
  if (reinterpret_cast<ULONG_PTR>(name) < 0x10000) {
    if (type == IMAGE_CURSOR) return LoadCursorW(nullptr, name);
    if (type == IMAGE_ICON) {
      // A program's own icon at the size asked for, the caller's to destroy.
      QImage img = IconResourceImage(reinterpret_cast<ULONG_PTR>(name), cx, cy);
      // With nothing usable registered, LoadIconW supplies the built-in icon for 32512 or sets the
      // last error. What it returns is shared, so a caller's DestroyIcon leaves it in place.
      if (img.isNull()) return LoadIconW(nullptr, name);
      Icon* i = NewIcon();
      i->image = img;
      return static_cast<HICON>(i);
    }
    return nullptr;
  }
  if (!(flags & LR_LOADFROMFILE)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND_VALUE);
    return nullptr;
  }
  QImage img = win::DecodeImageFile(name);
  if (img.isNull()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // The size rule is that of IconResourceImage: a 64 by 32 file loaded with cx 0 and cy 16 becomes
  // 64 by 16.
  if ((cx > 0 || cy > 0) && (cx != img.width() || cy != img.height())) {
    img = img.scaled(cx > 0 ? cx : img.width(), cy > 0 ? cy : img.height(), Qt::IgnoreAspectRatio,
                     Qt::SmoothTransformation);
  }
  if (type == IMAGE_BITMAP) {
    auto* b = win::gdi::NewBitmapOf(img);
    if (b == nullptr) return nullptr;
    b->dibSection = (flags & LR_CREATEDIBSECTION) != 0;
    return static_cast<HBITMAP>(b);
  }
  // Types other than IMAGE_BITMAP end here. The system flag stays false, so DestroyIcon really
  // frees this one.
  Icon* i = NewIcon();
  i->image = img;
  return static_cast<HICON>(i);
}

// ---- screen and monitors ---------------------------------------------------------------------------

int GetSystemMetrics(int index) {
  auto screens = Screens();
  QScreen* primary = screens.isEmpty() ? nullptr : QGuiApplication::primaryScreen();
  // Without a screen the metrics fall back to a desktop of 1024 by 768.
  const QRect g = primary != nullptr ? primary->geometry() : QRect(0, 0, 1024, 768);
  QRect virt;
  // Uniting with an empty rectangle yields the other one, so this grows into the box around all
  // screens. With 1920 by 1080 at (0, 0) and 1280 by 1024 at (-1280, 0) it starts at x -1280 and
  // is 3200 by 1080.
  for (QScreen* s : screens) virt |= s->geometry();
  switch (index) {
    case SM_CXSCREEN: return g.width();
    case SM_CYSCREEN: return g.height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_XVIRTUALSCREEN: return virt.x();
    case SM_YVIRTUALSCREEN: return virt.y();
    case SM_CXVIRTUALSCREEN: return virt.width();
    case SM_CYVIRTUALSCREEN: return virt.height();
    case SM_CMONITORS: return static_cast<int>(screens.size());
    default: return 0;
  }
}

UINT GetDoubleClickTime() { return 500; }

// The added one keeps the first screen from getting a null handle: position 0 becomes 1. A handle
// names a place in the list, so it can mean another screen after the list changes.
static HMONITOR MonitorHandle(int index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1)); }

static QScreen* ScreenOf(HMONITOR m) {
  auto screens = Screens();
  // Undoes MonitorHandle. A null handle gives -1, and the range check turns it away together with
  // positions beyond the current list.
  const auto i = static_cast<qsizetype>(reinterpret_cast<uintptr_t>(m)) - 1;
  return i >= 0 && i < screens.size() ? screens[i] : nullptr;
}

// Picks the screen that shares the largest area with the rectangle. The flags matter only when no
// screen is touched.
static HMONITOR MonitorFor(const QRect& r, DWORD flags) {
  auto screens = Screens();
  int best = -1;
  long long bestArea = 0;
  for (int i = 0; i < screens.size(); ++i) {
    const QRect x = screens[i]->geometry() & r;
    const long long area = static_cast<long long>(x.width()) * x.height();
    // An overlap of 500 by 100 beats one of 300 by 100, and a tie stays with the earlier screen.
    // The second condition serves rectangles without area: the screen holding their corner is
    // taken with area 0, so a later real overlap still replaces it.
    if (area > bestArea || (best < 0 && screens[i]->geometry().contains(r.topLeft()))) {
      best = i;
      bestArea = area;
    }
  }
  if (best >= 0) return MonitorHandle(best);
  if (flags == MONITOR_DEFAULTTONULL || screens.isEmpty()) return nullptr;
  if (flags == MONITOR_DEFAULTTONEAREST) {
    // -1 means no screen measured yet. Squared distances are enough for comparing, and they need
    // 64 bits: 50000 squared is 2.5 billion, more than an int holds.
    long long nearest = -1;
    for (int i = 0; i < screens.size(); ++i) {
      const QPoint d = screens[i]->geometry().center() - r.center();
      const long long dist = static_cast<long long>(d.x()) * d.x() + static_cast<long long>(d.y()) * d.y();
      if (nearest < 0 || dist < nearest) {
        nearest = dist;
        best = i;
      }
    }
    return MonitorHandle(best);
  }
  // What remains is the request for the primary screen. If it is not in the list, indexOf's -1
  // turns into a null handle.
  return MonitorHandle(static_cast<int>(screens.indexOf(QGuiApplication::primaryScreen())));
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) { return MonitorFor(QRect(pt.x, pt.y, 1, 1), flags); }
HMONITOR MonitorFromRect(const RECT* rc, DWORD flags) {
  if (rc == nullptr) return nullptr;
  // QRect takes its second corner as a point inside, so one is subtracted: a RECT from 0 to 100
  // becomes columns 0 to 99, which is a width of 100.
  return MonitorFor(QRect(QPoint(rc->left, rc->top), QPoint(rc->right - 1, rc->bottom - 1)), flags);
}
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  // For a window without a rectangle the pixel at the origin is used, unless the caller asked for
  // null.
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFor(QRect(0, 0, 1, 1), flags);
  // A window without width or height is widened to one pixel, so that it has an area to compare.
  if (r.right <= r.left) r.right = r.left + 1;
  if (r.bottom <= r.top) r.bottom = r.top + 1;
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  QScreen* s = ScreenOf(monitor);
  if (s == nullptr || info == nullptr) return FALSE;
  info->rcMonitor = ToRect(s->geometry());
  info->rcWork = ToRect(s->availableGeometry());
  info->dwFlags = s == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
  // The caller must set cbSize beforehand. It tells whether the larger structure was passed and
  // the device name may be written behind the basic fields.
  if (info->cbSize >= sizeof(MONITORINFOEXW)) {
    auto* ex = static_cast<MONITORINFOEXW*>(info);
    const std::wstring name = L"\\\\.\\DISPLAY" + std::to_wstring(reinterpret_cast<uintptr_t>(monitor));
    // wcsncpy adds no terminator when the name fills the buffer, so the last character is set by
    // hand. The number in the name is the handle's value, which makes the first screen
    // \\.\DISPLAY1.
    wcsncpy(ex->szDevice, name.c_str(), CCHDEVICENAME - 1);
    ex->szDevice[CCHDEVICENAME - 1] = 0;
  }
  return TRUE;
}

// No device context is used: the one passed in is ignored and the callback gets null. A callback
// returning zero ends the walk, and the function then returns FALSE.
BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
  if (proc == nullptr) return FALSE;
  auto screens = Screens();
  for (int i = 0; i < screens.size(); ++i) {
    RECT r = ToRect(screens[i]->geometry());
    // With a clip the callback receives only the shared part of the screen's rectangle, and
    // screens outside the clip are skipped.
    if (clip != nullptr) {
      RECT x;
      if (!IntersectRect(&x, &r, clip)) continue;
      r = x;
    }
    if (!proc(MonitorHandle(i), nullptr, &r, data)) return FALSE;
  }
  return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT, PVOID data, UINT) {
  if (action == SPI_GETWORKAREA && data != nullptr) {
    // Called for its side effect: it makes sure the application object exists before primaryScreen
    // is asked.
    auto screens = Screens();
    QScreen* s = QGuiApplication::primaryScreen();
    *static_cast<RECT*>(data) = s != nullptr ? ToRect(s->availableGeometry()) : RECT{0, 0, 1024, 768};
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// ---- tooltip windows -----------------------------------------------------------------------------

namespace {
// The state of one tooltip window, hung on the window's control pointer from WM_NCCREATE to
// WM_NCDESTROY. It has room for one tool, so adding another overwrites the first.
struct Tooltip {
  std::wstring text;
  // Switched by TTM_TRACKACTIVATE. The tip shows only while this and enabled are both true and the
  // text is not empty.
  bool active = false;
  // Switched by TTM_ACTIVATE, independently of active.
  bool enabled = true;
  int initialDelay = 500;
  int maxWidth = -1;
  RECT rect{};
  HWND tool = nullptr;  // the window whose client coordinates the rectangle is in
};
// The control pointer is cast without a check of its type, so the handle must be a tooltip's. An
// unknown window gives nullptr.
Tooltip* TipOf(HWND hwnd) {
  auto w = Get(hwnd);
  return w ? static_cast<Tooltip*>(w->control) : nullptr;
}
// Below the tool's rectangle, in screen coordinates. The rectangle is in the client
// coordinates of the tool's window, which for a tip made over a child window is not the
// tip's owner (always a top-level window).
POINT TipAnchor(HWND hwnd, const Tooltip* t) {
  // A rectangle {10, 20, 110, 40} gives (10, 40); with the window's client area starting at (300,
  // 200) on the screen, the tip goes to (310, 240).
  POINT at{t->rect.left, t->rect.bottom};
  // The owner stands in when no tool window was named or it has since been destroyed. With
  // neither, the coordinates are left unconverted.
  HWND base = t->tool != nullptr && IsWindow(t->tool) ? t->tool : GetWindow(hwnd, GW_OWNER);
  if (base != nullptr) ClientToScreen(base, &at);
  return at;
}
// Text, position and the decision to show are worked out here and copied into the lambda, so it
// never touches the Tooltip when it runs.
void ShowTip(HWND hwnd, Tooltip* t) {
  QString text = QString::fromStdWString(t->text);
  const POINT at = TipAnchor(hwnd, t);
  RunOnGui([text, at, show = t->active && t->enabled && !t->text.empty()] {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    if (show) QToolTip::showText(QPoint(at.x, at.y), text);
    else QToolTip::hideText();
  });
}
}  // namespace

// Creates, changes and frees the Tooltip. The messages that use its state check for null, since
// the control pointer is empty before WM_NCCREATE and after WM_NCDESTROY.
LRESULT win::wnd::TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Get(hwnd);
  if (!w) return 0;
  Tooltip* t = TipOf(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      w->control = new Tooltip();
      return TRUE;
    case WM_NCDESTROY:
      delete t;
      // Cleared so that TipOf gives nullptr instead of the freed object if the window is asked
      // again.
      w->control = nullptr;
      return 0;
    case TTM_ADDTOOLW:
    case TTM_SETTOOLINFOW:
    case TTM_UPDATETIPTEXTW: {
      const auto* ti = reinterpret_cast<const TOOLINFOW*>(lParam);
      if (t == nullptr || ti == nullptr) return FALSE;
      // Null or a number up to 0xFFFF is not the address of a string, so the present text stays.
      if (ti->lpszText != nullptr && reinterpret_cast<ULONG_PTR>(ti->lpszText) > 0xFFFF) t->text = ti->lpszText;
      // TTM_UPDATETIPTEXTW changes the text alone; rectangle and tool window remain as they were
      // added.
      if (msg != TTM_UPDATETIPTEXTW) {
        t->rect = ti->rect;
        t->tool = ti->hwnd;
      }
      if (t->active) ShowTip(hwnd, t);
      return TRUE;
    }
    case TTM_DELTOOLW:
      if (t != nullptr) t->text.clear();
      return 0;
    case TTM_ACTIVATE:
      if (t != nullptr) {
        t->enabled = wParam != 0;
        ShowTip(hwnd, t);
      }
      return 0;
    case TTM_TRACKACTIVATE:
      if (t != nullptr) {
        t->active = wParam != 0;
        ShowTip(hwnd, t);
      }
      return 0;
    case TTM_GETDELAYTIME:
      // Only the initial delay is stored. The other kinds are derived as ten times that, 5000 for
      // the default of 500.
      return t != nullptr ? (wParam == TTDT_INITIAL ? t->initialDelay : t->initialDelay * 10) : 0;
    case TTM_SETDELAYTIME:
      if (t != nullptr && (wParam == TTDT_INITIAL || wParam == TTDT_AUTOMATIC)) t->initialDelay = LOWORD(lParam);
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      if (t == nullptr) return -1;
      const int old = t->maxWidth;
      t->maxWidth = static_cast<int>(lParam);
      return old;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Uses the same calculation as ShowTip, so it gives the tip's place even on a platform where none
// is drawn.
POINT win::TooltipAnchor(HWND tooltip) {
  Tooltip* t = TipOf(tooltip);
  return t != nullptr ? TipAnchor(tooltip, t) : POINT{0, 0};
}

// Empty while the tip is inactive or disabled, the states in which ShowTip hides it.
std::wstring win::TooltipText(HWND tooltip) {
  Tooltip* t = TipOf(tooltip);
  return t != nullptr && t->active && t->enabled ? t->text : std::wstring();
}

BOOL MessageBeep(UINT) {
  RunOnGui([] { QApplication::beep(); });
  return TRUE;
}

// There is no animation: duration and direction are ignored and the window changes at once. Hiding
// passes on ShowWindow's answer, which is whether the window was visible before.
BOOL AnimateWindow(HWND hwnd, DWORD, DWORD flags) {
  if (!IsWindow(hwnd)) return FALSE;
  if (flags & AW_HIDE) return ShowWindow(hwnd, SW_HIDE) ? TRUE : FALSE;
  // Without AW_ACTIVATE the window appears without becoming the active one.
  ShowWindow(hwnd, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
  return TRUE;
}
