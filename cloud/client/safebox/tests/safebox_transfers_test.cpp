// Safe-box transfers: the download walk against the stand-in, at most five files in the
// engine with the key kept alive, uploads with their questions, engine events, cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "safebox_test_support.h"
#include "temp_folder.h"

using namespace skydesk;
using manager_test::Posted;
using manager_test::TakeHanded;
using safebox_test::SafeBoxManagerTest;

namespace {

class Answers : public IPreUploadCallback {
 public:
  explicit Answers(int existing) : existing_(existing) {}
  int OnExistingFile(int, const std::wstring&, const std::wstring&) override { return 1; }
  int OnSystemFile(int folder, const std::wstring& local, const std::wstring&) override {
    asked.push_back({folder, local});
    return existing_;
  }
  int OnMissingFile(const std::wstring& local) override {
    missing.push_back(local);
    return 1;
  }
  std::vector<std::pair<int, std::wstring>> asked;
  std::vector<std::wstring> missing;

 private:
  int existing_;
};

class SafeBoxTransfersTest : public SafeBoxManagerTest {
 protected:
  // The engine ends the transfer of that path (from its callback thread).
  void End(const std::wstring& remotePath, int errorCode = 0) {
    SafeBoxTransferEvent event;
    event.remotePath = remotePath;
    event.done = 1;
    event.percent = 100;
    event.errorCode = errorCode;
    std::thread([&] { manager.OnTransferEvent(event); }).join();
  }
  // The records posted for the transfers, in order (taken).
  std::vector<GroupTransferItem> Reports() {
    std::vector<GroupTransferItem> out;
    Posted posted;
    while (owner.WaitFor(WM_SAFEBOX_TRANSFER_PROGRESS, &posted, 0))
      out.push_back(*TakeHanded<GroupTransferItem>(posted.lParam));
    return out;
  }
  // The box opened, holding /d with the file x and the folder e, which holds the file y;
  // `d` is /d as listed, and the local folder "dl" is there to download into.
  void OpenWithFolderD(CloudFileInfo& d) {
    Open();
    // /d holds the file x and the folder e, which holds the file y.
    ASSERT_EQ(MakeDir(L"/d"), 0);
    ASSERT_EQ(MakeDir(L"/d/e"), 0);
    ASSERT_TRUE(standIn.server.CreateGroup({.gid = "s1", .name = "s", .creator = safebox_test::kMe}));
    ASSERT_EQ(Call("File.createDir", {{"fname", "/mine/"}}), "0");
    for (const auto& [name, folder] : {std::pair{"x", L"/d"}, std::pair{"y", L"/d/e"}}) {
      ASSERT_TRUE(standIn.server.PutGroupFile("s1", std::string("/") + name, safebox_test::kMe, "content"));
      ASSERT_TRUE(standIn.client->StoreKnownContent(std::string("/mine/") + name, "content"));
      ASSERT_TRUE(manager.TransportToSafeBox(folder, {L"/mirror/mine/" + win::Utf8ToWide(name)}));
      ASSERT_EQ(Result(WM_SAFEBOX_TRANSPORT_RESULT), 0);
    }
    ASSERT_EQ(List(L"/"), std::vector<std::wstring>{L"d"});
    ASSERT_TRUE(manager.GetCachedFileInfo(L"/d", d));
    std::filesystem::create_directory(temp.Path("dl"));
  }
  // What the file page does with the walk's messages (a step lists the next folder, the end
  // hands the files out), until the service has answered and nothing more comes. `named`: each
  // for the walk its message names, as the page does; else for whichever walk runs.
  void HandleTheWalksMessages(bool named) {
    for (bool acted = true; acted;) {
      ASSERT_TRUE(Drain());
      constexpr UINT kMark = WM_APP + 73;
      ASSERT_TRUE(PostMessageW(owner.hwnd(), kMark, 0, 0));
      ASSERT_TRUE(WaitFor(kMark));
      acted = false;
      for (; !owner.seen.empty(); owner.seen.pop_front()) {
        const UINT message = owner.seen.front().message;
        const intptr_t walk = named ? static_cast<intptr_t>(owner.seen.front().wParam) : 0;
        if (message == WM_SAFEBOX_WALK_STEP) manager.WalkNextFolder(walk);
        if (message == WM_SAFEBOX_WALK_DONE) manager.StartDownloads(walk);
        acted = acted || message == WM_SAFEBOX_WALK_STEP || message == WM_SAFEBOX_WALK_DONE;
      }
    }
  }
  TempFolder temp;
};

}  // namespace

TEST_F(SafeBoxTransfersTest, AFolderWithTwoSubFoldersAndSevenFilesIsWalkedThenGoesFiveAtATime) {
  Open();
  // /src/a with three files and two sub-folders of two files, moved into the safe box.
  ASSERT_TRUE(standIn.server.CreateGroup({.gid = "s1", .name = "s", .creator = safebox_test::kMe}));
  ASSERT_TRUE(standIn.server.PutGroupFile("s1", "/x.txt", safebox_test::kMe, "content"));
  for (const char* folder : {"/src/", "/src/a/", "/src/a/s1/", "/src/a/s2/"})
    ASSERT_EQ(Call("File.createDir", {{"fname", folder}}), "0");
  for (const char* file :
       {"/src/a/x1", "/src/a/x2", "/src/a/x3", "/src/a/s1/y1", "/src/a/s1/y2", "/src/a/s2/z1", "/src/a/s2/z2"})
    ASSERT_TRUE(standIn.client->StoreKnownContent(file, "content"));
  binding.folders.insert(L"/mirror/src/a");
  ASSERT_TRUE(manager.TransportToSafeBox(L"/", {L"/mirror/src/a"}));
  Posted carried;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_TRANSPORT_RESULT, &carried));
  ASSERT_EQ(carried.wParam, 0u);
  ASSERT_EQ(List(L"/"), std::vector<std::wstring>{L"a"});

  CloudFileInfo a;
  ASSERT_TRUE(manager.GetCachedFileInfo(L"/a", a));
  const std::wstring target = temp.WidePath("dl");
  std::filesystem::create_directory(temp.Path("dl"));
  ASSERT_TRUE(manager.DownloadFiles({a}, target));
  // One listing per folder, each announced before it goes out.
  int steps = 0;
  while (!owner.Saw(WM_SAFEBOX_WALK_DONE)) {
    ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_STEP));
    ++steps;
    manager.WalkNextFolder();
  }
  int announced = 0;
  while (owner.Saw(WM_SAFEBOX_WALK_FOLDER)) ++announced;
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(announced, 3);
  std::vector<CloudFileInfo> found;
  manager.GetDownloadItems(found);
  EXPECT_EQ(found.size(), 10u);  // the folder, its two sub-folders and seven files

  manager.StartDownloads();
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path("dl/a/s1")));
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path("dl/a/s2")));
  Posted timer;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_START_TIMER, &timer));
  EXPECT_EQ(timer.wParam, kSafeKeyTimerId);
  EXPECT_EQ(timer.lParam, 600000);
  auto handed = binding.Transfers();
  ASSERT_EQ(handed.size(), 5u);
  for (const auto& t : handed) {
    EXPECT_EQ(t.key, manager.GetSafeKey());
    EXPECT_NE(t.nid, L"0");
  }
  EXPECT_EQ(handed[0].remotePath, L"/a/x1");
  EXPECT_EQ(handed[0].local, target + L"/a");
  EXPECT_EQ(handed[3].local, target + L"/a/s1");

  // Each end lets one waiting file start; repeated ends start nothing more.
  End(handed[0].remotePath);
  End(handed[0].remotePath);
  EXPECT_EQ(binding.Transfers().size(), 6u);
  End(handed[1].remotePath, SAFEBOX_ERR_KEY_INVALID);
  handed = binding.Transfers();
  ASSERT_EQ(handed.size(), 7u);
  for (size_t i = 2; i + 1 < handed.size(); ++i) End(handed[i].remotePath);
  EXPECT_FALSE(owner.Saw(WM_SAFEBOX_STOP_TIMER));  // one file still runs: the key is kept alive
  End(handed.back().remotePath);
  Posted stop;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_STOP_TIMER, &stop));
  EXPECT_EQ(stop.wParam, kSafeKeyTimerId);
  uint64_t total = 0, done = 0;
  EXPECT_EQ(manager.GetProgress(&total, &done), 100);  // the failed file left the total
  EXPECT_EQ(total, 6u * 7u);
  int code = 0, percent = 0;
  EXPECT_EQ(manager.GetTransferState(handed[1].remotePath, &code, &percent), 1);
  EXPECT_EQ(code, SAFEBOX_ERR_KEY_INVALID);
  const auto reports = Reports();
  EXPECT_EQ(reports.size(), 8u);                       // every end, the repeated one included
  EXPECT_FALSE(owner.Saw(WM_SAFEBOX_TRANSFERS_DONE));  // download batches never post it
}

// Records whose name could not stand below the chosen folder (given by a caller, not read from
// a listing, which leaves them out) go nowhere, make no folder and have failed; until the walk
// is handed out, none of the batch reads as done.
TEST_F(SafeBoxTransfersTest, NamesThatCouldLeaveTheTargetFailAndNothingReadsDoneBeforeTheHandOut) {
  Open();
  auto record = [](const std::wstring& path, bool folder) {
    CloudFileInfo info;
    info.path = path;
    info.folder = folder;
    info.size = folder ? 0 : 9;
    info.nid = 3;
    return info;
  };
  const std::vector<CloudFileInfo> refused{record(L"/x/..", false), record(L"/x/a\\b.txt", false),
                                           record(L"/x/..", true), record(L"/x/.", true)};
  std::vector<CloudFileInfo> items{record(L"/x/ok.txt", false)};
  items.insert(items.end(), refused.begin(), refused.end());
  std::filesystem::create_directories(temp.Path("box/dl"));
  ASSERT_TRUE(manager.DownloadFiles(items, temp.WidePath("box/dl")));
  int code = -1, percent = -1;
  EXPECT_EQ(manager.GetTransferState(L"/x/ok.txt", &code, &percent), 0) << "a file not handed out yet reads done";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(percent, 0);

  while (!owner.Saw(WM_SAFEBOX_WALK_DONE)) {  // the two folders' listings fail
    ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_STEP));
    manager.WalkNextFolder();
  }
  ASSERT_TRUE(manager.StartDownloads());
  const auto handed = binding.Transfers();
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].remotePath, L"/x/ok.txt");
  EXPECT_EQ(manager.GetTransferState(L"/x/ok.txt", &code, &percent), 0);
  for (const CloudFileInfo& bad : refused) {
    SCOPED_TRACE(win::WideToUtf8(bad.path));
    EXPECT_EQ(manager.GetTransferState(bad.path, &code, &percent), 1);
    EXPECT_EQ(code, TRANSFER_ERR_UNSAFE_NAME);
  }
  EXPECT_EQ(Reports().size(), refused.size()) << "each refused item is reported ended";
  // Nothing beside the chosen folder, nothing in it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path("box")), std::filesystem::directory_iterator()), 1);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path("box/dl")));
  // The refused sizes are not waited for: the one file is the whole download.
  End(L"/x/ok.txt");
  uint64_t total = 0, done = 0;
  EXPECT_EQ(manager.GetProgress(&total, &done), 100);
  EXPECT_EQ(total, 9u);
  Reports();
}

TEST_F(SafeBoxTransfersTest, UploadsAskAboutClashesExpandFoldersAndFailUnreadableFiles) {
  Open();
  ASSERT_EQ(MakeDir(L"/box"), 0);
  ASSERT_EQ(List(L"/"), std::vector<std::wstring>{L"box"});
  for (const char* name : {"one.txt", "box"}) TempFolder::WriteBytes(temp.Path(name), "12345");
  // A clash with the cached listing asks, with the existing entry's folder flag; 4 aborts.
  Answers abort(4);
  EXPECT_EQ(manager.UploadFiles({temp.WidePath("one.txt"), temp.WidePath("box")}, L"/", &abort), 0);
  ASSERT_EQ(abort.asked.size(), 1u);
  EXPECT_EQ(abort.asked[0].first, 1);
  EXPECT_TRUE(binding.Transfers().empty());
  // Only skipped or missing paths: nothing starts.
  Answers skip(1);
  EXPECT_EQ(manager.UploadFiles({temp.WidePath("box"), temp.WidePath("gone")}, L"/", &skip), 0);
  EXPECT_EQ(skip.missing, std::vector<std::wstring>{temp.WidePath("gone")});

  // A folder of six readable files and one that cannot be read.
  std::filesystem::create_directories(temp.Path("up/sub"));
  for (const char* name : {"up/1", "up/2", "up/3", "up/sub/4", "up/sub/5", "up/sub/6"})
    TempFolder::WriteBytes(temp.Path(name), "abc");
  // A file that cannot be opened, whoever runs the test: a link to nothing.
  std::filesystem::create_symlink(temp.Path("nowhere"), temp.Path("up/locked"));
  Answers go(0);
  ASSERT_EQ(manager.UploadFiles({temp.WidePath("up")}, L"/box", &go), 1);
  const auto handed = binding.Transfers();
  ASSERT_EQ(handed.size(), 5u);
  EXPECT_EQ(handed[0].remotePath, L"/box/up/1");
  EXPECT_EQ(handed[0].local, temp.WidePath("up/1"));
  EXPECT_EQ(handed[0].key, manager.GetSafeKey());
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_START_TIMER));
  uint64_t total = 0;
  manager.GetProgress(&total, nullptr);
  EXPECT_EQ(total, 6u * 3u);  // the unreadable file adds nothing
  const auto failed = Reports();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].file.path, L"/box/up/locked");
  EXPECT_EQ(failed[0].errorCode, GROUP_ERR_UNREADABLE);
  // An empty folder: nothing to upload.
  std::filesystem::create_directory(temp.Path("empty"));
  ASSERT_EQ(manager.UploadFiles({temp.WidePath("empty")}, L"/box", &go), 1);
  EXPECT_TRUE(WaitFor(WM_SAFEBOX_NOTHING_TO_UPLOAD));
}

// The box locks while the caller is asked about a clash, and the answer is "upload": the
// answer was given for a box that has since closed, so nothing is handed to the engine, also
// when the box was opened again before the answer came back.
TEST_F(SafeBoxTransfersTest, ALockWhileAClashIsAskedHandsNothing) {
  Open();
  ASSERT_EQ(MakeDir(L"/box"), 0);
  ASSERT_EQ(List(L"/"), std::vector<std::wstring>{L"box"});
  std::filesystem::create_directories(temp.Path("box"));
  TempFolder::WriteBytes(temp.Path("box/in.txt"), "abc");
  class LockingAnswer : public IPreUploadCallback {
   public:
    explicit LockingAnswer(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}
    int OnExistingFile(int, const std::wstring&, const std::wstring&) override { return 0; }
    int OnSystemFile(int, const std::wstring&, const std::wstring&) override {
      ++asked;
      meanwhile_();
      return 0;  // merge
    }
    int OnMissingFile(const std::wstring&) override { return 1; }
    int asked = 0;

   private:
    std::function<void()> meanwhile_;
  };
  for (const bool openAgain : {false, true}) {
    SCOPED_TRACE(openAgain ? "locked and opened again" : "locked");
    if (manager.IsLocked()) {
      ASSERT_TRUE(manager.CheckPassword(L"密码pw"));
      ASSERT_EQ(Result(WM_SAFEBOX_PASSWORD_RESULT), 0);
    }
    LockingAnswer answer([&] {
      manager.Lock();
      if (!openAgain) return;
      ASSERT_TRUE(manager.CheckPassword(L"密码pw"));
      ASSERT_EQ(Result(WM_SAFEBOX_PASSWORD_RESULT), 0);
      ASSERT_FALSE(manager.IsLocked());
    });
    EXPECT_EQ(manager.UploadFiles({temp.WidePath("box")}, L"/", &answer), 0);
    EXPECT_EQ(answer.asked, 1);
    EXPECT_TRUE(binding.Transfers().empty()) << "files went to the engine after the lock";
    EXPECT_FALSE(owner.Saw(WM_SAFEBOX_START_TIMER));
  }
  // Without a lock the same answer uploads the folder's file.
  Answers merge(0);
  ASSERT_EQ(manager.UploadFiles({temp.WidePath("box")}, L"/", &merge), 1);
  ASSERT_EQ(binding.Transfers().size(), 1u);
  EXPECT_EQ(binding.Transfers()[0].remotePath, L"/box/in.txt");
}

TEST_F(SafeBoxTransfersTest, CancellingCallsTheEngineWithoutTheBatchLockAndEndsTheUploadBatch) {
  Open();
  for (int i = 0; i < 7; ++i) TempFolder::WriteBytes(temp.Path("f" + std::to_string(i)), "x");
  std::vector<std::wstring> files;
  for (int i = 0; i < 7; ++i) files.push_back(temp.WidePath("f" + std::to_string(i)));
  ASSERT_EQ(manager.UploadFiles(files, L"/", nullptr), 1);
  ASSERT_EQ(binding.Transfers().size(), 5u);
  // The engine's cancel waits for its callback thread, which is inside the manager's event
  // handling: a cancel that held the batch's lock would never return.
  std::atomic<bool> eventDone{false};
  binding.onCancel = [&] {
    if (eventDone) return;
    std::thread([&] {
      SafeBoxTransferEvent event;
      event.remotePath = L"/f0";
      event.percent = 50;
      manager.OnTransferEvent(event);
      eventDone = true;
    }).join();
  };
  EXPECT_EQ(manager.CancelTransfers(1), 1);
  EXPECT_TRUE(eventDone);
  EXPECT_TRUE(WaitFor(WM_SAFEBOX_STOP_TIMER));
  EXPECT_EQ(binding.cancels.size(), 7u);  // the waiting ones too: none is done
  // After the cancel the next end closes the batch, and no waiting file starts.
  End(L"/f1");
  Posted batch;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_TRANSFERS_DONE, &batch));
  EXPECT_EQ(batch.wParam, 1u);
  EXPECT_EQ(binding.Transfers().size(), 5u);
  Reports();
  manager.ResetTransfers();
  EXPECT_EQ(manager.CancelTransfers(0), 0);
}

TEST_F(SafeBoxTransfersTest, ProgressIsThrottledButEveryEndIsPosted) {
  Open();
  TempFolder::WriteBytes(temp.Path("p"), "x");
  ASSERT_EQ(manager.UploadFiles({temp.WidePath("p")}, L"/", nullptr), 1);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) {
    SafeBoxTransferEvent event;
    event.remotePath = L"/p";
    event.percent = i * 10;
    manager.OnTransferEvent(event);
  }
  const bool quick = std::chrono::steady_clock::now() - start < TransferBatch::kProgressInterval;
  End(L"/p");
  const auto reports = Reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().done, 1);         // the end is always posted
  if (quick) EXPECT_LE(reports.size(), 2u);  // ten events within the interval: one progress at most
  Posted batch;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_TRANSFERS_DONE, &batch));
  EXPECT_EQ(batch.wParam, 1u);
  EXPECT_EQ(batch.lParam, 0);
}

// The key is kept alive while any batch runs, however small, and no longer than it runs.
TEST_F(SafeBoxTransfersTest, TheKeyIsKeptAliveWhileAnyBatchRunsAndNoLonger) {
  Open();
  TempFolder::WriteBytes(temp.Path("one"), "x");
  TempFolder::WriteBytes(temp.Path("two"), "y");
  std::filesystem::create_directory(temp.Path("bad"));
  std::filesystem::create_symlink(temp.Path("nowhere"), temp.Path("bad/broken"));
  auto started = [&] {
    Posted timer;
    return WaitFor(WM_SAFEBOX_START_TIMER, &timer) && timer.wParam == kSafeKeyTimerId && timer.lParam == 600000;
  };

  // One file up: kept alive until its end, even when the progress dialog closes before it.
  ASSERT_EQ(manager.UploadFiles({temp.WidePath("one")}, L"/", nullptr), 1);
  EXPECT_TRUE(started());
  manager_test::ReplyPump dialog{WM_SAFEBOX_CMD_REPLY, [](int) {}, [] { return size_t{0}; }};
  manager.AddNotifyWindow(dialog.hwnd());
  manager.RemoveNotifyWindow(dialog.hwnd(), true);
  EXPECT_FALSE(owner.Saw(WM_SAFEBOX_STOP_TIMER));
  End(L"/one");
  EXPECT_TRUE(WaitFor(WM_SAFEBOX_STOP_TIMER));
  Reports();
  // With nothing running the dialog's close stops it.
  manager.AddNotifyWindow(dialog.hwnd());
  manager.RemoveNotifyWindow(dialog.hwnd(), true);
  EXPECT_TRUE(WaitFor(WM_SAFEBOX_STOP_TIMER));

  // Only a file that cannot be read: the batch ends as it is handed out, and so does the
  // keep-alive.
  ASSERT_EQ(manager.UploadFiles({temp.WidePath("bad")}, L"/", nullptr), 1);
  EXPECT_TRUE(started());
  EXPECT_TRUE(WaitFor(WM_SAFEBOX_STOP_TIMER));
  Reports();

  // The engine ends the first file before the second is added: the batch still runs.
  binding.onAdd = [&](const std::wstring& remotePath) {
    if (remotePath == L"/one") End(remotePath);
  };
  ASSERT_EQ(manager.UploadFiles({temp.WidePath("one"), temp.WidePath("two")}, L"/", nullptr), 1);
  binding.onAdd = nullptr;
  EXPECT_TRUE(started());
  EXPECT_FALSE(owner.Saw(WM_SAFEBOX_STOP_TIMER));
  End(L"/two");
  EXPECT_TRUE(WaitFor(WM_SAFEBOX_STOP_TIMER));
  Reports();

  // One file down, found in the cached listing.
  ASSERT_EQ(MakeDir(L"/d"), 0);
  ASSERT_EQ(List(L"/"), std::vector<std::wstring>{L"d"});
  CloudFileInfo file;
  file.path = L"/f.txt";
  file.name = L"f.txt";
  file.nid = 42;
  file.size = 3;
  std::filesystem::create_directory(temp.Path("dl"));
  ASSERT_TRUE(manager.DownloadFiles({file}, temp.WidePath("dl")));
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_DONE));
  manager.StartDownloads();
  EXPECT_TRUE(started());
  ASSERT_EQ(binding.Transfers().back().remotePath, L"/f.txt");
  EXPECT_FALSE(owner.Saw(WM_SAFEBOX_STOP_TIMER));
  End(L"/f.txt");
  EXPECT_TRUE(WaitFor(WM_SAFEBOX_STOP_TIMER));
  Reports();

  // A batch of folders only hands nothing out and keeps nothing alive.
  CloudFileInfo folder;
  folder.path = L"/d";
  folder.name = L"d";
  folder.folder = true;
  ASSERT_TRUE(manager.GetCachedFileInfo(L"/d", folder));
  ASSERT_TRUE(manager.DownloadFiles({folder}, temp.WidePath("dl")));
  while (!owner.Saw(WM_SAFEBOX_WALK_DONE)) {
    ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_STEP));
    manager.WalkNextFolder();
  }
  manager.StartDownloads();
  EXPECT_FALSE(owner.Saw(WM_SAFEBOX_START_TIMER));
  EXPECT_FALSE(owner.Saw(WM_SAFEBOX_STOP_TIMER));
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path("dl/d")));
}

// A folder whose listing cannot be sent (its node id is unknown) is a failed step of the walk:
// the step is posted, the walk goes on, the rest is downloaded.
TEST_F(SafeBoxTransfersTest, AWalkStepThatCannotBeSentIsPostedLikeAFailedOne) {
  Open();
  ASSERT_EQ(MakeDir(L"/known"), 0);
  ASSERT_EQ(List(L"/"), std::vector<std::wstring>{L"known"});
  CloudFileInfo known, unknown;
  ASSERT_TRUE(manager.GetCachedFileInfo(L"/known", known));
  unknown.path = L"/never-listed";
  unknown.name = L"never-listed";
  unknown.folder = true;
  std::filesystem::create_directory(temp.Path("dl"));
  ASSERT_TRUE(manager.DownloadFiles({unknown, known}, temp.WidePath("dl")));
  // The first folder cannot be asked for: its step comes without a command.
  EXPECT_EQ(manager.PendingCount(), 0u);
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_STEP));
  manager.WalkNextFolder();
  EXPECT_EQ(manager.PendingCount(), 1u);  // the known folder's listing
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_STEP));
  manager.WalkNextFolder();
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_DONE));
}

// The engine may end a file before the rest of its batch is added: the upload batch still ends
// once, after its last file, with every file counted, and the key is kept alive until then.
TEST_F(SafeBoxTransfersTest, AnUploadBatchEndsOnceAfterItsLastFileThoughFilesEndWhileItIsHandedOut) {
  Open();
  TempFolder::WriteBytes(temp.Path("one"), "x");
  TempFolder::WriteBytes(temp.Path("two"), "y");
  std::filesystem::create_directory(temp.Path("bad"));
  std::filesystem::create_symlink(temp.Path("nowhere"), temp.Path("bad/broken"));  // cannot be read
  const struct {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::wstring> endedAtOnce;  // ended by the engine inside their hand-out
    std::vector<std::wstring> endedLater;
    WPARAM done;
    LPARAM failed;
  } cases[] = {
      {"the first ends before the second is added", {"one", "two"}, {L"/one"}, {L"/two"}, 2, 0},
      {"each ends inside its own hand-out", {"one", "two"}, {L"/one", L"/two"}, {}, 2, 0},
      {"one ends at once, another cannot be read", {"one", "bad", "two"}, {L"/one"}, {L"/two"}, 2, 1},
      {"all end at once, one cannot be read", {"bad", "one", "two"}, {L"/one", L"/two"}, {}, 2, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> locals;
    for (const auto& name : c.files) locals.push_back(temp.WidePath(name));
    binding.onAdd = [&](const std::wstring& remotePath) {
      if (std::find(c.endedAtOnce.begin(), c.endedAtOnce.end(), remotePath) != c.endedAtOnce.end()) End(remotePath);
    };
    ASSERT_EQ(manager.UploadFiles(locals, L"/", nullptr), 1) << c.what;
    binding.onAdd = nullptr;
    Posted started;
    ASSERT_TRUE(WaitFor(WM_SAFEBOX_START_TIMER, &started)) << c.what;
    for (const auto& path : c.endedLater) {
      EXPECT_FALSE(owner.Saw(WM_SAFEBOX_TRANSFERS_DONE)) << c.what << ": a file still runs";
      EXPECT_FALSE(owner.Saw(WM_SAFEBOX_STOP_TIMER)) << c.what;
      End(path);
    }
    Posted batch;
    ASSERT_TRUE(WaitFor(WM_SAFEBOX_TRANSFERS_DONE, &batch)) << c.what;
    EXPECT_EQ(batch.wParam, c.done) << c.what;
    EXPECT_EQ(batch.lParam, c.failed) << c.what;
    EXPECT_TRUE(WaitFor(WM_SAFEBOX_STOP_TIMER)) << c.what;
    EXPECT_FALSE(owner.Saw(WM_SAFEBOX_TRANSFERS_DONE)) << c.what << ": the batch ended twice";
    EXPECT_FALSE(owner.Saw(WM_SAFEBOX_STOP_TIMER)) << c.what;
    Reports();
  }
}

// Once the box is locked nothing more goes to the engine, which would get an empty key (or
// fetch the box's thumbnails back onto the disk the lock cleaned): the walk's files waiting
// for their hand-out, a new download, an upload and the thumbnails are refused, whoever
// asks; opened again, the same calls go with the new key.
TEST_F(SafeBoxTransfersTest, ALockedBoxHandsTheEngineNoTransferAndNoThumbnail) {
  Open();
  ASSERT_EQ(MakeDir(L"/d"), 0);
  ASSERT_EQ(List(L"/"), std::vector<std::wstring>{L"d"});
  CloudFileInfo folder;
  ASSERT_TRUE(manager.GetCachedFileInfo(L"/d", folder));
  CloudFileInfo picture;
  picture.path = L"/d/p.jpg";
  picture.name = L"p.jpg";
  picture.nid = 7;
  picture.size = 3;
  picture.texts[L"128_128"] = L"http://thumbs.example/p.jpg";
  manager.UpdateListingCache(L"/d", {picture});
  const std::wstring down = temp.WidePath("dl");
  std::filesystem::create_directory(temp.Path("dl"));
  TempFolder::WriteBytes(temp.Path("up.txt"), "abc");
  const std::wstring up = temp.WidePath("up.txt");
  // A walk that ended before the lock: its file waits for StartDownloads.
  ASSERT_TRUE(manager.DownloadFiles({picture}, down));
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_DONE));
  manager.Lock();
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_LOCKED));
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_DONE)) << "the lock tells the walk's waiters it ended";

  const struct {
    const char* what;
    std::function<int()> call;  // 0: refused
  } calls[] = {
      {"the walk's files", [&] { return manager.StartDownloads() ? 1 : 0; }},
      {"a download of a file", [&] { return manager.DownloadFiles({picture}, down) ? 1 : 0; }},
      {"a download of a folder", [&] { return manager.DownloadFiles({folder}, down) ? 1 : 0; }},
      {"an upload", [&] { return manager.UploadFiles({up}, L"/d", nullptr); }},
      {"thumbnails", [&] { return manager.RequestThumbnailFiles({L"/d/p.jpg"}, L"128_128") ? 1 : 0; }},
  };
  for (const auto& c : calls) {
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_TRUE(binding.Transfers().empty()) << c.what << " went to the engine";
    EXPECT_TRUE(binding.items.empty()) << c.what << " asked the engine for thumbnails";
    EXPECT_EQ(manager.PendingCount(), 0u) << c.what << " sent a listing";
  }
  // What the calls posted is in before this mark: no walk began, no key was kept alive.
  constexpr UINT kMark = WM_APP + 72;
  ASSERT_TRUE(PostMessageW(owner.hwnd(), kMark, 0, 0));
  ASSERT_TRUE(WaitFor(kMark));
  for (const UINT message : {WM_SAFEBOX_WALK_FOLDER, WM_SAFEBOX_WALK_STEP, WM_SAFEBOX_WALK_DONE,
                             WM_SAFEBOX_START_TIMER, WM_SAFEBOX_NOTHING_TO_UPLOAD})
    EXPECT_FALSE(owner.Saw(message)) << "message " << message;

  // Opened again: the thumbnails, a download and an upload go with the new key.
  Open();
  EXPECT_TRUE(manager.RequestThumbnailFiles({L"/d/p.jpg"}, L"128_128"));
  ASSERT_EQ(binding.items.size(), 1u);
  EXPECT_EQ(binding.items[0].source, L"http://thumbs.example/p.jpg");
  ASSERT_TRUE(manager.DownloadFiles({picture}, down));
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_DONE));
  EXPECT_TRUE(manager.StartDownloads());
  ASSERT_EQ(manager.UploadFiles({up}, L"/d", nullptr), 1);
  const auto handed = binding.Transfers();
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0].remotePath, L"/d/p.jpg");
  EXPECT_EQ(handed[1].remotePath, L"/d/up.txt");
  for (const auto& t : handed) EXPECT_EQ(t.key, manager.GetSafeKey());
}

// A lock in the middle of a batch: the five files in the engine took the key when they were
// handed out and go on, the two waiting for a free slot never go (an end the engine reports
// after the lock would start one with the empty key, which the engine then uses for every
// safe-box transfer) and are reported failed at once, so no window waits on them. A refusal
// of the old key among the engine's later events does not count against the box opened again.
TEST_F(SafeBoxTransfersTest, ALockEndsTheBatchsWaitingFilesWhichNeverGoWithoutTheKey) {
  for (int i = 0; i < 7; ++i) TempFolder::WriteBytes(temp.Path("f" + std::to_string(i)), "x");
  std::filesystem::create_directory(temp.Path("dl"));
  const struct {
    const char* what;
    bool upload;
  } batches[] = {{"an upload batch", true}, {"a download batch", false}};
  for (const auto& b : batches) {
    SCOPED_TRACE(b.what);
    Open();
    binding.transfers.clear();
    if (b.upload) {
      std::vector<std::wstring> files;
      for (int i = 0; i < 7; ++i) files.push_back(temp.WidePath("f" + std::to_string(i)));
      ASSERT_EQ(manager.UploadFiles(files, L"/", nullptr), 1);
    } else {
      std::vector<CloudFileInfo> files(7);
      for (int i = 0; i < 7; ++i) {
        files[i].path = L"/f" + std::to_wstring(i);
        files[i].name = L"f" + std::to_wstring(i);
        files[i].nid = 100 + i;
        files[i].size = 1;
      }
      ASSERT_TRUE(manager.DownloadFiles(files, temp.WidePath("dl")));
      ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_DONE));
      ASSERT_TRUE(manager.StartDownloads());
    }
    const auto handed = binding.Transfers();
    ASSERT_EQ(handed.size(), 5u);
    Reports();

    manager.Lock();
    EXPECT_TRUE(binding.cancels.empty()) << "a file in the engine was cancelled";
    const auto failed = Reports();
    ASSERT_EQ(failed.size(), 2u);
    for (const auto& [item, path] : {std::pair{failed[0], L"/f5"}, std::pair{failed[1], L"/f6"}}) {
      EXPECT_EQ(item.file.path, path);
      EXPECT_EQ(item.done, 1);
      EXPECT_EQ(item.errorCode, SAFEBOX_ERR_LOCKED);
    }
    int code = 0;
    EXPECT_EQ(manager.GetTransferState(L"/f6", &code, nullptr), 1) << "a waiting file shows as ended";
    EXPECT_EQ(code, SAFEBOX_ERR_LOCKED);
    // The engine's ends of its files start nothing more; they are reported, and the upload
    // batch ends with its last one.
    for (const auto& t : handed) End(t.remotePath);
    EXPECT_EQ(binding.Transfers().size(), 5u) << "a waiting file went to the engine after the lock";
    const auto ends = Reports();
    ASSERT_EQ(ends.size(), 5u);
    for (const auto& item : ends) EXPECT_EQ(item.errorCode, 0);
    if (b.upload) {
      Posted batch;
      ASSERT_TRUE(WaitFor(WM_SAFEBOX_TRANSFERS_DONE, &batch));
      EXPECT_EQ(batch.wParam, 5u);
      EXPECT_EQ(batch.lParam, 2);
    } else {
      EXPECT_FALSE(owner.Saw(WM_SAFEBOX_TRANSFERS_DONE));  // download batches never post it
    }

    Open();
    End(handed[0].remotePath, SAFEBOX_ERR_KEY_INVALID);  // the old key's refusal, late
    EXPECT_FALSE(manager.KeyRefusedInThisOpening());
    Reports();
    manager.Lock();
    Drain();
  }
}

// A download walk belongs to the opening it began under: once the box locks, neither the
// files it found before (the walk had ended, or was still listing) nor folders left to list
// are handed out or asked for after the box is opened again.
TEST_F(SafeBoxTransfersTest, AWalkBegunBeforeALockHandsNothingOutAfterTheBoxIsOpenedAgain) {
  CloudFileInfo d;
  ASSERT_NO_FATAL_FAILURE(OpenWithFolderD(d));

  const struct {
    const char* what;
    bool walkEnded;  // else the lock comes after /d was listed, with /d/e still to list
  } cases[] = {{"a walk that had ended", true}, {"a walk still listing", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    binding.transfers.clear();
    ASSERT_TRUE(manager.DownloadFiles({d}, temp.WidePath("dl")));
    ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_STEP));  // /d listed: x and e found
    if (c.walkEnded) {
      manager.WalkNextFolder();
      ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_STEP));  // /d/e listed
      manager.WalkNextFolder();
      ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_DONE));
    }
    manager.Lock();
    // The lock tells the walk's waiters it ended; the end names the walk it dropped.
    Posted end;
    ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_DONE, &end)) << "the walk's waiters are told it ended";
    Open();
    // What the walk's window does with the steps still to come.
    if (!c.walkEnded) {
      manager.WalkNextFolder();
      EXPECT_EQ(manager.PendingCount(), 0u) << "a folder of the old walk was listed with the new key";
    }
    EXPECT_FALSE(manager.StartDownloads(static_cast<intptr_t>(end.wParam)));
    EXPECT_FALSE(manager.StartDownloads());
    EXPECT_TRUE(binding.Transfers().empty()) << "the old walk's files went to the engine";
    EXPECT_FALSE(std::filesystem::exists(temp.Path("dl/d"))) << "the old walk's folders were made";
    std::vector<CloudFileInfo> found;
    manager.GetDownloadItems(found);
    EXPECT_TRUE(found.empty());
    Drain();
    owner.seen.clear();
  }
  // A walk begun in this opening goes as before.
  ASSERT_TRUE(manager.DownloadFiles({d}, temp.WidePath("dl")));
  while (!owner.Saw(WM_SAFEBOX_WALK_DONE)) {
    ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_STEP));
    manager.WalkNextFolder();
  }
  EXPECT_TRUE(manager.StartDownloads());
  const auto handed = binding.Transfers();
  ASSERT_EQ(handed.size(), 2u);
  for (const auto& t : handed) EXPECT_EQ(t.key, manager.GetSafeKey());
}

// A cancel (the open-file box's, the copy window's) that comes while the download is still
// walking its folders, or after the walk ended but before its end was handled, stops it: no
// more folder is listed and none of its files goes to the engine when the window handles the
// walk's messages still to come.
TEST_F(SafeBoxTransfersTest, ACancelDuringTheWalkHandsOutNothingOfIt) {
  CloudFileInfo d;
  ASSERT_NO_FATAL_FAILURE(OpenWithFolderD(d));
  CloudFileInfo x;
  ASSERT_TRUE(manager.ListFolder(L"/d", true));
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_LISTING));
  ASSERT_TRUE(manager.GetCachedFileInfo(L"/d/x", x));

  const struct {
    const char* what;
    std::vector<CloudFileInfo> items;
    bool listingOnItsWay;  // else the walk's end waits in the queue
  } cases[] = {{"the walk's end still queued", {x}, false}, {"a folder's listing on its way", {d}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    binding.transfers.clear();
    ASSERT_TRUE(manager.DownloadFiles(c.items, temp.WidePath("dl")));
    ASSERT_EQ(manager.PendingCount(), c.listingOnItsWay ? 1u : 0u);
    EXPECT_EQ(manager.CancelTransfers(0), 1) << "the walk was not cancelled";
    // The messages still to come, each taken for whichever walk runs.
    ASSERT_NO_FATAL_FAILURE(HandleTheWalksMessages(false));
    EXPECT_TRUE(binding.Transfers().empty()) << "the cancelled walk's files went to the engine";
    EXPECT_FALSE(std::filesystem::exists(temp.Path("dl/d"))) << "the cancelled walk's folders were made";
    std::vector<CloudFileInfo> found;
    manager.GetDownloadItems(found);
    EXPECT_TRUE(found.empty());
    int code = -1;
    EXPECT_EQ(manager.GetTransferState(L"/d/x", &code, nullptr), 1) << "the file still shows as coming";
    Drain();
  }
  // A download after it goes as before.
  ASSERT_TRUE(manager.DownloadFiles({x}, temp.WidePath("dl")));
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_DONE));
  EXPECT_TRUE(manager.StartDownloads());
  ASSERT_EQ(binding.Transfers().size(), 1u);
  EXPECT_EQ(binding.Transfers()[0].remotePath, L"/d/x");
}

// A step of a walk (its folder's listing answered) still queued when a cancel drops the walk
// and a new download begins: handled then, it took the new walk's next folder, or, with none
// left, ended the new walk while its listing was on its way, and the new walk's files never
// went. It is the old walk's, and does nothing.
TEST_F(SafeBoxTransfersTest, AStepOfACancelledWalkDoesNotDriveTheWalkBegunSince) {
  CloudFileInfo d;
  ASSERT_NO_FATAL_FAILURE(OpenWithFolderD(d));
  ASSERT_TRUE(manager.DownloadFiles({d}, temp.WidePath("dl")));
  Posted stale;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_WALK_STEP, &stale)) << "the listing of /d did not answer";
  EXPECT_EQ(manager.CancelTransfers(0), 1);
  ASSERT_TRUE(manager.DownloadFiles({d}, temp.WidePath("dl")));
  ASSERT_EQ(manager.PendingCount(), 1u);

  manager.WalkNextFolder(static_cast<intptr_t>(stale.wParam));
  EXPECT_EQ(manager.PendingCount(), 1u) << "the old walk's step listed a folder of the new one";
  ASSERT_NO_FATAL_FAILURE(HandleTheWalksMessages(true));
  std::vector<std::wstring> handed;
  for (const auto& t : binding.Transfers()) handed.push_back(t.remotePath);
  std::sort(handed.begin(), handed.end());
  EXPECT_EQ(handed, (std::vector<std::wstring>{L"/d/e/y", L"/d/x"})) << "the new walk's files did not all go";
}
