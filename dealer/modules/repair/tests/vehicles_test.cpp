/*
 * Checks the saving of vehicle files, plate prefixes and the further vehicles of a card by calling
 * the functions and reading the tables back with plain SQL. SaveVehicle gets an empty id and old
 * plate for a new file, and the file's own for an edit; a changed plate carries the member and the
 * repair orders along in one transaction. Refusals come back as enum values, while a database
 * failure is thrown. Tests fetch the id before changing a plate, since IdOf searches by plate.
 */
#include "dealer/repair/vehicles.h"

#include <gtest/gtest.h>

#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "dealer/testing/form_fixture.h"

namespace dealer::repair {
namespace {

class VehicleFileTest : public dealer::testing::FormTest {
 protected:
  vcl::Connection& Db() { return Data().Conn; }
  int Count(const QString& sql, const vcl::Params& p = {}) { return Db().Scalar(sql, p).toInt(); }
  QString Text(const QString& sql, const vcl::Params& p = {}) { return Db().Scalar(sql, p).toString(); }
  qlonglong IdOf(const QString& plate) {
    return Db().Scalar("select id from RepairCustomer where cphm = :p", {{"p", plate}}).toLongLong();
  }
  // tbrq stays unset here, which is why the first test reads it back as an empty string.
  static VehicleRecord Vehicle(const QString& plate, const QString& owner = "城东汽修厂") {
    VehicleRecord v;
    v.cphm = plate;
    v.khmc = owner;
    v.cx = "轿车";
    v.lxdh = "13800000000";
    v.txrq = "2026-03-01";
    v.car_date = "2026-01-05";
    return v;
  }
};

TEST_P(VehicleFileTest, APlateNamesOneFileAndIsComparedAsTyped) {
  EXPECT_EQ(SaveVehicle(Db(), Vehicle(""), {}, {}, "admin"), VehicleSave::EmptyPlate);
  // As a LIKE pattern this plate would also cover 京AB1X; the two have to stand as separate files.
  ASSERT_EQ(SaveVehicle(Db(), Vehicle("京A_1%"), {}, {}, "admin"), VehicleSave::Saved);
  EXPECT_EQ(Text("select cphm_jm from RepairCustomer where cphm = :p", {{"p", "京A_1%"}}), "JA_1%");
  EXPECT_EQ(Text("select khmc_jm from RepairCustomer where cphm = :p", {{"p", "京A_1%"}}), "CDQXC");
  EXPECT_EQ(Text("select car_name from RepairCustomer where cphm = :p", {{"p", "京A_1%"}}), "admin");
  EXPECT_EQ(Text("select tbrq from RepairCustomer where cphm = :p", {{"p", "京A_1%"}}), "");  // unticked date
  // "_" and "%" match only themselves, and a quote is a character like any other.
  EXPECT_EQ(SaveVehicle(Db(), Vehicle("京AB1X"), {}, {}, "admin"), VehicleSave::Saved);
  EXPECT_EQ(SaveVehicle(Db(), Vehicle("京A'1"), {}, {}, "admin"), VehicleSave::Saved);

  // A different owner makes no difference: the plate alone decides.
  EXPECT_EQ(SaveVehicle(Db(), Vehicle("京A_1%", "别人"), {}, {}, "admin"), VehicleSave::PlateTaken);
  EXPECT_EQ(VehicleSaveMessage(VehicleSave::PlateTaken), " 该车牌号码已存在，请重新输入！");
  const qlonglong id = IdOf("京AB1X");
  EXPECT_EQ(SaveVehicle(Db(), Vehicle("京A'1"), id, "京AB1X", "admin"), VehicleSave::PlateTaken);
  // An edit keeping the file's own plate is no duplicate; car_name stays the creator's.
  EXPECT_EQ(SaveVehicle(Db(), Vehicle("京AB1X", "新车主"), id, "京AB1X", "other"), VehicleSave::Saved);
  EXPECT_EQ(Text("select khmc from RepairCustomer where id = :id", {{"id", id}}), "新车主");
  EXPECT_EQ(Text("select car_name from RepairCustomer where id = :id", {{"id", id}}), "admin");
  // The refused saves and the edit added no row to the three plates.
  EXPECT_EQ(Count("select count(*) from RepairCustomer"), 3);
}

TEST_P(VehicleFileTest, APlateChangeRenamesTheMemberAndMovesTheOrdersTogether) {
  ASSERT_EQ(SaveVehicle(Db(), Vehicle("京A11111"), {}, {}, "admin"), VehicleSave::Saved);
  const qlonglong id = IdOf("京A11111");
  // A member is tied to its vehicle by the plate standing in khmc, so K1 follows 京A11111 and K2
  // must stay as it is.
  Db().Exec("insert into CustomerMember (kh, khmc, up_dm) values ('K1', '京A11111', 'Z1'), ('K2', '京B2', 'Z2')");
  Db().Exec("insert into Repair (car_code, cphm, khmc) values ('WX-1', '京A11111', '城东汽修厂'), "
              "('WX-2', '京A11111', '城东汽修厂'), ('WX-3', '京B2', '别人')");

  VehicleRecord v = Vehicle("沪C33333", "城西车行");
  v.vinh = "LSV123";
  ASSERT_EQ(SaveVehicle(Db(), v, id, "京A11111", "admin"), VehicleSave::Saved);
  EXPECT_EQ(Text("select cphm from RepairCustomer where id = :id", {{"id", id}}), "沪C33333");
  EXPECT_EQ(Text("select khmc from CustomerMember where kh = 'K1'"), "沪C33333");
  EXPECT_EQ(Text("select khmc_jm from CustomerMember where kh = 'K1'"), "HC33333");
  EXPECT_EQ(Text("select khmc from CustomerMember where kh = 'K2'"), "京B2");
  // WX-1 and WX-2 take the plate, owner and vinh of the saved record, with both initials worked
  // out again; an order counts only if all five columns match.
  EXPECT_EQ(Count("select count(*) from Repair where cphm = '沪C33333' and khmc = '城西车行' and khmc_jm = :jm "
                  "and vinh = 'LSV123' and cphm_jm = 'HC33333'",
                  {{"jm", GetPinyinInitials("城西车行")}}),
            2);
  EXPECT_EQ(Text("select cphm from Repair where car_code = 'WX-3'"), "京B2");

  // Editing a file that has no plate yet names no member and no order.
  Db().Exec("insert into RepairCustomer (cphm, khmc) values ('', '无牌车')");
  // K3 and WX-4 hold an empty value where the plate goes. An update matching on the old plate ''
  // would turn both into 粤D4, so none may run when the old plate is empty.
  Db().Exec("insert into CustomerMember (kh, khmc, up_dm) values ('K3', '', 'Z3')");
  Db().Exec("insert into Repair (car_code, cphm) values ('WX-4', '')");
  ASSERT_EQ(SaveVehicle(Db(), Vehicle("粤D4"), IdOf(""), "", "admin"), VehicleSave::Saved);
  EXPECT_EQ(Text("select khmc from CustomerMember where kh = 'K3'"), "");
  EXPECT_EQ(Text("select cphm from Repair where car_code = 'WX-4'"), "");
}

TEST_P(VehicleFileTest, AFailedPlateChangeChangesNothing) {
  ASSERT_EQ(SaveVehicle(Db(), Vehicle("京A11111"), {}, {}, "admin"), VehicleSave::Saved);
  const qlonglong id = IdOf("京A11111");
  Db().Exec("insert into CustomerMember (kh, khmc, up_dm) values ('K1', '京A11111', 'Z1')");
  // The orders' update, the last statement of the save, fails.
  Db().Exec("alter table Repair rename to Repair_away");
  // By the time this throws, the file and the member have been written, so the old values read
  // below show that the transaction was rolled back.
  EXPECT_THROW(SaveVehicle(Db(), Vehicle("沪C33333"), id, "京A11111", "admin"), vcl::DbError);
  EXPECT_FALSE(Db().InTransaction());
  EXPECT_EQ(Text("select cphm from RepairCustomer where id = :id", {{"id", id}}), "京A11111");
  EXPECT_EQ(Text("select khmc from CustomerMember where kh = 'K1'"), "京A11111");
}

TEST_P(VehicleFileTest, OneDefaultPlatePrefix) {
  // The rows go in out of bh order and two carry mr = '1'. The list comes back sorted by bh, and
  // of the two flagged prefixes the default is 沪A, with the lower bh 02.
  Db().Exec("insert into RepairCustomer_Qz (bh, mc, mr) values ('02', '沪A', '1'), ('01', '京A', '0'), "
              "('03', '粤B', '1')");
  EXPECT_EQ(PlatePrefixes(Db()), (QStringList{"京A", "沪A", "粤B"}));
  EXPECT_EQ(DefaultPlatePrefix(Db()), "沪A");
  // Two rows carried the flag before; setting one default also clears it from 沪A, so the count
  // falls to one.
  SetDefaultPlatePrefix(Db(), "粤B");
  EXPECT_EQ(Count("select count(*) from RepairCustomer_Qz where mr = '1'"), 1);
  EXPECT_EQ(DefaultPlatePrefix(Db()), "粤B");
}

TEST_P(VehicleFileTest, AFurtherVehicleIsUniqueWithinItsCardOnly) {
  const CardVehicle v{"京A11111", "张三", "13800000000", ""};
  EXPECT_EQ(SaveCardVehicle(Db(), {}, v, {}, "admin", "2026-01-05 10:00:00"), CardVehicleSave::NoCard);
  EXPECT_EQ(SaveCardVehicle(Db(), 7, CardVehicle{}, {}, "admin", "2026-01-05 10:00:00"),
            CardVehicleSave::EmptyPlate);
  ASSERT_EQ(SaveCardVehicle(Db(), 7, v, {}, "admin", "2026-01-05 10:00:00"), CardVehicleSave::Saved);
  // Uniqueness covers card and plate together: 7 refuses 京A11111 a second time, while 8 takes it.
  EXPECT_EQ(SaveCardVehicle(Db(), 7, v, {}, "admin", "2026-01-05 10:00:01"), CardVehicleSave::PlateTaken);
  EXPECT_EQ(CardVehicleSaveMessage(CardVehicleSave::PlateTaken, v.cphm), "此车牌号码【京A11111】己存在");
  EXPECT_EQ(SaveCardVehicle(Db(), 8, v, {}, "admin", "2026-01-05 10:00:02"), CardVehicleSave::Saved);
  ASSERT_EQ(SaveVehicle(Db(), Vehicle("京A11111"), {}, {}, "admin"), VehicleSave::Saved);  // a file as well

  const qlonglong row = Db().Scalar("select id from RepairCustomer_Mx where glid = 7").toLongLong();
  // With a row id this is an edit: the plate, its initials and lxr are rewritten, but oper_time
  // keeps the time of the first save and the x passed here is not stored.
  EXPECT_EQ(SaveCardVehicle(Db(), 7, {"京B2", "李四", "", "备注"}, row, "admin", "x"), CardVehicleSave::Saved);
  EXPECT_EQ(Text("select cphm_jm || lxr || oper_time from RepairCustomer_Mx where id = :id", {{"id", row}}),
            "JB2李四2026-01-05 10:00:00");
  EXPECT_EQ(Count("select count(*) from RepairCustomer_Mx"), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, VehicleFileTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
