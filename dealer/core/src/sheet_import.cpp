// The one sheet import: staging a sheet, reading it back, and the column mapping.
#include "dealer/sheet_import.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "vcl/dialect.h"
#include "vcl/sheet.h"

namespace dealer {

namespace {

// The hidden column that keeps the sheet's row order in the staging table.
const QString kRowColumn = QStringLiteral("_row_");
// PostgreSQL cuts identifiers at 63 bytes; longer headers are shortened before they are
// made unique, so that two long headers cannot end up as one column.
constexpr int kMaxIdentBytes = 60;

void CheckTarget(const QString& target) {
  static const QRegularExpression ok(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
  if (!ok.match(target).hasMatch()) throw SheetImportError("bad import target name: " + target.toStdString());
}

QString Strip(const QString& s) {
  int b = 0, e = s.size();
  auto cut = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
  while (b < e && cut(s[b])) ++b;
  while (e > b && cut(s[e - 1])) --e;
  return s.mid(b, e - b);
}

QString ShortIdent(QString s) {
  s.remove(QChar(0));
  while (s.toUtf8().size() > kMaxIdentBytes) s.chop(1);
  return s;
}

}  // namespace

QString ImportSheetName(int page) { return QStringLiteral("Sheet%1").arg(page); }
QString StagingTable(const QString& target) { return target + QStringLiteral("_Exceltable"); }
QString MappingTable(const QString& target) { return target + QStringLiteral("_Excel"); }

QString CellText(const QVariant& cell) {
  if (!cell.isValid() || cell.isNull()) return {};
  switch (cell.metaType().id()) {
    case QMetaType::Bool:
      return cell.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::LongLong:
    case QMetaType::Int:
      return QString::number(cell.toLongLong());
    case QMetaType::Double: {
      const double d = cell.toDouble();
      if (!std::isfinite(d)) return QString::number(d);
      if (d == 0) return QStringLiteral("0");
      {
        // The common case, a number of 15 significant digits or fewer without exponent,
        // at a fraction of QString::number's cost (a sheet of prices has thousands): its
        // shortest form is then what rounding to 15 digits gives.
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, d);
        if (r.ec == std::errc() && std::find(buf, r.ptr, 'e') == r.ptr) {
          int digits = 0;
          bool leading = true;
          for (const char* c = buf; c < r.ptr; ++c)
            if (*c >= '0' && *c <= '9' && !(leading && *c == '0')) {
              leading = false;
              ++digits;
            }
          if (digits <= 15) return QString::fromLatin1(buf, r.ptr - buf);
        }
      }
      QString s = QString::number(d, 'g', 15);
      if (s.contains(QLatin1Char('e'))) {
        // Excel shows 13800000000.5 or 0.000012, not 1.38e+10: write it out in full.
        const int magnitude = d == 0 ? 0 : int(std::floor(std::log10(std::fabs(d))));
        s = QString::number(d, 'f', std::clamp(14 - magnitude, 0, 30));
        if (s.contains(QLatin1Char('.'))) {
          while (s.endsWith(QLatin1Char('0'))) s.chop(1);
          if (s.endsWith(QLatin1Char('.'))) s.chop(1);
        }
      }
      return s;
    }
    case QMetaType::QDateTime: {
      const QDateTime t = cell.toDateTime();
      return t.time() == QTime(0, 0) ? t.date().toString(QStringLiteral("yyyy-MM-dd"))
                                     : t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QString:
      return *static_cast<const QString*>(cell.constData());
    case QMetaType::QDate:
      return cell.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
      return cell.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
      return cell.toString();
  }
}

QStringList StagingColumnNames(const QVector<QVariant>& header) {
  QStringList out;
  QSet<QString> taken{kRowColumn.toLower()};
  for (int i = 0; i < header.size(); ++i) {
    QString base = ShortIdent(Strip(CellText(header[i])));
    if (base.isEmpty()) base = QStringLiteral("F%1").arg(i + 1);
    QString name = base;
    for (int n = 1; taken.contains(name.toLower()); ++n) name = ShortIdent(base) + QString::number(n);
    taken.insert(name.toLower());
    out << name;
  }
  return out;
}

bool TableExists(vcl::Connection& conn, const QString& table) {
  vcl::Query q(conn);
  q.SetSQL(conn.dialect().ListTables()).Open();
  for (q.First(); !q.Eof(); q.Next())
    if (q.Fields(0).AsString().compare(table, Qt::CaseInsensitive) == 0) return true;
  return false;
}

namespace {
// The widest sheet a staging table takes: below both engines' column limits (SQLite 2000,
// PostgreSQL 1600), far beyond any import's columns.
constexpr int kMaxStagingColumns = 1000;
// Creates the staging table `table` with result.columns and copies the rows after the
// header into it, in one transaction; counts them in result.rows.
void StageRows(vcl::Connection& conn, const QString& table, vcl::SheetRows& rows, StageResult& result);
}  // namespace

StageResult StageSheet(vcl::Connection& conn, const QString& workbook, int page, const QString& target) {
  CheckTarget(target);
  const QString table = StagingTable(target);
  if (TableExists(conn, table)) throw SheetImportError("the staging table " + table.toStdString() + " already exists");
  vcl::SheetRows rows;
  try {
    rows = vcl::ReadSheet(workbook, ImportSheetName(page));
  } catch (const std::exception& e) {
    throw SheetImportError(e.what());
  }
  // Rows are as wide as their last value: the staging table is as wide as the widest,
  // and a header shorter than that names the columns after it "F<n>".
  int sheetWidth = 0;
  for (const auto& r : rows) sheetWidth = std::max(sheetWidth, int(r.size()));
  if (sheetWidth > kMaxStagingColumns)
    throw SheetImportError(QStringLiteral("工作表%1有%2列，超过了可导入的%3列")
                               .arg(ImportSheetName(page))
                               .arg(sheetWidth)
                               .arg(kMaxStagingColumns)
                               .toStdString());
  QVector<QVariant> header = rows.isEmpty() ? QVector<QVariant>{} : rows.first();
  header.resize(sheetWidth);
  StageResult result;
  result.columns = StagingColumnNames(header);
  if (result.columns.isEmpty()) throw SheetImportError("the sheet " + ImportSheetName(page).toStdString() + " is empty");
  try {
    StageRows(conn, table, rows, result);
  } catch (const vcl::DbError& e) {
    // The header promises import errors only; the database's text goes with it.
    throw SheetImportError(QStringLiteral("工作表%1不能导入：%2").arg(ImportSheetName(page), e.Message()).toStdString());
  }
  return result;
}

namespace {

void StageRows(vcl::Connection& conn, const QString& table, vcl::SheetRows& rows, StageResult& result) {
  const vcl::Dialect& d = conn.dialect();
  // The row number is the key: SQLite then keeps the rows in its order, and reading them
  // back in sheet order needs no sort.
  QStringList defs{vcl::Dialect::QuoteIdent(kRowColumn) + QStringLiteral(" integer PRIMARY KEY")};
  QStringList names{vcl::Dialect::QuoteIdent(kRowColumn)};
  for (const QString& c : result.columns) {
    defs << vcl::Dialect::QuoteIdent(c) + QLatin1Char(' ') + d.TextType();
    names << vcl::Dialect::QuoteIdent(c);
  }
  vcl::Transaction tx(conn);
  conn.Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(',')));
  vcl::RowInserter insert(conn, table, names);
  const int width = int(result.columns.size());
  // The cells become their texts on threads of their own, ahead of the rows being
  // inserted here: each row's texts in UTF-8 in one buffer of the row, which the inserts
  // bind as it stands. An empty cell stays empty (NULL).
  std::vector<QByteArray> utf8(rows.size());
  QVector<QVariant>* cells = rows.data();
  QByteArray* const rowBytes = utf8.data();
  RowsAhead texts(int(rows.size()), [cells, rowBytes](int begin, int end) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QVector<QString> text;
    std::vector<qsizetype> ends;
    for (int r = std::max(begin, 1); r < end; ++r) {
      QVector<QVariant>& row = cells[r];
      text.resize(row.size());
      qsizetype units = 0;
      for (int c = 0; c < row.size(); ++c) {
        text[c] = row[c].isValid() ? CellText(row[c]) : QString();
        units += text[c].size();
      }
      QByteArray& bytes = rowBytes[r];
      bytes.resize(encoder.requiredSpace(units));
      char* const start = bytes.data();
      char* next = start;
      ends.assign(row.size(), 0);
      for (int c = 0; c < row.size(); ++c) {
        next = encoder.appendToBuffer(next, text[c]);
        ends[c] = next - start;
      }
      for (int c = 0; c < row.size(); ++c)
        if (row[c].isValid()) {
          const qsizetype from = c ? ends[c - 1] : 0;
          row[c] = vcl::Utf8Text::Value(QByteArrayView(start + from, ends[c] - from));
        }
    }
  });
  // Rows sent are released at once: the sheet and its texts are not held twice over.
  int sent = 1;
  auto release = [&](int upTo) {
    for (; sent < upTo; ++sent) {
      cells[sent] = QVector<QVariant>();
      rowBytes[sent] = QByteArray();
    }
  };
  for (int r = 1, ready = 0; r < rows.size(); ++r) {
    if (r > ready) ready = texts.Ready(r);
    QVector<QVariant>& row = cells[r];
    const int have = std::min(width, int(row.size()));
    bool any = false;
    for (int c = 0; c < have && !any; ++c) any = row[c].isValid();
    if (!any) continue;
    insert << r;
    for (int c = 0; c < width; ++c) {
      if (c < have && row[c].isValid())
        insert << std::move(row[c]);  // the texts are not needed afterwards
      else
        insert << vcl::Null();
    }
    ++result.rows;
    if (insert.Full()) {
      insert.Flush();
      release(r + 1);
    }
  }
  insert.Flush();
  release(int(rows.size()));
  tx.Commit();
}

}  // namespace

bool DropStaging(vcl::Connection& conn, const QString& target) {
  CheckTarget(target);
  if (!TableExists(conn, StagingTable(target))) return false;
  conn.Exec(QStringLiteral("DROP TABLE ") + StagingTable(target));
  return true;
}

QStringList StagingColumns(vcl::Connection& conn, const QString& target) {
  CheckTarget(target);
  if (!TableExists(conn, StagingTable(target))) return {};
  // From the catalogue, not from a query's field names: the SQLite driver drops double
  // quotes from those, and a header may hold some.
  vcl::Query q(conn);
  if (conn.engine() == vcl::Engine::PostgreSQL)
    q.SetSQL("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
             "AND table_name = :t ORDER BY ordinal_position")
        .Bind("t", StagingTable(target).toLower());
  else
    q.SetSQL("SELECT name FROM pragma_table_info(:t) ORDER BY cid").Bind("t", StagingTable(target));
  q.Open();
  QStringList out;
  for (q.First(); !q.Eof(); q.Next()) out << q.Fields(0).AsString();
  out.removeIf([](const QString& c) { return c.compare(kRowColumn, Qt::CaseInsensitive) == 0; });
  return out;
}

namespace {

// The SELECT of StagingRows and StagingTexts.
QString StagingSelect(vcl::Connection& conn, const QString& target, const QStringList& columns) {
  const QStringList have = StagingColumns(conn, target);
  if (have.isEmpty()) throw SheetImportError("there is no staging table " + StagingTable(target).toStdString());
  QStringList select;
  for (const QString& c : columns) {
    if (!have.contains(c)) throw SheetImportError("the sheet has no column " + c.toStdString());
    select << vcl::Dialect::QuoteIdent(c);
  }
  return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
      .arg(select.isEmpty() ? vcl::Dialect::QuoteIdent(kRowColumn) : select.join(','), StagingTable(target),
           vcl::Dialect::QuoteIdent(kRowColumn));
}

}  // namespace

QVector<int> StagingSheetRows(vcl::Connection& conn, const QString& target) {
  CheckTarget(target);
  vcl::Query q(conn);
  q.SetSQL(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(vcl::Dialect::QuoteIdent(kRowColumn), StagingTable(target)));
  q.Open();
  QVector<int> out;
  out.reserve(q.RecordCount());
  for (q.First(); !q.Eof(); q.Next()) out << q.Fields(0).AsInteger() + 1;  // row 0 is the header
  return out;
}

QVector<QStringList> StagingRows(vcl::Connection& conn, const QString& target, const QStringList& columns) {
  QVector<QStringList> rows = conn.TextRows(StagingSelect(conn, target, columns));
  if (columns.isEmpty())
    for (QStringList& row : rows) row.clear();  // one empty row per sheet row
  return rows;
}

vcl::PackedTexts StagingTexts(vcl::Connection& conn, const QString& target, const QStringList& columns) {
  if (columns.isEmpty()) throw SheetImportError("no staging column to read");
  return conn.PackedTextRows(StagingSelect(conn, target, columns));
}

namespace {

void EnsureMappingTable(vcl::Connection& conn, const QString& target) {
  CheckTarget(target);
  conn.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, excel_name %3 NOT NULL DEFAULT '', "
                           "excel_value %3 NOT NULL DEFAULT '', kck_zd %3 NOT NULL DEFAULT '')")
                .arg(MappingTable(target), conn.dialect().IdentityColumn(QStringLiteral("id")),
                     conn.dialect().TextType()));
}

}  // namespace

void SaveMapping(vcl::Connection& conn, const QString& target, const QString& excelName, const QString& excelValue,
                 const QString& targetColumn) {
  vcl::Transaction tx(conn);
  EnsureMappingTable(conn, target);
  const int n = conn.Exec(QStringLiteral("UPDATE %1 SET excel_name = :n, excel_value = :v WHERE kck_zd = :k")
                              .arg(MappingTable(target)),
                          {{"n", excelName}, {"v", excelValue}, {"k", targetColumn}});
  if (n == 0)
    conn.Exec(QStringLiteral("INSERT INTO %1 (excel_name, excel_value, kck_zd) VALUES (:n, :v, :k)")
                  .arg(MappingTable(target)),
              {{"n", excelName}, {"v", excelValue}, {"k", targetColumn}});
  tx.Commit();
}

QString LoadMapping(vcl::Connection& conn, const QString& target, const QString& targetColumn) {
  if (!TableExists(conn, MappingTable(target))) return {};
  return conn
      .Scalar(conn.dialect().Limit(
                  QStringLiteral("SELECT excel_value FROM %1 WHERE kck_zd = :k ORDER BY id").arg(MappingTable(target)), 1),
              {{"k", targetColumn}})
      .toString();
}

bool HasMapping(vcl::Connection& conn, const QString& target) {
  CheckTarget(target);
  if (!TableExists(conn, MappingTable(target))) return false;
  return conn.Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + MappingTable(target)).toInt() > 0;
}

bool InsertImportRow(vcl::Connection& conn, const QString& sql, const vcl::Params& params) {
  try {
    if (conn.engine() == vcl::Engine::PostgreSQL) {
      vcl::Transaction row(conn);
      conn.Exec(sql, params);
      row.Commit();
    } else {
      conn.Exec(sql, params);
    }
    return true;
  } catch (const vcl::DbError&) {
    return false;
  }
}

bool InsertImportRows(vcl::Connection& conn, vcl::RowInserter& rows) {
  try {
    vcl::Transaction all(conn);
    rows.Flush();
    all.Commit();
    return true;
  } catch (const vcl::DbError&) {
    rows.Clear();
    return false;
  }
}

void ForEachRowSlice(int rows, const std::function<void(int, int)>& work) {
  // Below this many rows a thread costs more than it saves.
  constexpr int kMinSlice = 1000;
  const int threads =
      std::clamp(std::min(int(std::thread::hardware_concurrency()), 4), 1, std::max(1, rows / kMinSlice));
  const int per = (rows + threads - 1) / std::max(1, threads);
  std::vector<std::future<void>> others;
  for (int t = 1; t < threads; ++t) {
    const int begin = t * per, end = std::min(rows, begin + per);
    if (begin < end) others.push_back(std::async(std::launch::async, [&work, begin, end] { work(begin, end); }));
  }
  std::exception_ptr failed;
  try {
    work(0, std::min(rows, per));
  } catch (...) {
    failed = std::current_exception();
  }
  for (auto& f : others) {
    try {
      f.get();
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
}

struct RowsAhead::State {
  static constexpr int kBlock = 256;
  int rows = 0, blocks = 0;
  std::function<void(int, int)> work;
  std::atomic<int> next{0};  // the next block to take
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable done;
  // Under `lock`: which blocks are done, how many from the first on are, and the first
  // block whose work threw (with what it threw).
  std::vector<char> finished;
  int leading = 0;
  int firstFailed = -1;
  std::exception_ptr error;
  std::vector<std::thread> threads;

  void Run() {
    for (int b; !stop && (b = next++) < blocks;) {
      std::exception_ptr thrown;
      try {
        work(b * kBlock, std::min(rows, (b + 1) * kBlock));
      } catch (...) {
        thrown = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> g(lock);
        finished[b] = 1;
        if (thrown && (firstFailed < 0 || b < firstFailed)) {
          firstFailed = b;
          error = thrown;
        }
        while (leading < blocks && finished[leading]) ++leading;
      }
      done.notify_all();
    }
  }
};

RowsAhead::RowsAhead(int rows, std::function<void(int, int)> work) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.rows = std::max(0, rows);
  s.blocks = (s.rows + State::kBlock - 1) / State::kBlock;
  s.work = std::move(work);
  s.finished.assign(s.blocks, 0);
  const int threads = std::clamp(std::min(int(std::thread::hardware_concurrency()), 4), 1, std::max(1, s.blocks));
  try {
    for (int t = 0; t < threads && s.blocks > 0; ++t) s.threads.emplace_back([&s] { s.Run(); });
  } catch (...) {
    // A thread that cannot be made: the ones made are stopped before the state goes.
    s.stop = true;
    for (std::thread& t : s.threads) t.join();
    throw;
  }
}

RowsAhead::~RowsAhead() {
  state_->stop = true;
  for (std::thread& t : state_->threads) t.join();
}

int RowsAhead::Ready(int row) {
  State& s = *state_;
  if (row < 0 || s.blocks == 0) return s.rows - 1;
  const int b = std::min(row, s.rows - 1) / State::kBlock;
  std::unique_lock<std::mutex> g(s.lock);
  s.done.wait(g, [&] { return s.leading > b; });
  if (s.firstFailed >= 0 && s.firstFailed <= b) std::rethrow_exception(s.error);
  // Not past a block that failed: a caller that goes on to it must hear of it.
  const int known = s.firstFailed >= 0 ? std::min(s.leading, s.firstFailed) : s.leading;
  return std::min(s.rows, known * State::kBlock) - 1;
}

QString ImportBatchNumber(const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMddhhmm")); }

QString ImportValue(const QString& cell) { return Strip(cell); }

}  // namespace dealer
