// The open-with chooser on a Qt dialog (see win/openwith.h).
#include "win/openwith.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "gdi_internal.h"
#include "picker_internal.h"
#include "picture_file.h"
#include "shell_internal.h"
#include "win/error.h"
#include "win/sync.h"
#include "win/process.h"
#include "win/shell.h"
#include "win/window.h"

using win::shell_internal::ConfigHome;

namespace {

// Holds the one callback that SetOpenWithDriver stores and SHOpenWithDialog calls with its dialog.
// An empty function means there is none.
std::function<void(QDialog&)>& Driver() {
  static std::function<void(QDialog&)> driver;
  return driver;
}

// The key file's escapes of a value: \s \n \t \r \\.
QString UnescapeValue(const QString& value) {
  QString out;
  for (int i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 >= value.size()) {
      out += value[i];
      continue;
    }
    // Both characters are consumed together, so two backslashes followed by s give a backslash and
    // an s, not a backslash and a blank. An unknown pair keeps its backslash, because SplitExec
    // still has to see it.
    const QChar c = value[++i];
    if (c == 's') out += ' ';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'r') out += '\r';
    else if (c == '\\') out += '\\';
    else out += QString('\\') + c;  // an escape of the Exec quoting, undone below
  }
  return out;
}

struct Word {
  QString text;
  // True once a part of the word stood in quotes. It keeps an argument written as "" or as a
  // quoted field code from being dropped when it comes out empty.
  bool quoted = false;
};

// The Exec line's words: blanks separate them, double quotes hold blanks, and inside quotes
// a backslash takes the next of " ` $ \ as it is. False for an open quote.
bool SplitExec(const QString& line, std::vector<Word>& words) {
  Word word;
  // inWord is tracked apart from the text because "" is a word without characters. For app "a b"c
  // the result is two words, app and a bc, the second marked as quoted.
  bool inWord = false, inQuote = false;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (inQuote) {
      // A backslash before another character falls through and stays in the word. Outside quotes a
      // backslash has no special meaning.
      if (c == '\\' && i + 1 < line.size() && QString("\"`$\\").contains(line[i + 1])) {
        word.text += line[++i];
      } else if (c == '"') {
        inQuote = false;
      } else {
        word.text += c;
      }
      continue;
    }
    if (c == '"') {
      inQuote = inWord = word.quoted = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      // In a run of blanks only the first one ends a word; after it inWord is false and the others
      // add nothing.
      if (inWord) words.push_back(word);
      word = Word{};
      inWord = false;
    } else {
      word.text += c;
      inWord = true;
    }
  }
  // The words found so far remain in the vector, so a caller must not use it after false.
  if (inQuote) return false;
  if (inWord) words.push_back(word);
  return true;
}

// A class that contains a slash is taken as the MIME type itself; otherwise the file's extension
// decides. An empty result means the type is not known, and the dialog then hides its checkbox.
QString MimeTypeOf(const OPENASINFO& info) {
  if (info.pcszClass != nullptr && *info.pcszClass && QString::fromWCharArray(info.pcszClass).contains('/'))
    return QString::fromWCharArray(info.pcszClass);
  const QString file = QString::fromWCharArray(info.pcszFile);
  // The dot must belong to the file name: in /home/a.b/readme it is at 7 and the last slash at 9,
  // so there is no extension. A name with neither gives -1 for both and ends here too.
  if (file.lastIndexOf('.') <= file.lastIndexOf('/')) return {};
  // Only the last part counts, so a.tar.gz is looked up as .gz.
  return QString::fromStdWString(win::MimeTypeOfExtension(QFileInfo(file).suffix().prepend('.').toStdWString()));
}

// A list of headings and programs in which each program row stores its index into programs_ as
// user data. Chosen follows that index back, so entries of programs_ must not be reordered or
// removed while the dialog lives.
class OpenWithChooserDialog final : public QDialog {
 public:
  OpenWithChooserDialog(QWidget* parent, const QString& file, const QString& mime, OPEN_AS_INFO_FLAGS flags)
      : QDialog(parent) {
    // Paired with RemovePicker in the destructor, so the registration never outlasts the dialog.
    win::wnd::AddPicker(this);
    setWindowTitle(QStringLiteral("打开方式"));
    setObjectName(QStringLiteral("openWithChooser"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("选择要用来打开此文件的程序："), this));
    auto* name = new QLabel(QStringLiteral("文件：") + QFileInfo(file).fileName(), this);
    name->setObjectName(QStringLiteral("fileName"));
    // A file name may contain characters that look like markup; plain text shows them as they are.
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("programs"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list_, 1);
    const std::vector<win::AssocHandler> recommended = win::AssocHandlersForMimeType(mime.toStdWString());
    // Identifiers already shown. insert() tells whether one is new, so a program appears once even
    // if it is both recommended and among all applications.
    std::set<std::wstring> listed;
    if (!recommended.empty()) {
      AddHeading(QStringLiteral("推荐的程序"));
      for (const win::AssocHandler& h : recommended)
        if (listed.insert(h.id).second) AddProgram(h);
    }
    // Collected before anything is added, so that the second heading appears only if a program
    // will stand under it.
    std::vector<win::AssocHandler> others;
    for (const win::AssocHandler& h : win::DesktopApplications())
      if (!listed.count(h.id)) others.push_back(h);
    if (!others.empty()) {
      AddHeading(QStringLiteral("其他程序"));
      for (const win::AssocHandler& h : others)
        if (listed.insert(h.id).second) AddProgram(h);
    }

    remember_ = new QCheckBox(QStringLiteral("始终使用选择的程序打开这种文件"), this);
    remember_->setObjectName(QStringLiteral("remember"));
    // Either flag ticks the box. With OAIF_FORCE_REGISTRATION it is also disabled, so the user
    // cannot untick it.
    remember_->setChecked((flags & (OAIF_REGISTER_EXT | OAIF_FORCE_REGISTRATION)) != 0);
    remember_->setEnabled((flags & OAIF_FORCE_REGISTRATION) == 0);
    // Only a type the MIME database knows can be given a default program.
    remember_->setVisible(!mime.isEmpty() && (flags & OAIF_HIDE_REGISTRATION) == 0 &&
                          (flags & (OAIF_ALLOW_REGISTRATION | OAIF_FORCE_REGISTRATION)) != 0);
    layout->addWidget(remember_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
      if (item != nullptr && (item->flags() & Qt::ItemIsSelectable)) accept();
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { ok_->setEnabled(Chosen() != nullptr); });
    // The first row is normally a heading, so the first selectable row is looked for instead of
    // taking row 0.
    for (int row = 0; row < list_->count(); ++row)
      if (list_->item(row)->flags() & Qt::ItemIsSelectable) {
        list_->setCurrentRow(row);
        break;
      }
    // Covers a list without programs, where no row was selected and OK has to be off.
    ok_->setEnabled(Chosen() != nullptr);
    list_->setFocus();
    resize(420, 460);
  }
  ~OpenWithChooserDialog() override { win::wnd::RemovePicker(this); }

  // Returns null for no row and for a heading. The pointer leads into programs_, so it is good
  // only while the dialog exists and no program is added.
  const win::AssocHandler* Chosen() const {
    const int row = list_->currentRow();
    if (row < 0 || !(list_->item(row)->flags() & Qt::ItemIsSelectable)) return nullptr;
    const int index = list_->item(row)->data(Qt::UserRole).toInt();
    return index >= 0 && index < static_cast<int>(programs_.size()) ? &programs_[index] : nullptr;
  }
  // Asked after the dialog has closed, when isVisible() would be false for every child. isHidden()
  // reports just whether the box itself was hidden, so a tick counts only if it was on offer.
  bool Remember() const { return !remember_->isHidden() && remember_->isChecked(); }

  // The OK button and a double click both come through this override, so the dialog cannot be
  // accepted without a program.
  void accept() override {
    if (Chosen() != nullptr) QDialog::accept();
  }

 private:
  void AddHeading(const QString& text) {
    auto* item = new QListWidgetItem(text, list_);
    // Without flags a heading can be neither selected nor activated; Chosen and the double click
    // rely on that.
    item->setFlags(Qt::NoItemFlags);
    QFont bold = item->font();
    bold.setBold(true);
    item->setFont(bold);
    // Missing data would read as 0, the index of the first program, so headings get an index that
    // Chosen rejects.
    item->setData(Qt::UserRole, -1);
  }
  void AddProgram(const win::AssocHandler& handler) {
    programs_.push_back(handler);
    auto* item = new QListWidgetItem(QString::fromStdWString(handler.name), list_);
    // The program was appended just before, so its index is the size less one: the first gets 0.
    item->setData(Qt::UserRole, static_cast<int>(programs_.size() - 1));
    const std::wstring icon = win::ShellIconFileByName(handler.icon, 16);
    if (!icon.empty()) {
      // Theme icons may be SVG pictures, which Qt here does not read itself.
      const QImage picture = win::picture_file::Read(QString::fromStdWString(icon), 16);
      // A missing or unreadable icon leaves the row with its name alone.
      if (!picture.isNull()) item->setIcon(QIcon(QPixmap::fromImage(picture)));
    }
  }

  QListWidget* list_ = nullptr;
  QCheckBox* remember_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::vector<win::AssocHandler> programs_;
};

// Turns the dialog's result into the form the shell hook expects: true, or false with a last
// error. Anything but a cancel, a program that failed to start included, is reported as
// ERROR_NO_ASSOCIATION.
bool RunChooserForShell(HWND owner, const std::wstring& file) {
  const OPENASINFO info{file.c_str(), nullptr, OAIF_ALLOW_REGISTRATION | OAIF_EXEC};
  const HRESULT hr = SHOpenWithDialog(owner, &info);
  if (hr == S_OK) return true;
  SetLastError(hr == HRESULT_FROM_WIN32(ERROR_CANCELLED) ? ERROR_CANCELLED : ERROR_NO_ASSOCIATION);
  return false;
}

// True if a program is registered for the file's type or for one of its broader types. Qt gives
// unrecognised files the valid type application/octet-stream, so for those the answer depends on
// that type's programs.
bool OpenerKnowsType(const std::wstring& file) {
  static QMimeDatabase db;
  const QMimeType type = db.mimeTypeForFile(QString::fromStdWString(file));
  if (!type.isValid()) return false;
  // The type itself, then the types it is a kind of (text/x-csv is text/plain too).
  QStringList names{type.name()};
  names << type.allAncestors();
  for (const QString& name : names)
    if (!win::AssocHandlersForMimeType(name.toStdWString()).empty()) return true;
  return false;
}

}  // namespace

// Checks the input, runs the chooser, stores the choice if asked and starts the program if
// OAIF_EXEC is set. Closing the dialog without a choice returns the HRESULT form of
// ERROR_CANCELLED.
HRESULT SHOpenWithDialog(HWND owner, const OPENASINFO* info) {
  if (info == nullptr || info->pcszFile == nullptr || *info->pcszFile == 0) return E_INVALIDARG;
  // Has to come before the thread check, which dereferences the application object.
  win::gdi::EnsureGuiApp();
  // Qt's dialogs live on the GUI thread only.
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) return E_FAIL;
  const QString file = QString::fromWCharArray(info->pcszFile);
  const QString mime = MimeTypeOf(*info);
  QWidget* parent = owner != nullptr ? win::WidgetOf(owner) : nullptr;
  // The owner may be a child, so its top-level window becomes the dialog's parent.
  if (parent != nullptr) parent = parent->window();
  OpenWithChooserDialog chooser(parent, file, mime, info->oaifInFlags);
  // A zero timer fires once exec() below runs its event loop, so the driver meets a dialog that is
  // already running. With the dialog as context, the call is dropped if the dialog is gone first.
  if (Driver()) QTimer::singleShot(0, &chooser, [&chooser] { Driver()(chooser); });
  if (chooser.exec() != QDialog::Accepted || chooser.Chosen() == nullptr) return HRESULT_FROM_WIN32(ERROR_CANCELLED);
  const win::AssocHandler program = *chooser.Chosen();
  // Done before the start and also without OAIF_EXEC. The result is ignored, so a default that
  // could not be saved does not keep the file from opening.
  if (chooser.Remember()) win::RememberDefaultApplication(mime.toStdWString(), program.id);
  if ((info->oaifInFlags & OAIF_EXEC) == 0) return S_OK;
  return win::StartDesktopEntry(program, file.toStdWString()) ? S_OK : E_FAIL;
}

void OpenAs_RunDLL(HWND owner, HINSTANCE, LPCWSTR file, int) {
  const OPENASINFO info{file, nullptr, OAIF_ALLOW_REGISTRATION | OAIF_EXEC};
  SHOpenWithDialog(owner, &info);
}

namespace win {

// Builds the argument list from an Exec value: escapes are undone first, then words are split,
// then field codes filled in. With the file /a b, app --open=%f gives app and --open=/a b. An
// empty list means the entry cannot be used.
std::vector<std::wstring> DesktopExecArguments(const AssocHandler& handler, const std::wstring& fileText) {
  std::vector<Word> words;
  if (!SplitExec(UnescapeValue(QString::fromStdWString(handler.exec)), words)) return {};
  // The program itself is never the file.
  if (words.empty() || words.front().text.isEmpty() || words.front().text.contains('%')) return {};
  const QString file = QString::fromStdWString(fileText);
  std::vector<std::wstring> out;
  // Makes sure the file is passed exactly once: the first file code takes it, later ones add
  // nothing, and without a code it is appended at the end.
  bool placed = false;
  for (const Word& word : words) {
    const QString& w = word.text;
    if (w == "%f" || w == "%F" || w == "%u" || w == "%U") {
      if (!placed) out.push_back(fileText);
      placed = true;
      continue;
    }
    // Becomes two arguments, or none when the entry has no icon.
    if (w == "%i") {
      if (!handler.icon.empty()) {
        out.push_back(L"--icon");
        out.push_back(handler.icon);
      }
      continue;
    }
    QString expanded;
    // Stays true while a word has yielded nothing but dropped codes. A bare %m then disappears,
    // -%m leaves a dash, and a quoted word is kept even if empty.
    bool onlyCodes = true;
    for (int i = 0; i < w.size(); ++i) {
      // A percent sign at the end of a word has no code after it and is kept as text.
      if (w[i] != '%' || i + 1 >= w.size()) {
        expanded += w[i];
        onlyCodes = false;
        continue;
      }
      const QChar code = w[++i];
      if (code == '%') {
        expanded += '%';
        onlyCodes = false;
      } else if (QString("fFuU").contains(code)) {
        // Inside a word the file takes the code's place; the word stays one argument.
        if (!placed) expanded += file;
        placed = true;
        onlyCodes = false;
      } else if (code == 'c') {
        expanded += QString::fromStdWString(handler.name);
        onlyCodes = false;
      } else if (code == 'k') {
        expanded += QString::fromStdWString(handler.file);
        onlyCodes = false;
      }
      // %d %D %n %N %v %m and unknown codes are dropped.
    }
    if (!onlyCodes || word.quoted) out.push_back(expanded.toStdWString());
  }
  // An entry like plain viewer names no place for the file, so it becomes the last argument.
  if (!placed) out.push_back(fileText);
  return out;
}

// Returns once the program has been started and does not wait for it. An unusable Exec line sets
// ERROR_BAD_FORMAT; after a failed start the last error is as CreateProcessW left it.
bool StartDesktopEntry(const AssocHandler& handler, const std::wstring& file) {
  const std::vector<std::wstring> arguments = DesktopExecArguments(handler, file);
  if (arguments.empty()) {
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  std::wstring line = JoinCommandLine(arguments);
  // CreateProcessW wants a command line it may write to, so the text goes into a buffer of its own
  // with a terminating zero.
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  // The program starts in the folder of the file it opens.
  const std::wstring folder = QFileInfo(QString::fromStdWString(file)).absolutePath().toStdWString();
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(arguments.front().c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      nullptr, &started))
    return false;
  // Closing both handles does not end the process; it only gives up this side's hold on it.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

// Lists the programs to offer, sorted by name without regard to case. Only files directly in each
// applications folder are read.
std::vector<AssocHandler> DesktopApplications() {
  std::vector<AssocHandler> out;
  std::set<QString> seen;
  for (const QString& d : shell_internal::DataDirs()) {
    QDir dir(d + "/applications");
    for (const QString& name : dir.entryList({"*.desktop"}, QDir::Files, QDir::Name)) {
      // The first data folder with an id decides it, even when that entry is hidden.
      if (!seen.insert(name).second) continue;
      AssocHandler h;
      // An entry that cannot be read is left out, yet its name has already been noted, so a later
      // folder's file of the same name is not used either.
      if (ReadDesktopEntry(dir.filePath(name).toStdWString(), h) && !h.noDisplay) out.push_back(h);
    }
  }
  // A stable sort keeps programs of equal name in the order of their data folders.
  std::stable_sort(out.begin(), out.end(), [](const AssocHandler& a, const AssocHandler& b) {
    return QString::fromStdWString(a.name).compare(QString::fromStdWString(b.name), Qt::CaseInsensitive) < 0;
  });
  return out;
}

// Rewrites the user's mimeapps.list with one changed line and keeps the other lines. Returns false
// for unusable input or when the file cannot be written.
bool RememberDefaultApplication(const std::wstring& mimeType, const std::wstring& desktopId) {
  const QString mime = QString::fromStdWString(mimeType);
  const QString id = QString::fromStdWString(desktopId);
  // These characters would break the line: the first = ends the key, a semicolon separates
  // programs and a line break starts a new entry.
  if (mime.isEmpty() || id.isEmpty() || mime.contains('=') || id.contains(';') || id.contains('\n')) return false;
  const QString path = ConfigHome() + "/mimeapps.list";
  QStringList lines;
  {
    QFile in(path);
    // A file that cannot be opened leaves the list empty, and a new one is then written from
    // nothing.
    if (in.open(QIODevice::ReadOnly | QIODevice::Text)) {
      QTextStream text(&in);
      text.setEncoding(QStringConverter::Utf8);
      while (!text.atEnd()) lines << text.readLine();
    }
  }
  // The type's line in [Default Applications]: the chosen id first, the others after it.
  int group = -1, keyLine = -1;
  for (int i = 0; i < lines.size(); ++i) {
    const QString t = lines[i].trimmed();
    if (t.startsWith('[')) {
      // The next heading ends the search, so a key of the same name in another group is not
      // touched.
      if (group >= 0) break;
      if (t == "[Default Applications]") group = i;
      continue;
    }
    // If the type occurs twice in the group, the later line is the one that gets replaced.
    if (group >= 0 && t.section('=', 0, 0).trimmed() == mime) keyLine = i;
  }
  // Choosing b.desktop where the line reads text/plain=a.desktop;b.desktop; gives
  // text/plain=b.desktop;a.desktop; with the chosen one moved to the front and not repeated.
  QStringList ids{id};
  if (keyLine >= 0)
    for (const QString& other : lines[keyLine].section('=', 1).split(';', Qt::SkipEmptyParts))
      if (other.trimmed() != id) ids << other.trimmed();
  const QString entry = mime + "=" + ids.join(';') + ";";
  if (keyLine >= 0) {
    lines[keyLine] = entry;
  } else if (group >= 0) {
    // Directly under the heading, so the entry is certain to be in that group.
    lines.insert(group + 1, entry);
  } else {
    // A blank line sets the new group apart, unless the file is empty or already ends with one.
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
    lines << "[Default Applications]" << entry;
  }
  QDir().mkpath(ConfigHome());
  // QSaveFile writes to a temporary file and replaces the real one in commit(), so a failure
  // halfway leaves the old list intact. commit() also reports earlier write errors.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  out.write((lines.join('\n') + "\n").toUtf8());
  return out.commit();
}

// Replaces the earlier driver; passing an empty function turns it off.
void SetOpenWithDriver(std::function<void(QDialog&)> driver) { Driver() = std::move(driver); }

}  // namespace win

namespace win::wnd {
// Every program of the layer shows this chooser for ShellExecute's "openas", and refuses a
// document of a type without a program (SE_ERR_NOASSOC) rather than hand it to xdg-open.
void InstallOpenWithChooser() {
  // Both hooks are plain functions of this file, so they stay callable for the life of the
  // process.
  SetOpenWithChooser(&RunChooserForShell);
  SetOpenerAssociationCheck(&OpenerKnowsType);
}
}  // namespace win::wnd
