// Cloud copies and moves over the engine binding: the engine's replies (codes 2001 and
// 2000) come in through the binding's event entry on another thread and reach the dialog
// through its file-operation sink while the dialog waits.
#include "netdisk/cloud_file_operate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "netdisk/file_operate_prompts.h"
#include "skyapi/file_op_record.h"

namespace {

using desk::testing::BindingTest;

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class ScriptedCloudOperate : public CCloudFileOperate {
 public:
  std::vector<std::wstring> messages;
  std::vector<int> asked;
  int answer = kAnswerReplace;

 protected:
  void ShowMessage(const std::wstring& text, UINT) override { messages.push_back(text); }
  int AskPrompt(const FileOperatePromptInfo& info, int, int& applyToAll) override {
    asked.push_back(info.kind);
    applyToAll = 0;
    return answer;
  }
};

// Answers each engine copy or move with a reply record, from a thread of its own.
class Replier {
 public:
  Replier(desk::testing::FakeEngine& engine, desk::ZErozeimpl& binding, const char* op, std::uint32_t code,
          std::uint32_t result, std::uint32_t errorCode = 0)
      : thread_([&engine, &binding, op, code, result, errorCode, this] {
          size_t answered = 0;
          while (!stop_.load()) {
            if (engine.Count(op) > answered) {
              ++answered;
              skyapi::FileOpRecord record;
              record.Fill(result, errorCode, L"", L"/src", L"/dst");
              desk::ZErozeimpl::OnCloudEvent(&binding, code, skyapi::FileOpRecord::kSize, record.bytes);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~Replier() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class ViewWindow : public dlgtest::Recorder {
 public:
  std::vector<std::wstring> added;
  int done = 0;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CLOUD_ITEM_ADDED) {
      const std::unique_ptr<AddedItemInfo> info = TakeAddedItem(lParam);
      added.push_back(info != nullptr ? info->parentFolder + L"|" + info->baseName + L"|" + info->extension : L"(none)");
    }
    if (msg == WM_CLOUD_COPY_DONE) ++done;
    return dlgtest::Recorder::HandleMessage(msg, wParam, lParam);
  }
};

class CloudFileOperateTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    dlgtest::UseDefaultSkin();
    ASSERT_NE(view.Create(nullptr, L"view", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    skyapi::SyncStatusRecord s = desk::testing::Status(1);
    s.PutU64(skyapi::SyncStatusRecord::kTotalSpace, 1 << 30);
    s.PutU64(skyapi::SyncStatusRecord::kUsedSpace, 1);
    s.PutU64(skyapi::SyncStatusRecord::kFreeSpace, 1 << 29);
    engine->status = s;
  }
  void TearDown() override {
    DestroyWindow(view.GetHWND());
    BindingTest::TearDown();
  }
  void Run(ScriptedCloudOperate& dlg, const std::vector<std::wstring>& sources, const std::wstring& target, int mode) {
    dlg.SetParams(binding.get(), sources, target, view.GetHWND(), mode);
    ASSERT_NE(dlg.Create(nullptr, kProductName, WS_POPUP, 0, 0, 0, 451, 226), nullptr);
    DestroyWindow(dlg.GetHWND());
  }
  ViewWindow view;
};

TEST_F(CloudFileOperateTest, AFileCopiedOntoItselfIsCopiedUnderTheFirstFreeCopyName) {
  engine->Know(At(L"docs"), skyapi::kItemSynced, true);
  engine->Know(At(L"docs/a.txt"));
  engine->Know(At(L"docs/a - 副本.txt"));
  Replier replier(*engine, *binding, "CopyItem", skyapi::CLOUDMSG_COPY_RESULT, 0);
  ScriptedCloudOperate dlg;
  Run(dlg, {At(L"docs/a.txt")}, At(L"docs"), 1);
  EXPECT_TRUE(dlg.asked.empty());
  ASSERT_EQ(engine->Count("CopyItem"), 1u);
  EXPECT_EQ(engine->Last("CopyItem")->b, At(L"docs/a - 副本 (1).txt"));
  EXPECT_EQ(view.added, std::vector<std::wstring>{At(L"docs") + L"|a - 副本 (1)|.txt"});
  EXPECT_EQ(view.done, 1);
  EXPECT_TRUE(dlg.Completed());
  EXPECT_TRUE(binding->IsPending(At(L"docs/a - 副本 (1).txt")));
}

TEST_F(CloudFileOperateTest, AFolderOrAnUnfinishedUploadIsRefusedBeforeAnyCopy) {
  engine->Know(At(L"dir"), skyapi::kItemSynced, true);
  engine->Know(At(L"up.txt"), skyapi::kItemUploading);
  engine->Know(At(L"target"), skyapi::kItemSynced, true);
  ScriptedCloudOperate folder;
  Run(folder, {At(L"dir")}, At(L"target"), 1);
  EXPECT_EQ(folder.messages, std::vector<std::wstring>{L"暂不支持文件夹的云复制功能，如需移动文件夹请使用右键“移动到”。"});
  EXPECT_EQ(engine->Count("SendStat"), 1u);
  ScriptedCloudOperate uploading;
  Run(uploading, {At(L"up.txt")}, At(L"target"), 1);
  EXPECT_EQ(uploading.messages, std::vector<std::wstring>{L"所选文件还没有上传完毕，请稍候。"});
  EXPECT_EQ(engine->Count("CopyItem"), 0u);
}

TEST_F(CloudFileOperateTest, AFailedCopyShowsItsMessageAndLeavesNoPendingTarget) {
  engine->Know(At(L"a.txt"));
  engine->Know(At(L"target"), skyapi::kItemSynced, true);
  Replier replier(*engine, *binding, "CopyItem", skyapi::CLOUDMSG_COPY_RESULT, 10, 31088);
  ScriptedCloudOperate dlg;
  Run(dlg, {At(L"a.txt")}, At(L"target"), 1);
  ASSERT_EQ(dlg.messages.size(), 1u);
  EXPECT_EQ(dlg.messages[0], L"无法复制，错误代码31088。");
  EXPECT_FALSE(binding->IsPending(At(L"target/a.txt")));
  EXPECT_TRUE(view.added.empty());
}

TEST_F(CloudFileOperateTest, AMoveTheEngineRefusesAtOnceSaysWhyAndLeavesNoPendingTarget) {
  // The engine refuses a move into a folder it does not know without ever sending a result.
  struct Case {
    int32_t answer;
    std::vector<std::wstring> messages;
  };
  const Case cases[] = {
      {desk::kFileOpSourceMissing, {L"源或目标不存在"}},
      {desk::kFileOpInUse, {L"文件被占用，无法移动"}},
  };
  for (const Case& c : cases) {
    engine->Know(At(L"a.txt"));
    engine->Know(At(L"target"), skyapi::kItemSynced, true);
    engine->moveAnswer = c.answer;
    ScriptedCloudOperate dlg;
    Run(dlg, {At(L"a.txt")}, At(L"target"), 2);
    EXPECT_EQ(dlg.messages, c.messages) << "answer " << c.answer;
    EXPECT_FALSE(binding->IsPending(At(L"target/a.txt"))) << "answer " << c.answer;
    EXPECT_TRUE(view.added.empty()) << "answer " << c.answer;
  }
}

TEST_F(CloudFileOperateTest, ReplyRecordsReadAsTheUserIsTold) {
  struct Case {
    std::uint32_t status, code;
    const wchar_t* serviceText;
    int kind;
    const wchar_t* text;
  } cases[] = {
      {10, 7, L"", 1, L"无法移动，错误代码7。"},
      {10, 7, L"空间不足", 1, L"无法移动，空间不足， 错误代码7。"},
      {3, 0, L"", 1, L"网络连接失败，请检查您的网络之后再试。"},
  };
  for (const Case& c : cases) {
    skyapi::FileOpRecord record;
    record.Fill(c.status, c.code, L"", L"/a", L"/b");
    const FileOperateResult r = ReadFileOpReply(record.bytes, skyapi::FileOpRecord::kSize, L"移动", c.serviceText);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text1, c.text);
  }
  skyapi::FileOpRecord done;
  done.Fill(0, 0, L"", L"/a", L"/b");
  const FileOperateResult ok = ReadFileOpReply(done.bytes, skyapi::FileOpRecord::kSize, L"复制", L"");
  EXPECT_EQ(ok.kind, 2);
  EXPECT_EQ(ok.text2, L"/a");
  EXPECT_EQ(ok.text3, L"/b");
}

TEST_F(CloudFileOperateTest, AReplacedTargetGoesAsideAndIsRemovedOnlyAfterTheMove) {
  engine->Know(At(L"a.txt"));
  engine->Know(At(L"target"), skyapi::kItemSynced, true);
  engine->Know(At(L"target/a.txt"));
  {
    Replier replier(*engine, *binding, "MoveItem", skyapi::CLOUDMSG_MOVE_RESULT, 0);
    ScriptedCloudOperate dlg;
    Run(dlg, {At(L"a.txt")}, At(L"target"), 2);
    EXPECT_EQ(dlg.asked, std::vector<int>{kOpKindFileExists});
  }
  ASSERT_EQ(engine->Count("RenameFile"), 1u);
  EXPECT_TRUE(EndsWith(engine->Last("RenameFile")->a, L"target/a.txt"));
  EXPECT_TRUE(EndsWith(engine->Last("RenameFile")->b, L"target/a.txt.replaced-1"));
  ASSERT_EQ(engine->Count("RemoveItem"), 1u);
  EXPECT_TRUE(EndsWith(engine->Last("RemoveItem")->a, L"a.txt.replaced-1"));
  EXPECT_EQ(view.added.size(), 1u);

  // A move the service refuses brings the old item back and deletes nothing.
  {
    Replier replier(*engine, *binding, "MoveItem", skyapi::CLOUDMSG_MOVE_RESULT, 10, 5);
    ScriptedCloudOperate dlg;
    Run(dlg, {At(L"a.txt")}, At(L"target"), 2);
  }
  ASSERT_EQ(engine->Count("RenameFile"), 3u);
  EXPECT_TRUE(EndsWith(engine->Last("RenameFile")->a, L"a.txt.replaced-1"));
  EXPECT_TRUE(EndsWith(engine->Last("RenameFile")->b, L"target/a.txt"));
  EXPECT_EQ(engine->Count("RemoveItem"), 1u);
}

TEST_F(CloudFileOperateTest, MovesIntoThemselvesAskAndNeverOfferANewName) {
  engine->Know(At(L"dir"), skyapi::kItemSynced, true);
  engine->Know(At(L"dir/sub"), skyapi::kItemSynced, true);
  ScriptedCloudOperate dlg;
  dlg.answer = kAnswerRename;  // not an answer a move takes
  Run(dlg, {At(L"dir")}, At(L"dir/sub"), 2);
  EXPECT_EQ(dlg.asked, std::vector<int>{kOpKindTargetInsideSource});
  EXPECT_EQ(engine->Count("MoveItem"), 0u);
}

}  // namespace
