// The move and copy dialog's group side: the copy results and the name-clash questions of a
// group import (the safe-box moves are driven by the file page's tests).
#include <gtest/gtest.h>

#include <functional>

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
    if (meanwhile) meanwhile();  // while the question stands
    checked = tick;
    return answer;
  }
  void CloseShown() override { ++closes; }
  std::vector<FileOperatePromptTexts> shown;
  int answer = 0;
  bool tick = false;
  std::function<void()> meanwhile;
  int closes = 0;  // the window ended the question
};

// The starter of a group copy: counts the dialog's close messages it was posted.
class MessageSink {
 public:
  MessageSink() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"dump_dialog_test_sink";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  ~MessageSink() { DestroyWindow(hwnd); }
  // The close messages waiting in the queue, taken.
  int Closes() {
    int n = 0;
    MSG msg{};
    while (PeekMessageW(&msg, hwnd, skydesk::WM_DUMP_DIALOG_CLOSED, skydesk::WM_DUMP_DIALOG_CLOSED, PM_REMOVE)) ++n;
    return n;
  }
  HWND hwnd = nullptr;
};

class DumpDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { dlgtest::UseDefaultSkin(); }
  // A modeless dialog of the type, as the group file list runs types 1 and 2.
  std::unique_ptr<CDumpFileOperate> Open(int type, std::vector<std::wstring> items = {L"/a"}) {
    auto dialog = std::make_unique<CDumpFileOperate>(nullptr, manager, &host);
    dialog->SetOperateType(type);
    dialog->SetItems(items);
    dialog->SetPrompt(&prompt);
    EXPECT_NE(dialog->Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    dlgtest::Show(*dialog);
    return dialog;
  }
  skydesk::CCloudSafeBoxMgr manager;
  safebox_view_test::ScriptedHost host;  // its mirror root is /mirror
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
    const skydesk::GroupDumpResult result{c.copied, c.failed, 0, L""};
    // Numbers the groups window did not lend, made up or the address of the real result, end
    // nothing.
    for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&result)})
      SendMessageW(dialog->GetHWND(), skydesk::WM_GROUP_DUMP_TO_GROUP_DONE, 0, forged);
    EXPECT_EQ(dialog->StatusText(), CDumpFileOperate::WorkingText(c.type));
    EXPECT_FALSE(dialog->IsFailed());
    SendMessageW(dialog->GetHWND(), skydesk::WM_GROUP_DUMP_TO_GROUP_DONE, 0,
                 static_cast<LPARAM>(HandedForSend<skydesk::GroupDumpResult>(result).Number()));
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
  SendMessageW(hwnd, skydesk::WM_GROUP_DUMP_TO_PAN_DONE, 0,
               static_cast<LPARAM>(HandedForSend<skydesk::GroupDumpResult>(skydesk::GroupDumpResult{}).Number()));
  EXPECT_TRUE(dlgtest::PumpUntilGone(hwnd));
  EXPECT_EQ(dialog->GetResult(), IDOK);
}

// Each dialog takes the results of its own operation only: a group copy's dialog stands
// through a safe-box move that failed meanwhile (its "确定" would have dropped the copy's
// folders still to go), and a safe-box move's dialog through a group copy that failed meanwhile.
TEST_F(DumpDialogTest, ADialogTakesOnlyTheResultsOfItsOwnOperation) {
  auto groupResult = [](UINT message, skydesk::GroupDumpResult result) {
    return [message, result](HWND dialog) {
      SendMessageW(dialog, message, 0, static_cast<LPARAM>(HandedForSend<skydesk::GroupDumpResult>(result).Number()));
    };
  };
  // The safe-box manager hands each of its windows a copy of the move's target (none for a move in).
  auto movedOut = [](int code) {
    return [code](HWND dialog) {
      const auto number = PostedRecords<std::wstring>::Hand(std::make_unique<std::wstring>(L"/out"));
      SendMessageW(dialog, skydesk::WM_SAFEBOX_TRANSPORT_RESULT, static_cast<WPARAM>(code), static_cast<LPARAM>(number));
      EXPECT_EQ(PostedRecords<std::wstring>::Take(number), nullptr) << "the dialog takes its copy either way";
    };
  };
  auto movedIn = [](int code) {
    return [code](HWND dialog) { SendMessageW(dialog, skydesk::WM_SAFEBOX_TRANSPORT_RESULT, static_cast<WPARAM>(code), 0); };
  };
  const skydesk::GroupDumpResult copied{2, 0, 0, L""}, failed{0, 2, 10108, L""};
  const struct {
    int type;
    std::function<void(HWND)> other, own;
    const wchar_t* text;
  } cases[] = {
      {CDumpFileOperate::kToPan, movedIn(3401), groupResult(skydesk::WM_GROUP_DUMP_TO_PAN_DONE, copied),
       L"收藏成功。\r\n\r\n温馨提示：如果文件较多，请耐心等待刷新"},
      {CDumpFileOperate::kToGroup, movedOut(3401), groupResult(skydesk::WM_GROUP_DUMP_TO_GROUP_DONE, copied),
       L"导入成功。\r\n\r\n温馨提示：如果文件较多，请耐心等待刷新"},
      {CDumpFileOperate::kIntoSafeBox, groupResult(skydesk::WM_GROUP_DUMP_TO_PAN_DONE, failed), movedIn(0), L"移动已完成"},
      {CDumpFileOperate::kOutOfSafeBox, groupResult(skydesk::WM_GROUP_DUMP_TO_GROUP_DONE, failed), movedOut(0),
       L"移动已完成\r\n温馨提示：如果文件较多，请耐心等待刷新"},
  };
  for (const auto& c : cases) {
    auto dialog = Open(c.type);
    c.other(dialog->GetHWND());
    EXPECT_EQ(dialog->StatusText(), CDumpFileOperate::WorkingText(c.type)) << c.type;
    EXPECT_FALSE(dialog->IsFailed()) << c.type;
    c.own(dialog->GetHWND());
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsEnded(); })) << c.type;
    EXPECT_EQ(dialog->StatusText(), c.text) << c.type;
    EXPECT_FALSE(dialog->IsFailed()) << c.type;
    DestroyWindow(dialog->GetHWND());
  }
}

// A group copy's dialog hears both managers: the groups' results below WM_USER + 312 stay
// their sender's, but the safe box's upload listing there is the safe box's, and the dialog
// takes the copy it was handed.
TEST_F(DumpDialogTest, ADialogThatHearsTheGroupsTakesTheSafeBoxUploadListing) {
  skydesk::CCloudCmdGroup groups;
  CDumpFileOperate dialog(nullptr, manager, &host, &groups);
  dialog.SetOperateType(CDumpFileOperate::kToGroup);
  dialog.SetItems({L"/a"});
  dialog.SetPrompt(&prompt);
  ASSERT_NE(dialog.Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
  const auto number = PostedRecords<std::wstring>::Hand(std::make_unique<std::wstring>(L"/docs"));
  SendMessageW(dialog.GetHWND(), skydesk::WM_SAFEBOX_UPLOAD_LISTED, 0, static_cast<LPARAM>(number));
  EXPECT_EQ(PostedRecords<std::wstring>::Take(number), nullptr) << "left to nobody";
  DestroyWindow(dialog.GetHWND());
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
  // A folder's own name and the folder that holds it in the mirror (not the folder itself).
  EXPECT_EQ(single->OnNameClash(0, {.path = L"/save/docs/"}, L"/", 1), 3);
  EXPECT_EQ(prompt.shown[1].item, L"docs");
  EXPECT_EQ(prompt.shown[1].detail, L"/mirror/save");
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
  EXPECT_EQ(prompt.shown[0].detail, L"/mirror/docs");
  EXPECT_EQ(several->OnNameClash(0, file, L"/", 0), 2);
  EXPECT_EQ(prompt.shown.size(), 1u);
  // Reason 1 is asked apart: rename or skip.
  prompt.answer = 1;
  EXPECT_EQ(several->OnNameClash(1, file, L"/", 0), 1);
  EXPECT_EQ(prompt.shown.back().message, L"发现同名文件，您是否要重名吗？");
  DestroyWindow(several->GetHWND());
}

// A group import asks about names of the user's space and of the group, none of the safe
// box: the box locking while such a question stands leaves it to the person, and the import
// goes on by the answer with its window working.
TEST_F(DumpDialogTest, ASafeBoxLockLeavesAGroupImportsQuestionStanding) {
  auto dialog = Open(CDumpFileOperate::kToGroup, {L"/docs"});
  prompt.meanwhile = [&] {
    manager.Lock();  // heard by every window of the box's manager
    EXPECT_TRUE(PumpUntil(safebox_view_test::SafeBoxMessagesHandled));  // the lock's notice has run
  };
  prompt.answer = 0;  // "合并"
  EXPECT_EQ(dialog->OnNameClash(0, {.path = L"/docs/"}, L"/", 1), 2);
  EXPECT_EQ(prompt.closes, 0) << "the lock ended a question about the group";
  ASSERT_TRUE(IsWindow(dialog->GetHWND()));
  EXPECT_TRUE(IsWindowVisible(dialog->GetHWND()));
  EXPECT_EQ(dialog->StatusText(), CDumpFileOperate::WorkingText(CDumpFileOperate::kToGroup));
  DestroyWindow(dialog->GetHWND());
}

// "查看" exists for the collect (type 1) and the move out of the box (type 4) and is enabled
// only at the end; it shows the target folder and closes the dialog (a collect as a cancel,
// which tells its starter); a cancel tells the starter of a group copy only.
TEST_F(DumpDialogTest, ViewShowsTheTargetFolderAndOnlyGroupCopiesTellTheirStarterOfTheClose) {
  MessageSink starter;
  const struct {
    int type;
    bool view;
    int viewResult;
  } cases[] = {{CDumpFileOperate::kToPan, true, IDCANCEL},
               {CDumpFileOperate::kToGroup, false, 0},
               {CDumpFileOperate::kIntoSafeBox, false, 0},
               {CDumpFileOperate::kOutOfSafeBox, true, IDOK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const bool groupCopy = c.type == CDumpFileOperate::kToPan || c.type == CDumpFileOperate::kToGroup;
    // Cancelled while working: only a group copy's starter hears of it.
    auto cancelled = Open(c.type);
    cancelled->SetNotifyWindow(starter.hwnd);
    dlgtest::Click(*cancelled, CDumpFileOperate::kClose);
    EXPECT_EQ(cancelled->GetResult(), IDCANCEL);
    EXPECT_EQ(starter.Closes(), groupCopy ? 1 : 0);
    if (cancelled->GetHWND() != nullptr) DestroyWindow(cancelled->GetHWND());

    auto dialog = Open(c.type);
    dialog->SetNotifyWindow(starter.hwnd);
    dialog->SetTargetFolder(L"/mirror/save");
    CUIControl* view = dialog->GetControl(CDumpFileOperate::kView);
    ASSERT_EQ(view != nullptr, c.view);
    if (!c.view) {
      DestroyWindow(dialog->GetHWND());
      continue;
    }
    EXPECT_FALSE(view->IsEnabled());
    // Numbers the manager did not hand out, made up or the address of a real path, end nothing.
    const std::wstring real = L"/mirror/save";
    for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(&real)})
      SendMessageW(dialog->GetHWND(), skydesk::WM_SAFEBOX_TRANSPORT_RESULT, skydesk::SAFEBOX_ERR_KEY_INVALID, forged);
    EXPECT_FALSE(dialog->IsFailed());
    EXPECT_EQ(dialog->StatusText(), CDumpFileOperate::WorkingText(c.type));
    // Ended by its own operation's result.
    if (groupCopy)
      SendMessageW(dialog->GetHWND(), skydesk::WM_GROUP_DUMP_TO_PAN_DONE, 0,
                   static_cast<LPARAM>(
                       HandedForSend<skydesk::GroupDumpResult>(skydesk::GroupDumpResult{1, 0, 0, L""}).Number()));
    else
      SendMessageW(dialog->GetHWND(), skydesk::WM_SAFEBOX_TRANSPORT_RESULT, 0,
                   static_cast<LPARAM>(PostedRecords<std::wstring>::Hand(std::make_unique<std::wstring>())));
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsEnded(); }));
    EXPECT_TRUE(view->IsEnabled());
    host.shownFolders.clear();
    dlgtest::Click(*dialog, CDumpFileOperate::kView);
    EXPECT_EQ(dialog->GetResult(), c.viewResult);
    EXPECT_EQ(host.shownFolders, (std::vector<std::wstring>{L"/mirror/save"}));
    EXPECT_EQ(starter.Closes(), groupCopy ? 1 : 0);
    if (dialog->GetHWND() != nullptr) DestroyWindow(dialog->GetHWND());
  }
}

TEST_F(DumpDialogTest, TitlesAndWorkingTextsFollowTheOperation) {
  const struct {
    int type;
    const wchar_t *title, *working;
  } cases[] = {{CDumpFileOperate::kToPan, L"收藏文件 - Vexa云盘", L"正在收藏到我的云盘..."},
               {CDumpFileOperate::kToGroup, L"导入文件到群 - Vexa云盘", L"正在导入到群..."},
               {CDumpFileOperate::kIntoSafeBox, L"移动文件 - 文件保险箱", L"正在移动到文件保险箱..."},
               {CDumpFileOperate::kOutOfSafeBox, L"移动文件 - 文件保险箱", L"正在移动到我的云盘..."}};
  for (const auto& c : cases) {
    auto dialog = Open(c.type);
    EXPECT_EQ(std::wstring(dialog->GetControl(CDumpFileOperate::kFrameTitle)->GetText().GetData()), c.title);
    EXPECT_EQ(std::wstring(dialog->GetControl(CDumpFileOperate::kStatus)->GetText().GetData()), c.working);
    EXPECT_EQ(std::wstring(dialog->GetControl(CDumpFileOperate::kClose)->GetText().GetData()), L"取消");
    RECT rect{};
    GetWindowRect(dialog->GetHWND(), &rect);
    EXPECT_EQ(rect.right - rect.left, 400);
    EXPECT_EQ(rect.bottom - rect.top, 180);
    DestroyWindow(dialog->GetHWND());
  }
}

}  // namespace
