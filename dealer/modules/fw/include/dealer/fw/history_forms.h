// The windows of the beauty bill history: the list with its three detail grids, the head
// correction "修改" and the reopening approval "提示". Each carries its global form variable
// as objectName so that the windows it opens reach back into it.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "dealer/fw/history.h"
#include "dealer/fw/queries.h"
#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::fw {

// TForm_xs_xsd_pos_bill_lscx "历史查询": find, look at, void, correct, reprint and reopen
// beauty bills.
class BillHistoryForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit BillHistoryForm(QWidget* parent = nullptr);
  QString CallerTag;
  QString ReopenApproved;  // "1" only while the approval dialog runs the reopening
  void Prepare();          // the form-show steps
  bool HasRows() const { return Query_dh.Active() && !Query_dh.IsEmpty(); }
  // Moves the list to the bill (for tests and for returning after a refresh).
  bool SelectBill(const QString& billCode);
  QString CurrentBill() const;

 public slots:
  void car_dh_fresh();
  void Btn_ckdhClick();
  void Btn_qkClick();
  void Btn_xzClick();
  void Btn_xgClick();
  void Btn_scClick();
  void Btn_xgdjClick();
  void Btn_jzClick();
  void Btn_jdClick();
  void Btn_dyClick();
  void Btn_dcClick();

 public:
  QPushButton *Btn_ckdh, *Btn_qk, *Btn_xz, *Btn_xg, *Btn_sc, *Btn_xgdj, *Btn_jz, *Btn_jd, *Btn_dy, *Btn_dc, *Btn_tc;
  QLineEdit *K_xm, *K_kbh, *K_dh, *K_ydh;
  QComboBox* K_czy;
  forms::DatePick rq1, rq2;
  QRadioButton *R_mh, *R_jq, *R_wjz, *R_yjz, *R_qb;
  QCheckBox *C_yh, *C_mx;
  vcl::Query Query_dh, Query_dhmx, Query_fwmx, Query_xf;
  vcl::DataGrid *GridEh_dh, *GridEh_dhmx, *GridEh_fwmx, *GridEh_xf;
  QWidget* Panel_mx;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  HistoryFilter Filter() const;
  void OpenList(const HistoryFilter& f);
  void ApplyCurrentRow();  // button states and detail grids of the current bill
  void ResetDates(bool ticked);
  bool AtCurrent();        // the query on the grid's current row; false when empty
  HistoryFilter kept_;
  bool rightXg_ = false, rightSc_ = false, rightJz_ = false, rightJd_ = false;
};

// TForm_xs_xsd_pos_bill_lscx_edit "修改": the head fields a settled bill may still change.
class BillHeadEditForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit BillHeadEditForm(QWidget* parent = nullptr);
  qlonglong BillId = 0;
  bool Save();
  forms::DatePick xsrq, byrq;
  QLineEdit *cy, *xslc, *xcby, *bz;
  QCheckBox* C_hf_stop;
  QPushButton *Btn_save, *Btn_close;
};

// TForm_ca_member_modify_oper "提示": a user with the reopening right confirms with name and
// password; only then the bill history runs its reopening.
class ReopenApprovalForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit ReopenApprovalForm(QWidget* parent = nullptr);
  QString CallerTag;
  bool Confirm();  // Btn_saveClick
  QLabel* L_info;
  QComboBox* soft_user;
  vcl::PasswordEdit* soft_pwd;
  QPushButton *Btn_save, *Btn_close;
};

void RegisterHistoryForms();

}  // namespace dealer::fw

namespace dealer::fw {

// TForm_xs_xsd_pos_bill_lscx_mx "美容查询": the lines of beauty bills on four pages.
class BeautyQueryForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit BeautyQueryForm(QWidget* parent = nullptr);
  QString CallerTag;
  // One page: its filter boxes (those it does not have stay null), choices and grid.
  struct Page {
    QueryPage kind;
    QString caption;
    QLineEdit *plate = nullptr, *card = nullptr, *item = nullptr, *code = nullptr, *ref = nullptr;
    QLineEdit *partCode = nullptr, *partName = nullptr;
    QComboBox *handler = nullptr, *oper = nullptr, *model = nullptr, *origin = nullptr, *store = nullptr;
    forms::DatePick from, to;
    QRadioButton *fuzzy = nullptr, *exact = nullptr;
    QPushButton *search = nullptr, *clear = nullptr, *edit = nullptr, *reprint = nullptr, *print = nullptr,
                *exportList = nullptr;
    vcl::Query* query = nullptr;
    vcl::DataGrid* grid = nullptr;
  };
  // Shows page n (0 to 3) the way the openers do: dates to today, then its query.
  void ShowPage(int n);
  void Search(int n);
  void Clear(int n);
  void EditWorker();      // page 1 "修改"
  void ReprintUse();      // page 3 "重打印"
  Page& PageAt(int n) { return pages_[n]; }
  class QTabWidget* Tabs;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  QueryFilter FilterOf(const Page& pg) const;
  Page pages_[4];
  std::unique_ptr<vcl::Query> queries_[4];
};

// TForm_bb_tc "美容提成统计": the commission each handler earned over a period (see
// CommissionSql); "查看明细" opens the handler's service lines in the beauty queries on the
// report's two dates.
class CommissionReportForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit CommissionReportForm(QWidget* parent = nullptr);
  ~CommissionReportForm() override;
  QComboBox* ywy;
  QRadioButton *R_jq, *R_mh;
  forms::DatePick rq1, rq2;
  QPushButton *Btn_cx, *Btn_qk, *Btn_mx, *SB_dy, *SB_dc, *SB_tc;
  vcl::Query Query_list;
  vcl::DataGrid* GridEh_list;
  void FormShow();  // the handlers, today's dates, the search
  void Btn_cxClick();
  void Btn_qkClick();
  void Btn_mxClick();
  bool HasRows() const { return Query_list.Active() && !Query_list.IsEmpty(); }

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;
};
// Registers "TForm_bb_tc" (RegisterQueryForms calls it).
void RegisterCommissionReport();

// TForm_xs_xsd_pos_bill_lscx_mx_xg1 "非卡消费_修改": the worker of one service line.
class ServiceWorkerForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit ServiceWorkerForm(QWidget* parent = nullptr);
  QString ServiceLineId;
  bool Save();
  QComboBox* gzr;
  QPushButton *Btn_save, *Btn_close;
};

}  // namespace dealer::fw

#include "dealer/fw/catalogue.h"

namespace dealer::fw {

// TForm_fw_fwxm_class / TForm_fw_fwxm_subclass "服务项目大类" / "服务项目小类": the list of
// one level with its filter, and new, edit and delete.
class ServiceClassListForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit ServiceClassListForm(ClassLevel level, QWidget* parent = nullptr);
  void Search();
  void Delete();
  void Edit(bool isNew);
  bool HasRows() const { return Query_list.Active() && !Query_list.IsEmpty(); }
 public slots:
  void list_fresh();

 public:
  QComboBox* K_mc2 = nullptr;  // subclass list: the class
  QLineEdit *K_bh, *K_mc, *K_bz;
  QRadioButton *R_jq, *R_mh;
  QPushButton *Btn_cx, *Btn_qk, *SB_xz, *SB_xg, *SB_sc, *SB_dy, *SB_dc, *SB_tc;
  vcl::Query Query_list;
  vcl::DataGrid* GridEh_list;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  ClassLevel level_;
};

// TForm_fw_fwxm_class_add / TForm_fw_fwxm_subclass_add: the entry of one class or subclass.
class ServiceClassEntryForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit ServiceClassEntryForm(ClassLevel level, QWidget* parent = nullptr);
  qlonglong EditId = 0;
  QString OldName, OldClassName;
  bool Save();
  QComboBox* mc2 = nullptr;
  QLineEdit *bh, *mc, *bz;
  QPushButton *Btn_save, *Btn_close;

 private:
  ClassLevel level_;
};

}  // namespace dealer::fw

namespace dealer::fw {

// TForm_fw_fwxm "服务项目": the catalogue list.
class ServiceItemListForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit ServiceItemListForm(QWidget* parent = nullptr);
  void Search();
  void Edit(bool isNew);
  void Delete();
  void OpenContents();
  bool HasRows() const { return Query_khda.Active() && !Query_khda.IsEmpty(); }
 public slots:
  void car_fresh();

 public:
  QLineEdit *K_xmmc, *K_xmbm;
  QComboBox *K_xmfl, *K_xmfl2, *K_taocan;
  QRadioButton *R_mh, *R_jq;
  QPushButton *Btn_search, *Btn_qk, *Btn_xz, *Btn_xg, *Btn_sc, *Btn_tcmx, *Btn_dy, *Btn_dc, *Btn_tc;
  vcl::Query Query_khda;
  vcl::DataGrid* GridEh_khda;
};

// TForm_fw_fwxm_add "服务项目[新增]" / "服务项目[修改]": one catalogue item.
class ServiceItemEntryForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit ServiceItemEntryForm(QWidget* parent = nullptr);
  qlonglong EditId = 0;
  bool Save();
  QCheckBox *C_taocan, *C_bdz, *C_ts, *C_qx;
  QComboBox *xmfl, *xmfl2;
  QLineEdit *xmbm, *xmmc, *xmmc_jm, *je, *zl, *tcje, *fwsj, *txts, *yxqx, *bz;
  QPushButton *Btn_save, *Btn_close;

 protected:
  // Esc and 关闭 with something typed and not saved ask first.
  void reject() override;

 private:
  vcl::TypingWatch* typing_ = nullptr;
};

// TForm_fw_fwxm_taocan_add "服务项目套餐": the contents of one package.
class PackageContentsForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit PackageContentsForm(QWidget* parent = nullptr);
  QString PackageCode;
  void car_fresh();
  void Search();
  bool Save();
  void Remove();
  QLabel* L_tcmc;
  QLineEdit *xmmc2, *xmmc, *czcs, *zscs, *bz;
  QRadioButton *R_mh, *R_jq;
  QPushButton *Btn_search, *Btn_save, *Btn_del;
  vcl::Query Query_list, Query_khda;
  vcl::DataGrid *GridEh_list, *GridEh_khda;
};

}  // namespace dealer::fw
