// The worker's window: questions cross from the worker thread to the window thread and
// back, the notices reach the view while the worker waits, and the window ends itself.
#include "netdisk/file_operate_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dialogs_test_support.h"
#include "netdisk_test_support.h"

namespace {

using namespace netdisk_testing;

// Answers on the window thread from a table and writes down on which thread it ran.
class ScriptedOperate : public CFileOperate {
 public:
  ScriptedOperate(IFileOperateEngine& engine) : CFileOperate(0, nullptr, engine) {}
  std::map<int, int> answers;
  std::vector<int> kinds;
  std::vector<std::thread::id> threads;
  bool destroyOnQuestion = false;

 protected:
  void ShowQuestion(FileOperateRequest& request, int) override {
    kinds.push_back(request.kind);
    threads.push_back(std::this_thread::get_id());
    if (destroyOnQuestion) {
      DestroyWindow(GetHWND());  // the parent went while the prompt was open
      return;
    }
    const auto it = answers.find(request.kind);
    request.answer.store(it == answers.end() ? kAnswerStop : it->second);
  }
};

// Notices as the view receives them: the item is taken during the call.
class NoticeWindow : public dlgtest::Recorder {
 public:
  std::vector<std::wstring> done;
  std::vector<std::thread::id> threads;
  int finished = 0;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_FILEOP_ITEM_DONE) {
      const std::unique_ptr<FileOperateItem> item = TakeFileOperateItem(lParam);
      done.push_back(item != nullptr ? item->source : L"(no item)");
      threads.push_back(std::this_thread::get_id());
    }
    if (msg == WM_FILEOP_FINISHED) ++finished;
    return dlgtest::Recorder::HandleMessage(msg, wParam, lParam);
  }
};

class FileOperateWindowTest : public FileOperateFixture {
 protected:
  void SetUp() override {
    FileOperateFixture::SetUp();
    dlgtest::UseDefaultSkin();
    ASSERT_NE(notice.Create(nullptr, L"view", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  }
  void TearDown() override {
    DestroyWindow(notice.GetHWND());
    FileOperateFixture::TearDown();
  }
  static bool PumpUntilGone(HWND window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (IsWindow(window) && std::chrono::steady_clock::now() < deadline) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !IsWindow(window);
  }
  NoticeWindow notice;
};

TEST_F(FileOperateWindowTest, QuestionsAreAnsweredOnTheWindowThreadAndTheWindowEndsItself) {
  Write(Out("a.txt"), "new");
  Write(Mirror("a.txt"), "old");
  Write(Out("dir/b.txt"), "b");
  ScriptedOperate operate(engine);
  operate.answers = {{kOpKindFileExists, kAnswerRename}};
  ASSERT_NE(operate.Create(nullptr, kProductName, WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 451, 226), nullptr);
  operate.SetNotifyWindow(notice.GetHWND());
  const HWND window = operate.GetHWND();
  operate.Start({WOut("a.txt"), WOut("dir")}, WMirror(), 1);
  ASSERT_TRUE(PumpUntilGone(window));

  EXPECT_EQ(operate.kinds, std::vector<int>{kOpKindFileExists});
  ASSERT_EQ(operate.threads.size(), 1u);
  EXPECT_EQ(operate.threads[0], std::this_thread::get_id());
  EXPECT_EQ(engine.UploadTargets(), (std::vector<std::wstring>{WMirror("a(2).txt"), WMirror("dir/b.txt")}));
  EXPECT_EQ(notice.done, (std::vector<std::wstring>{WOut("a.txt"), WOut("dir/b.txt"), WOut("dir")}));
  for (const std::thread::id& id : notice.threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(notice.finished, 1);
  EXPECT_FALSE(operate.IsRunning());
}

TEST_F(FileOperateWindowTest, AWindowDestroyedDuringAQuestionStopsTheRun) {
  Write(Out("a.txt"), "new");
  Write(Mirror("a.txt"), "old");
  Write(Out("b.txt"), "b");
  ScriptedOperate operate(engine);
  operate.destroyOnQuestion = true;
  ASSERT_NE(operate.Create(nullptr, kProductName, WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 451, 226), nullptr);
  operate.SetNotifyWindow(notice.GetHWND());
  const HWND window = operate.GetHWND();
  operate.Start({WOut("a.txt"), WOut("b.txt")}, WMirror(), 1);
  ASSERT_TRUE(PumpUntilGone(window));
  EXPECT_FALSE(operate.IsRunning());
  EXPECT_TRUE(engine.uploads.empty());  // the open question answered "stop"
  EXPECT_EQ(notice.finished, 0);
  EXPECT_EQ(engine.resets, std::vector<int>{0});
  EXPECT_EQ(Read(Mirror("a.txt")), "old");
}

TEST_F(FileOperateWindowTest, TheCopyInStartHidesAnAutoDeletingWindow) {
  Write(Out("a.txt"), "a");
  fs::create_directories(Out("empty"));
  CFileOperate* operate = CFileOperate::StartCopyIn(engine, {WOut("a.txt"), WOut("empty")}, WMirror(),
                                                    notice.GetHWND(), nullptr, nullptr);
  ASSERT_NE(operate, nullptr);
  const HWND window = operate->GetHWND();
  EXPECT_FALSE(IsWindowVisible(window));
  ASSERT_TRUE(PumpUntilGone(window));  // deleted with its window
  EXPECT_EQ(engine.UploadTargets(), std::vector<std::wstring>{WMirror("a.txt")});
  EXPECT_TRUE(fs::is_directory(Mirror("empty")));
  EXPECT_EQ(notice.finished, 1);
  EXPECT_EQ(engine.resets, std::vector<int>{1});
}

TEST_F(FileOperateWindowTest, ASecondStartWhileRunningIsRefused) {
  Write(Out("a.txt"), "new");
  Write(Mirror("a.txt"), "old");
  ScriptedOperate operate(engine);
  operate.answers = {{kOpKindFileExists, kAnswerSkip}};
  ASSERT_NE(operate.Create(nullptr, kProductName, WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 451, 226), nullptr);
  const HWND window = operate.GetHWND();
  operate.Start({WOut("a.txt")}, WMirror(), 1);
  // The worker waits on its question until this thread answers it.
  EXPECT_TRUE(operate.IsRunning());
  operate.Start({WOut("a.txt")}, WMirror(), 1);
  ASSERT_TRUE(PumpUntilGone(window));
  EXPECT_EQ(operate.kinds.size(), 1u);
  EXPECT_EQ(engine.resets, std::vector<int>{1});
}

}  // namespace
