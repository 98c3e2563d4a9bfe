// The appointment windows: the list "预约管理" and the reminders "预约提醒" (one class, two
// kinds), the entry "预约管理[新增]"/"[修改]" and the handling dialog "预约处理". Windows carry
// their global form variable as objectName so that the pickers write back into them.
#pragma once
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include "dealer/khgl/appointments.h"
#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::khgl {

// TForm_khgl_khda_reserve "预约管理" / TForm_khgl_khda_reserve_tx "预约提醒".
class AppointmentListForm : public vcl::Form {
  Q_OBJECT
 public:
  AppointmentListForm(bool reminders, QWidget* parent = nullptr);
  QString ReserveKind;
  void Prepare();  // rights, dates, handler list, first search; call before showing

  void Search();  // Ins
  void Clear();   // 清空(F4)
  void Add();
  void Edit();
  void Delete();
  void Handle();  // F5
  void Print();
  void Export();
 public slots:
  void car_fresh();

 public:
  QLineEdit *khmc, *xmmc, *lxdh;
  QComboBox* gzr;
  forms::DatePick rq1_1, rq2_1;
  QRadioButton *R_mh, *R_jq;
  QRadioButton *R_1 = nullptr, *R_2 = nullptr, *R_3 = nullptr;  // list only
  vcl::Query Query_khda;
  vcl::DataGrid* GridEh_khda;
  QPushButton *B_1, *B_3, *Btn_search, *Btn_qk;
  QPushButton *Btn_xz = nullptr, *Btn_xg = nullptr, *Btn_sc = nullptr, *Btn_cl = nullptr;
  QPushButton *Btn_dy, *Btn_dc, *Btn_tc;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  bool HasRows() const { return Query_khda.Active() && !Query_khda.IsEmpty(); }
  bool CurrentRow();  // moves the query to the grid's row; false on an empty list
  void StatusClicked();
  void FollowSelectedRow();  // Btn_cl's caption
  void SetDatesToday(bool tick);
  void Run(const AppointmentCriteria& c);
  bool reminders_;
};

// TForm_khgl_khda_reserve_add "预约管理[新增]" / "预约管理[修改]". The member picker writes
// the fields MemberCard and MemberCode (properties) with khmc and lxdh; the service-item
// picker ServiceItemId and xmmc.
class AppointmentEntryForm : public vcl::Form {
  Q_OBJECT
  Q_PROPERTY(QString MemberCard MEMBER MemberCard)
  Q_PROPERTY(QString MemberCode MEMBER MemberCode)
  Q_PROPERTY(QString ServiceItemId MEMBER ServiceItemId)
 public:
  explicit AppointmentEntryForm(QWidget* parent = nullptr);
  QString EditId, ReserveKind, MemberCard, MemberCode, ServiceItemId;
  // Editing: fills the fields from a row of the list.
  void FillFrom(const vcl::Query& row);
  void Prepare();  // dates, handler list, end time; call before showing
  bool Save();     // F1; true when written
  void RecomputeEnd();

  QLineEdit *khmc, *lxdh, *xmmc, *sjcd, *bz;
  QComboBox* gzr;
  QDateEdit* rq;
  QTimeEdit *sj, *jssj;
  QPushButton *B_1, *SpeedButton1, *Btn_save, *Btn_close;

 private:
  QString editHandler_;
};

// TForm_khgl_khda_reserve_cl "预约处理".
class AppointmentHandleForm : public vcl::Form {
  Q_OBJECT
 public:
  AppointmentHandleForm(qlonglong id, const QString& title, QWidget* parent = nullptr);
  bool Save();  // F1
  QLabel* L_title;
  QComboBox* sel_clbz;
  QPlainTextEdit* cl_bz;
  QPushButton *Btn_save, *Btn_close;

 private:
  qlonglong id_;
};

void RegisterAppointmentForms();

}  // namespace dealer::khgl
