// The todo driver over a queue of events: which request each event becomes, and what the
// driver does with the event afterwards. Files, the status cache and the journal are maps;
// time is the manual clock.
#include "parts/todo_driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "change_fake_host.h"
#include "engine/disk_perf.h"
#include "engine/local_store_mgr.h"
#include "win/time.h"

namespace skyapi {
namespace {

using FakeHost = testing::FakeChangeHost;
using Sent = testing::SentRequest;

// Checks how queued change events turn into service requests, and whether an event then stays as
// running, rests for a later try or leaves the queue. A test describes the world in the fake host,
// appends events with Add, and then either runs a whole pass with Run or hands one event straight
// to BuildRequest. The results are read from host.sent, from the host's cache and from what is
// left in the queue. BusyDiskTest reuses the fixture with a large upload already at the head, to
// test the order of work while the disk is busy.
constexpr uint64_t kMiB = 1048576;

// The queue and the driver both work on the one host, so a test changes conditions between two
// passes by changing host's fields.
class TodoDriverTest : public ::testing::Test {
 protected:
  win::ManualClock clock{100000};
  // Members are built in declaration order: the host before the queue that takes it, and both
  // before the driver.
  FakeHost host;
  EventQueue queue{host};
  TodoDriver driver{queue, host};
  EventQueueSettings queueSettings;
  TodoSettings settings;

  // Returns the event inside the queue, not the local copy, so a test can still set execType,
  // oldServerPath or priority on what the driver will see.
  SyncEvent& Add(uint32_t kind, const std::wstring& serverPath, bool folder = false) {
    SyncEvent e;
    e.kind = kind;
    e.item.serverPath = serverPath;
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
    // becomes the name. The root "\" gives an empty name.
    e.item.name = serverPath.substr(serverPath.find_last_of(L'\\') + 1);
    e.item.isFolder = folder ? 1 : 0;
    e.localPath = queue.LocalPathOf(serverPath);
    e.tick = GetTickCount();
    queue.Events().push_back(e);
    return queue.Events().back();
  }
  // Every file is created at 1000 and modified at 2000; the two differ so that a test can tell
  // which time was sent.
  void AddFile(const std::wstring& serverPath, uint64_t size, bool folder = false) {
    host.files[queue.LocalPathOf(serverPath)] = {size, 1000, 2000, 0x20, folder};
  }
  // Time moves on before the pass, so an event added just before is 3 s old when the driver meets
  // it.
  void Run() {
    clock.Advance(3000);
    driver.RunEvents(queueSettings, settings);
  }
};

TEST_F(TodoDriverTest, SavedFileStartsAnUploadAndStaysQueuedAsRunning) {
  AddFile(L"\\A\\x.txt", 1234);
  Add(kChangeMod, L"\\A\\x.txt");
  Run();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0], (Sent{L"upload", L"\\A\\x.txt", queue.LocalPathOf(L"\\A\\x.txt")}));
  ASSERT_EQ(queue.Events().size(), 1u);
  const SyncEvent& e = queue.Events().front();
  EXPECT_TRUE(e.Running());
  // Add sets neither size nor time, so both values were taken from the host's file entry during
  // the pass.
  EXPECT_EQ(e.item.size, 1234u);
  EXPECT_EQ(e.item.mtime, 2000u);
  // Running events are not sent again.
  Run();
  EXPECT_EQ(host.sent.size(), 1u);
}

TEST_F(TodoDriverTest, UploadsThatCannotGoNowWaitAndThoseWithNothingToSendLeave) {
  struct Case {
    const wchar_t* name;
    uint64_t size;
    bool onDisk;
    uint32_t diskBusy;
    RequestResult expected;
    bool tooBig;
  };
  // The limit itself is already too big: 100 MiB is put off with an error, while one byte less is
  // sent.
  const uint64_t max = 100 * kMiB;
  const Case cases[] = {
      {L"\\a.txt", 10, true, 0, kReqSent, false},
      {L"\\gone.txt", 10, false, 0, kReqDropped, false},
      {L"\\x.tmp", 10, true, 0, kReqDropped, false},
      {L"\\dl.crdownload", 10, true, 0, kReqRetry, false},
      {L"\\max.bin", max, true, 0, kReqRetry, true},
      {L"\\under.bin", max - 1, true, 0, kReqSent, false},
      {L"\\big.bin", 70 * kMiB, true, 20 * kMiB, kReqRetry, false},
      {L"\\small.bin", 10 * kMiB, true, 20 * kMiB, kReqSent, false},
  };
  host.maxFileSize = max;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
    // Line-up of the whole error list below needs a fresh start for each case, or the error of
    // max.bin would count against the later ones.
    host.errors.clear();
    host.diskBusy = c.diskBusy;
    if (c.onDisk) AddFile(c.name, c.size);
    SyncEvent& e = Add(kChangeMod, c.name);
    // BuildRequest is called without a pass, so the test chooses the exec type itself.
    e.execType = kExecUpload;
    EXPECT_EQ(driver.BuildRequest(e, settings), c.expected);
    EXPECT_EQ(e.Running(), c.expected == kReqSent);
    // Compares two truth values, so an unexpected error fails the case just as a missing one does.
    EXPECT_EQ(host.errors == std::vector<int>{TodoDriver::kErrorFileTooBig}, c.tooBig);
  }
  EXPECT_EQ(host.cache[queue.LocalPathOf(L"\\x.tmp")].second, kTodoIgnore);
}

TEST_F(TodoDriverTest, RetriedEventRestsFifteenSecondsThenGoes) {
  AddFile(L"\\busy.bin", 70 * kMiB);
  host.diskBusy = 20 * kMiB;
  Add(kChangeMod, L"\\busy.bin");
  Run();
  EXPECT_TRUE(host.sent.empty());
  ASSERT_EQ(queue.Events().size(), 1u);
  host.diskBusy = 0;
  Run();  // still resting
  EXPECT_TRUE(host.sent.empty());
  // The first pass ran at 103000 and the second at 106000, only 3 s later. This step and the 3 s
  // in Run bring the third to 124000, past the rest.
  clock.Advance(TodoDriver::kRetryMs);
  Run();
  EXPECT_EQ(host.sent.size(), 1u);
}

TEST_F(TodoDriverTest, RequestWithoutTaskIdIsRetriedNotSentAgainInTheSamePass) {
  // The host answers the request with task id 0, which the driver must not take for a running
  // task.
  host.nextTask = 0;
  AddFile(L"\\A", 0, true);
  Add(kChangeMod, L"\\A", true);
  Run();
  EXPECT_EQ(host.sent.size(), 1u);
  ASSERT_EQ(queue.Events().size(), 1u);
  EXPECT_FALSE(queue.Events().front().Running());
  // A tick in the future is what makes the event rest.
  EXPECT_GT(queue.Events().front().tick, GetTickCount());
}

TEST_F(TodoDriverTest, NewFolderSendsItsModificationTimeAsFctimeAndItsCreationTimeAsFmtime) {
  AddFile(L"\\A", 0, true);  // created at 1000, modified at 2000
  Add(kChangeMod, L"\\A", true);
  Run();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0], (Sent{L"mkdir", L"\\A", L"", true, 2000, 1000}));
}

// Neither folder is on the host's disk. The journal row makes the difference: the known folder is
// marked as not down, the fresh one loses its cache entry, and both events leave.
TEST_F(TodoDriverTest, FolderGoneBeforeItsRequestLeavesTheCacheOrShowsNotDown) {
  const std::wstring known = queue.LocalPathOf(L"\\Known"), fresh = queue.LocalPathOf(L"\\Fresh");
  host.journal[L"\\Known"].isFolder = 1;
  host.cache[known] = {CloudNode{}, 8};
  host.cache[fresh] = {CloudNode{}, 8};
  Add(kChangeMod, L"\\Known", true);
  Add(kChangeMod, L"\\Fresh", true);
  Run();
  EXPECT_TRUE(host.sent.empty());
  EXPECT_TRUE(queue.Events().empty());
  EXPECT_EQ(host.cache[known].second, kTodoNotDown);
  EXPECT_EQ(host.cache.count(fresh), 0u);
}

TEST_F(TodoDriverTest, DeletesOfTheRootOrOfWhatNeverReachedTheServiceSendNothing) {
  host.journal[L"\\Up"].isFolder = 1;
  for (const wchar_t* path : {L"\\", L"", L"\\never.txt", L"\\Up"}) Add(kChangeDelete, path);
  Run();
  ASSERT_EQ(host.sent.size(), 1u);
  // Add left the event's folder flag at 0, so the true here comes from the journal row.
  EXPECT_EQ(host.sent[0], (Sent{L"delete", L"\\Up", L"", true}));
  EXPECT_EQ(queue.Events().size(), 1u);
}

// Parent folders are compared without regard to case: a target in \a counts as in place for
// \A\x.txt, and the request keeps the old spelling \A. A different parent, the root included,
// makes it a move.
TEST_F(TodoDriverTest, RenameInPlaceOrMoveByParentFolder) {
  struct Case {
    const wchar_t* to;
    Sent expected;
  };
  const Case cases[] = {
      {L"\\A\\y.txt", {L"rename", L"\\A\\x.txt", L"\\A\\y.txt"}},
      {L"\\a\\y.txt", {L"rename", L"\\A\\x.txt", L"\\A\\y.txt"}},
      {L"\\B\\x.txt", {L"move", L"\\A\\x.txt", L"\\B\\x.txt"}},
      {L"\\x.txt", {L"move", L"\\A\\x.txt", L"\\x.txt"}},
  };
  for (const Case& c : cases) {
    host.sent.clear();
    SyncEvent& e = Add(kChangeRename, c.to);
    e.oldServerPath = L"\\A\\x.txt";
    e.execType = kExecRename;
    EXPECT_EQ(driver.BuildRequest(e, settings), kReqSent);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0], c.expected);
  }
}

// The event is held, not lost: it goes in the first pass after the raw changes are gone.
TEST_F(TodoDriverTest, NothingStartsWhileRawChangesWait) {
  AddFile(L"\\a.txt", 1);
  Add(kChangeMod, L"\\a.txt");
  host.monitorData = true;
  Run();
  EXPECT_TRUE(host.sent.empty());
  host.monitorData = false;
  Run();
  EXPECT_EQ(host.sent.size(), 1u);
}

TEST_F(TodoDriverTest, UnknownExecTypeFails) {
  SyncEvent& e = Add(kChangeMod, L"\\a.txt");
  e.execType = 9;
  EXPECT_EQ(driver.BuildRequest(e, settings), kReqFailed);
}

// A file too big for the busy disk at the head of the queue: the folder work behind it goes
// on while it waits, unless that work touches the file's path; the file waits at most
// kDiskBusyMaxWaitMs, and goes at once when it is put first.
class BusyDiskTest : public TodoDriverTest {
 protected:
  // The file is added first and so stands at the head; the loop below also calls this by hand to
  // rebuild the scene.
  void SetUp() override {
    host.diskBusy = 20 * kMiB;
    AddFile(L"\\D\\big.bin", 100 * kMiB);
    host.cache[queue.LocalPathOf(L"\\D")] = {Folder(L"\\D"), kTodoSynced};
    Add(kChangeMod, L"\\D\\big.bin");
  }
  static CloudNode Folder(const std::wstring& serverPath) {
    CloudNode row;
    row.serverPath = serverPath;
    row.isFolder = 1;
    row.ver = 7;
    return row;
  }
  // Looks through everything sent since the host was last reset, not just the latest pass.
  bool Uploaded() {
    return std::any_of(host.sent.begin(), host.sent.end(), [](const Sent& s) { return s.op == L"upload"; });
  }
};

TEST_F(BusyDiskTest, FolderWorkBehindAWaitingFileGoesOnUnlessItTouchesTheFile) {
  struct Case {
    const char* what;
    uint32_t kind;
    const wchar_t* path;
    const wchar_t* oldPath;
    const wchar_t* op;  // the request sent while the file waits; null: nothing is sent
  };
  const Case cases[] = {
      {"create", kChangeMod, L"\\New", nullptr, L"mkdir"},
      {"rename", kChangeRename, L"\\Renamed", L"\\Old", L"rename"},
      {"delete", kChangeDelete, L"\\Gone", nullptr, L"delete"},
      {"rename of the file's folder", kChangeRename, L"\\E", L"\\D", nullptr},
      {"delete of the file's folder", kChangeDelete, L"\\D", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning into the same object keeps its address, so the queue and driver go on with the
    // emptied host.
    host = FakeHost{};
    queue.Events().clear();
    SetUp();
    AddFile(L"\\New", 0, true);
    AddFile(L"\\Renamed", 0, true);
    // A delete without a journal row sends nothing anyway. With a row for \D, its silence shows
    // that the waiting file held it back.
    for (const wchar_t* known : {L"\\Old", L"\\Gone", L"\\D"}) host.journal[known] = Folder(known);
    SyncEvent& behind = Add(c.kind, c.path, true);
    if (c.oldPath) behind.oldServerPath = c.oldPath;
    Run();
    EXPECT_EQ(host.diskWaits, std::vector<std::wstring>{L"\\D\\big.bin"}) << "the disk rule did not hold the file";
    EXPECT_FALSE(Uploaded());
    if (c.op == nullptr) {
      EXPECT_TRUE(host.sent.empty()) << "went ahead of the waiting file it touches";
      continue;
    }
    ASSERT_EQ(host.sent.size(), 1u) << "the work behind the waiting file did not go";
    EXPECT_EQ(host.sent[0].op, c.op);
    // A rename is recorded under its old path, other work under its own.
    EXPECT_EQ(host.sent[0].path, c.oldPath ? c.oldPath : c.path);
    // The file keeps its place at the head and still waits for the disk.
    EXPECT_EQ(queue.Events().front().item.serverPath, L"\\D\\big.bin");
    EXPECT_TRUE(queue.Events().front().WaitsForDisk());
  }
}

TEST_F(BusyDiskTest, AWaitingFileGoesAtTheLatestAfterTheLongestWait) {
  // Passes fall at 3, 21, 39 s and so on after this: 15 s of rest plus the 3 s in Run.
  const uint32_t start = GetTickCount();
  Run();
  ASSERT_FALSE(Uploaded());
  // Retried every 15 s while the disk stays busy, and held each time until the bound.
  while (GetTickCount() - start + TodoDriver::kRetryMs + 3000 < engine::kDiskBusyMaxWaitMs) {
    clock.Advance(TodoDriver::kRetryMs);
    Run();
    ASSERT_FALSE(Uploaded()) << (GetTickCount() - start) / 1000 << " s";
  }
  EXPECT_GT(host.diskWaits.size(), 15u);
  // The loop stopped because another 18 s reaches the bound, so the next pass is the first at or
  // beyond it and must send the file.
  clock.Advance(TodoDriver::kRetryMs);
  Run();
  EXPECT_TRUE(Uploaded()) << "still held after " << (GetTickCount() - start) / 1000 << " s";
  EXPECT_LE(GetTickCount() - start, engine::kDiskBusyMaxWaitMs + TodoDriver::kRetryMs + 3000);
}

TEST_F(BusyDiskTest, AFilePutFirstGoesAtOnce) {
  Run();
  ASSERT_FALSE(Uploaded());
  // Put first (the client's "first" on a change with no transfer yet): it is tried in the
  // next pass, not 15 s later, and the busy disk no longer holds it.
  SyncEvent& e = queue.Events().front();
  e.priority = 1;
  // The first pass moved the tick into the future; without this the event would still be resting,
  // whatever its priority.
  e.tick = GetTickCount();
  Run();
  EXPECT_TRUE(Uploaded());
  // The single entry is from the first pass, so the second did not hold the file again.
  EXPECT_EQ(host.diskWaits.size(), 1u);
}

}  // namespace
}  // namespace skyapi
