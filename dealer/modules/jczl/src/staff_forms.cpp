// "经手人" and "会员类别": the lists and their entry forms.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/jczl/forms.h"
#include "dealer/jczl/staff.h"
#include "dealer/rights.h"

namespace dealer::jczl {

namespace {

// When set, it receives the prepared entry form in place of the modal exec; OpenEntry checks it on
// each call.
std::function<void(TForm_staff_entry&)> g_entryRunner;

vcl::GridColumn Column(const char* field, const char* title, int width = 100) {
  vcl::GridColumn c;
  c.fieldName = field;
  c.title = title;
  c.width = width;
  return c;
}

}  // namespace

// An empty function restores the modal run.
void SetStaffEntryRunner(std::function<void(TForm_staff_entry&)> runner) { g_entryRunner = std::move(runner); }

// One class serves two lists. categories_ chooses the table, the texts, the rights and the extra
// columns; StaffKind matters only for the staff list, where it is both the window title and the lx
// value to search for.
TForm_staff_list::TForm_staff_list(bool categories, const QString& staffKind, QWidget* parent)
    : vcl::Form(parent), StaffKind(staffKind), Query_list(Data().Conn), categories_(categories) {
  setObjectName(categories ? "Form_ca_jbxx_wxkhlb" : "Form_ca_jbxx_SalesMan");
  setWindowTitle(categories ? "会员类别" : staffKind);
  auto* lay = new QVBoxLayout(this);
  auto* crit = new QGridLayout;
  lay->addLayout(crit);
  vcl::LabelledGrid fields(crit, this, 3);
  // The object names bh, mc and bz are more than labels: Search uses them as column names, so they
  // must match the tables.
  bh = AddLabelledEdit(this, fields, "bh", categories ? "类别编号" : "编号");
  mc = AddLabelledEdit(this, fields, "mc", categories ? "类别名称" : "姓名");
  bz = AddLabelledEdit(this, fields, "bz", "备注");
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  const MatchModeButtons mode = AddMatchModeButtons(this, bar);
  R_jq = mode.exact;
  R_mh = mode.fuzzy;
  Btn_cx = AddBarButton(bar, "Btn_cx", "查询(Ins)", QKeySequence(Qt::Key_Insert));
  Btn_qk = AddBarButton(bar, "Btn_qk", "清空(F4)", QKeySequence(categories ? Qt::Key_F4 : Qt::Key_F5));
  Btn_add = AddBarButton(bar, "Btn_add", "新增", QKeySequence(Qt::Key_F1));
  Btn_edit = AddBarButton(bar, "Btn_edit", "修改", QKeySequence(Qt::Key_F2));
  Btn_del = AddBarButton(bar, "Btn_del", "删除", QKeySequence(Qt::Key_F3));
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印", QKeySequence(Qt::Key_F9));
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出", QKeySequence(Qt::Key_F10));
  QVector<vcl::GridColumn> cols = {Column("bh", categories ? "类别编号" : "编号"),
                                   Column("mc", categories ? "类别名称" : "姓名", 140)};
  // The rate and the two no-discount flags exist only for categories; the staff list goes straight
  // to the remark.
  if (categories) cols << Column("sl", "折率", 70) << Column("C_1", "工时不打折", 80) << Column("C_2", "材料不打折", 80);
  cols << Column("bz", "备注", 200);
  cols[0].footerKind = vcl::FooterKind::Count;
  grid = vcl::NewDataGrid(this, "GridEh_list", &Query_list, cols);
  grid->SetFrozenColumns(1);
  lay->addWidget(grid, 1);
  if (categories) lay->addWidget(new QLabel("[注意]：修改类别名称，将会更改相应的会员类别", this));
  resize(720, 480);
  connect(Btn_cx, &QPushButton::clicked, this, &TForm_staff_list::Search);
  // Empties the criteria but does not search, so the grid keeps its rows until the next query.
  connect(Btn_qk, &QPushButton::clicked, this, [this] { ClearFormInputs(this); });
  connect(Btn_add, &QPushButton::clicked, this, [this] { OpenEntry(false); });
  connect(Btn_edit, &QPushButton::clicked, this, [this] { OpenEntry(true); });
  connect(Btn_del, &QPushButton::clicked, this, &TForm_staff_list::Delete);
  connect(Btn_dy, &QPushButton::clicked, this, [this] { PrintList(this, Query_list, *grid); });
  connect(Btn_dc, &QPushButton::clicked, this, [this] { ExportList(this, Query_list, *grid); });
}

// Query_list is a member and is destroyed before the base class deletes the child grid, so the
// grid has to be detached here.
TForm_staff_list::~TForm_staff_list() { grid->SetQuery(nullptr); }

void TForm_staff_list::FormShow() {
  // Each right is this base plus one digit: for categories the search button gets qx2721 and the
  // delete button qx2724.
  const QString base = categories_ ? "qx272" : "qx262";
  SetBitBtnRight(Btn_cx, nullptr, base + "1");
  SetBitBtnRight(Btn_add, nullptr, base + "2");
  SetBitBtnRight(Btn_edit, nullptr, base + "3");
  SetBitBtnRight(Btn_del, nullptr, base + "4");
  SetBitBtnRight(Btn_dy, nullptr, base + "5");
  SetBitBtnRight(Btn_dc, nullptr, base + "6");
  Search();
}

// Joins the filled criteria with and; empty fields set no condition. Rows whose Del is not '0'
// stay out of the list.
void TForm_staff_list::Search() {
  const bool exact = R_jq->isChecked();
  QString sql = categories_ ? "select * from DataDictionary where lb = :kind and Del = '0'"
                            : "select * from CA_Data_SalesMan where lx = :kind and Del = '0'";
  vcl::Params p{{"kind", categories_ ? kMemberCategory : StaffKind}};
  for (QLineEdit* e : {bh, mc, bz}) {
    if (e->text().isEmpty()) continue;
    // The object name serves as column and as parameter. With "12" in bh and fuzzy mode this adds
    // "and bh like :bh" with %12% bound, so 3125 is found too; in exact mode it adds "and bh =
    // :bh" with 12.
    sql += QStringLiteral(" and %1 %2 :%1").arg(e->objectName(), exact ? "=" : "like");
    p.Set(e->objectName(), exact ? e->text() : "%" + e->text() + "%");
  }
  Query_list.SetSQL(sql + " order by bh asc").Bind(p).Open();
  grid->setFocus();
}

// Called after saving and deleting. If ReopenKeepingRow cannot do the refresh, the whole list is
// opened without the search criteria: categories with the newest first, staff by number.
void TForm_staff_list::list_fresh() {
  if (ReopenKeepingRow(Query_list, grid)) return;
  Query_list
      .SetSQL(categories_ ? "select * from DataDictionary where lb = :kind and Del = '0' order by id desc"
                          : "select * from CA_Data_SalesMan where lx = :kind and Del = '0' order by bh asc")
      .Bind("kind", categories_ ? kMemberCategory : StaffKind)
      .Open();
}

// Prepares the entry form for both buttons. An EditId left empty makes Save insert; a filled one
// makes it update that row.
void TForm_staff_list::OpenEntry(bool edit) {
  TForm_staff_entry f(this, this);
  if (edit) {
    if (!Query_list.Active() || Query_list.IsEmpty() || grid->CurrentSourceRow() < 0) return;
    // The fields below are read from the query's current record, so it must first stand on the
    // selected row.
    Query_list.MoveTo(grid->CurrentSourceRow());
    f.EditId = Query_list.FieldByName("id").AsString();
    f.bh->setText(Query_list.FieldByName("bh").AsString());
    f.mc->setEditText(Query_list.FieldByName("mc").AsString());
    f.bz->setText(Query_list.FieldByName("bz").AsString());
    if (categories_) {
      // Keeps the name from before the edit. SaveCategory compares it with the new one to decide
      // whether the members must be renamed.
      f.OldName = Query_list.FieldByName("mc").AsString();
      // An empty or unreadable rate is shown as 0.00, which Save refuses until a real rate is
      // entered.
      f.sl->setText(Decimal::ParseOr0(Query_list.FieldByName("sl").AsString()).ToString(2));
      f.C_1->setChecked(Query_list.FieldByName("C_1").AsBoolean());
      f.C_2->setChecked(Query_list.FieldByName("C_2").AsBoolean());
    }
    f.setWindowTitle(categories_ ? "会员类别[修改]" : StaffKind + "信息[修改]");
  }
  if (g_entryRunner)
    g_entryRunner(f);
  else
    f.exec();
}

// Removes the row itself after a confirmation, and does not merely set the Del mark that the lists
// filter on.
void TForm_staff_list::Delete() {
  if (!Query_list.Active() || Query_list.IsEmpty() || grid->CurrentSourceRow() < 0) return;
  if (!vcl::AskYesNo("您确定要删除该记录吗,记录删除后将不能恢复,确认删除？", this)) return;
  Query_list.MoveTo(grid->CurrentSourceRow());
  Data().Conn.Exec(QStringLiteral("delete from %1 where id = :id").arg(categories_ ? "DataDictionary" : "CA_Data_SalesMan"),
                   {{"id", Query_list.FieldByName("id").AsLargeInt()}});
  list_fresh();
}

// Takes its mode and staff kind from the list and calls back into it after saving, so the list
// must outlive this form.
TForm_staff_entry::TForm_staff_entry(TForm_staff_list* list, QWidget* parent) : vcl::Form(parent), list_(list) {
  const bool cat = list->Categories();
  setWindowTitle(cat ? "会员类别" : "业务员信息");
  auto* lay = new QVBoxLayout(this);
  if (!cat) lay->addWidget(new QLabel(list->StaffKind, this));
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  vcl::LabelledGrid fields(grid, this);
  bh = AddLabelledEdit(this, fields, "bh", cat ? "类别编号:" : "编号:");
  // Lets only digits be typed. The pattern also accepts an empty text, so the check for a missing
  // number remains in the saving functions.
  bh->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), bh));
  mc = new QComboBox(this);
  mc->setObjectName("mc");
  mc->setEditable(true);
  fields.Add(cat ? "类别名称:" : "姓名:", mc);
  // sl, C_1 and C_2 are created only for categories. Code that touches them must test the mode
  // first, as Save and OpenEntry do.
  if (cat) {
    sl = AddLabelledEdit(this, fields, "sl", "打折折率:");
    C_1 = new QCheckBox("维修单工时不打折", this);
    C_2 = new QCheckBox("维修单材料不打折", this);
    fields.Add(C_1, C_2);
    lay->addWidget(new QLabel("(折率为1时代表不打折)", this));
  } else {
    // Offers the names from TableUsers as suggestions. The box is editable, so a name outside that
    // table can be entered as well.
    vcl::Query users(Data().Conn);
    users.SetSQL("select MC from TableUsers order by id").Open();
    for (users.First(); !users.Eof(); users.Next()) mc->addItem(users.Fields(0).AsString());
    // The first item added to an empty combo box becomes its current text. Clearing it keeps a new
    // entry from starting with the first user's name.
    mc->setEditText(QString());
  }
  bz = AddLabelledEdit(this, fields, "bz", "备注:");
  auto* row = new QHBoxLayout;
  lay->addLayout(row);
  Btn_save = AddBarButton(row, "Btn_save", "保存[F1]", QKeySequence(Qt::Key_F1));
  Btn_close = AddBarButton(row, "Btn_close", "关闭[Esc]");
  connect(Btn_save, &QPushButton::clicked, this, [this] { Save(); });
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns true only when the record was stored. After a refusal the form stays open with its
// input, so the user can correct it.
bool TForm_staff_entry::Save() {
  const bool cat = list_->Categories();
  std::optional<qlonglong> id;
  if (!EditId.isEmpty()) id = EditId.toLongLong();
  const QString name = mc->currentText();
  // Only the chosen branch is evaluated, so the category fields are not touched in staff mode,
  // where they do not exist.
  const EntryRefusal r =
      cat ? SaveCategory(Data().Conn,
                         {bh->text(), name, bz->text(), Decimal::ParseOr0(sl->text()), C_1->isChecked(), C_2->isChecked()},
                         id, OldName)
          : SaveStaff(Data().Conn, {list_->StaffKind, bh->text(), name, bz->text()}, id);
  QString text;
  QWidget* focus = nullptr;
  // Turns the refusal into a message and the field to return to. focus stays null for a category's
  // number, and the cursor is then left where it is.
  switch (r) {
    case EntryRefusal::NoNumber: text = cat ? "类别编号不能为空！" : "编号不能为空！", focus = cat ? nullptr : bh; break;
    case EntryRefusal::NoName: text = cat ? "类别名称不能为空！" : "姓名不能为空！", focus = mc; break;
    case EntryRefusal::NoRate: text = "折率不能为空或为零！", focus = sl; break;
    case EntryRefusal::NumberTaken:
      text = (cat ? "此类别编号【" : "此编号【") + bh->text() + "】己存在", focus = cat ? nullptr : bh;
      break;
    case EntryRefusal::NameTaken: text = (cat ? "此类别名称【" : "此姓名【") + name + "】己存在", focus = mc; break;
    case EntryRefusal::None: break;
  }
  if (r != EntryRefusal::None) {
    vcl::ShowInfo(text, this);
    if (focus) focus->setFocus();
    return false;
  }
  vcl::MsgBox("     保存成功!     ", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
  list_->list_fresh();
  // An edit closes the form. After an insert it stays open with empty fields, so several entries
  // can be typed in a row; the cursor goes to the name for categories and to the number for staff.
  if (id) {
    accept();
  } else {
    ClearFormInputs(this);
    // The name is a combo box with editable text, so its text is emptied explicitly after the
    // general clearing.
    mc->setEditText(QString());
    (cat ? static_cast<QWidget*>(mc) : bh)->setFocus();
  }
  return true;
}

void RegisterStaffForms() {
  RegisterForm("TForm_ca_jbxx_SalesMan", [](const OpenRequest& r) {
    // The caller may pass another StaffKind in extra; without one the list shows 经手人. The same
    // class can thus open a separate list for each kind.
    TForm_staff_list f(false, r.extra.value("StaffKind", "经手人"), r.owner);
    f.FormShow();
    f.ShowModal();
  });
  RegisterForm("TForm_ca_jbxx_wxkhlb", [](const OpenRequest& r) {
    // The kind is empty because category mode filters by kMemberCategory instead.
    TForm_staff_list f(true, QString(), r.owner);
    f.FormShow();
    f.ShowModal();
  });
}

}  // namespace dealer::jczl
