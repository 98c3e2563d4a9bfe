// The cloud folder pickers: the shared tree of mirror folders, the single picker and the
// multi-folder picker with check boxes.
#include "netdisk/cloud_dir_picker.h"

#include <algorithm>

#include "binding/zeroze_impl.h"
#include "foundation/path_util.h"
#include "foundation/text_format.h"
#include "net_paths.h"
#include "netdisk/file_operate_prompts.h"
#include "ui/button.h"
#include "ui/layout.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/ui_theme.h"
#include "win/shellinfo.h"
#include "win/sync.h"

namespace {

constexpr int kItemHeight = 23;
constexpr int kFolderImage = 0;
constexpr int kPanelDraw = 11;  // the group's picture drawn nine-grid over its rectangle
constexpr int kShellFolderIcon = 1;

// The application's interface font for the trees: height -12 in the UI face, made once
// and kept for the process (callers select it, nobody deletes it).
HFONT TreeFont() {
  static HFONT font = [] {
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const CStdString face = GetDefaultFontFace();
    wcsncpy(lf.lfFaceName, face.GetData(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
  }();
  return font;
}

// The folder picture: the desktop theme's small folder icon, else a plain drawn folder.
HICON FolderIcon() {
  IImageList* system = nullptr;
  HICON icon = nullptr;
  if (SUCCEEDED(SHGetImageList(SHIL_SMALL, IID_IImageList, reinterpret_cast<void**>(&system))) && system != nullptr)
    system->GetIcon(kShellFolderIcon, ILD_TRANSPARENT, &icon);
  if (icon != nullptr) return icon;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, colour);
  const RECT tab{1, 2, 7, 5}, body{1, 4, 15, 14};
  HBRUSH yellow = CreateSolidBrush(RGB(0xE8, 0xB8, 0x4A));
  FillRect(dc, &tab, yellow);
  FillRect(dc, &body, yellow);
  DeleteObject(yellow);
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = colour;
  icon = CreateIconIndirect(&info);
  DeleteObject(colour);
  return icon;
}

// The text after the last backslash or slash.
std::wstring NameOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Whether path is folder or lies inside it (exact comparison).
bool Under(const std::wstring& folder, const std::wstring& path) {
  return IsSubPath(CString(folder.c_str()), CString(path.c_str()));
}

}  // namespace

// ---- the shared tree ------------------------------------------------------------------------

CDlgCloudDirBase::CDlgCloudDirBase(HWND parent) : CComSkinDialog(kTemplateId, parent) {}

CDlgCloudDirBase::~CDlgCloudDirBase() {
  // A dialog whose object goes before its window: the window's last messages no longer
  // reach it, so the item texts are freed here.
  if (tree != nullptr && IsWindow(tree)) {
    destroying = 1;
    while (HTREEITEM top = TreeView_GetRoot(tree)) DeleteSubtree(top);
  }
  if (imageList != nullptr) ImageList_Destroy(imageList);
}

int CDlgCloudDirBase::SetParams(const std::wstring& name, const std::wstring& path, desk::ZErozeimpl* binding,
                                int value) {
  rootName = name;
  rootPath = path;
  engine = binding;
  mode = value;
  return 1;
}

std::wstring CDlgCloudDirBase::PathOf(HTREEITEM item) const {
  if (tree == nullptr || item == nullptr) return {};
  const auto* path = reinterpret_cast<const std::wstring*>(TreeView_GetItemParam(tree, item));
  return path != nullptr ? *path : std::wstring();
}

HTREEITEM CDlgCloudDirBase::FindItem(const std::wstring& path) const {
  if (tree == nullptr) return nullptr;
  // Depth first over every item inserted so far.
  std::vector<HTREEITEM> pending;
  for (HTREEITEM i = TreeView_GetRoot(tree); i != nullptr; i = TreeView_GetNextSibling(tree, i)) pending.push_back(i);
  while (!pending.empty()) {
    HTREEITEM item = pending.back();
    pending.pop_back();
    if (PathOf(item) == path) return item;
    for (HTREEITEM c = TreeView_GetChild(tree, item); c != nullptr; c = TreeView_GetNextSibling(tree, c))
      pending.push_back(c);
  }
  return nullptr;
}

void CDlgCloudDirBase::CreateTreeControl(const RECT& place) {
  tree = CreateWindowExW(0, WC_TREEVIEWW, L"",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                             TVS_SHOWSELALWAYS,
                         place.left, place.top, place.right - place.left, place.bottom - place.top, m_hWnd,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTree)), nullptr, nullptr);
  if (tree == nullptr) return;
  if (imageList == nullptr) {
    imageList = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    HICON icon = FolderIcon();
    ImageList_AddIcon(imageList, icon);
    DestroyIcon(icon);
  }
  TreeView_SetImageList(tree, imageList, TVSIL_NORMAL);
  TreeView_SetItemHeight(tree, kItemHeight);
}

void CDlgCloudDirBase::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetLabelFont(kTitle, L"com_dlg_default");
  TUIImageInfo image;
  if (auto* ok = dynamic_cast<CUIButton*>(GetControl(kOk)); ok != nullptr && LoadImage(L"btn_common_button2.png", image, 4))
    ok->SetImage(image);
  SetButtonTextStyles(kOk, L"setting_btn_ok_n", L"setting_btn_ok_f", L"setting_btn_ok_p", L"setting_btn_ok_d");
  if (auto* cancel = dynamic_cast<CUIButton*>(GetControl(kCancel));
      cancel != nullptr && LoadImage(L"btn_common_button1.png", image, 4))
    cancel->SetImage(image);
  SetButtonTextStyles(kCancel, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                      L"setting_btn_cancel_d");
  if (auto* group = dynamic_cast<CUIGroup*>(GetControl(kFrame)); group != nullptr && LoadImage(L"bg_common_tab.png", image)) {
    image.rcStyleBox = RECT{6, 6, 6, 6};
    group->SetImage(image, kPanelDraw);
  }
  if (tree != nullptr) SendMessageW(tree, WM_SETFONT, reinterpret_cast<WPARAM>(TreeFont()), TRUE);
}

HTREEITEM CDlgCloudDirBase::InsertItem(HTREEITEM parent, const std::wstring& label, const std::wstring& path) {
  if (tree == nullptr) return nullptr;
  auto* text = new std::wstring(path);
  HTREEITEM item = TreeView_AppendItem(tree, parent != nullptr ? parent : TVI_ROOT, label.c_str(), kFolderImage,
                                       I_CHILDRENCALLBACK, reinterpret_cast<LPARAM>(text));
  if (item == nullptr) delete text;
  return item;
}

void CDlgCloudDirBase::OnItemExpanding(HTREEITEM item) {
  if (engine == nullptr) return;
  const std::wstring path = PathOf(item);
  if (path.empty() || !expandedItems.insert(item).second) return;
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  entries.clear();
  if (engine->GetPathInfoTree(path, 0, entries, 1)) {
    std::sort(entries.begin(), entries.end(), [](const desk::FileItemRecord& a, const desk::FileItemRecord& b) {
      return CompareNaturalNames(CString(NameOf(a.localPath).c_str()), CString(NameOf(b.localPath).c_str())) < 0;
    });
    const HANDLE stop = engine->StopEvent();
    for (const desk::FileItemRecord& entry : entries) {
      if (stop != nullptr && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) break;
      const std::wstring child = entry.localPath;
      if (excludedPaths.count(netdisk_paths::Lower(child)) != 0) continue;
      HTREEITEM inserted = InsertItem(item, NameOf(child), child);
      if (inserted != nullptr) OnFolderInserted(inserted, child);
    }
  }
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
}

int CDlgCloudDirBase::ChildrenOf(HTREEITEM item) {
  if (destroying) return 0;
  const auto cached = childrenCache.find(item);
  if (cached != childrenCache.end()) return cached->second;
  int answer = 0;
  if (item == rootItem && expandedItems.count(item) != 0) {
    // The root is listed when the dialog opens: what it holds is known without a record.
    answer = TreeView_GetChild(tree, item) != nullptr ? 1 : 0;
  } else if (engine != nullptr && (checkAllChildren == 1 || item == rootItem)) {
    ++childrenQueries;
    desk::FileItemRecord record{};
    const std::wstring path = PathOf(item);
    if (!path.empty() && engine->GetFileInfo(path, record) && record.subFolderCount != 0) answer = 1;
  }
  childrenCache[item] = answer;
  return answer;
}

void CDlgCloudDirBase::ShowWarning(const std::wstring& text) {
  UIMessageBox(GetHWND(), text.c_str(), kProductName, MB_OK | MB_ICONWARNING);
}

LRESULT CDlgCloudDirBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && lParam != 0) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->hwndFrom == tree && tree != nullptr) {
      switch (hdr->code) {
        case TVN_ITEMEXPANDINGW: {
          auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
          if (nm->action == TVE_EXPAND) OnItemExpanding(nm->itemNew.hItem);
          return 0;
        }
        case TVN_GETDISPINFOW: {
          auto* info = reinterpret_cast<NMTVDISPINFOW*>(lParam);
          if (info->item.mask & TVIF_CHILDREN) info->item.cChildren = ChildrenOf(info->item.hItem);
          return 0;
        }
        case NM_CLICK: OnTreeClick(); return 0;
        default: return 0;
      }
    }
  }
  if (msg == WM_SETFOCUS && !selectionValid) return 0;
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

bool CDlgCloudDirBase::TakeModalKey(const MSG& msg) {
  // The tree itself does nothing with them.
  if (tree == nullptr || msg.hwnd != tree || msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE))
    return false;
  OnDefaultKey(msg.wParam == VK_RETURN);
  return true;
}

bool CDlgCloudDirBase::PreTranslateMessage(const MSG* msg) {
  if (msg == nullptr) return false;
  switch (msg->message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: return true;
    default: break;
  }
  // The tree's own keys (arrows, Space, + and -) reach it; the base would take the arrows
  // for the skinned controls. Enter and Esc still go to the default buttons, Tab to the next control.
  if (tree != nullptr && msg->hwnd == tree && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
      msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE && msg->wParam != VK_TAB)
    return false;
  return CComSkinDialog::PreTranslateMessage(msg);
}

void CDlgCloudDirBase::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == kOk) OnOkButton();
  if (id == kCancel || id == kFrameClose) EndDialog(IDCANCEL);
}

void CDlgCloudDirBase::DeleteSubtree(HTREEITEM item) {
  while (HTREEITEM child = TreeView_GetChild(tree, item)) DeleteSubtree(child);
  delete reinterpret_cast<std::wstring*>(TreeView_GetItemParam(tree, item));
  TreeView_DeleteItem(tree, item);
}

void CDlgCloudDirBase::OnDestroy() {
  destroying = 1;
  if (tree != nullptr) {
    while (HTREEITEM top = TreeView_GetRoot(tree)) DeleteSubtree(top);
    tree = nullptr;  // the window goes with the dialog
  }
  rootItem = nullptr;
  expandedItems.clear();
  childrenCache.clear();
  CComSkinDialog::OnDestroy();
}

// ---- the single picker ----------------------------------------------------------------------

void CDlgCloudDir::AddExcludedPaths(const std::vector<std::wstring>& paths) {
  for (const std::wstring& p : paths) excludedPaths.insert(netdisk_paths::Lower(p));
}

void CDlgCloudDir::SetInitialPath(const std::wstring& path) { initialPath = path.empty() ? rootPath : path; }

BOOL CDlgCloudDir::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateShadow();
  destroying = 0;
  StandardStart(525, 354, true);
  SetDefaultButtons(kOk, kCancel);
  FillTree();
  return selectionValid == 1 ? TRUE : FALSE;
}

void CDlgCloudDir::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  CreateTreeControl(RECT{21, 68, 21 + 474, 68 + 228});
  if (CUILabel* label = AddLabel(kTitle, 21, 45, 21 + 500, 45 + 23)) label->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  AddGroup(kFrame, 20, 67, 497, 298);
  const RECT c = GetContentRect();
  AddButton(kOk, c.right - 176, c.bottom - 38, c.right - 176 + 75, c.bottom - 38 + 23);
  AddButton(kCancel, c.right - 176 + 81, c.bottom - 38, c.right - 176 + 81 + 75, c.bottom - 38 + 23);
}

void CDlgCloudDir::InitControlTexts() {
  SetControlText(kFrameTitle, caption.c_str());
  SetWindowTextW(m_hWnd, caption.c_str());
  SetControlText(kTitle, title.c_str());
  SetControlText(kOk, L"确定");
  SetControlText(kCancel, L"取消");
}

void CDlgCloudDir::FillTree() {
  expandedItems.clear();
  rootItem = InsertItem(nullptr, rootName, rootPath);
  if (rootItem == nullptr) return;
  OnItemExpanding(rootItem);  // listed whether or not the engine keeps a record of the root
  TreeView_Expand(tree, rootItem, TVE_EXPAND);
  if (initialPath == rootPath) return;
  // Open every folder on the way down to the initial folder.
  HTREEITEM item = TreeView_GetChild(tree, rootItem);
  while (item != nullptr) {
    if (Under(PathOf(item), initialPath)) {
      TreeView_Expand(tree, item, TVE_EXPAND);
      item = TreeView_GetChild(tree, item);
    } else {
      item = TreeView_GetNextSibling(tree, item);
    }
  }
}

void CDlgCloudDir::OnFolderInserted(HTREEITEM item, const std::wstring& path) {
  if (path != initialPath) return;
  SetFocus(tree);
  TreeView_SelectItem(tree, item);
  TreeView_EnsureVisible(tree, item);
  selectionValid = 1;
}

void CDlgCloudDir::OnOkButton() {
  if (!selectionValid) {
    ShowWarning(kChooseFolder);
    return;
  }
  HTREEITEM item = TreeView_GetSelection(tree);
  if (item == nullptr) return;
  if (item != rootItem || allowRoot) {
    selectedPath = PathOf(item);
    EndDialog(IDOK);
    return;
  }
  ShowWarning(rootMessage);
}

// ---- the multi-folder picker ----------------------------------------------------------------

BOOL CDlgCloudDirMu::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateShadow();
  destroying = 0;
  StandardStart(600, 400, true);
  SetDefaultButtons(kOk, kCancel);
  expandedItems.clear();
  rootItem = InsertItem(nullptr, rootName, rootPath);
  if (rootItem != nullptr) {
    OnItemExpanding(rootItem);
    TreeView_Expand(tree, rootItem, TVE_EXPAND);
    TreeView_SelectItem(tree, rootItem);
  }
  return selectionValid == 1 ? TRUE : FALSE;
}

void CDlgCloudDirMu::CreateFrameControls() {
  SetWindowTextW(m_hWnd, kCaption);
  SetWindowPos(m_hWnd, nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CComSkinDialog::CreateFrameControls();
  CreateTreeControl(RECT{21, 68, 21 + 550, 68 + 280});
  if (tree != nullptr) {
    // Boxes on a window made without them: the style is taken away and set again.
    const LONG_PTR style = GetWindowLongPtrW(tree, GWL_STYLE);
    SetWindowLongPtrW(tree, GWL_STYLE, style & ~static_cast<LONG_PTR>(TVS_CHECKBOXES));
    SetWindowLongPtrW(tree, GWL_STYLE, style | TVS_CHECKBOXES);
  }
  if (CUILabel* label = AddLabel(kTitle, 21, 45, 21 + 600, 45 + 23)) label->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  AddGroup(kFrame, 20, 67, 573, 350);
  const RECT c = GetContentRect();
  AddButton(kOk, c.right - 176, c.bottom - 38, c.right - 176 + 75, c.bottom - 38 + 23);
  AddButton(kCancel, c.right - 176 + 81, c.bottom - 38, c.right - 176 + 81 + 75, c.bottom - 38 + 23);
  AddButton(kClose, c.right - 25, c.bottom - 383, c.right - 25 + 19, c.bottom - 383 + 19);
}

void CDlgCloudDirMu::InitControlTexts() {
  SetControlText(kFrameTitle, kCaption);
  SetControlText(kTitle, title.c_str());
  SetControlText(kOk, L"确定");
  SetControlText(kCancel, L"取消");
}

HTREEITEM CDlgCloudDirMu::InsertItem(HTREEITEM parent, const std::wstring& label, const std::wstring& path) {
  HTREEITEM item = CDlgCloudDirBase::InsertItem(parent, label, path);
  if (item != nullptr)
    TreeView_SetCheckState(tree, item, parent == nullptr || TreeView_GetCheckState(tree, parent) == 1);
  return item;
}

void CDlgCloudDirMu::SetSubtreeCheck(HTREEITEM item, bool ticked) {
  for (HTREEITEM c = TreeView_GetChild(tree, item); c != nullptr; c = TreeView_GetNextSibling(tree, c)) {
    TreeView_SetCheckState(tree, c, ticked);
    SetSubtreeCheck(c, ticked);
  }
}

void CDlgCloudDirMu::OnTreeClick() {
  selectionValid = 1;
  const DWORD at = GetMessagePos();
  TVHITTESTINFO hit{};
  hit.pt = POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  ScreenToClient(tree, &hit.pt);
  HTREEITEM item = TreeView_HitTest(tree, &hit);
  if (item == nullptr || !(hit.flags & TVHT_ONITEMSTATEICON)) return;
  // The tree toggles the box after this notice: the new state is the opposite of now.
  const bool ticked = TreeView_GetCheckState(tree, item) != 1;
  SetSubtreeCheck(item, ticked);
  if (!ticked) return;
  for (HTREEITEM p = TreeView_GetParent(tree, item); p != nullptr && p != rootItem; p = TreeView_GetParent(tree, p))
    TreeView_SetCheckState(tree, p, TRUE);
  if (item != rootItem) TreeView_SetCheckState(tree, rootItem, TRUE);
}

void CDlgCloudDirMu::CollectTicked(HTREEITEM first, std::vector<std::wstring>& out) {
  for (HTREEITEM i = first; i != nullptr; i = TreeView_GetNextSibling(tree, i)) {
    if (TreeView_GetCheckState(tree, i) == 1) out.push_back(PathOf(i));
    CollectTicked(TreeView_GetChild(tree, i), out);
  }
}

void CDlgCloudDirMu::OnOkButton() {
  selectedPath.clear();
  chosenFolders.clear();
  std::vector<std::wstring> ticked;
  CollectTicked(TreeView_GetChild(tree, rootItem), ticked);
  if (ticked.empty()) {
    ShowWarning(kChooseFolder);
    return;
  }
  for (const std::wstring& path : ticked) {
    const bool coversOne = std::any_of(chosenFolders.begin(), chosenFolders.end(),
                                       [&](const std::wstring& chosen) { return Under(path, chosen); });
    if (coversOne) {
      chosenFolders.erase(std::remove_if(chosenFolders.begin(), chosenFolders.end(),
                                         [&](const std::wstring& chosen) { return Under(path, chosen); }),
                          chosenFolders.end());
      chosenFolders.push_back(path);
    } else if (std::none_of(chosenFolders.begin(), chosenFolders.end(),
                            [&](const std::wstring& chosen) { return Under(chosen, path); })) {
      chosenFolders.push_back(path);
    }
  }
  // The engine reads the answer as folders separated by "|": a folder whose path holds one
  // could not be told apart, so it cannot be chosen (a ticked folder above it can).
  std::vector<std::wstring> cloudPaths;
  for (const std::wstring& folder : chosenFolders) {
    cloudPaths.push_back(engine != nullptr ? engine->ToCloudPath(folder) : folder);
    if (cloudPaths.back().find(L'|') != std::wstring::npos) {
      ShowWarning(std::wstring(kSeparatorInName) + netdisk_paths::FileNameOf(folder));
      return;
    }
  }
  for (const std::wstring& cloudPath : cloudPaths) selectedPath += cloudPath + L"|";
  if (!selectedPath.empty()) selectedPath.pop_back();
  EndDialog(IDOK);
}
