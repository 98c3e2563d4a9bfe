// The Excel import form every master-data import uses, and the batch delete of an import.
#include <algorithm>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/jczl/forms.h"
#include "dealer/part_files.h"
#include "dealer/sheet_import.h"
#include "win/shell.h"

namespace dealer::jczl {

namespace {

// Imports an Excel sheet in steps steered by a SheetImportPlan, which supplies the texts, target,
// columns and run callback for one shared form. Saving stages the sheet under the plan's target,
// the boxes then map its columns to the plan's, and importing hands that mapping to run. dr_bs
// remembers that a sheet was staged, so that closing the form drops it. The batch delete form
// likewise gets its work as callbacks. Both are shown by the runners kept here, or modally when
// none is set.
std::function<void(TForm_sheet_import&)> g_importRunner;
std::function<void(TForm_batch_delete&)> g_batchRunner;

}  // namespace

// The runner takes over from exec() in RunImportForm; setting an empty function brings the modal
// dialog back.
void SetImportRunner(std::function<void(TForm_sheet_import&)> runner) { g_importRunner = std::move(runner); }
void SetBatchDeleteRunner(std::function<void(TForm_batch_delete&)> runner) { g_batchRunner = std::move(runner); }

namespace {

// Both name lists share this one-column plan; the list value picks the texts, the target and the
// column.
SheetImportPlan NameListImport(NameList list, std::function<void()> after) {
  const bool parts = list == NameList::PartNames;
  const QString what = parts ? "配件名称" : "车型名称";
  SheetImportPlan s;
  s.formName = parts ? "Form_sjwh_pjmc_excel" : "Form_sjwh_cx_excel";
  s.caption = parts ? "Excel导入配件名称" : "Excel导入车型";
  s.target = NameListTarget(list);
  // In each pair the first text labels the box on the form and the second is the target column,
  // which is also the key in the mapping given to run.
  s.columns = {{what, NameListColumn(list)}};
  s.confirm = "是否确认要将Excel数据导入" + what + "？";
  s.requiredMessage = what + "一项不能为空！";
  s.run = [list](vcl::Connection& c, const QMap<QString, QString>& m, const QString& batch, const auto& progress) {
    // The lookup finds a value because the form refuses to import while its first box is blank,
    // and this plan has no other box.
    NameImportResult r = ImportNameList(c, list, m.value(NameListColumn(list)), batch, progress);
    // Blank rows are reported together with duplicates: 5 duplicates and 2 blanks show as 7
    // skipped.
    return SheetImportPlan::Outcome{r.added, r.duplicates + r.empty, r.failed};
  };
  s.after = std::move(after);
  return s;
}

}  // namespace

SheetImportPlan PartNameImport(std::function<void()> after) { return NameListImport(NameList::PartNames, std::move(after)); }
SheetImportPlan CarModelImport(std::function<void()> after) { return NameListImport(NameList::CarModels, std::move(after)); }

SheetImportPlan PartFileImport(std::function<void()> after) {
  SheetImportPlan s;
  s.formName = "Form_sjwh_pjsx_excel";
  s.caption = "Excel导入配件属性库";
  s.target = "Attributes";
  // The part name leads the list because the form treats its first box as the required one.
  const QStringList labels = {"配件名称", "配件编码", "车型", "产地", "单位", "配件分类",
                              "通用车型", "原厂编码", "互换码", "进货价", "备注"};
  // Labels and PartImportColumns() are paired by position. Both must keep the same order, and
  // there must be a column for each of the 11 labels.
  for (int i = 0; i < labels.size(); ++i) s.columns.push_back({labels[i], PartImportColumns()[i]});
  s.confirm = "是否确认要将Excel数据导入配件属性库？";
  s.requiredMessage = "配件名称一项不能为空！";
  s.run = [](vcl::Connection& c, const QMap<QString, QString>& m, const QString& batch, const auto& progress) {
    // Adapts the importer's progress, which reports a part key, to the form's, which wants one
    // line of text: code, name, model and origin joined by spaces. An empty progress callback is
    // tolerated.
    PartImportResult r = ImportPartFiles(c, m, batch, [&](int i, const PartKey& k) {
      if (progress) progress(i, QStringList{k.pjbm, k.pjmc, k.cx, k.cd}.join(' '));
    });
    // This plan also passes notes on, which Import lists below the totals; the other plans leave
    // them empty.
    return SheetImportPlan::Outcome{r.added, r.existing + r.empty, r.failed, r.notes};
  };
  s.after = std::move(after);
  return s;
}

SheetImportPlan PartnerImport(khgl::PartnerFile file) {
  SheetImportPlan s;
  s.target = khgl::PartnerImportTarget(file);
  for (const auto& c : khgl::PartnerImportColumns(file)) s.columns.push_back(c);
  // Each requiredMessage speaks about the first import column of its file, since that is the box
  // the form checks.
  switch (file) {
    case khgl::PartnerFile::Customers:
      s.formName = "Form_khgl_khda_excel";
      s.caption = "Excel导入客户档案";
      s.confirm = "是否确认要将Excel数据导入客户档案？";
      s.requiredMessage = "客户名称一项不能为空！";
      break;
    case khgl::PartnerFile::Suppliers:
      s.formName = "Form_khgl_gysda_excel";
      s.caption = "Excel导入供应商档案";
      s.confirm = "是否确认要将Excel数据导入供应商档案？";
      s.requiredMessage = "供应商名称一项不能为空！";
      break;
    case khgl::PartnerFile::Members:
      s.formName = "Form_hygl_khda_excel";
      s.caption = "Excel导入会员档案";
      s.confirm = "是否确认要将Excel数据导入会员档案？";
      s.requiredMessage = "会员卡号一项不能为空！";
      break;
  }
  s.run = [file](vcl::Connection& c, const QMap<QString, QString>& m, const QString& batch, const auto& progress) {
    khgl::PartnerImportResult r = khgl::ImportPartners(c, file, m, batch, progress);
    return SheetImportPlan::Outcome{r.added, r.duplicates + r.empty, r.failed};
  };
  // No after callback is set, as no list form waits behind this import; Import tests for that
  // before calling it.
  return s;
}

void RegisterPartnerImports() {
  const std::pair<const char*, khgl::PartnerFile> forms[] = {{"TForm_khgl_khda_excel", khgl::PartnerFile::Customers},
                                                             {"TForm_khgl_gysda_excel", khgl::PartnerFile::Suppliers},
                                                             {"TForm_hygl_khda_excel", khgl::PartnerFile::Members}};
  // The handler copies file, because the local array is gone by the time a form is opened.
  for (const auto& [name, file] : forms)
    RegisterForm(name, [file](const OpenRequest& r) {
      // The form lives on the handler's stack, so a runner must be finished with it when it
      // returns.
      TForm_sheet_import f(PartnerImport(file), r.owner);
      RunImportForm(f);
    });
}

// Builds one mapping row for each plan column, so E[i] and plan_.columns[i] belong together in all
// the methods below. The plan needs at least one column, because E[0] is read without a check.
TForm_sheet_import::TForm_sheet_import(SheetImportPlan plan, QWidget* parent)
    : vcl::Form(parent), plan_(std::move(plan)) {
  setObjectName(plan_.formName);
  setWindowTitle(plan_.caption);
  auto* lay = new QVBoxLayout(this);
  auto* fileRow = new QHBoxLayout;
  lay->addLayout(fileRow);
  excel_name = new QLineEdit(this);
  excel_name->setObjectName("excel_name");
  excel_name->setReadOnly(true);
  fileRow->addWidget(new QLabel("Excel文件:", this));
  fileRow->addWidget(excel_name, 1);
  SpeedButton1 = vcl::NewButton(this, "SpeedButton1", "...", fileRow);
  fileRow->addWidget(new QLabel("第", this));
  C_page = new QComboBox(this);
  C_page->setObjectName("C_page");
  C_page->setEditable(true);
  for (int i = 1; i <= 9; ++i) C_page->addItem(QString::number(i));
  fileRow->addWidget(C_page);
  fileRow->addWidget(new QLabel("页", this));
  BitBtn3 = vcl::NewButton(this, "BitBtn3", "保存", fileRow);

  auto* group = new QGroupBox("设置对应字段", this);
  lay->addWidget(group);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("【Excel名称】", group), 0, 0);
  for (int i = 0; i < plan_.columns.size(); ++i) {
    auto* box = new QComboBox(group);
    // Names count from 1, so E[0] is E_1. SaveMapping passes these names on with the mapping, so
    // they are more than labels for the widgets.
    box->setObjectName(QStringLiteral("E_%1").arg(i + 1));
    box->setEditable(true);
    box->setMinimumWidth(160);
    E << box;
    grid->addWidget(new QLabel("【" + plan_.columns[i].first + "】", group), i + 1, 0);
    grid->addWidget(box, i + 1, 1);
    // The lambda reads the two buttons when it fires, not here. They are created further down, and
    // no box text changes before that.
    connect(box, &QComboBox::currentTextChanged, this, [this] {
      BitBtn1->setEnabled(true);
      BitBtn2->setEnabled(true);
    });
  }
  auto* buttons = new QHBoxLayout;
  lay->addLayout(buttons);
  BitBtn1 = vcl::NewButton(this, "BitBtn1", "导入Excel", buttons);
  BitBtn2 = vcl::NewButton(this, "BitBtn2", "保存设置", buttons);
  BitBtn4 = vcl::NewButton(this, "BitBtn4", "打开设置", buttons);
  BitBtn_del = vcl::NewButton(this, "BitBtn_del", "删除表", buttons);
  BitBtn5 = vcl::NewButton(this, "BitBtn5", "导入说明", buttons);
  AddShortcut(QKeySequence(Qt::Key_F3), BitBtn_del);
  auto* note = new QLabel("[注] 导入Excel数据之前，先将Excel文档的数据格式设置为文本格式", this);
  lay->addWidget(note);
  // Importing and saving the mapping wait until a box changes; opening a saved mapping waits until
  // SaveSheet has staged a sheet.
  BitBtn1->setEnabled(false);
  BitBtn2->setEnabled(false);
  BitBtn4->setEnabled(false);

  connect(SpeedButton1, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, QString(), "*.xls", "Excel (*.xls *.xlsx)");
    // A cancelled dialog gives an empty name and leaves the earlier choice in place.
    if (!f.isEmpty() && QFileInfo::exists(f)) excel_name->setText(QFileInfo(f).absoluteFilePath());
  });
  connect(BitBtn3, &QPushButton::clicked, this, &TForm_sheet_import::SaveSheet);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm_sheet_import::Import);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm_sheet_import::SaveMapping);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm_sheet_import::LoadMapping);
  connect(BitBtn_del, &QPushButton::clicked, this, &TForm_sheet_import::DropTable);
  connect(BitBtn5, &QPushButton::clicked, this, &TForm_sheet_import::OpenHelp);
  excel_name->setFocus();
}

TForm_sheet_import::~TForm_sheet_import() = default;

// Stages the chosen page and then offers its columns in the boxes. A failure leaves the boxes and
// dr_bs as they were, so the user can drop the table and save again.
void TForm_sheet_import::SaveSheet() {
  if (excel_name->text().isEmpty()) {
    vcl::ShowInfo("请选择您要导入的Excel文件！", this);
    excel_name->setFocus();
    return;
  }
  try {
    // The page box is editable, so pages beyond 9 can be typed; text that is no number arrives as
    // 0.
    StageSheet(Data().Conn, excel_name->text(), C_page->currentText().trimmed().toInt(), plan_.target);
  } catch (const std::exception&) {
    vcl::ShowInfo("Excel保存错误，数据表已存在，请点击删除表(F3键)后再点击[保存]！", this);
    return;
  }
  // Set only after staging has succeeded. Otherwise done() would drop a table that was there
  // before this form tried to save.
  dr_bs = true;
  FillColumns();
  BitBtn4->setEnabled(true);
  vcl::ShowInfo("Excel数据保存成功，请设置对应字段！", this);
}

void TForm_sheet_import::FillColumns() {
  const QStringList columns = StagingColumns(Data().Conn, plan_.target);
  for (QComboBox* box : E) {
    // Refilling would otherwise fire currentTextChanged and enable the import and save buttons as
    // if the user had chosen a column.
    QSignalBlocker block(box);
    box->clear();
    box->addItems(columns);
    // Adding items to an empty combo box selects the first one. Clearing index and text leaves the
    // column unmapped until someone picks it.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
  }
}

void TForm_sheet_import::SaveMapping() {
  if (E[0]->currentText().trimmed().isEmpty()) {
    vcl::ShowInfo(plan_.requiredMessage, this);
    E[0]->setFocus();
    return;
  }
  // The dealer:: prefix is needed because the member of the same name hides the free function.
  // Blank boxes are passed along too.
  for (int i = 0; i < E.size(); ++i)
    dealer::SaveMapping(Data().Conn, plan_.target, E[i]->objectName(), E[i]->currentText(), plan_.columns[i].second);
  vcl::ShowInfo("保存设置成功！", this);
}

void TForm_sheet_import::LoadMapping() {
  if (!HasMapping(Data().Conn, plan_.target)) return;
  for (int i = 0; i < E.size(); ++i) {
    const QString v = dealer::LoadMapping(Data().Conn, plan_.target, plan_.columns[i].second);
    // A column without a saved value keeps what its box shows now.
    if (!v.isEmpty()) E[i]->setEditText(v);
  }
  // Needed when the saved texts equal those already shown: no change signal fires then, and the
  // button would stay disabled.
  BitBtn1->setEnabled(true);
}

// Collects the mapping, runs the plan, reports the totals and closes the form. With a blank first
// box or a refused question nothing has been touched yet.
void TForm_sheet_import::Import() {
  if (E[0]->currentText().trimmed().isEmpty()) {
    vcl::ShowInfo(plan_.requiredMessage, this);
    E[0]->setFocus();
    return;
  }
  if (!vcl::AskYesNo(plan_.confirm, this)) return;
  QMap<QString, QString> mapping;
  // Keys are target columns and values are sheet columns. Blank boxes are left out, so run sees
  // them as absent instead of as empty names.
  for (int i = 0; i < E.size(); ++i)
    if (!E[i]->currentText().trimmed().isEmpty()) mapping[plan_.columns[i].second] = E[i]->currentText().trimmed();
  // Taken once before the run, so that all its rows get the same batch number.
  const QString batch = ImportBatchNumber(QDateTime::currentDateTime());
  SheetImportPlan::Outcome out;
  try {
    out = plan_.run(Data().Conn, mapping, batch, [this](int i, const QString& text) {
      setWindowTitle(QStringLiteral("正在导入Excel数据...%1 %2").arg(i).arg(text));
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
  } catch (const SheetImportError& e) {
    // Progress has overwritten the title, so it is put back here as after a success. The form
    // stays open with the sheet still staged, and the mapping can be corrected and tried again.
    setWindowTitle(plan_.caption);
    vcl::MsgBox(QString::fromStdString(e.what()), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
    return;
  }
  setWindowTitle(plan_.caption);
  // Runs before the message, so the list behind the form is already refreshed when the totals
  // appear.
  if (plan_.after) plan_.after();
  QString text = QStringLiteral("Excel数据导入成功！\n导入 %1 条，跳过 %2 条，失败 %3 条。")
                     .arg(out.added)
                     .arg(out.skipped)
                     .arg(out.failed);
  // The rows left out by name, the first ones of a long list.
  constexpr int kShown = 20;
  // With 23 notes, 20 are listed and the closing line counts the other 3. The cast gives std::min
  // two arguments of the same type.
  for (int i = 0; i < std::min(kShown, int(out.notes.size())); ++i) text += "\n" + out.notes[i];
  if (out.notes.size() > kShown) text += QStringLiteral("\n……另有 %1 行未列出").arg(out.notes.size() - kShown);
  vcl::ShowInfo(text, this);
  // accept() leads to done(), which drops the staged sheet; nothing may read it after this.
  accept();
}

void TForm_sheet_import::DropTable() {
  try {
    if (DropStaging(Data().Conn, plan_.target)) {
      // The table is gone, so done() has nothing left to drop.
      dr_bs = false;
      vcl::ShowInfo("成功删除表！", this);
    }
  } catch (const vcl::DbError&) {
    // Nothing to drop or not ours to drop: as silent as a drop of no table.
  }
}

void TForm_sheet_import::OpenHelp() {
  // Kept in a variable so that the pointer from c_str() stays valid during the call.
  const std::wstring doc = HelpDocument().toStdWString();
  ShellExecuteW(nullptr, L"open", doc.c_str(), L"", L"", 1);
}

// QDialog's accept and reject both end here, which makes it the one place to drop the staged
// sheet. A database error is swallowed so that it cannot keep the form open, and the flag is
// cleared even then, so a second call does not try again.
void TForm_sheet_import::done(int r) {
  if (dr_bs) {
    try {
      DropStaging(Data().Conn, plan_.target);
    } catch (const vcl::DbError&) {
    }
    dr_bs = false;
  }
  vcl::Form::done(r);
}

TForm_batch_delete::TForm_batch_delete(std::function<int(const QString&)> remove, std::function<void()> after,
                                       QWidget* parent)
    : vcl::Form(parent), remove_(std::move(remove)), after_(std::move(after)) {
  setObjectName("Form_phsc");
  setWindowTitle("导入删除");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("输入要删除的导入批号:", this));
  drph = new QLineEdit(this);
  drph->setObjectName("drph");
  lay->addWidget(drph);
  auto* row = new QHBoxLayout;
  lay->addLayout(row);
  Btn_save = AddBarButton(row, "Btn_save", "开始删除[F1]", QKeySequence(Qt::Key_F1));
  // No shortcut is passed because QDialog itself rejects on Esc.
  Btn_close = AddBarButton(row, "Btn_close", "关闭[Esc]");
  connect(Btn_save, &QPushButton::clicked, this, &TForm_batch_delete::Run);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  drph->setFocus();
}

void TForm_batch_delete::Run() {
  if (drph->text().trimmed().isEmpty()) {
    vcl::ShowInfo("导入批号不能为空！", this);
    drph->setFocus();
    return;
  }
  // Two questions guard a deletion that cannot be undone; a no to either leaves the data alone and
  // the form open.
  if (!vcl::AskYesNo("数据删除不能恢复，是否确认要删除该导入批号的全部数据？", this)) return;
  if (!vcl::AskYesNo("再次确认是否要删除？", this)) return;
  remove_(drph->text());
  vcl::MsgBox("     删除成功     ", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
  // The owner's list is refreshed before this form closes.
  if (after_) after_();
  accept();
}

// A runner receives the finished form and decides itself whether and how to show it.
void RunImportForm(TForm_sheet_import& f) {
  if (g_importRunner)
    g_importRunner(f);
  else
    f.exec();
}

void RunBatchDeleteForm(TForm_batch_delete& f) {
  if (g_batchRunner)
    g_batchRunner(f);
  else
    f.exec();
}

}  // namespace dealer::jczl
