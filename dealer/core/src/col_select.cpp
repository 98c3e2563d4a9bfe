#include "dealer/col_select.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "dealer/form_registry.h"
#include "report/preview.h"

namespace dealer {

namespace {
// Statistic choices in list order and the footer kinds they stand for.
const vcl::FooterKind kKinds[] = {vcl::FooterKind::None,    vcl::FooterKind::StaticText, vcl::FooterKind::FieldValue,
                                  vcl::FooterKind::Average, vcl::FooterKind::Count,      vcl::FooterKind::Sum};
int ChoiceOf(vcl::FooterKind k) {
  for (int i = 0; i < 6; ++i)
    if (kKinds[i] == k) return i;
  return -1;
}
}  // namespace

TFrm_ColSelect::TFrm_ColSelect(vcl::DataGrid* grid, const QString& section, const QString& iniFile, QWidget* parent)
    : vcl::Form(parent), TargetGrid(grid), section_(section), iniFile_(iniFile) {
  setObjectName("Frm_ColSelect");
  setWindowTitle("表格设置");
  auto* outer = new QHBoxLayout(this);

  auto* left = new QVBoxLayout;
  auto* params = new QGroupBox("表格参数", this);
  auto* pf = new QFormLayout(params);
  UpDown1 = new QSpinBox(params);
  UpDown1->setObjectName("UpDown1");
  pf->addRow("固定列", UpDown1);
  C_hj = new QCheckBox("显示合计栏", params);
  C_zl = new QCheckBox("整栏", params);
  C_dlbt = new QCheckBox("多栏标题", params);
  C_save = new QCheckBox("保存表格当前格式", params);
  C_restore = new QCheckBox("恢复表格默认格式", params);
  for (QCheckBox* c : {C_hj, C_zl, C_dlbt, C_save, C_restore}) pf->addRow(c);
  left->addWidget(params);
  C_all = new QCheckBox("全选", this);
  left->addWidget(C_all);
  CLB = new QListWidget(this);
  CLB->setObjectName("CLB");
  Keys().AddGrid(CLB);
  left->addWidget(CLB, 1);
  outer->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  auto* fields = new QGroupBox("字段参数", this);
  auto* ff = new QFormLayout(fields);
  auto* moves = new QHBoxLayout;
  Btn_top = vcl::NewButton(fields, "Btn_top", "置顶", moves);
  Btn_up = vcl::NewButton(fields, "Btn_up", "上移", moves);
  Btn_down = vcl::NewButton(fields, "Btn_down", "下移", moves);
  Btn_bottom = vcl::NewButton(fields, "Btn_bottom", "置底", moves);
  Btn_top->setToolTip("选择项置顶");
  Btn_up->setToolTip("选择项上移");
  Btn_down->setToolTip("选择项下移");
  Btn_bottom->setToolTip("选择项置底");
  ff->addRow(moves);
  CB_kind = new QComboBox(fields);
  CB_kind->addItems({"不统计", "显示文字", "字段值", "平均值", "计数值", "合计值"});
  CB_field = new QComboBox(fields);
  E_value = new QLineEdit(fields);
  E_title = new QLineEdit(fields);
  C_readonly = new QCheckBox("只读", fields);
  E_width = new QLineEdit(fields);
  E_fieldName = new QLineEdit(fields);
  E_fieldName->setVisible(false);
  E_title->setEnabled(false);
  C_readonly->setEnabled(false);
  ff->addRow("统计类型", CB_kind);
  ff->addRow("统计字段", CB_field);
  ff->addRow(" 统计值", E_value);
  ff->addRow("标题", E_title);
  ff->addRow(C_readonly);
  ff->addRow("列宽", E_width);
  right->addWidget(fields);
  right->addStretch();
  auto* bar = new QHBoxLayout;
  Btn_ok = vcl::NewButton(this, "Btn_ok", "确定(&S)", bar);
  Btn_cancel = vcl::NewButton(this, "Btn_cancel", "取消(&Q)", bar);
  right->addLayout(bar);
  outer->addLayout(right);

  // Opening: the grid's state.
  C_save->setChecked(true);
  C_hj->setChecked(grid->FooterVisible());
  C_dlbt->setChecked(grid->MultiLineTitles());
  C_zl->setChecked(grid->FitToWidth());
  UpDown1->setRange(0, std::max(0, grid->ColumnCount() - 1));
  UpDown1->setValue(grid->FrozenColumns());
  const QHeaderView* h = grid->horizontalHeader();
  for (int v = 0; v < grid->ColumnCount(); ++v) {
    const int logical = h->logicalIndex(v);
    ColParams p;
    p.logical = logical;
    p.column = grid->Column(logical);
    p.column.visible = !grid->isColumnHidden(logical);
    if (p.column.visible) p.column.width = grid->columnWidth(logical);
    records_.append(p);
    auto* item = new QListWidgetItem(p.column.title, CLB);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(p.column.visible ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, records_.size() - 1);
    CB_field->addItem(p.column.fieldName);
  }

  connect(CLB, &QListWidget::currentRowChanged, this, [this](int row) {
    StoreEditors();
    SelectEntry(row);
  });
  connect(CB_kind, qOverload<int>(&QComboBox::activated), this, [this](int i) { KindChanged(i); });
  connect(C_all, &QCheckBox::clicked, this, [this](bool on) {
    for (int i = 0; i < CLB->count(); ++i) CLB->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  });
  connect(Btn_top, &QPushButton::clicked, this, [this] { Move(0); });
  connect(Btn_up, &QPushButton::clicked, this, [this] { Move(1); });
  connect(Btn_down, &QPushButton::clicked, this, [this] { Move(2); });
  connect(Btn_bottom, &QPushButton::clicked, this, [this] { Move(3); });
  connect(Btn_ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(Btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  if (CLB->count() > 0) CLB->setCurrentRow(0);
}

void TFrm_ColSelect::SelectEntry(int row) {
  current_ = row < 0 ? -1 : CLB->item(row)->data(Qt::UserRole).toInt();
  if (current_ < 0) return;
  const vcl::GridColumn& c = records_[current_].column;
  CB_kind->setCurrentIndex(ChoiceOf(c.footerKind));
  E_value->setText(c.footerValue);
  const int f = CB_field->findText(c.footerField);
  if (f >= 0) CB_field->setCurrentIndex(f);
  E_fieldName->setText(c.fieldName);
  E_title->setText(c.title);
  E_width->setText(QString::number(c.width));
  C_readonly->setChecked(c.readOnly);
  const int k = CB_kind->currentIndex();
  E_value->setEnabled(k == 1);
  CB_field->setEnabled(k >= 2);
}

void TFrm_ColSelect::KindChanged(int choice) {
  if (choice == 1) {
    E_value->setEnabled(true);
    if (current_ >= 0) E_value->setText(records_[current_].column.footerValue);
    CB_field->setEnabled(false);
  } else if (choice >= 2) {
    CB_field->setEnabled(true);
    CB_field->setCurrentIndex(CB_field->findText(E_fieldName->text()));
    E_value->setEnabled(false);
  } else {
    E_value->setEnabled(false);
    CB_field->setEnabled(false);
  }
  if (choice > 0) C_hj->setChecked(true);
}

void TFrm_ColSelect::StoreEditors() {
  if (current_ < 0) return;
  vcl::GridColumn& c = records_[current_].column;
  const int k = CB_kind->currentIndex();
  c.footerKind = k >= 0 && k < 6 ? kKinds[k] : vcl::FooterKind::None;
  c.footerField = CB_field->currentText();
  c.footerValue = E_value->text();
  c.readOnly = C_readonly->isChecked();
  c.title = E_title->text();
  bool ok = false;
  const int w = E_width->text().trimmed().toInt(&ok);
  if (ok && w > 0) c.width = w;  // blank keeps the width
  for (int i = 0; i < CLB->count(); ++i)
    if (CLB->item(i)->data(Qt::UserRole).toInt() == current_)
      c.visible = CLB->item(i)->checkState() == Qt::Checked;
}

void TFrm_ColSelect::Move(int how) {
  const int row = CLB->currentRow();
  if (row < 0) return;
  int to = row;
  if (how == 0) to = 0;
  if (how == 1 && row > 0) to = row - 1;
  if (how == 2 && row < CLB->count() - 1) to = row + 1;
  if (how == 3) to = CLB->count() - 1;
  if (to == row) return;
  const QSignalBlocker block(CLB);
  QListWidgetItem* item = CLB->takeItem(row);
  CLB->insertItem(to, item);
  CLB->setCurrentRow(to);
}

void TFrm_ColSelect::OkClick() {
  StoreEditors();
  vcl::DataGrid* g = TargetGrid;
  g->SetFooterVisible(C_hj->isChecked());
  g->SetMultiLineTitles(C_dlbt->isChecked());
  g->SetFrozenColumns(UpDown1->value());
  g->SetFitToWidth(C_zl->isChecked());
  QHeaderView* h = g->horizontalHeader();
  for (int pos = 0; pos < CLB->count(); ++pos) {
    const ColParams& p = records_[CLB->item(pos)->data(Qt::UserRole).toInt()];
    vcl::GridColumn& c = g->ColumnRef(p.logical);
    c.visible = CLB->item(pos)->checkState() == Qt::Checked;
    c.readOnly = p.column.readOnly;
    c.title = p.column.title;
    c.width = p.column.width;
    c.footerKind = p.column.footerKind;
    c.footerField = p.column.footerField;
    c.footerValue = p.column.footerValue;
    h->moveSection(h->visualIndex(p.logical), pos);
  }
  g->ApplyColumns();
  if (C_save->isChecked()) {
    vcl::DataGrid::EraseLayout(iniFile_, section_);
    g->SaveLayout(iniFile_, section_);
  }
  if (C_restore->isChecked()) vcl::DataGrid::EraseLayout(iniFile_, section_);
  accept();
}

void RegisterColSelect() {
  RegisterForm("TFrm_ColSelect", [](const OpenRequest& r) {
    const QString section = r.callerTag;
    const QString gridName = section.section('$', 1);
    auto* grid = r.owner ? r.owner->findChild<vcl::DataGrid*>(gridName) : nullptr;
    if (!grid) return;
    TFrm_ColSelect dlg(grid, section, vcl::GridLayoutFile(), r.owner);
    report::ExecDialog(dlg);
  });
}

}  // namespace dealer
