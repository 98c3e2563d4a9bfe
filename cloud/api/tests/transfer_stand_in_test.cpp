// Block uploads and downloads against the cloud service stand-in, through the HTTP library
// module: round trips of several sizes, instant uploads, faults of single blocks, and
// transfers whose process is killed half-way and resumed by a new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "cloud_server_fixture.h"
#include "engine/hash.h"
#include "fake_http.h"
#include "request/fileop_requests.h"
#include "request/transfer_requests.h"
#include "transfer_harness.h"
#include "win/error.h"

using namespace skyapi;
using namespace skyapi::testing;
namespace cs = cloudservice::testing;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Random bytes, or text that compresses well.
std::string MakeContent(size_t size, uint32_t seed, bool compressible) {
  std::string data(size, '\0');
  std::mt19937 random(seed);
  if (compressible) {
    for (size_t i = 0; i < size; ++i) data[i] = "abcdefgh \n"[(i / 7 + random() % 2) % 10];
  } else {
    for (char& c : data) c = static_cast<char>(random());
  }
  return data;
}

// The first library's "caller_drives": 1 while a caller's thread drives it.
int CallerDrives(CmdMgr& mgr) {
  int value = -1;
  EXPECT_TRUE(mgr.FirstLibrary()->GetIntOption("caller_drives", &value));
  return value;
}

class TransferStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    account = server.CreateAccount("20001", "pw");
    ASSERT_FALSE(account.qid.empty());
    dir = fs::path(::testing::TempDir()) / ("transfer-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A harness of this process, signed in.
  std::unique_ptr<TransferHarness> Harness() {
    auto h = std::make_unique<TransferHarness>();
    EXPECT_TRUE(h->Bind());
    EXPECT_TRUE(h->SignIn(server.hostPort(), account.qid, account.q, account.t));
    return h;
  }

  cs::CloudServer server;
  cs::AccountCookies account;
  fs::path dir;
};

TEST_F(TransferStandIn, UploadedFilesComeBackByteIdenticalAndASecondUploadIsInstant) {
  auto h = Harness();
  struct Case {
    const char* name;
    size_t size;
    bool compressible;
  } cases[] = {
      {"one request", 1000, false},
      {"limit exactly", 65536, true},
      {"one block", 65537, false},
      {"blocks, compressible", 3 * 524288 + 123, true},
      {"blocks, random", 5 * 524288, false},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = MakeContent(c.size, seed++, c.compressible);
    const fs::path source = dir / (std::string("up-") + std::to_string(seed));
    WriteAll(source, content);
    const std::wstring cloudPath = L"\\case\\file" + std::to_wstring(seed) + L".dat";
    if (seed == 2) {
      // Folders are made before the files go into them.
      auto made = h->Await(ReqCreateDir(h->mgr, L"\\case", 1, 2, 16));
      ASSERT_NE(made, nullptr);
      ASSERT_EQ(made->errorType, kErrOk) << win::WideToUtf8(made->GetResultText());
      ASSERT_NE(made->Reply<NodeVersionReply>(), nullptr);
    }

    CSyncUploadFile* up = h->AddUpload(source.wstring(), cloudPath);
    up->DoSync();
    ASSERT_TRUE(h->RunTask(up));
    ASSERT_EQ(up->Failed(), 0);
    const auto* done = h->FinishedOf(up);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->type, kErrOk) << done->code;
    EXPECT_EQ(up->GetItem().percent, 100);
    EXPECT_EQ(up->BlocksSent(), c.size <= 65536 ? 1u : (c.size + 524287) / 524288);
    if (c.compressible) {
      EXPECT_GT(up->SavedBytes(), 0u);
    }

    const fs::path target = dir / "down" / (std::to_string(seed) + ".dat");
    CSyncDownloadFile* down = h->AddDownload(cloudPath, target.wstring(), c.size);
    EXPECT_EQ(down->Start(), 0);
    ASSERT_TRUE(h->RunTask(down));
    ASSERT_EQ(h->FinishedOf(down)->type, kErrOk) << h->FinishedOf(down)->code;
    EXPECT_EQ(ReadAll(target), content);
    EXPECT_FALSE(fs::exists(target.wstring() + L".pellortmp"));

    // The same content once more, under another name: the service holds it already.
    const int instantBefore = h->instantUploads;
    CSyncUploadFile* again = h->AddUpload(source.wstring(), cloudPath + L".copy");
    again->DoSync();
    ASSERT_TRUE(h->RunTask(again));
    EXPECT_EQ(h->FinishedOf(again)->type, kErrOk);
    EXPECT_EQ(again->BlocksSent(), 0u);
    EXPECT_EQ(again->IsStored(), 1);
    EXPECT_EQ(h->instantUploads, instantBefore + 1);
  }
}

// A file over 32 MiB is hashed in one step of the thread that drives the HTTP library: for
// that step the library's worker drives the other transfers, which would stand still
// otherwise; a smaller file's hash leaves the library with that thread.
TEST_F(TransferStandIn, TheHashOfALargeFileLetsTheLibrarysWorkerDriveTheOtherTransfers) {
  auto h = Harness();
  const auto callerDrives = [&] { return CallerDrives(h->mgr); };
  ASSERT_GE(h->mgr.DriveFirstLibrary(-1, 0), 0) << "the library module lets this thread drive it";
  EXPECT_EQ(callerDrives(), 1);
  const std::string small = MakeContent(700000, 11, false);
  const std::string large = MakeContent(CSyncFile::kLongHash + 1, 12, false);
  WriteAll(dir / "small.bin", small);
  WriteAll(dir / "large.bin", large);
  CSyncUploadFile* first = h->AddUpload((dir / "small.bin").wstring(), L"\\small.bin");
  first->DoSync();
  EXPECT_EQ(callerDrives(), 1);
  CSyncUploadFile* second = h->AddUpload((dir / "large.bin").wstring(), L"\\large.bin");
  second->DoSync();
  EXPECT_EQ(callerDrives(), 0);
  // The small file's requests, started while this thread drove, go out under the worker.
  ASSERT_TRUE(h->RunTask(first));
  ASSERT_TRUE(h->RunTask(second));
  EXPECT_EQ(h->FinishedOf(first)->type, kErrOk);
  EXPECT_EQ(h->FinishedOf(second)->type, kErrOk);
}

// Only the driving thread hands the library back: another thread's hand-back changes nothing,
// and leaves the driving thread's own one working.
TEST_F(TransferStandIn, OnlyTheDrivingThreadHandsTheLibraryBack) {
  auto h = Harness();
  const auto callerDrives = [&] { return CallerDrives(h->mgr); };
  ASSERT_GE(h->mgr.DriveFirstLibrary(-1, 0), 0);
  std::thread([&] { h->mgr.HandBackFirstLibrary(); }).join();
  EXPECT_EQ(callerDrives(), 1);
  h->mgr.HandBackFirstLibrary();
  EXPECT_EQ(callerDrives(), 0);
  EXPECT_EQ(h->mgr.DriveFirstLibrary(-1, 0) >= 0 ? callerDrives() : -1, 1) << "taken over again";
  h->mgr.HandBackFirstLibrary();
}

// A download whose temporary file lies on another device than its target is copied into
// place in the thread that drives the HTTP library: for that the library's worker drives the
// other transfers.
TEST_F(TransferStandIn, ADownloadCopiedAcrossDevicesLetsTheLibrarysWorkerDrive) {
  const fs::path files = fs::path("/dev/shm") / ("transfer-files-" + std::to_string(getpid()));
  std::error_code ec;
  fs::create_directories(files, ec);
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } removeFiles{files};
  struct stat a {}, b {};
  if (ec || stat(files.c_str(), &a) != 0 || stat(dir.c_str(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second device for the temporary files";
  auto h = Harness();
  h->syncRoot = (dir / "sync").wstring();
  h->filesDir = files.wstring();
  const std::string content = MakeContent(300000, 31, false);
  WriteAll(dir / "source.bin", content);
  CSyncUploadFile* up = h->AddUpload((dir / "source.bin").wstring(), L"\\across.bin");
  up->DoSync();
  ASSERT_TRUE(h->RunTask(up));
  ASSERT_EQ(h->FinishedOf(up)->type, kErrOk);

  CSyncDownloadFile* down = h->AddDownload(L"\\across.bin", (dir / "sync" / "across.bin").wstring(), content.size());
  ASSERT_GE(h->mgr.DriveFirstLibrary(-1, 0), 0);
  EXPECT_EQ(down->Start(), 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!h->FinishedOf(down) && std::chrono::steady_clock::now() < until) {
    ASSERT_GE(h->mgr.DriveFirstLibrary(-1, 50), 0);
    h->Pump(std::chrono::milliseconds(0));
  }
  ASSERT_NE(h->FinishedOf(down), nullptr);
  EXPECT_EQ(h->FinishedOf(down)->type, kErrOk);
  EXPECT_EQ(ReadAll(dir / "sync" / "across.bin"), content);
  EXPECT_EQ(CallerDrives(h->mgr), 0) << "the copy into place kept the library with this thread";
}

TEST_F(TransferStandIn, AOneBlockFileGoesAsHashedAndALargerOneThatChangedFails) {
  auto h = Harness();
  // One block above the single-request limit: its bytes are kept from hashing on, so the
  // file is not read again; even gone, it arrives as it was hashed.
  const std::string one = MakeContent(100 * 1024, 71, false);
  WriteAll(dir / "one.bin", one);
  const uint64_t heldBefore = CSyncUploadFile::HeldBytes();
  CSyncUploadFile* up = h->AddUpload((dir / "one.bin").wstring(), L"\\one.bin");
  up->DoSync();
  EXPECT_EQ(CSyncUploadFile::HeldBytes(), heldBefore + one.size());
  fs::remove(dir / "one.bin");
  ASSERT_TRUE(h->RunTask(up));
  ASSERT_EQ(up->Failed(), 0);
  ASSERT_EQ(h->FinishedOf(up)->type, kErrOk);
  EXPECT_EQ(up->BlocksSent(), 1u);
  CSyncDownloadFile* down = h->AddDownload(L"\\one.bin", (dir / "one-back.bin").wstring(), one.size());
  EXPECT_EQ(down->Start(), 0);
  ASSERT_TRUE(h->RunTask(down));
  EXPECT_EQ(ReadAll(dir / "one-back.bin"), one);

  // Several blocks are read again when they go; a block that changed since the hashing
  // fails the task and nothing is committed.
  const std::string big = MakeContent(3 * 524288, 72, false);
  WriteAll(dir / "big.bin", big);
  CSyncUploadFile* changed = h->AddUpload((dir / "big.bin").wstring(), L"\\big.bin");
  changed->DoSync();
  std::string edited = big;
  edited[524288 + 10] ^= 0x55;
  WriteAll(dir / "big.bin", edited);
  ASSERT_TRUE(h->RunTask(changed));
  EXPECT_EQ(changed->Failed(), 1);
  EXPECT_EQ(h->FinishedOf(changed), nullptr);
  auto info = h->Await(ReqDownloadInfo(h->mgr, L"\\big.bin"));
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->errorType, kErrOk);
}

TEST_F(TransferStandIn, EmptyFilesTravelWithoutBlocks) {
  auto h = Harness();
  WriteAll(dir / "empty", "");
  CSyncUploadFile* up = h->AddUpload((dir / "empty").wstring(), L"\\empty.txt");
  up->DoSync();
  ASSERT_TRUE(h->RunTask(up));
  EXPECT_EQ(h->FinishedOf(up)->type, kErrOk);
  EXPECT_EQ(up->GetItem().hash, engine::HashBuffer("", 0, engine::kHashSha1));
  EXPECT_EQ(up->BlocksSent(), 0u);

  // Known to be empty: created at once, with the item's modification time.
  CSyncDownloadFile* down = h->AddDownload(L"\\empty.txt", (dir / "d" / "empty.txt").wstring(), 0);
  EXPECT_EQ(down->Start(), 1);
  EXPECT_TRUE(fs::exists(dir / "d" / "empty.txt"));
  EXPECT_EQ(fs::file_size(dir / "d" / "empty.txt"), 0u);
}

TEST_F(TransferStandIn, BlockFaultsAreRetriedByTheLibraryAndAServiceRefusalEndsTheTask) {
  auto h = Harness();
  const std::string content = MakeContent(3 * 524288, 77, false);
  WriteAll(dir / "f", content);

  // Two block requests lose their connection: the library's further attempts carry them.
  ASSERT_TRUE(server.SetFault({.method = "Upload.block", .count = 2, .drop = true}));
  CSyncUploadFile* up = h->AddUpload((dir / "f").wstring(), L"\\retry.bin");
  up->DoSync();
  ASSERT_TRUE(h->RunTask(up));
  ASSERT_EQ(h->FinishedOf(up)->type, kErrOk) << h->FinishedOf(up)->code;

  ASSERT_TRUE(server.SetFault({.method = "Download.downloadBlock", .count = 2, .httpStatus = 503}));
  CSyncDownloadFile* down = h->AddDownload(L"\\retry.bin", (dir / "retry.bin").wstring(), content.size());
  down->Start();
  ASSERT_TRUE(h->RunTask(down));
  ASSERT_EQ(h->FinishedOf(down)->type, kErrOk);
  EXPECT_EQ(ReadAll(dir / "retry.bin"), content);
  server.ClearFaults();

  // A refusal of the service is no transport failure: the task ends with it. A commit
  // refused for missing blocks (4021) only marks the task failed.
  const std::string other = MakeContent(2 * 524288, 78, false);
  WriteAll(dir / "g", other);
  struct Refusal {
    const char* method;
    int errnoValue;
    int type;  // -1: failed flag, no finish
  } refusals[] = {{"Upload.commit", 4003, kErrLogic}, {"Upload.commit", 4021, -1}, {"Sync.getAddrV4", 2007, kErrCloudFull}};
  int n = 0;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.method + std::string(" ") + std::to_string(r.errnoValue));
    ASSERT_TRUE(server.SetFault({.method = r.method, .count = 1, .errnoValue = r.errnoValue, .errmsg = "no"}));
    CSyncUploadFile* refused = h->AddUpload((dir / "g").wstring(), L"\\refused" + std::to_wstring(++n) + L".bin");
    refused->DoSync();
    ASSERT_TRUE(h->RunTask(refused));
    const auto* result = h->FinishedOf(refused);
    if (r.type < 0) {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(refused->Failed(), 1);
    } else {
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(result->type, r.type);
      EXPECT_EQ(result->code, r.errnoValue);
    }
    server.ClearFaults();
  }
}

TEST_F(TransferStandIn, ADownloadWhoseBlocksAllFailEndsOnceWhateverItsOtherBlocksAnswer) {
  auto h = Harness();
  const std::string content = MakeContent(4 * 524288, 79, false);
  WriteAll(dir / "f", content);
  CSyncUploadFile* up = h->AddUpload((dir / "f").wstring(), L"\\failing.bin");
  up->DoSync();
  ASSERT_TRUE(h->RunTask(up));
  ASSERT_EQ(h->FinishedOf(up)->type, kErrOk);

  // Every block request of the download goes out at once, and each of them fails past the
  // library's own further attempts.
  ASSERT_TRUE(server.SetFault({.method = "Download.downloadBlock", .count = 1000, .httpStatus = 503}));
  CSyncDownloadFile* down = h->AddDownload(L"\\failing.bin", (dir / "failing.bin").wstring(), content.size());
  down->Start();
  ASSERT_TRUE(h->RunTask(down));
  ASSERT_GT(down->BlocksRequested(), 1u);
  // The replies of the blocks still on the way reach the ended task too.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (h->mgr.HeldCommands() != 0 && std::chrono::steady_clock::now() < limit) h->Pump(std::chrono::milliseconds(200));
  ASSERT_EQ(h->mgr.HeldCommands(), 0u);
  server.ClearFaults();

  const auto ends = std::count_if(h->finished.begin(), h->finished.end(),
                                  [&](const TransferHarness::Finished& f) { return f.task == down; });
  EXPECT_EQ(ends, 1);
  EXPECT_NE(h->FinishedOf(down)->type, kErrOk);
  EXPECT_EQ(down->State(), kDownloadFinished);
  EXPECT_FALSE(fs::exists(dir / "failing.bin"));
}

TEST_F(TransferStandIn, CorruptRepliesAreAskedAgainTwiceWithBackOffThenReported) {
  // The service answered every compare request with a cut document; the task asked again
  // at once, without end, some 400 times a second.
  auto h = Harness();
  const std::string content = MakeContent(2 * 524288 + 3, 79, false);
  WriteAll(dir / "c", content);
  // After its resends a task of the ordinary sync ends as a dirty task (its change goes
  // again after the change queue's retry delay), not with a failure for good.
  struct Case {
    const char* method;
    int faults;
    int type;  // the end of the task; -1: dirty, no finish
    int code;
  } cases[] = {
      {"Upload.request", 1000, -1, 0},
      {"Sync.getAddrV4", 1000, -1, 0},
      {"Upload.request", 1, kErrOk, 0},  // one bad answer: the second request goes through
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + std::string(" x") + std::to_string(c.faults));
    TempLogFile log;
    ASSERT_TRUE(server.SetFault({.method = c.method, .count = c.faults, .truncate = true}));
    CSyncUploadFile* up = h->AddUpload((dir / "c").wstring(), L"\\corrupt" + std::to_wstring(++n) + L".bin");
    up->DoSync();
    ASSERT_TRUE(h->RunTask(up, std::chrono::seconds(60)));
    const auto* result = h->FinishedOf(up);
    if (c.type < 0) {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(up->Failed(), 1);
    } else {
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(result->type, c.type);
      EXPECT_EQ(result->code, c.code);
    }
    const std::string text = log.Text();
    auto count = [&](const std::string& part) {
      size_t k = 0;
      for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++k;
      return k;
    };
    EXPECT_EQ(count("corrupt reply, asking again in 1000 ms"), 1u) << text;
    EXPECT_EQ(count("corrupt reply, asking again in 2000 ms"), c.faults > 1 ? 1u : 0u) << text;
    if (std::string(c.method) == "Upload.request") {
      EXPECT_EQ(count("compare request."), c.faults > 1 ? 3u : 2u) << text;
    }
    server.ClearFaults();
  }
}

TEST_F(TransferStandIn, DownloadOfAMissingFileEndsWithNotFound) {
  auto h = Harness();
  CSyncDownloadFile* down = h->AddDownload(L"\\nothing.bin", (dir / "nothing.bin").wstring(), 10);
  down->Start();
  ASSERT_TRUE(h->RunTask(down));
  EXPECT_EQ(h->FinishedOf(down)->type, kErrLogic);
  EXPECT_EQ(h->FinishedOf(down)->code, 3001);
  EXPECT_FALSE(fs::exists(dir / "nothing.bin"));
}

TEST_F(TransferStandIn, LocalContentIsReusedAndDamagedOrChangedDataNeverLands) {
  auto h = Harness();
  const size_t size = 4 * 524288 + 10;
  const std::string content = MakeContent(size, 31, false);
  WriteAll(dir / "src.bin", content);
  CSyncUploadFile* up = h->AddUpload((dir / "src.bin").wstring(), L"\\reuse.bin");
  up->DoSync();
  ASSERT_TRUE(h->RunTask(up));
  ASSERT_EQ(h->FinishedOf(up)->type, kErrOk);

  // The first download registers its blocks; a second one to another place copies the
  // full blocks from there and fetches only the short last one.
  CSyncDownloadFile* first = h->AddDownload(L"\\reuse.bin", (dir / "one.bin").wstring(), size);
  first->Start();
  ASSERT_TRUE(h->RunTask(first));
  ASSERT_EQ(h->FinishedOf(first)->type, kErrOk);
  CSyncDownloadFile* second = h->AddDownload(L"\\reuse.bin", (dir / "two.bin").wstring(), size);
  second->Start();
  ASSERT_TRUE(h->RunTask(second));
  ASSERT_EQ(h->FinishedOf(second)->type, kErrOk);
  EXPECT_EQ(second->LocalBlockBytes(), 4u * 524288);
  EXPECT_EQ(second->BlocksRequested(), 1u);
  EXPECT_EQ(ReadAll(dir / "two.bin"), content);

  // A destination outside the sync folder that already holds the content: no block.
  CSyncDownloadFile* same = h->AddDownload(L"\\reuse.bin", (dir / "two.bin").wstring(), size);
  same->Start();
  ASSERT_TRUE(h->RunTask(same));
  EXPECT_EQ(h->FinishedOf(same)->type, kErrOk);
  EXPECT_EQ(same->BlocksRequested(), 0u);

  // Block bodies cut in half fail their check: the download ends with 23 and leaves the
  // destination alone. (The copy cache would otherwise copy one of the files above.)
  h->blockSources.Clear();
  h->copies.Remove(L"\\reuse.bin");
  ASSERT_TRUE(server.SetFault({.method = "Download.downloadBlock", .count = 100, .truncate = true}));
  CSyncDownloadFile* damaged = h->AddDownload(L"\\reuse.bin", (dir / "three.bin").wstring(), size);
  damaged->Start();
  ASSERT_TRUE(h->RunTask(damaged));
  EXPECT_EQ(h->FinishedOf(damaged)->type, kErrServerData);
  EXPECT_FALSE(fs::exists(dir / "three.bin"));
  server.ClearFaults();

  // A file that changes between hashing and sending is not committed.
  const std::string next = MakeContent(size, 32, false);
  WriteAll(dir / "moving.bin", next);
  CSyncUploadFile* moving = h->AddUpload((dir / "moving.bin").wstring(), L"\\moving.bin");
  moving->DoSync();
  std::string changed = next;
  changed[3 * 524288 + 5] ^= 0x55;
  WriteAll(dir / "moving.bin", changed);
  ASSERT_TRUE(h->RunTask(moving));
  EXPECT_EQ(moving->Failed(), 1);
  EXPECT_EQ(h->FinishedOf(moving), nullptr);
  EXPECT_EQ(moving->State(), kUploadSendingBlocks);
}

// A download copied from a local file of the same content into a place that takes no more
// bytes (its copy written into /dev/full, which answers every write with ENOSPC) ends as a
// full disk, told to the engine with the system's error, not as a write error; a place that
// cannot be made (its folder is a file) stays a write error. Nothing lands in either place.
TEST_F(TransferStandIn, ACopyIntoAFullDiskEndsAsDiskFullAndOtherWriteFailuresAsWriteErrors) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  auto h = Harness();
  const size_t size = 2 * 524288 + 7;
  const std::string content = MakeContent(size, 41, false);
  WriteAll(dir / "src.bin", content);
  CSyncUploadFile* up = h->AddUpload((dir / "src.bin").wstring(), L"\\copy.bin");
  up->DoSync();
  ASSERT_TRUE(h->RunTask(up));
  ASSERT_EQ(h->FinishedOf(up)->type, kErrOk);
  // The first download is fetched; the copy cache learns it as the source of later ones.
  CSyncDownloadFile* first = h->AddDownload(L"\\copy.bin", (dir / "one.bin").wstring(), size);
  first->Start();
  ASSERT_TRUE(h->RunTask(first));
  ASSERT_EQ(h->FinishedOf(first)->type, kErrOk);

  WriteAll(dir / "afile", "a file where a folder should be");
  fs::create_symlink("/dev/full", dir / "full.bin.pellorcopy");
  const struct {
    fs::path target;
    int type;
  } cases[] = {{dir / "full.bin", kErrDiskFull}, {dir / "afile" / "in.bin", kErrDiskWrite}};
  for (const auto& c : cases) {
    h->syncErrors.clear();
    // The cloud file's times, as the engine knows them from its listing.
    CSyncDownloadFile* down = h->AddDownload(L"\\copy.bin", c.target.wstring(), size, 0, up->GetItem().mtime);
    down->Start();
    ASSERT_TRUE(h->RunTask(down)) << c.target;
    EXPECT_EQ(h->FinishedOf(down)->type, c.type) << c.target;
    ASSERT_EQ(h->syncErrors.size(), 1u) << c.target;
    EXPECT_EQ(h->syncErrors[0].first, c.type) << c.target;
    if (c.type == kErrDiskFull) {
      EXPECT_EQ(h->FinishedOf(down)->code, static_cast<int>(ERROR_DISK_FULL));
      EXPECT_EQ(h->syncErrors[0].second, static_cast<int>(ERROR_DISK_FULL));
    }
    EXPECT_FALSE(fs::exists(c.target)) << c.target;
    EXPECT_EQ(down->BlocksRequested(), 0u) << "the copy's failure is no reason to fetch";
  }
}

// A child process runs one transfer and writes a byte to the pipe for every block done;
// the test kills it after `killAfter` of them.
template <class Body>
void RunAndKill(int killAfter, Body body) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    body(pipeFds[1]);
    _exit(3);  // the transfer ended before the kill: the test sees it
  }
  close(pipeFds[1]);
  int seen = 0;
  char byte;
  while (seen < killAfter && read(pipeFds[0], &byte, 1) == 1) ++seen;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(pipeFds[0]);
  ASSERT_EQ(seen, killAfter) << "the child ended before it was killed";
  ASSERT_TRUE(WIFSIGNALED(status));
}

// Reports every newly done block of the task to the pipe while the child's engine runs.
void PumpReporting(TransferHarness& h, CSyncFile* task, int pipeFd) {
  size_t reported = 0;
  for (int i = 0; i < 6000; ++i) {
    h.Pump(std::chrono::milliseconds(20));
    size_t done = 0;
    for (const BlockInfo& b : task->Blocks()) done += b.found != 0;
    for (; reported < done; ++reported) {
      if (write(pipeFd, "b", 1) != 1) _exit(4);
    }
    if (h.FinishedOf(task)) return;
  }
}

TEST_F(TransferStandIn, UploadKilledHalfWayResumesInANewProcess) {
  const size_t blocks = 24;
  const std::string content = MakeContent(blocks * 524288 + 999, 5, false);
  const fs::path source = dir / "big.bin";
  WriteAll(source, content);
  // Each block answers a little late, so the kill meets the upload in the middle.
  ASSERT_TRUE(server.SetFault({.method = "Upload.block", .count = 1000, .delayMs = 150}));

  RunAndKill(8, [&](int pipeFd) {
    auto h = std::make_unique<TransferHarness>();
    if (!h->Bind() || !h->SignIn(server.hostPort(), account.qid, account.q, account.t)) _exit(5);
    CSyncUploadFile* up = h->AddUpload(source.wstring(), L"\\big.bin");
    up->DoSync();
    PumpReporting(*h, up, pipeFd);
  });
  server.ClearFaults();

  auto h = Harness();
  CSyncUploadFile* up = h->AddUpload(source.wstring(), L"\\big.bin");
  up->DoSync();
  ASSERT_TRUE(h->RunTask(up));
  ASSERT_EQ(h->FinishedOf(up)->type, kErrOk);
  // The blocks the killed process delivered are held by the service and not sent again.
  EXPECT_LE(up->BlocksSent(), blocks + 1 - 8);
  EXPECT_GE(up->ServerHeldBytes(), 8u * 524288);

  CSyncDownloadFile* down = h->AddDownload(L"\\big.bin", (dir / "back.bin").wstring(), content.size());
  down->Start();
  ASSERT_TRUE(h->RunTask(down));
  ASSERT_EQ(h->FinishedOf(down)->type, kErrOk);
  EXPECT_EQ(ReadAll(dir / "back.bin"), content);
}

TEST_F(TransferStandIn, DownloadKilledHalfWayResumesFromItsTemporaryFile) {
  const size_t blocks = 24;
  const std::string content = MakeContent(blocks * 524288 + 4321, 6, false);
  WriteAll(dir / "src.bin", content);
  // The upload runs in a child too, so that this process binds the library only after
  // the last fork.
  {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TransferHarness h;
      if (!h.Bind() || !h.SignIn(server.hostPort(), account.qid, account.q, account.t)) _exit(5);
      CSyncUploadFile* up = h.AddUpload((dir / "src.bin").wstring(), L"\\dl.bin");
      up->DoSync();
      _exit(h.RunTask(up) && h.FinishedOf(up)->type == kErrOk ? 0 : 6);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }

  const fs::path target = dir / "out" / "dl.bin";
  ASSERT_TRUE(server.SetFault({.method = "Download.downloadBlock", .count = 1000, .delayMs = 150}));
  RunAndKill(8, [&](int pipeFd) {
    auto h = std::make_unique<TransferHarness>();
    if (!h->Bind() || !h->SignIn(server.hostPort(), account.qid, account.q, account.t)) _exit(5);
    CSyncDownloadFile* down = h->AddDownload(L"\\dl.bin", target.wstring(), content.size());
    down->Start();
    PumpReporting(*h, down, pipeFd);
  });
  server.ClearFaults();
  ASSERT_TRUE(fs::exists(target.wstring() + L".pellortmp"));
  ASSERT_FALSE(fs::exists(target));

  auto h = Harness();
  CSyncDownloadFile* down = h->AddDownload(L"\\dl.bin", target.wstring(), content.size());
  down->Start();
  ASSERT_TRUE(h->RunTask(down));
  ASSERT_EQ(h->FinishedOf(down)->type, kErrOk);
  EXPECT_GE(down->ResumedBlocks(), 8);
  EXPECT_LE(down->BlocksRequested(), blocks + 1 - 8);
  EXPECT_EQ(ReadAll(target), content);
  EXPECT_FALSE(fs::exists(target.wstring() + L".pellortmp"));
}

}  // namespace
