/*
 * Takes one local file to the cloud as a chain of requests, where the handler of one reply sends
 * the next request. The file is hashed first, here or by a preparation job, and its hash goes into
 * an address request. That reply picks the route: nothing to send, the whole file in one request,
 * or a comparison followed by the blocks the server lacks and a commit. An add request follows
 * where the server did not store the file by itself. The steps share the block list, the held
 * bytes of a one-block file and the memory budget reserved for them.
 */
#include "transfer/block_upload.h"

#include <algorithm>
#include <cwctype>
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
#include "win/error.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

namespace {

constexpr uint32_t kBlock = engine::kBlockSize;
// The status of an item whose transfer failed: its row stands in the transfer list's failed
// part.
constexpr int kItemFailed = 4;

unsigned char* ReadBuffer() { return engine::UploadReadBuffer(); }
unsigned char* ZipBuffer() { return engine::UploadZipBuffer(); }

HANDLE OpenForRead(const std::wstring& path) { return ::OpenFileForRead(CString(path.c_str())); }

// The compressed size a command announced ("compress_size"), 0 without one.
uint64_t CompressedSize(const CmdContext& context) {
  return std::wcstoull(context.commandParams.GetParam(L"compress_size").c_str(), nullptr, 10);
}

}  // namespace

CSyncUploadFile::CSyncUploadFile(ITransferHost& host, uint32_t ownerThread, const CloudNode& item)
    : CSyncFile(host, ownerThread, item, 0, kTransferSync) {}

CSyncUploadFile::~CSyncUploadFile() {
  // The job is held by shared pointer and can outlive this task, so it is flagged as unwanted
  // instead of being destroyed here.
  if (ahead_) ahead_->dropped.store(true);
  DropPreparation();
  ReleaseBytes();
}

uint64_t CSyncUploadFile::HeldBytes() { return HeldBytesNow(); }

// Decides whether a one-block file stays in memory from hashing until it is sent. A file within
// the single-request limit passes without being counted, because UploadSmallFile sends the held
// bytes and does not read the file. Others must fit the budget, and heldBudget_ notes what has to
// be given back. A negative limit turns single requests off.
bool CSyncUploadFile::ReserveHeld(uint32_t length) {
  ReleaseBytes();
  const int64_t limit = host_.Settings().fastUploadLimit;
  const bool singleRequest = limit >= 0 && length <= static_cast<uint64_t>(limit);
  if (singleRequest) return true;
  if (!ReserveHeldBytes(length, kHeldBudget)) return false;
  heldBudget_ = length;
  return true;
}

std::wstring CSyncUploadFile::HashHeldFile(uint32_t fileSize, const engine::ScanHooks& hooks) {
  if (hooks.stop && hooks.stop()) return std::wstring();
  engine::BlockPiece piece;
  const std::wstring hash = ReadOneBlock(file_, fileSize, smallData_, piece);
  // On failure the partly filled buffer and its budget go back at once; on success both stay until
  // the bytes are sent.
  if (hash.empty()) {
    ReleaseBytes();
    return hash;
  }
  if (hooks.piece) hooks.piece(piece, reinterpret_cast<const unsigned char*>(smallData_.data()));
  return hash;
}

// May be called repeatedly: heldBudget_ is zeroed once given back, so the shared budget is not
// returned twice. The swap with a fresh string really frees the memory, which clear() alone would
// keep.
void CSyncUploadFile::ReleaseBytes() {
  // Mostly the body went to its request already: nothing left to free.
  if (smallData_.capacity() > std::string().capacity()) std::string().swap(smallData_);
  else smallData_.clear();
  if (heldBudget_ != 0) ReleaseHeldBytes(heldBudget_);
  heldBudget_ = 0;
}

// Number of block requests one upload may have in flight. At 900 KB/s with 5 uploads running, the
// speed allows 10 and the share is 30 / 6 = 5, so 5 are allowed. A single upload at 100 KB/s gets
// 3 from its speed and is raised to 5. A limit of 2 is not cut by the share: 50 KB/s with 40
// uploads still gives 2.
int CSyncUploadFile::BlockLimit(int speedKb, int running) {
  int limit = std::min(speedKb / 100 + 2, 10);
  const int share = 30 / (running + 1);
  if (limit > share && limit > 2) limit = share;
  if (running <= 1 && limit < 5) limit = 5;
  // With thirty uploads or more the share comes out as 0: one block each keeps them moving.
  return std::max(limit, 1);
}

// Ends the task as dirty, without handing an error to Finish. The host hears of it only if TakeEnd
// grants the end to this call.
void CSyncUploadFile::SetFailed() {
  if (!TakeEnd(L"dirty end", 0, 0)) return;
  failed_ = 1;
  host_.UploadFailed(*this);
}

// Chooses how a failed request ends the task. A sync transfer hit by a network, server or protocol
// error goes through SetFailed; other transfer kinds and other error types finish with the error
// itself.
void CSyncUploadFile::EndWithError(int type, int code, const std::wstring& message) {
  if (GetKind() == kTransferSync && (type == kErrNetwork || type == kErrServer || type == kErrServerProtocol)) {
    engine::WriteSyncLog(0, L"[upload][%u] ended on the way (%d, %d), %s goes again later\r\n", LogId(), type, code,
                         item_.serverPath);
    // Until it goes again the file shows as failed, in the view and in the transfer list: it
    // has not gone up.
    host_.CacheUpdate(localPath_, item_, kItemFailed);
    SetFailed();
    return;
  }
  Finish(type, code, message);
}

// Applies only to an upload made against a base version. True means that the task has been
// finished with the server's error and the caller must do nothing more with the reply.
bool CSyncUploadFile::EndedOnMovedCloud(const CmdContext& context) {
  if (!hasBase_ || context.errorType != kErrLogic || context.errorCode != kCodeCloudMovedOn) return false;
  engine::WriteSyncLog(0, L"[upload][%u] the cloud's file moved on from the base version, %s\r\n", LogId(),
                       item_.serverPath);
  Finish(context.errorType, context.errorCode, context.errorMessage);
  return true;
}

// Starts the upload from the beginning, also after a pause, so resends and preparation left from
// an earlier start are cleared first. A file of at most one block takes its result from a job made
// ahead, from the preparer, or from PrepareFile called right here; all three end in
// OnFilePrepared.
void CSyncUploadFile::DoSync() {
  resends_ = 0;
  pendingSend_ = nullptr;
  item_.started = 1;
  item_.startTick = GetTickCount();
  DropPreparation();
  // Made ahead, for this file as it was queued: taken over once, by the first start.
  std::shared_ptr<PreparedFile> ahead = std::move(ahead_);
  // A job made ahead counts only while its path still matches, the file is listed as one block at
  // most and the job is recent. The unsigned tick difference stays right when the tick counter
  // wraps.
  if (ahead && (ahead->path != localPath_ || item_.size > kBlock || GetTickCount() - aheadTick_ > kPreparedFreshMs)) {
    ahead->dropped.store(true);
    ahead.reset();
  }
  // A file known to be larger than a block is hashed here; any other may be one block (an
  // empty or a larger one found there comes back to be hashed here).
  if (item_.size > kBlock) {
    HashHere();
    return;
  }
  if (ahead) {
    ahead->owner = this;
    preparing_ = ahead;
    state_ = kUploadPreparing;
    // A result that was already delivered is picked up now; otherwise the owner pointer set above
    // leads the later delivery to this task.
    if (ahead->delivered) OnFilePrepared(ahead);
    return;
  }
  std::shared_ptr<PreparedFile> job = MakePreparation(host_, localPath_, item_);
  job->owner = this;
  preparing_ = job;
  state_ = kUploadPreparing;
  if (FilePreparer* preparer = host_.FilePreparation(); preparer && preparer->Running()) {
    // The pointer can be moved away because preparing_ holds a second reference, which
    // OnFilePrepared later compares with the job it is given.
    preparer->Submit(std::move(job));
    return;
  }
  PrepareFile(*job);
  OnFilePrepared(job);
}

// Copies the path, limits and compression rule into the job, so that PrepareFile needs nothing but
// the job and does not reach into the task or the host's settings.
std::shared_ptr<PreparedFile> CSyncUploadFile::MakePreparation(ITransferHost& host, const std::wstring& localPath,
                                                               const CloudNode& item) {
  auto job = std::make_shared<PreparedFile>();
  job->path = localPath;
  job->serverPath = item.serverPath;
  job->singleLimit = host.Settings().fastUploadLimit;
  job->budget = kHeldBudget;
  job->tryCompression = true;
  job->rule = CompressionRuleOf(host.Settings());
  // The body is taken here, from this thread's heap, where the request that sends it gives
  // it back: a block freed into another thread's heap cost a lock and a consolidation of
  // that heap a file.
  if (item.size != 0) job->data.reserve(item.size);
  return job;
}

// Gives null for an empty file and for one larger than a block, so callers must expect to get no
// job.
std::shared_ptr<PreparedFile> CSyncUploadFile::NewPreparation(ITransferHost& host, const std::wstring& localPath,
                                                              const CloudNode& item) {
  if (item.size == 0 || item.size > kBlock) return nullptr;
  return MakePreparation(host, localPath, item);
}

// Clearing the owner keeps a late result from reaching this task, and the dropped flag tells
// whoever still holds the job that it is no longer wanted.
void CSyncUploadFile::DropPreparation() {
  if (!preparing_) return;
  preparing_->dropped.store(true);
  preparing_->owner = nullptr;
  preparing_.reset();
}

void CSyncUploadFile::OnFilePrepared(const std::shared_ptr<PreparedFile>& job) {
  // A job that was dropped or replaced no longer equals preparing_, so its late result is ignored.
  // Callers must pass a pointer of their own: given preparing_ itself, the reference would be
  // emptied by the next step.
  if (job != preparing_) return;
  DropPreparation();
  // Ended meanwhile (its requests were cancelled) or paused (its resume starts over): the
  // result is not wanted.
  if (HasEnded() || IsPaused()) return;
  state_ = kUploadNew;
  if (job->outcome == PreparedFile::kOpenFailed) {
    OpenFailed(job->error);
    return;
  }
  if (job->outcome == PreparedFile::kNotOneBlock) {
    HashHere();
    return;
  }
  if (job->size != item_.size) item_.size = job->size;
  blocks_.clear();
  // Old bytes and budget must go before the job's are taken over below, as this call would
  // otherwise throw away the new ones.
  ReleaseBytes();
  preparedZip_ = PreparedFile::Compression();
  if (StopHashing() || job->outcome != PreparedFile::kHashed) {
    item_.hash.clear();
    SetFailed();
    return;
  }
  smallData_ = std::move(job->data);
  // The reservation moves together with the bytes. Zeroing it in the job leaves this task as the
  // one side that gives it back.
  heldBudget_ = job->heldBytes;
  job->heldBytes = 0;
  preparedZip_ = std::move(job->compression);
  AddHashedBlock(job->piece);
  item_.hash = job->hash;
  Hashed(false, 0);
}

// The system error comes in as an argument because SetFailed runs before the log line and may
// replace the thread's last error.
void CSyncUploadFile::OpenFailed(int error) {
  SetFailed();
  engine::WriteSyncLog(0, L"[upload][%u] Create File read failed %d\r\n", LogId(), error);
}

void CSyncUploadFile::HashHere() {
  file_ = OpenForRead(localPath_);
  if (file_ == INVALID_HANDLE_VALUE) {
    file_ = nullptr;
    OpenFailed(static_cast<int>(GetLastError()));
    return;
  }
  const uint32_t begin = GetTickCount();
  bool big = false;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file_, &size) && static_cast<uint64_t>(size.QuadPart) > kBigFile) {
    big = true;
    item_.hashing = 1;
    UpdateProgress();
    engine::WriteSyncLog(0, L"[upload][%u] big file hashing %s, size:%I64d\r\n", LogId(), item_.serverPath,
                         static_cast<long long>(size.QuadPart));
  }
  LetTheWorkerDriveWhileHashing(static_cast<uint64_t>(size.QuadPart));
  item_.hash = HashFile();
  Hashed(big, begin);
  CloseFile();
}

void CSyncUploadFile::Hashed(bool big, uint32_t begin) {
  // An empty hash stands for a stop, a cancel and a read failure alike; none of them may lead to
  // an address request.
  if (item_.hash.empty()) {
    SetFailed();
    return;
  }
  if (big)
    engine::WriteSyncLog(0, L"[upload][%u] big file hashing %s, cost %d ms\r\n", LogId(), item_.serverPath,
                         static_cast<int>(GetTickCount() - begin));
  UpdateProgress();
  BeginUpload();
}

// Reports a cancel of this file apart from a stop of the whole engine, because HashFile closes the
// file itself only after a cancel.
bool CSyncUploadFile::StopHashing(bool* cancelled) {
  const bool cancel = host_.IsCancelledUpload(item_.serverPath);
  if (cancelled) *cancelled = cancel;
  return cancel || host_.IsStopEvent();
}

void CSyncUploadFile::AddHashedBlock(const engine::BlockPiece& piece) {
  BlockInfo block;
  block.index = static_cast<int32_t>(piece.index);
  block.bhash = piece.hash;
  block.bsize = static_cast<int32_t>(piece.size);
  block.boffset = piece.offset;
  // UploadBlock compares the bytes it reads again with this value before sending them.
  block.checkHash = block.bhash;
  blocks_.push_back(block);
  host_.NotifyTaskInfo(this);
}

std::wstring CSyncUploadFile::HashFile() {
  LARGE_INTEGER size{};
  GetFileSizeEx(file_, &size);
  const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
  // The size found on disk replaces the one noted when the file was queued, so that the requests
  // announce what was actually hashed.
  if (fileSize != item_.size) item_.size = fileSize;
  // Blocks, held bytes and prepared compression from an earlier pass are cleared, or a restart
  // would append to an old block list.
  blocks_.clear();
  ReleaseBytes();
  preparedZip_ = PreparedFile::Compression();
  bool cancelled = false;
  engine::ScanHooks hooks;
  hooks.stop = [&] { return StopHashing(&cancelled); };
  hooks.piece = [&](const engine::BlockPiece& piece, const unsigned char*) { AddHashedBlock(piece); };
  // A stop leaves the hash empty; a stopped engine keeps the blocks hashed so far. A file of
  // one block is read into its body once, where the budget allows; others are read into the
  // thread's buffer for hashing and again, block by block, when their blocks go.
  const bool held = fileSize != 0 && fileSize <= kBlock && ReserveHeld(static_cast<uint32_t>(fileSize));
  const std::wstring hash = held ? HashHeldFile(static_cast<uint32_t>(fileSize), hooks)
                                 : engine::HashBlocks(file_, fileSize, ReadBuffer(), hooks);
  if (cancelled) CloseFile();
  return hash;
}

void CSyncUploadFile::BeginUpload() {
  engine::WriteSyncLog(0, L"[upload][%u] begin: %s, size:%I64d, fhash %s\r\n", LogId(), item_.serverPath,
                       static_cast<long long>(item_.size), item_.hash);
  SendAddr();
}

// Takes no arguments so that ScheduleResend can keep it as a member pointer and call it again; the
// request is built anew from the task's fields. Only the ordinary upload passes the base version.
void CSyncUploadFile::SendAddr() {
  CmdMgr& mgr = host_.Commands();
  uint32_t sequence = 0;
  if (kind_ == kTransferGroup)
    sequence = ReqGroupUploadAddr(mgr, item_, groupAddress_, SafeKey());
  else if (kind_ == kTransferSafeBox)
    sequence = ReqSafeBoxUploadAddr(mgr, item_, SafeKey());
  else
    sequence = ReqUploadAddr(mgr, item_, Base());
  AddCommand(sequence);
  state_ = kUploadAddrSent;
}

void CSyncUploadFile::OnCommand(CmdContext& context) {
  ParseExtendedReply(host_.Commands(), context);
  // An ended task (finished or dirty) only waits to be dropped: the replies of its other
  // requests change nothing.
  if (HasEnded()) return;
  switch (context.command) {
    case kCmdUploadAddr:
    case kCmdGroupUploadAddr:
    case kCmdSafeBoxUploadAddr:
      OnGetAddr(context);
      break;
    case kCmdUploadRequest:
      OnCompare(context);
      break;
    case kCmdUploadBlock:
      OnBlock(context);
      break;
    case kCmdUploadCommit:
    // The single-request upload is answered like a commit, and OnCommit tells the two apart by the
    // command.
    case kCmdUploadFile:
      OnCommit(context);
      break;
    case kCmdAddFile:
    case kCmdGroupAddFile:
    case kCmdSafeBoxAddFile:
      OnAdd(context);
      break;
    default:
      break;
  }
}

void CSyncUploadFile::OnGetAddr(CmdContext& context) {
  std::unique_ptr<ReplyRecord> record = std::move(context.reply);
  // The cast gives null both for a missing reply and for one of another type, so a request that
  // succeeded without a usable record ends as a protocol error.
  auto* reply = dynamic_cast<AddrReply*>(record.get());
  if (context.errorType != kErrOk || !reply) {
    if (context.errorCode == kCodeCorruptXml && ScheduleResend(&CSyncUploadFile::SendAddr)) return;
    const int type = context.errorType != kErrOk ? context.errorType : kErrServerProtocol;
    const int code = context.errorType != kErrOk ? context.errorCode : kCodeNoValidReply;
    engine::WriteSyncLog(0, L"[upload][%u] getAddr fail. %s\r\n", LogId(), context.GetResultText());
    if (EndedOnMovedCloud(context)) return;
    EndWithError(type, code, context.errorMessage);
    return;
  }
  resends_ = 0;
  SetTransferHosts(reply->hosts);
  token_ = reply->tk;
  noCompression_ = reply->compress != 1;
  if (reply->t != host_.TempUploadLimit()) host_.SetTempUploadLimit(reply->t);
  // The server already had the content and made the new version itself. All blocks count as held,
  // and neither a commit nor an add is sent.
  if (reply->autoCommit != 0) {
    stored_ = 1;
    newVersion_ = static_cast<uint32_t>(reply->ver);
    serverHeld_ = item_.size;
    for (BlockInfo& b : blocks_) b.found = 1;
    engine::WriteSyncLog(0, L"[upload][%u] have, new_ver:%d, name:%s\r\n", LogId(), reply->ver, item_.serverPath);
    host_.AddInstantUpload(item_.size);
    Finish(kErrOk, 0, L"");
    return;
  }
  // Without a host there is nowhere to send bytes to, and only the add request remains, carrying
  // the token of this reply.
  if (currentHost_.empty()) {
    engine::WriteSyncLog(0, L"[upload][%u] have\r\n", LogId());
    addPending_ = 1;
    SendAdd(token_, L"");
    return;
  }
  engine::WriteSyncLog(0, L"[upload][%u] @ %s\r\n", LogId(), currentHost_);
  const int32_t limit = host_.Settings().fastUploadLimit;
  // Mirrors the test in ReserveHeld: a file within this limit had its bytes kept from hashing
  // whatever the budget, and UploadSmallFile relies on them.
  if (limit >= 0 && item_.size <= static_cast<uint64_t>(limit))
    UploadSmallFile();
  else
    SendCompare();
}

// Plans another try after a corrupt reply, with a wait that doubles: the first delay, then twice,
// then four times that. False means the tries are used up and the caller must report the error. A
// valid reply resets the count, so the address and compare requests each have their own tries.
bool CSyncUploadFile::ScheduleResend(void (CSyncUploadFile::*send)()) {
  if (resends_ >= kCorruptReplyResends) return false;
  const uint32_t wait = kFirstResendDelayMs << resends_;
  ++resends_;
  pendingSend_ = send;
  resendDue_ = GetTickCount() + wait;
  host_.TickWanted(*this);
  engine::WriteSyncLog(0, L"[upload][%u] corrupt reply, asking again in %u ms\r\n", LogId(), wait);
  return true;
}

void CSyncUploadFile::Tick(uint32_t now) {
  // The signed difference survives a wrap of the tick counter: with a due time of 0x10 and now at
  // 0xFFFFFFF0 it is -32, so it is not yet time. While paused, the planned send is kept.
  if (!pendingSend_ || IsPaused() || static_cast<int32_t>(now - resendDue_) < 0) return;
  void (CSyncUploadFile::*send)() = pendingSend_;
  // Cleared before the call, so that a resend planned during it is not wiped out afterwards.
  pendingSend_ = nullptr;
  (this->*send)();
}

void CSyncUploadFile::SendCompare() {
  AddCommand(ReqUploadRequest(host_.Commands(), item_, blocks_, token_, currentHost_, hostList_));
  engine::WriteSyncLog(0, L"[upload][%u] compare request. size:%I64d, blocks %u\r\n", LogId(),
                       static_cast<long long>(item_.size), static_cast<uint32_t>(blocks_.size()));
  state_ = kUploadCompareSent;
}

void CSyncUploadFile::OnCompare(CmdContext& context) {
  std::unique_ptr<ReplyRecord> record = std::move(context.reply);
  auto* reply = dynamic_cast<CompareReply*>(record.get());
  if (context.errorType != kErrOk || !reply) {
    if (context.errorCode == kCodeCorruptXml && ScheduleResend(&CSyncUploadFile::SendCompare)) return;
    engine::WriteSyncLog(0, L"[upload][%u] meta fail. %s\r\n", LogId(), context.GetResultText());
    EndWithError(context.errorType != kErrOk ? context.errorType : kErrServerProtocol,
           context.errorType != kErrOk ? context.errorCode : kCodeNoValidReply, context.errorMessage);
    return;
  }
  resends_ = 0;
  transferId_ = reply->tid;
  blockKey_ = reply->sess_key;
  int held = 0;
  // Blocks the server already has are marked done in the task's own list, which leaves the others
  // for SendBlocks.
  for (const BlockInfo& b : reply->blocks)
    if (b.found != 0) {
      MarkBlockDoneByHash(b.bhash, 1);
      ++held;
    }
  engine::WriteSyncLog(0, L"[upload][%u] compare ok, block:%d, server_have:%d, taskid %s\r\n", LogId(),
                       static_cast<int>(reply->blocks.size()), held, transferId_);
  // With every block held the exact file size is used, since the last block may be shorter.
  // Otherwise held blocks are counted as full ones: 2 of 3 give 2 * kBlock, an estimate if the
  // short last block is among them.
  serverHeld_ = held == static_cast<int>(reply->blocks.size()) ? item_.size : static_cast<uint64_t>(held) * kBlock;
  item_.hashing = 0;
  UpdateProgress();
  SendBlocks();
}

// Fills the free request slots, then returns. It runs after the comparison and again after a
// block's reply, which is how the next blocks get going.
void CSyncUploadFile::SendBlocks() {
  // One opening of the file serves every block of this pass; it is closed before the pass
  // returns, so no handle stays open between steps.
  HANDLE file = nullptr;
  for (;;) {
    const int inFlight = CountBlocksInFlight();
    if (inFlight >= BlockLimit(LibraryInt("speed_up"), host_.RunningUploadCount())) break;
    BlockInfo* block = NextBlockToSend();
    if (!block) {
      // No block left to send does not mean done: some may still be in flight, and the reply to
      // the last of them comes back here and commits.
      if (AllBlocksDone()) SendCommit();
      break;
    }
    if (!UploadBlock(*block, file)) break;
  }
  if (file) CloseHandle(file);
}

engine::CompressionRule CSyncUploadFile::CompressionRuleOf(const TransferSettings& settings) {
  engine::CompressionRule rule;
  rule.level = settings.zipLevel;
  rule.blacklist = settings.zipBlacklist;
  rule.minRate = settings.zipMinRate;
  rule.minSize = settings.zipMinSize;
  return rule;
}

bool CSyncUploadFile::CompressBlock(const unsigned char* source, uint32_t length, unsigned char* target,
                                    uint32_t& targetLength, const std::wstring& serverPath, std::wstring& ratioText) {
  return engine::CompressIfWorth(CompressionRuleNow(), noCompression_, source, length, target, targetLength, serverPath,
                                 ratioText);
}

// Sends one block and returns false when the task has failed and the pass must stop. The file is
// opened by the first block that needs it and left open in the caller's handle, which the caller
// closes.
bool CSyncUploadFile::UploadBlock(const BlockInfo& block, HANDLE& file) {
  // The block's bytes are read once, into the body the request takes over.
  std::string body;
  PreparedFile::Compression* prepared = nullptr;
  const DWORD want = static_cast<DWORD>(block.bsize);
  if (blocks_.size() == 1 && block.boffset == 0 && smallData_.size() == want) {
    // The bytes that were hashed: nothing to read, nothing that could differ.
    body = std::move(smallData_);
    // The bytes now belong to the request, so their share of the budget is given back here.
    ReleaseBytes();
    prepared = &preparedZip_;
  } else {
    if (!file) {
      file = OpenForRead(localPath_);
      if (file == INVALID_HANDLE_VALUE) {
        file = nullptr;
        SetFailed();
        engine::WriteSyncLog(engine::kLogBlock, L"[upload][%u] UploadBlock,Create File Failed:%d\r\n", LogId(),
                             static_cast<int>(GetLastError()));
        return false;
      }
    }
    body.resize(want);
    DWORD got = 0;
    // A short read counts as a failure too: the file no longer has the bytes its block list
    // describes.
    if (!ReadFileAt(file, static_cast<int64_t>(block.boffset), body.data(), want, got) || got != want) {
      const int error = static_cast<int>(GetLastError());
      SetFailed();
      engine::WriteSyncLog(engine::kLogBlock, L"[upload][%u] UploadBlock,ReadFile Failed:%d\r\n", LogId(), error);
      return false;
    }
    // The file may have changed since it was hashed.
    if (engine::HashBuffer(body.data(), got, engine::kHashSha1) != block.checkHash) {
      SetFailed();
      engine::WriteSyncLog(engine::kLogBlock, L"[upload][%u] UploadBlock,HashBlock Diff\r\n", LogId());
      return false;
    }
  }
  std::wstring ratio;
  const bool compressed = TakeCompressed(body, ratio, prepared);
  engine::WriteSyncLog(engine::kLogBlock, L"[upload][%u] block req hash:%s index:%d zip:%d %s\r\n", LogId(),
                       block.bhash, block.index, compressed ? 1 : 0, ratio);
  uint32_t taskId = 0;
  // The size passed is that of the uncompressed block, even when the body is compressed; OnBlock
  // works out the saved bytes from the difference.
  const uint32_t sequence =
      ReqUploadBlock(host_.Commands(), transferId_, block.bhash, static_cast<uint32_t>(block.bsize),
                     static_cast<uint32_t>(block.index), block.boffset, blockKey_, std::move(body), compressed,
                     currentHost_, hostList_, &taskId);
  AddCommand(sequence);
  httpTasks_.push_back(taskId);
  // Ties the sequence number to hash and index, so that OnBlock can tell which block a reply
  // belongs to.
  RegisterBlockRequest(block.bhash, block.index, sequence);
  ++blocksSent_;
  state_ = kUploadSendingBlocks;
  return true;
}

// Replaces the body with its compressed form and returns true, or leaves it as it is and returns
// false. A prepared attempt is used once and then reset. It counts even if it brought nothing, so
// the same bytes are not compressed a second time.
bool CSyncUploadFile::TakeCompressed(std::string& body, std::wstring& ratio, PreparedFile::Compression* prepared) {
  const uint32_t length = static_cast<uint32_t>(body.size());
  if (prepared && prepared->tried) {
    PreparedFile::Compression zip = std::move(*prepared);
    *prepared = PreparedFile::Compression();
    // As the attempt here would: nothing once the task's compression is off.
    if (length == 0 || noCompression_) return false;
    // The attempt may have switched compression off for what follows, and that outcome is carried
    // over to the task.
    noCompression_ = zip.offAfter;
    ratio = std::move(zip.ratio);
    if (!zip.compressed) return false;
    body = std::move(zip.bytes);
    return true;
  }
  // Goes in as the room in the buffer and comes back as the compressed length.
  uint32_t zipLength = kWorkBufferSize;
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  if (length == 0 || !CompressBlock(bytes, length, ZipBuffer(), zipLength, item_.serverPath, ratio)) return false;
  body.assign(reinterpret_cast<const char*>(ZipBuffer()), zipLength);
  return true;
}

void CSyncUploadFile::OnBlock(CmdContext& context) {
  if (context.errorType != kErrOk) {
    engine::WriteSyncLog(0, L"[upload][%u] block fail. %s\r\n", LogId(), context.GetResultText());
    EndWithError(context.errorType, context.errorCode, context.errorMessage);
    return;
  }
  const uint64_t blockSize = std::wcstoull(context.commandParams.GetParam(L"bsize").c_str(), nullptr, 10);
  const uint64_t sent = CompressedSize(context);
  // A zero means that a size was not given, and then nothing is counted. A block of 4096 bytes
  // sent as 1000 adds 3096 saved bytes.
  if (blockSize != 0 && sent != 0 && blockSize > sent) {
    saved_ += blockSize - sent;
    host_.AddSavedBytes(blockSize - sent);
  }
  UpdateProgress();
  BlockRequest* request = FindBlockRequestById(context.sequence);
  if (!request) {
    engine::WriteSyncLog(0, L"[upload][%u] block error, invalid taskid:%d name:%s\r\n", LogId(),
                         static_cast<int>(context.sequence), item_.serverPath);
  } else {
    // Copied out because request points into the list of open requests, and the removal below
    // takes that entry away.
    const std::wstring hash = request->hash;
    const int index = request->index;
    for (BlockInfo& b : blocks_)
      if (b.bhash == hash && b.index == index) {
        b.found = 1;
        engine::WriteSyncLog(engine::kLogBlock, L"[upload][%u] block ok, hash:%s index %d\r\n", LogId(), b.checkHash,
                             index);
        break;
      }
    RemoveBlockRequest(hash);
    UpdateProgress();
  }
  SendBlocks();
}

void CSyncUploadFile::UploadSmallFile() {
  // The file's bytes as they were hashed go to the request (which takes them over).
  std::string body = std::move(smallData_);
  ReleaseBytes();
  std::wstring ratio;
  const bool compressed = TakeCompressed(body, ratio, &preparedZip_);
  engine::WriteSyncLog(0, L"[upload][%u] fast upload zip:%d %s\r\n", LogId(), compressed ? 1 : 0, ratio);
  const uint32_t sequence =
      ReqUploadFile(host_.Commands(), item_, token_, std::move(body), compressed, currentHost_, hostList_);
  AddCommand(sequence);
  // The whole file is registered as one request under its own hash, which OnCommit removes again.
  RegisterBlockRequest(item_.hash, 0, sequence);
  BlockInfo whole;
  whole.index = 0;
  whole.bhash = item_.hash;
  whole.checkHash = item_.hash;
  whole.bsize = static_cast<int32_t>(item_.size);
  // The block list becomes a single entry spanning the file, matching what was sent, and the state
  // goes straight to waiting for the commit's answer.
  blocks_.clear();
  blocks_.push_back(whole);
  ++blocksSent_;
  state_ = kUploadCommitSent;
}

void CSyncUploadFile::SendCommit() {
  AddCommand(ReqUploadCommit(host_.Commands(), transferId_, currentHost_, hostList_));
  engine::WriteSyncLog(0, L"[upload][%u] commit req\r\n", LogId());
  state_ = kUploadCommitSent;
}

void CSyncUploadFile::OnCommit(CmdContext& context) {
  std::unique_ptr<ReplyRecord> record = std::move(context.reply);
  auto* reply = dynamic_cast<CommitReply*>(record.get());
  if (context.errorType != kErrOk || !reply) {
    engine::WriteSyncLog(0, L"[upload][%u] commit error, %s, %s\r\n", LogId(), item_.serverPath,
                         context.GetResultText());
    // Blocks reported missing at the commit end the task as failed for every transfer kind,
    // without passing through EndWithError.
    if (context.errorType == kErrLogic && context.errorCode == kCodeBlocksMissing) {
      SetFailed();
      return;
    }
    EndWithError(context.errorType != kErrOk ? context.errorType : kErrServerProtocol,
           context.errorType != kErrOk ? context.errorCode : kCodeNoValidReply, context.errorMessage);
    return;
  }
  // Does for the single request what OnBlock does for separate blocks: counts the saved bytes,
  // marks the content as sent and drops the open request.
  if (context.command == kCmdUploadFile) {
    const uint64_t sent = CompressedSize(context);
    if (sent != 0 && item_.size > sent) {
      saved_ += item_.size - sent;
      host_.AddSavedBytes(item_.size - sent);
    }
    for (BlockInfo& b : blocks_) b.found = 1;
    RemoveBlockRequest(item_.hash);
  }
  // If the server committed by itself, the reply carries the new version and the upload is
  // complete. Otherwise its two tokens go into the add request.
  if (reply->autoCommit != 0) {
    stored_ = 1;
    newVersion_ = static_cast<uint32_t>(reply->ver);
    engine::WriteSyncLog(0, L"[upload][%u] commit ok, new_ver:%d, name:%s\r\n", LogId(), reply->ver,
                         item_.serverPath);
    Finish(kErrOk, 0, L"");
    return;
  }
  addPending_ = 1;
  engine::WriteSyncLog(0, L"[upload][%u] commit ok, need add, name:%s\r\n", LogId(), item_.serverPath);
  SendAdd(reply->tk, reply->etk);
}

// The last request of an upload that the server did not store by itself. The extra token and the
// base version go only into the ordinary add; after an address reply the extra token is empty.
void CSyncUploadFile::SendAdd(const std::wstring& token, const std::wstring& extraToken) {
  engine::WriteSyncLog(0, L"[upload][%u] name:%s, add\r\n", LogId(), item_.serverPath);
  CmdMgr& mgr = host_.Commands();
  uint32_t sequence = 0;
  if (kind_ == kTransferGroup)
    sequence = ReqGroupAddFile(mgr, item_, token, groupAddress_);
  else if (kind_ == kTransferSafeBox)
    sequence = ReqSafeBoxAddFile(mgr, item_, token);
  else
    sequence = ReqAddFile(mgr, item_, token, extraToken, Base());
  AddCommand(sequence);
  state_ = kUploadAddSent;
}

void CSyncUploadFile::OnAdd(CmdContext& context) {
  std::unique_ptr<ReplyRecord> record = std::move(context.reply);
  auto* reply = dynamic_cast<NodeVersionReply*>(record.get());
  if (context.errorType != kErrOk || !reply) {
    engine::WriteSyncLog(0, L"[upload][%u] add error, %s, %s\r\n", LogId(), item_.serverPath,
                         context.GetResultText());
    // The ordinary add carries the base version as the address request did, so the cloud's file
    // may prove to have moved on at this late step too.
    if (EndedOnMovedCloud(context)) return;
    EndWithError(context.errorType != kErrOk ? context.errorType : kErrServerProtocol,
           context.errorType != kErrOk ? context.errorCode : kCodeNoValidReply, context.errorMessage);
    return;
  }
  newVersion_ = static_cast<uint32_t>(reply->ver);
  engine::WriteSyncLog(0, L"[upload][%u] add ok, new_ver:%d, name:%s\r\n", LogId(), reply->ver, item_.serverPath);
  Finish(kErrOk, 0, L"");
}

}  // namespace skyapi
