/*
 * Checks the prompts for failed, clashing and freely worded file operations in two layers. The
 * first tests cover the plain functions that turn a subject into a message, button texts and a
 * shortened location, without any window. The later ones open real windows with the default skin,
 * send keys or clicks, and read back the answer. Enter takes the main choice only where one is
 * offered, and Escape gives the stop or cancel answer. Answering does not destroy a window, so the
 * tests do that themselves.
 */
#include "netdisk/file_operate_prompts.h"

#include <gtest/gtest.h>

#include <memory>

#include "dialogs_test_support.h"
#include "netdisk_test_support.h"

namespace {

using dlgtest::Click;

// Source and target have the same file name but different folders, so a text built from the wrong
// one shows in the location.
PromptSubject Subject(int kind, int type = 1, int count = 1, bool folder = false, bool group = false) {
  PromptSubject s;
  s.source = L"/home/u/docs/report.docx";
  s.target = L"/home/u/Cloud/report.docx";
  s.kind = kind;
  s.type = type;
  s.itemCount = count;
  s.targetIsFolder = folder;
  s.targetInGroup = group;
  return s;
}

TEST(FileOperatePromptTexts, TheFailurePromptSpeaksOfItsKind) {
  // An empty primary text means that no main button is offered. Apply-to-all needs more than one
  // item, but a folder that meets a file of its name never offers it: there a count of 5 only
  // turns the second button from OK into ignore.
  struct Case {
    PromptSubject subject;
    const wchar_t* message;
    const wchar_t* primary;
    const wchar_t* secondary;
    bool applyToAll;
  } cases[] = {
      {Subject(kOpKindPathTooLong), L"操作失败，文件路径过长", L"", L"跳过", false},
      {Subject(kOpKindTargetInsideSource, 1, 3), L"操作失败，目标文件是源文件的子目录", L"", L"跳过", true},
      {Subject(kOpKindSourceMissing), L"操作失败，源文件不存在", L"", L"跳过", false},
      {Subject(kOpKindNoAccess), L"操作失败，该文件无权操作或者正在被占用，请稍候再试", L"", L"跳过", false},
      {Subject(kOpKindNoAccess, 1, 1, false, true), L"操作失败，无法访问文件，可能无权操作该文件", L"", L"跳过", false},
      {Subject(kOpKindFolderExists, 1, 2, true), L"目标文件夹已经存在, 是否合并？", L"合并", L"忽略", true},
      {Subject(kOpKindFolderExists, 1, 1, false), L"指定的文件夹与云盘里的文件重名，请重新指定文件夹名称。", L"", L"确定",
       false},
      {Subject(kOpKindFolderExists, 1, 5, false), L"指定的文件夹与云盘里的文件重名，请重新指定文件夹名称。", L"", L"忽略",
       false},
      {Subject(kOpKindFailed), L"添加文件失败", L"", L"跳过", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject.kind);
    const PromptDescription d = DescribeFailurePrompt(c.subject);
    EXPECT_EQ(d.message, c.message);
    EXPECT_EQ(d.primaryText, c.primary);
    EXPECT_EQ(d.secondaryText, c.secondary);
    EXPECT_EQ(d.showApplyToAll, c.applyToAll);
    EXPECT_EQ(d.name, L"report.docx");
    // The folder of the source, not of the target, with the file name cut off because it has its
    // own line.
    EXPECT_EQ(d.location, L"位置: /home/u/docs");
  }
}

TEST(FileOperatePromptTexts, TheExistPromptOffersReplacingOnlyOverAFile) {
  // The type picks the verb in the message: 1 speaks of copying, 2 of moving. If the target is a
  // folder, the main button disappears, since a file cannot replace it. The system-file question
  // uses the same two buttons for going on or cancelling.
  struct Case {
    PromptSubject subject;
    const wchar_t* message;
    const wchar_t* primary;
    const wchar_t* secondary;
  } cases[] = {
      {Subject(kOpKindFileExists, 1), L"发现同名文件，您要使用正在复制的文件替换它吗？", L"替换", L"不替换"},
      {Subject(kOpKindFileExists, 2), L"发现同名文件，您要使用正在移动的文件替换它吗？", L"替换", L"不替换"},
      {Subject(kOpKindFileExists, 1, 1, true), L"指定的文件与云盘里的文件夹重名，请重新指定文件名称。", L"", L"确定"},
      {Subject(kOpKindFileExists, 1, 3, true), L"指定的文件与云盘里的文件夹重名，请重新指定文件名称。", L"", L"忽略"},
      {Subject(kOpKindSystemFile, 1), L"您上传的文件中包含计算机系统文件。确定还要继续上传？", L"确定", L"取消"},
  };
  for (const Case& c : cases) {
    const PromptDescription d = DescribeExistPrompt(c.subject);
    EXPECT_EQ(d.message, c.message);
    EXPECT_EQ(d.primaryText, c.primary);
    EXPECT_EQ(d.secondaryText, c.secondary);
  }
}

TEST(FileOperatePromptTexts, LongLocationsKeepTheirLastFolder) {
  // 8 + 200 + 12 makes 220 characters. The shortened form fills the allowed length exactly, dots
  // included, and its last 12 characters are the whole last folder.
  const std::wstring deep = L"/home/u/" + std::wstring(200, L'd') + L"/last-folder";
  const std::wstring shown = CompactPath(deep, kPromptPathChars);
  EXPECT_EQ(shown.size(), kPromptPathChars);
  EXPECT_EQ(shown.substr(shown.size() - 12), L"/last-folder");
  EXPECT_NE(shown.find(L"..."), std::wstring::npos);
  EXPECT_EQ(CompactPath(L"/short", kPromptPathChars), L"/short");
}

TEST(FileOperatePromptTexts, AFolderOfTheSourcesNameInTheTargetIsFoundOnDisk) {
  const std::string base = netdisk_testing::MakeTempDir(netdisk_testing::TempBase());
  // Only the folder in the mirror is created. The source never exists, so the result must come
  // from looking for the source's name inside the target.
  std::filesystem::create_directories(base + "/mirror/photos");
  const PromptSubject s = MakePromptSubject(nullptr, netdisk_testing::W(base + "/outside/photos"),
                                            netdisk_testing::W(base + "/mirror"), 1, kOpKindFolderExists, 2);
  EXPECT_TRUE(s.targetIsFolder);
  // Neither photos.txt nor anything below it is on disk, so the subject must not claim a folder
  // there.
  const PromptSubject file = MakePromptSubject(nullptr, netdisk_testing::W(base + "/outside/photos"),
                                               netdisk_testing::W(base + "/mirror/photos.txt"), 1, kOpKindFileExists, 2);
  EXPECT_FALSE(file.targetIsFolder);
  std::filesystem::remove_all(base);
}

// SetInfo comes first because it can refuse a subject that the prompt is not made for, and because
// Create builds the controls from it.
template <class Prompt>
std::unique_ptr<Prompt> Open(const PromptSubject& subject) {
  auto prompt = std::make_unique<Prompt>();
  EXPECT_TRUE(prompt->SetInfo(subject));
  EXPECT_NE(prompt->Create(nullptr, kProductName, WS_POPUP, 0, 100, 100, 10, 10), nullptr);
  dlgtest::Show(*prompt);
  return prompt;
}

// Sent, not posted: the window has handled the key when this returns, so the answer can be read on
// the next line without pumping.
void Key(CSkinDialog& dlg, WPARAM key) { SendMessageW(dlg.GetHWND(), WM_KEYDOWN, key, 0); }

// A control that does not exist counts as not visible, so this cannot tell the two apart.
bool Visible(CSkinDialog& dlg, int id) {
  CUIControl* c = dlg.GetControl(id);
  return c != nullptr && c->IsVisible();
}

TEST(FileOperatePromptWindows, TheFailurePromptMergesSkipsOrStops) {
  dlgtest::UseDefaultSkin();
  auto single = Open<CFileOperatePrompt>(Subject(kOpKindSourceMissing));
  EXPECT_FALSE(Visible(*single, CFileOperatePrompt::kApplyToAll));
  EXPECT_FALSE(Visible(*single, CFileOperatePrompt::kMerge));
  EXPECT_EQ(single->GetControl(CFileOperatePrompt::kMessage)->GetText(), L"操作失败，源文件不存在");
  Key(*single, VK_RETURN);  // no merge button: Enter does nothing
  // Stop is what the prompt holds until a choice is made, so a window that goes away without one
  // ends the operation and does not skip the item.
  EXPECT_EQ(single->GetAnswer(), kAnswerStop);
  EXPECT_FALSE(single->GetResult() == IDOK);
  Click(*single, CFileOperatePrompt::kSkip);
  EXPECT_EQ(single->GetAnswer(), kAnswerSkip);
  DestroyWindow(single->GetHWND());

  auto merge = Open<CFileOperatePrompt>(Subject(kOpKindFolderExists, 1, 3, true));
  EXPECT_TRUE(Visible(*merge, CFileOperatePrompt::kApplyToAll));
  EXPECT_TRUE(Visible(*merge, CFileOperatePrompt::kMerge));
  auto* box = dynamic_cast<CUIButton*>(merge->GetControl(CFileOperatePrompt::kApplyToAll));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->IsChecked());
  Click(*merge, CFileOperatePrompt::kApplyToAll);
  EXPECT_TRUE(box->IsChecked()) << "a click on the box ticks it";
  // Enter acts as the merge button here, and the ticked box is reported along with the answer.
  Key(*merge, VK_RETURN);
  EXPECT_EQ(merge->GetAnswer(), kAnswerMerge);
  EXPECT_EQ(merge->GetApplyToAll(), 1);
  DestroyWindow(merge->GetHWND());

  auto escaped = Open<CFileOperatePrompt>(Subject(kOpKindFolderExists, 1, 3, true));
  Key(*escaped, VK_ESCAPE);
  EXPECT_EQ(escaped->GetAnswer(), kAnswerStop);
  DestroyWindow(escaped->GetHWND());
}

TEST(FileOperatePromptWindows, TheExistPromptReplacesGoesOnOrKeeps) {
  dlgtest::UseDefaultSkin();
  auto file = Open<CFileOperatePromptExist>(Subject(kOpKindFileExists, 1, 2));
  EXPECT_TRUE(Visible(*file, CFileOperatePromptExist::kApplyToAll));
  Click(*file, CFileOperatePromptExist::kReplace);
  EXPECT_EQ(file->GetAnswer(), kAnswerReplace);
  DestroyWindow(file->GetHWND());

  // The button that replaces in a file clash means go on for a system file. Its text and its
  // answer both change with the kind, so callers must not treat it as a replacement.
  auto system = Open<CFileOperatePromptExist>(Subject(kOpKindSystemFile));
  EXPECT_EQ(system->GetControl(CFileOperatePromptExist::kReplace)->GetText(), L"确定");
  Key(*system, VK_RETURN);
  EXPECT_EQ(system->GetAnswer(), kAnswerGoOn);
  DestroyWindow(system->GetHWND());

  auto overFolder = Open<CFileOperatePromptExist>(Subject(kOpKindFileExists, 1, 1, true));
  EXPECT_FALSE(Visible(*overFolder, CFileOperatePromptExist::kReplace));
  EXPECT_EQ(overFolder->GetControl(CFileOperatePromptExist::kKeep)->GetText(), L"确定");
  Key(*overFolder, VK_RETURN);  // no replacement offered
  EXPECT_EQ(overFolder->GetAnswer(), kAnswerStop);
  // The same window takes a real choice after the Enter that did nothing, and the skip overwrites
  // the stop it held until then.
  Click(*overFolder, CFileOperatePromptExist::kKeep);
  EXPECT_EQ(overFolder->GetAnswer(), kAnswerSkip);
  DestroyWindow(overFolder->GetHWND());

  CFileOperatePromptExist refused;
  // A missing source belongs to the failure prompt, so this one refuses it.
  EXPECT_FALSE(refused.SetInfo(Subject(kOpKindSourceMissing)));
  // A refused subject opens no window and comes back as skip. The failure prompt accepts this kind
  // with type 1, so in the next line it is the type of 3 that is refused.
  EXPECT_EQ(ShowFileOperatePromptExist(nullptr, nullptr, Subject(kOpKindSourceMissing), nullptr), kAnswerSkip);
  EXPECT_EQ(ShowFileOperatePrompt(nullptr, Subject(kOpKindSourceMissing, 3), nullptr), kAnswerSkip);
}

TEST(FileOperatePromptWindows, TheCommonPromptShowsOnlyTheButtonsItIsGiven) {
  dlgtest::UseDefaultSkin();
  CCommonFileOperatePrompt prompt;
  // The second choice is left empty on purpose. Its button is then not created at all, so
  // GetControl returns null.
  FileOperatePromptTexts texts;
  texts.message = L"相册中已有同名照片";
  texts.firstChoice = L"替换";
  texts.item = L"a.jpg";
  ASSERT_TRUE(prompt.SetInfo(texts));
  ASSERT_NE(prompt.Create(nullptr, kProductName, WS_POPUP, 0, 100, 100, 10, 10), nullptr);
  EXPECT_NE(prompt.GetControl(CCommonFileOperatePrompt::kFirst), nullptr);
  EXPECT_EQ(prompt.GetControl(CCommonFileOperatePrompt::kSecond), nullptr);
  EXPECT_FALSE(Visible(prompt, CCommonFileOperatePrompt::kApplyToAll));
  Key(prompt, VK_RETURN);
  // The answers here are plain numbers: 0 for the first choice and 2 for cancelling. The Escape
  // that follows replaces the 0, because the window is still there after Enter.
  EXPECT_EQ(prompt.GetAnswer(), 0);
  Key(prompt, VK_ESCAPE);
  EXPECT_EQ(prompt.GetAnswer(), 2);
  EXPECT_EQ(prompt.GetResult(), IDCANCEL);
  DestroyWindow(prompt.GetHWND());
}

TEST(FileOperatePromptWindows, PromptsCarryTheClassAndTitleThatTheReskinFinds) {
  dlgtest::UseDefaultSkin();
  auto prompt = Open<CFileOperatePrompt>(Subject(kOpKindSourceMissing));
  // The search goes by class and title over all top-level windows, so a prompt left open by an
  // earlier test could be found in place of this one.
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, kFileOperatePromptClass, kProductName), prompt->GetHWND());
  // Puts a wrong text into the title control, so that the refresh has something to correct. The
  // refresh gets no handle and has to find the open prompt by itself.
  prompt->GetControl(CComSkinDialog::kFrameTitle)->SetText(L"stale");
  RefreshFileOperatePromptSkins();
  Pump();
  EXPECT_EQ(prompt->GetControl(CComSkinDialog::kFrameTitle)->GetText(), kProductName);
  DestroyWindow(prompt->GetHWND());
}

}  // namespace
