// smsgate's start-up pieces that need no window.
#pragma once

#include <QString>
#include <string>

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

// Where smsgate finds the gateway: section "SMSGATE" of the settings file, keys
// "ServiceAddress" (the service's address, "http(s)://host[:port]/GateWay/Services.asmx")
// and "Namespace"; a missing key keeps the client's default.
sms::GatewaySettings ReadGatewaySettings(const QString& iniPath);

}  // namespace dealer::smsgate
