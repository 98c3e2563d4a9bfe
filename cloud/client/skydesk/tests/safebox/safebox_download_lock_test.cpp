// A folder download from the safe box through the application's windows against the
// stand-in: the page's 下载 hands the folder to the download window, whose start counts the
// folder's files in the waiting box while the service holds its answer to the walk's
// listing; the user locks the box on the page meanwhile. The lock drops the walk, so nothing
// of the folder comes down: the download window has to say so (it used to read every item
// as finished, end by itself and report the folder done), and the chosen folder stays empty.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include "copy_progress_test_host.h"
#include "foundation/file_util.h"
#include "foundation/posted_records.h"
#include "groups/group_manager.h"
#include "netdisk/cloud_copy.h"
#include "netdisk/copy_progress.h"
#include "netdisk/file_records.h"
#include "netdisk/shared_space_downloads.h"
#include "safebox_view_support.h"
#include "skydesk/dlg_waiting.h"
#include "temp_folder.h"

namespace {

using namespace safebox_view_test;
using skydesk::CSafeBoxChildOfFileDlg;

constexpr const char* kListing = "SFile.getNodeListByNid";

// The waiting box on the screen: the one top-level skinned dialog besides the safe-box window.
HWND WaitingBoxBeside(HWND safeBox) {
  for (HWND h = FindWindowExW(nullptr, nullptr, L"ComSkinDialog", nullptr); h != nullptr;
       h = FindWindowExW(nullptr, h, L"ComSkinDialog", nullptr))
    if (h != safeBox && IsWindowVisible(h)) return h;
  return nullptr;
}

std::wstring TextOf(CComSkinDialog& dialog, int id) {
  CUIControl* control = dialog.GetControl(id);
  return control != nullptr ? std::wstring(control->GetText().GetData()) : std::wstring();
}

class SafeBoxDownloadLockTest : public SafeBoxWindowTest {
 protected:
  void SetUp() override {
    SafeBoxWindowTest::SetUp();
    OpenToFiles();
    std::filesystem::create_directories(target);
    std::filesystem::create_directories(temp.Path("tasks"));
    CDownloadTaskStore::Instance().SetFolder(temp.WidePath("tasks").c_str());
    ASSERT_NE(main.Create(nullptr, L"main", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    progressHost.main = main.GetHWND();
    helper.SetSafeBoxSpace(&space);
  }
  void TearDown() override {
    if (progress && IsWindow(progress->GetHWND())) DestroyWindow(progress->GetHWND());
    DestroyWindow(main.GetHWND());
    SafeBoxWindowTest::TearDown();
  }
  // Folder A holding the files, which the user has looked into (the cache knows them); the
  // page shows the root with A alone.
  void FolderAHolds(const std::vector<std::string>& names) {
    std::vector<std::wstring> rows{L"A"}, moved;
    for (const std::string& name : names) {
      PutInSafeBox(name, "content of " + name);
      rows.push_back(win::Utf8ToWide(name));
      moved.push_back(L"/" + win::Utf8ToWide(name));
    }
    ASSERT_EQ(standIn.client->Call("SFile.createDir", {{"safe_key", win::WideToUtf8(manager.GetSafeKey())}, {"fname", "/A"}})
                  .Attr("errno"),
              "0");
    std::sort(rows.begin(), rows.end());
    ASSERT_TRUE(manager.ListFolder(L"/", true));
    ASSERT_TRUE(PumpUntil([&] { return Rows() == rows && manager.PendingCount() == 0 && !Files().RelistPending(); }));
    ASSERT_TRUE(manager.Move(moved, L"/A"));
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
    ASSERT_TRUE(manager.ListFolder(L"/A", true));
    ASSERT_TRUE(PumpUntil([&] {
      std::vector<skydesk::CloudFileInfo> inA;
      manager.GetCachedChildren(L"/A", inA);
      return inA.size() == names.size() && manager.PendingCount() == 0;
    }));
    ASSERT_TRUE(manager.ListFolder(L"/", true));
    ASSERT_TRUE(PumpUntil([&] {
      return Rows() == std::vector<std::wstring>{L"A"} && manager.PendingCount() == 0 && !Files().RelistPending();
    }));
  }
  // The rows selected, 下载 clicked on the tool bar, the case's folder chosen: what the page
  // hands the application's download window.
  ScriptedHost::CopyToLocal DownloadA() { return Download({L"A"}); }
  ScriptedHost::CopyToLocal Download(const std::vector<std::wstring>& rows) {
    host.hasCopyWindow = true;
    host.downloadChoice = target.wstring();
    Select(rows);
    RECT button = dlgtest::PosOf(Files(), CSafeBoxChildOfFileDlg::kDownload);
    MapWindowPoints(Files().GetHWND(), Hwnd(), reinterpret_cast<POINT*>(&button), 2);
    dlgtest::ClickThroughLoop(Hwnd(), QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2),
                              Qt::LeftButton, [](MSG&) { return false; });
    EXPECT_TRUE(PumpUntil([&] { return host.copiesToLocal.size() == 1; }));
    return host.copiesToLocal.empty() ? ScriptedHost::CopyToLocal{} : host.copiesToLocal[0];
  }
  // The application's download window of the request; it starts over the copy helper, which
  // waits in the waiting box while the manager walks the folder.
  HWND OpenDownloadWindow(const ScriptedHost::CopyToLocal& request) {
    progress = std::make_unique<CDlgCopyProgress>(nullptr, nullptr, helper, progressHost);
    progress->SetExternalMode(0);
    progress->SetItems(request.items);
    progress->SetSourceFolder(request.sourceFolder);
    progress->SetTargetFolder(request.target);
    EXPECT_NE(progress->Create(nullptr, kCopyProgressTitle, WS_POPUP, 0, 0, 0, 430, 260), nullptr);
    return progress->GetHWND();
  }
  // Waits until the window's walk shows its end ("确定" on its button) or the window is gone.
  bool WalkEnded(HWND window) {
    return PumpUntil([&] { return !IsWindow(window) || TextOf(*progress, CDlgCopyProgress::kCancel) == L"确定"; });
  }
  // "确定" closes the window; the report it sent the main window.
  std::unique_ptr<DownloadFinishedInfo> CloseAndTakeReport(HWND window) {
    dlgtest::Click(*progress, CDlgCopyProgress::kCancel);
    return TakeReport(window);
  }
  std::unique_ptr<DownloadFinishedInfo> TakeReport(HWND window) {
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    std::unique_ptr<DownloadFinishedInfo> report;
    PumpUntil([&] {
      for (const auto& got : main.got)
        if (got.message == WM_DOWNLOAD_FINISHED && report == nullptr)
          report = PostedRecords<DownloadFinishedInfo>::Take(got.wParam);
      return report != nullptr;
    });
    return report;
  }

  TempFolder temp;  // the chosen folder and the task store of the case
  const std::filesystem::path target = temp.Path("down");
  dlgtest::Recorder main;
  netdisk_testing::CopyProgressHost progressHost;
  skydesk::CCloudCmdGroup groups;
  SafeBoxSpaceDownloads space{manager, [this] { return desk::WaitForFolderListing(&groups, &manager); }};
  CloudCopyHelper helper;
  std::unique_ptr<CDlgCopyProgress> progress;
};

TEST_F(SafeBoxDownloadLockTest, ALockWhileTheFolderIsCountedFailsTheDownloadOnItsWindowAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(FolderAHolds({"f.txt", "g.txt"}));
  const ScriptedHost::CopyToLocal request = DownloadA();

  // Once the box counts and the service holds the walk's listing, the user locks the box with
  // the page's button. The waiting box ends at the lock, the listing still held; then the
  // service answers (too late).
  ASSERT_TRUE(standIn.server.HoldAt(kListing, {.atAnswer = true}));
  bool listingHeld = false, lockedWhileCounting = false, boxEndedAtTheLock = false;
  dlgtest::ModalWatch person;
  person.Watch([&] { return WaitingBoxBeside(Hwnd()); },
               [&](HWND box) {
                 listingHeld = PumpUntil([&] { return standIn.server.WaitHeld(kListing, 0); });
                 if (listingHeld) {
                   dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
                   lockedWhileCounting = PumpUntil([&] { return manager.IsLocked(); });
                   boxEndedAtTheLock = PumpUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
                 }
                 // A box still standing is closed as a person would, so that the test fails
                 // instead of waiting for ever.
                 if (!boxEndedAtTheLock) PostMessageW(box, WM_CLOSE, 0, 0);
               });
  const HWND window = OpenDownloadWindow(request);
  ASSERT_TRUE(listingHeld) << "the walk's listing never reached the service";
  ASSERT_TRUE(lockedWhileCounting);
  ASSERT_TRUE(boxEndedAtTheLock) << "the lock left the walk's waiting box standing";
  ASSERT_TRUE(standIn.server.ReleaseHold(kListing));

  // The walk of the window ends with the failure on it, and the window stays.
  ASSERT_TRUE(WalkEnded(window));
  ASSERT_TRUE(IsWindow(window)) << "the window ended as if the folder had come down";
  EXPECT_EQ(TextOf(*progress, CDlgCopyProgress::kHeader), L"    2 个项目下载失败");
  EXPECT_EQ(TextOf(*progress, CDlgCopyProgress::kFile), L"错误原因：文件保险箱已锁定，文件没有下载。");
  EXPECT_TRUE(binding.Transfers().empty()) << "a file went to the engine after the lock";
  EXPECT_TRUE(std::filesystem::is_empty(target)) << "something of the folder lies in the chosen folder";

  // "确定" closes it without a question; the report names nothing done.
  const auto report = CloseAndTakeReport(window);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->incomplete, 1);
  EXPECT_EQ(std::wstring(report->paths), L"");
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path("tasks"))) << "the ended task stays to be resumed";
}

// The lock comes once the batch is handed out: the five files in the engine go on and come
// down, the two waiting for a slot fail; the window counts those two and does not call the
// download complete.
TEST_F(SafeBoxDownloadLockTest, ALockAfterTheHandOutFailsOnlyTheFilesStillWaiting) {
  std::vector<std::string> names;
  for (int i = 1; i <= 7; ++i) names.push_back("d" + std::to_string(i) + ".txt");
  ASSERT_NO_FATAL_FAILURE(FolderAHolds(names));
  const HWND window = OpenDownloadWindow(DownloadA());
  ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == 5; }));
  for (const auto& t : binding.Transfers()) EXPECT_EQ(t.local, target.wstring() + L"/A");

  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
  ASSERT_TRUE(PumpUntil([&] { return manager.IsLocked(); }));
  for (const auto& t : binding.Transfers()) {
    skydesk::SafeBoxTransferEvent end;
    end.remotePath = t.remotePath;
    end.done = 1;
    end.percent = 100;
    std::thread([&] { manager.OnTransferEvent(end); }).join();  // the engine's callback thread
  }

  ASSERT_TRUE(WalkEnded(window));
  ASSERT_TRUE(IsWindow(window)) << "the window ended as if every file had come down";
  EXPECT_EQ(TextOf(*progress, CDlgCopyProgress::kHeader), L"    2 个项目下载失败");
  EXPECT_EQ(TextOf(*progress, CDlgCopyProgress::kFile), L"错误原因：文件保险箱已锁定，文件没有下载。");
  EXPECT_EQ(binding.Transfers().size(), 5u) << "a waiting file went to the engine after the lock";
  const auto report = CloseAndTakeReport(window);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->incomplete, 1);
  EXPECT_EQ(std::wstring(report->paths), manager.RemoteToLocalPath(L"/A")) << "the five files came down into A";
}

// Files alone start without the waiting box: the page hands them to the engine when it takes
// the walk's end, a message. Held there, the window's walk must see them downloading, not
// downloaded (it used to count them done, end by itself and report them come down).
TEST_F(SafeBoxDownloadLockTest, FilesNotHandedOutYetKeepTheWindowDownloadingUntilTheyComeDown) {
  for (const char* name : {"f.txt", "g.txt"}) ASSERT_NO_FATAL_FAILURE(PutInSafeBox(name, "content"));
  ASSERT_TRUE(manager.ListFolder(L"/", true));
  ASSERT_TRUE(PumpUntil([&] {
    return Rows() == std::vector<std::wstring>{L"f.txt", L"g.txt"} && manager.PendingCount() == 0 &&
           !Files().RelistPending();
  }));
  const ScriptedHost::CopyToLocal request = Download({L"f.txt", L"g.txt"});
  ASSERT_EQ(request.items.size(), 2u);

  manager.RemoveNotifyWindow(Files().GetHWND(), false);  // the walk's end waits
  const HWND window = OpenDownloadWindow(request);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window) || TextOf(*progress, CDlgCopyProgress::kFile) == L"下载 f.txt 请稍候..."; }));
  ASSERT_TRUE(IsWindow(window)) << "the window ended before anything was handed to the engine";
  EXPECT_TRUE(binding.Transfers().empty());

  manager.AddNotifyWindow(Files().GetHWND());
  ASSERT_TRUE(manager.NotifyWindows(skydesk::WM_SAFEBOX_WALK_DONE, 0, 0));
  ASSERT_TRUE(PumpUntil([&] { return binding.Transfers().size() == 2; }));
  for (const auto& t : binding.Transfers()) {
    EXPECT_EQ(t.local, target.wstring());
    skydesk::SafeBoxTransferEvent end;
    end.remotePath = t.remotePath;
    end.done = 1;
    end.percent = 100;
    std::thread([&] { manager.OnTransferEvent(end); }).join();  // the engine's callback thread
  }
  const auto report = TakeReport(window);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->incomplete, 0);
  EXPECT_EQ(std::wstring(report->paths),
            manager.RemoteToLocalPath(L"/f.txt") + L"\r\n" + manager.RemoteToLocalPath(L"/g.txt"));
}

}  // namespace
