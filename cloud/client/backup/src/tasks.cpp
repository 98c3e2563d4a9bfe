/*
 * Runs backup work on a background thread: a worker prepares the item, offers its uploads to the
 * file cache, then polls until the cache has nothing pending for the command and the item reports
 * itself settled. Single-file items compare one file with the engine's entry, folder items scan
 * and compare a tree, and a composite runs its children's steps in turn on its own thread.
 * Children wait on the composite's stop event, so one signal reaches them too. Prepare must run
 * before Submit, because it sets the flag or record tree that Submit works from.
 */
#include "backup/tasks.h"

#include "backup/commands.h"
#include "backup/file_cache.h"
#include "foundation/file_util.h"
#include "win/file.h"
#include "win/sync.h"

namespace backup {

namespace {

BackupFileRecord FromCloud(const CloudEntry& e) {
  BackupFileRecord r;
  r.isFolder = e.isFolder;
  r.lastWrite = e.modified;
  r.size = e.size;
  r.attributes = e.attributes;
  r.name = NameOf(e.path);
  return r;
}

std::shared_ptr<IBackupEngine> TheEngine() { return CBackupFileCache::Instance().Engine(); }

// The file system is looked up once, on the first call that finds an engine, and that answer
// serves the rest of the process. A call without an engine returns before the static is reached,
// so its false is not remembered.
bool DiskRootIsFat32() {
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  if (!engine) return false;
  static const bool fat = [&] {
    const CString fs = GetVolumeFileSystem(CString(engine->GetDiskRoot().c_str()));
    return fs.CompareNoCase(L"vfat") == 0 || fs.CompareNoCase(L"FAT32") == 0;
  }();
  return fat;
}

// Offers an upload to the cache until it is taken, pausing between attempts; false when
// the item was stopped meanwhile.
bool OfferUpload(const CBackupTaskItemBase& item, const std::wstring& mirror, const std::wstring& local, DWORD pause) {
  // The wait is both the pause and the stop check: a timeout leads to the next offer, while a stop
  // signalled during the pause ends the loop at once.
  while (!CBackupFileCache::Instance().AddUpload(mirror, local, item.WeakCmd()))
    if (item.WaitStop(pause)) return false;
  return true;
}

}  // namespace

// ---- base ----

CBackupTaskItemBase::CBackupTaskItemBase() = default;

CBackupTaskItemBase::~CBackupTaskItemBase() { JoinThread(); }

// A composite's child waits on the shared event, having no thread or event of its own. With 0 ms
// this is a plain check, and without an event it returns false at once without pausing.
bool CBackupTaskItemBase::WaitStop(DWORD ms) const {
  HANDLE stop = sharedStop_ ? sharedStop_ : stopEvent_;
  if (!stop) return false;
  return WaitForSingleObject(stop, ms) == WAIT_OBJECT_0;
}

// FAT32 keeps write times in steps of two seconds, so the comparison is told whether the disk root
// lies on such a volume.
bool CBackupTaskItemBase::IsSameFile(const BackupFileRecord& a, const BackupFileRecord& b) {
  return IsSameFileRecord(a.size, a.lastWrite, b.size, b.lastWrite, DiskRootIsFat32());
}

bool CBackupTaskItemBase::Start(const WeakCommand& command) {
  command_ = command;
  if (thread_.joinable()) return true;
  // Manual reset, so a single SetEvent satisfies the polling loop and the later stop checks alike.
  if (!stopEvent_) stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(stopEvent_);
  thread_ = std::thread([this] { ThreadProc(); });
  return true;
}

// Signal, join, close, in that order: joining first could block until the item settled by itself,
// and closing first would take the handle from under a waiting thread.
void CBackupTaskItemBase::JoinThread() {
  if (stopEvent_) SetEvent(stopEvent_);
  if (thread_.joinable()) {
    // The last holder of the command may be the item's own thread.
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
  if (stopEvent_) {
    CloseHandle(stopEvent_);
    stopEvent_ = nullptr;
  }
}

bool CBackupTaskItemBase::Stop() {
  if (sharedStop_) return true;  // a composite's child has no thread of its own
  JoinThread();
  // Comes after the join, so that a worker still in Submit cannot add uploads for the command once
  // they have been removed.
  CBackupFileCache::Instance().RemoveCommand(command_);
  return true;
}

void CBackupTaskItemBase::ThreadProc() {
  bool ok = Prepare();
  if (ok) Submit();
  // Items overwrite this with 4 for an entry in error and 3 otherwise; only 4 reaches the command
  // as a true second argument.
  int endState = 5;
  const DWORD interval = checkInterval_ ? checkInterval_ : kDefaultCheckInterval;
  while (ok) {
    if (WaitStop(interval)) break;
    // The cache is asked first because an entry may still show the synced state of its earlier
    // content while the new upload is queued.
    if (!CBackupFileCache::Instance().HasPending(command_) && IsDone(endState)) break;
  }
  // The event stays signalled after a stop, so a stopped item leaves here and its command hears
  // nothing. An item whose Prepare returned false passes through and is reported with ok false.
  if (WaitStop(100)) return;
  if (const std::shared_ptr<CBackupCommandBase> command = command_.lock()) command->OnTaskEnd(ok, endState == 4);
}

// ---- composite ----

void CBackupCompositeTaskItem::Add(std::shared_ptr<IBackupTask> child) {
  if (child) children_.push_back(std::move(child));
}

bool CBackupCompositeTaskItem::Start(const WeakCommand& command) {
  if (!command.lock()) return false;
  if (IsRunning()) return true;  // one thread; the children are set up already
  // Created before the base Start, which keeps an existing event, because the children need the
  // handle before the thread runs.
  if (!stopEvent_) stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (const auto& child : children_) {
    // Children of another type get no event and are also passed over by Prepare, Submit, Reserved
    // and IsDone; they only answer the path queries.
    if (auto* item = dynamic_cast<CBackupTaskItemBase*>(child.get())) {
      item->ShareStopEvent(stopEvent_);
      item->SetCommand(command);
    }
  }
  return CBackupTaskItemBase::Start(command);
}

bool CBackupCompositeTaskItem::CollectPaths(int kind, std::vector<std::wstring>& out) {
  bool any = false;
  // The call stands left of the || so that each child adds its paths even after an earlier one has
  // returned true.
  for (const auto& child : children_) any = child->CollectPaths(kind, out) || any;
  return any;
}

bool CBackupCompositeTaskItem::MatchesCloudPath(const std::wstring& path, int unused) {
  for (const auto& child : children_)
    if (child->MatchesCloudPath(path, unused)) return true;
  return false;
}

// One child with work is enough for Submit to run. A stop seen between children turns the whole
// result false, even if earlier children found work.
bool CBackupCompositeTaskItem::Prepare() {
  bool any = false;
  for (const auto& child : children_) {
    if (StopSignalled()) return false;
    if (auto* item = dynamic_cast<CBackupTaskItemBase*>(child.get())) any = item->Prepare() || any;
  }
  return any;
}

bool CBackupCompositeTaskItem::Submit() {
  for (const auto& child : children_)
    if (auto* item = dynamic_cast<CBackupTaskItemBase*>(child.get())) item->Submit();
  return true;
}

void CBackupCompositeTaskItem::Reserved() {
  for (const auto& child : children_)
    if (auto* item = dynamic_cast<CBackupTaskItemBase*>(child.get())) item->Reserved();
}

bool CBackupCompositeTaskItem::IsDone(int& endState) {
  bool all = true;
  for (const auto& child : children_)
    if (auto* item = dynamic_cast<CBackupTaskItemBase*>(child.get())) all = item->IsDone(endState) && all;
  return all;
}

// ---- single file ----

void CBackupSingleFileTaskItem::SetPaths(const std::wstring& localPath, const std::wstring& cloudFolder) {
  localPath_ = localPath;
  cloudFolder_ = cloudFolder;
  mirrorPath_ = GetMirrorPath();
}

std::wstring CBackupSingleFileTaskItem::GetMirrorPath() const {
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  const std::wstring root = engine ? engine->GetDiskRoot() : L"";
  return Join(MirrorOf(root, cloudFolder_), NameOf(localPath_));
}

// Paths set beforehand win over the command's parameters. The mirror path depends on both, so it
// is computed after they are filled and before the thread that reads it starts.
bool CBackupSingleFileTaskItem::Start(const WeakCommand& command) {
  const std::shared_ptr<CBackupCommandBase> c = command.lock();
  if (!c) return false;
  if (localPath_.empty()) localPath_ = c->GetParam(kParamLocal);
  if (cloudFolder_.empty()) cloudFolder_ = c->GetParam(kParamCloud);
  mirrorPath_ = GetMirrorPath();
  return CBackupTaskItemBase::Start(command);
}

bool CBackupSingleFileTaskItem::CollectPaths(int kind, std::vector<std::wstring>& out) {
  switch (kind) {
    case 0: out.push_back(localPath_); return true;
    case 1: out.push_back(cloudFolder_); return true;
    case 2: out.push_back(GetMirrorPath()); return true;
    default: return false;
  }
}

bool CBackupSingleFileTaskItem::MatchesCloudPath(const std::wstring& path, int) {
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  if (!engine) return false;
  // Trimming keeps the leading slash in the cut below: root /disk and mirror /disk/Docs/a.txt give
  // /Docs/a.txt, where an untrimmed /disk/ would give Docs/a.txt.
  const std::wstring root = TrimTrailingSeparators(engine->GetDiskRoot());
  if (!IsSameOrBelow(root, mirrorPath_)) return path == mirrorPath_;
  std::wstring cloud = mirrorPath_.substr(root.size());
  if (cloud.empty()) cloud = L"/";
  return path == cloud;
}

// Returns true when there is nothing to upload, so callers negate it: no engine, a stop, an
// unreadable or oversized file, or a matching entry. False means the entry is absent or differs.
bool CBackupSingleFileTaskItem::CheckUploadNeeded() {
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  BackupFileRecord local;
  if (!engine || StopSignalled() || !ReadLocalRecord(localPath_, local)) return true;
  const uint64_t limit = engine->MaxUploadSize();
  // A limit of 0 means no limit, and a file of exactly the limit still passes.
  if (limit != 0 && local.size > limit) {
    ShowTooLargeTip(localPath_, limit);
    return true;
  }
  ResolveConflictPath(*engine, mirrorPath_, localPath_, true);
  CloudEntry cloud;
  if (!engine->GetFileInfo(mirrorPath_, cloud)) return false;
  return IsSameFile(FromCloud(cloud), local);
}

bool CBackupSingleFileTaskItem::Prepare() {
  if (!Command()) return false;
  needsUpload_ = !CheckUploadNeeded();
  return needsUpload_;
}

bool CBackupSingleFileTaskItem::Submit() {
  // A composite calls Submit on a child even when that child's Prepare returned false, so the flag
  // is tested here again, and the file may have been deleted since it was compared.
  if (!Command() || StopSignalled() || !needsUpload_ || !FileExistsLong(CString(localPath_.c_str()))) return false;
  return OfferUpload(*this, mirrorPath_, localPath_, 200);
}

bool CBackupSingleFileTaskItem::IsDone(int& endState) {
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  CloudEntry info;
  if (!needsUpload_ || !engine || !engine->GetFileInfo(mirrorPath_, info)) return true;
  endState = info.state == kEntryError ? 4 : 3;
  return info.state == kEntrySynced || info.state == kEntryError || info.state == kEntryNotDownloaded;
}

bool CBackupDesktopSingleFileTaskItem::Prepare() {
  // The length test guards the subtraction: on a shorter path size() - 4 would wrap around and
  // substr would throw.
  const std::wstring ext = localPath_.size() >= 4 ? localPath_.substr(localPath_.size() - 4) : L"";
  if (CString(ext.c_str()).CompareNoCase(L".lnk") == 0) return false;
  return CBackupSingleFileTaskItem::Prepare();
}

bool CBackup3rdSaveSingleFileTaskItem::Prepare() {
  if (!Command()) return false;
  needsUpload_ = !CheckUploadNeeded();
  if (!needsUpload_) {
    const std::shared_ptr<CBackupCommandBase> command = Command();
    if (auto* save = dynamic_cast<CBackupCommand3rdSave*>(command.get())) save->PostFileSaved(localPath_);
  }
  return needsUpload_;
}

// ---- folder ----

void CBackupFolderTaskItem::SetPaths(const std::wstring& localFolder, const std::wstring& cloudFolder) {
  localFolder_ = localFolder;
  cloudFolder_ = cloudFolder;
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  mirrorFolder_ = MirrorOf(engine ? engine->GetDiskRoot() : L"", cloudFolder_);
}

bool CBackupFolderTaskItem::Start(const WeakCommand& command) {
  const std::shared_ptr<CBackupCommandBase> c = command.lock();
  if (!c) return false;
  if (localFolder_.empty()) localFolder_ = c->GetParam(kParamLocal);
  if (cloudFolder_.empty()) cloudFolder_ = c->GetParam(kParamCloud);
  SetPaths(localFolder_, cloudFolder_);
  return CBackupTaskItemBase::Start(command);
}

bool CBackupFolderTaskItem::CollectPaths(int kind, std::vector<std::wstring>& out) {
  (void)out;
  return kind >= 0 && kind <= 2;
}

bool CBackupFolderTaskItem::Prepare() {
  if (!Command()) return false;
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  if (!engine) return false;
  root_ = BackupFileRecord{};
  root_.isFolder = true;
  root_.name = L"/";
  // An exception leaving the thread function would end the process, so a failed scan becomes an
  // ordinary false.
  try {
    ScanLocalFolder(root_.children, localFolder_, this);
  } catch (...) {
    return false;
  }
  const uint64_t limit = engine->MaxUploadSize();
  ResolveConflictPath(*engine, mirrorFolder_, localFolder_, true);
  CompareWithCloud(root_.children, L"/", limit);
  return !root_.children.empty();
}

bool CBackupFolderTaskItem::Submit() {
  for (BackupFileRecord& child : root_.children) {
    if (StopSignalled()) break;
    SubmitRecord(child, mirrorFolder_, localFolder_);
  }
  // The tree is used up by one Submit; a second call would offer nothing until Prepare scans
  // again.
  root_.children.clear();
  return true;
}

bool CBackupFolderTaskItem::IsDone(int& endState) {
  const std::shared_ptr<IBackupEngine> engine = TheEngine();
  CloudEntry info;
  // The target as planned: a level renamed for a clash is polled under its new name.
  if (!engine || !engine->GetFileInfo(mirrorFolder_, info)) return false;
  endState = info.state == kEntryError ? 4 : 3;
  const bool settled =
      info.state == kEntrySynced || info.state == kEntryError || info.state == kEntryNotDownloaded;
  // The target folder's entry stands for the whole tree, and even when it is settled the polling
  // goes on while the engine is downloading.
  return settled && !engine->IsDownloading();
}

}  // namespace backup
