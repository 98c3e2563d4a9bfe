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
  dlgtest::PumpUntil([] { return false; }, std::chrono::milliseconds(100));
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

}  // namespace
}  // namespace desk
