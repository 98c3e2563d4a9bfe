// The data module of dealerdesk: the connection to the current account set (Conn), the
// connection to the default database that lists the account sets (Conn_zt), and the
// shared queries. A shared query carries no state between uses: each user replaces its
// whole statement, runs it and is done with it before calling into another form.
#pragma once
#include <QString>
#include <memory>

#include "vcl/data.h"

namespace dealer {

// What a clerk reads when a save met another workstation's lock (nothing of it was saved).
inline const QString kBusyErrorText = QStringLiteral("其他工作站正在保存数据，本次未能保存，请稍后重试！");

class TData {
 public:
  TData();
  ~TData();

  vcl::Connection Conn;     // the current account set
  vcl::Connection Conn_zt;  // the default database
  vcl::Query Query_cx{Conn};
  vcl::Query Query_up{Conn};
  vcl::Query Query_del{Conn};
  vcl::Query Query_backdata{Conn};
  vcl::Query Query_cx1{Conn};
  vcl::Query Query_zt_del{Conn_zt};

  // The barcode-label database "TXM.mdb" (a SQLite file here) in the current folder,
  // opened on first use.
  vcl::Connection& Conn_access();

  // Filter of the export save dialog; its index (1 to 5) picks the export format.
  static const QString SaveDialogFilter;

 private:
  std::unique_ptr<vcl::Connection> access_;
};

// The one data module, made on first use and alive until DestroyData(), which the
// application's destructor calls at the latest (on every way out of the program).
TData& Data();
void DestroyData();
bool DataExists();  // made and not yet destroyed

}  // namespace dealer
