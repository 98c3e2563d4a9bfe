#include "vcl/testing/pg_cluster.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "vcl/dialect.h"

namespace vcl::testing {

namespace {

constexpr char kFolderPrefix[] = "vcl-pg-";
// A freshly initialised data folder, kept for the server version so that each cluster is a
// copy of it instead of a new initdb (which costs most of a cluster's start).
constexpr char kPristinePrefix[] = "vcl-pginit-";
constexpr char kPristineTempPrefix[] = "vcl-pginit-tmp-";
PgCluster* g_shared = nullptr;

bool IsRoot() { return geteuid() == 0; }

QString FindBinDir() {
  QDir base(QStringLiteral("/usr/lib/postgresql"));
  QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
  for (const QString& v : versions) {
    QString bin = base.filePath(v + QStringLiteral("/bin"));
    if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl"))) return bin;
  }
  QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
  return initdb.isEmpty() ? QString() : QFileInfo(initdb).absolutePath();
}

struct RunOutcome {
  int code = -1;
  QString output;
};

// Runs a server tool, as the "postgres" user when we are root.
RunOutcome RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setWorkingDirectory(QStringLiteral("/tmp"));  // a folder the server's user may enter
  if (IsRoot()) {
    QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
    if (runuser.isEmpty())
      runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    QStringList all{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program};
    all << args;
    p.start(runuser, all);
  } else {
    p.start(program, args);
  }
  RunOutcome r;
  if (!p.waitForStarted(10000)) {
    r.output = p.errorString();
    return r;
  }
  p.closeWriteChannel();
  p.waitForFinished(120000);
  r.output = QString::fromLocal8Bit(p.readAll());
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

QString ClusterRootFolder() {
  // Under root the folder must be reachable by the postgres user; the socket path must
  // stay short (Unix socket names are limited to about 100 bytes).
  if (IsRoot()) return QStringLiteral("/tmp");
  QString t = QDir::tempPath();
  return t.size() > 60 ? QStringLiteral("/tmp") : t;
}

// Stops and removes clusters whose test program is gone (killed before its clean-up).
void SweepFolders(const QString& bin) {
  QDir root(ClusterRootFolder());
  const QStringList patterns{QString::fromLatin1(kFolderPrefix) + '*', QString::fromLatin1(kPristineTempPrefix) + '*'};
  for (const QString& name : root.entryList(patterns, QDir::Dirs)) {
    QString folder = root.filePath(name);
    QFile f(folder + QStringLiteral("/owner.pid"));
    if (!f.open(QIODevice::ReadOnly)) continue;
    bool ok = false;
    pid_t pid = f.readAll().trimmed().toInt(&ok);
    if (!ok || pid <= 0 || pid == getpid()) continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    if (QFile::exists(folder + QStringLiteral("/data/postmaster.pid")))
      RunTool(bin + QStringLiteral("/pg_ctl"),
              {QStringLiteral("-D"), folder + QStringLiteral("/data"), QStringLiteral("-m"), QStringLiteral("immediate"),
               QStringLiteral("-w"), QStringLiteral("stop")});
    QDir(folder).removeRecursively();
  }
}

// Makes a folder for the server's user: ours, or the postgres user's when we are root.
bool GiveToServerUser(const QString& folder) {
  if (!IsRoot()) return true;
  QProcess p;
  p.start(QStringLiteral("chown"), {QStringLiteral("postgres:"), folder});
  return p.waitForStarted(10000) && p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
         p.exitCode() == 0;
}

const QStringList& InitdbArguments() {
  static const QStringList args{QStringLiteral("-A"),      QStringLiteral("trust"),        QStringLiteral("-U"),
                                QStringLiteral("postgres"), QStringLiteral("-E"),           QStringLiteral("UTF8"),
                                QStringLiteral("--no-locale"), QStringLiteral("--no-sync")};
  return args;
}

// The pristine data folder for the server programs in `bin`, made once (initdb into a
// private folder, then renamed into place, so a reader never sees half of one). Empty when
// it cannot be made; the caller then runs initdb itself.
QString PristineData(const QString& bin) {
  QFileInfo initdb(bin + QStringLiteral("/initdb"));
  QByteArray key = (bin + QLatin1Char('|') + QString::number(initdb.size()) + QLatin1Char('|') +
                    QString::number(initdb.lastModified().toSecsSinceEpoch()) + QLatin1Char('|') +
                    InitdbArguments().join(QLatin1Char(' ')))
                       .toUtf8();
  QString hex = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
  QString root = ClusterRootFolder();
  QString folder = root + QLatin1Char('/') + QString::fromLatin1(kPristinePrefix) + hex;
  if (QFile::exists(folder + QStringLiteral("/data/PG_VERSION"))) return folder + QStringLiteral("/data");

  QTemporaryDir tmp(root + QLatin1Char('/') + QString::fromLatin1(kPristineTempPrefix) + QString::number(getpid()) +
                    QStringLiteral("-XXXXXX"));
  if (!tmp.isValid()) return {};
  {
    QFile owner(tmp.path() + QStringLiteral("/owner.pid"));
    if (owner.open(QIODevice::WriteOnly)) owner.write(QByteArray::number(getpid()));
  }
  if (!GiveToServerUser(tmp.path())) return {};
  QStringList args{QStringLiteral("-D"), tmp.path() + QStringLiteral("/data")};
  args << InitdbArguments();
  if (RunTool(bin + QStringLiteral("/initdb"), args).code != 0) return {};
  QFile::remove(tmp.path() + QStringLiteral("/owner.pid"));
  // Another test program may have put one in place meanwhile: then ours goes with `tmp`.
  if (::rename(QFile::encodeName(tmp.path()).constData(), QFile::encodeName(folder).constData()) == 0)
    tmp.setAutoRemove(false);
  return QFile::exists(folder + QStringLiteral("/data/PG_VERSION")) ? folder + QStringLiteral("/data") : QString();
}

}  // namespace

void PgCluster::SweepAbandoned() { SweepFolders(FindBinDir()); }
QString PgCluster::ClusterRoot() { return ClusterRootFolder(); }

PgCluster& PgCluster::Shared() {
  if (!g_shared) {
    auto* c = new PgCluster();
    try {
      c->Start();
    } catch (...) {
      delete c;
      throw;
    }
    g_shared = c;
    static bool atExit = (std::atexit([] { StopShared(); }), true);
    (void)atExit;
  }
  return *g_shared;
}

void PgCluster::StopShared() {
  delete g_shared;
  g_shared = nullptr;
}

PgCluster::PgCluster() = default;

PgCluster::~PgCluster() { Stop(); }

void PgCluster::Start() {
  bin_ = FindBinDir();
  if (bin_.isEmpty()) throw std::runtime_error("PostgreSQL server programs (initdb, pg_ctl) not found");
  SweepFolders(bin_);

  QTemporaryDir tmp(ClusterRootFolder() + '/' + QString::fromLatin1(kFolderPrefix) + QString::number(getpid()) +
                    QStringLiteral("-XXXXXX"));
  if (!tmp.isValid()) throw std::runtime_error("cannot make the cluster folder");
  tmp.setAutoRemove(false);
  folder_ = tmp.path();
  {
    QFile owner(folder_ + QStringLiteral("/owner.pid"));
    if (owner.open(QIODevice::WriteOnly)) owner.write(QByteArray::number(getpid()));
  }
  if (!GiveToServerUser(folder_)) {
    QDir(folder_).removeRecursively();
    throw std::runtime_error("cannot give the cluster folder to postgres");
  }
  QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  const QString data = folder_ + QStringLiteral("/data");
  QString pristine = PristineData(bin_);
  RunOutcome init;
  if (!pristine.isEmpty()) init = RunTool(QStringLiteral("/bin/cp"), {QStringLiteral("-a"), pristine, data});
  if (init.code != 0) {
    QDir(data).removeRecursively();
    QStringList args{QStringLiteral("-D"), data};
    args << InitdbArguments();
    init = RunTool(bin_ + QStringLiteral("/initdb"), args);
  }
  if (init.code != 0) {
    QDir(folder_).removeRecursively();
    throw std::runtime_error(("initdb failed: " + init.output).toStdString());
  }
  {
    QFile conf(data + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append | QIODevice::Text)) throw std::runtime_error("cannot write postgresql.conf");
    QString extra = QStringLiteral(
                        "\nlisten_addresses = ''\nunix_socket_directories = '%1'\nport = %2\n"
                        "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
                        "shared_buffers = 16MB\nmax_connections = 40\n")
                        .arg(folder_)
                        .arg(port_);
    conf.write(extra.toUtf8());
  }
  RunOutcome start =
      RunTool(bin_ + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-l"),
                                                 folder_ + QStringLiteral("/server.log"), QStringLiteral("-w"),
                                                 QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")});
  if (start.code != 0) {
    QFile log(folder_ + QStringLiteral("/server.log"));
    QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    RunTool(bin_ + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    QDir(folder_).removeRecursively();
    throw std::runtime_error(("pg_ctl start failed: " + start.output + "\n" + text).toStdString());
  }
  running_ = true;
}

void PgCluster::Stop() {
  if (folder_.isEmpty()) return;
  if (running_)
    RunTool(bin_ + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), folder_ + QStringLiteral("/data"), QStringLiteral("-m"),
                                               QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
  running_ = false;
  QDir(folder_).removeRecursively();
  folder_.clear();
}

ConnectionParams PgCluster::Params(const QString& database) const {
  ConnectionParams p;
  p.engine = Engine::PostgreSQL;
  p.database = database;
  p.host = folder_;
  p.port = port_;
  p.user = QStringLiteral("postgres");
  return p;
}

QString PgCluster::CreateDatabase(const QString& prefix) {
  static int serial = 0;
  QString clean = prefix.toLower();
  clean.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
  clean = clean.left(40);
  if (clean.isEmpty() || !clean[0].isLetter()) clean.prepend(QStringLiteral("db_"));
  QString name = QStringLiteral("%1_%2").arg(clean).arg(++serial);
  Connection admin;
  admin.Open(Params(QStringLiteral("postgres")));
  admin.Exec(QStringLiteral("CREATE DATABASE %1").arg(Dialect::QuoteIdent(name)));
  return name;
}

void PgCluster::DropDatabase(const QString& name) {
  Connection admin;
  admin.Open(Params(QStringLiteral("postgres")));
  admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Dialect::QuoteIdent(name)));
}

TestDatabase::TestDatabase(Engine engine, const QString& prefix) {
  if (engine == Engine::SQLite) {
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vcl-sqlite-XXXXXX"));
    if (!tmp.isValid()) throw std::runtime_error("cannot make a temporary folder");
    tmp.setAutoRemove(false);
    tempDir_ = tmp.path();
    params_.engine = Engine::SQLite;
    params_.database = tempDir_ + QLatin1Char('/') + prefix + QStringLiteral(".db");
  } else {
    PgCluster& c = PgCluster::Shared();
    params_ = c.Params(c.CreateDatabase(prefix));
  }
}

TestDatabase::~TestDatabase() {
  if (!tempDir_.isEmpty()) QDir(tempDir_).removeRecursively();
  if (params_.engine == Engine::PostgreSQL && g_shared) {
    try {
      g_shared->DropDatabase(params_.database);
    } catch (...) {
    }
  }
}

void EngineTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QString prefix = QString::fromUtf8(info ? info->name() : "test").section('/', 0, 0);
  db_ = std::make_unique<TestDatabase>(GetParam(), prefix);
  conn_ = std::make_unique<Connection>();
  conn_->Open(db_->Params());
}

void EngineTest::TearDown() {
  conn_.reset();
  db_.reset();
}

std::string EngineParamName(const ::testing::TestParamInfo<Engine>& info) {
  return EngineName(info.param).toStdString();
}

}  // namespace vcl::testing
