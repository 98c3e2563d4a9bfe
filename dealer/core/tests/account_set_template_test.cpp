// The fixtures' account set copied from a kept template: the same set a fresh build makes,
// and a template of its own for every change of what shapes the set.
#include <gtest/gtest.h>

#include <QSet>

#include "dealer/rights.h"
#include "dealer/schema.h"
#include "dealer/testing/account_set.h"
#include "vcl/data.h"
#include "vcl/testing/pg_cluster.h"

namespace {

using dealer::testing::AccountSetTemplate;
using vcl::Engine;
using vcl::testing::TemplateEntryName;

// Checks the account set template that the fixtures copy from two sides. The first test compares
// template names as single inputs change, without opening a database. The parameterized test
// builds one database from the template and one with the fresh flag, dumps both to text through
// the suite's static helper and compares the dumps, once per engine. Both tests start from these
// options, so a difference comes from what a test changes on top of them.
dealer::schema::SeedOptions Options() {
  dealer::schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  return o;
}

TEST(AccountSetTemplate, EachOptionTheRightsAndTheEngineMakeATemplateOfTheirOwn) {
  const QString base = TemplateEntryName(AccountSetTemplate(Engine::SQLite, Options(), "*qx1@"), Engine::SQLite);
  // Equal inputs must give an equal name, or no kept template would ever be found again.
  EXPECT_EQ(TemplateEntryName(AccountSetTemplate(Engine::SQLite, Options(), "*qx1@"), Engine::SQLite), base);
  using Change = std::function<void(dealer::schema::SeedOptions&)>;
  const std::vector<std::pair<const char*, Change>> changes{
      {"administrator", [](auto& o) { o.adminName = "boss"; }},
      {"password", [](auto& o) { o.adminPasswordStored = "y"; }},
      {"company", [](auto& o) { o.companyName = "测试汽修厂"; }},
      {"date", [](auto& o) { o.today = "2011-01-05"; }},
      {"wubi", [](auto& o) { o.wubi = true; }},
  };
  // Starting with the base name and adding each new one makes every change differ from the base
  // and from all changes before it, so two options cannot share a template.
  QSet<QString> names{base};
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    dealer::schema::SeedOptions o = Options();
    change(o);
    const QString name = TemplateEntryName(AccountSetTemplate(Engine::SQLite, o, "*qx1@"), Engine::SQLite);
    EXPECT_FALSE(names.contains(name));
    names << name;
  }
  const QString rights = TemplateEntryName(AccountSetTemplate(Engine::SQLite, Options(), "*qx1@,*qx2@"), Engine::SQLite);
  const QString engine = TemplateEntryName(AccountSetTemplate(Engine::PostgreSQL, Options(), "*qx1@"), Engine::PostgreSQL);
  EXPECT_FALSE(names.contains(rights));
  EXPECT_FALSE(names.contains(engine));
}

class AccountSetCopyTest : public ::testing::TestWithParam<Engine> {
 protected:
  // Every row of every table, as text, sorted within its table.
  static QStringList Contents(const vcl::ConnectionParams& p) {
    vcl::Connection c;
    c.Open(p);
    vcl::Query tables(c);
    // Each engine lists its tables in its own catalogue; the filters leave out SQLite's internal
    // tables and PostgreSQL's views and system schemas.
    tables.SetSQL(p.engine == Engine::SQLite
                      ? "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' order by name"
                      : "select table_name from information_schema.tables where table_schema = 'public' and "
                        "table_type = 'BASE TABLE' order by table_name");
    tables.Open();
    QStringList out;
    for (; !tables.Eof(); tables.Next()) {
      // Lower case lets the comparison with "schemaversion" below hold however the engine reports
      // the name.
      const QString table = tables.Fields(0).AsString().toLower();
      vcl::Query rows(c);
      rows.SetSQL("select * from " + table);
      rows.Open();
      QStringList lines;
      for (; !rows.Eof(); rows.Next()) {
        QStringList values;
        for (int i = 0; i < rows.FieldCount(); ++i) {
          QString value = rows.Fields(i).AsString();
          // When the set was stamped: the copy carries the template's time, of the same day.
          if (table == "schemaversion" && rows.FieldNames()[i].toLower() == "upgraded") value = value.left(10);
          values << value;
        }
        lines << values.join('|');
      }
      // The select has no order by, so the engine may return rows in any order; sorting makes
      // equal tables give equal text and keeps duplicate rows.
      lines.sort();
      // The count line also records an empty table, as its name followed by ": 0", so a table
      // missing from one database shows up.
      out << table + ": " + QString::number(lines.size());
      out << lines;
    }
    return out;
  }
};

TEST_P(AccountSetCopyTest, TheCopyHoldsWhatAFreshBuildHolds) {
  const dealer::schema::SeedOptions o = Options();
  // The copy first: its program's cluster then starts from the kept data folder.
  const vcl::testing::TestDatabase copy(GetParam(), "copy", AccountSetTemplate(GetParam(), o, dealer::AllRightsText()));
  const vcl::testing::TestDatabase fresh(GetParam(), "fresh", AccountSetTemplate(GetParam(), o, dealer::AllRightsText(), true));
  const QStringList made = Contents(fresh.Params());
  // Two empty dumps would compare equal, so the fresh one must first prove to hold real content.
  EXPECT_GT(made.size(), 100);
  EXPECT_TRUE(made.contains("schemaversion: 1")) << made.join('\n').left(2000).toStdString();
  const QStringList copied = Contents(copy.Params());
  // Joined into one string per side, a mismatch is reported by gtest as a line-by-line difference.
  EXPECT_EQ(copied.join('\n').toStdString(), made.join('\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Engines, AccountSetCopyTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
