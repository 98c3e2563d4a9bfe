/*
 * Ties form class names to functions that build a finance window, fill it from the OpenRequest and
 * run it modally. RegisterForms must run before these windows can be opened by name. Each window
 * lives on the stack of its function and is gone when that returns, and the request's extra texts
 * carry the inputs.
 */
#include "dealer/cwgl/beauty_credit.h"
#include "dealer/cwgl/due_date.h"
#include "dealer/cwgl/forms.h"
#include "dealer/cwgl/history.h"
#include "dealer/cwgl/income.h"
#include "dealer/cwgl/income_import.h"
#include "dealer/jczl/forms.h"
#include "dealer/cwgl/opening_forms.h"
#include "dealer/cwgl/summary.h"
#include "dealer/amount_input.h"
#include "dealer/form_registry.h"

namespace dealer::cwgl {

void RegisterForms() {
  // The ledger is captured by value, since the functions run long after the loop variable is gone.
  for (Ledger l : {Ledger::Sales, Ledger::Payables, Ledger::Repair}) {
    RegisterForm("T" + LedgerFormVariable(l), [l](const OpenRequest& r) {
      LedgerForm f(l, r.owner);
      // An empty caption keeps the title the window gave itself.
      if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
      f.ShowModal();
    });
    RegisterForm("T" + HistoryFormVariable(l), [l](const OpenRequest& r) {
      HistoryForm f(l, r.owner);
      // The filters and inputs are set before Prepare, so that it can work with them.
      f.CallerTag = r.callerTag;
      f.FilterBillCode = r.extra.value("FilterBillCode");
      f.SkipPlateLookup = r.mode;
      f.SummaryMonth = r.extra.value("rq");
      // The key is the ledger's own party column, so the caller must pass the name under that
      // column's name.
      f.party->setText(r.extra.value(Info(l).party));
      if (f.cphm) f.cphm->setText(r.extra.value("cphm"));
      // Any other value leaves the window's own match mode in place.
      if (r.extra.value("R_jq") == "1") f.R_jq->setChecked(true);
      f.Prepare();
      f.ShowModal();
    });
    RegisterForm("T" + AllocationFormVariable(l), [l](const OpenRequest& r) {
      AllocationForm f(l, r.owner);
      f.PartyName = r.extra.value("PartyName");
      f.BillList = r.extra.value("BillList");
      f.PlateList = r.extra.value("PlateList");
      // Handed over exactly; the inputs keep the exact value behind their two decimals.
      SetAmount(f.C_sqje_hj, Decimal::ParseOr0(r.extra.value("C_sqje_hj")));
      SetAmount(f.C_ysje_hj, Decimal::ParseOr0(r.extra.value("C_ysje_hj")));
      f.Prepare();
      f.ShowModal();
    });
  }
  // Payables has no due-date dialog here, so the choice between two class names is enough.
  for (Ledger l : {Ledger::Sales, Ledger::Repair}) {
    RegisterForm(l == Ledger::Sales ? "TForm_cwgl_ckysk_zkrq" : "TForm_cwgl_wx_ysk_zkrq", [l](const OpenRequest& r) {
      DueDateDialog d(l, r.owner);
      d.BillList = r.extra.value("BillList");
      d.ShowModal();
    });
  }
  for (Ledger l : {Ledger::Sales, Ledger::Payables, Ledger::Repair}) {
    RegisterForm("T" + SummaryFormVariable(l), [l](const OpenRequest& r) {
      SummaryForm f(l, r.owner);
      if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
      f.CallerTag = r.callerTag;
      f.Prepare();
      f.ShowModal();
    });
    // The class name is built from the list's object name, for example TForm_yfk_old for payables.
    RegisterForm("T" + OpeningListVariable(l), [l](const OpenRequest& r) {
      OpeningListForm f(l, r.owner);
      f.Prepare();
      f.ShowModal();
    });
  }
  for (EntryKind k : {EntryKind::Income, EntryKind::Expense}) {
    RegisterForm("T" + KindInfo(k).form, [k](const OpenRequest& r) {
      IncomeListForm f(k, r.owner);
      f.Prepare();
      f.ShowModal();
    });
    // The import window shares the list's class name with _excel added; the plan made for the kind
    // tells the common sheet import what to do.
    RegisterForm("T" + KindInfo(k).form + "_excel", [k](const OpenRequest& r) {
      jczl::TForm_sheet_import f(IncomeImportPlan(k), r.owner);
      jczl::RunImportForm(f);
    });
  }
  RegisterForm("TForm_cwgl_ckysk_mr", [](const OpenRequest& r) {
    BeautyCreditForm f(r.owner);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    f.Prepare();
    f.ShowModal();
  });
  RegisterForm("TForm_cwgl_wx_ysk_kp", [](const OpenRequest& r) {
    InvoiceDialog d(r.owner);
    // The bills are handed over as one text and must be set before the dialog is shown.
    d.BillList = r.extra.value("BillList");
    d.ShowModal();
  });
}

}  // namespace dealer::cwgl
