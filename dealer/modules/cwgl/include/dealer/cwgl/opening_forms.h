// The opening-entry windows of the three ledgers: the list (TForm_ysk_old, TForm_yfk_old,
// TForm_wxysk_old) and its entry window (…_lrxg), which writes through SaveOpeningEntry.
#pragma once
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "dealer/cwgl/opening.h"
#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::cwgl {

QString OpeningListVariable(Ledger ledger);  // "Form_ysk_old"

class OpeningEntryForm;

class OpeningListForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit OpeningListForm(Ledger ledger, QWidget* parent = nullptr);
  Ledger ledger() const { return ledger_; }
  void Prepare();  // rights, layout, dictionaries, dates, first search

  void Search();  // F1
  void Add();     // F2
  void Edit();    // F3
  void Clear();   // F4
  bool Delete();  // F5
  void Print();   // F9
  void Export();  // F10
  // After a save or delete: the same search at the same row, or every entry when none.
  void Refresh();

  // The entry window is shown through this (tests replace it to fill and save it).
  static std::function<void(OpeningEntryForm&)>& EntryShower();

  QLineEdit *party, *cphm = nullptr;
  QPushButton* partyButton;
  QComboBox *cy_fkfs, *cy_fplx;
  forms::DatePick cy_rq1, cy_rq2;
  QRadioButton *R_jq, *R_mh;
  vcl::Query Query_kh;
  vcl::DataGrid* DBGridEh_kh;
  QPushButton *Btn_cx, *Btn_add, *Btn_edit, *Btn_qk, *Btn_del, *Btn_print, *Btn_out, *Btn_xssz;

 private:
  bool HasRows() const { return Query_kh.Active() && !Query_kh.IsEmpty(); }
  Ledger ledger_;
};

class OpeningEntryForm : public vcl::Form {
  Q_OBJECT
 public:
  OpeningEntryForm(Ledger ledger, OpeningListForm* list, QWidget* parent = nullptr);
  void Prepare();  // lists, date and method, focus
  bool Save();     // F1: true when written
  qlonglong EditId = 0;
  QString EditDate;  // the edited row's date

  QLineEdit *party, *cphm = nullptr, *jd_ysje, *jd_zy;
  QComboBox *cy_fkfs, *cy_fplx, *cy_ywy;
  QDateEdit* cy_rq;
  QPushButton *Btn_save, *Btn_close, *SB_add;

 private:
  Ledger ledger_;
  OpeningListForm* list_;
};

}  // namespace dealer::cwgl
