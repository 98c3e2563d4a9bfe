#include "foundation/sync_file.h"

#include <algorithm>
#include <cstdarg>
#include <string>

#include "foundation/log_writer.h"
#include "win/error.h"
#include "win/file.h"
#include "win/pipe.h"
#include "win/sync.h"
#include "win/time.h"

void BlockCache::Add(const CString& hash, std::uint32_t size, std::int64_t offset, const CString& firstPath,
                     const CString& secondPath) {
  if (size != 524288 || hash.IsEmpty() || map_.count(hash)) return;
  map_.emplace(hash, Location{offset, firstPath, secondPath});
}

bool BlockCache::Find(const CString& hash, CString& path, std::int64_t& offset) const {
  auto it = map_.find(hash);
  if (it == map_.end()) return false;
  for (const CString* candidate : {&it->second.firstPath, &it->second.secondPath}) {
    if (!candidate->IsEmpty() && GetFileAttributesW(*candidate) != INVALID_FILE_ATTRIBUTES) {
      path = *candidate;
      offset = it->second.offset;
      return true;
    }
  }
  return false;
}

CSyncFile::CSyncFile(IAlbumTransferApi* manager, const CloudFileRecord& record, int direction)
    : m_manager(manager), m_direction(direction), m_record(record) {
  if (m_manager) m_manager->AddTaskTotals(m_record);
  m_createTick = GetTickCount();
}

CSyncFile::~CSyncFile() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  if (m_manager) m_manager->AddFinishedBytes(m_record);
}

void CSyncFile::SetOwner(int ownerCode, const CString& albumId) {
  m_ownerCode = ownerCode;
  m_albumId = albumId;
  m_record.albumId = albumId;
}

bool CSyncFile::HasRequest(DWORD requestId) {
  CAutoLock hold(&m_lock);
  return std::find(m_outstanding.begin(), m_outstanding.end(), requestId) != m_outstanding.end();
}

bool CSyncFile::IsWaiting() {
  CAutoLock hold(&m_lock);
  return !m_outstanding.empty();
}

bool CSyncFile::TrackRequest(DWORD requestId) {
  if (requestId == 0) return false;
  CAutoLock hold(&m_lock);
  m_outstanding.push_back(requestId);
  return true;
}

void CSyncFile::UntrackRequest(DWORD requestId) {
  CAutoLock hold(&m_lock);
  auto it = std::find(m_outstanding.begin(), m_outstanding.end(), requestId);
  if (it != m_outstanding.end()) m_outstanding.erase(it);
}

void CSyncFile::AddRequest(const CString& hash, std::uint32_t index, DWORD requestId, int flag) {
  for (BlockRequest& request : m_requests) {
    if (request.hash == hash) {
      request.flag = flag;
      return;
    }
  }
  m_requests.push_back(BlockRequest{requestId, hash, index, flag});
}

void CSyncFile::RemoveRequest(const CString& hash) {
  auto it = std::find_if(m_requests.begin(), m_requests.end(), [&](const BlockRequest& r) { return r.hash == hash; });
  if (it != m_requests.end()) m_requests.erase(it);
}

bool CSyncFile::FindRequest(DWORD requestId, BlockRequest& request) const {
  for (const BlockRequest& r : m_requests) {
    if (r.requestId == requestId) {
      request = r;
      return true;
    }
  }
  return false;
}

bool CSyncFile::GetRequestHash(DWORD requestId, CString& hash) const {
  BlockRequest request;
  if (!FindRequest(requestId, request)) return false;
  hash = request.hash;
  return true;
}

int CSyncFile::CountPendingRequests() const {
  return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(), [](const BlockRequest& r) { return r.flag == 0; }));
}

const BlockInfo* CSyncFile::NextBlock() const {
  for (const BlockInfo& block : m_blocks) {
    if (block.done) continue;
    bool requested = std::any_of(m_requests.begin(), m_requests.end(),
                                 [&](const BlockRequest& r) { return r.hash == block.hash; });
    if (!requested) return &block;
  }
  return nullptr;
}

bool CSyncFile::AllBlocksDone() const {
  return std::all_of(m_blocks.begin(), m_blocks.end(), [](const BlockInfo& b) { return b.done; });
}

bool CSyncFile::MarkBlockDone(const CString& hash, bool value) {
  for (BlockInfo& block : m_blocks) {
    if (!block.done && block.hash == hash) {
      block.done = value;
      return true;
    }
  }
  return false;
}

bool CSyncFile::GetBlockByHash(const CString& hash, BlockInfo& block) const {
  for (const BlockInfo& b : m_blocks) {
    if (b.hash == hash) {
      block = b;
      return true;
    }
  }
  return false;
}

BlockInfo* CSyncFile::BlockByIndex(std::uint32_t index) {
  for (BlockInfo& block : m_blocks)
    if (block.index == index) return &block;
  return nullptr;
}

void CSyncFile::UpdateSpeed() {
  std::int64_t done = 0;
  for (const BlockInfo& block : m_blocks)
    if (block.done) done += block.size;
  done = std::min(done, m_record.size);
  m_record.doneBytes = done;
  int percent = 0;
  if (m_completed || m_alreadyPresent) {
    percent = 100;
  } else if (m_record.size > 0) {
    percent = static_cast<int>(done * 100 / m_record.size);
    if (percent == 0 && done > 0) percent = 1;
  }
  if (percent == 0) percent = 1;
  m_record.percent = percent;
  Log(L"[UpdateSpeed] [%s:%d%%]", m_record.path.GetString(), percent);
}

void CSyncFile::SetResult(int category, int code, const CString& message) {
  m_resultCategory = category;
  m_resultCode = code;
  m_success = category == 0;
  UpdateSpeed();
  if (code == 2007) category = kCategoryCloudFull;
  if (m_manager) m_manager->OnTaskResult(this, category, code, message);
}

void CSyncFile::SetHosts(const CString& http, const std::vector<AlbumAddress>& addresses, const CString& backup,
                         bool useAllAddresses) {
  m_defaultHost = http;
  m_primaryHost = http;
  m_hostList.Empty();
  for (const AlbumAddress& address : addresses) {
    if (useAllAddresses) {
      m_hostList += address.host + L",";
    } else if (address.type == L"d") {
      m_hostList += m_defaultHost + L",";
    } else if (address.type == L"p") {
      m_hostList += address.host + L",";
    }
  }
  if (!backup.IsEmpty()) m_hostList += backup + L",";
}

void CSyncFile::LogFormatted(const wchar_t* format, ...) {
  CLogWriter* log = m_manager ? m_manager->GetLog() : nullptr;
  if (log == nullptr) return;
  va_list args;
  va_start(args, format);
  log->WriteV(0, format, args);
  va_end(args);
}

CString DescribeReply(const CCloudCmdJson& command) {
  CString text;
  if (command.errorCategory == 0)
    text = L"success";
  else
    text.Format(L"category %d", command.errorCategory);
  if (command.errorCode != 0) text.AppendFormat(L" err_code(%d:%s)", command.errorCode, command.errorText);
  return text;
}

namespace {
// The position of a positional read or write (one system call, the file pointer untouched).
OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}
}  // namespace

bool ReadFileAt(HANDLE file, std::int64_t offset, void* buffer, DWORD length, DWORD& read) {
  read = 0;
  if (offset < 0) return false;
  OVERLAPPED at = At(offset);
  return ReadFile(file, buffer, length, &read, &at) != FALSE;
}

bool WriteFileAt(HANDLE file, std::int64_t offset, const void* buffer, DWORD length, DWORD& written) {
  written = 0;
  if (offset < 0) return false;
  OVERLAPPED at = At(offset);
  return WriteFile(file, buffer, length, &written, &at) != FALSE && written == length;
}
