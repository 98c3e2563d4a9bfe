// The view's late timers: the task alert (2080), the recommendation pane's place (2115), the
// loading overlay that waits for a path (2116) and the rows in view asked again (2117); and
// WM_ENABLE.
#include <filesystem>
#include <random>
#include <system_error>

#include "../net_paths.h"
#include "binding/virtual_paths.h"
#include "dialogs/dlg_com_waiting.h"
#include "foundation/ui_config.h"
#include "lists/list_messages.h"
#include "netdisk/dlg_netdisk.h"
#include "win/text.h"

namespace {

using netdisk_paths::Lower;
using netdisk_paths::TrimSlashes;

constexpr UINT kRetryMs = 1000;

}  // namespace

bool INetDiskViewHost::HasTransferTasks(CDlgNetDisk& view) { return view.Binding().IsTransferring(); }

bool INetDiskViewHost::IsForegroundFullScreen(HWND view) {
  const HWND front = GetForegroundWindow();
  if (front == nullptr) return false;
  // The client's own windows are never the full-screen program the alert keeps out of.
  if (view != nullptr && GetAncestor(front, GA_ROOT) == GetAncestor(view, GA_ROOT)) return false;
  RECT r{};
  if (!GetWindowRect(front, &r)) return false;
  return r.left <= 0 && r.top <= 0 && r.right >= GetSystemMetrics(SM_CXSCREEN) &&
         r.bottom >= GetSystemMetrics(SM_CYSCREEN);
}

// ---- the task alert ------------------------------------------------------------------

int CDlgNetDisk::ArmTaskAlert() {
  if (m_hWnd == nullptr || m_bTaskAlertArmed || m_nTaskAlertArms >= kMostTaskAlerts) return 0;
  // Only while the drag-upload task is open and something is being transferred.
  if (m_pRewardTasks == nullptr || m_pRewardTasks->GetTaskStatus(netdisk::kTaskDragUpload) != netdisk::kTaskStateOpen)
    return 0;
  if (!m_pHost->HasTransferTasks(*this)) return 0;
  CUIConfig* config = m_pHost->UiConfig();
  const int base = std::max(1, config != nullptr ? config->GetShowTaskAlertMinute() : 30);
  static std::mt19937 random{std::random_device{}()};
  const int minutes = std::uniform_int_distribution<int>(base, 2 * base)(random);
  ++m_nTaskAlertArms;
  m_bTaskAlertArmed = true;
  SetTimer(m_hWnd, kTimerTaskAlert, static_cast<UINT>(minutes) * 60u * 1000u, nullptr);
  return minutes;
}

bool CDlgNetDisk::TaskAlertCheckPasses() {
  if (!m_pHost->CanAct() || m_pHost->IsClientLocked() || m_pHost->IsForegroundFullScreen(m_hWnd)) return false;
  if (!IsWindowEnabled(m_hWnd)) return false;
  return GetKeyState(VK_LBUTTON) >= 0 && GetKeyState(VK_RBUTTON) >= 0;
}

// ---- the recommendation pane's slot ------------------------------------------------------

void CDlgNetDisk::PositionRecommendPane() {
  if (m_hRecommendPane == nullptr) return;
  if (!IsWindow(m_hRecommendPane)) {
    m_hRecommendPane = nullptr;  // the pane went: the slot is free again
    return;
  }
  if (m_wndList.GetSafeHwnd() == nullptr) return;
  RECT list{}, pane{};
  GetWindowRect(m_wndList.GetSafeHwnd(), &list);
  GetWindowRect(m_hRecommendPane, &pane);
  const int height = pane.bottom - pane.top;
  // A child pane is placed in its parent's client coordinates, a top-level one on the screen.
  POINT at{list.left - 3, list.bottom - height};
  if ((GetWindowLongW(m_hRecommendPane, GWL_STYLE) & WS_CHILD) != 0)
    ScreenToClient(GetParent(m_hRecommendPane), &at);
  SetWindowPos(m_hRecommendPane, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// ---- the loading overlay -----------------------------------------------------------------

HWND CDlgNetDisk::LoadingOverlay() const {
  if (!m_dlgLoading) return nullptr;
  const HWND hwnd = m_dlgLoading->GetHWND();
  return hwnd != nullptr && IsWindow(hwnd) ? hwnd : nullptr;
}

void CDlgNetDisk::AwaitPath(const std::wstring& path, LPARAM showItself) {
  if (m_hWnd == nullptr || path.empty()) return;
  m_strAwaitedPath = path;
  m_nAwaitShowItself = showItself;
  m_nAwaitTicks = 0;
  if (LoadingOverlay() == nullptr) {
    m_dlgLoading = std::make_unique<CDlgComLoading>(m_hWnd, nullptr);
    m_dlgLoading->SetWaitText(kLoadingText, 0);
    m_dlgLoading->Create(m_hWnd, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 350, 200);
    if (LoadingOverlay() != nullptr) ShowWindow(LoadingOverlay(), SW_SHOWNOACTIVATE);
  }
  SetTimer(m_hWnd, kTimerAwaitPath, 300, nullptr);
}

// ---- the timers --------------------------------------------------------------------------

bool CDlgNetDisk::OnLateTimer(UINT_PTR id) {
  switch (id) {
    case kTimerTaskAlert:
      KillTimer(m_hWnd, kTimerTaskAlert);
      // The task was done meanwhile, or the transfers ended: no reminder.
      if (m_pRewardTasks == nullptr ||
          m_pRewardTasks->GetTaskStatus(netdisk::kTaskDragUpload) != netdisk::kTaskStateOpen ||
          !m_pHost->HasTransferTasks(*this)) {
        m_bTaskAlertArmed = false;
        return true;
      }
      if (!TaskAlertCheckPasses()) {
        SetTimer(m_hWnd, kTimerTaskAlert, kRetryMs, nullptr);
        return true;
      }
      m_bTaskAlertArmed = false;
      if (const HWND main = m_pHost->MainWindow(m_hWnd)) PostMessageW(main, WM_SHOW_TASK_ALERT, 1, 0);
      return true;
    case kTimerRecommendPane:
      KillTimer(m_hWnd, kTimerRecommendPane);
      PositionRecommendPane();
      return true;
    case kTimerAwaitPath: {
      ++m_nAwaitTicks;
      desk::FileItemRecord record;
      const bool known = !m_strAwaitedPath.empty() && m_binding.GetFileInfo(m_strAwaitedPath, record);
      if (!m_strAwaitedPath.empty() && !known && m_nAwaitTicks <= kMostAwaitTicks) return true;
      KillTimer(m_hWnd, kTimerAwaitPath);
      if (const HWND overlay = LoadingOverlay()) SendMessageW(overlay, WM_CLOSE, 0, 0);
      const std::wstring path = std::move(m_strAwaitedPath);
      m_strAwaitedPath.clear();
      // The navigation that waited for the path goes on; a path never known shows nothing.
      if (known) PostNetDiskPath<WM_NAVIGATE_PATH>(m_hWnd, path, m_nAwaitShowItself);
      return true;
    }
    case kTimerViewItems:
      KillTimer(m_hWnd, kTimerViewItems);
      PostMessageW(m_hWnd, WM_LIST_INVIEWCHANGED, 0, 0);
      return true;
    default: return false;
  }
}

void CDlgNetDisk::OnEnable(bool enable) {
  const HWND parent = GetParent(m_hWnd);
  if (parent != nullptr && (IsWindowEnabled(parent) != FALSE) != enable) EnableWindow(parent, enable ? TRUE : FALSE);
  if (enable && m_wndList.GetSafeHwnd() != nullptr) InvalidateRect(m_wndList.GetSafeHwnd(), nullptr, FALSE);
}
