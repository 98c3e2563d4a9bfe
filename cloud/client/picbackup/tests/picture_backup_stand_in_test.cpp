// The picture backup against the cloud service stand-in: the pictures a scan finds go up
// through the album command manager, whose upload ends come back to the manager; a second
// backup sends nothing.
#include <gtest/gtest.h>

#include "manager_test_support.h"
#include "photo/album_cmd_mgr.h"
#include "photo_test_support.h"
#include "win/testing/wait.h"

using namespace picbackup;
using namespace picbackup_test;

namespace {

// The album manager's records for the picture backup's uploads (5125) are counted and freed.
struct AlbumWindow {
  // The album manager posts its records to this window. The counters change only inside PumpUntil,
  // so a test must pump to see them move.
  photo_test::MessageWindow window;
  int uploaded = 0, failed = 0;
  bool PumpUntil(const std::function<bool()>& done, int seconds = 60) {
    return win::testing::PumpUntil(done, std::chrono::seconds(seconds), [this] {
      MSG msg{};
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Messages for other windows, the backup manager's among them, still have to be dispatched
        // here, or its scan and backup would not move on.
        if (msg.hwnd != window.hwnd) {
          DispatchMessageW(&msg);
          continue;
        }
        if (msg.message == skydesk::kPictureBackupUploadMessage) {
          // Take hands over the posted record, which is counted by its errNo and released at the
          // end of the statement; with no record nothing is counted.
          if (auto item = PostedRecords<skydesk::PhotoCopyItem>::Take(msg.wParam)) ++(item->errNo == 0 ? uploaded : failed);
        }
        photo_test::FreeRecord(msg);
      }
    });
  }
};

}  // namespace

TEST(PictureBackupStandIn, AScanIsBackedUpToTheServiceOnceAndTheSecondBackupSendsNothing) {
  SuiteRoots roots;
  commands_test::SignedInStandIn standIn{"70101"};
  ASSERT_TRUE(standIn.signedIn);
  commands_test::Library library(standIn.server);
  skydesk::AlbumMgrSettings albumSettings =
      photo_test::TestSettings(roots, CString(win::Utf8ToWide(standIn.server.hostPort()).c_str()));
  albumSettings.accountId = CString(win::Utf8ToWide(standIn.client->qid).c_str());
  albumSettings.transferKey = standIn.client->key;
  albumSettings.transferIv = standIn.client->iv;
  AlbumWindow album;
  skydesk::CCloudCmdAlbumMgr albums;
  albums.Configure(albumSettings);
  albums.AttachHttpLibrary(library.get());
  albums.Start(album.window.hwnd, photo_test::kTestProgress);

  Bench b;
  WriteJpeg(b / "Desktop/Trip/a.jpg", Jpeg(900, 600).Make("Nikon"));
  WriteJpeg(b / "Desktop/Trip/b.jpg", Jpeg(600, 600));
  WriteJpeg(b / "data/c.jpg", Jpeg(1200, 900).Pad(700000));
  WriteJpeg(b / "data/small.jpg", Jpeg(200, 200));
  // Declared after b and therefore destroyed before it, so b.Close() at the end has to stop the
  // manager while the uploader still exists.
  auto uploader = MakeAlbumUploader(albums);
  // Built by hand because Open would connect the fake uploader; the listener is again attached
  // before Startup.
  b.manager = std::make_unique<CPictureBackupManager>(b.host, *uploader, b.settings, b.thumbs);
  b.manager->AddNotify(&b.recorder);
  b.manager->Startup();
  ASSERT_TRUE(album.PumpUntil([&] { return b.recorder.Read([&] { return !b.recorder.loaded.empty(); }); }));
  b.manager->StartPictureScan();
  ASSERT_TRUE(album.PumpUntil([&] {
    const auto states = b.recorder.ScanStates();
    return !states.empty() && states.back() == kScanFinished;
  }));
  // The 200x200 picture is too small to count, which leaves a, b and c.
  ASSERT_EQ(b.manager->GetPictureCount(), 3u);

  b.manager->StartBackup();
  ASSERT_TRUE(album.PumpUntil([&] {
    const auto states = b.recorder.BackupStates();
    // The recorder is not cleared between the backups, so the first wait looks for one done state
    // and the second for two.
    return std::count(states.begin(), states.end(), kBackupDone) == 1;
  }));
  EXPECT_EQ(b.manager->GetCount(3), 3);
  EXPECT_EQ(b.manager->GetCount(5), 0);
  // The album window's records may still be queued when the manager reports done, so they get
  // their own wait.
  EXPECT_TRUE(album.PumpUntil([&] { return album.uploaded == 3; }));
  EXPECT_EQ(album.failed, 0);

  b.manager->StartBackup();
  ASSERT_TRUE(album.PumpUntil([&] {
    const auto states = b.recorder.BackupStates();
    return std::count(states.begin(), states.end(), kBackupDone) == 2;
  }));
  EXPECT_EQ(albums.UploadCountForTest(), 0u);
  // Still 3 from the first backup, so the second one sent nothing.
  EXPECT_EQ(album.uploaded, 3);

  // The manager stops before the album manager it uploads through. Draining comes last and frees
  // records still posted to the window.
  b.Close();
  albums.Stop();
  photo_test::DrainRecords(album.window);
}
