// The "begins with" part look-up finds the same rows whatever order the database sorts text
// in: on SQLite, on PostgreSQL in the C collation, and on PostgreSQL databases that sort by a
// language's rules (case and accents second, punctuation in its own order, Chinese by its
// reading), where a range in the database's own order misses rows and takes wrong ones.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <tuple>

#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "dealer/rk/forms.h"
#include "dealer/rk/part_lookup.h"
#include "dealer/schema.h"
#include "vcl/data.h"
#include "rk_fixture.h"
#include "vcl/testing/pg_cluster.h"

namespace dealer::rk {
namespace {

struct Collation {
  vcl::Engine engine;
  const char* icuLocale;  // the database's collation on PostgreSQL; nullptr for C
  const char* name;
};

class CollatedLookupTest : public ::testing::TestWithParam<Collation> {
 protected:
  void SetUp() override {
    const Collation s = GetParam();
    if (s.engine == vcl::Engine::SQLite || !s.icuLocale) {
      db_ = std::make_unique<vcl::testing::TestDatabase>(s.engine, "lookup");
      conn_.Open(db_->Params());
    } else {
      vcl::testing::PgCluster& cluster = vcl::testing::PgCluster::Shared();
      database_ = QStringLiteral("collated_%1_%2").arg(s.name).arg(QCoreApplication::applicationPid()).toLower();
      vcl::Connection admin;
      admin.Open(cluster.Params("postgres"));
      admin.Exec("create database " + database_ +
                 " template template0 encoding 'UTF8' locale 'C.UTF-8' locale_provider icu icu_locale '" +
                 s.icuLocale + "'");
      admin.Close();
      conn_.Open(cluster.Params(database_));
      ASSERT_EQ(conn_.Scalar("select datlocprovider::text || ':' || daticulocale from pg_database where datname = "
                             "current_database()")
                    .toString(),
                QString("i:") + s.icuLocale);
    }
    schema::SeedOptions o;
    o.wubi = false;
    schema::CreateAccountSet(conn_, o, QString());
  }
  void TearDown() override {
    DestroyData();
    MutableLogin() = LoginValues{};
    MutableParams() = ParamValues{};
    if (!database_.isEmpty()) vcl::testing::PgCluster::Shared().DropDatabase(database_);
  }

  QStringList Codes(const QString& typed, bool byCode, bool fromMaster = false) {
    vcl::Params p;
    const QString sql = PartLookupSql(typed, byCode, "1", fromMaster, conn_.engine(), &p);
    QStringList out;
    for (const QStringList& row : conn_.TextRows(sql, p)) out << row[1];
    return out;
  }

  std::unique_ptr<vcl::testing::TestDatabase> db_;
  QString database_;
  vcl::Connection& conn_ = Data().Conn;  // the windows' connection too
};

TEST_P(CollatedLookupTest, BeginsWithMatchesByCodePointOnEveryCollation) {
  // Codes a language's order puts inside or outside a range of the typed text wrongly.
  const char* const rows[][3] = {
      {"ab-1", "机油滤清器", "JYLQQ"}, {"AB-2", "机油泵", "JYB"},   {"Ab-3", "机械表", "JXB"},
      {"A_1", "空气滤清器", "KQLQQ"},  {"A-1", "刹车片", "SCP"},    {"A%1", "火花塞", "HHS"},
      {"A&1", "雨刮片", "YGP"},        {"éa", "机沺垫", "JTD"},     {"ê1", "水泵", "SB"},
      {"e1", "机Ａ型", "jaX"},          {"Éb", "正时皮带", "ZSPD"}, {"A\U00010000", "发电机", "FDJ"},
  };
  for (const auto& r : rows)
    for (const char* table : {"Stock", "Attributes"})
      conn_.Exec(QString("insert into %1 (pjbm, pjmc, pjmc_jm) values (:c, :n, :j)").arg(table),
                 {{"c", QString::fromUtf8(r[0])}, {"n", QString::fromUtf8(r[1])}, {"j", QString::fromUtf8(r[2])}});

  struct Case {
    const char* typed;
    bool byCode;
    QStringList codes;  // newest first
  } cases[] = {
      // As typed, in upper and in lower case; a mixed case is no match.
      {"ab", true, {"AB-2", "ab-1"}},
      {"AB-", true, {"AB-2", "ab-1"}},
      // The wildcards and the punctuation about them are plain characters.
      {"A_", true, {"A_1"}},
      {"a%", true, {"A%1"}},
      {"A&", true, {"A&1"}},
      // Accents are characters of their own.
      {"é", true, {"Éb", "éa"}},
      {"e", true, {"e1"}},
      // Chinese names and initials, each by its characters.
      {"机油", false, {"AB-2", "ab-1"}},
      {"机", false, {"e1", "éa", "Ab-3", "AB-2", "ab-1"}},
      {"JY", false, {"AB-2", "ab-1"}},
      // A character beyond the basic plane ends the code.
      {"A\uFFFF", true, {}},
      {"A\U00010000", true, {"A\U00010000"}},
  };
  for (bool fromMaster : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.typed) + (fromMaster ? " (parts master)" : " (stock)"));
      EXPECT_EQ(Codes(QString::fromUtf8(c.typed), c.byCode, fromMaster).join(" ").toStdString(),
                c.codes.join(" ").toStdString());
    }
}

TEST_P(CollatedLookupTest, BeginsWithReadsThroughAnIndex) {
  // Enough rows that reading them all costs more than an index.
  conn_.Exec("insert into Stock (pjbm, pjmc, pjmc_jm) with recursive g(n) as (select 1 union all select n + 1 "
             "from g where n < 20000) select 'P' || n, '零件' || n, 'LJ' || n from g");
  conn_.Exec("analyze");
  const bool pg = conn_.engine() == vcl::Engine::PostgreSQL;
  for (const auto& [typed, byCode, index] : {std::tuple{"AB", true, pg ? "ix_stock_pjbm_c" : "ix_stock_pjbm"},
                                             std::tuple{"机油", false, pg ? "ix_stock_pjmc_c" : "ix_stock_pjmc"}}) {
    vcl::Params p;
    const QString sql = PartLookupSql(QString::fromUtf8(typed), byCode, "1", false, conn_.engine(), &p);
    // A statement with parameters cannot be explained as prepared: the values go in as text.
    QString literal = sql;
    for (auto it = p.Named().crbegin(); it != p.Named().crend(); ++it)  // ":t1" after ":t10"
      literal.replace(":" + it->first, "'" + it->second.toString() + "'");
    QStringList plan;
    for (const QStringList& row : conn_.TextRows((pg ? "explain " : "explain query plan ") + literal))
      plan << row.join(' ');
    EXPECT_TRUE(plan.join('\n').contains(QRegularExpression(QString("\\b%1\\b").arg(index))))
        << plan.join('\n').toStdString();
  }
}

// The receiving bill's pick list, typed into as a clerk does, on the same databases.
TEST_P(CollatedLookupTest, TheReceivingBillsPickListShowsWhatBeginsAsTyped) {
  conn_.Exec("insert into Stock (pjbm, pjmc, pjmc_jm, ck, rksl) values ('A_1', '机油滤清器', 'JYLQQ', '总仓库', 1), "
             "('A-1', '机油泵', 'JYB', '总仓库', 1), ('A%1', '机沺垫', 'JTD', '总仓库', 1), "
             "('Ab-1', '机械表', 'JXB', '总仓库', 1)");
  MutableLogin().CurUserName = MutableLogin().CurMakerName = MutableLogin().CurOperName = "admin";
  MutableLogin().CurUserRights = AllRightsText();
  testing::SetWindowReceivingParams(MutableParams());
  MutableParams().cs_rk_bmcx = MutableParams().cs_rk_mccx = "1";
  TForm_rk_rkd f;
  f.BillPrefix = "RK";
  f.car_code->setText(NewBillCode("Storage", "RK"));
  f.FormShow();
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  auto shown = [&] {
    QStringList out;
    if (!f.GridEh_show->isHidden())
      for (int i = 0; i < f.Query_show.RecordCount(); ++i) out << f.Query_show.Value(i, f.Query_show.FieldIndex("pjbm")).toString();
    return out.join(" ").toStdString();
  };
  f.pjbm->setFocus();
  QTest::keyClicks(f.pjbm, "a_");
  EXPECT_EQ(shown(), "A_1");
  QTest::keyClick(f.pjbm, Qt::Key_Backspace);
  QTest::keyClicks(f.pjbm, "%");
  EXPECT_EQ(shown(), "A%1");
  f.pjbm->clear();
  f.pjmc->setFocus();
  f.pjmc->insert(QString::fromUtf8("机油"));  // Chinese comes from the input method
  EXPECT_EQ(shown(), "A-1 A_1");
}

INSTANTIATE_TEST_SUITE_P(Collations, CollatedLookupTest,
                         ::testing::Values(Collation{vcl::Engine::SQLite, nullptr, "SQLite"},
                                           Collation{vcl::Engine::PostgreSQL, nullptr, "PostgreSQL_C"},
                                           Collation{vcl::Engine::PostgreSQL, "en-US", "PostgreSQL_en"},
                                           Collation{vcl::Engine::PostgreSQL, "zh", "PostgreSQL_zh"}),
                         [](const ::testing::TestParamInfo<Collation>& info) { return std::string(info.param.name); });

TEST(PrefixUpperBound, IsTheLeastTextAfterEveryTextWithThePrefix) {
  struct Case {
    const char32_t* prefix;
    const char32_t* bound;
  } cases[] = {
      {U"ab", U"ac"},
      {U"机油", U"机沺"},
      {U"a\uFFFF", U"a\U00010000"},       // past the basic plane, not back to U+0000
      {U"a\U0001F600", U"a\U0001F601"},   // a character of two UTF-16 units
      {U"a\uD7FF", U"a\uE000"},           // over the surrogates
      {U"ab\U0010FFFF", U"ac"},           // the last code point has no successor
      {U"\U0010FFFF\U0010FFFF", U""},     // nothing is after these
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrefixUpperBound(QString::fromUcs4(c.prefix)), QString::fromUcs4(c.bound))
        << QString::fromUcs4(c.prefix).toStdString();
}

}  // namespace
}  // namespace dealer::rk
