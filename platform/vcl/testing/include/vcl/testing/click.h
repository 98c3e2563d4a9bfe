// Clicking a window's controls in the forms' tests as a person does: with the mouse at the
// control's place in its window, so that Qt finds the widget under the pointer.
#pragma once
#include <QPoint>
#include <source_location>

class QWidget;

namespace vcl::testing {

// Presses and releases the left button over `control`: over the middle of a push or tool
// button, over the box and text of a check box or radio button. The click goes to the
// control's window through the window system's input, never to the control itself, so a
// control the clerk could not click is not pressed: when it is hidden, disabled, covered by
// another widget, outside its window or behind a modal window, the click is not sent and the
// test fails at the caller's line, naming what stood in the way. Returns whether the click
// was sent.
bool Click(QWidget* control, std::source_location where = std::source_location::current());

// The same at `at`, in the control's own coordinates.
bool ClickAt(QWidget* control, QPoint at, std::source_location where = std::source_location::current());

// A double click at `at`, in the control's own coordinates, on the same terms.
bool DoubleClickAt(QWidget* control, QPoint at, std::source_location where = std::source_location::current());

}  // namespace vcl::testing
