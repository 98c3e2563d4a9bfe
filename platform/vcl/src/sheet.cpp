#include "vcl/sheet.h"

#include <freexl.h>
#include <zip.h>

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <functional>
#include <future>
#include <stdexcept>
#include <vector>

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

// What a sheet may hold: Excel's own bounds, and at most kMaxCells cells counted up to
// each row's last value (a row is stored as wide as its last cell, never as wide as the
// widest row, so a lone far cell costs one wide row, not a wide sheet).
constexpr int kMaxCols = 16384, kMaxRows = 1048576;
constexpr qint64 kMaxCells = 10'000'000;

[[noreturn]] void TooManyCells() {
  Fail(QStringLiteral("the sheet is too large to read: more than %1 cells (counted up to the last value of each row)")
           .arg(kMaxCells));
}

// Counts cells a row takes on as it widens; refuses the sheet beyond the bound.
void AddCells(std::atomic<qint64>& cells, qint64 more) {
  if (cells.fetch_add(more) + more > kMaxCells) TooManyCells();
}

// Drops the empty rows after the last row holding a value and the empty cells after each
// row's last value.
void Trim(SheetRows& rows) {
  for (auto& r : rows) {
    int w = r.size();
    while (w > 0 && !r[w - 1].isValid()) --w;
    if (w < r.size()) r.resize(w);
  }
  while (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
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
    std::atomic<qint64> cells{0};
    SheetRows out(rows);
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK || v.type == FREEXL_CELL_NULL) continue;
        QVector<QVariant>& row = out[r];
        if (row.size() <= c) {
          AddCells(cells, c + 1 - row.size());
          row.resize(c + 1);
        }
        QVariant& cell = row[c];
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
    Trim(out);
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

  // A part read piece by piece, for a sheet too large to hold unpacked at once.
  class Stream {
   public:
    Stream(const Zip& zip, const QString& name) : name_(name) {
      f_ = zip_fopen(zip.z_, name.toUtf8().constData(), 0);
      if (!f_) Fail(QStringLiteral("cannot read part %1").arg(name));
    }
    ~Stream() { zip_fclose(f_); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // Appends up to `bytes` to `to`; false at the end of the part.
    bool ReadInto(QByteArray& to, qsizetype bytes) {
      const qsizetype at = to.size();
      to.resize(at + bytes);
      const zip_int64_t got = zip_fread(f_, to.data() + at, zip_uint64_t(bytes));
      if (got < 0) Fail(QStringLiteral("cannot read part %1").arg(name_));
      to.resize(at + qsizetype(got));
      return got > 0;
    }

   private:
    zip_file_t* f_;
    QString name_;
  };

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

// A forward scanner over the XML of the two large parts of a workbook, the worksheet
// and its shared strings. A sheet of 10,000 rows holds over 100,000 cells; a general
// reader that builds an attribute list and a string per element spends most of an
// import there, so these parts are read from their bytes in place. The scanner checks
// what makes the part readable (tags closed in order, quotes and entities ended) and
// drops namespace prefixes; it refuses a document type declaration, which a workbook
// never holds.
class XmlScan {
 public:
  enum Token { Start, End, Text, Done };

  XmlScan(const QByteArray& xml, const QString& part)
      : p_(xml.constData()), end_(xml.constData() + xml.size()), part_(part) {}

  // The next token. An empty element gives Start and then End.
  Token Next() {
    if (closeEmpty_) {
      closeEmpty_ = false;
      stack_.pop_back();
      return End;
    }
    while (p_ < end_) {
      if (*p_ != '<') {
        const char* t = p_;
        const void* lt = std::memchr(p_, '<', end_ - p_);
        p_ = lt ? static_cast<const char*>(lt) : end_;
        text_ = {t, p_};
        cdata_ = false;
        return Text;
      }
      const char next = p_ + 1 < end_ ? p_[1] : '\0';
      if (next != '?' && next != '!' && next != '/') {
        ++p_;
        name_ = ReadName();
        attrs_.clear();
        for (;;) {
          SkipSpace();
          if (p_ >= end_) Damaged("unterminated tag");
          if (*p_ == '>') {
            ++p_;
            break;
          }
          if (*p_ == '/') {
            if (p_ + 1 >= end_ || p_[1] != '>') Damaged("unterminated tag");
            p_ += 2;
            closeEmpty_ = true;
            break;
          }
          const Span an = ReadName();
          SkipSpace();
          if (p_ >= end_ || *p_ != '=') Damaged("attribute without value");
          ++p_;
          SkipSpace();
          if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) Damaged("unquoted attribute");
          const char q = *p_++;
          const char* v = p_;
          const void* close = std::memchr(p_, q, end_ - p_);
          if (!close) Damaged("unterminated attribute");
          p_ = static_cast<const char*>(close);
          attrs_.push_back({LocalName(an), {v, p_}});
          ++p_;
        }
        stack_.push_back(name_);
        name_ = LocalName(name_);
        return Start;
      }
      if (Ahead("<?")) {
        Skip("?>");
      } else if (Ahead("<!--")) {
        Skip("-->");
      } else if (Ahead("<![CDATA[")) {
        const char* t = p_ + 9;
        Skip("]]>");
        text_ = {t, p_ - 3};
        cdata_ = true;
        return Text;
      } else if (Ahead("<!")) {
        Damaged("declarations are not allowed");
      } else if (Ahead("</")) {
        p_ += 2;
        const Span name = ReadName();
        SkipSpace();
        if (p_ >= end_ || *p_ != '>') Damaged("unterminated end tag");
        ++p_;
        if (stack_.empty() || !Same(stack_.back(), name)) Damaged("mismatched end tag");
        stack_.pop_back();
        name_ = name;
        return End;
      } else {
        Damaged("markup that is no tag");
      }
    }
    if (!stack_.empty()) Damaged("the document ends inside an element");
    return Done;
  }

  // Local name of the element of the last Start or End.
  bool Is(const char* local) const { return Same(LocalName(name_), {local, local + std::strlen(local)}); }

  // Raw value of an attribute of the last Start; false when it has none.
  bool Attr(const char* local, QByteArrayView& out) const {
    const Span want{local, local + std::strlen(local)};
    for (const auto& a : attrs_)
      if (Same(a.name, want)) {
        out = QByteArrayView(a.value.b, a.value.e - a.value.b);
        return true;
      }
    return false;
  }

  // The text of the last Text token, entities resolved.
  void AppendText(QString& to) const {
    if (cdata_) {
      to += QString::fromUtf8(text_.b, text_.e - text_.b);
      return;
    }
    Decode(text_, to);
  }
  void AppendText(QByteArray& to) const {
    if (cdata_ || std::memchr(text_.b, '&', text_.e - text_.b) == nullptr) {
      to.append(text_.b, text_.e - text_.b);
      return;
    }
    QString s;
    Decode(text_, s);
    to += s.toUtf8();
  }

 private:
  struct Span {
    const char* b;
    const char* e;
  };
  struct Attribute {
    Span name, value;
  };

  static bool Same(Span a, Span b) { return a.e - a.b == b.e - b.b && std::memcmp(a.b, b.b, a.e - a.b) == 0; }
  static Span LocalName(Span n) {
    for (const char* c = n.b; c < n.e; ++c)
      if (*c == ':') return {c + 1, n.e};
    return n;
  }
  bool Ahead(const char* lit) const {
    const size_t n = std::strlen(lit);
    return size_t(end_ - p_) >= n && std::memcmp(p_, lit, n) == 0;
  }
  void Skip(const char* close) {
    const size_t n = std::strlen(close);
    for (; size_t(end_ - p_) >= n; ++p_)
      if (std::memcmp(p_, close, n) == 0) {
        p_ += n;
        return;
      }
    Damaged("unterminated markup");
  }
  void SkipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
  }
  Span ReadName() {
    const char* b = p_;
    while (p_ < end_ && *p_ != '>' && *p_ != '/' && *p_ != '=' && *p_ != ' ' && *p_ != '\t' && *p_ != '\r' &&
           *p_ != '\n' && *p_ != '<')
      ++p_;
    if (p_ == b) Damaged("a tag without a name");
    return {b, p_};
  }
  void Decode(Span s, QString& to) const {
    const char* run = s.b;
    for (const char* c = s.b; c < s.e;) {
      if (*c != '&') {
        ++c;
        continue;
      }
      to += QString::fromUtf8(run, c - run);
      const char* semi = static_cast<const char*>(std::memchr(c, ';', s.e - c));
      if (!semi) Damaged("unterminated entity");
      const QByteArrayView ent(c + 1, semi - c - 1);
      if (ent == "lt") to += QLatin1Char('<');
      else if (ent == "gt") to += QLatin1Char('>');
      else if (ent == "amp") to += QLatin1Char('&');
      else if (ent == "quot") to += QLatin1Char('"');
      else if (ent == "apos") to += QLatin1Char('\'');
      else if (ent.startsWith('#')) {
        bool ok = false;
        const uint code = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X') ? ent.sliced(2).toByteArray().toUInt(&ok, 16)
                                                                              : ent.sliced(1).toByteArray().toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF) Damaged("bad character reference");
        const char32_t ch = code;
        to += QString::fromUcs4(&ch, 1);
      } else {
        Damaged("unknown entity");
      }
      c = run = semi + 1;
    }
    to += QString::fromUtf8(run, s.e - run);
  }
  [[noreturn]] void Damaged(const char* what) const {
    Fail(QStringLiteral("damaged workbook part %1: %2").arg(part_, QLatin1String(what)));
  }

  const char* p_;
  const char* end_;
  QString part_;
  Span name_{nullptr, nullptr};
  Span text_{nullptr, nullptr};
  bool cdata_ = false;
  bool closeEmpty_ = false;
  std::vector<Attribute> attrs_;
  std::vector<Span> stack_;
};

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

// Where the elements `element` of the element `container` lie in a part: from the
// first "<element" to the "</container>", cut into up to `parts` runs that each begin
// with a "<element" (markup, as text holds no "<"), so that the runs can be read at
// once. Empty when the part does not lend itself to it (prefixed names, character data
// sections, comments among the elements, no such elements): it is then read in one go.
using Runs = std::vector<std::pair<qsizetype, qsizetype>>;
Runs ElementRuns(const QByteArray& xml, const QByteArray& container, const QByteArray& element, int parts) {
  const QByteArray open = "<" + element;
  const qsizetype inside = xml.indexOf("<" + container);
  const qsizetype first = inside < 0 ? -1 : xml.indexOf(open, inside);
  // The container's end is sought from the back: it closes the part, and a search from
  // the front would cross all of it (a part may hold but one such container; a second
  // one leaves a run unbalanced, which is refused as damage).
  const qsizetype last = first < 0 ? -1 : xml.lastIndexOf("</" + container + ">");
  if (last < first) return {};
  // A character data section anywhere, or a comment, processing instruction or
  // declaration among the elements, may hold anything: a cut could fall inside it. Their
  // openings are found by the one byte after the "<" ("!" or "?"), which is rare in a
  // part, so the search runs at the speed of memchr rather than that of a general
  // substring search over the whole part.
  auto markupAt = [&](char mark, qsizetype from, qsizetype to, auto&& refuses) {
    const char* const data = xml.constData();
    for (const char* p = data + from; p < data + to;) {
      const void* hit = std::memchr(p, mark, data + to - p);
      if (!hit) return false;
      const char* at = static_cast<const char*>(hit);
      if (at > data && at[-1] == '<' && refuses(at - 1 - data)) return true;
      p = at + 1;
    }
    return false;
  };
  const auto cdata = [&](qsizetype at) { return (at >= first && at < last) || QByteArrayView(xml).sliced(at).startsWith("<![CDATA["); };
  const auto any = [](qsizetype) { return true; };
  if (markupAt('!', 0, xml.size(), cdata) || markupAt('?', first, last, any)) return {};
  auto tagAt = [&](qsizetype i) {
    const qsizetype n = i + open.size();
    return n < xml.size() && (xml[n] == ' ' || xml[n] == '>' || xml[n] == '/' || xml[n] == '\t' || xml[n] == '\r' ||
                              xml[n] == '\n');
  };
  if (!tagAt(first)) return {};
  Runs runs;
  qsizetype begin = first;
  for (int k = 1; k < parts; ++k) {
    qsizetype cut = first + (last - first) * k / parts;
    if (cut <= begin) continue;
    for (cut = xml.indexOf(open, cut); cut >= 0 && cut < last && !tagAt(cut); cut = xml.indexOf(open, cut + 1)) {
    }
    if (cut < 0 || cut >= last) break;
    runs.push_back({begin, cut});
    begin = cut;
  }
  runs.push_back({begin, last});
  return runs;
}

// Reads a large part in runs on several threads: `read` gets each run as a document of
// its own, and once more what lies around the runs, so that a part damaged anywhere is
// refused as a whole. Gives the runs' results in order; one result for the whole part
// when it is small or not cut into runs.
template <class Result>
std::vector<Result> ReadInRuns(const QByteArray& xml, const QByteArray& container, const QByteArray& element,
                               const std::function<Result(const QByteArray&)>& read) {
  constexpr qsizetype kRunBytes = 256 * 1024;
  const int parts = int(std::clamp<qsizetype>(xml.size() / kRunBytes, 1, 4));
  const Runs runs = parts > 1 ? ElementRuns(xml, container, element, parts) : Runs{};
  std::vector<Result> out;
  if (runs.size() < 2) {
    out.push_back(read(xml));
    return out;
  }
  auto run = [&](size_t k) {
    return read(QByteArray::fromRawData(xml.constData() + runs[k].first, runs[k].second - runs[k].first));
  };
  std::vector<std::future<Result>> others;
  for (size_t k = 1; k < runs.size(); ++k) others.push_back(std::async(std::launch::async, run, k));
  std::exception_ptr failed;
  try {
    read(xml.left(runs.front().first) + xml.mid(runs.back().second));
    out.push_back(run(0));
  } catch (...) {
    failed = std::current_exception();
  }
  for (auto& f : others) {
    try {
      out.push_back(f.get());
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
  return out;
}

QStringList ParseSharedStrings(const QByteArray& xml) {
  XmlScan x(xml, QStringLiteral("sharedStrings.xml"));
  QStringList out;
  QString cur;
  int phonetic = 0;  // inside <rPh>: a reading aid, not part of the text
  bool inT = false;
  for (XmlScan::Token t; (t = x.Next()) != XmlScan::Done;) {
    if (t == XmlScan::Start) {
      if (x.Is("si")) cur.clear();
      else if (x.Is("rPh")) ++phonetic;
      else if (x.Is("t")) inT = !phonetic;
    } else if (t == XmlScan::End) {
      if (x.Is("si")) out << cur;
      else if (x.Is("rPh")) --phonetic;
      else if (x.Is("t")) inT = false;
    } else if (inT) {
      x.AppendText(cur);
    }
  }
  return out;
}

QStringList SharedStrings(const Zip& zip) {
  if (!zip.Has(QStringLiteral("xl/sharedStrings.xml"))) return {};
  const QByteArray xml = zip.Read(QStringLiteral("xl/sharedStrings.xml"));
  // The strings are numbered by their order: the runs' lists one after the other.
  QStringList out;
  for (QStringList& run : ReadInRuns<QStringList>(xml, "sst", "si", ParseSharedStrings)) out += std::move(run);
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

QDateTime FromSerial(double serial) {
  static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  qint64 ms = std::llround(serial * 86400000.0);
  return epoch.addMSecs(ms);
}

int ColumnOf(QByteArrayView ref) {
  int col = 0, i = 0;
  for (; i < ref.size(); ++i) {
    const char upper = ref[i] >= 'a' && ref[i] <= 'z' ? char(ref[i] - 'a' + 'A') : ref[i];
    if (upper < 'A' || upper > 'Z') break;
    col = col * 26 + (upper - 'A' + 1);
    if (col > 1 << 20) return 1 << 20;  // refused below as too many columns
  }
  return i == 0 ? -1 : col - 1;
}

int IntOf(QByteArrayView v, bool* ok) {
  int n = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  *ok = r.ec == std::errc() && r.ptr == v.data() + v.size();
  return n;
}

// The rows of a run of sheet XML as they stand in it. A row's index is absolute when its
// <row> names it (r="n"); a row that does not is the one after the row before it, which
// for the first rows of a run that does not start the sheet is known only once the runs
// before it are read (`base` counts them from the run's start: index = the row before
// the run + base).
struct ParsedRow {
  int index;  // absolute (>= 0), or -1: relative to the row before the run
  int base;   // with index -1: 1 for the run's first row, 2 for the next, ...
  QVector<QVariant> cells;
};
struct ParsedRun {
  std::vector<ParsedRow> rows;
  struct SharedCell {
    int row, col, index;  // row: position in `rows`
  };
  std::vector<SharedCell> shared;
};

ParsedRun ParseRows(const QByteArray& xml, const QString& part, const QVector<bool>& dateStyles,
                    std::atomic<qint64>& cells) {
  XmlScan x(xml, part);
  ParsedRun out;
  int known = -1, sinceKnown = 0, nextCol = 0;
  QVector<QVariant>* row = nullptr;
  // The cell being read: its column, type and style, and the text of its <v> or <t>.
  // Cell types ("t"): shared string, inline or formula text, error, boolean, number.
  enum class Type { Shared, Text, Bool, Number };
  int col = -1, style = 0;
  Type type = Type::Number;
  QByteArray raw;
  bool inValue = false, haveValue = false;
  for (XmlScan::Token t; (t = x.Next()) != XmlScan::Done;) {
    if (t == XmlScan::Text) {
      if (inValue) x.AppendText(raw);
      continue;
    }
    if (t == XmlScan::Start) {
      QByteArrayView a;
      if (x.Is("row")) {
        bool ok = false;
        const int r = x.Attr("r", a) ? IntOf(a, &ok) : 0;
        if (ok && r > 0) {
          known = r - 1;
          sinceKnown = 0;
        } else {
          ++sinceKnown;
        }
        if ((known >= 0 ? known + sinceKnown : sinceKnown) >= kMaxRows)
          Fail(QStringLiteral("too many rows in %1").arg(part));
        out.rows.push_back({known >= 0 ? known + sinceKnown : -1, sinceKnown, {}});
        row = &out.rows.back().cells;
        // Room for as many cells as the row before held (neighbouring rows are alike), but not
        // after the first: a title row may reach far beyond the data rows below it.
        if (out.rows.size() > 2) row->reserve(out.rows[out.rows.size() - 2].cells.size());
        nextCol = 0;
      } else if (x.Is("c") && row) {
        col = x.Attr("r", a) ? ColumnOf(a) : -1;
        if (col < 0) col = nextCol;
        if (col >= kMaxCols) Fail(QStringLiteral("too many columns in %1").arg(part));
        nextCol = col + 1;
        type = Type::Number;
        if (x.Attr("t", a)) {
          if (a == "s") type = Type::Shared;
          else if (a == "str" || a == "inlineStr" || a == "e") type = Type::Text;
          else if (a == "b") type = Type::Bool;
        }
        bool ok = false;
        style = x.Attr("s", a) ? IntOf(a, &ok) : 0;
        raw.truncate(0);  // keeps its buffer for the next cell
        haveValue = false;
      } else if (col >= 0 && (x.Is("v") || x.Is("t"))) {
        inValue = haveValue = true;
      }
      continue;
    }
    // End
    if (x.Is("v") || x.Is("t")) {
      inValue = false;
      continue;
    }
    if (!x.Is("c") || col < 0) continue;
    const int c = col;
    col = -1;
    if (!haveValue) continue;
    QVariant v;
    if (type == Type::Shared) {
      bool ok = false;
      const int i = IntOf(raw, &ok);
      // The string is put in once the shared strings are read.
      if (ok && i >= 0) out.shared.push_back({int(out.rows.size()) - 1, c, i});
    } else if (type == Type::Text) {
      v = QString::fromUtf8(raw);
    } else if (type == Type::Bool) {
      v = QByteArrayView(raw).trimmed() == "1";
    } else {
      double d = 0;
      const QByteArrayView num = QByteArrayView(raw).trimmed();
      const auto r = std::from_chars(num.data(), num.data() + num.size(), d);
      const bool ok = !num.isEmpty() && r.ec == std::errc() && r.ptr == num.data() + num.size();
      if (!ok) v = QString::fromUtf8(raw);
      else if (style >= 0 && style < dateStyles.size() && dateStyles[style]) v = FromSerial(d);
      else v = Number(d);
    }
    if (!v.isValid()) continue;  // a shared string: placed, and counted, once the strings are read
    if (row->size() <= c) {
      AddCells(cells, c + 1 - row->size());
      row->resize(c + 1);
    }
    (*row)[c] = std::move(v);
  }
  return out;
}

// Whether `at` starts a "<row" tag (and not a "<rowx" one).
bool RowTagAt(const QByteArray& xml, qsizetype at) {
  const qsizetype n = at + 4;
  return n < xml.size() && (xml[n] == ' ' || xml[n] == '>' || xml[n] == '/' || xml[n] == '\t' || xml[n] == '\r' ||
                            xml[n] == '\n');
}

// Reads a large sheet part straight from the archive in blocks of whole rows, each block
// parsed on a thread of its own while the next is unpacked, so that the unpacked part is
// never held whole (a sheet of a million rows unpacks to some 200 MB). What lies around
// the rows is read as a document of its own, so a part damaged anywhere is refused.
// Nothing when the part does not lend itself to it (markup other than tags among the
// rows, no rows): it is then read in one go.
std::optional<std::vector<ParsedRun>> StreamRows(const Zip& zip, const QString& part,
                                                 const std::function<ParsedRun(const QByteArray&)>& read) {
  constexpr qsizetype kBlock = 8 * 1024 * 1024;
  constexpr size_t kInFlight = 3;
  Zip::Stream in(zip, part);
  QByteArray buf, head;
  bool more = true, started = false;
  std::vector<ParsedRun> out;
  std::deque<std::future<ParsedRun>> pending;
  auto finish = [&](size_t keep) {
    while (pending.size() > keep) {
      out.push_back(pending.front().get());
      pending.pop_front();
    }
  };
  // Leaves the threads' work done, also when the part turns out unfit or damaged.
  struct Drain {
    std::deque<std::future<ParsedRun>>& p;
    ~Drain() {
      for (auto& f : p)
        if (f.valid()) f.wait();
    }
  } drain{pending};
  while (more) {
    more = in.ReadInto(buf, kBlock);
    if (!started) {
      const qsizetype data = buf.indexOf("<sheetData");
      qsizetype first = data < 0 ? -1 : buf.indexOf("<row", data);
      while (first >= 0 && !RowTagAt(buf, first)) first = buf.indexOf("<row", first + 1);
      if (first < 0) {
        if (more && buf.size() < 4 * kBlock) continue;
        return std::nullopt;
      }
      head = buf.left(first);
      if (head.contains("<!")) return std::nullopt;
      buf.remove(0, first);
      started = true;
    }
    qsizetype cut;
    if (more) {
      cut = buf.lastIndexOf("<row");
      while (cut > 0 && !RowTagAt(buf, cut)) cut = buf.lastIndexOf("<row", cut - 1);
      if (cut <= 0) continue;  // one row longer than a block: read on
    } else {
      cut = buf.lastIndexOf("</sheetData>");
      if (cut < 0) return std::nullopt;
    }
    QByteArray run = buf.left(cut);
    if (run.contains("<!") || run.contains("<?")) return std::nullopt;
    buf.remove(0, cut);
    pending.push_back(std::async(std::launch::async, [&read, run = std::move(run)] { return read(run); }));
    finish(kInFlight - 1);
  }
  finish(0);
  read(head + buf);  // the document around the rows
  return out;
}

SheetRows OoxmlRead(const QString& path, const Zip& zip, const QString& part) {
  // The shared strings are read on a thread of their own while this one unpacks and
  // reads the sheet: both parts are large, and independent until the cells get their
  // strings. The thread opens the workbook again, as one libzip archive is not for two
  // threads.
  std::future<QStringList> shared = std::async(std::launch::async, [path] { return SharedStrings(Zip(path)); });
  const QVector<bool> dateStyles = DateStyles(zip);
  std::atomic<qint64> cells{0};
  const std::function<ParsedRun(const QByteArray&)> parse = [&](const QByteArray& run) {
    return ParseRows(run, part, dateStyles, cells);
  };
  std::vector<ParsedRun> parsed;
  if (std::optional<std::vector<ParsedRun>> streamed = StreamRows(zip, part, parse)) {
    parsed = std::move(*streamed);
  } else {
    cells = 0;
    // Read whole, in runs of rows on several threads.
    const QByteArray xml = zip.Read(part);
    parsed = ReadInRuns<ParsedRun>(xml, "sheetData", "row", parse);
  }
  // The runs' rows in place, by index: first where each one goes, so that the rows are
  // made once at their final number (growing them row by row would copy them all again).
  std::vector<std::vector<int>> at(parsed.size());  // index of each parsed row
  int before = -1;                                  // index of the last row placed
  int count = 0;
  for (size_t k = 0; k < parsed.size(); ++k) {
    at[k].reserve(parsed[k].rows.size());
    for (const ParsedRow& r : parsed[k].rows) {
      const int index = r.index >= 0 ? r.index : before + r.base;
      if (index >= kMaxRows) Fail(QStringLiteral("too many rows in %1").arg(part));
      at[k].push_back(index);
      before = index;
      count = std::max(count, index + 1);
    }
  }
  SheetRows rows(count);
  for (size_t k = 0; k < parsed.size(); ++k) {
    for (size_t i = 0; i < parsed[k].rows.size(); ++i) {
      ParsedRow& r = parsed[k].rows[i];
      const int index = at[k][i];
      QVector<QVariant>& dest = rows[index];
      if (dest.isEmpty()) {
        dest = std::move(r.cells);
      } else {
        // A row given twice: its later cells win.
        if (dest.size() < r.cells.size()) {
          AddCells(cells, r.cells.size() - dest.size());
          dest.resize(r.cells.size());
        }
        for (int c = 0; c < r.cells.size(); ++c)
          if (r.cells[c].isValid()) dest[c] = std::move(r.cells[c]);
      }
    }
    std::vector<ParsedRow>().swap(parsed[k].rows);  // moved out: the run's records go now
  }
  const QStringList strings = shared.get();
  for (size_t k = 0; k < parsed.size(); ++k)
    for (const ParsedRun::SharedCell& sc : parsed[k].shared) {
      if (sc.index >= strings.size()) continue;
      QVector<QVariant>& dest = rows[at[k][sc.row]];
      if (dest.size() <= sc.col) {
        AddCells(cells, sc.col + 1 - dest.size());
        dest.resize(sc.col + 1);
      }
      dest[sc.col] = strings[sc.index];
    }
  Trim(rows);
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
      return OoxmlRead(path, zip, s.part);
    }
  Fail(QStringLiteral("the workbook has no sheet %1").arg(sheetName));
}

}  // namespace vcl
