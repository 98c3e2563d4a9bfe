// smsgate's send pass. Three stages in this order, each in ascending id: member top-ups
// (V_CustomerMember_Money_ServiceItems), purchases paid from the stored-value card and
// car-beauty maintenance reminders (V_Sales_Customer). Each due row is first marked sent
// (sel_send / sel_send2 "1", the text, the time) by an update that only takes a row still
// due, and its text goes out only when that update took it: of two smsgate on one
// database (two workstations, or a second copy on one) exactly one sends a row, and a row
// that cannot be marked is not sent. The text then goes out with one DirectSend through a
// fresh gateway proxy. A failed call that did not reach the gateway or that it refused
// before carrying it out (unreachable, its description unreadable, a SOAP fault, an HTTP
// 4xx) is told in the memo (the number and why) and sets the row due again for the next
// pass. A call whose whole request went out and that got no answer (a time-out) or a broken
// one (an HTTP 5xx, a body that is not the reply or is too large, no known RetCode) may
// have been sent, and the gateway has no way to ask: the row keeps its mark, is not sent
// again, and the memo and the notices say its outcome is unknown. A text the
// gateway refuses ("Faild") is set due again and tried at the next passes, at most
// kMaxRefusals times in all; then the row is marked failed (sel_send / sel_send2 "2", the
// text, the time) and the window says so: it is not sent again by itself. A row whose
// setting due again failed is set due at the next pass (the record keeps it for the next
// program).
// A pass started while one runs returns at once.
//
// With a record file, every call is announced in it before it goes out (one write, no
// sync) and its outcome appended after. The gateway keeps no record a client can ask for,
// so a call that was out when the program stopped is taken as sent: the row keeps its
// mark and the text is not sent again (a customer gets a text at most once; the window
// lists the rows so taken). The record is emptied when every row in it is marked.
#pragma once

#include <QDate>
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
  int refused = 0;    // "Faild": due again (until kMaxRefusals)
  int failed = 0;     // the mark failed, or the call never reached the gateway or was refused: due again
  int unanswered = 0;  // went out, no answer or a broken one: taken as sent, not sent again
  int unmarked = 0;   // of the record, its mark could not be made sure of: kept for the next pass
  int givenUp = 0;    // refused kMaxRefusals times: marked failed, not sent again
  int interrupted = 0;  // out when the program stopped: taken as sent and marked
  int elsewhere = 0;    // no longer due when it was to be marked: sent by another smsgate
};

inline constexpr int kMaxRefusals = 3;

class SendPass {
 public:
  using ProxyFactory = std::function<std::shared_ptr<sms::IServicesSoap>()>;
  // recordPath: the record of the calls (see above); one file per
  // database (RecordPathFor). Empty: rows are held in memory only.
  SendPass(vcl::Connection& conn, ProxyFactory factory, QString recordPath = QString());
  ~SendPass();
  // Sets the record file before the first pass (the program knows its database only then).
  void SetRecordPath(const QString& path) {
    recordPath_ = path;
    recordLoaded_ = false;
  }
  const QString& recordPath() const { return recordPath_; }

  PassEnd Run(const GatewayAccount& account, int leadDays, const QDate& today, const QDateTime& now);
  const PassStats& stats() const { return stats_; }
  // The lines of the last reply, as the window's memo shows them; after a call that failed,
  // one line naming the number and why.
  const QStringList& memo() const { return memo_; }
  // What the last pass could not send and will not send again by itself: one line per row
  // given up after the gateway's refusals, or taken as sent after a call that got no
  // answer or a broken one, or was out when the program stopped.
  const QStringList& notices() const { return notices_; }

  // The stages in their order (the first of a record's keys).
  enum Stage { kTopUp, kPurchase, kReminder };

 private:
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
  // Marks a due row sent with the text about to go out; Gone when it was no longer due.
  enum class ClaimEnd { Taken, Gone, Failed };
  ClaimEnd Claim(const Key& key, const Accepted& claim);
  // Sets a row this pass claimed due again (kept for the next pass, and in the record for
  // the next program, when that fails).
  void Release(const Key& key, const Accepted& claim);
  bool Unmark(const Key& key, const Accepted& claim);
  void SettleRecord();
  void LoadRecord();
  enum class RecordKind { Accepted, Going, Back, Release };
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
  std::map<Key, Accepted> unreleased_;  // claimed, the call failed, not yet due again
};

// The record file of a database: "smsgate-<digest>.pending" in `folder`, the digest taken
// from what names the database (engine, server, database name), so that a record is only
// ever replayed into the database it came from.
QString RecordPathFor(const QString& folder, const QString& databaseIdentity);

}  // namespace dealer::smsgate
