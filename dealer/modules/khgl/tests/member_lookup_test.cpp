// Finding a counter's member by card number and by card serial.
#include <gtest/gtest.h>

#include "cardreader/port.h"
#include "cardreader/simulated_reader.h"
#include "dealer/card_reader.h"
#include "dealer/khgl/member_lookup.h"
#include "dealer/testing/module_fixture.h"

namespace dealer::khgl {
namespace {

using testing::ModuleTest;

// Every test starts with the same three members: Z1 with a card serial and a balance of 200, Z2
// disabled, and Z3 enabled. Z2 and Z3 both store an empty serial, so several members may lack a
// card although a real serial must be unique.
class MemberLookupTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    conn().Exec(
        "insert into CustomerMember (code_id, up_dm, kh, card_kh, khmc, sel_nouse, yck) values "
        "(1, 'Z1', '8001', '0A2B3C4D', '粤A1', '0', 200), (2, 'Z2', '8002', '', '粤A2', '1', 0), "
        "(3, 'Z3', '8003', '', '粤A3', '0', 0)");
  }
};

TEST_P(MemberLookupTest, ACardNumberIsRefusedWhenEmptyUnknownOrDisabled) {
  struct Case {
    const char* kh;
    const char* refusal;
  };
  for (const Case c : {Case{"", "【会员卡号】不能为空！"}, Case{"9999", "【会员卡号】9999不存在，请重新输入！"},
                       Case{"8002", "【会员卡号】8002已禁用，请重新输入！"}, Case{"8001", ""}}) {
    MemberHit hit;
    EXPECT_EQ(CheckCounterCardNo(conn(), c.kh, &hit), c.refusal) << c.kh;
    // An empty refusal means the number was accepted, so the hit is examined only for 8001.
    if (!*c.refusal) {
      EXPECT_EQ(hit.upDm, "Z1");
      EXPECT_EQ(hit.khmc, "粤A1");
      EXPECT_EQ(hit.yck, Decimal(200));
    }
  }
}

TEST_P(MemberLookupTest, ASerialFindsItsMemberAndNoneFindsNobody) {
  const auto m = MemberByCardSerial(conn(), "0A2B3C4D");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kh, "8001");
  EXPECT_FALSE(MemberByCardSerial(conn(), "DEADBEEF"));
  EXPECT_FALSE(MemberByCardSerial(conn(), ""));  // two members without a card are not found by it
  // A serial on a second member is refused by the database.
  EXPECT_THROW(conn().Exec("update CustomerMember set card_kh = '0A2B3C4D' where up_dm = 'Z3'"), vcl::DbError);
}

TEST_P(MemberLookupTest, ACardReplacementRefusesTakenNumbersAndSerialsAndKeepsTheHistory) {
  // The insert sets no GuestId, so the id the database gave Z3 has to be read back.
  const qlonglong z3 = conn().Scalar("select GuestId from CustomerMember where up_dm = 'Z3'").toLongLong();
  struct Case {
    const char* kh;
    const char* serial;
    const char* refusal;
  };
  // The number is judged before the serial: 8003 is refused although it is Z3's own current card,
  // and 8001 because Z1 holds it. With 9003 free, the serial decides, and the message names the
  // card that already has it.
  for (const Case c : {Case{"", "", "新会员卡号不能为空！"}, Case{"8003", "", "新会员卡号【8003】己存在，请重新输入"},
                       Case{"8001", "", "新会员卡号【8001】己存在，请重新输入"},
                       Case{"9003", "0A2B3C4D", "此【IC卡序列号】己存在，卡号为【8001】"}}) {
    EXPECT_EQ(ReplaceMemberCard(conn(), z3, "8003", c.kh, c.serial), c.refusal) << c.kh;
  }
  // A refusal must leave no transaction open and the old number in place.
  EXPECT_FALSE(conn().InTransaction());
  EXPECT_EQ(conn().Scalar("select kh from CustomerMember where up_dm = 'Z3'").toString(), "8003");

  EXPECT_EQ(ReplaceMemberCard(conn(), z3, "8003", "9003", "11223344"), "");
  // An empty serial keeps the stored one, so 11223344 is still there after this second
  // replacement. Each replacement also appends the number it retired to bz, first 8003 and then
  // 9003.
  EXPECT_EQ(ReplaceMemberCard(conn(), z3, "9003", "9103", ""), "");
  EXPECT_EQ(conn().Scalar("select kh || '/' || card_kh || '/' || sel_fk || '/' || bz from CustomerMember "
                          "where up_dm = 'Z3'").toString(),
            "9103/11223344/1/ 换卡原卡号：8003 换卡原卡号：9003");
  EXPECT_EQ(MemberByCardSerial(conn(), "11223344")->upDm, "Z3");

  // A member deleted on another workstation since the replacement window loaded it.
  conn().Exec("delete from CustomerMember where GuestId = :g", {{"g", z3}});
  EXPECT_EQ(ReplaceMemberCard(conn(), z3, "9103", "9203", ""), kMemberGoneText);
  EXPECT_EQ(conn().Scalar("select count(*) from CustomerMember where kh = '9203'").toInt(), 0);
}

TEST_P(MemberLookupTest, ACardHeldToTheReaderFindsItsMemberOrSaysWhatWentWrong) {
  using Kind = MemberCardRead::Kind;
  cardreader::SimulatedReader reader;
  // The port number here must equal cs_iccard_port below, or the lookup would not reach the
  // simulated reader.
  cardreader::SetPortDevice(8, reader.DevicePath());
  cardreader::SetReplyTimeoutMs(2000);
  MutableParams().cs_iccard_port = "8";
  EXPECT_EQ(ReadMemberCard(conn()).kind, Kind::NoCard);
  // The four bytes written as hex in this order give 0A2B3C4D, the serial of Z1.
  reader.PutCard({0x0A, 0x2B, 0x3C, 0x4D});
  const MemberCardRead hit = ReadMemberCard(conn());
  EXPECT_EQ(hit.kind, Kind::Member);
  EXPECT_EQ(hit.member.kh, "8001");
  reader.PutCard({0xDE, 0xAD, 0xBE, 0xEF});
  EXPECT_EQ(ReadMemberCard(conn()).kind, Kind::UnknownCard);
  // A silent reader is reported as PortFailure, unlike the NoCard above, which came from a reader
  // that answered. The shorter timeout keeps the wait for the missing answer brief.
  reader.SetMode(cardreader::SimulatedReader::Mode::kOff);
  cardreader::SetReplyTimeoutMs(150);
  EXPECT_EQ(ReadMemberCard(conn()).kind, Kind::PortFailure);
  // The port mapping is set through free functions and names the device of a local reader, so it
  // is cleared before that reader goes away.
  dealer::CloseCardReader();
  cardreader::SetPortDevice(8, "");
  cardreader::SetReplyTimeoutMs(100);
}

INSTANTIATE_TEST_SUITE_P(Engines, MemberLookupTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::khgl
