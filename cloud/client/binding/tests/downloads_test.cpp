// Downloads and their path sets: opening a file when it arrives, cancelling, the drained
// event, folders, save-as targets, transfer control and thumbnail requests.
#include <fcntl.h>

#include <filesystem>

#include <thread>

#include "binding_support.h"
#include "desktop_of_own.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

namespace desk::testing {
namespace {

class DownloadsTest : public BindingTest {};

TEST_F(DownloadsTest, ARequestedFileOpensWhenItArrives) {
  const std::string out = win::WideToUtf8(temp.Path("opened.txt"));
  const std::wstring verb = L"\"" + ArgumentRecorder(temp, "open.sh", out) + L"\" \"%1\"";
  const std::wstring file = At(L"report.pdf");
  binding->DownloadFile(file, 1, verb);
  EXPECT_EQ(engine->Last("DownloadFile")->a, L"/report.pdf");
  EXPECT_EQ(engine->Last("AddStatCount")->n, 258);
  binding->DownloadFile(file, 1, verb);  // already waiting: nothing asked again
  EXPECT_EQ(engine->Count("DownloadFile"), 1u);
  // The file arrives: the listing reports it synced.
  WriteFile(file, "%PDF");
  Listing update(root, {Item(file)});
  engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof update.record, &update.record);
  ASSERT_TRUE(WaitEnds(1));
  // The worker hands the open to the main window, whose thread opens the file.
  std::uintptr_t record = 0;
  for (const MSG& m : main.Take())
    if (m.message == WM_OPEN_DOWNLOADED) record = m.wParam;
  ASSERT_NE(record, 0u) << "the file was not handed to the main window";
  EXPECT_FALSE(std::filesystem::exists(out)) << "opened on the worker";
  binding->OnOpenDownloaded(record);
  EXPECT_EQ(WaitForFile(out), win::WideToUtf8(file) + "\n");
}

TEST_F(DownloadsTest, ARefusedDownloadLeavesNoRequestAndSendsNoStatistics) {
  engine->downloadAnswer = 0;
  binding->DownloadFile(At(L"x.doc"), 2, L"");
  EXPECT_EQ(engine->Count("AddStatCount"), 0u);
  engine->downloadAnswer = 1;
  binding->DownloadFile(At(L"x.doc"), 2, L"");
  EXPECT_EQ(engine->Last("AddStatCount")->n, 257);
}

TEST_F(DownloadsTest, CancellingAFileWaitingToOpenLeavesTheRequestedSetAlone) {
  engine->Know(At(L"keep.txt"));
  ASSERT_EQ(binding->DownloadItems({At(L"keep.txt")}, 0, L""), 1);
  binding->DownloadFile(At(L"open.txt"), 0, L"");
  EXPECT_EQ(binding->CancelDownload(At(L"open.txt"), 0), 1);
  EXPECT_EQ(engine->Last("CancelDownload")->a, L"/open.txt");
  EXPECT_EQ(binding->RequestedCount(), 1u);
  EXPECT_EQ(binding->IsRequested(At(L"KEEP.txt"), 0), 1);
  // Asking again to open it is possible now.
  binding->DownloadFile(At(L"open.txt"), 0, L"");
  EXPECT_EQ(engine->Count("DownloadFile"), 3u);
}

TEST_F(DownloadsTest, AFolderRequestsEveryFileBelowItAndTheLastArrivalDrainsTheSets) {
  engine->Know(At(L"album"), skyapi::kItemNotDown, true);
  engine->Know(At(L"album/a.jpg"), skyapi::kItemNotDown);
  engine->Know(At(L"album/sub"), skyapi::kItemNotDown, true);
  engine->Know(At(L"album/sub/b.jpg"), skyapi::kItemNotDown);
  ASSERT_EQ(binding->DownloadItems({At(L"album")}, 0, temp.Path("out")), 1);
  EXPECT_EQ(binding->RequestedCount(), 2u);
  EXPECT_EQ(binding->RequestedFolderCount(), 1u);
  EXPECT_EQ(binding->IsRequested(At(L"album"), 1), 1);
  EXPECT_EQ(binding->GetSaveAsTarget(At(L"album")), temp.Path("out/album"));
  EXPECT_EQ(engine->Last("DownloadFile")->b, temp.Path("out"));
  EXPECT_TRUE(binding->RemoveRequested(At(L"album/a.jpg"), 0));
  EXPECT_EQ(binding->RequestedFolderCount(), 1u);
  EXPECT_NE(WaitForSingleObject(binding->DownloadsDrainedEvent(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(binding->RemoveRequested(At(L"album/sub/b.jpg"), 0));
  EXPECT_EQ(WaitForSingleObject(binding->DownloadsDrainedEvent(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(binding->RequestedFolderCount(), 0u);
  EXPECT_FALSE(binding->RemoveRequested(At(L"album/sub/b.jpg"), 0));
  // Cancelling the folder drops its save-as targets in either direction.
  binding->CancelDownload(At(L"album/a.jpg"), 1);
  EXPECT_EQ(binding->GetSaveAsTarget(At(L"album")), L"");
}

// Forgetting a path's save-as targets takes the folders it lies in and what lies below it,
// never a sibling whose name merely begins the same way.
TEST_F(DownloadsTest, ForgettingSaveAsTargetsTakesThePathsFoldersAndWhatLiesBelow) {
  const std::vector<std::wstring> known = {L"album", L"album/sub", L"album/sub/b.jpg", L"albums", L"other.txt"};
  for (const std::wstring& n : known) {
    engine->Know(At(n), skyapi::kItemNotDown, n.find('.') == std::wstring::npos);
    ASSERT_TRUE(binding->DownloadTo(At(n), temp.Path("out")));
  }
  EXPECT_EQ(binding->RemoveSaveAsTargets(At(L"ALBUM/sub/")), 3u);
  for (const wchar_t* gone : {L"album", L"album/sub", L"album/sub/b.jpg"})
    EXPECT_EQ(binding->GetSaveAsTarget(At(gone)), L"") << gone;
  EXPECT_EQ(binding->GetSaveAsTarget(At(L"albums")), temp.Path("out/albums"));
  EXPECT_EQ(binding->GetSaveAsTarget(At(L"other.txt")), temp.Path("out/other.txt"));
  EXPECT_EQ(binding->RemoveSaveAsTargets(At(L"album")), 0u);
}

// The engine's "view done" of the last requested file empties the set: a waiting request
// has to be released then too, or it waits until the client stops.
TEST_F(DownloadsTest, AWaitingDownloadReturnsWhenTheEngineReportsTheLastFileDone) {
  engine->Know(At(L"one.txt"), skyapi::kItemNotDown);
  std::thread arrival([&] {
    // The file arrives while the request waits.
    while (binding->RequestedCount() == 0) std::this_thread::yield();
    FileItemRecord item = Item(At(L"one.txt"));
    skyapi::ViewItemRecord done{};
    done.items = &item;
    done.count = 1;
    ZErozeimpl::OnCloudEvent(binding.get(), skyapi::CLOUDMSG_VIEW_DONE, sizeof done, &done);
  });
  EXPECT_EQ(binding->DownloadItems({At(L"one.txt")}, 1, L""), 1);
  arrival.join();
  EXPECT_EQ(binding->IsViewFinished(At(L"one.txt"), nullptr), 1);
  EXPECT_EQ(binding->IsDownloadComplete(At(L"ONE.txt"), 0), 1);
  EXPECT_EQ(binding->IsDownloadComplete(At(L"two.txt"), 0), 0);
  EXPECT_EQ(binding->RequestedFolderCount(), 0u);
}

TEST_F(DownloadsTest, TransferControlForwardsCloudPathsAndThumbnailsSkipKnownOnes) {
  EXPECT_EQ(binding->PauseTask(At(L"big.iso")), 1);
  EXPECT_EQ(engine->Last("PauseTask")->a, L"/big.iso");
  EXPECT_EQ(binding->ResumeTask(At(L"big.iso")), 1);
  EXPECT_EQ(engine->Last("ResumeTask")->a, L"/big.iso");
  EXPECT_EQ(binding->PrioritizeTask(At(L"big.iso")), 1);
  EXPECT_EQ(binding->CancelAllOutUploads(), 0);
  EXPECT_EQ(engine->Count("CancelAllOutUploads"), 1u);
  EXPECT_TRUE(binding->CancelOutUpload(At(L"x")));
  EXPECT_EQ(binding->UploadOutside(At(L"t"), L"/outside/file"), 1);
  binding->RequestThumbnails({At(L"a.jpg"), L"", At(L"b.txt"), At(L"c.jpg")});
  EXPECT_EQ(engine->Last("PullThumbs")->a, At(L"a.jpg") + L"\n" + At(L"c.jpg") + L"\n");
  binding->RequestThumbnails({At(L"b.txt")});
  EXPECT_EQ(engine->Last("PullThumbs")->a, L"(null)");
  // Signed out: pause and resume do nothing.
  const SyncStatusRecord s = Status(2);
  engine->Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, s.bytes);
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.progressCodes.size() >= 2; }));
  EXPECT_EQ(binding->PauseTask(At(L"big.iso")), 0);
  EXPECT_EQ(binding->CancelDownload(At(L"big.iso"), 0), 0);
}

// A move out of the cloud deletes an item only when its downloaded copy is at its save-as
// target: the same size and modification time, for a folder every file below it.
TEST_F(DownloadsTest, AMoveOutRemovesOnlyItemsWhoseCopyIsAtTheirTarget) {
  const int64_t when = 1700000000;
  const FILETIME ft = win::UnixSecondsToFileTime(when);
  const uint64_t modified = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  auto know = [&](const std::wstring& name, int64_t size, bool folder = false) {
    FileItemRecord& r = engine->Know(At(name), skyapi::kItemSynced, folder);
    r.size = size;
    r.modified = modified;
  };
  auto copy = [&](const std::wstring& name, const std::string& bytes, int64_t time) {
    const std::wstring path = temp.Path("out/" + win::WideToUtf8(name));
    WriteFile(path, bytes);
    struct timespec times[2] = {{time, 0}, {time, 0}};
    utimensat(AT_FDCWD, win::WideToUtf8(path).c_str(), times, 0);
  };
  std::filesystem::create_directories(win::WideToUtf8(temp.Path("out/album")));
  know(L"same.txt", 4);
  copy(L"same.txt", "abcd", when);
  know(L"shorter.txt", 4);
  copy(L"shorter.txt", "abc", when);  // cut short
  know(L"older.txt", 4);
  copy(L"older.txt", "abcd", when - 5);  // another file of that name
  know(L"missing.txt", 4);               // never arrived
  know(L"album", 0, true);
  know(L"album/a.jpg", 2);
  know(L"album/b.jpg", 2);
  copy(L"album/a.jpg", "aa", when);      // b.jpg missing: the folder stays
  const std::vector<std::wstring> names{L"same.txt", L"shorter.txt", L"older.txt", L"missing.txt", L"album"};
  std::vector<std::wstring> paths;
  for (const auto& n : names) {
    paths.push_back(At(n));
    ASSERT_TRUE(binding->DownloadTo(At(n), temp.Path("out")));
  }
  EXPECT_EQ(binding->FinishMoveOut(paths), 1);
  ASSERT_EQ(engine->Count("RemoveItem"), 1u);
  EXPECT_EQ(engine->Last("RemoveItem")->a, L"/same.txt");
  EXPECT_EQ(binding->GetSaveAsTarget(At(L"same.txt")), L"") << "the targets are forgotten";

  // With every file of the folder copied, the folder goes as one item.
  copy(L"album/b.jpg", "bb", when);
  ASSERT_TRUE(binding->DownloadTo(At(L"album"), temp.Path("out")));
  EXPECT_EQ(binding->FinishMoveOut({At(L"album")}), 1);
  EXPECT_EQ(engine->Last("RemoveItem")->a, L"/album");
  // No target: nothing removed.
  EXPECT_EQ(binding->FinishMoveOut({At(L"same.txt")}), 0);
}

}  // namespace
}  // namespace desk::testing
