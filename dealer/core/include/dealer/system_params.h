// Reading and writing the stored settings that the system parameter form edits: the
// parameter tables hold one row in normal use; where an old database holds several, the
// form shows and saves the newest one, the row that RefreshParams (car_cs_fresh) loads,
// so a saved value always takes effect.
#pragma once
#include <QMap>
#include <QByteArray>
#include <QString>
#include <vector>

#include "vcl/data.h"

namespace dealer::sysparams {

// The tables of the settings (names are fixed here, never taken from input).
enum class Table { ParameterPrice, RepairParameterPrint, CompanyInfo };
QString TableName(Table t);

// Column name -> stored text.
using Values = QMap<QString, QString>;

// The newest row (highest id); `id` is empty when the table has no row.
struct Row {
  QString id;
  Values values;
  bool Empty() const { return id.isEmpty(); }
};
Row NewestRow(vcl::Connection& conn, Table table);

// Writes `values` into the newest row, or adds a row to an empty table with `values`
// and `insertOnly` (such as the creating user). One transaction; returns the row's id.
// Column names must be plain identifiers; anything else throws before any write.
QString SaveNewestRow(vcl::Connection& conn, Table table, const Values& values, const Values& insertOnly = {});

// Passwords of the sales page (cost-price and bill passwords) are stored as salted
// hashes. The form never shows the stored value: an empty box keeps it, a typed one
// replaces it with its hash.
QString PasswordToStore(const QString& typed, const QString& stored);

// The key filters of the number boxes. `text` is the box's text, `pos` the cursor and
// `key` the character typed (Backspace is always accepted by the caller). A "-" is
// accepted only as the first character, where none stands yet, and only in signed boxes.
enum class KeyFilter { Any, Decimal, UnsignedDecimal, Digits };
bool AcceptsKey(KeyFilter filter, const QString& text, int pos, QChar key);
// Whether a whole text (pasted or stored) is what the filter would let through; "",
// "-" alone and "." alone are not numbers and are refused as well.
bool AcceptsText(KeyFilter filter, const QString& text);

// The receiving match rule from the five boxes, in the stored form the stock lookup
// uses ("a.pjbm=b.pjbm and ... 1=1").
QString MatchRule(bool pjbm, bool pjmc, bool cx, bool cd, bool ck);

// The card-reader port as stored: "COM1".."COM9" become "1".."9", anything else "".
QString PortToStore(const QString& shown);

// The logo pictures of the print page (table Image), numbered 1 to 4 by ixh.
struct Picture {
  QString id, name;
  int ixh = 0, width = 0, height = 0, top = 1, left = 1;
};
std::vector<Picture> Pictures(vcl::Connection& conn);
QByteArray PictureData(vcl::Connection& conn, const QString& id);
enum class AddResult { Added, TooMany, NotAPicture };
// Adds the picture file as number (highest ixh + 1); from number 5 on it is refused.
AddResult AddPicture(vcl::Connection& conn, const QString& file);
// Deletes a picture and numbers the rest 1, 2, 3 ... in id order, in one transaction.
void DeletePicture(vcl::Connection& conn, const QString& id);
enum class Offset { Top, Left };
void SetPictureOffset(vcl::Connection& conn, const QString& id, Offset which, int value);

}  // namespace dealer::sysparams
