// The member entry "会员档案[新增]" and the card replacement "换卡".
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/card_reader.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/params.h"
#include "vcl/dialogs.h"

namespace dealer::khgl {

using namespace forms;

namespace {

// What the password boxes show for a stored password while it is not typed over.
const QString kStoredPasswordMask = QStringLiteral("********");

// The pattern must match the whole text: an empty box, "12", "12.5" and ".5" pass, while a second
// point, a sign or a letter cannot be typed. Text put in by setText() is not held to it, so code
// can still place other characters in such a box.
QValidator* DigitsAndPoint(QObject* owner) {
  return new QRegularExpressionValidator(QRegularExpression("[0-9]*\\.?[0-9]*"), owner);
}

// The serial comes from the card reader, so the box takes no typing and shows its content as
// password dots. text() still returns the plain serial, which is what the save paths pass on.
QLineEdit* SerialBox(QWidget* owner) {
  auto* e = new QLineEdit(owner);
  e->setObjectName("card_kh");
  e->setReadOnly(true);
  e->setEnabled(false);
  e->setEchoMode(QLineEdit::Password);
  return e;
}

// The card handler of the two entry windows: a serial into card_kh, the port failure into
// lb_info; a card closes the dialog.
void ReadSerialInto(QLineEdit* card_kh, QLabel* lb_info) {
  // Three outcomes are told apart. A port failure leaves the serial and the waiting dialog as they
  // are and shows the reason; no card changes nothing at all, so a later call can try again; a
  // serial is the one case that ends the waiting.
  const CardReadResult r = ReadCardSerial();
  if (r.kind == CardReadResult::Kind::PortFailure) {
    lb_info->setText(kCardPortFailureText);
    return;
  }
  if (r.kind == CardReadResult::Kind::NoCard) return;
  // A port failure from an earlier attempt would otherwise stay on screen beside a serial that was
  // read successfully.
  lb_info->clear();
  card_kh->setText(r.serial);
  CloseCardWaitDialog();
}

}  // namespace

// The two value labels go back through the reference parameters and start empty; the caller sets
// their text. Their parent is the form, which deletes them, so callers must not. The closing
// stretch keeps the captions to the left.
void AddMemberHead(QWidget* form, QBoxLayout* lay, QLabel*& cardcode, QLabel*& khmc) {
  auto* head = new QHBoxLayout;
  cardcode = new QLabel(form);
  cardcode->setObjectName("L_cardcode");
  khmc = new QLabel(form);
  khmc->setObjectName("L_khmc");
  head->addWidget(new QLabel("会员卡号:", form));
  head->addWidget(cardcode);
  head->addWidget(new QLabel("车牌号码:", form));
  head->addWidget(khmc);
  head->addStretch();
  lay->addLayout(head);
}

// A caller that handles no cards passes a null dk and gets no reader button. The save and close
// pointers are written without a test and must be valid. Clicks are not connected here; each form
// does that after the call.
void AddSaveBar(vcl::Form* form, QVBoxLayout* lay, const QString& saveText, QPushButton** dk, QPushButton** save,
                QPushButton** close) {
  auto* buttons = new QHBoxLayout;
  // The button is created but hidden. In both windows of this file the registered card handler
  // runs the same Btn_dkClick() that the button is connected to, so reading works without it being
  // seen.
  if (dk) {
    *dk = vcl::NewButton(form, "Btn_dk", "读卡程序", buttons);
    (*dk)->hide();
  }
  buttons->addStretch();
  *save = form->AddBarButton(buttons, "Btn_save", saveText);
  *close = form->AddBarButton(buttons, "Btn_close", "关闭[Esc]");
  lay->addLayout(buttons);
  // This has to follow the creation of the button, since *save holds no usable pointer before
  // that.
  form->SetMainAction(*save);
}

// ShowModal() blocks until the dialog closes, so the tag must be set first. Both callers pass the
// same name under which they registered their card handler, and the two strings have to stay equal
// when either is changed.
void WaitForCard(QWidget* owner, const QString& tag) {
  CardWaitDialog dlg(owner);
  dlg.CallerTag = tag;
  dlg.ShowModal();
}

// ------------------------------------------------------------------ entry

MemberEntryForm::MemberEntryForm(QWidget* parent) : vcl::Form(parent) {
  // The object names in this constructor are more than labels: FillFrom() uses several of them as
  // column names, Save() looks up the refused field by name, and other windows find forms by
  // theirs. Renaming one means checking those places too.
  setObjectName("Form_hygl_khda_add");
  setWindowTitle("会员档案[新增]");
  auto* lay = new QVBoxLayout(this);
  L_info = new QLabel(this);
  L_info->setObjectName("L_info");
  lay->addWidget(L_info);
  lay->addWidget(new QLabel("[磁条卡直接在会员卡号位置刷卡,IC卡手工输入卡号后,点击IC卡发卡]", this));
  auto* g = new QGridLayout;
  int n = 0;
  // Places caption and input as a pair, two pairs to a grid row. With n = 0 they land in row 0,
  // columns 0 and 1; n = 1 gives columns 2 and 3; n = 5 gives row 2, columns 2 and 3. The order of
  // the calls therefore decides the layout.
  auto put = [&](QWidget* label, QWidget* w) {
    g->addWidget(label, n / 2, (n % 2) * 2);
    g->addWidget(w, n / 2, (n % 2) * 2 + 1);
    ++n;
  };
  auto edit = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    put(new QLabel(label, this), e);
    return e;
  };
  // The lists are editable, so a stored value that is missing from the items can still be shown by
  // setCurrentText(), and typed text reaches Values() through currentText().
  auto combo = [&](const char* name, const QString& label, const QStringList& items) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(true);
    c->addItems(items);
    put(new QLabel(label, this), c);
    return c;
  };
  L_kh = new QLabel("会员卡号:", this);
  L_kh->setObjectName("L_kh");
  kh = new QLineEdit(this);
  kh->setObjectName("kh");
  put(L_kh, kh);
  auto* cardRow = new QWidget(this);
  auto* cardLay = new QHBoxLayout(cardRow);
  cardLay->setContentsMargins(0, 0, 0, 0);
  Btn_read = vcl::NewButton(this, "Btn_read", "IC卡发卡", cardLay);
  // The serial box sits in the same cell as the button that starts the reading. It is created
  // apart from the edit helper because it needs the locked, masked settings.
  card_kh = SerialBox(this);
  cardLay->addWidget(card_kh);
  put(new QLabel(this), cardRow);
  khdm = edit("khdm", "会员编号:");
  khlb = combo("khlb", "会员类别:", {});
  rq = new QDateEdit(QDate::currentDate(), this);
  rq->setObjectName("rq");
  rq->setDisplayFormat("yyyy-MM-dd");
  put(new QLabel("办卡日期:", this), rq);
  xb = combo("xb", "会员性别:", {"女", "男", ""});
  // Adding items to an empty combo selects the first one. Going back to -1 leaves the text blank,
  // so a sex is not recorded unless somebody picks it.
  xb->setCurrentIndex(-1);
  khmc = new QLineEdit(this);
  khmc->setObjectName("khmc");
  // The plate is meant to come from the vehicle windows behind the two buttons next to it. The
  // lock is lifted further down when neither of them is registered.
  khmc->setReadOnly(true);
  auto* plateRow = new QWidget(this);
  auto* plateLay = new QHBoxLayout(plateRow);
  plateLay->setContentsMargins(0, 0, 0, 0);
  plateLay->addWidget(khmc);
  khmc_cx = vcl::NewButton(this, "khmc_cx", "…", plateLay);
  khmc_cx->setToolTip("查找客户(↑)");
  cphm_new = vcl::NewButton(this, "cphm_new", "+", plateLay);
  cphm_new->setToolTip("新增:Ctrl+A或↓");
  put(new QLabel("车牌号码:", this), plateRow);
  khmc_jm = edit("khmc_jm", "简码:");
  lxr = edit("lxr", "联系人:");
  khlb_xs = combo("khlb_xs", "会员价等级:", {"A", "B", "C", "D"});
  khlb_xs->setToolTip("(对应销售价A.B.C.D)");
  lxdh = edit("lxdh", "联系电话:");
  lxdh->setToolTip("(11位数字,发短信号码)");
  lxdh->setValidator(DigitsAndPoint(this));
  lxdz = edit("lxdz", "联系地址:");
  sr = MakeDatePick(this, "sr");
  put(new QLabel("生日:", this), DatePickBox(this, sr));
  yxrq = MakeDatePick(this, "yxrq");
  put(new QLabel("使用有效日期:", this), DatePickBox(this, yxrq));
  dzyx = edit("dzyx", "电子邮箱:");
  khly = combo("khly", "会员来源:", {"朋友", "报纸", "网络", "广告"});
  khly->setCurrentIndex(-1);
  qq = edit("qq", "QQ:");
  ywy = combo("ywy", "经手人:", {});
  qcjf = edit("qcjf", "期初积分:");
  SetAmount(qcjf, Decimal());
  mm = new vcl::PasswordEdit(this);
  mm->setObjectName("mm");
  put(new QLabel("密码:", this), mm);
  mm2 = new vcl::PasswordEdit(this);
  mm2->setObjectName("mm2");
  mm2->setValidator(DigitsAndPoint(this));
  put(new QLabel("重复密码:", this), mm2);
  lay->addLayout(g);
  gswz = new QPlainTextEdit(this);
  gswz->setObjectName("gswz");
  gswz->setMaximumHeight(60);
  lay->addWidget(new QLabel("备注:", this));
  lay->addWidget(gswz);
  bz = new QLineEdit(this);  // the card history, kept with the row
  bz->setObjectName("bz");
  // The box is not shown but still carries data: FillFrom() loads the stored text into it and
  // Values() hands it back, so editing a member does not lose it.
  bz->hide();
  R_1 = new QRadioButton("会员", this);
  R_1->setObjectName("R_1");
  // The pair is hidden, yet it holds the member or non-member state that Values(), Prepare() and
  // the focus rules read. Checking R_1 here happens before its toggled signal is connected, so
  // SetMember() has to be called separately later.
  R_1->setChecked(true);
  R_1->hide();
  R_2 = new QRadioButton("非会员", this);
  R_2->setObjectName("R_2");
  R_2->hide();
  lb_info = new QLabel(this);
  lb_info->setObjectName("lb_info");
  lay->addWidget(lb_info);
  AddSaveBar(this, lay, "保存[F1]", &Btn_dk, &Btn_save, &Btn_close);

  connect(Btn_save, &QPushButton::clicked, this, &MemberEntryForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_read, &QPushButton::clicked, this, &MemberEntryForm::ReadCard);
  connect(Btn_dk, &QPushButton::clicked, this, &MemberEntryForm::Btn_dkClick);
  // R_2 needs no connection of its own. The two buttons share a parent and exclude each other, so
  // checking R_2 unchecks R_1 and arrives here with on = false.
  connect(R_1, &QRadioButton::toggled, this, [this](bool on) { SetMember(on); });
  // textChanged also fires for setText() and clear(), so each change of the plate by code
  // overwrites the initials. Code that wants other initials must set khmc_jm after khmc.
  connect(khmc, &QLineEdit::textChanged, this, [this](const QString& t) { khmc_jm->setText(GetPinyinInitials(t)); });
  // textEdited reports typing by the user and stays silent for setText(). That is why putting the
  // masks into the boxes does not count as a new password. The casts give the list one common
  // pointer type.
  for (QLineEdit* p : {static_cast<QLineEdit*>(mm), static_cast<QLineEdit*>(mm2)})
    connect(p, &QLineEdit::textEdited, this, [this] { passwordTyped_ = true; });
  connect(khmc_cx, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_clda_search", .callerTag = "HYGL_KHDA_1", .owner = this}); });
  connect(cphm_new, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_wx_clda_add", .callerTag = "HYGL_KHDA_1", .extra = {{"khmc", khmc->text()}},
              .owner = this});
  });
  DisableUntilBuilt(khmc_cx, "TForm_clda_search");
  DisableUntilBuilt(cphm_new, "TForm_wx_clda_add");
  // Until the vehicle files can fill the plate, it is typed.
  if (!HasForm("TForm_clda_search") && !HasForm("TForm_wx_clda_add")) khmc->setReadOnly(false);
  // The handler captures this, so the registration is held in card_ and lives no longer than the
  // form. Its name is the tag ReadCard() gives to the waiting dialog.
  card_ = std::make_unique<CardHandlerRegistration>("Form_hygl_khda_add", [this] { Btn_dkClick(); });
  // Started at the end, after the inputs exist and have their first values. reject() asks it
  // whether there is unsaved typing, and Save() resets it once the data is written.
  typing_ = new vcl::TypingWatch(this);
}

// Defined here rather than in the class because deleting through the unique_ptr in card_ needs the
// complete CardHandlerRegistration type.
MemberEntryForm::~MemberEntryForm() = default;

// Closing by the button arrives here as well as leaving by key. With unsaved typing the question
// gets Save() as its way to store the data, and a false answer keeps the window open with its
// inputs.
void MemberEntryForm::reject() {
  if (typing_->Dirty() && !vcl::AskLeaveUnsaved(this, [this] { return Save(); })) return;
  // When the question led to a successful Save() of an existing member, accept() has already
  // hidden the dialog. Rejecting it again would turn the accepted result into a cancelled one.
  if (isVisible()) vcl::Form::reject();
}

// Adds the keyboard ways to the plate buttons; all other keys go on to the base form. The keys
// handled here report true even when the button is disabled, so they do nothing else in that case.
bool MemberEntryForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  // Inside a text input Ctrl+A keeps its usual meaning of selecting everything, so the shortcut
  // for a new vehicle works just where the focus is on something that does not edit text.
  if (e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier) && !vcl::EditsText(receiver)) {
    vcl::ClickIfEnabled(cphm_new);
    return true;
  }
  if (receiver == khmc && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
    vcl::ClickIfEnabled(e->key() == Qt::Key_Up ? khmc_cx : cphm_new);
    return true;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// A non-member has no card number, so switching the state off also empties the box. The text is
// gone after that: switching back on enables an empty box and does not restore the former number.
void MemberEntryForm::SetMember(bool member) {
  QPalette p = L_kh->palette();
  p.setColor(QPalette::WindowText, member ? Qt::red : Qt::black);
  L_kh->setPalette(p);
  if (!member) kh->clear();
  kh->setEnabled(member);
}

// Expects the query to stand on the row to be edited, and must run before Prepare(), which depends
// on the EditId, OldCardNo and stored properties set here.
void MemberEntryForm::FillFrom(const vcl::Query& row) {
  EditId = row.FieldByName("GuestId").AsString().toLongLong();
  OldCardNo = row.FieldByName("kh").AsString();
  // QDateEdit ignores an invalid date, so a row without a readable car_rq leaves the date from the
  // constructor, today, in the box.
  rq->setDate(QDate::fromString(row.FieldByName("car_rq").AsString(), "yyyy-MM-dd"));
  kh->setText(OldCardNo);
  // Each object name doubles as the column name. khmc stands before khmc_jm on purpose: setting
  // the plate recalculates the initials, and the stored ones must then replace that result.
  for (QLineEdit* e : {khdm, khmc, khmc_jm, lxdh, lxr, lxdz, qq, dzyx, bz, card_kh})
    e->setText(row.FieldByName(e->objectName()).AsString());
  khmc_jm->setText(row.FieldByName("khmc_jm").AsString());
  gswz->setPlainText(row.FieldByName("gswz").AsString());
  SetAmount(qcjf, Decimal::FromField(row.FieldByName("qcjf")));
  xb->setCurrentText(row.FieldByName("xb").AsString());
  khly->setCurrentText(row.FieldByName("khly").AsString());
  khlb_xs->setCurrentText(row.FieldByName("khlb_xs").AsString());
  // An empty or unreadable date, such as "2024-02-30", shows as an unticked box on today's date.
  // Values() turns an unticked box into an empty string, so the date shown there is not saved.
  for (auto [pick, column] : {std::pair{&sr, "sr"}, std::pair{&yxrq, "yxrq"}}) {
    const QDate d = QDate::fromString(row.FieldByName(column).AsString(), "yyyy-MM-dd");
    pick->tick->setChecked(d.isValid());
    pick->date->setDate(d.isValid() ? d : QDate::currentDate());
  }
  // The stored password stands behind masked boxes until it is typed over.
  mm->setText(kStoredPasswordMask);
  mm2->setText(kStoredPasswordMask);
  // Cleared once the masks are in place. The flag goes along with the entry, so the eight
  // asterisks can be told apart from a password somebody typed.
  passwordTyped_ = false;
  const bool member = vcl::IsTicked(row.FieldByName("khbs").AsString());
  (member ? R_1 : R_2)->setChecked(true);
  // Called directly because checking a button that is already checked emits no signal: for a
  // member, R_1 was on from the start. For a non-member this empties kh, while OldCardNo still
  // holds what was loaded.
  SetMember(member);
  // The stored category and handler stay choosable even when the lists lack them.
  setProperty("storedKhlb", row.FieldByName("khlb").AsString());
  setProperty("storedYwy", row.FieldByName("ywy").AsString());
}

// The last step before the window is shown, for new and existing members alike. EditId decides
// which: 0 means a new entry that gets default values, anything else a row that FillFrom() has
// loaded.
void MemberEntryForm::Prepare() {
  if (EditId == 0) {
    SetMember(R_1->isChecked());
    rq->setDate(QDate::currentDate());
    sr.date->setDate(QDate::currentDate());
    sr.tick->setChecked(false);
    // The date is offered a year ahead but left unticked. It becomes part of the entry when the
    // user ticks the box; until then no expiry date is passed on.
    yxrq.date->setDate(QDate::currentDate().addYears(1));
    yxrq.tick->setChecked(false);
  }
  FillHandlerCombo(Data().Conn, ywy);
  FillDictComboByCode(khlb, "外销客户类别", "0");
  khlb->setCurrentIndex(-1);
  if (EditId != 0) {
    // Appended at the end and selected by the last index, without searching the list. This has to
    // come after the fill, because the list is built anew there.
    khlb->addItem(property("storedKhlb").toString());
    khlb->setCurrentIndex(khlb->count() - 1);
    ywy->addItem(property("storedYwy").toString());
    ywy->setCurrentIndex(ywy->count() - 1);
    // The check uses the number the row was loaded with. Once there is business on it, the card
    // number and the member state are locked together, as changing the state would empty the
    // number.
    if (CardNoHasBusiness(Data().Conn, OldCardNo)) {
      for (QWidget* w : {static_cast<QWidget*>(R_1), static_cast<QWidget*>(R_2), static_cast<QWidget*>(kh)})
        w->setEnabled(false);
      L_info->setText("(本会员档案已发生业务，不能修改卡号)");
      // kh is disabled now and cannot take the focus, so the cursor goes to the member number and
      // the usual choice below is skipped.
      khdm->setFocus();
      return;
    }
  }
  (R_1->isChecked() ? kh : khdm)->setFocus();
}

// Takes one snapshot of all inputs, so checking and saving work on the same values. Card number
// and plate are trimmed, the other texts go as typed. loadedKh travels next to kh so that a
// changed number can be recognised.
MemberEntry MemberEntryForm::Values() const {
  MemberEntry e;
  e.editId = EditId;
  e.loadedKh = OldCardNo;
  e.member = R_1->isChecked();
  e.kh = kh->text().trimmed();
  e.cardSerial = card_kh->text();
  e.khdm = khdm->text();
  e.khlb = khlb->currentText();
  e.khlbXs = khlb_xs->currentText();
  e.khmc = khmc->text().trimmed();
  e.xb = xb->currentText();
  e.lxr = lxr->text();
  e.lxdh = lxdh->text();
  e.lxdz = lxdz->text();
  // An unticked date becomes an empty string, although the date box beside it still displays a
  // day.
  e.sr = sr.Checked() ? sr.Text() : QString();
  e.yxrq = yxrq.Checked() ? yxrq.Text() : QString();
  e.carRq = rq->date().toString("yyyy-MM-dd");
  e.khly = khly->currentText();
  e.qq = qq->text();
  e.dzyx = dzyx->text();
  e.ywy = ywy->currentText();
  e.gswz = gswz->toPlainText();
  e.bz = bz->text();
  e.qcjf = AmountOf(qcjf);
  e.passwordTyped = passwordTyped_;
  e.password = mm->text();
  e.password2 = mm2->text();
  return e;
}

// Runs from the button and from the question in reject(). The order is number format, entry rules,
// duplicate plate, write; each failed step returns false with the inputs kept. True means the data
// is stored.
bool MemberEntryForm::Save() {
  // A blank box counts as 0 and passes, "12.5" passes, "12a" is refused. This comes before
  // Values(), which reads the box as an amount.
  if (!Decimal::Parse(qcjf->text().trimmed().isEmpty() ? "0" : qcjf->text().trimmed())) {
    vcl::ShowInfo("【期初积分】必须是数字！", this);
    qcjf->setFocus();
    return false;
  }
  const MemberEntry e = Values();
  vcl::Connection& conn = Data().Conn;
  // An empty message means the entry is accepted. Otherwise field names the input at fault by its
  // object name, which is how the cursor finds its way there below.
  const EntryRefusal r = CheckMemberEntry(conn, e);
  if (!r.message.isEmpty()) {
    if (r.field == "mm2") {
      vcl::MsgBox(r.message, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
      // The repeated password is masked, so the user could not see what to correct; the box is
      // emptied for typing it again.
      mm2->clear();
    } else {
      vcl::ShowInfo(r.message, this);
    }
    // A refused field may be locked, for instance kh after business on the card. The focus then
    // stays where it is.
    if (QWidget* w = findChild<QWidget*>(r.field); w && w->isEnabled()) w->setFocus();
    return false;
  }
  // A plate in use is a question, not a refusal. The box appears just when the lookup finds one,
  // and any answer other than Yes returns to the plate with nothing written.
  if (PlateTakenByOther(conn, e.khmc, e.editId) &&
      vcl::MsgBox("此【车牌号码】己存在，是否要继续新增吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Information, this) !=
          vcl::MsgResult::Yes) {
    khmc->setFocus();
    return false;
  }
  // The values to be written are already in e; this makes the box show the zero that a blank
  // stands for.
  if (qcjf->text().trimmed().isEmpty()) SetAmount(qcjf, Decimal());
  QString refusal;
  try {
    // Two kinds of failure are kept apart: a result of 0 brings its reason in refusal, while an
    // exception reports its own text. Both leave the window open and the inputs untouched.
    if (SaveMember(conn, e, &refusal) == 0) {
      vcl::ShowInfo(refusal, this);
      return false;
    }
  } catch (const std::exception& ex) {
    // Nothing was written: the inputs stay for another try.
    vcl::ShowInfo(QString("保存失败，没有写入任何数据：%1").arg(QString::fromUtf8(ex.what())), this);
    return false;
  }
  ClearAfterSave();
  // The emptied inputs are the new starting point. Without the reset, closing the window after a
  // successful save would still ask about unsaved typing.
  typing_->Reset();
  // The caller decides who hears of the new row. The picker is refreshed when it opened this
  // window, the main window gets a success message, and in all other cases an open member file
  // reloads its list.
  if (CallerTag == "Form_khgl_khda_search") {
    if (QWidget* picker = FindForm("Form_khgl_khda_search")) RunHandler(picker, "car_fresh");
  } else if (CallerTag == "Form_windows") {
    vcl::MsgBox("    会员办卡成功    ", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
  } else if (QWidget* file = FindForm("Form_hygl_khda")) {
    RunHandler(file, "car_fresh");
  }
  // An edited member is finished, so the window closes. A new entry keeps it open and empty for
  // the next one, starting at the card number or, for a non-member, at the member number.
  if (EditId != 0) {
    accept();
  } else {
    (R_1->isChecked() ? kh : khdm)->setFocus();
  }
  return true;
}

void MemberEntryForm::ClearAfterSave() {
  // Clearing khmc recalculates khmc_jm through its signal; khmc_jm comes later in the list and
  // ends up empty as well. The member or non-member choice is not touched and carries over to the
  // next entry.
  for (QLineEdit* e : {kh, card_kh, khdm, khmc, khmc_jm, lxr, lxdh, lxdz, dzyx, qq, bz}) e->clear();
  mm->clear();
  mm2->clear();
  // The boxes are empty now and no mask stands in them, so whatever they hold from here on is to
  // be taken as typed.
  passwordTyped_ = true;
  SetAmount(qcjf, Decimal());
  for (QComboBox* c : {khlb, xb, khlb_xs, khly, ywy}) c->setCurrentIndex(-1);
  gswz->clear();
  rq->setDate(QDate::currentDate());
  for (DatePick* d : {&sr, &yxrq}) {
    d->date->setDate(QDate::currentDate());
    d->tick->setChecked(false);
  }
}

// Blocks until the waiting dialog closes. The serial does not come back as a result: the card
// handler writes it into card_kh while the dialog is open.
void MemberEntryForm::ReadCard() { WaitForCard(this, "Form_hygl_khda_add"); }

void MemberEntryForm::Btn_dkClick() { ReadSerialInto(card_kh, lb_info); }

// ------------------------------------------------------------------ card replacement

CardReplaceForm::CardReplaceForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_hygl_khda_hk");
  setWindowTitle("换卡");
  auto* lay = new QVBoxLayout(this);
  L_info = new QLabel(this);
  L_info->setObjectName("L_info");
  lay->addWidget(L_info);
  auto* g = new QGridLayout;
  ykh = new QLineEdit(this);
  ykh->setObjectName("ykh");
  // The old number is for display and for passing to the replacement; the caller puts it in, and
  // editing it would make it differ from the member's row.
  ykh->setReadOnly(true);
  kh = new QLineEdit(this);
  kh->setObjectName("kh");
  g->addWidget(new QLabel("原会员卡号:", this), 0, 0);
  g->addWidget(ykh, 0, 1);
  g->addWidget(new QLabel("新会员卡号:", this), 1, 0);
  g->addWidget(kh, 1, 1);
  auto* cardRow = new QHBoxLayout;
  Btn_read = vcl::NewButton(this, "Btn_read", "IC卡发卡", cardRow);
  card_kh = SerialBox(this);
  cardRow->addWidget(card_kh);
  g->addLayout(cardRow, 2, 1);
  lay->addLayout(g);
  lb_info = new QLabel(this);
  lb_info->setObjectName("lb_info");
  lay->addWidget(lb_info);
  AddSaveBar(this, lay, "保存[F1]", &Btn_dk, &Btn_save, &Btn_close);
  connect(Btn_save, &QPushButton::clicked, this, &CardReplaceForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_read, &QPushButton::clicked, this, &CardReplaceForm::ReadCard);
  connect(Btn_dk, &QPushButton::clicked, this, &CardReplaceForm::Btn_dkClick);
  card_ = std::make_unique<CardHandlerRegistration>("Form_hygl_khda_hk", [this] { Btn_dkClick(); });
  kh->setFocus();
}

CardReplaceForm::~CardReplaceForm() = default;

// Like the entry window, it stays open with its inputs after any failure and closes just after
// success. card_kh is passed on as it is, and is empty when no card was read.
bool CardReplaceForm::Save() {
  const QString newKh = kh->text().trimmed();
  if (newKh.isEmpty()) {
    vcl::ShowInfo("新会员卡号不能为空！", this);
    kh->setFocus();
    return false;
  }
  QString refusal;
  try {
    // An empty string means success and a filled one is the refusal to show. Exceptions are
    // handled separately, as their text needs the introduction saying that nothing was written.
    refusal = ReplaceMemberCard(Data().Conn, EditId, ykh->text(), newKh, card_kh->text());
  } catch (const std::exception& ex) {
    vcl::ShowInfo(QString("换卡失败，没有写入任何数据：%1").arg(QString::fromUtf8(ex.what())), this);
    return false;
  }
  if (!refusal.isEmpty()) {
    vcl::ShowInfo(refusal, this);
    // The refusal carries no field name, so its opening words decide whether the new number is at
    // fault. Changing that wording elsewhere would lose the jump to the input.
    if (refusal.startsWith("新会员卡号")) kh->setFocus();
    return false;
  }
  Remark += " 换卡原卡号：" + ykh->text();
  vcl::MsgBox("    换卡成功    ", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
  // An open member file reloads while this dialog is still up, so the new number is in its list
  // when the user gets back to it.
  if (QWidget* file = FindForm("Form_hygl_khda")) RunHandler(file, "car_fresh");
  accept();
  return true;
}

void CardReplaceForm::ReadCard() { WaitForCard(this, "Form_hygl_khda_hk"); }

void CardReplaceForm::Btn_dkClick() { ReadSerialInto(card_kh, lb_info); }

}  // namespace dealer::khgl
