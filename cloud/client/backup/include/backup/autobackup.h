// The automatic folder backup: up to 50 local folders, each a task with a short name,
// kept backed up into "/我的自动备份文件夹/<name>" during the user's daily backup hours.
// CAutoBackupLogic keeps the task list in "autobackup_tasks.ini" of the user's folder,
// watches the task folders, collects the changed paths and hands them to automatic
// backup commands; its hidden window (kAutoBackupWindowTitle) receives the commands'
// progress, the volume messages and the file view's cancel request. Everything runs on
// the user-interface thread.
//
// CAutoBackupDriver is what the main window calls: its change message, its timers 2019,
// 2022 and 2024, the change of the backup hours and the end of a session.
#pragma once
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backup/commands.h"
#include "backup/message_window.h"
#include "foundation/dir_watcher.h"
#include "foundation/record_file.h"

namespace backup {

inline constexpr const wchar_t* kAutoBackupCloudRoot = L"/我的自动备份文件夹";
inline constexpr const wchar_t* kDesktopTaskName = L"我的桌面";
inline constexpr size_t kMaxAutoBackupTasks = 50;
inline constexpr UINT WM_AUTOBACKUP_TASK_STATUS = 0x0400 + 2001;  // WM_TASK_STATUS

enum AutoBackupNotice : int { kNoticeVolumeBack = 1001, kNoticeVolumeGone = 1002 };
// kAddNotSaved: the task list could not be written; the task is not added.
enum AddTaskResult : int {
  kAddOk = 0, kAddNoInit = 1, kAddFull = 2, kAddSameFolder = 3, kAddSameName = 4, kAddCacheFolder = 5, kAddNotSaved = 6
};
// What the user is told when the task list could not be written.
inline constexpr const wchar_t* kAddNotSavedText = L"自动备份设置保存失败，未能添加该文件夹，请稍后再试";
inline constexpr const wchar_t* kRemoveNotSavedText = L"自动备份设置保存失败，该文件夹仍在自动备份，请稍后再试";

struct AutoBackupTask {
  std::wstring folder;
  int command = 0;
  int state = 0;
  std::list<std::wstring> changedFolders;
  std::list<std::wstring> changedFiles;
  bool unavailable = false;
};

struct AutoBackupTaskRow {
  std::wstring name, folder, lastBackup, icon, text;
};

class IAutoBackupObserver {
 public:
  virtual ~IAutoBackupObserver() = default;
  virtual void OnTaskStateChanged(const std::wstring& name, int state) = 0;
};

// Text and icon of a state; outside the backup hours every state waits.
std::wstring AutoBackupStateText(int state, bool inHours);
std::wstring AutoBackupStateIcon(int state, bool inHours);

class CAutoBackupLogic : public CMessageWindow {
 public:
  CAutoBackupLogic();
  ~CAutoBackupLogic() override;

  bool Init();
  void Shutdown(bool stopCommands);
  bool IsInitialised() const { return initialised_; }

  int AddTask(const std::wstring& folder, const std::wstring& name);
  bool RemoveTask(const std::wstring& name);
  bool PauseTask(const std::wstring& name);
  bool ResumeTask(const std::wstring& name);
  void StartTask(const std::wstring& name, bool force);
  void StopTask(const std::wstring& name);
  bool ListTasks(std::vector<AutoBackupTaskRow>& rows);
  unsigned GetTaskCount() const { return static_cast<unsigned>(tasks_.size()); }
  bool HasFailedTask() const;
  std::wstring GetLastErrorText() const { return lastErrorText_; }
  std::wstring FindTaskNameByFolder(const std::wstring& folder) const;
  // The first task whose mirror folder (mirror) or local folder lies at or above path.
  std::wstring FindTaskByPath(const std::wstring& path, bool mirror) const;
  bool OpenTaskFolder(const std::wstring& name);
  const AutoBackupTask* Find(const std::wstring& name) const;
  std::wstring MirrorFolderOf(const std::wstring& name) const;
  const std::wstring& TaskListPath() const { return taskListPath_; }

  // Some task has changes waiting while its command is registered or it is paused.
  bool HasBusyChanges() const;
  void OnFileChanged(const std::wstring& path);
  bool ProcessChanges();
  bool StartAllTasks();

  void ApplyFolderIcons();
  void RemoveFolderIcons();
  static std::wstring GetFolderIconFile();
  static void SetFolderIcon(const std::wstring& folder, const std::wstring& iconFile);
  static void RemoveFolderIcon(const std::wstring& folder);

  void AddObserver(const std::wstring& key, IAutoBackupObserver* observer) { observers_[key] = observer; }
  void RemoveObserver(const std::wstring& key) { observers_.erase(key); }
  void NotifyAllStates();

  // A sync error of the engine (WM_TASK_STATUS kind 6).
  void OnSyncError(const std::wstring& text, const std::wstring& relatedPath, bool quiet);
  void OnVolumeArrived(const std::wstring& mountPoint);
  void OnVolumeRemoved(const std::wstring& mountPoint);
  void OnCancelUploadRequest(const std::wstring& mirrorPath);

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void LoadTasks();
  // The task list into its file (false when it could not be written, the old file kept).
  bool WriteTaskList();
  void WatchTaskFolders();
  bool SetTaskWatch(const std::wstring& name, bool stop);
  void WatchFolder(const std::wstring& folder);
  void SetStateByCommand(int command, int state);
  void Notify(const std::wstring& name, int state);
  std::wstring CloudFolderOf(const std::wstring& name) const;

  std::map<std::wstring, AutoBackupTask> tasks_;
  std::wstring taskListPath_;
  CIniFile taskListFile_;
  bool initialised_ = false;
  FilemonProc watch_;
  std::wstring lastErrorText_;
  std::map<std::wstring, IAutoBackupObserver*> observers_;
  DWORD errorTime_ = 0;
};

CAutoBackupLogic& GetAutoBackupLogic();

// True when signed in, syncing, the engine idle (state 5) and no task has changes waiting
// on a live command or in a paused task.
bool IsReadyForAutoBackup();

// The dialog's line on the backup hours: any time, or "云盘将在 22 时至次日 6 时自动备份".
std::wstring AutoBackupHoursText(int begin, int end);

// The checks of a folder the user picked in the automatic backup dialog, then AddTask:
// the text of the refusal, empty when the folder was added (or AddTask gave 1).
std::wstring AddChosenFolder(const std::wstring& path, const std::wstring& syncFolder);

class CAutoBackupDriver {
 public:
  enum Timer : UINT_PTR { kChangeTimer = 2019, kStartAllTimer = 2022, kHoursTimer = 2024 };
  // The main window the timers run on (its thread runs them).
  explicit CAutoBackupDriver(HWND mainWindow) : window_(mainWindow) {}
  // After the main window is created: timer 2024 in 1 s.
  void OnCreated();
  // WM_AUTOBACKUP_FILECHANGE: restarts timer 2019 (10 s) and records the change.
  void OnFileChangeMessage(WPARAM wParam);
  // WM_TIMER; true when the timer was one of the three.
  bool OnTimer(UINT_PTR id);
  // The user changed the backup hours: timer 2024 in 100 ms.
  void OnHoursChanged();
  // End of a session: Shutdown(false), the registry's StopAll and the cache's Reset.
  void OnSessionEnd();
  bool HoursOpen() const { return hoursOpen_; }

 private:
  HWND window_;
  bool hoursOpen_ = false;
};

// The shell's save request ("/baksrc=", "/bakdst=" or "/bakbat="), run when the engine is
// ready: the ids of the commands started.
std::vector<int> RunSaveRequest(const std::wstring& source, const std::wstring& destination, bool batch);

}  // namespace backup

namespace backup {

// The notify window's WM_BACKUP_3RDSAVE_RESULT: when the command exists, the tray tip of a
// successful save (only with tipsOn), then the command leaves the registry. False when no
// such command.
bool OnThirdSaveResult(int id, bool ok, bool tipsOn);
// The notify window's WM_IPC_FILE_SAVED: the tray tip naming the file when the command exists.
bool OnFileSavedNotice(int id, const std::wstring& path);

}  // namespace backup
