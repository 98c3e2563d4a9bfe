// The tour window: slides from the data file, its size and shadow, the keyboard filter,
// closing itself on an empty list, and the slides' button actions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "intro/tour_app.h"
#include "intro/tour_window.h"
#include "intro_fixture.h"
#include "win/time.h"
#include "win/window.h"

#include <QApplication>
#include <QWidget>
#include <QImage>
#include <QKeyEvent>

namespace intro {
namespace {

constexpr UINT kNotify = WM_USER + 0x100;

// A window of another part of the system that a slide's button notifies.
class NotifyTarget : public CWindowBase {
 public:
  struct Got {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Got> got;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg >= WM_USER || msg == WM_SETTEXT) got.push_back({msg, w, l});
    return CWindowBase::WindowProc(msg, w, l);
  }
};

class TourWindow : public test::IntroFolder {
 protected:
  void SetUp() override {
    IntroFolder::SetUp();
    win::EnsureGui();
  }
  void TearDown() override {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    IntroFolder::TearDown();
  }
  static std::wstring Entry(int id, const std::wstring& extra) {
    return L"<PreFunInfo id=\"" + std::to_wstring(id) + L"\" Show=\"1\" EntryText=\"Slide " + std::to_wstring(id) +
           L"\" " + extra + L"/>";
  }
  void WriteSlides(const std::wstring& entries) {
    test::WriteUtf16(dir_ / "skyintro.xml", L"<FunPre><PreFunList>" + entries + L"</PreFunList></FunPre>");
  }
  static bool QuitPosted() {
    MSG m;
    return PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
  }
};

TEST_F(TourWindow, ShowsAtMostFourSlidesInABorderlessWindowWithItsShadow) {
  std::wstring entries;
  for (int i = 1; i <= 5; ++i) entries += Entry(i, L"");
  WriteSlides(entries);
  CVexaFunPreDlg dialog;
  HWND hwnd = dialog.Create();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(dialog.Pager().GetPageCount(), 4);
  EXPECT_FALSE(QuitPosted());
  RECT r, s;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, kTourWidth);
  EXPECT_EQ(r.bottom - r.top, kTourHeight);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION, 0);
  // The program's icon at the desktop's two sizes.
  HICON big = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
  HICON small = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
  EXPECT_NE(big, nullptr);
  EXPECT_NE(small, nullptr);
  EXPECT_NE(big, small);
  ASSERT_NE(dialog.ShadowWindow(), nullptr);
  GetWindowRect(dialog.ShadowWindow(), &s);
  EXPECT_EQ(s.right - s.left, kTourWidth + 18);
  EXPECT_EQ(s.bottom - s.top, kTourHeight + 18);
  EXPECT_EQ(s.left, r.left - 9);
  EXPECT_EQ(s.top, r.top - 9);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  EXPECT_STREQ(cls, kTourWindowClass);
  EXPECT_EQ(FindWindowW(kTourWindowClass, nullptr), hwnd);
  // WM_CLOSE ends the loop; the window stays until the application destroys it.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(QuitPosted());
  EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(TourWindow, AnEmptyOrMissingSlideListClosesTheTourAtOnce) {
  for (bool missing : {true, false}) {
    if (missing)
      std::filesystem::remove(dir_ / "skyintro.xml");
    else
      WriteSlides(Entry(1, L"Show=\"0\""));  // the later Show replaces the first
    CVexaFunPreDlg dialog;
    dialog.Create();
    EXPECT_EQ(dialog.Pager().GetPageCount(), 0);
    EXPECT_TRUE(QuitPosted()) << missing;
  }
}

TEST_F(TourWindow, KeyboardFilterConsumesDialogKeysAndPagesWithArrows) {
  WriteSlides(Entry(1, L"") + Entry(2, L"") + Entry(3, L""));
  CVexaFunPreDlg dialog;
  ASSERT_NE(dialog.Create(), nullptr);
  auto key = [&](int vk) {
    MSG m{dialog.hwnd(), WM_KEYDOWN, static_cast<WPARAM>(vk), 0, 0, {0, 0}};
    return dialog.PreTranslateMessage(&m);
  };
  for (int vk : {VK_TAB, VK_RETURN, VK_ESCAPE, VK_SPACE}) EXPECT_TRUE(key(vk)) << vk;
  EXPECT_FALSE(QuitPosted());  // Escape and Enter do not close
  EXPECT_FALSE(key(VK_LEFT));
  EXPECT_EQ(dialog.Pager().CurrentPage(), 0);
  EXPECT_FALSE(key(VK_RIGHT));
  EXPECT_FALSE(key(VK_DOWN));
  EXPECT_FALSE(key(VK_RIGHT));
  EXPECT_EQ(dialog.Pager().CurrentPage(), 2);
  EXPECT_FALSE(key(VK_UP));
  EXPECT_EQ(dialog.Pager().CurrentPage(), 1);
  MSG other{dialog.hwnd(), WM_KEYUP, VK_ESCAPE, 0, 0, {0, 0}};
  EXPECT_FALSE(dialog.PreTranslateMessage(&other));
}

// Keys pressed on the shown tour, taken by the program's own loop: Escape, Enter, Space
// and Tab neither close it nor page it, with the window or the pager focused; the arrows
// page. The messages the loop takes are kept to see that none reaches the window.
TEST_F(TourWindow, KeysPressedOnTheTourGoThroughItsLoop) {
  WriteSlides(Entry(1, L"") + Entry(2, L"") + Entry(3, L""));
  CVexaFunPreDlg dialog;
  ASSERT_NE(dialog.Create(), nullptr);
  ShowWindow(dialog.hwnd(), SW_SHOW);
  QWidget* widget = win::WidgetOf(dialog.hwnd());
  ASSERT_NE(widget, nullptr);
  CMessageLoop loop;
  loop.AddMessageFilter(&dialog);
  bool quit = false;
  int chars = 0;
  auto press = [&](Qt::Key key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    int keyDowns = 0;
    chars = 0;
    for (QKeyEvent* event : {&down, &up}) {
      QApplication::sendEvent(widget, event);
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) quit = true;
        if (m.message == WM_KEYDOWN) ++keyDowns;
        if (m.message == WM_CHAR) ++chars;  // made from a key that reached the window
        loop.Process(&m);
      }
    }
    return keyDowns;
  };
  for (HWND focus : {dialog.hwnd(), dialog.Pager().hwnd()}) {
    SetFocus(focus);
    dialog.Pager().SelectPage(1);
    for (auto [key, text] : {std::pair{Qt::Key_Escape, QString()}, std::pair{Qt::Key_Return, QStringLiteral("\r")},
                             std::pair{Qt::Key_Space, QStringLiteral(" ")}, std::pair{Qt::Key_Tab, QStringLiteral("\t")}}) {
      EXPECT_EQ(press(key, text), 1) << "key " << key << " did not come through the loop";
      EXPECT_EQ(chars, 0) << "key " << key << " reached the window";
      EXPECT_FALSE(quit) << "key " << key;
      EXPECT_TRUE(IsWindow(dialog.hwnd()));
      EXPECT_EQ(dialog.Pager().CurrentPage(), 1) << "key " << key;
    }
    press(Qt::Key_Right, {});
    EXPECT_EQ(dialog.Pager().CurrentPage(), 2);
    press(Qt::Key_Left, {});
    press(Qt::Key_Up, {});
    EXPECT_EQ(dialog.Pager().CurrentPage(), 0);
  }
  loop.RemoveMessageFilter(&dialog);
}

TEST_F(TourWindow, ButtonsNotifyTheNamedWindowWithTheirEntrysMessage) {
  NotifyTarget target;
  ASSERT_NE(target.CreateWin(L"IntroNotifyTarget", 0, nullptr, RECT{0, 0, 10, 10}, L"", WS_POPUP, 0), nullptr);
  const std::wstring notify = L"NotifyWinClassName=\"IntroNotifyTarget\" NotifyWinMsg=\"" + std::to_wstring(kNotify) +
                              L"\" NotifyMsgWParam=\"7\" NotifyMsgLParam=\"-3\" ";
  WriteSlides(Entry(1, L"EntryType=\"2\" " + notify) +
              L"<PreFunInfo id=\"2\" Show=\"1\" EntryType=\"3\" " + notify +
              L"NotifyMsgWParam=\"8\"><ChildPreFunInfo Show=\"1\" ButtonRect=\"10,100,60,140\" EntryType=\"0\"/>"
              L"</PreFunInfo>" +
              Entry(3, L"EntryType=\"2\" NotifyWinClassName=\"\" NotifyWinMsg=\"1280\"") +
              Entry(4, L"EntryType=\"2\" NotifyWinClassName=\"IntroNotifyTarget\" NotifyWinMsg=\"12\"") +
              Entry(5, L"EntryType=\"1\" " + notify));
  CVexaFunPreDlg dialog;
  ASSERT_NE(dialog.Create(), nullptr);
  dialog.RunEntryAction(0);
  ASSERT_EQ(target.got.size(), 1u);
  EXPECT_EQ(target.got[0].msg, kNotify);
  EXPECT_EQ(target.got[0].w, 7u);
  EXPECT_EQ(target.got[0].l, -3);
  // The sub-entry's button on slide 2 runs entry 2's action, not its own.
  dialog.Pager().SelectPage(1);
  while (dialog.Pager().Direction() != 0 || dialog.Pager().Offset() != dialog.Pager().TargetOffset())
    dialog.Pager().Tick(CSlideView::kForwardTimer);
  const HWND pager = dialog.Pager().hwnd();
  SendMessageW(pager, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 110));
  SendMessageW(pager, WM_LBUTTONUP, 0, MAKELPARAM(20, 110));
  ASSERT_EQ(target.got.size(), 2u);
  EXPECT_EQ(target.got[1].w, 8u);
  // An empty class, a message below WM_USER (its parameters could be pointers), a
  // change-skin entry and indexes out of range send nothing.
  for (int i : {2, 3, 4, 5, -1}) dialog.RunEntryAction(i);
  EXPECT_EQ(target.got.size(), 2u);
  target.DestroyWin();
  dialog.RunEntryAction(0);  // no such window any more: nothing happens
}

// A message another thread (for another program, the message bus's) sends to the tour as
// the loop ends is answered when the window goes: its sender, and the end of the process
// that waits for the requests it serves, do not wait out the sender's time-out.
TEST_F(TourWindow, TheEndOfTheTourAnswersWhatWasStillSentToIt) {
  WriteSlides(Entry(1, L""));
  CVexaFunPreApp app;
  const HWND tour = app.TourWindow().Create();
  ASSERT_NE(tour, nullptr);
  std::atomic<bool> answered{false};
  std::thread sender([&] {
    SendMessageW(tour, WM_USER + 1, 0, 0);
    answered = true;
  });
  while (win::SentMessagesWaiting() == 0) std::this_thread::yield();
  app.EndTour();
  EXPECT_FALSE(IsWindow(tour));
  EXPECT_EQ(win::SentMessagesWaiting(), 0u);
  MSG m;
  while (!answered) PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // frees the sender of a failed case
  sender.join();
}

// A button whose click could do nothing is not offered: a link's needs the security
// suite's common library (not beside the program here), a notifying one the window it
// names, and a change-skin or plain entry has no action at all.
TEST_F(TourWindow, ASlidesButtonIsOfferedOnlyWhileSomethingTakesItsAction) {
  const std::wstring button = L"ButtonPicPath=\"btn_bg.png\" ButtonPicCount=\"3\" ButtonRect=\"10,100,60,140\" ";
  const std::wstring notify = L"NotifyWinClassName=\"IntroNotifyTarget\" NotifyWinMsg=\"1280\" ";
  const POINT onButton{20, 110};
  struct Case {
    const wchar_t* type;
    bool withTarget;
    int expected;
  };
  for (const Case& c : {Case{L"4", true, -1}, Case{L"2", false, -1}, Case{L"3", false, -1}, Case{L"2", true, 8000},
                        Case{L"3", true, 8000}, Case{L"1", true, -1}, Case{L"0", true, -1}}) {
    NotifyTarget target;
    if (c.withTarget)
      ASSERT_NE(target.CreateWin(L"IntroNotifyTarget", 0, nullptr, RECT{0, 0, 10, 10}, L"", WS_POPUP, 0), nullptr);
    WriteSlides(Entry(1, button + L"EntryType=\"" + c.type + L"\" Param=\"https://example.invalid/\" " + notify));
    CVexaFunPreDlg dialog;
    ASSERT_NE(dialog.Create(), nullptr);
    EXPECT_EQ(dialog.Pager().HitTest(onButton), c.expected)
        << "entry type " << char(c.type[0]) << (c.withTarget ? " with" : " without") << " its window";
  }
}

// skydesk's window that the buttons notify exists only after a login: the buttons appear
// within a check period once it is there, work, and go again when it goes.
TEST_F(TourWindow, NotifyingButtonsFollowTheirWindowComingAndGoing) {
  win::ManualClock clock(1000);
  WriteSlides(Entry(1, L"ButtonPicPath=\"btn_bg.png\" ButtonPicCount=\"3\" ButtonRect=\"10,100,60,140\" EntryType=\"2\" "
                       L"NotifyWinClassName=\"IntroNotifyTarget\" NotifyWinMsg=\"" +
                       std::to_wstring(kNotify) + L"\""));
  CVexaFunPreDlg dialog;
  ASSERT_NE(dialog.Create(), nullptr);
  const HWND pager = dialog.Pager().hwnd();
  const POINT onButton{20, 110};
  auto pump = [] {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  };
  auto click = [&] {
    SendMessageW(pager, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onButton.x, onButton.y));
    SendMessageW(pager, WM_LBUTTONUP, 0, MAKELPARAM(onButton.x, onButton.y));
  };
  EXPECT_EQ(dialog.Pager().HitTest(onButton), -1);

  NotifyTarget target;
  ASSERT_NE(target.CreateWin(L"IntroNotifyTarget", 0, nullptr, RECT{0, 0, 10, 10}, L"", WS_POPUP, 0), nullptr);
  clock.Advance(kButtonCheckMs - 1);
  pump();
  EXPECT_EQ(dialog.Pager().HitTest(onButton), -1);  // not checked again yet
  clock.Advance(1);
  pump();
  EXPECT_EQ(dialog.Pager().HitTest(onButton), 8000);
  click();
  ASSERT_EQ(target.got.size(), 1u);
  EXPECT_EQ(target.got[0].msg, kNotify);

  target.DestroyWin();
  clock.Advance(kButtonCheckMs);
  pump();
  EXPECT_EQ(dialog.Pager().HitTest(onButton), -1);
}

TEST_F(TourWindow, TheShadowIsSoftAroundTheWindowAndClearInside) {
  std::filesystem::copy_file(test::ShippedPackage(), dir_ / "skyintro.ui");
  WriteSlides(Entry(1, L""));
  CVexaFunPreDlg dialog;
  ASSERT_NE(dialog.Create(), nullptr);
  ASSERT_NE(dialog.ShadowWindow(), nullptr);
  ShowWindow(dialog.hwnd(), SW_SHOW);
  const QImage shadow = win::SurfaceOf(dialog.ShadowWindow());
  // INTRO_KEEP_PICTURES=<prefix>: the shadow's and the window's pictures, to look at.
  if (const char* keep = std::getenv("INTRO_KEEP_PICTURES")) {
    shadow.save(QString::fromLocal8Bit(keep) + "shadow.png");
    win::SurfaceOf(dialog.hwnd()).save(QString::fromLocal8Bit(keep) + "window.png");
  }
  ASSERT_EQ(shadow.width(), kTourWidth + 18);
  const int midY = shadow.height() / 2, midX = shadow.width() / 2;
  EXPECT_GT(qAlpha(shadow.pixel(5, midY)), 0);                      // left margin
  EXPECT_GT(qAlpha(shadow.pixel(midX, shadow.height() - 5)), 0);    // bottom margin
  EXPECT_GT(qAlpha(shadow.pixel(5, midY)), qAlpha(shadow.pixel(0, midY)));  // fading outwards
  EXPECT_EQ(qAlpha(shadow.pixel(midX, midY)), 0);                   // the window shows through
  EXPECT_EQ(GetWindowLongPtrW(dialog.ShadowWindow(), GWL_EXSTYLE) & WS_EX_LAYERED, WS_EX_LAYERED);
}

}  // namespace
}  // namespace intro
