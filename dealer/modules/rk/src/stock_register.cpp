// Registration of the stock maintenance windows with the form registry.
#include "dealer/form_registry.h"
#include "dealer/rk/forms.h"
#include "dealer/rk/stock_forms.h"

namespace dealer::rk {

// These three are declared here instead of in a header, so a change of name or parameters at the
// definition has to be repeated here or the program no longer links.
void RegisterPrintLayoutForms();  // stock_print_form.cpp
void RegisterHistoryForms();      // history_form.cpp
void RegisterBillTransferForm();  // bill_transfer_form.cpp

// Ties each window's class name to a function that OpenForm() requests can reach. Each function
// builds the window on the stack, copies what it needs from the request, calls FormShow() and then
// blocks in ShowModal(); the window is destroyed on return. Request values go in before
// FormShow(), which may already use them.
void RegisterStockForms() {
  RegisterPrintLayoutForms();
  RegisterHistoryForms();
  RegisterBillTransferForm();
  RegisterForm("TForm_kc_kccx", [](const OpenRequest& r) {
    TForm_kc_kccx f(r.owner);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    // A request without this key gives an empty text, and FormShow() then starts no search; only
    // the exact value OK does.
    f.AutoSearch = r.extra.value("AutoSearch");
    f.FormShow();
    f.ShowModal();
  });
  RegisterForm("TForm_kc_kcxg", [](const OpenRequest& r) {
    TForm_kc_kcxg f(r.owner);
    f.FormShow();
    f.ShowModal();
  });
  RegisterForm("TForm_kc_kccx_log", [](const OpenRequest& r) {
    TForm_kc_kccx_log f(r.owner);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    // Checked with contains() so that a request without LogKind keeps the window's own default
    // instead of blanking it.
    if (r.extra.contains("LogKind")) f.LogKind = r.extra.value("LogKind");
    f.L_info->setVisible(r.extra.value("L_info") == "shown");
    f.FormShow();
    f.ShowModal();
  });
  RegisterForm("TForm_kc_kcjc", [](const OpenRequest& r) {
    TForm_kc_kcjc f(r.owner);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    f.FormShow();
    f.ShowModal();
  });
  // The main window reserves the count's number.
  RegisterForm("TForm_kc_kcpd", [](const OpenRequest& r) {
    TForm_kc_kcpd f(r.owner);
    // The window saves the finished count under this number and gives up the number's reservation
    // on closing. With an empty code there is nothing to release.
    f.car_code->setText(r.billCode);
    f.FormShow();
    f.ShowModal();
  });
  RegisterForm("TForm_kc_kcpd_lscx", [](const OpenRequest& r) {
    TForm_kc_kcpd_lscx f(r.owner);
    f.FormShow();
    f.ShowModal();
  });
  RegisterForm("TForm_kc_txmdy", [](const OpenRequest& r) {
    TForm_kc_txmdy f(r.owner);
    f.FormShow();
    f.ShowModal();
  });
  RegisterForm("TForm_kc_kccx_dtb", [](const OpenRequest& r) {
    TForm_kc_kccx_dtb f(r.owner);
    f.FormShow();
    f.ShowModal();
  });
  // Other lists show a stock row's picture (view only, by the caller tag).
  RegisterForm("TForm_kc_kcxg_sctp", [](const OpenRequest& r) {
    TForm_kc_kcxg_sctp f(r.owner);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    f.StockId = r.extra.value("StockId");
    f.CallerTag = r.callerTag;
    f.FormShow();
    f.ShowModal();
  });
  // The receiving histories show a line's picture.
  RegisterForm("TForm_kc_kcxg_sctp2", [](const OpenRequest& r) {
    TForm_kc_kcxg_sctp2 f(r.owner);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    f.LineId = r.extra.value("LineId");
    f.FormShow();
    f.ShowModal();
  });
  // The receiving bill's line edit.
  RegisterForm("TForm_rk_rkd_edit_rk", [](const OpenRequest& r) {
    TForm_rk_rkd_edit_rk f(r.owner);
    f.LineId = r.extra.value("ID");
    f.BillPrefix = r.billPrefix;
    f.BillCode = r.billCode;
    // The cast gives null when the owner is absent or another kind of window; Head and Refresh
    // then stay unset. The captured pointer stays valid because the bill owns this modal window.
    if (auto* bill = qobject_cast<TForm_rk_rkd*>(r.owner)) {
      f.Head = [bill] { return bill->Head(); };
      f.Refresh = [bill] { bill->car_fresh(); };
    }
    f.FormShow();
    f.ShowModal();
  });
}

}  // namespace dealer::rk
