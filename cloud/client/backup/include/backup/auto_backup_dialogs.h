// The two modal dialogs of the automatic folder backup, both built from skin XML:
//   CDlgAutoBackupGuide ("auto_backup\skin_guide.xml") the first time: explains the
//     feature and can add the desktop as the task "我的桌面";
//   CDlgAutoBackup ("auto_backup\skin.xml") afterwards: the task list with state and last
//     backup time, add, pause, resume, remove, open a task's folder, and the daily hours
//     through the application's transfer-hours window.
// CDlgAutoBackup observes the engine (GetAutoBackupLogic) under the key "DlgAutoBackup" for
// its lifetime; the engine's calls become messages posted to the dialog itself, so a
// state change after the window went is lost harmlessly.
//
// What the dialogs ask of the application (a folder, a message box, the settings) goes
// through AutoBackupDialogHost, whose defaults are the real ones; tests answer instead.
#pragma once
#include <string>

#include "backup/autobackup.h"
#include "ui/xml_dialog.h"

class CUIConfig;
class CUIList;

namespace backup {

class AutoBackupDialogHost {
 public:
  explicit AutoBackupDialogHost(CUIConfig& config) : config_(config) {}
  virtual ~AutoBackupDialogHost() = default;
  // The folder browser; false when the user chose none.
  virtual bool PickFolder(HWND owner, std::wstring& folder);
  virtual int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style);
  // The sync engine's folder of the signed-in account ("syncpath" of its settings), or "".
  virtual std::wstring SyncFolder();
  // The transfer-hours window for the backup's daily hours, modal over the owner; true when
  // new hours were stored. The application has it; without it the dialog's "定时备份"
  // button stays disabled.
  virtual bool OffersBackupHours() { return false; }
  virtual bool EditBackupHours(HWND owner) {
    (void)owner;
    return false;
  }
  CUIConfig& Config() { return config_; }

 private:
  CUIConfig& config_;
};

// The task a state message names, handed to PostedRecords and taken back by the dialog.
struct TaskStateName {
  std::wstring name;
};

class CDlgAutoBackup : public CUIXmlSkinDialog, public IAutoBackupObserver {
 public:
  enum : UINT {
    WM_REMOVE_REQUEST = 0x0400 + 1976,  // wParam row, lParam column
    WM_TASK_STATE = 0x0400 + 1977,      // wParam the number of a TaskStateName, lParam state
    WM_REFRESH_LIST = 0x0400 + 1978,
  };
  enum Column : int { kColName = 0, kColTime = 1, kColState = 2, kColPause = 3, kColDelete = 4 };
  static constexpr const wchar_t* kObserverKey = L"DlgAutoBackup";

  explicit CDlgAutoBackup(AutoBackupDialogHost& host);
  ~CDlgAutoBackup() override;

  bool OnInitDialog() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTaskStateChanged(const std::wstring& name, int state) override;

  void RefreshList();
  void UpdateAddButton();
  void UpdateErrorTip();
  void UpdateBackupTimeInfo();
  // The folder browser, the checks, AddTask; the refusal's text ("" when added).
  std::wstring AddFolder();
  void ConfirmRemoveTask(int row);
  // A click on a row's pause (column 3) or delete (column 4) button.
  void OnListButton(int row, int column);
  // A double click on a row: its folder opens, or "自动备份目录已不存在！".
  void OnListDoubleClick(int row);
  CUIList* List();
  int FindRow(const std::wstring& name);

 private:
  void OnTaskStateMessage(const std::wstring& name, int state);
  AutoBackupDialogHost& host_;
};

class CDlgAutoBackupGuide : public CUIXmlSkinDialog {
 public:
  explicit CDlgAutoBackupGuide(AutoBackupDialogHost& host);
  void Notify(TNotifyUI& msg) override;
  // The guide's end: the desktop as a task when ticked, the guide marked as shown and the
  // main window asked to open the management dialog (WM_SHOW_AUTOBACKUP_TAB).
  void FinishGuide();

 private:
  AutoBackupDialogHost& host_;
};

inline constexpr UINT WM_SHOW_AUTOBACKUP_TAB = 0x0400 + 1089;

}  // namespace backup
