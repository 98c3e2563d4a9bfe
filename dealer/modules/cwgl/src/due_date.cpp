/*
 * Sets a collection date or an invoiced mark on the bills ticked in a ledger, and holds the two
 * small dialogs that ask for the value. The ledger hands its bills over as a comma-separated
 * BillList, which a dialog splits and passes to SetDueDate or SetInvoiced. Both end in MarkBills,
 * which updates the bills and clears the station's ticks in one transaction. After that the dialog
 * refreshes the ledger window and closes.
 */
#include "dealer/cwgl/due_date.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dealer/cwgl/forms.h"
#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "dealer/session.h"
#include "dealer/forms/kit.h"
#include "vcl/dialogs.h"

namespace dealer::cwgl {

namespace {

// Sets `column` on the listed bills (bound, whole numbers only) and ends this station's
// selection of the table.
int MarkBills(vcl::Connection& conn, Ledger ledger, const QStringList& bills, const QString& column,
              const QString& value) {
  // Table and column names can't be bound as parameters, so they are joined into the SQL. The
  // column must therefore stay a literal from this file, as in both callers.
  const QString table = Info(ledger).billTable;
  QStringList marks;
  vcl::Params p;
  p.Set("v", value);
  // Each bill gets its own marker: two bills give "in (:b0, :b1)", with :v holding the new value.
  for (int i = 0; i < bills.size(); ++i) {
    marks << ":b" + QString::number(i);
    p.Set("b" + QString::number(i), bills[i]);
  }
  vcl::Transaction tx(conn);
  // SQL has no valid empty "in ()", so an empty list skips the update and counts 0 changed rows.
  // The selection is still cleared.
  const int changed =
      bills.isEmpty() ? 0
                      : conn.Exec("update " + table + " set " + column + " = :v where car_code in (" + marks.join(", ") + ")", p);
  ClearSettlementSelection(conn, ledger);
  tx.Commit();
  return changed;
}

// Empty pieces are dropped: "A,,B," gives A and B, and an empty string gives an empty list, which
// the dialogs test for.
QStringList Split(const QString& list) { return list.split(',', Qt::SkipEmptyParts); }

// The ledger's list shows the new marks and no ticks.
void RefreshLedger(Ledger ledger) { forms::RunHandler(forms::FindForm(LedgerFormVariable(ledger)), "car_fresh"); }

// What the dialogs say when the ledger handed over no bill.
const char kNothingTicked[] = "没有选择单据，未做任何设置！";

}  // namespace

// An empty date is allowed and removes the due date.
int SetDueDate(vcl::Connection& conn, Ledger ledger, const QStringList& bills, const QString& date) {
  return MarkBills(conn, ledger, bills, "zkrq", date);
}

// Works on the repair ledger's bill table only and stores the mark as "1" or "0".
int SetInvoiced(vcl::Connection& conn, const QStringList& bills, bool invoiced) {
  return MarkBills(conn, Ledger::Repair, bills, "sel_fp", invoiced ? "1" : "0");
}

DueDateDialog::DueDateDialog(Ledger ledger, QWidget* parent) : vcl::Form(parent), ledger_(ledger) {
  // Sales and payables share one object name and plain captions. F1 and F2 work for every ledger,
  // though only the repair captions mention them.
  const bool rep = ledger == Ledger::Repair;
  setObjectName(rep ? "Form_cwgl_wx_ysk_zkrq" : "Form_cwgl_ckysk_zkrq");
  setWindowTitle("追款日期");
  auto* lay = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("追款日期:", this));
  zkrq = new QDateEdit(QDate::currentDate(), this);
  zkrq->setObjectName("zkrq");
  zkrq->setDisplayFormat("yyyy-MM-dd");
  row->addWidget(zkrq);
  lay->addLayout(row);
  auto* bl = new QHBoxLayout;
  Btn_save = vcl::NewButton(this, "Btn_save", rep ? "保存设置[F1]" : "保存设置", bl);
  Btn_qx = vcl::NewButton(this, "Btn_qx", rep ? "取消追款[F2]" : "取消追款", bl);
  lay->addLayout(bl);
  connect(Btn_save, &QPushButton::clicked, this, &DueDateDialog::Save);
  connect(Btn_qx, &QPushButton::clicked, this, &DueDateDialog::Remove);
  AddShortcut(Qt::Key_F1, Btn_save);
  AddShortcut(Qt::Key_F2, Btn_qx);
}

bool DueDateDialog::Save() { return Write(zkrq->date().toString("yyyy-MM-dd"), "追款日期设置成功！"); }
bool DueDateDialog::Remove() { return Write("", "追款日期取消成功！"); }

// Shared by Save and Remove, which differ in the date and the closing message. It returns false
// and leaves the dialog open when there is no bill or the database reports an error, so the user
// can try again.
bool DueDateDialog::Write(const QString& date, const QString& done) {
  if (Split(BillList).isEmpty()) {
    vcl::ShowInfo(kNothingTicked, this);
    return false;
  }
  try {
    SetDueDate(Data().Conn, ledger_, Split(BillList), date);
  } catch (const vcl::DbError& e) {
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this, kAppTitle);
    return false;
  }
  // Comes after the write, so that the ledger reads the new marks and the cleared ticks.
  RefreshLedger(ledger_);
  vcl::ShowInfo(done, this);
  accept();
  return true;
}

InvoiceDialog::InvoiceDialog(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_cwgl_wx_ysk_kp");
  setWindowTitle("是否开票");
  auto* lay = new QVBoxLayout(this);
  // Starts unticked, so saving without touching it marks the bills as not invoiced.
  C_kp = new QCheckBox("开票", this);
  C_kp->setObjectName("C_kp");
  lay->addWidget(C_kp);
  auto* bl = new QHBoxLayout;
  Btn_save = vcl::NewButton(this, "Btn_save", "保存设置[F1]", bl);
  lay->addLayout(bl);
  connect(Btn_save, &QPushButton::clicked, this, &InvoiceDialog::Save);
  AddShortcut(Qt::Key_F1, Btn_save);
}

// Follows the same steps as DueDateDialog::Write: check the list, write, refresh the ledger,
// report, close.
bool InvoiceDialog::Save() {
  if (Split(BillList).isEmpty()) {
    vcl::ShowInfo(kNothingTicked, this);
    return false;
  }
  try {
    SetInvoiced(Data().Conn, Split(BillList), C_kp->isChecked());
  } catch (const vcl::DbError& e) {
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this, kAppTitle);
    return false;
  }
  RefreshLedger(Ledger::Repair);
  vcl::ShowInfo("设置保存成功！", this);
  accept();
  return true;
}

}  // namespace dealer::cwgl
