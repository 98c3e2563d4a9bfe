// Starting the suite's other programs from dealerdesk, and handing mobile numbers from
// its lists to the SMS platform.
//
// The SMS platform is the one the system parameters choose: the built-in smsdesk
// (cs_info_type "0"), started beside dealerdesk with the numbers on its command line
// ("smsdesk --mob 13800000001,13900000002"; after its login it opens its send form with
// them), or an outside platform at a web address (cs_info_link), which cannot be handed
// numbers: they go to the clipboard and the address is opened.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace dealer {

// The command-line option that carries the numbers to smsdesk, joined by ",".
inline const QString kSmsNumbersOption = QStringLiteral("--mob");

// Starts `program` directly (no shell) with `arguments`, in the current folder, and does
// not wait for it; a program that cannot be started is reported to `owner`. False then.
bool RunSuiteProgram(const QString& program, const QStringList& arguments, QWidget* owner);
// The shell's "open" of a program or a link, with no parameters; nothing waits for it and
// a failure is not reported.
void OpenWithShell(const QString& target);

// A number the SMS platform is handed: exactly 11 characters, the first "1".
bool IsSmsNumber(const QString& text);
// Hands the numbers to the SMS platform (see above). With no number there is nothing to
// send: a message says so and nothing starts. False when nothing was handed over.
bool SendSmsTo(const QStringList& numbers, QWidget* owner);

// Tests: how programs are run and links opened (empty functions: the real way).
void SetProgramHooks(std::function<bool(const QString& program, const QStringList& arguments)> run,
                     std::function<void(const QString& target)> open);

}  // namespace dealer
