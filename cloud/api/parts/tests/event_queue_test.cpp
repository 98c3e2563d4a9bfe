// The change-event queue: monitor events in, merged events out, and the choice of the next
// event to run. The status cache and the journal are maps; time is the manual clock.
#include "parts/event_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "../../engine/tests/test_support.h"
#include "engine/file_system.h"
#include "engine/local_store_mgr.h"
#include "win/time.h"

namespace skyapi {
namespace {

namespace fs = std::filesystem;

struct CacheRow {
  CloudNode item;
  uint32_t state = 0;
  uint32_t base = 0;
};

class FakeHost : public IEventQueueHost {
 public:
  std::wstring root;
  uint32_t state = kStateMonitor;
  std::map<std::wstring, CacheRow> cache;    // by local path
  std::map<std::wstring, CloudNode> journal;  // by server path
  std::vector<uint32_t> deletedTasks;
  std::vector<std::wstring> cancelledDownloads;
  std::vector<std::wstring> finished;
  std::set<std::wstring> committing;
  uint32_t runningUploads = 0;

  std::wstring SyncRoot() override { return root; }
  engine::SyncEngineState SyncEngineState() override { return static_cast<engine::SyncEngineState>(state); }
  bool CacheGet(const std::wstring& local, CloudNode& item, uint32_t& st, uint32_t& base) override {
    auto it = cache.find(local);
    if (it == cache.end()) return false;
    item = it->second.item;
    st = it->second.state;
    base = it->second.base;
    return true;
  }
  void CacheSetState(const std::wstring& local, uint32_t st, bool withChildren) override {
    for (auto& [path, row] : cache)
      if (path == local || (withChildren && path.rfind(local + L"/", 0) == 0)) row.state = st;
  }
  void CacheWrite(const std::wstring& local, const CloudNode& item, uint32_t st) override {
    CacheRow& row = cache[local];
    row.item = item;
    row.state = st;
  }
  int CacheRemove(const std::wstring& local) override { return static_cast<int>(cache.erase(local)); }
  void CacheRename(const std::wstring& from, const std::wstring& to) override {
    auto it = cache.find(from);
    if (it == cache.end()) return;
    cache[to] = it->second;
    cache.erase(it);
  }
  bool JournalGet(const std::wstring& serverPath, CloudNode& row) override {
    auto it = journal.find(serverPath);
    if (it == journal.end()) return false;
    row = it->second;
    return true;
  }
  bool IsTempOrReservedName(const std::wstring& path) override {
    const std::wstring name = path.substr(path.find_last_of(L'/') + 1);
    return name.rfind(L"~$", 0) == 0;
  }
  void CancelDownloadsUnder(const std::wstring& local) override { cancelledDownloads.push_back(local); }
  void DeleteUploadTask(uint32_t id) override {
    if (id) deletedTasks.push_back(id);
  }
  bool CanCancelUpload(const std::wstring& serverPath) override { return committing.count(serverPath) == 0; }
  void RecordCancelledTask(const CloudNode& item) override { finished.push_back(item.serverPath); }
  uint32_t RunningUploadTasks() override { return runningUploads; }
  uint64_t FastUploadFileSize() override { return 0; }
};

class Queue : public ::testing::Test {
 protected:
  Queue() : clock(1000000) {}
  void SetUp() override {
    host.root = dir.Wide("sync");
    fs::create_directories(dir.Path("sync"));
  }
  std::wstring Local(const std::string& rel) { return dir.Wide("sync/" + rel); }
  void File(const std::string& rel, const std::string& bytes = "x") {
    fs::create_directories(dir.Path("sync/" + rel).parent_path());
    TempDir::Write(dir.Path("sync/" + rel), bytes);
  }
  void Folder(const std::string& rel) { fs::create_directories(dir.Path("sync/" + rel)); }
  // A known folder: in the cache with a version.
  void KnownFolder(const std::string& rel) {
    Folder(rel);
    CloudNode n;
    n.isFolder = 1;
    n.ver = 1;
    host.cache[Local(rel)] = {n, kQueueSynced, kQueueSynced};
  }
  void Feed(uint32_t action, const std::string& rel, const std::string& old = "") {
    ChangeEvent m;
    m.path = Local(rel);
    if (!old.empty()) m.otherPath = Local(old);
    m.action = action;
    queue.AddEvent(m);
  }
  // The queue as "kind path" texts.
  std::vector<std::wstring> Shape() {
    std::vector<std::wstring> out;
    for (const SyncEvent& e : queue.Events()) {
      std::wstring text = std::wstring(ChangeActionName(e.kind)) + L" ";
      if (e.kind == kChangeRename) text += e.oldServerPath + L">";
      out.push_back(text + e.item.serverPath);
    }
    return out;
  }
  using Shape_t = std::vector<std::wstring>;
  // An event put straight into the queue, made now.
  void Push(uint32_t kind, const std::wstring& path, uint32_t task = 0) {
    SyncEvent e;
    e.kind = kind;
    e.item.serverPath = path;
    e.localPath = queue.LocalPathOf(path);
    e.tick = GetTickCount();
    e.taskId = task;
    if (kind == kChangeRename) e.oldServerPath = path + L".old";
    queue.Events().push_back(e);
  }

  win::ManualClock clock;
  testing::LogCapture log;
  TempDir dir;
  FakeHost host;
  EventQueue queue{host};
};

// Sequences of monitor events and the queue they leave, engine state monitor.
TEST_F(Queue, MergeRules) {
  struct Step {
    uint32_t action;
    const char* path;
    const char* old;
  };
  struct Case {
    const char* story;
    std::vector<Step> steps;
    Shape_t expected;
  } cases[] = {
      {"five saves in a row leave one mod",
       {{kChangeMod, "a.txt", ""}, {kChangeMod, "a.txt", ""}, {kChangeMod, "a.txt", ""}, {kChangeMod, "a.txt", ""},
        {kChangeMod, "a.txt", ""}},
       {L"mod \\a.txt"}},
      {"an add becomes a mod",
       {{kChangeAdd, "a.txt", ""}},
       {L"mod \\a.txt"}},
      {"a mod behind a rename is appended again",
       {{kChangeMod, "a.txt", ""}, {kChangeRename, "c.txt", "b.txt"}, {kChangeMod, "a.txt", ""}},
       {L"mod \\a.txt", L"ren \\b.txt>\\c.txt", L"mod \\a.txt"}},
      {"a mod merges over other mods into the newest of its path",
       {{kChangeMod, "a.txt", ""}, {kChangeMod, "b.txt", ""}, {kChangeMod, "a.txt", ""}},
       {L"mod \\a.txt", L"mod \\b.txt"}},
      {"a rename chain of unknown files becomes one rename",
       {{kChangeRename, "b.txt", "a.txt"}, {kChangeRename, "c.txt", "b.txt"}},
       {L"ren \\a.txt>\\c.txt"}},
      {"a rename ring disappears",
       {{kChangeRename, "b.txt", "a.txt"}, {kChangeRename, "a.txt", "b.txt"}},
       {}},
      {"a temporary office name is never queued",
       {{kChangeMod, "~$doc.docx", ""}},
       {}},
      {"office save: ren P>S, mod P, S vanishes",
       {{kChangeRename, "S.tmp", "P.doc"}, {kChangeMod, "P.doc", ""}, {kChangeNotFound, "S.tmp", ""}},
       {L"mod \\P.doc"}},
      {"office save: ren P>S, ren Q>P, S vanishes (mod rebuilt from disk)",
       {{kChangeRename, "S.tmp", "P.doc"}, {kChangeRename, "P.doc", "Q.tmp"}, {kChangeNotFound, "S.tmp", ""}},
       {L"mod \\P.doc"}},
      {"a vanished file is never queued",
       {{kChangeNotFound, "gone.txt", ""}},
       {}},
      {"a rename from outside the root is a new item",
       {{kChangeRename, "a.txt", "../outside.txt"}},
       {L"mod \\a.txt"}},
      {"a finished download moved in from the cache folder is a new item, not a move",
       {{kChangeRename, "a.txt", ".Vexacache/files/_a.txt_0123.tmp"}},
       {L"mod \\a.txt"}},
      {"outside the root is skipped",
       {{kChangeMod, "../elsewhere.txt", ""}, {kChangeMod, "sub/../../x.txt", ""}, {kChangeMod, "./a.txt", ""}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.story);
    queue.Events().clear();
    host.cache.clear();
    File("a.txt");
    File("b.txt");
    File("c.txt");
    File("P.doc");
    for (const Step& s : c.steps) {
      clock.Advance(10);
      Feed(s.action, s.path, s.old);
    }
    EXPECT_EQ(Shape(), c.expected);
  }
}

TEST_F(Queue, RepeatedSavesKeepTheTickOfTheLastAndVanishedSyncedFilesBecomeNotDown) {
  File("a.txt");
  Feed(kChangeMod, "a.txt");
  clock.Advance(700);
  Feed(kChangeMod, "a.txt");
  ASSERT_EQ(queue.Events().size(), 1u);
  EXPECT_EQ(queue.Events().front().tick, GetTickCount());

  CloudNode synced;
  synced.ver = 3;
  host.cache[Local("kept.txt")] = {synced, kQueueSynced, kQueueSynced};
  Feed(kChangeNotFound, "kept.txt");
  EXPECT_EQ(host.cache[Local("kept.txt")].state, uint32_t(kQueueNotDown));
  EXPECT_EQ(queue.Events().size(), 1u);
}

TEST_F(Queue, ADownloadMovedInFromTheCacheFolderIsNotSentBackUnlessItDiffersFromTheJournal) {
  File("got.txt", "content");
  File("other.txt", "changed");
  FileInfo got{}, other{};
  ASSERT_TRUE(engine::GetFileInfo(Local("got.txt"), got));
  ASSERT_TRUE(engine::GetFileInfo(Local("other.txt"), other));
  host.journal[L"\\got.txt"] = {L"\\got.txt", got.size, 0, static_cast<uint32_t>(got.lastWriteTime)};
  host.journal[L"\\other.txt"] = {L"\\other.txt", 3, 0, static_cast<uint32_t>(other.lastWriteTime)};
  Feed(kChangeRename, "got.txt", ".Vexacache/files/_got.txt_01.tmp");
  EXPECT_TRUE(queue.Events().empty());
  Feed(kChangeRename, "other.txt", ".Vexacache/files/_other.txt_02.tmp");
  EXPECT_EQ(Shape(), (Shape_t{L"mod \\other.txt"}));
}

// The monitor reports the move of a download into place as a new file when it missed the
// move's first half (the cache's files folder made a moment before it was watched): that new
// file is the journaled version too while the cache holds the path as synced, as a finished
// download leaves it; a file the cache no longer holds so (deleted here meanwhile, its delete
// still queued) or a change of the file's content is a change.
TEST_F(Queue, ADownloadReportedAsANewFileIsNotSentBackWhileTheCacheHoldsItSynced) {
  struct Case {
    const char* name;
    uint32_t action;
    bool synced;  // the cache holds the path as synced
    bool sameAsJournal;
    bool queued;
  };
  const Case cases[] = {
      {"a download reported as new", kChangeAdd, true, true, false},
      {"a new file the cache does not hold synced", kChangeAdd, false, true, true},
      {"a new file other than the journal's", kChangeAdd, true, false, true},
      {"a change of the file", kChangeMod, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    queue.Events().clear();
    host.cache.clear();
    File("got.txt", "content");
    FileInfo got{};
    ASSERT_TRUE(engine::GetFileInfo(Local("got.txt"), got));
    host.journal[L"\\got.txt"] = {L"\\got.txt", c.sameAsJournal ? got.size : got.size + 1, 0,
                                   static_cast<uint32_t>(got.lastWriteTime)};
    if (c.synced) host.cache[Local("got.txt")] = {host.journal[L"\\got.txt"], kQueueSynced, kQueueSynced};
    Feed(c.action, "got.txt");
    EXPECT_EQ(Shape(), c.queued ? Shape_t{L"mod \\got.txt"} : Shape_t{});
  }
}

// A file changed on both sides while the engine was stopped is moved aside during the cloud
// compare; on a busy machine the monitor's report of that move can arrive after the engine
// has gone on to watch the folder. Sent as a rename it renamed the cloud's version of the
// path to the backup name (the service refused: the backup was uploaded already).
TEST_F(Queue, TheEnginesOwnConflictBackupIsANewItemNotARename) {
  File("backup.txt", "local edit");
  File("moved.txt");
  queue.ExpectOwnMove(Local("offline.txt"), Local("backup.txt"));
  Feed(kChangeRename, "moved.txt", "elsewhere.txt");  // a move of the user's stays a rename
  Feed(kChangeRename, "backup.txt", "offline.txt");
  EXPECT_EQ(Shape(), (Shape_t{L"ren \\elsewhere.txt>\\moved.txt", L"mod \\backup.txt"}));
  // Taken once: the same move made again by the user is a rename.
  queue.Events().clear();
  Feed(kChangeRename, "backup.txt", "offline.txt");
  EXPECT_EQ(Shape(), (Shape_t{L"ren \\offline.txt>\\backup.txt"}));
  // A move the monitor never reported is forgotten.
  queue.Events().clear();
  queue.ExpectOwnMove(Local("offline.txt"), Local("backup.txt"));
  clock.Advance(EventQueue::kOwnMoveMs);
  Feed(kChangeRename, "backup.txt", "offline.txt");
  EXPECT_EQ(Shape(), (Shape_t{L"ren \\offline.txt>\\backup.txt"}));
}

TEST_F(Queue, AFolderDeleteCancelsQueuedAndRunningUploadsBelowIt) {
  KnownFolder("dir");
  File("dir/new.txt");
  File("dir/old.txt");
  File("other.txt");
  // A new file (never on the service) and a synced one being uploaded anew.
  Feed(kChangeMod, "dir/new.txt");
  CloudNode was;
  was.ver = 4;
  host.cache[Local("dir/old.txt")] = {was, kQueueSynced, kQueueSynced};
  Feed(kChangeMod, "dir/old.txt");
  Feed(kChangeMod, "other.txt");
  queue.Events().front().taskId = 77;  // dir/new.txt is uploading
  Feed(kChangeDelete, "dir");
  EXPECT_EQ(Shape(), (Shape_t{L"mod \\other.txt", L"del \\dir"}));
  EXPECT_EQ(host.deletedTasks, std::vector<uint32_t>{77});
  EXPECT_EQ(host.finished, (std::vector<std::wstring>{L"\\dir\\new.txt", L"\\dir\\old.txt"}));
  EXPECT_EQ(host.cache.count(Local("dir/new.txt")), 0u);  // never reached the service
  EXPECT_EQ(host.cache[Local("dir/old.txt")].state, uint32_t(kQueueNotDown));
  EXPECT_EQ(host.cache[Local("dir/old.txt")].item.ver, 4u);  // rolled back to its synced version
}

TEST_F(Queue, StatesBeforeMonitorOnlyMarkTheCache) {
  File("a.txt");
  host.state = kStateStop;
  Feed(kChangeMod, "a.txt");
  EXPECT_TRUE(queue.Events().empty());
  EXPECT_EQ(host.cache[Local("a.txt")].state, uint32_t(kQueueWaitUp));
  // Created and deleted while stopped: gone from the cache, no request.
  File("b.txt");
  Feed(kChangeAdd, "b.txt");
  host.cache[Local("b.txt")].base = kQueueWaitUp;
  fs::remove(dir.Path("sync/b.txt"));
  Feed(kChangeNotFound, "b.txt");
  EXPECT_EQ(host.cache.count(Local("b.txt")), 0u);

  host.state = kStateCheckCloud;
  Feed(kChangeAdd, "c.txt");
  EXPECT_EQ(host.cache[Local("c.txt")].state, uint32_t(kQueueWaitUp));
  Feed(kChangeDelete, "dir");
  EXPECT_EQ(host.cancelledDownloads, std::vector<std::wstring>{Local("dir")});
  EXPECT_TRUE(queue.Events().size() == 1 && queue.Events().back().kind == kChangeDelete);
}

TEST_F(Queue, AtMost501MonitorEventsAStep) {
  LocalChangeQueue monitor;
  for (int i = 0; i < 600; ++i) monitor.Push(ChangeEvent{Local("f" + std::to_string(i)), L"", L"", kChangeMod});
  EXPECT_EQ(queue.ProcessMonitorEvents(monitor), 501u);
  EXPECT_EQ(queue.ProcessMonitorEvents(monitor), 99u);
  EXPECT_EQ(queue.ProcessMonitorEvents(monitor), 0u);
  EXPECT_EQ(queue.Events().size(), 600u);
}

TEST_F(Queue, RestTimesFollowTheNumberOfQueuedChanges) {
  EventQueueSettings settings;
  for (const char* name : {"a", "b", "c"}) {
    File(name);
    Feed(kChangeMod, name);
  }
  // Three changes: 300 ms of rest.
  clock.Advance(299);
  EXPECT_EQ(queue.PickNextEvent(settings), queue.Events().end());
  clock.Advance(2);
  auto picked = queue.PickNextEvent(settings);
  ASSERT_NE(picked, queue.Events().end());
  EXPECT_EQ(picked->item.serverPath, L"\\a");
  EXPECT_EQ(picked->execType, uint32_t(kExecUpload));
  // A fourth change: every waiting event rests 2000 ms until the counter is reset.
  File("d");
  Feed(kChangeMod, "d");
  EXPECT_EQ(queue.PickNextEvent(settings), queue.Events().end());
  clock.Advance(2000);
  EXPECT_NE(queue.PickNextEvent(settings), queue.Events().end());
  queue.ResetQueuedCount();
  EXPECT_EQ(queue.QueuedCount(), 0u);
}

TEST_F(Queue, AFolderRequestCancelledInFlightGoesAgainInsteadOfHoldingUpTheQueue) {
  EventQueueSettings settings;
  // [make folder D (sent), upload e]: e waits behind D's reply, which a cancel never sends.
  Push(kChangeMod, L"\\D", 5);
  queue.Events().back().item.isFolder = 1;
  queue.Events().back().execType = kExecCreateDir;
  Push(kChangeMod, L"\\e.txt");
  clock.Advance(5000);
  EXPECT_EQ(queue.PickNextEvent(settings), queue.Events().end());
  queue.ForgetCancelledRequests();
  auto picked = queue.PickNextEvent(settings);
  ASSERT_NE(picked, queue.Events().end());
  EXPECT_EQ(picked->item.serverPath, L"\\D");
  EXPECT_EQ(picked->execType, uint32_t(kExecCreateDir));
  // A running upload keeps its task: it ends through the task itself.
  queue.Events().clear();
  Push(kChangeMod, L"\\u.txt", 7);
  queue.Events().back().execType = kExecUpload;
  queue.ForgetCancelledRequests();
  EXPECT_EQ(queue.Events().back().taskId, 7u);
}

TEST_F(Queue, OrderRulesAndUploadLimits) {
  EventQueueSettings settings;
  // [upload A running, rename B, upload C]: B waits behind A, C behind B.
  Push(kChangeMod, L"\\A", 1);
  Push(kChangeRename, L"\\B");
  Push(kChangeMod, L"\\C");
  clock.Advance(5000);
  EXPECT_EQ(queue.PickNextEvent(settings), queue.Events().end());
  EXPECT_EQ(queue.RunningCount(), 1u);
  // [delete A, delete B, upload C]: the two deletes run together, C waits.
  queue.Events().clear();
  Push(kChangeDelete, L"\\A", 1);
  Push(kChangeDelete, L"\\B");
  Push(kChangeMod, L"\\C");
  clock.Advance(5000);
  auto picked = queue.PickNextEvent(settings);
  ASSERT_NE(picked, queue.Events().end());
  EXPECT_EQ(picked->item.serverPath, L"\\B");
  picked->taskId = 2;
  EXPECT_EQ(queue.PickNextEvent(settings), queue.Events().end());

  // Upload slots: 3 without a tight limit set by the user, max_upload_req above 99 KB/s.
  struct Limit {
    uint32_t tasksUp, speed;
    uint32_t expected;
  } limits[] = {{0, 0, 3}, {0, 100, 10}, {5, 0, 5}};
  for (const Limit& l : limits) {
    queue.Events().clear();
    for (int i = 0; i < 20; ++i) Push(kChangeMod, L"\\f" + std::to_wstring(i));
    clock.Advance(5000);
    settings.tasksUp = l.tasksUp;
    settings.speedLimitUp = l.speed;
    uint32_t started = 0;
    for (auto it = queue.PickNextEvent(settings); it != queue.Events().end(); it = queue.PickNextEvent(settings))
      it->taskId = ++started;
    EXPECT_EQ(started, l.expected);
  }
}

TEST_F(Queue, RepairsBeforeAnEventRuns) {
  EventQueueSettings settings;
  // A folder on disk that the cache does not know is created first.
  File("newdir/x.txt");
  Feed(kChangeMod, "newdir/x.txt");
  clock.Advance(5000);
  EXPECT_EQ(queue.PickNextEvent(settings), queue.Events().end());
  EXPECT_EQ(Shape(), (Shape_t{L"mod \\newdir", L"mod \\newdir\\x.txt"}));
  EXPECT_TRUE(log.Has(L"[Todo] add CreateDir for \\newdir\\x.txt"));
  clock.Advance(5000);
  auto picked = queue.PickNextEvent(settings);
  ASSERT_NE(picked, queue.Events().end());
  EXPECT_EQ(picked->execType, uint32_t(kExecCreateDir));

  // A rename that neither the journal nor the cache knows becomes an upload.
  queue.Events().clear();
  SyncEvent ren;
  ren.kind = kChangeRename;
  ren.oldServerPath = L"\\ghost.txt";
  ren.item.serverPath = L"\\real.txt";
  ren.localPath = Local("real.txt");
  ren.tick = GetTickCount();
  queue.Events().push_back(ren);
  clock.Advance(5000);
  picked = queue.PickNextEvent(settings);
  ASSERT_NE(picked, queue.Events().end());
  EXPECT_EQ(picked->kind, uint32_t(kChangeMod));
  EXPECT_EQ(picked->execType, uint32_t(kExecUpload));
  EXPECT_TRUE(log.Has(L"change to add(\\real.txt)"));
}

TEST_F(Queue, AnEarlierEventOfThePathIsCancelledUnlessItsUploadCommits) {
  EventQueueSettings settings;
  Push(kChangeMod, L"\\a.txt", 9);
  Push(kChangeMod, L"\\a.txt", 0);
  host.committing.insert(L"\\a.txt");
  clock.Advance(5000);
  const uint32_t now = GetTickCount();
  EXPECT_EQ(queue.PickNextEvent(settings), queue.Events().end());
  EXPECT_EQ(queue.Events().back().tick, now + EventQueue::kBlockedRetryMs);
  EXPECT_TRUE(log.Has(L"[Todo] same path event running, \\a.txt, wait..."));
  host.committing.clear();
  clock.Advance(EventQueue::kBlockedRetryMs + 2000);  // the retry time, then the rest
  EXPECT_EQ(queue.PickNextEvent(settings), queue.Events().end());
  EXPECT_EQ(queue.Events().size(), 1u);
  EXPECT_EQ(host.deletedTasks, std::vector<uint32_t>{9});
}

}  // namespace
}  // namespace skyapi
