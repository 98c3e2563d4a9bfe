// The local file-operation worker: carries local files and folders into one folder of
// the local mirror, asking the user whenever a decision is needed.
//
// Mode 1 (copy in) records each target as pending and asks the engine to upload the
// outside file to the target's cloud path; nothing is copied locally. An empty source
// folder becomes an empty folder in the mirror. Mode 2 (move in) moves the entries with
// MoveFileWithProgressW: a folder on the same volume in one call, else entry by entry and
// the emptied source folder removed.
//
//   Run ─► CollectItems (sizes, free-space question 14)
//        ─► per entry: CheckItem (questions 5..8) ─► ProcessFolder / ProcessFile
//        ─► ItemDone per carried entry, Finished at the end of the loop
//   A failure (answer 2 to a carried entry, no free name, an unreadable folder) ends the
//   run with result 0 and without Finished; answer 2 to an entry check ends it normally.
//
// The worker runs on whatever thread calls Run; it reaches the user only through
// IFileOperateUser::Ask, which blocks until the user answered, and the engine only
// through IFileOperateEngine. CFileOperate (file_operate_window.h) puts it on a thread of
// its own and shows the questions on the window thread.
#pragma once
#include <atomic>
#include <memory>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace desk {
class ZErozeimpl;
}

// The question codes shared with the prompts.
enum FileOperateKind : int {
  kOpKindFailed = 0,             // failure with no better code
  kOpKindEmptyDriveRoot = 1,     // answered "skip" without asking
  kOpKindOtherError = 2,
  kOpKindPathTooLong = 3,
  kOpKindNameEmpty = 4,
  kOpKindFolderIntoItsParent = 5,
  kOpKindFileIntoItsParent = 6,
  kOpKindTargetInsideSource = 7,
  kOpKindSourceMissing = 8,
  kOpKindFolderExists = 10,
  kOpKindFileExists = 11,
  kOpKindNoAccess = 12,          // access denied or file in use
  kOpKindLocalDiskFull = 13,
  kOpKindCloudTooSmall = 14,     // the cloud space cannot hold the whole request
  kOpKindFileTooLarge = 16,      // larger than the single-file limit
  kOpKindTypesDiffer = 17,       // cloud-side operations only
  kOpKindTargetIsParent = 18,    // cloud-side operations only
  kOpKindSystemFile = 19,
};

enum FileOperateAnswer : int {
  kAnswerGoOn = 1,
  kAnswerStop = 2,
  kAnswerSkip = 3,
  kAnswerReplace = 4,
  kAnswerRename = 5,
  kAnswerMerge = 6,
};

// The one question the worker may have open, and the standing answers of the run.
struct FileOperateRequest {
  int type = 0;  // 1 copy in, 2 move in
  std::wstring source;
  std::wstring target;  // target path or target folder, as the question names it
  std::uint64_t size = 0;
  int kind = 0;
  std::atomic<int> answer{kAnswerGoOn};  // written by the window thread (also by Cancel)
  std::set<int> skipAllKinds;            // kinds answered "skip" with apply-to-all ticked
  int replaceAll = 0;
  int renameAll = 0;
  int mergeAll = 0;
  int continueAll = 0;
};

// A prompt answered with its apply-to-all box ticked: the standing answer it sets. Replace
// and rename of existing files, going on past system files, merging folders, and
// skipping every later question of the kind.
void ApplyToAllAnswer(FileOperateRequest& request, int answer);

// One entry being carried.
struct FileOperateItem {
  int type = 0;
  std::wstring source;
  std::wstring targetFolder;
  std::wstring name;       // folder name, or file name without its extension; "" for a root
  std::wstring extension;  // with its dot; "" for folders
  int isFolder = 0;
  std::uint64_t size = 0;
  int checkConflicts = 1;  // 0 once the target folder is known to be new
  int isSystem = 0;

  std::wstring TargetPath() const;
};

// Told (on any thread) after each fresh status record while it watches.
class IFileOperateSpaceWatcher {
 public:
  virtual void OnSpaceFiguresUpdated() = 0;

 protected:
  ~IFileOperateSpaceWatcher() = default;
};

// What the worker and its prompts need of the engine binding.
class IFileOperateEngine {
 public:
  virtual ~IFileOperateEngine() = default;
  virtual std::wstring GetDiskRoot() = 0;
  virtual bool HasFile(const std::wstring& path) = 0;
  virtual bool IsPathTooLong(const std::wstring& path) = 0;
  virtual std::uint64_t FreeCloudSpace() = 0;
  virtual std::uint64_t SingleFileLimit() = 0;  // 0: no limit known
  virtual bool UploadOutside(const std::wstring& target, const std::wstring& source) = 0;
  virtual void AddPendingPath(const std::wstring& path) = 0;
  virtual void ClearThumbRequests() = 0;
  // The end of a run; result 0 also forgets the pending paths.
  virtual void ResetStopFlag(int result) = 0;
  // For the prompts' texts: the cloud knows path as a folder; path lies in a shared group.
  virtual bool IsCloudFolder(const std::wstring& /*path*/) { return false; }
  virtual bool IsGroupPath(const std::wstring& /*path*/) { return false; }
  virtual std::wstring GetDisplayPath(const std::wstring& path) { return path; }
  // The upgrade prompt's wait: one watcher at a time (null: none), and a request for
  // fresh account figures.
  virtual void WatchSpace(IFileOperateSpaceWatcher* watcher) = 0;
  virtual void RefreshUserInfo() = 0;
};

// The engine binding itself.
class BindingFileOperateEngine final : public IFileOperateEngine {
 public:
  explicit BindingFileOperateEngine(desk::ZErozeimpl& binding);
  ~BindingFileOperateEngine() override;
  std::wstring GetDiskRoot() override;
  bool HasFile(const std::wstring& path) override;
  bool IsPathTooLong(const std::wstring& path) override;
  std::uint64_t FreeCloudSpace() override;
  std::uint64_t SingleFileLimit() override;
  bool UploadOutside(const std::wstring& target, const std::wstring& source) override;
  void AddPendingPath(const std::wstring& path) override;
  void ClearThumbRequests() override;
  void ResetStopFlag(int result) override;
  bool IsCloudFolder(const std::wstring& path) override;
  bool IsGroupPath(const std::wstring& path) override;
  std::wstring GetDisplayPath(const std::wstring& path) override;
  void WatchSpace(IFileOperateSpaceWatcher* watcher) override;
  void RefreshUserInfo() override;

 private:
  // The binding's status sink, forwarding to the watcher.
  class StatusRelay;
  desk::ZErozeimpl& binding_;
  std::unique_ptr<StatusRelay> relay_;
};

// The user's side of a run: the questions and the two notices.
class IFileOperateUser {
 public:
  virtual ~IFileOperateUser() = default;
  // Shows the question of request (kind, type, source, target, size) and answers it; may
  // set the request's standing answers. itemCount > 1 offers apply-to-all. Returns false
  // when there is no one to ask (the window is gone): the entry is then skipped.
  virtual bool Ask(FileOperateRequest& request, int itemCount) = 0;
  // An entry was carried by its own step (valid during the call only).
  virtual void ItemDone(const FileOperateItem& item, bool cancelled) = 0;
  // The loop over the top-level entries ended.
  virtual void Finished(bool cancelled) = 0;
  // The status line: the file being carried, with its percentage for large files.
  virtual void Status(const std::wstring& /*text*/) {}
  // The move-in run touched the desktop folder (the file manager should look again).
  virtual void DesktopChanged(const std::wstring& /*desktop*/) {}
};

class FileOperateWorker {
 public:
  FileOperateWorker(IFileOperateEngine& engine, IFileOperateUser& user);

  // Carries sources into targetFolder in mode 1 or 2; 1 on success, 0 on failure. Ends
  // with IFileOperateEngine::ResetStopFlag(result). Any other mode gives 0.
  int Run(const std::vector<std::wstring>& sources, const std::wstring& targetFolder, int mode);
  // Ends the run at its next stop test (also a running move, through its progress routine).
  void Stop() { stop_.store(true); }
  void ResetStop() { stop_.store(false); }
  bool Stopped() const { return stop_.load(); }
  // The cancel button: answer 2 and the cancelled flag.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }
  // The desktop folder compared in mode 2 (the user's desktop by default).
  void SetDesktopFolder(const std::wstring& folder) { desktop_ = folder; }
  // The status text as it stands (also read by the window's timer).
  std::wstring StatusText() const;
  int ItemCount() const { return itemCount_; }
  std::uint64_t TotalSize() const { return totalSize_; }

  // The move's progress routine: cancel when stopped or answered 2, else the percentage
  // (at most 99) into the status text.
  static unsigned long ProgressOf(std::int64_t total, std::int64_t transferred, void* data);

  // The space count of one folder: at most `budget` entries below it add their sizes.
  void AddFolderSize(const std::wstring& folder, int& budget, std::uint64_t& needed);

 private:
  bool CollectItems(std::vector<FileOperateItem>& items, int mode);
  int RunLoop(int mode);
  bool CheckItem(const std::wstring& source, const std::wstring& targetFolder, int& kind) const;
  int Ask(int kind, int type, const std::wstring& source, const std::wstring& target, std::uint64_t size);
  bool AskOnError(const FileOperateItem& item, unsigned long error);
  enum Step { kStepFailed, kStepSkipped, kStepGoOn };
  Step CheckLimits(const FileOperateItem& item);
  bool ProcessFile(FileOperateItem& item);
  bool ProcessFolder(FileOperateItem& item);
  bool ProcessFolderContents(FileOperateItem& item);
  bool FindFreeName(const FileOperateItem& item, std::wstring& name) const;
  void UpdateProgressText(const std::wstring& path, std::uint64_t size, int percent);

  IFileOperateEngine& engine_;
  IFileOperateUser& user_;
  FileOperateRequest request_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> cancelled_{false};
  bool stoppedByUser_ = false;  // the last failure was the user's answer 2
  std::vector<std::wstring> sources_;
  std::wstring targetFolder_;
  std::wstring desktop_;
  std::uint64_t totalSize_ = 0;  // of the top-level files
  int itemCount_ = 0;            // every entry met so far
  std::wstring currentPath_;
  std::uint64_t currentSize_ = 0;
  mutable std::mutex statusLock_;
  std::wstring status_;
};

// Sizes above this show their percentage in the status text.
constexpr std::uint64_t kStatusPercentFromBytes = 30ull << 20;
// Numbered names tried by a rename: "name(2)" to "name(1023)".
constexpr int kFreeNameFirst = 2;
constexpr int kFreeNameLast = 1023;
// Entries counted by the free-space estimate.
constexpr int kSpaceCountBudget = 1000;
