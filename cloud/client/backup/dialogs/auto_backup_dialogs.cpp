// The automatic backup's guide and management dialog.
#include "backup/auto_backup_dialogs.h"

#include "foundation/posted_records.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "backup/file_cache.h"
#include "foundation/file_util.h"
#include "foundation/ui_config.h"
#include "shell/folder_dialog.h"
#include "ui/list_control.h"
#include "ui/message_box.h"
#include "ui/skin_manager.h"
#include "win/folders.h"
#include "win/profile.h"
#include "win/text.h"
#include "win/time.h"

namespace backup {

namespace {

constexpr const wchar_t* kCaption = L"自动备份";

// FILETIME to local "%Y-%m-%d %H:%M:%S"; "" for no time.
std::wstring LocalTimeText(uint64_t fileTime) {
  constexpr uint64_t kEpoch = 116444736000000000ull;
  if (fileTime <= kEpoch) return L"";
  const time_t seconds = static_cast<time_t>((fileTime - kEpoch) / 10000000ull);
  tm local{};
  localtime_r(&seconds, &local);
  wchar_t text[32];
  wcsftime(text, 32, L"%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// An image of the skin package by the engine's name ("auto_backup/finish.png"); the
// package's folders are parted by backslashes.
bool SkinImage(std::wstring path, TUIImageInfo& image) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return !path.empty() && GetSkinManager()->GetImage(path.c_str(), image);
}

}  // namespace

// ---- the application's answers ------------------------------------------------------------

bool AutoBackupDialogHost::PickFolder(HWND owner, std::wstring& folder) {
  const std::wstring desktop = BackupHost().DesktopFolder();
  CFolderDialog dialog(L"请选择想要自动备份的文件夹:", desktop.c_str(), owner, BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE);
  if (dialog.DoModal() != IDOK) return false;
  folder = dialog.GetFolderPath();
  return true;
}

int AutoBackupDialogHost::ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) {
  return UIMessageBox(owner, text.c_str(), caption.c_str(), style);
}

std::wstring AutoBackupDialogHost::SyncFolder() {
  // The sync engine keeps its folder in "<AppData>/VexaCloudWin/<user>/config.ini".
  const std::shared_ptr<IBackupEngine> engine = CBackupFileCache::Instance().Engine();
  const std::wstring user = engine ? engine->GetSessionUser() : L"";
  const std::wstring appData = win::SpecialFolder(CSIDL_APPDATA);
  if (user.empty() || appData.empty() || user.find(L'/') != std::wstring::npos || user == L"..") return L"";
  const std::wstring file = Join(Join(Join(appData, L"VexaCloudWin"), user), L"config.ini");
  std::wstring value(8192, L'\0');
  const DWORD n = GetPrivateProfileStringW(L"user", L"syncpath", L"", value.data(), 8192, file.c_str());
  value.resize(n);
  return TrimTrailingSeparators(value);
}

// ---- CDlgAutoBackup ---------------------------------------------------------------------------

CDlgAutoBackup::CDlgAutoBackup(AutoBackupDialogHost& host) : host_(host) {
  SetSkinFile(L"auto_backup\\skin.xml");
  GetAutoBackupLogic().AddObserver(kObserverKey, this);
}

CDlgAutoBackup::~CDlgAutoBackup() { GetAutoBackupLogic().RemoveObserver(kObserverKey); }

CUIList* CDlgAutoBackup::List() {
  CUIControl* control = FindControl(L"FolderList");
  return dynamic_cast<CUIList*>(control);
}

bool CDlgAutoBackup::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  if (CUIList* list = List()) {
    list->SetRedraw(false, false);
    if (list->GetHeader() == nullptr || list->GetHeader()->GetCount() == 0) {
      list->AddColumn(L"名称", 160);
      list->AddColumn(L"最近备份时间", 150);
      list->AddColumn(L"状态", 95);
      list->AddColumn(L"", 30, UILISTCOL_BUTTON1);
      list->AddColumn(L"", 30, UILISTCOL_BUTTON2);
    }
    list->SetShowHeader(true);
    if (list->GetHeader() != nullptr) list->GetHeader()->SetEnabled(false);
    list->SetRedraw(true, false);
  }
  SetEnabled(L"BackTimeSetting", host_.OffersBackupHours());
  UpdateBackupTimeInfo();
  RefreshList();
  RECT rc{};
  GetWindowRect(m_hWnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  RECT work{0, 0, 1920, 1080};
  if (HWND parent = GetParent(m_hWnd)) GetWindowRect(parent, &work);
  SetWindowPos(m_hWnd, nullptr, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

void CDlgAutoBackup::UpdateBackupTimeInfo() {
  int begin = 0, end = 24;
  if (!host_.Config().GetAutoBackupHours(begin, end)) begin = 0, end = 24;
  SetText(L"InfoBackupTime", AutoBackupHoursText(begin, end).c_str());
}

void CDlgAutoBackup::UpdateErrorTip() {
  CAutoBackupLogic& logic = GetAutoBackupLogic();
  const bool failed = logic.HasFailedTask();
  const std::wstring text = logic.GetLastErrorText();
  if (failed && std::wstring(GetControlText(L"ErrorInfoTip").GetData()) != text)
    SetText(L"ErrorInfoTip", text.c_str(), true);
  SetVisible(L"ErrorInfoTip", failed);
}

void CDlgAutoBackup::UpdateAddButton() {
  SetEnabled(L"BtnAddTask", GetAutoBackupLogic().GetTaskCount() < kMaxAutoBackupTasks);
  UpdateErrorTip();
}

void CDlgAutoBackup::RefreshList() {
  CUIList* list = List();
  if (list == nullptr) return;
  list->SetRedraw(false, false);
  for (int row = list->GetCount() - 1; row >= 0; --row) list->RemoveAt(row);
  std::vector<AutoBackupTaskRow> rows;
  CAutoBackupLogic& logic = GetAutoBackupLogic();
  logic.ListTasks(rows);
  const bool inHours = BackupHost().IsInAutoBackupHours();
  TUIImageInfo image;
  for (const AutoBackupTaskRow& task : rows) {
    const int row = list->InsertTextItem(list->GetCount(), task.name.c_str());
    if (row < 0) continue;
    if (CUIControl* item = list->GetItemAt(row)) item->SetToolTip(task.folder.c_str());
    list->SetItemText(row, kColTime, task.lastBackup.c_str());
    list->SetItemText(row, kColState, task.text.c_str());
    if (SkinImage(task.icon, image)) list->SetItemImage(row, kColState, image);
    list->SetItemColumnEnable(row, kColPause, true);
    list->SetItemColumnEnable(row, kColDelete, true);
    list->SetItemColumnCheck(row, kColPause, inHours);
  }
  if (!rows.empty()) logic.NotifyAllStates();
  list->SetRedraw(true, true);
  UpdateAddButton();
  RefreshFrame();
}

int CDlgAutoBackup::FindRow(const std::wstring& name) {
  CUIList* list = List();
  if (list == nullptr) return -1;
  for (int row = 0; row < list->GetCount(); ++row)
    if (std::wstring(list->GetItemText(row, kColName).GetData()) == name) return row;
  return -1;
}

void CDlgAutoBackup::OnTaskStateChanged(const std::wstring& name, int state) {
  if (m_hWnd == nullptr) return;
  const std::uintptr_t id = PostedRecords<TaskStateName>::Hand(std::make_unique<TaskStateName>(TaskStateName{name}));
  if (!PostMessageW(m_hWnd, WM_TASK_STATE, static_cast<WPARAM>(id), state)) PostedRecords<TaskStateName>::Take(id);
}

void CDlgAutoBackup::OnTaskStateMessage(const std::wstring& name, int state) {
  if (state >= 1000) {  // a volume came back or went: the rows change
    PostMessageW(m_hWnd, WM_REFRESH_LIST, 0, 0);
    return;
  }
  UpdateErrorTip();
  const bool inHours = BackupHost().IsInAutoBackupHours();
  const int row = FindRow(name);
  CUIList* list = List();
  if (row < 0 || list == nullptr) return;
  TUIImageInfo image;
  if (SkinImage(AutoBackupStateIcon(state, inHours), image)) list->SetItemImage(row, kColState, image);
  list->SetItemText(row, kColState, AutoBackupStateText(state, inHours).c_str());
  list->SetItemColumnCheck(row, kColPause, state != 4 && state != 6);
  if (state == 5 || state == 6) {
    CloudEntry entry;
    const std::shared_ptr<IBackupEngine> engine = CBackupFileCache::Instance().Engine();
    if (engine && engine->GetFileInfo(GetAutoBackupLogic().MirrorFolderOf(name), entry))
      list->SetItemText(row, kColTime, LocalTimeText(entry.modified).c_str());
  }
  list->Invalidate();
}

std::wstring CDlgAutoBackup::AddFolder() {
  std::wstring path;
  if (!host_.PickFolder(m_hWnd, path)) return L"";
  const std::wstring message = AddChosenFolder(path, host_.SyncFolder());
  if (!message.empty())
    host_.ShowMessage(m_hWnd, message, kCaption, MB_ICONEXCLAMATION);
  else
    PostMessageW(m_hWnd, WM_REFRESH_LIST, 0, 0);
  return message;
}

void CDlgAutoBackup::ConfirmRemoveTask(int row) {
  CUIList* list = List();
  if (list == nullptr || row < 0 || row >= list->GetCount()) return;
  const std::wstring name = list->GetItemText(row, kColName).GetData();
  if (name.empty()) return;
  const std::wstring question = L"确定不再备份文件夹“<b>" + name + L"</b>”吗？";
  if (host_.ShowMessage(m_hWnd, question, kCaption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  CAutoBackupLogic& logic = GetAutoBackupLogic();
  if (!logic.RemoveTask(name) && logic.Find(name) != nullptr) {
    // The task list could not be written without it: the task and its row stay, and the
    // user hears why.
    host_.ShowMessage(m_hWnd, kRemoveNotSavedText, kCaption, MB_ICONEXCLAMATION);
    return;
  }
  list->RemoveAt(row);
  UpdateAddButton();
}

void CDlgAutoBackup::OnListButton(int row, int column) {
  CUIList* list = List();
  if (list == nullptr || row < 0 || row >= list->GetCount()) return;
  const std::wstring name = list->GetItemText(row, kColName).GetData();
  const int type = list->GetColumnType(column);
  if (type == UILISTCOL_BUTTON1) {
    if (list->GetItemColumnCheck(row, column))
      GetAutoBackupLogic().PauseTask(name);
    else
      GetAutoBackupLogic().ResumeTask(name);
  } else if (type == UILISTCOL_BUTTON2) {
    PostMessageW(m_hWnd, WM_REMOVE_REQUEST, static_cast<WPARAM>(row), column);
  }
}

void CDlgAutoBackup::OnListDoubleClick(int row) {
  CUIList* list = List();
  if (list == nullptr || row < 0 || row >= list->GetCount()) return;
  const std::wstring name = list->GetItemText(row, kColName).GetData();
  if (!GetAutoBackupLogic().OpenTaskFolder(name) && !name.empty())
    host_.ShowMessage(m_hWnd, L"自动备份目录已不存在！", kCaption, MB_ICONEXCLAMATION);
}

void CDlgAutoBackup::Notify(TNotifyUI& msg) {
  const std::wstring name = msg.pSender != nullptr ? msg.pSender->GetName().GetData() : L"";
  if (msg.Type == NotifyClick) {
    if (name == L"BtnClose" || name == L"BtnCancel") {
      OnCancel();
      return;
    }
    if (name == L"BtnAddTask") AddFolder();
    // New hours change the hours line and whether the rows run.
    if (name == L"BackTimeSetting" && host_.EditBackupHours(m_hWnd)) {
      UpdateBackupTimeInfo();
      RefreshList();
    }
    if (name == L"FolderList") OnListButton(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
  } else if (msg.Type == NotifyDoubleClick && name == L"FolderList" && msg.lParam == 0) {
    OnListDoubleClick(static_cast<int>(msg.wParam));
  }
  CUIXmlSkinDialog::Notify(msg);
}

LRESULT CDlgAutoBackup::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_REMOVE_REQUEST:
      ConfirmRemoveTask(static_cast<int>(wParam));
      return 0;
    case WM_TASK_STATE: {
      // Taken by the number OnTaskStateChanged handed out; any other number is no task.
      if (const auto name = PostedRecords<TaskStateName>::Take(static_cast<std::uintptr_t>(wParam)))
        OnTaskStateMessage(name->name, static_cast<int>(lParam));
      return 0;
    }
    case WM_REFRESH_LIST:
      RefreshList();
      return 0;
    case WM_DESTROY: {
      // State messages still queued die with the window: their names are freed here.
      MSG queued;
      while (PeekMessageW(&queued, m_hWnd, WM_TASK_STATE, WM_TASK_STATE, PM_REMOVE))
        PostedRecords<TaskStateName>::Take(static_cast<std::uintptr_t>(queued.wParam));
      return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
    }
    default:
      return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
  }
}

// ---- CDlgAutoBackupGuide ----------------------------------------------------------------------

CDlgAutoBackupGuide::CDlgAutoBackupGuide(AutoBackupDialogHost& host) : host_(host) {
  SetSkinFile(L"auto_backup\\skin_guide.xml");
}

void CDlgAutoBackupGuide::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyClick && msg.pSender != nullptr) {
    const std::wstring name = msg.pSender->GetName().GetData();
    if (name == L"BtnClose") {
      EndDialog(IDCANCEL);
      return;
    }
    if (name == L"BeginBackup") {
      EndDialog(IDOK);
      FinishGuide();
      return;
    }
  }
  CUIXmlSkinDialog::Notify(msg);
}

void CDlgAutoBackupGuide::FinishGuide() {
  if (m_hWnd != nullptr) ShowWindow(m_hWnd, SW_HIDE);
  CUIButton* box = FindButton(L"BackupDesktop");
  if (box == nullptr || box->IsChecked()) {
    BackupHost().RecordStatEvent(335);
    const std::wstring desktop = BackupHost().DesktopFolder();
    if (!desktop.empty() && GetAutoBackupLogic().AddTask(desktop, kDesktopTaskName) == kAddNotSaved)
      host_.ShowMessage(BackupHost().MainWindow(), kAddNotSavedText, kCaption, MB_ICONEXCLAMATION);
  }
  host_.Config().SetShownRunAutoBackupGuide(1);
  if (HWND main = BackupHost().MainWindow()) PostMessageW(main, WM_SHOW_AUTOBACKUP_TAB, 0, 0);
}

}  // namespace backup
