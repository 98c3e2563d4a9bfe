// The picture lists: time groups, groups by day, month and year with their "more" cells,
// group and row order, shortcut commands, tool tips, what a drop takes and its description,
// and the empty-state placeholders of an album.
#include <ctime>
#include <filesystem>
#include <fstream>

#include "album_test_support.h"
#include "albums/photo_lists.h"
#include "list_rows.h"
#include "foundation/file_util.h"
#include "shell/clipboard.h"
#include "shell/drag_objects.h"
#include "win/clipboard.h"
#include "win/shellnotify.h"
#include "win/shell.h"
#include "win/testing/recording.h"

using namespace album_test;
namespace fs = std::filesystem;

namespace {

unsigned long long At(int year, int month, int day, int hour, int minute) {
  const FILETIME ft = UnixSecondsToFileTime(static_cast<std::int32_t>(LocalSeconds(year, month, day, hour, minute)));
  return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

int ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

// A row per name with its time. The row is timed by the index its insertion answered, under
// the same hold: a list with a window regroups on its drawing thread as rows come.
template <class List>
void Fill(List& list, const std::vector<std::pair<const wchar_t*, unsigned long long>>& rows) {
  for (auto& [name, time] : rows) {
    skydesk::CPhotoRowsLock hold(list);
    const int row = list.InsertItem(list.GetItemCount(1, 1), name, name, false, nullptr);
    ASSERT_GE(row, 0);
    list.SetItemTime(row, time);
  }
}

template <class List>
std::vector<std::string> Groups(List& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetGroupCount(); ++i) {
    const CBaseListGroup* g = list.Group(i);
    std::string line = U8(g->m_key) + ":";
    for (const CBaseListRow* r : g->m_items) {
      line += " " + U8(r->m_key);
      if (r->m_kind == kRecordLinkRow) line += "+";
      if (r->m_shown == 0) line += "~";
    }
    out.push_back(line);
  }
  return out;
}

class TestPhotoList : public CPhotoListCtrlEx {
 public:
  const CBaseListGroup* Group(int i) const { return m_groups.at(static_cast<size_t>(i)); }
  // One pass of the window thread's layout and the drawing, and what it left at (x, y).
  void Frame() {
    Relayout(0, -1);
    DrawReality(m_clientRect);
  }
  COLORREF ComposedPixel(int x, int y) { return GetPixel(m_composeDC, x, y); }
  RECT ItemArea() const { return m_itemArea; }
  void OnDropFiles(const CString& key, const std::vector<CString>& files, bool flag) override {
    drops.push_back({key, files, flag});
  }
  void OnDownloadToFolder(const std::vector<std::pair<CString, CString>>& items, const CString& folder) override {
    downloads.push_back({items, folder});
  }
  std::vector<std::pair<std::vector<std::pair<CString, CString>>, CString>> downloads;
  struct Drop {
    CString key;
    std::vector<CString> files;
    bool flag;
  };
  std::vector<Drop> drops;
};

class TestAllPictures : public CAllPictureListCtrl {
 public:
  // The column count a layout would have found.
  void SetColumnsOfLayout(int columns) { m_columnsPerRow = columns; }
  const CBaseListGroup* Group(int i) const { return m_groups.at(static_cast<size_t>(i)); }
};

using Lines = std::vector<std::string>;

TEST(PhotoListGroups, TimeGroupsBreakAfter480MinutesOrAtADayAndShowNewestFirst) {
  TestPhotoList list;
  Fill(list, {{L"a", At(2026, 3, 1, 10, 0)},
              {L"b", At(2026, 3, 1, 10, 30)},
              {L"c", At(2026, 3, 1, 18, 29)},   // 479 minutes after b, the same day
              {L"d", At(2026, 3, 2, 0, 30)},    // six hours on, but another day
              {L"e", At(2026, 3, 2, 8, 31)},    // 481 minutes: a group of its own
              {L"f", At(2026, 3, 1, 11, 0)}});  // back on the first day, after e: new group
  ASSERT_TRUE(list.RegroupIfNeeded());
  EXPECT_FALSE(list.RegroupIfNeeded());  // nothing asked since
  EXPECT_EQ(Groups(list), (Lines{"2026-03-01 10:00: c b a", "2026-03-01 11:00: f", "2026-03-02 00:30: d",
                                 "2026-03-02 08:31: e"}));
  const CBaseListGroup* first = list.Group(0);
  EXPECT_EQ(U8(first->m_title), "0301");
  std::tm tm{};
  tm.tm_year = 126, tm.tm_mon = 2, tm.tm_mday = 1, tm.tm_hour = 12, tm.tm_isdst = -1;
  std::mktime(&tm);
  const std::string weekday = U8(GetWeekdayName(tm.tm_wday + 1));
  const bool otherYear = ThisYear() != 2026;
  EXPECT_EQ(U8(first->m_text2), "10时 " + weekday + (otherYear ? "  <c #808080>(2026年)</c>" : ""));
  EXPECT_EQ(U8(first->m_text3), "张");

  list.SetGroupsDescending(true);
  list.RequestRegroup();
  ASSERT_TRUE(list.RegroupIfNeeded());
  EXPECT_EQ(Groups(list).front(), "2026-03-02 08:31: e");

  list.SetGroupingMode(kTextGroups);  // by the rows' group texts
  list.SetItemSubText(list.FindItem(L"a"), L"x");
  list.SetItemSubText(list.FindItem(L"b"), L"y");
  ASSERT_TRUE(list.RegroupIfNeeded());
  // A row's index is its place in the groups' order: the index FindItem answers reads that row.
  for (const wchar_t* key : {L"a", L"b", L"e"}) {
    const int row = list.FindItem(key);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.GetItem(row)->m_key, CString(key));
  }
  EXPECT_EQ(Groups(list), (Lines{"y: b", "x: a", ": e d c f"}));
  list.SetGroupingMode(kNoGroups);
  EXPECT_FALSE(list.RegroupIfNeeded());
  EXPECT_EQ(U8(GetWeekdayName(1)), "星期天");
  EXPECT_EQ(U8(GetWeekdayName(0)), "");
  EXPECT_EQ(U8(GetWeekdayName(8)), "");
}

TEST(PhotoListGroups, AllPicturesGroupByDayMonthOrYearWithTwoLinesAndAMoreCell) {
  const int year = ThisYear();
  TestAllPictures list;
  Fill(list, {{L"p1", At(year, 5, 4, 9, 0)},
              {L"p2", At(year, 5, 4, 21, 0)},
              {L"p3", At(year, 5, 20, 9, 0)},
              {L"p4", At(2019, 12, 31, 23, 0)},
              {L"p5", 0}});
  list.RegroupIfNeeded();  // granularity 0: no groups, the list order
  EXPECT_EQ(list.GetGroupCount(), 0);
  struct Case {
    int granularity;
    Lines groups;
    std::vector<std::string> titles;
  } cases[] = {
      {CAllPictureListCtrl::kByDay,
       {"1970Y01M01D: p5", "2019Y12M31D: p4", std::to_string(year) + "Y05M04D: p2 p1",
        std::to_string(year) + "Y05M20D: p3"},
       {"神秘时间", "2019年12月31日", "5月4日", "5月20日"}},
      {CAllPictureListCtrl::kByMonth,
       {"1970Y01M: p5", "2019Y12M: p4", std::to_string(year) + "Y05M: p3 p2 p1"},
       {"神秘时间", "2019年12月", "5月"}},
      {CAllPictureListCtrl::kByYear,
       {"1970Y: p5", "2019Y: p4", std::to_string(year) + "Y: p3 p2 p1"},
       {"神秘时间", "2019年", std::to_string(year) + "年"}},
  };
  for (const Case& c : cases) {
    list.SetGroupGranularity(c.granularity);
    ASSERT_TRUE(list.RegroupIfNeeded());
    EXPECT_EQ(Groups(list), c.groups) << c.granularity;
    for (size_t i = 0; i < c.titles.size(); ++i) EXPECT_EQ(U8(list.Group(static_cast<int>(i))->m_title), c.titles[i]);
    EXPECT_EQ(U8(list.Group(0)->m_text3), "张（按拍摄时间排序）");
  }
}

TEST(PhotoListGroups, MoreLinesOpenUntilTheGroupShowsAll) {
  TestAllPictures list;
  std::vector<std::pair<const wchar_t*, unsigned long long>> rows;
  static const wchar_t* names[] = {L"r0", L"r1", L"r2", L"r3", L"r4", L"r5", L"r6"};
  for (int i = 0; i < 7; ++i) rows.push_back({names[i], At(2024, 6, 1, 8, 6 - i)});  // r0 newest
  Fill(list, rows);
  list.SetColumnsOfLayout(2);
  list.SetGroupGranularity(CAllPictureListCtrl::kByDay);
  ASSERT_TRUE(list.RegroupIfNeeded());
  list.ApplyShownLines();  // 2 lines of 2
  EXPECT_EQ(Groups(list), (Lines{"2024Y06M01D: r0 r1 r2 r3+ r4~ r5~ r6~"}));
  EXPECT_EQ(list.Group(0)->m_totalCount, 4);
  EXPECT_EQ(list.Group(0)->m_shownCount, 2);
  list.ShowMoreLines(list.FindItem(L"r3"), L"2024Y06M01D", 1);
  EXPECT_EQ(Groups(list), (Lines{"2024Y06M01D: r0 r1 r2 r3 r4 r5+ r6~"}));
  list.ShowMoreLines(list.FindItem(L"r5"), L"2024Y06M01D", 4);
  EXPECT_EQ(Groups(list), (Lines{"2024Y06M01D: r0 r1 r2 r3 r4 r5 r6"}));
  EXPECT_EQ(list.Group(0)->m_shownCount, 4);
  EXPECT_EQ(list.ShowMoreLines(0, L"no such group", 1), 0);
  // A regroup keeps what was opened: the state is saved under the group's key.
  list.RequestRegroup();
  ASSERT_TRUE(list.RegroupIfNeeded());
  list.ApplyShownLines();
  EXPECT_EQ(Groups(list), (Lines{"2024Y06M01D: r0 r1 r2 r3 r4 r5 r6"}));
}

// A hidden pop-up that records the commands posted to it, the parent of a list under test.
std::unique_ptr<win::testing::RecordingWindow> MakeParentWindow() {
  return std::make_unique<win::testing::RecordingWindow>(
      win::testing::RecordingWindow::Options{.className = L"PhotoListParentTest",
                                             .style = WS_POPUP,
                                             .width = 400,
                                             .height = 300,
                                             .keeps = [](UINT m) { return m == kListCommandMessage; }});
}

// The empty state of an album list: its picture with the placeholder rows under it, and no
// no-item background over them (that one is for lists that show a line of text).
TEST(PhotoListEmptyState, ThePictureAndItsRowsAreDrawnWithoutTheNoItemBackground) {
  auto parentWindow = MakeParentWindow();
  const HWND parent = parentWindow->hwnd;
  ASSERT_NE(parent, nullptr);
  TestPhotoList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 1));
  ShowWindow(parent, SW_SHOWNA);
  auto solid = [](int w, int h, BYTE r, BYTE g, BYTE b) {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(bitmap.get());
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, r, g, b));
    graphics.FillRectangle(&brush, 0, 0, w, h);
    return bitmap;
  };
  auto background = solid(240, 200, 200, 40, 160);
  auto picture = solid(60, 40, 20, 60, 220);
  TUIImageInfo image;
  image.pImage = background.get();
  list.SetNoItemBackground(image);
  image.pImage = picture.get();
  list.SetEmptyImage(image);
  list.SetEmptyBlockRect(RECT{0, 200, 0, 0});
  list.SetPlaceholderText(99987, L"这个相册里没有照片");
  list.ShowEmptyText(1, L"", FALSE);
  list.Frame();
  const RECT area = list.ItemArea();
  int magenta = 0, blue = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF c = list.ComposedPixel(x, y);
      if (c == RGB(200, 40, 160)) ++magenta;
      if (c == RGB(20, 60, 220)) ++blue;
    }
  EXPECT_EQ(magenta, 0);
  EXPECT_EQ(blue, 60 * 40);  // the picture, whole
  list.DestroyWindow();
  parentWindow.reset();
}

TEST(PhotoListInput, ShortcutKeysPostTheirCommandsToTheParent) {
  auto parentWindow = MakeParentWindow();
  const HWND parent = parentWindow->hwnd;
  ASSERT_NE(parent, nullptr);
  TestPhotoList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 1));
  Fill(list, {{L"a", At(2025, 1, 1, 1, 1)}, {L"b", At(2025, 1, 1, 1, 2)}});
  struct Case {
    UINT vk;
    bool ctrl, alt;
    bool handled;
    int posted;  // 0: nothing
  } cases[] = {{'C', true, false, true, 10021},   {'V', true, false, true, 10023},   {'X', true, false, true, 10022},
               {'Z', true, false, true, 0},       {'Y', true, false, true, 0},       {'Q', true, false, false, 0},
               {VK_RETURN, false, false, true, 10020}, {VK_DELETE, false, false, true, 10018},
               {VK_F2, false, false, true, 10024},     {VK_F5, false, false, true, 10028},
               {'C', true, true, false, 0},       {VK_RETURN, true, true, true, 10020}, {'A', false, false, false, 0}};
  for (const Case& c : cases) {
    parentWindow->posted.clear();
    EXPECT_EQ(list.HandleShortcutKey(c.vk, c.ctrl, c.alt), c.handled) << c.vk;
    Pump();
    if (c.posted == 0) {
      EXPECT_TRUE(parentWindow->posted.empty()) << c.vk;
    } else {
      ASSERT_EQ(parentWindow->posted.size(), 1u) << c.vk;
      EXPECT_EQ(parentWindow->posted[0].wParam, static_cast<WPARAM>(c.posted));
    }
  }
  // Ctrl+A selects all only where several rows may be selected.
  EXPECT_TRUE(list.HandleShortcutKey('A', true, false));
  EXPECT_TRUE(list.GetSelectedItems(1).empty());
  list.SetMultiSelectAllowed(TRUE);
  EXPECT_TRUE(list.HandleShortcutKey('A', true, false));
  EXPECT_EQ(list.GetSelectedItems(1).size(), 2u);
  EXPECT_FALSE(list.PostCommandByName(L"undo"));
  EXPECT_EQ(CPhotoListCtrlEx::CommandIdOfName(L"sortbysize"), 10007);
  list.DestroyWindow();
  parentWindow.reset();
  Pump();
}

TEST(PhotoListInput, ToolTipsListTheCellsThatHaveText) {
  TestPhotoList list;
  for (int column = 0; column < 5; ++column) list.InsertColumn(column, L"", 100, 0);
  Fill(list, {{L"IMG_1.JPG", 0}, {L"bare", 0}});
  list.SetCell(0, 2, L"2025-01-01 10:00", nullptr, false);
  list.SetCell(0, 4, L"3.2MB", nullptr, false);
  EXPECT_EQ(U8(list.GetToolTipText(0)), "IMG_1.JPG\r\n修改日期：2025-01-01 10:00\r\n大小：3.2MB\r\n");
  EXPECT_EQ(U8(list.GetToolTipText(1)), "bare\r\n");
  EXPECT_EQ(U8(list.GetToolTipText(7)), "");
}

// A hover over a row shows its tip in the list's own tool-tip window.
TEST(PhotoListInput, AHoverOverARowShowsItsTip) {
  auto parentWindow = MakeParentWindow();
  const HWND parent = parentWindow->hwnd;
  ASSERT_NE(parent, nullptr);
  TestPhotoList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 1));
  ShowWindow(parent, SW_SHOWNA);
  for (int column = 0; column < 5; ++column) list.InsertColumn(column, L"", 100, 0);
  list.SetGroupingMode(kNoGroups);
  Fill(list, {{L"IMG_7.JPG", 0}});
  list.SetCell(0, 4, L"1.5MB", nullptr, false);
  RECT rc{};
  ASSERT_TRUE(PumpUntil([&] { return list.GetItemRect(0, &rc) && rc.right > rc.left; }, 5000));
  const POINT inside{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  SendMessageW(list.GetSafeHwnd(), WM_MOUSEHOVER, 0, MAKELPARAM(inside.x, inside.y));
  ASSERT_NE(list.GetToolTipWindow(), nullptr);
  EXPECT_EQ(win::WideToUtf8(win::TooltipText(list.GetToolTipWindow())), "IMG_7.JPG\r\n大小：1.5MB\r\n");
  SendMessageW(list.GetSafeHwnd(), WM_MOUSEHOVER, 0, MAKELPARAM(rc.right + 300, rc.bottom + 200));  // no row there
  EXPECT_EQ(win::WideToUtf8(win::TooltipText(list.GetToolTipWindow())), "IMG_7.JPG\r\n大小：1.5MB\r\n");
  HWND tip = list.GetToolTipWindow();
  list.DestroyWindow();
  EXPECT_FALSE(IsWindow(tip));  // goes with the list
  parentWindow.reset();
  Pump();
}

// Rows marked cut stay marked until the clipboard changes; the list leaves the viewer chain
// with its window.
TEST(PhotoListInput, CutMarksLastUntilTheClipboardChanges) {
  auto parentWindow = MakeParentWindow();
  const HWND parent = parentWindow->hwnd;
  ASSERT_NE(parent, nullptr);
  TestPhotoList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 1));
  list.SetGroupingMode(kNoGroups);  // rows keep the order the test gives them (no regroup by the drawing thread)
  Fill(list, {{L"a", 1}, {L"b", 2}, {L"c", 3}});
  list.SetMultiSelectAllowed(TRUE);
  list.SelectItem(0, TRUE, FALSE);
  list.SelectItem(1, TRUE, TRUE);
  list.UpdateCutMarks(1);
  EXPECT_TRUE(list.IsCutMarked(0));
  EXPECT_TRUE(list.IsCutMarked(1));
  EXPECT_FALSE(list.IsCutMarked(2));
  list.JoinClipboardChain();
  ASSERT_TRUE(list.IsInClipboardChain());
  Pump();
  EXPECT_TRUE(list.IsCutMarked(0));  // joining the chain is no change
  ASSERT_TRUE(OpenClipboard(parent));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, win::MakeGlobalText(L"something else"));
  CloseClipboard();
  EXPECT_TRUE(PumpUntil([&] { return !list.IsCutMarked(0) && !list.IsCutMarked(1); }, 3000));
  const HWND self = list.GetSafeHwnd();
  list.DestroyWindow();
  EXPECT_NE(GetClipboardViewer(), self);
  parentWindow.reset();
  Pump();
}

class PhotoListDropTest : public AlbumSession {
 protected:
  CString Make(const std::string& relative, const std::string& bytes = "x") {
    const fs::path p = roots.Root("SUITE_DATA_HOME") / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << bytes;
    return CString(win::Utf8ToWide(p.string()).c_str());
  }
  CString Dir(const std::string& relative) {
    const fs::path p = roots.Root("SUITE_DATA_HOME") / relative;
    fs::create_directories(p);
    return CString(win::Utf8ToWide(p.string()).c_str());
  }
};

// The main window's bottom-right corner resizes it from the list.
TEST_F(PhotoListDropTest, TheMainWindowsCornerIsASizeGrip) {
  // It keeps the system commands it gets (and carries none out).
  auto mainWindow = std::make_unique<win::testing::RecordingWindow>(
      win::testing::RecordingWindow::Options{.className = L"PhotoListMainTest",
                                             .title = L"main",
                                             .style = WS_OVERLAPPEDWINDOW,
                                             .x = 100,
                                             .y = 100,
                                             .width = 600,
                                             .height = 400,
                                             .keeps = [](UINT m) { return m == WM_SYSCOMMAND; }});
  const HWND main = mainWindow->hwnd;
  ASSERT_NE(main, nullptr);
  AlbumEnvironment withMain = env;
  withMain.mainWindow = main;
  model().SetEnvironment(withMain);
  TestPhotoList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 400}, main, 1));
  RECT frame;
  GetWindowRect(main, &frame);
  const LPARAM corner = MAKELPARAM(frame.right - 3, frame.bottom - 3);
  EXPECT_EQ(SendMessageW(list.GetSafeHwnd(), WM_NCHITTEST, 0, corner), HTBOTTOMRIGHT);
  EXPECT_NE(SendMessageW(list.GetSafeHwnd(), WM_NCHITTEST, 0, MAKELPARAM(frame.right - 30, frame.bottom - 3)),
            HTBOTTOMRIGHT);
  mainWindow->posted.clear();
  SendMessageW(list.GetSafeHwnd(), WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, corner);
  Pump();
  ASSERT_EQ(mainWindow->posted.size(), 1u);
  EXPECT_EQ(mainWindow->posted[0].wParam, 0xF008u);
  ShowWindow(main, SW_MAXIMIZE);  // a maximized window has no grip
  ASSERT_TRUE(IsZoomed(main));
  GetWindowRect(main, &frame);
  EXPECT_NE(SendMessageW(list.GetSafeHwnd(), WM_NCHITTEST, 0, MAKELPARAM(frame.right - 3, frame.bottom - 3)),
            HTBOTTOMRIGHT);
  ShowWindow(main, SW_RESTORE);
  GetWindowRect(main, &frame);
  list.DisableGrip();
  EXPECT_NE(SendMessageW(list.GetSafeHwnd(), WM_NCHITTEST, 0, MAKELPARAM(frame.right - 3, frame.bottom - 3)),
            HTBOTTOMRIGHT);
  list.DestroyWindow();
  mainWindow.reset();
  Pump();
}

TEST_F(PhotoListDropTest, PicturesAndFoldersAreTakenAndAnythingElseRefusesTheDrop) {
  const CString jpg = Make("in/a.JPG"), png = Make("in/sub/b.png"), txt = Make("in/notes.txt");
  const CString folder = Dir("in"), empty = Dir("nothing");
  const CString marker(EnsureClipboardMarkerFile().c_str());
  struct Case {
    std::vector<CString> paths;
    int image;
    const char* message;
    DROPEFFECT effect;
  } cases[] = {
      {{}, DROPIMAGE_INVALID, "", DROPEFFECT_NONE},
      {{jpg, folder}, DROPIMAGE_COPY, "上传到相册", DROPEFFECT_COPY},
      {{jpg, txt}, DROPIMAGE_NONE, "相册不支持这种文件类型", DROPEFFECT_NONE},
      {{CString(win::TrashDir().c_str()) + L"/files/c.jpg"}, DROPIMAGE_NONE, "相册不支持这种文件类型", DROPEFFECT_NONE},
      {{L"/x/$RECYCLE.BIN/S-1/c.jpg"}, DROPIMAGE_NONE, "相册不支持这种文件类型", DROPEFFECT_NONE},
      {{marker}, DROPIMAGE_NONE, "", DROPEFFECT_NONE},  // our own drag coming back
  };
  for (const Case& c : cases) {
    const DropVerdict v = ValidateDropPaths(c.paths);
    EXPECT_EQ(v.image, c.image) << c.paths.size();
    EXPECT_EQ(U8(v.message), c.message);
    EXPECT_EQ(v.effect, c.effect);
  }
  // A folder brings the pictures below it, not its other files.
  auto pictures = CollectDroppedPictures({folder});
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, (std::vector<CString>{jpg, png}));

  // Hundreds of folders at once: every folder's pictures, none of their other files.
  std::vector<CString> folders;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "many/f" + std::to_string(i);
    Make(name + "/p.jpg");
    Make(name + "/read.me");
    folders.push_back(Dir(name));
  }
  EXPECT_EQ(ValidateDropPaths(folders).effect, DROPEFFECT_COPY);
  const auto many = CollectDroppedPictures(folders);
  EXPECT_EQ(many.size(), 300u);
  EXPECT_TRUE(std::all_of(many.begin(), many.end(), [](const CString& p) { return p.Right(6) == L"/p.jpg"; }));

  TestPhotoList list;
  list.DropPaths({empty}, POINT{5, 5});
  ASSERT_EQ(list.drops.size(), 1u);  // told even when nothing was in it
  EXPECT_TRUE(list.drops[0].files.empty());
  EXPECT_TRUE(list.drops[0].flag);
}

// A drag of files over the list as OLE hands it: the verdict and its description go onto
// the data object, and the drop gives the pictures to the list.
TEST_F(PhotoListDropTest, ADragOverTheListIsDescribedAndItsDropTakesThePictures) {
  const CString jpg = Make("drag/a.jpg"), txt = Make("drag/b.txt"), folder = Dir("drag/more");
  const CString inFolder = Make("drag/more/c.gif");
  auto dataOf = [](const std::vector<CString>& paths) {
    std::vector<std::wstring> files;
    for (const CString& p : paths) files.push_back(p.str());
    return FilesDataObject(files);
  };
  auto description = [](COleDataObject& data) {
    const CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_DROPDESCRIPTION));
    HGLOBAL block = data.GetGlobalData(format);
    std::vector<BYTE> bytes = block != nullptr ? win::GlobalBytes(block) : std::vector<BYTE>();
    if (block != nullptr) GlobalFree(block);
    return bytes;
  };
  TestPhotoList list;
  auto good = dataOf({jpg, folder});
  EXPECT_EQ(list.OnDragEnter(nullptr, good.get(), 0, CPoint(3, 3)), DROPEFFECT_COPY);
  EXPECT_EQ(description(*good), EncodeDropDescription(DROPIMAGE_COPY, L"上传到相册", L""));
  EXPECT_EQ(list.OnDragOver(nullptr, good.get(), 0, CPoint(4, 4)), DROPEFFECT_COPY);
  EXPECT_EQ(list.OnDropEx(nullptr, good.get(), DROPEFFECT_COPY, DROPEFFECT_COPY, CPoint(4, 4)), DROPEFFECT_COPY);
  ASSERT_EQ(list.drops.size(), 1u);
  EXPECT_EQ(list.drops[0].files, (std::vector<CString>{jpg, inFolder}));
  EXPECT_EQ(list.GetDropDescription(), std::vector<BYTE>(kDropDescriptionBytes, 0));  // forgotten after the drop

  auto bad = dataOf({jpg, txt});
  EXPECT_EQ(list.OnDragEnter(nullptr, bad.get(), 0, CPoint(3, 3)), DROPEFFECT_NONE);
  EXPECT_EQ(description(*bad), EncodeDropDescription(DROPIMAGE_NONE, L"相册不支持这种文件类型", L""));
  list.OnDropEx(nullptr, bad.get(), DROPEFFECT_NONE, DROPEFFECT_COPY, CPoint(3, 3));
  EXPECT_EQ(list.drops.size(), 1u);  // a refused drop brings nothing

  list.SetSecondaryFlag(0);  // drops switched off
  auto again = dataOf({jpg});
  EXPECT_EQ(list.OnDragEnter(nullptr, again.get(), 0, CPoint(3, 3)), DROPEFFECT_NONE);
}

// Rows dragged out: the marker file goes with the drag, and where it lands (a file manager
// copies it into a folder, or moves it there) names the folder the rows are downloaded into.
TEST_F(PhotoListDropTest, RowsDraggedOutGoToTheFolderTheMarkerLandedIn) {
  auto parentWindow = MakeParentWindow();
  const HWND parent = parentWindow->hwnd;
  ASSERT_NE(parent, nullptr);
  const std::wstring marker = EnsureClipboardMarkerFile();
  const std::wstring markerName = fs::path(marker).filename().wstring();
  {
    TestPhotoList windowless;  // no window: no change notification, so no drag
    Fill(windowless, {{L"a", 1}});
    windowless.SelectItem(0, TRUE, FALSE);
    EXPECT_FALSE(windowless.BeginDragItems(0));
    EXPECT_TRUE(windowless.DragItems().empty());
  }
  TestPhotoList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, parent, 1));
  list.SetGroupingMode(kNoGroups);  // rows keep the order the test gives them (no regroup by the drawing thread)
  Fill(list, {{L"n1", 1}, {L"n2", 2}, {L"n3", 3}});
  list.SetItemTextAt(0, L"album");
  list.SetItemTextAt(2, L"album");
  EXPECT_FALSE(list.BeginDragItems(0));  // nothing selected
  list.SetMultiSelectAllowed(TRUE);
  list.SelectItem(0, TRUE, FALSE);
  list.SelectItem(2, TRUE, TRUE);
  // The drag starts as a press moved over a row starts it; headless, it ends at once.
  SetFocus(list.GetSafeHwnd());
  SetCapture(list.GetSafeHwnd());  // as the press that starts a drag takes it
  SendMessageW(list.GetSafeHwnd(), WM_LIST_START_DRAG, 0, 0);
  EXPECT_EQ(GetCapture(), nullptr);  // later clicks go where they are made
  ASSERT_TRUE(list.IsShellNotifyRegistered());
  std::vector<CString> ids;
  CString text;
  list.GetDraggedItems(ids, text);
  EXPECT_EQ(ids, (std::vector<CString>{L"n1", L"n3"}));
  EXPECT_EQ(U8(text), "album");

  const CString other = Make("elsewhere/unrelated.txt");
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, other.GetString(), nullptr);
  Pump();
  EXPECT_TRUE(list.downloads.empty());  // not our marker

  const CString target = Dir("target");
  const fs::path copy = fs::path(target.str()) / markerName;
  fs::copy_file(marker, copy);
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, copy.wstring().c_str(), nullptr);
  Pump();
  ASSERT_EQ(list.downloads.size(), 1u);
  EXPECT_EQ(list.downloads[0].second, target);
  EXPECT_EQ(list.downloads[0].first.size(), 2u);
  EXPECT_FALSE(fs::exists(copy));  // the marker copy is taken away again
  EXPECT_FALSE(list.IsShellNotifyRegistered());
  EXPECT_TRUE(list.DragItems().empty());

  // A file manager that moves the marker instead: the rename names the folder.
  ASSERT_TRUE(list.BeginDragItems(0));
  const CString moved = Dir("moved");
  const fs::path movedMarker = fs::path(moved.str()) / markerName;
  fs::copy_file(EnsureClipboardMarkerFile(), movedMarker);
  SHChangeNotify(SHCNE_RENAMEITEM, SHCNF_PATHW, marker.c_str(), movedMarker.wstring().c_str());
  Pump();
  ASSERT_EQ(list.downloads.size(), 2u);
  EXPECT_EQ(list.downloads[1].second, moved);
  EXPECT_FALSE(fs::exists(movedMarker));
  list.DestroyWindow();
  parentWindow.reset();
  Pump();
}

TEST(DropDescription, TheRecordIs1044BytesOfTypeAndUtf16Texts) {
  const std::vector<BYTE> d = EncodeDropDescription(DROPIMAGE_COPY, L"上传到相册", L"");
  ASSERT_EQ(d.size(), 1044u);
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[1] | d[2] | d[3], 0);
  EXPECT_EQ(d[4], 0x0A);  // "上" U+4E0A, little-endian
  EXPECT_EQ(d[5], 0x4E);
  EXPECT_EQ(d[4 + 10], 0);  // five units, then the null
  const std::vector<BYTE> none = EncodeDropDescription(DROPIMAGE_INVALID, L"", L"");
  EXPECT_EQ(none[0], 0xFF);  // -1
  const std::vector<BYTE> longest = EncodeDropDescription(0, CString(L'x', 400), CString(L'y', 400));
  EXPECT_EQ(longest[4 + 2 * 258], 'x');
  EXPECT_EQ(longest[4 + 2 * 259], 0);  // cut to 259 units and a null
  EXPECT_EQ(longest[524], 'y');
}

class PhotoListStateTest : public AlbumSession {
 protected:
  void SetUp() override {
    AlbumSession::SetUp();
    Start();
  }
  std::map<int, std::string> Texts(const CPhotoListCtrl& list) {
    std::map<int, std::string> out;
    for (auto& [key, p] : list.Placeholders()) out[key] = win::WideToUtf8(p.m_text);
    return out;
  }
};

TEST_F(PhotoListStateTest, EmptyAlbumsShowThePlaceholdersOfTheirType) {
  for (auto [xid, type] : {std::pair{L"own", 2}, {L"shared", 0}, {L"disk", 4}}) store().AddAblum(Album(xid, L"n", type), false, 6);
  const std::string upload = "<c #3a8cf2><a>上传本机照片</a></c>";
  const std::string add = "<c #3a8cf2><a>添加已有照片</a></c>";
  const std::string invite = "还可以 下载<c #3a8cf2><a>云盘手机版</a></c> 邀请朋友分享照片";
  CPhotoListCtrl list;
  struct Case {
    const wchar_t* xid;
    int stored;  // photos in the all-pictures collection
    std::map<int, std::string> texts;
  } cases[] = {
      {L"own", 0, {{99987, "这个相册里没有照片，您可以 " + upload + " "}, {99988, ""}}},
      {L"own", 5, {{99987, "这个相册里没有照片"}, {99988, "您可以 " + upload + " 或 " + add + " "}}},
      {L"shared", 0, {{99988, "您可以 " + upload + " "}, {99989, invite}}},
      {L"shared", 5, {{99988, "您可以 " + upload + " 或 " + add + " "}, {99989, invite}}},
      {L"disk", 5, {{99984, "您的网盘中没有照片"}}},
      {L"gone", 5, {}},
      {L"", 0, {{99987, "您的云相册里还没有照片，您可以 " + upload}}},
  };
  for (const Case& c : cases) {
    store().FindPhotoAblum(L"", 6)->photo_count = c.stored;
    list.SetAlbumId(c.xid);
    EXPECT_EQ(Texts(list), c.texts) << U8(c.xid) << " " << c.stored;
  }
  list.SetListState(2, 81000, L"网络错误");
  EXPECT_EQ(Texts(list), (std::map<int, std::string>{{99985, "更新列表失败：网络错误(81000)"}}));
  list.SetListState(0, 0, L"");
  EXPECT_TRUE(Texts(list).empty());

  // The all-pictures collection filled meanwhile: the empty list offers to add them.
  list.SetAlbumId(L"own");
  store().FindPhotoAblum(L"", 6)->photo_count = 0;
  list.SetListState(1, 0, L"");
  list.ShowEmptyText(1, L"", FALSE);
  store().FindPhotoAblum(L"", 6)->photo_count = 9;
  EXPECT_TRUE(list.RefreshEmptyPlaceholders());
  EXPECT_EQ(Texts(list)[99987], "这个相册里没有照片");
  CPhotoListCtrl noAlbum;
  EXPECT_FALSE(noAlbum.RefreshEmptyPlaceholders());
}

}  // namespace
