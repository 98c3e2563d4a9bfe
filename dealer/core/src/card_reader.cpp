// The card read and the card-wait dialog.
#include "dealer/card_reader.h"

#include <QAction>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "cardreader/masterrd.h"
#include "dealer/params.h"
#include "win/time.h"

namespace dealer {

// ---------------------------------------------------------------- one attempt

namespace {
int g_port = 0;
long g_baud = 0;
constexpr long kBaud = 9600;
constexpr std::uint8_t kRequestAll = 0x52;
constexpr std::uint8_t kBeepLength = 10;
constexpr std::uint8_t kSelectLength = 4;
}  // namespace

int CardReaderPort() { return g_port; }
long CardReaderBaud() { return g_baud; }

QString CardSerialText(const std::uint8_t* bytes, int length) {
  QString s;
  for (int i = 0; i < length; ++i) s += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
  return s;
}

CardReadResult ReadCardSerial() { return ReadCardSerial(Params().cs_iccard_port); }

CardReadResult ReadCardSerial(const QString& portSetting) {
  using Kind = CardReadResult::Kind;
  bool ok = false;
  const int port = portSetting.trimmed().toInt(&ok);
  g_port = ok ? port : 0;
  g_baud = kBaud;
  if (!ok || rf_init_com(g_port, g_baud) != 0) return {Kind::PortFailure, {}};
  std::uint16_t cardType = 0;
  if (rf_request(0, kRequestAll, &cardType) != 0) return {Kind::NoCard, {}};
  std::uint8_t serial[206] = {};
  std::uint8_t length = 0;
  if (rf_anticoll(0, 4, serial, &length) != 0) return {Kind::NoCard, {}};
  const QString text = CardSerialText(serial, length);
  rf_beep(static_cast<std::uint16_t>(g_port), kBeepLength);
  std::uint8_t size = 0;
  if (rf_select(0, serial, kSelectLength, &size) != 0) return {Kind::NoCard, {}};
  return {Kind::Serial, text};
}

void CloseCardReader() { rf_ClosePort(); }

// ---------------------------------------------------------------- handlers

const QStringList& CardCallerTags() {
  static const QStringList tags = {
      "Form_hygl_khda_add", "Form_hygl_khda_hk",    "Form_khgl_khda_cz_lr",  "Form_khgl_khda_jf",
      "Form_xs_xsd_pos_kd", "Form_xs_xsd_pos_zhyk", "Form_xs_xsd_pos_kd_sk",
  };
  return tags;
}

namespace {
QHash<QString, std::function<void()>>& Handlers() {
  static QHash<QString, std::function<void()>> h;
  return h;
}
QPointer<CardWaitDialog> g_open;
}  // namespace

CardHandlerRegistration::CardHandlerRegistration(const QString& tag, std::function<void()> handler) : tag_(tag) {
  Handlers().insert(tag, std::move(handler));
}

CardHandlerRegistration::~CardHandlerRegistration() { Handlers().remove(tag_); }

// ---------------------------------------------------------------- the dialog

CardWaitDialog::CardWaitDialog(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_ca_read_rf");
  setWindowTitle(QStringLiteral("请把卡放近读卡器"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* box = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("请刷卡......"), this);
  Label1->setObjectName("Label1");
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(24);
  Label1->setFont(f);
  lb_info = new QLabel(this);
  lb_info->setObjectName("lb_info");
  lb_info->setWordWrap(true);
  box->addWidget(Label1);
  box->addWidget(lb_info);
  // The whole prompt and the whole title show, whatever the platform's default size.
  Label1->setMinimumSize(Label1->sizeHint());
  setMinimumWidth(std::max(vcl::MessageBoxMinimumWidth(windowTitle()), Label1->sizeHint().width() + 60));
  // Esc closes through the form's own key handling (vcl::Form); the menu item stands for it.
  auto* esc = new QAction(QStringLiteral("Esc"), this);
  esc->setObjectName("Esc1");
  esc->setShortcut(Qt::Key_Escape);
  connect(esc, &QAction::triggered, this, [this] { reject(); });
  addAction(esc);
  nextPoll_ = ::GetTickCount64() + kPollIntervalMs;
  tick_ = new QTimer(this);
  tick_->setInterval(50);
  connect(tick_, &QTimer::timeout, this, [this] {
    const unsigned long long now = ::GetTickCount64();
    if (now < nextPoll_) return;
    nextPoll_ = now + kPollIntervalMs;
    Poll();
  });
  tick_->start();
  g_open = this;
}

CardWaitDialog::~CardWaitDialog() {
  if (!closedPort_) CloseCardReader();
}

void CardWaitDialog::Poll() {
  if (!CardCallerTags().contains(CallerTag)) return;
  const auto it = Handlers().constFind(CallerTag);
  if (it == Handlers().constEnd()) return;
  const auto handler = it.value();  // a copy: the handler may end its own registration
  handler();
}

void CardWaitDialog::done(int result) {
  tick_->stop();
  CloseCardReader();
  closedPort_ = true;
  vcl::Form::done(result);
}

void CloseCardWaitDialog() {
  if (g_open) g_open->accept();
}

}  // namespace dealer
