// CViewPictureBackupLeftPane and its tree view: the folder tree column of the picture
// backup window.
#include "picbackup_ui/folder_tree_pane.h"

#include <cwchar>

#include "foundation/text_format.h"
#include "picbackup_ui/child_pane.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"
#include "ui/tree_ctrl.h"
#include "win/text.h"
#include "win/time.h"

namespace picbackup_ui {

namespace {

// Keeps a tree of picture folders in step with the manager's folder records and tells the page
// which node was activated. The inner view owns the logic: it listens to the manager, builds nodes
// below the "all pictures" node held in m_root, and updates their counts. The outer pane owns the
// window and the skin, gives the view its tree control before creating it, and routes menu, wheel
// and selection events. Full rebuilds pass through the view's own message window, while hiding a
// folder removes nodes one by one.
constexpr const wchar_t* kTreeName = L"treeDirList";
constexpr const wchar_t* kGroupName = L"grpMainView";
constexpr const wchar_t* kMenuName = L"Menu";

// The tag is stored as the node's data, where TopNode looks it up, and it also selects the count
// in TopCount.
struct TopNodeRow {
  int tag;
  const wchar_t* name;
  const wchar_t* tooltip;  // null: the node's text
  const wchar_t* icon;
};
// From the top of the tree down.
constexpr TopNodeRow kTopNodes[] = {
    {kNodePhotos, L"照片", L"用相机或手机拍摄（带有Exif信息）的图片", L"icon_photo.png"},
    {kNodeLarge, L"大图", L"长和宽超过500像素（不带Exif信息）的图片", L"icon_pic.png"},
    {kNodeAll, L"所有图片", nullptr, L"icon_mydisk.png"},
};

// A record with cameraCount 30 and otherCount 12 shows 30 on the photo node and 12 on the large
// picture node. Other tags get the record's total.
int TopCount(const picbackup::PIC_DIR_INFO& record, int tag) {
  switch (tag) {
    case kNodePhotos: return record.cameraCount;
    case kNodeLarge: return record.otherCount;
    default: return record.count;
  }
}

std::string LoweredKey(const std::wstring& key) {
  std::string bytes = win::WideToUtf8(key);
  // Lowers the letters A to Z alone. Bytes of multi-byte UTF-8 characters are 0x80 or above, so
  // they pass through unchanged.
  for (char& c : bytes)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return bytes;
}

CUIExplorerElementEx* AsNode(CUIControl* control) { return dynamic_cast<CUIExplorerElementEx*>(control); }

IUIExplorerElement* ExplorerOf(CUIControl* node) {
  // Null for a null control or one that does not offer the interface, so callers test the result
  // once.
  return node != nullptr ? static_cast<IUIExplorerElement*>(node->GetInterface(L"ExplorerItem")) : nullptr;
}

// The node is `ancestor` or lies below it.
bool Within(CUIControl* node, CUIControl* ancestor) {
  // Walks up the parents beginning with the node itself, so a node counts as lying within itself.
  for (CUIControl* c = node; c != nullptr; c = c->GetParent())
    if (c == ancestor) return true;
  return false;
}

}  // namespace

CString FolderNodeText(const std::wstring& name, int count) {
  CString text;
  // The name "Trip" with 12 pictures becomes "Trip (12)".
  text.Format(L"%s (%d)", name.c_str(), count);
  return text;
}

int CompareFolderKeys(const std::wstring& a, const std::wstring& b) {
  // Both keys are lowered first, so names that differ only in the case of A to Z compare as equal.
  return CompareNaturalA(LoweredKey(a).c_str(), LoweredKey(b).c_str());
}

// ---- the tree view ----

CViewPictureBackupLeftPaneInner2::CViewPictureBackupLeftPaneInner2(picbackup::CPictureBackupManager& manager)
    : m_manager(manager) {}

CViewPictureBackupLeftPaneInner2::~CViewPictureBackupLeftPaneInner2() {
  if (m_listening) m_manager.RemoveNotify(this);
}

LRESULT CViewPictureBackupLeftPaneInner2::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgTreeRebuild) {
    Rebuild(static_cast<int>(wParam));
    return 0;
  }
  return IViewBase::HandleMessage(message, wParam, lParam);
}

int CViewPictureBackupLeftPaneInner2::Create(const RECT&, HWND, skydesk::IMainWnd* owner) {
  m_owner = owner;
  // The tree control comes from SetTree, which has to run before this; without it the settings are
  // skipped and later calls find nothing to fill.
  if (m_tree != nullptr) {
    m_tree->SetItemPadding(0, 0, 9, 0);
    m_tree->SetItemHeight(23);
    m_tree->SetIndent(12);
  }
  ApplySkin();
  m_manager.AddNotify(this);
  m_listening = true;
  // The first build goes through the message window, so without a window handle the tree stays
  // empty.
  SendToSelf(kRebuildFirst);
  return 1;
}

void CViewPictureBackupLeftPaneInner2::Destroy() {
  // The registration goes first, so the manager does not call into a tree that is being emptied.
  // Both WM_DESTROY and the pane's destructor come here, and the flag keeps the removal to one.
  if (m_listening) m_manager.RemoveNotify(this);
  m_listening = false;
  Clear();
  m_tree = nullptr;
  backup::CMessageWindow::Destroy();
}

void CViewPictureBackupLeftPaneInner2::ApplySkin() {
  if (m_tree == nullptr) return;
  m_tree->SetBkColor(RGB(255, 255, 255));
  if (CSkinManager* skin = GetSkinManager()) {
    TUIImageInfo image;
    // An image the skin does not have leaves the tree's present one in place.
    if (skin->GetImage(L"list_scroll_v.png", image)) m_tree->SetImageAttribute(L"vscrollbar", image);
    if (skin->GetImage(L"list_status_bg.png", image)) m_tree->SetItemStatusImage(image);
    if (skin->GetImage(L"arrow_expanded.png", image)) m_tree->SetExpandedImage(image);
    if (skin->GetImage(L"arrow_collapsed.png", image)) m_tree->SetCollapsedImage(image);
    if (skin->GetImage(L"checkbox.png", image)) m_tree->SetCheckBoxImage(image);
  }
  m_tree->Invalidate();
}

void CViewPictureBackupLeftPaneInner2::Layout() {
  if (m_tree == nullptr || m_owner == nullptr) return;
  if (CUIControl* group = m_owner->GetViewGroup()) m_tree->SetPos(group->GetPos());
}

void CViewPictureBackupLeftPaneInner2::Clear() {
  if (m_tree != nullptr) m_tree->RemoveAll();
  // RemoveAll takes the node away, so the pointer must not outlive it. EnsureTopNodes sets it
  // again on the next build.
  m_root = nullptr;
}

void CViewPictureBackupLeftPaneInner2::RequestHostLayout() {
  if (m_tree == nullptr) return;
  // The paint window is the pane, which passes the request on to the page to place the splitter.
  if (CUIPaintManager* pm = m_tree->GetManager())
    if (HWND pane = pm->GetPaintWindow()) PostMessageW(pane, kMsgPaneRelayout, 0, 0);
}

void CViewPictureBackupLeftPaneInner2::Repaint() {
  if (m_tree == nullptr) return;
  m_tree->Relayout();
  m_tree->Invalidate();
}

void CViewPictureBackupLeftPaneInner2::SendToSelf(int kind) {
  // SendMessageW runs the rebuild on the thread that owns the window and returns when it is done,
  // so the caller sees the finished tree.
  if (Handle() != nullptr) SendMessageW(Handle(), kMsgTreeRebuild, static_cast<WPARAM>(kind), 0);
}

bool CViewPictureBackupLeftPaneInner2::HasTopNodes() const { return m_tree != nullptr && m_tree->GetCount() > 0; }

CUIExplorerElementEx* CViewPictureBackupLeftPaneInner2::TopNode(int tag) const {
  if (m_tree == nullptr) return nullptr;
  for (int i = 0; i < m_tree->GetCount(); ++i) {
    CUIExplorerElementEx* node = AsNode(m_tree->GetItemAt(i));
    // The tag alone is not enough, because folder nodes carry kNodeAll too. An empty path marks a
    // top node.
    if (node != nullptr && static_cast<int>(node->GetData()) == tag && node->GetPath().empty()) return node;
  }
  return nullptr;
}

// Returns a copy of the child list, so that RefreshNode can remove children while it goes through
// them.
std::vector<CUIExplorerElementEx*> CViewPictureBackupLeftPaneInner2::Children(CUITreeElement* parent) const {
  std::vector<CUIExplorerElementEx*> children;
  if (parent == nullptr) return children;
  for (int i = 0; i < parent->GetCount(); ++i)
    if (CUIExplorerElementEx* node = AsNode(parent->GetItemAt(i))) children.push_back(node);
  return children;
}

std::wstring CViewPictureBackupLeftPaneInner2::DisplayName(const std::wstring& path) const {
  // The empty path stands for the whole collection, not for a folder.
  return path.empty() ? std::wstring(L"所有图片") : m_manager.Keys().GetFolderDisplayName(path);
}

CString CViewPictureBackupLeftPaneInner2::NodeText(const std::wstring& path) {
  const picbackup::PIC_DIR_INFO* record = m_manager.Tree().FindFolderNode(path);
  // A path without a record shows 0.
  return FolderNodeText(DisplayName(path), record != nullptr ? record->count : 0);
}

bool CViewPictureBackupLeftPaneInner2::SplitKey(const std::wstring& path, std::vector<std::wstring>& chain) const {
  // Succeeds with at least one entry in the chain. AddFolder and FindNode use the entries as the
  // node paths from the top level down to the folder.
  return !path.empty() && m_manager.Keys().SplitFolderKey(path, chain) && !chain.empty();
}

// ---- building ----

void CViewPictureBackupLeftPaneInner2::Rebuild(int kind) {
  // The first two kinds build the tree anew. After an ignore the nodes are updated in place, which
  // keeps the surviving ones and their expansion.
  if (kind == kRebuildFirst || kind == kRebuildLoaded) {
    Clear();
    // Starts with the children, because the root record is already represented by the top nodes.
    if (picbackup::PIC_DIR_INFO* top = m_manager.Tree().Root())
      for (const auto& child : top->children) AddFolderRecursive(*child.second);
    UpdateTopCounts();
  } else if (kind == kRebuildAfterIgnore) {
    if (m_root == nullptr) return;
    RefreshNode(m_root);
    UpdateTopCounts();
  }
}

void CViewPictureBackupLeftPaneInner2::AddFolderRecursive(const picbackup::PIC_DIR_INFO& record) {
  // Called for each record, but it returns at once when the top nodes exist. They have to come
  // first, since AddFolder fails without m_root.
  EnsureTopNodes();
  AddFolder(record);
  for (const auto& child : record.children) AddFolderRecursive(*child.second);
}

void CViewPictureBackupLeftPaneInner2::EnsureTopNodes() {
  if (m_tree == nullptr || HasTopNodes()) return;
  CSkinManager* skin = GetSkinManager();
  for (const TopNodeRow& top : kTopNodes) {
    auto* node = new CUIExplorerElementEx();
    node->SetPath(std::wstring());
    node->SetData(static_cast<UINT_PTR>(top.tag));
    const CString text = FolderNodeText(top.name, 0);
    node->SetTexts(text, top.tooltip);
    TUIImageInfo icon;
    if (skin != nullptr && skin->GetImage(top.icon, icon)) node->SetImages(icon, 0, 0);
    m_tree->AddItem(node);
    if (top.tag == kNodeAll) m_root = node;
  }
  if (m_root != nullptr) {
    // The second argument is false here and true where the picture list has to follow the
    // selection, as in RefreshNode.
    m_root->Select(true, false);
    m_root->Expand(true);
  }
  // HasFolders has just become true, so the page is asked to open the column.
  RequestHostLayout();
}

bool CViewPictureBackupLeftPaneInner2::AddFolder(const picbackup::PIC_DIR_INFO& record) {
  std::vector<std::wstring> chain;
  if (!SplitKey(record.name, chain) || m_root == nullptr) return false;
  CUITreeElement* current = m_root;
  // Goes down one level per prefix and creates what is not there yet. For a chain of three with
  // two levels present, just the third is created, and the texts of the first two are refreshed by
  // FindChild on the way.
  for (const std::wstring& prefix : chain) {
    CUITreeElement* next = FindChild(current, prefix);
    if (next == nullptr) next = CreateChild(current, prefix);
    if (next == nullptr) return false;
    current = next;
  }
  return true;
}

// More than a lookup: the text of a match is written anew, which is how existing nodes get their
// changed counts.
CUIExplorerElementEx* CViewPictureBackupLeftPaneInner2::FindChild(CUITreeElement* parent, const std::wstring& path) {
  for (CUIExplorerElementEx* child : Children(parent)) {
    if (child->GetPath() != path) continue;
    const CString text = NodeText(path);
    child->SetTexts(text, text);
    return child;
  }
  return nullptr;
}

CUIExplorerElementEx* CViewPictureBackupLeftPaneInner2::CreateChild(CUITreeElement* parent, const std::wstring& path) {
  if (m_tree == nullptr || parent == nullptr) return nullptr;
  auto* node = new CUIExplorerElementEx();
  node->SetPath(path);
  // Folder nodes carry the same tag as the "all pictures" node above them, and OnNodeActivated
  // sends it along with the path.
  node->SetData(kNodeAll);
  const CString text = NodeText(path);
  node->SetTexts(text, text);
  // A root (the desktop, the documents folder, a volume) shows its own icon, any other
  // folder the system's folder icon.
  const int type = m_manager.Keys().GetRootType(path);
  const TUIImageInfo* icon = type != 0 ? m_manager.GetRootIcon(type) : m_manager.GetPlainFolderIcon();
  if (icon != nullptr) node->SetImages(*icon, 0, 0);
  CUIExplorerElementEx* before = nullptr;
  // Finds the first sibling that sorts after the new folder. Between "a" and "c", a new "b" goes
  // before "c", while a "d" finds none and is appended.
  for (CUIExplorerElementEx* child : Children(parent))
    if (CompareFolderKeys(child->GetPath(), path) > 0) {
      before = child;
      break;
    }
  CUITreeElement* added =
      before != nullptr ? m_tree->InsertItemBefore(node, parent, before) : m_tree->AddItem(node, parent);
  // A node the tree did not accept still belongs to this method and is deleted here.
  if (added == nullptr) delete node;
  return added != nullptr ? node : nullptr;
}

void CViewPictureBackupLeftPaneInner2::UpdateTopCounts() {
  const picbackup::PIC_DIR_INFO* top = m_manager.Tree().FindFolderNode(std::wstring());
  // Without a root record the top nodes keep their texts.
  if (top == nullptr) return;
  for (const TopNodeRow& row : kTopNodes) {
    CUIExplorerElementEx* node = TopNode(row.tag);
    IUIExplorerElement* item = ExplorerOf(node);
    if (item == nullptr) continue;
    const CString text = FolderNodeText(row.name, TopCount(*top, row.tag));
    item->SetTexts(text, row.tooltip);
  }
  Repaint();
}

// Looks a node up without creating nodes or changing texts, unlike the walk in AddFolder, and
// gives null as soon as one level is not found.
CUIExplorerElementEx* CViewPictureBackupLeftPaneInner2::FindNode(const std::wstring& path) {
  std::vector<std::wstring> chain;
  if (!SplitKey(path, chain) || m_root == nullptr) return nullptr;
  CUIExplorerElementEx* current = m_root;
  for (const std::wstring& prefix : chain) {
    CUIExplorerElementEx* next = nullptr;
    for (CUIExplorerElementEx* child : Children(current))
      if (child->GetPath() == prefix) next = child;
    if (next == nullptr) return nullptr;
    current = next;
  }
  return current;
}

// ---- refreshing and removing ----

void CViewPictureBackupLeftPaneInner2::RefreshNode(CUITreeElement* node) {
  IUIExplorerElement* item = ExplorerOf(node);
  if (item == nullptr || m_tree == nullptr) return;
  // A copy of the path, used for both the record lookup and the new text.
  const std::wstring path = item->GetPath();
  if (const picbackup::PIC_DIR_INFO* record = m_manager.Tree().FindFolderNode(path)) {
    const CString text = FolderNodeText(DisplayName(path), record->count);
    item->SetTexts(text, text);
    // A child whose record has gone removes itself during this call.
    for (CUIExplorerElementEx* child : Children(node)) RefreshNode(child);
    return;
  }
  // The folder has gone (emptied or ignored): the picture list follows the selection up.
  if (node == m_root) m_root = nullptr;
  // The selection may lie several levels below the vanished folder, so its ancestors are checked
  // too. It moves before the removal, while the selected node still exists.
  if (CUITreeElement* selected = m_tree->GetSelectedItem(); selected != nullptr && Within(selected, node)) {
    CUITreeElement* target = m_tree->GetParentItem(node);
    if (target == nullptr) target = m_root;
    if (target != nullptr) target->Select(true, true);
  }
  RemoveNode(node);
}

void CViewPictureBackupLeftPaneInner2::RemoveNode(CUITreeElement* node) {
  // The node must not be used after this.
  if (m_tree != nullptr) m_tree->RemoveItem(node);
  Repaint();
}

void CViewPictureBackupLeftPaneInner2::RemoveFolder(const std::wstring& path) {
  const picbackup::PIC_DIR_INFO* record = m_manager.Tree().FindFolderNode(path);
  if (record == nullptr || m_tree == nullptr) return;
  // Read while the record is still there, since RemoveFolder runs on the notice that comes before
  // the hiding.
  const int hiddenCount = record->count;
  CUIExplorerElementEx* node = FindNode(path);
  if (node == nullptr) return;
  CUITreeElement* parent = m_tree->GetParentItem(node);
  if (parent != nullptr && m_tree->GetSelectedItem() == node) parent->Select(true, true);
  // Goes from the parent up to the "all pictures" node. The records still include the hidden
  // folder, so its count is taken off by hand: an ancestor with 50 pictures shows 38 when 12 are
  // hidden. The rebuild after the ignore then sets the texts from the updated records.
  for (CUITreeElement* up = parent; up != nullptr; up = m_tree->GetParentItem(up)) {
    IUIExplorerElement* item = ExplorerOf(up);
    if (item == nullptr) continue;
    const std::wstring upPath = item->GetPath();
    const picbackup::PIC_DIR_INFO* upRecord = m_manager.Tree().FindFolderNode(upPath);
    const CString text = FolderNodeText(DisplayName(upPath), upRecord != nullptr ? upRecord->count - hiddenCount : 0);
    item->SetTexts(text, text);
  }
  RemoveNode(node);
}

// ---- the menu ----

void CViewPictureBackupLeftPaneInner2::OnContextMenu(HWND, POINT point) {
  if (m_tree == nullptr) return;
  CUITreeElement* hit = m_tree->HitTest(point, false);
  IUIExplorerElement* item = ExplorerOf(hit);
  if (item == nullptr) return;
  // Remembered here because the menu command arrives later and carries no path.
  m_currentPath = item->GetPath();
  const picbackup::PIC_DIR_INFO* record = m_manager.Tree().FindFolderNode(m_currentPath);
  // The top nodes lead to the root record, whose name is empty, and get no menu.
  if (record == nullptr || record->name.empty()) return;
  CUIMenuButton* menu = CreatePopupMenu(m_tree, point);
  if (menu == nullptr) return;
  if (CUISubMenu* ignore = menu->AddMenuItem(kMenuIdIgnoreFolder, L"忽略此文件夹"))
    ignore->SetEnabled(!m_currentPath.empty() && m_manager.GetState() == picbackup::kStateIdle);
  ShowPopupMenu(menu);
}

void CViewPictureBackupLeftPaneInner2::OnCommand(int id, LPARAM) {
  if (id == kMenuIdIgnoreFolder) IgnoreCurrentFolder();
}

void CViewPictureBackupLeftPaneInner2::IgnoreCurrentFolder() {
  // The menu item is off while a scan or backup runs; a command that arrives late waits too.
  if (m_currentPath.empty() || m_manager.GetState() != picbackup::kStateIdle) return;
  // The nodes are not touched here; OnPictureHideChanged removes them when the manager reports the
  // change.
  m_manager.HideFolder(m_currentPath);
}

// ---- the manager ----

void CViewPictureBackupLeftPaneInner2::OnPictureLoaded(int) { SendToSelf(kRebuildLoaded); }

void CViewPictureBackupLeftPaneInner2::OnPictureFolderChanged(const std::set<picbackup::PIC_DIR_INFO*>& folders) {
  // Records that already have nodes go the same way, as AddFolder then just refreshes their texts.
  // Null entries are passed over.
  for (const picbackup::PIC_DIR_INFO* record : folders)
    if (record != nullptr) AddFolderRecursive(*record);
  UpdateTopCounts();
}

void CViewPictureBackupLeftPaneInner2::OnPictureScanState(int state, uint64_t, int, const std::wstring&) {
  // The top nodes go as well and come back with the first folder that is added.
  if (state == picbackup::kScanStarted && m_tree != nullptr) Clear();
}

void CViewPictureBackupLeftPaneInner2::OnPictureHideChanged(int code, int folders,
                                                            const std::vector<std::wstring>& items) {
  // The notice before the hiding matters for folders alone, because their counts are needed while
  // the records exist. The one after it refreshes the tree for hidden pictures too.
  if (code == picbackup::kHideBefore && folders != 0) {
    for (const std::wstring& path : items) RemoveFolder(path);
  } else if (code == picbackup::kHideAfter) {
    SendToSelf(kRebuildAfterIgnore);
  }
}

// ---- the pane ----

CViewPictureBackupLeftPane::CViewPictureBackupLeftPane(picbackup::CPictureBackupManager& manager)
    : m_view(std::make_shared<CViewPictureBackupLeftPaneInner2>(manager)) {
  SetSkinFile(kLeftPaneSkin);
}

// The view is held by a shared pointer, so dropping it here need not end it. Destroy removes its
// registration and its window in any case.
CViewPictureBackupLeftPane::~CViewPictureBackupLeftPane() { m_view->Destroy(); }

bool CViewPictureBackupLeftPane::Create(const RECT& rc, HWND parent, skydesk::IMainWnd* host) {
  m_host = host;
  if (CreateDialogWindow(parent, WS_CHILD) == nullptr) return false;
  SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(m_hWnd, SW_SHOWNA);
  return true;
}

bool CViewPictureBackupLeftPane::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  InitControls();
  return true;
}

void CViewPictureBackupLeftPane::InitControls() {
  CUIControl* group = FindControl(kGroupName);
  if (group == nullptr) return;
  // Has to come before Create, which sets up the tree and fills it. A skin without the control
  // passes null, which the view's methods check for.
  m_view->SetTree(dynamic_cast<CUITree*>(FindControl(kTreeName)));
  m_view->Create(group->GetPos(), m_hWnd, this);
}

bool CViewPictureBackupLeftPane::ReloadSkin() {
  // Before the view is created and after it is destroyed there is nothing to skin.
  if (m_view->Handle() != nullptr) m_view->ApplySkin();
  return true;
}

void CViewPictureBackupLeftPane::FitToGroup() { FitWindowToGroup(m_hWnd, m_host, skydesk::kGroupLeftPane); }

bool CViewPictureBackupLeftPane::HasFolders() const { return m_view->Handle() != nullptr && m_view->HasTopNodes(); }

CUIControl* CViewPictureBackupLeftPane::GetGroup(int kind) {
  return kind == skydesk::kGroupMainView ? FindControl(kGroupName) : nullptr;
}

CUIMenuButton* CViewPictureBackupLeftPane::GetMenuButton(bool) {
  return dynamic_cast<CUIMenuButton*>(FindControl(kMenuName));
}

BOOL CViewPictureBackupLeftPane::PreTranslateMessage(MSG* msg) {
  if (msg == nullptr || m_hWnd == nullptr || !IsWindowEnabled(m_hWnd)) return FALSE;
  // Swallowed without action; the page refreshes the list itself after passing the key here.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5) return TRUE;
  if (msg->message != WM_MOUSEWHEEL) return FALSE;
  CUITree* tree = m_view->Tree();
  if (tree == nullptr || !tree->IsVisible()) return FALSE;
  POINT pt{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
  // Wheel messages carry screen coordinates, while the tree's rectangle is in client coordinates.
  ScreenToClient(m_hWnd, &pt);
  const RECT rc = tree->GetPos();
  if (!PtInRect(&rc, pt)) return FALSE;
  tree->SetScrollLineSize(40);
  TEventUI event;
  event.Type = EventScrollWheel;
  event.pSender = tree;
  event.ptMouse = pt;
  // The high word is the signed wheel delta: 120 gives 0 and -120 gives 1. Its size is not used,
  // so one message makes one scroll event.
  event.wParam = static_cast<short>(HIWORD(msg->wParam)) < 0 ? 1 : 0;  // 1 scrolls down
  event.dwTimestamp = GetTickCount();
  tree->DoEvent(event);
  return TRUE;
}

void CViewPictureBackupLeftPane::OnNodeActivated(CUITreeElement* node) {
  IUIExplorerElement* item = ExplorerOf(node);
  if (item == nullptr || node->GetInterface(L"TreeItem") == nullptr) return;
  const LPARAM kind = static_cast<LPARAM>(node->GetData());
  // The path is handed to PostedRecords and just its number travels in the message. The page takes
  // the record back when it handles the filter or clears its queue on closing.
  const std::uintptr_t id =
      PostedRecords<FolderFilterPath>::Hand(std::make_unique<FolderFilterPath>(FolderFilterPath{item->GetPath()}));
  // A failed post has no receiver, so the record is taken back and freed here.
  if (!PostMessageW(GetParent(m_hWnd), WM_PICBACKUP_FOLDER_FILTER, static_cast<WPARAM>(id), kind))
    PostedRecords<FolderFilterPath>::Take(id);
}

void CViewPictureBackupLeftPane::Notify(TNotifyUI& msg) {
  CUITree* tree = m_view->Tree();
  switch (msg.Type) {
    case NotifyContextMenu:
      // The view's hit test works on the tree, so a context menu request from another control is
      // ignored.
      if (tree != nullptr && msg.pSender == tree) m_view->OnContextMenu(m_hWnd, msg.ptMouse);
      return;
    case NotifyItemArrow:  // a node selected with notification, or Enter on it
      // Nodes of another tree are ignored, as is a sender that is not a tree element.
      if (auto* node = dynamic_cast<CUITreeElement*>(msg.pSender); node != nullptr && node->GetOwner() == tree)
        OnNodeActivated(node);
      return;
    case NotifyMenuCommand:
      // Goes through the queue, so the command runs once the menu's notification has returned.
      PostMessageW(m_hWnd, kMsgMenuCommand, msg.wParam, msg.lParam);
      return;
    case NotifyGroupResize:
      if (msg.pSender != nullptr && msg.pSender->GetName() == kGroupName) m_view->Layout();
      return;
    default:
      CUIXmlSkinDialog::Notify(msg);
  }
}

LRESULT CViewPictureBackupLeftPane::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      // Done before the base class handles the message, while the tree control is still there to
      // be emptied.
      m_view->Destroy();
      break;
    case kMsgPaneRelayout:
      // The splitter belongs to the page, so the view's request is passed on to the parent.
      if (HWND parent = GetParent(m_hWnd)) PostMessageW(parent, WM_PICBACKUP_PLACE_SPLITTER, 0, 0);
      return 0;
    case kMsgMenuCommand:
      m_view->OnCommand(static_cast<int>(wParam), lParam);
      return 0;
    case kMsgContextMenu:
      m_view->OnContextMenu(reinterpret_cast<HWND>(wParam),
                            POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case skydesk::kViewRowsChangedMessage:
    case skydesk::kViewOpenItemMessage:
    case WM_USER + 1125:
      return 0;  // the list's messages: this view has no list
    default:
      break;
  }
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace picbackup_ui
