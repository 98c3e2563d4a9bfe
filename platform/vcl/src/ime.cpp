#include "vcl/ime.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QEvent>
#include <QFileInfo>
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

// ---- Fcitx 5 over D-Bus

constexpr char kFcitxService[] = "org.fcitx.Fcitx5";
constexpr char kFcitxPath[] = "/controller";
constexpr char kFcitxInterface[] = "org.fcitx.Fcitx.Controller1";
constexpr char kPrivateBusName[] = "vcl-input-method";

QString& BusSetting() {
  static QString address;
  return address;
}

// The bus Fcitx is looked for on; not connected when there is none. The session bus only
// where one is announced, so that asking never starts a bus of its own.
QDBusConnection Bus() {
  if (!BusSetting().isEmpty()) return QDBusConnection(QString::fromLatin1(kPrivateBusName));
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
      (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
    return QDBusConnection(QString());
  return QDBusConnection::sessionBus();
}

bool FcitxRunning() {
  QDBusConnection bus = Bus();
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QString::fromLatin1(kFcitxService));
  return reply.isValid() && reply.value();
}

// One call of Fcitx's controller; its reply (an error reply when Fcitx did not answer).
QDBusMessage CallFcitx(const QString& method, const QVariantList& args = {}) {
  QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kFcitxService), QString::fromLatin1(kFcitxPath),
                                                  QString::fromLatin1(kFcitxInterface), method);
  m.setArguments(args);
  return Bus().call(m, QDBus::Block, kWaitMs);
}

bool FcitxOk(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }

QStringList FcitxInputMethods() {
  const QDBusMessage reply = CallFcitx(QStringLiteral("AvailableInputMethods"));
  if (!FcitxOk(reply) || reply.arguments().isEmpty()) return {};
  // a(ssssssb): the unique name first, which is what the framework switches to.
  const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
  if (list.currentType() != QDBusArgument::ArrayType) return {};
  QStringList names;
  list.beginArray();
  while (!list.atEnd()) {
    QString unique, rest;
    bool configurable = false;
    list.beginStructure();
    list >> unique;
    for (int i = 0; i < 5; ++i) list >> rest;
    list >> configurable;
    list.endStructure();
    if (!unique.isEmpty() && !names.contains(unique)) names << unique;
  }
  list.endArray();
  return names;
}

// ---- IBus through its program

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

// ---- the framework in use

// IBus when a program was named for it; else Fcitx when it is on the bus; else IBus's own
// program, if installed.
bool UseFcitx() { return ProgramSetting().isEmpty() && FcitxRunning(); }

// The input method the desktop has now; false when no framework answers.
bool CurrentInputMethod(QString* name) {
  if (UseFcitx()) {
    const QDBusMessage reply = CallFcitx(QStringLiteral("CurrentInputMethod"));
    if (!FcitxOk(reply) || reply.arguments().isEmpty()) return false;
    *name = reply.arguments().at(0).toString();
    return true;
  }
  return Run({QStringLiteral("engine")}, name);
}

void SwitchInputMethod(const QString& name) {
  if (UseFcitx()) CallFcitx(QStringLiteral("SetCurrentIM"), {name});
  else Run({QStringLiteral("engine"), name});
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
      users_ = CurrentInputMethod(&current) ? current : QString();
    }
    if (users_ != name) SwitchInputMethod(name);
    active_ = name;
  }
  void Leave() {
    if (active_.isEmpty() || !NameAt(QApplication::focusWidget()).isEmpty()) return;
    if (!users_.isEmpty() && users_ != active_) SwitchInputMethod(users_);
    active_.clear();
  }
  QString active_;  // the input method switched to, while a named box has the focus
  QString users_;   // the one the user had before
};

}  // namespace

QStringList InstalledInputMethods() {
  if (UseFcitx()) return FcitxInputMethods();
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

void SetInputMethodBus(const QString& address) {
  if (address == BusSetting()) return;
  if (!BusSetting().isEmpty()) QDBusConnection::disconnectFromBus(QString::fromLatin1(kPrivateBusName));
  BusSetting() = address;
  if (!address.isEmpty()) QDBusConnection::connectToBus(address, QString::fromLatin1(kPrivateBusName));
}

}  // namespace vcl
