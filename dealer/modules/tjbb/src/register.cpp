// The forms of the owner's statistics and reports.
#include "dealer/tjbb/beauty_summary_form.h"
#include "dealer/tjbb/business_report_form.h"
#include "dealer/tjbb/cash_ledger_form.h"
#include "dealer/tjbb/detail_lists_form.h"
#include "dealer/tjbb/instant_stock_form.h"
#include "dealer/tjbb/item_summary_form.h"
#include "dealer/tjbb/manager_query_form.h"
#include "dealer/tjbb/rankings_form.h"
#include "dealer/tjbb/repair_income_form.h"
#include "dealer/tjbb/salesman_form.h"
#include "dealer/tjbb/statistics_forms.h"

namespace dealer::tjbb {

// Registers the windows of the statistics module by calling the register function of each group in
// turn, which is where the form classes are tied to the code that opens them; a new group needs
// its own call here.
void RegisterForms() {
  RegisterStatisticsForms();
  RegisterBusinessReport();
  RegisterManagerQuery();
  RegisterCashLedger();
  RegisterRankings();
  RegisterInstantStock();
  RegisterSalesmanForms();
  RegisterRepairIncomeForms();
  RegisterBeautySummary();
  RegisterDetailListForms();
  RegisterItemSummary();
}

}  // namespace dealer::tjbb
