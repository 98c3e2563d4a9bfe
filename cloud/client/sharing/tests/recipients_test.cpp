// The recipient items: what a text is, how a pasted list splits, ids, and what goes into
// the history.
#include <gtest/gtest.h>

#include <filesystem>

#include "sharing/recipients.h"
#include "win/text.h"

using namespace skydesk;

// Checks how recipient texts are classified, how a paste is split, and how a RecipientList feeds a
// SuggestionStore. A paste goes through SplitPastedRecipients to AddAll, which keeps invalid
// pieces as items but passes just the valid ones on to Recipients() and the history. The list
// works through the pointer it was given, so the store is declared before it and outlives it.
TEST(Recipients, TheWholeTextMustBeAMailAddressOrAnElevenDigitMobileNumber) {
  struct Case {
    const wchar_t* text;
    int kind;
  } cases[] = {
      {L"13800138000", kRecipientMobile},   {L"23800138000", kRecipientInvalid}, {L"138001380001", kRecipientInvalid},
      {L"1380013800", kRecipientInvalid},   {L"a@b.com", kRecipientMail},        {L"first.last-x+y@mail.co.uk", kRecipientMail},
      {L"a@b", kRecipientInvalid},          {L"a@b.", kRecipientInvalid},        {L"x a@b.com", kRecipientInvalid},
      {L"", kRecipientInvalid},             {L"x", kRecipientInvalid},           {L"@b.com", kRecipientInvalid},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyRecipient(c.text), c.kind) << win::WideToUtf8(c.text);
  // A very long text is no address (and does not take the pattern long).
  EXPECT_EQ(ClassifyRecipient(std::wstring(5000, L'a') + L"@b.com"), kRecipientInvalid);
}

TEST(Recipients, APastedListBecomesItemsInOrderAndOnlyValidOnesAreRemembered) {
  SuggestionStore store;  // no file
  RecipientList list(&store);
  const auto pieces = SplitPastedRecipients(L"a@b.com; 13800138000, x");
  EXPECT_EQ(pieces, (std::vector<std::wstring>{L"a@b.com", L"13800138000", L"x"}));
  list.AddAll(pieces);
  ASSERT_EQ(list.Items().size(), 3u);
  EXPECT_EQ(list.Items()[0].kind, kRecipientMail);
  EXPECT_EQ(list.Items()[1].kind, kRecipientMobile);
  EXPECT_EQ(list.Items()[2].kind, kRecipientInvalid);
  EXPECT_EQ(list.Recipients(), (std::vector<std::wstring>{L"a@b.com", L"13800138000"}));
  // The history is newest first: the mail address was remembered before the mobile number, so the
  // number leads, while Recipients() keeps paste order.
  EXPECT_EQ(store.History(), (std::vector<std::wstring>{L"13800138000", L"a@b.com"}));
  // A single entry still being typed is no list.
  EXPECT_TRUE(SplitPastedRecipients(L" a@b.com; ").empty());
  EXPECT_TRUE(SplitPastedRecipients(L"").empty());
  // The full-width comma and semicolon separate too, and pieces come back unclassified: none of
  // these three is a valid recipient.
  EXPECT_EQ(SplitPastedRecipients(L"a，b；c"), (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

TEST(Recipients, IdsCountUpFromAHundredAndAreNeverReused) {
  RecipientList list;
  EXPECT_EQ(list.Add(L" a@b.com; "), 100);
  EXPECT_EQ(list.Items()[0].text, L"a@b.com");
  EXPECT_EQ(list.Add(L" ,; "), 0);  // nothing left: no item
  EXPECT_EQ(list.Add(L"13800138000"), 101);
  EXPECT_EQ(list.Remove(101), 1);
  EXPECT_EQ(list.Remove(101), 0);
  // An invalid text still becomes an item with an id, and the removed 101 is not handed out again.
  EXPECT_EQ(list.Add(L"x"), 102);
  EXPECT_TRUE(list.RemoveLast());
  EXPECT_TRUE(list.RemoveLast());
  EXPECT_FALSE(list.RemoveLast());
  EXPECT_EQ(list.Add(L"y"), 103);
}

TEST(Recipients, TextEndingInAtAsksForItsName) {
  EXPECT_EQ(SuggestionPrefix(L"bob@"), L"bob");
  EXPECT_EQ(SuggestionPrefix(L"bob@q"), L"bob@q");
  // The @ is cut when it is the sole one and stands last; a second @ leaves the text whole.
  EXPECT_EQ(SuggestionPrefix(L"b@@"), L"b@@");
  EXPECT_EQ(SuggestionPrefix(L"13"), L"13");
}

TEST(Recipients, ThousandsOfPastedAddressesWriteTheHistoryOnceAndKeepTheNewest) {
  const auto folder = std::filesystem::temp_directory_path() / ("recipients_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::wstring path = win::Utf8ToWide((folder / "suggest.ini").string());
  std::wstring pasted;
  for (int i = 0; i < 3000; ++i) pasted += L"u" + std::to_wstring(i) + L"@m.com, ";
  {
    // The inner scope ends this store before the reload, so the second store sees just what
    // reached the file.
    SuggestionStore store;
    store.Load(path);
    RecipientList list(&store);
    list.AddAll(SplitPastedRecipients(pasted));
    EXPECT_EQ(list.Recipients().size(), 3000u);
  }
  SuggestionStore reloaded;
  reloaded.Load(path);
  ASSERT_EQ(reloaded.History().size(), 1000u);
  // Of u0 to u2999 the last 1000 remain, newest first; the limit binds the history and not the
  // list, which held all 3000.
  EXPECT_EQ(reloaded.History().front(), L"u2999@m.com");
  EXPECT_EQ(reloaded.History().back(), L"u2000@m.com");
  std::filesystem::remove_all(folder);
}
