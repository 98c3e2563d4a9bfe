// The users form with its add/edit and copy-rights dialogs.
#pragma once
#include <QMap>
#include <QSet>
#include <QString>
#include <map>
#include <vector>

#include "vcl/forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace dealer {

class TForm_sjwh_xtyh : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_sjwh_xtyh(QWidget* parent = nullptr);

  struct Row {
    qlonglong id = 0;
    QString DM, MC, MM, SYXT_YESNO, GLY_YESNO, CJGLY_BS, BZ;
  };
  const std::vector<Row>& Rows() const { return rows_; }
  int CurrentRow() const;
  void SetCurrentRow(int row);

  void car_fresh();        // re-reads the list and returns to the same row number
  void ShowRightsPage();   // page 2
  void LoadRightsOf(const QString& name);
  void SaveRights();
  void ToggleAll();
  void AddUser();
  void EditUser();
  void DeleteUser();
  void CopyRights();

  QTabWidget* PageControl1;
  QPushButton *Btn_add, *Btn_edit, *Btn_del, *Btn_copy, *Btn_all, *Btn_save;
  QTableWidget* GridEh_user;
  QLabel* L_count;
  QComboBox* xm;
  std::map<int, QCheckBox*> boxes;  // right number -> box

 private:
  void LoadList(bool allOfThem);
  QString listSql_;
  std::vector<Row> rows_;
  // The user whose rights the boxes were last loaded from, and the rights they held then.
  QString loadedFor_;
  QSet<int> loaded_;
};

class TForm_sjwh_xtyh_addedit : public vcl::Form {
  Q_OBJECT
 public:
  TForm_sjwh_xtyh_addedit(TForm_sjwh_xtyh* users, const QString& editId);
  bool Save();  // the F1 button; true when saved
  QString EditId;
  QLineEdit *dm, *mc, *bz;
  vcl::PasswordEdit* mm;
  QComboBox* gly;
  QCheckBox* jzsy;
  QPushButton *Btn_save, *Btn_close;

 private:
  TForm_sjwh_xtyh* users_;
  QString storedMM_;
  QMap<QString, QString> shown_;  // column -> value the dialog opened with (an edit)
};

class TForm_sjwh_xtyh_fzqx : public vcl::Form {
  Q_OBJECT
 public:
  TForm_sjwh_xtyh_fzqx(TForm_sjwh_xtyh* users, const QString& editId);
  bool Save();
  QString EditId;
  QComboBox* oper_name;
  QPushButton *Btn_save, *Btn_close;

 private:
  TForm_sjwh_xtyh* users_;
};

}  // namespace dealer
