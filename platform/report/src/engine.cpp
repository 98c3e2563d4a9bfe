/*
 * Turns a report template into finished pages: bands are built into items, measured, and placed
 * one below another until the page is full. Run walks the template pages; RunPage opens a page,
 * sends plain bands to PrintBand and data blocks to RunData, and closes it. PrintBand shares y_,
 * limit_ and pageNo_ with StartPage and EndPage, so a page can break in the middle of a data
 * block. Expressions call back into Field, Variable and Aggregate, which read the cursors and row
 * ranges RunData keeps; those must be set before a band is built.
 */
#include "engine.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTime>
#include <algorithm>

namespace report {

namespace {
// cursor_ and ranges_ hold only keys made here, so " Orders" and "orders" are one dataset.
QString Key(const QString& s) { return s.trimmed().toLower(); }
}  // namespace

// Keeps the first of equal messages, in order of appearance, so an expression that fails on every
// row warns once.
void Engine::Warn(const QString& w) {
  if (!warned_.contains(w)) {
    warned_.insert(w);
    warnings_.append(w);
  }
}

void Engine::Run() {
  try {
    for (const Page& p : r_.tpl_.pages) RunPage(p);
  } catch (const TooManyPages&) {
    Warn(QStringLiteral("the report stops after %1 pages").arg(kMaxPages));
    // StartPage throws before it appends a page, and BreakPage has closed the previous one by
    // then, so there may be nothing left to end.
    if (pageOpen_) EndPage();
  }
}

PreparedItem ItemOf(const ReportObject& o, const Page& page) {
  PreparedItem it;
  switch (o.kind) {
    case ReportObject::Kind::Memo:
      it.kind = PreparedItem::Kind::Text;
      it.rect = o.rect;
      it.text = o.text;
      it.font = o.font;
      if (it.font.family.isEmpty()) it.font.family = page.font.family;
      // 9 applies only when neither the memo nor the page sets a size.
      if (it.font.size <= 0) it.font.size = page.font.size > 0 ? page.font.size : 9;
      it.halign = o.halign;
      it.valign = o.valign;
      it.wrap = o.wrap;
      it.frame = o.frame;
      it.fill = o.fill;
      break;
    case ReportObject::Kind::Line:
      it.kind = PreparedItem::Kind::Line;
      it.line = o.line;
      it.penStyle = o.penStyle;
      it.penWidth = o.penWidth;
      it.color = o.color;
      break;
    case ReportObject::Kind::Rect:
      it.kind = PreparedItem::Kind::Rect;
      it.rect = o.rect;
      it.fill = o.fill;
      it.penWidth = o.penWidth;
      it.color = o.color;
      break;
    case ReportObject::Kind::Picture:
      it.kind = PreparedItem::Kind::Picture;
      it.rect = o.rect;
      it.keepAspect = o.keepAspect;
      break;
  }
  return it;
}

void Engine::RunPage(const Page& page) {
  page_ = &page;
  repeatHeader_ = nullptr;
  StartPage();
  for (const Section& s : page.body) {
    if (s.kind == Section::Kind::Data) RunData(s.data);
    else PrintBand(s.band);
  }
  EndPage();
}

void Engine::StartPage() {
  if (out_.size() >= kMaxPages) throw TooManyPages{};
  PreparedPage p;
  p.size = page_->paper;
  out_.append(p);
  // Raised before the header is built, so that the header already sees the new page's number.
  ++pageNo_;
  pageOpen_ = true;
  y_ = page_->margins.top();
  bodyOnPage_ = false;
  pageLine_ = 0;
  double footer = page_->pageFooter ? page_->pageFooter->height : 0;
  // The footer's height is reserved whether or not its condition lets it print. With paper 297
  // high, a bottom margin of 10 and a footer of 15, bands may reach down to 272. An auto-height
  // page gets a limit out of reach and is cut to its content in EndPage.
  limit_ = page_->autoHeight ? 1e9 : page_->paper.height() - page_->margins.bottom() - footer;
  if (page_->pageHeader && Visible(page_->pageHeader->visible)) {
    double h = 0;
    auto items = Build(*page_->pageHeader, &h);
    Place(items, y_);
    y_ += h;
  }
  // Set only while a data block is running: a page opened between its rows starts with the block's
  // header again.
  if (repeatHeader_ && Visible(repeatHeader_->visible)) {
    double h = 0;
    auto items = Build(*repeatHeader_, &h);
    Place(items, y_);
    y_ += h;
  }
}

void Engine::EndPage() {
  if (!pageOpen_) return;
  pageOpen_ = false;
  double h = 0;
  std::vector<PreparedItem> items;
  if (page_->pageFooter && Visible(page_->pageFooter->visible)) items = Build(*page_->pageFooter, &h);
  if (page_->autoHeight) {
    // The footer follows the last band directly, and the paper ends one bottom margin below it.
    out_.last().size.setHeight(y_ + h + page_->margins.bottom());
    Place(items, y_);
  } else {
    Place(items, page_->paper.height() - page_->margins.bottom() - h);
  }
}

void Engine::BreakPage() {
  EndPage();
  StartPage();
}

// Shifts items from band to page coordinates and moves them into the current page. The vector is
// spent afterwards; printing the band again takes a new Build.
void Engine::Place(std::vector<PreparedItem>& items, double y) {
  const double x = page_->margins.left();
  for (PreparedItem& it : items) {
    it.rect.translate(x, y);
    it.line.translate(x, y);
    out_.last().items.append(std::move(it));
  }
}

void Engine::PrintBand(const Band& b, bool isRow) {
  if (!Visible(b.visible)) return;
  if (isRow) ++pageLine_;
  double h = 0;
  auto items = Build(b, &h);
  // The small tolerance keeps rounding from pushing out a band that fits exactly. A band too tall
  // for any page is printed on an empty one as it is; without the bodyOnPage_ test it would leave
  // a blank page before it.
  if (y_ + h > limit_ + 1e-6 && bodyOnPage_) {
    BreakPage();
    // StartPage has set pageLine_ back to 0, and this row is the first on the new page.
    if (isRow) ++pageLine_;
    items = Build(b, &h);  // page numbers may have changed
  }
  Place(items, y_);
  y_ += h;
  bodyOnPage_ = true;
  if (b.newPageAfter && !page_->autoHeight) BreakPage();
}

void Engine::RunData(const DataBlock& d) {
  const DataSet* ds = r_.FindDataSet(d.dataset);
  const int count = ds ? ds->RecordCount() : 0;
  const bool fill = d.rowsPerPage > 0 && d.fillEmpty;
  if (count == 0 && !fill) return;
  const QString key = Key(d.dataset);
  // Without records the range runs from 0 to -1, so aggregates in the block's header and footer
  // visit no row.
  ranges_.push_back({key, 0, count - 1});
  cursor_[key] = 0;
  line_ = 0;
  if (d.header) {
    PrintBand(*d.header);
    // Set only after the header has printed; otherwise a page break caused by the header itself
    // would print it twice.
    if (d.header->repeat) repeatHeader_ = &*d.header;
  }

  // Group keys of every row, outermost level first.
  const int levels = d.groups.size();
  std::vector<QStringList> keys(count);
  for (int row = 0; row < count; ++row) {
    cursor_[key] = row;
    for (const Group& g : d.groups) keys[row].append(ValueToText(EvalExpr(g.condition)));
  }
  // Outermost group level at which two rows differ, or levels if they agree. With keys A/x, A/y,
  // B/y the first two rows give 1 and the last two give 0.
  auto firstChange = [&](int a, int b) {
    for (int k = 0; k < levels; ++k)
      if (keys[a][k] != keys[b][k]) return k;
    return levels;
  };
  // Last row of the group that starts at start: it ends where this level or one further out
  // changes. For the keys above, level 0 from row 0 ends at row 1, and level 1 ends at row 0.
  auto groupEnd = [&](int start, int level) {
    int j = start + 1;
    while (j < count && firstChange(start, j) > level) ++j;
    return j - 1;
  };

  int rowsOnPage = 0;
  for (int row = 0; row < count; ++row) {
    const int opened = row == 0 ? 0 : firstChange(row - 1, row);
    for (int k = opened; k < levels; ++k) {
      // Pushed before the header prints, so that a sum in a group header already covers the whole
      // group.
      ranges_.push_back({key, row, groupEnd(row, k)});
      cursor_[key] = row;
      if (d.groups[k].header) PrintBand(*d.groups[k].header);
    }
    if (d.rowsPerPage > 0 && rowsOnPage >= d.rowsPerPage) {
      BreakPage();
      rowsOnPage = 0;
    }
    cursor_[key] = row;
    line_ = row + 1;
    const int before = pageNo_;
    PrintBand(d.row, true);
    rowsOnPage = pageNo_ != before ? 1 : rowsOnPage + 1;
    const int closed = row == count - 1 ? 0 : firstChange(row, row + 1);
    // Footers close from the innermost level outwards, the reverse of the headers. Each prints
    // while its range is still on the stack and the cursor is on the group's last row, then the
    // range is dropped.
    for (int k = levels - 1; k >= closed; --k) {
      cursor_[key] = row;
      if (d.groups[k].footer) PrintBand(*d.groups[k].footer);
      ranges_.pop_back();
    }
  }
  if (fill && (rowsOnPage < d.rowsPerPage)) {
    blankDataset_ = key;
    line_ = 0;
    // Filler rows fill the page they are on; they never start a page of their own.
    while (rowsOnPage < d.rowsPerPage && (page_->autoHeight || y_ + d.row.height <= limit_ + 1e-6)) {
      // Printed without isRow, so fillers do not raise pageLine_.
      PrintBand(d.row);
      ++rowsOnPage;
    }
    blankDataset_.clear();
  }
  // The footer reads fields from the last record, and it prints before repeatHeader_ is cleared,
  // so a page it opens still gets the header.
  cursor_[key] = std::max(count - 1, 0);
  line_ = 0;
  if (d.footer) PrintBand(*d.footer);
  repeatHeader_ = nullptr;
  ranges_.pop_back();
  cursor_[key] = 0;
}

// Builds the visible objects of a band in band coordinates and returns in height what the band
// needs after its memos have stretched. Nothing is placed, so PrintBand can measure first and
// build again after a break.
std::vector<PreparedItem> Engine::Build(const Band& b, double* height) {
  std::vector<PreparedItem> items;
  std::vector<bool> touchesBottom;
  double h = b.height;
  for (const ReportObject& o : b.objects) {
    if (!Visible(o.visible)) continue;
    PreparedItem it = ItemOf(o, *page_);
    bool bottom = o.rect.bottom() >= b.height - 0.01;
    switch (o.kind) {
      case ReportObject::Kind::Memo:
        it.text = EvalText(o.text, o.format, o.hideZero);
        if (o.stretch && !it.text.isEmpty()) {
          double need = TextHeight(it.text, it.font, std::max(0.0, o.rect.width() - 2 * kPadX), o.wrap) + 2 * kPadY;
          if (need > it.rect.height()) it.rect.setHeight(need);
          h = std::max(h, it.rect.bottom());
        }
        break;
      case ReportObject::Kind::Line:
        // Of the lines, only vertical ones are lengthened with the band; a horizontal rule keeps
        // its place.
        bottom = o.line.x1() == o.line.x2() && std::max(o.line.y1(), o.line.y2()) >= b.height - 0.01;
        break;
      case ReportObject::Kind::Rect:
        break;
      case ReportObject::Kind::Picture:
        it.image = LoadPicture(o);
        // Skips both push_backs, which keeps items and touchesBottom in step.
        if (it.image.isNull()) continue;
        break;
    }
    items.push_back(std::move(it));
    touchesBottom.push_back(bottom);
  }
  // Objects that reach the bottom of a band that grew follow it down, so that the frames
  // of a table row stay closed.
  if (h > b.height) {
    for (size_t i = 0; i < items.size(); ++i) {
      if (!touchesBottom[i]) continue;
      PreparedItem& it = items[i];
      if (it.kind == PreparedItem::Kind::Line) {
        // Moves whichever end is lower, since a line may have been drawn upwards.
        if (it.line.y1() > it.line.y2()) it.line.setP1(QPointF(it.line.x1(), h));
        else it.line.setP2(QPointF(it.line.x2(), h));
      } else if (it.kind != PreparedItem::Kind::Picture) {
        it.rect.setBottom(h);
      }
    }
  }
  *height = h;
  return items;
}

QString Engine::EvalText(const QString& text, const QString& format, bool hideZero) {
  if (!text.contains(u'[')) return text;
  auto it = texts_.find(text);
  if (it == texts_.end()) {
    QVector<TextPart> parts;
    QString err;
    if (!SplitText(text, &parts, &err)) {
      Warn(err);
      // A text that cannot be split is cached as no parts: it prints empty and is not parsed
      // again.
      parts.clear();
    }
    it = texts_.insert(text, parts);
  }
  QString out;
  for (const TextPart& p : *it) {
    if (!p.expr) {
      out += p.literal;
      continue;
    }
    try {
      out += ValueToText(p.expr->Evaluate(*this), format, hideZero);
    } catch (const ExprError& e) {
      // Only the failing part is left out; the text around it still prints.
      Warn(QString::fromStdString(e.what()));
    }
  }
  return out;
}

// The cache owns the expression, and a failed parse is cached as null too, so it is tried once.
const Expression* Engine::Parsed(const QString& expr) {
  auto it = exprs_.find(expr);
  if (it == exprs_.end()) {
    QString err;
    auto e = Expression::Parse(expr, &err);
    if (!e) Warn(err);
    it = exprs_.insert(expr, e);
  }
  return it->get();
}

QVariant Engine::EvalExpr(const QString& expr, const QVariant& onError) {
  const Expression* e = Parsed(expr);
  if (!e) return onError;
  try {
    return e->Evaluate(*this);
  } catch (const ExprError& ex) {
    Warn(QString::fromStdString(ex.what()));
    return onError;
  }
}

// A condition that cannot be read leaves the object shown.
bool Engine::Visible(const QString& expr) { return expr.isEmpty() || IsTrue(EvalExpr(expr, true)); }

// An embedded image wins over an expression, and an expression over a file. Only files are cached,
// failed loads included, because an expression can give another picture on each row.
QImage Engine::LoadPicture(const ReportObject& o) {
  if (!o.image.isNull()) return o.image;
  if (!o.imageExpr.isEmpty()) {
    QVariant v = EvalExpr(o.imageExpr);
    QImage img;
    if (v.typeId() == QMetaType::QImage) img = v.value<QImage>();
    else if (v.typeId() == QMetaType::QByteArray) img.loadFromData(v.toByteArray());
    return img;
  }
  if (o.source.isEmpty() || r_.tpl_.folder.isEmpty()) return {};
  auto it = pictures_.find(o.source);
  if (it == pictures_.end()) it = pictures_.insert(o.source, QImage(QDir(r_.tpl_.folder).filePath(o.source)));
  return *it;
}

QVariant Engine::Field(const QString& dataset, const QString& field) {
  const QString key = Key(dataset);
  if (!blankDataset_.isEmpty() && key == blankDataset_) return {};
  const DataSet* ds = r_.FindDataSet(dataset);
  if (!ds) return {};
  int col = ds->FieldIndex(field);
  if (col < 0) return {};
  auto c = cursor_.find(key);
  // A dataset no block has moved through yet is read at its first record.
  int row = c == cursor_.end() ? 0 : c->second;
  if (row < 0 || row >= ds->RecordCount()) return {};
  return ds->Value(row, col);
}

QVariant Engine::Variable(const QString& name) {
  const QString key = Key(name);
  if (key == "page" || key == "page#") return pageNo_;
  // While the total is unknown, the current page number stands in for it.
  if (key == "totalpages" || key == "totalpages#") return totalPages_ > 0 ? totalPages_ : pageNo_;
  if (key == "line" || key == "line#") return (line_ > 0 && blankDataset_.isEmpty()) ? QVariant(line_) : QVariant();
  if (key == "pageline") return (line_ > 0 && blankDataset_.isEmpty()) ? QVariant(pageLine_) : QVariant();
  if (key == "date") return QDate::currentDate();
  if (key == "time") return QTime::currentTime().toString("hh:mm:ss");
  QVariant v;
  // The application is asked before the report's own variables, but cannot replace the names
  // handled above.
  if (r_.OnGetValue) r_.OnGetValue(name, v);
  if (v.isValid()) return v;
  auto it = r_.variables_.find(key);
  if (it != r_.variables_.end()) return it->second;
  return {};
}

bool Engine::CallFunction(const QString& name, const QVariantList& args, QVariant* result) {
  if (r_.OnUserFunction && r_.OnUserFunction(name, args, result)) return true;
  return CallRegisteredFunction(name, args, result);
}

QVariant Engine::Aggregate(const QString& fn, const ExprNode& arg, const QStringList& datasets) {
  if (aggregateDepth_ > 0) throw ExprError("aggregates cannot nest");
  QString key;
  int first = 0, last = -1;
  if (datasets.isEmpty()) {
    if (ranges_.empty()) throw ExprError(fn.toStdString() + " outside a data block needs a dataset field");
    key = ranges_.back().dataset;
    first = ranges_.back().first;
    last = ranges_.back().last;
  } else {
    key = Key(datasets.first());
    // Searched from the innermost range outwards: inside a group footer the sum covers that group,
    // and outside any block on this dataset it covers all records.
    auto inner = std::find_if(ranges_.rbegin(), ranges_.rend(), [&](const Range& r) { return r.dataset == key; });
    if (inner != ranges_.rend()) {
      first = inner->first;
      last = inner->last;
    } else if (const DataSet* ds = r_.FindDataSet(datasets.first())) {
      last = ds->RecordCount() - 1;
    }
  }
  // Restores the cursor and the filler state however the loop ends.
  struct Restore {
    Engine& e;
    QString key, blank;
    int row;
    ~Restore() {
      e.cursor_[key] = row;
      e.blankDataset_ = blank;
      --e.aggregateDepth_;
    }
  } restore{*this, key, blankDataset_, cursor_.count(key) ? cursor_[key] : 0};
  // An aggregate on a filler row still has to read the real records.
  blankDataset_.clear();
  ++aggregateDepth_;
  double sum = 0, best = 0;
  int n = 0;
  for (int row = first; row <= last; ++row) {
    cursor_[key] = row;
    QVariant v = EvaluateNode(arg, *this);
    double d = 0;
    bool isNum = ToNumber(v, &d);
    if (fn == "count") {
      ++n;
      continue;
    }
    // Empty values count for "count" alone. For 4, empty, 2 the results are count 3, sum 6, avg 3
    // and min 2.
    if (!isNum && (!v.isValid() || v.isNull())) continue;
    if (n == 0 || (fn == "min" && d < best) || (fn == "max" && d > best)) best = d;
    sum += d;
    ++n;
  }
  if (fn == "count") return n;
  if (fn == "sum") return NumberValue(sum);
  // With no values a sum is 0, but avg, min and max have no answer and stay empty.
  if (n == 0) return {};
  if (fn == "avg") return sum / n;
  return NumberValue(best);
}

}  // namespace report
