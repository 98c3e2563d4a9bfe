// The safe-box window against the stand-in: the welcome page, the password page with the
// service's answers and its web prompts, the file page once the key is held, and the ways
// back to the password page (lock button, lock screen, a key the service ended).
#include "safebox_view_support.h"
#include "ui/edit_ctrl.h"
#include "win/time.h"

#include <algorithm>
#include <climits>

namespace {

using namespace safebox_view_test;
using skydesk::CSafeBoxChildOfCommonDlg;
using skydesk::CSafeBoxChildOfFileDlg;

TEST_F(SafeBoxWindowTest, WelcomeThenPasswordWithTheServicesAnswersThenFiles) {
  Activate();
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_ENABLE));
  EXPECT_TRUE(Common().GetControl(CSafeBoxChildOfCommonDlg::kEnable)->IsVisible());
  EXPECT_FALSE(Common().GetControl(CSafeBoxChildOfCommonDlg::kPassword)->IsVisible());
  Picture(Hwnd(), "01_welcome");
  // Pressing the tab again asks nothing: the page is decided.
  PostMessageW(Hwnd(), skydesk::WM_VIEW_ACTIVATED, 0, 0);
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  EXPECT_EQ(manager.PendingCount(), 0u);

  // Enabling happens on the web page; a second later the prompt, whose "刷新" asks again.
  ASSERT_TRUE(standIn.server.EnableSafeBox(kMe, "密码pw"));
  dlgtest::Click(Common(), CSafeBoxChildOfCommonDlg::kEnable);
  EXPECT_EQ(host.links, std::vector<std::wstring>{L"sfile"});
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  ASSERT_EQ(host.prompts.size(), 1u);
  EXPECT_EQ(host.prompts[0].text, L"请在弹出网页中操作，操作完后点击刷新。");
  EXPECT_EQ(host.prompts[0].caption, L"刷新");

  // An empty password is asked for and sends nothing.
  Enter(L"");
  EXPECT_EQ(ErrorLine(), L"请输入安全密码");
  EXPECT_EQ(manager.PendingCount(), 0u);

  // Wrong passwords: the service's count decides the answer; from the third on it wants its
  // web verification, which the window's prompt offers with "去网页".
  const struct {
    const wchar_t* error;
    bool prompt;
  } answers[] = {{L"密码错误", false}, {L"密码错误", false}, {L"密码错误，需要在网页输入验证码", true}};
  for (const auto& a : answers) {
    const size_t prompts = host.prompts.size();
    Enter(L"wrong");
    ASSERT_TRUE(PumpUntil([&] { return ErrorLine() == a.error && manager.PendingCount() == 0; })) << win::WideToUtf8(ErrorLine());
    if (a.prompt) {
      ASSERT_TRUE(PumpUntil([&] { return host.prompts.size() == prompts + 1; }));
      EXPECT_EQ(host.prompts.back().caption, L"去网页");
      EXPECT_EQ(host.links.back(), L"sfile");
    } else {
      // The prompt would come 200 ms after the answer: the manual clock passes them.
      win::ManualClock clock(GetTickCount64());
      ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
      clock.Advance(200);
      ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
      EXPECT_EQ(host.prompts.size(), prompts);
    }
    if (a.error == answers[0].error) Picture(Hwnd(), "02_wrong_password");
  }
  // The wrong text stays in the edit; the right one opens the box and is cleared.
  EXPECT_EQ(std::wstring(Common().GetControl(CSafeBoxChildOfCommonDlg::kPassword)->GetText().GetData()), L"wrong");
  Picture(Hwnd(), "03_verification_wanted");
  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  EXPECT_FALSE(manager.GetSafeKey().empty());
  EXPECT_EQ(std::wstring(Common().GetControl(CSafeBoxChildOfCommonDlg::kPassword)->GetText().GetData()), L"");
  ASSERT_TRUE(ListedInto(L"/"));
  EXPECT_EQ(Files().ListState(), skydesk::SAFEBOX_LIST_EMPTY);
  EXPECT_TRUE(IsWindowVisible(Files().GetHWND()));
  EXPECT_FALSE(IsWindowVisible(Common().GetHWND()));
}

TEST_F(SafeBoxWindowTest, EnterInThePasswordPageIsTheEnterButtonAndDoesNothingOnTheWelcomePage) {
  Activate();
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_ENABLE));
  SendMessageW(Common().GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(ErrorLine(), L"");
  EXPECT_EQ(manager.PendingCount(), 0u);

  ASSERT_TRUE(standIn.server.EnableSafeBox(kMe, "pw"));
  window->ShowPage(skydesk::SAFEBOX_PAGE_PASSWORD);
  Common().SetControlText(CSafeBoxChildOfCommonDlg::kPassword, L"pw");
  SendMessageW(Common().GetHWND(), WM_KEYDOWN, VK_RETURN, 0);  // what the edit forwards
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
}

// Where the pixels of one colour lie in a picture of the window.
struct Ink {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  bool Any() const { return right >= 0; }
  void Add(int x, int y) {
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
  }
  bool Within(const RECT& r) const { return left >= r.left && top >= r.top && right <= r.right && bottom <= r.bottom; }
};

// At the default size the wrong password's line is drawn below the locked title, each text
// inside its own box: the title's grey-blue and the line's red never share a pixel row.
TEST_F(SafeBoxWindowTest, TheWrongPasswordLineIsDrawnBelowTheLockedTitle) {
  ASSERT_TRUE(standIn.server.EnableSafeBox(kMe, "pw"));
  Activate();
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  // The user clicks into the password box, types and presses Enter.
  RECT box = dlgtest::PosOf(Common(), CSafeBoxChildOfCommonDlg::kPassword);
  MapWindowPoints(Common().GetHWND(), Hwnd(), reinterpret_cast<POINT*>(&box), 2);
  dlgtest::ClickThroughLoop(Hwnd(), QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2), Qt::LeftButton,
                            [](MSG&) { return false; });
  PumpOnce();
  dlgtest::TypeThroughLoop(Hwnd(), L"wrong");
  dlgtest::PressKeyThroughLoop(Hwnd(), Qt::Key_Return);
  ASSERT_TRUE(PumpUntil([&] { return ErrorLine() == L"密码错误" && manager.PendingCount() == 0; }))
      << win::WideToUtf8(ErrorLine());
  RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpUntil([] { return false; }, std::chrono::milliseconds(100));
  const QImage picture = win::SurfaceOf(Hwnd()).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(picture.isNull());

  EXPECT_EQ(std::wstring(Common().GetControl(CSafeBoxChildOfCommonDlg::kPassword)->GetText().GetData()), L"wrong");

  // The boxes in the picture's coordinates.
  auto boxOf = [&](int id) {
    RECT r = dlgtest::PosOf(Common(), id);
    MapWindowPoints(Common().GetHWND(), Hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT title = boxOf(CSafeBoxChildOfCommonDlg::kLockTitle), error = boxOf(CSafeBoxChildOfCommonDlg::kError),
             edit = boxOf(CSafeBoxChildOfCommonDlg::kPassword);
  Ink titleInk, errorInk;
  for (int y = std::max(0, static_cast<int>(title.top) - 20); y < edit.top; ++y)
    for (int x = std::max(0, static_cast<int>(title.left) - 10); x < std::min<int>(picture.width(), error.right + 10); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() > 150 && c.red() - c.green() > 60 && c.red() - c.blue() > 60) errorInk.Add(x, y);
      else if (c.blue() - c.red() > 25 && c.red() < 200) titleInk.Add(x, y);
    }
  ASSERT_TRUE(titleInk.Any() && errorInk.Any());
  EXPECT_TRUE(titleInk.Within(title)) << titleInk.top << ".." << titleInk.bottom << " in " << title.top << ".." << title.bottom;
  EXPECT_TRUE(errorInk.Within(error)) << errorInk.top << ".." << errorInk.bottom << " in " << error.top << ".." << error.bottom;
  EXPECT_LE(titleInk.bottom, errorInk.top) << "the title's text reaches into the error line's";
  EXPECT_LE(title.bottom, error.top);
}

// Each answer of the service has its line on the password page; the three that want the web
// verification bring the owner's prompt however often they come; others change nothing. The
// links of both pages open their web pages and change no page.
TEST_F(SafeBoxWindowTest, ThePasswordPageShowsEachAnswerAndItsLinksOpenTheirPages) {
  ASSERT_TRUE(standIn.server.EnableSafeBox(kMe, "pw"));
  Activate();
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  const struct {
    int code;
    const wchar_t* line;
    bool prompt;
  } answers[] = {
      {31305, L"密码错误", false},
      {31306, L"密码错误，需要在网页输入验证码", true},
      {31307, L"上一次尝试输入多次错误密码，需要在网页输入验证码", true},
      {31304, L"输入错误密码次数过多，请等待24小时之后解封或去网页版操作", true},
      {31304, L"输入错误密码次数过多，请等待24小时之后解封或去网页版操作", true},
      {static_cast<int>(skydesk::SAFEBOX_ERR_NETWORK), L"输入错误密码次数过多，请等待24小时之后解封或去网页版操作", false},
  };
  // The prompt's timer runs on the manual clock: 200 ms after an answer it has come or not.
  win::ManualClock clock(GetTickCount64());
  for (const auto& a : answers) {
    const size_t prompts = host.prompts.size();
    PostMessageW(Common().GetHWND(), skydesk::WM_SAFEBOX_PASSWORD_RESULT, static_cast<WPARAM>(a.code), 0);
    ASSERT_TRUE(PumpUntil([&] { return ErrorLine() == a.line; })) << a.code << " " << win::WideToUtf8(ErrorLine());
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
    clock.Advance(200);
    ASSERT_TRUE(PumpUntil([&] { return SafeBoxMessagesHandled() && (!a.prompt || host.prompts.size() > prompts); }));
    ASSERT_EQ(host.prompts.size(), prompts + (a.prompt ? 1 : 0)) << a.code;
    if (a.prompt) EXPECT_EQ(host.prompts.back().caption, L"去网页");
  }
  EXPECT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_PASSWORD);

  // The links: a click on the link's text opens its key.
  auto clickLink = [&](int id) {
    auto* label = dynamic_cast<CUILabel*>(Common().GetControl(id));
    ASSERT_NE(label, nullptr) << id;
    RedrawWindow(Common().GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpOnce();
    ASSERT_EQ(label->GetLinkCount(), 1) << id;
    const RECT link = label->GetLinkRect(0);
    const LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
    SendMessageW(Common().GetHWND(), WM_MOUSEMOVE, 0, at);
    SendMessageW(Common().GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(Common().GetHWND(), WM_LBUTTONUP, 0, at);
    PumpOnce();
  };
  host.links.clear();
  clickLink(CSafeBoxChildOfCommonDlg::kForgetLink);
  clickLink(CSafeBoxChildOfCommonDlg::kModifyLink);
  EXPECT_EQ(host.links, (std::vector<std::wstring>{L"sfpwd", L"sfmodpwd"}));
  window->ShowPage(skydesk::SAFEBOX_PAGE_ENABLE);
  clickLink(CSafeBoxChildOfCommonDlg::kIntroLink);
  EXPECT_EQ(host.links.back(), L"safeboxintro");
  EXPECT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_ENABLE);
  EXPECT_EQ(manager.PendingCount(), 0u);
}

TEST_F(SafeBoxWindowTest, LeavingThePasswordPageChecksAgainOnReturn) {
  ASSERT_TRUE(standIn.server.EnableSafeBox(kMe, "pw"));
  Activate();
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  PostMessageW(Hwnd(), skydesk::WM_VIEW_DEACTIVATED, 0, 0);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_NONE));
  // Meanwhile the key came from elsewhere: the check now opens the file page.
  ASSERT_TRUE(manager.CheckPassword(L"pw"));
  ASSERT_TRUE(PumpUntil([&] { return !manager.GetSafeKey().empty(); }));
  Activate();
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
}

TEST_F(SafeBoxWindowTest, LocksByButtonByTheLockScreenAndWhenTheServiceEndsTheKey) {
  OpenToFiles();
  PutInSafeBox("a.txt");
  ASSERT_TRUE(PumpUntil([&] { return Rows() == std::vector<std::wstring>{L"a.txt"}; }));

  // The lock button: the key is forgotten and the password page comes back.
  EXPECT_TRUE(Files().GetControl(CSafeBoxChildOfFileDlg::kLock)->IsEnabled());
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  EXPECT_TRUE(manager.GetSafeKey().empty());
  EXPECT_GE(binding.cleans, 1);
  Picture(Hwnd(), "09_locked");

  // The lock screen (WM_LOCK_SAFEBOX through the window).
  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  ASSERT_TRUE(ListedInto(L"/"));
  PostMessageW(Hwnd(), skydesk::WM_LOCK_SAFEBOX, 0, 0);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  EXPECT_TRUE(manager.GetSafeKey().empty());

  // The engine's notice 1002 while open.
  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  ASSERT_TRUE(ListedInto(L"/"));
  window->RequestLock();
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));

  // A key the service ended: the next listing answers 1002 and the box locks.
  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  ASSERT_TRUE(ListedInto(L"/"));
  ASSERT_TRUE(standIn.server.ExpireSafeKeys(kMe));
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kRefresh);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  EXPECT_TRUE(manager.GetSafeKey().empty());
  EXPECT_TRUE(IsWindowVisible(Common().GetHWND()));
  Picture(Hwnd(), "10_expired_key_password_again");
}

// Locking the client locks the safe box whatever the file page shows: its failure page after
// a listing the network lost, or a listing still on its way. Left open, the box's files were
// there to anyone who came past the client's lock screen.
TEST_F(SafeBoxWindowTest, TheLockScreenLocksTheBoxWhileTheListFailedOrIsStillComing) {
  OpenToFiles();
  ASSERT_TRUE(standIn.server.SetFault({.method = "SFile.getNodeListByNid", .truncate = true}));
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kRefresh);
  ASSERT_TRUE(PumpUntil([&] { return Files().ListState() == skydesk::SAFEBOX_LIST_FAILED && manager.PendingCount() == 0; }));
  PostMessageW(Hwnd(), skydesk::WM_LOCK_SAFEBOX, 0, 0);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  EXPECT_TRUE(manager.GetSafeKey().empty());
  EXPECT_FALSE(IsWindowVisible(Files().GetHWND()));

  // A listing the service answers late: the lock screen comes while the page waits for it.
  Enter(L"密码pw");
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES));
  ASSERT_TRUE(ListedInto(L"/"));
  ASSERT_TRUE(standIn.server.SetFault({.method = "SFile.getNodeListByNid", .delayMs = 1500}));
  dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kRefresh);
  ASSERT_TRUE(PumpUntil([&] { return Files().ListState() == skydesk::SAFEBOX_LIST_REFRESHING; }));
  PostMessageW(Hwnd(), skydesk::WM_LOCK_SAFEBOX, 0, 0);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  EXPECT_TRUE(manager.GetSafeKey().empty());
  ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
  EXPECT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_PASSWORD) << "the late listing opened nothing";
  EXPECT_TRUE(manager.GetSafeKey().empty()) << "the late listing brought no key back";
  EXPECT_FALSE(IsWindowVisible(Files().GetHWND()));
  // Away to another tab and back: the service is asked again, and the box stays locked.
  PostMessageW(Hwnd(), skydesk::WM_VIEW_DEACTIVATED, 0, 0);
  Activate();
  ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0 && window->Page() == skydesk::SAFEBOX_PAGE_PASSWORD; }));
  EXPECT_FALSE(IsWindowVisible(Files().GetHWND()));
}

// Error 1002 (the key is no longer valid) in any reply the file page acts on locks the box
// and brings the password page back, once the service has refused this opening's key; each
// reply's record is handed to the page by number. Numbers the manager did not hand out, made
// up or the address of the same record, lock nothing, and neither does a refusal the service
// never gave this opening (a late answer to a request of an earlier one).
TEST_F(SafeBoxWindowTest, AnExpiredKeyInAnyReplyLocksTheBox) {
  OpenToFiles();
  const skydesk::SafeBoxNameRequest nameRecord{.path = L"/x", .newName = L"y", .result = skydesk::SAFEBOX_ERR_KEY_INVALID};
  skydesk::GroupTransferItem item;
  item.file.path = L"/f";
  item.done = 1;
  item.errorCode = skydesk::SAFEBOX_ERR_KEY_INVALID;
  const std::wstring folder = L"/";
  auto hand = [](const auto& record) {
    using Record = std::decay_t<decltype(record)>;
    return static_cast<LPARAM>(PostedRecords<Record>::Hand(std::make_unique<Record>(record)));
  };
  auto address = [](const auto& record) { return reinterpret_cast<LPARAM>(&record); };
  const WPARAM expired = static_cast<WPARAM>(skydesk::SAFEBOX_ERR_KEY_INVALID);
  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
    std::function<LPARAM()> handed;
    LPARAM real;
  } replies[] = {
      {"listing", skydesk::WM_SAFEBOX_LISTING_FAILED, expired, [&] { return hand(folder); }, address(folder)},
      {"new folder", skydesk::WM_SAFEBOX_MKDIR_RESULT, 0, [&] { return hand(nameRecord); }, address(nameRecord)},
      {"rename", skydesk::WM_SAFEBOX_RENAME_RESULT, 0, [&] { return hand(nameRecord); }, address(nameRecord)},
      {"transport", skydesk::WM_SAFEBOX_TRANSPORT_RESULT, expired, [&] { return hand(folder); }, address(folder)},
      {"transfer", skydesk::WM_SAFEBOX_TRANSFER_PROGRESS, 0, [&] { return hand(item); }, address(item)},
  };
  for (const auto& reply : replies) {
    ASSERT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES) << reply.what;
    for (LPARAM forged : {LPARAM{0x5eed1234}, reply.real})
      SendMessageW(Files().GetHWND(), reply.message, reply.wParam, forged);
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
    EXPECT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES) << reply.what;
    EXPECT_FALSE(manager.GetSafeKey().empty()) << reply.what;
    PostMessageW(Files().GetHWND(), reply.message, reply.wParam, reply.handed());
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what the page posted has run
    EXPECT_EQ(window->Page(), skydesk::SAFEBOX_PAGE_FILES) << reply.what << ": no refusal came in this opening";
    EXPECT_FALSE(manager.GetSafeKey().empty()) << reply.what;
    // The service ends the key: the keep-alive is refused (an answer no window is told of).
    ASSERT_TRUE(standIn.server.ExpireSafeKeys(kMe));
    ASSERT_TRUE(manager.SaveSafeKey());
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
    ASSERT_TRUE(manager.KeyRefusedInThisOpening()) << reply.what;
    PostMessageW(Files().GetHWND(), reply.message, reply.wParam, reply.handed());
    ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD)) << reply.what;
    EXPECT_TRUE(manager.GetSafeKey().empty()) << reply.what;
    Enter(L"密码pw");
    ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_FILES)) << reply.what;
    ASSERT_TRUE(ListedInto(L"/")) << reply.what;
  }
}

TEST_F(SafeBoxWindowTest, TheKeepAliveTimerFollowsTheManager) {
  OpenToFiles();
  // The window's timer runs on the manual clock: each period is a step of the test.
  win::ManualClock clock(GetTickCount64());
  // Hands the window its due timers alone: a command the keep-alive sends is still pending
  // afterwards (its reply from the stand-in is a message not taken yet), however fast it comes.
  auto keepAliveFired = [&] {
    bool fired = false;
    MSG m;
    while (PeekMessageW(&m, Hwnd(), WM_TIMER, WM_TIMER, PM_REMOVE)) {
      fired = fired || m.wParam == skydesk::kSafeKeyTimerId;
      DispatchMessageW(&m);
    }
    return fired;
  };
  auto saved = [&] {
    return manager.PendingCount() == 1 &&  // SFile.saveSafeKey went out
           PumpUntil([&] { return manager.PendingCount() == 0; });
  };
  // The manager starts the keep-alive with the key's period.
  PostMessageW(Hwnd(), skydesk::WM_SAFEBOX_START_TIMER, skydesk::kSafeKeyTimerId, 600000);
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  clock.Advance(599999);
  EXPECT_FALSE(keepAliveFired()) << "not due yet";
  EXPECT_EQ(manager.PendingCount(), 0u);
  clock.Advance(1);
  ASSERT_TRUE(keepAliveFired());
  ASSERT_TRUE(saved());
  EXPECT_FALSE(manager.GetSafeKey().empty());
  // It keeps going, period after period, until it is stopped.
  clock.Advance(600000);
  ASSERT_TRUE(keepAliveFired());
  ASSERT_TRUE(saved());
  PostMessageW(Hwnd(), skydesk::WM_SAFEBOX_STOP_TIMER, skydesk::kSafeKeyTimerId, 0);
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  clock.Advance(3 * 600000);
  EXPECT_FALSE(keepAliveFired()) << "stopped";
  EXPECT_EQ(manager.PendingCount(), 0u);
  // A zero id or period is ignored.
  PostMessageW(Hwnd(), skydesk::WM_SAFEBOX_START_TIMER, 0, 20);
  PostMessageW(Hwnd(), skydesk::WM_SAFEBOX_START_TIMER, skydesk::kSafeKeyTimerId, 0);
  ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));
  clock.Advance(600000);
  EXPECT_FALSE(keepAliveFired());
  EXPECT_EQ(manager.PendingCount(), 0u);
}

// A window that goes lets go of the manager and takes what was queued for it: a subfolder
// list that came just before a picker closed leaked.
TEST_F(SafeBoxWindowTest, AWindowThatGoesFreesTheResultsQueuedForIt) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = DefWindowProcW;
  cls.lpszClassName = L"SafeBoxNoticeTestWindow";
  RegisterClassW(&cls);
  HWND window = CreateWindowExW(0, cls.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  manager.AddNotifyWindow(window);
  const std::uintptr_t folders = PostedRecords<std::vector<std::wstring>>::Hand(
      std::make_unique<std::vector<std::wstring>>(std::vector<std::wstring>{L"/a", L"/b"}));
  ASSERT_TRUE(PostMessageW(window, skydesk::WM_SAFEBOX_SUBFOLDERS, 1, static_cast<LPARAM>(folders)));
  const std::uintptr_t listed = PostedRecords<std::wstring>::Hand(std::make_unique<std::wstring>(L"/"));
  ASSERT_TRUE(PostMessageW(window, skydesk::WM_SAFEBOX_LISTING, 0, static_cast<LPARAM>(listed)));
  skydesk::LeaveSafeBoxNotices(manager, window);
  EXPECT_EQ(PostedRecords<std::vector<std::wstring>>::Take(folders), nullptr) << "taken by the drain";
  EXPECT_EQ(PostedRecords<std::wstring>::Take(listed), nullptr) << "taken by the drain";
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, window, skydesk::WM_SAFEBOX_TRANSFER_PROGRESS, skydesk::WM_SAFEBOX_STOP_TIMER, PM_NOREMOVE));
  manager.NotifyWindows(skydesk::WM_SAFEBOX_STOP_TIMER, 0, 0);
  EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_NOREMOVE)) << "the manager's notices no longer reach it";
  DestroyWindow(window);
}

}  // namespace

TEST_F(SafeBoxWindowTest, TheWelcomeAndPasswordPagesCountTheirButtonsAndAnEmptiedPassword) {
  Activate();
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_ENABLE));
  dlgtest::Click(Common(), CSafeBoxChildOfCommonDlg::kEnable);
  EXPECT_EQ(host.stats, std::vector<int>{CSafeBoxChildOfCommonDlg::kStatEnable});
  ASSERT_TRUE(standIn.server.EnableSafeBox(kMe, "pw", 600));
  PostMessageW(Hwnd(), skydesk::WM_SAFEBOX_SHOW_PAGE, skydesk::SAFEBOX_PAGE_PASSWORD, 0);
  ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
  // Typing counts only the change to an empty text; "进入" counts before the check, even
  // with nothing typed.
  host.stats.clear();
  auto* edit = dynamic_cast<CUIEdit*>(Common().GetControl(CSafeBoxChildOfCommonDlg::kPassword));
  ASSERT_NE(edit, nullptr);
  edit->SetText(L"p", true, false);
  edit->SetText(L"", true, false);
  EXPECT_EQ(host.stats, std::vector<int>{CSafeBoxChildOfCommonDlg::kStatPasswordEmptied});
  host.stats.clear();
  dlgtest::Click(Common(), CSafeBoxChildOfCommonDlg::kEnter);
  EXPECT_EQ(host.stats, std::vector<int>{CSafeBoxChildOfCommonDlg::kStatEnter});
  EXPECT_EQ(ErrorLine(), L"请输入安全密码");
  EXPECT_EQ(manager.PendingCount(), 0u);
}

// The service's answer to a password check reaches the page only while its attempt is the one
// under way: after the person typed again, left the tab, or the box was locked or the user
// signed out meanwhile, the old answer neither opens the box nor shows its message.
TEST_F(SafeBoxWindowTest, OnlyTheAnswerToThePasswordAttemptUnderWayActs) {
  const std::wstring wrong = L"密码错误";
  const auto sentAndHeld = [&](const std::wstring& password) {
    ASSERT_TRUE(standIn.server.HoldAt("Authority.checkPass", {.atAnswer = true}));
    Enter(password);
    ASSERT_TRUE(PumpUntil([&] { return standIn.server.WaitHeld("Authority.checkPass", 0); }));
  };
  const auto typedAgain = [&](const std::wstring& password, int page) {
    return [&, password, page] {
      Enter(password);
      ASSERT_TRUE(PageIs(page));
      ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 1 && SafeBoxMessagesHandled(); }));
    };
  };
  const struct {
    const char* what;
    const wchar_t* held;
    std::function<void()> meanwhile;
    int page;  // after the old answer came
    std::wstring error;
  } cases[] = {
      {"a wrong one typed over by the right one", L"wrong", typedAgain(L"密码pw", skydesk::SAFEBOX_PAGE_FILES),
       skydesk::SAFEBOX_PAGE_FILES, L""},
      {"the right one typed over by a wrong one", L"密码pw", typedAgain(L"wrong", skydesk::SAFEBOX_PAGE_PASSWORD),
       skydesk::SAFEBOX_PAGE_PASSWORD, wrong},
      {"the tab left", L"密码pw",
       [&] {
         PostMessageW(Hwnd(), skydesk::WM_VIEW_DEACTIVATED, 0, 0);
         ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_NONE));
       },
       skydesk::SAFEBOX_PAGE_NONE, L""},
      {"the box locked", L"wrong", [&] { manager.Lock(); }, skydesk::SAFEBOX_PAGE_PASSWORD, L""},
      {"the user signed out", L"wrong", [&] { manager.Reset(); }, skydesk::SAFEBOX_PAGE_PASSWORD, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins on the password page of a locked box, with no wrong tries counted.
    ASSERT_TRUE(standIn.server.EnableSafeBox(kMe, "密码pw"));
    if (window->Page() == skydesk::SAFEBOX_PAGE_FILES) dlgtest::Click(Files(), CSafeBoxChildOfFileDlg::kLock);
    if (window->Page() == skydesk::SAFEBOX_PAGE_NONE) Activate();
    ASSERT_TRUE(PageIs(skydesk::SAFEBOX_PAGE_PASSWORD));
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0 && SafeBoxMessagesHandled(); }));
    Common().SetControlText(CSafeBoxChildOfCommonDlg::kError, L"");
    const bool openBefore = !manager.IsLocked();

    ASSERT_NO_FATAL_FAILURE(sentAndHeld(c.held));
    ASSERT_NO_FATAL_FAILURE(c.meanwhile());
    const bool openMeanwhile = !manager.IsLocked();
    const std::wstring errorMeanwhile = ErrorLine();
    ASSERT_TRUE(standIn.server.ReleaseHold("Authority.checkPass"));
    ASSERT_TRUE(PumpUntil([&] { return manager.PendingCount() == 0; }));
    ASSERT_TRUE(PumpUntil(SafeBoxMessagesHandled));  // what the old answer posted has run

    EXPECT_FALSE(openBefore);
    EXPECT_EQ(window->Page(), c.page);
    EXPECT_EQ(!manager.IsLocked(), openMeanwhile) << "the old answer opened or locked the box";
    EXPECT_EQ(ErrorLine(), c.error);
    EXPECT_EQ(ErrorLine(), errorMeanwhile) << "the old answer changed the message";
  }
}
