/*
 * Downloads one cloud file block by block and reuses bytes already on disk where it can. Start
 * sends an info request, and OnCommand routes each reply to the next step: the info reply may end
 * the task early through a local copy, the meta reply lists the blocks, and block replies fill a
 * temp file at their offsets. state_ guards these steps, and blocks_ holds one entry per block,
 * whose found flag means its bytes are in the temp file. When no block is left, the temp file is
 * moved onto the target path, so the target is not written to while blocks arrive. Every end
 * reached from a reply goes through FinishDownload.
 */
#include "transfer/block_download.h"

#include <zlib.h>

#include <memory>

#include "engine/block_transfer.h"
#include "engine/file_system.h"
#include "engine/hash.h"
#include "engine/sync_log.h"
#include "foundation/file_util.h"
#include "foundation/sync_file.h"
#include "request/cmd_context.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "request/transfer_requests.h"
#include "transfer/block_registry.h"
#include "transfer/out_upload.h"
#include "win/error.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

namespace {

constexpr uint32_t kBlock = engine::kBlockSize;

// True only for an existing non-directory whose size matches exactly. When the file exists with
// another size, out is still filled although the result is false, so callers must test the result
// before using it.
bool FileOfSize(const std::wstring& path, uint64_t size, FileInfo* out = nullptr) {
  FileInfo info{};
  if (!engine::GetFileInfo(path, info) || info.isDirectory) return false;
  if (out) *out = info;
  return info.size == size;
}

// Any kind other than group or safe box, an ordinary sync transfer included, maps to "cloud".
const wchar_t* AppIdOf(int kind) {
  return kind == kTransferGroup ? L"group" : kind == kTransferSafeBox ? L"safebox" : L"cloud";
}

// The null argument leaves the last access time as it is. The handle must have been opened with
// write access.
void SetHandleTimes(HANDLE file, uint32_t ctime, uint32_t mtime) {
  const FILETIME create = win::UnixSecondsToFileTime(ctime);
  const FILETIME write = win::UnixSecondsToFileTime(mtime);
  SetFileTime(file, &create, nullptr, &write);
}

}  // namespace

CSyncDownloadFile::CSyncDownloadFile(ITransferHost& host, uint32_t ownerThread, const CloudNode& item, int kind)
    : CSyncFile(host, ownerThread, item, 1, kind) {}

// The handle is closed first because the temp file is opened without delete sharing, and Windows
// would refuse to remove it while open. Without discardTemp_ the temp file stays on disk, which
// lets a later task for the same content resume from it.
CSyncDownloadFile::~CSyncDownloadFile() {
  CloseFile();
  if (discardTemp_ && !tempPath_.empty()) engine::RemoveFile(tempPath_);
  if (!localCopy_.tempPath.empty() && engine::PathExists(localCopy_.tempPath)) engine::RemoveFile(localCopy_.tempPath);
}

// Upper bound on block requests in flight for one file. The limits are exclusive: a speed setting
// of 6000 gives 10, 5000 gives 5, and 800 gives 5 with three running downloads but 2 with four.
int CSyncDownloadFile::BlockLimit(int speedKb, int running) {
  if (speedKb > 5000) return 10;
  if (speedKb > 1000) return 5;
  return running > 3 ? 2 : 5;
}

// Limits progress reports to one per 100 ms. A true result also restarts the interval, so call it
// only when the report will really be made. The unsigned subtraction stays correct when the tick
// counter wraps to zero.
bool CSyncDownloadFile::ProgressDue() {
  const uint32_t now = GetTickCount();
  if (now - lastProgress_ < 100) return false;
  lastProgress_ = now;
  return true;
}

// Turns a Windows error code into the task's error type. A full-disk error for a file of 4 GiB
// (4294967296 bytes) or more on a volume that is not NTFS is reported as the file size limit; a 1
// GiB file on the same volume is reported as disk full.
int CSyncDownloadFile::WriteErrorType(int systemError) {
  if (systemError != ERROR_DISK_FULL) return kErrDiskWrite;
  const bool fat32Limit = item_.size >= (uint64_t(4) << 30) && host_.VolumeFsName(localPath_) != L"NTFS";
  return fat32Limit ? kErrFat32Limit : kErrDiskFull;
}

// Returns 0 when the info request was sent and replies will drive the rest, 1 when the task is
// already complete because the file is empty, and 2 when creating that empty file failed.
int CSyncDownloadFile::Start() {
  item_.started = 1;
  item_.startTick = GetTickCount();
  inSyncFolder_ = host_.IsSyncPath(localPath_) ? 1 : 0;
  // Group and safe box transfers begin past kDownloadInfoSent, so they skip both the empty-file
  // shortcut below and the search for a copy source in LocalCopy.
  if (kind_ == kTransferGroup || kind_ == kTransferSafeBox) state_ = kDownloadToFetch;
  if (state_ == kDownloadNew) state_ = kDownloadInfoSent;
  if (state_ == kDownloadInfoSent && item_.size == 0) return CreateEmptyFile() == 0 ? 1 : 2;
  RequestInfo();
  return 0;
}

// Returns 0 or a nonzero Windows error code. The failure is already reported to the host here, so
// callers only have to finish the task with the matching type.
int CSyncDownloadFile::CreateEmptyFile() {
  engine::WriteSyncLog(0, L"[download][%u] file zero %s\r\n", LogId(), item_.serverPath);
  engine::CreateDirectoryTree(localPath_, false);
  HANDLE file = ::CreateFileForWrite(CString(localPath_.c_str()));
  if (file == INVALID_HANDLE_VALUE) {
    int error = static_cast<int>(GetLastError());
    // Zero would read as success to the callers, so a failure without a code becomes 5, access
    // denied.
    if (error == 0) error = 5;
    lastError_ = error;
    host_.HandleSyncError(WriteErrorType(error), error, localPath_);
    return error;
  }
  SetHandleTimes(file, item_.ctime, item_.mtime);
  CloseHandle(file);
  return 0;
}

void CSyncDownloadFile::RequestInfo() {
  CmdMgr& mgr = host_.Commands();
  uint32_t sequence = 0;
  if (kind_ == kTransferGroup) {
    sequence = ReqGroupDownloadInfo(mgr, item_.serverPath, groupId_, groupAddress_);
    engine::WriteSyncLog(0, L"[download][%u] Req Info gid %s, %s, filesize %u\r\n", LogId(), groupId_,
                         item_.serverPath, static_cast<uint32_t>(item_.size));
  } else {
    sequence = kind_ == kTransferSafeBox
                   ? ReqSafeBoxDownloadInfo(mgr, item_.serverPath, item_.nid, groupAddress_, SafeKey())
                   : ReqDownloadInfo(mgr, item_.serverPath);
    engine::WriteSyncLog(0, L"[download][%u] Req  Info %s, filesize %u\r\n", LogId(), item_.serverPath,
                         static_cast<uint32_t>(item_.size));
  }
  AddCommand(sequence);
}

void CSyncDownloadFile::OnCommand(CmdContext& context) {
  ParseExtendedReply(host_.Commands(), context);
  // An ended task only waits to be dropped: the replies of its other requests change nothing.
  if (HasEnded()) return;
  // The info requests of all three kinds share one handler, since they lead to the same reply
  // type.
  switch (context.command) {
    case kCmdDownloadInfo:
    case kCmdGroupDownloadInfo:
    case kCmdSafeBoxDownloadInfo:
      OnInfo(context);
      break;
    case kCmdMetaInfo:
      OnMeta(context);
      break;
    case kCmdDownloadBlock:
      UpdateProgress();
      OnBlock(context);
      break;
    default:
      engine::WriteSyncLog(0, L"[download][%u] unknow cmd:%d\r\n", LogId(), context.command);
      break;
  }
}

void CSyncDownloadFile::OnInfo(CmdContext& context) {
  // Takes ownership of the parsed reply; it is freed when this method returns, so whatever is
  // needed later is copied into members.
  std::unique_ptr<ReplyRecord> record = std::move(context.reply);
  // The cast gives null both for a missing reply and for one of another type. Either becomes a
  // protocol error below, even though the request itself reported success.
  auto* reply = dynamic_cast<DownloadInfoReply*>(record.get());
  if (context.errorType != kErrOk || !reply) {
    const int type = context.errorType != kErrOk ? context.errorType : kErrServerProtocol;
    const int code = context.errorType != kErrOk ? context.errorCode : kCodeNoValidReply;
    engine::WriteSyncLog(0, L"[download][%u] Resp Info error:%d, errmsg:%s\r\n", LogId(), code,
                         context.errorMessage);
    FinishDownload(type, code, context.errorMessage);
    return;
  }
  // A valid reply without a server path means the file no longer exists in the cloud.
  if (reply->node.serverPath.empty()) {
    engine::WriteSyncLog(0, L"[download][%u] Resp Info. not exist\r\n", LogId());
    FinishDownload(kErrLogic, kCodeNotFound, L"");
    return;
  }
  engine::WriteSyncLog(0, L"[download][%u] Resp Info. @ %s, nid %s\r\n", LogId(), reply->hosts.http, reply->nid);
  // Must be set before LocalCopy, which compares local files with this hash and builds temp file
  // names from it.
  item_.hash = reply->node.hash;
  const int copied = LocalCopy();
  if (copied == 1) {
    FinishDownload(kErrOk, 0, L"");
    return;
  }
  if (copied == 2) {
    // Ended without a download: a failure that was reported to the engine stays a failure.
    if (lastError_ != 0)
      FinishDownload(WriteErrorType(lastError_), lastError_, L"");
    else
      FinishDownload(kErrOk, 0, L"");
    return;
  }
  // The cloud file changed after the task was queued. The size, times and version are taken over
  // because the final size check and the file times in MoveIntoPlace use them.
  if (reply->node.ver != item_.ver) {
    item_.ver = reply->node.ver;
    item_.mtime = reply->node.mtime;
    item_.ctime = reply->node.ctime;
    item_.size = reply->node.size;
    engine::WriteSyncLog(0, L"[download][%u] info changed!\r\n", LogId());
  }
  // The hosts, nid and dt feed the meta request, and the hosts serve the block requests too.
  // compressed_ must describe the same setting when a block is requested and when it is decoded.
  SetTransferHosts(reply->hosts);
  nid_ = reply->nid;
  compressed_ = reply->compress;
  dt_ = reply->dt;
  if (reply->node.size == 0) {
    // LocalCopy may already have opened a temp file. An empty file needs none, so the destructor
    // is told to delete it.
    discardTemp_ = 1;
    const int error = CreateEmptyFile();
    if (error == 0)
      FinishDownload(kErrOk, 0, L"");
    else
      FinishDownload(WriteErrorType(error), error, L"");
    return;
  }
  // These kinds skipped the source search, so the target itself is checked here: the same size and
  // the same modification time in whole seconds count as up to date, without hashing.
  if (kind_ == kTransferGroup || kind_ == kTransferSafeBox) {
    FileInfo info{};
    if (FileOfSize(localPath_, reply->node.size, &info) &&
        static_cast<uint32_t>(info.lastWriteTime) == reply->node.mtime) {
      discardTemp_ = 1;
      FinishDownload(kErrOk, 0, L"");
      return;
    }
  }
  RequestMeta();
}

// Tries to get the content without the network. Returns 0 to go on downloading with the temp file
// open, 1 when the target already holds the content, and 2 when the task has to end, either on an
// error kept in lastError_ or on a cancel.
int CSyncDownloadFile::LocalCopy() {
  if (state_ == kDownloadInfoSent && localCopy_.source.empty()) {
    std::wstring source;
    if (CopyCache* copies = host_.Copies()) source = copies->Find(item_.serverPath, item_.mtime, item_.ctime, item_.size);
    // The target cannot serve as its own source.
    if (source == localPath_) source.clear();
    // For a target outside the sync folder, the synced copy of the same cloud file will do if its
    // size and modification time match the item.
    if (source.empty() && !inSyncFolder_) {
      const std::wstring synced = host_.SyncLocalPath(item_.serverPath);
      FileInfo info{};
      if (!synced.empty() && FileOfSize(synced, item_.size, &info) &&
          engine::SameFileTime(static_cast<uint32_t>(info.lastWriteTime), item_.mtime, true))
        source = synced;
    }
    // Last resort, asked only when the copy cache and the sync folder gave nothing.
    if (source.empty()) source = host_.FindLocalCopy(item_);
    if (!source.empty()) {
      host_.CacheUpdate(localPath_, item_, 5);
      localCopy_.source = source;
      localCopy_.destination = localPath_;
      localCopy_.item = item_;
      // Into the sync folder the copy is made in the cache's files folder, as a fetched file
      // is: the folder monitor then sees only its move into place, the download of the
      // journaled version. A copy made beside the target would be a new file of the user's
      // and a rename to the target, to be uploaded again, whatever the cloud did meanwhile.
      const std::wstring files = inSyncFolder_ ? host_.FilesDir() : std::wstring();
      localCopy_.tempPath = files.empty()
                                ? localPath_ + L".pellorcopy"
                                : CacheTransferFile(files, std::to_wstring(LogId()), item_.hash, L".pellorcopy");
      state_ = kDownloadCopying;
    } else {
      state_ = kDownloadToFetch;
    }
  }
  if (state_ == kDownloadCopying) {
    const int result = host_.CopyLocalFile(localCopy_.source, localCopy_.destination, localCopy_.item,
                                           localCopy_.tempPath);
    if (result == 1) {
      engine::WriteSyncLog(0, L"[LocalCopy] %s -> %s\r\n", localCopy_.source, item_.serverPath);
      return 1;
    }
    // Result 2 blames the source: it is dropped from the copy cache and the task falls back to
    // downloading. Any other failure concerns the destination and ends the task.
    if (result == 2) {
      if (CopyCache* copies = host_.Copies()) copies->Remove(item_.serverPath);
      host_.CacheProgress(item_, 0, 5);
      engine::WriteSyncLog(0, L"[LocalCopy] src failed %s -> %s\r\n", localCopy_.source, item_.serverPath);
      state_ = kDownloadToFetch;
    } else {
      host_.CacheProgress(item_, 0, 5);
      lastError_ = static_cast<int>(GetLastError());
      if (lastError_ == 0) lastError_ = 5;
      host_.HandleSyncError(WriteErrorType(lastError_), lastError_, localPath_);
      engine::WriteSyncLog(0, L"[LocalCopy] dst failed %s -> %s\r\n", localCopy_.source, item_.serverPath);
      return 2;
    }
  }
  // A file of the right size already at the target may be the wanted one, so it is hashed. On a
  // match only its modification time is corrected and no block is fetched. An empty hash, from a
  // failed or stopped read, never counts as a match.
  if (!inSyncFolder_ && item_.size != 0 && FileOfSize(localPath_, item_.size)) {
    const std::wstring hash = HashLocalFile(localPath_);
    if (!hash.empty() && hash == item_.hash) {
      engine::WriteSyncLog(0, L"[download][%u] hash same out %s\r\n", LogId(), localPath_);
      engine::SetFileTimes(localPath_, 0, item_.mtime);
      LearnCopy();
      return 1;
    }
    // Hashing also stops early on a cancel, so a differing hash may only mean an unfinished scan.
    // This exit records no error of its own.
    if (host_.IsDownloadCancelled(localPath_)) return 2;
    engine::WriteSyncLog(0, L"[download][%u] hash diff out %s\r\n", LogId(), localPath_);
  }
  if (state_ == kDownloadToFetch) {
    // The state moves on before the temp file is prepared, so this step is entered once per task.
    state_ = kDownloadTempReady;
    if (!PrepareTmpFile()) {
      lastError_ = static_cast<int>(GetLastError());
      if (lastError_ == 0) lastError_ = 5;
      host_.HandleSyncError(WriteErrorType(lastError_), lastError_, localPath_);
      return 2;
    }
  }
  return 0;
}

// Hashes a whole file and returns an empty string if it can't be opened. blocks_ is borrowed
// meanwhile as a progress list, with each hashed piece entered as a found block, so this must run
// before OnMeta stores the real list.
std::wstring CSyncDownloadFile::HashLocalFile(const std::wstring& path) {
  HANDLE file = ::OpenFileForRead(CString(path.c_str()));
  if (file == INVALID_HANDLE_VALUE) return std::wstring();
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  LetTheWorkerDriveWhileHashing(static_cast<uint64_t>(size.QuadPart));
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
  blocks_.clear();
  engine::ScanHooks hooks;
  hooks.stop = [&] { return host_.IsStopEvent() || host_.IsDownloadCancelled(localPath_); };
  hooks.piece = [&](const engine::BlockPiece& piece, const unsigned char*) {
    // Shown as progress while the file is hashed.
    BlockInfo block;
    block.index = static_cast<int32_t>(piece.index);
    block.bhash = piece.hash;
    block.bsize = static_cast<int32_t>(piece.size);
    block.boffset = piece.offset;
    block.found = 1;
    blocks_.push_back(block);
    if (ProgressDue()) {
      UpdateProgress();
      host_.NotifyTaskInfo(this);
    }
  };
  const std::wstring hash = engine::HashBlocks(file, static_cast<uint64_t>(size.QuadPart), buffer.get(), hooks);
  CloseHandle(file);
  // OnMeta appends to blocks_, so leftover entries would be mixed with the blocks of the download.
  blocks_.clear();
  return hash;
}

// Opens the temp file in file_ and keeps the content of an existing one, which ResumeFile then
// checks block by block. In the sync folder the name depends on the server path and the hash, so
// the same content finds its earlier part while a changed hash does not count on old bytes.
bool CSyncDownloadFile::PrepareTmpFile() {
  if (inSyncFolder_) {
    tempPath_ = DownloadPartFile(host_.FilesDir(), item_.serverPath, item_.hash);
  } else {
    tempPath_ = localPath_ + L".pellortmp";
  }
  CloseFile();
  if (engine::PathExists(tempPath_)) {
    // A read-only attribute would make the open for writing fail.
    SetFileAttributesW(tempPath_.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = engine::CreateFileLongPath(tempPath_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      file_ = file;
      return true;
    }
    // An existing part that can't be opened is removed and replaced by a new file; its blocks are
    // then fetched again.
    engine::RemoveFile(tempPath_);
  }
  if (!engine::CreateDirectoryTree(tempPath_, false)) {
    engine::WriteSyncLog(0, L"[download][%u] PrepareTmpFile: %s dir err:%d\r\n", LogId(), tempPath_,
                         static_cast<int>(GetLastError()));
    return false;
  }
  HANDLE file = engine::CreateFileLongPath(tempPath_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                           CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE && inSyncFolder_) {
    const DWORD error = GetLastError();
    // 206 is a name that is too long, 3 a path not found and 123 an invalid name. In these cases a
    // name built from a fresh sequence number and the hash replaces the one derived from the
    // server path. Other errors, such as access denied, are not retried.
    if (error == 206 || error == 3 || error == 123) {
      tempPath_ = CacheTransferFile(host_.FilesDir(), std::to_wstring(host_.Commands().NextSeq()), item_.hash, L".tmp");
      file = engine::CreateFileLongPath(tempPath_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, 0, nullptr);
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    engine::WriteSyncLog(0, L"[download][%u] PrepareTmpFile: %s createfile err:%d\r\n", LogId(), tempPath_,
                         static_cast<int>(GetLastError()));
    return false;
  }
  file_ = file;
  return true;
}

void CSyncDownloadFile::RequestMeta() {
  AddCommand(ReqMetaInfo(host_.Commands(), item_.hash, nid_, dt_, currentHost_, hostList_));
  state_ = kDownloadMetaSent;
  engine::WriteSyncLog(0, L"[download][%u] Req  Meta %s\r\n", LogId(), item_.hash);
}

void CSyncDownloadFile::OnMeta(CmdContext& context) {
  std::unique_ptr<ReplyRecord> record = std::move(context.reply);
  auto* reply = dynamic_cast<MetaInfoReply*>(record.get());
  if (context.errorType != kErrOk || !reply) {
    const int type = context.errorType != kErrOk ? context.errorType : kErrServerProtocol;
    const int code = context.errorType != kErrOk ? context.errorCode : kCodeNoValidReply;
    engine::WriteSyncLog(0, L"[download][%u] Resp Meta error:%d, errmsg:%s\r\n", LogId(), code,
                         context.errorMessage);
    FinishDownload(type, code, context.errorMessage);
    return;
  }
  engine::WriteSyncLog(0, L"[download][%u] Resp Meta, BlockCount:%d\r\n", LogId(),
                       static_cast<int>(reply->blocks.size()));
  for (BlockInfo block : reply->blocks) {
    // The meta reply marks every block as listed; here the flag means "done".
    block.found = 0;
    blocks_.push_back(std::move(block));
  }
  // Has to run between filling blocks_ and the first RequestBlocks: it needs the list to compare
  // with, and blocks it marks as found are not requested.
  ResumeFile();
  state_ = kDownloadBlocks;
  RequestBlocks();
}

// Two passes: first the temp file, for blocks left by an earlier attempt, then the present file in
// the sync folder, whose unchanged blocks are copied into the temp file. After a small edit of a
// large file, only the changed blocks remain to be downloaded.
void CSyncDownloadFile::ResumeFile() {
  if (file_ && file_ != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER zero{};
    SetFilePointerEx(file_, zero, nullptr, FILE_BEGIN);
    Resume(file_, 0);
  }
  if (inSyncFolder_ && engine::PathExists(localPath_)) {
    engine::WriteSyncLog(0, L"[download][%u] ResumeFile from cache %s\r\n", LogId(), localPath_);
    // The wide sharing lets other programs keep writing, renaming or deleting the user's file
    // while it is scanned.
    HANDLE file = engine::CreateFileLongPath(localPath_, GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      Resume(file, 1);
      CloseHandle(file);
    }
  }
}

// Scans a file and marks the blocks it already holds. With copy 0 the file is the temp file itself
// and only flags change; with copy 1 matching bytes are also written to the temp file. A block
// counts only at the same index with the same hash and size, so content shifted by an insertion is
// not found here.
void CSyncDownloadFile::Resume(HANDLE file, int copy) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart == 0) return;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
  BlockSourceRegistry* registry = host_.BlockSources();
  int count = 0;
  uint32_t index = 0;
  engine::ScanHooks hooks;
  hooks.stop = [&] { return host_.IsStopEvent() || host_.IsDownloadCancelled(localPath_); };
  hooks.piece = [&](const engine::BlockPiece& piece, const unsigned char* bytes) {
    index = piece.index;
    for (BlockInfo& b : blocks_) {
      if (b.index != static_cast<int32_t>(piece.index) || b.found != 0 || b.bhash != piece.hash ||
          b.bsize != static_cast<int32_t>(piece.size))
        continue;
      // On a failed write the flag stays 0, and the block is downloaded like a missing one.
      if (copy == 1 && engine::WriteFileAt(file_, b.boffset, bytes, piece.size) != 0) break;
      b.found = 1;
      ++count;
      // The registry takes the offset as two 32-bit halves: 0x100400000 is passed as low
      // 0x00400000 and high 1.
      if (registry)
        registry->Register(piece.hash, static_cast<uint32_t>(b.bsize), static_cast<uint32_t>(b.boffset),
                           static_cast<uint32_t>(b.boffset >> 32), localPath_, tempPath_);
      break;
    }
    if (ProgressDue()) {
      UpdateProgress();
      host_.NotifyTaskInfo(this);
    }
  };
  bool stopped = false;
  engine::ScanBlocks(file, buffer.get(), hooks, &stopped);
  if (stopped) CloseFile();
  // Added up, because ResumeFile may call this twice.
  resumed_ += count;
  engine::WriteSyncLog(0, L"[download][%u] Total Resume block[%d/%d] [index:%d][filesize:%I64d]\r\n", LogId(), count,
                       static_cast<int>(blocks_.size()), static_cast<int>(index), static_cast<long long>(size.QuadPart));
}

// Keeps the request window full; called after the meta reply and again after each stored block.
// Blocks found locally take no slot, so a single call can copy many of them before it reaches the
// limit or runs out of blocks.
void CSyncDownloadFile::RequestBlocks() {
  for (;;) {
    if (state_ != kDownloadBlocks) return;
    if (CountBlocksInFlight() >= BlockLimit(LibraryInt("speed_down"), host_.RunningDownloadCount())) return;
    BlockInfo* block = NextBlockToSend();
    if (!block) {
      // Nothing left to send does not mean finished, as requests may still be in flight. Their
      // replies call this method again, and the one that completes the last block triggers the
      // move.
      if (AllBlocksDone()) {
        const int result = MoveIntoPlace();
        if (result == 0) {
          engine::WriteSyncLog(0, L"[download][%u] success %s\r\n", LogId(), item_.serverPath);
          FinishDownload(kErrOk, 0, L"");
        } else {
          engine::WriteSyncLog(0, L"[download][%u] error %d: %s\r\n", LogId(), result, item_.serverPath);
          FinishDownload(result, 0, L"");
        }
      }
      return;
    }
    std::wstring source;
    uint64_t offset = 0;
    BlockSourceRegistry* registry = host_.BlockSources();
    // Only full-size blocks are looked up in the registry. A shorter one, typically the tail of
    // the file, is requested from the server.
    if (block->bsize == static_cast<int32_t>(kBlock) && registry && registry->Find(block->bhash, source, offset)) {
      if (CopyLocalBlock(source, offset, *block)) {
        engine::WriteSyncLog(engine::kLogBlock, L"[download][%u] block:%s local exist, hash ok\r\n", LogId(),
                             block->bhash);
        localBlockBytes_ += static_cast<uint64_t>(block->bsize);
      } else {
        engine::WriteSyncLog(0, L"[download][%u] Use local exist block Err:%s\r\n", LogId(), L"");
        RequestBlock(*block);
      }
      host_.NotifyTaskInfo(this);
    } else {
      RequestBlock(*block);
    }
  }
}

// Copies a block from a file where the registry last saw it. Returns false without touching the
// temp file if the bytes can't be read in full or no longer match the hash, and the caller then
// requests the block instead.
bool CSyncDownloadFile::CopyLocalBlock(const std::wstring& source, uint64_t offset, const BlockInfo& block) {
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
  const DWORD want = static_cast<DWORD>(block.bsize);
  DWORD got = 0;
  // The source may be this task's own temp file, when the same content occurs twice in the file.
  // It is read through the handle that is already open.
  if (source == tempPath_) {
    if (!file_) return false;
    if (!ReadFileAt(file_, static_cast<int64_t>(offset), buffer.get(), want, got) || got != want) return false;
  } else {
    HANDLE file = ::OpenFileForRead(CString(source.c_str()));
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = ReadFileAt(file, static_cast<int64_t>(offset), buffer.get(), want, got) && got == want;
    CloseHandle(file);
    if (!ok) return false;
  }
  // The source may have changed since it was registered, so its bytes are hashed again before they
  // are written.
  if (engine::HashBuffer(buffer.get(), got, engine::kHashSha1) != block.bhash) return false;
  if (engine::WriteFileAt(file_, block.boffset, buffer.get(), got) != 0) return false;
  return MarkBlockDoneByHash(block.bhash, 1);
}

void CSyncDownloadFile::RequestBlock(const BlockInfo& block) {
  uint32_t taskId = 0;
  const uint32_t sequence =
      ReqDownloadBlock(host_.Commands(), item_.serverPath, block.bhash, block.dt, static_cast<uint32_t>(block.bsize),
                       AppIdOf(kind_), currentHost_, hostList_, compressed_ != 0, &taskId);
  AddCommand(sequence);
  httpTasks_.push_back(taskId);
  // Ties the sequence number to the hash and index; OnBlock uses it to find which block a reply
  // belongs to.
  RegisterBlockRequest(block.bhash, block.index, sequence);
  ++blocksRequested_;
  engine::WriteSyncLog(engine::kLogBlock, L"[download][%u] block req hash:%s, index:%u\r\n", LogId(), block.bhash,
                       static_cast<uint32_t>(block.index));
}

void CSyncDownloadFile::OnBlock(CmdContext& context) {
  BlockRequest* request = FindBlockRequestById(context.sequence);
  // A reply whose request is no longer registered is ignored.
  if (!request) return;
  // Copied before the request is removed, since the pointer must not be used after that.
  const std::wstring hash = request->hash;
  const int index = request->index;
  RemoveBlockRequest(hash);
  int type = context.errorType;
  if (type == kErrOk) {
    // The block that was asked for: blocks of equal content are told apart by their index.
    BlockInfo* block = nullptr;
    for (BlockInfo& b : blocks_)
      if (b.bhash == hash && b.index == index) block = &b;
    if (!block) block = FindBlockByHash(hash);
    if (!block) return;
    const BlockInfo copy = *block;
    // The result is 0, kErrServerData for content that fails its hash, or the Windows error of the
    // failed write.
    const int result = DecodeBlock(context, copy);
    context.errorCode = result;
    if (result == 0) {
      type = kErrOk;
    } else if (result == kErrServerData) {
      type = kErrServerData;
    } else {
      type = WriteErrorType(result);
    }
    if (type == kErrOk) {
      engine::WriteSyncLog(engine::kLogBlock, L"[download][%u] block ok, hash:%s \r\n", LogId(), hash);
      // Registered only after the bytes are in the temp file, because other lookups may read them
      // from there at once. Both paths are given, as the content later moves from the temp path to
      // the local path.
      if (kind_ == kTransferSync)
        if (BlockSourceRegistry* registry = host_.BlockSources())
          registry->Register(hash, static_cast<uint32_t>(copy.bsize), static_cast<uint32_t>(copy.boffset),
                             static_cast<uint32_t>(copy.boffset >> 32), localPath_, tempPath_);
      // The finished request freed a slot, so the next block is sent, or the file is completed if
      // this was the last one.
      RequestBlocks();
      return;
    }
    if (type == kErrServerData) {
      engine::WriteSyncLog(0, L"[download][%u] block hash error:%s\r\n", LogId(), hash);
      // One block with wrong content ends the whole download; it is not requested again by this
      // task.
      FinishDownload(kErrServerData, 0, L"");
      return;
    }
  }
  engine::WriteSyncLog(0, L"[download][%u] block %s\r\n", LogId(), context.GetResultText());
  FinishDownload(type, context.errorCode, context.errorMessage);
}

// Decrypts and inflates as configured, checks the hash and writes the block at its own offset.
// Only then is it marked as found, so a failed write leaves it undone.
int CSyncDownloadFile::DecodeBlock(CmdContext& context, const BlockInfo& block) {
  const HttpTaskResult& r = context.result;
  // Work buffers of the decoding, kept for the next block (the engine thread decodes one
  // block at a time).
  thread_local engine::BlockScratch scratch;
  engine::BlockCoding coding;
  CmdMgr& mgr = host_.Commands();
  coding.encrypted = mgr.Env().transEncrypt != 0;
  if (coding.encrypted) {
    const LoginValues login = mgr.Env().Login();
    coding.key = login.transKey;
    coding.iv = login.transIv;
  }
  coding.compressed = compressed_ != 0;
  const engine::DecodedBlock decoded =
      engine::DecodeBlock(coding, reinterpret_cast<const unsigned char*>(r.body), r.bodyLength,
                          static_cast<uint32_t>(block.bsize), block.bhash, scratch);
  if (decoded.decryptResult < 0)
    engine::WriteSyncLog(0, L"[download][%u] block err, http_size=%d, decrypt err (%d)\r\n", LogId(),
                         static_cast<int>(r.bodyLength), decoded.decryptResult);
  if (decoded.inflateResult != 0)
    engine::WriteSyncLog(0, L"[download][%u] uncompress err:%d, ori_data_len=%d, bsize=%d\r\n", LogId(),
                         decoded.inflateResult, static_cast<int>(decoded.receivedLength), block.bsize);
  if (decoded.receivedLength < static_cast<uint32_t>(block.bsize))
    engine::WriteSyncLog(0, L"[download][%u] block ok, decrypt err, http_size=%d, block_size=%d\r\n", LogId(),
                         static_cast<int>(decoded.receivedLength), block.bsize);
  // The hash decides. The decrypt, inflate and length problems above are only logged, and the data
  // is rejected here if it does not match.
  if (!decoded.hashOk) return kErrServerData;
  const DWORD written = engine::WriteFileAt(file_, block.boffset, decoded.data, decoded.length);
  if (written == 0) {
    // Index and hash must both match: a block with equal content at another offset has not been
    // written yet.
    for (BlockInfo& b : blocks_)
      if (b.index == block.index && b.bhash == block.bhash) b.found = 1;
  }
  return static_cast<int>(written);
}

// Returns 0 or an error type for FinishDownload. The times are set through the handle before it is
// closed, after the last write, since a later write would change the modification time again. The
// close has to precede the move because the handle does not share delete access.
int CSyncDownloadFile::MoveIntoPlace() {
  if (file_) SetHandleTimes(file_, item_.ctime, item_.mtime);
  CloseFile();
  FileInfo info{};
  // All blocks are done, yet the size is wrong, for example when an older, longer part was
  // resumed. The temp file is deleted so that the next attempt starts from nothing.
  if (!engine::GetFileInfo(tempPath_, info) || info.size != item_.size) {
    engine::RemoveFile(tempPath_);
    return kErrServerData;
  }
  // If the host does not clear the conflict with the existing file, that file is left alone and
  // the temp file stays on disk.
  if (inSyncFolder_ && engine::PathExists(localPath_) && !host_.ResolveDownloadConflict(item_, localPath_))
    return kErrFileUsing;
  engine::CreateDirectoryTree(localPath_, false);
  // A read-only target would block its replacement.
  if (engine::PathExists(localPath_)) SetFileAttributesW(localPath_.c_str(), FILE_ATTRIBUTE_NORMAL);
  engine::MovePolicy policy;
  policy.stop = [this] { return host_.IsStopEvent(); };
  policy.failed = [this](DWORD error) {
    engine::WriteSyncLog(0, L"[download][%u] move to %s error:%d\r\n", LogId(), item_.serverPath,
                         static_cast<int>(error));
    // The retries wait, and a move across devices copies the whole file, in this thread: the
    // library's worker drives the other transfers meanwhile.
    host_.Commands().HandBackFirstLibrary();
  };
  const engine::MoveOutcome moved = engine::MoveIntoPlace(tempPath_, localPath_, policy);
  // Outcomes other than the three named ones, such as a target that stays locked, are reported as
  // a file in use.
  const int result = moved == engine::kMoved         ? 0
                     : moved == engine::kMoveNoFolder ? kErrDiskWrite
                     : moved == engine::kMoveNoSource ? kErrServerData
                                                      : kErrFileUsing;
  // Applied after the move, when the target is the new file; 0 means there are no attributes to
  // set.
  if (result == 0 && item_.attr != 0) engine::SetPathAttributes(localPath_, item_.attr);
  return result;
}

// Records the target as a source for later copies, unless the cache already finds one for this
// version of the file.
void CSyncDownloadFile::LearnCopy() {
  CopyCache* copies = host_.Copies();
  if (copies && copies->Find(item_.serverPath, item_.mtime, item_.ctime, item_.size).empty())
    copies->Add(item_.serverPath, localPath_);
}

// The state changes first, which also makes the loop in RequestBlocks stop. Only successful
// downloads outside the sync folder are remembered as copies.
void CSyncDownloadFile::FinishDownload(int type, int code, const std::wstring& text) {
  state_ = kDownloadFinished;
  if (type == kErrOk && !inSyncFolder_) LearnCopy();
  Finish(type, code, text);
}

}  // namespace skyapi
