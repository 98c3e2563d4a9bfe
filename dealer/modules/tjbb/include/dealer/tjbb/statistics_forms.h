// "销售统计" TForm_tjbb_cktj and "进货统计" TForm_tjbb_rktj: a summary page (one row per
// bill) and a detail page (one row per line) with filters, sums, print, export and the
// bill lines of a summary row; the sales statistics also correct a sold line's purchase
// price through TForm_tjbb_cktj_dj "调整进货价".
#pragma once
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "dealer/controls.h"
#include "dealer/repair/forms.h"
#include "dealer/tjbb/statistics.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::tjbb {

class StatisticsForm : public vcl::Form {
  Q_OBJECT
 public:
  // `sales`: the sales statistics, else the purchase statistics.
  StatisticsForm(bool sales, QWidget* parent = nullptr);
  ~StatisticsForm() override;

  struct Page {
    vcl::Query* query = nullptr;
    vcl::DataGrid* grid = nullptr;
    QMap<QString, QWidget*> inputs;  // text filters by control name
    repair::TForm_wx_clda_add::TickDate from{}, to{};
    QRadioButton *R_jq = nullptr, *R_mh = nullptr;
    QPushButton *Btn_query = nullptr, *Btn_clear = nullptr, *Btn_f2 = nullptr, *Btn_print = nullptr,
                *Btn_export = nullptr, *Btn_settings = nullptr;
    ListStatement last;  // the statement of the last query (SummarySql / DetailSql)
  };

  QTabWidget* PageControl1;
  Page pages[2];  // summary, detail
  vcl::Query Query_dh, Query_mx;
  // Sales: the type lists; purchase: the type boxes of each page.
  TXSpaceMutiSelectComboBox *djlx = nullptr, *djlx2 = nullptr;
  QCheckBox *C_xk = nullptr, *C_jhdj = nullptr;
  QCheckBox *C_jh = nullptr, *C_th = nullptr, *C_db = nullptr, *C_jh2 = nullptr, *C_th2 = nullptr, *C_db2 = nullptr;
  // "OK": opened by the business report, which sets the summary period (rq1, rq2).
  QString AutoQueryFlag;

  void FormShow();
  void Query(int page);  // Btn_tjClick / Btn_tj_mxClick
  void Clear(int page);
  void Print(int page);
  void OpenBillLines();     // Btn_mxClick
  void AdjustPrice();       // Btn_djClick
  void car_fresh();         // the detail again, on the same row number
  StatsFilter Filter(int page) const;
  bool IsSales() const { return sales_; }

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  void ShowPage(int page);
  QString Text(int page, const QString& key) const;
  void FillTypeList(TXSpaceMutiSelectComboBox* box, const QStringList& items);
  bool sales_;
};

class TForm_tjbb_cktj : public StatisticsForm {
  Q_OBJECT
 public:
  explicit TForm_tjbb_cktj(QWidget* parent = nullptr) : StatisticsForm(true, parent) {}
};
class TForm_tjbb_rktj : public StatisticsForm {
  Q_OBJECT
 public:
  explicit TForm_tjbb_rktj(QWidget* parent = nullptr) : StatisticsForm(false, parent) {}
};

// "调整进货价": the new unit purchase price of one sold line.
class TForm_tjbb_cktj_dj : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_tjbb_cktj_dj(QWidget* parent = nullptr);
  qlonglong LineId = 0;
  QLineEdit *car_code, *pjbm, *pjmc, *cx, *cd, *dw, *jhdj_old, *jhdj;
  QPushButton *Btn_save, *Btn_close;
  // Asks, writes, refreshes `refresh` (the statistics form) and closes; false when nothing
  // was written (a line gone from its bill meanwhile is said so, and the list read again).
  bool Btn_saveClick();
  StatisticsForm* refresh = nullptr;
};

// Tests show the forms through this instead of a modal loop.
void SetStatisticsRunner(std::function<void(vcl::Form&)> runner);
void RegisterStatisticsForms();

}  // namespace dealer::tjbb
