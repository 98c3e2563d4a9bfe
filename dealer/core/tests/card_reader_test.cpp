// Reading a member's card on the simulated reader, and the card-wait dialog that polls for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include "cardreader/masterrd.h"
#include "cardreader/port.h"
#include "cardreader/simulated_reader.h"
#include "dealer/card_reader.h"
#include "vcl/forms.h"
#include "vcl/testing/app.h"
#include "win/time.h"
#include "vcl/testing/wait.h"

using dealer::CardReadResult;
using Kind = CardReadResult::Kind;
using Mode = cardreader::SimulatedReader::Mode;

namespace {

constexpr int kPort = 6;
// The same port as text, the form in which ReadCardSerial takes it. It must agree with kPort, the
// number the fixture maps to the simulated device.
const QString kPortSetting = "6";

// Gives each test a fresh simulated reader behind port 6, so the reading code talks to it through
// the usual port functions.
class CardReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cardreader::SetPortDevice(kPort, reader.DevicePath());
    // Two seconds leave room for a slow machine. Tests that silence the reader lower this first,
    // since they have to wait the timeout out.
    cardreader::SetReplyTimeoutMs(2000);
  }
  void TearDown() override {
    // The port is closed while the simulated device still exists. The mapping and the timeout are
    // shared by the whole process, so they are reset afterwards.
    dealer::CloseCardReader();
    cardreader::SetPortDevice(kPort, "");
    cardreader::SetReplyTimeoutMs(100);
  }
  cardreader::SimulatedReader reader;
};

}  // namespace

TEST(CardSerialTextTest, TwoUpperCaseDigitsPerByteKeepingLeadingZeros) {
  const std::uint8_t four[] = {0x1A, 0x2B, 0x3C, 0x4D};
  // Values below 0x10 are the interesting ones: 0x0a must give "0A" and not "A", so 7 bytes always
  // make 14 characters.
  const std::uint8_t small[] = {0x00, 0x0a, 0x05, 0xff, 0x10, 0x01, 0xbc};
  EXPECT_EQ(dealer::CardSerialText(four, 4), "1A2B3C4D");
  EXPECT_EQ(dealer::CardSerialText(small, 7), "000A05FF1001BC");
}

TEST_F(CardReadTest, AttemptsGiveNoCardASerialOrAPortFailure) {
  // An empty reader is an ordinary answer, kept apart from a port failure, and it does not beep.
  EXPECT_EQ(dealer::ReadCardSerial(kPortSetting).kind, Kind::NoCard);
  EXPECT_EQ(reader.Beeps(), 0);

  reader.PutCard({0x0A, 0x2B, 0x3C, 0x4D});
  CardReadResult r = dealer::ReadCardSerial(kPortSetting);
  EXPECT_EQ(r.kind, Kind::Serial);
  EXPECT_EQ(r.serial, "0A2B3C4D");
  EXPECT_EQ(dealer::CardReaderPort(), kPort);
  EXPECT_EQ(dealer::CardReaderBaud(), 9600);

  reader.PutCard({0x04, 0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6});
  r = dealer::ReadCardSerial(kPortSetting);
  EXPECT_EQ(r.serial, "048192A3B4C5D6");
  // One beep for each of the two cards read so far.
  EXPECT_EQ(reader.Beeps(), 2);

  // The beep comes before the selection: a card that fails it has beeped but is no card.
  reader.SetMode(Mode::kFailSelect);
  EXPECT_EQ(dealer::ReadCardSerial(kPortSetting).kind, Kind::NoCard);
  EXPECT_EQ(reader.Beeps(), 3);

  reader.SetMode(Mode::kOff);
  // A reader that is off never replies, so the read lasts as long as this timeout.
  cardreader::SetReplyTimeoutMs(150);
  EXPECT_EQ(dealer::ReadCardSerial(kPortSetting).kind, Kind::PortFailure);
  reader.SetMode(Mode::kGarbled);
  EXPECT_EQ(dealer::ReadCardSerial(kPortSetting).kind, Kind::PortFailure);
  // The setting must be a bare number: "COM6" is refused although it contains one.
  for (const QString& bad : {QString(), QString("COM6"), QString("x")})
    EXPECT_EQ(dealer::ReadCardSerial(bad).kind, Kind::PortFailure) << bad.toStdString();
}

TEST_F(CardReadTest, TheDialogPollsOnTheLayerClockAndTheHandlerClosesItWithACard) {
  // Time moves only through Advance, so a poll comes due when the test says so and not by the real
  // clock.
  win::ManualClock clock(1000);
  QString cardField;
  int polls = 0;
  QLabel status;
  // The dialog finds this handler through its CallerTag, so the two strings must match.
  dealer::CardHandlerRegistration reg("Form_hygl_khda_add", [&] {
    ++polls;
    const CardReadResult r = dealer::ReadCardSerial(kPortSetting);
    if (r.kind == Kind::PortFailure) status.setText(dealer::kCardPortFailureText);
    // A missing card and a port failure both return here, leaving the dialog open for the next
    // poll.
    if (r.kind != Kind::Serial) return;
    status.clear();
    cardField = r.serial;
    dealer::CloseCardWaitDialog();
  });
  dealer::CardWaitDialog dlg;
  dlg.CallerTag = "Form_hygl_khda_add";
  EXPECT_EQ(dlg.windowTitle(), "请把卡放近读卡器");
  dlg.show();
  // Its whole title and prompt show.
  EXPECT_GE(dlg.width(), vcl::MessageBoxMinimumWidth(dlg.windowTitle()));
  EXPECT_GE(dlg.Label1->width(), dlg.Label1->fontMetrics().horizontalAdvance(dlg.Label1->text()));
  if (const QString shots = qEnvironmentVariable("DEALERDESK_SCREENSHOTS"); !shots.isEmpty())
    dlg.grab().save(shots + "/card_wait.png");

  // Switched off: the opener's status line says so and the dialog keeps waiting.
  reader.SetMode(Mode::kOff);
  cardreader::SetReplyTimeoutMs(150);
  clock.Advance(dealer::CardWaitDialog::kPollIntervalMs);
  // The poll need not have run when Advance returns, so the test waits for its effect.
  ASSERT_TRUE(vcl::testing::Eventually([&] { return polls == 1; }));
  EXPECT_EQ(status.text(), dealer::kCardPortFailureText);
  EXPECT_TRUE(dlg.isVisible());

  cardreader::SetReplyTimeoutMs(2000);
  reader.SetMode(Mode::kWorking);
  reader.PutCard({0xDE, 0xAD, 0x00, 0x01});
  clock.Advance(dealer::CardWaitDialog::kPollIntervalMs);
  ASSERT_TRUE(vcl::testing::Eventually([&] { return !dlg.isVisible(); }));
  // One poll for each of the two Advance calls; the closed dialog added none.
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(cardField, "DEAD0001");
  EXPECT_TRUE(status.text().isEmpty());
  // Closing the dialog closed the port.
  std::uint16_t type = 0;
  // The low-level request is used as a probe: kNotOpen shows the port itself is closed, not just
  // the window.
  EXPECT_EQ(rf_request(0, 0x52, &type), cardreader::kNotOpen);
}

TEST_F(CardReadTest, AnUnknownOrUnopenedCallerIsNotRunAndEscStillClosesThePort) {
  int runs = 0;
  // Being registered is not enough: this handler stays registered throughout, yet its tag is not
  // run.
  dealer::CardHandlerRegistration stranger("Form_unknown", [&] { ++runs; });
  {
    // The registration ends with the block, so at polling time this tag has no handler left.
    dealer::CardHandlerRegistration gone("Form_khgl_khda_jf", [&] { ++runs; });
  }
  reader.PutCard({1, 2, 3, 4});
  for (const QString tag : {"Form_unknown", "Form_khgl_khda_jf", ""}) {
    dealer::CardWaitDialog dlg;
    dlg.CallerTag = tag;
    dlg.show();
    dlg.Poll();
    EXPECT_EQ(runs, 0) << tag.toStdString();
    // No handler runs in this test, so nothing else would open the port. Without this read the
    // check after reject would pass even if closing did nothing.
    ASSERT_EQ(dealer::ReadCardSerial(kPortSetting).kind, Kind::Serial);  // the port is open now
    dlg.reject();  // Esc or the close box
    std::uint16_t type = 0;
    EXPECT_EQ(rf_request(0, 0x52, &type), cardreader::kNotOpen);
  }
}
