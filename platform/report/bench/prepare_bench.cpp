// Laying out long lists: a ledger of many rows with a stretched name column, group sums
// and page totals.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "report/report.h"

namespace {

// The dataset name d and the fields lb, mc and je must match the table built in the benchmark. A
// change of d.lb closes a group with its subtotal.
const char* kLedger = R"(<report><page paper="A4">
  <pageheader height="8"><memo width="190" height="8" align="center">[kvz_title]</memo></pageheader>
  <data dataset="d">
    <header height="6" repeat="true"><memo width="60" height="6" frame="all">名称</memo>
      <memo left="60" width="30" height="6" frame="all">金额</memo></header>
    <group condition="d.lb"><footer height="6"><memo width="90" height="6">小计 [Sum(d.je)]</memo></footer></group>
    <row height="6"><memo width="60" height="6" frame="all" stretch="true">[d.mc]</memo>
      <memo left="60" width="30" height="6" frame="all" align="right" format="#,##0.00">[d.je]</memo></row>
    <footer height="6"><memo width="90" height="6">合计 [Sum(d.je)] 大写 [Copy(d.mc, 1, 2)]</memo></footer>
  </data>
  <pagefooter height="6"><memo width="190" height="6" align="center">第[Page]页 共[TotalPages]页</memo></pagefooter>
</page></report>)";

void BM_PrepareLedger(benchmark::State& state) {
  auto rows = std::make_shared<report::TableDataSet>(QStringList{"lb", "mc", "je"});
  // Integer division puts 50 consecutive rows into a group: rows 0 to 49 get 0, and 1000 rows make
  // 20 groups.
  for (int i = 0; i < state.range(0); ++i)
    rows->AddRow({i / 50, QStringLiteral("配件名称%1 规格型号说明").arg(i), i * 1.25});
  report::Report r;
  r.LoadFromText(kLedger);
  r.SetDataSet("d", rows);
  // Answers with one fixed text whatever name is asked for; the page header's kvz_title is such a
  // name.
  r.OnGetValue = [](const QString&, QVariant& v) { v = QStringLiteral("车友汽修"); };
  for (auto _ : state) {
    // Building the rows and loading the layout stay outside the loop, so the timing covers the
    // preparing alone.
    r.PrepareReport();
    benchmark::DoNotOptimize(r.PageCount());
  }
  // Counts rows as items, which makes the rates of both sizes comparable.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PrepareLedger)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform when constructed; offscreen needs
  // no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
