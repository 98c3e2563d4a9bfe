// The installer window driven headless as a user would: the pages of a fresh install
// into another folder (licence, options with a too-long folder, progress, finish), the
// failure page of a damaged payload, a cancel on the ready page, an unwritable folder,
// and a second installer's copy-data. Set SETUP_WINDOW_PICTURES to a folder to get a
// picture of each page.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QDialog>
#include <QFileDialog>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QWheelEvent>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <thread>

#include "setup/helpers.h"
#include "setup/install_app.h"
#include "setup/main_dlg.h"
#include "setup/resources.h"
#include "setup/skin.h"
#include "setup_fixture.h"
#include "win/coolsb.h"
#include "win/folderbrowse.h"
#include "win/folders.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/window.h"
#include "win/testing/recording.h"
#include "win/testing/wait.h"

extern char** environ;

using namespace setup;

namespace {

std::wstring Text(HWND hwnd) {
  wchar_t text[2048] = {};
  GetWindowTextW(hwnd, text, 2048);
  return text;
}

struct WindowRun {
  SetupTree tree;
  std::unique_ptr<CInstallApp> app;
  bool ended = false;
  std::wstring program = win::ProgramPath();  // the installer's own file, as it knows it

  // `beforeWindow` runs after the first install, before the window opens.
  void Start(bool damaged = false, bool installFirst = false, const std::function<void()>& beforeWindow = {}) {
    tree.MakeFamily(2, 0, 0, 0);
    if (damaged) {
      std::string bytes = Make7z(tree.Family());
      for (size_t i = bytes.size() / 3; i < bytes.size() - 64; i += 97) bytes[i] = static_cast<char>(~bytes[i]);
      tree.RegisterPayloadBytes(bytes);
    } else {
      tree.RegisterPayload();
    }
    tree.RegisterBaseCabinet();
    if (installFirst) {
      // The same version, installed silently into the default folder first.
      ASSERT_EQ(InstallMain({L"/S"}, win::ProgramPath()), 0);
      ASSERT_TRUE(fs::exists(DefaultFolder() / "skydesk"));
    }
    if (beforeWindow) beforeWindow();
    tree.StartPingServer();
    RegisterSkinResources();
    app = std::make_unique<CInstallApp>();
    ASSERT_TRUE(app->Init({}, program));
    ASSERT_EQ(app->PrepareRun(), 0);
    ASSERT_TRUE(app->StartFlow());
    ASSERT_NE(Dlg(), nullptr);
  }
  ~WindowRun() {
    if (app && !ended) app->FinishRun();
  }
  CMainDlg* Dlg() { return app->Window(); }
  HWND C(int id) { return Dlg()->Control(id); }
  bool Visible(int id) { return IsWindowVisible(C(id)) != FALSE; }
  bool Enabled(int id) { return IsWindowEnabled(C(id)) != FALSE; }

  // Runs the loop until the condition holds; false when it did not within the time.
  bool PumpUntil(const std::function<bool()>& done, int ms = 30000) {
    bool stopped = false;
    // One message a round, as the program's own loop takes them; only that loop looks at the queue.
    const bool held = win::testing::PumpUntil(
        [&] { return stopped || done(); },
        {.limit = std::chrono::milliseconds(ms), .step = std::chrono::milliseconds(2), .restOnQueue = false},
        [&] {
          if (!app->PumpOnce(false)) stopped = ended = true;
        });
    return stopped ? done() : held;
  }
  bool Ended() {
    return PumpUntil([this] { return ended; });
  }
  // Runs the loop until nothing is queued: what a click or a key posted has been handled.
  void Drain() {
    EXPECT_TRUE(PumpUntil([] {
      MSG queued;
      return !PeekMessageW(&queued, nullptr, 0, 0, PM_NOREMOVE);
    }));
  }
  void Click(int id) {
    HWND control = C(id);
    RECT rc;
    GetClientRect(control, &rc);
    const LPARAM at = MAKELPARAM(rc.right / 2, rc.bottom / 2);
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(control, WM_LBUTTONUP, 0, at);
    Drain();
  }
  // The mouse wheel turned over a control (notches of 120, positive away from the user).
  void Wheel(int id, int delta) {
    QWidget* widget = win::WidgetOf(Dlg()->GetHWND());
    ASSERT_NE(widget, nullptr);
    RECT rc;
    GetClientRect(C(id), &rc);
    POINT at{rc.right / 2, rc.bottom / 2};
    ClientToScreen(C(id), &at);
    const QPoint global(at.x, at.y);
    QWheelEvent wheel(QPointF(global - widget->geometry().topLeft()), QPointF(global), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    Drain();
  }
  // A key pressed and let go on the window, as the keyboard sends it.
  void Key(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* widget = win::WidgetOf(Dlg()->GetHWND());
    ASSERT_NE(widget, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    Drain();
    if (ended) return;
    QApplication::sendEvent(widget, &release);
    Drain();
  }
  // Tab until the control has the focus; false when a round of the window did not reach it.
  bool TabTo(int id) {
    for (int i = 0; i < 20; ++i) {
      if (GetFocus() == C(id)) return true;
      Key(Qt::Key_Tab, QStringLiteral("\t"));
    }
    return GetFocus() == C(id);
  }
  // Selects the edit's text and types over it, key by key, as a person does.
  void TypeOver(int id, const std::wstring& text) {
    SetFocus(C(id));
    win::PressKey(VK_CONTROL, true);
    Key(Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
    win::PressKey(VK_CONTROL, false);
    Key(Qt::Key_Delete);
    for (wchar_t c : text) Key(Qt::Key_unknown, QString::fromWCharArray(&c, 1));
  }
  void TypeFolder(const std::wstring& folder) {
    SetWindowTextW(C(kIdFolderEdit), folder.c_str());
    SendMessageW(Dlg()->GetHWND(), WM_COMMAND, MAKEWPARAM(kIdFolderEdit, EN_CHANGE),
                 reinterpret_cast<LPARAM>(C(kIdFolderEdit)));
  }
  void Picture(const char* name) {
    const char* folder = std::getenv("SETUP_WINDOW_PICTURES");
    if (folder == nullptr) return;
    RedrawWindow(Dlg()->GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpUntil([] { return false; }, 50);  // the controls paint from the loop
    win::SurfaceOf(Dlg()->GetHWND()).save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }
  fs::path DefaultFolder() const { return tree.ProgramFiles() / "Vexa" / "skydesk"; }
};

// What the family takes unpacked, in MB with one decimal, as the space line shows it.
std::wstring NeededMb(const fs::path& family) {
  std::uint64_t bytes = 0;
  for (const auto& [path, content] : FamilyFiles(family)) bytes += content.size();
  wchar_t text[64];
  std::swprintf(text, 64, L"%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

bool HasType(const std::vector<std::string>& pings, const std::string& type) {
  return pings.size() == 1 && pings[0].find("types=" + type + "&") != std::string::npos;
}

}  // namespace

TEST(InstallWindow, FreshInstallIntoAnotherFolderWalksEveryPage) {
  WindowRun run;
  run.Start();
  // Preparing, then ready: the payload was checked, and nothing was written before the user
  // chose where it goes.
  EXPECT_EQ(Text(run.C(kIdMainButton)), L"正在准备中...");
  ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
  EXPECT_EQ(Text(run.C(kIdMainButton)), L"立即安装");
  EXPECT_TRUE(run.Visible(kIdCustomLink) && run.Visible(kIdExpand) && run.Visible(kIdAgree));
  EXPECT_FALSE(fs::exists(run.DefaultFolder().parent_path()));
  EXPECT_EQ(run.Dlg()->ClientHeight(), kCompactHeight);
  run.Picture("1-ready");

  // The licence opens the window and closes it again.
  run.Click(kIdLicenceLink);
  EXPECT_EQ(run.Dlg()->ClientHeight(), kExpandedHeight);
  EXPECT_TRUE(run.Visible(kIdLicenceEdit));
  EXPECT_NE(Text(run.C(kIdLicenceEdit)).find(L"软件许可使用协议"), std::wstring::npos);
  // The licence is taller than its box: the box shows a scroll bar, and the wheel scrolls it.
  HWND licence = run.C(kIdLicenceEdit);
  EXPECT_TRUE(CoolSB_IsScrollBarVisible(licence, SB_VERT));
  EXPECT_EQ(SendMessageW(licence, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  run.Wheel(kIdLicenceEdit, -120);
  EXPECT_EQ(SendMessageW(licence, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
  EXPECT_GT(CoolSB_GetScrollPos(licence, SB_VERT), 0);
  run.Picture("2-licence");
  run.Click(kIdLicenceLink);
  EXPECT_EQ(run.Dlg()->ClientHeight(), kCompactHeight);
  EXPECT_FALSE(run.Visible(kIdLicenceEdit));

  // Clearing the agreement box disables the button; the options page needs it.
  run.Click(kIdAgree);
  EXPECT_FALSE(run.Enabled(kIdMainButton));
  run.Click(kIdCustomLink);
  EXPECT_EQ(run.Dlg()->ClientHeight(), kCompactHeight);
  run.Click(kIdAgree);
  EXPECT_TRUE(run.Enabled(kIdMainButton));

  // "自定义": the folder row with the space line; a folder over 180 characters is refused.
  run.Click(kIdCustomLink);
  EXPECT_EQ(run.Dlg()->ClientHeight(), kExpandedHeight);
  EXPECT_TRUE(run.Visible(kIdFolderEdit) && run.Visible(kIdBrowse) && run.Visible(kIdOpenAfter));
  EXPECT_EQ(Text(run.C(kIdFolderEdit)), Wide(run.DefaultFolder()));
  // The space the family takes, measured from the payload.
  EXPECT_EQ(Text(run.C(kIdSpaceLine)).find(L"所需空间：" + NeededMb(run.tree.Family()) + L" MB (磁盘剩余空间: "), 0u)
      << Text(run.C(kIdSpaceLine));
  const std::wstring root = Wide(run.tree.Root()) + L"/";
  const std::wstring tooLong = root + std::wstring(181 - root.size(), L'x');
  run.TypeFolder(tooLong);
  EXPECT_EQ(Text(run.C(kIdSpaceLine)), L"安装路径过长，请控制在180个字符以内，请重设。");
  EXPECT_EQ(run.Dlg()->SpaceLine().textColour, RGB(200, 69, 69));
  EXPECT_FALSE(run.Enabled(kIdMainButton));
  run.Picture("3-options-too-long");
  run.TypeFolder(tooLong.substr(0, 180));
  EXPECT_TRUE(run.Enabled(kIdMainButton));
  run.TypeFolder(L"relative/skydesk");  // not a full path: no volume to install on
  EXPECT_EQ(Text(run.C(kIdSpaceLine)), L"所选目录无法安装，请选择其它目录");
  EXPECT_FALSE(run.Enabled(kIdMainButton));

  // Another folder, open-after cleared: progress, then the finish page.
  const fs::path custom = run.tree.Root() / "mine";
  run.TypeFolder(Wide(custom));
  run.Click(kIdOpenAfter);
  EXPECT_FALSE(fs::exists(run.DefaultFolder().parent_path()));
  EXPECT_FALSE(fs::exists(custom));
  run.Click(kIdMainButton);
  EXPECT_EQ(run.Dlg()->ClientHeight(), kCompactHeight);
  ASSERT_TRUE(run.PumpUntil([&] { return run.Dlg()->Progress().GetHWND() != nullptr; }));
  EXPECT_FALSE(run.Visible(kIdMainButton));
  EXPECT_TRUE(run.Visible(kIdStatusLine));
  EXPECT_EQ(Text(run.C(kIdStatusLine)), L"正在安装Vexa云盘......");
  EXPECT_FALSE(run.Enabled(kIdClose));
  ASSERT_TRUE(run.PumpUntil([&] { return run.Dlg()->Progress().GetPos() >= 40; }));
  run.Picture("4-progress");
  ASSERT_TRUE(run.PumpUntil([&] { return Text(run.C(kIdMainButton)) == L"完成"; }));
  EXPECT_TRUE(run.Visible(kIdMainButton) && run.Enabled(kIdClose));
  EXPECT_FALSE(run.Visible(kIdStatusLine));
  run.Picture("5-finished");

  // The family went into the chosen folder only; the default folder's payload is gone.
  EXPECT_EQ(ReadBytes(custom / "skydesk" / "skydesk"), ReadBytes(run.tree.Family() / "skydesk"));
  EXPECT_FALSE(fs::exists(run.DefaultFolder()));
  EXPECT_EQ(ReadStringValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", 4096), Wide(custom / "skydesk"));

  run.Click(kIdMainButton);  // "完成" closes
  ASSERT_TRUE(run.Ended());
  run.app->FinishRun();
  EXPECT_TRUE(HasType(run.tree.Pings(), "diyinstall2"));
}

// The window as the keyboard reaches it: Tab walks the visible controls, Space toggles a
// box and presses a button or link, Enter presses the focused button or else the main one,
// Esc closes the window unless the close button is disabled. It carries the program's icon.
TEST(InstallWindow, KeyboardReachesEveryControlAndInstallsAndEscCloses) {
  WindowRun run;
  run.Start();
  const HWND dlg = run.Dlg()->GetHWND();
  HICON big = reinterpret_cast<HICON>(SendMessageW(dlg, WM_GETICON, ICON_BIG, 0));
  HICON small = reinterpret_cast<HICON>(SendMessageW(dlg, WM_GETICON, ICON_SMALL, 0));
  ASSERT_NE(big, nullptr);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(win::WidgetOf(dlg), nullptr);
  EXPECT_FALSE(win::WidgetOf(dlg)->windowIcon().isNull());
  ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));

  // One round of Tab visits the ready page's controls, and nothing hidden.
  std::set<HWND> visited;
  for (int i = 0; i < 12; ++i) {
    run.Key(Qt::Key_Tab, QStringLiteral("\t"));
    visited.insert(GetFocus());
  }
  for (int id : {kIdMainButton, kIdCustomLink, kIdExpand, kIdAgree, kIdLicenceLink, kIdClose})
    EXPECT_EQ(visited.count(run.C(id)), 1u) << id;
  for (int id : {kIdFolderEdit, kIdBrowse, kIdOpenAfter, kIdCollapse, kIdLicenceEdit})
    EXPECT_EQ(visited.count(run.C(id)), 0u) << id;
  // Shift+Tab goes back.
  ASSERT_TRUE(run.TabTo(kIdAgree));
  const HWND afterAgree = (run.Key(Qt::Key_Tab, QStringLiteral("\t")), GetFocus());
  win::PressKey(VK_SHIFT, true);
  run.Key(Qt::Key_Backtab, {}, Qt::ShiftModifier);
  win::PressKey(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), run.C(kIdAgree));
  EXPECT_NE(afterAgree, GetFocus());

  // Space clears and sets the agreement box, and the main button follows it.
  run.Key(Qt::Key_Space, QStringLiteral(" "));
  EXPECT_FALSE(run.Enabled(kIdMainButton));
  run.Key(Qt::Key_Space, QStringLiteral(" "));
  EXPECT_TRUE(run.Enabled(kIdMainButton));

  // Enter on the licence link opens the licence, Space on it closes it again.
  ASSERT_TRUE(run.TabTo(kIdLicenceLink));
  run.Key(Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_TRUE(run.Visible(kIdLicenceEdit));
  EXPECT_EQ(run.Dlg()->ClientHeight(), kExpandedHeight);
  run.Key(Qt::Key_Space, QStringLiteral(" "));
  EXPECT_FALSE(run.Visible(kIdLicenceEdit));

  // Space on the expand button opens the options; Tab now reaches the folder row; Space
  // clears the open-after box.
  ASSERT_TRUE(run.TabTo(kIdExpand));
  run.Key(Qt::Key_Space, QStringLiteral(" "));
  EXPECT_EQ(run.Dlg()->ClientHeight(), kExpandedHeight);
  ASSERT_TRUE(run.TabTo(kIdFolderEdit));
  ASSERT_TRUE(run.TabTo(kIdOpenAfter));
  run.Key(Qt::Key_Space, QStringLiteral(" "));

  // Enter in the folder edit presses the main button: the install runs into the default
  // folder; while it runs Esc does nothing (the close button is disabled).
  ASSERT_TRUE(run.TabTo(kIdFolderEdit));
  run.Key(Qt::Key_Return, QStringLiteral("\r"));
  ASSERT_TRUE(run.PumpUntil([&] { return run.Dlg()->Progress().GetHWND() != nullptr; }));
  run.Key(Qt::Key_Escape, QStringLiteral("\x1b"));
  EXPECT_FALSE(run.ended);
  ASSERT_TRUE(run.PumpUntil([&] { return Text(run.C(kIdMainButton)) == L"完成"; }));
  EXPECT_TRUE(fs::exists(run.DefaultFolder() / "skydesk"));

  // On the finish page Esc closes the window.
  run.Key(Qt::Key_Escape, QStringLiteral("\x1b"));
  ASSERT_TRUE(run.Ended());
  run.app->FinishRun();
  EXPECT_TRUE(HasType(run.tree.Pings(), "install2"));
}

// The window manager's close (Alt+F4, its title bar menu) follows the close button: while an
// install runs it is refused, as Esc is, so that the window does not vanish with the install
// going on unseen; on the finish page it closes.
TEST(InstallWindow, TheWindowManagersCloseWaitsForTheInstallLikeTheCloseButton) {
  WindowRun run;
  run.Start();
  ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
  run.Click(kIdExpand);
  run.Click(kIdOpenAfter);
  run.Click(kIdMainButton);
  ASSERT_TRUE(run.PumpUntil([&] { return run.Dlg()->Progress().GetHWND() != nullptr; }));
  QWidget* widget = win::WidgetOf(run.Dlg()->GetHWND());
  ASSERT_NE(widget, nullptr);
  widget->close();
  run.Drain();
  EXPECT_FALSE(run.ended);
  ASSERT_TRUE(run.PumpUntil([&] { return Text(run.C(kIdMainButton)) == L"完成"; }));
  widget->close();
  ASSERT_TRUE(run.Ended());
  run.app->FinishRun();
  EXPECT_TRUE(HasType(run.tree.Pings(), "install2"));
}

TEST(InstallWindow, DamagedPayloadShowsTheFailurePageAndLeavesNothing) {
  WindowRun run;
  run.Start(/*damaged=*/true);
  ASSERT_TRUE(run.PumpUntil([&] { return Text(run.C(kIdMainButton)) == L"退出安装"; }));
  EXPECT_TRUE(run.Visible(kIdMessageLine));
  EXPECT_EQ(Text(run.C(kIdMessageLine)), L"安装包不完整或被破坏,请从Vexa云盘主页重新下载");
  EXPECT_EQ(run.Dlg()->MessageLine().textColour, RGB(255, 144, 0));
  EXPECT_TRUE(run.Enabled(kIdMainButton));
  EXPECT_FALSE(run.Visible(kIdCustomLink) || run.Visible(kIdExpand) || run.Visible(kIdAgree));
  EXPECT_FALSE(fs::exists(run.DefaultFolder()));
  run.Picture("6-failed");
  run.Click(kIdMainButton);
  ASSERT_TRUE(run.Ended());
  run.app->FinishRun();
  EXPECT_TRUE(HasType(run.tree.Pings(), "installfail"));
}

TEST(InstallWindow, ClosingOnTheReadyPageLeavesNothingBehind) {
  WindowRun run;
  run.Start();
  ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
  EXPECT_FALSE(fs::exists(run.DefaultFolder().parent_path()));
  run.Click(kIdClose);
  ASSERT_TRUE(run.Ended());
  run.app->FinishRun();
  EXPECT_FALSE(fs::exists(run.DefaultFolder().parent_path()));
  EXPECT_TRUE(HasType(run.tree.Pings(), "cancel"));
}

// Esc on the ready page: the loop ends on the very message that destroyed the window, even
// with more messages queued behind it, so that the key's release (or anything else) never
// meets a window that is gone; the loop stays ended.
TEST(InstallWindow, TheLoopEndsWithTheCloseThatDestroysTheWindow) {
  WindowRun run;
  run.Start();
  ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
  const HWND dlg = run.Dlg()->GetHWND();
  QWidget* widget = win::WidgetOf(dlg);
  ASSERT_NE(widget, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  QApplication::sendEvent(widget, &press);
  // Queued behind the close, as a busy machine queues paints and reports.
  for (int i = 0; i < 3; ++i) PostMessageW(dlg, WM_NULL, 0, 0);
  bool pumped = true;
  for (int i = 0; i < 200 && IsWindow(dlg); ++i) pumped = run.app->PumpOnce(false);
  ASSERT_FALSE(IsWindow(dlg));
  EXPECT_FALSE(pumped);
  EXPECT_FALSE(run.app->PumpOnce(false));
  run.ended = true;
  EXPECT_EQ(run.app->FinishRun(), 0);
  EXPECT_FALSE(fs::exists(run.DefaultFolder()));
  EXPECT_TRUE(HasType(run.tree.Pings(), "cancel"));
}

TEST(InstallWindow, UnwritableFolderIsRefusedThenTheDefaultFolderPreparesAgain) {
  WindowRun run;
  run.Start();
  ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
  run.Click(kIdCustomLink);
  // A file where the folder's parent would be: the folder cannot be made.
  WriteBytes(run.tree.Root() / "plain", "x");
  run.TypeFolder(Wide(run.tree.Root() / "plain" / "skydesk"));
  run.Click(kIdMainButton);
  EXPECT_EQ(run.Dlg()->ClientHeight(), kCompactHeight);
  EXPECT_EQ(Text(run.C(kIdSpaceLine)), L"所选目录无法写入，请选择其它目录");
  EXPECT_FALSE(run.Enabled(kIdMainButton));
  // Opening the options again runs the space test; the default folder installs, although
  // the first payload went when the other folder was tried.
  run.Click(kIdCustomLink);
  run.TypeFolder(Wide(run.DefaultFolder()));
  EXPECT_TRUE(run.Enabled(kIdMainButton));
  run.Click(kIdMainButton);
  ASSERT_TRUE(run.Ended());  // open-after checked: completion closes the window
  run.app->FinishRun();
  EXPECT_EQ(ReadBytes(run.DefaultFolder() / "skydesk"), ReadBytes(run.tree.Family() / "skydesk"));
  EXPECT_TRUE(HasType(run.tree.Pings(), "install"));
}

// The main button pressed on the ready page (the compact window, the space line hidden)
// with a default folder that cannot be made: the reason shows above the disabled button, and
// nothing was made.
TEST(InstallWindow, AFolderRefusedFromTheCompactWindowSaysWhy) {
  WindowRun run;
  run.Start();
  ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
  WriteBytes(run.DefaultFolder().parent_path(), "a file where the folder's parent would be");
  ASSERT_TRUE(run.TabTo(kIdMainButton));
  run.Key(Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(run.Dlg()->ClientHeight(), kCompactHeight);
  EXPECT_FALSE(run.Enabled(kIdMainButton));
  EXPECT_TRUE(run.Visible(kIdMessageLine));
  EXPECT_EQ(Text(run.C(kIdMessageLine)), L"所选目录无法写入，请选择其它目录");
  EXPECT_FALSE(fs::is_directory(run.DefaultFolder().parent_path()));
  // Another folder in the options: the line goes and the install can start.
  run.Click(kIdCustomLink);
  run.TypeFolder(Wide(run.tree.Root() / "elsewhere"));
  EXPECT_TRUE(run.Enabled(kIdMainButton));
  EXPECT_FALSE(run.Visible(kIdMessageLine));
  EXPECT_EQ(Text(run.C(kIdMainButton)), L"立即安装");
  run.Click(kIdClose);
  ASSERT_TRUE(run.Ended());
}

// The press that refuses the folder makes the window compact: its arrow then points to the
// options again (and the licence link opens the licence), and pressing it opens them, where
// the folder can be mended and installed.
TEST(InstallWindow, AfterARefusedFolderTheArrowOpensTheOptionsAgain) {
  WindowRun run;
  run.Start();
  ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
  ASSERT_TRUE(run.TabTo(kIdExpand));
  run.Key(Qt::Key_Space, QStringLiteral(" "));
  ASSERT_EQ(run.Dlg()->ClientHeight(), kExpandedHeight);
  WriteBytes(run.tree.Root() / "plain", "x");
  run.TypeOver(kIdFolderEdit, Wide(run.tree.Root() / "plain" / "skydesk"));
  run.Key(Qt::Key_Return, QStringLiteral("\r"));
  ASSERT_EQ(run.Dlg()->ClientHeight(), kCompactHeight);
  EXPECT_EQ(Text(run.C(kIdMessageLine)), L"所选目录无法写入，请选择其它目录");
  EXPECT_TRUE(run.Visible(kIdExpand));
  EXPECT_FALSE(run.Visible(kIdCollapse));
  run.Click(kIdExpand);
  EXPECT_EQ(run.Dlg()->ClientHeight(), kExpandedHeight);
  EXPECT_TRUE(run.Visible(kIdCollapse) && run.Visible(kIdFolderEdit));
  // The same pressed from the licence: afterwards its link opens the licence again.
  ASSERT_TRUE(run.Enabled(kIdMainButton));
  run.Click(kIdLicenceLink);
  ASSERT_TRUE(run.Visible(kIdLicenceEdit));
  run.Click(kIdMainButton);
  ASSERT_EQ(run.Dlg()->ClientHeight(), kCompactHeight);
  EXPECT_TRUE(run.Visible(kIdExpand));
  run.Click(kIdLicenceLink);
  EXPECT_EQ(run.Dlg()->ClientHeight(), kExpandedHeight);
  EXPECT_TRUE(run.Visible(kIdLicenceEdit));
  run.Click(kIdLicenceLink);
  run.Click(kIdExpand);
  EXPECT_TRUE(run.Visible(kIdFolderEdit));
  run.TypeOver(kIdFolderEdit, Wide(run.tree.Root() / "other"));
  ASSERT_TRUE(run.Enabled(kIdMainButton));
  run.Click(kIdOpenAfter);
  run.Click(kIdMainButton);
  ASSERT_TRUE(run.PumpUntil([&] { return Text(run.C(kIdMainButton)) == L"完成"; }));
  EXPECT_EQ(ReadBytes(run.tree.Root() / "other" / "skydesk" / "skydesk"), ReadBytes(run.tree.Family() / "skydesk"));
  run.Click(kIdMainButton);
  ASSERT_TRUE(run.Ended());
}

TEST(InstallWindow, OlderVersionInstalledOffersTheUpgradeAndInstallsOverIt) {
  WindowRun run;
  run.Start(/*damaged=*/false, /*installFirst=*/true);  // 2.0.0.0 under this Install's 2.1.0.1
  ASSERT_EQ(run.app->Steps().installState, kOlderInstalled);
  // The confirm page: the line about the older version, "立即升级", no options.
  EXPECT_TRUE(run.Visible(kIdMessageLine));
  EXPECT_EQ(Text(run.C(kIdMessageLine)), L"检测到您安装了旧版本的Vexa云盘，建议立即升级");
  EXPECT_EQ(run.Dlg()->MessageLine().textColour, RGB(51, 51, 51));  // readable on the white below the banner
  EXPECT_EQ(Text(run.C(kIdMainButton)), L"立即升级");
  EXPECT_FALSE(run.Visible(kIdCustomLink) || run.Visible(kIdExpand) || run.Visible(kIdAgree));
  run.Picture("7-confirm");
  run.Click(kIdMainButton);
  EXPECT_EQ(Text(run.C(kIdMainButton)), L"安装准备中...");
  EXPECT_FALSE(run.Enabled(kIdMainButton));
  ASSERT_TRUE(run.PumpUntil([&] { return run.Dlg()->Progress().GetHWND() != nullptr || run.ended; }));
  if (!run.ended) EXPECT_EQ(Text(run.C(kIdStatusLine)), L"正在升级Vexa云盘......");
  ASSERT_TRUE(run.Ended());  // open-after checked: completion closes the window
  run.app->FinishRun();
  EXPECT_TRUE(HasType(run.tree.Pings(), "reinstall"));
}

// An upgrade of a family larger than the volume's free space is refused before a file is
// touched, in the program's words; the button stays, to try again once space was made.
TEST(InstallWindow, AnUpgradeTheDiskCannotHoldIsRefusedBeforeAnythingChanges) {
  WindowRun run;
  std::map<std::string, std::string> before;
  run.Start(/*damaged=*/false, /*installFirst=*/true, [&] {
    before = FamilyFiles(run.DefaultFolder());
    run.tree.RegisterPayloadBytes(Make7zClaiming("skydesk", std::uint64_t{1} << 50));
  });
  ASSERT_EQ(run.app->Steps().installState, kOlderInstalled);
  run.Click(kIdMainButton);
  EXPECT_TRUE(run.Visible(kIdMessageLine));
  EXPECT_EQ(Text(run.C(kIdMessageLine)), L"剩余磁盘空间不足，请清理后再次安装");
  EXPECT_EQ(Text(run.C(kIdMainButton)), L"立即升级");
  EXPECT_TRUE(run.Enabled(kIdMainButton) && run.Enabled(kIdClose));
  run.Drain();
  EXPECT_EQ(run.Dlg()->Progress().GetHWND(), nullptr);
  EXPECT_EQ(FamilyFiles(run.DefaultFolder()), before);
  run.Click(kIdClose);
  ASSERT_TRUE(run.Ended());
  run.app->FinishRun();
  EXPECT_EQ(FamilyFiles(run.DefaultFolder()), before);
  EXPECT_TRUE(HasType(run.tree.Pings(), "cancel"));
}

// An upgrade whose files cannot all be put in place (the last one's folder is taken by a
// file) shows the failure page, pressed with the keyboard, blaming the folder and not the
// payload, and the older client stays whole.
TEST(InstallWindow, AnUpgradeThatFailsPartWayShowsTheFailureAndKeepsTheOlderClient) {
  WindowRun run;
  std::map<std::string, std::string> before;
  run.Start(/*damaged=*/false, /*installFirst=*/true, [&] {
    WriteBytes(run.DefaultFolder() / "zz", "where the newer family has a folder");
    before = FamilyFiles(run.DefaultFolder());
    WriteBytes(run.tree.Family() / "skyintro.xml", "<slides v=\"newer\"/>");
    WriteBytes(run.tree.Family() / "zz" / "late.txt", "the archive's last entry");
    run.tree.RegisterPayload();
  });
  ASSERT_EQ(run.app->Steps().installState, kOlderInstalled);
  ASSERT_TRUE(run.TabTo(kIdMainButton));
  run.Key(Qt::Key_Return, QStringLiteral("\r"));
  ASSERT_TRUE(run.PumpUntil([&] { return Text(run.C(kIdMainButton)) == L"退出安装"; }));
  EXPECT_TRUE(run.Visible(kIdMessageLine));
  EXPECT_EQ(Text(run.C(kIdMessageLine)), L"安装文件无法写入，请检查安装目录后重新安装");
  EXPECT_EQ(FamilyFiles(run.DefaultFolder()), before);
  run.Key(Qt::Key_Return, QStringLiteral("\r"));
  ASSERT_TRUE(run.Ended());
  run.app->FinishRun();
  EXPECT_TRUE(HasType(run.tree.Pings(), "installfail"));
}

// A chosen folder that passes the writable test but cannot take the family (a file holds the
// name of one of its folders): the failure page says the files could not be written there, not
// that the payload is damaged, which would send the user to download a sound package again.
// What the folder held stays as it was; the page can be left by Esc.
TEST(InstallWindow, AFolderThatRefusesTheFilesIsBlamedAndNotThePayload) {
  WindowRun run;
  run.Start(/*damaged=*/false, /*installFirst=*/false, [&] {
    WriteBytes(run.tree.Family() / "zz" / "late.txt", "the archive's last entry");
    run.tree.RegisterPayload();
  });
  ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
  const fs::path target = run.tree.Root() / "my apps" / "云盘" / "skydesk";
  WriteBytes(target / "zz", "a file where the family has a folder");
  WriteBytes(target / "notes.txt", "the user's own");
  const auto before = FamilyFiles(target);
  run.Click(kIdCustomLink);
  run.TypeOver(kIdFolderEdit, Wide(target));
  EXPECT_EQ(Text(run.C(kIdFolderEdit)), Wide(target));
  ASSERT_TRUE(run.Enabled(kIdMainButton));
  run.Key(Qt::Key_Return, QStringLiteral("\r"));
  ASSERT_TRUE(run.PumpUntil([&] { return Text(run.C(kIdMainButton)) == L"退出安装"; }));
  EXPECT_TRUE(run.Visible(kIdMessageLine));
  EXPECT_EQ(Text(run.C(kIdMessageLine)), L"安装文件无法写入，请检查安装目录后重新安装");
  EXPECT_EQ(FamilyFiles(target), before);
  // Nothing runs any more: the close button and Esc close the window, as "退出安装" does.
  EXPECT_TRUE(run.Enabled(kIdClose));
  run.Key(Qt::Key_Escape, QStringLiteral("\x1b"));
  ASSERT_TRUE(run.Ended());
  run.app->FinishRun();
  EXPECT_TRUE(HasType(run.tree.Pings(), "installfail"));
}

// A step after the unpack that fails (the registry refuses the records, the desktop link
// cannot be made, the file manager's modules stay unregistered) used to end on "完成" as if all
// went well, and with the open-after box checked the window closed by itself. Now the window
// stays on the finish page, which says that a step failed, and a box says which one and what
// the user will miss; the installed files stay.
TEST(InstallWindow, AStepThatFailsAfterTheUnpackIsToldOnTheFinishPage) {
  const struct {
    const char* name;
    std::function<bool(SetupTree&)> brk;
    const wchar_t* told;
  } cases[] = {
      {"records", [](SetupTree& t) { return t.FreezeRegistry(); }, L"安装记录无法写入"},
      {"links", [](SetupTree& t) { return t.BreakDesktopFolder(), true; }, L"快捷方式无法创建"},
      {"modules", [](SetupTree& t) { return t.BreakModuleRegistration(), true; }, L"文件管理器扩展无法注册"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRun run;
    run.Start();
    ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
    if (!c.brk(run.tree)) {
      std::printf("no immutable files on this file system: the records case is not run\n");
      run.Click(kIdClose);
      ASSERT_TRUE(run.Ended());
      continue;
    }
    std::optional<MessageBoxCloser> box(std::in_place);
    run.Click(kIdMainButton);  // the open-after box is checked
    ASSERT_TRUE(run.PumpUntil([&] { return run.ended || Text(run.C(kIdMainButton)) == L"完成"; }));
    ASSERT_FALSE(run.ended) << "the window closed as if every step had gone well";
    // The box names the step that failed, and only that one.
    const std::wstring told = box->Text();
    box.reset();
    EXPECT_TRUE(run.Visible(kIdMessageLine));
    EXPECT_EQ(Text(run.C(kIdMessageLine)), L"安装已完成，但有步骤未成功");
    EXPECT_NE(told.find(c.told), std::wstring::npos) << win::WideToUtf8(told);
    for (const auto& other : cases) {
      if (other.told != c.told) {
        EXPECT_EQ(told.find(other.told), std::wstring::npos) << other.name;
      }
    }
    run.Picture((std::string("8-finished-") + c.name).c_str());
    // The family stays installed.
    EXPECT_TRUE(ReadBytes(run.DefaultFolder() / "skydesk") == ReadBytes(run.tree.Family() / "skydesk"));
    run.tree.ThawRegistry();
    run.Click(kIdMainButton);
    ASSERT_TRUE(run.Ended());
    run.app->FinishRun();
    EXPECT_TRUE(HasType(run.tree.Pings(), "install"));
  }
}

TEST(InstallWindow, SecondInstallerOfTheSameFileBringsTheWindowForward) {
  WindowRun run;
  run.Start();
  ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
  // The record a second start sends: 260 UTF-16 characters of its path.
  wchar_t path[260] = {};
  const std::wstring self = win::ProgramPath();
  std::wcsncpy(path, self.c_str(), 259);
  COPYDATASTRUCT data{0, sizeof path, path};
  HWND found = FindWindowW(nullptr, kWindowCaption);
  ASSERT_EQ(found, run.Dlg()->GetHWND());
  EXPECT_EQ(SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
  ASSERT_TRUE(run.PumpUntil([&] { return GetForegroundWindow() == found; }, 2000));
  // Short and malformed records are answered without being read past their size.
  COPYDATASTRUCT empty{0, 1, path};
  EXPECT_EQ(SendMessageW(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 1);
  run.Click(kIdClose);
  ASSERT_TRUE(run.Ended());
}

// Install started again as a process of its own while this window is open: it finds the
// window by its caption in the other process, hands over the path of the file that was
// started and ends without touching its folder; the window comes to the front, and tells the
// user first when that was another installer file.
TEST(InstallWindow, ASecondInstallProcessHandsItsFileToTheOpenWindowAndEnds) {
  for (const bool sameFile : {false, true}) {
    SCOPED_TRACE(sameFile ? "the same file" : "another file");
    WindowRun run;
    if (sameFile) run.program = win::Utf8ToWide(SETUP_INSTALL_PATH);
    run.Start();
    ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
    // Another window of the user's has the front.
    std::optional<win::testing::RecordingWindow> other(std::in_place);
    SetForegroundWindow(other->hwnd);
    ASSERT_EQ(GetForegroundWindow(), other->hwnd);

    // Closes the box the first installer shows.
    std::optional<MessageBoxCloser> told(std::in_place);
    const fs::path target = run.tree.Root() / "second";
    const std::string program = SETUP_INSTALL_PATH, silent = "/S", folder = "/D=" + target.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(silent.c_str()),
                    const_cast<char*>(folder.c_str()), nullptr};
    pid_t second = -1;
    ASSERT_EQ(posix_spawn(&second, program.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    bool ended = false;
    const bool answered = run.PumpUntil([&] {
      if (!ended) ended = waitpid(second, &status, WNOHANG) == second;
      return ended && GetForegroundWindow() == run.Dlg()->GetHWND() && (sameFile || !told->Text().empty());
    });
    if (!ended) {
      kill(second, SIGKILL);
      waitpid(second, nullptr, 0);
    }
    ASSERT_TRUE(answered) << (ended ? "the second installer ended" : "the second installer still ran");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(told->Text(), sameFile ? L"" : L"已经有Vexa云盘的安装程序正在运行，\r\n请先结束正在运行的安装程序。");
    // The box closer's timer and the other window (which the closing window uncovers, to be
    // painted) go first: nothing is then left queued when the window's loop ends.
    told.reset();
    other.reset();
    EXPECT_FALSE(fs::exists(target));
    // The open installer goes on as before.
    EXPECT_TRUE(run.Enabled(kIdMainButton));
    run.Click(kIdClose);
    ASSERT_TRUE(run.Ended());
  }
}

// A silent install has a window too, hidden: a second Install started meanwhile used to find
// nothing and end without a word while the first went on unseen. Now it finds the hidden
// window and hands over, the window shows itself, and the silent install goes on to its end.
TEST(InstallWindow, ASilentInstallsHiddenWindowShowsItselfToASecondInstaller) {
  WindowRun run;
  run.program = win::Utf8ToWide(SETUP_INSTALL_PATH);  // the same file: no box, only the window
  run.tree.MakeFamily(2, 0, 0, 0);
  run.tree.RegisterPayload();
  run.tree.RegisterBaseCabinet();
  run.tree.StartPingServer();
  RegisterSkinResources();
  const fs::path target = run.tree.Root() / "silent" / "skydesk";
  run.app = std::make_unique<CInstallApp>();
  ASSERT_TRUE(run.app->Init({L"/S", L"/D=" + Wide(target), L"/silentrun=0"}, run.program));
  ASSERT_EQ(run.app->PrepareRun(), 0);
  ASSERT_TRUE(run.app->StartFlow());
  ASSERT_NE(run.Dlg(), nullptr);
  const HWND dlg = run.Dlg()->GetHWND();
  EXPECT_FALSE(IsWindowVisible(dlg));

  // The second installer, while the first has not taken one message of its loop yet: it is
  // still at its start, so its handover cannot come too late.
  const std::string program = SETUP_INSTALL_PATH, silent = "/S";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(silent.c_str()), nullptr};
  pid_t second = -1;
  ASSERT_EQ(posix_spawn(&second, program.c_str(), nullptr, nullptr, argv, environ), 0);
  const bool handed = win::testing::WaitFor([] { return win::SentMessagesWaiting() == 1; }, std::chrono::seconds(30));
  int status = 0;
  bool ended = false;
  const bool shown = handed && run.PumpUntil([&] {
    if (!ended) ended = waitpid(second, &status, WNOHANG) == second;
    return ended && IsWindowVisible(dlg) && GetForegroundWindow() == dlg;
  });
  if (!ended) {
    kill(second, SIGKILL);
    waitpid(second, nullptr, 0);
  }
  ASSERT_TRUE(handed) << "the second installer did not reach the silent one's window";
  ASSERT_TRUE(shown) << (ended ? "the second installer ended" : "the second installer still ran");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // The silent install goes on, shown, and closes at its end as a silent one does.
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.app->FinishRun(), 0);
  EXPECT_TRUE(ReadBytes(target / "skydesk") == ReadBytes(run.tree.Family() / "skydesk"));
  EXPECT_TRUE(HasType(run.tree.Pings(), "install"));
}

TEST(InstallWindow, TheChosenFolderGetsItsSkydeskFolder) {
  const struct {
    const wchar_t* chosen;
    const wchar_t* folder;
  } cases[] = {{L"/", L"/skydesk"},
               {L"/srv/Programs", L"/srv/Programs/skydesk"},
               {L"/srv/Programs/", L"/srv/Programs/skydesk"},
               {L"/srv/Programs/skydesk", L"/srv/Programs/skydesk"},
               {L"/srv/Skydesk", L"/srv/Skydesk/skydesk"}};  // the name is compared exactly
  for (const auto& c : cases) EXPECT_EQ(NormalizeInstallFolder(c.chosen), c.folder) << c.chosen;

  // The folder browser's choice lands in the edit, normalised, and the space line follows.
  WindowRun run;
  run.Start();
  ASSERT_TRUE(run.PumpUntil([&] { return run.Enabled(kIdMainButton); }));
  run.Click(kIdCustomLink);
  const fs::path programs = run.tree.Root() / "Programs";
  fs::create_directories(programs);
  win::SetFolderBrowserDriver([&](QFileDialog& d) {
    d.selectFile(QString::fromStdString(programs.string()));
    static_cast<QDialog&>(d).accept();
  });
  run.Click(kIdBrowse);
  win::SetFolderBrowserDriver(nullptr);
  EXPECT_EQ(Text(run.C(kIdFolderEdit)), Wide(programs / "skydesk"));
  EXPECT_NE(Text(run.C(kIdSpaceLine)).find(L"所需空间"), std::wstring::npos);
  run.Click(kIdClose);
  ASSERT_TRUE(run.Ended());
}
