// "美容营业汇总表": the sums, the screen's labels and the print laid out in code.
#include "dealer/tjbb/beauty_summary.h"

#include "sums.h"

namespace dealer::tjbb {

namespace {

const char* const kPrefixes[9] = {"xj", "xyk", "qdgz", "czk", "yhj", "syjf", "gsjd", "yh", "hj"};
// The screen's rows by their label suffix, with the payment columns they show.
struct ScreenRow {
  int row;  // -1: the total row
  const char* suffix;
  int columns;  // 8: all, 3: 现金 信用卡 挂帐, 2: 现金 信用卡
};
const ScreenRow kScreenRows[] = {{0, "_1", 8}, {2, "_3", 3}, {1, "_2", 8}, {3, "_4", 2}, {4, "_5", 2}, {-1, "_hj", 8}};

QString Attr(const QString& s) { return s.toHtmlEscaped(); }
QString Text(const QString& s) { return QString(s).replace("[", "[[").toHtmlEscaped(); }

}  // namespace

Decimal BeautySummary::RowTotal(int row) const {
  Decimal t;
  for (const Decimal& d : cells[row]) t += d;
  return row == 4 ? -t : t;
}

Decimal BeautySummary::ColumnTotal(int col) const {
  Decimal t = cells[0][col] + cells[1][col];
  if (col <= 2) t += cells[2][col];
  if (col <= 1) t += cells[3][col] - cells[4][col];
  return t;
}

Decimal BeautySummary::GrandTotal() const {
  Decimal t;
  for (int r = 0; r < 5; ++r) t += RowTotal(r).Round(2);
  return t;
}

BeautySummary ComputeBeautySummary(vcl::Connection& c, const QString& from, const QString& to) {
  BeautySummary s;
  const QStringList pay = {"B_rmb", "B_xyk", "B_qdgz", "B_czjk", "B_yhj", "B_syjf", "B_ywjd", "B_yh"};
  {
    vcl::Params p;
    p.Set("cz", "%CZ%");
    const auto v = Sums(c, pay, "V_Sales_Bill_History_CustomerMember",
                        {"sel_old = '0'", "car_code not like :cz escape '\\'"}, p, "rq", from, to);
    for (int i = 0; i < 8; ++i) s.cells[0][i] = v[i];
  }
  {
    const auto v = Sums(c, pay, "V_Sales_Bill_History_CustomerMember", {"sel_old = '1'"}, {}, "rq", from, to);
    for (int i = 0; i < 8; ++i) s.cells[1][i] = v[i];
  }
  {
    const auto v = Sums(c, {"B_rmb", "B_xyk", "B_qdgz"}, "V_CustomerMember_Money_ServiceItems",
                        {"Del = '0'", "sel_old = '0'"}, {}, "rq", from, to);
    for (int i = 0; i < 3; ++i) s.cells[2][i] = v[i];
  }
  for (int r : {3, 4}) {
    const QString amount = r == 3 ? "srje" : "zcje";
    vcl::Params p;
    p.Set("lb", r == 3 ? "收入" : "支出").Set("xj", "现金").Set("xyk", "信用卡");
    const auto v = Sums(c, {"case when zffs = :xj then " + amount + " else 0 end",
                            "case when zffs = :xyk then " + amount + " else 0 end"},
                        "IncomeExpend", {"lb = :lb"}, p, "rq", from, to);
    s.cells[r][0] = v[0], s.cells[r][1] = v[1];
  }
  return s;
}

QMap<QString, QString> BeautyScreenLabels(const BeautySummary& s) {
  QMap<QString, QString> out;
  for (const ScreenRow& r : kScreenRows) {
    for (int col = 0; col < r.columns; ++col) {
      const Decimal v = r.row < 0 ? s.ColumnTotal(col) : r.row == 4 ? -s.cells[4][col] : s.cells[r.row][col];
      out[QString(kPrefixes[col]) + r.suffix] = v.ToString(2);
    }
    out[QString("hj") + r.suffix] = (r.row < 0 ? s.GrandTotal() : s.RowTotal(r.row)).ToString(2);
  }
  for (auto it = out.begin(); it != out.end(); ++it)
    if (it.key() != "hj_hj" && it.value() == "0.00") it.value().clear();
  return out;
}

QMap<QString, QString> BeautyPrintLabels(const BeautySummary& s) {
  QMap<QString, QString> out;
  auto put = [&](const char* row, int col, Decimal v) { out[QString("%1_%2").arg(row).arg(col)] = v.ToPlainString(); };
  Decimal sk, hs, hj;
  for (int i = 0; i < 8; ++i) {
    put("SK", i + 1, s.cells[0][i]), sk += s.cells[0][i];
    put("HS", i + 1, s.cells[1][i]), hs += s.cells[1][i];
    put("HJ", i + 1, s.ColumnTotal(i)), hj += s.ColumnTotal(i);
  }
  put("SK", 9, sk), put("HS", 9, hs), put("HJ", 9, hj);
  put("CZ", 1, s.cells[2][0]), put("CZ", 2, s.cells[2][1]), put("CZ", 3, s.cells[2][2]);
  put("CZ", 9, s.cells[2][0] + s.cells[2][1] + s.cells[2][2]);
  put("SR", 1, s.cells[3][0]), put("SR", 2, s.cells[3][1]), put("SR", 9, s.cells[3][0] + s.cells[3][1]);
  put("ZC", 1, -s.cells[4][0]), put("ZC", 2, -s.cells[4][1]), put("ZC", 9, -(s.cells[4][0] + s.cells[4][1]));
  return out;
}

QString BeautyPrintPeriod(const QString& from, const QString& to) {
  if (!from.isEmpty() && !to.isEmpty()) return "统计日期: " + from + " 至 " + to;
  if (!from.isEmpty()) return "统计日期: " + from;
  if (!to.isEmpty()) return "统计日期: " + to;
  return QString();
}

QByteArray BeautyPrintTemplate(const QMap<QString, QString>& values, const QString& period, const QString& printTime,
                               int top, int left) {
  // A4 landscape; a ruled table of ten 26 mm columns and seven 9 mm rows.
  const int colW = 26, rowH = 9;
  const QString title = "美容营业汇总表";
  QString x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report title=\"" + Attr(title) + "\">\n";
  x += QString("  <page width=\"297\" height=\"210\" left=\"%1\" top=\"%2\" right=\"10\" bottom=\"5\" "
               "font=\"宋体\" size=\"10\">\n")
           .arg(left)
           .arg(top);
  x += "    <pageheader height=\"20\">\n";
  x += "      <memo left=\"0\" top=\"0\" width=\"260\" height=\"10\" align=\"center\" size=\"16\" bold=\"true\">" +
       Text(title) + "</memo>\n";
  x += "      <memo left=\"0\" top=\"12\" width=\"110\" height=\"6\">" + Text(period) + "</memo>\n";
  x += "      <memo left=\"110\" top=\"12\" width=\"100\" height=\"6\">" + Text(printTime) + "</memo>\n";
  x += "      <memo left=\"210\" top=\"12\" width=\"50\" height=\"6\" align=\"right\">(单位:元)</memo>\n";
  x += "    </pageheader>\n";
  x += QString("    <summary height=\"%1\">\n").arg(rowH * 7);
  const char* const heads[10] = {"名称", "现金", "信用卡", "挂帐", "充值卡", "优惠券", "使用积分", "公司接待", "优惠", "合计"};
  const char* const rows[6][2] = {{"业务", "SK"}, {"充值", "CZ"}, {"回收", "HS"},
                                  {"收入", "SR"}, {"支出", "ZC"}, {"合计", "HJ"}};
  auto cell = [&](int r, int c, const QString& text, bool bold, bool right) {
    x += QString("      <memo left=\"%1\" top=\"%2\" width=\"%3\" height=\"%4\" frame=\"all\" valign=\"center\" "
                 "align=\"%5\"%6>%7</memo>\n")
             .arg(c * colW)
             .arg(r * rowH)
             .arg(colW)
             .arg(rowH)
             .arg(right ? "right" : "center")
             .arg(bold ? " bold=\"true\"" : "")
             .arg(Text(text));
  };
  for (int c = 0; c < 10; ++c) cell(0, c, heads[c], true, false);
  for (int r = 0; r < 6; ++r) {
    cell(r + 1, 0, rows[r][0], true, false);
    for (int c = 1; c <= 9; ++c) cell(r + 1, c, values.value(QString("%1_%2").arg(rows[r][1]).arg(c)), false, true);
  }
  x += "    </summary>\n  </page>\n</report>\n";
  return x.toUtf8();
}

}  // namespace dealer::tjbb
