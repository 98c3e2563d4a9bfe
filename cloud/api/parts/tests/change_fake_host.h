// The todo driver's and the change replies' host as maps: local files, the status cache and
// the journal; the requests it is asked to send and what it tells the client are recorded.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/local_store_mgr.h"
#include "parts/change_replies.h"
#include "parts/event_queue.h"

namespace skyapi::testing {

struct SentRequest {
  std::wstring op, path, target;
  bool folder = false;
  uint32_t ctime = 0, mtime = 0;  // a folder's: the "fctime" and "fmtime" it is sent with
  bool operator==(const SentRequest&) const = default;
};

class FakeChangeHost : public IEventQueueHost, public IChangeReplyHost {
 public:
  struct Message {
    uint32_t code;
    std::vector<unsigned char> data;
  };
  std::map<std::wstring, LocalFileFacts> files;  // by local path
  std::set<std::wstring> locked;
  std::map<std::wstring, std::pair<CloudNode, uint32_t>> cache;
  std::map<std::wstring, int> shared;             // by local path
  std::map<std::wstring, std::pair<int, int>> cacheErrors;  // type, code
  std::map<std::wstring, CloudNode> journal;
  std::vector<SentRequest> sent;
  std::vector<int> errors;
  std::vector<std::wstring> diskWaits;  // server paths the busy-disk rule held, in order
  std::vector<std::pair<int, int>> errorCodes;
  std::vector<std::wstring> pushed;  // monitor events (local paths)
  std::vector<Message> messages;
  uint32_t serverChanges = 0;
  int64_t usedSpace = 0;
  int wakes = 0;
  bool monitorData = false;
  uint64_t maxFileSize = 4ull << 30;
  uint32_t diskBusy = 0;
  uint32_t nextTask = 1;  // 0: the service layer makes no request

  // IEventQueueHost
  std::wstring SyncRoot() override { return L"/sync"; }
  engine::SyncEngineState SyncEngineState() override { return kStateMonitor; }
  bool CacheGet(const std::wstring& local, CloudNode& item, uint32_t& state, uint32_t& base) override {
    base = 0;
    return CacheLookup(local, item, state);
  }
  void CacheSetState(const std::wstring&, uint32_t, bool) override {}
  void CacheWrite(const std::wstring& local, const CloudNode& item, uint32_t state) override {
    cache[local] = {item, state};
  }
  int CacheRemove(const std::wstring& local) override { return static_cast<int>(cache.erase(local)); }
  void CacheRename(const std::wstring& from, const std::wstring& to) override {
    // As the status cache does: the entry goes, its descendants move.
    cache.erase(from);
    std::map<std::wstring, std::pair<CloudNode, uint32_t>> moved;
    for (auto it = cache.begin(); it != cache.end();) {
      if (it->first.starts_with(from + L"/")) {
        moved[to + it->first.substr(from.size())] = it->second;
        it = cache.erase(it);
      } else {
        ++it;
      }
    }
    cache.merge(moved);
  }
  void CancelDownloadsUnder(const std::wstring&) override {}
  void DeleteUploadTask(uint32_t) override {}
  bool CanCancelUpload(const std::wstring&) override { return true; }
  void RecordCancelledTask(const CloudNode&) override {}
  uint32_t RunningUploadTasks() override { return 0; }
  uint64_t FastUploadFileSize() override { return 0; }

  // ITodoHost
  bool MonitorHasData() override { return monitorData; }
  bool ReadLocalFile(const std::wstring& path, LocalFileFacts& facts) override {
    auto it = files.find(path);
    if (it == files.end() || locked.count(path)) return false;
    facts = it->second;
    return true;
  }
  bool PathExists(const std::wstring& path) override { return files.count(path) != 0; }
  bool IsTempOrReservedName(const std::wstring& path) override { return path.ends_with(L".tmp"); }
  bool CanOpenForUpload(const std::wstring& path) override { return !path.ends_with(L".crdownload"); }
  uint64_t MaxFileSize() override { return maxFileSize; }
  uint32_t DiskBusyBytesPerSecond() override { return diskBusy; }
  void ShowWaitingForDisk(const SyncEvent& e) override { diskWaits.push_back(e.item.serverPath); }
  void ReportSyncError(int kind, int code, const std::wstring&) override {
    errors.push_back(kind);
    errorCodes.emplace_back(kind, code);
  }
  uint32_t SendCreateDir(const std::wstring& path, uint32_t fctime, uint32_t fmtime, uint32_t) override {
    sent.push_back({L"mkdir", path, L"", true, fctime, fmtime});
    return Task();
  }
  uint32_t SendDelete(const std::wstring& path, bool folder) override {
    sent.push_back({L"delete", path, L"", folder});
    return Task();
  }
  uint32_t SendRename(const std::wstring& source, const std::wstring& target, bool folder) override {
    sent.push_back({L"rename", source, target, folder});
    return Task();
  }
  uint32_t SendMove(const std::wstring& source, const std::wstring& target, bool folder) override {
    sent.push_back({L"move", source, target, folder});
    return Task();
  }
  uint32_t StartUpload(const SyncEvent& e, const std::wstring& source) override {
    sent.push_back({L"upload", e.item.serverPath, source});
    return Task();
  }
  bool JournalGet(const std::wstring& serverPath, CloudNode& row) override {
    auto it = journal.find(serverPath);
    if (it == journal.end()) return false;
    row = it->second;
    return true;
  }
  bool CacheLookup(const std::wstring& local, CloudNode& item, uint32_t& state) override {
    auto it = cache.find(local);
    if (it == cache.end()) return false;
    item = it->second.first;
    state = it->second.second;
    return true;
  }
  void CacheDelete(const std::wstring& local) override { cache.erase(local); }
  void CacheChangeStatus(const std::wstring& local, uint32_t state) override { cache[local].second = state; }

  // IChangeReplyHost
  void JournalSave(const CloudNode& row) override { journal[row.serverPath] = row; }
  void JournalDelete(const std::wstring& serverPath) override { journal.erase(serverPath); }
  std::vector<std::wstring> JournalListBelow(const std::wstring& folder) override {
    std::vector<std::wstring> out;
    for (const auto& [path, row] : journal)
      if (path.starts_with(folder + L"\\")) out.push_back(path);
    return out;
  }
  int CacheSharedFlag(const std::wstring& local) override {
    if (!cache.count(local)) return -1;
    auto it = shared.find(local);
    return it == shared.end() ? 0 : it->second;
  }
  void CacheSetSharedFlag(const std::wstring& local, int flag) override { shared[local] = flag; }
  void CacheSetError(const std::wstring& local, int type, int code) override { cacheErrors[local] = {type, code}; }
  std::vector<std::wstring> ListFolder(const std::wstring& local) override {
    std::vector<std::wstring> out;
    for (const auto& [path, facts] : files)
      if (path.starts_with(local + L"/")) out.push_back(path.substr(local.size()));
    return out;
  }
  void PushMonitorEvent(const std::wstring& local, uint32_t) override { pushed.push_back(local); }
  void QueueViewRefresh(const std::wstring&) override {}
  void AddServerChanges(uint32_t count) override { serverChanges += count; }
  void AddUsedSpace(int64_t bytes) override { usedSpace += bytes; }
  void NotifyStatus() override {}
  void NotifyClient(uint32_t code, uint32_t size, const void* data) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    messages.push_back({code, std::vector<unsigned char>(bytes, bytes + size)});
  }
  void WakeEngine() override { ++wakes; }

 private:
  uint32_t Task() { return nextTask == 0 ? 0 : nextTask++; }
};

}  // namespace skyapi::testing
