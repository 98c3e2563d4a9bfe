/*
 * Gives the forms their common services: new bill numbers, pinyin and wubi initials, amounts in
 * Chinese characters, coded card values, and filling, clearing and keyboard movement of inputs.
 * NewBillCode reads the highest number, derives the next and inserts the new bill's row under one
 * write lock, so the number is taken when the lock ends. The combo fillers share the data module's
 * Query_cx and close it when done, so a caller must not be reading from that query itself. The
 * pinyin path goes from Unicode through GBK bytes to two letter tables.
 */
#include "dealer/function_unit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTextEdit>
#include <stdexcept>
#include <vector>

#include "dealer/data_module.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "vcl/data.h"

namespace dealer {

namespace {

std::function<void()> g_billHook;

// Table names are joined into the SQL text, where they cannot be bound, so NewBillCode accepts
// only the names listed here.
const char* const kBillTables[] = {"Sales", "Storage", "Stocktaking", "Repair",
                                   "RepairSalesList_Take", "RepairItemList_Take"};

// Digits of the serial for each numbering mode; 0 stands for any other mode and means that no
// number is given.
int SerialWidth(const QString& mode) {
  if (mode == "1") return 3;
  if (mode == "2") return 4;
  if (mode == "3") return 5;
  if (mode == "4") return 6;
  return 0;
}

QString LikeContains(const QString& text) { return "%" + LikeEscape(text) + "%"; }

}  // namespace

// The result is free only while the lock lasts, so the caller must insert its row in the same
// transaction. An empty table starts at 1.
int NextCodeIdLocked(vcl::Connection& conn, const QString& table) {
  vcl::LockTableForWrite(conn, table);
  return conn.Scalar("select coalesce(max(code_id), 0) from " + table).toInt() + 1;
}

namespace {

// Holds the write lock of one bill table until Commit() or destruction (rollback).
class BillTableLock {
 public:
  // Three situations: PostgreSQL locks the table inside a transaction; SQLite with a transaction
  // already open goes through vcl::Transaction, as a second begin would fail; SQLite without one
  // starts its own. A plain begin would take SQLite's write lock only at the first write, after
  // the highest number had been read.
  BillTableLock(vcl::Connection& c, const QString& table) : conn_(c) {
    if (c.engine() == vcl::Engine::PostgreSQL || c.InTransaction()) {
      tx_ = std::make_unique<vcl::Transaction>(c);
      vcl::LockTableForWrite(c, table);
    } else {
      c.Exec("begin immediate");  // SQLite: the write lock now, waiting for other writers
      raw_ = true;
    }
  }
  // An exception leaving a destructor would end the program, above all while another one is
  // already unwinding, so a failed rollback is swallowed. The tx_ case is left to the transaction
  // object's own destructor.
  ~BillTableLock() {
    if (done_) return;
    try {
      if (raw_) conn_.Exec("rollback");
    } catch (...) {
    }
  }
  void Commit() {
    if (tx_) tx_->Commit();
    if (raw_) conn_.Exec("commit");
    // Set last: if the commit throws, the destructor still tries to roll back.
    done_ = true;
  }

 private:
  vcl::Connection& conn_;
  std::unique_ptr<vcl::Transaction> tx_;
  bool raw_ = false;
  bool done_ = false;
};

// Second level of GB2312 (lead bytes 0xD8 to 0xF7): the initial of each character.
const char* const kLevel2[] = {
    "CJWGNSPGCGNESYPBTYYZDXYKYGTDJNMJQMBSGZSCYJSYYZPGKBZGYCYWYKGKLJSWKPJQHYZWDDZLSGMRYPYWWCCKZNKYDG",
    "TTNJJEYKKZYTCJNMCYLQLYPYQFQRPZSLWBTGKJFYXJWZLTBNCXJJJJZXDTTSQZYCDXXHGCKBPHFFSSYYBGMXLPBYLLLHLX",
    "SPZMYJHSOJNGHDZQYKLGJHXGQZHXQGKEZZWYSCSCJXYEYXADZPMDSSMZJZQJYZCDJEWQJBDZBXGZNZCPWHKXHQKMWFBPBY",
    "DTJZZKQHYLYGXFPTYJYYZPSZLFCHMQSHGMXXSXJJSDCSBBQBEFSJYHXWGZKPYLQBGLDLCCTNMAYDDKSSNGYCSGXLYZAYBN",
    "PTSDKDYLHGYMYLCXPYCJNDQJWXQXFYYFJLEJBZRXCCQWQQSBZKYMGPLBMJRQCFLNYMYQMSQYRBCJTHZTQFRXQHXMJJCJLX",
    "QGJMSHZKBSWYEMYLTXFSYDSGLYCJQXSJNQBSCTYHBFTDCYZDJWYGHQFRXWCKQKXEBPTLPXJZSRMEBWHJLBJSLYYSMDXLCL",
    "QKXLHXJRZJMFQHXHWYWSBHTRXXGLHQHFNMCYKLDYXZPWLGGSMTCFPAJJZYLJTYANJGBJPLQGDZYQYAXBKYSECJSZNSLYZH",
    "ZXLZCGHPXZHZNYTDSBCJKDLZAYFMYDLEBBGQYZKXGLDNDNYSKJSHDLYXBCGHXYPKDQMMZNGMMCLGWZSZXZJFZNMLZZTHCS",
    "YDBDLLSCDDNLKJYKJSYCJLKOHQASDKNHCSGANHDAASHTCPLCPQYBSDMPJLPCJOQLCDHJJYSPRCHNKNNLHLYYQYHWZPTCZG",
    "WWMZFFJQQQQYXACLBHKDJXDGMMYDJXZLLSYGXGKJRYWZWYCLZMSSJZLDBYDCPCXYHLXCHYZJQSQQAGMNYXPFRKSSBJLYXY",
    "SYGLNSCMHCWWMNZJJLXXHCHSYD CTXRYCYXBYHCSMXJSZNPWGPXXTAYBGAJCXLYSDCCWZOCWKCCSBNHCPDYZNFCYYTYCKX",
    "KYBSQKKYTQQXFCWCHCYKELZQBSQYJQCCLMTHSYWHMKTLKJLYCXWHEQQHTQHZPQSQSCFYMMDMGBWHWLGSLLYSDLMLXPTHMJ",
    "HWLJZYHZJXHTXJLHXRSWLWZJCBXMHZQXSDZPMGFCSGLSXYMJSHXPJXWMYQKSMYPLRTHBXFTPMHYXLCHLHLZYLXGSSSSTCL",
    "SLDCLRPBHZHXYYFHBBGDMYCNQQWLQHJJZYWJZYEJJDHPBLQXTQKWHLCHQXAGTLXLJXMSLXHTZKZJECXJCJNMFBYCSFYWYB",
    "JZGNYSDZSQYRSLJPCLPWXSDWEJBJCBCNAYTWGMPABCLYQPCLZXSBNMSGGFNZJJBZSFZYNDXHPLQKZCZWALSBCCJXJYZHWK",
    "YPSGXFZFCDKHJGXDLQFSGDSLQWZKXTMHSBGZMJZRGLYJBPMLMSXLZJQQHZSJCZYDJWBMJKLDDPMJEGXYHYLXHLQYQHKYCW",
    "CJMYYXNATJHYCCXZPCQLBZWWYTWBQCMLPMYRJCCCXFPZNZZLJPLXXYZTZLGDLDCKLYRLZGQTGJHHGJLJAXFGFJZSLCFDQZ",
    "LCLGJDJCSNCLLJPJQDCCLCJXMYZFTSXGCGSBRZXJQQCTZHGYQTJQQLZXJYLYLBCYAMCSTYLPDJBYREGKJZYZHLYSZQLZNW",
    "CZCLLWJQJJJKDGJZOLBBZPPGLGHTGZXYGHZMYCNQSYCYHBHGXKAMTXYXNBSKYZZGJZLQJDFCJXDYGJQJJPMGWGJJJPKQSB",
    "GBMMCJSSCLPQPDXCDYYKYWCJDDYYGYWRHJRTGZNYQLDKLJSZZGZQZJGDYKSHPZMTLCPWNJAFYZDJCNMWESCYGLBTZCGMSS",
    "LLYXQSXSBSJSBBGGGHFJLYPMZJNLYYWDQSHZXTYYWHMCYHYWDBXBTLMSYYYFSXJCSDXXLHJHF SXZQHFZMZCZTQCXZXRTT",
    "DJHNNYZQQMNQDMMGLYDXMJGDHCDYZBFFALLZTDLTFXMXQZDNGWQDBDCZJDXBZGSQQDDJCMBKZFFXMKDMDSYYSZCMLJDSYN",
    "SPRSKMKMPCKLGDBQTFZSWTFGGLYPLLJZHGJJGYPZLTCSMCNBTJBQFKTHBYZGKPBBYMTDSSXTBNPDKLEYCJNYCDYKZDDHQH",
    "SDZSCTARLLTKZLGECLLKJLQJAQNBDKKGHPJTZQKSECSHALQFMMGJNLYJBBTMLYZXDCJPLDLPCQDHZYCBZSCZBZMSLJFLKR",
    "ZJSNFRGJHXPDHYJYBZGDLJCSEZGXLBLHYXTWMABCHECMWYJYZLLJJYHLGBDJLSLYGKDZPZXJYYZLWCXSZFGWYYDLYHCLJS",
    "CMBJHBLYZLYCBLYDPDQYSXQZBYTDKYYJYYCNRJMPDJGKLCLJBCTBJDDBBLBLCZQRPPXJCGLZCSHLTOLJNMDDDLNGKAQHQH",
    "JHYKHEZNMSHRP QQJCHGMFPRXHJGDYCHGHLYRZQLCYQJNZSQTKQJYMSZSWLCFQQQXYFGGYPTQWLMCRNFKKFSYYLQBMQAMM",
    "MYXCTPSHCPTXXZZSMPHPSHMCLMLDQFYQXSZYJDJJZZHQPDSZGLSTJBCKBXYQZJSGPSXQZQZRQTBDKYXZKHHGFLBCSMDLDG",
    "DZDBLZYYCXNNCSYBZBFGLZZXSWMSCCMQNJQSBDQSJTXXMBLTXZCLZSHZCXRQJGJYLXZFJPHYXZQQYDFQJJLZZNZJCDGZYG",
    "CTXMZYSCTLKPHTXHTLBJXJLXSCDQXCBBTJFQZFSLTJBTKQBXXJJLJCHCZDBZJDCZJDCPRNPQCJPFCZLCLZXBDMXMPHJSGZ",
    "GSZZQLYLWTJPFSYASMCJBTZYYCWMYTCSJJLQCQLWZMALBXYFBPNLSFHTGJWEJJXXGLLJSTGSHJQLZFKCGNNDSZFDEQFHBS",
    "AQTGYLBXMMYGSZLDYDQMJJRGBJTKGDHGKBLQKBDMBYLXWCXYTTYBKMRTJZXQJBHLMHMJJZMQASLDCYXYQDLQCAFYWYXQHZ",
};

// First level of GB2312 (lead bytes 0xB0 to 0xD7), in pinyin order: first code of each letter.
struct LetterStart {
  // Lead byte times 256 plus trail byte, the same form GetCharPinyinInitial computes.
  int code;
  char letter;
};
// Must stay in ascending order, since the look-up keeps the last entry not above the code. I, U
// and V are absent because no pinyin syllable begins with them.
const LetterStart kLevel1[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};
// Lead bytes whose entire row falls under one letter of kLevel1, so the trail byte does not
// matter. 0xB1, for instance, lies wholly between the start of B at 0xB0C5 and the start of C at
// 0xB2C1.
bool WholeRowLetter(unsigned char lead) {
  switch (lead) {
    case 0xB1: case 0xB3: case 0xB5: case 0xBA: case 0xBC: case 0xBD: case 0xBE: case 0xC1:
    case 0xC3: case 0xC7: case 0xC9: case 0xCA: case 0xCC: case 0xCF: case 0xD0: case 0xD2:
    case 0xD3: case 0xD5: case 0xD6: case 0xD7:
      return true;
    default:
      return false;
  }
}

// Expects an open query and closes it. With selectFirst "1" the first entry is chosen, which is
// the blank one if emptyFirst is set; with any other value an editable box gets back the text it
// showed before, even if the new list lacks it.
void FillCombo(QComboBox* box, vcl::Query& q, const QString& column, bool emptyFirst, const QString& selectFirst) {
  const QString text = box->currentText();
  box->clear();
  if (emptyFirst) box->addItem(QString());
  for (q.First(); !q.Eof(); q.Next()) box->addItem(q.FieldByName(column).AsString());
  q.Close();
  if (selectFirst == "1" && box->count() > 0) box->setCurrentIndex(0);
  else if (box->isEditable()) box->setEditText(text);
}

void FillFromDictionary(QComboBox* box, const QString& table, const QString& category, const QString& order,
                        bool emptyFirst, const QString& selectFirst) {
  // The table and order go into the SQL as they are and must be fixed names from the program; only
  // the category is bound.
  vcl::Query& q = Data().Query_cx;
  q.SetSQL("select mc from " + table + " where lb = :lb order by " + order);
  q.Bind("lb", category);
  q.Open();
  FillCombo(box, q, "mc", emptyFirst, selectFirst);
}

// A widget with a focus proxy is passed over, because setting the focus on it would hand it to
// another widget. Visibility is judged relative to the form, so this also works before the form is
// shown.
bool Focusable(QWidget* w, QWidget* form) {
  return w && w != form && form->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(form) &&
         (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

void MoveFocus(QWidget* form, bool next) {
  QWidget* start = QApplication::focusWidget();
  // With the focus outside the form, or nowhere, the walk begins at the form itself. The focus
  // chain is a ring, so the loop ends after one round at the latest and leaves the focus alone if
  // nothing can take it.
  if (!start || !form->isAncestorOf(start)) start = form;
  QWidget* w = start;
  do {
    w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    if (Focusable(w, form)) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  } while (w && w != start);
}

// True means the key has been used and the caller should not pass it on. Enter moves forward even
// from within a grid, while Left inside one of the grids is left to the grid for its own cell
// movement. Null grids are skipped.
bool KeyNav(QWidget* form, std::initializer_list<QWidget*> grids, QKeyEvent* key) {
  if (!form || !key) return false;
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    MoveFocus(form, true);
    return true;
  }
  if (key->key() == Qt::Key_Left) {
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* g : grids)
      if (g && focus && (focus == g || g->isAncestorOf(focus))) return false;
    MoveFocus(form, false);
    return true;
  }
  return false;
}

}  // namespace

QString LikeEscape(const QString& text) {
  QString t = text;
  // The backslash has to go first; done later, it would double the ones added for % and _. "a_b%"
  // becomes "a\_b\%", which matches literally only in a query that says escape '\'.
  return t.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
}

bool IsBillTable(const QString& table) {
  for (const char* t : kBillTables)
    if (table == QLatin1String(t)) return true;
  return false;
}

QString NextSerial(const QString& highest, int width) {
  // The first bill of a period: width 3 gives "001".
  if (highest.isEmpty()) return QString("1").rightJustified(width, '0');
  // Normally the serial is the last width characters, so with width 3 "XS-2405-012" gives 012 and
  // then "013". For "XS-2405-1000" the part after the last dash is longer than the width and is
  // used whole, giving "1001" instead of counting on from 000.
  QString tail = highest.right(width);
  const QString last = highest.mid(highest.lastIndexOf('-') + 1);
  if (last.size() > width) tail = last;  // a serial that has outgrown its width
  // A serial shorter than the width drags its dash along: the last three characters of
  // "XS-2405-12" are "-12", which would otherwise be read as a negative number.
  tail.remove('-');
  bool ok = false;
  qlonglong n = tail.toLongLong(&ok);
  if (!ok || tail.isEmpty()) throw std::invalid_argument(("'" + tail + "' is not a valid integer value").toStdString());
  // rightJustified pads but does not cut, so 999 is followed by "1000".
  return QString::number(n + 1).rightJustified(width, '0');
}

void SetNewBillCodeHook(std::function<void()> hook) { g_billHook = std::move(hook); }

QString NewBillCode(const QString& table, const QString& prefix) { return NewBillCode(Data().Conn, table, prefix); }

// Returns the number with its row already in the table, or an empty string, with nothing inserted,
// when the numbering mode is unknown. Any exception before the commit rolls the row back and
// leaves the number free.
QString NewBillCode(vcl::Connection& conn, const QString& table, const QString& prefix) {
  if (!IsBillTable(table)) throw std::invalid_argument(("not a bill table: " + table).toStdString());
  const ParamValues& p = Params();
  const int width = SerialWidth(p.cs_qt_dh);
  if (width == 0) return QString();
  const QString key = prefix + "-" + p.BillPeriod;

  // Taken before the highest number is read. Otherwise two workstations could read the same number
  // and both hand out the one after it.
  BillTableLock lock(conn, table);
  vcl::Query q(conn);
  // Longest first: a serial that has outgrown its width (1000 after 999) is the highest,
  // though "999" sorts after "1000" as text.
  const QString order = conn.engine() == vcl::Engine::PostgreSQL ? "car_code collate \"C\"" : "car_code";
  q.SetSQL("select car_code from " + table + " where car_code like :key escape '\\' order by length(car_code) desc, " +
           order + " desc limit 1");
  q.Bind("key", LikeContains(key));
  q.Open();
  const QString highest = q.IsEmpty() ? QString() : q.Fields(0).AsString();
  q.Close();
  auto compose = [&](const QString& serial) {
    // Mode 4 counts without a period: prefix XS gives "XS-000001", where mode 1 with period 2405
    // gives "XS-2405-001".
    return p.cs_qt_dh == "4" ? prefix + "-" + serial : prefix + "-" + p.BillPeriod + "-" + serial;
  };
  QString number = compose(NextSerial(highest, width));
  // The highest number need not be the last one given (numbers of another mode also
  // contain the key): never hand out a number that is already taken.
  while (conn.Scalar("select 1 from " + table + " where car_code = :c", {{"c", number}}).isValid())
    number = compose(NextSerial(number, width));
  // Runs while the lock is held and the number is chosen but not yet inserted.
  if (auto hook = g_billHook) hook();  // a copy: the hook may replace itself

  const QDateTime now = QDateTime::currentDateTime();
  const QString nowText = now.toString("yyyy-MM-dd hh:mm:ss");
  const QString user = Login().CurUserName;
  // A repair bill starts with its three dates jcrq, ywgrq and wgrq set to today and two others as
  // empty text rather than null; the other tables need only the common columns.
  if (table == "Repair") {
    const QString today = now.date().toString("yyyy-MM-dd");
    conn.Exec("insert into Repair (car_code, car_bs, oper_name, oper_time, jcrq, ywgrq, wgrq, zkrq, hfrq, "
              "car_name, car_time) values (:code, '0', :user, :now, :today, :today, :today, '', '', :user, :now)",
              {{"code", number}, {"user", user}, {"now", nowText}, {"today", today}});
  } else {
    conn.Exec("insert into " + table + " (car_code, car_bs, oper_name, oper_time) values (:code, '0', :user, :now)",
              {{"code", number}, {"user", user}, {"now", nowText}});
  }
  lock.Commit();
  return number;
}

// Takes the two bytes of a GB2312 character and returns its capital letter, or 0 outside the two
// character areas. The first area is sorted by pinyin and needs just the start of each letter; the
// second is not, so it has a letter for every position.
char GetCharPinyinInitial(unsigned char lead, unsigned char trail) {
  if (lead >= 0xB0 && lead <= 0xD7) {
    if (!WholeRowLetter(lead) && (trail < 0xA1 || trail > 0xFE)) return '\0';
    const int code = WholeRowLetter(lead) ? lead * 256 + 0xA1 : lead * 256 + trail;
    // An exception to the table, which would give C for this code.
    if (code == 0xB2CE) return 'S';
    char letter = '\0';
    for (const LetterStart& s : kLevel1)
      if (code >= s.code) letter = s.letter;
    return letter;
  }
  if (lead >= 0xD8 && lead <= 0xF7) {
    if (trail < 0xA1 || trail > 0xFE) return '\0';
    // Each row has 94 positions, trail bytes 0xA1 to 0xFE, which become indexes 0 to 93.
    return kLevel2[lead - 0xD8][trail - 0xA1];
  }
  return '\0';
}

namespace {
// The initial of one character of the basic plane, found once per thread and character:
// imports ask for the initials of every name of a sheet, and a GBK encoder costs more to
// make than the look-up itself. 0: the character has none.
char PinyinInitialOf(char16_t c) {
  // -1: not looked up yet.
  thread_local std::vector<signed char> memo(0x10000, -1);
  // Kept per thread like the memo, because an encoder carries state and must not be shared between
  // threads.
  thread_local QStringEncoder enc("GBK");
  signed char& m = memo[c];
  if (m < 0) {
    // Stored before encoding, so a character without an initial is remembered as well and not
    // encoded again.
    m = 0;
    // Characters count when they are double-byte GBK characters of the Chinese areas
    // (lead byte 0xA0 or above); anything else has no initial and is dropped.
    enc.resetState();
    const QByteArray b = enc.encode(QStringView(&c, 1));
    if (!enc.hasError() && b.size() == 2 && static_cast<unsigned char>(b[0]) >= 0xA0)
      m = static_cast<signed char>(GetCharPinyinInitial(static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1])));
  }
  return static_cast<char>(m);
}
}  // namespace

// ASCII is kept as it stands and characters without an initial disappear, so "张三A1" becomes
// "ZSA1". The result can therefore be shorter than the text.
QString GetPinyinInitials(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80) {
      out += ch;
      continue;
    }
    // Characters outside the basic plane (surrogate pairs) are not in GBK: no initial.
    if (ch.isSurrogate()) continue;
    if (const char c = PinyinInitialOf(u)) out += QLatin1Char(c);
  }
  return out;
}

QString GetWubiCode(const QString& text) { return GetWubiCode(Data().Conn, text); }

// Takes the first letter of each character's code, from the row with the lowest id when there are
// several. Characters not in the table are left out, ASCII included unless it has a row. This
// costs one query per character; WubiCoder suits long lists better.
QString GetWubiCode(vcl::Connection& conn, const QString& text) {
  QString out;
  vcl::Query q(conn);
  q.SetSQL("select CH_WBJM from ChinaWbM where CH_HZ = :ch order by id limit 1");
  for (int i = 0; i < text.size(); ++i) {
    QString ch = text.mid(i, text[i].isHighSurrogate() ? 2 : 1);
    // Steps over the second half of a surrogate pair. A high surrogate at the very end yields a
    // single unit, and nothing is skipped.
    i += ch.size() - 1;
    q.Close();
    q.Bind("ch", ch);
    q.Open();
    if (!q.IsEmpty()) out += q.Fields(0).AsString().left(1);
  }
  q.Close();
  return out;
}

// Reads the whole table once, so that Code needs no further queries. Rows changed afterwards are
// not seen by an existing coder.
WubiCoder::WubiCoder(vcl::Connection& conn) : single_(0x10000, 0) {
  vcl::Query q(conn);
  q.SetSQL("select CH_HZ, CH_WBJM from ChinaWbM order by id desc").Open();
  // Newest first, so the oldest code of a character is the one that stays. Only a text
  // of one character can match what Code looks up: one unit, or a high surrogate and the
  // unit after it.
  for (q.First(); !q.Eof(); q.Next()) {
    const QString ch = q.Fields(0).AsString(), code = q.Fields(1).AsString();
    // An empty code is stored as 0, meaning no letter. It still overwrites a newer row's letter,
    // which matches GetWubiCode, where the oldest row decides even if its code is empty.
    const char16_t letter = code.isEmpty() ? 0 : code[0].unicode();
    if (ch.size() == 1)
      single_[ch[0].unicode()] = letter;
    else if (ch.size() == 2 && ch[0].isHighSurrogate())
      pairs_.insert(quint32(ch[0].unicode()) << 16 | ch[1].unicode(), letter);
  }
}

QString WubiCoder::Code(const QString& text) const {
  QString out;
  const qsizetype n = text.size();
  const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t letter;
    // Pairs are looked up under the same key the constructor built, high unit in the upper 16
    // bits. An unknown pair gives 0 and adds nothing.
    if (QChar::isHighSurrogate(u[i]) && i + 1 < n) {
      letter = pairs_.value(quint32(u[i]) << 16 | u[i + 1], 0);
      ++i;
    } else {
      letter = single_[u[i]];
    }
    if (letter) out += QChar(letter);
  }
  return out;
}

QString MoneyToChinese(double amount) { return MoneyToChinese(Decimal::FromDouble(amount)); }

QString MoneyToChinese(Decimal amount) {
  static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
  static const QString units = QStringLiteral("元拾佰仟万拾佰仟亿拾佰仟万");
  // Rounded to the fen exactly: 0.285 is 贰角玖分, not the 贰角捌分 of 0.285 * 100 in binary.
  const qlonglong cents = amount.Abs().Round(2).Units() / (Decimal::kUnit / 100);
  // Also reached by amounts that round to nothing, such as 0.004 or -0.004, so no minus sign
  // appears before a zero.
  if (cents == 0) return QStringLiteral("零");
  const bool belowOne = cents < 100;
  const QString whole = QString::number(cents / 100);
  const int fen = static_cast<int>(cents % 10), jiao = static_cast<int>((cents / 10) % 10);

  QString intPart;
  const int n = whole.size();
  // Runs from the ones upwards, putting each piece in front; p is the position counted from the
  // right, with 元 at 1, 万 at 5 and 亿 at 9.
  for (int p = 1; p <= n; ++p) {
    const int d = whole[n - p].digitValue();
    const bool prevZero = p == 1 ? belowOne : whole[n - p + 1] == '0';
    QString piece;
    // A run of zeros is written as one 零, at its lowest place, and not at all when it reaches down
    // to 元, 万 or 亿. So 1005 reads 壹仟零伍元整: the tens zero stands next to the 5 and is written, the
    // hundreds zero follows another zero and is dropped.
    if (!(d == 0 && (prevZero || p == 1 || p == 5 || p == 9))) piece += digits[d];
    // 元, 万 and 亿 are written even over a zero digit, since they name the whole group: 100000 is
    // 壹拾万元整. Below one yuan 元 is left out.
    const bool unit = d != 0 || p == 5 || p == 9 || (p == 1 && !belowOne);
    if (unit && p <= units.size()) piece += units[p - 1];
    intPart.prepend(piece);
  }
  // When the whole 万 group is zero its unit still appears right after 亿: 100000000 first comes out
  // as 壹亿万元.
  intPart.replace(QStringLiteral("亿万"), QStringLiteral("亿"));

  // 整 closes an amount without fen: 1.50 is 壹元伍角整. A missing jiao before fen is marked with 零 only
  // if yuan precede it, so 1.05 is 壹元零伍分 but 0.05 is 伍分.
  QString frac = fen != 0 ? QString(digits[fen]) + "分" : QStringLiteral("整");
  if (jiao != 0) frac.prepend(QString(digits[jiao]) + "角");
  else if (fen != 0 && !belowOne) frac.prepend(QStringLiteral("零"));
  return (amount.IsNegative() ? QStringLiteral("-") : QString()) + intPart + frac;
}

QString IfThenStr(bool flag, const QString& a, const QString& b) { return flag ? a : b; }

// Days count as in QDate, from 1 for Monday to 7 for Sunday; other numbers, such as the 0 of an
// invalid date, give an empty string.
QString WeekdayName(int dayOfWeek) {
  static const QString days = QStringLiteral("一二三四五六天");
  if (dayOfWeek < 1 || dayOfWeek > 7) return QString();
  return QStringLiteral("星期") + days[dayOfWeek - 1];
}

QString GetWeekdayName() { return WeekdayName(QDate::currentDate().dayOfWeek()); }

// Card values: each character of the numeric text is replaced by a letter and the text
// is written backwards; characters outside digits and '.' are kept as they are.
namespace {
const QString kPlain = QStringLiteral("0123456789.-");
// Must be as long as kPlain, because the position found in one string is used as an index into the
// other. The minus sign is coded as well, as X.
const QString kCoded = QStringLiteral("QWERTYUIOPZX");
// Reverses on each call, so coding and decoding are the same walk with the alphabets exchanged:
// "12.5" becomes "YZEW", and back again. Plain text that already contains one of the coded letters
// does not survive the round trip.
QString MapChars(const QString& in, const QString& from, const QString& to) {
  QString out;
  for (auto it = in.crbegin(); it != in.crend(); ++it) {
    int i = from.indexOf(*it);
    out += i >= 0 ? to[i] : *it;
  }
  return out;
}
}  // namespace
QString EncodeCardData(const QString& numeric) { return MapChars(numeric, kPlain, kCoded); }
QString DecodeCardData(const QString& coded) { return MapChars(coded, kCoded, kPlain); }

// The dictionary fillers differ in order, in the table used and in whether a blank entry comes
// first; f is the selectFirst switch of FillCombo, where "1" picks the first entry.
void FillDictComboById(QComboBox* box, const QString& c, const QString& f) {
  FillFromDictionary(box, "DataDictionary", c, "id", false, f);
}
void FillDictComboByCode(QComboBox* box, const QString& c, const QString& f) {
  FillFromDictionary(box, "DataDictionary", c, "bh, id", true, f);
}
void FillDictComboByName(QComboBox* box, const QString& c, const QString& f) {
  FillFromDictionary(box, "DataDictionary", c, "mc, id", false, f);
}
void FillDictItemsById(QComboBox* box, const QString& c, const QString& f) {
  FillFromDictionary(box, "DataDictionary", c, "id", true, f);
}
void FillRepairDictCombo(QComboBox* box, const QString& c, const QString& f) {
  FillFromDictionary(box, "DataDictionaryRepair", c, "id", false, f);
}
// Lists the users with SYXT_YESNO 'YES' who carry the '*N*' mark in CJGLY_BS. The "0" means no
// entry is preselected and an editable box keeps its text.
void FillUserCombo(QComboBox* box) {
  vcl::Query& q = Data().Query_cx;
  q.SetSQL("select MC from TableUsers where SYXT_YESNO = 'YES' and CJGLY_BS = '*N*' order by ID");
  q.Open();
  FillCombo(box, q, "MC", false, "0");
}
void FillRepairStaffCombo(QComboBox* box) {
  vcl::Query& q = Data().Query_cx;
  q.SetSQL("select ryxm from RepairMember order by id");
  q.Open();
  FillCombo(box, q, "ryxm", false, "0");
}

bool FormKeyNav(QWidget* form, QWidget* grid, QKeyEvent* key) { return KeyNav(form, {grid}, key); }
bool FormKeyNav2Grids(QWidget* form, QWidget* g1, QWidget* g2, QKeyEvent* key) {
  return KeyNav(form, {g1, g2}, key);
}
bool FormKeyNav3Grids(QWidget* form, QWidget* g1, QWidget* g2, QWidget* g3, QKeyEvent* key) {
  return KeyNav(form, {g1, g2, g3}, key);
}
bool FormKeyNav4Grids(QWidget* form, QWidget* g1, QWidget* g2, QWidget* g3, QWidget* g4, QKeyEvent* key) {
  return KeyNav(form, {g1, g2, g3, g4}, key);
}

// Sets dates to today, numbers to 0 and empties the rest. Widgets are found at any depth, and each
// setter can emit its change signal, so connected handlers run while the form is only partly
// cleared.
void ClearFormInputs(QWidget* form) {
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (auto* d = qobject_cast<QDateEdit*>(w)) d->setDate(QDate::currentDate());
    else if (auto* s = qobject_cast<QSpinBox*>(w)) s->setValue(0);
    else if (auto* ds = qobject_cast<QDoubleSpinBox*>(w)) ds->setValue(0);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
      // A list-only box has no text to clear, so it is left with no entry selected.
      if (c->isEditable()) c->setEditText(QString());
      else c->setCurrentIndex(-1);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // Spin boxes, date edits and editable combos contain a line edit of their own, which the
      // search finds too. Clearing it would wipe the value just set on its owner, such as today's
      // date.
      if (!qobject_cast<QAbstractSpinBox*>(e->parentWidget()) && !qobject_cast<QComboBox*>(e->parentWidget()))
        e->clear();
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) t->clear();
    else if (auto* pt = qobject_cast<QPlainTextEdit*>(w)) pt->clear();
    else if (auto* cb = qobject_cast<QCheckBox*>(w)) cb->setChecked(false);
  }
}

}  // namespace dealer
