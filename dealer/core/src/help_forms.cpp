/*
 * Builds two small windows and registers one of them so that it can be opened by name. The about
 * box is a form of fixed size which exists as a local of its opener for the length of one showing.
 * The other is a frameless tool window around a one-column grid, which Esc hides instead of
 * closing. RegisterHelpForms has to run before a request for the about box can find an opener.
 */
#include "dealer/help_forms.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "dealer/form_registry.h"
#include "dealer/session.h"
#include "report/preview.h"

namespace dealer {

namespace {
// The picture of the about box: the product's initial on a rounded square.
QPixmap ProductPicture() {
  QPixmap pm(96, 96);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x1f, 0x5f, 0xa8));
  p.setPen(Qt::NoPen);
  // The square runs from 4 to 4 + 88 = 92 in both directions, so 4 transparent pixels stay free on
  // each side of the 96-pixel picture.
  p.drawRoundedRect(QRectF(4, 4, 88, 88), 16, 16);
  QFont f = p.font();
  f.setPixelSize(56);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 96, 96), Qt::AlignCenter, QStringLiteral("S"));
  return pm;
}
}  // namespace

TForm_help_gywm::TForm_help_gywm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_help_gywm");
  setWindowTitle("关于系统");
  auto* v = new QVBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setPixmap(ProductPicture());
  Image1->setAlignment(Qt::AlignCenter);
  L_product = new QLabel(kAppTitle, this);
  L_version = new QLabel("版本:V12 (2015.11.01)", this);
  L_web = new QLabel("www.sorvane.example", this);
  // The unnamed label has no text and serves as a blank line above the web address; the form is
  // its parent and deletes it.
  for (QLabel* l : {Image1, L_product, L_version, new QLabel(this), L_web}) {
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l);
  }
  auto* bar = new QHBoxLayout;
  bar->addStretch();
  Btn_ok = vcl::NewButton(this, "Btn_ok", "·确定·", bar);
  bar->addStretch();
  v->addLayout(bar);
  connect(Btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  // Comes after the last widget, because the size hint is computed from the finished layout. The
  // width is at least 360; the height is what the layout asks for.
  setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

TForm_infomation::TForm_infomation(vcl::Connection& conn, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), Query_info(conn) {
  setObjectName("Form_infomation");
  setWindowTitle("选择信息");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  GridEh_info = new vcl::DataGrid(this);
  GridEh_info->setObjectName("GridEh_info");
  GridEh_info->SetColumns({{.fieldName = "khmc", .title = "客户名称", .width = 200}});
  v->addWidget(GridEh_info);
  resize(240, 300);
}

void TForm_infomation::keyPressEvent(QKeyEvent* e) {
  // Esc stops here, since QDialog's own handling would reject the dialog.
  if (e->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QDialog::keyPressEvent(e);
}

void RegisterHelpForms() {
  RegisterForm("TForm_help_gywm", [](const OpenRequest& r) {
    TForm_help_gywm about(r.owner);
    report::ExecDialog(about);
  });
}

}  // namespace dealer
