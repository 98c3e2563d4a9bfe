// COleDropTarget on a CWnd: client points, answers filtered by the source's effects,
// OnDrop when OnDropEx leaves the drop alone, the dropped files through COleDataObject.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "mfc/oledrop.h"
#include "win/window.h"

namespace {

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    // QApplication refers to argc and argv for as long as it lives, so they are static.
    static int argc = 1;
    static char arg0[] = "oledrop_test";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

HWND MakeWindow(HWND parent, int x, int y, int w, int h) {
  // The static initializer registers the class on the first call only; registering the same name
  // again would fail.
  static bool once = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"OleDropWnd";
    return RegisterClassW(&wc) != 0;
  }();
  (void)once;
  return CreateWindowExW(0, L"OleDropWnd", L"", parent ? (WS_CHILD | WS_VISIBLE) : WS_POPUP, x, y, w, h, parent,
                         nullptr, nullptr, nullptr);
}

// Records what the callbacks are given, so that the test can check it once the events are sent.
// handleEx chooses whether the drop is taken in OnDropEx or left to the base class, which leads on
// to OnDrop.
class FileListTarget : public COleDropTarget {
 public:
  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint p) override {
    // Entering is answered and recorded like a move, so one drag adds to points and wrappers from
    // both callbacks.
    return OnDragOver(wnd, data, keys, p);
  }
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint p) override {
    seenWnd = wnd;
    points.push_back(p);
    wrappers.push_back(data);
    if (!data->IsDataAvailable(CF_HDROP)) return DROPEFFECT_NONE;
    return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;  // moves unless Ctrl is down
  }
  DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT list, CPoint p) override {
    if (!handleEx) return COleDropTarget::OnDropEx(wnd, data, dropDefault, list, p);
    defaultSeen = dropDefault;
    listSeen = list;
    Read(data);
    return dropDefault;
  }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint) override {
    defaultSeen = effect;
    Read(data);
    return TRUE;
  }
  void OnDragLeave(CWnd*) override { ++leaves; }

  void Read(COleDataObject* data) {
    // The pointer is kept for comparing identities after the drop, not for reading through it.
    dropped.push_back(data);
    HGLOBAL block = data->GetGlobalData(CF_HDROP);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT n = DragQueryFileW(block, 0xFFFFFFFFu, nullptr, 0);
    files.clear();
    for (UINT i = 0; i < n; ++i) {
      wchar_t buf[MAX_PATH];
      DragQueryFileW(block, i, buf, MAX_PATH);
      files.push_back(buf);
    }
    // The names are read out of this block, so it is freed only after the last query.
    GlobalFree(block);
  }

  bool handleEx = true;
  CWnd* seenWnd = nullptr;
  std::vector<CPoint> points;
  std::vector<COleDataObject*> wrappers;
  std::vector<COleDataObject*> dropped;
  DROPEFFECT defaultSeen = 0, listSeen = 0;
  std::vector<std::wstring> files;
  int leaves = 0;
};

// Plays a drag without a mouse: an enter event and then a drop are sent straight to the widget.
// The drop is sent even when the enter was refused, so a refusal has to hold for the drop as well.
Qt::DropAction Drop(QWidget* w, const QMimeData* mime, Qt::DropActions allowed, QPoint at, Qt::KeyboardModifiers mods) {
  QDragEnterEvent enter(at, allowed, mime, Qt::LeftButton, mods);
  QApplication::sendEvent(w, &enter);
  QDropEvent drop(QPointF(at), allowed, mime, Qt::LeftButton, mods);
  QApplication::sendEvent(w, &drop);
  // A drop that was not accepted counts as IgnoreAction, whatever action the event still carries.
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

}  // namespace

TEST(COleDropTarget, TheListGetsClientPointsFilteredEffectsAndTheFiles) {
  EnsureApp();
  HWND top = MakeWindow(nullptr, 200, 100, 400, 300);
  HWND child = MakeWindow(top, 30, 20, 300, 200);
  ShowWindow(top, SW_SHOWNOACTIVATE);
  CWnd list;
  ASSERT_TRUE(list.Attach(child));
  EXPECT_EQ(CWnd::FromHandlePermanent(child), &list);
  FileListTarget target;
  ASSERT_TRUE(target.Register(&list));
  // A target that is already registered refuses a second registration.
  EXPECT_FALSE(target.Register(&list));

  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/home/me/a.doc"), QUrl::fromLocalFile("/home/me/b.doc")});
  // Events go to the top window's widget in its coordinates. The child starts at (30, 20), so the
  // point (50, 40) falls inside it and reaches the target as (20, 20).
  QWidget* w = win::WidgetOf(top);
  // Without Ctrl the list wants a move, but the source only allows a copy: refused.
  EXPECT_EQ(Drop(w, &files, Qt::CopyAction, QPoint(50, 40), Qt::NoModifier), Qt::IgnoreAction);
  // Still empty, so the refused drop did not get as far as reading the files.
  EXPECT_TRUE(target.files.empty());
  // With Ctrl it is a copy; OnDropEx gets the default and the allowed list.
  EXPECT_EQ(Drop(w, &files, Qt::CopyAction | Qt::MoveAction, QPoint(50, 40), Qt::ControlModifier), Qt::CopyAction);
  EXPECT_EQ(target.seenWnd, &list);
  EXPECT_EQ(target.points.back(), CPoint(20, 20));  // the list's client coordinates
  EXPECT_EQ(target.defaultSeen, DROPEFFECT_COPY);
  EXPECT_EQ(target.listSeen, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(target.files, (std::vector<std::wstring>{L"/home/me/a.doc", L"/home/me/b.doc"}));

  // A target that leaves OnDropEx alone is given OnDrop with the default effect.
  target.handleEx = false;
  // Cleared so that the two names expected below can only come from this second accepted drop.
  target.files.clear();
  EXPECT_EQ(Drop(w, &files, Qt::CopyAction | Qt::MoveAction, QPoint(60, 60), Qt::NoModifier), Qt::MoveAction);
  EXPECT_EQ(target.defaultSeen, DROPEFFECT_MOVE);
  EXPECT_EQ(target.files.size(), 2u);
  // Within a drag the wrapper stays; the next drag has another one.
  const size_t n = target.wrappers.size();
  // Stops the test here if too few calls were recorded, before the last two entries are indexed.
  ASSERT_GE(n, 4u);
  EXPECT_EQ(target.wrappers[n - 1], target.wrappers[n - 2]);
  // Two entries for three drags so far: the refused one read nothing.
  ASSERT_EQ(target.dropped.size(), 2u);
  EXPECT_EQ(target.dropped[1], target.wrappers[n - 1]);
  EXPECT_NE(target.dropped[0], target.dropped[1]);

  // Text alone is nothing for the list.
  QMimeData text;
  text.setText("hello");
  EXPECT_EQ(Drop(w, &text, Qt::CopyAction, QPoint(60, 60), Qt::NoModifier), Qt::IgnoreAction);
  EXPECT_GE(target.leaves, 1);

  target.Revoke();
  // Revoking by handle now reports that nothing is registered, which shows that Revoke took the
  // registration away.
  EXPECT_EQ(RevokeDragDrop(child), DRAGDROP_E_NOTREGISTERED);
  // Detaching comes before the window is destroyed, so the handle is still valid while the CWnd
  // lets go of it.
  list.Detach();
  EXPECT_EQ(CWnd::FromHandlePermanent(child), nullptr);
  // Destroying the top window takes its child along.
  DestroyWindow(top);
}
