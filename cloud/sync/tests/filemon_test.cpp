// skysync's folder monitor on a real temporary folder: changes reach the monitor buffer as
// raw changes with full paths, renames with their old path, the cache folder stays silent.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "sync/changes/filemon.h"
#include "sync_temp.h"
#include "win/text.h"

using namespace skysync;
namespace fs = std::filesystem;

namespace {

// Collects buffered changes until `count` arrived or the time passed.
std::vector<MonitorEvent> Collect(MonitorBuffer& buffer, size_t count,
                                  std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  std::vector<MonitorEvent> events;
  const auto until = std::chrono::steady_clock::now() + limit;
  MonitorEvent e;
  while (events.size() < count && std::chrono::steady_clock::now() < until) {
    if (buffer.Pop(e))
      events.push_back(e);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return events;
}

TEST(SyncFolderMonitorTest, ReportsChangesWithFullPathsAndLeavesTheCacheFolderOut) {
  enginetest::TempTree tree;
  const fs::path root = fs::path(win::WideToUtf8(tree.Path("Sync")));
  fs::create_directories(root / "sub");
  fs::create_directories(root / ".Vexacache");
  MonitorBuffer buffer;
  SyncFolderMonitor monitor(buffer);
  ASSERT_EQ(monitor.WatchFolder(win::Utf8ToWide(root.string()), win::Utf8ToWide((root / ".Vexacache").string())), 0u);
  // A second watch of the same folder changes nothing.
  EXPECT_EQ(monitor.WatchFolder(win::Utf8ToWide(root.string()), L""), 0u);

  std::ofstream(root / ".Vexacache" / "block") << "cache";
  std::ofstream(root / "sub" / "a.txt") << "a";
  auto events = Collect(buffer, 1);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].type, kEventAdd);
  EXPECT_EQ(events[0].path, win::Utf8ToWide((root / "sub" / "a.txt").string()));
  Collect(buffer, 10, std::chrono::milliseconds(300));  // the write's modifications

  fs::rename(root / "sub" / "a.txt", root / "sub" / "b.txt");
  events = Collect(buffer, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, kEventRename);
  EXPECT_EQ(events[0].path, win::Utf8ToWide((root / "sub" / "b.txt").string()));
  EXPECT_EQ(events[0].secondPath, win::Utf8ToWide((root / "sub" / "a.txt").string()));

  fs::remove(root / "sub" / "b.txt");
  events = Collect(buffer, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, kEventDelete);

  monitor.StopWatching();
  std::ofstream(root / "late.txt") << "late";
  EXPECT_TRUE(Collect(buffer, 1, std::chrono::milliseconds(500)).empty());
  for (const MonitorEvent& e : events) EXPECT_EQ(e.path.find(L".Vexacache"), std::wstring::npos);
  EXPECT_FALSE(monitor.TakeLost());
}

TEST(SyncFolderMonitorTest, ExcludedPrefixCoversTheFolderAndItsContentsOnly) {
  MonitorBuffer buffer;
  SyncFolderMonitor monitor(buffer);
  enginetest::TempTree tree;
  fs::create_directories(win::WideToUtf8(tree.Path("S/.Vexacache")));
  ASSERT_EQ(monitor.WatchFolder(tree.Path("S"), tree.Path("S/.Vexacache")), 0u);
  EXPECT_TRUE(monitor.IsExcluded(tree.Path("S/.Vexacache")));
  EXPECT_TRUE(monitor.IsExcluded(tree.Path("S/.VEXACACHE/x")));
  EXPECT_FALSE(monitor.IsExcluded(tree.Path("S/.Vexacache2")));
  EXPECT_FALSE(monitor.IsExcluded(tree.Path("S/a")));
  // A file is no folder to watch.
  SyncFolderMonitor other(buffer);
  EXPECT_EQ(other.WatchFolder(tree.Write("S/file.txt", "f"), L""), 161u);
}

}  // namespace
