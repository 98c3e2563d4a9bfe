// TForm_khgl_khda_fw_kccx "会员次数卡汇总" and TForm_khgl_khda_cz_kccx "会员充值汇总": the twin
// read-only lists of what members still hold, empty until the first search.
#pragma once
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dealer/khgl/summaries.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::khgl {

class SummaryForm : public vcl::Form {
  Q_OBJECT
  Q_PROPERTY(QString MemberCode MEMBER MemberCode)
 public:
  // storedValue: the stored-value summary, else the counted cards.
  SummaryForm(bool storedValue, QWidget* parent = nullptr);
  QString MemberCode;  // filled by the member picker; the search does not use it
  void Search();
  void Clear();
  void Print();
  void Export();

  QLineEdit *K_kbh, *K_xm, *xmmc = nullptr;
  QRadioButton *R_jq, *R_mh, *R_1, *R_2, *R_3;
  QPushButton *B_1, *B_2, *B_3 = nullptr, *Btn_search, *Btn_qk, *Btn_print, *Btn_out;
  vcl::Query Query_khda;
  vcl::DataGrid* GridEh_khda;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  void PickMember();
  bool HasRows() const { return Query_khda.Active() && !Query_khda.IsEmpty(); }
  bool storedValue_;
};

void RegisterSummaryForms();

}  // namespace dealer::khgl
