// smsgate's send pass. Three stages in this order, each in ascending id: member top-ups
// (V_CustomerMember_Money_ServiceItems), purchases paid from the stored-value card and
// car-beauty maintenance reminders (V_Sales_Customer). Each due row's text goes out with
// one DirectSend through a fresh gateway proxy, and the row is marked sent (sel_send /
// sel_send2 "1", the text, the time) only when the gateway accepted it. A failed call
// (the gateway unreachable, a broken reply) leaves the row due for the next pass. A text
// the gateway refuses ("Faild") is tried again at the next passes, at most kMaxRefusals
// times in all; then the row is marked failed (sel_send / sel_send2 "2", the text, the
// time) and the window says so: it is not sent again by itself. A row the gateway accepted
// but whose marking failed is remembered and only marked at the next pass, never sent
// again. A pass started while one runs returns at once.
//
// Marking: a commit per row would cost a sync of the database per message (on a disk
// several times the gateway call), so the marks of accepted rows are written together,
// one transaction per batch (kMarkBatchRows rows or kMarkBatchMs, and at the end of the
// pass). With a record file, every call is announced in it before it goes out (one
// write, no sync) and its outcome appended after: a row accepted but not yet committed,
// and a row whose call was still out when the program stopped, are both found there by
// the next SendPass on the same file. The gateway keeps no record a client can ask for,
// so a call that was out when the program stopped is taken as sent: the row is marked
// and the text not sent again (a customer gets a text at most once; the window lists the
// rows so taken). The record is emptied when every row in it is marked. Only a machine
// that stops (power, kernel) within a batch's window can lose the record of that batch's
// rows, and they are then sent again.
#pragma once

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "smsgateway_client/services.h"
#include "vcl/data.h"

namespace dealer::smsgate {

struct GatewayAccount {
  QString userId, account, password, company;
};

QString TopUpText(const QString& kh, const QString& rq, const QString& czcs, const QString& zscs, const QString& bcye,
                  const QString& company);
QString PurchaseText(const QString& kh, const QString& xsrq, const QString& jkje, const QString& bcye, const QString& company);
QString ReminderText(const QString& khmc, const QString& xcby, const QString& company);
// The reminder lead time in days; a text that is no whole number counts as 0.
int LeadDays(const QString& text);

// The statement that selects one stage's due rows with `columns`, in ascending id; the
// window's pages list the same rows. The reminder stage binds :limit (ReminderLimit).
enum class DueStage { TopUp, Purchase, Reminder };
QString DueRowsSql(DueStage stage, const QString& columns);
// The last follow-up date a reminder is due for: today plus the lead days, "yyyy-MM-dd".
QString ReminderLimit(const QDate& today, int leadDays);

enum class PassEnd { Done, MissingAccount, MissingCompany, Busy };

struct PassStats {
  int sent = 0;       // accepted and marked
  int refused = 0;    // "Faild": left due (until kMaxRefusals)
  int failed = 0;     // call failed: left due
  int unmarked = 0;   // accepted, marking failed: kept to mark at the next pass
  int givenUp = 0;    // refused kMaxRefusals times: marked failed, not sent again
  int interrupted = 0;  // out when the program stopped: taken as sent and marked
};

inline constexpr int kMaxRefusals = 3;
inline constexpr int kMarkBatchRows = 200;
inline constexpr qint64 kMarkBatchMs = 500;  // bounds how long accepted rows wait unmarked

class SendPass {
 public:
  using ProxyFactory = std::function<std::shared_ptr<sms::IServicesSoap>()>;
  // recordPath: the record of accepted rows not yet marked (see above); one file per
  // database (RecordPathFor). Empty: rows are held in memory only.
  SendPass(vcl::Connection& conn, ProxyFactory factory, QString recordPath = QString());
  ~SendPass();
  // Sets the record file before the first pass (the program knows its database only then).
  void SetRecordPath(const QString& path) {
    recordPath_ = path;
    recordLoaded_ = false;
  }

  PassEnd Run(const GatewayAccount& account, int leadDays, const QDate& today, const QDateTime& now);
  const PassStats& stats() const { return stats_; }
  // The lines of the last reply, as the window's memo shows them.
  const QStringList& memo() const { return memo_; }
  // What the last pass could not send and will not send again by itself: one line per row
  // given up after the gateway's refusals or taken as sent after an interrupted call.
  const QStringList& notices() const { return notices_; }

 private:
  enum Stage { kTopUp, kPurchase, kReminder };
  using Key = std::pair<int, qlonglong>;  // stage, id
  struct Accepted {
    QString text;
    QString time;   // "yyyy-MM-dd hh:mm:ss"
    QString phone;  // kept only for calls announced and not yet answered
  };
  // Marks a row the gateway refused kMaxRefusals times as failed; false when the mark
  // could not be written (the row is then given up at the next pass, without a send).
  bool GiveUp(const Key& key, const QString& phone, const QString& text, const QDateTime& now, const QString& why);
  void Handle(Stage stage, qlonglong id, const QString& phone, const QString& text, const GatewayAccount& account,
              const QDateTime& now);
  bool Mark(const Key& key, const Accepted& a, const char* state = "1");
  // Writes the batch's marks in one transaction (row by row when that fails); rows that
  // still cannot be marked move to acceptedUnmarked_.
  void FlushMarks();
  void LoadRecord();
  enum class RecordKind { Accepted, Going, Back };
  void AppendRecord(const Key& key, const Accepted& a, RecordKind kind = RecordKind::Accepted);
  void RewriteRecord();

  vcl::Connection& conn_;
  ProxyFactory factory_;
  QString recordPath_;
  std::unique_ptr<QFile> record_;
  bool recordLoaded_ = false;
  bool running_ = false;
  PassStats stats_;
  QStringList memo_;
  QStringList notices_;
  std::map<Key, Accepted> acceptedUnmarked_;
  std::map<Key, Accepted> interrupted_;  // calls out when the last program stopped
  std::map<Key, int> refusals_;
  std::vector<std::pair<Key, Accepted>> batch_;
  QElapsedTimer batchAge_;
};

// The record file of a database: "smsgate-<digest>.pending" in `folder`, the digest taken
// from what names the database (engine, server, database name), so that a record is only
// ever replayed into the database it came from.
QString RecordPathFor(const QString& folder, const QString& databaseIdentity);

}  // namespace dealer::smsgate
