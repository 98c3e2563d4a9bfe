// The top-up and points receipts, laid out in code: the 58 mm receipt or the full-width
// form by the print style, printed without a preview.
#include <QDateTime>
#include <QLocale>

#include "dealer/khgl/member_forms.h"
#include "dealer/khgl/receipt_layout.h"
#include "dealer/khgl/receipts.h"
#include "dealer/params.h"
#include "vcl/dialogs.h"

namespace dealer::khgl {

namespace {

// One layout unit of the payment lines' steps, in mm: 20 units make a 4 mm line on the
// receipt, 22 a 4.4 mm line on the full-width form.
constexpr double kUnitMm = 0.2;
// TopUpPageLengthMm adds the same 5.3 mm for each detail row, so the two figures must change
// together; otherwise a long list of top-ups would no longer fit the page cut for it.
constexpr double kRowMm = 5.3;     // a detail row
constexpr double kReceiptWidth = 54;   // printable width of the 58 mm roll
constexpr double kFormWidth = 190;
constexpr double kPaperWidth = 210;

using layout::BandSection;
using layout::kLineMm;
using layout::Lit;
using layout::Memo;
using layout::Rule;

// One options object is shared by both receipts. It is built with defaults on first use and handed
// out by reference, so that SetReceiptPrintOptions changes what later prints use.
report::PrintOptions& Target() {
  static report::PrintOptions o;
  return o;
}

// The paper is 210 mm wide for both styles; the narrow receipt differs in the width its memos
// take, not in the page. The caller works out the length from the content, and the margins shift
// the whole print by the left and top settings.
report::Page NewPage(double lengthMm) {
  report::Page p;
  p.paper = QSizeF(kPaperWidth, lengthMm);
  p.margins = QMarginsF(Params().cs_pos_left, Params().cs_pos_top, 0, 0);
  p.font = report::FontSpec{QStringLiteral("宋体"), 9};
  return p;
}

QString PrintTime() {
  // Written as the receipt's other dates are, whatever the system's language.
  return "打印时间: " + QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
}

// Straight to the printer; without one the receipt is not lost: the clerk may open the
// preview the bills have, which prints elsewhere or saves a PDF.
bool PrintReport(report::Report& rep, QWidget* parent) { return PrintOrOfferPreview(rep, Target(), parent); }

}  // namespace

// True means that the report went to the printer. A clerk who answers yes and sees the preview
// still gets false, so callers must not take false to mean that nothing was shown.
bool PrintOrOfferPreview(report::Report& rep, const report::PrintOptions& target, QWidget* parent) {
  if (rep.Print(target)) return true;
  if (vcl::MsgBox(kNoPrinterReceiptQuestion, vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, parent) ==
      vcl::MsgResult::Yes)
    rep.ShowPreparedReport(parent);
  return false;
}

void SetReceiptPrintOptions(const report::PrintOptions& options) { Target() = options; }

// Lays the receipt out as a heading band, a data section repeated for each top-up row and a
// summary band. The rows are loaded first because their number decides the page length.
void BuildTopUpReceipt(vcl::Connection& conn, const ReceiptData& d, report::Report* rep) {
  const bool receipt = UsesReceipt58(Params().cs_mr_czdyys);
  const double width = receipt ? kReceiptWidth : kFormWidth;
  using report::HAlign;

  // Detail rows: the top-up rows of the number.
  auto rows = std::make_shared<report::TableDataSet>(QStringList{"czcs", "zscs", "zcs", "gzr"});
  vcl::Query q(conn);
  // The order of the four columns is shared by the field names above, AddRow and the titles below;
  // moving a column in one place means moving it in the others.
  q.SetSQL("select czcs, zscs, zcs, gzr from V_CustomerMember_Money_ServiceItems where car_code = :c order by id")
      .Bind("c", d.number);
  q.Open();
  for (; !q.Eof(); q.Next())
    rows->AddRow({Decimal::FromField(q.FieldByName("czcs")).ToDouble(), Decimal::FromField(q.FieldByName("zscs")).ToDouble(),
                  Decimal::FromField(q.FieldByName("zcs")).ToDouble(), q.FieldByName("gzr").AsString()});

  // Column header band.
  report::Band head;
  double y = 0;
  head.objects << Memo(0, y, width, Lit(Params().cs_gsmc), HAlign::Center, 12, true);
  y += 6;
  head.objects << Memo(0, y, width, Lit("单号:" + d.number));
  y += kLineMm;
  if (receipt) {
    // The date needs more room than the cashier, so the halves are uneven: on 54 mm they are 33 mm
    // and 21 mm.
    head.objects << Memo(0, y, width / 2 + 6, Lit("日期:" + d.date)) << Memo(width / 2 + 6, y, width / 2 - 6, Lit("收银:" + d.cashier));
    y += kLineMm;
    head.objects << Memo(0, y, width, Lit("会员卡号:" + d.cardNo));
    y += kLineMm;
    head.objects << Memo(0, y, width, Lit("车牌号码:" + d.plate));
    y += kLineMm;
  } else {
    // The four cells, 45 + 40 + 55 + 50 mm, fill the 190 mm of the form; widening one means
    // narrowing another.
    head.objects << Memo(0, y, 45, Lit("日期:" + d.date)) << Memo(45, y, 40, Lit("收银:" + d.cashier))
                 << Memo(85, y, 55, Lit("会员卡号:" + d.cardNo)) << Memo(140, y, 50, Lit("车牌号码:" + d.plate));
    y += kLineMm;
  }
  const double col = width / 4;
  const QStringList titles{"充值金额", "赠送金额", "总金额", "经手人"};
  for (int i = 0; i < 4; ++i) head.objects << Memo(i * col, y, col, titles[i], i < 3 ? HAlign::Right : HAlign::Center);
  y += kLineMm;
  head.objects << Rule(y, width);
  head.height = y + 0.5;

  // Sub-detail: one line per row.
  report::DataBlock detail;
  // This name ties three things together: the data section, the bracketed fields in its cells and
  // the SetDataSet call at the end.
  detail.dataset = "Query_print";
  detail.row.height = kRowMm;
  // The index picks the field as it picked the title: column 1 stands under 赠送金额 and reads
  // [Query_print.zscs]. The first three are amounts with two decimals, the last is the handler's
  // name.
  for (int i = 0; i < 4; ++i) {
    report::ReportObject o = Memo(i * col, 0, col, QString("[Query_print.%1]").arg(rows->FieldNames()[i]),
                                  i < 3 ? HAlign::Right : HAlign::Center);
    o.rect.setHeight(kRowMm);
    if (i < 3) o.format = "0.00";
    detail.row.objects << o;
  }

  // Summary: amount, settlement label, the payment lines shown, print time and footer.
  const TopUpReceiptLayout l = LayoutTopUpPayments(d.cash, d.bankCard, d.onAccount, receipt);
  report::Band summary;
  summary.objects << Memo(0, 1, width, Lit("应收金额: " + d.paid.ToString(2)));
  // The offsets from LayoutTopUpPayments count from this line. With two payments on the narrow
  // receipt they stand 4 and 8 mm below it, the print time 12 mm and the footer 16 mm.
  const double label = 1 + kLineMm;
  summary.objects << Memo(0, label, width / 2, "结帐方式: ");
  if (!receipt) summary.objects << Memo(width / 2, label, width / 2, "客户签字：");
  for (const ReceiptPaymentLine& p : l.lines) summary.objects << Memo(8, label + p.offset * kUnitMm, width - 8, Lit(p.text));
  summary.objects << Memo(0, label + l.printTimeOffset * kUnitMm, width, Lit(PrintTime()));
  summary.objects << Memo(0, label + l.footerOffset * kUnitMm, width, Lit(Params().cs_zjxx));
  summary.height = label + l.footerOffset * kUnitMm + kLineMm;

  const Decimal extra(Params().cs_print_cz);
  report::Page page = NewPage(TopUpPageLengthMm(rows->RecordCount(), l.lineValue, extra).ToDouble());
  page.body << BandSection(head);
  report::Section s;
  s.kind = report::Section::Kind::Data;
  s.data = detail;
  page.body << s << BandSection(summary);

  // Clearing comes before the title, page and data are set, and PrepareReport comes last, since it
  // needs the finished layout and its data set.
  rep->Clear();
  rep->Layout().title = receipt ? "充值小票" : "充值单";
  rep->Layout().pages << page;
  rep->SetDataSet("Query_print", rows);
  rep->SetDocumentName("充值_" + d.number);
  rep->PrepareReport();
}

// Everything fits in one band, as there are no detail rows; the page length therefore depends on
// the extra length setting alone.
void BuildPointsReceipt(const ReceiptData& d, report::Report* rep) {
  const bool receipt = UsesReceipt58(Params().cs_mr_czdyys);
  const double width = receipt ? kReceiptWidth : kFormWidth;
  using report::HAlign;
  report::Band b;
  double y = 0;
  b.objects << Memo(0, y, width, Lit(Params().cs_gsmc), HAlign::Center, 12, true);
  y += 6;
  b.objects << Memo(0, y, width, Lit("单号:" + d.number));
  y += kLineMm;
  const QString points = "兑换积分:" + d.points + "分", handler = "经手人:" + d.handler;
  if (receipt) {
    b.objects << Memo(0, y, width / 2 + 6, Lit("日期:" + d.date)) << Memo(width / 2 + 6, y, width / 2 - 6, Lit("收银:" + d.cashier));
    // The step comes before each memo because y still stands on the date row. Both branches leave
    // y on their last printed line, so the step after them serves either style.
    for (const QString& line : {"会员卡号:" + d.cardNo, "车牌号码:" + d.plate, points, handler}) {
      y += kLineMm;
      b.objects << Memo(0, y, width, Lit(line));
    }
  } else {
    b.objects << Memo(0, y, 45, Lit("日期:" + d.date)) << Memo(45, y, 40, Lit("收银:" + d.cashier))
              << Memo(85, y, 55, Lit("会员卡号:" + d.cardNo)) << Memo(140, y, 50, Lit("车牌号码:" + d.plate));
    y += kLineMm;
    // The handler starts at 85 mm, right under the card number of the row above, and the two cells
    // again make up 190 mm.
    b.objects << Memo(0, y, 85, Lit(points)) << Memo(85, y, 105, Lit(handler));
  }
  y += kLineMm;
  b.objects << Memo(0, y, width, Lit(PrintTime()));
  y += kLineMm;
  b.objects << Memo(0, y, width, Lit(Params().cs_zjxx));
  y += kLineMm + 2;
  b.objects << Memo(0, y, width, receipt ? "客户签字:" : "客户签字 :");
  b.height = y + kLineMm;
  report::Page page = NewPage(PointsPageLengthMm(Decimal(Params().cs_print_cz)).ToDouble());
  page.body << BandSection(b);
  rep->Clear();
  rep->Layout().title = receipt ? "积分兑换小票" : "积分兑换单";
  rep->Layout().pages << page;
  rep->SetDocumentName("积分兑换_" + d.number);
  rep->PrepareReport();
}

bool PrintTopUpReceipt(vcl::Connection& conn, const ReceiptData& d, QWidget* parent) {
  report::Report rep;
  rep.SetDocumentName("充值单_" + d.number);
  BuildTopUpReceipt(conn, d, &rep);
  return PrintReport(rep, parent);
}

bool PrintPointsReceipt(const ReceiptData& d, QWidget* parent) {
  report::Report rep;
  rep.SetDocumentName("积分兑换单_" + d.number);
  BuildPointsReceipt(d, &rep);
  return PrintReport(rep, parent);
}

}  // namespace dealer::khgl
