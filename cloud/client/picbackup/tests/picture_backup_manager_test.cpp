// The picture backup manager over a tree the test makes: scan, backup through the uploader,
// a second backup, cancel and resume, restart, hiding, accounts and the picture list.
#include "picbackup/picture_backup_manager.h"

#include <gtest/gtest.h>

#include "manager_test_support.h"

using namespace picbackup;
using namespace picbackup_test;

namespace {

// Takes the manager through whole runs over a small picture tree: scan, queue, upload ends, stored
// files and restart. MakeTree writes eight files of which five count; the 300x300 picture, the
// .jpeg file and the one in a dot folder stay out, and the 5s in the tests come from that. Each
// test builds a Bench, writes its pictures before scanning, and plays the uploader's part by
// ending the uploads itself. GetCount is read with 1 for all pictures, 3 for backed-up ones and 5
// for failed ones. The tree and the reports are filled while messages are pumped, so most checks
// wait for a condition first.
void MakeTree(const Bench& b) {
  WriteJpeg(b / "Desktop/Trip/Day1/a.jpg", Jpeg(900, 600).Make("Nikon"));
  WriteJpeg(b / "Desktop/Trip/Day1/b.jpg", Jpeg(600, 600));
  WriteJpeg(b / "Desktop/Trip/c.jpg", Jpeg(700, 700).Software("Phone Camera"));
  WriteJpeg(b / "Documents/d.jpg", Jpeg(600, 900));
  WriteJpeg(b / "data/photos/e.jpg", Jpeg(1000, 800));
  WriteJpeg(b / "data/photos/small.jpg", Jpeg(300, 300));
  WriteJpeg(b / "data/photos/f.jpeg", Jpeg(600, 600));
  WriteJpeg(b / "data/.cache/g.jpg", Jpeg(600, 600));
}

// Makes the comparison independent of upload order. A set also swallows duplicates, so callers
// check the number of uploads separately.
std::set<std::wstring> Sorted(std::vector<std::wstring> paths) { return {paths.begin(), paths.end()}; }

}  // namespace

TEST(PictureBackupManager, ScansBacksUpOnceAndRemembersAcrossARestart) {
  Bench b;
  MakeTree(b);
  b.Open();
  b.Scan();
  EXPECT_EQ(b.recorder.ScanStates(), (std::vector<int>{kScanStarted, kScanFinished}));
  EXPECT_EQ(b.manager->GetPictureCount(), 5u);
  EXPECT_EQ(b.manager->GetCount(1), 5);
  // The tree is filled by messages to this thread, possibly after the scan has ended, and it may
  // have no root until then.
  EXPECT_TRUE(PumpUntil([&] { return b.manager->Tree().Root() && b.manager->Tree().Root()->count == 5; }));
  EXPECT_EQ(b.recorder.Read([&] { return b.recorder.added; }), 5u);
  EXPECT_EQ(b.recorder.Read([&] { return b.recorder.lastFound; }), 5u);
  PIC_DIR_INFO* trip = b.manager->Tree().FindFolderNode(L"A0:/Trip");
  ASSERT_TRUE(trip);
  EXPECT_EQ(trip->count, 3);
  // Of the three pictures in Trip, a carries a Make tag and c a Software tag; b has neither and is
  // no camera picture.
  EXPECT_EQ(trip->cameraCount, 2);
  EXPECT_GT(b.recorder.Read([&] { return b.recorder.folderChanges; }), 0u);

  b.manager->StartBackup();
  ASSERT_TRUE(PumpUntil([&] { return b.uploader.Uploads().size() == 5; }));
  const auto uploads = b.uploader.Uploads();
  EXPECT_EQ(Sorted(uploads), (std::set<std::wstring>{Wide(b / "Desktop/Trip/Day1/a.jpg"), Wide(b / "Desktop/Trip/Day1/b.jpg"),
                                                      Wide(b / "Desktop/Trip/c.jpg"), Wide(b / "Documents/d.jpg"),
                                                      Wide(b / "data/photos/e.jpg")}));
  b.EndUploads(uploads);
  ASSERT_TRUE(b.WaitBackupState(kBackupDone));
  EXPECT_EQ(b.manager->GetCount(3), 5);
  EXPECT_EQ(b.manager->GetCount64(3), 5);
  EXPECT_EQ(b.manager->GetState(), kStateIdle);

  // A second backup has nothing to send.
  b.uploader.Forget();
  // Without this, the done state of the first backup would satisfy the next wait at once.
  b.recorder.Clear();
  b.manager->StartBackup();
  ASSERT_TRUE(b.WaitBackupState(kBackupDone));
  EXPECT_EQ(b.recorder.BackupStates(), (std::vector<int>{kBackupStarted, kBackupDone}));
  EXPECT_TRUE(b.uploader.Uploads().empty());

  // A new run reads the account's file: every picture is known as backed up.
  b.Close();
  EXPECT_TRUE(std::filesystem::exists(b / "appdata/alice/pic_backup.dat"));
  b.Open();
  // No scan has run yet in this run, so all five records come from the stored file.
  EXPECT_EQ(b.manager->GetPictureCount(), 5u);
  EXPECT_EQ(b.manager->GetCount(3), 5);
  ASSERT_TRUE(PumpUntil([&] { return b.manager->Tree().Root() && b.manager->Tree().Root()->count == 5; }));
  b.Scan();
  b.manager->StartBackup();
  ASSERT_TRUE(b.WaitBackupState(kBackupDone));
  // The upload list was last emptied before the second backup, so this covers both that one and
  // the one after the restart.
  EXPECT_TRUE(b.uploader.Uploads().empty());
}

TEST(PictureBackupManager, ACancelledBackupResumesWithWhatWasNotDoneAndFailuresAreRetried) {
  Bench b;
  MakeTree(b);
  b.Open();
  const auto first = b.ScanAndBackUp(5);
  ASSERT_EQ(first.size(), 5u);
  // Sets up one picture of each kind: the first done, the second failed with error 3, the third at
  // 40 percent, and two unanswered. The resumed backup therefore has 5 - 1 = 4 to send.
  b.EndUploads({first[0]});
  b.EndUploads({first[1]}, 3);
  b.manager->OnUploadProgress(std::make_unique<std::vector<skydesk::UploadStateItem>>(
      std::vector<skydesk::UploadStateItem>{{CString(first[2]), 40}}));
  ASSERT_TRUE(PumpUntil([&] { return b.manager->GetCount(5) == 1 && b.manager->GetCount(3) == 1; }));
  // GetPictureInfo fills this separate record, so it has to be called again after each change to
  // see the new values.
  PIC_INFO info;
  ASSERT_TRUE(b.manager->GetPictureInfo(MakePictureKey(first[2]), info));
  EXPECT_EQ(info.progress.load(), 40);

  b.manager->CancelBackup();
  ASSERT_TRUE(b.WaitBackupState(kBackupStopped));
  ASSERT_TRUE(b.manager->GetPictureInfo(MakePictureKey(first[2]), info));
  // Cancelling puts a started upload back to -1, no progress, while the failed mark on the second
  // picture below survives it.
  EXPECT_EQ(info.progress.load(), -1);
  ASSERT_TRUE(b.manager->GetPictureInfo(MakePictureKey(first[1]), info));
  EXPECT_EQ(info.flags.load(), kPicFailed);

  b.uploader.Forget();
  b.manager->StartBackup();
  ASSERT_TRUE(PumpUntil([&] { return b.uploader.Uploads().size() == 4; }));
  auto second = b.uploader.Uploads();
  EXPECT_EQ(std::count(second.begin(), second.end(), first[0]), 0);
  EXPECT_EQ(std::count(second.begin(), second.end(), first[1]), 1);
  b.EndUploads(second);
  // The first backup ended as stopped, so a done state can only come from the second one.
  ASSERT_TRUE(b.WaitBackupState(kBackupDone));
  EXPECT_EQ(b.manager->GetCount(3), 5);
  // The failure is cleared once the retry succeeds.
  EXPECT_EQ(b.manager->GetCount(5), 0);
}

// A backed-up picture's file replaced by another picture of the same name (a camera that
// numbers from 1 again, an edit saved over it) is backed up again, in the same run and after
// a restart, instead of counting as the one the cloud has.
TEST(PictureBackupManager, AnotherPictureUnderABackedUpNameIsBackedUpAgain) {
  Bench b;
  WriteJpeg(b / "Desktop/a.jpg", Jpeg(600, 600));
  WriteJpeg(b / "Desktop/b.jpg", Jpeg(700, 600));
  const std::wstring a = Wide(b / "Desktop/a.jpg");
  b.Open();
  b.EndUploads(b.ScanAndBackUp(2));
  ASSERT_TRUE(b.WaitBackupState(kBackupDone));
  ASSERT_EQ(b.manager->GetCount(3), 2);

  // Another picture: other pixels, another size, written later.
  const auto replace = [&](int width, int hours) {
    // The width goes into both the picture and the padded size: 900 asks for 100,900 bytes and
    // 1000 for 101,000, so each replacement differs from the last.
    WriteJpeg(b / "Desktop/a.jpg", Jpeg(width, 800).Pad(100000 + static_cast<size_t>(width)));
    // The time is pushed ahead explicitly, since files written within one short test could
    // otherwise carry nearly the same time.
    std::filesystem::last_write_time(b / "Desktop/a.jpg",
                                     std::filesystem::last_write_time(b / "Desktop/a.jpg") + std::chrono::hours(hours));
  };
  replace(900, 1);
  b.uploader.Forget();
  b.recorder.Clear();
  EXPECT_EQ(b.ScanAndBackUp(1), std::vector<std::wstring>{a});
  // The scan took the backed-up mark from a, leaving only b: 2 falls to 1 until the new upload
  // ends.
  EXPECT_EQ(b.manager->GetCount(3), 1);
  b.EndUploads({a});
  ASSERT_TRUE(b.WaitBackupState(kBackupDone));
  EXPECT_EQ(b.manager->GetCount(3), 2);

  // Replaced while the manager is open but not scanned again, so the stored file still lists the
  // old picture as backed up.
  replace(1000, 2);
  b.Close();
  b.uploader.Forget();
  b.Open();
  EXPECT_EQ(b.manager->GetCount(3), 2);  // as the file says, until the scan looks
  EXPECT_EQ(b.ScanAndBackUp(1), std::vector<std::wstring>{a});
  EXPECT_EQ(b.uploader.Uploads().size(), 1u);
}

TEST(PictureBackupManager, HiddenFoldersAndPicturesStayOutOfScansBackupsAndRestarts) {
  Bench b;
  MakeTree(b);
  b.Open();
  b.Scan();
  // Hiding is checked against the tree straight afterwards, so all five pictures must have reached
  // it first.
  ASSERT_TRUE(PumpUntil([&] { return b.manager->Tree().Root() && b.manager->Tree().Root()->count == 5; }));
  b.manager->HideFolder(L"A0:/Trip");
  b.manager->HidePictures({MakePictureKey(Wide(b / "Documents/d.jpg"))});
  // Read without pumping: both calls have reported before and after by the time they return.
  EXPECT_EQ(b.recorder.Read([&] { return b.recorder.hideCodes; }),
            (std::vector<int>{kHideBefore, kHideAfter, kHideBefore, kHideAfter}));
  // Trip takes away 3 pictures and d one more, 5 - 4 = 1, which is e. The desktop held nothing but
  // Trip, so its node goes too.
  EXPECT_EQ(b.manager->Tree().Root()->count, 1);
  EXPECT_EQ(b.manager->Tree().FindFolderNode(L"A0:"), nullptr);
  // The folder was hidden by its key "A0:/Trip" but is kept as a real path, and UnhideFolders
  // below takes that path form.
  EXPECT_EQ(b.manager->GetHiddenFolders(), HiddenFolders{Wide(b / "Desktop/Trip")});
  EXPECT_EQ(b.manager->GetCount(1), 1);

  b.manager->StartBackup();
  ASSERT_TRUE(PumpUntil([&] { return b.uploader.Uploads().size() == 1; }));
  EXPECT_EQ(b.uploader.Uploads()[0], Wide(b / "data/photos/e.jpg"));
  b.EndUploads(b.uploader.Uploads());
  ASSERT_TRUE(b.WaitBackupState(kBackupDone));

  // The hide list is written in the manager's own time, so the restart waits until the file is
  // there.
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(b / "appdata/alice/pic_backup_hide.dat"); }));
  b.Close();
  b.Open();
  EXPECT_EQ(b.manager->GetHiddenFolders(), HiddenFolders{Wide(b / "Desktop/Trip")});
  EXPECT_EQ(b.manager->GetHiddenPictures().size(), 1u);
  EXPECT_EQ(b.manager->GetPictureCount(), 1u);  // hidden records are not stored
  b.Scan();
  EXPECT_EQ(b.manager->GetPictureCount(), 1u);

  // Shown again, the pictures come back with the next scan.
  b.manager->UnhideFolders({Wide(b / "Desktop/Trip")});
  b.manager->UnhidePictures({MakePictureKey(Wide(b / "Documents/d.jpg"))});
  b.Scan();
  EXPECT_EQ(b.manager->GetPictureCount(), 5u);
}

TEST(PictureBackupManager, AnotherAccountLoadsItsOwnFilesBeforeItsScan) {
  Bench b;
  MakeTree(b);
  // Alice backed up before; her file says so.
  b.Open();
  b.EndUploads(b.ScanAndBackUp(5));
  ASSERT_TRUE(b.WaitBackupState(kBackupDone));
  b.manager->HidePictures({MakePictureKey(Wide(b / "data/photos/e.jpg"))});
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(b / "appdata/alice/pic_backup_hide.dat"); }));
  b.Close();

  // The program starts for picture backup before anyone signed in: alice's files load.
  b.host.active = false;
  b.host.showUi = 0;
  b.Open();
  // Five were backed up and e was then hidden, which leaves 4 in alice's file.
  EXPECT_EQ(b.manager->GetCount(3), 4);
  // Bob signs in; the main window posts 5382.
  b.host.SetAccount(L"bob");
  b.host.active = true;
  // The change shows as soon as the host names another account, before the message is handled.
  EXPECT_TRUE(b.manager->IsAccountChanged());
  b.recorder.Clear();
  // Posted, not called, so it is handled inside the pump below. No scan is started by the test:
  // handling the message loads bob's files and then scans.
  PostMessageW(b.manager->Window(), kMsgAccountCheck, 0, 0);
  ASSERT_TRUE(PumpUntil([&] {
    const auto states = b.recorder.ScanStates();
    return !states.empty() && states.back() == kScanFinished && b.manager->GetState() == kStateIdle;
  }));
  EXPECT_EQ(b.manager->CachePath(), Wide(b / "appdata/bob/pic_backup.dat"));
  EXPECT_EQ(b.manager->HideListPath(), Wide(b / "appdata/bob/pic_backup_hide.dat"));
  EXPECT_TRUE(b.manager->GetHiddenPictures().empty());
  EXPECT_EQ(b.manager->GetPictureCount(), 5u);  // alice's hidden picture is bob's to back up
  // Alice's backed-up marks do not carry over, so all five pictures are sent again for bob.
  EXPECT_EQ(b.manager->GetCount(3), 0);
  b.uploader.Forget();
  b.manager->StartBackup();
  ASSERT_TRUE(PumpUntil([&] { return b.uploader.Uploads().size() == 5; }));
  EXPECT_TRUE(std::filesystem::exists(b / "appdata/bob/pic_backup.dat"));
}

TEST(PictureBackupManager, APictureInTheListFileAndUnderARootCountsOnce) {
  Bench b;
  MakeTree(b);
  // The list repeats what the roots already cover, once as a file and once as a folder. Naming
  // small.jpg directly does not lift the size limit, so the count stays 5.
  b.host.pendingList = {Wide(b / "Desktop/Trip/c.jpg"), Wide(b / "data/photos"), Wide(b / "data/photos/small.jpg")};
  b.Open();
  b.Scan();
  EXPECT_EQ(b.manager->GetPictureCount(), 5u);
  EXPECT_EQ(b.manager->GetCount(1), 5);
  // An emptied list shows that the scan really read it; otherwise the counts above would prove
  // nothing.
  EXPECT_TRUE(b.host.pendingList.empty());
}

TEST(PictureBackupManager, NothingLeftEndsTheBackupAtOnceAndAMissingFileIsIgnored) {
  Bench b;
  WriteJpeg(b / "Desktop/a.jpg", Jpeg(600, 600));
  WriteJpeg(b / "Desktop/b.jpg", Jpeg(600, 600));
  b.Open();
  b.Scan();
  // Removed after the scan, so the manager still has a record for a file that no longer exists.
  // With a on the ignore list, neither picture is left to send.
  std::filesystem::remove(b / "Desktop/b.jpg");
  b.manager->SetIgnoreList({MakePictureKey(Wide(b / "Desktop/a.jpg"))}, 1);
  b.manager->StartBackup();
  ASSERT_TRUE(b.WaitBackupState(kBackupDone));
  // Done arrives although the test ends no upload.
  EXPECT_EQ(b.recorder.BackupStates(), (std::vector<int>{kBackupStarted, kBackupDone}));
  EXPECT_TRUE(b.uploader.Uploads().empty());
}

// A picture the album manager will not take (its file went between the look and the queue)
// counts as failed at once: the backup ends when the others have, instead of waiting for an
// end that never comes.
TEST(PictureBackupManager, APictureTheUploaderRefusesFailsAndTheBackupStillEnds) {
  Bench b;
  WriteJpeg(b / "Desktop/a.jpg", Jpeg(600, 600));
  WriteJpeg(b / "Desktop/b.jpg", Jpeg(600, 600));
  b.Open();
  b.Scan();
  // Added between the scan and the backup, while no upload is being asked for.
  b.uploader.refused.insert(Wide(b / "Desktop/b.jpg"));
  b.manager->StartBackup();
  // A refused path is not put in the list, so only a shows up, and only a is ended below.
  ASSERT_TRUE(PumpUntil([&] { return b.uploader.Uploads().size() == 1; }));
  b.EndUploads(b.uploader.Uploads());
  ASSERT_TRUE(b.WaitBackupState(kBackupDone));
  EXPECT_EQ(b.manager->GetCount(3), 1);
  EXPECT_EQ(b.manager->GetCount(5), 1);
  PIC_INFO info;
  ASSERT_TRUE(b.manager->GetPictureInfo(MakePictureKey(Wide(b / "Desktop/b.jpg")), info));
  EXPECT_EQ(info.flags.load(), kPicFailed);
  // The refused picture must not keep the manager busy once a has ended.
  EXPECT_EQ(b.manager->GetState(), kStateIdle);
}

TEST(PictureBackupManager, ThumbnailsReachTheListeners) {
  Bench b;
  WriteJpeg(b / "Desktop/a.jpg", Jpeg(1200, 600));
  b.Open();
  b.Scan();
  const std::wstring key = MakePictureKey(Wide(b / "Desktop/a.jpg"));
  // The unknown key is included in the returned 2, yet only the known picture yields a thumbnail.
  EXPECT_EQ(b.manager->RequestThumbs({key, L"unknown"}), 2u);
  ASSERT_TRUE(PumpUntil([&] { return b.recorder.Read([&] { return !b.recorder.thumbKeys.empty(); }); }));
  EXPECT_EQ(b.recorder.thumbKeys, std::vector<std::wstring>{key});
  int w = 0, h = 0;
  ASSERT_TRUE(imfasereadsize(win::WideToUtf8(b.recorder.thumbPaths[0]).c_str(), &w, &h, nullptr));
  // The longer side is brought down to 512 and the other follows: 600 * 512 / 1200 = 256.
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 256);
}
