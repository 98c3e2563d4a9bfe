// CTaveloApp: the handlers of the hidden windows other processes talk to (INotifyMsgWnd and
// INotifyMsgWndAfterLogined).
#include "skydesk/app.h"

#include <algorithm>
#include <filesystem>

#include "backup/autobackup.h"
#include "commands/account_info.h"
#include "device/ext_android.h"
#include "netdisk/dlg_netdisk.h"
#include "skydesk/hand_over.h"
#include "sharing/share_link_dialog.h"
#include "skydesk/main_dlg.h"
#include "skydesk/pockle_mgr.h"
#include "skydesk/session_pictures.h"
#include "app_common.h"

namespace desk {

using namespace app_detail;

// ---- INotifyMsgWnd ----------------------------------------------------------------------

int CTaveloApp::OnSuitePrivilegeRequest(const SuitePrivilegeTask& task) {
  if (IsLocked()) {
    // A locked client takes no task: the suite hears so at once.
    flags_.task = task;
    flags_.suiteTaskFlag = 1;
    ReportSuitePrivilegeResult(0);
    flags_.suiteTaskFlag = 0;
    if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_SHOW_MAIN_WINDOW, 1, 0);
    return 0;
  }
  // One question at a time: a task that comes while it is asked does not replace it.
  if (privilegePromptShowing_) return 0;
  flags_.task = task;
  flags_.suiteTaskFlag = 1;
  if (!IsSignaled(showMainEvent_) || login_ == nullptr || !login_->IsLogined()) {
    flags_.suiteTaskFlag = 0;
    return static_cast<int>(E_FAIL);
  }
  std::wstring suiteUser;
  FieldText(task.szUserName, 1024, suiteUser);
  if (Lower(suiteUser) == Lower(login_->AccountName()) && task.UserType == login_->AccountType()) {
    ClaimSuitePrivilege();
    return 0;
  }
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_SHOW_MAIN_WINDOW, 0, 0);
  const std::wstring question = engine_.IsTransferring()
                                    ? L"云盘与Larkon登录帐号不同，并且您有文件还没传输完成。\n您确定要切换帐号来领取Larkon特权吗？\n（15秒后自动领取）"
                                    : L"云盘与Larkon登录帐号不同。\n您确定要切换帐号来领取Larkon特权吗？\n（15秒后自动领取）";
  privilegePromptShowing_ = 1;
  const int answer = Ask(nullptr, question, L"切换帐号", MB_YESNO | MB_ICONWARNING);
  privilegePromptShowing_ = 0;
  if (answer != IDYES) {
    ReportSuitePrivilegeResult(0);
    flags_.suiteTaskFlag = 0;
    return 0;
  }
  // Yes: the sending start hears that the task was not taken here.
  flags_.suiteTaskFlag = 0;
  return static_cast<int>(E_FAIL);
}

bool CTaveloApp::ReportSuitePrivilegeResult(int result) {
  if (!flags_.suiteTaskFlag) return false;
  std::wstring taskId;
  FieldText(flags_.task.TaskId, 1024, taskId);
  const auto window = reinterpret_cast<HWND>(static_cast<intptr_t>(flags_.task.NotifyWindow));
  wchar_t line[1400];
  if (window == nullptr || !IsWindow(window)) {
    swprintf(line, 1400, L"[SafePri] taskid:%ls, usertaskid:%lld, HWND:%lld(invalid)", taskId.c_str(),
             static_cast<long long>(flags_.task.UserTaskId), static_cast<long long>(flags_.task.NotifyWindow));
    WriteLog(L"must", line);
    return false;
  }
  SuitePrivilegeResult record{};
  record.UserTaskId = flags_.task.UserTaskId;
  record.Result = result != 0 ? 1 : 0;
  COPYDATASTRUCT data{kSuitePrivilegeResultCode, sizeof record, &record};
  DWORD_PTR answer = 0;
  auto send = [&] {
    SetLastError(0);
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 1000, &answer);
  };
  LRESULT sent = send();
  DWORD error = GetLastError();
  swprintf(line, 1400, L"[SafePri] taskid:%ls, usertaskid:%lld, HWND:%lld, bSuccess=%d, sendmessage LRESULT=%d, Error=%d",
           taskId.c_str(), static_cast<long long>(record.UserTaskId), static_cast<long long>(flags_.task.NotifyWindow),
           static_cast<int>(record.Result), static_cast<int>(sent), static_cast<int>(error));
  WriteLog(L"must", line);
  if (sent == 0 && error == ERROR_TIMEOUT) {
    Sleep(20);
    sent = send();
    error = GetLastError();
    swprintf(line, 1400,
             L"[SafePri] taskid:%ls, usertaskid:%lld, HWND:%lld, bSuccess=%d, sendmessage2 LRESULT=%d, Error=%d",
             taskId.c_str(), static_cast<long long>(record.UserTaskId), static_cast<long long>(flags_.task.NotifyWindow),
             static_cast<int>(record.Result), static_cast<int>(sent), static_cast<int>(error));
    WriteLog(L"must", line);
  }
  return true;
}

bool CTaveloApp::ClaimSuitePrivilege() {
  if (!flags_.suiteTaskFlag) return false;
  // The main window's session brings the channel; until then the task waits.
  if (rewardChannel_ == nullptr) return false;
  std::wstring taskId;
  FieldText(flags_.task.TaskId, 1024, taskId);
  if (sessionWindow_ != nullptr && rewardChannel_->IsLoggedIn() &&
      rewardChannel_->Send("Task.reward", {{"task_id", win::WideToUtf8(taskId)}}, sessionWindow_, WM_REFRESH_PRIVILEGES))
    return true;
  // Not sent: the suite would wait for an answer that never comes.
  ReportSuitePrivilegeResult(0);
  flags_.suiteTaskFlag = 0;
  return false;
}

bool CTaveloApp::CheckPendingSuitePrivilege() {
  if (!flags_.suiteTaskFlag || login_ == nullptr || !login_->IsLogined()) return false;
  const std::wstring account = login_->AccountName();
  const int type = login_->AccountType();
  std::wstring suiteUser;
  FieldText(flags_.task.szUserName, 1024, suiteUser);
  wchar_t line[2400];
  swprintf(line, 2400,
           L"strUsername = %ls, UserType = %d, m_TaskSafePriCmdParam.szUserName = %ls, m_TaskSafePriCmdParam.UserType = %d",
           account.c_str(), type, suiteUser.c_str(), flags_.task.UserType);
  log_.Write(0, line);
  if (Lower(suiteUser) == Lower(account) && flags_.task.UserType == type) {
    ClaimSuitePrivilege();
  } else {
    ReportSuitePrivilegeResult(0);
    flags_.suiteTaskFlag = 0;
  }
  return true;
}

void CTaveloApp::RefreshPrivileges(const std::string& reply) {
  // A claim counts when the service granted it, now or before.
  cloudreq::XmlReplyDocument doc;
  const cloudreq::XmlNode* response =
      !reply.empty() && doc.Parse(reply.data(), reply.size()) ? doc.Response() : nullptr;
  const int error = response != nullptr ? cloudreq::GetAttrInt(response, "errno", -1) : -1;
  const bool granted = error == 0 || error == netdisk::kErrTaskRewarded;
  const int64_t size = granted ? std::max<int64_t>(0, cloudreq::GetAttrInt64(response, "reward_size", 0)) : 0;
  ReportSuitePrivilegeResult(granted ? 1 : 0);
  if (size != 0) {
    if (rewardTasks_ != nullptr) rewardTasks_->SetPendingPrize(size);
    newHandTaskListShown_ = false;
    // The granted space is the account's now: the user panel's total follows the service.
    engine_.RefreshUserInfo();
  }
  const HWND main = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  if (privilegeRefreshAsked_ && main != nullptr && IsWindow(main)) {
    // The prize check runs again now (it offers the granted space), and so does the tasks button.
    if (CDlgNetDisk* view = mainWindow_->NetDiskView(); view != nullptr && view->GetHWND() != nullptr)
      PostMessageW(view->GetHWND(), netdisk::WM_START_PRIZE_TIMER, 1, 0);
    PostMessageW(main, netdisk::WM_UPDATE_TASK_BUTTON, 1, 0);
  }
  privilegesRefreshed_ = 1;
  flags_.suiteTaskFlag = 0;
}

int CTaveloApp::OnInstanceCommand(const InstanceCommand* record) {
  if (record == nullptr) return static_cast<int>(E_FAIL);
  flags_.instanceCommands.push_back(*record);
  RunInstanceCommands();
  return 0;
}

int CTaveloApp::OnShowPhotoItem(int64_t taskId, int activate) {
  // The number is the backup's 3rd-save result: the command's end, ok in lParam. A file
  // saved into a cloud folder is told in a balloon whose click opens that folder.
  const int id = static_cast<int>(taskId);
  const std::shared_ptr<backup::CBackupCommandBase> command = backup::GetBackupTaskRegistry().Get(id);
  if (!command) return 0;
  if (activate != 0 && config_.GetShowTipOnSynced() != 0) {
    const std::wstring folder = command->GetParam(backup::kParamCloud);
    if (folder.empty()) {
      ShowTrayTip(L"已上传成功！", true, false);
    } else {
      ShowTrayTip(L"文件已保存到云盘文件夹“" + folder + L"”中，点击可查看。", true, true, folder);
    }
  }
  // The command leaves the registry (its tip is told above).
  return backup::OnThirdSaveResult(id, activate != 0, false) ? 1 : 0;
}

int CTaveloApp::OnFileSavedToCloud(int64_t taskId, const std::wstring& name) {
  WriteLog(L"app", L"文件“" + name + L"”已保存到云盘。");
  return backup::OnFileSavedNotice(static_cast<int>(taskId), name) ? 1 : 0;
}

int CTaveloApp::OnShowLoginWindow(int shareFlag) {
  flags_.fromShell = 1;
  flags_.shareFlag = shareFlag;
  // The login window comes up, also one a silent start keeps hidden: the file manager's user
  // wants to act.
  if (RaiseLoginWindow()) return 0;
  // Past the login (the menu started skydesk just as it signed in): the list is taken now,
  // not at the engine's next finished run.
  if (sessionWindow_ != nullptr) PostMessageW(sessionWindow_, WM_RUN_INSTANCE_COMMANDS, 0, 0);
  return 0;
}

int CTaveloApp::OnNetworkProbeResult(int code, int serverFlag) {
  const std::wstring text = serverFlag ? kServerUnreachableText : kNetworkFailedText;
  CTaskStatusSyncErrorInfo* record = CTaskStatusSyncErrorInfo::Create();
  record->text = text;
  record->retry = code == 17 || code == 20 || code == 21;
  {
    std::lock_guard<std::mutex> hold(errorTextLock_);
    networkErrorTexts_[code] = text;
  }
  // A balloon only for the service's refusal (14); the lost network shows in the window.
  status_.SetTaskStatus(kTaskStatusError, record, code == 14);
  record->Release();
  return 0;
}

int CTaveloApp::OnPictureBackupRequest(const std::wstring* list) {
  if (pictureBackupHandled_) return 0;
  flags_.pictureBackupStart = 1;
  if (list != nullptr && !list->empty()) flags_.pictureBackupList = *list;
  // Signed in, the request runs now: the manager, the window on its page, the first question,
  // the scan. During the login the window turns to its tab and shows its login panel, and the
  // sign-in runs the request.
  if (mainWindowOpened_ && mainWindow_ != nullptr && IsLocked()) {
    // Locked, the window turns to the picture backup behind the lock screen, which comes
    // to the front; nothing is asked and nothing scanned until the user has unlocked.
    mainWindow_->OnPictureBackupRequest();
    return 0;
  }
  if (mainWindowOpened_ && mainWindow_ != nullptr) {
    pictureBackupHandled_ = 1;
    pictures_->Begin();
    mainWindow_->OnPictureBackupRequest();
    mainWindow_->AskAndScanPictures();
    pictureBackupHandled_ = 0;
    return 0;
  }
  pictureBackupHandled_ = 1;
  if (mainWindow_ != nullptr) mainWindow_->OnPictureBackupRequest();
  return 0;
}

void CTaveloApp::StartAgreedPictureBackup() {
  if (pictureBackupHandled_ || !mainWindowOpened_ || mainWindow_ == nullptr) return;
  pictureBackupHandled_ = 1;
  flags_.pictureBackupStart = 1;
  pictures_->Begin();
  mainWindow_->OnPictureBackupRequest();
  pictures_->StartScan();
  pictureBackupHandled_ = 0;
}

void CTaveloApp::OfferFirstPictureBackup() {
  if (firstPictureQuestionOffered_ || mainWindow_ == nullptr) return;
  firstPictureQuestionOffered_ = true;
  if (config_.GetShowPictureBackupUI() == 0 || flags_.silentStart != 0 || flags_.suiteTaskFlag != 0 ||
      !flags_.instanceCommands.empty()) {
    WriteLog(L"app", L"picture backup question: not asked");
    return;
  }
  WriteLog(L"app", L"picture backup question: asked");
  PostMessageW(mainWindow_->GetHWND(), WM_PICTURE_BACKUP_QUESTION, kPictureQuestionFirst, 0);
}

// ---- INotifyMsgWndAfterLogined -------------------------------------------------------------

void CTaveloApp::TellRefusedWhileLocked(const std::wstring& text, const std::wstring& caption) {
  WriteLog(L"must", text);
  if (mainWindow_ != nullptr && mainWindow_->GetHWND() != nullptr && IsWindow(mainWindow_->GetHWND()))
    SendMessageW(mainWindow_->GetHWND(), WM_SHOW_MAIN_WINDOW, 0, 0);
  Ask(GetLockWindowHandle(), text, caption, MB_OK | MB_ICONEXCLAMATION);
}

long CTaveloApp::OnShellCommand(const std::vector<std::wstring>& paths, int share) {
  const std::wstring root = engine_.GetLoginDiskRoot();
  if (root.empty()) return E_FAIL;
  if (IsLocked()) {
    // The user asked in the file manager: the lock screen says why nothing was saved or shared.
    const std::wstring what = share ? L"分享文件" : L"保存文件";
    TellRefusedWhileLocked(L"您需要解锁Vexa云盘才能" + what + L"。", what);
    return E_FAIL;
  }
  // A modal dialog is up while files are still being copied into the mirror: the window
  // comes to the front and this command is refused rather than starting a second copy.
  if (mainWindow_ != nullptr && mainWindow_->GetHWND() != nullptr && !IsWindowEnabled(mainWindow_->GetHWND()) &&
      engine_.IsCopyingIn()) {
    PostMessageW(mainWindow_->GetHWND(), WM_SHOW_MAIN_WINDOW, 0, 0);
    return E_FAIL;
  }
  lastShellPaths_ = paths;
  flags_.shareFlag = share;
  std::wstring target = L"/";
  if (share) {
    target = L"/来自-电脑右键分享文件";
    if (!(paths.size() == 1 && std::filesystem::is_regular_file(win::WideToUtf8(paths[0])))) {
      SYSTEMTIME now{};
      GetLocalTime(&now);
      wchar_t name[96];
      swprintf(name, 96, L"/%d年%02d月%02d日 %02d时%02d分%02d秒的批量分享", now.wYear, now.wMonth, now.wDay, now.wHour,
               now.wMinute, now.wSecond);
      target += name;
    }
  }
  // The items are copied into that folder of the mirror, from where the engine uploads them
  // (the folder is made when the mirror lacks it); a share opens the share-link dialog on
  // them once they are in the cloud.
  std::wstring folder = engine_.GetDiskRoot();
  while (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
  if (folder.empty()) return E_FAIL;
  if (target != L"/") {
    folder += target;
    std::error_code made;
    if (!engine_.HasFile(folder)) std::filesystem::create_directories(win::WideToUtf8(folder), made);
  }
  if (mainWindow_ == nullptr || mainWindow_->GetHWND() == nullptr || !IsWindow(mainWindow_->GetHWND())) return 0;
  const HWND view = mainWindow_->ViewOf(CTaveloDlg::kTabNetDisk);
  SetDropPending(1);  // the view's notice of the items saved into the cloud
  engine_.CopyFilesIn(paths, folder, nullptr, view != nullptr ? view : mainWindow_->GetHWND());
  if (share) mainWindow_->QueuePendingShare(MirrorPathsOfShellShare(folder, paths));
  return 0;
}

// ---- ICloudBarCommands --------------------------------------------------------------------

void CTaveloApp::OnUploadFirst(const std::vector<std::wstring>& paths) {
  if (IsLocked()) return;
  for (const std::wstring& path : paths) CPockleMgr::Instance().FastUpload(path);
}

void CTaveloApp::OnOpenWebDisk() {
  if (IsLocked() || !CanAct()) return;
  OpenServicePage(L"my");
}

void CTaveloApp::OnOpenRecycleBin() {
  const HWND main = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  if (main == nullptr || !IsWindow(main) || IsLocked()) return;
  PostMessageW(main, WM_SHOW_MAIN_WINDOW, 0, 0);
  PostMessageW(main, WM_UPDATE_TABS, CTaveloDlg::kRowRecycle, 0);
}

long CTaveloApp::OnPhoneAppResult(const COPYDATASTRUCT& data) { return device::OnExtAndroidCopyData(data, Config()); }

long CTaveloApp::OnTourEntry(int entry) {
  const HWND main = mainWindow_ != nullptr ? mainWindow_->GetHWND() : nullptr;
  if (main == nullptr || !IsWindow(main) || IsLocked()) return 0;
  struct Turn {
    UINT msg;
    WPARAM wParam;
  };
  static constexpr Turn kTurns[] = {{WM_UPDATE_TABS, CTaveloDlg::kRowAllFiles},
                                    {WM_UPDATE_TABS, CTaveloDlg::kRowMyShares},
                                    {WM_SELECT_TAB, CTaveloDlg::kTabPictureBackup},
                                    {WM_UPDATE_TABS, CTaveloDlg::kRowSafeBox}};
  if (entry < 1 || entry > static_cast<int>(std::size(kTurns))) return 0;
  PostMessageW(main, WM_SHOW_MAIN_WINDOW, 0, 0);
  PostMessageW(main, kTurns[entry - 1].msg, kTurns[entry - 1].wParam, 1);
  return 1;
}

long CTaveloApp::OnAutoBackupFolder(ULONG_PTR code, const std::wstring& folder) {
  if (IsLocked() || !CanAct()) return FALSE;
  backup::CAutoBackupLogic& logic = backup::GetAutoBackupLogic();
  switch (code) {
    case SHELLMENU_AUTOBACKUP_QUERY: return logic.FindTaskNameByFolder(folder).empty() ? FALSE : TRUE;
    case SHELLMENU_AUTOBACKUP_ADD: return logic.AddTask(folder, L"") == backup::kAddOk ? TRUE : FALSE;
    case SHELLMENU_AUTOBACKUP_REMOVE: {
      const std::wstring name = logic.FindTaskNameByFolder(folder);
      return !name.empty() && logic.RemoveTask(name) ? TRUE : FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace desk
