// The receiving bill window (one window for receipts, purchase orders, transfers in and
// returns), its completion prompt and the part-name picker. Windows carry their global
// form variable as objectName ("Form_rk_rkd") so that the pickers they open can write
// back into them; controls carry the names the pickers write to.
#pragma once
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "dealer/rk/receiving.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

class QMenu;
class QVBoxLayout;

namespace dealer::rk {

class TForm_rk_rkd_info;

// TForm_rk_rkd "入库单" / "入库订货单" / "入库调拨单" / "入库退货单".
class TForm_rk_rkd : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_rk_rkd(QWidget* parent = nullptr);
  ~TForm_rk_rkd() override;

  QString BillPrefix, SettleModeFlag = "1", LoadedBillState = "0", PhotoExt;
  QByteArray Photo;  // picture shown in the line entry

  // Showing: lists, rights, defaults and the first refresh. Call after setting the
  // caption, BillPrefix and car_code.
  void FormShow();
  BillType Type() const { return BillTypeOf(BillPrefix); }
  bool HasLines() const { return Query_rk.RecordCount() > 0; }
  HeadValues Head() const;  // the head as the controls hold it

 public slots:
  void car_fresh();
  void car_newcode();
  void car_newcode_fresh();
  void car_code_del();
  void car_code_del_yesno();
  void car_je_change();
  void car_js_print();

  // Completion, void and line delete.
  void SB_jsClick();
  void SB_zfClick();
  void SB_scClick();
  // Holding and leaving.
  bool GN_bcClick();    // plain hold (Ctrl+S); false when refused (see Hold)
  void SB_zcClick();    // leave this bill, go on with a new one (F11)
  void GN_xjdjClick();  // new bill on request (Ctrl+N)
  // Line entry.
  void Btn_addClick();
  void Btn_clearClick();
  void PartLookup(QLineEdit* box);  // pjbmChange / pjmcChange
  void GridEh_showChoose(bool keepBin);
  void pjmcExit();
  void jhdjChange();
  void cxChange();
  void ListAllModels();  // Label42Click, Down in an empty model box
  void R_kcClick();
  void R_sxClick();
  void OpenPartNamePicker();
  void Btn_delClick();
  // Head.
  void gysChange();
  void GridEh_gysChoose();
  void jsfsChange();
  void fpzlChange();
  void C_yhlChange();
  void OpenLineEditor();
  void OpenHistory(const QString& tag);  // RKD_PJ, RKD_GYS, RKD_PJ_GYS
  void GN_dcClick();
  void GN_sjzdClick();

 public:
  // Head and totals.
  QLineEdit *car_code, *gys, *lxdh, *bz, *C_pjje, *C_yfje, *C_yhl, *C_yh, *C_sl, *C_bhse, *C_ysf, *C_sfje;
  QDateEdit* rkrq;
  QComboBox *jsfs, *fpzl, *ywy, *fhfs, *dbfs;
  QPushButton *gys_cx, *khmc_new;
  vcl::Query Query_gys;
  vcl::DataGrid* GridEh_gys;
  // Line entry.
  QLineEdit *pjbm, *pjmc, *pjmc_jm, *pjmc_wbjm, *ycbm, *hhm, *cx, *rksl, *jhdj, *ycdj, *lsdj, *pfdj, *dbdj, *wbdj,
      *lsdj1, *lsdj2, *lsdj3, *lsdj4, *kcsx, *kcxx, *pjbz;
  QComboBox *pjfl, *tycx, *cd, *dw, *hw, *ck;
  QLabel* Image1;
  QPushButton *Btn_tplr, *Btn_del, *Btn_add, *Btn_clear;
  QRadioButton *R_kc, *R_sx;
  vcl::Query Query_show, Query_chexi;
  vcl::DataGrid *GridEh_show, *GridEh_chexi;
  // Lines.
  vcl::Query Query_rk;
  vcl::DataGrid* GridEh_rk;
  // Buttons.
  QPushButton *SB_xg, *SB_sc, *SB_zf, *SB_jd, *SB_dhzr, *SB_dr, *SB_zc, *SB_js, *SB_rkls, *Btn_gnan;
  // Items of the "更多功能" and "入库历史" menus, as buttons so that their short-cuts follow
  // their rights.
  QPushButton *GN_xjdj, *GN_bc, *GN_sjzd, *GN_gys, *GN_dc, *GN_xssz, *GN_xssz2, *RK_1, *RK_2, *RK_3;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  // The constructor's parts: the panels top to bottom, the short-cuts, the handlers.
  void BuildEntry(QVBoxLayout* root);
  void BuildHead(QVBoxLayout* root);
  void BuildLines(QVBoxLayout* root);
  void BuildButtons(QVBoxLayout* root);
  QPushButton* MenuItem(QMenu* menu, const char* name, const char* text);
  void BindKeys();
  void Wire();
  enum class Leave { Done, Cancelled };
  Leave LeaveBill(bool closing);
  int NewLineCount();
  bool LeavingHold();
  bool Hold(bool plain);
  void ApplyRights();
  void FocusByParameter();
  void SetPickSource(const QString& source);
  void ClearEntry();
  Decimal SumOf(const QString& field) const;
  // 本次付款 as paid: to the fen, or the exact payable when it reads as the payable shown.
  Decimal Payment() const;
  QLineEdit* showOwner_ = nullptr;  // the box that opened the pick list
  bool filling_ = false;            // boxes being written by the program
};

// TForm_rk_rkd_info "信息提示": confirms and completes the bill, then prints.
class TForm_rk_rkd_info : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_rk_rkd_info(QWidget* parent = nullptr);
  QString BillCode, BillPrefix;
  Decimal PayableAmount;
  QLabel *L_1, *L_2, *L_3, *L_tip;
  QPushButton *Btn_1, *Btn_2, *Btn_3, *Btn_4;
  void FormShow();

 public slots:
  void Btn_1Click();  // complete, print, new bill
  void Btn_2Click();  // complete, preview, new bill
  void Btn_3Click();  // complete, new bill

 private:
  bool Complete();
  enum class Output { Print, Preview };
  bool PrintDocument(Output out);
};

// The answers the receiving document gives to its report variables (names compared
// without regard to case); an unknown name gives an invalid value.
QVariant ReceivingDocumentVariable(const QString& name, const QString& billPrefix, Decimal payable);

// Where the receiving document prints: a PDF file to print into, or empty for the
// default printer. Tests and the demo set a file.
void SetDocumentPrintTarget(std::function<QString()> target);
// Writes the receiving document of a bill into a PDF file; false on failure.
bool ExportReceivingDocument(vcl::Connection& conn, const QString& code, const QString& billPrefix, Decimal payable,
                             const QString& pdfPath);

// Shows the receiving document of a bill in the print preview (an empty one when the
// template is missing).
void PreviewReceivingDocument(vcl::Connection& conn, const QString& code, const QString& billPrefix,
                              Decimal payable, const QString& documentName, QWidget* owner);

// Test hook: shows the prompt instead of exec() (the hook presses its buttons).
void SetInfoPromptRunner(std::function<void(TForm_rk_rkd_info&)> runner);

// TForm_pjmc_search "配件简码查询".
class TForm_pjmc_search : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_pjmc_search(QWidget* parent = nullptr);
  QString CallerTag;
  QLineEdit* pjmc;
  vcl::Query Query_pjmc;
  vcl::DataGrid* GridEh_pjmc;

 public slots:
  void Search();
  bool Choose();  // true when a row was written and the form closed

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;
};

// The part-name picker as openers use it: create, set the tag, show, free.
void OpenPartNamePicker(const QString& callerTag, QWidget* owner);
// Test hook: runs the picker instead of exec().
void SetPickerRunner(std::function<void(TForm_pjmc_search&)> runner);

// SQL of the pick list for a typed text ("code,model": the part term, then the model term,
// matched as sales' look-up matches them, see part_lookup.h) on a database of `engine`.
// Empty when the text holds no term.
QString PartLookupSql(const QString& text, bool byCode, const QString& setting, bool fromMaster, vcl::Engine engine,
                      vcl::Params* p);

void RegisterForms();

}  // namespace dealer::rk
