/*
 * Opens the upgrade and conflict prompt against a scripted engine and drives it with clicks. A
 * test fills an info record, opens the window in ask or wait mode, reads the texts and buttons,
 * and then checks the answer the caller would act on and the dialog result. In wait mode a click
 * asks the engine for new figures and registers a watcher; the window acts on them after they are
 * delivered and the messages are pumped. The opener of the upgrade page is shared by all prompts,
 * so the fixture resets it after each test.
 */
#include "netdisk/file_operate_prompt_ex.h"

#include <gtest/gtest.h>

#include <memory>

#include "dialogs_test_support.h"
#include "foundation/text_format.h"
#include "netdisk/file_operate_prompts.h"
#include "netdisk_test_support.h"

namespace {

using dlgtest::Click;
using netdisk_testing::ScriptedEngine;

// The default size of 5000 is above both the free space of 4096 and the file limit of 2048 that
// the fixture sets. A single of 1 means the request has one item, which changes the second
// button's text and hides the apply-to-all box.
FileOperatePromptInfo Info(int kind, int single = 1, std::int64_t size = 5000) {
  FileOperatePromptInfo info;
  info.type = 1;
  info.kind = kind;
  info.source = L"/home/u/videos/a-very-long-film-name.mkv";
  info.target = L"/home/u/Cloud/films";
  info.single = single;
  info.size = size;
  return info;
}

class PromptExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    engine.freeSpace = 4096;
    engine.limit = 2048;
  }
  // The opener set by a test captures that test's local counter by reference, so it must not
  // survive the test.
  void TearDown() override { SetUpgradePageOpener(nullptr); }
  // SetInfo has to come before Create, since the controls are filled from the info and the
  // engine's figures.
  std::unique_ptr<CFileOperatePromptEx> Open(int mode, const FileOperatePromptInfo& info) {
    auto prompt = std::make_unique<CFileOperatePromptEx>();
    prompt->SetInfo(&engine, mode, info);
    EXPECT_NE(prompt->Create(nullptr, kProductName, WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    dlgtest::Show(*prompt);
    return prompt;
  }
  static std::wstring Text(CFileOperatePromptEx& p, int id) {
    CUIControl* c = p.GetControl(id);
    return c != nullptr ? std::wstring(c->GetText().GetData()) : L"<none>";
  }
  static bool Shown(CFileOperatePromptEx& p, int id) {
    CUIControl* c = p.GetControl(id);
    return c != nullptr && c->IsVisible();
  }
  ScriptedEngine engine;
};

TEST_F(PromptExTest, TheSpaceOfferNamesTheFreeSpaceAndUpgradesOnlyThroughTheApplicationsPage) {
  auto offer = Open(CFileOperatePromptEx::kAskMode, Info(kOpKindCloudTooSmall));
  EXPECT_EQ(Text(*offer, CFileOperatePromptEx::kLine2),
            L"文件大小超过您目前云盘可用空间 " + std::wstring(FormatFileSize(4096).GetString()) + L"，无法上传。");
  EXPECT_EQ(Text(*offer, CFileOperatePromptEx::kFirst), L"立即升级");
  EXPECT_FALSE(offer->GetControl(CFileOperatePromptEx::kFirst)->IsEnabled());  // no page to open yet
  DestroyWindow(offer->GetHWND());

  int opened = 0;
  SetUpgradePageOpener([&] { ++opened; });
  // A new window is opened because the first was built while no opener was set, and its button is
  // disabled.
  auto upgrade = Open(CFileOperatePromptEx::kAskMode, Info(kOpKindCloudTooSmall));
  EXPECT_TRUE(upgrade->GetControl(CFileOperatePromptEx::kFirst)->IsEnabled());
  Click(*upgrade, CFileOperatePromptEx::kFirst);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(upgrade->GetAnswer(), kAnswerGoOn);
  EXPECT_EQ(upgrade->GetResult(), IDOK);
  DestroyWindow(upgrade->GetHWND());
}

TEST_F(PromptExTest, TheSingleFileLimitIsNamedTwiceAndTheButtonFollowsTheRequestSize) {
  auto single = Open(CFileOperatePromptEx::kAskMode, Info(kOpKindFileTooLarge, 1));
  const std::wstring limit = FormatFileSize(2048).GetString();
  EXPECT_EQ(Text(*single, CFileOperatePromptEx::kLine2),
            L"抱歉，Vexa云盘允许上传的最大单文件为 " + limit + L" ，您上传的文件大小超过 " + limit + L" ，无法上传。");
  // The file name has 25 characters, but the line may grow by no more than 12 over its fixed text,
  // so the name must be shortened.
  EXPECT_LE(Text(*single, CFileOperatePromptEx::kLine1).size(), std::wstring(L"文件\"\"过大，无法上传").size() + 12);
  EXPECT_FALSE(Shown(*single, CFileOperatePromptEx::kFirst));
  EXPECT_EQ(Text(*single, CFileOperatePromptEx::kSecond), L"确定");
  // The only button left says OK, yet it means that the file is not uploaded: the answer is skip
  // and the result is IDCANCEL.
  Click(*single, CFileOperatePromptEx::kSecond);
  EXPECT_EQ(single->GetAnswer(), kAnswerSkip);
  EXPECT_EQ(single->GetResult(), IDCANCEL);
  DestroyWindow(single->GetHWND());

  // With several items the same button offers to ignore this one and carry on. Wait mode has its
  // own wording and title.
  auto several = Open(CFileOperatePromptEx::kAskMode, Info(kOpKindFileTooLarge, 0));
  EXPECT_EQ(Text(*several, CFileOperatePromptEx::kSecond), L"忽略继续");
  DestroyWindow(several->GetHWND());
  auto waiting = Open(CFileOperatePromptEx::kWaitMode, Info(kOpKindFileTooLarge, 0));
  EXPECT_EQ(Text(*waiting, CFileOperatePromptEx::kSecond), L"忽略文件");
  EXPECT_EQ(Text(*waiting, CComSkinDialog::kFrameTitle), L"升级帐号");
  DestroyWindow(waiting->GetHWND());
}

TEST_F(PromptExTest, TheWaitEndsOnlyWhenTheNewFiguresLeaveMoreRoomThanTheRequest) {
  // The request is exactly as large as the free space, to test the border of the comparison.
  auto wait = Open(CFileOperatePromptEx::kWaitMode, Info(kOpKindCloudTooSmall, 1, 4096));
  Click(*wait, CFileOperatePromptEx::kFirst);
  EXPECT_EQ(engine.refreshes, 1);
  EXPECT_NE(engine.watcher, nullptr);
  engine.DeliverFigures();  // 4096 free: equal is not enough
  Pump();
  // The watcher is dropped after each delivery, whether or not the room is enough, so the next
  // click has to register it again.
  EXPECT_EQ(engine.watcher, nullptr);
  EXPECT_EQ(Text(*wait, CFileOperatePromptEx::kLine3), L"空间不足。");
  EXPECT_TRUE(IsWindow(wait->GetHWND()));

  Click(*wait, CFileOperatePromptEx::kFirst);
  // 1 << 20 is 1048576, well above the 4096 asked for, so this time the window ends with go on.
  engine.freeSpace = 1 << 20;
  engine.DeliverFigures();
  Pump();
  EXPECT_EQ(wait->GetAnswer(), kAnswerGoOn);
  EXPECT_EQ(wait->GetResult(), IDOK);
  DestroyWindow(wait->GetHWND());
}

TEST_F(PromptExTest, AWaitClosedDuringARefreshStopsWatching) {
  auto wait = Open(CFileOperatePromptEx::kWaitMode, Info(kOpKindCloudTooSmall));
  Click(*wait, CFileOperatePromptEx::kFirst);
  ASSERT_NE(engine.watcher, nullptr);
  // Closing in the middle of a refresh has to take the watcher back; figures delivered later would
  // otherwise go to a window that is gone.
  Click(*wait, CComSkinDialog::kFrameClose);
  EXPECT_EQ(engine.watcher, nullptr);
  EXPECT_EQ(wait->GetAnswer(), kAnswerSkip);
  DestroyWindow(wait->GetHWND());
}

TEST_F(PromptExTest, ConflictsShowTheCallersMessageOnlyWhereItMayStand) {
  // The first two kinds replace the caller's message with their own text, and the others show it.
  // The first button needs both a kind that has such a choice and showFirst: a folder clash offers
  // to merge, while a file clash with showFirst 0 hides the button. Types that differ offer
  // nothing even with showFirst 1.
  struct Case {
    int kind;
    int single;
    int showFirst;
    const wchar_t* message;
    const wchar_t* first;  // L"" hidden
    const wchar_t* second;
  } cases[] = {
      {kOpKindFileIntoItsParent, 1, 1, L"目标和源相同，不能操作", L"", L"取消"},
      {kOpKindSourceMissing, 0, 1, L"找不到该项目", L"", L"跳过"},
      {kOpKindTargetInsideSource, 1, 1, L"自己的话", L"", L"取消"},
      {kOpKindFolderExists, 0, 1, L"自己的话", L"合并", L"跳过"},
      {kOpKindFileExists, 0, 0, L"自己的话", L"", L"不替换"},
      {kOpKindTypesDiffer, 1, 1, L"自己的话", L"", L"取消"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    FileOperatePromptInfo info = Info(c.kind, c.single);
    info.message = L"自己的话";
    info.showFirstButton = c.showFirst;
    auto prompt = Open(CFileOperatePromptEx::kAskMode, info);
    EXPECT_EQ(Text(*prompt, CFileOperatePromptEx::kLine3), c.message);
    EXPECT_EQ(Shown(*prompt, CFileOperatePromptEx::kFirst), std::wstring(c.first) != L"");
    if (*c.first) EXPECT_EQ(Text(*prompt, CFileOperatePromptEx::kFirst), c.first);
    EXPECT_EQ(Text(*prompt, CFileOperatePromptEx::kSecond), c.second);
    // The box only makes sense when further items may follow.
    EXPECT_EQ(Shown(*prompt, CFileOperatePromptEx::kApplyToAll), c.single == 0);
    DestroyWindow(prompt->GetHWND());
  }
  auto merge = Open(CFileOperatePromptEx::kAskMode, Info(kOpKindFolderExists, 0));
  EXPECT_EQ(Text(*merge, CFileOperatePromptEx::kLine5), L"路径：/home/u/Cloud/films");
  Click(*merge, CFileOperatePromptEx::kFirst);
  EXPECT_EQ(merge->GetAnswer(), kAnswerMerge);
  DestroyWindow(merge->GetHWND());
}

}  // namespace
