// Menus: items by position and by command, MENUITEMINFO reads and writes, tracked pop-up
// menus picked with the keyboard (returned or posted as WM_COMMAND), the system menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <map>

#include "win/menu.h"
#include "test_app.h"
#include "win/window.h"

namespace {

using win::test::EnsureApp;

std::vector<std::pair<UINT, WPARAM>> g_msgs;
LRESULT MenuOwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND || m == WM_INITMENUPOPUP || m == WM_SYSCOMMAND || m == WM_ENTERMENULOOP ||
      m == WM_EXITMENULOOP || m == WM_APP || m == WM_TIMER)
    g_msgs.emplace_back(m, w);
  if (m == WM_SYSCOMMAND && w != SC_MOUSEMENU) return 0;  // the test only watches what the menu sends
  return DefWindowProcW(h, m, w, l);
}

HWND MakeOwner(DWORD style = WS_POPUP) {
  static bool once = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = MenuOwnerProc;
    wc.lpszClassName = L"MenuOwner";
    return RegisterClassW(&wc) != 0;
  }();
  (void)once;
  return CreateWindowExW(0, L"MenuOwner", L"", style, 50, 60, 300, 200, nullptr, nullptr, nullptr, nullptr);
}

// Types the keys into whatever pop-up menu is open, once the menu loop runs; a key of
// 0 waits for a submenu to open (one more turn of the loop).
void TypeIntoMenuSoon(std::vector<int> keys) {
  QTimer::singleShot(0, [keys] {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr) return;
    std::vector<int> rest;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == 0) {
        rest.assign(keys.begin() + static_cast<std::ptrdiff_t>(i) + 1, keys.end());
        break;
      }
      QKeyEvent press(QEvent::KeyPress, keys[i], Qt::NoModifier);
      QApplication::sendEvent(popup, &press);
    }
    if (!rest.empty()) TypeIntoMenuSoon(rest);
  });
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    g_msgs.clear();
  }
};

}  // namespace

TEST_F(MenuTest, ItemsAreFoundByPositionAndByCommandInsideSubmenus) {
  HMENU sub = CreatePopupMenu();
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(sub, MF_STRING, 301, L"保存到云盘"));
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_GRAYED, 100, L"&Open"));
  ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"More"));
  EXPECT_FALSE(AppendMenuW(menu, MF_POPUP, 12345, L"bad submenu"));

  // MENUITEMINFO the way a shell extension inserts an entry: by position, with its
  // bitmap in both check-mark places.
  HBITMAP mark = CreateCompatibleBitmap(nullptr, 13, 13);
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_STATE | MIIM_ID | MIIM_CHECKMARKS | MIIM_STRING;
  mii.wID = 200;
  mii.fState = MFS_ENABLED;
  mii.hbmpChecked = mii.hbmpUnchecked = mark;
  mii.dwTypeData = const_cast<LPWSTR>(L"分享给好友");
  ASSERT_TRUE(InsertMenuItemW(menu, 1, TRUE, &mii));

  EXPECT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuItemID(menu, 1), 200u);
  EXPECT_EQ(GetMenuItemID(menu, 3), static_cast<UINT>(-1));  // the submenu entry
  EXPECT_EQ(GetSubMenu(menu, 3), sub);
  EXPECT_EQ(GetMenuState(menu, 100, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);

  // By command the search reaches into the submenu.
  EXPECT_EQ(CheckMenuItem(menu, 301, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 999, MF_BYCOMMAND), static_cast<DWORD>(-1));

  wchar_t text[4];
  MENUITEMINFOW read{};
  read.cbSize = sizeof read;
  read.fMask = MIIM_STRING | MIIM_ID | MIIM_CHECKMARKS;
  read.dwTypeData = text;
  read.cch = 4;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 200, FALSE, &read));
  EXPECT_EQ(read.cch, 5u);  // the full length, whatever fitted
  EXPECT_STREQ(text, L"分享给");
  EXPECT_EQ(read.hbmpChecked, mark);
  wchar_t all[64];
  EXPECT_EQ(GetMenuStringW(menu, 0, all, 64, MF_BYPOSITION), 5);

  ASSERT_TRUE(DeleteMenu(menu, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));  // deleting the entry destroyed its submenu
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(DestroyMenu(menu));
  DeleteObject(mark);
}

TEST_F(MenuTest, APickInASubmenuIsReturnedOrPostedAsACommand) {
  HWND owner = MakeOwner();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 301, L"Save");
  AppendMenuW(sub, MF_STRING, 302, L"Share");
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 100, L"Disabled");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Cloud");

  // Down skips the grayed entry, Right opens the submenu on its first entry, Down picks
  // "Share".
  TypeIntoMenuSoon({Qt::Key_Down, Qt::Key_Right, 0, Qt::Key_Down, Qt::Key_Return});
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 80, 90, 0, owner, nullptr), 302);
  // The window prepared both menus before they opened.
  std::vector<WPARAM> inits;
  for (auto& [m, w] : g_msgs)
    if (m == WM_INITMENUPOPUP) inits.push_back(w);
  EXPECT_EQ(inits, (std::vector<WPARAM>{reinterpret_cast<WPARAM>(menu), reinterpret_cast<WPARAM>(sub)}));

  // Without TPM_RETURNCMD the pick arrives as WM_COMMAND; Escape picks nothing.
  g_msgs.clear();
  TypeIntoMenuSoon({Qt::Key_Down, Qt::Key_Right, 0, Qt::Key_Return});
  EXPECT_EQ(TrackPopupMenuEx(menu, 0, 80, 90, owner, nullptr), TRUE);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(std::count(g_msgs.begin(), g_msgs.end(), std::make_pair(WM_COMMAND, WPARAM{301})), 1);
  TypeIntoMenuSoon({Qt::Key_Escape});
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 80, 90, 0, owner, nullptr), 0);

  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x1234), TPM_RETURNCMD, 0, 0, 0, owner, nullptr));
  DestroyMenu(menu);
  DestroyWindow(owner);
}

TEST_F(MenuTest, TheSystemMenuGraysWhatTheStylesForbidAndSendsThePick) {
  HWND owner = MakeOwner(WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX);
  HMENU sys = GetSystemMenu(owner, FALSE);
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(GetSystemMenu(owner, FALSE), sys);
  // Restore, Size and Maximise are grayed for this window: Down lands on Move, then
  // Minimise, then Close.
  TypeIntoMenuSoon({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
  SendMessageW(owner, WM_SYSCOMMAND, SC_MOUSEMENU, 0);
  EXPECT_EQ(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(GetMenuState(sys, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(g_msgs.back(), std::make_pair(WM_SYSCOMMAND, WPARAM{SC_CLOSE}));
  EXPECT_EQ(GetSystemMenu(owner, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));
  DestroyWindow(owner);
}

// The default item is one per menu, read back through its state, and shown bold when the
// menu opens; the others keep the normal weight. An item not found changes nothing.
TEST_F(MenuTest, TheDefaultItemIsOneAMenuAndShowsBold) {
  HWND owner = MakeOwner();
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 10, L"Open");
  AppendMenuW(menu, MF_STRING, 11, L"Copy");
  ASSERT_TRUE(SetMenuDefaultItem(menu, 11, FALSE));
  ASSERT_TRUE(SetMenuDefaultItem(menu, 10, FALSE));
  EXPECT_EQ(GetMenuState(menu, 10, MF_BYCOMMAND) & MFS_DEFAULT, MFS_DEFAULT);
  EXPECT_EQ(GetMenuState(menu, 11, MF_BYCOMMAND) & MFS_DEFAULT, 0u);
  EXPECT_FALSE(SetMenuDefaultItem(menu, 99, FALSE));
  EXPECT_EQ(GetMenuState(menu, 10, MF_BYCOMMAND) & MFS_DEFAULT, MFS_DEFAULT);

  std::vector<std::pair<std::string, bool>> shown;
  QTimer::singleShot(0, [&shown] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (popup == nullptr) return;
    for (QAction* a : popup->actions()) shown.emplace_back(a->text().toStdString(), a->font().bold());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(popup, &escape);
  });
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 80, 90, 0, owner, nullptr), 0);
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"Open", true}, {"Copy", false}}));

  // -1 takes the default away.
  ASSERT_TRUE(SetMenuDefaultItem(menu, static_cast<UINT>(-1), FALSE));
  EXPECT_EQ(GetMenuState(menu, 10, MF_BYCOMMAND) & MFS_DEFAULT, 0u);
  DestroyMenu(menu);
  DestroyWindow(owner);
}

// While a menu is open the thread's window messages go on: a posted message and a timer reach
// their window before the menu closes. A quit posted meanwhile closes the menu and is kept for
// the loop outside.
TEST_F(MenuTest, AnOpenMenuGoesOnDispatchingWindowMessagesAndClosesForAQuit) {
  HWND owner = MakeOwner();
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 10, L"Open");
  auto seen = [](UINT m) { return std::any_of(g_msgs.begin(), g_msgs.end(), [m](const auto& e) { return e.first == m; }); };
  bool postedWhileOpen = false, timerWhileOpen = false;
  int rounds = 0;  // a menu that dispatches nothing is closed after about 2 s
  std::function<void()> watch = [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (popup == nullptr) return;
    postedWhileOpen = seen(WM_APP);
    timerWhileOpen = seen(WM_TIMER);
    if (!(postedWhileOpen && timerWhileOpen) && ++rounds < 400) {
      QTimer::singleShot(5, watch);
      return;
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(popup, &escape);
  };
  PostMessageW(owner, WM_APP, 0, 0);
  SetTimer(owner, 7, 20, nullptr);
  QTimer::singleShot(0, watch);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 80, 90, 0, owner, nullptr), 0);
  EXPECT_TRUE(postedWhileOpen);
  EXPECT_TRUE(timerWhileOpen);
  KillTimer(owner, 7);

  // A quit: the menu closes without a pick and the quit waits in the queue.
  QTimer::singleShot(0, [] { PostQuitMessage(3); });
  bool closedByQuit = true;
  QTimer::singleShot(2000, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      closedByQuit = false;
      popup->close();
    }
  });
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 80, 90, 0, owner, nullptr), 0);
  EXPECT_TRUE(closedByQuit);
  MSG quit{};
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 3u);
  DestroyMenu(menu);
  DestroyWindow(owner);
}

namespace {
// A 16 x 16 top-down 32-bit bitmap of one colour (BGRA bytes, alpha as given).
HBITMAP SolidDib(BYTE r, BYTE g, BYTE b, BYTE alpha) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 16;
  bi.bmiHeader.biHeight = -16;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* px = static_cast<BYTE*>(bits);
  for (int i = 0; i < 16 * 16; ++i) {
    px[i * 4 + 0] = b;
    px[i * 4 + 1] = g;
    px[i * 4 + 2] = r;
    px[i * 4 + 3] = alpha;
  }
  return h;
}

// Opens the menu and counts, in each item's row of what it draws, the pure red and the pure
// blue pixels; then closes it.
std::map<std::string, std::pair<int, int>> RedAndBlueInRows(HMENU menu, HWND owner) {
  std::map<std::string, std::pair<int, int>> shown;
  QTimer::singleShot(0, [&shown] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (popup == nullptr) return;
    const QImage image = popup->grab().toImage();
    const qreal scale = image.width() / static_cast<qreal>(popup->width());
    for (QAction* a : popup->actions()) {
      const QRect row = popup->actionGeometry(a);
      int reds = 0, blues = 0;
      for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
          const QColor c = image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
          reds += c.red() > 200 && c.green() < 60 && c.blue() < 60;
          blues += c.blue() > 200 && c.red() < 60 && c.green() < 60;
        }
      shown[a->text().toStdString()] = {reds, blues};
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(popup, &escape);
  });
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 80, 90, 0, owner, nullptr), 0);
  return shown;
}
}  // namespace

// An item's bitmap (MENUITEMINFO hbmpItem) is drawn in the item's row of the open menu: one
// with alpha, and one written without any (alpha zero throughout) shown opaque; an item
// without a bitmap shows neither colour.
TEST_F(MenuTest, AnItemsBitmapIsDrawnInItsRow) {
  HWND owner = MakeOwner();
  HBITMAP red = SolidDib(255, 0, 0, 255), blue = SolidDib(0, 0, 255, 0);
  ASSERT_NE(red, nullptr);
  ASSERT_NE(blue, nullptr);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 10, L"Upload");
  AppendMenuW(menu, MF_STRING, 11, L"Import");
  AppendMenuW(menu, MF_STRING, 12, L"Plain");
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_BITMAP;
  info.hbmpItem = red;
  ASSERT_TRUE(SetMenuItemInfoW(menu, 10, FALSE, &info));
  info.hbmpItem = blue;
  ASSERT_TRUE(SetMenuItemInfoW(menu, 11, FALSE, &info));

  std::map<std::string, std::pair<int, int>> shown = RedAndBlueInRows(menu, owner);  // item: red, blue pixels
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_GE(shown["Upload"].first, 100);  // most of a 16 x 16 picture
  EXPECT_EQ(shown["Upload"].second, 0);
  EXPECT_GE(shown["Import"].second, 100);
  EXPECT_EQ(shown["Import"].first, 0);
  EXPECT_EQ(shown["Plain"], std::make_pair(0, 0));
  DestroyMenu(menu);
  DeleteObject(red);
  DeleteObject(blue);
  DestroyWindow(owner);
}

// Check-mark bitmaps (SetMenuItemBitmaps, MIIM_CHECKMARKS) are drawn in the item's row: the
// unchecked one while the item is unchecked, the checked one once it is checked, and they
// come before an item bitmap.
TEST_F(MenuTest, CheckMarkBitmapsAreDrawnForTheItemsState) {
  HWND owner = MakeOwner();
  HBITMAP red = SolidDib(255, 0, 0, 255), blue = SolidDib(0, 0, 255, 255);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 10, L"Save");
  AppendMenuW(menu, MF_STRING, 11, L"Share");
  ASSERT_TRUE(SetMenuItemBitmaps(menu, 10, MF_BYCOMMAND, red, blue));
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_CHECKMARKS | MIIM_BITMAP;
  info.hbmpUnchecked = blue;
  info.hbmpChecked = blue;
  info.hbmpItem = red;
  ASSERT_TRUE(SetMenuItemInfoW(menu, 1, TRUE, &info));

  auto shown = RedAndBlueInRows(menu, owner);
  EXPECT_GE(shown["Save"].first, 100) << "unchecked: the unchecked picture";
  EXPECT_EQ(shown["Save"].second, 0);
  EXPECT_GE(shown["Share"].second, 100) << "the check mark's picture, not the item's";
  EXPECT_EQ(shown["Share"].first, 0);

  CheckMenuItem(menu, 10, MF_BYCOMMAND | MF_CHECKED);
  shown = RedAndBlueInRows(menu, owner);
  EXPECT_GE(shown["Save"].second, 100) << "checked: the checked picture";
  EXPECT_EQ(shown["Save"].first, 0);
  DestroyMenu(menu);
  DeleteObject(red);
  DeleteObject(blue);
  DestroyWindow(owner);
}
