// The files-and-folders open dialog on Qt's file dialog (see win/filepick.h).
#include "win/filepick.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "gdi_internal.h"
#include "picker_internal.h"

namespace {

// The pickers that run, with their numbers (the GUI thread's).
struct RunningPicker {
  int id;
  QPointer<QDialog> dialog;
};
std::vector<RunningPicker>& Pickers() {
  static std::vector<RunningPicker> pickers;
  return pickers;
}

std::function<void(QFileDialog&)>& Driver() {
  static std::function<void(QFileDialog&)> driver;
  return driver;
}

// "所有文件(*.*)|*.*||" as Qt's name filters: "所有文件(*.*) (*.*)".
QStringList NameFilters(const std::wstring& filter) {
  QStringList parts = QString::fromStdWString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    filters << parts[i] + QStringLiteral(" (") + parts[i + 1].replace(QLatin1Char(';'), QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

std::wstring Trimmed(const QString& folder) {
  QString path = folder;
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path.toStdWString();
}

class PickDialog final : public QFileDialog {
 public:
  explicit PickDialog(const FilePickRequest& request) : request_(request) {
    win::wnd::AddPicker(this);
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    if (!request.title.empty()) setWindowTitle(QString::fromStdWString(request.title));
    if (!request.initialFolder.empty()) setDirectory(QString::fromStdWString(request.initialFolder));
    const QStringList filters = NameFilters(request.filter);
    if (!filters.isEmpty()) setNameFilters(filters);
    if (!request.okText.empty()) setLabelText(QFileDialog::Accept, QString::fromStdWString(request.okText));
    if (QLineEdit* names = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      names->installEventFilter(this);
      // Made now, so that this dialog sees the list's keys before the completer does.
      if (names->completer() != nullptr) names->completer()->popup()->installEventFilter(this);
    }
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
      // The name box is emptied for the new folder, as the shell's dialog does.
      if (QLineEdit* names = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) names->clear();
      if (request_.onFolderChange) request_.onFolderChange(Trimmed(folder));
    });
    // Qt names its OK button "Open" while a folder is typed or selected; here that button
    // takes the folder, so it keeps the caller's text. Connected after Qt's own updates.
    if (QLineEdit* names = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      connect(names, &QLineEdit::textChanged, this, [this] { KeepOkText(); });
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
      if (view->selectionModel() != nullptr)
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { KeepOkText(); });
    connect(this, &QFileDialog::directoryEntered, this, [this] { KeepOkText(); });
    connect(this, &QFileDialog::currentChanged, this, [this] { KeepOkText(); });
  }
  ~PickDialog() override { win::wnd::RemovePicker(this); }
  bool accepted = false;

  void accept() override {
    // Enter on the completion list completes the name and is the dialog's OK: a folder named
    // so is gone into.
    if (enterOnList_ && EnterFolderNamed(NameBoxText())) return;
    const std::wstring text = NamesWithSelectedFolders().toStdWString();
    if (request_.onOk && request_.onOk(Trimmed(directory().absolutePath()), text)) {
      accepted = true;
      QDialog::accept();
      return;
    }
    // Refused: the dialog's own OK work. A single folder is opened (Qt's own OK does not
    // see a folder it left out of the name box).
    if (EnterFolderNamed(QString::fromStdWString(text))) return;
    QFileDialog::accept();
  }

 protected:
  // Enter in the name box on a typed folder (its name or its path) goes into that folder,
  // as a file dialog does; the OK button, or Enter on anything else, is the dialog's OK.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return QFileDialog::eventFilter(watched, event);
    QLineEdit* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (box == nullptr) return QFileDialog::eventFilter(watched, event);
    if (watched == box) return EnterFolderNamed(NameBoxText());
    QCompleter* completer = box->completer();
    if (completer != nullptr && watched == completer->popup() && completer->popup()->isVisible()) {
      // The completer takes the key now, with this dialog knowing it came from Enter.
      enterOnList_ = true;
      static_cast<QObject*>(completer)->eventFilter(watched, event);
      enterOnList_ = false;
      return true;
    }
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  void KeepOkText() {
    if (request_.okText.empty()) return;
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* ok = buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr;
    const QString text = QString::fromStdWString(request_.okText);
    if (ok != nullptr && ok->text() != text) ok->setText(text);
  }

  QString NameBoxText() const {
    QLineEdit* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return box != nullptr ? box->text().trimmed() : QString();
  }

  // Shows the folder that one name (quoted or not) names, relative to the folder shown or as
  // a full path; false when the text is not one folder.
  bool EnterFolderNamed(QString single) {
    if (single.startsWith(QLatin1Char('"')) && single.endsWith(QLatin1Char('"')) && single.count(QLatin1Char('"')) == 2)
      single = single.mid(1, single.size() - 2);
    if (single.isEmpty() || single.contains(QLatin1Char('"'))) return false;
    const QFileInfo folder(directory().absoluteFilePath(single));
    if (!folder.isDir()) return false;
    const QString path = QDir::cleanPath(folder.absoluteFilePath());
    setDirectory(path);
    if (QLineEdit* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) box->clear();
    if (request_.onFolderChange) request_.onFolderChange(Trimmed(path));
    return true;
  }

  // The name box's names, and after them the folders selected in the list: Qt leaves
  // selected folders out of the box in this mode, the choice keeps them.
  QString NamesWithSelectedFolders() const {
    QLineEdit* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QString text = box != nullptr ? box->text().trimmed() : QString();
    QStringList folders;
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
      if (view->selectionModel() == nullptr) continue;
      for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) {
        const QString name = index.data().toString();
        if (index.column() != 0 || folders.contains(name)) continue;
        if (QFileInfo(directory().absoluteFilePath(name)).isDir()) folders << name;
      }
    }
    for (const QString& folder : folders) {
      const QString quoted = QLatin1Char('"') + folder + QLatin1Char('"');
      if (text == folder || text.contains(quoted)) continue;
      if (!text.isEmpty() && !text.startsWith(QLatin1Char('"'))) text = QLatin1Char('"') + text + QLatin1Char('"');
      text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + quoted;
    }
    return text;
  }

  const FilePickRequest& request_;
  bool enterOnList_ = false;
};

}  // namespace

bool RunFilePicker(const FilePickRequest& request) {
  win::gdi::EnsureGuiApp();
  PickDialog dialog(request);
  if (request.onFolderChange) request.onFolderChange(Trimmed(dialog.directory().absolutePath()));
  if (Driver()) QTimer::singleShot(0, &dialog, [&dialog] { Driver()(dialog); });
  dialog.exec();
  return dialog.accepted;
}

std::vector<std::wstring> ListFolderNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  const QDir dir(QString::fromStdWString(folder));
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                           QDir::Name | QDir::DirsFirst))
    names.push_back(name.toStdWString());
  return names;
}

namespace win {
void SetFilePickerDriver(std::function<void(QFileDialog&)> driver) { Driver() = std::move(driver); }

std::vector<int> HideShownPickers() {
  std::vector<int> hidden;
  for (const RunningPicker& picker : Pickers()) {
    if (picker.dialog == nullptr || !picker.dialog->isVisible()) continue;
    // The widget's own hide: the dialog's would end its modal run as a cancel.
    picker.dialog->QWidget::setVisible(false);
    hidden.push_back(picker.id);
  }
  return hidden;
}

void ShowPickersAgain(const std::vector<int>& pickers) {
  for (const RunningPicker& picker : Pickers())
    if (picker.dialog != nullptr && std::find(pickers.begin(), pickers.end(), picker.id) != pickers.end())
      picker.dialog->QWidget::setVisible(true);
}
}  // namespace win

namespace win::wnd {
void AddPicker(QDialog* dialog) {
  static int next = 0;
  Pickers().push_back(RunningPicker{++next, dialog});
}

void RemovePicker(QDialog* dialog) {
  std::erase_if(Pickers(), [dialog](const RunningPicker& p) { return p.dialog == dialog || p.dialog == nullptr; });
}
}  // namespace win::wnd
