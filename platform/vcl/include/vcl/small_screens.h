// Windows laid out for a wide screen that must still work on a narrow one (a 1,280- or
// 1,024-pixel laptop): rows of controls that go onto further lines when their screen is too
// narrow for one, and a scroll area for what still does not fit, so that every control of
// the window can be seen, clicked and reached by the keys.
#pragma once
#include <QVBoxLayout>
#include <initializer_list>

class QScrollArea;
class QWidget;

namespace vcl {

// A row of controls across its window, kept as groups (a label with its box, one button):
// on one line while that line fits, else on as many lines as it needs, each group whole and
// in its order. The groups of a packed row keep their own widths and stand to the left;
// otherwise the boxes that expand share the line.
class WrappingRow : public QVBoxLayout {
  Q_OBJECT
 public:
  explicit WrappingRow(bool packed = false);
  // A group kept on one line; hidden widgets take no room.
  void AddGroup(std::initializer_list<QWidget*> widgets);
  // Lays the groups on as few lines as keep each line's least width within `width` pixels
  // (a group wider than that has a line of its own). Returns the number of lines.
  int WrapTo(int width);

 private:
  QHBoxLayout* NewLine();

  QList<QHBoxLayout*> groups_;
  bool packed_;
};

// Puts the layout of `window` (built, not shown yet) into a scroll area that fills the window.
// When the window is shown its wrapping rows are wrapped to its screen's work area, the
// window is made as large as its controls need (FitIntoWorkArea then keeps it inside the
// work area), and a control taking the focus is scrolled into view.
QScrollArea* ScrollOnSmallScreens(QWidget* window);

}  // namespace vcl
