/*
 * Shows a query's records in a table with sorting, pending edits, totals, grouped titles, frozen
 * columns and saved layouts. The model keeps a list of source row numbers and sorts that list, so
 * the query's own order is untouched; edits are held beside the query under the source row. The
 * grid owns the column list, and the model reads it through a pointer. Frozen columns are a second
 * view laid over the first, sharing model and selection, while the footer paints below the
 * viewport from the same column positions. A query change resets the model, after which the grid
 * hides columns and selects the query's current record again.
 */
#include "vcl/grid.h"

#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <algorithm>
#include <cmath>
#include <string>

#include "vcl/forms.h"
#include "vcl/gridtext.h"
#include "win/folders.h"
#include "win/profile.h"

namespace vcl {

// ---------------------------------------------------------------- values

bool IsNumberValue(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
  }
}

namespace {

// Numbers stored as text (SQLite columns declared TEXT) still sum and sort as numbers.
bool AsNumber(const QVariant& v, double* out) {
  if (v.isNull()) return false;
  if (IsNumberValue(v)) {
    *out = v.toDouble();
    return true;
  }
  if (v.metaType().id() == QMetaType::QString) {
    bool ok = false;
    double d = v.toString().trimmed().toDouble(&ok);
    if (ok) *out = d;
    return ok;
  }
  return false;
}

// Nulls come before other values and equal each other. Two values that both read as numbers are
// compared as such, so the texts "9" and "10" sort 9 first; otherwise their display texts are
// compared, case included.
int CompareValues(const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
  double x, y;
  if (IsNumberValue(a) && IsNumberValue(b)) {
    x = a.toDouble();
    y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (AsNumber(a, &x) && AsNumber(b, &y)) return x < y ? -1 : (x > y ? 1 : 0);
  return QString::compare(ValueText(a, -1), ValueText(b, -1), Qt::CaseSensitive);
}

}  // namespace

// A negative decimals value means no fixed number of places. Integers take the decimals too when
// they are given: 5 with two decimals becomes "5.00".
QString ValueText(const QVariant& v, int decimals) {
  if (v.isNull()) return QString(QLatin1String(""));
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return NumberText(v.toDouble(), decimals);
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default: break;
  }
  if (decimals >= 0 && IsNumberValue(v)) return NumberText(v.toDouble(), decimals);
  return v.toString();
}

namespace {
// Decimal text of a non-negative number with the given decimals, rounded half up on its
// 15 significant digits (so 2.675 gives 2.68, as a person expects of money).
QString RoundedDecimal(double v, int decimals) {
  if (!std::isfinite(v)) return QString::number(v);
  // The position of the leading digit sets how many places make up 15 significant digits: 2.675
  // has magnitude 0 and gets 14 places, 1234.5 has magnitude 3 and gets 11. Zero has no logarithm
  // and is handled as magnitude 0.
  int magnitude = v > 0 ? int(std::floor(std::log10(v))) : 0;
  int places = std::clamp(14 - magnitude, 0, 30);
  QString s = QString::number(v, 'f', places);
  int point = s.indexOf(QLatin1Char('.'));
  // Numbers with 15 or more integer digits print without a point. One is added so that the digit
  // after the last kept place can be read in the same way for all numbers.
  if (point < 0) {
    s += QLatin1Char('.');
    point = s.size() - 1;
  }
  while (s.size() - point - 1 < decimals + 1) s += QLatin1Char('0');
  // For 2.675 with two decimals the text is "2.67500000000000", the digit looked at is the 5, and
  // the kept "2.67" is raised to "2.68".
  const bool up = s[point + decimals + 1] >= QLatin1Char('5');
  s.truncate(decimals ? point + decimals + 1 : point);
  if (up) {
    int i = s.size() - 1;
    // Carries through nines and steps over the point. With no decimals 9.5 is cut to "9", the 9
    // turns to 0 and the loop runs off the front, so a 1 is prepended and gives "10".
    for (; i >= 0; --i) {
      if (s[i] == '.') continue;
      if (s[i] == '9') {
        s[i] = QLatin1Char('0');
      } else {
        s[i] = QChar(s[i].unicode() + 1);
        break;
      }
    }
    if (i < 0) s.prepend(QLatin1Char('1'));
  }
  return s;
}

// A footer's total, exact at up to nine decimals: each value counts at its decimal text (a
// double at the 15 significant digits it is shown with), so 0.1 + 0.2 + 2.375 comes to 2.675
// and shows as 2.68, where the sum of the doubles fell a hair short and showed 2.67.
class ExactTotal {
 public:
  // False for a value that is no number.
  bool Add(const QVariant& v) {
    if (v.isNull()) return false;
    if (IsNumberValue(v)) {
      // A double goes through its rounded decimal text, so that binary noise does not enter the
      // sum. Integers are exact and go in directly; ULongLong has its own branch because large
      // values do not fit a signed 64-bit number.
      if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) return AddDouble(v.toDouble());
      if (v.metaType().id() == QMetaType::ULongLong) return AddText(QString::number(v.toULongLong()));
      return AddText(QString::number(v.toLongLong()));
    }
    if (v.metaType().id() != QMetaType::QString) return false;
    const QString text = v.toString().trimmed();
    // Plain decimal text is added exactly. Other spellings that Qt can read, such as "1e3", fail
    // in AddText and go through a double instead.
    if (AddText(text)) return true;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok && AddDouble(d);
  }
  double Value() const {
    // Whole part and fraction are converted separately, so the division by kUnit happens on a
    // small number. For a negative total both parts are negative: -2.5 gives -2 and -0.5.
    const __int128 whole = units_ / kUnit, fraction = units_ % kUnit;
    return static_cast<double>(whole) + static_cast<double>(fraction) / static_cast<double>(kUnit) + inexact_;
  }

 private:
  static constexpr int kPlaces = 9;
  // One unit is a billionth, which fits kPlaces; the two constants must change together.
  static constexpr int64_t kUnit = 1000000000;
  static constexpr __int128 kLimit = static_cast<__int128>(1) << 120;  // far from overflowing a sum

  bool AddDouble(double d) {
    // Infinities, NaN and magnitudes from 1e20 are collected in the double instead. One NaN
    // therefore makes the whole total NaN.
    if (!std::isfinite(d) || std::fabs(d) >= 1e20) {
      inexact_ += d;
      return true;
    }
    const QString digits = RoundedDecimal(std::fabs(d), kPlaces);
    if (!AddText(d < 0 ? QLatin1Char('-') + digits : digits)) inexact_ += d;
    return true;
  }
  // "[-+]digits[.digits]"; decimals past the ninth are rounded half away from zero.
  bool AddText(const QString& text) {
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    __int128 whole = 0, fraction = 0;
    int digits = 0, places = 0;
    bool roundUp = false;
    for (; i < text.size() && text[i].isDigit(); ++i, ++digits) {
      whole = whole * 10 + (text[i].unicode() - '0');
      // Checked after each digit, so whole cannot overflow however long the text is, and the later
      // multiplication by kUnit stays in range.
      if (whole > kLimit / kUnit) return false;
    }
    if (i < text.size() && text[i] == '.') {
      for (++i; i < text.size() && text[i].isDigit(); ++i, ++digits) {
        if (places < kPlaces) {
          fraction = fraction * 10 + (text[i].unicode() - '0');
          // The first decimal beyond the ninth decides the rounding and moves places past kPlaces,
          // so the digits after it are read but have no effect.
          ++places;
        } else if (places == kPlaces) {
          roundUp = text[i] >= '5';
          ++places;
        }
      }
    }
    // Needs at least one digit and nothing left over: ".5" and "5." are accepted, "-", "." and "5
    // kg" are not.
    if (digits == 0 || i != text.size()) return false;
    // Scales the fraction to billionths: "2.5" has fraction 5 and one place, so eight more factors
    // of ten make it 500000000. A round-up past .999999999 needs no carry, because whole and
    // fraction are added into one number.
    for (int p = std::min(places, kPlaces); p < kPlaces; ++p) fraction *= 10;
    __int128 value = whole * kUnit + fraction + (roundUp ? 1 : 0);
    units_ += negative ? -value : value;
    return true;
  }

  __int128 units_ = 0;
  double inexact_ = 0;  // values beyond what the units hold
};
}  // namespace

// Sections are split by semicolons: general, negative, zero. An absent or empty one falls back to
// the first. The section is chosen by the value before rounding.
QString FormatFloat(const QString& format, double value) {
  QStringList sections = format.split(QLatin1Char(';'));
  QString sec = sections[0];
  bool negativeSection = false;
  if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) sec = sections[2];
  else if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
    sec = sections[1];
    // The negative section brings its own marking, so the minus sign is left out later. With
    // "0.00;(0.00)", -5 becomes "(5.00)".
    negativeSection = true;
  }
  // The span from the first to the last pattern character is the number; what lies before and
  // after is copied as prefix and suffix. With "#,##0.00" and 1234.5, RoundedDecimal gives
  // "1234.50", one comma is inserted at position 1, and the result is "1,234.50".
  int first = -1, last = -1;
  for (int i = 0; i < sec.size(); ++i)
    if (sec[i] == '0' || sec[i] == '#' || sec[i] == '.' || sec[i] == ',') {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return sec;  // no digits: the text itself
  const QString prefix = sec.left(first), suffix = sec.mid(last + 1), pattern = sec.mid(first, last - first + 1);
  const int point = pattern.indexOf(QLatin1Char('.'));
  const QString intPart = point < 0 ? pattern : pattern.left(point);
  const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
  // Both 0 and # allow a decimal, but only 0 forces one: "0.##" shows 2.5 as "2.5" and 2 as "2",
  // while "0.00" shows "2.50" and "2.00".
  const int maxDecimals = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));
  const int minDecimals = int(fracPart.count(QLatin1Char('0')));
  const int minInt = int(intPart.count(QLatin1Char('0')));
  const bool thousands = intPart.contains(QLatin1Char(','));

  QString digits = RoundedDecimal(std::fabs(value), maxDecimals);
  QString whole = digits, frac;
  if (int p = digits.indexOf(QLatin1Char('.')); p >= 0) {
    whole = digits.left(p);
    frac = digits.mid(p + 1);
  }
  while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
  // An integer part without a 0 drops a lone zero, so "#.##" shows 0.5 as ".5" and zero as nothing
  // between prefix and suffix.
  if (whole == QLatin1String("0") && minInt == 0) whole.clear();
  while (whole.size() < minInt) whole.prepend(QLatin1Char('0'));
  if (thousands)
    for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
  QString number = whole;
  if (!frac.isEmpty()) number += QLatin1Char('.') + frac;
  // Looks at the rounded digits, so -0.001 in the format "0.00" shows as "0.00" without a minus
  // sign.
  bool isZero = true;
  for (QChar c : number)
    if (c.isDigit() && c != '0') isZero = false;
  const QString sign = value < 0 && !negativeSection && !isZero ? QStringLiteral("-") : QString();
  return prefix + sign + number + suffix;
}

// Negative decimals give up to 15 significant digits with no trailing zeros. Otherwise the places
// are fixed, and a value that rounds to zero loses its sign: -0.004 with two decimals is "0.00".
QString NumberText(double d, int decimals) {
  if (decimals < 0 || !std::isfinite(d)) return QString::number(d, 'g', 15);
  // Rounded as the formats round (2.675 gives 2.68), not on the binary value below it.
  const QString digits = RoundedDecimal(std::fabs(d), decimals);
  const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return !c.isDigit() || c == '0'; });
  return d < 0 && !zero ? QLatin1Char('-') + digits : digits;
}

// ---------------------------------------------------------------- model

namespace {
QString CellText(const QVariant& v, const GridColumn& c) {
  if (!c.displayFormat.isEmpty() && IsNumberValue(v)) return FormatFloat(c.displayFormat, v.toDouble());
  return ValueText(v, c.decimals);
}
// A footer without a format of its own takes the column's display format, then the column's
// decimals, so a total normally looks like the cells above it.
QString FooterNumber(double d, const GridColumn& c) {
  const QString& format = c.footerFormat.isEmpty() ? c.displayFormat : c.footerFormat;
  return format.isEmpty() ? NumberText(d, c.decimals) : FormatFloat(format, d);
}
}  // namespace

QueryModel::QueryModel(QObject* parent) : QAbstractTableModel(parent) {}

QueryModel::~QueryModel() {
  if (query_) query_->RemoveObserver(observer_);
}

// The old query's observer has to go first, or it would keep calling into this model. The second
// callback clears the pointer, so that afterwards neither the reload nor the destructor touches
// the query.
void QueryModel::SetQuery(Query* q) {
  if (query_) query_->RemoveObserver(observer_);
  query_ = q;
  if (query_)
    observer_ = query_->AddObserver([this] { Reload(); },
                                    [this] {
                                      query_ = nullptr;
                                      Reload();
                                    });
  Reload();
}

// Keeps the pointer and copies nothing, so the list must stay alive as long as the model uses it.
// Call this again after the list has changed length, since the reset is what tells the views about
// the new columns.
void QueryModel::SetColumns(const QVector<GridColumn>* columns) {
  beginResetModel();
  columns_ = columns;
  endResetModel();
}

// Goes back to the query's own order and drops pending edits, as their source row numbers may now
// stand for other records. A missing or inactive query gives zero rows.
void QueryModel::Reload() {
  beginResetModel();
  order_.clear();
  edits_.clear();
  int n = query_ && query_->Active() ? query_->RecordCount() : 0;
  order_.reserve(n);
  for (int i = 0; i < n; ++i) order_.append(i);
  endResetModel();
}

int QueryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : order_.size(); }

int QueryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !columns_ ? 0 : columns_->size();
}

// Translates a view row to a row of the query; -1 stands for a row out of range. ViewRow goes the
// other way by searching the list, and also gives -1 when nothing is found.
int QueryModel::SourceRow(int row) const { return row >= 0 && row < order_.size() ? order_[row] : -1; }

int QueryModel::ViewRow(int sourceRow) const { return order_.indexOf(sourceRow); }

// A pending edit hides the query's value, so cells, footer totals and row texts show the edited
// state before it is saved. Field names are compared without regard to case.
QVariant QueryModel::FieldValue(int row, const QString& field) const {
  const int source = SourceRow(row);
  auto e = edits_.constFind(source);
  if (e != edits_.constEnd())
    for (const auto& v : *e)
      if (v.first.compare(field, Qt::CaseInsensitive) == 0) return v.second;
  return OriginalValue(source, field);
}

QVariant QueryModel::OriginalValue(int sourceRow, const QString& field) const {
  if (!query_ || !query_->Active()) return QVariant();
  int col = query_->FieldIndex(field);
  if (col < 0) return QVariant();
  return query_->Value(sourceRow, col);
}

// A cell is editable if the model allows editing, the column is not read-only and the query has a
// field of that name. setData relies on this test, so both always agree.
Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && editable_ && columns_ && !(*columns_)[index.column()].readOnly &&
      query_ && query_->FieldIndex((*columns_)[index.column()].fieldName) >= 0)
    f |= Qt::ItemIsEditable;
  return f;
}

bool QueryModel::setData(const QModelIndex& at, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(at) & Qt::ItemIsEditable)) return false;
  const QString field = (*columns_)[at.column()].fieldName;
  // Edits are filed under the source row, so they stay with their record when the view is sorted
  // afterwards. A second edit of the same field replaces the first.
  auto& row = edits_[SourceRow(at.row())];
  bool found = false;
  for (auto& v : row)
    if (v.first.compare(field, Qt::CaseInsensitive) == 0) {
      v.second = value;
      found = true;
    }
  if (!found) row.append({field, value});
  // The whole row is announced and not just the cell, because the row style may depend on the
  // changed field.
  emit dataChanged(index(at.row(), 0), index(at.row(), columnCount() - 1));
  return true;
}

// Hands out the pending edits by source row without clearing them; CancelChanges or a reload does
// that.
QVector<RowChange> QueryModel::Changes() const {
  QVector<RowChange> out;
  for (auto it = edits_.constBegin(); it != edits_.constEnd(); ++it) out.append({it.key(), it.value()});
  return out;
}

void QueryModel::CancelChanges() {
  // Besides saving a repaint, this avoids announcing a range that ends at row -1 when the grid is
  // empty.
  if (edits_.isEmpty()) return;
  edits_.clear();
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QString QueryModel::DisplayText(int row, int column) const {
  if (!columns_ || column < 0 || column >= columns_->size()) return QString();
  const GridColumn& c = (*columns_)[column];
  // Numbers follow the position in the view, so they still run from 1 downwards after a sort.
  if (c.rowNumber) return QString::number(row + 1);
  return CellText(FieldValue(row, c.fieldName), c);
}

QVariant QueryModel::CellValue(int row, int column) const {
  if (!columns_ || column < 0 || column >= columns_->size()) return QVariant();
  const GridColumn& c = (*columns_)[column];
  return c.rowNumber ? QVariant(row + 1) : FieldValue(row, c.fieldName);
}

// Accepts the usual spellings of yes. A number counts through its text, so 1 is ticked while 0 and
// 2 are not.
bool IsTicked(const QVariant& value) {
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  const QString t = value.toString().trimmed();
  return t == QLatin1String("1") || t == QStringLiteral("√") || t == QStringLiteral("是") ||
         t.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 ||
         t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !columns_) return QVariant();
  const GridColumn& c = (*columns_)[index.column()];
  if (c.tick) {
    if (role == Qt::CheckStateRole)
      return IsTicked(FieldValue(index.row(), c.fieldName)) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole) return QVariant();  // the check box alone
  }
  switch (role) {
    case Qt::DisplayRole: return DisplayText(index.row(), index.column());
    case Qt::EditRole: return CellValue(index.row(), index.column());
    case Qt::TextAlignmentRole: {
      QVariant v = CellValue(index.row(), index.column());
      return QVariant::fromValue(Qt::AlignVCenter | (IsNumberValue(v) ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
      // The three style roles share one computation. A row's colour wins over the column's, while
      // bold applies if either asks for it; the callback is given the source row, not the view
      // row.
      RowStyle s;
      if (rowStyle_) s = rowStyle_(SourceRow(index.row()));
      if (!s.foreground.isValid()) s.foreground = c.foreground;
      s.bold = s.bold || c.bold;
      if (role == Qt::BackgroundRole) return s.background.isValid() ? QVariant(s.background) : QVariant();
      if (role == Qt::ForegroundRole) return s.foreground.isValid() ? QVariant(s.foreground) : QVariant();
      if (!s.bold) return QVariant();
      QFont f;
      f.setBold(true);
      return f;
    }
    default: return QVariant();
  }
}

QVariant QueryModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole || !columns_ || section < 0 || section >= columns_->size())
    return QAbstractTableModel::headerData(section, o, role);
  const GridColumn& c = (*columns_)[section];
  return c.title.isEmpty() ? c.fieldName : c.title;
}

// Reorders the row list by the values stored in the query; pending edits are not looked at. An
// unknown field leaves the order as it is.
void QueryModel::SortBy(const QString& field, bool ascending) {
  if (!query_ || !query_->Active()) return;
  int col = query_->FieldIndex(field);
  if (col < 0) return;
  beginResetModel();
  // The stable sort keeps the earlier order among equal values, so sorting by name and then by
  // city leaves the names in order within each city. Descending swaps the comparison instead of
  // reversing the list, which would turn equal rows round.
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    int c = CompareValues(query_->Value(a, col), query_->Value(b, col));
    return ascending ? c < 0 : c > 0;
  });
  endResetModel();
}

// ---------------------------------------------------------------- footer

class GridFooter : public QWidget {
 public:
  explicit GridFooter(DataGrid* g) : QWidget(g), grid_(g) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    p.setPen(palette().mid().color());
    p.drawLine(0, 0, width(), 0);
    p.setPen(palette().buttonText().color());
    for (int logical = 0; logical < grid_->ColumnCount(); ++logical) {
      if (grid_->isColumnHidden(logical)) continue;
      QString text = grid_->FooterText(logical);
      if (text.isEmpty()) continue;
      int x = grid_->ColumnDrawX(logical);
      p.save();
      // A scrolled column may lie partly under the frozen view. The clip keeps its total from
      // being drawn over those of the frozen columns.
      if (!grid_->IsFrozen(logical) && grid_->FrozenView()->isVisible())
        p.setClipRect(QRect(grid_->FrozenView()->width(), 0, width(), height()));
      QRect r(x + 2, 0, grid_->columnWidth(logical) - 4, height());
      double d;
      bool number = AsNumber(QVariant(text), &d);
      p.drawText(r, Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft), text);
      p.restore();
    }
  }

 private:
  DataGrid* grid_;
};

// ---------------------------------------------------------------- titles

class GridHeader : public QHeaderView {
 public:
  explicit GridHeader(DataGrid* g) : QHeaderView(Qt::Horizontal, g), grid_(g) {}

  // The deepest title among the shown columns sets the number of levels, so hiding a column can
  // lower it. The result is at least 1, which lets Cell divide by it.
  int Levels() const {
    int n = 1;
    for (int i = 0; i < grid_->ColumnCount(); ++i)
      if (!isSectionHidden(i)) n = std::max<int>(n, Parts(i).size());
    return n;
  }
  QStringList Parts(int logical) const {
    const GridColumn& c = grid_->Column(logical);
    return (c.title.isEmpty() ? c.fieldName : c.title).split(QLatin1Char('|'));
  }
  // Header coordinates of the title cell of a column at a level, merged cells included.
  QRect Cell(int logical, int level) const {
    const QStringList parts = Parts(logical);
    if (level < 0 || level >= parts.size()) return QRect();
    const int levels = Levels();
    const int lh = height() / levels;
    const bool lastLevel = level == parts.size() - 1;
    const int top = level * lh;
    // A title's last part reaches down to the bottom edge, so a one-part title fills the full
    // height beside a two-level group. This also takes up the pixels lost in the division.
    const int h = lastLevel ? height() - top : lh;
    auto same = [&](int other) {
      if (isSectionHidden(other)) return true;  // hidden columns do not split a group
      QStringList o = Parts(other);
      // A title that ends at this level is a cell of its own and does not join a group, even with
      // the same text.
      if (o.size() <= level + 1) return false;
      // All levels from the top down must agree. "A|x|1" and "B|x|2" share the middle text, yet
      // are not merged, because their groups differ.
      for (int k = 0; k <= level; ++k)
        if (o[k] != parts[k]) return false;
      return true;
    };
    // The search runs over visual positions, so the merge follows the order on screen after
    // columns have been moved. With the titles "A|x", "A|y" and "B", the top cell of either A
    // column covers both, and B stands alone.
    int first = visualIndex(logical), last = first;
    if (!lastLevel) {
      while (first > 0 && same(logicalIndex(first - 1))) --first;
      while (last + 1 < count() && same(logicalIndex(last + 1))) ++last;
      while (first < last && isSectionHidden(logicalIndex(first))) ++first;
      while (last > first && isSectionHidden(logicalIndex(last))) --last;
    }
    int x0 = sectionViewportPosition(logicalIndex(first));
    int x1 = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
    return QRect(x0, top, x1 - x0, h);
  }

  QSize sizeHint() const override {
    QSize s = QHeaderView::sizeHint();
    if (grid_->MultiLineTitles()) s.setHeight(Levels() * (fontMetrics().height() + 8));
    return s;
  }

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logical) const override {
    if (!grid_->MultiLineTitles()) {
      QHeaderView::paintSection(p, rect, logical);
      return;
    }
    const QStringList parts = Parts(logical);
    for (int k = 0; k < parts.size(); ++k) {
      QRect group = Cell(logical, k);
      // Qt paints one section at a time. Each one draws the whole merged cell but is clipped to
      // its own slice, so the slices join into one centred text.
      QRect own(rect.left(), group.top(), rect.width(), group.height());
      p->save();
      p->setClipRect(own);
      QStyleOptionHeader opt;
      initStyleOption(&opt);
      opt.rect = group;
      opt.section = logical;
      opt.text = parts[k];
      opt.textAlignment = Qt::AlignCenter;
      opt.position = QStyleOptionHeader::Middle;
      opt.sortIndicator = QStyleOptionHeader::None;
      // Only the lowest part carries the sort arrow, since the groups above it cover several
      // columns.
      if (k == parts.size() - 1 && isSortIndicatorShown() && sortIndicatorSection() == logical)
        opt.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                        : QStyleOptionHeader::SortUp;
      style()->drawControl(QStyle::CE_Header, &opt, p, this);
      p->restore();
    }
  }

 private:
  DataGrid* grid_;
};

// ---------------------------------------------------------------- grid

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new QueryModel(this)), footer_(new GridFooter(this)) {
  setHorizontalHeader(new GridHeader(this));
  model_->SetColumns(&columns_);
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setSectionsMovable(true);
  horizontalHeader()->setSortIndicatorShown(false);
  verticalHeader()->setVisible(false);
  footer_->hide();
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::OnTitleClick);
  connect(horizontalHeader(), &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
  connect(horizontalHeader(), &QHeaderView::sectionMoved, footer_, qOverload<>(&QWidget::update));
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
  connect(model_, &QAbstractItemModel::dataChanged, footer_, qOverload<>(&QWidget::update));

  frozenView_ = new QTableView(this);
  frozenView_->setHorizontalHeader(new GridHeader(this));
  frozenView_->setModel(model_);
  // With one shared selection model, a row picked in either view is current in both. This has to
  // follow setModel, which gives the view a selection model of its own.
  frozenView_->setSelectionModel(selectionModel());
  frozenView_->setFocusPolicy(Qt::NoFocus);
  frozenView_->setFrameShape(QFrame::NoFrame);
  frozenView_->verticalHeader()->hide();
  frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozenView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  frozenView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  frozenView_->horizontalHeader()->setSectionsClickable(true);
  frozenView_->hide();
  connect(frozenView_->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::OnTitleClick);
  // The two vertical scroll bars drive each other. This does not loop, because a scroll bar sends
  // no signal when it is set to the value it already has.
  connect(frozenView_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, frozenView_->verticalScrollBar(), &QScrollBar::setValue);
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { UpdateFrozen(); });
  connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { UpdateFrozen(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { UpdateFrozen(); });
  // Last, so that it runs after both views have reset the shared selection.
  connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::SyncFromQuery);
  // Keeps the query on the row the user selects, translated from view row to source row. The
  // footer is repainted because a FieldValue footer shows the current row.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
    if (query() && cur.isValid()) query()->MoveTo(model_->SourceRow(cur.row()));
    footer_->update();
  });
}

// The model is a child object and is deleted by the base class, after columns_ is gone. Detaching
// here takes the observer off the query and runs the last reset while the members that the
// handlers use still exist.
DataGrid::~DataGrid() { model_->SetQuery(nullptr); }

void DataGrid::SetQuery(Query* q) {
  // Without columns, one is made per field of an active query. They then stay: a later query with
  // other fields does not replace them.
  if (columns_.isEmpty() && q && q->Active()) {
    QVector<GridColumn> cols;
    for (const QString& f : q->FieldNames()) {
      GridColumn c;
      c.fieldName = f;
      c.title = f;
      cols.append(c);
    }
    SetColumns(cols);
  }
  model_->SetQuery(q);
}

void DataGrid::SetColumns(const QVector<GridColumn>& columns) {
  columns_ = columns;
  model_->SetColumns(&columns_);
  ApplyColumns();
}

void DataGrid::ApplyColumns() {
  QHeaderView* h = horizontalHeader();
  h->setSortIndicatorShown(false);
  for (int i = 0; i < columns_.size(); ++i) {
    const GridColumn& c = columns_[i];
    setColumnHidden(i, !c.visible);
    // In fit-to-width mode the header stretches the columns itself, so stored widths are left out;
    // SetFitToWidth applies them when the mode ends.
    if (!fit_ && c.width > 0) setColumnWidth(i, c.width);
    if (c.marker != SortMarker::None) {
      h->setSortIndicatorShown(true);
      // SortMarker::Down stands for ascending order here, as in SortByColumn. If several columns
      // carry a marker, the last one gets the arrow.
      h->setSortIndicator(i, c.marker == SortMarker::Down ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
  }
  model_->headerDataChanged(Qt::Horizontal, 0, std::max<int>(0, columns_.size() - 1));
  UpdateFooter();
}

// Returns the columns in the order shown, with their present visibility and width. A hidden column
// keeps its stored width, as Qt reports 0 for it.
QVector<GridColumn> DataGrid::Columns() const {
  QVector<GridColumn> out;
  const QHeaderView* h = horizontalHeader();
  for (int v = 0; v < columns_.size(); ++v) {
    int logical = h->logicalIndex(v);
    GridColumn c = columns_[logical];
    c.visible = !isColumnHidden(logical);
    if (c.visible) c.width = columnWidth(logical);
    out.append(c);
  }
  return out;
}

int DataGrid::FindColumn(const QString& fieldName) const {
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Remembers the source row, because the view row means another record after the sort, and selects
// it again at the end. Row-number columns have no field to sort by and are refused.
void DataGrid::SortByColumn(int logical, bool ascending) {
  if (logical < 0 || logical >= columns_.size() || columns_[logical].rowNumber) return;
  int keep = CurrentSourceRow();
  for (auto& c : columns_) c.marker = SortMarker::None;
  columns_[logical].marker = ascending ? SortMarker::Down : SortMarker::Up;
  model_->SortBy(columns_[logical].fieldName, ascending);
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(logical, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  if (keep >= 0) selectRow(model_->ViewRow(keep));
}

void DataGrid::SortByTitleClick(int logical) {
  if (logical < 0 || logical >= columns_.size()) return;
  // A column sorted ascending turns descending; any other turns ascending.
  SortByColumn(logical, columns_[logical].marker != SortMarker::Down);
}

// The signal is sent whether or not the grid sorts by itself, and after the sort, so listeners
// find the new order in place.
void DataGrid::OnTitleClick(int logical) {
  if (titleSort_) SortByTitleClick(logical);
  emit TitleClicked(logical);
}

void DataGrid::SetCurrentSourceRow(int sourceRow) {
  int row = model_->ViewRow(sourceRow);
  if (row < 0) return;
  int col = 0;
  while (col < columns_.size() && isColumnHidden(col)) ++col;
  selectionModel()->setCurrentIndex(model_->index(row, col),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Editing needs a current cell, so selection changes from whole rows to single items for as long
// as it is on.
void DataGrid::SetEditable(bool on) {
  model_->SetEditable(on);
  setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed
                     : QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

int DataGrid::CurrentSourceRow() const {
  QModelIndex i = currentIndex();
  return i.isValid() ? model_->SourceRow(i.row()) : -1;
}

void DataGrid::SyncFromQuery() {
  for (int i = 0; i < columns_.size(); ++i) setColumnHidden(i, !columns_[i].visible);
  // RecNo counts from 1 and source rows from 0, so record 3 is source row 2. At 0 or below no row
  // is selected.
  if (query() && query()->Active() && query()->RecNo() > 0) SetCurrentSourceRow(query()->RecNo() - 1);
  footer_->update();
}

QString DataGrid::FooterText(int logical) const {
  if (logical < 0 || logical >= columns_.size()) return QString();
  const GridColumn& c = columns_[logical];
  const QString field = c.footerField.isEmpty() ? c.fieldName : c.footerField;
  const int rows = model_->rowCount();
  switch (c.footerKind) {
    case FooterKind::None: return QString();
    case FooterKind::StaticText: return c.footerValue;
    case FooterKind::Count: return QString::number(rows);
    case FooterKind::FieldValue: {
      QModelIndex i = currentIndex();
      return i.isValid() ? CellText(model_->FieldValue(i.row(), field), c) : QString();
    }
    // Values that are no numbers are left out of both sum and count: 10, null and 20 average to
    // 15. With no numbers at all, the average is blank while the sum shows a formatted zero.
    case FooterKind::Sum:
    case FooterKind::Average: {
      ExactTotal total;
      int n = 0;
      for (int r = 0; r < rows; ++r)
        if (total.Add(model_->FieldValue(r, field))) ++n;
      if (c.footerKind == FooterKind::Sum) return FooterNumber(total.Value(), c);
      return n ? FooterNumber(total.Value() / n, c) : QString();
    }
  }
  return QString();
}

void DataGrid::SetRowStyle(std::function<RowStyle(int sourceRow)> f) {
  model_->SetRowStyle(std::move(f));
  viewport()->update();
}

void DataGrid::SetFooterVisible(bool on) {
  footerVisible_ = on;
  UpdateFooter();
}

void DataGrid::UpdateFooter() {
  footer_->setVisible(footerVisible_);
  updateGeometries();
  footer_->update();
}

int DataGrid::FooterHeight() const { return footerVisible_ ? verticalHeader()->defaultSectionSize() + 2 : 0; }

// Qt calls this whenever headers or size change, so the footer strip and the frozen view are
// placed again here. The base call must come first because it sets the margins anew.
void DataGrid::updateGeometries() {
  QTableView::updateGeometries();  // sets the margins of the headers; the footer adds its own
  if (!footer_) return;
  QMargins m = viewportMargins();
  // Setting the margins lays the viewport out again, so it is done only when the bottom one is not
  // already right.
  if (m.bottom() != FooterHeight()) {
    m.setBottom(FooterHeight());
    setViewportMargins(m);
  }
  UpdateFrozen();
  if (!footerVisible_) return;
  QRect vp = viewport()->geometry();
  // The footer fills the margin directly below the viewport. QRect::bottom() is the last row of
  // pixels inside, hence the + 1: a viewport at 30 with height 200 ends at 229, and the footer
  // begins at 230.
  footer_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), FooterHeight());
  footer_->raise();
}

void DataGrid::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  updateGeometries();
}

void DataGrid::SetFitToWidth(bool on) {
  fit_ = on;
  horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
  if (!on) ApplyColumns();
}

void DataGrid::SetFrozenColumns(int n) {
  frozen_ = std::max(0, n);
  UpdateFrozen();
}

bool DataGrid::IsFrozen(int logical) const {
  // Frozen columns are counted by position on screen, so a column dragged into the first places
  // becomes frozen. Hidden columns there count as well.
  return frozen_ > 0 && horizontalHeader()->visualIndex(logical) < frozen_;
}

int DataGrid::ColumnDrawX(int logical) const {
  if (IsFrozen(logical) && frozenView_->isVisible()) return frozenView_->columnViewportPosition(logical);
  return columnViewportPosition(logical);
}

void DataGrid::UpdateFrozen() {
  // The geometry code can run while the constructor is still at work, before the frozen view has
  // been created.
  if (!frozenView_) return;
  if (frozen_ <= 0 || columns_.isEmpty()) {
    frozenView_->hide();
    footer_->update();
    return;
  }
  QHeaderView* mine = horizontalHeader();
  QHeaderView* theirs = frozenView_->horizontalHeader();
  int width = 0;
  for (int v = 0; v < columns_.size(); ++v) {
    int logical = mine->logicalIndex(v);
    // Positions are settled from left to right. Moving a section to v shifts those to its right,
    // but the ones already placed before v stay put.
    if (theirs->visualIndex(logical) != v) theirs->moveSection(theirs->visualIndex(logical), v);
    bool show = v < frozen_ && !isColumnHidden(logical);
    frozenView_->setColumnHidden(logical, !show);
    if (show) {
      frozenView_->setColumnWidth(logical, columnWidth(logical));
      width += columnWidth(logical);
    }
  }
  frozenView_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  theirs->setFixedHeight(mine->height());
  QRect vp = viewport()->geometry();
  // The frozen view has a header of its own, so it begins above the viewport by the header's
  // height, and both titles and rows line up with the main view. With two shown columns of 80 and
  // 120 it is 200 wide.
  frozenView_->setGeometry(vp.left(), vp.top() - mine->height(), width, vp.height() + mine->height());
  frozenView_->show();
  frozenView_->raise();
  // The frozen view may have been hidden or resized while the grid scrolled, so its position is
  // copied over once more.
  frozenView_->verticalScrollBar()->setValue(verticalScrollBar()->value());
  footer_->update();
}

// For a frozen column, the column now at the left edge stands in, so the grid scrolls to the row
// and stays put sideways.
void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // Frozen columns are always in view; do not scroll sideways for them.
  if (index.isValid() && IsFrozen(index.column()))
    QTableView::scrollTo(model_->index(index.row(), columnAt(0) >= 0 ? columnAt(0) : index.column()), hint);
  else
    QTableView::scrollTo(index, hint);
}

void DataGrid::SetMultiLineTitles(bool on) {
  multiLineTitles_ = on;
  horizontalHeader()->updateGeometry();
  updateGeometries();
  UpdateFooter();
  horizontalHeader()->viewport()->update();
}

QRect DataGrid::TitleCellRect(int logical, int level) const {
  if (logical < 0 || logical >= columns_.size()) return QRect();
  return static_cast<const GridHeader*>(horizontalHeader())->Cell(logical, level);
}

int DataGrid::RowHeight() const { return verticalHeader()->defaultSectionSize(); }

void DataGrid::SetRowHeight(int px) {
  if (px > 0) verticalHeader()->setDefaultSectionSize(px);
}

// ---------------------------------------------------------------- layouts

namespace {
std::wstring W(const QString& s) { return s.toStdWString(); }
}  // namespace

QString GridLayoutFile() {
  return QString::fromStdWString(win::ProgramDir()) + QStringLiteral("/SaveGrid.ini");
}

// A null key makes the profile call remove the whole section.
void DataGrid::EraseLayout(const QString& iniFile, const QString& section) {
  WritePrivateProfileStringW(W(section).c_str(), nullptr, nullptr, W(iniFile).c_str());
}

void DataGrid::SaveLayout(const QString& iniFile, const QString& section) const {
  // Clearing first keeps entries of columns that no longer exist from staying behind in the file.
  EraseLayout(iniFile, section);
  const std::wstring file = W(iniFile), sec = W(section);
  const QHeaderView* h = horizontalHeader();
  for (int i = 0; i < columns_.size(); ++i) {
    const GridColumn& c = columns_[i];
    bool visible = !isColumnHidden(i);
    // Qt gives a hidden column width 0, so the stored width is written instead and the column gets
    // it back when it is shown again.
    int width = visible ? columnWidth(i) : c.width;
    // The order is position, width, marker, visible, sort index, drop-down rows, drop-down width.
    // RestoreLayout reads the fields by these positions, so new ones belong at the end.
    QString value = QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                        .arg(h->visualIndex(i))
                        .arg(width)
                        .arg(int(c.marker))
                        .arg(visible ? 1 : 0)
                        .arg(c.sortIndex)
                        .arg(c.dropDownRows)
                        .arg(c.dropDownWidth);
    WritePrivateProfileStringW(sec.c_str(), W(objectName() + '.' + c.fieldName).c_str(), W(value).c_str(),
                               file.c_str());
  }
  WritePrivateProfileStringW(sec.c_str(), L"(Default)", W(QStringLiteral("%1,%2").arg(RowHeight()).arg(rowLines_)).c_str(),
                             file.c_str());
}

// Applies what can be read and leaves the rest of each column as it was. A column without an entry
// gives an empty text, in which no field parses, so a column added since the last save keeps its
// settings.
void DataGrid::RestoreLayout(const QString& iniFile, const QString& section) {
  const std::wstring file = W(iniFile), sec = W(section);
  QVector<std::pair<int, int>> moves;  // (position, logical)
  for (int i = 0; i < columns_.size(); ++i) {
    GridColumn& c = columns_[i];
    wchar_t buf[256];
    GetPrivateProfileStringW(sec.c_str(), W(objectName() + '.' + c.fieldName).c_str(), L"", buf, 256, file.c_str());
    QStringList parts = QString::fromWCharArray(buf).split(',');
    // Writes to out only for a field that is present and a whole number, so callers can chain
    // their range test behind it.
    auto num = [&](int k, int* out) {
      if (k >= parts.size()) return false;
      bool ok = false;
      int v = parts[k].trimmed().toInt(&ok);
      if (ok) *out = v;
      return ok;
    };
    int v;
    if (num(0, &v) && v >= 0) moves.append({v, i});
    if (num(1, &v) && v > 0) c.width = v;
    // The range test keeps a damaged entry from producing a marker outside the enumeration.
    if (num(2, &v) && v >= 0 && v <= 2) c.marker = SortMarker(v);
    if (num(3, &v)) c.visible = v != 0;
    if (num(4, &v)) c.sortIndex = v;
    if (num(5, &v)) c.dropDownRows = v;
    if (num(6, &v)) c.dropDownWidth = v;
  }
  // Moving from the lowest position up keeps the columns already placed where they are. With A, B,
  // C saved at 2, 0 and 1, B goes to 0, C to 1 and A to 2. Positions beyond the last column are
  // cut to it.
  std::sort(moves.begin(), moves.end());
  QHeaderView* h = horizontalHeader();
  for (const auto& m : moves) {
    int to = std::min<int>(m.first, columns_.size() - 1);
    h->moveSection(h->visualIndex(m.second), to);
  }
  ApplyColumns();
}

// Columns are set before the query, so that SetQuery does not make its own from the field names.
// Registering the grid with the form's navigator leaves Left and Up to the grid.
DataGrid* NewDataGrid(Form* form, const QString& name, Query* query, const QVector<GridColumn>& columns) {
  auto* g = new DataGrid(form);
  g->setObjectName(name);
  g->SetColumns(columns);
  g->SetQuery(query);
  form->Keys().AddGrid(g);
  return g;
}

// The list must be a child of the form and the box must lie somewhere inside it, as all positions
// are in the form's coordinates. The height given is an upper limit.
void ShowDropDown(QAbstractItemView* list, QWidget* box, int height) {
  QWidget* form = list->parentWidget();
  if (!form || !box) return;
  int width = box->width();
  if (auto* table = qobject_cast<QTableView*>(list)) {
    // A table is widened to show all its columns, with frame and scroll bar included, so that no
    // sideways scrolling is needed unless the form is too narrow.
    int columns = table->horizontalHeader()->length();
    if (table->verticalHeader()->isVisible()) columns += table->verticalHeader()->width();
    width = std::max(width, columns + 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width());
  }
  width = std::min(width, form->width());
  height = std::min(height, form->height());
  const QPoint below = box->mapTo(form, QPoint(0, box->height()));
  int x = std::clamp(below.x(), 0, std::max(0, form->width() - width));
  int y = below.y();
  // Opens upwards when there is no room below. In a form 400 high, a box at 350 with height 24 and
  // a list of 100 would end at 474, so the list goes to 250; the max keeps it from starting above
  // the form.
  if (y + height > form->height()) y = std::max(0, box->mapTo(form, QPoint(0, 0)).y() - height);
  list->setGeometry(x, y, width, height);
  list->raise();
  list->show();
}

}  // namespace vcl
