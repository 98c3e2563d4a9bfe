// The my-shares view driven headless over a recording engine: the list as it arrives from
// the engine's thread (kept shares, cell texts, sorting), copying links, cancelling one
// share, the request throttle, a list that never comes, and lists of 0 and 10,000 shares.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QMenu>
#include <QTimer>
#include <QImage>

#include <algorithm>
#include <functional>

#include "foundation/ui_config.h"
#include "lists/list_messages.h"
#include "ui/path_ctrl.h"
#include "shell/file_info_manager.h"
#include "sharing/my_shares_view.h"
#include "sharing/share_link_dialog.h"
#include "sharing_ui_support.h"
#include "suite_roots.h"
#include "win/time.h"

using namespace skydesk;
using sharingtest::FakeEngine;
using sharingtest::FromEngineThread;

namespace {

class TestView : public sharingtest::Recording<CDlgMyShare> {
 public:
  using Recording::Recording;
  uint32_t Now() override { return now; }
  void ShowToast(const std::wstring& text) override { toasts.push_back(text); }
  void OpenShareDialog(const ExistingShare& share) override { dialogs.push_back(share); }
  uint32_t now = 100000;
  std::vector<std::wstring> toasts;
  std::vector<ExistingShare> dialogs;
};

ShareListEntry Entry(int64_t sid, const std::wstring& path, int64_t time, int hits, const std::wstring& hash,
                     int64_t size, const std::wstring& code = L"", int64_t nodes = 1, int status = 0) {
  ShareListEntry e;
  e.sid = sid;
  e.nid = sid + 1000;
  e.path = path;
  e.updateTime = time;
  e.totalHits = hits;
  e.fileHash = hash;
  e.fileSize = size;
  e.usesPassword = code.empty() ? 0 : 1;
  e.password = code;
  e.nodeCount = nodes;
  e.status = status;
  e.url = L"http://share.example/l/s" + std::to_wstring(sid);
  return e;
}

struct MySharesViewTest : ::testing::Test {
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    view = std::make_unique<TestView>(engine, nullptr, nullptr);
    MySharesLinks links;
    links.showInNetDisk = [this](const std::wstring& path) {
      shownInNetDisk.push_back(path);
      return true;
    };
    links.setStatus = [this](const MyShareStatus& record) {
      status.push_back(record.name + L"|" + record.detail);
      lastStatus = record;
    };
    view->SetLinks(links);
    ASSERT_NE(view->Create(nullptr, L"myshares", WS_POPUP, 0, 0, 0, 896, 474), nullptr);
    view->OnViewShow();
    Pump();
  }
  void TearDown() override {
    if (view && IsWindow(view->GetHWND())) DestroyWindow(view->GetHWND());
    Pump();
  }
  void Deliver(const std::vector<ShareListEntry>& entries) {
    std::vector<unsigned char> bytes;
    for (const ShareListEntry& e : entries) {
      const auto one = EncodeShareListEntry(e);
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
    FromEngineThread([&] {
      engine.listSink->OnShareList(bytes.empty() ? static_cast<const void*>("") : bytes.data(), static_cast<uint32_t>(entries.size()));
    });
  }
  std::vector<std::wstring> Column(int column) {
    std::vector<std::wstring> out;
    for (int row = 0; row < view->List().GetItemCount(0); ++row)
      out.push_back(view->List().GetCellText(row, column).GetString());
    return out;
  }
  void Select(std::initializer_list<int> rows) {
    view->List().SelectAllItems(false);
    for (int row : rows) view->List().SelectItem(row, true, true);
  }
  FakeEngine engine;
  std::unique_ptr<TestView> view;
  std::vector<std::wstring> shownInNetDisk, status;
  MyShareStatus lastStatus;
};

TEST_F(MySharesViewTest, ListsTheKeptSharesWithTheirCellsNewestFirst) {
  EXPECT_EQ(engine.listRequests, 1);
  EXPECT_EQ(engine.listSink, view.get());
  EXPECT_EQ(view->PlaceholderText(), kLoadingListText);
  Deliver({Entry(1, L"/docs/a.txt", 1000, 7, L"h1", 2048, L"ab12"),
           Entry(2, L"/photos", 3000, 9, L"", 0),                       // a folder: no downloads or size
           Entry(3, L"/mixed/x.txt", 2000, 4, L"", 500, L"", 3),        // a mixed share
           Entry(4, L"/gone.txt", 4000, 1, L"h4", 10, L"", 1, 1)});     // not kept: status set
  EXPECT_FALSE(view->Loading());
  EXPECT_EQ(view->PlaceholderText(), L"");
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"photos", L"x.txt", L"a.txt"}));
  EXPECT_EQ(Column(1), (std::vector<std::wstring>{L"-", L"-", L"ab12"}));
  EXPECT_EQ(Column(2), (std::vector<std::wstring>{L"-", L"-", L"7"}));
  EXPECT_EQ(Column(3)[2], L"2 KB");
  EXPECT_EQ(Column(3)[0], L"-");
  EXPECT_EQ(view->Records().size(), 3u);
  for (int row = 0; row < 3; ++row) EXPECT_NE(view->List().GetCellImage(row, 0), nullptr) << row;  // folders too

  // Sorting: by name (folders first), the same key again flips, downloads ascending.
  view->OnListCommand(CDlgMyShare::kCmdSortName);
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"photos", L"x.txt", L"a.txt"}));
  EXPECT_EQ(view->Sort(), (ShareSort{0, 0}));
  view->OnListCommand(CDlgMyShare::kCmdSortName);
  EXPECT_EQ(view->Sort(), (ShareSort{0, 1}));
  view->OnListCommand(CDlgMyShare::kCmdSortDownloads);
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"photos", L"x.txt", L"a.txt"}));
  view->OnListCommand(CDlgMyShare::kCmdDescending);
  EXPECT_EQ(Column(0).front(), L"a.txt");
  view->OnListCommand(CDlgMyShare::kCmdSortDate);
  EXPECT_EQ(view->Sort(), (ShareSort{1, 1}));
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"photos", L"x.txt", L"a.txt"}));
}

// A double click opens the share clicked even when the list changed before the view took the
// list's message: the view opens the selected share, and the rows it builds again keep the
// selection by the share. A newer share delivered comes ahead of it and leaves it the one
// opened; a list without it opens nothing, not the share now at its place.
TEST_F(MySharesViewTest, ADoubleClickOpensTheShareClickedThoughTheListChangedBeforeItsMessageCame) {
  ShowWindow(view->GetHWND(), SW_SHOWNOACTIVATE);
  const ShareListEntry a = Entry(1, L"/a.txt", 1000, 1, L"h1", 10), b = Entry(2, L"/b.txt", 2000, 1, L"h2", 10),
                       c = Entry(3, L"/c.txt", 3000, 1, L"h3", 10), newer = Entry(4, L"/n.txt", 4000, 1, L"h4", 10);
  Deliver({a, b, c});
  const auto rowOfB = [&] {
    const std::vector<std::wstring> names = Column(0);
    const auto at = std::find(names.begin(), names.end(), L"b.txt");
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
  };
  // expected: the links opened then
  const dlgtest::ChangeCase<std::vector<std::wstring>> cases[] = {
      {"a newer share delivered",
       [&] {
         const int before = rowOfB();
         Deliver({a, b, c, newer});
         ASSERT_EQ(rowOfB(), before + 1);
       },
       {b.url}},
      {"the share gone",
       [&] {
         Deliver({a, c, newer});
         ASSERT_LT(rowOfB(), 0);
       },
       {}},
  };
  CFileListCtrlEx& list = view->List();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.change);
    view->opened.clear();
    RECT rect{};
    ASSERT_TRUE(dlgtest::PumpUntil([&] {
      CListItemsLock hold(list);
      return list.GetItemRect(rowOfB(), &rect) && rect.bottom > rect.top;
    }));
    MSG open{};
    ASSERT_TRUE(dlgtest::DoubleClickAndTakePosted(list.GetSafeHwnd(), rect, WM_LIST_ITEM_OPEN, &open));
    ASSERT_NO_FATAL_FAILURE(k.apply());
    DispatchMessageW(&open);
    EXPECT_EQ(view->opened, k.expected);
  }
}

// The view's records arrive by numbers it handed out: made-up numbers, or the address of a
// real list of this process (as another process of the user could post), list, cancel and
// free nothing; the list delivered the real way still arrives.
TEST_F(MySharesViewTest, RecordsByNumbersTheViewDidNotHandOutAreNothing) {
  auto real = std::make_unique<std::vector<ShareListEntry>>();
  real->push_back(Entry(9, L"/forged.txt", 1000, 1, L"h9", 10));
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(real.get())})
    for (UINT message : {WM_MYSHARE_LIST, WM_MYSHARE_CANCELLED, WM_MYSHARE_THUMB})
      ASSERT_TRUE(PostMessageW(view->GetHWND(), message, 0, forged));
  Pump();
  EXPECT_TRUE(view->Loading());
  EXPECT_TRUE(view->Records().empty());
  ASSERT_EQ(real->size(), 1u);
  EXPECT_EQ(real->front().path, L"/forged.txt");
  Deliver({Entry(1, L"/docs/a.txt", 1000, 7, L"h1", 2048, L"ab12")});
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"a.txt"}));
}

TEST_F(MySharesViewTest, CopiesTheSelectedLinksWithTheirCodesAndCancelsOne) {
  Deliver({Entry(1, L"/docs/a.txt", 3000, 7, L"h1", 2048, L"ab12"), Entry(2, L"/b.txt", 2000, 0, L"h2", 9)});
  Select({0, 1});
  view->CopySelectedLinks();
  ASSERT_EQ(view->copied.size(), 1u);
  EXPECT_EQ(view->copied[0], L"http://share.example/l/s1  提取码 ab12\r\nhttp://share.example/l/s2");
  view->copyWorks = false;
  view->CopySelectedLinks();
  EXPECT_EQ(view->toasts, (std::vector<std::wstring>{kCopyLinksOkText, kCopyLinksFailedText}));

  // Cancel the first: by its local path, pending until the result names it.
  Select({0});
  view->CancelSelectedShares();
  EXPECT_EQ(view->asked.back(), CancelSharesQuestion(false));
  EXPECT_EQ(engine.calls.back(), L"cancelpath /mirror/docs/a.txt");
  EXPECT_EQ(view->PendingCancels(), 1u);
  FromEngineThread([&] {
    ShareCancelState s;
    s.shortUrl = L"/docs/a.txt";
    const auto bytes = EncodeShareCancelled(kShareKindOk, 0, s);
    engine.listSink->OnShareCancelled(bytes.data(), static_cast<uint32_t>(bytes.size()));
  });
  EXPECT_EQ(Column(0), std::vector<std::wstring>{L"b.txt"});
  EXPECT_EQ(view->PendingCancels(), 0u);
  EXPECT_EQ(engine.marks.back(), L"/mirror/docs/a.txt=0");
  EXPECT_EQ(view->toasts.back(), kCancelShareOkText);
  EXPECT_EQ(engine.listRequests, 1);

  // A cancel the engine takes neither by path nor by link is told at once and leaves nothing
  // pending; a failed answer keeps the row.
  engine.cancelByPathAnswer = 0;
  engine.cancelAnswer = 0;
  Select({0});
  view->CancelSelectedShares();
  EXPECT_EQ(view->PendingCancels(), 0u);
  EXPECT_EQ(view->toasts.back(), kCancelShareFailedText);
  view->toasts.clear();
  FromEngineThread([&] {
    const auto bytes = EncodeShareCancelled(5, 0, ShareCancelState{});
    engine.listSink->OnShareCancelled(bytes.data(), static_cast<uint32_t>(bytes.size()));
  });
  EXPECT_EQ(view->toasts.back(), kCancelShareFailedText);
  EXPECT_EQ(Column(0), std::vector<std::wstring>{L"b.txt"});
}

// A share whose item the engine no longer knows (deleted since it was shared) is cancelled by
// its link, picked and cancelled with the mouse: the row goes when the answer names the
// link, and a failed answer is told with the row kept.
TEST_F(MySharesViewTest, AShareWhoseItemIsGoneIsCancelledByItsLinkAndTheOutcomeIsTold) {
  ShowWindow(view->GetHWND(), SW_SHOWNOACTIVATE);
  Deliver({Entry(1, L"/gone.txt", 2000, 0, L"h1", 5), Entry(2, L"/kept.txt", 1000, 0, L"h2", 5)});
  engine.cancelByPathAnswer = 0;
  CFileListCtrlEx& list = view->List();
  const auto cancelRowOf = [&](const std::wstring& name) {
    const std::vector<std::wstring> names = Column(0);
    const int row = static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    ASSERT_LT(row, static_cast<int>(names.size())) << win::WideToUtf8(name);
    // Once the rows are laid out again (a cancel before took one away), the row's middle is
    // the row where the list takes a click.
    POINT middle{};
    ASSERT_TRUE(dlgtest::PumpUntil([&] {
      CListItemsLock hold(list);
      RECT rect{};
      if (!list.GetItemRect(row, &rect) || rect.bottom <= rect.top) return false;
      middle = POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
      int column = -1;
      return list.HitTest(middle, &column) == row;
    }));
    const LPARAM at = MAKELPARAM(middle.x, middle.y);
    SendMessageW(list.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list.GetSafeHwnd(), WM_LBUTTONUP, 0, at);
    Pump();
    ASSERT_EQ(list.GetSelectedItems(false), std::vector<int>{row});
    // The view's toolbar button, as the skin dialogs' tests click their controls.
    dlgtest::Click(*view, CDlgMyShare::kBtnShareCancel);
    Pump();
  };
  const auto answer = [&](const std::wstring& shortUrl, int kind) {
    FromEngineThread([&] {
      ShareCancelState s;
      s.shortUrl = shortUrl;
      const auto bytes = EncodeShareCancelled(kind, 0, s);
      engine.listSink->OnShareCancelled(bytes.data(), static_cast<uint32_t>(bytes.size()));
    });
  };

  cancelRowOf(L"gone.txt");
  ASSERT_EQ(view->asked, std::vector<std::wstring>{CancelSharesQuestion(false)});
  EXPECT_EQ(engine.calls, (std::vector<std::wstring>{L"cancelpath /mirror/gone.txt", L"cancel s1"}));
  EXPECT_EQ(view->PendingCancels(), 1u);
  answer(L"s1", kShareKindOk);
  EXPECT_EQ(Column(0), std::vector<std::wstring>{L"kept.txt"});
  EXPECT_EQ(view->PendingCancels(), 0u);
  EXPECT_EQ(view->toasts, std::vector<std::wstring>{kCancelShareOkText});

  cancelRowOf(L"kept.txt");
  EXPECT_EQ(engine.calls.back(), L"cancel s2");
  answer(L"s2", 5);
  EXPECT_EQ(view->toasts.back(), kCancelShareFailedText);
  EXPECT_EQ(Column(0), std::vector<std::wstring>{L"kept.txt"});
}

TEST_F(MySharesViewTest, AMixedShareIsCancelledByItsShortCodeAndTheListIsFetchedAgain) {
  Deliver({Entry(5, L"/m/one.txt", 1000, 0, L"", 0, L"", 2)});
  Select({0});
  view->CancelSelectedShares();
  EXPECT_EQ(view->asked.back(), CancelSharesQuestion(true));
  EXPECT_EQ(engine.calls.back(), L"cancel s5");
  FromEngineThread([&] {
    ShareCancelState s;
    s.shortUrl = L"s5";
    const auto bytes = EncodeShareCancelled(kShareKindOk, 0, s);
    engine.listSink->OnShareCancelled(bytes.data(), static_cast<uint32_t>(bytes.size()));
  });
  // The refresh runs from a 30 ms timer.
  for (int i = 0; i < 40 && engine.listRequests < 2; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(engine.listRequests, 2);
  // The share-link dialog opens on the one selected share.
  view->ViewShareLink();
  ASSERT_EQ(view->dialogs.size(), 1u);
  EXPECT_EQ(view->dialogs[0].cloudPath, L"/m/one.txt");
  EXPECT_EQ(view->dialogs[0].fileCount, 2);
  view->OpenSelectedLink();
  EXPECT_EQ(view->opened, std::vector<std::wstring>{L"http://share.example/l/s5"});
}

TEST_F(MySharesViewTest, CancelResultsWhileHiddenOrUnderTheShareDialogShowNoToast) {
  Deliver({Entry(1, L"/a.txt", 1000, 0, L"h1", 5)});
  auto cancelled = [&](const std::wstring& path) {
    FromEngineThread([&] {
      ShareCancelState s;
      s.shortUrl = path;
      const auto bytes = EncodeShareCancelled(kShareKindOk, 0, s);
      engine.listSink->OnShareCancelled(bytes.data(), static_cast<uint32_t>(bytes.size()));
    });
  };
  // Under an open share-link dialog: no toast (the dialog says it itself).
  CDlgShareLink dialog(nullptr);
  dialog.SetShareInfo(nullptr, {L"/mirror/a.txt"}, kKeepPassword);
  ASSERT_NE(dialog.Create(nullptr, L"share", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  cancelled(L"/elsewhere.txt");
  EXPECT_TRUE(view->toasts.empty());
  DestroyWindow(dialog.GetHWND());
  // The share was not pending: the list is fetched again (30 ms later).
  for (int i = 0; i < 100 && engine.listRequests < 2; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(engine.listRequests, 2);
  // Hidden: no toast, and the next show fetches the list.
  view->OnViewHide();
  cancelled(L"/other.txt");
  EXPECT_TRUE(view->toasts.empty());
  EXPECT_EQ(engine.listRequests, 2);
  view->OnViewShow();
  EXPECT_EQ(engine.listRequests, 3);
}

TEST_F(MySharesViewTest, RefreshIsThrottledAndAListThatNeverComesEndsItsLoadingLook) {
  view->now += 500;
  view->RequestShareList(false);
  EXPECT_EQ(engine.listRequests, 1);  // within a second: nothing
  // The list never arrives: after the time-out the loading look ends.
  view->now += ShareListRequests::kTimeoutMs + 1;
  view->CheckLoading();
  EXPECT_FALSE(view->Loading());
  EXPECT_EQ(view->PlaceholderText(), kNoSharesText);
  // And refresh still asks.
  view->RequestShareList(false);
  EXPECT_EQ(engine.listRequests, 2);
  EXPECT_EQ(view->PlaceholderText(), kLoadingListText);
  Deliver({});
  EXPECT_EQ(view->PlaceholderText(), kNoSharesText);
  // Two to five seconds later a refresh only rebuilds the rows.
  view->now += 2000;
  view->RequestShareList(false);
  EXPECT_EQ(engine.listRequests, 2);
}

TEST_F(MySharesViewTest, TenThousandSharesAllArrive) {
  std::vector<ShareListEntry> many;
  for (int i = 0; i < 10000; ++i) many.push_back(Entry(i + 1, L"/f" + std::to_wstring(i) + L".txt", i, i, L"h", i));
  Deliver(many);
  EXPECT_EQ(view->List().GetItemCount(0), 10000);
  EXPECT_EQ(view->List().GetCellText(0, 0), CString(L"f9999.txt"));
}

TEST_F(MySharesViewTest, ColumnWidthsAndSortAreKeptInTheUsersSettings) {
  SuiteRoots roots;
  std::filesystem::create_directories(roots.Root("SUITE_DATA_HOME") / "VexaCloudUI");
  CUIConfig config;
  config.SetUser(L"10001");
  config.SetUserInt(L"MyShareWidthName", 900);  // out of range: held to 550
  config.SetUserString(L"MyShareSortType", L"2,0");
  {
    TestView v(engine, &config, nullptr);
    ASSERT_NE(v.Create(nullptr, L"myshares", WS_POPUP, 0, 0, 0, 896, 474), nullptr);
    v.OnViewShow();
    EXPECT_EQ(v.List().GetColumnWidth(0), 550);
    EXPECT_EQ(v.Sort(), (ShareSort{2, 0}));
    v.OnListCommand(CDlgMyShare::kCmdSortDate);
    v.List().SetColumnWidth(2, 150);
    DestroyWindow(v.GetHWND());
    Pump();
  }
  EXPECT_EQ(config.GetUserString(L"MyShareSortType", L""), CString(L"1,1"));
  EXPECT_EQ(config.GetUserInt(L"MyShareWidthCount", 0), 150);
  EXPECT_EQ(config.GetUserInt(L"MyShareWidthName", 0), 550);
}

TEST_F(MySharesViewTest, TheSelectionGoesToTheStatusBarAndOpenLocationShowsTheItemsFolder) {
  Deliver({Entry(1, L"/docs/a.txt", 3000, 7, L"h1", 2048), Entry(5, L"/m/one.txt", 2000, 0, L"", 0, L"", 2)});
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back(), L"|2 个项目");
  Select({0});
  SendMessageW(view->GetHWND(), WM_LIST_SELCHANGED, 0, 0);
  ASSERT_EQ(status.back().rfind(L"a.txt|大小：2.0 KB  分享日期：", 0), 0u) << win::WideToUtf8(status.back());
  Select({0, 1});
  SendMessageW(view->GetHWND(), WM_LIST_SELCHANGED, 0, 0);
  EXPECT_EQ(status.back(), L"|已选中 2 个项目");
  EXPECT_TRUE(lastStatus.typeName.empty());

  // Several selected: no location; one file: its folder; a mixed share: its first item's.
  view->OnListCommand(CDlgMyShare::kCmdOpenLocation);
  EXPECT_TRUE(shownInNetDisk.empty());
  Select({0});
  view->OnListCommand(CDlgMyShare::kCmdOpenLocation);
  Select({1});
  view->OnListCommand(CDlgMyShare::kCmdOpenLocation);
  EXPECT_EQ(shownInNetDisk, (std::vector<std::wstring>{L"/mirror/docs/a.txt", L"/mirror/m/one.txt"}));

  // Hidden, the view empties the status bar once and then sends nothing.
  view->OnViewHide();
  EXPECT_EQ(status.back(), L"|");
  EXPECT_EQ(lastStatus.icon, nullptr);
  EXPECT_TRUE(lastStatus.typeName.empty());
  const size_t sent = status.size();
  SendMessageW(view->GetHWND(), WM_LIST_SELCHANGED, 0, 0);
  EXPECT_EQ(status.size(), sent);
}

TEST_F(MySharesViewTest, TheStatusBarShowsTheSharesPictureAndTypeNameAndKeepsItsOwnCopyOfThePicture) {
  Deliver({Entry(1, L"/docs/a.txt", 3000, 7, L"h1", 2048), Entry(2, L"/docs/dir", 2000, 0, L"", 0)});
  FileInfoManager* icons = GetFileInfoManager();
  ASSERT_NE(icons, nullptr);
  const int fileRow = view->List().FindItem(L"1"), folderRow = view->List().FindItem(L"2");
  ASSERT_GE(fileRow, 0);
  ASSERT_GE(folderRow, 0);
  const auto pixel = [](Gdiplus::Image* image) {
    auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(image);
    Gdiplus::Color c;
    if (bitmap == nullptr || bitmap->GetPixel(8, 8, &c) != Gdiplus::Ok) return Gdiplus::ARGB(0);
    return c.GetValue();
  };

  // One share: the picture its row shows, as a copy, and the type's name.
  Select({fileRow});
  SendMessageW(view->GetHWND(), WM_LIST_SELCHANGED, 0, 0);
  Gdiplus::Image* rowIcon = view->List().GetCellImage(fileRow, 0);
  ASSERT_NE(rowIcon, nullptr);
  ASSERT_NE(lastStatus.icon, nullptr);
  EXPECT_NE(lastStatus.icon, rowIcon);
  EXPECT_EQ(lastStatus.icon->GetWidth(), rowIcon->GetWidth());
  EXPECT_EQ(pixel(lastStatus.icon), pixel(rowIcon));
  EXPECT_EQ(lastStatus.name, L"a.txt");
  EXPECT_EQ(lastStatus.typeName, icons->GetTypeName(L"/mirror/docs/a.txt", false));
  EXPECT_FALSE(lastStatus.typeName.empty());

  // The share's small picture made later reaches the status bar; the icon manager's picture
  // may go at once, the status bar's stays whole.
  {
    auto made = std::make_unique<Gdiplus::Bitmap>(16, 16, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) made->SetPixel(x, y, Gdiplus::Color(255, 200, 10, 30));
    // Made-up numbers or the address of a real record of this process show nothing.
    ThumbnailReadyRecord real;
    real.size = 16;
    wcsncpy(real.path, L"/mirror/docs/a.txt", ThumbnailReadyRecord::kPathChars - 1);
    real.image = made.get();
    for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(&real)})
      SendMessageW(view->GetHWND(), WM_THUMBNAIL_READY, forged, 0);
    EXPECT_NE(view->List().GetCellImage(fileRow, 0), made.get());
    SendMessageW(view->GetHWND(), WM_THUMBNAIL_READY, shell::HandThumbnailReady(16, L"/mirror/docs/a.txt", made.get()), 0);
    ASSERT_NE(lastStatus.icon, nullptr);
    EXPECT_NE(lastStatus.icon, made.get());
    EXPECT_EQ(view->List().GetCellImage(fileRow, 0), made.get());
    // The picture goes (the row is given its icon back first: the list only borrows it).
    view->List().SetSubItemImageByKey(L"1", 0, rowIcon, false);
    made.reset();
    EXPECT_EQ(pixel(lastStatus.icon), Gdiplus::Color(255, 200, 10, 30).GetValue());
    EXPECT_EQ(lastStatus.name, L"a.txt");
  }

  // A folder share: the folder's picture and type; none selected: the folder's picture.
  Select({folderRow});
  SendMessageW(view->GetHWND(), WM_LIST_SELCHANGED, 0, 0);
  EXPECT_NE(lastStatus.icon, nullptr);
  EXPECT_EQ(lastStatus.typeName, icons->GetTypeName(L"/mirror/docs/dir", true));
  Select({});
  SendMessageW(view->GetHWND(), WM_LIST_SELCHANGED, 0, 0);
  EXPECT_NE(lastStatus.icon, nullptr);
  EXPECT_TRUE(lastStatus.name.empty());
  EXPECT_TRUE(lastStatus.typeName.empty());
}

TEST_F(MySharesViewTest, ThumbnailsAreAskedOncePerShareAndTheirPicturesReachTheRows) {
  sharingtest::ScratchFolder scratch;
  const std::filesystem::path picture = scratch.path / "thumb.png";
  QImage image(40, 30, QImage::Format_ARGB32);
  image.fill(QColor(10, 200, 30));
  ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
  ShowWindow(view->GetHWND(), SW_SHOWNA);
  ShareListEntry photo = Entry(1, L"/p/a.png", 3000, 0, L"h1", 99);
  photo.thumb = L"thumb-ref";
  ShareListEntry plain = Entry(2, L"/p/b.txt", 2000, 0, L"h2", 9);  // no thumbnail
  ShareListEntry folder = Entry(3, L"/p/dir", 1000, 0, L"", 0);
  folder.thumb = L"thumb-ref";  // a folder share never asks
  Deliver({photo, plain, folder});
  ASSERT_EQ(engine.observer, static_cast<desk::NetDiskViewHandler*>(view.get()));

  // The list's layout brings the rows into view: the pull under way stops, and 100 ms later
  // the rows in view ask.
  const auto asked = [&] {
    for (const auto& r : engine.thumbRequests)
      if (!r.empty()) return true;
    return false;
  };
  for (int i = 0; i < 1000 && !asked(); ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(engine.thumbRequests.size(), 2u);
  EXPECT_TRUE(engine.thumbRequests.front().empty());
  EXPECT_EQ(engine.thumbRequests.back(), std::vector<std::wstring>{L"/mirror/p/a.png"});
  EXPECT_EQ(engine.thumbSize, L"58_58");
  // While the net-disk view lists a folder nothing is asked; the rows ask once it is done, when
  // the retry is due (the view's timer on the manual clock).
  {
    win::ManualClock clock(GetTickCount64());
    const size_t asks = engine.thumbRequests.size();
    engine.navigationPending = true;
    view->RequestVisibleThumbnails();
    EXPECT_EQ(engine.thumbRequests.size(), asks);
    engine.navigationPending = false;
    clock.Advance(CDlgMyShare::kThumbRetryMs - 1);
    Pump();
    EXPECT_EQ(engine.thumbRequests.size(), asks) << "asked again before the retry is due";
    clock.Advance(1);
    Pump();
    ASSERT_EQ(engine.thumbRequests.size(), asks + 1) << "the pull is asked again after the listing";
    EXPECT_EQ(engine.thumbRequests.back(), std::vector<std::wstring>{L"/mirror/p/a.png"});
  }

  // Hidden, the view is idle to the binding and a late thumbnail is not taken.
  view->OnViewHide();
  EXPECT_EQ(engine.observer->IsViewIdle(), 1);
  view->OnViewShow();
  Pump();
  EXPECT_EQ(engine.observer->IsViewIdle(), 0);

  const int row = view->List().FindItem(L"1");
  ASSERT_GE(row, 0);
  Gdiplus::Image* before = view->List().GetCellImage(row, 0);
  FromEngineThread([&] { engine.observer->OnThumbnailReady(L"/mirror/p/a.png", win::Utf8ToWide(picture.string())); });
  FileInfoManager* icons = GetFileInfoManager();
  for (int i = 0; i < 1000 && view->List().GetCellImage(view->List().FindItem(L"1"), 0) == before; ++i) {
    if (icons->QueuedCount() > 0) icons->RunOneJob();
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Gdiplus::Image* after = view->List().GetCellImage(view->List().FindItem(L"1"), 0);
  ASSERT_NE(after, before);
  EXPECT_EQ(after, icons->FindCachedImage(L"/mirror/p/a.png", 48));

  // Done for that share, also after the list comes again (the list's own layout may cancel
  // pulls meanwhile: only a request that names paths counts).
  engine.thumbRequests.clear();
  view->RequestVisibleThumbnails();
  EXPECT_FALSE(asked());
  view->now += 10000;
  view->RequestShareList(true);
  Deliver({photo, plain, folder});
  view->RequestVisibleThumbnails();
  EXPECT_FALSE(asked());
}

}  // namespace

namespace {

// The view's skin: the list's pictures, its selection band and the pictures of its icon size
// come from the skin, the path bar is the file path control on "我的分享", and the row menu's
// share entries carry their icons.
TEST_F(MySharesViewTest, TheSkinDressesTheListThePathBarAndTheRowMenusIcons) {
  auto slot = [&](int id) { return view->List().GetSkinImage(id); };
  for (int id : {kSlotCountBadge, kSlotIconFrame, kSlotCancelBadge, kSlotRemoveBadge, kSlotProgress, kSlotUploadButton})
    EXPECT_NE(slot(id).pImage, nullptr) << id;
  EXPECT_EQ(slot(kSlotCancelBadge).nFrameCount, 4);
  EXPECT_EQ(slot(kSlotProgress).rcStyleBox.left, 0);  // the detail list's bar has no edges
  auto* path = dynamic_cast<CUIFilePathCtrl*>(view->GetControl(CDlgMyShare::kPathBar));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->GetPath(), L"我的分享");

  Deliver({Entry(1, L"/a.txt", 1700000000, 3, L"h1", 10)});
  ASSERT_EQ(view->List().GetItemCount(0), 1);
  Select({0});
  std::vector<std::pair<std::wstring, bool>> entries;  // text, with an icon
  QTimer reader;
  QObject::connect(&reader, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !entries.empty()) return;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) entries.emplace_back(action->text().toStdWString(), !action->icon().isNull());
    menu->close();
  });
  reader.start(10);
  RECT row{};
  ASSERT_TRUE(view->List().GetItemRect(0, &row));
  SendMessageW(view->GetHWND(), WM_LIST_CONTEXT_MENU, 0, MAKELPARAM(row.left + 20, (row.top + row.bottom) / 2));
  reader.stop();
  ASSERT_EQ(entries.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(entries[i].second) << win::WideToUtf8(entries[i].first);
  EXPECT_FALSE(entries[3].second);  // "打开文件位置" has none
}

}  // namespace
