// skysync's block transfers against the cloud service stand-in, through the signed HTTP
// library module, with transfer encryption on: uploads (instant for known content), downloads
// byte for byte, resume from the temporary file, copies of content the journal knows,
// conflict backups, broken blocks, files changing during upload and the service's protection
// answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>
#include <sstream>

#include <csignal>
#include <sys/resource.h>

#include "cloud_server_fixture.h"
#include "engine/block_transfer.h"
#include "sync/request/catalogue.h"
#include "sync/front/pipe_server.h"
#include "sync/request/cmd_mgr.h"
#include "sync/base/settings.h"
#include "sync/front/sync_api.h"
#include "sync/transfer/transfer_queue.h"
#include "../pipe_client.h"
#include "../sync_temp.h"
#include "stand_in_account.h"
#include "transfer_harness.h"
#include "../../../../platform/win/tests/child_process.h"
#include "win/folders.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/text.h"

using namespace skysync;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class TransferStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    account_ = skysync::testing::UseStandInAccount(server_, tree_, "10001");
    sync_ = fs::path(tree_.Path("sync"));
    fs::create_directories(sync_);
    ASSERT_TRUE(h_.Start(win::ProgramDir() + L"/..", account_.LoginText(), tree_.Path("filecache.db"), sync_.wstring()));
  }

  bool RunTransfers() { return h_.RunTransfers(); }
  SyncFileRecord LocalRecord(const std::wstring& serverPath) { return h_.LocalRecord(serverPath); }

  bool Upload(const std::wstring& serverPath) {
    h_.queues->AddUpload(LocalRecord(serverPath));
    return RunTransfers();
  }

  // Uploads the bytes as `name` in the sync folder, then forgets the file here (local copy
  // and journal row): the cloud's record of it.
  SyncFileRecord UploadedAndForgotten(const std::string& name, const std::string& bytes) {
    WriteAll(sync_ / name, bytes);
    const std::wstring serverPath = L"\\" + win::Utf8ToWide(name);
    EXPECT_TRUE(Upload(serverPath));
    const SyncFileRecord cloud = Journaled(serverPath);
    fs::remove(sync_ / name);
    journal_.DeleteEntry(serverPath);
    return cloud;
  }

  // The cloud's record of a file, as the journal kept it after its upload.
  SyncFileRecord Journaled(const std::wstring& serverPath) {
    SyncFileRecord record;
    EXPECT_TRUE(h_.journal.GetEntry(serverPath, record));
    record.name = serverPath.substr(serverPath.rfind(L'\\') + 1);
    return record;
  }

  cs::CloudServer server_;
  cs::AccountCookies account_;
  skysync::testing::TempTree tree_;
  skysync::testing::SyncTransferHarness h_;
  fs::path sync_;
  // Short names for the harness's parts.
  SyncJournal& journal_ = h_.journal;
  CFileStatusCache& status_ = h_.status;
  std::unique_ptr<TransferQueues>& queues_ = h_.queues;
  std::map<int32_t, int>& sent_ = h_.sent;
  std::vector<skysync::testing::TransferEnd>& errors_ = h_.errors;
  std::vector<std::pair<uint64_t, uint64_t>>& uploads_ = h_.uploads;
};

constexpr size_t kBlock = engine::kBlockSize;

TEST_F(TransferStandIn, UploadedFileComesBackByteIdenticalAndASecondCopyGoesUpInstantly) {
  const std::string bytes = RandomBytes(kBlock * 3 + 1000, 1);
  WriteAll(sync_ / "a.bin", bytes);
  ASSERT_TRUE(Upload(L"\\a.bin"));
  ASSERT_TRUE(errors_.empty()) << errors_[0].type << " " << errors_[0].code;
  EXPECT_EQ(sent_[kCmdUploadBlock], 4);
  ASSERT_EQ(uploads_.size(), 1u);
  EXPECT_EQ(uploads_[0].second, 0u);  // nothing was there before
  const SyncFileRecord cloud = Journaled(L"\\a.bin");
  EXPECT_NE(cloud.version, 0u);
  EXPECT_EQ(cloud.contentHash, engine::HashFileBlocks((sync_ / "a.bin").wstring()));
  EXPECT_EQ(status_.Size(), 0u);  // no event asked for it: the event sets the shell state

  // The same content under another name: the service holds it, not a byte is sent.
  WriteAll(sync_ / "copy.bin", bytes);
  sent_.clear();
  ASSERT_TRUE(Upload(L"\\copy.bin"));
  EXPECT_EQ(sent_[kCmdUploadBlock], 0);
  EXPECT_EQ(sent_[kCmdUploadRequest], 0);
  ASSERT_EQ(uploads_.size(), 2u);
  EXPECT_EQ(uploads_[1].second, bytes.size());
  EXPECT_GE(Settings().finishTaskHaveCount.load(), 1);

  // Gone locally and from the journal: it comes down block by block, decrypted.
  fs::remove(sync_ / "a.bin");
  fs::remove(sync_ / "copy.bin");
  journal_.DeleteEntry(L"\\copy.bin");
  journal_.DeleteEntry(L"\\a.bin");
  sent_.clear();
  queues_->AddDownload(cloud);
  ASSERT_TRUE(RunTransfers());
  ASSERT_TRUE(errors_.empty()) << errors_[0].type << " " << errors_[0].code;
  EXPECT_TRUE(ReadAll(sync_ / "a.bin") == bytes);
  EXPECT_EQ(sent_[kCmdDownloadBlock], 4);
  EXPECT_EQ(status_.GetFileStatus((sync_ / "a.bin").wstring()), 0);  // no root set: outside
  status_.SetRoot(sync_.wstring());
  EXPECT_EQ(status_.GetFileStatus((sync_ / "a.bin").wstring()), kItemSynced);
  // No temporary file stays behind.
  EXPECT_TRUE(fs::is_empty(sync_ / ".Vexacache" / "files"));
}

TEST_F(TransferStandIn, DownloadResumesFromItsTemporaryFileAndReusesKnownBlocks) {
  const std::string bytes = RandomBytes(kBlock * 4 + 10, 2);
  WriteAll(sync_ / "big.bin", bytes);
  ASSERT_TRUE(Upload(L"\\big.bin"));
  const SyncFileRecord cloud = Journaled(L"\\big.bin");
  WriteAll(sync_ / "twin.bin", bytes);
  ASSERT_TRUE(Upload(L"\\twin.bin"));
  const SyncFileRecord twin = Journaled(L"\\twin.bin");
  for (const char* name : {"big.bin", "twin.bin"}) fs::remove(sync_ / name);
  journal_.DeleteEntry(L"\\big.bin");
  journal_.DeleteEntry(L"\\twin.bin");

  // A download that was killed after two blocks left its temporary file behind.
  const fs::path temp = sync_ / ".Vexacache" / "files" / ("_big.bin_" + win::WideToUtf8(cloud.contentHash) + ".tmp");
  std::string partial(bytes.size(), '\0');
  partial.replace(0, 2 * kBlock, bytes.substr(0, 2 * kBlock));
  WriteAll(temp, partial.substr(0, 2 * kBlock));
  sent_.clear();
  queues_->AddDownload(cloud);
  ASSERT_TRUE(RunTransfers());
  ASSERT_TRUE(errors_.empty()) << errors_[0].type;
  EXPECT_TRUE(ReadAll(sync_ / "big.bin") == bytes);
  EXPECT_EQ(sent_[kCmdDownloadBlock], 3);

  // A second file of the same content in the same run takes every full block from the disk;
  // only its short last block is fetched.
  sent_.clear();
  // Not copied whole: the journal no longer knows the content.
  journal_.DeleteEntry(L"\\big.bin");
  queues_->AddDownload(twin);
  ASSERT_TRUE(RunTransfers());
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(ReadAll(sync_ / "twin.bin") == bytes);
  EXPECT_EQ(sent_[kCmdDownloadBlock], 1);
}

TEST_F(TransferStandIn, ContentTheJournalHoldsElsewhereIsCopiedNotFetched) {
  const std::string bytes = RandomBytes(kBlock + 5, 3);
  WriteAll(sync_ / "one.txt", bytes);
  ASSERT_TRUE(Upload(L"\\one.txt"));
  ASSERT_TRUE(errors_.empty()) << errors_[0].type;
  SyncFileRecord other = Journaled(L"\\one.txt");
  other.serverPath = L"\\elsewhere\\two.txt";
  other.name = L"two.txt";
  sent_.clear();
  queues_->AddDownload(other);
  ASSERT_TRUE(RunTransfers());
  EXPECT_EQ(sent_.size(), 0u);
  EXPECT_TRUE(ReadAll(sync_ / "elsewhere" / "two.txt") == bytes);
  SyncFileRecord saved;
  EXPECT_TRUE(journal_.GetEntry(L"\\elsewhere\\two.txt", saved));
}

TEST_F(TransferStandIn, ALocalFileChangedMeanwhileIsKeptAsAConflictBackup) {
  const std::string bytes = RandomBytes(kBlock / 2, 4);
  WriteAll(sync_ / "doc.txt", bytes);
  ASSERT_TRUE(Upload(L"\\doc.txt"));
  const SyncFileRecord cloud = Journaled(L"\\doc.txt");
  WriteAll(sync_ / "doc.txt", "edited here");  // neither the journal's nor the cloud's version
  queues_->AddDownload(cloud);
  ASSERT_TRUE(RunTransfers());
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(ReadAll(sync_ / "doc.txt") == bytes);
  int backups = 0;
  for (const auto& entry : fs::directory_iterator(sync_)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("doc(冲突时的文件备份", 0) == 0) {
      ++backups;
      EXPECT_EQ(ReadAll(entry.path()), "edited here");
      EXPECT_EQ(name.size(), std::string("doc.txt").size() + std::string("(冲突时的文件备份").size() + 20);
    }
  }
  EXPECT_EQ(backups, 1);
}

// A download whose content the journal holds in another file is copied from that file; the
// file at its path is kept beside it when it is not the version the journal knows.
TEST_F(TransferStandIn, ACopyOfKnownContentKeepsTheLocalFileItWouldReplace) {
  const std::string known = RandomBytes(kBlock / 2, 11);
  WriteAll(sync_ / "template.txt", known);
  ASSERT_TRUE(Upload(L"\\template.txt"));
  struct Case {
    const char* name;  // also the file's name
    bool journaled;    // the file at the path was synced before
    bool editedSince;  // and changed here since
  };
  for (const Case& c : {Case{"made here", false, false}, Case{"edited", true, true}, Case{"as synced", true, false}}) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".txt";
    const std::wstring serverPath = L"\\" + win::Utf8ToWide(name);
    const std::string here = std::string("the version of ") + c.name;
    WriteAll(sync_ / name, c.journaled ? "the version synced before" : here);
    if (c.journaled) ASSERT_TRUE(Upload(serverPath));
    if (c.editedSince) WriteAll(sync_ / name, here);
    // The other computer copied the template over the file.
    SyncFileRecord cloud = Journaled(L"\\template.txt");
    cloud.serverPath = serverPath;
    cloud.name = win::Utf8ToWide(name);
    errors_.clear();
    sent_.clear();
    queues_->AddDownload(cloud);
    ASSERT_TRUE(RunTransfers());
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(sent_[kCmdDownloadBlock], 0);
    EXPECT_TRUE(ReadAll(sync_ / name) == known);
    std::vector<std::string> backups;
    for (const auto& entry : fs::directory_iterator(sync_))
      if (entry.path().filename().string().rfind(std::string(c.name) + "(冲突时的文件备份", 0) == 0)
        backups.push_back(ReadAll(entry.path()));
    if (c.journaled && !c.editedSince)
      EXPECT_TRUE(backups.empty());
    else
      EXPECT_EQ(backups, std::vector<std::string>{here});
  }
}

TEST_F(TransferStandIn, ABrokenBlockEndsTheDownloadWithoutTouchingTheTarget) {
  const std::string bytes = RandomBytes(kBlock * 2, 5);
  const SyncFileRecord cloud = UploadedAndForgotten("x.bin", bytes);
  for (const cs::FaultSpec& fault : {cs::FaultSpec{.method = "Download.downloadBlock", .truncate = true},
                                     cs::FaultSpec{.method = "Download.downloadBlock", .errnoValue = 31001, .httpStatus = 514}}) {
    errors_.clear();
    ASSERT_TRUE(server_.SetFault(fault));
    queues_->AddDownload(cloud);
    ASSERT_TRUE(RunTransfers());
    ASSERT_EQ(errors_.size(), 2u);  // the end and the report
    EXPECT_EQ(errors_[0].type, fault.truncate ? kErrServerData : kErrLogic);
    EXPECT_FALSE(fs::exists(sync_ / "x.bin"));
    server_.ClearFaults();
  }
  // What the broken attempts left is resumed: the download completes.
  errors_.clear();
  queues_->AddDownload(cloud);
  ASSERT_TRUE(RunTransfers());
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(ReadAll(sync_ / "x.bin") == bytes);
}

TEST_F(TransferStandIn, AFileChangedDuringUploadIsDroppedAsFailed) {
  WriteAll(sync_ / "moving.bin", RandomBytes(kBlock * 2 + 1, 6));
  status_.SetRoot(sync_.wstring());
  queues_->AddUpload(LocalRecord(L"\\moving.bin"));
  queues_->ScheduleUploads();  // hashed, address asked
  WriteAll(sync_ / "moving.bin", RandomBytes(kBlock * 2 + 1, 7));
  ASSERT_TRUE(RunTransfers());
  EXPECT_EQ(sent_[kCmdUploadBlock], 0);
  EXPECT_EQ(sent_[kCmdUploadCommit], 0);
  EXPECT_EQ(status_.GetFileStatus((sync_ / "moving.bin").wstring()), kItemErr);
}

TEST_F(TransferStandIn, TheServiceProtectionAnswerToTheAddressAsksForTheAddressAgain) {
  WriteAll(sync_ / "p.bin", RandomBytes(kBlock + 1, 8));
  ASSERT_TRUE(server_.SetFault({.method = "Sync.getAddrV4", .truncate = true}));
  ASSERT_TRUE(Upload(L"\\p.bin"));
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(sent_[kCmdUploadAddr], 2);
  EXPECT_EQ(sent_[kCmdUploadRequest], 1);
  EXPECT_NE(Journaled(L"\\p.bin").version, 0u);
}

}  // namespace

namespace {

// A disk that takes no more bytes (here: a file-size limit on this process) ends the download
// with a disk error; the target is not touched.
TEST_F(TransferStandIn, ADiskThatTakesNoMoreEndsTheDownloadWithNothingHalfWrittenInPlace) {
  const std::string bytes = RandomBytes(kBlock * 4, 9);
  WriteAll(sync_ / "full.bin", bytes);
  ASSERT_TRUE(Upload(L"\\full.bin"));
  const SyncFileRecord cloud = Journaled(L"\\full.bin");
  WriteAll(sync_ / "full.bin", "the old local version");
  journal_.DeleteEntry(L"\\full.bin");
  SyncFileRecord old;
  old.serverPath = L"\\full.bin";
  ASSERT_TRUE(FillItemFromFile(queues_->LocalPathOf(L"\\full.bin"), old));
  journal_.SaveEntry(old);  // the journal's version: it may be replaced

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = kBlock + kBlock / 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  queues_->AddDownload(cloud);
  const bool ran = RunTransfers();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  ASSERT_TRUE(ran);
  ASSERT_FALSE(errors_.empty());
  EXPECT_TRUE(errors_[0].type == kErrDiskWrite || errors_[0].type == kErrDiskFull) << errors_[0].type;
  EXPECT_EQ(ReadAll(sync_ / "full.bin"), "the old local version");

  // With room again the download completes. (Which blocks the first attempt wrote depends
  // on the order their replies came in: resuming is shown by its own test.)
  errors_.clear();
  queues_->AddDownload(cloud);
  ASSERT_TRUE(RunTransfers());
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(ReadAll(sync_ / "full.bin") == bytes);
}

}  // namespace

namespace {

// What the killed downloader of the next test needs, one field a line: the settings file,
// the data folder, the user, the login text, the sync folder, its journal and the cloud's
// record of the file.
void WriteChildBrief(const fs::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file, std::ios::binary);
  for (const std::string& line : lines) out << line << '\n';
}

// A download whose process is killed after it wrote some blocks goes on from its temporary
// file in the next process: only the blocks that are not there yet are fetched.
TEST_F(TransferStandIn, ADownloadKilledWithItsProcessResumesFromItsTemporaryFile) {
  constexpr size_t kBlocks = 12;
  const std::string bytes = RandomBytes(kBlock * kBlocks, 11);
  const SyncFileRecord cloud = UploadedAndForgotten("killed.bin", bytes);

  const fs::path brief = fs::path(tree_.Path("child.txt"));
  WriteChildBrief(brief, {win::WideToUtf8(tree_.Path("prog/sync.ini")),
                          win::WideToUtf8(tree_.Path("appdata")), account_.qid, account_.LoginText(),
                          sync_.string(), win::WideToUtf8(tree_.Path("child.db")), win::WideToUtf8(cloud.serverPath),
                          std::to_string(cloud.size), win::WideToUtf8(cloud.contentHash),
                          std::to_string(cloud.version), std::to_string(cloud.modifyTime),
                          win::WideToUtf8(cloud.nodeId)});
  pid_t child = testchild::Start("TransferStandInChild.DownloadsUntilKilled", "SKYSYNC_KILLED_DOWNLOAD", brief.string());
  testchild::Guard guard{child};
  ASSERT_EQ(testchild::Wait(child), 100 + SIGKILL);

  // The child died with its temporary file open and some blocks in it; the target is not there.
  EXPECT_FALSE(fs::exists(sync_ / "killed.bin"));
  const fs::path temp = sync_ / ".Vexacache" / "files" / ("_killed.bin_" + win::WideToUtf8(cloud.contentHash) + ".tmp");
  ASSERT_TRUE(fs::exists(temp));

  sent_.clear();
  queues_->AddDownload(cloud);
  ASSERT_TRUE(RunTransfers());
  ASSERT_TRUE(errors_.empty()) << errors_[0].type << " " << errors_[0].code;
  EXPECT_TRUE(ReadAll(sync_ / "killed.bin") == bytes);
  EXPECT_GE(sent_[kCmdDownloadBlock], 1);
  EXPECT_LE(sent_[kCmdDownloadBlock], static_cast<int>(kBlocks) - 2);
  EXPECT_FALSE(fs::exists(temp));
}

// The child of the test above: downloads the file and kills itself (no clean-up of any kind)
// once two block replies were written.
TEST(TransferStandInChild, DownloadsUntilKilled) {
  const char* briefFile = std::getenv("SKYSYNC_KILLED_DOWNLOAD");
  if (briefFile == nullptr) GTEST_SKIP() << "runs only as the child of a transfer test";
  std::ifstream in(briefFile, std::ios::binary);
  std::vector<std::string> f;
  for (std::string line; std::getline(in, line);) f.push_back(line);
  ASSERT_EQ(f.size(), 12u);
  Settings().Init(L"2", {win::Utf8ToWide(f[0]), win::Utf8ToWide(f[1])});
  Settings().SetUser(win::Utf8ToWide(f[2]), 0);
  Settings().SetLoginText(win::Utf8ToWide(f[3]));
  Settings().version = "1.0";
  Settings().deviceId = "dev1";
  Settings().deviceName = L"pc";
  skysync::testing::SyncTransferHarness h;
  ASSERT_TRUE(h.Start(win::ProgramDir() + L"/..", f[3], win::Utf8ToWide(f[5]), win::Utf8ToWide(f[4])));
  SyncFileRecord cloud;
  cloud.serverPath = win::Utf8ToWide(f[6]);
  cloud.name = cloud.serverPath.substr(cloud.serverPath.rfind(L'\\') + 1);
  cloud.size = std::stoll(f[7]);
  cloud.contentHash = win::Utf8ToWide(f[8]);
  cloud.version = static_cast<uint32_t>(std::stoul(f[9]));
  cloud.modifyTime = static_cast<uint32_t>(std::stoul(f[10]));
  cloud.nodeId = win::Utf8ToWide(f[11]);
  h.queues->AddDownload(cloud);
  int blocks = 0;
  h.RunTransfers(std::chrono::seconds(60), [&](const SyncCommand& command) {
    if (command.plan().command == kCmdDownloadBlock && ++blocks == 2) kill(getpid(), SIGKILL);
  });
  ADD_FAILURE() << "the download ended before its second block";
}

}  // namespace

namespace {

// A file the service no longer has (3001): the download ends with the local file, its state
// and its row gone; a local copy changed meanwhile is kept as a conflict backup first.
TEST_F(TransferStandIn, ADownloadOfAFileTheServiceNoLongerHasRemovesTheUnchangedLocalCopy) {
  for (const char* name : {"gone.txt", "edited.txt"}) {
    WriteAll(sync_ / name, RandomBytes(100, 12));
    ASSERT_TRUE(Upload(L"\\" + win::Utf8ToWide(name)));
  }
  // The listing named newer versions, whose content nothing here holds.
  SyncFileRecord gone = Journaled(L"\\gone.txt"), edited = Journaled(L"\\edited.txt");
  for (SyncFileRecord* r : {&gone, &edited}) {
    r->contentHash = L"00112233445566778899aabbccddeeff00112233";
    ++r->version;
  }
  for (const wchar_t* path : {L"\\gone.txt", L"\\edited.txt"}) {
    EventPaths e;
    e.path = path;
    auto deleted = h_.Run(catalogue::Delete(e));
    ASSERT_TRUE(deleted && deleted->errorType == kErrOk);
  }
  WriteAll(sync_ / "edited.txt", "changed here");
  errors_.clear();
  queues_->AddDownload(gone);
  queues_->AddDownload(edited);
  ASSERT_TRUE(RunTransfers());
  EXPECT_FALSE(fs::exists(sync_ / "gone.txt"));
  SyncFileRecord row;
  EXPECT_FALSE(journal_.GetEntry(L"\\gone.txt", row));
  // The changed local copy is kept under its conflict backup name.
  EXPECT_FALSE(fs::exists(sync_ / "edited.txt"));
  int backups = 0;
  for (const auto& entry : fs::directory_iterator(sync_))
    if (entry.path().filename().string().rfind("edited(", 0) == 0 && ReadAll(entry.path()) == "changed here") ++backups;
  EXPECT_EQ(backups, 1);
  for (const auto& e : errors_) EXPECT_EQ(e.text, L"ended") << win::WideToUtf8(e.text);
}

}  // namespace

namespace {

// Another process asks the file-status pipe for the root and a file's state while that file
// downloads: it sees the download (the download waits for that after its first block) and
// then the synced file.
TEST_F(TransferStandIn, AnotherProcessAsksThePipeWhileAFileDownloads) {
  char runtime[] = "/tmp/syncpipe-XXXXXX";
  ASSERT_NE(mkdtemp(runtime), nullptr);
  setenv("SUITE_RUNTIME_DIR", runtime, 1);  // a pipe name of this test's own

  const std::string bytes = RandomBytes(kBlock * 6, 13);
  const SyncFileRecord cloud = UploadedAndForgotten("watched.bin", bytes);

  const std::wstring local = (sync_ / "watched.bin").wstring();
  status_.SetRoot(sync_.wstring());
  status_.SetFileStatus(local, kItemDown, 0);  // as the cloud comparison leaves it
  std::atomic<int> downAnswers{0};
  FileStatusSource source;
  source.root = [&] { return status_.GetRoot(); };
  source.state = [&](const std::wstring& path) {
    const int32_t state = status_.GetFileStatus(path);
    if (state == kItemDown) ++downAnswers;
    return state;
  };
  sync_stat_objects_manager server(source);
  ASSERT_TRUE(server.Start());

  const fs::path brief = fs::path(tree_.Path("asker.txt"));
  WriteChildBrief(brief, {sync_.string(), win::WideToUtf8(local)});
  pid_t child = testchild::Start("TransferStandInChild.AsksThePipe", "SKYSYNC_PIPE_ASKER", brief.string());
  testchild::Guard guard{child};
  queues_->AddDownload(cloud);
  bool held = false;
  ASSERT_TRUE(h_.RunTransfers(std::chrono::seconds(60), [&](const SyncCommand& command) {
    if (held || command.plan().command != kCmdDownloadBlock) return;
    held = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (downAnswers.load() == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }));
  EXPECT_GT(downAnswers.load(), 0);
  EXPECT_TRUE(ReadAll(sync_ / "watched.bin") == bytes);
  EXPECT_EQ(testchild::Wait(child), 0);
  server.Stop();
  unsetenv("SUITE_RUNTIME_DIR");
  fs::remove_all(runtime);
}

// The other process of the test above: the root once, then the file's state until it is
// synced, having seen it downloading.
TEST(TransferStandInChild, AsksThePipe) {
  const char* briefFile = std::getenv("SKYSYNC_PIPE_ASKER");
  if (briefFile == nullptr) GTEST_SKIP() << "runs only as the child of a transfer test";
  std::ifstream in(briefFile, std::ios::binary);
  std::string root, path;
  std::getline(in, root);
  std::getline(in, path);
  using skysync::testing::AskStatusPipe;
  using skysync::testing::Request;
  const std::string rootBytes = win::WideToUtf16Le(win::Utf8ToWide(root));
  // The root's reply has the shape of a path request: command, byte length, UTF-16 text.
  EXPECT_EQ(AskStatusPipe(std::string(1, '\1')), Request(1, static_cast<int32_t>(rootBytes.size()), rootBytes));
  const std::string pathBytes = win::WideToUtf16Le(win::Utf8ToWide(path));
  const auto ask = [&](uint8_t command) { return AskStatusPipe(Request(command, static_cast<int32_t>(pathBytes.size()), pathBytes)); };
  bool sawDown = false, synced = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!synced && std::chrono::steady_clock::now() < until) {
    const std::string ex = ask(3);
    if (ex == std::string("\3\5\0\0\0", 5)) sawDown = true;
    synced = ex == std::string("\3\2\0\0\0", 5);
    const std::string plain = ask(0);
    EXPECT_NE(plain, std::string("\0\5\0\0\0", 5));  // command 0 never answers "down"
  }
  EXPECT_TRUE(sawDown);
  EXPECT_TRUE(synced);
}

}  // namespace
