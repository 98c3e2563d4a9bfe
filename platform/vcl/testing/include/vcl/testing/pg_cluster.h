// Test databases on both engines.
//
// PgCluster: a private PostgreSQL cluster for one test program. It is made on first use
// (initdb in a fresh temporary folder, trust authentication, listening only on a Unix
// socket in that folder, no TCP, so any number of test programs can run clusters at
// once), shared by the program's tests, and stopped and removed when the program ends
// (the gtest environment registered by this header, or at exit). Under root the server
// runs as the "postgres" system user, since initdb refuses root. Clusters left behind
// by a killed test program are swept by the next one.
//
// Each cluster's data folder is a copy of one initialised once per server version and kept
// in the cluster root ("vcl-pginit-<key>"), which saves an initdb per test program.
//
// TestDatabase: a fresh database for one test: a temporary SQLite file, or a new
// database in the shared cluster (dropped again at the end); empty, or a copy of a
// DatabaseTemplate.
//
// DatabaseTemplate: a database whose content is made once and copied for every test that
// wants it. The made database is kept in the build tree ("test-templates" under
// SUITE_BINARY_DIR) between the processes of a test program, since CTest runs each test in
// a process of its own: SQLite keeps it as a file that each test copies; PostgreSQL as a
// prepared data folder holding it as a database, from which the program's cluster is
// copied: the first database the cluster is asked for is that one, renamed, and any
// further one is made by CREATE DATABASE ... TEMPLATE from a template the process fills.
// The first test that needs a template makes it under an exclusive file lock, writing it
// under a temporary name and renaming it into place. The folder's name carries a hash of
// the template's key, the engine (on PostgreSQL also its server programs) and this
// program's build (its file's size, time and inode), so a rebuilt program, another server
// or a changed key never meets an old copy; copies left by
// an earlier build of the same program are removed when a new one is made. With
// VCL_TEST_TEMPLATES=0 in the environment (or without SUITE_BINARY_DIR) every test fills
// its own database as a template with `fresh` set does.
#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "vcl/data.h"

namespace vcl::testing {

struct DatabaseTemplate {
  QString name;    // a short word for the kept copy's name, such as "accountset"
  QByteArray key;  // everything that shapes the content (the engine and the build are added)
  std::function<void(Connection&)> fill;  // fills an empty database
  bool fresh = false;  // fill the test's own database instead of copying a kept one
};

// Whether tests may copy kept templates (VCL_TEST_TEMPLATES is not "0" and the build tree
// is known).
bool TemplatesEnabled();
// The folder the kept templates of this build tree live in.
QString TemplateRoot();
// The kept copy's name for this program, engine and key
// ("<program>-<build>-<name>-<engine>-<hash>"; SQLite's file adds ".db").
QString TemplateEntryName(const DatabaseTemplate& t, Engine engine);

class PgCluster {
 public:
  // The program's cluster, started on first call. Throws std::runtime_error with the
  // server's log when it cannot be started. When it is started here and `prepared` names
  // a template, the cluster is a copy of the data folder kept with that template in it.
  static PgCluster& Shared(const DatabaseTemplate* prepared = nullptr);
  static void StopShared();

  ~PgCluster();
  // Creates a database with a unique name made from the prefix and returns its name.
  QString CreateDatabase(const QString& prefix = QStringLiteral("test"));
  // The same, holding what the template holds.
  QString CreateDatabase(const QString& prefix, const DatabaseTemplate& t);
  // Makes the database `name`, empty or as a copy of the template; it must not exist yet.
  void CreateNamedDatabase(const QString& name, const DatabaseTemplate* t = nullptr);
  void DropDatabase(const QString& name);
  // Connection parameters for a database of this cluster.
  ConnectionParams Params(const QString& database) const;
  const QString& Folder() const { return folder_; }
  const QString& BinDir() const { return bin_; }
  int Port() const { return port_; }
  // Stops and removes clusters whose test program has gone; done by every start.
  static void SweepAbandoned();
  static QString ClusterRoot();  // where cluster folders ("vcl-pg-<pid>-...") are made

 private:
  PgCluster();
  // Starts from a copy of `data` (a prepared data folder), else of the pristine one.
  void Start(const QString& data = QString());
  void Stop();
  // The name of the template's database in this cluster, made and filled when missing.
  QString TemplateDatabase(const DatabaseTemplate& t);
  static QString TemplateName(const DatabaseTemplate& t);
  // Makes `target`/data: a stopped cluster's data folder holding the template's database.
  static bool MakePrepared(const DatabaseTemplate& t, const QString& target);
  QString UniqueName(const QString& prefix);
  QString folder_, bin_;
  int port_ = 5432;
  bool running_ = false;
  QString kept_;  // the template's database of the kept data folder, not handed out yet
};

class PgClusterEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { PgCluster::StopShared(); }
};
inline const bool kPgClusterEnvironmentRegistered =
    (::testing::AddGlobalTestEnvironment(new PgClusterEnvironment), true);

class TestDatabase {
 public:
  // Makes a fresh, empty database on the engine; throws when it cannot.
  explicit TestDatabase(Engine engine, const QString& prefix = QStringLiteral("test"));
  // Makes a database holding what the template holds; throws when it cannot.
  TestDatabase(Engine engine, const QString& prefix, const DatabaseTemplate& t);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;
  const ConnectionParams& Params() const { return params_; }
  Engine engine() const { return params_.engine; }

 private:
  ConnectionParams params_;
  QString tempDir_;
};

// Makes the SQLite file `path`, which must not exist yet, holding what the template holds.
void CopyTemplateFile(const DatabaseTemplate& t, const QString& path);

// Base of data tests run on both engines: a fresh database and an open connection.
// Use with INSTANTIATE_TEST_SUITE_P(Engines, MyTest, vcl::testing::BothEngines(),
// vcl::testing::EngineParamName);
class EngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // What SetUp does, with the database a copy of the template.
  void SetUpFrom(const DatabaseTemplate& t);
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<Connection> conn_;
};

inline auto BothEngines() { return ::testing::Values(Engine::SQLite, Engine::PostgreSQL); }
std::string EngineParamName(const ::testing::TestParamInfo<Engine>& info);

}  // namespace vcl::testing
