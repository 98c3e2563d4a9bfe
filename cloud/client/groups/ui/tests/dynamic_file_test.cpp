// The operation history window against the cloud service stand-in: rows by tab, clearing
// after the question, the failure page and its retry, and where links lead (the browser only
// for web addresses).
#include <gtest/gtest.h>

#include "clickable_controls.h"
#include "command_test_support.h"
#include "dialogs_test_support.h"
#include "group_ui_test_support.h"
#include "groups_ui/dynamic_file.h"
#include "lists/activity_row.h"
#include "lists/activity_text.h"
#include "ui/list_control.h"
#include "ui/shadow.h"
#include "win/time.h"

using skydesk::CDlgDynamicFile;
using groups_ui_test::PumpUntil;

namespace {

class RecordingTrendsHost : public skydesk::ITrendsViewHost {
 public:
  std::wstring DiskRoot() override { return L"/mirror/"; }
  void OpenCloudFolder(const std::wstring& localPath, HWND) override { opened.push_back(localPath); }
  void OpenBrowser(const std::wstring& url) override { browsed.push_back(url); }
  void RequestThumbnails(const std::vector<std::wstring>& paths) override {
    thumbnailRequests.insert(thumbnailRequests.end(), paths.begin(), paths.end());
  }
  void AddViewHandler(desk::NetDiskViewHandler* handler) override { viewHandler = handler; }
  void RemoveViewHandler(desk::NetDiskViewHandler* handler) override {
    if (viewHandler == handler) viewHandler = nullptr;
  }
  std::vector<std::wstring> thumbnailRequests;
  desk::NetDiskViewHandler* viewHandler = nullptr;
  int ShowMessage(HWND, const std::wstring& text, const std::wstring&, UINT) override {
    boxes.push_back(text);
    return answer;
  }
  void RecordStatEvent(int event) override { events.push_back(event); }
  std::vector<std::wstring> opened, browsed, boxes;
  std::vector<int> events;
  int answer = IDOK;
};

class DynamicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standIn.signedIn);
    dlgtest::UseDefaultSkin();
  }
  void TearDown() override {
    if (dialog && dialog->GetHWND() != nullptr) DestroyWindow(dialog->GetHWND());
    dialog.reset();
  }
  cloudservice::testing::ApiClient& api() { return *standIn.client; }
  // A file added, changed, renamed and shared, the share cancelled.
  void MakeHistory() {
    ASSERT_TRUE(api().StoreKnownContent("/a.txt", ""));
    ASSERT_TRUE(api().StoreKnownContent("/a.txt", ""));
    ASSERT_EQ(api().Call("File.renameV2", {{"src_name", "/a.txt"}, {"new_name", "/b.txt"}}).Errno(), "0");
    const cloudservice::testing::Pairs signIn = {{"q", standIn.account.q}, {"t", standIn.account.t}};
    const std::string path =
        "/intf.php?" + cloudservice::testing::ApiQuery("Link.createFile", api().qid, standIn.server.signSecret());
    auto created = api().http().Post(path, {{"Cookie", cloudservice::testing::CookieText(signIn)}}, "name=%2Fb.txt",
                                     "application/x-www-form-urlencoded");
    ASSERT_TRUE(created);
    shortUrl = cloudservice::testing::XmlAttr(created->body, "response", "shorturl");
    ASSERT_FALSE(shortUrl.empty());
  }
  void Open() {
    dialog = std::make_unique<CDlgDynamicFile>(nullptr, host);
    ASSERT_NE(dialog->Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    ShowWindow(dialog->GetHWND(), SW_SHOWNOACTIVATE);
    EXPECT_EQ(dialog->ViewState(), CDlgDynamicFile::kLoading);
  }
  bool Settled() {
    return PumpUntil([&] { return dialog->ViewState() != CDlgDynamicFile::kLoading; });
  }
  std::vector<int> VisibleKinds() {
    std::vector<int> kinds;
    for (auto* row : dialog->Rows(true)) kinds.push_back(row->GetActivityKind());
    return kinds;
  }
  bool Visible(int id) { return dialog->GetControl(id)->IsVisible(); }

  commands_test::SignedInStandIn standIn{"42001"};
  RecordingTrendsHost host;
  std::unique_ptr<CDlgDynamicFile> dialog;
  std::string shortUrl;
};

}  // namespace

TEST_F(DynamicFileTest, RowsAreShownByTabAndClearingAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(MakeHistory());
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(Settled());
  ASSERT_EQ(dialog->ViewState(), CDlgDynamicFile::kEntries);
  EXPECT_EQ(VisibleKinds(), (std::vector<int>{6, 4, 2, 1}));
  EXPECT_TRUE(dialog->GetControl(CDlgDynamicFile::kClear)->IsEnabled());
  groups_ui_test::Picture(dialog->GetHWND(), "trends_all");
  dlgtest::Click(*dialog, CDlgDynamicFile::kTabShares);
  EXPECT_EQ(VisibleKinds(), (std::vector<int>{6}));
  dlgtest::Click(*dialog, CDlgDynamicFile::kTabFiles);
  EXPECT_EQ(VisibleKinds(), (std::vector<int>{4, 2, 1}));
  dlgtest::Click(*dialog, CDlgDynamicFile::kTabAll);
  EXPECT_EQ(VisibleKinds().size(), 4u);

  // Cancelled: nothing sent, the rows stay. Confirmed: the history is gone here and there.
  host.answer = IDCANCEL;
  dlgtest::Click(*dialog, CDlgDynamicFile::kClear);
  EXPECT_EQ(host.boxes, (std::vector<std::wstring>{L"确定要清空所有操作历史吗？"}));
  EXPECT_EQ(host.events, (std::vector<int>{CDlgDynamicFile::kClearEvent}));
  for (int i = 0; i < 5; ++i) groups_ui_test::PumpOnce();
  EXPECT_EQ(dialog->Rows(false).size(), 4u);
  host.answer = IDOK;
  dlgtest::Click(*dialog, CDlgDynamicFile::kClear);
  ASSERT_TRUE(PumpUntil([&] { return dialog->ViewState() == CDlgDynamicFile::kNoEntries; }));
  EXPECT_TRUE(dialog->Rows(false).empty());
  EXPECT_TRUE(Visible(CDlgDynamicFile::kEmpty));
  EXPECT_TRUE(Visible(CDlgDynamicFile::kRefresh));
  EXPECT_FALSE(dialog->GetControl(CDlgDynamicFile::kClear)->IsEnabled());
  // A window opened afresh finds none at the service either.
  DestroyWindow(dialog->GetHWND());
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(Settled());
  EXPECT_EQ(dialog->ViewState(), CDlgDynamicFile::kNoEntries);
}

TEST_F(DynamicFileTest, AFailedListShowsTheFailurePageAndRetryAsksAgain) {
  ASSERT_NO_FATAL_FAILURE(MakeHistory());
  ASSERT_TRUE(standIn.server.SetFault({.method = "Trends.getTrendsList", .httpStatus = 503}));
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(Settled());
  EXPECT_EQ(dialog->ViewState(), CDlgDynamicFile::kFailed);
  EXPECT_TRUE(Visible(CDlgDynamicFile::kRetry));
  EXPECT_FALSE(Visible(CDlgDynamicFile::kList));
  ASSERT_TRUE(standIn.server.ClearFaults());
  // The list's answer is held until the click has been made, so that the click (which handles
  // the window's own messages) cannot meet the answer already and the waiting page shows.
  ASSERT_TRUE(standIn.server.HoldAt("Trends.getTrendsList", {.atAnswer = true}));
  dlgtest::Click(*dialog, CDlgDynamicFile::kRetry);
  EXPECT_EQ(dialog->ViewState(), CDlgDynamicFile::kLoading);
  // The retry asked the service again, and the waiting page stays while the answer is held.
  ASSERT_TRUE(PumpUntil([&] { return standIn.server.WaitHeld("Trends.getTrendsList", 0); }))
      << "the retry did not ask for the list";
  EXPECT_EQ(dialog->ViewState(), CDlgDynamicFile::kLoading);
  ASSERT_TRUE(standIn.server.ReleaseHold("Trends.getTrendsList"));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(dialog->ViewState(), CDlgDynamicFile::kEntries);
}

// F5 is the refresh button: a press asks the service again, a second press within 200 ms
// (while the first is on its way) only shows the list again.
TEST_F(DynamicFileTest, F5RefreshesAndASecondPressWithinTheGapOnlyShowsTheListAgain) {
  ASSERT_NO_FATAL_FAILURE(MakeHistory());
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(Settled());
  ASSERT_EQ(dialog->ViewState(), CDlgDynamicFile::kEntries);
  ASSERT_TRUE(api().StoreKnownContent("/c.txt", ""));  // one more entry for the next answer
  const MSG f5{dialog->GetHWND(), WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  {
    win::ManualClock clock(GetTickCount64() + 10000);
    dialog->PreTranslateMessage(&f5);
    EXPECT_EQ(dialog->ViewState(), CDlgDynamicFile::kLoading);
    clock.Advance(CDlgDynamicFile::kRefreshGapMs / 2);
    dialog->PreTranslateMessage(&f5);
    EXPECT_EQ(dialog->ViewState(), CDlgDynamicFile::kEntries);
    EXPECT_TRUE(Visible(CDlgDynamicFile::kList));
  }
  // The first press's answer fills the list again, with the new entry.
  ASSERT_TRUE(PumpUntil([&] { return dialog->Rows(false).size() == 5u; }));
  // A key for another window is not the dialog's.
  MSG elsewhere = f5;
  elsewhere.hwnd = nullptr;
  {
    win::ManualClock clock(GetTickCount64() + 20000);
    dialog->PreTranslateMessage(&elsewhere);
    EXPECT_EQ(dialog->ViewState(), CDlgDynamicFile::kEntries);
  }
}

TEST_F(DynamicFileTest, LinksShowFilesInTheCloudViewAndOnlyWebAddressesOpenTheBrowser) {
  ASSERT_NO_FATAL_FAILURE(MakeHistory());
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(Settled());
  auto click = [&](CUIControl* sender) {
    TNotifyUI msg;
    msg.Type = NotifyLink;
    msg.pSender = sender;
    if (!uitest::ExpectClickable(dialog->GetPaintManager(), sender, "group file history")) return;
    dialog->Notify(msg);
  };
  const std::vector<CUIListExpandElement*> rows = dialog->Rows(false);
  ASSERT_EQ(rows.size(), 4u);
  click(rows[0]);  // the share: its address
  EXPECT_EQ(host.browsed, (std::vector<std::wstring>{win::Utf8ToWide(shortUrl)}));
  click(rows[1]);  // the rename: the new name's file
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], L"/mirror/b.txt");

  // A share whose link is no web address is never handed to the shell: the link of a row the
  // service could not have sent, its notification forged.
  CUIListExpandElement odd;
  ActivityRecord record;
  record.kind = kActivityShareCancel;
  record.entries = {MakeActivityEntry(L"", 0, L"", L"file:///etc/passwd")};
  odd.SetActivity(record);
  TNotifyUI forged;
  forged.Type = NotifyLink;
  forged.pSender = &odd;
  dialog->Notify(forged);
  EXPECT_EQ(host.browsed.size(), 1u);
  EXPECT_EQ(host.opened.size(), 2u);

  // The cloud view's answer: not found keeps the window with the message; found closes it.
  SendMessageW(dialog->GetHWND(), skydesk::WM_NAVIGATE_RESULT, 0, 0);
  EXPECT_EQ(host.boxes, (std::vector<std::wstring>{L"无法找到该文件，可能已经被删除或者移动到其它位置。"}));
  const HWND window = dialog->GetHWND();
  SendMessageW(window, skydesk::WM_NAVIGATE_RESULT, 1, 0);
  EXPECT_TRUE(groups_ui_test::Gone(window));
}

TEST(TrendLinks, LocalPathsAndWebAddressesAsTheHistoryReadsThem) {
  const struct {
    const wchar_t *text, *path;
  } paths[] = {{L"\\docs\\a.txt", L"/m/docs/a.txt"}, {L"/docs/", L"/m/docs"}, {L"C:\\x.txt", L"C:\\x.txt"}, {L"", L"/m"}};
  for (const auto& p : paths) EXPECT_EQ(skydesk::GetTrendLocalPath(p.text, L"/m/"), p.path) << win::WideToUtf8(p.text);
  const struct {
    const wchar_t* text;
    bool web;
  } links[] = {{L"https://s.example/x", true}, {L"HTTP://s.example/x", true}, {L"file:///etc/passwd", false},
               {L"javascript:alert(1)", false}, {L"calc.exe", false}, {L"http:", false}};
  for (const auto& l : links) EXPECT_EQ(skydesk::IsWebAddress(l.text), l.web) << win::WideToUtf8(l.text);
}

namespace {

// Pictures of the rows' files: a fresh 32-pixel picture per call, the calls counted per path.
class CountingIcons : public IActivityFileIcons {
 public:
  std::wstring GetDiskRoot() override { return L"/mirror"; }
  Gdiplus::Image* GetImageOrIcon(const std::wstring& path, int size) override {
    ++calls[path];
    return new Gdiplus::Bitmap(size, size, Gdiplus::PixelFormat32bppARGB);
  }
  Gdiplus::Image* GetFileImage(const std::wstring&, int) override { return nullptr; }
  std::map<std::wstring, int> calls;
};

}  // namespace

TEST_F(DynamicFileTest, RowsAskTheEngineForTheirThumbnailsAndShowThemOnceStored) {
  CountingIcons icons;
  SetActivityFileIcons(&icons);
  ASSERT_NO_FATAL_FAILURE(MakeHistory());
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(Settled());
  ASSERT_NE(host.viewHandler, nullptr);
  // One request for every file the history names (b.txt, a.txt), each path once.
  std::vector<std::wstring> asked = host.thumbnailRequests;
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"/mirror/a.txt", L"/mirror/b.txt"}));
  // A stored thumbnail of a row's file: that row reads its picture again; another path is ignored.
  const int before = icons.calls[L"/mirror/b.txt"];
  host.viewHandler->OnThumbnailReady(L"/mirror/b.txt", L"/cache/b.png");
  host.viewHandler->OnThumbnailReady(L"/mirror/other.txt", L"/cache/o.png");
  ASSERT_TRUE(PumpUntil([&] { return icons.calls[L"/mirror/b.txt"] > before; }));
  for (int i = 0; i < 5; ++i) groups_ui_test::PumpOnce();
  EXPECT_EQ(icons.calls.count(L"/mirror/other.txt"), 0u);
  // The window gone, the engine's handler is gone with it.
  DestroyWindow(dialog->GetHWND());
  EXPECT_EQ(host.viewHandler, nullptr);
  SetActivityFileIcons(nullptr);
}

// A larger window: the list grows with it (its detail column too), the buttons go with the
// right edge, the tabs stay, and the waiting animation stands left of the centred text.
TEST_F(DynamicFileTest, AResizedWindowStretchesTheListAndMovesTheButtonsWithTheRightEdge) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(Settled());
  auto pos = [&](int id) { return dialog->GetControl(id)->GetPos(); };
  const RECT list = pos(CDlgDynamicFile::kList), refresh = pos(CDlgDynamicFile::kRefresh), tab = pos(CDlgDynamicFile::kTabAll);
  SetWindowPos(dialog->GetHWND(), nullptr, 0, 0, 996, 622, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(pos(CDlgDynamicFile::kList).right, list.right + 100);
  EXPECT_EQ(pos(CDlgDynamicFile::kList).bottom, list.bottom + 60);
  EXPECT_EQ(pos(CDlgDynamicFile::kList).left, list.left);
  EXPECT_EQ(pos(CDlgDynamicFile::kRefresh).left, refresh.left + 100);
  EXPECT_EQ(pos(CDlgDynamicFile::kTabAll).left, tab.left);
  RECT client{};
  GetClientRect(dialog->GetHWND(), &client);
  EXPECT_EQ(dialog->List()->GetColumnWidth(2), client.right - client.left - 310);
  const int cx = (client.left + client.right) / 2;
  EXPECT_EQ(pos(CDlgDynamicFile::kWaitText).left, cx - 75);
  EXPECT_EQ(pos(CDlgDynamicFile::kWaitIcon).left, cx - 120);
}

TEST_F(DynamicFileTest, TheDropShadowReachesFivePixelsPastEachEdgeAndFollowsTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(Settled());
  CUIShadowWnd* shadow = dialog->GetShadow();
  ASSERT_NE(shadow, nullptr);
  const HWND window = shadow->GetHWND();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(GetWindow(window, GW_OWNER), dialog->GetHWND());
  EXPECT_TRUE(IsWindowVisible(window));
  auto expect = [&](const char* when) {
    RECT d{0, 0, 0, 0}, s{0, 0, 0, 0};
    GetWindowRect(dialog->GetHWND(), &d);
    GetWindowRect(window, &s);
    EXPECT_EQ(d.right - d.left, 896) << when;
    EXPECT_EQ(d.bottom - d.top, 562) << when;
    EXPECT_EQ(s.left, d.left - 5) << when;
    EXPECT_EQ(s.top, d.top - 5) << when;
    EXPECT_EQ(s.right - s.left, 906) << when;
    EXPECT_EQ(s.bottom - s.top, 572) << when;
  };
  expect("opened");
  SetWindowPos(dialog->GetHWND(), nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  groups_ui_test::PumpOnce();
  expect("moved");
  // The shadow goes with the window, which ends with IDOK.
  dlgtest::Click(*dialog, CDlgDynamicFile::kFrameClose);
  EXPECT_TRUE(groups_ui_test::Gone(window));
  EXPECT_EQ(dialog->GetResult(), IDOK);
}
