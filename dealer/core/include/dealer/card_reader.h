// Reading a member's contactless card: one attempt (ReadCardSerial) and the modal dialog
// that repeats it every 500 ms for the window that waits for a card (CardWaitDialog).
//
// A window that accepts a card registers its card handler under its own form name while it
// is open (CardHandlerRegistration), then opens the dialog with that name as CallerTag:
//
//   dealer::CardHandlerRegistration reg("Form_hygl_khda_add", [this] { ReadCardIntoField(); });
//   dealer::CardWaitDialog dlg(this);
//   dlg.CallerTag = "Form_hygl_khda_add";
//   dlg.ShowModal();
//
// The handler calls ReadCardSerial, shows kCardPortFailureText in its own lb_info on a port
// failure, and with a serial fills its window and closes the dialog (CloseCardWaitDialog).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "vcl/forms.h"

class QLabel;
class QTimer;

namespace dealer {

inline const QString kCardPortFailureText = QStringLiteral("初始化串口失败，检查读卡器是否连接");

struct CardReadResult {
  enum class Kind { PortFailure, NoCard, Serial };
  Kind kind = Kind::NoCard;
  QString serial;  // upper-case hexadecimal pairs, e.g. "0A2B3C4D"; set for Serial only
};

// One attempt on the port in the setting cs_iccard_port ("1" is COM1) at 9600 baud. Leaves the
// port open; the card-wait dialog closes it. The reader beeps once a serial has been read,
// even when the card then fails to be selected (which counts as no card).
CardReadResult ReadCardSerial();
// The same on the port given as text (a setting that is not a whole number is a port failure).
CardReadResult ReadCardSerial(const QString& portSetting);
// Port number and baud rate of the latest attempt, shared by every card handler.
int CardReaderPort();
long CardReaderBaud();
// Two upper-case hexadecimal digits per byte, in order, without separators.
QString CardSerialText(const std::uint8_t* bytes, int length);
void CloseCardReader();

// The windows whose card handler the card-wait dialog runs, by their form names.
const QStringList& CardCallerTags();

// Makes `handler` the card handler of the window named `tag` for the registration's
// lifetime (the window's). A tag not in CardCallerTags() is not run by the dialog.
class CardHandlerRegistration {
 public:
  CardHandlerRegistration(const QString& tag, std::function<void()> handler);
  ~CardHandlerRegistration();
  CardHandlerRegistration(const CardHandlerRegistration&) = delete;
  CardHandlerRegistration& operator=(const CardHandlerRegistration&) = delete;

 private:
  QString tag_;
};

// "请把卡放近读卡器": polls every 500 ms of the layer's clock (win::GetTickCount64, so a
// win::ManualClock drives it in tests) and runs the card handler named by CallerTag.
// Closing it in any way (card, Esc, close box) closes the reader port.
class CardWaitDialog : public vcl::Form {
  Q_OBJECT
 public:
  explicit CardWaitDialog(QWidget* parent = nullptr);
  ~CardWaitDialog() override;

  QString CallerTag;
  QLabel* Label1 = nullptr;
  QLabel* lb_info = nullptr;

  // One poll now: runs the caller's handler if there is one.
  void Poll();
  void done(int result) override;

  static constexpr unsigned kPollIntervalMs = 500;

 private:
  QTimer* tick_ = nullptr;          // checks the layer's clock; polls when 500 ms have passed
  unsigned long long nextPoll_ = 0;
  bool closedPort_ = false;
};

// Closes the card-wait dialog that is open (if any): what a handler does once it has a card.
void CloseCardWaitDialog();

}  // namespace dealer
