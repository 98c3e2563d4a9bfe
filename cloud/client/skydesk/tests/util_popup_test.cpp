// The suite's pop-up settings: the request record's bytes, the answers without the suite,
// with a utility library that fails its check, and with a pop-up object that allows,
// refuses or is busy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "binding_support.h"
#include "fake_popup.h"
#include "skydesk/util_popup.h"
#include "win/registry.h"
#include "win/text.h"

namespace desk {
namespace {

using namespace popup_test;

TEST(PopupRecords, TheRequestAndAnswerHoldTheirFieldsAtTheirOffsets) {
  const PopupRequest request = MakePopupRequest(L"3.1.0.1042");
  unsigned char bytes[218];
  std::memcpy(bytes, &request, sizeof bytes);
  EXPECT_EQ(U32At(bytes, 0), 218u);
  EXPECT_EQ(TextAt(bytes, 4, 33), u"Vexapellor");
  EXPECT_EQ(TextAt(bytes, 70, 33), u"pellor");
  EXPECT_EQ(TextAt(bytes, 136, 33), u"3.1.0.1042");
  EXPECT_EQ(U32At(bytes, 202), 24u);
  EXPECT_EQ(U32At(bytes, 206), 0u);
  EXPECT_EQ(U32At(bytes, 210), 4u);
  EXPECT_EQ(U32At(bytes, 214), 15000u);

  // A version longer than its field is cut and keeps its NUL; the next field is untouched.
  const PopupRequest longer = MakePopupRequest(std::wstring(40, L'9'));
  std::memcpy(bytes, &longer, sizeof bytes);
  EXPECT_EQ(TextAt(bytes, 136, 33), std::u16string(32, u'9'));
  EXPECT_EQ(bytes[136 + 64] | bytes[136 + 65], 0);
  EXPECT_EQ(U32At(bytes, 202), 24u);

  const PopupAnswer answer = MakePopupAnswer();
  unsigned char words[20];
  std::memcpy(words, &answer, sizeof words);
  for (size_t at = 0; at < 20; at += 4) EXPECT_EQ(U32At(words, at), at == 4 ? 1u : 0u) << at;
}

TEST(UtilPopup, AsksTheSuitesObjectAndAllowsOnlyWhatItAllows) {
  const struct {
    HRESULT enableResult;
    uint32_t enableFlag;
    HRESULT existResult;
    bool allowed;
    std::vector<int> calls;
  } cases[] = {{S_OK, 1, 1, true, {8, 9}},
               {S_OK, 1, 0, false, {8, 9}},         // one of the family is on screen
               {S_OK, 1, S_FALSE + 1, false, {8, 9}},
               {S_OK, 0, 1, false, {8}},            // switched off by the suite's server
               {E_FAIL, 1, 1, false, {8}},
               {1, 1, 1, false, {8}}};              // any result but 0 refuses
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.enableResult << "/" << c.enableFlag << "/" << c.existResult);
    FakePopup fake;
    fake.enableResult = c.enableResult;
    fake.enableFlag = c.enableFlag;
    fake.existResult = c.existResult;
    std::vector<std::wstring> lines;
    CUtilPopup popup([&](const std::wstring& line) { lines.push_back(line); });
    popup.SetupWith(&fake);
    EXPECT_EQ(popup.IsEnabledFromServer(), c.allowed);
    EXPECT_EQ(fake.calls, c.calls);
    EXPECT_EQ(fake.presetFlag, 1u);
    ASSERT_EQ(fake.request.size(), 218u);
    EXPECT_EQ(TextAt(fake.request.data(), 4, 33), u"Vexapellor");
    EXPECT_EQ(lines.size(), c.calls.size()) << "one log line per call";
  }
}

TEST(UtilPopup, TheShownFlagIsTheSuitesAnswerAndTheObjectGoesBackOnce) {
  FakePopup fake;
  fake.setResult = 5;
  CUtilPopup popup;
  popup.SetupWith(&fake);
  EXPECT_EQ(popup.SetPopupExistFlag(), 5);
  popup.ClearPopupExistFlag();
  EXPECT_EQ(fake.calls, (std::vector<int>{10, 11}));
  popup.Release();
  popup.Release();
  EXPECT_EQ(fake.released, 1);
  // Without its object every pop-up may go up, as without the suite.
  EXPECT_TRUE(popup.IsEnabledFromServer());
  EXPECT_EQ(popup.SetPopupExistFlag(), S_OK);
  EXPECT_EQ(fake.calls.size(), 2u);
}

class UtilPopupSuite : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SUITE_CONFIG_HOME", win::WideToUtf8(temp.Path("config")).c_str(), 1); }
  testing::TempFolder temp;
};

TEST_F(UtilPopupSuite, WithoutTheSuiteOrWithAnUnsignedLibraryEveryPopupIsAllowed) {
  std::vector<std::wstring> lines;
  {
    CUtilPopup popup([&](const std::wstring& line) { lines.push_back(line); });
    EXPECT_TRUE(popup.IsEnabledFromServer());
    EXPECT_EQ(popup.SetPopupExistFlag(), S_OK);
    EXPECT_FALSE(popup.IsLoaded());
  }
  EXPECT_TRUE(lines.empty());

  // The suite is there, its utility library is not signed: it is not loaded.
  const std::wstring program = temp.Path("suite/Gardel.exe");
  testing::WriteFile(program, "suite");
  testing::WriteFile(temp.Path("suite/VexaUtil.so"), std::string(4096, 'x'));
  const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Gardel.exe";
  ASSERT_EQ(SHSetValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, program.c_str(),
                        static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t))),
            0);
  EXPECT_EQ(SuiteProgramPath(), program);
  CUtilPopup popup([&](const std::wstring& line) { lines.push_back(line); });
  EXPECT_TRUE(popup.IsEnabledFromServer());
  EXPECT_FALSE(popup.IsLoaded());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(L"failed"), std::wstring::npos) << win::WideToUtf8(lines[0]);
}

}  // namespace
}  // namespace desk
