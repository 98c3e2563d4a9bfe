// The album page from the default skin package over a model session: the tree of each mode
// and its tags after albums come and go, drops of files and of the current list's photos,
// the dialog's views with their bounded number and closing queue, and Backspace.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <atomic>
#include <set>
#include <thread>

#include "albums/album_controller.h"
#include "albums/album_list_ctrl.h"
#include "albums/album_message_box.h"
#include "albums/album_page.h"
#include "albums/album_views.h"
#include "albums/left_tree_items.h"
#include "albums/photo_lists.h"
#include "albums/photo_views.h"
#include "albums/view_windows.h"
#include "lists/inplace_edit.h"
#include "lists/list_messages.h"
#include "shell/clipboard.h"
#include "shell/drag_objects.h"
#include "ui/button.h"
#include "ui/skin_manager.h"
#include "ui_test_support.h"
#include "view_test_support.h"
#include "com/oleauto.h"
#include "win/dragdrop.h"
#include "dialogs_test_support.h"
#include "second_process.h"
#include "win/remote.h"
#include "win/time.h"
#include "win/window.h"
#include "win/testing/pictures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <chrono>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace album_test;
namespace fs = std::filesystem;

namespace {

CString OddName(int n) {
  std::wstring name = L"<b>旅行</b> &amp; <c #FF0000>" + std::to_wstring(n);
  name += std::wstring(300 - name.size(), L'相');
  return CString(name.c_str());
}

std::unique_ptr<COleDataObject> DataOf(const std::vector<std::wstring>& files) { return FilesDataObject(files); }

class AlbumPageTest : public AlbumSession {
 protected:
  void SetUp() override {
    AlbumSession::SetUp();
    EnsureUiTestApp();
    GetSkinManager()->LoadSkin(BinFolder().c_str(), L"");
    Start();
    folder = fs::path(roots.Root("SUITE_DATA_HOME")) / "drops";
    fs::create_directories(folder);
  }
  void TearDown() override {
    pane.reset();
    album_test::Pump();
    AlbumSession::TearDown();
  }
  PhotoAblumEntry* MakeAlbum(const CString& xid, const CString& name, int type, int photos = 0) {
    AlbumInfo a = Album(xid.GetString(), name.GetString(), type);
    a.iscreater = 1;
    a.photo_count = photos;
    PhotoAblumEntry* entry = store().AddAblum(a, false, type == 7 ? 7 : kPhotoKindAlbum);
    entry->EnsureLoaded();
    std::vector<std::unique_ptr<PhotoInfo>> list;
    for (int i = 1; i <= photos; ++i) {
      auto p = std::make_unique<PhotoInfo>(Photo(xid + CString(L"_P") + CString(std::to_wstring(i).c_str())));
      p->ext_time = 1700000000 - i * 86400;
      list.push_back(std::move(p));
    }
    entry->AddPhotos(std::move(list), -1);
    return entry;
  }
  // The page as the main window makes it: created, sized, its mode set, then 2099.
  void OpenPage(int mode) {
    pane = std::make_unique<CInstagramLeftPane>();
    pane->SetMode(mode);
    ASSERT_NE(pane->Create(host.hwnd), nullptr);
    SetWindowPos(pane->GetHWND(), nullptr, 0, 0, 800, 560, SWP_NOZORDER);
    SendMessageW(pane->GetHWND(), WM_SIZE, 0, MAKELPARAM(800, 560));
    album_test::Pump();
    ASSERT_NE(pane->Dialog().GetHWND(), nullptr);
    PostMessageW(pane->GetHWND(), kAlbumPageShownMessage, 0, 0);
    album_test::Pump();
  }
  std::vector<std::string> Children(const wchar_t* title) {
    std::vector<std::string> out;
    CLeftTree* tree = pane->Tree();
    auto* top = dynamic_cast<CUITreeElement*>(pane->FindControl(title));
    if (tree == nullptr || top == nullptr) return out;
    for (CUITreeElement* c = tree->GetFirstChild(top); c != nullptr; c = tree->GetNextSibling(c, true))
      out.push_back(win::WideToUtf8(c->GetName().GetData()));
    return out;
  }
  // Every album item's tag names its own album, and no two items share one.
  void ExpectTagsNameTheirAlbums() {
    std::set<UINT_PTR> seen;
    for (const wchar_t* title : {L"TreeTitleMyPhotoAblum", L"TreeTitleSharedAblum", L"TreeTitleHotAblum"})
      for (const std::string& xid : Children(title)) {
        auto* item = dynamic_cast<CUITreeElement*>(pane->FindControl(win::Utf8ToWide(xid).c_str()));
        ASSERT_NE(item, nullptr);
        EXPECT_NE(item->GetData(), 35u) << xid;
        EXPECT_TRUE(seen.insert(item->GetData()).second) << xid;
        EXPECT_EQ(U8(pane->AlbumOfTag(item->GetData())), xid);
      }
    EXPECT_EQ(seen.size(), pane->TagMap().size());
  }
  CPoint PointOf(const wchar_t* name) {
    auto* item = dynamic_cast<CUITreeElement*>(pane->FindControl(name));
    EXPECT_NE(item, nullptr);
    if (item == nullptr) return CPoint(-100, -100);
    pane->Tree()->EnsureVisible(item, true);
    pane->Tree()->DoPaint(GetDC(pane->GetHWND()), pane->Tree()->GetPos());
    const RECT r = item->GetPos();
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  std::wstring File(const std::string& name) {
    const fs::path p = folder / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return p.wstring();
  }
  // Drags the data over the item and drops it there: the effect offered.
  DROPEFFECT DragAndDrop(COleDataObject& data, const wchar_t* item, bool drop = true) {
    const CPoint at = PointOf(item);
    pane->OnDragEnter(nullptr, &data, 0, at);
    const DROPEFFECT offered = pane->OnDragOver(nullptr, &data, 0, at);
    if (drop) pane->OnDropEx(nullptr, &data, offered, DROPEFFECT_COPY | DROPEFFECT_MOVE, at);
    else pane->OnDragLeave(nullptr);
    return offered;
  }
  std::string DropMessage() const { return U8(pane->LastDropMessage()); }
  // The album tiles shown in the dialog, and the centre of one of them once it is laid out
  // (outside the list when it never is).
  CPhotoListCtrlEx& ShowTiles() {
    pane->Dialog().SwitchView(kViewAlbums, true);
    album_test::Pump();
    return *pane->Dialog().GetCurrentView()->GetListCtrl();
  }
  // The photos of an album shown in the dialog: their list (null when none).
  CPhotoListCtrl* ShowPhotos(const wchar_t* xid) {
    pane->Dialog().SwitchView(xid, true);
    album_test::Pump();
    auto view = pane->Dialog().GetCurrentView();
    return view ? dynamic_cast<CPhotoListCtrl*>(view->GetListCtrl().get()) : nullptr;
  }
  // The row is found and read under the list's lock, inside the wait: a photo list's drawing
  // thread regroups its rows.
  CPoint TileCentre(CPhotoListCtrlEx& tiles, const wchar_t* key) {
    RECT r{};
    EXPECT_TRUE(album_test::PumpUntil([&] {
      skydesk::CPhotoRowsLock hold(tiles);
      return tiles.GetItemRect(tiles.FindItem(key), &r) && r.right > r.left;
    }, 5000)) << win::WideToUtf8(key);
    return r.right > r.left ? CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2) : CPoint(-100, -100);
  }
  void Progress(int percent, int succeeded, int added) {
    TransferProgress p;
    p.percent = percent;
    p.succeeded = succeeded;
    p.added = added;
    pane->OnPhotoTransferProgress(p);
  }

  RecordingHost host{1000, 700};
  std::unique_ptr<CInstagramLeftPane> pane;
  fs::path folder;
};

TEST_F(AlbumPageTest, TheTreeOfEachModeKeepsOneAlbumPerTagAfterAlbumsCameAndWent) {
  MakeAlbum(L"own2", L"旅行", 2);
  MakeAlbum(L"own3", L"手机相册", 3);
  MakeAlbum(L"own4", L"截图", 4);
  MakeAlbum(L"shared", L"家人", 0);
  MakeAlbum(L"hot", L"风景", 7);
  for (int i = 0; i < 200; ++i) MakeAlbum(CString(L"many") + CString(std::to_wstring(i).c_str()), OddName(i), 2);
  OpenPage(2);
  EXPECT_NE(pane->FindControl(L"TreeTitleAllPicture"), nullptr);
  EXPECT_EQ(pane->FindControl(L"TreeTitleHotAblum"), nullptr);
  std::vector<std::string> own = Children(L"TreeTitleMyPhotoAblum");
  ASSERT_EQ(own.size(), 203u);
  EXPECT_EQ((std::vector<std::string>{own[0], own[1], own[2]}), (std::vector<std::string>{"own3", "own4", "own2"}));
  // A name with markup and 300 characters is the item's text as it stands.
  auto* odd = dynamic_cast<CUITreeElement*>(pane->FindControl(L"many7"));
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(U8(CString(odd->GetText().GetData())), U8(OddName(7)));
  ExpectTagsNameTheirAlbums();

  // Albums removed, then new ones made: a new tag never repeats a remaining one.
  for (const wchar_t* gone : {L"own4", L"many0", L"many199"}) {
    store().RemoveAblum(gone);
    AblumNotifyRecord r;
    r.id = gone;
    pane->OnDeletePhotoAblum(r, 0, CString());
  }
  album_test::Pump();
  EXPECT_EQ(pane->FindControl(L"own4"), nullptr);
  for (const wchar_t* made : {L"new1", L"new2", L"new3", L"new4"}) {
    PhotoAblumEntry* album = MakeAlbum(made, made, 2);
    pane->OnCreatePhotoAblum(*album, album->name, 2, 0, CString());
  }
  own = Children(L"TreeTitleMyPhotoAblum");
  EXPECT_EQ(own.size(), 204u);
  EXPECT_EQ(own[0], "new4");  // a new album comes first under its title
  ExpectTagsNameTheirAlbums();
  // An xid the model does not know gets no item and switches nothing.
  AlbumInfo ghost = Album(L"ghost", L"幽灵", 2);
  pane->OnCreatePhotoAblum(ghost, ghost.name, 2, 0, CString());
  EXPECT_EQ(pane->FindControl(L"ghost"), nullptr);
  PostPageText<kDialogSwitchViewMessage>(pane->Dialog().GetHWND(), L"ghost", false);
  album_test::Pump();
  EXPECT_FALSE(pane->Dialog().HasView(L"ghost"));

  pane->SetMode(3);
  EXPECT_EQ(pane->FindControl(L"TreeTitleAllPicture"), nullptr);
  EXPECT_NE(pane->FindControl(L"TreeTitleHotAblum"), nullptr);
  EXPECT_EQ(Children(L"TreeTitleSharedAblum"), (std::vector<std::string>{"shared"}));
  EXPECT_EQ(Children(L"TreeTitleHotAblum"), (std::vector<std::string>{"hot"}));
  ExpectTagsNameTheirAlbums();
}

TEST_F(AlbumPageTest, FilesDroppedOnTheTreeUploadIntoTheAlbumUnderThePointerOrIntoAllPhotos) {
  MakeAlbum(L"a1", L"旅行", 2);
  OpenPage(2);
  const std::wstring jpg = File("one.jpg"), png = File("pics/two.PNG"), txt = File("notes.txt");
  File("empty/readme.txt");
  const size_t before = manager.UploadCountForTest();

  auto pictures = DataOf({jpg, (folder / "pics").wstring()});
  EXPECT_EQ(DragAndDrop(*pictures, L"a1"), DROPEFFECT_COPY);
  EXPECT_EQ(manager.UploadCountForTest(), before + 2);
  EXPECT_EQ(DropMessage(), "");  // forgotten after the drop

  auto onAll = DataOf({png});
  EXPECT_EQ(DragAndDrop(*onAll, L"TreeTitleAllPicture"), DROPEFFECT_COPY);
  EXPECT_EQ(manager.UploadCountForTest(), before + 3);  // into the all-photos space

  auto mixed = DataOf({jpg, txt});
  EXPECT_EQ(DragAndDrop(*mixed, L"a1", false), DROPEFFECT_NONE);
  auto again = DataOf({jpg, txt});
  const CPoint at = PointOf(L"a1");
  pane->OnDragOver(nullptr, again.get(), 0, at);
  EXPECT_EQ(DropMessage(), "相册不支持这种文件类型");
  pane->OnDropEx(nullptr, again.get(), DROPEFFECT_NONE, DROPEFFECT_COPY, at);
  auto title = DataOf({jpg});
  EXPECT_EQ(DragAndDrop(*title, L"TreeTitleMyPhotoAblum"), DROPEFFECT_NONE);  // a title takes nothing
  EXPECT_EQ(manager.UploadCountForTest(), before + 3);

  // A folder without pictures, and files that vanished before the drop: nothing sent, the toast.
  auto toastText = [] {
    CToastSkinWnd* toast = FindToastWindow();
    std::string text = toast != nullptr ? win::WideToUtf8(toast->GetControlText(L"LabelInfos").GetData()) : "";
    if (toast != nullptr) DestroyWindow(toast->GetHWND());
    album_test::Pump();
    return text;
  };
  auto empty = DataOf({(folder / "empty").wstring()});
  EXPECT_EQ(DragAndDrop(*empty, L"a1"), DROPEFFECT_COPY);
  EXPECT_EQ(toastText(), "上传的文件夹中没有图片文件！");
  const std::wstring vanishing = File("soon_gone.jpg");
  auto gone = DataOf({vanishing});
  pane->OnDragOver(nullptr, gone.get(), 0, at);
  fs::remove(vanishing);
  pane->OnDropEx(nullptr, gone.get(), DROPEFFECT_COPY, DROPEFFECT_COPY, at);
  EXPECT_EQ(manager.UploadCountForTest(), before + 3);
  EXPECT_EQ(toastText(), "上传的文件夹中没有图片文件！");
}

// A drag from another program as the window layer gets it: nothing but the files' URIs,
// moved over the window and dropped. On a tree item the pictures go up into that album, on
// a tile into the tile's album.
TEST_F(AlbumPageTest, PicturesDraggedInFromAnotherProgramUploadIntoTheAlbumUnderThePointer) {
  MakeAlbum(L"Ta", L"旅行", 2);
  MakeAlbum(L"Tb", L"家人", 2);
  OpenPage(2);
  const std::wstring jpg = File("one.jpg");
  File("far/two.jpg");
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdWString(jpg)),
                QUrl::fromLocalFile(QString::fromStdWString((folder / "far").wstring()))});
  ASSERT_EQ(mime.formats(), QStringList{QStringLiteral("text/uri-list")});
  // Delivered to the top window, as the desktop does, at the point in its coordinates.
  auto deliver = [&](HWND window, QPoint inWindow) {
    const HWND top = GetAncestor(window, GA_ROOT);
    POINT p{inWindow.x(), inWindow.y()};
    MapWindowPoints(window, top, &p, 1);
    const QPoint at(p.x, p.y);
    QWidget* widget = win::WidgetOf(top);
    EXPECT_NE(widget, nullptr);
    if (widget == nullptr) return false;
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, allowed, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at, allowed, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(QPointF(at), allowed, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    album_test::Pump();
    return drop.isAccepted();
  };
  const CPoint onTree = PointOf(L"Tb");
  EXPECT_TRUE(deliver(pane->GetHWND(), QPoint(onTree.x, onTree.y)));
  EXPECT_EQ(manager.UploadCountForTest(), 2u);  // the picture and the one in the folder
  ASSERT_TRUE(album_test::PumpUntil([&] { return CountOf("Sync.getAddr") == 2; }, 5000));
  EXPECT_EQ(Form(Last("Sync.getAddr"), "xid"), "Tb");

  CPhotoListCtrlEx& tiles = ShowTiles();
  const CPoint onA = TileCentre(tiles, L"Ta");
  EXPECT_TRUE(deliver(tiles.GetSafeHwnd(), QPoint(onA.x, onA.y)));
  ASSERT_TRUE(album_test::PumpUntil([&] { return CountOf("Sync.getAddr") == 4; }, 5000));
  EXPECT_EQ(Form(Last("Sync.getAddr"), "xid"), "Ta");
}

using win::test::ExitCodeOf;
using win::test::NoRealDisplay;
using win::test::Spawn;

std::string Num(long v) { return std::to_string(v); }

// Moves the mouse with xdotool: the window of the peer (the window layer's demo, a process of
// ours) is found and moved out of the page's way to (0, 100), then the steps run, "%1" naming
// that window. The page is pumped until `arrived` holds; then the peer is ended.
void MoveMouse(pid_t peer, const std::vector<std::string>& steps, const std::function<bool()>& arrived) {
  std::vector<std::string> args{"xdotool", "search", "--sync", "--pid", Num(peer), "--name", "winlayer demo",
                                "windowmove", "%1", "0", "100", "sleep", "0.3"};
  args.insert(args.end(), steps.begin(), steps.end());
  const pid_t mouse = Spawn(args);
  ASSERT_NE(mouse, 0);
  std::atomic<int> mouseDone{-2};
  std::thread waiter([&] { mouseDone = ExitCodeOf(mouse); });
  EXPECT_TRUE(album_test::PumpUntil(arrived, 30000));
  EXPECT_TRUE(album_test::PumpUntil([&] { return mouseDone.load() != -2; }, 30000));
  if (mouseDone.load() == -2) kill(mouse, SIGTERM);  // still searching for a window that never came
  waiter.join();
  EXPECT_EQ(mouseDone.load(), 0);
  kill(peer, SIGTERM);
  ExitCodeOf(peer);
}

std::string DemoProgram() { return win::WideToUtf8(BinFolder()) + "/winlayer_demo"; }

// The same drag from a real second process of ours (the window layer's demo dragging the
// files out of its window) on a real display: the drop reaches the tree across the processes
// and uploads into the album under the pointer.
TEST_F(AlbumPageTest, PicturesDraggedFromASecondProcessOnARealDisplayUploadIntoTheAlbumUnderThePointer) {
  if (const std::string why = NoRealDisplay(); !why.empty()) GTEST_SKIP() << why;
  MakeAlbum(L"Ta", L"旅行", 2);
  MakeAlbum(L"Tb", L"家人", 2);
  SetWindowPos(host.hwnd, nullptr, 450, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  OpenPage(2);
  const std::wstring jpg = File("one.jpg");
  File("far/two.jpg");
  const CPoint onTree = PointOf(L"Tb");
  POINT to{onTree.x, onTree.y};
  ClientToScreen(pane->GetHWND(), &to);

  const pid_t source = Spawn({DemoProgram(), "drag", win::WideToUtf8(jpg), (folder / "far").string()});
  ASSERT_NE(source, 0) << DemoProgram();
  // Pressed in its window, moved a little (the drag starts) and over the album's tree item,
  // where the button is let go.
  MoveMouse(source,
            {"mousemove", "--window", "%1", "200", "150", "mousedown", "1", "sleep", "0.2", "mousemove", "--window",
             "%1", "230", "170", "sleep", "0.2", "mousemove", Num(to.x - 40), Num(to.y), "sleep", "0.2", "mousemove",
             Num(to.x), Num(to.y), "sleep", "0.3", "mouseup", "1"},
            [&] { return manager.UploadCountForTest() == 2u; });
  EXPECT_EQ(manager.UploadCountForTest(), 2u);  // the picture and the one in the folder
  ASSERT_TRUE(album_test::PumpUntil([&] { return CountOf("Sync.getAddr") == 2; }, 5000));
  EXPECT_EQ(Form(Last("Sync.getAddr"), "xid"), "Tb");
}

// The other way: a photo dragged out of the album's list onto a second process of ours that
// acts as a file manager (the demo copies what is dropped into its folder and tells the shell
// of the copy) is downloaded into that folder, and the marker's copy is taken away again.
TEST_F(AlbumPageTest, APhotoDraggedOutOntoAFileManagerInASecondProcessIsDownloadedIntoItsFolder) {
  if (const std::string why = NoRealDisplay(); !why.empty()) GTEST_SKIP() << why;
  // On the user's message bus, as the program is, so that the other process's shell
  // notifications reach this one.
  ASSERT_TRUE(win::StartMessageBus());
  MakeAlbum(L"a1", L"旅行", 2, 3);
  SetWindowPos(host.hwnd, nullptr, 450, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  OpenPage(2);
  CPhotoListCtrl* photos = ShowPhotos(L"a1");
  ASSERT_NE(photos, nullptr);
  const CPoint onPhoto = TileCentre(*photos, L"a1_P2");
  POINT from{onPhoto.x, onPhoto.y};
  ClientToScreen(photos->GetSafeHwnd(), &from);
  const fs::path target = folder / "managed";
  fs::create_directories(target);
  const std::wstring markerName = fs::path(EnsureClipboardMarkerFile()).filename().wstring();

  const pid_t fileManager = Spawn({DemoProgram(), "drop", target.string()});
  ASSERT_NE(fileManager, 0) << DemoProgram();
  MoveMouse(fileManager,
            {"mousemove", Num(from.x), Num(from.y), "mousedown", "1", "sleep", "0.2", "mousemove", Num(from.x + 15),
             Num(from.y + 10), "sleep", "0.2", "mousemove", Num(from.x + 40), Num(from.y + 20), "sleep", "0.3",
             "mousemove", "--window", "%1", "200", "150", "sleep", "0.2", "mousemove", "--window", "%1", "210", "160",
             "sleep", "0.3", "mouseup", "1"},
            [&] { return manager.DownloadCountForTest() == 1u; });
  EXPECT_EQ(manager.DownloadCountForTest(), 1u);
  EXPECT_FALSE(fs::exists(target / markerName));  // the marker's copy is taken away again
  EXPECT_TRUE(photos->DragItems().empty());
}

TEST_F(AlbumPageTest, PhotosDraggedFromTheCurrentListAreAddedToAnotherAlbumAndRefusedOnTheirOwn) {
  MakeAlbum(L"a1", L"旅行", 2, 3);
  MakeAlbum(L"a2", L"<b>家</b>", 2);
  OpenPage(2);
  CPhotoListCtrl* list = ShowPhotos(L"a1");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount(1, 1) == 3; }));
  win::SetDragRunner([](const QMimeData&, DWORD) { return DWORD{DROPEFFECT_NONE}; });
  list->SetMultiSelectAllowed(TRUE);
  {
    // Two rows by place, under one hold: a regroup in between could bring the first one to
    // the second place.
    skydesk::CPhotoRowsLock hold(*list);
    list->SelectItem(0, TRUE, FALSE);
    list->SelectItem(1, TRUE, TRUE);
  }
  ASSERT_TRUE(list->BeginDragItems(0));  // drags the selected rows, read under the lock
  win::SetDragRunner(nullptr);
  std::vector<CString> dragged;
  CString source;
  list->GetDraggedItems(dragged, source);
  ASSERT_EQ(dragged.size(), 2u);
  // The photos' own ids (the list keeps its keys lower-cased): the album has them.
  for (const CString& id : dragged) EXPECT_NE(GetPhotoAblumModel().FindPhotoItem(L"a1", id), nullptr) << U8(id);

  auto own = DataOf({EnsureClipboardMarkerFile()});
  EXPECT_EQ(DragAndDrop(*own, L"a1", false), DROPEFFECT_NONE);
  auto ownAgain = DataOf({EnsureClipboardMarkerFile()});
  pane->OnDragOver(nullptr, ownAgain.get(), 0, PointOf(L"a1"));
  EXPECT_EQ(DropMessage(), "不能添加到当前相册");
  pane->OnDragOver(nullptr, ownAgain.get(), 0, PointOf(L"a2"));
  EXPECT_EQ(DropMessage(), "添加到 %1");
  EXPECT_EQ(U8(pane->LastDropInsert()), "<b>家</b>");
  pane->OnDragLeave(nullptr);
  const int copies = CountOf("Photo.copyPhoto");
  EXPECT_EQ(DragAndDrop(*ownAgain, L"a2"), DROPEFFECT_MOVE);
  album_test::Pump();
  EXPECT_EQ(CountOf("Photo.copyPhoto"), copies + 1);
  EXPECT_NE(Form(Last("Photo.copyPhoto"), "nids").find("a1_P"), std::string::npos)
      << Form(Last("Photo.copyPhoto"), "nids");
  EXPECT_EQ(manager.UploadCountForTest(), 0u);  // the marker file is not uploaded
}

TEST_F(AlbumPageTest, NineViewsVisitedKeepTheNewestAndTheOldestCloseAfterTheirDelay) {
  for (int i = 1; i <= 10; ++i) MakeAlbum(CString(L"v") + CString(std::to_wstring(i).c_str()), L"相册", 2);
  OpenPage(2);
  CInstagramDialog& dialog = pane->Dialog();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "InstagramView_AllPhoto");
  // Backspace right after the start: to the own albums, not taken.
  EXPECT_FALSE(dialog.GoBack(dialog.CurrentViewName()));
  EXPECT_EQ(U8(dialog.CurrentViewName()), "InstagramView_Ablum");
  album_test::Pump();
  EXPECT_TRUE(dynamic_cast<CUITreeElement*>(pane->FindControl(L"TreeTitleMyPhotoAblum"))->IsSelected());
  const size_t fixed = dialog.ViewCount();

  win::ManualClock clock(1000000);
  auto visit = [&](int i) {
    dialog.SwitchView(CString(L"v") + CString(std::to_wstring(i).c_str()), true);
    album_test::Pump();  // the tree follows (the clock stands: no timer is due)
  };
  for (int i = 1; i <= 9; ++i) visit(i);
  EXPECT_EQ(dialog.ViewCount(), fixed + 9);
  EXPECT_EQ(dialog.ClosingViews(), (std::deque<CString>{L"v1", L"v2"}));  // eight live beyond those queued
  EXPECT_TRUE(dynamic_cast<CUITreeElement*>(pane->FindControl(L"v9"))->IsSelected());
  visit(10);
  EXPECT_EQ(dialog.ClosingViews(), (std::deque<CString>{L"v1", L"v2", L"v3"}));
  // Shown again within the delay, a queued view survives.
  visit(3);
  EXPECT_EQ(dialog.ClosingViews(), (std::deque<CString>{L"v1", L"v2", L"v4"}));
  EXPECT_EQ(U8(dialog.CurrentViewName()), "v3");
  // Backspace goes back to the view left last and takes the key; the view left is queued.
  EXPECT_TRUE(dialog.GoBack(dialog.CurrentViewName()));
  EXPECT_EQ(U8(dialog.CurrentViewName()), "v10");
  const std::deque<CString> queued = dialog.ClosingViews();
  EXPECT_EQ(queued, (std::deque<CString>{L"v1", L"v2", L"v4", L"v3"}));
  clock.Advance(400);
  album_test::Pump();
  EXPECT_EQ(dialog.ClosingViews(), queued);  // not before the delay
  for (const CString& name : queued) EXPECT_TRUE(dialog.HasView(name));
  {
    // A list's window waits for its drawing thread in steps of the layer's clock: the clock
    // goes on while the views close.
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
      while (!stop) {
        clock.Advance(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    // Three and more queued drain too.
    EXPECT_TRUE(PumpUntil([&] { return dialog.ClosingViews().empty(); }, 20000));
    for (const CString& name : queued) EXPECT_FALSE(dialog.HasView(name)) << U8(name);
    EXPECT_TRUE(dialog.HasView(L"v10"));
    EXPECT_TRUE(dialog.HasView(L"InstagramView_AllPhoto"));  // fixed views stay
    EXPECT_LE(dialog.ViewCount(), kLiveViewLimit + 1);

    // An album that went while its view is shown: back to the own albums, its view closed.
    store().RemoveAblum(L"v10");
    AblumNotifyRecord r;
    r.id = L"v10";
    pane->OnDeletePhotoAblum(r, 0, CString());
    EXPECT_EQ(U8(dialog.CurrentViewName()), "InstagramView_Ablum");
    EXPECT_TRUE(PumpUntil([&] { return !dialog.HasView(L"v10"); }, 20000));
    stop = true;
    ticker.join();
  }
}

// The recent views as the switches leave them, a switch to the view shown that does nothing
// at all, and a view past the limit whose album went since: not queued for closing.
TEST_F(AlbumPageTest, TheRecentViewsFollowTheSwitchesAndOnlyKnownAlbumsAreQueuedToClose) {
  for (int i = 1; i <= 9; ++i) MakeAlbum(CString(L"r") + CString(std::to_wstring(i).c_str()), L"相册", 2);
  OpenPage(2);
  CInstagramDialog& dialog = pane->Dialog();
  EXPECT_FALSE(dialog.GoBack(dialog.CurrentViewName()));
  album_test::Pump();
  ASSERT_EQ(U8(dialog.CurrentViewName()), "InstagramView_Ablum");
  EXPECT_TRUE(dialog.RecentViews().empty());
  auto shownNotices = [&] {
    MSG m{};
    int n = 0;
    while (PeekMessageW(&m, pane->GetHWND(), kPaneViewShownMessage, kPaneViewShownMessage, PM_REMOVE))
      n += TakePageText<kPaneViewShownMessage>(m.wParam) != nullptr;
    return n;
  };

  // The view shown again: no hiding, no notice to the tree.
  dialog.SwitchView(kViewAlbums, true);
  EXPECT_EQ(shownNotices(), 0);
  EXPECT_TRUE(IsWindowVisible(dialog.GetHWND()));
  EXPECT_TRUE(dialog.RecentViews().empty());

  // A, B and back to A: the recent views are B then A, and Backspace takes A out and goes to B.
  dialog.SwitchView(L"r1", true);
  EXPECT_EQ(shownNotices(), 1);
  dialog.SwitchView(kViewAlbums, true);
  EXPECT_EQ(shownNotices(), 1);
  EXPECT_EQ(dialog.RecentViews(), (std::deque<CString>{L"r1", kViewAlbums}));
  EXPECT_TRUE(dialog.GoBack(dialog.CurrentViewName()));
  EXPECT_EQ(U8(dialog.CurrentViewName()), "r1");
  EXPECT_EQ(dialog.RecentViews(), (std::deque<CString>{L"r1"}));
  album_test::Pump();

  // Up to the limit, then r1's album goes unnoticed: the view left longest ago is no album
  // the model knows, so it is not queued, and the next one is (else the views would grow
  // past the limit for good).
  win::ManualClock clock(1000000);  // no closing timer is due while the test looks
  int next = 2;
  while (dialog.ViewCount() < kLiveViewLimit + 1 && next < 9) {
    dialog.SwitchView(CString(L"r") + CString(std::to_wstring(next++).c_str()), true);
    album_test::Pump();  // the tree follows each switch before the next
  }
  ASSERT_EQ(dialog.ViewCount(), kLiveViewLimit + 1);
  ASSERT_LT(next, 9);
  EXPECT_TRUE(dialog.ClosingViews().empty());
  store().RemoveAblum(L"r1");
  dialog.SwitchView(L"r9", true);
  album_test::Pump();
  EXPECT_EQ(dialog.ClosingViews(), (std::deque<CString>{L"r2"}));
  EXPECT_TRUE(dialog.HasView(L"r1"));
  dialog.SwitchView(kViewAlbums, true);
  EXPECT_EQ(dialog.ClosingViews(), (std::deque<CString>{L"r2", L"r3"}));
  album_test::Pump();
}

// The two tabs show the page in modes 2 and 3 over one dialog: Backspace steps back only to a
// view the tree of the tab lists, the first one's own default when none.
TEST_F(AlbumPageTest, BackspaceStepsBackOnlyToViewsOfTheTabShown) {
  MakeAlbum(L"o1", L"旅行", 2);
  MakeAlbum(L"s1", L"家人", 0);
  OpenPage(2);
  CInstagramDialog& dialog = pane->Dialog();
  auto choose = [&](const wchar_t* item) {
    dynamic_cast<CUITreeElement*>(pane->FindControl(item))->Select(true, true);
    album_test::Pump();
  };
  auto tab = [&](int mode) {
    pane->SetMode(mode);
    album_test::Pump();
  };
  auto back = [&] {
    SetFocus(pane->GetHWND());
    MSG msg{};
    msg.hwnd = pane->GetHWND();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_BACK;
    pane->PreTranslateMessage(&msg);
    album_test::Pump();
    return U8(dialog.CurrentViewName());
  };
  choose(L"o1");
  tab(3);
  EXPECT_EQ(U8(dialog.CurrentViewName()), "InstagramView_Ablum_Share");
  choose(L"s1");
  tab(2);
  ASSERT_EQ(U8(dialog.CurrentViewName()), "o1");
  // Left last were the shared album and the shared albums: neither is this tab's.
  EXPECT_EQ(back(), "InstagramView_AllPhoto");
  EXPECT_TRUE(dynamic_cast<CUITreeElement*>(pane->FindControl(L"TreeTitleAllPicture"))->IsSelected());
  tab(3);
  ASSERT_EQ(U8(dialog.CurrentViewName()), "s1");
  EXPECT_EQ(back(), "InstagramView_Ablum_Share");
  // Nothing of this tab left: its own list, not the own albums.
  EXPECT_EQ(back(), "InstagramView_Ablum_Share");
}

TEST_F(AlbumPageTest, TheDialogAnswersItsViewsAsTheirHost) {
  MakeAlbum(L"fixed", L"截图", 4, 1);
  MakeAlbum(L"hot", L"风景", 7);
  OpenPage(3);
  CInstagramDialog& dialog = pane->Dialog();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "InstagramView_Ablum_Share");
  for (int kind = 1; kind <= 5; ++kind) EXPECT_EQ(dialog.GetGroup(kind), nullptr);
  EXPECT_NE(dialog.GetMenuButton(true), nullptr);
  EXPECT_NE(dialog.GetMenuButton(false), dialog.GetMenuButton(true));
  {
    // Before its first view: no current view, and a skin without menus gives the dialog's own.
    CInstagramDialog bare;
    bare.SetSkinFile(L"instagram\\skin_move_to_new_ablum.xml");
    ASSERT_NE(bare.CreateDialogWindow(host.hwnd, WS_CHILD), nullptr);
    EXPECT_EQ(SendMessageW(bare.GetHWND(), WM_LIST_RENAME_DONE, 0, 0), 1);
    EXPECT_FALSE(bare.GetCurrentView());
    EXPECT_EQ(bare.GetMenuButton(true), bare.GetMenuButton(false));
    EXPECT_NE(bare.GetMenuButton(true), nullptr);
  }

  // The toolbar offers only what the view does: the album lists upload nothing and have no
  // "more" menu; an album's photos (and all pictures) have both.
  const struct {
    const wchar_t* view;
    bool upload, more;
  } toolbars[] = {
      {kViewSharedAlbums, false, false}, {kViewAlbums, false, false}, {kViewHotAlbums, false, false},
      {L"hot", true, true},              {kViewAllPhoto, true, true},
  };
  for (const auto& t : toolbars) {
    dialog.SwitchView(t.view, true);
    EXPECT_EQ(dialog.IsControlVisible(L"BtnPhotoUpload"), t.upload) << U8(t.view);
    EXPECT_EQ(dialog.IsControlVisible(L"BtnMoreOperate"), t.more) << U8(t.view);
    EXPECT_TRUE(dialog.IsControlVisible(L"BtnViews")) << U8(t.view);
  }
  dialog.SwitchView(L"InstagramView_Ablum_Hot", true);
  EXPECT_FALSE(dialog.IsControlVisible(L"BtnNewInstagram"));
  EXPECT_EQ(win::WideToUtf8(dialog.GetControlText(L"BtnReturnInstagram").GetData()), "热门相册");
  dialog.SwitchView(L"hot", true);
  EXPECT_TRUE(dialog.HasView(L"hot"));  // a popular album's photos
  dialog.SwitchView(L"fixed", true);
  EXPECT_FALSE(dialog.IsControlVisible(L"BtnViews"));
  EXPECT_FALSE(dialog.IsControlVisible(L"BtnPhotoUpload"));
  EXPECT_EQ(dialog.GetViewGroup(), dialog.FindControl(L"GroupInstagramPhotoView"));
  // "Back" goes to the list of the album's family.
  dialog.GetPaintManager().SendNotify(dialog.FindControl(L"BtnReturnInstagram"), NotifyClick);
  EXPECT_EQ(U8(dialog.CurrentViewName()), "InstagramView_Ablum");
  dialog.OnGroupModeChanged(2);
  EXPECT_EQ(win::WideToUtf8(dialog.GetControlText(L"BtnViews").GetData()), "按月分组");
  EXPECT_FALSE(dialog.IsControlVisible(L"LblFileCount"));
}

}  // namespace

namespace {

TEST_F(AlbumPageTest, TheStatusPaneShowsTransfersUntilDoneAndTheKeysMoveInTheTree) {
  MakeAlbum(L"a1", L"旅行", 2, 12);
  GetPhotoAblumModel().FindPhotoAblum(CString(), 6)->photo_count = 37;
  OpenPage(2);
  EXPECT_TRUE(pane->IsControlVisible(L"SyncPaneNormal"));
  // The storage summary shows from the start, not only once photos come or go.
  EXPECT_EQ(win::WideToUtf8(pane->GetControlText(L"LabelStoredInfo").GetData()), "云盘总共帮您保存了 37 张照片，不占本地空间");
  // Shorter and taller than its design, the page keeps the status pane at its bottom, under the tree.
  for (int height : {483, 700}) {
    SetWindowPos(pane->GetHWND(), nullptr, 0, 0, 900, height, SWP_NOZORDER);
    SendMessageW(pane->GetHWND(), WM_SIZE, 0, MAKELPARAM(900, height));
    album_test::Pump();
    const RECT status = pane->FindControl(L"LeftPaneLayout")->GetPos();
    EXPECT_EQ(status.bottom, height);
    EXPECT_EQ(pane->FindControl(L"TreeLeft")->GetPos().bottom, status.top);
  }
  SetWindowPos(pane->GetHWND(), nullptr, 0, 0, 800, 560, SWP_NOZORDER);
  SendMessageW(pane->GetHWND(), WM_SIZE, 0, MAKELPARAM(800, 560));
  album_test::Pump();
  Progress(40, 2, 5);
  EXPECT_TRUE(pane->IsControlVisible(L"SyncPaneTranslate"));
  {
    // The bar, the count and the link lie inside the transfer pane, apart.
    const RECT paneRect = pane->FindControl(L"SyncPaneTranslate")->GetPos();
    RECT parts[3], overlap;
    const wchar_t* names[] = {L"PrgSync", L"LabelSyncInfo", L"LabelCancelSync"};
    for (int i = 0; i < 3; ++i) {
      parts[i] = pane->FindControl(names[i])->GetPos();
      EXPECT_TRUE(parts[i].right > parts[i].left && parts[i].bottom > parts[i].top) << U8(names[i]);
      EXPECT_TRUE(IntersectRect(&overlap, &parts[i], &paneRect) && EqualRect(&overlap, &parts[i])) << U8(names[i]);
    }
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j) EXPECT_FALSE(IntersectRect(&overlap, &parts[i], &parts[j])) << U8(names[i]) << U8(names[j]);
  }
  EXPECT_FALSE(pane->IsControlVisible(L"SyncPaneNormal"));
  EXPECT_EQ(win::WideToUtf8(pane->GetControlText(L"LabelSyncInfo").GetData()), "传输 2/5");
  EXPECT_EQ(win::WideToUtf8(pane->GetControlText(L"LabelCancelSync").GetData()), "<a>取消</a>");
  Progress(100, 5, 5);
  EXPECT_EQ(win::WideToUtf8(pane->GetControlText(L"LabelCancelSync").GetData()), "<a>完成</a>");
  pane->GetPaintManager().SendNotify(pane->FindControl(L"LabelCancelSync"), NotifyLink);
  EXPECT_FALSE(pane->IsControlVisible(L"SyncPaneTranslate"));
  EXPECT_TRUE(pane->IsControlVisible(L"SyncPaneNormal"));

  // The album chosen in the tree is shown; Esc goes to its title and that list.
  auto key = [&](UINT vk) {
    SetFocus(pane->GetHWND());
    MSG msg{};
    msg.hwnd = pane->GetHWND();
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    const BOOL taken = pane->PreTranslateMessage(&msg);
    album_test::Pump();
    return taken;
  };
  dynamic_cast<CUITreeElement*>(pane->FindControl(L"a1"))->Select(true, true);
  album_test::Pump();
  EXPECT_EQ(U8(pane->Dialog().CurrentViewName()), "a1");
  // With the focus in the tree, Home, End and the page keys move through the album's photos.
  CPhotoListCtrlEx& photos = *pane->Dialog().GetCurrentView()->GetListCtrl();
  ASSERT_TRUE(album_test::PumpUntil([&] { return photos.GetItemCount(1, 1) == 12; }, 5000));
  TileCentre(photos, L"a1_P1");  // laid out
  const auto selected = [&] { return photos.GetSelectedItems(1); };
  // End: the last photo shown (the group shows two lines, then its "more" cell).
  EXPECT_TRUE(key(VK_END));
  ASSERT_EQ(selected().size(), 1u);
  EXPECT_GT(selected()[0], 1);
  EXPECT_TRUE(key(VK_HOME));
  EXPECT_EQ(selected(), std::vector<int>{0});
  EXPECT_TRUE(key(VK_NEXT));
  ASSERT_EQ(selected().size(), 1u);
  EXPECT_GT(selected()[0], 0);
  EXPECT_TRUE(key(VK_PRIOR));
  EXPECT_EQ(selected(), std::vector<int>{0});
  // F5 there: the album's photos are fetched again.
  const int lists = CountOf("Photo.getList");
  EXPECT_TRUE(key(VK_F5));
  EXPECT_TRUE(album_test::PumpUntil([&] { return CountOf("Photo.getList") > lists; }, 5000));
  EXPECT_TRUE(key(VK_ESCAPE));
  EXPECT_EQ(U8(pane->Dialog().CurrentViewName()), "InstagramView_Ablum");
  EXPECT_TRUE(key(VK_TAB));  // the first child of the own albums
  EXPECT_EQ(U8(pane->Dialog().CurrentViewName()), "a1");
  EXPECT_TRUE(key(VK_BACK));
  EXPECT_EQ(U8(pane->Dialog().CurrentViewName()), "InstagramView_Ablum");
  // 2262 from the main window: the all-pictures entry; with its refresh the collection is
  // fetched again.
  SendMessageW(pane->GetHWND(), kPaneShowEntryMessage, 1, 0);
  album_test::Pump();
  EXPECT_EQ(U8(pane->Dialog().CurrentViewName()), "InstagramView_AllPhoto");
  const int fetches = CountOf("AllPhoto.getBgsp") + CountOf("AllPhoto.getGlobalList");
  SendMessageW(pane->GetHWND(), kPaneShowEntryMessage, 1, 1);
  EXPECT_TRUE(album_test::PumpUntil(
      [&] { return CountOf("AllPhoto.getBgsp") + CountOf("AllPhoto.getGlobalList") > fetches; }, 5000));
  EXPECT_EQ(U8(pane->Dialog().CurrentViewName()), "InstagramView_AllPhoto");

  // Error 81000 while an album's photos are shown: back to its list, the lists asked again.
  pane->Dialog().SwitchView(L"a1", true);
  album_test::Pump();
  pane->OnPhotoAblumItemsLoaded(AblumNotifyRecord{}, 81000, L"相册不存在");
  album_test::Pump();
  EXPECT_EQ(U8(pane->Dialog().CurrentViewName()), "InstagramView_Ablum");
  // Not left before: the text is not shown (only a view among the recent ones brings it).
  EXPECT_EQ(FindToastWindow(), nullptr);
}

// Mode 3, the shared albums' tab: popular and shared albums only, no idle status pane, and each
// mode keeps the entry the user chose in it when the tab changes.
TEST_F(AlbumPageTest, TheSharedTabShowsPopularAndSharedAlbumsAndEachModeKeepsItsChoice) {
  MakeAlbum(L"own", L"旅行", 2);
  MakeAlbum(L"s1", L"<b>家人</b>", 0, 2);
  MakeAlbum(L"s2", L"同学", 0);
  MakeAlbum(L"hot", L"风景", 7);
  OpenPage(3);
  CInstagramDialog& dialog = pane->Dialog();
  auto selected = [&](const wchar_t* name) {
    auto* item = dynamic_cast<CUITreeElement*>(pane->FindControl(name));
    return item != nullptr && item->IsSelected();
  };
  EXPECT_EQ(U8(dialog.CurrentViewName()), "InstagramView_Ablum_Share");
  EXPECT_TRUE(selected(L"TreeTitleSharedAblum"));
  EXPECT_EQ(pane->FindControl(L"TreeTitleMyPhotoAblum"), nullptr);
  EXPECT_EQ(pane->FindControl(L"own"), nullptr);
  EXPECT_EQ(Children(L"TreeTitleSharedAblum"), (std::vector<std::string>{"s1", "s2"}));
  auto* hot = dynamic_cast<CUITreeElement*>(pane->FindControl(L"TreeTitleHotAblum"));
  ASSERT_NE(hot, nullptr);
  EXPECT_TRUE(hot->IsExpanded());  // the model has popular albums
  EXPECT_FALSE(pane->IsControlVisible(L"SyncPaneNormal"));
  EXPECT_FALSE(pane->IsControlVisible(L"InfillNormal"));
  EXPECT_NE(std::find(stats.begin(), stats.end(), 605), stats.end());

  // Transfers show in this mode too; when they end the idle pane stays hidden.
  Progress(50, 1, 2);
  EXPECT_TRUE(pane->IsControlVisible(L"SyncPaneTranslate"));
  Progress(50, 1, 0);
  EXPECT_FALSE(pane->IsControlVisible(L"SyncPaneTranslate"));
  EXPECT_FALSE(pane->IsControlVisible(L"SyncPaneNormal"));

  // A shared album chosen in the tree: its photos, titled as a shared album; a picture
  // dropped on it goes up into it.
  dynamic_cast<CUITreeElement*>(pane->FindControl(L"s1"))->Select(true, true);
  album_test::Pump();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "s1");
  EXPECT_EQ(win::WideToUtf8(dialog.GetControlText(L"BtnReturnInstagram").GetData()), "共享相册");
  EXPECT_NE(std::find(stats.begin(), stats.end(), 606), stats.end());
  const size_t uploads = manager.UploadCountForTest();
  auto picture = DataOf({File("shared.jpg")});
  EXPECT_EQ(DragAndDrop(*picture, L"s2"), DROPEFFECT_COPY);
  EXPECT_EQ(manager.UploadCountForTest(), uploads + 1);
  // The upload's reports end with the reset's (told to the backup link after its report was
  // posted): from here the status pane is idle, however slowly the reports came.
  struct ResetSeen : IPictureBackupLink {
    void OnTransfersReset() override { ++resets; }
    void OnUploadEnded(const CString&, int) override {}
    void OnPendingUploads(std::unique_ptr<std::vector<UploadStateItem>>) override {}
    std::atomic<int> resets{0};
  } seen;
  manager.SetPictureBackupLink(&seen);
  manager.ResetTransfers();
  ASSERT_TRUE(album_test::PumpUntil([&] { return seen.resets.load() == 1; }));
  manager.SetPictureBackupLink(nullptr);
  album_test::Pump();
  EXPECT_FALSE(pane->IsControlVisible(L"SyncPaneTranslate"));

  // The popular albums' tiles from their entry, and Backspace back to the shared album.
  dynamic_cast<CUITreeElement*>(pane->FindControl(L"TreeTitleHotAblum"))->Select(true, true);
  album_test::Pump();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "InstagramView_Ablum_Hot");
  EXPECT_FALSE(dialog.IsControlVisible(L"BtnNewInstagram"));
  EXPECT_FALSE(dialog.GoBack(dialog.CurrentViewName()));  // not left before: the key is not taken
  album_test::Pump();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "s1");
  EXPECT_TRUE(selected(L"s1"));

  // The popular albums are listed under their title: one chosen there shows its photos, titled
  // as a popular album; a new list of popular albums (5146) lists them anew, each tag its own.
  EXPECT_EQ(Children(L"TreeTitleHotAblum"), (std::vector<std::string>{"hot"}));
  dynamic_cast<CUITreeElement*>(pane->FindControl(L"hot"))->Select(true, true);
  album_test::Pump();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "hot");
  EXPECT_EQ(win::WideToUtf8(dialog.GetControlText(L"BtnReturnInstagram").GetData()), "热门相册");
  auto hots = std::make_unique<AlbumListReply>();
  hots->albums.push_back(Album(L"hot", L"风景", 7));
  hots->albums.push_back(Album(L"hot2", L"<b>美食</b>", 7));
  Answer(kResultHotList, std::move(hots));
  EXPECT_TRUE(album_test::PumpUntil([&] { return Children(L"TreeTitleHotAblum").size() == 2; }, 5000));
  EXPECT_EQ(Children(L"TreeTitleHotAblum"), (std::vector<std::string>{"hot", "hot2"}));
  ExpectTagsNameTheirAlbums();
  EXPECT_EQ(U8(CString(dynamic_cast<CUITreeElement*>(pane->FindControl(L"hot2"))->GetText().GetData())),
            "<b>美食</b>");
  // Back to the shared album for what follows.
  dynamic_cast<CUITreeElement*>(pane->FindControl(L"s1"))->Select(true, true);
  album_test::Pump();
  ASSERT_EQ(U8(dialog.CurrentViewName()), "s1");

  // A shared album the user quits while its photos are shown: back to the shared albums.
  dynamic_cast<CUITreeElement*>(pane->FindControl(L"s2"))->Select(true, true);
  album_test::Pump();
  ASSERT_EQ(U8(dialog.CurrentViewName()), "s2");
  store().RemoveAblum(L"s2");
  AblumNotifyRecord quit;
  quit.id = L"s2";
  pane->OnQuitPhotoAblum(quit, 0, CString());
  album_test::Pump();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "InstagramView_Ablum_Share");
  EXPECT_EQ(Children(L"TreeTitleSharedAblum"), (std::vector<std::string>{"s1"}));

  // The tabs change the mode: each mode comes back to the entry chosen in it.
  dynamic_cast<CUITreeElement*>(pane->FindControl(L"s1"))->Select(true, true);
  album_test::Pump();
  pane->SetMode(2);
  album_test::Pump();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "InstagramView_AllPhoto");
  EXPECT_EQ(pane->FindControl(L"TreeTitleSharedAblum"), nullptr);
  EXPECT_TRUE(pane->IsControlVisible(L"SyncPaneNormal"));
  dynamic_cast<CUITreeElement*>(pane->FindControl(L"own"))->Select(true, true);
  album_test::Pump();
  pane->SetMode(3);
  album_test::Pump();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "s1");
  EXPECT_TRUE(selected(L"s1"));
  EXPECT_FALSE(pane->IsControlVisible(L"SyncPaneNormal"));
  pane->SetMode(2);
  album_test::Pump();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "own");
}

// The tiles' order from the views button of the page: its menu ticks the current order, an
// entry chosen with the keys orders the tiles as they are laid out on screen, and the order
// is kept for the next session.
TEST_F(AlbumPageTest, TheViewsButtonSortsTheTilesAsTheyAreShown) {
  const struct {
    const wchar_t* xid;
    const wchar_t* name;
    int photos, created;
  } albums[] = {{L"a10", L"相册10", 1, 300}, {L"a9", L"相册9", 3, 100}, {L"b", L"Beach", 2, 200}};
  for (const auto& a : albums) MakeAlbum(a.xid, a.name, 2, a.photos)->create_time = a.created;
  OpenPage(2);
  CInstagramDialog& dialog = pane->Dialog();
  dialog.SwitchView(kViewAlbums, true);
  album_test::Pump();
  ASSERT_EQ(U8(dialog.CurrentViewName()), "InstagramView_Ablum");
  CBaseListCtrl& tiles = *dialog.GetCurrentView()->GetListCtrl();
  // The keys in the order the tiles are shown: by row on screen, then from the left.
  auto shown = [&] {
    std::vector<std::pair<std::pair<LONG, LONG>, std::string>> at;
    // Laid out once no two tiles share a place.
    EXPECT_TRUE(album_test::PumpUntil([&] {
      at.clear();
      std::set<std::pair<LONG, LONG>> places;
      for (int i = 0; i < tiles.GetItemCount(1, 1); ++i) {
        RECT r{};
        tiles.GetItemRect(i, &r);
        at.push_back({{r.top, r.left}, U8(tiles.GetItemSubText(i))});
        places.insert({r.top, r.left});
      }
      return places.size() == at.size();
    }, 5000));
    std::sort(at.begin(), at.end());
    std::vector<std::string> keys;
    for (auto& [where, key] : at) keys.push_back(key);
    return keys;
  };
  // Opens the views menu from its button and chooses the entry `downs` steps down.
  auto choose = [&](int downs, int expectChecked) {
    CUIControl* button = dialog.FindControl(L"BtnViews");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(dialog.IsControlVisible(L"BtnViews"));
    dialog.GetPaintManager().SendNotify(button, NotifyClick);
    CUIMenuButton* menu = dialog.GetMenuButton(false);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->GetMenuWindow(), nullptr);
    std::vector<int> checked;
    for (CUISubMenu* e : menu->LevelItems(-1))
      if (e->GetCheck()) checked.push_back(e->GetId());
    EXPECT_EQ(checked, std::vector<int>{expectChecked});
    const HWND window = menu->GetMenuWindow()->GetHWND();
    for (int i = 0; i < downs; ++i) SendMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(album_test::PumpUntil([&] { return menu->GetMenuWindow() == nullptr; }, 5000));
  };
  EXPECT_EQ(shown(), (std::vector<std::string>{"a10", "b", "a9"}));  // newest created first
  choose(1, kMenuSortByCreation);  // the first entry: by name, digits by value
  EXPECT_EQ(model().GetSortType(), kAlbumSortByName);
  EXPECT_EQ(shown(), (std::vector<std::string>{"b", "a9", "a10"}));
  choose(3, kMenuSortByName);  // past the disabled update-time entry: by photo count
  EXPECT_EQ(model().GetSortType(), kAlbumSortByCount);
  EXPECT_EQ(shown(), (std::vector<std::string>{"a9", "b", "a10"}));

  // Another view and back: the tiles keep the order; so does the next session.
  dialog.SwitchView(kViewAllPhoto, true);
  dialog.SwitchView(kViewAlbums, true);
  album_test::Pump();
  EXPECT_EQ(shown(), (std::vector<std::string>{"a9", "b", "a10"}));
  EXPECT_EQ(config->GetPhotoAblumSortType(-1), kAlbumSortByCount);

  // The right-click menu of a tile: its first entry opens the album.
  tiles.SelectAllItems(FALSE);
  tiles.SetItemSelected(tiles.FindItem(L"b"), TRUE);
  RECT r{};
  ASSERT_TRUE(tiles.GetItemRect(tiles.FindItem(L"b"), &r));
  dialog.GetCurrentView()->OnContextMenu(tiles.GetSafeHwnd(), POINT{r.left + 5, r.top + 5});
  CUIMenuButton* menu = dialog.GetMenuButton(true);
  ASSERT_NE(menu->GetMenuWindow(), nullptr);
  EXPECT_EQ(MenuLevel(*menu).front(), std::to_string(kMenuOpenAlbum) + " 打开");
  // Opening the album loads the album's own layout, which takes the page's menu controls with
  // it: from here on only the menu's window is looked at, never the menu.
  const HWND menuWindow = menu->GetMenuWindow()->GetHWND();
  SendMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(album_test::PumpUntil([&] { return !IsWindow(menuWindow); }, 5000));
  EXPECT_TRUE(album_test::PumpUntil([&] { return U8(dialog.CurrentViewName()) == "b"; }, 5000))
      << U8(dialog.CurrentViewName());
}

// The page shown again after another tab repaints its dialog and the view's list, not only
// the pane (they would keep the other tab's pixels), and albums that came while it was hidden
// are drawn once it shows.
TEST_F(AlbumPageTest, ThePageShownAgainRepaintsItsDialogAndView) {
  MakeAlbum(L"Xa", L"旅行", 2, 1);
  OpenPage(2);
  ShowTiles();
  HWND dialog = pane->Dialog().GetHWND();
  HWND list = pane->Dialog().GetCurrentView()->GetListCtrl()->GetSafeHwnd();
  ASSERT_TRUE(album_test::PumpUntil([&] { return !GetUpdateRect(dialog, nullptr, FALSE); }, 5000));
  ShowWindow(pane->GetHWND(), SW_HIDE);
  album_test::Pump();
  ShowWindow(pane->GetHWND(), SW_SHOWNA);
  SendMessageW(pane->GetHWND(), kAlbumPageShownMessage, 0, 0);
  EXPECT_TRUE(GetUpdateRect(dialog, nullptr, FALSE));
  EXPECT_TRUE(GetUpdateRect(list, nullptr, FALSE));

  // A second album comes while another tab shows. The place its tile takes was empty on
  // screen before (whichever of the two the list puts there, the other tile stood in the
  // first place and looks the same), so a change there is the new tile drawn. The screen is
  // taken while the page still shows its one tile: what the window layer leaves there while
  // the page is hidden is not the list's empty place.
  ASSERT_TRUE(album_test::PumpUntil([&] { return !GetUpdateRect(list, nullptr, FALSE); }, 5000));
  const QImage oneTile = win::SurfaceOf(host.hwnd);
  ShowWindow(pane->GetHWND(), SW_HIDE);
  auto albums = std::make_unique<AlbumListReply>();
  albums->albums.push_back(Album(L"Xa", L"旅行", 2));
  albums->albums.push_back(Album(L"Xb", L"家人", 2));
  Answer(kResultAlbumList, std::move(albums));
  CPhotoListCtrlEx& tiles = *pane->Dialog().GetCurrentView()->GetListCtrl();
  RECT second{};
  ASSERT_TRUE(album_test::PumpUntil(
      [&] {
        return tiles.FindItem(L"Xa") >= 0 && tiles.FindItem(L"Xb") >= 0 && tiles.GetItemRect(1, &second) &&
               second.right > second.left;
      },
      5000));
  POINT centre{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
  MapWindowPoints(tiles.GetSafeHwnd(), host.hwnd, &centre, 1);
  ASSERT_TRUE(oneTile.rect().contains(centre.x, centre.y));
  const QColor empty = oneTile.pixelColor(centre.x, centre.y);
  ShowWindow(pane->GetHWND(), SW_SHOWNA);
  PostMessageW(pane->GetHWND(), kAlbumPageShownMessage, 0, 0);
  EXPECT_TRUE(album_test::PumpUntil([&] { return win::SurfaceOf(host.hwnd).pixelColor(centre.x, centre.y) != empty; },
                                    60000))
      << "the second tile was never drawn";
}

// The all-pictures view is captioned as the tree names it, whatever type the collection's
// own entry carries, and its caption is no button that leads nowhere; the album views keep
// theirs.
TEST_F(AlbumPageTest, TheAllPicturesViewIsCaptionedAllPhotos) {
  MakeAlbum(L"Xa", L"旅行", 2, 1);
  MakeAlbum(L"Xs", L"同学", 0, 1);
  OpenPage(2);
  CInstagramDialog& dialog = pane->Dialog();
  const auto caption = [&] { return win::WideToUtf8(dialog.GetControlText(L"BtnReturnInstagram").GetData()); };
  const auto subtitle = [&] { return win::WideToUtf8(dialog.GetControlText(L"LblSubTitle").GetData()); };
  ASSERT_EQ(U8(dialog.CurrentViewName()), "InstagramView_AllPhoto");
  ASSERT_NE(GetPhotoAblumModel().FindPhotoAblum(L"", 6), nullptr);
  EXPECT_EQ(caption(), "所有照片");
  EXPECT_EQ(subtitle(), "");
  EXPECT_EQ(dynamic_cast<CUIButton*>(dialog.FindControl(L"BtnReturnInstagram")), nullptr);
  // A title refresh (4029) of the view keeps it.
  SendMessageW(dialog.GetHWND(), kViewHeaderMessage, 0, 0);
  EXPECT_EQ(caption(), "所有照片");

  // Only an album's photos have a list to go back to: there the caption is a button.
  const struct {
    const wchar_t* view;
    const char* caption;
    const char* subtitle;
    bool button;
  } cases[] = {
      {L"Xa", "个人相册", "旅行", true},
      {L"Xs", "共享相册", "同学", true},
      {kViewAlbums, "个人相册", "", false},
      {kViewSharedAlbums, "共享相册", "", false},
      {kViewAllPhoto, "所有照片", "", false},
  };
  for (const auto& c : cases) {
    dialog.SwitchView(c.view, true);
    EXPECT_EQ(caption(), c.caption) << U8(c.view);
    EXPECT_EQ(subtitle(), c.subtitle) << U8(c.view);
    EXPECT_EQ(dynamic_cast<CUIButton*>(dialog.FindControl(L"BtnReturnInstagram")) != nullptr, c.button) << U8(c.view);
  }
}

// The time line came in before the page showed all pictures, and its last step (the
// increments) was still out when the view opened: the view shows the photos the time line
// holds, as the page's stored-photo line counts them, not its "no photos" state until 刷新.
TEST_F(AlbumPageTest, AllPicturesOpenedWhileTheIncrementsAreOutShowTheTimeLine) {
  AnswerBgsp(L"500", L"0");
  const uint32_t full = Last("AllPhoto.getGlobalList");
  ASSERT_NE(full, 0u);
  auto page = std::make_unique<AllPhotoListReply>();
  page->sequence = static_cast<int>(full);
  for (int i = 1; i <= 4; ++i) page->entries.push_back(std::make_unique<PhotoInfo>(Photo(CString(std::to_wstring(i).c_str()), i)));
  Answer(kResultAllGlobal, std::move(page));
  const uint32_t incr = Last("AllPhoto.getIncrList");
  ASSERT_NE(incr, 0u);
  ASSERT_EQ(store().AllPhotoEntry().photo_count, 4);

  OpenPage(2);
  ASSERT_EQ(U8(pane->Dialog().CurrentViewName()), "InstagramView_AllPhoto");
  auto increments = std::make_unique<AllPhotoListReply>();
  increments->sequence = static_cast<int>(incr);
  Answer(kResultAllIncr, std::move(increments));
  album_test::Pump();
  auto view = pane->Dialog().GetCurrentView();
  ASSERT_NE(view, nullptr);
  const CPhotoListCtrlEx& list = *view->GetListCtrl();
  EXPECT_EQ(list.GetItemCount(1, 1), 4);
  EXPECT_EQ(list.GetEmptyMode(), 0) << "the view says it has no photos";
  EXPECT_EQ(win::WideToUtf8(pane->Dialog().GetControlText(L"LblFileCount").GetData()), "4 张");
  EXPECT_NE(win::WideToUtf8(pane->GetControlText(L"LabelStoredInfo").GetData()).find("4 张"), std::string::npos);
}

// Every view of the page dresses its empty state from the skin: the no-item picture behind it
// and the second placeholder style (a failed load's line) besides the first; and the rest of
// the view base's pictures.
TEST_F(AlbumPageTest, EachViewTakesTheEmptyStateFromTheSkin) {
  MakeAlbum(L"Xe", L"空", 2);
  MakeAlbum(L"Xs", L"同学", 0);
  OpenPage(2);
  TUIImageInfo picture;
  TUIFontInfo title, second;
  ASSERT_TRUE(GetSkinManager()->GetImage(L"photo_view\\bg_no_item.png", picture));
  ASSERT_NE(picture.pImage, nullptr);
  ASSERT_TRUE(GetSkinManager()->GetFont(L"photo_view_no_item_title", title));
  ASSERT_TRUE(GetSkinManager()->GetFont(L"photo_view_no_item_sub_title", second));
  ASSERT_NE(second.crText, title.crText);  // the two lines can be told apart
  for (const wchar_t* view : {kViewAllPhoto, kViewAlbums, kViewSharedAlbums, kViewHotAlbums, L"Xe", L"Xs"}) {
    pane->Dialog().SwitchView(view, true);
    album_test::Pump();
    ASSERT_NE(pane->Dialog().GetCurrentView(), nullptr) << U8(view);
    const CPhotoListCtrlEx& list = *pane->Dialog().GetCurrentView()->GetListCtrl();
    const TUIImageInfo& background = list.GetNoItemBackground();
    ASSERT_NE(background.pImage, nullptr) << U8(view);
    EXPECT_EQ(background.pImage->GetWidth(), picture.pImage->GetWidth()) << U8(view);
    EXPECT_EQ(background.pImage->GetHeight(), picture.pImage->GetHeight()) << U8(view);
    EXPECT_EQ(list.GetPlaceholderStyle(false).crText, title.crText) << U8(view);
    EXPECT_EQ(list.GetPlaceholderStyle(true).crText, second.crText) << U8(view);
    EXPECT_EQ(list.GetPlaceholderStyle(true).nSize, second.nSize) << U8(view);
    // The rest of the view base's skin: the groups' fold buttons (open, folded) in four
    // states, the drag's count badge, the frame behind a small picture, the transfer bar with
    // its 5-pixel ends, the detail title bar and the shared icon.
    const auto frames = [](const TUIImageInfo& i) { return i.pImage != nullptr ? i.nFrameCount : 0; };
    EXPECT_EQ(frames(list.GetGroupButtonImage()), 4) << U8(view);
    EXPECT_EQ(frames(list.GetGroupButtonImage2()), 4) << U8(view);
    EXPECT_NE(list.GetGroupButtonImage().pImage, list.GetGroupButtonImage2().pImage) << U8(view);
    EXPECT_EQ(frames(list.GetCountBadgeImage()), 1) << U8(view);
    EXPECT_EQ(frames(list.GetSmallPictureFrameImage()), 1) << U8(view);
    EXPECT_EQ(frames(list.GetProgressImage()), 2) << U8(view);
    EXPECT_EQ(list.GetProgressImage().rcStyleBox.left, 5) << U8(view);
    EXPECT_EQ(list.GetProgressImage().rcStyleBox.right, 5) << U8(view);
    EXPECT_EQ(frames(list.GetColumnHeaderImage()), 4) << U8(view);
    TUIImageInfo shared;
    ASSERT_TRUE(GetSkinManager()->GetImage(L"icon_share_256.png", shared));
    EXPECT_EQ(list.GetStateIcon(6), shared.pImage) << U8(view);
  }
}

// A tile names its album by its key: pictures dropped on it go up into that album, and a tile
// activated (double-click) opens it.
TEST_F(AlbumPageTest, ATileTakesDropsForItsAlbumAndOpensItWhenActivated) {
  MakeAlbum(L"Xa", L"旅行", 2);
  MakeAlbum(L"Xb", L"家人", 2);
  OpenPage(2);
  CInstagramDialog& dialog = pane->Dialog();
  CPhotoListCtrlEx& tiles = ShowTiles();
  const CPoint onB = TileCentre(tiles, L"Xb");
  auto picture = DataOf({File("tile.jpg")});
  ASSERT_EQ(tiles.OnDragEnter(nullptr, picture.get(), 0, onB), DROPEFFECT_COPY);
  tiles.OnDragOver(nullptr, picture.get(), 0, onB);
  tiles.OnDropEx(nullptr, picture.get(), DROPEFFECT_COPY, DROPEFFECT_COPY, onB);
  ASSERT_EQ(manager.UploadCountForTest(), 1u);
  ASSERT_TRUE(album_test::PumpUntil([&] { return CountOf("Sync.getAddr") == 1; }, 5000));
  EXPECT_EQ(Form(Last("Sync.getAddr"), "xid"), "Xb");  // not all photos, nor the lower-cased key

  const LPARAM at = MAKELPARAM(onB.x, onB.y);
  SendMessageW(tiles.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tiles.GetSafeHwnd(), WM_LBUTTONUP, 0, at);
  SendMessageW(tiles.GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(tiles.GetSafeHwnd(), WM_LBUTTONUP, 0, at);
  EXPECT_TRUE(album_test::PumpUntil([&] { return U8(dialog.CurrentViewName()) == "Xb"; }, 5000))
      << U8(dialog.CurrentViewName());
}

// The empty album's "云盘手机版" link opens the phone app installer over the dialog, after its
// usage event; the other links of the hint do not.
TEST_F(AlbumPageTest, ThePhoneAppLinkOfAnAlbumOpensTheInstallerOverTheDialog) {
  std::vector<HWND> owners;
  env.openPhoneInstaller = [&owners](HWND owner) { owners.push_back(owner); };
  model().SetEnvironment(env);
  MakeAlbum(L"a1", L"旅行", 2);
  OpenPage(2);
  CInstagramDialog& dialog = pane->Dialog();
  dialog.SwitchView(L"a1", true);
  album_test::Pump();
  stats.clear();
  SendMessageW(dialog.GetHWND(), WM_LIST_EMPTYPARTCLICK, 99989, 0);
  EXPECT_EQ(owners, std::vector<HWND>{dialog.GetHWND()});
  EXPECT_EQ(stats, std::vector<int>{247});
  SendMessageW(dialog.GetHWND(), WM_LIST_EMPTYPARTCLICK, 99986, 0);
  EXPECT_EQ(owners.size(), 1u);
}

// The page closed before it read what was posted to it: an album error for the tree and a view
// to close for the dialog carry their texts, taken back with the windows.
TEST_F(AlbumPageTest, TextsStillQueuedWhenThePageGoesAreFreedWithIt) {
  OpenPage(2);
  album_test::Pump();
  const HWND tree = pane->GetHWND(), dialog = pane->Dialog().GetHWND();
  const std::uintptr_t error = HandPageText<kPaneAlbumErrorMessage>(L"相册不存在");
  const std::uintptr_t close = HandPageText<kDialogCloseViewMessage>(L"a1");
  ASSERT_TRUE(PostMessageW(tree, kPaneAlbumErrorMessage, 0, static_cast<LPARAM>(error)));
  ASSERT_TRUE(PostMessageW(dialog, kDialogCloseViewMessage, 0, static_cast<LPARAM>(close)));
  pane.reset();
  MSG m{};
  EXPECT_FALSE(PeekMessageW(&m, tree, kPaneAlbumErrorMessage, kPaneAlbumErrorMessage, PM_NOREMOVE));
  EXPECT_FALSE(PeekMessageW(&m, dialog, kDialogCloseViewMessage, kDialogCloseViewMessage, PM_NOREMOVE));
  EXPECT_EQ(TakePageText<kPaneAlbumErrorMessage>(error), nullptr);
  EXPECT_EQ(TakePageText<kDialogCloseViewMessage>(close), nullptr);
}

// The page's windows take names and texts only by the numbers they were handed: made-up
// numbers, or the address of a real text of this process (as another process of the user
// could post), switch, close and select nothing and show no error, and the text stays.
TEST_F(AlbumPageTest, PageMessagesWithNumbersNoWindowHandedOutDoNothing) {
  MakeAlbum(L"a1", L"相册", 2);
  OpenPage(2);
  CInstagramDialog& dialog = pane->Dialog();
  dialog.SwitchView(L"a1", true);
  album_test::Pump();
  ASSERT_EQ(U8(dialog.CurrentViewName()), "a1");
  stats.clear();
  wchar_t* name = wcsdup(L"InstagramView_Ablum");
  BSTR text = SysAllocString(L"相册不存在");
  for (std::uintptr_t forged : {reinterpret_cast<std::uintptr_t>(name), reinterpret_cast<std::uintptr_t>(text),
                                std::uintptr_t{0x5eed1234}, std::uintptr_t{1}}) {
    ASSERT_TRUE(PostMessageW(dialog.GetHWND(), kDialogSwitchViewMessage, 0, static_cast<LPARAM>(forged)));
    ASSERT_TRUE(PostMessageW(dialog.GetHWND(), kDialogCloseViewMessage, 0, static_cast<LPARAM>(forged)));
    ASSERT_TRUE(PostMessageW(pane->GetHWND(), kPaneViewShownMessage, static_cast<WPARAM>(forged), 1));
    ASSERT_TRUE(PostMessageW(pane->GetHWND(), kPaneAlbumErrorMessage, 81000, static_cast<LPARAM>(forged)));  // "no such album": leaves it
  }
  album_test::Pump();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "a1");
  EXPECT_TRUE(dialog.HasView(L"a1"));
  EXPECT_TRUE(toasts.empty());
  EXPECT_EQ(std::wstring(name), L"InstagramView_Ablum");
  EXPECT_EQ(std::wstring(text), L"相册不存在");
  free(name);
  SysFreeString(text);
  // The real road: a switch handed by number goes through.
  ASSERT_TRUE(PostPageText<kDialogSwitchViewMessage>(dialog.GetHWND(), kViewAlbums, false));
  album_test::Pump();
  EXPECT_EQ(U8(dialog.CurrentViewName()), "InstagramView_Ablum");
}

PICTURE_F(AlbumPageTest, PictureWhenAsked) {
  const char* shots = std::getenv("ALBUM_TEST_SHOTS");
  if (shots == nullptr) GTEST_SKIP() << "ALBUM_TEST_SHOTS names no folder";
  MakeAlbum(L"a1", L"旅行", 2, 6);
  MakeAlbum(L"a2", L"家人", 3);
  MakeAlbum(L"s1", L"同学", 0, 4);
  OpenPage(2);
  // Drawn, with the current view's list (it draws on a thread of its own).
  auto settle = [&] {
    RedrawWindow(host.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::vector<const CBaseListCtrl*> lists;
    if (auto view = pane->Dialog().GetCurrentView(); view && view->GetListCtrl()) lists.push_back(view->GetListCtrl().get());
    ASSERT_TRUE(PumpUntilDrawn(host.hwnd, lists));
  };
  pane->Dialog().SwitchView(L"a1", true);
  settle();
  if (auto view = pane->Dialog().GetCurrentView(); view && view->GetListCtrl()) {
    skydesk::CPhotoRowsLock hold(*view->GetListCtrl());  // two photos chosen, both by place in one hold: their marks
    view->GetListCtrl()->SelectItem(0, TRUE, FALSE);
    view->GetListCtrl()->SelectItem(2, TRUE, TRUE);
  }
  settle();
  win::SurfaceOf(host.hwnd).save(QString::fromUtf8((std::string(shots) + "/album_page.png").c_str()), "PNG");
  // The shared albums' tab: popular and shared albums, the shared album's photos.
  MakeAlbum(L"hot", L"风景", 7);
  pane->SetMode(3);
  settle();
  win::SurfaceOf(host.hwnd).save(QString::fromUtf8((std::string(shots) + "/album_page_shared_tiles.png").c_str()), "PNG");
  dynamic_cast<CUITreeElement*>(pane->FindControl(L"s1"))->Select(true, true);
  settle();
  win::SurfaceOf(host.hwnd).save(QString::fromUtf8((std::string(shots) + "/album_page_shared.png").c_str()), "PNG");
}

}  // namespace

namespace {

// Pumps as the program's loop does while the album page shows: the page sees every message
// first, then the rest are translated and dispatched.
void PumpKeys(CInstagramLeftPane& page) {
  MSG m{};
  for (int round = 0; round < 8; ++round)
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      MSG copy = m;
      if (page.PreTranslateMessage(&copy)) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
}

// "新建相册" on the album tiles, end to end: the button adds the placeholder tile with the
// name editor open on it (also on an account with no albums yet), the name typed there
// goes to the service, and Enter, Esc, an empty name and the service's refusals each end
// as the user expects.
TEST_F(AlbumPageTest, ANewAlbumIsNamedInItsTileAndTheServiceCreatesItWithThatName) {
  std::vector<std::string> boxes;
  AlbumViewPrompts prompts;
  prompts.messageBox = [&](HWND, const CString& text, const CString& caption, int, bool) {
    boxes.push_back(U8(caption) + ": " + U8(text));
    return 1;
  };
  SetAlbumViewPrompts(prompts);
  OpenPage(2);
  CInstagramDialog& dialog = pane->Dialog();
  CPhotoListCtrlEx& tiles = ShowTiles();
  CInPlaceEdit* edit = GetInPlaceEdit();
  const auto editorOpen = [&] { return edit->GetSafeHwnd() != nullptr && IsWindowVisible(edit->GetSafeHwnd()); };
  const auto tileKeys = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < tiles.GetItemCount(1, 1); ++i)
      out.push_back(U8(tiles.GetItemSubText(i)) + " " + U8(tiles.GetCellText(i, 0)));
    return out;
  };
  using Strings = std::vector<std::string>;

  const struct {
    const char* what;
    const wchar_t* typed;
    WPARAM key;
    int code;             // the service's answer, when the name goes out
    const wchar_t* xid;   // the album it made
    const char* sent;     // the name sent, nullptr when nothing goes out
    const char* box;      // the message shown, "" for none
    Strings after;        // the tiles afterwards
  } cases[] = {
      {"typed and Enter", L"春游", VK_RETURN, 0, L"n1", "春游", "", {"n1 春游"}},
      {"Esc gives it up", L"秋游", VK_ESCAPE, 0, L"", nullptr, "", {"n1 春游"}},
      {"Enter on blanks", L"  ", VK_RETURN, 31023, L"", "", "新建相册: 相册名称不能为空！", {"n1 春游"}},
      {"a name already used", L"春游", VK_RETURN, 81001, L"", "春游",
       "新建相册: 无法创建相册 <c #0000A0>春游</c>\r\n请换个名字或稍后重试", {"n1 春游"}},
      {"the day's limit", L"夏游", VK_RETURN, 81020, L"", "夏游",
       "新建相册: 无法创建相册 <c #0000A0>夏游</c>\r\n今天创建相册数已达上限，请明天再试", {"n1 春游"}},
      {"a second album", L"冬游", VK_RETURN, 0, L"n2", "冬游", "", {"n2 冬游", "n1 春游"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    const int creates = CountOf("Xiangce.create");
    dialog.GetPaintManager().SendNotify(dialog.FindControl(L"BtnNewInstagram"), NotifyClick);
    ASSERT_EQ(tiles.FindItem(kPlaceholderAlbumKey), 0);
    ASSERT_TRUE(album_test::PumpUntil(editorOpen, 5000)) << "no name editor on the new tile";
    EXPECT_EQ(edit->GetEditItem(), 0);
    EXPECT_EQ(GetFocus(), edit->GetSafeHwnd());
    EXPECT_EQ(win::WideToUtf8(edit->GetCueText()), "←输入相册名");
    // The editor lies on the new tile, within the list's window.
    RECT tile{}, box{};
    ASSERT_TRUE(tiles.GetItemRect(0, &tile));
    GetWindowRect(edit->GetSafeHwnd(), &box);
    MapWindowPoints(nullptr, tiles.GetSafeHwnd(), reinterpret_cast<POINT*>(&box), 2);
    EXPECT_GT(box.right - box.left, 20);
    EXPECT_GE(box.left, tile.left);
    EXPECT_LE(box.right, tile.right);
    EXPECT_GE(box.top, tile.top);
    EXPECT_LE(box.bottom, tile.bottom);

    for (const wchar_t* ch = c.typed; *ch != 0; ++ch) PostMessageW(GetFocus(), WM_CHAR, *ch, 1);
    PumpKeys(*pane);
    PostMessageW(GetFocus(), WM_KEYDOWN, c.key, 1);
    PumpKeys(*pane);
    EXPECT_FALSE(editorOpen());
    if (c.sent == nullptr) {
      EXPECT_EQ(CountOf("Xiangce.create"), creates);
    } else {
      ASSERT_EQ(CountOf("Xiangce.create"), creates + 1);
      const uint32_t sequence = Last("Xiangce.create");
      EXPECT_EQ(Form(sequence, "name"), c.sent);
      EXPECT_EQ(Form(sequence, "type"), "2");
      Answer(kResultCreate, ActionAnswer(sequence, c.xid, c.code));
    }
    album_test::Pump();
    EXPECT_EQ(boxes, c.box[0] == 0 ? Strings{} : Strings{c.box});
    EXPECT_EQ(tileKeys(), c.after);
    // The tree lists the personal albums it made, newest first.
    std::vector<std::string> made;
    for (const std::string& tile : c.after) made.push_back(tile.substr(0, tile.find(' ')));
    EXPECT_EQ(Children(L"TreeTitleMyPhotoAblum"), made);
    auto* title = dynamic_cast<CUITreeElement*>(pane->FindControl(L"TreeTitleMyPhotoAblum"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->IsExpanded(), !made.empty());  // the title holds no albums at first
    for (const std::string& xid : made) {
      auto* item = dynamic_cast<CUITreeElement*>(pane->FindControl(win::Utf8ToWide(xid).c_str()));
      ASSERT_NE(item, nullptr);
      EXPECT_TRUE(item->IsVisible()) << xid;
    }
  }
  SetAlbumViewPrompts({});
}

}  // namespace
namespace {

// A new account's albums tab in a list lower than the empty block: the empty picture starts
// inside the list, whole, with the placeholder line below it; a list high enough centres it.
TEST_F(AlbumPageTest, ANewAccountsEmptyPictureIsWholeInALowList) {
  OpenPage(2);
  Answer(kResultAlbumList, std::make_unique<AlbumListReply>());
  CPhotoListCtrlEx& tiles = ShowTiles();
  // The picture's rows as drawn: the first and last row of the surface, inside the list,
  // whose middle band differs from the list's own background.
  struct Drawn {
    int listTop = 0, first = -1, last = -1;
  };
  const auto measure = [&](int pageHeight) {
    SetWindowPos(pane->GetHWND(), nullptr, 0, 0, 800, pageHeight, SWP_NOZORDER);
    SendMessageW(pane->GetHWND(), WM_SIZE, 0, MAKELPARAM(800, pageHeight));
    RECT list{};
    GetClientRect(tiles.GetSafeHwnd(), &list);
    MapWindowPoints(tiles.GetSafeHwnd(), host.hwnd, reinterpret_cast<POINT*>(&list), 2);
    InvalidateRect(tiles.GetSafeHwnd(), nullptr, FALSE);
    album_test::PumpUntil([&] { return !GetUpdateRect(tiles.GetSafeHwnd(), nullptr, FALSE); }, 5000);
    album_test::Pump();
    const QImage surface = win::SurfaceOf(host.hwnd);
    const QColor back = surface.pixelColor(list.left + 3, list.bottom - 3);
    const int middle = (list.left + list.right - 14) / 2;  // the item area leaves room for the bar
    Drawn d;
    d.listTop = list.top;
    // Above the placeholder line, which lies 235 pixels below the block's top at the most.
    for (int y = list.top; y < std::min<int>(list.bottom, list.top + 200); ++y) {
      bool marked = false;
      for (int x = middle - 50; x <= middle + 50 && !marked; ++x) {
        const QColor c = surface.pixelColor(x, y);
        marked = std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue()) > 24;
      }
      if (!marked) continue;
      if (d.first < 0) d.first = y;
      d.last = y;
    }
    return d;
  };
  const Drawn tall = measure(700);  // a list of 614 pixels: the 420-pixel block centred
  ASSERT_GE(tall.first, 0) << "no empty picture drawn";
  EXPECT_GT(tall.first, tall.listTop + 90);
  const Drawn low = measure(420);  // a list of 334 pixels
  ASSERT_GE(low.first, 0) << "no empty picture drawn";
  EXPECT_GT(low.first, low.listTop) << "the picture runs into the list's top edge";
  EXPECT_EQ(low.last - low.first, tall.last - tall.first) << "the picture is cut off";
  // The placeholder line still comes below the picture.
  auto* placeholder = &tiles.Placeholders().at(kPlaceholderNoAlbums);
  POINT line{0, placeholder->m_rect.top};
  MapWindowPoints(tiles.GetSafeHwnd(), host.hwnd, &line, 1);
  EXPECT_GT(line.y, low.last);
}

}  // namespace

namespace {

// A new album has no photos, so the service has no cover for it. Its tile asks once and
// shows the default picture; the refusal must not send the same question again at once,
// or the page asks in a ring, the program's loop never comes back to the keyboard and the
// next album's name cannot be typed.
TEST_F(AlbumPageTest, AnEmptyAlbumsMissingCoverIsNotAskedForAgainAndAgain) {
  OpenPage(2);
  CInstagramDialog& dialog = pane->Dialog();
  CPhotoListCtrlEx& tiles = ShowTiles();
  ShowWindow(host.hwnd, SW_SHOW);
  CInPlaceEdit* edit = GetInPlaceEdit();
  const auto editorOpen = [&] { return edit->GetSafeHwnd() != nullptr && IsWindowVisible(edit->GetSafeHwnd()); };
  const auto pageFirst = [&](MSG& m) { return pane->PreTranslateMessage(&m) != FALSE; };
  const auto nameNewAlbum = [&](const std::wstring& name) {
    uitest::PressThroughTheWindow(dialog.GetPaintManager(), dialog.FindControl(L"BtnNewInstagram"), "album page");
    ASSERT_TRUE(album_test::PumpUntil(editorOpen, 5000)) << "no name editor on the new tile";
    dlgtest::TypeThroughLoop(host.hwnd, name, pageFirst);
    wchar_t typed[64]{};
    GetWindowTextW(edit->GetSafeHwnd(), typed, 64);
    EXPECT_EQ(std::wstring(typed), name) << "the keys did not reach the name editor";
    dlgtest::PressKeyThroughLoop(host.hwnd, Qt::Key_Return, QString(), pageFirst);
  };

  nameNewAlbum(L"spring");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(CountOf("Xiangce.create"), 1);
  Answer(kResultCreate, ActionAnswer(Last("Xiangce.create"), L"n1"));
  ASSERT_TRUE(album_test::PumpUntil([&] { return CountOf("Xiangce.getCover") > 0; }, 5000))
      << "the new tile never asked for its cover";
  const int asked = CountOf("Xiangce.getCover");
  auto none = std::make_unique<CoverReply>();
  none->xid = L"n1";
  none->sequence = static_cast<int>(Last("Xiangce.getCover"));
  none->errNo = 31001;
  Answer(kResultCover, std::move(none));
  for (int round = 0; round < 5; ++round) album_test::Pump();
  EXPECT_EQ(CountOf("Xiangce.getCover"), asked) << "the refused cover was asked for again at once";

  // The keyboard still reaches the page: a second album is named in its tile.
  nameNewAlbum(L"autumn");
  ASSERT_EQ(CountOf("Xiangce.create"), 2);
  EXPECT_EQ(Form(Last("Xiangce.create"), "name"), "autumn");
  EXPECT_GE(tiles.FindItem(L"n1"), 0);
}

}  // namespace

// The keys of the album tiles and of an album's photos, pressed with the list focused and
// taken by the page first as the main window's loop does: each runs what the view's menu
// item runs; Delete asks the view's own question and sends nothing when it is cancelled.
TEST_F(AlbumPageTest, TheListsKeysRunTheViewsCommandsAndDeleteAsksFirst) {
  std::vector<std::string> questions;
  int answer = 0;
  AlbumViewPrompts prompts;
  prompts.imageBox = [&](HWND, const CString& text, const CString& caption, const std::vector<CString>&, int, bool,
                         const wchar_t*) {
    questions.push_back(U8(caption) + ": " + U8(text));
    return answer;
  };
  SetAlbumViewPrompts(prompts);
  MakeAlbum(L"Xa", L"旅行", 2, 2);
  MakeAlbum(L"Xb", L"家人", 2);
  OpenPage(2);
  ShowWindow(host.hwnd, SW_SHOW);
  CInstagramDialog& dialog = pane->Dialog();
  CInPlaceEdit* edit = GetInPlaceEdit();
  const auto editorOpen = [&] { return edit->GetSafeHwnd() != nullptr && IsWindowVisible(edit->GetSafeHwnd()); };
  const auto pageFirst = [&](MSG& m) { return pane->PreTranslateMessage(&m) != FALSE; };
  const struct {
    const char* what;
    const wchar_t* view;
    const wchar_t* row;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int answer;
    std::vector<std::string> asked;
    std::function<bool()> then;
  } cases[] = {
      {"Delete on a tile, cancelled", kViewAlbums, L"Xb", Qt::Key_Delete, Qt::NoModifier, 0,
       {"删除相册: 确定要删除这个相册吗？\r\n家人 | 0张"}, [&] { return CountOf("Xiangce.disbanded") == 0; }},
      {"Delete on a tile", kViewAlbums, L"Xb", Qt::Key_Delete, Qt::NoModifier, 1,
       {"删除相册: 确定要删除这个相册吗？\r\n家人 | 0张"}, [&] { return CountOf("Xiangce.disbanded") == 1; }},
      {"Ctrl+C on a tile does nothing", kViewAlbums, L"Xa", Qt::Key_C, Qt::ControlModifier, 1, {},
       [&] { return !editorOpen() && U8(dialog.CurrentViewName()) == U8(kViewAlbums); }},
      {"F2 names a tile", kViewAlbums, L"Xa", Qt::Key_F2, Qt::NoModifier, 1, {}, editorOpen},
      {"Enter opens an album", kViewAlbums, L"Xa", Qt::Key_Return, Qt::NoModifier, 1, {},
       [&] { return U8(dialog.CurrentViewName()) == "Xa"; }},
      {"Delete on a photo, cancelled", L"Xa", L"Xa_P1", Qt::Key_Delete, Qt::NoModifier, 0,
       {"从相册删除: 您确定要从当前相册中删除这张照片吗？"}, [&] { return CountOf("Photo.recycle") == 0; }},
      {"Delete on a photo", L"Xa", L"Xa_P1", Qt::Key_Delete, Qt::NoModifier, 1,
       {"从相册删除: 您确定要从当前相册中删除这张照片吗？"}, [&] { return CountOf("Photo.recycle") == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (editorOpen()) edit->Cancel();
    dialog.SwitchView(c.view, true);
    album_test::Pump();
    CPhotoListCtrlEx& list = *dialog.GetCurrentView()->GetListCtrl();
    TileCentre(list, c.row);  // laid out
    // The rename box opens over the caption where it was last drawn: under load the tile can
    // be laid out before its caption is first painted.
    if (c.key == Qt::Key_F2)
      ASSERT_TRUE(album_test::PumpUntil([&] {
        skydesk::CPhotoRowsLock hold(list);
        const CBaseListRow* row = list.GetItem(list.FindItem(c.row));
        const BaseSubItem* caption = row ? row->GetSubItem(0) : nullptr;
        return caption && caption->m_textRect.right > caption->m_textRect.left;
      }, 5000));
    SelectKeys(list, {c.row});
    questions.clear();
    answer = c.answer;
    SetFocus(list.GetSafeHwnd());
    ASSERT_EQ(GetFocus(), list.GetSafeHwnd());
    dlgtest::PressKeyThroughLoop(host.hwnd, c.key, QString(), pageFirst, c.modifiers);
    EXPECT_TRUE(album_test::PumpUntil(c.then, 5000));
    EXPECT_EQ(questions, c.asked);
  }
  SetAlbumViewPrompts({});
}
