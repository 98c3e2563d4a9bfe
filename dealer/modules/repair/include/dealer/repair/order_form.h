// The repair order form ("维修单" / "估价单"), the settlement prompt and the two line
// editors. The form implements IRepairOrder: the labour and material pickers, the line
// editors and the urgent-parts forms reach the open order through it.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <tuple>
#include <vector>

#include "dealer/repair/forms.h"
#include "dealer/repair/order_lines.h"
#include "dealer/repair/repair_order.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

class QHBoxLayout;
class QVBoxLayout;

namespace report {
class Report;
}

namespace dealer::repair {

class TForm_wx_wxd : public vcl::Form, public IRepairOrder {
  Q_OBJECT
 public:
  explicit TForm_wx_wxd(QWidget* parent = nullptr);
  ~TForm_wx_wxd() override;

  // Public fields set by the openers.
  QString BillPrefix = kPrefixWX, CallerTag, LoadedBillState = QStringLiteral("0"), SettleModeFlag = QStringLiteral("1");
  QString CheckInEditFlag, NewLineEditMark, ClaimFlag = QStringLiteral("0"), CardFocusFlag;
  Decimal PriorClaimAmount;

  // IRepairOrder.
  QString BillCode() const override { return car_code->text(); }
  QString OrderPrefix() const override { return BillPrefix; }
  QString Plate() const override { return cphm->text(); }
  QString car_edit_fresh() override { return car_edit_fresh(QString(), std::nullopt); }
  bool OpenForChange() const override { return SettledOpenForChange(); }
  void wxxm_fresh() override;
  void wxll_fresh() override;
  QString ll_code() const override { return llCode_; }
  void SetLlCode(const QString& code) override { llCode_ = code; }
  void DisableStartButtons() override;

  // Showing: rights, lists, defaults and the opening mode; a stored bill (history tags)
  // is loaded. Call after the caption, BillPrefix, CallerTag, LoadedBillState and car_code.
  void FormShow();
  bool Estimate() const { return BillPrefix == kPrefixWGJ; }
  QString pg_code() const { return pgCode_; }
  void SetPgCode(const QString& code) { pgCode_ = code; }

  // Published operations.
  void car_newcode();
  QString car_edit_fresh(const QString& table, std::optional<qlonglong> lineId);
  void wxscfj_fresh();
  void car_code_del_yesno();
  bool car_code_zf();  // false: refused (settled elsewhere meanwhile), and told
  // 暂存 (hold). A refused plate keeps the window for it to be put right; an order settled
  // or voided on another workstation meanwhile is told and left as that station wrote it,
  // and the window has nothing left to keep.
  enum class HoldDone { Held, PlateRefused, ClosedElsewhere };
  HoldDone car_code_zc();
  bool car_js_yesno();  // opens the settlement prompt
  bool car_js_print();  // writes the settlement; false when the card no longer covers it
  void car_jsfs_fresh();

  // Buttons and keys.
  bool Hold();             // 暂存
  bool Settle();           // 结算, 结算[F1], F1, Enter in 本次收款
  void Void();             // 作废
  void NewBill();          // 新建
  void AddLabour();        // 维修项目 新增
  void EditLabour();       // 维修项目 修改
  void DeleteLabour();     // 维修项目 删除
  void AddMaterial();      // 维修材料 新增
  void EditMaterial();     // 维修材料 修改
  void DeleteMaterial();   // 维修材料 删除
  void ApproveIssue();     // 审核 / 退审
  void PrintCheckIn();     // 接车单
  void OpenVehicleFile();  // 车辆档案
  // Finding the vehicle.
  void PlateTyped(const QString& text);
  void TakePlateRow();  // Enter or double click in the plate list
  bool CheckPlateOnEnter();
  void LeavePlate();
  bool FindByCard();  // Enter in 会员刷卡
  // A vehicle handed back by the vehicle form or the picker.
  void TakeVehicle(const QMap<QString, QString>& v, bool fromPicker);
  // The money panel's amounts, recomputed from the lines' sums and what is typed.
  void RecomputeTotals();
  bool DiscountCardEntered();  // Enter in, or leaving, 刷卡打折
  void CardLeft();             // leaving 会员卡号
  // The head as hold and settlement write it.
  OrderHead Head() const;
  MoneyInputs Money() const;
  // 本次收款 as taken: to the fen, or the exact amount still due when it reads as that shown.
  Decimal Payment() const;
  Totals CurrentTotals() const { return totals_; }
  void LoadStored(const QString& code);  // a stored bill into the form
  // The old-bill picker's choice: the untouched reservation goes, the stored bill comes in
  // with its state, and 旧单 becomes 取消.
  void TakeOldBill(const QString& code);
  // 转维修单 of the estimate list: a new number, the estimate's lines copied onto it with
  // their stock taken, the estimate's head in the inputs. False when the estimate is gone.
  bool TakeEstimate(const QString& estimateCode);

  // Head.
  QLineEdit *car_code, *cphm, *cx, *dph, *vinh, *fdjh, *khmc, *lxr, *lxdh, *khdm, *dz, *csys, *bdh, *cxfl, *syxz, *yb;
  QLineEdit *sxr, *sxr_lxdh, *xslc, *cy, *xcby, *gzzy, *bz, *fph, *fpje, *bxpfje, *kbh;
  QDateEdit *jcrq, *ywgrq;
  TForm_wx_clda_add::TickDate wcrq, wgrq, zkrq, hfrq;
  QComboBox *jcr, *wxfl, *ywlx, *ywy, *wg_jyr, *yyy, *jsfs, *fpzl;
  QCheckBox *C_kfp, *sp;
  QWidget* Panel_cphm;
  vcl::Query Query_cphm;
  vcl::DataGrid* DBGridEh_cphm;
  // Money panel.
  QWidget* Panel_je;
  QLineEdit *card_dzkh, *W_gsf, *W_gsyh_zk, *W_gsyh, *W_clf, *W_clyh_zk, *W_clyh, *W_glf_yhl, *W_glf, *W_wjfy, *W_qtfy;
  QLineEdit *W_sj_yhl, *W_sj, *W_yhje, *W_yfje, *W_ysje, *W_sqje, *W_sfje, *card_kbh;
  vcl::PasswordEdit* mm;
  QLabel *L_yck, *L_kdd_zje, *L_khjs, *L_khjs_zje;
  // Lines.
  QTabWidget *RzPageControl_wxxm, *RzPageControl_wxll;
  vcl::Query Query_xm, Query_cl, Query_wx, Query_fj;
  vcl::DataGrid *DBGridEh_wxxm, *DBGridEh_wxll;
  QRadioButton *R_1, *R_2, *R_3;
  QLabel* marks[34];
  QLabel* L_fj_edit;
  QPushButton *SB_xz, *SB_xg, *SB_sc, *SB_pg, *SPB_xz, *SPB_xg, *SPB_sc, *SPB_jj, *SPB_sglr, *Btn_sh;
  // Toolbar.
  QPushButton *SB_sj, *SB_zc, *SB_js, *SB_2, *SB_gjzr, *SPB_zf, *SB_scfj, *SPB_clda, *SPB_wxls, *SPB_skls, *SB_jcd;
  QPushButton *SB_pgd, *SB_lld, *SB_tld, *SB_tc, *cphm_new, *khmc_cx, *Btn_sxsz, *Btn_sxsz2, *SB_show, *SB_js2;
  QWidget* Panel_wxxm;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  // The constructor's parts: the panels top to bottom, the short-cuts, the handlers.
  void BuildToolbar(QVBoxLayout* root);
  void BuildHead(QVBoxLayout* root);
  void BuildLines(QHBoxLayout* middle);
  void BuildMoney(QHBoxLayout* middle);
  void BindKeys();
  void Wire();
  void WireHead();
  void ApplyRights();
  void ApplyMode();
  void StartButtons(const QString& caption, bool oldOn, bool gjzrOn, std::optional<bool> sjOn);
  void ResetDates();
  void FillLists();
  void ShowAmounts();
  void ReadSettleMode();
  void SetMoneyEnabled(bool on);
  bool Refused(const std::optional<Refusal>& r);
  bool SettledOpenForChange() const;
  bool HasLabour() const { return Query_xm.Active() && !Query_xm.IsEmpty(); }
  bool HasMaterial() const { return Query_cl.Active() && !Query_cl.IsEmpty(); }
  void OpenLines(vcl::Query& q, vcl::DataGrid* grid, const QString& sql);
  Actor CurrentActor() const;
  // Where Enter and Left arrow move from a head or money field.
  std::vector<std::tuple<QWidget*, QWidget*, QWidget*>> FieldOrder() const;
  bool Leave();  // the close rules by CallerTag; false keeps the form open

  QString llCode_, pgCode_;
  LineSums sums_;
  Totals totals_;
  bool filling_ = false, closing_ = false;
  QString plateAsked_;  // the plate last checked on leaving the plate box
  QMap<QWidget*, bool> modeLocked_;
};

// The open repair order form ("Form_wx_wxd"), or nullptr.
TForm_wx_wxd* OpenRepairOrderForm();

// "信息提示": the last step of settling.
class TForm_wx_wxd_info : public vcl::Form {
  Q_OBJECT
 public:
  TForm_wx_wxd_info(TForm_wx_wxd& order, QWidget* parent = nullptr);
  QString CallerTag;
  QLabel *L_1, *L_2;
  QPushButton *Btn_1, *Btn_2, *Btn_3, *Btn_4;
  bool Settled() const { return settled_; }
  void SettleAnd(int how);  // 1 print, 2 preview, 3 no print

 private:
  TForm_wx_wxd& order_;
  bool settled_ = false;
};

// "维修项目[修改]".
class TForm_wx_wxxm_edit : public vcl::Form {
  Q_OBJECT
 public:
  TForm_wx_wxxm_edit(TForm_wx_wxd& order, QWidget* parent = nullptr);
  qlonglong LineId = 0;
  QString LinkId;
  QLineEdit *wxxmbm, *wxxmmc, *bzgs, *bzgs_dj, *bzgs_kddj, *nbgs, *nbgs_dj;
  QComboBox* splb;
  QCheckBox *car_kdd, *car_zs;
  QLabel *L_scxsdj, *L_scxsdj_je;
  QPushButton *BitBtn1, *BitBtn2;
  void Load(qlonglong lineId);
  bool Save();

 private:
  TForm_wx_wxd& order_;
};

// "维修材料[修改]".
class TForm_wx_wxll_edit : public vcl::Form {
  Q_OBJECT
 public:
  TForm_wx_wxll_edit(TForm_wx_wxd& order, QWidget* parent = nullptr);
  qlonglong LineId = 0;
  QString LinkId, SlipCode, BillPrefix, OldVirtual;
  Decimal OldQty;
  QLineEdit *pjbm, *pjmc, *pjbm_old, *pjmc_old, *cx_old, *cd_old, *xssl, *xsdj, *kddj;
  QComboBox *cx, *cd, *splb, *lly;
  QDateEdit* llrq;
  QCheckBox *car_kdd, *car_zs, *car_bdy;
  QLabel *L_scxsdj, *L_scxsdj_je;
  QPushButton *BitBtn1, *BitBtn2;
  void Load(qlonglong lineId);
  bool Save();

 private:
  TForm_wx_wxd& order_;
};

// Tests run the sub-forms the repair order opens (pickers, editors, the settlement prompt)
// here instead of modally.
void SetOrderDialogRunner(std::function<void(vcl::Form&)> runner);
// Shows a sub-form of the repair order modally, or hands it to the tests' runner.
void RunOrderDialog(vcl::Form& f);
// Tests and the demo: the file slips are exported to as PDF instead of being previewed or
// printed (empty: preview and printer as usual).
void SetRepairPrintTarget(std::function<QString(const QString& templateName)> target);
// Runs the repair order form (modally, or by the runner a test installed).
void SetRepairOrderRunner(std::function<void(TForm_wx_wxd&)> runner);

// Loads `templateName` from the folder "Print" and previews it, prints it (to `printer`
// when given) or exports it to the print target. False when printing failed.
enum class PrintMode { Preview, Print };
bool ShowRepairReport(report::Report& rep, const QString& templateName, PrintMode mode, QWidget* parent,
                      const QString& printer = QString());
// The company variables every repair slip answers ("kvz_gsmc" …).
bool CompanyVariable(const QString& name, QVariant& value);

void RegisterOrderForms();

}  // namespace dealer::repair
