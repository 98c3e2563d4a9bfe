// The recipient history: its file, its order and limit, and what a typed prefix is offered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sharing/suggestions.h"
#include "win/profile.h"
#include "win/text.h"

using namespace skydesk;

namespace {

// The bytes of a UTF-16LE file holding the text.
std::string Utf16(const std::wstring& text) {
  // FF FE marks little-endian UTF-16, so each character follows low byte first. Only 16 bits are
  // kept, which suits the texts here; a character above U+FFFF would need a surrogate pair.
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}

// Gives each test its own folder, named by test and process id, so tests running side by side do
// not share a history file.
class SuggestionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("suggest_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
              std::to_string(::getpid()));
    // Clears what an earlier run with the same name may have left; the first load has to find no
    // file.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    path = win::Utf8ToWide((folder / "suggest.ini").string());
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string Bytes() const {
    std::ifstream in(folder / "suggest.ini", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  void Write(const std::string& bytes) const {
    std::ofstream out(folder / "suggest.ini", std::ios::binary);
    out << bytes;
  }
  // Folds the history flag into the text as (h), so one comparison covers wording, order and
  // origin.
  static std::vector<std::wstring> Texts(const std::vector<Suggestion>& list) {
    std::vector<std::wstring> texts;
    for (const Suggestion& s : list) texts.push_back(s.text + (s.fromHistory ? L" (h)" : L""));
    return texts;
  }

  std::filesystem::path folder;
  std::wstring path;
};

}  // namespace

TEST_F(SuggestionsTest, TheHistoryFileIsUtf16WithEveryEntryFollowedByATab) {
  SuggestionStore store;
  // A file not there yet still loads with 1; the empty path further down gives 0 and also drops
  // the history held so far.
  EXPECT_EQ(store.Load(path), 1);
  EXPECT_FALSE(std::filesystem::exists(folder / "suggest.ini"));  // reading makes nothing
  store.Remember(L"  a@b.com\r\n");
  store.Remember(L"13800138000");
  // Read while the store is still alive, so Remember has to write at once and not when the store
  // ends.
  const std::string bytes = Bytes();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The mark at the front of Utf16's result is dropped, as the entry sits in the middle of the
  // file.
  EXPECT_NE(bytes.find(Utf16(L"history=13800138000\ta@b.com\t").substr(2)), std::string::npos);

  SuggestionStore again;
  EXPECT_EQ(again.Load(path), 1);
  EXPECT_EQ(again.History(), (std::vector<std::wstring>{L"13800138000", L"a@b.com"}));
  EXPECT_EQ(again.Load(L""), 0);
  EXPECT_TRUE(again.History().empty());
}

TEST_F(SuggestionsTest, RememberingMovesToTheFrontAndTheThousandAndFirstDropsTheOldest) {
  SuggestionStore store;
  store.Load(path);
  store.Remember(L"x@y.com");
  store.Remember(L"z@y.com");
  store.Remember(L"x@y.com");
  EXPECT_EQ(store.History(), (std::vector<std::wstring>{L"x@y.com", L"z@y.com"}));
  store.Remember(L" \t ");
  EXPECT_EQ(store.History().size(), 2u);  // nothing to remember
  // Forget trims as Remember does, and an entry that is not there changes nothing.
  store.Forget(L"z@y.com\n");
  store.Forget(L"never@y.com");
  EXPECT_EQ(store.History(), (std::vector<std::wstring>{L"x@y.com"}));
  for (int i = 0; i < 1000; ++i) store.Remember(L"1" + std::to_wstring(i));
  ASSERT_EQ(store.History().size(), 1000u);
  EXPECT_EQ(store.History().front(), L"1999");
  EXPECT_EQ(store.History().back(), L"10");  // "x@y.com" fell off
  SuggestionStore reloaded;
  reloaded.Load(path);
  EXPECT_EQ(reloaded.History(), store.History());
}

TEST_F(SuggestionsTest, DamagedBlankOrForeignFilesLoadWhatIsWhole) {
  struct Case {
    const char* name;
    std::string bytes;
    // Blank pieces between TABs vanish and the others are trimmed; half a UTF-16 unit or a key
    // outside its section gives no entries, though Load still returns 1.
    std::vector<std::wstring> history;
  } cases[] = {
      {"blank pieces", Utf16(L"[suggest]\r\nhistory=a\t\t b \t\t\r\n"),
       {L"a", L"b"}},
      {"utf-8", "[suggest]\nhistory=\xE8\xBD\xA6@q.com\t1\t\n", {L"\u8F66@q.com", L"1"}},
      {"odd utf-16", std::string("\xFF\xFE[", 3), {}},
      {"no section", "history=a\t", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.bytes);
    SuggestionStore store;
    EXPECT_EQ(store.Load(path), 1);
    EXPECT_EQ(store.History(), c.history);
    // The next remembered recipient rewrites the file as UTF-16 with what was read kept.
    store.Remember(L"new@x.com");
    SuggestionStore again;
    again.Load(path);
    std::vector<std::wstring> kept{L"new@x.com"};
    kept.insert(kept.end(), c.history.begin(), c.history.end());
    EXPECT_EQ(again.History(), kept);
    const std::string bytes = Bytes();
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    // An odd size would mean half a unit was carried over from the damaged file.
    EXPECT_EQ(bytes.size() % 2, 0u);
  }
}

TEST_F(SuggestionsTest, AHistoryLongerThanTheReadBufferLosesOnlyItsCutEntry) {
  std::wstring value;
  const std::wstring entry(99, L'm');  // 100 characters with its TAB
  for (int i = 0; i < 700; ++i) value += entry + L"\t";
  // WritePrivateProfileStringW writes UTF-16 only into a file that already starts with the mark,
  // so the mark goes first.
  Write("\xFF\xFE");
  WritePrivateProfileStringW(L"suggest", L"history", value.c_str(), path.c_str());
  SuggestionStore store;
  store.Load(path);
  // 65534 characters hold 655 whole entries; the 656th is cut and left out.
  EXPECT_EQ(store.History().size(), 655u);
  for (const std::wstring& e : store.History()) ASSERT_EQ(e, entry);
}

TEST_F(SuggestionsTest, PrefixesFindHistoryFirstThenDigitsThenDomainCompletions) {
  SuggestionStore store;
  // Three known domains take the place of the built-in ones, so that expected completions can be
  // spelled out.
  store.SetDomains({L"@aa.com", L"@ab.com", L"@bb.com"});
  for (const wchar_t* e : {L"bob@ab.com", L"13800138000", L"Annab@x.org", L"ab@aa.com", L"x1ab"}) store.Remember(e);
  // History order is newest first: x1ab, ab@aa.com, Annab@x.org, 13800138000, bob@ab.com.
  struct Case {
    const wchar_t* prefix;
    size_t max;
    std::vector<std::wstring> texts;
  } cases[] = {
      // Two letters: mail entries by their name part only, others anywhere.
      {L"ab", 10, {L"x1ab (h)", L"ab@aa.com (h)", L"Annab@x.org (h)", L"ab@ab.com", L"ab@bb.com"}},
      {L" AB ", 10, {L"x1ab (h)", L"ab@aa.com (h)", L"Annab@x.org (h)", L"AB@aa.com", L"AB@ab.com", L"AB@bb.com"}},
      // Three letters reach the domain part too.
      {L"@ab", 10, {L"bob@ab.com (h)", L"@ab.com"}},
      {L"138", 10, {L"13800138000 (h)", L"138", L"138@aa.com", L"138@ab.com", L"138@bb.com"}},
      {L"ann@A", 10, {L"ann@aa.com", L"ann@ab.com"}},
      {L"ann@abx", 10, {}},
      // A completion that is also a history entry is offered once.
      {L"ab@aa.com", 10, {L"ab@aa.com (h)"}},
      {L"", 2, {L"x1ab (h)", L"ab@aa.com (h)"}},
      {L"ab", 2, {L"x1ab (h)", L"ab@aa.com (h)"}},
      {L"zz", 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Texts(store.Suggest(c.prefix, c.max)), c.texts) << win::WideToUtf8(c.prefix);
  }
}

TEST_F(SuggestionsTest, TenMatchingEntriesLeaveNoRoomForCompletions) {
  SuggestionStore store;
  // Twelve entries match k, two more than the list may show, so history alone fills it.
  for (int i = 0; i < 12; ++i) store.Remember(L"k" + std::to_wstring(i) + L"@m.com");
  const auto list = store.Suggest(L"k", kSuggestionsShown);
  ASSERT_EQ(list.size(), 10u);
  for (const Suggestion& s : list) EXPECT_EQ(s.fromHistory, 1);
  EXPECT_EQ(MailDomains().size(), 14u);
}
