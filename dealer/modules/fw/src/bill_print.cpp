// The beauty bill prints laid out in code: the wide form (one row per line) and the 58 mm
// receipt (the name, then price, quantity and amount under it), printed without a preview.
#include <QDateTime>
#include <QLocale>

#include "dealer/fw/history.h"
#include "dealer/data_module.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/khgl/receipt_layout.h"
#include "dealer/khgl/receipts.h"
#include "dealer/params.h"
#include "report/report.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"

namespace dealer::fw {

namespace {

// One layout unit of the payment steps in mm: 20 units make a 4 mm line.
constexpr double kUnitMm = 0.2;
// Print widths in mm. Both forms declare paper kPaperWidth wide, so the receipt fills the left 54
// mm of the page and the wide form 190 mm.
constexpr double kReceiptWidth = 54;
constexpr double kFormWidth = 190;
constexpr double kPaperWidth = 210;
// Millimetres per bill line of the page length: the receipt prints two rows per line.
const Decimal kWideLineMm = Decimal::FromUnits(5 * Decimal::kUnit + 3 * Decimal::kUnit / 10);
// Built from whole units so that 5.3 and 10.6 stay exact; the receipt figure is twice the wide one
// because name and figures take a row each.
const Decimal kReceiptLineMm = Decimal::FromUnits(10 * Decimal::kUnit + 6 * Decimal::kUnit / 10);
// Covers the title, heads and summary; BillPageLengthMm adds the bill lines and payment lines to
// it.
constexpr int kBasePageMm = 190;

using khgl::layout::BandSection;
using khgl::layout::kLineMm;
using khgl::layout::Lit;
using khgl::layout::Memo;
using khgl::layout::Rule;

// The one set of print options, shared by the whole process: SetBillPrintOptions writes it and
// PrintBeautyBill reads it. Until it is set, the default-constructed options apply. There is no
// lock, so both belong on the same thread.
report::PrintOptions& Target() {
  static report::PrintOptions o;
  return o;
}

report::Section DataSection(const report::DataBlock& d) {
  report::Section s;
  s.kind = report::Section::Kind::Data;
  s.data = d;
  return s;
}

// A line band: one row on the wide form, two on the receipt. cols: the dataset's number,
// name and three figures; `figures` are their formats.
report::DataBlock LineBlock(const QString& dataset, bool receipt, double width, const QStringList& cols,
                            const QStringList& formats) {
  using report::HAlign;
  // The dataset name goes into every field reference, so it must be the name BuildBillPrint later
  // hands to SetDataSet.
  report::DataBlock b;
  b.dataset = dataset;
  auto field = [&](int i) { return QString("[%1.%2]").arg(dataset, cols[i]); };
  // Figures are columns 2 to 4 and their formats entries 0 to 2, hence i - 2. Callers must pass
  // five columns and three formats, or the index runs past the list.
  auto figure = [&](int i, double x, double y, double w) {
    report::ReportObject o = Memo(x, y, w, field(i), HAlign::Right);
    o.format = formats[i - 2];
    return o;
  };
  // On the receipt the figures start under the name at 6 mm: 6 + 16 = 22, 22 + 14 = 36, and the
  // amount takes the remaining 18 of 54 mm.
  if (receipt) {
    b.row.objects << Memo(0, 0, 6, field(0)) << Memo(6, 0, width - 6, field(1));
    b.row.objects << figure(2, 6, kLineMm, 16) << figure(3, 22, kLineMm, 14) << figure(4, 36, kLineMm, width - 36);
    b.row.height = 2 * kLineMm + 0.8;
  } else {
    // Columns start at 0, 10, 110, 136 and 162 mm, leaving 28 mm for the last one at width 190.
    // The height matches the 5.3 mm that kWideLineMm adds to the page per line.
    b.row.objects << Memo(0, 0, 10, field(0)) << Memo(10, 0, 100, field(1));
    b.row.objects << figure(2, 110, 0, 26) << figure(3, 136, 0, 26) << figure(4, 162, 0, width - 162);
    b.row.height = 5.3;
  }
  return b;
}

// Column heads over a LineBlock. The positions and widths repeat those of LineBlock, so a column
// moved there has to be moved here as well, or heads and figures drift apart.
report::Band Heads(bool receipt, double width, const QStringList& titles) {
  report::Band b;
  const QList<double> xs = receipt ? QList<double>{0, 6, 6, 22, 36} : QList<double>{0, 10, 110, 136, 162};
  const double y2 = receipt ? kLineMm : 0;
  b.objects << Memo(xs[0], 0, 6, titles[0]) << Memo(xs[1], 0, 40, titles[1]);
  b.objects << Memo(xs[2], y2, receipt ? 16 : 26, titles[2], report::HAlign::Right)
            << Memo(xs[3], y2, receipt ? 14 : 26, titles[3], report::HAlign::Right)
            << Memo(xs[4], y2, width - xs[4], titles[4], report::HAlign::Right);
  // The rule goes under the last head row: the second row on the receipt, the only one on the wide
  // form.
  const double y = y2 + kLineMm;
  b.objects << Rule(y, width);
  b.height = y + 0.5;
  return b;
}

}  // namespace

// ================================================================== arithmetic

BillPrintLayout LayoutBillPayments(const std::array<Decimal, 6>& pays) {
  // The order is that of BillPrintData::pays as ReadBillPrint fills it; a name and its amount are
  // paired by index alone.
  static const char* const kNames[6] = {"[现金] ", "[信用卡] ", "[充值卡] ", "[挂帐] ", "[业务接待] ", "[优惠券] "};
  BillPrintLayout l;
  for (int i = 0; i < 6; ++i) {
    if (pays[i].IsZero()) continue;
    // The offset comes from the lines kept so far, not from i, so skipped kinds leave no gap. With
    // cash and the fourth kind paid, the offsets are 20 and 40. Only zero is skipped; a negative
    // amount gets its line.
    l.lines << BillPaymentLine{kNames[i] + pays[i].ToString(2), 20 * (int(l.lines.size()) + 1)};
  }
  // Worked through for two payment lines: print time at 60, footer at 80, base 66, balances at
  // 110, 132 and 154, extra length 12. With no payments the print time moves up to 20 and the
  // footer to 40.
  const int n = l.lines.size();
  l.printTimeOffset = 20 * (n + 1);
  l.footerOffset = 20 * (n + 2);
  // Index 2 is the stored-value card amount; BuildBillPrint prints the card number and balances
  // only when it is not zero.
  l.storedValue = !pays[2].IsZero();
  const int base = 22 * (n + 1);
  l.balanceOffsets = {base + 44, base + 66, base + 88};
  l.extraLength = 4 * (n + 1);
  return l;
}

// Example with 3 bill lines and an extra length of 12, printCz 0: the wide form gives 190 + 12 +
// 15.9 = 217.9 mm, the receipt 190 + 12 + 31.8 = 233.8 mm. printCz is a further correction in mm
// from the parameters.
Decimal BillPageLengthMm(bool receipt, int lines, int extraLength, int printCz) {
  return Decimal(kBasePageMm + extraLength + printCz) + (receipt ? kReceiptLineMm : kWideLineMm) * Decimal(lines);
}

// ================================================================== data

bool ReadBillPrint(vcl::Connection& conn, const QString& billCode, BillPrintData* d) {
  // Returns false and leaves *d as it was when the view has no row for the bill. Should it have
  // several, the first is taken.
  vcl::Query q(conn);
  q.SetSQL("select * from V_Sales_Customer where car_code = :c").Bind("c", billCode);
  q.Open();
  if (q.IsEmpty()) return false;
  auto dec = [&](const char* c) { return Decimal::FromField(q.FieldByName(c)); };
  d->billCode = billCode;
  // Ten characters keep the date and cut off a time that follows it.
  d->date = q.FieldByName("xsrq").AsString().left(10);
  d->cashier = q.FieldByName("oper_no").AsString();
  d->cardNo = q.FieldByName("kh").AsString();
  d->plate = q.FieldByName("khmc").AsString();
  d->gross = dec("C_yfje");
  d->discounted = dec("C_zhje");
  d->reduction = dec("C_yh");
  d->paid = dec("C_jkje");
  // The order is fixed: LayoutBillPayments takes its captions by position and treats the third
  // entry as the stored-value card.
  d->pays = {dec("B_rmb"), dec("B_xyk"), dec("B_czjk"), dec("B_qdgz"), dec("B_ywjd"), dec("B_yhj")};
  d->balanceBefore = dec("C_scye");
  d->balanceAfter = dec("C_bcye");
  return true;
}

// ================================================================== layout

void BuildBillPrint(vcl::Connection& conn, const BillPrintData& d, report::Report* rep) {
  using report::HAlign;
  const bool receipt = khgl::UsesReceipt58(Params().cs_mr_dyys);
  const double width = receipt ? kReceiptWidth : kFormWidth;

  // The three kinds of lines, numbered on from one kind to the next.
  int number = 0;
  // The names follow the order LineBlock expects: number, name, then three figures. AddRow fills
  // them by position, so rows and names must change together.
  const QStringList lineCols{"xh", "mc", "dj", "sl", "je"};
  auto services = std::make_shared<report::TableDataSet>(lineCols);
  auto products = std::make_shared<report::TableDataSet>(lineCols);
  auto uses = std::make_shared<report::TableDataSet>(QStringList{"xh", "mc", "scsl", "xssl", "sysl"});
  vcl::Query q(conn);
  q.SetSQL("select sel_bk, xmmc, xsdj, xssl, xsje from S_ServiceItem_SalesServiceItem where car_code = :c order by id")
      .Bind("c", d.billCode);
  q.Open();
  for (; !q.Eof(); q.Next()) {
    // Lines whose sel_bk is "0" are marked with a star before the name; any other value prints the
    // plain name.
    const QString name = q.FieldByName("sel_bk").AsString() == "0" ? "*" + q.FieldByName("xmmc").AsString()
                                                                    : q.FieldByName("xmmc").AsString();
    // Price and amount go in as numbers for the "0.00" format. The quantity goes in as text with
    // an empty format, so it keeps its own digits. The counter carries on into the next two loops:
    // after two services the first product is number 3.
    services->AddRow({++number, name, Decimal::FromField(q.FieldByName("xsdj")).ToDouble(),
                      Decimal::FromField(q.FieldByName("xssl")).ToPlainString(),
                      Decimal::FromField(q.FieldByName("xsje")).ToDouble()});
  }
  q.SetSQL("select pjmc, xsdj, xssl, xsje from SalesList where car_code = :c order by id").Bind("c", d.billCode);
  q.Open();
  for (; !q.Eof(); q.Next())
    products->AddRow({++number, q.FieldByName("pjmc").AsString(), Decimal::FromField(q.FieldByName("xsdj")).ToDouble(),
                      Decimal::FromField(q.FieldByName("xssl")).ToPlainString(),
                      Decimal::FromField(q.FieldByName("xsje")).ToDouble()});
  // Card uses have no price or amount; their three figures are the count before, the count used
  // and the count left. Rows with Del other than '0' stay out.
  q.SetSQL("select xmmc, scsl, xssl, sysl from V_Xs_Xsd_Pos_Bill_Lscx_MxList3 where car_code = :c and Del = '0' "
           "order by id")
      .Bind("c", d.billCode);
  q.Open();
  for (; !q.Eof(); q.Next())
    uses->AddRow({++number, q.FieldByName("xmmc").AsString(), Decimal::FromField(q.FieldByName("scsl")).ToPlainString(),
                  Decimal::FromField(q.FieldByName("xssl")).ToPlainString(),
                  Decimal::FromField(q.FieldByName("sysl")).ToPlainString()});

  // Title band: company, bill, date, cashier, card, plate and (with lines) the column heads.
  report::Band title;
  double y = 0;
  title.objects << Memo(0, y, width, Lit(Params().cs_gsmc), HAlign::Center, receipt ? 11 : 12, true);
  y += 6;
  const QString code = "单号:" + d.billCode, date = "日期:" + d.date, cashier = "收银:" + d.cashier,
                card = "会员卡号:" + d.cardNo, plate = "车牌号码:" + d.plate;
  if (receipt) {
    // The receipt is too narrow for columns, so each item takes its own line and y grows by five
    // lines instead of two.
    for (const QString& line : {code, date, cashier, card, plate}) {
      title.objects << Memo(0, y, width, Lit(line));
      y += kLineMm;
    }
  } else {
    title.objects << Memo(0, y, 70, Lit(code)) << Memo(70, y, 60, Lit(date)) << Memo(130, y, 60, Lit(cashier));
    y += kLineMm;
    title.objects << Memo(0, y, 70, Lit(card)) << Memo(70, y, 120, Lit(plate));
    y += kLineMm;
  }
  title.height = y + 1;

  report::Page page;
  page.margins = QMarginsF(Params().cs_pos_left, Params().cs_pos_top, 0, 0);
  page.font = report::FontSpec{QStringLiteral("宋体"), receipt ? 8.0 : 9.0};
  page.body << BandSection(title);
  // Services and products share one head, printed if either has rows. Card uses have different
  // figures and bring their own head below.
  const bool anyLines = services->RecordCount() + products->RecordCount() > 0;
  if (anyLines) page.body << BandSection(Heads(receipt, width, {"号", "名称", "单价", "数量", "金额"}));
  if (services->RecordCount() > 0)
    page.body << DataSection(LineBlock("Query_fw", receipt, width, lineCols, {"0.00", "", "0.00"}));
  if (products->RecordCount() > 0)
    page.body << DataSection(LineBlock("Query_sp", receipt, width, lineCols, {"0.00", "", "0.00"}));
  if (uses->RecordCount() > 0) {
    page.body << BandSection(Heads(receipt, width, {"号", "名称", receipt ? "上次" : "上次次数", "消费", "剩余"}));
    page.body << DataSection(LineBlock("Query_ck", receipt, width, {"xh", "mc", "scsl", "xssl", "sysl"}, {"", "", ""}));
  }

  // Summary: total, the three amounts, the payment lines and the labels under them.
  const BillPrintLayout l = LayoutBillPayments(d.pays);
  report::Band sum;
  sum.objects << Rule(0.5, width);
  double sy = 1.5;
  sum.objects << Memo(0, sy, width / 2, "合计：") << Memo(width / 2, sy, width / 2, Lit(d.gross.ToString(2)), HAlign::Right);
  sy += kLineMm;
  const QStringList amounts{"折后金额: " + d.discounted.ToString(2), "优惠金额: " + d.reduction.ToString(2),
                            "实收金额: " + d.paid.ToString(2)};
  if (receipt) {
    for (const QString& a : amounts) {
      sum.objects << Memo(0, sy, width, Lit(a));
      sy += kLineMm;
    }
  } else {
    for (int i = 0; i < 3; ++i) sum.objects << Memo(i * width / 3, sy, width / 3, Lit(amounts[i]));
    sy += kLineMm;
  }
  // All offsets of LayoutBillPayments count from here, in units of 0.2 mm: a first payment at
  // offset 20 lands 4 mm below this label.
  const double label = sy;  // the top of "结帐方式: "
  sum.objects << Memo(0, label, width / 2, "结帐方式: ");
  if (!receipt) sum.objects << Memo(width / 2, label, width / 2, "客户签字:");
  // The captions contain square brackets, the marks that LineBlock uses for field references, so
  // the text goes through Lit.
  for (const BillPaymentLine& p : l.lines) sum.objects << Memo(8, label + p.offset * kUnitMm, width - 8, Lit(p.text));
  sum.objects << Memo(0, label + l.printTimeOffset * kUnitMm, width,
                      Lit("打印时间: " + QLocale::system().toString(QDateTime::currentDateTime(), "yyyy-MM-dd hh:mm:ss")));
  sum.objects << Memo(0, label + l.footerOffset * kUnitMm, width, Lit(Params().cs_zjxx));
  double bottom = label + l.footerOffset * kUnitMm + kLineMm;
  if (l.storedValue) {
    const QStringList card{"会员卡号:" + d.cardNo, "上次余额:" + d.balanceBefore.ToString(2),
                           "本次余额:" + d.balanceAfter.ToString(2)};
    for (int i = 0; i < 3; ++i) {
      // The balances stand below the footer: their offsets grow faster than the payment steps.
      const double at = std::max(label + l.balanceOffsets[i] * kUnitMm, bottom);
      sum.objects << Memo(0, at, width, Lit(card[i]));
      bottom = at + kLineMm;
    }
  }
  sum.height = bottom + 1;
  page.body << BandSection(sum);

  // Card uses count towards the page length like the other lines, since they print rows of the
  // same height.
  const int lines = services->RecordCount() + products->RecordCount() + uses->RecordCount();
  page.paper = QSizeF(kPaperWidth, BillPageLengthMm(receipt, lines, l.extraLength, Params().cs_print_cz).ToDouble());

  // Clearing first lets a report that was used before be filled again. The pages and data sets
  // must be in place before PrepareReport, which therefore comes last.
  rep->Clear();
  rep->Layout().title = receipt ? "美容小票" : "美容单";
  rep->Layout().pages << page;
  rep->SetDataSet("Query_fw", services);
  rep->SetDataSet("Query_sp", products);
  rep->SetDataSet("Query_ck", uses);
  rep->SetDocumentName("美容单_" + d.billCode);
  rep->PrepareReport();
}

void SetBillPrintOptions(const report::PrintOptions& options) { Target() = options; }

// Returns false if the bill does not exist, after telling the user; otherwise the result is that
// of PrintOrOfferPreview.
bool PrintBeautyBill(vcl::Connection& conn, const QString& billCode, QWidget* parent) {
  BillPrintData d;
  if (!ReadBillPrint(conn, billCode, &d)) {
    vcl::ShowInfo("单号：[" + billCode + "]不存在！", parent);
    return false;
  }
  report::Report rep;
  BuildBillPrint(conn, d, &rep);
  // Without a printer the bill is not lost: the preview prints elsewhere or saves a PDF.
  return khgl::PrintOrOfferPreview(rep, Target(), parent);
}

// Hooks the print into SetBillPrinter. The connection is fetched at each call rather than at
// installation, and the bool result is dropped because the callback has no use for it.
void InstallBillPrinter() {
  SetBillPrinter([](const QString& billCode) { PrintBeautyBill(Data().Conn, billCode); });
}

}  // namespace dealer::fw
