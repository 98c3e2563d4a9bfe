/*
 * Reads and writes the settings tables, where the row with the highest id is the one read and
 * updated, and keeps a numbered set of up to four pictures in the Image table. A save checks the
 * column names, opens a transaction, takes the write lock, and only then decides between updating
 * that row and inserting a first one. Adding and deleting pictures follow the same lock-first
 * order, which keeps the numbers running from 1 without gaps. The other functions hold no state
 * and turn what a form shows into the text to store.
 */
#include "dealer/system_params.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include "dealer/function_unit.h"
#include "dealer/password.h"

namespace dealer::sysparams {

QString TableName(Table t) {
  switch (t) {
    case Table::ParameterPrice: return QStringLiteral("ParameterPrice");
    case Table::RepairParameterPrint: return QStringLiteral("RepairParameterPrint");
    case Table::CompanyInfo: return QStringLiteral("CompanyInfo");
  }
  return {};
}

namespace {

// Column names are spliced into the SQL text, since a placeholder can stand only for a value, so
// each must be a plain identifier. The id is refused because it selects the row to write.
void CheckColumn(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (!plain.match(name).hasMatch() || name.compare("id", Qt::CaseInsensitive) == 0)
    throw vcl::DbError(QStringLiteral("not a settings column: %1").arg(name));
}

QString NewestIdSql(Table table) {
  return QStringLiteral("select id from %1 order by id desc limit 1").arg(TableName(table));
}

}  // namespace

Row NewestRow(vcl::Connection& conn, Table table) {
  vcl::Query q(conn);
  q.SetSQL(QStringLiteral("select * from %1 order by id desc limit 1").arg(TableName(table)));
  q.Open();
  Row row;
  if (q.IsEmpty()) return row;
  row.id = q.FieldByName("id").AsString();
  for (const QString& name : q.FieldNames())
    if (name.compare("id", Qt::CaseInsensitive) != 0) row.values.insert(name, q.FieldByName(name).AsString());
  return row;
}

// For values a and b this runs "update T set a = :v0, b = :v1 where id = :id". On an empty table
// it inserts instead, and an insertOnly column c joins as :v2; with a row present insertOnly is
// ignored. Returns the id of the row written and throws DbError when values is empty.
QString SaveNewestRow(vcl::Connection& conn, Table table, const Values& values, const Values& insertOnly) {
  for (auto it = values.cbegin(); it != values.cend(); ++it) CheckColumn(it.key());
  for (auto it = insertOnly.cbegin(); it != insertOnly.cend(); ++it) CheckColumn(it.key());
  if (values.isEmpty()) throw vcl::DbError(QStringLiteral("nothing to save"));

  vcl::Transaction tx(conn);
  // The write lock comes first, so two workstations saving at once cannot both find an
  // empty table and each add a row.
  vcl::LockTableForWrite(conn, TableName(table));
  const QVariant id = conn.Scalar(NewestIdSql(table));
  vcl::Params p;
  QStringList cols;
  int n = 0;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    const QString name = QStringLiteral("v%1").arg(n++);
    cols << it.key();
    p.Set(name, it.value());
  }
  if (id.isValid() && !id.isNull()) {
    QStringList sets;
    for (int i = 0; i < cols.size(); ++i) sets << QStringLiteral("%1 = :v%2").arg(cols[i]).arg(i);
    p.Set("id", id);
    conn.Exec(QStringLiteral("update %1 set %2 where id = :id").arg(TableName(table), sets.join(", ")), p);
    tx.Commit();
    return id.toString();
  }
  for (auto it = insertOnly.cbegin(); it != insertOnly.cend(); ++it) {
    // A column given in both maps keeps its entry from values. Skipping it before n advances keeps
    // the markers in step with cols, which the insert numbers from 0.
    if (values.contains(it.key())) continue;
    const QString name = QStringLiteral("v%1").arg(n++);
    cols << it.key();
    p.Set(name, it.value());
  }
  QStringList marks;
  for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral(":v%1").arg(i);
  conn.Exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(TableName(table), cols.join(", "), marks.join(", ")),
            p);
  // Read back before the commit, while the lock still keeps other workstations from adding a newer
  // row.
  const QString newId = conn.Scalar(NewestIdSql(table)).toString();
  tx.Commit();
  return newId;
}

QString PasswordToStore(const QString& typed, const QString& stored) {
  if (typed.isEmpty()) return stored;
  return HashPassword(typed);
}

// Judges one key against the text as it stands before the key goes in at pos. With "-5", a 3 at
// position 0 would give "3-5" and is refused, while at position 1 it gives "-35" and passes.
bool AcceptsKey(KeyFilter filter, const QString& text, int pos, QChar key) {
  if (filter == KeyFilter::Any) return true;
  // isDigit also accepts digits of other scripts, such as full-width ones, which the patterns in
  // AcceptsText would reject.
  if (key.isDigit() && key.unicode() < 128) {
    // No digit in front of a sign.
    return !(pos == 0 && text.startsWith('-'));
  }
  if (filter == KeyFilter::Digits) return false;
  if (key == '.') return !text.contains('.') && !(pos == 0 && text.startsWith('-'));
  if (key == '-') return filter == KeyFilter::Decimal && pos == 0 && !text.startsWith('-');
  return false;
}

// Checks the finished text, as a run of accepted keys can still stop at "-" or ".". "5." and ".5"
// pass as decimals; an empty text fails every filter but Any.
bool AcceptsText(KeyFilter filter, const QString& text) {
  switch (filter) {
    case KeyFilter::Any: return true;
    case KeyFilter::Digits: {
      static const QRegularExpression re(QStringLiteral("^[0-9]+$"));
      return re.match(text).hasMatch();
    }
    case KeyFilter::UnsignedDecimal: {
      static const QRegularExpression re(QStringLiteral("^([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
      return re.match(text).hasMatch();
    }
    case KeyFilter::Decimal: {
      static const QRegularExpression re(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
      return re.match(text).hasMatch();
    }
  }
  return false;
}

// With pjbm, pjmc and ck set the result is "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.ck=b.ck and
// 1=1". The closing 1=1 completes the last "and" and leaves a valid condition when no term is
// chosen.
QString MatchRule(bool pjbm, bool pjmc, bool cx, bool cd, bool ck) {
  QString rule;
  if (pjbm) rule += "a.pjbm=b.pjbm and ";
  if (pjmc) rule += "a.pjmc=b.pjmc and ";
  if (cx) rule += "a.cx=b.cx and ";
  if (cd) rule += "a.cd=b.cd and ";
  if (ck) rule += "a.ck=b.ck and";
  return rule + " 1=1";
}

// "COM3" is stored as "3"; a text outside COM1 to COM9 gives an empty string.
QString PortToStore(const QString& shown) {
  static const QRegularExpression re(QStringLiteral("^COM([1-9])$"));
  const auto m = re.match(shown);
  return m.hasMatch() ? m.captured(1) : QString();
}

std::vector<Picture> Pictures(vcl::Connection& conn) {
  vcl::Query q(conn);
  q.SetSQL("select id, ixh, name, iwidth, iheight, itop, ileft from Image order by id asc");
  q.Open();
  std::vector<Picture> out;
  for (; !q.Eof(); q.Next())
    out.push_back({q.FieldByName("id").AsString(), q.FieldByName("name").AsString(), q.FieldByName("ixh").AsInteger(),
                   q.FieldByName("iwidth").AsInteger(), q.FieldByName("iheight").AsInteger(),
                   q.FieldByName("itop").AsInteger(), q.FieldByName("ileft").AsInteger()});
  return out;
}

QByteArray PictureData(vcl::Connection& conn, const QString& id) {
  return conn.Scalar("select image from Image where id = :id", {{"id", id}}).toByteArray();
}

AddResult AddPicture(vcl::Connection& conn, const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return AddResult::NotAPicture;
  const QByteArray bytes = f.readAll();
  const QImage image = QImage::fromData(bytes);
  if (image.isNull()) return AddResult::NotAPicture;
  vcl::Transaction tx(conn);
  // The write lock first: two workstations adding at once cannot take one number, nor a
  // fifth picture between them.
  vcl::LockTableForWrite(conn, "Image");
  const QVariant top = conn.Scalar("select ixh from Image order by ixh desc limit 1");
  // The first picture gets 1. With 4 as the highest number the next would be 5, so the add is
  // refused before anything is written. This works as a count only because DeletePicture closes
  // the gaps.
  const int number = top.isValid() ? top.toInt() + 1 : 1;
  if (number >= 5) return AddResult::TooMany;
  conn.Exec("insert into Image (image, name, iwidth, iheight, itop, ileft, ixh) values (:img, :name, :w, :h, 1, 1, :n)",
            {{"img", bytes}, {"name", QFileInfo(file).fileName()}, {"w", image.width()}, {"h", image.height()},
             {"n", number}});
  tx.Commit();
  return AddResult::Added;
}

void DeletePicture(vcl::Connection& conn, const QString& id) {
  vcl::Transaction tx(conn);
  vcl::LockTableForWrite(conn, "Image");  // the numbering, against an add or delete elsewhere
  conn.Exec("delete from Image where id = :id", {{"id", id}});
  int n = 0;
  // Pictures returns a finished list ordered by id, so the numbers are dealt out again in that
  // order: after 2 of 1, 2, 3 is deleted, the old 3 becomes 2.
  for (const Picture& p : Pictures(conn)) conn.Exec("update Image set ixh = :n where id = :id", {{"n", ++n}, {"id", p.id}});
  tx.Commit();
}

void SetPictureOffset(vcl::Connection& conn, const QString& id, Offset which, int value) {
  conn.Exec(which == Offset::Top ? QStringLiteral("update Image set itop = :v where id = :id")
                                 : QStringLiteral("update Image set ileft = :v where id = :id"),
            {{"v", value}, {"id", id}});
}

}  // namespace dealer::sysparams
