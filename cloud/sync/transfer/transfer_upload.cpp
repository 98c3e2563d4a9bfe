// skysync's block upload (see transfer_task.h): hashing, the upload address (instant upload
// when the service holds the content), the single request of small files, the block
// comparison, the missing blocks several at a time, the commit and the add.
#include <algorithm>
#include <memory>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "foundation/sync_file.h"
#include "sync/request/catalogue.h"
#include "sync/request/cmd_mgr.h"
#include "sync/base/settings.h"
#include "sync/transfer/transfer_task.h"
#include "win/error.h"
#include "win/file.h"
#include "win/time.h"

namespace skysync {

namespace {

constexpr uint32_t kBlock = engine::kBlockSize;

unsigned char* ReadBuffer() { return engine::UploadReadBuffer(); }
unsigned char* ZipBuffer() { return engine::UploadZipBuffer(); }

HANDLE OpenShared(const std::wstring& path) {
  return engine::CreateFileLongPath(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

UploadFile FileOf(const SyncFileRecord& r, const std::wstring& token) {
  UploadFile f;
  f.path = r.serverPath;
  f.hash = r.contentHash;
  f.uploadToken = token;
  f.size = r.size;
  f.createTime = r.createTime;
  f.modifyTime = r.modifyTime;
  f.attributes = r.attributes;
  return f;
}

uint64_t ParamNumber(const SyncCommand& c, const wchar_t* name) {
  return std::wcstoull(c.plan().params.GetParam(name).c_str(), nullptr, 10);
}
// The bytes of the file a block or single request carried before the sender's encryption:
// the compressed length when it went compressed, else its own size.
uint64_t SentLength(const SyncCommand& c) {
  const std::wstring zipped = c.plan().params.GetParam(L"compress_size");
  return zipped.empty() ? UINT64_MAX : std::wcstoull(zipped.c_str(), nullptr, 10);
}


}  // namespace

CSyncUploadFile::CSyncUploadFile(ITransferHost& host, const SyncFileRecord& record) : CSyncFile(host, record, 0) {}

CSyncUploadFile::~CSyncUploadFile() = default;

int CSyncUploadFile::BlockLimit(int speedKb, int running) {
  int limit = std::min(speedKb / 100 + 2, 10);
  const int share = 30 / (running + 1);
  if (limit > 2 && limit > share) limit = share;
  if (running <= 1 && limit < 5) limit = 5;
  // With thirty running events or more the share is 0: one block at a time keeps it moving.
  return std::max(limit, 1);
}

void CSyncUploadFile::DoSync() {
  file_ = OpenShared(localPath_);
  if (file_ == INVALID_HANDLE_VALUE) {
    file_ = nullptr;
    failed_ = true;
    engine::WriteSyncLog(0, L"[upload][%u] DoSync: CreateFile failed %d\r\n", number_, static_cast<int>(GetLastError()));
    return;
  }
  LARGE_INTEGER size{};
  GetFileSizeEx(file_, &size);
  const bool big = static_cast<uint64_t>(size.QuadPart) > kBigFile;
  if (big)
    engine::WriteSyncLog(0, L"[upload][%u] big file hashing %s, size:%I64d\r\n", number_, record_.serverPath,
                         static_cast<long long>(size.QuadPart));
  const uint32_t begin = GetTickCount();
  const bool hashed = HashFile();
  CloseFile();
  if (!hashed) {
    failed_ = true;
    return;
  }
  if (big)
    engine::WriteSyncLog(0, L"[upload][%u] big file hashing %s, cost %d ms\r\n", number_, record_.serverPath,
                         static_cast<int>(GetTickCount() - begin));
  UpdateProgress();
  RequestAddress();
}

bool CSyncUploadFile::HashFile() {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file_, &size)) return false;
  const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
  if (static_cast<int64_t>(fileSize) != record_.size) record_.size = static_cast<int64_t>(fileSize);
  blocks_.clear();
  content_.clear();
  const int64_t fastLimit = Settings().Tuning().fastUpFileSize;
  const bool keep = static_cast<int64_t>(fileSize) <= fastLimit && fileSize <= kBlock;
  engine::ScanHooks hooks;
  hooks.stop = [this] { return host_.IsStopEvent(); };
  hooks.piece = [&](const engine::BlockPiece& piece, const unsigned char* bytes) {
    blocks_.push_back({piece.index, piece.hash, piece.size, piece.offset, false, {}});
    if (keep) content_.assign(bytes, bytes + piece.size);
    host_.SendStatusTick();
  };
  record_.contentHash = engine::HashBlocks(file_, fileSize, ReadBuffer(), hooks);
  progress_.file.contentHash = record_.contentHash;
  progress_.file.size = record_.size;
  return !record_.contentHash.empty();
}

void CSyncUploadFile::OnCommand(SyncCommand& command) {
  switch (command.plan().command) {
    case kCmdUploadAddr: OnAddressReply(command); break;
    case kCmdUploadRequest: OnCompareReply(command); break;
    case kCmdUploadBlock: OnBlockReply(command); break;
    case kCmdUploadCommit:
    case kCmdUploadFile: OnCommitReply(command); break;
    case kCmdAddFile: OnAddReply(command); break;
    default: break;
  }
}

void CSyncUploadFile::RequestAddress() {
  state_ = 1;
  engine::WriteSyncLog(0, L"[upload][%u] begin: %s, size:%I64d, fhash %s\r\n", number_, record_.serverPath,
                       static_cast<long long>(record_.size), record_.contentHash);
  UploadFile file = FileOf(record_, L"");
  file.baseHash = Base();
  SendOrEnd(catalogue::GetUploadAddr(file));
}

void CSyncUploadFile::OnAddressReply(SyncCommand& command) {
  auto* reply = dynamic_cast<UploadAddressRecord*>(command.reply.get());
  if (command.errorType != kErrOk || !reply) {
    // The service protecting itself: ask for the address again. Going on to the comparison
    // instead would send it without ticket and host.
    if (command.errorCode == kCodeCorruptXml && addressResends_ < kProtectResends) {
      ++addressResends_;
      RequestAddress();
      return;
    }
    engine::WriteSyncLog(0, L"[upload][%u] getAddr fail. %s\r\n", number_, FormatCommandError(command));
    ReportReplyError(command);
    return;
  }
  TakeHosts(reply->group, reply->url1, reply->url2, false);
  tk_ = reply->tk;
  if (reply->compress != 1) noCompression_ = true;
  if (reply->autoCommit != 0) {
    serverHeld_ = static_cast<uint64_t>(record_.size);
    finished_ = true;
    newVersion_ = static_cast<uint32_t>(reply->ver);
    engine::WriteSyncLog(0, L"[upload][%u] have, new_ver:%d, name:%s\r\n", number_, reply->ver, record_.serverPath);
    host_.CountInstantUpload(static_cast<uint64_t>(record_.size));
    ReportEnd(kErrOk, 0, L"");
    return;
  }
  if (!currentHost_.empty()) {
    engine::WriteSyncLog(0, L"[upload][%u] @ %s\r\n", number_, currentHost_);
    const int64_t fastLimit = Settings().Tuning().fastUpFileSize;
    if (fastLimit < 0 || record_.size > fastLimit)
      RequestCompare();
    else
      UploadWhole();
    return;
  }
  nothingToSend_ = true;
  engine::WriteSyncLog(0, L"[upload][%u] have\r\n", number_);
  RequestAdd(tk_);
}

void CSyncUploadFile::RequestCompare() {
  engine::WriteSyncLog(0, L"[upload][%u] compare request. size:%I64d, blocks %u\r\n", number_,
                       static_cast<long long>(record_.size), static_cast<uint32_t>(blocks_.size()));
  std::vector<BlockInfo> list;
  for (const TransferBlock& b : blocks_) {
    BlockInfo info;
    info.index = static_cast<int32_t>(b.index);
    info.size = static_cast<int32_t>(b.size);
    info.offset = static_cast<int64_t>(b.offset);
    info.hash = b.hash;
    list.push_back(std::move(info));
  }
  state_ = 2;
  SendOrEnd(catalogue::UploadRequest(FileOf(record_, tk_), list, currentHost_, hostList_));
}

void CSyncUploadFile::OnCompareReply(SyncCommand& command) {
  auto* reply = dynamic_cast<UploadCheckRecord*>(command.reply.get());
  if (command.errorType != kErrOk || !reply) {
    // The same answer (a reply that began as XML and broke off): the request goes again.
    if (command.errorCode == kCodeCorruptXml && compareResends_ < kProtectResends) {
      ++compareResends_;
      RequestCompare();
      return;
    }
    engine::WriteSyncLog(0, L"[upload][%u] meta fail. %s\r\n", number_, FormatCommandError(command));
    ReportReplyError(command);
    return;
  }
  tid_ = reply->tid;
  int found = 0;
  bool all = true;
  for (const BlockInfo& b : reply->blocks) {
    if (b.flag == 1) {
      if (MarkDone(b.hash)) ++found;
    } else {
      all = false;
    }
  }
  engine::WriteSyncLog(0, L"[upload][%u] compare ok, block:%d, server_have:%d, taskid %s\r\n", number_,
                       static_cast<int>(reply->blocks.size()), found, tid_);
  serverHeld_ = all ? static_cast<uint64_t>(record_.size) : static_cast<uint64_t>(found) * kBlock;
  SendBlocks();
}

void CSyncUploadFile::SendBlocks() {
  const int limit = BlockLimit(host_.UploadSpeedKb(), host_.RunningEvents());
  while (InFlightCount() < limit) {
    TransferBlock* block = NextBlockToRequest();
    if (!block) break;
    if (!UploadBlock(*block)) return;
  }
  if (InFlightCount() == 0 && AllBlocksDone()) RequestCommit();
}

bool CSyncUploadFile::Compress(const unsigned char* data, uint32_t length, std::string& out, std::wstring& ratioText) {
  const SyncTuning& tuning = Settings().Tuning();
  engine::CompressionRule rule;
  rule.level = tuning.zipLevel;
  rule.blacklist = tuning.zipBlacklist;
  rule.minRate = tuning.zipMinRate;
  rule.minSize = tuning.zipMinSize;
  uint32_t zipped = engine::kUploadBufferSize;
  if (!engine::CompressIfWorth(rule, noCompression_, data, length, ZipBuffer(), zipped, record_.serverPath, ratioText)) {
    out.assign(reinterpret_cast<const char*>(data), length);
    return false;
  }
  out.assign(reinterpret_cast<const char*>(ZipBuffer()), zipped);
  return true;
}

bool CSyncUploadFile::UploadBlock(const TransferBlock& block) {
  HANDLE file = OpenShared(localPath_);
  if (file == INVALID_HANDLE_VALUE) {
    failed_ = true;
    engine::WriteSyncLog(engine::kLogBlock, L"[upload][%u] UploadBlock,CreateFile Failed:%d\r\n", number_,
                         static_cast<int>(GetLastError()));
    return false;
  }
  DWORD got = 0;
  const bool read = ReadFileAt(file, static_cast<int64_t>(block.offset), ReadBuffer(), block.size, got);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!read || got != block.size) {
    failed_ = true;
    engine::WriteSyncLog(engine::kLogBlock, L"[upload][%u] UploadBlock,ReadFile Failed:%d\r\n", number_,
                         static_cast<int>(error));
    return false;
  }
  // The file changed since it was hashed.
  if (!engine::SameDigest(engine::HashBuffer(ReadBuffer(), got, engine::kHashSha1), block.hash)) {
    failed_ = true;
    engine::WriteSyncLog(engine::kLogBlock, L"[upload][%u] UploadBlock,HashBlock Diff\r\n", number_);
    return false;
  }
  UploadBlockData data;
  data.uploadId = tid_;
  data.hash = block.hash;
  data.size = block.size;
  data.index = block.index;
  data.offset = block.offset;
  std::wstring ratio;
  data.compressed = Compress(ReadBuffer(), got, data.data, ratio);
  engine::WriteSyncLog(engine::kLogBlock, L"[upload][%u] block req hash:%s index:%d zip:%d %s\r\n", number_,
                       block.hash, static_cast<int>(block.index), data.compressed ? 1 : 0, ratio);
  const uint32_t request = Send(catalogue::UploadBlock(data, currentHost_, hostList_));
  if (request == 0) {
    ReportEnd(kErrNetwork, 0, L"");
    return false;
  }
  ++blocksSent_;
  AddInFlight(request, block.hash, block.index);
  state_ = 3;
  return true;
}

void CSyncUploadFile::OnBlockReply(SyncCommand& command) {
  if (command.errorType != kErrOk) {
    engine::WriteSyncLog(0, L"[upload][%u] block fail. %s\r\n", number_, FormatCommandError(command));
    ReportEnd(command.errorType, command.errorCode, command.errorMessage);
    return;
  }
  const uint64_t bodyLength = SentLength(command);
  const uint64_t blockSize = ParamNumber(command, L"bsize");
  if (bodyLength < blockSize) {
    saved_ += blockSize - bodyLength;
    host_.AddSavedBytes(blockSize - bodyLength);
  }
  UpdateProgress();
  InFlightEntry* entry = FindInFlight(command.sequence());
  if (!entry) {
    engine::WriteSyncLog(0, L"[upload][%u] block error, invalid taskid:%d name:%s\r\n", number_,
                         static_cast<int>(command.sequence()), record_.serverPath);
  } else {
    for (TransferBlock& b : blocks_)
      if (b.index == entry->index && engine::SameDigest(b.hash, entry->hash)) b.done = true;
    engine::WriteSyncLog(engine::kLogBlock, L"[upload][%u] block ok, hash:%s index %d\r\n", number_, entry->hash,
                         static_cast<int>(entry->index));
    RemoveInFlight(command.sequence());
  }
  SendBlocks();
}

void CSyncUploadFile::UploadWhole() {
  std::string body;
  std::wstring ratio;
  const bool compressed = Compress(content_.data(), static_cast<uint32_t>(content_.size()), body, ratio);
  engine::WriteSyncLog(0, L"[upload][%u] fast upload zip:%d %s\r\n", number_, compressed ? 1 : 0, ratio);
  state_ = 4;
  ++blocksSent_;
  SendOrEnd(catalogue::UploadWholeFile(FileOf(record_, tk_), std::move(body), compressed, currentHost_, hostList_));
}

void CSyncUploadFile::RequestCommit() {
  state_ = 4;
  engine::WriteSyncLog(0, L"[upload][%u] commit req\r\n", number_);
  SendOrEnd(catalogue::UploadCommit(tid_, currentHost_, hostList_));
}

void CSyncUploadFile::OnCommitReply(SyncCommand& command) {
  auto* reply = dynamic_cast<CommitRecord*>(command.reply.get());
  if (command.errorType != kErrOk || !reply) {
    engine::WriteSyncLog(0, L"[upload][%u] commit error, %s, %s\r\n", number_, record_.serverPath,
                         FormatCommandError(command));
    ReportReplyError(command);
    return;
  }
  if (command.plan().command == kCmdUploadFile) {
    const uint64_t bodyLength = SentLength(command);
    const uint64_t fileSize = ParamNumber(command, L"fsize");
    if (bodyLength < fileSize) {
      saved_ += fileSize - bodyLength;
      host_.AddSavedBytes(fileSize - bodyLength);
    }
  }
  if (reply->autoCommit != 0) {
    finished_ = true;
    newVersion_ = static_cast<uint32_t>(reply->ver);
    engine::WriteSyncLog(0, L"[upload][%u] commit ok, new_ver:%d, name:%s\r\n", number_, reply->ver,
                         record_.serverPath);
    ReportEnd(kErrOk, 0, L"");
    return;
  }
  nothingToSend_ = true;
  engine::WriteSyncLog(0, L"[upload][%u] commit ok, need add, name:%s\r\n", number_, record_.serverPath);
  RequestAdd(reply->tk);
}

void CSyncUploadFile::RequestAdd(const std::wstring& token) {
  engine::WriteSyncLog(0, L"[upload][%u] name:%s, add\r\n", number_, record_.serverPath);
  state_ = 5;
  SendOrEnd(catalogue::AddFile(record_.serverPath, token, Base()));
}

void CSyncUploadFile::OnAddReply(SyncCommand& command) {
  auto* reply = dynamic_cast<NodeVersionRecord*>(command.reply.get());
  if (command.errorType != kErrOk || !reply) {
    engine::WriteSyncLog(0, L"[upload][%u] add error, %s, %s\r\n", number_, record_.serverPath,
                         FormatCommandError(command));
    ReportReplyError(command);
    return;
  }
  newVersion_ = static_cast<uint32_t>(reply->ver);
  finished_ = true;
  engine::WriteSyncLog(0, L"[upload][%u] add ok, new_ver:%d, name:%s\r\n", number_, reply->ver, record_.serverPath);
  ReportEnd(kErrOk, 0, L"");
}

}  // namespace skysync
