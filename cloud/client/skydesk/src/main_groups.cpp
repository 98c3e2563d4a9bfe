// The main window's groups tab (see main_groups.h).
#include "main_groups.h"
#include "main_safebox.h"

#include <algorithm>

#include "binding/zeroze_impl.h"
#include "dialogs/task_status.h"
#include "foundation/ui_config.h"
#include "groups/group_manager.h"
#include "groups_ui/dlg_net_group.h"
#include "groups_ui/group_dialog_host.h"
#include "groups_ui/group_file_list.h"
#include "groups_ui/group_guide.h"
#include "groups_ui/group_list_view.h"
#include "netdisk/cloud_dir_local.h"
#include "safebox/safebox_binding_host.h"
#include "skydesk/app_files.h"
#include "skydesk/dlg_property.h"
#include "skydesk/status_broadcast.h"
#include "ui/label.h"
#include "viewer/picture_view.h"

namespace desk {
namespace {

// The group manager's total of new files, and the groups window's "clear the badge".
constexpr UINT WM_GROUP_TAB_BADGE = WM_USER + 299;  // 1323, wParam the total
constexpr UINT WM_GROUP_TAB_BADGE_CLEAR = skydesk::WM_GROUP_MAIN_BADGE_CLEAR;

// What the group dialogs ask of the application, over the main window's host and the binding.
class MainGroupDialogHost : public skydesk::IGroupDialogHost {
 public:
  MainGroupDialogHost(CTaveloDlg& main, IMainWindowHost& host, ZErozeimpl& binding, skydesk::ISafeBoxViewHost& links)
      : main_(main), host_(host), binding_(binding), links_(links) {}
  void SetPreventSleep(const std::wstring& key, bool on) override { host_.SetPreventSleep(key, on); }
  int RefreshSyncStatus() override {
    return static_cast<int>(binding_.GetSyncStatus(1).U32(SyncStatusRecord::kDisplayStatus));
  }
  // A running sync (state 1) shows the status bar's running icon; the next task status replaces it.
  void PostSyncState(int state) override {
    if (state == 1 && main_.GetHWND() != nullptr) PostMessageW(main_.GetHWND(), WM_TASK_STATUS, kTaskStatusRunning, 0);
  }
  void OpenClientLink(const std::wstring& key) override { links_.OpenWebLink(key); }
  bool IsSyncRunning() override { return host_.IsSyncRunning(); }
  // The picture viewer in its group mode: previews, downloads and deletes through the manager.
  bool ViewGroupPictures(HWND owner, const std::wstring& gid, const std::vector<std::wstring>& keys,
                         const std::wstring& start, std::wstring& last) override {
    if (keys.empty() || gid.empty()) return false;
    CDlgPictureView viewer(skydesk::TopLevel(owner), &binding_);
    viewer.SetGroupId(gid);
    viewer.SetGroupManager(&skydesk::CCloudCmdGroup::Instance());
    last = RunPictureViewer(viewer, host_.Config(), keys, start);
    return true;
  }
  // Group rows downloaded into a local folder: the application's copy window, which lists
  // their folders in the waiting box first.
  bool CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& sourceFolder,
                        const std::wstring& target) override {
    return CopyItemsThroughCopyWindow(host_, items, sourceFolder, target);
  }
  // The properties window reads group items from the manager's cached listings.
  bool HasPropertiesWindow() override { return true; }
  void ShowProperties(HWND owner, const std::vector<std::wstring>& keys) override {
    RunPropertyDialog(skydesk::TopLevel(owner), binding_, skydesk::CCloudCmdGroup::Instance(), keys);
  }

 private:
  CTaveloDlg& main_;
  IMainWindowHost& host_;
  ZErozeimpl& binding_;
  skydesk::ISafeBoxViewHost& links_;
};

// The groups tab's links and pickers: the user's own items are picked in the cloud picker
// over the engine's listing of the mirror.
class MainGroupViewHost : public skydesk::SafeBoxBindingHost {
 public:
  MainGroupViewHost(CTaveloDlg& main, IMainWindowHost& host, ZErozeimpl& binding)
      : SafeBoxBindingHost(binding), main_(main), host_(host), binding_(binding) {}
  void RecordStatEvent(int id) override { host_.RecordStatEvent(id); }
  // The collect dialog's "查看": the net-disk tab inside the folder collected into.
  void OpenCloudFolder(const std::wstring& localPath) override { main_.OpenNetDiskFolder(localPath); }
  std::vector<std::wstring> PickCloudItems(HWND owner, const std::wstring& title, const std::wstring& root,
                                           bool pickFiles) override {
    const HWND top = skydesk::TopLevel(owner);
    CDlgCloudDirLocal picker(top);
    picker.SetParams(root, &binding_, pickFiles ? 1 : 0, nullptr, 0);
    picker.SetTitle(title);
    std::vector<std::wstring> chosen;
    if (picker.DoModal(top) == IDOK) picker.GetSelectedPaths(chosen);
    return chosen;
  }

 private:
  CTaveloDlg& main_;
  IMainWindowHost& host_;
  ZErozeimpl& binding_;
};

// The groups window as the main window holds it: its file list and home page follow its
// size, and its request for its own tab names the main window's groups tab.
class MainNetGroup : public skydesk::CDlgNetGroup {
 public:
  MainNetGroup(HWND parent, skydesk::IGroupDialogHost& host, CUIConfig* config, skydesk::CGroupFileListView& files)
      : CDlgNetGroup(parent, skydesk::CCloudCmdGroup::Instance(), host, config), files_(files) {}
  void SetHomePageWindow(HWND home) { home_ = home; }

  // Right of the splitter, below the address and button rows.
  RECT FileListRect() {
    RECT rc{0, 0, 0, 0};
    GetClientRect(m_hWnd, &rc);
    CUIControl* splitter = GetControl(kSplitter);
    rc.left = splitter != nullptr ? splitter->GetPos().right : 0;
    rc.top = 69;
    return rc;
  }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = CDlgNetGroup::HandleMessage(msg, wParam, lParam);
    if (msg == WM_SIZE || msg == skydesk::WM_GROUP_RELAYOUT) {
      const RECT rc = FileListRect();
      files_.Move(rc);
      if (home_ != nullptr && IsWindow(home_))
        SetWindowPos(home_, nullptr, rc.left, rc.top, std::max<LONG>(0, rc.right - rc.left),
                     std::max<LONG>(0, rc.bottom - rc.top), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return result;
  }

 protected:
  void OnTimer(UINT_PTR id) override {
    if (id != kSelectTabTimer) {
      CDlgNetGroup::OnTimer(id);
      return;
    }
    // The window asks for its tab by the button number 1022, which is the picture backup's here.
    KillDialogTimer(kSelectTabTimer);
    const HWND main = GetAncestor(m_hWnd, GA_ROOT);
    if (main != nullptr && main != m_hWnd) SendMessageW(main, WM_SELECT_TAB, CTaveloDlg::kTabGroups, 1);
  }

 private:
  skydesk::CGroupFileListView& files_;
  HWND home_ = nullptr;
};

}  // namespace

MainGroupsTab::MainGroupsTab(CTaveloDlg& main, IMainWindowHost& host, ZErozeimpl& binding)
    : m_main(main), m_host(host), m_binding(binding) {
  m_viewHost = std::make_unique<MainGroupViewHost>(main, host, binding);
  m_dialogHost = std::make_unique<MainGroupDialogHost>(main, host, binding, *m_viewHost);
  m_guide = std::make_unique<skydesk::BindingGuideEngine>(binding);
  if (CUILabel* badge = m_main.AddLabel(kBadge, 0, 0, 1, 1)) {
    badge->SetTextStyle(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    badge->SetVisible(false);
  }
  m_main.SetLabelFont(kBadge, L"white");
}

MainGroupsTab::~MainGroupsTab() {
  DropStatusIcon();
  if (m_filePage != nullptr) skydesk::CCloudCmdGroup::Instance().SetAccountIdSource(nullptr);
}

std::unique_ptr<CComSkinDialog> MainGroupsTab::MakeView() {
  auto& groups = skydesk::CCloudCmdGroup::Instance();
  // The manager judges a member's own files by the signed-in account.
  groups.SetAccountIdSource([binding = &m_binding] { return binding->GetSessionUser(); });
  m_filePage = std::make_unique<skydesk::CGroupFileListView>(m_binding.GetDiskRoot());
  auto view = std::make_unique<MainNetGroup>(m_main.GetHWND(), *m_dialogHost, &m_host.Config(), *m_filePage);
  view->SetEngineBinding(&m_binding.GroupEngine());
  view->SetViewHost(m_viewHost.get());
  view->SetGuideEngine(m_guide.get());
  if (view->Create(m_main.GetHWND(), L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 896, 460) == nullptr) {
    m_filePage.reset();
    return nullptr;
  }
  m_filePage->SetConfig(&m_host.Config());
  m_filePage->SetServices(&groups, m_viewHost.get(), m_dialogHost.get());
  if (!m_filePage->Create(view->GetHWND(), view->FileListRect())) {
    DestroyWindow(view->GetHWND());
    m_filePage.reset();
    return nullptr;
  }
  // The home page (the hot groups' tiles) takes the calls the file page does not show.
  m_homePage = std::make_unique<skydesk::CGroupListView>(view->GetHWND(), groups, *m_dialogHost, m_viewHost.get());
  if (m_homePage->Create(view->GetHWND(), view->FileListRect())) {
    m_filePage->SetHomePage(m_homePage.get());
    view->SetHomePageWindow(m_homePage->GetHWND());
  } else {
    m_homePage.reset();
  }
  view->SetPages(m_filePage.get());
  m_view = view.get();
  return view;
}

void MainGroupsTab::OnTabShown(bool current) {
  if (m_view == nullptr || m_view->GetHWND() == nullptr) return;
  PostMessageW(m_view->GetHWND(), current ? skydesk::WM_VIEW_ACTIVATED : skydesk::WM_VIEW_DEACTIVATED, 0, 0);
}

void MainGroupsTab::PlaceBadge() {
  CUIControl* badge = m_main.GetControl(kBadge);
  CUIControl* tab = m_main.GetControl(CTaveloDlg::kTabGroups);
  if (badge == nullptr || tab == nullptr) return;
  const RECT t = tab->GetPos();
  badge->SetPos(RECT{t.right - 30, t.top + 4, t.right - 4, t.top + 18});
  badge->SetVisible(m_badgeCount > 0 && tab->IsVisible());
}

void MainGroupsTab::ShowBadge(int count) {
  m_badgeCount = std::max(count, 0);
  const std::wstring text = m_badgeCount > 99 ? L"99+" : std::to_wstring(m_badgeCount);
  m_main.SetControlText(kBadge, m_badgeCount > 0 ? text.c_str() : L"");
  PlaceBadge();
}

void MainGroupsTab::ShowStatus(const skydesk::GroupSelectionStatus* status, HWND sender) {
  if (m_view == nullptr || sender != m_view->GetHWND() || m_main.CurrentView() != sender) return;
  std::wstring first, rest;
  if (status != nullptr && !status->texts.empty()) {
    first = status->texts.front();
    for (size_t i = 1; i < status->texts.size(); ++i) {
      if (status->texts[i].empty()) continue;
      if (!rest.empty()) rest += L"  ";
      rest += status->texts[i];
    }
  }
  m_main.SetControlText(CTaveloDlg::kStatusText1, first.c_str());
  m_main.SetControlText(CTaveloDlg::kStatusText2, rest.c_str());
  // The sender's picture lives only during the call: the bar shows a copy of it.
  std::unique_ptr<Gdiplus::Image> icon(status != nullptr && status->icon != nullptr ? status->icon->Clone() : nullptr);
  DropStatusIcon();
  if (icon == nullptr) return;
  if (auto* label = dynamic_cast<CUILabel*>(m_main.GetControl(CTaveloDlg::kStatusIcon))) label->SetImage(icon.get());
  m_statusIcon = std::move(icon);
}

void MainGroupsTab::DropStatusIcon() {
  if (m_statusIcon == nullptr) return;
  auto* label = dynamic_cast<CUILabel*>(m_main.GetControl(CTaveloDlg::kStatusIcon));
  if (label != nullptr && label->GetImage() == m_statusIcon.get()) label->SetImage(nullptr);
  m_statusIcon.reset();
}

bool MainGroupsTab::OnMainMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (msg) {
    case WM_GROUP_TAB_BADGE:
      ShowBadge(static_cast<int>(wParam));
      return true;
    case WM_GROUP_TAB_BADGE_CLEAR:
      ShowBadge(0);
      return true;
    case skydesk::WM_GROUP_STATUS_TEXTS:
      // Sent with the number of a copy lent for the call; any other number shows nothing.
      if (const auto status = PostedRecords<skydesk::GroupSelectionStatus>::Take(static_cast<std::uintptr_t>(wParam)))
        ShowStatus(status.get(), reinterpret_cast<HWND>(lParam));
      return true;
    default:
      return false;
  }
}

}  // namespace desk
