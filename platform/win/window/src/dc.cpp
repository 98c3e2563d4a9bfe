// Device contexts over QPainter: state, selection, clipping, blits and shapes.
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <functional>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "gdi_internal.h"
#include "win/error.h"

namespace win::gdi {
namespace {

// Guards DcSet. Being a function-local static, it is built on first use, so DCs can be created
// before other static objects of the program exist.
std::mutex& DcMutex() {
  static std::mutex m;
  return m;
}
// The set of live DC handles. It is allocated and never freed, so a DC call made during static
// destruction still finds a valid set.
std::unordered_set<const void*>& DcSet() {
  static auto* s = new std::unordered_set<const void*>();
  return *s;
}

// One open painter per thread: opening a QPainter is the expensive part of a draw
// call, so it stays open while the same DC keeps drawing.
struct PainterSlot {
  // The painter holds a valid setup for exactly this combination of DC, image and DC version.
  // Paint compares all three before it reuses the painter.
  Dc* dc = nullptr;
  QImage* target = nullptr;
  // The DC version whose clip and translation were last applied to the painter. A mismatch makes
  // Paint apply them again.
  unsigned version = 0;
  QPainter painter;
  // Closes the painter and forgets what it was set up for. It can be called when nothing is open.
  // It has to run before the target image is destroyed or unselected, because the painter keeps
  // pointing at that image.
  void End() {
    if (painter.isActive()) painter.end();
    dc = nullptr;
    target = nullptr;
    version = 0;
  }
  ~PainterSlot() { End(); }
};
// Each thread has its own slot, and the ReleasePainter overloads act on the slot of the calling
// thread alone.
thread_local PainterSlot t_slot;

// Builds a DC with the stock font, brush and pen already selected, so the first SelectObject of
// each kind has a valid old handle to return. The DC is registered once these are set; callers
// fill in the surface, bitmap and origin afterwards.
Dc* NewDc(DcKind kind) {
  auto* dc = new Dc();
  dc->kind = kind;
  dc->st.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  dc->st.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  dc->st.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  std::lock_guard<std::mutex> lock(DcMutex());
  DcSet().insert(dc);
  return dc;
}

}  // namespace

// Turns a handle into a Dc by looking up the pointer value, without dereferencing it. A deleted DC
// or some other pointer therefore yields null instead of a bad read. The lock covers the lookup
// only, so it does not keep the DC alive once this returns.
Dc* AsDc(HDC dc) {
  if (dc == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(DcMutex());
  return DcSet().count(dc) != 0 ? static_cast<Dc*>(dc) : nullptr;
}

// The image that drawing lands in: the selected bitmap for a memory DC, otherwise the attached
// surface. CreateDCW attaches no surface, and for a DC without one the result is null, which most
// drawing calls treat as success with nothing drawn.
QImage* Dc::Target() {
  if (kind == DcKind::Memory) return bitmap != nullptr ? &bitmap->image : nullptr;
  if (surface && !surface->image.isNull()) return &surface->image;
  return nullptr;
}

// Combines both clips in target pixel coordinates. baseClip is already in them, while st.clip is
// relative to the DC's origin and has to be moved: with origin (10, 20), a clip starting at (0, 0)
// starts at (10, 20) in the target. No value means unclipped, whereas an empty region means that
// nothing may be drawn.
std::optional<QRegion> Dc::SurfaceClip() const {
  std::optional<QRegion> r = baseClip;
  if (st.clip) {
    QRegion c = st.clip->translated(origin);
    r = r ? (*r & c) : c;
  }
  return r;
}

// The origin is the position of the DC's device point (0, 0) on the surface, and clip is given in
// surface coordinates. The DC shares ownership of the surface, so the image holder outlives a
// window that drops it first.
HDC NewWindowDc(HWND hwnd, std::shared_ptr<Surface> surface, QPoint origin, std::optional<QRegion> clip) {
  Dc* dc = NewDc(DcKind::Window);
  dc->hwnd = hwnd;
  dc->surface = std::move(surface);
  dc->origin = origin;
  dc->baseClip = std::move(clip);
  return dc;
}

// Returns this thread's painter, set up for the DC, or null if there is nothing to draw on. Clip,
// translation, composition mode, opacity and the two render hints are put in order here. Pen and
// brush are not, so callers set those they use. The pointer is good until the next Paint for
// another DC or a ReleasePainter closes the slot.
QPainter* Paint(Dc* dc) {
  // The hook runs before the target is read, so a change it makes to the DC's surface or version
  // is picked up by this same call.
  if (dc->refresh) dc->refresh(dc);
  QImage* target = dc->Target();
  if (target == nullptr || target->isNull()) return nullptr;
  PainterSlot& s = t_slot;
  if (s.dc != dc || s.target != target || !s.painter.isActive()) {
    s.End();
    if (!s.painter.begin(target)) return nullptr;
    s.dc = dc;
    s.target = target;
  }
  if (s.version != dc->version) {
    // The clip is in target pixels, and QPainter interprets a clip region through its current
    // transform. So the transform is reset first and the translation is added after the clip; the
    // other way round would shift the clip by the offset.
    s.painter.resetTransform();
    auto clip = dc->SurfaceClip();
    if (clip) s.painter.setClipRegion(*clip);
    else s.painter.setClipping(false);
    s.painter.translate(dc->Offset());
    s.version = dc->version;
  }
  // GDI's drawing state, set only where it differs: every change of it makes the raster
  // engine recompute its pipeline, and a window's paint makes thousands of GDI calls.
  if (s.painter.compositionMode() != QPainter::CompositionMode_SourceOver)
    s.painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // AlphaBlend leaves its constant alpha set in the shared painter, and Ellipse, RoundRect and
  // HALFTONE blits leave render hints on. The next draw call must not inherit them.
  if (s.painter.opacity() != 1.0) s.painter.setOpacity(1.0);
  if (s.painter.renderHints() & (QPainter::Antialiasing | QPainter::SmoothPixmapTransform))
    s.painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform, false);
  return &s.painter;
}

// For code that is about to destroy or replace an image and does not know which DC draws on it.
// The pointer is compared, not read.
void ReleasePainter(const QImage* image) {
  if (t_slot.target == image) t_slot.End();
}

void ReleasePainter(Dc* dc) {
  if (t_slot.dc == dc) t_slot.End();
}

// Falls back to the stock GUI font when the selected handle no longer resolves, for example after
// the font was deleted while selected.
Font* CurrentFont(Dc* dc) {
  Font* f = AsFont(dc->st.font);
  return f != nullptr ? f : static_cast<Font*>(GetStockObject(DEFAULT_GUI_FONT));
}

// Resolves a brush to one solid colour, or to no value if it has none: a null brush, a pattern
// brush or an unknown handle. QtBrush then tells these cases apart.
std::optional<QColor> BrushColor(Dc* dc, HBRUSH brush) {
  Brush* b = nullptr;
  const auto idx = reinterpret_cast<uintptr_t>(brush);
  // GDI lets callers pass a system colour index plus one in place of a brush handle, so small
  // values are handled before any object lookup. COLOR_WINDOW is 5 and arrives as 6, which gives
  // GetSysColor(5). Zero is left out because it is the null handle.
  if (idx > 0 && idx <= 31) return ToColor(GetSysColor(static_cast<int>(idx - 1)));  // COLOR_x + 1
  b = AsBrush(brush);
  if (b == nullptr || b->style == BS_NULL || b->style == BS_PATTERN) return std::nullopt;
  // System colours and the DC brush colour are read at each use, so a later change shows up
  // without selecting the brush again.
  if (b->sysColor >= 0) return ToColor(GetSysColor(b->sysColor));
  if (b->dcBrush) return ToColor(dc->st.dcBrush);
  return ToColor(b->color);
}

// Solid colours come first, then patterns. What remains becomes Qt::NoBrush, which callers test
// for to skip painting.
QBrush QtBrush(Dc* dc, HBRUSH brush) {
  if (auto c = BrushColor(dc, brush)) return QBrush(*c);
  Brush* b = AsBrush(brush);
  if (b != nullptr && b->style == BS_PATTERN && !b->pattern.isNull()) return QBrush(b->pattern);
  return QBrush(Qt::NoBrush);
}

static QPen QtPen(Dc* dc) {
  Pen* p = AsPen(dc->st.pen);
  // A pen that does not resolve draws nothing, just like PS_NULL.
  if (p == nullptr || p->style == PS_NULL) return QPen(Qt::NoPen);
  QPen pen(ToColor(p->dcPen ? dc->st.dcPen : p->color));
  pen.setWidth(p->width);
  // Styles other than PS_DASH and PS_DOT are drawn as solid lines.
  pen.setStyle(p->style == PS_DASH ? Qt::DashLine : p->style == PS_DOT ? Qt::DotLine : Qt::SolidLine);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

}  // namespace win::gdi

using namespace win::gdi;

// ---- DC lifetime -------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC) {
  win::gdi::EnsureGuiApp();
  Dc* dc = NewDc(DcKind::Memory);
  // A memory DC starts with a 1x1 monochrome bitmap selected.
  Bitmap* one = NewBitmap(1, 1);
  // The link is set by hand on both sides, as SelectObject would do. defaultBitmap additionally
  // records that the DC owns this bitmap and has to delete it, even if another one is selected by
  // then.
  one->selectedInto = dc;
  dc->bitmap = one;
  dc->defaultBitmap = one;
  return dc;
}

// Accepts a null driver or exactly "DISPLAY"; the comparison is case-sensitive. The remaining
// arguments are ignored.
HDC CreateDCW(LPCWSTR driver, LPCWSTR, LPCWSTR, const void*) {
  if (driver != nullptr && std::wcscmp(driver, L"DISPLAY") != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  win::gdi::EnsureGuiApp();
  return NewDc(DcKind::Screen);
}

BOOL DeleteDC(HDC hdc) {
  Dc* dc = AsDc(hdc);
  if (dc == nullptr) return FALSE;
  // The painter may still be open on the DC's bitmap or surface, so it is closed before either can
  // go away. The DC then leaves the set before it is deleted, so AsDc stops returning it while its
  // memory is still valid.
  ReleasePainter(dc);
  {
    std::lock_guard<std::mutex> lock(DcMutex());
    DcSet().erase(dc);
  }
  // Unselecting first frees a caller's bitmap for use in another DC. It also means the default
  // bitmap is no longer marked as selected when DeleteObject receives it.
  if (dc->bitmap != nullptr) dc->bitmap->selectedInto = nullptr;
  if (dc->defaultBitmap != nullptr) DeleteObject(dc->defaultBitmap);
  delete dc;
  return TRUE;
}

// The DC is ignored, so even a null handle gets an answer. Resolution is fixed at 96 DPI, the size
// comes from the primary screen, and an index not listed here gives 0.
int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case HORZRES:
    case VERTRES: {
      win::gdi::EnsureGuiApp();
      QScreen* s = QGuiApplication::primaryScreen();
      if (s == nullptr) return 0;
      return index == HORZRES ? s->geometry().width() : s->geometry().height();
    }
    default: return 0;
  }
}

// Dispatches on the object's registered kind and returns the handle it replaced, so the caller can
// put it back later. Fonts, brushes and pens are read from the state at draw time and so need no
// Changed(); a new bitmap or clip does, because the open painter depends on it.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  Dc* dc = AsDc(hdc);
  auto kind = KindOf(obj);
  if (dc == nullptr || !kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (*kind) {
    case Kind::Font: {
      HGDIOBJ old = dc->st.font;
      dc->st.font = static_cast<HFONT>(obj);
      return old;
    }
    case Kind::Brush: {
      HGDIOBJ old = dc->st.brush;
      dc->st.brush = static_cast<HBRUSH>(obj);
      return old;
    }
    case Kind::Pen: {
      HGDIOBJ old = dc->st.pen;
      dc->st.pen = static_cast<HPEN>(obj);
      return old;
    }
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(obj);
      if (dc->kind != DcKind::Memory) return nullptr;
      // Selecting the current bitmap again must succeed. The test comes before the next one, which
      // would refuse it since its selectedInto is already this DC.
      if (b == dc->bitmap) return obj;
      if (b->selectedInto != nullptr) return nullptr;  // a bitmap lives in one DC at a time
      // The open painter may still be drawing on the old bitmap, which the caller is free to
      // delete as soon as it gets the handle back.
      ReleasePainter(dc);
      HGDIOBJ old = dc->bitmap;
      if (dc->bitmap != nullptr) dc->bitmap->selectedInto = nullptr;
      dc->bitmap = b;
      b->selectedInto = dc;
      dc->Changed();
      return old;
    }
    case Kind::Region: {
      // A region is copied into the clip and does not stay selected. The result is therefore the
      // region kind packed into a handle, not an old object, and must not be passed back to
      // SelectObject.
      int r = SelectClipRgn(hdc, static_cast<HRGN>(obj));
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
    }
    default:
      return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  Dc* dc = AsDc(hdc);
  if (dc == nullptr) return nullptr;
  switch (type) {
    case OBJ_FONT: return dc->st.font;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BITMAP: return dc->bitmap;
    default: return nullptr;
  }
}

// Returns the new stack depth, which doubles as the 1-based level that RestoreDC accepts. Only st
// is saved; the selected bitmap lies outside it and is unaffected by a restore.
int SaveDC(HDC hdc) {
  Dc* dc = AsDc(hdc);
  if (dc == nullptr) return 0;
  dc->saved.push_back(dc->st);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  Dc* dc = AsDc(hdc);
  if (dc == nullptr || dc->saved.empty()) return FALSE;
  const int n = static_cast<int>(dc->saved.size());
  // With three saved states, -1 gives index 2, the newest, and 1 gives index 0, the oldest. A
  // value of 0 gives -1 and is refused by the range check.
  const int index = saved < 0 ? n + saved : saved - 1;  // negative: relative to the top
  if (index < 0 || index >= n) return FALSE;
  dc->st = dc->saved[index];
  // Drops the restored level and all those above it, so each saved state can be restored once.
  dc->saved.resize(index);
  // The clip and both origins may differ now, so the painter has to be set up again.
  dc->Changed();
  return TRUE;
}

// Declares the local dc in the enclosing function and returns ret if the handle is not a live DC.
// It expands to two statements, needs a parameter named hdc, and must stand at function level
// rather than as the body of an unbraced if.
#define DC_OR(ret)        \
  Dc* dc = AsDc(hdc);     \
  if (dc == nullptr) return ret

// Like the other colour setters, keeps the low 24 bits, stores them and returns the previous
// colour. The version stays as it is because colours are read at draw time.
COLORREF SetTextColor(HDC hdc, COLORREF c) {
  DC_OR(CLR_INVALID);
  return std::exchange(dc->st.text, c & 0xFFFFFF);
}
COLORREF GetTextColor(HDC hdc) {
  DC_OR(CLR_INVALID);
  return dc->st.text;
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
  DC_OR(CLR_INVALID);
  return std::exchange(dc->st.bk, c & 0xFFFFFF);
}
COLORREF GetBkColor(HDC hdc) {
  DC_OR(CLR_INVALID);
  return dc->st.bk;
}
int SetBkMode(HDC hdc, int mode) {
  DC_OR(0);
  // An unknown mode leaves the current one in place; 0 is neither of the two valid modes, so it
  // can signal failure.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return std::exchange(dc->st.bkMode, mode);
}
int GetBkMode(HDC hdc) {
  DC_OR(0);
  return dc->st.bkMode;
}
// Takes effect only through a brush with the dcBrush flag; other brushes keep their own colour.
COLORREF SetDCBrushColor(HDC hdc, COLORREF c) {
  DC_OR(CLR_INVALID);
  return std::exchange(dc->st.dcBrush, c & 0xFFFFFF);
}
// The counterpart for pens that have the dcPen flag, read in QtPen.
COLORREF SetDCPenColor(HDC hdc, COLORREF c) {
  DC_OR(CLR_INVALID);
  return std::exchange(dc->st.dcPen, c & 0xFFFFFF);
}
UINT SetTextAlign(HDC hdc, UINT align) {
  DC_OR(0xFFFFFFFFu);
  return std::exchange(dc->st.textAlign, align);
}
// The mode is stored unchecked. HALFTONE is the one value that StretchCore looks at; it turns
// smooth scaling on.
int SetStretchBltMode(HDC hdc, int mode) {
  DC_OR(0);
  return std::exchange(dc->st.stretchMode, mode);
}

// Shared by the window and viewport origins, with the member pointer choosing the field. The old
// value is written out before the new one is stored, and Changed() makes Paint rebuild the
// translation.
static BOOL SetOrg(HDC hdc, QPoint DcState::*field, QPoint value, LPPOINT old) {
  DC_OR(FALSE);
  if (old != nullptr) *old = POINT{(dc->st.*field).x(), (dc->st.*field).y()};
  dc->st.*field = value;
  dc->Changed();
  return TRUE;
}
static BOOL GetOrg(HDC hdc, QPoint DcState::*field, LPPOINT org) {
  DC_OR(FALSE);
  if (org != nullptr) *org = POINT{(dc->st.*field).x(), (dc->st.*field).y()};
  return TRUE;
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) { return SetOrg(hdc, &DcState::windowOrg, {x, y}, old); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT org) { return GetOrg(hdc, &DcState::windowOrg, org); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return SetOrg(hdc, &DcState::viewportOrg, {x, y}, old);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT org) { return GetOrg(hdc, &DcState::viewportOrg, org); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  // The handle is checked here as well as in SetOrg, because the current origin is read from the
  // DC to work out the new one.
  DC_OR(FALSE);
  return SetOrg(hdc, &DcState::viewportOrg, dc->st.viewportOrg + QPoint(dx, dy), old);
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  DC_OR(FALSE);
  return SetOrg(hdc, &DcState::windowOrg, dc->st.windowOrg + QPoint(dx, dy), old);
}

// ---- clipping ----------------------------------------------------------------------------

static QRect DeviceBounds(Dc* dc) {
  // The drawable rectangle in device coordinates, that is, relative to the DC's origin. An
  // unclipped 100x50 target with origin (10, 20) gives a rectangle of that size starting at (-10,
  // -20). Without a target it is empty. Only the bounding box of baseClip counts here;
  // VisibleDevice applies its real shape.
  QImage* t = dc->Target();
  QRect r = t != nullptr ? t->rect() : QRect(0, 0, 0, 0);
  if (dc->baseClip) r &= dc->baseClip->boundingRect();
  return r.translated(-dc->origin);
}

static int RegionKind(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Leaves dst untouched when the mode is unknown. RGN_COPY takes a and ignores b, so b may be a
// placeholder then.
static int Combine(QRegion& dst, const QRegion& a, const QRegion& b, int mode) {
  switch (mode) {
    case RGN_AND: dst = a & b; break;
    case RGN_OR: dst = a | b; break;
    case RGN_XOR: dst = a ^ b; break;
    case RGN_DIFF: dst = a - b; break;
    case RGN_COPY: dst = a; break;
    default: return ERROR;
  }
  return RegionKind(dst);
}

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  DC_OR(ERROR);
  Region* rgn = AsRegion(hrgn);
  if (rgn == nullptr) {
    // Without a region, RGN_COPY removes the clip altogether; the other modes have nothing to
    // combine with and fail.
    if (mode != RGN_COPY) return ERROR;
    dc->st.clip.reset();
    dc->Changed();
    return RegionKind(QRegion(DeviceBounds(dc)));
  }
  // When no clip is set, the whole device area stands in for it, so that RGN_DIFF, for instance,
  // has something to subtract from.
  const QRegion current = dc->st.clip ? *dc->st.clip : QRegion(DeviceBounds(dc));
  QRegion result;
  if (mode == RGN_COPY) result = rgn->region;
  else if (Combine(result, current, rgn->region, mode) == ERROR) return ERROR;
  // The clip is a copy, so the caller may change or delete its region afterwards. It is stored
  // without being cut to the device bounds; the cut applies to the returned kind alone.
  dc->st.clip = result;
  dc->Changed();
  return RegionKind(result & QRegion(DeviceBounds(dc)));
}

int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

// What can really be seen in device coordinates: the target bounds, the exact shape of the base
// clip moved into device space, and the DC's own clip.
static QRegion VisibleDevice(Dc* dc) {
  QRegion r(DeviceBounds(dc));
  if (dc->baseClip) r &= dc->baseClip->translated(-dc->origin);
  if (dc->st.clip) r &= *dc->st.clip;
  return r;
}

int GetClipBox(HDC hdc, LPRECT rect) {
  DC_OR(ERROR);
  QRegion vis = VisibleDevice(dc);
  // Goes from device back to logical coordinates, the reverse of LogicalToDevice.
  QRect b = vis.boundingRect().translated(dc->st.windowOrg - dc->st.viewportOrg);
  if (rect != nullptr) {
    // QRect's right() and bottom() are the last pixels inside, while a RECT's edges lie just past
    // them, hence the + 1. A box from 0 with width 10 has right() 9 and is reported as 0..10.
    if (vis.isEmpty()) *rect = RECT{0, 0, 0, 0};
    else *rect = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  }
  return RegionKind(vis);
}

// Returns 1 with the clip copied into the region, 0 if no clip is set, in which case the region
// keeps its contents, and -1 for a bad handle. The copy is in device coordinates.
int GetClipRgn(HDC hdc, HRGN hrgn) {
  DC_OR(-1);
  Region* rgn = AsRegion(hrgn);
  if (rgn == nullptr) return -1;
  if (!dc->st.clip) return 0;
  rgn->region = *dc->st.clip;
  return 1;
}

static QRect LogicalToDevice(Dc* dc, int l, int t, int r, int b) {
  // This QRect constructor takes the last pixel inside, hence the - 1. Unlike RectOf, reversed
  // edges are not swapped and give an empty rectangle.
  QRect q(QPoint(l, t), QPoint(r - 1, b - 1));
  // With a window origin of 5 and a viewport origin of 20, logical x 10 becomes device x 25.
  return q.translated(dc->st.viewportOrg - dc->st.windowOrg);
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  DC_OR(ERROR);
  // As in ExtSelectClipRgn, a missing clip starts out as the full device area. From then on the DC
  // has an explicit clip, even if it turns out empty.
  QRegion cur = dc->st.clip ? *dc->st.clip : QRegion(DeviceBounds(dc));
  dc->st.clip = cur & QRegion(LogicalToDevice(dc, l, t, r, b));
  dc->Changed();
  return RegionKind(*dc->st.clip);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  DC_OR(ERROR);
  QRegion cur = dc->st.clip ? *dc->st.clip : QRegion(DeviceBounds(dc));
  dc->st.clip = cur - QRegion(LogicalToDevice(dc, l, t, r, b));
  dc->Changed();
  return RegionKind(*dc->st.clip);
}

BOOL PtVisible(HDC hdc, int x, int y) {
  DC_OR(FALSE);
  return VisibleDevice(dc).contains(QPoint(x, y) + dc->st.viewportOrg - dc->st.windowOrg) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rc) {
  DC_OR(FALSE);
  if (rc == nullptr) return FALSE;
  return VisibleDevice(dc).intersects(LogicalToDevice(dc, rc->left, rc->top, rc->right, rc->bottom)) ? TRUE
                                                                                                      : FALSE;
}

// ---- regions -----------------------------------------------------------------------------

static HRGN NewRegion(const QRegion& r) {
  // Register makes the region known as a handle, so AsRegion and KindOf can recognise it. The
  // caller owns it.
  auto* rgn = new Region();
  rgn->region = r;
  Register(rgn, Kind::Region);
  return rgn;
}

// Accepts edges in either order, as (10, 0, 0, 5) becomes 0..10 by 0..5. Right and bottom are
// exclusive, so their difference to left and top is the size.
static QRect RectOf(int l, int t, int r, int b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return QRect(l, t, r - l, b - t);
}

HRGN CreateRectRgn(int l, int t, int r, int b) { return NewRegion(QRegion(RectOf(l, t, r, b))); }
HRGN CreateRectRgnIndirect(const RECT* rc) {
  return rc == nullptr ? nullptr : CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

static QRegion PathRegion(const QPainterPath& path) {
  // Curves are flattened to a polygon and rounded to whole pixels, since QRegion works on
  // integers.
  return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  QPainterPath p;
  // GDI passes the full width and height of the corner ellipse, while Qt expects radii. Dividing
  // by 2.0 keeps the half for odd values: 5 gives 2.5.
  p.addRoundedRect(QRectF(RectOf(l, t, r, b)), w / 2.0, h / 2.0);
  return NewRegion(PathRegion(p));
}

HRGN CreateEllipticRgn(int l, int t, int r, int b) {
  QPainterPath p;
  p.addEllipse(QRectF(RectOf(l, t, r, b)));
  return NewRegion(PathRegion(p));
}

HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
  // Too few points still produce a valid handle, to an empty region, so the caller has an object
  // to delete in this case too.
  if (pts == nullptr || count < 2) return NewRegion(QRegion());
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
  return NewRegion(QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  Region* d = AsRegion(dst);
  Region* ra = AsRegion(a);
  Region* rb = AsRegion(b);
  // The second source may be missing for RGN_COPY only, as that mode does not use it.
  if (d == nullptr || ra == nullptr || (mode != RGN_COPY && rb == nullptr)) return ERROR;
  // The result is built in a separate region, so dst may be the same handle as a or b, and it
  // keeps its old contents if the mode is refused.
  QRegion out;
  int kind = Combine(out, ra->region, rb != nullptr ? rb->region : QRegion(), mode);
  if (kind != ERROR) d->region = out;
  return kind;
}

BOOL SetRectRgn(HRGN hrgn, int l, int t, int r, int b) {
  Region* rgn = AsRegion(hrgn);
  if (rgn == nullptr) return FALSE;
  rgn->region = QRegion(RectOf(l, t, r, b));
  return TRUE;
}

int OffsetRgn(HRGN hrgn, int dx, int dy) {
  Region* rgn = AsRegion(hrgn);
  if (rgn == nullptr) return ERROR;
  rgn->region.translate(dx, dy);
  return RegionKind(rgn->region);
}

int GetRgnBox(HRGN hrgn, LPRECT rc) {
  Region* rgn = AsRegion(hrgn);
  if (rgn == nullptr || rc == nullptr) return ERROR;
  QRect b = rgn->region.boundingRect();
  *rc = rgn->region.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  return RegionKind(rgn->region);
}

BOOL PtInRegion(HRGN hrgn, int x, int y) {
  Region* rgn = AsRegion(hrgn);
  return rgn != nullptr && rgn->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN hrgn, const RECT* rc) {
  Region* rgn = AsRegion(hrgn);
  if (rgn == nullptr || rc == nullptr) return FALSE;
  // Any overlap counts; the rectangle need not lie entirely inside the region.
  return rgn->region.intersects(RectOf(rc->left, rc->top, rc->right, rc->bottom)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  Region* ra = AsRegion(a);
  Region* rb = AsRegion(b);
  return ra != nullptr && rb != nullptr && ra->region == rb->region ? TRUE : FALSE;
}

// ---- shapes ------------------------------------------------------------------------------

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  DC_OR(0);
  if (rc == nullptr) return 0;
  QBrush b = QtBrush(dc, brush);
  // A real brush that paints nothing, such as a null brush, is a success, while a handle that
  // resolves to no brush is a failure.
  if (b.style() == Qt::NoBrush) return AsBrush(brush) != nullptr ? 1 : 0;
  QPainter* p = Paint(dc);
  // Having nothing to draw on is not reported as an error, and the shape functions below follow
  // the same rule.
  if (p == nullptr) return 1;
  QRect r = RectOf(rc->left, rc->top, rc->right, rc->bottom);
  if (b.style() == Qt::TexturePattern) {
    // Pattern brushes start at the DC's device origin (the window's client corner),
    // whatever the window and viewport origins are, as on Windows.
    const QPoint o = dc->st.windowOrg - dc->st.viewportOrg;
    // Qt anchors a pattern at logical (0, 0), so it is moved to the logical point that maps to
    // device (0, 0). With a viewport origin of 8 and a window origin of 0, that point is -8.
    b.setTransform(QTransform::fromTranslate(o.x(), o.y()));
  }
  // The Source mode replaces the pixels, alpha included, instead of blending over them.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->fillRect(r, b);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  DC_OR(0);
  if (rc == nullptr) return 0;
  QBrush b = QtBrush(dc, brush);
  QPainter* p = Paint(dc);
  if (p == nullptr || b.style() == Qt::NoBrush) return 1;
  QRect r = RectOf(rc->left, rc->top, rc->right, rc->bottom);
  if (r.isEmpty()) return 1;
  p->setCompositionMode(QPainter::CompositionMode_Source);
  // Four one-pixel strips just inside the rectangle. The corners are painted twice, which does no
  // harm because Source mode merely writes the same pixels again.
  p->fillRect(QRect(r.left(), r.top(), r.width(), 1), b);
  p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), b);
  p->fillRect(QRect(r.left(), r.top(), 1, r.height()), b);
  p->fillRect(QRect(r.right(), r.top(), 1, r.height()), b);
  return 1;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH brush) {
  DC_OR(FALSE);
  Region* rgn = AsRegion(hrgn);
  if (rgn == nullptr) return FALSE;
  QBrush b = QtBrush(dc, brush);
  QPainter* p = Paint(dc);
  if (p == nullptr || b.style() == Qt::NoBrush) return TRUE;
  p->setCompositionMode(QPainter::CompositionMode_Source);
  // Region rectangles do not overlap. They are logical coordinates, and the painter's translation
  // moves them into place.
  for (const QRect& r : rgn->region) p->fillRect(r, b);
  return TRUE;
}

// Outline shapes: GDI's rectangle covers left..right-1, the pen inside it.
static BOOL Shape(HDC hdc, int l, int t, int r, int b, const std::function<void(QPainter*, QRectF)>& draw) {
  DC_OR(FALSE);
  QPainter* p = Paint(dc);
  if (p == nullptr) return TRUE;
  QRect rect = RectOf(l, t, r, b);
  if (rect.isEmpty()) return TRUE;
  p->setBrush(QtBrush(dc, dc->st.brush));
  QPen pen = QtPen(dc);
  p->setPen(pen);
  // Qt centres the stroke on the outline, so the outline moves in by half the pen width. For a
  // 10x10 rectangle and a pen of width 2 it runs from 1 to 9, and the stroke then covers 0 to 10.
  // Without a pen the fill takes the whole rectangle.
  const qreal inset = pen.style() == Qt::NoPen ? 0.0 : pen.widthF() / 2.0;
  draw(p, QRectF(rect).adjusted(inset, inset, -inset, -inset));
  return TRUE;
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  return Shape(hdc, l, t, r, b, [](QPainter* p, QRectF rc) { p->drawRect(rc); });
}
BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  return Shape(hdc, l, t, r, b, [](QPainter* p, QRectF rc) {
    // Set after Shape has called Paint, which would clear it. The next Paint turns it off again.
    p->setRenderHint(QPainter::Antialiasing, true);
    p->drawEllipse(rc);
  });
}
BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h) {
  return Shape(hdc, l, t, r, b, [w, h](QPainter* p, QRectF rc) {
    p->setRenderHint(QPainter::Antialiasing, true);
    p->drawRoundedRect(rc, w / 2.0, h / 2.0);
  });
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
  DC_OR(FALSE);
  if (pts == nullptr || count < 2) return FALSE;
  QPainter* p = Paint(dc);
  if (p == nullptr) return TRUE;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
  // Brush and pen are set on every call because the painter is shared and may still hold those of
  // an earlier shape.
  p->setBrush(QtBrush(dc, dc->st.brush));
  p->setPen(QtPen(dc));
  p->drawPolygon(poly);
  return TRUE;
}

// One-pixel lines exclude their end point, as GDI's do.
static void Line(QPainter* p, QPoint a, QPoint b) {
  if (a == b) return;
  if (a.y() == b.y()) {
    // The end point is pulled back one pixel towards the start. A line from x 0 to 10 is passed on
    // as ending at 9, and one from 10 to 0 as ending at 1. Vertical lines below work alike, and
    // sloping ones are passed on unchanged.
    const int step = b.x() > a.x() ? -1 : 1;
    p->drawLine(a, QPoint(b.x() + step, b.y()));
  } else if (a.x() == b.x()) {
    const int step = b.y() > a.y() ? -1 : 1;
    p->drawLine(a, QPoint(b.x(), b.y() + step));
  } else {
    p->drawLine(a, b);
  }
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
  DC_OR(FALSE);
  if (pts == nullptr || count < 2) return FALSE;
  QPainter* p = Paint(dc);
  if (p == nullptr) return TRUE;
  p->setPen(QtPen(dc));
  // Each point that one segment leaves out is the start of the next, so the joints are covered.
  // The DC's current position is neither used nor moved.
  for (int i = 1; i < count; ++i) Line(p, QPoint(pts[i - 1].x, pts[i - 1].y), QPoint(pts[i].x, pts[i].y));
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  DC_OR(FALSE);
  if (old != nullptr) *old = POINT{dc->st.current.x(), dc->st.current.y()};
  // The position is kept in logical coordinates as part of the saved state. The painter does not
  // depend on it, so Changed() is not needed.
  dc->st.current = QPoint(x, y);
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DC_OR(FALSE);
  QPainter* p = Paint(dc);
  if (p != nullptr) {
    p->setPen(QtPen(dc));
    Line(p, dc->st.current, QPoint(x, y));
  }
  // The position advances even when nothing could be drawn, so a following LineTo starts from the
  // right point.
  dc->st.current = QPoint(x, y);
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
  DC_OR(FALSE);
  if (rc == nullptr) return FALSE;
  QPainter* p = Paint(dc);
  if (p == nullptr) return TRUE;
  QRect r = RectOf(rc->left, rc->top, rc->right, rc->bottom);
  // XOR with white inverts the colours, so drawing the same rectangle a second time removes it.
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  for (int x = r.left(); x <= r.right(); x += 2) {
    p->fillRect(QRect(x, r.top(), 1, 1), Qt::white);
    p->fillRect(QRect(x, r.bottom(), 1, 1), Qt::white);
  }
  // The rows above already handled the corners, so the sides start two pixels below the top and
  // stop before the bottom row. A pixel hit twice would flip back and disappear.
  for (int y = r.top() + 2; y < r.bottom(); y += 2) {
    p->fillRect(QRect(r.left(), y, 1, 1), Qt::white);
    p->fillRect(QRect(r.right(), y, 1, 1), Qt::white);
  }
  return TRUE;
}

// ---- pixels and DIB bits ---------------------------------------------------------------

COLORREF GetPixel(HDC hdc, int x, int y) {
  DC_OR(CLR_INVALID);
  // Reads the image directly, without going through Paint, so the refresh hook does not run and no
  // painter is opened.
  QImage* t = dc->Target();
  QPoint d = QPoint(x, y) + dc->Offset();
  // The bounds test must come before the raw indexing below, which does no checking of its own. A
  // point outside the image or the clip gives CLR_INVALID.
  if (t == nullptr || !t->rect().contains(d)) return CLR_INVALID;
  if (auto clip = dc->SurfaceClip(); clip && !clip->contains(d)) return CLR_INVALID;
  const QRgb px = reinterpret_cast<const QRgb*>(t->constScanLine(d.y()))[d.x()];
  // GDI reports the stored colour bytes; the alpha byte is not part of a COLORREF.
  return RGB(qRed(px), qGreen(px), qBlue(px));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DC_OR(CLR_INVALID);
  QImage* t = dc->Target();
  QPoint d = QPoint(x, y) + dc->Offset();
  if (t == nullptr || !t->rect().contains(d)) return CLR_INVALID;
  if (auto clip = dc->SurfaceClip(); clip && !clip->contains(d)) return CLR_INVALID;
  // qRgb sets the alpha byte to 255, so the written pixel is opaque whatever was there before.
  reinterpret_cast<QRgb*>(t->scanLine(d.y()))[d.x()] = qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
  return color & 0xFFFFFF;
}

// Copies rows between a bitmap and caller memory in the orientation the header asks for.
static int CopyDibRows(Bitmap* b, UINT start, UINT lines, uchar* out, const uchar* in, const BITMAPINFOHEADER& h) {
  const bool bottomUp = h.biHeight > 0;
  // The request is cut to the rows that exist: with height 10, start 8 and 5 lines, 2 rows are
  // copied. A start at or past the height leaves nothing and returns 0.
  const int rows = std::min<int>(static_cast<int>(lines), b->height - static_cast<int>(start));
  // There is no scaling or cropping, so the header's width has to match the bitmap's.
  if (rows <= 0 || h.biWidth != b->width) return 0;
  // Four bytes per pixel already meet the 4-byte row alignment of a DIB, so no padding is needed.
  const size_t stride = static_cast<size_t>(b->width) * 4;
  int copied = 0;
  for (int i = 0; i < rows; ++i) {
    // Scan line numbers count from the bottom for bottom-up DIBs.
    const int dibLine = static_cast<int>(start) + i;
    const int imageRow = bottomUp ? b->height - 1 - dibLine : dibLine;
    uchar* row = b->image.scanLine(imageRow);
    // Callers pass either out or in, and the one that is not null decides the direction of the
    // copy.
    if (out != nullptr) std::memcpy(out + static_cast<size_t>(i) * stride, row, stride);
    if (in != nullptr) std::memcpy(row, in + static_cast<size_t>(i) * stride, stride);
    ++copied;
  }
  return copied;
}

// Rows of a bitmap as 24-bit BGR DIB rows (each padded to 4 bytes), colours taken out of
// their premultiplied form; alpha is dropped as Windows drops it.
static int CopyDibRows24(Bitmap* b, UINT start, UINT lines, uchar* out, const BITMAPINFOHEADER& h) {
  const bool bottomUp = h.biHeight > 0;
  const int rows = std::min<int>(static_cast<int>(lines), b->height - static_cast<int>(start));
  if (rows <= 0 || h.biWidth != b->width) return 0;
  // Rounds the row up to whole 32-bit units: 5 pixels are 120 bits, which becomes 4 units or 16
  // bytes, of which 15 are used.
  const size_t stride = ((static_cast<size_t>(b->width) * 24 + 31) / 32) * 4;
  for (int i = 0; i < rows; ++i) {
    const int dibLine = static_cast<int>(start) + i;
    const uchar* row = b->image.constScanLine(bottomUp ? b->height - 1 - dibLine : dibLine);
    uchar* dst = out + static_cast<size_t>(i) * stride;
    // Clears the row first so that the padding bytes at its end have a defined value.
    std::memset(dst, 0, stride);
    for (int x = 0; x < b->width; ++x) {
      const uchar* px = row + static_cast<size_t>(x) * 4;  // B, G, R, A premultiplied
      const int a = px[3];
      // Undoes the premultiplication: a stored 64 at alpha 128 becomes 64 * 255 / 128 = 127. Alpha
      // 0 is handled separately to avoid dividing by zero, and the cap at 255 covers colour bytes
      // larger than their alpha.
      for (int c = 0; c < 3; ++c) dst[x * 3 + c] = a == 0 ? 0 : a == 255 ? px[c] : static_cast<uchar>(std::min(255, px[c] * 255 / a));
    }
  }
  return rows;
}

int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT) {
  Bitmap* b = AsBitmap(hbm);
  if (b == nullptr || info == nullptr) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  // Without a buffer, or with a bit count of 0, this is a query: the header is overwritten with
  // the bitmap's format and no pixels are copied. The positive height it reports stands for
  // bottom-up rows.
  if (bits == nullptr || h.biBitCount == 0) {
    // Fill in the format only.
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(b->width * b->height * 4);
    return b->height;
  }
  if (h.biBitCount == 24) return CopyDibRows24(b, start, lines, static_cast<uchar*>(bits), h);
  if (h.biBitCount != 32) return 0;
  return CopyDibRows(b, start, lines, static_cast<uchar*>(bits), nullptr, h);
}

int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
  Bitmap* b = AsBitmap(hbm);
  // Writing accepts 32-bit data only, although GetDIBits can also produce 24-bit rows.
  if (b == nullptr || info == nullptr || bits == nullptr || info->bmiHeader.biBitCount != 32) return 0;
  return CopyDibRows(b, start, lines, nullptr, static_cast<const uchar*>(bits), info->bmiHeader);
}

// A QImage over caller DIB memory in top-down order (bottom-up DIBs are mirrored into a copy).
static QImage DibImage(const void* bits, const BITMAPINFO* info) {
  const auto& h = info->bmiHeader;
  const int w = h.biWidth;
  const int hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // This wraps the caller's memory without copying it, so for a top-down DIB the buffer must stay
  // valid as long as the image is in use. The pixels are taken as already premultiplied.
  QImage img(static_cast<const uchar*>(bits), w, hh, w * 4, QImage::Format_ARGB32_Premultiplied);
  return h.biHeight > 0 ? img.mirrored(false, true) : img;
}

// ---- blits -------------------------------------------------------------------------------

namespace {

// Source pixels of a blit as an image that is safe to draw while painting the destination.
QImage SourceImage(Dc* src, const QImage* dstTarget, QRect srcDevice) {
  // Returns a copy when source and destination are the same image, since drawing an image onto
  // itself would read pixels already overwritten. A null image tells StretchCore to draw from the
  // source directly.
  QImage* s = src->Target();
  if (s == nullptr) return QImage();
  if (s == dstTarget) return s->copy(srcDevice);  // overlapping blit within one surface
  return QImage();
}

// Common path of the blits and AlphaBlend: a non-null blend selects alpha blending and rop is
// ignored. It returns false for an unsupported rop only; a missing source or destination image
// counts as success.
bool StretchCore(Dc* dst, QRect dstRect, Dc* src, QRect srcRect, DWORD rop, const BLENDFUNCTION* blend) {
  QPainter* p = Paint(dst);
  if (p == nullptr) return true;
  // This has to follow Paint, which switches the hint off.
  if (dst->st.stretchMode == HALFTONE) p->setRenderHint(QPainter::SmoothPixmapTransform, true);
  QImage* s = src->Target();
  if (s == nullptr) return true;
  QRect srcDevice = srcRect.translated(src->Offset());
  QImage copy = SourceImage(src, dst->Target(), srcDevice);
  const QImage* image = s;
  QRect from = srcDevice;
  if (!copy.isNull()) {
    image = &copy;
    // The copy holds just the source rectangle, so reading starts at its own (0, 0).
    from = QRect(QPoint(0, 0), srcDevice.size());
  }
  if (blend != nullptr) {
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A constant alpha of 255 means full strength and 128 about half. It multiplies any alpha in
    // the pixels.
    p->setOpacity(blend->SourceConstantAlpha / 255.0);
    if ((blend->AlphaFormat & AC_SRC_ALPHA) == 0) {
      // Without per-pixel alpha the source counts as opaque.
      // The colour bytes are taken as they are stored; only the alpha byte is replaced.
      QImage opaque = image->copy(from);
      for (int row = 0; row < opaque.height(); ++row) {
        auto* px = reinterpret_cast<QRgb*>(opaque.scanLine(row));
        for (int col = 0; col < opaque.width(); ++col) px[col] |= 0xFF000000u;
      }
      p->drawImage(QRectF(dstRect), opaque, QRectF(opaque.rect()));
      return true;
    }
    // With AC_SRC_ALPHA the source pixels are used as they are, which matches GDI's rule that they
    // come premultiplied.
    p->drawImage(QRectF(dstRect), *image, QRectF(from));
    return true;
  }
  // CAPTUREBLT is a flag added to the operation, so it is masked off before the comparison.
  switch (rop & ~CAPTUREBLT) {
    case SRCCOPY: p->setCompositionMode(QPainter::CompositionMode_Source); break;
    case SRCPAINT: p->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case SRCAND: p->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case SRCINVERT: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case NOTSRCCOPY: p->setCompositionMode(QPainter::RasterOp_NotSource); break;
    default: return false;
  }
  p->drawImage(QRectF(dstRect), *image, QRectF(from));
  return true;
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  DC_OR(FALSE);
  QPainter* p = Paint(dc);
  if (p == nullptr) return TRUE;
  // Negative widths and heights are allowed: RectOf swaps the edges, so x 10 with width -4 covers
  // 6..10.
  QRect r = RectOf(x, y, x + w, y + h);
  switch (rop) {
    case BLACKNESS:
      p->setCompositionMode(QPainter::CompositionMode_Source);
      p->fillRect(r, QColor(0, 0, 0));
      return TRUE;
    case WHITENESS:
      p->setCompositionMode(QPainter::CompositionMode_Source);
      p->fillRect(r, QColor(255, 255, 255));
      return TRUE;
    case PATCOPY:
      p->setCompositionMode(QPainter::CompositionMode_Source);
      p->fillRect(r, QtBrush(dc, dc->st.brush));
      return TRUE;
    case DSTINVERT:
      p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p->fillRect(r, QColor(255, 255, 255, 0));
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL BitBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, DWORD rop) {
  Dc* dst = AsDc(hdst);
  if (dst == nullptr) return FALSE;
  const DWORD op = rop & ~CAPTUREBLT;
  // These operations need no source, so they are handled before the source DC is checked and hsrc
  // may be null. The flag is already stripped because PatBlt compares the exact code.
  if (op == BLACKNESS || op == WHITENESS || op == PATCOPY || op == DSTINVERT) return PatBlt(hdst, x, y, w, h, op);
  Dc* src = AsDc(hsrc);
  if (src == nullptr) return FALSE;
  return StretchCore(dst, QRect(x, y, w, h), src, QRect(xs, ys, w, h), rop, nullptr) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop) {
  Dc* dst = AsDc(hdst);
  Dc* src = AsDc(hsrc);
  if (dst == nullptr || src == nullptr || w == 0 || h == 0 || ws == 0 || hs == 0) return FALSE;
  return StretchCore(dst, QRect(x, y, w, h), src, QRect(xs, ys, ws, hs), rop, nullptr) ? TRUE : FALSE;
}

BOOL AlphaBlend(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs,
                BLENDFUNCTION blend) {
  Dc* dst = AsDc(hdst);
  Dc* src = AsDc(hsrc);
  if (dst == nullptr || src == nullptr || blend.BlendOp != AC_SRC_OVER || w < 0 || h < 0 || ws < 0 || hs < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  QImage* s = src->Target();
  // The check uses target pixels, after adding the source DC's offset. A source without an image
  // skips it and ends as a success without drawing in StretchCore.
  if (s != nullptr && !s->rect().contains(QRect(QPoint(xs, ys) + src->Offset(), QSize(ws, hs)))) {
    SetLastError(ERROR_INVALID_PARAMETER);  // the source rectangle must lie inside the source
    return FALSE;
  }
  return StretchCore(dst, QRect(x, y, w, h), src, QRect(xs, ys, ws, hs), 0, &blend) ? TRUE : FALSE;
}

BOOL TransparentBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs,
                    UINT transparent) {
  Dc* dst = AsDc(hdst);
  Dc* src = AsDc(hsrc);
  if (dst == nullptr || src == nullptr || src->Target() == nullptr) return FALSE;
  // Keying changes pixels, so it is done on a copy. This also makes a blit within one image work,
  // because the source is read before anything is drawn.
  QImage part = src->Target()->copy(QRect(QPoint(xs, ys) + src->Offset(), QSize(ws, hs)));
  // qRgb sets the alpha byte, so it is masked off here and in the comparison; the key matches on
  // colour alone.
  const QRgb key = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent)) & 0xFFFFFF;
  for (int row = 0; row < part.height(); ++row) {
    auto* px = reinterpret_cast<QRgb*>(part.scanLine(row));
    for (int col = 0; col < part.width(); ++col) {
      // A matching pixel becomes 0, fully transparent, and the rest become opaque. The SourceOver
      // mode that Paint sets up then leaves the destination visible under the matching ones.
      // Keying comes before scaling, so the comparison sees the original colours.
      px[col] = (px[col] & 0xFFFFFF) == key ? 0 : (px[col] | 0xFF000000u);
    }
  }
  QPainter* p = Paint(dst);
  if (p != nullptr) p->drawImage(QRectF(x, y, w, h), part, QRectF(part.rect()));
  return TRUE;
}

int StretchDIBits(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* info, UINT, DWORD rop) {
  DC_OR(0);
  if (bits == nullptr || info == nullptr || info->bmiHeader.biBitCount != 32) return 0;
  // The image is top-down from here on, so a bottom-up source y must be flipped: for height 100,
  // ys 0 and hs 20, reading starts at row 80.
  QImage img = DibImage(bits, info);
  QPainter* p = Paint(dc);
  if (p == nullptr) return 0;
  // Source y counts from the bottom of a bottom-up DIB.
  if (info->bmiHeader.biHeight > 0) ys = img.height() - ys - hs;
  // SRCCOPY replaces the destination pixels; any other operation is drawn as a normal alpha blend.
  p->setCompositionMode((rop & ~CAPTUREBLT) == SRCCOPY ? QPainter::CompositionMode_Source
                                                       : QPainter::CompositionMode_SourceOver);
  p->drawImage(QRectF(xd, yd, wd, hd), img, QRectF(xs, ys, ws, hs));
  return hs;
}

BOOL GradientFill(HDC hdc, TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, ULONG mode) {
  DC_OR(FALSE);
  // Rectangle gradients only; the triangle mode is refused.
  if (v == nullptr || mesh == nullptr || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) {
    return FALSE;
  }
  QPainter* p = Paint(dc);
  if (p == nullptr) return TRUE;
  p->setCompositionMode(QPainter::CompositionMode_Source);
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG i = 0; i < nm; ++i) {
    // The mesh refers to vertices by index, so both are checked before use. Rectangles ahead of a
    // bad entry have already been drawn when this returns.
    if (rects[i].UpperLeft >= nv || rects[i].LowerRight >= nv) return FALSE;
    const TRIVERTEX& a = v[rects[i].UpperLeft];
    const TRIVERTEX& b = v[rects[i].LowerRight];
    QRect r = RectOf(a.x, a.y, b.x, b.y);
    // Skipping empty rectangles also guarantees that n is at least 1 for the division below.
    if (r.isEmpty()) continue;
    const bool vertical = mode == GRADIENT_FILL_RECT_V;
    const int n = vertical ? r.height() : r.width();
    // Colour order follows the vertices even when they are given right-to-left.
    const bool reversed = vertical ? a.y > b.y : a.x > b.x;
    const TRIVERTEX& first = reversed ? b : a;
    const TRIVERTEX& second = reversed ? a : b;
    // The whole rectangle is laid out in an image of the target's pixel format and copied in
    // one unscaled draw: every line keeps its exact colour and the copy is a plain blit.
    QImage fill(r.size(), QImage::Format_ARGB32_Premultiplied);
    for (int k = 0; k < n; ++k) {
      auto mix = [&](COLOR16 c1, COLOR16 c2) {
        // Each step k runs from 0 to n - 1, so the first line has the exact start colour and the
        // end colour is approached but not reached: from 0 to 0xFF00 with n = 4, the last line is
        // 48960, or 191 after the shift. The 64-bit product keeps wide rectangles from
        // overflowing.
        const long long val = c1 + (static_cast<long long>(c2) - c1) * k / n;
        return static_cast<int>(val >> 8);
      };
      const QColor c(mix(first.Red, second.Red), mix(first.Green, second.Green), mix(first.Blue, second.Blue),
                     mix(first.Alpha, second.Alpha));
      // The fill image holds premultiplied pixels, so the colour is converted to match. The
      // vertices' alpha ends up in the target, as Source mode copies it too.
      const QRgb px = c.rgba64().premultiplied().toArgb32();
      if (vertical) {
        auto* line = reinterpret_cast<QRgb*>(fill.scanLine(k));
        std::fill(line, line + r.width(), px);
      } else {
        reinterpret_cast<QRgb*>(fill.scanLine(0))[k] = px;
      }
    }
    if (!vertical) {
      // For a horizontal gradient just row 0 was computed, and every other row is a copy of it.
      // Here n equals the width, so n * 4 bytes is one full row.
      for (int y = 1; y < r.height(); ++y) std::memcpy(fill.scanLine(y), fill.constScanLine(0), size_t(n) * 4);
    }
    p->drawImage(r.topLeft(), fill);
  }
  return TRUE;
}

// ---- rectangles --------------------------------------------------------------------------

BOOL SetRect(LPRECT rc, int l, int t, int r, int b) {
  if (rc == nullptr) return FALSE;
  *rc = RECT{l, t, r, b};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT rc) { return SetRect(rc, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (dst == nullptr || src == nullptr) return FALSE;
  *dst = *src;
  return TRUE;
}
// A null pointer and reversed edges count as empty too. The intersection, union and subtraction
// below rely on this.
BOOL IsRectEmpty(const RECT* rc) { return rc == nullptr || rc->right <= rc->left || rc->bottom <= rc->top; }
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a != nullptr && b != nullptr && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}
// Left and top belong to the rectangle, right and bottom do not: 0..10 contains 9 but not 10.
BOOL PtInRect(const RECT* rc, POINT pt) {
  return rc != nullptr && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}
BOOL OffsetRect(LPRECT rc, int dx, int dy) {
  if (rc == nullptr) return FALSE;
  rc->left += dx;
  rc->right += dx;
  rc->top += dy;
  rc->bottom += dy;
  return TRUE;
}
BOOL InflateRect(LPRECT rc, int dx, int dy) {
  if (rc == nullptr) return FALSE;
  // Each side moves by dx or dy, so the width grows by twice dx. Negative values shrink the
  // rectangle and can leave its edges reversed.
  rc->left -= dx;
  rc->right += dx;
  rc->top -= dy;
  rc->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (dst == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Computed in a local first, so dst may be the same rectangle as a or b.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  // Rectangles that merely touch do not intersect: 0..10 and 10..20 give left 10 and right 10,
  // which is empty.
  if (IsRectEmpty(&r)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (dst == nullptr || a == nullptr || b == nullptr) return FALSE;
  // An empty rectangle adds nothing, whatever its coordinates, so it cannot stretch the result
  // towards its position.
  if (IsRectEmpty(a)) {
    *dst = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
  } else if (IsRectEmpty(b)) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return IsRectEmpty(dst) ? FALSE : TRUE;
}
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (dst == nullptr || a == nullptr || b == nullptr) return FALSE;
  *dst = *a;
  RECT i;
  // Without an overlap the result is simply a, and the return value tells whether a itself has any
  // area.
  if (!IntersectRect(&i, a, b)) return !IsRectEmpty(dst);
  // Only a full-width or full-height overlap along one edge shrinks the rectangle.
  if (i.left == a->left && i.right == a->right) {
    // Taking 0..4 at full height from a 10x10 rectangle leaves 4..10. A strip through the middle
    // would leave two pieces, which one RECT cannot hold, so a is kept unchanged.
    if (i.top == a->top) dst->top = i.bottom;
    else if (i.bottom == a->bottom) dst->bottom = i.top;
  } else if (i.top == a->top && i.bottom == a->bottom) {
    if (i.left == a->left) dst->left = i.right;
    else if (i.right == a->right) dst->right = i.left;
  }
  // If b covers a completely, top is moved down to bottom and nothing remains, which is reported
  // as zeros and FALSE.
  if (IsRectEmpty(dst)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  return TRUE;
}
