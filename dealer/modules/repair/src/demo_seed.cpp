// What the demo account sets hold for the workshop: labour items for the item picker,
// workers for the dispatch window, and a vehicle file for the repair order.
#include "dealer/repair/base_data.h"
#include "dealer/repair/vehicles.h"

namespace dealer::repair {

void SeedWorkshopDemo(vcl::Connection& conn) {
  if (conn.Scalar("select count(*) from RepairItem").toInt() > 0) return;
  const RepairItemRecord items[] = {
      {"BY-01", "常规保养", "", "", "1", "80", "1", "40", ""},
      {"BY-02", "更换机油机滤", "", "", "0.5", "80", "0.5", "40", ""},
      {"DP-01", "四轮定位", "", "", "1", "120", "1", "60", ""},
      {"ZD-01", "更换前刹车片", "", "", "1", "100", "1", "50", ""},
      {"DQ-01", "电路检查", "", "", "1.5", "90", "1.5", "45", ""},
  };
  for (const RepairItemRecord& r : items) SaveRepairItem(conn, r, std::nullopt, "admin");
  const RepairStaffRecord staff[] = {
      {"01", "王师傅", "", "", "", "", "机修一组", "10", ""},
      {"02", "刘师傅", "", "", "", "", "机修一组", "10", ""},
      {"03", "陈师傅", "", "", "", "", "钣喷组", "8", ""},
  };
  for (const RepairStaffRecord& r : staff) SaveRepairStaff(conn, r, std::nullopt, "admin");
  for (const char* team : {"机修一组", "钣喷组"})
    conn.Exec("insert into DataDictionaryRepair (lb, mc) values ('班组名称', :m)", {{"m", QString::fromUtf8(team)}});
  VehicleRecord v;
  v.cphm = "京A12345", v.cx = "凯美瑞", v.khmc = "城东汽修厂", v.lxr = "李师傅", v.lxdh = "13900000001";
  SaveVehicle(conn, v, std::nullopt, QString(), "admin");
}

}  // namespace dealer::repair
