// The rf_* calls against the simulated reader, and the frame codec against bad lines.
#include <gtest/gtest.h>

#include <chrono>

#include "cardreader/frame.h"
#include "cardreader/masterrd.h"
#include "cardreader/port.h"
#include "cardreader/simulated_reader.h"

using namespace cardreader;

namespace {

constexpr int kPort = 7;

class CardReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPortDevice(kPort, reader.DevicePath());
    SetReplyTimeoutMs(2000);  // generous: a loaded machine must not turn an answer into silence
  }
  void TearDown() override {
    rf_ClosePort();
    SetPortDevice(kPort, "");
    SetReplyTimeoutMs(100);
  }
  SimulatedReader reader;
};

}  // namespace

TEST(CardFrameTest, EncodesAndDecodesAFrameSplitAcrossReadsAfterNoise) {
  const Bytes wire = EncodeFrame({kCmdRequest, {0x52}});
  EXPECT_EQ(wire, (Bytes{0x02, 0x02, 0x01, 0x52, 0x51, 0x03}));
  FrameReader r;
  const Bytes noise{0xFF, 0x10};
  r.Feed(noise.data(), noise.size());
  r.Feed(wire.data(), 3);
  Frame f;
  EXPECT_EQ(r.Next(&f), FrameReader::State::kNeedMore);
  r.Feed(wire.data() + 3, wire.size() - 3);
  ASSERT_EQ(r.Next(&f), FrameReader::State::kFrame);
  EXPECT_EQ(f.code, kCmdRequest);
  EXPECT_EQ(f.data, Bytes{0x52});
  EXPECT_EQ(r.Next(&f), FrameReader::State::kNeedMore);
}

TEST(CardFrameTest, RejectsWrongChecksumEndByteAndLengthThenFindsTheNextFrame) {
  const Bytes good = EncodeFrame({0, {0x04, 0x00}});
  for (Bytes bad : {Bytes{0x02, 0x03, 0x00, 0x04, 0x00, 0x99, 0x03},   // checksum
                    Bytes{0x02, 0x03, 0x00, 0x04, 0x00, 0x07, 0x7F},   // end byte
                    Bytes{0x02, 0x00, 0x00, 0x03},                     // empty body
                    Bytes{0x02, 0xF0, 0x00, 0x03}}) {                  // body too long
    FrameReader r;
    bad.insert(bad.end(), good.begin(), good.end());
    r.Feed(bad.data(), bad.size());
    Frame f;
    FrameReader::State st;
    int bads = 0;
    while ((st = r.Next(&f)) == FrameReader::State::kBad) ++bads;
    EXPECT_GE(bads, 1);
    ASSERT_EQ(st, FrameReader::State::kFrame);
    EXPECT_EQ(f.data, (Bytes{0x04, 0x00}));
  }
}

TEST(CardPortTest, PortNIsTheNthSerialDeviceUnlessMoved) {
  EXPECT_EQ(PortDevice(1), "/dev/ttyS0");
  EXPECT_EQ(PortDevice(4), "/dev/ttyS3");
  setenv("CARDREADER_COM5", "/dev/ttyUSB0", 1);
  EXPECT_EQ(PortDevice(5), "/dev/ttyUSB0");
  SetPortDevice(5, "/tmp/reader");
  EXPECT_EQ(PortDevice(5), "/tmp/reader");
  SetPortDevice(5, "");
  unsetenv("CARDREADER_COM5");
  EXPECT_EQ(PortDevice(5), "/dev/ttyS4");
}

TEST(CardPortTest, AMissingDeviceOrABadRateIsAPortFailure) {
  SetPortDevice(kPort, "/nonexistent/reader");
  EXPECT_EQ(rf_init_com(kPort, 9600), kNoPort);
  SetPortDevice(kPort, "");
  EXPECT_EQ(rf_init_com(0, 9600), kNoPort);
  std::uint16_t type = 0;
  EXPECT_EQ(rf_request(0, 0x52, &type), kNotOpen);
}

TEST_F(CardReaderTest, ReadsAFourAndASevenByteSerialAndSelectsByItsFirstFourBytes) {
  for (const Bytes& card : {Bytes{0x0A, 0x2B, 0x3C, 0x4D}, Bytes{0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}}) {
    reader.PutCard(card);
    ASSERT_EQ(rf_init_com(kPort, 9600), kOk);
    std::uint16_t type = 0;
    ASSERT_EQ(rf_request(0, 0x52, &type), kOk);
    EXPECT_EQ(type, 0x0004);
    std::uint8_t serial[206] = {};
    std::uint8_t len = 0;
    ASSERT_EQ(rf_anticoll(0, 4, serial, &len), kOk);
    EXPECT_EQ(Bytes(serial, serial + len), card);
    EXPECT_EQ(rf_beep(kPort, 10), kOk);
    std::uint8_t size = 0;
    EXPECT_EQ(rf_select(0, serial, 4, &size), kOk);
    EXPECT_EQ(size, 0x08);
  }
  EXPECT_EQ(reader.Beeps(), 2);
  EXPECT_EQ(reader.Selections(), 2);
}

TEST_F(CardReaderTest, NoCardAndAFailingSelectionAreRefusalsNotPortFailures) {
  ASSERT_EQ(rf_init_com(kPort, 9600), kOk);
  std::uint16_t type = 0;
  std::uint8_t serial[206] = {};
  std::uint8_t len = 0, size = 0;
  EXPECT_EQ(rf_request(0, 0x52, &type), kNoCard);
  EXPECT_EQ(rf_anticoll(0, 4, serial, &len), kNoCard);
  reader.PutCard({1, 2, 3, 4});
  reader.SetMode(SimulatedReader::Mode::kFailSelect);
  ASSERT_EQ(rf_anticoll(0, 4, serial, &len), kOk);
  EXPECT_EQ(rf_select(0, serial, 4, &size), kNoCard);
  EXPECT_EQ(reader.Selections(), 0);
}

TEST_F(CardReaderTest, AMuteGarbledOrTruncatedLineEndsWithinTheTimeOut) {
  reader.PutCard({1, 2, 3, 4});
  SetReplyTimeoutMs(150);
  struct Case {
    SimulatedReader::Mode mode;
    int expected;
  };
  for (const Case c : {Case{SimulatedReader::Mode::kOff, kNoAnswer}, Case{SimulatedReader::Mode::kGarbled, kBadFrame},
                       Case{SimulatedReader::Mode::kTruncated, kNoAnswer}}) {
    SetReplyTimeoutMs(2000);
    reader.SetMode(SimulatedReader::Mode::kWorking);
    ASSERT_EQ(rf_init_com(kPort, 9600), kOk);
    reader.SetMode(c.mode);
    SetReplyTimeoutMs(150);
    const auto start = std::chrono::steady_clock::now();
    std::uint16_t type = 0;
    EXPECT_EQ(rf_request(0, 0x52, &type), c.expected) << static_cast<int>(c.mode);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // ends; no hang
    // Opening the port on a reader that does not answer properly is a port failure.
    EXPECT_EQ(rf_init_com(kPort, 9600), kNoPort);
    EXPECT_EQ(rf_request(0, 0x52, &type), kNotOpen);
  }
}
