// The shared utility routines of dealerdesk: bill numbers, pinyin and wubi initials,
// money in words, list fillers and form key navigation. They run on the thread of the
// data module and use its shared queries.
#pragma once
#include <QHash>
#include <QString>
#include <vector>

#include "dealer/decimal.h"
#include <functional>

class QComboBox;
class QWidget;
class QKeyEvent;

namespace vcl {
class Connection;
}

namespace dealer {

// The text with the wildcards of LIKE and the escape character itself escaped by '\', for
// a pattern used with "escape '\'".
QString LikeEscape(const QString& text);

// Tables that bill numbers are taken for; NewBillCode refuses any other name.
bool IsBillTable(const QString& table);

// Serial of the next number after `highest` (the highest existing number containing the
// key), `width` digits (more once the serial has outgrown them). Empty `highest`: the first
// serial. Throws std::invalid_argument
// when the tail of `highest` is no number.
QString NextSerial(const QString& highest, int width);

// The next bill number of `table` for `prefix` in the current period (mode cs_qt_dh,
// period BillPeriod), reserved at once by a row with car_bs '0'. Reading the highest
// number and inserting the reservation happen under a write lock of the table, so that
// two workstations never get the same number. Returns "" (and reserves nothing) when the
// numbering mode is not "1" to "4".
QString NewBillCode(const QString& table, const QString& prefix);
QString NewBillCode(vcl::Connection& conn, const QString& table, const QString& prefix);
// Inside an open transaction: locks `table` for writing (vcl::LockTableForWrite) and gives
// its highest code_id plus one (1 for an empty table): the code_id of the row about to be
// inserted, whose row code is "Z" + that number.
int NextCodeIdLocked(vcl::Connection& conn, const QString& table);
// Test hook: called between reading the highest number and inserting the reservation.
void SetNewBillCodeHook(std::function<void()> hook);

// Pinyin initial of one GBK character (lead byte, trail byte): 'A'..'Z', ' ' for the
// three blanks of the table, or '\0' when the character has none.
char GetCharPinyinInitial(unsigned char lead, unsigned char trail);
// Pinyin initials of a text: Chinese characters become their initial letter (or are
// dropped), other characters are kept.
QString GetPinyinInitials(const QString& text);
// Wubi initials from the table ChinaWbM of the current account set.
QString GetWubiCode(const QString& text);
QString GetWubiCode(vcl::Connection& conn, const QString& text);
// The wubi table of an account set read once, for coding many names (imports): Code
// gives what GetWubiCode gives.
class WubiCoder {
 public:
  explicit WubiCoder(vcl::Connection& conn);
  QString Code(const QString& text) const;

 private:
  // The first letter of each character's oldest code (0: none): a character of one
  // UTF-16 unit by its unit, one of two (a surrogate pair) by both units. An import
  // codes some 10,000 names; a table lookup per character keeps that cheap.
  std::vector<char16_t> single_;
  QHash<quint32, char16_t> pairs_;
};

// The amount in Chinese capital money words.
QString MoneyToChinese(Decimal amount);
QString MoneyToChinese(double amount);  // nearest value at four decimals
QString IfThenStr(bool flag, const QString& a, const QString& b);
// "星期" and the day of today (or of the given day of week, 1 = Monday .. 7 = Sunday).
QString GetWeekdayName();
QString WeekdayName(int dayOfWeek);

// Reversible coding of numeric texts for the membership card.
QString EncodeCardData(const QString& numeric);
QString DecodeCardData(const QString& coded);

// List fillers: they clear the items (the typed text stays) and add the names; the flag
// "1" selects the first item afterwards.
void FillDictComboById(QComboBox* box, const QString& category, const QString& selectFirst);
void FillDictComboByCode(QComboBox* box, const QString& category, const QString& selectFirst);
void FillDictComboByName(QComboBox* box, const QString& category, const QString& selectFirst);
void FillDictItemsById(QComboBox* box, const QString& category, const QString& selectFirst);
void FillRepairDictCombo(QComboBox* box, const QString& category, const QString& selectFirst);
void FillUserCombo(QComboBox* box);
void FillRepairStaffCombo(QComboBox* box);

// Form key navigation: Enter moves to the next control, Left arrow to the previous one
// unless one of the grids has the focus. Returns true when the key was used.
bool FormKeyNav(QWidget* form, QWidget* grid, QKeyEvent* key);
bool FormKeyNav2Grids(QWidget* form, QWidget* g1, QWidget* g2, QKeyEvent* key);
bool FormKeyNav3Grids(QWidget* form, QWidget* g1, QWidget* g2, QWidget* g3, QKeyEvent* key);
bool FormKeyNav4Grids(QWidget* form, QWidget* g1, QWidget* g2, QWidget* g3, QWidget* g4, QKeyEvent* key);
// Empties the inputs of a form: texts, combo texts, numbers, memos; dates to today;
// check boxes unticked.
void ClearFormInputs(QWidget* form);

}  // namespace dealer
