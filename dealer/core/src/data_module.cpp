#include "dealer/data_module.h"

#include <QCoreApplication>
#include <QDir>
#include <utility>

namespace dealer {

namespace {
// Not a static object: a way out that leaves the application standing (std::exit) would
// destroy it after QtSql's own statics, and closing a connection then crashes. Such a way
// out leaves the connections to the system (the engines roll back what was open).
TData* g_data = nullptr;
}

const QString TData::SaveDialogFilter = QStringLiteral(
    "Microsoft Office Excel 工作簿(*.xls)|*.xls|文本文件(*.txt)|*.txt|网页(*.htm; *.html)|*.htm|"
    "RTF 格式 (*.rtf)|*.rtf|CSV (逗号分隔)(*.csv)|*.csv");

TData::TData() = default;
TData::~TData() = default;

vcl::Connection& TData::Conn_access() {
  if (!access_) {
    access_ = std::make_unique<vcl::Connection>();
    vcl::ConnectionParams p;
    p.engine = vcl::Engine::SQLite;
    p.database = QDir::current().filePath("TXM.mdb");
    access_->Open(p);
  }
  return *access_;
}

TData& Data() {
  if (!g_data) {
    // A statement that met another workstation's lock did nothing: the clerk is told so in
    // our words, not the driver's ("Unable to fetch row: database is locked").
    vcl::SetBusyErrorText(kBusyErrorText);
    g_data = new TData();
    // Its connections end with the application, whichever way the program leaves: the
    // application's destructor runs this first thing, while QtSql still stands (a
    // connection closed after the application is gone crashes).
    qRemovePostRoutine(&DestroyData);
    qAddPostRoutine(&DestroyData);
  }
  return *g_data;
}

bool DataExists() { return g_data != nullptr; }

void DestroyData() { delete std::exchange(g_data, nullptr); }

}  // namespace dealer
