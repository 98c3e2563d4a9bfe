// The group file page's view state against the cloud service stand-in: the column orders, the
// sort and view menus of the groups view with the order and icon size each folder keeps, and
// the status texts of the selection.
#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "lists/list_messages.h"
#include "netdisk/file_records.h"
#include "shell/file_info_manager.h"
#include "shell/thumbnail_manager.h"
#include "net_group_files_fixture.h"

using namespace net_group_test;

namespace {

class NetGroupViewModesTest : public NetGroupActionsTest {
 protected:
  // The names of the rows in the list's order.
  std::vector<std::wstring> Order() {
    std::vector<std::wstring> names;
    auto& list = files->List();
    CListItemsLock hold(list);
    for (int row = 0; row < list.GetItemCount(1); ++row)
      names.push_back(list.GetCellText(row, CGroupFileListView::kName).GetString());
    return names;
  }
  // The row's record and texts as a listing with these values would leave them.
  void Shape(const std::wstring& remote, uint64_t size, int64_t mtime, int hot, const wchar_t* type,
             const wchar_t* sharer) {
    auto& list = files->List();
    CListItemsLock hold(list);
    const int row = Row(remote);
    ASSERT_GE(row, 0) << win::WideToUtf8(remote);
    auto* record = static_cast<FileListItem*>(list.GetItemData(row));
    ASSERT_NE(record, nullptr);
    record->size = size;
    record->mtime = mtime;
    record->extra = hot;
    list.SetItemText(row, CGroupFileListView::kType, type, nullptr, false);
    list.SetItemText(row, CGroupFileListView::kSharer, sharer, nullptr, false);
  }
  std::pair<int, int> Remembered(const std::wstring& folder) {
    int key = -1, direction = -1, found = 0;
    config->GetFolderOrder(folder.c_str(), key, direction, &found);
    return found ? std::make_pair(key, direction) : std::make_pair(-1, -1);
  }
  int RememberedSize(const std::wstring& folder) {
    int found = 0;
    const int size = config->GetFolderIconSize(folder.c_str(), &found);
    return found ? size : -1;
  }
  std::pair<int, int> ListOrder() {
    auto& list = files->List();
    return {list.GetColumnSortKey(list.GetSortColumn()), list.IsSortDescending()};
  }
  std::vector<UINT> CheckedIds() {
    std::vector<UINT> ids;
    for (const auto& item : boxes.menus.back())
      if (item.checked) ids.push_back(item.id);
    return ids;
  }
};

}  // namespace

TEST_F(NetGroupViewModesTest, EachColumnOrdersTheRowsByItsOwnComparison) {
  ASSERT_TRUE(server().PutGroupFile("101", "/b.txt", kMe, "abcde"));
  ASSERT_TRUE(server().PutGroupFile("101", "/c.png", kMe, "a"));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  files->SetConfig(config.get());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 4));
  // A folder, two files of one type and equal hot counts, one of another type.
  ASSERT_NO_FATAL_FAILURE(Shape(L"/docs", 0, 300, 0, L"文件夹", L"乙"));
  ASSERT_NO_FATAL_FAILURE(Shape(L"/a.txt", 3, 100, 5, L"T2", L"b"));
  ASSERT_NO_FATAL_FAILURE(Shape(L"/b.txt", 5, 200, 5, L"T2", L"a"));
  ASSERT_NO_FATAL_FAILURE(Shape(L"/c.png", 1, 100, 9, L"T1", L"b"));
  using Names = std::vector<std::wstring>;
  const struct {
    int key, descending;
    Names order;
  } cases[] = {
      {CGroupFileListView::kSortName, 0, {L"docs", L"a.txt", L"b.txt", L"c.png"}},
      {CGroupFileListView::kSortName, 1, {L"c.png", L"b.txt", L"a.txt", L"docs"}},
      // Sizes alone (the folder's is 0), not folders first.
      {CGroupFileListView::kSortSize, 0, {L"docs", L"c.png", L"a.txt", L"b.txt"}},
      // Times alone; equal times by name.
      {CGroupFileListView::kSortTime, 0, {L"a.txt", L"c.png", L"b.txt", L"docs"}},
      // Files before folders, then hot counts; equal counts by name.
      {CGroupFileListView::kSortHot, 0, {L"a.txt", L"b.txt", L"c.png", L"docs"}},
      {CGroupFileListView::kSortHot, 1, {L"docs", L"c.png", L"b.txt", L"a.txt"}},
      // Folders first, then the type text.
      {CGroupFileListView::kSortType, 0, {L"docs", L"c.png", L"a.txt", L"b.txt"}},
      // The sharer's text (Chinese after Latin letters), equal sharers by name.
      {CGroupFileListView::kSortSharer, 0, {L"b.txt", L"a.txt", L"c.png", L"docs"}},
  };
  for (const auto& c : cases) {
    files->ApplySort(c.key, c.descending, false);
    files->List().ResortNow();
    EXPECT_EQ(Order(), c.order) << "key " << c.key << " descending " << c.descending;
  }
}

TEST_F(NetGroupViewModesTest, SortAndViewMenusChangeTheFolderShownAndEachFolderKeepsItsOwn) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  files->SetConfig(config.get());
  const std::wstring root = L"我的共享群\\101", docs = L"我的共享群\\101\\docs";
  EXPECT_FALSE(Enabled(CDlgNetGroup::kSort));  // the home page
  EXPECT_FALSE(Enabled(CDlgNetGroup::kView));
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  ASSERT_TRUE(Enabled(CDlgNetGroup::kSort));
  ASSERT_TRUE(Enabled(CDlgNetGroup::kView));
  EXPECT_EQ(files->FolderDisplayPath(), root);
  EXPECT_EQ(ListOrder(), std::make_pair(0, 0));  // nothing remembered: by name, ascending

  // By size: its own first direction, descending; the same key again turns it round.
  boxes.picks = {CDlgNetGroup::kMenuSortSize};
  Click(CDlgNetGroup::kSort);
  ASSERT_TRUE(PumpUntil([&] { return Remembered(root) == std::make_pair(3, 1); }));
  EXPECT_EQ(CheckedIds(), (std::vector<UINT>{CDlgNetGroup::kMenuSortName, CDlgNetGroup::kMenuSortAscending}));
  EXPECT_EQ(ListOrder(), std::make_pair(3, 1));
  boxes.picks = {CDlgNetGroup::kMenuSortSize};
  Click(CDlgNetGroup::kSort);
  ASSERT_TRUE(PumpUntil([&] { return Remembered(root) == std::make_pair(3, 0); }));
  EXPECT_EQ(CheckedIds(), (std::vector<UINT>{CDlgNetGroup::kMenuSortSize, CDlgNetGroup::kMenuSortDescending}));
  // "递减" keeps the key.
  boxes.picks = {CDlgNetGroup::kMenuSortDescending};
  Click(CDlgNetGroup::kSort);
  ASSERT_TRUE(PumpUntil([&] { return Remembered(root) == std::make_pair(3, 1); }));
  EXPECT_EQ(ListOrder(), std::make_pair(3, 1));
  EXPECT_TRUE(boxes.events.empty());
  // By popularity: the one sort counted as a usage event.
  boxes.picks = {CDlgNetGroup::kMenuSortHot};
  Click(CDlgNetGroup::kSort);
  ASSERT_TRUE(PumpUntil([&] { return Remembered(root).first == 7; }));
  EXPECT_EQ(boxes.events, std::vector<int>{226});
  boxes.picks = {CDlgNetGroup::kMenuSortSize};
  Click(CDlgNetGroup::kSort);
  ASSERT_TRUE(PumpUntil([&] { return Remembered(root) == std::make_pair(3, 1); }));

  // Large icons, offered with the skin's texts and the list's size checked.
  boxes.picks = {CDlgNetGroup::kMenuView96};
  Click(CDlgNetGroup::kView);
  ASSERT_TRUE(PumpUntil([&] { return files->GetIconSize() == 96; }));
  ASSERT_NE(boxes.Item(CDlgNetGroup::kMenuViewList), nullptr);
  EXPECT_EQ(boxes.Item(CDlgNetGroup::kMenuViewList)->text, L"详细信息");
  EXPECT_EQ(CheckedIds(), (std::vector<UINT>{CDlgNetGroup::kMenuViewList}));
  EXPECT_EQ(RememberedSize(root), 96);
  EXPECT_EQ(files->List().GetDisplayMode(), 0);  // icons, not the detail list

  // Another folder opens with its own (none remembered: the detail list, by name).
  Select({L"/docs"});
  Click(CDlgNetGroup::kOpen);
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>\\docs", 1));
  EXPECT_EQ(files->FolderDisplayPath(), docs);
  EXPECT_EQ(files->GetIconSize(), 16);
  EXPECT_EQ(files->List().GetDisplayMode(), 1);
  EXPECT_EQ(ListOrder(), std::make_pair(0, 0));
  EXPECT_EQ(RememberedSize(docs), -1);
  // Back in the group's root, its icon size and order come back.
  Type(L"我的共享群\\设计组<g 101>");
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  EXPECT_EQ(files->GetIconSize(), 96);
  EXPECT_EQ(ListOrder(), std::make_pair(3, 1));
  boxes.picks = {};
  Click(CDlgNetGroup::kView);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.menus.empty() && boxes.Item(CDlgNetGroup::kMenuView96) != nullptr; }));
  EXPECT_EQ(CheckedIds(), (std::vector<UINT>{CDlgNetGroup::kMenuView96}));

  // The blank area's menu offers the same, checked by the folder's own.
  files->List().SelectAllItems(false);
  boxes.picks = {skydesk::GROUPCMD_VIEW_DETAILS};
  SendMessageW(Hwnd(), WM_LIST_CONTEXT_MENU, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return files->GetIconSize() == 16; }));
  EXPECT_EQ(CheckedIds(), (std::vector<UINT>{skydesk::GROUPCMD_VIEW_ICONS_96, skydesk::GROUPCMD_SORT_BY_SIZE}));
  EXPECT_EQ(RememberedSize(root), 16);
  // A click on a column header keeps the list's new order for the folder.
  files->List().SetSortColumn(CGroupFileListView::kSortTime, false, 1);
  ASSERT_TRUE(PumpUntil([&] { return Remembered(root) == std::make_pair(1, 0); }));
}

TEST_F(NetGroupViewModesTest, AFolderOfMostlyPicturesOpensWithLargeIcons) {
  ASSERT_TRUE(server().PutGroupFile("102", "/p1.jpg", kOther, "a"));
  ASSERT_TRUE(server().PutGroupFile("102", "/p2.PNG", kOther, "a"));
  ASSERT_TRUE(server().PutGroupFile("102", "/p3.png", kOther, "a"));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  files->SetConfig(config.get());
  // Three pictures of five files: large icons.
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\读书／会＜b＞<g 102>", 5));
  EXPECT_EQ(files->GetIconSize(), 96);
  // Two text files of three: the detail list.
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  EXPECT_EQ(files->GetIconSize(), 16);
}

// The status record: the count and the skin's folder picture for no row or several; the
// row's name, type, size and time with its type icon for one.
TEST_F(NetGroupViewModesTest, StatusTellsTheSelectedRowOrTheCount) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  TUIImageInfo folder;
  ASSERT_TRUE(CComSkinDialog::LoadImage(L"icon_folder.png", folder));
  skydesk::GroupSelectionStatus status;
  files->List().SelectAllItems(false);
  ASSERT_TRUE(files->GetStatus(status));
  EXPECT_EQ(status.texts, (std::vector<std::wstring>{L"", L"2 个项目"}));
  EXPECT_EQ(status.icon, folder.pImage);
  Select({L"/a.txt", L"/docs"});
  ASSERT_TRUE(files->GetStatus(status));
  EXPECT_EQ(status.texts, (std::vector<std::wstring>{L"", L"已选中 2 个项目"}));
  EXPECT_EQ(status.icon, folder.pImage);
  // The selection reached the status bar as well.
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back().texts, status.texts);
  Select({L"/a.txt"});
  ASSERT_TRUE(files->GetStatus(status));
  const auto typeIcon = [&](const std::wstring& remote) {
    const int iconIndex = AtRow(remote, [&](int row) {
      const auto* data = static_cast<const FileListItem*>(files->List().GetItemData(row));
      return data != nullptr ? data->iconIndex : -1;
    });
    return iconIndex >= 0 ? GetFileInfoManager()->GetIconImage(iconIndex, 16) : nullptr;
  };
  ASSERT_NE(typeIcon(L"/a.txt"), nullptr);
  EXPECT_EQ(status.icon, typeIcon(L"/a.txt"));
  const std::vector<std::wstring>& texts = status.texts;
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], L"a.txt");
  EXPECT_EQ(texts[1], Cell(L"/a.txt", CGroupFileListView::kType));
  EXPECT_EQ(texts[2], L"大小：" + FormatSizeText(3));
  EXPECT_EQ(texts[3].rfind(L"修改时间：20", 0), 0u) << win::WideToUtf8(texts[3]);
  EXPECT_EQ(texts[3].size(), std::wstring(L"修改时间：").size() + 16);  // to the minute
  // A folder has no size line; its icon is the folder's.
  Select({L"/docs"});
  ASSERT_TRUE(files->GetStatus(status));
  ASSERT_EQ(status.texts.size(), 4u);
  EXPECT_EQ(status.texts[0], L"docs");
  EXPECT_EQ(status.texts[2], L"");
  EXPECT_EQ(status.icon, typeIcon(L"/docs"));
  EXPECT_NE(status.icon, typeIcon(L"/a.txt"));
  // Off the list page (an empty folder), nothing is told.
  ASSERT_TRUE(server().PutGroupFile("101", "/empty/", kMe));
  PostMessageW(Hwnd(), skydesk::WM_GROUP_NAVIGATE, 0, 1);
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 3));
  Type(L"我的共享群\\设计组<g 101>\\empty");
  ASSERT_TRUE(PumpUntil([&] { return files->Page() == CGroupFileListView::kPageEmpty; }));
  ASSERT_TRUE(files->GetStatus(status));
  EXPECT_TRUE(status.texts.empty());
  EXPECT_EQ(status.icon, nullptr);
}

TEST_F(NetGroupViewModesTest, PicturesShowTheEnginesThumbnailsInIconViewsAndGiveThemBackInTheList) {
  ASSERT_TRUE(server().PutGroupFile("102", "/p1.jpg", kOther, "a"));
  ASSERT_TRUE(server().PutGroupFile("102", "/p2.png", kOther, "a"));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  // Two pictures of four files: large icons; the engine is asked for both thumbnails.
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\读书／会＜b＞<g 102>", 4));
  ASSERT_EQ(files->GetIconSize(), 96);
  ASSERT_TRUE(PumpUntil([&] { return binding.thumbs.size() == 2; }));
  std::vector<std::wstring> targets;
  for (const auto& thumb : binding.thumbs) {
    targets.push_back(thumb.target);
    EXPECT_FALSE(thumb.source.empty());
  }
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::wstring>{files->RowKey(L"/p1.jpg"), files->RowKey(L"/p2.png")}));

  // The engine stored one: the row shows it, holding a reference.
  const std::string picture = win::WideToUtf8(mirror.Folder("thumbs")) + "/p1.png";
  QImage image(64, 48, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(picture)));
  ASSERT_NE(boxes.viewHandler.load(), nullptr);
  // The row selected alone before its thumbnail is made: the status bar shows its type icon.
  Select({L"/p1.jpg"});
  ASSERT_FALSE(statuses.empty());
  Gdiplus::Image* typeIcon = statuses.back().icon;
  EXPECT_NE(typeIcon, nullptr);
  boxes.viewHandler.load()->OnThumbnailReady(files->RowKey(L"/p1.jpg"), win::Utf8ToWide(picture));
  ThumbnailManager* thumbnails = GetGroupThumbnailManager();
  Gdiplus::Image* shown = nullptr;
  const auto rowPicture = [&](const std::wstring& remote) {
    return AtRow(remote, [&](int row) { return files->List().GetCellImage(row, CGroupFileListView::kName); });
  };
  ASSERT_TRUE(PumpUntil([&] {
    shown = rowPicture(L"/p1.jpg");
    return shown != nullptr && thumbnails->GetRefCount(shown) > 0;
  }));
  // Once made, the thumbnail takes the type icon's place in the status bar.
  ASSERT_TRUE(PumpUntil([&] { return statuses.back().icon == shown; }));
  EXPECT_NE(shown, typeIcon);
  EXPECT_EQ(binding.thumbs.size(), 2u);  // not asked again
  groups_ui_test::Picture(Hwnd(), "net_group_icons_96");
  const int held = thumbnails->GetRefCount(shown);  // the manager's cache and the row
  EXPECT_EQ(held, 2);
  // A drag from the picture row shows its thumbnail; one from another row its type's icon.
  auto centre = [](Gdiplus::Image* picture) {
    Gdiplus::Color colour;
    auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(picture);
    if (bitmap == nullptr || bitmap->GetPixel(bitmap->GetWidth() / 2, bitmap->GetHeight() / 2, &colour) != Gdiplus::Ok)
      return std::string("none");
    return std::to_string(colour.GetR()) + "," + std::to_string(colour.GetG()) + "," + std::to_string(colour.GetB());
  };
  // The page is asked for a row's drag image by the row's index: found and sent under one
  // hold (the page reads the row and the thumbnail cache on this thread and waits for nothing).
  const auto prepareDrag = [&](const std::wstring& remote) {
    return AtRow(remote, [&](int row) { return SendMessageW(Hwnd(), WM_LIST_PREPARE_DRAG, row, 0); });
  };
  EXPECT_EQ(prepareDrag(L"/p1.jpg"), 0);
  ASSERT_NE(files->List().GetDragImage(), nullptr);
  EXPECT_EQ(centre(files->List().GetDragImage()), "255,0,0");
  EXPECT_EQ(prepareDrag(L"/book.txt"), 0);
  ASSERT_NE(files->List().GetDragImage(), nullptr);
  EXPECT_NE(centre(files->List().GetDragImage()), "255,0,0");
  EXPECT_EQ(SendMessageW(Hwnd(), WM_LIST_PREPARE_DRAG, 99, 0), -1);  // no such row: no drag
  // The size in use chosen again changes nothing: the row keeps its thumbnail and reference.
  files->RunCommand(skydesk::GROUPCMD_VIEW_ICONS_96);
  EXPECT_EQ(rowPicture(L"/p1.jpg"), shown);
  EXPECT_EQ(thumbnails->GetRefCount(shown), held);
  // The detail list gives the row's reference back and shows the type icon.
  files->RunCommand(skydesk::GROUPCMD_VIEW_DETAILS);
  EXPECT_EQ(thumbnails->GetRefCount(shown), held - 1);
  EXPECT_NE(rowPicture(L"/p1.jpg"), shown);
}

TEST_F(NetGroupViewModesTest, TheViewGoingTakesThePagesRowsAndEngineHandlerFirst) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  ASSERT_NE(boxes.viewHandler.load(), nullptr);
  // The main window goes first: the view and the list window with it, the page after. The
  // page lets go of the engine and of its rows' records before the list deletes the rows.
  DestroyWindow(Hwnd());
  EXPECT_EQ(files->List().GetSafeHwnd(), nullptr);
  EXPECT_EQ(boxes.viewHandler.load(), nullptr);
  EXPECT_EQ(files->List().GetItemCount(1), 0);
  files.reset();
}

// In an icon view of many pictures only the rows on screen hold thumbnails: a row scrolled out
// of view gives its thumbnail back (the cache's copy goes with it) and shows its type icon;
// back in view it is made again from the engine's picture.
TEST_F(NetGroupViewModesTest, ThumbnailsOfRowsScrolledOutOfViewAreGivenBackAndMadeAgain) {
  ASSERT_TRUE(server().PutGroupFile("102", "/0.jpg", kOther, "a"));
  for (int i = 0; i < 80; ++i) ASSERT_TRUE(server().PutGroupFile("102", "/f" + std::to_string(100 + i) + ".jpg", kOther, "a"));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\读书／会＜b＞<g 102>", 83));
  ASSERT_EQ(files->GetIconSize(), 96);
  const std::string picture = win::WideToUtf8(mirror.Folder("thumbs")) + "/0.png";
  QImage image(64, 48, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(picture)));
  ASSERT_NE(boxes.viewHandler.load(), nullptr);
  const std::wstring key = files->RowKey(L"/0.jpg");
  boxes.viewHandler.load()->OnThumbnailReady(key, win::Utf8ToWide(picture));
  ThumbnailManager* thumbnails = GetGroupThumbnailManager();
  auto& list = files->List();
  const auto rowPicture = [&] {
    return AtRow(L"/0.jpg", [&](int row) { return list.GetCellImage(row, CGroupFileListView::kName); });
  };
  auto thumbnail = [&]() -> Gdiplus::Image* {
    Gdiplus::Image* shown = rowPicture();
    return shown != nullptr && thumbnails->GetRefCount(shown) > 0 ? shown : nullptr;
  };
  ASSERT_TRUE(PumpUntil([&] { return thumbnail() != nullptr; }));
  ASSERT_EQ(thumbnails->FindCached(key, 96), thumbnail());

  list.ScrollBy(100000);
  ASSERT_TRUE(PumpUntil([&] {
    return !AtRow(L"/0.jpg", [&](int row) { return list.IsItemVisible(row, false); }) && thumbnail() == nullptr;
  }));
  EXPECT_EQ(thumbnails->FindCached(key, 96), nullptr);
  EXPECT_NE(rowPicture(), nullptr);  // the type icon

  list.ScrollBy(-100000);
  ASSERT_TRUE(PumpUntil([&] { return thumbnail() != nullptr; }));
  EXPECT_EQ(thumbnails->FindCached(key, 96), thumbnail());
}
