#include "vcl/ime.h"

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace vcl {

namespace {

constexpr char kNameProperty[] = "vclImeName";
constexpr int kWaitMs = 2000;

QString& ProgramSetting() {
  static QString path;
  return path;
}

QString Program() {
  return ProgramSetting().isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("ibus")) : ProgramSetting();
}

// Runs the framework's program with `args` (no shell: a name is one argument); its output.
bool Run(const QStringList& args, QString* out = nullptr) {
  const QString program = Program();
  if (program.isEmpty()) return false;
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(kWaitMs)) {
    p.kill();
    p.waitForFinished(kWaitMs);
    return false;
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
  if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  return true;
}

// The name a focused widget asks for: its own, or that of the box it is part of (the text
// field of a drop-down list).
QString NameAt(const QWidget* w) {
  for (int up = 0; w && up < 2; ++up, w = w->parentWidget())
    if (const QVariant v = w->property(kNameProperty); v.isValid()) return v.toString();
  return QString();
}

// Switches the desktop's input method as the focus enters and leaves named boxes; keeps the
// user's own to give back.
class Switcher : public QObject {
 public:
  static Switcher& Instance() {
    static auto* s = new Switcher(qApp);
    return *s;
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) Enter(NameAt(qobject_cast<QWidget*>(watched)));
    if (e->type() == QEvent::FocusOut) QTimer::singleShot(0, this, [this] { Leave(); });
    return false;
  }

 private:
  using QObject::QObject;
  void Enter(const QString& name) {
    if (name.isEmpty() || name == active_) return;
    if (active_.isEmpty()) {
      QString current;
      users_ = Run({QStringLiteral("engine")}, &current) ? current : QString();
    }
    if (users_ != name) Run({QStringLiteral("engine"), name});
    active_ = name;
  }
  void Leave() {
    if (active_.isEmpty() || !NameAt(QApplication::focusWidget()).isEmpty()) return;
    if (!users_.isEmpty() && users_ != active_) Run({QStringLiteral("engine"), users_});
    active_.clear();
  }
  QString active_;  // the input method switched to, while a named box has the focus
  QString users_;   // the one the user had before
};

}  // namespace

QStringList InstalledInputMethods() {
  QString listed;
  if (!Run({QStringLiteral("list-engine")}, &listed)) return {};
  // "language: Chinese" lines head the engines of a language, "  name - description" each.
  QStringList names;
  for (const QString& line : listed.split(QLatin1Char('\n'))) {
    if (line.isEmpty() || !line.front().isSpace()) continue;
    const QString name = line.section(QStringLiteral(" - "), 0, 0).trimmed();
    if (!name.isEmpty() && !names.contains(name)) names << name;
  }
  return names;
}

void SetImeName(QWidget* box, const QString& name) {
  if (!box) return;
  const bool had = box->property(kNameProperty).isValid();
  if (name.isEmpty()) {
    box->setProperty(kNameProperty, QVariant());
    box->removeEventFilter(&Switcher::Instance());
    return;
  }
  box->setProperty(kNameProperty, name);
  if (!had) box->installEventFilter(&Switcher::Instance());
}

QString ImeName(const QWidget* box) { return box ? box->property(kNameProperty).toString() : QString(); }

void SetInputMethodProgram(const QString& path) { ProgramSetting() = path; }

}  // namespace vcl
