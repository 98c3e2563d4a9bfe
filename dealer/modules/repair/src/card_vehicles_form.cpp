// "一卡多车": the further vehicles of one member card.
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/repair/forms.h"
#include "dealer/session.h"

namespace dealer::repair {

namespace {
// Entry window for a member card's vehicle: the user types it, picks it from a search window or
// has it created in a second form, and Save writes it against CardGuestId. The two other windows
// return their choice through hand-backs, callbacks registered under a tag that the constructor
// sets and the destructor clears. The tag given when opening a window must equal the tag its
// hand-back is registered under. EditId decides whether Save closes the window or leaves it ready
// for the next vehicle.
const QString kTag = QStringLiteral("Form_wx_clda_add_mx");
}

TForm_wx_clda_add_mx::TForm_wx_clda_add_mx(QWidget* parent) : vcl::Form(parent) {
  setObjectName(kTag);
  setWindowTitle("一卡多车");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  vcl::LabelledGrid g(grid, this, 1);
  auto edit = [&](const char* name, const QString& label) { return AddLabelledEdit(this, g, name, label); };
  cphm = edit("cphm", "车牌号码:");
  lxr = edit("lxr", "联系人:");
  lxdh = edit("lxdh", "联系电话:");
  bz = edit("bz", "备注:");
  auto* tools = new QHBoxLayout;
  lay->addLayout(tools);
  khmc_cx = AddBarButton(tools, "khmc_cx", "查找客户(↑)");
  cphm_new = AddBarButton(tools, "cphm_new", "新增:Ctrl+A或↓");
  AddShortcut(QKeySequence("Ctrl+A"), cphm_new, true);  // in a text box Ctrl+A selects its text
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  bar->addStretch();
  Btn_save = AddBarButton(bar, "Btn_save", "保存[F1]");
  SetMainAction(Btn_save);
  Btn_close = AddBarButton(bar, "Btn_close", "关闭[Esc]");
  // The caller tag here has to stay the same as the one given to SetVehiclePickHandBack below,
  // which fills the boxes from the chosen row.
  connect(khmc_cx, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_clda_search", .callerTag = "WX_CLDA_ADD_MX", .owner = this}); });
  connect(cphm_new, &QPushButton::clicked, this, &TForm_wx_clda_add_mx::NewVehicle);
  connect(Btn_save, &QPushButton::clicked, this, [this] { Save(); });
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  SetVehiclePickHandBack("WX_CLDA_ADD_MX", [this](const vcl::Query& chosen) {
    cphm->setText(chosen.FieldByName("cphm").AsString());
    lxr->setText(chosen.FieldByName("lxr").AsString());
    lxdh->setText(chosen.FieldByName("lxdh").AsString());
  });
  // Copies from the vehicle form's input boxes, not from the database. The remark box is filled by
  // neither hand-back, so a remark already typed stays.
  SetVehicleHandBack(kTag, [this](const TForm_wx_clda_add& v) {
    cphm->setText(v.cphm->text());
    lxr->setText(v.lxr->text());
    lxdh->setText(v.lxdh->text());
  });
  resize(420, 220);
}

// Both callbacks capture this, so they are replaced with empty ones before the window goes;
// otherwise a later pick would write to deleted boxes.
TForm_wx_clda_add_mx::~TForm_wx_clda_add_mx() {
  SetVehicleHandBack(kTag, {});
  SetVehiclePickHandBack("WX_CLDA_ADD_MX", {});
}

void TForm_wx_clda_add_mx::FormShow() { cphm->setFocus(); }

bool TForm_wx_clda_add_mx::Save() {
  const CardVehicleSave outcome =
      SaveCardVehicle(Data().Conn, CardGuestId, {cphm->text(), lxr->text(), lxdh->text(), bz->text()}, EditId,
                      Login().CurUserName, QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"));
  switch (outcome) {
    // Without a card there is no message and the boxes keep their text.
    case CardVehicleSave::NoCard: return false;
    case CardVehicleSave::EmptyPlate:
    case CardVehicleSave::PlateTaken:
      vcl::ShowInfo(CardVehicleSaveMessage(outcome, cphm->text()), this);
      cphm->setFocus();
      return false;
    case CardVehicleSave::Saved: break;
  }
  // The message quotes the plate, so it has to come before ClearFormInputs empties the box.
  vcl::MsgBox(CardVehicleSaveMessage(outcome, cphm->text()), vcl::MsgButtons::Ok, vcl::MsgIcon::None, this, "提示");
  ClearFormInputs(this);
  cphm->setFocus();
  // With EditId set the window closes as accepted; without it, it stays open and empty for another
  // vehicle.
  if (EditId) accept();
  return true;
}

// Passes on the plate typed so far, so it need not be typed again. kTag routes the result to the
// SetVehicleHandBack callback.
void TForm_wx_clda_add_mx::NewVehicle() {
  OpenForm({.formClass = "TForm_wx_clda_add", .callerTag = kTag, .extra = {{"cphm", cphm->text()}}, .owner = this});
}

}  // namespace dealer::repair
