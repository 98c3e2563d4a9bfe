// Rows that wrap to the screen and the scroll area around a window's layout.
#include "vcl/small_screens.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

namespace vcl {

WrappingRow::WrappingRow(bool packed) : packed_(packed) {
  setContentsMargins(0, 0, 0, 0);
  NewLine();
}

QHBoxLayout* WrappingRow::NewLine() {
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  addLayout(line);
  if (packed_) line->addStretch();  // the groups go before it
  return line;
}

void WrappingRow::AddGroup(std::initializer_list<QWidget*> widgets) {
  auto* group = new QHBoxLayout;
  group->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) group->addWidget(w);
  groups_ << group;
  auto* last = static_cast<QHBoxLayout*>(itemAt(count() - 1)->layout());
  if (packed_) last->insertLayout(last->count() - 1, group);  // before the closing stretch
  else last->addLayout(group);
}

int WrappingRow::WrapTo(int width) {
  // Widths are taken where the groups stand (their spacing is their window's style's).
  QList<int> least;
  for (QHBoxLayout* g : groups_) least << g->minimumSize().width();
  // The groups leave their lines (a layout moves only without a parent), the lines go.
  for (QHBoxLayout* g : groups_) {
    if (QLayout* line = qobject_cast<QLayout*>(g->parent())) line->removeItem(g);
    g->setParent(nullptr);
  }
  while (QLayoutItem* line = takeAt(0)) delete line;
  QHBoxLayout* line = NewLine();
  int used = 0;
  bool empty = true;
  for (int i = 0; i < groups_.size(); ++i) {
    QHBoxLayout* g = groups_[i];
    const bool shown = !g->isEmpty();
    if (shown && !empty && used + line->spacing() + least[i] > width) {
      line = NewLine();
      used = 0;
      empty = true;
    }
    if (packed_) line->insertLayout(line->count() - 1, g);
    else line->addLayout(g);
    if (shown) {
      used += (empty ? 0 : line->spacing()) + least[i];
      empty = false;
    }
  }
  // A line of an unpacked row where no box expands stands to the left too.
  if (!packed_)
    for (int i = 0; i < count(); ++i)
      if (auto* l = static_cast<QHBoxLayout*>(itemAt(i)->layout()); !(l->expandingDirections() & Qt::Horizontal))
        l->addStretch();
  invalidate();
  return count();
}

namespace {

// The room the layouts around `row` take beside it, up to the content's own layout.
int MarginsAround(QLayout* row) {
  int margins = 0;
  for (QObject* o = row->parent(); qobject_cast<QLayout*>(o); o = o->parent()) {
    const QMargins m = static_cast<QLayout*>(o)->contentsMargins();
    margins += m.left() + m.right();
  }
  return margins;
}

// Wraps the rows and sizes the window when it is shown.
class ScreenFit : public QObject {
 public:
  ScreenFit(QWidget* window, QScrollArea* scroll) : QObject(window), window_(window), scroll_(scroll) {
    window->installEventFilter(this);
    // The control taking the focus is brought into view, from Tab, Enter or a click.
    // The whole control: the scroll area's own Tab handling shows only a text box's cursor.
    // The window's destruction moves the focus too, from controls whose scroll area is
    // already half destroyed: it no longer reads as one then, and nothing is scrolled.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      QScrollArea* scroll = Scroll();
      QWidget* content = scroll ? scroll->widget() : nullptr;
      if (!now || !content || !content->isAncestorOf(now)) return;
      const QRect r(now->mapTo(content, QPoint(0, 0)), now->size());
      scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 4, r.height() / 2 + 4);
    });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show) Fit();
    return false;
  }

 private:
  // The scroll area while it is whole (qobject_cast asks the object's own type, which its
  // destruction has already taken back to QWidget).
  QScrollArea* Scroll() const { return qobject_cast<QScrollArea*>(scroll_.data()); }

  void Fit() {
    QScrollArea* scroll = Scroll();
    QWidget* content = scroll ? scroll->widget() : nullptr;
    QScreen* screen = window_->screen();
    if (!content || !screen) return;
    // The window manager may tell the frame's width only later: room for one is kept.
    const int frame = std::max(16, window_->frameGeometry().width() - window_->width());
    const int room = screen->availableGeometry().width() - frame;
    for (WrappingRow* row : content->findChildren<WrappingRow*>()) row->WrapTo(room - MarginsAround(row));
    content->layout()->activate();
    const QSize needed = content->minimumSizeHint();
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    window_->resize(window_->size().expandedTo(needed));  // FitIntoWorkArea bounds it to the screen
  }

  QWidget* window_;
  QPointer<QWidget> scroll_;
};

}  // namespace

QScrollArea* ScrollOnSmallScreens(QWidget* window) {
  QLayout* layout = window->layout();
  auto* scroll = new QScrollArea(window);
  scroll->setObjectName("scroll_content");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own between the last control and the first
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  content->setObjectName("content");
  scroll->setWidget(content);  // inside the window first: the tab order stays as it is
  if (layout) content->setLayout(layout);  // taken off the window with its controls
  auto* outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  new ScreenFit(window, scroll);
  return scroll;
}

}  // namespace vcl
