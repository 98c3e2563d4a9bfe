// The main window's phone page: its skin, the number texted through "Sms.issue" to the cloud
// service stand-in, the countdown on its button, and the one-click line only with a signed
// phone assistant.
#include "device/mobile_page.h"

#include <gtest/gtest.h>

#include <vector>

#include "command_test_support.h"
#include "dialogs_test_support.h"
#include "phone_assistant_support.h"
#include "suite_roots.h"
#include "ui/skin_manager.h"

namespace {

using device::CCloudMobileDialog;

// The page's skin comes through the process's skin manager.
void LoadPageSkin() {
  dlgtest::UseDefaultSkin();
  static const bool loaded = [] {
    const char* build = std::getenv("SUITE_BINARY_DIR");
    return GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
  }();
  ASSERT_TRUE(loaded);
}

// The page made as the main window makes it: a child of a plain window.
struct PageOnHost {
  explicit PageOnHost(std::vector<int>* stats) : page([stats](int event) { stats->push_back(event); }) {
    static const bool registered = [] {
      WNDCLASSW cls{};
      cls.lpfnWndProc = DefWindowProcW;
      cls.lpszClassName = L"MobilePageTestHost";
      return RegisterClassW(&cls) != 0;
    }();
    (void)registered;
    host = CreateWindowExW(0, L"MobilePageTestHost", L"", WS_POPUP, 0, 0, 916, 562, nullptr, nullptr, nullptr, nullptr);
    made = host != nullptr && page.CreateDialogWindow(host, WS_CHILD) != nullptr;
    if (!made) return;
    SetWindowPos(page.GetHWND(), nullptr, 0, 0, 916, 562, SWP_NOZORDER | SWP_NOACTIVATE);
    // Shown, as the main window shows its page: laid out for the mouse.
    ShowWindow(host, SW_SHOWNOACTIVATE);
    ShowWindow(page.GetHWND(), SW_SHOWNOACTIVATE);
    dlgtest::PumpOnce();
  }
  ~PageOnHost() {
    if (page.GetHWND() != nullptr && IsWindow(page.GetHWND())) DestroyWindow(page.GetHWND());
    if (host != nullptr) DestroyWindow(host);
  }
  std::wstring Text(const wchar_t* name) { return page.GetControlText(name).GetData(); }
  void Click(const wchar_t* name, TNotifyType type = NotifyClick) {
    TNotifyUI msg;
    msg.Type = type;
    msg.pSender = page.FindControl(name);
    ASSERT_NE(msg.pSender, nullptr) << win::WideToUtf8(name);
    if (!uitest::ExpectClickable(page.GetPaintManager(), msg.pSender, "phone page")) return;
    page.Notify(msg);
  }
  HWND host = nullptr;
  CCloudMobileDialog page;
  bool made = false;
};

TEST(CloudMobilePage, TextsTheTypedNumberCountsDownAndShowsTheServicesAnswer) {
  LoadPageSkin();
  SuiteRoots roots;
  phonetest::NameAssistant(nullptr);
  commands_test::SignedInStandIn standIn("63401");
  ASSERT_TRUE(standIn.signedIn);
  std::vector<int> stats;
  PageOnHost on(&stats);
  ASSERT_TRUE(on.made);
  EXPECT_EQ(on.Text(L"BtnSend"), L"免费发送");
  EXPECT_EQ(on.Text(L"LabelDesc"), L"第一次用手机版，即可获得“<b>2.6T</b>”永久免费空间");

  // Enter with nothing typed: the warning, no request, no statistics.
  on.page.OnOK();
  EXPECT_EQ(on.Text(L"LabelTips"), L"<c #EE4C26>手机号不能为空，请输入您的手机号</c>");
  EXPECT_TRUE(on.page.IsControlEnabled(L"BtnSend"));
  EXPECT_TRUE(stats.empty());

  // A number sent: the button counts down with the field closed, the statistics event is
  // recorded and the service's answer shows in green.
  on.page.SetText(L"EditPhone", L"13800138000");
  on.Click(L"BtnSend");
  EXPECT_EQ(on.Text(L"BtnSend"), L"3 秒后重试");
  EXPECT_FALSE(on.page.IsControlEnabled(L"EditPhone"));
  EXPECT_FALSE(on.page.IsControlEnabled(L"BtnSend"));
  EXPECT_EQ(stats, std::vector<int>{CCloudMobileDialog::kSendStat});
  // The seconds are stepped here, one message each, so a slow machine cannot skip one.
  KillTimer(on.page.GetHWND(), device::kSmsCountdownTimer);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return on.Text(L"LabelTips").starts_with(L"<c #61A52F>"); }));
  EXPECT_EQ(on.Text(L"LabelTips"), L"<c #61A52F>短信发送成功，请依照短信安装</c>");
  for (const wchar_t* caption : {L"2 秒后重试", L"1 秒后重试", L"免费发送"}) {
    EXPECT_FALSE(on.page.IsControlEnabled(L"BtnSend"));
    SendMessageW(on.page.GetHWND(), WM_TIMER, device::kSmsCountdownTimer, 0);
    EXPECT_EQ(on.Text(L"BtnSend"), caption);
  }
  EXPECT_TRUE(on.page.IsControlEnabled(L"BtnSend"));
  EXPECT_TRUE(on.page.IsControlEnabled(L"EditPhone"));
  ShowWindow(on.page.GetHWND(), SW_SHOWNOACTIVATE);
  dlgtest::SaveWindowPicture(on.host, "DEVICE_UI_PICTURES", "mobile_page", true);

  // The service refusing: its own text in red, and the button free at once.
  ASSERT_TRUE(standIn.server.SetFault({.method = "Sms.issue", .errnoValue = 31001, .errmsg = "手机号格式不正确"}));
  on.Click(L"BtnSend");
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return on.page.IsControlEnabled(L"BtnSend"); }));
  EXPECT_EQ(on.Text(L"LabelTips"), L"<c #EE4C26>手机号格式不正确</c>");
  EXPECT_EQ(on.Text(L"BtnSend"), L"免费发送");
}

TEST(CloudMobilePage, OneClickInstallOnlyWithASignedAssistant) {
  LoadPageSkin();
  SuiteRoots roots;
  const phonetest::AssistantCopies assistant(roots.Root("SUITE_DATA_HOME") / "Moblet");
  struct Case {
    const char* what;
    const std::wstring* value;
    bool offered;
  } cases[] = {{"no key", nullptr, false},
               {"an unsigned file", &assistant.plain, false},
               {"the signed assistant", &assistant.good, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    phonetest::NameAssistant(c.value);
    std::vector<int> stats;
    PageOnHost on(&stats);
    ASSERT_TRUE(on.made);
    EXPECT_EQ(on.page.IsControlVisible(L"LinkInstall"), c.offered);
    EXPECT_EQ(on.page.IsControlVisible(L"LabelCover"), !c.offered);
    EXPECT_EQ(std::wstring(on.page.Assistant().GetString()), c.offered ? assistant.good : L"");
    if (!c.offered) {
      EXPECT_FALSE(std::filesystem::exists(assistant.Record()));
      continue;
    }
    on.Click(L"LinkInstall", NotifyLink);
    EXPECT_EQ(stats, std::vector<int>{CCloudMobileDialog::kInstallStat});
    ASSERT_TRUE(dlgtest::PumpUntil([&] { return std::filesystem::exists(assistant.Record()); }));
    EXPECT_EQ(phonetest::ReadFile(assistant.Record()), phonetest::ExpectedRecord(assistant.folder));
  }
  phonetest::NameAssistant(nullptr);
}

}  // namespace

namespace {

// The number is typed into the field's own editor, as a user types it: the page reads what was
// typed (the editor of a layered page was a pop-up whose changes never reached the field),
// and Esc in the field leaves the page in place.
TEST(CloudMobilePage, ANumberTypedIntoTheFieldIsWhatThePageReads) {
  LoadPageSkin();
  SuiteRoots roots;  // the page looks for the assistant in the registry: this case's own
  std::vector<int> stats;
  PageOnHost on(&stats);
  ASSERT_TRUE(on.made);
  ShowWindow(on.host, SW_SHOWNORMAL);
  ShowWindow(on.page.GetHWND(), SW_SHOWNA);
  dlgtest::PumpOnce();
  const HWND page = on.page.GetHWND();
  CUIControl* field = on.page.FindControl(L"EditPhone");
  ASSERT_NE(field, nullptr);
  const RECT at = field->GetPos();
  const LPARAM inside = MAKELPARAM((at.left + at.right) / 2, (at.top + at.bottom) / 2);
  SendMessageW(page, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageW(page, WM_LBUTTONUP, 0, inside);
  dlgtest::PumpOnce();
  const HWND editor = GetFocus();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor, page);
  EXPECT_EQ(GetParent(editor), page) << "the editor lies in the page";
  for (wchar_t c : std::wstring(L"13800138000")) SendMessageW(editor, WM_CHAR, c, 0);
  dlgtest::PumpOnce();
  EXPECT_EQ(on.Text(L"EditPhone"), L"13800138000");
  SendMessageW(editor, WM_CHAR, 27, 0);
  SendMessageW(page, WM_KEYDOWN, VK_ESCAPE, 0);
  dlgtest::PumpOnce();
  EXPECT_TRUE(IsWindow(page) && IsWindowVisible(page)) << "Esc leaves the page in place";
  EXPECT_EQ(on.Text(L"EditPhone"), L"13800138000");
}

}  // namespace
