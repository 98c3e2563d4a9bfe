// "数据处理": copies of the previous version's data.
#include <QGridLayout>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/jczl/forms.h"

namespace dealer::jczl {

// Shows one button per entry of OldImports() and, on a click, copies that kind of data from the
// previous version's database into the current one. Run asks first, connects Conn_y if it is not
// yet connected, and reports how many records were skipped. The connection belongs to the form, so
// further imports reuse it.
TForm_sjwh_sjcl::TForm_sjwh_sjcl(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_sjwh_sjcl");
  setWindowTitle("数据处理");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  int n = 0;
  for (const OldImportInfo& i : OldImports()) {
    auto* b = vcl::NewButton(this, i.button, i.caption);
    // Fills three buttons a row: the fifth, n = 4, lands in row 1, column 1.
    grid->addWidget(b, n / 3, n % 3);
    ++n;
    buttons[i.button] = b;
    // Copied for the lambda, since i is gone when the click comes.
    const OldImport kind = i.kind;
    connect(b, &QPushButton::clicked, this, [this, kind] { Run(kind); });
  }
  lay->addWidget(new QLabel("[注]  使用完后请在用户权限中取消该功能，防止误操作！！！", this));
  lay->addWidget(new QLabel("[注]  数据导入前会将该项目的旧数据删除，请谨慎操作！！！", this));
}

void TForm_sjwh_sjcl::Run(OldImport kind) {
  QString caption;
  for (const OldImportInfo& i : OldImports())
    if (i.kind == kind) caption = i.caption;
  if (vcl::MsgBox("您确定要导入_" + caption + "吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this, "提示") !=
      vcl::MsgResult::Yes)
    return;
  if (!Conn_y.Connected()) Conn_y.Open(OldVersionSettings::Read(DefaultSettingsPath(), DataFolder()).Params());
  const OldImportResult r = ImportOldVersion(Conn_y, Data().Conn, kind);
  QString text = caption + "导入成功";
  if (r.skipped > 0) text += QStringLiteral("（%1 条未能导入）").arg(r.skipped);
  vcl::ShowInfo(text, this);
}

void RegisterOldVersion() {
  RegisterForm("TForm_sjwh_sjcl", [](const OpenRequest& r) {
    TForm_sjwh_sjcl f(r.owner);
    f.ShowModal();
  });
}

}  // namespace dealer::jczl
