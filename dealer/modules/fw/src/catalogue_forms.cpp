// The service-item class and subclass lists and their entry forms.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "dealer/forms/kit.h"
#include "dealer/list_tools.h"
#include "dealer/data_module.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/fw/history_forms.h"
#include "dealer/rights.h"
#include "form_parts.h"
#include "report/grid_print.h"

namespace dealer::fw {

namespace {

// Serves as the list form's object name and as the name ServiceClassEntryForm::Save looks it up
// by. Both must come from here, or the list would not be refreshed after a save.
const char* ListVariable(ClassLevel level) {
  return level == ClassLevel::Class ? "Form_fw_fwxm_class" : "Form_fw_fwxm_subclass";
}

// Offers live classes only. Index -1 leaves nothing chosen, so a filter starts empty and a new
// subclass does not silently get the first class.
void FillClassNames(QComboBox* box) {
  box->clear();
  vcl::Query q(Data().Conn);
  q.SetSQL("select mc from DataDictionary where lb = :lb and Del = '0' order by mc").Bind("lb", kClassCategory);
  q.Open();
  for (; !q.Eof(); q.Next()) box->addItem(q.FieldByName("mc").AsString());
  box->setCurrentIndex(-1);
}

}  // namespace

// ================================================================== list

ServiceClassListForm::ServiceClassListForm(ClassLevel level, QWidget* parent)
    : vcl::Form(parent), Query_list(Data().Conn), level_(level) {
  // One constructor serves both levels. K_mc2 is created for subclasses only, and the other
  // methods test that pointer rather than the level.
  const bool cls = level == ClassLevel::Class;
  setObjectName(ListVariable(level));
  setWindowTitle(cls ? "服务项目大类" : "服务项目小类");
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  SB_xz = AddBarButton(bar, "SB_xz", "新增", Qt::Key_F1);
  SB_xg = AddBarButton(bar, "SB_xg", "修改", Qt::Key_F2);
  SB_sc = AddBarButton(bar, "SB_sc", "删除", Qt::Key_F3);
  SB_dy = AddBarButton(bar, "SB_dy", "打印", Qt::Key_F9);
  SB_dc = AddBarButton(bar, "SB_dc", "导出", Qt::Key_F10);
  SB_tc = AddBarButton(bar, "SB_tc", "退出");
  bar->addStretch();
  lay->addLayout(bar);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this, 4);
  if (!cls) {
    K_mc2 = parts::Combo(this, "K_mc2", true);
    g.Add("项目大类名称", K_mc2);
  }
  K_bh = parts::Box(this, "K_bh");
  K_mc = parts::Box(this, "K_mc");
  K_bz = parts::Box(this, "K_bz");
  g.Add(cls ? "分类编号" : "项目小类编号", K_bh);
  g.Add(cls ? "分类名称" : "项目小类名称", K_mc);
  g.Add("备注", K_bz);
  R_jq = new QRadioButton("精确", this);
  R_mh = new QRadioButton("模糊", this);
  R_jq->setObjectName("R_jq");
  R_mh->setObjectName("R_mh");
  // Loose matching is the default; the two buttons share a parent, so checking one releases the
  // other.
  R_mh->setChecked(true);
  g.Add(R_jq, R_mh);
  auto* row = new QHBoxLayout;
  Btn_cx = vcl::NewButton(this, "Btn_cx", "查询(Ins)", row);
  Btn_qk = vcl::NewButton(this, "Btn_qk", "清空(F4)", row);
  row->addStretch();
  lay->addLayout(grid);
  lay->addLayout(row);
  // The leading column carries the row count in its footer, whichever column that is for the
  // level.
  vcl::GridColumn first = forms::Col(cls ? "bh" : "mc2", cls ? "分类编号" : "项目大类");
  first.footerKind = vcl::FooterKind::Count;
  QVector<vcl::GridColumn> cols{first};
  if (cls)
    cols << forms::Col("mc", "分类名称", 160);
  else
    cols << forms::Col("bh", "项目小类编号") << forms::Col("mc", "项目小类名称", 160);
  cols << forms::Col("bz", "备注", 200);
  GridEh_list = vcl::NewDataGrid(this, "GridEh_list", &Query_list, cols);
  SortByTitle(GridEh_list, "DataDictionary", "order by bh asc");
  GridEh_list->SetFooterVisible(true);
  lay->addWidget(GridEh_list);
  lay->addWidget(new QLabel(cls ? "[注意]：修改项目大类名称，将会更改项目小类及服务项目的相应分类"
                                : "[注意]：修改项目小类名称，将会更改服务项目的相应分类",
                            this));
  resize(700, 520);
  AddShortcut(Qt::Key_Insert, Btn_cx);
  AddShortcut(Qt::Key_F4, Btn_qk);
  connect(Btn_cx, &QPushButton::clicked, this, &ServiceClassListForm::Search);
  // Clears the texts only: the exact or loose choice stays, and the list does not change until the
  // next search.
  connect(Btn_qk, &QPushButton::clicked, this, [this] {
    for (QLineEdit* e : {K_bh, K_mc, K_bz}) e->clear();
    if (K_mc2) K_mc2->setEditText(QString());
  });
  connect(SB_xz, &QPushButton::clicked, this, [this] { Edit(true); });
  connect(SB_xg, &QPushButton::clicked, this, [this] { Edit(false); });
  connect(SB_sc, &QPushButton::clicked, this, &ServiceClassListForm::Delete);
  connect(SB_dy, &QPushButton::clicked, this, [this] {
    if (HasRows()) report::PreviewGrid(*GridEh_list, windowTitle(), this);
  });
  connect(SB_dc, &QPushButton::clicked, this, [this] { forms::ExportList(GridEh_list, this); });
  connect(SB_tc, &QPushButton::clicked, this, &QDialog::reject);
  // Each level has its own block of rights: classes use qx2601 to qx2606, subclasses qx2611 to
  // qx2616, in the order search, add, edit, delete, print, export. Edit and Delete rely on the
  // enabled state of their buttons.
  const int base = cls ? 2600 : 2610;
  SetXpBitBtnRight(Btn_cx, nullptr, "qx" + QString::number(base + 1));
  SetSpeedButtonRight(SB_xz, nullptr, "qx" + QString::number(base + 2));
  SetSpeedButtonRight(SB_xg, nullptr, "qx" + QString::number(base + 3));
  SetSpeedButtonRight(SB_sc, nullptr, "qx" + QString::number(base + 4));
  SetSpeedButtonRight(SB_dy, nullptr, "qx" + QString::number(base + 5));
  SetSpeedButtonRight(SB_dc, nullptr, "qx" + QString::number(base + 6));
  // Filled before the first search, which reads the box: FillClassNames leaves it without a
  // choice, so the form opens with the whole list.
  if (K_mc2) FillClassNames(K_mc2);
  Search();
}

void ServiceClassListForm::Search() {
  vcl::Params p;
  const ClassFilter f{.className = K_mc2 ? K_mc2->currentText().trimmed() : QString(),
                      .number = K_bh->text().trimmed(),
                      .name = K_mc->text().trimmed(),
                      .remark = K_bz->text().trimmed(),
                      .exact = R_jq->isChecked()};
  // ClassListSql fills p while building the text, so the text has to be set before p is bound and
  // the query opened.
  Query_list.SetSQL(ClassListSql(level_, f, &p));
  Query_list.Bind(p);
  Query_list.Open();
  GridEh_list->setFocus();
}

// Run by name from ServiceClassEntryForm::Save, so the string there must change with this name. It
// first tries to reopen the current query on the same row; if that fails, it loads the list
// without any filter.
void ServiceClassListForm::list_fresh() {
  if (forms::ReopenKeepingRow(Query_list, GridEh_list)) return;
  vcl::Params p;
  Query_list.SetSQL(ClassListSql(level_, {}, &p));
  Query_list.Bind(p);
  Query_list.Open();
}

void ServiceClassListForm::Edit(bool isNew) {
  // The button's state stands for the right, so a call that does not come from a click on the
  // button is stopped too.
  if (!(isNew ? SB_xz : SB_xg)->isEnabled()) return;
  ServiceClassEntryForm f(level_, this);
  if (!isNew) {
    if (!HasRows()) return;
    // The grid's current row is translated to a row of the query, and the query is moved there
    // before its fields are read. max turns a negative row, when none is current, into the first
    // one; HasRows has already ruled out an empty list.
    Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
    f.EditId = Query_list.FieldByName("id").AsString().toLongLong();
    f.bh->setText(Query_list.FieldByName("bh").AsString());
    f.mc->setText(Query_list.FieldByName("mc").AsString());
    f.bz->setText(Query_list.FieldByName("bz").AsString());
    // The old names are what SaveClassEntry compares and searches by. Without them a rename could
    // not find the subclasses and items that still carry the former name.
    f.OldName = f.mc->text();
    if (f.mc2) {
      f.OldClassName = Query_list.FieldByName("mc2").AsString();
      // FillClassNames lists live classes only. If the stored class is not among them, it is
      // added, so that saving other changes does not move the subclass to another class.
      if (f.mc2->findText(f.OldClassName) < 0) f.mc2->addItem(f.OldClassName);
      f.mc2->setCurrentText(f.OldClassName);
    }
    f.setWindowTitle(level_ == ClassLevel::Class ? "服务项目大类信息[修改]" : "服务项目小类信息[修改]");
  }
  // Nothing is refreshed here: the entry form refreshes the list itself after each successful
  // save, which matters when several entries are added in a row.
  f.ShowModal();
}

void ServiceClassListForm::Delete() {
  if (!SB_sc->isEnabled() || !HasRows()) return;
  Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
  const qlonglong id = Query_list.FieldByName("id").AsString().toLongLong();
  // Asked before the confirmation, so the user is not made to confirm a delete that would be
  // refused. DeleteClassEntry repeats the check under its lock, hence the second refusal below.
  if (Refusal r = CheckClassDelete(Data().Conn, level_, id)) {
    vcl::MsgBox(r.message, vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
    return;
  }
  if (!vcl::AskYesNo("您确定要删除该记录吗,记录删除后将不能恢复,确认删除？", this)) return;
  if (Refusal r = DeleteClassEntry(Data().Conn, level_, id)) {
    vcl::MsgBox(r.message, vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
    return;
  }
  list_fresh();
}

// Ctrl+Delete on the grid is reported as handled, so rows are removed only through Delete with its
// checks and question. All other keys go to the base class.
bool ServiceClassListForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  if (forms::IsCtrlDelete(e) && receiver == GridEh_list) return true;
  return vcl::Form::KeyPreview(receiver, e);
}

// ================================================================== entry

ServiceClassEntryForm::ServiceClassEntryForm(ClassLevel level, QWidget* parent) : vcl::Form(parent), level_(level) {
  const bool cls = level == ClassLevel::Class;
  setObjectName(cls ? "Form_fw_fwxm_class_add" : "Form_fw_fwxm_subclass_add");
  setWindowTitle(cls ? "服务项目大类" : "服务项目小类");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(cls ? "服务项目大类" : "服务项目小类", this));
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this, 1);
  if (!cls) {
    // Exists for subclasses only; Save and the list form's Edit test mc2 before using it.
    mc2 = parts::Combo(this, "mc2");
    FillClassNames(mc2);
    g.Add("项目大类名称:", mc2);
  }
  bh = parts::Box(this, "bh");
  // Numbers are digits only: other keys are not taken.
  bh->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), bh));
  mc = parts::Box(this, "mc");
  bz = parts::Box(this, "bz");
  g.Add(cls ? "项目大类编号:" : "项目小类编号:", bh);
  g.Add(cls ? "项目大类名称:" : "项目小类名称:", mc);
  g.Add("备注:", bz);
  lay->addLayout(grid);
  // Sets Btn_save and Btn_close through the pointers, so the connections have to come after it.
  khgl::AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_save, &QPushButton::clicked, this, &ServiceClassEntryForm::Save);
  (mc2 ? static_cast<QWidget*>(mc2) : bh)->setFocus();
}

bool ServiceClassEntryForm::Save() {
  // EditId 0 makes this a new entry. The old names are then not used, because SaveClassEntry
  // compares them on updates only.
  const ClassEntry e{.level = level_,
                     .editId = EditId,
                     .number = bh->text().trimmed(),
                     .name = mc->text().trimmed(),
                     .remark = bz->text(),
                     .className = mc2 ? mc2->currentText() : QString(),
                     .oldName = OldName,
                     .oldClassName = OldClassName};
  // On a refusal the form stays open with its input, so the user can correct it.
  if (Refusal r = SaveClassEntry(Data().Conn, e)) return parts::Refuse(this, r);
  vcl::MsgBox("     保存成功!     ", vcl::MsgButtons::Ok, vcl::MsgIcon::None, this, "提示");
  forms::RunHandler(forms::FindForm(ListVariable(level_)), "list_fresh");
  // An edit closes the form. After a new entry the boxes are emptied and the number gets the
  // focus, ready for the next one; EditId is still 0, so that save inserts again.
  if (EditId != 0) {
    accept();
    return true;
  }
  for (QLineEdit* b : {bh, mc, bz}) b->clear();
  if (mc2) mc2->setCurrentIndex(-1);
  bh->setFocus();
  return true;
}

// ================================================================== registration

void RegisterCatalogueForms() {
  // level is captured by value because the handler runs long after this loop has ended. Each
  // request builds a fresh list form that lives until its modal run is over.
  for (const ClassLevel level : {ClassLevel::Class, ClassLevel::Subclass})
    RegisterForm(level == ClassLevel::Class ? "TForm_fw_fwxm_class" : "TForm_fw_fwxm_subclass",
                 [level](const OpenRequest& r) {
                   ServiceClassListForm f(level, r.owner);
                   f.ShowModal();
                 });
}

}  // namespace dealer::fw
