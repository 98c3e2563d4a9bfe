// A dialog-like window's keys through its widget: Tab and Shift+Tab walk the tab items in
// the order the controls were made (skipping hidden, disabled and non-tab-stop children),
// z-order moves keep GetWindow and EnumChildWindows in step, Enter presses the focused
// button or else the default one, Esc sends the cancel command, a disabled button's
// command is not sent and an edit that wants every key keeps them. And a program's own
// icon resources, loaded and set on a window that the desktop shows with them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <vector>

#include "test_app.h"
#include "win/window.h"

namespace {

// Points at the running test's command list, since a window procedure has no access to the
// fixture. It is null between tests, and DialogProc then records nothing.
std::vector<std::pair<HWND, WPARAM>>* t_commands = nullptr;

// Records commands and answers the dialog code's question for a default button. The "def" property
// switches the answer: with it, the low word is button 30 and the high word DC_HASDEFID; without
// it, 0 says there is no default.
LRESULT DialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND && t_commands != nullptr) t_commands->push_back({h, w});
  if (m == DM_GETDEFID) return MAKELONG(GetProp(h, L"def") ? 30 : 0, GetProp(h, L"def") ? DC_HASDEFID : 0);
  return DefWindowProcW(h, m, w, l);
}

// Claims to be a push button, which is how the dialog code learns that Enter on this control
// should press it rather than the default button.
LRESULT ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_GETDLGCODE) return DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON;
  return DefWindowProcW(h, m, w, l);
}

// Asks for every key, so the dialog code must leave Tab and Enter to the control.
LRESULT GreedyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  return DefWindowProcW(h, m, w, l);
}

class DialogKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::test::EnsureApp();
    // Set before the window is created, so that no command is missed.
    t_commands = &commands;
    dialog = CreateWindowExW(0, win::test::TestClass(L"DkDialog", DialogProc), L"d", WS_POPUP, 100, 100, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
  }
  // The order matters: the window goes first, the pump clears what is still queued, and only then
  // is the command list let go. Shift is released here too, as a test that stops early could leave
  // it down for the next one.
  void TearDown() override {
    if (IsWindow(dialog)) DestroyWindow(dialog);
    Pump();
    win::PressKey(VK_SHIFT, false);
    t_commands = nullptr;
  }
  // Makes a child of the dialog. For a child window the menu argument carries the control's id,
  // which is what WM_COMMAND reports; the id also sets the x position, so the children stand
  // apart.
  HWND Child(const wchar_t* cls, WNDPROC proc, int id, DWORD style) {
    return CreateWindowExW(0, win::test::TestClass(cls, proc), L"", WS_CHILD | WS_VISIBLE | style, 10 * id, 10, 20, 20,
                           dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // The loop of a program with a dialog: the dialog's keys first.
  void Pump() {
    // Qt's events run first, because they are what puts the key messages into the queue read
    // below.
    QCoreApplication::processEvents();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // A message the dialog code has taken must not be dispatched as well, or the key would act
      // twice. The window is checked each time, since a message may have destroyed the dialog.
      if (IsWindow(dialog) && IsDialogMessageW(dialog, &m)) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  // Sends a key to the dialog's widget, whichever child has the focus; the keyboard focus among
  // the children decides where it ends up. The queue is emptied after the press and again after
  // the release, so the focus has settled when this returns.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QWidget* w = win::WidgetOf(dialog);
    ASSERT_NE(w, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    Pump();
    QApplication::sendEvent(w, &release);
    Pump();
  }
  std::vector<std::pair<HWND, WPARAM>> commands;
  HWND dialog = nullptr;
};

}  // namespace

TEST_F(DialogKeysTest, TabWalksTheTabItemsAndEnterAndEscPressTheButtons) {
  HWND first = Child(L"DkButton", ButtonProc, 10, WS_TABSTOP);
  HWND disabled = Child(L"DkButton", ButtonProc, 11, WS_TABSTOP);
  HWND plain = Child(L"DkButton", ButtonProc, 12, 0);  // no tab stop
  HWND hidden = Child(L"DkButton", ButtonProc, 13, WS_TABSTOP);
  HWND last = Child(L"DkButton", ButtonProc, 14, WS_TABSTOP);
  HWND cancel = Child(L"DkButton", ButtonProc, 2, 0);
  EnableWindow(disabled, FALSE);
  ShowWindow(hidden, SW_HIDE);
  ShowWindow(dialog, SW_SHOWNORMAL);
  Pump();
  SetFocus(first);

  Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  // Of the controls after `first`, 11 is disabled, 12 has no tab stop and 13 is hidden, so the
  // focus lands on 14. Cancel has no tab stop either, so the next Tab wraps round.
  EXPECT_EQ(GetFocus(), last);
  Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  EXPECT_EQ(GetFocus(), first);  // round again
  // Shift goes into the key state as well as into the event's modifiers; Qt reports Shift+Tab as a
  // key of its own, Key_Backtab.
  win::PressKey(VK_SHIFT, true);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  win::PressKey(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), last);
  EXPECT_TRUE(commands.empty());
  (void)plain;

  // Enter presses the focused button; Esc sends the cancel command.
  Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  ASSERT_EQ(commands.size(), 2u);
  // The low word is the id of the focused button and the high word 0, which is BN_CLICKED.
  EXPECT_EQ(commands[0].second, MAKEWPARAM(14, 0));
  // Id 2 is IDCANCEL. Esc reaches that button although it has neither the focus nor a tab stop.
  EXPECT_EQ(commands[1].second, MAKEWPARAM(2, 0));

  // A disabled cancel button is not pressed by Esc.
  commands.clear();
  EnableWindow(cancel, FALSE);
  Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  EXPECT_TRUE(commands.empty());
}

TEST_F(DialogKeysTest, TabFollowsTheOrderTheControlsWereMadeInAndShiftTabGoesBack) {
  HWND name = Child(L"DkButton", ButtonProc, 10, WS_TABSTOP);
  HWND off = Child(L"DkButton", ButtonProc, 11, WS_TABSTOP);
  HWND label = Child(L"DkButton", ButtonProc, 12, 0);
  HWND gone = Child(L"DkButton", ButtonProc, 13, WS_TABSTOP);
  HWND pane = Child(L"DkPlain", DefWindowProcW, 14, WS_TABSTOP);
  HWND ok = Child(L"DkButton", ButtonProc, 1, WS_TABSTOP);
  HWND cancel = Child(L"DkButton", ButtonProc, 2, WS_TABSTOP);
  // A grandchild of the dialog, inside `pane`: it is not a stop of the walk, but the walk must be
  // able to start from it.
  HWND inner = CreateWindowExW(0, win::test::TestClass(L"DkButton", ButtonProc), L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                               0, 0, 5, 5, pane, reinterpret_cast<HMENU>(static_cast<INT_PTR>(50)), nullptr, nullptr);
  EnableWindow(off, FALSE);
  ShowWindow(gone, SW_HIDE);
  ShowWindow(dialog, SW_SHOWNORMAL);
  Pump();

  // One walk: where the focus starts, the direction, and where it must be after each key in turn.
  struct Walk {
    const char* what;
    HWND start;
    bool back;
    std::vector<HWND> focus;  // after each key
  };
  // The stops are name, pane, ok and cancel, in that order. Starting from `inner` counts as
  // standing on its parent pane, so forward gives ok and back gives name. The dialog itself stands
  // before the first and after the last.
  const Walk walks[] = {
      {"forward, round again", name, false, {pane, ok, cancel, name}},
      {"back, round again", name, true, {cancel, ok, pane, name}},
      {"from a control inside a child", inner, false, {ok}},
      {"back from a control inside a child", inner, true, {name}},
      {"from a control without a tab stop", label, false, {pane}},
      {"back from a control without a tab stop", label, true, {name}},
      {"from the dialog itself", dialog, false, {name}},
      {"back from the dialog itself", dialog, true, {cancel}},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.what);
    SetFocus(walk.start);
    // Without the right start the expected steps would mean nothing, so the test ends here.
    ASSERT_EQ(GetFocus(), walk.start);
    for (HWND expected : walk.focus) {
      if (walk.back) {
        win::PressKey(VK_SHIFT, true);
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        win::PressKey(VK_SHIFT, false);
      } else {
        Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
      }
      EXPECT_EQ(GetFocus(), expected);
    }
  }
  EXPECT_TRUE(commands.empty());
}

TEST_F(DialogKeysTest, ZOrderMovesAreSeenAlikeByGetWindowAndEnumChildWindows) {
  HWND a = Child(L"DkPlain", DefWindowProcW, 1, 0);
  HWND b = Child(L"DkPlain", DefWindowProcW, 2, 0);
  HWND c = Child(L"DkPlain", DefWindowProcW, 3, 0);
  // Follows the sibling links from the topmost child down.
  auto walked = [&] {
    std::vector<HWND> out;
    for (HWND h = GetWindow(dialog, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
    return out;
  };
  // The callback captures nothing, as it must to become a plain function pointer; the list travels
  // through the LPARAM. Returning TRUE keeps the enumeration going.
  auto enumerated = [&] {
    std::vector<HWND> out;
    EnumChildWindows(
        dialog,
        [](HWND h, LPARAM p) {
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
  };
  struct Move {
    const char* what;
    HWND hwnd;
    HWND after;
    std::vector<HWND> topFirst;
  };
  // The moves build on each other, so their order counts. From {c, b, a}, c to the bottom gives
  // {b, a, c}, a to the top gives {a, b, c}, and c just below a gives {a, c, b}.
  const Move moves[] = {
      {"as made: the newest on top", nullptr, nullptr, {c, b, a}},
      {"to the bottom", c, HWND_BOTTOM, {b, a, c}},
      {"to the top", a, HWND_TOP, {a, b, c}},
      {"just below a sibling", c, a, {a, c, b}},
      {"below itself: no change", c, c, {a, c, b}},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.what);
    // The zeros for place and size are ignored through the flags, so only the order changes. The
    // first case has no window and checks the order as created.
    if (move.hwnd != nullptr) SetWindowPos(move.hwnd, move.after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(walked(), move.topFirst);
    EXPECT_EQ(enumerated(), move.topFirst);
    // The ends are asked for from the opposite end, so the answer cannot simply be the window
    // itself.
    EXPECT_EQ(GetWindow(move.topFirst.front(), GW_HWNDLAST), move.topFirst.back());
    EXPECT_EQ(GetWindow(move.topFirst.back(), GW_HWNDFIRST), move.topFirst.front());
  }
}

TEST_F(DialogKeysTest, EnterWithoutAFocusedButtonPressesTheDefaultAndAGreedyEditKeepsItsKeys) {
  HWND edit = Child(L"DkGreedy", GreedyProc, 20, WS_TABSTOP);
  HWND other = Child(L"DkButton", ButtonProc, 30, WS_TABSTOP);
  HWND box = Child(L"DkPlain", DefWindowProcW, 40, WS_TABSTOP);
  (void)other;
  ShowWindow(dialog, SW_SHOWNORMAL);
  Pump();

  // On a control that is not a button, Enter presses the default button (30 here).
  SetProp(dialog, L"def", reinterpret_cast<HANDLE>(1));
  SetFocus(box);
  Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  ASSERT_EQ(commands.size(), 1u);
  // The focused box is no button, so the id comes from DialogProc's answer to DM_GETDEFID.
  EXPECT_EQ(commands[0].second, MAKEWPARAM(30, 0));

  // The edit that wants every key gets Tab and Enter itself: the focus stays, nothing is pressed.
  commands.clear();
  SetFocus(edit);
  Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  // The default button is still set here, so an Enter that got past the edit would show up as a
  // command for 30.
  Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_TRUE(commands.empty());
  RemoveProp(dialog, L"def");
}

TEST_F(DialogKeysTest, OwnIconResourcesLoadAtTheirSizesAndAWindowShowsItsIcons) {
  QImage picture(64, 64, QImage::Format_ARGB32);
  picture.fill(QColor(10, 120, 220));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  // One 64 x 64 picture serves every size asked for below. `png` stays alive until the last line
  // of the test withdraws the resource.
  win::RegisterIconResource(128, png.constData(), static_cast<size_t>(png.size()));

  // One shared icon per identifier; an unknown one is no icon.
  HICON shared = LoadIconW(nullptr, MAKEINTRESOURCEW(128));
  ASSERT_NE(shared, nullptr);
  // The same handle again: an icon from LoadIconW is shared, so the test does not destroy it,
  // unlike those from LoadImageW below.
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(128)), shared);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(129)), nullptr);
  HICON big = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(128), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                            GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  HICON small = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(128), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  ASSERT_NE(big, nullptr);
  ASSERT_NE(small, nullptr);
  // GetIconInfo hands out new bitmaps for colour and mask, which the caller has to delete.
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(small, &info));
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  // Set before the window shows, the icons reach its widget; WM_GETICON gives them back.
  EXPECT_EQ(SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0)), big);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0)), small);
  ShowWindow(dialog, SW_SHOWNORMAL);
  Pump();
  QWidget* widget = win::WidgetOf(dialog);
  ASSERT_NE(widget, nullptr);
  const QIcon shown = widget->windowIcon();
  ASSERT_FALSE(shown.isNull());
  // The middle pixel is compared, where scaling a one-colour picture cannot have blended in an
  // edge.
  EXPECT_EQ(shown.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(10, 120, 220));
  // One size from the big icon and one from the small one.
  EXPECT_EQ(shown.availableSizes().size(), 2);

  // An icon set while shown replaces it at once.
  QImage red(32, 32, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ICONINFO made{TRUE, 0, 0, nullptr, nullptr};
  HBITMAP colour = CreateBitmap(32, 32, 1, 32, red.constBits());
  made.hbmColor = colour;
  made.hbmMask = colour;
  HICON redIcon = CreateIconIndirect(&made);
  // CreateIconIndirect copies the bitmaps it is given, so this one can go at once.
  DeleteObject(colour);
  ASSERT_NE(redIcon, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(redIcon))), big);
  // Takes the small icon away, so that the red one is all the widget has left to show.
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, 0);
  Pump();
  EXPECT_EQ(widget->windowIcon().pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));

  // The window goes before the icons, as it still refers to the red one.
  DestroyWindow(dialog);
  DestroyIcon(big);
  DestroyIcon(small);
  DestroyIcon(redIcon);
  // Null data withdraws the resource, so identifier 128 does not outlive the test's bytes.
  win::RegisterIconResource(128, nullptr, 0);
}
