// One keystroke in the member picker among 100,000 members with 150,000 further vehicles:
// the picker's search as the window runs it (statement, rows read, grid reloaded), beside
// the sqlite3 shell and psql running the same statement on the same data. Compare the
// pairs' times.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "dealer/data_module.h"
#include "vcl/testing/shell.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/khgl/members.h"
#include "dealer/schema.h"
#include "vcl/testing/pg_cluster.h"

namespace {

using namespace dealer;

constexpr int kMembers = 100000;
constexpr int kVehicles = 150000;
const QString kTyped = "A1234";  // the plate box after its fifth key

void Fill(vcl::Connection& conn) {
  schema::SeedOptions o;
  o.adminPasswordStored = "x";
  o.wubi = false;
  schema::CreateAccountSet(conn, o, "*qx1@");
  vcl::Transaction t(conn);
  conn.Exec(QString("insert into CustomerMember (code_id, up_dm, kh, khmc, khmc_jm, lxdh, lxr) "
                    "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                    "select i, 'Z' || i, 'K' || i, '苏A' || i, 'SA' || i, '139' || i, '联系人' from n")
                .arg(kMembers));
  conn.Exec(QString("insert into RepairCustomer_Mx (glid, cphm, cphm_jm) "
                    "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                    "select (i % %2) + 1, '苏B' || i, 'SB' || i from n")
                .arg(kVehicles)
                .arg(kMembers));
  t.Commit();
}

// The picker's statement with its values written in, for the shells.
QString LiteralStatement() {
  vcl::Params p;
  QString sql = khgl::MemberPickerSql(kTyped, "", "", false, &p);
  for (const auto& [name, value] : p.Named()) sql.replace(":" + name, "'" + value.toString() + "'");
  return sql;
}

struct Fixture {
  explicit Fixture(vcl::Engine e) : db(e, "pickerbench") {
    Data().Conn.Open(db.Params());
    Fill(Data().Conn);
  }
  ~Fixture() { DestroyData(); }
  vcl::testing::TestDatabase db;
};

void Keystrokes(benchmark::State& state, vcl::Engine engine) {
  Fixture f(engine);
  khgl::MemberPicker picker;
  int rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    picker.khmc->blockSignals(true);
    picker.khmc->setText(kTyped.left(kTyped.size() - 1));
    picker.khmc->blockSignals(false);
    state.ResumeTiming();
    picker.khmc->setText(kTyped);  // the key: the search runs and the grid reloads
    rows = picker.GridEh_khda->model()->rowCount();
  }
  state.counters["rows"] = rows;
}

void Shell(benchmark::State& state, vcl::Engine engine) {
  Fixture f(engine);
  const QString sql = LiteralStatement();
  const vcl::ConnectionParams& p = f.db.Params();
  for (auto _ : state) vcl::testing::RunInShell(p, sql);
}

void BM_PickerKeystroke_SQLite(benchmark::State& s) { Keystrokes(s, vcl::Engine::SQLite); }
void BM_Sqlite3ShellSameStatement(benchmark::State& s) { Shell(s, vcl::Engine::SQLite); }
void BM_PickerKeystroke_PostgreSQL(benchmark::State& s) { Keystrokes(s, vcl::Engine::PostgreSQL); }
void BM_PsqlSameStatement(benchmark::State& s) { Shell(s, vcl::Engine::PostgreSQL); }

BENCHMARK(BM_PickerKeystroke_SQLite)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Sqlite3ShellSameStatement)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PickerKeystroke_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PsqlSameStatement)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
