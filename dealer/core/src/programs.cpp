// Starting the suite's programs and the SMS hand-over.
#include "dealer/programs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <string>
#include <vector>

#include "dealer/params.h"
#include "dealer/settings.h"
#include "vcl/forms.h"
#include "win/process.h"
#include "win/shell.h"
#include "win/sync.h"

namespace dealer {

namespace {

std::function<bool(const QString&, const QStringList&)>& RunHook() {
  static std::function<bool(const QString&, const QStringList&)> hook;
  return hook;
}

std::function<void(const QString&)>& OpenHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

}  // namespace

void SetProgramHooks(std::function<bool(const QString&, const QStringList&)> run,
                     std::function<void(const QString&)> open) {
  RunHook() = std::move(run);
  OpenHook() = std::move(open);
}

bool RunSuiteProgram(const QString& program, const QStringList& arguments, QWidget* owner) {
  if (RunHook()) return RunHook()(program, arguments);
  std::vector<std::wstring> words{program.toStdWString()};
  for (const QString& a : arguments) words.push_back(a.toStdWString());
  // Quoted so that the program's own parsing gives back exactly these arguments.
  std::wstring commandLine = win::JoinCommandLine(words);
  const std::wstring file = words.front();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    vcl::MsgBox("无法启动程序：" + program, vcl::MsgButtons::Ok, vcl::MsgIcon::Error, owner, Params().MsgTitle);
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

void OpenWithShell(const QString& target) {
  if (OpenHook()) {
    OpenHook()(target);
    return;
  }
  const std::wstring file = target.toStdWString();
  ShellExecuteW(nullptr, L"open", file.c_str(), L"", L"", 1);
}

bool IsSmsNumber(const QString& text) { return text.size() == 11 && text.startsWith(QLatin1Char('1')); }

bool SendSmsTo(const QStringList& numbers, QWidget* owner) {
  if (numbers.isEmpty()) {
    vcl::MsgBox("没有可发送短信的手机号码！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, owner, Params().MsgTitle);
    return false;
  }
  const QString joined = numbers.join(QLatin1Char(','));
  if (Params().cs_info_type == "0")
    return RunSuiteProgram(QDir(ProgramFolder()).filePath("smsdesk"), {kSmsNumbersOption, joined}, owner);
  QApplication::clipboard()->setText(joined);
  vcl::MsgBox("手机号码已复制到剪贴板，请在短信平台中粘贴。", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, owner,
              Params().MsgTitle);
  OpenWithShell(Params().cs_info_link);
  return true;
}

}  // namespace dealer
