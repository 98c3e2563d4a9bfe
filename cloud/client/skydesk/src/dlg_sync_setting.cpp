// The sync-folder settings dialog, its folder rows, the per-folder details and the wizard.
#include "skydesk/dlg_sync_setting.h"

#include <algorithm>

#include "binding/zeroze_impl.h"
#include "dialogs/com_skin_dialog.h"
#include "dialogs/dlg_com_waiting.h"
#include "foundation/ui_config.h"
#include "netdisk/cloud_dir_picker.h"
#include "skydesk/dlg_sync_timer.h"
#include "skydesk/session_state.h"
#include "skydesk/sync_folder_session.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/message_box.h"
#include "win/file.h"
#include "win/folderbrowse.h"
#include "win/folders.h"
#include "win/profile.h"
#include "win/shell.h"

namespace desk {
namespace {

constexpr const wchar_t* kSyncFolderName = L"云盘同步文件夹";
constexpr const wchar_t* kTestName = L"$Vexacloudtest$";
constexpr const wchar_t* kSkin = L"zizudodu\\skin.xml";

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  return folder.back() == L'/' ? folder + name : folder + L"/" + name;
}

bool IsMountPoint(const std::wstring& folder, const std::vector<win::VolumeEntry>& volumes) {
  std::wstring path = folder;
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  return path == L"/" || std::any_of(volumes.begin(), volumes.end(), [&](const win::VolumeEntry& v) { return v.mountPoint == path; });
}

// A row's button shows its image; a skin without it gets the text, so the button stays usable.
CUIButton* RowButton(const wchar_t* name, const wchar_t* image, const wchar_t* tip, const wchar_t* text) {
  auto* button = new CUIButton;
  button->SetName(name);
  TUIImageInfo info;
  if (CComSkinDialog::LoadImage(image, info, 4)) button->SetImage(info);
  else button->SetText(text);
  if (tip != nullptr) button->SetToolTip(tip);
  button->SetShowHand(true, false);
  return button;
}

// What each state shows: the choose button, the list, the working notes, the apply area
// and the "Disable" overlay.
struct StateControls {
  bool choose, list, working, apply, disable;
};

StateControls ControlsOf(int state) {
  switch (state) {
    case kSyncOffNothingChosen: return {true, false, false, false, false};
    case kSyncOnApplied: return {false, true, true, false, false};
    case kSyncSwitchedOff: return {false, true, false, false, true};
    default: return {false, true, false, true, false};
  }
}

}  // namespace

std::wstring LastPathName(const std::wstring& path) {
  std::wstring p = path;
  while (p.size() > 1 && (p.back() == L'/' || p.back() == L'\\')) p.pop_back();
  const size_t slash = p.find_last_of(L"/\\");
  return slash == std::wstring::npos ? p : p.substr(slash + 1);
}

bool IsFolderWritable(const std::wstring& folder) {
  if (folder.empty() || !PathIsDirectoryW(folder.c_str())) return false;
  std::wstring place = folder;
  bool madeFolder = false;
  if (IsMountPoint(folder, win::ListMountedVolumes())) {
    place = Join(folder, kTestName);
    if (!CreateDirectoryW(place.c_str(), nullptr)) return false;
    madeFolder = true;
  }
  const std::wstring file = Join(place, std::wstring(kTestName) + L".ini");
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool writable = h != INVALID_HANDLE_VALUE;
  if (writable) {
    CloseHandle(h);
    DeleteFileW(file.c_str());
  }
  if (madeFolder) RemoveDirectoryW(place.c_str());
  return writable;
}

std::wstring DefaultLocalSyncFolder(const std::wstring& qid, const std::vector<win::VolumeEntry>& volumes) {
  wchar_t buffer[MAX_PATH] = {};
  if (!qid.empty() && SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, buffer) == S_OK) {
    const std::wstring ini = Join(Join(Join(buffer, L"VexaCloudWin"), qid), L"config.ini");
    wchar_t old[MAX_PATH] = {};
    if (PathFileExistsW(ini.c_str()) && GetPrivateProfileStringW(L"user", L"syncpath", L"", old, MAX_PATH, ini.c_str()) > 0 &&
        PathIsDirectoryW(old))
      return old;
  }
  std::wstring best;
  unsigned long long bestFree = 0;
  for (const win::VolumeEntry& v : volumes) {
    if (v.removable || GetDriveTypeW(v.mountPoint.c_str()) != DRIVE_FIXED) continue;
    ULARGE_INTEGER freeToUser{}, total{}, free{};
    if (!GetDiskFreeSpaceExW(v.mountPoint.c_str(), &freeToUser, &total, &free)) continue;
    if ((best.empty() || freeToUser.QuadPart > bestFree) && IsFolderWritable(v.mountPoint)) {
      best = v.mountPoint;
      bestFree = freeToUser.QuadPart;
    }
  }
  if (best.empty() && IsFolderWritable(L"/")) best = L"/";
  if (best.empty() && SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, buffer) == S_OK) best = buffer;
  return Join(best, kSyncFolderName);
}

// ---------------------------------------------------------------------------------------
// A row of the folder list

CSyncListItem::CSyncListItem(const std::wstring& path, CDlgSyncSetting* owner, UINT_PTR value)
    : path_(path), owner_(owner), value_(value) {
  SetFixedHeight(kHeight);
  if (path_.empty()) {
    Add(RowButton(L"Add", L"zizudodu\\btn_add.png", nullptr, L"+ 添加"));
    return;
  }
  auto* icon = new CUILabel;
  icon->SetName(L"Icon");
  TUIImageInfo info;
  if (CComSkinDialog::LoadImage(L"zizudodu\\ico_folder.png", info)) icon->SetImageAttribute(L"image", info);
  auto* name = new CUILabel;
  name->SetName(L"Name");
  name->SetText(Name().c_str());
  name->SetToolTip(path_.c_str());
  Add(icon);
  Add(name);
  Add(RowButton(L"Open", L"zizudodu\\btn_openfolder.png", L"打开文件夹", L"打开"));
  Add(RowButton(L"Set", L"zizudodu\\btn_setting.png", L"设置", L"设置"));
  Add(RowButton(L"Delete", L"zizudodu\\btn_delete.png", L"删除", L"删除"));
}

std::wstring CSyncListItem::Name() const { return LastPathName(path_); }

CUIButton* CSyncListItem::Button(const std::wstring& name) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItemAt(i)->GetName() == name.c_str()) return dynamic_cast<CUIButton*>(GetItemAt(i));
  return nullptr;
}

void CSyncListItem::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  const int mid = (rc.top + rc.bottom) / 2;
  if (path_.empty()) {
    GetItemAt(0)->SetPos(rc.left + 10, mid - 12, rc.left + 70, mid + 12);
    return;
  }
  GetItemAt(0)->SetPos(rc.left + 10, mid - 8, rc.left + 26, mid + 8);
  GetItemAt(1)->SetPos(rc.left + 34, mid - 10, rc.right - 140, mid + 10);
  for (int i = 0; i < 3; ++i) {
    const int right = rc.right - 8 - (2 - i) * 40;
    GetItemAt(2 + i)->SetPos(right - 36, mid - 12, right, mid + 12);
  }
}

void CSyncListItem::OnButton(const std::wstring& name) {
  if (owner_ == nullptr) return;
  if (name == L"Add") PostMessageW(owner_->GetHWND(), CDlgSyncSetting::WM_SYNC_ADD, 0, 0);
  else if (name == L"Open") owner_->OpenRowFolder(Name());
  else if (name == L"Set") owner_->OpenRowDetails(Name());
  else if (name == L"Delete")
  {
    const LPARAM removal = CDlgSyncSetting::HandRemoval(path_);
    if (!PostMessageW(owner_->GetHWND(), CDlgSyncSetting::WM_SYNC_REMOVE, 0, removal))
      PostedRecords<CDlgSyncSetting::SyncRemoval>::Take(static_cast<std::uintptr_t>(removal));
  }
}

// ---------------------------------------------------------------------------------------
// The settings dialog

CDlgSyncSetting::CDlgSyncSetting(CPockleMgr& companion, CUIConfig& config, CSessionState& state)
    : companion_(companion), config_(config), state_(state), model_(companion) {
  SetSkinFile(kSkin);
}

CDlgSyncSetting::~CDlgSyncSetting() = default;

CSyncSettingModel::UserSettings CDlgSyncSetting::Settings() {
  return {[this](const std::wstring& text) { SetSyncFolderSelection(config_, companion_, text); },
          [this](int value) {
            config_.SetAutoSync(value);
            autoSync_ = value;
          },
          [this](const std::wstring& folder) { return engine_ != nullptr ? engine_->ToLocalPath(folder) : folder; }};
}

bool CDlgSyncSetting::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  autoSync_ = config_.GetAutoSync();
  if (!autoSync_) model_.SetMode(kSyncSwitchedOff);
  companion_.SetSettingsOpen(true);
  // With the folders syncing, the file manager's modules are to be registered from here.
  if (model_.State() == kSyncOnApplied) companion_.StartShellModuleCheck();
  RefreshSyncTime();
  ShowState();
  CenterWindow();
  return true;
}

void CDlgSyncSetting::OnClosed() {
  companion_.SetSettingsOpen(false);
  SyncFolderChoice choice;
  if (!GetSyncFolderSelection(config_, choice) || !config_.GetAutoSync())
    companion_.ReleaseInstanceMutex();
}

void CDlgSyncSetting::RefreshSyncTime() {
  int begin = 0, end = 24;
  if (!config_.GetAutoSyncHours(begin, end)) begin = 0, end = 24;
  SetText(L"InfoSyncTime", SyncTimeNote(begin, end).c_str());
  SetEnabled(L"SyncTimeSetting", autoSync_ != 0);
  SetEnabled(L"InfoSyncTime", autoSync_ != 0);
  if (CUIButton* sw = FindButton(L"BtnSwitch")) {
    TUIImageInfo info;
    if (CComSkinDialog::LoadImage(autoSync_ ? L"zizudodu\\open.png" : L"zizudodu\\close.png", info, 4)) sw->SetImage(info);
    else sw->SetText(autoSync_ ? L"已开启" : L"已关闭");
    sw->SetToolTip(autoSync_ ? L"关闭同步文件夹" : L"开启同步文件夹");
    sw->Invalidate();
  }
}

std::vector<CSyncListItem*> CDlgSyncSetting::Rows() {
  std::vector<CSyncListItem*> rows;
  if (auto* list = dynamic_cast<CUIContainer*>(FindControl(L"FolderList")))
    for (int i = 0; i < list->GetCount(); ++i)
      if (auto* row = dynamic_cast<CSyncListItem*>(list->GetItemAt(i))) rows.push_back(row);
  return rows;
}

void CDlgSyncSetting::FillList() {
  auto* list = dynamic_cast<CUIContainer*>(FindControl(L"FolderList"));
  if (list == nullptr) return;
  list->RemoveAll();
  UINT_PTR value = 0;
  for (const std::wstring& folder : model_.Edited()) list->Add(new CSyncListItem(folder, this, value++));
  // Folders are added while the feature is on or being chosen, not while it is switched off.
  if (model_.State() != kSyncSwitchedOff) list->Add(new CSyncListItem(L"", this, value));
  list->SetPos(list->GetPos());
  list->Invalidate();
}

void CDlgSyncSetting::ShowState() {
  const StateControls c = ControlsOf(model_.State());
  for (const wchar_t* name : {L"BtnSelect", L"FolderIconCenter", L"UnText"}) SetVisible(name, c.choose);
  for (const wchar_t* name : {L"FolderList", L"InfoText", L"ServerPath", L"Line", L"InitLocal", L"InitChange"})
    SetVisible(name, c.list);
  for (const wchar_t* name : {L"WorkingInfo", L"WorkingIcon", L"WorkingTip"}) SetVisible(name, c.working);
  for (const wchar_t* name : {L"ApplyInfo", L"ApplyIcon", L"BtnApply"}) SetVisible(name, c.apply);
  SetVisible(L"Disable", c.disable);
  if (c.list) {
    wchar_t text[600];
    swprintf(text, 600, L"本地文件夹：%ls", model_.EditedLocal().c_str());
    SetText(L"InitLocal", text, true);
  }
  if (c.apply) SetText(L"ApplyInfo", model_.Note().c_str());
  FillList();
  if (CUIControl* root = GetRootLayout()) root->Invalidate();
}

int CDlgSyncSetting::Ask(const std::wstring& text, UINT style) {
  return UIMessageBox(m_hWnd, text.c_str(), kCaption, style);
}

bool CDlgSyncSetting::PickCloudFolder(std::wstring& folder) {
  if (engine_ == nullptr) return false;
  CDlgCloudDir picker(m_hWnd);
  picker.SetParams(L"Vexa云盘", engine_->GetDiskRoot(), engine_, 1);
  picker.SetTitle(L"请选择同步文件夹：");
  picker.SetRootMessage(L"请选择云盘内单个文件夹作为同步文件夹！");
  std::vector<std::wstring> marked;
  for (const std::wstring& f : model_.Edited()) marked.push_back(engine_->ToLocalPath(f));
  picker.AddExcludedPaths(marked);
  if (picker.DoModal(m_hWnd) != IDOK || picker.GetSelectedPath().empty()) return false;
  folder = engine_->ToCloudPath(picker.GetSelectedPath());
  return !folder.empty();
}

bool CDlgSyncSetting::PickLocalFolder(std::wstring& folder) {
  wchar_t name[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = m_hWnd;
  info.pszDisplayName = name;
  info.lpszTitle = L"请选择位置";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) return false;
  wchar_t path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(chosen, path) != FALSE;
  ILFree(chosen);
  if (ok) folder = path;
  return ok && !folder.empty();
}

void CDlgSyncSetting::ShowWaiting(const std::wstring& text, int milliseconds) {
  CDlgComWaiting waiting(m_hWnd);
  waiting.SetWaitText(text, milliseconds);
  waiting.DoModal(m_hWnd);
}

void CDlgSyncSetting::RunSyncTimer() {
  CDlgSyncTimer timer(config_, [this](int, int begin, int end) { return state_.SetAutoSyncHours(begin, end); });
  timer.SetMode(1);
  timer.DoModal(m_hWnd);
}

void CDlgSyncSetting::RunDetails(const std::wstring& name, const std::wstring& localFolder) {
  CDlgDetailSetting details(companion_);
  details.SetFolder(name, localFolder);
  details.DoModal(m_hWnd);
}

void CDlgSyncSetting::OpenFolder(const std::wstring& folder) {
  ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool CDlgSyncSetting::IsAutoBackedUp(const std::wstring& folder) { return IsAutoBackupFolderPath(folder); }

std::vector<win::VolumeEntry> CDlgSyncSetting::Volumes() { return win::ListMountedVolumes(); }

int CDlgSyncSetting::CurrentHour() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now.wHour;
}

std::wstring CDlgSyncSetting::DefaultLocalFolder() {
  if (!model_.EditedLocal().empty()) return model_.EditedLocal();
  SyncFolderChoice applied;
  if (!companion_.SyncFolder().empty()) return companion_.SyncFolder();
  if (GetSyncFolderSelection(config_, applied)) return applied.syncFolder;
  return DefaultLocalSyncFolder(companion_.AccountId(), Volumes());
}

void CDlgSyncSetting::ChooseCloudFolder() {
  std::wstring folder;
  if (!PickCloudFolder(folder)) return;
  if (IsAutoBackedUp(folder)) {
    Ask(L"您已经自动备份过该文件夹，请重新选择同步文件夹！", MB_OK | MB_ICONWARNING);
    return;
  }
  const std::wstring key = FolderNameKey(folder);
  for (const std::wstring& f : model_.Edited())
    if (FolderNameKey(f) == key) {
      Ask(L"您已经添加过该文件夹，请重新选择！", MB_OK | MB_ICONWARNING);
      return;
    }
  const std::wstring local = model_.EditedLocal().empty() ? DefaultLocalFolder() : model_.EditedLocal();
  const std::wstring question = MirrorQuestion(Join(local, LastPathName(folder)), companion_.AccountId());
  if (!question.empty() && Ask(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  const std::wstring refused = model_.AddFolder(folder, local);
  if (!refused.empty()) {
    Ask(refused, MB_OK | MB_ICONWARNING);
    return;
  }
  ShowState();
}

void CDlgSyncSetting::ChooseLocalFolder() {
  std::wstring folder;
  if (!PickLocalFolder(folder)) return;
  model_.SetLocalFolder(folder);
  ShowState();
}

void CDlgSyncSetting::RemoveFolder(const std::wstring& folder) {
  model_.RemoveFolder(folder);
  ShowState();
}

void CDlgSyncSetting::OpenRowFolder(const std::wstring& name) {
  const std::wstring local = model_.EditedLocal();
  if (!local.empty()) OpenFolder(Join(local, name));
}

void CDlgSyncSetting::OpenRowDetails(const std::wstring& name) {
  SyncFolderChoice applied;
  GetSyncFolderSelection(config_, applied);
  RunDetails(name, applied.syncFolder.empty() ? model_.EditedLocal() : applied.syncFolder);
}

void CDlgSyncSetting::Apply(bool report) {
  if (!companion_.HoldsInstanceMutex()) {
    // The older stand-alone sync client holds the same mutex while it runs.
    if (!companion_.AcquireGlobalInstanceMutex()) {
      Settings().setAutoSync(0);
      Ask(L"需要退出Vexa云盘同步版，才能开启同步文件夹功能", MB_OK | MB_ICONWARNING);
      model_.SetMode(kSyncSwitchedOff);
      RefreshSyncTime();
      ShowState();
      return;
    }
    companion_.ReleaseInstanceMutex();
  }
  if (model_.EditedLocal().empty() || model_.Edited().empty()) {
    const int s = model_.State();
    if (s == kSyncOffNothingChosen || s == kSyncFirstChoiceWaiting) {
      model_.SetMode(kSyncOffNothingChosen);
      ShowState();
      return;
    }
    if (report) Ask(L"同步文件夹的设置已生效。", MB_OK | MB_ICONINFORMATION);
    PostMessageW(m_hWnd, WM_SYNC_APPLY, 1, 0);
    return;
  }
  std::wstring warning;
  if (!CheckLocalSyncFolder(model_.EditedLocal(), config_.GetCacheRootPath().GetString(), Volumes(), warning)) {
    if (!warning.empty()) Ask(warning, MB_OK | MB_ICONWARNING);
    return;
  }
  PostMessageW(m_hWnd, WM_SYNC_WAITING, report ? 1 : 0, 0);
  PostMessageW(m_hWnd, WM_SYNC_APPLY, 0, 0);
}

void CDlgSyncSetting::ReportApplied() {
  pendingReport_ = -1;
  Ask(L"同步文件夹的设置已生效。", MB_OK | MB_ICONINFORMATION);
}

void CDlgSyncSetting::Switch() {
  if (autoSync_) {
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    model_.SwitchOff(Settings());
    SetCursor(old);
    ShowState();
  } else {
    Settings().setAutoSync(1);
    Apply(false);
  }
  autoSync_ = config_.GetAutoSync();
  RefreshSyncTime();
}

void CDlgSyncSetting::OpenSyncTime() {
  RunSyncTimer();
  RefreshSyncTime();
  model_.SetMode(kSyncOnApplied);
  ShowState();
}

void CDlgSyncSetting::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyClick && msg.pSender != nullptr) {
    const std::wstring name = msg.pSender->GetName().GetData();
    if (auto* row = dynamic_cast<CSyncListItem*>(msg.pSender->GetParent())) {
      row->OnButton(name);
      return;
    }
    if (name == L"BtnClose") {
      EndDialog(IDCANCEL);
      return;
    }
    if (name == L"BtnSelect") return ChooseCloudFolder();
    if (name == L"BtnApply") return Apply(true);
    if (name == L"BtnSwitch") return Switch();
    if (name == L"SyncTimeSetting") return OpenSyncTime();
    if (name == L"InitChange") return ChooseLocalFolder();
    if (name == L"UnText") return ChooseCloudFolder();
  }
  // The links: "更改" (the local folder) and the choose text of state 1 (a cloud folder).
  if (msg.Type == NotifyLink && msg.pSender != nullptr) {
    const CStdString name = msg.pSender->GetName();
    if (name == L"InitChange") return ChooseLocalFolder();
    if (name == L"UnText") return ChooseCloudFolder();
  }
  CUIXmlSkinDialog::Notify(msg);
}

LRESULT CDlgSyncSetting::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SYNC_ADD:
      ChooseCloudFolder();
      return 0;
    case WM_SYNC_REMOVE: {
      if (const auto removal = PostedRecords<SyncRemoval>::Take(static_cast<std::uintptr_t>(lParam)))
        RemoveFolder(removal->path);
      return 0;
    }
    case WM_SYNC_WAITING:
      pendingReport_ = wParam ? 0 : -1;
      waiting_ = true;
      ShowWaiting(wParam ? L"正在生效，请稍候..." : L"正在", 1000);
      waiting_ = false;
      if (pendingReport_ == 1) ReportApplied();
      return 0;
    case WM_SYNC_APPLY: {
      const bool inside = state_.IsInAutoSyncHours(CurrentHour());
      const bool applied = model_.Apply(wParam == 1, inside, Settings());
      RefreshSyncTime();
      ShowState();
      if (!applied) {
        // Not reported as taking effect: skysync did not start.
        pendingReport_ = -1;
        Ask(L"同步文件夹功能开启失败，请稍后重试。", MB_OK | MB_ICONWARNING);
      } else if (pendingReport_ == 0) {
        pendingReport_ = 1;
        if (!waiting_) ReportApplied();
      }
      return 0;
    }
    case WM_DESTROY: {
      OnClosed();
      MSG queued{};  // a row's removal asked for as the window closed is not done
      while (PeekMessageW(&queued, m_hWnd, WM_SYNC_REMOVE, WM_SYNC_REMOVE, PM_REMOVE))
        PostedRecords<SyncRemoval>::Take(static_cast<std::uintptr_t>(queued.lParam));
      break;
    }
    default:
      break;
  }
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------
// The per-folder details

CDlgDetailSetting::CDlgDetailSetting(CPockleMgr& companion) : companion_(companion) {
  SetSkinFile(L"zizudodu\\skin_detail.xml");
}

bool CDlgDetailSetting::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  int index = -1;
  hadEntry_ = companion_.FindFolderEntry(name_, index);
  SetText(L"FolderName", name_.c_str(), true);
  SetChecked(hadEntry_);
  CenterWindow();
  return true;
}

bool CDlgDetailSetting::IsChecked() {
  CUIButton* box = FindButton(L"1000");
  return box != nullptr && box->IsChecked();
}

void CDlgDetailSetting::SetChecked(bool checked) {
  if (CUIButton* box = FindButton(L"1000")) box->SetChecked(checked);
}

void CDlgDetailSetting::OnOK() {
  ApplyFolderDetail(companion_, name_, local_, IsChecked());
  EndDialog(IDOK);
}

void CDlgDetailSetting::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyClick && msg.pSender != nullptr) {
    const CStdString name = msg.pSender->GetName();
    if (name == L"1001") return OnOK();
    if (name == L"1002" || name == L"BtnClose") return EndDialog(IDCANCEL);
  }
  CUIXmlSkinDialog::Notify(msg);
}

// ---------------------------------------------------------------------------------------
// The wizard

CDlgSyncWizard::CDlgSyncWizard() { SetSkinFile(L"zizudodu\\skin_wizard.xml"); }

bool CDlgSyncWizard::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  CenterWindow();
  return true;
}

void CDlgSyncWizard::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyClick && msg.pSender != nullptr) {
    const CStdString name = msg.pSender->GetName();
    if (name == L"1003") return EndDialog(IDOK);
    if (name == L"1005") return EndDialog(IDCANCEL);
  }
  CUIXmlSkinDialog::Notify(msg);
}

// ---------------------------------------------------------------------------------------
// The opener

int OpenSyncFolderSettings(HWND owner, CPockleMgr& companion, CUIConfig& config, CSessionState& state, ZErozeimpl* engine,
                           const SyncFolderOpener& opener) {
  SyncFolderChoice choice;
  std::vector<std::wstring> mirrors;
  const bool valid =
      ReviewSyncFolderSelection(config, companion, engine != nullptr ? EngineViewOf(*engine) : SyncEngineView{}, choice, mirrors);
  const int mode = SyncFolderMode(true, valid, config.GetAutoSync() != 0);
  if (!ClaimSyncFolderFeature(companion, config)) {
    const std::wstring text = L"需要退出Vexa云盘同步版，才能开启同步文件夹功能";
    if (opener.inform) opener.inform(text);
    else UIMessageBox(owner, text.c_str(), CDlgSyncSetting::kCaption, MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  int dialogState = kSyncOffNothingChosen;
  if (mode == kEnableAskFirst) {
    companion.ReleaseInstanceMutex();
    if (!config.GetSyncWizard()) {
      config.SetSyncWizard(1);
      if (opener.recordStat) opener.recordStat(kSyncWizardStatEvent);
      int answer = IDOK;
      if (opener.runWizard) answer = opener.runWizard();
      else {
        CDlgSyncWizard wizard;
        answer = static_cast<int>(wizard.DoModal(owner));
      }
      if (answer != IDOK) return 0;
    }
  } else {
    dialogState = mode == kEnableAskOn ? kSyncOnApplied : kSyncSwitchedOff;
  }
  CDlgSyncSetting dlg(companion, config, state);
  dlg.SetEngine(engine);
  if (valid) dlg.SetFolders(choice.folders, choice.syncFolder);
  dlg.SetMode(dialogState);
  if (opener.runSettings) opener.runSettings(dlg);
  else dlg.DoModal(owner);
  return dialogState;
}

}  // namespace desk
