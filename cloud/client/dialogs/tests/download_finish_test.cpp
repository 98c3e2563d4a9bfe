// The download-finished box: buttons by the items, the name line, and the file manager
// asked to show the item (through the stand-in command of the shell layer).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "dialogs/download_finish.h"
#include "dialogs_test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs the download-finished box against real files in a temporary folder and records what it
// launches. SetUp writes a script that appends its arguments to a log and names it in two
// environment variables, so a click that would start a file manager or an opener leaves a line for
// Calls to read. Open replaces the box held in dlg, which lets a test go through several item
// lists in a row. TearDown destroys a window still open before it clears the variables and removes
// the folder.
struct DownloadFinishTest : ::testing::Test {
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    // Process id and test name together keep the folders of parallel runs apart.
    dir = fs::temp_directory_path() / ("download_finish_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "photos");
    std::ofstream(dir / "a.txt") << "a";
    std::ofstream(dir / "b.txt") << "b";
    // Stand-ins for the file manager and the opener: they note what they were given.
    log = dir / "calls.log";
    script = dir / "record.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << log.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    setenv("SUITE_SHOW_ITEM_COMMAND", script.c_str(), 1);
    setenv("SUITE_OPEN_COMMAND", script.c_str(), 1);
  }
  void TearDown() override {
    // A test that clicked a button has already lost its window, hence the IsWindow check.
    if (dlg && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    Pump();
    unsetenv("SUITE_SHOW_ITEM_COMMAND");
    unsetenv("SUITE_OPEN_COMMAND");
    fs::remove_all(dir);
  }
  CDlgDownloadFinish& Open(std::vector<DownloadedItem> items) {
    dlg = std::make_unique<CDlgDownloadFinish>();
    dlg->SetItems(std::move(items));
    EXPECT_NE(dlg->Create(nullptr, L"done", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    dlgtest::Show(*dlg);
    return *dlg;
  }
  std::wstring Local(const char* name) { return win::Utf8ToWide((dir / name).string()); }
  // What the stand-ins noted. They run detached: read until a whole line is there (the file
  // can exist before its line is written), for up to 30 s.
  std::string Calls() {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
      std::ifstream in(log);
      std::stringstream s;
      s << in.rdbuf();
      text = s.str();
      if (!text.empty() && text.back() == '\n') break;
      Sleep(10);
    }
    // After a timeout this returns whatever was read, so the caller's comparison fails instead of
    // the test hanging.
    return text;
  }
  fs::path dir, log, script;
  std::unique_ptr<CDlgDownloadFinish> dlg;
};

}  // namespace

TEST_F(DownloadFinishTest, ButtonsFollowTheItems) {
  Open({{Local("photos"), L"/photos"}});
  // One folder gives buttons 3 and 5, one file adds 4, and several items or none give 4 and 5.
  EXPECT_EQ(dlg->Buttons(), (std::vector<int>{3, 5}));
  const RECT c = dlg->GetContentRect();
  // Two buttons 80 wide with a gap of 10 are centred as a block of 170: in a content area from 0
  // to 400 they start at 115 and 205.
  EXPECT_EQ(dlgtest::PosOf(*dlg, 3).left, c.left + (c.right - c.left - 160 - 10) / 2);
  EXPECT_EQ(dlgtest::PosOf(*dlg, 5).left, dlgtest::PosOf(*dlg, 3).left + 90);
  EXPECT_EQ(dlg->GetControl(CDlgDownloadFinish::kName)->GetText(), L"photos");
  Open({{Local("a.txt"), L"/a.txt"}});
  EXPECT_EQ(dlg->Buttons(), (std::vector<int>{3, 4, 5}));
  dlg->SetPartial(1);
  Open({{Local("a.txt"), L"/a.txt"}, {Local("b.txt"), L"/b.txt"}, {Local("photos"), L"/photos"}});
  EXPECT_EQ(dlg->Buttons(), (std::vector<int>{4, 5}));
  EXPECT_EQ(dlg->GetControl(CDlgDownloadFinish::kName)->GetText(), L"a.txt 等 3 项");
  EXPECT_EQ(dlg->GetControl(CDlgDownloadFinish::kStatus)->GetText(), L"已经下载完成。");
  Open({});
  EXPECT_EQ(dlg->Buttons(), (std::vector<int>{4, 5}));
  EXPECT_NE(dynamic_cast<CUILabel*>(dlg->GetControl(CDlgDownloadFinish::kIcon))->GetImage(), nullptr);
}

TEST_F(DownloadFinishTest, OpenFolderAsksTheFileManagerToShowTheItem) {
  Open({{Local("a.txt"), L"/a.txt"}});
  dlgtest::Click(*dlg, CDlgDownloadFinish::kOpenFolder);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDOK);
  EXPECT_EQ(Calls(), "file://" + (dir / "a.txt").string() + "\n");
}

TEST_F(DownloadFinishTest, OpenHandsAFileToTheOpenerAndCloseCancels) {
  Open({{Local("a.txt"), L"/a.txt"}});
  dlgtest::Click(*dlg, CDlgDownloadFinish::kOpen);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDOK);
  EXPECT_EQ(Calls(), (dir / "a.txt").string() + "\n");
  Open({{Local("a.txt"), L"/a.txt"}});
  dlgtest::Click(*dlg, CDlgDownloadFinish::kClose);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDCANCEL);
}
