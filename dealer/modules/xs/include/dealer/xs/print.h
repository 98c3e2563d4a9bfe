// Printing a sales-side bill: the four fixed print forms (plain, ruled table, and their
// VAT members), the choice between them and the report templates by print style, and the
// receipt printer that feeds the continuous paper around a fixed-form print.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "dealer/decimal.h"
#include "vcl/data.h"

class QWidget;
namespace report {
class Report;
}

namespace dealer::xs {

enum class FixedForm { Plain, Table, Vat, VatTable };

QString FixedFormClass(FixedForm f);    // "TForm_xs_xsd_print" ...
QString FixedFormCaption(FixedForm f);  // "出库单打印预览" / "出库单增值税打印预览"
// A VAT bill's tax rate field reads "17" or "17.00".
bool IsVatRate(const QString& rateText);
// The fixed form of a print style (qt_dyys), or none when the style names a template.
std::optional<FixedForm> FixedFormFor(const QString& style, const QString& rateText);
// The template file of a print style; empty for the fixed forms and unknown styles.
QString TemplateFor(const QString& style);

// The print-layout parameters the fixed forms apply (units of 1/96 inch for positions).
struct PrintLayout {
  double top = 3, left = 3;      // print_top, print_left (mm)
  int titleTop = 5, titleSize = 15, bodySize = 10, totalSize = 10;  // print_bt_top, print_bt, print_zwdx, print_hjdx
  double extraLength = 0, feedLength = 25;  // print_zzcd, print_cz (mm)
  bool pictures = false;         // print_hb "是"
  // xsd_xh, xsd_pjbm, xsd_pjmc, xsd_cx, xsd_cd, xsd_dw, xsd_sl, xsd_dj, xsd_je, xsd_hw;
  // all 0 (no parameter row) takes the designed positions.
  int columns[10] = {0};
  bool columnOff[10] = {false};  // C_xh .. C_hw "1"
  QString remarks[6];            // CompanyInfo bz1 .. bz6
  static PrintLayout FromParams();
};

// Captions of the head and summary labels, as the caller fills them.
struct PrintLabels {
  QString gsmc, kvz_title, khmc, ckrq, dh, fpzl, jsfs, hj, hjdx, hk_je, sk_je, zd, fh, db, gsdz, gsdh, gscz;
  QString QRL_yh;
  bool yhEnabled = false;
  QString gszj, zycp;
};

// One fixed print form of a bill.
class SalesPrintForm {
 public:
  SalesPrintForm(FixedForm form, vcl::Connection& conn, const PrintLayout& layout);
  ~SalesPrintForm();

  QString BillCode;
  QString PrintKind;          // "xs_kdd": every line; empty: lines that are not paper-only
  bool BilledPrices = true;   // kddj/kdje (and tax columns) or the sale price columns
  PrintLabels Labels;

  FixedForm Form() const { return form_; }
  // Page length of n printed lines as the layout asks for it (mm).
  double PageLength(int lines) const;
  // Top of the signature row (layout units) below the last remark.
  int SignatureTop() const;
  // Runs the line query and lays the report out; the report stays valid until the next call.
  report::Report& Prepare();
  int LineCount() const;

 private:
  FixedForm form_;
  vcl::Connection& conn_;
  PrintLayout layout_;
  std::unique_ptr<vcl::Query> lines_;
  std::unique_ptr<report::Report> report_;
};

// Labels of a bill printed from the open sales form: company, bill name, totals in words.
struct BillFigures {
  QString prefix, khmc, xsrq, lxdh, fpzl, jsfs, zdr, fhfs, dbfs;
  Decimal billedTotal, freight, discount, billedTax, billedTaxSum;
  bool titleOwnLine = false;  // C_bthh "1"
};
PrintLabels LabelsFor(const BillFigures& b, bool vat);

// ---------------------------------------------------------------- reprint

// Prints a completed bill again from a history list, in the print style's form, as a
// preview: the settlement copy (结算单) at the billed prices with every line, or the
// finance copy (财务单) at the sale prices without the paper-only lines. `listPrefix` is
// the list's bill type (its template variable kvz_codename). Nothing happens for a bill
// that is not found.
void ReprintBill(vcl::Connection& conn, const QString& code, bool settlementCopy, const QString& listPrefix,
                 QWidget* parent);
// The template of a reprint variant for a print style (empty: none).
QString ReprintTemplateFor(const QString& style, bool settlementCopy);

// ---------------------------------------------------------------- receipt printer

// Where a port name leads: a device (LPT1 is /dev/lp0, COM1 /dev/ttyS0, or a character
// device under /dev) or a plain file. Anything else is refused with a reason.
struct PortTarget {
  bool ok = false;
  bool device = false;
  QString path;
  QString reason;
};
PortTarget ResolvePrinterPort(const QString& port);

// Writes the lines, each ended by CR LF, to the port: a device is written as it is, a
// file collects every write at its end. False with *error on any failure.
bool WriteToPrinterPort(const QString& port, const QList<QByteArray>& lines, QString* error);
// Before a fixed-form print: reset, then `reverse` reverse feeds (print_tz).
QList<QByteArray> PaperBackLines(int reverse);
// After it: reset, then `blank` blank lines (print_cz).
QList<QByteArray> PaperForwardLines(int blank);

}  // namespace dealer::xs
