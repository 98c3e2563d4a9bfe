#include "foundation/dir_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "temp_folder.h"
#include "win/error.h"

namespace fs = std::filesystem;

namespace {

// Records every call as one line of text and lets the test wait for a line.
class Recorder : public CDirectoryChangeHandler {
 public:
  void OnFileAdded(DWORD cookie, const CString& path) override { Add(L"added", cookie, path); }
  void OnFileRemoved(DWORD cookie, const CString& path) override { Add(L"removed", cookie, path); }
  void OnFileRenamed(DWORD cookie, const CString& oldPath, const CString& newPath) override {
    Add(L"renamed", cookie, oldPath + L" -> " + newPath);
  }
  void OnFileModified(DWORD cookie, const CString& path) override { Add(L"modified", cookie, path); }
  void OnWatchError(DWORD cookie, DWORD error, const CString& folder) override {
    CString text;
    text.Format(L"%u %s", error, folder);
    Add(L"error", cookie, text);
  }
  void OnWatchStarted(DWORD cookie, DWORD error, const CString& folder) override {
    CString text;
    text.Format(L"%u %s", error, folder);
    Add(L"started", cookie, text);
  }
  void OnWatchStopped(DWORD cookie, const CString& folder) override { Add(L"stopped", cookie, folder); }

  bool WaitFor(const std::wstring& line) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(5), [&] { return CountHeld(line) > 0; });
  }
  // Read under the lock the watcher's thread writes with.
  int Count(const std::wstring& line) {
    std::lock_guard<std::mutex> hold(lock_);
    return CountHeld(line);
  }
  std::vector<std::wstring> Lines() {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
  }

 private:
  void Add(const wchar_t* what, DWORD cookie, const CString& text) {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.push_back(std::wstring(what) + L"[" + std::to_wstring(cookie) + L"] " + text.GetString());
    changed_.notify_all();
  }
  int CountHeld(const std::wstring& line) const {
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::wstring> lines_;
};

constexpr DWORD kFilter = FilemonProc::kFilter;

std::wstring W(const fs::path& path) { return path.wstring(); }

}  // namespace

TEST(DirWatchInfo, DispatchesBatchesAndPairsASplitRename) {
  Recorder recorder;
  CDirWatchInfo watch(&recorder, L"/data/photos", kFilter, true, 5);
  watch.DispatchBatch({{FILE_ACTION_ADDED, L"a.jpg"},
                       {FILE_ACTION_MODIFIED, L"a.jpg"},
                       {FILE_ACTION_RENAMED_OLD_NAME, L"a.jpg"},
                       {FILE_ACTION_RENAMED_NEW_NAME, L"b.jpg"},
                       {FILE_ACTION_REMOVED, L"sub/c.jpg"},
                       {99, L"ignored"},
                       {FILE_ACTION_RENAMED_OLD_NAME, L"d.jpg"}});
  watch.DispatchBatch({{FILE_ACTION_RENAMED_NEW_NAME, L"e.jpg"}, {FILE_ACTION_ADDED, L"f.jpg"}});
  EXPECT_EQ(recorder.Lines(), (std::vector<std::wstring>{
                                  L"added[5] /data/photos/a.jpg",
                                  L"modified[5] /data/photos/a.jpg",
                                  L"renamed[5] /data/photos/a.jpg -> /data/photos/b.jpg",
                                  L"removed[5] /data/photos/sub/c.jpg",
                                  L"renamed[5] /data/photos/d.jpg -> /data/photos/e.jpg",
                                  L"added[5] /data/photos/f.jpg",
                              }));
  CDirWatchInfo slash(&recorder, L"/data/", kFilter, true, 0);
  EXPECT_EQ(slash.FullPath(L"x"), L"/data/x");
  EXPECT_EQ(slash.FullPath(std::wstring(2000, L'n')).GetLength(), 6 + 1280);
}

TEST(DirectoryChangeWatcher, RefusesBadArguments) {
  TempFolder dir;
  TempFolder::WriteBytes(dir.Path("file"), "x");
  Recorder recorder;
  CDirectoryChangeWatcher watcher;
  struct Case {
    std::wstring folder;
    DWORD filter;
    CDirectoryChangeHandler* handler;
    DWORD error;
  };
  const Case cases[] = {
      {L"", kFilter, &recorder, ERROR_INVALID_PARAMETER},
      {dir.WidePath(""), 0, &recorder, ERROR_INVALID_PARAMETER},
      {dir.WidePath(""), kFilter, nullptr, ERROR_INVALID_PARAMETER},
      {dir.WidePath("file"), kFilter, &recorder, ERROR_BAD_PATHNAME},
      {dir.WidePath("missing"), kFilter, &recorder, ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(watcher.WatchDirectory(1, CString(c.folder.c_str()), c.filter, c.handler, true), c.error);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(watcher.IsWatchingDirectory(CString(dir.WidePath("file").c_str())));
  EXPECT_FALSE(watcher.UnwatchAllDirectories());  // no worker was started
}

TEST(DirectoryChangeWatcher, ReportsChangesOnTheWorkerAndStopsCleanly) {
  TempFolder dir;
  const CString folder(W(dir.Path("watched")).c_str());
  fs::create_directory(dir.Path("watched"));
  auto* recorder = new Recorder;
  {
    CDirectoryChangeWatcher watcher;
    ASSERT_EQ(watcher.WatchDirectory(3, folder, kFilter, recorder, true), ERROR_SUCCESS);
    EXPECT_EQ(recorder->Count(L"started[3] 0 " + std::wstring(folder.GetString())), 1);
    EXPECT_TRUE(watcher.IsWatchingDirectory(folder));
    const std::wstring base = folder.GetString();
    fs::create_directory(dir.Path("watched/sub"));
    ASSERT_TRUE(recorder->WaitFor(L"added[3] " + base + L"/sub"));  // the new folder is watched now
    std::ofstream(dir.Path("watched/sub/new.jpg")) << "x";
    fs::rename(dir.Path("watched/sub/new.jpg"), dir.Path("watched/sub/renamed.jpg"));
    fs::remove(dir.Path("watched/sub/renamed.jpg"));
    EXPECT_TRUE(recorder->WaitFor(L"removed[3] " + base + L"/sub/renamed.jpg"));
    EXPECT_EQ(recorder->Count(L"added[3] " + base + L"/sub/new.jpg"), 1);
    EXPECT_EQ(recorder->Count(L"renamed[3] " + base + L"/sub/new.jpg -> " + base + L"/sub/renamed.jpg"), 1);

    // Watching the same text again replaces the watch.
    ASSERT_EQ(watcher.WatchDirectory(4, folder, kFilter, recorder, false), ERROR_SUCCESS);
    EXPECT_EQ(recorder->Count(L"stopped[3] " + base), 1);
    std::ofstream(dir.Path("watched/once.txt")) << "x";
    EXPECT_TRUE(recorder->WaitFor(L"added[4] " + base + L"/once.txt"));
    EXPECT_EQ(recorder->Count(L"added[3] " + base + L"/once.txt"), 0);

    EXPECT_TRUE(watcher.UnwatchDirectory(folder));
    EXPECT_FALSE(watcher.UnwatchDirectory(folder));
    EXPECT_FALSE(watcher.IsWatchingDirectory(folder));

    // After stopping everything the watcher starts again.
    ASSERT_EQ(watcher.WatchDirectory(5, folder, kFilter, recorder, true), ERROR_SUCCESS);
    EXPECT_TRUE(watcher.UnwatchAllDirectories());
    ASSERT_EQ(watcher.WatchDirectory(6, folder, kFilter, recorder, true), ERROR_SUCCESS);
    std::ofstream(dir.Path("watched/again.txt")) << "x";
    EXPECT_TRUE(recorder->WaitFor(L"added[6] " + base + L"/again.txt"));
  }
  // The watcher is gone and holds no reference any more: the last release deletes.
  EXPECT_EQ(recorder->Release(), 0);
}

TEST(DirectoryChangeWatcher, VanishedFolderEndsItsWatchWithAnError) {
  TempFolder dir;
  fs::create_directory(dir.Path("w"));
  const CString folder(W(dir.Path("w")).c_str());
  Recorder recorder;
  CDirectoryChangeWatcher watcher;
  ASSERT_EQ(watcher.WatchDirectory(1, folder, kFilter, &recorder, true), ERROR_SUCCESS);
  fs::remove_all(dir.Path("w"));
  EXPECT_TRUE(recorder.WaitFor(L"error[1] 5 " + std::wstring(folder.GetString())));
  // The worker handles one packet at a time: once it has started another watch, it has
  // finished with the error and removed the watch.
  fs::create_directory(dir.Path("other"));
  ASSERT_EQ(watcher.WatchDirectory(2, CString(W(dir.Path("other")).c_str()), kFilter, &recorder, true),
            ERROR_SUCCESS);
  EXPECT_FALSE(watcher.IsWatchingDirectory(folder));
  EXPECT_TRUE(watcher.UnwatchAllDirectories());
}

namespace {

std::mutex g_postLock;
std::condition_variable g_postArrived;
std::vector<std::pair<UINT, std::wstring>> g_posted;

BOOL RecordPost(HWND, UINT message, WPARAM wParam, LPARAM) {
  auto* path = reinterpret_cast<wchar_t*>(wParam);
  std::lock_guard<std::mutex> hold(g_postLock);
  g_posted.emplace_back(message, path);
  FreeChangePath(path);
  g_postArrived.notify_all();
  return TRUE;
}

bool Posted(const std::wstring& path) {
  std::unique_lock<std::mutex> hold(g_postLock);
  return g_postArrived.wait_for(hold, std::chrono::seconds(5), [&] {
    return std::find(g_posted.begin(), g_posted.end(), std::make_pair(WM_AUTOBACKUP_FILECHANGE, path)) !=
           g_posted.end();
  });
}

}  // namespace

TEST(FilemonProc, PostsAddedModifiedAndRenamedPathsButNoDeletions) {
  TempFolder dir;
  fs::create_directory(dir.Path("backup"));
  const std::wstring base = W(dir.Path("backup"));
  {
    FilemonProc monitor;
    monitor.SetMainWindow(reinterpret_cast<HWND>(1), &RecordPost);
    ASSERT_EQ(monitor.WatchFolder(CString(base.c_str())), ERROR_SUCCESS);
    EXPECT_TRUE(monitor.IsWatching(CString((base + L"/").c_str())));
    EXPECT_FALSE(monitor.IsWatching(CString(base.c_str())));  // only the stored text counts
    std::ofstream(dir.Path("backup/a.jpg")) << "x";
    fs::rename(dir.Path("backup/a.jpg"), dir.Path("backup/b.jpg"));
    fs::remove(dir.Path("backup/b.jpg"));
    std::ofstream(dir.Path("backup/last.jpg")) << "x";
    EXPECT_TRUE(Posted(base + L"/last.jpg"));
    EXPECT_TRUE(Posted(base + L"/a.jpg"));
    EXPECT_TRUE(Posted(base + L"/b.jpg"));
    {
      std::lock_guard<std::mutex> hold(g_postLock);
      const auto count = std::count_if(g_posted.begin(), g_posted.end(),
                                       [&](const auto& p) { return p.second == base + L"/b.jpg"; });
      EXPECT_EQ(count, 1);  // the rename only: the deletion posts nothing
    }
    // Another text of the folder stops every watch.
    monitor.UnwatchFolder(CString(base.c_str()));
    EXPECT_FALSE(monitor.IsWatching(CString((base + L"/").c_str())));
  }
}
