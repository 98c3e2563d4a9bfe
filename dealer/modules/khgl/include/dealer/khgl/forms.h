// The customer and supplier files: list, entry, import-batch delete and picker. Each
// window serves both files; the kind passed to it picks the table, captions, rights and
// messages. Windows carry their global form variable as objectName ("Form_khgl_khda").
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "dealer/khgl/partners.h"
#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::khgl {

// TForm_khgl_khda "客户档案" / TForm_khgl_gysda "供应商档案".
class PartnerListForm : public vcl::Form {
  Q_OBJECT
 public:
  PartnerListForm(PartnerKind kind, QWidget* parent = nullptr);
  PartnerKind Kind() const { return kind_; }

  void Search();      // F1
  void Clear();       // F4
  void Add();         // F2
  void Edit();        // F3
  void Delete();      // F5
  void Export();      // F10
  void Print();       // 打印[F9]
 public slots:
  void car_fresh();

 public:
  QLineEdit *khmc, *lxr, *lxdh;
  QComboBox* khlb = nullptr;  // customers only
  forms::DatePick rq1, rq2;
  QRadioButton *R_jq, *R_mh;
  vcl::Query Query_khda;
  vcl::DataGrid* GridEh_khda;
  QPushButton *Btn_search, *Btn_qx, *Btn_add, *Btn_edit, *Btn_del, *Btn_print, *Btn_out, *Btn_dr,
      *Btn_drsc, *Btn_xssz;

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  bool HasRows() const { return Query_khda.Active() && !Query_khda.IsEmpty(); }
  void RunBase();
  PartnerKind kind_;
  QString sql_;
  vcl::Params params_;
};

// TForm_khgl_khda_add "客户档案[新增]" / TForm_khgl_gysda_add "供应商档案[新增]".
class PartnerEntryForm : public vcl::Form {
  Q_OBJECT
 public:
  PartnerEntryForm(PartnerKind kind, QWidget* parent = nullptr);
  PartnerKind Kind() const { return kind_; }

  // Public fields set by the opener before Prepare().
  QString EditId, OldName, CallerTag, ViewTag;
  // Applies the mode (new, edit, view) and the rights; call before showing.
  void Prepare();
  // Fills the fields from a row of the file (edit, view).
  void FillFrom(const vcl::Query& row);
  bool Save();          // F1; true when written
  void AddPrepayment(); // F8 (customers)

  QMap<QString, QLineEdit*> edits;  // by column name
  QComboBox* khlb = nullptr;
  QDateEdit* rq;
  QCheckBox* gys;  // "也是供应商" / "也是客户"
  QPushButton *Btn_save, *Btn_close, *SB_add = nullptr;

 private:
  PartnerValues Values() const;
  void ClearInputs();
  PartnerKind kind_;
};

// TForm_khgl_khda_phsc / TForm_khgl_gysda_phsc / TForm_hygl_khda_phsc "导入删除": deletes an
// import batch of the table, then refreshes the list window it belongs to.
class BatchDeleteForm : public vcl::Form {
  Q_OBJECT
 public:
  BatchDeleteForm(PartnerKind kind, QWidget* parent = nullptr);
  // table: Customer, Supplier or CustomerMember; formVariable: this window's; listVariable:
  // the list window refreshed afterwards.
  BatchDeleteForm(const QString& table, const QString& formVariable, const QString& listVariable,
                  QWidget* parent = nullptr);
  bool Run();  // F1
  QLineEdit* drph;
  QPushButton *Btn_save, *Btn_close;

 private:
  QString table_, list_;
};

// TForm_khda_search "客户档案" / TForm_gysda_search "供应商档案": writes the picked
// partner into the window named by CallerTag.
class PartnerPicker : public vcl::Form {
  Q_OBJECT
 public:
  PartnerPicker(PartnerKind kind, QWidget* parent = nullptr);
  QString CallerTag;
  void Prepare();  // rights and focus; call before showing
  void Search();
  void Clear();
  bool Select();  // true when a row was picked and the picker closed
  void AddPartner();
 public slots:
  void car_fresh_px();

 public:
  QLineEdit *khmc, *lxr, *lxdh, *khdm;
  QRadioButton *R_jq, *R_mh;
  vcl::Query Query_khda;
  vcl::DataGrid* GridEh_khda;
  QPushButton *Btn_search, *Btn_clear, *Btn_xz, *Btn_sel, *Btn_tc;

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  PartnerKind kind_;
  bool clearing_ = false;
};

// The forms by their class names.
#define DEALER_KHGL_FORM(Name, Base, Kind)                                 \
  class Name : public Base {                                               \
   public:                                                                 \
    explicit Name(QWidget* parent = nullptr) : Base(Kind, parent) {}      \
  };
DEALER_KHGL_FORM(TForm_khgl_khda, PartnerListForm, PartnerKind::Customer)
DEALER_KHGL_FORM(TForm_khgl_gysda, PartnerListForm, PartnerKind::Supplier)
DEALER_KHGL_FORM(TForm_khgl_khda_add, PartnerEntryForm, PartnerKind::Customer)
DEALER_KHGL_FORM(TForm_khgl_gysda_add, PartnerEntryForm, PartnerKind::Supplier)
DEALER_KHGL_FORM(TForm_khgl_khda_phsc, BatchDeleteForm, PartnerKind::Customer)
DEALER_KHGL_FORM(TForm_khgl_gysda_phsc, BatchDeleteForm, PartnerKind::Supplier)
DEALER_KHGL_FORM(TForm_khda_search, PartnerPicker, PartnerKind::Customer)
DEALER_KHGL_FORM(TForm_gysda_search, PartnerPicker, PartnerKind::Supplier)
#undef DEALER_KHGL_FORM

// Writes the picked row into the opener named by the caller tag; false when the tag is
// not one of the picker's.
bool DeliverPick(PartnerKind kind, const QString& callerTag, const vcl::Query& row);

void RegisterForms();

}  // namespace dealer::khgl
