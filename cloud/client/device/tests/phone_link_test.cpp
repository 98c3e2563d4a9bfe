// The phone pages' SMS line against the cloud service stand-in: the request travels as an
// API command over the HTTP library and its reply comes back to the form's window.
#include "device/phone_link.h"

#include <gtest/gtest.h>

#include "command_test_support.h"
#include "suite_roots.h"

namespace {

using device::CPhoneSmsForm;
using device::kInstallSmsReply;

const CString kFailed = L"<c #EE4C26>短信发送失败，请您稍后重试</c>";
const CString kWarningIcon = L"PhoneInstaller\\MsgIcon\\msg_icon_warning.png";

// Sends `phone` and reads the reply that reaches the form's window.
void SendAndRead(commands_test::MessageWindow& window, CPhoneSmsForm& form, const CString& phone) {
  form.SetPhone(phone);
  ASSERT_TRUE(form.SendSms());
  EXPECT_FALSE(form.View().enabled);
  MSG reply{};
  ASSERT_TRUE(window.WaitFor(kInstallSmsReply, &reply)) << "no reply";
  form.OnSmsReply();
}

TEST(PhoneSmsForm, ValidNumberReachesTheServiceAndCountsDown) {
  SuiteRoots roots;
  commands_test::SignedInStandIn standIn("63201");
  ASSERT_TRUE(standIn.signedIn);
  commands_test::MessageWindow window;
  CPhoneSmsForm form(window.hwnd, L"免费发送");

  SendAndRead(window, form, L"138 0013-8000");
  EXPECT_EQ(form.View().phone, L"13800138000");
  EXPECT_TRUE(form.View().ok);
  EXPECT_EQ(form.View().resultText, L"<c #61A52F>短信发送成功，请依照短信安装</c>");
  EXPECT_EQ(form.View().resultIcon, L"PhoneInstaller\\MsgIcon\\msg_icon_check.png");
  // The countdown keeps running after success: 3 was shown at the send, then 2, 1, idle.
  EXPECT_EQ(form.View().buttonText, L"3 秒后重试");
  EXPECT_FALSE(form.View().enabled);
  for (const wchar_t* caption : {L"2 秒后重试", L"1 秒后重试"}) {
    form.OnCountdownTimer();
    EXPECT_EQ(form.View().buttonText, caption);
    EXPECT_FALSE(form.View().enabled);
  }
  form.OnCountdownTimer();
  EXPECT_EQ(form.View().buttonText, L"免费发送");
  EXPECT_TRUE(form.View().enabled);
}

TEST(PhoneSmsForm, EmptyNumberWarnsAndSendsNothing) {
  commands_test::MessageWindow window;
  CPhoneSmsForm form(window.hwnd, L"");
  for (const wchar_t* typed : {L"", L"abc-", L"  "}) {
    form.SetPhone(typed);
    EXPECT_FALSE(form.SendSms()) << typed;
    EXPECT_EQ(form.View().resultText, L"<c #EE4C26>手机号不能为空，请输入您的手机号</c>");
    EXPECT_EQ(form.View().resultIcon, kWarningIcon);
    EXPECT_TRUE(form.View().enabled);
    EXPECT_FALSE(window.WaitFor(kInstallSmsReply, nullptr, 1));
  }
}

TEST(PhoneSmsForm, RefusalsBrokenRepliesAndFailuresShowTheFailureAndReenable) {
  SuiteRoots roots;
  commands_test::SignedInStandIn standIn("63202");
  ASSERT_TRUE(standIn.signedIn);
  commands_test::MessageWindow window;
  struct Case {
    const char* name;
    cloudservice::testing::FaultSpec fault;
    CString shown;
  };
  const Case cases[] = {
      {"bad number refused", {.method = "Sms.issue", .errnoValue = 31001, .errmsg = "  手机号格式不正确 "},
       L"<c #EE4C26>手机号格式不正确</c>"},
      {"refused without a text", {.method = "Sms.issue", .errnoValue = 31001}, kFailed},
      {"truncated reply", {.method = "Sms.issue", .truncate = true}, kFailed},
      {"bare status", {.method = "Sms.issue", .httpStatus = 503}, kFailed},
      // A dropped connection is tried again on the retry addresses; every try fails here.
      {"connection dropped", {.method = "Sms.issue", .count = 5, .drop = true}, kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(standIn.server.ClearFaults());
    ASSERT_TRUE(standIn.server.SetFault(c.fault));
    CPhoneSmsForm form(window.hwnd, L"免费发送");
    SendAndRead(window, form, L"13800138000");
    EXPECT_FALSE(form.View().ok);
    EXPECT_EQ(form.View().resultText, c.shown);
    EXPECT_EQ(form.View().resultIcon, kWarningIcon);
    // The user may send again at once.
    EXPECT_TRUE(form.View().enabled);
    EXPECT_EQ(form.View().buttonText, L"免费发送");
    EXPECT_EQ(form.Countdown(), 0);
  }
  ASSERT_TRUE(standIn.server.ClearFaults());
}

TEST(PhoneSmsForm, NoServiceLinkedFailsAtOnce) {
  commands_test::MessageWindow window;
  CPhoneSmsForm form(window.hwnd, L"免费发送");
  form.SetPhone(L"13800138000");
  EXPECT_FALSE(form.SendSms());
  EXPECT_EQ(form.View().resultText, kFailed);
  EXPECT_TRUE(form.View().enabled);
}

}  // namespace
