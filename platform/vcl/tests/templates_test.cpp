// Database templates kept between test programs: made once, copied for every test, never
// shared between tests, never trusted once their key or the program's build changed.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"

namespace {

using vcl::Connection;
using vcl::Engine;
using vcl::testing::DatabaseTemplate;
using vcl::testing::PgCluster;
using vcl::testing::TemplateEntryName;
using vcl::testing::TemplateRoot;
using vcl::testing::TestDatabase;

// Each test keeps its templates in a build tree of its own (SUITE_BINARY_DIR), and starts
// without a running cluster, as a test program's process does.
class TemplateTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    // The folder is ours alone (0700), as a build tree may be: under root the server's
    // user cannot enter it, and the kept data folder must still be copied out of it.
    ASSERT_TRUE(dir_.isValid());
    savedTree_ = qgetenv("SUITE_BINARY_DIR");
    savedSwitch_ = qgetenv("VCL_TEST_TEMPLATES");
    hadSwitch_ = qEnvironmentVariableIsSet("VCL_TEST_TEMPLATES");
    qputenv("SUITE_BINARY_DIR", dir_.path().toUtf8());
    qunsetenv("VCL_TEST_TEMPLATES");
    PgCluster::StopShared();
  }
  void TearDown() override {
    PgCluster::StopShared();  // the next test's cluster comes from the program's own templates
    qputenv("SUITE_BINARY_DIR", savedTree_);
    if (hadSwitch_) qputenv("VCL_TEST_TEMPLATES", savedSwitch_);
    else qunsetenv("VCL_TEST_TEMPLATES");
  }
  // A template whose database holds table t with one row of `value`; fills_ counts its fills.
  DatabaseTemplate Numbered(const QByteArray& key, int value) {
    DatabaseTemplate t;
    t.name = QStringLiteral("numbered");
    t.key = key;
    t.fill = [this, value](Connection& c) {
      ++fills_;
      c.Exec(QStringLiteral("create table t (v integer)"));
      c.Exec(QStringLiteral("insert into t (v) values (:v)"), {{QStringLiteral("v"), value}});
    };
    return t;
  }
  static int Value(const TestDatabase& db) {
    Connection c;
    c.Open(db.Params());
    return c.Scalar(QStringLiteral("select v from t")).toInt();
  }
  QString Entry(const DatabaseTemplate& t) const {
    return TemplateEntryName(t, GetParam()) + (GetParam() == Engine::SQLite ? QStringLiteral(".db") : QString());
  }
  // What the template folder holds, lock files aside.
  static QStringList Kept() {
    QStringList out;
    for (const QString& name : QDir(TemplateRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
      if (!name.endsWith(QStringLiteral(".lock"))) out << name;
    return out;
  }
  // What a new process of this program sees: the cluster is gone, the kept copies stay.
  static void NextProcess() { PgCluster::StopShared(); }

  QTemporaryDir dir_;
  QByteArray savedTree_, savedSwitch_;
  bool hadSwitch_ = false;
  int fills_ = 0;
};

TEST_P(TemplateTest, MadeOnceKeptAndCopiedIntoEachTestsOwnDatabase) {
  const DatabaseTemplate t = Numbered("one", 1);
  {
    TestDatabase a(GetParam(), QStringLiteral("a"), t);
    EXPECT_EQ(fills_, 1);
    Connection c;
    c.Open(a.Params());
    c.Exec(QStringLiteral("update t set v = 5"));
  }
  EXPECT_EQ(Kept(), QStringList{Entry(t)});
  NextProcess();
  TestDatabase b(GetParam(), QStringLiteral("b"), t);
  EXPECT_EQ(Value(b), 1);  // what a test wrote never reaches the kept copy
  EXPECT_EQ(fills_, 1);    // the next process takes what the first one kept
  TestDatabase c(GetParam(), QStringLiteral("c"), t);
  EXPECT_NE(c.Params().database, b.Params().database);
  {
    Connection conn;
    conn.Open(b.Params());
    conn.Exec(QStringLiteral("update t set v = 7"));
  }
  EXPECT_EQ(Value(b), 7);
  EXPECT_EQ(Value(c), 1);  // nothing is shared between the copies
  // PostgreSQL's first database of a process is the kept one itself; a further one is
  // copied from a template that process fills once.
  EXPECT_EQ(fills_, GetParam() == Engine::PostgreSQL ? 2 : 1);
  TestDatabase d(GetParam(), QStringLiteral("d"), t);
  EXPECT_EQ(Value(d), 1);
  EXPECT_EQ(fills_, GetParam() == Engine::PostgreSQL ? 2 : 1);
  EXPECT_EQ(Kept(), QStringList{Entry(t)});
}

TEST_P(TemplateTest, AChangedKeyGetsATemplateOfItsOwn) {
  const DatabaseTemplate one = Numbered("one", 1), two = Numbered("two", 2);
  ASSERT_NE(Entry(one), Entry(two));
  {
    TestDatabase a(GetParam(), QStringLiteral("a"), one);
    EXPECT_EQ(Value(a), 1);
  }
  NextProcess();
  {
    TestDatabase b(GetParam(), QStringLiteral("b"), two);
    EXPECT_EQ(Value(b), 2);
  }
  EXPECT_EQ(fills_, 2);
  QStringList both{Entry(one), Entry(two)};
  both.sort();
  EXPECT_EQ(Kept(), both);
  NextProcess();
  TestDatabase again(GetParam(), QStringLiteral("again"), one);
  EXPECT_EQ(Value(again), 1);
  EXPECT_EQ(fills_, 2);
}

TEST_P(TemplateTest, ACopyOfAnEarlierBuildOrAKilledMakerIsNeverUsedAndGoesUnlessItIsInUse) {
  const DatabaseTemplate t = Numbered("one", 1);
  { TestDatabase first(GetParam(), QStringLiteral("first"), t); }
  ASSERT_EQ(Kept(), QStringList{Entry(t)});
  // The same copy as an earlier build of this program made it, and another that a process
  // of an earlier build is still copying from (it holds the lock).
  const QString root = TemplateRoot();
  const QString id = Entry(t).section('-', -4, -4);
  ASSERT_EQ(id.size(), 8);
  QString earlier = Entry(t), inUse = Entry(t);
  earlier.replace('-' + id + '-', QStringLiteral("-00000000-"));
  inUse.replace('-' + id + '-', QStringLiteral("-11111111-"));
  ASSERT_TRUE(QDir(root).rename(Entry(t), earlier));
  ASSERT_TRUE(QDir(root).mkdir(inUse));
  // What a maker killed half way left under its temporary name.
  ASSERT_TRUE(QDir(root).mkpath(Entry(t) + ".tmp-99999/data"));
  const int held = ::open(QFile::encodeName(root + '/' + inUse + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_SH), 0);

  NextProcess();
  TestDatabase db(GetParam(), QStringLiteral("db"), t);
  EXPECT_EQ(Value(db), 1);
  EXPECT_EQ(fills_, 2);  // made again for this build
  QStringList expected{Entry(t), inUse};
  expected.sort();
  EXPECT_EQ(Kept(), expected);
  ::close(held);
}

TEST_P(TemplateTest, AFreshTemplateOrTemplatesSwitchedOffFillEachDatabase) {
  DatabaseTemplate fresh = Numbered("one", 1);
  fresh.fresh = true;
  const DatabaseTemplate kept = Numbered("one", 1);
  for (const auto& [name, t, switchedOff] : {std::tuple{"fresh", fresh, false}, std::tuple{"switched off", kept, true}}) {
    SCOPED_TRACE(name);
    fills_ = 0;
    if (switchedOff) qputenv("VCL_TEST_TEMPLATES", "0");
    {
      TestDatabase a(GetParam(), QStringLiteral("a"), t);
      TestDatabase b(GetParam(), QStringLiteral("b"), t);
      EXPECT_EQ(Value(a), 1);
      EXPECT_EQ(Value(b), 1);
    }
    EXPECT_EQ(fills_, 2);
    EXPECT_EQ(Kept(), QStringList{});
    qunsetenv("VCL_TEST_TEMPLATES");
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, TemplateTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
