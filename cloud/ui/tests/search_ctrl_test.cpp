/*
 * Drives the search box with mouse events sent straight to the control and reads the results from
 * the host's log. Both parts of the box report NotifyClick, and wParam tells them apart: 0 asks
 * for a search, 1 is a press in the text. The rest covers the edit window and the painted text.
 */
#include "ui/search_ctrl.h"

#include "extra_controls_host.h"

using namespace uitest;

namespace {

class SearchTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    search = Place(new CUISearchCtrl(), RECT{0, 0, 200, 24});
  }
  // Counts only clicks with wParam 0, so the click that a press in the text reports does not pass
  // for a search.
  int SearchRequests() const {
    int n = 0;
    for (const Seen& s : log.seen) n += s.type == NotifyClick && s.wParam == 0 ? 1 : 0;
    return n;
  }
  CUISearchCtrl* search = nullptr;
};

}  // namespace

TEST_F(SearchTest, OnlyAPressAndReleaseOnTheButtonAskForASearch) {
  struct Case {
    POINT down, up;
    int requests;
  } cases[] = {
      {{190, 10}, {190, 12}, 1},  // on the button both times
      {{190, 10}, {100, 12}, 0},  // released elsewhere
      {{100, 10}, {190, 12}, 0},  // pressed elsewhere
  };
  for (const Case& c : cases) {
    log.Clear();
    Send(search, EventButtonDown, c.down.x, c.down.y);
    Send(search, EventButtonUp, c.up.x, c.up.y);
    EXPECT_EQ(SearchRequests(), c.requests) << c.down.x << "->" << c.up.x;
    // The pushed and captured flags must be gone even when the release came outside the button.
    EXPECT_EQ(search->GetFrameState() & (UISTATE_PUSHED | UISTATE_CAPTURED), 0u);
    // Dropping the focus keeps one case's focus from reaching the next.
    pm().SetFocus(nullptr);
    Pump();
  }
}

TEST_F(SearchTest, PressInTheTextOpensTheEditWindowAndTypingIsReported) {
  Send(search, EventButtonDown, 20, 12);
  const Seen* click = log.Last(NotifyClick);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->wParam, 1u);
  HWND h = search->GetEditWindow();
  ASSERT_NE(h, nullptr);
  SendMessageW(h, WM_CHAR, L'k', 0);
  EXPECT_EQ(search->GetText(), L"k");
  EXPECT_EQ(log.Count(NotifyTextChanged), 1);
  int style = -1;
  EXPECT_TRUE(search->GetPaintText(&style).IsEmpty());  // the window shows the text
  EXPECT_EQ(style, 2);
}

TEST_F(SearchTest, PromptShowsWhileEmptyAndDisabledBoxIgnoresPresses) {
  int style = -1;
  EXPECT_TRUE(search->GetPaintText(&style).IsEmpty());
  search->SetDefaultText(L"搜索");
  EXPECT_EQ(search->GetPaintText(&style), L"搜索");
  EXPECT_EQ(style, 0);
  search->SetText(L"abc");
  EXPECT_EQ(search->GetPaintText(&style), L"abc");
  EXPECT_EQ(log.Count(NotifyTextChanged), 0);  // setting by code tells nobody
  search->SetEnabled(false);
  Send(search, EventButtonDown, 190, 10);
  Send(search, EventButtonUp, 190, 10);
  EXPECT_EQ(SearchRequests(), 0);
  EXPECT_EQ(search->GetEditWindow(), nullptr);
  // Only the style matters here: 3 marks the disabled box, against 0 for the prompt.
  search->GetPaintText(&style);
  EXPECT_EQ(style, 3);
}
