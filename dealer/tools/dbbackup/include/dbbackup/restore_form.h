// dbbackup's one window "数据还原工具": pick the database (free text, the list offers the
// dealership databases), pick the backup file, restore (F1). Esc closes it.
#pragma once
#include <functional>

#include "dealer/settings.h"
#include "vcl/forms.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace dbbackup {

class TForm_backup : public vcl::Form {
  Q_OBJECT
 public:
  explicit TForm_backup(dealer::ConnectionSettings settings, QWidget* parent = nullptr);
  QTabWidget* PageControl1 = nullptr;
  QComboBox* restore_data = nullptr;
  QLineEdit *restore_path = nullptr, *restore_name = nullptr;
  QPushButton *But_res_open = nullptr, *Btn_restore = nullptr;
  // The open-file dialog (tests answer in its place): the chosen path, empty on cancel. It
  // opens in the folder the backups of the named database are written to.
  std::function<QString()> pickFile;

  void FormShow();  // fills the database list; a server that cannot be reached is reported
  void But_res_openClick();
  bool Btn_restoreClick();  // true when the database was restored

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  dealer::ConnectionSettings settings_;
  bool listed_ = false;
};

}  // namespace dbbackup
