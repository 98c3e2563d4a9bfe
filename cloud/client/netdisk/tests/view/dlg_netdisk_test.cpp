// The net-disk view over the engine binding bound to a scripted engine: folders become
// rows, transfers show their progress, requests during an update wait, rows are opened and
// renamed, and the binding's worker may call in while the window thread works.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QWidget>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <memory>
#include <thread>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "lists/list_messages.h"
#include "netdisk/cloud_dir_picker.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/file_operate.h"
#include "netdisk/file_operate_prompts.h"
#include "own_data_object.h"
#include "sharing/share_records.h"
#include "view_fixture.h"
#include "shell/clipboard.h"
#include "shell/file_info_manager.h"
#include "ui/button.h"
#include "ui/menu.h"
#include "ui/path_ctrl.h"
#include "ui/search_ctrl.h"
#include "ui/tree_ctrl.h"
#include "win/clipboard.h"
#include "win/dragdrop.h"
#include "win/time.h"
#include "win/window.h"
#include "win/testing/wait.h"
#include "win/testing/pictures.h"

namespace {

using desk::testing::BindingTest;
using desk::testing::Item;
using desk::testing::Listing;
using skyapi::FileItemRecord;

class ScriptedViewHost : public INetDiskViewHost {
 public:
  int viewId = 1;
  std::vector<std::wstring> tips, opened, questions, captions;
  int answer = IDNO;  // to every question
  std::wstring downloadFolder, desktop;
  int GetCurrentViewId() override { return viewId; }
  void SendTipMessage(const std::wstring& text) override { tips.push_back(text); }
  std::vector<std::wstring> statusNames;
  void SetStatusTexts(const std::wstring& name, const std::wstring&) override { statusNames.push_back(name); }
  void OpenSyncedFile(const std::wstring& path) override { opened.push_back(path); }
  // Which files the client plays itself; unset: the default rule. Called on the binding's
  // worker, so it is set while no update runs.
  std::function<bool(const std::wstring&)> previewable;
  bool IsPreviewableFile(CDlgNetDisk& view, const std::wstring& path) override {
    return previewable ? previewable(path) : INetDiskViewHost::IsPreviewableFile(view, path);
  }
  int AskUser(CSkinDialog&, const std::wstring& text, const std::wstring& caption, UINT) override {
    questions.push_back(text);
    captions.push_back(caption);
    return answer;
  }
  std::wstring ChooseDownloadFolder(HWND) override { return downloadFolder; }
  std::wstring DesktopFolder() override { return desktop; }
  // The folder picker runs as a window of its own here; `pick` plays the user.
  // The upload picker: what it was offered, and what it answers.
  std::vector<std::pair<std::wstring, int>> uploadOffers;
  std::vector<std::wstring> uploadChoice;
  bool ChooseUploadFiles(HWND, const std::wstring& filter, int foldersRefused, std::vector<std::wstring>& chosen) override {
    uploadOffers.emplace_back(filter, foldersRefused);
    chosen = uploadChoice;
    return !chosen.empty();
  }
  bool shellSave = false, inFront = false;
  std::vector<std::string> balloons;
  std::set<std::wstring> exports;  // temporary exports the application recorded
  bool IsShellSaveActive() override { return shellSave; }
  void SetShellSaveActive(bool active) override { shellSave = active; }
  bool IsMainWindowInFront(HWND) override { return inFront; }
  void ShowTrayBalloon(const std::string& text) override { balloons.push_back(text); }
  bool TakeTemporaryExport(const std::wstring& source) override { return exports.erase(source) != 0; }
  // Cloud items a file manager's paste (or drop) of the marker asked for, and where.
  std::vector<std::pair<std::vector<std::wstring>, std::wstring>> copiedOut;
  std::vector<std::wstring> markerFolders;
  void StartCopyToFolder(CDlgNetDisk&, std::vector<FileCopyItem> items, const std::wstring& folder) override {
    std::vector<std::wstring> paths;
    for (const FileCopyItem& item : items) paths.push_back(item.path);
    copiedOut.emplace_back(paths, folder);
  }
  std::vector<std::wstring> MarkerWatchFolders() override { return markerFolders; }
  // The picture viewer: offered when `viewer`, its runs written down (pictures, start).
  bool viewer = false;
  std::vector<std::pair<std::vector<std::wstring>, std::wstring>> viewed;
  bool ViewPictures(CDlgNetDisk&, const std::vector<std::wstring>& pictures, const std::wstring& start) override {
    if (!viewer) return false;
    viewed.emplace_back(pictures, start);
    return true;
  }
  std::vector<int> events;  // the usage events counted
  void RecordStatEvent(int event) override { events.push_back(event); }
  std::vector<std::wstring> placesOpened;
  bool CanOpenPlace(const std::wstring& root) override { return root == L"?myshare"; }
  void OpenPlace(const std::wstring& root) override { placesOpened.push_back(root); }
  bool propertiesWindow = false;
  std::vector<std::vector<std::wstring>> propertiesShown;
  bool webLinks = false;
  std::vector<std::wstring> webLinksOpened;
  bool HasWebLinks() override { return webLinks; }
  void OpenWebLink(const std::wstring& key) override { webLinksOpened.push_back(key); }
  bool HasPropertiesWindow() override { return propertiesWindow; }
  void ShowProperties(HWND, const std::vector<std::wstring>& paths) override { propertiesShown.push_back(paths); }
  bool historyVersions = false;
  std::vector<std::wstring> historyAsked;
  bool HasHistoryVersions() override { return historyVersions; }
  void ShowHistoryVersions(const std::wstring& path) override { historyAsked.push_back(path); }
  bool safeBox = false, safeBoxOpen = false;
  int safeBoxEntryShown = 0;
  std::vector<std::vector<std::wstring>> safeBoxMoves;
  bool HasSafeBox() override { return safeBox; }
  bool IsSafeBoxOpen() override { return safeBoxOpen; }
  void ShowSafeBoxEntry() override { ++safeBoxEntryShown; }
  void MoveIntoSafeBox(const std::vector<std::wstring>& paths) override { safeBoxMoves.push_back(paths); }
  std::function<int(CDlgCloudDir&)> pick;
  int pickers = 0;
  int RunFolderPicker(CDlgCloudDir& picker, HWND owner) override {
    ++pickers;
    if (!pick || picker.Create(owner, L"", WS_POPUP, 0, 0, 0, 100, 100) == nullptr) return IDCANCEL;
    dlgtest::Show(picker);  // as the modal run shows it
    const int result = pick(picker);
    if (IsWindow(picker.GetHWND())) DestroyWindow(picker.GetHWND());
    return result;
  }
};

// The application's copy windows, written down.
class CopyRecordingHost : public desk::testing::TestHost {
 public:
  struct Copy {
    std::vector<std::wstring> sources;
    std::wstring target;
    int mode;  // 0 a copy-in of outside files, 1 a cloud copy, 2 a cloud move
  };
  std::vector<Copy> copies;
  int RunLocalCopy(const std::vector<std::wstring>& sources, const std::wstring& target, void*, HWND) override {
    copies.push_back({sources, target, 0});
    return 1;
  }
  int RunCloudFileOperate(const std::vector<std::wstring>& sources, const std::wstring& target, void*, int mode,
                          HWND) override {
    copies.push_back({sources, target, mode});
    return 1;
  }
  // A template the desktop cannot make a file of.
  bool templateFails = false;
  bool CreateFromTemplate(const std::wstring& path, const desk::NewDocumentTemplate& entry) override {
    return !templateFails && TestHost::CreateFromTemplate(path, entry);
  }
};

void PumpOnce() {
  QCoreApplication::processEvents();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

class NetDiskViewTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    dlgtest::UseDefaultSkin();
    CreateView();
  }
  void CreateView() {
    dlg = std::make_unique<CDlgNetDisk>(*binding, &viewHost, nullptr);
    ASSERT_NE(dlg->Create(nullptr, L"netdisk", WS_POPUP, 0, 0, 0, 896, 474), nullptr);
    // A hidden view is idle: the binding gives it no updates.
    ShowWindow(dlg->GetHWND(), SW_SHOWNOACTIVATE);
  }
  void TearDown() override {
    if (binding) binding->Stop();  // no worker call reaches the view after this
    if (dlg) DestroyWindow(dlg->GetHWND());
    dlg.reset();
    BindingTest::TearDown();
  }
  // Between rounds a plain 2 ms pause (the list's drawing thread places the rows meanwhile).
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return win::testing::PumpUntil(pred, {.limit = limit, .step = std::chrono::milliseconds(2), .restOnQueue = false},
                                   PumpOnce);
  }
  void Deliver(Listing& l) { engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof l.record, &l.record); }
  // Shows a folder and waits until the binding asked the engine for it.
  void Show(const std::wstring& folder) {
    const size_t before = engine->Count("ViewDirectory");
    dlg->ShowFolder(folder);
    ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > before; }));
  }
  void Known(const FileItemRecord& item) { engine->items[std::wstring(item.localPath)] = item; }
  int Row(const std::wstring& path) { return dlg->List().FindItem(path.c_str()); }
  // Opens a row as the list does, the row found and read under the list's lock: the list's
  // own sort may move the rows between the two otherwise.
  void OpenRow(WPARAM how, const std::wstring& path) {
    dlg->List().Lock();
    dlg->OnListItemOpen(how, Row(path));
    dlg->List().Unlock();
  }
  // Rows are found by index, so under the list's lock: its drawing thread may sort them.
  std::wstring Cell(const std::wstring& path, int column) {
    dlg->List().Lock();
    const std::wstring text = dlg->List().GetCellText(Row(path), column).GetString();
    dlg->List().Unlock();
    return text;
  }
  // Whether the row of the path is drawn as cut; a path without a row fails the case.
  bool MarkedCut(const std::wstring& path) {
    CListItemsLock lock(dlg->List());
    const RowInfo* row = dlg->List().GetItem(Row(path));
    EXPECT_NE(row, nullptr) << win::WideToUtf8(path);
    return row != nullptr && row->cut;
  }
  // Lists root with the given items and waits until the view has drawn the update.
  void ListRoot(const std::vector<FileItemRecord>& items) {
    Show(root);
    Listing l(root, items);
    Deliver(l);
    ASSERT_TRUE(PumpUntil([&] { return dlg->IsUpdateDone() && !dlg->IsRefreshing(); }));
  }

  ScriptedViewHost viewHost;
  std::unique_ptr<CDlgNetDisk> dlg;
};

FileItemRecord Uploading(const std::wstring& path, int percent) {
  FileItemRecord r = Item(path, skyapi::kItemUploading);
  r.progress = percent;
  r.size = 2048;
  return r;
}

TEST_F(NetDiskViewTest, AFolderBecomesRowsWithNamesCellsAndRecords) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  sub.subFileCount = 2;
  FileItemRecord text = Item(At(L"a.txt"));
  text.size = 1536;
  ListRoot({text, sub, Item(At(L"photo.LNK")), Item(At(L"a.lnk"), skyapi::kItemSynced, true)});

  EXPECT_EQ(dlg->CurrentPath(), root);
  ASSERT_EQ(dlg->List().GetItemCount(1), 4);
  EXPECT_EQ(Cell(At(L"a.txt"), 0), L"a.txt");
  EXPECT_EQ(Cell(At(L"a.txt"), 4), L"1.5 KB");
  EXPECT_EQ(Cell(At(L"photo.LNK"), 0), L"photo");  // a shortcut file hides its extension
  EXPECT_EQ(Cell(At(L"a.lnk"), 0), L"a.lnk");      // a folder keeps it
  dlg->List().Lock();
  EXPECT_EQ(dlg->List().GetItemName(Row(At(L"sub"))).GetString(), At(L"sub"));
  EXPECT_EQ(dlg->OnListQueryIsFolder(Row(At(L"sub"))), 1);
  EXPECT_EQ(dlg->OnListQueryIsFolder(Row(At(L"a.txt"))), 0);
  auto* record = static_cast<FileListItem*>(dlg->List().GetItemData(Row(At(L"a.txt"))));
  dlg->List().Unlock();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->size, 1536u);
  EXPECT_EQ(record->fromEngine, 1);

  // A removal takes the row away; a second folder clears the rows of the first.
  Listing gone(root, {Item(At(L"a.txt"))});
  engine->Deliver(skyapi::CLOUDMSG_VIEW_DELETE, sizeof gone.record, &gone.record);
  ASSERT_TRUE(PumpUntil([&] { return Row(At(L"a.txt")) < 0; }));
  EXPECT_EQ(dlg->List().GetItemCount(1), 3);
  Known(sub);
  Show(At(L"sub"));
  EXPECT_EQ(dlg->List().GetItemCount(1), 0);
  EXPECT_EQ(dlg->CurrentPath(), At(L"sub"));
}

// Uploads into a listing with folders: an uploaded folder arrives holding its files and the
// folders the files went into come back holding items, then the folder is listed again. Every
// folder row keeps a picture throughout (folders that hold items take the view's own folder
// picture, which is the folder icon when no own picture was made).
TEST_F(NetDiskViewTest, FolderRowsKeepTheirPictureThroughUploadsAndRelistings) {
  ListRoot({Item(At(L"folderA"), skyapi::kItemSynced, true), Item(At(L"folderB"), skyapi::kItemSynced, true)});
  auto picture = [&](const std::wstring& path) {
    dlg->List().Lock();
    const int row = dlg->List().FindItem(path.c_str());
    Gdiplus::Image* image = row >= 0 ? dlg->List().GetCellImage(row, 0) : nullptr;
    dlg->List().Unlock();
    return image;
  };
  Gdiplus::Image* const empty = picture(At(L"folderA"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(picture(At(L"folderB")), empty);

  auto holding = [&](const wchar_t* name, uint32_t files, uint32_t folders) {
    FileItemRecord r = Item(At(name), skyapi::kItemSynced, true);
    r.subFileCount = files;
    r.subFolderCount = folders;
    return r;
  };
  Listing uploaded(root, {holding(L"folderA", 0, 0), holding(L"folderB", 0, 0), holding(L"up", 5, 0), Item(At(L"f1.bin"))});
  Deliver(uploaded);
  ASSERT_TRUE(PumpUntil([&] { return Row(At(L"up")) >= 0 && Row(At(L"f1.bin")) >= 0; }));
  EXPECT_NE(picture(At(L"up")), nullptr) << "a folder that arrives holding files";
  Listing filled(root, {holding(L"folderA", 2, 0), holding(L"folderB", 0, 1), holding(L"up", 5, 0), Item(At(L"f1.bin"))});
  Deliver(filled);
  PumpOnce();
  for (const wchar_t* name : {L"folderA", L"folderB", L"up"}) EXPECT_NE(picture(At(name)), nullptr) << win::WideToUtf8(name);

  // Listed again from an empty list: the rows are made anew with the counts. The listing
  // delivered above may end only now, after the list was emptied for this one: its end does
  // not mean these rows are made.
  ListRoot({holding(L"folderA", 2, 0), holding(L"folderB", 0, 1), holding(L"up", 5, 0), Item(At(L"f1.bin"))});
  ASSERT_TRUE(PumpUntil([&] {
    return Row(At(L"folderA")) >= 0 && Row(At(L"folderB")) >= 0 && Row(At(L"up")) >= 0 && Row(At(L"f1.bin")) >= 0;
  }));
  for (const wchar_t* name : {L"folderA", L"folderB", L"up"}) EXPECT_NE(picture(At(name)), nullptr) << win::WideToUtf8(name);
  EXPECT_NE(picture(At(L"f1.bin")), nullptr);
}

TEST_F(NetDiskViewTest, AnUploadShowsItsProgressUntilItArrivesSynced) {
  ListRoot({Uploading(At(L"up.bin"), 37)});
  EXPECT_EQ(Cell(At(L"up.bin"), 5), L"正在传输(37%)");
  EXPECT_EQ(Cell(At(L"up.bin"), 6), L"取消");
  EXPECT_EQ(dlg->TransferMark(At(L"up.bin")), 0);

  Listing later(root, {Uploading(At(L"up.bin"), 80)});
  Deliver(later);
  ASSERT_TRUE(PumpUntil([&] { return Cell(At(L"up.bin"), 5) == L"正在传输(80%)"; }));

  const size_t pulls = engine->Count("PullThumbs") + engine->Count("RequestThumb");
  FileItemRecord done = Item(At(L"up.bin"));
  done.size = 2048;
  Listing synced(root, {done});
  Deliver(synced);
  ASSERT_TRUE(PumpUntil([&] { return dlg->TransferMark(At(L"up.bin")) == -1; }));
  EXPECT_EQ(Cell(At(L"up.bin"), 5), L"");
  EXPECT_EQ(Cell(At(L"up.bin"), 6), L"");
  // The settled file's thumbnail is asked for.
  EXPECT_TRUE(PumpUntil([&] { return engine->Count("PullThumbs") + engine->Count("RequestThumb") > pulls; }));
}

TEST_F(NetDiskViewTest, EmptyFoldersPartialListingsAndTheirTexts) {
  ListRoot({});
  EXPECT_EQ(dlg->List().GetItemCount(1), 0);
  EXPECT_FALSE(dlg->IsPartialListing());
  const struct {
    std::wstring path, text;
  } texts[] = {{binding->GetCategoryFolders().at(0), L"您的云盘中没有文档。"},
               {binding->GetCategoryFolders().at(3), L"您的云盘中没有视频。"},
               {L"\"x\"的搜索结果", L"没有与搜索条件匹配的项。"},
               {root, L"该文件夹为空。"}};
  for (const auto& t : texts) EXPECT_EQ(dlg->GetEmptyFolderText(t.path), t.text) << win::WideToUtf8(t.path);

  // The engine holds more entries than it delivered.
  Listing some(root, {Item(At(L"one.txt"))}, 5000);
  Deliver(some);
  ASSERT_TRUE(PumpUntil([&] { return dlg->IsPartialListing(); }));
}

// Entries without a name, or named "." or "..", never become rows (a ".." row would open
// the folder above), whether the binding hands them on or they reach the view directly.
TEST_F(NetDiskViewTest, EntriesNamedEmptyDotOrDotDotAreNoRows) {
  ListRoot({Item(L""), Item(At(L"..")), Item(At(L".")), Item(At(L"../..")), Item(At(L"ok.txt")),
            Item(At(L".."), skyapi::kItemSynced, true)});
  EXPECT_EQ(dlg->List().GetItemCount(1), 1);
  EXPECT_GE(Row(At(L"ok.txt")), 0);
  for (const std::wstring& bad : {std::wstring(), At(L".."), At(L"./"), std::wstring(L"/"), At(L"sub/..")}) {
    EXPECT_EQ(dlg->OnDirEntry(Item(bad), desk::kDirEntryShown), 0) << win::WideToUtf8(bad);
    EXPECT_EQ(dlg->OnDirEntry(Item(bad, skyapi::kItemSynced, true), desk::kDirEntryShown), 0) << win::WideToUtf8(bad);
  }
  EXPECT_EQ(dlg->List().GetItemCount(1), 1);
  dlg->OnDirEntryRemoved(Item(At(L"..")));  // nothing of that name to take away
  EXPECT_EQ(dlg->List().GetItemCount(1), 1);
}

// A row's name is the path's last component; a file's ".lnk" in any case is not shown.
TEST(NetDiskRowNames, TheLastComponentWithoutAShortcutsExtension) {
  const struct {
    const wchar_t* path;
    bool folder;
    const wchar_t* name;
  } cases[] = {
      {L"/d/notes.txt", false, L"notes.txt"}, {L"/d/sub/", true, L"sub"},       {L"/d/sub//", true, L"sub"},
      {L"name", false, L"name"},              {L"/", true, L""},                {L"", false, L""},
      {L"/d/go.lnk", false, L"go"},           {L"/d/Go.LnK", false, L"Go"},     {L"/d/go.lnk", true, L"go.lnk"},
      {L"/d/.lnk", false, L""},               {L"/d/a.lnk.txt", false, L"a.lnk.txt"},
      {L"/d/alnk", false, L"alnk"},           {L"/d/a.b.lnk", false, L"a.b"},   {L"/d.lnk/x", false, L"x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CDlgNetDisk::RowNameOf(c.path, c.folder), c.name) << win::WideToUtf8(c.path) << " folder " << c.folder;
}

// Files the client plays itself carry the video mark (overlay 7, centred, drawn while the
// row is hot or pressed); the host says which, by default the engine's video types.
TEST_F(NetDiskViewTest, PlayableFilesCarryTheVideoMarkAndLoseItWhenNoLongerPlayable) {
  auto mark = [&](const std::wstring& path, int id) -> std::optional<OverlayEntry> {
    std::optional<OverlayEntry> found;
    dlg->List().Lock();
    if (CellInfo* cell = dlg->List().GetCell(Row(path), 0)) {
      const auto it = cell->overlays.find(id);
      if (it != cell->overlays.end()) found = it->second;
    }
    dlg->List().Unlock();
    return found;
  };
  const struct {
    const wchar_t* name;
    bool folder, marked;
  } cases[] = {
      {L"clip.mp4", false, true},  {L"CLIP2.MKV", false, true},  {L"old.rmvb", false, true},
      {L"notes.txt", false, false}, {L"song.mp3", false, false}, {L"noext", false, false},
      {L"clip.mp", false, false},   // only the start of a video type
      {L"a.3gpp", false, false},    // the list's entry for it carries a blank
      {L"movies.avi", true, false},  // a folder
  };
  std::vector<FileItemRecord> items;
  for (const auto& c : cases) items.push_back(Item(At(c.name), skyapi::kItemSynced, c.folder));
  FileItemRecord sharedClip = Item(At(L"shared.flv"));
  sharedClip.shared = 1;
  items.push_back(sharedClip);
  ListRoot(items);
  ASSERT_EQ(dlg->List().GetItemCount(1), static_cast<int>(items.size()));
  for (const auto& c : cases) {
    const auto m = mark(At(c.name), 7);
    EXPECT_EQ(m.has_value(), c.marked) << win::WideToUtf8(c.name);
    if (m) {
      EXPECT_EQ(m->drawMode, UIDRAW_CENTER);
      EXPECT_EQ(m->stateMask, 6);  // hot (2) and pressed (4), not at rest (1)
    }
  }
  EXPECT_TRUE(mark(At(L"shared.flv"), 7).has_value());  // both marks on one row
  EXPECT_TRUE(mark(At(L"shared.flv"), 6).has_value());

  // The host's answer rules: an updated row takes the mark away or gains it.
  viewHost.previewable = [](const std::wstring& path) { return path.ends_with(L"/notes.txt"); };
  Listing again(root, {Item(At(L"clip.mp4")), Item(At(L"notes.txt"))});
  Deliver(again);
  ASSERT_TRUE(PumpUntil([&] { return mark(At(L"notes.txt"), 7).has_value(); }));
  EXPECT_FALSE(mark(At(L"clip.mp4"), 7).has_value());
  EXPECT_TRUE(mark(At(L"old.rmvb"), 7).has_value());  // not in this update: as it was
}

// One update with rows of many folders (a category, a search): each row shows its own
// folder, a name holding a backslash is cut there; a row updated later shows its new time
// and size, and one added outside an update its own folder.
TEST_F(NetDiskViewTest, RowsOfManyFoldersShowTheirOwnLocationAndUpdatedRowsTheirNewTexts) {
  ListRoot({});
  const std::wstring paths[] = {At(L"a.txt"), At(L"sub/b.txt"), At(L"c.txt"), At(L"sub/deeper/d.txt"),
                                At(L"sub/e\\f.txt"), At(L"sub/g.txt")};
  // The rows as the worker gives them.
  dlg->OnItemUpdateBegin(static_cast<uint32_t>(std::size(paths)), root, static_cast<uint32_t>(std::size(paths)));
  for (const std::wstring& p : paths) dlg->OnDirEntry(Item(p), desk::kDirEntryShown);
  dlg->OnItemUpdateEnd(static_cast<uint32_t>(std::size(paths)), root, static_cast<uint32_t>(std::size(paths)));
  const wchar_t* locations[] = {L"所有文件", L"所有文件/sub", L"所有文件", L"所有文件/sub/deeper", L"所有文件/sub/e",
                                L"所有文件/sub"};
  for (size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(Cell(paths[i], 1), locations[i]) << win::WideToUtf8(paths[i]);

  FileItemRecord changed = Item(At(L"sub/b.txt"));
  changed.size = 3u << 20;
  const long long when = 1700000000;
  changed.modified = static_cast<uint64_t>(when) * 10000000ull + 116444736000000000ull;
  dlg->OnItemUpdateBegin(1, root, 1);
  dlg->OnDirEntry(changed, 2);
  dlg->OnItemUpdateEnd(1, root, 1);
  EXPECT_EQ(Cell(At(L"sub/b.txt"), 4), L"3.0 MB");
  EXPECT_EQ(Cell(At(L"sub/b.txt"), 2), FileInfoManager::FormatTime(when));
  EXPECT_EQ(Cell(At(L"sub/b.txt"), 1), L"所有文件/sub");
  dlg->OnDirEntry(Item(At(L"x/y.txt")), desk::kDirEntryShown);
  EXPECT_EQ(Cell(At(L"x/y.txt"), 1), L"所有文件/x");
}

TEST_F(NetDiskViewTest, AFolderGoneFromTheCloudShowsItsParent) {
  ListRoot({Item(At(L"a.txt"))});
  dlg->ShowFolder(At(L"gone/deeper"));
  ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") >= 2; }));
  EXPECT_EQ(engine->Last("ViewDirectory")->a, root);
  EXPECT_EQ(dlg->CurrentPath(), root);
}

// A folder to list or a parent to show comes as the number of a path the view handed out for
// that message: made-up numbers, the address of a real path of this process and a path handed
// out for another message list nothing.
TEST_F(NetDiskViewTest, OnlyPathsHandedOutForTheMessageAreListed) {
  const FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  ListRoot({sub});
  const std::wstring folder = At(L"sub");
  const size_t listings = engine->Count("ViewDirectory");
  for (UINT message : {WM_LIST_REFRESH, WM_NETDISK_SHOW_PARENT})
    for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(folder.c_str()),
                          WPARAM{NetDiskPath<WM_NAVIGATE_PATH>::Hand(folder)}})
      SendMessageW(dlg->GetHWND(), message, forged, 0);
  for (int i = 0; i < 5; ++i) PumpOnce();
  EXPECT_EQ(engine->Count("ViewDirectory"), listings);
  EXPECT_EQ(dlg->CurrentPath(), root);

  SendMessageW(dlg->GetHWND(), WM_NETDISK_SHOW_PARENT, NetDiskPath<WM_NETDISK_SHOW_PARENT>::Hand(folder), 0);
  ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > listings; }));
  EXPECT_EQ(engine->Last("ViewDirectory")->a, folder);
  EXPECT_EQ(dlg->CurrentPath(), folder);
}

// The application's word that the disk root is listed (its folder handed over as a record of
// this process) brings the view back to the root; any other number carries no folder.
TEST_F(NetDiskViewTest, AnUpdateEndCarryingTheApplicationsFolderShowsIt) {
  ListRoot({Item(At(L"sub"), skyapi::kItemSynced, true)});
  Known(Item(At(L"sub"), skyapi::kItemSynced, true));
  Show(At(L"sub"));
  ASSERT_EQ(dlg->CurrentPath(), At(L"sub"));

  const size_t listings = engine->Count("ViewDirectory");
  SendMessageW(dlg->GetHWND(), WM_NETDISK_UPDATE_ENDED, 0x5eed1234, kRootShownUpdate);  // a made-up number
  auto record = std::make_unique<UpdateEndedFolder>();
  record->folder = root;
  const std::uintptr_t id = PostedRecords<UpdateEndedFolder>::Hand(std::move(record));
  SendMessageW(dlg->GetHWND(), WM_NETDISK_UPDATE_ENDED, id, kRootShownUpdate);
  ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > listings; }));
  EXPECT_EQ(engine->Count("ViewDirectory"), listings + 1) << "one listing: the made-up number asked none";
  EXPECT_EQ(engine->Last("ViewDirectory")->a, root);
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == root; }));
  EXPECT_EQ(PostedRecords<UpdateEndedFolder>::Take(id), nullptr) << "taken by the view";
}

TEST_F(NetDiskViewTest, ARequestDuringAnUpdateWaitsAndTheOldUpdatesEndIsIgnored) {
  // Once the engine is idle (display state 5), the first update no longer lets requests through.
  engine->status = desk::testing::Status(5);
  ASSERT_EQ(binding->GetSyncStatus(0).U32(skyapi::SyncStatusRecord::kDisplayStatus), 5u);
  ListRoot({Item(At(L"sub"), skyapi::kItemSynced, true)});
  // The worker marks the first update over just after the view saw its end.
  ASSERT_TRUE(PumpUntil([&] { return !binding->IsFirstUpdatePending(); }));
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  // An update of the folder shown begins (as the worker would) and has not ended.
  dlg->OnItemUpdateBegin(3, root, 3);
  const size_t views = engine->Count("ViewDirectory");
  dlg->ShowFolder(At(L"sub"));
  ASSERT_TRUE(PumpUntil([&] { return !dlg->PendingPath().empty(); }));
  EXPECT_EQ(dlg->PendingPath(), At(L"sub"));
  EXPECT_TRUE(binding->IsEngineReady());
  EXPECT_EQ(engine->Count("ViewDirectory"), views);
  // Its end is dropped; the timer repeats the waiting request, which now goes through.
  dlg->OnItemUpdateEnd(3, root, 3);
  ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > views; }));
  EXPECT_EQ(engine->Last("ViewDirectory")->a, At(L"sub"));
  EXPECT_EQ(dlg->CurrentPath(), At(L"sub"));
  EXPECT_TRUE(dlg->PendingPath().empty());
}

TEST_F(NetDiskViewTest, AnotherTabDefersTheListing) {
  viewHost.viewId = 2;
  const size_t views = engine->Count("ViewDirectory");
  dlg->ShowFolder(root);
  PumpOnce();  // the request it posted is handled
  EXPECT_EQ(engine->Count("ViewDirectory"), views);
  EXPECT_TRUE(dlg->IsUpdateDone());
}

// The main window opens hidden and shows itself a moment after the view asked for the root;
// on a slow start the listing ends first. The view hears the listing it asked for while
// hidden, and only that one: behind another tab it leaves the listing of another view's
// folder alone.
TEST_F(NetDiskViewTest, AListingThatEndsWhileTheViewIsHiddenIsShownWhenItComesUp) {
  const HWND hwnd = dlg->GetHWND();
  // Delivers a listing of folder and waits until every view has been given it.
  const auto listed = [&](const std::wstring& folder, const std::vector<FileItemRecord>& items) {
    const int ends = view.UpdateEnds();
    Listing l(folder, items);
    Deliver(l);
    return WaitEnds(ends + 1) && binding->WaitUpdateDone(20000);
  };
  ShowWindow(hwnd, SW_HIDE);
  Show(root);
  ASSERT_TRUE(listed(root, {Item(At(L"a.txt")), Item(At(L"sub"), skyapi::kItemSynced, true)}));
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  EXPECT_TRUE(PumpUntil([&] { return dlg->IsUpdateDone() && !dlg->IsRefreshing(); }, std::chrono::seconds(10)))
      << "the list waits for a listing that ended";
  EXPECT_EQ(dlg->List().GetItemCount(1), 2);
  EXPECT_GE(Row(At(L"a.txt")), 0);
  EXPECT_EQ(dlg->List().GetPlaceholderState(), 0);

  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true), other = Item(At(L"other"), skyapi::kItemSynced, true);
  Known(sub);
  Known(other);
  Show(At(L"sub"));
  ShowWindow(hwnd, SW_HIDE);
  viewHost.viewId = 2;
  ASSERT_EQ(binding->RefreshView(At(L"other"), 0), 1);
  ASSERT_TRUE(listed(At(L"other"), {Item(At(L"other/x.txt"))}));
  PumpOnce();  // what the listing posted to the view is handled
  EXPECT_LT(Row(At(L"other/x.txt")), 0) << "another folder's row in the hidden list";
  EXPECT_EQ(dlg->List().GetItemCount(1), 0);
}

// The binding's worker may hand the listing out before the request that asked for it has
// returned to the window thread; its end is the view's all the same.
TEST_F(NetDiskViewTest, AListingEndedBeforeItsRequestReturnedEndsTheViewsRefresh) {
  bool ended = false;
  engine->onViewDirectory = [&](const std::wstring& folder) {
    if (folder != root || ended) return;
    const int ends = view.UpdateEnds();
    Listing l(root, {Item(At(L"a.txt"))});
    Deliver(l);
    ended = WaitEnds(ends + 1) && binding->WaitUpdateDone(20000);
  };
  Show(root);
  engine->onViewDirectory = nullptr;
  ASSERT_TRUE(ended);
  EXPECT_TRUE(PumpUntil([&] { return dlg->IsUpdateDone() && !dlg->IsRefreshing(); }, std::chrono::seconds(10)))
      << "the view takes its own listing for another folder's";
  EXPECT_EQ(dlg->CurrentPath(), root);
  EXPECT_GE(Row(At(L"a.txt")), 0);
  EXPECT_EQ(dlg->List().GetPlaceholderState(), 0);
}

TEST_F(NetDiskViewTest, OpeningAFolderListsItAndAFileOpensUnlessItIsUploading) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true), doc = Item(At(L"doc.txt")),
                 up = Uploading(At(L"up.txt"), 10);
  for (const auto& r : {sub, doc, up}) Known(r);
  ListRoot({sub, doc, up});
  EXPECT_EQ(dlg->OpenListItem(At(L"unknown.txt")), 0);
  EXPECT_EQ(dlg->OpenListItem(At(L"up.txt")), 1);
  EXPECT_TRUE(viewHost.opened.empty());
  OpenRow(2, At(L"doc.txt"));
  EXPECT_EQ(viewHost.opened, std::vector<std::wstring>{At(L"doc.txt")});
  OpenRow(2, At(L"sub"));
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == At(L"sub"); }));
  EXPECT_TRUE(std::filesystem::is_directory(win::WideToUtf8(At(L"sub"))));  // its local folder is made
}

TEST_F(NetDiskViewTest, RenamesTrimTheNameKeepShortcutsAndReportRefusals) {
  ListRoot({Item(At(L"a.txt")), Item(At(L"tools.LNK")), Item(At(L"dir"), skyapi::kItemSynced, true)});
  auto rename = [&](const std::wstring& path, const std::wstring& text) {
    // As the list sends it: the number of the rename it handed out. The view reads the row
    // the rename names, so the row is found and the rename sent under one hold of the lock.
    CListItemsLock lock(dlg->List());
    const ItemRenameInfo info{Row(path), 0, CString(text.c_str()), CString(path.c_str())};
    return SendMessageW(dlg->GetHWND(), WM_LIST_RENAME_DONE, HandedListRename(info).Number(), 0);
  };
  // Numbers no list handed out, a made-up one or the address of a real rename of this
  // process (as another process of the user could send), rename nothing.
  const ItemRenameInfo real{Row(At(L"a.txt")), 0, CString(L"forged.txt"), CString(At(L"a.txt").c_str())};
  for (WPARAM forged : {WPARAM{0}, WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(&real)})
    EXPECT_EQ(SendMessageW(dlg->GetHWND(), WM_LIST_RENAME_DONE, forged, 0), 1);
  EXPECT_EQ(engine->Count("RenameFile"), 0u);
  EXPECT_GE(Row(At(L"a.txt")), 0);
  const struct {
    std::wstring path, text;
    LRESULT result;
    std::wstring renamedTo;  // empty: the engine is not asked
  } cases[] = {
      {At(L"a.txt"), L"  a.txt.. ", 1, L""},
      {At(L"a.txt"), L"   ", 1, L""},
      {At(L"a.txt"), L".txt", 1, L""},
      {At(L"tools.LNK"), L"apps", 0, At(L"apps.LNK")},
      {At(L"a.txt"), L"A.txt", 0, At(L"A.txt")},
  };
  for (const auto& c : cases) {
    const size_t before = engine->Count("RenameFile");
    EXPECT_EQ(rename(c.path, c.text), c.result) << win::WideToUtf8(c.text);
    if (c.renamedTo.empty()) {
      EXPECT_EQ(engine->Count("RenameFile"), before) << win::WideToUtf8(c.text);
      continue;
    }
    ASSERT_EQ(engine->Count("RenameFile"), before + 1);
    EXPECT_EQ(engine->Last("RenameFile")->b, binding->ToCloudPath(c.renamedTo));
    EXPECT_GE(Row(c.renamedTo), 0);  // the row is keyed by its new path
  }
  EXPECT_EQ(viewHost.tips, std::vector<std::wstring>{L"重命名失败，必须输入文件名。"});

  engine->renameAnswer = desk::kFileOpInUse;
  EXPECT_EQ(rename(At(L"dir"), L"dir2"), 1);
  ASSERT_EQ(viewHost.tips.size(), 2u);
  EXPECT_EQ(viewHost.tips[1], std::wstring(L"重命名失败, ") + desk::GetFileOpErrorText(desk::kFileOpInUse));
  EXPECT_GE(Row(At(L"dir")), 0);
}

// The worker's calls on a second thread while the window thread lists, reads the
// selection and the transfer marks (run under ThreadSanitizer in CI).
TEST_F(NetDiskViewTest, WorkerCallbacksOnASecondThreadKeepTheViewConsistent) {
  ListRoot({});
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int round = 0; round < 20; ++round) {
      dlg->OnItemUpdateBegin(50, root, 50);
      for (int i = 0; i < 50; ++i) {
        const std::wstring path = At(L"f" + std::to_wstring(i));
        dlg->OnDirEntry(round % 2 ? Item(path) : Uploading(path, i), 3 | (round % 2 ? 4 : 0));
      }
      for (int i = 0; i < 50; i += 7) dlg->OnDirEntryRemoved(Item(At(L"f" + std::to_wstring(i))));
      dlg->OnItemUpdateEnd(50, root, 50);
    }
    done = true;
  });
  while (!done) {
    dlg->List().SelectAllItems(true);
    dlg->OnListSelChanged(0);
    (void)dlg->TransferMark(At(L"f3"));
    std::vector<std::wstring> names;
    dlg->GetAllItemNames(names);
    PumpOnce();
  }
  worker.join();
  PumpOnce();
  // The last round was synced: no row is left marked as transferring.
  for (int i = 0; i < 50; ++i) EXPECT_NE(dlg->TransferMark(At(L"f" + std::to_wstring(i))), 0) << i;
  EXPECT_EQ(dlg->List().GetItemCount(1), 50 - 8);
}

// ---- the context menu and the item commands ----

class NetDiskCommandTest : public NetDiskViewTest {
 protected:
  void SetUp() override {
    NetDiskViewTest::SetUp();
    // The same engine under a binding whose host writes the copy windows down.
    DestroyWindow(dlg->GetHWND());
    dlg.reset();
    binding->Stop();
    binding = std::make_unique<desk::ZErozeimpl>(&copyHost);
    ASSERT_TRUE(binding->InitWith(engine.get(), L""));
    binding->AddObserver(&view);
    binding->SetMainWindow(main.hwnd);
    ASSERT_EQ(binding->StartSession(L"bob", L"pw"), 1);
    SignIn();
    CreateView();
  }
  void TearDown() override {
    EmptyClipboardFor(nullptr);
    NetDiskViewTest::TearDown();
    binding.reset();  // while its host, a member of this fixture, is still there
  }
  // Each row is found and selected under one hold of the list's lock: its sort may move
  // another row to the index in between.
  void Select(const std::vector<std::wstring>& paths) {
    {
      CListItemsLock lock(dlg->List());
      dlg->List().SelectAllItems(false);
      for (const auto& p : paths) dlg->List().SelectItem(Row(p), true, true);
    }
    ASSERT_EQ(dlg->SelectedPaths().size(), paths.size());
  }
  void Command(int id) {
    PostMessageW(dlg->GetHWND(), WM_LIST_COMMAND, id, 0);
    PumpOnce();
  }
  // Whether the rows are in the list's sort order and placed in that order. After an update
  // the list's drawing thread sorts the appended rows and has them laid out again, on its own
  // time; the window thread may meanwhile lay them out as they came. Under the list's lock.
  bool RowsSettled() {
    CFileListCtrlEx& list = dlg->List();
    const ColumnInfo* column = list.GetColumn(list.GetSortColumn());
    const bool descending = list.IsSortDescending() != 0;
    RECT before{};
    for (int i = 0; i < list.GetItemCount(1); ++i) {
      RECT rect{};
      if (!list.GetItemRect(i, &rect)) return false;
      if (i > 0) {
        const RowInfo* a = list.GetItem(i - 1);
        const RowInfo* b = list.GetItem(i);
        if (column != nullptr && column->compare != nullptr && (descending ? column->compare(a, b) : column->compare(b, a)))
          return false;
        // Placed in reading order: further down, or on the same line further right.
        if (rect.top < before.top || (rect.top == before.top && rect.left <= before.left)) return false;
      }
      before = rect;
    }
    return true;
  }
  // The middle of a path's row in the list's client area, the row scrolled into view. The
  // list's drawing thread places the rows after the listing is drawn: the row can be
  // brought into view once it has a place.
  LPARAM RowCentre(const std::wstring& path) {
    RECT rc{};
    // Sorted and laid out first: a sort that came after the point was taken would put another
    // row under it.
    EXPECT_TRUE(PumpUntil([&] {
      CListItemsLock lock(dlg->List());
      RECT placed{};
      return RowsSettled() && dlg->List().GetItemRect(Row(path), &placed) && placed.right > placed.left;
    }));
    {
      CListItemsLock lock(dlg->List());
      EXPECT_TRUE(dlg->List().EnsureVisible(Row(path)));
    }
    EXPECT_TRUE(PumpUntil([&] {
      CListItemsLock lock(dlg->List());
      return dlg->List().GetItemRect(Row(path), &rc) && rc.bottom > rc.top;
    }));
    return MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  }
  // A click of the left mouse button on a path's row, with the keys held (MK_CONTROL...).
  void ClickRow(const std::wstring& path, WPARAM keys = 0) {
    const LPARAM at = RowCentre(path);
    HWND list = dlg->List().GetSafeHwnd();
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    SendMessageW(list, WM_LBUTTONUP, keys, at);
    PumpOnce();
  }
  // The list's context notice (a right click on the blank area below the rows when
  // `mouse`); the menu opens, and its entries are read once it closed.
  std::vector<CUISubMenu*> RightClick(bool mouse = false, int parent = -1) {
    HWND list = dlg->List().GetSafeHwnd();
    if (mouse) {
      SendMessageW(list, WM_RBUTTONDOWN, 0, MAKELPARAM(400, 380));
      SendMessageW(list, WM_RBUTTONUP, 0, MAKELPARAM(400, 380));
    } else {
      SendMessageW(dlg->GetHWND(), WM_LIST_CONTEXT_MENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(40, 20));
    }
    CUIMenuButton* menu = dlg->MenuButton();
    EXPECT_NE(menu, nullptr);
    if (menu == nullptr) return {};
    EXPECT_NE(menu->GetMenuWindow(), nullptr);
    menu->CloseMenu();
    PumpOnce();
    return menu->LevelItems(parent);
  }
  CUISubMenu* Entry(const std::vector<CUISubMenu*>& items, int id) {
    for (CUISubMenu* e : items)
      if (e->GetId() == id) return e;
    return nullptr;
  }
  // A tool bar button's menu, opened by a click; its entries.
  std::vector<CUISubMenu*> OpenMenuOf(int button) {
    dlgtest::Click(*dlg, button);
    EXPECT_NE(dlg->MenuButton()->GetMenuWindow(), nullptr);
    return dlg->MenuButton()->LevelItems(-1);
  }
  static std::vector<int> Ticked(const std::vector<CUISubMenu*>& items) {
    std::vector<int> ids;
    for (CUISubMenu* e : items)
      if (e->GetCheck()) ids.push_back(e->GetId());
    return ids;
  }
  CopyRecordingHost copyHost;
};

TEST_F(NetDiskCommandTest, RightClickOpensTheBuildersMenuWithUncarriedCommandsGreyed) {
  FileItemRecord doc = Item(At(L"doc.txt"));
  Known(doc);
  ListRoot({doc});
  Select({At(L"doc.txt")});
  const std::vector<CUISubMenu*> items = RightClick();
  ASSERT_FALSE(items.empty());
  // Every entry left enabled is one the view carries out.
  for (CUISubMenu* e : items)
    if (e->IsEnabled() && e->GetId() != kFileMenuDownloadParent && e->GetId() != kFileMenuOpenWithParent &&
        e->GetId() != kFileMenuSeparator)
      EXPECT_TRUE(CDlgNetDisk::CarriesCommand(e->GetId())) << e->GetId();
  for (int id : {kFileMenuOpen, kFileMenuCut, kFileMenuCopy, kFileMenuDelete, kFileMenuRename, kFileMenuShare}) {
    ASSERT_NE(Entry(items, id), nullptr) << id;
    EXPECT_TRUE(Entry(items, id)->IsEnabled()) << id;
  }
  ASSERT_NE(Entry(items, kFileMenuMoveTo), nullptr);
  EXPECT_TRUE(Entry(items, kFileMenuMoveTo)->IsEnabled());
  for (int id : {kFileMenuToSafeBox, kFileMenuHistoryVersions, kFileMenuProperties}) {
    ASSERT_NE(Entry(items, id), nullptr) << id;
    EXPECT_FALSE(Entry(items, id)->IsEnabled()) << id;
  }
  const std::vector<CUISubMenu*> download = dlg->MenuButton()->LevelItems(kFileMenuDownloadParent);
  for (int id : {kFileMenuDownloadTo, kFileMenuDownloadDesktop, kFileMenuDownloadCache})
    EXPECT_TRUE(Entry(download, id) && Entry(download, id)->IsEnabled()) << id;

  // The blank area: upload, refresh, the view modes and new folder are carried; the
  // view's icon size is ticked.
  const std::vector<CUISubMenu*> blank = RightClick(true);
  EXPECT_TRUE(dlg->SelectedPaths().empty());
  for (int id : {kFileMenuUpload, kFileMenuRefresh, kFileMenuNewParent, kFileMenuViewParent})
    EXPECT_TRUE(Entry(blank, id) && Entry(blank, id)->IsEnabled()) << id;
  EXPECT_FALSE(Entry(blank, kFileMenuProperties)->IsEnabled());
  const std::vector<CUISubMenu*> modes = dlg->MenuButton()->LevelItems(kFileMenuViewParent);
  ASSERT_NE(Entry(modes, kFileMenuViewMedium), nullptr);
  EXPECT_TRUE(Entry(modes, kFileMenuViewMedium)->GetCheck());
  Command(kFileMenuViewDetail);
  EXPECT_EQ(dlg->IconSize(), 16);
  RightClick(true);
  EXPECT_TRUE(Entry(dlg->MenuButton()->LevelItems(kFileMenuViewParent), kFileMenuViewDetail)->GetCheck());
  const std::vector<CUISubMenu*> sorts = dlg->MenuButton()->LevelItems(kFileMenuSortParent);
  ASSERT_FALSE(sorts.empty());
  for (CUISubMenu* e : sorts) EXPECT_TRUE(e->IsEnabled()) << e->GetId();

  // A chosen entry comes back as the command: "刷新" lists the folder again.
  CUIMenuButton* menu = dlg->MenuButton();
  SendMessageW(dlg->List().GetSafeHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(400, 380));
  ASSERT_NE(menu->GetMenuWindow(), nullptr);
  const size_t views = engine->Count("ViewDirectory");
  menu->SetChosenIndex(menu->IndexOf(Entry(menu->LevelItems(-1), kFileMenuRefresh)));
  menu->CloseMenu();
  EXPECT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > views; }));
}

// "属性" opens the application's properties window for one file, one folder or several rows,
// and with nothing selected for the folder shown (the disk root, or a folder below it).
TEST_F(NetDiskCommandTest, PropertiesOpenTheApplicationsWindowForTheSelectionOrTheFolderShown) {
  FileItemRecord a = Item(At(L"a.txt")), b = Item(At(L"b.txt")), sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  for (const auto& r : {a, b, sub}) Known(r);
  ListRoot({a, b, sub});
  viewHost.propertiesWindow = true;
  Select({At(L"sub")});
  const std::vector<CUISubMenu*> items = RightClick();
  ASSERT_NE(Entry(items, kFileMenuProperties), nullptr);
  EXPECT_TRUE(Entry(items, kFileMenuProperties)->IsEnabled());
  const std::vector<std::vector<std::wstring>> selections = {
      {At(L"a.txt")}, {At(L"sub")}, {At(L"a.txt"), At(L"b.txt"), At(L"sub")}, {}};
  for (const auto& selection : selections) {
    Select(selection);
    const size_t before = viewHost.propertiesShown.size();
    Command(kFileMenuProperties);
    ASSERT_TRUE(PumpUntil([&] { return viewHost.propertiesShown.size() > before; }));
    std::vector<std::wstring> shown = viewHost.propertiesShown.back();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, selection.empty() ? std::vector<std::wstring>{root} : selection);
  }
  const std::vector<CUISubMenu*> blank = RightClick(true);
  ASSERT_NE(Entry(blank, kFileMenuProperties), nullptr);
  EXPECT_TRUE(Entry(blank, kFileMenuProperties)->IsEnabled());
  Show(At(L"sub"));
  Command(kFileMenuProperties);
  ASSERT_TRUE(PumpUntil([&] { return viewHost.propertiesShown.size() == selections.size() + 1; }));
  EXPECT_EQ(viewHost.propertiesShown.back(), std::vector<std::wstring>{At(L"sub")});

  // Without the application's window the entry is greyed and the command opens nothing.
  viewHost.propertiesWindow = false;
  Command(kFileMenuProperties);
  PumpOnce();
  EXPECT_EQ(viewHost.propertiesShown.size(), selections.size() + 1);
}

// "历史版本" asks the application for the versions of a file the cloud holds (synced, not
// downloaded, downloading); one still on its way up gets the tip instead.
TEST_F(NetDiskCommandTest, HistoryVersionsAreAskedForFilesTheCloudHolds) {
  const struct {
    const wchar_t* name;
    int state;
    bool asked;
  } rows[] = {{L"synced.txt", skyapi::kItemSynced, true},       {L"remote.txt", skyapi::kItemNotDown, true},
              {L"coming.txt", skyapi::kItemDownloading, true},  {L"going.txt", skyapi::kItemUploading, false},
              {L"queued.txt", skyapi::kItemWaitUp, false}};
  std::vector<FileItemRecord> items;
  for (const auto& r : rows) items.push_back(Item(At(r.name), r.state));
  for (const auto& r : items) Known(r);
  FileItemRecord stranger = Item(At(L"stranger.txt"));  // listed, but the engine forgets it
  items.push_back(stranger);
  ListRoot(items);

  // Without the application's versions page the entry is greyed and does nothing.
  Select({At(L"synced.txt")});
  ASSERT_NE(Entry(RightClick(), kFileMenuHistoryVersions), nullptr);
  EXPECT_FALSE(Entry(RightClick(), kFileMenuHistoryVersions)->IsEnabled());
  Command(kFileMenuHistoryVersions);
  PumpOnce();
  EXPECT_TRUE(viewHost.historyAsked.empty());

  viewHost.historyVersions = true;
  EXPECT_TRUE(Entry(RightClick(), kFileMenuHistoryVersions)->IsEnabled());
  for (const auto& r : rows) {
    Select({At(r.name)});
    const size_t asked = viewHost.historyAsked.size(), tips = viewHost.tips.size();
    Command(kFileMenuHistoryVersions);
    ASSERT_TRUE(PumpUntil([&] { return viewHost.historyAsked.size() > asked || viewHost.tips.size() > tips; }))
        << win::WideToUtf8(r.name);
    if (r.asked) {
      EXPECT_EQ(viewHost.historyAsked.back(), At(r.name));
      EXPECT_EQ(viewHost.tips.size(), tips);
    } else {
      EXPECT_EQ(viewHost.historyAsked.size(), asked) << win::WideToUtf8(r.name);
      EXPECT_EQ(viewHost.tips.back(), L"这个文件还没有进入时光机，请耐心等待传输完成！");
    }
  }
  // Nothing selected, or a row without a record: nothing to ask for.
  dlg->List().SelectAllItems(false);
  EXPECT_EQ(SendMessageW(dlg->GetHWND(), WM_NETDISK_HISTORY, 0, 0), -1);
  engine->items.erase(At(L"stranger.txt"));
  Select({At(L"stranger.txt")});
  EXPECT_EQ(SendMessageW(dlg->GetHWND(), WM_NETDISK_HISTORY, 0, 0), -1);
  Select({At(L"synced.txt")});
  const size_t asked = viewHost.historyAsked.size();
  EXPECT_EQ(SendMessageW(dlg->GetHWND(), WM_NETDISK_HISTORY, 0, 0), 0);
  EXPECT_EQ(viewHost.historyAsked.size(), asked + 1);
}

// "移入保险箱": a closed box sends the user to its entry; an open one takes the selected items
// the engine knows, at most 2000 at a time.
TEST_F(NetDiskCommandTest, MovingIntoTheSafeBoxNeedsAnOpenBoxAndTakesAtMost2000Items) {
  std::vector<FileItemRecord> items;
  for (int i = 0; i < 2001; ++i) items.push_back(Item(At(L"f" + std::to_wstring(i) + L".txt")));
  for (const auto& r : items) Known(r);
  FileItemRecord stranger = Item(At(L"stranger.txt"));
  items.push_back(stranger);
  ListRoot(items);
  engine->items.erase(At(L"stranger.txt"));

  Select({At(L"f1.txt")});
  EXPECT_FALSE(Entry(RightClick(), kFileMenuToSafeBox)->IsEnabled());
  Command(kFileMenuToSafeBox);
  PumpOnce();
  EXPECT_TRUE(viewHost.safeBoxMoves.empty());
  EXPECT_TRUE(viewHost.questions.empty());

  viewHost.safeBox = true;
  EXPECT_TRUE(Entry(RightClick(), kFileMenuToSafeBox)->IsEnabled());
  Command(kFileMenuToSafeBox);
  ASSERT_TRUE(PumpUntil([&] { return viewHost.safeBoxEntryShown == 1; }));
  ASSERT_EQ(viewHost.questions.size(), 1u);
  EXPECT_EQ(viewHost.questions.back(), L"请先登录保险箱再进行转入操作！");
  EXPECT_TRUE(viewHost.safeBoxMoves.empty());

  viewHost.safeBoxOpen = true;
  Select({At(L"f1.txt"), At(L"stranger.txt"), At(L"f2.txt")});
  Command(kFileMenuToSafeBox);
  ASSERT_TRUE(PumpUntil([&] { return viewHost.safeBoxMoves.size() == 1; }));
  std::vector<std::wstring> moved = viewHost.safeBoxMoves.back();
  std::sort(moved.begin(), moved.end());
  EXPECT_EQ(moved, (std::vector<std::wstring>{At(L"f1.txt"), At(L"f2.txt")}));

  // 2001 known items are refused, 2000 (and one the engine does not know) go.
  dlg->List().SelectAllItems(true);
  ASSERT_EQ(dlg->SelectedPaths().size(), 2002u);
  Command(kFileMenuToSafeBox);
  ASSERT_TRUE(PumpUntil([&] { return viewHost.questions.size() == 2; }));
  EXPECT_EQ(viewHost.questions.back(), L"每次转存到保险箱的文件不能超过2000个！");
  EXPECT_EQ(viewHost.safeBoxMoves.size(), 1u);
  {
    CListItemsLock lock(dlg->List());
    ASSERT_TRUE(dlg->List().SelectItem(Row(At(L"f0.txt")), false, true));
  }
  ASSERT_EQ(dlg->SelectedPaths().size(), 2001u);
  Command(kFileMenuToSafeBox);
  ASSERT_TRUE(PumpUntil([&] { return viewHost.safeBoxMoves.size() == 2; }));
  EXPECT_EQ(viewHost.safeBoxMoves.back().size(), 2000u);
  EXPECT_EQ(viewHost.questions.size(), 2u);
}

// The "新建" entries are the binding's templates: each makes its document in the folder
// shown, one the desktop cannot make is reported, and without templates there are none.
TEST_F(NetDiskCommandTest, NewDocumentsComeFromTheTemplatesOfTheApplication) {
  Known(Item(root, skyapi::kItemSynced, true));  // the target folder is known at once
  ListRoot({});
  std::vector<CUISubMenu*> created = (RightClick(true), dlg->MenuButton()->LevelItems(kFileMenuNewParent));
  EXPECT_EQ(Entry(created, kFileMenuFirstNewFile), nullptr);

  copyHost.templates = {{L"文本文档", L"", L".txt"}, {L"Sheet", L"Book", L".xlsx"}};
  RightClick(true);
  created = dlg->MenuButton()->LevelItems(kFileMenuNewParent);
  for (int i = 0; i < 2; ++i) {
    CUISubMenu* entry = Entry(created, kFileMenuFirstNewFile + i);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_TRUE(entry->IsEnabled()) << i;
    EXPECT_EQ(std::wstring(entry->GetText().GetData()), copyHost.templates[i].typeName);
  }
  EXPECT_EQ(Entry(created, kFileMenuFirstNewFile + 2), nullptr);
  // The tool bar's new menu offers them below the new folder.
  dlg->ShowNewMenu();
  const std::vector<CUISubMenu*> bar = dlg->MenuButton()->LevelItems(-1);
  dlg->MenuButton()->CloseMenu();
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(bar[0]->GetId(), kFileMenuNewFolder);
  EXPECT_EQ(bar[2]->GetId(), kFileMenuFirstNewFile + 1);

  Command(kFileMenuFirstNewFile + 1);
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(At(L"Book.xlsx"))));
  Command(kFileMenuFirstNewFile);
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(At(L"新建文本文档.txt"))));
  EXPECT_TRUE(viewHost.tips.empty());
  // An index beyond the templates makes nothing and says nothing.
  Command(kFileMenuFirstNewFile + 2);
  PumpOnce();
  EXPECT_TRUE(viewHost.tips.empty());
  copyHost.templateFails = true;
  Command(kFileMenuFirstNewFile);
  ASSERT_EQ(viewHost.tips.size(), 1u);
  EXPECT_EQ(viewHost.tips.back(), L"新建文件失败，当前路径太长。");
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(At(L"新建文本文档 (2).txt"))));
}

TEST_F(NetDiskCommandTest, DeleteAsksTheQuestionAndReportsWhatFailed) {
  FileItemRecord a = Item(At(L"a.txt")), b = Item(At(L"b.txt"));
  for (const auto& r : {a, b}) Known(r);
  ListRoot({a, b});
  Select({At(L"a.txt")});
  Command(kFileMenuDelete);
  ASSERT_EQ(viewHost.questions, std::vector<std::wstring>{L"确认要把 <b>a.txt</b> 放入回收站吗？"});
  EXPECT_EQ(engine->Count("RemoveItem"), 0u);  // answered No

  viewHost.answer = IDYES;
  Command(kFileMenuDelete);
  ASSERT_EQ(engine->Count("RemoveItem"), 1u);
  EXPECT_EQ(engine->Last("RemoveItem")->a, binding->ToCloudPath(At(L"a.txt")));
  EXPECT_TRUE(viewHost.tips.empty());

  Select({At(L"a.txt"), At(L"b.txt")});
  engine->removeAnswer = desk::kFileOpInUse;
  Command(kFileMenuDelete);
  EXPECT_EQ(viewHost.questions.back(), L"确认要把 <c #0000A0>a.txt</c> 等 <c #F00000>2</c> 项放入回收站吗？");
  EXPECT_EQ(engine->Count("RemoveItem"), 3u);
  ASSERT_EQ(viewHost.tips.size(), 1u);
  EXPECT_EQ(viewHost.tips[0], std::wstring(L"无法删除 2 项，") + desk::GetFileOpErrorText(desk::kFileOpInUse) + L"。");
}

// One pick from a row's right-click menu is one command to the engine: the user right-clicks
// the row through the window and presses the entry's key in the menu. A second command would
// delete again.
TEST_F(NetDiskCommandTest, APickFromARowsMenuDeletesOnce) {
  FileItemRecord a = Item(At(L"a.txt")), b = Item(At(L"b.txt"));
  for (const auto& r : {a, b}) Known(r);
  ListRoot({a, b});
  Select({At(L"a.txt")});
  viewHost.answer = IDYES;
  const LPARAM centre = RowCentre(At(L"a.txt"));
  POINT at{GET_X_LPARAM(centre), GET_Y_LPARAM(centre)};
  MapWindowPoints(dlg->List().GetSafeHwnd(), dlg->GetHWND(), &at, 1);
  dlgtest::ClickThroughLoop(dlg->GetHWND(), QPoint(at.x, at.y), Qt::RightButton, [](MSG&) { return false; });
  CUIMenuButton* menu = dlg->MenuButton();
  ASSERT_TRUE(PumpUntil([&] { return menu->GetMenuWindow() != nullptr; }));
  dlgtest::PressKeyThroughLoop(menu->GetMenuWindow()->GetHWND(), Qt::Key_D, "d");  // "删除(&D)"
  ASSERT_TRUE(PumpUntil([&] { return engine->Count("RemoveItem") >= 1; }));
  // What the message queue still held has run.
  for (int i = 0; i < 20; ++i) PumpOnce();
  EXPECT_EQ(engine->Count("RemoveItem"), 1u);
  EXPECT_EQ(viewHost.questions.size(), 1u);
  EXPECT_EQ(menu->GetMenuWindow(), nullptr);
}

TEST_F(NetDiskCommandTest, TransferDownloadAndFolderCommandsReachTheEngine) {
  FileItemRecord up = Uploading(At(L"up.bin"), 5), down = Item(At(L"down.bin"), skyapi::kItemDownloading),
                 synced = Item(At(L"s.txt")), cloudOnly = Item(At(L"c.txt"), skyapi::kItemNotDown),
                 sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  for (const auto& r : {up, down, synced, cloudOnly, sub}) Known(r);
  ListRoot({up, down, synced, cloudOnly, sub});

  Select({At(L"up.bin"), At(L"down.bin"), At(L"s.txt")});
  Command(kFileMenuCancelTransfer);
  EXPECT_EQ(engine->Count("CancelOutUpload"), 1u);
  EXPECT_EQ(engine->Count("CancelDownload"), 1u);

  // The local cache: only what is not there yet.
  Select({At(L"s.txt")});
  Command(kFileMenuDownloadCache);
  EXPECT_EQ(viewHost.tips.back(), L"所选文件已经下载到本地缓存。");
  Select({At(L"s.txt"), At(L"c.txt")});
  const size_t downloads = engine->Count("DownloadFile");
  Command(kFileMenuDownloadCache);
  ASSERT_EQ(engine->Count("DownloadFile"), downloads + 1);
  EXPECT_EQ(engine->Last("DownloadFile")->a, binding->ToCloudPath(At(L"c.txt")));

  // To a folder: cancelled, inside the disk root (refused), outside it; to the desktop.
  const std::wstring outside = temp.Path("outside");
  viewHost.downloadFolder = L"";
  Command(kFileMenuDownloadTo);
  viewHost.downloadFolder = At(L"sub");
  Command(kFileMenuDownloadTo);
  EXPECT_EQ(viewHost.tips.back(), L"不支持的操作。为了防止误操作，\r\n请使用右键->下载到本地缓存。");
  EXPECT_EQ(engine->Count("DownloadFile"), downloads + 1);
  EXPECT_TRUE(viewHost.copiedOut.empty());
  // Outside it the rows go to the application's copy window.
  using Copied = std::pair<std::vector<std::wstring>, std::wstring>;
  auto sorted = [](Copied c) {
    std::sort(c.first.begin(), c.first.end());
    return c;
  };
  viewHost.downloadFolder = outside;
  Command(kFileMenuDownloadTo);
  ASSERT_EQ(viewHost.copiedOut.size(), 1u);
  EXPECT_EQ(sorted(viewHost.copiedOut.back()), Copied({At(L"c.txt"), At(L"s.txt")}, outside));
  viewHost.desktop = temp.Path("Desktop");
  Command(kFileMenuDownloadDesktop);
  ASSERT_EQ(viewHost.copiedOut.size(), 2u);
  EXPECT_EQ(sorted(viewHost.copiedOut.back()), Copied({At(L"c.txt"), At(L"s.txt")}, viewHost.desktop));
  EXPECT_EQ(engine->Count("DownloadFile"), downloads + 1);

  Command(kFileMenuRetryTransfers);
  EXPECT_EQ(engine->Count("RestartSync"), 1u);

  // One row: transfer first and open.
  Select({At(L"up.bin")});
  Command(kFileMenuPrioritize);
  EXPECT_EQ(engine->Last("PrioritizeTask")->a, At(L"up.bin"));
  Command(kFileMenuOpen);  // an upload is not opened
  EXPECT_TRUE(viewHost.opened.empty());
  Select({At(L"s.txt")});
  Command(kFileMenuOpen);
  EXPECT_EQ(viewHost.opened, std::vector<std::wstring>{At(L"s.txt")});

  // A new folder in the folder shown, from the tool bar's new menu.
  dlg->ShowNewMenu();
  CUIMenuButton* menu = dlg->MenuButton();
  ASSERT_NE(menu->GetMenuWindow(), nullptr);
  std::vector<CUISubMenu*> entries = menu->LevelItems(-1);
  ASSERT_EQ(entries.size(), 1u);
  menu->SetChosenIndex(menu->IndexOf(entries[0]));
  menu->CloseMenu();
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::is_directory(win::WideToUtf8(At(L"新建文件夹"))); }));

  // Ids the view does not carry out do nothing.
  const size_t removes = engine->Count("RemoveItem"), fetched = engine->Count("DownloadFile");
  viewHost.answer = IDYES;
  for (int id : {10019, static_cast<int>(kFileMenuToSafeBox)}) Command(id);
  EXPECT_EQ(engine->Count("RemoveItem"), removes);
  EXPECT_EQ(engine->Count("DownloadFile"), fetched);
  EXPECT_TRUE(viewHost.questions.empty());
}

// A double click on a picture's row opens the picture viewer over the folder's pictures in the
// list's order; without a viewer the picture opens as any file. "下载到..." from the row's
// menu hands the rows to the copy window.
TEST_F(NetDiskCommandTest, APictureOpensTheViewerAndTheMenusDownloadGoesToTheCopyWindow) {
  FileItemRecord a = Item(At(L"a.jpg")), b = Item(At(L"b.jpg")), doc = Item(At(L"doc.txt")),
                 sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  for (const auto& r : {a, b, doc, sub}) Known(r);
  ListRoot({a, b, doc, sub});
  auto doubleClick = [&](const std::wstring& path) {
    LPARAM at = 0;
    ASSERT_NO_FATAL_FAILURE(at = RowCentre(path));
    HWND list = dlg->List().GetSafeHwnd();
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
    PumpOnce();
  };
  viewHost.viewer = true;
  doubleClick(At(L"b.jpg"));
  ASSERT_TRUE(PumpUntil([&] { return !viewHost.viewed.empty(); }));
  std::vector<std::wstring> pictures = viewHost.viewed[0].first;
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, (std::vector<std::wstring>{At(L"a.jpg"), At(L"b.jpg")}));
  EXPECT_EQ(viewHost.viewed[0].second, At(L"b.jpg"));
  EXPECT_TRUE(viewHost.opened.empty());
  doubleClick(At(L"doc.txt"));
  ASSERT_TRUE(PumpUntil([&] { return !viewHost.opened.empty(); }));
  EXPECT_EQ(viewHost.opened, std::vector<std::wstring>{At(L"doc.txt")});
  EXPECT_EQ(viewHost.viewed.size(), 1u);
  viewHost.viewer = false;
  doubleClick(At(L"a.jpg"));
  ASSERT_TRUE(PumpUntil([&] { return viewHost.opened.size() == 2; }));
  EXPECT_EQ(viewHost.opened.back(), At(L"a.jpg"));

  // The menu's "下载到..." with the folder chosen outside the disk root.
  Select({At(L"doc.txt"), At(L"a.jpg")});
  viewHost.downloadFolder = temp.Path("outside");
  CUIMenuButton* menu = dlg->MenuButton();
  RECT rc{};
  {
    CListItemsLock lock(dlg->List());
    ASSERT_TRUE(dlg->List().GetItemRect(Row(At(L"doc.txt")), &rc));
  }
  SendMessageW(dlg->List().GetSafeHwnd(), WM_RBUTTONUP, 0, MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
  ASSERT_NE(menu->GetMenuWindow(), nullptr);
  CUISubMenu* to = Entry(menu->LevelItems(kFileMenuDownloadParent), kFileMenuDownloadTo);
  ASSERT_NE(to, nullptr);
  ASSERT_TRUE(to->IsEnabled());
  menu->SetChosenIndex(menu->IndexOf(to));
  menu->CloseMenu();
  ASSERT_TRUE(PumpUntil([&] { return !viewHost.copiedOut.empty(); }));
  std::vector<std::wstring> copied = viewHost.copiedOut[0].first;
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::wstring>{At(L"a.jpg"), At(L"doc.txt")}));
  EXPECT_EQ(viewHost.copiedOut[0].second, temp.Path("outside"));
}

// A double click opens the file clicked even when the rows changed before the view took the
// list's message: a listing put a row ahead of it, the order was turned round, or the file was
// removed (then nothing opens, not the row that took its place).
TEST_F(NetDiskCommandTest, ADoubleClickOpensTheFileClickedThoughTheRowsChangedBeforeItsMessageCame) {
  const std::vector<std::wstring> names = {L"a.txt", L"b.txt", L"c.txt", L"d.txt", L"e.txt"};
  std::vector<FileItemRecord> items;
  for (const auto& name : names) items.push_back(Item(At(name)));
  for (const auto& r : items) Known(r);
  ListRoot(items);
  const FileItemRecord ahead = Item(At(L"a0.txt"));  // sorts between a.txt and b.txt
  Known(ahead);
  const std::wstring clicked = At(L"b.txt");
  // expected: the files opened then
  const dlgtest::ChangeCase<std::vector<std::wstring>> cases[] = {
      {"a listing adds a row ahead",
       [&] {
         std::vector<FileItemRecord> more = items;
         more.push_back(ahead);
         Listing l(root, more);
         Deliver(l);
         ASSERT_TRUE(PumpUntil([&] { return Row(At(L"a0.txt")) >= 0; }));
         // The row came last; the list's next pass sorts it in.
         dlg->List().RequestRedraw(true, true, -1);
         ASSERT_TRUE(PumpUntil([&] {
           CListItemsLock lock(dlg->List());
           return Row(At(L"a0.txt")) == 1 && RowsSettled();
         }));
       },
       {clicked}},
      {"the order is turned round",
       [&] {
         CFileListCtrlEx& list = dlg->List();
         list.SetSortColumn(list.GetColumnSortKey(list.GetSortColumn()), list.IsSortDescending() == 0, 0);
         ASSERT_TRUE(PumpUntil([&] {
           CListItemsLock lock(list);
           return Row(At(L"e.txt")) == 0 && RowsSettled();
         }));
       },
       {clicked}},
      {"the file is removed",
       [&] {
         Listing gone(root, {Item(clicked)});
         engine->Deliver(skyapi::CLOUDMSG_VIEW_DELETE, sizeof gone.record, &gone.record);
         ASSERT_TRUE(PumpUntil([&] { return Row(clicked) < 0; }));
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    viewHost.opened.clear();
    LPARAM at = 0;
    ASSERT_NO_FATAL_FAILURE(at = RowCentre(clicked));
    dlgtest::DoubleClick(dlg->List().GetSafeHwnd(), at);
    MSG open{};
    ASSERT_TRUE(dlgtest::TakePosted(dlg->GetHWND(), WM_LIST_ITEM_OPEN, &open));
    ASSERT_NO_FATAL_FAILURE(c.apply());
    DispatchMessageW(&open);
    PumpOnce();
    EXPECT_EQ(viewHost.opened, c.expected);
  }
}

TEST_F(NetDiskCommandTest, TheRowsCancelColumnStopsADownloadAndAnUploadTheUserGivesUp) {
  FileItemRecord up = Uploading(At(L"up.bin"), 5), down = Item(At(L"down.bin"), skyapi::kItemDownloading),
                 synced = Item(At(L"s.txt"));
  for (const auto& r : {up, down, synced}) Known(r);
  ListRoot({up, down, synced});
  HWND list = dlg->List().GetSafeHwnd();
  // A click on a row's cell as the list gives it: the view passes one on the cancel column (6)
  // on as the badge's click, posted with the same row number. The badge's click is then run
  // with the row found again under the list's lock, held until the view has read the row:
  // while a posted number waits in the queue the list's sort may move another row to it.
  auto click = [&](const std::wstring& path, int column) {
    const int row = Row(path);
    ASSERT_GE(row, 0) << win::WideToUtf8(path);
    SendMessageW(dlg->GetHWND(), WM_LIST_ITEMCLICK, reinterpret_cast<WPARAM>(list), MAKELPARAM(row, column));
    MSG badge{};
    const bool passedOn =
        PeekMessageW(&badge, dlg->GetHWND(), WM_LIST_CELLBUTTONCLICK, WM_LIST_CELLBUTTONCLICK, PM_REMOVE) != FALSE;
    ASSERT_EQ(passedOn, column == 6) << "column " << column;
    if (!passedOn) return;
    EXPECT_EQ(badge.wParam, reinterpret_cast<WPARAM>(list));
    EXPECT_EQ(badge.lParam, row);
    CListItemsLock lock(dlg->List());
    SendMessageW(dlg->GetHWND(), WM_LIST_CELLBUTTONCLICK, badge.wParam, Row(path));
  };
  click(At(L"down.bin"), 2);  // another column: nothing
  EXPECT_EQ(engine->Count("CancelDownload"), 0u);
  click(At(L"down.bin"), 6);
  EXPECT_EQ(engine->Count("CancelDownload"), 1u);
  EXPECT_TRUE(viewHost.questions.empty());
  click(At(L"up.bin"), 6);  // answered No
  ASSERT_EQ(viewHost.questions, std::vector<std::wstring>{L"文件还未上传到云盘，您确认要取消上传吗？"});
  EXPECT_EQ(viewHost.captions.back(), L"取消");
  EXPECT_EQ(engine->Count("CancelOutUpload"), 0u);
  viewHost.answer = IDYES;
  click(At(L"up.bin"), 6);
  EXPECT_EQ(engine->Count("CancelOutUpload"), 1u);
  click(At(L"s.txt"), 6);  // a synced row has nothing to cancel
  EXPECT_EQ(viewHost.questions.size(), 2u);
  EXPECT_EQ(engine->Count("CancelDownload") + engine->Count("CancelOutUpload"), 2u);
}

TEST_F(NetDiskCommandTest, OpenWithHandsTheChosenProgramToTheDownloadThatOpensTheFile) {
  FileItemRecord doc = Item(At(L"doc.txt"), skyapi::kItemNotDown), sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  for (const auto& r : {doc, sub}) Known(r);
  ListRoot({doc, sub});
  dlg->MenuBuilder().openWithPrograms = [](const std::wstring&) {
    return std::vector<OpenWithApp>{{nullptr, L"Viewer", L"/bin/true %1"}, {nullptr, L"Editor", L"/bin/false %1"}};
  };
  Select({At(L"doc.txt")});
  const std::vector<CUISubMenu*> items = RightClick();
  ASSERT_NE(Entry(items, kFileMenuOpenWithParent), nullptr);
  EXPECT_TRUE(Entry(items, kFileMenuOpenWithParent)->IsEnabled());
  const std::vector<CUISubMenu*> programs = dlg->MenuButton()->LevelItems(kFileMenuOpenWithParent);
  for (int id : {static_cast<int>(kFileMenuFirstOpenWith), kFileMenuFirstOpenWith + 1, static_cast<int>(kFileMenuChooseProgram)})
    EXPECT_TRUE(Entry(programs, id) && Entry(programs, id)->IsEnabled()) << id;

  const size_t downloads = engine->Count("DownloadFile");
  Command(kFileMenuFirstOpenWith + 1);
  ASSERT_EQ(engine->Count("DownloadFile"), downloads + 1);
  EXPECT_EQ(engine->Last("DownloadFile")->a, binding->ToCloudPath(At(L"doc.txt")));
  Command(kFileMenuFirstOpenWith + 2);  // no such program
  Select({At(L"sub")});
  Command(kFileMenuChooseProgram);  // a folder has no program
  EXPECT_EQ(engine->Count("DownloadFile"), downloads + 1);
}

TEST_F(NetDiskCommandTest, TheRecycleBinRunsNoCommandAndASearchSharesOneItemAtATime) {
  FileItemRecord a = Item(At(L"a.txt")), b = Item(At(L"b.txt"));
  for (const auto& r : {a, b}) Known(r);
  ListRoot({a, b});
  viewHost.answer = IDYES;
  const std::wstring search = L"\"a\"的搜索结果";
  dlg->OnListRefresh(NetDiskPath<WM_LIST_REFRESH>::Hand(search), 0);
  ASSERT_EQ(dlg->CurrentPath(), search);
  for (const auto& r : {a, b}) dlg->OnDirEntry(r, 1);  // the search's rows, as the worker gives them
  Select({At(L"a.txt"), At(L"b.txt")});
  Command(kFileMenuShare);
  ASSERT_EQ(viewHost.tips, std::vector<std::wstring>{L"搜索视图目前只支持单文件（夹）分享。"});

  // A found row's location: its folder is listed.
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true), inner = Item(At(L"sub/in.txt"));
  for (const auto& r : {sub, inner}) Known(r);
  dlg->OnDirEntry(inner, 1);
  Select({At(L"sub/in.txt")});
  Command(kFileMenuOpenLocation);
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == At(L"sub"); }));
  EXPECT_EQ(engine->Last("ViewDirectory")->a, At(L"sub"));

  dlg->OnListRefresh(NetDiskPath<WM_LIST_REFRESH>::Hand(L"云盘回收站"), 0);
  ASSERT_EQ(dlg->CurrentPath(), L"云盘回收站");
  for (int id : {kFileMenuDelete, kFileMenuDownloadCache, kFileMenuCancelShare}) Command(id);
  EXPECT_TRUE(viewHost.questions.empty());
  EXPECT_EQ(viewHost.tips.size(), 1u);
  EXPECT_EQ(engine->Count("RemoveItem"), 0u);
}

// The view with its context menu open, for a look: SKYDESK_TEST_SHOTS names the folder.
PICTURE_F(NetDiskCommandTest, PictureWhenAsked) {
  const char* folder = std::getenv("SKYDESK_TEST_SHOTS");
  if (folder == nullptr) GTEST_SKIP() << "SKYDESK_TEST_SHOTS names no folder";
  FileItemRecord doc = Item(At(L"报告.docx")), sub = Item(At(L"照片"), skyapi::kItemSynced, true);
  doc.size = 123456;
  for (const auto& r : {doc, sub}) Known(r);
  ListRoot({doc, sub, Uploading(At(L"视频.mp4"), 42)});
  Select({At(L"报告.docx")});
  SendMessageW(dlg->GetHWND(), WM_LIST_CONTEXT_MENU, reinterpret_cast<WPARAM>(dlg->List().GetSafeHwnd()),
               MAKELPARAM(120, 40));
  CUIMenuButton* menu = dlg->MenuButton();
  ASSERT_NE(menu->GetMenuWindow(), nullptr);
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  auto save = [&](HWND hwnd, const char* name) { netdisk_view_test::SavePicture(hwnd, folder, name); };
  save(dlg->GetHWND(), "netdisk.png");
  save(menu->GetMenuWindow()->GetHWND(), "netdisk_menu.png");
  menu->CloseMenu();
}

TEST_F(NetDiskCommandTest, CancellingASharesAsksAndItsResultReachesTheRow) {
  FileItemRecord shared = Item(At(L"s.txt"));
  shared.shared = 1;
  Known(shared);
  ListRoot({shared});
  Select({At(L"s.txt")});
  Command(kFileMenuCancelShare);  // answered No
  ASSERT_EQ(viewHost.questions.size(), 1u);
  EXPECT_EQ(viewHost.questions[0], L"取消分享后，该文件的分享链接全部失效，无法再访问。\r\n\r\n您确定要取消分享吗？");
  EXPECT_EQ(engine->Count("CancelShareByPath"), 0u);
  viewHost.answer = IDOK;
  Command(kFileMenuCancelShare);
  ASSERT_EQ(engine->Count("CancelShareByPath"), 1u);

  // The engine's 704 records: the path's cloud path, the kind (0 done) and the code.
  auto result = [&](int32_t kind) {
    std::vector<unsigned char> record(skydesk::kShareCancelledBytes, 0);
    const std::string cloud = win::WideToUtf16Le(binding->ToCloudPath(At(L"s.txt")));
    std::memcpy(record.data(), cloud.data(), cloud.size());
    std::memcpy(record.data() + 1024, &kind, 4);
    engine->Deliver(skyapi::CLOUDMSG_SHARE_CANCELLED, static_cast<uint32_t>(record.size()), record.data());
  };
  auto* row = static_cast<FileListItem*>(dlg->List().GetItemData(Row(At(L"s.txt"))));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->shared, 1);
  // Numbers the view did not hand out, made up or the address of a real cancelled share of
  // this process, cancel and tell nothing.
  skydesk::ShareCancelState real;
  real.state = skydesk::kShareSucceeded;
  real.shortUrl = binding->ToCloudPath(At(L"s.txt"));
  for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(&real)})
    SendMessageW(dlg->GetHWND(), WM_CANCEL_SHARE_RESULT, forged, 0);
  EXPECT_EQ(row->shared, 1);
  EXPECT_EQ(viewHost.questions.size(), 2u);
  result(3);
  ASSERT_TRUE(PumpUntil([&] { return viewHost.questions.size() == 3; }));
  EXPECT_EQ(viewHost.questions[2], L"无法取消分享链接，请稍后重试。");
  EXPECT_EQ(row->shared, 1);
  std::thread([&] { result(0); }).join();  // as the engine's thread delivers it
  EXPECT_TRUE(PumpUntil([&] { return row->shared == 0; }));
  EXPECT_EQ(viewHost.questions.size(), 3u);
}

TEST_F(NetDiskCommandTest, TheToolBarsFileButtonsFollowTheSelectionAndPostTheirCommands) {
  FileItemRecord a = Item(At(L"a.txt")), b = Item(At(L"b.txt"));
  for (const auto& r : {a, b}) Known(r);
  ListRoot({a, b});
  auto enabled = [&](int id) { return dlg->GetControl(id) != nullptr && dlg->GetControl(id)->IsEnabled(); };
  dlg->List().SelectAllItems(false);
  dlg->OnListSelChanged(0);
  for (int id : {CDlgNetDisk::kBtnDelete, CDlgNetDisk::kBtnDownload, CDlgNetDisk::kBtnShare, CDlgNetDisk::kBtnOpen})
    EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(CDlgNetDisk::kBtnUpload));
  EXPECT_TRUE(enabled(CDlgNetDisk::kBtnNew));
  Select({At(L"a.txt"), At(L"b.txt")});
  dlg->OnListSelChanged(0);
  for (int id : {CDlgNetDisk::kBtnDelete, CDlgNetDisk::kBtnDownload, CDlgNetDisk::kBtnShare})
    EXPECT_TRUE(enabled(id)) << id;
  EXPECT_FALSE(enabled(CDlgNetDisk::kBtnOpen));  // one row only
  // "删除" posts the delete command: its question comes.
  dlgtest::Click(*dlg, CDlgNetDisk::kBtnDelete);
  PumpOnce();
  ASSERT_EQ(viewHost.questions.size(), 1u);
  EXPECT_EQ(viewHost.questions[0], L"确认要把 <c #0000A0>a.txt</c> 等 <c #F00000>2</c> 项放入回收站吗？");
}

// The tool bar's rules: upload and new by the place shown (a category takes uploads, not new
// folders), download and share by the selected rows' states, open for one row not on its way up.
TEST_F(NetDiskCommandTest, TheToolBarsRulesFollowThePlaceShownAndTheSelectedRowsStates) {
  FileItemRecord synced = Item(At(L"s.txt")), down = Item(At(L"d.txt"), skyapi::kItemDownloading),
                 up = Uploading(At(L"u.txt"), 10), absent = Item(At(L"n.txt"), skyapi::kItemNotDown);
  for (const auto& r : {synced, down, up, absent}) Known(r);
  auto enabled = [&](int id) { return dlg->GetControl(id) != nullptr && dlg->GetControl(id)->IsEnabled(); };
  const struct {
    std::wstring place;
    bool upload, create;
  } places[] = {{desk::GetCategoryRootPath(L"?document"), true, false},
                {desk::kCategoryRootName, false, false},
                {desk::kRecycleBinName, false, false},
                {L"\"a\"的搜索结果", false, false},
                {root, true, true}};
  for (const auto& p : places) {
    dlg->ShowFolder(p.place);
    ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == p.place; })) << win::WideToUtf8(p.place);
    EXPECT_EQ(enabled(CDlgNetDisk::kBtnUpload), p.upload) << win::WideToUtf8(p.place);
    EXPECT_EQ(enabled(CDlgNetDisk::kBtnNew), p.create) << win::WideToUtf8(p.place);
  }
  ListRoot({synced, down, up, absent});
  const struct {
    std::vector<std::wstring> rows;
    bool download, share, open;
  } selections[] = {{{At(L"s.txt")}, true, true, true},
                    {{At(L"n.txt")}, true, true, true},
                    {{At(L"s.txt"), At(L"d.txt")}, false, true, false},
                    {{At(L"d.txt")}, false, true, true},
                    {{At(L"u.txt")}, false, false, false},
                    {{At(L"s.txt"), At(L"n.txt")}, true, true, false}};
  for (const auto& c : selections) {
    Select(c.rows);
    dlg->OnListSelChanged(0);
    SCOPED_TRACE(win::WideToUtf8(c.rows[0]) + " of " + std::to_string(c.rows.size()));
    EXPECT_EQ(enabled(CDlgNetDisk::kBtnDownload), c.download);
    EXPECT_EQ(enabled(CDlgNetDisk::kBtnShare), c.share);
    EXPECT_EQ(enabled(CDlgNetDisk::kBtnOpen), c.open);
    EXPECT_TRUE(enabled(CDlgNetDisk::kBtnDelete));
  }
}

// The open button follows the rows clicked: shown only for one file the client plays from its
// local copy, then reading "播放" (disabled while that file waits to go up); hidden for a
// file without a local copy, for one it does not play, for a folder and for two rows.
TEST_F(NetDiskCommandTest, OpenShowsAsPlayOnlyForOnePlayableFileWithALocalCopyClicked) {
  std::filesystem::create_directories(std::filesystem::path(win::WideToUtf8(root)));
  for (const wchar_t* local : {L"film.mp4", L"doc.txt", L"wait.mp4"})
    std::ofstream(std::filesystem::path(win::WideToUtf8(At(local)))) << "x";
  viewHost.previewable = [](const std::wstring& path) { return path.ends_with(L".mp4"); };
  FileItemRecord film = Item(At(L"film.mp4")), away = Item(At(L"away.mp4"), skyapi::kItemNotDown),
                 doc = Item(At(L"doc.txt")), wait = Item(At(L"wait.mp4"), skyapi::kItemWaitUp),
                 sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  for (const auto& r : {film, away, doc, wait, sub}) Known(r);
  ListRoot({film, away, doc, wait, sub});
  auto* open = dynamic_cast<CUIButton*>(dlg->GetControl(CDlgNetDisk::kBtnOpen));
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(open->IsVisible());  // nothing selected yet
  const struct {
    std::vector<std::wstring> clicks;  // the first plain, the others with Ctrl held
    bool shown, enabled;
  } cases[] = {{{At(L"film.mp4")}, true, true},
               {{At(L"away.mp4")}, false, true},
               {{At(L"doc.txt")}, false, true},
               {{At(L"wait.mp4")}, true, false},
               {{At(L"sub")}, false, true},
               {{At(L"film.mp4"), At(L"doc.txt")}, false, false},
               {{At(L"film.mp4")}, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(win::WideToUtf8(c.clicks[0]) + " of " + std::to_string(c.clicks.size()));
    for (size_t i = 0; i < c.clicks.size(); ++i) ClickRow(c.clicks[i], i == 0 ? 0 : MK_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return dlg->SelectedPaths().size() == c.clicks.size(); }));
    PumpOnce();
    EXPECT_EQ(open->IsVisible(), c.shown);
    EXPECT_EQ(open->IsEnabled(), c.enabled);
    EXPECT_EQ(std::wstring(open->GetText().GetData()), c.shown ? L"播放" : L"打开");
    EXPECT_NE(open->GetIcon().pImage, nullptr);
  }
}

// A row the user just made (a new folder, a copy-in) comes in selected; once it has
// settled in the cloud the tool bar takes it: share and download are offered for it.
TEST_F(NetDiskCommandTest, ARowJustMadeThatSettlesSelectedOffersItsShareAndDownload) {
  ListRoot({});
  auto enabled = [&](int id) { return dlg->GetControl(id) != nullptr && dlg->GetControl(id)->IsEnabled(); };
  EXPECT_FALSE(enabled(CDlgNetDisk::kBtnShare));
  // On its way up: selected, nothing to share yet.
  const FileItemRecord going = Uploading(At(L"made.txt"), 10);
  Known(going);
  binding->AddPendingPath(At(L"made.txt"));
  desk::testing::Listing first(root, {going});
  engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof first.record, &first.record);
  ASSERT_TRUE(PumpUntil([&] { return dlg->List().GetSelectedItems(true).size() == 1; }));
  for (int i = 0; i < 3; ++i) PumpOnce();
  EXPECT_FALSE(enabled(CDlgNetDisk::kBtnShare));
  // In the cloud now: the same row, still selected, settles.
  const FileItemRecord made = Item(At(L"made.txt"));
  Known(made);
  desk::testing::Listing settled(root, {made});
  engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof settled.record, &settled.record);
  EXPECT_TRUE(PumpUntil([&] { return enabled(CDlgNetDisk::kBtnShare); }));
  EXPECT_TRUE(enabled(CDlgNetDisk::kBtnDownload));
  EXPECT_EQ(dlg->List().GetSelectedItems(true).size(), 1u);
}

// The sort button's menu ticks the list's order, and its entries sort: by a key, then the
// other way; the location entry shows only where the location column does.
TEST_F(NetDiskCommandTest, TheSortMenuTicksTheListsOrderAndItsEntriesSort) {
  ListRoot({Item(At(L"a.txt")), Item(At(L"b.txt"))});
  auto open = [&] { return OpenMenuOf(CDlgNetDisk::kBtnSort); };
  auto choose = [&](const std::vector<CUISubMenu*>& items, int id) {
    CUIMenuButton* menu = dlg->MenuButton();
    ASSERT_NE(Entry(items, id), nullptr) << id;
    menu->SetChosenIndex(menu->IndexOf(Entry(items, id)));
    menu->CloseMenu();
  };
  std::vector<CUISubMenu*> items = open();
  EXPECT_EQ(Entry(items, 1064), nullptr);  // no location column in a folder
  choose(items, 1063);
  ASSERT_TRUE(PumpUntil([&] { return dlg->List().GetSortKey() == 3; }));
  EXPECT_FALSE(dlg->List().IsSortDescending());
  items = open();
  EXPECT_EQ(Ticked(items), (std::vector<int>{1063, 1065}));
  choose(items, 1066);
  ASSERT_TRUE(PumpUntil([&] { return dlg->List().IsSortDescending() != 0; }));
  EXPECT_EQ(dlg->List().GetSortKey(), 3);
  items = open();
  EXPECT_EQ(Ticked(items), (std::vector<int>{1063, 1066}));
  dlg->MenuButton()->CloseMenu();

  dlg->ShowFolder(desk::GetCategoryRootPath(L"?music"));
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == desk::GetCategoryRootPath(L"?music"); }));
  items = open();
  EXPECT_NE(Entry(items, 1064), nullptr);
  dlg->MenuButton()->CloseMenu();
}

// The view button's menu names the icon sizes in the skin's words, ticks the list's size,
// and its entries switch the list to theirs.
TEST_F(NetDiskCommandTest, TheViewMenuTicksTheListsIconSizeAndItsEntriesSwitchIt) {
  ListRoot({Item(At(L"a.txt"))});
  auto open = [&] { return OpenMenuOf(CDlgNetDisk::kBtnView); };
  std::vector<CUISubMenu*> items = open();
  std::vector<std::pair<int, std::wstring>> offered;
  for (CUISubMenu* e : items) offered.emplace_back(e->GetId(), e->GetText().GetData());
  EXPECT_EQ(offered, (std::vector<std::pair<int, std::wstring>>{
                         {1059, L"超大图标"}, {1058, L"大图标"}, {1057, L"中等图标"}, {1056, L"详细信息"}}));
  EXPECT_EQ(Ticked(items), std::vector<int>{1057});  // 48 pixels at first
  const struct {
    int id, size;
  } choices[] = {{1056, 16}, {1059, 256}, {1058, 96}, {1057, 48}};
  for (const auto& c : choices) {
    CUIMenuButton* menu = dlg->MenuButton();
    ASSERT_NE(Entry(items, c.id), nullptr) << c.id;
    menu->SetChosenIndex(menu->IndexOf(Entry(items, c.id)));
    menu->CloseMenu();
    ASSERT_TRUE(PumpUntil([&] { return dlg->IconSize() == c.size; })) << c.id;
    items = open();
    EXPECT_EQ(Ticked(items), std::vector<int>{c.id});
  }
  dlg->MenuButton()->CloseMenu();
}

// The recycle bin and the category root show their own empty states instead of the list:
// the recycle bin's picture with the entry to its page (while the application has web
// links), the category root's picture and a button per category, which lists that category.
TEST_F(NetDiskCommandTest, TheRecycleBinAndTheCategoryRootShowTheirEmptyStates) {
  ListRoot({Item(At(L"a.txt"))});
  auto visible = [&](int id) { return dlg->GetControl(id) != nullptr && dlg->GetControl(id)->IsVisible(); };
  auto listShown = [&] { return IsWindowVisible(dlg->List().GetSafeHwnd()) != FALSE; };
  ASSERT_TRUE(listShown());
  auto categoryState = [&](bool shown) {
    for (int id : {CDlgNetDisk::kCategoryInfo, CDlgNetDisk::kCategoryLine}) EXPECT_EQ(visible(id), shown) << id;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(visible(CDlgNetDisk::kCategoryFirst + i), shown) << i;
      EXPECT_EQ(visible(CDlgNetDisk::kCategoryTextFirst + i), shown) << i;
    }
  };

  dlg->ShowFolder(desk::kRecycleBinName);
  ASSERT_TRUE(PumpUntil([&] { return !listShown(); }));
  EXPECT_TRUE(visible(CDlgNetDisk::kGuideCover));
  EXPECT_FALSE(visible(CDlgNetDisk::kRecycleEntry));  // no web pages to open
  EXPECT_FALSE(visible(CDlgNetDisk::kGuidePlay));
  categoryState(false);
  viewHost.webLinks = true;
  dlg->ShowFolder(desk::kRecycleBinName);
  ASSERT_TRUE(PumpUntil([&] { return visible(CDlgNetDisk::kRecycleEntry); }));
  const RECT entry = dlg->GetControl(CDlgNetDisk::kRecycleEntry)->GetPos();
  EXPECT_EQ(entry.right - entry.left, 150);
  EXPECT_EQ(entry.bottom - entry.top, 42);
  dlgtest::Click(*dlg, CDlgNetDisk::kRecycleEntry);
  EXPECT_EQ(viewHost.webLinksOpened, std::vector<std::wstring>{L"recycle"});

  dlg->ShowFolder(desk::kCategoryRootName);
  ASSERT_TRUE(PumpUntil([&] { return visible(CDlgNetDisk::kCategoryInfo); }));
  EXPECT_FALSE(listShown());
  EXPECT_FALSE(visible(CDlgNetDisk::kGuideCover));
  EXPECT_FALSE(visible(CDlgNetDisk::kRecycleEntry));
  categoryState(true);
  // The buttons stand side by side, 157 pixels apart.
  const RECT first = dlg->GetControl(CDlgNetDisk::kCategoryFirst)->GetPos();
  const RECT second = dlg->GetControl(CDlgNetDisk::kCategoryFirst + 1)->GetPos();
  EXPECT_EQ(second.left - first.left, 157);
  EXPECT_EQ(first.right - first.left, 107);
  const std::wstring pictures = binding->GetCategoryFolders().at(1);
  dlgtest::Click(*dlg, CDlgNetDisk::kCategoryFirst + 1);
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == pictures && listShown(); }));
  categoryState(false);

  Show(root);
  ASSERT_TRUE(PumpUntil([&] { return listShown(); }));
  EXPECT_FALSE(visible(CDlgNetDisk::kGuideCover));
  EXPECT_FALSE(visible(CDlgNetDisk::kRecycleEntry));
}

// The detail list at 16 pixels, icons otherwise; the rows' buttons, progress pictures and
// marks, and the view button's icon, follow the icon size.
TEST_F(NetDiskCommandTest, TheRowPicturesFollowTheIconSize) {
  ListRoot({Item(At(L"a.txt"))});
  auto slot = [&](int id) { return dlg->List().GetSkinImage(id); };
  auto viewIcon = [&] { return static_cast<CUIButton*>(dlg->GetControl(CDlgNetDisk::kBtnView))->GetIcon().pImage; };
  ASSERT_EQ(dlg->IconSize(), 48);
  EXPECT_EQ(dlg->List().GetDisplayMode(), 0);  // icons
  for (int id : {kSlotCancelBadge, kSlotRemoveBadge, kSlotProgress, kSlotUploadButton})
    EXPECT_NE(slot(id).pImage, nullptr) << id;
  EXPECT_EQ(slot(kSlotCancelBadge).nFrameCount, 4);
  EXPECT_EQ(slot(kSlotProgress).nFrameCount, 2);
  EXPECT_EQ(slot(kSlotProgress).rcStyleBox.left, 4);
  EXPECT_EQ(slot(kSlotProgress).rcStyleBox.right, 4);

  Command(kFileMenuViewDetail);
  ASSERT_EQ(dlg->IconSize(), 16);
  EXPECT_EQ(dlg->List().GetDisplayMode(), 1);  // the detail list
  EXPECT_EQ(dlg->List().GetOverlayIcon(7), nullptr);  // no video mark in it
  Gdiplus::Image* const share16 = dlg->List().GetOverlayIcon(6);
  EXPECT_NE(share16, nullptr);  // the share mark of the detail list
  EXPECT_EQ(slot(kSlotProgress).rcStyleBox.left, 0);  // the detail list's bar has no edges
  EXPECT_NE(viewIcon(), nullptr);                     // the list picture on the view button
  Gdiplus::Image* const progress = slot(kSlotProgress).pImage;
  Gdiplus::Image* const icon = viewIcon();

  // 96 pixels: the pictures of that size replace those of the detail list.
  Command(kFileMenuViewLarge);
  ASSERT_EQ(dlg->IconSize(), 96);
  EXPECT_EQ(dlg->List().GetDisplayMode(), 0);
  EXPECT_NE(dlg->List().GetOverlayIcon(7), nullptr);  // the skin's video mark of 96 pixels
  EXPECT_NE(dlg->List().GetOverlayIcon(6), nullptr);
  EXPECT_NE(dlg->List().GetOverlayIcon(6), share16);  // the share mark of 96 pixels
  EXPECT_NE(slot(kSlotProgress).pImage, progress);
  EXPECT_EQ(slot(kSlotProgress).rcStyleBox.left, 7);
  EXPECT_NE(viewIcon(), nullptr);
  EXPECT_NE(viewIcon(), icon);
  // Other sizes, or unequal sides, change nothing.
  for (const auto& [w, h] : {std::pair{32, 32}, std::pair{16, 48}, std::pair{0, 0}}) {
    dlg->SetIconSizeAndLayout(w, h, 1);
    int width = 0, height = 0;
    dlg->List().GetIconSize(&width, &height);
    EXPECT_EQ(width, 96) << w << "x" << h;
    EXPECT_EQ(height, 96) << w << "x" << h;
    EXPECT_EQ(dlg->List().GetDisplayMode(), 0);
  }
  EXPECT_EQ(slot(kSlotProgress).rcStyleBox.left, 7);
  // A size set directly is the view's size from then on: its pictures, and the view menu's tick.
  dlg->SetIconSizeAndLayout(256, 256, 1);
  EXPECT_EQ(dlg->IconSize(), 256);
  EXPECT_EQ(slot(kSlotProgress).rcStyleBox.left, 14);
  EXPECT_EQ(Ticked(OpenMenuOf(CDlgNetDisk::kBtnView)), std::vector<int>{1059});
  dlg->MenuButton()->CloseMenu();
}

TEST_F(NetDiskCommandTest, SortingTwiceByOneColumnFlipsItAndDateStartsNewestFirst) {
  ListRoot({Item(At(L"a.txt"))});
  Command(kFileMenuSortDate);
  EXPECT_EQ(dlg->List().GetSortKey(), 1);
  EXPECT_TRUE(dlg->List().IsSortDescending());
  Command(kFileMenuSortName);
  EXPECT_EQ(dlg->List().GetSortKey(), 0);
  EXPECT_FALSE(dlg->List().IsSortDescending());
  Command(kFileMenuSortName);
  EXPECT_TRUE(dlg->List().IsSortDescending());
}

TEST_F(NetDiskCommandTest, CopyCutAndPasteGoThroughTheClipboard) {
  FileItemRecord a = Item(At(L"a.txt")), sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  for (const auto& r : {a, sub}) Known(r);
  ListRoot({a, sub});
  Select({At(L"a.txt")});
  Command(kFileMenuCopy);
  std::wstring source;
  ASSERT_TRUE(HasOwnClipboardData(source));
  EXPECT_EQ(dlg->ClipboardMode(), 1);
  Command(kFileMenuPaste);  // a copy into its own folder makes a copy there
  ASSERT_EQ(copyHost.copies.size(), 1u);
  EXPECT_EQ(copyHost.copies[0].mode, 1);
  EXPECT_EQ(copyHost.copies[0].sources, std::vector<std::wstring>{At(L"a.txt")});
  EXPECT_EQ(copyHost.copies[0].target, root);

  // Another view's own data on the clipboard is pasted as the clipboard gives it.
  {
    const std::wstring other = At(L"other.txt");
    IDataObject* own = win::NewDataObject();
    FORMATETC fo{};
    SetFormatEtc(&fo, static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()), nullptr, DVASPECT_CONTENT, -1,
                 TYMED_HGLOBAL);
    STGMEDIUM mo{};
    mo.tymed = TYMED_HGLOBAL;
    mo.hGlobal = MakeOwnClipboardBlock(root, {other});
    ASSERT_EQ(own->SetData(&fo, &mo, TRUE), S_OK);
    ASSERT_EQ(OleSetClipboard(own), S_OK);
    own->Release();
    Command(kFileMenuPaste);  // this view's copy of a.txt is no longer on the clipboard
    ASSERT_EQ(copyHost.copies.size(), 2u);
    EXPECT_EQ(copyHost.copies[1].mode, 1);
    EXPECT_EQ(copyHost.copies[1].sources, std::vector<std::wstring>{other});
    copyHost.copies.pop_back();
  }

  Select({At(L"a.txt")});  // the copy window's start cleared the selection
  Command(kFileMenuCut);
  EXPECT_EQ(dlg->ClipboardMode(), 2);
  EXPECT_TRUE(IsClipboardCut(nullptr));
  Command(kFileMenuPaste);  // a cut pasted where it came from does nothing
  EXPECT_EQ(copyHost.copies.size(), 1u);
  Show(At(L"sub"));
  Command(kFileMenuPaste);
  ASSERT_EQ(copyHost.copies.size(), 2u);
  EXPECT_EQ(copyHost.copies[1].mode, 2);
  EXPECT_EQ(copyHost.copies[1].target, At(L"sub"));
  EXPECT_FALSE(HasOwnClipboardData(source));  // the clipboard is emptied after the move

  // Files of other programs are copied in.
  const std::wstring outside = temp.Path("outside.txt");
  std::ofstream(win::WideToUtf8(outside)) << "x";
  IDataObject* data = win::NewDataObject();
  FORMATETC fe{};
  STGMEDIUM m{};
  ASSERT_EQ(FillDataObjectWithFiles(&fe, &m, {outside}), S_OK);
  ASSERT_EQ(data->SetData(&fe, &m, TRUE), S_OK);
  ASSERT_EQ(OleSetClipboard(data), S_OK);
  data->Release();
  Command(kFileMenuPaste);
  ASSERT_EQ(copyHost.copies.size(), 3u);
  EXPECT_EQ(copyHost.copies[2].mode, 0);
  EXPECT_EQ(copyHost.copies[2].sources, std::vector<std::wstring>{outside});
  EXPECT_EQ(copyHost.copies[2].target, At(L"sub"));
}

// A copy or cut puts only the marker file on the shell's list (the rows need not be on disk):
// a file manager that pastes it into a local folder gets the rows downloaded there, found by
// the folder watch alone, while the client's own list still names the rows for its paste.
TEST_F(NetDiskCommandTest, ACopiedOrCutMarkerPastedIntoALocalFolderDownloadsTheRowsThere) {
  namespace fs = std::filesystem;
  FileItemRecord a = Item(At(L"a.txt")), sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  for (const auto& r : {a, sub}) Known(r);
  const std::wstring local = temp.Path("local");
  fs::create_directories(win::WideToUtf8(local));
  viewHost.markerFolders = {local};
  ListRoot({a, sub});
  const std::vector<std::wstring> rows{At(L"a.txt"), At(L"sub")};
  for (const int command : {kFileMenuCopy, kFileMenuCut}) {
    SCOPED_TRACE(command);
    Select(rows);
    Command(command);
    const std::wstring marker = EnsureClipboardMarkerFile();
    std::vector<std::wstring> shellFiles, ownFiles;
    PasteFilesFromClipboard(shellFiles, nullptr, false);
    GetClipboardFileList(ownFiles);
    EXPECT_EQ(shellFiles, std::vector<std::wstring>{marker});
    std::sort(ownFiles.begin(), ownFiles.end());
    EXPECT_EQ(ownFiles, rows);
    EXPECT_EQ(IsClipboardCut(nullptr), command == kFileMenuCut);
    ASSERT_TRUE(dlg->ListDragDrop()->IsShellWatching());

    // The file manager's paste: a copy of the marker, or for a cut the marker moved there.
    const std::wstring landed = local + L"/" + kClipboardMarkerName;
    if (command == kFileMenuCopy)
      fs::copy_file(win::WideToUtf8(marker), win::WideToUtf8(landed));
    else
      fs::rename(win::WideToUtf8(marker), win::WideToUtf8(landed));
    const size_t before = viewHost.copiedOut.size();
    ASSERT_TRUE(PumpUntil([&] { return viewHost.copiedOut.size() > before; }));
    std::vector<std::wstring> downloaded = viewHost.copiedOut.back().first;
    std::sort(downloaded.begin(), downloaded.end());  // in the rows' order, which the list sorts
    EXPECT_EQ(downloaded, rows);
    EXPECT_EQ(viewHost.copiedOut.back().second, local);
    EXPECT_FALSE(fs::exists(win::WideToUtf8(landed)));
    EXPECT_FALSE(dlg->ListDragDrop()->IsShellWatching());
  }
  EXPECT_TRUE(copyHost.copies.empty());  // nothing went into the cloud

  // The client's own paste takes the rows (never the marker) and ends the watch.
  Select({At(L"a.txt")});
  Command(kFileMenuCopy);
  ASSERT_TRUE(dlg->ListDragDrop()->IsShellWatching());
  Command(kFileMenuPaste);
  ASSERT_EQ(copyHost.copies.size(), 1u);
  EXPECT_EQ(copyHost.copies[0].sources, std::vector<std::wstring>{At(L"a.txt")});
  EXPECT_FALSE(dlg->ListDragDrop()->IsShellWatching());
  EXPECT_TRUE(dlg->ListDragDrop()->PendingItems().empty());
}

// ---- navigation ----

// The path bar shows the folder listed; back and forward walk its history (the buttons
// enabled only where there is a step), and a step to a folder the engine no longer knows is
// refused with the tip while the view stays where it was.
TEST_F(NetDiskCommandTest, BackAndForwardWalkThePathBarsHistoryAndUnknownFoldersAreRefused) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true),
                 deeper = Item(At(L"sub/deeper"), skyapi::kItemSynced, true);
  Known(sub);
  Known(deeper);
  ListRoot({sub});
  CUIFilePathCtrl* bar = dlg->PathBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetPath(), L"所有文件");
  Show(At(L"sub"));
  Show(At(L"sub/deeper"));
  EXPECT_EQ(bar->GetPath(), L"所有文件\\sub\\deeper");
  auto enabled = [&](int id) { return dlg->GetControl(id)->IsEnabled(); };
  auto step = [&](int button, const std::wstring& expected) {
    ASSERT_TRUE(enabled(button)) << button;
    const size_t before = engine->Count("ViewDirectory");
    dlgtest::Click(*dlg, button);
    ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > before; }));
    EXPECT_EQ(dlg->CurrentPath(), expected);
  };
  EXPECT_FALSE(enabled(CDlgNetDisk::kBtnForward));
  step(CDlgNetDisk::kBtnBack, At(L"sub"));
  step(CDlgNetDisk::kBtnBack, root);
  EXPECT_FALSE(enabled(CDlgNetDisk::kBtnBack));
  step(CDlgNetDisk::kBtnForward, At(L"sub"));
  EXPECT_EQ(bar->GetPath(), L"所有文件\\sub");

  engine->items.erase(At(L"sub/deeper"));
  const size_t before = engine->Count("ViewDirectory");
  dlgtest::Click(*dlg, CDlgNetDisk::kBtnForward);
  PumpOnce();
  ASSERT_FALSE(viewHost.tips.empty());
  EXPECT_EQ(viewHost.tips.back(), binding->GetDisplayPath(At(L"sub/deeper")) + L" 是一个无效的路径。");
  EXPECT_EQ(engine->Count("ViewDirectory"), before);
  EXPECT_EQ(dlg->CurrentPath(), At(L"sub"));
  EXPECT_EQ(bar->GetPath(), L"所有文件\\sub");
  EXPECT_FALSE(enabled(CDlgNetDisk::kBtnForward));  // the refused step is gone from the history

  // A segment's arrow offers the folders the engine lists in it (folders only).
  FileItemRecord other = Item(At(L"other"), skyapi::kItemSynced, true), loose = Item(At(L"loose.txt"));
  Known(other);
  Known(loose);
  Gdiplus::Bitmap arrowPicture(12, 20);  // the skin's arrows, which the test skin lacks
  TUIImageInfo arrowImage;
  arrowImage.pImage = &arrowPicture;
  bar->SetArrowImage(arrowImage);
  bar->SetDownArrowImage(arrowImage);
  bar->LayoutParts();
  ASSERT_FALSE(bar->GetSegments().empty());
  const RECT arrow = bar->GetSegments()[0].rcArrow;
  TEventUI press;
  press.Type = EventButtonDown;
  press.pSender = bar;
  press.ptMouse = POINT{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2};
  ASSERT_GT(arrow.right, arrow.left);
  bar->DoEvent(press);
  EXPECT_EQ(bar->GetDropKind(), CUIFilePathCtrl::kSegmentArrow);
  EXPECT_EQ(bar->GetDropDownFolder(), L"所有文件\\");
  std::vector<std::wstring> offered;
  for (int i = 0; i < bar->GetCount(); ++i) offered.emplace_back(bar->GetItemAt(i)->GetText().GetData());
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::wstring>{L"other", L"sub"}));
  bar->OnDropDownClosed();
  bar->SetArrowImage(TUIImageInfo{});  // the picture goes with this scope
  bar->SetDownArrowImage(TUIImageInfo{});

  // A known file typed into the bar is opened, and the bar stays.
  EXPECT_FALSE(dlg->CheckPathBarPath(At(L"a.txt")));  // unknown
  FileItemRecord file = Item(At(L"sub/f.txt"));
  Known(file);
  EXPECT_FALSE(dlg->CheckPathBarPath(At(L"sub/f.txt")));
  EXPECT_EQ(viewHost.opened.back(), At(L"sub/f.txt"));
  EXPECT_TRUE(dlg->CheckPathBarPath(desk::GetCategoryRootPath(L"?music")));
  EXPECT_EQ(dlg->PathFromBarText(dlg->PathBarText(desk::GetCategoryRootPath(L"?music"))),
            desk::GetCategoryRootPath(L"?music"));
}

// The application asks to show an item: a file in its folder with its row selected once
// listed, a folder itself; items the engine does not know, and a file asked to be shown as
// a folder, are not navigated to.
TEST_F(NetDiskCommandTest, NavigatePathShowsAnItemInItsFolderOrAFolderItself) {
  engine->Know(root, skyapi::kItemSynced, true);
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true), b = Item(At(L"sub/b.txt"));
  Known(sub);
  Known(b);
  ListRoot({sub});
  auto navigate = [&](const std::wstring& path, LPARAM itself) {
    return SendMessageW(dlg->GetHWND(), WM_NAVIGATE_PATH, NetDiskPath<WM_NAVIGATE_PATH>::Hand(path), itself);
  };
  EXPECT_EQ(navigate(At(L"nowhere.txt"), 0), 0);
  EXPECT_EQ(navigate(At(L"sub/b.txt"), 1), 0);
  EXPECT_EQ(SendMessageW(dlg->GetHWND(), WM_NAVIGATE_PATH, 0, 0), 0);
  // Numbers the view did not hand out: made up, the address of a real path of this process,
  // and a path handed out for another message of the view.
  const std::wstring known = At(L"sub");
  const std::uintptr_t otherMessage = NetDiskPath<WM_LIST_REFRESH>::Hand(known);
  for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(known.c_str()), WPARAM{otherMessage}})
    EXPECT_EQ(SendMessageW(dlg->GetHWND(), WM_NAVIGATE_PATH, forged, 1), 0);
  EXPECT_NE(NetDiskPath<WM_LIST_REFRESH>::Take(otherMessage), nullptr);
  PumpOnce();
  EXPECT_EQ(dlg->CurrentPath(), root);

  const size_t before = engine->Count("ViewDirectory");
  EXPECT_EQ(navigate(At(L"sub/b.txt"), 0), 1);
  ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > before; }));
  EXPECT_EQ(dlg->CurrentPath(), At(L"sub"));
  Listing l(At(L"sub"), {b});
  Deliver(l);
  ASSERT_TRUE(PumpUntil([&] { return dlg->SelectedPaths() == std::vector<std::wstring>{At(L"sub/b.txt")}; }));

  EXPECT_EQ(navigate(root, 1), 1);
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == root; }));
}

// The search box: its text, without the characters it refuses, searches the cloud space
// when the box lets the focus go; an empty text goes back to the folder shown before, or to
// the disk root when the engine no longer knows that folder.
TEST_F(NetDiskCommandTest, SearchesShowTheResultAndAnEmptyTextGoesBackWhereTheSearchBegan) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  ListRoot({sub});
  Show(At(L"sub"));
  auto* box = dynamic_cast<CUISearchCtrl*>(dlg->GetControl(CDlgNetDisk::kSearchBox));
  ASSERT_NE(box, nullptr);
  auto search = [&](const wchar_t* text) {
    box->SetText(text);
    TNotifyUI left;
    left.Type = NotifyKillFocus;
    left.pSender = box;
    dlg->Notify(left);
  };
  const std::wstring result = L"\"报 告\"的搜索结果";
  search(L"  报/ 告\"|  ");  // separators and quotes dropped, blanks trimmed
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == result; }));
  ASSERT_TRUE(PumpUntil([&] { auto v = engine->Last("ViewCategory"); return v && v->a == L"报 告"; }));  // the engine searches the words
  EXPECT_EQ(dlg->PreSearchFolder(), At(L"sub"));
  search(L"文档");  // a second search keeps where the first began
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == L"\"文档\"的搜索结果"; }));
  search(L"");
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == At(L"sub"); }));
  EXPECT_TRUE(dlg->PreSearchFolder().empty());

  search(L"x");
  ASSERT_TRUE(PumpUntil([&] { return desk::IsSearchResultPath(dlg->CurrentPath()); }));
  engine->items.erase(At(L"sub"));
  search(L" ");
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == root; }));
}

// The tree's item of a name among the top level and the category's children.
CUITreeElement* TreeEntry(CUITree& tree, const std::wstring& name) {
  for (CUITreeElement* top = tree.GetFirstItem(); top != nullptr; top = tree.GetNextSibling(top, true)) {
    if (std::wstring(top->GetName().GetData()) == name) return top;
    for (CUITreeElement* c = tree.GetFirstChild(top); c != nullptr; c = tree.GetNextSibling(c, true))
      if (std::wstring(c->GetName().GetData()) == name) return c;
  }
  return nullptr;
}

std::vector<std::wstring> ChildNames(CUITree& tree, CUITreeElement* parent) {
  std::vector<std::wstring> names;
  for (CUITreeElement* c = parent != nullptr ? tree.GetFirstChild(parent) : tree.GetFirstItem(); c != nullptr;
       c = tree.GetNextSibling(c, true))
    names.emplace_back(c->GetName().GetData());
  return names;
}

// The left tree: its fixed entries in their order, the disk root's folders under "所有文件"
// (a branch loaded when navigation walks it), the item of the folder shown selected, and a
// chosen entry listing its place (the main window's own places are not listed here).
TEST_F(NetDiskCommandTest, TheLeftTreeFollowsNavigationAndListsTheChosenEntry) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true),
                 deeper = Item(At(L"sub/deeper"), skyapi::kItemSynced, true), file = Item(At(L"sub/f.txt"));
  for (const auto& r : {sub, deeper, file}) Known(r);
  ListRoot({sub});
  CUITree* tree = dlg->FolderTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(ChildNames(*tree, nullptr),
            (std::vector<std::wstring>{L"?category", L"|4", L"?myshare", L"?browser", L"|1", L"?safebox", L"?recycle",
                                       L"|2", L"?history", L"|3", L"*"}));
  EXPECT_EQ(ChildNames(*tree, TreeEntry(*tree, L"?category")),
            (std::vector<std::wstring>{L"?document", L"?picture", L"?music", L"?video"}));
  EXPECT_EQ(dlg->GetTreeItemPath(tree->GetSelectedItem()), root);
  EXPECT_TRUE(TreeEntry(*tree, L"?category")->IsExpanded());
  // The disk root's listing brings its folders into the tree, "*" open.
  EXPECT_EQ(ChildNames(*tree, TreeEntry(*tree, L"*")).size(), 1u);
  EXPECT_TRUE(TreeEntry(*tree, L"*")->IsExpanded());

  Show(At(L"sub/deeper"));
  ASSERT_NE(tree->GetSelectedItem(), nullptr);
  EXPECT_EQ(dlg->GetTreeItemPath(tree->GetSelectedItem()), At(L"sub/deeper"));
  EXPECT_EQ(ChildNames(*tree, TreeEntry(*tree, L"*")).size(), 1u);  // folders only: sub
  EXPECT_EQ(dlg->BuildLeftTree(), 0);  // filled already: unchanged
  EXPECT_EQ(ChildNames(*tree, nullptr).size(), 11u);

  auto choose = [&](const std::wstring& name, const std::wstring& expected) {
    CUITreeElement* item = TreeEntry(*tree, name);
    ASSERT_NE(item, nullptr) << win::WideToUtf8(name);
    item->Select(true, true);
    PumpOnce();
    EXPECT_EQ(dlg->CurrentPath(), expected) << win::WideToUtf8(name);
  };
  choose(L"?recycle", desk::kRecycleBinName);
  choose(L"?document", desk::GetCategoryRootPath(L"?document"));
  EXPECT_EQ(dlg->PathBar()->GetPath(), L"资料分类\\文档");
  // The main window's places: one it shows is handed to it, the others are greyed.
  choose(L"?myshare", desk::GetCategoryRootPath(L"?document"));
  EXPECT_EQ(viewHost.placesOpened, std::vector<std::wstring>{L"?myshare"});
  EXPECT_TRUE(TreeEntry(*tree, L"?myshare")->IsEnabled());
  EXPECT_FALSE(TreeEntry(*tree, L"?safebox")->IsEnabled());
  EXPECT_FALSE(TreeEntry(*tree, L"?history")->IsEnabled());
  choose(L"*", root);
  // A folder item: found below "*" by walking the tree.
  Show(At(L"sub"));
  CUITreeElement* subItem = tree->GetSelectedItem();
  ASSERT_NE(subItem, nullptr);
  choose(L"*", root);
  subItem->Select(true, true);
  PumpOnce();
  EXPECT_EQ(dlg->CurrentPath(), At(L"sub"));
}

// "移动到": the picker over the engine's folders without the moved ones, opening where the
// last move went; the chosen folder gets the items as a cloud move through the binding.
TEST_F(NetDiskCommandTest, MoveToPicksAFolderInTheCloudPickerAndMovesTheSelectionThere) {
  engine->Know(root, skyapi::kItemSynced, true).subFolderCount = 3;
  FileItemRecord a = Item(At(L"a.txt")), moved = Item(At(L"Moved"), skyapi::kItemSynced, true),
                 target = Item(At(L"target"), skyapi::kItemSynced, true),
                 quoted = Item(At(L"say \"hi\" | it's"), skyapi::kItemSynced, true),
                 unknown = Item(At(L"unknown.txt"));
  for (const auto& r : {a, moved, target, quoted}) Known(r);
  ListRoot({a, moved, target, quoted, unknown});

  // Picks `folder` as a user does: a click on its label, then OK.
  std::vector<std::wstring> shown;
  HTREEITEM openedAt = nullptr;
  std::wstring title;
  auto choose = [&](const std::wstring& folder) {
    viewHost.pick = [&, folder](CDlgCloudDir& d) {
      title = d.GetTitle();
      openedAt = TreeView_GetSelection(d.GetTree());
      shown.clear();
      for (HTREEITEM i = TreeView_GetChild(d.GetTree(), d.GetRootItem()); i != nullptr;
           i = TreeView_GetNextSibling(d.GetTree(), i))
        shown.push_back(d.PathOf(i));
      HTREEITEM item = folder == root ? d.GetRootItem() : d.FindItem(folder);
      if (item == nullptr) return IDCANCEL;
      RECT label{};
      TreeView_GetItemRect(d.GetTree(), item, &label, TRUE);
      SendMessageW(d.GetTree(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(label.left + 2, label.top + 2));
      SendMessageW(d.GetTree(), WM_LBUTTONUP, 0, MAKELPARAM(label.left + 2, label.top + 2));
      dlgtest::Click(d, CDlgCloudDirBase::kOk);
      dlgtest::PumpUntilGone(d.GetHWND());
      return d.GetResult();
    };
  };

  // A row the engine has no record of is not moved; with nothing else selected no picker.
  Select({At(L"unknown.txt")});
  Command(kFileMenuMoveTo);
  EXPECT_EQ(viewHost.pickers, 0);

  Select({At(L"a.txt"), At(L"Moved"), At(L"unknown.txt")});
  choose(At(L"target"));
  Command(kFileMenuMoveTo);
  ASSERT_EQ(viewHost.pickers, 1);
  EXPECT_EQ(title, L"请选移动到的文件夹：");
  EXPECT_EQ(openedAt, nullptr);  // no move yet: nothing selected
  EXPECT_EQ(shown, (std::vector<std::wstring>{At(L"say \"hi\" | it's"), At(L"target")}));  // "Moved" left out
  ASSERT_EQ(copyHost.copies.size(), 1u);
  EXPECT_EQ(copyHost.copies[0].mode, 2);
  std::vector<std::wstring> sources = copyHost.copies[0].sources;  // in row order, which the sort may not have set yet
  std::sort(sources.begin(), sources.end());
  EXPECT_EQ(sources, (std::vector<std::wstring>{At(L"Moved"), At(L"a.txt")}));
  EXPECT_EQ(copyHost.copies[0].target, At(L"target"));
  EXPECT_EQ(dlg->LastMoveTarget(), At(L"target"));

  // The next picker opens at the last target; a name with quotes and "|" goes as it stands.
  Select({At(L"a.txt")});
  HTREEITEM targetItem = nullptr;
  choose(At(L"say \"hi\" | it's"));
  auto pickQuoted = viewHost.pick;
  viewHost.pick = [&](CDlgCloudDir& d) {
    targetItem = d.FindItem(At(L"target"));
    return pickQuoted(d);
  };
  Command(kFileMenuMoveTo);
  EXPECT_NE(openedAt, nullptr);
  EXPECT_EQ(openedAt, targetItem);
  ASSERT_EQ(copyHost.copies.size(), 2u);
  EXPECT_EQ(copyHost.copies[1].target, At(L"say \"hi\" | it's"));

  // The root may be chosen; it is the folder shown, so nothing moves. A cancel moves nothing
  // and keeps the last target.
  Select({At(L"a.txt")});
  choose(root);
  Command(kFileMenuMoveTo);
  EXPECT_EQ(copyHost.copies.size(), 2u);
  EXPECT_EQ(dlg->LastMoveTarget(), root);
  viewHost.pick = [](CDlgCloudDir& d) {
    dlgtest::Click(d, CDlgCloudDirBase::kCancel);
    dlgtest::PumpUntilGone(d.GetHWND());
    return d.GetResult();
  };
  Command(kFileMenuMoveTo);
  EXPECT_EQ(viewHost.pickers, 4);
  EXPECT_EQ(copyHost.copies.size(), 2u);
  EXPECT_EQ(dlg->LastMoveTarget(), root);
}

// The upload picker offers a category's own patterns (and no folders) in a category and
// every file elsewhere; the choice is copied in through the binding; the category root
// takes nothing.
TEST_F(NetDiskCommandTest, TheUploadPickerOffersTheFoldersPatternsAndCopiesTheChoiceIn) {
  const std::wstring photo = temp.Path("photo.jpg");
  std::ofstream(win::WideToUtf8(photo)) << "jpg";
  viewHost.uploadChoice = {photo};
  ListRoot({});
  Command(kFileMenuUpload);
  ASSERT_TRUE(PumpUntil([&] { return !copyHost.copies.empty(); }));
  EXPECT_EQ(viewHost.uploadOffers.back(), (std::pair<std::wstring, int>{L"所有文件(*.*)|*.*||", 0}));
  EXPECT_EQ(copyHost.copies[0].mode, 0);
  EXPECT_EQ(copyHost.copies[0].sources, std::vector<std::wstring>{photo});
  EXPECT_EQ(copyHost.copies[0].target, root);
  // Shell namespace items ("::" names) have no counterpart here: left out of the copy, and a
  // choice of nothing else copies nothing.
  viewHost.uploadChoice = {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{21EC2020}\\Phone\\x.jpg", photo};
  Command(kFileMenuUpload);
  ASSERT_TRUE(PumpUntil([&] { return copyHost.copies.size() == 2; }));
  EXPECT_EQ(copyHost.copies[1].sources, std::vector<std::wstring>{photo});
  viewHost.uploadChoice = {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"};
  Command(kFileMenuUpload);
  ASSERT_TRUE(PumpUntil([&] { return viewHost.uploadOffers.size() == 3; }));
  PumpOnce();
  EXPECT_EQ(copyHost.copies.size(), 2u);

  const std::wstring pictures = binding->GetCategoryFolders().at(1);
  dlg->ShowFolder(pictures);
  ASSERT_TRUE(PumpUntil([&] { return binding->GetViewPath() == pictures; }));
  Command(kFileMenuUpload);
  ASSERT_TRUE(PumpUntil([&] { return viewHost.uploadOffers.size() == 4; }));
  EXPECT_EQ(viewHost.uploadOffers.back(),
            (std::pair<std::wstring, int>{L"所有图片|" + binding->GetCategoryFilter(&pictures) + L"||", 1}));

  const size_t copies = copyHost.copies.size();
  const std::wstring categories = desk::GetCategoryRootPath(L"?category");
  dlg->ShowFolder(categories);
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == categories; }));
  Command(kFileMenuUpload);
  EXPECT_TRUE(PumpUntil([&] { return viewHost.uploadOffers.size() == 5; }));  // offered, then refused
  PumpOnce();
  EXPECT_EQ(copyHost.copies.size(), copies);
}

// The copy notices: each carried entry directly in the disk root is noted (a cancelled one
// too), a recorded temporary export is deleted, a user's file is not; 3 s after the end of
// the copy (on the test clock) the notice shows only for a save from outside with the main
// window not in front.
TEST_F(NetDiskCommandTest, CarriedEntriesInTheRootMakeTheSavedNoticeThreeSecondsAfterTheEnd) {
  ListRoot({});
  const std::wstring exported = temp.Path("export.txt"), users = temp.Path("mine.txt");
  for (const auto& f : {exported, users}) std::ofstream(win::WideToUtf8(f)) << "x";
  viewHost.exports = {exported};
  // Numbers no worker handed out, made up or the address of a real entry of this process,
  // note nothing and delete no export.
  FileOperateItem real;
  real.targetFolder = root;
  real.name = L"export";
  real.extension = L".txt";
  real.source = exported;
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&real)})
    SendMessageW(dlg->GetHWND(), WM_FILEOP_ITEM_DONE, 0, forged);
  EXPECT_TRUE(dlg->SavedPaths().empty());
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(exported)));
  const struct {
    std::wstring folder, name, extension, source;
    int cancelled;
  } carried[] = {{root, L"export", L".txt", exported, 0},
                 {At(L"sub"), L"deep", L".txt", users, 0},
                 {root, L"mine", L".txt", users, 1},
                 {root, L"folder", L"", L"", 0}};
  for (const auto& c : carried) {
    FileOperateItem item;
    item.targetFolder = c.folder;
    item.name = c.name;
    item.extension = c.extension;
    item.isFolder = c.extension.empty() ? 1 : 0;
    item.source = c.source;
    SendMessageW(dlg->GetHWND(), WM_FILEOP_ITEM_DONE, c.cancelled, HandedFileOperateItem(item).Number());
  }
  SendMessageW(dlg->GetHWND(), WM_FILEOP_ITEM_DONE, 0, 0);  // no item: nothing
  EXPECT_EQ(dlg->SavedPaths(), (std::vector<std::wstring>{At(L"export.txt"), At(L"mine.txt"), At(L"folder")}));
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(exported)));
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(users)));

  win::ManualClock clock(GetTickCount64());
  auto finishAndWait = [&](ULONGLONG ms) {
    SendMessageW(dlg->GetHWND(), WM_FILEOP_FINISHED, 0, 0);
    clock.Advance(ms);
    for (int i = 0; i < 5; ++i) PumpOnce();
  };
  // Without a save from outside the paths wait for the next notice.
  finishAndWait(3000);
  EXPECT_TRUE(viewHost.balloons.empty());
  EXPECT_EQ(dlg->SavedPaths().size(), 3u);
  // With one, not before 3000 ms.
  viewHost.shellSave = true;
  finishAndWait(2990);
  EXPECT_TRUE(viewHost.balloons.empty());
  clock.Advance(10);
  for (int i = 0; i < 5; ++i) PumpOnce();
  ASSERT_EQ(viewHost.balloons.size(), 1u);
  EXPECT_EQ(viewHost.balloons[0], "您已经将 export.txt 等 3 个项目保存到Vexa云盘");
  EXPECT_FALSE(viewHost.shellSave);
  EXPECT_TRUE(dlg->SavedPaths().empty());
  // The main window in front: nothing shown, the paths dropped with the flag.
  FileOperateItem one;
  one.targetFolder = root;
  one.name = L"one";
  one.extension = L".txt";
  SendMessageW(dlg->GetHWND(), WM_FILEOP_ITEM_DONE, 0, HandedFileOperateItem(one).Number());
  EXPECT_EQ(dlg->ShowSavedTip(dlg->SavedPaths()), L"您已经将 one.txt 保存到Vexa云盘");
  viewHost.balloons.clear();
  viewHost.inFront = true;
  viewHost.shellSave = true;
  finishAndWait(3000);
  EXPECT_TRUE(viewHost.balloons.empty());
  EXPECT_FALSE(viewHost.shellSave);
  EXPECT_TRUE(dlg->SavedPaths().empty());
}

// The view's timers on the test clock: the loading text only for a listing still running
// after 500 ms, the selection notice 1000 ms after a listing ends, the cut rows marked
// 200 ms after the cut.
TEST_F(NetDiskCommandTest, TimersOnTheTestClockShowLoadingNoticeTheSelectionAndMarkCutRows) {
  FileItemRecord a = Item(At(L"a.txt")), b = Item(At(L"b.txt"));
  for (const auto& r : {a, b}) Known(r);
  ListRoot({a, b});
  // Installed once the binding's worker has delivered the update (its waits follow the clock).
  std::optional<win::ManualClock> clock;
  auto advance = [&](ULONGLONG ms) {
    clock->Advance(ms);
    for (int i = 0; i < 5; ++i) PumpOnce();
  };
  auto refresh = [&] {
    const size_t before = engine->Count("ViewDirectory");
    dlg->ShowFolder(root, true);
    ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > before; }));
  };

  // An update that ends within 500 ms: the rows stay, no loading text.
  refresh();
  Listing quick(root, {a, b});
  Deliver(quick);
  ASSERT_TRUE(PumpUntil([&] { return dlg->IsUpdateDone() && !dlg->IsRefreshing(); }));
  clock.emplace(GetTickCount64());
  advance(500);
  EXPECT_EQ(dlg->List().GetPlaceholderState(), 0);
  // 1000 ms after a listing's end the selection notice runs (the status texts are set); the
  // end is told again on the test clock, which restarts the timer.
  SendMessageW(dlg->GetHWND(), WM_NETDISK_UPDATE_ENDED, 2, 0);
  Select({At(L"a.txt")});
  for (int i = 0; i < 3; ++i) PumpOnce();
  viewHost.statusNames.clear();
  advance(999);
  EXPECT_TRUE(viewHost.statusNames.empty());
  advance(1);
  ASSERT_FALSE(viewHost.statusNames.empty());
  EXPECT_EQ(viewHost.statusNames.back(), L"a.txt");

  // A cut marks its rows 200 ms later.
  Select({At(L"b.txt")});
  Command(kFileMenuCut);
  ASSERT_EQ(dlg->ClipboardMode(), 2);
  EXPECT_FALSE(MarkedCut(At(L"b.txt")));
  advance(200);
  EXPECT_TRUE(MarkedCut(At(L"b.txt")));
  EXPECT_FALSE(MarkedCut(At(L"a.txt")));

  // An update still being delivered at 500 ms shows the text even over rows.
  refresh();
  dlg->OnItemUpdateBegin(2, root, 2);
  ASSERT_FALSE(dlg->IsUpdateDone());
  advance(499);
  EXPECT_EQ(dlg->List().GetPlaceholderState(), 0);
  advance(1);
  EXPECT_EQ(dlg->List().GetPlaceholderState(), 1);
  dlg->OnItemUpdateEnd(2, root, 2);
  PumpOnce();

}

// A drag from another program over the view as the desktop delivers it; the effect the drop
// took (IgnoreAction when refused).
Qt::DropAction DragAndDrop(HWND view, const QMimeData* mime, QPoint at) {
  QWidget* w = win::WidgetOf(view);
  if (w == nullptr) return Qt::IgnoreAction;
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

using shelltest::OwnItemsDataObject;

// Points over the list in the view's coordinates (drags reach the view's window, which
// hands them to the target under the cursor: the list's own while it is shown).
class NetDiskDropTest : public NetDiskCommandTest {
 protected:
  QPoint InView(QPoint inList) {
    RECT list{};
    GetWindowRect(dlg->List().GetSafeHwnd(), &list);
    MapWindowPoints(nullptr, dlg->GetHWND(), reinterpret_cast<POINT*>(&list), 2);
    return QPoint(list.left + inList.x(), list.top + inList.y());
  }
  // The centre of a row, once the list has sorted the rows and laid them out where they are
  // hit (it does so on its own time).
  QPoint RowCentre(const std::wstring& path) {
    RECT row{};
    EXPECT_TRUE(PumpUntil([&] {
      dlg->List().Lock();
      int column = -1;
      const bool placed =
          RowsSettled() && dlg->List().GetItemRect(Row(path), &row) &&
          dlg->List().HitTest(POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2}, &column) == Row(path);
      dlg->List().Unlock();
      return placed;
    }));
    return InView(QPoint((row.left + row.right) / 2, (row.top + row.bottom) / 2));
  }
  // Below the rows: the folder the list shows.
  QPoint Blank() {
    RECT rc{};
    GetClientRect(dlg->List().GetSafeHwnd(), &rc);
    return InView(QPoint(20, rc.bottom - 10));
  }
  HWND View() { return dlg->GetHWND(); }
};

TEST_F(NetDiskDropTest, FilesDroppedOnTheListAreCopiedIntoTheFolderUnderThePointer) {
  ASSERT_TRUE(dlg->IsDropTargetRegistered());
  ASSERT_NE(dlg->ListDragDrop(), nullptr);
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  FileItemRecord doc = Item(At(L"doc.txt"));
  Known(sub);
  Known(doc);
  ListRoot({sub, doc});
  const std::wstring outsideDoc = temp.Path("outside/a.doc"), pics = temp.Path("outside/pics");
  std::filesystem::create_directories(win::WideToUtf8(pics));
  { std::ofstream(win::WideToUtf8(outsideDoc)) << "x"; }
  QMimeData files;
  files.setUrls(
      {QUrl::fromLocalFile(QString::fromStdWString(outsideDoc)), QUrl::fromLocalFile(QString::fromStdWString(pics))});
  const QPoint onSub = RowCentre(At(L"sub")), onDoc = RowCentre(At(L"doc.txt"));

  // The list's own target: below the rows into the folder shown, over a folder row into that
  // folder (shown hot while the drag is over it), over a file row into the folder shown.
  EXPECT_EQ(DragAndDrop(View(), &files, Blank()), Qt::CopyAction);
  EXPECT_EQ(DragAndDrop(View(), &files, onSub), Qt::CopyAction);
  EXPECT_STREQ(dlg->ListDragDrop()->LastDropDescription().szMessage, L"复制到 %1");
  EXPECT_STREQ(dlg->ListDragDrop()->LastDropDescription().szInsert, L"sub");
  EXPECT_EQ(DragAndDrop(View(), &files, onDoc), Qt::CopyAction);
  ASSERT_EQ(copyHost.copies.size(), 3u);
  EXPECT_EQ(copyHost.copies[0].mode, 0);
  EXPECT_EQ(copyHost.copies[0].sources, (std::vector<std::wstring>{outsideDoc, pics}));
  EXPECT_EQ(copyHost.copies[0].target, root);
  EXPECT_EQ(copyHost.copies[1].target, At(L"sub"));
  EXPECT_EQ(copyHost.copies[2].target, root);

  // Text, a web link, and a point outside the list (the tool bar: the view's own target,
  // which takes only the hidden list's area), take nothing.
  QMimeData text, web;
  text.setText("hello");
  web.setUrls({QUrl("https://example.com/a.doc")});
  EXPECT_EQ(DragAndDrop(View(), &text, Blank()), Qt::IgnoreAction);
  EXPECT_EQ(DragAndDrop(View(), &web, Blank()), Qt::IgnoreAction);
  EXPECT_EQ(DragAndDrop(dlg->GetHWND(), &files, QPoint(20, 10)), Qt::IgnoreAction);
  EXPECT_EQ(copyHost.copies.size(), 3u);

  // The client's own items, as the list decides for the view: moved into another folder
  // (copied with Ctrl), never onto themselves nor back into their own folder.
  FileItemRecord other = Item(At(L"sub/b.txt"));
  Known(other);
  struct Case {
    std::wstring source;
    std::vector<std::wstring> paths;
    std::wstring folder;
    DWORD keys;
    DROPEFFECT effect;
  } cases[] = {{root + L"/", {At(L"sub")}, At(L"sub"), 0, DROPEFFECT_NONE},
               {root + L"/", {At(L"sub")}, At(L"sub/deeper"), 0, DROPEFFECT_NONE},
               {At(L"sub") + L"/", {At(L"sub/b.txt")}, At(L"sub"), 0, DROPEFFECT_NONE},
               {At(L"sub") + L"/", {At(L"sub/b.txt")}, root, 0, DROPEFFECT_MOVE},
               {At(L"sub") + L"/", {At(L"sub/b.txt")}, root, MK_CONTROL, DROPEFFECT_COPY}};
  for (const Case& c : cases) {
    COleDataObject data;
    data.Attach(OwnItemsDataObject(c.source, c.paths), TRUE);
    EXPECT_EQ(dlg->HandleDropOnList(&data, c.keys, c.folder, 0), c.effect) << win::WideToUtf8(c.folder);
    dlg->HandleDropOnList(nullptr, 0, L"", 0);  // the drag leaves
  }
  // A category folder takes no files.
  COleDataObject own;
  own.Attach(OwnItemsDataObject(At(L"sub") + L"/", {At(L"sub/b.txt")}), TRUE);
  EXPECT_EQ(dlg->HandleDropOnList(&own, 0, desk::GetCategoryRootPath(L"?document"), 0), DROPEFFECT_NONE);
  // A move taken by the view itself is a cloud move.
  EXPECT_EQ(dlg->TakeDrop(&own, root, DROPEFFECT_MOVE, {}, 0), 1);
  ASSERT_EQ(copyHost.copies.size(), 4u);
  EXPECT_EQ(copyHost.copies[3].mode, 2);
  EXPECT_EQ(copyHost.copies[3].target, root);
}

// A drag out of the view's list goes through the list's drag and drop: it carries only the
// marker file, the dragged rows wait for where it lands, and dropped on a folder row of the
// list they go into that folder.
TEST_F(NetDiskDropTest, ADragFromTheListCarriesTheMarkerAndADropOnAFolderRowGoesIntoIt) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  FileItemRecord doc = Item(At(L"doc.txt"));
  Known(sub);
  Known(doc);
  ListRoot({sub, doc});
  const QPoint onSub = RowCentre(At(L"sub"));
  // The drag's button, held below the rows as a user's is.
  const QPoint press = Blank();
  QWindow* window = win::WidgetOf(dlg->GetHWND())->windowHandle();
  ASSERT_NE(window, nullptr);
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, press);
  PumpOnce();
  Select({At(L"doc.txt")});

  std::vector<std::wstring> carried, pendingDuringDrag;
  Qt::DropAction dropped = Qt::IgnoreAction;
  std::string atDrop;
  win::SetDragRunner([&](const QMimeData& mime, DWORD) {
    for (const QUrl& url : mime.urls()) carried.push_back(win::Utf8ToWide(url.toLocalFile().toStdString()));
    dlg->ListDragDrop()->GetPendingDragPaths(pendingDuringDrag);
    // The list's own drag takes its first moments for a settle.
    win::ManualClock clock(GetTickCount64());
    clock.Advance(1000);
    // What the drop meets, said when it is refused.
    dlg->List().Lock();
    RECT subRect{};
    const int subRow = Row(At(L"sub"));
    const bool subPlaced = subRow >= 0 && dlg->List().GetItemRect(subRow, &subRect);
    const int rows = dlg->List().GetItemCount(1);
    const QPoint origin = InView(QPoint(0, 0));
    int column = -1;
    const int hit = dlg->List().HitTest(POINT{onSub.x() - origin.x(), onSub.y() - origin.y()}, &column);
    dlg->List().Unlock();
    atDrop = "shown " + win::WideToUtf8(dlg->CurrentPath()) + ", " + std::to_string(rows) + " rows, sub row " +
             std::to_string(subRow) +
             (subPlaced ? " at " + std::to_string(subRect.left) + ".." + std::to_string(subRect.right) + " x " +
                              std::to_string(subRect.top) + ".." + std::to_string(subRect.bottom)
                        : std::string(" not placed")) +
             ", row " + std::to_string(hit) + " under the pointer, refreshing " + std::to_string(dlg->IsRefreshing() ? 1 : 0);
    dropped = DragAndDrop(View(), &mime, onSub);
    return dropped == Qt::IgnoreAction ? DWORD{DROPEFFECT_NONE} : DWORD{DROPEFFECT_COPY};
  });
  // The drag runs its loop, so it starts without the list's lock; the row it is given only
  // names the drag's picture (read under the lock, the dragged rows are the selection).
  const int row = Row(At(L"doc.txt"));
  EXPECT_EQ(dlg->List().BeginDrag(row), 1);
  win::SetDragRunner(nullptr);
  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, press);

  EXPECT_EQ(carried, std::vector<std::wstring>{EnsureClipboardMarkerFile()});
  EXPECT_EQ(pendingDuringDrag, std::vector<std::wstring>{At(L"doc.txt")});
  EXPECT_NE(dropped, Qt::IgnoreAction) << atDrop << "; pointer at " << onSub.x() << ", " << onSub.y();
  // The dragged row (not the marker) moved into the folder under the pointer, in the cloud.
  ASSERT_EQ(copyHost.copies.size(), 1u);
  EXPECT_EQ(copyHost.copies[0].sources, std::vector<std::wstring>{At(L"doc.txt")});
  EXPECT_EQ(copyHost.copies[0].target, At(L"sub"));
  EXPECT_EQ(copyHost.copies[0].mode, 2);  // the client's own items: a cloud move
  EXPECT_STREQ(dlg->ListDragDrop()->LastDropDescription().szMessage, L"移动到 %1");
  EXPECT_STREQ(dlg->ListDragDrop()->LastDropDescription().szInsert, L"sub");
  EXPECT_TRUE(dlg->ListDragDrop()->PendingItems().empty());
  EXPECT_FALSE(dlg->ListDragDrop()->IsShellWatching());
}

// The path bar's segments take drops: local files go into the segment's folder, what a
// folder would not take (a web link) is refused there too.
TEST_F(NetDiskDropTest, FilesDroppedOnAPathBarSegmentGoIntoThatFolder) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  ListRoot({sub});
  Show(At(L"sub"));
  Listing l(At(L"sub"), {});
  Deliver(l);
  ASSERT_TRUE(PumpUntil([&] { return dlg->IsUpdateDone() && !dlg->IsRefreshing(); }));
  CUIFilePathCtrl* bar = dlg->PathBar();
  ASSERT_NE(bar, nullptr);
  bar->LayoutParts();
  ASSERT_EQ(bar->GetSegments().size(), 2u);
  auto centre = [&](size_t i) {
    const RECT r = bar->GetSegments()[i].rcText;
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  EXPECT_EQ(dlg->DropFolderAt(POINT{centre(1).x(), centre(1).y()}, true), At(L"sub"));
  const std::wstring outside = temp.Path("outside.txt");
  { std::ofstream(win::WideToUtf8(outside)) << "x"; }
  QMimeData files, web;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdWString(outside))});
  web.setUrls({QUrl("https://example.com/a.doc")});
  EXPECT_EQ(DragAndDrop(View(), &web, centre(0)), Qt::IgnoreAction);
  EXPECT_TRUE(copyHost.copies.empty());
  EXPECT_EQ(DragAndDrop(View(), &files, centre(0)), Qt::CopyAction);
  ASSERT_EQ(copyHost.copies.size(), 1u);
  EXPECT_EQ(copyHost.copies[0].mode, 0);
  EXPECT_EQ(copyHost.copies[0].sources, std::vector<std::wstring>{outside});
  EXPECT_EQ(copyHost.copies[0].target, root);
}

// The tree's items take drops: local files into a folder item, nothing on the category
// entry (a root of the client's own), and the recycle bin takes no local files.
TEST_F(NetDiskDropTest, FilesDroppedOnATreeFolderGoIntoItAndTheClientsRootsTakeNone) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  ListRoot({sub});
  Show(At(L"sub"));  // loads the branch of "*"
  CUITree* tree = dlg->FolderTree();
  ASSERT_NE(tree, nullptr);
  CUITreeElement* subItem = tree->GetSelectedItem();
  ASSERT_EQ(dlg->GetTreeItemPath(subItem), At(L"sub"));
  tree->Relayout();
  auto centre = [&](CUITreeElement* item) {
    const RECT r = item->GetRowRect();
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  const QPoint onSub = centre(subItem), onCategory = centre(TreeEntry(*tree, L"?category")),
               onRecycle = centre(TreeEntry(*tree, L"?recycle"));
  EXPECT_EQ(dlg->DropFolderAt(POINT{onSub.x(), onSub.y()}, false), At(L"sub"));
  EXPECT_EQ(dlg->DropFolderAt(POINT{onRecycle.x(), onRecycle.y()}, false), desk::kRecycleBinName);
  const std::wstring outside = temp.Path("outside.txt");
  { std::ofstream(win::WideToUtf8(outside)) << "x"; }
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdWString(outside))});
  EXPECT_EQ(DragAndDrop(View(), &files, onCategory), Qt::IgnoreAction);
  EXPECT_EQ(DragAndDrop(View(), &files, onRecycle), Qt::IgnoreAction);
  EXPECT_TRUE(copyHost.copies.empty());
  EXPECT_EQ(DragAndDrop(View(), &files, onSub), Qt::CopyAction);
  ASSERT_EQ(copyHost.copies.size(), 1u);
  EXPECT_EQ(copyHost.copies[0].sources, std::vector<std::wstring>{outside});
  EXPECT_EQ(copyHost.copies[0].target, At(L"sub"));
  EXPECT_EQ(tree->GetHotItem(), nullptr);  // the drag left: no item stays hot
}

// The left pane's entries name their places for the list: a category folder shown takes the
// upload of a file of its kind dropped on the list ("复制到 文档"), not one of another kind.
TEST_F(NetDiskDropTest, ACategoryFolderShownTakesDropsOfItsKindUnderItsEntrysName) {
  const std::vector<NavPaneEntry>& entries = dlg->PaneEntries();
  std::vector<int> ids;
  for (const NavPaneEntry& e : entries) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 4, 5, 6, 14, 12}));
  const std::wstring documents = binding->GetCategoryFolders()[0];
  EXPECT_EQ(entries[2].path, documents);
  EXPECT_EQ(entries[2].text, L"文档");
  EXPECT_EQ(entries[2].parentPath, desk::kCategoryRootName);
  EXPECT_EQ(entries[6].parentPath, binding->GetDiskRoot());
  EXPECT_EQ(dlg->List().GetFolderAlias(documents.c_str()), L"文档");
  EXPECT_EQ(dlg->List().GetFolderAlias(desk::kRecycleBinName), desk::kRecycleBinName);
  EXPECT_EQ(dlg->List().GetFolderAlias(desk::kFromBrowserName), L"");  // a folder of the disk

  ListRoot({});
  dlg->ShowFolder(documents);
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == documents; }));
  const std::wstring doc = temp.Path("outside/a.doc"), song = temp.Path("outside/b.mp3");
  std::filesystem::create_directories(win::WideToUtf8(temp.Path("outside")));
  for (const auto& f : {doc, song}) std::ofstream(win::WideToUtf8(f)) << "x";
  QMimeData ofKind, other;
  ofKind.setUrls({QUrl::fromLocalFile(QString::fromStdWString(doc))});
  other.setUrls({QUrl::fromLocalFile(QString::fromStdWString(song))});
  EXPECT_EQ(DragAndDrop(View(), &other, Blank()), Qt::IgnoreAction);
  EXPECT_TRUE(copyHost.copies.empty());
  EXPECT_EQ(DragAndDrop(View(), &ofKind, Blank()), Qt::CopyAction);
  EXPECT_STREQ(dlg->ListDragDrop()->LastDropDescription().szMessage, L"复制到 %1");
  EXPECT_STREQ(dlg->ListDragDrop()->LastDropDescription().szInsert, L"文档");
  ASSERT_EQ(copyHost.copies.size(), 1u);
  EXPECT_EQ(copyHost.copies[0].sources, std::vector<std::wstring>{doc});
}

// The list asks for a folder it was dragged over by the number of its path: the view shows it
// (and takes the path). A made-up number, the address of a real path or another message's
// number opens nothing.
TEST_F(NetDiskDropTest, ADragRestingOnAFolderRowOpensIt) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  ListRoot({sub});
  const size_t before = engine->Count("ViewDirectory");
  const ListHoverFolder real{At(L"sub")};
  const std::uintptr_t otherMessage = NetDiskPath<WM_LIST_REFRESH>::Hand(real.path);
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&real), reinterpret_cast<LPARAM>(real.path.c_str()),
                        static_cast<LPARAM>(otherMessage)})
    SendMessageW(dlg->GetHWND(), WM_LIST_DRAG_HOVER_OPEN, 0, forged);
  PumpOnce();
  EXPECT_EQ(engine->Count("ViewDirectory"), before);
  EXPECT_EQ(dlg->CurrentPath(), root);
  EXPECT_NE(NetDiskPath<WM_LIST_REFRESH>::Take(otherMessage), nullptr) << "another message's record is left alone";
  PostMessageW(dlg->GetHWND(), WM_LIST_DRAG_HOVER_OPEN, 0, static_cast<LPARAM>(HandListHoverFolder(At(L"sub"))));
  ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > before; }));
  EXPECT_EQ(dlg->CurrentPath(), At(L"sub"));
}

TEST_F(NetDiskDropTest, WhileTheGuidePageStandsInADropOnTheListsAreaGoesToTheRoot) {
  ListRoot({});
  PostMessageW(dlg->GetHWND(), WM_LIST_BUSYCLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return dlg->GuidePage()->IsPageShown(); }));
  RECT list{};
  GetWindowRect(dlg->List().GetSafeHwnd(), &list);
  MapWindowPoints(nullptr, dlg->GetHWND(), reinterpret_cast<POINT*>(&list), 2);
  const POINT inside{list.left + 30, list.top + 30};
  EXPECT_EQ(dlg->DropFolderAt(inside, true), root);
  EXPECT_EQ(dlg->DropFolderAt(POINT{10, 10}, true), L"") << "the tool bar takes no drop";
}

// Records posted to the view and still queued when it closes (an account switch, the program
// ending) are taken back with it: none of their numbers gives a record afterwards.
TEST_F(NetDiskViewTest, RecordsStillQueuedWhenTheViewClosesAreTakenBackWithIt) {
  const HWND view = dlg->GetHWND();
  const std::wstring path = L"D:/SkyDisk/a";
  // Each case posts its record and gives the check whether the record is still handed out
  // (the check takes it, so it is asked once).
  auto posted = [&]<UINT Message>() -> std::function<bool()> {
    const std::uintptr_t id = NetDiskPath<Message>::Hand(path);
    PostMessageW(view, Message, id, 0);
    return [id] { return NetDiskPath<Message>::Take(id) != nullptr; };
  };
  auto reply = [&](UINT message) -> std::function<bool()> {
    const LPARAM id = netdisk::MakeReplyBody(std::string(64, 'x'));
    PostMessageW(view, message, 0, id);
    return [id] {
      std::string body;
      return netdisk::TakeReplyBody(id, body);
    };
  };
  const struct {
    UINT message;
    std::function<bool()> held;
  } cases[] = {
      {WM_LIST_REFRESH, posted.operator()<WM_LIST_REFRESH>()},
      {WM_NETDISK_SHOW_PARENT, posted.operator()<WM_NETDISK_SHOW_PARENT>()},
      {WM_SELECT_TREE_PATH, posted.operator()<WM_SELECT_TREE_PATH>()},
      {WM_REMOVE_TREE_PATH, posted.operator()<WM_REMOVE_TREE_PATH>()},
      {WM_NETDISK_THUMB_READY, posted.operator()<WM_NETDISK_THUMB_READY>()},
      {WM_NAVIGATE_PATH, posted.operator()<WM_NAVIGATE_PATH>()},
      {WM_LIST_DRAG_HOVER_OPEN,
       [&]() -> std::function<bool()> {
         const std::uintptr_t id = HandListHoverFolder(path);
         PostMessageW(view, WM_LIST_DRAG_HOVER_OPEN, 0, static_cast<LPARAM>(id));
         return [id] { return !TakeListHoverFolder(static_cast<LPARAM>(id)).empty(); };
       }()},
      {WM_CANCEL_SHARE_RESULT,
       [&]() -> std::function<bool()> {
         auto state = std::make_unique<skydesk::ShareCancelState>();
         state->shortUrl = L"https://s.example/abc";
         const std::uintptr_t id = PostedRecords<skydesk::ShareCancelState>::Hand(std::move(state));
         PostMessageW(view, WM_CANCEL_SHARE_RESULT, id, 0);
         return [id] { return PostedRecords<skydesk::ShareCancelState>::Take(id) != nullptr; };
       }()},
      {netdisk::WM_REWARD_TASKS_INFO, reply(netdisk::WM_REWARD_TASKS_INFO)},
      {netdisk::WM_TASK305_RESULT, reply(netdisk::WM_TASK305_RESULT)},
  };
  MSG m{};
  for (const auto& c : cases) EXPECT_TRUE(PeekMessageW(&m, view, c.message, c.message, PM_NOREMOVE)) << c.message;
  DestroyWindow(view);
  for (const auto& c : cases) {
    EXPECT_FALSE(PeekMessageW(&m, view, c.message, c.message, PM_NOREMOVE)) << c.message;
    EXPECT_FALSE(c.held()) << c.message;
  }
}

// Each control, command, key and tree entry counts its own usage event (beside its click, where
// it has one); a tool bar button that posted nothing counts nothing.
TEST_F(NetDiskCommandTest, ControlsCommandsKeysAndPlacesCountTheirUsageEvents) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  Known(Item(At(L"a.txt")));
  ListRoot({sub, Item(At(L"a.txt"))});
  HWND view = dlg->GetHWND();
  auto click = [this](int id) { dlg->GetPaintManager().SendNotify(dlg->GetControl(id), NotifyClick); };
  auto menu = [this](int id) {
    dlg->GetPaintManager().SendNotify(dlg->GetControl(CDlgNetDisk::kMenuButton), NotifyMenuCommand, id);
  };
  auto bar = [this](WPARAM part) {
    dlg->GetPaintManager().SendNotify(dlg->GetControl(CDlgNetDisk::kPathLabel), NotifyClick, part);
  };
  auto lastClick = [this] {
    const auto sent = engine->Last("SendStat");
    if (!sent) return std::wstring();
    const size_t at = sent->a.find(L"action=");
    return at == std::wstring::npos ? sent->a : sent->a.substr(at, sent->a.find(L"&ver=") - at);
  };
  const struct {
    const char* what;
    std::function<void()> act;
    std::vector<int> events;
    std::wstring click;  // the click sent with it; empty: not looked at
  } cases[] = {
      {"refresh", [&] { click(CDlgNetDisk::kBtnRefresh); }, {49}, L"action=control&from=27&fangshi=1"},
      {"back", [&] { click(CDlgNetDisk::kBtnBack); }, {45}, L"action=control&from=23&fangshi=1"},
      {"forward", [&] { click(CDlgNetDisk::kBtnForward); }, {44}, L"action=control&from=22&fangshi=1"},
      {"all files", [&] { click(CDlgNetDisk::kBtnRoot); }, {43}, L""},
      {"upload", [&] { click(CDlgNetDisk::kBtnUpload); }, {65}, L""},
      {"new", [&] { click(CDlgNetDisk::kBtnNew); }, {66}, L""},
      {"download", [&] { click(CDlgNetDisk::kBtnDownload); }, {68}, L""},
      {"delete", [&] { click(CDlgNetDisk::kBtnDelete); }, {}, L""},
      {"share", [&] { click(CDlgNetDisk::kBtnShare); }, {69}, L""},
      {"open", [&] { click(CDlgNetDisk::kBtnOpen); }, {75}, L""},
      {"tasks", [&] { click(CDlgNetDisk::kBtnTasks); }, {12}, L""},
      {"videos", [&] { click(CDlgNetDisk::kCategoryFirst + 3); }, {85}, L"action=control&from=44&fangshi=2"},
      {"search", [&] { click(CDlgNetDisk::kSearchBox); }, {50}, L"action=control&from=28&fangshi=1"},
      {"path bar's editor", [&] { bar(1); }, {48}, L"action=control&from=25&fangshi=1"},
      {"path bar's drop-down", [&] { bar(2); }, {47}, L"action=control&from=26&fangshi=1"},
      {"path bar's segment", [&] { bar(3); }, {47}, L"action=control&from=24&fangshi=1"},
      {"path bar, elsewhere", [&] { bar(0); }, {}, L""},
      {"menu delete", [&] { menu(kFileMenuDelete); }, {355}, L"action=file_operations&from=4&fangshi=2"},
      {"menu rename", [&] { menu(kFileMenuRename); }, {259}, L"action=file_operations&from=3&fangshi=1"},
      {"menu upload", [&] { menu(kFileMenuUpload); }, {252}, L"action=file_operations&from=1&fangshi=5"},
      {"menu refresh", [&] { menu(kFileMenuRefresh); }, {264}, L"action=file_operations&from=5&fangshi=1"},
      {"menu safe box", [&] { menu(kFileMenuToSafeBox); }, {363}, L""},
      {"menu copy (clicked, not run)", [&] { menu(kFileMenuCopy); }, {}, L"action=control&from=49&fangshi=1"},
      {"copy", [&] { dlg->OnListCommand(kFileMenuCopy, 0); }, {91}, L""},
      {"cut", [&] { dlg->OnListCommand(kFileMenuCut, 0); }, {92}, L""},
      {"paste from the menu", [&] { dlg->OnListCommand(kFileMenuPaste, 1); }, {249},
       L"action=file_operations&from=1&fangshi=2"},
      {"paste by the keys", [&] { dlg->OnListCommand(kFileMenuPaste, 0); }, {250},
       L"action=file_operations&from=1&fangshi=3"},
      {"properties", [&] { dlg->OnListCommand(kFileMenuProperties, 0); }, {102}, L""},
      {"history", [&] { dlg->OnListCommand(kFileMenuHistoryVersions, 0); }, {101}, L""},
      {"download to the cache", [&] { dlg->OnListCommand(kFileMenuDownloadCache, 0); }, {95}, L""},
      {"cancel shares", [&] { dlg->OnListCommand(kFileMenuCancelShare, 0); }, {100}, L""},
      {"open with", [&] { dlg->OnListCommand(kFileMenuFirstOpenWith + 3, 0); }, {90}, L""},
      {"choose a program", [&] { dlg->OnListCommand(kFileMenuChooseProgram, 0); }, {90}, L""},
      {"sort by name", [&] { dlg->OnListCommand(kFileMenuSortName, 0); }, {}, L""},
      {"Enter on a row", [&] { OpenRow(1, At(L"a.txt")); }, {269}, L"action=file_operations&from=9&fangshi=4"},
      {"double click on a row", [&] { OpenRow(2, At(L"a.txt")); }, {266},
       L"action=file_operations&from=9&fangshi=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    viewHost.events.clear();
    c.act();
    EXPECT_EQ(viewHost.events, c.events);
    if (!c.click.empty()) {
      EXPECT_EQ(lastClick(), c.click);
    }
    // What the buttons posted is not run here.
    MSG m{};
    while (PeekMessageW(&m, view, WM_LIST_COMMAND, WM_LIST_COMMAND, PM_REMOVE)) {}
    while (PeekMessageW(&m, view, WM_LIST_UPLOAD_REQUEST, WM_LIST_UPLOAD_REQUEST, PM_REMOVE)) {}
  }

  // The tree's places by their names, a folder of the disk 657, a category nothing; the
  // places this host's main window does not show are greyed and count nothing either.
  CUITree* tree = dlg->FolderTree();
  ASSERT_NE(tree, nullptr);
  const struct {
    const wchar_t* entry;
    std::vector<int> events;
  } places[] = {{L"?myshare", {655}}, {L"?recycle", {86}}, {L"?history", {}}, {L"?safebox", {}},
                {L"?browser", {656}}, {L"?document", {}},  {L"*", {657}}};
  for (const auto& p : places) {
    SCOPED_TRACE(win::WideToUtf8(p.entry));
    CUITreeElement* item = TreeEntry(*tree, p.entry);
    ASSERT_NE(item, nullptr);
    viewHost.events.clear();
    item->Select(true, true);
    EXPECT_EQ(viewHost.events, p.events);
    PumpOnce();
  }
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == root; }));
  Listing again(root, {sub});
  Deliver(again);
  ASSERT_TRUE(PumpUntil([&] { return dlg->IsUpdateDone() && !dlg->IsRefreshing(); }));

  // Backspace counts only when it went back.
  auto backspace = [&] {
    SetFocus(view);
    MSG msg{};
    msg.hwnd = view;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_BACK;
    return dlg->PreTranslateMessage(&msg);
  };
  dlg->ShowFolder(At(L"sub"));
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == At(L"sub"); }));
  Listing inSub(At(L"sub"), {});
  Deliver(inSub);
  ASSERT_TRUE(PumpUntil([&] { return dlg->IsUpdateDone() && !dlg->IsRefreshing(); }));
  ASSERT_TRUE(dlg->GetControl(CDlgNetDisk::kBtnBack)->IsEnabled());
  viewHost.events.clear();
  EXPECT_TRUE(backspace());
  EXPECT_EQ(viewHost.events, std::vector<int>{46});
  EXPECT_EQ(lastClick(), L"action=control&from=23&fangshi=2");
}

}  // namespace
