// Input contexts: the window with the keys tells the input method framework whether it takes
// an input method, after its context was taken away or closed, and as the focus moves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QWidget>

#include "test_app.h"
#include "win/imm.h"
#include "win/window.h"

namespace {

using win::test::EnsureApp;
using win::test::Pump;

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// What the input method framework hears when it asks the window's widget.
bool WidgetTakesInputMethod(HWND top) {
  QInputMethodQueryEvent query(Qt::ImEnabled);
  QApplication::sendEvent(win::WidgetOf(top), &query);
  return query.value(Qt::ImEnabled).toBool();
}

class ImmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    const wchar_t* cls = win::test::TestClass(L"ImmTestWindow", Proc);
    top = CreateWindowExW(0, cls, L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    a = CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, nullptr, nullptr, nullptr);
    b = CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE, 60, 0, 50, 20, top, nullptr, nullptr, nullptr);
    ShowWindow(top, SW_SHOWNORMAL);
    Pump();
  }
  void TearDown() override {
    DestroyWindow(top);
    Pump();
  }
  HWND top = nullptr, a = nullptr, b = nullptr;
};

}  // namespace

TEST_F(ImmTest, AWindowWithoutAContextTakesNoInputMethodWhileItHasTheKeys) {
  SetFocus(a);
  EXPECT_TRUE(WidgetTakesInputMethod(top));
  const HIMC context = ImmAssociateContext(a, nullptr);
  ASSERT_NE(context, nullptr);  // every window starts with one
  EXPECT_EQ(ImmGetContext(a), nullptr);
  EXPECT_FALSE(WidgetTakesInputMethod(top));
  SetFocus(b);  // the keys go to a window that has its context
  EXPECT_TRUE(WidgetTakesInputMethod(top));
  SetFocus(a);
  EXPECT_FALSE(WidgetTakesInputMethod(top));
  EXPECT_EQ(ImmAssociateContext(a, context), nullptr);  // given back
  EXPECT_TRUE(WidgetTakesInputMethod(top));
}

TEST_F(ImmTest, AClosedContextSwitchesTheInputMethodOffForEveryWindowThatHoldsIt) {
  const HIMC own = ImmCreateContext();
  ImmAssociateContext(b, own);
  SetFocus(b);
  EXPECT_TRUE(ImmGetOpenStatus(own));
  ASSERT_TRUE(ImmSetOpenStatus(own, FALSE));
  EXPECT_FALSE(WidgetTakesInputMethod(top));
  SetFocus(a);  // the default context is still open
  EXPECT_TRUE(WidgetTakesInputMethod(top));
  SetFocus(b);
  ASSERT_TRUE(ImmSetOpenStatus(own, TRUE));
  EXPECT_TRUE(WidgetTakesInputMethod(top));
  // A destroyed context leaves its windows the default one.
  ImmSetOpenStatus(own, FALSE);
  EXPECT_TRUE(ImmDestroyContext(own));
  EXPECT_TRUE(WidgetTakesInputMethod(top));
  EXPECT_NE(ImmGetContext(b), nullptr);
  EXPECT_FALSE(ImmDestroyContext(ImmGetContext(b)));  // the default context stays
  EXPECT_FALSE(ImmSetOpenStatus(nullptr, TRUE));
}
