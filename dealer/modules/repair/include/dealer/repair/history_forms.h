// The repair history list ("维修查询" and its modes), its advanced filter and edit dialogs,
// and the old-bill picker of the repair order form ("修改旧单").
#pragma once
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <utility>
#include <vector>

#include "dealer/list_tools.h"
#include "dealer/repair/forms.h"
#include "dealer/repair/history.h"
#include "dealer/repair/line_query.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::repair {

// The item, material, accessory and complaint panes the history and the old-bill picker
// show for their current order.
struct OrderDetailPanes {
  vcl::Query items, materials;
  vcl::DataGrid *DBGridEh_wxxm = nullptr, *DBGridEh_wxll = nullptr;
  QTabWidget* pages = nullptr;
  QLabel* L_edit_bs = nullptr;
  QList<QLabel*> marks;  // E_1 … E_34
  QPlainTextEdit *ts_tsnr = nullptr, *ts_gzzd = nullptr, *ts_cljg = nullptr;
  explicit OrderDetailPanes(vcl::Connection& c) : items(c), materials(c) {}
  // Builds the three pages into `owner`.
  QTabWidget* Build(QWidget* owner);
  // Empty code: every pane emptied, first page shown. With a void log row, the log lines
  // of that void.
  void Load(const QString& code, std::optional<qlonglong> logId = std::nullopt);
  void Detach();
};

// "维修查询" and the other captions of the repair history. The opener sets the mode (see
// HistoryModeFor) and the public fields, then calls FormShow.
class TForm_wx_wxd_lscx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_wxd_lscx(QWidget* parent = nullptr);
  ~TForm_wx_wxd_lscx() override;

  // Public fields.
  QString BillPrefix = kPrefixWX, QueryMode, EstimateImport, ComplaintView, FromReceivables;
  QList<std::pair<QString, QString>> AdvancedFilter;  // taken by the next query, then cleared
  QString ReportFrom, ReportTo;  // the owner report's period ("yyyy-MM-dd"), for BOSS_JYBB_OK
  HistoryMode Mode;
  // A plate's history and the void log name the prefix ListPrefix and the repair order's
  // mark OpenerMark ("wxlscx"): the same fields.
  QString& ListPrefix = BillPrefix;
  QString& OpenerMark = FromReceivables;

  vcl::Query Query_dh;
  vcl::DataGrid* GridEh_dh;
  OrderDetailPanes detail;
  QLineEdit *cphm, *khmc, *car_code, *bdh, *card_dzkh, *card_skkh;
  QComboBox *jsfs, *fpzl, *wxfl, *ywlx, *jcr, *yyy, *car_sp, *car_wg, *car_kp;
  TForm_wx_clda_add::TickDate rq1, rq2, rq3, rq4;
  QRadioButton *R_mh, *R_jq, *R_all, *R_wjs, *R_js, *R_0, *R_1, *R_3, *R_y1, *R_y2, *R_y3;
  QCheckBox* C_pf;
  QWidget *P_yc, *P_paid;
  QPushButton *Btn_cx, *Btn_zwxd, *Btn_tsdj, *Btn_qx, *Btn_jd, *Btn_cwd, *Btn_dc, *Btn_jcxg, *Btn_xm, *Btn_ll, *Btn_js;
  QPushButton *Btn_tj, *Btn_zf, *Btn_show, *Btn_clxx, *Btn_ck, *Btn_xg, *Btn_gjcx, *Btn_khmc;
  QPushButton* Btn_sc;  // 删除日志[F3], the void log only
  QLabel* L_kp;         // 开票, a plate's history and the void log only
  // 设置[F12]: its drop-down "1.上框显示设置", "2.下框显示设置(维修项目)", "3.下框显示设置(维修材料)".
  QPushButton* Btn_xssz;
  QAction *N_xssz1, *N_xssz2, *N_xssz3;
  // The plate box's type-ahead list of the vehicle files' plates.
  LookupList* cphmList;

  // Applies the mode (caption, presets, disabled keys), the rights and the lists.
  void FormShow();
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  HistoryFilter Filter() const;
  void Btn_cxClick();  // the query (F1, the radios, the advanced filter)
  void car_fresh();    // the same statement again at the same row (or the last)
  void car_clear();    // 取消[F4]
  void CurrentChanged();  // the detail panes and the order actions for the current row
  bool HasRows() const { return Query_dh.Active() && !Query_dh.IsEmpty(); }
  QString Current(const char* field) const;
  qlonglong CurrentId() const;

  // Order actions.
  void OpenInOrderForm(const QString& callerTag, bool receptionEdit = false);
  void Reopen();          // 退结
  void VoidCurrent();     // 作废
  void ToggleHidden();    // 隐藏 / 显示
  void EditCurrent();     // 修改 F11
  void TakeEstimate();    // 转维修单
  void Complaint();       // 投诉
  void PrintCurrent(bool finance);  // 结算单 / 财务单
  void Advanced();        // 高级查询
  void wxts_fresh();      // the complaint page again, shown
  void DeleteLog();       // 删除日志

 private:
  void SelectRow();
  bool queryAllowed() const;
  QString queryRight_, takeRight_;
  // The buttons that act on the current order, with the state the mode and the rights gave
  // them: disabled while the list has no order, so that a click is never left unanswered.
  std::vector<std::pair<QPushButton*, bool>> rowActions_;
};

// "高级查询": the vehicle and sender conditions the history query appends once.
class TForm_wx_wxd_gjcx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_wxd_gjcx(TForm_wx_wxd_lscx& history, QWidget* parent = nullptr);
  QMap<QString, QLineEdit*> inputs;  // by Repair column
  QRadioButton *R_jq, *R_mh;
  QPushButton *Btn_search, *Btn_close;
  LookupList* GridEh_chexi;  // the model box's type-ahead of the dictionary's models
  void Search();
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  TForm_wx_wxd_lscx& history_;
};

// "修改": the dates, kinds, staff and costs of a completed order.
class TForm_wx_wxd_lscx_edit : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_wxd_lscx_edit(QWidget* parent = nullptr);
  QString EditRowId;
  QDateEdit *jcrq, *wcrq, *wgrq;
  TForm_wx_clda_add::TickDate zkrq, hfrq;
  QCheckBox *C_zk_stop, *C_hf_stop;
  QLineEdit *xcby, *bz, *W_rgcb, *W_qtcb;
  QComboBox *wxfl, *ywlx, *yyy;
  QPushButton *Btn_save, *Btn_close;
  void Fill(const vcl::Query& order);  // from the history's current row
  bool Save();  // true when written
};

// "修改旧单": the orders of the repair form's bill type in one state; the pick goes into the
// open repair order form.
class TForm_wx_wxd_xgjd : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_wxd_xgjd(QWidget* parent = nullptr);
  ~TForm_wx_wxd_xgjd() override;
  QString BillPrefix = kPrefixWX;
  vcl::Query Query_xsjd;
  vcl::DataGrid* GridEh_xsjd;
  OrderDetailPanes detail;
  QLineEdit *car_code, *cphm, *bdh, *khmc, *lxr;
  QComboBox *jsfs, *fpzl;
  TForm_wx_clda_add::TickDate rq1, rq2, rq3, rq4;
  QRadioButton *R_mh, *R_jq, *R_wkd, *R_ykd, *R_xgwkd;
  QCheckBox* C_mx;
  QPushButton *Btn_cx, *Btn_xz, *Btn_qx, *Btn_xssz;
  void FormShow();
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  void Btn_cxClick();
  bool Btn_xzClick();  // true when the order went into the repair form
  void car_clear();
};


// "投诉管理": the complaint of one repair order.
class TForm_wx_tsgl : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_tsgl(QWidget* parent = nullptr);
  QLabel *L_car_code, *L_cphm;
  QString OrderDate;  // wgrq of the order, written with a new complaint
  QPlainTextEdit *ts_tsnr, *ts_gzzd, *ts_cljg;
  QPushButton *Btn_bc, *Btn_bcfh, *Btn_tc;
  std::function<void()> AfterSave;  // the history's complaint page
  void FormShow();
  void Save();  // 保存[F1]

 private:
  std::optional<qlonglong> rowId_;
};

// "维修明细": the lines of one order, for the daily reminders.
class TForm_wx_lscx_mx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_lscx_mx(QWidget* parent = nullptr);
  ~TForm_wx_lscx_mx() override;
  QString OrderCode;
  QLabel* L_dh;
  OrderDetailPanes detail;
  void FormShow();
};

// Tests run the history's sub-dialogs (edit, advanced filter) here instead of modally.
void SetHistoryDialogRunner(std::function<void(vcl::Form&)> runner);

void RegisterHistoryForms();

}  // namespace dealer::repair

namespace dealer::repair {

// "维修查询": labour lines ("维修项目查询") and material lines ("维修领料查询") across
// repair orders; the menu shows one page and hides the other.
class TForm_wx_tc_lscx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_tc_lscx(QWidget* parent = nullptr);
  ~TForm_wx_tc_lscx() override;
  QTabWidget* PageControl1;
  vcl::Query Query_wxxm, Query_wxll;
  vcl::DataGrid *DBGridEh_wxxm, *DBGridEh_wxll;
  QLineEdit *car_code1, *cphm1, *xmbm1, *xmmc1, *car_code2, *cphm2, *pjbm, *pjmc, *cx, *cd;
  QComboBox *splb1, *zxr1, *wxbz1, *splb2, *lly;
  TForm_wx_clda_add::TickDate rq1_1, rq2_1, rq1_2, rq2_2;
  QRadioButton *R_jq, *R_mh, *R_all, *R_wjs, *R_js, *R_jq2, *R_mh2, *R_all2, *R_wjs2, *R_js2;
  QPushButton *Btn_cx, *Btn_qx, *Btn_dy, *Btn_dc, *Btn_cx1, *Btn_qx1, *Btn_dy1, *Btn_dc1;
  QPushButton *Btn_xssz, *Btn_xssz1;  // 显示设置[F12] of each page
  void FormShow();
  void ShowPage(int page);  // caption and rights of the page
  void Btn_cxClick();   // labour search
  void Btn_cx1Click();  // material search
  void Clear(int page);
  void Print(int page);
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  ListStatement last[2];

 private:
  QPushButton* PageButton(int page, int which) const;
};

// "维修配件排行榜": the parts issued on settled repair orders, largest quantity first.
class TForm_wx_tjbb_wxpjphb : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_tjbb_wxpjphb(QWidget* parent = nullptr);
  ~TForm_wx_tjbb_wxpjphb() override;
  vcl::Query Query_pjph;
  vcl::DataGrid* GridEh_pjph;
  QLineEdit *pjbm, *pjmc, *cx, *cd;
  TForm_wx_clda_add::TickDate rq1, rq2;
  QPushButton *Btn_tj, *Btn_dy, *Btn_dc, *Btn_xssz;
  ListStatement last;
  void FormShow();
  void Btn_tjClick();
  void Print();
};

void RegisterLineQueryForms();

}  // namespace dealer::repair

namespace dealer::repair {
// Tests run the line query and the ranking here instead of modally.
void SetLineQueryRunner(std::function<void(vcl::Form&)> runner);
}  // namespace dealer::repair

namespace dealer::repair {

// "维修统计": settlement, item, material and commission statistics, one page each.
class TForm_wx_tj_tjcx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_tj_tjcx(QWidget* parent = nullptr);
  ~TForm_wx_tj_tjcx() override;
  struct Page {
    vcl::Query* query = nullptr;
    vcl::DataGrid* grid = nullptr;
    QMap<QString, QWidget*> inputs;  // by StatsInputs key: QLineEdit or QComboBox
    TForm_wx_clda_add::TickDate from, to;
    QRadioButton *R_jq = nullptr, *R_mh = nullptr, *R_all = nullptr, *R_wjs = nullptr, *R_js = nullptr;
    QPushButton *Btn_cx = nullptr, *Btn_qx = nullptr, *Btn_dy = nullptr, *Btn_dc = nullptr, *Btn_dylb = nullptr;
    QPushButton* Btn_xssz = nullptr;  // 显示设置[F12]
    ListStatement last;
  };
  QTabWidget* PageControl1;
  vcl::Query Query_dh, Query_wxxm, Query_wxll, Query_wxtc;
  Page pages[4];
  QRadioButton *R_0, *R_1, *R_3;  // payment, settlement page
  QComboBox* car_sp;
  QString ReportFlag;
  void FormShow();
  void ShowPage(int page);
  void Query(int page);
  void Clear(int page);
  void Print(int page);      // F9: the all-columns print-layout form
  void PrintList(int page);  // F8: the page's report template
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  QString Text(int page, const QString& key) const;
};
void SetStatisticsRunner(std::function<void(vcl::Form&)> runner);
void RegisterStatisticsForms();

}  // namespace dealer::repair
