// Photo uploads and downloads through the manager against the stand-in: block uploads, a
// whole small file, instant uploads of content the service holds, and downloads that come
// back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api_client.h"
#include "photo/album_cmd_mgr.h"
#include "photo_test_support.h"

using namespace skydesk;
using namespace photo_test;

namespace {

// Every request sent with kReply has its reply taken by TakeRecord right away. The two transfer
// numbers reuse the shared constants because FreeRecord knows those and can free such notices when
// no test waits for them.
constexpr UINT kReply = 1290;
constexpr UINT kUploaded = kTestUploaded;
constexpr UINT kDownloaded = kTestDownloaded;


// Binary mode keeps the bytes untranslated. A file that cannot be opened reads as an empty string,
// so a missing download fails the comparison with its picture's bytes.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class PhotoTransferStandInTest : public ::testing::Test {
 protected:
  // Settings and the HTTP library are given to the manager before Start. TestSettings fills in a
  // fixed account, so the account, key and IV are replaced by those of the signed-in client. The
  // 1305 is kTestProgress, which lets FreeRecord recognise the progress reports.
  void SetUp() override {
    ASSERT_TRUE(standIn.signedIn);
    library = std::make_unique<commands_test::Library>(standIn.server);
    AlbumMgrSettings settings = TestSettings(roots, CString(win::Utf8ToWide(standIn.server.hostPort()).c_str()));
    settings.accountId = CString(win::Utf8ToWide(standIn.client->qid).c_str());
    settings.transferKey = standIn.client->key;
    settings.transferIv = standIn.client->iv;
    manager.Configure(settings);
    manager.AttachHttpLibrary(library->get());
    manager.Start(window.hwnd, 1305);
    folder = roots.Root("SUITE_DOCUMENTS_DIR");
  }
  // The manager stops first, since a record posted after the drain would have no receiver left to
  // free it.
  void TearDown() override {
    manager.Stop();
    DrainRecords(window);
  }

  // The temporary stream closes at the end of its statement, so the whole file is on disk before
  // its path reaches AddUpload.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return folder / name;
  }
  CString Wide(const std::filesystem::path& path) { return CString(win::Utf8ToWide(path.string()).c_str()); }

  SuiteRoots roots;
  commands_test::SignedInStandIn standIn{"70001"};
  std::unique_ptr<commands_test::Library> library;
  MessageWindow window;
  CCloudCmdAlbumMgr manager;
  std::filesystem::path folder;
};

}  // namespace

TEST_F(PhotoTransferStandInTest, PicturesGoUpIntoAnAlbumAndComeBackByteForByte) {
  manager.CreateAlbum(kReply, L"上传", L"", 2, 0);
  auto created = TakeRecord<AlbumActionReply>(window, kReply);
  ASSERT_TRUE(created && created->errNo == 0);
  const CString xid = created->xid;

  // Thirty pictures: block uploads (five at a time), one small file sent whole, and then a
  // copy of the first picture, which the service holds already.
  struct Picture {
    std::string name, bytes;
  };
  // With blocks of 524288 bytes, 1200000 bytes make two full blocks and one of 151424, 600000 make
  // one and a rest of 75712, and big2.jpg is exactly one block with no rest.
  std::vector<Picture> pictures = {{"big0.jpg", photo_test::Noise(1200000, 1)}, {"big1.jpg", photo_test::Noise(600000, 2)},
                                   {"big2.jpg", photo_test::Noise(524288, 3)},  {"small.jpg", photo_test::Noise(20000, 4)}};
  // Sizes run from 70000 to 70025 and seeds from 10 to 35, apart from seeds 1 to 4 above. Each
  // picture's content is therefore unique, and none is taken for one the service already holds.
  for (int i = 0; i < 26; ++i) pictures.push_back({"p" + std::to_string(i) + ".jpg", photo_test::Noise(70000 + i, 10 + i)});
  // Uploads may end in any order, so a notice is matched to its picture by the tag that comes back
  // as `sequence`.
  std::map<uint32_t, std::string> byTag;
  for (const Picture& p : pictures) {
    const uint32_t tag = manager.AddUpload(kUploaded, xid, Wide(Write(p.name, p.bytes)));
    ASSERT_NE(tag, 0u);
    byTag[tag] = p.name;
  }
  // Thirty uploads bring sixty notices. The loop waits until both collections are full, so that no
  // late notice is mistaken for the answer to the "again.jpg" upload below.
  std::map<std::string, std::unique_ptr<PhotoCopyItem>> done;
  std::set<std::string> allPhotoNotices;
  // Each upload into an album tells of the album's photo and of the all-photos one.
  while (done.size() < pictures.size() || allPhotoNotices.size() < pictures.size()) {
    auto item = TakeRecord<PhotoCopyItem>(window, kUploaded);
    ASSERT_TRUE(item) << "uploads pending: " << pictures.size() - done.size();
    ASSERT_EQ(item->errNo, 0) << byTag[static_cast<uint32_t>(item->sequence)] << ": " << win::WideToUtf8(item->errmsg.view());
    ASSERT_TRUE(item->photo);
    if (item->xid.IsEmpty()) {
      allPhotoNotices.insert(byTag[static_cast<uint32_t>(item->sequence)]);
      continue;
    }
    EXPECT_EQ(item->xid, xid);
    EXPECT_FALSE(item->photo->nid.IsEmpty());
    // std::move is only a cast here; the pointer changes hands inside the assignment, after the
    // key has been read from `item`.
    done[byTag[static_cast<uint32_t>(item->sequence)]] = std::move(item);
  }
  // The same bytes under a new name must end without error and name the existing photo. Only the
  // first notice is read; one that follows is freed while the next wait pumps the queue.
  const uint32_t again = manager.AddUpload(kUploaded, xid, Wide(Write("again.jpg", pictures[0].bytes)));
  auto instant = TakeRecord<PhotoCopyItem>(window, kUploaded);
  ASSERT_TRUE(instant);
  EXPECT_EQ(instant->sequence, static_cast<int>(again));
  EXPECT_EQ(instant->errNo, 0);
  EXPECT_EQ(instant->xid, xid);
  EXPECT_EQ(instant->photo->nid, done["big0.jpg"]->photo->nid);  // the photo the album holds

  manager.GetPhotoList(kReply, xid, 0, 1000);
  auto list = TakeRecord<PhotoListReply>(window, kReply);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->photos.size(), pictures.size());  // the same content once

  // Back down, into another folder.
  const std::filesystem::path target = folder / "down";
  std::map<uint32_t, std::string> downloads;
  for (const PhotoInfo& photo : list->photos) {
    const uint32_t tag = manager.AddDownload(kDownloaded, xid, photo.nid, Wide(target), photo.fname, photo.fsize);
    ASSERT_NE(tag, 0u);
    downloads[tag] = win::WideToUtf8(photo.fname.view());
  }
  // One notice is awaited per download, in whatever order they end; contents are compared only
  // after the last one, when all files are complete.
  for (size_t i = 0; i < downloads.size(); ++i) {
    auto notice = TakeRecord<DownloadDoneNotice>(window, kDownloaded);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->errorCode, 0) << win::WideToUtf8(notice->errmsg.view());
  }
  // EXPECT_TRUE on the comparison keeps up to 1200000 raw bytes out of a failure message, which
  // EXPECT_EQ would print.
  for (const Picture& p : pictures) EXPECT_TRUE(ReadAll(target / p.name) == p.bytes) << p.name;
  // A name from the service that would leave the folder is refused.
  EXPECT_EQ(manager.AddDownload(kDownloaded, xid, list->photos[0].nid, Wide(target), L"../x.jpg", 5), 0u);
}

TEST_F(PhotoTransferStandInTest, AnUploadIntoAllPhotosNeedsNoAlbum) {
  const uint32_t tag = manager.AddUpload(kUploaded, L"", Wide(Write("solo.jpg", photo_test::Noise(70000, 9))));
  auto item = TakeRecord<PhotoCopyItem>(window, kUploaded);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->sequence, static_cast<int>(tag));
  EXPECT_EQ(item->errNo, 0) << win::WideToUtf8(item->errmsg.view());
  // With no album, the first notice is already the all-photos one, marked by its empty xid.
  EXPECT_TRUE(item->xid.IsEmpty());
  manager.ReqAllGetGlobal(kReply, L"0", L"0");
  auto page = TakeRecord<AllPhotoListReply>(window, kReply);
  ASSERT_TRUE(page);
  // The count is asserted because entries[0] is read next; the only photo expected is the one just
  // uploaded.
  ASSERT_EQ(page->count, 1);
  // No target folder is given, so the manager picks the place and the test learns it from the
  // notice's localPath.
  const uint32_t down = manager.AddDownload(kDownloaded, L"", page->entries[0]->nid, L"", L"solo.jpg", 70000);
  auto notice = TakeRecord<DownloadDoneNotice>(window, kDownloaded);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->tag, static_cast<int>(down));
  EXPECT_EQ(notice->errorCode, 0) << win::WideToUtf8(notice->errmsg.view());
  EXPECT_EQ(ReadAll(win::WideToUtf8(notice->localPath.view())), ReadAll(folder / "solo.jpg"));
}
