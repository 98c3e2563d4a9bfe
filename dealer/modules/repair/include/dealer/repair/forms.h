// Forms of the workshop module.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <optional>

#include "dealer/repair/vehicles.h"
#include "vcl/data.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::repair {

// "车辆档案[新增]": adds a vehicle file, or changes the one named by EditId. The opener
// sets CallerTag, EditId and OldPlate (LoadVehicle sets the last two and every control).
// After a save the form hands the vehicle back to its opener (see SetVehicleHandBack)
// and closes, or, for an opener without a hand-back, stays open and cleared for the
// next vehicle, in add mode: a second F1 never overwrites the file just saved.
class TForm_wx_clda_add : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_clda_add(QWidget* parent = nullptr);
  QString CallerTag;
  std::optional<qlonglong> EditId;
  QString OldPlate;

  // An optional date: the box shows a date, the tick says whether it is set.
  struct TickDate {
    QCheckBox* tick;
    QDateEdit* date;
    QString Text() const;  // "yyyy-MM-dd" when ticked, else ""
    void Set(const QString& stored);  // ticked with the date, or today unticked when empty
  };

  QWidget* P_clda;  // every input
  QComboBox* cphm_qz;
  QLineEdit *cphm_hm, *cphm, *cphm_jm, *cx, *fdjh, *vinh, *dph, *khmc, *khmc_jm, *khdm, *dz, *lxr, *lxdh, *yb;
  QLineEdit *khzh, *khyh, *sh, *xyed, *bdh, *ccbh, *ssqy;
  QComboBox *cxfl, *syxz, *cp, *csys, *tbdw, *tbfs;
  TickDate tbrq, txrq, nsrq, jxznsrq, srrq, ccrq, gmrq, bxdqrq;
  QDateEdit* rq;
  QPlainTextEdit* bz;
  QPushButton *L_szmrqz, *Btn_bc, *Btn_bcfh, *Btn_tc;
  // Called after each save that handed the vehicle to no opener (the list's car_fresh).
  std::function<void()> AfterSave;

  void FormShow();
  // Edit mode on the file `id`: every control from its row.
  void LoadVehicle(qlonglong id);
  // Esc, "退出[Esc]" or the close box with unsaved typing asks first (save, leave, stay).
  void reject() override;
  VehicleRecord Record() const;
  // "保存[F1]": true when the vehicle was saved (and handed back).
  bool Save();
  // "保存返回[F2]": saves, then closes (for the repair order only after a save).
  void SaveAndReturn();
  // "[设置默认前缀]".
  void SetDefaultPrefix();
  // The file shown for reading only: neither button nor key saves it, and leaving asks
  // nothing.
  void ShowReadOnly();

 private:
  void ClearForNext();
  bool loading_ = false;
  bool readOnly_ = false;
  vcl::TypingWatch* typing_ = nullptr;
};

// A ticked date box laid with its label on `g`: the tick "<name>_on", the date `name`.
TForm_wx_clda_add::TickDate AddTickDate(QWidget* owner, vcl::LabelledGrid& g, const char* name, const QString& label);

// "一卡多车": adds a further vehicle to the member card CardGuestId, or changes the row
// EditId. "新增" opens the vehicle form for the plate typed and "查找客户(↑)" the vehicle
// picker; either hands a vehicle's plate, contact and telephone back here.
class TForm_wx_clda_add_mx : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_clda_add_mx(QWidget* parent = nullptr);
  ~TForm_wx_clda_add_mx() override;
  std::optional<qlonglong> CardGuestId;
  std::optional<qlonglong> EditId;
  QLineEdit *cphm, *lxr, *lxdh, *bz;
  QPushButton *khmc_cx, *cphm_new, *Btn_save, *Btn_close;
  void FormShow();
  // "保存[F1]": true when saved.
  bool Save();
  // "新增:Ctrl+A或↓": the vehicle form in add mode for the plate typed.
  void NewVehicle();
};

// "车辆档案" picker: finds vehicle files as the user types and hands the chosen one to
// the form that opened it (see SetVehiclePickHandBack); "新增" adds a file through the
// vehicle form and lists it.
class TForm_clda_search : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_clda_search(QWidget* parent = nullptr);
  ~TForm_clda_search() override;
  QString CallerTag;
  vcl::Query Query_khda;
  vcl::DataGrid* GridEh_khda;
  QLineEdit *cphm, *khmc, *khdm, *lxdh, *lxr;
  QRadioButton *R_jq, *R_mh;
  QPushButton *Btn_search, *Btn_clear, *Btn_xz, *Btn_sel, *Btn_tc;
  void FormShow();
  void Search();
  // "选择": hands the current row to the opener and closes; false with an empty list.
  bool Select();
  // After a vehicle was added: the same list again at the same row, or every file.
  void car_fresh();
  void NewVehicle();
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
};

// What an opener of the picker takes from the chosen vehicle (the query's current row),
// by CallerTag. A tag without one writes nothing; the picker closes all the same.
using VehiclePick = std::function<void(const vcl::Query& chosen)>;
void SetVehiclePickHandBack(const QString& callerTag, VehiclePick pick);

// The plate box of an opener (a line edit named "khmc" in the opener's own window, as the
// member entry and the beauty credit window have): an opener of the picker without a
// hand-back of its own gets the chosen plate written there, the member entry also the plate
// of a vehicle saved from it. nullptr when `opener` has none.
QLineEdit* OpenerPlateBox(QWidget* opener);

// What a form that opens the vehicle form does with a saved vehicle, by CallerTag. The
// form closes after a hand-back.
using VehicleHandBack = std::function<void(const TForm_wx_clda_add&)>;
void SetVehicleHandBack(const QString& callerTag, VehicleHandBack handBack);

// The vehicle list's "导入[F11]" (the sheet import of dealer/modules/jczl) and
// "导入删除[Ins]"; `after` refreshes the list.
void OpenVehicleImport(QWidget* owner, std::function<void()> after = {});
void OpenVehicleBatchDelete(QWidget* owner, std::function<void()> after = {});

// "车辆档案": the vehicle file list. Searches, adds and changes through the vehicle form,
// deletes, prints, exports, imports, and takes plates over from the repair orders.
class TForm_wx_clda : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_clda(QWidget* parent = nullptr);
  ~TForm_wx_clda() override;
  QString ListSql, PeriodText;
  vcl::Query Query_clda;
  vcl::DataGrid* GridEh_khda;
  QLineEdit *cphm, *khmc, *lxr, *bdh;
  QRadioButton *R_mh, *R_jq;
  TForm_wx_clda_add::TickDate rq1, rq2, rq3, rq4;
  QPushButton *Btn_cx, *Btn_xz, *Btn_xg, *Btn_qx, *Btn_sc, *Btn_dy, *Btn_dc, *Btn_dr, *Btn_xssz, *Btn_drsc, *Btn_tq;
  QPushButton* Btn_khmc;  // "..." beside 客户/单位: the customer picker writes the name back

  void FormShow();
  bool KeyPreview(QWidget* receiver, QKeyEvent* event) override;
  void Search();      // "查询[F1]"
  void car_fresh();   // the same list again at the same row, or every file
  void Add();         // "新增[F2]"
  void Edit();        // "修改[F3]"
  void Delete();      // "删除[F5]"
  void Clear();       // "取消[F4]"
  void Extract();     // "维修单中提取档案"
  void Print();
  // Runs the vehicle form (modally, or by the runner a test installed).
  static void SetEditorRunner(std::function<void(TForm_wx_clda_add&)> runner);

 private:
  bool HasRows() const { return Query_clda.Active() && !Query_clda.IsEmpty(); }
  vcl::Params params_;
};

// "车辆信息[查看]": the vehicle file of ShowPlate, read-only.
class TForm_wx_clda_show : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_wx_clda_show(QWidget* parent = nullptr);
  QString ShowPlate;
  QMap<QString, QLineEdit*> edits;  // by column
  void FormShow();
};

void RegisterForms();

}  // namespace dealer::repair
