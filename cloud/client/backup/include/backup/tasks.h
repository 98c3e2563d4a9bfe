// Backup task items: one unit of work that carries a local file or folder into a folder of
// the cloud space. A command owns its item through a shared pointer, a composite owns its
// children, and an item refers back to its command weakly. A started item runs on a
// thread of its own: it plans (for a folder: walk, comparison with the cloud listing and
// new names for clashing entries), queues the uploads through the backup file cache, polls
// the engine until the target is settled and reports the end to its command. A
// composite's children run on the composite's thread and watch its stop event.
#pragma once
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backup/engine.h"
#include "win/types.h"

namespace backup {

class CBackupCommandBase;
using WeakCommand = std::weak_ptr<CBackupCommandBase>;

// One local or cloud entry of a plan.
struct BackupFileRecord {
  bool isFolder = false;
  uint64_t lastWrite = 0;  // FILETIME
  uint64_t size = 0;
  uint32_t attributes = 0;
  std::wstring name;
  std::wstring suffix;  // the conflict suffix, empty unless the entry goes up renamed
  std::list<BackupFileRecord> children;
};
using CloudListing = std::map<std::wstring, BackupFileRecord>;

class file_operate_callback {
 public:
  virtual ~file_operate_callback() = default;
  virtual bool IsCancelled() = 0;
  virtual bool SkipShortcuts() = 0;
};

class IBackupTask {
 public:
  virtual ~IBackupTask() = default;
  virtual bool Start(const WeakCommand& command) = 0;
  // kind 0 local path, 1 cloud folder, 2 mirror path.
  virtual bool CollectPaths(int kind, std::vector<std::wstring>& out) = 0;
  virtual bool Stop() = 0;
  virtual bool MatchesCloudPath(const std::wstring& path, int unused) = 0;
};

class CBackupTaskItemBase : public IBackupTask {
 public:
  static constexpr DWORD kDefaultCheckInterval = 10000;
  CBackupTaskItemBase();
  ~CBackupTaskItemBase() override;
  CBackupTaskItemBase(const CBackupTaskItemBase&) = delete;
  CBackupTaskItemBase& operator=(const CBackupTaskItemBase&) = delete;

  bool Start(const WeakCommand& command) override;
  bool Stop() override;
  virtual bool Prepare() { return false; }
  virtual bool Submit() { return false; }
  virtual void Reserved() {}
  virtual bool IsDone(int& endState) {
    (void)endState;
    return false;
  }
  virtual bool IsSameFile(const BackupFileRecord& a, const BackupFileRecord& b);

  void SetCheckInterval(DWORD ms) { checkInterval_ = ms; }
  bool IsRunning() const { return thread_.joinable(); }
  // A composite's children use the composite's stop event (not owned).
  void ShareStopEvent(HANDLE stop) { sharedStop_ = stop; }
  std::shared_ptr<CBackupCommandBase> Command() const { return command_.lock(); }
  const WeakCommand& WeakCmd() const { return command_; }
  void SetCommand(const WeakCommand& command) { command_ = command; }

  // Waits on the stop event; true when it is signalled.
  bool WaitStop(DWORD ms) const;
  bool StopSignalled() const { return WaitStop(0); }

 protected:
  void ThreadProc();
  void JoinThread();

  WeakCommand command_;
  HANDLE stopEvent_ = nullptr;
  HANDLE sharedStop_ = nullptr;
  std::thread thread_;
  DWORD checkInterval_ = 0;
};

class CBackupCompositeTaskItem : public CBackupTaskItemBase {
 public:
  void Add(std::shared_ptr<IBackupTask> child);
  const std::vector<std::shared_ptr<IBackupTask>>& Children() const { return children_; }
  bool Start(const WeakCommand& command) override;
  bool CollectPaths(int kind, std::vector<std::wstring>& out) override;
  bool MatchesCloudPath(const std::wstring& path, int unused) override;
  bool Prepare() override;
  bool Submit() override;
  void Reserved() override;
  bool IsDone(int& endState) override;

 private:
  std::vector<std::shared_ptr<IBackupTask>> children_;
};

class CBackupSingleFileTaskItem : public CBackupTaskItemBase {
 public:
  void SetPaths(const std::wstring& localPath, const std::wstring& cloudFolder);
  std::wstring GetMirrorPath() const;
  bool Start(const WeakCommand& command) override;
  bool CollectPaths(int kind, std::vector<std::wstring>& out) override;
  bool MatchesCloudPath(const std::wstring& path, int unused) override;
  bool Prepare() override;
  bool Submit() override;
  bool IsDone(int& endState) override;
  bool NeedsUpload() const { return needsUpload_; }
  const std::wstring& MirrorPath() const { return mirrorPath_; }

 protected:
  // True when no upload is needed.
  bool CheckUploadNeeded();

  std::wstring localPath_, cloudFolder_, mirrorPath_;
  bool needsUpload_ = false;
};

class CBackupDesktopSingleFileTaskItem : public CBackupSingleFileTaskItem {
 public:
  bool Prepare() override;
};

class CBackup3rdSaveSingleFileTaskItem : public CBackupSingleFileTaskItem {
 public:
  bool Prepare() override;
};

class CBackupFolderTaskItem : public CBackupTaskItemBase, public file_operate_callback {
 public:
  void SetPaths(const std::wstring& localFolder, const std::wstring& cloudFolder);
  bool Start(const WeakCommand& command) override;
  bool CollectPaths(int kind, std::vector<std::wstring>& out) override;
  bool MatchesCloudPath(const std::wstring&, int) override { return true; }
  bool Prepare() override;
  bool Submit() override;
  bool IsDone(int& endState) override;
  bool IsCancelled() override { return StopSignalled(); }
  bool SkipShortcuts() override { return false; }
  const std::wstring& MirrorFolder() const { return mirrorFolder_; }
  const BackupFileRecord& Plan() const { return root_; }
  // Removes from the tree what the cloud already holds; limit 0: no size limit.
  void CompareWithCloud(std::list<BackupFileRecord>& children, const std::wstring& relative, uint64_t limit);
  // Queues one record and its subtree.
  void SubmitRecord(BackupFileRecord& record, const std::wstring& mirrorParent, const std::wstring& localParent);

 protected:
  std::wstring localFolder_, cloudFolder_, mirrorFolder_;
  BackupFileRecord root_;
};

class CBackupDesktopFolderTaskItem : public CBackupFolderTaskItem {
 public:
  bool SkipShortcuts() override { return true; }
};

// ---- the folder plan ----
// A local record of the path's entry (name = the last path component); false when the
// attributes cannot be read.
bool ReadLocalRecord(const std::wstring& path, BackupFileRecord& out);
// The tray tip of a file left out for its size.
void ShowTooLargeTip(const std::wstring& localPath, uint64_t limit);
bool IsSkippedFolderName(const std::wstring& name);
// True when the file must not be backed up; shortcuts only when rule says so.
bool IsAutoBackupIgnoredFile(const std::wstring& path, file_operate_callback* rule);
std::wstring ApplyConflictSuffix(const std::wstring& name, const std::wstring& suffix, bool isFolder);
// "(冲突时的文件备份YYYY-MM-DD hh-mm-ss)" of the current local time.
std::wstring MakeConflictSuffix();
// Depth first; folders reached through symbolic links are not followed.
void ScanLocalFolder(std::list<BackupFileRecord>& out, const std::wstring& localFolder, file_operate_callback* cb);
bool ListCloudFolder(IBackupEngine& engine, const std::wstring& mirrorFolder, CloudListing& out);
bool ResolveNameConflict(BackupFileRecord& record, CloudListing& listing, CloudListing::iterator& entry);
bool CompareEntry(BackupFileRecord& record, CloudListing& listing, bool& found);
// Walks up from mirrorPath, renaming every level that the cloud holds with the other kind.
bool ResolveConflictPath(IBackupEngine& engine, std::wstring& mirrorPath, const std::wstring& localPath, bool walkUp);

}  // namespace backup
