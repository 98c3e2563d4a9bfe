// A stand-in for the engine side of the backup: a table of cloud entries by mirror path
// that the test fills, listings made from it, and the uploads the cache fed, each of which
// lands in the table as a synced file.
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backup/engine.h"
#include "backup/file_cache.h"
#include "win/user.h"
#include "win/testing/wait.h"

namespace backup::testing {

class FakeBackupEngine : public IBackupEngine {
 public:
  std::wstring root;
  std::atomic<uint64_t> maxUpload{0};
  std::atomic<uint32_t> running{0};
  std::atomic<uint32_t> state{5};
  std::atomic<bool> downloading{false};

  void Put(const std::wstring& mirror, bool folder, uint64_t size = 0, uint64_t time = 0, uint32_t st = kEntrySynced) {
    std::lock_guard<std::mutex> hold(lock_);
    CloudEntry e;
    e.isFolder = folder;
    e.size = size;
    e.modified = time;
    e.state = st;
    e.path = mirror;
    entries_[mirror] = e;
  }
  std::vector<std::pair<std::wstring, std::wstring>> Uploads() {
    std::lock_guard<std::mutex> hold(lock_);
    return uploads_;
  }
  std::vector<std::wstring> Cancelled() {
    std::lock_guard<std::mutex> hold(lock_);
    return cancelled_;
  }

  std::wstring GetDiskRoot() override { return root; }
  std::wstring GetSessionUser() override { return L"10001"; }
  bool GetFileInfo(const std::wstring& mirror, CloudEntry& out) override {
    std::lock_guard<std::mutex> hold(lock_);
    ++infoAsks_[mirror];
    const auto it = entries_.find(mirror);
    if (it == entries_.end()) return false;
    out = it->second;
    return true;
  }
  bool ListFolder(const std::wstring& folder, std::vector<CloudEntry>& out) override {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [path, e] : entries_)
      if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == L'/' &&
          path.find(L'/', folder.size() + 1) == std::wstring::npos)
        out.push_back(e);
    return true;
  }
  uint64_t MaxUploadSize() override { return maxUpload.load(); }
  uint32_t RunningTasks() override {
    ++runningAsks;
    return running.load();
  }
  uint32_t SyncState() override { return state.load(); }
  int UploadOutside(const std::wstring& mirror, const std::wstring& local) override {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(local, ec);
    {
      std::lock_guard<std::mutex> hold(lock_);
      uploads_.emplace_back(mirror, local);
    }
    Put(mirror, false, size, 0, kEntrySynced);
    // The engine makes the cloud folders on the way.
    for (std::wstring folder = mirror.substr(0, mirror.find_last_of(L'/')); folder.size() > root.size();
         folder = folder.substr(0, folder.find_last_of(L'/')))
      Put(folder, true);
    return 1;
  }
  bool CancelOutUpload(const std::wstring& path) override {
    std::lock_guard<std::mutex> hold(lock_);
    cancelled_.push_back(path);
    return true;
  }
  bool IsDownloading() override { return downloading.load(); }
  int RemoveItem(const std::wstring& mirror) override {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.erase(mirror);
    return 0;
  }
  void RestartSync() override { ++restarts; }
  std::atomic<int> restarts{0};
  std::atomic<int> runningAsks{0};  // how often the task count was read
  // How often the entry of a mirror path was asked for.
  int InfoAsks(const std::wstring& mirror) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = infoAsks_.find(mirror);
    return it == infoAsks_.end() ? 0 : it->second;
  }

 private:
  std::mutex lock_;
  std::map<std::wstring, CloudEntry> entries_;
  std::vector<std::pair<std::wstring, std::wstring>> uploads_;
  std::vector<std::wstring> cancelled_;
  std::map<std::wstring, int> infoAsks_;
};

// Dispatches what waits in this thread's queue.
inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// How the backup tests wait: every 10 ms, at most 15 s.
inline constexpr win::testing::Pace kPace{.limit = std::chrono::seconds(15), .step = std::chrono::milliseconds(10)};

// A temporary folder per test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "backup-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::wstring Path(const std::string& rel = "") const {
    const std::filesystem::path p = rel.empty() ? path_ : path_ / rel;
    return p.wstring();
  }
  void Write(const std::string& rel, const std::string& text) const {
    std::filesystem::create_directories((path_ / rel).parent_path());
    FILE* f = fopen((path_ / rel).c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  void MakeDir(const std::string& rel) const { std::filesystem::create_directories(path_ / rel); }

 private:
  std::filesystem::path path_;
};

// An engine whose disk root is dir's "mirror" folder, handed to the file cache.
inline std::shared_ptr<FakeBackupEngine> InstallFakeEngine(const TempDir& dir) {
  dir.MakeDir("mirror");
  auto engine = std::make_shared<FakeBackupEngine>();
  engine->root = dir.Path("mirror");
  CBackupFileCache::Instance().SetEngine(engine);
  return engine;
}

}  // namespace backup::testing
