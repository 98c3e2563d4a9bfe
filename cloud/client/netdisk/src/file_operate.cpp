// The local file-operation worker: entry checks, the free-space pre-pass, the file and
// folder steps with their questions, numbered free names and the status text.
#include "netdisk/file_operate.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "binding/zeroze_impl.h"
#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "net_paths.h"
#include "win/error.h"
#include "win/file.h"
#include "win/file_progress.h"
#include "win/folders.h"
#include "win/shell.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;
using netdisk_paths::FileNameOf;
using netdisk_paths::ParentOf;
using netdisk_paths::TrimSlashes;

CString C(const std::wstring& text) { return CString(text.c_str()); }
std::wstring W(const CString& text) { return std::wstring(text.GetString()); }

std::wstring Join(const std::wstring& folder, const std::wstring& name) { return W(JoinPath(C(folder), C(name))); }

// path is folder or lies below it, compared by whole names.
bool IsPrefixPath(const std::wstring& folder, const std::wstring& path) {
  if (folder.empty()) return false;
  if (path == folder) return true;
  // The added slash makes whole names count: "/a/b" holds "/a/b/c" but not "/a/bc". The root
  // already ends in a slash and gets no second one. Case matters in this comparison.
  const std::wstring withSlash = folder.back() == L'/' ? folder : folder + L'/';
  return path.compare(0, withSlash.size(), withSlash) == 0;
}

bool IsRoot(const std::wstring& path) { return TrimSlashes(path) == L"/"; }

// Works on the text alone: "/a/b/../c" becomes "/a/c" without a look at the disk, so links are not
// resolved.
std::wstring NormalPath(const std::wstring& path) {
  if (path.empty()) return path;
  return TrimSlashes(win::Utf8ToWide(fs::path(win::WideToUtf8(path)).lexically_normal().string()));
}

// The extension keeps its dot, and only the last one counts: "a.tar.gz" gives "a.tar" and ".gz".
// Without a dot the extension is empty and the name is the whole text.
void SplitFileName(const std::wstring& fileName, std::wstring& name, std::wstring& extension) {
  const wchar_t* dot = PathFindExtensionW(fileName.c_str());
  extension = dot;
  name = fileName.substr(0, fileName.size() - extension.size());
}

unsigned long KindOfError(unsigned long error) {
  switch (error) {
    case ERROR_FILENAME_EXCED_RANGE:
      return kOpKindPathTooLong;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return kOpKindSourceMissing;
    case 4:
      return kOpKindNameEmpty;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return kOpKindNoAccess;
    default:
      return kOpKindOtherError;
  }
}

// Declared ahead so that ProcessFile can pass it as the callback; the body at the end of the file
// hands over to ProgressOf.
DWORD MoveProgress(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE,
                   HANDLE, LPVOID data);

}  // namespace

// Turns one answer into a rule that Ask applies before it turns to the user. A skip is remembered
// for its own kind only, so skipping all existing files does not skip system files. The rename
// rule is set by file clashes, but Ask uses it for folder clashes as well.
void ApplyToAllAnswer(FileOperateRequest& request, int answer) {
  if (answer == kAnswerSkip) request.skipAllKinds.insert(request.kind);
  if (request.kind == kOpKindFileExists && answer == kAnswerReplace) request.replaceAll = 1;
  if (request.kind == kOpKindFileExists && answer == kAnswerRename) request.renameAll = 1;
  if (request.kind == kOpKindSystemFile && answer == kAnswerGoOn) request.continueAll = 1;
  if (answer == kAnswerMerge) request.mergeAll = 1;
}

std::wstring FileOperateItem::TargetPath() const {
  // A folder keeps its whole name in name, dots included; a file is put together again from its
  // two parts. The path is built on each call, so a caller that changes name must ask for it
  // again.
  return Join(targetFolder, isFolder ? name : name + extension);
}

// ---- the engine binding ----

class BindingFileOperateEngine::StatusRelay final : public desk::IStatusSink {
 public:
  void OnStatus(const skyapi::SyncStatusRecord&) override {
    // The lock is held during the call, so once WatchSpace(nullptr) has returned, the old watcher
    // is not being called any more. For the same reason a watcher must not call WatchSpace from
    // inside OnSpaceFiguresUpdated: the mutex is not recursive and the thread would wait for
    // itself.
    std::lock_guard<std::mutex> hold(lock);
    if (watcher != nullptr) watcher->OnSpaceFiguresUpdated();
  }
  std::mutex lock;
  IFileOperateSpaceWatcher* watcher = nullptr;
};

BindingFileOperateEngine::BindingFileOperateEngine(desk::ZErozeimpl& binding)
    : binding_(binding), relay_(std::make_unique<StatusRelay>()) {}

// Takes the relay out of the binding before the relay is freed with this object.
BindingFileOperateEngine::~BindingFileOperateEngine() { WatchSpace(nullptr); }

void BindingFileOperateEngine::WatchSpace(IFileOperateSpaceWatcher* watcher) {
  {
    // Released before the binding is called, so a status arriving at that moment can still take
    // the lock and finish.
    std::lock_guard<std::mutex> hold(relay_->lock);
    relay_->watcher = watcher;
  }
  binding_.SetStatusSink(watcher != nullptr ? relay_.get() : nullptr);
}

void BindingFileOperateEngine::RefreshUserInfo() { binding_.RefreshUserInfo(); }
std::wstring BindingFileOperateEngine::GetDisplayPath(const std::wstring& path) { return binding_.GetDisplayPath(path); }

std::wstring BindingFileOperateEngine::GetDiskRoot() { return binding_.GetDiskRoot(); }
bool BindingFileOperateEngine::HasFile(const std::wstring& path) { return binding_.HasFile(path) != 0; }
bool BindingFileOperateEngine::IsPathTooLong(const std::wstring& path) { return binding_.IsPathTooLong(path); }
std::uint64_t BindingFileOperateEngine::FreeCloudSpace() { return binding_.GetFreeSpace(); }
std::uint64_t BindingFileOperateEngine::SingleFileLimit() {
  return binding_.GetSyncStatus(0).U64(skyapi::SyncStatusRecord::kLargestFile);
}
bool BindingFileOperateEngine::UploadOutside(const std::wstring& target, const std::wstring& source) {
  return binding_.UploadOutside(target, source) != 0;
}
void BindingFileOperateEngine::AddPendingPath(const std::wstring& path) { binding_.AddPendingPath(path); }
void BindingFileOperateEngine::ClearThumbRequests() { binding_.ClearThumbRequests(); }
void BindingFileOperateEngine::ResetStopFlag(int result) { binding_.EndCopyIn(result); }
bool BindingFileOperateEngine::IsCloudFolder(const std::wstring& path) {
  skyapi::FileItemRecord record;
  // A path without a record counts as no folder.
  return binding_.GetFileInfo(path, record) && record.isFolder != 0;
}
bool BindingFileOperateEngine::IsGroupPath(const std::wstring& path) { return binding_.IsGroupPath(path) != 0; }

// ---- the worker ----

FileOperateWorker::FileOperateWorker(IFileOperateEngine& engine, IFileOperateUser& user)
    : engine_(engine), user_(user) {
  wchar_t desktop[MAX_PATH] = {};
  // If the system gives no desktop folder, desktop_ stays empty and RunLoop reports no desktop
  // change.
  if (SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE)) desktop_ = desktop;
}

// The stored answer ends a move under way at its next progress call, where ProgressOf reads it.
// cancelled_ is what Finished and ItemDone are told.
void FileOperateWorker::Cancel() {
  request_.answer.store(kAnswerStop);
  cancelled_.store(true);
}

std::wstring FileOperateWorker::StatusText() const {
  std::lock_guard<std::mutex> hold(statusLock_);
  return status_;
}

// Mode 1 copies in and mode 2 moves in; any other mode does nothing and returns 0. The engine's
// flag is reset in each case, with the result.
int FileOperateWorker::Run(const std::vector<std::wstring>& sources, const std::wstring& targetFolder, int mode) {
  sources_ = sources;
  targetFolder_ = targetFolder;
  stoppedByUser_ = false;
  const int result = mode == 1 || mode == 2 ? RunLoop(mode) : 0;
  engine_.ResetStopFlag(result);
  sources_.clear();
  targetFolder_.clear();
  return result;
}

// Turns the sources into items and settles the space question before anything is carried. False
// ends the run with nothing copied or moved.
bool FileOperateWorker::CollectItems(std::vector<FileOperateItem>& items, int mode) {
  const std::wstring root = engine_.GetDiskRoot();
  if (root.empty() || !engine_.HasFile(root)) return false;
  // A copy needs new cloud space. A move needs it only when at least one source comes from outside
  // the disk root, as moving within the disk adds nothing.
  bool spaceCheck = mode == 1;
  for (const std::wstring& source : sources_)
    if (!IsPrefixPath(TrimSlashes(root), source)) spaceCheck = true;
  // One budget of entries is shared by all sources and their subfolders, which bounds the time of
  // this count. When it runs out, needed is too low rather than too high, so the question may be
  // left out for a very large tree.
  int budget = kSpaceCountBudget;
  std::uint64_t needed = 0;
  for (const std::wstring& given : sources_) {
    if (stop_.load()) break;
    // "a/.." or "a/." name another folder than their last part says: the entry is carried
    // under the name of the folder it really is, never as ".." beside the target.
    const std::wstring source = NormalPath(given);
    FileOperateItem item;
    item.type = mode;
    item.source = source;
    item.targetFolder = targetFolder_;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const bool known = GetFileAttributesExLong(C(source), GetFileExInfoStandard, &data);
    if (IsRoot(source)) {
      // The root has no name of its own; ProcessFolder knows it by the empty name.
      item.isFolder = 1;
    } else if (known && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      item.isFolder = 1;
      item.name = FileNameOf(source);
    } else {
      // The size arrives in two 32-bit halves: high 1 and low 0 make 4294967296 bytes. The cast
      // comes before the shift, as 32 bits would have no room for the result.
      item.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      SplitFileName(FileNameOf(source), item.name, item.extension);
    }
    if (!known) {
      // True means "skip", which drops this one source; another answer gives up the whole run.
      if (AskOnError(item, GetLastError())) continue;
      return false;
    }
    totalSize_ += item.size;
    ++itemCount_;
    items.push_back(item);
    if (spaceCheck && budget > 0) {
      if (item.isFolder) {
        AddFolderSize(source, budget, needed);
      } else {
        needed += item.size;
        --budget;
      }
    }
  }
  // Asked once for the whole run, with the last source standing for all of them. Only "go on" lets
  // it continue.
  if (spaceCheck && needed > engine_.FreeCloudSpace()) {
    const std::wstring last = sources_.empty() ? std::wstring() : sources_.back();
    return Ask(kOpKindCloudTooSmall, mode, last, targetFolder_, needed) == kAnswerGoOn;
  }
  return true;
}

void FileOperateWorker::AddFolderSize(const std::wstring& folder, int& budget, std::uint64_t& needed) {
  if (budget <= 0) return;
  std::error_code ec;
  fs::directory_iterator it(win::WideToUtf8(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (stop_.load()) return;
    // A link to a folder is treated as a file, so links that point back up cannot send the
    // recursion round in circles.
    const bool isDir = it->is_directory(ec) && !it->is_symlink(ec);
    if (!isDir) {
      const std::uintmax_t size = it->file_size(ec);
      // An entry whose size cannot be read adds nothing but still uses up budget. The walk goes
      // on, because increment resets ec before the loop tests it.
      if (!ec) needed += size;
    }
    if (--budget <= 0) return;
    if (isDir) AddFolderSize(win::Utf8ToWide(it->path().string()), budget, needed);
    if (budget <= 0) return;
  }
}

int FileOperateWorker::RunLoop(int mode) {
  std::vector<FileOperateItem> items;
  if (!CollectItems(items, mode)) return 0;
  bool desktopTouched = false;
  int result = 1;
  bool finished = true;
  for (FileOperateItem& item : items) {
    if (stop_.load()) break;
    // Only entries lying directly on the desktop matter, and only for a move, as a copy takes
    // nothing away from there.
    if (mode == 2 && !desktopTouched && !desktop_.empty() && ParentOf(item.source) == desktop_) desktopTouched = true;
    int kind = 0;
    if (!CheckItem(item.source, item.targetFolder, kind)) {
      const int answer = Ask(kind, item.type, item.source, item.targetFolder, item.size);
      if (answer == kAnswerStop) break;
      // Copy in carries the entry anyway on "go on"; move in leaves it out.
      if (mode == 2 || answer != kAnswerGoOn) continue;
    }
    const bool carried = item.isFolder ? ProcessFolder(item) : ProcessFile(item);
    if (!carried) {
      result = 0;
      finished = false;
      // A failed copy leaves at once. A failed move still gets to the DesktopChanged call, since
      // earlier items may already have left the desktop. Neither calls Finished.
      if (mode == 1) return 0;
      break;
    }
  }
  if (finished) {
    user_.Finished(cancelled_.load());
    UpdateProgressText(L"", 0, 100);
  }
  if (desktopTouched) user_.DesktopChanged(desktop_);
  return result;
}

// kind is written only when the result is false. The missing source is tested first, because the
// later tests ask the disk about it.
bool FileOperateWorker::CheckItem(const std::wstring& sourcePath, const std::wstring& targetPath, int& kind) const {
  if (!FileExistsLong(C(sourcePath))) {
    kind = kOpKindSourceMissing;
    return false;
  }
  const std::wstring target = TrimSlashes(targetPath);
  const std::wstring source = TrimSlashes(sourcePath);
  if (IsDirectoryLong(C(source))) {
    if (IsRoot(source) && IsDirectoryEmptyLong(C(source))) {
      kind = kOpKindEmptyDriveRoot;
      return false;
    }
    // Carrying "/a" into "/a/b" would have it copy into itself without end. A target equal to the
    // source is caught here as well.
    if (IsPrefixPath(source, target)) {
      kind = kOpKindTargetInsideSource;
      return false;
    }
    // "/a/b" carried to "/a" would land on itself. Ask lets a copy go on under a new name; a move
    // has this put to the user.
    if (ParentOf(source) == target) {
      kind = kOpKindFolderIntoItsParent;
      return false;
    }
    return true;
  }
  if (ParentOf(source) == target) {
    kind = kOpKindFileIntoItsParent;
    return false;
  }
  return true;
}

// Goes from the remembered rules to the fixed cases and only then to the user, so the order of the
// tests decides which rule wins: a remembered skip beats "replace all", and that beats "rename
// all". Run does not clear request_, so the rules last as long as the worker.
int FileOperateWorker::Ask(int kind, int type, const std::wstring& source, const std::wstring& target,
                           std::uint64_t size) {
  if (kind == kOpKindEmptyDriveRoot) return kAnswerSkip;
  if (request_.skipAllKinds.count(kind)) return kAnswerSkip;
  if (kind == kOpKindFileExists && request_.replaceAll) return kAnswerReplace;
  if (kind == kOpKindFileExists && request_.renameAll) return kAnswerRename;
  if (kind == kOpKindFolderExists && request_.mergeAll) return kAnswerMerge;
  if (kind == kOpKindFolderExists && request_.renameAll) return kAnswerRename;
  if (kind == kOpKindSystemFile && request_.continueAll) return kAnswerGoOn;
  // Copying an entry into the folder that holds it goes on and meets its own name as a
  // conflict, which "rename all" turns into a copy under a numbered name.
  if (type == 1 && (kind == kOpKindFolderIntoItsParent || kind == kOpKindFileIntoItsParent)) {
    request_.renameAll = 1;
    return kAnswerGoOn;
  }
  request_.type = type;
  request_.source = source;
  request_.target = target;
  request_.size = size;
  request_.kind = kind;
  // False means that no answer was given, and it counts as a skip of this entry.
  if (!user_.Ask(request_, itemCount_)) return kAnswerSkip;
  const int answer = request_.answer.load();
  // Remembered so that ProcessFolder can tell a stop by the user from a failure and does not ask a
  // second time.
  if (answer == kAnswerStop) stoppedByUser_ = true;
  return answer;
}

// True tells the caller to pass over the entry and go on; each other answer gives false, which
// callers hand up as a failure.
bool FileOperateWorker::AskOnError(const FileOperateItem& item, unsigned long error) {
  return Ask(static_cast<int>(KindOfError(error)), item.type, item.source, item.name, item.size) == kAnswerSkip;
}

FileOperateWorker::Step FileOperateWorker::CheckLimits(const FileOperateItem& item) {
  int kind = 0;
  // A limit of 0 is one the engine has not reported yet, not a limit of no bytes.
  const std::uint64_t limit = engine_.SingleFileLimit();
  // With both conditions met, the system-file kind set on the next line replaces this one, so a
  // single question is asked.
  if (limit > 0 && item.size > limit) kind = kOpKindFileTooLarge;
  if (item.isSystem) kind = kOpKindSystemFile;
  if (kind == 0) return kStepGoOn;
  const int answer = Ask(kind, item.type, item.source, item.targetFolder, item.size);
  if (answer == kAnswerStop) return kStepFailed;
  return answer == kAnswerGoOn ? kStepGoOn : kStepSkipped;
}

// Carries one file, moves a whole folder on the same volume, or finishes a folder whose entries
// have been carried. True means done or skipped; false makes the callers above end the run.
bool FileOperateWorker::ProcessFile(FileOperateItem& item) {
  if (!item.isFolder) {
    const Step limits = CheckLimits(item);
    if (limits != kStepGoOn) return limits == kStepSkipped;
  }
  UpdateProgressText(item.source, item.size, 0);
  // Its destructor sets the status to 100 on every way out below, including the early returns.
  struct EndStatus {
    FileOperateWorker* worker;
    ~EndStatus() { worker->UpdateProgressText(L"", 0, 100); }
  } endStatus{this};
  // Without conflict checks the entry belongs to a folder that is new at the target, so that
  // folder is announced to the engine before its first entry.
  if (!item.checkConflicts && !FileExistsLong(C(item.targetFolder))) engine_.AddPendingPath(item.targetFolder);
  std::wstring target = item.TargetPath();
  if (engine_.IsPathTooLong(target)) return AskOnError(item, ERROR_FILENAME_EXCED_RANGE);

  constexpr DWORD kLookForTarget = 1;
  // The word has two meanings: for a copy, bit 1 says "look for the target first"; for a move
  // these are real MoveFileWithProgressW flags, where the same bit is MOVEFILE_REPLACE_EXISTING,
  // nearly the opposite. So every use has to look at item.type first.
  DWORD flags = item.type == 1 ? kLookForTarget : MOVEFILE_COPY_ALLOWED;
  int kind = kOpKindFailed;
  // Each turn is one attempt. "Replace" and "rename" change flags or target and try again;
  // everything else leaves the loop or the method.
  for (;;) {
    request_.answer.store(kAnswerGoOn);
    bool ok = false;
    unsigned long error = ERROR_SUCCESS;
    if (item.type == 2) {
      // The target is looked up before the move, so a clash known to the engine becomes a question
      // even if the local disk would let the move through.
      if (!(flags & MOVEFILE_REPLACE_EXISTING) && engine_.HasFile(target)) {
        error = item.isFolder ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
      } else {
        ok = MoveFileWithProgressW(item.source.c_str(), target.c_str(), MoveProgress, this, flags) != FALSE;
        if (!ok) error = GetLastError();
      }
    } else if (item.isFolder) {
      // A copied folder has no data of its own: it is announced as pending, and its entries are
      // uploaded one by one.
      engine_.AddPendingPath(target);
      ok = true;
    } else if ((flags & kLookForTarget) && item.checkConflicts && engine_.HasFile(target)) {
      error = ERROR_FILE_EXISTS;
    } else {
      engine_.AddPendingPath(target);
      // The upload is queued before an old mirror copy goes: the engine then knows the
      // path as waiting for upload, and the removal is not taken for a delete in the cloud.
      ok = engine_.UploadOutside(target, item.source);
      if (ok && item.checkConflicts && FileExistsLong(C(target)) && !IsDirectoryLong(C(target))) {
        ok = DeleteFileForce(C(target));
        if (!ok) error = GetLastError();
        engine_.ClearThumbRequests();
      }
    }
    // ERROR_REQUEST_ABORTED is how a move ends after ProgressOf returned PROGRESS_CANCEL; there is
    // nothing left to ask about it.
    if (ok || error == ERROR_REQUEST_ABORTED) break;

    const bool emptySourceFolder = item.isFolder && IsDirectoryEmptyLong(C(item.source));
    if (error == ERROR_FILE_EXISTS) {
      kind = kOpKindFileExists;
    } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      kind = kOpKindSourceMissing;
    } else if (error == ERROR_DISK_FULL) {
      kind = kOpKindLocalDiskFull;
    } else if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
      if (item.type == 2 && emptySourceFolder) break;
      kind = kOpKindNoAccess;
    } else if (error == ERROR_ALREADY_EXISTS && item.type == 2) {
      // The usual end of a folder moved entry by entry: ProcessFolderContents made the target and
      // emptied the source, so moving the folder itself meets "already exists", and removing the
      // empty source completes the move.
      if (emptySourceFolder) {
        RemoveDirectoryLong(C(item.source));
        break;
      }
      if (!item.isFolder) kind = kOpKindFileExists;  // a folder keeps the kind of the previous turn
    } else {
      kind = kOpKindFailed;
    }
    const int answer = Ask(kind, item.type, item.source, target, item.size);
    if (answer == kAnswerStop) return false;
    if (answer == kAnswerReplace) {
      if (item.type == 2) {
        flags |= MOVEFILE_REPLACE_EXISTING;
      } else {
        // The next turn then goes past the lookup and uploads over the existing path.
        flags &= ~kLookForTarget;
      }
      continue;
    }
    if (answer == kAnswerRename) {
      std::wstring freeName;
      // With no number left, false ends the run.
      if (!FindFreeName(item, freeName)) return false;
      item.name = freeName;
      // The path has to be built again from the new name, or the next turn would meet the same
      // clash.
      target = item.TargetPath();
      continue;
    }
    return true;  // skipped, or any other answer: no notice
  }
  user_.ItemDone(item, cancelled_.load());
  return true;
}

// Settles the clash and system-folder questions, then either moves the folder in one step or goes
// through its entries.
bool FileOperateWorker::ProcessFolder(FileOperateItem& item) {
  if (item.name.empty() && IsRoot(item.source)) {
    if (IsDirectoryEmptyLong(C(item.source))) return true;
    // Only the entries of a root are carried, as it has no name to create at the target.
    return ProcessFolderContents(item);
  }
  const std::wstring target = item.TargetPath();
  if (engine_.IsPathTooLong(target)) return AskOnError(item, ERROR_FILENAME_EXCED_RANGE);
  if (item.checkConflicts && (FileExistsLong(C(target)) || engine_.HasFile(target))) {
    const int answer = Ask(kOpKindFolderExists, item.type, item.source, item.targetFolder, item.size);
    if (answer == kAnswerSkip) return true;
    if (answer == kAnswerStop) return false;
    // checkConflicts stays set for a merge, so the entries inside are compared with the target
    // too.
    if (answer == kAnswerMerge) return ProcessFolderContents(item);
    if (answer == kAnswerRename && item.type == 1) {
      std::wstring freeName;
      if (!FindFreeName(item, freeName)) {
        Ask(kOpKindOtherError, item.type, item.source, item.targetFolder, item.size);
        return false;
      }
      item.name = freeName;
      return ProcessFolderContents(item);
    }
    return true;
  }
  bool sameVolumeMove = true;
  if (item.isSystem) {
    const int answer = Ask(kOpKindSystemFile, item.type, item.source, item.targetFolder, item.size);
    if (answer == kAnswerSkip) return true;
    if (answer == kAnswerStop) return false;
    // A system folder the user lets through goes entry by entry, so that system files inside get
    // their own question.
    sameVolumeMove = false;  // on to the entries
  }
  // On one volume a folder moves by a single rename, whatever it holds, so its entries are not
  // walked.
  if (sameVolumeMove && item.type == 2 && PathIsSameRootW(item.source.c_str(), item.targetFolder.c_str()))
    return ProcessFile(item);
  // The target folder is new, so nothing inside it can clash. The entries take over this value and
  // are spared the lookup.
  item.checkConflicts = 0;
  if (ProcessFolderContents(item)) return true;
  // The user's own "stop" is not asked about again.
  if (stoppedByUser_) return false;
  // The last error may come from SetLastErrorFromErrno in ProcessFolderContents, which is why it
  // is set there.
  return AskOnError(item, GetLastError());
}

bool FileOperateWorker::ProcessFolderContents(FileOperateItem& item) {
  const std::wstring target = item.TargetPath();
  std::error_code ec;
  fs::directory_iterator it(win::WideToUtf8(item.source), ec), end;
  if (ec) {
    SetLastErrorFromErrno(ec.value());
    return false;
  }
  // Entries moved one by one need their folder in the mirror first.
  if (item.type == 2) EnsureFolderOfPath(C(target), true);
  bool any = false;
  for (; !ec && it != end; it.increment(ec)) {
    if (stop_.load()) return false;
    any = true;
    // The count grows during the walk, so Ask passes the user the number of entries found so far.
    ++itemCount_;
    const std::wstring entryName = win::Utf8ToWide(it->path().filename().string());
    FileOperateItem child;
    child.type = item.type;
    child.source = Join(item.source, entryName);
    child.targetFolder = target;
    // Handed down unchanged, so one decision in ProcessFolder holds for the whole tree below.
    child.checkConflicts = item.checkConflicts;
    child.isSystem = (GetFileAttributesW(child.source.c_str()) & FILE_ATTRIBUTE_SYSTEM) ? 1 : 0;
    std::error_code typeError;
    if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
      child.isFolder = 1;
      child.name = entryName;
      // One false from below ends the whole walk, and entries already carried stay carried.
      if (!ProcessFolder(child)) return false;
    } else {
      SplitFileName(entryName, child.name, child.extension);
      const std::uintmax_t size = it->file_size(typeError);
      // An unreadable size becomes 0, which cannot go over the limit in CheckLimits.
      child.size = typeError ? 0 : size;
      if (!ProcessFile(child)) return false;
    }
  }
  // With no entries there was nothing to bring the folder into being, so it is made here, for
  // copies too.
  if (!any) EnsureFolderOfPath(C(target), true);
  if (item.name.empty() && IsRoot(item.source)) return true;
  // The folder itself comes last: a move can remove its source only once the entries are gone, and
  // a copy announces it here.
  return ProcessFile(item);
}

// Puts the number between name and extension: for n = 5, "photo" with ".jpg" is tried as
// "photo(5).jpg", a folder as "photo(5)". Only the local disk is asked. If every number is taken,
// it returns false and leaves name unchanged.
bool FileOperateWorker::FindFreeName(const FileOperateItem& item, std::wstring& name) const {
  for (int n = kFreeNameFirst; n <= kFreeNameLast; ++n) {
    const std::wstring candidate = item.name + L"(" + std::to_wstring(n) + L")";
    const std::wstring path = Join(item.targetFolder, item.isFolder ? candidate : candidate + item.extension);
    if (!FileExistsLong(C(path))) {
      name = candidate;
      return true;
    }
  }
  return false;
}

// An empty path or a size of 0 means "keep the current one", so ProgressOf can report a percentage
// alone.
void FileOperateWorker::UpdateProgressText(const std::wstring& path, std::uint64_t size, int percent) {
  std::wstring text;
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    if (!path.empty()) currentPath_ = path;
    if (size > 0) currentSize_ = size;
    text = PathFindFileNameW(currentPath_.c_str());
    // Percentages are added only above kStatusPercentFromBytes; smaller files show just their
    // name.
    if (percent > 0 && currentSize_ > kStatusPercentFromBytes) text += L" (" + std::to_wstring(percent) + L"%)";
    status_ = text;
  }
  // Called with a copy after the lock is released, so the receiver may call StatusText without
  // blocking itself.
  user_.Status(text);
}

// Runs inside MoveFileWithProgressW, whose data pointer is the worker. This is the one place where
// a stop can break off a single large move halfway.
unsigned long FileOperateWorker::ProgressOf(std::int64_t total, std::int64_t transferred, void* data) {
  auto* self = static_cast<FileOperateWorker*>(data);
  if (self->stop_.load() || self->request_.answer.load() == kAnswerStop) return PROGRESS_CANCEL;
  int percent = 0;
  // 50 of 200 bytes give 25. The cap of 99 leaves 100 to the end status in ProcessFile, and a
  // total of 0 stays at 0 without a division.
  if (total > 0)
    percent = std::min(99, static_cast<int>(static_cast<double>(transferred) * 100.0 / static_cast<double>(total)));
  self->UpdateProgressText(L"", 0, percent);
  return PROGRESS_CONTINUE;
}

namespace {
DWORD MoveProgress(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE,
                   HANDLE, LPVOID data) {
  return static_cast<DWORD>(FileOperateWorker::ProgressOf(total.QuadPart, transferred.QuadPart, data));
}
}  // namespace
