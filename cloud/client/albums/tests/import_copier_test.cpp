// The staged copy: the space check, re-encoding to 1600 pixels, retries and drops, device
// loss, the moves into the mirror, the upload wait with its reports, and the cleanup.
#include "foundation/log_writer.h"
#include "import_test_support.h"
#include "temp_folder.h"
#include "win/testing/full_disk.h"
#include "win/profile.h"

using namespace import_test;

namespace {

class CopierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = roots.Root("SUITE_DATA_HOME");
    device = data / "device" / "DCIM";
    engine = std::make_unique<FakeEngine>(data / "mirror");
    scan.target.Configure(engine.get(), W(data), DeviceCheckSettings{});
    ImportDeviceRecord camera;
    camera.shortName = L"Cam";
    scan.target.Prepare(camera);
    log.Open(W(data / "importpic.log").GetString(), CLogWriter::kDefaultMaxSize, 1, 1, 0);
    copier.Configure(&scan, engine.get(), &log, W(data));
  }
  // A single-colour JPEG of w x h on the device (quick to make at any size).
  ImportPicItem Picture(const std::string& folder, const std::string& name, int w, int h, int second) {
    const auto path = device / folder / name;
    std::filesystem::create_directories(path.parent_path());
    Gdiplus::Bitmap bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics(&bitmap).Clear(Gdiplus::Color(255, 40, 90, 160));
    CLSID jpeg{};
    EXPECT_GE(GetEncoderClsid(L"image/jpeg", &jpeg), 0);
    EXPECT_EQ(bitmap.Save(W(path).GetString(), &jpeg), Gdiplus::Ok);
    ImportPicItem item = Item(path, LocalTime(2021, 6, 1, 12, 0, second));
    scan.items.push_back(item);
    return item;
  }
  std::vector<CString> Sources() {
    std::vector<CString> out;
    for (auto& i : scan.items) out.push_back(i.source);
    return out;
  }
  std::string Log() {
    std::ifstream in(data / "importpic.log", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() >= 2) bytes.erase(0, 2);  // FF FE
    return win::WideToUtf8(win::Utf16LeToWide(bytes));
  }
  static std::pair<int, int> SizeOf(const std::filesystem::path& file) {
    std::unique_ptr<Gdiplus::Bitmap> b(Gdiplus::Bitmap::FromFile(W(file).GetString(), FALSE));
    return b ? std::make_pair(static_cast<int>(b->GetWidth()), static_cast<int>(b->GetHeight())) : std::make_pair(0, 0);
  }

  SuiteRoots roots;
  std::filesystem::path data, device;
  std::unique_ptr<FakeEngine> engine;
  FakeScan scan;
  CLogWriter log;
  CImportPicCopier copier;
  RecordingCallback callback;
};

}  // namespace

TEST_F(CopierTest, TheChosenPicturesMustFitIntoTheFreeSpace) {
  const ImportPicItem a = Picture("100", "a.jpg", 64, 64, 1);
  Picture("100", "b.jpg", 64, 64, 2);
  engine->freeSpace = scan.items[0].size + scan.items[1].size;
  std::vector<ImportSpacePrompt> prompts;
  copier.SetSpacePrompt([&](HWND, const ImportSpacePrompt& p) { prompts.push_back(p); });
  copier.Reset();
  EXPECT_TRUE(copier.Enqueue(&callback, {a.source, scan.items[1].source, L"/not/scanned.jpg"}, 2, nullptr));
  EXPECT_EQ(copier.QueuedCount(), 2);
  copier.Reset();
  engine->freeSpace = a.size - 1;
  EXPECT_FALSE(copier.Enqueue(&callback, {a.source}, 2, nullptr));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].kind, 14);
  EXPECT_TRUE(prompts[0].onePicture);
  EXPECT_EQ(prompts[0].onlyName, a.namePath);
  EXPECT_EQ(prompts[0].totalSize, a.size);
  EXPECT_EQ(copier.Run(), 0);  // nothing queued: nothing copied
  ASSERT_EQ(callback.results.size(), 1u);
  EXPECT_EQ(callback.results[0].CopyToLocalRet, ImportPicResult::kNothingCopied);
}

TEST_F(CopierTest, ReencodingKeepsTheLongerSideAt1600) {
  struct Case {
    int w, h, ew, eh;
    bool unchanged;
  } cases[] = {{1600, 1200, 1600, 1200, true}, {1601, 1200, 1600, 1199, false}, {4000, 3000, 1600, 1200, false},
               {3000, 4000, 1200, 1600, false}, {2000, 2000, 1600, 1600, false}};
  int second = 0;
  for (const Case& c : cases) {
    Picture("100", "p" + std::to_string(second) + ".jpg", c.w, c.h, second);
    ++second;
  }
  engine->uploadAll = true;
  copier.Reset();
  ASSERT_TRUE(copier.Enqueue(&callback, Sources(), CImportPicCopier::kModeReencode, nullptr));
  EXPECT_EQ(copier.Run(), 1);
  ASSERT_EQ(callback.results.size(), 1u);
  EXPECT_EQ(callback.results[0].CopyToLocalRet, ImportPicResult::kCopied);
  EXPECT_EQ(callback.results[0].nCopyToLocalPicCount, 5);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const CString name = scan.target.BuildPictureName(&scan.items[i], CImportPicTarget::kReencoded);
    ASSERT_NE(name.Find(L"_M.JPG"), -1);
    const auto moved = N(scan.target.TargetFolder()) / N(name);
    ASSERT_TRUE(std::filesystem::exists(moved)) << moved;
    EXPECT_EQ(SizeOf(moved), std::make_pair(cases[i].ew, cases[i].eh)) << i;
    if (cases[i].unchanged) {
      EXPECT_EQ(std::filesystem::file_size(moved), scan.items[i].size);
    }
  }
  EXPECT_EQ(N(scan.target.TargetFolder()).lexically_relative(engine->root_).string(), "来自-Cam/照片");
}

// The disk fills while a re-encoded copy is written: a file cut short is no picture, so it
// is neither moved into the mirror (where it would go up as the import of that picture and
// keep the whole one from being offered again) nor counted.
TEST_F(CopierTest, AReencodedCopyCutShortByAFullDiskIsNotImported) {
  const ImportPicItem item = Picture("100", "big.jpg", 4000, 3000, 7);
  const auto moved = N(scan.target.TargetFolder()) / N(scan.target.BuildPictureName(&item, CImportPicTarget::kReencoded));
  engine->uploadAll = true;
  copier.Reset();
  ASSERT_TRUE(copier.Enqueue(&callback, Sources(), CImportPicCopier::kModeReencode, nullptr));
  ASSERT_EQ(copier.Run(), 1);
  ASSERT_TRUE(std::filesystem::exists(moved));
  const auto whole = std::filesystem::file_size(moved);
  ASSERT_GT(whole, 1000u);
  std::filesystem::remove(moved);
  engine->cloud.clear();
  callback = RecordingCallback{};

  // Room for all of the copy but its last bytes (the log stays far below that).
  int ran = -1;
  ASSERT_TRUE(win::testing::WithFilesLimitedTo(whole - 40, [&] {
    copier.Reset();
    if (copier.Enqueue(&callback, Sources(), CImportPicCopier::kModeReencode, nullptr)) ran = copier.Run();
  }));
  EXPECT_EQ(ran, 0);
  ASSERT_EQ(callback.results.size(), 1u);
  EXPECT_EQ(callback.results[0].CopyToLocalRet, ImportPicResult::kNothingCopied);
  EXPECT_FALSE(std::filesystem::exists(moved));
  EXPECT_TRUE(callback.uploaded.empty());
}

// The device gives fewer bytes than the picture has (a read that breaks off while the phone
// stays plugged in): the decoder would fill the rest grey, so the re-encoded copy is refused
// as the plain copy is, and nothing goes to the mirror.
TEST_F(CopierTest, APictureReadOnlyInPartIsNotReencodedIntoAWholeLookingCopy) {
  const ImportPicItem item = Picture("100", "cut.jpg", 3000, 2000, 8);
  std::filesystem::resize_file(N(item.source), item.size / 2);
  engine->uploadAll = true;
  for (int mode : {CImportPicCopier::kModeReencode, CImportPicCopier::kModeCopy}) {
    callback = RecordingCallback{};
    copier.Reset();
    ASSERT_TRUE(copier.Enqueue(&callback, Sources(), mode, nullptr));
    EXPECT_EQ(copier.Run(), 0) << mode;
    ASSERT_EQ(callback.results.size(), 1u) << mode;
    EXPECT_EQ(callback.results[0].CopyToLocalRet, ImportPicResult::kNothingCopied) << mode;
    EXPECT_FALSE(std::filesystem::exists(N(scan.target.TargetFolder()))) << mode;
  }
}

TEST_F(CopierTest, APictureThatKeepsFailingIsDroppedAfterThreeTriesAndNamedInTheLog) {
  // The same second, the same size: both get one staged name, so the second cannot be staged.
  Picture("100", "a.jpg", 80, 80, 5);
  Picture("101", "a.jpg", 80, 80, 5);
  ASSERT_EQ(scan.items[0].size, scan.items[1].size);
  engine->uploadAll = true;
  copier.Reset();
  ASSERT_TRUE(copier.Enqueue(&callback, Sources(), CImportPicCopier::kModeCopy, nullptr));
  EXPECT_EQ(copier.Run(), 1);
  EXPECT_EQ(callback.results.at(0).nCopyToLocalPicCount, 1);
  const std::string text = Log();
  size_t failures = 0;
  for (size_t at = text.find("101/a.jpg, bRet = 0"); at != std::string::npos; at = text.find("101/a.jpg, bRet = 0", at + 1))
    ++failures;
  EXPECT_EQ(failures, 3u);
  EXPECT_NE(text.find("dropped strPath = " + (device / "101" / "a.jpg").string() + " after 3 failed copies"),
            std::string::npos);
}

TEST_F(CopierTest, EveryCopyFailingReportsNothingCopiedAndWaitsForNothing) {
  Picture("100", "a.jpg", 64, 64, 1);
  Picture("100", "b.jpg", 64, 64, 2);
  for (auto& item : scan.items) std::filesystem::remove(N(item.source));  // the device went away
  copier.Reset();
  ASSERT_TRUE(copier.Enqueue(&callback, Sources(), CImportPicCopier::kModeCopy, nullptr));
  EXPECT_EQ(copier.Run(), 0);
  ASSERT_EQ(callback.results.size(), 1u);
  EXPECT_EQ(callback.results[0].CopyToLocalRet, ImportPicResult::kNothingCopied);
  EXPECT_EQ(callback.results[0].nCopyToLocalPicCount, 0);
  EXPECT_EQ(engine->listings, 0);
  EXPECT_TRUE(callback.progress.empty());
}

TEST_F(CopierTest, ADeviceGoneBeforeOrDuringTheCopyIsReportedAsSuch) {
  Picture("100", "a.jpg", 64, 64, 1);
  copier.Reset();
  ASSERT_TRUE(copier.Enqueue(&callback, Sources(), CImportPicCopier::kModeCopy, nullptr));
  scan.gone = true;
  EXPECT_EQ(copier.Run(), 0);
  EXPECT_EQ(callback.results.at(0).CopyToLocalRet, ImportPicResult::kDeviceGone);
  // Gone after the copy: the result says so and no wait follows.
  scan.gone = false;
  copier.Reset();
  ASSERT_TRUE(copier.Enqueue(&callback, Sources(), CImportPicCopier::kModeCopy, nullptr));
  struct GoneAfterCopy : FakeScan {
    FakeScan* base;
    int asked = 0;
    bool StopRequested() override { return false; }
    bool DeviceGone() override { return ++asked > 1; }
    CImportPicTarget& Target() override { return base->target; }
    const std::vector<ImportPicItem>& Items() override { return base->items; }
  } vanishing;
  vanishing.base = &scan;
  copier.Configure(&vanishing, engine.get(), &log, W(data));
  EXPECT_EQ(copier.Run(), 0);
  EXPECT_EQ(callback.results.back().CopyToLocalRet, ImportPicResult::kDeviceGone);
  EXPECT_EQ(callback.results.back().nCopyToLocalPicCount, 1);
  EXPECT_EQ(engine->listings, 0);
}

TEST_F(CopierTest, TheWaitFollowsEveryPictureUntilTheCloudHasItThenCleansUp) {
  Picture("100", "a.jpg", 64, 64, 1);
  Picture("100", "b.jpg", 64, 64, 2);
  Picture("100", "c.jpg", 64, 64, 3);
  engine->paused = true;  // the import paused the client's sync
  win::ManualClock clock(1000);
  std::vector<std::filesystem::path> moved;
  engine->onList = [&] {
    // The engine has a first, then b; c leaves the mirror before it is uploaded.
    const auto folder = N(scan.target.TargetFolder());
    if (engine->listings == 2) engine->cloud.insert((folder / N(scan.target.BuildPictureName(&scan.items[0], 0))).string());
    if (engine->listings == 3) {
      engine->cloud.insert((folder / N(scan.target.BuildPictureName(&scan.items[1], 0))).string());
      std::filesystem::remove(folder / N(scan.target.BuildPictureName(&scan.items[2], 0)));
    }
  };
  copier.Reset();
  ASSERT_TRUE(copier.Enqueue(&callback, Sources(), CImportPicCopier::kModeCopy, nullptr));
  EXPECT_EQ(copier.Run(), 1);
  EXPECT_EQ(engine->resumes, 1);  // the wait runs with sync going
  EXPECT_EQ(callback.uploaded, (std::vector<std::string>{N(scan.items[0].source).string(), N(scan.items[1].source).string()}));
  ASSERT_GE(callback.progress.size(), 3u);
  EXPECT_EQ(callback.progress[0].bEnd, 0);
  EXPECT_EQ(callback.progress[0].nCount, 3);
  EXPECT_EQ(callback.progress[0].dwTime, 7u);
  const ImportPicProgress& last = callback.progress.back();
  EXPECT_EQ(last.bEnd, 1);
  EXPECT_EQ(last.nCount, 2);
  EXPECT_EQ(last.nBackupSize, static_cast<int64_t>(scan.items[0].size + scan.items[1].size));
  EXPECT_EQ(copier.UploadedCount(), 2);
  EXPECT_EQ(copier.CopiedCount(), 2);
  ASSERT_EQ(copier.UploadedPaths().size(), 2u);
  copier.Cleanup();
  EXPECT_FALSE(std::filesystem::exists(N(copier.StagingFolder())));
  for (const CString& path : copier.UploadedPaths()) EXPECT_FALSE(std::filesystem::exists(N(path)));
}

// The mirror holds a file under a picture's import name that the cloud does not have yet:
// another picture's only copy is kept, and the import does not count it as its own; the
// same picture left there by an earlier import stands for the new copy.
TEST_F(CopierTest, AMoveNeverReplacesAFileOfTheMirror) {
  struct Case {
    const char* label;
    bool sameBytes;
  } cases[] = {{"another picture of that name", false}, {"this picture from an earlier import", true}};
  int second = 10;
  for (const Case& c : cases) {
    scan.items.clear();
    callback = RecordingCallback{};
    const ImportPicItem item = Picture("100", "n" + std::to_string(second) + ".jpg", 64, 64, second);
    ++second;
    const auto finalPath = N(scan.target.TargetFolder()) / N(scan.target.BuildPictureName(&item, 0));
    const std::string there = c.sameBytes ? TempFolder::ReadBytes(N(item.source)) : std::string("another picture's bytes");
    std::filesystem::create_directories(finalPath.parent_path());
    { std::ofstream(finalPath, std::ios::binary) << there; }
    engine->uploadAll = true;
    copier.Reset();
    ASSERT_TRUE(copier.Enqueue(&callback, Sources(), CImportPicCopier::kModeCopy, nullptr)) << c.label;
    EXPECT_EQ(copier.Run(), 1) << c.label;
    EXPECT_EQ(TempFolder::ReadBytes(finalPath), there) << c.label;
    ASSERT_FALSE(callback.progress.empty()) << c.label;
    EXPECT_EQ(callback.progress.back().bEnd, 1) << c.label;
    if (c.sameBytes) {
      EXPECT_EQ(callback.uploaded, std::vector<std::string>{N(item.source).string()}) << c.label;
      EXPECT_EQ(copier.UploadedCount(), 1) << c.label;
    } else {
      EXPECT_TRUE(callback.uploaded.empty()) << c.label;
      EXPECT_EQ(copier.UploadedCount(), 0) << c.label;
      EXPECT_EQ(callback.progress.back().nCount, 0) << c.label;
      EXPECT_NE(Log().find("another file of that name is there"), std::string::npos) << c.label;
      copier.Cleanup();
      EXPECT_EQ(TempFolder::ReadBytes(finalPath), there) << c.label;
    }
  }
}

TEST_F(CopierTest, AWaitWithoutProgressEndsAfterItsTime) {
  Picture("100", "a.jpg", 64, 64, 1);
  win::ManualClock clock(1000);
  copier.SetUploadStallMs(60000);
  copier.Reset();
  ASSERT_TRUE(copier.Enqueue(&callback, Sources(), CImportPicCopier::kModeCopy, nullptr));
  EXPECT_EQ(copier.Run(), 1);  // the engine never has it
  ASSERT_FALSE(callback.progress.empty());
  EXPECT_EQ(callback.progress.back().bEnd, 1);
  EXPECT_EQ(callback.progress.back().nCount, 0);
  EXPECT_GE(callback.progress.back().dwTime, 60u);
  EXPECT_NE(Log().find("WaitForUploads: no progress for 60000 ms, 1 pictures not uploaded"), std::string::npos);
  // The picture stays in the mirror for the engine to upload later.
  const auto moved = N(scan.target.TargetFolder()) / N(scan.target.BuildPictureName(&scan.items[0], 0));
  copier.Cleanup();
  EXPECT_TRUE(std::filesystem::exists(moved));
}

TEST_F(CopierTest, AStopEndsTheCopyAtTheNextPicture) {
  Picture("100", "a.jpg", 64, 64, 1);
  Picture("100", "b.jpg", 64, 64, 2);
  copier.Reset();
  ASSERT_TRUE(copier.Enqueue(&callback, Sources(), CImportPicCopier::kModeCopy, nullptr));
  scan.stop = true;
  EXPECT_EQ(copier.Run(), 0);
  EXPECT_TRUE(callback.results.empty());  // stopped before it began
  EXPECT_EQ(CImportPicCopier::QueryFileSize(L""), UINT64_MAX);
  EXPECT_EQ(CImportPicCopier::QueryFileSize(W(data / "none")), UINT64_MAX);
  EXPECT_EQ(CImportPicCopier::QueryFileSize(scan.items[0].source), scan.items[0].size);
  EXPECT_EQ(copier.PauseSyncWhileImporting(1), 1);
  EXPECT_TRUE(engine->paused);
  copier.PauseSyncWhileImporting(0);
  EXPECT_FALSE(engine->paused);
}
