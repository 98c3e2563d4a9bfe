#include "foundation/block_upload.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/file_util.h"
#include "foundation/hash.h"
#include "foundation/path_util.h"
#include "win/error.h"
#include "win/file.h"
#include "win/sync.h"
#include "win/time.h"

namespace {

// Block read and compression output, shared by all upload tasks on the manager's thread.
std::vector<BYTE>& ReadBuffer() {
  static std::vector<BYTE> buffer(CSyncUploadFile::kBufferSize);
  return buffer;
}

std::vector<BYTE>& CompressBuffer() {
  static std::vector<BYTE> buffer(CSyncUploadFile::kBufferSize);
  return buffer;
}

CString Sha1Hex(const void* data, size_t length) { return Md5Text(data, length, 1); }

}  // namespace

bool FillRecordFromLocalFile(const CString& path, CloudFileRecord& record) {
  FileInfo info{};
  if (!GetFileInfoLong(path, info) || info.isDirectory) return false;
  record.path = GetFileNameFromPath(path);
  record.size = static_cast<std::int64_t>(info.size);
  record.createTime = info.creationTime;
  record.modifyTime = info.lastWriteTime;
  record.attributes = 0;
  return true;
}

CSyncUploadFile::CSyncUploadFile(IAlbumTransferApi* manager, const CloudFileRecord& record)
    : CSyncFile(manager, record, kUpload),
      m_neverCompressed(
          L"|.asf|.wm|.wmv|.ram|.rm|.rmvb|.m2ts|.mpe|.mpeg|.mpg|.tp|.ts|.m4b|.mp4|.3g2|.3gp|.mov|.f4v|.flv|.aac|.ape|"
          L".bik|.dts|.flac|.m4a|.mkv|.mp3|.mts|.ogg|.pmp|.ra|.wma|.wv|.cr2|.crw|.jpeg|.jpg|.orf|.pef|.png|.mpa|.m2v|"
          L".scm|.ogm|.wav|.ac3|.evo|.ivm|.swf|.zip|.rar|.7z|.cab|.xz|") {}

void CSyncUploadFile::Finish(int category, int code, const CString& message) { SetResult(category, code, message); }

void CSyncUploadFile::DoSync() {
  Log(L"[upload][%u] DoSync %s\r\n", m_taskId, m_targetPath);
  m_record.running = true;
  m_record.startTick = GetTickCount();
  HANDLE file = OpenFileForRead(m_targetPath);
  if (file == INVALID_HANDLE_VALUE) {
    Log(L"[upload][%u] Create File read failed %d\r\n", m_taskId, GetLastError());
    return;
  }
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  const bool big = size.QuadPart > kBigFile;
  if (big) {
    m_record.hashing = true;
    UpdateSpeed();
    Log(L"[upload][%u] big file hashing %s, size:%I64d\r\n", m_taskId, m_targetPath, size.QuadPart);
  }
  const DWORD started = GetTickCount();
  HANDLE self = GetCurrentThread();
  SetThreadPriority(self, THREAD_PRIORITY_BELOW_NORMAL);
  bool hashed = HashFile(file);
  SetThreadPriority(self, THREAD_PRIORITY_NORMAL);
  if (!hashed) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return;
  }
  if (big) Log(L"[upload][%u] big file hashing %s, cost %d ms\r\n", m_taskId, m_targetPath, GetTickCount() - started);
  UpdateSpeed();
  Log(L"[upload][%u] begin: %s, size:%I64d, fhash %s\r\n", m_taskId, m_targetPath, m_record.size, m_record.fileHash);
  DWORD id = m_manager->RequestUploadAddress(m_record, m_record.albumId);
  CloseHandle(file);
  if (!TrackRequest(id)) return;  // not sent: the task stays idle and is tried again
  m_state = kAddressRequested;
}

bool CSyncUploadFile::HashFile(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return false;
  m_record.size = size.QuadPart;
  m_blocks.clear();
  m_smallFile.clear();
  std::vector<BYTE>& buffer = ReadBuffer();
  std::string hashes;
  std::int64_t offset = 0;
  std::uint32_t index = 0;
  for (;;) {
    if (m_manager->IsStopping()) break;
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), kSyncBlockSize, &read, nullptr) || read == 0) break;
    if (m_record.size <= kSingleRequestLimit) m_smallFile.append(reinterpret_cast<const char*>(buffer.data()), read);
    BlockInfo block;
    block.index = ++index;
    block.hash = Sha1Hex(buffer.data(), read);
    block.blockHash = block.hash;
    block.size = read;
    block.offset = offset;
    m_blocks.push_back(block);
    hashes += win::WideToUtf8(block.hash.view());
    offset += read;
  }
  if (offset != m_record.size) {
    m_record.fileHash.Empty();
    return false;
  }
  m_record.fileHash = Sha1Hex(hashes.data(), hashes.size());
  return true;
}

void CSyncUploadFile::OnCommand(CCloudCmdJson& command) {
  UntrackRequest(command.requestId);
  switch (command.commandId) {
    case kCmdUploadAddressAll:
    case kCmdUploadAddress:
      OnAddressAnswer(command);
      break;
    case kCmdBlockCompare:
      OnBlockListAnswer(command);
      break;
    case kCmdUploadBlock:
      OnBlockAnswer(command);
      break;
    case kCmdCommit:
    case kCmdUploadSmallFile:
      OnCommitAnswer(command);
      break;
    case kCmdAddFile:
    case kCmdAddFileAll:
      OnAddAnswer(command);
      break;
    default:
      break;
  }
}

void CSyncUploadFile::OnAddressAnswer(CCloudCmdJson& command) {
  if (command.errorCategory != 0) {
    Log(L"[upload][%u] getAddr fail. %s\r\n", m_taskId, DescribeReply(command));
    Finish(command.errorCategory, command.errorCode, command.errorText);
    return;
  }
  auto answer = TakeAnswer<UploadAddressAnswer>(command);
  if (answer == nullptr) {
    Finish(kCategoryServerData, 0, L"bad upload address");
    return;
  }
  SetHosts(answer->http, answer->addresses, answer->backup, m_useAllAddresses != 0);
  m_token = answer->token;
  if (answer->compressPermission != 1) m_compressionOff = 1;
  if (answer->autoCommit != 0) {
    m_completed = 1;
    m_newVersion = answer->version;
    CString albumId = m_record.albumId;
    m_record = answer->node;
    m_record.albumId = albumId;
    for (BlockInfo& block : m_blocks) block.done = true;
    Log(L"[upload][%u] have, new_ver:%d, name:%s\r\n", m_taskId, m_newVersion, m_record.path);
    Finish(kCategoryOk, 0, L"");
    return;
  }
  if (!m_primaryHost.IsEmpty()) {
    Log(L"[upload][%u] @ %s\r\n", m_taskId, m_primaryHost);
    if (m_record.size > kSingleRequestLimit)
      SendBlockList();
    else
      SendSingleRequest();
    return;
  }
  m_alreadyPresent = 1;
  Log(L"[upload][%u] have\r\n", m_taskId);
  SendAdd(m_token, CString());
}

void CSyncUploadFile::SendBlockList() {
  Log(L"[upload][%u] compare request. size:%I64d, blocks %u\r\n", m_taskId, m_record.size,
      static_cast<unsigned>(m_blocks.size()));
  DWORD id = m_manager->RequestBlockCompare(m_record, m_blocks, m_token);
  if (!TrackRequest(id)) {
    Finish(kCategoryNetwork, 0, L"request not sent");
    return;
  }
  m_state = kBlockListSent;
}

void CSyncUploadFile::OnBlockListAnswer(CCloudCmdJson& command) {
  if (command.errorCategory != 0) {
    Log(L"[upload][%u] meta fail. %s\r\n", m_taskId, DescribeReply(command));
    Finish(command.errorCategory, command.errorCode, command.errorText);
    return;
  }
  auto answer = TakeAnswer<BlockCompareAnswer>(command);
  if (answer == nullptr) {
    Finish(kCategoryServerData, 0, L"bad block comparison");
    return;
  }
  m_tid = answer->tid;
  m_blockKey = answer->blockKey;
  int found = 0;
  for (const BlockCompareEntry& entry : answer->blocks) {
    if (entry.found == 1) {
      CString hash = entry.hash;
      hash.MakeLower();
      if (MarkBlockDone(hash, true)) ++found;
    }
  }
  Log(L"[upload][%u] compare ok, block:%d, server_have:%d, taskid %s\r\n", m_taskId, static_cast<int>(m_blocks.size()),
      found, m_tid);
  m_record.hashing = false;
  UpdateSpeed();
  SendBlocks();
}

void CSyncUploadFile::SendBlocks() {
  const int limit = m_manager->GetUploadSpeed() > kFastSpeed ? kFastQueue : kNormalQueue;
  for (;;) {
    if (CountPendingRequests() >= limit) {
      Log(L"[upload][%u] max_queue %d\r\n", m_taskId, limit);
      return;
    }
    const BlockInfo* next = NextBlock();
    if (next == nullptr) {
      if (AllBlocksDone()) {
        DWORD id = m_manager->CommitUpload(m_tid);
        if (!TrackRequest(id)) {
          Finish(kCategoryNetwork, 0, L"request not sent");
          return;
        }
        Log(L"[upload][%u] commit req\r\n", m_taskId);
        m_state = kCommitRequested;
      }
      return;
    }
    BlockInfo block = *next;
    if (!UploadOneBlock(block)) return;
  }
}

bool CSyncUploadFile::UploadOneBlock(const BlockInfo& block) {
  HANDLE file = OpenFileForRead(m_targetPath);
  if (file == INVALID_HANDLE_VALUE) {
    Log(L"[upload][%u] UploadBlock,Create File Failed:%d\r\n", m_taskId, GetLastError());
    return false;
  }
  std::vector<BYTE>& buffer = ReadBuffer();
  DWORD read = 0;
  if (!ReadFileAt(file, block.offset, buffer.data(), block.size, read) || read != block.size) {
    CloseHandle(file);
    Log(L"[upload][%u] UploadBlock,ReadFile Failed:%d\r\n", m_taskId, GetLastError());
    return false;
  }
  CloseHandle(file);
  if (Sha1Hex(buffer.data(), read) != block.hash) return false;  // changed since it was hashed
  std::vector<BYTE>& packed = CompressBuffer();
  std::uint32_t packedLength = kBufferSize;
  CString note;
  const bool compressed = TryCompress(buffer.data(), read, packed.data(), packedLength, note);
  DWORD id = m_manager->UploadBlock(m_tid, m_blockKey, block, compressed ? packed.data() : buffer.data(),
                                    compressed ? packedLength : read, compressed);
  if (!TrackRequest(id)) return false;
  AddRequest(block.hash, block.index, id, 0);
  m_state = kSendingBlocks;
  return true;
}

bool CSyncUploadFile::TryCompress(const BYTE* data, std::uint32_t length, BYTE* output, std::uint32_t& capacity,
                                  CString& note) {
  m_level = std::clamp(m_level, 0, 9);
  if (m_compressionOff || m_level == 0 || length < kSmallestCompressible || length > kSyncBlockSize) return false;
  m_compressionOff = 1;
  CString extension = GetExtensionLower(m_record.path, true);
  if (!extension.IsEmpty() && m_neverCompressed.Find(CString(L"|") + extension + L"|") >= 0) return false;
  if (capacity < compressBound(length)) return false;
  const DWORD started = GetTickCount();
  uLongf packed = capacity;
  if (compress2(output, &packed, data, length, m_level) != Z_OK || packed == 0) return false;
  const int ratio = static_cast<int>(static_cast<std::uint64_t>(packed) * 100 / length);
  note.Format(L"rate:%d%% %dms", ratio, static_cast<int>(GetTickCount() - started));
  if (ratio > kLargestRatio) return false;
  capacity = static_cast<std::uint32_t>(packed);
  m_compressionOff = 0;
  return true;
}

void CSyncUploadFile::SendSingleRequest() {
  std::vector<BYTE> packed(kBufferSize);
  std::uint32_t packedLength = kBufferSize;
  CString note;
  const auto* data = reinterpret_cast<const BYTE*>(m_smallFile.data());
  const auto length = static_cast<std::uint32_t>(m_smallFile.size());
  const bool compressed = TryCompress(data, length, packed.data(), packedLength, note);
  Log(L"[upload][%u] fast upload zip:%d %s\r\n", m_taskId, compressed ? 1 : 0, note);
  DWORD id = m_manager->UploadSmallFile(m_record, m_token, compressed, compressed ? packed.data() : data,
                                        compressed ? packedLength : length);
  if (!TrackRequest(id)) {
    Finish(kCategoryNetwork, 0, L"request not sent");
    return;
  }
  AddRequest(m_record.fileHash, 0, id, 0);
  BlockInfo whole;
  whole.index = 0;
  whole.hash = m_record.fileHash;
  whole.blockHash = m_record.fileHash;
  whole.size = static_cast<std::uint32_t>(m_record.size);
  whole.offset = 0;
  m_blocks.assign(1, whole);
  m_state = kCommitRequested;
}

void CSyncUploadFile::OnBlockAnswer(CCloudCmdJson& command) {
  if (command.errorCategory != 0) {
    Log(L"[upload][%u] block fail. %s\r\n", m_taskId, DescribeReply(command));
    Finish(command.errorCategory, command.errorCode, command.errorText);
    return;
  }
  UpdateSpeed();
  BlockRequest request;
  if (!FindRequest(command.requestId, request)) {
    Log(L"[upload][%u] block error, invalid taskid:%d name:%s\r\n", m_taskId, static_cast<int>(command.requestId),
        m_record.path);
  } else {
    BlockInfo* block = BlockByIndex(request.index);
    if (block && block->hash == request.hash) block->done = true;
    RemoveRequest(request.hash);
  }
  SendBlocks();
}

void CSyncUploadFile::OnCommitAnswer(CCloudCmdJson& command) {
  if (command.errorCategory != 0) {
    Log(L"[upload][%u] commit error, %s, %s\r\n", m_taskId, DescribeReply(command), m_record.path);
    if (command.errorCategory == kCategoryLogic && command.errorCode == 4021) return;
    Finish(command.errorCategory, command.errorCode, command.errorText);
    return;
  }
  auto answer = TakeAnswer<CommitAnswer>(command);
  if (answer == nullptr) {
    Finish(kCategoryServerData, 0, L"bad commit answer");
    return;
  }
  if (answer->autoCommit != 0) {
    m_completed = 1;
    m_newVersion = answer->version;
    for (BlockInfo& block : m_blocks) block.done = true;
    Log(L"[upload][%u] commit ok, new_ver:%d, name:%s\r\n", m_taskId, m_newVersion, m_record.path);
    Finish(kCategoryOk, 0, L"");
    return;
  }
  m_alreadyPresent = 1;
  Log(L"[upload][%u] commit ok, need add, name:%s\r\n", m_taskId, m_record.path);
  SendAdd(answer->token, answer->extraToken);
}

void CSyncUploadFile::SendAdd(const CString& token, const CString& extraToken) {
  Log(L"[upload][%u] name:%s, add\r\n", m_taskId, m_record.path);
  DWORD id = m_manager->AddUploadedFile(m_record, token, extraToken, m_record.albumId);
  if (!TrackRequest(id)) {
    Finish(kCategoryNetwork, 0, L"request not sent");
    return;
  }
  m_state = kAddRequested;
}

void CSyncUploadFile::OnAddAnswer(CCloudCmdJson& command) {
  if (command.errorCategory != 0) {
    Log(L"[upload][%u] add error, %s, %s\r\n", m_taskId, DescribeReply(command), m_record.path);
    Finish(command.errorCategory, command.errorCode, command.errorText);
    return;
  }
  auto answer = TakeAnswer<AddFileAnswer>(command);
  if (answer == nullptr) {
    Finish(kCategoryServerData, 0, L"bad add answer");
    return;
  }
  m_record.nodeId = answer->node.nodeId;
  m_record.allNodeId = answer->node.allNodeId;
  m_record.version = answer->version;
  m_newVersion = answer->version;
  Log(L"[upload][%u] add ok, new_ver:%d, name:%s\r\n", m_taskId, m_newVersion, m_record.path);
  Finish(kCategoryOk, 0, L"");
}
