// The embedded edit: its cue, the parent's first look at every key, and the geometry
// helpers.
#include <gtest/gtest.h>

#include "list_test_support.h"
#include "lists/embed_edit.h"

namespace {

using lists_test::EnsureApp;
using lists_test::Pump;

class EmbedEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    // The parent sees every key first and swallows `swallow`.
    recorder = lists_test::MakeRecordingParent(L"EmbedEditParent", [](UINT m) { return m == WM_EMBEDEDIT_KEYDOWN; },
                                               300, 100);
    recorder->answer = [this](const win::testing::Posted& p) -> LRESULT { return p.wParam == swallow ? 1 : 0; };
    parent = recorder->hwnd;
    parentWnd.Attach(parent);
    ASSERT_TRUE(edit.Create(WS_VISIBLE, RECT{10, 10, 210, 34}, &parentWnd, 4));
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    Pump();
  }
  void TearDown() override {
    edit.DestroyWindow();
    parentWnd.Detach();
    recorder.reset();
  }
  std::unique_ptr<win::testing::RecordingWindow> recorder;
  WPARAM swallow = 0;  // the key the parent swallows
  HWND parent = nullptr;
  CWnd parentWnd;
  COutLookEmbedEdit edit;
};

TEST_F(EmbedEditTest, TheCueShowsOnlyWhileEmptyAndUnfocusedUnlessAskedFor) {
  edit.SetCueText(L"输入邮箱地址", FALSE);
  std::wstring cue;
  edit.GetCueText(&cue);
  EXPECT_EQ(cue, L"输入邮箱地址");
  SetFocus(parent);
  EXPECT_TRUE(edit.ShowsCue());
  SetFocus(edit.GetSafeHwnd());
  EXPECT_FALSE(edit.ShowsCue());
  edit.SetCueText(L"输入邮箱地址", TRUE);
  EXPECT_TRUE(edit.ShowsCue());
  edit.SetWindowText(L"a@b.c");
  EXPECT_FALSE(edit.ShowsCue());
  EXPECT_EQ(SendMessageW(edit.GetSafeHwnd(), WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
}

TEST_F(EmbedEditTest, AParentThatAnswersForAKeyKeepsItFromTheEdit) {
  edit.SetWindowText(L"abc");
  SetFocus(edit.GetSafeHwnd());
  edit.SetSel(3, 3);
  swallow = VK_BACK;
  SendMessageW(edit.GetSafeHwnd(), WM_KEYDOWN, VK_BACK, 0);
  SendMessageW(edit.GetSafeHwnd(), WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(recorder->Count(WM_EMBEDEDIT_KEYDOWN), 2);
  wchar_t text[16] = {};
  GetWindowTextW(edit.GetSafeHwnd(), text, 16);
  EXPECT_STREQ(text, L"abc");
  int start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 2);  // VK_LEFT was not swallowed and moved the caret
}

TEST_F(EmbedEditTest, ResizeClientKeepsWhatIsMinusOneAndFitsOneLine) {
  RECT before{}, after{};
  GetWindowRect(edit.GetSafeHwnd(), &before);
  EXPECT_TRUE(ResizeClientTo(edit.GetSafeHwnd(), -1, -1, TRUE));
  GetWindowRect(edit.GetSafeHwnd(), &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  ResizeClientTo(edit.GetSafeHwnd(), 150, -1, FALSE);
  RECT client{};
  GetClientRect(edit.GetSafeHwnd(), &client);
  EXPECT_EQ(client.right, 150);
  FitHeightToFont(edit.GetSafeHwnd());
  HDC dc = GetDC(edit.GetSafeHwnd());
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit.GetSafeHwnd(), WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(edit.GetSafeHwnd(), dc);
  GetClientRect(edit.GetSafeHwnd(), &client);
  EXPECT_EQ(client.bottom, tm.tmHeight);
  EXPECT_EQ(client.right, 150);
  RECT r{};
  SetRectFromSize(&r, 5, 6, 10, 20);
  EXPECT_EQ(r.right, 15);
  EXPECT_EQ(r.bottom, 26);
}

}  // namespace
