// The due-date dialogs of the sales and repair ledgers (TForm_cwgl_ckysk_zkrq,
// TForm_cwgl_wx_ysk_zkrq) and the invoice dialog of the repair ledger
// (TForm_cwgl_wx_ysk_kp): they mark the bills ticked in the ledger and end this
// station's selection. Ticks of other stations stay, and an empty list writes nothing.
#pragma once
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QStringList>

#include "dealer/cwgl/settlement.h"
#include "vcl/data.h"
#include "vcl/forms.h"

namespace dealer::cwgl {

// Sets the due date `zkrq` (yyyy-MM-dd; empty removes it) of the bills whose numbers are
// listed, and clears this station's ticks of the table, in one transaction. Returns the
// bills changed.
int SetDueDate(vcl::Connection& conn, Ledger ledger, const QStringList& bills, const QString& date);
// Marks the listed repair orders as invoiced or not (sel_fp) and clears this station's
// repair ticks, in one transaction. Returns the orders changed.
int SetInvoiced(vcl::Connection& conn, const QStringList& bills, bool invoiced);

class DueDateDialog : public vcl::Form {
  Q_OBJECT
 public:
  explicit DueDateDialog(Ledger ledger, QWidget* parent = nullptr);
  QString BillList;  // the ticked bills' numbers joined by ","
  bool Save();       // F1
  bool Remove();     // F2
  QDateEdit* zkrq;
  QPushButton *Btn_save, *Btn_qx;

 private:
  bool Write(const QString& date, const QString& done);
  Ledger ledger_;
};

class InvoiceDialog : public vcl::Form {
  Q_OBJECT
 public:
  explicit InvoiceDialog(QWidget* parent = nullptr);
  QString BillList;
  bool Save();  // F1
  QCheckBox* C_kp;
  QPushButton* Btn_save;
};

}  // namespace dealer::cwgl
