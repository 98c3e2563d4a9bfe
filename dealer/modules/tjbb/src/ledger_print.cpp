// The cash-flow ledger's detail print.
#include "dealer/tjbb/ledger_print.h"

#include "dealer/tjbb/business_report.h"
#include "dealer/tjbb/print.h"
#include "report/report.h"

namespace dealer::tjbb {

namespace {

// The list headings begin with a bracket: "[出库收入]" goes out as "[[出库收入]", which keeps it from
// being read as an expression. Field expressions such as those in DataBlock must therefore not
// pass through here.
QString Text(const QString& s) { return QString(s).replace("[", "[[").toHtmlEscaped(); }

// A column of a list: the dataset field, its printed title and its width in millimetres. The money
// flag right-aligns the title and the value and gives the value two decimals.
struct Col {
  const char *field, *title;
  int width;
  bool money;
};
// The lists in print order, with their dataset, heading and columns (after "序号").
struct ListDef {
  // The index into the queries and the subtotals, so the print order of the lists may differ from
  // the order of the section values.
  LedgerSection section;
  // The dataset name is written into the template by DataBlock and bound to the query by Load,
  // both from this one field.
  const char *dataset, *heading;
  QList<Col> cols;
};
// The widths of each list must add up to 180, which with the number column makes the full 195. The
// beauty list, for example, has 22 + 33 + 6 * 18 + 17 = 180. A wider column has to take its room
// from another in the same list.
const QList<ListDef>& Lists() {
  static const QList<ListDef> lists = {
      {kSalesIn, "Query_kc", "[出库收入]",
       {{"jkrq", "结算日期", 30, false}, {"khmc", "客户名称", 70, false}, {"jsfs", "结算方式", 35, false},
        {"C_bcjk_hj", "收款金额", 45, true}}},
      {kPurchaseOut, "Query_rk", "[入库支出]",
       {{"jkrq", "结算日期", 30, false}, {"gys", "供应商名称", 70, false}, {"jsfs", "结算方式", 35, false},
        {"C_bcjk_hj", "付款金额", 45, true}}},
      {kRepairIn, "Query_wx", "[维修收入]",
       {{"jkrq", "结算日期", 30, false}, {"cphm_mx", "客户名称", 70, false}, {"jsfs", "结算方式", 35, false},
        {"C_bcjk_hj", "收款金额", 45, true}}},
      {kOtherIn, "Query_sr", "[其他收入]",
       {{"rq", "收入日期", 30, false}, {"xmmc", "项目名称", 70, false}, {"zffs", "结算方式", 35, false},
        {"srje", "收入金额", 45, true}}},
      {kOtherOut, "Query_zc", "[其他支出]",
       {{"rq", "支出日期", 30, false}, {"xmmc", "项目名称", 70, false}, {"zffs", "结算方式", 35, false},
        {"zcje", "支出金额", 45, true}}},
      {kBeautyIn, "Query_mr", "[美容收入]",
       {{"rq", "结算日期", 22, false}, {"khmc", "客户名称", 33, false}, {"B_rmb", "现金", 18, true},
        {"B_xyk", "信用卡", 18, true}, {"B_qdgz", "挂帐", 18, true}, {"B_czjk", "充值卡", 18, true},
        {"B_yhj", "优惠券", 18, true}, {"B_syjf", "使用积分", 18, true}, {"B_ywjd", "公司接待", 17, true}}},
      {kTopUpIn, "Query_cz", "[充值收入]",
       {{"rq", "结算日期", 30, false}, {"khmc", "客户名称", 70, false}, {"B_rmb", "现金", 27, true},
        {"B_xyk", "信用卡", 27, true}, {"B_qdgz", "挂帐", 26, true}}},
  };
  return lists;
}

const int kNumberWidth = 15;  // "序号"
// The page is 210 wide with margins of 5 and 10, as written in Template: 210 - 5 - 10 = 195.
// Changing a margin there means changing this and the column widths.
const int kWidth = 195;       // A4 less the left and right margins

// The body is inserted as it stands, so literal text must come through Text first, while
// expressions are passed raw. It is the last argument because a chained arg call would take a "%1"
// inside an earlier text for a placeholder.
QString Memo(double left, double top, double width, double height, const QString& body, const QString& extra = {}) {
  return QString("      <memo left=\"%1\" top=\"%2\" width=\"%3\" height=\"%4\"%5>%6</memo>\n")
      .arg(left)
      .arg(top)
      .arg(width)
      .arg(height)
      .arg(extra.isEmpty() ? QString() : " " + extra)
      .arg(body);
}

// The band before a list: the subtotal of the list above (when there is one), the heading
// and the column titles.
QString HeaderBand(const ListDef& d, const QString& subtotalAbove) {
  QString x;
  double y = 0;
  // Null, not empty, means that no list came before: an empty but non-null subtotal still takes
  // its line. Without a subtotal the heading is at 0, the titles at 6 and the band is 13 high;
  // with one they move to 7 and 13 and the band is 20 high.
  if (!subtotalAbove.isNull()) {
    x += Memo(0, 0, kWidth, 6, Text(subtotalAbove), "align=\"right\"");
    y = 7;
  }
  x += Memo(0, y, kWidth, 6, Text(d.heading), "bold=\"true\"");
  y += 6;
  x += Memo(0, y, kNumberWidth, 6, "序号", "frame=\"bottom\" bold=\"true\"");
  double left = kNumberWidth;
  for (const Col& c : d.cols) {
    x += Memo(left, y, c.width, 6, Text(c.title),
              QString("frame=\"bottom\" bold=\"true\"") + (c.money ? " align=\"right\"" : ""));
    left += c.width;
  }
  // The arg call applies to the opening tag alone, before x is appended, so percent signs in the
  // headings are left untouched.
  return QString("    <band height=\"%1\">\n").arg(y + 7) + x + "    </band>\n";
}

QString DataBlock(const ListDef& d) {
  QString x = QString("    <data dataset=\"%1\">\n      <row height=\"5\">\n").arg(d.dataset);
  x += "  " + Memo(0, 0, kNumberWidth, 5, "[Line]");
  double left = kNumberWidth;
  for (const Col& c : d.cols) {
    // Builds a field expression such as [Query_kc."jkrq"], whose single bracket is what lets the
    // report evaluate it for each row.
    x += "  " + Memo(left, 0, c.width, 5, QString("[%1.\"%2\"]").arg(d.dataset, c.field),
                     c.money ? "align=\"right\" format=\"0.00\"" : "wrap=\"false\"");
    left += c.width;
  }
  return x + "      </row>\n    </data>\n";
}

}  // namespace

LedgerDetailPrint::LedgerDetailPrint(vcl::Connection& c) {
  // Each section gets a query of its own on the one connection, because the report needs all the
  // lists available together.
  for (auto& q : queries_) q = std::make_unique<vcl::Query>(c);
}

LedgerDetailPrint::~LedgerDetailPrint() = default;

// Fills the queries that Load binds to the report, so it has to run before Show. FillLedgerDetail
// does this as its last step.
void LedgerDetailPrint::Open(const QString& from, const QString& to) {
  for (const ListDef& d : Lists()) OpenLedgerSection(*queries_[d.section], d.section, from, to);
}

QByteArray LedgerDetailPrint::Template() const {
  QString x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report title=\"资金流水帐\">\n";
  x += QString("  <page width=\"210\" height=\"297\" left=\"5\" top=\"%1\" right=\"10\" bottom=\"1\" font=\"宋体\" "
               "size=\"9\">\n")
           .arg(topMargin);
  x += "    <title height=\"" + QString::number(titleTop + 22) + "\">\n";
  // A title size of zero or less falls back to 16.
  x += Memo(0, titleTop, kWidth, 10, Text(gsmc),
            QString("align=\"center\" bold=\"true\" size=\"%1\"").arg(titleSize > 0 ? titleSize : 16));
  x += Memo(0, titleTop + 13, 120, 6, Text(sjc_z));
  x += Memo(120, titleTop + 13, kWidth - 120, 6, Text(dyrq), "align=\"right\"");
  x += QString("      <line x1=\"0\" y1=\"%1\" x2=\"%2\" y2=\"%1\" width=\"0.3\"/>\n").arg(titleTop + 20).arg(kWidth);
  x += "    </title>\n";
  // Each subtotal is printed one step late, in the header band of the following list: the sales
  // subtotal stands above the purchase heading. The last list has no follower, so the closing band
  // after the loop prints its subtotal.
  QString above;  // null: no list above
  for (const ListDef& d : Lists()) {
    x += HeaderBand(d, above);
    x += DataBlock(d);
    above = subtotals[d.section];
  }
  x += "    <band height=\"7\">\n" + Memo(0, 0, kWidth, 6, Text(above), "align=\"right\"") + "    </band>\n";
  x += "    <summary height=\"10\">\n";
  x += QString("      <line x1=\"0\" y1=\"1\" x2=\"%1\" y2=\"1\" width=\"0.3\"/>\n").arg(kWidth);
  x += Memo(0, 2, kWidth, 6, Text(net), "align=\"right\" bold=\"true\"");
  x += QString("      <line x1=\"0\" y1=\"9\" x2=\"%1\" y2=\"9\" width=\"0.3\"/>\n").arg(kWidth);
  x += "    </summary>\n  </page>\n</report>\n";
  return x.toUtf8();
}

// Returns false when the template cannot be loaded, and no dataset is bound then; Show prints
// nothing in that case.
bool LedgerDetailPrint::Load(report::Report& rep) const {
  if (!rep.LoadFromText(Template())) return false;
  for (const ListDef& d : Lists()) rep.SetDataSet(d.dataset, *queries_[d.section]);
  return true;
}

void LedgerDetailPrint::Show(const QString& name, QWidget* parent) {
  report::Report rep;
  if (Load(rep)) ShowPreparedReport(rep, name, true, parent);
}

// Subtotals and net come from the ledger already computed and are not summed from the printed
// rows. Open is given the same ledger's from and to, so that lists and totals cover one period.
void FillLedgerDetail(LedgerDetailPrint& p, const CashLedger& last, const QString& company, const QString& printDate) {
  p.gsmc = company + "  资金流水帐";
  p.sjc_z = last.period;
  p.dyrq = "打印日期:" + printDate;
  for (int s = 0; s < kSectionCount; ++s) p.subtotals[s] = "小计:" + MoneyText(last.totals[s]);
  p.net = "合计:" + MoneyText(last.net);
  p.Open(last.from, last.to);
}

}  // namespace dealer::tjbb
