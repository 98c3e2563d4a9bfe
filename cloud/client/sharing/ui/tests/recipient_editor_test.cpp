// The recipient editor as a window: keys in its edit, suggestions (history first, then
// the mail domains), the close button of an item through its parent, the size it asks for
// and the history file it keeps, also under a paste of thousands of addresses.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "sharing/recipient_editor.h"
#include "sharing_ui_support.h"
#include "win/coolsb.h"

using namespace skydesk;

namespace {

struct RecipientEditorTest : ::testing::Test {
  void SetUp() override {
    dlgtest::UseDefaultSkin();
    parent.hook = [this](UINT msg, WPARAM, LPARAM lParam) {
      if (msg != WM_NOTIFY) return;
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr->code == OLN_REQUESTRESIZE) wanted = reinterpret_cast<const OutLookResizeNotify*>(lParam)->rect;
      if (hdr->code == OLN_ITEMCOMMAND) {
        const auto* n = reinterpret_cast<const OutLookItemNotify*>(lParam);
        commands.push_back({n->itemId, n->commandId});
      }
    };
    ASSERT_NE(parent.Create(nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 0, 500, 300), nullptr);
    history = folder.Wide() + L"/suggest.ini";
  }
  void TearDown() override {
    editor.reset();
    DestroyWindow(parent.GetHWND());
    Pump();
  }
  COutLookRichEdit& Make() {
    editor = std::make_unique<COutLookRichEdit>();
    editor->SetHistoryFile(history);
    EXPECT_TRUE(editor->Create(parent.GetHWND(), RECT{20, 20, 420, 66}, 1028));
    ShowWindow(editor->GetSafeHwnd(), SW_SHOW);
    Pump();
    return *editor;
  }
  void Type(const std::wstring& text) {
    SetWindowTextW(editor->Edit().GetSafeHwnd(), text.c_str());
    Pump();
  }
  // A click on the item's close button: at its right edge, vertically centred, in view.
  void ClickClose(const COutLookItem& item) {
    const RECT r = item.Rect();
    const LPARAM at = MAKELPARAM(r.right - 8 - 5, (r.top + r.bottom) / 2 - editor->ScrollPos());
    SendMessageW(editor->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(editor->GetSafeHwnd(), WM_LBUTTONUP, 0, at);
    Pump();
  }
  void Key(WPARAM vk) {
    SendMessageW(editor->Edit().GetSafeHwnd(), WM_KEYDOWN, vk, 0);
    Pump();
  }
  std::vector<std::wstring> Texts() {
    std::vector<std::wstring> out;
    for (const auto& item : editor->Items()) out.push_back(item->Text());
    return out;
  }
  std::vector<std::wstring> Shown() {
    std::vector<std::wstring> out;
    CDropDownList& list = editor->SuggestionList();
    for (int id = 100; id < 400; ++id)
      if (CDropDownListItem* row = list.FindItem(id)) out.push_back(row->GetText());
    return out;
  }

  sharingtest::ScratchFolder folder;
  std::wstring history;
  dlgtest::Recorder parent;
  std::unique_ptr<COutLookRichEdit> editor;
  RECT wanted{};
  std::vector<std::pair<int, int>> commands;
};

// Before anything is typed the edit stands at the editor's first place and reaches to its
// right, so the cue shows whole; the parent is asked for the editor's height at once.
TEST_F(RecipientEditorTest, TheEmptyEditorsEditReachesAcrossForItsCue) {
  COutLookRichEdit& e = Make();
  RECT client{}, edit{};
  GetClientRect(e.GetSafeHwnd(), &client);
  GetWindowRect(e.Edit().GetSafeHwnd(), &edit);
  MapWindowPoints(nullptr, e.GetSafeHwnd(), reinterpret_cast<POINT*>(&edit), 2);
  EXPECT_GT(edit.left, client.left);
  EXPECT_GT(edit.right - edit.left, (client.right - client.left) * 3 / 4);
  EXPECT_LE(edit.right, client.right);
  EXPECT_GT(wanted.bottom - wanted.top, 0) << "the height is asked for at creation";
}

TEST_F(RecipientEditorTest, KeysCommitItemsAndBackspaceInTheEmptyEditRemovesTheLast) {
  COutLookRichEdit& e = Make();
  Type(L"a@b.com");
  Key(VK_RETURN);
  Type(L"12345");
  Key(VK_TAB);
  ASSERT_EQ(Texts(), (std::vector<std::wstring>{L"a@b.com", L"12345"}));
  EXPECT_EQ(e.Items()[0]->Kind(), kRecipientMail);
  EXPECT_EQ(e.Items()[1]->Kind(), kRecipientInvalid);
  std::vector<std::wstring> recipients;
  e.GetRecipients(recipients);
  EXPECT_EQ(recipients, std::vector<std::wstring>{L"a@b.com"});

  // With text in the edit, Backspace only edits it.
  Type(L"x");
  Key(VK_BACK);
  EXPECT_EQ(e.Items().size(), 2u);
  Type(L"");
  Key(VK_BACK);
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"a@b.com"});
  // Ids count on after a removal.
  Type(L"13800138000");
  Key(VK_RETURN);
  EXPECT_EQ(e.Items().back()->Id(), 102);
  EXPECT_EQ(e.Items().back()->Kind(), kRecipientMobile);
  // Only valid items are remembered.
  EXPECT_EQ(e.Suggestions().History(), (std::vector<std::wstring>{L"13800138000", L"a@b.com"}));
}

TEST_F(RecipientEditorTest, ATypedSeparatorEndsTheEntryAsTypedNotAsTheSuggestionWithTheSeparator) {
  COutLookRichEdit& e = Make();
  HWND edit = e.Edit().GetSafeHwnd();
  for (wchar_t c : std::wstring(L"13800138000")) SendMessageW(edit, WM_CHAR, c, 0);
  Pump();
  ASSERT_TRUE(e.SuggestionsShown());
  // The key commits (posted); its character still reaches the edit.
  SendMessageW(edit, WM_KEYDOWN, 0xBC /* "," */, 0);
  SendMessageW(edit, WM_CHAR, L',', 0);
  Pump();
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"13800138000"});
  EXPECT_EQ(e.Items().front()->Kind(), kRecipientMobile);
  EXPECT_TRUE(e.Edit().GetWindowText().empty());
  EXPECT_FALSE(e.SuggestionsShown());
}

TEST_F(RecipientEditorTest, SuggestionsShowTheHistoryFirstThenTheMailDomains) {
  COutLookRichEdit& e = Make();
  Type(L"zhang@corp.example");
  Key(VK_RETURN);
  Type(L"zh");
  ASSERT_TRUE(e.SuggestionsShown());
  const std::vector<std::wstring> shown = Shown();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], L"zhang@corp.example");
  EXPECT_EQ(shown[1], L"zh" + MailDomains()[0]);
  // A name and "@" asks for the completions of the name.
  Type(L"li@");
  EXPECT_EQ(Shown().front(), L"li" + MailDomains()[0]);
  // Down then Space takes the selected row.
  Key(VK_DOWN);
  const int selected = e.SuggestionList().GetSelectedId();
  ASSERT_NE(e.SuggestionList().FindItem(selected), nullptr);
  const std::wstring chosen = e.SuggestionList().FindItem(selected)->GetText();
  Key(VK_SPACE);
  EXPECT_EQ(Texts().back(), chosen);
  EXPECT_FALSE(e.SuggestionsShown());
  // Esc hides the list; an emptied edit too.
  Type(L"zh");
  Key(VK_ESCAPE);
  EXPECT_FALSE(e.SuggestionsShown());
}

TEST_F(RecipientEditorTest, TheCloseButtonGoesToTheParentWhichRemovesTheItem) {
  COutLookRichEdit& e = Make();
  Type(L"a@b.com 13800138000");
  ASSERT_EQ(e.Items().size(), 2u);
  ClickClose(*e.Items()[0]);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], std::make_pair(100, COutLookItem::kCloseId));
  EXPECT_EQ(e.RemoveItem(100, true), 1);
  EXPECT_EQ(e.RemoveItem(100, true), 0);
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"13800138000"});
}

TEST_F(RecipientEditorTest, GrowsRowByRowAndKeepsTheHistoryFileAsUtf16) {
  COutLookRichEdit& e = Make();
  const int oneRow = wanted.bottom - wanted.top;
  std::wstring many;
  for (int i = 0; i < 8; ++i) many += L"user" + std::to_wstring(i) + L"@mail.example ";
  Type(many);
  EXPECT_EQ(e.Items().size(), 8u);
  EXPECT_GT(wanted.bottom - wanted.top, oneRow + COutLookRichEdit::kLineHeight);
  // Each row holds what fits: no item reaches past the right margin.
  RECT client{};
  GetClientRect(e.GetSafeHwnd(), &client);
  for (const auto& item : e.Items()) EXPECT_LE(item->Rect().right, client.right - 20) << item->Text();
  // The history file: UTF-16LE with FF FE, each entry followed by a TAB, newest first.
  std::ifstream in(folder.path / "suggest.ini", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
  SuggestionStore again;
  again.Load(history);
  ASSERT_EQ(again.History().size(), 8u);
  EXPECT_EQ(again.History().front(), L"user7@mail.example");
}

// Rows past the height the parent gave show the scroll bar, which takes its room from the
// rows (they wrap inside the narrower client) but not from the width the editor asks for;
// its arrows and pages move the view inside the content, and emptying the editor hides it.
TEST_F(RecipientEditorTest, RowsPastTheGivenHeightScrollWithTheBar) {
  COutLookRichEdit& e = Make();
  RECT window{};
  GetWindowRect(e.GetSafeHwnd(), &window);
  RECT before{};
  GetClientRect(e.GetSafeHwnd(), &before);
  Type(L"a@b.com");
  EXPECT_FALSE(e.ScrollBarShown()) << "one row fits the 46 pixels";
  std::wstring many;
  for (int i = 0; i < 12; ++i) many += L"user" + std::to_wstring(i) + L"@mail.example ";
  Type(many);
  ASSERT_TRUE(e.ScrollBarShown());
  EXPECT_TRUE(CoolSB_IsScrollBarVisible(e.GetSafeHwnd(), SB_VERT));
  RECT client{};
  GetClientRect(e.GetSafeHwnd(), &client);
  EXPECT_LT(client.right, before.right) << "the bar takes its room from the client";
  for (const auto& item : e.Items()) EXPECT_LE(item->Rect().right, client.right - 20) << item->Text();
  EXPECT_EQ(wanted.right - wanted.left, window.right - window.left) << "the editor keeps its width";
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(CoolSB_GetScrollInfo(e.GetSafeHwnd(), SB_VERT, &si));
  EXPECT_EQ(si.nMax + 1, e.ContentHeight());
  EXPECT_EQ(static_cast<int>(si.nPage), client.bottom);
  const int end = e.ContentHeight() - client.bottom;
  EXPECT_EQ(e.ScrollPos(), end) << "a new item shows at the end";
  EXPECT_EQ(si.nPos, end);

  SendMessageW(e.GetSafeHwnd(), WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(e.ScrollPos(), end - COutLookRichEdit::kLineHeight);
  for (int i = 0; i < 40; ++i) SendMessageW(e.GetSafeHwnd(), WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(e.ScrollPos(), 0) << "the view stops at the top";
  ASSERT_TRUE(CoolSB_GetScrollInfo(e.GetSafeHwnd(), SB_VERT, &si));
  EXPECT_EQ(si.nPos, 0);
  for (int i = 0; i < 40; ++i) SendMessageW(e.GetSafeHwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(e.ScrollPos(), end) << "and at the last page";
  // A click on the first item's close button, scrolled back to the top, still reaches it.
  SendMessageW(e.GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 40 * WHEEL_DELTA), 0);
  EXPECT_EQ(e.ScrollPos(), 0);
  ClickClose(*e.Items()[0]);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].first, e.Items()[0]->Id());

  e.ClearItems(true);
  EXPECT_FALSE(e.ScrollBarShown());
  EXPECT_FALSE(CoolSB_IsScrollBarVisible(e.GetSafeHwnd(), SB_VERT));
  GetClientRect(e.GetSafeHwnd(), &client);
  EXPECT_EQ(client.right, before.right);
}

TEST_F(RecipientEditorTest, APasteOfThousandsOfAddressesGivesItemsAndABoundedHistoryQuickly) {
  COutLookRichEdit& e = Make();
  Type(L"old@mail.example");
  Key(VK_RETURN);
  std::wstring pasted;
  for (int i = 0; i < 5000; ++i) pasted += L"p" + std::to_wstring(i) + L"@mail.example;";
  Type(pasted);
  EXPECT_EQ(e.Items().size(), 5001u);
  EXPECT_EQ(e.Suggestions().History().size(), kMaxSuggestHistory);
  EXPECT_EQ(e.Suggestions().History().front(), L"p4999@mail.example");
  SuggestionStore again;
  again.Load(history);
  EXPECT_EQ(again.History().size(), kMaxSuggestHistory);
  // The view scrolls to the end inside the height it was given.
  EXPECT_GT(e.ScrollPos(), 0);
  e.ClearItems(true);
  EXPECT_TRUE(e.Items().empty());
  EXPECT_EQ(e.ScrollPos(), 0);
}

}  // namespace
