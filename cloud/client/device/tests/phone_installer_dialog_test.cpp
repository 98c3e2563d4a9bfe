// The phone app installer dialog over the cloud service stand-in: the number typed in the
// dialog is texted through "Sms.issue" and the result shows in the dialog.
#include "device/phone_installer_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "dialogs_test_support.h"
#include "phone_assistant_support.h"
#include "suite_roots.h"
#include "win/error.h"
#include "win/registry.h"

namespace {

using device::CPhoneInstallerDlg;

std::wstring TextOf(CPhoneInstallerDlg& dlg, int id) {
  CUIControl* control = dlg.GetControl(id);
  return control != nullptr ? std::wstring(control->GetText().GetData()) : L"<none>";
}

TEST(PhoneInstallerDlg, SendsTheTypedNumberAndShowsEachResult) {
  dlgtest::UseDefaultSkin();
  SuiteRoots roots;
  commands_test::SignedInStandIn standIn("63301");
  ASSERT_TRUE(standIn.signedIn);
  CPhoneInstallerDlg dlg;
  ASSERT_TRUE(dlg.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 650, 420));
  dlgtest::Show(dlg);
  wchar_t title[64]{};
  GetWindowTextW(dlg.GetHWND(), title, 64);
  EXPECT_STREQ(title, CPhoneInstallerDlg::kWindowText);
  // The skin has no picture of the send button, so the button keeps its caption when idle.
  const std::wstring idle = TextOf(dlg, CPhoneInstallerDlg::kSend);
  EXPECT_EQ(idle, L"免费发送");

  // Enter with nothing typed warns and sends nothing.
  dlg.OnOK();
  EXPECT_EQ(TextOf(dlg, CPhoneInstallerDlg::kResult), L"<c #EE4C26>手机号不能为空，请输入您的手机号</c>");

  // A number typed and sent: the button counts down and the service's answer shows.
  dlg.GetControl(CPhoneInstallerDlg::kPhone)->SetText(L"13800138000");
  dlgtest::Click(dlg, CPhoneInstallerDlg::kSend);
  EXPECT_EQ(TextOf(dlg, CPhoneInstallerDlg::kSend), L"3 秒后重试");
  EXPECT_FALSE(dlg.GetControl(CPhoneInstallerDlg::kPhone)->IsEnabled());
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return !TextOf(dlg, CPhoneInstallerDlg::kResult).starts_with(L"<c #EE"); }));
  EXPECT_EQ(TextOf(dlg, CPhoneInstallerDlg::kResult), L"<c #61A52F>短信发送成功，请依照短信安装</c>");
  // The countdown ends with the idle caption and the field open again.
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg.GetControl(CPhoneInstallerDlg::kSend)->IsEnabled(); },
                                 std::chrono::seconds(10)));
  EXPECT_EQ(TextOf(dlg, CPhoneInstallerDlg::kSend), idle);
  dlgtest::SaveWindowPicture(dlg.GetHWND(), "DEVICE_UI_PICTURES", "phone_installer", true);

  // The service refusing the number: its text in red, and the button free at once.
  ASSERT_TRUE(standIn.server.SetFault({.method = "Sms.issue", .errnoValue = 31001, .errmsg = "手机号格式不正确"}));
  dlgtest::Click(dlg, CPhoneInstallerDlg::kSend);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg.GetControl(CPhoneInstallerDlg::kSend)->IsEnabled(); }));
  EXPECT_EQ(TextOf(dlg, CPhoneInstallerDlg::kResult), L"<c #EE4C26>手机号格式不正确</c>");

  CPhoneInstallerDlg::CloseInstallerWindow();
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg.GetHWND()));
}

}  // namespace

namespace {

// The assistant's starts, as the dialog asks for them ("command line | folder").
std::vector<std::wstring> g_assistantStarts;
void KeepAssistantStart(const std::wstring& commandLine, const std::wstring& folder) {
  g_assistantStarts.push_back(commandLine + L" | " + folder);
}

LRESULT HitTestAt(CPhoneInstallerDlg& dlg, int id) {
  const RECT r = dlgtest::PosOf(dlg, id);
  POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(dlg.GetHWND(), &pt);
  return SendMessageW(dlg.GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
}

TEST(PhoneAssistant, OnlyASignedAssistantNamedInTheRegistryIsOfferedAndStartedWithTheLink) {
  dlgtest::UseDefaultSkin();
  SuiteRoots roots;
  const phonetest::AssistantCopies assistant(roots.Root("SUITE_DATA_HOME") / "Moblet");
  const std::wstring& missing = assistant.missing;
  const std::wstring& plain = assistant.plain;
  const std::wstring& good = assistant.good;
  struct Case {
    const wchar_t* what;
    const std::wstring* value;
    bool found;
  } cases[] = {{L"no key", nullptr, false}, {L"a missing file", &missing, false}, {L"an unsigned file", &plain, false},
               {L"the signed assistant", &good, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(win::WideToUtf8(c.what));
    phonetest::NameAssistant(c.value);
    CString path = L"left over";
    EXPECT_EQ(device::FindPhoneAssistant(path), c.found);
    EXPECT_EQ(std::wstring(path.GetString()), c.found ? good : L"");

    CPhoneInstallerDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 650, 420));
  dlgtest::Show(dlg);
    EXPECT_EQ(TextOf(dlg, CPhoneInstallerDlg::kAssistant),
              c.found ? L"<b>使用Vexa手机助手</b>（限Android安卓手机）   <c #000fff><a>一键安装</a></c>"
                      : L"<b>在手机浏览器中访问 m.vexa.example 下载安装</b>");
    // The link takes the click; plain labels drag the dialog.
    EXPECT_EQ(HitTestAt(dlg, CPhoneInstallerDlg::kAssistant), c.found ? HTCLIENT : HTCAPTION);
    EXPECT_EQ(HitTestAt(dlg, CPhoneInstallerDlg::kLimits), HTCAPTION);
    EXPECT_EQ(HitTestAt(dlg, CPhoneInstallerDlg::kSend), HTCLIENT);
    EXPECT_EQ(HitTestAt(dlg, CPhoneInstallerDlg::kPhone), HTCLIENT);
    if (c.found) dlgtest::SaveWindowPicture(dlg.GetHWND(), "DEVICE_UI_PICTURES", "phone_installer_assistant", true);

    TNotifyUI link;
    link.Type = NotifyLink;
    link.pSender = dlg.GetControl(CPhoneInstallerDlg::kAssistant);
    g_assistantStarts.clear();
    device::SetPhoneAssistantStartWatch(&KeepAssistantStart);
    dlg.Notify(link);
    device::SetPhoneAssistantStartWatch(nullptr);
    const auto record = assistant.Record();
    if (c.found) {
      const std::wstring folder = good.substr(0, good.rfind(L'/'));
      EXPECT_EQ(g_assistantStarts,
                std::vector<std::wstring>{L"\"" + good + L"\" -e " + device::PhoneAssistantLink().GetString() + L" | " + folder});
      ASSERT_TRUE(dlgtest::PumpUntil([&] { return std::filesystem::exists(record); }));
      EXPECT_EQ(phonetest::ReadFile(record), phonetest::ExpectedRecord(assistant.folder));
    } else {
      // The link's notice is handled: a start would have been asked for by now.
      EXPECT_TRUE(g_assistantStarts.empty());
      EXPECT_FALSE(std::filesystem::exists(record));
    }
    dlg.Close();
    dlgtest::PumpUntilGone(dlg.GetHWND());
  }
  // Started by hand, a path without a folder part or an unsigned file starts nothing.
  g_assistantStarts.clear();
  device::SetPhoneAssistantStartWatch(&KeepAssistantStart);
  EXPECT_FALSE(device::InstallViaPhoneAssistant(L"Moblet"));
  EXPECT_FALSE(device::InstallViaPhoneAssistant(plain.c_str()));
  EXPECT_FALSE(device::InstallViaPhoneAssistant(L""));
  device::SetPhoneAssistantStartWatch(nullptr);
  EXPECT_TRUE(g_assistantStarts.empty());
}

}  // namespace
