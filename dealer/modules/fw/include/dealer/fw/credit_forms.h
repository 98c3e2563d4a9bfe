// The beauty credit windows: the collection "收款" opened by the credit recovery, and the
// payment history "美容应收款(收款)明细" with its take-back.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dealer/fw/credit.h"
#include "dealer/forms/kit.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::fw {

// TForm_xs_xsd_pos_jz_hs "收款": one collection of a member's outstanding credit.
class CollectionForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit CollectionForm(QWidget* parent = nullptr);
  QString MemberCode;
  std::optional<Decimal> CollectedBefore;  // the member's collections when je was read
  void Prepare();          // the form-show steps (after MemberCode, khmc and je are set)
  bool Confirm();          // 确定[F1]
  bool CardEntered();      // leaving "会员卡号:"
  bool PointsLeft();       // leaving "使用积分:"
  Collection Input() const;
  // Test read-out: the form's own key handling for one key press.
  bool KeyPreviewForTest(QWidget* receiver, QKeyEvent* e) { return KeyPreview(receiver, e); }

  QLabel *khmc, *L_zl;
  QLineEdit *je, *sq, *kh, *fpje, *C_ssje, *B_bz;
  QLineEdit* pay[kPayCount];  // B_rmb ... B_czjk; B_qdgz hidden, always 0
  QLineEdit* yh;
  QDateEdit* jkrq;
  QComboBox* skr;
  QCheckBox* C_kfp;
  QGroupBox *Group_card, *Group_points;
  QLabel *L_kh, *L_xm, *L_xb, *L_dh, *L_jf, *L_kyjf, *L_kyxj, *L_syxj, *L_syjf2, *L_syxj2;
  QPushButton *Btn_jz, *Btn_close;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  void Recompute();
  void ResetCard();
  void PointsChanged();
  Decimal usablePoints_, usableCash_;
  bool cardFound_ = false;
};

// The payment lists over V_Sales_Bill_History_CustomerMember, by the rows they show:
//   All          TForm_xs_xsd_pos_bill_lscx_pay "美容应收款(收款)明细", every payment
//   Credit       TForm_xs_xsd_pos_bill_lscx_hsqdgz "会员挂帐历史查询", amounts put on account
//   Collections  TForm_xs_xsd_pos_bill_lscx_hspay "会员挂帐回收历史查询", with "退收"
class PaymentHistoryForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit PaymentHistoryForm(PaymentRows rows = PaymentRows::All, QWidget* parent = nullptr);
  QString CallerTag, MemberCode;
  // The form-show steps; `from`/`to` are the opener's month when it gives one.
  void Prepare(const QString& from = QString(), const QString& to = QString());
  void Search();
  void TakeBack();  // 退收
  bool HasRows() const { return Query_pay.Active() && !Query_pay.IsEmpty(); }
  QLineEdit *K_xm, *K_kbh, *K_dh, *K_ydh, *K_bz = nullptr;
  QComboBox* K_czy;
  forms::DatePick rq1, rq2;
  QRadioButton *R_mh, *R_jq;
  QPushButton *Btn_ckdh, *Btn_qk, *Btn_sc, *Btn_jd, *Btn_dy, *Btn_dc, *Btn_tc;
  vcl::Query Query_pay;
  vcl::DataGrid* GridEh_pay;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* e) override;

 private:
  PaymentRows rows_;
  PaymentFilter kept_;
};

void RegisterCreditForms();

}  // namespace dealer::fw
