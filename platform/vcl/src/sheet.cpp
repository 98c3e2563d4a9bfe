#include "vcl/sheet.h"

#include <freexl.h>
#include <zip.h>

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <stdexcept>

namespace vcl {

namespace {

[[noreturn]] void Fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

enum class Kind { Biff, Ooxml };

Kind Detect(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) Fail(QStringLiteral("cannot open %1: %2").arg(path, f.errorString()));
  QByteArray head = f.read(8);
  if (head.startsWith("PK\x03\x04")) return Kind::Ooxml;
  if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return Kind::Biff;
  Fail(QStringLiteral("%1 is not an Excel workbook").arg(path));
}

QVariant Number(double d) {
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return QVariant(qlonglong(d));
  return QVariant(d);
}

void Pad(SheetRows& rows) {
  while (!rows.isEmpty()) {
    bool any = false;
    for (const QVariant& v : rows.last()) any = any || v.isValid();
    if (any) break;
    rows.removeLast();
  }
  int width = 0;
  for (const auto& r : rows) {
    int w = r.size();
    while (w > 0 && !r[w - 1].isValid()) --w;
    width = std::max(width, w);
  }
  for (auto& r : rows) r.resize(width);
}

// ---------------------------------------------------------------- BIFF

struct Xls {
  const void* h = nullptr;
  explicit Xls(const QString& path) {
    QByteArray p = QFile::encodeName(path);
    int rc = freexl_open(p.constData(), &h);
    if (rc != FREEXL_OK) {
      if (h) freexl_close(h);
      h = nullptr;
      Fail(QStringLiteral("cannot read the workbook %1 (error %2)").arg(path).arg(rc));
    }
  }
  ~Xls() {
    if (h) freexl_close(h);
  }
  QStringList Names() {
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) Fail(QStringLiteral("damaged workbook"));
    QStringList out;
    for (unsigned int i = 0; i < count; ++i) {
      const char* name = nullptr;
      if (freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name) != FREEXL_OK) Fail(QStringLiteral("damaged workbook"));
      out << QString::fromUtf8(name ? name : "");
    }
    return out;
  }
  SheetRows Read(int index) {
    if (freexl_select_active_worksheet(h, static_cast<unsigned short>(index)) != FREEXL_OK)
      Fail(QStringLiteral("damaged workbook"));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) Fail(QStringLiteral("damaged workbook"));
    SheetRows out(rows, QVector<QVariant>(cols));
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
        QVariant& cell = out[r][c];
        switch (v.type) {
          case FREEXL_CELL_INT: cell = QVariant(qlonglong(v.value.int_value)); break;
          case FREEXL_CELL_DOUBLE: cell = Number(v.value.double_value); break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT: cell = QString::fromUtf8(v.value.text_value); break;
          case FREEXL_CELL_DATE:
            cell = QDate::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd")).startOfDay();
            break;
          case FREEXL_CELL_DATETIME:
            cell = QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            break;
          case FREEXL_CELL_TIME: cell = QString::fromLatin1(v.value.text_value); break;
          default: break;
        }
      }
    }
    Pad(out);
    return out;
  }
};

// ---------------------------------------------------------------- OOXML

class Zip {
 public:
  explicit Zip(const QString& path) {
    int err = 0;
    QByteArray p = QFile::encodeName(path);
    z_ = zip_open(p.constData(), ZIP_RDONLY, &err);
    if (!z_) Fail(QStringLiteral("cannot read the workbook %1 (zip error %2)").arg(path).arg(err));
  }
  ~Zip() {
    if (z_) zip_discard(z_);
  }
  bool Has(const QString& name) const { return zip_name_locate(z_, name.toUtf8().constData(), 0) >= 0; }
  QByteArray Read(const QString& name) const {
    QByteArray n = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z_, n.constData(), 0, &st) != 0) Fail(QStringLiteral("the workbook has no part %1").arg(name));
    constexpr zip_uint64_t kLimit = 512u * 1024 * 1024;
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > kLimit) Fail(QStringLiteral("part %1 is too large").arg(name));
    zip_file_t* f = zip_fopen(z_, n.constData(), 0);
    if (!f) Fail(QStringLiteral("cannot read part %1").arg(name));
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    zip_int64_t got = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    if (got < 0 || zip_uint64_t(got) != st.size) Fail(QStringLiteral("cannot read part %1").arg(name));
    return out;
  }

 private:
  zip_t* z_ = nullptr;
};

struct SheetRef {
  QString name, part;
};

QString Attr(const QXmlStreamReader& x, QLatin1String local) {
  for (const auto& a : x.attributes())
    if (a.name() == local) return a.value().toString();
  return QString();
}

void CheckXml(const QXmlStreamReader& x, const QString& part) {
  if (x.hasError()) Fail(QStringLiteral("damaged workbook part %1: %2").arg(part, x.errorString()));
}

QVector<SheetRef> OoxmlSheets(const Zip& zip) {
  QHash<QString, QString> rels;
  {
    QXmlStreamReader x(zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!x.atEnd()) {
      x.readNext();
      if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
        QString target = Attr(x, QLatin1String("Target"));
        target = target.startsWith('/') ? target.mid(1) : QStringLiteral("xl/") + target;
        rels.insert(Attr(x, QLatin1String("Id")), target);
      }
    }
    CheckXml(x, QStringLiteral("workbook.xml.rels"));
  }
  QVector<SheetRef> out;
  QXmlStreamReader x(zip.Read(QStringLiteral("xl/workbook.xml")));
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == QLatin1String("sheet")) {
      QString id = Attr(x, QLatin1String("id"));
      out.append({Attr(x, QLatin1String("name")), rels.value(id)});
    }
  }
  CheckXml(x, QStringLiteral("workbook.xml"));
  return out;
}

QStringList SharedStrings(const Zip& zip) {
  QStringList out;
  if (!zip.Has(QStringLiteral("xl/sharedStrings.xml"))) return out;
  QXmlStreamReader x(zip.Read(QStringLiteral("xl/sharedStrings.xml")));
  QString cur;
  int phonetic = 0;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      if (x.name() == QLatin1String("si")) cur.clear();
      else if (x.name() == QLatin1String("rPh")) ++phonetic;
      else if (x.name() == QLatin1String("t") && !phonetic) cur += x.readElementText();
    } else if (x.isEndElement()) {
      if (x.name() == QLatin1String("si")) out << cur;
      else if (x.name() == QLatin1String("rPh")) --phonetic;
    }
  }
  CheckXml(x, QStringLiteral("sharedStrings.xml"));
  return out;
}

bool IsDateFormatCode(QString code) {
  QString plain;
  bool quoted = false;
  int bracket = 0;
  for (QChar c : code) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && c == '[') ++bracket;
    else if (!quoted && c == ']') bracket = std::max(0, bracket - 1);
    else if (!quoted && !bracket) plain += c.toLower();
  }
  return plain.contains('y') || plain.contains('d');
}

// Styles whose number format shows a date.
QVector<bool> DateStyles(const Zip& zip) {
  QVector<bool> out;
  if (!zip.Has(QStringLiteral("xl/styles.xml"))) return out;
  QXmlStreamReader x(zip.Read(QStringLiteral("xl/styles.xml")));
  QSet<int> customDates;
  bool inXfs = false;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      if (x.name() == QLatin1String("numFmt")) {
        if (IsDateFormatCode(Attr(x, QLatin1String("formatCode")))) customDates.insert(Attr(x, QLatin1String("numFmtId")).toInt());
      } else if (x.name() == QLatin1String("cellXfs")) {
        inXfs = true;
      } else if (inXfs && x.name() == QLatin1String("xf")) {
        int id = Attr(x, QLatin1String("numFmtId")).toInt();
        out << ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || customDates.contains(id));
      }
    } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
      inXfs = false;
    }
  }
  CheckXml(x, QStringLiteral("styles.xml"));
  return out;
}

int ColumnOf(const QString& ref) {
  int col = 0, i = 0;
  for (; i < ref.size() && ref[i].isLetter(); ++i) col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
  return i == 0 ? -1 : col - 1;
}

QDateTime FromSerial(double serial) {
  static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  qint64 ms = std::llround(serial * 86400000.0);
  return epoch.addMSecs(ms);
}

SheetRows OoxmlRead(const Zip& zip, const QString& part) {
  const QStringList strings = SharedStrings(zip);
  const QVector<bool> dateStyles = DateStyles(zip);
  QXmlStreamReader x(zip.Read(part));
  SheetRows rows;
  int rowIndex = -1, nextCol = 0;
  constexpr int kMaxCols = 16384, kMaxRows = 1048576;
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    if (x.name() == QLatin1String("row")) {
      bool ok = false;
      int r = Attr(x, QLatin1String("r")).toInt(&ok);
      rowIndex = ok && r > 0 ? r - 1 : rowIndex + 1;
      if (rowIndex >= kMaxRows) Fail(QStringLiteral("too many rows in %1").arg(part));
      nextCol = 0;
      continue;
    }
    if (x.name() != QLatin1String("c") || rowIndex < 0) continue;
    int col = ColumnOf(Attr(x, QLatin1String("r")));
    if (col < 0) col = nextCol;
    if (col >= kMaxCols) Fail(QStringLiteral("too many columns in %1").arg(part));
    nextCol = col + 1;
    const QString type = Attr(x, QLatin1String("t"));
    const int style = Attr(x, QLatin1String("s")).toInt();
    QString raw;
    bool haveValue = false;
    while (!x.atEnd()) {
      x.readNext();
      if (x.isEndElement() && x.name() == QLatin1String("c")) break;
      if (x.isStartElement() && (x.name() == QLatin1String("v") || x.name() == QLatin1String("t"))) {
        raw += x.readElementText();
        haveValue = true;
      }
    }
    if (!haveValue) continue;
    QVariant v;
    if (type == QLatin1String("s")) {
      bool ok = false;
      int i = raw.toInt(&ok);
      if (ok && i >= 0 && i < strings.size()) v = strings[i];
    } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr") || type == QLatin1String("e")) {
      v = raw;
    } else if (type == QLatin1String("b")) {
      v = raw.trimmed() == QLatin1String("1");
    } else {
      bool ok = false;
      double d = raw.toDouble(&ok);
      if (!ok) v = raw;
      else if (style >= 0 && style < dateStyles.size() && dateStyles[style]) v = FromSerial(d);
      else v = Number(d);
    }
    if (rows.size() <= rowIndex) rows.resize(rowIndex + 1);
    auto& row = rows[rowIndex];
    if (row.size() <= col) row.resize(col + 1);
    row[col] = v;
  }
  CheckXml(x, part);
  Pad(rows);
  return rows;
}

}  // namespace

QStringList SheetNames(const QString& path) {
  if (Detect(path) == Kind::Biff) return Xls(path).Names();
  QStringList out;
  Zip zip(path);
  for (const auto& s : OoxmlSheets(zip)) out << s.name;
  return out;
}

SheetRows ReadSheet(const QString& path, const QString& sheetName) {
  if (Detect(path) == Kind::Biff) {
    Xls x(path);
    int i = x.Names().indexOf(sheetName);
    if (i < 0) Fail(QStringLiteral("the workbook has no sheet %1").arg(sheetName));
    return x.Read(i);
  }
  Zip zip(path);
  for (const auto& s : OoxmlSheets(zip))
    if (s.name == sheetName) {
      if (s.part.isEmpty()) break;
      return OoxmlRead(zip, s.part);
    }
  Fail(QStringLiteral("the workbook has no sheet %1").arg(sheetName));
}

}  // namespace vcl
