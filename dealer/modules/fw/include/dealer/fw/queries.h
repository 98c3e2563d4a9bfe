// Car beauty queries: the list statements of the four pages of "美容查询" (services used
// without a card, cards opened, counted-card uses, products sold) and the worker correction
// of a service line, without widgets.
#pragma once

#include <QString>

#include "vcl/data.h"

namespace dealer::fw {

enum class QueryPage { Services = 0, CardsOpened = 1, Uses = 2, Products = 3 };

// The filter boxes of a page; a page reads only the boxes it has.
struct QueryFilter {
  QString plate{}, cardNo{}, item{}, billCode{}, refNo{}, handler{}, oper{};
  QString partCode{}, partName{}, model{}, origin{}, store{};  // products only
  bool exact = false;                                         // "精"
  QString dateFrom{}, dateTo{};                               // "yyyy-MM-dd", empty when unticked
};

// The page's view ("V_Fw_Query_Services" ...), for sorting by a title click.
QString QueryView(QueryPage page);
// The statement of a page with its values bound into `p`, ordered by id descending. Pages
// 1, 3 and 4 list settled bills only; page 2 lists the cards opened on any live bill and
// filters its dates on the line's day rq. Cards opened and uses carry xmmcN, the item with
// the card's bought count and its package ("精洗/10次(套餐)").
QString QuerySql(vcl::Connection& conn, QueryPage page, const QueryFilter& f, vcl::Params* p);

// "美容提成统计": one row per handler of the handler file (CA_Data_SalesMan, lx '经手人'),
// ordered by name, with `tcje` the sum of the commissions of the settled service lines he
// worked on (counted-card sales earn nothing) in the period on the line's day rq; a handler
// without such lines has an empty sum. The handler box narrows the handlers (equal or
// containing, as typed). Values are bound into `p`.
struct CommissionFilter {
  QString handler{};
  bool exact = false;
  QString dateFrom{}, dateTo{};  // "yyyy-MM-dd", empty when unticked
};
QString CommissionSql(const CommissionFilter& f, vcl::Params* p);

// The worker of a service line (page 1's "修改"); false when the line is gone.
bool SetServiceLineWorker(vcl::Connection& conn, qlonglong lineId, const QString& worker);

}  // namespace dealer::fw
