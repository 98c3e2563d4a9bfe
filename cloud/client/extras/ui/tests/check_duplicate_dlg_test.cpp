// The duplicate-file check window driven headless: searches and their notices, the result
// list with its groups, checking by hand, by rule and with the same-folder option, deleting
// through the waiting window (only what the recycle step removed leaves the list), the
// empty-folder scan and its window, and bad or late input.
#include "clickable_controls.h"
#include "extras/check_duplicate_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <chrono>
#include <fstream>
#include <thread>

#include "canvas.h"
#include "dialogs_test_support.h"
#include "duplicate_fakes.h"
#include "press_through.h"
#include "foundation/ui_config.h"
#include "suite_roots.h"
#include "ui/button.h"
#include "extras/duplicate_list_item.h"
#include "foundation/text_format.h"
#include "ui/label.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "win/time.h"
#include "win/frame.h"
#include "win/window.h"
#include "win/testing/wait.h"
#include "win/testing/pictures.h"

namespace extras {
namespace {

using duptest::FileSpec;
namespace fs = std::filesystem;

constexpr uint64_t kDay = 864000000000ull;  // one day in FILETIME units
constexpr uint64_t kBase = 133000000000000000ull;

// Three groups of 2, 3 and 2 copies; /b holds one copy of each of the first two groups.
std::vector<FileSpec> SevenCopies() {
  return {
      {L"/a/one.txt", L"h1", 100, kBase + 3 * kDay},   {L"/b/one-copy.txt", L"h1", 100, kBase + 1 * kDay},
      {L"/a/two.bin", L"h2", 2048, kBase + 2 * kDay},  {L"/b/two.bin", L"h2", 2048, kBase + 5 * kDay},
      {L"/c/two-long-name.bin", L"h2", 2048, kBase},   {L"/c/three.dat", L"h3", 10, kBase + 4 * kDay},
      {L"/d/three.dat", L"h3", 10, kBase + 4 * kDay},
  };
}

// The window closed as a person closes it: a click on the close button of its caption band.
void CloseWithItsButton(CCheckDuplicateFileDlg& dlg) {
  const HWND hwnd = dlg.GetHWND();
  ASSERT_NO_FATAL_FAILURE(
      extrastest::PressThroughTheWindow(dlg.GetPaintManager(), dlg.FindControl(L"BtnClose"), "duplicate check window"));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !IsWindow(hwnd); }, std::chrono::seconds(60), Pump))
      << "a click on the close button left the window open";
}

// A double click of the mouse on the caption band, where no control lies.
void DoubleClickTheCaption(CCheckDuplicateFileDlg& dlg) {
  const HWND hwnd = dlg.GetHWND();
  const POINT at{300, 30};
  POINT screen = at;
  ClientToScreen(hwnd, &screen);
  ASSERT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)), HTCAPTION)
      << "(" << at.x << "," << at.y << ") is not on the caption band";
  ASSERT_TRUE(DoubleClickThroughTheWindow(hwnd, at.x, at.y)) << "the window has no widget";
}

// A search of the whole space started with the mouse and answered with `files`: the result
// list shows.
void SearchAndFill(CCheckDuplicateFileDlg& dlg, duptest::FakeEngine& engine, const std::vector<FileSpec>& files,
                   uint32_t scanned = 0, bool limit = false) {
  ASSERT_NO_FATAL_FAILURE(
      extrastest::PressThroughTheWindow(dlg.GetPaintManager(), dlg.FindControl(L"BtnScanAll"), "duplicate check window"));
  Pump();
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg.IsScanning(); }, std::chrono::seconds(60), Pump));
  engine.PostResult(files, scanned, limit);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !dlg.IsScanning() && dlg.IsControlVisible(L"FolderList"); },
                                      std::chrono::seconds(60), Pump));
}

class CheckDuplicateDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    duptest::UseDefaultSkin();
    dir = fs::temp_directory_path() / ("dupdlg_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "mirror");
    engine.root = win::Utf8ToWide((dir / "mirror").string());
    dlg = std::make_unique<CCheckDuplicateFileDlg>(&engine, &host, nullptr);
    ASSERT_NE(dlg->Create(nullptr), nullptr) << "the skin duplicate_check\\skin.xml did not load";
  }
  void TearDown() override {
    if (dlg && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    dlg.reset();
    Pump();
    std::lock_guard<std::mutex> hold(engine.lock);
    for (auto& [block, n] : engine.freed) EXPECT_EQ(n, 1) << "an array was given back more than once";
    EXPECT_TRUE(engine.arrays.empty()) << "an array was never given back";
    fs::remove_all(dir);
  }

  void Click(LPCWSTR name, int type = NotifyClick) {
    CUIControl* control = dlg->FindControl(name);
    ASSERT_NE(control, nullptr) << win::WideToUtf8(name);
    extrastest::PressThroughTheWindow(dlg->GetPaintManager(), control, "duplicate check window", type);
    Pump();
  }
  // A pick from the menu of "BtnSearch" or "BtnCheckAll", made with the mouse.
  void ChooseFromMenu(LPCWSTR button, int entry) {
    ASSERT_NO_FATAL_FAILURE(extrastest::ChooseFromButtonMenu(*dlg, button, entry));
  }
  // A pick from a row's own menu: a right click on the row's name, then the entry chosen with
  // the mouse.
  void ChooseFromRowMenu(int i, int entry) {
    CUIDuplicateListItem* row = Row(i);
    ASSERT_NE(row, nullptr);
    if (row->FolderCellRect().right <= row->FolderCellRect().left) extrastest::PaintNow(dlg->GetPaintManager());
    const RECT pos = row->GetPos();
    const POINT at{(row->CheckRect().right + row->FolderCellRect().left) / 2, (pos.top + pos.bottom) / 2};
    ASSERT_TRUE(uitest::IsWithin(dlg->GetPaintManager().FindControlAt(at), row))
        << "the row's name is covered by " << uitest::DescribeControl(dlg->GetPaintManager().FindControlAt(at));
    auto* menu = dynamic_cast<CUIMenuButton*>(dlg->FindControl(L"MenuToolbar"));
    ASSERT_NE(menu, nullptr);
    dlgtest::ClickThroughLoop(dlg->GetHWND(), QPoint(at.x, at.y), Qt::RightButton, [](MSG&) { return false; });
    ASSERT_TRUE(win::testing::PumpUntil([&] { return menu->GetMenuWindow() != nullptr; }, std::chrono::seconds(60), Pump))
        << "a right click on row " << i << " opened no menu";
    ASSERT_NO_FATAL_FAILURE(uitest::ChooseMenuEntry(*menu, entry, "the menu of row " + std::to_string(i)));
    Pump();
  }
  std::wstring TextOf(LPCWSTR name) { return dlg->GetControlText(name).GetData(); }
  CUIDuplicateListItem* Row(int i) { return static_cast<CUIDuplicateListItem*>(dlg->List()->GetItemAt(i)); }
  void SearchAndFill(const std::vector<FileSpec>& files, uint32_t scanned = 0, bool limit = false) {
    ASSERT_NO_FATAL_FAILURE(extras::SearchAndFill(*dlg, engine, files, scanned, limit));
  }
  // Rows checked by hand: a click on each row's check box.
  void CheckRows(std::initializer_list<int> rows) {
    for (int i : rows) ASSERT_NO_FATAL_FAILURE(extrastest::ClickCheckBox(dlg->GetPaintManager(), Row(i), "duplicate check window"));
  }
  std::vector<bool> Checks() {
    std::vector<bool> out;
    for (const DuplicateRow& r : dlg->Rows().Rows()) out.push_back(r.checked);
    return out;
  }
  void MakeMirrorFiles(const std::vector<FileSpec>& files) {
    for (const FileSpec& f : files) {
      const fs::path p = dir / "mirror" / win::WideToUtf8(f.path.substr(1));
      fs::create_directories(p.parent_path());
      std::ofstream(p) << std::string(static_cast<size_t>(f.size), 'x');
      std::lock_guard<std::mutex> hold(engine.catalogue.lock);
      engine.catalogue.stamps[win::Utf8ToWide(p.string())] = CopyStamp{f.size, f.time, 0};
      std::lock_guard<std::mutex> service(engine.lock);
      engine.hashOnService[f.path] = f.hash;
    }
  }

  fs::path dir;
  duptest::FakeEngine engine;
  duptest::FakeHost host;
  std::unique_ptr<CCheckDuplicateFileDlg> dlg;
};

TEST_F(CheckDuplicateDlgTest, TheStartPageSearchesTheWholeSpaceAndListsTheGroupsShaded) {
  // The window carries skydesk's icon, big and small.
  for (WPARAM which : {ICON_BIG, ICON_SMALL})
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(dlg->GetHWND(), WM_GETICON, which, 0)),
              LoadIconW(nullptr, MAKEINTRESOURCEW(128)));
  EXPECT_NE(LoadIconW(nullptr, MAKEINTRESOURCEW(128)), nullptr);
  EXPECT_TRUE(dlg->IsControlVisible(L"BtnScanAll"));
  EXPECT_FALSE(dlg->IsControlVisible(L"FolderList"));
  EXPECT_EQ(TextOf(L"InfoTitle"), L"快速整理重复文件，有效节省云盘空间。");
  Click(L"BtnScanAll");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(engine.searches, std::vector<std::wstring>{L"\\"});
  EXPECT_TRUE(dlg->IsControlVisible(L"BtnCancel"));
  EXPECT_FALSE(dlg->IsControlEnabled(L"BtnDeleteFile"));

  // Progress while scanning; an empty path leaves only the percent.
  PostMessageW(dlg->GetHWND(), desk::WM_DUP_PROGRESS, engine.Hand(desk::DuplicateProgressCopy{42, L"/a"}), 0);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return TextOf(L"InfoTitle").find(L"42%") != std::wstring::npos; }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(TextOf(L"InfoTitle"), L"正在扫描：<c #61A52F>42%</c> 网盘/a");
  PostMessageW(dlg->GetHWND(), desk::WM_DUP_PROGRESS, engine.Hand(desk::DuplicateProgressCopy{7, L""}), 0);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return TextOf(L"InfoTitle") == L"正在扫描：<c #61A52F>7%</c> "; }, std::chrono::seconds(60), Pump));

  skyapi::PathInfoEntry* block = engine.PostResult(SevenCopies(), 7);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->List()->GetCount() == 7 && dlg->IsControlVisible(L"FolderList"); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(engine.Freed(block), 1);
  EXPECT_EQ(dlg->GroupCount(), 3);
  EXPECT_EQ(TextOf(L"InfoTitle"), L"共找到 3 组重复文件");
  EXPECT_EQ(TextOf(L"InfoDetail"), L"共7个文件，占用空间" + std::wstring(FormatFileSize(200 + 3 * 2048 + 20).GetString()));
  EXPECT_EQ(TextOf(L"InfoStatus"), L"已选择0个文件");

  // Groups of 2, 3 and 2 rows: shading 0,0,1,1,1,0,0; tree frames first, middle, last.
  const int shading[] = {0, 0, 1, 1, 1, 0, 0};
  const int frames[] = {0, 2, 0, 1, 2, 0, 2};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ((Row(i)->GetDrawFlags() & kDupShaded) != 0, shading[i] != 0) << i;
    EXPECT_EQ(TreeFrame(Row(i)->GetDrawFlags()), frames[i]) << i;
  }
  EXPECT_EQ(Row(2)->GetText(1), CStdString(L"two.bin"));
  EXPECT_EQ(Row(2)->GetText(2), CStdString(L"网盘/a"));
  EXPECT_EQ(Row(3)->GetGroupStart(), 2);
  // Once the engine is idle the rule menu is offered.
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsControlEnabled(L"BtnCheckAll"); }, std::chrono::seconds(60), Pump));
  EXPECT_TRUE(dlg->IsControlEnabled(L"BtnSearch"));
  EXPECT_NE(std::find(host.stats.begin(), host.stats.end(), 513), host.stats.end());
}

TEST_F(CheckDuplicateDlgTest, OneFolderIsSearchedThroughThePickerAndALimitedResultSaysSo) {
  host.picked = L"/b";
  Click(L"CustomScan", NotifyLink);
  EXPECT_EQ(engine.searches, std::vector<std::wstring>{L"/b"});
  ASSERT_TRUE(dlg->IsScanning());
  engine.PostResult(SevenCopies(), 20, true);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->List()->GetCount() == 7 && !dlg->IsWorkerRunning(); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(TextOf(L"InfoTitle"), L"文件太多，只为您显示前 3 组重复文件，建议使用自定义扫描");
  EXPECT_EQ(TextOf(L"InfoDetail"),
            L"本次结果只展示前7个，占用空间" + std::wstring(FormatFileSize(6364).GetString()) + L"（共扫描到20个文件）");
  // A cancelled picker starts nothing.
  host.picked.clear();
  ChooseFromMenu(L"BtnSearch", kMenuScanFolder);
  EXPECT_EQ(engine.searches.size(), 1u);
}

TEST_F(CheckDuplicateDlgTest, ABusyEngineRefusesTheSearchWithAMessage) {
  engine.state = 3;
  Click(L"BtnScanAll");
  EXPECT_TRUE(engine.searches.empty());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, L"正在上传或下载文件，请等待传输完成后再试。");
  EXPECT_EQ(host.boxes[0].caption, L"Vexa云盘 - 文件去重");
  EXPECT_EQ(host.boxes[0].flags, 48u);
  EXPECT_TRUE(dlg->IsControlVisible(L"BtnScanAll"));
}

TEST_F(CheckDuplicateDlgTest, BadAndLateNoticesAreHandledWithoutLeaksOrCrashes) {
  // Entries without a path or a hash are not listed.
  std::vector<FileSpec> files = SevenCopies();
  files.insert(files.begin() + 2, FileSpec{L"", L"h1", 5, kBase});
  files.insert(files.begin() + 3, FileSpec{L"/x/no-hash", L"", 5, kBase});
  SearchAndFill(files);
  EXPECT_EQ(dlg->List()->GetCount(), 7);
  EXPECT_EQ(dlg->GroupCount(), 3);

  // A count beyond the array: what the array holds is listed, and it is given back once.
  ChooseFromMenu(L"BtnSearch", kMenuScanAll);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
  skyapi::PathInfoEntry* overcounted = engine.PostResult(SevenCopies(), 0, false, 1000000);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return engine.Freed(overcounted) == 1 && !dlg->IsWorkerRunning(); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(dlg->List()->GetCount(), 7);
  EXPECT_EQ(dlg->FileCount(), 7);
  EXPECT_EQ(TextOf(L"InfoTitle"), L"共找到 3 组重复文件");

  // A result that arrives when no search waits (cancelled) is given back at once.
  ChooseFromMenu(L"BtnSearch", kMenuScanAll);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
  Click(L"BtnCancel");
  EXPECT_GE(engine.stops, 1);
  EXPECT_TRUE(dlg->IsControlVisible(L"BtnScanAll"));
  skyapi::PathInfoEntry* late = engine.PostResult(SevenCopies());
  ASSERT_TRUE(win::testing::PumpUntil([&] { return engine.Freed(late) == 1; }, std::chrono::seconds(60), Pump));
  EXPECT_FALSE(dlg->IsControlVisible(L"FolderList"));

  // An error keeps the busy view; "memory" says so and goes back to the start page.
  Click(L"BtnScanAll");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
  PostMessageW(dlg->GetHWND(), desk::WM_DUP_ERROR, 0, 0);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return TextOf(L"InfoTitle") == L"正在上传或下载文件，请等待传输完成后再试。"; }, std::chrono::seconds(60), Pump));
  EXPECT_TRUE(dlg->IsControlVisible(L"BtnCancel"));
  PostMessageW(dlg->GetHWND(), desk::WM_DUP_MEMORY, 0, 0);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_NE(host.boxes.back().text.find(L"内存不足"), std::wstring::npos);
  EXPECT_TRUE(dlg->IsControlVisible(L"BtnScanAll"));
  EXPECT_FALSE(dlg->IsControlVisible(L"BtnCancel"));

  // A result posted to a window that has closed is dropped; the binding gives such arrays
  // back itself, so nothing here may touch it.
  Click(L"BtnScanAll");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
  ASSERT_NO_FATAL_FAILURE(CloseWithItsButton(*dlg));
  EXPECT_GE(engine.stops, 2);
}

TEST_F(CheckDuplicateDlgTest, RulesMenusAndTheSameFolderOptionCheckTheExpectedRows) {
  SearchAndFill(SevenCopies());
  ChooseFromMenu(L"BtnCheckAll", kMenuKeepOne);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false, true, true, false, true}));
  EXPECT_EQ(TextOf(L"InfoStatus"), L"已选择4个文件");
  EXPECT_TRUE(dlg->IsControlEnabled(L"BtnDeleteFile"));
  EXPECT_TRUE(Row(1)->GetCheck());
  EXPECT_EQ(Row(1)->GetDrawFlags() & kDupChecked, static_cast<uint32_t>(kDupChecked));

  // Newest copy kept: group 1 keeps row 0, group 2 row 3, group 3 (equal times) its last.
  ChooseFromMenu(L"BtnCheckAll", kKeepNewest);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, true, false, true, true, false}));
  // Shortest name kept; equal lengths keep the first.
  ChooseFromMenu(L"BtnCheckAll", kKeepShortestName);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false, true, true, false, true}));
  EXPECT_NE(std::find(host.stats.begin(), host.stats.end(), 506), host.stats.end());

  Click(L"LinkCancelAllSelected", NotifyLink);
  EXPECT_EQ(Checks(), std::vector<bool>(7, false));
  EXPECT_FALSE(dlg->IsControlEnabled(L"BtnDeleteFile"));

  // Same-folder option: checking /b/one-copy.txt checks /b/two.bin too, and none of its own group.
  Click(L"BtnShadowCheck");
  EXPECT_FALSE(dlg->FindButton(L"BtnSingleCheck")->IsChecked());
  CheckRows({1});
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false, true, false, false, false}));
  EXPECT_EQ(TextOf(L"InfoStatus"), L"已选择2个文件");
  // The row menu flips a row through the same path.
  ChooseFromRowMenu(1, kMenuToggleRow);
  EXPECT_EQ(Checks(), std::vector<bool>(7, false));
}

// The buttons' menus as a user meets them: the search menu drops down with its entries and
// the first, chosen with the keys, searches the whole space again; the rule menu opens the
// rules of the group it reaches.
TEST_F(CheckDuplicateDlgTest, TheButtonsMenusOpenAndTheirChoiceReachesTheWindow) {
  SearchAndFill(SevenCopies());
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsControlEnabled(L"BtnSearch"); }, std::chrono::seconds(60), Pump));
  Click(L"BtnSearch");
  auto* menu = dynamic_cast<CUIMenuButton*>(dlg->FindControl(L"MenuToolbar"));
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->GetMenuWindow(), nullptr) << "the menu did not drop down";
  std::vector<int> entries;
  for (CUISubMenu* item : menu->LevelItems(-1)) entries.push_back(item->GetId());
  EXPECT_EQ(entries.front(), kMenuScanAll);
  const HWND window = menu->GetMenuWindow()->GetHWND();
  dlgtest::PressKeyThroughLoop(window, Qt::Key_Down);
  dlgtest::PressKeyThroughLoop(window, Qt::Key_Return);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !IsWindow(window); }, std::chrono::seconds(60), Pump));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(engine.searches, (std::vector<std::wstring>{L"\\", L"\\"}));
  engine.PostResult(SevenCopies());
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !dlg->IsScanning() && dlg->IsControlEnabled(L"BtnCheckAll"); }, std::chrono::seconds(60), Pump));

  // The rule button's menu: three groups of rules, the first opening its own as it is reached.
  Click(L"BtnCheckAll");
  ASSERT_NE(menu->GetMenuWindow(), nullptr) << "the rule menu did not drop down";
  std::vector<int> groups;
  for (CUISubMenu* item : menu->LevelItems(-1)) {
    groups.push_back(item->GetId());
    EXPECT_TRUE(item->HasSubMenu()) << item->GetId();
  }
  EXPECT_EQ(groups, (std::vector<int>{2002, 2003, 2004}));
  const HWND rules = menu->GetMenuWindow()->GetHWND();
  dlgtest::PressKeyThroughLoop(rules, Qt::Key_Down);
  EXPECT_EQ(menu->GetOpenSubMenuId(), 2002);
  EXPECT_NE(menu->GetSubMenuWindow(), nullptr);
  dlgtest::PressKeyThroughLoop(rules, Qt::Key_Escape);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !IsWindow(rules); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(Checks(), std::vector<bool>(7, false)) << "closed without a choice";
}

TEST_F(CheckDuplicateDlgTest, AClickInTheCheckBoxChecksAndAClickInTheFolderCellOpensTheLocation) {
  SearchAndFill(SevenCopies());
  HWND hwnd = dlg->GetHWND();
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return Row(0)->CheckRect().right > Row(0)->CheckRect().left; }, std::chrono::seconds(60), Pump));
  auto click = [&](POINT pt) { EXPECT_TRUE(ClickThroughTheWindow(hwnd, pt.x, pt.y)) << "the window has no widget"; };
  const RECT box = Row(0)->CheckRect();
  click(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  EXPECT_TRUE(dlg->Rows().Rows()[0].checked);
  EXPECT_EQ(TextOf(L"InfoStatus"), L"已选择1个文件");
  // Checking the other copy by a click marks the whole group (red, second strike frame).
  const RECT box1 = Row(1)->CheckRect();
  click(POINT{(box1.left + box1.right) / 2, (box1.top + box1.bottom) / 2});
  EXPECT_NE(Row(0)->GetDrawFlags() & kDupWholeGroup, 0u);
  EXPECT_NE(Row(1)->GetDrawFlags() & kDupWholeGroup, 0u);

  const RECT cell = Row(2)->FolderCellRect();
  click(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !host.opened.empty(); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(host.opened[0], engine.root + L"/a/two.bin");
  EXPECT_FALSE(dlg->Rows().Rows()[2].checked) << "a click in the folder cell does not check";
  PostMessageW(hwnd, WM_DUP_LOCATE_REPLY, 0, 0);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !host.boxes.empty(); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(host.boxes.back().text, L"无法找到该文件，可能已经删除或被移动到其他位置，请重新扫描");
  PostMessageW(hwnd, WM_DUP_LOCATE_REPLY, 1, 0);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return host.mainShown == 1; }, std::chrono::seconds(60), Pump));
}

// The list painted on white into the canvas; its pixels.
std::vector<DWORD> PaintList(wwtest::Canvas& canvas, CUIList& list) {
  canvas.Fill(RGB(255, 255, 255));
  list.DoPaint(canvas.dc, list.GetPos());
  return std::vector<DWORD>(canvas.bits, canvas.bits + static_cast<size_t>(canvas.w) * canvas.h);
}

// The rows' pictures are drawn once into their row caches and again only for the rows whose
// look changed; what a cache shows is what a fresh drawing shows. Rows that leave the view
// let go of their caches.
TEST_F(CheckDuplicateDlgTest, RowPicturesAreDrawnOnceAndAgainOnlyForTheRowsThatChanged) {
  SearchAndFill(SevenCopies());
  RECT client{};
  GetClientRect(dlg->GetHWND(), &client);
  wwtest::Canvas canvas(client.right + 200, client.bottom + 200);
  CUIList& list = *dlg->List();
  const int rows = list.GetCount();
  ASSERT_EQ(rows, 7);
  auto draws = [&] {
    std::vector<int> out;
    for (int i = 0; i < rows; ++i) out.push_back(Row(i)->PictureDraws());
    return out;
  };
  // Draws again what every cache shows, from nothing.
  auto fresh = [&] {
    for (int i = 0; i < rows; ++i) Row(i)->DropRowCache();
    return PaintList(canvas, list);
  };
  // A row checked by a click on its check box in the window.
  auto check = [&](int i) {
    ASSERT_NO_FATAL_FAILURE(extrastest::ClickCheckBox(dlg->GetPaintManager(), Row(i), "duplicate check window"));
  };

  const std::vector<DWORD> first = PaintList(canvas, list);
  for (int i = 0; i < rows; ++i) ASSERT_TRUE(Row(i)->HasRowCache()) << i;
  const std::vector<int> once = draws();
  EXPECT_EQ(PaintList(canvas, list), first);
  EXPECT_EQ(draws(), once) << "a repaint draws no picture again";

  // Row 1 checked: only its picture changes. Then row 0: the group is whole, both change.
  ASSERT_NO_FATAL_FAILURE(check(1));
  std::vector<int> expected = once;
  ++expected[1];
  const std::vector<DWORD> oneChecked = PaintList(canvas, list);
  EXPECT_EQ(draws(), expected);
  EXPECT_NE(oneChecked, first);
  ASSERT_NO_FATAL_FAILURE(check(0));
  ++expected[0];
  ++expected[1];
  const std::vector<DWORD> wholeGroup = PaintList(canvas, list);
  EXPECT_EQ(draws(), expected);
  EXPECT_EQ(fresh(), wholeGroup) << "the caches show what a fresh drawing shows";

  // A wider name column moves the folder icons: every row draws again, and still right.
  const std::vector<int> beforeWidth = draws();
  list.SetColumnWidth(1, list.GetColumnWidth(1) + 40);
  const std::vector<DWORD> wider = PaintList(canvas, list);
  for (int i = 0; i < rows; ++i) EXPECT_EQ(Row(i)->PictureDraws(), beforeWidth[i] + 1) << i;
  EXPECT_EQ(fresh(), wider);

  // A new size drops the cache; a move does not.
  RECT pos = Row(3)->GetPos();
  OffsetRect(&pos, 0, 1);
  Row(3)->SetPos(pos);
  EXPECT_TRUE(Row(3)->HasRowCache());
  pos.right -= 1;
  Row(3)->SetPos(pos);
  EXPECT_FALSE(Row(3)->HasRowCache());
}

TEST_F(CheckDuplicateDlgTest, RowsThatLeaveTheViewLetGoOfTheirCaches) {
  std::vector<FileSpec> many;
  for (int i = 0; i < 60; ++i)
    many.push_back({L"/f/copy" + std::to_wstring(i) + L".txt", L"h" + std::to_wstring(i / 3), 10, kBase});
  SearchAndFill(many);
  RECT client{};
  GetClientRect(dlg->GetHWND(), &client);
  wwtest::Canvas canvas(client.right + 200, client.bottom + 200);
  CUIList& list = *dlg->List();
  auto cached = [&] {
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i)
      if (Row(i)->HasRowCache()) out.push_back(i);
    return out;
  };
  PaintList(canvas, list);
  const std::vector<int> top = cached();
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.front(), 0);
  EXPECT_LT(top.back(), 30) << "only the rows in view";
  list.SetScrollPos(9999);
  PaintList(canvas, list);
  const std::vector<int> bottom = cached();
  ASSERT_FALSE(bottom.empty());
  EXPECT_EQ(bottom.back(), 59);
  EXPECT_GT(bottom.front(), top.back()) << "the rows scrolled away hold no cache";
  EXPECT_EQ(bottom.size(), top.size());
}

TEST_F(CheckDuplicateDlgTest, DeletingRemovesOnlyTheRowsTheRecycleBinTookAndShowsTheFreedSize) {
  MakeMirrorFiles(SevenCopies());
  SearchAndFill(SevenCopies());
  ChooseFromMenu(L"BtnCheckAll", kMenuKeepOne);  // rows 1, 3, 4, 6
  // The recycle step fails for /c/two-long-name.bin.
  host.refuse.insert(engine.root + L"/c/two-long-name.bin");
  host.answer = IDOK;
  Click(L"BtnDeleteFile");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return host.boxes.size() >= 2; }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(host.boxes[0].text, L"确认要删除这些文件吗？");
  EXPECT_EQ(host.boxes[0].flags, 33u);
  ASSERT_EQ(host.recycled.size(), 1u);
  // /d holds only a checked file: the folder goes as one item.
  const std::vector<std::wstring> asked = host.recycled[0];
  EXPECT_NE(std::find(asked.begin(), asked.end(), engine.root + L"/d"), asked.end());
  EXPECT_EQ(std::find(asked.begin(), asked.end(), engine.root + L"/d/three.dat"), asked.end());
  // Saved: what went to the recycle bin, /b/one-copy.txt, /b/two.bin and /d/three.dat; the
  // lone copies that leave the list with them stay in the cloud.
  EXPECT_EQ(host.boxes[1].text, L"删除完成，帮您节省云盘空间 <c #61A52F>" +
                                    std::wstring(FormatFileSize(100 + 2048 + 10).GetString()) + L"</c> ！");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsControlVisible(L"FolderList"); }, std::chrono::seconds(60), Pump));
  // Left: group h2 with /a/two.bin and the refused copy, which stays checked.
  std::vector<std::wstring> left;
  for (const DuplicateRow& r : dlg->Rows().Rows()) left.push_back(r.path);
  EXPECT_EQ(left, (std::vector<std::wstring>{L"/a/two.bin", L"/c/two-long-name.bin"}));
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true}));
  EXPECT_EQ(dlg->GroupCount(), 1);
  EXPECT_EQ(dlg->List()->GetCount(), 2);
  EXPECT_TRUE(fs::exists(dir / "mirror" / "c" / "two-long-name.bin"));
  EXPECT_GE(engine.refreshes, 1);
}

// The cloud changed after the search: the copy a group keeps was deleted elsewhere, and a
// checked copy got other content. Neither of the checked copies concerned goes (the first
// would be the last copy of its content, the second is no copy any more); the user is told
// to search again, and the others still go.
TEST_F(CheckDuplicateDlgTest, CopiesTheCloudChangedSinceTheSearchAreNotDeleted) {
  MakeMirrorFiles(SevenCopies());
  SearchAndFill(SevenCopies());
  ChooseFromMenu(L"BtnCheckAll", kMenuKeepOne);  // rows 1, 3, 4, 6 checked; 0, 2, 5 kept
  fs::remove(dir / "mirror" / "a" / "one.txt");
  {
    std::lock_guard<std::mutex> hold(engine.catalogue.lock);
    engine.catalogue.stamps[engine.root + L"/c/two-long-name.bin"].version = 2;  // uploaded again
  }
  host.answer = IDOK;
  Click(L"BtnDeleteFile");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return host.boxes.size() >= 2; }, std::chrono::seconds(60), Pump));
  ASSERT_EQ(host.boxes.size(), 3u);
  EXPECT_EQ(host.boxes[0].text, L"确认要删除这些文件吗？");
  ASSERT_EQ(host.recycled.size(), 1u);
  EXPECT_EQ(host.recycled[0], (std::vector<std::wstring>{engine.root + L"/b/two.bin", engine.root + L"/d"}));
  EXPECT_TRUE(fs::exists(dir / "mirror" / "b" / "one-copy.txt"));
  EXPECT_TRUE(fs::exists(dir / "mirror" / "c" / "two-long-name.bin"));
  EXPECT_EQ(host.boxes[1].text, L"有2个文件在扫描后已被修改或删除，没有删除，请重新扫描。");
  EXPECT_EQ(host.boxes[2].text, L"删除完成，帮您节省云盘空间 <c #61A52F>" +
                                    std::wstring(FormatFileSize(2048 + 10).GetString()) + L"</c> ！");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsControlVisible(L"FolderList"); }, std::chrono::seconds(60), Pump));
  // The copies left alone stay listed and checked.
  std::vector<std::wstring> left;
  for (const DuplicateRow& r : dlg->Rows().Rows()) left.push_back(r.path);
  EXPECT_EQ(left, (std::vector<std::wstring>{L"/a/one.txt", L"/b/one-copy.txt", L"/a/two.bin", L"/c/two-long-name.bin"}));
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false, true}));

  // Every copy of a content checked on purpose still goes when all are unchanged.
  host.boxes.clear();
  host.recycled.clear();
  ChooseFromMenu(L"BtnSearch", kMenuScanAll);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
  const std::vector<FileSpec> again = {{L"/c/two-long-name.bin", L"h9", 2048, kBase}, {L"/d2/other.bin", L"h9", 2048, kBase}};
  MakeMirrorFiles(again);
  engine.PostResult(again);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !dlg->IsScanning() && dlg->Rows().Rows().size() == 2 &&
                                                   dlg->IsControlVisible(L"FolderList"); },
                                      std::chrono::seconds(60), Pump));
  CheckRows({0, 1});
  Click(L"BtnDeleteFile");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return host.boxes.size() >= 2; }, std::chrono::seconds(60), Pump));
  ASSERT_EQ(host.recycled.size(), 1u);
  EXPECT_EQ(host.recycled[0], (std::vector<std::wstring>{engine.root + L"/c/two-long-name.bin", engine.root + L"/d2"}));
  EXPECT_EQ(host.boxes[1].text.find(L"删除完成"), 0u);
}

// Another computer deleted duplicates at the same moment and took away, in the cloud, copies
// this one keeps; this catalogue still lists them. The service is asked for the kept copies
// last, just before the deletion (after its questions about the whole folders /b and /d): a
// content whose kept copy is gone there, replaced by other content there, or deleted there
// while the service was being asked about a folder, keeps its checked copies. When the
// service cannot be asked, no checked copy of a content with kept copies goes.
TEST_F(CheckDuplicateDlgTest, CheckedCopiesStayWhenTheServiceNoLongerHoldsTheKeptOnes) {
  enum Change { kGone, kReplaced, kGoneDuringFolderQuestion, kDown };
  const std::vector<std::wstring> kept{engine.root + L"/b/one-copy.txt", engine.root + L"/d"};
  const std::wstring changed = L"有2个文件在扫描后已被修改或删除，没有删除，请重新扫描。";
  const struct {
    Change change;
    const char* what;
    std::vector<std::wstring> recycled;
    std::wstring told;
  } cases[] = {
      {kGone, "a kept copy gone from the service", kept, changed},
      {kReplaced, "a kept copy replaced by other content", kept, changed},
      {kGoneDuringFolderQuestion, "a kept copy deleted while a folder is asked about", kept, changed},
      {kDown, "service down", {}, L"无法连接云端确认保留的文件仍在，有4个文件没有删除，请稍后重试。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.boxes.clear();
    host.recycled.clear();
    MakeMirrorFiles(SevenCopies());
    if (engine.searches.empty()) {
      SearchAndFill(SevenCopies());
    } else {
      ChooseFromMenu(L"BtnSearch", kMenuScanAll);
      ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
      engine.PostResult(SevenCopies());
      ASSERT_TRUE(win::testing::PumpUntil([&] { return !dlg->IsScanning() && dlg->Rows().Rows().size() == 7 &&
                                                       dlg->IsControlVisible(L"FolderList"); },
                                          std::chrono::seconds(60), Pump));
    }
    ChooseFromMenu(L"BtnCheckAll", kMenuKeepOne);  // rows 1, 3, 4, 6 checked; 0, 2, 5 kept
    {
      std::lock_guard<std::mutex> hold(engine.lock);
      engine.asked.clear();
      engine.serviceDown = c.change == kDown;
      // /a/two.bin: the kept copy of /b/two.bin and /c/two-long-name.bin.
      engine.goneFromService.clear();
      engine.goneDuringFolderQuestion.clear();
      if (c.change == kGone || c.change == kDown) engine.goneFromService = {L"/a/two.bin"};
      if (c.change == kGoneDuringFolderQuestion) engine.goneDuringFolderQuestion = {L"/a/two.bin"};
      if (c.change == kReplaced) engine.hashOnService[L"/a/two.bin"] = L"h9";
    }
    host.answer = IDOK;
    Click(L"BtnDeleteFile");
    ASSERT_TRUE(win::testing::PumpUntil([&] { return host.boxes.size() >= 2; }, std::chrono::seconds(60), Pump));
    {
      std::lock_guard<std::mutex> hold(engine.lock);
      ASSERT_EQ(engine.asked.size(), 1u);
      std::vector<std::wstring> asked = engine.asked[0];
      std::sort(asked.begin(), asked.end());
      EXPECT_EQ(asked, (std::vector<std::wstring>{L"/a/one.txt", L"/a/two.bin", L"/c/three.dat"}));
    }
    std::vector<std::wstring> recycled;
    for (const auto& paths : host.recycled) recycled.insert(recycled.end(), paths.begin(), paths.end());
    EXPECT_EQ(recycled, c.recycled);
    EXPECT_TRUE(fs::exists(dir / "mirror" / "b" / "two.bin"));
    EXPECT_TRUE(fs::exists(dir / "mirror" / "c" / "two-long-name.bin"));
    EXPECT_EQ(host.boxes[1].text, c.told);
    EXPECT_EQ(host.boxes.size(), c.recycled.empty() ? 2u : 3u) << "success is told only when something went";
    ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsControlVisible(L"FolderList"); }, std::chrono::seconds(60), Pump));
  }
}

// The catalogue is behind the cloud: another computer put /d/new.txt and /b/new.txt into the
// cloud, and this engine, still taking up changes or cut off from the service, has not
// listed them (they are neither in the catalogue nor on disk). /b and /d hold nothing else the
// catalogue knows of but checked copies; deleting them as folders would take the new files
// along. Only the checked copies go, the folders stay, and the user is told why. So too when
// the engine is idle but has not heard of the new file yet: the service, asked for what the
// folders hold, lists it in the first, and the second is not asked about.
TEST_F(CheckDuplicateDlgTest, AFolderOfCheckedCopiesStaysWhileTheCatalogueMayBeBehindTheCloud) {
  const std::vector<std::wstring> unlisted = {L"/b/new.txt", L"/d/new.txt"};
  const struct {
    int state;
    bool serviceAhead;
  } cases[] = {{3, false}, {kEngineStateStop, false}, {kEngineStateMonitor, true}};
  for (const auto& [state, serviceAhead] : cases) {
    SCOPED_TRACE(state);
    {
      std::lock_guard<std::mutex> hold(engine.lock);
      engine.onServiceOnly.clear();
      engine.folderQuestions.clear();
      if (serviceAhead) engine.onServiceOnly[L"/b"] = {{L"new.txt", false}};
    }
    fs::remove_all(dir / "mirror");
    fs::create_directories(dir / "mirror");
    host.boxes.clear();
    host.recycled.clear();
    engine.state = kEngineStateMonitor;
    MakeMirrorFiles(SevenCopies());
    // The start page's button the first time, the search button's "全盘扫描" on a result.
    if (dlg->IsControlVisible(L"BtnScanAll"))
      Click(L"BtnScanAll");
    else
      ChooseFromMenu(L"BtnSearch", kMenuScanAll);
    ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
    engine.PostResult(SevenCopies());
    ASSERT_TRUE(win::testing::PumpUntil([&] { return !dlg->IsScanning() && dlg->Rows().Rows().size() == 7 &&
                                                     dlg->IsControlVisible(L"FolderList"); },
                                        std::chrono::seconds(60), Pump));
    ChooseFromMenu(L"BtnCheckAll", kMenuKeepOne);  // rows 1, 3, 4, 6: all of /b and /d
    engine.state = state;
    host.answer = IDOK;
    Click(L"BtnDeleteFile");
    ASSERT_TRUE(win::testing::PumpUntil([&] { return !host.boxes.empty() && host.boxes.back().text.find(L"删除完成") == 0; },
                                        std::chrono::seconds(60), Pump));
    ASSERT_EQ(host.boxes.size(), 3u);
    ASSERT_EQ(host.recycled.size(), 1u);
    EXPECT_EQ(host.recycled[0], (std::vector<std::wstring>{engine.root + L"/b/one-copy.txt", engine.root + L"/b/two.bin",
                                                           engine.root + L"/c/two-long-name.bin",
                                                           engine.root + L"/d/three.dat"}));
    const auto recycled = RecycledTest(engine.root, host.recycled[0]);
    for (const std::wstring& path : unlisted) EXPECT_FALSE(recycled(path)) << win::WideToUtf8(path);
    EXPECT_TRUE(fs::is_directory(dir / "mirror" / "b"));
    EXPECT_TRUE(fs::is_directory(dir / "mirror" / "d"));
    EXPECT_EQ(host.boxes[1].text,
              L"网盘正在同步或没有连接，无法确认2个文件夹中没有本机尚未收到的文件：只删除了其中选中的文件，文件夹保留。");
    EXPECT_EQ(host.boxes[2].text, L"删除完成，帮您节省云盘空间 <c #61A52F>" +
                                      std::wstring(FormatFileSize(100 + 2048 + 2048 + 10).GetString()) + L"</c> ！");
    ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsControlVisible(L"FolderList"); }, std::chrono::seconds(60), Pump));
    EXPECT_EQ(dlg->List()->GetCount(), 0);
    if (serviceAhead) {
      std::lock_guard<std::mutex> hold(engine.lock);
      EXPECT_EQ(engine.folderQuestions, std::vector<std::wstring>{L"/b"});
    }
  }
}

TEST_F(CheckDuplicateDlgTest, AWholeGroupAsksWithItsCountAndACancelLeavesEverything) {
  MakeMirrorFiles(SevenCopies());
  SearchAndFill(SevenCopies());
  CheckRows({5, 6});
  host.answer = IDCANCEL;
  Click(L"BtnDeleteFile");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !host.boxes.empty(); }, std::chrono::seconds(60), Pump));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text,
            L"发现您选择<c #EE4C26><b>1</b></c>组重复文件的<c #EE4C26>所有项目</c>，确认删除吗？");
  EXPECT_EQ(host.boxes[0].flags, 49u);
  EXPECT_TRUE(host.recycled.empty());
  EXPECT_EQ(dlg->Rows().Rows().size(), 7u);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false, false, false, true, true}));
  EXPECT_TRUE(dlg->IsControlEnabled(L"BtnDeleteFile"));
}

TEST_F(CheckDuplicateDlgTest, TheEmptyFolderScanListsTopmostFoldersAndRemovesThem) {
  const fs::path m = dir / "mirror";
  fs::create_directories(m / "a" / "b" / "c");
  fs::create_directories(m / "d" / "e");
  std::ofstream(m / "d" / "file.txt") << "x";
  fs::create_directories(m / "f");
  engine.catalogue.unrecorded.insert(win::Utf8ToWide((m / "f").string()));
  std::vector<std::wstring> listed;
  host.onModal = [&](CWindowWnd& window) { duptest::DeleteInEmptyFolderWindow(window, &listed); };
  Click(L"EmptyFolderAutoDelete", NotifyLink);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return host.modalRuns == 1 && dlg->IsControlVisible(L"BtnScanAll"); }, std::chrono::seconds(60), Pump));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::wstring>{win::Utf8ToWide((m / "a").string()), win::Utf8ToWide((m / "d" / "e").string())}));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !host.boxes.empty(); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(host.boxes.back().text, L"恭喜，成功删除2个空文件夹");
  EXPECT_FALSE(fs::exists(m / "a"));
  EXPECT_FALSE(fs::exists(m / "d" / "e"));
  EXPECT_TRUE(fs::exists(m / "d" / "file.txt"));

  // Nothing left to find (the root has no record): a message, and the start page again.
  host.onModal = nullptr;
  engine.catalogue.unrecorded.insert(engine.root);
  fs::remove_all(m / "f");
  fs::remove_all(m / "d");
  Click(L"EmptyFolderAutoDelete", NotifyLink);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return host.boxes.back().text == L"没有找到空文件夹。"; }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(host.modalRuns, 1);
  EXPECT_TRUE(dlg->IsControlVisible(L"BtnScanAll"));
}

// The user deletes the empty folders found while the engine still takes up changes or has
// lost the service: the cloud may hold files in them the catalogue has not listed yet, so none
// goes and the user is told why; once the engine is idle they go.
TEST_F(CheckDuplicateDlgTest, EmptyFoldersStayWhileTheCatalogueMayBeBehindTheCloud) {
  const fs::path m = dir / "mirror";
  std::ofstream(m / "keep.txt") << "x";
  for (const int state : {3, kEngineStateStop}) {
    SCOPED_TRACE(state);
    fs::create_directories(m / "a");
    host.boxes.clear();
    host.recycled.clear();
    std::vector<std::wstring> listed;
    host.onModal = [&](CWindowWnd& window) {
      engine.state = state;
      duptest::DeleteInEmptyFolderWindow(window, &listed);
    };
    engine.state = kEngineStateMonitor;
    Click(L"EmptyFolderAutoDelete", NotifyLink);
    ASSERT_TRUE(win::testing::PumpUntil([&] { return !host.boxes.empty() && dlg->IsControlVisible(L"EmptyFolderAutoDelete"); },
                                        std::chrono::seconds(60), Pump));
    Pump();
    EXPECT_EQ(listed, (std::vector<std::wstring>{win::Utf8ToWide((m / "a").string())}));
    EXPECT_TRUE(host.recycled.empty());
    EXPECT_TRUE(fs::is_directory(m / "a"));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, L"网盘正在同步或没有连接，无法确认这些文件夹仍是空的，没有删除，请稍后重试。");
  }
  host.boxes.clear();
  host.onModal = [&](CWindowWnd& window) {
    std::vector<std::wstring> listed;
    duptest::DeleteInEmptyFolderWindow(window, &listed);
  };
  engine.state = kEngineStateMonitor;
  Click(L"EmptyFolderAutoDelete", NotifyLink);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !host.boxes.empty(); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(host.boxes.back().text, L"恭喜，成功删除1个空文件夹");
  EXPECT_FALSE(fs::exists(m / "a"));
}

// The user looks at the list of empty folders while a file arrives in one of them (the
// cloud or the disk): deleting keeps that folder with its file and says so; the other goes.
TEST_F(CheckDuplicateDlgTest, AFolderThatGotAFileSinceTheScanIsNotDeleted) {
  const fs::path m = dir / "mirror";
  fs::create_directories(m / "a" / "b");
  fs::create_directories(m / "g");
  std::ofstream(m / "keep.txt") << "x";
  std::vector<std::wstring> listed;
  host.onModal = [&](CWindowWnd& window) {
    std::ofstream(m / "a" / "b" / "new.txt") << "arrived";
    duptest::DeleteInEmptyFolderWindow(window, &listed);
  };
  Click(L"EmptyFolderAutoDelete", NotifyLink);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return host.modalRuns == 1 && !host.boxes.empty(); },
                                      std::chrono::seconds(60), Pump));
  Pump();
  std::sort(listed.begin(), listed.end());
  ASSERT_EQ(listed, (std::vector<std::wstring>{win::Utf8ToWide((m / "a").string()), win::Utf8ToWide((m / "g").string())}));
  ASSERT_EQ(host.recycled.size(), 1u);
  EXPECT_EQ(host.recycled[0], (std::vector<std::wstring>{win::Utf8ToWide((m / "g").string())}));
  EXPECT_TRUE(fs::exists(m / "a" / "b" / "new.txt"));
  EXPECT_FALSE(fs::exists(m / "g"));
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[0].text, L"有1个文件夹已不是空文件夹，没有删除。");
  EXPECT_EQ(host.boxes[1].text, L"恭喜，成功删除1个空文件夹");

  // Every listed folder got something: nothing goes to the recycle bin and no success is told.
  host.boxes.clear();
  fs::create_directories(m / "h");
  host.onModal = [&](CWindowWnd& window) {
    std::ofstream(m / "h" / "late.txt") << "x";
    duptest::DeleteInEmptyFolderWindow(window, &listed);
  };
  Click(L"EmptyFolderAutoDelete", NotifyLink);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return host.modalRuns == 2 && !host.boxes.empty(); },
                                      std::chrono::seconds(60), Pump));
  Pump();
  EXPECT_EQ(host.recycled.size(), 1u);
  EXPECT_TRUE(fs::exists(m / "h" / "late.txt"));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, L"有1个文件夹已不是空文件夹，没有删除。");
}

// In the empty-folder window the user clears every check, checks them all again, clears them
// and checks one row's box: with nothing checked there is nothing to delete, and only the
// folder left checked goes.
TEST_F(CheckDuplicateDlgTest, OnlyTheFoldersLeftCheckedInTheEmptyFolderWindowAreDeleted) {
  const fs::path m = dir / "mirror";
  for (const char* folder : {"a", "b", "c"}) fs::create_directories(m / folder);
  std::ofstream(m / "keep.txt") << "x";
  const std::wstring b = win::Utf8ToWide((m / "b").string());
  host.onModal = [&](CWindowWnd& window) {
    auto* empty = dynamic_cast<CDlgEmptyFolderModal*>(&window);
    ASSERT_NE(empty, nullptr);
    std::vector<std::wstring> listed;
    ASSERT_NO_FATAL_FAILURE(duptest::ReadEmptyFolderRows(*empty, &listed));
    const auto at = std::find(listed.begin(), listed.end(), b);
    ASSERT_NE(at, listed.end());
    auto* rowB = static_cast<CUIDuplicateListItem*>(empty->List()->GetItemAt(static_cast<int>(at - listed.begin())));
    CUIPaintManager& pm = empty->GetPaintManager();
    auto press = [&](LPCWSTR name, int type) {
      extrastest::PressThroughTheWindow(pm, empty->FindControl(name), "empty folder window", type);
    };
    auto checked = [&] {
      std::vector<bool> out;
      for (int i = 0; i < empty->List()->GetCount(); ++i) out.push_back(static_cast<CUIDuplicateListItem*>(empty->List()->GetItemAt(i))->GetCheck());
      return out;
    };
    ASSERT_NO_FATAL_FAILURE(press(L"LinkCancelAllSelected", NotifyLink));
    EXPECT_EQ(checked(), std::vector<bool>(3, false));
    EXPECT_TRUE(empty->Selected().empty());
    EXPECT_FALSE(empty->IsControlEnabled(L"BtnDeleteFile")) << "nothing is checked to delete";
    ASSERT_NO_FATAL_FAILURE(press(L"LinkSelectAll", NotifyLink));
    EXPECT_EQ(checked(), std::vector<bool>(3, true));
    EXPECT_EQ(empty->Selected().size(), 3u);
    ASSERT_NO_FATAL_FAILURE(press(L"LinkCancelAllSelected", NotifyLink));
    ASSERT_NO_FATAL_FAILURE(extrastest::ClickCheckBox(pm, rowB, "empty folder window"));
    EXPECT_EQ(empty->Selected(), std::vector<std::wstring>{b});
    extrastest::PressThroughTheWindow(pm, empty->FindControl(L"BtnDeleteFile"), "empty folder window", NotifyClick,
                                      false, false);
  };
  Click(L"EmptyFolderAutoDelete", NotifyLink);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return host.modalRuns == 1 && !host.boxes.empty(); },
                                      std::chrono::seconds(60), Pump));
  ASSERT_EQ(host.recycled.size(), 1u);
  EXPECT_EQ(host.recycled[0], std::vector<std::wstring>{b});
  EXPECT_FALSE(fs::exists(m / "b"));
  EXPECT_TRUE(fs::is_directory(m / "a"));
  EXPECT_TRUE(fs::is_directory(m / "c"));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, L"恭喜，成功删除1个空文件夹");
}

TEST_F(CheckDuplicateDlgTest, TheCaptionBandDragsItsButtonsClickAndTheFrameSizes) {
  RECT rc{};
  GetClientRect(dlg->GetHWND(), &rc);
  const RECT close = dlg->FindControl(L"BtnClose")->GetPos();
  struct Case {
    POINT pt;
    LRESULT hit;
  };
  const Case cases[] = {
      {{300, 30}, HTCAPTION},                                          // the title band
      {{(close.left + close.right) / 2, (close.top + close.bottom) / 2}, HTCLIENT},  // a button in it
      {{9, 300}, HTLEFT},
      {{rc.right - 9, 300}, HTRIGHT},
      {{300, rc.bottom - 9}, HTBOTTOM},
      {{rc.right - 15, rc.bottom - 15}, HTBOTTOMRIGHT},                // the wider corner zone
      {{9, rc.bottom - 9}, HTBOTTOMLEFT},
      {{400, 400}, HTCLIENT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dlg->HitTest(c.pt), c.hit) << c.pt.x << "," << c.pt.y;
  MINMAXINFO info{};
  SendMessageW(dlg->GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 600);
  EXPECT_EQ(info.ptMinTrackSize.y, 430);
}

// The window's place and column widths are the user's settings (the user's file, not the
// machine's): the stored widths come back (never below a column's smallest width), a closed
// normal window stores the widths its header's dividers were dragged to, and a window
// closed while maximised stores nothing; the caption's double click maximises and restores.
TEST(CheckDuplicateDlgSettingsTest, ColumnWidthsAreKeptAndAMaximisedWindowStoresNothing) {
  SuiteRoots roots;
  duptest::UseDefaultSkin();
  CUIConfig config;
  config.SetUser(L"dupcheck");
  config.SetDuplicateListFilePathWidth(400);
  config.SetUserInt(L"DuplicateListFileSizeWidth", 10);
  duptest::FakeEngine engine;
  duptest::FakeHost host;
  auto widths = [](CCheckDuplicateFileDlg& d) {
    std::vector<int> out;
    for (int c = 0; c < 5; ++c) out.push_back(d.List()->GetColumnWidth(c));
    return out;
  };
  {
    CCheckDuplicateFileDlg dlg(&engine, &host, &config);
    ASSERT_NE(dlg.Create(nullptr), nullptr);
    ASSERT_NO_FATAL_FAILURE(SearchAndFill(dlg, engine, SevenCopies()));
    // The folder column fills what the others leave (CheckDuplicateDlgColumnFillTest).
    const std::vector<int> w = widths(dlg);
    EXPECT_EQ((std::vector<int>{w[0], w[1], w[3], w[4]}), (std::vector<int>{30, 185, 140, 50}));
    // Wider, then back a little narrower.
    ASSERT_NO_FATAL_FAILURE(extrastest::DragColumnDivider(dlg, 1, 250 - w[1]));
    EXPECT_EQ(dlg.List()->GetColumnWidth(1), 250) << "the drag of the name column's divider";
    ASSERT_NO_FATAL_FAILURE(extrastest::DragColumnDivider(dlg, 1, 222 - 250));
    EXPECT_EQ(dlg.List()->GetColumnWidth(1), 222);
    ASSERT_NO_FATAL_FAILURE(CloseWithItsButton(dlg));
  }
  EXPECT_EQ(config.GetDuplicateListFileNameWidth(), 222);
  EXPECT_EQ(config.GetDuplicateListFileSizeWidth(), 50);
  const auto widthOf = [](const RECT& r) { return static_cast<int>(r.right - r.left); };
  const int width = widthOf(config.GetDuplicateDialogRect());
  EXPECT_EQ(width, 870);
  for (const wchar_t* key : {L"DuplicateListFileNameWidth", L"DuplicateDialog_Width"})
    EXPECT_EQ(config.GetInt(key, -1), -1) << "stored for the machine: " << win::WideToUtf8(key);

  CCheckDuplicateFileDlg dlg(&engine, &host, &config);
  ASSERT_NE(dlg.Create(nullptr), nullptr);
  EXPECT_EQ(dlg.List()->GetColumnWidth(1), 222);
  ASSERT_NO_FATAL_FAILURE(SearchAndFill(dlg, engine, SevenCopies()));
  ASSERT_NO_FATAL_FAILURE(DoubleClickTheCaption(dlg));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return IsZoomed(dlg.GetHWND()) != FALSE; }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(dlg.FindButton(L"BtnMax")->GetToolTip(), CStdString(L"恢复"));
  ASSERT_NO_FATAL_FAILURE(extrastest::DragColumnDivider(dlg, 1, 300 - dlg.List()->GetColumnWidth(1)));
  EXPECT_EQ(dlg.List()->GetColumnWidth(1), 300);
  ASSERT_NO_FATAL_FAILURE(DoubleClickTheCaption(dlg));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !IsZoomed(dlg.GetHWND()); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(dlg.FindButton(L"BtnMax")->GetToolTip(), CStdString(L"最大化"));
  EXPECT_EQ(dlg.List()->GetColumnWidth(1), 222) << "back from maximised: the widths of the normal window";
  // Maximised again and closed: nothing is stored.
  ASSERT_NO_FATAL_FAILURE(extrastest::DragColumnDivider(dlg, 1, 260 - dlg.List()->GetColumnWidth(1)));
  EXPECT_EQ(dlg.List()->GetColumnWidth(1), 260);
  ASSERT_NO_FATAL_FAILURE(DoubleClickTheCaption(dlg));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return IsZoomed(dlg.GetHWND()) != FALSE; }, std::chrono::seconds(60), Pump));
  ASSERT_NO_FATAL_FAILURE(extrastest::DragColumnDivider(dlg, 1, 333 - dlg.List()->GetColumnWidth(1)));
  EXPECT_EQ(dlg.List()->GetColumnWidth(1), 333);
  RECT zoomed{};
  GetWindowRect(dlg.GetHWND(), &zoomed);
  ASSERT_NO_FATAL_FAILURE(CloseWithItsButton(dlg));
  EXPECT_EQ(config.GetDuplicateListFileNameWidth(), 222);
  EXPECT_EQ(widthOf(config.GetDuplicateDialogRect()), width);
  EXPECT_NE(zoomed.right - zoomed.left, width);
}

// The header's fill mode: the folder column takes the width the other columns leave, while
// the window minimised with its button holds the columns, and back from there they fill
// 2000 ms later. The wheel over the list scrolls three rows and ends the fill until the next
// size change.
TEST_F(CheckDuplicateDlgTest, TheFolderColumnFillsTheWidthHoldsWhileMinimisedAndFillsAgainLater) {
  std::vector<FileSpec> many;
  for (int i = 0; i < 40; ++i)
    many.push_back({L"/f" + std::to_wstring(i / 2) + L"/copy" + std::to_wstring(i) + L".txt",
                    L"h" + std::to_wstring(i / 2), 10, kBase});
  SearchAndFill(many);
  win::ManualClock clock(GetTickCount64());
  CUIList* list = dlg->List();
  CUIListHeader* header = list->GetHeader();
  ASSERT_NE(header, nullptr);
  auto width = [&](int c) { return list->GetColumnWidth(c); };
  auto filled = [&] {
    const RECT h = header->GetPos();
    int sum = 0;
    for (int c = 0; c < 5; ++c) sum += width(c);
    return header->IsAutofix() && sum == h.right - h.left;
  };
  ASSERT_TRUE(filled()) << "after a result the columns fill the list";
  const int name = width(1), folder = width(2);

  // A wider window: only the folder column grows.
  RECT rc{};
  GetWindowRect(dlg->GetHWND(), &rc);
  SetWindowPos(dlg->GetHWND(), nullptr, 0, 0, rc.right - rc.left + 100, rc.bottom - rc.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_TRUE(filled());
  EXPECT_EQ(width(1), name);
  EXPECT_EQ(width(2), folder + 100);

  // Minimised with its caption button: the columns hold; restored (as the task bar gives
  // it back): they fill again only when the timer fires.
  const HWND hwnd = dlg->GetHWND();
  Click(L"BtnMin");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return IsIconic(hwnd) != FALSE; }, std::chrono::seconds(60), Pump))
      << "a click on the minimise button left the window as it was";
  EXPECT_FALSE(header->IsAutofix());
  EXPECT_EQ(width(2), folder + 100) << "no fill while minimised";
  EXPECT_EQ(width(1), name);
  ShowWindow(hwnd, SW_RESTORE);
  Pump();
  ASSERT_FALSE(IsIconic(hwnd));
  clock.Advance(kDupColumnFillDelayMs - 1);
  Pump();
  EXPECT_FALSE(header->IsAutofix()) << "not before its 2000 ms";
  EXPECT_EQ(width(2), folder + 100);
  clock.Advance(1);
  ASSERT_TRUE(win::testing::PumpUntil(filled, std::chrono::seconds(60), Pump));
  EXPECT_EQ(width(2), folder + 100);
  EXPECT_EQ(width(1), name);

  // The wheel turned over a row: three rows down, and the fill ends; turned back: up again.
  extrastest::PaintNow(dlg->GetPaintManager());
  const RECT row = Row(0)->GetPos();
  const POINT onRow{(row.left + row.right) / 2, row.top + 5};
  ASSERT_TRUE(uitest::IsWithin(dlg->GetPaintManager().FindControlAt(onRow), Row(0)))
      << "the first row is covered by " << uitest::DescribeControl(dlg->GetPaintManager().FindControlAt(onRow));
  const int before = list->GetScrollPos();
  ASSERT_TRUE(WheelThroughTheWindow(hwnd, onRow, -120));
  EXPECT_EQ(list->GetScrollPos(), before + 90);
  EXPECT_FALSE(header->IsAutofix());
  ASSERT_TRUE(WheelThroughTheWindow(hwnd, onRow, 120));
  EXPECT_EQ(list->GetScrollPos(), before);
}

// The message box this window asks with, and the folder picker while it is open, are hidden
// and shown with the window; other windows are left alone.
TEST_F(CheckDuplicateDlgTest, TheOpenMessageBoxAndFolderPickerHideAndShowWithTheWindow) {
  const HWND self = dlg->GetHWND();
  CMessageBoxWnd own, foreign, picker;
  ASSERT_NE(own.Create(self, L"确认要删除这些文件吗？", L"文件去重", MB_OKCANCEL, nullptr), nullptr);
  ASSERT_NE(foreign.Create(nullptr, L"another owner", L"文件去重", MB_OK, nullptr), nullptr);
  ASSERT_NE(picker.Create(self, L"", L"请选择想要排重的目录：", MB_OK, nullptr), nullptr);
  auto visible = [](CWindowWnd& w) { return IsWindowVisible(w.GetHWND()) != FALSE; };

  ShowWindow(self, SW_HIDE);
  EXPECT_FALSE(visible(own));
  EXPECT_TRUE(visible(foreign));
  EXPECT_TRUE(visible(picker)) << "no picker is open";
  ShowWindow(self, SW_SHOWNA);
  EXPECT_TRUE(visible(own));
  EXPECT_TRUE(visible(foreign));

  // While the user picks a folder.
  host.pickerWindow = picker.GetHWND();
  std::vector<bool> seen;
  host.whilePicking = [&] {
    ShowWindow(self, SW_HIDE);
    seen.push_back(visible(picker));
    ShowWindow(self, SW_SHOWNA);
    seen.push_back(visible(picker));
  };
  Click(L"CustomScan", NotifyLink);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_TRUE(engine.searches.empty()) << "the picker was cancelled";
  // Closed: the picker window is no longer the window's to hide.
  host.whilePicking = nullptr;
  ShowWindow(self, SW_HIDE);
  EXPECT_TRUE(visible(picker));
  for (CWindowWnd* w : {static_cast<CWindowWnd*>(&own), static_cast<CWindowWnd*>(&foreign),
                        static_cast<CWindowWnd*>(&picker)})
    DestroyWindow(w->GetHWND());
}

// EXTRAS_TEST_SHOTS names a folder for the window's pictures.
PICTURE_F(CheckDuplicateDlgTest, PictureWhenAsked) {
  const char* folder = std::getenv("EXTRAS_TEST_SHOTS");
  if (folder == nullptr) GTEST_SKIP() << "EXTRAS_TEST_SHOTS names no folder";
  SearchAndFill(SevenCopies());
  CheckRows({1, 5, 6});
  for (int i = 0; i < 30; ++i) {
    Pump();
    Sleep(5);
  }
  win::SurfaceOf(dlg->GetHWND()).save(QString::fromUtf8((std::string(folder) + "/duplicate_result.png").c_str()), "PNG");
  // On a display, EXTRAS_TEST_HOLD keeps the window up for that many seconds to be looked at.
  if (const char* hold = std::getenv("EXTRAS_TEST_HOLD")) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(hold));
    RedrawWindow(dlg->GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    while (std::chrono::steady_clock::now() < until) {
      Pump();
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

// The window closed (by the main window, or the program ending) before it read what was
// posted to it: the records are freed and the result's array given back once (TearDown
// checks the arrays; the sanitizer's leak check the rest).
TEST_F(CheckDuplicateDlgTest, NoticesStillQueuedWhenTheWindowGoesAreGivenBack) {
  Click(L"BtnScanAll");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
  const HWND window = dlg->GetHWND();
  const WPARAM progress = engine.Hand(desk::DuplicateProgressCopy{40, L"/a/one.txt"});
  ASSERT_TRUE(PostMessageW(window, desk::WM_DUP_PROGRESS, progress, 0));
  engine.PostResult(SevenCopies(), 7, true);  // a limit notice, then the result with its array
  const std::uintptr_t location = DuplicateLocationText::Hand(L"a");
  ASSERT_TRUE(PostMessageW(window, WM_DUP_OPEN_LOCATION, static_cast<WPARAM>(location), 0));
  ASSERT_EQ(engine.arrays.size(), 1u);
  DestroyWindow(window);
  EXPECT_TRUE(engine.arrays.empty()) << "the queued result's array was not given back";
  EXPECT_EQ(PostedRecords<desk::DuplicateProgressCopy>::Take(progress), nullptr) << "taken by the drain";
  EXPECT_EQ(DuplicateLocationText::Take(location), nullptr) << "taken by the drain";
  MSG m{};
  EXPECT_FALSE(PeekMessageW(&m, window, desk::WM_DUP_RESULT, WM_DUP_OPEN_LOCATION, PM_NOREMOVE));
}

// The binding's notices and the window's own folder request carry numbers handed out in this
// process. Made-up numbers, the addresses of live records and a number handed for another
// record show, change, open and free nothing; the handed result still lists its rows after.
TEST_F(CheckDuplicateDlgTest, NumbersNotHandedOutShowOpenAndFreeNothing) {
  Click(L"BtnScanAll");
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
  PostMessageW(dlg->GetHWND(), desk::WM_DUP_PROGRESS, engine.Hand(desk::DuplicateProgressCopy{42, L"/a"}), 0);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return TextOf(L"InfoTitle").find(L"42%") != std::wstring::npos; }, std::chrono::seconds(60), Pump));
  const std::wstring shown = TextOf(L"InfoTitle");

  skyapi::PathInfoEntry* block = engine.MakeArray(SevenCopies());
  const desk::DuplicateResultCopy result{block, 7, 7, L""};
  const desk::DuplicateProgressCopy progress{99, L"/b"};
  const std::wstring path = L"/a/two.bin";
  const WPARAM otherRecord = engine.Hand(desk::DuplicateProgressCopy{98, L"/c"});
  auto address = [](const auto& record) { return reinterpret_cast<WPARAM>(&record); };
  const struct {
    const char* what;
    UINT message;
    WPARAM real;
  } notices[] = {
      {"result", desk::WM_DUP_RESULT, address(result)},
      {"limit", desk::WM_DUP_LIMIT, address(result)},
      {"progress", desk::WM_DUP_PROGRESS, address(progress)},
      {"open location", WM_DUP_OPEN_LOCATION, address(path)},
  };
  for (const auto& notice : notices) {
    for (WPARAM forged : {WPARAM{0x5eed1234}, notice.real, ~WPARAM{0}}) SendMessageW(dlg->GetHWND(), notice.message, forged, 0);
    if (notice.message != desk::WM_DUP_PROGRESS) SendMessageW(dlg->GetHWND(), notice.message, otherRecord, 0);
    Pump();
    EXPECT_TRUE(dlg->IsScanning()) << notice.what;
    EXPECT_EQ(TextOf(L"InfoTitle"), shown) << notice.what;
    EXPECT_EQ(dlg->List()->GetCount(), 0) << notice.what;
    EXPECT_EQ(engine.Freed(block), 0) << notice.what;
    EXPECT_TRUE(host.opened.empty()) << notice.what;
  }
  EXPECT_EQ(result.count, 7u);
  EXPECT_EQ(path, L"/a/two.bin");
  EXPECT_NE(PostedRecords<desk::DuplicateProgressCopy>::Take(otherRecord), nullptr) << "another record's number stays handed out";

  PostMessageW(dlg->GetHWND(), desk::WM_DUP_RESULT, engine.Hand(result), 0);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->List()->GetCount() == 7 && !dlg->IsScanning(); }, std::chrono::seconds(60), Pump));
  EXPECT_EQ(engine.Freed(block), 1);
}

}  // namespace
}  // namespace extras
