// The data file's readers: UI texts, the slide entries' rules and the system filter.
#include <gtest/gtest.h>

#include <set>

#include "intro/tour_data.h"
#include "intro_fixture.h"

namespace intro {
namespace {

using TourDataFile = test::IntroFolder;

// A system object that confirms the names it was given.
struct FakeSystem {
  // KindTest is called through a plain function pointer and has no fixture to look in, so the
  // names live in one static set shared by every FakeSystem. A test has to assign the set before
  // it relies on an answer.
  static std::set<std::wstring>& Confirmed() {
    static std::set<std::wstring> names;
    return names;
  }
  static int KindTest(SuiteObject*, const wchar_t* name, int length) {
    // The name is taken by its length, not up to a terminator, and compared exactly, including
    // case.
    return Confirmed().count(std::wstring(name, length)) ? 1 : 0;
  }
  // The object refers to this table, so the slot filled in the constructor body is seen through
  // it. The other slots stay null, and a call through one of them would crash. A copied FakeSystem
  // would still refer to the table of its source.
  void* operations[19] = {};
  SuiteObject object{operations};
  FakeSystem() { operations[kSuiteKindTest] = reinterpret_cast<void*>(&KindTest); }
};

TEST_F(TourDataFile, TextsNeedUsedAndAllThreeAttributes) {
  test::WriteUtf16(dir_ / "d.xml",
                   L"<FunPre><UIConfig><Text>"
                   L"<TextItem Used=\"0\" Name=\"Off\" Type=\"string\" Value=\"x\"/>"
                   L"<TextItem Name=\"NoUsed\" Type=\"string\" Value=\"x\"/>"
                   L"<TextItem Used=\"1\" Name=\"NoType\" Value=\"x\"/>"
                   L"<TextItem Used=\"1\" Name=\" Twice \" Type=\"string\" Value=\" first\\nline \"/>"
                   L"<TextItem Used=\"0x1\" Name=\"twice\" Type=\"string\" Value=\"second\"/>"
                   L"</Text></UIConfig></FunPre>");
  UIConfigTables ui;
  ASSERT_TRUE(ui.Load(Path("d.xml"), L"FunPre"));
  std::wstring text = L"unchanged";
  for (const wchar_t* name : {L"Off", L"NoUsed", L"NoType"}) {
    EXPECT_FALSE(ui.GetText(name, &text)) << win::WideToUtf8(name);
    // A failed lookup must leave the caller's text alone, so that a default put there beforehand
    // survives.
    EXPECT_EQ(text, L"unchanged");
  }
  // Names are trimmed and compared without case, so both " Twice " and "twice" answer to this one,
  // and the first in the file wins. Its value is trimmed too, and the two characters \n in the
  // file become a line break.
  ASSERT_TRUE(ui.GetText(L"TWICE", &text));
  EXPECT_EQ(text, L"first\nline");
  // Loaded once: a later load does not read again.
  std::filesystem::remove(dir_ / "d.xml");
  EXPECT_TRUE(ui.Load(Path("d.xml"), L"FunPre"));
  // A fresh object fails on the deleted file, which shows that the success above came from what
  // was already in memory.
  UIConfigTables missing;
  EXPECT_FALSE(missing.Load(Path("d.xml"), L"FunPre"));
}

TEST_F(TourDataFile, EntryAttributesFollowTheirRules) {
  test::WriteUtf16(dir_ / "d.xml",
                   L"<FunPre><PreFunList>"
                   L"<PreFunInfo Show=\"1\" id=\"7\" ButtonPicCount=\" \" ButtonRect=\"1,2,3\" PrePicture=\" a.png \""
                   L" EntryText=\" tab\\ntext \" NotifyWinMsg=\"-5\" IconPath=\"i\\n.png\"/>"
                   L"<PreFunInfo Show=\"2\" ButtonPicCount=\"4x\" ButtonRect=\" 10, 20,, 30 ,40 \" EntryType=\"2\""
                   L" NotifyWinMsg=\"0x500\" NotifyMsgWParam=\"-1\" NotifyMsgLParam=\"9\" NotifyWinClassName=\" C \">"
                   L"<ChildPreFunInfo Show=\"1\" id=\"71\" ButtonPicPath=\"c.png\"><ChildPreFunInfo Show=\"1\" id=\"72\"/>"
                   L"</ChildPreFunInfo><ChildPreFunInfo Show=\"0\" id=\"73\"/></PreFunInfo>"
                   L"<PreFunInfo Show=\"0\" id=\"8\"/><PreFunInfo id=\"9\"/>"
                   L"</PreFunList></FunPre>");
  CModuleFunPre slides;
  slides.SetSystemObject(nullptr);
  ASSERT_EQ(slides.Load(Path("d.xml").c_str(), 0), S_OK);
  int count = 0;
  slides.GetCount(&count);
  // Of the four top entries, Show="1" and Show="2" stay, while Show="0" and the entry without Show
  // are dropped.
  ASSERT_EQ(count, 2);
  PreFunInfo a, b;
  ASSERT_EQ(slides.GetItem(0, &a), S_OK);
  EXPECT_EQ(a.id, 7);
  // A blank count falls back to 3, while "4x" in the second entry gives 4 from its leading digits.
  EXPECT_EQ(a.buttonPicCount, 3);
  EXPECT_EQ(a.buttonRect.right, 0);  // three numbers: no rectangle
  EXPECT_EQ(a.prePicture, L"a.png");
  EXPECT_EQ(a.entryText, L" tab\ntext ");  // not trimmed
  EXPECT_EQ(a.iconPath, L"i\n.png");
  EXPECT_EQ(a.entryType, kNoEntry);
  // A negative message number becomes 0, but the message's parameters keep their sign, as the -1
  // below shows.
  EXPECT_EQ(a.notifyWinMsg, 0);
  ASSERT_EQ(slides.GetItem(1, &b), S_OK);
  EXPECT_EQ(b.buttonPicCount, 4);
  // Blanks around the numbers and the empty field between the two commas are skipped, so " 10,
  // 20,, 30 ,40 " still yields four numbers.
  EXPECT_EQ(b.buttonRect.left, 10);
  EXPECT_EQ(b.buttonRect.top, 20);
  EXPECT_EQ(b.buttonRect.right, 30);
  EXPECT_EQ(b.buttonRect.bottom, 40);
  EXPECT_EQ(b.notifyWinMsg, 0x500);
  EXPECT_EQ(b.notifyMsgWParam, -1);
  EXPECT_EQ(b.notifyWinClassName, L"C");
  // The rules for Show hold at each level: child 73 is dropped, and 72 stays nested under 71
  // instead of joining it in this list.
  ASSERT_EQ(b.children.size(), 1u);
  EXPECT_EQ(b.children[0].id, 71);
  ASSERT_EQ(b.children[0].children.size(), 1u);
  EXPECT_EQ(b.children[0].children[0].id, 72);

  PreFunInfo untouched;
  untouched.id = 1234;
  // The count is one past the last index. Like -1, it fails without touching the output, so the id
  // 1234 survives both calls.
  EXPECT_EQ(slides.GetItem(count, &untouched), E_FAIL);
  EXPECT_EQ(slides.GetItem(-1, &untouched), E_FAIL);
  EXPECT_EQ(untouched.id, 1234);
  EXPECT_EQ(slides.GetItemById(7, &untouched), S_OK);
  EXPECT_EQ(untouched.prePicture, L"a.png");
  // Entry 8 is in the file but hidden, so it cannot be found by its id either.
  EXPECT_EQ(slides.GetItemById(8, &untouched), E_FAIL);
  EXPECT_EQ(slides.Load(nullptr, 0), S_OK);  // already loaded
  slides.Clear();
  // Clear forgets that a file was loaded, so the null path that was accepted just before now
  // fails.
  EXPECT_EQ(slides.Load(nullptr, 0), E_FAIL);
  EXPECT_EQ(slides.Load(Path("missing.xml").c_str(), 0), E_FAIL);
}

TEST_F(TourDataFile, TruncatedOrBrokenFilesGiveWhatCameBeforeTheDamage) {
  const std::wstring whole = L"<FunPre><PreFunList><PreFunInfo Show=\"1\" id=\"1\"/><PreFunInfo Show=\"1\" id=\"2\" Entry";
  struct Case {
    std::wstring text;
    int count;
  } cases[] = {
      {whole, 1},                                  // the second tag never closes
      {L"<FunPre><PreFunList><PreFunInfo Show=\"1", 0},  // an unterminated quotation mark
      {L"<FunPre><UIConfig/><PreFunList><PreFunInfo/>", 0},
      {L"<<<>>>\"\"<", 0},
  };
  for (const auto& c : cases) {
    test::WriteUtf16(dir_ / "d.xml", c.text);
    CModuleFunPre slides;
    slides.SetSystemObject(nullptr);
    slides.Load(Path("d.xml").c_str(), 0);
    // Starting at -1 tells a count of 0 that was written from one that was never set.
    int count = -1;
    slides.GetCount(&count);
    EXPECT_EQ(count, c.count) << win::WideToUtf8(c.text);
  }
}

TEST(ExcludeSystem, GroupsNeedTheirSemicolonAndAllTheirNames) {
  FakeSystem system;
  auto& confirmed = FakeSystem::Confirmed();
  struct Case {
    std::set<std::wstring> names;
    const wchar_t* value;
    bool dropped;
  } cases[] = {
      {{L"Windows7"}, L"Windows7", false},
      {{L"Windows7"}, L"Windows7;", true},
      {{L"Windows7"}, L" Windows7 ; ", true},
      {{L"WindowXP"}, L"WindowXP+Win64;Windows7;", false},
      {{L"WindowXP", L"Win64"}, L"WindowXP + Win64;Windows7;", true},
      {{L"Windows7"}, L"WindowXP+Win64;Windows7;", true},
      {{L"Windows7"}, L";;", false},
      {{L"Windows7"}, L"", false},
  };
  for (const auto& c : cases) {
    // This is a reference to the static set, so assigning it changes what KindTest answers in this
    // round.
    confirmed = c.names;
    // A semicolon ends a group, and a group counts only if every name joined by + is confirmed;
    // one such group is enough. With only WindowXP confirmed, "WindowXP+Win64;Windows7;" matches
    // neither group; with only Windows7 it matches the second. Empty groups match nothing.
    EXPECT_EQ(MatchesExcludedSystem(c.value, &system.object), c.dropped) << win::WideToUtf8(c.value);
  }
  // Without the suite's library nothing is dropped.
  EXPECT_FALSE(MatchesExcludedSystem(L"Windows7;", nullptr));
  SetSuiteLibraryFolder(L"/nonexistent-folder");
  EXPECT_EQ(GetSuiteCommonInstance(), nullptr);
  // The folder is set for the whole process, so it is put back for the tests that run after this
  // one.
  SetSuiteLibraryFolder(L"");
}

TEST_F(TourDataFile, ExcludedSlidesAreDroppedWithTheirChildren) {
  test::WriteUtf16(dir_ / "d.xml",
                   L"<FunPre><PreFunList>"
                   L"<PreFunInfo Show=\"1\" id=\"1\" ExcludeSystem=\"Win64;\"><ChildPreFunInfo Show=\"1\"/></PreFunInfo>"
                   L"<PreFunInfo Show=\"1\" id=\"2\" ExcludeSystem=\"Win64\"/>"
                   L"</PreFunList></FunPre>");
  // Declared before the slides, which are handed a pointer to its object, so it is destroyed after
  // them.
  FakeSystem system;
  FakeSystem::Confirmed() = {L"Win64"};
  CModuleFunPre slides;
  slides.SetSystemObject(&system.object);
  ASSERT_EQ(slides.Load(Path("d.xml").c_str(), 0), S_OK);
  PreFunInfo only;
  // Entry 2 moves up to index 0 once entry 1 is gone. It stays although Win64 is confirmed,
  // because its value lacks the closing semicolon.
  ASSERT_EQ(slides.GetItem(0, &only), S_OK);
  EXPECT_EQ(only.id, 2);
  int count = 0;
  slides.GetCount(&count);
  EXPECT_EQ(count, 1);
}

// This reads the built file, so SUITE_BINARY_DIR has to be set in the environment.
TEST(ShippedDataFile, HoldsFourSlidesAndTheRunState) {
  UIConfigTables ui;
  ASSERT_TRUE(ui.Load(test::ShippedData().wstring(), L"FunPre"));
  std::wstring state, caption;
  EXPECT_TRUE(ui.GetText(L"FunPreRunState", &state));
  EXPECT_FALSE(state.empty());
  ui.GetCaption(&caption);
  EXPECT_FALSE(caption.empty());
  CModuleFunPre slides;
  slides.SetSystemObject(nullptr);
  ASSERT_EQ(slides.Load(test::ShippedData().wstring().c_str(), 0), S_OK);
  int count = 0;
  slides.GetCount(&count);
  ASSERT_EQ(count, 4);
  for (int i = 0; i < count; ++i) {
    PreFunInfo e;
    // The result is not checked, but a failed call leaves the fresh entry empty and the checks
    // below then fail.
    slides.GetItem(i, &e);
    EXPECT_FALSE(e.prePicture.empty());
    EXPECT_FALSE(e.entryText.empty());
    // A rectangle that could not be read has a right edge of 0 and would not pass.
    EXPECT_GT(e.buttonRect.right, e.buttonRect.left);
  }
}

}  // namespace
}  // namespace intro
