/*
 * Takes a path bar through navigation, history, renaming, its drop-down menus and its edit box,
 * and compares the path, segments and lists it then reports. The fixture registers display names
 * for two roots, which the bar uses to turn real paths into shown text and typed text back into
 * real paths. Segment and arrow rectangles are read after LayoutParts, because presses are aimed
 * at them. Menus and the edit box are windows of their own that close through messages, so the
 * tests pump until they are gone.
 */
#include "ui/path_ctrl.h"

#include <functional>

#include "extra_controls_host.h"

using namespace uitest;

namespace {

// Lets a test answer a notification from inside it. It is registered once in SetUp and does
// nothing until `on` is set.
class Answer : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override {
    if (on) on(msg);
  }
  std::function<void(TNotifyUI&)> on;
};

class PathTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    // The image infos below hold a bare pointer to this bitmap, so it is a member and not a local
    // of SetUp.
    arrowBmp = SolidBitmap(12, 20);
    bar = Place(new CUIFilePathCtrl(), RECT{0, 0, 600, 24});
    TUIImageInfo arrow;
    arrow.pImage = arrowBmp.get();
    bar->SetArrowImage(arrow);
    bar->SetDownArrowImage(arrow);
    // One root is given with a closing back-slash and one without; both forms are accepted, and
    // the segment shows C:\Users\me without it.
    bar->SetRootName(L"C:\\Users\\me\\", L"Docs");
    bar->SetRootName(L"D:", L"Data");
    pm().AddNotifier(&answer);
  }
  std::vector<std::wstring> Texts() const {
    std::vector<std::wstring> out;
    for (const auto& s : bar->GetSegments()) out.push_back(s.text);
    return out;
  }
  void CloseMenu() {
    if (HWND h = bar->GetDropDownWindow()) SendMessageW(h, WM_KEYDOWN, VK_RETURN, 0);
    // Bounded, so a menu that stays open cannot hang the test.
    for (int i = 0; i < 10 && bar->GetDropDownWindow() != nullptr; ++i) Pump();
  }
  std::unique_ptr<Gdiplus::Bitmap> arrowBmp;
  CUIFilePathCtrl* bar = nullptr;
  Answer answer;
};

}  // namespace

TEST_F(PathTest, RootPrefixShowsItsDisplayNameAndMapsBack) {
  ASSERT_TRUE(bar->Navigate(L"C:\\Users\\me\\Work\\a"));
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"C:\\Users\\me", L"Work", L"a"}));
  EXPECT_EQ(bar->GetText(), L"Docs\\Work\\a");
  EXPECT_EQ(wcscasecmp(bar->ToRealPath(static_cast<LPCWSTR>(bar->GetText())).c_str(), L"C:\\Users\\me\\Work\\a"), 0);
  EXPECT_EQ(bar->RootNameOf(L"c:\\users\\me\\x"), L"Docs");
  const Seen* navigated = log.Last(NotifyPathNavigate);
  ASSERT_NE(navigated, nullptr);
  EXPECT_EQ(navigated->wParam, 0u);
  // A quoted component keeps its back-slash.
  bar->Navigate(L"E:\\x\\\"a\\b\"\\y");
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"E:", L"x", L"\"a\\b\"", L"y"}));
}

TEST_F(PathTest, HistoryKeepsOneEntryPerPlaceAndMergesByPattern) {
  bar->Navigate(L"D:\\a");
  bar->Navigate(L"D:\\a");
  bar->Navigate(L"d:\\A\\");  // same place: nothing happens
  EXPECT_EQ(bar->GetHistory().size(), 1u);
  EXPECT_EQ(bar->GetPath(), L"D:\\a");
  bar->Navigate(L"d:\\A\\", true, false, false, false, true);  // forced
  EXPECT_EQ(bar->GetPath(), L"d:\\A");
  EXPECT_EQ(bar->GetHistory().size(), 1u);  // the same place, whatever its case
  // Once the string literal is read, the pattern is D:\\search\\.*, which matches any path below
  // D:\search\. Both searches match it, so the second takes the first one's step instead of adding
  // its own.
  bar->AddMergePattern(L"D:\\\\search\\\\.*");
  bar->Navigate(L"D:\\search\\one");
  bar->Navigate(L"D:\\search\\two");
  EXPECT_EQ(bar->GetHistory(), (std::vector<std::wstring>{L"D:\\a", L"D:\\search\\two"}));
  bar->Navigate(L"D:\\b");
  ASSERT_TRUE(bar->CanGoBack());
  EXPECT_FALSE(bar->CanGoForward());
  bar->GoBack();
  EXPECT_EQ(bar->GetPath(), L"D:\\search\\two");
  bar->GoBack();
  bar->GoBack();  // nothing below the first entry
  EXPECT_EQ(bar->GetPath(), L"D:\\a");
  EXPECT_EQ(bar->GetHistoryIndex(), 0);
  bar->GoForward();
  EXPECT_EQ(bar->GetPath(), L"D:\\search\\two");
  // A new place cuts the forward entries.
  bar->Navigate(L"D:\\c");
  EXPECT_EQ(bar->GetHistory(), (std::vector<std::wstring>{L"D:\\a", L"D:\\search\\two", L"D:\\c"}));
  EXPECT_FALSE(bar->CanGoForward());
}

TEST_F(PathTest, RefusedPathsAreNotShown) {
  bar->Navigate(L"D:\\ok", true, false, true);
  // The fourth flag after the path asks for the root name check; E:\x has no root name either and
  // was shown without that flag.
  EXPECT_FALSE(bar->Navigate(L"Q:\\unknown", true, false, false, true));  // no root name
  EXPECT_EQ(bar->GetPath(), L"D:\\ok");
  bar->SetPathCallback([](const std::wstring& p) { return p.find(L"secret") == std::wstring::npos; });
  log.Clear();
  EXPECT_FALSE(bar->Navigate(L"D:\\secret", true, false, false, true));
  EXPECT_EQ(bar->GetPath(), L"D:\\ok");
  EXPECT_TRUE(bar->GetHistory().empty());  // the current entry is forgotten
  // The third flag had put D:\ok in the recent list, so the refusal has to take it out of there as
  // well as out of the history, although the bar goes on showing it.
  EXPECT_TRUE(bar->GetRecent().empty());
  ASSERT_NE(log.Last(NotifyPathNavigate), nullptr);
  EXPECT_EQ(log.Last(NotifyPathNavigate)->wParam, 0u);
}

TEST_F(PathTest, RecentMenuHoldsFiveNewestFirst) {
  bar->SetDropButtonWidth(20);
  for (int i = 0; i < 7; ++i) bar->Navigate(L"D:\\p" + std::to_wstring(i), true, false, true);
  // With a bar 600 wide and a button of 20, x = 590 falls on the drop button. Of the seven places
  // p0 to p6, the menu then keeps p6 down to p2.
  Send(bar, EventButtonDown, 590, 10);
  EXPECT_EQ(bar->GetDropKind(), CUIFilePathCtrl::kDropButton);
  ASSERT_EQ(bar->GetCount(), 5);
  EXPECT_EQ(bar->GetItemAt(0)->GetText(), L"Data\\p6");
  EXPECT_EQ(bar->GetItemAt(4)->GetText(), L"Data\\p2");
  EXPECT_EQ(log.Count(NotifyDropDown), 1);
  CloseMenu();
}

TEST_F(PathTest, SegmentArrowAsksForSubFoldersAndChoosingGoesThere) {
  bar->Navigate(L"D:\\music");
  EXPECT_FALSE(bar->IsShowLastArrow());  // until the owner says the folder has sub-folders
  bar->SetShowLastArrow(true);
  bar->AddHiddenFolder(L"System");
  answer.on = [this](TNotifyUI& msg) {
    if (msg.Type != NotifySubFolders) return;
    std::vector<std::wstring> subs{L"D:\\System"};
    for (int i = 0; i < 20; ++i) subs.push_back(L"D:\\f" + std::to_wstring(i));
    subs.push_back(L"D:\\music");
    // The list is filled while the notification is still being handled, and the bar opens its menu
    // with what it finds there. 22 folders go in and "System" is hidden, which leaves 21, with
    // D:\music, the current one, at index 20.
    bar->SetSubFolders(subs);
  };
  bar->LayoutParts();
  const RECT arrow = bar->GetSegments()[0].rcArrow;
  ASSERT_GT(arrow.right, arrow.left);
  Send(bar, EventButtonDown, arrow.left + 3, 10);
  EXPECT_EQ(bar->GetDropKind(), CUIFilePathCtrl::kSegmentArrow);
  EXPECT_EQ(bar->GetDropDownFolder(), L"D:\\");
  ASSERT_EQ(bar->GetCount(), 21);  // the hidden folder is left out
  auto* current = dynamic_cast<CUIListPathElement*>(bar->GetItemAt(20));
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(current->IsMarked());
  const RECT list = bar->GetListRect();
  // The list is 15 rows high although it holds 21 items.
  EXPECT_EQ(list.bottom - list.top, 15 * bar->GetItemHeight() + bar->GetSpanTop() + bar->GetSpanBottom());
  EXPECT_EQ(list.right - list.left, 200);
  HWND h = bar->GetDropDownWindow();
  ASSERT_NE(h, nullptr);
  SendMessageW(h, WM_KEYDOWN, VK_DOWN, 0);
  // Nothing is selected at first, so the first Down goes to f0 and the second to f1, which Return
  // then opens.
  SendMessageW(h, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(h, WM_KEYDOWN, VK_RETURN, 0);
  for (int i = 0; i < 10 && bar->GetDropDownWindow() != nullptr; ++i) Pump();
  EXPECT_EQ(bar->GetPath(), L"D:\\f1");
  EXPECT_EQ(bar->GetCount(), 0);
}

TEST_F(PathTest, LongPathsDropLeadingSegmentsAndClicksGoToASegment) {
  bar->SetPos(RECT{0, 0, 260, 24});
  bar->Navigate(L"D:\\alpha\\beta\\gamma\\delta\\epsilon\\zeta");
  bar->LayoutParts();
  const auto& segs = bar->GetSegments();
  EXPECT_GT(bar->GetFirstShownSegment(), 0);
  EXPECT_EQ(segs.front().rcText.right, 0);  // not shown
  EXPECT_EQ(segs.back().rcArrow.right, 0);  // no arrow after the last one
  const int available = 260 - 30;
  for (const auto& s : segs) EXPECT_LE(s.rcText.right - s.rcText.left, available / 2);
  // A press and release on a shown segment's text goes there.
  const RECT target = segs[segs.size() - 2].rcText;
  EXPECT_EQ(bar->GetPathAt(target.left + 2, 10), L"D:\\alpha\\beta\\gamma\\delta\\epsilon");
  Send(bar, EventButtonDown, target.left + 2, 10);
  Send(bar, EventButtonUp, target.left + 3, 10);
  EXPECT_EQ(bar->GetPath(), L"D:\\alpha\\beta\\gamma\\delta\\epsilon");

  bar->Navigate(L"D:\\" + std::wstring(200, L'w'));
  bar->LayoutParts();
  const RECT longest = bar->GetSegments().back().rcText;
  // Half of 230 is 115: the 200 letters are cut to exactly the widest text a segment may have.
  EXPECT_EQ(longest.right - longest.left, available / 2);
}

TEST_F(PathTest, EditModeCommitsATypedPathAndKeepsTheOldOneWhenRefused) {
  bar->Navigate(L"D:\\music");
  // The rows depend on their order: the second is refused and has to leave the path that the first
  // one set.
  struct Case {
    const wchar_t* typed;
    const wchar_t* shown;
  } cases[] = {
      {L"Data\\films", L"d:\\films"},    // display names map back to the real prefix
      {L"Q:\\nowhere", L"d:\\films"},     // no root name: refused
  };
  for (const Case& c : cases) {
    bar->BeginEdit();
    HWND h = bar->GetEditWindow();
    ASSERT_NE(h, nullptr);
    SetWindowTextW(h, L"");
    for (const wchar_t* p = c.typed; *p != 0; ++p) SendMessageW(h, WM_CHAR, *p, 0);
    // Losing the focus is what commits the typed text. The edit window goes only later, hence the
    // pumping below.
    SendMessageW(h, WM_KILLFOCUS, 0, 0);
    for (int i = 0; i < 10 && bar->GetEditWindow() != nullptr; ++i) Pump();
    EXPECT_EQ(bar->GetEditWindow(), nullptr);
    EXPECT_EQ(wcscasecmp(bar->GetPath().c_str(), c.shown), 0) << c.typed;
  }
  // Only D:\films counts: D:\music was not typed, and the refused path is not kept.
  EXPECT_EQ(bar->GetRecent().size(), 1u);  // typed paths go to the recent list
  bar->SetEditLocked(true);
  EXPECT_TRUE(bar->IsReadOnly());
}

TEST_F(PathTest, ARenamedPlaceTakesItsStepsInTheHistoryWithoutAddingOne) {
  for (const wchar_t* path : {L"D:\\a", L"D:\\x", L"D:\\xy", L"D:\\b\\x", L"D:\\x\\in"}) bar->Navigate(path);
  bar->GoBack();  // at D:\b\x
  bar->GoBack();  // at D:\xy
  bar->GoBack();  // at D:\x
  log.Clear();
  // The old name matches whatever its case, and D:\x\in becomes D:\b\x\in with it. The bar stands
  // at index 1, on the renamed step, so its path and segments change too, yet no navigation is
  // notified.
  bar->RenamePlace(L"d:\\X", L"D:\\b\\x");
  // Only D:\x and what is below it are renamed: D:\xy is another place, and it keeps the
  // renamed step apart from the D:\b\x step that was there already.
  EXPECT_EQ(bar->GetHistory(),
            (std::vector<std::wstring>{L"D:\\a", L"D:\\b\\x", L"D:\\xy", L"D:\\b\\x", L"D:\\b\\x\\in"}));
  EXPECT_EQ(bar->GetPath(), L"D:\\b\\x");
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"D:", L"b", L"x"}));
  EXPECT_EQ(bar->GetHistoryIndex(), 1);
  EXPECT_EQ(log.Last(NotifyPathNavigate), nullptr);
  // Steps that come to name one place side by side are one step; the current one keeps its place.
  bar->GoForward();  // at D:\xy
  // The steps become a, b\x, b\x, b\x, b\x\in; the three equal neighbours merge into one and the
  // current index moves from 2 to 1. Going forward from there leads straight to b\x\in.
  bar->RenamePlace(L"D:\\xy", L"D:\\b\\x");
  EXPECT_EQ(bar->GetHistory(), (std::vector<std::wstring>{L"D:\\a", L"D:\\b\\x", L"D:\\b\\x\\in"}));
  EXPECT_EQ(bar->GetHistoryIndex(), 1);
  EXPECT_EQ(bar->GetPath(), L"D:\\b\\x");
  bar->GoForward();
  EXPECT_EQ(bar->GetPath(), L"D:\\b\\x\\in");
  EXPECT_FALSE(bar->CanGoForward());
}
