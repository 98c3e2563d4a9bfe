// The repair line query (labour and material lines across orders) and the parts ranking
// of settled repair orders, as statements with bound values.
#pragma once
#include <QString>

#include "dealer/repair/history.h"

namespace dealer::repair {

struct LineFilter {
  bool materials = false;  // RepairSalesList lines, else labour lines
  QString prefix = QStringLiteral("WX");
  StateChoice state = StateChoice::All;
  bool exact = false;
  bool mayShowHidden = false;  // *qx676@
  QString car_code, cphm, splb;
  QString wxxmbm, wxxmmc, zxr, wxbz;          // labour
  QString pjbm, pjmc, cx, cd, lly;            // material
  QString from, to;                           // wgrq, "yyyy-MM-dd" or empty
};
struct ListStatement {
  QString sql;    // without its order clause
  QString order;  // the order clause
  vcl::Params params;
  QString period;  // "时间从:2011.01.01  至:2011.01.31" and the like
};
ListStatement LineSearch(const LineFilter& f);

struct RankingFilter {
  QString pjbm, pjmc, cx, cd;  // contained
  QString from, to;
};
// Per part (code, name, model, origin) of settled repair orders, estimates left out: the
// quantity, cost and sales sums, average prices as sum over quantity, and the profit in
// `kddj`; parts whose quantity adds up to 0 are left out; largest quantity first.
ListStatement RankingSearch(const RankingFilter& f);

// The period text of a date pair.
QString PeriodText(const QString& from, const QString& to);

}  // namespace dealer::repair

namespace dealer::repair {

// ---------------------------------------------------------------- statistics

// The four pages of the repair statistics: settlement (V_Repair), items, materials and
// commissions.
enum class StatsPage { Settlement = 0, Items = 1, Materials = 2, Commissions = 3 };
struct StatsFilter {
  StatsPage page = StatsPage::Settlement;
  QString prefix = QStringLiteral("WX");
  StateChoice state = StateChoice::All;
  PaidChoice paid = PaidChoice::All;     // settlement page only
  TriChoice claim = TriChoice::Any;      // settlement page only
  bool exact = false;
  bool mayShowHidden = false;
  // Text inputs by the input's key; each page takes only its own keys (StatsInputs).
  QMap<QString, QString> texts;
  QString from, to;
};
// The input keys of a page with the columns each matches, in the page's order.
const QList<std::pair<QString, QStringList>>& StatsInputs(StatsPage page);
ListStatement StatsSearch(const StatsFilter& f);
// The view a statistics page reads (also the table its title-click sort names).
QString StatsView(StatsPage page);
// The period of the templates: "yyyy-MM-dd 至 yyyy-MM-dd", the start, " 至 <end>止" or "全部".
QString TemplatePeriod(const QString& from, const QString& to);

}  // namespace dealer::repair
