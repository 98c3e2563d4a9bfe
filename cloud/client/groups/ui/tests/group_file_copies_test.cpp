// The group file page's copies with the user's own space and its drops, against the cloud
// service stand-in: collect into a chosen folder, import into the folder shown (asked first,
// clashes through the prompt), one copy at a time, local files dropped on rows.
#include <cstdlib>
#include <filesystem>

#include "groups_ui/group_upload_progress.h"
#include "lists/file_list_dnd.h"
#include "net_group_files_fixture.h"
#include "shell/clipboard.h"
#include "shell/drag_objects.h"
#include "shell/netdisk_data_object.h"

using namespace net_group_test;
using skydesk::CDumpFileOperate;

namespace {

class GroupFileCopiesTest : public NetGroupActionsTest {
 protected:
  std::string Personal(const std::string& method, const std::string& path) {
    return standIn.standIn.client->Call(method, {{"fname", path}, {"name", path}}).Errno();
  }
  std::wstring MirrorPath(const std::wstring& cloud) { return mirror.Root() + cloud; }
  // Pumps until the copy's dialog shows its end.
  CDumpFileOperate* EndedDialog() {
    EXPECT_TRUE(PumpUntil([&] { return files->TransferDialog() != nullptr && files->TransferDialog()->IsEnded(); }));
    return files->TransferDialog();
  }
  std::wstring Status(CDumpFileOperate& dialog) { return groups_ui_test::TextOf(dialog, CDumpFileOperate::kStatus); }
};

}  // namespace

// What is copied is what was selected when the user asked, though a listing came while the
// folder picker stood: another member's new file came in selected, the chosen rows not.
TEST_F(GroupFileCopiesTest, CollectCopiesTheSelectedRowsIntoTheChosenFolderOneCopyAtATime) {
  ASSERT_EQ(Personal("File.createDir", "/save/"), "0");
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  Select({L"/a.txt", L"/docs"});
  boxes.cloudFolder = {MirrorPath(L"/save")};
  ArrivesWhileShown(L"收藏到云盘", "/b.txt", [&] { return Row(L"/b.txt") >= 0; });
  Click(CDlgNetGroup::kCollect);
  CDumpFileOperate* dialog = EndedDialog();
  ASSERT_NE(dialog, nullptr);
  boxes.whileShown = nullptr;
  EXPECT_NE(Personal("File.getNodeByName", "/save/b.txt"), "0") << "the newcomer was not asked for";
  ASSERT_EQ(boxes.cloudPicks.size(), 1u);
  EXPECT_EQ(boxes.cloudPicks[0].root, mirror.Root());
  EXPECT_FALSE(boxes.cloudPicks[0].pickFiles);  // a folder
  EXPECT_EQ(Status(*dialog).rfind(L"收藏成功。", 0), 0u) << win::WideToUtf8(Status(*dialog));
  for (const char* path : {"/save/a.txt", "/save/docs/inner.txt"}) EXPECT_EQ(Personal("File.getNodeByName", path), "0") << path;
  groups_ui_test::Picture(dialog->GetHWND(), "group_collect_done");

  // While its dialog stands, another copy is refused and no picker opens.
  Click(CDlgNetGroup::kCollect);
  ASSERT_TRUE(BoxShown(L"上一次操作未完成，请您耐心等待"));
  EXPECT_EQ(boxes.cloudPicks.size(), 1u);
  EXPECT_EQ(files->TransferDialog(), dialog);

  // "确定" closes it; the holder lets go and the next copy may start.
  const HWND window = dialog->GetHWND();
  dlgtest::Click(*dialog, CDumpFileOperate::kClose);
  ASSERT_TRUE(groups_ui_test::Gone(window));
  ASSERT_TRUE(PumpUntil([&] { return files->TransferDialog() == nullptr && groups.PendingCount() == 0; }));

  // The folder step without a folder answers -1; without a selection it starts nothing.
  EXPECT_EQ(SendMessageW(Hwnd(), skydesk::WM_GROUPLIST_COLLECT, 0, 0), -1);
  files->List().SelectAllItems(false);
  EXPECT_EQ(SendMessageW(Hwnd(), skydesk::WM_GROUPLIST_COLLECT, 0,
                         ViewText<skydesk::WM_GROUPLIST_COLLECT>(MirrorPath(L"/save"))),
            0);
  // A number not handed out for this message (made up, the address of a real text, another
  // message's text) names no folder.
  const std::wstring save = MirrorPath(L"/save");
  const LPARAM other = ViewText<skydesk::WM_GROUP_SHOW_PATH>(save);
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(save.c_str()), other})
    EXPECT_EQ(SendMessageW(Hwnd(), skydesk::WM_GROUPLIST_COLLECT, 0, forged), -1);
  EXPECT_NE(skydesk::GroupViewText<skydesk::WM_GROUP_SHOW_PATH>::Take(other), nullptr) << "left as it was";
  EXPECT_EQ(groups.PendingCount(), 0u);
  EXPECT_EQ(files->TransferDialog(), nullptr);
}

TEST_F(GroupFileCopiesTest, ImportIsAskedFirstThenCopiesIntoTheFolderShownWithClashesPrompted) {
  ASSERT_EQ(Personal("File.createDir", "/save/"), "0");
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  groups_ui_test::ScriptedPrompt prompt;
  prompt.answers = {1};  // skip
  files->SetPrompt(&prompt);
  // The personal space's files: the group's own, collected first.
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  ASSERT_EQ(groups.DumpToPan(L"101", L"/save", {L"/a.txt", L"/docs"}), 1);
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0; }));
  ASSERT_EQ(Personal("File.getNodeByName", "/save/a.txt"), "0");
  ASSERT_EQ(Personal("File.getNodeByName", "/save/docs/inner.txt"), "0");
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>\\docs", 1));

  // Three chosen, the question answered Cancel: nothing starts.
  boxes.cloudItems = {MirrorPath(L"/save/a.txt"), MirrorPath(L"/save/docs/inner.txt"), MirrorPath(L"/save/docs")};
  boxes.answers = {IDCANCEL};
  boxes.picks = {CDlgNetGroup::kMenuImport};
  Click(CDlgNetGroup::kAdd);
  ASSERT_TRUE(BoxShown(L"确认导入这3项到群 设计组 吗？"));
  EXPECT_EQ(boxes.boxes.back().caption, L"导入");
  EXPECT_EQ(boxes.boxes.back().style, static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION));
  ASSERT_EQ(boxes.cloudPicks.size(), 1u);
  EXPECT_TRUE(boxes.cloudPicks[0].pickFiles);
  for (int i = 0; i < 5; ++i) groups_ui_test::PumpOnce();
  EXPECT_EQ(files->TransferDialog(), nullptr);
  EXPECT_EQ(groups.PendingCount(), 0u);

  // Answered OK: a.txt goes into /docs, whose rows are listed again; inner.txt clashes with the
  // group's own file, the prompt asks and skips it.
  boxes.cloudItems = {MirrorPath(L"/save/a.txt"), MirrorPath(L"/save/docs/inner.txt")};
  boxes.answers = {IDOK};
  boxes.picks = {CDlgNetGroup::kMenuImport};
  Click(CDlgNetGroup::kAdd);
  ASSERT_TRUE(PumpUntil([&] { return Row(L"/docs/a.txt") >= 0 && groups.PendingCount() == 0; }));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].message, L"发现同名文件，您要使用正在复制的文件替换它吗？");
  EXPECT_EQ(prompt.shown[0].item, L"inner.txt");
  CDumpFileOperate* dialog = EndedDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Status(*dialog).rfind(L"导入成功。", 0), 0u) << win::WideToUtf8(Status(*dialog));
  EXPECT_EQ(files->List().GetItemCount(1), 2);
}

// Files of the user's own space dragged from the net-disk view onto a folder row are copied
// into that group folder ("复制到 docs"), followed in the copy dialog; items of the own format
// from outside the mirror are refused.
TEST_F(GroupFileCopiesTest, CloudFilesDroppedOnAFolderRowAreCopiedIntoIt) {
  ASSERT_EQ(Personal("File.createDir", "/save/"), "0");
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  ASSERT_EQ(groups.DumpToPan(L"101", L"/save", {L"/a.txt"}), 1);
  ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0; }));
  ASSERT_EQ(Personal("File.getNodeByName", "/save/a.txt"), "0");
  CFileListCtrlEx& list = files->List();
  list.Layout(0, -1);
  RECT rect{};
  ASSERT_TRUE(AtRow(L"/docs", [&](int row) { return list.GetItemRect(row, &rect); }));
  const CPoint onDocs((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  auto ownObject = [&](const std::vector<std::wstring>& paths) {
    FORMATETC format{};
    STGMEDIUM medium{};
    EXPECT_EQ(FillDataObjectWithFiles(&format, &medium, {EnsureClipboardMarkerFile()}), S_OK);
    IDataObject* object = nullptr;
    EXPECT_EQ(CreateDataObject(&format, &medium, &object, 1), S_OK);
    FORMATETC ownFormat{};
    SetFormatEtc(&ownFormat, static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()), nullptr, DVASPECT_CONTENT, -1,
                 TYMED_HGLOBAL);
    STGMEDIUM ownMedium{};
    ownMedium.tymed = TYMED_HGLOBAL;
    ownMedium.hGlobal = MakeOwnClipboardBlock(mirror.Root() + L"/", paths);
    EXPECT_EQ(object->SetData(&ownFormat, &ownMedium, TRUE), S_OK);
    auto data = std::make_unique<COleDataObject>();
    data->Attach(object, TRUE);
    return data;
  };
  // Not of the mirror: refused.
  auto outside = ownObject({L"/elsewhere/x.txt"});
  EXPECT_EQ(list.OnDragEnter(&list, outside.get(), 0, onDocs), DROPEFFECT_NONE);
  list.OnDragLeave(&list);
  auto own = ownObject({MirrorPath(L"/save/a.txt")});
  EXPECT_EQ(list.OnDragEnter(&list, own.get(), 0, onDocs), DROPEFFECT_COPY);
  auto* dnd = dynamic_cast<CFileListDragDrop*>(list.GetDragDrop());
  ASSERT_NE(dnd, nullptr);
  EXPECT_STREQ(dnd->LastDropDescription().szMessage, L"复制到 %1");
  EXPECT_STREQ(dnd->LastDropDescription().szInsert, L"docs");
  EXPECT_EQ(list.OnDropEx(&list, own.get(), DROPEFFECT_COPY, DROPEFFECT_COPY, onDocs), DROPEFFECT_COPY);
  CDumpFileOperate* dialog = EndedDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Status(*dialog).rfind(L"导入成功。", 0), 0u) << win::WideToUtf8(Status(*dialog));
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>\\docs", 2));
  EXPECT_GE(Row(L"/docs/a.txt"), 0);
}

TEST_F(GroupFileCopiesTest, LocalFilesDroppedOnTheListAreUploadedIntoTheFolderUnderTheCursor) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  CFileListCtrlEx& list = files->List();
  list.Layout(0, -1);
  auto centre = [&](const std::wstring& remote) {
    RECT rect{};
    EXPECT_TRUE(AtRow(remote, [&](int row) { return list.GetItemRect(row, &rect); }));
    return CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  };
  const std::wstring local = mirror.File("out/drop.bin", 7);
  FORMATETC format{};
  STGMEDIUM medium{};
  ASSERT_EQ(FillDataObjectWithFiles(&format, &medium, {local}), S_OK);
  IDataObject* object = nullptr;
  ASSERT_EQ(CreateDataObject(&format, &medium, &object, 1), S_OK);
  COleDataObject data;
  data.Attach(object, TRUE);
  std::vector<std::wstring> targets;
  boxes.onDialog = [&](CComSkinDialog& dialog) {
    auto* upload = dynamic_cast<skydesk::CDlgGroupUploadProgress*>(&dialog);
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->TotalSize(), 7u);
    targets.push_back(upload->Target());
  };
  // A folder row takes the drop, a file row's drop goes into the folder shown, as does one
  // below the rows.
  EXPECT_EQ(list.OnDragEnter(&list, &data, 0, centre(L"/docs")), DROPEFFECT_COPY);
  EXPECT_EQ(list.OnDropEx(&list, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, centre(L"/docs")), DROPEFFECT_COPY);
  EXPECT_EQ(list.OnDropEx(&list, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, centre(L"/a.txt")), DROPEFFECT_COPY);
  EXPECT_EQ(list.OnDropEx(&list, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, CPoint(10, 380)), DROPEFFECT_COPY);
  EXPECT_EQ(targets, (std::vector<std::wstring>{files->RowKey(L"/docs"), files->RowKey(L"/"), files->RowKey(L"/")}));

  // Hundreds of files, one gone before the drop: all go to one upload, the vanished one
  // counting nothing (the upload asks about it as a missing source).
  std::vector<std::wstring> many;
  for (int i = 0; i < 300; ++i) many.push_back(mirror.File("out/many/f" + std::to_string(i) + ".bin", 2));
  FORMATETC manyFormat{};
  STGMEDIUM manyMedium{};
  ASSERT_EQ(FillDataObjectWithFiles(&manyFormat, &manyMedium, many), S_OK);
  IDataObject* manyObject = nullptr;
  ASSERT_EQ(CreateDataObject(&manyFormat, &manyMedium, &manyObject, 1), S_OK);
  COleDataObject manyData;
  manyData.Attach(manyObject, TRUE);
  std::filesystem::remove(std::filesystem::path(win::WideToUtf8(many[7])));
  uint64_t manySize = 0;
  boxes.onDialog = [&](CComSkinDialog& dialog) {
    auto* upload = dynamic_cast<skydesk::CDlgGroupUploadProgress*>(&dialog);
    ASSERT_NE(upload, nullptr);
    manySize = upload->TotalSize();
    targets.push_back(upload->Target());
  };
  EXPECT_EQ(list.OnDropEx(&list, &manyData, DROPEFFECT_COPY, DROPEFFECT_COPY, centre(L"/docs")), DROPEFFECT_COPY);
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ(targets.back(), files->RowKey(L"/docs"));
  EXPECT_EQ(manySize, 2u * 299);
  targets.pop_back();

  // The client's own items are no local files: refused, nothing uploaded.
  FORMATETC ownFormat{};
  STGMEDIUM ownMedium{};
  ASSERT_EQ(FillDataObjectWithFiles(&ownFormat, &ownMedium, {EnsureClipboardMarkerFile()}), S_OK);
  IDataObject* ownObject = nullptr;
  ASSERT_EQ(CreateDataObject(&ownFormat, &ownMedium, &ownObject, 1), S_OK);
  COleDataObject own;
  own.Attach(ownObject, TRUE);
  list.OnDropEx(&list, &own, DROPEFFECT_COPY, DROPEFFECT_COPY, centre(L"/docs"));
  EXPECT_EQ(targets.size(), 3u);

  // A drag resting on a folder row opens it; on a file row, or with a number the list did not
  // hand out (made up, the address of a real key), nothing happens.
  const std::wstring docs = files->RowKey(L"/docs");
  const ListHoverFolder real{docs};
  for (LPARAM number : {static_cast<LPARAM>(HandListHoverFolder(files->RowKey(L"/a.txt"))), LPARAM{0x5eed1234},
                        reinterpret_cast<LPARAM>(&real), reinterpret_cast<LPARAM>(docs.c_str())})
    SendMessageW(Hwnd(), WM_LIST_DRAG_HOVER_OPEN, 0, number);
  for (int i = 0; i < 5; ++i) groups_ui_test::PumpOnce();
  EXPECT_EQ(Address(), L"我的共享群\\设计组<g 101>");
  SendMessageW(Hwnd(), WM_LIST_DRAG_HOVER_OPEN, 0, static_cast<LPARAM>(HandListHoverFolder(docs)));
  ASSERT_TRUE(PumpUntil([&] { return Address() == L"我的共享群\\设计组<g 101>\\docs"; }));
}

TEST_F(GroupFileCopiesTest, RowsTakenOutIntoALocalFolderAreDownloadedThere) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  auto* dnd = dynamic_cast<CFileListDragDrop*>(files->List().GetDragDrop());
  ASSERT_NE(dnd, nullptr);
  // The selected rows wait for the marker file, as a drag out of the list leaves them.
  Select({L"/a.txt", L"/docs"});
  IDataObject* data = win::NewDataObject();
  ASSERT_TRUE(dnd->OfferSelectionOnClipboard(data));
  data->Release();
  ASSERT_EQ(dnd->PendingItems().size(), 2u);
  // A file manager's copy of the marker in a local folder: the rows are fetched into it, the
  // folder walked by the manager.
  const std::wstring target = mirror.Folder("out/taken");
  const std::wstring marker = target + L"/" + kClipboardMarkerName;
  std::ofstream(win::WideToUtf8(marker)).close();
  dnd->OnItemAppeared(marker, L"");
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> hold(binding.lock);
    return binding.downloads.size() == 2;
  }));
  std::vector<std::pair<std::wstring, std::wstring>> fetched;
  for (const auto& d : binding.downloads) {
    EXPECT_EQ(d.gid, L"101");
    fetched.push_back({d.remote, d.local});
  }
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, (std::vector<std::pair<std::wstring, std::wstring>>{{L"/a.txt", target},
                                                                        {L"/docs/inner.txt", target + L"/docs"}}));
  EXPECT_TRUE(dnd->PendingItems().empty());
}

// With the client's copy window the downloads of the tool bar and of a drag out go there (it
// lists their folders in its waiting box), as group items by their cache paths; the group
// manager downloads nothing itself. The tool bar's download takes the rows selected when the
// user asked, though a listing came while the folder browser stood and selected another
// member's new file in their place.
TEST_F(GroupFileCopiesTest, DownloadsGoToTheCopyWindowAsGroupItems) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  host.copyWindow = true;
  files->SetConfig(config.get());
  Select({L"/a.txt", L"/docs"});
  boxes.downloadFolder = mirror.Folder("down");
  ArrivesWhileShown(L"请选择目标文件夹:", "/b.txt", [&] { return Row(L"/b.txt") >= 0; });
  Click(CDlgNetGroup::kDownload);
  ASSERT_TRUE(PumpUntil([&] { return host.copiesToLocal.size() == 1; }));
  boxes.whileShown = nullptr;
  const auto& copy = host.copiesToLocal[0];
  EXPECT_EQ(copy.target, mirror.Folder("down"));
  EXPECT_EQ(copy.sourceFolder + L"/a.txt", files->RowKey(L"/a.txt"));  // the folder shown
  std::vector<std::wstring> paths;
  for (const FileCopyItem& item : copy.items) {
    EXPECT_EQ(item.inGroup, 1);
    paths.push_back(item.path);
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::wstring> rows{files->RowKey(L"/a.txt"), files->RowKey(L"/docs")};
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(paths, rows);

  // A drag out into a local folder.
  auto* dnd = dynamic_cast<CFileListDragDrop*>(files->List().GetDragDrop());
  ASSERT_NE(dnd, nullptr);
  Select({L"/a.txt"});
  IDataObject* data = win::NewDataObject();
  ASSERT_TRUE(dnd->OfferSelectionOnClipboard(data));
  data->Release();
  const std::wstring target = mirror.Folder("out/taken");
  std::ofstream(win::WideToUtf8(target + L"/" + kClipboardMarkerName)).close();
  dnd->OnItemAppeared(target + L"/" + kClipboardMarkerName, L"");
  ASSERT_TRUE(PumpUntil([&] { return host.copiesToLocal.size() == 2; }));
  ASSERT_EQ(host.copiesToLocal[1].items.size(), 1u);
  EXPECT_EQ(host.copiesToLocal[1].items[0].path, files->RowKey(L"/a.txt"));
  EXPECT_EQ(host.copiesToLocal[1].target, target);
  std::lock_guard<std::mutex> hold(binding.lock);
  EXPECT_TRUE(binding.downloads.empty());
}

using dlgtest::PutOnClipboard;

TEST_F(GroupFileCopiesTest, PasteUploadsLocalFilesFromTheClipboardButNotTheClientsOwnItems) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  std::vector<std::wstring> targets;
  std::vector<uint64_t> sizes;
  boxes.onDialog = [&](CComSkinDialog& dialog) {
    auto* upload = dynamic_cast<skydesk::CDlgGroupUploadProgress*>(&dialog);
    ASSERT_NE(upload, nullptr);
    targets.push_back(upload->Target());
    sizes.push_back(upload->TotalSize());
  };
  auto blankMenuPaste = [&] {
    files->List().SelectAllItems(false);
    boxes.picks = {};
    SendMessageW(Hwnd(), WM_LIST_CONTEXT_MENU, 0, 0);
    const auto* item = boxes.Item(skydesk::GROUPCMD_PASTE);
    return item == nullptr ? std::string("none") : item->grayed ? std::string("grayed") : std::string("offered");
  };
  const CLIPFORMAT effect = static_cast<CLIPFORMAT>(RegisterPreferredDropEffectFormat());

  // Files a file manager cut: uploaded into the folder shown, the clipboard emptied after.
  FORMATETC fe{};
  STGMEDIUM m{};
  ASSERT_EQ(FillDataObjectWithFiles(&fe, &m, {mirror.File("out/p.bin", 5), mirror.File("out/q.bin", 6)}), S_OK);
  PutOnClipboard({{CF_HDROP, m.hGlobal}, {effect, dlgtest::DropEffectBlock(DROPEFFECT_MOVE)}});
  EXPECT_EQ(blankMenuPaste(), "offered");
  PostMessageW(Hwnd(), skydesk::WM_VIEW_COMMAND, skydesk::GROUPCMD_PASTE, 0);
  ASSERT_TRUE(PumpUntil([&] { return targets.size() == 1; }));
  EXPECT_EQ(targets[0], files->RowKey(L"/"));
  EXPECT_EQ(sizes[0], 11u);
  std::vector<std::wstring> left;
  PasteFilesFromClipboard(left, nullptr, false);
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(blankMenuPaste(), "grayed");

  // Copied files stay on the clipboard.
  ASSERT_EQ(FillDataObjectWithFiles(&fe, &m, {mirror.File("out/r.bin", 4)}), S_OK);
  PutOnClipboard({{CF_HDROP, m.hGlobal}, {effect, dlgtest::DropEffectBlock(DROPEFFECT_COPY)}});
  PostMessageW(Hwnd(), skydesk::WM_VIEW_COMMAND, skydesk::GROUPCMD_PASTE, 0);
  ASSERT_TRUE(PumpUntil([&] { return targets.size() == 2; }));
  EXPECT_EQ(sizes[1], 4u);
  PasteFilesFromClipboard(left, nullptr, false);
  EXPECT_EQ(left.size(), 1u);

  // The client's own items (cloud files, with the marker file for file managers): not offered,
  // and a paste key uploads nothing.
  ASSERT_EQ(FillDataObjectWithFiles(&fe, &m, {EnsureClipboardMarkerFile()}), S_OK);
  const CLIPFORMAT own = static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat());
  PutOnClipboard({{CF_HDROP, m.hGlobal}, {own, MakeOwnClipboardBlock(mirror.Root() + L"/", {mirror.Root() + L"/x.txt"})}});
  EXPECT_EQ(blankMenuPaste(), "grayed");
  files->RunCommand(skydesk::GROUPCMD_PASTE);
  EXPECT_EQ(targets.size(), 2u);
  OleSetClipboard(nullptr);
}

TEST_F(GroupFileCopiesTest, CopiedRowsGoOnTheClipboardAndAnotherProgramGetsThemFetched) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  // The folder's listing in the cache, as a visit to it leaves it.
  skydesk::CloudFileInfo inner;
  inner.path = L"/docs/inner.txt";
  inner.name = L"inner.txt";
  inner.size = 3;
  groups.UpdateFolderCache(skydesk::GroupFolderRequest{L"101", L"/docs"}, {inner});
  binding.onDownload = [&](const groups_ui_test::GroupBinding::Upload& d) {
    const std::wstring name = d.remote.substr(d.remote.find_last_of(L'/') + 1);
    std::filesystem::create_directories(std::filesystem::path(win::WideToUtf8(d.local)));
    std::ofstream(std::filesystem::path(win::WideToUtf8(d.local)) / win::WideToUtf8(name)) << "abc";
    groups.OnGroupTransferEvent({.remotePath = d.remote, .gid = d.gid, .percent = 100, .done = 1});
  };
  Select({L"/a.txt", L"/docs"});
  boxes.picks = {skydesk::GROUPCMD_COPY};
  SendMessageW(Hwnd(), WM_LIST_CONTEXT_MENU, 0, 0);
  ASSERT_NE(files->ClipboardData(), nullptr);
  // The client's own list: the rows' keys and the folder shown.
  std::wstring source;
  ASSERT_NE(HasOwnClipboardData(source), 0);
  EXPECT_EQ(source, files->RowKey(L"/") + L"/");
  std::vector<std::wstring> listed;
  GetClipboardFileList(listed);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::wstring>{files->RowKey(L"/a.txt"), files->RowKey(L"/docs")}));
  // Paste into a group folder takes local files only: the client's own items are not offered.
  EXPECT_FALSE(files->CanRunCommand(skydesk::GROUPCMD_PASTE));

  // A file manager taking the copy: the virtual files name the folder's cached contents...
  IDataObject* data = files->ClipboardData();
  FORMATETC group{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileGroupDescriptorW")), nullptr, DVASPECT_CONTENT,
                  -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  ASSERT_EQ(data->GetData(&group, &m), S_OK);
  const auto descriptors = netdisk_formats::DecodeFileGroupDescriptor(win::GlobalBytes(m.hGlobal));
  ReleaseStgMedium(&m);
  ASSERT_TRUE(descriptors.has_value());
  std::vector<std::wstring> names;
  LONG aIndex = -1;
  for (size_t i = 0; i < descriptors->size(); ++i) {
    names.push_back((*descriptors)[i].name);
    if ((*descriptors)[i].name == L"a.txt") aIndex = static_cast<LONG>(i);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a.txt", L"docs", L"docs/inner.txt"}));
  // ...and their contents are fetched into the group's cache folder first.
  auto* operation = static_cast<IAsyncOperation*>(static_cast<NetDiskDataObject*>(data));
  ASSERT_EQ(operation->StartOperation(nullptr), S_OK);
  ASSERT_GE(aIndex, 0);
  FORMATETC contents{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileContents")), nullptr, DVASPECT_CONTENT,
                     aIndex, TYMED_ISTREAM};
  ASSERT_EQ(data->GetData(&contents, &m), S_OK);
  char buffer[16] = {};
  ULONG read = 0;
  auto* stream = static_cast<IStream*>(m.pstm);
  stream->Read(buffer, sizeof buffer, &read);
  stream->Release();
  EXPECT_EQ(std::string(buffer, read), "abc");
  std::vector<std::wstring> remotes;
  for (const auto& d : binding.downloads) {
    remotes.push_back(d.remote);
    EXPECT_EQ(d.local.rfind(files->RowKey(L"/"), 0), 0u) << win::WideToUtf8(d.local);
  }
  std::sort(remotes.begin(), remotes.end());
  EXPECT_EQ(remotes, (std::vector<std::wstring>{L"/a.txt", L"/docs/inner.txt"}));
  operation->EndOperation(S_OK, nullptr, DROPEFFECT_COPY);
  files->ReleaseClipboardData();
  OleSetClipboard(nullptr);
}
