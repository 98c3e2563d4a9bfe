// The transfer registry over an HTTP library whose tasks the test ends by hand: five of a
// kind at once, the reset, a task that stops without ending, the picture backup's reports
// and the request forms of the transfer commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <openssl/sha.h>

#include "network_helpers.h"
#include "photo/album_cmd_mgr.h"
#include "photo_test_support.h"
#include "win/testing/wait.h"

using namespace skydesk;
using namespace photo_test;
using win::testing::WaitFor;

namespace {

constexpr UINT kUploaded = kTestUploaded;

class RecordingBackup : public IPictureBackupLink {
 public:
  void OnTransfersReset() override { ++resets; }
  void OnUploadEnded(const CString& localPath, int error) override {
    std::lock_guard<std::mutex> hold(lock);
    ended.emplace_back(win::WideToUtf8(localPath.view()), error);
  }
  void OnPendingUploads(std::unique_ptr<std::vector<UploadStateItem>> uploads) override {
    std::lock_guard<std::mutex> hold(lock);
    if (!uploads->empty()) pending = uploads->size();
  }
  std::atomic<int> resets{0};
  std::mutex lock;
  std::vector<std::pair<std::string, int>> ended;
  size_t pending = 0;
};

class PhotoTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LinkCloudApi(std::make_unique<FakeApiLink>());
    AlbumMgrSettings settings = TestSettings(roots, L"p.example");
    manager.Configure(settings);
    manager.AttachHttpLibrary(&library);
    manager.Start(window.hwnd, 1305);
    folder = roots.Root("SUITE_DOCUMENTS_DIR");
  }
  void TearDown() override {
    manager.Stop();
    DrainRecords(window);
    UnlinkCloudApi();
  }
  CString Picture(const std::string& name, size_t size) {
    std::ofstream(folder / name, std::ios::binary) << std::string(size, 'p');
    return CString(win::Utf8ToWide((folder / name).string()).c_str());
  }
  // The tasks whose address contains the method.
  std::vector<RecordingTask*> TasksOf(const std::string& method) {
    std::vector<RecordingTask*> found;
    std::lock_guard<std::mutex> hold(library.lock);
    for (auto& task : library.tasks) {
      if (task->startUrl.find("method=" + method + "&") != std::string::npos) found.push_back(task.get());
    }
    return found;
  }

  SuiteRoots roots;
  MessageWindow window;
  FakeLibrary library;
  CCloudCmdAlbumMgr manager;
  std::filesystem::path folder;
};

}  // namespace

TEST_F(PhotoTransferTest, FiveUploadsRunAtOnceAndTheSixthFollowsAnEnd) {
  for (int i = 0; i < 7; ++i) ASSERT_NE(manager.AddUpload(kUploaded, L"9", Picture("p" + std::to_string(i), 100)), 0u);
  ASSERT_TRUE(WaitFor([&] { return TasksOf("Sync.getAddr").size() == 5; }));
  EXPECT_EQ(manager.UploadCountForTest(), 7u);
  RecordingTask* first = TasksOf("Sync.getAddr")[0];
  EXPECT_EQ(first->form.back().first, "fsum");
  EXPECT_NE(first->startUrl.find("xid=9&open_app_id=photo"), std::string::npos);  // an album's: id 41
  first->Finish(2, 200, R"({"errno":0,"data":{"autoCommit":1,"node_info":{"nid":"77","all_nid":"78","fname":"p0"}}})");
  // Done twice (the album's photo and the all-photos one); the sixth starts.
  auto album = TakeRecord<PhotoCopyItem>(window, kUploaded);
  auto all = TakeRecord<PhotoCopyItem>(window, kUploaded);
  ASSERT_TRUE(album && all);
  EXPECT_EQ(album->xid, L"9");
  EXPECT_EQ(album->photo->nid, L"77");
  EXPECT_EQ(all->xid, L"");
  EXPECT_EQ(all->photo->nid, L"78");
  EXPECT_TRUE(WaitFor([&] { return TasksOf("Sync.getAddr").size() == 6; }));
}

TEST_F(PhotoTransferTest, AResetCancelsAndFreesEveryTaskAndTellsTheBackup) {
  RecordingBackup backup;
  manager.SetPictureBackupLink(&backup);
  for (int i = 0; i < 3; ++i) manager.AddUpload(kUploaded, L"", Picture("r" + std::to_string(i), 100));
  ASSERT_TRUE(WaitFor([&] { return TasksOf("Sync.getAddr").size() == 3; }));
  manager.ResetTransfers();
  ASSERT_TRUE(WaitFor([&] { return backup.resets.load() == 1; }));
  EXPECT_EQ(manager.UploadCountForTest(), 0u);
  for (RecordingTask* task : TasksOf("Sync.getAddr")) EXPECT_EQ(static_cast<LockedTask*>(task)->Released(), 1);
  {
    std::lock_guard<std::mutex> hold(library.lock);
    ASSERT_FALSE(library.stringOptions.empty());
    EXPECT_EQ(library.stringOptions.back().first, "cancel_task");
  }
  // An end that was on its way reaches nobody.
  manager.Post(kJsonCmdFinishedEvent, 0, TasksOf("Sync.getAddr")[0]->id);
  EXPECT_FALSE(WaitForRecord(window, kUploaded, nullptr, 1));
  manager.SetPictureBackupLink(nullptr);
}

TEST_F(PhotoTransferTest, AnUploadThatStopsWithoutEndingFailsAndFreesItsSlot) {
  RecordingBackup backup;
  manager.SetPictureBackupLink(&backup);
  const CString path = Picture("small.jpg", 2000);
  const uint32_t tag = manager.AddUpload(kPictureBackupUploadMessage, L"", path);
  ASSERT_TRUE(WaitFor([&] { return TasksOf("Sync.getAddr").size() == 1; }));
  RecordingTask* address = TasksOf("Sync.getAddr")[0];
  // The picture backup's upload into all photos: id 40 with "xid" = "0" and "pb", no "srp".
  EXPECT_NE(address->startUrl.find("&pb=1&xid=0&open_app_id=photo"), std::string::npos) << address->startUrl;
  EXPECT_EQ(address->startUrl.find("srp="), std::string::npos);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> hold(backup.lock);
    return backup.pending == 1;
  }, std::chrono::seconds(10)));
  address->Finish(2, 200, R"({"errno":0,"data":{"autoCommit":0,"tk":"t1","http":"up.example"}})");
  ASSERT_TRUE(WaitFor([&] { return TasksOf("Upload.uploadFile").size() == 1; }));
  RecordingTask* whole = TasksOf("Upload.uploadFile")[0];
  EXPECT_EQ(whole->startMode, 2);
  EXPECT_EQ(whole->fileField, "file:file.dat:2000");
  EXPECT_NE(whole->headers["Cookie"].find("fname=small.jpg; "), std::string::npos);
  EXPECT_EQ(whole->headers["Host"], "up.example");
  // A refused commit leaves the task without anything to wait for: it fails.
  whole->Finish(2, 200, R"({"errno":4021,"errmsg":"blocks missing"})");
  auto notice = TakeRecord<PhotoCopyItem>(window, kPictureBackupUploadMessage);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->sequence, static_cast<int>(tag));
  EXPECT_NE(notice->errNo, 0);
  EXPECT_EQ(manager.UploadCountForTest(), 0u);
  // The backup hears of it on the worker, after the window was posted to.
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> hold(backup.lock);
    return backup.ended.size() == 1;
  }));
  std::lock_guard<std::mutex> hold(backup.lock);
  EXPECT_EQ(backup.ended[0].first, win::WideToUtf8(path.view()));
  EXPECT_NE(backup.ended[0].second, 0);
  manager.SetPictureBackupLink(nullptr);
}

TEST_F(PhotoTransferTest, AnUploadOfAFileThatIsGoneFailsAtOnce) {
  const CString path = Picture("gone.jpg", 10);
  // Added while no worker runs, so the file is gone before any worker can open it (a running
  // worker could start the upload first, which then waits for its answer).
  manager.Stop();
  const uint32_t tag = manager.AddUpload(kUploaded, L"", path);
  ASSERT_NE(tag, 0u);
  std::filesystem::remove(win::WideToUtf8(path.view()));
  manager.Start(window.hwnd, 1305);
  auto notice = TakeRecord<PhotoCopyItem>(window, kUploaded, 10);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->errNo, kCategoryFileUsing);
  EXPECT_EQ(manager.AddUpload(kUploaded, L"", path), 0u);  // nothing to describe
}

TEST(PhotoTransferForms, TheBlockListBodyIsCompactSortedAndCutsOffsetsTo32Bits) {
  std::vector<BlockInfo> blocks(2);
  blocks[0].index = 1;
  blocks[0].hash = L"aa";
  blocks[0].size = 524288;
  blocks[0].offset = 0;
  blocks[1].index = 10241;
  blocks[1].hash = L"bb";
  blocks[1].size = 7;
  blocks[1].offset = 5368709120LL + 3;  // 5 GiB + 3: 0x1'40000003
  EXPECT_EQ(CCloudCmdAlbumMgr::BlockListBody(blocks),
            R"({"request":{"block_info":[{"bhash":"aa","bidx":1,"boffset":0,"bsize":524288},)"
            R"({"bhash":"bb","bidx":10241,"boffset":1073741827,"bsize":7}],"totalblock":2}})"
            "\n");
}

namespace {
std::string Sha1Hex(const std::string& bytes) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : digest) out += {hex[c >> 4], hex[c & 15]};
  return out;
}
}  // namespace

// A block upload step by step: the block list's answer names more entries than "btotal" (the
// rest is ignored) and says "found" 2 for a block, which is then sent; commit; add into the
// album.
TEST_F(PhotoTransferTest, ABlockUploadSendsWhatTheServiceLacksThenCommitsAndAdds) {
  const std::string bytes = photo_test::Noise(600000, 5);
  std::ofstream(folder / "big.jpg", std::ios::binary) << bytes;
  const CString path = CString(win::Utf8ToWide((folder / "big.jpg").string()).c_str());
  const uint32_t tag = manager.AddUpload(kUploaded, L"9", path);
  ASSERT_TRUE(WaitFor([&] { return TasksOf("Sync.getAddr").size() == 1; }));
  TasksOf("Sync.getAddr")[0]->Finish(2, 200, R"({"errno":0,"data":{"autoCommit":0,"tk":"t1","http":"up.example"}})");
  ASSERT_TRUE(WaitFor([&] { return TasksOf("Upload.request").size() == 1; }));
  RecordingTask* list = TasksOf("Upload.request")[0];
  EXPECT_EQ(list->headers["Host"], "up.example");
  EXPECT_NE(list->headers["Cookie"].find("fname=big.jpg; fsize=600000; "), std::string::npos);
  EXPECT_EQ(list->startUrl.find("&xid="), std::string::npos);  // a body: no query pairs of its own
  const std::string first = Sha1Hex(bytes.substr(0, 524288)), second = Sha1Hex(bytes.substr(524288));
  list->Finish(2, 200, R"({"errno":0,"data":{"tid":"T","btotal":"2","block_info":[{"bidx":1,"bhash":")" + first +
                           R"(","found":1},{"bidx":2,"bhash":")" + second + R"(","found":2},{"bidx":3,"bhash":")" +
                           second + R"(","found":1}]}})");
  ASSERT_TRUE(WaitFor([&] { return TasksOf("Upload.block").size() == 1; }));
  RecordingTask* block = TasksOf("Upload.block")[0];
  EXPECT_NE(block->headers["Cookie"].find("tid=T; bhash=" + second + "; bidx=2; boffset=524288; bsize=75712; "),
            std::string::npos)
      << block->headers["Cookie"];
  EXPECT_EQ(block->fileField, "file:file.dat:75712");
  block->Finish(2, 200, R"({"errno":0,"data":{}})");
  ASSERT_TRUE(WaitFor([&] { return TasksOf("Upload.commit").size() == 1; }));
  EXPECT_EQ(TasksOf("Upload.block").size(), 1u);  // the third entry, past "btotal", was not sent
  TasksOf("Upload.commit")[0]->Finish(2, 200, R"({"errno":0,"data":{"autoCommit":0,"tk":"t1","etk":"e1"}})");
  ASSERT_TRUE(WaitFor([&] { return TasksOf("Photo.addFile").size() == 1; }));
  RecordingTask* add = TasksOf("Photo.addFile")[0];
  EXPECT_EQ(add->form, (std::vector<std::pair<std::string, std::string>>{
                           {"xid", "9"}, {"tk", "t1"}, {"etk", "e1"}, {"fname", "big.jpg"}}));
  add->Finish(2, 200, R"({"errno":0,"data":{"nid":"5","all_nid":"6","xid":"9","fname":"big.jpg","fsize":"600000"}})");
  auto done = TakeRecord<PhotoCopyItem>(window, kUploaded);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->sequence, static_cast<int>(tag));
  EXPECT_EQ(done->errNo, 0);
  EXPECT_EQ(done->photo->nid, L"5");
  EXPECT_EQ(done->photo->fsize, 600000u);
}

// The window's owner lets go of it before freeing what is queued there: nothing arrives
// afterwards (a reset's report came to a window being destroyed and was lost with it).
TEST_F(PhotoTransferTest, AWindowLetGoOfHearsNothingMore) {
  RecordingBackup backup;
  manager.SetPictureBackupLink(&backup);
  manager.AddUpload(kUploaded, L"", Picture("a.jpg", 100));
  manager.DetachWindow(nullptr);  // another window: this one stays
  manager.ResetTransfers();
  EXPECT_TRUE(WaitFor([&] { return backup.resets.load() == 1; }));
  auto reset = TakeRecord<TransferProgress>(window, kTestProgress, 10);
  while (reset && reset->totalBytes != 0) reset = TakeRecord<TransferProgress>(window, kTestProgress, 10);
  EXPECT_TRUE(reset) << "the reset's report";
  manager.DetachWindow(window.hwnd);
  manager.ResetTransfers();
  EXPECT_TRUE(WaitFor([&] { return backup.resets.load() == 2; }));
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, window.hwnd, kTestProgress, kTestProgress, PM_NOREMOVE));
  manager.SetPictureBackupLink(nullptr);
}

TEST_F(PhotoTransferTest, ProgressCountsTheBatchAndStartsAgainAfterAReset) {
  manager.AddUpload(kUploaded, L"", Picture("a.jpg", 100));
  manager.AddUpload(kUploaded, L"", Picture("b.jpg", 300));
  auto progress = TakeRecord<TransferProgress>(window, kTestProgress, 10);  // within a second or so
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->added, 2);
  EXPECT_EQ(progress->totalBytes, 400u);
  EXPECT_GE(progress->percent, 0);
  EXPECT_LE(progress->percent, 100);
  manager.ResetTransfers();
  auto reset = TakeRecord<TransferProgress>(window, kTestProgress, 10);
  ASSERT_TRUE(reset);
  // The reset's report, or one more of the batch before it, then the reset's: it ends at 0.
  while (reset->totalBytes != 0) {
    reset = TakeRecord<TransferProgress>(window, kTestProgress, 10);
    ASSERT_TRUE(reset);
  }
  EXPECT_EQ(reset->percent, 0);
  EXPECT_EQ(reset->added, 0);
  // A new batch counts from nothing.
  manager.AddUpload(kUploaded, L"", Picture("c.jpg", 50));
  auto next = TakeRecord<TransferProgress>(window, kTestProgress, 10);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->added, 1);
  EXPECT_EQ(next->totalBytes, 50u);
  EXPECT_LE(next->percent, 100);
}
