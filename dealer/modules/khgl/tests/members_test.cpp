// The member file's writes: the entry's checks and save (one transaction, card number and
// serial unique), points kept on an edit, the stored password, delete with its business
// checks, and the list and picker searches.
#include <gtest/gtest.h>

#include "dealer/khgl/members.h"
#include "dealer/khgl/partners.h"
#include "dealer/testing/module_fixture.h"

namespace dealer::khgl {
namespace {

using testing::ModuleTest;

// Works on the member table through SaveMember, as the entry window would, and adds rows by plain
// SQL where a test needs a state that a save does not produce. The operator and host are set
// before each test.
class MembersTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    MutableLogin().CurOperNo = "01";
    MutableParams().HostId = "1";
  }
  // Builds an entry that passes all checks as long as its card number is free, so a test changes
  // only the field it is about. The fixed date matters to the date searches below.
  static MemberEntry Entry(const QString& kh, const QString& plate) {
    MemberEntry e;
    e.kh = kh;
    e.khmc = plate;
    e.carRq = "2011-01-05";
    e.password = e.password2 = "123";
    return e;
  }
  // Saves an entry that is expected to be accepted. A refusal fails the test with its text, but
  // the id is still returned and the test goes on.
  qlonglong Save(const MemberEntry& e) {
    QString refusal;
    const qlonglong id = SaveMember(conn(), e, &refusal);
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    return id;
  }
  QString One(const QString& sql) { return conn().Scalar(sql).toString(); }
};

TEST_P(MembersTest, TheEntryIsRefusedWithTheMessageOfItsFirstFault) {
  // This member holds the card number, plate and serial that the conflicting cases below run into.
  MemberEntry first = Entry("8001", "苏A1");
  first.cardSerial = "0A2B3C4D";
  Save(first);
  struct Case {
    const char* what;
    std::function<void(MemberEntry&)> change;
    const char* message;
    const char* field;
  };
  // Each row changes one field of an otherwise valid entry, so the message and the field to focus
  // can come from that fault alone. The last two rows are accepted and expect both to be empty: "
  // 123 " equals "123" once trimmed, and the phone is optional.
  const Case cases[] = {
      {"no card number", [](MemberEntry& e) { e.kh.clear(); }, "【会员卡号】不能为空！", "kh"},
      {"10-digit phone", [](MemberEntry& e) { e.lxdh = "1391234567"; }, "【联系电话】要11位数字！", "lxdh"},
      {"phone not from 1", [](MemberEntry& e) { e.lxdh = "23912345678"; }, "【联系电话】格式不对,必须是1开头！", "lxdh"},
      {"card of another", [](MemberEntry& e) { e.kh = "8001"; }, "此【会员卡号】己存在，车牌号码为【苏A1】", "kh"},
      {"no plate", [](MemberEntry& e) { e.khmc.clear(); }, "【车牌号码】不能为空！", "khmc"},
      {"passwords differ", [](MemberEntry& e) { e.password2 = "124"; }, "两次输入的密码不一致,请重新输入!", "mm2"},
      {"serial of another", [](MemberEntry& e) { e.cardSerial = "0A2B3C4D"; }, "此【IC卡序列号】己存在，卡号为【8001】",
       "card_kh"},
      {"blanks around passwords", [](MemberEntry& e) { e.password2 = " 123 "; }, "", ""},
      {"empty phone", [](MemberEntry& e) { e.lxdh.clear(); }, "", ""},
  };
  for (const Case& c : cases) {
    MemberEntry e = Entry("8002", "苏A2");
    // Set before the change is applied, so that the phone cases can overwrite or clear it.
    e.lxdh = "13912345678";
    c.change(e);
    const EntryRefusal r = CheckMemberEntry(conn(), e);
    EXPECT_EQ(r.message, c.message) << c.what;
    EXPECT_EQ(r.field, c.field) << c.what;
  }
  // Id 0 stands for a new member and excludes nobody. With the owner's own id the plate is not
  // taken, so an edit can keep it. The loop above only checks and never saves, so the table still
  // has one row to read the id from.
  EXPECT_TRUE(PlateTakenByOther(conn(), "苏A1", 0));
  EXPECT_FALSE(PlateTakenByOther(conn(), "苏A1", conn().Scalar("select GuestId from CustomerMember").toLongLong()));
}

TEST_P(MembersTest, ANewMemberGetsItsCodeAndPointsAndAnEditKeepsWhatItDoesNotShow) {
  MemberEntry e = Entry("8001", "苏A1");
  e.qcjf = 0;
  const qlonglong id = Save(e);
  // The code is Z followed by code_id, and khmc_jm holds the plate's initials, 苏A1 becoming SA1.
  EXPECT_EQ(One("select up_dm || '/' || code_id || '/' || khmc_jm || '/' || sel_fk from CustomerMember"), "Z1/1/SA1/0");
  const QString stored = One("select mm from CustomerMember");
  EXPECT_NE(stored, "123");  // kept as a verifier
  EXPECT_TRUE(MemberPasswordMatches(stored, "123"));
  EXPECT_EQ(One("select mm2 from CustomerMember"), stored);

  // Points earned and spent meanwhile; the edit raises the opening points from 0 to 50.
  conn().Exec("update CustomerMember set jf = 20, syjf = 5, yck = 300");
  // A set editId turns the save into an update of that row.
  e.editId = id;
  e.loadedKh = "8001";
  e.qcjf = 50;
  // With this flag off the asterisks are ignored. Were they saved as a password, the member's real
  // one would be lost.
  e.passwordTyped = false;  // the masked boxes were left alone
  e.password = e.password2 = "********";
  e.lxdh = "13912345678";
  Save(e);
  // 50 opening points plus 20 earned less 5 spent make 65, so the save has to reckon with the
  // points in the table and not only with those in the entry.
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select kyjf from CustomerMember")), Decimal(65));
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select yck from CustomerMember")), Decimal(300));
  EXPECT_EQ(One("select up_dm || '/' || lxdh from CustomerMember"), "Z1/13912345678");
  EXPECT_EQ(One("select mm from CustomerMember"), stored);

  // A second member draws the next code.
  Save(Entry("8002", "苏A2"));
  EXPECT_EQ(One("select max(up_dm) from CustomerMember"), "Z2");
}

TEST_P(MembersTest, ACardGivenMeanwhileOnAnotherStationIsRefusedInsideTheSave) {
  MemberEntry e = Entry("8001", "苏A1");
  e.cardSerial = "11223344";
  // The early check passes here, which shows that the refusal below comes from the save's own
  // check.
  ASSERT_TRUE(CheckMemberEntry(conn(), e).message.isEmpty());
  // Another workstation issues the same serial between the check and the save.
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh, card_kh, khmc) values (9, 'Z9', '9009', '11223344', '苏B9')");
  QString refusal;
  // A refused save returns 0 in place of an id, puts the reason in refusal and ends its
  // transaction. The one row left is the other station's.
  EXPECT_EQ(SaveMember(conn(), e, &refusal), 0);
  EXPECT_EQ(refusal, "此【IC卡序列号】己存在，卡号为【9009】");
  EXPECT_FALSE(conn().InTransaction());
  EXPECT_EQ(One("select count(*) from CustomerMember"), "1");
}

TEST_P(MembersTest, AMemberWithBusinessOrTopUpsStaysAndOtherwiseGoesWithItsVehiclesAndPendingBills) {
  const qlonglong a = Save(Entry("8001", "苏A1"));
  const qlonglong b = Save(Entry("8002", "苏A2"));
  const qlonglong c = Save(Entry("8003", "苏A3"));
  // A row in Sales does not by itself block a delete: 8003 has only LD-2 and may go, while 8001
  // also has LS-1 and must stay. Sales are tied to a member by card number, top-ups by member code
  // and vehicles by GuestId.
  conn().Exec("insert into Sales (car_code, M_kh) values ('LS-1', '8001'), ('LD-2', '8003'), ('LD-3', '8001')");
  conn().Exec("insert into CustomerMember_Money (updm_khid, car_code) values ('Z2', 'CZ-1')");
  conn().Exec("insert into RepairCustomer_Mx (glid, cphm) values (:c, '苏A33')", {{"c", c}});
  EXPECT_EQ(MemberDeleteRefusal(conn(), a), "本会员档案已发生业务，不能删除！");
  EXPECT_EQ(MemberDeleteRefusal(conn(), b), "本会员档案已发生充值业务，不能删除！");
  EXPECT_EQ(MemberDeleteRefusal(conn(), c), "");
  DeleteMember(conn(), c);
  EXPECT_EQ(One("select count(*) from CustomerMember"), "2");
  EXPECT_EQ(One("select count(*) from RepairCustomer_Mx"), "0");
  EXPECT_EQ(One("select count(*) from Sales where M_kh = '8003'"), "0");
  // LD-3 is the same sort of bill as the deleted LD-2 but belongs to 8001, so the delete must be
  // limited to the member's own card.
  EXPECT_EQ(One("select count(*) from Sales where M_kh = '8001'"), "2");
}

TEST_P(MembersTest, SearchesMatchExactlyOrAsContainedAndLeaveTheInternalMemberOut) {
  Save(Entry("8001", "苏A100"));
  Save(Entry("8002", "苏A200"));
  // Gives 8002 a member number, the disabled mark and a later date, so that each criterion below
  // can tell the two members apart.
  conn().Exec("update CustomerMember set khdm = 'H7', sel_nouse = '1', car_rq = '2011-02-01' where kh = '8002'");
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc) values (99, 'A0', 'A0', '散客')");
  // Runs a search and returns the card numbers in result order. MemberSearchSql fills p while it
  // builds the text, so the parameters are bound after it.
  auto list = [&](const MemberCriteria& c) {
    vcl::Params p;
    vcl::Query q(conn());
    q.SetSQL(MemberSearchSql(c, &p)).Bind(p);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) out << q.FieldByName("kh").AsString();
    return out;
  };
  MemberCriteria c;
  EXPECT_EQ(list(c), (QStringList{"8002", "8001"}));  // newest first
  c.kh = "H7";                                        // card number or member number
  EXPECT_EQ(list(c), QStringList{"8002"});
  c = {};
  // A1 is contained in 苏A100 but not in 苏A200. With exact set, the whole plate would have to be
  // A1, and nothing matches.
  c.khmc = "A1";
  EXPECT_EQ(list(c), QStringList{"8001"});
  c.exact = true;
  EXPECT_EQ(list(c), QStringList{});
  c = {};
  c.disabled = "否";
  EXPECT_EQ(list(c), QStringList{"8001"});
  c = {};
  c.from = "2011-02-01";  // only the first date: that day
  EXPECT_EQ(list(c), QStringList{"8002"});
  // Both dates now bound the search, and the range takes in 2011-01-05 and 2011-02-01.
  c.to = "2011-12-31";
  c.from = "2011-01-01";
  EXPECT_EQ(list(c), (QStringList{"8002", "8001"}));
  c = {};
  // Taken as a wildcard, the percent sign would let this find 苏A100.
  c.khmc = "100%";  // wildcards are matched as they stand
  EXPECT_EQ(list(c), QStringList{});

  vcl::Params p;
  vcl::Query q(conn());
  // SA2 is found within the initials of 苏A200. That member was disabled above, and the picker
  // still lists it.
  q.SetSQL(MemberPickerSql("SA2", "", "", false, &p)).Bind(p);  // initials, fuzzy
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("kh").AsString(), "8002");
}

// Runs each test above once for every engine that BothEngines supplies, so the SQL has to give the
// same results on all of them.
INSTANTIATE_TEST_SUITE_P(Engines, MembersTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::khgl
