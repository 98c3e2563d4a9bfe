#include "ui/edit_ctrl.h"

#include "extra_controls_host.h"
#include "ui/ui_theme.h"

using namespace uitest;

namespace {

class EditTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    edit = Place(new CUIEdit(), RECT{10, 10, 210, 40});
  }
  CUIEdit* edit = nullptr;
};

}  // namespace

TEST_F(EditTest, StyleAttributesReplaceOnlyTheirOwnBits) {
  struct Case {
    LPCWSTR name;
    LPCWSTR value;
    DWORD before;
    DWORD after;
  } cases[] = {
      {L"editstyle", L"readonly", ES_NUMBER | ES_CENTER, ES_READONLY | ES_CENTER},
      {L"editstyle", L"nothing known", ES_NUMBER, ES_NUMBER},
      {L"editstyle", L"number,password", ES_MULTILINE, ES_NUMBER | ES_PASSWORD},
      {L"align", L"right", ES_CENTER, ES_RIGHT},
      {L"align", L"middle", ES_CENTER, ES_CENTER},
      {L"align", L"left,vcenter", ES_CENTER, 0},
      {L"align", L"right,vcenter", ES_CENTER, ES_RIGHT},
      {L"align", L"center,vcenter", ES_RIGHT, ES_CENTER},
      {L"align", L"vcenter", ES_RIGHT, ES_RIGHT},
      {L"case", L"upper", ES_LOWERCASE, ES_UPPERCASE},
      {L"autoscroll", L"hori", ES_AUTOVSCROLL, ES_AUTOHSCROLL},
      {L"endellipsis", L"true", 0, UI_ES_ENDELLIPSIS},
      {L"endellipsis", L"True", UI_ES_ENDELLIPSIS, 0},
      {L"wantreturn", L"true", 0, ES_WANTRETURN},
      {L"useeditborder", L"yes", 0, WS_BORDER},
  };
  for (const Case& c : cases) {
    edit->SetEditStyle(c.before);
    edit->SetAttribute(c.name, c.value);
    EXPECT_EQ(edit->GetEditStyle(), c.after) << c.name << "=" << c.value;
  }
}

TEST_F(EditTest, PasswordIsOnForAnyValueButExactlyFalseAndMasksThePaintedText) {
  struct Case {
    LPCWSTR value;
    bool on;
  } cases[] = {{L"false", false}, {L"False", true}, {L"true", true}, {L"0", true}};
  edit->SetText(L"abc");
  for (const Case& c : cases) {
    edit->SetAttribute(L"password", c.value);
    EXPECT_EQ(edit->IsPassword(), c.on) << c.value;
    EXPECT_EQ((edit->GetEditStyle() & ES_PASSWORD) != 0, c.on) << c.value;
    bool right = false, prompt = false;
    const std::wstring shown = static_cast<LPCWSTR>(edit->GetPaintText(&right, &prompt));
    const std::wstring masked(3, IsVistaOrLater() ? L'\x25CF' : L'*');
    EXPECT_EQ(shown, c.on ? masked : L"abc") << c.value;
  }
}

TEST_F(EditTest, EmptyFocusedEditWithPromptOnFocusShowsTheArrowAndPromptRightAligned) {
  edit->SetDefaultText(L"name");
  edit->SetAttribute(L"transparent", L"true");
  bool right = false, prompt = false;
  EXPECT_EQ(edit->GetPaintText(&right, &prompt), L"name");
  EXPECT_TRUE(prompt);
  EXPECT_FALSE(right);
  edit->SetPromptOnFocus(true);
  edit->SetFocus();
  EXPECT_EQ(edit->GetPaintText(&right, &prompt), L"←name");
  EXPECT_TRUE(right);
}

TEST_F(EditTest, FocusOpensTheNativeWindowAndEnterOrEscapeCloseItWithTheirFlags) {
  struct Case {
    wchar_t key;
    WPARAM enter;
    LPARAM escape;
  } cases[] = {{13, 1, 0}, {27, 0, 1}};
  for (const Case& c : cases) {
    log.Clear();
    pm().SetFocus(nullptr);
    edit->SetFocus();
    HWND h = edit->GetEditWindow();
    ASSERT_NE(h, nullptr);
    EXPECT_GE(log.Count(NotifySetFocus), 1);
    EXPECT_NE(edit->PaintState() & UISTATE_PUSHED, 0u);
    SendMessageW(h, WM_CHAR, L'q', 0);
    EXPECT_EQ(edit->GetText(), L"q");
    EXPECT_EQ(log.Count(NotifyTextChanged), 1);
    SendMessageW(h, WM_CHAR, c.key, 0);
    for (int i = 0; i < 5 && edit->GetEditWindow() != nullptr; ++i) Pump();
    EXPECT_EQ(edit->GetEditWindow(), nullptr);
    const Seen* closed = log.Last(NotifyEditClosed);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->wParam, c.enter);
    EXPECT_EQ(closed->lParam, c.escape);
    // Losing the focus is told first.
    std::vector<int> order;
    for (const Seen& s : log.seen)
      if (s.sender == edit && (s.type == NotifyKillFocus || s.type == NotifyEditClosed)) order.push_back(s.type);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[order.size() - 2], NotifyKillFocus);
    EXPECT_EQ(order.back(), NotifyEditClosed);
    edit->SetText(L"");
  }
}

TEST_F(EditTest, ReadOnlyOrDisabledEditNeverOpensTheNativeWindow) {
  edit->SetAttribute(L"readonly", L"true");
  edit->SetFocus();
  Send(edit, EventButtonDown, 20, 20);
  EXPECT_EQ(edit->GetEditWindow(), nullptr);
  edit->SetReadOnly(false);
  edit->SetEnabled(false);
  Send(edit, EventSetFocus);
  EXPECT_EQ(edit->GetEditWindow(), nullptr);
}

TEST_F(EditTest, EditRectangleIsCentredOnTheFontHeight) {
  const int h = edit->GetDefaultHeight();
  RECT r = edit->GetEditRect();
  EXPECT_EQ(r.bottom - r.top, h);
  EXPECT_EQ(r.top, (30 - h) / 2 + 10 + 1);
  edit->SetEditMargin(5, 7);
  r = edit->GetEditRect();
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.right, 203);
  edit->SetEditRect(20, 2, 120, 8);  // shorter than the font: not above the top, not below the bottom
  r = edit->GetEditRect();
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 12);
  EXPECT_EQ(r.bottom, 18);
}

TEST(Edit, DisabledStateFallsBackToTheOnlyFrame) {
  EnsureUiTestApp();
  auto red = SolidBitmap(10, 10, 255, 0, 0);
  CUIEdit edit;
  edit.SetPos(RECT{0, 0, 40, 20});
  edit.SetBkImage(red.get(), 1, 2, 2, 2, 2);
  edit.SetEnabled(false);
  Canvas canvas(40, 20);
  edit.DoPaint(canvas.dc, RECT{0, 0, 40, 20});
  EXPECT_EQ(canvas.At(20, 10), RGB(255, 0, 0));
  edit.SetBkImage(nullptr, 1, 0, 0, 0, 0);  // a missing image keeps the old one
  Canvas again(40, 20);
  edit.DoPaint(again.dc, RECT{0, 0, 40, 20});
  EXPECT_EQ(again.At(20, 10), RGB(255, 0, 0));
}
