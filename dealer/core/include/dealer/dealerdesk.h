// Start-up of dealerdesk: command line, the demo account sets, account-set databases and
// the run of the login form.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "dealer/schema.h"
#include "dealer/settings.h"

class QApplication;

namespace dealer {

struct StartOptions {
  bool demo = false;       // --demo: the demo account sets, made on first start (see PrepareDemo)
  QString settingsPath;    // --settings FILE: another KVZDBConnect.ini (default beside the program)
  bool protectPassword = false;  // --protect-password: store the file's Password protected
};

// Rewrites a clear "Password" of the settings file in its protected form. Returns false
// when there is nothing to protect (empty or already protected).
bool ProtectSettingsPassword(const QString& iniPath);
StartOptions ParseArguments(const QStringList& args);

// Creates the database of an account set (a file with SQLite, a database on the server
// with PostgreSQL) and fills it with the schema and the seed rows.
void CreateAccountSetDatabase(const ConnectionSettings& settings, const QString& database,
                              const schema::SeedOptions& options);

// The demo (--demo): the default database and a second account set with demo rows, made
// on first start where the settings point: "KVZDBConnect.ini" at `programSettings` when
// that file exists (so a PostgreSQL server named there gets them on its first start),
// else the folder DataFolder()/demo with its own SQLite settings file. The first
// administrator of each is "admin" with the password of DEALERDESK_DEMO_PASSWORD, "admin"
// when unset. An unreachable server or a refused login throws vcl::DbError in words.
QString DemoFolder();
ConnectionSettings PrepareDemo(const QString& programSettings = QString());
// Makes both demo account sets and the list of sets in the default database.
void CreateDemoAccountSets(const ConnectionSettings& settings);
// Business modules add rows of their own to a demo account set when it is made (called
// with the open connection of each new set).
void AddDemoSeed(std::function<void(vcl::Connection&)> seed);

// Runs the program: the login form, then the main window. Returns the exit code.
int RunDealerDesk(QApplication& app, const StartOptions& options);

}  // namespace dealer
