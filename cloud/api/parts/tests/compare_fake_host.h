// The host of the compare and download-pass tests.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../engine/tests/test_support.h"
#include "engine/file_system.h"
#include "journal/sync_db.h"
#include "parts/cloud_compare.h"
#include "win/text.h"

namespace skyapi::testing {

namespace fs = std::filesystem;

// A host over a real journal and a real sync folder that records what the pass asks.
template <class Base>
class FakeCompareHost : public Base {
 public:
  // Keeps a reference to the journal, which must outlive the host. The root carries no trailing
  // slash, because the paths appended to it start with a separator.
  FakeCompareHost(CSyncDB& journal, std::wstring root) : journal_(journal), root_(std::move(root)) {}
  CSyncDB& Journal() override { return journal_; }
  // Turns \docs\a.txt into the root followed by /docs/a.txt.
  std::wstring LocalPathOf(const std::wstring& serverPath) override {
    std::wstring relative = serverPath;
    for (wchar_t& c : relative)
      if (c == L'\\') c = L'/';
    return root_ + relative;
  }
  // Files and folders alike are keyed by the path after the root, leading separator included, such
  // as /docs/a.txt. The hash stays empty, and an entry whose information cannot be read is left
  // out as if it were absent.
  void ScanLocalTree(std::map<std::wstring, CloudNode>& entries) override {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(root_))) {
      const std::wstring full = entry.path().wstring();
      FileInfo info{};
      if (!engine::GetFileInfo(full, info)) continue;
      CloudNode item;
      item.serverPath = full.substr(root_.size());
      item.isFolder = info.isDirectory;
      item.size = info.size;
      item.mtime = static_cast<uint32_t>(info.lastWriteTime);
      item.ctime = static_cast<uint32_t>(info.creationTime);
      item.attr = info.attributes;
      entries[item.serverPath] = item;
    }
  }
  // With stopAfter at -1 the pass is never stopped and the checks are not counted. With 1, the
  // first check gives 1 > 1 and goes on, the second gives 2 > 1 and stops, and so does any later
  // one.
  bool IsStopEvent() override { return stopAfter >= 0 && ++stopChecks > stopAfter; }
  bool IsFat32() override { return false; }
  std::wstring ClientType() override { return clientType; }
  // The length test comes first because size() - 3 would wrap around for a shorter path.
  bool IsTempOrReservedName(const std::wstring& path) override {
    return path.size() >= 3 && path.compare(path.size() - 3, 3, L".td") == 0;
  }
  // The path is recorded before the forced failure, so a test sees the request even when nothing
  // was moved.
  bool RenameConflictCopy(const std::wstring& localPath) override {
    conflicts.push_back(localPath);
    if (failConflicts) return false;
    return engine::MovePath(localPath, localPath + L".backup");
  }
  void CacheClearAll() override { states.clear(); }
  bool CacheUpdate(const std::wstring& localPath, const CloudNode&, int state, bool, bool, bool) override {
    // Worked out before the new state is stored; afterwards the two would be equal and no change
    // would be reported.
    const bool changed = !states.count(localPath) || states[localPath] != state;
    states[localPath] = state;
    return changed;
  }
  void CacheRemove(const std::wstring& localPath) override { removed.insert(localPath); }
  void NotifyGone(const std::wstring& localPath, const CloudNode&) override { gone.insert(localPath); }
  void FlushView() override { ++flushes; }
  void SetNodeCount(size_t count) override { nodeCount = count; }
  void ResetTransferProgress() override {}
  void SetCompareDone(bool done) override { compareDone = done; }
  void SetWorkPending(bool pending) override { workPending = pending; }
  uint32_t ServerVersion() override { return serverVersion; }
  int EngineState() override { return state; }
  void ChangeState(int next) override { state = next; }
  void CountStat(int event, int) override { stats.push_back(event); }
  void QueueCompareDownload(const CloudNode& node, const std::wstring&) override {
    downloads.push_back(node.serverPath);
  }
  void AfterCompare() override { ++afterCompare; }

  // Takes a path with a leading slash, such as /docs/a.txt, and gives -1 for one that never got a
  // state since the last clear.
  int State(const std::string& relative) {
    auto it = states.find(root_ + win::Utf8ToWide(relative));
    return it == states.end() ? -1 : it->second;
  }

  std::wstring clientType = L"UI";
  int stopAfter = -1;
  int stopChecks = 0;
  bool failConflicts = false;
  // Newer than the version 5 that the compare tests give the journal, so orphan removal is allowed
  // unless a test lowers it.
  uint32_t serverVersion = 10;
  int state = 2;
  std::map<std::wstring, int> states;
  std::set<std::wstring> removed, gone;
  std::vector<std::wstring> conflicts, downloads;
  std::vector<int> stats;
  size_t nodeCount = 0;
  int flushes = 0, afterCompare = 0;
  bool compareDone = false, workPending = false;

 protected:
  CSyncDB& journal_;
  std::wstring root_;
};

// A sync folder with its journal in a temporary folder, and the host over both.
template <class Host>
class SyncFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database lies beside the sync folder, not in it, so a scan of the tree does not meet it.
    // Fixtures that override SetUp call this one first, since they may use the open journal.
    ASSERT_EQ(journal.Open(dir.Wide("filecache.db")), 1);
    fs::create_directories(dir.Path("sync"));
  }
  std::wstring Local(const std::string& relative) { return dir.Wide("sync/" + relative); }
  // A local file with the content and modification time.
  void Write(const std::string& relative, const std::string& bytes, uint32_t mtime) {
    fs::create_directories(dir.Path("sync/" + relative).parent_path());
    TempDir::Write(dir.Path("sync/" + relative), bytes);
    // The time is set last, because writing the content would give the file the current time.
    ASSERT_TRUE(engine::SetFileTimes(Local(relative), 0, mtime));
  }
  // A journal row of the last synced state.
  void Journal(const std::wstring& server, uint64_t size, uint32_t mtime, uint32_t ver = 1, int folder = 0) {
    CloudNode row;
    row.serverPath = server;
    row.size = size;
    row.mtime = mtime;
    row.ver = ver;
    row.isFolder = folder;
    journal.SaveEntry(row);
  }

  LogCapture log;
  TempDir dir;
  CSyncDB journal;
  // Declared last because it is built from the journal and the folder; it is also destroyed before
  // them.
  Host host{journal, dir.Wide("sync")};
};

}  // namespace skyapi::testing
