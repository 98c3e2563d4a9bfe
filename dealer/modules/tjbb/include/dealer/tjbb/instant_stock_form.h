// TForm_boss_jskc "即时库存": the item list and the current item's warehouses.
#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dealer/tjbb/instant_stock.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::tjbb {

class TForm_boss_jskc : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_boss_jskc(QWidget* parent = nullptr);
  ~TForm_boss_jskc() override;

  QLineEdit *pjbm, *pjmc;
  QComboBox *cx, *cd;
  QRadioButton *R_jq, *R_mh;
  QPushButton *Btn_search, *Btn_qx, *But_dckc, *But_dykc, *Btn_xssz;
  vcl::Query Query_kc, Query_ck;
  vcl::DataGrid *GridEh_kc, *GridEh_ck;
  ListStatement StockList;  // StockListSql: the item statement as last built
  QStringList ItemColumns;

  void FormShow();
  void Btn_searchClick();
  void car_ck_fresh();  // the current item's warehouses
  void But_dykcClick();

 private:
  int observer_ = -1;
};

void RegisterInstantStock();

}  // namespace dealer::tjbb
