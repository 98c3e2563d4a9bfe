// dbbackup: restores a dealership database from a backup file that dealerdesk made.
#include "dbbackup/restore.h"
#include "dbbackup/restore_form.h"
#include "vcl/forms.h"

int main(int argc, char** argv) {
  vcl::Application app(argc, argv);  // a database error in a handler is shown, not fatal
  vcl::InstallQtTranslations();
  vcl::SetMsgTitle(QStringLiteral("Sorvane软件"));
  dbbackup::TForm_backup form(dbbackup::ReadSettings(dbbackup::DefaultSettingsPath()));
  form.show();
  QObject::connect(&form, &QDialog::finished, &app, &QApplication::quit);
  return app.exec();
}
