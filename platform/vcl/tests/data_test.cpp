#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <stdexcept>

#include "vcl/data.h"
#include "vcl/dialect.h"
#include "vcl/testing/app.h"

// A type of a higher layer, bound through its registered converter.
struct Cents {
  qlonglong n = 0;
};
Q_DECLARE_METATYPE(Cents)
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/stations.h"

using vcl::Connection;
using vcl::DbError;
using vcl::Engine;
using vcl::Params;
using vcl::Query;

TEST(PlaceholderTest, RewritesOnlyPlaceholdersInCode) {
  struct Case {
    const char* sql;
    const char* out;
    QStringList order;
  } cases[] = {
      {"select * from t where a = :a and b = :b2", "select * from t where a = ? and b = ?", {"a", "b2"}},
      {"select ':x', \":y\" from t where c = :c -- :z\n", "select ':x', \":y\" from t where c = ? -- :z\n", {"c"}},
      {"select a::text from t where a = :a or b = :a", "select a::text from t where a = ? or b = ?", {"a", "a"}},
      {"select 'it''s :no' /* :no */ from t where x = ?", "select 'it''s :no' /* :no */ from t where x = ?", {""}},
      {"update t set x = :x_1 where y=:y", "update t set x = ? where y=?", {"x_1", "y"}},
      {"select 12:30", "select 12:30", {}},
  };
  for (const auto& c : cases) {
    auto pt = vcl::TranslatePlaceholders(QString::fromUtf8(c.sql), Engine::PostgreSQL);
    EXPECT_EQ(pt.sql, QString::fromUtf8(c.out)) << c.sql;
    EXPECT_EQ(pt.order, c.order) << c.sql;
  }
  EXPECT_THROW(vcl::TranslatePlaceholders("select :a, ?", Engine::SQLite), DbError);
  // Dollar quoting is PostgreSQL text only.
  EXPECT_EQ(vcl::TranslatePlaceholders("select $$ :a $$", Engine::PostgreSQL).order, QStringList{});
}

TEST(PlaceholderTest, SplitsScriptsOutsideLiterals) {
  auto parts = vcl::SplitStatements("create table a(x text default ';');\n-- note; here\n"
                                    "insert into a values ('1;2');  ;\n/* only a comment */",
                                    Engine::SQLite);
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[0], "create table a(x text default ';')");
  EXPECT_TRUE(parts[1].endsWith("insert into a values ('1;2')"));
}

class DataTest : public vcl::testing::EngineTest {
 protected:
  void MakeTable() {
    const auto& d = conn_->dialect();
    conn_->Exec(QStringLiteral("CREATE TABLE parts (%1, code TEXT NOT NULL UNIQUE, name TEXT, qty INTEGER, "
                               "price %2, sold_on TEXT)")
                    .arg(d.IdentityColumn("id"), d.DecimalType()));
  }
};

TEST_P(DataTest, HostileTextIsStoredAsGiven) {
  MakeTable();
  const QStringList hostile = {"O'Brien", "x'); DROP TABLE parts; --", "\"quoted\" :name ?", "汽车 配件 'é'", ""};
  int n = 0;
  for (const QString& s : hostile)
    conn_->Exec("INSERT INTO parts (code, name, qty) VALUES (:code, :name, :qty)",
                Params{{"code", QString("c%1").arg(n++)}, {"name", s}, {"qty", n}});
  Query q(*conn_);
  q.SetSQL("SELECT name FROM parts WHERE name = :n").Bind("n", hostile[1]).Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("NAME").AsString(), hostile[1]);
  q.SetSQL("SELECT code, name FROM parts ORDER BY id").Open();
  QStringList read;
  for (q.First(); !q.Eof(); q.Next()) read << q.FieldByName("name").AsString();
  EXPECT_EQ(read, hostile);
  // Question marks and colons inside literals are text, not placeholders.
  conn_->Exec("UPDATE parts SET name = '?:x' WHERE code = :c", Params{{"c", "c0"}});
  EXPECT_EQ(conn_->Scalar("SELECT code FROM parts WHERE name = '?:x' AND qty = ?", Params{1}).toString(), "c0");
  // An empty text is stored as text, not as NULL.
  EXPECT_EQ(conn_->Scalar("SELECT COUNT(*) FROM parts WHERE name IS NULL").toInt(), 0);
}

// A NUL typed or pasted into a box is dropped on both engines (PostgreSQL failed every
// statement with it); a search text longer than any search is refused with a message
// rather than the engine's "LIKE or GLOB pattern too complex".
TEST_P(DataTest, NulCharactersAreDroppedAndOverlongSearchesRefusedPlainly) {
  MakeTable();
  const QString nul = QString("A") + QChar(0) + "B";
  conn_->Exec("INSERT INTO parts (code, name) VALUES (:c, :n)", {{"c", "c1"}, {"n", nul}});
  const QByteArray utf8("X\0Y", 3);
  conn_->Exec("INSERT INTO parts (code, name) VALUES (?, ?)", {QVariant("c2"), vcl::Utf8Text::Value(utf8)});
  EXPECT_EQ(conn_->Scalar("SELECT name FROM parts WHERE code = 'c1'").toString(), "AB");
  EXPECT_EQ(conn_->Scalar("SELECT name FROM parts WHERE code = 'c2'").toString(), "XY");
  EXPECT_EQ(conn_->Scalar("SELECT code FROM parts WHERE name = :n", {{"n", nul}}).toString(), "c1");
  EXPECT_EQ(conn_->Scalar("SELECT COUNT(*) FROM parts WHERE name LIKE :p", {{"p", "%" + nul + "%"}}).toInt(), 1);

  const QString longText(60000, QChar(u'件'));
  try {
    conn_->Scalar("SELECT COUNT(*) FROM parts WHERE name LIKE :p", {{"p", "%" + longText + "%"}});
    ADD_FAILURE() << "searched";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Message(), "查询条件太长（最多10000个字），请缩短后再查询");
  }
  // The longest search allowed is taken with its wildcards around it; one more is refused.
  const QString longest(10000, QChar(u'件'));
  EXPECT_EQ(conn_->Scalar("SELECT COUNT(*) FROM parts WHERE name LIKE :p", {{"p", "%" + longest + "%"}}).toInt(), 0);
  EXPECT_THROW(conn_->Scalar("SELECT COUNT(*) FROM parts WHERE name LIKE :p", {{"p", "%" + longest + "件%"}}), DbError);
  // A long text stored, not searched, is taken as it is.
  conn_->Exec("INSERT INTO parts (code, name) VALUES (:c, :n)", {{"c", "c3"}, {"n", longText}});
  EXPECT_EQ(conn_->Scalar("SELECT name FROM parts WHERE code = 'c3'").toString(), longText);
  EXPECT_EQ(conn_->Scalar("SELECT COUNT(*) FROM parts WHERE name LIKE :p", {{"p", "%件件%"}}).toInt(), 1);
}

TEST_P(DataTest, RegisteredTypesBindInTheirEnginesFormAndRoundDecimalKeepsTheScale) {
  MakeTable();
  static Engine seen;
  vcl::RegisterBindConverter(qMetaTypeId<Cents>(), [](const QVariant& v, Engine e) {
    seen = e;
    return QVariant(QString::number(v.value<Cents>().n / 100.0, 'f', 2));
  });
  conn_->Exec("INSERT INTO parts (code, price) VALUES ('a', :p)", {{"p", QVariant::fromValue(Cents{1050})}});
  EXPECT_EQ(seen, GetParam());
  // Three tenths taken off in SQL: rounded at the decimal scale, the stored value is exact.
  for (int i = 0; i < 3; ++i)
    conn_->Exec("UPDATE parts SET price = " + vcl::Dialect::RoundDecimal("price - :d") + " WHERE code = 'a'",
                {{"d", 0.1}});
  EXPECT_EQ(conn_->Scalar("SELECT count(*) FROM parts WHERE price = 10.2").toInt(), 1);
  // Decimals read back as doubles while a double holds them to the digit; PostgreSQL's
  // longer NUMERIC values come as their exact text (SQLite's REAL has no more to give).
  conn_->Exec("INSERT INTO parts (code, price) VALUES ('b', 12345678901234.5678)");
  Query q(*conn_);
  q.SetSQL("SELECT price FROM parts ORDER BY code").Open();
  EXPECT_EQ(q.FieldByName("price").Value().typeId(), QMetaType::Double);
  EXPECT_EQ(q.FieldByName("price").AsFloat(), 10.2);
  q.Next();
  if (GetParam() == Engine::PostgreSQL) {
    EXPECT_EQ(q.FieldByName("price").Value().toString(), "12345678901234.5678");
  }
  EXPECT_DOUBLE_EQ(q.FieldByName("price").AsFloat(), 12345678901234.5678);
}

TEST_P(DataTest, CursorAndFieldAccessors) {
  MakeTable();
  conn_->Exec("INSERT INTO parts (code, name, qty, price, sold_on) VALUES (?, ?, ?, ?, ?)",
              Params{"A1", "filter", 3, 12.5, QDate(2024, 2, 29)});
  conn_->Exec("INSERT INTO parts (code, name, qty, price, sold_on) VALUES (?, ?, ?, ?, ?)",
              Params{"A2", vcl::Null(), vcl::Null(), vcl::Null(), ""});
  Query q(*conn_);
  q.SetSQL("SELECT code, name, qty, price, sold_on FROM parts ORDER BY code").Open();
  EXPECT_TRUE(q.Active());
  EXPECT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.RecNo(), 1);
  EXPECT_EQ(q.FieldByName("qty").AsInteger(), 3);
  EXPECT_DOUBLE_EQ(q.FieldByName("price").AsFloat(), 12.5);
  EXPECT_EQ(q.FieldByName("price").AsString(), "12.5");
  EXPECT_EQ(q.FieldByName("sold_on").AsString(), "2024-02-29");
  EXPECT_EQ(q.FieldByName("sold_on").AsDate(), QDate(2024, 2, 29));
  q.Next();
  EXPECT_FALSE(q.Eof());
  EXPECT_TRUE(q.FieldByName("name").IsNull());
  EXPECT_EQ(q.FieldByName("name").AsString(), "");
  EXPECT_EQ(q.FieldByName("qty").AsInteger(), 0);
  EXPECT_FALSE(q.FieldByName("sold_on").AsDateTime().isValid());
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_THROW(q.FieldByName("code").AsString(), DbError);
  q.First();
  EXPECT_EQ(q.Fields(0).AsString(), "A1");
  EXPECT_THROW(q.FieldByName("missing"), DbError);

  q.SetSQL("SELECT code FROM parts WHERE code <> :c ORDER BY code DESC").Bind("c", "none").Open();
  EXPECT_EQ(q.Fields(0).AsString(), "A2");
  q.ChangeSQL(QString(q.SQL()).replace(" ORDER BY code DESC", " ORDER BY code")).Open();  // values kept
  EXPECT_EQ(q.Fields(0).AsString(), "A1");
  q.SetSQL("SELECT code FROM parts WHERE code = :c").Bind("c", "none").Open();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.RecNo(), 0);
}

TEST_P(DataTest, ErrorsAreReported) {
  MakeTable();
  EXPECT_THROW(conn_->Exec("INSERT INTO parts (code) VALUES (:code)"), DbError);  // no value
  EXPECT_THROW(conn_->Exec("SELEC nonsense"), DbError);
  conn_->Exec("INSERT INTO parts (code) VALUES (?)", Params{"K"});
  try {
    conn_->Exec("INSERT INTO parts (code) VALUES (?)", Params{"K"});
    FAIL() << "duplicate key accepted";
  } catch (const DbError& e) {
    EXPECT_FALSE(e.Message().isEmpty());
    EXPECT_TRUE(e.Sql().startsWith("INSERT INTO parts"));
  }
  Query q(*conn_);
  EXPECT_THROW(q.SetSQL("UPDATE parts SET qty = 1").Open(), DbError);  // returns no rows
  EXPECT_EQ(q.SetSQL("UPDATE parts SET qty = :q").Bind("q", 4).ExecSQL(), 1);
}

TEST_P(DataTest, TransactionsCommitRollBackAndNest) {
  MakeTable();
  auto count = [&] { return conn_->Scalar("SELECT COUNT(*) FROM parts").toInt(); };
  try {
    vcl::Transaction t(*conn_);
    conn_->Exec("INSERT INTO parts (code) VALUES ('a')");
    throw std::runtime_error("fail half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(conn_->InTransaction());
  {
    vcl::Transaction outer(*conn_);
    conn_->Exec("INSERT INTO parts (code) VALUES ('b')");
    {
      vcl::Transaction inner(*conn_);
      conn_->Exec("INSERT INTO parts (code) VALUES ('c')");
    }  // inner rolled back only
    {
      vcl::Transaction inner(*conn_);
      conn_->Exec("INSERT INTO parts (code) VALUES ('d')");
      EXPECT_THROW(outer.Commit(), DbError);  // inner still open
      inner.Commit();
    }
    outer.Commit();
  }
  Query q(*conn_);
  q.SetSQL("SELECT code FROM parts ORDER BY code").Open();
  QStringList codes;
  for (; !q.Eof(); q.Next()) codes << q.Fields(0).AsString();
  EXPECT_EQ(codes, (QStringList{"b", "d"}));
}

// A commit the engine refuses (here a deferred foreign key; a full disk or another
// connection's read lock the same) ends the transaction: the connection does not go on in
// it, where everything done afterwards would wait for a commit that never comes and be
// rolled back when the program closes.
TEST_P(DataTest, ACommitThatFailsEndsTheTransaction) {
  conn_->Exec("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
  conn_->Exec("CREATE TABLE child (pid INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)");
  {
    vcl::Transaction t(*conn_);
    conn_->Exec("INSERT INTO child (pid) VALUES (1)");
    EXPECT_THROW(t.Commit(), DbError);
  }
  EXPECT_FALSE(conn_->InTransaction());
  {
    vcl::Transaction t(*conn_);
    conn_->Exec("INSERT INTO parent (id) VALUES (2)");
    t.Commit();
  }
  EXPECT_FALSE(conn_->InTransaction());
  Connection other;
  other.Open(db_->Params());
  EXPECT_EQ(other.Scalar("SELECT COUNT(*) FROM parent").toInt(), 1);
  EXPECT_EQ(other.Scalar("SELECT COUNT(*) FROM child").toInt(), 0);
}

// Statements with values are prepared once per connection and kept (Connection::Exec).
// A kept statement must behave as a fresh one: new values each run, a rollback of the
// transaction it was prepared in, a failed run, a changed table, more texts than are
// kept, and no read left open for other connections.
TEST_P(DataTest, KeptStatementsBehaveAsFreshOnes) {
  MakeTable();
  const QString insert = "INSERT INTO parts (code, name) VALUES (:c, :n)";
  {
    vcl::Transaction t(*conn_);  // prepared inside a transaction that is rolled back
    conn_->Exec(insert, {{"c", "gone"}, {"n", "x"}});
  }
  conn_->Exec(insert, {{"c", "a"}, {"n", "first"}});
  conn_->Exec(insert, {{"c", "b"}, {"n", "second"}});
  EXPECT_THROW(conn_->Exec(insert, {{"c", "a"}, {"n", "again"}}), DbError);  // duplicate code
  {
    vcl::Transaction t(*conn_);
    {
      vcl::Transaction row(*conn_);  // a failing run inside a transaction, undone alone
      EXPECT_THROW(conn_->Exec(insert, {{"c", "b"}, {"n", "again"}}), DbError);
    }
    conn_->Exec(insert, {{"c", "c"}, {"n", "third"}});
    t.Commit();
  }
  const QString byCode = "SELECT * FROM parts WHERE code = :c";
  EXPECT_EQ(conn_->Scalar("SELECT name FROM parts WHERE code = :c", {{"c", "a"}}).toString(), "first");
  EXPECT_EQ(conn_->Scalar("SELECT name FROM parts WHERE code = :c", {{"c", "c"}}).toString(), "third");
  EXPECT_FALSE(conn_->Scalar("SELECT name FROM parts WHERE code = :c", {{"c", "gone"}}).isValid());

  Query q(*conn_);
  q.SetSQL(byCode).Bind("c", "b").Open();
  EXPECT_EQ(q.FieldIndex("extra"), -1);
  conn_->Exec("ALTER TABLE parts ADD COLUMN extra TEXT");
  conn_->Exec("UPDATE parts SET extra = :e WHERE code = :c", {{"e", "more"}, {"c", "b"}});
  q.SetSQL(byCode).Bind("c", "b").Open();
  ASSERT_GE(q.FieldIndex("extra"), 0);
  EXPECT_EQ(q.FieldByName("extra").AsString(), "more");

  // More texts than are kept: the oldest is prepared again when it comes back.
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(conn_->Scalar(QStringLiteral("SELECT COUNT(*) + %1 FROM parts WHERE code <> :c").arg(i), {{"c", "a"}})
                  .toInt(),
              2 + i);
  EXPECT_EQ(conn_->Scalar("SELECT name FROM parts WHERE code = :c", {{"c", "b"}}).toString(), "second");

  // A kept select holds no read: another connection writes and this one sees it.
  Connection other;
  other.Open(db_->Params());
  other.Exec(insert, {{"c", "d"}, {"n", "from the other"}});
  EXPECT_EQ(conn_->Scalar("SELECT name FROM parts WHERE code = :c", {{"c", "d"}}).toString(), "from the other");
  conn_->Close();
  conn_->Open(db_->Params());  // a reopened connection prepares anew
  EXPECT_EQ(conn_->Scalar("SELECT name FROM parts WHERE code = :c", {{"c", "a"}}).toString(), "first");
}

TEST_P(DataTest, RowInserterSendsManyRowsPerStatementWithEveryValueBound) {
  MakeTable();
  vcl::RowInserter out(*conn_, "parts", {"code", "name", "qty"});
  ASSERT_GT(out.RowsPerStatement(), 1);
  // Two full statements and a part of one; texts of every width, NULL and empty text.
  const int rows = 2 * out.RowsPerStatement() + 7;
  const QStringList names = {"O'Brien", "x'); DROP TABLE parts; --", "汽车 配件 'é'", "😀 :n ?", ""};
  for (int i = 0; i < rows; ++i) {
    out << QString("c%1").arg(i) << (i % 6 == 5 ? vcl::Null() : QVariant(names[i % 6])) << i;
    if (i == 10) {
      EXPECT_EQ(out.Pending(), 11);
    }
  }
  EXPECT_EQ(out.Flush(), rows);
  EXPECT_EQ(out.Pending(), 0);
  Query q(*conn_);
  q.SetSQL("SELECT code, name, qty FROM parts ORDER BY qty").Open();
  ASSERT_EQ(q.RecordCount(), rows);
  for (int i = 0; !q.Eof(); q.Next(), ++i) {
    ASSERT_EQ(q.Fields(0).AsString(), QString("c%1").arg(i));
    ASSERT_EQ(q.Fields(1).IsNull(), i % 6 == 5) << i;
    if (i % 6 != 5) {
      ASSERT_EQ(q.Fields(1).AsString(), names[i % 6]) << i;
    }
    ASSERT_EQ(q.Fields(2).AsInteger(), i);
  }

  // A failing statement drops its rows; inside a transaction nothing of the flush stays.
  for (int i = 0; i < out.RowsPerStatement() + 1; ++i) out << QString("n%1").arg(i) << "new" << -1;
  out << "c0" << "duplicate code" << -1;  // in the second statement
  {
    vcl::Transaction t(*conn_);
    EXPECT_THROW(out.Flush(), DbError);
  }
  EXPECT_EQ(out.Pending(), 0);
  EXPECT_EQ(conn_->Scalar("SELECT COUNT(*) FROM parts").toInt(), rows);
  // An incomplete row is refused; Clear drops what was gathered.
  out << "half";
  EXPECT_THROW(out.Flush(), DbError);
  out << "z" << "z" << 1;
  out.Clear();
  EXPECT_EQ(out.Flush(), 0);
  EXPECT_EQ(conn_->Scalar("SELECT COUNT(*) FROM parts").toInt(), rows);
}

// Texts handed over in UTF-8 bind as the texts they hold, an empty one (also one without
// bytes) as the empty text, not NULL: through the inserter and through Exec.
TEST_P(DataTest, Utf8TextsBindAsTheTextsTheyHold) {
  MakeTable();
  const QStringList names = {"O'Brien", "x'); DROP TABLE parts; --", "汽车 配件 'é'", "😀 :n ?", ""};
  std::vector<QByteArray> bytes;
  for (const QString& n : names) bytes.push_back(n.toUtf8());
  const QByteArray code = "utf8-code";
  vcl::RowInserter out(*conn_, "parts", {"code", "name", "qty"});
  for (int i = 0; i < names.size(); ++i) out << QString("c%1").arg(i) << vcl::Utf8Text::Value(bytes[i]) << i;
  EXPECT_EQ(out.Flush(), names.size());
  conn_->Exec("INSERT INTO parts (code, name, qty) VALUES (:c, :n, 99)",
              {{"c", vcl::Utf8Text::Value(code)}, {"n", vcl::Utf8Text::Value(QByteArrayView())}});
  Query q(*conn_);
  q.SetSQL("SELECT code, name FROM parts ORDER BY qty").Open();
  ASSERT_EQ(q.RecordCount(), names.size() + 1);
  for (int i = 0; i < names.size(); ++i, q.Next()) {
    EXPECT_FALSE(q.Fields(1).IsNull()) << i;
    EXPECT_EQ(q.Fields(1).AsString(), names[i]) << i;
  }
  EXPECT_EQ(q.Fields(0).AsString(), "utf8-code");
  EXPECT_FALSE(q.Fields(1).IsNull());
  EXPECT_EQ(q.Fields(1).AsString(), "");
}

TEST_P(DataTest, TextRowsAndPackedTextRowsReadTheSameTexts) {
  MakeTable();
  const QStringList names = {"O'Brien", "汽车 配件 'é'", "😀 :n ?", "", "x"};
  for (int i = 0; i < names.size(); ++i)
    conn_->Exec("INSERT INTO parts (code, name, qty) VALUES (:c, :n, :q)",
                Params{{"c", QString("c%1").arg(i)}, {"n", i == 4 ? vcl::Null() : QVariant(names[i])}, {"q", i * 7}});
  const QString sql = "SELECT name, code, qty FROM parts ORDER BY qty";
  const QVector<QStringList> rows = conn_->TextRows(sql);
  const vcl::PackedTexts packed = conn_->PackedTextRows(sql);
  ASSERT_EQ(rows.size(), names.size());
  ASSERT_EQ(packed.RowCount(), names.size());
  ASSERT_EQ(packed.ColumnCount(), 3);
  for (int i = 0; i < names.size(); ++i) {
    // NULL reads as the empty text, numbers as the database writes them.
    const QStringList want = {i == 4 ? QString() : names[i], QString("c%1").arg(i), QString::number(i * 7)};
    EXPECT_EQ(rows[i], want) << i;
    EXPECT_EQ(packed.Row(i), want) << i;
    EXPECT_EQ(packed.Text(i, 0), want[0]) << i;
    EXPECT_EQ(packed.Utf8(i, 1), want[1].toUtf8()) << i;
  }
  // No rows: nothing, whatever the width.
  EXPECT_EQ(conn_->PackedTextRows("SELECT name, code FROM parts WHERE qty < 0").RowCount(), 0);
  EXPECT_TRUE(conn_->TextRows("SELECT name, code FROM parts WHERE qty < 0").isEmpty());
}

TEST_P(DataTest, DialectFormsRunOnTheEngine) {
  MakeTable();
  const auto& d = conn_->dialect();
  QString ins = d.InsertIfMissing("parts", {"code", "name"}, {"code"});
  conn_->Exec(ins, Params{{"code", "P1"}, {"name", "first"}});
  conn_->Exec(ins, Params{{"code", "P1"}, {"name", "second"}});
  EXPECT_EQ(conn_->Scalar("SELECT name FROM parts WHERE code = 'P1'").toString(), "first");
  EXPECT_GT(conn_->LastInsertId(), 0);
  QString up = d.Upsert("parts", {"code", "name", "qty"}, {"code"});
  conn_->Exec(up, Params{{"code", "P1"}, {"name", "third"}, {"qty", 7}});
  conn_->Exec(up, Params{{"code", "P2"}, {"name", "new"}, {"qty", 1}});
  EXPECT_EQ(conn_->Scalar("SELECT name FROM parts WHERE code = 'P1'").toString(), "third");
  EXPECT_EQ(conn_->Scalar("SELECT COUNT(*) FROM parts").toInt(), 2);

  EXPECT_EQ(conn_->Scalar("SELECT " + d.Concat({"code", "'-'", "qty", "sold_on"}) + " FROM parts WHERE code = 'P1'")
                .toString(),
            "P1-7");
  {
    // The engine reads its own clock: one of the days around the statement is its.
    const QString before = vcl::Dialect::DateText(QDate::currentDate());
    const QString today = conn_->Scalar("SELECT " + d.TodayText()).toString();
    const QString after = vcl::Dialect::DateText(QDate::currentDate());
    EXPECT_TRUE(today == before || today == after) << today.toStdString();
  }
  EXPECT_EQ(conn_->Scalar("SELECT " + d.NowText()).toString().size(), 19);
  Query q(*conn_);
  q.SetSQL(d.Limit("SELECT code FROM parts ORDER BY code DESC;", 1)).Open();
  EXPECT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.Fields(0).AsString(), "P2");
  EXPECT_EQ(conn_->Scalar("SELECT COUNT(*) FROM parts WHERE name " + d.LikeNoCase() + " :p", Params{{"p", "THI%"}}).toInt(), 1);
  q.SetSQL(d.ListTables()).Open();
  EXPECT_EQ(q.FieldByName("name").AsString(), "parts");

  conn_->Exec("CREATE TABLE " + vcl::Dialect::QuoteIdent("odd \"name\"") + " (x TEXT)");
  EXPECT_EQ(conn_->Scalar("SELECT COUNT(*) FROM " + vcl::Dialect::QuoteIdent("odd \"name\"")).toInt(), 0);
}

// Stations whose transactions read before they write, all at once: each waits for the
// others' write locks (SQLite) or row locks (PostgreSQL), none fails, no write is lost.
TEST_P(DataTest, TransactionsThatReadFirstWaitForOtherWritersAndLoseNothing) {
  conn_->Exec("CREATE TABLE counter (id INTEGER PRIMARY KEY, n INTEGER)");
  conn_->Exec("INSERT INTO counter (id, n) VALUES (1, 0)");
  constexpr int kStations = 4, kRounds = 10;
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), kStations, [](vcl::Connection& own, int) {
    for (int i = 0; i < kRounds; ++i) {
      vcl::Transaction t(own);
      const int n = own.Scalar("SELECT n FROM counter WHERE id = 1" + own.dialect().ForUpdate()).toInt();
      own.Exec("UPDATE counter SET n = :n WHERE id = 1", {{"n", n + 1}});
      t.Commit();
    }
  });
  EXPECT_EQ(failures, std::vector<std::string>(kStations));
  EXPECT_EQ(conn_->Scalar("SELECT n FROM counter").toInt(), kStations * kRounds);
}

// A row read with ForKeyShare on PostgreSQL: its other columns change meanwhile, but it
// is not deleted, nor locked for change, until the reading transaction ends.
TEST_P(DataTest, ARowReadForKeyShareStaysUntilTheTransactionEnds) {
  if (GetParam() != Engine::PostgreSQL) GTEST_SKIP() << "SQLite's transactions hold the write lock from their start";
  conn_->Exec("CREATE TABLE stock (id INTEGER PRIMARY KEY, n INTEGER)");
  conn_->Exec("INSERT INTO stock (id, n) VALUES (1, 5)");
  Connection other;
  other.Open(db_->Params());
  vcl::testing::WaitBriefly(other, 1);
  {
    vcl::Transaction t(*conn_);
    EXPECT_EQ(conn_->Scalar("SELECT n FROM stock WHERE id = 1" + conn_->dialect().ForKeyShare()).toInt(), 5);
    EXPECT_EQ(other.Exec("UPDATE stock SET n = n - 1 WHERE id = 1"), 1);
    EXPECT_THROW(other.Exec("DELETE FROM stock WHERE id = 1"), DbError);
    EXPECT_THROW(other.Scalar("SELECT id FROM stock WHERE id = 1" + other.dialect().ForUpdate()), DbError);
    t.Commit();
  }
  EXPECT_EQ(other.Exec("DELETE FROM stock WHERE id = 1"), 1);
}

// A serial read and then given: under the table lock no two stations are given the same
// one, and a writer that will not wait is refused until the lock's transaction ends.
TEST_P(DataTest, TableLockGivesEachSerialOnceAndHoldsOtherWritersOff) {
  conn_->Exec("CREATE TABLE serials (n INTEGER)");
  EXPECT_THROW(vcl::LockTableForWrite(*conn_, "serials"), std::logic_error);
  constexpr int kStations = 4, kRounds = 10;
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), kStations, [](vcl::Connection& own, int) {
    for (int i = 0; i < kRounds; ++i) {
      vcl::Transaction t(own);
      vcl::LockTableForWrite(own, "serials");
      const int next = own.Scalar("SELECT coalesce(max(n), 0) FROM serials").toInt() + 1;
      own.Exec("INSERT INTO serials (n) VALUES (:n)", {{"n", next}});
      t.Commit();
    }
  });
  EXPECT_EQ(failures, std::vector<std::string>(kStations));
  EXPECT_EQ(conn_->Scalar("SELECT count(distinct n) FROM serials").toInt(), kStations * kRounds);
  EXPECT_EQ(conn_->Scalar("SELECT max(n) FROM serials").toInt(), kStations * kRounds);

  Connection other;
  other.Open(db_->Params());
  vcl::testing::WaitBriefly(other, 0);
  {
    vcl::Transaction t(*conn_);
    vcl::Transaction inner(*conn_);  // a savepoint: the lock still lasts to the end of the whole
    vcl::LockTableForWrite(*conn_, "serials");
    inner.Commit();
    EXPECT_THROW(other.Exec("INSERT INTO serials (n) VALUES (0)"), DbError);
    t.Commit();
  }
  EXPECT_NO_THROW(other.Exec("INSERT INTO serials (n) VALUES (0)"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DataTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

TEST(ConnectionTest, OpenFailuresThrow) {
  Connection c;
  vcl::ConnectionParams p;
  p.database = "/nonexistent-folder/sub/x.db";
  EXPECT_THROW(c.Open(p), DbError);
  EXPECT_FALSE(c.Connected());
  auto pg = vcl::testing::PgCluster::Shared().Params("no_such_database");
  EXPECT_THROW(c.Open(pg), DbError);
  EXPECT_THROW(c.Exec("SELECT 1"), DbError);
}

TEST(ConnectionTest, ConnectionsAreIndependent) {
  vcl::testing::TestDatabase db(Engine::SQLite);
  Connection a, b;
  a.Open(db.Params());
  b.Open(db.Params());
  EXPECT_NE(a.ConnectionName(), b.ConnectionName());
  a.Exec("CREATE TABLE t (x INTEGER)");
  a.Exec("INSERT INTO t VALUES (1)");
  EXPECT_EQ(b.Scalar("SELECT x FROM t").toInt(), 1);
  a.Close();
  EXPECT_EQ(b.Scalar("SELECT COUNT(*) FROM t").toInt(), 1);
}

TEST(PgClusterTest, FoldersOfGoneProgramsAreSwept) {
  // A process that has ended (and been reaped) owns the stale folder.
  QProcess p;
  p.start("true", {});
  ASSERT_TRUE(p.waitForStarted());
  const qint64 gone = p.processId();
  ASSERT_TRUE(p.waitForFinished());
  const qint64 self = QCoreApplication::applicationPid();
  QDir root(vcl::testing::PgCluster::ClusterRoot());
  const QString stale = root.filePath(QString("vcl-pg-%1-stale%2").arg(gone).arg(self));
  const QString alive = root.filePath(QString("vcl-pg-%1-alive").arg(self));
  for (auto [dir, pid] : {std::pair{stale, gone}, std::pair{alive, self}}) {
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile f(dir + "/owner.pid");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(pid));
  }
  vcl::testing::PgCluster::SweepAbandoned();
  EXPECT_FALSE(QDir(stale).exists());
  EXPECT_TRUE(QDir(alive).exists());
  QDir(alive).removeRecursively();
}
