#include "vcl/testing/pg_cluster.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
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

// --- Kept templates -------------------------------------------------------------------

// This program's file name and a short word for its build: a relinked program gets a new
// one, so it never trusts a copy an earlier build made.
struct ProgramBuild {
  QString name, id;
};
const ProgramBuild& ThisProgram() {
  static const ProgramBuild build = [] {
    ProgramBuild b;
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    QByteArray exe = n > 0 ? QByteArray(path, int(n)) : QByteArray("unknown");
    b.name = QFileInfo(QFile::decodeName(exe)).fileName();
    struct stat st {};
    QByteArray stamp = exe;
    if (::stat(exe.constData(), &st) == 0)
      stamp += '|' + QByteArray::number(qint64(st.st_size)) + '|' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
               QByteArray::number(qint64(st.st_mtim.tv_nsec)) + '|' + QByteArray::number(quint64(st.st_ino));
    b.id = QString::fromLatin1(QCryptographicHash::hash(stamp, QCryptographicHash::Sha256).toHex().left(8));
    return b;
  }();
  return build;
}

QString EngineWord(Engine e) { return e == Engine::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"); }

QString KeyHash(const DatabaseTemplate& t, Engine engine) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(t.name.toUtf8());
  h.addData(QByteArrayView("\0", 1));
  h.addData(t.key);
  h.addData(QByteArrayView("\0", 1));
  h.addData(EngineWord(engine).toLatin1());
  h.addData(QByteArrayView("\0", 1));
  h.addData(ThisProgram().id.toLatin1());
  if (engine == Engine::PostgreSQL) {
    // A kept data folder starts only under the server it was made with.
    static const QByteArray server = [] {
      const QString bin = FindBinDir();
      const QFileInfo postgres(bin + QStringLiteral("/postgres"));
      return (bin + QLatin1Char('|') + QString::number(postgres.size()) + QLatin1Char('|') +
              QString::number(postgres.lastModified().toSecsSinceEpoch()))
          .toUtf8();
    }();
    h.addData(server);
  }
  return QString::fromLatin1(h.result().toHex().left(16));
}

bool UseKept(const DatabaseTemplate& t) { return !t.fresh && TemplatesEnabled(); }

// An flock(2) on a lock file beside a kept copy, held while the object lives.
class FileLock {
 public:
  FileLock(const QString& path, int operation) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    int r;
    while ((r = ::flock(fd_, operation)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

void RemoveEntry(const QString& path) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
}

// Removes what earlier builds of this program kept, unless a process of theirs still
// holds it.
void SweepEarlierBuilds(const QString& root) {
  const ProgramBuild& me = ThisProgram();
  const QRegularExpression mine('^' + QRegularExpression::escape(me.name) + QStringLiteral("-([0-9a-f]{8})-"));
  const QDir dir(root);
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    const QRegularExpressionMatch m = mine.match(name);
    if (!m.hasMatch() || m.captured(1) == me.id || name.endsWith(QStringLiteral(".lock"))) continue;
    const QString entry = name.section(QStringLiteral(".tmp-"), 0, 0);
    const QString lockPath = dir.filePath(entry + QStringLiteral(".lock"));
    FileLock lock(lockPath, LOCK_EX | LOCK_NB);
    if (!lock.Held()) continue;
    RemoveEntry(dir.filePath(name));
    if (name == entry) QFile::remove(lockPath);
  }
}

// Hands `use` the kept copy `entry` of the template folder, made first by `make` (into
// the temporary path it is given) when missing; the copy is held by a shared lock while
// `use` runs. False when it could not be made: the caller then fills its own database.
bool WithKeptCopy(const QString& entry, const std::function<bool(const QString&)>& make,
                  const std::function<void(const QString&)>& use) {
  const QString root = TemplateRoot();
  if (!QDir().mkpath(root)) return false;
  const QString path = root + QLatin1Char('/') + entry;
  const QString lockPath = path + QStringLiteral(".lock");
  {
    FileLock shared(lockPath, LOCK_SH);
    if (!shared.Held()) return false;
    if (QFileInfo::exists(path)) {
      use(path);
      return true;
    }
  }
  FileLock exclusive(lockPath, LOCK_EX);
  if (!exclusive.Held()) return false;
  if (!QFileInfo::exists(path)) {
    // Under the lock nobody else writes here: a temporary copy left is a killed maker's.
    for (const QString& left : QDir(root).entryList({entry + QStringLiteral(".tmp-*")}, QDir::AllEntries))
      RemoveEntry(root + QLatin1Char('/') + left);
    SweepEarlierBuilds(root);
    const QString tmp = path + QStringLiteral(".tmp-") + QString::number(getpid());
    bool made = false;
    try {
      made = make(tmp);
    } catch (...) {
      RemoveEntry(tmp);
      throw;
    }
    if (!made || ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
      RemoveEntry(tmp);
      return false;
    }
  }
  use(path);
  return true;
}

void FillFresh(const DatabaseTemplate& t, const ConnectionParams& p) {
  Connection c;
  c.Open(p);
  t.fill(c);
}

ConnectionParams SqliteParams(const QString& path) {
  ConnectionParams p;
  p.engine = Engine::SQLite;
  p.database = path;
  return p;
}

// Runs a plain tool as ourselves (the kept folders are ours, also under root).
bool RunOwn(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForStarted(10000) && p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit &&
         p.exitCode() == 0;
}

}  // namespace

void PgCluster::SweepAbandoned() { SweepFolders(FindBinDir()); }
QString PgCluster::ClusterRoot() { return ClusterRootFolder(); }

bool TemplatesEnabled() {
  return qEnvironmentVariable("VCL_TEST_TEMPLATES") != QLatin1String("0") &&
         !qEnvironmentVariable("SUITE_BINARY_DIR").isEmpty();
}

QString TemplateRoot() { return qEnvironmentVariable("SUITE_BINARY_DIR") + QStringLiteral("/test-templates"); }

QString TemplateEntryName(const DatabaseTemplate& t, Engine engine) {
  return QStringLiteral("%1-%2-%3-%4-%5")
      .arg(ThisProgram().name, ThisProgram().id, t.name, EngineWord(engine), KeyHash(t, engine));
}

PgCluster& PgCluster::Shared(const DatabaseTemplate* prepared) {
  if (!g_shared) {
    auto* c = new PgCluster();
    try {
      bool started = false;
      if (prepared && UseKept(*prepared))
        started = WithKeptCopy(
            TemplateEntryName(*prepared, Engine::PostgreSQL),
            [prepared](const QString& tmp) { return MakePrepared(*prepared, tmp); },
            [c](const QString& kept) { c->Start(kept + QStringLiteral("/data")); });
      if (started) c->kept_ = TemplateName(*prepared);
      else c->Start();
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

bool PgCluster::MakePrepared(const DatabaseTemplate& t, const QString& target) {
  PgCluster maker;
  maker.Start();
  maker.TemplateDatabase(t);
  // A clean stop writes everything into the data folder, which is then ours to copy.
  if (RunTool(maker.bin_ + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), maker.folder_ + QStringLiteral("/data"),
                                                       QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                                                       QStringLiteral("stop")})
          .code != 0)
    return false;
  maker.running_ = false;
  return QDir().mkpath(target) &&
         RunOwn(QStringLiteral("/bin/cp"), {QStringLiteral("-a"), maker.folder_ + QStringLiteral("/data"), target + QStringLiteral("/data")});
}

QString PgCluster::TemplateName(const DatabaseTemplate& t) { return QStringLiteral("tmpl_") + KeyHash(t, Engine::PostgreSQL); }

QString PgCluster::TemplateDatabase(const DatabaseTemplate& t) {
  const QString name = TemplateName(t);
  Connection admin;
  admin.Open(Params(QStringLiteral("postgres")));
  if (admin.Scalar(QStringLiteral("select count(*) from pg_database where datname = :n"), {{QStringLiteral("n"), name}})
          .toInt() == 0) {
    admin.Exec(QStringLiteral("CREATE DATABASE %1").arg(Dialect::QuoteIdent(name)));
    FillFresh(t, Params(name));
    // Nobody connects to it again: CREATE DATABASE ... TEMPLATE needs it unused.
    admin.Exec(QStringLiteral("ALTER DATABASE %1 WITH IS_TEMPLATE true ALLOW_CONNECTIONS false").arg(Dialect::QuoteIdent(name)));
  }
  return name;
}

void PgCluster::Start(const QString& seedData) {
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
  RunOutcome init;
  if (!seedData.isEmpty()) {
    // A kept data folder lives in the build tree, which the server's user may not enter:
    // it is copied as ourselves (its files keep their owner). Without it the kept
    // database would be missing, so a failed copy ends here.
    if (!RunOwn(QStringLiteral("/bin/cp"), {QStringLiteral("-a"), seedData, data})) {
      QDir(folder_).removeRecursively();
      throw std::runtime_error(("cannot copy the kept data folder " + seedData).toStdString());
    }
    init.code = 0;
  } else if (const QString pristine = PristineData(bin_); !pristine.isEmpty()) {
    init = RunTool(QStringLiteral("/bin/cp"), {QStringLiteral("-a"), pristine, data});
  }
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

QString PgCluster::UniqueName(const QString& prefix) {
  static int serial = 0;
  QString clean = prefix.toLower();
  clean.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
  clean = clean.left(40);
  if (clean.isEmpty() || !clean[0].isLetter()) clean.prepend(QStringLiteral("db_"));
  return QStringLiteral("%1_%2").arg(clean).arg(++serial);
}

QString PgCluster::CreateDatabase(const QString& prefix) {
  const QString name = UniqueName(prefix);
  CreateNamedDatabase(name);
  return name;
}

QString PgCluster::CreateDatabase(const QString& prefix, const DatabaseTemplate& t) {
  const QString name = UniqueName(prefix);
  CreateNamedDatabase(name, &t);
  return name;
}

void PgCluster::CreateNamedDatabase(const QString& name, const DatabaseTemplate* t) {
  const bool copy = t && UseKept(*t);
  if (copy && TemplateName(*t) == kept_) {
    // The kept database itself becomes the first one asked for: nothing to copy. A further
    // one is copied from a template this process fills.
    Connection admin;
    admin.Open(Params(QStringLiteral("postgres")));
    admin.Exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(Dialect::QuoteIdent(kept_), Dialect::QuoteIdent(name)));
    admin.Exec(QStringLiteral("ALTER DATABASE %1 WITH IS_TEMPLATE false ALLOW_CONNECTIONS true").arg(Dialect::QuoteIdent(name)));
    kept_.clear();
    return;
  }
  const QString source = copy ? TemplateDatabase(*t) : QString();
  Connection admin;
  admin.Open(Params(QStringLiteral("postgres")));
  // Servers from 15 on copy through the WAL by default; copying the files is cheaper here.
  static const bool fileCopy = admin.Scalar(QStringLiteral("select current_setting('server_version_num')::int")).toInt() >= 150000;
  if (copy)
    admin.Exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2%3")
                   .arg(Dialect::QuoteIdent(name), Dialect::QuoteIdent(source),
                        fileCopy ? QStringLiteral(" STRATEGY FILE_COPY") : QString()));
  else
    admin.Exec(QStringLiteral("CREATE DATABASE %1").arg(Dialect::QuoteIdent(name)));
  if (t && !copy) FillFresh(*t, Params(name));
}

void PgCluster::DropDatabase(const QString& name) {
  Connection admin;
  admin.Open(Params(QStringLiteral("postgres")));
  admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Dialect::QuoteIdent(name)));
}

namespace {
// A temporary folder of its own for a test's SQLite file; returns the file's path in it.
QString NewSqliteFile(const QString& prefix, QString& folder) {
  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vcl-sqlite-XXXXXX"));
  if (!tmp.isValid()) throw std::runtime_error("cannot make a temporary folder");
  tmp.setAutoRemove(false);
  folder = tmp.path();
  return folder + QLatin1Char('/') + prefix + QStringLiteral(".db");
}
}  // namespace

TestDatabase::TestDatabase(Engine engine, const QString& prefix) {
  if (engine == Engine::SQLite) {
    params_ = SqliteParams(NewSqliteFile(prefix, tempDir_));
  } else {
    PgCluster& c = PgCluster::Shared();
    params_ = c.Params(c.CreateDatabase(prefix));
  }
}

TestDatabase::TestDatabase(Engine engine, const QString& prefix, const DatabaseTemplate& t) {
  if (engine == Engine::SQLite) {
    params_ = SqliteParams(NewSqliteFile(prefix, tempDir_));
    CopyTemplateFile(t, params_.database);
  } else {
    PgCluster& c = PgCluster::Shared(&t);
    params_ = c.Params(c.CreateDatabase(prefix, t));
  }
}

void CopyTemplateFile(const DatabaseTemplate& t, const QString& path) {
  if (QFileInfo::exists(path)) throw std::runtime_error("the database file is there already: " + path.toStdString());
  auto make = [&t](const QString& tmp) {
    {
      Connection c;
      c.Open(SqliteParams(tmp));
      t.fill(c);
      // Everything into the main file, so that the file alone is the whole database.
      c.Scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    return !QFileInfo::exists(tmp + QStringLiteral("-wal")) && !QFileInfo::exists(tmp + QStringLiteral("-journal"));
  };
  auto use = [&path](const QString& kept) {
    std::error_code ec;
    std::filesystem::copy_file(QFile::encodeName(kept).toStdString(), QFile::encodeName(path).toStdString(), ec);
    if (ec) throw std::runtime_error("cannot copy the template " + kept.toStdString() + ": " + ec.message());
  };
  if (!UseKept(t) || !WithKeptCopy(TemplateEntryName(t, Engine::SQLite) + QStringLiteral(".db"), make, use))
    FillFresh(t, SqliteParams(path));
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

namespace {
QString CurrentTestPrefix() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return QString::fromUtf8(info ? info->name() : "test").section('/', 0, 0);
}
}  // namespace

void EngineTest::SetUp() {
  db_ = std::make_unique<TestDatabase>(GetParam(), CurrentTestPrefix());
  conn_ = std::make_unique<Connection>();
  conn_->Open(db_->Params());
}

void EngineTest::SetUpFrom(const DatabaseTemplate& t) {
  db_ = std::make_unique<TestDatabase>(GetParam(), CurrentTestPrefix(), t);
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
