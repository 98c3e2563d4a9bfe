// The move and copy dialog's group side: the copy results and the name-clash questions of a
// group import (the safe-box moves are driven by the file page's tests).
#include <gtest/gtest.h>

#include "dialogs_test_support.h"
#include "groups/group_manager.h"
#include "safebox/dump_file_operate.h"
#include "safebox_view_support.h"

namespace {

using safebox_view_test::PumpUntil;
using skydesk::CDumpFileOperate;

// Answers the clash prompt from a script and records what it was shown.
class ScriptedPrompt : public IFileOperatePrompt {
 public:
  int Run(HWND, const FileOperatePromptTexts& texts, bool& checked) override {
    shown.push_back(texts);
    checked = tick;
    return answer;
  }
  std::vector<FileOperatePromptTexts> shown;
  int answer = 0;
  bool tick = false;
};

class DumpDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { dlgtest::UseDefaultSkin(); }
  // A modeless dialog of the type, as the group file list runs types 1 and 2.
  std::unique_ptr<CDumpFileOperate> Open(int type, std::vector<std::wstring> items = {L"/a"}) {
    auto dialog = std::make_unique<CDumpFileOperate>(nullptr, manager);
    dialog->SetOperateType(type);
    dialog->SetItems(items);
    dialog->SetPrompt(&prompt);
    EXPECT_NE(dialog->Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    return dialog;
  }
  skydesk::CCloudSafeBoxMgr manager;
  ScriptedPrompt prompt;
};

TEST_F(DumpDialogTest, GroupCopyResultsBecomeTheOutcome) {
  const struct {
    int type, copied, failed;
    const wchar_t* text;
    bool warning;
  } cases[] = {
      {CDumpFileOperate::kToPan, 2, 0, L"收藏成功。\r\n\r\n温馨提示：如果文件较多，请耐心等待刷新", false},
      {CDumpFileOperate::kToGroup, 1, 2, L"导入成功 1 项，其余失败。\r\n原因：。", true},
      {CDumpFileOperate::kToGroup, 0, 3, L"导入失败 3 项。\r\n原因：。", true},
  };
  for (const auto& c : cases) {
    auto dialog = Open(c.type);
    skydesk::GroupDumpResult result{c.copied, c.failed, 0, L""};
    SendMessageW(dialog->GetHWND(), skydesk::WM_GROUP_DUMP_TO_GROUP_DONE, 0, reinterpret_cast<LPARAM>(&result));
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsEnded(); }));
    EXPECT_EQ(dialog->StatusText(), c.text);
    EXPECT_EQ(dialog->IsFailed(), c.warning);
    // "查看" only for type 1, enabled at the end.
    EXPECT_EQ(dialog->GetControl(CDumpFileOperate::kView) != nullptr, c.type == CDumpFileOperate::kToPan);
    DestroyWindow(dialog->GetHWND());
  }
  // Nothing copied and nothing failed: the dialog closes at once.
  auto dialog = Open(CDumpFileOperate::kToPan);
  const HWND hwnd = dialog->GetHWND();
  skydesk::GroupDumpResult none{};
  SendMessageW(hwnd, skydesk::WM_GROUP_DUMP_TO_PAN_DONE, 0, reinterpret_cast<LPARAM>(&none));
  EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd));
  EXPECT_EQ(dialog->GetResult(), IDOK);
}

TEST_F(DumpDialogTest, ClashQuestionsOfferApplyToAllOnlyForSeveralItemsAndRememberIt) {
  skydesk::GroupDumpItem file{.path = L"/docs/a.txt"};
  // One item: no apply-to-all; a folder of reason 0 merges or takes a new name.
  auto single = Open(CDumpFileOperate::kToGroup, {L"/docs"});
  prompt.answer = 1;
  EXPECT_EQ(single->OnNameClash(0, file, L"/", 1), 3);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_FALSE(prompt.shown[0].showApplyToAll);
  EXPECT_EQ(prompt.shown[0].message, L"发现同名文件夹，是否要进行合并？");
  EXPECT_EQ(prompt.shown[0].secondChoice, L"重命名");
  prompt.answer = 2;  // closed
  EXPECT_EQ(single->OnNameClash(0, file, L"/", 0), 4);
  EXPECT_EQ(single->OnNameClash(7, file, L"/", 0), 4);
  DestroyWindow(single->GetHWND());

  // Several items: a ticked answer serves every later clash of the same reason.
  auto several = Open(CDumpFileOperate::kToGroup, {L"/a", L"/b"});
  prompt.shown.clear();
  prompt.answer = 0;
  prompt.tick = true;
  EXPECT_EQ(several->OnNameClash(0, file, L"/", 0), 2);
  EXPECT_TRUE(prompt.shown[0].showApplyToAll);
  EXPECT_EQ(prompt.shown[0].item, L"a.txt");
  EXPECT_EQ(several->OnNameClash(0, file, L"/", 0), 2);
  EXPECT_EQ(prompt.shown.size(), 1u);
  // Reason 1 is asked apart: rename or skip.
  prompt.answer = 1;
  EXPECT_EQ(several->OnNameClash(1, file, L"/", 0), 1);
  EXPECT_EQ(prompt.shown.back().message, L"发现同名文件，您是否要重名吗？");
  DestroyWindow(several->GetHWND());
}

}  // namespace
