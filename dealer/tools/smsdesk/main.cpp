// smsdesk: the counter's SMS platform. Its users, phrases, gateway account and sent log
// live in the database file "smsdesk" in dealerdesk's data folder (made when missing;
// one an older smsdesk left in the working folder is moved there); its settings in
// "smsdesk.ini" beside it.
#include <QDir>

#include "dealer/data_module.h"
#include "dealer/settings.h"
#include "smsdesk/forms.h"
#include "smsdesk/ops.h"
#include "vcl/forms.h"

int main(int argc, char** argv) {
  vcl::Application app(argc, argv);  // a database or gateway error in a handler is shown, not fatal
  vcl::InstallQtTranslations();
  QApplication::setApplicationDisplayName(smsdesk::kAppTitle);
  const smsdesk::LocalFiles files = smsdesk::PlaceLocalFiles(QDir::currentPath(), dealer::DataFolder());
  const smsdesk::Settings settings = smsdesk::Settings::Read(files.settings);
  smsdesk::UseSettings(settings);
  vcl::Connection& conn = dealer::Data().Conn;
  if (!vcl::Application::Guarded([&] {
        smsdesk::OpenLocalDatabase(conn, files.database, settings);
        return true;
      }))
    return 1;
  int rc = 0;
  {
    smsdesk::TForm_win_user login(conn);
    login.handedNumbers = smsdesk::HandedNumbers(QCoreApplication::arguments());
    login.show();
    QObject::connect(&login, &QDialog::finished, &app, &QApplication::quit);
    rc = app.exec();
  }
  dealer::DestroyData();
  return rc;
}
