// OLE drag and drop: DoDragDrop on QDrag, registered drop targets fed from the drop
// events of the top-level widgets, WM_DROPFILES, and the drag-image helper.
#include <QApplication>
#include <QBitmap>
#include <QDrag>
#include <QDropEvent>
#include <QPixmap>
#include <atomic>
#include <map>
#include <mutex>

#include "gdi_internal.h"
#include "transfer_internal.h"
#include "win/clipboard.h"
#include "win/dragdrop.h"
#include "win/window.h"
#include "win/sync.h"
#include "window_internal.h"

namespace {

// Guards Targets and Images, not Drags. It is not recursive, so drag callbacks into a target run
// without it: a target may call RevokeDragDrop, which takes it again.
std::mutex g_mu;
std::map<HWND, IDropTarget*>& Targets() {  // each holds one reference
  // Allocated once and never freed, so the map outlives static destruction at exit. The other
  // accessors here do the same.
  static auto* m = new std::map<HWND, IDropTarget*>();
  return *m;
}

// Drag pictures set through IDragSourceHelper, by data object (identity only).
struct DragImage {
  QPixmap pixmap;
  QPoint hotSpot;
};
std::map<const IDataObject*, DragImage>& Images() {
  static auto* m = new std::map<const IDataObject*, DragImage>();
  return *m;
}

// When a runner is set, DoDragDrop hands it the whole drag instead of starting a QDrag.
win::DragRunner& Runner() {
  static auto* r = new win::DragRunner();
  return *r;
}

thread_local int t_oleInits = 0;

DWORD EffectsOf(Qt::DropActions a) {
  DWORD e = DROPEFFECT_NONE;
  if (a & Qt::CopyAction) e |= DROPEFFECT_COPY;
  if (a & Qt::MoveAction) e |= DROPEFFECT_MOVE;
  if (a & Qt::LinkAction) e |= DROPEFFECT_LINK;
  return e;
}

// Effect bits with no Qt counterpart, such as DROPEFFECT_SCROLL, are dropped.
Qt::DropActions ActionsOf(DWORD e) {
  Qt::DropActions a;
  if (e & DROPEFFECT_COPY) a |= Qt::CopyAction;
  if (e & DROPEFFECT_MOVE) a |= Qt::MoveAction;
  if (e & DROPEFFECT_LINK) a |= Qt::LinkAction;
  return a;
}

// The one effect a target's answer means: move before copy before link, as the
// original's default order.
Qt::DropAction ActionOf(DWORD e) {
  // The order of the tests is the priority: COPY|LINK gives CopyAction, and no known bit gives
  // IgnoreAction.
  if (e & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (e & DROPEFFECT_COPY) return Qt::CopyAction;
  if (e & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

DWORD KeyStateOf(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
  DWORD k = 0;
  if (b & Qt::LeftButton) k |= MK_LBUTTON;
  if (b & Qt::RightButton) k |= MK_RBUTTON;
  if (b & Qt::MiddleButton) k |= MK_MBUTTON;
  if (m & Qt::ShiftModifier) k |= MK_SHIFT;
  if (m & Qt::ControlModifier) k |= MK_CONTROL;
  if (m & Qt::AltModifier) k |= MK_ALT;
  return k;
}

// The pointer returned is borrowed and holds only while the lock does; HeldTarget is the way to
// get one that outlasts it.
IDropTarget* TargetOf(HWND hwnd) {  // g_mu held; dead windows lose their registration
  auto it = Targets().find(hwnd);
  if (it == Targets().end()) return nullptr;
  if (!IsWindow(hwnd)) {
    it->second->Release();
    Targets().erase(it);
    return nullptr;
  }
  return it->second;
}

// The window that takes a drop at a point of the top-level window: the deepest child
// there or its nearest ancestor with a registered target or WS_EX_ACCEPTFILES.
HWND DropWindowAt(HWND top, QPoint local) {
  std::lock_guard<std::mutex> lock(g_mu);
  // Climbs from the deepest child, so an inner registration wins over that of a window around it.
  for (HWND h = win::wnd::DeepestChildAt(top, local); h != nullptr; h = GetAncestor(h, GA_PARENT)) {
    // The parent of a top-level window is the desktop, which ends the climb.
    if (h == GetDesktopWindow()) break;
    if (TargetOf(h) != nullptr) return h;
    if (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return h;
  }
  return nullptr;
}

// One drag over one top-level window.
struct HostDrag {
  HWND window = nullptr;          // the window under the cursor that takes drops
  // Holds one reference, released in EndDrag.
  IDataObject* data = nullptr;    // a copy of the dragged formats, for its targets
  DWORD effect = DROPEFFECT_NONE;  // its last answer
};
// Keyed by top-level window. DragOverHost creates an entry and EndDrag removes it.
std::map<HWND, HostDrag>& Drags() {  // GUI thread only
  static auto* m = new std::map<HWND, HostDrag>();
  return *m;
}

// Returns the target with a reference of its own, so it survives being revoked during the call
// made on it. The caller must release it; null means no target.
IDropTarget* HeldTarget(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  IDropTarget* t = TargetOf(hwnd);
  if (t != nullptr) t->AddRef();
  return t;
}

// Tells the current target that the drag has gone and forgets the window, so coming back to it
// counts as a new DragEnter. A window that only accepts files has no target and is told nothing.
void LeaveWindow(HostDrag& d) {
  if (d.window == nullptr) return;
  if (IDropTarget* t = HeldTarget(d.window)) {
    t->DragLeave();
    t->Release();
  }
  d.window = nullptr;
  d.effect = DROPEFFECT_NONE;
}

// Does nothing without an entry, so it may be called again after a drag has already ended.
void EndDrag(HWND top) {
  auto it = Drags().find(top);
  if (it == Drags().end()) return;
  LeaveWindow(it->second);
  if (it->second.data != nullptr) it->second.data->Release();
  Drags().erase(it);
}

// Only asks whether the format is offered; nothing is fetched or allocated.
bool HasFiles(IDataObject* data) {
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  return data != nullptr && data->QueryGetData(&f) == S_OK;
}

}  // namespace

namespace win::wnd {

// Handles both enter and move events: finds the window that takes drops, sends its target
// DragEnter, DragOver or DragLeave, and turns the answer into the Qt event's action. Returns
// whether the drop would be accepted.
bool DragOverHost(HWND top, QDropEvent* e, bool enter) {
  const QPoint local = e->position().toPoint();
  // An entry left from an earlier drag is closed first, so its target gets its DragLeave and its
  // data is released.
  if (enter) EndDrag(top);
  HostDrag& d = Drags()[top];
  // Built once per drag; later moves use the same object.
  if (d.data == nullptr) d.data = win::xfer::DataObjectOf(win::xfer::FromMime(e->mimeData()));
  const DWORD keys = KeyStateOf(e->buttons(), e->modifiers());
  const DWORD allowed = EffectsOf(e->possibleActions());
  POINT screen{local.x(), local.y()};
  // Targets expect screen coordinates: a window at (100,50) with the cursor at (10,20) inside
  // gives (110,70).
  if (auto w = Get(top)) screen = POINT{w->rect.x() + local.x(), w->rect.y() + local.y()};
  const POINTL pt{screen.x, screen.y};

  HWND now = DropWindowAt(top, local);
  if (now != d.window) {
    // The old target must hear DragLeave before the new one hears DragEnter; this also resets the
    // effect, which stays NONE if no window takes drops.
    LeaveWindow(d);
    d.window = now;
    if (IDropTarget* t = HeldTarget(now)) {
      // The effect goes in as what the source allows and comes back as the target's choice, masked
      // so that it cannot exceed the allowed set.
      DWORD effect = allowed;
      if (FAILED(t->DragEnter(d.data, keys, pt, &effect))) effect = DROPEFFECT_NONE;
      t->Release();
      d.effect = effect & allowed;
    } else if (now != nullptr) {
      // This answer stays in force for later moves over the same window, since without a target
      // there is nobody to ask again.
      d.effect = HasFiles(d.data) ? (allowed & DROPEFFECT_COPY) : DROPEFFECT_NONE;  // WM_DROPFILES
    }
  } else if (IDropTarget* t = HeldTarget(now)) {
    DWORD effect = allowed;
    if (FAILED(t->DragOver(keys, pt, &effect))) effect = DROPEFFECT_NONE;
    t->Release();
    d.effect = effect & allowed;
  }
  const Qt::DropAction action = ActionOf(d.effect);
  if (action == Qt::IgnoreAction) {
    e->ignore();
    return false;
  }
  e->setDropAction(action);
  e->accept();
  return true;
}

void DragLeaveHost(HWND top) { EndDrag(top); }

// Runs one more move at the drop point, as an enter if no drag is on record, so window and effect
// are current. It then gives the data to the target, or posts WM_DROPFILES to a window that only
// accepts files.
void DropOnHost(HWND top, QDropEvent* e) {
  // The last move decided the window and the effect; a drop without one is refused.
  if (!DragOverHost(top, e, Drags().count(top) == 0)) {
    EndDrag(top);
    return;
  }
  HostDrag& d = Drags()[top];
  const QPoint local = e->position().toPoint();
  POINTL pt{local.x(), local.y()};
  if (auto w = Get(top)) pt = POINTL{w->rect.x() + local.x(), w->rect.y() + local.y()};
  DWORD effect = d.effect;
  if (IDropTarget* t = HeldTarget(d.window)) {
    // The target is offered the full allowed set again, not its last answer, and may choose
    // differently.
    effect = EffectsOf(e->possibleActions());
    if (FAILED(t->Drop(d.data, KeyStateOf(e->buttons(), e->modifiers()), pt, &effect))) effect = DROPEFFECT_NONE;
    t->Release();
    d.window = nullptr;  // Drop ends the target's drag: no DragLeave after it
  } else if (d.window != nullptr) {
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (SUCCEEDED(d.data->GetData(&f, &m))) {
      // The paths are copied out before the medium that holds them is released.
      auto paths = win::DropFilePaths(m.hGlobal);
      ReleaseStgMedium(&m);
      POINT client{pt.x, pt.y};
      // The drop point in the file list is relative to the receiving window's client area, so the
      // screen point is converted.
      ScreenToClient(d.window, &client);
      HDROP drop = paths ? win::MakeDropFiles(*paths, client) : nullptr;
      // Once posted, the block belongs to the receiver; if posting fails it has to be freed here.
      if (drop != nullptr && !PostMessageW(d.window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0))
        GlobalFree(drop);
    }
    d.window = nullptr;
  }
  // The answer is masked and cut to one action: MOVE|COPY from a target becomes MoveAction, or
  // CopyAction when moving is not allowed.
  const Qt::DropAction action = ActionOf(effect & EffectsOf(e->possibleActions()));
  e->setDropAction(action);
  if (action == Qt::IgnoreAction) e->ignore();
  else e->accept();
  EndDrag(top);
}

}  // namespace win::wnd

// ---- the layer's functions ----------------------------------------------------------------------

HRESULT OleInitialize(LPVOID) {
  // Counted per thread: the first call gives S_OK and nested ones S_FALSE, which is also a success
  // code.
  return t_oleInits++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
  // Surplus calls are ignored, so the count does not go below zero.
  if (t_oleInits > 0) --t_oleInits;
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (target == nullptr) return E_INVALIDARG;
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  std::lock_guard<std::mutex> lock(g_mu);
  // The lookup goes through TargetOf, with the lock already held as it requires.
  if (TargetOf(hwnd) != nullptr) return DRAGDROP_E_ALREADYREGISTERED;
  // This reference belongs to the map; RevokeDragDrop or TargetOf gives it back.
  target->AddRef();
  Targets()[hwnd] = target;
  return S_OK;
}

// Looks in the map directly, without IsWindow, so a window already destroyed can still be revoked,
// unless TargetOf has dropped its entry before.
HRESULT RevokeDragDrop(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = Targets().find(hwnd);
  if (it == Targets().end()) return DRAGDROP_E_NOTREGISTERED;
  it->second->Release();
  Targets().erase(it);
  return S_OK;
}

// Sets or clears only the style bit, which DropWindowAt reads on each drag event; other extended
// styles are kept.
void DragAcceptFiles(HWND hwnd, BOOL accept) {
  const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES)));
}

void win::SetDragRunner(DragRunner runner) { Runner() = std::move(runner); }

// Runs the drag to its end before returning. The result is one effect within okEffects, with
// DRAGDROP_S_DROP, or NONE with DRAGDROP_S_CANCEL.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
  if (data == nullptr || source == nullptr || effect == nullptr) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  // Comes before the thread check and the mouse query, as both concern the GUI application.
  win::gdi::EnsureGuiApp();
  if (!win::wnd::OnGuiThread()) return E_UNEXPECTED;  // drags run on the GUI thread
  const DWORD keys = KeyStateOf(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
  // A source that does not want to go on (usually because the button is already up) gets
  // no drag loop, which would otherwise wait for a press that is not coming.
  if (source->QueryContinueDrag(FALSE, keys) != S_OK) return DRAGDROP_S_CANCEL;

  QMimeData* mime = win::xfer::ToMime(win::xfer::FromDataObject(data));
  DWORD done = DROPEFFECT_NONE;
  if (Runner()) {
    // The runner only borrows the data, so it is deleted here; on the other path the QDrag owns
    // it.
    done = Runner()(*mime, okEffects) & okEffects;
    delete mime;
  } else {
    QObject* owner = QApplication::activeWindow();
    auto* drag = new QDrag(owner != nullptr ? owner : static_cast<QObject*>(QCoreApplication::instance()));
    drag->setMimeData(mime);  // the drag owns it
    {
      // The lock covers just this lookup. exec below runs an event loop in which our own windows
      // may get drag events, and DropWindowAt would then wait for the lock on the same thread.
      std::lock_guard<std::mutex> lock(g_mu);
      auto it = Images().find(data);
      if (it != Images().end()) {
        drag->setPixmap(it->second.pixmap);
        drag->setHotSpot(it->second.hotSpot);
      }
    }
    // The source hears of feedback only when the action changes, and its return value is not used.
    QObject::connect(drag, &QDrag::actionChanged, drag,
                     [source](Qt::DropAction a) { source->GiveFeedback(EffectsOf(a)); });
    const Qt::DropAction defaultAction = ActionOf(okEffects & DROPEFFECT_MOVE ? DROPEFFECT_MOVE : okEffects);
    // Blocks until the drop or a cancel; the mask drops any effect the source did not offer.
    done = EffectsOf(drag->exec(ActionsOf(okEffects), defaultAction)) & okEffects;
    drag->deleteLater();
  }
  {
    std::lock_guard<std::mutex> lock(g_mu);
    // The key is a bare address, so an entry left behind could give this picture to a later object
    // created at the same place.
    Images().erase(data);
  }
  // A single effect, as the original reports it.
  if (done & DROPEFFECT_MOVE) done = DROPEFFECT_MOVE;
  else if (done & DROPEFFECT_COPY) done = DROPEFFECT_COPY;
  else if (done & DROPEFFECT_LINK) done = DROPEFFECT_LINK;
  *effect = done;
  return done != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

// ---- drag images -------------------------------------------------------------------------------------

namespace {

// One object serves both the source and the target helper interface, with a single reference
// count. Pictures given to the source side go into Images, where DoDragDrop finds them by data
// object.
class DragDropHelper final : public IDragSourceHelper, public IDropTargetHelper {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // IUnknown goes through one fixed base: the class has two, and COM needs the same pointer for
    // each IUnknown query.
    if (riid == IID_IUnknown || riid == IID_IDragSourceHelper) {
      *out = static_cast<IDragSourceHelper*>(this);
    } else if (riid == IID_IDropTargetHelper) {
      *out = static_cast<IDropTargetHelper*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because the object may be gone by the return.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT InitializeFromBitmap(LPSHDRAGIMAGE image, IDataObject* data) override {
    if (image == nullptr || data == nullptr) return E_INVALIDARG;
    auto* bmp = win::gdi::AsBitmap(image->hbmpDragImage);
    if (bmp == nullptr || bmp->image.isNull()) return E_INVALIDARG;
    // A width or height of zero or less means the bitmap's own. ARGB32 gives the loop below one
    // 32-bit value per pixel and an alpha channel to clear.
    QImage img = bmp->image.copy(0, 0, image->sizeDragImage.cx > 0 ? image->sizeDragImage.cx : bmp->image.width(),
                                 image->sizeDragImage.cy > 0 ? image->sizeDragImage.cy : bmp->image.height())
                     .convertToFormat(QImage::Format_ARGB32);
    // The colour key marks the pixels the picture leaves out.
    const QRgb key = qRgb(GetRValue(image->crColorKey), GetGValue(image->crColorKey), GetBValue(image->crColorKey));
    // Alpha is left out of the comparison: with a red key, 0xFFFF0000 and 0x80FF0000 both match
    // and become 0, fully transparent.
    for (int y = 0; y < img.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF)) row[x] = 0;
    }
    std::lock_guard<std::mutex> lock(g_mu);
    // A second call for the same data object replaces the earlier picture.
    Images()[data] = DragImage{QPixmap::fromImage(img), QPoint(image->ptOffset.x, image->ptOffset.y)};
    return S_OK;
  }

  HRESULT InitializeFromWindow(HWND hwnd, POINT* pt, IDataObject* data) override {
    if (data == nullptr || !IsWindow(hwnd)) return E_INVALIDARG;
    const QImage shot = win::SurfaceOf(hwnd);
    if (shot.isNull()) return E_FAIL;
    std::lock_guard<std::mutex> lock(g_mu);
    // Without a point, the hot spot is the picture's top left corner.
    Images()[data] = DragImage{QPixmap::fromImage(shot), pt != nullptr ? QPoint(pt->x, pt->y) : QPoint()};
    return S_OK;
  }

  // The desktop draws the source's picture over every window, ours and others', so the
  // target side has nothing to add.
  HRESULT DragEnter(HWND, IDataObject*, POINT*, DWORD) override { return S_OK; }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT DragOver(POINT*, DWORD) override { return S_OK; }
  HRESULT Drop(IDataObject*, POINT*, DWORD) override { return S_OK; }
  HRESULT Show(BOOL) override { return S_OK; }

 private:
  // Starts at 1, the reference CreateDragDropHelper holds while it queries.
  std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT win::CreateDragDropHelper(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  auto* helper = new DragDropHelper();
  const HRESULT hr = helper->QueryInterface(riid, object);
  // Gives up the creator's reference. After a successful query the count goes from 2 to 1, the
  // caller's; after a failed one it goes from 1 to 0 and the helper is deleted.
  helper->Release();
  return hr;
}
