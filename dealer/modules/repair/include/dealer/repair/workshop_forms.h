// The repair order's workshop forms: the accessory check-list, the dispatch form with its
// two pickers, the three slip print forms and the settlement-slip remark lines. Each
// reaches the open repair order through OpenRepairOrderForm().
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <optional>

#include "dealer/repair/dispatch.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::repair {

// "随车附件": the 34 marks of one order.
class TForm_wx_wxd_scfj : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_wxd_scfj(QWidget* parent = nullptr);
  QString BillCode;
  QLineEdit* E[34];
  QPushButton *BitBtn1, *BitBtn2, *BitBtn3;
  void FormShow();
  void Save();      // 保存[F1]
  void ClearAll();  // 全清[F2]
  std::optional<qlonglong> RowId() const { return rowId_; }

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  std::optional<qlonglong> rowId_;
};

// "添加[维修派工]".
class TForm_wx_wxpg_add : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_wxpg_add(QWidget* parent = nullptr);
  QString BillCode;
  QLineEdit *rybm, *ryxm;
  QComboBox *bm, *rybz;
  QDateEdit* pgrq;
  vcl::Query Query_wxxm, Query_wxpg;
  vcl::DataGrid *DBGridEh_wxxm, *DBGridEh_wxpg;
  QPushButton *Btn_cx, *Btn_pg, *Btn_qbpg, *Btn_qx, *Btn_tp, *Btn_qbtp, *Btn_pdr, *Btn_pdbz;
  void FormShow();
  void wxxm_fresh();
  void Search();         // 查询[F1]
  void Dispatch();       // 派工[F2]
  void DispatchAll();    // 全部派工[F3]
  void Undo();           // 退派[F5]
  void UndoAll();        // 全部退派[F6]
  void SeveralWorkers();  // 派多人[F7]
  void SeveralTeams();    // 派多班组[F8]
  // The current labour line's id, or 0.
  qlonglong CurrentLine() const;

 protected:
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;

 private:
  DispatchStamp Stamp();
  void AfterDispatch();
  // A line (or every line of the order) deleted on another workstation: told, lists read again.
  void Gone(bool wholeOrder, const char* step);
};

// "选择主修人" and "选择维修班组": a check list of names.
class TForm_wx_wxpg_select : public vcl::Form {
  Q_OBJECT
 public:
  enum class Kind { Workers, Teams };
  TForm_wx_wxpg_select(Kind kind, QWidget* parent = nullptr);
  qlonglong LineId = 0;
  QString BillCode;
  Decimal CommissionBase;
  QListWidget* mobname;
  QLabel* L_num;
  QLineEdit* search;
  QRadioButton *R_jq, *R_mh;
  QPushButton *Btn_search, *Btn_qk, *Btn_all, *Btn_select;
  void FormShow();
  void Search();
  void ToggleAll();
  QStringList Checked() const;
  bool chosen = false;  // 选择 was pressed

 private:
  Kind kind_;
};

// The three slip print forms "派工单打印", "领料单打印", "退料单打印".
class TForm_wx_wxd_slip : public vcl::Form {
  Q_OBJECT
 public:
  enum class Kind { Dispatch, Issue, Return };
  TForm_wx_wxd_slip(Kind kind, QWidget* parent = nullptr);
  QString BillCode, CallerTag;
  vcl::Query Query_list;
  vcl::DataGrid* GridEh_pjmx;
  QPushButton *Btn_dc, *Btn_dy, *Btn_dyqb, *Btn_xmdy, *Btn_xssz;
  void FormShow();
  enum class Batch { One, All, Line };
  // The lines printed; -1 when nothing is printed (an empty list).
  int Print(Batch batch);

 private:
  Kind kind_;
};

// "备注信息[添加]": the ten remark lines of the settlement slip.
class TForm_sjwh_jbxx_wx_bzxx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_jbxx_wx_bzxx(QWidget* parent = nullptr);
  QLineEdit* bz[10];
  QPushButton *Btn_bc, *Btn_tc;
  void FormShow();
  void Save();
};

// Tests run the dispatch pickers here instead of modally.
void SetDispatchPickerRunner(std::function<void(TForm_wx_wxpg_select&)> runner);

void RegisterWorkshopForms();

}  // namespace dealer::repair
