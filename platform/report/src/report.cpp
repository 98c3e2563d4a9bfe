/*
 * Keeps a report's template, named datasets, variables and prepared pages, and passes the pages on
 * to preview, printer, PDF or image. A load replaces the template and drops the pages;
 * PrepareReport then runs the engine and stores new ones. ShowReport prepares afresh and Print
 * does so when there are no pages, while ExportToPdf and RenderPage use what is stored. Datasets
 * and variables survive a load. Registered functions live apart from the reports, in one table for
 * the whole process guarded by a mutex.
 */
#include "report/report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>

#include "engine.h"
#include "report/preview.h"
#include "vcl/data.h"
#include "win/folders.h"
#include "win/text.h"

namespace report {

namespace detail {
// Both are defined in render.cpp and repeated here by hand, so a changed signature has to be
// changed in both places.
bool WritePdf(const QString& path, const QString& title, const QVector<PreparedPage>& pages, QString* error);
bool PrintPages(const PrintOptions& o, const QString& reportPrinter, const QString& title,
                const QVector<PreparedPage>& pages, QString* error);
}  // namespace detail

namespace {
// Datasets, variables and functions are stored and looked up through this, so " Orders" and
// "orders" are one entry. A lookup that bypasses it would miss names with capitals.
QString Key(const QString& s) { return s.trimmed().toLower(); }

struct FunctionTable {
  QMutex lock;
  std::map<QString, ReportFunction> fns;
};
FunctionTable& Functions() {
  // Built on first use, so functions can be registered even while other static objects are being
  // initialised.
  static FunctionTable t;
  return t;
}

// Template sizes beyond this are no report layout.
constexpr qint64 kMaxTemplateBytes = 16 * 1024 * 1024;
}  // namespace

// ---- datasets ----

int QueryDataSet::RecordCount() const { return q_.Active() ? q_.RecordCount() : 0; }
QStringList QueryDataSet::FieldNames() const { return q_.FieldNames(); }
int QueryDataSet::FieldIndex(const QString& name) const { return q_.FieldIndex(name.trimmed()); }
QVariant QueryDataSet::Value(int row, int field) const {
  if (!q_.Active() || row < 0 || row >= q_.RecordCount() || field < 0 || field >= q_.FieldCount()) return {};
  return q_.Value(row, field);
}

void TableDataSet::AddRow(const QVariantList& values) {
  // Each stored row gets exactly one value per field: with three fields, five values are cut to
  // three and a single value gains two invalid ones. Value() relies on this, as it checks the
  // column against the field list and not against the row.
  QVariantList row = values.mid(0, fields_.size());
  while (row.size() < fields_.size()) row.append(QVariant());
  rows_.append(row);
}
int TableDataSet::FieldIndex(const QString& name) const {
  const QString n = name.trimmed();
  // When two fields share a name, the first one wins. The -1 for an unknown name is accepted by
  // Value(), which answers with an invalid QVariant.
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].compare(n, Qt::CaseInsensitive) == 0) return i;
  return -1;
}
QVariant TableDataSet::Value(int row, int field) const {
  if (row < 0 || row >= rows_.size() || field < 0 || field >= fields_.size()) return {};
  return rows_[row][field];
}

// ---- function table ----

void RegisterFunction(const QString& name, ReportFunction fn) {
  FunctionTable& t = Functions();
  QMutexLocker l(&t.lock);
  // Registering a name again replaces the earlier function.
  t.fns[Key(name)] = std::move(fn);
}

void UnregisterFunction(const QString& name) {
  FunctionTable& t = Functions();
  QMutexLocker l(&t.lock);
  t.fns.erase(Key(name));
}

bool CallRegisteredFunction(const QString& name, const QVariantList& args, QVariant* result) {
  ReportFunction fn;
  {
    FunctionTable& t = Functions();
    QMutexLocker l(&t.lock);
    auto it = t.fns.find(Key(name));
    if (it == t.fns.end()) return false;
    // The function is copied under the lock and called after its release. The mutex is not
    // recursive, so a function that registers or calls another one would otherwise deadlock. In
    // return, a call already under way can outlast UnregisterFunction. For an unknown name the
    // result is left untouched.
    fn = it->second;
  }
  *result = fn(args);
  return true;
}

QString PrintFolder() { return QDir(QString::fromStdString(win::WideToUtf8(win::ProgramDir()))).filePath("Print"); }

// An absolute file name comes back unchanged, as QDir::filePath does not prefix it.
QString TemplatePath(const QString& fileName) { return QDir(PrintFolder()).filePath(fileName); }

// ---- report ----

Report::Report() = default;
Report::~Report() = default;

void Report::Clear() {
  tpl_ = Template{};
  file_.clear();
  error_.clear();
  pages_.clear();
  warnings_.clear();
}

bool Report::LoadFromFile(const QString& fileName) {
  const QString path = fileName;  // may be file_ itself, which Clear() empties
  Clear();
  // Set before the checks, so the report still knows its file name when loading fails.
  file_ = path;
  QFile f(path);
  if (!f.exists()) {
    error_ = QStringLiteral("template \"%1\" does not exist").arg(path);
    return false;
  }
  // Checked before readAll(), which would take the whole file into memory.
  if (f.size() > kMaxTemplateBytes) {
    error_ = QStringLiteral("template \"%1\" is too large").arg(path);
    return false;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    error_ = QStringLiteral("template \"%1\" cannot be read: %2").arg(path, f.errorString());
    return false;
  }
  const bool ok = LoadFromText(f.readAll(), QFileInfo(path).absolutePath());
  // LoadFromText clears the report again, and file_ with it, so the name is put back whether or
  // not parsing worked.
  file_ = path;
  return ok;
}

bool Report::LoadFromText(const QByteArray& xml, const QString& folder) {
  Clear();
  QString err;
  if (!ParseTemplate(xml, &tpl_, &err)) {
    error_ = err;
    return false;
  }
  tpl_.folder = folder;
  return true;
}

void Report::SetDataSet(const QString& name, std::shared_ptr<const DataSet> ds) { datasets_[Key(name)] = std::move(ds); }

void Report::SetDataSet(const QString& name, const vcl::Query& q) { SetDataSet(name, std::make_shared<QueryDataSet>(q)); }

void Report::RemoveDataSet(const QString& name) { datasets_.erase(Key(name)); }

void Report::ClearDataSets() { datasets_.clear(); }

// The pointer still belongs to the report; replacing or removing the dataset can leave it
// dangling.
const DataSet* Report::FindDataSet(const QString& name) const {
  auto it = datasets_.find(Key(name));
  return it == datasets_.end() ? nullptr : it->second.get();
}

void Report::SetVariable(const QString& name, const QVariant& value) { variables_[Key(name)] = value; }

namespace {
// Looks for the word in the text of every object, in any case. A match in plain wording merely
// costs an extra engine run. A new place for bands in the template must be scanned here too, or
// its total would print as 0.
bool NeedsTotalPages(const Template& t) {
  bool found = false;
  auto scan = [&](const Band& b) {
    for (const ReportObject& o : b.objects)
      if (o.text.contains(QLatin1String("totalpages"), Qt::CaseInsensitive)) found = true;
  };
  for (const Page& p : t.pages) {
    if (p.pageHeader) scan(*p.pageHeader);
    if (p.pageFooter) scan(*p.pageFooter);
    for (const Section& s : p.body) {
      if (s.kind == Section::Kind::Band) {
        scan(s.band);
        continue;
      }
      const DataBlock& d = s.data;
      if (d.header) scan(*d.header);
      if (d.footer) scan(*d.footer);
      scan(d.row);
      for (const Group& g : d.groups) {
        if (g.header) scan(*g.header);
        if (g.footer) scan(*g.footer);
      }
    }
  }
  return found;
}
}  // namespace

bool Report::PrepareReport(bool clearLast) {
  if (clearLast) {
    pages_.clear();
    warnings_.clear();
  }
  if (tpl_.IsEmpty()) return false;
  // Numbering goes on after the pages that were kept. With 3 kept, first is 4; if the counting run
  // yields 2 pages, the total is 4 - 1 + 2 = 5. The kept pages are not prepared again and show the
  // total they were given earlier.
  const int first = pages_.size() + 1;
  int total = 0;
  if (NeedsTotalPages(tpl_)) {
    // This run only counts pages, with 0 standing in for the total; its pages and warnings are
    // thrown away.
    Engine counter(*this, first, 0);
    counter.Run();
    total = first - 1 + counter.Pages().size();
  }
  Engine e(*this, first, total);
  e.Run();
  pages_ += e.Pages();
  for (const QString& w : e.Warnings())
    if (!warnings_.contains(w)) warnings_.append(w);
  return true;
}

// Takes the first non-empty of the set name, the template title and the file's base name, then
// replaces characters that Windows forbids in file names: "a/b: x" becomes "a_b_ x".
QString Report::DocumentName() const {
  QString name = documentName_.trimmed();
  if (name.isEmpty()) name = tpl_.title.trimmed();
  if (name.isEmpty() && !file_.isEmpty()) name = QFileInfo(file_).completeBaseName();
  if (name.isEmpty()) name = QStringLiteral("report");
  for (QChar& c : name)
    if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
  return name;
}

void Report::ShowReport(QWidget* parent) {
  PrepareReport(true);
  ShowPreparedReport(parent);
}

void Report::ShowPreparedReport(QWidget* parent) {
  PreviewDialog d(*this, parent);
  ExecDialog(d);
}

bool Report::Print(const PrintOptions& options) {
  // Pages already prepared are printed as they are, even if data or variables have changed since.
  if (pages_.isEmpty()) PrepareReport(true);
  error_.clear();
  QString err;
  if (!detail::PrintPages(options, printer_, tpl_.title, pages_, &err)) {
    error_ = err;
    return false;
  }
  return true;
}

// Does not prepare anything itself: without a prior PrepareReport the file holds one blank A4
// page.
bool Report::ExportToPdf(const QString& path) {
  error_.clear();
  QString err;
  if (!detail::WritePdf(path, tpl_.title, pages_, &err)) {
    error_ = err;
    return false;
  }
  return true;
}

QImage Report::RenderPage(int index, double dpi) const {
  if (index < 0 || index >= pages_.size()) return {};
  const PreparedPage& pg = pages_[index];
  const double pxPerMm = dpi / 25.4;
  // A4 at 96 dpi gives 794 x 1123 pixels, from 793.7 and 1122.5. At least one pixel each way keeps
  // the image from being null, which a painter cannot draw on.
  QImage img(QSize(std::max(1, qRound(pg.size.width() * pxPerMm)), std::max(1, qRound(pg.size.height() * pxPerMm))),
             QImage::Format_RGB32);
  img.setDotsPerMeterX(qRound(dpi / 0.0254));
  img.setDotsPerMeterY(qRound(dpi / 0.0254));
  // A new QImage holds uninitialised pixels, so the paper has to be filled before painting.
  img.fill(Qt::white);
  QPainter p(&img);
  PaintPage(p, pg, pxPerMm);
  return img;
}

// The reload after the dialog also drops the prepared pages, so they must be prepared again before
// export or rendering.
void Report::DesignReport(QWidget* parent) {
  DesignerDialog d(file_, parent);
  ExecDialog(d);
  // The report holds what was saved.
  if (!file_.isEmpty()) LoadFromFile(file_);
}

}  // namespace report
