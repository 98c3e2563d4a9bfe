// The parts master edit (one stock row, by edit mode) and the receiving line editor.
#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/rk/stock_forms.h"
#include "dealer/session.h"

namespace dealer::rk {

namespace {

// FormShow gives this base colour to the boxes the edit mode keeps shut.
const QColor kDisabledColour(0xE4, 0xE4, 0xE4);

// Values writes the ticks as these words and Fill reads the same fields back through
// vcl::IsTicked, so both spellings must stay ones it recognises.
QString Flag(bool on) { return on ? "True" : "False"; }

// A stock limit as typed: whole numbers without decimals.
QString LimitText(Decimal d) {
  // The loop stops as soon as the point is gone, so only decimals are cut: 12.5000 becomes 12.5,
  // and 100.0000 shrinks to "100." and then 100, whose own zeros stay.
  QString t = d.ToString(4);
  while (t.contains('.') && (t.endsWith('0') || t.endsWith('.'))) t.chop(1);
  return t;
}

}  // namespace

// Builds the boxes both editors share. The model short codes, the three ticks and zdzl are created
// only for the master edit, so code in this class may touch them only when master_ is set.
PartDataForm::PartDataForm(bool master, QWidget* parent) : vcl::Form(parent), master_(master) {
  setWindowTitle("配件资料[修改]");
  auto* lay = new QVBoxLayout(this);
  auto* note = new QLabel(this);
  note->setObjectName("L_note");
  note->setText(master ? "[注] 修改配件的资料，将会修改相应配件属性、入库单和出库单中对应配件的资料"
                       : "[注] 1、更改入库仓库，请删除配件重新录入\n"
                         "2、录入的配件不能在此修改配件属性资料，若要修改请到[配件属性、档案]或[库存修改]中进行修改");
  note->setStyleSheet("color: red");
  lay->addWidget(note);
  auto* body = new QHBoxLayout;
  auto* g = new QGridLayout;
  vcl::LabelledGrid cells(g, this, 3);
  // The object name is more than a label: TForm_rk_rkd_edit::FormShow opens boxes by it and the
  // name picker writes to "pjmc". The event filter is what brings key presses to eventFilter
  // below.
  auto edit = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    cells.Add(label, e);
    e->installEventFilter(this);
    return e;
  };
  // The category is kept as a property so that the loop at the end of the constructor can fill
  // each list from the dictionary of its own box.
  auto list = [&](const char* name, const QString& label, const char* category) {
    auto* b = new QComboBox(this);
    b->setObjectName(name);
    b->setEditable(true);
    b->setProperty("category", QString::fromUtf8(category));
    cells.Add(label, b);
    b->installEventFilter(this);
    return b;
  };
  pjbm = edit("pjbm", "配件编码:");
  pjmc = edit("pjmc", "配件名称:");
  pjmc_jm = edit("pjmc_jm", "拼音简码:");
  pjmc_wbjm = edit("pjmc_wbjm", "五笔简码:");
  ycbm = edit("ycbm", "原厂编码:");
  hhm = edit("hhm", "互 换 码:");
  pjfl = list("pjfl", "配件分类:", "配件分类");
  cx = list("cx", "车型:", "车型");
  if (master) cx_jm = edit("cx_jm", "车型简码:");
  tycx = list("tycx", "通用车型:", "通用车型");
  if (master) tycx_jm = edit("tycx_jm", "通用车型简码:");
  cd = list("cd", "产地:", "产地");
  dw = list("dw", "单位:", "单位");
  ck = list("ck", "仓库:", "仓库");
  hw = list("hw", "货位:", "货位");
  rksl = edit("rksl", "入库数量:");
  jhdj = edit("jhdj", "进货单价:");
  ycdj = edit("ycdj", "原厂单价:");
  lsdj = edit("lsdj", "销售单价:");
  pfdj = edit("pfdj", "批发单价:");
  dbdj = edit("dbdj", "调拨单价:");
  wbdj = edit("wbdj", "外币单价:");
  lsdj1 = edit("lsdj1", "销售价A:");
  lsdj2 = edit("lsdj2", "销售价B:");
  lsdj3 = edit("lsdj3", "销售价C:");
  lsdj4 = edit("lsdj4", "销售价D:");
  kcsx = edit("kcsx", "库存:上限");
  kcxx = edit("kcxx", "下限:");
  bz = edit("bz", "备注:");
  FilterKeys(kcsx, KeyRule::Digits);
  FilterKeys(kcxx, KeyRule::Digits);
  if (master) {
    C_bjkc = new QCheckBox("不计库存", this);
    C_bjkc->setObjectName("C_bjkc");
    C_bdz = new QCheckBox("不参与打折", this);
    C_bdz->setObjectName("C_bdz");
    C_zdzl = new QCheckBox("最低折率", this);
    C_zdzl->setObjectName("C_zdzl");
    zdzl = new QLineEdit(this);
    zdzl->setObjectName("zdzl");
    zdzl->setEnabled(false);
    const int row = cells.NextRow();
    g->addWidget(C_bjkc, row, 0);
    g->addWidget(C_bdz, row, 1);
    g->addWidget(C_zdzl, row, 2);
    g->addWidget(zdzl, row, 3);
    g->addWidget(new QLabel("(如9折:0.9)", this), row, 4);
    // A toggle in either direction puts "0" in the rate box. Fill therefore has to set the tick
    // first and the stored rate after it; the other way round a stored 0.9 would be lost.
    connect(C_zdzl, &QCheckBox::toggled, this, [this](bool on) {
      zdzl->setEnabled(on);
      zdzl->setText("0");
    });
  }
  body->addLayout(g);
  auto* pic = new QVBoxLayout;
  pic->addWidget(new QLabel("配件图片", this));
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(200, 150);
  Image1->setFrameShape(QFrame::Box);
  pic->addWidget(Image1);
  auto* picBar = new QHBoxLayout;
  Btn_add = vcl::NewButton(this, "Btn_add", "上传图片", picBar);
  Btn_del = vcl::NewButton(this, "Btn_del", "删除图片", picBar);
  // Stays hidden until the derived form has looked at isbmp of its row.
  Btn_del->hide();
  pic->addLayout(picBar);
  pic->addStretch();
  body->addLayout(pic);
  lay->addLayout(body);
  auto* bar = new QHBoxLayout;
  Btn_edit = AddBarButton(bar, "Btn_edit", "修改配件[F1]", Qt::Key_F1);
  Btn_close = AddBarButton(bar, "Btn_close", "关闭[Esc]");
  bar->addStretch();
  lay->addLayout(bar);
  // Btn_edit and Btn_del are left unconnected here because each derived form saves to and deletes
  // from its own table.
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_add, &QPushButton::clicked, this, &PartDataForm::Btn_addClick);

  // Short codes follow the name (both forms) and, in the master edit, the models; the
  // master edit also derives the other prices from a typed cost.
  connect(pjmc, &QLineEdit::textChanged, this, [this](const QString& t) {
    // textChanged also fires for text set by code. The flag spares the code lookups while Fill
    // loads a row that brings its own short codes. At other times a new name replaces both codes,
    // even ones typed by hand.
    if (filling_) return;
    pjmc_jm->setText(GetPinyinInitials(t));
    pjmc_wbjm->setText(GetWubiCode(Data().Conn, t));
  });
  if (master) {
    connect(cx, &QComboBox::editTextChanged, this, [this](const QString& t) {
      if (!filling_) cx_jm->setText(GetPinyinInitials(t));
    });
    connect(tycx, &QComboBox::editTextChanged, this, [this](const QString& t) {
      if (!filling_) tycx_jm->setText(GetPinyinInitials(t));
    });
    // textEdited fires for typing only, so prices loaded by Fill are not recomputed, and the
    // SetAmount calls below do not start this again.
    connect(jhdj, &QLineEdit::textEdited, this, [this](const QString& t) {
      const auto cost = Decimal::Parse(t);
      // An empty or half-typed cost that does not parse leaves the other prices as they are.
      if (t.isEmpty() || !cost) return;
      // The record carries nothing but the cost, so the results depend on it and the parameters
      // alone. Prices already in the nine other boxes are overwritten on each valid keystroke.
      PartRecord r;
      r.jhdj = *cost;
      r = DerivePrices(r, Params());
      const std::pair<QLineEdit*, Decimal> derived[] = {{ycdj, r.ycdj},   {lsdj, r.lsdj},   {pfdj, r.pfdj},
                                                        {dbdj, r.dbdj},   {wbdj, r.wbdj},   {lsdj1, r.lsdj1},
                                                        {lsdj2, r.lsdj2}, {lsdj3, r.lsdj3}, {lsdj4, r.lsdj4}};
      for (auto [box, value] : derived) SetAmount(box, value);
    });
  }
  // A combo box selects its first item when an empty list is filled. Setting the index to -1 and
  // putting the text back keeps the first dictionary entry from posing as the part's value.
  for (QComboBox* b : {pjfl, cx, tycx, cd, dw, hw, ck}) {
    const QString typed = b->currentText();
    FillDictComboByName(b, b->property("category").toString(), "0");
    b->setCurrentIndex(-1);
    b->setEditText(typed);
  }
}

bool PartDataForm::eventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(ev);
    const QString t = k->text();
    const bool guarded = obj == pjbm || obj == pjmc || obj == cx || obj == tycx;
    // Only the code, the name and the two model boxes refuse these characters. The key is
    // swallowed and the ones already in the box go too: with AB[1 in the box, typing a quote
    // leaves AB1.
    if (guarded && (t == "'" || t == "[" || t == "]")) {
      vcl::MsgBox("非法字符，不能输入！", vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
      auto strip = [](QString s) { return s.remove('[').remove(']').remove('\''); };
      if (auto* e = qobject_cast<QLineEdit*>(obj)) e->setText(strip(e->text()));
      if (auto* b = qobject_cast<QComboBox*>(obj)) b->setEditText(strip(b->currentText()));
      return true;
    }
    // Enter in an empty name box opens the part-name picker.
    if (obj == pjmc && pjmc->text().isEmpty() && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
        pjmc->isEnabled()) {
      // The caller tag picks the row of kTargets in picker.cpp, which names the form that receives
      // the chosen name. A name box that already has text lets Enter pass on to the base class.
      OpenForm({.formClass = "TForm_pjmc_search", .callerTag = master_ ? "RK_EDIT" : "RK_EDIT_RK", .owner = this});
      return true;
    }
  }
  return vcl::Form::eventFilter(obj, ev);
}

// Loads a row into the boxes with filling_ set throughout, so that the change handlers stay quiet.
// The flag must be cleared at the end, or later typing would no longer update the short codes.
void PartDataForm::Fill(const StockEditValues& v) {
  filling_ = true;
  // The quantity as loaded is kept apart from the box. Values returns it untouched beside the
  // typed rksl, so the save receives both.
  rkslShown_ = v.rkslShown;
  const PartRecord& p = v.part;
  const std::pair<QLineEdit*, QString> texts[] = {{pjbm, p.pjbm}, {pjmc, p.pjmc}, {pjmc_jm, p.pjmc_jm},
                                                  {pjmc_wbjm, p.pjmc_wbjm}, {ycbm, p.ycbm}, {hhm, p.hhm},
                                                  {bz, p.bz}, {kcsx, LimitText(p.kcsx)}, {kcxx, LimitText(p.kcxx)}};
  for (auto [box, text] : texts) box->setText(text);
  const std::pair<QComboBox*, QString> lists[] = {{pjfl, p.pjfl}, {cx, p.cx}, {tycx, p.tycx}, {cd, p.cd},
                                                  {dw, p.dw},     {ck, v.ck}, {hw, v.hw}};
  for (auto [box, text] : lists) box->setEditText(text);
  const std::pair<QLineEdit*, Decimal> amounts[] = {
      {rksl, v.rksl},   {jhdj, p.jhdj},   {ycdj, p.ycdj},   {lsdj, p.lsdj},   {pfdj, p.pfdj},   {dbdj, p.dbdj},
      {wbdj, p.wbdj},   {lsdj1, p.lsdj1}, {lsdj2, p.lsdj2}, {lsdj3, p.lsdj3}, {lsdj4, p.lsdj4}};
  for (auto [box, value] : amounts) SetAmount(box, value);
  if (master_) {
    // The model codes are worked out from the loaded text, since the handlers that normally do it
    // are held back by filling_.
    cx_jm->setText(GetPinyinInitials(p.cx));
    tycx_jm->setText(GetPinyinInitials(p.tycx));
    C_bjkc->setChecked(vcl::IsTicked(v.sel_kc));
    C_bdz->setChecked(vcl::IsTicked(v.sel_bdz));
    C_zdzl->setChecked(vcl::IsTicked(v.sel_zdzl));
    // Must come after the tick is set, because a change of the tick resets this box to "0".
    zdzl->setText(v.zdzl);
    // toggled is not emitted when the tick already had the loaded state, so the box is enabled or
    // disabled here explicitly.
    zdzl->setEnabled(C_zdzl->isChecked() && C_zdzl->isEnabled());
  }
  filling_ = false;
}

// Reads all shared boxes, including disabled ones, so the save gets a complete record even when
// only one field was open for typing.
StockEditValues PartDataForm::Values() const {
  StockEditValues v;
  PartRecord& p = v.part;
  p.pjbm = pjbm->text(), p.pjmc = pjmc->text(), p.pjmc_jm = pjmc_jm->text(), p.pjmc_wbjm = pjmc_wbjm->text();
  p.ycbm = ycbm->text(), p.hhm = hhm->text(), p.bz = bz->text();
  p.pjfl = pjfl->currentText(), p.cx = cx->currentText(), p.tycx = tycx->currentText(), p.cd = cd->currentText();
  p.dw = dw->currentText();
  // A limit that is empty or does not parse counts as 0.
  p.kcsx = Decimal::Parse(kcsx->text()).value_or(0), p.kcxx = Decimal::Parse(kcxx->text()).value_or(0);
  p.jhdj = AmountOf(jhdj), p.ycdj = AmountOf(ycdj), p.lsdj = AmountOf(lsdj), p.pfdj = AmountOf(pfdj);
  p.dbdj = AmountOf(dbdj), p.wbdj = AmountOf(wbdj), p.lsdj1 = AmountOf(lsdj1), p.lsdj2 = AmountOf(lsdj2);
  p.lsdj3 = AmountOf(lsdj3), p.lsdj4 = AmountOf(lsdj4);
  v.rksl = AmountOf(rksl);
  v.rkslShown = rkslShown_;
  v.ck = ck->currentText(), v.hw = hw->currentText();
  // For the receiving line these four fields keep their defaults, as the form has no such boxes.
  if (master_) {
    v.sel_kc = Flag(C_bjkc->isChecked()), v.sel_bdz = Flag(C_bdz->isChecked());
    v.sel_zdzl = Flag(C_zdzl->isChecked()), v.zdzl = zdzl->text();
  }
  return v;
}

// Only fills the preview and chosen_. The picture reaches the row when Btn_editClick has saved
// successfully; closing the form drops the choice.
void PartDataForm::Btn_addClick() { ChoosePicture(this, Image1, &chosen_); }

// ---------------------------------------------------------------- TForm_rk_rkd_edit

TForm_rk_rkd_edit::TForm_rk_rkd_edit(QWidget* parent) : PartDataForm(true, parent) {
  // kTargets in picker.cpp lists this form name for the tag RK_EDIT, so the two have to change
  // together.
  setObjectName("Form_rk_rkd_edit");
  connect(Btn_edit, &QPushButton::clicked, this, &TForm_rk_rkd_edit::Btn_editClick);
  connect(Btn_del, &QPushButton::clicked, this, &TForm_rk_rkd_edit::Btn_delClick);
}

// Has to run before FormShow, the save and the picture deletion, which all take the row from
// StockId.
void TForm_rk_rkd_edit::car_edit(qlonglong stockId) {
  StockId = QString::number(stockId);
  Fill(LoadStockEditValues(Data().Conn, stockId));
}

// Opens the boxes that belong to EditMode. With "all" nothing is locked; "sl" leaves only rksl
// open, "jg" the cost and the nine other prices. A mode that is not in the map yields an empty
// list and so locks every box.
void TForm_rk_rkd_edit::FormShow() {
  if (EditMode != "all") {
    QMap<QString, QStringList> open = {{"sl", {"rksl"}},
                                       {"jg", {"jhdj", "ycdj", "lsdj", "lsdj1", "lsdj2", "lsdj3", "lsdj4", "pfdj",
                                               "dbdj", "wbdj"}},
                                       {"cx", {"cx"}},
                                       {"cd", {"cd"}},
                                       {"hw", {"hw"}}};
    const QStringList enabled = open.value(EditMode);
    QList<QWidget*> boxes;
    for (QLineEdit* e : findChildren<QLineEdit*>()) boxes << e;
    for (QComboBox* b : findChildren<QComboBox*>()) boxes << b;
    for (QWidget* w : boxes) {
      // findChildren also returns the line edit inside each combo. Its name is not in the list, so
      // without this skip the mode "cx" would open the combo and shut the edit within it.
      if (w->parent() != this && qobject_cast<QComboBox*>(w->parent())) continue;  // a combo's own edit
      const bool on = enabled.contains(w->objectName());
      w->setEnabled(on);
      QPalette pal = w->palette();
      pal.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : kDisabledColour);
      w->setPalette(pal);
    }
  }
  ShowStoredPicture();
}

void TForm_rk_rkd_edit::ShowStoredPicture() {
  const qlonglong id = StockId.toLongLong();
  const QVariant kind = Data().Conn.Scalar("select isbmp from Stock where id = :id", {{"id", id}});
  // A null isbmp still offers deletion; only the value 2 or an invalid result hides the button.
  Btn_del->setVisible(kind.isValid() && (kind.isNull() || kind.toInt() != 2));
  ShowPicture(Image1, LoadPicture(Data().Conn, "Stock", id));
}

// Checks the boxes, saves the row, then stores the picture, refreshes the opener and closes. Each
// failure before the picture step returns early, so a refused edit leaves the stored picture alone
// and the typed values on screen.
void TForm_rk_rkd_edit::Btn_editClick() {
  if (!CheckPartNumberBoxes(this)) return;
  const qlonglong id = StockId.toLongLong();
  // Taken once, so everything logged for this save carries the same operator and time.
  const LogStamp stamp{Login().CurOperName, QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss")};
  EditOutcome out;
  try {
    out = SaveStockEdit(Data().Conn, id, EditModeOf(EditMode), Values(), stamp);
  } catch (const vcl::DbError&) {
    // Nothing was written (the save is one transaction); the form stays for another try.
    vcl::ShowInfo("保存失败,请重试！", this);
    return;
  }
  if (out != EditOutcome::Saved) {
    vcl::MsgBox(EditOutcomeMessage(out), vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
    return;
  }
  if (!chosen_.isEmpty()) StorePicture(Data().Conn, id, chosen_);
  // The callback is optional: an opener that set none is simply not refreshed.
  if (Refresh) Refresh();
  accept();
}

void TForm_rk_rkd_edit::Btn_delClick() {
  const auto reshow = [this] {
    // Forgets a picture chosen but not yet saved; otherwise the next save would store it right
    // after the deletion.
    chosen_.clear();
    ShowStoredPicture();
  };
  if (AskAndDeletePicture(this, "Stock", StockId.toLongLong(), reshow) && Refresh) Refresh();
}

// ---------------------------------------------------------------- TForm_rk_rkd_edit_rk

TForm_rk_rkd_edit_rk::TForm_rk_rkd_edit_rk(QWidget* parent) : PartDataForm(false, parent) {
  setObjectName("Form_rk_rkd_edit_rk");
  Btn_sxxg = vcl::NewButton(this, "Btn_sxxg", "配件属性修改");
  // The parent's layout is the outer vertical one, so this button lands below the bar and not in
  // it. The cast relies on that layout being a box layout.
  static_cast<QBoxLayout*>(Btn_edit->parentWidget()->layout())->addWidget(Btn_sxxg);
  // Only the cost, the quantity and the remark are typed here.
  for (QLineEdit* e : findChildren<QLineEdit*>())
    if (e != jhdj && e != rksl && e != bz && !qobject_cast<QComboBox*>(e->parent())) e->setEnabled(false);
  for (QComboBox* b : findChildren<QComboBox*>()) b->setEnabled(false);
  connect(Btn_edit, &QPushButton::clicked, this, &TForm_rk_rkd_edit_rk::Btn_editClick);
  connect(Btn_del, &QPushButton::clicked, this, &TForm_rk_rkd_edit_rk::Btn_delClick);
  connect(Btn_sxxg, &QPushButton::clicked, this, [this] {
    // Hands over code, name, model and origin as shown, which tell the property editor which part
    // is meant.
    OpenForm({.formClass = "TForm_sjwh_pjsx_add_edit",
              .callerTag = "Form_rk_rkd_edit_rk",
              .extra = {{"OldPjbm", pjbm->text()},
                        {"OldPjmc", pjmc->text()},
                        {"OldCx", cx->currentText()},
                        {"OldCd", cd->currentText()}},
              .owner = this});
  });
  DisableUntilBuilt(Btn_sxxg, "TForm_sjwh_pjsx_add_edit");
}

// Reads the line afresh from StorageList, so the opener must set LineId first. Btn_delClick runs
// it again to show the line after a deletion.
void TForm_rk_rkd_edit_rk::FormShow() {
  const qlonglong id = LineId.toLongLong();
  vcl::Query q(Data().Conn);
  q.SetSQL("select * from StorageList where id = :id").Bind("id", id).Open();
  // If the line is gone the boxes stay as they were, and a later save reports it by returning
  // false.
  if (!q.Eof()) {
    StockEditValues v;
    v.part = ReadPartRecord(q);
    v.rksl = Decimal::FromField(q.FieldByName("rksl"));
    v.ck = q.FieldByName("ck").AsString(), v.hw = q.FieldByName("hw").AsString();
    Fill(v);
    LineState = q.FieldByName("car_bs").AsString();
  }
  const QVariant kind = Data().Conn.Scalar("select isbmp from StorageList where id = :id", {{"id", id}});
  Btn_del->setVisible(kind.isValid() && (kind.isNull() || kind.toInt() != 2));
  ShowPicture(Image1, LoadPicture(Data().Conn, "StorageList", id));
}

void TForm_rk_rkd_edit_rk::Btn_editClick() {
  if (!CheckPartNumberBoxes(this)) return;
  const qlonglong id = LineId.toLongLong();
  // The bill's totals as they come out once the line is changed.
  const auto headAfter = [this] {
    // Refresh goes first so that the bill window rereads its lines before Head reports the totals.
    // With no Head set, the save gets default values.
    if (Refresh) Refresh();
    return Head ? Head() : HeadValues{};
  };
  bool saved = false;
  try {
    // The fpzl argument is read before the save starts, while headAfter is handed over as a
    // function so that the totals can be taken after the line has changed.
    saved = SaveReceivingLine(Data().Conn, id, Values(), BillTypeOf(BillPrefix), StockRules::FromParams(),
                              Head ? Head().fpzl : QString(), headAfter, Actor::Current());
  } catch (const vcl::DbError&) {
    if (Refresh) Refresh();  // the bill window read the lines inside the save that failed
    // The error is passed on to the caller's handler without a message here, and neither accept
    // nor reject has run.
    throw;
  }
  if (!saved) {
    // Deleted, or its bill voided, on another workstation since the window opened.
    vcl::ShowInfo("该配件明细已不存在（可能已在其他工作站删除），本次修改未保存！", this);
    if (Refresh) Refresh();
    // There is no line left to edit, so the form closes as cancelled once the opener has been
    // refreshed.
    reject();
    return;
  }
  // Reached only when the line was saved, so a picture is not written for a line that has
  // vanished.
  if (!chosen_.isEmpty()) StorePicture(Data().Conn, "StorageList", id, chosen_);
  if (Refresh) Refresh();
  accept();
}

void TForm_rk_rkd_edit_rk::Btn_delClick() {
  const auto reshow = [this] {
    chosen_.clear();
    FormShow();
  };
  // The opener is refreshed only if the deletion is reported as done.
  if (AskAndDeletePicture(this, "StorageList", LineId.toLongLong(), reshow) && Refresh) Refresh();
}

}  // namespace dealer::rk
