// Small pieces the car-beauty windows share: named input boxes, the typed amount of a box,
// showing a refusal, and opening the edit of one counted-card use.
#pragma once
#include <QBoxLayout>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>

#include "dealer/fw/beauty.h"
#include "vcl/data.h"
#include "vcl/forms.h"

namespace dealer::fw::parts {

// A line edit named for its form variable's control, with its first text.
QLineEdit* Box(QWidget* owner, const char* name, const QString& text = QString(), bool readOnly = false);
QComboBox* Combo(QWidget* owner, const char* name, bool editable = false);
// A result line in red (the card reader's and the last save's).
QLabel* Note(QWidget* owner, const char* name);
// The amount typed in a box ("1,234.50" taken as 1234.50); 0 when it is no number.
Decimal Typed(const QLineEdit* e);
// Shows the refusal (its caption, the given icon) and focuses its control; false.
bool Refuse(QWidget* form, const Refusal& r, vcl::MsgIcon icon = vcl::MsgIcon::Information);
// Where a window keeps the member it found: code, GuestId and price level.
struct MemberFields {
  QString *code, *guestId, *priceLevel;
};
// Puts the member into a window: its fields, the plate box (with the card's plates when
// `reloadPlates`) and the card-number box.
void ShowMember(const Member& m, bool reloadPlates, MemberFields fields, QComboBox* plates, QLineEdit* card);
// The search boxes of the bill lists: "车牌号码:", "会员卡号:", "单号:", "原单号:" and the
// editable "操作员:" (K_xm, K_kbh, K_dh, K_ydh, K_czy), added to `g` in that order.
struct BillSearchBoxes {
  QLineEdit *plate, *card, *code, *ref;
  QComboBox* oper;
};
BillSearchBoxes AddBillSearchBoxes(QWidget* owner, vcl::LabelledGrid& g);
// A dialog's bottom bar: the save button (F1, the form's main action) and the close button
// (Esc), which closes without saving. The caller connects the save.
void AddSaveCloseBar(vcl::Form* form, QBoxLayout* lay, const QString& saveText, const QString& closeText,
                     QPushButton** save, QPushButton** close);
// Opens "修改" on the counted-card use at the query's current row, for the window `callerTag`.
void OpenUseEdit(const vcl::Query& line, const QString& callerTag, QWidget* owner);

}  // namespace dealer::fw::parts
