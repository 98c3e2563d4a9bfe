// What the demo account sets hold for car beauty: the catalogue's classes and subclasses,
// service items under them, and the quick deduction's default item.
#include "dealer/fw/beauty.h"
#include "dealer/fw/catalogue.h"

namespace dealer::fw {

// Fills an empty beauty catalogue with demo data and stops at once when ServiceItems already holds
// a row, so a second call adds nothing. Classes come first, then the subclasses that name them in
// className, then the service items that name both, so the arrays must keep that order. The first
// item saved with a code becomes the default of the quick deduction.
void SeedBeautyDemo(vcl::Connection& conn) {
  if (conn.Scalar("select count(*) from ServiceItems").toInt() > 0) return;
  const ClassEntry classes[] = {
      {.number = "01", .name = "洗车"},
      {.number = "02", .name = "美容"},
      {.level = ClassLevel::Subclass, .number = "01", .name = "普洗", .className = "洗车"},
      {.level = ClassLevel::Subclass, .number = "02", .name = "精洗", .className = "洗车"},
      {.level = ClassLevel::Subclass, .number = "03", .name = "打蜡", .className = "美容"},
      {.level = ClassLevel::Subclass, .number = "04", .name = "镀膜", .className = "美容"},
  };
  for (const ClassEntry& e : classes) SaveClassEntry(conn, e);
  const ServiceItemEntry items[] = {
      {.className = "洗车", .subclassName = "普洗", .name = "普通洗车", .priceText = "30", .rateText = "1",
       .commissionText = "3", .minutesText = "20"},
      {.className = "洗车", .subclassName = "精洗", .name = "精致洗车", .priceText = "60", .rateText = "1",
       .commissionText = "6", .minutesText = "45"},
      {.className = "美容", .subclassName = "打蜡", .name = "全车打蜡", .priceText = "150", .rateText = "1",
       .commissionText = "15", .minutesText = "60"},
      {.className = "美容", .subclassName = "镀膜", .name = "车身镀膜", .priceText = "880", .rateText = "1",
       .commissionText = "80", .minutesText = "180"},
  };
  QString washing;
  for (const ServiceItemEntry& e : items) {
    QString code;
    SaveServiceItem(conn, e, &code);
    // Only the first non-empty code is kept, so with the array as it stands "普通洗车" becomes the
    // default; putting another item first changes that.
    if (washing.isEmpty()) washing = code;
  }
  if (!washing.isEmpty()) SetDefaultCountedItem(conn, washing);
}

}  // namespace dealer::fw
