// The web collections' view over a binding bound to a fake engine: the rows the directory
// events make, the categories and the way back, the selection's texts and buttons, the
// reload of a hidden view, the menu and the list's keys, download and delete, the picture
// loader and the picture viewer over the pictures of the list.
#include <gtest/gtest.h>

#include <algorithm>

#include <QColor>
#include <QImage>

#include "binding_support.h"
#include "com/oleauto.h"
#include "dialogs_test_support.h"
#include "lists/list_messages.h"
#include "sharing/share_link_dialog.h"
#include "ui/menu.h"
#include "viewer/picture_view.h"
#include "viewer/web_collection.h"
#include "viewer_test_support.h"
#include "win/window.h"
#include "win/testing/pictures.h"

namespace {

using desk::testing::BindingTest;
using viewer_test::PumpUntil;

std::string U8(const std::wstring& s) { return win::WideToUtf8(s); }

class RecordingHost : public IWebCollectionHost {
 public:
  int tab = CDlgWebCollection::kTabId;
  bool modal = false;
  std::vector<bool> modalDuringViewer;
  std::vector<WebCollectionStatus> statuses;
  std::wstring folder;
  std::vector<std::wstring> copied, deleted, opened, logs, tips, pages;
  std::wstring copyRoot, copyFolder;
  std::vector<std::wstring> viewerList;
  std::wstring viewerFirst, viewerLast;
  ShareLinkHooks viewerShareHooks;  // what the viewer's share dialog would get
  std::vector<int> stats;

  int GetCurrentViewId() override { return tab; }
  bool IsModalDialogActive() override { return modal; }
  void SetModalDialogActive(bool active) override { modal = active; }
  void SetStatusTexts(const WebCollectionStatus& status) override { statuses.push_back(status); }
  std::wstring ChooseDownloadFolder(HWND) override { return folder; }
  void CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& root,
                        const std::wstring& to) override {
    for (const auto& i : items) copied.push_back(i.path);
    copyRoot = root, copyFolder = to;
  }
  void DeleteLocalItems(const std::vector<std::wstring>& paths) override { deleted = paths; }
  void OpenFile(const std::wstring& path) override { opened.push_back(path); }
  void RecordStatEvent(int id) override { stats.push_back(id); }
  void ShowTip(const std::wstring& text, int) override { tips.push_back(text); }
  void WriteLog(const std::wstring&, const std::wstring& line) override { logs.push_back(line); }
  void OpenServicePage(const std::wstring& key) override { pages.push_back(key); }
  // The viewer is not run (it would wait for a person): the list it got is noted, and the
  // user "stepped" to viewerLast.
  INT_PTR RunPictureViewer(CDlgPictureView& viewer, HWND) override {
    modalDuringViewer.push_back(modal);
    viewerList = viewer.GetPictureList();
    viewerFirst = viewer.GetCurrentPicture();
    viewerShareHooks = viewer.ShareDialogHooks();
    if (!viewerLast.empty()) viewer.SetCurrentPicture(viewerLast);
    return IDOK;
  }
};

class WebCollectionTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    viewer_test::LoadDefaultSkin();
    ASSERT_NE(parent.Create(nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 0, 900, 600), nullptr);
    view = std::make_unique<CDlgWebCollection>(*binding, app);
    ASSERT_NE(view->Create(parent.GetHWND()), nullptr) << "bar\\skin_webcollection.xml";
    SetWindowPos(view->GetHWND(), nullptr, 0, 0, 900, 600, SWP_NOZORDER | SWP_SHOWWINDOW);
    folder = binding->GetDiskRoot() + L"/来自-浏览器";
  }
  void TearDown() override {
    if (view) DestroyWindow(view->GetHWND());
    view.reset();
    BindingTest::TearDown();
  }
  desk::FileItemRecord Entry(const std::wstring& name, bool isFolder = false, uint64_t size = 2048) {
    desk::FileItemRecord r{};
    skyapi::CopyText(r.localPath, folder + L"/" + name);
    r.isFolder = isFolder ? 1 : 0;
    r.size = static_cast<int64_t>(size);
    r.modified = 0x01D9000000000000ull;
    r.state = skyapi::kItemSynced;
    return r;
  }
  int Add(const std::wstring& name, bool isFolder = false) { return view->OnDirEntry(Entry(name, isFolder), 1); }
  int Row(const std::wstring& name) { return view->GetList().FindItem((folder + L"/" + name).c_str()); }
  // Calls use with the list and the name's row (-1 when none) while the rows cannot move.
  template <class Use>
  auto AtRow(const std::wstring& name, Use&& use) {
    skydesk::CPhotoRowsLock hold(view->GetList());
    return use(view->GetList(), Row(name));
  }
  Gdiplus::Image* RowPicture(const std::wstring& name) {
    return AtRow(name, [](CAllCollectionsListCtrl& list, int row) { return list.GetCellImage(row, 0); });
  }
  void Select(std::initializer_list<const wchar_t*> names) {
    {
      skydesk::CPhotoRowsLock hold(view->GetList());
      view->GetList().SelectAllItems(FALSE);
      for (const wchar_t* n : names) view->GetList().SetItemSelected(Row(n), TRUE);
    }
    view->OnSelectionChanged();
  }
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> names;
    EXPECT_EQ(view->GetAllItemNames(names), 1);
    return names;
  }

  UiTestHost parent;
  RecordingHost app;
  std::unique_ptr<CDlgWebCollection> view;
  std::wstring folder;
};

TEST_F(WebCollectionTest, DirectoryEventsMakeRowsByCategoryAndLeaveFoldersOut) {
  EXPECT_EQ(Add(L"a.jpg"), 1);
  EXPECT_EQ(Add(L"clip.mp4"), 1);
  EXPECT_EQ(Add(L"notes.txt"), 1);
  EXPECT_EQ(Add(L"sub", true), 0);  // a folder is never listed
  app.tab = 1;
  EXPECT_EQ(Add(L"late.jpg"), 0);   // another tab is shown: nothing is listed
  EXPECT_EQ(view->GetAllItemNames(*std::make_unique<std::vector<std::wstring>>()), 0);
  EXPECT_EQ(view->IsViewIdle(), 1);
  app.tab = CDlgWebCollection::kTabId;
  EXPECT_EQ(view->IsViewIdle(), 0);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{folder + L"/a.jpg", folder + L"/clip.mp4", folder + L"/notes.txt"}));
  const auto category = [&](const wchar_t* name) {
    return AtRow(name, [](CAllCollectionsListCtrl& list, int row) { return U8(list.GetItemSubText(row).GetString()); });
  };
  EXPECT_EQ(AtRow(L"a.jpg", [](CAllCollectionsListCtrl& list, int row) { return U8(list.GetCellText(row, 0).GetString()); }),
            "a.jpg");
  EXPECT_EQ(category(L"a.jpg"), "7图片");
  EXPECT_EQ(category(L"clip.mp4"), "6视频");
  EXPECT_EQ(category(L"notes.txt"), "5其他");

  // A changed entry keeps its row; a removal outside the browser folder is not this view's.
  desk::FileItemRecord bigger = Entry(L"a.jpg", false, 999);
  EXPECT_EQ(view->OnDirEntry(bigger, 2), 1);
  EXPECT_EQ(Names().size(), 3u);
  desk::FileItemRecord elsewhere{};
  skyapi::CopyText(elsewhere.localPath, binding->GetDiskRoot() + L"/a.jpg");
  EXPECT_EQ(view->OnDirEntryRemoved(elsewhere), 0);
  EXPECT_EQ(view->OnDirEntryRemoved(Entry(L"clip.mp4")), 1);
  EXPECT_EQ(Names().size(), 2u);
  view->OnDirReset();
  EXPECT_TRUE(Names().empty());
}

// The skin dresses the list: the tiles' frames (eight, nine-grid), the group buttons and the
// other thumbnail lists' pictures, and the scroll bars' grid (17-pixel cells).
TEST_F(WebCollectionTest, TheSkinGivesTheListItsFramesAndButtons) {
  const CAllCollectionsListCtrl& list = view->GetList();
  const TUIImageInfo& frames = list.GetTileFrameImage();
  ASSERT_NE(frames.pImage, nullptr) << "instagram\\photo_overlay.png";
  EXPECT_EQ(frames.nFrameCount, 8);
  EXPECT_EQ(frames.rcStyleBox.left, 6);
  EXPECT_EQ(frames.rcStyleBox.bottom, 6);
  EXPECT_EQ(list.GetScrollBarWidth(), 17) << "list_scroll_v.png";
  EXPECT_EQ(list.GetScrollCellLength(), 18);
  EXPECT_NE(list.GetGroupButtonImage2().pImage, nullptr) << "instagram\\photo_up.png";
}

// The empty view's pieces: its background when the skin has one, the no-item title's style
// for its line (the empty message's before it), and the link-button style for the "more"
// tiles; a reload restyles a shown empty state.
TEST_F(WebCollectionTest, TheSkinDressesTheEmptyView) {
  CAllCollectionsListCtrl& list = view->GetList();
  CSkinManager* skin = GetSkinManager();
  ASSERT_NE(skin, nullptr);
  TUIFontInfo title, button;
  ASSERT_TRUE(skin->GetFont(L"photo_view_no_item_title", title));
  ASSERT_TRUE(skin->GetFont(L"group_list_empty_btn_n", button));
  EXPECT_EQ(list.GetPlaceholderStyle().crText, title.crText);
  EXPECT_EQ(list.GetPlaceholderStyle().nSize, title.nSize);
  EXPECT_EQ(list.GetMoreStyle().crText, button.crText);
  EXPECT_EQ(list.GetMoreStyle().bUnderline, button.bUnderline);
  TUIImageInfo none;
  EXPECT_EQ(list.GetNoItemBackground().pImage, skin->GetImage(L"photo_view\\bg_no_item.png", none) ? none.pImage : nullptr);

  TUIFontInfo other;
  other.crText = RGB(1, 2, 3);
  list.SetPlaceholderStyle(other);
  list.SetListState(1, 0, L"");
  ASSERT_EQ(list.Placeholders().at(CAllCollectionsListCtrl::kPlaceholderEmpty).m_styles[0].crText, RGB(1, 2, 3));
  view->ReloadSkin();
  EXPECT_EQ(list.Placeholders().at(CAllCollectionsListCtrl::kPlaceholderEmpty).m_styles[0].crText, title.crText);
}

TEST_F(WebCollectionTest, AnUpdateThatLeavesNoRowsShowsTheEmptyMessage) {
  view->OnItemUpdateBegin(0, L"来自-浏览器", 0);
  view->OnItemUpdateEnd(0, L"来自-浏览器", 0);
  EXPECT_EQ(view->GetList().GetEmptyMode(), 1);
  EXPECT_EQ(U8(view->GetList().GetEmptyTextValue().GetString()), "您的云盘中没有浏览器收藏。");
  view->OnItemUpdateBegin(1, L"来自-浏览器", 1);
  Add(L"a.jpg");
  view->OnItemUpdateEnd(1, L"来自-浏览器", 1);
  EXPECT_EQ(view->GetList().GetEmptyMode(), 0);
  EXPECT_TRUE(view->GetList().IsDrawEnabled());
  // While a view change is pending the update's begin is cancelled with a log line.
  binding->SetEngineReady();
  view->OnItemUpdateBegin(1, L"来自-浏览器", 1);
  ASSERT_EQ(app.logs.size(), 1u);
  EXPECT_EQ(U8(app.logs[0]), "void CDlgWebCollection::OnItemUpdateBegin() Cancel\n");
  EXPECT_TRUE(view->GetList().IsDrawEnabled());
}

TEST_F(WebCollectionTest, AGroupHeaderNarrowsToItsCategoryAndReturnBringsAllBack) {
  for (const wchar_t* n : {L"a.jpg", L"b.png", L"clip.mp4", L"notes.txt"}) Add(n);
  EXPECT_FALSE(view->IsControlVisible(L"BtnReturn"));
  view->ShowCategory(L"5其他");
  EXPECT_EQ(view->GetList().GetCategory(), CAllCollectionsListCtrl::kOther);
  EXPECT_EQ(view->GetList().GetGrouping(), CAllCollectionsListCtrl::kByDay);
  EXPECT_TRUE(view->IsControlVisible(L"BtnReturn"));
  EXPECT_TRUE(view->IsControlVisible(L"BtnArrow"));
  // The header click arrives as the list's message with the number of the key it handed out.
  // Made-up numbers, or the address of a real key of this process, show nothing.
  const ListGroupKey real{L"8视频"};
  for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(&real)}) {
    SendMessageW(view->GetHWND(), WM_LIST_GROUPTITLECLICK, forged, 0);
    SendMessageW(view->GetHWND(), WM_LIST_LINKCLICK, 0, static_cast<LPARAM>(forged));
  }
  EXPECT_EQ(view->GetList().GetCategory(), CAllCollectionsListCtrl::kOther);
  SendMessageW(view->GetHWND(), WM_LIST_GROUPTITLECLICK, HandListGroupKey(L"7图片"), 0);
  EXPECT_EQ(view->GetList().GetCategory(), CAllCollectionsListCtrl::kPictures);
  for (const wchar_t* key : {L"9笔记", L"8网页"}) {
    view->ShowCategory(key);
    EXPECT_EQ(view->GetList().GetCategory(), CAllCollectionsListCtrl::kPictures) << U8(key);
  }
  view->ShowAllCategories();
  EXPECT_EQ(view->GetList().GetCategory(), CAllCollectionsListCtrl::kAll);
  EXPECT_EQ(view->GetList().GetGrouping(), CAllCollectionsListCtrl::kByCategory);
  EXPECT_FALSE(view->IsControlVisible(L"BtnReturn"));
  EXPECT_FALSE(view->IsControlVisible(L"BtnArrow"));
}

TEST_F(WebCollectionTest, TheSelectionSetsTheViewButtonAndTheStatusTexts) {
  for (const wchar_t* n : {L"a.jpg", L"clip.mp4", L"notes.txt"}) Add(n);
  SendMessageW(view->GetHWND(), WM_WEBCOLLECTION_SHOWN, 0, 0);
  const struct {
    const wchar_t* name;
    const char* caption;
  } cases[] = {{L"clip.mp4", "播放"}, {L"a.jpg", "查看"}, {L"notes.txt", "打开"}};
  for (const auto& c : cases) {
    Select({c.name});
    EXPECT_EQ(U8(view->GetControlText(L"BtnView").GetData()), c.caption) << U8(c.name);
    EXPECT_TRUE(view->IsControlEnabled(L"BtnView"));
    // The category's icon, when the skin has it, lies before the text, not over it.
    if (const auto* button = dynamic_cast<CUIButton*>(view->FindControl(L"BtnView"));
        button != nullptr && button->GetIcon().pImage != nullptr) {
      EXPECT_GT(button->GetIconRect().right, button->GetIconRect().left) << U8(c.name);
      EXPECT_LE(button->GetIconRect().right, button->GetTextRect().left) << U8(c.name);
    }
    const WebCollectionStatus& s = view->GetStatus();
    EXPECT_EQ(s.texts[1], c.name);
    EXPECT_EQ(s.texts[2], folder + L"/" + c.name);
    EXPECT_EQ(U8(s.texts[4]), "大小：2.0 KB");
    EXPECT_EQ(U8(s.texts[6]).rfind("修改日期：", 0), 0u) << U8(s.texts[6]);
    ASSERT_FALSE(app.statuses.empty());
    EXPECT_TRUE(app.statuses.back() == s);
  }
  Select({L"a.jpg", L"clip.mp4"});
  EXPECT_FALSE(view->IsControlEnabled(L"BtnView"));
  EXPECT_TRUE(view->IsControlEnabled(L"BtnDownload"));
  EXPECT_TRUE(view->IsControlEnabled(L"BtnDelete"));
  EXPECT_EQ(U8(view->GetStatus().texts[6]), "已选中 2 个项目");
  Select({});
  EXPECT_FALSE(view->IsControlEnabled(L"BtnDelete"));
  EXPECT_EQ(U8(view->GetStatus().texts[6]), "3 个项目");

  // Hidden: an empty record goes to the main window, and selections stay the view's own.
  SendMessageW(view->GetHWND(), WM_WEBCOLLECTION_HIDDEN, 0, 0);
  EXPECT_TRUE(app.statuses.back() == WebCollectionStatus{});
  const size_t sent = app.statuses.size();
  Select({L"a.jpg"});
  EXPECT_EQ(app.statuses.size(), sent);
}

TEST_F(WebCollectionTest, AReloadWhileHiddenIsDoneWhenTheViewIsShown) {
  SendMessageW(view->GetHWND(), WM_WEBCOLLECTION_LOAD, 0, 0);
  EXPECT_TRUE(view->IsRefreshPending());
  EXPECT_EQ(binding->GetThumbSize(), L"256_256");
  const size_t before = engine->Count("ViewBrowserFolder");
  SendMessageW(view->GetHWND(), WM_WEBCOLLECTION_SHOWN, 0, 0);
  EXPECT_FALSE(view->IsRefreshPending());
  EXPECT_GT(engine->Count("ViewBrowserFolder"), before);
  EXPECT_EQ(engine->Last("ViewBrowserFolder")->a, L"来自-浏览器");
  EXPECT_EQ(U8(view->GetList().GetEmptyTextValue().GetString()), "正在载入列表，请稍候...");
  // Another tab is shown: the load is not this view's.
  app.tab = 1;
  SendMessageW(view->GetHWND(), WM_WEBCOLLECTION_HIDDEN, 0, 0);
  SendMessageW(view->GetHWND(), WM_WEBCOLLECTION_LOAD, 0, 0);
  EXPECT_FALSE(view->IsRefreshPending());
}

TEST_F(WebCollectionTest, TheMenuDownloadAndDeleteWorkOnTheSelection) {
  for (const wchar_t* n : {L"a.jpg", L"notes.txt"}) Add(n);
  const HWND list = view->GetList().GetSafeHwnd();
  Select({});
  view->ShowContextMenu(list, POINT{20, 20});
  EXPECT_EQ(view->LastMenuItems(), (std::vector<std::pair<int, std::wstring>>{{10028, L"刷新(&E)"}}));
  if (auto* menu = dynamic_cast<CUIMenuButton*>(view->FindControl(L"Menu"))) menu->CloseMenu();
  Select({L"a.jpg", L"notes.txt"});
  view->ShowContextMenu(nullptr, POINT{20, 20});  // not the list: ignored
  EXPECT_EQ(view->LastMenuItems().size(), 1u);
  view->ShowContextMenu(list, POINT{20, 20});
  EXPECT_EQ(view->LastMenuItems(),
            (std::vector<std::pair<int, std::wstring>>{{10019, L"下载(&L)"}, {10018, L"删除(&D)"}}));
  if (auto* menu = dynamic_cast<CUIMenuButton*>(view->FindControl(L"Menu"))) menu->CloseMenu();

  // Into the local cache folder: refused with the tip. Cancelled: nothing.
  app.folder = binding->GetDiskRoot() + L"/inside";
  SendMessageW(view->GetHWND(), WM_LIST_COMMAND, CDlgWebCollection::kCmdDownload, 0);
  ASSERT_TRUE(PumpUntil([&] { return !app.tips.empty(); }));
  EXPECT_EQ(U8(app.tips[0]), "不支持下载到本地缓存目录的操作。");
  EXPECT_TRUE(app.copied.empty());
  app.folder.clear();
  view->DownloadSelected();
  EXPECT_TRUE(app.copied.empty());
  EXPECT_EQ(app.stats, (std::vector<int>{93, 93}));
  app.folder = temp.Path("downloads");
  view->DownloadSelected();
  EXPECT_EQ(app.copied, (std::vector<std::wstring>{folder + L"/a.jpg", folder + L"/notes.txt"}));
  EXPECT_EQ(app.copyFolder, app.folder);

  SendMessageW(view->GetHWND(), WM_LIST_COMMAND, CDlgWebCollection::kCmdDelete, 0);
  EXPECT_EQ(app.deleted, (std::vector<std::wstring>{folder + L"/a.jpg", folder + L"/notes.txt"}));
}

// The list's keys, pressed with the list focused and taken by the program's loop: each ends in
// the action its button or menu item runs; F2 and the clipboard keys do nothing here.
TEST_F(WebCollectionTest, TheListsKeysRunTheViewsOwnActions) {
  for (const wchar_t* n : {L"a.jpg", L"b.jpg", L"notes.txt"}) Add(n);
  const HWND list = view->GetList().GetSafeHwnd();
  const auto programLoop = [](MSG& m) { return CWnd::WalkPreTranslateTree(nullptr, &m) != FALSE; };
  const struct {
    const char* what;
    const wchar_t* selected;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::wstring> viewed, deleted;  // viewed: the viewer's pictures, in name order
    bool loading;  // the list shows the loading text of a refresh
  } cases[] = {
      {"Enter views the picture", L"b.jpg", Qt::Key_Return, Qt::NoModifier,
       {folder + L"/a.jpg", folder + L"/b.jpg"}, {}, false},
      {"Delete deletes the selection", L"a.jpg", Qt::Key_Delete, Qt::NoModifier, {}, {folder + L"/a.jpg"}, false},
      {"F5 refreshes", L"a.jpg", Qt::Key_F5, Qt::NoModifier, {}, {}, true},
      {"F2 renames nothing", L"a.jpg", Qt::Key_F2, Qt::NoModifier, {}, {}, false},
      {"Ctrl+X moves nothing", L"a.jpg", Qt::Key_X, Qt::ControlModifier, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app.viewerList.clear();
    app.deleted.clear();
    view->GetList().ShowEmptyText(0, L"", FALSE);
    Select({c.selected});
    SetFocus(list);
    ASSERT_EQ(GetFocus(), list);
    dlgtest::PressKeyThroughLoop(parent.GetHWND(), c.key, QString(), programLoop, c.modifiers);
    viewer_test::PumpAll();
    // The viewer gets the pictures in the list's order, which its drawing thread may not
    // have settled yet.
    std::vector<std::wstring> viewed = app.viewerList;
    std::sort(viewed.begin(), viewed.end());
    EXPECT_EQ(viewed, c.viewed);
    if (!c.viewed.empty()) EXPECT_EQ(app.viewerFirst, folder + L"/" + c.selected);
    EXPECT_EQ(app.deleted, c.deleted);
    EXPECT_EQ(U8(view->GetList().GetEmptyTextValue().GetString()), c.loading ? "正在载入列表，请稍候..." : "");
  }
  EXPECT_TRUE(app.opened.empty());
}

TEST_F(WebCollectionTest, TheLoaderPutsThumbnailsOnTheirRowsAndSkipsDamagedOnes) {
  Add(L"a.jpg");
  Add(L"b.jpg");
  const std::wstring good = temp.Path("thumb_a.png"), bad = temp.Path("thumb_b.png");
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(10, 120, 200));
  ASSERT_TRUE(image.save(QString::fromStdWString(good), "PNG"));
  desk::testing::WriteFile(bad, "not a picture");

  // Not the shown tab: reports are dropped.
  view->OnThumbnailReady(folder + L"/a.jpg", good);
  viewer_test::PumpFor(100);
  EXPECT_EQ(view->LoadedImage(folder + L"/a.jpg"), nullptr);

  SendMessageW(view->GetHWND(), WM_WEBCOLLECTION_SHOWN, 0, 0);
  view->OnThumbnailReady(folder + L"/a.jpg", good);
  view->OnThumbnailReady(folder + L"/b.jpg", bad);
  ASSERT_TRUE(PumpUntil([&] { return RowPicture(L"a.jpg") != nullptr; }));
  Gdiplus::Image* loaded = view->LoadedImage(folder + L"/a.jpg");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetWidth(), 64u);
  viewer_test::PumpFor(100);
  EXPECT_EQ(view->LoadedImage(folder + L"/b.jpg"), nullptr);
  EXPECT_EQ(RowPicture(L"b.jpg"), nullptr);

  // Pictures are kept for visible rows only.
  view->DropImages({});
  EXPECT_EQ(view->LoadedImage(folder + L"/a.jpg"), nullptr);
  EXPECT_EQ(RowPicture(L"a.jpg"), nullptr);
}

// The status record carries a 16 x 16 icon: another file's type image at once, a picture's
// thumbnail once the loader has it (sent again then), nothing before.
TEST_F(WebCollectionTest, TheStatusIconIsTheTypeImageOrTheLoadedThumbnail) {
  Add(L"a.jpg");
  Add(L"notes.txt");
  SendMessageW(view->GetHWND(), WM_WEBCOLLECTION_SHOWN, 0, 0);
  Select({L"notes.txt"});
  Gdiplus::Image* icon = view->GetStatus().icon;
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetWidth(), 16u);
  EXPECT_EQ(icon->GetHeight(), 16u);
  EXPECT_EQ(app.statuses.back().icon, icon);

  Select({L"a.jpg"});
  EXPECT_EQ(view->GetStatus().icon, nullptr) << "no thumbnail yet";
  const size_t sent = app.statuses.size();
  const std::wstring thumb = temp.Path("thumb_a.png");
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(10, 120, 200));
  ASSERT_TRUE(image.save(QString::fromStdWString(thumb), "PNG"));
  view->OnThumbnailReady(folder + L"/a.jpg", thumb);
  ASSERT_TRUE(PumpUntil([&] { return app.statuses.size() > sent; }));
  const WebCollectionStatus& shown = app.statuses.back();
  ASSERT_NE(shown.icon, nullptr);
  EXPECT_EQ(shown.texts[1], L"a.jpg");
  Gdiplus::Color pixel;
  ASSERT_EQ(static_cast<Gdiplus::Bitmap*>(shown.icon)->GetPixel(8, 8, &pixel), Gdiplus::Ok);
  EXPECT_EQ(pixel.GetR(), 10);
  EXPECT_EQ(pixel.GetG(), 120);
  EXPECT_EQ(pixel.GetB(), 200);

  // Nothing selected, or the view hidden: no icon.
  Select({});
  EXPECT_EQ(view->GetStatus().icon, nullptr);
  SendMessageW(view->GetHWND(), WM_WEBCOLLECTION_HIDDEN, 0, 0);
  EXPECT_EQ(app.statuses.back().icon, nullptr);
}

TEST_F(WebCollectionTest, ViewingAPictureRunsTheViewerOverThePicturesOfTheList) {
  for (const wchar_t* n : {L"a.jpg", L"notes.txt", L"b.jpg", L"c.jpg"}) Add(n);
  app.viewerLast = folder + L"/c.jpg";
  Select({L"b.jpg"});
  SendMessageW(view->GetHWND(), WM_LIST_ITEM_OPEN, 2, Row(L"b.jpg"));
  EXPECT_EQ(app.viewerList, (std::vector<std::wstring>{folder + L"/a.jpg", folder + L"/b.jpg", folder + L"/c.jpg"}));
  EXPECT_EQ(app.viewerFirst, folder + L"/b.jpg");
  EXPECT_EQ(app.modalDuringViewer, std::vector<bool>{true});
  // A share from the viewer counts its events and logs through this view's host, and its
  // "申请个人认证" opens the service's verification page.
  ASSERT_TRUE(app.viewerShareHooks.recordStat && app.viewerShareHooks.writeLog && app.viewerShareHooks.openServicePage);
  app.viewerShareHooks.recordStat(73);
  app.viewerShareHooks.writeLog(L"分享错误码：7");
  app.viewerShareHooks.openServicePage(L"userauth");
  EXPECT_EQ(app.stats.back(), 73);
  EXPECT_EQ(app.logs.back(), L"分享错误码：7");
  EXPECT_EQ(app.pages, std::vector<std::wstring>{L"userauth"});
  EXPECT_FALSE(app.modal);
  EXPECT_TRUE(AtRow(L"c.jpg", [](CAllCollectionsListCtrl& list, int row) {
    const CBaseListRow* item = list.GetItem(row);
    return item != nullptr && item->IsSelected();
  }));  // the last one shown

  Select({L"notes.txt"});
  view->ViewSelected();
  EXPECT_EQ(app.opened, std::vector<std::wstring>{folder + L"/notes.txt"});
  Select({L"a.jpg", L"b.jpg"});
  view->ViewSelected();  // more than one: nothing
  EXPECT_EQ(app.opened.size(), 1u);
  EXPECT_EQ(app.modalDuringViewer.size(), 1u);
}

TEST_F(WebCollectionTest, ATipStillQueuedWhenTheViewClosesIsFreedWithIt) {
  const HWND hwnd = view->GetHWND();
  view->ShowTransientTip(L"已删除", 2000);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, hwnd, WM_WEBCOLLECTION_TIP, WM_WEBCOLLECTION_TIP, PM_NOREMOVE));
  DestroyWindow(hwnd);  // not pumped
  EXPECT_FALSE(PeekMessageW(&m, hwnd, WM_WEBCOLLECTION_TIP, WM_WEBCOLLECTION_TIP, PM_NOREMOVE));
  EXPECT_EQ(PostedRecords<WebCollectionText<WM_WEBCOLLECTION_TIP>>::Take(m.wParam), nullptr) << "taken with the view";
}

// Tips and loaded pictures reach the view by numbers it handed out: made-up numbers, or the
// address of a real text of this process (as another process could post), show no tip and
// free nothing; a tip handed by number still shows.
TEST_F(WebCollectionTest, TipsAndPicturesByNumbersTheViewDidNotHandOutAreNothing) {
  const HWND hwnd = view->GetHWND();
  auto text = std::make_unique<std::wstring>(L"forged");
  for (WPARAM forged : {WPARAM{0x5eed1234}, WPARAM{1}, reinterpret_cast<WPARAM>(text.get())}) {
    ASSERT_TRUE(PostMessageW(hwnd, WM_WEBCOLLECTION_TIP, forged, 2000));
    ASSERT_TRUE(PostMessageW(hwnd, WM_WEBCOLLECTION_IMAGE, forged, 0));
  }
  view->ShowTransientTip(L"已删除", 2000);
  ASSERT_TRUE(PumpUntil([&] { return !app.tips.empty(); }));
  EXPECT_EQ(app.tips, std::vector<std::wstring>{L"已删除"});
  EXPECT_EQ(*text, L"forged");
}

// The group keys the list posts with its link and title clicks, still queued when the view
// closes, are freed with it: the sanitizer's leak check is the assertion.
TEST_F(WebCollectionTest, ListClicksStillQueuedWhenTheViewClosesAreFreedWithIt) {
  const HWND hwnd = view->GetHWND();
  ASSERT_TRUE(PostMessageW(hwnd, WM_LIST_LINKCLICK, 0, static_cast<LPARAM>(HandListGroupKey(L"7图片"))));
  ASSERT_TRUE(PostMessageW(hwnd, WM_LIST_GROUPTITLECLICK, HandListGroupKey(L"8视频"), 0));
  DestroyWindow(hwnd);  // not pumped
  MSG m{};
  EXPECT_FALSE(PeekMessageW(&m, hwnd, WM_LIST_LINKCLICK, WM_LIST_GROUPTITLECLICK, PM_NOREMOVE));
}

PICTURE_F(WebCollectionTest, PictureWhenAsked) {
  const char* where = std::getenv("VIEWER_PICTURES");
  if (where == nullptr) GTEST_SKIP() << "set VIEWER_PICTURES to a folder to get the picture";
  for (int i = 0; i < 9; ++i) Add(L"saved" + std::to_wstring(i) + L".jpg");
  for (const wchar_t* n : {L"clip.mp4", L"talk.mkv", L"notes.txt"}) Add(n);
  SendMessageW(view->GetHWND(), WM_WEBCOLLECTION_SHOWN, 0, 0);
  view->OnItemUpdateEnd(12, L"来自-浏览器", 12);
  Select({L"notes.txt"});  // its frame and status icon
  viewer_test::PumpFor(400);
  const QImage surface = win::SurfaceOf(view->GetHWND());
  ASSERT_FALSE(surface.isNull());
  EXPECT_TRUE(surface.save(QString::fromStdString(std::string(where) + "/web_collections.png"), "PNG"));
  const QImage list = win::SurfaceOf(view->GetList().GetSafeHwnd());
  if (!list.isNull()) list.save(QString::fromStdString(std::string(where) + "/web_collections_list.png"), "PNG");
}

}  // namespace
