#include "dealer/rights.h"

#include <QAbstractButton>
#include <QAction>
#include <QRadioButton>
#include <QSet>

#include "dealer/session.h"

namespace dealer {

namespace {
const char kCatalogueText[] =
#include "rights_catalogue.inc"
    ;

std::vector<RightBox> ParseCatalogue() {
  std::vector<RightBox> out;
  QString page;
  for (const QString& line : QString::fromUtf8(kCatalogueText).split('\n', Qt::SkipEmptyParts)) {
    const QChar k = line[0];
    QString rest = line.mid(2);
    if (k == 'G') {
      out.push_back({RightBox::Group, 0, rest, page});
      continue;
    }
    int sp = rest.indexOf(' ');
    int n = rest.left(sp).toInt();
    QString caption = rest.mid(sp + 1);
    if (k == 'P') {
      int sp2 = caption.indexOf(' ');
      page = caption.left(sp2);
      out.push_back({RightBox::Page, n, caption.mid(sp2 + 1), page});
    } else {
      RightBox::Kind kind = k == 'R' ? RightBox::Function : k == 'S' ? RightBox::Within : RightBox::Hidden;
      out.push_back({kind, n, caption, page});
    }
  }
  return out;
}

void Restrict(QAbstractButton* button, QAction* item, const QString& right) {
  if (item) item->setEnabled(true);
  if (UserHolds(right)) return;
  if (button) button->setEnabled(false);
  if (item) item->setEnabled(false);
}
}  // namespace

QString RightToken(const QString& right) {
  if (right.startsWith('*') && right.endsWith('@')) return right;
  QString r = right;
  if (r.startsWith("qx", Qt::CaseInsensitive)) r = r.mid(2);
  return "*qx" + r + "@";
}

bool HoldsRight(const QString& rights, const QString& right) {
  return rights.contains(RightToken(right), Qt::CaseInsensitive);
}

bool UserHolds(const QString& right) { return HoldsRight(Login().CurUserRights, right); }

const std::vector<RightBox>& RightsCatalogue() {
  static const std::vector<RightBox> catalogue = ParseCatalogue();
  return catalogue;
}

QString RightsText(const std::vector<int>& ticked) {
  QSet<int> set(ticked.begin(), ticked.end());
  QStringList tokens;
  for (const RightBox& b : RightsCatalogue())
    if (b.number > 0 && set.contains(b.number)) tokens << RightToken(QString::number(b.number));
  return tokens.join(',');
}

QString AllRightsText() {
  std::vector<int> all;
  for (const RightBox& b : RightsCatalogue())
    if (b.number > 0) all.push_back(b.number);
  return RightsText(all);
}

void SetMenuRight(QAction* item, const QString& right) {
  if (item) item->setEnabled(UserHolds(right));
}
void SetBitBtnRight(QAbstractButton* b, QAction* i, const QString& r) { Restrict(b, i, r); }
void SetSpeedButtonRight(QAbstractButton* b, QAction* i, const QString& r) { Restrict(b, i, r); }
void SetRxSpeedButtonRight(QAbstractButton* b, QAction* i, const QString& r) { Restrict(b, i, r); }
void SetXpBitBtnRight(QAbstractButton* b, QAction* i, const QString& r) { Restrict(b, i, r); }
void SetRadioButtonRight(QRadioButton* b, QAction* i, const QString& r) {
  if (i) i->setEnabled(true);
  if (UserHolds(r)) return;
  if (b) {
    const bool exclusive = b->autoExclusive();  // an exclusive radio cannot be unticked
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(exclusive);
    b->setEnabled(false);
  }
  if (i) i->setEnabled(false);
}

}  // namespace dealer
