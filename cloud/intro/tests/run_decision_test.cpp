// The run decision: switches, the stored tour state, forced runs and the single instance.
#include <gtest/gtest.h>

#include "intro/tour_app.h"
#include "intro_fixture.h"
#include "win/error.h"
#include "win/registry.h"

namespace intro {
namespace {

// Each test writes a small data file, loads its texts into an app object with LoadTexts and passes
// an argument list to DecideToRun. The outcome is read from the return value, the tour state
// stored under the current user, the preview flag under the local machine and the mutex. An app
// that decided to run keeps the mutex until Term, so a test that goes on to another app has to
// call Term first.
class TourRunDecision : public test::IntroFolder {
 protected:
  void SetUp() override {
    IntroFolder::SetUp();
    WriteData(L"Tour-2", L"false");
  }
  void WriteData(const std::wstring& state, const std::wstring& force) {
    test::WriteUtf16(dir_ / "skyintro.xml",
                     L"<FunPre><UIConfig><Text>"
                     L"<TextItem Used=\"1\" Name=\"FunPreRunState\" Type=\"string\" Value=\"" + state + L"\"/>"
                     L"<TextItem Used=\"1\" Name=\"FunPreForceRun\" Type=\"string\" Value=\"" + force + L"\"/>"
                     L"</Text></UIConfig></FunPre>");
  }
  void LoadTexts(CVexaFunPreApp& app) { ASSERT_TRUE(app.UiTexts().Load(DataFilePath(), L"FunPre")); }
  static void Store(const std::wstring& state) {
    // The size is in bytes and counts the terminator: "Tour-2" is 7 characters. An empty state is
    // therefore still written as a value, which the cases keep apart from a missing one.
    SHSetValueW(HKEY_CURRENT_USER, kStateKey, kStateValue, REG_SZ, state.c_str(),
                static_cast<DWORD>((state.size() + 1) * sizeof(wchar_t)));
  }
  static std::wstring Stored() {
    wchar_t buffer[1024] = {};
    DWORD type = 0, size = sizeof(buffer);
    if (SHGetValueW(HKEY_CURRENT_USER, kStateKey, kStateValue, &type, buffer, &size) != ERROR_SUCCESS)
      return L"<none>";
    return buffer;
  }
  static void SetPreviewFlag() {
    const DWORD one = 1;
    SHSetValueW(HKEY_LOCAL_MACHINE, kPreviewKey, kPreviewValue, REG_DWORD, &one, sizeof(one));
  }
  static bool PreviewFlag() {
    DWORD value = 0, type = 0, size = sizeof(value);
    return SHGetValueW(HKEY_LOCAL_MACHINE, kPreviewKey, kPreviewValue, &type, &value, &size) == ERROR_SUCCESS &&
           value == 1;
  }
};

TEST_F(TourRunDecision, NoArgumentsShowTheTourWithoutStoringTheState) {
  CVexaFunPreApp app;
  LoadTexts(app);
  Store(L"Tour-2");
  SetPreviewFlag();
  // The stored state equals the file's, which would hide the tour for an argument such as
  // /autostart; an empty argument list ignores that.
  EXPECT_TRUE(app.DecideToRun({}));
  EXPECT_EQ(Stored(), L"Tour-2");
  EXPECT_FALSE(PreviewFlag());
  EXPECT_TRUE(app.HoldsMutex());
  app.Term();
  CVexaFunPreApp forced;
  LoadTexts(forced);
  Store(L"Tour-2");
  EXPECT_TRUE(forced.DecideToRun({L"/forcerun"}));
}

TEST_F(TourRunDecision, PreviewSwitchOnlyRecordsTheFlag) {
  CVexaFunPreApp app;
  LoadTexts(app);
  // The preview switch wins although /ForceRun comes first, and its case does not matter. No mutex
  // is taken and no state stored.
  EXPECT_FALSE(app.DecideToRun({L"/ForceRun", L"/VEXAPREVIEW"}));
  EXPECT_TRUE(PreviewFlag());
  EXPECT_FALSE(app.HoldsMutex());
  EXPECT_EQ(Stored(), L"<none>");
}

TEST_F(TourRunDecision, OtherArgumentsShowTheTourOncePerState) {
  struct Case {
    const wchar_t* state;
    const wchar_t* force;
    const wchar_t* stored;  // null: no stored value
    bool shown;
  } cases[] = {
      {L"Tour-2", L"false", L"Tour-1", true},
      {L"Tour-2", L"false", L"tour-2", false},
      {L"Tour-2", L" TRUE ", L"Tour-2", true},
      {L"Tour-2", L"false", nullptr, true},
      {L"", L"false", nullptr, false},
      {L"Tour-2", L"false", L"", true},
  };
  for (const auto& c : cases) {
    WriteData(c.state, c.force);
    // The previous round may have stored a state, so the null case needs the value deleted.
    SHDeleteValueW(HKEY_CURRENT_USER, kStateKey, kStateValue);
    if (c.stored) Store(c.stored);
    SetPreviewFlag();
    CVexaFunPreApp app;
    LoadTexts(app);
    const std::wstring before = Stored();
    EXPECT_EQ(app.DecideToRun({L"/autostart"}), c.shown) << win::WideToUtf8(c.state) << " " << win::WideToUtf8(c.force);
    // A shown tour stores the file's state and clears the flag; a hidden one leaves both as they
    // were. In the second case "tour-2" matches "Tour-2" without regard to case and stays in lower
    // case.
    EXPECT_EQ(Stored(), c.shown ? std::wstring(c.state) : before);
    EXPECT_EQ(PreviewFlag(), !c.shown);
    app.Term();
  }
}

TEST_F(TourRunDecision, AStoredStateOf259CharactersIsNotReadAndHidesTheTour) {
  // With its terminator, a state of 259 characters takes 260. At 258 it is read, differs from
  // "Tour-2" and shows the tour.
  for (const auto& [length, shown] : std::vector<std::pair<size_t, bool>>{{258, true}, {259, false}, {400, false}}) {
    Store(std::wstring(length, L's'));
    CVexaFunPreApp app;
    LoadTexts(app);
    EXPECT_EQ(app.DecideToRun({L"/other"}), shown) << length;
    app.Term();
  }
}

TEST_F(TourRunDecision, ASecondInstanceDoesNotShowTheTour) {
  CVexaFunPreApp first, second;
  LoadTexts(first);
  LoadTexts(second);
  ASSERT_TRUE(first.DecideToRun({}));
  EXPECT_FALSE(second.DecideToRun({}));
  first.Term();
  second.Term();
  CVexaFunPreApp third;
  // No texts are loaded here: an empty argument list needs only the free mutex.
  EXPECT_TRUE(third.DecideToRun({}));
}

TEST_F(TourRunDecision, WithoutADataFileNothingRunsAndNothingIsWritten) {
  std::filesystem::remove(dir_ / "skyintro.xml");
  SetPreviewFlag();
  CVexaFunPreApp app;
  EXPECT_EQ(app.Run({L"/ForceRun"}), 0);
  EXPECT_FALSE(app.HoldsMutex());
  EXPECT_TRUE(PreviewFlag());
  EXPECT_EQ(Stored(), L"<none>");
}

}  // namespace
}  // namespace intro
