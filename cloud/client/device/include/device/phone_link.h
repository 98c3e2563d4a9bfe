// The phone pages' SMS line: the "Sms.issue" command that has the service text the phone
// app's download link, and the number field, send button, countdown and result label that
// drive it. The windows (the main window's phone page, the installer dialog) own one form
// each and hand it their timer and reply messages.
#pragma once
#include <string>

#include "commands/cloud_cmd.h"
#include "mfc/cstring.h"
#include "win/message.h"
#include "win/types.h"

namespace device {

// ---- the maker's phone assistant: one-click install on an Android phone ----
// The hosts in the assistant's link (settings of the program; these are the defaults).
constexpr const wchar_t* kServiceWebHost = L"https://yun.vexa.example";
constexpr const wchar_t* kPellorDownloadHost = L"https://dl.vexa.example";
// "Moblet://type=apk&name=Vexa云盘&icon=<web host>/resource/img/ico/72.png&url=<download
// host>/pellor/Vexapellor_android.apk".
CString PhoneAssistantLink(const CString& webHost = kServiceWebHost, const CString& downloadHost = kPellorDownloadHost);
// The assistant named by HKEY_CLASSES_ROOT\MOBLET\DefaultIcon, when that file exists and
// carries the maker's signature; otherwise `path` is emptied and the answer is false.
bool FindPhoneAssistant(CString& path);
// Starts the assistant (a path with a folder part, signed) as "\"path\" -e <link>" in its
// own folder; true when it started.
bool InstallViaPhoneAssistant(const CString& path, const CString& link = PhoneAssistantLink());
// Told of each start of the assistant just before it is started (its command line and
// folder), so that a test knows what was started without waiting on the program; null:
// nobody is told.
using PhoneAssistantStartWatch = void (*)(const std::wstring& commandLine, const std::wstring& folder);
void SetPhoneAssistantStartWatch(PhoneAssistantStartWatch watch);

// The reply message of the SMS request and the countdown's timer.
constexpr UINT kInstallSmsReply = WM_USER + 1078;
constexpr UINT_PTR kSmsCountdownTimer = 1000;

class CInstallSmsCmd : public skydesk::CloudCmd {
 public:
  // Asks the service (host kind 6) to text the download link to `phone`; the reply posts
  // `message` to `window`. False when the request could not start.
  bool SendInstallSms(const CString& phone, HWND window, UINT message);
  // Reads the reply: true when it is a "response" with errno 0. `message` is the service's
  // "errmsg" (empty on success). The command is idle again afterwards.
  bool ReadInstallSmsReply(CString& message);
};

// What the form shows; the window copies it to its controls after each step.
struct PhoneSmsView {
  CString phone;          // the number field's text
  CString buttonText;     // the send button's caption
  bool enabled = true;    // the button and the number field
  bool ok = false;        // the last result
  CString resultIcon;     // the result label's icon, empty before the first result
  CString resultText;     // the result label's marked-up text
};

class CPhoneSmsForm {
 public:
  // `window` gets the reply and the timer; `idleCaption` is the button's caption when no
  // countdown runs.
  CPhoneSmsForm(HWND window, const CString& idleCaption);
  ~CPhoneSmsForm();
  CPhoneSmsForm(const CPhoneSmsForm&) = delete;
  CPhoneSmsForm& operator=(const CPhoneSmsForm&) = delete;

  // The number as typed: digits only, at most 20.
  void SetPhone(const CString& text);
  // Empty number: the warning and nothing sent; otherwise the request and a 3 s countdown.
  // True when a request went out.
  bool SendSms();
  // The window's timer 1000 and the reply message go here: true when the message was one of
  // them (the window then shows the view again).
  bool TakeMessage(UINT msg, WPARAM wParam);
  // Timer 1000.
  void OnCountdownTimer();
  // The reply message.
  void OnSmsReply();
  void ShowResult(bool ok, const CString& message);

  const PhoneSmsView& View() const { return view_; }
  int Countdown() const { return countdown_; }

 private:
  void StartCountdown(int seconds);
  void ShowCountdown();

  HWND window_;
  CString idleCaption_;
  int countdown_ = 0;
  PhoneSmsView view_;
  CInstallSmsCmd command_;
};

}  // namespace device
