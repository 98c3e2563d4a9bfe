// Mouse clicks through a control's window for the forms' tests.
#include "vcl/testing/click.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace vcl::testing {

namespace {

std::string Describe(const QWidget* w) {
  if (!w) return "nothing";
  QString s = w->metaObject()->className();
  if (!w->objectName().isEmpty()) s += " " + w->objectName();
  if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) s += " \"" + b->text() + "\"";
  return s.toStdString();
}

// Whether a window shown while `modal` runs still takes input: `modal` itself, or a window
// opened from it (a message box over a modal dialog).
bool OpenedFrom(const QWidget* window, const QWidget* modal) {
  for (const QWidget* w = window; w; w = w->parentWidget())
    if (w == modal) return true;
  return false;
}

// Where a person clicks a check box or a radio button: on its box and text, which may fill
// only part of the widget.
QPoint Middle(QWidget* control) {
  QStyleOptionButton option;
  option.initFrom(control);
  if (auto* box = qobject_cast<QCheckBox*>(control)) {
    option.text = box->text();
    option.icon = box->icon();
    option.iconSize = box->iconSize();
    return control->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, control).center();
  }
  if (auto* radio = qobject_cast<QRadioButton*>(control)) {
    option.text = radio->text();
    option.icon = radio->icon();
    option.iconSize = radio->iconSize();
    return control->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, control).center();
  }
  return control->rect().center();
}

// Why a click at `at` (the control's coordinates) would not reach `control`; empty when it would.
std::string InTheWay(QWidget* control, QPoint at) {
  QWidget* window = control->window();
  if (!window->isVisible() || !window->windowHandle()) return "its window is not shown";
  if (!control->isVisible()) return "it is hidden";
  if (!control->isEnabled()) return "it is disabled";
  const QPoint inWindow = control->mapTo(window, at);
  if (!window->rect().contains(inWindow)) return "it lies outside its window";
  QWidget* hit = window->childAt(inWindow);
  if (!hit) hit = window;
  if (hit != control && !control->isAncestorOf(hit)) return "it is covered by " + Describe(hit);
  if (QWidget* modal = QApplication::activeModalWidget(); modal && !OpenedFrom(window, modal))
    return "the modal window " + Describe(modal) + " is open";
  return {};
}

// Sends `action` at `at` of `control` through its window when a person could reach it there.
bool Press(QTest::MouseAction action, QWidget* control, QPoint at, std::source_location where) {
  if (!control) {
    ADD_FAILURE_AT(where.file_name(), where.line()) << "no control to click";
    return false;
  }
  if (const std::string why = InTheWay(control, at); !why.empty()) {
    ADD_FAILURE_AT(where.file_name(), where.line()) << "a person cannot click " << Describe(control) << ": " << why;
    return false;
  }
  QWidget* window = control->window();
  QTest::mouseEvent(action, window->windowHandle(), Qt::LeftButton, {}, control->mapTo(window, at));
  return true;
}

}  // namespace

bool ClickAt(QWidget* control, QPoint at, std::source_location where) {
  return Press(QTest::MouseClick, control, at, where);
}

bool DoubleClickAt(QWidget* control, QPoint at, std::source_location where) {
  return Press(QTest::MouseDClick, control, at, where);
}

bool Click(QWidget* control, std::source_location where) {
  return ClickAt(control, control ? Middle(control) : QPoint(), where);
}

}  // namespace vcl::testing
