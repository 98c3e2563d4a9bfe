// The main window's groups tab: the groups window (CDlgNetGroup) with its file page over the
// session's engine binding, the badge of new group files on the tab button, and the groups
// window's messages to the main window.
//
//   CreateViews --> MainGroupsTab::MakeView: the window (a hidden child of the main window)
//   SelectTab   --> OnTabShown(current): WM_VIEW_ACTIVATED / WM_VIEW_DEACTIVATED posted to it
//   groups window --> main window:
//       1323 (total of new files)  --> the badge on tab 1026 (hidden for 0), 1325 clears it
//       3024 (status texts)        --> the status bar, while the groups window is the view shown
//       its tab request after a join --> WM_SELECT_TAB with the groups tab (1026)
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "skydesk/main_dlg.h"

namespace skydesk {
class CDlgNetGroup;
class CGroupFileListView;
class CGroupListView;
struct GroupSelectionStatus;
class IGroupDialogHost;
class ISafeBoxViewHost;
class BindingGuideEngine;
}  // namespace skydesk

namespace desk {

class MainGroupsTab {
 public:
  // The badge label on the groups tab.
  static constexpr int kBadge = 1028;

  MainGroupsTab(CTaveloDlg& main, IMainWindowHost& host, ZErozeimpl& binding);
  ~MainGroupsTab();
  MainGroupsTab(const MainGroupsTab&) = delete;
  MainGroupsTab& operator=(const MainGroupsTab&) = delete;

  // The groups window with its file page, made as a hidden child of the main window; null
  // when it could not be made. The main window's slot owns it; this object outlives it.
  std::unique_ptr<CComSkinDialog> MakeView();
  skydesk::CDlgNetGroup* View() const { return m_view; }
  skydesk::CGroupFileListView* FilePage() const { return m_filePage.get(); }
  // The host of the file page's windows (pickers, links, the copy dialog's "查看").
  skydesk::ISafeBoxViewHost& ViewHost() const { return *m_viewHost; }

  // The main window's tab selection changed; `current` is whether the groups tab is shown.
  void OnTabShown(bool current);
  // A message of the main window; true when taken (result in `result`).
  bool OnMainMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Keeps the badge at the groups tab's top right corner.
  void PlaceBadge();
  int BadgeCount() const { return m_badgeCount; }

 private:
  void ShowBadge(int count);
  void ShowStatus(const skydesk::GroupSelectionStatus* status, HWND sender);
  // The status bar's icon leaves it when it is this tab's copy.
  void DropStatusIcon();

  CTaveloDlg& m_main;
  IMainWindowHost& m_host;
  ZErozeimpl& m_binding;
  std::unique_ptr<skydesk::ISafeBoxViewHost> m_viewHost;
  std::unique_ptr<skydesk::IGroupDialogHost> m_dialogHost;
  std::unique_ptr<skydesk::BindingGuideEngine> m_guide;
  std::unique_ptr<skydesk::CGroupFileListView> m_filePage;
  std::unique_ptr<skydesk::CGroupListView> m_homePage;
  skydesk::CDlgNetGroup* m_view = nullptr;  // owned by the main window's slot
  int m_badgeCount = 0;
  std::unique_ptr<Gdiplus::Image> m_statusIcon;  // the copy the status bar shows
};

}  // namespace desk
