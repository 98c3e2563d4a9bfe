// Drag and drop: what a drag carries reaches a registered target (in another process
// the record is copied format by format, as the desktop does), WM_DROPFILES for windows
// that only accept files, malformed file lists refused, sources and targets that say no.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "win/clipboard.h"
#include "win/dragdrop.h"
#include "test_app.h"
#include "win/window.h"

namespace {

using win::test::EnsureApp;

using win::test::Pump;

// A drop target that records what it was told and answers `answer`.
class RecordingTarget final : public IDropTarget {
 public:
  // `answer` is a mask of effects. Each step cuts the offered effects down to it, so
  // DROPEFFECT_NONE refuses everything.
  explicit RecordingTarget(DWORD answer) : answer_(answer) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }  // lives on the test's stack
  HRESULT DragEnter(IDataObject*, DWORD, POINTL pt, DWORD* effect) override {
    calls.push_back("enter");
    last = pt;
    // `*effect` is both input and output: the offer has to be kept before the answer overwrites
    // it.
    allowed = *effect;
    *effect &= answer_;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL pt, DWORD* effect) override {
    calls.push_back("over");
    last = pt;
    *effect &= answer_;
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  // Reads the file list and the private format out of the data object during the call and keeps
  // copies, so the test can compare them after the drag. A format that is not there leaves its
  // list empty.
  HRESULT Drop(IDataObject* data, DWORD, POINTL pt, DWORD* effect) override {
    calls.push_back("drop");
    last = pt;
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (data->GetData(&f, &m) == S_OK) {
      // A list that cannot be read counts as no files.
      files = win::DropFilePaths(m.hGlobal).value_or(std::vector<std::wstring>{});
      // The medium belongs to the receiver once GetData succeeds.
      ReleaseStgMedium(&m);
    }
    f.cfFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Suite Cloud Items"));
    if (data->GetData(&f, &m) == S_OK) {
      own = win::GlobalBytes(m.hGlobal);
      ReleaseStgMedium(&m);
    }
    *effect &= answer_;
    return S_OK;
  }
  std::vector<std::string> calls;
  std::vector<std::wstring> files;
  std::vector<BYTE> own;
  POINTL last{};
  DWORD allowed = 0;
  // The test's own reference. A count back at 1 after revoking shows that every reference taken on
  // the target was given back.
  ULONG refs = 1;

 private:
  DWORD answer_;
};

// A drop source with one fixed answer to QueryContinueDrag: S_OK lets the drag go on, the
// DRAGDROP_S_ codes end it. Its reference counts are constants, as it lives on the test's stack
// and nothing may delete it.
class YesSource final : public IDropSource {
 public:
  explicit YesSource(HRESULT start = S_OK) : start_(start) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT QueryContinueDrag(BOOL, DWORD) override { return start_; }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  HRESULT start_;
};

// The window and file names of each WM_DROPFILES, so a test can tell which window in a tree was
// served.
std::vector<std::pair<HWND, std::vector<std::wstring>>> g_dropped;
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DROPFILES) {
    auto drop = reinterpret_cast<HDROP>(w);
    std::vector<std::wstring> names;
    // This index asks for the number of files instead of a name.
    const UINT n = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      wchar_t buf[MAX_PATH];
      DragQueryFileW(drop, i, buf, MAX_PATH);
      names.push_back(buf);
    }
    g_dropped.emplace_back(h, names);
    // The receiver of WM_DROPFILES owns the handle and frees it here, after the names are copied.
    DragFinish(drop);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

// Makes a child when there is a parent, else a popup that the caller still has to show. The class
// is registered by a static initialiser, once for the whole run.
HWND Make(HWND parent, QRect r, DWORD ex = 0) {
  static bool once = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = L"DropPlain";
    return RegisterClassW(&wc) != 0;
  }();
  (void)once;
  const DWORD style = parent != nullptr ? (WS_CHILD | WS_VISIBLE) : WS_POPUP;
  return CreateWindowExW(ex, L"DropPlain", L"", style, r.x(), r.y(), r.width(), r.height(), parent, nullptr,
                         nullptr, nullptr);
}

// What crossing to another process does to a drag's record: every format is asked for
// by name and copied.
QMimeData* CopiedAcross(const QMimeData& from) {
  // The caller owns the copy.
  auto* to = new QMimeData();
  for (const QString& f : from.formats()) to->setData(f, from.data(f));
  return to;
}

// Moves a drag over the widget's points and drops it at the last one; answers the action
// the drop took.
Qt::DropAction DeliverDrag(QWidget* w, const QMimeData* mime, Qt::DropActions allowed, std::vector<QPoint> path) {
  // The enter event uses the first point and the loop starts there again, so a path of three
  // points gives one enter, three moves and a drop. The events are sent whatever the widget
  // answers, which leaves refusing to the code under test.
  QDragEnterEvent enter(path.front(), allowed, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  for (const QPoint& p : path) {
    QDragMoveEvent move(p, allowed, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  QDropEvent drop(QPointF(path.back()), allowed, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  // An event nobody accepted may still name an action, so that has to be checked first.
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Only copy and move are told apart; every other action counts as none.
DWORD EffectOf(Qt::DropAction a) {
  return a == Qt::CopyAction ? DROPEFFECT_COPY : a == Qt::MoveAction ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
}

// A data object holding just a file list. The caller releases it.
IDataObject* FilesObject(const std::vector<std::wstring>& files) {
  IDataObject* data = win::NewDataObject();
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = win::MakeDropFiles(files);
  // TRUE hands the memory over to the data object, so it is not freed here.
  data->SetData(&f, &m, TRUE);
  return data;
}

class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    g_dropped.clear();
  }
  void TearDown() override {
    // A runner captures the test's locals by reference and must not stay installed after them.
    win::SetDragRunner(nullptr);
    // Only top windows are listed; their children go with them.
    for (HWND h : windows)
      if (IsWindow(h)) DestroyWindow(h);
    Pump();
  }
  HWND Top(QRect r) {
    HWND h = Make(nullptr, r);
    windows.push_back(h);
    ShowWindow(h, SW_SHOWNOACTIVATE);
    Pump();
    return h;
  }
  std::vector<HWND> windows;
};

}  // namespace

TEST_F(DragDropTest, FilesAndPrivateFormatsReachATargetInAnotherProcessUnchanged) {
  HWND top = Top(QRect(100, 100, 300, 200));
  HWND list = Make(top, QRect(50, 40, 200, 120));
  // Covers (60, 50) to (110, 100) of the top window, so both later points of the path, (70, 60)
  // and (80, 70), lie on it and the search has to climb to `list`.
  HWND inner = Make(list, QRect(10, 10, 50, 50));  // no target: its parent's takes the drop
  RecordingTarget target(DROPEFFECT_COPY | DROPEFFECT_MOVE);
  ASSERT_EQ(RegisterDragDrop(list, &target), S_OK);
  EXPECT_EQ(RegisterDragDrop(list, &target), DRAGDROP_E_ALREADYREGISTERED);

  const std::vector<std::wstring> files{L"/home/me/发票 3.pdf", L"/home/me/b.txt"};
  IDataObject* data = FilesObject(files);
  const BYTE items[] = {9, 8, 7};
  FORMATETC own{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Suite Cloud Items")), nullptr, DVASPECT_CONTENT,
                -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = win::MakeGlobalBytes(items, sizeof items);
  data->SetData(&own, &m, TRUE);

  QByteArray wire;
  // Takes the place of the desktop's drag loop: it gets the record and the allowed effects, plays
  // the drag into the window and answers the effect taken.
  win::SetDragRunner([&](const QMimeData& mime, DWORD allowed) {
    EXPECT_EQ(allowed, DROPEFFECT_COPY | DROPEFFECT_LINK);
    // Programs that are not ours see the files as URIs.
    EXPECT_EQ(mime.urls().size(), 2);
    // Formats travel under a name ending in their number, and CF_HDROP is 15.
    wire = mime.data(QStringLiteral("application/x-suite-clipformat-15"));
    std::unique_ptr<QMimeData> there(CopiedAcross(mime));
    return EffectOf(DeliverDrag(win::WidgetOf(top), there.get(), Qt::CopyAction | Qt::LinkAction,
                                {QPoint(5, 5), QPoint(70, 60), QPoint(80, 70)}));
  });
  DWORD effect = 0;
  YesSource source;
  EXPECT_EQ(DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect), DRAGDROP_S_DROP);
  // The source allows copy and link, the target copy and move; copy is all they share.
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  // The file list crossed as Windows' CF_HDROP bytes: a 20-byte header, then UTF-16LE.
  ASSERT_GE(wire.size(), 24);
  // Byte 0 starts the offset of the list, 20, and byte 16 the flag for wide characters. The first
  // name begins with '/', which in UTF-16LE is 0x2F followed by 0.
  EXPECT_EQ(static_cast<BYTE>(wire[0]), 20);
  EXPECT_EQ(static_cast<BYTE>(wire[16]), 1);
  EXPECT_EQ(wire[20], '/');
  EXPECT_EQ(wire[21], '\0');

  // The first point, (5, 5), is outside `list` and tells the target nothing. The second brings the
  // enter and an over, the third another over, and then comes the drop.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "over", "drop"}));
  EXPECT_EQ(target.allowed, DROPEFFECT_COPY | DROPEFFECT_LINK);
  EXPECT_EQ(target.files, files);
  EXPECT_EQ(target.own, std::vector<BYTE>(items, items + sizeof items));
  EXPECT_EQ(target.last.x, 100 + 80);  // screen coordinates
  EXPECT_EQ(target.last.y, 100 + 70);
  (void)inner;
  EXPECT_EQ(RevokeDragDrop(list), S_OK);
  EXPECT_EQ(RevokeDragDrop(list), DRAGDROP_E_NOTREGISTERED);
  // Revoking gave back the reference that registering took.
  EXPECT_EQ(target.refs, 1u);
  data->Release();
}

TEST_F(DragDropTest, WindowsThatOnlyAcceptFilesGetDropFilesAndMalformedListsAreRefused) {
  HWND top = Top(QRect(0, 0, 200, 100));
  HWND box = Make(top, QRect(20, 20, 100, 50));
  DragAcceptFiles(box, TRUE);
  QWidget* w = win::WidgetOf(top);

  // Another program drags file URIs (and a web address, which is no file).
  QMimeData fromOutside;
  fromOutside.setUrls({QUrl::fromLocalFile("/srv/a.jpg"), QUrl("https://example.invalid/b")});
  // Move is offered too, but a window that just accepts files takes a copy.
  EXPECT_EQ(DeliverDrag(w, &fromOutside, Qt::CopyAction | Qt::MoveAction, {QPoint(30, 30)}), Qt::CopyAction);
  Pump();
  ASSERT_EQ(g_dropped.size(), 1u);
  EXPECT_EQ(g_dropped[0].first, box);
  // The web address was left out, and the file URI became a plain path.
  EXPECT_EQ(g_dropped[0].second, std::vector<std::wstring>{L"/srv/a.jpg"});

  // Outside the box nothing takes it.
  EXPECT_EQ(DeliverDrag(w, &fromOutside, Qt::CopyAction, {QPoint(5, 5)}), Qt::IgnoreAction);

  // One of our programs sends a broken CF_HDROP record (its list starts past the end).
  QMimeData broken;
  // 24 bytes in all, with the list said to start at byte 100.
  QByteArray bad(24, '\0');
  bad[0] = 100;
  bad[16] = 1;
  broken.setData(QStringLiteral("application/x-suite-clipformat-15"), bad);
  EXPECT_EQ(DeliverDrag(w, &broken, Qt::CopyAction, {QPoint(30, 30)}), Qt::IgnoreAction);
  Pump();
  // Still the one from before: the refused record sent no message.
  EXPECT_EQ(g_dropped.size(), 1u);
}

TEST_F(DragDropTest, ASourceOrATargetThatSaysNoEndsTheDragWithoutADrop) {
  HWND top = Top(QRect(0, 0, 200, 100));
  RecordingTarget refusing(DROPEFFECT_NONE);
  ASSERT_EQ(RegisterDragDrop(top, &refusing), S_OK);
  IDataObject* data = FilesObject({L"/tmp/x"});
  bool ran = false;
  win::SetDragRunner([&](const QMimeData& mime, DWORD) {
    ran = true;
    return EffectOf(DeliverDrag(win::WidgetOf(top), &mime, Qt::CopyAction, {QPoint(10, 10)}));
  });
  // A value no effect has, so the checks below show that DoDragDrop writes the result even when no
  // drag takes place.
  DWORD effect = 99;
  // A source that cancels, or that would drop at once (its button is already up), gets
  // no drag loop.
  for (HRESULT answer : {DRAGDROP_S_CANCEL, DRAGDROP_S_DROP}) {
    // DRAGDROP_S_DROP on the very first question also ends as a cancel, since no target has been
    // entered yet.
    YesSource no(answer);
    EXPECT_EQ(DoDragDrop(data, &no, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(effect, DROPEFFECT_NONE);

  YesSource yes;
  // The drag loop ran this time, but it ended with no effect, which the caller sees as a cancel.
  EXPECT_EQ(DoDragDrop(data, &yes, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_TRUE(ran);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // Refused at every step, so the drop never reached the target; the drag just left.
  EXPECT_EQ(std::count(refusing.calls.begin(), refusing.calls.end(), "drop"), 0);
  EXPECT_EQ(refusing.calls.back(), "leave");
  EXPECT_EQ(DoDragDrop(nullptr, &yes, DROPEFFECT_COPY, &effect), E_INVALIDARG);
  RevokeDragDrop(top);
  data->Release();
}

TEST_F(DragDropTest, TheDragImageHelperTakesABitmapForTheDataObject) {
  IDragSourceHelper* src = nullptr;
  ASSERT_EQ(win::CreateDragDropHelper(IID_IDragSourceHelper, reinterpret_cast<void**>(&src)), S_OK);
  IDropTargetHelper* tgt = nullptr;
  // One object serves both helper interfaces. The query adds a reference, so each pointer is
  // released at the end.
  ASSERT_EQ(src->QueryInterface(IID_IDropTargetHelper, reinterpret_cast<void**>(&tgt)), S_OK);
  IDataObject* data = FilesObject({L"/tmp/x"});
  SHDRAGIMAGE img{{100, 100}, {50, 90}, CreateCompatibleBitmap(nullptr, 100, 100), RGB(128, 128, 128)};
  EXPECT_EQ(src->InitializeFromBitmap(&img, data), S_OK);
  // No bitmap, so there is no image to take.
  SHDRAGIMAGE none{{10, 10}, {0, 0}, nullptr, 0};
  EXPECT_EQ(src->InitializeFromBitmap(&none, data), E_INVALIDARG);
  void* other = nullptr;
  // Only the helper interfaces are offered; being a helper for drop targets does not make it a
  // drop target.
  EXPECT_EQ(src->QueryInterface(IID_IDropTarget, &other), E_NOINTERFACE);
  DeleteObject(img.hbmpDragImage);
  tgt->Release();
  src->Release();
  data->Release();
}
