// The in-place edit window over an edit-capable control, and the drop-down popup of a
// list owner: how they close and report, what they let through, and where they go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_test_support.h"
#include "ui/dropdown_wnd.h"
#include "ui/inplace_edit.h"
#include "ui/list_element.h"

using namespace listtest;

namespace {

class FakeEdit : public CUIControl, public IUIEdit {
 public:
  LPCWSTR GetClass() const override { return L"FakeEditUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoPaint(HDC, const RECT&) override {}
  LPVOID GetInterface(LPCWSTR name) override {
    if (wcscmp(name, L"UIEdit") == 0) return static_cast<IUIEdit*>(this);
    return CUIControl::GetInterface(name);
  }
  bool IsReadOnly() override { return false; }
  int GetLimitText() override { return 0; }
  RECT GetEditRect() override { return m_rcItem; }
  DWORD GetEditStyle() override { return ES_AUTOHSCROLL; }
  void OnEditLostFocus() override { ++kills; }
  void OnEditClosed(bool enter, bool escape) override { closes.push_back({enter, escape}); }
  void SetText(LPCWSTR text, bool notify, bool) override {
    m_sText = text;
    if (notify) ++changes;
  }
  using CUIControl::SetText;
  bool IsTransparent() override { return false; }
  CStdString GetInvalidChars() override { return invalid.c_str(); }
  bool NeedCheckPos() override { return false; }
  HWND GetKeyForwardWindow() override { return forward; }

  int kills = 0;
  int changes = 0;
  std::vector<std::pair<bool, bool>> closes;
  std::wstring invalid;
  HWND forward = nullptr;
};

// A window that only records the keys posted to it.
class KeySink : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"UIListTestKeySink"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_KEYDOWN) keys.push_back(static_cast<int>(wParam));
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  std::vector<int> keys;
};

void SetClipboardText(const std::wstring& text) {
  HWND e = CreateWindowExW(0, L"EDIT", text.c_str(), 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SendMessageW(e, EM_SETSEL, 0, -1);
  SendMessageW(e, WM_COPY, 0, 0);
  DestroyWindow(e);
}

std::wstring TextOf(HWND hwnd) {
  wchar_t buf[256] = {};
  GetWindowTextW(hwnd, buf, 256);
  return buf;
}

class EditWndTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    control = new FakeEdit();
    root->Add(control);
    control->SetPos(RECT{10, 10, 200, 34});
    control->SetText(L"ab");
  }
  HWND Open(int byteLimit = -1) {
    wnd = new CUIEditWnd();
    wnd->SetByteLimit(byteLimit);
    HWND h = wnd->Init(control);
    SendMessageW(h, EM_SETSEL, 2, 2);  // caret at the end, nothing selected
    return h;
  }
  void Type(HWND h, wchar_t ch) { SendMessageW(h, WM_CHAR, ch, 0); }

  FakeEdit* control = nullptr;
  CUIEditWnd* wnd = nullptr;
};

}  // namespace

TEST_F(EditWndTest, CloseFlagsTellHowTheEditEnded) {
  struct Case {
    int how;  // 0 Enter, 1 Escape, 2 focus elsewhere
    bool enter, escape;
  } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}};
  for (const Case& c : cases) {
    control->closes.clear();
    control->kills = 0;
    HWND h = Open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetPropW(h, UI_EDIT_PROP), static_cast<HANDLE>(static_cast<IUIEdit*>(control)));
    if (c.how == 0) Type(h, 13);
    else if (c.how == 1) Type(h, 27);
    else SendMessageW(h, WM_KILLFOCUS, 0, 0);
    for (int i = 0; i < 5 && control->closes.empty(); ++i) Pump();
    ASSERT_EQ(control->closes.size(), 1u) << c.how;
    EXPECT_EQ(control->closes[0].first, c.enter) << c.how;
    EXPECT_EQ(control->closes[0].second, c.escape) << c.how;
    EXPECT_EQ(control->kills, 1) << c.how;
    EXPECT_FALSE(IsWindow(h));
  }
}

TEST_F(EditWndTest, ByteLimitCountsChineseCharactersAsTwo) {
  HWND h = Open(4);
  Type(h, L'中');
  EXPECT_EQ(TextOf(h), L"ab中");
  Type(h, L'文');  // 6 bytes: refused while nothing is selected
  EXPECT_EQ(TextOf(h), L"ab中");
  SendMessageW(h, EM_SETSEL, 2, 3);
  Type(h, L'文');  // replaces the selection
  EXPECT_EQ(TextOf(h), L"ab文");
  EXPECT_EQ(control->GetText(), L"ab文");  // changes reach the control
  EXPECT_GE(control->changes, 1);
  SendMessageW(h, WM_KILLFOCUS, 0, 0);
  Pump();
}

TEST_F(EditWndTest, PasteBeyondTheLimitIsRefused) {
  HWND h = Open(6);
  SetClipboardText(L"12345");
  SendMessageW(h, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(h), L"ab");
  SetClipboardText(L"12");
  SendMessageW(h, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(h), L"ab12");
  SendMessageW(h, WM_KILLFOCUS, 0, 0);
  Pump();
}

TEST_F(EditWndTest, RefusedCharactersShowTheBalloon) {
  control->invalid = L"/\\";
  HWND h = Open();
  Type(h, L'/');
  EXPECT_EQ(TextOf(h), L"ab");
  EXPECT_EQ(wnd->LastBalloon(), std::wstring(L"不能包含下列字符串：") + L"/\\");
  Type(h, L'c');
  EXPECT_EQ(TextOf(h), L"abc");
  SetClipboardText(L"x\\y");
  SendMessageW(h, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(h), L"abc");
  SendMessageW(h, WM_KILLFOCUS, 0, 0);
  Pump();
}

TEST_F(EditWndTest, NavigationKeysGoToTheKeyForwardWindow) {
  KeySink sink;
  ASSERT_NE(sink.Create(nullptr, L"sink", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  control->forward = sink.GetHWND();
  HWND h = Open();
  for (int vk : {VK_UP, VK_DOWN, VK_LEFT, VK_RETURN}) SendMessageW(h, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
  Pump();
  EXPECT_EQ(sink.keys, (std::vector<int>{VK_UP, VK_DOWN, VK_RETURN}));
  SendMessageW(h, WM_KILLFOCUS, 0, 0);
  Pump();
  DestroyWindow(sink.GetHWND());
}

TEST(EditWnd, InitNeedsAnEditControlWithAManager) {
  EnsureUiTestApp();
  FakeEdit loose;
  CUIEditWnd* wnd = new CUIEditWnd();
  EXPECT_EQ(wnd->Init(&loose), nullptr);
  EXPECT_EQ(wnd->Init(nullptr), nullptr);
  delete wnd;
  EXPECT_EQ(CUIEditWnd::NationalByteLength(L"ab中文"), 6);
}

// ---- drop-down ---------------------------------------------------------------------------

namespace {

class Combo : public CUIBasicList {
 public:
  void SetListRect(RECT rc) { m_rcList = rc; }
  void OnDropDownClosed() override { ++closed; }
  int closed = 0;
};

class DropDownTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    combo = new Combo();
    root->Add(combo);
    combo->SetPos(RECT{10, 10, 210, 34});
    combo->SetListRect(RECT{10, 34, 210, 134});
    const wchar_t* names[] = {L"Apple", L"Banana", L"Cherry"};
    for (int i = 0; i < 3; ++i) {
      items[i] = new CUIListElement();
      items[i]->SetText(names[i]);
      items[i]->SetShortcut(names[i][0]);
      combo->Add(items[i]);
    }
    combo->SelectItem(1);
  }
  HWND Open() {
    popup = new CUIDropDownWnd();
    HWND h = popup->Init(combo);
    popup->Manager().GetRoot()->SetPos(RECT{0, 0, 200, 100});
    return h;
  }
  void CloseAndPump(HWND h) {
    for (int i = 0; i < 5 && IsWindow(h); ++i) Pump();
  }

  Combo* combo = nullptr;
  CUIListElement* items[3]{};
  CUIDropDownWnd* popup = nullptr;
};

}  // namespace

TEST_F(DropDownTest, ItemsMoveToThePopupAndComeBack) {
  HWND h = Open();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(popup->GetLayout()->GetCount(), 3);
  EXPECT_EQ(items[0]->GetManager(), &popup->Manager());
  EXPECT_EQ(popup->GetSelectionAtOpening(), 1);
  RECT r{0, 0, 0, 0};
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 100);
  SendMessageW(h, WM_KEYDOWN, VK_RETURN, 0);
  CloseAndPump(h);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(combo->closed, 1);
  EXPECT_EQ(items[0]->GetManager(), &host->pm);
  EXPECT_EQ(items[0]->GetParent(), combo);
  EXPECT_EQ(combo->GetCurSel(), 1);
}

TEST_F(DropDownTest, EscapeRestoresTheSelectionItOpenedWith) {
  HWND h = Open();
  SendMessageW(h, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(combo->GetCurSel(), 2);
  SendMessageW(h, WM_KEYDOWN, VK_ESCAPE, 0);
  CloseAndPump(h);
  EXPECT_EQ(combo->GetCurSel(), 1);
}

TEST_F(DropDownTest, ShortcutKeySelectsAndCloses) {
  HWND h = Open();
  SendMessageW(h, WM_KEYDOWN, 'C', 0);
  CloseAndPump(h);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(combo->GetCurSel(), 2);
}

TEST_F(DropDownTest, ClickSelectsOnlyWithinFourPixels) {
  HWND h = Open();
  const RECT first = items[0]->GetPos();
  const int x = (first.left + first.right) / 2, y = (first.top + first.bottom) / 2;
  SendMessageW(h, WM_LBUTTONDOWN, 1, MAKELPARAM(x, y));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(x + 6, y));
  Pump();
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(combo->GetCurSel(), 1);
  SendMessageW(h, WM_LBUTTONDOWN, 1, MAKELPARAM(x, y));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(x + 2, y));
  CloseAndPump(h);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(combo->GetCurSel(), 0);
}

TEST(DropDownPlacement, OpensLeftOrUpwardsAtTheMonitorEdge) {
  const RECT monitor{0, 0, 1000, 800};
  const RECT shadow{4, 2, 4, 6};
  struct Case {
    RECT in, out;
  } cases[] = {
      {{800, 100, 1030, 300}, {578, 100, 808, 300}},  // 30 beyond the right edge: opens to the left
      {{100, 700, 300, 900}, {100, 508, 300, 708}},   // beyond the bottom: opens upwards
      {{100, 100, 300, 300}, {100, 100, 300, 300}},   // fits
  };
  for (const Case& c : cases) {
    const RECT r = CUIDropDownWnd::KeepOnMonitor(c.in, monitor, shadow);
    EXPECT_TRUE(EqualRect(&r, &c.out)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}
