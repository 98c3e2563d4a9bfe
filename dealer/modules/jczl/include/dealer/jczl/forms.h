// Forms of the master data: the Excel import form shared by every master-data import,
// the batch delete of one import, and the part-name list.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QRadioButton>
#include <QDateEdit>
#include <QVector>
#include <functional>

#include "dealer/controls.h"
#include "dealer/name_lists.h"
#include "dealer/part_files.h"
#include "dealer/reminders.h"
#include "dealer/khgl/partner_import.h"
#include "dealer/old_version.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::jczl {

// Runs the list's statement again and returns to the same row (the last one when fewer
// remain); false, running nothing, when the list is closed or empty.
bool ReopenKeepingRow(vcl::Query& list, vcl::DataGrid* grid);
// Rewrites the initials of every listed row from its name, in one transaction, showing
// "正在转简码..." and the row number as the caption of `form` while it runs. `wubiColumn`
// may be empty (pinyin only).
void ConvertListInitials(QWidget* form, const vcl::Query& list, const QString& table, const QString& nameColumn,
                         const QString& pinyinColumn, const QString& wubiColumn);
// Exports the list to an Excel file the user names; nothing while the list is closed
// or empty.
void ExportList(QWidget* owner, const vcl::Query& list, const vcl::DataGrid& grid);
// The list's print preview under the window's caption; nothing without rows.
void PrintList(QWidget* owner, const vcl::Query& list, const vcl::DataGrid& grid);
// A line edit named `name`, laid with its label on `fields`.

// What one import form imports: its staging target, the target columns with their
// labels (chooser E_1 is the first and required), its texts, and the import itself.
struct SheetImportPlan {
  QString formName;   // object name, "Form_sjwh_pjmc_excel"
  QString caption;    // "Excel导入配件名称"
  QString target;     // staging target, "AccessoriesName"
  QVector<std::pair<QString, QString>> columns;  // (label, target column), E_1 first
  QString confirm;          // "是否确认要将Excel数据导入配件名称？"
  QString requiredMessage;  // "配件名称一项不能为空！"
  struct Outcome {
    int added = 0, skipped = 0, failed = 0;
    QStringList notes;  // each row skipped or failed and why, where the import names them
  };
  // Runs the import of the mapped columns (target column -> staging column) in one
  // transaction; progress(row, text) shows each row.
  std::function<Outcome(vcl::Connection&, const QMap<QString, QString>&, const QString& batch,
                        const std::function<void(int, const QString&)>& progress)>
      run;
  std::function<void()> after;  // refreshes the opener's list
};

SheetImportPlan PartNameImport(std::function<void()> after = {});
SheetImportPlan CarModelImport(std::function<void()> after = {});
SheetImportPlan PartFileImport(std::function<void()> after = {});
SheetImportPlan PartnerImport(khgl::PartnerFile file);

// The import form: copy a sheet into the staging table ("保存"), choose the columns,
// save or reload the mapping, import, drop the staging table. The staging table this
// form made is dropped when it closes.
class TForm_sheet_import : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sheet_import(SheetImportPlan plan, QWidget* parent = nullptr);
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
  SheetImportPlan plan_;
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

// One page of the data dictionary: a DataDictionary category and its columns.
struct DictPage {
  QString word;      // short word of the page's controls: cx, tycx, cd, ...
  QString caption;   // tab caption
  QString category;  // lb
  QVector<vcl::GridColumn> columns;
  bool dialog = false;  // edited through a dialog (car models, salesmen), else in the grid
};
const QVector<DictPage>& DictPages();

class TForm_sjwh_jbxx;

// "车型[新增]" / "业务员[新增]": the entry dialog of the car-model and salesman pages.
class TForm_dict_entry : public vcl::Form {
  Q_OBJECT
 public:
  // salesman: the salesman dialog (mc, bz, sl, sl2), else the car-model one (mc, mc_jm).
  TForm_dict_entry(bool salesman, TForm_sjwh_jbxx* dictionary, QWidget* parent = nullptr);
  QString EditId;
  QLineEdit *mc, *mc_jm = nullptr, *bz = nullptr, *sl = nullptr, *sl2 = nullptr;
  QPushButton *Btn_bc, *Btn_bcfh, *Btn_tc;
  bool Save();  // false when refused or failed (its message shown)
  void SaveAndReturn();

 private:
  bool salesman_;
  TForm_sjwh_jbxx* dictionary_;
};

// "数据字典": the pick lists kept in DataDictionary, one page per category.
class TForm_sjwh_jbxx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_jbxx(QWidget* parent = nullptr);
  ~TForm_sjwh_jbxx() override;
  QString CallerTag;
  QTabWidget* PageControl1;
  QVector<vcl::Query*> queries;
  QVector<vcl::DataGrid*> grids;
  QVector<QPushButton*> addButtons, saveButtons, delButtons;
  QLineEdit *cxmc, *yyy_mc;
  QPushButton *Btn_cxcx, *Btn_zjm, *Btn_cx_dr, *Btn_wxxm_dc, *Btn_drsc, *Btn_yyycx, *Btn_yyy_dc;

  void FormShow();
  void ShowPage(int index);   // rights and reload of the page
  void Add(int index);
  void SaveChanges(int index);
  void Delete(int index);
  void SearchCarModels();
  void SearchSalesmen();
  void ConvertInitials();
  void cx_fresh();
  void yyy_fresh();

 protected:
  void done(int r) override;

 private:
  void Fresh(int index);
  void OpenEntry(bool salesman, bool edit);
};

// "配件属性、档案[新增]" / "[修改]": the editor of one part file.
class TForm_sjwh_pjsx_add_edit : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_pjsx_add_edit(QWidget* parent = nullptr);
  QString EditId, OldPjbm, OldPjmc, OldCx, OldCd, CallerTag;
  QMap<QString, QLineEdit*> edits;      // pjbm, pjmc, ycbm, hhm, prices, kcsx, kcxx, bz, initials
  QMap<QString, QComboBox*> combos;     // pjfl, cx, tycx, cd, dw
  QPushButton *Btn_save, *Btn_close;
  std::function<void()> after;          // the list's car_fresh
  void FormShow();
  void Load(qlonglong id);
  bool Save();
  void PurchasePriceChanged();
  PartRecord Record() const;

 private:
  QString Text(const QString& name) const;
};

// "配件属性、档案": the part-file list.
class TForm_sjwh_pjsx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_pjsx(QWidget* parent = nullptr);
  vcl::Query Query_sx;
  vcl::DataGrid* GridEh_sx;
  QLineEdit *pjmc, *pjbm, *cx, *cd, *pjfl, *ycbm;
  QRadioButton *R_jq, *R_mh;
  QPushButton *Btn_search, *Btn_add, *Btn_edit, *Btn_qx, *Btn_del, *Btn_zjm, *Btn_dc, *Btn_dr, *Btn_xssz, *Btn_drsc;
  void FormShow();
  void Search();
  void car_fresh();
  void OpenEditor(bool edit);
  void Delete();
  void ConvertInitials();
};

void SetPartEditorRunner(std::function<void(TForm_sjwh_pjsx_add_edit&)> runner);

// The date form of a reminders page ("追款日期", "重设保险日期", ...): saves a new due date
// or cancels it.
class TForm_mrtx_date : public vcl::Form {
  Q_OBJECT
 public:
  TForm_mrtx_date(ReminderPage page, QWidget* parent = nullptr);
  QString EditId, OldDate;
  QDateEdit* zkrq;
  QPushButton *Btn_save, *Btn_qx;
  std::function<void()> after;  // the page's refresh
  void FormShow();
  void SaveDate();
  void CancelDate();

 private:
  ReminderPage page_;
};

// "每日提醒": one page per kind of reminder, each tab titled with its count.
class TForm_sjwh_mrtx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_mrtx(QWidget* parent = nullptr);
  ~TForm_sjwh_mrtx() override;
  QTabWidget* PageControl1;
  QVector<vcl::Query*> queries;   // by page
  QVector<vcl::DataGrid*> grids;  // by page
  QMap<QString, QPushButton*> buttons;  // by object name
  QDate today;  // the day the window reminds of (today; tests set another)

  void FormShow();
  void ShowPage(int index);
  void Fresh(ReminderPage page);  // the page's refresh: same row, tab title from the rows listed
  void Stop(ReminderPage page);
  void MoveDate(ReminderPage page);
  void Details(ReminderPage page);
  QString TabTitle(ReminderPage page) const;

 private:
  void SetTitle(ReminderPage page, int count);
};

void SetDateFormRunner(std::function<void(TForm_mrtx_date&)> runner);

// "经手人" / "会员类别": the staff list of one kind or the member categories, with their
// entry form.
class TForm_staff_entry;
class TForm_staff_list : public vcl::Form {
  Q_OBJECT
 public:
  // categories: the member-category list (TForm_ca_jbxx_wxkhlb), else the staff list of
  // `staffKind` (TForm_ca_jbxx_SalesMan).
  TForm_staff_list(bool categories, const QString& staffKind, QWidget* parent = nullptr);
  ~TForm_staff_list() override;
  QString StaffKind;
  vcl::Query Query_list;
  vcl::DataGrid* grid;
  QLineEdit *bh, *mc, *bz;
  QRadioButton *R_jq, *R_mh;
  QPushButton *Btn_cx, *Btn_add, *Btn_edit, *Btn_del, *Btn_dy, *Btn_dc, *Btn_qk;
  void FormShow();
  void Search();
  void list_fresh();
  void OpenEntry(bool edit);
  void Delete();
  bool Categories() const { return categories_; }

 private:
  bool categories_;
};

class TForm_staff_entry : public vcl::Form {
  Q_OBJECT
 public:
  TForm_staff_entry(TForm_staff_list* list, QWidget* parent = nullptr);
  QString EditId, OldName;
  QLineEdit *bh, *bz, *sl = nullptr;
  QComboBox* mc;
  QCheckBox *C_1 = nullptr, *C_2 = nullptr;
  QPushButton *Btn_save, *Btn_close;
  bool Save();

 private:
  TForm_staff_list* list_;
};

void SetStaffEntryRunner(std::function<void(TForm_staff_entry&)> runner);

// "数据处理": one button per copy of the previous version's data.
class TForm_sjwh_sjcl : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_sjcl(QWidget* parent = nullptr);
  QMap<QString, QPushButton*> buttons;  // by object name ("Btn_1", "BitBtn1", ...)
  // The previous version's connection; opened from the settings on first use unless a
  // test opened it before.
  vcl::Connection Conn_y;
  void Run(OldImport kind);
};

// "会员生日提醒": members whose birthday (month and day) falls on a day or in a span.
class TForm_khgl_khda_srtx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_khgl_khda_srtx(QWidget* parent = nullptr);
  ~TForm_khgl_khda_srtx() override;
  vcl::Query Query_khda;
  vcl::DataGrid* GridEh_khda;
  QLineEdit *khmc, *kh, *lxdh, *lxr;
  QComboBox* xb;
  QRadioButton *R_mh, *R_jq;
  QDateEdit *rq1_1, *rq2_1;
  QCheckBox *rq1_on, *rq2_on;
  QPushButton *Btn_search, *Btn_qk, *Btn_xg, *Btn_dy, *Btn_dc, *Btn_tc;
  void FormShow();
  void Search();
  // The numbers "发短信" hands to the SMS platform: each listed member's mobile number.
  QStringList MobileNumbers() const;
};

// Shows a child form modally, or hands it to the runner a test installed.
void RunImportForm(TForm_sheet_import& f);
void RunBatchDeleteForm(TForm_batch_delete& f);
// Test seams: run a modal child form instead of showing it.
void SetImportRunner(std::function<void(TForm_sheet_import&)> runner);
void SetBatchDeleteRunner(std::function<void(TForm_batch_delete&)> runner);
void SetEntryRunner(std::function<void(TForm_dict_entry&)> runner);

}  // namespace dealer::jczl
