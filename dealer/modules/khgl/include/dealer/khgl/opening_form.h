// TForm_khgl_khda_fw_qclr_add "会员档案本[期初录入]": a member's opening counted cards, stored
// value and debts, one page each, opened from the member file for one member.
#pragma once
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "dealer/khgl/opening_entries.h"
#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::khgl {

class OpeningEntriesForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit OpeningEntriesForm(QWidget* parent = nullptr);
  // Set by the opener before Prepare(): the member's up_dm, card number and plate.
  QString MemberCode, ServiceItemId;
  QLabel *L_cardcode, *L_khmc;
  void Prepare();  // handler lists, dates, lists, focus

  void SearchItems();  // 查询(Ins)
  bool SaveCard();     // F1, whatever page is shown
  bool SaveStoredValue();
  bool SaveDebt();
  void DeleteCard();
  void DeleteStoredValue();
  void DeleteDebt();
  void LoadCards();
  void LoadStoredValue();
  void LoadDebts();

  QTabWidget* PageControl1;
  // 次数卡
  QLineEdit *xmmc2, *xmmc, *czcs, *zscs, *sycs, *bz;
  QRadioButton *R_jq, *R_mh;
  QDateEdit* rq;
  forms::DatePick yxrq;
  QComboBox* ywy;
  vcl::Query Query_xm, Query_list;
  vcl::DataGrid *GridEh_xm, *GridEh_list;
  QPushButton *Btn_search, *Btn_save, *Btn_sc;
  // 充值
  QDateEdit* rq2;
  QLineEdit *czcs2, *zscs2, *sycs2, *bz2;
  QComboBox* ywy2;
  vcl::Query Query_list2;
  vcl::DataGrid* GridEh_list2;
  QPushButton *Btn_save2, *Btn_sc2;
  // 欠款
  QDateEdit* rq3;
  QLineEdit *zcs, *bz3;
  vcl::Query Query_khda3;
  vcl::DataGrid* GridEh_khda3;
  QPushButton *Btn_save3, *Btn_sc3;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  void ItemChosen();
  bool Refused(const EntryRefusal& r);
  bool SaveFailed(const vcl::DbError& e);
  bool Confirmed();
  // Reloads a list keeping its row, or opens it with its statement.
  void Reload(vcl::Query& q, vcl::DataGrid* grid, const QString& sql);
  qlonglong CurrentId(vcl::Query& q, vcl::DataGrid* grid);
};

void RegisterOpeningForm();

}  // namespace dealer::khgl
