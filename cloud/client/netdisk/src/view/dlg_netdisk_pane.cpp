// The net-disk view's left pane (the tree's width, the splitter, the side-bar button), the
// settings the view keeps through its host (column widths, the icon size per folder), the
// reset onto the disk root, the search button's two modes, the rows' pictures and the keys.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "../net_paths.h"
#include "binding/virtual_paths.h"
#include "foundation/ui_config.h"
#include "netdisk/dlg_netdisk.h"
#include "shell/file_info_manager.h"
#include "shell/thumbnail_common.h"
#include "ui/button.h"
#include "ui/label.h"
#include "netdisk/reward_pane.h"
#include "netdisk/reward_windows.h"
#include "ui/path_ctrl.h"
#include "ui/tree_ctrl.h"
#include "ui/search_ctrl.h"

namespace {

using netdisk_paths::TrimSlashes;

std::wstring Slashed(std::wstring text) {
  std::replace(text.begin(), text.end(), L'\\', L'/');
  return text;
}

}  // namespace

// ---- the left pane --------------------------------------------------------------------

void CDlgNetDisk::UpdateSideBarButton() {
  auto* button = dynamic_cast<CUIButton*>(GetControl(kBtnSideBar));
  if (button == nullptr) return;
  // Without a tree of its own the button shows the main window's tree's stored state.
  CUIConfig* config = m_pHost->UiConfig();
  const bool expanded =
      FolderTree() != nullptr ? m_nLeftWidth > 0 : config == nullptr || config->GetNetDiskLeftPaneExpand() != 0;
  button->SetToolTip(expanded ? L"收起侧边栏" : L"展开侧边栏");
  TUIImageInfo image;
  if (LoadImage(expanded ? L"bar\\btn_unexpand.png" : L"bar\\btn_expand.png", image, 4)) button->SetIcon(image, image.nDrawMode);
}

void CDlgNetDisk::ToggleLeftPane() {
  if (FolderTree() == nullptr) return;
  CUIConfig* config = m_pHost->UiConfig();
  if (m_nCollapsedLeftWidth != 0) {
    m_nLeftWidth = m_nCollapsedLeftWidth;
    m_nCollapsedLeftWidth = 0;
    if (config != nullptr) config->SetNetDiskLeftPaneExpand(1);
  } else {
    m_nCollapsedLeftWidth = m_nLeftWidth;
    m_nLeftWidth = 0;
    if (config != nullptr) config->SetNetDiskLeftPaneExpand(0);
  }
  UpdateSideBarButton();
  LayoutList();
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDlgNetDisk::FollowLeftPaneSetting() {
  CUIConfig* config = m_pHost->UiConfig();
  if (config != nullptr && (config->GetNetDiskLeftPaneExpand() != 0) != (m_nLeftWidth > 0)) ToggleLeftPane();
  UpdateSideBarButton();
}

void CDlgNetDisk::OnSplitterMoved() {
  CUIControl* splitter = GetControl(kSplitter);
  if (splitter == nullptr || FolderTree() == nullptr || m_nLeftWidth == 0) return;
  const int width = std::max(0, static_cast<int>(splitter->GetPos().left));
  CUIConfig* config = m_pHost->UiConfig();
  const int before = config != nullptr ? config->GetNetDiskLeftWidth() : m_nLeftWidth;
  // A place outside the drag range (a forced move) is shown but not remembered.
  if (config != nullptr && width >= kLeftMin && width <= kLeftMax) config->SetNetDiskLeftWidth(width);
  m_nLeftWidth = width;
  InvalidateRect(m_hWnd, nullptr, TRUE);
  // A narrower pane waits a moment, so the drag's last paint does not race the list's move.
  if (width < before) SetTimer(m_hWnd, kTimerLayout, 5, nullptr);
  else PostMessageW(m_hWnd, netdisk::WM_NETDISK_LAYOUT, 0, 0);
}

// ---- settings -----------------------------------------------------------------------------

void CDlgNetDisk::SaveColumnWidths() {
  CUIConfig* config = m_pHost->UiConfig();
  // The detail columns keep their widths in the icon view too (which counts one column).
  if (config == nullptr || m_wndList.GetColumnWidth(4) <= 0) return;
  config->SetListFileNameWidthv2(m_wndList.GetColumnWidth(0));
  config->SetListFilePathWidthv2(m_wndList.GetColumnWidth(1));
  config->SetListFileTimeWidthv2(m_wndList.GetColumnWidth(2));
  config->SetListFileTypeWidthv2(m_wndList.GetColumnWidth(3));
  config->SetListFileSizeWidthv2(m_wndList.GetColumnWidth(4));
}

void CDlgNetDisk::SaveFolderIconSize(int size) {
  CUIConfig* config = m_pHost->UiConfig();
  const std::wstring shown = CurrentPath();
  if (config == nullptr || shown.empty()) return;
  config->SetFolderIconSize(CString(PathBarText(shown).c_str()), size);
}

// ---- the reset onto the disk root ---------------------------------------------------------

LRESULT CDlgNetDisk::OnResetRoot(WPARAM wParam) {
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  if (root.empty()) return 0;
  if (CUIConfig* config = m_pHost->UiConfig()) {
    const int size = config->GetFolderIconSize(CString(desk::kAllFilesName));
    SetIconSizeAndLayout(size, size, 0);
  }
  if (wParam == 0) m_wndList.SetRootPath(root.c_str());
  SelectTreePath(root);
  ShowFolder(root);
  UpdateHistoryButtons();
  return 0;
}

// ---- the search button ------------------------------------------------------------------

void CDlgNetDisk::UpdateSearchIcon() {
  auto* search = dynamic_cast<CUISearchCtrl*>(GetControl(kSearchBox));
  if (search == nullptr) return;
  std::wstring text = search->GetText().GetData();
  const size_t first = text.find_first_not_of(L" \t\r\n");
  const bool focused = GetPaintManager().GetFocus() == search || search->GetEditWindow() != nullptr;
  m_nSearchMode = first != std::wstring::npos && !focused ? 1 : 0;
  TUIImageInfo image;
  if (LoadImage(m_nSearchMode == 1 ? L"edit_common_clearicon.png" : L"edit_common_searchicon.png", image, 4))
    search->SetSearchIcon(image);
}

// ---- row pictures -------------------------------------------------------------------------

void CDlgNetDisk::OnThumbnailReady(const std::wstring& path, const std::wstring& thumbnail) {
  HWND window = m_hWnd;
  const std::wstring key = TrimSlashes(Slashed(path));
  if (window == nullptr || key.empty()) return;
  FileInfoManager* icons = GetFileInfoManager();
  if (!thumbnail.empty()) icons->SetThumbnailSource(key, thumbnail);
  icons->MarkImageDirty(key);
  // The picture is asked for at the list's size on the window thread, which owns the size.
  PostNetDiskPath<WM_NETDISK_THUMB_READY>(window, key);
}

LRESULT CDlgNetDisk::OnThumbReadyPosted(WPARAM pathNumber) {
  const auto made = NetDiskPath<WM_NETDISK_THUMB_READY>::Take(pathNumber);
  if (made == nullptr || made->text.empty()) return 0;
  const std::wstring& key = made->text;
  // The detail list's rows show 16-pixel icons; its thumbnails are made at 48.
  const int shown = m_nIconSize.load();
  const int size = shown == 16 ? 48 : shown;
  GetFileInfoManager()->GetFileImage(key, size, -1, m_hWnd, true, true);
  return 0;
}

LRESULT CDlgNetDisk::OnFileImageReady(WPARAM wParam) {
  const std::unique_ptr<ThumbnailReadyRecord> record = TakeThumbnailReady(wParam);
  if (!record || record->image == nullptr) return 0;
  int width = 0, height = 0;
  m_wndList.GetIconSize(&width, &height);
  if (record->size != width && record->size != height) return 0;
  // The image stays the icon manager's; the list only points at it.
  return m_wndList.SetSubItemImageByKey(CString(record->path), 0, record->image, false) ? 0 : 1;
}

LRESULT CDlgNetDisk::OnListViewItemChange() {
  // Nothing is shown before the first listing has ended: asked again a second later.
  if (m_bFirstListing.load() != 0 && IsRefreshing()) {
    SetTimer(m_hWnd, kTimerViewItems, 1000, nullptr);
    return 0;
  }
  if (m_wndList.GetSafeHwnd() == nullptr || m_wndList.GetDisplayMode() == 1) return 0;
  int width = 0, height = 0;
  m_wndList.GetIconSize(&width, &height);
  constexpr size_t kMostRows = 30;
  std::vector<CString> keys;
  m_wndList.GetVisibleItemKeys(keys, static_cast<int>(kMostRows));
  if (keys.size() > kMostRows) keys.resize(kMostRows);
  FileInfoManager* icons = GetFileInfoManager();
  std::vector<std::wstring> paths;
  for (const CString& key : keys) {
    const std::wstring path = key.GetString();
    if (path.empty()) continue;
    paths.push_back(path);
    // A picture made already stays; the others are made in the background.
    if (icons->FindCachedImage(path, width) == nullptr) icons->GetFileImage(path, width, -1, m_hWnd, true, true);
  }
  if (!paths.empty()) m_binding.RequestThumbnails(paths);
  return 0;
}

// ---- keys -----------------------------------------------------------------------------------

bool CDlgNetDisk::PreTranslateMessage(const MSG* msg) {
  return HandleViewKeys(msg) || CComSkinDialog::PreTranslateMessage(msg);
}

bool CDlgNetDisk::RouteWheel(const MSG& msg) {
  const HWND list = m_wndList.GetSafeHwnd();
  netdisk::CDlgTaskList* pane = m_pRewardPane ? m_pRewardPane->Pane() : nullptr;
  const HWND paneWindow = pane != nullptr ? pane->GetHWND() : nullptr;
  const HWND front = GetForegroundWindow();
  if (front != nullptr && front != GetAncestor(m_hWnd, GA_ROOT) && front != m_hWnd && front != list &&
      (paneWindow == nullptr || front != paneWindow))
    return false;
  POINT at{};
  GetCursorPos(&at);
  auto under = [&](HWND window) {
    RECT area{};
    return window != nullptr && window != msg.hwnd && IsWindowVisible(window) && GetWindowRect(window, &area) &&
           PtInRect(&area, at);
  };
  if (under(list) || under(paneWindow)) {
    SendMessageW(under(list) ? list : paneWindow, WM_MOUSEWHEEL, msg.wParam, msg.lParam);
    return true;
  }
  // The tree scrolls by its rows (23 pixels a notch).
  CUITree* tree = FolderTree();
  if (tree == nullptr || !tree->IsVisible()) return false;
  POINT client = at;
  ScreenToClient(m_hWnd, &client);
  const RECT place = tree->GetPos();
  if (!PtInRect(&place, client)) return false;
  tree->ScrollByWheel(msg.wParam, msg.lParam, client, 23);
  return true;
}

bool CDlgNetDisk::HandleViewKeys(const MSG* msg) {
  if (msg == nullptr || m_hWnd == nullptr || !IsWindowEnabled(m_hWnd)) return false;
  HWND list = m_wndList.GetSafeHwnd();
  const HWND focus = ::GetFocus();
  const bool focusInView = focus != nullptr && (focus == m_hWnd || focus == list);
  // A history button clicked by a key: only while it is enabled.
  auto activate = [&](int id) {
    CUIControl* button = GetControl(id);
    if (button == nullptr || !button->IsEnabled()) return false;
    id == kBtnBack ? GoBack() : GoForward();
    return true;
  };
  auto focusSearch = [&] {
    if (auto* search = dynamic_cast<CUISearchCtrl*>(GetControl(kSearchBox))) {
      GetPaintManager().SetFocus(search);
      search->SetSel(0, -1);
    }
    return true;
  };
  const WPARAM key = msg->wParam;
  if (msg->message == WM_KEYDOWN && !focusInView && key == VK_RETURN) m_bEnterPending = 1;
  // The wheel goes to the list, the task pane or the tree under the pointer wherever the
  // focus is (in the main window or the task pane).
  if (msg->message == WM_MOUSEWHEEL && RouteWheel(*msg)) return true;
  if (focusInView) {
    switch (msg->message) {
      case WM_SYSKEYDOWN:
        if (key == VK_LEFT && activate(kBtnBack)) return true;
        if (key == VK_RIGHT && activate(kBtnForward)) return true;
        break;
      case WM_KEYDOWN: {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        if ((ctrl && key == 'F') || key == VK_F3) return focusSearch();
        if ((ctrl && key >= 'A' && key <= 'Z') || key == VK_F5) {
          if (list == nullptr) break;
          // The list's own keys (copy, paste, select all, refresh) as if it had the focus.
          if (focus != list) SetFocus(list);
          SendMessageW(list, WM_KEYDOWN, key, msg->lParam);
          return true;
        }
        if (key == VK_F4) {
          CUIFilePathCtrl* bar = PathBar();
          if (bar != nullptr && bar->IsEnabled()) {
            GetPaintManager().SetFocus(bar);
            bar->BeginEdit();
          }
          return true;
        }
        if (key == VK_BACK && !ctrl) {
          if (activate(kBtnBack)) {
            m_binding.SendStat(
                L"pellor/userclick.html?types=nimbal&action=control&from=23&fangshi=2&ver={ver}&mid={mid}&zt={zt}&pid={pid}");
            m_pHost->RecordStatEvent(46);
            return true;
          }
          break;  // nowhere to go back to: the key goes on
        }
        break;
      }
      case WM_XBUTTONUP:
        // The mouse's back and forward buttons.
        if (GET_XBUTTON_WPARAM(msg->wParam) == XBUTTON1 && activate(kBtnBack)) return true;
        if (GET_XBUTTON_WPARAM(msg->wParam) == XBUTTON2 && activate(kBtnForward)) return true;
        break;
      default: break;
    }
  }
  return false;
}
