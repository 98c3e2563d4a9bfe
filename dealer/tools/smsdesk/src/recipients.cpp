// smsdesk's recipients (source settings, the number query, the Excel import) and the send.
#include <stdexcept>

#include "dealer/function_unit.h"
#include "dealer/session.h"
#include "smsdesk/ops.h"
#include "vcl/dialect.h"
#include "vcl/sheet.h"

namespace smsdesk {

// ================================================================ recipient source

RecipientConfig LoadRecipientConfig(vcl::Connection& conn) {
  vcl::Query q(conn);
  q.SetSQL("select id, fwqmc, dlyhm, dlmm, rjfl, rjbb, sjkmc, bdmc, bdzd, bdzd2 from InfoConfig order by id desc");
  q.Open();
  RecipientConfig c;
  if (q.IsEmpty()) return c;
  auto text = [&q](const char* column) { return q.FieldByName(QLatin1String(column)).AsString(); };
  c.id = q.FieldByName("id").AsLargeInt();
  c.fwqmc = text("fwqmc");
  c.dlyhm = text("dlyhm");
  c.dlmm = dealer::UnprotectForMachine(text("dlmm"));
  c.rjfl = text("rjfl");
  c.rjbb = text("rjbb");
  c.sjkmc = text("sjkmc");
  c.bdmc = text("bdmc");
  c.bdzd = text("bdzd");
  c.bdzd2 = text("bdzd2");
  return c;
}

bool SaveRecipientConfig(vcl::Connection& conn, const RecipientConfig& c) {
  vcl::Params p{{"fwqmc", c.fwqmc}, {"dlyhm", c.dlyhm}, {"dlmm", dealer::ProtectForMachine(c.dlmm)},
                {"rjfl", c.rjfl},   {"rjbb", c.rjbb},   {"sjkmc", c.sjkmc},
                {"bdmc", c.bdmc},   {"bdzd", c.bdzd},   {"bdzd2", c.bdzd2}};
  if (c.id != 0) {
    p.Set("id", c.id);
    return conn.Exec("update InfoConfig set fwqmc = :fwqmc, dlyhm = :dlyhm, dlmm = :dlmm, rjfl = :rjfl, rjbb = :rjbb, "
                     "sjkmc = :sjkmc, bdmc = :bdmc, bdzd = :bdzd, bdzd2 = :bdzd2 where id = :id",
                     p) > 0;
  }
  conn.Exec("insert into InfoConfig (fwqmc, dlyhm, dlmm, rjfl, rjbb, sjkmc, bdmc, bdzd, bdzd2) "
            "values (:fwqmc, :dlyhm, :dlmm, :rjfl, :rjbb, :sjkmc, :bdmc, :bdzd, :bdzd2)",
            p);
  return true;
}

const std::vector<ProductPreset>& ProductPresets() {
  static const std::vector<ProductPreset> presets = {
      {"Sorvane汽配软件V9.0", "rizirari", "Customer", "lxdh", "khmc"},
      {"Sorvane汽修软件V9.0", "kvzrepair", "RepairCustomer", "lxdh", "cphm"},
      {"Sorvane汽配软件V10.1", "kvzqpdata", "Customer", "lxdh", "khmc"},
      {"Sorvane汽修软件V10.1", "rivaradod", "R_Customer", "lxdh", "cphm"},
      {"Sorvane汽配软件V12", "kvzqp", "Customer", "lxdh", "khmc"},
      {"Sorvane汽修软件V12", "kvzqpqx", "RepairCustomer", "lxdh", "cphm"},
      {"Sorvane汽车4S软件V12", "dezez4i", "CustomerMember", "lxdh", "khmc"},
  };
  return presets;
}

const ProductPreset* FindPreset(const QString& edition) {
  for (const ProductPreset& p : ProductPresets())
    if (p.edition == edition) return &p;
  return nullptr;
}

QString MissingRecipientChoice(const RecipientConfig& c) {
  if (c.sjkmc.trimmed().isEmpty()) return QStringLiteral("请先选择【软件版本】，或填写【数据库名称】");
  if (c.bdmc.trimmed().isEmpty()) return QStringLiteral("请先选择【软件版本】，或填写【表单名称】");
  if (c.bdzd.trimmed().isEmpty()) return QStringLiteral("请先选择【软件版本】，或填写【号码字段】");
  return {};
}

void OpenRecipientSource(vcl::Connection& conn, const RecipientConfig& c, const Settings& settings) {
  // The account sets dealerdesk uses, unless the settings name others.
  const dealer::ConnectionSettings desk = dealer::DealerDeskSettings(dealer::DefaultSettingsPath(), dealer::DataFolder());
  const QString dataFolder = settings.recipientDataFolder.isEmpty() ? desk.dataFolder : settings.recipientDataFolder;
  dealer::ConnectionSettings s;
  s.Engine = settings.recipientEngine.isEmpty() ? desk.Engine : settings.recipientEngine;
  s.ServerName = c.fwqmc;
  s.UserName = c.dlyhm;
  s.Password = c.dlmm;
  s.dataFolder = dataFolder;
  dealer::OpenDatabase(conn, s, c.sjkmc);
}

QStringList QueryRecipients(vcl::Connection& source, const RecipientConfig& c, const QString& filter, bool exact) {
  // Columns are named through the table's alias: SQLite takes an unqualified quoted name
  // that names no column for a string literal, so a misspelt column would list nothing
  // instead of failing.
  const QString number = "t." + vcl::Dialect::QuoteIdent(c.bdzd);
  const bool named = !c.bdzd2.isEmpty();
  QString sql = "select " + number + (named ? ", t." + vcl::Dialect::QuoteIdent(c.bdzd2) : QString()) + " from " +
                vcl::Dialect::QuoteIdent(c.bdmc) + " t where " + number + " is not null and " + number +
                " <> '' and length(" + number + ") = 11 and substr(" + number + ", 1, 2) in ('13', '15', '18')";
  vcl::Params p;
  if (!filter.isEmpty()) {
    sql += exact ? " and " + number + " = :f" : " and " + number + " like :f escape '\\'";
    p.Set("f", exact ? filter : "%" + dealer::LikeEscape(filter) + "%");
  }
  QStringList entries;
  for (const QStringList& row : source.TextRows(sql, p)) entries << (named ? row[0] + "|" + row[1] : row[0]);
  return entries;
}

QString JoinPicked(const QStringList& ticked, bool hasNameColumn) {
  QStringList numbers;
  for (const QString& e : ticked) numbers << (hasNameColumn ? e.section('|', 0, 0) : e);
  return numbers.join(';');
}

// ================================================================ Excel import

QString ImportExcelNumbers(const QString& path) {
  const QString file = path.trimmed();
  if (file.isEmpty()) throw std::runtime_error("没有选择Excel文件");
  const vcl::SheetRows rows = vcl::ReadSheet(file, QStringLiteral("Sheet1"));
  if (rows.isEmpty()) return {};
  int column = -1;
  for (int i = 0; i < rows[0].size(); ++i)
    if (rows[0][i].toString().trimmed() == QStringLiteral("手机号码")) column = i;
  if (column < 0) return {};
  QStringList numbers;
  for (int r = 1; r < rows.size(); ++r) {
    const QVariant& cell = column < rows[r].size() ? rows[r][column] : QVariant();
    if (!cell.isValid()) continue;  // nothing in the cell: no number to send to
    numbers << cell.toString();
  }
  return numbers.join(',');
}

// ================================================================ compose and send

int CountRecipients(const QString& numbers) {
  const int n = static_cast<int>(numbers.size());
  auto blank = [&](int i) { return i < n && numbers[i] != QChar(0) && numbers[i].unicode() <= ' '; };
  auto separator = [&](int i) { return i < n && (numbers[i] == ',' || numbers[i] == ';'); };
  auto end = [&](int i) { return i >= n || numbers[i] == QChar(0); };
  int i = 0, pieces = 0;
  while (blank(i)) ++i;
  while (!end(i)) {
    if (numbers[i] == '"') {
      // A quoted piece runs to its closing quote; a doubled quote stands for one.
      ++i;
      while (!end(i)) {
        if (numbers[i] == '"') {
          if (i + 1 < n && numbers[i + 1] == '"') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
    } else {
      while (!end(i) && numbers[i].unicode() > ' ' && !separator(i)) ++i;
    }
    ++pieces;
    while (blank(i)) ++i;
    if (separator(i)) {
      if (end(i + 1)) ++pieces;  // a separator at the very end adds an empty piece
      do ++i;
      while (blank(i));
    }
  }
  return pieces;
}

bool IsDemoAccount(const Settings& settings, const QString& userId, const QString& account) {
  return userId.trimmed() == settings.demoUserId && account.trimmed() == settings.demoAccount;
}

SendResult SendAndLog(vcl::Connection& conn, dealer::sms::IServicesSoap& soap, const GatewayAccount& a,
                      const QString& mob, const QString& info, const QDateTime& now) {
  const int count = CountRecipients(mob);
  const std::string content = dealer::sms::EncodeContent(info.trimmed().toStdString());
  LogRow row;
  row.mob = mob;
  row.info = info;
  row.num = count;
  row.oper_no = dealer::Login().CurOperNo;
  row.oper_name = dealer::Login().CurOperName;
  row.oper_dept = dealer::Login().CurDept;
  row.oper_date = vcl::Dialect::DateText(now.date());
  row.oper_time = vcl::Dialect::DateTimeText(now);
  // The log row is written before the text goes out and kept only when the gateway took it:
  // a log that cannot be written stops the send, so no message goes out that the log lacks.
  vcl::Transaction t(conn);
  InsertLog(conn, row);
  const dealer::sms::SendStatus st = soap.DirectSend(a.userId.toStdString(), a.account.toStdString(),
                                                     a.password.toStdString(), mob.trimmed().toStdString(), content,
                                                     "", 1, "1");
  if (st.RetCode != dealer::sms::RetType::Sucess) return {false, QString::fromStdString(st.Msg), {}};
  try {
    t.Commit();
  } catch (const vcl::DbError& e) {
    return {true, {}, e.Message()};  // the text is out all the same
  }
  return {true, {}, {}};
}

}  // namespace smsdesk
