// "资金流水帐": reading the sections and laying out the text.
#include "dealer/tjbb/cash_ledger.h"

#include "dealer/cwgl/settlement.h"
#include "dealer/repair/line_query.h"
#include "dealer/tjbb/business_report.h"
#include "sums.h"
#include "vcl/dialect.h"

namespace dealer::tjbb {

namespace {

const QString kRule = QString(52, QChar(0x2500));  // "─"

struct Column {
  const char *field, *label;
};
const Column kBeautyColumns[] = {{"B_rmb", "现金"},   {"B_xyk", "信用卡"},   {"B_qdgz", "挂帐"},  {"B_czjk", "充值卡"},
                                 {"B_yhj", "优惠券"}, {"B_syjf", "使用积分"}, {"B_ywjd", "公司接待"}};
const Column kTopUpColumns[] = {{"B_rmb", "现金"}, {"B_xyk", "信用卡"}, {"B_qdgz", "挂帐"}};

struct SectionDef {
  const char* heading;
  const char *dateTitle, *nameTitle, *amountTitle;
  const char* select;  // the columns read, the name column first after the date
  const char* source;
  const char* condition;  // besides the period, or ""
  const char* dateCol;
  bool settlement;  // a settlement head: its date is compared by the day it holds
};
const SectionDef kSections[kSectionCount] = {
    // The money of a sales settlement is read apart (its amount column follows).
    {"[出库收入]", "结算日期", "客户名称", "收款金额", "jkrq, khmc, jsfs", "Sale_M_History", "", "jkrq", true},
    // The plates of a repair receipt: finance's settlements list every order's plate in
    // cphm_mx, a repair order settled at its own checkout names its plate in cphm only. The
    // money is read apart (it follows).
    {"[维修收入]", "结算日期", "客户名称", "收款金额",
     "jkrq, case when cphm_mx <> '' then cphm_mx else cphm end as cphm_mx, khmc, jsfs", "Repair_M_History", "",
     "jkrq", true},
    // What a beauty bill took off the member's stored-value card came in with the card's
    // top-up, which the top-up section counts: the card's column reads 0 here.
    {"[美容收入]", "结算日期", "客户名称", "收款金额",
     "rq, kh, khmc, B_rmb, B_xyk, B_qdgz, 0 as B_czjk, B_yhj, B_syjf, B_ywjd", "V_Sales_Bill_History_CustomerMember",
     "car_code not like :cz escape '\\'", "rq", false},
    {"[充值收入]", "结算日期", "客户名称", "收款金额", "rq, kh, khmc, B_rmb, B_xyk, B_qdgz",
     "V_CustomerMember_Money_ServiceItems", "Del = '0' and sel_old = '0'", "rq", false},
    {"[营业外收入]", "收入日期", "项目名称", "收入金额", "rq, xmmc, zffs, srje", "IncomeExpend", "lb = '收入'", "rq", false},
    {"[入库支出]", "结算日期", "供应商名称", "付款金额", "jkrq, gys, jsfs, C_bcjk_hj", "Storage_M_History", "", "jkrq", true},
    {"[营业外支出]", "支出日期", "项目名称", "支出金额", "rq, xmmc, zffs, zcje", "IncomeExpend", "lb = '支出'", "rq", false}};

QString Spaces(int n) { return n > 0 ? QString(n, ' ') : QString(); }
void AppendSpaces(QString& s, int n) {
  if (n > 0) s.resize(s.size() + n, QLatin1Char(' '));
}

// A section's rows as the database writes them (many rows: read without value holders).
using Rows = vcl::PackedTexts;
QString Text(const Rows& q, int row, int col) { return q.Text(row, col); }
Decimal Amount(const Rows& q, int row, int col) {
  const QByteArrayView v = q.Utf8(row, col);
  return Decimal::Parse(std::string_view(v.data(), size_t(v.size()))).value_or(Decimal());
}

}  // namespace

namespace {

// The statement of one section over the period, its values bound.
std::pair<QString, vcl::Params> SectionStatement(LedgerSection section, const QString& from, const QString& to) {
  const SectionDef& d = kSections[section];
  QStringList where;
  vcl::Params p;
  if (section == kBeautyIn) p.Set("cz", "%CZ%");
  if (*d.condition) where << d.condition;
  if (!from.isEmpty() || !to.isEmpty())
    where << PeriodTerm(p, d.dateCol, d.settlement ? cwgl::kSettlementDaySql : d.dateCol, from, to);
  QString columns = d.select, source = d.source, order = "id";
  // A repair paid from a member's card brought no money in (the card's top-up did).
  if (section == kRepairIn) columns += QString(", %1 as C_bcjk_hj").arg(cwgl::kRepairSettledMoneySql);
  if (section == kSalesIn) {
    // A payment from the customer's stored deposit is no money coming in; the money put into
    // the deposit in the customer file is, after the settlements.
    columns += ", C_bcjk_hj";
    p.Set("topup", cwgl::kDepositTopUpMethod);
    source = "(select 0 as part, id, jkrq, khmc, jsfs, " + vcl::Dialect::RoundDecimal(cwgl::kSalesSettledMoneySql) +
             " as C_bcjk_hj from Sale_M_History union all "
             "select 1, id, rq, khmc, :topup, je from Customer_Money) s";
    order = "part, id";
  }
  const QString sql = QString("select %1 from %2%3 order by %4")
                          .arg(columns, source, where.isEmpty() ? "" : " where " + where.join(" and "), order);
  RecordStatement(sql, p);
  return {sql, p};
}

}  // namespace

void OpenLedgerSection(vcl::Query& q, LedgerSection section, const QString& from, const QString& to) {
  const auto [sql, p] = SectionStatement(section, from, to);
  q.Close();
  q.SetSQL(sql).Bind(p).Open();
}

int GbkWidth(QStringView s) {
  int n = 0;
  for (int i = 0; i < s.size(); ++i) {
    const QChar ch = s[i];
    if (ch.isHighSurrogate() && i + 1 < s.size()) {
      ++i;
      n += 1;  // outside GBK: written as "?"
      continue;
    }
    n += ch.unicode() < 0x80 ? 1 : 2;
  }
  return n;
}

QString PadGbk(const QString& s, int width) { return s + Spaces(width - GbkWidth(s)); }

CashLedger BuildCashLedger(vcl::Connection& c, const QString& from, const QString& to) {
  CashLedger out;
  out.period = repair::PeriodText(from, to);
  out.from = from, out.to = to;
  out.lines << " " << kRule;
  for (int s = 0; s < kSectionCount; ++s) {
    const SectionDef& d = kSections[s];
    const auto [sql, params] = SectionStatement(LedgerSection(s), from, to);
    const Rows q = c.PackedTextRows(sql, params);
    const QString nameTitle = d.nameTitle;
    out.lines << d.heading;
    out.lines << QString(d.dateTitle) + Spaces(12) + nameTitle + Spaces(nameTitle == "供应商名称" ? 28 : 30) + "结算方式" +
                     Spaces(15) + d.amountTitle;
    out.lines << kRule;
    Decimal& total = out.totals[s];
    const int n = q.RowCount();
    if (s == kBeautyIn || s == kTopUpIn) {
      // Grouped by payment method: one pass per column, rows paid that way only.
      const bool beauty = s == kBeautyIn;
      const int count = beauty ? 7 : 3;
      for (int k = 0; k < count; ++k) {
        const Column& col = beauty ? kBeautyColumns[k] : kTopUpColumns[k];
        const QString label = QString::fromUtf8(col.label);
        const int labelPad = 23 - GbkWidth(label);
        for (int r = 0; r < n; ++r) {
          const Decimal v = Amount(q, r, 3 + k);
          if (v.IsZero()) continue;
          QString line = Text(q, r, 0);
          line.reserve(100);
          AppendSpaces(line, 9);
          const qsizetype start = line.size();
          line += Text(q, r, 2);
          line += QStringLiteral(" (");
          line += Text(q, r, 1);
          line += QLatin1Char(')');
          AppendSpaces(line, 38 - GbkWidth(QStringView(line).mid(start)));
          line += label;
          AppendSpaces(line, labelPad);
          line += v.ToString(2);
          out.lines << line;
          total += v;
        }
      }
    } else {
      const bool other = s == kOtherIn || s == kOtherOut;
      const bool repair = s == kRepairIn;
      for (int r = 0; r < n; ++r) {
        const QString name = repair ? Text(q, r, 1) + " " + Text(q, r, 2) : Text(q, r, 1);
        const int m = repair ? 3 : 2;  // the method's column
        const Decimal v = Amount(q, r, m + 1);
        QString line = Text(q, r, 0);
        line.reserve(100);
        AppendSpaces(line, other ? 10 : 9);
        line += name;
        AppendSpaces(line, 38 - GbkWidth(name));
        const QString method = Text(q, r, m);
        line += method;
        AppendSpaces(line, 23 - GbkWidth(method));
        line += v.ToString(2);
        out.lines << line;
        total += v;
      }
    }
    out.lines << Spaces(74) + "小计:" + MoneyText(total);
    out.lines << kRule;
  }
  const auto& t = out.totals;
  out.net = t[kSalesIn] + t[kOtherIn] + t[kRepairIn] + t[kBeautyIn] + t[kTopUpIn] - (t[kPurchaseOut] + t[kOtherOut]);
  auto pair = [](const char* a, Decimal x, const char* b, Decimal y) {
    const QString ax = MoneyText(x);
    return a + ax + Spaces(49 - GbkWidth(ax)) + b + MoneyText(y);
  };
  out.lines << pair("出库收入总金额:", t[kSalesIn], "入库支出总金额:", t[kPurchaseOut]);
  out.lines << pair("维修收入总金额:", t[kRepairIn], "美容收入总金额:", t[kBeautyIn]);
  out.lines << "充值收入总金额:" + MoneyText(t[kTopUpIn]);
  out.lines << pair("营业外收入总额:", t[kOtherIn], "营业外支出总额:", t[kOtherOut]);
  out.lines << "收支合计总金额:" + MoneyText(out.net);
  return out;
}

}  // namespace dealer::tjbb
