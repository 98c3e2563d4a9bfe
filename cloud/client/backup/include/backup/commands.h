// Backup commands and their registry. A command owns one task item, starts and stops it,
// keeps the parameters the item reads at its start and reports how the backup went by
// posting private messages: the automatic backup's to the window titled
// kAutoBackupWindowTitle, the 3rd-save and delete results to the notify window of class
// kNotifyWindowClass. The registry numbers the commands and keeps them alive; it is used
// from the user-interface thread only.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backup/tasks.h"
#include "win/types.h"

namespace backup {

inline constexpr const wchar_t* kAutoBackupWindowTitle = L"{2CCACFA4-9876-4a26-86D8-FC074CDEBD7C}";
inline constexpr const wchar_t* kNotifyWindowClass = L"{7CF88E7C-2213-4d0f-B4F0-2CDD9E977244}";

enum BackupMessage : UINT {
  WM_BACKUP_3RDSAVE_RESULT = 0x8000 + 1212,  // wParam id, lParam ok
  WM_IPC_FILE_SAVED = 0x8000 + 1213,         // wParam id, lParam an own-process string (the path)
  WM_AUTOBACKUP_VOLUME_ARRIVED = 0x8000 + 1215,
  WM_AUTOBACKUP_VOLUME_REMOVED = 0x8000 + 1216,
  WM_AUTOBACKUP_CANCEL_UPLOAD = 0x8000 + 1217,
  WM_AUTOBACKUP_STATUS = 0x8000 + 1220,
  WM_AUTOBACKUP_STARTED = 0x8000 + 1221,
  WM_AUTOBACKUP_ENDED = 0x8000 + 1222,
  WM_AUTOBACKUP_STOPPED = 0x8000 + 1223,
  WM_AUTOBACKUP_FAILED = 0x8000 + 1224,
  WM_AUTOBACKUP_FILECHANGE = 0x0400 + 1088,  // to the main window; wParam an own-process string
};

enum CommandState : int { kCmdCreated = 0, kCmdTaskSet = 1, kCmdStarted = 2, kCmdEnded = 3, kCmdStopped = 4, kCmdFailed = 5 };
enum CommandParam : int { kParamLocal = 1, kParamCloud = 2, kParamDelete = 4 };

class CBackupCommandBase : public std::enable_shared_from_this<CBackupCommandBase> {
 public:
  explicit CBackupCommandBase(int kind = 0) : kind_(kind) {}
  virtual ~CBackupCommandBase() = default;
  CBackupCommandBase(const CBackupCommandBase&) = delete;
  CBackupCommandBase& operator=(const CBackupCommandBase&) = delete;

  virtual void SetTask(std::shared_ptr<IBackupTask> task);
  virtual bool Start();
  virtual bool Stop();
  virtual void OnTaskEnd(bool ok, bool failed);
  virtual std::wstring GetParam(int key) const;
  virtual void Reserved(int, int) {}
  virtual bool Merge(const std::shared_ptr<CBackupCommandBase>& other);

  void SetId(int id) { id_ = id; }
  int GetId() const { return id_; }
  int Kind() const { return kind_; }
  int State() const;
  void SetParams(const std::wstring& localPath, const std::wstring& cloudFolder);
  void ClearParams() { params_.clear(); }

 protected:
  void SetState(int state);

  int id_ = -1;
  int kind_;
  mutable std::mutex lock_;  // state_
  int state_ = kCmdCreated;
  std::map<int, std::wstring> params_;
};

class CBackupCommandBackup : public CBackupCommandBase {
 public:
  CBackupCommandBackup() : CBackupCommandBase(1) {}
  ~CBackupCommandBackup() override;
  void SetTask(std::shared_ptr<IBackupTask> task) override;
  bool Start() override;
  bool Stop() override;
  void OnTaskEnd(bool ok, bool failed) override;
  bool Merge(const std::shared_ptr<CBackupCommandBase>& other) override;
  std::shared_ptr<CBackupTaskItemBase> Task() const { return task_; }

 protected:
  std::shared_ptr<CBackupTaskItemBase> task_;
};

class CBackupCommandAutoBackup : public CBackupCommandBackup {
 public:
  void SetTask(std::shared_ptr<IBackupTask> task) override;
  bool Start() override;
  bool Stop() override;
  void OnTaskEnd(bool ok, bool failed) override;
};

class CBackupCommand3rdSave : public CBackupCommandBackup {
 public:
  void OnTaskEnd(bool ok, bool failed) override;
  // Reports a file that needed no upload as saved (WM_IPC_FILE_SAVED).
  void PostFileSaved(const std::wstring& localPath);
};

class CBackupCommandDeleteFile : public CBackupCommandBase {
 public:
  CBackupCommandDeleteFile() : CBackupCommandBase(4) {}
  void SetDeletePath(const std::wstring& path) { params_[kParamDelete] = path; }
  bool Start() override;
  bool Merge(const std::shared_ptr<CBackupCommandBase>& other) override;
};

// A save request of another program ("/baksrc=", "/bakdst=", "/bakbat=").
struct InstanceRequest {
  std::wstring source;
  std::wstring destination;
  bool batch = false;
};

class CBackupTaskRegistry {
 public:
  std::shared_ptr<IBackupTask> CreateTaskItem(const std::wstring& cloudFolder, const std::wstring& localPath,
                                              bool desktop);
  int CreateAutoBackupCommand(const std::wstring& cloudFolder, const std::wstring& localPath, bool desktop);
  int CreateAutoBackupCommandMulti(const std::map<std::wstring, std::wstring>& localToCloud, bool desktop);
  std::shared_ptr<CBackupCommandBase> Get(int id) const;
  bool Remove(int id);
  // Stops every command; those that stop leave the map. The numbering starts again at 1
  // only when no command remains, so that a new command never takes a live one's id.
  void StopAll();
  bool RunInstanceRequest(const InstanceRequest& request, std::vector<int>& ids);
  size_t Count() const { return commands_.size(); }
  int LastId() const { return count_; }

 private:
  int Register(const std::shared_ptr<CBackupCommandBase>& command);

  std::map<int, std::shared_ptr<CBackupCommandBase>> commands_;
  int count_ = 0;
};

CBackupTaskRegistry& GetBackupTaskRegistry();

}  // namespace backup
