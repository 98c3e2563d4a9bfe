// The phone pages' SMS line (see phone_link.h).
#include "device/phone_link.h"

#include <atomic>
#include <memory>

#include "commands/cloud_api_link.h"
#include "public/public_dll.h"
#include "win/file.h"
#include "win/process.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/text.h"
#include "win/user.h"

namespace device {

namespace {

constexpr const wchar_t* kSmsMethod = L"Sms.issue";
constexpr int kSmsServerKind = 6;
constexpr int kSmsCountdownSeconds = 3;
constexpr int kPhoneMaxDigits = 20;

std::atomic<PhoneAssistantStartWatch> g_startWatch{nullptr};

bool IsSignedFile(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path.GetString());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         pub::IsModuleTrusted(path.GetString());
}

}  // namespace

CString PhoneAssistantLink(const CString& webHost, const CString& downloadHost) {
  return CString(L"Moblet://type=apk&name=Vexa云盘&icon=") + webHost + L"/resource/img/ico/72.png&url=" + downloadHost +
         L"/pellor/Vexapellor_android.apk";
}

bool FindPhoneAssistant(CString& path) {
  path.Empty();
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"MOBLET\\DefaultIcon", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  wchar_t value[261] = {};
  DWORD size = 260 * sizeof(wchar_t);
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ || !IsSignedFile(value)) return false;
  path = value;
  return true;
}

void SetPhoneAssistantStartWatch(PhoneAssistantStartWatch watch) { g_startWatch.store(watch); }

bool InstallViaPhoneAssistant(const CString& path, const CString& link) {
  const int slash = path.ReverseFind(L'/');
  if (path.IsEmpty() || slash <= 0 || !IsSignedFile(path)) return false;
  std::wstring command = L"\"" + std::wstring(path.GetString()) + L"\" -e " + link.GetString();
  const std::wstring folder(path.GetString(), static_cast<size_t>(slash));  // the assistant's own folder
  if (PhoneAssistantStartWatch watch = g_startWatch.load()) watch(command, folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool CInstallSmsCmd::SendInstallSms(const CString& phone, HWND window, UINT message) {
  auto token = std::make_unique<skydesk::CUserToken>();  // 9 KiB: not on the stack
  token->Fill();
  CSignRequest params;
  params.AddParam("token", token->token);
  params.AddParam("mobile", win::WideToUtf8(phone.GetString()).c_str());
  params.AddParam("contype", "mdu");
  Request(kSmsMethod, kSmsServerKind, window, message, params);
  if (Task() == nullptr) return false;
  Start();
  skydesk::CloudCmdLog(L"[req] %s", Method());
  return true;
}

bool CInstallSmsCmd::ReadInstallSmsReply(CString& message) {
  const bool ok = ParseResponse() != nullptr;
  skydesk::CloudCmdLog(L"[resp] %s %s", Method(), Error().Format());
  message = ok ? CString() : CString(Error().message);
  Reset();
  return ok;
}

CPhoneSmsForm::CPhoneSmsForm(HWND window, const CString& idleCaption) : window_(window), idleCaption_(idleCaption) {
  view_.buttonText = idleCaption_;
}

CPhoneSmsForm::~CPhoneSmsForm() {
  if (window_) KillTimer(window_, kSmsCountdownTimer);
  command_.Reset();  // no reply reaches a form that is gone
}

void CPhoneSmsForm::SetPhone(const CString& text) {
  CString digits;
  for (int i = 0; i < text.GetLength() && digits.GetLength() < kPhoneMaxDigits; ++i)
    if (text[i] >= L'0' && text[i] <= L'9') digits += text[i];
  view_.phone = digits;
}

bool CPhoneSmsForm::SendSms() {
  if (view_.phone.IsEmpty()) {
    ShowResult(false, L"手机号不能为空，请输入您的手机号");
    return false;
  }
  // A request still on its way is given up: its reply would be read as this one's.
  command_.Reset();
  if (!command_.SendInstallSms(view_.phone, window_, kInstallSmsReply)) {
    ShowResult(false, CString());
    return false;
  }
  StartCountdown(kSmsCountdownSeconds);
  return true;
}

void CPhoneSmsForm::StartCountdown(int seconds) {
  if (window_) KillTimer(window_, kSmsCountdownTimer);
  countdown_ = seconds;
  ShowCountdown();
  view_.enabled = false;
  if (window_) SetTimer(window_, kSmsCountdownTimer, 1000, nullptr);
}

void CPhoneSmsForm::ShowCountdown() {
  view_.buttonText.Format(L"%d 秒后重试", countdown_);
  --countdown_;
}

bool CPhoneSmsForm::TakeMessage(UINT msg, WPARAM wParam) {
  if (msg == WM_TIMER && wParam == kSmsCountdownTimer) OnCountdownTimer();
  else if (msg == kInstallSmsReply) OnSmsReply();
  else return false;
  return true;
}

void CPhoneSmsForm::OnCountdownTimer() {
  if (countdown_ > 0) {
    ShowCountdown();
    return;
  }
  if (window_) KillTimer(window_, kSmsCountdownTimer);
  countdown_ = 0;
  view_.buttonText = idleCaption_;
  view_.enabled = true;
}

void CPhoneSmsForm::OnSmsReply() {
  CString message;
  const bool ok = command_.ReadInstallSmsReply(message);
  ShowResult(ok, message);
}

void CPhoneSmsForm::ShowResult(bool ok, const CString& message) {
  CString text = message;
  text.Trim();
  view_.ok = ok;
  if (ok) {
    if (text.IsEmpty()) text = L"短信发送成功，请依照短信安装";
    view_.resultIcon = L"PhoneInstaller\\MsgIcon\\msg_icon_check.png";
    view_.resultText.Format(L"<c #61A52F>%s</c>", text);
    return;
  }
  countdown_ = 0;
  OnCountdownTimer();
  if (text.IsEmpty()) text = L"短信发送失败，请您稍后重试";
  view_.resultIcon = L"PhoneInstaller\\MsgIcon\\msg_icon_warning.png";
  view_.resultText.Format(L"<c #EE4C26>%s</c>", text);
}

}  // namespace device
