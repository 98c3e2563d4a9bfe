// A stand-in for the Fcitx 5 input method framework on a D-Bus bus: the controller object
// "/controller" of the service "org.fcitx.Fcitx5" with the calls the form layer makes
// (AvailableInputMethods, CurrentInputMethod, SetCurrentIM). It offers three input methods
// (keyboard-us, pinyin, wbx), keeps the one set, and notes every call, one line each, in the
// file it is given, before it answers.
//
//   vcl_fcitx_standin BUS-ADDRESS CALL-LOG
//
// Writes "ready" on standard output once the service is on the bus.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QFile>
#include <cstdio>

namespace {

// One entry of AvailableInputMethods, a(ssssssb): unique name, name, native name, icon,
// label, language, configurable.
struct InputMethodEntry {
  QString uniqueName, name, nativeName, icon, label, language;
  bool configurable = false;
};

}  // namespace

Q_DECLARE_METATYPE(InputMethodEntry)

QDBusArgument& operator<<(QDBusArgument& a, const InputMethodEntry& e) {
  a.beginStructure();
  a << e.uniqueName << e.name << e.nativeName << e.icon << e.label << e.language << e.configurable;
  a.endStructure();
  return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, InputMethodEntry& e) {
  a.beginStructure();
  a >> e.uniqueName >> e.name >> e.nativeName >> e.icon >> e.label >> e.language >> e.configurable;
  a.endStructure();
  return a;
}

namespace {

const QList<InputMethodEntry>& Methods() {
  static const QList<InputMethodEntry> methods = {
      {"keyboard-us", "English (US)", "", "input-keyboard", "us", "en", false},
      {"pinyin", "拼音", "拼音", "fcitx-pinyin", "拼", "zh_CN", true},
      {"wbx", "五笔字型", "五笔", "fcitx-wbx", "五", "zh_CN", true},
  };
  return methods;
}

class Controller : public QDBusVirtualObject {
 public:
  explicit Controller(QString log) : log_(std::move(log)) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    if (m.interface() != QLatin1String("org.fcitx.Fcitx.Controller1")) return false;
    const QString member = m.member();
    QString note = member;
    for (const QVariant& a : m.arguments()) note += ' ' + a.toString();
    Note(note);
    QDBusMessage reply = m.createReply();
    if (member == QLatin1String("CurrentInputMethod")) {
      reply << current_;
    } else if (member == QLatin1String("SetCurrentIM") && m.arguments().size() == 1) {
      const QString name = m.arguments().at(0).toString();
      for (const InputMethodEntry& e : Methods())
        if (e.uniqueName == name) current_ = name;
    } else if (member == QLatin1String("AvailableInputMethods")) {
      reply << QVariant::fromValue(Methods());
    } else {
      reply = m.createErrorReply(QDBusError::UnknownMethod, member);
    }
    bus.send(reply);
    return true;
  }

 private:
  void Note(const QString& line) {
    QFile f(log_);
    if (f.open(QIODevice::Append)) f.write((line + '\n').toUtf8());
  }
  QString log_;
  QString current_ = QStringLiteral("keyboard-us");
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: vcl_fcitx_standin BUS-ADDRESS CALL-LOG\n");
    return 2;
  }
  qDBusRegisterMetaType<InputMethodEntry>();
  qDBusRegisterMetaType<QList<InputMethodEntry>>();
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("standin"));
  Controller controller(QString::fromLocal8Bit(argv[2]));
  if (!bus.isConnected() || !bus.registerVirtualObject(QStringLiteral("/controller"), &controller) ||
      !bus.registerService(QStringLiteral("org.fcitx.Fcitx5"))) {
    std::fprintf(stderr, "vcl_fcitx_standin: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  return app.exec();
}
