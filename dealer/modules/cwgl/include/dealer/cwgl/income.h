// Other income and other expense (IncomeExpend): entries numbered prefix-period-serial
// (SR-20110105-001), written with their own id read back, printed as a receipt, listed,
// and imported batches deleted by batch number.
//
// Numbers are drawn under the write lock of IncomeExpend; the greatest serial of the
// period is found numerically, so the entry after serial 999 is 1000.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "dealer/decimal.h"
#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace report {
class Report;
struct PrintOptions;
}

namespace dealer::cwgl {

enum class EntryKind { Income, Expense };

struct EntryKindInfo {
  QString lb;          // "收入" / "支出"
  QString amountCol;   // srje / zcje
  QString word;        // "收入" / "支出" in captions
  QString category;    // "其他收入类别"
  QString form;        // "Form_cwgl_srzcdj" / "Form_cwgl_zcdj"
  QString receipt;     // "cwd_srd.fr3"
};
const EntryKindInfo& KindInfo(EntryKind kind);
QString EntryPrefix(EntryKind kind);  // PrefixSR / PrefixZC ("SR" / "ZC" when unset)

// What the entry window says when the entry it edits was deleted elsewhere meanwhile.
inline const QString kEntryDeletedElsewhere = QStringLiteral("此记录已在其他工作站删除，本次修改未保存！");

struct IncomeEntry {
  qlonglong id = 0;  // edited row; 0: new
  QString item, date, handler, method, remark;
  Decimal amount;
};
// The next number of the kind in the period; call under the table lock (SaveIncomeEntry does).
QString NextEntryCode(vcl::Connection& conn, EntryKind kind, const QString& period);
// Writes a new entry (numbered) or the edited one, in one transaction; returns its id, or 0
// when the edited entry is no longer there (deleted at another station): nothing is written.
// An edit of an income entry records the editing user and time; an expense entry keeps
// the operator and time of its entry.
qlonglong SaveIncomeEntry(vcl::Connection& conn, EntryKind kind, const IncomeEntry& entry, const QString& period,
                          const QString& user);
// Deletes the kind's entries of an import batch; returns the rows deleted.
int DeleteImportBatch(vcl::Connection& conn, EntryKind kind, const QString& batch);

// Loads the receipt of entry `id` into `rep`: the entry read into `main` (the data set
// "FR_DataSet_main", which must outlive the printing), kvz_title and kvz_dxje.
void LoadIncomeReceipt(report::Report& rep, vcl::Query& main, EntryKind kind, qlonglong id);

class IncomeListForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit IncomeListForm(EntryKind kind, QWidget* parent = nullptr);
  void Prepare();
  void Search();
  void Clear();
  void Add();
  void Edit();
  bool Delete();
  void Reprint();
  void Print();
  void Export();
  void BatchDelete();
 public slots:
  void car_fresh();

 public:
  // The entry window is shown through this (tests replace it).
  static std::function<void(class IncomeEntryForm&)>& EntryShower();

  forms::DatePick rq1, rq2;
  QComboBox *xmmc, *zffs;
  QLineEdit *bz, *billcode;
  QRadioButton *R_jq, *R_mh;
  vcl::Query Query_srzc;
  vcl::DataGrid* GridEh_srzc;
  QPushButton *Btn_search, *Btn_qx, *Btn_add, *Btn_edit, *Btn_del, *Btn_cdy, *Btn_print, *Btn_dc, *Btn_dr, *Btn_xssz,
      *Btn_drsc;
  QString ListFilterSql, ListPeriodText;
  vcl::Params ListParams;

 private:
  bool HasRows() const { return Query_srzc.Active() && !Query_srzc.IsEmpty(); }
  void ShowAll();
  EntryKind kind_;
};

class IncomeEntryForm : public vcl::Form {
  Q_OBJECT
 public:
  IncomeEntryForm(EntryKind kind, IncomeListForm* list, QWidget* parent = nullptr);
  qlonglong EditId = 0;
  bool Save();  // F1
  void FillLists();
  QDateEdit* rq;
  QComboBox *xmmc, *zffs, *jsr;
  QLineEdit *amount, *bz;  // amount: srje / zcje
  QPushButton *Btn_save, *Btn_close;
  // The print question after a save is shown through this (tests replace it).
  static std::function<void(EntryKind, qlonglong, QWidget*)>& PrintAsker();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  EntryKind kind_;
  IncomeListForm* list_;
};

// "保存成功，是否打印？"
class IncomePrintDialog : public vcl::Form {
  Q_OBJECT
 public:
  IncomePrintDialog(EntryKind kind, QWidget* parent = nullptr);
  qlonglong PrintId = 0;
  void Prepare();
  bool PrintDirect();
  void Preview();
  QPushButton *Btn_1, *Btn_2, *Btn_3;

 private:
  EntryKind kind_;
};

#ifdef DEALER_HAVE_REPORT
// The printer of the direct print (tests print into a PDF file).
std::function<report::PrintOptions()>& IncomePrintOptions();
#endif

}  // namespace dealer::cwgl
