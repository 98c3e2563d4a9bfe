// The backup form "备份数据" and the folder picker "浏览文件夹" that it and the parameter
// form's backup-folder box open.
#pragma once
#include <QDateTime>
#include <QDialog>
#include <functional>

#include "vcl/data.h"
#include "vcl/forms.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeView;
class QFileSystemModel;

namespace dealer {

// A tree of the local file system's folders. Select (F1) gives the chosen folder with a
// trailing "/" (the root as "/"); Cancel (Esc) gives nothing.
class TForm_xtgl_folder : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_xtgl_folder(const QString& start, QWidget* parent = nullptr);
  QTreeView* ShellTreeView1 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
  void SetPath(const QString& folder);
  QString SelectedPath() const;  // with the trailing "/"
  QString Chosen() const { return chosen_; }
  void BitBtn1Click();

 private:
  QFileSystemModel* model_;
  QString chosen_;
};

// Runs the picker modally on `start`; the chosen folder or empty when cancelled.
QString PickFolder(const QString& start, QWidget* parent = nullptr);

class TForm_xtgl_backdata : public vcl::Form {
  Q_OBJECT
 public:
  TForm_xtgl_backdata(vcl::Connection& conn, const QDateTime& created, QWidget* parent = nullptr);
  QLineEdit* datapath = nullptr;
  QLineEdit* dataname = nullptr;
  QPushButton *xpBitBtn1 = nullptr, *xpBitBtn2 = nullptr, *Btn_datapath = nullptr;
  QLabel* Image4 = nullptr;
  QTimer* Timer1 = nullptr;
  // The folder picker (tests answer in its place).
  std::function<QString(const QString&)> pickFolder = [this](const QString& s) { return PickFolder(s, this); };
  // The time a backup is named after (tests set their own).
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

  void datapathExit();  // leaving the box: a default when empty, a trailing "/"
  void datapathButtonClick();
  bool xpBitBtn1Click();  // the backup; true when the file was written

 private:
  vcl::Connection& conn_;
};

void RegisterBackupForm();

}  // namespace dealer
