// "配件名称": the part-name list with its fills, import and batch delete.
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/jczl/forms.h"
#include "dealer/rights.h"

namespace dealer::jczl {

namespace {
// Holds no where or order clause, so each user appends its own tail, starting with a space. The id
// column has to stay in the list because Edit and Delete read it from the current record, although
// no grid column shows it.
const QString kAllNames = QStringLiteral("select id, pjmc, pjmc_jm, pjmc_wbjm, drph from AccessoriesName");
}

// Only builds and wires the window. No rows are read here; FormShow opens the query, so it has to
// run before the form is shown.
TForm_sjwh_pjmc::TForm_sjwh_pjmc(QWidget* parent) : vcl::Form(parent), Query_pjmc(Data().Conn) {
  setObjectName("Form_sjwh_pjmc");
  setWindowTitle("配件名称");
  auto* lay = new QHBoxLayout(this);
  auto col = [](const char* f, const char* t, int w, vcl::FooterKind k = vcl::FooterKind::None) {
    vcl::GridColumn c;
    c.fieldName = f;
    c.title = t;
    c.width = w;
    c.footerKind = k;
    return c;
  };
  GridEh_pjmc = vcl::NewDataGrid(this, "GridEh_pjmc", &Query_pjmc,
                                 {col("pjmc", "配件名称", 200, vcl::FooterKind::Count), col("pjmc_jm", "拼音简码", 90),
                                  col("pjmc_wbjm", "五笔简码", 90), col("drph", "导入批号", 110)});
  GridEh_pjmc->SetTitleSort(true);
  lay->addWidget(GridEh_pjmc, 1);
  auto* side = new QVBoxLayout;
  lay->addLayout(side);
  auto* grid = new QGridLayout;
  side->addLayout(grid);
  vcl::LabelledGrid fields(grid, this);
  auto edit = [&](const char* name, const char* label) { return AddLabelledEdit(this, fields, name, label); };
  pjmc = edit("pjmc", "配件名称:");
  pjmc_jm = edit("pjmc_jm", "拼音简码:");
  pjmc_wbjm = edit("pjmc_wbjm", "五笔简码:");
  // This hidden, read-only field stores the type-ahead prefix. The user cannot type into it:
  // eventFilter changes its text, and the textChanged signal then runs TypeAhead.
  pjmc_cx = new QLineEdit(this);
  pjmc_cx->setObjectName("pjmc_cx");
  pjmc_cx->setReadOnly(true);
  pjmc_cx->hide();
  auto* bar = new QVBoxLayout;
  side->addLayout(bar);
  Btn_save = AddBarButton(bar, "Btn_save", "保存[F1]", QKeySequence(Qt::Key_F1));
  Btn_edit = AddBarButton(bar, "Btn_edit", "修改[F2]", QKeySequence(Qt::Key_F2));
  Btn_del = AddBarButton(bar, "Btn_del", "删除[F3]", QKeySequence(Qt::Key_F3));
  Btn_dr_sx = AddBarButton(bar, "Btn_dr_sx", "从[属性库]中导入");
  Btn_dr_kc = AddBarButton(bar, "Btn_dr_kc", "从[库存]中导入");
  Btn_dr_excel = AddBarButton(bar, "Btn_dr_excel", "从[Excel]中导入");
  Btn_zjm = AddBarButton(bar, "Btn_zjm", "转简码");
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出 Excel");
  Btn_drsc = AddBarButton(bar, "Btn_drsc", "导入删除[Ins]", QKeySequence(Qt::Key_Insert));
  for (const char* t : {"[注] 什么时候用到配件名称？", "配件名称文本框为空时，按回车键弹出速查窗口",
                        "     1.进货管理 → 入库单  ", "实现快速录入配件名称", "     2.销售管理 → 销售单.急件和手工录入"})
    side->addWidget(new QLabel(t, this));
  side->addStretch();
  resize(760, 520);

  // textEdited fires for user typing but not for setText. When CopySelection fills the field, the
  // codes stored with the row are therefore kept and not generated again.
  connect(pjmc, &QLineEdit::textEdited, this, [this](const QString& t) {
    pjmc_jm->setText(GetPinyinInitials(t));
    pjmc_wbjm->setText(GetWubiCode(Data().Conn, t));
  });
  connect(Btn_save, &QPushButton::clicked, this, &TForm_sjwh_pjmc::Save);
  connect(Btn_edit, &QPushButton::clicked, this, &TForm_sjwh_pjmc::Edit);
  connect(Btn_del, &QPushButton::clicked, this, &TForm_sjwh_pjmc::Delete);
  connect(Btn_dr_sx, &QPushButton::clicked, this, [this] { Fill(PartNameSource::Attributes); });
  connect(Btn_dr_kc, &QPushButton::clicked, this, [this] { Fill(PartNameSource::Stock); });
  // The import form gets car_fresh as a callback, so it can bring this list up to date without
  // knowing the window. The same pattern serves the batch delete below.
  connect(Btn_dr_excel, &QPushButton::clicked, this, [this] {
    TForm_sheet_import f(PartNameImport([this] { car_fresh(); }), this);
    RunImportForm(f);
  });
  connect(Btn_zjm, &QPushButton::clicked, this, &TForm_sjwh_pjmc::ConvertInitials);
  connect(Btn_dc, &QPushButton::clicked, this, [this] { ExportList(this, Query_pjmc, *GridEh_pjmc); });
  connect(Btn_drsc, &QPushButton::clicked, this, [this] {
    TForm_batch_delete f([](const QString& b) { return DeleteNameBatch(Data().Conn, NameList::PartNames, b); },
                         [this] { car_fresh(); }, this);
    RunBatchDeleteForm(f);
  });
  connect(GridEh_pjmc->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TForm_sjwh_pjmc::CopySelection);
  connect(pjmc_cx, &QLineEdit::textChanged, this, &TForm_sjwh_pjmc::TypeAhead);
  // Without these two calls eventFilter would see no keys from the name field or the grid, and
  // both the character check and the type-ahead would stop working.
  pjmc->installEventFilter(this);
  GridEh_pjmc->installEventFilter(this);
}

// Sets the rights of the buttons and then loads the list. The three fill buttons share qx15, so
// they are granted or withheld together.
void TForm_sjwh_pjmc::FormShow() {
  SetBitBtnRight(Btn_save, nullptr, "qx12");
  SetBitBtnRight(Btn_edit, nullptr, "qx13");
  SetBitBtnRight(Btn_del, nullptr, "qx14");
  SetBitBtnRight(Btn_drsc, nullptr, "qx2526");
  SetBitBtnRight(Btn_dr_sx, nullptr, "qx15");
  SetBitBtnRight(Btn_dr_kc, nullptr, "qx15");
  SetBitBtnRight(Btn_dr_excel, nullptr, "qx15");
  SetBitBtnRight(Btn_zjm, nullptr, "qx16");
  SetBitBtnRight(Btn_dc, nullptr, "qx17");
  // Sorting by descending id puts the latest inserted names on top, where a user who has just
  // saved one will look.
  Query_pjmc.SetSQL(kAllNames + " order by id desc").Open();
}

// Called after the changes made in this window. When ReopenKeepingRow reports success nothing more
// is done; otherwise the full list is opened again, newest first and without any type-ahead
// condition.
void TForm_sjwh_pjmc::car_fresh() {
  if (ReopenKeepingRow(Query_pjmc, GridEh_pjmc)) return;
  Query_pjmc.SetSQL(kAllNames + " order by id desc").Open();
}

// Follows the grid selection and loads the row into the three edits, which Save and Edit later
// read. It does nothing while Converting is set, so the row changes of a conversion do not
// overwrite the edits.
void TForm_sjwh_pjmc::CopySelection() {
  if (!Converting.isEmpty() || Query_pjmc.IsEmpty()) return;
  const int row = GridEh_pjmc->CurrentSourceRow();
  if (row < 0) return;
  // FieldByName reads the query's current record, so the query must first be moved to the row that
  // the grid reports.
  Query_pjmc.MoveTo(row);
  pjmc->setText(Query_pjmc.FieldByName("pjmc").AsString());
  pjmc_jm->setText(Query_pjmc.FieldByName("pjmc_jm").AsString());
  pjmc_wbjm->setText(Query_pjmc.FieldByName("pjmc_wbjm").AsString());
}

// Inserts a new row even when one is selected in the grid; changing the selected row is left to
// Edit. The batch number drph is not among the inserted columns.
void TForm_sjwh_pjmc::Save() {
  if (pjmc->text().isEmpty()) {
    vcl::ShowInfo("[配件名称]不能为空！", this);
    pjmc->setFocus();
    return;
  }
  Data().Conn.Exec("insert into AccessoriesName (pjmc, pjmc_jm, pjmc_wbjm) values (:m, :jm, :wb)",
                   {{"m", pjmc->text()}, {"jm", pjmc_jm->text()}, {"wb", pjmc_wbjm->text()}});
  car_fresh();
}

// Takes the new values from the edits but the id from the selected row. The name is checked first,
// then that a row is selected.
void TForm_sjwh_pjmc::Edit() {
  if (pjmc->text().isEmpty()) {
    vcl::ShowInfo("[配件名称]不能为空！", this);
    pjmc->setFocus();
    return;
  }
  if (Query_pjmc.IsEmpty() || GridEh_pjmc->CurrentSourceRow() < 0) return;
  Query_pjmc.MoveTo(GridEh_pjmc->CurrentSourceRow());
  Data().Conn.Exec("update AccessoriesName set pjmc = :m, pjmc_jm = :jm, pjmc_wbjm = :wb where id = :id",
                   {{"m", pjmc->text()},
                    {"jm", pjmc_jm->text()},
                    {"wb", pjmc_wbjm->text()},
                    {"id", Query_pjmc.FieldByName("id").AsLargeInt()}});
  car_fresh();
}

// The id is read after the confirmation, straight before the delete, so it belongs to the row that
// is selected at that moment.
void TForm_sjwh_pjmc::Delete() {
  if (!Query_pjmc.Active() || Query_pjmc.IsEmpty() || GridEh_pjmc->CurrentSourceRow() < 0) return;
  if (vcl::MsgBox("您确定要删除此项目中的配件吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  Query_pjmc.MoveTo(GridEh_pjmc->CurrentSourceRow());
  Data().Conn.Exec("delete from AccessoriesName where id = :id", {{"id", Query_pjmc.FieldByName("id").AsLargeInt()}});
  car_fresh();
}

// Serves both fill buttons; source selects the question, the rows to take and the closing message.
// The list is refreshed before the message, so the new names are already visible behind it.
void TForm_sjwh_pjmc::Fill(PartNameSource source) {
  const bool attrs = source == PartNameSource::Attributes;
  if (!vcl::AskYesNo(attrs ? "您确定要导入属性库中的配件名称吗？" : "您确定要导入库存中的配件名称吗？", this)) return;
  FillPartNames(Data().Conn, source);
  car_fresh();
  vcl::ShowInfo(attrs ? "属性库配件名称导入成功！" : "库存配件名称导入成功！", this);
}

// Works on the rows the query holds now. After typing a prefix in the grid, that means the
// matching names and not the whole table.
void TForm_sjwh_pjmc::ConvertInitials() {
  if (!Query_pjmc.Active() || Query_pjmc.IsEmpty()) return;
  if (!vcl::AskYesNo("您确定要将查询出的这些配件全部转简码吗？", this)) return;
  // Any non-empty text blocks CopySelection. It is cleared as the last step, so the selection
  // changes caused by car_fresh are covered as well.
  Converting = "OK";
  ConvertListInitials(this, Query_pjmc, "AccessoriesName", "pjmc", "pjmc_jm", "pjmc_wbjm");
  car_fresh();
  setWindowTitle("配件名称");
  vcl::ShowInfo("转换成功！", this);
  Converting.clear();
}

// Runs on each change of the hidden prefix. An empty prefix brings back all names, sorted by name
// instead of by id.
void TForm_sjwh_pjmc::TypeAhead() {
  const QString x = pjmc_cx->text();
  if (x.isEmpty()) {
    Query_pjmc.SetSQL(kAllNames + " order by pjmc asc").Open();
    setWindowTitle("配件名称");
  } else {
    // Compares the first n characters of the pinyin code with the prefix: for "fd", n is 2 and
    // rows whose code begins with "fd" remain. Using substr and not like means no character acts
    // as a wildcard.
    Query_pjmc.SetSQL(kAllNames + " where substr(pjmc_jm, 1, :n) = :x order by pjmc asc")
        .Bind("x", x)
        .Bind("n", x.size())
        .Open();
    setWindowTitle("配件名称查询 ┄（" + x + "）");
  }
}

void TForm_sjwh_pjmc::StripForbidden() {
  QString t = pjmc->text();
  t.remove('[').remove(']').remove('\'');
  pjmc->setText(t);
}

// Returning true swallows the key, and returning false lets the watched widget handle it. Events
// other than key presses go to the base class.
bool TForm_sjwh_pjmc::eventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() != QEvent::KeyPress) return vcl::Form::eventFilter(obj, ev);
  auto* ke = static_cast<QKeyEvent*>(ev);
  if (obj == pjmc) {
    const int k = ke->key();
    // Only Shift on its own lifts the ban on these keys. With no modifier, or with Ctrl and Shift
    // together, they are refused.
    const bool shiftOnly = ke->modifiers() == Qt::ShiftModifier;
    if ((k == Qt::Key_Apostrophe || k == Qt::Key_BracketLeft || k == Qt::Key_BracketRight) && !shiftOnly) {
      vcl::MsgBox("非法字符，不能输入！", vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
      // The filter runs before the edit receives the key, so the refused character is not in the
      // text yet. This call removes such characters that came in another way, for example by
      // pasting.
      StripForbidden();
      return true;
    }
    return false;
  }
  if (obj == GridEh_pjmc) {
    if (forms::IsCtrlDelete(ke)) return true;
    if (ke->key() == Qt::Key_Backspace) {
      // Drops the last character, so "abc" becomes "ab". On an empty prefix nothing is cut, the
      // text stays equal, and no textChanged signal or new query follows.
      pjmc_cx->setText(pjmc_cx->text().chopped(pjmc_cx->text().isEmpty() ? 0 : 1));
      return true;
    }
    const QString t = ke->text();
    // Only a single ASCII letter or digit extends the prefix. Arrow keys, Enter and the like do
    // not pass this test and reach the grid as usual.
    if (t.size() == 1 && t[0].unicode() < 128 && t[0].isLetterOrNumber()) {
      pjmc_cx->setText(pjmc_cx->text() + t);
      return true;
    }
  }
  return false;
}

// Declared here instead of in a header, so the signatures must match the definitions in the other
// files of the module, such as RegisterReminders in reminders_form.cpp.
void RegisterDictionary();
void RegisterPartFiles();
void RegisterReminders();
void RegisterPartnerImports();
void RegisterStaffForms();
void RegisterOldVersion();
void RegisterBirthdays();

// Makes the module's windows known to the form registry by class name. A new group of forms needs
// a declaration above and a call here, or it cannot be opened by name.
void RegisterForms() {
  RegisterBirthdays();
  RegisterOldVersion();
  RegisterStaffForms();
  RegisterPartnerImports();
  RegisterDictionary();
  RegisterPartFiles();
  RegisterReminders();
  RegisterForm("TForm_sjwh_pjmc", [](const OpenRequest& r) {
    // The form lives on the stack for the length of the modal run. FormShow comes first because it
    // sets the rights and loads the list.
    TForm_sjwh_pjmc f(r.owner);
    f.FormShow();
    f.ShowModal();
  });
}

}  // namespace dealer::jczl
