// Group transfer batches: the download walk against the stand-in, the hand-out of at most
// five items to the engine (a recording binding), uploads with their questions, events,
// progress, the batch end and cancelling.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "com/oleauto.h"
#include "foundation/download_wait_text.h"
#include "group_test_support.h"

using namespace skydesk;
using groups_test::FakeBinding;
using groups_test::GroupStandIn;
using groups_test::Owner;
using groups_test::Posted;
using groups_test::TakeHanded;
namespace fs = std::filesystem;

namespace {

constexpr const char* kMe = "20001";

class GroupTransfersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.ready());
    manager.SetOwner(owner.hwnd(), &binding);
    manager.SetDefaultGroupHost(standIn.defaultHost);
    manager.SetAccountIdSource([] { return std::wstring(L"20001"); });
    folder = fs::temp_directory_path() / ("group_transfers_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    EXPECT_TRUE(owner.Drain());
    manager.ClearOwner();
    fs::remove_all(folder);
  }
  cloudservice::testing::CloudServer& server() { return standIn.server(); }
  std::wstring Local(const std::string& name) const { return win::Utf8ToWide((folder / name).string()); }
  void Write(const std::string& name, const std::string& content) {
    fs::create_directories((folder / name).parent_path());
    std::ofstream(folder / name) << content;
  }
  // Runs the walk the way the groups window does, until its end.
  void Walk(int* steps) {
    *steps = 0;
    while (true) {
      Posted message;
      ASSERT_TRUE(owner.WaitFor(WM_GROUP_CRAWL_STEP, &message, 0) || owner.WaitFor(WM_GROUP_CRAWL_DONE, &message, 0) ||
                  (owner.Drain(), owner.WaitFor(WM_GROUP_CRAWL_STEP, &message, 0)) ||
                  owner.WaitFor(WM_GROUP_CRAWL_DONE, &message, 30));
      if (message.message == WM_GROUP_CRAWL_DONE) break;
      ++*steps;
      manager.ListNextDownloadFolder();
    }
    manager.StartGroupDownloads();
  }
  void End(const FakeBinding::Transfer& t, int errorCode = 0) {
    manager.OnGroupTransferEvent({t.remotePath, t.gid, 100, errorCode ? 0 : 1, errorCode ? 21 : 0, errorCode});
  }
  int Count(UINT message) {
    int n = 0;
    Posted p;
    while (owner.WaitFor(message, &p, 0)) {
      ++n;
      if (message == WM_GROUP_TRANSFER_UPDATE) TakeHanded<GroupTransferItem>(p.lParam);
    }
    return n;
  }

  GroupStandIn standIn{kMe};
  FakeBinding binding;
  CCloudCmdGroup manager;
  Owner owner{manager};
  fs::path folder;
};

}  // namespace

TEST_F(GroupTransfersTest, AFolderWithTwoSubFoldersAndSevenFilesGoesFiveAtATime) {
  ASSERT_TRUE(server().CreateGroup({.gid = "d1", .name = "d", .creator = kMe, .cid = 7}));
  for (const char* path : {"/a/top/1.txt", "/a/top/2.txt", "/a/top/s1/3.txt", "/a/top/s1/4.txt", "/a/top/s2/5.txt",
                           "/a/top/s2/6.txt", "/a/top/s2/7.txt"})
    ASSERT_TRUE(server().PutGroupFile("d1", path, kMe, path));
  ASSERT_EQ(manager.RequestGroupList(true), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_LOADED));

  CloudFileInfo top;
  top.path = L"/a/top";
  top.name = L"top";
  top.folder = true;
  EXPECT_EQ(manager.DownloadFiles(L"d1", {}, Local("dl")), 0);
  ASSERT_EQ(manager.DownloadFiles(L"d1", {top}, Local("dl")), 1);
  fs::create_directories(folder / "dl");
  int steps = 0;
  Walk(&steps);
  EXPECT_EQ(steps, 3);  // top, s1, s2
  EXPECT_EQ(Count(WM_GROUP_CRAWL_PROGRESS), 3);
  EXPECT_TRUE(fs::is_directory(folder / "dl" / "top" / "s1"));
  EXPECT_TRUE(fs::is_directory(folder / "dl" / "top" / "s2"));

  std::vector<FakeBinding::Transfer> started = binding.downloads;
  ASSERT_EQ(started.size(), 5u);
  EXPECT_EQ(started[0].host.substr(0, 9), L"grp7.test");
  uint64_t total = 0;
  manager.GetTransferProgress(&total, nullptr);
  EXPECT_EQ(total, 2u * 12 + 5u * 15);  // the paths are the contents
  std::map<std::wstring, std::wstring> localOf;
  for (const auto& t : started) localOf[t.remotePath] = t.local;
  EXPECT_EQ(localOf[L"/a/top/1.txt"], Local("dl/top"));

  End(started[0]);
  End(started[0]);  // the same end twice starts only one more
  EXPECT_EQ(binding.downloads.size(), 6u);
  End(started[1], 10124);
  ASSERT_EQ(binding.downloads.size(), 7u);
  for (size_t i = 2; i < binding.downloads.size(); ++i) End(binding.downloads[i]);
  uint64_t done = 0;
  EXPECT_EQ(manager.GetTransferProgress(&total, &done), 100);  // the failed item left the total
  EXPECT_EQ(done, total);
  int code = 0, percent = 0;
  EXPECT_EQ(manager.GetTransferState(L"d1", started[1].remotePath, &code, &percent), 0);
  EXPECT_EQ(code, 10124);
  EXPECT_EQ(Count(WM_GROUP_TRANSFER_UPDATE), 8);  // every end, the repeated one too
  EXPECT_EQ(Count(WM_GROUP_BATCH_DONE), 0);       // downloads report no batch end
}

// A name that would climb out of the chosen folder is not downloaded, and it has failed: a
// path of no batch would read as done, so the download window would call it downloaded.
TEST_F(GroupTransfersTest, FilesAloneNeedNoWalkAndNamesThatClimbOutAreNotDownloadedButFail) {
  CloudFileInfo file, climbing, dotName, dotFolder;
  file.path = L"/x/f.txt";
  file.name = L"f.txt";
  file.size = 10;
  climbing.path = L"/x/../../etc/passwd";
  climbing.name = L"passwd";
  climbing.size = 50;
  dotName.path = L"/x/..";
  dotFolder.path = L"/x/..";
  dotFolder.folder = true;
  fs::create_directories(folder / "dl");
  ASSERT_EQ(manager.DownloadFiles(L"g", {file, climbing, dotName, dotFolder}, Local("dl")), 1);
  int steps = 0;
  Walk(&steps);  // the folder's listing fails
  Count(WM_GROUP_CRAWL_PROGRESS);
  ASSERT_EQ(binding.downloads.size(), 1u);
  EXPECT_EQ(binding.downloads[0].remotePath, L"/x/f.txt");
  EXPECT_EQ(fs::directory_iterator(folder / "dl"), fs::directory_iterator()) << "a folder was made for a refused name";
  for (const std::wstring& path : {climbing.path, dotName.path}) {
    SCOPED_TRACE(win::WideToUtf8(path));
    int code = 0, percent = 0;
    EXPECT_EQ(manager.GetTransferState(L"g", path, &code, &percent), 1);
    EXPECT_EQ(code, TRANSFER_ERR_UNSAFE_NAME);
  }
  EXPECT_EQ(Count(WM_GROUP_TRANSFER_UPDATE), 3) << "each refused item is reported ended";
  // The refused sizes are not waited for: the file that came down is the whole download.
  manager.OnGroupTransferEvent({L"/x/f.txt", L"g", 100, 1, 0, 0});
  uint64_t total = 0, done = 0;
  EXPECT_EQ(manager.GetTransferProgress(&total, &done), 100);
  EXPECT_EQ(total, 10u);
}

TEST_F(GroupTransfersTest, ProgressIsThrottledButEveryEndIsPosted) {
  CloudFileInfo file;
  file.path = L"/f.bin";
  file.size = 1000;
  ASSERT_EQ(manager.DownloadFiles(L"g", {file}, L""), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_CRAWL_DONE, nullptr, 0));
  manager.StartGroupDownloads();
  for (int i = 1; i <= 10; ++i) manager.OnGroupTransferEvent({L"/f.bin", L"g", i * 5, 0, 0, 0});
  EXPECT_EQ(Count(WM_GROUP_TRANSFER_UPDATE), 1);
  manager.OnGroupTransferEvent({L"/f.bin", L"g", 100, 1, 0, 0});
  EXPECT_EQ(Count(WM_GROUP_TRANSFER_UPDATE), 1);
  // An event for an unknown item is still reported, with its percent and done flag.
  manager.OnGroupTransferEvent({L"/other", L"g", 100, 1, 0, 0});
  Posted update;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_TRANSFER_UPDATE, &update, 0));
  EXPECT_EQ(TakeHanded<GroupTransferItem>(update.lParam)->done, 1);
}

namespace {

// Answers every question with one action and counts the questions.
class Answers : public IPreUploadCallback {
 public:
  explicit Answers(int action) : action_(action) {}
  int OnExistingFile(int own, const std::wstring&, const std::wstring&) override {
    ++existing;
    lastOwn = own;
    return action_;
  }
  int OnSystemFile(int, const std::wstring&, const std::wstring&) override { return action_; }
  int OnMissingFile(const std::wstring&) override {
    ++missing;
    return action_;
  }
  int existing = 0, missing = 0, lastOwn = -1;

 private:
  int action_;
};

}  // namespace

TEST_F(GroupTransfersTest, UploadsAskAboutClashesExpandFoldersAndFailUnreadableFiles) {
  ASSERT_TRUE(server().CreateGroup({.gid = "u1", .name = "u", .creator = kMe}));
  ASSERT_TRUE(server().PutGroupFile("u1", "/dst/same.txt", kMe, "old"));
  ASSERT_EQ(manager.RequestGroupList(true), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_LIST_LOADED));
  ASSERT_EQ(manager.ListGroupFolder({L"u1", L"/dst", 0, 0}, true), 1);
  Posted listed;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_FOLDER_LISTED, &listed));
  auto requestListed = TakeHanded<GroupFolderListing>(listed.lParam);
  auto request = requestListed ? &requestListed->request : nullptr;
  auto items = requestListed ? &requestListed->listing : nullptr;
  manager.UpdateFolderCache(*request, *items);

  Write("same.txt", "new content");
  Write("tree/a.txt", "aaaa");
  Write("tree/sub/b.txt", "bb");
  Write("tree/.hidden", "h");
  fs::create_symlink(folder / "nowhere", folder / "tree" / "broken.txt");  // listed, cannot be read
  fs::create_directories(folder / "empty");

  Answers abort(4);
  EXPECT_EQ(manager.UploadToGroup(L"u1", {Local("same.txt"), Local("tree")}, L"/dst", &abort), 0);
  EXPECT_EQ(abort.existing, 1);
  EXPECT_EQ(abort.lastOwn, 1);
  Answers skip(1);
  EXPECT_EQ(manager.UploadToGroup(L"u1", {Local("same.txt"), Local("missing")}, L"/dst", &skip), 0);
  EXPECT_EQ(skip.missing, 1);
  EXPECT_TRUE(binding.uploads.empty());

  Answers go(0);
  ASSERT_EQ(manager.UploadToGroup(L"u1", {Local("same.txt"), Local("tree")}, L"/dst", &go), 1);
  std::vector<std::wstring> remote;
  for (const auto& t : binding.uploads) remote.push_back(t.remotePath);
  EXPECT_EQ(remote, (std::vector<std::wstring>{L"/dst/same.txt", L"/dst/tree/a.txt", L"/dst/tree/sub/b.txt"}));
  uint64_t total = 0;
  manager.GetTransferProgress(&total, nullptr);
  EXPECT_EQ(total, 11u + 4u + 2u);  // the unreadable file adds nothing
  Posted update;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_TRANSFER_UPDATE, &update, 0));
  auto failed = TakeHanded<GroupTransferItem>(update.lParam);
  EXPECT_EQ(failed->file.path, L"/dst/tree/broken.txt");
  EXPECT_EQ(failed->errorCode, GROUP_ERR_UNREADABLE);
  EXPECT_EQ(manager.GetErrorText(failed->errorCode), L"文件不存在或无法读取");

  for (const auto& t : std::vector<FakeBinding::Transfer>(binding.uploads)) End(t);
  Posted batch;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_BATCH_DONE, &batch, 0));
  EXPECT_EQ(batch.wParam, 3u);
  EXPECT_EQ(batch.lParam, 1);
  Count(WM_GROUP_TRANSFER_UPDATE);

  ASSERT_EQ(manager.UploadToGroup(L"u1", {Local("empty")}, L"/dst", nullptr), 1);
  EXPECT_TRUE(owner.WaitFor(WM_GROUP_UPLOAD_EMPTY, nullptr, 0));
}

TEST_F(GroupTransfersTest, CancellingCallsTheEngineWithoutHoldingTheTransferLock) {
  std::vector<CloudFileInfo> files;
  for (int i = 0; i < 7; ++i) {
    CloudFileInfo file;
    file.path = L"/f" + std::to_wstring(i);
    file.size = 100;
    files.push_back(file);
  }
  ASSERT_EQ(manager.DownloadFiles(L"g", files, L""), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_CRAWL_DONE, nullptr, 0));
  manager.StartGroupDownloads();
  ASSERT_EQ(binding.downloads.size(), 5u);
  // The engine's callback thread reports an item while the cancel is in the engine: it must
  // not wait for the transfer lock.
  bool delivered = true;
  binding.onCancel = [&] {
    if (binding.cancels.size() != 1) return;
    auto event = std::async(std::launch::async, [&] { manager.OnGroupTransferEvent({L"/f0", L"g", 40, 0, 0, 0}); });
    delivered = event.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  };
  EXPECT_EQ(manager.CancelTransfers(L"", 0), 0);
  ASSERT_EQ(manager.CancelTransfers(L"g", 0), 1);
  EXPECT_TRUE(delivered);
  EXPECT_EQ(binding.cancels.size(), 7u);  // every item not done, waiting ones too
  EXPECT_TRUE(owner.WaitFor(WM_GROUP_NOTIFY, nullptr, 0));
  End(binding.downloads[0]);
  EXPECT_EQ(binding.downloads.size(), 5u);  // nothing more is handed out
  Count(WM_GROUP_TRANSFER_UPDATE);
}

// The engine may end an item before the manager has handed out the rest of the batch: that
// end finds nothing waiting yet, and the items queued after it must still start.
TEST_F(GroupTransfersTest, ItemsEndedWhileTheBatchIsHandedOutStillLetTheWaitingOnesStart) {
  std::vector<CloudFileInfo> files;
  for (int i = 1; i <= 7; ++i) {
    CloudFileInfo f;
    f.path = L"/x/" + std::to_wstring(i) + L".txt";
    f.name = std::to_wstring(i) + L".txt";
    f.size = 10;
    files.push_back(f);
  }
  binding.onDownload = [&](const FakeBinding::Transfer& t) { End(t); };  // done at once
  ASSERT_EQ(manager.DownloadFiles(L"g", files, Local("dl")), 1);
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_CRAWL_DONE, nullptr, 0));
  manager.StartGroupDownloads();
  binding.onDownload = nullptr;
  EXPECT_EQ(binding.downloads.size(), 7u);
  uint64_t total = 0, done = 0;
  EXPECT_EQ(manager.GetTransferProgress(&total, &done), 100);
  EXPECT_EQ(Count(WM_GROUP_TRANSFER_UPDATE), 7);
}

// An upload batch whose files the engine ends as they are handed out ends once, with all of
// them counted, not at the first file's end.
TEST_F(GroupTransfersTest, AnUploadBatchWhoseFilesEndAsTheyAreHandedOutEndsOnce) {
  manager.UpdateFolderCache({L"u2", L"/dst", 0, 0}, {});  // the folder the groups window shows, empty
  Write("a.txt", "aa");
  Write("b.txt", "bbb");
  binding.onUpload = [&](const FakeBinding::Transfer& t) { End(t); };  // done at once
  ASSERT_EQ(manager.UploadToGroup(L"u2", {Local("a.txt"), Local("b.txt")}, L"/dst", nullptr), 1);
  binding.onUpload = nullptr;
  ASSERT_EQ(binding.uploads.size(), 2u);
  Posted batch;
  ASSERT_TRUE(owner.WaitFor(WM_GROUP_BATCH_DONE, &batch, 0));
  EXPECT_EQ(batch.wParam, 2u);
  EXPECT_EQ(batch.lParam, 0);
  EXPECT_EQ(Count(WM_GROUP_BATCH_DONE), 0) << "the batch ended twice";
  EXPECT_EQ(Count(WM_GROUP_TRANSFER_UPDATE), 2);
}

namespace {

// The picture viewer's loading window: waits for one local cache path, frees every question's
// text and keeps what it is told.
struct LoadingWindow {
  static inline std::wstring waited;
  static inline int questions = 0;
  static inline std::vector<std::pair<WPARAM, LPARAM>> told;
  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DOWNLOADLOADING_QUERY) {
      const auto text = TakeDownloadWaitText(w);
      const bool mine = text && text->text == waited;
      ++questions;
      return mine ? 1 : 0;
    }
    if (m == WM_DOWNLOADLOADING_PROGRESS) told.emplace_back(w, l);
    return DefWindowProcW(h, m, w, l);
  }
  LoadingWindow() {
    static const bool registered = [] {
      WNDCLASSW cls{};
      cls.lpfnWndProc = &Proc;
      cls.lpszClassName = kLoadingWindowClass;
      return RegisterClassW(&cls) != 0;
    }();
    (void)registered;
    // A hidden pop-up, as the viewer's (FindWindowW does not see message-only windows).
    hwnd = CreateWindowExW(0, kLoadingWindowClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~LoadingWindow() { DestroyWindow(hwnd); }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  HWND hwnd = nullptr;
};

}  // namespace

TEST_F(GroupTransfersTest, ThePictureTheLoadingWindowAwaitsGoesOnlyToThatWindow) {
  LoadingWindow loading;
  ASSERT_NE(loading.hwnd, nullptr);
  LoadingWindow::waited = L"/mirror/.Vexacache/groups/g1/pics/big.jpg";
  manager.OnGroupTransferEvent({L"/pics/big.jpg", L"g1", 40, 0, 0, 0});
  manager.OnGroupTransferEvent({L"/pics/big.jpg", L"g1", 100, 1, 21, 3001});
  loading.Pump();
  ASSERT_EQ(LoadingWindow::told.size(), 1u);  // only the end, with its category and code
  EXPECT_EQ(LoadingWindow::told[0], (std::pair<WPARAM, LPARAM>{21, 3001}));
  EXPECT_EQ(Count(WM_GROUP_TRANSFER_UPDATE), 0);

  // Another picture, or a path that is no cache path, goes the usual way.
  manager.OnGroupTransferEvent({L"/pics/other.jpg", L"g1", 100, 1, 0, 0});
  manager.OnGroupTransferEvent({L"/../big.jpg", L"g1", 100, 1, 0, 0});
  EXPECT_EQ(LoadingWindow::questions, 3);
  EXPECT_EQ(Count(WM_GROUP_TRANSFER_UPDATE), 2);
  loading.Pump();
  EXPECT_EQ(LoadingWindow::told.size(), 1u);
}
