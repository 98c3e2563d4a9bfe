#include "vcl/data.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "vcl/dialect.h"

namespace vcl {

QString EngineName(Engine e) { return e == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"); }

namespace {
std::mutex g_busyMutex;
QString g_busyText;

bool IsBusy(const QString& message, const QString& native) {
  // SQLite's result codes are small numbers (extended ones keep the primary code in the
  // low byte); PostgreSQL's are five-character states.
  bool numeric = false;
  const int code = native.toInt(&numeric);
  if (numeric && native.size() < 5 && ((code & 0xff) == 5 || (code & 0xff) == 6)) return true;  // BUSY, LOCKED
  if (native == QLatin1String("55P03") || native == QLatin1String("40P01") || native == QLatin1String("40001"))
    return true;
  return message.contains(QLatin1String("database is locked")) ||
         message.contains(QLatin1String("database table is locked"));
}

QString ShownText(const QString& message, bool busy) {
  if (!busy) return message;
  std::lock_guard lock(g_busyMutex);
  return g_busyText.isEmpty() ? message : g_busyText;
}
}  // namespace

void SetBusyErrorText(const QString& text) {
  std::lock_guard lock(g_busyMutex);
  g_busyText = text;
}

DbError::DbError(const QString& message, const QString& sql, const QString& nativeCode)
    : std::runtime_error(ShownText(message, IsBusy(message, nativeCode)).toStdString()),
      driver_(message),
      sql_(sql),
      native_(nativeCode),
      busy_(IsBusy(message, nativeCode)),
      message_(ShownText(message, busy_)) {}

Params::Params(std::initializer_list<std::pair<QString, QVariant>> named) {
  for (const auto& p : named) named_.append(p);
}
Params::Params(std::initializer_list<QVariant> positional) {
  for (const auto& v : positional) positional_.append(v);
}
Params& Params::Set(const QString& name, const QVariant& v) {
  QString key = name.startsWith(':') ? name.mid(1) : name;
  for (auto& p : named_) {
    if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
      p.second = v;
      return *this;
    }
  }
  named_.append({key, v});
  return *this;
}
Params& Params::Add(const QVariant& v) {
  positional_.append(v);
  return *this;
}

Params& Params::Add(QVariant&& v) {
  positional_.append(std::move(v));
  return *this;
}

Params& Params::Reserve(int positional) {
  positional_.reserve(positional);
  return *this;
}

QVariant Null() { return QVariant(); }

// ---------------------------------------------------------------- placeholder scanning

namespace {

bool IsNameStart(QChar c) { return c.isLetter() || c == '_'; }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// Walks SQL text; calls onCode(i) for each character outside literals/comments, and
// tells the caller how far literal/comment spans go. Returns the index past a skipped
// span, or i when s[i] starts no span.
int SkipSpan(const QString& s, int i, Engine engine) {
  const int n = s.size();
  QChar c = s[i];
  if (c == '\'' || c == '"') {
    int j = i + 1;
    while (j < n) {
      if (s[j] == c) {
        if (j + 1 < n && s[j + 1] == c) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return n;
  }
  if (c == '-' && i + 1 < n && s[i + 1] == '-') {
    int j = s.indexOf('\n', i);
    return j < 0 ? n : j + 1;
  }
  if (c == '/' && i + 1 < n && s[i + 1] == '*') {
    int j = s.indexOf(QStringLiteral("*/"), i + 2);
    return j < 0 ? n : j + 2;
  }
  if (c == '$' && engine == Engine::PostgreSQL) {
    int j = i + 1;
    while (j < n && IsNameChar(s[j]) && !s[j].isDigit()) ++j;
    if (j < n && s[j] == '$') {
      QString tag = s.mid(i, j - i + 1);
      int end = s.indexOf(tag, j + 1);
      return end < 0 ? n : end + tag.size();
    }
  }
  return i;
}

}  // namespace

PreparedText TranslatePlaceholders(const QString& sql, Engine engine) {
  PreparedText out;
  const int n = sql.size();
  bool named = false, positional = false;
  int i = 0;
  while (i < n) {
    int skip = SkipSpan(sql, i, engine);
    if (skip != i) {
      out.sql += sql.mid(i, skip - i);
      i = skip;
      continue;
    }
    QChar c = sql[i];
    if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      out.sql += QStringLiteral("::");
      i += 2;
      continue;
    }
    if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1]) && (i == 0 || !IsNameChar(sql[i - 1]))) {
      int j = i + 1;
      while (j < n && IsNameChar(sql[j])) ++j;
      out.order << sql.mid(i + 1, j - i - 1);
      out.sql += '?';
      named = true;
      i = j;
      continue;
    }
    if (c == '?') {
      out.order << QString();
      positional = true;
    }
    out.sql += c;
    ++i;
  }
  if (named && positional) throw DbError(QStringLiteral("named and positional parameters are mixed"), sql);
  return out;
}

QStringList SplitStatements(const QString& script, Engine engine) {
  QStringList out;
  const int n = script.size();
  int start = 0, i = 0;
  auto flush = [&](int end) {
    QString stmt = script.mid(start, end - start).trimmed();
    // Text holding only comments is no statement.
    QString code;
    for (int k = 0; k < stmt.size();) {
      int s = SkipSpan(stmt, k, engine);
      if (s != k && (stmt[k] == '-' || stmt[k] == '/')) {
        k = s;
        continue;
      }
      code += stmt[k];
      ++k;
    }
    if (!code.trimmed().isEmpty()) out << stmt;
  };
  while (i < n) {
    int skip = SkipSpan(script, i, engine);
    if (skip != i) {
      i = skip;
      continue;
    }
    if (script[i] == ';') {
      flush(i);
      start = i + 1;
    }
    ++i;
  }
  flush(n);
  return out;
}

// ---------------------------------------------------------------- connection

namespace {

std::atomic<int> g_connectionSerial{0};

QString ErrorText(const QSqlError& e) {
  QString t = e.databaseText().trimmed();
  QString d = e.driverText().trimmed();
  if (t.isEmpty()) return d;
  if (d.isEmpty() || t.contains(d)) return t;
  return d + QStringLiteral(": ") + t;
}

// Converters of the types registered by higher layers, by meta type id.
QHash<int, BindConverter>& Converters() {
  static QHash<int, BindConverter> table;
  return table;
}
std::mutex g_convertersMutex;

// Values as they are bound: empty text stays text (a null QString would bind as NULL),
// dates go in as the stored text forms, registered types in their converter's form.
QVariant NormalizeBind(const QVariant& v, Engine engine) {
  if (!v.isValid()) return QVariant();
  if (v.metaType() == QMetaType::fromType<Utf8Text>()) {
    // The driver binds texts; never NULL, as a null QString is not either.
    const auto* t = static_cast<const Utf8Text*>(v.constData());
    const QString s = QString::fromUtf8(t->data, t->size);
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
  }
  if (v.metaType().id() >= QMetaType::User) {
    BindConverter convert = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_convertersMutex);
      convert = Converters().value(v.metaType().id(), nullptr);
    }
    if (convert) return convert(v, engine);
  }
  switch (v.metaType().id()) {
    case QMetaType::QString:
      // The value itself (no conversion: a sheet import binds 200,000 texts); a null
      // text binds as the empty text.
      return static_cast<const QString*>(v.constData())->isNull() ? QVariant(QString(QLatin1String(""))) : v;
    case QMetaType::QDate: return QVariant(Dialect::DateText(v.toDate()));
    case QMetaType::QDateTime: return QVariant(Dialect::DateTimeText(v.toDateTime()));
    case QMetaType::QByteArray: return v;
    case QMetaType::Nullptr: return QVariant();
    default: return v;
  }
}

// True when NormalizeBind would give the value unchanged (a text that is not null, a
// number, bytes, nothing), so that it can be bound without a copy.
bool BindsAsGiven(const QVariant& v) {
  if (!v.isValid()) return true;
  if (v.metaType() == QMetaType::fromType<Utf8Text>()) return true;  // BindNative binds it as it stands
  switch (v.metaType().id()) {
    case QMetaType::QString: return !static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::Nullptr: return false;
    default: return v.metaType().id() < QMetaType::User;
  }
}

// Binds by position, replacing the values of an earlier run of a kept statement.
void BindAll(QSqlQuery& q, const PreparedText& pt, const Params& params, const QString& sql, Engine engine) {
  int posIndex = 0;
  for (int i = 0; i < pt.order.size(); ++i) {
    const QString& name = pt.order[i];
    if (name.isEmpty()) {
      if (posIndex >= params.Positional().size())
        throw DbError(QStringLiteral("no value for parameter %1").arg(posIndex + 1), sql);
      q.bindValue(i, NormalizeBind(params.Positional()[posIndex++], engine));
      continue;
    }
    // The last value of the name counts; names match without regard to case (which
    // keeps their length, so other lengths are passed over cheaply).
    const QVariant* found = nullptr;
    const auto& named = params.Named();
    for (auto p = named.crbegin(); p != named.crend() && !found; ++p)
      if (p->first.size() == name.size() && p->first.compare(name, Qt::CaseInsensitive) == 0) found = &p->second;
    if (!found) throw DbError(QStringLiteral("no value for parameter :%1").arg(name), sql);
    q.bindValue(i, NormalizeBind(*found, engine));
  }
}

// A NUMERIC value read as text (PostgreSQL under HighPrecision): a double where it holds
// the value to the digit (15 significant digits or fewer), as the programs read numbers;
// the exact text beyond that, which the dealership's decimals read exactly and toDouble
// still reads.
QVariant ExactNumber(const QVariant& v, const QSqlField& field) {
  if (v.typeId() != QMetaType::QString || field.metaType().id() != QMetaType::Double) return v;
  const QString text = v.toString();
  int digits = 0, trailingZeros = 0;
  bool significant = false, point = false;
  for (const QChar ch : text) {
    if (ch == QLatin1Char('.')) {
      point = true;
      continue;
    }
    if (!ch.isDigit()) continue;
    if (!significant && ch == QLatin1Char('0')) continue;
    significant = true;
    ++digits;
    trailingZeros = point && ch == QLatin1Char('0') ? trailingZeros + 1 : 0;
  }
  if (digits - trailingZeros > 15) return v;
  bool ok = false;
  const double d = text.toDouble(&ok);
  return ok ? QVariant(d) : v;
}

struct RunResult {
  QStringList names;
  QVector<QVector<QVariant>> rows;
  PackedTexts texts;  // instead of `rows` when texts were asked for
  int affected = 0;
};

// The rows of a result as texts (NULL as the empty text).
PackedTexts RowTexts(const QVector<QVector<QVariant>>& rows, int columns) {
  PackedTexts out;
  out.SetColumnCount(columns);
  for (const auto& row : rows)
    for (const QVariant& v : row) out.Append(v.isNull() ? QByteArray() : v.toString().toUtf8());
  return out;
}

// Reads a run query's outcome into a RunResult.
RunResult Collect(QSqlQuery& q, const QString& sql, bool wantRows) {
  RunResult r;
  if (q.isSelect()) {
    const QSqlRecord rec = q.record();
    const int columns = rec.count();
    // The fields are looked at once, not for every value: a QSqlField copy per cell was
    // most of the time a large list took beyond the engine's own.
    QVector<QSqlField> fields(columns);
    for (int i = 0; i < columns; ++i) {
      r.names << rec.fieldName(i);
      fields[i] = rec.field(i);
    }
    while (q.next()) {
      QVector<QVariant> row(columns);
      for (int i = 0; i < columns; ++i) row[i] = ExactNumber(q.value(i), fields[i]);
      r.rows.append(std::move(row));
    }
    if (q.lastError().isValid()) throw DbError(ErrorText(q.lastError()), sql, q.lastError().nativeErrorCode());
  } else if (wantRows) {
    throw DbError(QStringLiteral("the statement returns no rows"), sql);
  }
  r.affected = q.numRowsAffected();
  return r;
}

// CREATE, DROP and ALTER change what a kept statement may mean (on PostgreSQL a kept
// "SELECT *" refuses to run once its table's columns changed).
bool ChangesSchema(const QString& sql) {
  const QString head = sql.trimmed().left(6).toUpper();
  return head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("DROP")) ||
         head.startsWith(QLatin1String("ALTER"));
}

}  // namespace

namespace {

sqlite3* SqliteHandle(const Connection& c) {
  const QVariant h = c.Database().driver()->handle();
  sqlite3* db = h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(h.data())
                                                                       : nullptr;
  if (!db) throw DbError(QStringLiteral("the SQLite connection has no handle"));
  return db;
}

}  // namespace

// Statements with placeholders, prepared once and kept by their text (see Exec).
struct Connection::StatementCache {
  static constexpr int kKept = 64;
  struct Entry {
    PreparedText text;
    std::unique_ptr<QSqlQuery> query;  // PostgreSQL
    sqlite3_stmt* native = nullptr;    // SQLite: run on the driver's handle (see RunNative)
    quint64 lastUse = 0;
    Entry() = default;
    Entry(Entry&& o) noexcept
        : text(std::move(o.text)), query(std::move(o.query)), native(std::exchange(o.native, nullptr)),
          lastUse(o.lastUse) {}
    Entry& operator=(Entry&&) = delete;
    ~Entry() { sqlite3_finalize(native); }
  };
  std::map<QString, Entry> entries;
  quint64 clock = 0;

  // Prepares `text` (the translation of `sql`) and keeps it, forgetting the statement
  // used longest ago when kKept are kept.
  Entry& Add(const Connection& c, const QString& sql, PreparedText text) {
    Entry e = Make(c, sql, std::move(text));
    if (int(entries.size()) >= kKept) {
      auto oldest = entries.begin();
      for (auto o = entries.begin(); o != entries.end(); ++o)
        if (o->second.lastUse < oldest->second.lastUse) oldest = o;
      entries.erase(oldest);
    }
    return entries.emplace(sql, std::move(e)).first->second;
  }

  // Prepares a statement without keeping it.
  static Entry Make(const Connection& c, const QString& sql, PreparedText text) {
    Entry e;
    e.text = std::move(text);
    if (c.engine() == Engine::SQLite) {
      sqlite3* db = NativeHandle(c);
      const QByteArray utf8 = e.text.sql.toUtf8();
      const char* tail = nullptr;
      const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &e.native,
                                        &tail);
      if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("Unable to execute statement: ") + QString::fromUtf8(sqlite3_errmsg(db)), sql,
                      QString::number(rc));
      if (tail && !QByteArray(tail).trimmed().isEmpty())
        throw DbError(QStringLiteral("Unable to execute multiple statements at a time"), sql);
      if (!e.native) throw DbError(QStringLiteral("the statement is empty"), sql);
    } else {
      e.query = std::make_unique<QSqlQuery>(c.Database());
      Prepare(e, sql);
    }
    return e;
  }

  static sqlite3* NativeHandle(const Connection& c) { return SqliteHandle(c); }

  static void Prepare(Entry& e, const QString& sql) {
    e.query->setForwardOnly(true);
    // PostgreSQL NUMERIC arrives as its exact text and is handed on by ExactNumber.
    e.query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!e.query->prepare(e.text.sql))
      throw DbError(ErrorText(e.query->lastError()), sql, e.query->lastError().nativeErrorCode());
  }
};

// The UTF-8 bytes of the texts bound to one run of a statement, in one buffer sized for
// all of them before the first is bound (so it never moves while SQLite points into it):
// one allocation per run instead of one per text value.
class TextArena {
 public:
  explicit TextArena(qsizetype utf16Units)
      : encoder_(QStringEncoder::Utf8, QStringConverter::Flag::Stateless),
        bytes_(encoder_.requiredSpace(utf16Units), Qt::Uninitialized),
        next_(bytes_.data()) {}
  // Converts `s` into the buffer; its bytes stay until the arena goes.
  QByteArrayView Add(QStringView s) {
    char* begin = next_;
    next_ = encoder_.appendToBuffer(next_, s);
    return QByteArrayView(begin, next_ - begin);
  }

 private:
  QStringEncoder encoder_;
  QByteArray bytes_;
  char* next_;
};

// Binds a value as QtSql's SQLite driver binds it (the value already normalised). Text
// and blobs are bound in place: their bytes stay in `text` or `keep` until the statement
// is reset.
void BindNative(sqlite3_stmt* st, int i, const QVariant& v, TextArena& text, std::vector<QByteArray>& keep) {
  int rc = SQLITE_OK;
  if (v.metaType() == QMetaType::fromType<Utf8Text>()) {
    // A null pointer would bind NULL: an empty text points at an empty string.
    const auto* t = static_cast<const Utf8Text*>(v.constData());
    rc = sqlite3_bind_text(st, i, t->data ? t->data : "", int(t->size), SQLITE_STATIC);
  } else if (!v.isValid() || v.isNull()) {
    rc = sqlite3_bind_null(st, i);
  } else {
    switch (v.metaType().id()) {
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::Short:
      case QMetaType::UShort:
      case QMetaType::Char:
      case QMetaType::SChar:
      case QMetaType::UChar:
      case QMetaType::Long:
        rc = sqlite3_bind_int64(st, i, v.toLongLong());
        break;
      case QMetaType::ULongLong:
      case QMetaType::ULong: {
        // Beyond the signed range SQLite keeps the number as text, as the driver does.
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max())) {
          const QByteArray t = QByteArray::number(u);
          rc = sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        } else {
          rc = sqlite3_bind_int64(st, i, qint64(u));
        }
        break;
      }
      case QMetaType::Double:
      case QMetaType::Float:
        rc = sqlite3_bind_double(st, i, v.toDouble());
        break;
      case QMetaType::QByteArray: {
        keep.push_back(v.toByteArray());
        rc = sqlite3_bind_blob(st, i, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
        break;
      }
      case QMetaType::QString: {
        // As UTF-8, the databases' encoding, which SQLite stores without converting it.
        const QByteArrayView bytes = text.Add(*static_cast<const QString*>(v.constData()));
        rc = sqlite3_bind_text(st, i, bytes.data(), int(bytes.size()), SQLITE_STATIC);
        break;
      }
      default: {
        keep.push_back(v.toString().toUtf8());
        rc = sqlite3_bind_text(st, i, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
        break;
      }
    }
  }
  if (rc != SQLITE_OK) throw DbError(QStringLiteral("cannot bind parameter %1").arg(i), {}, QString::number(rc));
}

// The longest text a LIKE or GLOB statement takes: far beyond any search typed, well
// below SQLite's pattern limit (50,000 bytes).
constexpr int kMaxSearchText = 10000;

struct StatementRunner {
  // Runs an SQLite statement on the driver's own handle. QtSql's driver costs more per
  // value than the statement itself (every bind builds a placeholder name), which a sheet
  // import of 10,000 rows pays 200,000 times. Values read back take the forms the driver
  // gives: integers qlonglong, reals double, text QString, blobs QByteArray, NULL a null
  // QString; column names lose their double quotes as there.
  static RunResult RunNative(const Connection& c, Connection::StatementCache::Entry& e, const QString& sql,
                      const Params& params, bool wantRows, bool asTexts = false) {
    sqlite3_stmt* st = e.native;
    sqlite3* db = sqlite3_db_handle(st);
    // The values as bound, first, so that the texts' room is known before binding. Most
    // are bound as they are given; those the engine wants in another form (see
    // NormalizeBind) are converted into `converted`, whose elements stay in place.
    std::vector<const QVariant*> values;
    values.reserve(e.text.order.size());
    std::deque<QVariant> converted;
    qsizetype textUnits = 0;
    int posIndex = 0;
    for (int i = 0; i < e.text.order.size(); ++i) {
      const QString& name = e.text.order[i];
      const QVariant* value = nullptr;
      if (name.isEmpty()) {
        if (posIndex >= params.Positional().size())
          throw DbError(QStringLiteral("no value for parameter %1").arg(posIndex + 1), sql);
        value = &params.Positional()[posIndex++];
      } else {
        const auto& named = params.Named();
        for (auto p = named.crbegin(); p != named.crend() && !value; ++p)
          if (p->first.size() == name.size() && p->first.compare(name, Qt::CaseInsensitive) == 0) value = &p->second;
        if (!value) throw DbError(QStringLiteral("no value for parameter :%1").arg(name), sql);
      }
      if (!BindsAsGiven(*value)) {
        converted.push_back(NormalizeBind(*value, c.engine()));
        value = &converted.back();
      }
      values.push_back(value);
      if (value->typeId() == QMetaType::QString) textUnits += static_cast<const QString*>(value->constData())->size();
    }
    // Bound bytes; both outlive the reset below.
    TextArena text(textUnits);
    std::vector<QByteArray> keep;
    struct Reset {
      sqlite3_stmt* st;
      ~Reset() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
      }
    } reset{st};
    for (int i = 0; i < int(values.size()); ++i) BindNative(st, i + 1, *values[i], text, keep);
    RunResult r;
    const int columns = sqlite3_column_count(st);
    if (columns == 0 && wantRows) throw DbError(QStringLiteral("the statement returns no rows"), sql);
    for (int i = 0; i < columns; ++i)
      r.names << QString::fromUtf8(sqlite3_column_name(st, i)).remove(QLatin1Char('"'));
    if (asTexts) r.texts.SetColumnCount(columns);
    for (;;) {
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW)
        throw DbError(QStringLiteral("Unable to fetch row: ") + QString::fromUtf8(sqlite3_errmsg(db)), sql,
                      QString::number(rc));
      if (asTexts) {
        for (int i = 0; i < columns; ++i) {
          const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
          r.texts.Append(QByteArrayView(text, sqlite3_column_bytes(st, i)));
        }
        continue;
      }
      QVector<QVariant> row(columns);
      for (int i = 0; i < columns; ++i) {
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_INTEGER: row[i] = qlonglong(sqlite3_column_int64(st, i)); break;
          case SQLITE_FLOAT: row[i] = sqlite3_column_double(st, i); break;
          case SQLITE_BLOB:
            row[i] = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
            break;
          case SQLITE_NULL: row[i] = QVariant(QMetaType::fromType<QString>()); break;
          default:
            row[i] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                       sqlite3_column_bytes(st, i));
            break;
        }
      }
      r.rows.append(std::move(row));
    }
    r.affected = columns > 0 ? -1 : sqlite3_changes(db);
    return r;
  }

  static RunResult Run(Connection& c, const QString& sql, const Params& given, bool wantRows, bool asTexts = false) {
    if (c.faultCountdown_ > 0 && !IsTransactionControl(sql) && --c.faultCountdown_ == 0) {
      c.faultFired_ = true;
      throw DbError(Connection::kInjectedFaultText, sql);
    }
    std::optional<Params> cleaned;
    const Params& params = CheckTexts(sql, given, cleaned);
    RunResult r = RunAny(c, sql, params, wantRows, asTexts);
    if (asTexts && r.texts.RowCount() == 0 && !r.rows.isEmpty())
      r.texts = RowTexts(std::exchange(r.rows, {}), int(r.names.size()));
    return r;
  }

  static bool IsTransactionControl(const QString& sql) {
    for (const char* word : {"SAVEPOINT", "RELEASE", "ROLLBACK", "COMMIT", "BEGIN"})
      if (sql.startsWith(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
  }

  // Texts as both engines take them: a NUL character (which PostgreSQL cannot store and
  // which no input of ours means) is dropped, and a text matched with LIKE or GLOB may not
  // be longer than a search needs (SQLite refuses long patterns with an engine message).
  // Gives `given` itself when nothing had to change, else the cleaned copy in `cleaned`.
  static const Params& CheckTexts(const QString& sql, const Params& given, std::optional<Params>& cleaned) {
    bool dirty = false;
    int longest = 0;
    auto look = [&](const QVariant& v) {
      if (v.metaType() == QMetaType::fromType<QString>()) {
        const QString& t = *static_cast<const QString*>(v.constData());
        // The wildcards a search wraps around the typed text are not part of what was typed.
        qsizetype from = 0, to = t.size();
        while (from < to && t[from] == u'%') ++from;
        while (to > from && t[to - 1] == u'%') --to;
        longest = std::max(longest, int(to - from));
        dirty = dirty || t.contains(QChar(0));
      } else if (v.metaType() == QMetaType::fromType<Utf8Text>()) {
        const Utf8Text& t = *static_cast<const Utf8Text*>(v.constData());
        dirty = dirty || (t.size > 0 && std::memchr(t.data, 0, size_t(t.size)) != nullptr);
      }
    };
    for (const auto& [name, v] : given.Named()) look(v);
    for (const QVariant& v : given.Positional()) look(v);
    if (longest > kMaxSearchText &&
        (sql.contains(QLatin1String("like"), Qt::CaseInsensitive) || sql.contains(QLatin1String("glob"), Qt::CaseInsensitive)))
      throw DbError(QStringLiteral("查询条件太长（最多%1个字），请缩短后再查询").arg(kMaxSearchText), sql);
    if (!dirty) return given;
    auto clean = [](const QVariant& v) -> QVariant {
      if (v.metaType() == QMetaType::fromType<QString>()) {
        const QString& t = *static_cast<const QString*>(v.constData());
        return t.contains(QChar(0)) ? QVariant(QString(t).remove(QChar(0))) : v;
      }
      if (v.metaType() == QMetaType::fromType<Utf8Text>()) {
        const Utf8Text& t = *static_cast<const Utf8Text*>(v.constData());
        const QByteArrayView bytes(t.data, t.size);
        return bytes.contains('\0') ? QVariant(QString::fromUtf8(bytes).remove(QChar(0))) : v;
      }
      return v;
    };
    Params& p = cleaned.emplace();
    for (const auto& [name, v] : given.Named()) p.Set(name, clean(v));
    for (const QVariant& v : given.Positional()) p.Add(clean(v));
    return p;
  }

  static RunResult RunAny(Connection& c, const QString& sql, const Params& params, bool wantRows, bool asTexts) {
    if (!c.Connected()) throw DbError(QStringLiteral("the connection is not open"), sql);
    if (!c.statements_) c.statements_ = std::make_unique<Connection::StatementCache>();
    Connection::StatementCache& cache = *c.statements_;
    auto kept = cache.entries.find(sql);
    Connection::StatementCache::Entry* e = kept == cache.entries.end() ? nullptr : &kept->second;
    if (!e) {
      PreparedText text = TranslatePlaceholders(sql, c.engine());
      if (text.order.isEmpty()) {
        // A text without placeholders runs as it stands, and is not kept.
        if (ChangesSchema(sql)) cache.entries.clear();
        if (c.engine() == Engine::SQLite) {
          Connection::StatementCache::Entry once = Connection::StatementCache::Make(c, sql, std::move(text));
          return RunNative(c, once, sql, params, wantRows, asTexts);
        }
        QSqlQuery q(c.Database());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(c.engine() == Engine::PostgreSQL ? QSql::HighPrecision
                                                                       : QSql::LowPrecisionDouble);
        if (!q.exec(text.sql)) throw DbError(ErrorText(q.lastError()), sql, q.lastError().nativeErrorCode());
        return Collect(q, sql, wantRows);
      }
      e = &cache.Add(c, sql, std::move(text));
    }
    e->lastUse = ++cache.clock;
    if (e->native) return RunNative(c, *e, sql, params, wantRows, asTexts);
    QSqlQuery& q = *e->query;
    // The statement is reset however this run ends, so that a kept statement never holds
    // a read open (SQLite) or a result (PostgreSQL) between runs.
    struct Finish {
      QSqlQuery& q;
      ~Finish() { q.finish(); }
    } finish{q};
    BindAll(q, e->text, params, sql, c.engine());
    if (!q.exec()) throw DbError(ErrorText(q.lastError()), sql, q.lastError().nativeErrorCode());
    return Collect(q, sql, wantRows);
  }
};

void RegisterBindConverter(int metaTypeId, BindConverter convert) {
  std::lock_guard<std::mutex> lock(g_convertersMutex);
  Converters().insert(metaTypeId, convert);
}

namespace {

// The most an SQLite connection keeps of its database's pages in memory.
constexpr int kSqliteCacheKiB = 64 * 1024;

}  // namespace

Connection::Connection() : name_(QStringLiteral("vcl_connection_%1").arg(++g_connectionSerial)) {}

Connection::~Connection() {
  try {
    Close();
  } catch (...) {
  }
}

QSqlDatabase Connection::Database() const {
  return QSqlDatabase::database(name_, false);
}

bool Connection::Connected() const {
  return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

const Dialect& Connection::dialect() const {
  static const Dialect sqlite(Engine::SQLite), pg(Engine::PostgreSQL);
  return params_.engine == Engine::SQLite ? sqlite : pg;
}

void Connection::Open(const ConnectionParams& params) {
  Close();
  params_ = params;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(
        params.engine == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name_);
    if (!db.isValid()) {
      QString err = ErrorText(db.lastError());
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name_);
      throw DbError(QStringLiteral("no database driver for %1: %2").arg(EngineName(params.engine), err));
    }
    db.setDatabaseName(params.database);
    QString options = params.options;
    if (params.engine == Engine::SQLite) {
      if (!options.contains(QLatin1String("QSQLITE_BUSY_TIMEOUT")))
        options = options.isEmpty() ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")
                                    : options + QStringLiteral(";QSQLITE_BUSY_TIMEOUT=5000");
    } else {
      // A server that does not answer must not hang the program.
      if (!options.contains(QLatin1String("connect_timeout")))
        options = options.isEmpty() ? QStringLiteral("connect_timeout=10")
                                    : options + QStringLiteral(";connect_timeout=10");
      if (!params.host.isEmpty()) db.setHostName(params.host);
      if (params.port > 0) db.setPort(params.port);
      db.setUserName(params.user);
      db.setPassword(params.password);
    }
    db.setConnectOptions(options);
    if (!db.open()) {
      QSqlError e = db.lastError();
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name_);
      throw DbError(ErrorText(e), {}, e.nativeErrorCode());
    }
  }
  depth_ = 0;
  if (params.engine == Engine::SQLite) {
    Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // SQLite's default cache (2 MiB) overflows in a transaction of some 10,000 rows with
    // an index, and every overflow writes and syncs pages before the commit. The cache
    // only grows as pages are used.
    Exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kSqliteCacheKiB));
  } else {
    // Kept statements are planned for their values on every run, as statements prepared
    // afresh were: a generic plan cannot use an index for "LIKE 'SC%'" and the like.
    Exec(QStringLiteral("SET plan_cache_mode = force_custom_plan"));
  }
}

void Connection::Close() {
  // Kept statements go first: a database with live statements cannot close.
  statements_.reset();
  if (!QSqlDatabase::contains(name_)) return;
  {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen()) {
      if (depth_ > 0) db.rollback();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(name_);
  depth_ = 0;
}

void Connection::Check() const {
  if (!Connected()) throw DbError(QStringLiteral("the connection is not open"));
}

int Connection::Exec(const QString& sql, const Params& params) {
  return StatementRunner::Run(*this, sql, params, false).affected;
}

void Connection::ExecScript(const QString& script) {
  for (const QString& stmt : SplitStatements(script, engine())) Exec(stmt);
}

QVariant Connection::Scalar(const QString& sql, const Params& params) {
  RunResult r = StatementRunner::Run(*this, sql, params, true);
  if (r.rows.isEmpty() || r.rows[0].isEmpty()) return QVariant();
  return r.rows[0][0];
}

QVector<QStringList> Connection::TextRows(const QString& sql, const Params& params) {
  const PackedTexts packed = PackedTextRows(sql, params);
  QVector<QStringList> rows;
  rows.reserve(packed.RowCount());
  for (int r = 0; r < packed.RowCount(); ++r) rows << packed.Row(r);
  return rows;
}

PackedTexts Connection::PackedTextRows(const QString& sql, const Params& params) {
  return StatementRunner::Run(*this, sql, params, true, true).texts;
}

QStringList PackedTexts::Row(int row) const {
  QStringList out;
  out.reserve(columns_);
  for (int c = 0; c < columns_; ++c) out << Text(row, c);
  return out;
}

qlonglong Connection::LastInsertId() {
  QVariant v = Scalar(engine() == Engine::SQLite ? QStringLiteral("SELECT last_insert_rowid()")
                                                 : QStringLiteral("SELECT lastval()"));
  return v.toLongLong();
}

void Connection::BeginTrans() {
  Check();
  if (depth_ == 0) {
    QSqlDatabase db = Database();
    if (engine() == Engine::SQLite && !params_.options.contains(QLatin1String("QSQLITE_OPEN_READONLY"))) {
      // The write lock first: a transaction that reads and then writes would otherwise
      // have to upgrade its read lock while another connection writes, which SQLite
      // refuses at once ("database is locked") instead of waiting out the busy timeout.
      QSqlQuery begin(db);
      if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw DbError(ErrorText(begin.lastError()), QStringLiteral("BEGIN IMMEDIATE"), begin.lastError().nativeErrorCode());
    } else if (!db.transaction()) {
      throw DbError(ErrorText(db.lastError()), QStringLiteral("BEGIN"), db.lastError().nativeErrorCode());
    }
  } else {
    Exec(QStringLiteral("SAVEPOINT vcl_sp_%1").arg(depth_));
  }
  ++depth_;
}

void Connection::CommitTrans() {
  Check();
  if (depth_ == 0) throw DbError(QStringLiteral("no transaction to commit"));
  if (depth_ == 1) {
    QSqlDatabase db = Database();
    if (!db.commit())
      throw DbError(ErrorText(db.lastError()), QStringLiteral("COMMIT"), db.lastError().nativeErrorCode());
  } else {
    Exec(QStringLiteral("RELEASE SAVEPOINT vcl_sp_%1").arg(depth_ - 1));
  }
  --depth_;
}

void Connection::RollbackTrans() {
  Check();
  if (depth_ == 0) throw DbError(QStringLiteral("no transaction to roll back"));
  if (depth_ == 1) {
    QSqlDatabase db = Database();
    --depth_;
    if (!db.rollback()) throw DbError(ErrorText(db.lastError()), QStringLiteral("ROLLBACK"));
    return;
  }
  --depth_;
  Exec(QStringLiteral("ROLLBACK TO SAVEPOINT vcl_sp_%1").arg(depth_));
  Exec(QStringLiteral("RELEASE SAVEPOINT vcl_sp_%1").arg(depth_));
}

void LockTableForWrite(Connection& conn, const QString& table) {
  if (!conn.InTransaction()) throw std::logic_error("the table lock needs a transaction");
  if (conn.engine() == Engine::PostgreSQL)
    conn.Exec(QStringLiteral("lock table ") + table + QStringLiteral(" in share row exclusive mode"));
}

// ---------------------------------------------------------------- multi-row inserts

namespace {

// Values bound by one multi-row INSERT at most, unless the engine takes fewer (SQLite
// 32766 unless built otherwise, PostgreSQL 65535). Importing 10,000 part rows of 16
// values was quickest at about this size: much longer statements gain nothing per row
// and cost more to prepare, and their text is kept.
constexpr int kValuesPerInsert = 4000;

}  // namespace

RowInserter::RowInserter(Connection& conn, const QString& table, const QStringList& columns)
    : conn_(conn), columns_(int(columns.size())) {
  if (columns.isEmpty()) throw DbError(QStringLiteral("an insert without columns"), table);
  head_ = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
  QStringList marks;
  for (int i = 0; i < columns_; ++i) marks << QStringLiteral("?");
  tuple_ = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
  int values = kValuesPerInsert;
  if (conn.Connected() && conn.engine() == Engine::SQLite)
    values = std::min(values, sqlite3_limit(SqliteHandle(conn), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
  rowsPerStatement_ = std::max(1, values / columns_);
  fullText_ = Statement(rowsPerStatement_);
  values_.Reserve(rowsPerStatement_ * columns_);
}

QString RowInserter::Statement(int rows) const {
  QString sql = head_;
  sql.reserve(head_.size() + rows * (tuple_.size() + 2));
  for (int r = 0; r < rows; ++r) {
    if (r) sql += QStringLiteral(", ");
    sql += tuple_;
  }
  return sql;
}

RowInserter& RowInserter::operator<<(const QVariant& v) {
  values_.Add(v);
  return *this;
}

RowInserter& RowInserter::operator<<(QVariant&& v) {
  values_.Add(std::move(v));
  return *this;
}

int RowInserter::Pending() const { return int(values_.Positional().size()) / columns_; }

void RowInserter::Clear() {
  values_ = Params();
  values_.Reserve(rowsPerStatement_ * columns_);
}

int RowInserter::Flush() {
  Params all;
  std::swap(all, values_);
  values_.Reserve(rowsPerStatement_ * columns_);
  const QVector<QVariant>& v = all.Positional();
  if (v.size() % columns_ != 0) throw DbError(QStringLiteral("an incomplete row to insert"), head_);
  const int rows = int(v.size()) / columns_;
  if (rows <= rowsPerStatement_) {
    // The common case: the values go as they are, without a copy.
    if (rows > 0) conn_.Exec(rows == rowsPerStatement_ ? fullText_ : Statement(rows), all);
    return rows;
  }
  for (int first = 0; first < rows; first += rowsPerStatement_) {
    const int n = std::min(rowsPerStatement_, rows - first);
    Params part;
    part.Reserve(n * columns_);
    for (int i = first * columns_; i < (first + n) * columns_; ++i) part.Add(v[i]);
    conn_.Exec(n == rowsPerStatement_ ? fullText_ : Statement(n), part);
  }
  return rows;
}

Transaction::Transaction(Connection& c) : conn_(c) {
  conn_.BeginTrans();
  level_ = conn_.depth_;
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    Rollback();
  } catch (...) {
  }
}

void Transaction::Commit() {
  if (done_) throw DbError(QStringLiteral("the transaction is already finished"));
  if (conn_.depth_ != level_) throw DbError(QStringLiteral("an inner transaction is still open"));
  // A commit the engine refuses leaves the transaction open (SQLite) or aborted
  // (PostgreSQL): it is still this object's to roll back.
  conn_.CommitTrans();
  done_ = true;
}

void Transaction::Rollback() {
  if (done_) return;
  done_ = true;
  // Inner levels left open (only possible after an exception) go with this one.
  while (conn_.Connected() && conn_.depth_ >= level_) conn_.RollbackTrans();
}

// ---------------------------------------------------------------- query

Query::Query(Connection& conn) : conn_(conn) {}
Query::~Query() {
  auto copy = std::move(observers_);
  observers_.clear();
  for (const auto& o : copy)
    if (o.onGone) o.onGone();
}

Query& Query::SetSQL(const QString& sql) {
  Close();
  sql_ = sql;
  params_ = Params();
  return *this;
}

Query& Query::ChangeSQL(const QString& sql) {
  Close();
  sql_ = sql;
  return *this;
}

Query& Query::Bind(const QString& name, const QVariant& v) {
  params_.Set(name, v);
  return *this;
}

Query& Query::Bind(int index, const QVariant& v) {
  if (index < 0) throw DbError(QStringLiteral("negative parameter index"), sql_);
  Params p;
  for (const auto& n : params_.Named()) p.Set(n.first, n.second);
  QVector<QVariant> pos = params_.Positional();
  if (pos.size() <= index) pos.resize(index + 1);
  pos[index] = v;
  for (const auto& x : pos) p.Add(x);
  params_ = p;
  return *this;
}

Query& Query::Bind(const Params& p) {
  for (const auto& n : p.Named()) params_.Set(n.first, n.second);
  for (const auto& x : p.Positional()) params_.Add(x);
  return *this;
}

void Query::ClearParams() { params_ = Params(); }

void Query::Run(bool wantRows) {
  Close();
  auto r = StatementRunner::Run(conn_, sql_, params_, wantRows);
  if (wantRows) {
    names_ = r.names;
    rows_ = std::move(r.rows);
    cur_ = rows_.isEmpty() ? -1 : 0;
    active_ = true;
    Notify();
  }
}

int Query::AddObserver(std::function<void()> onChange, std::function<void()> onGone) {
  observers_.append({++nextObserver_, std::move(onChange), std::move(onGone)});
  return nextObserver_;
}

void Query::RemoveObserver(int id) {
  for (int i = 0; i < observers_.size(); ++i)
    if (observers_[i].id == id) {
      observers_.remove(i);
      return;
    }
}

void Query::Notify() {
  auto copy = observers_;
  for (const auto& o : copy)
    if (o.onChange) o.onChange();
}

void Query::Open() { Run(true); }

int Query::ExecSQL() {
  Close();
  return StatementRunner::Run(conn_, sql_, params_, false).affected;
}

void Query::Close() {
  bool was = active_;
  names_.clear();
  rows_.clear();
  cur_ = -1;
  active_ = false;
  if (was) Notify();
}

bool Query::Eof() const { return rows_.isEmpty() || cur_ >= rows_.size(); }
bool Query::Bof() const { return rows_.isEmpty() || cur_ <= 0; }
void Query::First() { cur_ = rows_.isEmpty() ? -1 : 0; }
void Query::Last() { cur_ = rows_.size() - 1; }
void Query::Next() {
  if (cur_ < rows_.size()) ++cur_;
}
void Query::Prior() {
  if (cur_ > 0) --cur_;
}
void Query::MoveTo(int row) {
  if (rows_.isEmpty()) return;
  cur_ = std::clamp(row, 0, int(rows_.size()) - 1);
}

int Query::FieldIndex(const QString& name) const {
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

Field Query::FieldByName(const QString& name) const {
  int i = FieldIndex(name);
  if (i < 0) throw DbError(QStringLiteral("field '%1' not found").arg(name), sql_);
  return Field(this, i);
}

Field Query::Fields(int index) const {
  if (index < 0 || index >= names_.size())
    throw DbError(QStringLiteral("field index %1 out of range").arg(index), sql_);
  return Field(this, index);
}

QVariant Query::Value(int row, int col) const {
  if (row < 0 || row >= rows_.size() || col < 0 || col >= names_.size()) return QVariant();
  return rows_[row][col];
}

// ---------------------------------------------------------------- field

const QString& Field::FieldName() const { return q_->names_[col_]; }

QVariant Field::Value() const {
  if (!q_->active_) throw DbError(QStringLiteral("the query is not open"), q_->sql_);
  if (q_->Eof()) throw DbError(QStringLiteral("no current row"), q_->sql_);
  return q_->rows_[q_->cur_][col_];
}

bool Field::IsNull() const { return Value().isNull(); }

QString Field::AsString() const {
  if (!q_->active_ || q_->Eof()) Value();  // says why there is no value
  const QVariant& v = q_->rows_[q_->cur_][col_];
  if (v.isNull()) return QString(QLatin1String(""));
  switch (v.metaType().id()) {
    case QMetaType::QString: return *static_cast<const QString*>(v.constData());
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default: return v.toString();
  }
}

double Field::AsFloat() const {
  QVariant v = Value();
  if (v.isNull()) return 0;
  if (v.metaType().id() == QMetaType::QString) {
    bool ok = false;
    double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
  }
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1 : 0;
  return v.toDouble();
}

qlonglong Field::AsLargeInt() const {
  QVariant v = Value();
  if (v.isNull()) return 0;
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toLongLong();
    default: return std::llround(AsFloat());
  }
}

int Field::AsInteger() const { return int(AsLargeInt()); }

bool Field::AsBoolean() const {
  QVariant v = Value();
  if (v.isNull()) return false;
  if (v.metaType().id() == QMetaType::QString) {
    QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    double d = s.toDouble(&ok);
    return ok && d != 0;
  }
  return v.toBool();
}

QDateTime Field::AsDateTime() const {
  QVariant v = Value();
  if (v.isNull()) return QDateTime();
  switch (v.metaType().id()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return v.toDate().startOfDay();
    default: break;
  }
  QString s = v.toString().trimmed();
  if (s.isEmpty()) return QDateTime();
  static const char* const kFormats[] = {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm",
                                         "yyyy-MM-ddThh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss", "yyyy/M/d h:mm:ss",
                                         "yyyy/M/d"};
  for (const char* f : kFormats) {
    QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
    if (dt.isValid()) return dt;
  }
  QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
  if (d.isValid() && s.size() == 10) return d.startOfDay();
  return QDateTime();
}

QDate Field::AsDate() const { return AsDateTime().date(); }

}  // namespace vcl
