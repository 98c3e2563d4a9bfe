// The gateway parameters form of smsgate (caption "参数设置"): the gateway user ID, account
// name, password and the company short name that closes every message, kept in
// InformationNum (see gateway_params.h). Saving hands the four texts at once to the main
// window through `onSaved`, so that the next send pass uses them; the form stays open.
#pragma once

#include <QLineEdit>
#include <functional>

#include "smsgate/send_pass.h"
#include "vcl/data.h"
#include "vcl/forms.h"

class QPushButton;

namespace dealer::smsgate {

class TForm_sms_cssz : public vcl::Form {
  Q_OBJECT
 public:
  using SavedHandler = std::function<void(const GatewayAccount&)>;
  TForm_sms_cssz(vcl::Connection& conn, SavedHandler onSaved, QWidget* parent = nullptr);

  // Reads the newest row into the boxes (an unreadable table: the error box, empty boxes).
  void FormShow();
  void Btn_saveClick();
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

  QLineEdit* zcdk;
  QLineEdit* zchm;
  QLineEdit* zcmm;
  QLineEdit* zcfwq;
  QPushButton* Btn_save;
  QPushButton* Btn_close;
  // The id of the row shown, as text; empty when the table had none (then every save inserts).
  QString CurrentId;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  vcl::Connection& conn_;
  SavedHandler onSaved_;
  bool shown_ = false;
};

}  // namespace dealer::smsgate
