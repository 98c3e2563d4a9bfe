#include "foundation/block_download.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "foundation/aes_context.h"
#include "foundation/file_util.h"
#include "foundation/hash.h"
#include "foundation/path_util.h"
#include "win/error.h"
#include "win/file.h"
#include "win/sync.h"
#include "win/time.h"

namespace {

constexpr std::int64_t kFourGiB = 4294967296LL;

CString Sha1Hex(const void* data, size_t length) { return Md5Text(data, length, 1); }

// A file of 4 GiB or more cannot live on a FAT volume, whatever space is left.
bool CannotHoldLargeFiles(const CString& target) {
  CString folder = GetParentPath(target);
  return GetVolumeFileSystem(folder.IsEmpty() ? target : folder) == L"FAT32";
}

CString ErrorText(DWORD error) {
  CString text;
  text.Format(L"error %u", error);
  return text;
}

}  // namespace

CSyncDownloadFile::CSyncDownloadFile(IAlbumTransferApi* manager, const CloudFileRecord& record)
    : CSyncFile(manager, record, kDownload) {}

CSyncDownloadFile::~CSyncDownloadFile() {
  if (m_file != INVALID_HANDLE_VALUE) {
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
  }
  if (m_deleteTempOnDestroy && !m_tempPath.IsEmpty()) DeleteFileForce(m_tempPath);
}

int CSyncDownloadFile::Start() {
  m_record.running = true;
  m_record.startTick = GetTickCount();
  CString cache = m_manager->GetCacheFolder();
  m_inCacheFolder = !cache.IsEmpty() && IsSubPath(cache, m_targetPath);
  if (m_state == kIdle) m_state = kStarted;
  if (m_record.size == 0) {
    DWORD error = 0;
    return CreateEmptyTarget(error) ? 1 : 2;
  }
  m_state = kInfoRequested;
  DWORD id = m_manager->RequestDownloadInfo(m_record.albumId, m_record.nodeId);
  if (!TrackRequest(id)) return 2;
  return 0;
}

bool CSyncDownloadFile::CreateEmptyTarget(DWORD& error) {
  EnsureFolderOfPath(m_targetPath, false);
  HANDLE file = CreateFileForWrite(m_targetPath);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  FILETIME created = UnixSecondsToFileTime(m_record.createTime);
  FILETIME modified = UnixSecondsToFileTime(m_record.modifyTime);
  SetFileTime(file, &created, nullptr, &modified);
  CloseHandle(file);
  return true;
}

void CSyncDownloadFile::OnCommand(CCloudCmdJson& command) {
  UntrackRequest(command.requestId);
  switch (command.commandId) {
    case kCmdDownloadInfoAll:
    case kCmdDownloadInfo:
      OnInfoAnswer(command);
      break;
    case kCmdBlockList:
      OnBlockListAnswer(command);
      break;
    case kCmdDownloadBlock:
      UpdateSpeed();
      OnBlockAnswer(command);
      break;
    default:
      Log(L"[download][%u] unknow cmd:%d\r\n", m_taskId, command.commandId);
      break;
  }
}

void CSyncDownloadFile::Finish(int category, int code, const CString& message) {
  m_state = kFinished;
  SetResult(category, code, message);
}

void CSyncDownloadFile::OnInfoAnswer(CCloudCmdJson& command) {
  if (command.errorCategory != 0) {
    Log(L"[download][%u] Resp Info error:%d, errmsg:%s\r\n", m_taskId, command.errorCode, command.errorText);
    Finish(command.errorCategory, command.errorCode, command.errorText);
    return;
  }
  auto answer = TakeAnswer<DownloadInfoAnswer>(command);
  if (answer == nullptr) {
    Finish(kCategoryServerData, 0, L"bad download information");
    return;
  }
  CString albumId = m_record.albumId;
  CloudFileRecord kept = m_record;
  m_record = answer->record;
  m_record.albumId = albumId;
  m_record.running = kept.running;
  m_record.startTick = kept.startTick;
  if (m_record.nodeId.IsEmpty()) m_record.nodeId = kept.nodeId;
  if (m_record.path.IsEmpty()) {
    Log(L"[download][%u] Resp Info. not exist\r\n", m_taskId);
    Finish(kCategoryLogic, 3001, L"");
    return;
  }
  DWORD error = 0;
  if (!PrepareTempFile(error)) {
    Finish(kCategoryDiskWrite, static_cast<int>(error), ErrorText(error));
    return;
  }
  m_state = kTempReady;
  SetHosts(answer->http, answer->addresses, answer->backup, m_useAllAddresses != 0);
  m_nodeId = m_record.nodeId;
  m_compressed = answer->compress;
  m_downloadToken = answer->downloadToken;

  if (m_record.size == 0) {
    m_deleteTempOnDestroy = 1;
    if (!CreateEmptyTarget(error)) {
      if (error == 0) error = ERROR_ACCESS_DENIED;
      Finish(kCategoryDiskWrite, static_cast<int>(error), ErrorText(error));
    } else {
      Finish(kCategoryOk, 0, L"");
    }
    return;
  }
  DWORD id = m_manager->RequestBlockList(m_record.fileHash, m_nodeId, m_downloadToken, m_hostList);
  if (!TrackRequest(id)) {
    Finish(kCategoryNetwork, 0, L"request not sent");
    return;
  }
  m_state = kBlockListRequested;
  Log(L"[download][%u] Req  Meta %s\r\n", m_taskId, m_record.path);
}

bool CSyncDownloadFile::PrepareTempFile(DWORD& error) {
  CString cache = m_manager->GetCacheFolder();
  if (m_inCacheFolder) {
    CString flat = m_targetPath;
    flat.Replace(L'\\', L'_');
    flat.Replace(L'/', L'_');
    m_tempPath = CombinePath(cache, flat + L"_" + m_record.fileHash + L".tmp");
  } else {
    m_tempPath = m_targetPath + L".pellortmp";
  }
  if (m_file != INVALID_HANDLE_VALUE) {
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
  }
  if (FileInfoExists(m_tempPath)) {
    SetFileAttributesW(m_tempPath, FILE_ATTRIBUTE_NORMAL);
    m_file = CreateFileLong(m_tempPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
    if (m_file != INVALID_HANDLE_VALUE) return true;
    error = GetLastError();
    Log(L"[download][%u] PrepareTmpFile: %s createfile err:%d\r\n", m_taskId, m_tempPath, error);
    return false;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!EnsureFolderOfPath(m_tempPath, false)) {
      error = GetLastError();
      Log(L"[download][%u] PrepareTmpFile: %s dir err:%d\r\n", m_taskId, m_tempPath, error);
    } else {
      m_file = CreateFileLong(m_tempPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
      if (m_file != INVALID_HANDLE_VALUE) return true;
      error = GetLastError();
      Log(L"[download][%u] PrepareTmpFile: %s createfile err:%d\r\n", m_taskId, m_tempPath, error);
    }
    bool retryable = error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
    if (attempt > 0 || !retryable || !m_inCacheFolder) break;
    m_tempPath = CombinePath(cache, m_record.fileHash + L".tmp");
  }
  if (error == 0) error = ERROR_ACCESS_DENIED;
  return false;
}

void CSyncDownloadFile::OnBlockListAnswer(CCloudCmdJson& command) {
  if (command.errorCategory != 0) {
    Log(L"[download][%u] Resp Meta error:%d, errmsg:%s\r\n", m_taskId, command.errorCode, command.errorText);
    Finish(command.errorCategory, command.errorCode, command.errorText);
    return;
  }
  auto answer = TakeAnswer<BlockListAnswer>(command);
  if (answer == nullptr) {
    Finish(kCategoryServerData, 0, L"bad block list");
    return;
  }
  Log(L"[download][%u] Resp Meta, BlockCount:%d\r\n", m_taskId, static_cast<int>(answer->blocks.size()));
  for (const BlockListEntry& entry : answer->blocks) {
    // A block that does not lie inside the file would be written where it does not belong.
    if (entry.size == 0 || entry.size > kSyncBlockSize || entry.offset < 0 ||
        entry.offset > m_record.size - static_cast<std::int64_t>(entry.size) || entry.hash.GetLength() != 40) {
      Finish(kCategoryServerData, 0, L"block outside the file");
      return;
    }
    // Blocks are found by their index (offset / block size): one off the block grid, or a
    // second one at the same place, would never be marked done and be asked for forever.
    const auto index = static_cast<std::uint32_t>(entry.offset / kSyncBlockSize + 1);
    if (entry.offset % kSyncBlockSize != 0 || BlockByIndex(index) != nullptr) {
      Finish(kCategoryServerData, 0, L"block list out of order");
      return;
    }
    BlockInfo block;
    block.index = index;
    block.hash = entry.hash;
    block.hash.MakeLower();
    block.blockHash = block.hash;
    block.size = entry.size;
    block.offset = entry.offset;
    block.token = entry.token;
    m_blocks.push_back(block);
  }
  Resume();
  if (m_manager->IsStopping()) return;
  m_state = kFetching;
  SendBlockRequests();
}

void CSyncDownloadFile::Resume() {
  if (m_file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER zero{};
    SetFilePointerEx(m_file, zero, nullptr, FILE_BEGIN);
    ScanFile(m_file, false);
  }
  if (m_inCacheFolder && m_file != INVALID_HANDLE_VALUE && FileInfoExists(m_targetPath)) {
    Log(L"[download][%u] ResumeFile from cache %s\r\n", m_taskId, m_targetPath);
    HANDLE target = CreateFileLong(m_targetPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (target != INVALID_HANDLE_VALUE) {
      ScanFile(target, true);
      CloseHandle(target);
    }
  }
}

int CSyncDownloadFile::ScanFile(HANDLE file, bool copy) {
  std::unique_ptr<BYTE[]> chunk(new BYTE[kSyncBlockSize]);
  int found = 0;
  std::uint32_t chunks = 0;
  std::int64_t offset = 0;
  DWORD lastUpdate = GetTickCount();
  BlockCache& cache = m_manager->GetBlockCache();
  for (;;) {
    if (m_manager->IsStopping()) {
      if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
      }
      break;
    }
    DWORD read = 0;
    if (!ReadFile(file, chunk.get(), kSyncBlockSize, &read, nullptr) || read == 0) break;
    ++chunks;
    BlockInfo* block = BlockByIndex(chunks);
    if (block && !block->done && block->size == read && block->hash == Sha1Hex(chunk.get(), read)) {
      DWORD written = 0;
      if (!copy || (WriteFileAt(m_file, block->offset, chunk.get(), read, written))) {
        block->done = true;
        ++found;
        cache.Add(block->hash, read, offset, m_tempPath, m_targetPath);
      }
    }
    offset += read;
    if (GetTickCount() - lastUpdate >= 100) {
      UpdateSpeed();
      lastUpdate = GetTickCount();
    }
  }
  Log(L"[download][%u] Total Resume block[%d/%d] [index:%d][filesize:%I64d]\r\n", m_taskId, found,
      static_cast<int>(m_blocks.size()), static_cast<int>(chunks), m_record.size);
  return found;
}

bool CSyncDownloadFile::UseCachedBlock(const BlockInfo& block) {
  CString path;
  std::int64_t offset = 0;
  if (!m_manager->GetBlockCache().Find(block.hash, path, offset)) return false;
  std::unique_ptr<BYTE[]> data(new BYTE[kSyncBlockSize]);
  DWORD read = 0;
  bool ok = false;
  if (path == m_tempPath && m_file != INVALID_HANDLE_VALUE) {
    ok = ReadFileAt(m_file, offset, data.get(), block.size, read);
  } else {
    HANDLE other = OpenFileForRead(path);
    if (other != INVALID_HANDLE_VALUE) {
      ok = ReadFileAt(other, offset, data.get(), block.size, read);
      CloseHandle(other);
    }
  }
  DWORD written = 0;
  ok = ok && read == block.size && Sha1Hex(data.get(), read) == block.hash &&
       WriteFileAt(m_file, block.offset, data.get(), read, written);
  if (!ok) {
    Log(L"[download][%u] Use local exist block Err:%s\r\n", m_taskId, block.hash);
    return false;
  }
  BlockInfo* mine = BlockByIndex(block.index);
  if (mine) mine->done = true;
  return true;
}

bool CSyncDownloadFile::SendBlockRequests() {
  while (CountPendingRequests() < kMaxRequestsInFlight) {
    const BlockInfo* next = NextBlock();
    if (next == nullptr) break;
    BlockInfo block = *next;
    if (block.size == kSyncBlockSize && UseCachedBlock(block)) continue;
    DWORD id = m_manager->RequestBlock(m_targetPath, block.hash, block.token, L"cloud", m_compressed != 0, m_hostList);
    if (!TrackRequest(id)) {
      Finish(kCategoryNetwork, 0, L"request not sent");
      return false;
    }
    AddRequest(block.hash, block.index, id, 0);
  }
  if (NextBlock() == nullptr && CountPendingRequests() == 0 && AllBlocksDone()) {
    DWORD error = 0;
    int category = CompleteFile(error);
    if (category == 0)
      Log(L"[download][%u] success %s\r\n", m_taskId, m_targetPath);
    else
      Log(L"[download][%u] error %d: %s\r\n", m_taskId, category, m_targetPath);
    Finish(category, static_cast<int>(error), category == 0 ? CString() : ErrorText(error));
    return false;
  }
  return true;
}

int CSyncDownloadFile::StoreBlock(BlockInfo& block, std::string& body, DWORD& error) {
  if (body.empty()) return kCategoryServerData;
  std::string data = body;
  if (m_decrypt) {
    std::string key = m_manager->GetTransferKey();
    std::string iv = m_manager->GetTransferIv();
    CAesContext aes;
    std::string plain(body.size() + 64, '\0');
    int result = aes.Init(CAesContext::kCbc, CAesContext::kDecrypt, reinterpret_cast<const unsigned char*>(key.data()),
                          key.size(), reinterpret_cast<const unsigned char*>(iv.data()));
    if (result == 0)
      result = aes.Decrypt(reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                           reinterpret_cast<unsigned char*>(plain.data()));
    if (result < 0) {
      Log(L"[download][%u] block err, http_size=%d, decrypt err (%d)\r\n", m_taskId, static_cast<int>(body.size()),
          result);
    } else {
      plain.resize(static_cast<size_t>(result));
      data.swap(plain);
    }
  }
  if (m_compressed && block.size > kSmallestCompressedBlock) {
    std::string inflated(kInflateBufferSize, '\0');
    uLongf length = kInflateBufferSize;
    int z = uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                       reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
    if (z != Z_OK) {
      Log(L"[download][%u] uncompress err:%d, ori_data_len=%d, bsize=%d\r\n", m_taskId, z,
          static_cast<int>(data.size()), static_cast<int>(block.size));
    } else {
      inflated.resize(length);
      data.swap(inflated);
    }
  }
  if (data.size() < block.size)
    Log(L"[download][%u] block ok, decrypt err, http_size=%d, block_size=%d\r\n", m_taskId,
        static_cast<int>(body.size()), static_cast<int>(block.size));
  else
    data.resize(block.size);
  if (Sha1Hex(data.data(), data.size()) != block.hash) return kCategoryServerData;
  DWORD written = 0;
  if (!WriteFileAt(m_file, block.offset, data.data(), static_cast<DWORD>(data.size()), written)) {
    error = GetLastError();
    if (error == 0) error = ERROR_INVALID_FUNCTION;
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    return -1;
  }
  block.done = true;
  return 0;
}

void CSyncDownloadFile::OnBlockAnswer(CCloudCmdJson& command) {
  BlockRequest request;
  if (!FindRequest(command.requestId, request)) return;
  RemoveRequest(request.hash);
  std::unique_ptr<AlbumAnswer> owned = std::move(command.answer);
  int category = command.errorCategory;
  int code = command.errorCode;
  CString message = command.errorText;
  BlockInfo* block = BlockByIndex(request.index);
  if (category == 0) {
    auto* answer = dynamic_cast<BlockDataAnswer*>(owned.get());
    DWORD error = ERROR_INVALID_HANDLE;
    int stored = kCategoryServerData;
    if (m_file == INVALID_HANDLE_VALUE)
      stored = -1;  // closed by an earlier failed write
    else if (answer && block)
      stored = StoreBlock(*block, answer->body, error);
    if (stored == kCategoryServerData) {
      category = kCategoryServerData;
    } else if (stored != 0) {
      code = static_cast<int>(error);
      message = ErrorText(error);
      if (error == ERROR_DISK_FULL)
        category = (m_record.size >= kFourGiB && CannotHoldLargeFiles(m_targetPath)) ? kCategoryDiskFullFat
                                                                                      : kCategoryDiskFull;
      else
        category = kCategoryDiskWrite;
    }
  }
  if (category == 0) {
    m_manager->GetBlockCache().Add(block->hash, block->size, block->offset, m_tempPath, m_targetPath);
    SendBlockRequests();
    return;
  }
  if (category == kCategoryServerData && command.errorCategory == 0) {
    Log(L"[download][%u] block hash error:%s\r\n", m_taskId, request.hash);
    Finish(kCategoryServerData, 0, L"block hash mismatch");
    return;
  }
  Finish(category, code, message);
}

int CSyncDownloadFile::CompleteFile(DWORD& error) {
  LARGE_INTEGER size{};
  if (m_file == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_file, &size)) {
    error = ERROR_FILE_NOT_FOUND;
    return kCategoryServerData;
  }
  FILETIME created = UnixSecondsToFileTime(m_record.createTime);
  FILETIME modified = UnixSecondsToFileTime(m_record.modifyTime);
  SetFileTime(m_file, &created, nullptr, &modified);
  CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  if (size.QuadPart != m_record.size) {
    DeleteFileForce(m_tempPath);
    return kCategoryServerData;
  }
  EnsureFolderOfPath(m_targetPath, false);
  if (FileInfoExists(m_targetPath)) SetFileAttributesW(m_targetPath, FILE_ATTRIBUTE_NORMAL);
  int category = 0;
  for (int attempt = 1; attempt <= kMoveAttempts; ++attempt) {
    if (MoveFileLong(m_tempPath, m_targetPath)) {
      category = 0;
      error = 0;
      break;
    }
    error = GetLastError();
    Log(L"[download][%u] move to %s error:%d\r\n", m_taskId, m_targetPath, error);
    if (error == ERROR_NOT_SAME_DEVICE) {
      if (m_manager->IsStopping()) {
        category = kCategoryFileUsing;
        break;
      }
      if (CopyFileW(m_tempPath, m_targetPath, FALSE)) {
        DeleteFileForce(m_tempPath);
        category = 0;
        error = 0;
      } else {
        error = GetLastError();
        category = kCategoryFileUsing;
      }
      break;
    }
    if (error == ERROR_FILENAME_EXCED_RANGE) {
      category = kCategoryNameTooLong;
      break;
    }
    category = error == ERROR_PATH_NOT_FOUND   ? kCategoryDiskWrite
               : error == ERROR_FILE_NOT_FOUND ? kCategoryServerData
                                               : kCategoryFileUsing;
    if (m_manager->IsStopping() || attempt == kMoveAttempts) break;
    Sleep(kMoveRetryDelay);
  }
  if (category == 0 && m_record.attributes != 0) SetFileAttributesLong(m_targetPath, m_record.attributes);
  return category;
}
