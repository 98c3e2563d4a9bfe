// smsgate's start-up pieces that need no window.
#pragma once

#include <QString>
#include <string>

#include "dealer/settings.h"
#include "smsgateway_client/services.h"
#include "vcl/data.h"

namespace dealer::smsgate {

// Writes "KorviSms" = the program path under HKEY_LOCAL_MACHINE's Run key so that smsgate
// starts with the system. The key is opened, not created: without it (or without the
// right to write it) nothing happens and false comes back.
bool RegisterAutoStart(const std::wstring& programPath);

// The reminder lead time in days: mr_txts_dqby of the newest RepairParameterPrint row;
// no row, an empty value or a text that is no whole number counts as 0.
int ReadReminderLeadDays(vcl::Connection& conn);

// The settings file smsgate reads, by the rule the programs beside dealerdesk follow to find
// its account sets (dealer::DealerDeskSettingsFile): `programSettings` ("KVZDBConnect.ini"
// beside the program) where it exists, else the demo's in `dataFolder` where dealerdesk
// made the demo; else `programSettings`, which then reads as empty.
QString SettingsFile(const QString& programSettings, const QString& dataFolder);

// The account set smsgate works on: the connection of that file (section "WYDATA"; the
// demo's SQLite files in its own folder) and its "DataBase"; an empty DataBase is the
// base account set (dealer::kDefaultDb), the one dealerdesk's demo makes first.
dealer::ConnectionSettings ReadConnectionSettings(const QString& programSettings, const QString& dataFolder);

// The record file of the calls to the account set of `settings` (RecordPathFor), in
// `dataFolder`: named after the engine, the server and the database, and, for SQLite
// files outside `dataFolder` (the demo's), their folder too.
QString RecordPathOf(const dealer::ConnectionSettings& settings, const QString& dataFolder);

// Where smsgate finds the gateway: section "SMSGATE" of the settings file, keys
// "ServiceAddress" (the service's address, "http(s)://host[:port]/GateWay/Services.asmx")
// and "Namespace"; a missing key keeps the client's default.
sms::GatewaySettings ReadGatewaySettings(const QString& iniPath);

}  // namespace dealer::smsgate
