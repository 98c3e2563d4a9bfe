// smsgate: sends the SMS messages dealerdesk asks for, from the notification area.
// A second start wakes the running one (message 5120 to its window) and ends.
#include "dealer/data_module.h"
#include "dealer/settings.h"
#include "smsgate/main_form.h"
#include "smsgate/startup.h"
#include "vcl/forms.h"
#include "win/folders.h"
#include "win/instance.h"
#include "win/remote.h"

int main(int argc, char** argv) {
  vcl::Application app(argc, argv);
  app.setApplicationName("短信通(Sorvane软件)");
  app.setQuitOnLastWindowClosed(false);  // the program lives on in the tray
  vcl::SetMsgTitle("短信通(Sorvane软件)");
  // The instance lock first: a process on the bus is then always past it.
  win::SingleInstance instance(L"Local\\SorvaneSmsGate");
  win::StartMessageBus();
  if (!instance.IsFirst()) {
    if (HWND first = FindWindowW(nullptr, dealer::smsgate::kInstanceTitle)) PostMessageW(first, dealer::smsgate::kInstanceMessage, 0, 0);
    return 0;
  }

  // The settings beside the program, else those of dealerdesk's demo.
  const QString ini = dealer::DefaultSettingsPath();
  dealer::sms::SetGatewaySettings(dealer::smsgate::ReadGatewaySettings(dealer::smsgate::SettingsFile(ini, dealer::DataFolder())));
  dealer::smsgate::RegisterAutoStart(win::ProgramPath());

  int rc = 0;
  {
    dealer::smsgate::TForm_main form(dealer::Data().Conn);
    form.Startup(ini, dealer::DataFolder());
    form.AppMinimize();  // start hidden in the tray
    rc = app.exec();
  }
  dealer::DestroyData();
  return rc;
}
