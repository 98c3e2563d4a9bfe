// The task base of skysync's transfers and the block download (see transfer_task.h).
#include "sync/transfer/transfer_task.h"

#include <atomic>
#include <memory>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "foundation/sync_file.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "win/error.h"
#include "win/file.h"
#include "win/time.h"

namespace skysync {

namespace {

// Scan and CopyFromDisk read through buffers of exactly this size, so a block handed to
// CopyFromDisk must not be larger. RequestBlocks ensures that by looking up only blocks of the
// full size.
constexpr uint32_t kBlock = engine::kBlockSize;

// Raised before use, so the first task gets number 1. The number tells the tasks apart in the log
// lines.
std::atomic<uint32_t> g_taskNumbers{0};

// The sync folder joined with a server path, in the platform's separators.
std::wstring LocalPathOf(const std::wstring& folder, const std::wstring& serverPath) {
  // Trailing separators of the folder are dropped and one slash is put between the parts. Example:
  // "D:\Sync\" and "\docs\a.txt" give "D:\Sync/docs/a.txt"; separators inside the folder part stay
  // as they are.
  std::wstring path = folder;
  while (!path.empty() && (path.back() == L'/' || path.back() == L'\\')) path.pop_back();
  std::wstring rest = serverPath;
  for (wchar_t& c : rest)
    if (c == L'\\') c = L'/';
  if (rest.empty() || rest.front() != L'/') path += L'/';
  return path + rest;
}

}  // namespace

// ================================================================ the task base

CSyncFile::CSyncFile(ITransferHost& host, const SyncFileRecord& record, int download)
    : host_(host), download_(download), record_(record), number_(++g_taskNumbers) {
  // The progress item's serverPath is overwritten with the local path, while record_ keeps the
  // real server path. Requests must therefore be built from record_, never from progress_.file.
  progress_.file = record;
  progress_.file.serverPath = LocalPathOf(host.SyncFolder(), record.serverPath);
  progress_.extra = 1;
  localPath_ = progress_.file.serverPath;
  startTick_ = GetTickCount();
  // Only a download announces itself here; the constructor sends nothing to the lists for an
  // upload. The host is called while the task is still being built, so it must not use the derived
  // part yet.
  if (download_) host_.RouteTaskUpdate(progress_, kTaskDownloadAdded);
}

// Runs for finished and cancelled tasks alike, so the progress lists hear of every removal. The
// host must outlive its tasks, because it is called here.
CSyncFile::~CSyncFile() {
  CloseFile();
  host_.RouteTaskUpdate(progress_, download_ ? kTaskDownloadRemoved : kTaskUploadRemoved);
}

// Matches against every request id that Send recorded. Info and meta requests are known only
// through this list; block requests are in inFlight_ as well.
bool CSyncFile::OwnsRequest(uint32_t request) const {
  for (uint32_t r : pending_)
    if (r == request) return true;
  return false;
}

// An empty block list counts as done, so a file without blocks goes straight to Finish, where the
// size comparison decides.
bool CSyncFile::AllBlocksDone() const {
  for (const TransferBlock& b : blocks_)
    if (!b.done) return false;
  return true;
}

// Picks the first open block whose digest is not already on its way. If blocks 0 and 3 have the
// same content, 3 is held back while 0 is in flight, and can then be copied from the block cache
// instead of being fetched twice.
TransferBlock* CSyncFile::NextBlockToRequest() {
  for (TransferBlock& b : blocks_) {
    if (b.done) continue;
    bool flying = false;
    for (const InFlightEntry& e : inFlight_)
      if (engine::SameDigest(e.hash, b.hash)) flying = true;
    if (!flying) return &b;
  }
  // Null means either that everything is done or that the open blocks wait for replies;
  // RequestBlocks tells the two apart with AllBlocksDone.
  return nullptr;
}

// Marks one block per call, since the bytes were written at one offset only. It takes the first
// open match, as NextBlockToRequest does, so a later block with the same digest stays open until
// its own bytes are written.
bool CSyncFile::MarkDone(const std::wstring& hash) {
  for (TransferBlock& b : blocks_)
    if (!b.done && engine::SameDigest(b.hash, hash)) {
      b.done = true;
      return true;
    }
  return false;
}

InFlightEntry* CSyncFile::FindInFlight(uint32_t request) {
  for (InFlightEntry& e : inFlight_)
    if (e.request == request) return &e;
  return nullptr;
}

void CSyncFile::AddInFlight(uint32_t request, const std::wstring& hash, uint32_t index) {
  inFlight_.push_back({request, hash, index});
}

void CSyncFile::RemoveInFlight(uint32_t request) {
  for (auto it = inFlight_.begin(); it != inFlight_.end(); ++it)
    if (it->request == request) {
      inFlight_.erase(it);
      return;
    }
}

// Returns 0 or a system error. Without an open temporary file the result is ERROR_INVALID_HANDLE,
// which OnBlockReply reports as kErrDiskWrite.
DWORD CSyncFile::WriteBlock(uint64_t offset, const void* bytes, DWORD length) {
  if (!file_ || file_ == INVALID_HANDLE_VALUE) {
    file_ = nullptr;
    return ERROR_INVALID_HANDLE;
  }
  return engine::WriteFileAt(file_, offset, bytes, length);
}

// The handle is cleared after closing, so Scan, Finish and the destructor can each call this
// without closing it twice.
void CSyncFile::CloseFile() {
  if (file_ && file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = nullptr;
}

// A sequence of 0 means that the request was not sent. It is not recorded, and the caller has to
// end the task.
uint32_t CSyncFile::Send(SendRequest request) {
  const uint32_t sequence = host_.SendCommand(std::move(request));
  if (sequence != 0) pending_.push_back(sequence);
  return sequence;
}

// After false the host has already destroyed this task, so the caller must return at once without
// touching a member.
bool CSyncFile::SendOrEnd(SendRequest request) {
  if (Send(std::move(request)) != 0) return true;
  // No reply would ever come: the task would wait for good.
  ReportEnd(kErrNetwork, 0, L"");
  return false;
}

// Sets the host for the next requests and a comma-separated list of alternatives. Without DnsCross
// the c value chooses the entry: with host "h", first (a "x1", c "p"), second (c "d"), backup "b"
// and backupComma set, the list becomes "x1,h,b,". Another c value adds nothing.
void CSyncFile::TakeHosts(const HostGroup& group, const std::wstring& url1, const std::wstring& url2,
                          bool backupComma) {
  primaryHost_ = currentHost_ = group.host;
  hostList_.clear();
  if (host_.DnsCross()) {
    hostList_ += group.first.a + L",";
    hostList_ += group.second.a + L",";
  } else {
    for (const AddressTriple* address : {&group.first, &group.second}) {
      if (address->c == L"d") hostList_ += primaryHost_ + L",";
      else if (address->c == L"p") hostList_ += address->a + L",";
    }
  }
  if (!group.backup.empty()) hostList_ += backupComma ? group.backup + L"," : group.backup;
  // A group without a host replaces everything built above: url1 becomes the current host and url2
  // the whole list.
  if (group.host.empty()) {
    currentHost_ = url1;
    hostList_ = url2;
  }
}

void CSyncFile::UpdateProgress() {
  int done = 0;
  for (const TransferBlock& b : blocks_) done += b.done ? 1 : 0;
  const int total = static_cast<int>(blocks_.size());
  // The added second keeps the divisions below from dividing by zero in the first second of a
  // task.
  const int elapsed = static_cast<int>((GetTickCount() - startTick_) / 1000) + 1;
  if (finished_) {
    progress_.percent = 100;
    progress_.speed = 512;
  } else if (nothingToSend_) {
    progress_.percent = 100;
  } else if (done == 0 || total == 0) {
    progress_.percent = 0;
    progress_.speed = 0;
  } else if (total == 1) {
    progress_.percent = done * 100;
    // The only block is done here, so its real size gives the speed: 300 KB after 2 full seconds
    // is 300 / 3 = 100.
    progress_.speed = static_cast<int32_t>(blocks_[0].size / 1024) / elapsed;
  } else {
    // Integer arithmetic rounds down: 3 of 8 blocks give 37 percent. After 5 full seconds the
    // speed is 3 * 512 / 6 = 256.
    progress_.percent = done * 100 / total;
    progress_.speed = done * 512 / elapsed;
  }
  engine::WriteSyncLog(engine::kLogSpeed, L"Speed=%d Kb/s,Progress=%d%%, time=%d", progress_.speed,
                       progress_.percent, elapsed);
  host_.RouteTaskUpdate(progress_, download_ ? kTaskDownloadProgress : kTaskUploadProgress);
}

// The single way out of a task. ended_ is set before the host is called, so a nested or second end
// is ignored and OnTransferDone runs once per task.
void CSyncFile::ReportEnd(int32_t type, int32_t code, const std::wstring& message) {
  if (ended_) return;
  ended_ = true;
  // The last progress update must come before OnTransferDone, since no member exists after that
  // call.
  UpdateProgress();
  // The cloud-full code wins over the type the caller passed, so it is reported the same way
  // whichever request met it.
  if (code == kCodeCloudFull) type = kErrCloudFull;
  host_.OnTransferDone(this, type, code, message);  // destroys this task
}

// Also covers a command that succeeded but carries no reply of the expected kind. Its type is
// kErrOk, so passing it on would look like success; it becomes kErrServerProtocol with
// kCodeNoValidReply.
void CSyncFile::ReportReplyError(const SyncCommand& command) {
  const bool failed = command.errorType != kErrOk;
  ReportEnd(failed ? command.errorType : kErrServerProtocol, failed ? command.errorCode : kCodeNoValidReply,
            command.errorMessage);
}

// ================================================================ the download

CSyncDownloadFile::CSyncDownloadFile(ITransferHost& host, const SyncFileRecord& record) : CSyncFile(host, record, 1) {}

CSyncDownloadFile::~CSyncDownloadFile() = default;

// Starts the chain of info request, meta request, resume scan, block requests and Finish, each
// step being started by the one before. RequestInfo comes last because a failed send destroys the
// task.
void CSyncDownloadFile::Start() {
  // A task without a temporary file fails at its first block write.
  PrepareTmpFile();
  engine::WriteSyncLog(0, L"[download][%u] Start Download: %s\r\n", number_, record_.name);
  UpdateProgress();
  RequestInfo();
}

bool CSyncDownloadFile::PrepareTmpFile() {
  std::wstring name = record_.serverPath;
  for (wchar_t& c : name)
    if (c == L'\\' || c == L'/') c = L'_';
  const std::wstring folder = host_.CacheFilesDir();
  // The content hash in the name lets a later task for the same content find the partial file,
  // while other content gets a new one. Example: "/docs/a.txt" with hash H gives
  // "_docs_a.txt_H.tmp".
  tempPath_ = folder + L"/" + name + L"_" + record_.contentHash + L".tmp";
  CloseFile();
  if (engine::PathExists(tempPath_)) {
    // Opened without truncation, because ResumeScan takes the blocks already in it. If the open
    // fails, the code below tries to create the file anew.
    HANDLE file = engine::CreateFileLongPath(tempPath_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      file_ = file;
      return true;
    }
  }
  if (!engine::CreateDirectoryTree(tempPath_, false)) {
    engine::WriteSyncLog(engine::kLogBlock, L"[download][%u] PrepareTmpFile faild", number_);
    return false;
  }
  HANDLE file = engine::CreateFileLongPath(tempPath_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                           CREATE_ALWAYS, 0, nullptr);
  // The error is read directly after the open, before another call can overwrite it. It is also
  // the one logged if the second attempt fails.
  const DWORD first = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (file == INVALID_HANDLE_VALUE && (first == 206 || first == ERROR_PATH_NOT_FOUND)) {
    // A much shorter name is tried when the path itself was refused. It contains the tick count,
    // so a later start will not normally find this file and cannot resume from it.
    tempPath_ = folder + L"/" + std::to_wstring(GetTickCount()) + L"_" + record_.contentHash + L".tmp";
    file = engine::CreateFileLongPath(tempPath_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      0, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    engine::WriteSyncLog(engine::kLogBlock, L"[download][%u] PrepareTmpFile faild, errno=%d", number_,
                         static_cast<int>(first));
    return false;
  }
  file_ = file;
  return true;
}

void CSyncDownloadFile::RequestInfo() {
  state_ = 1;
  if (!SendOrEnd(catalogue::GetDownloadInfo(record_.serverPath))) return;
  engine::WriteSyncLog(0, L"[download][%u] Req  Info %s, filesize %u\r\n", number_, record_.serverPath,
                       static_cast<uint32_t>(record_.size));
}

void CSyncDownloadFile::OnCommand(SyncCommand& command) {
  switch (command.plan().command) {
    case kCmdDownloadInfo: OnInfoReply(command); break;
    case kCmdMetaInfo: OnMetaReply(command); break;
    case kCmdDownloadBlock:
      // Progress goes out before the reply is handled, because handling it can destroy the task.
      // The arriving block is therefore not counted until the next update.
      UpdateProgress();
      OnBlockReply(command);
      break;
    default:
      engine::WriteSyncLog(0, L"[download][%u] unknow cmd:%d\r\n", number_, command.plan().command);
      break;
  }
}

void CSyncDownloadFile::OnInfoReply(SyncCommand& command) {
  auto* reply = dynamic_cast<DownloadInfoRecord*>(command.reply.get());
  if (command.errorType != kErrOk || !reply) {
    engine::WriteSyncLog(0, L"[download][%u] Resp Info error:%d, errmsg:%s\r\n", number_, command.errorCode,
                         command.errorMessage);
    ReportReplyError(command);
    return;
  }
  // A successful reply with an empty path is how a file that no longer exists in the cloud shows
  // up.
  if (reply->file.serverPath.empty()) {
    engine::WriteSyncLog(0, L"[download][%u] Resp Info. not exist\r\n", number_);
    ReportEnd(kErrLogic, kCodeNotFound, L"");
    return;
  }
  engine::WriteSyncLog(0, L"[download][%u] Resp Info. @ %s, nid %s\r\n", number_, reply->group.host, reply->nid);
  // The cloud file changed after the task was queued. The task goes on with the newer version, so
  // the block list, the size check, the file times and the conflict check all refer to what is
  // really fetched. The temporary file keeps its old name; stale blocks in it fail the digest
  // comparison.
  if (reply->file.contentHash != record_.contentHash || reply->file.version != record_.version) {
    record_.contentHash = reply->file.contentHash;
    record_.version = reply->file.version;
    record_.modifyTime = reply->file.modifyTime;
    record_.createTime = reply->file.createTime;
    record_.size = reply->file.size;
    engine::WriteSyncLog(0, L"[download][%u] info changed!\r\n", number_);
  }
  // Hosts, nid_, dt_ and the compression flag must be set before RequestMeta, which sends most of
  // them; the flag is used later for the blocks.
  TakeHosts(reply->group, reply->url1, reply->url2, true);
  nid_ = reply->nid;
  dt_ = reply->dt;
  compress_ = reply->compress != 0;
  RequestMeta();
}

void CSyncDownloadFile::RequestMeta() {
  state_ = 2;
  if (!SendOrEnd(catalogue::GetMetaInfo(record_.contentHash, nid_, dt_, currentHost_, hostList_))) return;
  engine::WriteSyncLog(0, L"[download][%u] Req Meta %s:%s\r\n", number_, record_.contentHash, currentHost_);
}

void CSyncDownloadFile::OnMetaReply(SyncCommand& command) {
  auto* reply = dynamic_cast<BlockListRecord*>(command.reply.get());
  if (command.errorType != kErrOk || !reply) {
    engine::WriteSyncLog(0, L"[download][%u] Resp Meta error:%d, errmsg:%s\r\n", number_, command.errorCode,
                         command.errorMessage);
    ReportReplyError(command);
    return;
  }
  engine::WriteSyncLog(0, L"[download][%u] Resp Meta @%s, BlockCount:%d\r\n", number_, currentHost_,
                       static_cast<int>(reply->blocks.size()));
  for (const BlockInfo& b : reply->blocks) {
    TransferBlock block;
    block.index = static_cast<uint32_t>(b.index);
    block.hash = b.hash;
    block.size = static_cast<uint32_t>(b.size);
    block.offset = static_cast<uint64_t>(b.offset);
    block.dt = b.dt;
    blocks_.push_back(std::move(block));
  }
  // The scan needs the filled block list and must run before the first block request, otherwise
  // blocks already on disk would be fetched again.
  ResumeScan();
  RequestBlocks();
}

// Looks first in the temporary file, then in the file at the target path, whose unchanged blocks
// are copied over. An edit that leaves most blocks in place thus costs only the changed ones.
void CSyncDownloadFile::ResumeScan() {
  if (file_) {
    LARGE_INTEGER zero{};
    SetFilePointerEx(file_, zero, nullptr, FILE_BEGIN);
    resumed_[0] += Scan(file_, false);
  }
  // file_ is tested again because a stopped scan closes it.
  if (file_ && engine::PathExists(localPath_)) {
    HANDLE target = engine::CreateFileLongPath(localPath_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                               FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (target != INVALID_HANDLE_VALUE) {
      resumed_[1] += Scan(target, true);
      CloseHandle(target);
    }
  }
}

// Returns how many blocks this pass newly marked done. An empty file, or one whose size cannot be
// read, gives 0.
int CSyncDownloadFile::Scan(HANDLE file, bool fromTarget) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart == 0) return 0;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
  int count = 0;
  engine::ScanHooks hooks;
  hooks.stop = [this] { return host_.IsStopEvent(); };
  hooks.piece = [&](const engine::BlockPiece& piece, const unsigned char* bytes) {
    for (TransferBlock& b : blocks_) {
      // Index and digest must both match, so content that moved to another block position is not
      // taken here.
      if (b.index != piece.index || b.done || !engine::SameDigest(b.hash, piece.hash)) continue;
      // Bytes from the target have to reach the temporary file before the block counts as done. If
      // the write fails the block stays open and is requested later. Blocks found in the temporary
      // file are already in place.
      if (fromTarget && WriteBlock(b.offset, bytes, piece.size) != 0) break;
      b.done = true;
      ++count;
      host_.BlockCache().Add(piece.hash, piece.size, piece.offset, localPath_, tempPath_);
      break;
    }
  };
  bool stopped = false;
  engine::ScanBlocks(file, buffer.get(), hooks, &stopped);
  // A stop closes the temporary file even when the target was being scanned; later writes then
  // return ERROR_INVALID_HANDLE.
  if (stopped) CloseFile();
  engine::WriteSyncLog(0, L"[download][%u] Total Resume block[%d] counts:%d\r\n", number_, fromTarget ? 1 : 0, count);
  return count;
}

// Fills the free request slots; called after the block list arrives and again after each good
// block. It can end and destroy the task, so callers must do nothing with it afterwards.
void CSyncDownloadFile::RequestBlocks() {
  const int limit = BlockLimit(host_.RunningDownloads());
  while (InFlightCount() < limit) {
    TransferBlock* block = NextBlockToRequest();
    if (!block) break;
    std::wstring source;
    uint64_t offset = 0;
    // Only full-size blocks are looked up, so a shorter last block always comes from the service.
    // A successful copy takes no slot, and one call can copy many blocks in a row; a failed copy
    // falls through to the request.
    if (block->size == kBlock && host_.BlockCache().Find(block->hash, source, offset)) {
      if (CopyFromDisk(source, offset, *block)) {
        engine::WriteSyncLog(0, L"[download][%u] block:%s local exist, hash ok\r\n", number_, block->hash);
        localBytes_ += block->size;
        continue;
      }
      engine::WriteSyncLog(0, L"[download][%u] Use local exist block Err:%s\r\n", number_, source);
    }
    if (!RequestBlock(*block)) return;
  }
  // The loop also stops when the limit is reached or the open blocks are in flight, so both
  // conditions are needed before the file can be finished.
  if (InFlightCount() == 0 && AllBlocksDone()) Finish();
}

bool CSyncDownloadFile::CopyFromDisk(const std::wstring& source, uint64_t offset, const TransferBlock& block) {
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
  DWORD got = 0;
  // A block found in this task's own temporary file is read through the handle already open.
  if (source == tempPath_) {
    if (!file_) return false;
    if (!ReadFileAt(file_, static_cast<int64_t>(offset), buffer.get(), block.size, got) || got != block.size)
      return false;
  } else {
    HANDLE file = engine::CreateFileLongPath(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = ReadFileAt(file, static_cast<int64_t>(offset), buffer.get(), block.size, got) && got == block.size;
    CloseHandle(file);
    if (!ok) return false;
  }
  // The source may have changed since it was cached, so its bytes are hashed again before they are
  // used.
  if (!engine::SameDigest(engine::HashBuffer(buffer.get(), got, engine::kHashSha1), block.hash)) return false;
  if (WriteBlock(block.offset, buffer.get(), got) != 0) return false;
  // Marked by index, not by digest: only this block's offset was written, and a twin elsewhere
  // still needs its own copy.
  for (TransferBlock& b : blocks_)
    if (b.index == block.index) b.done = true;
  return true;
}

bool CSyncDownloadFile::RequestBlock(const TransferBlock& block) {
  const uint32_t request =
      Send(catalogue::DownloadBlock(block.hash, block.dt, block.size, compress_, currentHost_, hostList_));
  if (request == 0) {
    ReportEnd(kErrNetwork, 0, L"");
    return false;
  }
  ++blocksRequested_;
  AddInFlight(request, block.hash, block.index);
  host_.OnBlockRequested(record_.size, currentHost_, hostList_);
  engine::WriteSyncLog(engine::kLogBlock, L"[download][%u] block req hash:%s, index:%u\r\n", number_, block.hash,
                       block.index);
  return true;
}

void CSyncDownloadFile::OnBlockReply(SyncCommand& command) {
  InFlightEntry* entry = FindInFlight(command.sequence());
  // A reply that matches no block in flight is dropped without ending the task.
  if (!entry) return;
  // Copied, because removing the entry leaves the pointer dangling.
  const InFlightEntry taken = *entry;
  RemoveInFlight(command.sequence());
  int32_t type = command.errorType;
  int32_t code = command.errorCode;
  if (type == kErrOk) {
    const TransferBlock* block = nullptr;
    for (const TransferBlock& b : blocks_)
      if (b.index == taken.index && engine::SameDigest(b.hash, taken.hash)) block = &b;
    // Falls back to the digest alone when no block has both the index and the digest.
    if (!block)
      for (const TransferBlock& b : blocks_)
        if (engine::SameDigest(b.hash, taken.hash)) block = &b;
    if (!block) return;
    const TransferBlock copy = *block;
    const int result = ProcessBlock(command, copy);
    if (result == 0) {
      engine::WriteSyncLog(engine::kLogBlock, L"[download][%u] block ok, hash:%s \r\n", number_, copy.hash);
      // Added only after the verified bytes are on disk, so other blocks with this digest can be
      // copied from here.
      host_.BlockCache().Add(copy.hash, copy.size, copy.offset, localPath_, tempPath_);
      RequestBlocks();
      return;
    }
    code = result;
    // System errors from the write are translated: a full disk becomes kErrDiskFull, others such
    // as ERROR_INVALID_HANDLE become kErrDiskWrite.
    type = result == ERROR_DISK_FULL ? kErrDiskFull : result == kErrServerData ? kErrServerData : kErrDiskWrite;
    if (type == kErrServerData) {
      engine::WriteSyncLog(0, L"[download][%u] block hash error:%s\r\n", number_, copy.hash);
      ReportEnd(kErrServerData, 0, L"");
      return;
    }
  }
  engine::WriteSyncLog(0, L"[download][%u] block %s\r\n", number_, FormatCommandError(command));
  // One failed block ends the whole download. The temporary file is not deleted here, so a later
  // task with the same name can resume from the blocks it holds.
  ReportEnd(type, code, command.errorMessage);
}

// Returns 0, kErrServerData for bytes that fail the digest, or the system error of the write.
int CSyncDownloadFile::ProcessBlock(SyncCommand& command, const TransferBlock& block) {
  // One decode at a time on the engine thread: the buffers serve every download.
  thread_local engine::BlockScratch scratch;
  engine::BlockCoding coding = host_.Coding();
  // The host supplies the coding for all transfers; whether the blocks are compressed is a
  // property of this file, taken from the info reply.
  coding.compressed = compress_;
  const std::string& body = command.body();
  const engine::DecodedBlock decoded = engine::DecodeBlock(coding, reinterpret_cast<const unsigned char*>(body.data()),
                                                           static_cast<uint32_t>(body.size()), block.size, block.hash,
                                                           scratch);
  if (decoded.decryptResult < 0)
    engine::WriteSyncLog(0, L"[download][%u] block err, http_size=%d, decrypt err (%d)\r\n", number_,
                         static_cast<int>(body.size()), decoded.decryptResult);
  if (decoded.inflateResult != 0)
    engine::WriteSyncLog(0, L"[download][%u] uncompress err:%d, ori_data_len=%d, bsize=%d\r\n", number_,
                         decoded.inflateResult, static_cast<int>(decoded.receivedLength), static_cast<int>(block.size));
  if (decoded.receivedLength < block.size)
    engine::WriteSyncLog(0, L"[download][%u] block ok, decrypt err, http_size=%d, block_size=%d\r\n", number_,
                         static_cast<int>(decoded.receivedLength), static_cast<int>(block.size));
  // Bytes whose digest does not match are never written: there is no second digest over the
  // raw decryption buffer, which would put unverified bytes into the file.
  if (!decoded.hashOk) return kErrServerData;
  const DWORD written = WriteBlock(block.offset, decoded.data, decoded.length);
  if (written != 0) return static_cast<int>(written);
  // Only after a successful write, since AllBlocksDone relies on every marked block being in the
  // file.
  MarkDone(block.hash);
  return 0;
}

void CSyncDownloadFile::Finish() {
  int32_t result = 0;
  LARGE_INTEGER size{};
  // The size is read while the handle is open; the comparison below happens after it is closed.
  const bool sized = file_ && GetFileSizeEx(file_, &size);
  if (file_) {
    const FILETIME created = win::UnixSecondsToFileTime(record_.createTime);
    const FILETIME written = win::UnixSecondsToFileTime(record_.modifyTime);
    // Set through the handle before the move, so the file already has the cloud's times when it
    // appears at the target. The last access time is left alone.
    SetFileTime(file_, &created, nullptr, &written);
  }
  // The handle was opened without delete sharing, so the file could not be moved while it is open.
  CloseFile();
  // Blocks that all match do not prove the length: with an empty block list and a recorded size of
  // 10, the file has 0 bytes. The temporary file is removed so that the next attempt starts from
  // nothing.
  if (!sized || static_cast<int64_t>(size.QuadPart) != record_.size) {
    engine::RemoveFile(tempPath_);
    result = kErrServerData;
  } else if (engine::PathExists(localPath_) && !host_.ResolveDownloadConflict(localPath_, record_)) {
    // The local item could not be cleared from the path. The temporary file stays, so a retry need
    // not fetch its blocks again.
    result = kErrFileUsing;
  } else {
    engine::CreateDirectoryTree(localPath_, false);
    // Windows refuses to replace a read-only file, so the attributes are reset first.
    if (engine::PathExists(localPath_)) SetFileAttributesW(localPath_.c_str(), FILE_ATTRIBUTE_NORMAL);
    engine::MovePolicy policy;
    policy.stop = [this] { return host_.IsStopEvent(); };
    policy.failed = [this](DWORD error) {
      engine::WriteSyncLog(0, L"[download][%u] move to %s error:%d\r\n", number_, record_.serverPath,
                           static_cast<int>(error));
    };
    const engine::MoveOutcome moved = engine::MoveIntoPlace(tempPath_, localPath_, policy);
    // Any outcome not named here is reported as kErrFileUsing.
    result = moved == engine::kMoved         ? 0
             : moved == engine::kMoveNoFolder ? kErrDiskWrite
             : moved == engine::kMoveNoSource ? kErrServerData
                                              : kErrFileUsing;
    if (record_.attributes != 0) engine::SetPathAttributes(localPath_, record_.attributes);
  }
  if (result != 0)
    engine::WriteSyncLog(0, L"[download][%u] sync error %d: %s\r\n", number_, result, record_.serverPath);
  else
    engine::WriteSyncLog(0, L"[download][%u] sync success %s\r\n", number_, record_.serverPath);
  // Set before ReportEnd, whose final progress update then shows 100 percent.
  if (result == 0) finished_ = true;
  ReportEnd(result, 0, L"");
}

}  // namespace skysync
