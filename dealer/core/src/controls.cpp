#include "dealer/controls.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QBoxLayout>
#include <QStylePainter>

#include "vcl/data.h"
#include "vcl/forms.h"

namespace dealer {

// ---------------------------------------------------------------- print choice

std::array<QPushButton*, 4> AddPrintChoiceButtons(vcl::Form* form, QBoxLayout* row, const QString& verb) {
  std::array<QPushButton*, 4> b = {form->AddBarButton(row, "Btn_1", QString(), Qt::Key_F1),
                                   form->AddBarButton(row, "Btn_2", QString(), Qt::Key_F2),
                                   form->AddBarButton(row, "Btn_3", QString(), Qt::Key_F3),
                                   form->AddBarButton(row, "Btn_4", QStringLiteral("取消返回"), Qt::Key_F4)};
  SetPrintChoiceVerb(b, verb);
  QObject::connect(b[3], &QPushButton::clicked, form, &QDialog::reject);
  return b;
}

void SetPrintChoiceVerb(const std::array<QPushButton*, 4>& buttons, const QString& verb) {
  buttons[0]->setText(verb + QStringLiteral("打印"));
  buttons[1]->setText(verb + QStringLiteral("打印预览"));
  buttons[2]->setText(verb + QStringLiteral("不打印"));
}

// ---------------------------------------------------------------- picture button

TASActiveButton::TASActiveButton(QWidget* parent) : QWidget(parent) {
  resize(105, 105);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void TASActiveButton::SetPicture(const QPixmap& p) {
  picture_ = p;
  PictureChanged();
}

void TASActiveButton::SetAutoSize(bool on) {
  autoSize_ = on;
  PictureChanged();
}

void TASActiveButton::SetCenter(bool on) {
  if (center_ == on) return;
  center_ = on;
  PictureChanged();
}

void TASActiveButton::SetStretch(bool on) {
  if (stretch_ == on) return;
  stretch_ = on;
  PictureChanged();
}

void TASActiveButton::SetProportional(bool on) {
  if (proportional_ == on) return;
  proportional_ = on;
  PictureChanged();
}

void TASActiveButton::SetDesigning(bool on) {
  designing_ = on;
  update();
}

QRect TASActiveButton::DestRect() const {
  const int w = picture_.width(), h = picture_.height();
  const int W = width(), H = height();
  QRect r(0, 0, w, h);
  if (stretch_ || (proportional_ && (w > W || h > H))) {
    if (proportional_ && w > 0 && h > 0) {
      int rw, rh;
      if (w > h) {
        rw = W;
        rh = W * h / w;
        if (rh > H) {
          rh = H;
          rw = H * w / h;
        }
      } else {
        rh = H;
        rw = H * w / h;
        if (rw > W) {
          rw = W;
          rh = W * h / w;
        }
      }
      r = QRect(0, 0, rw, rh);
    } else {
      r = QRect(0, 0, W, H);
    }
  }
  if (center_) r.moveTo((W - r.width()) / 2, (H - r.height()) / 2);
  if (active_ && !designing_) r.translate(-2, -2);
  return r;
}

void TASActiveButton::PictureChanged() {
  if (autoSize_ && !picture_.isNull() && picture_.width() > 0 && picture_.height() > 0)
    resize(picture_.width(), picture_.height());
  // Opaque only when an opaque picture covers the whole client.
  setAttribute(Qt::WA_OpaquePaintEvent,
               !picture_.isNull() && !picture_.hasAlphaChannel() && DestRect().contains(rect()));
  update();
}

void TASActiveButton::resizeEvent(QResizeEvent*) { PictureChanged(); }

void TASActiveButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (designing_) {
    p.setPen(QPen(palette().windowText().color(), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  if (!picture_.isNull()) p.drawPixmap(DestRect(), picture_);
}

void TASActiveButton::SetActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  if (!designing_) update();
  emit OnActiveChange(on);
}

void TASActiveButton::enterEvent(QEnterEvent*) { SetActive(true); }
void TASActiveButton::leaveEvent(QEvent*) { SetActive(false); }

void TASActiveButton::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
}

void TASActiveButton::mouseReleaseEvent(QMouseEvent* e) {
  bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  pressed_ = false;
  if (click && isEnabled()) emit OnClick();
}

void TASActiveButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && isEnabled()) emit OnDblClick();
}

// ---------------------------------------------------------------- multi-select combo box

TXSpaceMutiSelectComboBox::TXSpaceMutiSelectComboBox(QWidget* parent)
    : QComboBox(parent), popup_(new QFrame(this, Qt::Popup | Qt::FramelessWindowHint)), list_(new QListWidget(popup_)) {
  popup_->setFrameShape(QFrame::NoFrame);
  popup_->setAutoFillBackground(true);
  QPalette pal = popup_->palette();
  pal.setColor(QPalette::Window, QColor(0, 255, 255));  // aqua
  popup_->setPalette(pal);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* all = new QAction(QStringLiteral("&Select All"), list_);
  auto* none = new QAction(QStringLiteral("&DeSelect All"), list_);
  list_->addAction(all);
  list_->addAction(none);
  connect(all, &QAction::triggered, this, &TXSpaceMutiSelectComboBox::SelectAll);
  connect(none, &QAction::triggered, this, &TXSpaceMutiSelectComboBox::DeselectAll);
  connect(list_, &QListWidget::itemClicked, this, [](QListWidgetItem* it) {
    it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });
  popup_->installEventFilter(this);
}

TXSpaceMutiSelectComboBox::~TXSpaceMutiSelectComboBox() { popup_->removeEventFilter(this); }

void TXSpaceMutiSelectComboBox::showPopup() {
  list_->clear();
  list_->setFont(font());
  list_->setPalette(palette());
  for (int i = 0; i < count(); ++i) {
    auto* it = new QListWidgetItem(itemText(i), list_);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // a click anywhere toggles
    it->setCheckState(checked_.contains(i) ? Qt::Checked : Qt::Unchecked);
  }
  const int rows = std::min(count(), maxVisibleItems());
  const int itemHeight = list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : fontMetrics().height() + 2;
  int height = rows * itemHeight + 5 + (HorzScrollBar ? 20 : 0);
  list_->setHorizontalScrollBarPolicy(HorzScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
  if (HorzScrollBar)  // a horizontal extent of 1000 pixels
    for (int i = 0; i < list_->count(); ++i) list_->item(i)->setSizeHint(QSize(1000, itemHeight));
  QPoint below = mapToGlobal(QPoint(0, QComboBox::height()));
  popup_->setGeometry(below.x(), below.y(), width(), height);
  list_->setGeometry(0, 0, width(), height);
  popup_->show();
  list_->setFocus();
}

void TXSpaceMutiSelectComboBox::hidePopup() {
  if (popup_->isVisible()) popup_->hide();  // the hide event takes the ticks
  QComboBox::hidePopup();
}

bool TXSpaceMutiSelectComboBox::eventFilter(QObject* obj, QEvent* ev) {
  if (obj == popup_ && ev->type() == QEvent::Hide) TakeFromPopup();
  return QComboBox::eventFilter(obj, ev);
}

void TXSpaceMutiSelectComboBox::TakeFromPopup() {
  // The check list holds the combo's items; take them back as they stand.
  QStringList items;
  for (int i = 0; i < list_->count(); ++i) items << list_->item(i)->text();
  QStringList mine;
  for (int i = 0; i < count(); ++i) mine << itemText(i);
  if (items != mine) {
    clear();
    addItems(items);
  }
  QList<int> ticks;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->checkState() == Qt::Checked) ticks << i;
  SetCheckedIndexes(ticks);
}

void TXSpaceMutiSelectComboBox::SetCheckedIndexes(const QList<int>& indexes) {
  checked_.clear();
  for (int i : indexes)
    if (i >= 0 && i < count() && !checked_.contains(i)) checked_ << i;
  std::sort(checked_.begin(), checked_.end());
  QString t = JoinChecked();
  if (t != text_) {
    text_ = t;
    emit TextChanged(text_);
  }
  update();
}

QString TXSpaceMutiSelectComboBox::JoinChecked() const {
  QStringList parts;
  for (int i : checked_) {
    QString item = itemText(i).trimmed();
    if (!SplitterFlag.isEmpty()) {
      int cut = item.indexOf(SplitterFlag);
      if (cut >= 0) item = item.left(cut);
    }
    parts << item;
  }
  return parts.join(QLatin1Char(','));
}

void TXSpaceMutiSelectComboBox::SelectAll() {
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(Qt::Checked);
}

void TXSpaceMutiSelectComboBox::DeselectAll() {
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(Qt::Unchecked);
}

void TXSpaceMutiSelectComboBox::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText = text_;
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

QDateEdit* NewDateBox(QWidget* owner, const QString& name) {
  auto* d = new QDateEdit(owner);
  d->setObjectName(name);
  d->setDisplayFormat("yyyy-MM-dd");
  d->setCalendarPopup(true);
  return d;
}

MatchModeButtons AddMatchModeButtons(QWidget* owner, QBoxLayout* row) {
  MatchModeButtons b{new QRadioButton("精确", owner), new QRadioButton("模糊", owner)};
  b.fuzzy->setChecked(true);
  row->addWidget(b.exact);
  row->addWidget(b.fuzzy);
  return b;
}

QLineEdit* AddLabelledEdit(QWidget* owner, vcl::LabelledGrid& fields, const QString& name, const QString& label) {
  auto* e = new QLineEdit(owner);
  e->setObjectName(name);
  fields.Add(label, e);
  return e;
}

QLabel* AddWhereKeptHint(QWidget* owner, QBoxLayout* layout, vcl::Connection& conn, const QString& countSql,
                         const QString& text) {
  auto* hint = new QLabel(text, owner);
  hint->setObjectName("L_where_kept");
  hint->setStyleSheet("color: #b00000");
  hint->setVisible(conn.Scalar(countSql).toInt() == 0);
  layout->addWidget(hint);
  return hint;
}

}  // namespace dealer
