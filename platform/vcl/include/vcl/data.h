// Data access of the dealership programs over QtSql.
//
// A Connection owns one QSqlDatabase under a unique connection name; it and every Query
// made on it belong to the thread that opened the connection (QtSql does not allow using
// a connection from another thread). Engines: SQLite (the embedded default) and
// PostgreSQL.
//
// Statements are always parameterised: SQL text carries ":name" or "?" placeholders and
// values are bound, never pasted into the text. The same ":name" may appear several times.
// Placeholders inside string literals, quoted identifiers, comments and PostgreSQL casts
// ("::") are left alone.
//
// Errors: every failure (cannot connect, bad statement, missing field, missing parameter,
// wrong use) throws vcl::DbError. Nothing fails silently.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QByteArrayView>
#include <QVariant>
#include <QVector>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class QSqlDatabase;

namespace vcl {

enum class Engine { SQLite, PostgreSQL };
QString EngineName(Engine e);  // "SQLite" / "PostgreSQL"

class DbError : public std::runtime_error {
 public:
  DbError(const QString& message, const QString& sql = {}, const QString& nativeCode = {});
  // The engine's or our own text; for a busy error the program's busy text when one is set.
  const QString& Message() const { return message_; }
  const QString& DriverText() const { return driver_; }  // the engine's or our own text as given
  const QString& Sql() const { return sql_; }          // statement text (no values)
  const QString& NativeCode() const { return native_; }
  // Another connection held what the statement needed (SQLite busy or locked, a PostgreSQL
  // lock timeout, deadlock or serialization failure): nothing of it was done, and trying
  // again may succeed.
  bool Busy() const { return busy_; }

 private:
  QString driver_, sql_, native_;
  bool busy_;
  QString message_;
};
// The text a busy error carries as its Message() and what() from now on (empty: the
// engine's own text), so that a person reads why and what to do rather than the driver's
// English.
void SetBusyErrorText(const QString& text);

struct ConnectionParams {
  Engine engine = Engine::SQLite;
  QString database{};  // SQLite: file path (":memory:" allowed); PostgreSQL: database name
  QString host{};      // PostgreSQL: host name or the folder of the Unix socket
  int port = 0;      // PostgreSQL: 0 = default
  QString user{};
  QString password{};
  QString options{};   // extra driver options (QSqlDatabase::setConnectOptions)
};

// A named or positional parameter list: {{"name", value}, ...} or {v1, v2, ...}.
class Params {
 public:
  Params() = default;
  Params(std::initializer_list<std::pair<QString, QVariant>> named);
  Params(std::initializer_list<QVariant> positional);
  Params& Set(const QString& name, const QVariant& v);
  Params& Add(const QVariant& v);
  Params& Add(QVariant&& v);
  Params& Reserve(int positional);  // room for that many positional values
  const QVector<std::pair<QString, QVariant>>& Named() const { return named_; }
  const QVector<QVariant>& Positional() const { return positional_; }

 private:
  QVector<std::pair<QString, QVariant>> named_;
  QVector<QVariant> positional_;
};

// An explicit SQL NULL for binding (an empty QString binds as the empty text, not NULL).
QVariant Null();

// A text already in UTF-8, bound as text (never NULL) without a conversion: a bulk insert
// encodes its texts on other threads and binds them here as they stand. It refers to
// bytes it does not own, which must stay until the statement has run (for a RowInserter,
// until the rows are flushed). Bind it as Utf8Text::Value(...).
struct Utf8Text {
  const char* data = nullptr;
  qsizetype size = 0;
  static QVariant Value(QByteArrayView bytes) { return QVariant::fromValue(Utf8Text{bytes.data(), bytes.size()}); }
};

// Values of a type defined above this layer (the dealership's exact decimals) bind in
// the form its converter gives for the engine of the statement. Register once per type,
// before the first statement that binds one.
using BindConverter = QVariant (*)(const QVariant& value, Engine engine);
void RegisterBindConverter(int metaTypeId, BindConverter convert);

class Dialect;

// Rows of texts kept as UTF-8 in one buffer: fetched without an allocation per cell, and
// turned into QStrings cell by cell where they are used (several threads may read it).
class PackedTexts {
 public:
  int RowCount() const { return columns_ ? int(ends_.size() / columns_) : 0; }
  int ColumnCount() const { return columns_; }
  QByteArrayView Utf8(int row, int column) const {
    const qsizetype i = qsizetype(row) * columns_ + column;
    const qsizetype begin = i ? ends_[i - 1] : 0;
    return QByteArrayView(bytes_.constData() + begin, ends_[i] - begin);
  }
  // NULL as the empty text.
  QString Text(int row, int column) const { return QString::fromUtf8(Utf8(row, column)); }
  QStringList Row(int row) const;

  // Filling: set the width first, then append the cells row by row.
  void SetColumnCount(int columns) { columns_ = columns; }
  void Append(QByteArrayView utf8) {
    bytes_.append(utf8);
    ends_.push_back(bytes_.size());
  }
  void Reserve(qsizetype cells, qsizetype bytes) {
    ends_.reserve(cells);
    bytes_.reserve(bytes);
  }

 private:
  QByteArray bytes_;
  std::vector<qsizetype> ends_;  // where each cell ends in `bytes_`, row after row
  int columns_ = 0;
};

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Open(const ConnectionParams& params);  // closes a previous one first
  void Close();
  bool Connected() const;
  const ConnectionParams& Parameters() const { return params_; }
  Engine engine() const { return params_.engine; }
  const Dialect& dialect() const;
  QString ConnectionName() const { return name_; }
  QSqlDatabase Database() const;

  // Runs one statement with bound values; returns the number of rows affected.
  // A statement with placeholders is prepared once per connection and kept, keyed by
  // its text, for the next run with other values (the last 64 texts are kept; a
  // CREATE, DROP or ALTER run without values forgets them all). Row loops therefore
  // cost one execution per row, not a prepare, an execution and a release: on
  // PostgreSQL that is one round trip instead of three.
  int Exec(const QString& sql, const Params& params = {});
  // Runs several statements separated by ';' (no values). Trigger bodies are not split-safe.
  void ExecScript(const QString& script);
  // First column of the first row, or an invalid QVariant when there is no row.
  QVariant Scalar(const QString& sql, const Params& params = {});
  // Every row as texts (NULL as the empty text, numbers as the database writes them),
  // read without the value holders of a Query: for reading many text cells at once,
  // such as a sheet import's staging table.
  QVector<QStringList> TextRows(const QString& sql, const Params& params = {});
  // The same rows packed (see PackedTexts): for many rows whose cells are worked on in
  // parallel afterwards.
  PackedTexts PackedTextRows(const QString& sql, const Params& params = {});
  // Identity value given to the last row inserted on this connection.
  qlonglong LastInsertId();

  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const { return depth_ > 0; }

  // Test seam: the n-th statement run on this connection from now on (transaction control
  // aside) fails with DbError(kInjectedFaultText) instead of running; 0 disarms. One fault
  // per arming. vcl::testing::FailEachStatement drives an operation through every one.
  static inline const QString kInjectedFaultText = QStringLiteral("injected fault");
  void FailStatement(int n) {
    faultCountdown_ = n;
    faultFired_ = false;
  }
  bool InjectedFaultFired() const { return faultFired_; }

 private:
  friend class Transaction;
  friend struct StatementRunner;  // data.cpp: runs statements through the cache
  struct StatementCache;
  void Check() const;
  std::unique_ptr<StatementCache> statements_;
  ConnectionParams params_;
  QString name_;
  int depth_ = 0;  // 1 = plain transaction; deeper levels are savepoints
  int faultCountdown_ = 0;
  bool faultFired_ = false;
};

// Inserts many rows into one table with multi-row INSERTs ("INSERT INTO t (a, b) VALUES
// (?, ?), (?, ?), ..."), every value bound. One statement carries up to
// RowsPerStatement() rows: a row loop then pays the statement's fixed cost (a step and a
// reset on SQLite, a round trip on PostgreSQL) once per statement, not once per row.
// The table and column names go into the text as given: callers pass names of their own
// or quoted ones (Dialect::QuoteIdent).
//
//   RowInserter out(conn, "Parts", {"code", "name"});
//   for (const Part& p : parts) {
//     out << p.code << p.name;
//     if (out.Full()) out.Flush();
//   }
//   out.Flush();
//
// Rows not flushed when the inserter is destroyed are not inserted.
class RowInserter {
 public:
  RowInserter(Connection& conn, const QString& table, const QStringList& columns);
  // Next value of the row being gathered; a row is complete after one value per column.
  RowInserter& operator<<(const QVariant& v);
  RowInserter& operator<<(QVariant&& v);  // the value moves in
  int Pending() const;  // complete rows gathered and not yet sent
  int RowsPerStatement() const { return rowsPerStatement_; }
  bool Full() const { return Pending() >= rowsPerStatement_; }
  // Sends the gathered rows, RowsPerStatement() to a statement, and returns their
  // number. The rows are dropped whether this succeeds or throws DbError; a failure
  // may leave the statements sent before it applied (callers wanting all or nothing
  // flush inside a Transaction). A row left incomplete throws DbError.
  int Flush();
  void Clear();  // drops the gathered rows unsent

 private:
  QString Statement(int rows) const;
  Connection& conn_;
  QString head_;   // "INSERT INTO t (a, b) VALUES "
  QString tuple_;  // "(?, ?)"
  int columns_;
  int rowsPerStatement_;
  QString fullText_;  // the statement of RowsPerStatement() rows, made once
  Params values_;
};

// Begins a transaction (or a savepoint inside one); rolls back unless Commit() was called.
// On SQLite the transaction takes the database's write lock at its start (BEGIN
// IMMEDIATE; a read-only connection begins a plain one): a second workstation waits for
// it, up to the busy timeout, rather than failing halfway when it first writes. On
// PostgreSQL rows read to be changed are locked with Dialect::ForUpdate().
class Transaction {
 public:
  explicit Transaction(Connection& c);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();
  void Rollback();

 private:
  Connection& conn_;
  int level_;
  bool done_ = false;
};

// Inside an open transaction: holds other writers of `table` off until the transaction
// ends, for a read-then-write that the row locks cannot cover, such as reading the highest
// serial and inserting the next one (no row to lock yet). On PostgreSQL the table is
// locked in share row exclusive mode; on SQLite the transaction already holds the
// database's write lock (BEGIN IMMEDIATE) and nothing more is run. `table` is a fixed name
// of the caller, never input. Throws std::logic_error outside a transaction.
void LockTableForWrite(Connection& conn, const QString& table);

class Query;

// One column of the current row of an open query.
class Field {
 public:
  const QString& FieldName() const;
  QVariant Value() const;
  bool IsNull() const;
  QString AsString() const;      // NULL -> ""
  int AsInteger() const;         // NULL or text that is no number -> 0; 2.6 -> 3
  qlonglong AsLargeInt() const;
  double AsFloat() const;        // NULL or no number -> 0
  bool AsBoolean() const;        // "1", "true", non-zero -> true
  QDateTime AsDateTime() const;  // text "yyyy-MM-dd[ hh:mm[:ss]]" or native; invalid when empty
  QDate AsDate() const;

 private:
  friend class Query;
  Field(const Query* q, int col) : q_(q), col_(col) {}
  const Query* q_;
  int col_;
};

class Query {
 public:
  explicit Query(Connection& conn);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Connection& connection() const { return conn_; }
  // Replaces the statement text; closes the query and clears the bound values.
  Query& SetSQL(const QString& sql);
  const QString& SQL() const { return sql_; }
  // Replaces the statement text but keeps the bound values (for rewriting a statement,
  // such as dropping its ORDER BY, before opening it again). Closes the query.
  Query& ChangeSQL(const QString& sql);
  Query& Bind(const QString& name, const QVariant& v);  // ":name"
  Query& Bind(int index, const QVariant& v);            // "?" number index (0-based)
  Query& Bind(const Params& p);
  void ClearParams();

  void Open();        // runs a statement that returns rows and reads them all
  int ExecSQL();      // runs a statement; returns rows affected
  void Close();
  bool Active() const { return active_; }

  // Cursor over the rows read by Open().
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const { return rows_.isEmpty(); }
  void First();
  void Last();
  void Next();
  void Prior();
  int RecNo() const { return cur_ + 1; }  // 1-based; 0 when there is no row
  void MoveTo(int row);                   // 0-based
  int RecordCount() const { return rows_.size(); }

  int FieldCount() const { return names_.size(); }
  QStringList FieldNames() const { return names_; }
  int FieldIndex(const QString& name) const;  // case-insensitive; -1 when absent
  Field FieldByName(const QString& name) const;  // throws when absent
  Field Fields(int index) const;
  QVariant Value(int row, int col) const;  // direct access for views

  // Views bound to the query hear when its rows change (opened, closed, re-read).
  // onGone runs when the query is destroyed.
  int AddObserver(std::function<void()> onChange, std::function<void()> onGone = {});
  void RemoveObserver(int id);

 private:
  friend class Field;
  void Run(bool wantRows);
  void Notify();
  struct Observer {
    int id;
    std::function<void()> onChange, onGone;
  };
  QVector<Observer> observers_;
  int nextObserver_ = 0;
  Connection& conn_;
  QString sql_;
  Params params_;
  QStringList names_;
  QVector<QVector<QVariant>> rows_;
  int cur_ = -1;
  bool active_ = false;
};

// Rewrites ":name" and "?" placeholders to "?" and returns the order of the names
// ("" for a "?"). Throws DbError when named and positional placeholders are mixed.
struct PreparedText {
  QString sql;
  QStringList order;
};
PreparedText TranslatePlaceholders(const QString& sql, Engine engine);
// Splits a script on ';' outside literals and comments; blank statements are dropped.
QStringList SplitStatements(const QString& script, Engine engine);

}  // namespace vcl

Q_DECLARE_METATYPE(vcl::Utf8Text)
