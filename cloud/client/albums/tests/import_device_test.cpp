// A device import from start to end: 50 JPEGs of a test phone (the stand-in's check says
// phone) are filtered, named "PIC_..._M.JPG", re-encoded to 1600 pixels, moved under
// "来自-手机<name>/图片/<device folder>" and followed until the engine has them; a second scan
// of the same pictures, or of ones a second off, imports nothing.
#include "cloud_server_fixture.h"
#include "foundation/log_writer.h"
#include "import_test_support.h"

using namespace import_test;

TEST(DeviceImport, FiftyPicturesOfATestPhoneAreImportedOnceAndFollowedUntilUploaded) {
  SuiteRoots roots;
  cloudservice::testing::CloudServer server;
  ASSERT_TRUE(server.running());
  const auto data = roots.Root("SUITE_DATA_HOME");
  FakeEngine engine(data / "mirror");
  FakeScan scan;
  DeviceCheckSettings check;
  check.endpoint = CString(win::Utf8ToWide(server.baseUrl()).c_str());
  scan.target.Configure(&engine, W(data), check);
  ImportDeviceRecord phone;
  phone.shortName = L"TestPhone";
  phone.vendorId = L"1234";
  phone.productId = L"abcd";
  scan.target.Prepare(phone);
  ASSERT_TRUE(scan.target.PhoneLayout());

  // One picture of 1700 x 1100, copied to 50 files two seconds apart.
  const auto camera = data / "device" / "DCIM" / "Camera";
  ASSERT_TRUE(WriteJpeg(camera / "IMG_0000.JPG", 1700, 1100, 7));
  for (int i = 0; i < 50; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
    if (i) std::filesystem::copy_file(camera / "IMG_0000.JPG", camera / name);
    ImportPicItem item = Item(camera / name, LocalTime(2022, 3, 4, 10, i / 30, (i * 2) % 60));
    ASSERT_TRUE(scan.target.ShouldImport(item)) << name;
    scan.items.push_back(item);
  }
  ASSERT_GT(scan.items[0].size, static_cast<uint64_t>(CImportPicTarget::kMinSize));

  CLogWriter log;
  log.Open(W(data / "importpic.log").GetString(), CLogWriter::kDefaultMaxSize, 1, 1, 1);
  CImportPicCopier copier;
  copier.Configure(&scan, &engine, &log, W(data));
  RecordingCallback callback;
  engine.onList = [&] { engine.uploadAll = engine.listings > 1; };  // in the cloud from the second look on
  copier.Reset();
  copier.PauseSyncWhileImporting(1);
  std::vector<CString> sources;
  for (auto& item : scan.items) sources.push_back(item.source);
  ASSERT_TRUE(copier.Enqueue(&callback, sources, CImportPicCopier::kModeReencode, nullptr));
  EXPECT_EQ(copier.Run(), 1);
  copier.PauseSyncWhileImporting(0);

  ASSERT_EQ(callback.results.size(), 1u);
  EXPECT_EQ(callback.results[0].CopyToLocalRet, ImportPicResult::kCopied);
  EXPECT_EQ(callback.results[0].nCopyToLocalPicCount, 50);
  EXPECT_EQ(callback.uploaded.size(), 50u);
  EXPECT_EQ(callback.progress.back().bEnd, 1);
  EXPECT_EQ(callback.progress.back().nCount, 50);
  const auto folder = N(scan.target.TargetFolder());
  EXPECT_EQ(folder.lexically_relative(engine.root_).string(), "来自-手机TestPhone/图片");
  int pictures = 0;
  for (auto& e : std::filesystem::directory_iterator(folder / "Camera")) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.rfind("PIC_20220304_10", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 6), "_M.JPG") << name;
    std::unique_ptr<Gdiplus::Bitmap> b(Gdiplus::Bitmap::FromFile(W(e.path()).GetString(), FALSE));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetWidth(), 1600u);
    EXPECT_EQ(b->GetHeight(), 1035u);
    ++pictures;
  }
  EXPECT_EQ(pictures, 50);
  EXPECT_EQ(server.MobileChecks(), (std::vector<std::string>{"1234_ABCD"}));

  // A second look at the device finds nothing new, nor a second either side.
  for (const ImportPicItem& item : scan.items) {
    EXPECT_FALSE(scan.target.ShouldImport(item));
    ImportPicItem later = item;
    later.written = win::U64ToFileTime(win::FileTimeToU64(item.written) + 10000000);
    EXPECT_FALSE(scan.target.ShouldImport(later));
  }
  copier.Cleanup();
  EXPECT_FALSE(std::filesystem::exists(N(copier.StagingFolder())));
}
