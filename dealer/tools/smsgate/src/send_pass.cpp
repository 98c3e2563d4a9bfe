#include "smsgate/send_pass.h"

#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

namespace dealer::smsgate {

namespace {

const char* const kTimeFormat = "yyyy-MM-dd hh:mm:ss";

QString RetName(sms::RetType code) { return code == sms::RetType::Sucess ? "Sucess" : "Faild"; }

// A stage's rows: their table and the columns of their mark (state, text, time).
struct MarkColumns {
  QString table, state, text, time;
};
MarkColumns ColumnsOf(int stage) {
  if (stage == SendPass::kTopUp) return {"CustomerMember_Money", "sel_send", "send_nr", "send_time"};
  if (stage == SendPass::kPurchase) return {"Sales", "sel_send", "send_nr", "send_time"};
  return {"Sales", "sel_send2", "send_nr2", "send_time2"};
}

}  // namespace

QString TopUpText(const QString& kh, const QString& rq, const QString& czcs, const QString& zscs, const QString& bcye,
                  const QString& company) {
  QString amount;
  if (czcs != "0") amount = "充值" + czcs + "元";
  if (zscs != "0") amount += (amount.isEmpty() ? "赠送" : "，赠送") + zscs + "元";
  return "您的会员卡" + kh + "于" + rq + "，" + amount + "，余额" + bcye + "元。【" + company + "】";
}

QString PurchaseText(const QString& kh, const QString& xsrq, const QString& jkje, const QString& bcye, const QString& company) {
  QString amount = jkje != "0" ? "消费" + jkje + "元" : QString();
  return "您的会员卡" + kh + "于" + xsrq + "，" + amount + "，余额" + bcye + "元。【" + company + "】";
}

QString ReminderText(const QString& khmc, const QString& xcby, const QString& company) {
  return "尊敬的车主：您的爱车[" + khmc + "]下次保养为" + xcby + "公里，请您届时到本店进行保养。【" + company + "】";
}

QString DueRowsSql(DueStage stage, const QString& columns) {
  const char* from =
      stage == DueStage::TopUp
          ? "FROM V_CustomerMember_Money_ServiceItems WHERE Del = '0' AND sel_old = '0' AND sel_send = '0' AND need_send = '1'"
      : stage == DueStage::Purchase
          ? "FROM V_Sales_Customer WHERE Del = '0' AND sel_old = '0' AND sel_send = '0' AND need_send = '1' AND B_czjk <> 0"
          : "FROM V_Sales_Customer WHERE car_code LIKE '%LS%' AND byrq <> '' AND byrq <= :limit AND sel_send2 = '0' "
            "AND need_send2 = '1'";
  return "SELECT " + columns + " " + from + " ORDER BY id";
}

QString ReminderLimit(const QDate& today, int leadDays) { return today.addDays(leadDays).toString("yyyy-MM-dd"); }

int LeadDays(const QString& text) {
  bool ok = false;
  int days = text.trimmed().toInt(&ok);
  return ok ? days : 0;
}

QString RecordPathFor(const QString& folder, const QString& databaseIdentity) {
  const QByteArray digest = QCryptographicHash::hash(databaseIdentity.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return QDir(folder).filePath("smsgate-" + QString::fromLatin1(digest) + ".pending");
}

SendPass::SendPass(vcl::Connection& conn, ProxyFactory factory, QString recordPath)
    : conn_(conn), factory_(std::move(factory)), recordPath_(std::move(recordPath)) {}

SendPass::~SendPass() = default;

PassEnd SendPass::Run(const GatewayAccount& account, int leadDays, const QDate& today, const QDateTime& now) {
  if (running_) return PassEnd::Busy;
  if (account.userId.trimmed().isEmpty() || account.account.trimmed().isEmpty() || account.password.trimmed().isEmpty())
    return PassEnd::MissingAccount;
  if (account.company.trimmed().isEmpty()) return PassEnd::MissingCompany;
  running_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};
  stats_ = {};
  notices_.clear();

  // Rows of the record the gateway took, and rows whose call was out when the program
  // stopped (taken as sent, see the header): their marks are made sure of, nothing is sent.
  LoadRecord();
  for (auto& [key, a] : interrupted_) {
    ++stats_.interrupted;
    notices_ << "程序上次退出时，发往" + a.phone + "的短信正在发送，结果未知，已按已发送记录，不再重发";
    acceptedUnmarked_[key] = {a.text, a.time, {}};
  }
  interrupted_.clear();
  if (!acceptedUnmarked_.empty()) {
    for (auto it = acceptedUnmarked_.begin(); it != acceptedUnmarked_.end();) {
      if (Mark(it->first, it->second)) {
        it = acceptedUnmarked_.erase(it);
      } else {
        ++stats_.unmarked;
        ++it;
      }
    }
    RewriteRecord();
  }
  // Rows this program marked to send and then could not set due again after a failed or
  // refused call.
  if (!unreleased_.empty()) {
    for (auto it = unreleased_.begin(); it != unreleased_.end();) {
      if (Unmark(it->first, it->second)) it = unreleased_.erase(it);
      else ++it;
    }
    RewriteRecord();
  }
  auto pending = [&](Stage stage, qlonglong id) { return acceptedUnmarked_.count({stage, id}) > 0; };
  // Whatever ends the pass (a failing selection throws), the record is settled.
  struct Settle {
    SendPass& pass;
    ~Settle() { pass.SettleRecord(); }
  } settle{*this};

  // One stage: every due row the statement selects, its text composed from the row.
  auto stage = [&](Stage which, const QString& sql, const vcl::Params& params, const std::function<QString(const vcl::Query&)>& compose) {
    vcl::Query q(conn_);
    q.SetSQL(sql);
    q.Bind(params);
    q.Open();
    for (; !q.Eof(); q.Next()) {
      qlonglong id = q.FieldByName("id").AsLargeInt();
      if (pending(which, id)) continue;
      const QString phone = q.FieldByName("lxdh").AsString().trimmed();
      if (auto r = refusals_.find({which, id}); r != refusals_.end() && r->second >= kMaxRefusals) {
        GiveUp(r->first, phone, compose(q), now, {});  // its mark failed before: no send
        continue;
      }
      Handle(which, id, phone, compose(q), account, now);
    }
  };
  auto text = [](const vcl::Query& q, const char* name) { return q.FieldByName(name).AsString(); };

  stage(kTopUp, DueRowsSql(DueStage::TopUp, "id, lxdh, czcs, zscs, kh, rq, bcye"), {}, [&](const vcl::Query& q) {
          return TopUpText(text(q, "kh"), text(q, "rq"), text(q, "czcs"), text(q, "zscs"), text(q, "bcye"), account.company);
        });
  stage(kPurchase, DueRowsSql(DueStage::Purchase, "id, lxdh, C_jkje, kh, xsrq, C_bcye"), {}, [&](const vcl::Query& q) {
          return PurchaseText(text(q, "kh"), text(q, "xsrq"), text(q, "C_jkje"), text(q, "C_bcye"), account.company);
        });
  stage(kReminder, DueRowsSql(DueStage::Reminder, "id, lxdh, khmc, xcby"),
        vcl::Params{{"limit", ReminderLimit(today, leadDays)}},
        [&](const vcl::Query& q) { return ReminderText(text(q, "khmc"), text(q, "xcby"), account.company); });
  return PassEnd::Done;
}

void SendPass::Handle(Stage stage, qlonglong id, const QString& phone, const QString& text, const GatewayAccount& account,
                      const QDateTime& now) {
  memo_.clear();
  const Key key{stage, id};
  // The row is marked sent before its text goes out, and only while it is still due: of two
  // smsgate on one database (two workstations, or a second copy) one takes the row and the
  // other leaves it. A row that cannot be marked is not sent.
  const Accepted claim{text, now.toString(kTimeFormat), {}};
  switch (Claim(key, claim)) {
    case ClaimEnd::Taken:
      break;
    case ClaimEnd::Gone:
      ++stats_.elsewhere;
      return;
    case ClaimEnd::Failed:
      ++stats_.failed;  // stays due; the next pass tries again
      return;
  }
  // Announced before it goes: a program stopped during the call finds it in the record.
  AppendRecord(key, {text, claim.time, phone}, RecordKind::Going);
  sms::SendStatus reply;
  try {
    reply = factory_()->DirectSend(account.userId.trimmed().toStdString(), account.account.trimmed().toStdString(),
                                   account.password.trimmed().toStdString(), phone.toStdString(),
                                   sms::EncodeContent(text.trimmed().toStdString()), "", 1, "1");
  } catch (const sms::GatewayError& e) {
    if (e.requestSent()) {
      // The gateway has the request and may well have sent it (no answer came, or one that
      // is neither the reply nor a refusal); sending it again could reach the customer
      // twice. As with a call out when the program stopped, the row keeps its mark and the
      // window says the outcome is unknown.
      refusals_.erase(key);
      AppendRecord(key, claim);
      ++stats_.unanswered;
      memo_ << "发往" + phone + "的短信已交给网关，但未得到明确答复（" + QString::fromUtf8(e.what()) + "）";
      notices_ << "发往" + phone + "的短信结果未知，已按已发送记录，不再重发";
      return;
    }
    Release(key, claim);
    ++stats_.failed;  // not sent: stays due, the next pass tries again
    memo_ << "发往" + phone + "的短信未能发出（" + QString::fromUtf8(e.what()) + "），下次再试";
    return;
  }
  memo_ << "代码:" + RetName(reply.RetCode) << "信息:" + QString::fromStdString(reply.Msg)
        << "工作ID:" + QString::number(reply.JobID) << "成功数量:" + QString::number(reply.OKPhoneCounts)
        << "发送状态:" + QString::number(reply.StockReduced) << "错误电话:" + QString::fromStdString(reply.ErrPhones);
  if (reply.RetCode != sms::RetType::Sucess) {
    ++stats_.refused;
    if (++refusals_[key] >= kMaxRefusals && GiveUp(key, phone, text, now, QString::fromStdString(reply.Msg))) {
      AppendRecord(key, {}, RecordKind::Back);
      return;
    }
    Release(key, claim);
    return;
  }
  refusals_.erase(key);
  AppendRecord(key, claim);
  ++stats_.sent;
}

SendPass::ClaimEnd SendPass::Claim(const Key& key, const Accepted& a) {
  const MarkColumns c = ColumnsOf(key.first);
  const QString sql = "UPDATE " + c.table + " SET " + c.state + " = '1', " + c.text + " = :nr, " + c.time +
                      " = :t WHERE id = :id AND " + c.state + " = '0'";
  try {
    return conn_.Exec(sql, vcl::Params{{"nr", a.text}, {"t", a.time}, {"id", key.second}}) == 1 ? ClaimEnd::Taken
                                                                                                  : ClaimEnd::Gone;
  } catch (const vcl::DbError&) {
    return ClaimEnd::Failed;
  }
}

void SendPass::Release(const Key& key, const Accepted& claim) {
  if (Unmark(key, claim)) {
    AppendRecord(key, {}, RecordKind::Back);
    return;
  }
  // Set due at the next pass, also by the next program: until then the row reads as sent.
  unreleased_[key] = claim;
  AppendRecord(key, claim, RecordKind::Release);
}

bool SendPass::Unmark(const Key& key, const Accepted& claim) {
  const MarkColumns c = ColumnsOf(key.first);
  const QString sql = "UPDATE " + c.table + " SET " + c.state + " = '0', " + c.text + " = '', " + c.time +
                      " = '' WHERE id = :id AND " + c.state + " = '1' AND " + c.text + " = :nr AND " + c.time + " = :t";
  try {
    conn_.Exec(sql, vcl::Params{{"nr", claim.text}, {"t", claim.time}, {"id", key.second}});
    return true;
  } catch (const vcl::DbError&) {
    return false;
  }
}

bool SendPass::GiveUp(const Key& key, const QString& phone, const QString& text, const QDateTime& now, const QString& why) {
  if (!Mark(key, {text, now.toString(kTimeFormat), {}}, "2")) return false;
  refusals_.erase(key);
  ++stats_.givenUp;
  notices_ << "发往" + phone + "的短信被网关拒绝" + QString::number(kMaxRefusals) + "次" + (why.isEmpty() ? QString() : "（" + why + "）") +
                  "，已记为发送失败，不再重发";
  return true;
}

void SendPass::SettleRecord() {
  if (record_) RewriteRecord();  // the pass's announcements and ends are settled
}

// ---------------------------------------------------------------- the record file
// Lines of tab-separated fields, in the order they happened: an accepted row is stage, id,
// time and the text (percent-encoded); a call about to go out adds "going" and the phone;
// the end of a call that was not accepted is stage, id, two empty fields and "back", or, when
// its row could not be set due again, the claim's time and text and "release". A line cut
// short by a crash is skipped.

namespace {
QByteArray RecordLine(int stage, qlonglong id, const QString& time, const QString& text) {
  return QByteArray::number(stage) + '\t' + QByteArray::number(id) + '\t' + time.toUtf8() + '\t' + QUrl::toPercentEncoding(text) +
         '\n';
}
}  // namespace

void SendPass::LoadRecord() {
  if (recordLoaded_ || recordPath_.isEmpty()) return;
  recordLoaded_ = true;
  QFile f(recordPath_);
  if (!f.open(QIODevice::ReadOnly)) return;
  while (!f.atEnd()) {
    const QByteArray line = f.readLine();
    if (!line.endsWith('\n')) break;
    const QList<QByteArray> parts = line.chopped(1).split('\t');
    bool okStage = false, okId = false;
    const int stage = parts.value(0).toInt(&okStage);
    const qlonglong id = parts.value(1).toLongLong(&okId);
    if (parts.size() < 4 || !okStage || !okId || stage < kTopUp || stage > kReminder) continue;
    const Key key{stage, id};
    if (parts.size() == 4) {
      acceptedUnmarked_[key] = {QUrl::fromPercentEncoding(parts[3]), QString::fromUtf8(parts[2]), {}};
      interrupted_.erase(key);
    } else if (parts.size() == 6 && parts[4] == "going") {
      interrupted_[key] = {QUrl::fromPercentEncoding(parts[3]), QString::fromUtf8(parts[2]), QString::fromUtf8(parts[5])};
    } else if (parts.size() == 5 && parts[4] == "back") {
      interrupted_.erase(key);
    } else if (parts.size() == 5 && parts[4] == "release") {
      interrupted_.erase(key);
      unreleased_[key] = {QUrl::fromPercentEncoding(parts[3]), QString::fromUtf8(parts[2]), {}};
    }
  }
}

void SendPass::AppendRecord(const Key& key, const Accepted& a, RecordKind kind) {
  if (recordPath_.isEmpty()) return;
  if (!record_) {
    record_ = std::make_unique<QFile>(recordPath_);
    if (!record_->open(QIODevice::WriteOnly | QIODevice::Append)) {
      record_.reset();
      return;
    }
  }
  QByteArray line = kind == RecordKind::Back ? RecordLine(key.first, key.second, {}, {}) : RecordLine(key.first, key.second, a.time, a.text);
  if (kind == RecordKind::Going) line.insert(line.size() - 1, "\tgoing\t" + a.phone.toUtf8());
  if (kind == RecordKind::Back) line.insert(line.size() - 1, "\tback");
  if (kind == RecordKind::Release) line.insert(line.size() - 1, "\trelease");
  record_->write(line);
  record_->flush();  // into the system's hands: it outlives this process
}

void SendPass::RewriteRecord() {
  if (recordPath_.isEmpty()) return;
  record_.reset();
  if (acceptedUnmarked_.empty() && unreleased_.empty()) {
    QFile::remove(recordPath_);
    return;
  }
  QFile f(recordPath_);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  for (const auto& [key, a] : acceptedUnmarked_)
    f.write(RecordLine(key.first, key.second, a.time, a.text));
  for (const auto& [key, a] : unreleased_) {
    QByteArray line = RecordLine(key.first, key.second, a.time, a.text);
    f.write(line.insert(line.size() - 1, "\trelease"));
  }
}

bool SendPass::Mark(const Key& key, const Accepted& a, const char* state) {
  const MarkColumns c = ColumnsOf(key.first);
  const QString sql =
      "UPDATE " + c.table + " SET " + c.state + " = :s, " + c.text + " = :nr, " + c.time + " = :t WHERE id = :id";
  try {
    return conn_.Exec(sql, vcl::Params{{"s", QString::fromLatin1(state)}, {"nr", a.text}, {"t", a.time}, {"id", key.second}}) == 1;
  } catch (const vcl::DbError&) {
    return false;
  }
}

}  // namespace dealer::smsgate
