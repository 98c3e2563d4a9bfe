/*
 * Holds the state that uploads and downloads share, from construction to the single end of a task.
 * A request's sequence number is recorded with its task, progress on it is traced through the
 * request table to a block, and the block list is summed into the item's progress. Pausing drops
 * the commands, blocks and hosts, so a resumed task builds them again. Finish takes the end once
 * and routes it by kind: a sync task goes to the host, a group or safe-box task reports or
 * notifies directly. The command list has its own lock, which is released before the host is
 * called.
 */
#include "transfer/transfer_task.h"

#include <algorithm>
#include <memory>

#include "engine/file_system.h"
#include "engine/hash.h"
#include "engine/sync_log.h"
#include "foundation/file_util.h"
#include "netul/netul.h"
#include "request/cmd_mgr.h"
#include "win/error.h"
#include "win/time.h"

namespace skyapi {

namespace {

// Lengths are compared first, so a prefix never matches: "d" equals "D" but not "dx".
bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  const size_t n = std::wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

}  // namespace

std::wstring CacheTransferFile(const std::wstring& filesDir, const std::wstring& stem, const std::wstring& hash,
                               const wchar_t* ending) {
  return filesDir + L"/" + stem + L"_" + hash + ending;
}

// For the server path "/a/b.txt" and the hash H the name is "_a_b.txt_H.tmp". The stem must hold
// no separator, or the part file would fall into a subfolder of filesDir.
std::wstring DownloadPartFile(const std::wstring& filesDir, const std::wstring& serverPath, const std::wstring& hash) {
  std::wstring flat = serverPath;
  for (wchar_t& c : flat)
    if (c == L'\\' || c == L'/') c = L'_';
  return CacheTransferFile(filesDir, flat, hash, L".tmp");
}

IHttpLibrary* ITransferHost::HttpLibrary() { return Commands().FirstLibrary(); }

std::wstring ITransferHost::VolumeFsName(const std::wstring& path) {
  return GetVolumeFileSystem(CString(path.c_str())).GetString();
}

// Copies block by block into the temporary file and hashes on the way, so the content is verified
// without a second read. The destination is touched only by the final move, after size and hash
// have matched.
int ITransferHost::CopyLocalFile(const std::wstring& source, const std::wstring& destination, const CloudNode& item,
                                 const std::wstring& tempPath) {
  HANDLE in = engine::CreateFileLongPath(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return 2;
  LARGE_INTEGER size{};
  // A source of another size cannot be the wanted content, so it is turned down before a temporary
  // file is made.
  if (!GetFileSizeEx(in, &size) || static_cast<uint64_t>(size.QuadPart) != item.size) {
    CloseHandle(in);
    return 2;
  }
  if (!engine::CreateDirectoryTree(tempPath, false)) {
    CloseHandle(in);
    return 3;
  }
  HANDLE out = engine::CreateFileLongPath(tempPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return 3;
  }
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[engine::kBlockSize]);
  std::string hashes;
  uint64_t copied = 0;
  int result = 1;
  DWORD writeError = 0;  // kept for the caller past the clean-up below
  for (;;) {
    // Stop and cancellation are looked at once per block, which bounds the wait to one read and
    // one write. They share result 3 with a failed destination.
    if (IsStopEvent() || IsDownloadCancelled(destination)) {
      result = 3;
      break;
    }
    DWORD got = 0;
    if (!ReadFile(in, buffer.get(), engine::kBlockSize, &got, nullptr)) {
      result = 2;
      break;
    }
    if (got == 0) break;
    // The item's hash is not the hash of the bytes: it is the SHA-1 of the blocks' SHA-1 texts
    // joined without a separator. A file of three blocks gives three texts in file order, hashed
    // once more after the loop.
    hashes += win::WideToUtf8(engine::HashBuffer(buffer.get(), got, engine::kHashSha1));
    DWORD written = 0;
    // A short write counts as a failure too. The error code is read at once, before another system
    // call can replace it.
    if (!WriteFile(out, buffer.get(), got, &written, nullptr) || written != got) {
      writeError = GetLastError();
      result = 3;
      break;
    }
    copied += got;
  }
  // Both handles must be closed before the move and the removal below: neither was opened with
  // delete sharing, and Windows refuses to rename or delete a file held that way.
  CloseHandle(in);
  CloseHandle(out);
  // The size is checked again because the source is opened with write sharing and may change
  // during the copy. An item without a hash is accepted on its size alone.
  if (result == 1 && (copied != item.size ||
                      (!item.hash.empty() &&
                       engine::HashBuffer(hashes.data(), hashes.size(), engine::kHashSha1) != item.hash)))
    result = 2;
  // The times are set on the temporary file, so the file already carries them when it appears at
  // the destination.
  if (result == 1) {
    engine::SetFileTimes(tempPath, item.ctime, item.mtime);
    if (!engine::CreateDirectoryTree(destination, false) || !engine::MovePath(tempPath, destination)) result = 3;
  }
  if (result != 1) engine::RemoveFile(tempPath);
  if (writeError != 0) SetLastError(writeError);
  return result;
}

CSyncFile::CSyncFile(ITransferHost& host, uint32_t ownerThread, const CloudNode& item, int download, int kind)
    : host_(host), download_(download), item_(item), ownerThread_(ownerThread), creationTick_(GetTickCount()),
      kind_(kind) {
  // Only a download announces itself here. The event carries the kind given to the constructor,
  // not one set later by SetGroupInfo or SetSafeBoxInfo.
  if (download_) ReportEvent(kEventDownloadAdded);
}

CSyncFile::~CSyncFile() {
  CloseFile();
  // The host drops its sequence numbers for this task before the object is gone; otherwise its
  // index could lead a late reply to a destroyed task.
  host_.CommandsForgotten(*this, commands_);
  if (!(errorType_ != 0 && (kind_ == kTransferGroup || kind_ == kTransferSafeBox))) {
    // Group and safe-box tasks tell the client of their end in Finish, and their step of a
    // stop; an end event here would reach the client as a finished transfer once more, or
    // for one that was cancelled or failed.
    if (kind_ == kTransferSync) ReportEvent(download_ ? kEventDownloadEnded : kEventUploadEnded);
    // A task without success may still have work in the library. The ids go out as one text, each
    // followed by a space, such as "12 15 ".
    if (!succeeded_) {
      std::wstring ids;
      for (uint32_t id : httpTasks_) ids += std::to_wstring(static_cast<int32_t>(id)) + L" ";
      engine::WriteSyncLog(engine::kLogBlock, L"[%u] clean http task %s\r\n", LogId(), ids);
      IHttpLibrary* library = host_.HttpLibrary();
      if (!ids.empty() && library) library->SetStringOption("cancel_task", win::WideToUtf8(ids).c_str());
    }
    if (paused_) host_.RemovePausedTask(download_ != 0);
  }
}

void CSyncFile::LetTheWorkerDriveWhileHashing(uint64_t size) {
  if (size > kLongHash) host_.Commands().HandBackFirstLibrary();
}

void CSyncFile::ReportEvent(int event) { host_.ReportTaskEvent(kind_, item_, event); }

void CSyncFile::SetGroupInfo(const std::wstring& groupId, const std::wstring& groupAddress) {
  kind_ = kTransferGroup;
  groupId_ = groupId;
  groupAddress_ = groupAddress;
}

void CSyncFile::SetSafeBoxInfo(const std::wstring& groupAddress, const std::wstring& safeKey) {
  kind_ = kTransferSafeBox;
  groupAddress_ = groupAddress;
  safeKey_ = safeKey;
}

std::wstring CSyncFile::SafeKey() const { return kind_ == kTransferSafeBox ? safeKey_ : host_.SafeBoxKey(); }

// The flag is kept in the item as well because the event hands out the item; a progress event is
// what carries the change to the host.
void CSyncFile::SetPriority() {
  priority_ = 1;
  item_.priority = 1;
  ReportEvent(download_ ? kEventDownloadProgress : kEventUploadProgress);
}

void CSyncFile::Pause() {
  paused_ = 1;
  host_.AddPausedTask(download_ != 0);
  std::wstring list;
  std::vector<uint32_t> forgotten;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (uint32_t s : commands_) list += std::to_wstring(static_cast<int32_t>(s)) + L" ";
    // The numbers are swapped out under the lock and handed to the host after it: the mutex is not
    // recursive, so a host that called OwnsCommand from inside CommandsForgotten would deadlock.
    // From here on OwnsCommand denies the old numbers.
    forgotten.swap(commands_);
  }
  host_.CommandsForgotten(*this, forgotten);
  engine::WriteSyncLog(engine::kLogBlock, L"[%u] pause task %s\r\n", LogId(), list);
  blocks_.clear();
  requests_.clear();
  currentHost_.clear();
  hostList_.clear();
  CloseFile();
}

void CSyncFile::ClearPause() {
  // The flag falls first, so the destructor does not call RemovePausedTask a second time.
  paused_ = 0;
  host_.RemovePausedTask(download_ != 0);
}

void CSyncFile::AddCommand(uint32_t sequence) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    commands_.push_back(sequence);
  }
  host_.CommandOwned(*this, sequence);
}

bool CSyncFile::OwnsCommand(uint32_t sequence) {
  std::lock_guard<std::mutex> hold(lock_);
  return std::find(commands_.begin(), commands_.end(), sequence) != commands_.end();
}

void CSyncFile::OnBlockProgress(uint32_t sequence, uint64_t bytes) {
  if (paused_) return;
  BlockRequest* request = FindBlockRequestById(sequence);
  BlockInfo* block = request ? FindBlockByHash(request->hash) : nullptr;
  if (!block) {
    const std::wstring hash = request ? request->hash : std::wstring();
    engine::WriteSyncLog(0, L"[upload][%u] block error, invalid block:%s%s\r\n", LogId(), hash, hash);
    return;
  }
  // The figure replaces the last one and is not added to it. It is capped at the block's size:
  // 1200 bytes reported for a block of 1000 count as 1000.
  block->transferred = static_cast<int64_t>(std::min<uint64_t>(bytes, static_cast<uint64_t>(block->bsize)));
  UpdateProgress();
}

// A block with any nonzero found value counts whole, the others by the bytes reported. For a file
// of 1000000 bytes with its first block of 524288 done and 100000 bytes of the second sent, 624288
// bytes give 62 percent.
void CSyncFile::UpdateProgress() {
  uint64_t transferred = 0;
  for (const BlockInfo& b : blocks_)
    transferred += b.found ? static_cast<uint64_t>(b.bsize) : static_cast<uint64_t>(std::max<int64_t>(b.transferred, 0));
  transferred = std::min(transferred, item_.size);
  item_.transferred = transferred;
  if (!stored_ && !addPending_) {
    if (item_.size != 0) {
      int percent = static_cast<int>(transferred * 100 / item_.size);
      // A started transfer shows at least 1 percent: 5000 of 1000000 bytes would round down to 0.
      if (percent == 0 && transferred != 0) percent = 1;
      item_.percent = percent;
    }
  } else {
    item_.percent = 100;
  }
  ReportEvent(download_ ? kEventDownloadProgress : kEventUploadProgress);
}

bool CSyncFile::TakeEnd(const wchar_t* how, int type, int code) {
  if (!ended_) {
    ended_ = true;
    return true;
  }
  engine::WriteSyncLog(0, L"[task][%u] ended already, %s (%d, %d) changes nothing, %s\r\n", LogId(), how, type, code,
                       item_.serverPath);
  return false;
}

void CSyncFile::Finish(int type, int code, const std::wstring& text) {
  if (!TakeEnd(L"finish", type, code)) return;
  errorType_ = type;
  errorCode_ = code;
  if (type == kErrOk) succeeded_ = 1;
  // Progress goes out before the end, so the last progress event does not follow the end event of
  // a group or safe-box task.
  UpdateProgress();
  // The local type changes along with the member because the calls below pass it on.
  if (code == kCodeCloudFull) errorType_ = type = kErrCloudFull;
  switch (kind_) {
    case kTransferSync:
      // No end event is sent here for a sync task; its destructor sends it.
      host_.OnTransferFinished(this, type, code, text);
      break;
    case kTransferGroup:
      if (type == kErrOk)
        ReportEvent(download_ ? kEventDownloadEnded : kEventUploadEnded);
      else
        host_.NotifyGroupEvent(item_.serverPath, L"", item_.groupContext, 0, 0, type, code);
      break;
    default:
      if (type == kErrOk)
        ReportEvent(download_ ? kEventDownloadEnded : kEventUploadEnded);
      else
        host_.NotifySafeBoxEvent(item_.serverPath, L"", item_.nid, 0, 0, type, code);
      break;
  }
}

// One request stands for a hash: while it is registered, a second sequence number for the same
// hash is not recorded.
void CSyncFile::RegisterBlockRequest(const std::wstring& hash, int index, uint32_t sequence) {
  if (FindBlockRequestByHash(hash)) return;
  requests_.push_back({sequence, hash, index});
}

// The pointer leads into the vector and is valid only until a request is added or removed.
BlockRequest* CSyncFile::FindBlockRequestById(uint32_t sequence) {
  for (BlockRequest& r : requests_)
    if (r.sequence == sequence) return &r;
  return nullptr;
}

BlockRequest* CSyncFile::FindBlockRequestByHash(const std::wstring& hash) {
  for (BlockRequest& r : requests_)
    if (r.hash == hash) return &r;
  return nullptr;
}

void CSyncFile::RemoveBlockRequest(const std::wstring& hash) {
  for (auto it = requests_.begin(); it != requests_.end(); ++it)
    if (it->hash == hash) {
      requests_.erase(it);
      return;
    }
}

// Marks one block per call. With the blocks A, B, A the first call for A marks the first, the
// second call the third, and a further call returns false. The value must not be 0, which means
// not done.
bool CSyncFile::MarkBlockDoneByHash(const std::wstring& hash, int value) {
  for (BlockInfo& b : blocks_)
    if (b.bhash == hash && b.found == 0) {
      b.found = value;
      return true;
    }
  return false;
}

// An empty list also counts as done, for example after Pause has cleared it.
bool CSyncFile::AllBlocksDone() const {
  return std::all_of(blocks_.begin(), blocks_.end(), [](const BlockInfo& b) { return b.found != 0; });
}

// Null means that every block is done or has its hash on the way; AllBlocksDone tells the two
// apart. Of two equal blocks the second waits while the first is in flight.
BlockInfo* CSyncFile::NextBlockToSend() {
  for (BlockInfo& b : blocks_)
    if (b.found == 0 && !FindBlockRequestByHash(b.bhash)) return &b;
  return nullptr;
}

BlockInfo* CSyncFile::FindBlockByHash(const std::wstring& hash) {
  for (BlockInfo& b : blocks_)
    if (b.bhash == hash) return &b;
  return nullptr;
}

void CSyncFile::SetTransferHosts(const HostGroup& group) {
  transferHost_ = group.http;
  currentHost_ = group.http;
  hostList_.clear();
  if (host_.Commands().Env().dnsCross != 0) {
    hostList_ = group.addr1[0] + L"," + group.addr2[0] + L",";
  } else {
    for (const std::wstring* parts : {group.addr1, group.addr2}) {
      // The third part of an address chooses the entry: "d" adds the transfer host, "p" the
      // address's own first part, anything else nothing. With host h, a first address of 1 marked
      // "p" and a second marked "d", the list is "1,h,".
      if (EqualsNoCase(parts[2], L"d"))
        hostList_ += transferHost_ + L",";
      else if (EqualsNoCase(parts[2], L"p"))
        hostList_ += parts[0] + L",";
    }
  }
  if (!group.backup.empty()) {
    hostList_ += group.backup;
    if (download_) hostList_ += L",";
  }
  // Without a transfer host the two URLs take over and the list built above is replaced, backup
  // included; transferHost_ stays empty.
  if (currentHost_.empty()) {
    currentHost_ = group.url1;
    hostList_ = group.url2;
  }
}

// Clearing the handle makes a repeated call harmless, as when a paused task is destroyed.
void CSyncFile::CloseFile() {
  if (file_ && file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = nullptr;
}

int CSyncFile::LibraryInt(const char* name) {
  IHttpLibrary* library = host_.HttpLibrary();
  int value = 0;
  if (!library || !library->GetIntOption(name, &value)) return 0;
  return value;
}

}  // namespace skyapi
