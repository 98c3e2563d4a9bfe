// The logo picture list of the parameter form's print page.
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dealer/params.h"
#include "dealer/system_params.h"
#include "dealer/system_params_form.h"
#include "vcl/dialogs.h"

namespace dealer {

namespace {
enum Col { kName, kWidth, kHeight, kTop, kLeft, kId, kCols };
void Info(QWidget* parent, const QString& text) {
  vcl::MsgBox(text, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, parent, Params().MsgTitle);
}
}  // namespace

void TForm_sjwh_xtcs::BuildPictureList(QWidget* body, QVBoxLayout* v) {
  auto* row = new QHBoxLayout;
  GridEh_show = new QTableWidget(0, kCols, body);
  GridEh_show->setObjectName("GridEh_show");
  GridEh_show->setToolTip("双击显示图片");
  GridEh_show->setHorizontalHeaderLabels({"名称", "宽度", "高度", "上边距", "左边距", "ID"});
  GridEh_show->setColumnHidden(kId, true);
  GridEh_show->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridEh_show->setMinimumHeight(140);
  Keys().AddGrid(GridEh_show);
  row->addWidget(GridEh_show, 2);
  auto* side = new QVBoxLayout;
  Image1 = new QLabel(body);
  Image1->setObjectName("Image1");
  Image1->setMinimumSize(160, 100);
  Image1->setFrameShape(QFrame::Box);
  Image1->setAlignment(Qt::AlignCenter);
  side->addWidget(Image1);
  auto* pathRow = new QHBoxLayout;
  image_path = new QLineEdit(body);
  image_path->setObjectName("image_path");
  image_path->setReadOnly(true);
  pathRow->addWidget(image_path, 1);
  SpeedButton1 = vcl::NewButton(body, "SpeedButton1", "...", pathRow);
  side->addLayout(pathRow);
  auto* buttons = new QHBoxLayout;
  SpeedButton2 = vcl::NewButton(body, "SpeedButton2", "上传徽标图片", buttons);
  Btn_del = vcl::NewButton(body, "Btn_del", "删除图片", buttons);
  Btn_del->setToolTip("快捷键:F4");
  side->addLayout(buttons);
  row->addLayout(side, 1);
  v->addLayout(row);
  chooseBitmap = [this] {
    vcl::OpenDialog d;
    d.Filter = "位图文件(*.bmp)|*.bmp";
    return d.Execute(this) ? d.FileName : QString();
  };
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(Btn_del, &QPushButton::clicked, this, [this] { Btn_delClick(); });
  connect(GridEh_show, &QTableWidget::cellDoubleClicked, this, [this] { ShowSelectedPicture(); });
}

void TForm_sjwh_xtcs::ShowImage() {
  GridEh_show->setRowCount(0);
  for (const sysparams::Picture& p : sysparams::Pictures(conn_)) {
    const int r = GridEh_show->rowCount();
    GridEh_show->insertRow(r);
    const QString texts[kCols] = {p.name, QString::number(p.width), QString::number(p.height),
                                  QString::number(p.top), QString::number(p.left), p.id};
    for (int c = 0; c < kCols; ++c) {
      GridEh_show->setItem(r, c, ShownCell(texts[c], c == kTop || c == kLeft));
    }
  }
}

bool TForm_sjwh_xtcs::WritePictureOffsets() {
  // Only the offsets typed here: another workstation may have changed the others since.
  struct Edit {
    QString id;
    sysparams::Offset which;
    int value;
  };
  std::vector<Edit> edits;
  for (int r = 0; r < GridEh_show->rowCount(); ++r) {
    for (const auto& [c, which, caption] :
         {std::tuple{kTop, sysparams::Offset::Top, "上边距"}, std::tuple{kLeft, sysparams::Offset::Left, "左边距"}}) {
      const QTableWidgetItem* item = GridEh_show->item(r, c);
      if (!CellEdited(item)) continue;
      bool ok = false;
      const int value = item->text().trimmed().toInt(&ok);
      if (!ok) {
        Info(this, QStringLiteral("【%1】请输入正确的数字！").arg(QString::fromUtf8(caption)));
        GridEh_show->setCurrentCell(r, c);
        GridEh_show->setFocus();
        return false;
      }
      edits.push_back({GridEh_show->item(r, kId)->text(), which, value});
    }
  }
  for (const Edit& e : edits) sysparams::SetPictureOffset(conn_, e.id, e.which, e.value);
  for (int r = 0; r < GridEh_show->rowCount(); ++r)
    for (int c : {kTop, kLeft}) MarkCellStored(GridEh_show->item(r, c));
  return true;
}

void TForm_sjwh_xtcs::SpeedButton1Click() {
  const QString file = chooseBitmap ? chooseBitmap() : QString();
  if (file.isEmpty() || !QFileInfo::exists(file)) return;
  QPixmap pm(file);
  Image1->setPixmap(pm.scaled(Image1->size(), Qt::KeepAspectRatio));
  image_path->setText(QFileInfo(file).absoluteFilePath());
}

bool TForm_sjwh_xtcs::SpeedButton2Click() {
  if (image_path->text().isEmpty()) {
    Info(this, "请选择您要上传的位图(BMP)图片！");
    return false;
  }
  switch (sysparams::AddPicture(conn_, image_path->text())) {
    case sysparams::AddResult::TooMany: Info(this, "最多只能上传四个图片！"); return false;
    case sysparams::AddResult::NotAPicture: Info(this, "请选择您要上传的位图(BMP)图片！"); return false;
    case sysparams::AddResult::Added: break;
  }
  ShowImage();
  Info(this, "图片保存成功！");
  return true;
}

void TForm_sjwh_xtcs::Btn_delClick() {
  const int r = GridEh_show->currentRow();
  if (GridEh_show->rowCount() == 0 || r < 0) return;
  if (vcl::MsgBox("您确定要删除图片吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this, Params().MsgTitle) !=
      vcl::MsgResult::Yes)
    return;
  sysparams::DeletePicture(conn_, GridEh_show->item(r, kId)->text());
  ShowImage();
}

void TForm_sjwh_xtcs::ShowSelectedPicture() {
  const int r = GridEh_show->currentRow();
  if (r < 0) return;
  QPixmap pm;
  pm.loadFromData(sysparams::PictureData(conn_, GridEh_show->item(r, kId)->text()));
  Image1->setPixmap(pm.isNull() ? QPixmap() : pm.scaled(Image1->size(), Qt::KeepAspectRatio));
}

}  // namespace dealer
