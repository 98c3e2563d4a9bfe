// The duplicate check's host over the binding bound to the scripted engine: the search of
// chosen folders goes through the multi-folder picker, whose answer (cloud paths joined
// with "|") is what the binding hands the engine's search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "extras/binding_services.h"
#include "extras/check_duplicate_dlg.h"
#include "netdisk/cloud_dir_picker.h"
#include "posted_message.h"
#include "win/text.h"
#include "win/window.h"

namespace extras {
namespace {

using desk::testing::BindingTest;

// The picker runs as a window of its own; `play` plays the user.
class ScriptedDuplicateHost : public BindingDuplicateHost {
 public:
  using BindingDuplicateHost::BindingDuplicateHost;
  std::function<int(CDlgCloudDirMu&)> play;
  std::wstring title;
  int runs = 0;
  std::vector<std::wstring> boxes;
  int MessageBox(HWND, const std::wstring& text, const std::wstring&, UINT) override {
    boxes.push_back(text);
    return IDOK;
  }

 protected:
  int RunPicker(CDlgCloudDirMu& picker, HWND owner) override {
    ++runs;
    if (picker.Create(owner, L"", WS_POPUP, 0, 0, 0, 100, 100) == nullptr) return IDCANCEL;
    dlgtest::Show(picker);  // as the modal run shows it
    title = picker.GetTitle();
    const int result = play ? play(picker) : IDCANCEL;
    if (IsWindow(picker.GetHWND())) DestroyWindow(picker.GetHWND());
    return result;
  }
};

class BindingDuplicateHostTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    dlgtest::UseDefaultSkin();
    engine->Know(root, skyapi::kItemSynced, true).subFolderCount = 3;
    for (const wchar_t* name : {L"a", L"b", L"say \"hi\" it's"}) engine->Know(At(name), skyapi::kItemSynced, true);
  }
  // Leaves exactly the named folders of the root ticked, then OK or cancel.
  std::function<int(CDlgCloudDirMu&)> Tick(std::vector<std::wstring> names, int button = CDlgCloudDirBase::kOk) {
    return [this, names, button](CDlgCloudDirMu& d) {
      HWND tree = d.GetTree();
      for (HTREEITEM i = TreeView_GetChild(tree, d.GetRootItem()); i != nullptr; i = TreeView_GetNextSibling(tree, i))
        TreeView_SetCheckState(tree, i, FALSE);
      for (const std::wstring& name : names) {
        HTREEITEM item = d.FindItem(At(name));
        EXPECT_NE(item, nullptr) << win::WideToUtf8(name);
        if (item != nullptr) TreeView_SetCheckState(tree, item, TRUE);
      }
      dlgtest::Click(d, button);
      dlgtest::PumpUntilGone(d.GetHWND());
      return d.GetResult();
    };
  }
};

TEST_F(BindingDuplicateHostTest, TheChosenFoldersGoToTheEnginesSearchAsOneList) {
  ScriptedDuplicateHost host(*binding);
  EXPECT_TRUE(host.HasFolderPicker());
  EXPECT_EQ(host.OpenPickerWindow(), nullptr);
  HWND openWhilePicking = nullptr, pickerWindow = nullptr;
  host.play = [&, tick = Tick({L"b", L"say \"hi\" it's"})](CDlgCloudDirMu& d) {
    // The duplicate window hides and shows the open picker with itself.
    pickerWindow = d.GetHWND();
    openWhilePicking = host.OpenPickerWindow();
    return tick(d);
  };
  std::wstring folders;
  ASSERT_TRUE(host.PickCloudFolder(nullptr, &folders));
  EXPECT_NE(pickerWindow, nullptr);
  EXPECT_EQ(openWhilePicking, pickerWindow);
  EXPECT_EQ(host.OpenPickerWindow(), nullptr) << "closed: no picker to hide";
  EXPECT_EQ(host.title, L"请选择想要排重的目录：");
  EXPECT_EQ(folders, L"/b|/say \"hi\" it's");  // quotes as they stand

  BindingDuplicateEngine search(*binding);
  ASSERT_NE(search.FindDuplicateFiles(folders, main.hwnd), 0);
  ASSERT_TRUE(engine->Last("FindDuplicateFiles").has_value());
  EXPECT_EQ(engine->Last("FindDuplicateFiles")->a, L"/b|/say \"hi\" it's");

  // A cancelled picker answers nothing and leaves the text alone.
  host.play = Tick({L"a"}, CDlgCloudDirBase::kCancel);
  EXPECT_FALSE(host.PickCloudFolder(nullptr, &folders));
  EXPECT_EQ(folders, L"/b|/say \"hi\" it's");
  EXPECT_EQ(host.runs, 2);
}

// "Open location" goes through the main window's links: only a path still in the cloud space
// (on disk, or known to the engine without a local copy) is handed on, and the answer comes
// back to the duplicate window as WM_DUP_LOCATE_REPLY.
TEST_F(BindingDuplicateHostTest, OpenLocationAsksTheMainWindowAndPostsItsAnswer) {
  EXPECT_FALSE(BindingDuplicateHost(*binding).CanOpenLocation()) << "no links: no open location";

  std::vector<std::wstring> shown;
  bool viewAnswer = true;
  int raised = 0;
  DuplicateAppLinks links;
  links.showInNetDisk = [&](const std::wstring& path) {
    shown.push_back(path);
    return viewAnswer;
  };
  links.showMainWindow = [&] { ++raised; };
  std::vector<int> stats;
  links.recordStat = [&](int event) { stats.push_back(event); };
  BindingDuplicateHost host(*binding, links);
  EXPECT_TRUE(host.CanOpenLocation());
  std::filesystem::create_directories(win::WideToUtf8(At(L"a")));
  std::ofstream(win::WideToUtf8(At(L"a/kept.bin"))) << "x";
  // A file of the cloud that was never downloaded here: no local copy, but the engine knows it.
  engine->Know(At(L"a/cloud-only.bin"), skyapi::kItemNotDown, false);

  struct Case {
    std::wstring path;
    bool view;
    WPARAM answer;
    size_t shownAfter;
  };
  const Case cases[] = {
      {At(L"a/kept.bin"), true, 1, 1},
      {At(L"a/recycled.bin"), true, 0, 1},  // gone since the search: the view is not asked
      {At(L"a/kept.bin"), false, 0, 2},     // the view could not show it
      {At(L"a/cloud-only.bin"), true, 1, 3},
  };
  desk::testing::MessageWindow reply;
  for (const Case& c : cases) {
    viewAnswer = c.view;
    host.OpenCloudFolder(c.path, reply.hwnd);
    MSG got{};
    ASSERT_TRUE(testing::TakePosted(reply, WM_DUP_LOCATE_REPLY, &got, std::chrono::seconds(2)));
    EXPECT_EQ(got.wParam, c.answer) << win::WideToUtf8(c.path);
    EXPECT_EQ(shown.size(), c.shownAfter) << win::WideToUtf8(c.path);
  }
  EXPECT_EQ(shown.front(), At(L"a/kept.bin"));
  host.ShowMainWindow();
  EXPECT_EQ(raised, 1);
  // The window's click statistics reach the application's usage statistics.
  host.RecordStatEvent(513);
  EXPECT_EQ(stats, std::vector<int>{513});
  BindingDuplicateHost(*binding).RecordStatEvent(513);  // without the link: counted nowhere
}

// The duplicate check's deletions go to the engine's recycle bin: what the engine refuses is
// told to the user, one name or the count, with the engine's reason, and only what it took
// is reported removed.
TEST_F(BindingDuplicateHostTest, WhatTheEngineRefusesToRecycleIsTold) {
  ScriptedDuplicateHost host(*binding);
  struct Case {
    int32_t answer;
    std::vector<std::wstring> paths;
    size_t removed;
    std::vector<std::wstring> boxes;
  };
  const Case cases[] = {
      {2, {At(L"a/x.bin")}, 0, {L"无法删除“x.bin”，文件被占用。"}},
      {2, {At(L"a/x.bin"), At(L"b")}, 0, {L"无法删除 2 项，文件被占用。"}},
      {0, {At(L"a/x.bin"), At(L"b")}, 2, {}},
  };
  for (const Case& c : cases) {
    engine->removeAnswer = c.answer;
    host.boxes.clear();
    std::vector<std::wstring> removed;
    host.ConfirmRecycle(c.paths, &removed, nullptr);
    EXPECT_EQ(removed.size(), c.removed) << c.answer << " " << c.paths.size();
    EXPECT_EQ(host.boxes, c.boxes) << c.answer << " " << c.paths.size();
  }
}

}  // namespace
}  // namespace extras
