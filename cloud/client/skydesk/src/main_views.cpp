// The main window's views in their slots: the tab strip, the net-disk view's host, the views
// made over the engine, the tab and tree row choice, the operation history.
#include "picbackup_ui/backup_window.h"
#include "albums/album_page.h"
#include "device/mobile_page.h"
#include "device/phone_installer_dialog.h"
#include "dialogs/about_box.h"
#include "dialogs/transfer_list.h"
#include "extras/extend_functions_dlg.h"
#include "extras/extras_entry.h"
#include "extras/lottery_dlg.h"
#include "foundation/ui_config.h"
#include "groups_ui/dynamic_file.h"
#include "safebox/dlg_safebox.h"
#include "safebox/dump_file_operate.h"
#include "safebox/safebox_engine_link.h"
#include "sharing/my_shares_view.h"
#include "skydesk/dlg_property.h"
#include "skydesk/main_dlg.h"
#include "viewer/picture_view.h"

#include "main_groups.h"
#include "main_safebox.h"
#include "main_dlg_common.h"
#include "main_dlg_hosts.h"

namespace desk {

using namespace main_window;

namespace {

// The engine's display state once every transfer has ended.
constexpr uint32_t kEngineIdleState = 5;

// The views' placeholder texts by key.
const wchar_t* PlaceholderText(int key) {
  switch (key) {
    case 1019: return L"文件列表尚未开放";
    case 1020: return L"云相册尚未开放";
    case 1021: return L"共享相册尚未开放";
    case 1022: return L"照片备份尚未开放";
    case 1024: return L"手机云盘尚未开放";
    case 1025: return L"功能大全尚未开放";
    case 1026: return L"共享群尚未开放";
    case 1083: return L"来自浏览器的文件尚未开放";
    case 1084: return L"保险箱尚未开放";
    case 1087: return L"我的分享尚未开放";
    default: return L"";
  }
}

// The service's group site, opened by the group tile while the session has no groups tab.
constexpr const wchar_t* kDefaultShareGroupSite = L"https://group.vexa.example/";

}  // namespace

void CTaveloDlg::LayoutTabs() {
  const RECT R = FrameRect();
  const bool mobile = m_pHost->Config().GetShowTabButtonMobileDisk() != 0;
  // Signed out, the strip starts right of the login panel, which would cover its first tab.
  m_bTabsSignedIn = m_pHost->CanAct() || m_pHost->IsLocked();
  const int origin = R.left + (m_bTabsSignedIn ? kTabOrigin : kLoginPanelRight + kTabGap);
  int x = origin;
  for (const TabRow& tab : kTabs) {
    CUIControl* b = GetControl(tab.id);
    if (b == nullptr) continue;
    // 1023 has no view; the groups tab is offered when its window is made.
    // 1021 neither: the shared albums are the functions tab's second page (SelectTab).
    bool visible = tab.id != kTabSafebox && tab.id != kTabPhotoShare && (tab.id != kTabGroups || m_pGroups != nullptr);
    if (tab.id == kTabMobile) visible = mobile;
    b->SetVisible(visible);
    if (!visible) continue;
    b->SetPos(RECT{x, R.top + 21, x + kTabWidth, R.top + 21 + kTabHeight});
    x += kTabWidth + kTabGap;
  }
  // The logo keeps to the caption's right end; where the tabs reach it (a narrow window)
  // it goes rather than covering them.
  if (CUIControl* logo = GetControl(kLogo)) {
    logo->SetPos(RECT{R.right - kLogoLeftOffset, R.top + 45, R.right - 12, R.top + 99});
    logo->SetVisible(R.right - kLogoLeftOffset >= x - kTabGap);
  }
  if (CUIControl* badge = GetControl(kNewBadge)) badge->SetPos(RECT{origin + 270, R.top + 28, origin + 296, R.top + 42});
  if (m_pGroups != nullptr) m_pGroups->PlaceBadge();
}

// The net-disk view's side of the main window.
class MainNetDiskHost : public INetDiskViewHost {
 public:
  MainNetDiskHost(CTaveloDlg& dlg, IMainWindowHost& host, ZErozeimpl& binding)
      : dlg_(dlg), host_(host), binding_(binding) {}
  int GetCurrentViewId() override { return dlg_.CurrentViewId(); }
  bool CanAct() override { return host_.CanAct(); }
  // The view's tasks button opened the list: the main window's button is no longer marked new.
  void SetNewHandTaskListShown() override {
    host_.SetNewHandTaskListShown(true);
    PostMessageW(dlg_.GetHWND(), netdisk::WM_UPDATE_TASK_BUTTON, 1, 0);
  }
  // The first-run tour waits while the prize dialog is up.
  int RunPrizeDialog(netdisk::CDlgPrizeInfo& dialog, HWND owner) override {
    dlg_.SetPrizeDialogOpen(true, &dialog);
    const int result = INetDiskViewHost::RunPrizeDialog(dialog, owner);
    dlg_.SetPrizeDialogOpen(false);
    return result;
  }
  bool CanOpenPhoneInstaller() override { return true; }
  void OpenPhoneInstaller(HWND) override {  // modal over the main window, not the view
    device::CPhoneInstallerDlg installer(dlg_.GetHWND());
    installer.DoModal(dlg_.GetHWND());
  }
  // The photo backup task's button: the picture backup tab.
  bool CanOpenPictureBackup() override { return true; }
  void OpenPictureBackup() override {
    PostMessageW(dlg_.GetHWND(), WM_SELECT_TAB, CTaveloDlg::kTabPictureBackup, 1);
  }
  void SendTipMessage(const std::wstring& text) override { host_.ShowMessage(dlg_.GetHWND(), text, L"", MB_ICONINFORMATION); }
  // A video of the cloud space with no copy here plays as a stream in the player window
  // (the application asks for its address); every other file is opened through the engine.
  void OpenSyncedFile(const std::wstring& path) override {
    IAppFileServices* files = host_.FileServices();
    if (files == nullptr) {
      binding_.DownloadFile(path, 0, L"");
      return;
    }
    if (files->CanPlayCloudVideo(path)) files->RequestVideoPlayUrl(path);
    else files->OpenSyncedFile(path, 0, L"");
  }
  // A picture of the view opens the picture viewer over the pictures of its folder.
  bool ViewPictures(CDlgNetDisk& view, const std::vector<std::wstring>& pictures, const std::wstring& start) override {
    if (pictures.empty()) return false;
    CDlgPictureView viewer(skydesk::TopLevel(view.GetHWND()), &binding_);
    // Its share dialog reaches the service's pages ("申请个人认证"), statistics and log.
    viewer.SetShareLinkHooks(dlg_.ShareDialogHooks());
    RunPictureViewer(viewer, host_.Config(), pictures, start);
    return true;
  }
  // Items dragged or pasted out of the list into a local folder: the application's copy
  // window follows them (and keeps the task for a resume after a restart).
  void StartCopyToFolder(CDlgNetDisk& view, std::vector<FileCopyItem> items, const std::wstring& folder) override {
    if (IAppFileServices* files = host_.FileServices())
      files->CopyItemsToLocal(items, folder, view.CurrentPath(), 0, static_cast<int>(items.size()), nullptr);
    else INetDiskViewHost::StartCopyToFolder(view, std::move(items), folder);
  }
  // A source the application exported for a copy-in is deleted once copied.
  bool TakeTemporaryExport(const std::wstring& source) override {
    IAppFileServices* files = host_.FileServices();
    return files != nullptr && files->TakeTempFile(source);
  }
  void SetStatusTexts(const std::wstring& name, const std::wstring& detail) override {
    dlg_.ShowSelectionTexts(name, detail);
  }
  std::wstring UserFolder() override { return host_.Config().GetUserFolder().GetString(); }
  // Paused transfers: no drag out of the list, no transfer entries in the menus.
  bool IsSyncRunning() override { return host_.IsSyncRunning(); }
  // The guide is offered until the user finished it, in the user's settings.
  netdisk::GuideSetting ShowGuideSetting() override { return netdisk::GuideSetting::OfConfig(host_.Config()); }
  // The left pane, the column widths and each folder's icon size, in the user's settings.
  CUIConfig* UiConfig() override { return &host_.Config(); }
  void ShowTrayBalloon(const std::string& text) override { host_.ShowTrayBalloon(win::Utf8ToWide(text)); }
  bool IsShellSaveActive() override { return host_.DropPending(); }
  void SetShellSaveActive(bool active) override { host_.SetDropPending(active); }
  // Other programs' files take the floating window's road; the view's own rows (pending)
  // and drops on the recycle bin stay the view's.
  int HandleDroppedFiles(CDlgNetDisk& view, COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
                         const std::vector<std::wstring>& pending, int toRecycle) override {
    if (pending.empty() && toRecycle == 0 && host_.HandleDroppedFiles(view.GetHWND(), data, folder, effect) > 0) return 1;
    return INetDiskViewHost::HandleDroppedFiles(view, data, folder, effect, pending, toRecycle);
  }
  // The application's manager of the session, which the tasks button reads as well.
  netdisk::CRewardTaskMgr* SessionRewardTasks() override { return host_.RewardTasks(); }
  // The main window's tree has the view's entries: the view shows none of its own.
  bool ShowsFolderTree() override { return false; }
  bool HasPropertiesWindow() override { return true; }
  void ShowProperties(HWND owner, const std::vector<std::wstring>& paths) override {
    RunPropertyDialog(owner, binding_, skydesk::CCloudCmdGroup::Instance(), paths);
  }
  // The versions page opens from the group manager's answer, which goes to its owner.
  bool HasHistoryVersions() override { return skydesk::CCloudCmdGroup::Instance().GetBinding() != nullptr; }
  void ShowHistoryVersions(const std::wstring& path) override { skydesk::CCloudCmdGroup::Instance().FindNodeByName(path); }
  bool HasWebLinks() override { return true; }
  void OpenWebLink(const std::wstring& key) override { host_.OpenWebLink(key); }
  void RecordStatEvent(int event) override { host_.RecordStatEvent(event); }
  void WriteLog(const std::wstring& tag, const std::wstring& line) override { host_.WriteLog(tag, line); }
  bool HasSafeBox() override { return true; }
  bool IsSafeBoxOpen() override { return !skydesk::CCloudSafeBoxMgr::Instance().GetSafeKey().empty(); }
  void ShowSafeBoxEntry() override { PostMessageW(dlg_.GetHWND(), WM_UPDATE_TABS, CTaveloDlg::kRowSafeBox, 0); }
  void MoveIntoSafeBox(const std::vector<std::wstring>& paths) override {
    skydesk::CCloudSafeBoxMgr& box = skydesk::CCloudSafeBoxMgr::Instance();
    if (!box.TransportToSafeBox(L"/", paths)) return;
    skydesk::CDumpFileOperate dialog(nullptr, box);
    dialog.SetOperateType(skydesk::CDumpFileOperate::kIntoSafeBox);
    dialog.SetItems(paths);
    dialog.DoModal(nullptr);
  }

 private:
  CTaveloDlg& dlg_;
  IMainWindowHost& host_;
  ZErozeimpl& binding_;
};

void CTaveloDlg::CreateViews() {
  // Every slot holds a placeholder until its view lands; 1020 and 1022 are made on their
  // first selection, as their views will be.
  const int keys[] = {kTabNetDisk, kTabPhoto, kTabPhotoShare, kTabPictureBackup, kTabGroups, kTabFunctions, kTabMobile,
                      kRowSafeBox, kRowMyShares, kRowBrowser};
  const int ids[] = {1, 2, 3, 4, 6, 7, 9, 8, 10, 11};
  for (size_t i = 0; i < std::size(keys); ++i) {
    ViewSlot& slot = m_views[keys[i]];
    slot.viewId = ids[i];
    if (keys[i] == kTabPhoto || keys[i] == kTabPhotoShare || keys[i] == kTabPictureBackup) continue;
    CreateView(keys[i], slot);
  }
}

// One slot's view: the feature's own when it can be made now (the views over the engine once
// the session has one), else the placeholder.
void CTaveloDlg::CreateView(int key, ViewSlot& slot) {
  if (key == kTabNetDisk && m_pHost->Binding() != nullptr) {
    ZErozeimpl& binding = *m_pHost->Binding();
    m_pNetDiskHost = std::make_unique<MainNetDiskHost>(*this, *m_pHost, binding);
    auto view = std::make_unique<CDlgNetDisk>(binding, m_pNetDiskHost.get(), m_hWnd);
    if (view->Create(m_hWnd, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 896, 474) != nullptr) {
      m_pNetDisk = view.get();
      slot.placeholder = std::move(view);
      return;
    }
  }
  if (key == kTabGroups && m_pHost->Binding() != nullptr) {  // the groups window over the session's engine
    m_pGroups = std::make_unique<MainGroupsTab>(*this, *m_pHost, *m_pHost->Binding());
    if ((slot.placeholder = m_pGroups->MakeView()) != nullptr) {
      LayoutTabs();
      return;
    }
    m_pGroups.reset();
  }
  if (key == kRowMyShares && m_pHost->Binding() != nullptr) {
    MySharesLinks links;
    links.showInNetDisk = [this](const std::wstring& path) { return ShowInNetDisk(path); };
    links.setStatus = [this](const MyShareStatus& status) {
      if (auto* icon = dynamic_cast<CUILabel*>(GetControl(kStatusIcon))) icon->SetImage(status.icon);
      SetControlText(kStatusText1, status.name.c_str());
      std::wstring detail = status.typeName;
      if (!detail.empty() && !status.detail.empty()) detail += L"  ";
      SetControlText(kStatusText2, (detail + status.detail).c_str());
    };
    links.shareDialog = ShareDialogHooks();
    auto view = MakeMySharesView(*m_pHost->Binding(), &m_pHost->Config(), m_hWnd, std::move(links));
    if (view->Create(m_hWnd, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 896, 474) != nullptr) {
      slot.placeholder = std::move(view);
      return;
    }
  }
  if (key == kRowBrowser && m_pHost->Binding() != nullptr) {  // the web collections over the session's engine
    m_pWebHost = std::make_unique<WebCollectionHost>(*this, *m_pHost, *m_pHost->Binding());
    m_pWebCollection = std::make_unique<CDlgWebCollection>(*m_pHost->Binding(), *m_pWebHost);
    if (m_pWebCollection->Create(m_hWnd) != nullptr) {
      SetWindowPos(m_pWebCollection->GetHWND(), nullptr, 0, 0, 896, 474, SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    }
    m_pWebCollection.reset();
  }
  if (key == kTabFunctions && CreateFunctionsPanel()) return;
  if (key == kTabMobile) {  // the phone page: the app's link by SMS, the assistant's one-click install
    auto page = std::make_unique<device::CCloudMobileDialog>([this](int event) { m_pHost->RecordStatEvent(event); });
    if (page->CreateDialogWindow(m_hWnd, WS_CHILD | WS_CLIPSIBLINGS) != nullptr) {
      SetWindowPos(page->GetHWND(), nullptr, 0, 0, 896, 474, SWP_NOZORDER | SWP_NOACTIVATE);
      m_pMobile = std::move(page);
      return;
    }
  }
  if (key == kRowSafeBox && m_pHost->Binding() != nullptr) {  // the safe box over the session's engine
    static std::unique_ptr<skydesk::SafeBoxEngineLink> link;
    auto next = std::make_unique<skydesk::SafeBoxEngineLink>(*m_pHost->Binding());
    skydesk::CCloudSafeBoxMgr::Instance().SetBinding(next.get());  // before the last session's link goes
    link = std::move(next);
    // The host refers to this window: it lives as long as the window, not the program.
    m_pSafeBoxHost = MakeMainSafeBoxHost(*this, *m_pHost, *m_pHost->Binding());
    slot.placeholder = std::make_unique<skydesk::CDlgSafeBox>(m_hWnd, skydesk::CCloudSafeBoxMgr::Instance(),
                                                              m_pSafeBoxHost.get(), &m_pHost->Config());
    if (slot.placeholder->Create(m_hWnd, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 896, 460) != nullptr) return;
  }
  slot.placeholder = std::make_unique<CDlgBuilding>(m_hWnd);
  if (slot.placeholder->Create(m_hWnd, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 896, 460) == nullptr) {
    slot.placeholder.reset();
    return;
  }
  slot.placeholder->SetControlText(CDlgBuilding::kLabel, PlaceholderText(key));
}

// The window is made before the login, its engine's views in placeholders: once the sign-in
// bound the engine they are made in their slots (the extra functions again, with the engine's
// tiles), the disk check is hooked and the chosen tab shows its view.
void CTaveloDlg::AttachEngine() {
  if (m_bEngineAttached || m_pHost->Binding() == nullptr) return;
  m_bEngineAttached = true;
  static constexpr int kEngineSlots[] = {kTabNetDisk, kTabGroups, kTabFunctions, kRowSafeBox, kRowMyShares, kRowBrowser};
  for (const int key : kEngineSlots) {
    ViewSlot& slot = m_views[key];
    const bool placeholder = dynamic_cast<CDlgBuilding*>(slot.placeholder.get()) != nullptr;
    if (key == kTabFunctions ? m_pLottery != nullptr && !placeholder : !placeholder) continue;
    std::unique_ptr<CComSkinDialog> old = std::move(slot.placeholder);
    std::unique_ptr<extras::CExtendFunctionsDialog> oldPanel = key == kTabFunctions ? std::move(m_pFunctions) : nullptr;
    for (HWND gone : {old != nullptr ? old->GetHWND() : nullptr, oldPanel != nullptr ? oldPanel->GetHWND() : nullptr}) {
      if (gone == nullptr) continue;
      if (m_hCurrentView == gone) m_hCurrentView = nullptr;
      if (IsWindow(gone)) DestroyWindow(gone);
    }
    CreateView(key, slot);
  }
  SetControlVisible(kLottery, true);
  // The status bar's transfer list opens over the session's engine, bound only now.
  SetControlEnabled(kMoreInfo, m_pHost->TransferEngine() != nullptr && m_pHost->TransferListHost() != nullptr);
  HookDiskCheck();
  SelectTab(true);
}

void CTaveloDlg::HookDiskCheck() {
  ZErozeimpl* binding = m_pHost->Binding();
  if (binding == nullptr || m_pDiskCheckSink != nullptr) return;
  m_pDiskCheckSink = std::make_unique<DiskCheckSink>(m_hWnd);
  m_pDiskCheckBinding = binding;
  binding->SetDiskCheckSink(m_pDiskCheckSink.get());
}

// The extra-functions panel: each tile gets what this window or the application already
// does; the panel leaves the others disabled.
bool CTaveloDlg::CreateFunctionsPanel() {
  extras::ExtendFunctionActions actions;
  actions.recordStat = [this](int event) { m_pHost->RecordStatEvent(event); };
  actions.syncEngineInstalled = m_pHost->SyncEngineInstalled();
  actions.groupAvailable = m_pGroups != nullptr;  // its tile brings the groups tab up
  if (ZErozeimpl* binding = m_pHost->Binding()) {
    m_pLottery = std::make_unique<extras::CLotteryDraw>(*binding, m_hWnd,
                                                        [this](const std::wstring& text) { SetLotteryTip(*this, text); });
    // The service's pages by their link keys (the engine signs the user in on the way).
    actions.actions[L"BtnRecycle"] = [this] { m_pHost->OpenWebLink(L"recycle"); };
    actions.actions[L"BtnOfflineDownload"] = [this] { m_pHost->OpenWebLink(L"offline"); };
    actions.actions[L"BtnOperatingHistory"] = [this] { ShowOperationHistory(); };
    extras::AddExtrasTileActions(
        actions, m_hWnd, *binding, m_pHost->Config(), [this](HWND window) { m_pHost->RegisterStatusWindow(window); },
        [this](HWND window) { m_pHost->UnregisterStatusWindow(window); }, m_pLottery.get());
  }
  actions.actions[L"BtnLock"] = [this] {  // the tile counts itself
    if (IsMenuCommandEnabled(kMenuLock)) LockClient(true);
  };
  actions.actions[L"BtnAutoBackup"] = [this] { m_pHost->ShowAutoBackup(m_hWnd); };
  actions.actions[L"BtnShareAblum"] = [this] { SelectTab(true); };  // from the panel: its second page
  if (actions.syncEngineInstalled) actions.actions[L"BtnCloudSync"] = [this] { m_pHost->ShowSyncFolder(m_hWnd); };
  actions.actions[L"BtnFileCoffer"] = [this] { PostMessageW(m_hWnd, WM_UPDATE_TABS, kRowSafeBox, 0); };
  actions.actions[L"BtnMySharedFiles"] = [this] { PostMessageW(m_hWnd, WM_UPDATE_TABS, kRowMyShares, 0); };
  actions.actions[L"BtnWebCollections"] = [this] { PostMessageW(m_hWnd, WM_UPDATE_TABS, kRowBrowser, 0); };
  // The groups tab when the session has one, else the service's group site (a setting).
  actions.actions[L"BtnShareGroup"] = [this] {
    if (m_pGroups != nullptr) PostMessageW(m_hWnd, WM_SELECT_TAB, kTabGroups, 1);
    else m_pHost->OpenWebLink(m_pHost->Config().GetString(L"ShareGroupSite", kDefaultShareGroupSite).GetString());
  };
  auto panel = std::make_unique<extras::CExtendFunctionsDialog>(std::move(actions));
  if (panel->CreateDialogWindow(m_hWnd, WS_CHILD | WS_CLIPSIBLINGS) == nullptr) {
    m_pLottery.reset();
    return false;
  }
  m_pFunctions = std::move(panel);
  return true;
}

HWND CTaveloDlg::ViewOf(int key) const {
  if ((key == kTabPhoto || key == kTabPhotoShare) && m_pAlbumPane != nullptr) return m_pAlbumPane->GetHWND();
  if (key == kTabPictureBackup && m_pPictureBackup != nullptr) return m_pPictureBackup->GetHWND();
  if (key == kTabFunctions && m_pFunctions != nullptr) return m_pFunctions->GetHWND();
  if (key == kRowBrowser && m_pWebCollection != nullptr) return m_pWebCollection->GetHWND();
  if (key == kTabMobile && m_pMobile != nullptr) return m_pMobile->GetHWND();
  auto it = m_views.find(key);
  if (it == m_views.end() || it->second.placeholder == nullptr) return nullptr;
  return it->second.placeholder->GetHWND();
}

HWND CTaveloDlg::CurrentView() const { return m_hCurrentView; }

RECT CTaveloDlg::ViewRect() {
  const RECT R = FrameRect();
  RECT r{R.left + m_nViewInsetLeft, R.top + m_nCaptionHeight, R.right - m_nViewInsetLeft, R.bottom - kStatusBarHeight};
  // The net-disk view and the ones that take its place leave the navigation tree visible.
  const int id = m_nCurrentViewId;
  const CUITree* tree = dynamic_cast<CUITree*>(GetControl(kTree));
  if ((id == 1 || id == 8 || id == 10 || id == 11) && (tree == nullptr || tree->IsVisible())) r.left += 160;
  if (id == 2 || id == 3 || id == 4 || id == 7 || id == 9) r.bottom = R.bottom - 2;
  return r;
}

void CTaveloDlg::PlaceCurrentView() {
  if (m_hCurrentView == nullptr) return;
  m_rcView = ViewRect();
  SetWindowPos(m_hCurrentView, HWND_TOP, m_rcView.left, m_rcView.top, m_rcView.right - m_rcView.left,
               m_rcView.bottom - m_rcView.top, SWP_NOACTIVATE);
}

int CTaveloDlg::SelectedTreeRow() {
  CUITree* tree = TreeOf(*this);
  CUITreeElement* selected = tree != nullptr ? tree->GetSelectedItem() : nullptr;
  return selected != nullptr ? static_cast<int>(selected->GetID()) : 0;
}

void CTaveloDlg::SelectTreeRow(int id) {
  CUITree* tree = TreeOf(*this);
  if (tree == nullptr) return;
  tree->SelectItem(id != 0 ? RowOf(*this, id) : nullptr, false);
}

void CTaveloDlg::SelectTab(bool notify) {
  for (int id : {kStatusIcon, kStatusText1, kStatusText2, kSecUpload}) SetControlText(id, L"");
  m_sTransferText.clear();
  SetControlVisible(kSpeed, false);
  SetControlVisible(kRetry, false);
  SetControlVisible(kSecUpload, false);
  HideSecureUploadTip();
  const int row = SelectedTreeRow();
  int chosen = 0;
  for (auto& [key, slot] : m_views) {
    // A selected view row wins over the net-disk tab.
    if (key >= kTabFirst && key <= kTabLast) {
      CUIControl* button = GetControl(key);
      if (button == nullptr || !button->IsVisible() || !IsButtonChecked(key)) continue;
      if (key == kTabNetDisk && IsViewRow(row)) continue;
    } else if (!(IsButtonChecked(kTabNetDisk) && row == key)) {
      continue;
    }
    chosen = key;
    break;
  }
  if (chosen == 0) return;
  ViewSlot& slot = m_views[chosen];
  // The functions tab chosen again while its panel shows: the shared albums (the album page
  // in its mode 3); chosen once more, the panel again.
  const bool sharedAlbums = chosen == kTabFunctions && m_nCurrentKey == kTabFunctions && m_nCurrentViewId == 7;
  if (sharedAlbums) m_pHost->RecordStatEvent(602);
  const HWND album = sharedAlbums || chosen == kTabPhotoShare ? ShowAlbumPage(3)
                     : chosen == kTabPhoto                    ? ShowAlbumPage(2)
                                                              : nullptr;
  const HWND page = chosen == kTabPictureBackup ? ShowPictureBackupPage() : nullptr;
  const HWND functions = chosen == kTabFunctions && !sharedAlbums ? ViewOf(kTabFunctions) : nullptr;
  const HWND web = chosen == kRowBrowser ? ViewOf(kRowBrowser) : nullptr;
  const HWND mobile = chosen == kTabMobile && m_pMobile != nullptr ? m_pMobile->GetHWND() : nullptr;
  const HWND own = album != nullptr ? album : page != nullptr ? page : functions != nullptr ? functions
                   : web != nullptr ? web : mobile;
  if (own == nullptr && slot.placeholder == nullptr) {
    // The album and picture-backup slots are made on first use.
    slot.placeholder = std::make_unique<CDlgBuilding>(m_hWnd);
    if (slot.placeholder->Create(m_hWnd, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 896, 460) == nullptr) {
      slot.placeholder.reset();
      return;
    }
    slot.placeholder->SetControlText(CDlgBuilding::kLabel, PlaceholderText(chosen));
  }
  m_nCurrentKey = chosen;
  m_nCurrentViewId = sharedAlbums ? 3 : slot.viewId;
  m_bStatusBarShown = !(chosen == kTabGroups || IsViewRow(chosen));
  if (chosen == kTabNetDisk && m_bNoticePending) ShowNoticeBar(L"");
  else HideNoticeBar();
  m_hCurrentView = own != nullptr ? own : slot.placeholder->GetHWND();
  PlaceCurrentView();
  ::ShowWindow(m_hCurrentView, SW_SHOWNA);
  if (album != nullptr) PostMessageW(album, skydesk::kAlbumPageShownMessage, 0, 0);
  if (m_pWebCollection != nullptr) {  // the web collections load when shown
    if (chosen == kRowBrowser) {
      PostMessageW(m_pWebCollection->GetHWND(), WM_WEBCOLLECTION_SHOWN, 0, 0);
      PostMessageW(m_pWebCollection->GetHWND(), WM_WEBCOLLECTION_LOAD, 0, 0);
    } else if (m_nWebShownKey == kRowBrowser) {
      PostMessageW(m_pWebCollection->GetHWND(), WM_WEBCOLLECTION_HIDDEN, 0, 0);
    }
    m_nWebShownKey = chosen;
  }
  if (HWND safeBox = ViewOf(kRowSafeBox))  // the safe box checks its state when shown, forgets a password page when left
    PostMessageW(safeBox, chosen == kRowSafeBox ? skydesk::WM_VIEW_ACTIVATED : skydesk::WM_VIEW_DEACTIVATED, 0, 0);
  if (m_pGroups != nullptr) m_pGroups->OnTabShown(chosen == kTabGroups);
  // The net-disk view lists the folder it shows (the disk root the first time).
  if (notify && chosen == kTabNetDisk && m_pNetDisk != nullptr) {
    const std::wstring shown = m_pNetDisk->CurrentPath();
    m_pNetDisk->ShowFolder(shown.empty() ? m_pHost->Binding()->GetDiskRoot() : shown, !shown.empty());
  }
  if (m_pTaskList != nullptr && m_pTaskList->GetHWND() != nullptr && IsWindow(m_pTaskList->GetHWND()))
    SetWindowPos(m_pTaskList->GetHWND(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Back on the net-disk view after the transfers ended: the instant-upload line again.
  if (m_nCurrentViewId == 1 && m_pHost->Binding() != nullptr && m_pHost->IsSyncRunning() &&
      m_pHost->Binding()->GetSyncStatus(0).U32(SyncStatusRecord::kDisplayStatus) == kEngineIdleState)
    PostMessageW(m_hWnd, WM_UPDATE_SECURE_UPLOAD, 0, 0);
  // Hide the others a moment later, after the new view has painted.
  SetDialogTimer(kHideViewsTimer, 20);
}

void CTaveloDlg::OnTabClick(int id) {
  if (!m_pHost->CanAct()) {
    m_pHost->ActivateLoginWindow();
    return;
  }
  if (!IsButtonChecked(id)) {
    SetButtonChecked(id, true);
    if (id == kTabNetDisk && IsViewRow(SelectedTreeRow())) SelectTreeRow(kRowAllFiles);
    SelectTab(true);
    return;
  }
  // A second click on the net-disk tab goes back to all files, at the cloud root.
  if (id == kTabNetDisk) SendMessageW(m_hWnd, WM_UPDATE_TABS, kRowAllFiles, 0);
  // On the functions tab's second page (the shared albums) it goes back to the panel.
  if (id == kTabFunctions && m_nCurrentViewId == 3) SelectTab(false);
}

std::wstring CTaveloDlg::TreeRowFolder(int row) {
  ZErozeimpl* binding = m_pHost->Binding();
  if (binding == nullptr || m_pNetDisk == nullptr) return {};
  switch (row) {
    case kRowAllFiles: {
      // Back to the root from the net-disk view, or from a place that is no folder of the disk.
      const std::wstring shown = m_pNetDisk->CurrentPath();
      const bool virtualPlace = IsCategoryRootPath(shown) || CategoryFolderIndex(shown) >= 0 ||
                                IsRecycleBinPath(shown) || IsFromBrowserPath(shown);
      return m_nCurrentViewId == 1 || virtualPlace ? binding->GetDiskRoot() : std::wstring();
    }
    case kRowCategories: return GetCategoryRootName();
    case kRowDocuments:
    case kRowPictures:
    case kRowMusic:
    case kRowVideos: {
      const std::vector<std::wstring> folders = binding->GetCategoryFolders();
      const size_t i = static_cast<size_t>(row - kRowDocuments);
      return i < folders.size() ? folders[i] : std::wstring();
    }
    case kRowRecycle: return GetRecycleBinName();
    default: return {};
  }
}

void CTaveloDlg::OnTreeRow(int id) {
  if (IsSeparatorRow(id)) return;
  // The click report's origin and the usage event of each row.
  static constexpr struct {
    int row, event, from;
  } kCounted[] = {{kRowAllFiles, 76, 39}, {kRowCategories, 77, 45}, {kRowDocuments, 78, 41}, {kRowPictures, 79, 42},
                  {kRowMusic, 80, 43},    {kRowVideos, 81, 44},     {kRowSafeBox, 361, 0},   {kRowRecycle, 86, 37},
                  {kRowHistory, 120, 0}};
  for (const auto& c : kCounted)
    if (c.row == id) RecordAction(c.from, c.event);
  if (id == kRowHistory) {
    ShowOperationHistory();
    return;
  }
  PostMessageW(m_hWnd, WM_UPDATE_TABS, static_cast<WPARAM>(id), 0);
}

// What the operation history asks of the window: its links show files in the net-disk view.
class CTaveloDlg::TrendsHost : public skydesk::ITrendsViewHost {
 public:
  TrendsHost(CTaveloDlg& dlg, ZErozeimpl& binding) : dlg_(dlg), binding_(binding) {}
  std::wstring DiskRoot() override { return binding_.GetDiskRoot(); }
  void OpenCloudFolder(const std::wstring& localPath, HWND window) override {
    FileItemRecord record;
    const bool found = binding_.GetFileInfo(localPath, record) && dlg_.ShowInNetDisk(localPath);
    PostMessageW(window, skydesk::WM_NAVIGATE_RESULT, found ? 1 : 0, 0);
  }
  void OpenBrowser(const std::wstring& url) override { skydesk::OpenWebLink(dlg_.GetHWND(), url); }
  int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) override {
    return dlg_.m_pHost->ShowMessage(owner, text, caption, style);
  }
  void RequestThumbnails(const std::vector<std::wstring>& paths) override { binding_.RequestThumbnails(paths); }
  void AddViewHandler(desk::NetDiskViewHandler* handler) override { binding_.AddObserver(handler); }
  void RemoveViewHandler(desk::NetDiskViewHandler* handler) override { binding_.RemoveObserver(handler); }
  void RecordStatEvent(int event) override { dlg_.m_pHost->RecordStatEvent(event); }

 private:
  CTaveloDlg& dlg_;
  ZErozeimpl& binding_;
};

// The operation history ("操作历史"), modal over the main window.
void CTaveloDlg::ShowOperationHistory() {
  ZErozeimpl* binding = m_pHost->Binding();
  if (binding == nullptr || !m_pHost->CanAct()) return;
  TrendsHost host(*this, *binding);
  skydesk::CDlgDynamicFile dialog(m_hWnd, host);
  if (dialog.Create(m_hWnd, L"", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, 100, 100) == nullptr) return;
  m_pHistory = &dialog;
  dialog.DoModal(m_hWnd);
  m_pHistory = nullptr;
}

// The net-disk tab on the folder that holds a file of the mirror, the file's row selected once
// the folder is listed; an item the engine does not know yet shows its folder.
bool CTaveloDlg::ShowInNetDisk(const std::wstring& localPath) {
  const size_t slash = localPath.find_last_of(L'/');
  if (slash == std::wstring::npos || m_pNetDisk == nullptr) return false;
  ShowMainWindow(false);
  SendMessageW(m_hWnd, WM_UPDATE_TABS, kRowAllFiles, 0);
  const std::uintptr_t id = NetDiskPath<WM_NAVIGATE_PATH>::Hand(localPath);
  if (SendMessageW(m_pNetDisk->GetHWND(), WM_NAVIGATE_PATH, static_cast<WPARAM>(id), 0) != 0) return true;
  return OpenNetDiskFolder(slash == 0 ? L"/" : localPath.substr(0, slash));
}

bool CTaveloDlg::OpenNetDiskFolder(const std::wstring& localFolder) {
  if (m_pNetDisk == nullptr || localFolder.empty()) return false;
  ShowMainWindow(false);
  SendMessageW(m_hWnd, WM_UPDATE_TABS, kRowAllFiles, 0);
  m_pNetDisk->ShowFolder(localFolder);
  return true;
}

}  // namespace desk
