// The picture window of a stock row.
#include <QFile>
#include <QPixmap>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/rk/stock_forms.h"
#include "vcl/dialogs.h"

namespace dealer::rk {

bool ShowPicture(QLabel* area, const std::optional<StoredPicture>& picture) {
  area->clear();
  if (!picture) return false;
  QPixmap pm;
  if (!pm.loadFromData(picture->data, picture->kind == PictureKind::Bitmap ? "BMP" : "JPEG")) return false;
  area->setPixmap(pm.scaled(area->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  return true;
}

// Reads a chosen picture file into `data` and shows it in `area`. Files that are no whole
// bitmap or JPEG picture are refused here, before anything is stored.
bool ChoosePicture(QWidget* owner, QLabel* area, QByteArray* data) {
  vcl::OpenDialog dlg;
  dlg.Filter = "图片文件 (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg";
  if (!dlg.Execute(owner)) return false;
  QFile f(dlg.FileName);
  QByteArray bytes;
  if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
  const auto kind = PictureKindOf(bytes);
  if (!kind) {
    vcl::MsgBox(BadPictureMessage(), vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, owner);
    return false;
  }
  *data = bytes;
  ShowPicture(area, StoredPicture{*kind, bytes});
  return true;
}

namespace {

// The picture area of both picture windows: 700 x 500, the picture stretched to fill it.
QLabel* PictureArea(QWidget* owner, QBoxLayout* lay) {
  auto* area = new QLabel(owner);
  area->setObjectName("Image1");
  area->setFixedSize(700, 500);
  area->setFrameShape(QFrame::Box);
  lay->addWidget(area);
  return area;
}

}  // namespace

TForm_kc_kcxg_sctp2::TForm_kc_kcxg_sctp2(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_kc_kcxg_sctp2");
  setWindowTitle("查看图片");
  auto* lay = new QVBoxLayout(this);
  Image1 = PictureArea(this, lay);
  auto* bar = new QHBoxLayout;
  Btn_close = AddBarButton(bar, "Btn_close", "关闭[Esc]");
  bar->addStretch();
  lay->addLayout(bar);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_kc_kcxg_sctp2::FormShow() {
  Image1->clear();
  if (!LineId.trimmed().isEmpty()) ShowPicture(Image1, LoadPicture(Data().Conn, "StorageList", LineId.toLongLong()));
}

TForm_kc_kcxg_sctp::TForm_kc_kcxg_sctp(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_kc_kcxg_sctp");
  setWindowTitle("上传图片");
  auto* lay = new QVBoxLayout(this);
  Image1 = PictureArea(this, lay);
  auto* bar = new QHBoxLayout;
  Btn_add = AddBarButton(bar, "Btn_add", "上传图片");
  Btn_del = AddBarButton(bar, "Btn_del", "删除图片");
  Btn_edit = AddBarButton(bar, "Btn_edit", "保存[F1]", Qt::Key_F1);
  Btn_close = AddBarButton(bar, "Btn_close", "关闭[Esc]");
  bar->addStretch();
  lay->addLayout(bar);
  Btn_del->hide();
  connect(Btn_add, &QPushButton::clicked, this, &TForm_kc_kcxg_sctp::Btn_addClick);
  connect(Btn_del, &QPushButton::clicked, this, &TForm_kc_kcxg_sctp::Btn_delClick);
  connect(Btn_edit, &QPushButton::clicked, this, &TForm_kc_kcxg_sctp::Btn_editClick);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_kc_kcxg_sctp::FormShow() {
  Image1->clear();
  const QString id = StockId.trimmed();
  if (!id.isEmpty()) {
    vcl::Query q(Data().Conn);
    q.SetSQL("select isbmp from Stock where id = :id").Bind("id", id.toLongLong()).Open();
    if (!q.Eof()) {
      const QVariant kind = q.FieldByName("isbmp").Value();
      const bool deleted = !kind.isNull() && kind.toInt() == 2;
      Btn_del->setVisible(!deleted);
      if (!deleted) ShowPicture(Image1, LoadPicture(Data().Conn, "Stock", id.toLongLong()));
    }
  }
  if (CallerTag == "Form_kc_kcxg_sctp") {
    for (QPushButton* b : {Btn_add, Btn_del, Btn_edit}) {
      b->hide();
      b->setEnabled(false);  // and F1 does nothing
    }
  }
}

void TForm_kc_kcxg_sctp::Btn_addClick() { ChoosePicture(this, Image1, &chosen_); }

void TForm_kc_kcxg_sctp::Btn_editClick() {
  // Only pictures that passed the check when chosen reach here; a failure keeps the old one.
  if (!chosen_.isEmpty()) StorePicture(Data().Conn, StockId.trimmed().toLongLong(), chosen_);
  if (Refresh) Refresh();
  accept();
}

bool AskAndDeletePicture(QWidget* owner, const QString& table, qlonglong id, const std::function<void()>& reshow) {
  if (vcl::MsgBox("您确定要删除该图片吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, owner) !=
      vcl::MsgResult::Yes)
    return false;
  DeletePicture(Data().Conn, table, id);
  reshow();
  vcl::ShowInfo("图片删除成功！", owner);
  return true;
}

void TForm_kc_kcxg_sctp::Btn_delClick() {
  const auto reshow = [this] {
    chosen_.clear();
    FormShow();
  };
  if (AskAndDeletePicture(this, "Stock", StockId.trimmed().toLongLong(), reshow) && Refresh) Refresh();
}

}  // namespace dealer::rk
