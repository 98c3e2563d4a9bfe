// smsgate's gateway account in the dealership database: table InformationNum, one row per
// save, the newest (highest id) in force. The password is stored protected for the machine
// (dealer::ProtectForMachine), so that every user who runs smsgate on this computer can send
// with it; a clear value saved by older data is read as it stands and protected at the next
// save.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "smsgate/send_pass.h"
#include "vcl/data.h"

namespace dealer::smsgate {

struct StoredAccount {
  QString id;  // the row's id as text
  GatewayAccount account;  // the password in the clear
  bool passwordWasClear = false;  // stored unprotected by older data
};

// The newest row; nothing when the table is empty. Throws vcl::DbError when it cannot be read.
std::optional<StoredAccount> ReadNewestAccount(vcl::Connection& conn);

// Saves the account: updates the row `currentId` when it is not empty, else inserts a new
// row; oper_time is `now` as "yyyy-MM-dd hh:mm:ss". Throws vcl::DbError when the statement fails.
void SaveAccount(vcl::Connection& conn, const QString& currentId, const GatewayAccount& account, const QDateTime& now);

}  // namespace dealer::smsgate
