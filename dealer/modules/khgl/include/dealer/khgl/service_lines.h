// The service lines of a beauty bill being written (a single service, a counted card sold,
// or a package with one counted-card line per component) and the edit of one use drawn
// from a member's counted card. Each save is one transaction.
//
//   ServiceLine l;                      // package P (three components) twice on bill LS-1
//   l.billCode = "LS-1"; l.memberCode = "Z7"; l.itemCode = "P"; l.package = true;
//   l.quantity = 2; l.price = 100; l.amount = 200;
//   SaveServiceLine(conn, l);           // four lines: the package (2) and its components
#pragma once

#include <QString>

#include "dealer/decimal.h"
#include "dealer/khgl/members.h"
#include "vcl/data.h"

namespace dealer::khgl {

// ---------------------------------------------------------------- the bill's head

// Inside a transaction: locks the head of bill `billCode` (its Sales row, the one a checkout
// changes first). False when the bill is gone or checked out, so that no line is added to it.
bool LockOpenBill(vcl::Connection& conn, const QString& billCode);
// Inside a transaction: locks the head of the bill of line `id` of `table` as above. False
// when the line is gone or its bill is checked out.
bool LockOpenBillOfLine(vcl::Connection& conn, const QString& table, qlonglong id);

// ---------------------------------------------------------------- service lines

struct ServiceLine {
  QString billCode, memberCode, date;  // car_code, updm_khid, rq
  QString itemCode, itemName;          // updm_xmid, xmmc
  bool package = false;                // the item is a package (sel_taocan)
  QString discountFlag = "0";          // the item's sel_bdz
  bool gift = false;                   // zs
  bool openCard = false;               // sel_bk: a counted card sold
  Decimal bought, bonus;               // czcs, zscs (counted card)
  Decimal quantity, price, amount, commission;  // xssl, xsdj, xsje, tcje
  QString expiry;                      // yxrq; empty: no expiry
  QString handler, remark;
};

// The amounts as the entry window computes them: price times the open count while a card is
// sold, else times the quantity; the commission is quantity times the commission per unit.
Decimal LineAmount(const ServiceLine& l);

// The refusals of the entry over its boxes' texts: no item, a quantity or count that is no
// whole number, a quantity of 0 for a single service, a price that is no number.
EntryRefusal CheckServiceLine(const QString& itemName, bool openCard, const QString& quantity,
                              const QString& bought, const QString& bonus, const QString& price);

// Writes the line (a package: its row, then one counted-card row per live component in id
// order, each once whatever the quantity) in one transaction, every row with a code_id of
// its own. A package without components is refused with its message and nothing written;
// so is a line of a bill checked out or deleted on another workstation (kBillClosedText).
// Returns the refusal (empty field when written); throws vcl::DbError, rolled back.
EntryRefusal SaveServiceLine(vcl::Connection& conn, const ServiceLine& l, int* rowsWritten = nullptr);
inline const QString kBillClosedText = QStringLiteral("该单据已在其他工作站结帐或已被删除，不能添加！");

// Deletes one line by id (a package's row and its components are separate lines). False,
// nothing deleted, when the line is gone or its bill was checked out (kLineNotDeletedText).
bool DeleteServiceLine(vcl::Connection& conn, qlonglong id);
inline const QString kLineNotDeletedText = QStringLiteral("该单据已在其他工作站结帐或此记录已被删除，不能删除！");

// ---------------------------------------------------------------- use edit

struct UseEdit {
  qlonglong lineId = 0;   // SalesServiceCustomer.id
  QString cardCode;       // the card's up_dm (the line's updm_stockid)
  QString uses;           // sl as typed
  QString handler, adviser, bed, remark;  // gzr, gw, fjh, bzsm
};

// Saves the edit of one use in one transaction: the uses left on the card are read inside it
// (a card that is gone has none), more uses than that are refused with
// "[消费次数]不能大于[剩余次数] 3次，请重新输入！", else the line gets the uses, handler,
// adviser, bed and remark, and sysl = scsl - xssl. A use no longer waiting for its bill's
// checkout (checked out or deleted on another workstation) is refused with kUseGoneText.
// Returns the refusal (empty field: saved).
EntryRefusal SaveUseEdit(vcl::Connection& conn, const UseEdit& e);
inline const QString kUseGoneText = QStringLiteral("此消费记录已在其他工作站结帐或删除，本次修改未保存！");

}  // namespace dealer::khgl
