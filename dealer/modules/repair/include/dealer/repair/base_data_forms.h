// "维修基本信息": the repair base data form with its item and staff dialogs.
#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <functional>
#include <optional>

#include "dealer/repair/base_data.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::repair {

class TForm_sjwh_jbxx_wx;

// "维修项目[新增]" / "维修项目[修改]": adds or changes one repair item. After a save it
// stays open, cleared, for the next item; a refused or failed save keeps the inputs.
class TForm_sjwh_jbxx_wx_wxxm : public vcl::Form {
  Q_OBJECT
 public:
  TForm_sjwh_jbxx_wx_wxxm(TForm_sjwh_jbxx_wx* list, QWidget* parent = nullptr);
  std::optional<qlonglong> EditId;
  QLineEdit *wxxmbm, *wxxmmc, *wxxmmc_jm, *cx, *bzgs, *bzgs_dj, *nbgs, *nbgs_dj, *bz;
  QListWidget* GridEh_chexi;  // the models of DataDictionary category 车型 matching 车型
  QPushButton *Btn_bc, *Btn_bcfh, *Btn_tc;
  void Load(const vcl::Query& row);
  bool Save();  // "保存[F1]"
  void SaveAndReturn();
  void FillModels(bool all);  // the model list for the text of 车型 (all: every model)
  void TakeModel();           // the model chosen in the list into 车型

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  TForm_sjwh_jbxx_wx* list_;
};

// "人员资料[新增]" / "人员资料[修改]": adds or changes one member of the workshop staff.
class TForm_sjwh_jbxx_wx_ryzl : public vcl::Form {
  Q_OBJECT
 public:
  TForm_sjwh_jbxx_wx_ryzl(TForm_sjwh_jbxx_wx* list, QWidget* parent = nullptr);
  std::optional<qlonglong> EditId;
  QLineEdit *rybm, *ryxm, *ryxm_jm, *lb, *tcbl, *bz;
  QComboBox *bm, *cj, *rybz;
  QPushButton *Btn_bc, *Btn_bcfh, *Btn_tc;
  void FillCombos();  // 部门, 车间, 班组 from the repair dictionary
  void Load(const vcl::Query& row);
  bool Save();
  void SaveAndReturn();

 private:
  TForm_sjwh_jbxx_wx* list_;
};

// "维修基本信息": repair items, staff and the repair dictionary, one tab each. As an item
// picker (PickMode "1") it hands the chosen item to ItemPicked and closes.
class TForm_sjwh_jbxx_wx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_jbxx_wx(QWidget* parent = nullptr);
  ~TForm_sjwh_jbxx_wx() override;
  QString PickMode;
  // Takes the chosen item (the current row of Query_wxxm) in picker mode.
  std::function<void(const vcl::Query& item)> ItemPicked;

  QTabWidget* PageControl1;
  vcl::Query Query_wxxm, Query_ryzl;
  vcl::DataGrid *GridEh_wxxm, *GridEh_ryzl;
  QLineEdit *xmbm, *xmmc, *cx, *rybm, *ryxm;
  QPushButton *Btn_wxxm_cx, *Btn_wxxm_add, *Btn_wxxm_save, *Btn_wxxm_del, *Btn_wxxm_dr, *Btn_wxxm_dc, *Btn_drsc,
      *Btn_wxxm_sel;
  QPushButton *Btn_ryzl_cx, *Btn_ryzl_add, *Btn_ryzl_save, *Btn_ryzl_del;
  // The dictionary tabs, in the order of RepairDictPages().
  QVector<vcl::Query*> dictQueries;
  QVector<vcl::DataGrid*> dictGrids;
  QVector<QPushButton*> dictAdd, dictSave, dictDel;

  void FormShow();
  // Picker mode: the select button shown, the staff and order-setting tabs hidden.
  void EnterPickMode();
  void ShowPage(int tab);
  void SearchItems();  // "查询" of the item tab
  void SearchStaff();
  void wxxm_fresh();   // the item list again at the same row
  void ryzl_fresh();
  void OpenItemDialog(bool edit);
  void OpenStaffDialog(bool edit);
  void DeleteItem();
  void DeleteStaff();
  bool SelectItem();  // picker mode: false with an empty list
  void DictAdd(int page);
  void DictSave(int page);
  void DictDelete(int page);
  int DictTab(int page) const { return page + 2; }

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  void done(int r) override;

 private:
  void ReadDict(int page);
  void DropUnsavedRows(int page);
  QVector<QSet<qlonglong>> unsaved_;  // rows of each dictionary tab added and not saved yet
};

// Shows a dialog of the base data (the item and staff dialogs, the base data form as an
// item picker) modally, or hands it to the runner a test installed.
void RunBaseDataDialog(vcl::Form& f);
void SetBaseDataDialogRunner(std::function<void(vcl::Form&)> runner);

// The item tab's "导入" and "导入删除" (the sheet import of dealer/modules/jczl).
void OpenRepairItemImport(QWidget* owner, std::function<void()> after = {});
void OpenRepairItemBatchDelete(QWidget* owner, std::function<void()> after = {});

void RegisterBaseDataForms();

}  // namespace dealer::repair
