// The list's load outcome and the tray icon's states: defaults, the failure text, what
// selecting a state gives the notification area, and the animation's cycle.
#include "netdisk/list_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/text.h"
#include "win/user.h"

namespace {

HICON FakeIcon(int n) { return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x1000 + n)); }

std::vector<TrayIconState> States(const std::string& animated) {  // "-a-a": the second and fourth animate
  std::vector<TrayIconState> states;
  for (size_t i = 0; i < animated.size(); ++i)
    AddTrayIconState(states, FakeIcon(static_cast<int>(i)), L"tip", animated[i] == 'a');
  return states;
}

}  // namespace

TEST(ListRecords, ALoadOutcomeKeepsItsValuesAndFillsTheFailureText) {
  const ItemColumnText none;
  EXPECT_EQ(none.nState, 0);
  EXPECT_EQ(none.nCode, 0);
  EXPECT_TRUE(none.strText.IsEmpty());

  CString text = L"abc";
  const ItemColumnText failed(kListLoadFailed, 5, text);
  text = L"changed";  // the record holds its own copy
  EXPECT_EQ(failed.nState, 2);
  EXPECT_EQ(win::WideToUtf8(failed.FailureText().GetString()), "更新列表失败：abc(5)");
  // A text with conversions in it is shown as it stands.
  EXPECT_EQ(win::WideToUtf8(ItemColumnText(2, -1, L"%s%d").FailureText().GetString()), "更新列表失败：%s%d(-1)");
}

TEST(TrayIconStates, AFreshStateIsEmptyAndTheTrayGivesItsStatesOneId) {
  const TrayIconState fresh;
  EXPECT_EQ(fresh.nID, 0u);
  EXPECT_EQ(fresh.hIcon, nullptr);
  EXPECT_TRUE(fresh.strTip.empty());
  EXPECT_EQ(fresh.bAnimate, 0);

  std::vector<TrayIconState> states;
  EXPECT_EQ(AddTrayIconState(states, FakeIcon(1), L"one", false), 0);
  EXPECT_EQ(AddTrayIconState(states, nullptr, L"", true), 1);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].nID, kTrayIconStateId);
  EXPECT_EQ(states[1].nID, 3000u);
  EXPECT_EQ(states[0].hIcon, FakeIcon(1));
  EXPECT_EQ(states[0].bAnimate, 0);
  EXPECT_EQ(states[1].bAnimate, 1);
}

TEST(TrayIconStates, SelectingGivesOnlyWhatTheStateHas) {
  const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x77));
  const NOTIFYICONDATAW empty = TrayIconStateData(window, TrayIconState{});
  EXPECT_EQ(empty.uFlags, 0u);  // no new picture, no tip
  EXPECT_FALSE(SelectTrayIconState(window, TrayIconState{}));

  std::vector<TrayIconState> states;
  AddTrayIconState(states, FakeIcon(2), L"", false);
  AddTrayIconState(states, nullptr, std::wstring(200, L'x') + L"y", false);
  const NOTIFYICONDATAW icon = TrayIconStateData(window, states[0]);
  EXPECT_EQ(icon.cbSize, sizeof(NOTIFYICONDATAW));
  EXPECT_EQ(icon.hWnd, window);
  EXPECT_EQ(icon.uID, 3000u);
  EXPECT_EQ(icon.uFlags, NIF_ICON);
  EXPECT_EQ(icon.hIcon, FakeIcon(2));
  const NOTIFYICONDATAW tip = TrayIconStateData(window, states[1]);
  EXPECT_EQ(tip.uFlags, NIF_TIP);
  EXPECT_EQ(tip.hIcon, nullptr);
  EXPECT_EQ(std::wstring(tip.szTip), std::wstring(127, L'x'));
}

TEST(TrayIconStates, SelectingAStateChangesTheShownIconsTip) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"TrayStateTest";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  NOTIFYICONDATAW add{};
  add.cbSize = sizeof add;
  add.hWnd = window;
  add.uID = kTrayIconStateId;
  add.uFlags = NIF_TIP;
  wcscpy(add.szTip, L"first");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &add));

  std::vector<TrayIconState> states;
  AddTrayIconState(states, nullptr, L"同步中", true);
  AddTrayIconState(states, nullptr, L"", true);
  EXPECT_TRUE(SelectTrayIconState(window, states[0]));
  EXPECT_EQ(win::TrayIconTip(window, kTrayIconStateId), L"同步中");
  EXPECT_FALSE(SelectTrayIconState(window, states[1]));  // no tip: the old one stays
  EXPECT_EQ(win::TrayIconTip(window, kTrayIconStateId), L"同步中");

  NOTIFYICONDATAW remove{};
  remove.cbSize = sizeof remove;
  remove.hWnd = window;
  remove.uID = kTrayIconStateId;
  Shell_NotifyIconW(NIM_DELETE, &remove);
  DestroyWindow(window);
}

TEST(TrayIconStates, TheAnimationGoesOnToTheNextAnimatedStateAndWrapsAround) {
  const struct {
    const char* animated;
    int current, next;
  } cases[] = {
      {"-a-a", 1, 3},  {"-a-a", 3, 1},   // round the two animated states
      {"-a-a", 0, 1},  {"-a-a", 2, 3},   // from a still state to the next animated one
      {"-a-a", -1, 1}, {"-a-a", 9, 1},   // a current state outside the list starts at the first
      {"a---", 0, 0},  {"--a-", 3, 2},   // one animated state: itself, also across the end
      {"----", 1, -1}, {"", 0, -1},      // nothing animates
  };
  for (const auto& c : cases)
    EXPECT_EQ(NextAnimatedTrayIconState(States(c.animated), c.current), c.next) << c.animated << " from " << c.current;

  // A full cycle visits each animated state once and never a fresh one.
  std::vector<TrayIconState> states = States("a-a");
  states.insert(states.begin() + 1, TrayIconState{});
  std::vector<int> seen;
  for (int at = 0, i = 0; i < 4; ++i) seen.push_back(at = NextAnimatedTrayIconState(states, at));
  EXPECT_EQ(seen, (std::vector<int>{3, 0, 3, 0}));
}
