/*
 * Fills an emptied pop-up menu for a selection or for the blank area, reading the state it needs
 * from the context during the build. Each public build method hands an empty selection to its
 * blank-area counterpart, and the net-disk one splits into a single-item and a multi-item path
 * before adding the shared tail. Small helpers append items and then only restrict or decorate
 * them, so the order of the calls is the order of the menu. The open-with list loaded while
 * building stays in the builder, because a later click carries only an index into it. Building
 * also has an effect outside the menu: the net-disk paths send usage lines.
 */
#include "lists/file_menu.h"

#include <algorithm>
#include <cwctype>

#include "shell/clipboard.h"
#include "ui/menu.h"

namespace {

using skyapi::SyncItemState;

// Parent value of items that belong to the menu's first level rather than to a submenu.
constexpr int kTop = -1;

// The parent is named by its item id, so the builders add a submenu's parent item before they add
// its children.
CUISubMenu* Add(CUIMenuButton* menu, int id, const std::wstring& text, int parent = kTop) {
  return menu->AddMenuItem(id, text.c_str(), parent);
}

// The type of the third argument picks the overload: a string is the item's text, while an int is
// the parent and the text comes from FileMenuText. A view that needs its own wording for a shared
// id uses the string form.
CUISubMenu* Add(CUIMenuButton* menu, int id, int parent = kTop) { return Add(menu, id, FileMenuText(id), parent); }

// Separators share one id and are disabled, so that id can't be used to find a particular one.
void Separator(CUIMenuButton* menu, int parent = kTop) {
  if (CUISubMenu* item = menu->AddMenuItem(kFileMenuSeparator, L"", parent)) item->SetEnabled(false);
}

// Only ever disables: passing true leaves the item as it was added. The null check lets callers
// wrap Add directly, whatever it returns.
void Enable(CUISubMenu* item, bool enabled) {
  if (item != nullptr && !enabled) item->SetEnabled(false);
}

void Tick(CUISubMenu* item, bool ticked) {
  if (item != nullptr && ticked) item->SetCheck(true);
}

// The picture is taken by reference because callers fill it in the same argument list, with
// GetMenuIcon or a sibling. It is read only in this body, after all arguments have been evaluated,
// so their order doesn't matter. Taking it by value could copy it before it is filled.
void SetIcon(CUISubMenu* item, const TUIImageInfo& image, bool found) {
  if (item != nullptr && found) item->SetIconImage(image);
}

// An item that is not downloaded counts the same as a synced one here, so both get the full set of
// file actions.
bool InCloud(uint32_t state) { return state == skyapi::kItemSynced || state == skyapi::kItemNotDown; }
bool IsDownload(uint32_t state) { return state == skyapi::kItemDownloading || state == skyapi::kItemWaitDown; }
bool IsUpload(uint32_t state) { return state == skyapi::kItemUploading || state == skyapi::kItemWaitUp; }

// The result keeps its dot, and only the last one counts: "a.tar.gz" gives ".gz". A dot in a
// folder name is ignored: in "C:\a.b\c" the dot is at 4 and the last separator at 6, so the result
// is empty.
std::wstring ExtensionOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\");
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  return path.substr(dot);
}

// Only the from number is filled in here; the braces stay in the line as placeholders.
std::wstring ClickLine(int from) {
  return L"pellor/userclick.html?types=nimbal&action=control&from=" + std::to_wstring(from) +
         L"&fangshi=1&ver={ver}&mid={mid}&zt={zt}&pid={pid}";
}

// The cloud path the safe box's paste compares: "/" for its root, the rest after the root
// name otherwise, with '/' separators and no trailing one.
constexpr const wchar_t* kSafeBoxRootName = L"我的文件保险箱";
// For example, a target ending in the root name followed by "\a\b\" leaves "\a\b\", which becomes
// "/a/b/" and then "/a/b". A target without the root name is taken whole, so "a\b" gives "/a/b".
std::wstring SafeBoxTargetRemotePath(const std::wstring& target) {
  const std::wstring root = kSafeBoxRootName;
  const size_t at = target.find(root);
  std::wstring rest = at == std::wstring::npos ? target : target.substr(at + root.size());
  std::replace(rest.begin(), rest.end(), L'\\', L'/');
  while (rest.size() > 1 && rest.back() == L'/') rest.pop_back();
  // Nothing is left when the target ends with the root name itself. This must come before the
  // front() call below, which is undefined on an empty string.
  if (rest.empty()) rest = L"/";
  if (rest.front() != L'/') rest.insert(rest.begin(), L'/');
  return rest;
}

// Folder paths compare as written, whatever separators end them.
bool SameFolder(std::wstring a, std::wstring b) {
  while (!a.empty() && (a.back() == L'/' || a.back() == L'\\')) a.pop_back();
  while (!b.empty() && (b.back() == L'/' || b.back() == L'\\')) b.pop_back();
  // Case and inner separators still count: "C:\a\" equals "C:\a", but not "c:\a" or "C:/a".
  return a == b;
}

}  // namespace

// The returned pointers are string literals, so callers never free them. Ids without a fixed text,
// such as the separator and the numbered new-file and open-with entries, give an empty string
// rather than null.
const wchar_t* FileMenuText(int id) {
  switch (id) {
    case kFileMenuSortName: return L"名称";
    case kFileMenuSortDate: return L"修改日期";
    case kFileMenuSortType: return L"类型";
    case kFileMenuSortSize: return L"大小";
    case kFileMenuSortLocation: return L"文件位置";
    case kFileMenuSortSharer: return L"分享者";
    case kFileMenuSortHeat: return L"热度";
    case kFileMenuNewFolder: return L"文件夹(&F)";
    case kFileMenuViewDetail: return L"详细信息(&D)";
    case kFileMenuViewMedium: return L"中等图标(&M)";
    case kFileMenuViewLarge: return L"大图标(&R)";
    case kFileMenuViewHuge: return L"超大图标(&X)";
    case kFileMenuDelete: return L"删除(&D)";
    case kFileMenuOpen: return L"打开(&O)";
    case kFileMenuCopy: return L"复制(&C)";
    case kFileMenuCut: return L"剪切(&T)";
    case kFileMenuPaste: return L"粘贴(&P)";
    case kFileMenuRename: return L"重命名(&M)";
    case kFileMenuUpload: return L"上传文件(&U)...";
    case kFileMenuCancelTransfer: return L"取消传输任务(&N)";
    case kFileMenuRetryTransfers: return L"重新传输(&T)";
    case kFileMenuRefresh: return L"刷新(&E)";
    case kFileMenuProperties: return L"属性(&R)";
    case kFileMenuHistoryVersions: return L"历史版本(&L)...";
    case kFileMenuOpenLocation: return L"打开文件位置(&I)";
    case kFileMenuShare: return L"分享给好友(&S)";
    case kFileMenuShowShare: return L"查看分享(&S)";
    case kFileMenuCancelShare: return L"取消分享(&L)";
    case kFileMenuDownloadTo: return L"指定文件夹(&S)...";
    case kFileMenuDownloadDesktop: return L"桌面(&D)";
    case kFileMenuDownloadCache: return L"本地缓存(&C)";
    case kFileMenuPrioritize: return L"优先传输(&P)";
    case kFileMenuToSafeBox: return L"转入保险箱(&B)";
    case kFileMenuGroupUpload: return L"上传文件(&U)...";
    case kFileMenuGroupNewFolder: return L"新建文件夹(&F)...";
    case kFileMenuGroupDownloadTo: return L"指定文件夹(&S)...";
    case kFileMenuGroupDownloadDesktop: return L"桌面(&D)";
    case kFileMenuSaveToDisk: return L"收藏到云盘(&S)";
    case kFileMenuImportFromDisk: return L"从云盘导入(&I)";
    case kFileMenuRemoveMember: return L"删除此成员(&U)";
    case kFileMenuRemoveMemberAndFiles: return L"删除此成员及其所有文件(&K)";
    case kFileMenuSafeBoxMove: return L"移动(&M)";
    case kFileMenuMoveTo: return L"移动到(&Q)";
    case kFileMenuOpenWithParent: return L"打开方式(&H)";
    case kFileMenuDownloadParent: return L"下载到(&W)";
    case kFileMenuViewParent: return L"查看(&V)";
    case kFileMenuSortParent: return L"排序方式(&O)";
    case kFileMenuNewParent: return L"新建(&W)";
    case kFileMenuChooseProgram: return L"选择程序...(&C)";
    default: return L"";
  }
}

// ---- clipboard defaults: the shell helpers ----

bool FileMenuContext::HasOwnClipboardData(std::wstring& folder) { return ::HasOwnClipboardData(folder) != 0; }
// The leading :: selects the global shell helper. Without it the name would find this member first
// and the call would recurse without end.
bool FileMenuContext::IsClipboardCut(HWND window) { return ::IsClipboardCut(window); }
std::vector<std::wstring> FileMenuContext::ClipboardFiles(HWND window) {
  std::vector<std::wstring> files;
  PasteFilesFromClipboard(files, window, false);
  return files;
}
std::vector<std::wstring> FileMenuContext::OwnClipboardFiles() {
  std::vector<std::wstring> files;
  GetClipboardFileList(files);
  return files;
}

// ---- builder ----

FileMenuBuilder::FileMenuBuilder(FileMenuContext& context) : m_context(context) {
  newMenuItems = [] {
    std::vector<ShellNewItem> items;
    CNewMenuItems::Instance().GetItems(items);
    return items;
  };
  // The list is held through a shared_ptr so the lambda stays copyable, as std::function requires;
  // copies of the function then work on the same list.
  auto shared = std::make_shared<COpenWithList>();
  openWithPrograms = [shared](const std::wstring& extension) {
    std::vector<OpenWithApp> apps;
    // Cleared before each load, so entries of the previous extension can't mix with the new ones.
    // A failed load returns an empty vector.
    shared->Clear();
    if (shared->LoadForExtension(extension)) shared->GetHandlers(apps);
    return apps;
  };
}

FileMenuBuilder::~FileMenuBuilder() = default;

// The position in the list is the offset of the menu id from kFileMenuFirstOpenWith, so id 17003
// belongs to out[3]. A multiple selection doesn't reload the list, so it then still holds the
// programs of an earlier single item.
bool FileMenuBuilder::GetOpenWithHandlers(std::vector<OpenWithApp>& out) const {
  out = m_openWith;
  return !out.empty();
}

void FileMenuBuilder::LoadOpenWith(const std::wstring& path) {
  m_openWith.clear();
  if (openWithPrograms) m_openWith = openWithPrograms(ExtensionOf(path));
}

void FileMenuBuilder::StatClick(int from) { m_context.SendStat(ClickLine(from)); }

// Error code 1 counts only together with display status 7; the codes in the table count under any
// display status.
bool FileMenuBuilder::CanRetryTransfers() {
  const desk::SyncStatusRecord status = m_context.GetSyncStatus();
  const uint32_t state = status.U32(desk::SyncStatusRecord::kDisplayStatus);
  const uint32_t code = status.U32(desk::SyncStatusRecord::kErrorCode);
  if (state == 7 && code == 1) return true;
  static constexpr uint32_t kRetryCodes[] = {10, 11, 15, 17, 20, 21, 22, 23, 30, 31, 32, 33};
  return std::find(std::begin(kRetryCodes), std::end(kRetryCodes), code) != std::end(kRetryCodes);
}

// Rules are tried from the most restrictive on. Without a live window the answer is false, so
// SetWindow has to come before a build for paste to be enabled. The client's own data from a group
// or the safe box is refused for every target handled here.
bool FileMenuBuilder::CanPasteInto(const std::wstring& target) {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return false;
  std::wstring source;
  const bool own = m_context.HasOwnClipboardData(source);
  const bool cut = m_context.IsClipboardCut(m_hWnd);
  if (own && (m_context.IsGroupPath(source) || m_context.IsSafeBoxPath(source))) return false;
  const std::vector<std::wstring> files = m_context.ClipboardFiles(m_hWnd);
  // A group accepts files from outside the client only; the client's own data is refused even when
  // it comes from the net disk.
  if (m_context.IsGroupPath(target)) return !own && !files.empty();
  if (!own) return !files.empty();
  // Moving files into the folder they already are in would do nothing, so it is refused. A copy
  // into the same folder passes this test.
  if (cut && SameFolder(source, target)) return false;
  // The client's own data may come without a shell file list, so its own list is asked as well
  // before paste is ruled out.
  return !files.empty() || !m_context.OwnClipboardFiles().empty();
}

// Differs from CanPasteInto in what it lets through: data from the safe box itself may be pasted
// when it was cut, but not when it was copied. Data from a group is refused either way.
bool FileMenuBuilder::CanPasteIntoSafeBox(const std::wstring& target) {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return false;
  std::wstring source;
  const bool own = m_context.HasOwnClipboardData(source);
  const bool cut = m_context.IsClipboardCut(m_hWnd);
  const bool fromSafeBox = own && m_context.IsSafeBoxPath(source);
  if (own && (m_context.IsGroupPath(source) || (fromSafeBox && !cut))) return false;
  std::vector<std::wstring> files = m_context.ClipboardFiles(m_hWnd);
  if (!own) return !files.empty();
  if (files.empty()) files = m_context.OwnClipboardFiles();
  if (files.empty()) return false;
  if (fromSafeBox) {
    std::wstring sourceRemote;
    // The source is a local path, so it is turned into its cloud path before the comparison with
    // the target. If that fails, the folders can't be compared and the paste stays allowed.
    if (m_context.SafeBoxRemotePath(source, sourceRemote)) {
      while (sourceRemote.size() > 1 && sourceRemote.back() == L'/') sourceRemote.pop_back();
      // Refuses a move within one folder: a source of "/a/" is trimmed to "/a" and matches a
      // target that ends in "\a" directly below the root name.
      if (sourceRemote == SafeBoxTargetRemotePath(target)) return false;
    }
  }
  return true;
}

// Adds nothing when no program was found, so even the entry for choosing a program is then absent.
// LoadOpenWith must have run for the same path first.
void FileMenuBuilder::AddOpenWithMenu(CUIMenuButton* menu, const std::wstring& path) {
  if (m_openWith.empty()) return;
  // For an image the submenu sits directly under the open item, with no line between them.
  if (!m_context.IsImageType(path)) Separator(menu);
  Add(menu, kFileMenuOpenWithParent);
  // The limit keeps the ids in 17000 to 17099, below kFileMenuChooseProgram at 17101. A longer
  // list would run into that id and a click could no longer be told apart.
  const int count = std::min<int>(static_cast<int>(m_openWith.size()), kFileMenuListLimit);
  for (int i = 0; i < count; ++i) {
    CUISubMenu* item = Add(menu, kFileMenuFirstOpenWith + i, m_openWith[i].displayName, kFileMenuOpenWithParent);
    TUIImageInfo image;
    SetIcon(item, image, GetOpenWithItemIcon(image, i, m_openWith));
  }
  Separator(menu, kFileMenuOpenWithParent);
  Add(menu, kFileMenuChooseProgram, kFileMenuOpenWithParent);
}

// downloadAdded tells the caller that the download parent is in the menu and needs its children.
// It stays false for items that are uploading, downloading or failed, and when the record can't be
// read.
void FileMenuBuilder::AddSingleNetDiskItems(CUIMenuButton* menu, const std::wstring& path, bool move,
                                            bool& downloadAdded) {
  // Loaded before the record is read, so the stored list belongs to this path even if the method
  // returns early.
  LoadOpenWith(path);
  desk::FileItemRecord record{};
  // An unknown path adds no items; the caller can still add the retry entry.
  if (!m_context.GetFileInfo(path, record)) return;
  const bool folder = record.isFolder != 0;
  const uint32_t state = record.state;
  const bool running = m_context.IsSyncRunning();
  StatClick(folder ? 48 : 47);

  if (InCloud(state)) {
    Add(menu, kFileMenuOpen);
    if (!folder) AddOpenWithMenu(menu, path);
    Separator(menu);
    Add(menu, kFileMenuCut);
    Add(menu, kFileMenuCopy);
    Separator(menu);
    Enable(Add(menu, kFileMenuDownloadParent), running);
    downloadAdded = true;
    Separator(menu);
    Add(menu, kFileMenuDelete);
    if (!m_context.IsPhotosFolder(m_strFolder)) Add(menu, kFileMenuRename);
    if (move) Enable(Add(menu, kFileMenuMoveTo), running);
    // Unlike moving and downloading, this entry stays enabled while the transfers are paused.
    Add(menu, kFileMenuToSafeBox);
  } else if (state == skyapi::kItemUploading || state == skyapi::kItemError || state == skyapi::kItemChecking ||
             state == skyapi::kItemWaitUp) {
    Add(menu, kFileMenuDelete);
  } else if (IsDownload(state)) {
    Add(menu, kFileMenuCancelTransfer);
  }
  // Comes on top of the entry chosen above: a waiting upload gets delete and prioritize, a waiting
  // download gets cancel and prioritize. Folders never get it.
  if (!folder && (IsUpload(state) || IsDownload(state))) Enable(Add(menu, kFileMenuPrioritize), running);
  // Without move the view is a virtual one, a search result or the photos folder, and only there
  // is the item offered a way to its real location.
  if (!move) {
    Separator(menu);
    Add(menu, kFileMenuOpenLocation);
  }
  if (InCloud(state)) {
    Separator(menu);
    TUIImageInfo share;
    const bool hasShareIcon = GetMenuIcon(share, kIconShareLink, m_mapIcons);
    // A shared item swaps the share entry for viewing and cancelling the share.
    if (record.shared != 0) {
      SetIcon(Add(menu, kFileMenuShowShare), share, hasShareIcon);
      Add(menu, kFileMenuCancelShare);
    } else {
      SetIcon(Add(menu, kFileMenuShare), share, hasShareIcon);
    }
  }
  Separator(menu);
  if (!folder) {
    Add(menu, kFileMenuHistoryVersions);
    Separator(menu);
  }
  Add(menu, kFileMenuProperties);
}

// Counts the states first and then offers an action only if the counts allow it for the selection
// as a whole. Being in neither transfer direction is enough for cut and copy, while sharing needs
// every item in the cloud.
void FileMenuBuilder::AddMultiNetDiskItems(CUIMenuButton* menu, const std::vector<std::wstring>& paths, bool move,
                                           bool& downloadAdded) {
  size_t down = 0, up = 0, folders = 0, inCloud = 0, shared = 0;
  for (const std::wstring& path : paths) {
    desk::FileItemRecord record{};
    // A path without a record is left out of the counts but still counts in n. One such path among
    // three therefore keeps down and inCloud at 2 or less, so neither cancel-transfer nor share
    // appears.
    if (!m_context.GetFileInfo(path, record)) continue;
    if (IsDownload(record.state)) ++down;
    if (IsUpload(record.state)) ++up;
    if (record.isFolder != 0) ++folders;
    if (InCloud(record.state)) {
      ++inCloud;
      if (record.shared != 0) ++shared;
    }
  }
  const size_t n = paths.size();
  const bool running = m_context.IsSyncRunning();
  // A mixed selection sends both lines. With two folders among three items, folders is 2, so 48 is
  // sent, and 2 < 3 sends 47 as well.
  if (folders > 0) StatClick(48);
  if (folders < n) StatClick(47);
  if (down == n) Add(menu, kFileMenuCancelTransfer);
  if (up == 0 && down == 0) {
    Add(menu, kFileMenuCut);
    Add(menu, kFileMenuCopy);
  }
  // Left out when everything is downloading, where cancelling is offered instead. With one
  // download among three items neither cut nor cancel was added, so delete comes first and needs
  // no separator before it.
  if (down < n) {
    if (up == 0 && down == 0) Separator(menu);
    Add(menu, kFileMenuDelete);
    if (move) Enable(Add(menu, kFileMenuMoveTo), up == 0 && running);
    Add(menu, kFileMenuToSafeBox);
  }
  if (inCloud == n) {
    Separator(menu);
    TUIImageInfo share;
    SetIcon(Add(menu, kFileMenuShare), share, GetMenuIcon(share, kIconShareLink, m_mapIcons));
    // Cancelling needs every item to be shared, while the share entry above is offered for a
    // partly shared selection too.
    if (shared == n) Add(menu, kFileMenuCancelShare);
  }
  Separator(menu);
  Enable(Add(menu, kFileMenuDownloadParent), up == 0 && running);
  downloadAdded = true;
  Separator(menu);
  Add(menu, kFileMenuProperties);
}

void FileMenuBuilder::BuildNetDiskMenu(CUIMenuButton* menu, const std::vector<std::wstring>& paths) {
  if (menu == nullptr) return;
  if (paths.empty()) {
    BuildNetDiskBlankMenu(menu);
    return;
  }
  const std::wstring view = m_context.GetViewPath();
  // Tested on the engine binding's view path, not on the folder set by SetFolderPath. It decides
  // whether the move-to entry appears in either path below.
  const bool move = !m_context.IsVirtualPath(view) && !m_context.IsSearchResultPath(view) &&
                    !m_context.IsPhotosFolder(view);
  bool downloadAdded = false;
  if (paths.size() == 1)
    AddSingleNetDiskItems(menu, paths.front(), move, downloadAdded);
  else
    AddMultiNetDiskItems(menu, paths, move, downloadAdded);

  if (CanRetryTransfers()) Add(menu, kFileMenuRetryTransfers);
  // The children go in only if a path above added their parent; otherwise they would name a parent
  // that is not in the menu.
  if (downloadAdded) {
    TUIImageInfo image;
    SetIcon(Add(menu, kFileMenuDownloadDesktop, kFileMenuDownloadParent), image, GetMenuIcon(image, kIconDesktop, m_mapIcons));
    Separator(menu, kFileMenuDownloadParent);
    TUIImageInfo folder;
    SetIcon(Add(menu, kFileMenuDownloadTo, kFileMenuDownloadParent), folder, GetMenuIcon(folder, kIconFolder, m_mapIcons));
    TUIImageInfo cache;
    SetIcon(Add(menu, kFileMenuDownloadCache, kFileMenuDownloadParent), cache,
            GetMenuIcon(cache, kIconDownToCache, m_mapIcons));
  }
}

// Each sort item pairs a command id with the column number it stands for, and the one equal to
// column is ticked. An icon size other than the four listed leaves the view submenu without a
// tick.
void FileMenuBuilder::AddViewAndSortSubmenus(CUIMenuButton* menu, const std::wstring& key, int iconSize, int column,
                                             const std::vector<std::pair<int, int>>& sortItems) {
  (void)key;
  Add(menu, kFileMenuViewParent);
  Tick(Add(menu, kFileMenuViewHuge, kFileMenuViewParent), iconSize == 256);
  Tick(Add(menu, kFileMenuViewLarge, kFileMenuViewParent), iconSize == 96);
  Tick(Add(menu, kFileMenuViewMedium, kFileMenuViewParent), iconSize == 48);
  Tick(Add(menu, kFileMenuViewDetail, kFileMenuViewParent), iconSize == 16);
  Add(menu, kFileMenuSortParent);
  // Entries appear in the order of the list, so each view sets its own order and leaves out
  // columns it lacks.
  for (const auto& [id, sortColumn] : sortItems) Tick(Add(menu, id, kFileMenuSortParent), column == sortColumn);
}

// Upload, paste and the new submenu depend on the binding's view path, while the icon size and the
// location column depend on the folder set by SetFolderPath. Both have to be current before the
// build.
void FileMenuBuilder::BuildNetDiskBlankMenu(CUIMenuButton* menu) {
  if (menu == nullptr) return;
  const std::wstring view = m_context.GetViewPath();
  const bool search = m_context.IsSearchResultPath(view);
  const bool virtualView = m_context.IsVirtualPath(view);
  const std::wstring key = m_context.GetDisplayPath(m_strFolder);
  if (CanRetryTransfers()) {
    Add(menu, kFileMenuRetryTransfers);
    Separator(menu);
  }
  Enable(Add(menu, kFileMenuUpload), !search);
  Separator(menu);
  // Built in three steps so that location lands right after the name. A search result gets the
  // columns 0, 4, 1, 2, 3 and a plain folder gets 0, 1, 2, 3.
  std::vector<std::pair<int, int>> sorts{{kFileMenuSortName, 0}};
  if (m_context.IsVirtualPath(m_strFolder) || m_context.IsSearchResultPath(m_strFolder))
    sorts.emplace_back(kFileMenuSortLocation, 4);
  sorts.insert(sorts.end(), {{kFileMenuSortDate, 1}, {kFileMenuSortType, 2}, {kFileMenuSortSize, 3}});
  // The icon size is looked up under the display key, but the sort column is that of the folder on
  // screen.
  AddViewAndSortSubmenus(menu, key, m_context.GetFolderIconSize(key), m_context.GetCurrentFolderOrder(), sorts);
  Add(menu, kFileMenuRefresh);
  Separator(menu);
  // The search test comes first, so the clipboard isn't examined at all in a search result.
  Enable(Add(menu, kFileMenuPaste), !search && CanPasteInto(view));
  Separator(menu);
  // Only the parent is disabled in virtual and search views; its children are still added below.
  Enable(Add(menu, kFileMenuNewParent), !virtualView && !search);
  TUIImageInfo folderIcon;
  SetIcon(Add(menu, kFileMenuNewFolder, kFileMenuNewParent), folderIcon, GetMenuIcon(folderIcon, kIconFolder, m_mapIcons));
  Separator(menu, kFileMenuNewParent);
  const std::vector<ShellNewItem> entries = newMenuItems ? newMenuItems() : std::vector<ShellNewItem>{};
  // Keeps the ids in 16000 to 16099. The offset is the position in the entries list, which the
  // icon lookup uses as well.
  const int count = std::min<int>(static_cast<int>(entries.size()), kFileMenuListLimit);
  for (int i = 0; i < count; ++i) {
    TUIImageInfo image;
    SetIcon(Add(menu, kFileMenuFirstNewFile + i, entries[i].menuText, kFileMenuNewParent), image,
            GetNewMenuItemIcon(image, i, entries));
  }
  Separator(menu);
  Add(menu, kFileMenuProperties);
  StatClick(53);
}

void FileMenuBuilder::BuildGroupMenu(CUIMenuButton* menu, const std::vector<FileMenuItem>& items) {
  if (menu == nullptr) return;
  if (items.empty()) {
    BuildGroupBlankMenu(menu);
    return;
  }
  const bool running = m_context.IsSyncRunning();
  const std::wstring gid = m_context.GroupIdOf(m_strFolder);
  // Outside a group the role is 0, which grants nothing, and the role is not asked for.
  const int role = gid.empty() ? 0 : m_context.GetMyRole(gid);
  // Roles 1 and 3 both get the two member entries; every other role value leaves them out.
  const bool manages = role == 1 || role == 3;
  if (items.size() == 1) {
    const FileMenuItem& item = items.front();
    LoadOpenWith(item.path);
    Tick(Add(menu, kFileMenuOpen), true);
    if (!item.isFolder) AddOpenWithMenu(menu, item.path);
    Separator(menu);
    Add(menu, kFileMenuCopy);
    Separator(menu);
    Enable(Add(menu, kFileMenuDownloadParent), running);
    Separator(menu);
    Add(menu, kFileMenuSaveToDisk);
    Separator(menu);
    if (manages) {
      Add(menu, kFileMenuRemoveMember);
      Add(menu, kFileMenuRemoveMemberAndFiles);
      Separator(menu);
    }
    Add(menu, kFileMenuDelete);
    // The rename entry is always shown, but it is enabled only inside a group and when the context
    // lets the user manage this very item.
    Enable(Add(menu, kFileMenuRename), !gid.empty() && m_context.CanManageItem(gid, item.path));
  } else {
    Add(menu, kFileMenuCopy);
    Separator(menu);
    Add(menu, kFileMenuDelete);
    Separator(menu);
    Enable(Add(menu, kFileMenuDownloadParent), running);
    Add(menu, kFileMenuSaveToDisk);
    if (manages) {
      Separator(menu);
      Add(menu, kFileMenuRemoveMember);
      Add(menu, kFileMenuRemoveMemberAndFiles);
    }
  }
  TUIImageInfo desktop;
  // Both branches above add the download parent, so no flag is needed here as in the net-disk
  // menu. The children carry the group's own ids rather than the net-disk download ids.
  SetIcon(Add(menu, kFileMenuGroupDownloadDesktop, kFileMenuDownloadParent), desktop,
          GetMenuIcon(desktop, kIconDesktop, m_mapIcons));
  Separator(menu, kFileMenuDownloadParent);
  TUIImageInfo folder;
  SetIcon(Add(menu, kFileMenuGroupDownloadTo, kFileMenuDownloadParent), folder, GetMenuIcon(folder, kIconFolder, m_mapIcons));
}

void FileMenuBuilder::BuildGroupBlankMenu(CUIMenuButton* menu) {
  if (menu == nullptr) return;
  const std::wstring key = m_context.GetGroupFolderKey(m_strFolder);
  Add(menu, kFileMenuGroupUpload);
  Add(menu, kFileMenuGroupNewFolder);
  Add(menu, kFileMenuImportFromDisk);
  Enable(Add(menu, kFileMenuPaste), CanPasteInto(m_strFolder));
  Separator(menu);
  // Both the icon size and the sort column are kept under the group folder's key, unlike in the
  // net-disk menu.
  AddViewAndSortSubmenus(menu, key, m_context.GetFolderIconSize(key), m_context.GetFolderOrder(key),
                         {{kFileMenuSortName, 0},
                          {kFileMenuSortHeat, 7},
                          {kFileMenuSortSize, 3},
                          {kFileMenuSortDate, 1},
                          {kFileMenuSortSharer, 6},
                          {kFileMenuSortType, 2}});
  // The group view's date column is the sharing date.
  for (CUISubMenu* item : menu->LevelItems(kFileMenuSortParent))
    if (item->GetId() == kFileMenuSortDate) item->SetText(L"分享日期");
  Add(menu, kFileMenuRefresh);
}

// Reads nothing from the context: the entries depend only on whether one or several items are
// selected, and none is disabled while the transfers are paused.
void FileMenuBuilder::BuildSafeBoxMenu(CUIMenuButton* menu, const std::vector<FileMenuItem>& items) {
  if (menu == nullptr) return;
  if (items.empty()) {
    BuildSafeBoxBlankMenu(menu);
    return;
  }
  const bool single = items.size() == 1;
  if (single) {
    Add(menu, kFileMenuOpen);
    Separator(menu);
  }
  Add(menu, kFileMenuCut);
  Add(menu, kFileMenuCopy);
  Separator(menu);
  // Here this id is a plain first-level entry with its own text, not the child of a download
  // submenu as in the net-disk menu.
  Add(menu, kFileMenuDownloadTo, L"下载到(&W)");
  Separator(menu);
  Add(menu, kFileMenuDelete);
  if (single) Add(menu, kFileMenuRename, L"重命名(&R)");
  Add(menu, kFileMenuSafeBoxMove);
  Separator(menu);
  // The shared id keeps its number but gets the safe box's wording, because its table text speaks
  // of saving into the cloud disk.
  Add(menu, kFileMenuSaveToDisk, L"转出保险箱(&F)...");
}

void FileMenuBuilder::BuildSafeBoxBlankMenu(CUIMenuButton* menu) {
  if (menu == nullptr) return;
  // The folder path itself serves as the settings key, with no translation as in the other two
  // views.
  const std::wstring& key = m_strFolder;
  Add(menu, kFileMenuUpload);
  Separator(menu);
  AddViewAndSortSubmenus(menu, key, m_context.GetFolderIconSize(key), m_context.GetFolderOrder(key),
                         {{kFileMenuSortName, 0}, {kFileMenuSortSize, 3}, {kFileMenuSortDate, 1}, {kFileMenuSortType, 2}});
  // The date entry is renamed once the submenu exists, since the shared helper takes its text from
  // the table.
  for (CUISubMenu* item : menu->LevelItems(kFileMenuSortParent))
    if (item->GetId() == kFileMenuSortDate) item->SetText(L"时间");
  Add(menu, kFileMenuRefresh);
  Separator(menu);
  // Uses the safe box's own paste test, which lets files cut in another safe-box folder through.
  Enable(Add(menu, kFileMenuPaste), CanPasteIntoSafeBox(m_strFolder));
  Separator(menu);
  Add(menu, kFileMenuNewFolder, L"新建文件夹(&F)...");
}
