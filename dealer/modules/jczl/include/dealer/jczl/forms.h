// Forms of the master data: the Excel import form shared by every master-data import,
// the batch delete of one import, and the part-name list.
#pragma once
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVector>
#include <functional>

#include "dealer/name_lists.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::jczl {

// What one import form imports: its staging target, the target columns with their
// labels (chooser E_1 is the first and required), its texts, and the import itself.
struct SheetImportSpec {
  QString formName;   // object name, "Form_sjwh_pjmc_excel"
  QString caption;    // "Excel导入配件名称"
  QString target;     // staging target, "AccessoriesName"
  QVector<std::pair<QString, QString>> columns;  // (label, target column), E_1 first
  QString confirm;          // "是否确认要将Excel数据导入配件名称？"
  QString requiredMessage;  // "配件名称一项不能为空！"
  struct Outcome {
    int added = 0, skipped = 0, failed = 0;
  };
  // Runs the import of the mapped columns (target column -> staging column) in one
  // transaction; progress(row, text) shows each row.
  std::function<Outcome(vcl::Connection&, const QMap<QString, QString>&, const QString& batch,
                        const std::function<void(int, const QString&)>& progress)>
      run;
  std::function<void()> after;  // refreshes the opener's list
};

SheetImportSpec PartNameImport(std::function<void()> after = {});
SheetImportSpec CarModelImport(std::function<void()> after = {});
SheetImportSpec PartFileImport(std::function<void()> after = {});

// The import form: copy a sheet into the staging table ("保存"), choose the columns,
// save or reload the mapping, import, drop the staging table. The staging table this
// form made is dropped when it closes.
class TForm_sheet_import : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sheet_import(SheetImportSpec spec, QWidget* parent = nullptr);
  ~TForm_sheet_import() override;

  QLineEdit* excel_name;
  QComboBox* C_page;
  QVector<QComboBox*> E;  // E_1 .. E_n
  QPushButton *SpeedButton1, *BitBtn3, *BitBtn1, *BitBtn2, *BitBtn4, *BitBtn_del, *BitBtn5;
  bool dr_bs = false;  // this form made the staging table

  void SaveSheet();     // "保存"
  void SaveMapping();   // "保存设置"
  void LoadMapping();   // "打开设置"
  void Import();        // "导入Excel"
  void DropTable();     // "删除表"
  void OpenHelp();      // "导入说明"
  static QString HelpDocument() { return QStringLiteral("Excel文件导入说明.doc"); }

 protected:
  void done(int r) override;

 private:
  void FillColumns();
  SheetImportSpec spec_;
};

// "导入删除": deletes every row of one import batch after two confirmations.
class TForm_batch_delete : public vcl::Form {
  Q_OBJECT
 public:
  TForm_batch_delete(std::function<int(const QString& batch)> remove, std::function<void()> after,
                     QWidget* parent = nullptr);
  QLineEdit* drph;
  QPushButton *Btn_save, *Btn_close;
  void Run();

 private:
  std::function<int(const QString&)> remove_;
  std::function<void()> after_;
};

// "配件名称": the part-name list.
class TForm_sjwh_pjmc : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_pjmc(QWidget* parent = nullptr);
  vcl::Query Query_pjmc;
  vcl::DataGrid* GridEh_pjmc;
  QLineEdit *pjmc, *pjmc_jm, *pjmc_wbjm, *pjmc_cx;
  QPushButton *Btn_save, *Btn_edit, *Btn_del, *Btn_dr_sx, *Btn_dr_kc, *Btn_dr_excel, *Btn_zjm, *Btn_dc, *Btn_drsc;
  QString Converting;

  void FormShow();
  void car_fresh();
  void Save();
  void Edit();
  void Delete();
  void Fill(PartNameSource source);
  void ConvertInitials();
  void TypeAhead();

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void CopySelection();
  void StripForbidden();
};

// Shows a child form modally, or hands it to the runner a test installed.
void RunImportForm(TForm_sheet_import& f);
void RunBatchDeleteForm(TForm_batch_delete& f);
// Test seams: run a modal child form instead of showing it.
void SetImportRunner(std::function<void(TForm_sheet_import&)> runner);
void SetBatchDeleteRunner(std::function<void(TForm_batch_delete&)> runner);

}  // namespace dealer::jczl
