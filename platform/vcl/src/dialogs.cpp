/*
 * Runs the open and save dialogs and, on top of them, the export of a grid to a file the user
 * picks. A request goes either to a replaceable provider held in a global or, when none is set, to
 * a real QFileDialog, and the answer is copied back into the dialog object only if it was
 * accepted. ExportGridByDialog builds on that: it turns the chosen filter index into a format,
 * completes the file name and reports every std::exception as an outcome rather than letting it
 * out.
 */
#include "vcl/dialogs.h"
#include "vcl/xls.h"

#include <QFileDialog>
#include <QStringList>
#include <exception>

#include "vcl/grid.h"

namespace vcl {

namespace {
// Shared by all dialogs; while it is empty, Execute shows the real dialog.
FileDialogProvider g_fileProvider;
}

// Hands back the provider that was installed, so a caller can put it back later.
FileDialogProvider SetFileDialogProvider(FileDialogProvider provider) {
  FileDialogProvider old = std::move(g_fileProvider);
  g_fileProvider = std::move(provider);
  return old;
}

ScopedFileDialogAnswers::ScopedFileDialogAnswers(std::vector<FileDialogAnswer> answers)
    : answers_(answers.begin(), answers.end()) {
  // The provider captures this, so the object has to stay at its address until the destructor
  // restores the previous provider. Nested scopes must end in reverse order. Once the queue is
  // empty, the reply is the same default answer Execute holds after a cancelled dialog.
  previous_ = SetFileDialogProvider([this](const FileDialogRequest& r) {
    requests_.push_back(r);
    if (answers_.empty()) return FileDialogAnswer{};
    FileDialogAnswer a = answers_.front();
    answers_.pop_front();
    return a;
  });
}

ScopedFileDialogAnswers::~ScopedFileDialogAnswers() { SetFileDialogProvider(std::move(previous_)); }

// Turns pairs of text and patterns into Qt entries: "Text (*.txt)|*.txt;*.csv" becomes "Text
// (*.txt *.csv)". A last text without patterns is dropped.
QString QtFilter(const QString& vclFilter) {
  const QStringList parts = vclFilter.split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i].trimmed();
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    patterns = patterns.simplified();
    // Qt reads the patterns from the last parentheses of an entry.
    if (text.contains(QLatin1Char('('))) text = text.left(text.lastIndexOf(QLatin1Char('('))).trimmed();
    out << QStringLiteral("%1 (%2)").arg(text, patterns);
  }
  return out.join(QStringLiteral(";;"));
}

bool FileDialog::Execute(QWidget* parent) {
  FileDialogRequest req{save_, Title, Filter, FileName, InitialDir, FilterIndex};
  FileDialogAnswer a;
  if (g_fileProvider) {
    a = g_fileProvider(req);
  } else {
    QFileDialog d(parent, Title, InitialDir);
    d.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save_ ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtFilter(Filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    d.setNameFilters(filters);
    // FilterIndex counts from 1; a value outside the list leaves Qt's own choice.
    if (FilterIndex >= 1 && FilterIndex <= filters.size()) d.selectNameFilter(filters[FilterIndex - 1]);
    if (!FileName.isEmpty()) d.selectFile(FileName);
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) {
      a.accepted = true;
      a.fileName = d.selectedFiles().first();
      // A filter that is not found gives -1 + 1 = 0, which ExportFormatForIndex rejects.
      a.filterIndex = int(filters.indexOf(d.selectedNameFilter())) + 1;
    }
  }
  // A cancelled dialog keeps its earlier FileName and FilterIndex.
  if (!a.accepted) return false;
  FileName = a.fileName;
  FilterIndex = a.filterIndex;
  return true;
}

ExportOutcome ExportGridByDialog(const DataGrid& grid, SaveDialog& dialog, QWidget* parent, QString* reason) {
  const Query* q = grid.query();
  if (!q || !q->Active() || q->IsEmpty()) return ExportOutcome::NothingToExport;
  try {
    dialog.FileName = QStringLiteral("File");
    if (!dialog.Execute(parent)) return ExportOutcome::Cancelled;
    ExportFormat format;
    if (!ExportFormatForIndex(dialog.FilterIndex, &format)) return ExportOutcome::UnknownFormat;
    const QString path = WithExportExtension(dialog.FileName, format);
    ExportGrid(grid, path, format);
    // Stored only after the export succeeded, so the caller sees the name with its extension.
    dialog.FileName = path;
    return ExportOutcome::Done;
  } catch (const XlsTooLarge& e) {
    // Handlers are tried in order; the general one placed first would take any XlsTooLarge derived
    // from std::exception. This is the only outcome that fills reason.
    if (reason) *reason = QString::fromUtf8(e.what());
    return ExportOutcome::TooLarge;
  } catch (const std::exception&) {
    return ExportOutcome::Failed;
  }
}

}  // namespace vcl
