// Rights: a user's rights text holds one token per right, "*qx" + number + "@", joined by
// ","; a right is held when the text contains its token, compared without regard to case.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

class QAction;
class QAbstractButton;
class QRadioButton;

namespace dealer {

// "qx20" or "20" -> "*qx20@". A text that already is a token is returned unchanged.
QString RightToken(const QString& right);
// Whether `rights` holds `right` ("qx20", "20" or the token "*qx20@").
bool HoldsRight(const QString& rights, const QString& right);
// The same for the logged-in user (CurUserRights).
bool UserHolds(const QString& right);

// One box of the users form.
struct RightBox {
  enum Kind { Page, Function, Within, Group, Hidden } kind;
  int number;      // 0 for a group heading
  QString caption;
  QString pageCaption;  // for Page: the tab caption; else the page the box stands on
};
const std::vector<RightBox>& RightsCatalogue();
// Every right of the catalogue in screen order, joined as a rights text.
QString AllRightsText();
// Builds the rights text of the ticked numbers in catalogue order.
QString RightsText(const std::vector<int>& ticked);

// Rights tests of the forms. The action passed with a button is the hidden short-cut
// item of the same action, so that a missing right blocks the key as well.
void SetMenuRight(QAction* item, const QString& right);
void SetBitBtnRight(QAbstractButton* button, QAction* item, const QString& right);
void SetSpeedButtonRight(QAbstractButton* button, QAction* item, const QString& right);
void SetRxSpeedButtonRight(QAbstractButton* button, QAction* item, const QString& right);
void SetXpBitBtnRight(QAbstractButton* button, QAction* item, const QString& right);
void SetRadioButtonRight(QRadioButton* button, QAction* item, const QString& right);

}  // namespace dealer
