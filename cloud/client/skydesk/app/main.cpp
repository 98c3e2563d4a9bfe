// skydesk: the net-disk client. One instance per user: a second start hands its command
// line to the running client and ends; the first runs the login window and then one
// session after another until the user quits.
#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "dialogs/skin_defaults.h"
#include "foundation/process_util.h"
#include "skydesk/app.h"
#include "skydesk/dlg_lock.h"
#include "skydesk/login_mgr.h"
#include "skydesk/shell_modules.h"
#include "startup/static_init.h"
#include "ui/message_box.h"
#include "ui/skin_manager.h"
#include "ui/ui_app.h"
#include "win/folders.h"
#include "win/process.h"
#include "win/text.h"

namespace {

bool NeedsNoUi(const std::vector<std::wstring>& arguments) {
  for (const std::wstring& a : arguments)
    if (a == L"/uninstall" || a == L"/zizudodu") return true;
  return false;
}

std::wstring JoinArguments(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const std::wstring& a : arguments) line += (line.empty() ? L"" : L" ") + a;
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  startup::InstallCrashHandler();
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(win::Utf8ToWide(argv[i]));

  desk::StartupEnvironment environment;
  environment.arguments = arguments;
  environment.runningElevated = [] { return IsRunningAsAdmin(); };
  // Each argument stays whole in the restarted copy (a backup folder with a space in it).
  environment.relaunch = [](const std::vector<std::wstring>& args) {
    return RelaunchNonElevated(SW_SHOWNORMAL, CString(win::JoinCommandLine(args).c_str()));
  };
  // "/zizudodu": the file manager's modules beside the program are registered from here.
  environment.registerModules = [] { desk::LaunchZizudOduMode(win::ProgramDir()); };

  // The display goes after the application object, whose windows go first.
  std::unique_ptr<QApplication> qt;
  desk::CTaveloApp app;
  if (NeedsNoUi(arguments)) {
    // The clean-up and registration modes load no skin and open no window.
    app.SetStartup(environment, nullptr);
    AfxWinMain(JoinArguments(arguments).c_str(), SW_HIDE);
    return 0;
  }

  qt = std::make_unique<QApplication>(argc, argv);
  InitUIApplication(nullptr);
  StartupGdiplus();
  // The process-wide manager: the album page reads its skin files through it.
  CSkinManager& skins = *GetSkinManager();
  skins.LoadSkin(win::ProgramDir().c_str(), L"");
  if (skins.GetThemeCount() <= 0) {
    UIMessageBox(nullptr, L"没有发现皮肤文件！", L"错误", MB_OK);
    return 1;
  }
  skins.SelectTheme(app.Config().GetLastThemeIndex());
  CComSkinDialog::SetSkin(&skins);
  ApplyControlSkinDefaults();
  ApplyMessageBoxSkinDefaults();

  const std::unique_ptr<desk::IPowerControl> power = desk::MakeLogindPowerControl();
  app.SetPowerControl(power.get());
  desk::CLoginMgr login(&app);
  desk::CDlgLock lock(&app, [&login](const std::wstring& password) { return login.CheckPassword(password); });
  lock.SetAccountSource([&login] { return login.AccountName(); });
  app.SetLockScreen(&lock);
  app.EnableMainWindow(true);
  app.SetStartup(environment, &login);
  AfxWinMain(JoinArguments(arguments).c_str(), SW_SHOWNORMAL);
  app.SetLockScreen(nullptr);
  return 0;
}
