// The view base: the thumbnail pipeline with its loader thread (one pass for calls close
// together, paths only for rows of the pass, pictures that do not decode, rows far from the
// screen losing theirs), the update protocol with its notices to the host, the refresh
// throttle, the pop-up menus and Destroy run twice.
#include <filesystem>

#include "view_test_support.h"
#include "albums/photo_list_ctrl.h"
#include "ui/label.h"
#include "win/time.h"

using namespace album_test;
namespace fs = std::filesystem;

namespace {

class TestView : public IViewBase {
 public:
  void CreateListCtrl(const RECT& rect, HWND parent, IMainWnd* owner) override {
    IViewBase::CreateListCtrl(rect, parent, owner);
    auto list = std::make_shared<CPhotoListCtrlEx>();
    list->SetGroupingMode(kNoGroups);
    list->SetIconSize(100, 100);
    list->Create(WS_CHILD | WS_VISIBLE, rect, parent, 0);
    list->InsertColumn(0, L"名称", 200, 0);
    list->SetOwner(weak_from_this());
    SetList(list);
  }
  void ThumbPull(const std::vector<CString>& keys) override { pulls.push_back(keys); }
  void AddRows(int n) {
    BeginUpdate(n);
    for (int i = 0; i < n; ++i) {
      const CString key = L"K" + CString(std::to_wstring(i).c_str());
      const int row = m_list->InsertItem(m_list->GetItemCount(1, 1), key, key, false, nullptr);
      m_list->SetItemSubText(row, key);
    }
    EndUpdate(n, TRUE, FALSE, false);
  }
  std::vector<std::vector<CString>> pulls;
};

class ViewBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(host.hwnd, nullptr);
    view = std::make_shared<TestView>();
    ASSERT_EQ(view->Create(RECT{0, 0, 400, 300}, host.hwnd, &main), 1);
    ASSERT_TRUE(view->IsLoaderRunning());
  }
  void TearDown() override {
    view->Destroy();
    view.reset();
    Pump();
  }
  CBaseListCtrl& list() { return *view->GetListCtrl(); }
  bool HasPicture(const wchar_t* key) {
    const int row = list().FindItem(key);
    return row >= 0 && list().GetCellImage(row, 0) != nullptr;
  }
  // Runs the pass and answers it with the files given for its keys.
  void PassAndAnswer(const std::map<std::wstring, CString>& files) {
    const size_t before = view->pulls.size();
    view->RefreshThumbs();
    ASSERT_TRUE(PumpUntil([&] { return view->pulls.size() >= before + 2; }, 5000));
    for (const CString& key : view->RequestedKeys())
      if (auto it = files.find(key.GetString()); it != files.end()) view->ThumbUpdate(key, it->second);
  }

  SuiteRoots roots;
  RecordingHost host;
  RecordingMainWnd main;
  std::shared_ptr<TestView> view;
};

TEST_F(ViewBaseTest, ThumbnailsOfTheRowsOnScreenAreDecodedOnTheLoaderAndPutIntoTheList) {
  view->AddRows(6);
  ASSERT_TRUE(PumpUntil([&] { RECT rc{}; return list().GetItemRect(0, &rc) && rc.right > rc.left; }, 5000));
  const fs::path dir = roots.Root("SUITE_DATA_HOME") / "thumbs";
  const CString good = PictureFile(dir, "good.png"), broken = PictureFile(dir, "broken.png", false);

  // Two calls close together: one pull for the screen (the first pull of each call is the
  // empty one that cancels what was pending).
  view->pulls.clear();
  view->RefreshThumbs();
  view->RefreshThumbs();
  ASSERT_TRUE(PumpUntil([&] { return !view->RequestedKeys().empty(); }, 5000));
  ASSERT_EQ(view->pulls.size(), 3u);
  EXPECT_TRUE(view->pulls[0].empty());
  EXPECT_TRUE(view->pulls[1].empty());
  const std::vector<CString> shown = view->pulls[2];
  ASSERT_GE(shown.size(), 6u);
  EXPECT_EQ(shown[0], L"K0");  // the key the model knows, not the lower-cased row key

  // A key that was not in the pass is neither stored nor queued.
  view->ThumbUpdate(L"K99", good);
  EXPECT_EQ(view->GetThumbPath(L"K99"), L"");
  EXPECT_EQ(view->QueuedKeyCount(), 0u);

  view->ThumbUpdate(L"K0", good);
  view->ThumbUpdate(L"K1", broken);  // truncated: the row keeps the default picture
  view->ThumbUpdate(L"K2", good);
  ASSERT_TRUE(PumpUntil([&] { return HasPicture(L"K0") && HasPicture(L"K2"); }, 5000));
  Pump();
  EXPECT_FALSE(HasPicture(L"K1"));
  EXPECT_EQ(view->GetThumbPath(L"k1"), broken);
  EXPECT_EQ(view->GetLoadedImage(L"K1"), nullptr);

  // The next pass asks only for the rows that still lack a picture.
  view->RefreshThumbs();
  ASSERT_TRUE(PumpUntil([&] { return view->pulls.size() >= 5; }, 5000));
  const std::vector<CString>& again = view->pulls.back();
  EXPECT_EQ(std::count(again.begin(), again.end(), CString(L"K0")), 0);
  EXPECT_EQ(std::count(again.begin(), again.end(), CString(L"K1")), 1);

  // A changed picture: the row shows the default until the next pass loads it again.
  view->ForgetThumbs({L"K0"});
  EXPECT_FALSE(HasPicture(L"K0"));
  EXPECT_EQ(view->GetLoadedImage(L"K0"), nullptr);
  EXPECT_EQ(view->GetThumbPath(L"K0"), L"");
  PassAndAnswer({{L"K0", good}});
  EXPECT_TRUE(PumpUntil([&] { return HasPicture(L"K0"); }, 5000));

  // Nothing kept near the screen: every picture leaves its row before it is deleted.
  view->ClearAllThumbs();
  EXPECT_FALSE(HasPicture(L"K0"));
  EXPECT_FALSE(HasPicture(L"K2"));
  EXPECT_EQ(view->GetLoadedImage(L"K2"), nullptr);
}

TEST_F(ViewBaseTest, UpdatesTellTheHostAndAnEmptyListShowsItsEmptyState) {
  view->AddRows(2);
  Pump();
  ASSERT_EQ(host.Count(kViewUpdateBeganMessage), 1);
  ASSERT_NE(host.Last(kViewUpdateEndedMessage), nullptr);
  EXPECT_EQ(host.Last(kViewUpdateEndedMessage)->wParam, 2u);
  EXPECT_TRUE(view->IsListComplete());
  EXPECT_TRUE(list().IsDrawEnabled());

  EXPECT_EQ(view->RemoveItem(L"K1"), 1);
  EXPECT_EQ(view->RemoveItem(L"K1"), 0);
  EXPECT_EQ(view->RemoveAllItems(), 0);
  view->BeginUpdate(0);
  EXPECT_FALSE(view->IsListComplete());
  view->EndUpdate(0, TRUE, FALSE, true);
  Pump();
  EXPECT_EQ(host.Last(kViewUpdateEndedMessage)->wParam, 0u);
  EXPECT_EQ(list().GetItemCount(1, 1), 0);

  const int rowsChanged = host.Count(kViewRowsChangedMessage);
  view->RequestHeaderUpdate();
  view->Show(true, true);
  view->Show(true, false);
  Pump();
  EXPECT_EQ(host.Count(kViewHeaderMessage), 1);
  EXPECT_GE(host.Count(kViewRowsChangedMessage), rowsChanged + 1);
}

TEST_F(ViewBaseTest, RefreshesCloseTogetherAreThrottled) {
  win::ManualClock clock(100);  // the tick count is small: the first refresh is still full
  struct Step {
    ULONGLONG advance;
    int result;
  } steps[] = {{0, 1}, {500, 0}, {2500, 2}, {500, 0}, {6000, 1}, {1001, 2}, {1000, 0}};
  for (const Step& s : steps) {
    clock.Advance(s.advance);
    EXPECT_EQ(view->CheckRefreshInterval(), s.result) << s.advance;
  }
}

TEST_F(ViewBaseTest, MenusComeFromTheHostAndNoHostMenuMeansNoMenu) {
  CUILabel anchor;
  EXPECT_EQ(view->CreatePopupMenu(nullptr, POINT{50, 60}), &main.rightMenu);
  EXPECT_EQ(main.rightMenu.GetMenuOwner(), &main.rightMenu);  // its own owner: its choice is told
  const RECT at = main.rightMenu.GetPos();
  EXPECT_EQ(at.left, 48);
  EXPECT_EQ(at.top, 62);
  main.toolbarMenu.AddMenuItem(1, L"old");
  EXPECT_EQ(view->CreatePopupMenu(&anchor, POINT{10, 10}), &main.toolbarMenu);
  EXPECT_EQ(main.toolbarMenu.GetMenuOwner(), &anchor);
  EXPECT_TRUE(MenuLevel(main.toolbarMenu).empty());  // emptied for the builder
  main.haveMenus = false;
  EXPECT_EQ(view->CreatePopupMenu(nullptr, POINT{0, 0}), nullptr);
}

TEST_F(ViewBaseTest, DestroyStopsTheLoaderAndMayRunAgain) {
  view->AddRows(3);
  ASSERT_TRUE(PumpUntil([&] { RECT rc{}; return list().GetItemRect(0, &rc) && rc.right > rc.left; }, 5000));
  // A key the loader posted and the view never handled goes with the view.
  PassAndAnswer({{L"K0", PictureFile(roots.Root("SUITE_DATA_HOME") / "thumbs", "good.png")}});
  MSG queued{};
  const auto posted = [&] {
    return PeekMessageW(&queued, view->Handle(), kViewImageLoadedMessage, kViewImageLoadedMessage, PM_NOREMOVE);
  };
  ASSERT_TRUE(win::testing::WaitFor(posted, std::chrono::seconds(60)));
  const HWND listWnd = view->GetListHwnd();
  view->Destroy();
  EXPECT_FALSE(posted());
  EXPECT_FALSE(view->IsLoaderRunning());
  EXPECT_FALSE(IsWindow(listWnd));
  view->Destroy();
  SendMessageW(view->Handle(), WM_DESTROY, 0, 0);
  EXPECT_EQ(view->BeginUpdate(1), 0);  // the list object lives on; its window is gone
}

// A view released without Destroy stops its loader itself, and a list that outlives it
// keeps no picture the view deleted.
TEST(ViewBaseLifetime, AViewReleasedWithoutDestroyStopsItsLoaderAndTakesItsPicturesBack) {
  SuiteRoots roots;
  RecordingHost host;
  RecordingMainWnd main;
  auto view = std::make_shared<TestView>();
  view->Create(RECT{0, 0, 200, 200}, host.hwnd, &main);
  view->AddRows(1);
  view->RefreshThumbs();
  ASSERT_TRUE(PumpUntil([&] { return !view->RequestedKeys().empty(); }, 5000));
  view->ThumbUpdate(L"K0", PictureFile(roots.Root("SUITE_DATA_HOME") / "t", "k0.png"));
  const std::shared_ptr<CPhotoListCtrlEx> list = view->GetListCtrl();
  ASSERT_TRUE(PumpUntil([&] { return list->GetCellImage(0, 0) != nullptr; }, 5000));
  view.reset();
  EXPECT_EQ(list->GetCellImage(0, 0), nullptr);
  EXPECT_EQ(list->GetOwner(), nullptr);
  Pump();
}

}  // namespace
