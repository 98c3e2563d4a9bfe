// Handlers (CA_Data_SalesMan rows of one kind) and member categories (DataDictionary
// rows of category "外销客户类别"): saving an entry after its checks.
#pragma once
#include <QString>
#include <optional>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::jczl {

// Why a save was refused; None when it was written.
enum class EntryRefusal { None, NoNumber, NoName, NoRate, NumberTaken, NameTaken };

struct StaffEntry {
  QString lx, bh, mc, bz;
};
// Number and name must be given and be unique within the kind (the row itself aside).
EntryRefusal SaveStaff(vcl::Connection& conn, const StaffEntry& e, std::optional<qlonglong> editId = {});

inline const QString kMemberCategory = QStringLiteral("外销客户类别");
struct CategoryEntry {
  QString bh, mc, bz;
  Decimal sl = 0;   // discount rate; 1 is no discount, 0 is refused
  bool noLabourDiscount = false, noMaterialDiscount = false;  // C_1, C_2
};
// As SaveStaff, and the rate must not be zero. A renamed category renames the members
// of the old name, in the same transaction.
EntryRefusal SaveCategory(vcl::Connection& conn, const CategoryEntry& e, std::optional<qlonglong> editId = {},
                          const QString& oldName = {});

}  // namespace dealer::jczl
