// The engine's booking of finished transfers: journal, status cache and user errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/local_store_mgr.h"
#include "test_support.h"
#include "win/time.h"

using namespace skyapi;

namespace {

// Records what the engine tells the status cache and the views, and plays the table of running
// changes. The maps keep the last value per path, so a later call for the same path replaces the
// earlier one.
struct CacheParts : NoEngineParts {
  void CacheUpdate(const std::wstring& path, const CloudNode&, int state) override { states[path] = state; }
  void CacheProgress(const CloudNode& item, uint64_t bytes, int state) override {
    progress.emplace_back(item.serverPath, state);
    progressBytes = bytes;
  }
  void CacheSetError(const std::wstring& path, int kind, int code) override { errors[path] = {kind, code}; }
  void CacheDelete(const std::wstring& path) override { deleted.push_back(path); }
  void NotifyViews(const std::wstring& path, const CloudNode&, int state, int percent) override {
    // State and percent are packed into one number: state 10 at 100 percent is stored as 10100.
    views.push_back({path, state * 1000 + percent});
  }
  bool ResolveDownloadConflict(const CloudNode&, const std::wstring&) override { return replaceable; }
  bool FindRunningChange(uint32_t sequence, RunningChange& change) override {
    auto it = changes.find(sequence);
    // For an upload, false makes OnTransferFinished return before it counts or books anything.
    if (it == changes.end()) return false;
    change = it->second;
    return true;
  }
  void RemoveRunningChange(uint32_t sequence) override { changes.erase(sequence); }
  void RemoveOutUploadsUnder(const std::wstring& path) override { outRemoved.push_back(path); }

  std::map<std::wstring, int> states;
  std::map<std::wstring, std::pair<int, int>> errors;
  std::vector<std::pair<std::wstring, int>> progress;
  uint64_t progressBytes = 0;
  std::vector<std::wstring> deleted, outRemoved;
  std::vector<std::pair<std::wstring, int>> views;
  std::map<uint32_t, RunningChange> changes;
  bool replaceable = true;
};

class TransferFinish : public ::testing::Test {
 protected:
  // The parts are set before the state change and the journal is opened last, once the user name,
  // data root and sync root are in place. If the final ASSERT fails, the test body does not run.
  void SetUp() override {
    env.userName = L"u1";
    settings.dataRoot = dir.Wide("data");
    std::filesystem::create_directories(dir.Path("sync"));
    engine.SetParts(&parts);
    // A started user engine: logged in with a sync root.
    engine.ChangeState(kStateLoginOk);
    settings.syncRoot = dir.Wide("sync");
    engine.InitUserData();
    ASSERT_TRUE(engine.Journal().IsOpen());
  }
  // Leaves the download flag at its default, which has to mean a download; the upload test clears
  // it explicitly.
  FinishedTransfer Download(const std::wstring& serverPath, const std::wstring& local) {
    FinishedTransfer t;
    t.item.serverPath = serverPath;
    t.item.hash = L"h";
    t.item.size = 3;
    t.localPath = local;
    return t;
  }
  win::ManualClock clock{1000};
  skyapi::testing::LogCapture log;
  TempDir dir;
  ApiEnvironment env;
  EngineSettings settings;
  CacheParts parts;
  CLocalStoreMgr engine{env, settings};
};

TEST_F(TransferFinish, DownloadsInsideAndOutsideTheSyncFolder) {
  const std::wstring inside = dir.Wide("sync/a.txt");
  engine.OnTransferFinished(Download(L"\\a.txt", inside), 0, 0, L"");
  CloudNode row;
  EXPECT_TRUE(engine.Journal().GetEntry(L"\\a.txt", row));
  EXPECT_EQ(parts.states[inside], 2);

  const std::wstring outside = dir.Wide("elsewhere/b.txt");
  engine.OnTransferFinished(Download(L"\\b.txt", outside), 0, 0, L"");
  // Only paths in the sync folder get a journal row; this one gets state 10 and a view notice
  // instead.
  EXPECT_FALSE(engine.Journal().GetEntry(L"\\b.txt", row));
  EXPECT_EQ(parts.states[outside], 10);
  ASSERT_EQ(parts.views.size(), 1u);
  EXPECT_EQ(parts.views[0].second, 10100);
  EXPECT_GE(engine.QueueLength(), 1u);  // the step is woken
}

TEST_F(TransferFinish, CloudFileGoneRemovesTheLocalCopyOnlyWhenAllowed) {
  const std::wstring local = dir.Wide("sync/gone.txt");
  TempDir::Write(dir.Path("sync/gone.txt"), "old");
  // The successful finish first creates the journal row, so that its absence further down proves a
  // deletion.
  engine.OnTransferFinished(Download(L"\\gone.txt", local), 0, 0, L"");
  engine.OnTransferFinished(Download(L"\\gone.txt", local), kErrLogic, 3001, L"");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("sync/gone.txt")));
  CloudNode row;
  EXPECT_FALSE(engine.Journal().GetEntry(L"\\gone.txt", row));
  EXPECT_EQ(parts.deleted, (std::vector<std::wstring>{local}));

  // Now the conflict check refuses the deletion. The file stays with error state 4, and the user
  // error is raised as kErrFileUsing although the transfer itself ended with kErrLogic.
  parts.replaceable = false;
  TempDir::Write(dir.Path("sync/kept.txt"), "mine");
  const std::wstring kept = dir.Wide("sync/kept.txt");
  engine.OnTransferFinished(Download(L"\\kept.txt", kept), kErrLogic, 3001, L"");
  EXPECT_TRUE(std::filesystem::exists(dir.Path("sync/kept.txt")));
  EXPECT_EQ(parts.states[kept], 4);
  EXPECT_EQ(engine.CriticalErr().kind, uint32_t(kErrFileUsing));
  EXPECT_EQ(engine.CriticalErr().detail, kept);

  // Paused at the finish: not an error for the user.
  engine.CancelAllTasks();
  engine.OnTransferFinished(Download(L"\\p.txt", dir.Wide("sync/p.txt")), kErrPausedAtEnd, 0, L"");
  // The paused branch sets the cache state and counts the result but never calls HandleSyncError,
  // so the user error stays empty.
  EXPECT_EQ(engine.CriticalErr().kind, 0u);
  EXPECT_EQ(parts.states[dir.Wide("sync/p.txt")], 10);
}

TEST_F(TransferFinish, UploadsAreBookedByTheirRunningChange) {
  // The second text is the source path. Empty means an upload from the sync folder; a filled one,
  // as for change 6, marks a file from outside it.
  parts.changes[5] = {L"\\in.txt", L""};
  parts.changes[6] = {L"\\out.txt", L"/home/x/out.txt"};
  FinishedTransfer up;
  up.download = false;
  up.item.serverPath = L"\\in.txt";
  up.item.size = 9;
  up.sequence = 5;
  up.newVersion = 12;
  engine.OnTransferFinished(up, 0, 0, L"");
  CloudNode row;
  ASSERT_TRUE(engine.Journal().GetEntry(L"\\in.txt", row));
  // The row carries newVersion, which the engine puts over the version in the item before saving.
  EXPECT_EQ(row.ver, 12u);
  // The user's version goes up by one for each upload booked here: 1 now, 2 after the outside
  // upload.
  EXPECT_EQ(engine.UserDetail().ver, 1);
  EXPECT_EQ(parts.changes.count(5), 0u);

  up.item.serverPath = L"\\out.txt";
  up.sequence = 6;
  engine.OnTransferFinished(up, 0, 0, L"");
  EXPECT_FALSE(engine.Journal().GetEntry(L"\\out.txt", row));  // outside uploads are not journalled
  EXPECT_EQ(parts.outRemoved, (std::vector<std::wstring>{L"\\out.txt"}));
  // An outside upload is reported as progress with the item's full size, the 9 set above.
  EXPECT_EQ(parts.progressBytes, 9u);

  // No running change: nothing is booked.
  up.sequence = 99;
  engine.OnTransferFinished(up, kErrCloudFull, 0, L"");
  // Still 2, because an unknown sequence returns before the count and before the error is handled.
  EXPECT_EQ(engine.UserDetail().ver, 2);
  EXPECT_EQ(engine.CriticalErr().kind, 0u);

  parts.changes[7] = {L"\\full.txt", L""};
  up.sequence = 7;
  engine.OnTransferFinished(up, kErrCloudFull, 0, L"");
  EXPECT_EQ(engine.CriticalErr().text, L"您的云盘空间不足，无法上传");
  // The state is filed under the running change's path; the item still carries the server path of
  // the previous upload.
  EXPECT_EQ(parts.states[L"\\full.txt"], 4);
}

TEST_F(TransferFinish, SafeBoxEventRecord) {
  std::vector<unsigned char> data;
  engine.SetCallback(
      [](void* context, uint32_t code, uint32_t size, const void* bytes) {
        // The record is a local of the sending function, so its bytes are copied during the call.
        // The lambda captures nothing, and the vector reaches it through the context pointer.
        if (code == CLOUDMSG_SAFEBOX_EVENT)
          static_cast<std::vector<unsigned char>*>(context)->assign(static_cast<const unsigned char*>(bytes),
                                                                    static_cast<const unsigned char*>(bytes) + size);
      },
      &data);
  engine.NotifySafeBoxEvent(L"/box/f.jpg", L"n1", 1, 0, 31, 7);
  SafeBoxEventRecord r;
  // Must be an ASSERT: with a larger size the copy below would run past the end of r.bytes.
  ASSERT_EQ(data.size(), SafeBoxEventRecord::kSize);
  std::copy(data.begin(), data.end(), r.bytes);
  EXPECT_EQ(r.Text(0, 1280), L"/box/f.jpg");
  // The path field is 1280 two-byte characters, so this text starts at 2560. Its 64 characters
  // take 128 bytes, which puts the first figure at 2688 and the later ones at steps of four.
  EXPECT_EQ(r.Text(2560, 64), L"n1");
  EXPECT_EQ(r.U32(2688), 1u);
  EXPECT_EQ(r.U32(2696), 31u);
  EXPECT_EQ(r.U32(2700), 7u);
}

}  // namespace
