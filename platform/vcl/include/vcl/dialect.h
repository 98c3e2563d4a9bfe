// The places where SQLite and PostgreSQL want different SQL. Every statement of the
// dealership programs is written in the SQL both engines accept; where they differ the
// statement asks the dialect of its connection for the engine's form.
#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include "vcl/data.h"

namespace vcl {

class Dialect {
 public:
  explicit Dialect(Engine e) : engine_(e) {}
  Engine engine() const { return engine_; }

  // Column definition of an auto-numbered integer primary key.
  QString IdentityColumn(const QString& column) const;
  // Type names: free text, money / decimal numbers, date-time.
  QString TextType() const;
  QString DecimalType() const;
  // Decimals kept by DecimalType, and `expression` rounded to them. A value computed in
  // SQL (a relative update, a derived column) is stored through RoundDecimal, so SQLite's
  // REAL keeps the nearest double of the exact decimal, as PostgreSQL's NUMERIC does.
  static constexpr int kDecimalScale = 4;
  static QString RoundDecimal(const QString& expression);
  QString DateTimeType() const;
  // "sql LIMIT n" (top-n rows; both engines read LIMIT at the end of the statement).
  QString Limit(const QString& selectSql, int n) const;
  // Concatenation of SQL expressions; NULL parts count as "" on both engines.
  QString Concat(const QStringList& expressions) const;
  // An expression turned to text (for concatenating numbers).
  QString CastText(const QString& expression) const;
  // SQL expression of today's date as text "yyyy-MM-dd" / now as "yyyy-MM-dd hh:mm:ss"
  // (local time of the machine running the engine).
  QString TodayText() const;
  QString NowText() const;
  // Dates are stored as text "yyyy-MM-dd"; these give the bound value for a date.
  static QString DateText(const QDate& d);            // "" for an invalid date
  static QString DateTimeText(const QDateTime& dt);   // "yyyy-MM-dd hh:mm:ss"
  // Appended to a SELECT of rows the transaction goes on to change: " FOR UPDATE" on
  // PostgreSQL, which locks them (a second station's read waits, then sees the change);
  // "" on SQLite, whose transactions hold the database's write lock from their start.
  QString ForUpdate() const;
  // Appended to a SELECT of a row the transaction goes on to refer to without changing it:
  // " FOR KEY SHARE" on PostgreSQL, which keeps the row from being deleted (or read with
  // ForUpdate) until the transaction ends, while updates of its other columns go on; "" on
  // SQLite.
  QString ForKeyShare() const;
  // Case-insensitive LIKE operator ("LIKE" on SQLite, "ILIKE" on PostgreSQL).
  QString LikeNoCase() const;
  // A quoted identifier (table, column or database name); embedded quotes are doubled.
  static QString QuoteIdent(const QString& name);
  // Statement that inserts one row unless a row with the same key columns exists
  // (needs a unique index or primary key on the key columns). Values are bound as
  // ":column" parameters.
  QString InsertIfMissing(const QString& table, const QStringList& columns,
                          const QStringList& keyColumns) const;
  // Insert, or update the non-key columns of the existing row with the same key.
  QString Upsert(const QString& table, const QStringList& columns,
                 const QStringList& keyColumns) const;
  // Statement listing the user tables (one column "name").
  QString ListTables() const;

 private:
  Engine engine_;
};

}  // namespace vcl
