// The windows that start beauty business from a member's card: the quick bill, the quick
// counted-card checkout and the walk-in conversion.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/fw/forms.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/params.h"
#include "dealer/repair/forms.h"
#include "report/report.h"
#include "dealer/session.h"
#include "form_parts.h"

namespace dealer::fw {

namespace {

using namespace parts;

QString Today() { return QDate::currentDate().toString("yyyy-MM-dd"); }


// Opens the card-wait dialog for the window named `tag`; its card handler closes it.
void WaitForCard(QWidget* owner, const QString& tag) {
  CardWaitDialog dlg(owner);
  // The tag must equal the one the window gave to its CardHandlerRegistration, otherwise the ticks
  // do not reach that window's handler. ShowModal blocks until the handler calls
  // CloseCardWaitDialog or the user closes the dialog.
  dlg.CallerTag = tag;
  dlg.ShowModal();
}

// One tick of a card handler: the member on the card held to the reader, or nothing (no card,
// or the port failed, which `portLine` then shows).
struct CardTick {
  // The two fields give three outcomes: card false means keep waiting, card true without a member
  // means an unknown card, and card true with a member means found.
  bool card = false;
  std::optional<Member> member;
};
// Shared first step of the three Btn_dkClick handlers. It reads the serial number from the card
// and looks the member up by that serial, not by the printed card number.
CardTick ReadCardTick(QLabel* portLine) {
  const CardReadResult r = ReadCardSerial();
  if (r.kind == CardReadResult::Kind::PortFailure) {
    // The message stays through ticks that find no card and is cleared by the next successful
    // read.
    portLine->setText(kCardPortFailureText);
    return {};
  }
  if (r.kind == CardReadResult::Kind::NoCard) return {};
  portLine->clear();
  return {true, MemberBySerial(Data().Conn, r.serial)};
}

vcl::GridColumn PlateCol(const char* field, const char* title) { return forms::Col(field, title, 100); }

}  // namespace

// ================================================================== quick bill

QuickBillForm::QuickBillForm(QWidget* parent) : vcl::Form(parent), Query_hy(Data().Conn), Query_sk(Data().Conn) {
  setObjectName("Form_xs_xsd_pos_kd");
  setWindowTitle("开单");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  C_kh = new QRadioButton("车牌号码", this);
  C_kh->setObjectName("C_kh");
  C_kbh = new QRadioButton("会员卡号", this);
  C_kbh->setObjectName("C_kbh");
  // The window starts in member mode, since a scanned card number goes straight into kbh.
  C_kbh->setChecked(true);
  khmc2 = Box(this, "khmc2");
  kbh = Box(this, "kbh");
  khmc = new QComboBox(this);
  khmc->setObjectName("khmc");
  khmc->setEditable(true);
  xsrq = new QDateEdit(QDate::currentDate(), this);
  xsrq->setObjectName("xsrq");
  xsrq->setDisplayFormat("yyyy-MM-dd");
  ydh = Box(this, "ydh");
  bz = Box(this, "bz");
  grid->addWidget(C_kh, 0, 0);
  grid->addWidget(new QLabel("(散客)", this), 0, 1);
  grid->addWidget(khmc2, 0, 2);
  auto* find = vcl::NewButton(this, "Btn_cx", "查找客户(↑)");
  auto* addCar = vcl::NewButton(this, "Btn_clxz", "新增:Ctrl+A或↓");
  grid->addWidget(find, 0, 3);
  grid->addWidget(addCar, 0, 4);
  grid->addWidget(C_kbh, 1, 0);
  grid->addWidget(kbh, 1, 2);
  Btn_ins = vcl::NewButton(this, "Btn_ins", "[Ins]");
  Btn_ins->setToolTip("查找_快捷键：Ins");
  Btn_dk = vcl::NewButton(this, "Btn_dk", "IC卡刷卡[Home]");
  grid->addWidget(Btn_ins, 1, 3);
  grid->addWidget(Btn_dk, 1, 4);
  grid->addWidget(new QLabel("车牌号码:", this), 2, 0);
  grid->addWidget(khmc, 2, 2);
  grid->addWidget(new QLabel("开单日期:", this), 3, 0);
  grid->addWidget(xsrq, 3, 2);
  grid->addWidget(new QLabel("原单号:", this), 4, 0);
  grid->addWidget(ydh, 4, 2);
  grid->addWidget(new QLabel("备注:", this), 5, 0);
  grid->addWidget(bz, 5, 2);
  lay->addLayout(grid);
  lay->addWidget(new QLabel("[提示] 输入会员卡号后按回车键确认", this));
  L_sm = Note(this, "L_sm");
  lb_info = Note(this, "lb_info");
  lay->addWidget(L_sm);
  lay->addWidget(lb_info);
  GridEh_sk = vcl::NewDataGrid(this, "GridEh_sk", &Query_sk,
                               {PlateCol("cphm", "车牌号码"), PlateCol("khmc", "客户名称"), PlateCol("lxr", "联系人")});
  GridEh_hy = vcl::NewDataGrid(this, "GridEh_hy", &Query_hy,
                               {PlateCol("cphm", "车牌号码"), PlateCol("khmc", "客户名称"), PlateCol("lxr", "联系人")});
  // Both hit lists start hidden and appear only while a plate search has rows to offer.
  for (vcl::DataGrid* g : {GridEh_sk, GridEh_hy}) {
    g->setFixedSize(330, 180);
    g->hide();
    lay->addWidget(g);
    Keys().AddGrid(g);
  }
  khgl::AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  lay->addWidget(new QLabel("[注]：1、IC卡要点击IC卡刷卡，其他卡直接在会员卡号文本框处直接扫描刷卡 ", this));
  lay->addWidget(new QLabel("        2、非会员顾客，直接查找车牌号码", this));

  connect(C_kh, &QRadioButton::clicked, this, &QuickBillForm::WalkInMode);
  connect(C_kbh, &QRadioButton::clicked, this, &QuickBillForm::MemberMode);
  // textEdited fires for typing but not for setText. Typing a new number therefore withdraws Save
  // until the card is confirmed, while LoadMember can fill kbh without that effect.
  connect(kbh, &QLineEdit::textEdited, this, [this] { Btn_save->setEnabled(false); });
  connect(khmc->lineEdit(), &QLineEdit::textEdited, this, &QuickBillForm::SearchMemberPlates);
  connect(khmc2, &QLineEdit::textEdited, this, &QuickBillForm::SearchWalkInPlates);
  connect(GridEh_hy, &QAbstractItemView::doubleClicked, this, &QuickBillForm::ChooseMemberPlate);
  connect(GridEh_sk, &QAbstractItemView::doubleClicked, this, [this] {
    if (Query_sk.IsEmpty()) return;
    // The double click selects in the grid only; the query has to be moved to the same row before
    // its fields are read.
    Query_sk.MoveTo(std::max(0, GridEh_sk->CurrentSourceRow()));
    khmc2->setText(Query_sk.FieldByName("cphm").AsString());
    GridEh_sk->hide();
  });
  connect(Btn_save, &QPushButton::clicked, this, &QuickBillForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_ins, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_khgl_khda_search", .callerTag = "Form_xs_xsd_pos", .owner = this}); });
  // The button only opens the wait dialog. The reading is done by Btn_dkClick, which is registered
  // below under the same tag.
  connect(Btn_dk, &QPushButton::clicked, this, [this] { WaitForCard(this, "Form_xs_xsd_pos_kd"); });
  connect(find, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_clda_search", .callerTag = "HYGL_KHDA_KD", .owner = this}); });
  // The picked vehicle's plate becomes the walk-in plate.
  repair::SetVehiclePickHandBack("HYGL_KHDA_KD", [this](const vcl::Query& chosen) {
    // Writing the plate from code emits no textEdited, so the hit list does not open again for a
    // plate that is already chosen.
    khmc2->setText(chosen.FieldByName("cphm").AsString());
    GridEh_sk->hide();
  });
  DisableUntilBuilt(find, "TForm_clda_search");
  connect(addCar, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_wx_clda_add", .callerTag = "HYGL_KHDA_KD", .extra = {{"cphm", khmc2->text()}},
              .owner = this});
  });
  DisableUntilBuilt(addCar, "TForm_wx_clda_add");
  SetMainAction(Btn_save);
  AddShortcut(Qt::Key_Insert, Btn_ins);
  AddShortcut(Qt::Key_Home, Btn_dk);
  // Held as a member, so the registration, whose callback uses this, does not outlast the form.
  card_ = std::make_unique<CardHandlerRegistration>("Form_xs_xsd_pos_kd", [this] { Btn_dkClick(); });
}

// The hand-back set in the constructor captures this, so it is replaced by an empty one before the
// form is gone.
QuickBillForm::~QuickBillForm() { repair::SetVehiclePickHandBack("HYGL_KHDA_KD", {}); }

// Save stays off until a member is loaded or walk-in mode is chosen.
void QuickBillForm::Prepare() {
  xsrq->setDate(QDate::currentDate());
  Btn_save->setEnabled(false);
  kbh->setFocus();
}

// Drops everything known about a member, so no code, GuestId or price level of an earlier card can
// reach a walk-in bill. The member boxes are disabled to keep the two modes apart.
void QuickBillForm::WalkInMode() {
  C_kh->setChecked(true);
  MemberCode.clear();
  MemberGuestId.clear();
  MemberPriceLevel.clear();
  kbh->clear();
  khmc->clear();
  khmc->setEditText(QString());
  kbh->setEnabled(false);
  khmc->setEnabled(false);
  GridEh_hy->hide();
  // Nothing has to be looked up for a walk-in, so Save is available at once and checks the plate
  // itself.
  Btn_save->setEnabled(true);
  khmc2->setFocus();
}

// The reverse of WalkInMode. Save goes off because a card must first be confirmed through
// LoadMember.
void QuickBillForm::MemberMode() {
  C_kbh->setChecked(true);
  Btn_save->setEnabled(false);
  kbh->setEnabled(true);
  khmc->setEnabled(true);
  khmc2->clear();
  GridEh_sk->hide();
  kbh->setFocus();
}

// The common end of the typed card, the card reader and the plate list. ShowMember receives the
// addresses of the three member fields and fills them along with the boxes; reloadPlates is passed
// through to it.
void QuickBillForm::LoadMember(const Member& m, bool reloadPlates) {
  ShowMember(m, reloadPlates, {&MemberCode, &MemberGuestId, &MemberPriceLevel}, khmc, kbh);
  // A card can be read while walk-in mode is on, so the radio button and the two boxes are
  // switched back here. setChecked emits no clicked signal, so MemberMode does not run and Save
  // stays available.
  C_kbh->setChecked(true);
  kbh->setEnabled(true);
  khmc->setEnabled(true);
  Btn_save->setEnabled(true);
}

// Runs on Enter in the card box, which is also how a scanner that ends its input with Enter
// confirms a card.
void QuickBillForm::CardEntered() {
  // Cleared before the lookup, so a failed one does not leave the previous member's plates on
  // offer.
  khmc->clear();
  // An empty box counts as an unknown card without asking the database.
  const std::optional<Member> m = kbh->text().isEmpty() ? std::nullopt : MemberByCard(Data().Conn, kbh->text());
  if (!m) {
    vcl::ShowInfo("【会员卡号】" + kbh->text() + "不存在，请重新输入！", this);
    C_kbh->setChecked(true);
    Btn_save->setEnabled(false);
    kbh->setFocus();
    return;
  }
  LoadMember(*m, true);
  Btn_save->setFocus();
}

// Despite its name this is the card handler, run while the wait dialog is open, and not the slot
// of the button.
void QuickBillForm::Btn_dkClick() {
  const CardTick t = ReadCardTick(lb_info);
  // Returning without closing the dialog keeps it waiting, so the next tick tries again.
  if (!t.card) return;
  if (!t.member) {
    kbh->setFocus();
    C_kbh->setChecked(true);
    Btn_save->setEnabled(false);
    L_sm->setText("此【会员卡号】" + kbh->text() + "不存在，请重新输入！");
  } else {
    LoadMember(*t.member, false);
    L_sm->clear();
  }
  // The dialog is closed for an unknown card as well, so that the text in L_sm can be read and
  // acted on.
  CloseCardWaitDialog();
  khmc->setFocus();
}

// Offers members by plate, customer name or the khmc_jm column while the user types. It is the way
// in for a member without a card at hand, so it works only while the card box is empty.
void QuickBillForm::SearchMemberPlates() {
  const QString text = khmc->currentText().trimmed();
  if (text.isEmpty() || !kbh->text().isEmpty()) {
    GridEh_hy->hide();
    return;
  }
  vcl::Params p;
  QStringList where{"Del = '0'", "up_dm <> 'A0'"};
  forms::AddMatch(where, p, {"cphm", "khmc", "khmc_jm"}, text, false, "t");
  Query_hy.SetSQL("select GuestId, up_dm, kh, khmc, lxr, cphm from V_RepairCustomer_Mx where " + where.join(" and ") +
                  " order by GuestId desc")
      .Bind(p);
  Query_hy.Open();
  // An empty result hides the list, and KeyPreview relies on this: Enter in the plate box goes to
  // the list if it is visible and otherwise saves.
  GridEh_hy->setVisible(!Query_hy.IsEmpty());
}

// Takes only the card number from the chosen row and loads the member through MemberByCard, so
// this route ends with the same data as a typed card. If the card is not found, the list closes
// and nothing is loaded.
void QuickBillForm::ChooseMemberPlate() {
  if (!Query_hy.Active() || Query_hy.IsEmpty()) return;
  Query_hy.MoveTo(std::max(0, GridEh_hy->CurrentSourceRow()));
  if (const std::optional<Member> m = MemberByCard(Data().Conn, Query_hy.FieldByName("kh").AsString()))
    LoadMember(*m, true);
  GridEh_hy->hide();
  khmc->setFocus();
}

void QuickBillForm::SearchWalkInPlates() {
  const QString text = khmc2->text().trimmed();
  // This search has no fixed condition, so a blank box must stop here rather than reach a
  // statement with nothing after where.
  if (text.isEmpty()) {
    GridEh_sk->hide();
    return;
  }
  vcl::Params p;
  QStringList where;
  forms::AddMatch(where, p, {"cphm", "cphm_jm"}, text, false, "t");
  Query_sk.SetSQL("select cphm, khmc, lxr from RepairCustomer where " + where.join(" and ") + " order by cphm").Bind(p);
  Query_sk.Open();
  GridEh_sk->setVisible(!Query_sk.IsEmpty());
}

// Handles the keys that mean something special in one box before the form's general key handling
// sees them. Returning true consumes the key.
bool QuickBillForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const int key = e->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (receiver == kbh && enter) {
    CardEntered();
    return true;
  }
  // An editable combo box passes its focus to an inner line edit, so either widget can be the
  // receiver.
  if ((receiver == khmc || receiver == khmc->lineEdit()) && enter) {
    if (GridEh_hy->isVisible()) GridEh_hy->setFocus();
    else if (Btn_save->isEnabled()) Save();
    return true;
  }
  if (receiver == GridEh_hy && enter) {
    ChooseMemberPlate();
    return true;
  }
  if (receiver == GridEh_sk && enter) {
    // Reuses the double-click slot connected in the constructor, so mouse and keyboard choose a
    // plate in the same way.
    emit GridEh_sk->doubleClicked(GridEh_sk->currentIndex());
    return true;
  }
  // Down enters the hit list if there is one and otherwise starts adding a vehicle; Up, further
  // below, opens the vehicle search only while no list is shown. Both buttons are local to the
  // constructor, so they are found by object name, and the names here must match those given to
  // NewButton.
  if (receiver == khmc2 && key == Qt::Key_Down) {
    if (GridEh_sk->isVisible()) GridEh_sk->setFocus();
    else vcl::ClickIfEnabled(findChild<QPushButton*>("Btn_clxz"));
    return true;
  }
  if (receiver == khmc2 && key == Qt::Key_Up && !GridEh_sk->isVisible()) {
    vcl::ClickIfEnabled(findChild<QPushButton*>("Btn_cx"));
    return true;
  }
  if (forms::IsCtrlDelete(e)) return true;
  return vcl::Form::KeyPreview(receiver, e);
}

// Checks the input, creates the bill and then runs the bill window on it. The radio button alone
// decides between walk-in and member.
bool QuickBillForm::Save() {
  const bool walkIn = C_kh->isChecked();
  QString plate;
  if (walkIn) {
    if (khmc2->text().trimmed().isEmpty()) return Refuse(this, {"【车牌号码】不能为空！", "khmc2"});
    plate = khmc2->text().trimmed();
    // Only the code is set here; WalkInMode has already emptied the GuestId and the price level.
    MemberCode = kWalkInCode;
  } else {
    Member m;
    // The card is checked again at the moment of saving, against today and not against the bill
    // date in xsrq. A Refusal converts to true when there is something to refuse.
    if (Refusal r = CheckMemberCard(Data().Conn, kbh->text(), Today(), &m)) return Refuse(this, r);
    if (khmc->currentText().trimmed().isEmpty()) return Refuse(this, {"【车牌号码】不能为空！", "khmc"});
    plate = khmc->currentText().trimmed();
    // Whichever way the member was found (card, reader, picker, plate list), the bill gets
    // the member of the card with its GuestId and price level.
    MemberCode = m.upDm;
    MemberGuestId = QString::number(m.guestId);
    MemberPriceLevel = m.priceLevel;
  }
  // The bill comes first because the window below needs its code. Closing that window does not
  // undo this step.
  const QString code = OpenBeautyBill(
      Data().Conn,
      {.memberCode = MemberCode, .date = xsrq->date().toString("yyyy-MM-dd"), .refNo = ydh->text(), .remark = bz->text(),
       .plate = plate});
  {
    BillForm bill(this);
    bill.CallerTag = CallerTag;
    // A walk-in leaves PlateNo empty although the plate is still shown in khmc; the card, GuestId
    // and price level are likewise passed on only for a member.
    bill.PlateNo = walkIn ? QString() : plate;
    bill.MemberCode = MemberCode;
    bill.MemberGuestId = walkIn ? QString() : MemberGuestId;
    bill.MemberPriceLevel = walkIn ? QString() : MemberPriceLevel;
    bill.BillCode = code;
    bill.xsrq->setDate(xsrq->date());
    bill.khmc->setEditText(plate);
    bill.CardNo = walkIn ? QString() : kbh->text();
    // Prepare runs once the fields above are filled. ShowModal then holds this method until the
    // bill window closes, and the inner block destroys that window before this one is accepted.
    bill.Prepare();
    bill.ShowModal();
  }
  accept();
  return true;
}

// ================================================================== quick counted-card checkout

QuickDeductForm::QuickDeductForm(QWidget* parent) : vcl::Form(parent), Query_xm(Data().Conn) {
  setObjectName("Form_xs_xsd_pos_kd_sk");
  setWindowTitle("开单");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this, 2);
  ydh = Box(this, "ydh");
  g.Add("原单号:", ydh);
  bz = Box(this, "bz");
  g.Add("备注:", bz);
  xsrq = new QDateEdit(QDate::currentDate(), this);
  xsrq->setObjectName("xsrq");
  xsrq->setDisplayFormat("yyyy-MM-dd");
  g.Add("开单日期:", xsrq);
  kbh = Box(this, "kbh");
  g.Add("[F12] 会员卡号:", kbh);
  khmc = new QComboBox(this);
  khmc->setObjectName("khmc");
  khmc->setEditable(true);
  g.Add("车牌号码:", khmc);
  xmmc = Box(this, "xmmc", {}, true);
  g.Add("刷卡项目:", xmmc);
  xmmc_cs = Box(this, "xmmc_cs", {}, true);
  g.Add("当前减次项目:", xmmc_cs);
  cs = Box(this, "cs", "0", true);
  g.Add("剩余次数:", cs);
  zcs = Box(this, "zcs", "1");
  g.Add("[End] 消费次数:", zcs);
  yxrq = Box(this, "yxrq", {}, true);
  g.Add("有效期:", yxrq);
  ywy = new QComboBox(this);
  ywy->setObjectName("ywy");
  g.Add("经手人:", ywy);
  lay->addLayout(grid);
  auto* tools = new QHBoxLayout;
  Btn_ins = vcl::NewButton(this, "Btn_ins", "[Ins]", tools);
  Btn_pgup = vcl::NewButton(this, "Btn_pgup", "[PgUp]", tools);
  Btn_mrsz = vcl::NewButton(this, "Btn_mrsz", "设置默认项目", tools);
  Btn_dk = vcl::NewButton(this, "Btn_dk", "IC卡刷卡[Home]", tools);
  Btn_book = vcl::NewButton(this, "Btn_book", "档案本[F5]", tools);
  lay->addLayout(tools);
  lb_info = Note(this, "lb_info");
  L_sm = Note(this, "L_sm");
  lay->addWidget(lb_info);
  lay->addWidget(L_sm);
  P_xmmc = new QGroupBox("PgDn_该刷卡项目存在有多个次数卡项目，请选择扣减项目后按回车键", this);
  auto* pl = new QVBoxLayout(P_xmmc);
  // Makes a narrow count column with a total in the footer.
  auto sum = [](const char* f, const char* t) {
    vcl::GridColumn c = forms::Col(f, t, 60);
    c.footerKind = vcl::FooterKind::Sum;
    return c;
  };
  vcl::GridColumn name = forms::Col("xmmcN", "服务项目", 160);
  name.footerKind = vcl::FooterKind::Count;
  GridEh_xm = vcl::NewDataGrid(this, "GridEh_xm", &Query_xm,
                               {name, sum("sycs", "剩余次数"), forms::Col("rq", "开卡日期"),
                                vcl::Ticked(forms::Col("sel_qx", "期限", 40)), forms::Col("yxrq", "有效期限"),
                                sum("czcs", "开卡次数"), sum("zscs", "赠送次数"), sum("zcs", "总次数"),
                                sum("yycs", "消费次数"), sum("sycs", "剩余次数"), forms::Col("gzr", "经手人"),
                                forms::Col("bz", "备注"), forms::Col("car_code", "单号"),
                                forms::Col("oper_name", "操作员"), forms::Col("oper_time", "操作时间", 140)});
  GridEh_xm->SetFooterVisible(true);
  pl->addWidget(GridEh_xm);
  P_xmmc->hide();
  lay->addWidget(P_xmmc);
  Keys().AddGrid(GridEh_xm);
  khgl::AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  lay->addWidget(new QLabel("[注]：1、IC卡要点击IC卡刷卡，其他卡直接在会员卡号文本框处直接扫描刷卡  2、输入会员卡号后按回车"
                            "键确认，如果会员次数卡项目剩余次数为0，将按不存在项目处理  ",
                            this));

  // Unlike the quick bill, this uses textChanged, which also fires for setText. Code that fills
  // kbh itself therefore blocks signals or enables Save afterwards.
  connect(kbh, &QLineEdit::textChanged, this, [this] { Btn_save->setEnabled(false); });
  // Follows the arrow keys as well as the mouse, so the row under the cursor is always the card
  // shown in the boxes.
  connect(GridEh_xm->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &QuickDeductForm::CardRowChanged);
  connect(Btn_save, &QPushButton::clicked, this, &QuickDeductForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  // Searching or reading a card makes sense only once an item is chosen, because counted cards are
  // looked up by card and item together. The slots below capture this helper by copy, as it is
  // local to the constructor.
  auto needItem = [this] {
    if (!xmmc->text().isEmpty()) return true;
    Refuse(this, {"【刷卡项目】不能为空！", "xmmc"});
    return false;
  };
  connect(Btn_ins, &QPushButton::clicked, this, [this, needItem] {
    if (needItem())
      OpenForm({.formClass = "TForm_khgl_khda_search", .callerTag = "Form_xs_xsd_pos_kd_sk", .owner = this});
  });
  connect(Btn_dk, &QPushButton::clicked, this, [this, needItem] {
    if (needItem()) WaitForCard(this, "Form_xs_xsd_pos_kd_sk");
  });
  connect(Btn_pgup, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_fw_fwxm_search", .callerTag = "Form_xs_xsd_pos_kd_sk", .owner = this});
  });
  connect(Btn_mrsz, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_fw_fwxm_search_mrsz", .owner = this}); });
  connect(Btn_book, &QPushButton::clicked, this, [this] {
    // The comma with void() discards the result of Refuse, so that the lambda returns nothing.
    if (kbh->text().isEmpty()) return Refuse(this, {"请输入会员卡号", "kbh"}), void();
    OpenForm({.formClass = "TForm_khgl_khda_book",
              .page = 0,
              .extra = {{"MemberCode", MemberCode}, {"L_cardcode", kbh->text()}, {"L_khmc", khmc->currentText()}},
              .owner = this});
  });
  SetMainAction(Btn_save);
  AddShortcut(Qt::Key_Insert, Btn_ins);
  AddShortcut(Qt::Key_PageUp, Btn_pgup);
  AddShortcut(Qt::Key_Home, Btn_dk);
  AddShortcut(Qt::Key_F5, Btn_book);
  card_ = std::make_unique<CardHandlerRegistration>("Form_xs_xsd_pos_kd_sk", [this] { Btn_dkClick(); });
}

void QuickDeductForm::Prepare() {
  // Without a default item ItemCode stays empty, and CardEntered refuses cards until one is picked
  // through SetItem.
  if (const auto item = DefaultCountedItem(Data().Conn)) {
    ItemCode = item->first;
    xmmc->setText(item->second);
  }
  khgl::FillHandlerCombo(Data().Conn, ywy);
  ywy->setCurrentIndex(-1);
  xsrq->setDate(QDate::currentDate());
  Btn_save->setEnabled(false);
  kbh->setFocus();
}

// The counted cards found so far belong to the old item, so a new item also drops the card and its
// number has to be entered again.
void QuickDeductForm::SetItem(const QString& code, const QString& name) {
  ItemCode = code;
  xmmc->setText(name);
  L_sm->clear();
  ClearCard();
}

// Makes the form ready for the next card. The item, the date, the reference number, the remark and
// the worker stay, so a row of cards can be served with the same settings. L_sm and lb_info are
// left alone as well, because callers put their message there before calling this.
void QuickDeductForm::ClearCard() {
  kbh->clear();
  khmc->clear();
  khmc->setEditText(QString());
  xmmc_cs->clear();
  yxrq->clear();
  cs->setText("0");
  zcs->setText("1");
  // Save passes this code on, so it must not survive the card it came from.
  CountedRowCode.clear();
  P_xmmc->hide();
  Query_xm.Close();
  cards_.clear();
  Btn_save->setEnabled(false);
  kbh->setFocus();
}

// CountedRowCode is the value that Save uses to name the card to deduct from; the other three are
// for display.
void QuickDeductForm::ShowCard(const CountedCard& c) {
  cs->setText(c.left.ToPlainString());
  xmmc_cs->setText(c.displayName);
  CountedRowCode = c.upDm;
  yxrq->setText(c.expiry);
}

void QuickDeductForm::CardRowChanged() {
  // The signal can also arrive while the list is being filled or closed, when there is no row to
  // read.
  if (!Query_xm.Active() || Query_xm.IsEmpty() || GridEh_xm->CurrentSourceRow() < 0) return;
  Query_xm.MoveTo(GridEh_xm->CurrentSourceRow());
  const QString code = Query_xm.FieldByName("up_dm").AsString();
  // Matched by code and not by position, because cards_ and the grid run in different orders.
  for (const CountedCard& c : cards_)
    if (c.upDm == code) ShowCard(c);
}

// Finds the counted cards of one member card for the current item and shows one of them. The
// caller enables Save only if this returns true. With boxes set a failure opens a message box; the
// card reader passes false and gets the text in L_sm.
bool QuickDeductForm::LookUpCards(const QString& kh, bool boxes) {
  cards_ = CountedCardsOf(Data().Conn, kh, ItemCode);
  if (cards_.isEmpty()) {
    const QString text = "[会员卡号]" + kh + "的次数项目[" + xmmc->text() + "]不存在！";
    if (boxes) vcl::ShowInfo(text, this);
    else L_sm->setText(text);
    ClearCard();
    return false;
  }
  // A single card needs no choice, so the cursor goes straight to the number of uses.
  if (cards_.size() == 1) {
    P_xmmc->hide();
    ShowCard(cards_.first());
    zcs->setFocus();
  } else {
    const QString name = CardNameSql(Data().Conn, "v");
    // Lists the cards that still have uses left, by ascending id. Their up_dm values have to agree
    // with those in cards_, since CardRowChanged connects the two by that field.
    Query_xm.SetSQL("select v.*, " + name + " as xmmcN from V_CustomerMember_ServiceList_ServiceItems v where "
                    "Del = '0' and kh = :kh and updm_xmid = :item and sycs <> 0 order by id")
        .Bind("kh", kh)
        .Bind("item", ItemCode);
    Query_xm.Open();
    P_xmmc->show();
    ShowCard(cards_.last());  // the oldest, the list's first row
    GridEh_xm->setFocus();
  }
  return true;
}

// The item is checked first, then the member, then the member's counted cards. Each failure leaves
// the form with an empty card box and Save off.
void QuickDeductForm::CardEntered() {
  khmc->clear();
  if (xmmc->text().isEmpty()) {
    Refuse(this, {"【刷卡项目】不能为空！", "xmmc"});
    kbh->clear();
    return;
  }
  const QString kh = kbh->text();
  const std::optional<Member> m = MemberByCard(Data().Conn, kh);
  if (!m) {
    vcl::ShowInfo("【会员卡号】" + kh + "不存在，请重新输入！", this);
    ClearCard();
    return;
  }
  // Continues with the card number stored for the member instead of the typed text.
  if (!LookUpCards(m->kh, true)) return;
  khmc->addItems(MemberPlates(Data().Conn, m->guestId, m->khmc));
  MemberCode = m->upDm;
  // Set after addItems, which makes the first entry current in an empty combo box; the member's
  // own plate has to win.
  khmc->setEditText(m->khmc);
  {
    // Keeps this write from counting as an edit, which would switch Save off.
    const QSignalBlocker block(kbh);
    kbh->setText(m->kh);
  }
  Btn_save->setEnabled(true);
}

// The card handler of this form. It differs from CardEntered in reporting through L_sm, because
// the wait dialog is still open while it runs.
void QuickDeductForm::Btn_dkClick() {
  const CardTick t = ReadCardTick(lb_info);
  if (!t.card) return;
  if (!t.member) {
    L_sm->setText("此【会员卡号】" + kbh->text() + "不存在，请重新输入！");
    ClearCard();
  } else {
    MemberCode = t.member->upDm;
    khmc->setEditText(t.member->khmc);
    {
      const QSignalBlocker block(kbh);
      kbh->setText(t.member->kh);
    }
    // Cleared before LookUpCards, which may write its own message there.
    L_sm->clear();
    if (LookUpCards(t.member->kh, false)) Btn_save->setEnabled(true);
  }
  CloseCardWaitDialog();
  zcs->setFocus();
}

// The deduction is stored before the user is asked about printing, so neither the answer nor the
// printer affects it.
bool QuickDeductForm::Save() {
  QuickDeductInput in;
  in.cardNo = kbh->text();
  in.itemCode = ItemCode;
  in.cardCode = CountedRowCode;
  // The text goes over unparsed, so it is for QuickDeduct to judge what was typed.
  in.usesText = zcs->text();
  in.date = xsrq->date().toString("yyyy-MM-dd");
  in.refNo = ydh->text();
  in.remark = bz->text();
  in.handler = ywy->currentText();
  QuickDeductResult done;
  // The icon depends on how the refusal text begins: an expired card gets a warning and other
  // refusals plain information. Changing that wording in QuickDeduct changes the icon here.
  if (Refusal r = QuickDeduct(Data().Conn, in, &done))
    return Refuse(this, r, r.message.startsWith("本次数卡项目已过期") ? vcl::MsgIcon::Warning : vcl::MsgIcon::Information);
  // The receipt is printed only after Yes, because && stops at the first false part. The block is
  // therefore entered only when printing was wanted and failed.
  if (vcl::MsgBox("保存成功,确定要打印吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) == vcl::MsgResult::Yes &&
      !PrintDeductReceipt({.companyName = Params().cs_gsmc, .date = in.date, .cardNo = in.cardNo,
                           .plate = khmc->currentText(), .item = xmmc_cs->text(), .leftBefore = done.leftBefore,
                           .uses = done.uses})) {
    // The deduction stands; the form keeps its values so the receipt can be asked for again.
    vcl::MsgBox("没有安装打印机或安装打印机驱动错误！", vcl::MsgButtons::Ok, vcl::MsgIcon::None, this);
    return true;
  }
  // Written before ClearCard, which empties the xmmc_cs box used in the text but leaves lb_info
  // standing.
  lb_info->setText("【会员卡号】" + in.cardNo + "的次数项目 [" + xmmc_cs->text() + "] 扣减次数：" + done.uses.ToPlainString());
  ClearCard();
  return true;
}

// Returns a reference to one shared function, so assigning to the result changes the options of
// later receipts. It is called anew for each print; until replaced it gives default options.
std::function<report::PrintOptions()>& DeductReceiptPrintOptions() {
  static std::function<report::PrintOptions()> f = [] { return report::PrintOptions{}; };
  return f;
}

// Connects the template's variables with the receipt. The result says only whether the template
// was loaded; the value handler is installed in either case.
bool LoadDeductReceipt(const DeductReceipt& r, report::Report* rep) {
  const bool loaded = rep->LoadFromFile(report::TemplatePath("mrd_ksdy.fr3"));
  // The receipt is captured by copy, because the report asks for values later, when the caller's
  // object may be gone.
  rep->OnGetValue = [r](const QString& name, QVariant& value) {
    // With 10 uses left before and 3 taken, cs prints 10, zcs 3 and bccs 7. With blankCounts set,
    // cs and bccs are empty and zcs is still printed.
    const QMap<QString, QString> values = {
        {"kvz_title", r.companyName},
        {"rq", r.date},
        {"kbh", r.cardNo},
        {"khmc", r.plate},
        {"xmmc", r.item},
        {"cs", r.blankCounts ? QString() : r.leftBefore.ToPlainString()},
        {"zcs", r.uses.ToPlainString()},
        {"bccs", r.blankCounts ? QString() : (r.leftBefore - r.uses).ToPlainString()}};
    // Names match regardless of case; a name that is not in the map leaves value as it was.
    for (auto it = values.begin(); it != values.end(); ++it)
      if (name.compare(it.key(), Qt::CaseInsensitive) == 0) value = it.value();
  };
  return loaded;
}

bool PrintDeductReceipt(const DeductReceipt& r) {
  // A missing template gives an empty receipt, printed all the same.
  report::Report rep;
  LoadDeductReceipt(r, &rep);
  // False covers both a failed preparation and a failed print; Save shows one message for the two.
  return rep.PrepareReport() && rep.Print(DeductReceiptPrintOptions()());
}

bool QuickDeductForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (receiver == kbh && enter) {
    CardEntered();
    return true;
  }
  // The row is already taken over by CardRowChanged, so Enter only has to move on to the number of
  // uses.
  if (receiver == GridEh_xm && enter) {
    zcs->setFocus();
    return true;
  }
  // These keys work from whichever box has the focus; the captions of the boxes name them.
  switch (e->key()) {
    case Qt::Key_PageDown: GridEh_xm->setFocus(); return true;
    case Qt::Key_End: zcs->setFocus(); return true;
    case Qt::Key_F12: kbh->setFocus(); return true;
    default: break;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// ================================================================== walk-in conversion

WalkInForm::WalkInForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_xs_xsd_pos_zhyk");
  setWindowTitle("开单");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this);
  kbh = Box(this, "kbh");
  g.Add("会员卡号:", kbh);
  khmc = new QComboBox(this);
  khmc->setObjectName("khmc");
  khmc->setEditable(true);
  g.Add("车牌号码:", khmc);
  lay->addLayout(grid);
  lay->addWidget(new QLabel("[提示] 输入会员卡号后按回车键确认", this));
  auto* tools = new QHBoxLayout;
  Btn_ins = vcl::NewButton(this, "Btn_ins", "[Ins]", tools);
  Btn_ins->setToolTip("查找_快捷键：Ins");
  Btn_dk = vcl::NewButton(this, "Btn_dk", "IC卡刷卡[Home]", tools);
  lay->addLayout(tools);
  lb_info = Note(this, "lb_info");
  L_sm = Note(this, "L_sm");
  lay->addWidget(lb_info);
  lay->addWidget(L_sm);
  khgl::AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  lay->addWidget(new QLabel("[注]：IC卡要点击IC卡刷卡，其他卡直接在会员卡号文本框处直接扫描刷卡 ", this));
  // No signal in this form switches Save off, so an unconfirmed card number can be submitted;
  // ConvertWalkIn is the one to refuse it.
  connect(Btn_save, &QPushButton::clicked, this, &WalkInForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_ins, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_khgl_khda_search", .callerTag = "Form_xs_xsd_pos_zhyk", .owner = this});
  });
  connect(Btn_dk, &QPushButton::clicked, this, [this] { WaitForCard(this, "Form_xs_xsd_pos_zhyk"); });
  SetMainAction(Btn_save);
  AddShortcut(Qt::Key_Insert, Btn_ins);
  AddShortcut(Qt::Key_Home, Btn_dk);
  // The same tag as in WaitForCard above, so the wait dialog finds this form's handler.
  card_ = std::make_unique<CardHandlerRegistration>("Form_xs_xsd_pos_zhyk", [this] { Btn_dkClick(); });
}

bool WalkInForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  // Enter on the card number looks the member up (the window's Enter would only move on).
  if (receiver == kbh && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    CardEntered();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// Fills the boxes for the user to see. The three member fields written here are set again by Save
// from the converted member.
void WalkInForm::LoadMember(const Member& m) {
  ShowMember(m, true, {&MemberCode, &MemberGuestId, &MemberPriceLevel}, khmc, kbh);
}

void WalkInForm::CardEntered() {
  // Emptied first, so that an unknown card does not leave the plates of the previous one.
  khmc->clear();
  const std::optional<Member> m = MemberByCard(Data().Conn, kbh->text());
  if (!m) {
    Refuse(this, {"【会员卡号】" + kbh->text() + "不存在，请重新输入！", "kbh"});
    return;
  }
  LoadMember(*m);
  khmc->setFocus();
}

// As in the other two forms, a tick without a card returns early and leaves the wait dialog open
// for the next try.
void WalkInForm::Btn_dkClick() {
  const CardTick t = ReadCardTick(lb_info);
  if (!t.card) return;
  if (!t.member) {
    kbh->setFocus();
    L_sm->setText("此【会员卡号】" + kbh->text() + "不存在，请重新输入！");
  } else {
    LoadMember(*t.member);
    L_sm->clear();
  }
  CloseCardWaitDialog();
  khmc->setFocus();
}

// Assigns the walk-in bill named by BillCode to the member of the entered card. BillCode has to be
// set by whoever opens this window, as nothing here fills it.
bool WalkInForm::Save() {
  Member m;
  if (Refusal r = ConvertWalkIn(Data().Conn, BillCode, kbh->text(), khmc->currentText().trimmed(), &m))
    return Refuse(this, r);
  // The member of the card, whichever way it was found, with its GuestId and price level.
  MemberCode = m.upDm;
  MemberGuestId = QString::number(m.guestId);
  MemberPriceLevel = m.priceLevel;
  // An open bill window holds its own copies of the member data and would go on showing a walk-in,
  // so they are replaced here. If no such window is found the cast gives null, and the conversion
  // stands without this update.
  if (auto* bill = qobject_cast<BillForm*>(forms::FindForm("Form_xs_xsd_pos"))) {
    bill->PlateNo = khmc->currentText().trimmed();
    bill->MemberCode = MemberCode;
    bill->MemberGuestId = MemberGuestId;
    bill->MemberPriceLevel = MemberPriceLevel;
    bill->khmc->setEditText(bill->PlateNo);
    bill->L_cardcode->setText(m.kh);
    bill->CardNo = m.kh;
    // With a member on the bill, the three Btn_xf buttons become usable and the L_skxf label is
    // hidden.
    for (QPushButton* b : {bill->Btn_xf_add, bill->Btn_xf_edit, bill->Btn_xf_del}) b->setEnabled(true);
    bill->L_skxf->hide();
    // The member's balance is shown, so that the stored-value box takes what the card holds.
    bill->CardBalance = m.yck;
    bill->L_ye->setText("[" + m.kh + "]卡的剩余金额:");
    bill->L_yeje->setText("￥" + forms::Money(m.yck));
    bill->L_ye->show();
    bill->L_yeje->show();
    bill->B_czjk->setEnabled(true);
    // The bill now has its member, so the button is switched off in the bill window.
    bill->Btn_zhyk->setEnabled(false);
    bill->L_hyjdj->setText("会员价等级：" + MemberPriceLevel);
  }
  accept();
  return true;
}

}  // namespace dealer::fw
