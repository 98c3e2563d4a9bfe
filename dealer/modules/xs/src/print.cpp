/*
 * Turns a sales bill into a printable report and writes raw lines to a printer port. Style name
 * and VAT rate text select either one of four forms laid out in code or a template name, while
 * positions, sizes and remarks come from the parameters. SalesPrintForm::Prepare queries the bill
 * lines and puts a title band, a data block and a summary band on one page; it reads BillCode,
 * Labels, PrintKind and BilledPrices, so set them before the call. The port functions work
 * independently of the forms and resolve a port name before opening it.
 */
#include "dealer/xs/print.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <filesystem>

#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/xs/sales.h"
#include "report/report.h"

namespace dealer::xs {

namespace {

// 96 units make an inch, so the 770-unit print width used in Prepare comes to about 203.7 mm on
// 210 mm paper.
constexpr double kUnit = 25.4 / 96;  // one layout unit in mm
// Close to the 20-unit row height in Prepare, which is 5.29 mm.
constexpr double kLineMm = 5.3;
// Designed column positions of the plain and table forms (layout units).
constexpr int kDesigned[10] = {8, 40, 150, 300, 390, 470, 515, 575, 645, 715};
// Signature row below the last non-empty remark 1 .. 6.
constexpr int kSignature[7] = {105, 121, 138, 156, 174, 192, 212};
// Field() builds this name into the cell expressions and Prepare registers the query under it, so
// both must keep using the same constant.
const char* const kDataSet = "Query_print";

double Mm(double units) { return units * kUnit; }

// Takes its position and size in layout units and converts them to mm here. Wrapping is off, so
// text that outgrows its box does not move to a second line.
report::ReportObject Memo(const QString& text, double leftU, double topU, double widthU, double heightU,
                          report::HAlign align = report::HAlign::Left, const QString& format = {}) {
  report::ReportObject o;
  o.kind = report::ReportObject::Kind::Memo;
  o.text = text;
  o.rect = QRectF(Mm(leftU), Mm(topU), Mm(widthU), Mm(heightU));
  o.halign = align;
  o.format = format;
  o.wrap = false;
  return o;
}

report::ReportObject Rule(double x1U, double y1U, double x2U, double y2U) {
  report::ReportObject o;
  o.kind = report::ReportObject::Kind::Line;
  o.line = QLineF(Mm(x1U), Mm(y1U), Mm(x2U), Mm(y2U));
  return o;
}

// Field("dw") gives [Query_print."dw"], an expression resolved against the data set when the
// report is prepared.
QString Field(const QString& name) { return QString("[%1.\"%2\"]").arg(kDataSet, name); }

// One printed column: title goes to the header, field is a ready-made expression for the row, and
// an empty format leaves the value without a number format.
struct Column {
  const char* title;
  QString field;
  const char* format;
  report::HAlign align;
};

}  // namespace

QString FixedFormClass(FixedForm f) {
  switch (f) {
    case FixedForm::Plain: return "TForm_xs_xsd_print";
    case FixedForm::Table: return "TForm_xs_xsd_print_table";
    case FixedForm::Vat: return "TForm_xs_xsd_zzs_print";
    case FixedForm::VatTable: return "TForm_xs_xsd_zzs_print_table";
  }
  return {};
}

QString FixedFormCaption(FixedForm f) {
  return f == FixedForm::Vat || f == FixedForm::VatTable ? "出库单增值税打印预览" : "出库单打印预览";
}

// Compares text, not numbers: " 17 " matches after trimming, but "17.0" and "17%" do not.
bool IsVatRate(const QString& rateText) {
  const QString t = rateText.trimmed();
  return t == "17" || t == "17.00";
}

// An empty style counts as the default one. Nullopt means the style is not a built-in form;
// TemplateFor covers the styles that have a template.
std::optional<FixedForm> FixedFormFor(const QString& style, const QString& rateText) {
  const bool vat = IsVatRate(rateText);
  if (style.isEmpty() || style == "默认打印") return vat ? FixedForm::Vat : FixedForm::Plain;
  if (style == "默认打印(表格)") return vat ? FixedForm::VatTable : FixedForm::Table;
  return std::nullopt;
}

// Returns a null string for a style without a template, which includes the two default styles
// handled by FixedFormFor.
QString TemplateFor(const QString& style) {
  if (style == "连纸打印") return "xsd_kdd.fr3";
  if (style == "固定行数打印一") return "xsd_kdd_gd1.fr3";
  if (style == "固定行数打印二") return "xsd_kdd_gd2.fr3";
  if (style == "旧式LQ300K系列") return "xsd_kdd_300k.fr3";
  return {};
}

PrintLayout PrintLayout::FromParams() {
  const ParamValues& p = Params();
  PrintLayout l;
  l.top = p.cs_print_top;
  l.left = p.cs_print_left;
  l.titleTop = p.cs_print_bt_top;
  // Sizes of zero or below count as unset and fall back to 15 for the title and 10 for body and
  // total.
  l.titleSize = p.cs_print_bt > 0 ? p.cs_print_bt : 15;
  l.bodySize = p.cs_print_zwdx > 0 ? p.cs_print_zwdx : 10;
  l.totalSize = p.cs_print_hjdx > 0 ? p.cs_print_hjdx : 10;
  l.extraLength = p.cs_print_zzcd;
  l.feedLength = p.cs_print_cz;
  l.pictures = p.cs_print_hb == "是";
  // The order here is the column order of the plain and table forms in Prepare. Both arrays and
  // the column list there are matched by index, so a change to one needs the same change in the
  // others.
  const int cols[10] = {p.cs_xsd_xh, p.cs_xsd_pjbm, p.cs_xsd_pjmc, p.cs_xsd_cx, p.cs_xsd_cd,
                        p.cs_xsd_dw, p.cs_xsd_sl,   p.cs_xsd_dj,   p.cs_xsd_je, p.cs_xsd_hw};
  const QString off[10] = {p.cs_C_xh, p.cs_C_pjbm, p.cs_C_pjmc, p.cs_C_cx, p.cs_C_cd,
                           p.cs_C_dw, p.cs_C_sl,   p.cs_C_dj,   p.cs_C_je, p.cs_C_hw};
  for (int i = 0; i < 10; ++i) {
    l.columns[i] = cols[i];
    // The flag works in reverse: "1" drops the column, and other values, including empty, keep it.
    l.columnOff[i] = off[i] == "1";
  }
  const QString remarks[6] = {p.cs_bz1, p.cs_bz2, p.cs_bz3, p.cs_bz4, p.cs_bz5, p.cs_bz6};
  for (int i = 0; i < 6; ++i) l.remarks[i] = remarks[i];
  return l;
}

PrintLabels LabelsFor(const BillFigures& b, bool vat) {
  const ParamValues& p = Params();
  const BillType type = BillTypeOf(b.prefix);
  PrintLabels l;
  const QString name = PrintedName(type);
  // The bill name either gets its own row through kvz_title or is appended to the company name.
  // Prepare skips that row when kvz_title is empty.
  if (b.titleOwnLine) {
    l.gsmc = p.cs_gsmc;
    l.kvz_title = name;
  } else {
    l.gsmc = p.cs_gsmc + " " + name;
  }
  l.khmc = "客户名称:" + b.khmc;
  // A date that does not parse as yyyy-MM-dd formats to an empty string, leaving the caption
  // without a value.
  l.ckrq = "开单日期:" + QDate::fromString(b.xsrq, "yyyy-MM-dd").toString("yyyy.MM.dd");
  l.dh = "联系电话:" + b.lxdh;
  l.fpzl = "发票种类:" + b.fpzl;
  l.jsfs = "结算方式:" + b.jsfs;
  // Figures and the amount in words share this total, so they cannot disagree on the sum: 100
  // billed plus 20 freight less 5 discount gives 115.
  const Decimal total = b.billedTotal + b.freight - b.discount;
  l.hj = "合计:" + total.ToString(vat ? 4 : 2) + "元";
  l.hjdx = "金额大写:" + MoneyToChinese(total);
  l.hk_je = "货款:" + b.billedTax.ToString(4) + "元";
  l.sk_je = "税款:" + b.billedTaxSum.ToString(4) + "元";
  l.zd = "制单:" + b.zdr;
  l.fh = "发货方式:" + b.fhfs;
  l.db = "打包方式:" + b.dbfs;
  l.gsdz = "地址:" + p.cs_gsdz;
  l.gsdh = "电话:" + p.cs_gsdh;
  l.gscz = "公司传真:" + p.cs_gscz;
  const QString freight = "运输费:" + b.freight.ToString(2);
  const QString discount = "优惠:" + b.discount.ToString(2);
  // When both amounts are zero, QRL_yh below still holds the discount text; this flag is what
  // keeps Prepare from printing it.
  l.yhEnabled = b.freight != 0 || b.discount != 0;
  l.QRL_yh = b.freight != 0 && b.discount != 0 ? freight + " " + discount : b.freight != 0 ? freight : discount;
  l.gszj = p.cs_zjxx;
  l.zycp = p.cs_zycp;
  return l;
}

// ---------------------------------------------------------------- the fixed forms

SalesPrintForm::SalesPrintForm(FixedForm form, vcl::Connection& conn, const PrintLayout& layout)
    : form_(form), conn_(conn), layout_(layout) {
  // The designed positions apply only if all ten are zero. A single non-zero position keeps the
  // whole configured set, zeros included.
  bool any = false;
  for (int c : layout_.columns) any = any || c != 0;
  if (!any)
    for (int i = 0; i < 10; ++i) layout_.columns[i] = kDesigned[i];
}

SalesPrintForm::~SalesPrintForm() = default;

namespace {
// Gives the number of the last filled remark, not how many are filled: with remarks 1 and 3 set it
// returns 3, so the empty second row still takes up space. Zero means no remarks.
int LastRemark(const PrintLayout& l) {
  int k = 0;
  for (int i = 0; i < 6; ++i)
    if (!l.remarks[i].isEmpty()) k = i + 1;
  return k;
}
}  // namespace

// Length in mm from rows, remarks and the two configured additions. Ten lines and remark 2 as the
// last one give 53 + 10.6 = 63.6 mm before the additions. Prepare treats this as a request and may
// use a longer page.
double SalesPrintForm::PageLength(int lines) const {
  return lines * kLineMm + layout_.extraLength + layout_.feedLength + kLineMm * LastRemark(layout_);
}

int SalesPrintForm::SignatureTop() const { return kSignature[LastRemark(layout_)]; }

// Zero until Prepare has opened the query.
int SalesPrintForm::LineCount() const { return lines_ ? lines_->RecordCount() : 0; }

// The returned report belongs to this form and lasts until the next Prepare or the form's
// destruction. Vertical positions are relative to their band, in layout units, while margins and
// paper size are in mm.
report::Report& SalesPrintForm::Prepare() {
  const bool vat = form_ == FixedForm::Vat || form_ == FixedForm::VatTable;
  const bool ruled = form_ == FixedForm::Table || form_ == FixedForm::VatTable;
  lines_ = std::make_unique<vcl::Query>(conn_);
  // The xs_kdd print takes all lines of the bill; other kinds leave out those whose sfhsp is not
  // '0'.
  lines_->SetSQL(QString("select * from SalesList where car_code = :c") + (PrintKind == "xs_kdd" ? "" : " and sfhsp = '0'"));
  lines_->Bind("c", BillCode);
  lines_->Open();
  report_ = std::make_unique<report::Report>();
  report::Template& tpl = report_->Layout();
  tpl.title = FixedFormCaption(form_);
  report::Page page;
  page.margins = QMarginsF(layout_.left, layout_.top, 3, 0);
  page.font = report::FontSpec{"SimSun", double(layout_.bodySize)};

  // Each point of body size above 10 moves the right-hand text group 12 units left, giving the
  // larger text more width. At size 12 a plain form starts that group at 535 - 24 = 511.
  const int shift = 12 * (layout_.bodySize - 10);
  const int right = (vat ? 563 : 535) - shift;
  // Price, amount, tax and net must switch together, otherwise a row would mix the two price sets.
  const QString price = BilledPrices ? "kddj" : "xsdj", amount = BilledPrices ? "kdje" : "xsje";
  const QString tax = BilledPrices ? "C_se_kd" : "C_se_xs", net = BilledPrices ? "C_bhse_kd" : "C_bhse_xs";
  const double width = 770;

  // Title.
  report::Band title;
  title.height = Mm(layout_.titleTop + 95);
  report::ReportObject gsmc = Memo(Labels.gsmc, 0, layout_.titleTop, width, 28, report::HAlign::Center);
  gsmc.font.size = layout_.titleSize;
  gsmc.font.bold = true;
  title.objects << gsmc;
  const int rows = layout_.titleTop + 30;
  if (!Labels.kvz_title.isEmpty())
    title.objects << Memo(Labels.kvz_title, 0, rows, width, 20, report::HAlign::Center);
  title.objects << Memo(Labels.khmc, 0, rows + 22, 260, 20) << Memo(Labels.ckrq, 270, rows + 22, 250, 20)
                << Memo("单据编号:" + BillCode, right, rows + 22, width - right, 20)
                << Memo(Labels.dh, 0, rows + 42, 260, 20) << Memo(Labels.fpzl, 270, rows + 42, 250, 20)
                << Memo(Labels.jsfs, right, rows + 42, width - right, 20) << Rule(0, rows + 64, width, rows + 64);
  if (layout_.pictures) {
    vcl::Query img(conn_);
    img.SetSQL("select image, itop, ileft, ixh from Image order by ixh asc");
    img.Open();
    int taken = 0;
    // At most four rows are read, in ixh order, and a row whose ixh is not 1 to 4 adds no picture.
    for (img.First(); !img.Eof() && taken < 4; img.Next(), ++taken) {
      const QString n = img.FieldByName("ixh").AsString();
      if (n != "1" && n != "2" && n != "3" && n != "4") continue;
      report::ReportObject pic;
      pic.kind = report::ReportObject::Kind::Picture;
      pic.name = "QRImage" + n;
      pic.image = QImage::fromData(img.FieldByName("image").Value().toByteArray());
      // Position and size are both in layout units, so each picture is about 15.9 by 10.6 mm
      // whatever its pixel size.
      pic.rect = QRectF(Mm(img.FieldByName("ileft").AsFloat()), Mm(img.FieldByName("itop").AsFloat()), Mm(60), Mm(40));
      title.objects << pic;
    }
  }
  // The band ends two units below the rule drawn at rows + 64.
  title.height = Mm(rows + 66);

  // Columns.
  QVector<Column> cols;
  QVector<int> lefts;
  QVector<int> rules;
  if (vat) {
    cols = {{"序号", "[PageLine]", "", report::HAlign::Left},
            {"配件编码", Field("pjbm_dy"), "", report::HAlign::Left},
            {"配件名称", Field("pjmc_dy"), "", report::HAlign::Left},
            {"车型", Field("cx_dy"), "", report::HAlign::Left},
            {"单位", Field("dw"), "", report::HAlign::Left},
            {"数量", Field("xssl"), "", report::HAlign::Right},
            {"含税单价", Field(price), "0.0000", report::HAlign::Right},
            {"税额", Field(tax), "0.0000", report::HAlign::Right},
            {"不含税额", Field(net), "0.0000", report::HAlign::Right},
            {"金额", Field(amount), "0.0000", report::HAlign::Right},
            {"货位", Field("hw"), "", report::HAlign::Left}};
    // The VAT forms use these fixed positions and ignore the configured columns and their off
    // flags. The list needs one entry per column above, as the two are read by the same index.
    lefts = {8, 40, 130, 250, 330, 370, 425, 500, 570, 645, 715};
    for (int i = 1; i < lefts.size(); ++i) rules << lefts[i] - 4;
  } else {
    const Column all[10] = {{"序号", "[PageLine]", "", report::HAlign::Left},
                            {"配件编码", Field("pjbm_dy"), "", report::HAlign::Left},
                            {"配件名称", Field("pjmc_dy"), "", report::HAlign::Left},
                            {"车型", Field("cx_dy"), "", report::HAlign::Left},
                            {"产地", Field("cd_dy"), "", report::HAlign::Left},
                            {"单位", Field("dw"), "", report::HAlign::Left},
                            {"数量", Field("xssl"), "", report::HAlign::Right},
                            {"单价", Field(price), "0.00", report::HAlign::Right},
                            {"金额", Field(amount), "0.00", report::HAlign::Right},
                            {"货位", Field("hw"), "", report::HAlign::Left}};
    const int* pos = layout_.columns;
    for (int i = 0; i < 10; ++i) {
      // A dropped column leaves both its text and its rule out; the column before it then widens
      // up to the next one kept.
      if (layout_.columnOff[i]) continue;
      cols << all[i];
      lefts << pos[i];
      // Rules for columns 1 to 6 stand 4 units left of the column. Those for 7 to 9 are measured
      // 35 units from the start of the preceding column, even if that one is dropped: with the
      // designed positions column 7 gets its rule at 515 + 35 = 550.
      if (i >= 1 && i <= 6) rules << pos[i] - 4;
      if (i == 7) rules << pos[6] + 35;
      if (i == 8) rules << pos[7] + 35;
      if (i == 9) rules << pos[8] + 35;
    }
  }
  // Values keep a gap to the next column; titles may use it, so that a two-character
  // title over a narrow column ("序号") is not cut.
  auto widthOf = [&](int i, int gap = 6) {
    // The last column runs to the page width. With starts at 8 and 40, the title gets 32 units and
    // the value 26; the floor of 20 keeps a box usable when positions are close or out of order.
    const int next = i + 1 < lefts.size() ? lefts[i + 1] : int(width);
    return std::max(20, next - lefts[i] - gap);
  };
  report::DataBlock data;
  data.dataset = kDataSet;
  report::Band header;
  header.height = Mm(20);
  header.repeat = true;
  data.row.height = Mm(20);
  for (int i = 0; i < cols.size(); ++i) {
    header.objects << Memo(cols[i].title, lefts[i], 0, widthOf(i, 0), 20, cols[i].align);
    data.row.objects << Memo(cols[i].field, lefts[i], 0, widthOf(i), 20, cols[i].align, cols[i].format);
  }
  if (ruled) {
    for (report::Band* b : {&header, &data.row}) {
      for (int x : rules) b->objects << Rule(x, 0, x, 20);
      // A row draws no top edge because the bottom edge of the row above serves as one. The first
      // row relies on the header, which gets its own top edge below.
      b->objects << Rule(0, 0, 0, 20) << Rule(width, 0, width, 20) << Rule(0, 20, width, 20);
    }
    header.objects << Rule(0, 0, width, 0);
  }
  // The header is copied, so this must follow the loop that adds its rules.
  data.header = header;

  // Summary.
  report::Band summary;
  const int sig = SignatureTop();
  summary.height = Mm(sig + 22);
  summary.objects << Rule(0, 2, width, 2) << Memo(Labels.hjdx, 0, 6, 380, 20);
  if (Labels.yhEnabled) summary.objects << Memo(Labels.QRL_yh, 380, 6, 200, 20, report::HAlign::Right);
  report::ReportObject hj = Memo(Labels.hj, 580, 6, width - 580, 20, report::HAlign::Right);
  hj.font.bold = true;
  hj.font.size = layout_.totalSize;
  summary.objects << hj;
  // Running offset for the rows below the totals. The VAT forms insert a net and tax row, which
  // pushes the rest down by 18.
  int y = 28;
  if (vat) {
    summary.objects << Memo(Labels.hk_je, 380, y, 190, 18, report::HAlign::Right)
                    << Memo(Labels.sk_je, 580, y, width - 580, 18, report::HAlign::Right);
    y += 18;
  }
  summary.objects << Rule(0, y, width, y) << Memo(Labels.gsdz, 0, y + 2, 260, 18)
                  << Memo(Labels.gsdh, 265, y + 2, 200, 18) << Memo(Labels.gscz, right, y + 2, width - right, 18);
  summary.objects << Memo(Labels.fh, right - 150, y + 20, 145, 18) << Memo(Labels.db, right, y + 20, width - right, 18)
                  << Memo(Labels.zycp, 0, y + 20, right - 160, 18) << Memo(Labels.gszj, 0, y + 38, width, 18);
  int remarkTop = y + 56;
  for (int i = 0; i < 6; ++i) {
    if (layout_.remarks[i].isEmpty()) continue;
    // Each remark has its own fixed row, 17 units above the signature row that would follow it:
    // remark 1 at 104, remark 3 at 139. Empty remarks before it do not move it up.
    summary.objects << Memo(layout_.remarks[i], 0, std::max(remarkTop, kSignature[i + 1] - 17), width, 16);
  }
  // The signature row must clear the last remark. A VAT form with two remarks gives 46 + 58 + 34 =
  // 138, equal to the table value; raising y or the row heights would make the computed side win.
  const int sigTop = std::max(sig, y + 58 + 17 * LastRemark(layout_));
  summary.height = Mm(sigTop + 22);
  summary.objects << Memo(Labels.zd, 0, sigTop, 150, 18) << Memo("发货:", 160, sigTop, 140, 18)
                  << Memo("收款:", 310, sigTop, 140, 18) << Memo("收货:", 460, sigTop, 140, 18)
                  << Memo("客户签字:", 610, sigTop, 160, 18);

  report::Section t;
  t.kind = report::Section::Kind::Band;
  t.role = "title";
  t.band = title;
  report::Section d;
  d.kind = report::Section::Kind::Data;
  d.data = data;
  report::Section s;
  s.kind = report::Section::Kind::Band;
  s.role = "summary";
  s.band = summary;
  page.body << t << d << s;
  // Continuous paper as long as the lines ask for, never shorter than head and summary.
  const double content = layout_.top + title.height + header.height + summary.height + 2;
  // Takes the longer of the requested length and the real content. For a plain form with ten
  // lines, no remarks and zero top offsets, content is 66.3 + 52.9 = 119.2 mm against 53 mm plus
  // the configured additions.
  page.paper = QSizeF(210, std::max(PageLength(lines_->RecordCount()), content + lines_->RecordCount() * Mm(20)));
  tpl.pages << page;
  // The cell expressions need the data set by name, so it is registered before the report is
  // prepared.
  report_->SetDataSet(kDataSet, *lines_);
  report_->PrepareReport();
  return *report_;
}

// ---------------------------------------------------------------- receipt printer

PortTarget ResolvePrinterPort(const QString& portName) {
  namespace fs = std::filesystem;
  PortTarget t;
  const QString port = portName.trimmed();
  if (port.isEmpty()) {
    t.reason = "no port named";
    return t;
  }
  // Anchored and limited to one digit from 1 to 9, so LPT10 is not a device name here and is
  // handled as a file path.
  static const QRegularExpression dosDevice("^(LPT|COM)([1-9])$", QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = dosDevice.match(port);
  QString path = port;
  if (m.hasMatch()) {
    // DOS ports count from 1 and the Linux devices from 0: LPT1 becomes /dev/lp0 and COM2 becomes
    // /dev/ttyS1.
    const int n = m.captured(2).toInt() - 1;
    path = m.captured(1).compare("LPT", Qt::CaseInsensitive) == 0 ? QString("/dev/lp%1").arg(n)
                                                                    : QString("/dev/ttyS%1").arg(n);
  } else if (port.compare("PRN", Qt::CaseInsensitive) == 0) {
    path = "/dev/lp0";
  }
  // Refuses pipes, network shares and URLs before the file system is touched.
  if (path.startsWith("|") || path.startsWith("\\\\") || path.startsWith("//") || path.contains("://")) {
    t.reason = "not a device or a file path: " + port;
    return t;
  }
  std::error_code ec;
  const fs::path p(path.toStdString());
  // The error_code overload does not throw. A failed lookup yields a status that is neither a
  // character device nor an existing file, and the checks below deal with it.
  const fs::file_status st = fs::status(p, ec);
  if (path.startsWith("/dev/")) {
    // Without this check, a missing device under /dev could end up being created as an ordinary
    // file by the open.
    if (!fs::is_character_file(st)) {
      t.reason = "no such printer device: " + path;
      return t;
    }
    t.ok = t.device = true;
    t.path = path;
    return t;
  }
  // A file that does not exist yet is accepted, since opening it for append creates it.
  // Directories, pipes and other special files are refused.
  if (fs::exists(st) && !fs::is_regular_file(st)) {
    t.reason = "not a plain file: " + path;
    return t;
  }
  const QFileInfo info(path);
  if (!info.absoluteDir().exists()) {
    t.reason = "no such folder: " + info.absolutePath();
    return t;
  }
  t.ok = true;
  t.path = info.absoluteFilePath();
  return t;
}

// Returns false with the reason in error, which may be null and is left untouched on success. An
// empty list still opens the target but writes no bytes.
bool WriteToPrinterPort(const QString& port, const QList<QByteArray>& lines, QString* error) {
  const PortTarget t = ResolvePrinterPort(port);
  if (!t.ok) {
    if (error) *error = t.reason;
    return false;
  }
  QFile f(t.path);
  // A device is written unbuffered, while a plain file is appended to, so successive jobs
  // accumulate in it.
  const QIODevice::OpenMode mode = t.device ? QIODevice::WriteOnly | QIODevice::Unbuffered : QIODevice::Append;
  if (!f.open(mode)) {
    if (error) *error = f.errorString();
    return false;
  }
  // Lines are joined first so the job goes out in a single write, and a short count is reported as
  // failure.
  QByteArray out;
  for (const QByteArray& l : lines) out += l + "\r\n";
  if (f.write(out) != out.size()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

// The result holds the reset sequence ESC @ followed by one sequence per step, so 3 steps give 4
// entries. Zero or a negative count leaves just the reset.
QList<QByteArray> PaperBackLines(int reverse) {
  QList<QByteArray> out{QByteArray("\x1b\x40", 2)};
  for (int i = 0; i < reverse; ++i) out << QByteArray("\x1b\x6a\x32", 3);
  return out;
}

QList<QByteArray> PaperForwardLines(int blank) {
  QList<QByteArray> out{QByteArray("\x1b\x40", 2)};
  // The single space is a blank line; the paper advances through the CR LF that WriteToPrinterPort
  // adds to each entry.
  for (int i = 0; i < blank; ++i) out << QByteArray(" ");
  return out;
}

}  // namespace dealer::xs
