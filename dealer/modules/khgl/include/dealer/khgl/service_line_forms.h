// The service line entry of a beauty bill "开卡/非卡消费" and the counted-card use edit
// "修改". Both are opened by the beauty bill windows and refresh them through their form
// variables ("Form_xs_xsd_pos", "Form_xs_xsd_pos_xf_card") when they save or close.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dealer/khgl/service_lines.h"
#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::khgl {

// TForm_khgl_khda_fw_lr_add "开卡/非卡消费".
class ServiceLineForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit ServiceLineForm(QWidget* parent = nullptr);
  QString BillCode, MemberCode, ServiceItemId;
  QLabel *L_card_code, *L_cardcode, *L_khmc, *L_tc, *L_sl;
  void Prepare();  // handler list, dates, the walk-in member's card box, lines, focus
  void SearchItems();
  bool Save();  // F1
  void Delete();
  void done(int result) override;  // closing refreshes the bill's service lines
 public slots:
  void car_fresh();

 public:
  QLineEdit* xmmc2;
  QRadioButton *R_jq, *R_mh;
  QCheckBox* C_taocan;
  vcl::Query Query_khda, Query_list;
  vcl::DataGrid *GridEh_khda, *GridEh_list;
  QDateEdit* rq;
  QLineEdit *xmmc, *czcs, *zscs, *dj, *sl, *je, *tcdj, *tcje, *bz;
  QCheckBox *C_bk, *C_zs;
  forms::DatePick yxrq;
  QComboBox* ywy;
  QPushButton *Btn_search, *Btn_save, *Btn_sc, *Btn_xg;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  void ItemChosen();
  void CardToggled();
  void Recompute();
  bool package_ = false;
  QString discountFlag_ = "0";
};

// TForm_khgl_khda_fw_list_kd "修改": one use of a counted card on a beauty bill.
class UseEditForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit UseEditForm(QWidget* parent = nullptr);
  QString CallerTag, ServiceListCode, EditId;
  void Prepare();  // lists, the line's handler, adviser and bed; focus on sl
  bool Save();     // F1
  QLineEdit *xmmc, *sl, *bzsm;
  QComboBox *gzr, *gw, *fjh;
  QPushButton *Btn_save, *Btn_close;
};

void RegisterServiceLineForms();

}  // namespace dealer::khgl
