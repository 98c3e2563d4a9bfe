// The input method a text box asks for (the VCL controls' ImeName): while a box with a name
// has the focus, the desktop's input method is switched to that one, and back to the one the
// user had when the focus leaves for a box without a name. The desktop's input methods are
// those of Fcitx 5 when it is on the session bus (its controller's AvailableInputMethods,
// CurrentInputMethod and SetCurrentIM), else those of IBus, reached through its command line
// program "ibus" ("list-engine", "engine"); without either the names are kept and nothing is
// switched.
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

// The program that speaks for IBus (default: "ibus" on the PATH); tests name a stand-in,
// which then is asked before Fcitx. Empty: the default.
void SetInputMethodProgram(const QString& path);
// The D-Bus bus on which Fcitx 5 is looked for (default: the session bus); tests name a
// private one. Empty: the default.
void SetInputMethodBus(const QString& address);

}  // namespace vcl
