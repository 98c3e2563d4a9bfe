// Beauty member credit recovery: per member and month, what was put on account (beauty
// bills, top-ups and service entries), what was collected, and what is owed, starting
// from the member's balance carried at the end of the previous month.
//
// The carry-forward writes a balance row for every member of the picked month (not only
// the rows a filtered search showed), in one transaction under the lock of the balance
// table, so code_id stays unique and a second carry-forward of the month waits and then
// replaces the rows. These rows share Sale_M_History_Balance with the sales summary's
// rows and are told apart by updm_khid.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::cwgl {

struct BeautyCreditFilter {
  QString month;     // "yyyy-MM"; empty: all months and every balance row
  QString name;      // plate / name, or its initials
  QString category;  // member category
  bool exact = false;
  bool hideSettled = true;  // leave out members owing 0
};
struct BeautyCreditSql {
  // up_dm, khmc, kh, khlb, syjy, ysje, ssje, sqje, and hs_all: every collection of the
  // member to date, which the collection takes with sqje to tell what was collected since
  // the list was read; no order clause.
  QString sql;
  vcl::Params params;
};
BeautyCreditSql BuildBeautyCreditQuery(const BeautyCreditFilter& filter);

struct BeautyCarryInput {
  QString month;  // "yyyy-MM"
  QString day;    // SessionDate, "yyyy-MM-dd"
  QString hostDept, hostId, operNo, operName;
};
// Replaces the month's member balances by one row per member; returns the rows written.
int CarryBeautyCreditForward(vcl::Connection& conn, const BeautyCarryInput& in);
bool BeautyMonthCarried(vcl::Connection& conn, const QString& month);

}  // namespace dealer::cwgl

// ---------------------------------------------------------------- the window

namespace dealer::cwgl {

// "会员挂帐回收" (TForm_cwgl_ckysk_mr).
class BeautyCreditForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit BeautyCreditForm(QWidget* parent = nullptr);
  void Prepare();  // rights, month, titles, categories
  void Query();    // Ins
  void Clear();    // F4
  void Collect();  // F1: the collection form
  void CreditHistory();      // F2
  void CollectionHistory();  // F3
  bool CarryForward();       // F5
  void Print();    // F9
  void Export();   // F10
  QString Month() const;  // "yyyy-MM"
 public slots:
  void car_fresh3();  // the collection form refreshes the list after saving

 public:
  QComboBox* khmc;
  QPushButton* khmcButton;
  QRadioButton *R_jq, *R_mh;
  forms::DatePick rq;
  QComboBox* khlb;
  QCheckBox* C_show;
  QLabel* L_je;
  vcl::Query Query_list;
  vcl::DataGrid* GridEh_list;
  QPushButton *Btn_cx, *Btn_qk, *Btn_jk, *Btn_ckmx, *Btn_skmx, *Btn_jy, *Btn_dy, *Btn_dc, *Btn_tc;

 private:
  bool HasRows() const { return Query_list.Active() && !Query_list.IsEmpty(); }
  void BuildTitles();
  void OpenHistory(const QString& form);
};

}  // namespace dealer::cwgl
