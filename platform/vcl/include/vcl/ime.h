// The input method a text box asks for (the VCL controls' ImeName): while a box with a name
// has the focus, the desktop's input method is switched to that one, and back to the one the
// user had when the focus leaves for a box without a name. The desktop's input methods are
// those of IBus, reached through its command line program "ibus" ("list-engine", "engine");
// without it the names are kept and nothing is switched.
#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace vcl {

// The names of the installed input methods (IBus engines), as the settings choose them;
// empty when no input method framework answers.
QStringList InstalledInputMethods();

// Gives `box` the input method `name` (empty: none, the user's own stays).
void SetImeName(QWidget* box, const QString& name);
QString ImeName(const QWidget* box);

// The program that speaks for the input method framework (default: "ibus" on the PATH);
// tests name a stand-in. Empty: the default.
void SetInputMethodProgram(const QString& path);

}  // namespace vcl
