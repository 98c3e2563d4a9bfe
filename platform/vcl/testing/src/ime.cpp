/*
 * Puts scripted replacements behind the input-method settings so that a test can drive them and
 * see what was asked of them. One class writes a shell script and selects it as the program; the
 * other starts a private D-Bus daemon, then a helper process given its address. Destructors reset
 * the setting. Both log to calls.log in their own folder, which Calls() reads back one line per
 * entry.
 */
#include "vcl/testing/ime.h"

#include <QFile>
#include <QStandardPaths>

#include "vcl/ime.h"

namespace vcl::testing {

InputMethodStandIn::InputMethodStandIn() {
  const QString program = dir_.filePath("ibus");
  QFile f(program);
  if (f.open(QIODevice::WriteOnly)) {
    // The script keeps its state in a file: "engine pinyin" stores pinyin and a later bare
    // "engine" prints it. Before anything is stored it prints xkb:us::eng.
    f.write(QString("#!/bin/sh\n"
                    "echo \"$*\" >> '%1'\n"
                    "case \"$1\" in\n"
                    "  list-engine) printf 'language: English\\n  xkb:us::eng - English (US)\\n"
                    "language: Chinese\\n  table:wubi-jidian86 - 极点五笔\\n  pinyin - 智能拼音\\n' ;;\n"
                    "  engine) if [ -z \"$2\" ]; then cat '%2' 2>/dev/null || echo xkb:us::eng; "
                    "else echo \"$2\" > '%2'; fi ;;\n"
                    "esac\n")
                .arg(dir_.filePath("calls.log"), dir_.filePath("engine"))
                .toUtf8());
    f.close();
    // A newly written file has no execute bit, and without one the script could not be started as
    // a program.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  SetInputMethodProgram(program);
}

InputMethodStandIn::~InputMethodStandIn() { SetInputMethodProgram({}); }

QStringList InputMethodStandIn::Calls() const {
  QFile f(dir_.filePath("calls.log"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
}

void InputMethodStandIn::ClearCalls() { QFile::remove(dir_.filePath("calls.log")); }

namespace {

constexpr int kStartMs = 30000;

// The first line a starting process writes (empty when it ends or says nothing in time).
QString FirstLine(QProcess& p) {
  // Output can arrive in pieces, so a wake-up does not mean a full line. The limit applies to each
  // wait, not to the total.
  while (!p.canReadLine())
    if (!p.waitForReadyRead(kStartMs)) return {};
  return QString::fromUtf8(p.readLine()).trimmed();
}

}  // namespace

FcitxStandIn::FcitxStandIn() {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) {
    why_ = QStringLiteral("no dbus-daemon");
    return;
  }
  bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--address=unix:path=") + dir_.filePath(QStringLiteral("bus"))});
  const QString address = FirstLine(bus_);
  if (address.isEmpty()) {
    why_ = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(bus_.readAllStandardError());
    return;
  }
  standIn_.start(QStringLiteral(VCL_FCITX_STANDIN_PATH), {address, dir_.filePath(QStringLiteral("calls.log"))});
  if (FirstLine(standIn_) != QLatin1String("ready")) {
    why_ = QStringLiteral("the stand-in did not start: ") + QString::fromUtf8(standIn_.readAllStandardError());
    return;
  }
  // Selected only once the helper has reported ready; the earlier returns leave the setting alone
  // and the reason in why_.
  SetInputMethodBus(address);
  started_ = true;
}

FcitxStandIn::~FcitxStandIn() {
  SetInputMethodBus({});
  // The helper ends before the bus it was given.
  for (QProcess* p : {&standIn_, &bus_}) {
    if (p->state() == QProcess::NotRunning) continue;
    p->terminate();
    if (!p->waitForFinished(kStartMs)) {
      p->kill();
      p->waitForFinished(kStartMs);
    }
  }
}

QStringList FcitxStandIn::Calls() const {
  QFile f(dir_.filePath(QStringLiteral("calls.log")));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
}

void FcitxStandIn::ClearCalls() { QFile::remove(dir_.filePath(QStringLiteral("calls.log"))); }

void FcitxStandIn::Kill() {
  // The bus keeps running and stays selected.
  standIn_.kill();
  standIn_.waitForFinished(kStartMs);
}

}  // namespace vcl::testing
