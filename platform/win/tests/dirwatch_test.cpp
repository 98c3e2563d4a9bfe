#include "win/dirwatch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "win/error.h"
#include "win/text.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
constexpr DWORD kAll = kNames | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

using Change = std::pair<DWORD, std::wstring>;

class DirWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dirwatch-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void Write(const std::string& rel, const std::string& text = "x") { std::ofstream(root_ / rel) << text; }

  // Collects the records of `key` until `until` holds or nothing arrives for 5 seconds.
  std::vector<Change> Collect(win::DirectoryChangePort& port, ULONG_PTR key,
                              const std::function<bool(const std::vector<Change>&)>& until) {
    std::vector<Change> seen;
    win::DirectoryChangePacket packet;
    while (!until(seen) && port.Wait(packet, 5000)) {
      if (packet.key != key) continue;
      for (const auto& c : packet.changes) seen.emplace_back(c.action, c.name);
    }
    return seen;
  }
  static std::function<bool(const std::vector<Change>&)> Has(Change wanted) {
    return [wanted](const std::vector<Change>& seen) {
      return std::find(seen.begin(), seen.end(), wanted) != seen.end();
    };
  }

  fs::path root_;
};

// Sees the port list a folder: the port adds the folder's watch and then reads what the
// folder holds, which closes the folder (seen by this observer of its parent). From then on
// nothing done in that folder can go unseen by the port.
class ListingSeen {
 public:
  explicit ListingSeen(const fs::path& parent) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, parent.c_str(), IN_CLOSE_NOWRITE | IN_ONLYDIR);
  }
  ~ListingSeen() {
    if (fd_ >= 0) close(fd_);
  }
  // True once the folder `name` of the parent has been listed, false after five seconds.
  bool Wait(const std::string& name) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 5000) != 1) return false;
      ssize_t got = read(fd_, buffer, sizeof buffer);
      for (char* p = buffer; got > 0 && p < buffer + got;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + event->len;
        if ((event->mask & IN_ISDIR) && event->len && name == event->name) return true;
      }
    }
  }

 private:
  int fd_;
};

}  // namespace

TEST_F(DirWatch, ReportsAddedModifiedRemovedAndRenamedFiles) {
  win::DirectoryChangePort port;
  ASSERT_EQ(port.Watch(7, root_.wstring(), false, kAll), ERROR_SUCCESS);
  Write("a.txt");
  Write("a.txt", "longer");
  fs::rename(root_ / "a.txt", root_ / "b.txt");
  fs::remove(root_ / "b.txt");
  auto seen = Collect(port, 7, Has({FILE_ACTION_REMOVED, L"b.txt"}));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), Change(FILE_ACTION_ADDED, L"a.txt"));
  EXPECT_NE(std::find(seen.begin(), seen.end(), Change(FILE_ACTION_MODIFIED, L"a.txt")), seen.end());
  auto old = std::find(seen.begin(), seen.end(), Change(FILE_ACTION_RENAMED_OLD_NAME, L"a.txt"));
  ASSERT_NE(old, seen.end());
  ASSERT_NE(old + 1, seen.end());
  EXPECT_EQ(*(old + 1), Change(FILE_ACTION_RENAMED_NEW_NAME, L"b.txt"));  // both halves together
  EXPECT_EQ(seen.back(), Change(FILE_ACTION_REMOVED, L"b.txt"));
}

TEST_F(DirWatch, FilterLeavesOutModificationsAndFolders) {
  win::DirectoryChangePort port;
  ASSERT_EQ(port.Watch(1, root_.wstring(), false, FILE_NOTIFY_CHANGE_FILE_NAME), ERROR_SUCCESS);
  fs::create_directory(root_ / "folder");
  Write("f.txt");
  Write("f.txt", "changed");
  Write("last.txt");
  auto seen = Collect(port, 1, Has({FILE_ACTION_ADDED, L"last.txt"}));
  EXPECT_EQ(seen, (std::vector<Change>{{FILE_ACTION_ADDED, L"f.txt"}, {FILE_ACTION_ADDED, L"last.txt"}}));
}

TEST_F(DirWatch, SubtreeFollowsNewAndRenamedFolders) {
  fs::create_directories(root_ / "old/deep");
  win::DirectoryChangePort port;
  ASSERT_EQ(port.Watch(2, root_.wstring(), true, kNames), ERROR_SUCCESS);
  Write("old/deep/x.jpg");
  fs::create_directory(root_ / "new");
  Write("new/y.jpg");
  fs::rename(root_ / "old", root_ / "moved");
  Write("moved/deep/z.jpg");
  auto seen = Collect(port, 2, Has({FILE_ACTION_ADDED, L"moved/deep/z.jpg"}));
  for (const Change& wanted : std::vector<Change>{{FILE_ACTION_ADDED, L"old/deep/x.jpg"},
                                                  {FILE_ACTION_ADDED, L"new"},
                                                  {FILE_ACTION_ADDED, L"new/y.jpg"},
                                                  {FILE_ACTION_RENAMED_OLD_NAME, L"old"},
                                                  {FILE_ACTION_RENAMED_NEW_NAME, L"moved"},
                                                  {FILE_ACTION_ADDED, L"moved/deep/z.jpg"}})
    EXPECT_NE(std::find(seen.begin(), seen.end(), wanted), seen.end()) << win::WideToUtf8(wanted.second);

  // Without the subtree nothing below the folder is reported.
  win::DirectoryChangePort flat;
  ASSERT_EQ(flat.Watch(3, root_.wstring(), false, kNames), ERROR_SUCCESS);
  Write("new/hidden.jpg");
  Write("top.jpg");
  seen = Collect(flat, 3, Has({FILE_ACTION_ADDED, L"top.jpg"}));
  EXPECT_EQ(seen, (std::vector<Change>{{FILE_ACTION_ADDED, L"top.jpg"}}));
}

// A folder made in the tree is watched as soon as it appears, whether or not the caller is
// reading: a file made in it and moved out at once comes as an addition and a rename, not
// as an unknown file appearing elsewhere.
TEST_F(DirWatch, ANewFolderIsWatchedBeforeTheCallerReads) {
  win::DirectoryChangePort port;
  ASSERT_EQ(port.Watch(6, root_.wstring(), true, kNames), ERROR_SUCCESS);
  ListingSeen listing(root_);
  fs::create_directory(root_ / "new");
  ASSERT_TRUE(listing.Wait("new"));
  Write("new/f.txt");
  fs::rename(root_ / "new/f.txt", root_ / "f.txt");
  auto seen = Collect(port, 6, Has({FILE_ACTION_RENAMED_NEW_NAME, L"f.txt"}));
  EXPECT_EQ(seen, (std::vector<Change>{{FILE_ACTION_ADDED, L"new"},
                                       {FILE_ACTION_ADDED, L"new/f.txt"},
                                       {FILE_ACTION_RENAMED_OLD_NAME, L"new/f.txt"},
                                       {FILE_ACTION_RENAMED_NEW_NAME, L"f.txt"}}));
}

// A folder moved in with contents: what it holds is reported as added, each folder right
// before its entries, by name; its folders are watched from then on.
TEST_F(DirWatch, AFolderMovedInComesWithWhatItHolds) {
  fs::create_directories(root_ / "outside/in/sub");
  fs::create_directory(root_ / "tree");
  Write("outside/in/b.txt");
  Write("outside/in/a.txt");
  Write("outside/in/sub/c.txt");
  win::DirectoryChangePort port;
  ASSERT_EQ(port.Watch(8, (root_ / "tree").wstring(), true, kNames), ERROR_SUCCESS);
  ListingSeen listing(root_ / "outside/in");  // the observer follows the folder as it moves
  fs::rename(root_ / "outside/in", root_ / "tree/in");
  ASSERT_TRUE(listing.Wait("sub"));  // the deepest folder is listed last
  fs::rename(root_ / "tree/in/sub/c.txt", root_ / "tree/c.txt");
  auto seen = Collect(port, 8, Has({FILE_ACTION_RENAMED_NEW_NAME, L"c.txt"}));
  EXPECT_EQ(seen, (std::vector<Change>{{FILE_ACTION_ADDED, L"in"},
                                       {FILE_ACTION_ADDED, L"in/a.txt"},
                                       {FILE_ACTION_ADDED, L"in/b.txt"},
                                       {FILE_ACTION_ADDED, L"in/sub"},
                                       {FILE_ACTION_ADDED, L"in/sub/c.txt"},
                                       {FILE_ACTION_RENAMED_OLD_NAME, L"in/sub/c.txt"},
                                       {FILE_ACTION_RENAMED_NEW_NAME, L"c.txt"}}));
}

// Entries that reach a folder while the port is still starting to watch it are seen both
// by the folder's listing and by their own events; each must still be reported once: made
// there or moved in from outside, as one addition; moved from elsewhere in the tree, as a
// rename or as an addition and a removal, never as an addition and then a rename onto it.
TEST_F(DirWatch, AFolderFillingAsItIsWatchedReportsEachEntryOnce) {
  enum class Arrival { kMade, kFromOutside, kFromTheTree };
  for (Arrival arrival : {Arrival::kMade, Arrival::kFromOutside, Arrival::kFromTheTree}) {
    SCOPED_TRACE(static_cast<int>(arrival));
    const fs::path base = root_ / std::to_string(static_cast<int>(arrival));
    fs::create_directories(base / "tree/src");
    fs::create_directory(base / "outside");
    constexpr int kFiles = 400;
    auto file = [](int i) { return std::to_string(i); };
    for (int i = 0; i < kFiles; ++i) {
      if (arrival == Arrival::kFromOutside) std::ofstream(base / "outside" / file(i)) << "x";
      if (arrival == Arrival::kFromTheTree) std::ofstream(base / "tree/src" / file(i)) << "x";
    }
    win::DirectoryChangePort port;
    ASSERT_EQ(port.Watch(5, (base / "tree").wstring(), true, kNames), ERROR_SUCCESS);
    fs::create_directory(base / "tree/new");
    for (int i = 0; i < kFiles; ++i) {
      const fs::path to = base / "tree/new" / file(i);
      if (arrival == Arrival::kMade) std::ofstream(to) << "x";
      if (arrival == Arrival::kFromOutside) fs::rename(base / "outside" / file(i), to);
      if (arrival == Arrival::kFromTheTree) fs::rename(base / "tree/src" / file(i), to);
    }
    std::ofstream(base / "tree/done") << "x";
    auto seen = Collect(port, 5, Has({FILE_ACTION_ADDED, L"done"}));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), Change(FILE_ACTION_ADDED, L"new"));
    std::map<Change, int> times;
    for (const Change& c : seen) ++times[c];
    for (int i = 0; i < kFiles; ++i) {
      const std::wstring name = L"new/" + win::Utf8ToWide(file(i));
      const std::wstring from = L"src/" + win::Utf8ToWide(file(i));
      const int added = times[Change(FILE_ACTION_ADDED, name)];
      if (arrival != Arrival::kFromTheTree) {
        EXPECT_EQ(added, 1) << win::WideToUtf8(name);
        continue;
      }
      const int renamed = times[Change(FILE_ACTION_RENAMED_NEW_NAME, name)];
      EXPECT_EQ(added + renamed, 1) << win::WideToUtf8(name);
      EXPECT_EQ(times[Change(FILE_ACTION_RENAMED_OLD_NAME, from)], renamed) << win::WideToUtf8(name);
      EXPECT_EQ(times[Change(FILE_ACTION_REMOVED, from)], added) << win::WideToUtf8(name);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>((arrival == Arrival::kFromTheTree ? 2 : 1) * kFiles + 2));
  }
}

TEST_F(DirWatch, MovesAcrossTheTreeBorder) {
  fs::create_directory(root_ / "in");
  fs::create_directory(root_ / "out");
  Write("out/arrives.txt");
  win::DirectoryChangePort port;
  ASSERT_EQ(port.Watch(4, (root_ / "in").wstring(), true, kNames), ERROR_SUCCESS);
  Write("in/leaves.txt");
  fs::rename(root_ / "in/leaves.txt", root_ / "out/leaves.txt");
  fs::rename(root_ / "out/arrives.txt", root_ / "in/arrives.txt");
  auto seen = Collect(port, 4, Has({FILE_ACTION_ADDED, L"arrives.txt"}));
  EXPECT_EQ(seen, (std::vector<Change>{{FILE_ACTION_ADDED, L"leaves.txt"},
                                       {FILE_ACTION_REMOVED, L"leaves.txt"},
                                       {FILE_ACTION_ADDED, L"arrives.txt"}}));
}

// A folder moved out of the tree is no longer followed, even when the folder it left is
// renamed right behind it (before the port has settled the move): what is done in the
// moved folder later is not reported under the renamed folder's name.
TEST_F(DirWatch, AFolderMovedOutStaysOutWhenTheFolderItLeftIsRenamed) {
  constexpr int kRounds = 20;
  fs::create_directory(root_ / "out");
  for (int i = 0; i < kRounds; ++i) fs::create_directories(root_ / "tree" / ("a" + std::to_string(i)) / "x");
  win::DirectoryChangePort port;
  ASSERT_EQ(port.Watch(3, (root_ / "tree").wstring(), true, kNames), ERROR_SUCCESS);
  std::vector<Change> expected;
  for (int i = 0; i < kRounds; ++i) {
    const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i);
    fs::rename(root_ / "tree" / a / "x", root_ / "out" / ("x" + std::to_string(i)));
    fs::rename(root_ / "tree" / a, root_ / "tree" / b);
    expected.insert(expected.end(), {{FILE_ACTION_REMOVED, win::Utf8ToWide(a + "/x")},
                                     {FILE_ACTION_RENAMED_OLD_NAME, win::Utf8ToWide(a)},
                                     {FILE_ACTION_RENAMED_NEW_NAME, win::Utf8ToWide(b)}});
  }
  Write("tree/moved.txt");
  expected.push_back({FILE_ACTION_ADDED, L"moved.txt"});
  EXPECT_EQ(Collect(port, 3, Has({FILE_ACTION_ADDED, L"moved.txt"})), expected);

  for (int i = 0; i < kRounds; ++i) Write("out/x" + std::to_string(i) + "/stray.txt");
  Write("tree/done.txt");
  EXPECT_EQ(Collect(port, 3, Has({FILE_ACTION_ADDED, L"done.txt"})),
            (std::vector<Change>{{FILE_ACTION_ADDED, L"done.txt"}}));
}

// What is done in a folder right after it moved out belongs to where it went, though its
// events may be read before the port knows that it left: nothing of it is reported, unless
// it comes back, under its new name; a folder made under its old name is a folder of its
// own. Each is followed as such afterwards.
TEST_F(DirWatch, AFolderJustMovedOutTakesItsChangesAlong) {
  enum Kind { kLeft, kBack, kRemade, kKinds };
  constexpr int kRounds = 8 * kKinds;
  fs::create_directory(root_ / "out");
  for (int i = 0; i < kRounds; ++i) fs::create_directories(root_ / "tree" / ("x" + std::to_string(i)));
  win::DirectoryChangePort port;
  ASSERT_EQ(port.Watch(3, (root_ / "tree").wstring(), true, kNames), ERROR_SUCCESS);
  std::vector<Change> expected, later;
  std::vector<std::string> laterWrites;
  auto added = [](const std::string& rel) { return Change(FILE_ACTION_ADDED, win::Utf8ToWide(rel)); };
  for (int i = 0; i < kRounds; ++i) {
    const std::string x = "x" + std::to_string(i), back = "back" + std::to_string(i);
    fs::rename(root_ / "tree" / x, root_ / "out" / x);
    Write("out/" + x + "/stray.txt");
    expected.push_back({FILE_ACTION_REMOVED, win::Utf8ToWide(x)});
    laterWrites.push_back("out/" + x + "/late.txt");
    switch (i % kKinds) {
      case kLeft:
        break;
      case kBack:
        fs::rename(root_ / "out" / x, root_ / "tree" / back);
        expected.insert(expected.end(), {added(back), added(back + "/stray.txt")});
        laterWrites.push_back("tree/" + back + "/late.txt");
        later.push_back(added(back + "/late.txt"));
        break;
      case kRemade:
        fs::create_directory(root_ / "tree" / x);
        Write("tree/" + x + "/early.txt");
        expected.insert(expected.end(), {added(x), added(x + "/early.txt")});
        laterWrites.push_back("tree/" + x + "/late.txt");
        later.push_back(added(x + "/late.txt"));
        break;
    }
  }
  Write("tree/moved.txt");
  expected.push_back(added("moved.txt"));
  EXPECT_EQ(Collect(port, 3, Has(added("moved.txt"))), expected);

  for (const std::string& rel : laterWrites) Write(rel);
  Write("tree/done.txt");
  later.push_back(added("done.txt"));
  EXPECT_EQ(Collect(port, 3, Has(added("done.txt"))), later);
}

TEST_F(DirWatch, RefusalsPostsStopsAndAVanishedFolder) {
  Write("file");
  win::DirectoryChangePort port;
  EXPECT_EQ(port.Watch(1, (root_ / "missing").wstring(), true, kNames), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(port.Watch(1, (root_ / "file").wstring(), true, kNames), ERROR_DIRECTORY);
  EXPECT_EQ(port.Watch(0, root_.wstring(), true, kNames), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(port.Watch(1, root_.wstring(), true, 0), ERROR_INVALID_PARAMETER);
  fs::create_directory(root_ / "w");
  ASSERT_EQ(port.Watch(1, (root_ / "w").wstring(), true, kNames), ERROR_SUCCESS);
  EXPECT_EQ(port.Watch(1, root_.wstring(), true, kNames), ERROR_INVALID_PARAMETER);  // key in use

  win::DirectoryChangePacket packet;
  EXPECT_FALSE(port.Wait(packet, 0));
  ASSERT_TRUE(port.Post(99, 4));
  ASSERT_TRUE(port.Wait(packet, 1000));
  EXPECT_TRUE(packet.posted);
  EXPECT_EQ(packet.key, 99u);
  EXPECT_EQ(packet.bytes, 4u);

  fs::remove_all(root_ / "w");
  bool ended = false;
  while (!ended && port.Wait(packet, 5000)) ended = packet.key == 1 && packet.error == ERROR_ACCESS_DENIED;
  EXPECT_TRUE(ended);
  EXPECT_TRUE(port.IsWatching(1));  // until it is unwatched
  EXPECT_TRUE(port.Unwatch(1));
  ASSERT_TRUE(port.Wait(packet, 1000));
  EXPECT_EQ(packet.key, 1u);
  EXPECT_EQ(packet.error, ERROR_OPERATION_ABORTED);
  EXPECT_FALSE(port.Unwatch(1));
  EXPECT_FALSE(port.IsWatching(1));
}

// Records the caller does not take pile up only as far as the system would queue events;
// past that the batch is lost, and what comes later arrives behind the loss. The changes are
// made in rounds, each waiting until the port has seen a new folder, so that the port has
// read everything (and the system's own queue never fills) before the caller first waits.
TEST_F(DirWatch, LostEventsArriveAsOverflow) {
  std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
  long limit = 0;
  limitFile >> limit;
  ASSERT_GT(limit, 0);
  ASSERT_LT(limit, 200000) << "the system queue is too long to fill here";
  win::DirectoryChangePort port;
  ASSERT_EQ(port.Watch(5, root_.wstring(), true, kNames), ERROR_SUCCESS);
  ListingSeen listing(root_);
  int marks = 0;
  auto seenByThePort = [&] {
    const std::string mark = "mark" + std::to_string(marks++);
    fs::create_directory(root_ / mark);
    return listing.Wait(mark);
  };
  for (long i = 0; i <= limit / 2 + 10; ++i) {
    std::string name = (root_ / ("f" + std::to_string(i))).string();
    std::ofstream{name};
    fs::remove(name);
    if (i % 1000 == 999) {
      ASSERT_TRUE(seenByThePort());
    }
  }
  ASSERT_TRUE(seenByThePort());
  ASSERT_TRUE(seenByThePort());  // and the records before the one before were handed over
  win::DirectoryChangePacket packet;
  ASSERT_TRUE(port.Wait(packet, 5000));
  EXPECT_EQ(packet.key, 5u);
  EXPECT_EQ(packet.error, ERROR_NOTIFY_ENUM_DIR);
  EXPECT_TRUE(packet.changes.empty());
  Write("after.txt");
  auto seen = Collect(port, 5, Has({FILE_ACTION_ADDED, L"after.txt"}));
  EXPECT_NE(std::find(seen.begin(), seen.end(), Change(FILE_ACTION_ADDED, L"after.txt")), seen.end());
}

// The two halves of a rename are queued one after the other, and a read can fall between
// them; a rename must still come as one pair, never as a removal and an addition (the sync
// engines would send a delete and an upload instead of a rename). Renames run back and forth
// on a thread of their own while the port reads; a few tens of thousands of them have the
// port read between the halves a few times, and the renaming thread may be held up for any
// time between them on a loaded machine.
TEST_F(DirWatch, ARenameReadHalfWayStillComesAsOnePair) {
  fs::create_directory(root_ / "a");
  fs::create_directory(root_ / "b");
  Write("a/f.txt");
  win::DirectoryChangePort port;
  ASSERT_EQ(port.Watch(9, root_.wstring(), true, kNames), ERROR_SUCCESS);
  constexpr int kRounds = 40000;
  // The renamer keeps at most kAhead renames ahead of the reader, so that a reader starved
  // on a loaded machine cannot let the kernel's event queue overflow.
  constexpr int kAhead = 2000;
  std::atomic<int> renamesRead{0};
  std::atomic<bool> readerEnded{false};
  std::thread renamer([&, this] {
    for (int i = 0; i < kRounds; ++i) {
      while (2 * i - renamesRead.load() > kAhead && !readerEnded.load()) std::this_thread::yield();
      fs::rename(root_ / "a/f.txt", root_ / "b/f.txt");
      fs::rename(root_ / "b/f.txt", root_ / "a/f.txt");
      if (i % 256 == 0) std::this_thread::yield();
    }
    Write("done.txt");
  });
  int pairs = 0, split = 0, lost = 0;
  bool done = false;
  win::DirectoryChangePacket packet;
  while (!done && port.Wait(packet, 5000)) {
    if (packet.key != 9) continue;
    if (packet.error == ERROR_NOTIFY_ENUM_DIR) ++lost;
    for (const auto& c : packet.changes) {
      if (c.action == FILE_ACTION_RENAMED_NEW_NAME) ++pairs;
      if (c.action == FILE_ACTION_REMOVED || (c.action == FILE_ACTION_ADDED && c.name != L"done.txt")) ++split;
      if (c.action == FILE_ACTION_ADDED && c.name == L"done.txt") done = true;
    }
    renamesRead.store(pairs + split / 2);
  }
  readerEnded.store(true);
  renamer.join();
  ASSERT_TRUE(done);
  ASSERT_EQ(lost, 0) << "the queue overflowed; the test proves nothing";
  EXPECT_EQ(split, 0);
  EXPECT_EQ(pairs, 2 * kRounds);
}
