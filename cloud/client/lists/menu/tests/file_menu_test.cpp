// The file views' right-click menus: entries, order, disabled and ticked states for the
// selection and folder, over a context the test fills; the paste tests and the paste into a
// local folder over the window layer's clipboard.
#include "lists/file_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/clipboard.h"
#include "ui/menu.h"
#include "win/ole.h"
#include "win/shell.h"
#include "win/text.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// One text per entry of a level: "<text>", "-" in front when disabled, "*" when ticked; a
// separator is "|".
Lines Level(CUIMenuButton& menu, int parent = -1) {
  Lines out;
  for (CUISubMenu* e : menu.LevelItems(parent)) {
    if (e->GetId() == kFileMenuSeparator) {
      out.push_back("|");
      continue;
    }
    out.push_back((e->IsEnabled() ? "" : "-") + std::string(e->GetCheck() ? "*" : "") +
                  win::WideToUtf8(e->GetText().GetData()));
  }
  return out;
}

std::set<int> Ids(CUIMenuButton& menu, int parent = -1) {
  std::set<int> ids;
  for (CUISubMenu* e : menu.LevelItems(parent)) ids.insert(e->GetId());
  return ids;
}

desk::FileItemRecord Record(uint32_t state, bool folder = false, bool shared = false) {
  desk::FileItemRecord r{};
  r.state = state;
  r.isFolder = folder ? 1 : 0;
  r.shared = shared ? 1 : 0;
  return r;
}

class FakeContext : public FileMenuContext {
 public:
  std::map<std::wstring, desk::FileItemRecord> records;
  std::wstring viewPath = L"/home/u/云盘/文档";
  uint32_t status = 2, errorCode = 0;
  bool running = true;
  int order = 0;
  std::map<std::wstring, int> iconSizes;
  std::vector<std::wstring> stats;
  std::wstring gid;
  int role = 0;
  bool canManage = false;
  // The clipboard as the menus see it.
  bool own = false;
  std::wstring ownFolder;
  bool cut = false;
  std::vector<std::wstring> files, ownFiles;

  bool GetFileInfo(const std::wstring& path, desk::FileItemRecord& out) override {
    auto it = records.find(path);
    if (it == records.end()) return false;
    out = it->second;
    return true;
  }
  desk::SyncStatusRecord GetSyncStatus() override {
    desk::SyncStatusRecord r;
    r.Zero();
    r.PutU32(desk::SyncStatusRecord::kDisplayStatus, status);
    r.PutU32(desk::SyncStatusRecord::kErrorCode, errorCode);
    return r;
  }
  void SendStat(const std::wstring& line) override { stats.push_back(line); }
  std::wstring GetViewPath() override { return viewPath; }
  bool IsImageType(const std::wstring& path) override { return path.ends_with(L".jpg"); }
  std::wstring GetDisplayPath(const std::wstring& path) override { return L"key:" + path; }
  bool IsGroupPath(const std::wstring& path) override { return path.starts_with(L"/group"); }
  bool IsSafeBoxPath(const std::wstring& path) override { return path.starts_with(L"/box"); }
  bool IsSyncRunning() override { return running; }
  int GetCurrentFolderOrder() override { return order; }
  int GetFolderIconSize(const std::wstring& key) override {
    auto it = iconSizes.find(key);
    return it == iconSizes.end() ? 48 : it->second;
  }
  int GetFolderOrder(const std::wstring&) override { return order; }
  std::wstring GroupIdOf(const std::wstring& path) override { return IsGroupPath(path) ? gid : L""; }
  int GetMyRole(const std::wstring&) override { return role; }
  bool CanManageItem(const std::wstring&, const std::wstring&) override { return canManage; }
  std::wstring GetGroupFolderKey(const std::wstring& path) override { return L"group:" + path; }
  bool SafeBoxRemotePath(const std::wstring& local, std::wstring& out) override {
    if (!IsSafeBoxPath(local)) return false;
    out = local.substr(4);  // "/box/a/b" -> "/a/b"
    if (out.empty()) out = L"/";
    return true;
  }
  bool HasOwnClipboardData(std::wstring& folder) override {
    folder = ownFolder;
    return own;
  }
  bool IsClipboardCut(HWND) override { return cut; }
  std::vector<std::wstring> ClipboardFiles(HWND) override { return files; }
  std::vector<std::wstring> OwnClipboardFiles() override { return ownFiles; }
};

class FileMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = L"file_menu_view";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, L"file_menu_view", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    builder.SetWindow(window);
    builder.SetFolderPath(L"/home/u/云盘/文档");
    builder.openWithPrograms = [this](const std::wstring& extension) {
      lastExtension = extension;
      return programs;
    };
    builder.newMenuItems = [this] { return newItems; };
  }
  void TearDown() override { DestroyWindow(window); }

  Lines NetDisk(const std::vector<std::wstring>& paths) {
    CUIMenuButton menu;
    builder.BuildNetDiskMenu(&menu, paths);
    return Level(menu);
  }

  HWND window = nullptr;
  FakeContext ctx;
  FileMenuBuilder builder{ctx};
  std::vector<OpenWithApp> programs;
  std::vector<ShellNewItem> newItems;
  std::wstring lastExtension;
};

TEST_F(FileMenuTest, ASyncedFileGetsTheWholeMenuWithItsOpenWithAndDownloadSubmenus) {
  ctx.records[L"/d/报告.doc"] = Record(skyapi::kItemSynced);
  programs = {{nullptr, L"Writer", L"writer \"%1\""}, {nullptr, L"Editor", L"edit \"%1\""}};
  CUIMenuButton menu;
  builder.BuildNetDiskMenu(&menu, {L"/d/报告.doc"});
  EXPECT_EQ(lastExtension, L".doc");
  EXPECT_EQ(Level(menu), (Lines{"打开(&O)", "|", "打开方式(&H)", "|", "剪切(&T)", "复制(&C)", "|", "下载到(&W)", "|",
                                "删除(&D)", "重命名(&M)", "移动到(&Q)", "转入保险箱(&B)", "|", "分享给好友(&S)", "|",
                                "历史版本(&L)...", "|", "属性(&R)"}));
  EXPECT_EQ(Level(menu, kFileMenuOpenWithParent), (Lines{"Writer", "Editor", "|", "选择程序...(&C)"}));
  EXPECT_EQ(Ids(menu, kFileMenuOpenWithParent),
            (std::set<int>{17000, 17001, kFileMenuSeparator, kFileMenuChooseProgram}));
  EXPECT_EQ(Level(menu, kFileMenuDownloadParent), (Lines{"桌面(&D)", "|", "指定文件夹(&S)...", "本地缓存(&C)"}));
  ASSERT_EQ(ctx.stats.size(), 1u);
  EXPECT_NE(ctx.stats[0].find(L"from=47&fangshi=1"), std::wstring::npos);
  std::vector<OpenWithApp> handlers;
  EXPECT_TRUE(builder.GetOpenWithHandlers(handlers));
  EXPECT_EQ(handlers.size(), 2u);

  // A shared picture: no separator before the open-with list, the share shown and cancelled.
  ctx.records[L"/d/a.jpg"] = Record(skyapi::kItemNotDown, false, true);
  const Lines picture = NetDisk({L"/d/a.jpg"});
  EXPECT_EQ(Lines(picture.begin(), picture.begin() + 3), (Lines{"打开(&O)", "打开方式(&H)", "|"}));
  EXPECT_NE(std::find(picture.begin(), picture.end(), "查看分享(&S)"), picture.end());
  EXPECT_NE(std::find(picture.begin(), picture.end(), "取消分享(&L)"), picture.end());
  EXPECT_EQ(std::find(picture.begin(), picture.end(), "分享给好友(&S)"), picture.end());
}

TEST_F(FileMenuTest, TransfersFoldersAndUnknownPathsGetOnlyTheirItems) {
  programs = {{nullptr, L"Player", L"play %1"}};
  ctx.viewPath = L"资料分类/文档";  // a virtual folder: no move, the location offered
  ctx.records[L"/d/film.mkv"] = Record(skyapi::kItemDownloading);
  EXPECT_EQ(NetDisk({L"/d/film.mkv"}), (Lines{"取消传输任务(&N)", "优先传输(&P)", "|", "打开文件位置(&I)", "|",
                                             "历史版本(&L)...", "|", "属性(&R)"}));

  ctx.viewPath = L"/home/u/云盘";
  ctx.records[L"/d/up.bin"] = Record(skyapi::kItemWaitUp);
  EXPECT_EQ(NetDisk({L"/d/up.bin"}), (Lines{"删除(&D)", "优先传输(&P)", "|", "历史版本(&L)...", "|", "属性(&R)"}));

  // A folder never has the open-with list, the priority or the history.
  ctx.records[L"/d/照片集"] = Record(skyapi::kItemSynced, true);
  const Lines folder = NetDisk({L"/d/照片集"});
  for (const char* absent : {"打开方式(&H)", "优先传输(&P)", "历史版本(&L)..."})
    EXPECT_EQ(std::find(folder.begin(), folder.end(), absent), folder.end()) << absent;
  EXPECT_NE(ctx.stats.back().find(L"from=48"), std::wstring::npos);
  ctx.records[L"/d/wait"] = Record(skyapi::kItemWaitDown, true);
  EXPECT_EQ(NetDisk({L"/d/wait"}), (Lines{"取消传输任务(&N)", "|", "属性(&R)"}));

  // A path the engine does not know: only the retry item when the engine asks for it.
  EXPECT_TRUE(NetDisk({L"/d/gone"}).empty());
  ctx.status = 7;
  ctx.errorCode = 1;
  EXPECT_EQ(NetDisk({L"/d/gone"}), Lines{"重新传输(&T)"});
}

TEST_F(FileMenuTest, PausedTransfersDisableDownloadAndMove) {
  ctx.running = false;
  ctx.records[L"/d/a.txt"] = Record(skyapi::kItemSynced);
  const Lines one = NetDisk({L"/d/a.txt"});
  EXPECT_NE(std::find(one.begin(), one.end(), "-下载到(&W)"), one.end());
  EXPECT_NE(std::find(one.begin(), one.end(), "-移动到(&Q)"), one.end());

  // In the photos folder there is no rename in the folder and no move from the view.
  ctx.running = true;
  ctx.viewPath = L"照片";
  builder.SetFolderPath(L"照片");
  const Lines photos = NetDisk({L"/d/a.txt"});
  EXPECT_EQ(std::find(photos.begin(), photos.end(), "重命名(&M)"), photos.end());
  EXPECT_EQ(std::find(photos.begin(), photos.end(), "移动到(&Q)"), photos.end());
  EXPECT_NE(std::find(photos.begin(), photos.end(), "打开文件位置(&I)"), photos.end());
}

TEST_F(FileMenuTest, SeveralItemsAreCountedByState) {
  ctx.records[L"/d/a"] = Record(skyapi::kItemSynced, false, true);
  ctx.records[L"/d/b"] = Record(skyapi::kItemNotDown, true, true);
  EXPECT_EQ(NetDisk({L"/d/a", L"/d/b"}),
            (Lines{"剪切(&T)", "复制(&C)", "|", "删除(&D)", "移动到(&Q)", "转入保险箱(&B)", "|", "分享给好友(&S)",
                   "取消分享(&L)", "|", "下载到(&W)", "|", "属性(&R)"}));
  EXPECT_EQ(ctx.stats.size(), 2u);  // one line for the folders, one for the files

  // One of them not in the cloud yet: neither share item; an upload disables move and download.
  ctx.records[L"/d/c"] = Record(skyapi::kItemUploading);
  EXPECT_EQ(NetDisk({L"/d/a", L"/d/c"}),
            (Lines{"删除(&D)", "-移动到(&Q)", "转入保险箱(&B)", "|", "-下载到(&W)", "|", "属性(&R)"}));

  // Everything downloading: only the cancel, then the download target and properties.
  ctx.records[L"/d/x"] = Record(skyapi::kItemDownloading);
  ctx.records[L"/d/y"] = Record(skyapi::kItemWaitDown);
  EXPECT_EQ(NetDisk({L"/d/x", L"/d/y"}), (Lines{"取消传输任务(&N)", "|", "下载到(&W)", "|", "属性(&R)"}));
}

TEST_F(FileMenuTest, ListsStopAtAHundredEntries) {
  for (int i = 0; i < 120; ++i) {
    programs.push_back({nullptr, L"P" + std::to_wstring(i), L"p" + std::to_wstring(i)});
    newItems.push_back(ShellNewItem{L".t" + std::to_wstring(i), L"类型" + std::to_wstring(i)});
  }
  ctx.records[L"/d/a.txt"] = Record(skyapi::kItemSynced);
  CUIMenuButton menu;
  builder.BuildNetDiskMenu(&menu, {L"/d/a.txt"});
  const std::set<int> openWith = Ids(menu, kFileMenuOpenWithParent);
  EXPECT_EQ(openWith.size(), 102u);  // 100 programs, the separator and the chooser
  EXPECT_TRUE(openWith.count(17099));
  EXPECT_FALSE(openWith.count(17100));

  CUIMenuButton blank;
  builder.BuildNetDiskBlankMenu(&blank);
  const std::set<int> created = Ids(blank, kFileMenuNewParent);
  EXPECT_EQ(created.size(), 102u);  // the folder, the separator and 100 entries
  EXPECT_TRUE(created.count(16099));
  EXPECT_FALSE(created.count(16100));
}

TEST_F(FileMenuTest, TheBlankMenuFollowsTheFolderKindAndItsSettings) {
  newItems = {ShellNewItem{L".txt", L"文本文档"}};
  ctx.iconSizes[L"key:/home/u/云盘/文档"] = 96;
  ctx.order = 3;
  ctx.files = {L"/tmp/x.txt"};
  CUIMenuButton menu;
  builder.BuildNetDiskBlankMenu(&menu);
  EXPECT_EQ(Level(menu), (Lines{"上传文件(&U)...", "|", "查看(&V)", "排序方式(&O)", "刷新(&E)", "|", "粘贴(&P)", "|",
                                "新建(&W)", "|", "属性(&R)"}));
  EXPECT_EQ(Level(menu, kFileMenuViewParent), (Lines{"超大图标(&X)", "*大图标(&R)", "中等图标(&M)", "详细信息(&D)"}));
  EXPECT_EQ(Level(menu, kFileMenuSortParent), (Lines{"名称", "修改日期", "类型", "*大小"}));
  EXPECT_EQ(Level(menu, kFileMenuNewParent), (Lines{"文件夹(&F)", "|", "文本文档"}));
  EXPECT_NE(ctx.stats.back().find(L"from=53"), std::wstring::npos);

  // A search result: no upload, paste or new; the location column can be sorted.
  ctx.viewPath = L"\"报告\"搜索结果";
  builder.SetFolderPath(ctx.viewPath);
  CUIMenuButton search;
  builder.BuildNetDiskBlankMenu(&search);
  EXPECT_EQ(Level(search), (Lines{"-上传文件(&U)...", "|", "查看(&V)", "排序方式(&O)", "刷新(&E)", "|", "-粘贴(&P)",
                                  "|", "-新建(&W)", "|", "属性(&R)"}));
  EXPECT_EQ(Level(search, kFileMenuSortParent), (Lines{"名称", "文件位置", "修改日期", "类型", "*大小"}));
}

TEST_F(FileMenuTest, PasteTestsRefuseForeignAndCircularSources) {
  const std::wstring here = L"/home/u/云盘/文档";
  struct Case {
    const char* what;
    bool own;
    std::wstring source;
    bool cut;
    std::vector<std::wstring> files, ownFiles;
    std::wstring target;
    bool expected;
  } cases[] = {
      {"files of another program", false, L"", false, {L"/tmp/a"}, {}, here, true},
      {"an empty clipboard", false, L"", false, {}, {}, here, false},
      {"our cut from the folder shown", true, here, true, {L"/x"}, {}, here, false},
      {"our copy from the folder shown", true, here, false, {L"/x"}, {}, here, true},
      {"our cut from elsewhere, own list only", true, L"/home/u/云盘", true, {}, {L"/y"}, here, true},
      {"our data from a group", true, L"/group/1/a", false, {L"/x"}, {}, here, false},
      {"our data from the safe box", true, L"/box/a", true, {L"/x"}, {}, here, false},
      {"our data into a group", true, here, false, {L"/x"}, {}, L"/group/1", false},
      {"other files into a group", false, L"", false, {L"/x"}, {}, L"/group/1", true},
  };
  for (const Case& c : cases) {
    ctx.own = c.own;
    ctx.ownFolder = c.source;
    ctx.cut = c.cut;
    ctx.files = c.files;
    ctx.ownFiles = c.ownFiles;
    EXPECT_EQ(builder.CanPasteInto(c.target), c.expected) << c.what;
  }
  builder.SetWindow(nullptr);
  ctx.own = false;
  ctx.files = {L"/tmp/a"};
  EXPECT_FALSE(builder.CanPasteInto(here)) << "no window";
}

TEST_F(FileMenuTest, TheSafeBoxTakesCutsFromOtherSafeBoxFoldersOnly) {
  struct Case {
    const char* what;
    bool own;
    std::wstring source;
    bool cut;
    std::vector<std::wstring> files;
    std::wstring target;
    bool expected;
  } cases[] = {
      {"files of another program", false, L"", false, {L"/tmp/a"}, L"/cache/我的文件保险箱/a", true},
      {"a copy inside the safe box", true, L"/box/a", false, {L"/x"}, L"/cache/我的文件保险箱/b", false},
      {"a cut to the same folder", true, L"/box/a/", true, {L"/x"}, L"/cache/我的文件保险箱/a/", false},
      {"a cut to the root from a folder", true, L"/box/a", true, {L"/x"}, L"/cache/我的文件保险箱", true},
      {"a cut from the root to the root", true, L"/box", true, {L"/x"}, L"/cache/我的文件保险箱\\", false},
      {"a cut to another folder", true, L"/box/a", true, {L"/x"}, L"/cache/我的文件保险箱\\a\\b", true},
      {"our data from a group", true, L"/group/1", true, {L"/x"}, L"/cache/我的文件保险箱", false},
      {"our data from the net disk", true, L"/home/u/云盘", false, {}, L"/cache/我的文件保险箱", false},
  };
  for (const Case& c : cases) {
    ctx.own = c.own;
    ctx.ownFolder = c.source;
    ctx.cut = c.cut;
    ctx.files = c.files;
    ctx.ownFiles.clear();
    EXPECT_EQ(builder.CanPasteIntoSafeBox(c.target), c.expected) << c.what;
  }
}

TEST_F(FileMenuTest, RetryIsOfferedForTheEnginesRetryableErrors) {
  const struct {
    uint32_t state, code;
    bool retry;
  } cases[] = {{7, 1, true}, {2, 1, false}, {2, 10, true}, {2, 17, true}, {2, 33, true}, {2, 12, false}, {7, 0, false}};
  for (const auto& c : cases) {
    ctx.status = c.state;
    ctx.errorCode = c.code;
    EXPECT_EQ(builder.CanRetryTransfers(), c.retry) << c.state << "/" << c.code;
  }
}

TEST_F(FileMenuTest, GroupMenusFollowTheUsersRole) {
  ctx.gid = L"g1";
  builder.SetFolderPath(L"/group/g1/a");
  CUIMenuButton member;
  builder.BuildGroupMenu(&member, {{L"/group/g1/a/x.txt", false}});
  EXPECT_EQ(Level(member), (Lines{"*打开(&O)", "|", "复制(&C)", "|", "下载到(&W)", "|", "收藏到云盘(&S)", "|", "删除(&D)",
                                  "-重命名(&M)"}));
  EXPECT_EQ(Level(member, kFileMenuDownloadParent), (Lines{"桌面(&D)", "|", "指定文件夹(&S)..."}));
  EXPECT_EQ(Ids(member, kFileMenuDownloadParent),
            (std::set<int>{kFileMenuGroupDownloadDesktop, kFileMenuSeparator, kFileMenuGroupDownloadTo}));

  ctx.role = 3;
  ctx.canManage = true;
  CUIMenuButton manager;
  builder.BuildGroupMenu(&manager, {{L"/group/g1/a/x.txt", false}});
  EXPECT_EQ(Level(manager), (Lines{"*打开(&O)", "|", "复制(&C)", "|", "下载到(&W)", "|", "收藏到云盘(&S)", "|",
                                   "删除此成员(&U)", "删除此成员及其所有文件(&K)", "|", "删除(&D)", "重命名(&M)"}));
  CUIMenuButton several;
  builder.BuildGroupMenu(&several, {{L"/group/g1/a/x", false}, {L"/group/g1/a/y", true}});
  EXPECT_EQ(Level(several), (Lines{"复制(&C)", "|", "删除(&D)", "|", "下载到(&W)", "收藏到云盘(&S)", "|", "删除此成员(&U)",
                                   "删除此成员及其所有文件(&K)"}));

  ctx.order = 7;
  CUIMenuButton blank;
  builder.BuildGroupBlankMenu(&blank);
  EXPECT_EQ(Level(blank), (Lines{"上传文件(&U)...", "新建文件夹(&F)...", "从云盘导入(&I)", "-粘贴(&P)", "|", "查看(&V)",
                                 "排序方式(&O)", "刷新(&E)"}));
  EXPECT_EQ(Level(blank, kFileMenuSortParent), (Lines{"名称", "*热度", "大小", "分享日期", "分享者", "类型"}));
}

TEST_F(FileMenuTest, SafeBoxMenus) {
  CUIMenuButton one;
  builder.BuildSafeBoxMenu(&one, {{L"/box/a.txt", false}});
  EXPECT_EQ(Level(one), (Lines{"打开(&O)", "|", "剪切(&T)", "复制(&C)", "|", "下载到(&W)", "|", "删除(&D)", "重命名(&R)",
                               "移动(&M)", "|", "转出保险箱(&F)..."}));
  CUIMenuButton two;
  builder.BuildSafeBoxMenu(&two, {{L"/box/a", false}, {L"/box/b", true}});
  EXPECT_EQ(Level(two), (Lines{"剪切(&T)", "复制(&C)", "|", "下载到(&W)", "|", "删除(&D)", "移动(&M)", "|",
                               "转出保险箱(&F)..."}));
  ctx.order = 1;
  ctx.iconSizes[L"/box"] = 16;
  builder.SetFolderPath(L"/box");
  CUIMenuButton blank;
  builder.BuildSafeBoxMenu(&blank, {});
  EXPECT_EQ(Level(blank), (Lines{"上传文件(&U)...", "|", "查看(&V)", "排序方式(&O)", "刷新(&E)", "|", "-粘贴(&P)", "|",
                                 "新建文件夹(&F)..."}));
  EXPECT_EQ(Level(blank, kFileMenuSortParent), (Lines{"名称", "大小", "*时间", "类型"}));
  EXPECT_EQ(Level(blank, kFileMenuViewParent), (Lines{"超大图标(&X)", "大图标(&R)", "中等图标(&M)", "*详细信息(&D)"}));
}

// ---- the paste into a local folder, over the real clipboard ----

class ShellPasteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("file_menu_paste_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "from" / "dir");
    fs::create_directories(root / "to");
    Write(root / "from" / "a.txt", "alpha");
    Write(root / "from" / "dir" / "b.txt", "beta");
    Write(root / "to" / "a.txt", "already here");
  }
  void TearDown() override {
    EmptyClipboardFor(nullptr);
    fs::remove_all(root);
  }
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void PutFiles(const std::vector<std::wstring>& files, DWORD effect) {
    FORMATETC fe{};
    STGMEDIUM m{};
    ASSERT_EQ(FillDataObjectWithFiles(&fe, &m, files), S_OK);
    IDataObject* data = win::NewDataObject();
    ASSERT_EQ(data->SetData(&fe, &m, TRUE), S_OK);
    FORMATETC fx{};
    SetFormatEtc(&fx, static_cast<CLIPFORMAT>(RegisterPreferredDropEffectFormat()), nullptr, DVASPECT_CONTENT, -1,
                 TYMED_HGLOBAL);
    STGMEDIUM mx{};
    mx.tymed = TYMED_HGLOBAL;
    mx.hGlobal = win::MakeGlobalBytes(reinterpret_cast<const BYTE*>(&effect), 4);
    ASSERT_EQ(data->SetData(&fx, &mx, TRUE), S_OK);
    ASSERT_EQ(OleSetClipboard(data), S_OK);
    data->Release();
  }
  std::wstring W(const fs::path& p) { return win::Utf8ToWide(p.string()); }
  fs::path root;
};

TEST_F(ShellPasteTest, CopiesUnderAFreeNameAndMovesWhatWasCut) {
  PutFiles({W(root / "from" / "a.txt"), W(root / "from" / "dir")}, DROPEFFECT_COPY);
  EXPECT_EQ(ShellPasteIntoFolder(W(root / "to")), 1);
  EXPECT_EQ(Read(root / "to" / "a.txt"), "already here");
  EXPECT_EQ(Read(root / "to" / "a (2).txt"), "alpha");
  EXPECT_EQ(Read(root / "to" / "dir" / "b.txt"), "beta");
  EXPECT_TRUE(fs::exists(root / "from" / "a.txt"));

  PutFiles({W(root / "from" / "dir")}, DROPEFFECT_MOVE);
  EXPECT_EQ(ShellPasteIntoFolder(W(root / "to")), 1);
  EXPECT_EQ(Read(root / "to" / "dir (2)" / "b.txt"), "beta");
  EXPECT_FALSE(fs::exists(root / "from" / "dir"));
}

TEST_F(ShellPasteTest, RefusesAFolderIntoItselfMissingSourcesAndMissingTargets) {
  PutFiles({W(root / "from")}, DROPEFFECT_COPY);
  EXPECT_EQ(ShellPasteIntoFolder(W(root / "from" / "dir")), 0);
  EXPECT_FALSE(fs::exists(root / "from" / "dir" / "from"));
  PutFiles({W(root / "from" / "none.txt")}, DROPEFFECT_COPY);
  EXPECT_EQ(ShellPasteIntoFolder(W(root / "to")), 0);
  PutFiles({W(root / "from" / "a.txt")}, DROPEFFECT_COPY);
  EXPECT_EQ(ShellPasteIntoFolder(W(root / "no such folder")), 0);
  EmptyClipboardFor(nullptr);
  EXPECT_EQ(ShellPasteIntoFolder(W(root / "to")), 0);
}

}  // namespace
