// The service-item classes (项目大类) and subclasses (项目小类): DataDictionary rows of the
// categories "服务一级分类" and "服务二级分类", linked by name (a subclass's mc2 is its class's
// mc; a service item's xmfl and xmfl2 are the names). Without widgets.
//
// A save checks and writes in one transaction under the dictionary's lock, so two
// workstations cannot both take a number or name; a rename carries the new name into the
// subclasses and service items that hold the old one in the same transaction.
#pragma once

#include <QString>

#include "dealer/fw/beauty.h"
#include "vcl/data.h"

namespace dealer::fw {

enum class ClassLevel { Class, Subclass };
inline const QString kClassCategory = QStringLiteral("服务一级分类");
inline const QString kSubclassCategory = QStringLiteral("服务二级分类");

struct ClassEntry {
  ClassLevel level = ClassLevel::Class;
  qlonglong editId = 0;  // 0: a new row
  QString number{}, name{}, remark{};
  QString className{};   // subclass: its class
  QString oldName{}, oldClassName{};  // editing: the row's name and class before
};
// The checks in order (required fields, digits-only number, number and name unique within
// the category, whatever Del) with their messages, then the write and the rename cascade.
Refusal SaveClassEntry(vcl::Connection& conn, const ClassEntry& e);

// Refused while a live subclass names the class, or a live parts record names the subclass.
// The row is deleted for good; service items keep the name.
// CheckClassDelete only reads (the question comes after it); DeleteClassEntry checks again
// under the dictionary's lock.
Refusal CheckClassDelete(vcl::Connection& conn, ClassLevel level, qlonglong id);
Refusal DeleteClassEntry(vcl::Connection& conn, ClassLevel level, qlonglong id);

// The list statement of a level: live rows, each non-empty filter on its column (equal when
// exact, else contains), ordered by bh.
struct ClassFilter {
  QString className{}, number{}, name{}, remark{};
  bool exact = false;
};
QString ClassListSql(ClassLevel level, const ClassFilter& f, vcl::Params* p);

}  // namespace dealer::fw

namespace dealer::fw {

// ------------------------------------------------------------------ service items and packages

struct ServiceItemEntry {
  qlonglong editId = 0;  // 0: a new item
  QString className{}, subclassName{}, name{}, initials{};
  QString priceText{}, rateText{}, commissionText{}, minutesText{}, reminderDaysText{}, validityDaysText{};
  QString remark{};
  bool reminder = false, expires = false, package = false, noDiscount = false;
};
// The next item number: the numerically greatest xmbm plus one ("1" for none).
QString NextItemNumber(vcl::Connection& conn);
// Checks (name, class and subclass given; no ', [ or ] in the name; the name unique over
// every row, whatever Del; the figures numbers) and writes in one transaction under the
// catalogue's lock: a new item gets the next code_id, "Z" + code_id and the next number.
// `upDm` gets the item's code.
Refusal SaveServiceItem(vcl::Connection& conn, const ServiceItemEntry& e, QString* upDm = nullptr);
// Refused while a bill line or a member's counted card refers to the item; a package goes
// with its contents, in one transaction.
Refusal DeleteServiceItem(vcl::Connection& conn, qlonglong id);

struct PackageContent {
  QString packageCode{}, itemCode{};  // up_dm of the package and of the component
  QString opensText{}, bonusText{}, remark{};  // 开卡次数, 赠送次数 as typed
};
// Checks (a component chosen, not itself a package; opening count a whole number, not 0;
// bonus a whole number; not yet among the package's live contents) and adds the row.
Refusal AddPackageContent(vcl::Connection& conn, const PackageContent& c);
void RemovePackageContent(vcl::Connection& conn, qlonglong id);

// The demo account sets' beauty catalogue (classes, subclasses, items) and the quick
// deduction's default item; does nothing where the set has service items already.
void SeedBeautyDemo(vcl::Connection& conn);

}  // namespace dealer::fw
