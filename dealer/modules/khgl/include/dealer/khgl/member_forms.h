// The member windows: the member file with its further vehicles, the member entry, the
// card replacement, the two top-up windows, the member picker, and the top-up and points
// receipts (laid out in code, printed without a preview). Windows carry their global form
// variable as objectName ("Form_hygl_khda") so that the windows they open write back.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dealer/khgl/member_lookup.h"
#include "dealer/khgl/members.h"
#include "dealer/khgl/topup.h"
#include "dealer/forms/kit.h"
#include "report/report.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

class QVBoxLayout;

namespace dealer {
class CardHandlerRegistration;
}

namespace dealer::khgl {

// The handler names (CA_Data_SalesMan rows of kind `kind` in bh order) after an empty item.
void FillHandlerCombo(vcl::Connection& conn, QComboBox* box, const QString& kind = "经手人");

// The foot of the entry windows: the hidden card handler "读卡程序" when `dk` is given, the
// save button (the form's F1) and "关闭[Esc]".
void AddSaveBar(vcl::Form* form, class QVBoxLayout* lay, const QString& saveText, QPushButton** dk,
                QPushButton** save, QPushButton** close);

// The head line of a member's windows: "会员卡号:" and "车牌号码:" with the labels that show
// them (L_cardcode, L_khmc), added to `lay`.
void AddMemberHead(QWidget* form, class QBoxLayout* lay, QLabel*& cardcode, QLabel*& khmc);

// The counter windows' card row: the card box kbh, the picker button B_1 and "IC卡刷卡".
QWidget* NewCounterCardRow(QWidget* form, QLineEdit** kbh, QPushButton** picker, QPushButton** read);

// Opens the card-wait dialog for the window whose card handler is registered under `tag`.
void WaitForCard(QWidget* owner, const QString& tag);

// The counter windows' member box (top-up and points exchange): a card number typed, a card
// held to the reader, or the card number checked before a save loads the member through
// `load`. The card handler writes the port failure into lb_info and an unknown card into
// L_sm; a card closes the card-wait dialog and leaves the focus on `after`.
struct CounterMemberBox {
  QLineEdit* kbh;
  QLabel *lb_info, *L_sm;
  QWidget* after;
  std::function<void(const MemberHit&)> load;
  void HandleCard() const;
  // A save with no member loaded yet: the card number's refusal is shown (false), or the
  // member is loaded.
  bool LoadForSave(QWidget* form) const;
  // The box still holds the card number of the member loaded (not one typed over it).
  bool HoldsLoadedCard() const;
  // Before a save: a member is shown (`memberShown`) for the card number in the box, or the
  // member of the number typed is loaded now (LoadForSave); a number typed over the loaded
  // one would credit one card and book the save to the other member.
  bool EnsureLoaded(QWidget* form, bool memberShown) const {
    return (memberShown && HoldsLoadedCard()) || LoadForSave(form);
  }
};

// ------------------------------------------------------------------ member file

// TForm_hygl_khda "会员档案".
class MemberFileForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit MemberFileForm(QWidget* parent = nullptr);
  ~MemberFileForm() override;

  void Search();      // Ins
  void ClearInputs(bool keepDates);  // "清空(F4)" / the F4 key
  void Add();
  void Edit();
  void Delete();
  void ToggleDisabled();  // F6
  void Print();
  void Export();
  void ReplaceCard();     // F7
  void DeleteVehicle();
  // Moves the list to the query row (tests and refreshes).
  void SelectRow(int sourceRow);
 public slots:
  void car_fresh();
  void mx_fresh();

 public:
  QLineEdit *kh, *khmc, *lxr, *lxdh, *sl1, *sl2;
  QComboBox *khlb, *khbs, *xb, *ywy, *sffk, *sfjy;
  forms::DatePick rq1_1, rq2_1, yxrq1, yxrq2;
  QRadioButton *R_mh, *R_jq;
  QCheckBox* C_mx;
  QPushButton *Btn_search, *Btn_qk;
  QPushButton *Btn_xz, *Btn_xg, *Btn_sc, *Btn_dy, *Btn_dr, *Btn_dc, *Btn_sel, *Btn_cz, *Btn_czcx, *Btn_xfcx,
      *Btn_csk, *Btn_dab, *Btn_hk, *Btn_jy, *Btn_drsc, *Btn_xssz, *Btn_tc;
  vcl::Query Query_khda, Query_mx;
  vcl::DataGrid *GridEh_khda, *GridEh_mx;
  QWidget* P_mx;
  QPushButton *Btn_1, *Btn_2, *Btn_3;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  // The constructor's parts: the panels top to bottom, the handlers.
  void BuildToolbar(QVBoxLayout* lay);
  void BuildCriteria(QVBoxLayout* lay);
  void BuildLists(QVBoxLayout* lay);
  void Wire();
  bool HasRows() const { return Query_khda.Active() && !Query_khda.IsEmpty(); }
  bool AtCurrentRow();  // moves the query to the grid's row; false without rows
  void UpdateRowState();
  void OpenMemberForm(const QString& formClass, QMap<QString, QString> extra, const QString& callerTag = {});
  QString sql_;
  vcl::Params params_;
};

// ------------------------------------------------------------------ entry

// TForm_hygl_khda_add "会员档案[新增]".
class MemberEntryForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit MemberEntryForm(QWidget* parent = nullptr);
  ~MemberEntryForm() override;

  qlonglong EditId = 0;
  QString OldCardNo, CallerTag;
  // Fills the boxes from a row of the member list (edit).
  void FillFrom(const vcl::Query& row);
  // On show: dates, lists, the lock of a card number with business, the focus.
  void Prepare();
  bool Save();      // F1; true when written
  void ReadCard();  // "IC卡发卡": the card-wait dialog with this window's handler
  void Btn_dkClick();  // the card handler
  void SetMember(bool member);  // R_1 / R_2

  QLabel *L_kh, *L_info, *lb_info;
  QLineEdit *kh, *card_kh, *khdm, *khmc, *khmc_jm, *lxr, *lxdh, *lxdz, *dzyx, *qq, *qcjf, *bz;
  vcl::PasswordEdit *mm, *mm2;
  QComboBox *khlb, *xb, *khlb_xs, *khly, *ywy;
  QDateEdit* rq;
  forms::DatePick sr, yxrq;
  QPlainTextEdit* gswz;
  QRadioButton *R_1, *R_2;
  QPushButton *Btn_read, *Btn_dk, *Btn_save, *Btn_close, *khmc_cx, *cphm_new;

 protected:
  // In the plate box Up looks a vehicle up and Down adds one; Ctrl+A adds one wherever no
  // text box has the focus (in one it selects the text).
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 public:
  // Esc or the close box with unsaved typing asks first (save, leave, stay).
  void reject() override;

 private:
  MemberEntry Values() const;
  void ClearAfterSave();
  vcl::TypingWatch* typing_ = nullptr;
  bool passwordTyped_ = true;
  std::unique_ptr<CardHandlerRegistration> card_;
};

// TForm_hygl_khda_hk "换卡".
class CardReplaceForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit CardReplaceForm(QWidget* parent = nullptr);
  ~CardReplaceForm() override;
  qlonglong EditId = 0;
  QString Remark;
  bool Save();  // F1
  void ReadCard();
  void Btn_dkClick();

  QLineEdit *ykh, *kh, *card_kh;
  QLabel *L_info, *lb_info;
  QPushButton *Btn_read, *Btn_dk, *Btn_save, *Btn_close;

 private:
  std::unique_ptr<CardHandlerRegistration> card_;
};

// ------------------------------------------------------------------ receipts

// One top-up or points exchange as its receipt prints it.
struct ReceiptData {
  QString number, date, cashier, cardNo, plate;
  // Top-ups
  Decimal paid, cash, bankCard, onAccount;
  // Points exchanges
  QString points, handler;
};
// Lays the receipt out in `rep` (58 mm receipt or full-width form by the print style
// cs_mr_czdyys) and prepares it; the top-up's detail rows come from
// V_CustomerMember_Money_ServiceItems by its number.
void BuildTopUpReceipt(vcl::Connection& conn, const ReceiptData& d, report::Report* rep);
void BuildPointsReceipt(const ReceiptData& d, report::Report* rep);
// Prints without a preview to the default printer, or where SetReceiptPrintOptions says.
// When that fails (no printer) it asks kNoPrinterReceiptQuestion and on Yes shows the
// receipt in the preview, from which it can be printed or saved as PDF. True when printed.
inline const QString kNoPrinterReceiptQuestion =
    QStringLiteral("没有安装打印机或安装打印机驱动错误！\r\r是否打开打印预览？（预览中可以选择打印机或导出PDF）");
bool PrintTopUpReceipt(vcl::Connection& conn, const ReceiptData& d, QWidget* parent = nullptr);
bool PrintPointsReceipt(const ReceiptData& d, QWidget* parent = nullptr);
// Test hook: where the receipts go (an output file for PDF); empty options: the printer.
void SetReceiptPrintOptions(const report::PrintOptions& options);
// The same for any prepared slip: prints it where `target` says; without a printer asks
// kNoPrinterReceiptQuestion and on Yes opens the preview. True when printed.
bool PrintOrOfferPreview(report::Report& rep, const report::PrintOptions& target, QWidget* parent = nullptr);

// ------------------------------------------------------------------ top-up

// TForm_khgl_khda_cz (member file) / TForm_khgl_khda_cz_lr (counter) "充值".
class TopUpForm : public vcl::Form {
  Q_OBJECT
  Q_PROPERTY(QString MemberCode MEMBER MemberCode)  // the member picker writes it
 public:
  TopUpForm(TopUpWindow window, QWidget* parent = nullptr);
  ~TopUpForm() override;
  TopUpWindow Window() const { return window_; }

  QString MemberCode;
  bool Save();           // F1; true when the top-up was written
  void LookUpCardNo();   // leaving kbh
  void PickMember();     // B_1
  void ReadCard();       // Btn_read
  void Btn_dkClick();    // the card handler
  Decimal StillToPay() const;

  QDateEdit* rq2;
  QLineEdit *czcs2, *zscs2, *bz2, *B_rmb, *B_xyk, *B_qdgz, *sq;
  QComboBox* ywy2;
  QCheckBox* C_send;
  QPushButton *Btn_save, *Btn_close;
  // Member file top-up
  QLabel *L_cardcode = nullptr, *L_khmc = nullptr;
  // Counter top-up
  QLineEdit *kbh = nullptr, *cphm = nullptr;
  QPushButton *B_1 = nullptr, *Btn_read = nullptr, *Btn_dk = nullptr;
  QLabel *lb_info = nullptr, *L_sm = nullptr;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  void LoadMember(const MemberHit& m);
  CounterMemberBox Box();
  QString CardNo() const;
  QString Plate() const;
  TopUpWindow window_;
  std::unique_ptr<CardHandlerRegistration> card_;
};

// ------------------------------------------------------------------ points and histories

// TForm_khgl_khda_jf "积分兑换".
class PointsExchangeForm : public vcl::Form {
  Q_OBJECT
  Q_PROPERTY(QString MemberCode MEMBER MemberCode)  // the member picker writes it
 public:
  explicit PointsExchangeForm(QWidget* parent = nullptr);
  ~PointsExchangeForm() override;
  QString MemberCode;
  bool Save();          // F1
  bool LookUpCardNo();  // leaving kbh; false when refused
  void PickMember();
  void ReadCard();
  void Btn_dkClick();

  QDateEdit* rq2;
  QLineEdit *czcs2, *kbh, *cphm, *kyjf;
  QComboBox* ywy2;
  QPlainTextEdit* bz2;
  QPushButton *B_1, *Btn_read, *Btn_dk, *Btn_save, *Btn_close;
  QLabel *lb_info, *L_sm;

 private:
  void LoadMember(const MemberHit& m);
  CounterMemberBox Box();
  std::unique_ptr<CardHandlerRegistration> card_;
};

// The two histories: TForm_khgl_khda_cz_lscx "会员充值查询" (top-ups, 退充) and
// TForm_khgl_khda_jf_lscx "积分兑换查询" (points exchanges, 退兑).
enum class HistoryKind { TopUps, PointsExchanges };
class MoneyHistoryForm : public vcl::Form {
  Q_OBJECT
 public:
  MoneyHistoryForm(HistoryKind kind, QWidget* parent = nullptr);
  QString CallerTag;
  // Dates by the opener (the member file lists every date), then the first search.
  void Prepare();
  void Search();
  void Cancel();   // 退充 / 退兑
  void Reprint();  // 重打印
  void Print();
  void Export();
 public slots:
  void car_fresh();

 public:
  QLineEdit *K_xm, *K_kbh;
  QRadioButton *R_mh, *R_jq;
  forms::DatePick rq1_1, rq2_1;
  vcl::Query Query_khda;
  vcl::DataGrid* GridEh_khda;
  QPushButton *Btn_search, *Btn_qk, *Btn_sc, *Btn_cdy, *Btn_dy, *Btn_dc, *Btn_tc;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  bool HasRows() const { return Query_khda.Active() && !Query_khda.IsEmpty(); }
  QString View() const;
  HistoryKind kind_;
  vcl::Params params_;
};

// ------------------------------------------------------------------ detail

// TForm_hygl_khda_detail "会员档案信息": one member, read-only.
class MemberDetailForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit MemberDetailForm(QWidget* parent = nullptr);
  qlonglong MemberId = 0;
  QString CallerTag, MemberCode;
  void Prepare();  // reads the member (by MemberCode from the beauty bill, else by MemberId)
  QMap<QString, QLineEdit*> boxes;  // by column
  forms::DatePick sr;
  QPlainTextEdit* gswz;
  QPushButton* Btn_close;
};

// TForm_hygl_khda_xfmx "会员消费明细查询": the lines one card consumed.
class ConsumptionForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit ConsumptionForm(QWidget* parent = nullptr);
  void Prepare();  // lists, layout, dates, the first search
  void Search();
  void Clear();
  void Print();
  QLineEdit *K_kbh, *K_xm, *car_code, *xmmc;
  QComboBox* oper_name;
  forms::DatePick rq1, rq2;
  QRadioButton *R_mh, *R_jq;
  vcl::Query Query_mx1;
  vcl::DataGrid* GridEh_mx1;
  QPushButton *Btn_cx, *Btn_qk, *Btn_dy, *Btn_dc, *Btn_xssz, *Btn_tc;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
};

// ------------------------------------------------------------------ member book

// The counted card's display name over a row of V_CustomerMember_ServiceList_ServiceItems:
// item "/" bought count (whole uses) "次" and the package in brackets.
QString CardNameSql();

// TForm_khgl_khda_book "会员档案本": a card's counted cards, stored value, products and
// purchases on account; only a counted card's expiry and remark change here.
class MemberBookForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit MemberBookForm(QWidget* parent = nullptr);
  ~MemberBookForm() override;
  QString MemberCode;
  // Loads every tab for the card in L_cardcode (call after the opener set the labels and the
  // page), and runs the counted-card search.
  void Prepare();
  void SearchCards();      // "查询(Ins)", and a click on a remaining-count choice
  void EditExpiry();       // "修改有效期[F1]"
  void LoadConsumption();  // the selected counted card's uses
 public slots:
  void car_fresh();

 public:
  QLabel *L_cardcode, *L_khmc, *L_xfmx;
  class QTabWidget* PageControl1;
  QLineEdit* xmmc2;
  QRadioButton *R_mh, *R_jq, *R_1, *R_2, *R_3;
  QPushButton *Btn_cx, *Btn_edit;
  vcl::Query Query_list, Query_khda, Query_czxf, Query_list2, Query_cp, Query_gz, Query_hs;
  vcl::DataGrid *GridEh_list, *GridEh_khda, *GridEh_czxf, *GridEh_list2, *GridEh_cp, *GridEh_khda3, *GridEh_hsgz;
  QLabel *L_kyye, *L_qcye, *L_czze, *L_zsze, *L_xfze, *L_ye, *L_wcz, *Lgz1, *Lgz2, *Lgz3;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  QString Card() const { return L_cardcode->text(); }
  void LoadStoredValue();
  void LoadOnAccount();
  QString cardSql_;
  vcl::Params cardParams_;
};

// TForm_khgl_khda_book_edit "修改次数卡有效期".
class BookExpiryForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit BookExpiryForm(QWidget* parent = nullptr);
  qlonglong EditId = 0;
  bool Save();  // F1
  forms::DatePick xsrq;
  QLineEdit* bz;
  QPushButton *Btn_save, *Btn_close;
};

// ------------------------------------------------------------------ picker

// TForm_khgl_khda_search "选择会员": writes the picked member into the window named by
// CallerTag.
class MemberPicker : public vcl::Form {
  Q_OBJECT
 public:
  explicit MemberPicker(QWidget* parent = nullptr);
  QString CallerTag;
  void Search();
  void ClearList();  // "清空(F4)"
  bool Select();     // true when a row was picked and the picker closed
  void AddMember();  // "新增[F1]"
 public slots:
  void car_fresh();

 public:
  QLineEdit *khmc, *kh, *lxdh;
  QRadioButton *R_mh, *R_jq;
  vcl::Query Query_khda;
  vcl::DataGrid* GridEh_khda;
  QPushButton *Btn_search, *Btn_qk, *Btn_add;
  QLabel* StatusBar1;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  bool clearing_ = false;
};

// Writes the picked member row into the opener named by the caller tag; false when the
// tag is none of the picker's.
bool DeliverMemberPick(vcl::Connection& conn, const QString& callerTag, const vcl::Query& row);

void RegisterMemberForms();

}  // namespace dealer::khgl
