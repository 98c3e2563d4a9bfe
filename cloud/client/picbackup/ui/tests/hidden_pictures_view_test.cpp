// The ignored-pictures window over a real manager: folders before pictures, the restore
// button following the selection, the natural name order, a restore that empties the list
// and the reminder to scan, the close button that asks nothing, rows of files that are gone,
// a folder ignored while the window is open, and an open that comes after the rows moved.
#include "clickable_controls.h"
#include "picbackup_ui/hidden_pictures_view.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "manager_test_support.h"
#include "ui/skin_manager.h"
#include "ui/ui_app.h"
#include "win/window.h"
#include "ui_test_support.h"
#include "win/testing/pictures.h"

using namespace picbackup_ui;
using picbackup::MakePictureKey;
using picbackup_test::Jpeg;
using picbackup_test::Wide;
using picbackup_test::WriteJpeg;
using picbackup_ui_test::PumpUntil;
using picbackup_ui_test::UseDefaultSkin;
using picbackup_ui_test::U8;
namespace fs = std::filesystem;

namespace {

// A row of the name order's tests: a folder or a picture with its two column texts.
struct OrderRow {
  FileListItem item;
  RowInfo row;
  OrderRow(bool folder, const wchar_t* name, const wchar_t* location) {
    item.isFolder = folder ? 1 : 0;
    row.data = &item;
    row.cells.Assign(2);
    row.cells[0]->sortKey = MakeTextSortKey(name);
    row.cells[1]->sortKey = MakeTextSortKey(location);
  }
};

TEST(PictureBackupRowOrder, FoldersComeFirstThenTheNaturalOrderOfTheColumn) {
  OrderRow folderZ(true, L"Z", L"/p/z"), folderA(true, L"A", L"/q"), img9(false, L"IMG9.jpg", L"/p/10"),
      img10(false, L"IMG10.jpg", L"/p/9");
  EXPECT_TRUE(CompareTreeNodesFolderFirst(&folderZ.row, &img9.row));
  EXPECT_FALSE(CompareTreeNodesFolderFirst(&img9.row, &folderZ.row));
  EXPECT_TRUE(CompareTreeNodesFolderFirst(&folderA.row, &folderZ.row));
  EXPECT_TRUE(CompareTreeNodesFolderFirst(&img9.row, &img10.row));  // 9 before 10
  EXPECT_FALSE(CompareTreeNodesFolderFirst(&img10.row, &img9.row));
  // By location: folders first, then "/p/9" before "/p/10".
  EXPECT_TRUE(CompareLocationFolderFirst(&folderA.row, &img10.row));
  EXPECT_TRUE(CompareLocationFolderFirst(&img10.row, &img9.row));
  EXPECT_TRUE(CompareLocationFolderFirst(&folderZ.row, &folderA.row));
  // Missing records or cells order nothing.
  RowInfo bare;
  EXPECT_FALSE(CompareTreeNodesFolderFirst(&bare, &img9.row));
  EXPECT_FALSE(CompareLocationFolderFirst(&img9.row, &bare));
  EXPECT_FALSE(CompareLocationFolderFirst(nullptr, &img9.row));
  OrderRow oneCell(false, L"x", L"");
  oneCell.row.cells.Assign(1);
  EXPECT_FALSE(CompareLocationFolderFirst(&oneCell.row, &img9.row));
  EXPECT_EQ(U8(NameOfPath(L"/p/a/IMG1.jpg")), "IMG1.jpg");
  EXPECT_EQ(U8(LocationOfPath(L"/p/a/IMG1.jpg")), "/p/a");
  EXPECT_EQ(U8(LocationOfPath(L"bare")), "bare");
}

class PictureBackupHiddenViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDefaultSkin();
    WriteJpeg(bench / "data/Trip/a.jpg", Jpeg(600, 600));
    WriteJpeg(bench / "data/home/b.jpg", Jpeg(600, 600));
    WriteJpeg(bench / "data/work/c.jpg", Jpeg(600, 600));
    for (const char* name : {"IMG9.jpg", "IMG10.jpg", "IMG2.jpg"}) WriteJpeg(bench / "data/pics" / name, Jpeg(600, 600));
    ASSERT_NO_FATAL_FAILURE(bench.Open());
    ASSERT_NO_FATAL_FAILURE(bench.Scan());
    view = std::make_unique<CViewPictureBackupHide>(*bench.manager);
    view->SetAsk([this](HWND, const CString& text, const CString& caption, SIZE) {
      asked.push_back(U8(caption) + ": " + U8(text));
      return answer;
    });
  }
  void TearDown() override {
    unsetenv("SUITE_OPEN_COMMAND");
    if (view && view->GetHWND() != nullptr && IsWindow(view->GetHWND())) DestroyWindow(view->GetHWND());
    view.reset();
    picbackup_ui_test::Pump();
  }
  std::wstring Path(const char* name) { return Wide(bench / name); }
  std::wstring FolderKey(const char* picture) { return bench.manager->Keys().GetFolderKey(Path(picture)); }
  void Open() {
    ASSERT_NE(view->CreateDialogWindow(nullptr), nullptr) << "picture_bakcup\\skin_hide.xml did not load";
    picbackup_ui_test::Pump();
  }
  // The list sorts its rows on its drawing thread once they are added: rows are read by
  // index, and a row found by its key is used, under the list's lock.
  // Row keys in list order.
  std::vector<std::string> Keys() {
    CListItemsLock hold(view->List());
    std::vector<std::string> out;
    for (int row = 0; row < view->List().GetItemCount(1); ++row) out.push_back(U8(view->List().GetItemKey(row)));
    return out;
  }
  // Opens the row of the key (-1 when none) as the list reports an activation. The open
  // starts a program and waits for nothing.
  void OpenRowOf(const std::wstring& key) {
    CListItemsLock hold(view->List());
    view->OpenRow(view->List().FindItem(CString(key.c_str())));
  }
  // Opens go to a script of the case's own that writes what it is handed into a log.
  void RecordOpens() {
    const fs::path script = bench / "open.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << OpenLog().string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    setenv("SUITE_OPEN_COMMAND", script.c_str(), 1);
  }
  fs::path OpenLog() { return bench / "opened.log"; }
  // What was opened, once a whole line of it came; empty when nothing came in time.
  std::string Opened() {
    std::string text;
    EXPECT_TRUE(PumpUntil([&] {
      std::ifstream in(OpenLog());
      std::stringstream s;
      s << in.rdbuf();
      text = s.str();
      return !text.empty() && text.back() == '\n';
    }));
    return text;
  }
  void Click(const wchar_t* name, int type = NotifyClick) {
    CUIControl* control = view->FindControl(name);
    ASSERT_NE(control, nullptr) << win::WideToUtf8(name);
    if (!uitest::ExpectClickable(view->GetPaintManager(), control, "ignored pictures window")) return;
    TNotifyUI msg;
    msg.Type = type;
    msg.pSender = control;
    view->Notify(msg);
    picbackup_ui_test::Pump();
  }

  picbackup_test::Bench bench;
  std::unique_ptr<CViewPictureBackupHide> view;
  std::vector<std::string> asked;
  int answer = 1;
};

TEST_F(PictureBackupHiddenViewTest, FoldersComeBeforePicturesAndRestoreFollowsTheSelection) {
  bench.manager->HideFolder(FolderKey("data/Trip/a.jpg"));
  bench.manager->HideFolder(FolderKey("data/home/b.jpg"));
  bench.manager->HidePictures({MakePictureKey(Path("data/pics/IMG9.jpg")), MakePictureKey(Path("data/pics/IMG10.jpg")),
                               MakePictureKey(Path("data/pics/IMG2.jpg"))});
  Open();
  {
    CListItemsLock hold(view->List());
    ASSERT_EQ(view->List().GetItemCount(1), 5);
    for (int row = 0; row < 5; ++row) {
      const auto* data = static_cast<const FileListItem*>(view->List().GetItemData(row));
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(data->isFolder, row < 2 ? 1 : 0) << row;
    }
    EXPECT_EQ(U8(view->List().GetCellText(2, 1)), win::WideToUtf8(Path("data/pics")));
  }
  EXPECT_FALSE(view->IsControlEnabled(L"btnRecovery"));
  view->List().SelectItem(3, true, false);
  SendMessageW(view->GetHWND(), CViewPictureBackupHide::kMsgSelectionChanged, 0, 0);
  EXPECT_TRUE(view->IsControlEnabled(L"btnRecovery"));
  Click(L"btnUnSelAll", NotifyLink);
  EXPECT_FALSE(view->IsControlEnabled(L"btnRecovery"));

  // By name ascending: the folders stay above, IMG10 comes after IMG9.
  std::vector<std::string> names;
  {
    CListItemsLock hold(view->List());
    view->List().SortItem(0, false);
    for (int row = 0; row < 5; ++row) names.push_back(U8(view->List().GetCellText(row, 0)));
  }
  EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
            (std::vector<std::string>{"IMG2.jpg", "IMG9.jpg", "IMG10.jpg"}));
  EXPECT_TRUE((names[0] == "home" && names[1] == "Trip"));

  // Restoring everything empties the list (the folder "Trip" too, whose key the list keeps
  // lower-cased); Alt+F4 then offers the scan, and "确定" starts it.
  Click(L"btnSelAll", NotifyLink);
  Click(L"btnRecovery");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "恢复已忽略图片: 恢复后需要重新扫描才能生效，确定要恢复吗？");
  EXPECT_EQ(view->List().GetItemCount(1), 0);
  EXPECT_TRUE(view->IsRestored());
  EXPECT_TRUE(bench.manager->GetHiddenFolders().empty());
  EXPECT_TRUE(bench.manager->GetHiddenPictures().empty());
  const size_t scans = bench.recorder.ScanStates().size();
  SendMessageW(view->GetHWND(), WM_CLOSE, 0, 0);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], "恢复已忽略图片: 恢复已忽略图片后需要重新扫描才能生效，是否立即扫描？");
  EXPECT_FALSE(IsWindow(view->GetHWND()));
  EXPECT_TRUE(PumpUntil([&] { return bench.recorder.ScanStates().size() >= scans + 2; }, 30000));
}

TEST_F(PictureBackupHiddenViewTest, TheTopBandDragsTheWindowExceptOverButtonsGroupsAndLinks) {
  Open();
  RECT client{};
  GetClientRect(view->GetHWND(), &client);
  const RECT close = view->FindControl(L"btnClose")->GetPos();
  const RECT group = view->FindControl(L"grpMainView")->GetPos();
  const RECT link = view->FindControl(L"btnSelAll")->GetPos();
  const struct {
    POINT at;
    LRESULT hit;
  } cases[] = {
      {{200, 20}, HTCAPTION},                                                  // the caption band, over the title
      {{(close.left + close.right) / 2, (close.top + close.bottom) / 2}, HTCLIENT},  // a button in the band
      {{5, 20}, HTCLIENT},                                                     // the frame's edge
      {{200, 9}, HTCLIENT},                                                    // above the band
      {{200, 45}, HTCLIENT},                                                   // below it
      {{(group.left + group.right) / 2, (group.top + group.bottom) / 2}, HTCLIENT},
      {{(link.left + link.right) / 2, (link.top + link.bottom) / 2}, HTCLIENT},
  };
  for (const auto& c : cases) EXPECT_EQ(view->HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;
}

TEST_F(PictureBackupHiddenViewTest, CancelledQuestionsChangeNothingAndTheCloseButtonAsksNothing) {
  bench.manager->HidePictures({MakePictureKey(Path("data/work/c.jpg"))});
  Open();
  ASSERT_EQ(view->List().GetItemCount(1), 1);
  // Nothing selected: the button is disabled, and its click asks nothing.
  uitest::NotifyOutOfReach(*view, view->GetPaintManager(), view->FindControl(L"btnRecovery"), "ignored pictures window");
  EXPECT_TRUE(asked.empty());
  answer = 2;
  Click(L"btnSelAll", NotifyLink);
  Click(L"btnRecovery");
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(view->List().GetItemCount(1), 1);
  EXPECT_FALSE(view->IsRestored());
  answer = 1;
  Click(L"btnRecovery");
  EXPECT_TRUE(view->IsRestored());
  Click(L"btnClose");
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(view->GetHWND()); }));
  EXPECT_EQ(asked.size(), 2u);  // no reminder
}

TEST_F(PictureBackupHiddenViewTest, AFolderIgnoredWhileOpenComesInUnderItsPathAndGoneFilesAreNotOpened) {
  bench.manager->HidePictures({MakePictureKey(Path("data/pics/IMG2.jpg")), MakePictureKey(Path("data/pics/IMG9.jpg"))});
  Open();
  ASSERT_EQ(view->List().GetItemCount(1), 2);
  bench.manager->HideFolder(FolderKey("data/Trip/a.jpg"));
  ASSERT_EQ(view->List().GetItemCount(1), 3);
  EXPECT_GE(view->List().FindItem(CString(Path("data/Trip").c_str())), 0);
  // Unknown items are not added.
  view->OnPictureHideChanged(picbackup::kHideBefore, 1, {L"no-such-folder-key"});
  view->OnPictureHideChanged(picbackup::kHideBefore, 0, {L"ffffffffffffffffffffffffffffffff"});
  EXPECT_EQ(view->List().GetItemCount(1), 3);

  RecordOpens();
  fs::remove(bench / "data/pics/IMG2.jpg");
  OpenRowOf(MakePictureKey(Path("data/pics/IMG2.jpg")));
  view->OpenRow(99);
  OpenRowOf(MakePictureKey(Path("data/pics/IMG9.jpg")));
  const std::string text = Opened();
  EXPECT_NE(text.find("IMG9.jpg"), std::string::npos);
  EXPECT_EQ(text.find("IMG2.jpg"), std::string::npos);
}

// The user double-clicks an ignored picture, and before the window reads the list's open a
// picture above it is restored (elsewhere, as the manager reports it): the picture the user
// clicked is opened, not the one that moved up to its place.
TEST_F(PictureBackupHiddenViewTest, ADoubleClickedRowOpensItsPictureWhenARowAboveWentMeanwhile) {
  const std::vector<std::wstring> pictures = {Path("data/pics/IMG2.jpg"), Path("data/pics/IMG9.jpg"),
                                              Path("data/pics/IMG10.jpg")};
  std::vector<std::wstring> keys;
  for (const std::wstring& path : pictures) keys.push_back(MakePictureKey(path));
  bench.manager->HidePictures(keys);
  Open();
  ASSERT_EQ(view->List().GetItemCount(1), 3);
  RecordOpens();

  // The rows in the order the list shows them: the list sorts and lays out the rows it was
  // given on its drawing thread, so the order is read once that pass is over and drawn (read
  // sooner, the sort could move the rows under the click).
  const HWND listWindow = view->List().GetSafeHwnd();
  ASSERT_TRUE(picbackup_ui_test::PumpUntilDrawn(view->GetHWND(), [&] { return view->List().IsDrawIdle(); }))
      << "the list never finished sorting and drawing its rows";
  const std::vector<std::string> order = Keys();
  const auto pathOf = [&](const std::string& key) {
    for (size_t i = 0; i < keys.size(); ++i)
      if (win::WideToUtf8(keys[i]) == key) return win::WideToUtf8(pictures[i]);
    return std::string();
  };
  ASSERT_EQ(order.size(), 3u);
  for (const std::string& key : order) ASSERT_FALSE(pathOf(key).empty()) << key;
  RECT second{};
  {
    CListItemsLock hold(view->List());
    ASSERT_TRUE(view->List().GetItemRect(1, &second));
  }
  MapWindowPoints(listWindow, view->GetHWND(), reinterpret_cast<POINT*>(&second), 2);
  // Two clicks on the second row as the mouse gives them to the window. The list handles
  // them; what it posts to the window stays queued.
  QWidget* widget = win::WidgetOf(view->GetHWND());
  ASSERT_NE(widget, nullptr);
  const QPoint at((second.left + second.right) / 2, (second.top + second.bottom) / 2);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
  }
  MSG m{};
  while (PeekMessageW(&m, listWindow, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  ASSERT_EQ(Keys(), order) << "the rows moved before the click";
  {
    CListItemsLock hold(view->List());
    ASSERT_EQ(view->List().GetSelectedItems(false), std::vector<int>{1}) << "the click missed the row";
  }
  // The first row's picture is restored before the window reads the open.
  bench.manager->UnhidePictures({win::Utf8ToWide(order[0])});
  ASSERT_EQ(view->List().GetItemCount(1), 2);

  const std::string text = Opened();
  EXPECT_NE(text.find(pathOf(order[1])), std::string::npos) << text;
  EXPECT_EQ(text.find(pathOf(order[2])), std::string::npos) << text;
}

// PICBACKUP_TEST_SHOTS names a folder for a picture of the window with two ignored folders
// and three ignored pictures.
PICTURE_F(PictureBackupHiddenViewTest, PictureWhenAsked) {
  const char* folder = std::getenv("PICBACKUP_TEST_SHOTS");
  if (folder == nullptr) GTEST_SKIP() << "PICBACKUP_TEST_SHOTS names no folder";
  bench.manager->HideFolder(FolderKey("data/Trip/a.jpg"));
  bench.manager->HideFolder(FolderKey("data/home/b.jpg"));
  bench.manager->HidePictures({MakePictureKey(Path("data/pics/IMG9.jpg")), MakePictureKey(Path("data/pics/IMG10.jpg")),
                               MakePictureKey(Path("data/pics/IMG2.jpg"))});
  Open();
  view->List().SortItem(0, false);
  view->List().SelectItem(1, true, false);
  SendMessageW(view->GetHWND(), CViewPictureBackupHide::kMsgSelectionChanged, 0, 0);
  // The list sorts and draws on a thread of its own.
  auto listDrawn = [&] { return view->List().IsDrawIdle(); };
  ASSERT_TRUE(picbackup_ui_test::PumpUntilDrawn(view->GetHWND(), listDrawn));
  RedrawWindow(view->GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  ASSERT_TRUE(picbackup_ui_test::PumpUntilDrawn(view->GetHWND(), listDrawn));
  win::SurfaceOf(view->GetHWND()).save(QString::fromUtf8((std::string(folder) + "/ignored_window.png").c_str()), "PNG");
}

}  // namespace
