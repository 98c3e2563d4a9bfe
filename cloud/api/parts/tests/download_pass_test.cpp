// The download pass over a real journal and sync folder: folder requests, copies out, the
// manual decision, the monitor-state rule and cancels.
#include "parts/download_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "../../engine/tests/test_support.h"
#include "compare_fake_host.h"

namespace skyapi {
namespace {

namespace fs = std::filesystem;

// Adds request queues, cached rows and running downloads to the compare host. Tests fill these
// before a pass and afterwards read what the pass started, cancelled or remembered; no data is
// transferred.
class FakeDownloadHost : public testing::FakeCompareHost<IDownloadPassHost> {
 public:
  using FakeCompareHost::FakeCompareHost;
  bool HasQueuedRequests() override { return !requests.empty() || !cancels.empty(); }
  bool PopDownloadRequest(DownloadRequest& r) override { return Pop(requests, r); }
  bool PopCancelRequest(DownloadRequest& r) override { return Pop(cancels, r); }
  bool ChangeQueueHoldsRenameOrDelete() override { return holdsRenameOrDelete; }
  void CancelAllTasks() override { ++cancelAll; }
  // Keyed by local path, so a second request for the same path replaces the first.
  void RememberDownloads(const std::vector<DownloadRequest>& requests) override {
    for (const DownloadRequest& r : requests) remembered[r.path] = r;
  }
  void ForgetDownload(const std::wstring& path) override { remembered.erase(path); }
  // Records the question without erasing anything, so a test can see both that it was asked and
  // that the request is still remembered.
  void ForgetDownloadIfDone(const std::wstring& path) override { doneAsked.push_back(path); }
  // The reverse of LocalPathOf: a path outside the root gives an empty string, and the root itself
  // gives a single backslash.
  std::wstring ServerPathOf(const std::wstring& local) override {
    if (local.compare(0, root_.size(), root_) != 0) return L"";
    std::wstring server = local.substr(root_.size());
    for (wchar_t& c : server)
      if (c == L'/') c = L'\\';
    return server.empty() ? L"\\" : server;
  }
  // Returns the row of the path itself and those below it, in the order they were added. The slash
  // appended for the prefix test keeps docsx.txt out of a request for docs.
  std::vector<CachedItem> CollectItems(const std::wstring& local) override {
    std::vector<CachedItem> out;
    for (const CachedItem& item : rows)
      if (item.localPath == local || item.localPath.compare(0, local.size() + 1, local + L"/") == 0)
        out.push_back(item);
    return out;
  }
  bool IsTransferringPath(const std::wstring& serverPath) override { return transferring.count(serverPath) != 0; }
  // No state is set here, so a downloading state seen by a test was written by the pass.
  void StartDownload(const CloudNode& node, const std::wstring& target) override {
    started.emplace_back(node.serverPath, target);
  }
  // Ends the tasks at or below the server path and hands them back. The call is logged with the
  // mark as it stood at that moment, which lets a test prove that the mark was set before the
  // cancel.
  std::vector<CancelledDownload> CancelDownloadsUnder(const std::wstring& server, bool dropPartial) override {
    std::vector<CancelledDownload> out;
    for (auto it = running.begin(); it != running.end();) {
      // This reference points into the element, so the comparison and the copy must come before
      // the erase.
      const std::wstring& p = it->node.serverPath;
      if (p == server || p.compare(0, server.size() + 1, server + L"\\") == 0) {
        out.push_back(*it);
        it = running.erase(it);
      } else {
        ++it;
      }
    }
    // Holds the value of the latest cancel, not one per call.
    droppedPartial = dropPartial;
    calls.push_back(std::wstring(cancelling ? L"cancel(marked) " : L"cancel ") + server);
    return out;
  }
  void ShowInViews(const std::wstring& local, int) override { shown.push_back(local); }
  void SetCancellingDownloads(bool on) override {
    cancelling = on;
    calls.push_back(on ? L"mark" : L"unmark");
  }
  void RecalculateProgress() override { calls.push_back(L"recompute"); }
  void FinishCloudCheck() override { ++finishes; }

  std::deque<DownloadRequest> requests, cancels;
  bool holdsRenameOrDelete = false, droppedPartial = false, cancelling = false;
  std::vector<std::wstring> calls;  // the cancels, the mark and the recompute, in order
  int cancelAll = 0, finishes = 0;
  std::map<std::wstring, DownloadRequest> remembered;
  std::vector<CachedItem> rows;
  std::set<std::wstring> transferring;
  std::vector<std::pair<std::wstring, std::wstring>> started;  // server path, target
  std::vector<CancelledDownload> running;
  std::vector<std::wstring> shown;
  std::vector<std::wstring> doneAsked;  // requests asked whether they are done, in order

 private:
  // First in, first out. An empty queue gives false and leaves the caller's request untouched.
  static bool Pop(std::deque<DownloadRequest>& q, DownloadRequest& r) {
    if (q.empty()) return false;
    r = q.front();
    q.pop_front();
    return true;
  }
};

class DownloadPassTest : public testing::SyncFolderTest<FakeDownloadHost> {
 protected:
  void SetUp() override {
    testing::SyncFolderTest<FakeDownloadHost>::SetUp();
    // Set after the base SetUp so that a pass takes requests at once; tests of other states
    // overwrite it.
    host.state = kDownloadStateOk;
  }
  // Adds a row to the cached view and touches neither disk nor journal, which tests fill
  // separately. The defaults, 3 bytes at time 100, fit a file "abc" written with that time. The
  // returned reference is valid until the next call, which may reallocate the vector.
  CloudNode& Row(const std::wstring& server, int state, uint64_t size = 3, uint32_t mtime = 100, uint32_t ver = 1,
                 int folder = 0) {
    CachedItem item;
    std::wstring relative = server;
    for (wchar_t& c : relative)
      if (c == L'\\') c = L'/';
    item.localPath = dir.Wide("sync") + relative;
    item.node.serverPath = server;
    item.node.size = size;
    item.node.mtime = mtime;
    item.node.ver = ver;
    item.node.isFolder = folder;
    item.state = state;
    host.rows.push_back(item);
    return host.rows.back().node;
  }
  bool Started(const std::wstring& server) {
    return std::any_of(host.started.begin(), host.started.end(), [&](const auto& s) { return s.first == server; });
  }

};

TEST_F(DownloadPassTest, AFolderRequestFetchesEveryFileItMayAndMakesItsFolders) {
  Row(L"\\docs", kCompareNotDown, 0, 0, 1, 1);
  Row(L"\\docs\\a.txt", kCompareNotDown);
  // This row and the next are on their way up, so fetching them would collide with the upload.
  // Further down, part.td is a temporary name, busy.txt is already in transfer and nover.txt has
  // version 0; none of them may start.
  Row(L"\\docs\\up.txt", kDownloadStateUploading);
  Row(L"\\docs\\queued.txt", kDownloadStateWaitUp);
  Row(L"\\docs\\part.td", kCompareNotDown);
  Row(L"\\docs\\sub", kCompareNotDown, 0, 0, 1, 1);
  Row(L"\\docs\\sub\\b.txt", kCompareNotDown);
  Row(L"\\docs\\busy.txt", kCompareNotDown);
  Row(L"\\docs\\nover.txt", kCompareNotDown, 3, 100, 0);
  Row(L"\\docs\\insync.txt", kCompareSynced);
  Row(L"\\other.txt", kCompareNotDown);
  // Disk, journal and cached row agree on 3 bytes at time 100, so there is nothing to fetch.
  Write("docs/insync.txt", "abc", 100);
  Journal(L"\\docs\\insync.txt", 3, 100, 1);
  host.transferring.insert(L"\\docs\\busy.txt");
  host.requests.push_back({Local("docs"), L"", true, false});
  DownloadPass(host).Run();
  std::vector<std::pair<std::wstring, std::wstring>> expected = {
      {L"\\docs\\a.txt", Local("docs/a.txt")}, {L"\\docs\\sub\\b.txt", Local("docs/sub/b.txt")}};
  // Compared as a whole, so an extra download or another order fails too. The files start in the
  // order of the cached rows.
  EXPECT_EQ(host.started, expected);
  // Writing insync.txt made docs but not sub, so this folder comes from the pass.
  EXPECT_TRUE(fs::is_directory(dir.Path("sync/docs/sub")));
  // The states map is separate from the rows above, so these values come from the pass's cache
  // updates.
  EXPECT_EQ(host.states[Local("docs/a.txt")], kDownloadStateDowning);
  EXPECT_EQ(host.states[Local("docs/insync.txt")], kCompareSynced);
  EXPECT_TRUE(log.Has(L"bad cache"));
  EXPECT_TRUE(host.remembered.count(Local("docs")));
  // Asked once its downloads are queued, so that they keep the request.
  EXPECT_EQ(host.doneAsked, std::vector<std::wstring>{Local("docs")});
  EXPECT_EQ(host.state, kCompareEngineState);
  EXPECT_GE(host.finishes, 1);
  EXPECT_EQ(host.shown, std::vector<std::wstring>{Local("docs")});
}

TEST_F(DownloadPassTest, ACopyOutKeepsTheNameUnderTheOutputFolderAndNeverLeavesIt) {
  Row(L"\\docs", kCompareSynced, 0, 0, 1, 1);
  Row(L"\\docs\\insync.txt", kCompareSynced);
  Row(L"\\docs\\..", kCompareNotDown);  // a name from a bad node list
  Write("docs/insync.txt", "abc", 100);
  Journal(L"\\docs\\insync.txt", 3, 100, 1);
  const std::wstring out = dir.Wide("out");
  // A non-empty second field names an output folder; when it is empty, the download goes into the
  // sync folder.
  host.requests.push_back({Local("docs"), out, false, false});
  DownloadPass(host).Run();
  // One start out of two file rows: the row named ".." got no target and was skipped.
  ASSERT_EQ(host.started.size(), 1u);  // in sync in the mirror, still copied out
  // The requested folder keeps its own name below the output folder.
  EXPECT_EQ(host.started[0].second, out + L"/docs/insync.txt");
  EXPECT_TRUE(fs::is_directory(dir.Path("out/docs")));
  EXPECT_EQ(DownloadPass::CopyOutTarget(out, L"\\docs\\..\\..\\x", L"\\"), L"");
  EXPECT_EQ(DownloadPass::CopyOutTarget(out, L"\\a\\b\\c.txt", L"\\a"), out + L"/b/c.txt");
  EXPECT_EQ(DownloadPass::CopyOutTarget(out, L"\\c.txt", L"\\"), out + L"/c.txt");
}

TEST_F(DownloadPassTest, TheManualDecisionFetchesWhatTheCloudChangedAndKeepsLocalWork) {
  // Hides the fixture's capture of the same name; the log checks below read this one.
  testing::LogCapture log;
  struct Case {
    const char* name;
    bool local;
    std::string disk;
    uint32_t diskTime;
    bool row;
    int state;
    bool start, conflict;
  };
  // Cloud: 4 bytes at 200, version 2. Journal (when present): 3 bytes at 100, version 1,
  // except for "localonly.txt" whose row matches the cloud.
  const std::vector<Case> cases = {
      {"missing.txt", false, "", 0, false, kDownloadStateDowning, true, false},
      {"cloudnew.txt", true, "abc", 100, true, kDownloadStateDowning, true, false},
      {"localonly.txt", true, "abcdef", 300, true, kCompareChecking, false, false},
      {"both.txt", true, "abcde", 300, true, kDownloadStateDowning, true, true},
      {"unknown.txt", true, "xyz", 150, false, kDownloadStateDowning, true, true},
      {"same.txt", true, "abcd", 200, true, kCompareSynced, false, false},
  };
  // The outcome follows from comparing disk, journal and cloud. For cloudnew.txt the disk equals
  // the journal (3 bytes at 100) and the cloud moved on, so it is fetched. For localonly.txt the
  // journal equals the cloud and the disk moved on, so local work stays. For both.txt each side
  // left the journal's state, and unknown.txt has no row to vouch for it, so both are moved aside
  // first. For same.txt the disk already has the cloud's 4 bytes at 200, so its old row does not
  // matter.
  for (const Case& c : cases) {
    const std::wstring server = L"\\" + win::Utf8ToWide(c.name);
    Row(server, kCompareNotDown, 4, 200, 2);
    if (c.local) Write(c.name, c.disk, c.diskTime);
    if (c.row) {
      if (std::string(c.name) == "localonly.txt") Journal(server, 4, 200, 2);
      else Journal(server, 3, 100, 1);
    }
    host.requests.push_back({Local(c.name), L"", true, false});
  }
  DownloadPass(host).Run();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring server = L"\\" + win::Utf8ToWide(c.name);
    // Requests are keyed by path and run in one pass, so a decision for one file must not disturb
    // the others.
    EXPECT_EQ(host.states[Local(c.name)], c.state);
    EXPECT_EQ(Started(server), c.start);
    EXPECT_EQ(std::count(host.conflicts.begin(), host.conflicts.end(), Local(c.name)), c.conflict ? 1 : 0);
    CloudNode row;
    EXPECT_EQ(journal.GetEntry(server, row), c.row);  // the decision writes no row
  }
  // A decision with a reason is logged with the state's name.
  EXPECT_TRUE(log.Has(L"[ManualDownload] wait down ver:2               4   \\missing.txt"));
  // The version and size in the line are the cloud node's: it shows 4 although the local file has
  // 6 bytes.
  EXPECT_TRUE(log.Has(L"[ManualDownload] checking ver:2               4   \\localonly.txt"));
}

TEST_F(DownloadPassTest, InTheMonitorStateRequestsWaitForAQueuedRenameOrDelete) {
  Row(L"\\a.txt", kCompareNotDown);
  host.requests.push_back({Local("a.txt"), L"", true, false});
  host.state = kDownloadStateMonitor;
  host.holdsRenameOrDelete = true;
  DownloadPass(host).Run();
  // The request is still queued and no task was cancelled: a pass that has to wait leaves things
  // as they were, so a later one can pick the request up.
  EXPECT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.cancelAll, 0);
  host.holdsRenameOrDelete = false;
  // Just the flag changed since the first pass, so the queued rename or delete is what held the
  // request back.
  DownloadPass(host).Run();
  EXPECT_TRUE(host.requests.empty());
  // Taking the request in this state cancels the running tasks, once.
  EXPECT_EQ(host.cancelAll, 1);
  EXPECT_TRUE(log.Has(L"upload later. begin download"));
  EXPECT_TRUE(Started(L"\\a.txt"));
  // Other states leave the requests queued.
  host.state = 4;
  host.requests.push_back({Local("a.txt"), L"", true, false});
  DownloadPass(host).Run();
  EXPECT_EQ(host.requests.size(), 1u);
}

TEST_F(DownloadPassTest, ACancelOfAFolderEndsEveryDownloadUnderIt) {
  for (const wchar_t* p : {L"\\docs\\a.txt", L"\\docs\\sub\\b.txt", L"\\docsx.txt"}) {
    CancelledDownload task;
    task.node.serverPath = p;
    std::wstring relative = p;
    for (wchar_t& c : relative)
      if (c == L'\\') c = L'/';
    task.localPath = dir.Wide("sync") + relative;
    // Marked as journaled and given a row below, so the test can check that a cancel erases the
    // row and leads to the end-of-check step.
    task.journaled = true;
    host.running.push_back(task);
    Journal(p, 3, 100, 1);
  }
  host.remembered[Local("docs")] = {Local("docs"), L"", true, false};
  host.cancels.push_back({Local("docs"), L"", true, true});
  CancelledDownload other;  // ended by a second cancel of the same pass
  other.node.serverPath = L"\\other.txt";
  other.localPath = Local("other.txt");
  host.running.push_back(other);
  host.cancels.push_back({Local("other.txt"), L"", true, true});
  DownloadPass(host).Run();
  // The engine is marked as cancelling downloads while the pass's cancels end their tasks;
  // the progress record is recomputed once, after the mark is cleared.
  const std::vector<std::wstring> order = {L"mark", L"cancel(marked) \\docs", L"cancel(marked) \\other.txt", L"unmark",
                                           L"recompute"};
  // The whole sequence is compared, so a mark that is set and cleared per cancel, or a second
  // recompute, would fail.
  EXPECT_EQ(host.calls, order);
  EXPECT_FALSE(host.cancelling);
  // Three of the four running downloads ended: two under docs and other.txt.
  ASSERT_EQ(host.running.size(), 1u);
  EXPECT_EQ(host.running[0].node.serverPath, L"\\docsx.txt");  // a name that only starts alike
  EXPECT_TRUE(host.droppedPartial);
  // Back to not downloaded, which goes with the erased journal row: a row left behind would claim
  // a synced file that never arrived.
  EXPECT_EQ(host.states[Local("docs/a.txt")], kCompareNotDown);
  EXPECT_EQ(host.states[Local("docs/sub/b.txt")], kCompareNotDown);
  CloudNode row;
  EXPECT_FALSE(journal.GetEntry(L"\\docs\\a.txt", row));
  // The row of the download that kept running must survive.
  EXPECT_TRUE(journal.GetEntry(L"\\docsx.txt", row));
  EXPECT_FALSE(host.remembered.count(Local("docs")));
  // Two journaled downloads ended, but the step runs once for the pass.
  EXPECT_EQ(host.finishes, 1);  // a journaled download ended: the end-of-check step runs
  EXPECT_TRUE(log.Has(L"[DOWN] cancel \\docs"));
}

}  // namespace
}  // namespace skyapi
