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
// database in the shared cluster (dropped again at the end).
#pragma once
#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "vcl/data.h"

namespace vcl::testing {

class PgCluster {
 public:
  // The program's cluster, started on first call. Throws std::runtime_error with the
  // server's log when it cannot be started.
  static PgCluster& Shared();
  static void StopShared();

  ~PgCluster();
  // Creates a database with a unique name made from the prefix and returns its name.
  QString CreateDatabase(const QString& prefix = QStringLiteral("test"));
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
  void Start();
  void Stop();
  QString folder_, bin_;
  int port_ = 5432;
  bool running_ = false;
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
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;
  const ConnectionParams& Params() const { return params_; }
  Engine engine() const { return params_.engine; }

 private:
  ConnectionParams params_;
  QString tempDir_;
};

// Base of data tests run on both engines: a fresh database and an open connection.
// Use with INSTANTIATE_TEST_SUITE_P(Engines, MyTest, vcl::testing::BothEngines(),
// vcl::testing::EngineParamName);
class EngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<Connection> conn_;
};

inline auto BothEngines() { return ::testing::Values(Engine::SQLite, Engine::PostgreSQL); }
std::string EngineParamName(const ::testing::TestParamInfo<Engine>& info);

}  // namespace vcl::testing
