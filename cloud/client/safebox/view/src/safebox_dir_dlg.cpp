// The safe-box folder picker: the lazily filled tree of safe-box folders.
#include "safebox/safebox_dir_dlg.h"

#include "ui/button.h"
#include "ui/label.h"
#include "ui/tree_ctrl.h"

namespace skydesk {

CDlgSafeBoxDir::CDlgSafeBoxDir(HWND parent, CCloudSafeBoxMgr& manager, ISafeBoxViewHost* host)
    : CComSkinDialog(kTemplateId, parent), m_manager(manager), m_pHost(host != nullptr ? host : &DefaultSafeBoxViewHost()) {}

CDlgSafeBoxDir::~CDlgSafeBoxDir() = default;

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
  m_manager.AddNotifyWindow(m_hWnd);
  InsertRoot();
  return TRUE;
}

void CDlgSafeBoxDir::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  if (CUILabel* prompt = AddLabel(kPrompt, 21, 45, 521, 68)) prompt->SetTextStyle(0);
  AddGroup(kFrame, 20, 67, 497, 298);
  if (auto* tree = dynamic_cast<CUITree*>(AddTree(kTree, 21, 68, 21 + 474, 68 + 228))) tree->SetIndent(16);
  AddButton(kOk, c.right - 176, c.bottom - 38, c.right - 101, c.bottom - 15);
  AddButton(kCancel, c.right - 95, c.bottom - 38, c.right - 20, c.bottom - 15);
}

void CDlgSafeBoxDir::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetLabelFont(kPrompt, L"com_dlg_default");
  TUIImageInfo image;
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

CUITree* CDlgSafeBoxDir::Tree() { return dynamic_cast<CUITree*>(GetControl(kTree)); }

CUITreeElement* CDlgSafeBoxDir::InsertItem(const std::wstring& path, const std::wstring& text, CUITreeElement* parent) {
  CUITree* tree = Tree();
  if (tree == nullptr) return nullptr;
  CUITreeElement* item = tree->AddTextItem(text.c_str(), parent, 23);
  if (item == nullptr) return nullptr;
  m_paths[item] = path;
  m_items.push_back(item);
  RequestChildren(item);
  return item;
}

int CDlgSafeBoxDir::InsertRoot() {
  m_requested.clear();
  m_expanded.clear();
  m_hasChildren.clear();
  m_knownFolders.clear();
  std::vector<CloudFileInfo> children;
  if (!m_manager.GetCachedChildren(L"/", children)) return 0;
  m_hRoot = InsertItem(L"/", L"文件保险箱", nullptr);
  return m_hRoot != nullptr ? 1 : 0;
}

// The tree asks whether an item has children when it shows it: its sub-folders are asked
// of the manager once.
void CDlgSafeBoxDir::RequestChildren(CUITreeElement* item) {
  if (m_bClosing || item == nullptr || m_requested.count(item) || m_hasChildren.count(item)) return;
  auto it = m_paths.find(item);
  if (it == m_paths.end()) return;
  m_requested.insert(item);
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] == item) m_manager.ListSubfolders(static_cast<int>(i + 1), it->second);
}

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

void CDlgSafeBoxDir::OnSubFolders(WPARAM value, std::vector<std::wstring>* folders) {
  std::unique_ptr<std::vector<std::wstring>> owned(folders);
  if (value == 0 || value > m_items.size()) return;
  CUITreeElement* item = m_items[value - 1];
  if (owned != nullptr) {
    const std::vector<std::wstring> kept = RemoveMovedPaths(*owned);
    if (!kept.empty()) {
      m_hasChildren.emplace(item, 1);
      m_knownFolders.insert(m_knownFolders.end(), kept.begin(), kept.end());
    } else {
      m_hasChildren[item] = 0;
    }
  }
  item->SetHasChildren(HasChildren(m_paths[item]) == 1);
  if (item == m_hRoot) {
    OnItemExpanding(item);
    item->Expand(true);
  }
  item->Invalidate();
}

int CDlgSafeBoxDir::HasChildren(const std::wstring& path) const {
  CUITreeElement* item = ItemOf(path);
  if (item == nullptr) return -1;
  auto it = m_hasChildren.find(item);
  return it == m_hasChildren.end() ? -1 : it->second;
}

void CDlgSafeBoxDir::OnItemExpanding(CUITreeElement* item) {
  if (item == nullptr || m_expanded.count(item)) return;
  m_expanded.insert(item);
  const std::wstring path = m_paths[item];
  for (const std::wstring& known : std::vector<std::wstring>(m_knownFolders)) {
    if (RemoteParent(known) == path) InsertItem(known, LastComponent(known), item);
  }
}

CUITreeElement* CDlgSafeBoxDir::ItemOf(const std::wstring& path) const {
  for (const auto& [item, itemPath] : m_paths)
    if (itemPath == path) return item;
  return nullptr;
}

bool CDlgSafeBoxDir::SelectPath(const std::wstring& path) {
  CUITreeElement* item = ItemOf(path);
  if (item == nullptr || Tree() == nullptr) return false;
  Tree()->SelectItem(item, true);
  return true;
}

void CDlgSafeBoxDir::ExpandPath(const std::wstring& path) {
  CUITreeElement* item = ItemOf(path);
  if (item == nullptr) return;
  OnItemExpanding(item);
  item->Expand(true);
}

void CDlgSafeBoxDir::OnOK() {
  m_strSelected.clear();
  CUITree* tree = Tree();
  CUITreeElement* selected = tree != nullptr ? tree->GetSelectedItem() : nullptr;
  if (selected == nullptr) return;
  m_strSelected = m_paths[selected];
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
  else if (msg.Type == NotifyItemExpanded) OnItemExpanding(dynamic_cast<CUITreeElement*>(msg.pSender));
}

void CDlgSafeBoxDir::OnDestroy() {
  LeaveSafeBoxNotices(m_manager, m_hWnd);
  m_bClosing = 1;
  m_paths.clear();
  m_items.clear();
  CComSkinDialog::OnDestroy();
}

LRESULT CDlgSafeBoxDir::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SAFEBOX_SUBFOLDERS) {
    OnSubFolders(wParam, reinterpret_cast<std::vector<std::wstring>*>(lParam));
    return 0;
  }
  if (FreeUnhandledResult(msg, wParam, lParam)) return 0;
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace skydesk
