// The two waiting dialogs: the worker's dialog refuses Esc and close while its function
// runs and ends with IDOK (and the function's result) once it has returned; the folder
// listing's wait counts what the managers report, ends with IDOK when they are done and
// with IDCANCEL from its buttons or a close, and leaves both managers' lists at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>

#include "dialogs_test_support.h"
#include "ui/animation.h"
#include "groups/group_manager.h"
#include "netdisk/cloud_copy.h"
#include "recording_safebox_engine.h"
#include "safebox/safebox_manager.h"
#include "skydesk/dlg_waiting.h"
#include "ui/skin_manager.h"
#include "win/text.h"

namespace desk {
namespace {

void LoadDefaultSkinPackage() {
  dlgtest::UseDefaultSkin();
  const char* build = std::getenv("SUITE_BINARY_DIR");
  GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
}

struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened{open.get_future().share()};
  std::atomic<int> calls{0};
  CDlgWaintingEx* seen = nullptr;
};

int WaitAtGate(CDlgWaintingEx* dialog, void* user) {
  auto* gate = static_cast<Gate*>(user);
  gate->seen = dialog;
  ++gate->calls;
  gate->opened.wait();
  return 42;
}

int ReturnSeven(CDlgWaintingEx*, void*) { return 7; }

TEST(WaitingWithWorker, NeitherEscNorCloseEndsItWhileTheFunctionRuns) {
  LoadDefaultSkinPackage();
  Gate gate;
  CDlgWaintingEx dlg(CDlgWaintingEx::kCacheCleanTip, nullptr, WaitAtGate, &gate);
  ASSERT_NE(dlg.CreateDialogWindow(nullptr), nullptr) << "the skin file did not load";
  const HWND hwnd = dlg.GetHWND();
  EXPECT_EQ(dlg.GetControlText(L"LabelWaitingTips"), CStdString(L"正在清除缓存，请稍等..."));
  auto* animation = dynamic_cast<CUIAnimation*>(dlg.FindControl(L"AnimationLoading"));
  ASSERT_NE(animation, nullptr);
  EXPECT_TRUE(animation->IsPlaying());
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return gate.calls.load() == 1; }));
  EXPECT_EQ(gate.seen, &dlg);

  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  dlgtest::PumpOnce();  // the posted close is handled too
  EXPECT_TRUE(IsWindow(hwnd)) << "ended while the function ran";
  EXPECT_TRUE(dlg.IsRunning());

  gate.open.set_value();
  EXPECT_TRUE(dlgtest::PumpUntil([&] { return !IsWindow(hwnd); }));
  EXPECT_EQ(dlg.GetResult(), IDOK);
  EXPECT_EQ(dlg.WorkerResult(), 42);
  EXPECT_FALSE(dlg.IsRunning());
}

TEST(WaitingWithWorker, ModalRunEndsWithIdokAndWithoutAFunctionAtOnce) {
  LoadDefaultSkinPackage();
  CDlgWaintingEx seven(L"稍等", nullptr, ReturnSeven, nullptr);
  EXPECT_EQ(seven.DoModal(), IDOK);
  EXPECT_EQ(seven.WorkerResult(), 7);
  CDlgWaintingEx none(L"稍等", nullptr, nullptr, nullptr);
  EXPECT_EQ(none.DoModal(), IDOK);
  EXPECT_EQ(none.WorkerResult(), 0);
}

class FolderListingWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadDefaultSkinPackage();
    dlg = std::make_unique<CDlgWaiting>(&groups, &safeBox);
    ASSERT_NE(dlg->Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    dlgtest::Show(*dlg);
    hwnd = dlg->GetHWND();
  }
  void TearDown() override {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  std::wstring Count() { return std::wstring(dlg->GetControl(CDlgWaiting::kCount)->GetText().GetData()); }

  skydesk::CCloudCmdGroup groups;
  skydesk::CCloudSafeBoxMgr safeBox;
  std::unique_ptr<CDlgWaiting> dlg;
  HWND hwnd = nullptr;
};

TEST_F(FolderListingWaitTest, CountsFromEitherManagerAndEndsWithIdokWhenTheListIsComplete) {
  RECT rc{0, 0, 0, 0};
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 350);
  EXPECT_EQ(rc.bottom - rc.top, 200);
  EXPECT_EQ(dlg->GetControl(CComSkinDialog::kFrameTitle)->GetText(), CStdString(L"下载群文件"));
  EXPECT_EQ(dlg->GetControl(CDlgWaiting::kText)->GetText(), CStdString(L"正在计算文件个数，请稍候..."));
  EXPECT_EQ(Count(), L"");

  groups.BroadcastToNotifyWindows(WM_FOLDER_EXPAND_PROGRESS, 12, 0);
  EXPECT_EQ(Count(), L"需要下载文件 12 个");
  groups.BroadcastToNotifyWindows(WM_FOLDER_EXPAND_PROGRESS, 0, 0);
  EXPECT_EQ(Count(), L"需要下载文件 12 个") << "a count of 0 changes nothing";
  ASSERT_TRUE(safeBox.NotifyWindows(WM_FOLDER_EXPAND_PROGRESS, 30, 0));
  dlgtest::PumpUntil([&] { return Count() == L"需要下载文件 30 个"; }, std::chrono::seconds(2));
  EXPECT_EQ(Count(), L"需要下载文件 30 个");

  ASSERT_TRUE(safeBox.NotifyWindows(WM_FOLDER_EXPAND_DONE, 0, 0));
  EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd, 200));
  EXPECT_EQ(dlg->GetResult(), IDOK);
  EXPECT_FALSE(safeBox.NotifyWindows(WM_FOLDER_EXPAND_DONE, 0, 0)) << "still on the safe box's list";
}

TEST_F(FolderListingWaitTest, TheCloseButtonCancelsLikeTheCancelButton) {
  dlgtest::Click(*dlg, CComSkinDialog::kFrameClose);
  EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd, 200));
  EXPECT_EQ(dlg->GetResult(), IDCANCEL);

  CDlgWaiting second(&groups, &safeBox);
  ASSERT_NE(second.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
  dlgtest::Show(second);
  dlgtest::Click(second, CDlgWaiting::kCancel);
  EXPECT_TRUE(dlgtest::PumpUntilGone(second.GetHWND(), 200));
  EXPECT_EQ(second.GetResult(), IDCANCEL);

  CDlgWaiting third(&groups, &safeBox);
  ASSERT_NE(third.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
  PostMessageW(third.GetHWND(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(dlgtest::PumpUntilGone(third.GetHWND(), 200));
  EXPECT_EQ(third.GetResult(), IDCANCEL);
  EXPECT_FALSE(safeBox.NotifyWindows(WM_FOLDER_EXPAND_DONE, 0, 0)) << "every dialog left the list";
}

// ---- the copy helper's downloads wait in the dialog ----

using safebox_test::RecordingSafeBoxEngine;

// The safe-box page's part of a download walk: each step lists the next folder, the end
// starts the batch. With `cancelAtStep` the user closes the waiting box at the first step
// instead (the box is on the group manager's list too, which only it is on here).
struct WalkPage {
  static WalkPage*& Current() {
    static WalkPage* page = nullptr;
    return page;
  }
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WalkPage* page = Current();
    if (page != nullptr && msg == skydesk::WM_SAFEBOX_WALK_STEP) {
      if (page->cancelAtStep)
        skydesk::CCloudCmdGroup::Instance().BroadcastToNotifyWindows(WM_CLOSE, 0, 0);
      else
        skydesk::CCloudSafeBoxMgr::Instance().WalkNextFolder();
      return 0;
    }
    if (page != nullptr && msg == skydesk::WM_SAFEBOX_WALK_DONE) {
      skydesk::CCloudSafeBoxMgr::Instance().StartDownloads();
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  WalkPage() {
    static const bool registered = [] {
      WNDCLASSW cls{};
      cls.lpfnWndProc = &WalkPage::Proc;
      cls.lpszClassName = L"SafeBoxWalkPage";
      return RegisterClassW(&cls) != 0;
    }();
    (void)registered;
    hwnd = CreateWindowExW(0, L"SafeBoxWalkPage", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    Current() = this;
    skydesk::CCloudSafeBoxMgr::Instance().AddNotifyWindow(hwnd);
  }
  ~WalkPage() {
    skydesk::CCloudSafeBoxMgr::Instance().RemoveNotifyWindow(hwnd, false);
    DestroyWindow(hwnd);
    Current() = nullptr;
  }
  HWND hwnd = nullptr;
  bool cancelAtStep = false;
};

skydesk::CloudFileInfo BoxEntry(const std::wstring& path, bool folder) {
  skydesk::CloudFileInfo info;
  info.path = path;
  info.name = path.substr(path.rfind(L'/') + 1);
  info.folder = folder;
  info.size = folder ? 0 : 5;
  info.nid = static_cast<std::int64_t>(path.size());
  return info;
}

class InstalledWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadDefaultSkinPackage();
    box.SetBinding(&engine);
    box.SetKeyForTests(L"key");  // an open box: a locked one hands the engine nothing
    box.UpdateListingCache(L"/", {BoxEntry(L"/A", true), BoxEntry(L"/x.txt", false)});
    box.UpdateListingCache(L"/A", {BoxEntry(L"/A/f.txt", false)});
    InstallFolderListingWaits();
  }
  void TearDown() override {
    box.SetBinding(nullptr);
    box.SetKeyForTests(L"");  // the process-wide manager is locked again for the next case
  }
  FileCopyItem Item(const std::wstring& remote, bool folder) {
    FileCopyItem item;
    item.path = box.RemoteToLocalPath(remote);
    item.isFolder = folder ? 1 : 0;
    item.inSafeBox = 1;
    return item;
  }
  int Start(const std::vector<FileCopyItem>& items) {
    return CloudCopyHelper::Instance().StartDownloads(items, L"/tmp/target");
  }

  RecordingSafeBoxEngine engine;
  skydesk::CCloudSafeBoxMgr& box = skydesk::CCloudSafeBoxMgr::Instance();
  WalkPage page;
};

// A folder among the items: the box is shown while the manager walks it and the download
// goes on once the list is complete.
TEST_F(InstalledWaitTest, AFolderDownloadWaitsInTheBoxUntilTheListIsComplete) {
  ASSERT_NE(CloudCopyHelper::Instance().SafeBoxSpace(), nullptr);
  ASSERT_EQ(Start({Item(L"/A", true), Item(L"/x.txt", false)}), 1);
  std::vector<skydesk::CloudFileInfo> listed;
  box.GetDownloadItems(listed);
  EXPECT_EQ(listed.size(), 2u) << "the walk's items stay queued for the batch";
  EXPECT_FALSE(engine.downloads.empty()) << "the batch started after the list was complete";
}

// Closing the box cancels: nothing starts and the manager's walk is reset.
TEST_F(InstalledWaitTest, ClosingTheBoxStopsTheDownloadAndResetsTheWalk) {
  page.cancelAtStep = true;
  EXPECT_EQ(Start({Item(L"/A", true)}), 0);
  std::vector<skydesk::CloudFileInfo> listed;
  box.GetDownloadItems(listed);
  EXPECT_TRUE(listed.empty());
  EXPECT_TRUE(engine.downloads.empty());
}

}  // namespace
}  // namespace desk
