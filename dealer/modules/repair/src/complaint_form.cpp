// "投诉管理": the complaint of one repair order, opened from the repair history.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/repair/history_forms.h"
#include "dealer/session.h"

namespace dealer::repair {

// Shows and saves three complaint texts for one repair order: content, diagnosis and result. The
// opener must fill L_car_code before the window is shown, since FormShow looks the complaint up by
// that label's text and Save files it under the same text. rowId_ carries the found or newly
// stored row from one step to the next and so decides between update and insert.
TForm_wx_tsgl::TForm_wx_tsgl(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_wx_tsgl");
  setWindowTitle("投诉管理");
  auto* lay = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  lay->addLayout(head);
  head->addWidget(new QLabel("维修单号：", this));
  L_car_code = new QLabel(this);
  L_car_code->setObjectName("L_car_code");
  head->addWidget(L_car_code);
  head->addSpacing(24);
  head->addWidget(new QLabel("车牌号码：", this));
  L_cphm = new QLabel(this);
  L_cphm->setObjectName("L_cphm");
  head->addWidget(L_cphm);
  head->addStretch();
  // Each tuple holds the address of a member pointer, so the loop both creates the editor and
  // stores it in its field.
  for (auto [name, title, edit] : {std::tuple{"ts_tsnr", "投诉内容（故障问题）", &ts_tsnr},
                                   std::tuple{"ts_gzzd", "故障诊断", &ts_gzzd}, std::tuple{"ts_cljg", "处理结果", &ts_cljg}}) {
    lay->addWidget(new QLabel(title, this));
    *edit = new QPlainTextEdit(this);
    (*edit)->setObjectName(name);
    (*edit)->setTabChangesFocus(true);
    lay->addWidget(*edit, 1);
  }
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  bar->addStretch();
  Btn_bc = AddBarButton(bar, "Btn_bc", "保存[F1]");
  SetMainAction(Btn_bc);
  Btn_bcfh = AddBarButton(bar, "Btn_bcfh", "保存返回[F2]", QKeySequence(Qt::Key_F2));
  Btn_tc = AddBarButton(bar, "Btn_tc", "退出[Esc]");
  resize(640, 520);
  connect(Btn_bc, &QPushButton::clicked, this, &TForm_wx_tsgl::Save);
  // Save runs first because accept ends the dialog; the plain save button leaves it open.
  connect(Btn_bcfh, &QPushButton::clicked, this, [this] {
    Save();
    accept();
  });
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_wx_tsgl::FormShow() {
  // Forgets the row of an earlier showing, so that a save cannot update another order's complaint.
  rowId_.reset();
  if (auto found = FindComplaint(Data().Conn, L_car_code->text())) {
    rowId_ = found->first;
    ts_tsnr->setPlainText(found->second.tsnr);
    ts_gzzd->setPlainText(found->second.gzzd);
    ts_cljg->setPlainText(found->second.cljg);
  }
  ts_tsnr->setFocus();
}

void TForm_wx_tsgl::Save() {
  // Keeping the returned id makes a second save update the row that the first one inserted.
  rowId_ = SaveComplaint(Data().Conn, rowId_, L_car_code->text(), OrderDate,
                         {ts_tsnr->toPlainText(), ts_gzzd->toPlainText(), ts_cljg->toPlainText()},
                         Login().CurUserName);
  // Runs only if the opener set it, and after the complaint has been written.
  if (AfterSave) AfterSave();
  ts_tsnr->setFocus();
}

}  // namespace dealer::repair
