// The safe-box folder picker: the lazily filled tree of safe-box folders.
#include "safebox/safebox_dir_dlg.h"

#include "shell/file_info_manager.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/ui_theme.h"
#include "win/imagelist.h"
#include "win/user.h"

namespace skydesk {

// A null host is replaced by the default one, so OnOK can use m_pHost without a check.
CDlgSafeBoxDir::CDlgSafeBoxDir(HWND parent, CCloudSafeBoxMgr& manager, ISafeBoxViewHost* host)
    : CComSkinDialog(kTemplateId, parent), m_manager(manager), m_pHost(host != nullptr ? host : &DefaultSafeBoxViewHost()) {}

CDlgSafeBoxDir::~CDlgSafeBoxDir() = default;

// Call this before the dialog runs: the moved folders filter every sub-folder answer as it
// arrives, and the source folder is what OnOK compares the choice with.
int CDlgSafeBoxDir::Init(const std::wstring& sourceFolder, const std::vector<std::wstring>& movedFolders, int operation) {
  m_strSrcFolder = sourceFolder;
  m_movedPaths = movedFolders;
  m_nOperation = operation;
  return 1;
}

BOOL CDlgSafeBoxDir::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(525, 354, true);
  SetDefaultButtons(kOk, kCancel);
  // The window is registered before InsertRoot asks for the root's sub-folders, because the answer
  // comes back to it as WM_SAFEBOX_SUBFOLDERS.
  m_manager.AddNotifyWindow(m_hWnd);
  InsertRoot();
  return TRUE;
}

void CDlgSafeBoxDir::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  if (CUILabel* prompt = AddLabel(kPrompt, 21, 45, 521, 68)) prompt->SetTextStyle(0);
  AddGroup(kFrame, 20, 67, 497, 298);
  // The tree sits just inside the frame: 21 + 474 = 495 against the frame's right edge of 497, and
  // 68 + 228 = 296 against its bottom of 298. TVS_LINESATROOT is not set, which is why the root
  // has no expand button.
  m_tree = CreateWindowExW(0, WC_TREEVIEWW, L"",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | TVS_HASBUTTONS | TVS_SHOWSELALWAYS |
                               TVS_FULLROWSELECT,
                           21, 68, 474, 228, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTree)), nullptr,
                           nullptr);
  if (m_tree != nullptr) {
    // The dialog owns this list, since a tree view does not destroy its normal image list;
    // OnDestroy does. Without a folder icon the list simply stays empty.
    if (m_images == nullptr) {
      // Every item shows the client's folder icon.
      m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
      FileInfoManager* icons = GetFileInfoManager();
      if (HICON icon = icons != nullptr ? icons->GetIconHandle(icons->GetFolderIconIndex(), 16) : nullptr)
        ImageList_AddIcon(m_images, icon);
    }
    TreeView_SetImageList(m_tree, m_images, TVSIL_NORMAL);
    TreeView_SetItemHeight(m_tree, 23);
    // The interface font (its face at 12 pixels) the file lists draw with too.
    SendMessageW(m_tree, WM_SETFONT, reinterpret_cast<WPARAM>(uitheme::Font(1)), TRUE);
  }
  AddButton(kOk, c.right - 176, c.bottom - 38, c.right - 101, c.bottom - 15);
  AddButton(kCancel, c.right - 95, c.bottom - 38, c.right - 20, c.bottom - 15);
}

void CDlgSafeBoxDir::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetLabelFont(kPrompt, L"com_dlg_default");
  TUIImageInfo image;
  // The button is tested before the image is loaded; if either fails, SetImage is skipped and the
  // dialog goes on.
  if (auto* b = dynamic_cast<CUIButton*>(GetControl(kOk)); b && LoadImage(L"btn_common_button2.png", image, 4)) b->SetImage(image);
  if (auto* b = dynamic_cast<CUIButton*>(GetControl(kCancel)); b && LoadImage(L"btn_common_button1.png", image, 4))
    b->SetImage(image);
  SetButtonTextStyles(kOk, L"setting_btn_ok_n", L"setting_btn_ok_f", L"setting_btn_ok_p", L"setting_btn_ok_d");
  SetButtonTextStyles(kCancel, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                      L"setting_btn_cancel_d");
}

void CDlgSafeBoxDir::InitControlTexts() {
  SetControlText(kFrameTitle, L"Vexa云盘");
  SetControlText(kPrompt, L"请选择移动到的位置：");
  SetControlText(kOk, L"确定");
  SetControlText(kCancel, L"取消");
}

// Every item: its text, image 0, a child count the tree asks for, its path as its data.
HTREEITEM CDlgSafeBoxDir::InsertItem(const std::wstring& path, const std::wstring& text, HTREEITEM parent) {
  // Each item owns a heap copy of its path through its item data. DeleteItem frees it, or the
  // branch below does when the tree refuses the item.
  if (m_tree == nullptr) return nullptr;
  auto* data = new std::wstring(path);
  HTREEITEM item = TreeView_AppendItem(m_tree, parent != nullptr ? parent : TVI_ROOT, text.c_str(), 0,
                                       I_CHILDRENCALLBACK, reinterpret_cast<LPARAM>(data));
  if (item == nullptr) {
    delete data;
    return nullptr;
  }
  // The position in m_items is also the item's request number less one, so entries may only be
  // appended while the dialog lives. Removing or reordering one would send a pending answer to the
  // wrong folder.
  m_items.push_back(item);
  return item;
}

std::wstring CDlgSafeBoxDir::PathOf(HTREEITEM item) const {
  if (m_tree == nullptr || item == nullptr) return {};
  const auto* path = reinterpret_cast<const std::wstring*>(TreeView_GetItemParam(m_tree, item));
  return path != nullptr ? *path : std::wstring();
}

int CDlgSafeBoxDir::InsertRoot() {
  m_requested.clear();
  m_expanded.clear();
  m_hasChildren.clear();
  m_knownFolders.clear();
  std::vector<CloudFileInfo> children;
  // Only whether "/" has a cached listing matters here; the children themselves are not used.
  // Without one the tree stays empty and 0 is returned.
  if (!m_manager.GetCachedChildren(L"/", children)) return 0;
  m_hRoot = InsertItem(L"/", L"文件保险箱", nullptr);
  if (m_hRoot == nullptr) return 0;
  // A top-level item shows no button, so the tree does not ask about it as it draws it; the
  // root's sub-folders are asked for at once, and it expands when they come.
  RequestChildren(m_hRoot);
  return 1;
}

// The tree asks whether an item has children each time it needs to know: 0 until the
// manager answered; its sub-folders are asked for once.
int CDlgSafeBoxDir::OnGetDispInfo(NMTVDISPINFOW& info) {
  if ((info.item.mask & TVIF_CHILDREN) == 0) return 0;
  // While OnDestroy empties the tree, an item's path may already be freed, so the question is
  // answered without reading it and without a new request.
  if (m_bClosing) {
    info.item.cChildren = 0;
    return 0;
  }
  HTREEITEM item = info.item.hItem;
  if (auto known = m_hasChildren.find(item); known != m_hasChildren.end()) {
    info.item.cChildren = known->second;
    return 0;
  }
  // This 0 is provisional and is not stored in m_hasChildren, so the tree can ask again once
  // OnSubFolders has recorded the real answer.
  info.item.cChildren = 0;
  RequestChildren(item);
  return 0;
}

void CDlgSafeBoxDir::RequestChildren(HTREEITEM item) {
  const std::wstring path = PathOf(item);
  // The insert doubles as the "already asked" test: the tree may put its question at every
  // repaint, yet the manager gets one request per item.
  if (path.empty() || !m_requested.insert(item).second) return;
  // Numbers start at 1 because OnSubFolders takes 0 as no folder. The third item inserted, at
  // index 2, is sent as 3, and its answer is read back from m_items[2].
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] == item) m_manager.ListSubfolders(static_cast<int>(i + 1), path);
}

// Keeps the folders being moved, and everything below them, from being offered as targets. With
// "/a" moved, "/a" and "/a/b" are dropped. The comparison is exact, letter case included.
std::vector<std::wstring> CDlgSafeBoxDir::RemoveMovedPaths(const std::vector<std::wstring>& paths) const {
  std::vector<std::wstring> kept;
  for (const std::wstring& path : paths) {
    bool moved = false;
    for (const std::wstring& folder : m_movedPaths) {
      // The folder itself and what lies below it; "/a" does not hide "/ab".
      if (path == folder || path.rfind(folder + L"/", 0) == 0) moved = true;
    }
    if (!moved) kept.push_back(path);
  }
  return kept;
}

void CDlgSafeBoxDir::OnSubFolders(WPARAM value, std::unique_ptr<std::vector<std::wstring>> owned) {
  // The number comes from a message, so it is checked before 1 is subtracted; 0 would otherwise
  // wrap to a huge index.
  if (value == 0 || value > m_items.size() || m_tree == nullptr) return;
  HTREEITEM item = m_items[value - 1];
  if (owned != nullptr) {
    const std::vector<std::wstring> kept = RemoveMovedPaths(*owned);
    // The count is taken after the filter, so a folder whose only sub-folders are being moved is
    // shown as having none. The kept paths go into one flat list, from which OnItemExpanding later
    // picks by parent.
    if (!kept.empty()) {
      m_hasChildren.emplace(item, 1);
      m_knownFolders.insert(m_knownFolders.end(), kept.begin(), kept.end());
    } else {
      m_hasChildren[item] = 0;
    }
  }
  // The root is expanded only after its folders are recorded, because expanding it runs
  // OnItemExpanding, which inserts from m_knownFolders.
  if (item == m_hRoot) TreeView_Expand(m_tree, item, TVE_EXPAND);
  // Its button shows or goes.
  RECT rect{};
  if (TreeView_GetItemRect(m_tree, item, &rect, FALSE)) InvalidateRect(m_tree, &rect, TRUE);
}

// Gives 1 or 0 once the answer is in, and -1 for a folder that is not in the tree or has no answer
// yet.
int CDlgSafeBoxDir::HasChildren(const std::wstring& path) const {
  HTREEITEM item = ItemOf(path);
  if (item == nullptr) return -1;
  auto it = m_hasChildren.find(item);
  return it == m_hasChildren.end() ? -1 : it->second;
}

void CDlgSafeBoxDir::OnItemExpanding(HTREEITEM item) {
  // Children are inserted on the first expansion only; collapsing and expanding again would
  // otherwise add them twice.
  if (item == nullptr || !m_expanded.insert(item).second) return;
  const std::wstring path = PathOf(item);
  if (path.empty()) return;
  SendMessageW(m_tree, WM_SETREDRAW, FALSE, 0);
  // The loop walks a copy, so a change to m_knownFolders during the inserts cannot invalidate it.
  // For an item "/docs", "/docs/x" is inserted and "/docs/x/y" waits until "/docs/x" is expanded.
  for (const std::wstring& known : std::vector<std::wstring>(m_knownFolders)) {
    if (RemoteParent(known) == path) InsertItem(known, LastComponent(known), item);
  }
  SendMessageW(m_tree, WM_SETREDRAW, TRUE, 0);
}

// Finds only folders already inserted. One below a parent that was never expanded gives null, so
// SelectPath and ExpandPath cannot jump straight to a deep path.
HTREEITEM CDlgSafeBoxDir::ItemOf(const std::wstring& path) const {
  for (HTREEITEM item : m_items)
    if (PathOf(item) == path) return item;
  return nullptr;
}

bool CDlgSafeBoxDir::SelectPath(const std::wstring& path) {
  HTREEITEM item = ItemOf(path);
  return item != nullptr && TreeView_SelectItem(m_tree, item);
}

void CDlgSafeBoxDir::ExpandPath(const std::wstring& path) {
  if (HTREEITEM item = ItemOf(path)) TreeView_Expand(m_tree, item, TVE_EXPAND);
}

// With nothing selected, or with the source folder selected, the dialog stays open. In the second
// case m_strSelected already holds the refused path, so the selected path counts only when the
// dialog ended with IDOK.
void CDlgSafeBoxDir::OnOK() {
  m_strSelected.clear();
  HTREEITEM selected = m_tree != nullptr ? TreeView_GetSelection(m_tree) : nullptr;
  if (selected == nullptr) return;
  m_strSelected = PathOf(selected);
  if (m_strSelected == m_strSrcFolder) {
    m_pHost->ShowMessage(m_hWnd, L"位置没有改变，请重新选择！", L"Vexa云盘", MB_ICONEXCLAMATION);
    return;
  }
  EndDialog(IDOK);
}

void CDlgSafeBoxDir::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyClick && id == kOk) OnOK();
  else if (msg.Type == NotifyClick && (id == kCancel || id == kFrameClose)) EndDialog(IDCANCEL);
}

// Children before their parents, each item's path freed.
void CDlgSafeBoxDir::DeleteItem(HTREEITEM item) {
  while (HTREEITEM child = TreeView_GetChild(m_tree, item)) DeleteItem(child);
  // The path is freed while the item still exists, since its pointer can be read only from the
  // item. Until the next line removes the item that pointer is stale, which is why m_bClosing must
  // be set before any deletion.
  delete reinterpret_cast<std::wstring*>(TreeView_GetItemParam(m_tree, item));
  TreeView_DeleteItem(m_tree, item);
}

void CDlgSafeBoxDir::OnDestroy() {
  LeaveSafeBoxNotices(m_manager, m_hWnd);
  m_bClosing = 1;
  if (m_tree != nullptr) {
    while (HTREEITEM top = TreeView_GetRoot(m_tree)) DeleteItem(top);
    // A null m_tree also turns away late sub-folder answers and tree notices.
    m_tree = nullptr;  // the window goes with the dialog
  }
  m_hRoot = nullptr;
  m_items.clear();
  if (m_images != nullptr) {
    ImageList_Destroy(m_images);
    m_images = nullptr;
  }
  CComSkinDialog::OnDestroy();
}

LRESULT CDlgSafeBoxDir::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The lock state is read again because the box may have been reopened before this message
  // arrived; then the picker stays. Ending with IDCANCEL makes the caller skip the move.
  if (msg == WM_SAFEBOX_LOCKED) {
    // The box was locked: its folders leave the screen, and no move is made.
    if (m_manager.IsLocked()) EndDialog(IDCANCEL);
    return 0;
  }
  if (msg == WM_SAFEBOX_SUBFOLDERS) {
    // A number this dialog was not handed marks no folder.
    if (auto folders = TakeSafeBoxResult<std::vector<std::wstring>>(lParam)) OnSubFolders(wParam, std::move(folders));
    return 0;
  }
  if (msg == WM_NOTIFY && lParam != 0 && m_tree != nullptr) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Notices from other controls fall through to the base dialog.
    if (header->hwndFrom == m_tree) {
      if (header->code == TVN_GETDISPINFOW) return OnGetDispInfo(*reinterpret_cast<NMTVDISPINFOW*>(lParam));
      if (header->code == TVN_ITEMEXPANDINGW) {
        auto* change = reinterpret_cast<NMTREEVIEWW*>(lParam);
        // A collapse arrives under the same code and must not count as the item's first expansion.
        if (change->action == TVE_EXPAND) OnItemExpanding(change->itemNew.hItem);
        return 0;  // always allowed
      }
      return 0;
    }
  }
  // This stands after the sub-folder branch so that OnSubFolders gets its result first. Whatever
  // this call claims does not reach the base dialog.
  if (FreeUnhandledResult(msg, wParam, lParam)) return 0;
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace skydesk
