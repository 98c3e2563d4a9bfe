/*
 * Exercises the SQLite wrapper on database files in temporary folders, from plain statements to
 * loaded tables and bound queries. Failures arrive as CppSQLite3Exception, which Raised turns into
 * text and code for comparison. Misuse found by the wrapper itself carries code 1000, while errors
 * from SQLite keep SQLite's number.
 */
#include "engine/sqlite_db.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

using namespace engine;

namespace {

// The composed message of what the statement raises ("" when nothing is raised).
template <typename F>
std::string Raised(F&& f, int* code = nullptr) {
  try {
    f();
  } catch (const CppSQLite3Exception& e) {
    // The code is written only when something is raised, so callers start theirs at 0. Exceptions
    // of other types pass through and fail the test.
    if (code) *code = e.Code();
    return e.Message();
  }
  return "";
}

class SqliteLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    db.OpenFile(dir.Path("t.db").string());
    db.RunStatement("create table t(name TEXT, all_size INTEGER);");
  }
  // Members are destroyed in reverse order, so the database goes before the folder that holds its
  // file.
  TempDir dir;
  CppSQLite3DB db;
};

TEST_F(SqliteLayer, ScalarsAndTheirFailures) {
  EXPECT_TRUE(db.HasTable("t"));
  EXPECT_FALSE(db.HasTable("missing"));
  int code = 0;
  // The table is still empty: a scalar query without a row is an error, not an empty value.
  EXPECT_EQ(Raised([&] { db.RunScalar("select name from t;"); }, &code),
            "CPPSQLITE_ERROR[1000]: Invalid scalar query");
  EXPECT_EQ(code, 1000);
  // A statement that cannot be prepared carries no text of its own.
  EXPECT_EQ(Raised([&] { db.RunQuery("selec nonsense"); }), "SQLITE_ERROR[1]: ");
  EXPECT_NE(Raised([&] { db.RunStatement("insert into nowhere values(1);"); }).find("no such table"),
            std::string::npos);
}

TEST_F(SqliteLayer, TablesReadByExactColumnNameWithNullDefaults) {
  db.RunStatement("insert into t values('a''b', 5);");
  db.RunStatement("insert into t values(NULL, NULL);");
  CppSQLite3Table table = db.LoadTable(L"select * from t;");
  ASSERT_EQ(table.RowCount(), 2);
  EXPECT_STREQ(table.TextOf("name", "-"), "a'b");
  EXPECT_EQ(table.Int64Of("all_size", 0), 5);
  table.SelectRow(1);
  EXPECT_TRUE(table.IsNull("name"));
  // NULL yields the caller's default, here 7, so a stored 0 and a NULL can be told apart by
  // choosing another default.
  EXPECT_EQ(table.Int64Of("all_size", 7), 7);
  // The lookup is case-sensitive, although SQLite itself ignores case in column names.
  EXPECT_EQ(Raised([&] { table.ValueOf("Name"); }), "CPPSQLITE_ERROR[1000]: Invalid field name requested");
  EXPECT_EQ(Raised([&] { table.SelectRow(2); }), "CPPSQLITE_ERROR[1000]: Invalid row index requested");

  // A sum over no rows is still one row, holding NULL, so the row count is 1 and the value comes
  // from the default.
  CppSQLite3Table sum = db.LoadTable(L"select sum(all_size) as all_size from t where name = 'x';");
  ASSERT_EQ(sum.RowCount(), 1);
  EXPECT_EQ(sum.Int64Of("all_size", 0), 0);

  CppSQLite3Table none = db.LoadTable(L"select * from t where 0;");
  EXPECT_EQ(none.RowCount(), 0);
  EXPECT_EQ(Raised([&] { none.SelectRow(0); }), "CPPSQLITE_ERROR[1000]: Invalid row index requested");
}

TEST_F(SqliteLayer, BoundValuesAreNeverPartOfTheStatement) {
  CppSQLite3Statement insert = db.Prepare("insert into t values(?, ?);");
  insert.Bind(1, std::string("x'); drop table t; --"));
  // A value beyond 32 bits shows that nothing on the way in or out narrows it.
  insert.Bind(2, int64_t(1) << 40);
  EXPECT_EQ(insert.Execute(), 1);
  CppSQLite3Statement select = db.Prepare("select * from t where name = ?;");
  select.Bind(1, std::string("x'); drop table t; --"));
  CppSQLite3Query query = select.Query();
  // The query already stands on its first row, so values are read before any NextRow.
  ASSERT_FALSE(query.AtEnd());
  EXPECT_EQ(query.Int64Of("all_size", 0), int64_t(1) << 40);
  // Columns count from 0, so 2 is one past the last, whereas Bind counts parameters from 1.
  EXPECT_EQ(Raised([&] { query.ValueOf(2); }), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
  query.NextRow();
  EXPECT_TRUE(query.AtEnd());
  query.Release();
  // A released query raises instead of reporting its end.
  EXPECT_EQ(Raised([&] { query.AtEnd(); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST(SqliteLayerFiles, NotADatabaseOpensButFailsAtTheFirstStatement) {
  TempDir dir;
  TempDir::Write(dir.Path("junk.db"), std::string(4096, 'j'));
  CppSQLite3DB db;
  // SQLite does not read the file's header until a statement needs it, so opening junk succeeds
  // and the first lookup fails with 26, SQLITE_NOTADB. The file must not be empty, since SQLite
  // takes an empty file for a new database.
  db.OpenFile(dir.Path("junk.db").string());
  int code = 0;
  const std::string message = Raised([&] { db.HasTable("global"); }, &code);
  EXPECT_EQ(code, 26);
  EXPECT_EQ(message.rfind("UNKNOWN_ERROR[26]: ", 0), 0u) << message;

  CppSQLite3DB closed;
  EXPECT_EQ(Raised([&] { closed.RunStatement("begin;"); }), "CPPSQLITE_ERROR[1000]: Database not open");
}

}  // namespace
