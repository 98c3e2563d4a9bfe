// Data clean-up of an account set: old bills by date (live and archived, with their
// lines) and the emptying of master files. Each action runs in one transaction, so a
// failure leaves everything as it was. Nothing adjusts stock, balances or payments.
#pragma once
#include <QDate>
#include <QString>

#include "vcl/data.h"

namespace dealer::cleanup {

enum class History { Sales, Receiving, Repair };
// Deletes the bills dated from `from` to `to` (both included) with their lines. Returns
// the number of bills deleted. A reversed range throws before anything is deleted.
int DeleteHistory(vcl::Connection& conn, History kind, const QDate& from, const QDate& to);

enum class Master {
  AllStock, StockZero, StockBelowZero, StockAboveZero, StockQuantitiesToZero,
  Attributes, Customers, Suppliers, Vehicles, RepairItems,
};
// One initialisation action; returns the rows changed.
int ClearMaster(vcl::Connection& conn, Master what);
// Whether the action's table exists in this database (vehicle files and repair items come
// with the repair module).
bool MasterAvailable(vcl::Connection& conn, Master what);

// Empties every table except users, dictionaries, settings, pictures, print layouts,
// repair staff, repair items and members (of which only the shop's own row "A0" stays).
void ClearAllData(vcl::Connection& conn);

bool TableExists(vcl::Connection& conn, const QString& table);

}  // namespace dealer::cleanup
