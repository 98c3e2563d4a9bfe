// The system parameter form "系统参数": one page per group of stored settings; each page
// loads its values when it is shown and saves them with its own button.
#pragma once
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

#include "dealer/system_params.h"
#include "vcl/forms.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

namespace dealer {

namespace accountsets {
struct Clash;
}

// A cell of the pages' grids that keeps the text it was filled with, so that a save writes
// only what was edited here (another workstation may have changed the rest since).
QTableWidgetItem* ShownCell(const QString& text, bool editable);
bool CellEdited(const QTableWidgetItem* item);
// The cell's text is what is stored now.
void MarkCellStored(QTableWidgetItem* item);

class TForm_sjwh_xtcs : public vcl::Form {
  Q_OBJECT
 public:
  // Pages in their order: 公司信息, 进货参数, 销售参数, 其他参数, 打印参数, 维修参数, 美容参数,
  // 系统帐套.
  enum Page { Company, Receiving, SalesPage, Other, Print, RepairPage, Beauty, AccountSets };

  TForm_sjwh_xtcs(vcl::Connection& conn, QWidget* parent = nullptr);

  QTabWidget* PageControl1 = nullptr;
  // Called after each save that reached its end (the main window's car_cs_fresh).
  std::function<void()> onSaved;
  // The folder picker of the backup folder box: gets the start folder, returns the chosen
  // one (empty: cancelled). Until the folder picker exists the button stays disabled.
  std::function<QString(const QString&)> pickFolder;

  // Loads the page's controls from the stored row (what showing the page does).
  void ShowPage(Page page);
  // The page's save button; false when a box holds what is no number (with its message)
  // or the database refused (the error is shown).
  bool SavePage(Page page);

  // Controls by name (tests and the page code).
  QWidget* Control(const QString& name) const { return controls_.value(name); }
  QLineEdit* Edit(const QString& name) const;
  QCheckBox* Check(const QString& name) const;
  QRadioButton* Radio(const QString& name) const;
  QComboBox* Combo(const QString& name) const;
  QPushButton* SaveButton(Page page) const { return saveButtons_.value(page); }

  // Id of the row each page showed ("0"/empty when the table had none).
  QString CompanyRowId, ParamRowId, PrintRowId;

  // The account-set page, on the default database's connection (the page stays disabled
  // without one). A new set's first administrator is the user working here, with the
  // same password.
  vcl::Connection* Conn_zt = nullptr;
  bool seedWubi = true;  // fill the new set's wubi table (tests leave it out for speed)
  QTableWidget* GridEh_xtzt = nullptr;
  QPushButton *Btn_zt_add = nullptr, *Btn_zt_save = nullptr, *Btn_zt_del = nullptr;
  int NewSetNo = 0;
  void ShowAccountSets();
  void Btn_zt_addClick();
  bool Btn_zt_saveClick();
  void Btn_zt_delClick();

  // The logo pictures on the print page: the list (上边距 and 左边距 editable, written when
  // the page is saved), the preview, the chosen file and its buttons.
  QTableWidget* GridEh_show = nullptr;
  QLabel* Image1 = nullptr;
  QLineEdit* image_path = nullptr;
  QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *Btn_del = nullptr;
  // Asks for a picture file (tests answer in its place); empty: cancelled.
  std::function<QString()> chooseBitmap;
  void ShowImage();  // reloads the list
  void SpeedButton1Click();
  bool SpeedButton2Click();
  void Btn_delClick();
  void ShowSelectedPicture();

  // Fixed print positions of the "默认" button.
  void DefaultPositions();

  struct ControlDef;  // one control of a page (defined with the page tables)

 private:
  void BuildPage(Page page, const QString& caption, const QString& tabName);
  void BuildAccountSetPage();
  // A code or name shared with another set: the message, and the clashing cell of `row`
  // selected in the focused grid for the user to change.
  void ShowClash(int row, const accountsets::Clash& clash);
  void BuildPictureList(QWidget* body, QVBoxLayout* v);
  // Writes the offsets edited in the list; false (with the message) when one is no number.
  bool WritePictureOffsets();
  void LoadControls(Page page, const sysparams::Values& row);
  bool CollectControls(Page page, sysparams::Values& out, const sysparams::Values& stored);
  void Saved(const QString& message);
  static sysparams::Table TableOf(Page page);

  vcl::Connection& conn_;
  QMap<QString, QWidget*> controls_;
  QMap<int, QPushButton*> saveButtons_;
  // Per page, the stored values it was shown from (lower-case column names), updated by
  // its saves.
  QMap<int, sysparams::Values> shown_;
  QRadioButton* numbering_[4] = {};
  QLabel* L_dhsm = nullptr;
};

// Registers "TForm_sjwh_xtcs" with the form registry (on the data module's connection).
void RegisterSystemParamsForm();

}  // namespace dealer
