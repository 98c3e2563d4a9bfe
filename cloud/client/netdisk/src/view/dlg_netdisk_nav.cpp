// The net-disk view's navigation: the path bar (1011) with its history behind the back and
// forward buttons, the check of a path it is about to show, and the application's requests
// to show a cloud folder or a file in its folder (WM_NAVIGATE_PATH).
//
// The path bar speaks display texts: "所有文件" for the disk root, its folders below it
// separated by '\' ("所有文件\docs\2024"), and the virtual places by their own names
// ("资料分类\文档", "云盘回收站", a search result's text). The view's paths are the
// mirror's, with '/'; PathBarText and PathFromBarText turn one into the other.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <cstdlib>
#include <cwchar>

#include "../net_paths.h"
#include "binding/virtual_paths.h"
#include "foundation/file_util.h"
#include "foundation/ui_config.h"
#include "netdisk/dlg_netdisk.h"
#include "ui/path_ctrl.h"
#include "ui/search_ctrl.h"
#include "ui/skin_manager.h"
#include "win/text.h"

namespace {

using netdisk_paths::Lower;
using netdisk_paths::ParentOf;
using netdisk_paths::TrimSlashes;

std::wstring Swap(std::wstring text, wchar_t from, wchar_t to) {
  for (wchar_t& c : text)
    if (c == from) c = to;
  return text;
}

// What the search box refuses: separators and the quote that ends a search result's text.
constexpr wchar_t kSearchRefused[] = L"/\\<>\"|";

TUIImageInfo SkinImage(const wchar_t* name, int frames) {
  TUIImageInfo image;
  CSkinManager* skin = GetSkinManager();
  if (skin != nullptr && skin->GetImage(name, image) && image.pImage != nullptr) image.nFrameCount = frames;
  return image;
}

}  // namespace

int CDlgNetDisk::ListLeft() { return FolderTree() != nullptr && m_nLeftWidth > 0 ? m_nLeftWidth + 3 : 0; }

CUIFilePathCtrl* CDlgNetDisk::PathBar() { return dynamic_cast<CUIFilePathCtrl*>(GetControl(kPathLabel)); }

std::wstring CDlgNetDisk::PathBarText(const std::wstring& path) {
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  const std::wstring trimmed = TrimSlashes(path);
  if (!root.empty() && desk::IsAtOrUnder(trimmed, root)) {
    const std::wstring below = trimmed.size() > root.size() ? trimmed.substr(root.size()) : std::wstring();
    return desk::kAllFilesName + Swap(below, L'/', L'\\');
  }
  // A search result's text is the user's and is never split.
  if (desk::IsSearchResultPath(trimmed)) return trimmed;
  return Swap(trimmed, L'/', L'\\');
}

std::wstring CDlgNetDisk::PathFromBarText(const std::wstring& text) {
  const std::wstring all = desk::kAllFilesName;
  if (text == all || desk::StartsWithNoCase(text, all + L"\\")) {
    const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
    return TrimSlashes(root + Swap(text.substr(all.size()), L'\\', L'/'));
  }
  if (desk::IsSearchResultPath(text)) return text;
  return TrimSlashes(Swap(text, L'\\', L'/'));
}

void CDlgNetDisk::SetupPathBar() {
  CUIFilePathCtrl* bar = PathBar();
  if (bar == nullptr) return;
  // The places the bar may go back to; a search result is known by its ending.
  for (const wchar_t* root : {desk::kAllFilesName, desk::kCategoryRootName, desk::kFromBrowserName,
                              desk::kRecycleBinName, desk::kSearchResultName})
    bar->SetRootName(root, root);
  bar->AddHiddenFolder(L".Vexacache");
  // The skin's frame, panel and arrows (a segment offers its sub-folders only with arrows).
  const struct {
    const wchar_t* name;
    void (CUIFilePathCtrl::*apply)(const TUIImageInfo&);
  } looks[] = {{L"bar\\path_ctrl_frame.png", &CUIFilePathCtrl::SetFrameImage},
               {L"bar\\path_ctrl_pane.png", &CUIFilePathCtrl::SetPanelImage},
               {L"bar\\path_ctrl_arrow.png", &CUIFilePathCtrl::SetArrowImage},
               {L"bar\\path_ctrl_arrow_down.png", &CUIFilePathCtrl::SetDownArrowImage}};
  for (const auto& look : looks) {
    const TUIImageInfo image = SkinImage(look.name, 4);
    if (image.pImage != nullptr) (bar->*look.apply)(image);
  }
  bar->AddMergePattern(L"^\"\\w+\"的搜索结果$");
  FillPathRoots();
  if (auto* search = dynamic_cast<CUISearchCtrl*>(GetControl(kSearchBox))) {
    search->SetInvalidChars(kSearchRefused);
    CStdString prompt;
    if (CSkinManager* skin = GetSkinManager(); skin != nullptr && skin->GetText(L"Text_NetDisk_Edit_Search", prompt))
      search->SetDefaultText(prompt.GetData());
  }
  bar->SetPathCallback([this](const std::wstring& text) { return CheckPathBarPath(PathFromBarText(text)); });
  SetControlEnabled(kBtnBack, false);
  SetControlEnabled(kBtnForward, false);
}

void CDlgNetDisk::FillPathRoots() {
  CUIFilePathCtrl* bar = PathBar();
  if (bar == nullptr) return;
  bar->AddRootItem(desk::kAllFilesName, desk::kAllFilesName, SkinImage(L"bar\\url_icon_all.png", 4), true);
  const wchar_t* const images[] = {L"bar\\url_icon_doc.png", L"bar\\url_icon_pic.png", L"bar\\url_icon_music.png",
                                   L"bar\\url_icon_video.png"};
  for (int i = 0; i < 4; ++i) {
    const std::wstring folder = desk::CategoryFolderPath(i);
    bar->AddRootItem(desk::NamePart(folder), PathBarText(folder), SkinImage(images[i], 4), i == 3);
  }
  bar->AddRootItem(desk::kFromBrowserName, desk::kFromBrowserName, SkinImage(L"bar\\url_icon_se.png", 4), false);
  bar->AddRootItem(desk::kRecycleBinName, desk::kRecycleBinName, SkinImage(L"bar\\url_icon_recycle.png", 4), false);
}

bool CDlgNetDisk::CheckPathBarPath(const std::wstring& path) {
  if (IsVirtual(path)) return true;
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  if (!root.empty() && Lower(path) == Lower(root)) return true;  // the disk root has no record of its own
  desk::FileItemRecord record;
  if (!path.empty() && m_binding.GetFileInfo(path, record)) {
    if (record.isFolder != 0) {
      if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryTree(CString(path.c_str()));
      return true;
    }
    m_pHost->OpenSyncedFile(path);  // a typed file is opened, the bar stays where it was
    return false;
  }
  wchar_t tip[1024];
  std::swprintf(tip, 1024, L"%ls 是一个无效的路径。", m_binding.GetDisplayPath(path).c_str());
  m_pHost->SendTipMessage(tip);
  return false;
}

void CDlgNetDisk::UpdatePathBar(const std::wstring& path) {
  if (CUIFilePathCtrl* bar = PathBar()) bar->Navigate(PathBarText(path), false);
  UpdateHistoryButtons();
  SelectTreeItemOf(path);
  // The search box shows the words of a result shown (from the history too), and nothing
  // once a folder is shown; neither change is a new search.
  if (auto* search = dynamic_cast<CUISearchCtrl*>(GetControl(kSearchBox))) {
    std::wstring words;
    if (desk::IsSearchResultPath(path)) {
      const size_t open = path.find(L'"');
      const size_t close = open == std::wstring::npos ? open : path.find(L'"', open + 1);
      if (close != std::wstring::npos) words = path.substr(open + 1, close - open - 1);
    } else {
      m_strPreSearchFolder.clear();
    }
    if (std::wstring(search->GetText().GetData()) != words) search->SetText(words.c_str());
    UpdateSearchIcon();
  }
}

void CDlgNetDisk::UpdateHistoryButtons() {
  CUIFilePathCtrl* bar = PathBar();
  SetControlEnabled(kBtnBack, bar != nullptr && bar->CanGoBack());
  SetControlEnabled(kBtnForward, bar != nullptr && bar->CanGoForward());
}

void CDlgNetDisk::OnPathBarNavigated() {
  CUIFilePathCtrl* bar = PathBar();
  if (bar == nullptr) return;
  const std::wstring path = PathFromBarText(bar->GetPath());
  UpdateHistoryButtons();
  if (!path.empty() && Lower(path) != Lower(CurrentPath())) ShowFolder(path);
}

void CDlgNetDisk::OnPathBarSubFolders() {
  CUIFilePathCtrl* bar = PathBar();
  if (bar == nullptr) return;
  constexpr size_t kMostSubFolders = 31;
  const std::wstring folder = PathFromBarText(bar->GetDropDownFolder());
  std::vector<std::wstring> folders;
  if (desk::IsCategoryRootPath(folder)) {
    for (int i = 0; i < 4; ++i) folders.push_back(PathBarText(desk::CategoryFolderPath(i)));
  } else if (!folder.empty() && !IsVirtual(folder)) {
    std::vector<desk::FileItemRecord> records;
    m_binding.GetPathInfoTree(folder, 0, records, 1);
    for (const desk::FileItemRecord& record : records) {
      if (folders.size() == kMostSubFolders) break;
      folders.push_back(PathBarText(std::wstring(record.localPath, wcsnlen(record.localPath, skyapi::kPathChars))));
    }
  }
  bar->SetSubFolders(folders);
}

void CDlgNetDisk::GoBack() {
  if (CUIFilePathCtrl* bar = PathBar()) bar->GoBack();
  UpdateHistoryButtons();
}

void CDlgNetDisk::GoForward() {
  if (CUIFilePathCtrl* bar = PathBar()) bar->GoForward();
  UpdateHistoryButtons();
}

std::wstring CDlgNetDisk::PathBarFolderAt(POINT point) {
  CUIFilePathCtrl* bar = PathBar();
  if (bar == nullptr || !bar->IsVisible()) return {};
  const RECT rc = bar->GetPos();
  if (!PtInRect(&rc, point)) return {};
  const std::wstring text = bar->GetPathAt(point.x, point.y);
  return text.empty() ? std::wstring() : PathFromBarText(text);
}

LRESULT CDlgNetDisk::OnNavigatePath(WPARAM wParam, LPARAM showItself) {
  const auto asked = NetDiskPath<WM_NAVIGATE_PATH>::Take(wParam);
  if (asked == nullptr) return 0;
  const std::wstring path = TrimSlashes(asked->text);
  desk::FileItemRecord record;
  if (path.empty()) return 0;
  if (!m_binding.GetFileInfo(path, record)) {
    // On the disk below the disk root but not yet known to the engine (just made or copied
    // there): the loading overlay waits for it, and the navigation runs again then.
    const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
    std::error_code error;
    if (!root.empty() && desk::StartsWithNoCase(path, root + L"/") &&
        std::filesystem::exists(std::filesystem::path(win::WideToUtf8(path)), error))
      AwaitPath(path, showItself);
    return 0;
  }
  std::wstring target;
  if (showItself == 0) {
    // The item in its folder: the row is selected once the folder's listing arrives.
    // The disk root is listed though the engine keeps no record of it.
    const std::wstring parent = ParentOf(path);
    desk::FileItemRecord parentRecord;
    if (parent.empty() || (Lower(parent) != Lower(TrimSlashes(m_binding.GetDiskRoot())) &&
                           !m_binding.GetFileInfo(parent, parentRecord)))
      return 0;
    {
      std::lock_guard<std::mutex> hold(m_csShared);
      m_strSelectKey = path;
    }
    target = parent;
  } else if (record.isFolder != 0) {
    target = path;
  }
  if (target.empty()) return 0;
  ShowFolder(target);
  const HWND main = m_pHost->MainWindow(m_hWnd);
  if (main != nullptr) SendMessageW(main, WM_MAIN_SELECT_TAB, kNetDiskTabButton, 1);
  return 1;
}

// ---- the left tree ------------------------------------------------------------------

namespace {

// The tree's fixed entries in their order: the four categories under "资料分类", the
// disk root's entry "*" last (its folders load below it).
struct TreeEntry {
  const wchar_t* text;
  const wchar_t* name;
  const wchar_t* icon;
  bool child;  // of the category entry
};
constexpr TreeEntry kTreeEntries[] = {
    {L"资料分类", L"?category", L"icon_types.png", false},  {L"文档", L"?document", L"icon_doc.png", true},
    {L"图片", L"?picture", L"icon_pic.png", true},           {L"音乐", L"?music", L"icon_music.png", true},
    {L"视频", L"?video", L"icon_video.png", true},           {L"", L"|4", L"bar\\bg_tree_seperator.png", false},
    {L"我的分享", L"?myshare", L"icon_my_share.png", false}, {L"来自浏览器", L"?browser", L"icon_browser.png", false},
    {L"", L"|1", L"bar\\bg_tree_seperator.png", false},      {L"保险箱", L"?safebox", L"icon_safeboxs.png", false},
    {L"回收站", L"?recycle", L"icon_recycle.png", false},    {L"", L"|2", L"bar\\bg_tree_seperator.png", false},
    {L"操作历史", L"?history", L"icon_history_ic.png", false}, {L"", L"|3", L"bar\\bg_tree_seperator.png", false},
    {L"所有文件", L"*", L"icon_mydisk.png", false},
};
constexpr int kEntryValue = 25, kSeparatorValue = 11;

std::wstring NameOf(CUITreeElement* item) { return item != nullptr ? std::wstring(item->GetName().GetData()) : L""; }

IUIExplorerElement* ExplorerOf(CUITreeElement* item) {
  return item != nullptr ? static_cast<IUIExplorerElement*>(item->GetInterface(L"ExplorerItem")) : nullptr;
}

// The tree's entry of a name among the top level and the category's children.
CUITreeElement* FindEntry(CUITree& tree, const std::wstring& name) {
  for (CUITreeElement* top = tree.GetFirstItem(); top != nullptr; top = tree.GetNextSibling(top, true)) {
    if (NameOf(top) == name) return top;
    if (NameOf(top) != L"?category") continue;
    for (CUITreeElement* c = tree.GetFirstChild(top); c != nullptr; c = tree.GetNextSibling(c, true))
      if (NameOf(c) == name) return c;
  }
  return nullptr;
}

// The way from "*" down to a folder at or below the disk root, one folder at a time: the
// folder's own item (reached), else the last item on the way. With load, a branch that
// lacks the next folder is listed once; with open, each branch passed is opened.
struct TreeWalk {
  CUITreeElement* item = nullptr;
  bool reached = false;
};
TreeWalk WalkToFolder(CUITree& tree, const std::wstring& root, const std::wstring& path, bool load, bool open) {
  TreeWalk walk{FindEntry(tree, L"*"), false};
  const std::wstring below = path.size() > root.size() ? path.substr(root.size() + 1) : std::wstring();
  std::wstring relative;
  size_t start = 0;
  while (walk.item != nullptr && start < below.size()) {
    const size_t slash = below.find(L'/', start);
    const size_t end = slash == std::wstring::npos ? below.size() : slash;
    relative += (relative.empty() ? L"" : L"/") + below.substr(start, end - start);
    start = end + 1;
    CUITreeElement* child = nullptr;
    for (int pass = 0; pass < (load ? 2 : 1) && child == nullptr; ++pass) {
      if (pass == 1) {
        if (IUIExplorerElement* explorer = ExplorerOf(walk.item)) explorer->Refresh();
      }
      for (CUITreeElement* c = tree.GetFirstChild(walk.item); c != nullptr; c = tree.GetNextSibling(c, true)) {
        IUIExplorerElement* explorer = ExplorerOf(c);
        if (explorer != nullptr && Lower(Swap(explorer->GetPath(), L'\\', L'/')) == Lower(relative)) {
          child = c;
          break;
        }
      }
    }
    if (child == nullptr) return walk;
    if (open) walk.item->Expand(true);
    walk.item = child;
  }
  walk.reached = walk.item != nullptr;
  return walk;
}

// Selects an item (without notice) and scrolls it into view; with refresh its branch is
// listed again first.
void ShowTreeItem(CUITree& tree, CUITreeElement* item, bool refresh) {
  if (refresh)
    if (IUIExplorerElement* explorer = ExplorerOf(item)) explorer->Refresh();
  if (tree.GetSelectedItem() == item) return;
  tree.SelectItem(item, false);
  tree.EnsureVisible(item, true);
}

// The fixed entry that stands for a virtual place; empty for none.
std::wstring EntryOfPlace(const std::wstring& path) {
  if (desk::IsRecycleBinPath(path)) return L"?recycle";
  if (desk::IsCategoryRootPath(path)) return L"?category";
  if (desk::IsFromBrowserPath(path)) return L"?browser";
  for (const wchar_t* name : {L"?document", L"?picture", L"?music", L"?video"})
    if (path == desk::GetCategoryRootPath(name)) return name;
  return {};
}

}  // namespace

void CDlgNetDisk::BuildPaneEntries() {
  m_vecPaneEntries.clear();
  auto add = [this](int id, int parent, int kind, const wchar_t* image, std::wstring text, std::wstring path,
                    std::wstring parentPath) {
    m_vecPaneEntries.push_back(
        NavPaneEntry{id, parent, kind, SkinImage(image, 3), std::move(text), std::move(path), std::move(parentPath)});
  };
  add(0, -1, 0, L"icon_mydisk.png", L"所有文件", L"所有文件", L"所有文件");
  add(1, -1, 2, L"icon_types.png", desk::kCategoryRootName, desk::kCategoryRootName, desk::kCategoryRootName);
  static const wchar_t* const kCategoryImages[] = {L"icon_doc.png", L"icon_pic.png", L"icon_music.png",
                                                   L"icon_video.png"};
  const std::vector<std::wstring> folders = m_binding.GetCategoryFolders();
  for (size_t i = 0; i < folders.size() && i < 4; ++i) {
    const std::wstring& folder = folders[i];
    const size_t cut = folder.find_last_of(L'/');
    add(static_cast<int>(3 + i), 1, 3, kCategoryImages[i], cut == std::wstring::npos ? folder : folder.substr(cut + 1),
        folder, cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut));
  }
  add(14, -1, 8, L"icon_browser.png", desk::kFromBrowserName, desk::kFromBrowserName, m_binding.GetDiskRoot());
  add(12, -1, 6, L"icon_recycle.png", desk::kRecycleBinName, desk::kRecycleBinName, desk::kRecycleBinName);
}

void CDlgNetDisk::ApplyFolderAliases() {
  for (const NavPaneEntry& entry : m_vecPaneEntries) {
    if (entry.kind == 0 || entry.kind == 8) continue;
    std::wstring path = entry.path;
    while (!path.empty() && (path.back() == L'/' || path.back() == L'\\')) path.pop_back();
    if (!path.empty()) m_wndList.SetFolderAlias(path.c_str(), entry.text.c_str());
  }
}

CUITree* CDlgNetDisk::FolderTree() { return dynamic_cast<CUITree*>(GetControl(kFolderTree)); }

int CDlgNetDisk::BuildLeftTree() {
  CUITree* tree = FolderTree();
  if (tree == nullptr || tree->GetFirstItem() != nullptr) return 0;
  if (!m_pTreeCatalogue) m_pTreeCatalogue = std::make_unique<BindingExplorerCatalogue>(m_binding);
  CUITreeElement* category = nullptr;
  CUIExplorerElement* all = nullptr;
  for (const TreeEntry& entry : kTreeEntries) {
    const bool root = std::wstring(entry.name) == L"*";
    CUIExplorerElement* item = root ? new CUIExplorerElement(m_pTreeCatalogue.get()) : new CUIExplorerElementEx();
    const bool separator = entry.name[0] == L'|';
    CUITreeElement* added = tree->AddItem(item, entry.child ? category : nullptr);
    if (added == nullptr) continue;
    if (root) {
      item->SetPath(L"");
      item->SetRootItem(true);
      all = item;
    }
    item->SetTexts(entry.text, nullptr);
    if (root) item->CUITreeElement::SetText(entry.text);
    item->SetName(entry.name);
    item->SetData(separator ? kSeparatorValue : kEntryValue);
    if (separator) item->DisableSelection();
    // The main window's own places: greyed unless it shows them.
    if (desk::IsViewRoot(entry.name) && desk::GetCategoryRootPath(entry.name).empty() &&
        !desk::IsRecycleRoot(entry.name) && std::wstring(entry.name) != L"?browser" &&
        !m_pHost->CanOpenPlace(entry.name))
      item->SetEnabled(false);
    const TUIImageInfo icon = SkinImage(entry.icon, 1);
    if (icon.pImage != nullptr) item->SetImages(icon, 0, 16);
    if (std::wstring(entry.name) == L"?category") category = added;
  }
  // The categories open as the user left them ("CatagotyItemsExpand"); open without settings.
  CUIConfig* config = m_pHost->UiConfig();
  if (category != nullptr && (config == nullptr || config->GetCatagotyItemsExpand() != 0)) category->Expand(true);
  if (all == nullptr || !all->Refresh()) return 0;
  tree->SelectItem(all, false);
  return 1;
}

std::wstring CDlgNetDisk::GetTreeItemPath(CUITreeElement* item) {
  const std::wstring name = NameOf(item);
  if (name.empty() || name[0] == L'|') return {};
  if (name[0] == L'?') {
    if (desk::IsRecycleRoot(name.c_str())) return desk::kRecycleBinName;
    if (name == L"?browser") return desk::kFromBrowserName;
    const std::wstring place = desk::GetCategoryRootPath(name);
    return place.empty() ? name : place;
  }
  IUIExplorerElement* explorer = ExplorerOf(item);
  if (explorer == nullptr) return {};
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  const std::wstring relative = Swap(explorer->GetPath(), L'\\', L'/');
  return relative.empty() ? root : root + L"/" + relative;
}

void CDlgNetDisk::SelectTreePath(const std::wstring& path) {
  CUITree* tree = FolderTree();
  if (tree == nullptr || path.empty()) return;
  CUITreeElement* item = nullptr;
  const std::wstring place = EntryOfPlace(path);
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  if (!place.empty()) {
    item = FindEntry(*tree, place);
  } else if (!root.empty() && desk::IsAtOrUnder(path, root)) {
    // A folder the engine lists no more: its nearest parent.
    item = WalkToFolder(*tree, root, path, true, true).item;
  }
  // The folder shown keeps its branch in step with the mirror.
  if (item != nullptr) ShowTreeItem(*tree, item, place.empty());
}

LRESULT CDlgNetDisk::OnSelectTreePath(WPARAM pathNumber, LPARAM flags) {
  const auto asked = NetDiskPath<WM_SELECT_TREE_PATH>::Take(pathNumber);
  if (asked == nullptr) return 0;
  const std::wstring path = TrimSlashes(Swap(asked->text, L'\\', L'/'));
  if (FolderTree() == nullptr || path.empty()) return 0;
  const int force = LOWORD(flags), kind = HIWORD(flags);
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  const bool atRoot = !root.empty() && Lower(path) == Lower(root);
  if (force == 0 && !(atRoot && kind == 0)) return 0;
  return SelectTreeItemOf(path) ? 1 : 0;
}

bool CDlgNetDisk::SelectTreeItemOf(const std::wstring& path) {
  CUITree* tree = FolderTree();
  if (tree == nullptr || path.empty()) return false;
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  // A host without settings keeps the tree opening the way to every folder shown.
  CUIConfig* config = m_pHost->UiConfig();
  const bool autoNavigate = config == nullptr || config->GetAutoNavigateToLeftTree() != 0;
  if (autoNavigate || root.empty() || Lower(path) == Lower(root) || !desk::IsAtOrUnder(path, root)) {
    SelectTreePath(path);  // opens every folder on its way
    return tree->GetSelectedItem() != nullptr;
  }
  // Without the setting the tree keeps its closed branches: the highest closed folder on the
  // way stands for the path.
  const TreeWalk walk = WalkToFolder(*tree, root, path, true, false);
  if (!walk.reached) return false;
  CUITreeElement* chosen = walk.item;
  for (CUITreeElement* up = tree->GetParentItem(walk.item); up != nullptr; up = tree->GetParentItem(up))
    if (!up->IsExpanded()) chosen = up;
  ShowTreeItem(*tree, chosen, true);
  return true;
}

LRESULT CDlgNetDisk::OnRemoveTreePath(WPARAM pathNumber) {
  const auto asked = NetDiskPath<WM_REMOVE_TREE_PATH>::Take(pathNumber);
  if (asked == nullptr) return 0;
  const std::wstring path = TrimSlashes(Swap(asked->text, L'\\', L'/'));
  CUITree* tree = FolderTree();
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  if (tree == nullptr || path.empty() || root.empty() || Lower(path) == Lower(root) ||
      !desk::StartsWithNoCase(path, root + L"/"))
    return 0;
  const TreeWalk walk = WalkToFolder(*tree, root, path, false, false);
  if (!walk.reached) return 0;
  CUITreeElement* item = walk.item;
  // The selection moves up first, so the tree never points at a removed item.
  for (CUITreeElement* s = tree->GetSelectedItem(); s != nullptr; s = tree->GetParentItem(s))
    if (s == item) {
      if (CUITreeElement* parent = tree->GetParentItem(item)) tree->SelectItem(parent, false);
      break;
    }
  return tree->RemoveItem(item) ? 1 : 0;
}

void CDlgNetDisk::OnTreeSelectionChanged() {
  CUITree* tree = FolderTree();
  if (tree == nullptr) return;
  CUITreeElement* item = tree->GetSelectedItem();
  const std::wstring path = GetTreeItemPath(item);
  if (path.empty()) return;
  // The usage event of the place chosen: the main window's places by their names, a folder
  // of the disk 657; the categories count nothing here.
  const std::wstring name = NameOf(item);
  constexpr struct {
    const wchar_t* root;
    int event;
  } kPlaceEvents[] = {{L"?recycle", 86}, {L"?safebox", 361}, {L"?browser", 656}, {L"?myshare", 655}, {L"?history", 120}};
  if (name.size() > 1 && name[0] == L'?') {
    for (const auto& place : kPlaceEvents)
      if (name == place.root) m_pHost->RecordStatEvent(place.event);
  } else if (!name.empty() && name[0] != L'|') {
    m_pHost->RecordStatEvent(657);
  }
  // The main window's own places ("?myshare", "?safebox", "?history") are its views.
  if (desk::IsViewRoot(path.c_str())) {
    if (m_pHost->CanOpenPlace(path)) m_pHost->OpenPlace(path);
    return;
  }
  if (Lower(path) != Lower(CurrentPath())) ShowFolder(path);
}

std::wstring CDlgNetDisk::TreeFolderAt(POINT point, bool makeHot) {
  CUITree* tree = FolderTree();
  if (tree == nullptr || !tree->IsVisible()) return {};
  const RECT rc = tree->GetPos();
  if (!PtInRect(&rc, point)) return {};
  CUITreeElement* item = tree->HitTest(point, makeHot);
  const std::wstring name = NameOf(item);
  if (name.empty() || name[0] == L'|') return {};
  // A root of the client's own is its name (which takes no drop), the recycle bin excepted.
  if (name[0] == L'?') return desk::IsRecycleRoot(name.c_str()) ? std::wstring(desk::kRecycleBinName) : name;
  return GetTreeItemPath(item);
}

// ---- the search box ---------------------------------------------------------------

bool CDlgNetDisk::IsNavigableFolder(const std::wstring& path) {
  if (path.empty()) return false;
  if (IsVirtual(path)) return true;
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  desk::FileItemRecord record;
  return (!root.empty() && Lower(path) == Lower(root)) || m_binding.GetFileInfo(path, record);
}

void CDlgNetDisk::ApplySearchText(bool force) {
  auto* search = dynamic_cast<CUISearchCtrl*>(GetControl(kSearchBox));
  CUIFilePathCtrl* bar = PathBar();
  if (search == nullptr || bar == nullptr) return;
  std::wstring text;
  for (const wchar_t c : std::wstring(search->GetText().GetData()))
    if (std::wcschr(kSearchRefused, c) == nullptr) text += c;
  const size_t first = text.find_first_not_of(L" \t\r\n");
  text = first == std::wstring::npos ? std::wstring() : text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
  if (text.empty()) {
    if (!m_strPreSearchFolder.empty()) {
      const std::wstring back =
          IsNavigableFolder(m_strPreSearchFolder) ? m_strPreSearchFolder : TrimSlashes(m_binding.GetDiskRoot());
      m_strPreSearchFolder.clear();
      bar->Navigate(PathBarText(back), true, false, false, true, false);
    }
  } else {
    const std::wstring shown = CurrentPath();
    if (!desk::IsSearchResultPath(shown)) m_strPreSearchFolder = shown;
    wchar_t result[600];
    std::swprintf(result, 600, L"\"%ls\"的%ls", text.substr(0, 256).c_str(), desk::kSearchResultName);
    bar->Navigate(result, true, false, false, false, force);
  }
  UpdateHistoryButtons();
}
