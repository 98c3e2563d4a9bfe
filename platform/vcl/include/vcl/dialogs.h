// File open/save dialogs with filters written the VCL way ("text|pattern|text|pattern",
// entries numbered from 1), answerable by an injected provider so that tests run
// headless without a person.
#pragma once
#include <QString>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace vcl {

class DataGrid;

struct FileDialogRequest {
  bool save = false;
  QString title, filter, fileName, initialDir;
  int filterIndex = 1;
};
struct FileDialogAnswer {
  bool accepted = false;
  QString fileName;
  int filterIndex = 1;
};
using FileDialogProvider = std::function<FileDialogAnswer(const FileDialogRequest&)>;
FileDialogProvider SetFileDialogProvider(FileDialogProvider provider);

// For tests: answers file dialogs from a queue (then cancels) and records the requests.
class ScopedFileDialogAnswers {
 public:
  ScopedFileDialogAnswers() : ScopedFileDialogAnswers(std::vector<FileDialogAnswer>{}) {}
  explicit ScopedFileDialogAnswers(std::vector<FileDialogAnswer> answers);
  ~ScopedFileDialogAnswers();
  void Push(const FileDialogAnswer& a) { answers_.push_back(a); }
  const std::vector<FileDialogRequest>& Requests() const { return requests_; }

 private:
  std::deque<FileDialogAnswer> answers_;
  std::vector<FileDialogRequest> requests_;
  FileDialogProvider previous_;
};

// The VCL filter text in Qt's form ("text (patterns);;...").
QString QtFilter(const QString& vclFilter);

class FileDialog {
 public:
  explicit FileDialog(bool save) : save_(save) {}
  QString Title;
  QString Filter;      // "text|pattern|..."
  QString FileName;    // proposed; the chosen one after Execute
  QString InitialDir;
  int FilterIndex = 1; // from 1
  // Shows the dialog; true when the user chose a file.
  bool Execute(QWidget* parent = nullptr);

 private:
  bool save_;
};

class SaveDialog : public FileDialog {
 public:
  SaveDialog() : FileDialog(true) {}
};
class OpenDialog : public FileDialog {
 public:
  OpenDialog() : FileDialog(false) {}
};

// Grid export through a save dialog: proposes "File", takes the format from the filter
// index (1 xls, 2 txt, 3 htm, 4 rtf, 5 csv), adds the extension when the name lacks it
// and writes every row.
// TooLarge: the grid is beyond the chosen format's limits; `reason` (when given) says so.
enum class ExportOutcome { NothingToExport, Cancelled, UnknownFormat, Done, Failed, TooLarge };
ExportOutcome ExportGridByDialog(const DataGrid& grid, SaveDialog& dialog, QWidget* parent = nullptr,
                                 QString* reason = nullptr);

}  // namespace vcl
