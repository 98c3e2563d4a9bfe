// The file list's drag and drop: a drag out of selected rows carries the marker file, the
// drop decisions for local files and the list's own items, and the watch that downloads
// the dragged items where a file manager put the marker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "../../tests/list_test_support.h"
#include "foundation/path_util.h"
#include "lists/file_list_dnd.h"
#include "shell/netdisk_data_object.h"
#include "shell/clipboard.h"
#include "shell/drag_objects.h"
#include "win/clipboard.h"
#include "win/dragdrop.h"
#include "win/shellnotify.h"
#include "win/text.h"
#include "win/window.h"

namespace fs = std::filesystem;

namespace {

using lists_test::MakeParent;
using lists_test::PumpUntil;

// Shell change notes reach every process on the message bus: a bus of this process's own
// keeps a parallel run's marker copies out of this one's watch.
struct PrivateBus {
  // The process id in the name gives two runs at once a directory each, so neither hears the
  // other's notes.
  PrivateBus() : dir(fs::temp_directory_path() / ("file_list_dnd_bus_" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    // create_directories leaves the mode to the umask; replace sets exactly the owner's bits,
    // whatever was there before.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    // Set after the directory exists; the last argument replaces a value inherited from the
    // environment.
    setenv("SUITE_RUNTIME_DIR", dir.c_str(), 1);
  }
  // The error_code overload reports instead of throwing; an exception leaving a destructor would
  // end the process.
  ~PrivateBus() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};

// Default handling for everything. The hover test reads the parent's posted message straight from
// the queue with PeekMessageW, so nothing needs catching here.
LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// A data object with one CF_HDROP list (the object takes the block).
IDataObject* FilesObject(const std::vector<std::wstring>& paths) {
  // The checks are EXPECT because ASSERT needs a function returning void. The caller receives the
  // one reference and must release it or hand it to COleDataObject::Attach with TRUE.
  FORMATETC format{};
  STGMEDIUM medium{};
  EXPECT_EQ(FillDataObjectWithFiles(&format, &medium, paths), S_OK);
  IDataObject* data = nullptr;
  EXPECT_EQ(CreateDataObject(&format, &medium, &data, 1), S_OK);
  return data;
}

// One call of startCopyToFolder as the fixture saw it, with the items reduced to their paths in
// the order given.
struct Download {
  std::vector<std::wstring> paths;
  std::wstring folder;
};

// A real list in a real parent window, with the drag and drop's services replaced by lambdas that
// record into members. The lambdas capture this, so a test reads downloads and drops after the
// call or after pumping messages.
class FileListDragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A function-local static: made at the first SetUp and kept until the process exits, so the
    // tests of one run share one bus and the variable never points at a removed directory between
    // them.
    static PrivateBus bus;
    char pattern[] = "/tmp/file_list_dnd_XXXXXX";
    // mkdtemp writes the chosen name over the X's, hence a writable array, and root is read from
    // it afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    // Both variables lead into the temporary root before the list is created, and TearDown deletes
    // that tree.
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("SUITE_DATA_HOME", (root / "data").c_str(), 1);
    fs::create_directories(root / "data");
    fs::create_directories(root / "dest");
    fs::create_directories(root / "quiet");
    parent = MakeParent(L"FileListDndParent", ParentProc, 420, 320);
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 7));
    list.InsertColumn(0, L"名称", 200, 0);
    list.SetDrawEnabled(false, false, false, false);
    // A drop past the last row goes to this root path. The alias changes only the name shown: a
    // drop on /sync/disk/docs is described as 文档 while the recorded folder stays the real path.
    list.SetRootPath(L"/sync/disk");
    list.SetFolderAlias(L"/sync/disk/docs", L"文档");
    FileListDropServices services;
    // Read through this at call time, so a test can pause syncing after SetUp by flipping the
    // member.
    services.isSyncRunning = [this] { return syncRunning; };
    services.isInSyncFolder = [](const std::wstring& p) { return p.rfind(L"/sync/", 0) == 0; };
    services.handleDroppedFiles = [this](HWND, COleDataObject*, const std::wstring& folder, DROPEFFECT effect,
                                         const std::vector<std::wstring>&) {
      drops.emplace_back(folder, effect);
      return 1;
    };
    // The directory watch covers quiet but not dest. A marker put in dest therefore has to be
    // announced by a shell note or by a direct OnItemAppeared call.
    services.watchFolders = [this] { return std::vector<std::wstring>{win::Utf8ToWide((root / "quiet").string())}; };
    services.startCopyToFolder = [this](std::vector<FileCopyItem> items, const std::wstring& folder) {
      Download d{{}, folder};
      for (const FileCopyItem& item : items) d.paths.push_back(item.path);
      downloads.push_back(d);
    };
    auto owned = std::make_unique<CFileListDragDrop>(list, services);
    // The raw pointer is taken before the move, since the list becomes the owner and the tests
    // still need to reach the object.
    dnd = owned.get();
    list.SetDragDrop(std::move(owned));
  }
  // Order matters: the button goes up while its window still exists, and the list goes before its
  // parent. The runner is cleared because its lambda refers to locals of a test body that has
  // already ended.
  void TearDown() override {
    ReleaseLeftButton();
    win::SetDragRunner(nullptr);
    EmptyClipboardFor(nullptr);
    list.DestroyWindow();
    DestroyWindow(parent);
    fs::remove_all(root);
  }
  int AddRow(const std::wstring& path, int folder, int state) {
    // The part after the last slash: /sync/disk/a.txt gives a.txt. Without a slash, npos + 1 wraps
    // to 0 and the whole string is the name.
    const std::wstring name = path.substr(path.rfind(L'/') + 1);
    const int row = list.AddItem(list.GetItemCount(1), name.c_str(), path.c_str(), false, nullptr);
    list.SetItemName(row, path.c_str());
    // The list row gets a plain pointer while items owns the object. Holding it by unique_ptr
    // keeps its address the same when the vector grows.
    auto item = std::make_unique<FileListItem>();
    item->isFolder = folder;
    // The drag tests use 2 for a row that may be dragged and 3 for one still uploading, which
    // makes BeginDrag refuse.
    item->state = state;
    item->name = name.c_str();
    list.SetItemData(row, item.get());
    items.push_back(std::move(item));
    return row;
  }
  // Tests call this repeatedly and compare the results, so they rely on getting the same path
  // every time.
  std::wstring Marker() { return EnsureClipboardMarkerFile(); }
  void PutOnClipboard(const std::vector<std::wstring>& paths) {
    IDataObject* data = FilesObject(paths);
    ASSERT_EQ(OleSetClipboard(data), S_OK);
    data->Release();  // the clipboard holds its own reference
  }
  // The drag starts with the left button held on the list, as a user's does.
  void PressLeftButton() {
    // Shown first because a Qt widget has no windowHandle until its native window exists.
    ShowWindow(parent, SW_SHOW);
    QWidget* top = win::WidgetOf(parent);
    ASSERT_NE(top, nullptr);
    window = top->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // Confirms that Qt's application-wide button state took the press, before a test starts a drag
    // that depends on it.
    ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::LeftButton);
  }
  void ReleaseLeftButton() {
    // Does nothing when no press was made. Otherwise it undoes the press, as the button state
    // belongs to the application and would carry over into the next test.
    if (window != nullptr) QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  }
  QWindow* window = nullptr;

  fs::path root;
  HWND parent = nullptr;
  CFileListCtrlEx list;
  // Not owned; the list holds the object.
  CFileListDragDrop* dnd = nullptr;
  // Keeps the row data alive for the rows that point to it.
  std::vector<std::unique_ptr<FileListItem>> items;
  std::vector<Download> downloads;
  std::vector<std::pair<std::wstring, DROPEFFECT>> drops;
  bool syncRunning = true;
};

TEST_F(FileListDragDropTest, ADragOfSelectedRowsCarriesOnlyTheMarkerAndWaitsForItsDestination) {
  AddRow(L"/sync/disk/docs", 1, 2);
  const int file = AddRow(L"/sync/disk/a.txt", 0, 2);
  list.SelectAllItems(true);
  std::vector<std::wstring> carried;
  int runs = 0;
  // Stands in for the drag loop and runs inside BeginDrag, so carried and runs are filled when
  // that call returns. It answers DROPEFFECT_NONE, yet the items must stay pending: the
  // destination is learned from the marker's copy, not from the drag's result.
  win::SetDragRunner([&](const QMimeData& mime, DWORD allowed) {
    ++runs;
    EXPECT_EQ(allowed, DWORD{DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK});
    for (const QUrl& url : mime.urls()) carried.push_back(win::Utf8ToWide(url.toLocalFile().toStdString()));
    return DWORD{DROPEFFECT_NONE};
  });
  PressLeftButton();
  EXPECT_EQ(dnd->BeginDrag(file), 1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(carried, std::vector<std::wstring>{Marker()});
  std::vector<std::wstring> pending;
  dnd->GetPendingDragPaths(pending);
  // Both selected rows wait, in row order, although the drag was started on the second.
  EXPECT_EQ(pending, (std::vector<std::wstring>{L"/sync/disk/docs", L"/sync/disk/a.txt"}));
  EXPECT_TRUE(dnd->IsShellWatching());
  EXPECT_FALSE(dnd->IsDragging());

  // A file manager copies the marker into a folder: the copy goes, the items download there.
  const std::wstring dest = win::Utf8ToWide((root / "dest").string());
  const std::wstring copy = dest + L"/" + kClipboardMarkerName;
  // Opening and closing the stream leaves an empty file, and it must exist before the note goes
  // out, since a marker with content is not taken for a copy.
  std::ofstream(win::WideToUtf8(copy)).close();
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, copy.c_str(), nullptr);
  // The note arrives through messages, so they are pumped until the download is recorded.
  ASSERT_TRUE(PumpUntil([&] { return !downloads.empty(); }));
  EXPECT_EQ(downloads[0].folder, dest);
  EXPECT_EQ(downloads[0].paths, pending);
  EXPECT_FALSE(fs::exists(win::WideToUtf8(copy)));
  EXPECT_TRUE(dnd->PendingItems().empty());
  EXPECT_FALSE(dnd->IsShellWatching());
  EXPECT_TRUE(fs::exists(win::WideToUtf8(Marker())));  // the original stays home
}

TEST_F(FileListDragDropTest, ADragIsRefusedWhenPausedTooManyRowsOrAnItemIsUploading) {
  int runs = 0;
  win::SetDragRunner([&](const QMimeData&, DWORD) {
    ++runs;
    return DWORD{DROPEFFECT_NONE};
  });
  // Fills rows 0 to kMaxDragRows - 1, exactly the permitted number, so the refusals that follow
  // have other causes than the count.
  for (int i = 0; i < CFileListDragDrop::kMaxDragRows; ++i) AddRow(L"/sync/disk/f" + std::to_wstring(i), 0, 2);
  list.SelectAllItems(true);
  PressLeftButton();
  syncRunning = false;
  EXPECT_EQ(dnd->BeginDrag(0), 0);
  syncRunning = true;
  EXPECT_EQ(dnd->BeginDrag(-1), 0);
  // With kMaxDragRows rows, this index is one past the last row, as -1 is one before the first.
  EXPECT_EQ(dnd->BeginDrag(CFileListDragDrop::kMaxDragRows), 0);
  // The refusals came before the drag itself: the runner was not reached.
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(dnd->BeginDrag(0), 1);  // exactly the most rows
  EXPECT_EQ(runs, 1);
  const int extra = AddRow(L"/sync/disk/uploading", 0, 3);
  list.SelectItem(extra, true, true);
  EXPECT_EQ(dnd->BeginDrag(0), 0);  // one row too many
  // Taking row 0 out brings the selection from kMaxDragRows + 1 back to kMaxDragRows, so the count
  // no longer explains the refusal and the uploading row does.
  list.SelectItem(0, false, true);
  EXPECT_EQ(dnd->BeginDrag(0), 0);  // back to the most, but one is still uploading
  EXPECT_EQ(runs, 1);
}

// One row of the table: what is dragged, where to and with which keys, then the effect and the
// description that HandleDrop must give.
struct DropCase {
  const char* what;
  bool own;                      // the list's own drag (the marker) or local files
  std::vector<std::wstring> paths;  // local files, or the pending cloud items of an own drag
  std::wstring target;
  DWORD keys;
  int toRecycleBin;
  DROPEFFECT effect;
  int type;
  // nullptr stands for a long message that is checked just for the words 不支持移动到.
  const wchar_t* message;
  const wchar_t* insert;
};

TEST_F(FileListDragDropTest, TheDropEffectAndDescriptionFollowDataTargetAndKeys) {
  // Neighbouring rows differ in one thing, so each shows which rule wins. The recycle bin beats
  // Ctrl: own items still move. A target inside the dragged folder beats Ctrl too: docs into
  // docs/sub gives no effect. The shown name is the alias if there is one, even with a trailing
  // slash on the target, else the last path part: /sync/disk/pics gives pics.
  const std::vector<DropCase> cases = {
      {"local files copy into a folder, named by its alias", false, {L"/home/u/a.txt"}, L"/sync/disk/docs/", 0, 0,
       DROPEFFECT_COPY, DROPIMAGE_COPY, L"复制到 %1", L"文档"},
      {"local files with Alt alone still copy", false, {L"/home/u/a.txt"}, L"/sync/disk/pics", MK_ALT, 0,
       DROPEFFECT_COPY, DROPIMAGE_COPY, L"复制到 %1", L"pics"},
      {"local files on the recycle bin are refused", false, {L"/home/u/a.txt"}, L"/sync/disk", 0, 1, DROPEFFECT_NONE,
       DROPIMAGE_NONE, L"无法置于 %1", L"disk"},
      {"own items move", true, {L"/sync/disk/a.txt"}, L"/sync/disk/docs", 0, 0, DROPEFFECT_MOVE, DROPIMAGE_MOVE,
       L"移动到 %1", L"文档"},
      {"own items with Ctrl copy", true, {L"/sync/disk/a.txt"}, L"/sync/disk/docs", MK_CONTROL, 0, DROPEFFECT_COPY,
       DROPIMAGE_COPY, L"复制到 %1", L"文档"},
      {"own items on the recycle bin are deleted, Ctrl or not", true, {L"/sync/disk/a.txt"}, L"/sync/disk",
       MK_CONTROL, 1, DROPEFFECT_MOVE, DROPIMAGE_MOVE, L"删除到 %1", L"disk"},
      {"a folder into its own sub-folder", false, {L"/sync/disk/docs"}, L"/sync/disk/docs/sub", MK_CONTROL, 0,
       DROPEFFECT_NONE, DROPIMAGE_INVALID, L"", L""},
      {"a folder onto itself", true, {L"/sync/disk/docs"}, L"/sync/disk/docs", 0, 0, DROPEFFECT_NONE,
       DROPIMAGE_INVALID, L"", L""},
      {"no target", false, {L"/home/u/a.txt"}, L"", 0, 0, DROPEFFECT_NONE, DROPIMAGE_INVALID, L"", L""},
      {"a view root", false, {L"/home/u/a.txt"}, L"?myshare", 0, 0, DROPEFFECT_NONE, DROPIMAGE_NONE, nullptr, L""},
      {"outside the synchronised folder, not a program", false, {L"/home/u/a.txt"}, L"/home/u/b.txt", 0, 0,
       DROPEFFECT_NONE, DROPIMAGE_INVALID, L"", L""},
      {"onto a program outside", false, {L"/home/u/a.txt"}, L"/home/u/tool.exe", 0, 0, DROPEFFECT_COPY,
       DROPIMAGE_COPY, L"用 %1 打开", L"tool.exe"},
      {"onto a program named like a mail address", false, {L"/home/u/a.txt"}, L"/home/u/me@mail.com.exe", 0, 0,
       DROPEFFECT_NONE, DROPIMAGE_INVALID, L"", L""},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    FileListDropServices services;
    services.isInSyncFolder = [](const std::wstring& p) { return p.rfind(L"/sync/", 0) == 0; };
    // A new object for each case, because HandleDrop remembers its target and pending items would
    // carry over. It uses the fixture's list, so the 文档 alias applies here as well.
    CFileListDragDrop fresh(list, services);
    // An own drag carries just the marker; its real paths go in as pending items, which HandleDrop
    // judges in the marker's place.
    IDataObject* object = FilesObject(c.own ? std::vector<std::wstring>{Marker()} : c.paths);
    if (c.own) {
      std::vector<FileCopyItem> pending(c.paths.size());
      for (size_t i = 0; i < c.paths.size(); ++i) pending[i].path = c.paths[i];
      fresh.SetPendingDragItems(pending);
    }
    COleDataObject data;
    // TRUE hands the reference to the COleDataObject, which releases it at the end of the loop
    // body.
    data.Attach(object, TRUE);
    EXPECT_EQ(fresh.HandleDrop(&data, c.keys, c.target, c.toRecycleBin), c.effect);
    const DROPDESCRIPTION& d = fresh.LastDropDescription();
    EXPECT_EQ(d.type, c.type);
    if (c.message != nullptr) EXPECT_STREQ(d.szMessage, c.message);
    else EXPECT_NE(std::wstring(d.szMessage).find(L"不支持移动到"), std::wstring::npos);
    EXPECT_STREQ(d.szInsert, c.insert);
    if (c.type == DROPIMAGE_COPY || c.type == DROPIMAGE_MOVE) {
      // The data object carries the description the source shows, in Windows' layout.
      HGLOBAL block = data.GetGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_DROPDESCRIPTION)));
      ASSERT_NE(block, nullptr);
      // Decoded into a value of its own first, so the block can be freed before the checks, one of
      // which may leave the test.
      const auto carried = netdisk_formats::DecodeDropDescription(win::GlobalBytes(block));
      GlobalFree(block);
      ASSERT_TRUE(carried.has_value());
      EXPECT_EQ(carried->type, c.type);
      EXPECT_EQ(carried->insert, c.insert);
    }
  }
}

TEST_F(FileListDragDropTest, OnlyAnEmptyMarkerCopyOutsideItsHomeStartsTheDownload) {
  const std::wstring dest = win::Utf8ToWide((root / "dest").string());
  std::vector<FileCopyItem> pending(1);
  pending[0].path = L"/sync/disk/a.txt";
  dnd->SetPendingDragItems(pending);
  dnd->StartShellWatch();
  ASSERT_TRUE(dnd->IsShellWatching());

  // The marker made in its own home: no destination, nothing deleted, the watch goes on.
  const std::wstring marker = Marker();
  // Called directly rather than through a note, so its outcome can be checked at once without
  // pumping messages.
  dnd->OnItemAppeared(marker, L"");
  // A file with the marker's name but content, and a folder of that name: not copies.
  const std::wstring full = dest + L"/" + kClipboardMarkerName;
  // Nine bytes of content are enough to make this a user's file, which must be neither taken as a
  // copy nor deleted.
  std::ofstream(win::WideToUtf8(full)) << "user data";
  dnd->OnItemAppeared(full, L"");
  const std::wstring folder = dest + L"/sub/" + kClipboardMarkerName;
  fs::create_directories(win::WideToUtf8(folder));
  dnd->OnItemAppeared(folder, L"");
  EXPECT_TRUE(downloads.empty());
  EXPECT_TRUE(fs::exists(win::WideToUtf8(marker)));
  EXPECT_TRUE(fs::exists(win::WideToUtf8(full)));
  EXPECT_TRUE(fs::exists(win::WideToUtf8(folder)));
  EXPECT_TRUE(dnd->IsShellWatching());

  // A copy the file manager named anew, renamed into place: the second path is the copy.
  const std::wstring renamed = dest + L"/" + std::wstring(kClipboardMarkerName).insert(
                                                 std::wstring(kClipboardMarkerName).rfind(L'.'), L" (2)");
  std::ofstream(win::WideToUtf8(renamed)).close();
  dnd->OnItemAppeared(dest + L"/.partial", renamed);
  // Exactly one, which also shows that the three earlier calls left nothing behind to start later.
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0].folder, dest);
  EXPECT_FALSE(fs::exists(win::WideToUtf8(renamed)));
  EXPECT_TRUE(fs::exists(win::WideToUtf8(full)));
  EXPECT_FALSE(dnd->IsShellWatching());
}

TEST_F(FileListDragDropTest, AMarkerPastedWithoutAShellNoteIsFoundByTheFolderWatch) {
  std::vector<FileCopyItem> pending(1);
  pending[0].path = L"/sync/disk/a.txt";
  dnd->SetPendingDragItems(pending);
  // The watch must run before the copy is made, and the items must be set before the watch, as
  // they are what gets downloaded.
  dnd->StartShellWatch();
  // A file manager that tells nobody: only the directory watch sees the copy.
  const std::wstring quiet = win::Utf8ToWide((root / "quiet").string());
  // A neighbour in the watched folder that must neither start a download nor be removed with the
  // marker.
  std::ofstream(win::WideToUtf8(quiet + L"/unrelated.txt")) << "x";
  const std::wstring copy = quiet + L"/" + kClipboardMarkerName;
  std::ofstream(win::WideToUtf8(copy)).close();
  // No SHChangeNotify was sent; quiet is seen because the watchFolders service named it.
  ASSERT_TRUE(PumpUntil([&] { return !downloads.empty(); }));
  EXPECT_EQ(downloads[0].folder, quiet);
  EXPECT_FALSE(fs::exists(win::WideToUtf8(copy)));
  EXPECT_TRUE(fs::exists(win::WideToUtf8(quiet + L"/unrelated.txt")));
  EXPECT_FALSE(dnd->IsShellWatching());
}

TEST_F(FileListDragDropTest, TheWatchEndsWhenTheClipboardHoldsOtherFiles) {
  std::vector<FileCopyItem> pending(1);
  pending[0].path = L"/sync/disk/a.txt";
  dnd->SetPendingDragItems(pending);
  dnd->StartShellWatch();
  PutOnClipboard({Marker()});
  // CheckShellWatch returns true when it ended the watch. The marker on the clipboard means a
  // paste may still come, so it goes on.
  EXPECT_FALSE(dnd->CheckShellWatch());
  EmptyClipboardFor(nullptr);
  // An empty clipboard is no reason to stop either; it takes other files to end the watch.
  EXPECT_FALSE(dnd->CheckShellWatch());
  EXPECT_TRUE(dnd->IsShellWatching());
  PutOnClipboard({L"/home/u/other.txt"});
  EXPECT_TRUE(dnd->CheckShellWatch());
  EXPECT_FALSE(dnd->IsShellWatching());
}

// A view's clipboard copy: the data object gets the marker as its one file and the selected
// rows wait for it as a drag's do. Another view's items dragged meanwhile (a data object
// that names them in the client's own list) are judged as themselves, not as the waiting
// rows: here they would have been a folder dropped onto itself.
TEST_F(FileListDragDropTest, RowsOfferedOnTheClipboardWaitForTheMarkerAndDoNotStandInForAnotherDrag) {
  const int docs = AddRow(L"/sync/disk/docs", 1, 2);
  AddRow(L"/sync/disk/a.txt", 0, 2);
  // The test keeps its own reference to this object until the Release at the end.
  IDataObject* clip = win::NewDataObject();
  EXPECT_FALSE(dnd->OfferSelectionOnClipboard(clip));  // nothing selected
  EXPECT_FALSE(dnd->IsShellWatching());
  list.SelectItem(docs, true, true);
  ASSERT_TRUE(dnd->OfferSelectionOnClipboard(clip));
  std::vector<std::wstring> named;
  {
    COleDataObject offered;
    // FALSE leaves the reference with the test, unlike the Attach calls with TRUE, so clip
    // outlives this block.
    offered.Attach(clip, FALSE);
    HGLOBAL block = offered.GetGlobalData(CF_HDROP);
    ASSERT_NE(block, nullptr);
    // A block that cannot be read becomes an empty list, which then fails the comparison with the
    // marker instead of throwing.
    named = win::DropFilePaths(block).value_or(std::vector<std::wstring>{});
    GlobalFree(block);
  }
  EXPECT_EQ(named, std::vector<std::wstring>{Marker()});
  std::vector<std::wstring> pending;
  dnd->GetPendingDragPaths(pending);
  EXPECT_EQ(pending, std::vector<std::wstring>{L"/sync/disk/docs"});
  EXPECT_TRUE(dnd->IsShellWatching());

  // This drag carries the same marker as the clipboard offer, so the marker alone cannot tell them
  // apart; the block in the client's own format names the real item.
  IDataObject* other = FilesObject({Marker()});
  FORMATETC format{};
  SetFormatEtc(&format, static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()), nullptr, DVASPECT_CONTENT, -1,
               TYMED_HGLOBAL);
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = MakeOwnClipboardBlock(L"/sync/disk/other/", {L"/sync/disk/other/b.txt"});
  // TRUE passes the global block to the data object, so the test must not free it.
  ASSERT_EQ(other->SetData(&format, &medium, TRUE), S_OK);
  COleDataObject data;
  data.Attach(other, TRUE);
  // Judged as b.txt moving into docs, hence a move. Taken for the waiting row, it would be docs
  // onto docs, which the table above expects to give DROPEFFECT_NONE.
  EXPECT_EQ(dnd->HandleDrop(&data, 0, L"/sync/disk/docs", 0), DROPEFFECT_MOVE);
  dnd->HandleDrop(nullptr, 0, L"", 0);  // the drag leaves

  // Withdrawing clears the waiting rows and ends the watch together; neither is of use without the
  // other.
  dnd->WithdrawClipboardOffer();
  EXPECT_TRUE(dnd->PendingItems().empty());
  EXPECT_FALSE(dnd->IsShellWatching());
  clip->Release();
}

TEST_F(FileListDragDropTest, TheFolderRowUnderTheCursorIsHotAndReceivesTheDrop) {
  const int docs = AddRow(L"/sync/disk/docs", 1, 2);
  AddRow(L"/sync/disk/a.txt", 0, 2);
  // Row rectangles come from the layout, so it has to run before GetItemRect.
  list.Layout(0, -1);
  RECT rect{};
  ASSERT_TRUE(list.GetItemRect(docs, &rect));
  const CPoint onDocs((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  // The list is 300 high, so y = 290 is still inside it but below the two rows.
  const CPoint below(10, 290);  // past the last row: the folder the list shows
  IDataObject* object = FilesObject({L"/home/u/a.txt"});
  COleDataObject data;
  data.Attach(object, TRUE);

  EXPECT_EQ(list.OnDragEnter(&list, &data, 0, onDocs), DROPEFFECT_COPY);
  EXPECT_TRUE(list.GetItem(docs)->hot);
  EXPECT_STREQ(dnd->LastDropDescription().szInsert, L"文档");
  // Leaving the row must clear its highlight, and the target falls back to the root path, shown by
  // its last part, disk.
  EXPECT_EQ(list.OnDragOver(&list, &data, 0, below), DROPEFFECT_COPY);
  EXPECT_FALSE(list.GetItem(docs)->hot);
  EXPECT_STREQ(dnd->LastDropDescription().szInsert, L"disk");

  EXPECT_EQ(list.OnDropEx(&list, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, onDocs), DROPEFFECT_COPY);
  EXPECT_EQ(list.OnDropEx(&list, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, below), DROPEFFECT_COPY);
  // The handler receives the real folder paths, in drop order, not the alias shown to the user.
  EXPECT_EQ(drops, (std::vector<std::pair<std::wstring, DROPEFFECT>>{{L"/sync/disk/docs", DROPEFFECT_COPY},
                                                                     {L"/sync/disk", DROPEFFECT_COPY}}));
}

TEST_F(FileListDragDropTest, HoveringOnOneFolderAsksTheParentToOpenIt) {
  IDataObject* object = FilesObject({L"/home/u/a.txt"});
  COleDataObject data;
  data.Attach(object, TRUE);
  // The first call just records the target; a second call on the same one counts as hovering and
  // starts both timers.
  dnd->HandleDrop(&data, 0, L"/sync/disk/docs", 0);
  EXPECT_FALSE(dnd->HasHoverTimer(CFileListDragDrop::kHoverOpenTimer));
  dnd->HandleDrop(&data, 0, L"/sync/disk/docs", 0);
  EXPECT_TRUE(dnd->HasHoverTimer(CFileListDragDrop::kHoverOpenTimer));
  EXPECT_TRUE(dnd->HasHoverTimer(CFileListDragDrop::kHoverBlinkTimer));
  dnd->HandleDrop(&data, 0, L"/sync/disk/pics", 0);  // another target stops both
  EXPECT_FALSE(dnd->HasHoverTimer(CFileListDragDrop::kHoverOpenTimer));
  EXPECT_FALSE(dnd->HasHoverTimer(CFileListDragDrop::kHoverBlinkTimer));
  // The new target has had one call so far, so it is remembered while no timer runs for it yet.
  EXPECT_EQ(dnd->HoverTarget(), L"/sync/disk/pics");
  // The open timer firing with the button still held posts the parent the number of the
  // folder's path, which it takes back once.
  win::PressKey(VK_LBUTTON, true);
  EXPECT_TRUE(dnd->OnTimer(CFileListDragDrop::kHoverOpenTimer));
  win::PressKey(VK_LBUTTON, false);
  MSG posted{};
  // The same number as lower and upper bound lets just this message through, whatever else waits
  // for the parent.
  ASSERT_TRUE(PeekMessageW(&posted, parent, WM_LIST_DRAG_HOVER_OPEN, WM_LIST_DRAG_HOVER_OPEN, PM_REMOVE));
  EXPECT_EQ(TakeListHoverFolder(posted.lParam), L"/sync/disk/pics");
  EXPECT_EQ(TakeListHoverFolder(posted.lParam), L"") << "taken already";
}

}  // namespace
