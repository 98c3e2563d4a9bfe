// The pieces the stock windows share: the number-box key rules and the search panel.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QGroupBox>
#include <QKeyEvent>

#include <QMenu>

#include "dealer/controls.h"
#include "dealer/function_unit.h"
#include "dealer/rk/stock_forms.h"
#include "vcl/menu_keys.h"

namespace dealer::rk {

namespace {

class KeyFilter : public QObject {
 public:
  KeyFilter(QLineEdit* box, KeyRule rule) : QObject(box), rule_(rule) {}

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(ev);
    const QString t = k->text();
    if (t.isEmpty() || !t[0].isPrint()) return false;  // navigation, Backspace, short-cuts
    if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') return false;
    if (rule_ == KeyRule::Ratio && (t == "." || t == "-") &&
        !static_cast<QLineEdit*>(obj)->text().contains('.'))
      return false;
    return true;  // dropped
  }

 private:
  KeyRule rule_;
};

QComboBox* List(vcl::Form* form, const char* name, const QStringList& items = {}) {
  auto* b = new QComboBox(form);
  b->setObjectName(name);
  b->setEditable(items.isEmpty());
  b->addItems(items);
  b->setCurrentIndex(-1);
  return b;
}

QLineEdit* Edit(vcl::Form* form, const char* name) {
  auto* e = new QLineEdit(form);
  e->setObjectName(name);
  return e;
}

QRadioButton* Radio(vcl::Form* form, const char* name, const QString& text) {
  auto* r = new QRadioButton(text, form);
  r->setObjectName(name);
  return r;
}

}  // namespace

void FilterKeys(QLineEdit* box, KeyRule rule) { box->installEventFilter(new KeyFilter(box, rule)); }

QPushButton* AddMenuEntry(vcl::Form* form, QPushButton* menuButton, const char* name, const QString& text,
                          const QKeySequence& key) {
  QPushButton* b = vcl::NewButton(form, name, text);
  b->hide();
  if (!key.isEmpty()) form->AddShortcut(key, b);
  if (!menuButton->menu()) {
    menuButton->setMenu(new QMenu(menuButton));
    vcl::PickMenuEntriesByTypedCharacter(menuButton->menu());
  }
  QAction* a = menuButton->menu()->addAction(text);
  form->LinkAction(a, b);
  QObject::connect(a, &QAction::triggered, b, [b] { vcl::ClickIfEnabled(b); });
  return b;
}

void ReopenKeepingRow(vcl::Query& q, vcl::DataGrid* grid) {
  if (!q.Active()) return;
  const int row = grid->CurrentSourceRow();
  q.Close();
  q.Open();
  if (!q.IsEmpty()) grid->SetCurrentSourceRow(std::min(std::max(row, 0), q.RecordCount() - 1));
}

StockPanel BuildStockPanel(vcl::Form* form, QBoxLayout* layout, bool withFlags) {
  StockPanel p;
  auto* g = new QGridLayout;
  p.grid = g;
  p.pjbm = Edit(form, "pjbm");
  p.pjfl = List(form, "pjfl");
  p.pjmc = Edit(form, "pjmc");
  p.sl1 = Edit(form, "sl1");
  p.sl2 = Edit(form, "sl2");
  p.cx = List(form, "cx");
  p.ck = List(form, "ck");
  p.cd = List(form, "cd");
  p.hw = List(form, "hw");
  vcl::LabelledGrid cells(g, form, 5);
  cells.Add("配件编码:", p.pjbm);
  cells.Add("配件分类:", p.pjfl);
  cells.Add("配件名称:", p.pjmc);
  auto* range = new QHBoxLayout;
  range->addWidget(p.sl1);
  range->addWidget(new QLabel("<=", form));
  range->addWidget(p.sl2);
  auto* rangeBox = new QWidget(form);
  rangeBox->setLayout(range);
  range->setContentsMargins(0, 0, 0, 0);
  cells.Add("库存数量:>=", rangeBox);
  cells.Add("车型:", p.cx);
  cells.Add("仓库:", p.ck);
  cells.Add("产地:", p.cd);
  cells.Add("货位:", p.hw);
  for (QComboBox* b : {p.pjfl, p.cx, p.ck, p.cd, p.hw}) vcl::KeepRoomFor(b, 8);
  if (withFlags) {
    p.isstop = List(form, "isstop", {"", "是", "否"});
    p.isbmp = List(form, "isbmp", {"", "是", "否"});
    cells.Add("停用:", p.isstop);
    cells.Add("图片:", p.isbmp);
  }
  auto* row = new QHBoxLayout;
  p.R_jq = Radio(form, "R_jq", "精确");
  p.R_mh = Radio(form, "R_mh", "模糊");
  p.R_mh->setChecked(true);
  auto* match = new QWidget(form);  // its own group: the quantity radios are another
  auto* ml = new QHBoxLayout(match);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->addWidget(p.R_jq);
  ml->addWidget(p.R_mh);
  row->addWidget(match);
  if (withFlags) {
    auto* box = new QGroupBox("数量", form);
    auto* bl = new QHBoxLayout(box);
    p.R_1 = Radio(form, "R_1", "全部");
    p.R_2 = Radio(form, "R_2", ">0");
    p.R_4 = Radio(form, "R_4", "<0");
    p.R_3 = Radio(form, "R_3", "=0");
    p.R_1->setChecked(true);
    for (QRadioButton* r : {p.R_1, p.R_2, p.R_4, p.R_3}) {
      r->setParent(box);
      bl->addWidget(r);
    }
    row->addWidget(box);
  }
  p.Btn_search = form->AddBarButton(row, "Btn_search", "查询[F1]", Qt::Key_F1);
  p.Btn_qx = form->AddBarButton(row, "Btn_qx", "清空[F4]", Qt::Key_F4);
  row->addStretch();
  layout->addLayout(g);
  layout->addLayout(row);
  return p;
}

StockFilter StockPanel::Filter() const {
  StockFilter f;
  f.pjbm = pjbm->text();
  f.pjmc = pjmc->text();
  f.cx = cx->currentText();
  f.cd = cd->currentText();
  f.pjfl = pjfl->currentText();
  f.ck = ck->currentText();
  f.hw = hw->currentText();
  f.sl1 = sl1->text();
  f.sl2 = sl2->text();
  f.exact = R_jq->isChecked();
  if (isstop) f.isstop = isstop->currentText();
  if (isbmp) f.isbmp = isbmp->currentText();
  if (R_2 && R_2->isChecked()) f.quantity = QuantityClass::Positive;
  if (R_3 && R_3->isChecked()) f.quantity = QuantityClass::Zero;
  if (R_4 && R_4->isChecked()) f.quantity = QuantityClass::Negative;
  return f;
}

void StockPanel::Clear() {
  for (QLineEdit* e : {pjbm, pjmc, sl1, sl2}) e->clear();
  for (QComboBox* b : {cx, cd, pjfl, ck, hw, isstop, isbmp})
    if (b) {
      b->setCurrentIndex(-1);
      b->setEditText("");
    }
}

void StockPanel::FillLists() {
  const std::pair<QComboBox*, const char*> lists[] = {
      {cx, "车型"}, {cd, "产地"}, {pjfl, "配件分类"}, {ck, "仓库"}, {hw, "货位"}};
  for (auto [box, category] : lists) FillDictKeepingText(box, QString::fromUtf8(category));
}

QLineEdit* NamedEdit(QWidget* owner, const char* name, bool readOnly) {
  auto* e = new QLineEdit(owner);
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  return e;
}

QComboBox* NamedCombo(QWidget* owner, const char* name, const QStringList& items) {
  auto* b = new QComboBox(owner);
  b->setObjectName(name);
  b->setEditable(items.isEmpty());
  b->addItems(items);
  return b;
}

QCheckBox* NamedCheck(QWidget* owner, const char* name, const QString& text) {
  auto* c = new QCheckBox(text, owner);
  c->setObjectName(name);
  return c;
}

QWidget* CheckedDate(QWidget* owner, QCheckBox** check, QDateEdit** date, const char* dateName,
                     const char* checkName) {
  auto* w = new QWidget(owner);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  *check = NamedCheck(w, checkName);
  *date = NewDateBox(w, dateName);
  h->addWidget(*check);
  h->addWidget(*date, 1);
  return w;
}

Period PeriodOf(const QCheckBox* c1, const QDateEdit* d1, const QCheckBox* c2, const QDateEdit* d2) {
  Period p;
  if (c1->isChecked()) p.from = d1->date().toString("yyyy-MM-dd");
  if (c2->isChecked()) p.to = d2->date().toString("yyyy-MM-dd");
  return p;
}

QWidget* MatchPair(QWidget* owner, QRadioButton** exact, QRadioButton** fuzzy, const char* exactName,
                   const char* fuzzyName) {
  auto* w = new QWidget(owner);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  *exact = new QRadioButton("精确", w);
  (*exact)->setObjectName(exactName);
  *fuzzy = new QRadioButton("模糊", w);
  (*fuzzy)->setObjectName(fuzzyName);
  (*fuzzy)->setChecked(true);
  h->addWidget(*exact);
  h->addWidget(*fuzzy);
  return w;
}

void RefillKeepingText(QComboBox* box, const std::function<void()>& fill) {
  const QString text = box->currentText();
  fill();
  box->setCurrentIndex(-1);
  box->setEditText(text);
}

void FillDictKeepingText(QComboBox* box, const QString& category) {
  RefillKeepingText(box, [&] { FillDictComboByName(box, category, "0"); });
}

void OpenStatement(vcl::Query& q, const BoundStatement& s, const QString& order) {
  q.Close();
  q.SetSQL(s.sql + order);
  q.ClearParams();
  q.Bind(s.params).Open();
}

}  // namespace dealer::rk
