/*
 * Checks the text helpers of the function unit by tables of input and expected output, with no
 * database. They cover pinyin initials for whole texts and for single GBK codes, money amounts in
 * Chinese capital numerals, weekday names, the card coding and the next serial of a bill number.
 * The tests share no state, so a new case is one more row in its table.
 */
#include <gtest/gtest.h>

#include <QStringEncoder>

#include "dealer/function_unit.h"

namespace {

using dealer::GetCharPinyinInitial;
using dealer::GetPinyinInitials;
using dealer::MoneyToChinese;

TEST(PinyinInitials, TextsOfMixedCharacters) {
  // Letters, digits and ASCII signs pass through unchanged, including lower case: "ab中国1" keeps ab
  // and 1 and turns 中国 into ZG.
  const std::pair<const char*, const char*> cases[] = {
      {"ab中国1", "abZG1"},
      {"奥迪A6L前刹车片", "ADA6LQSCP"},
      {"左前门-玻璃升降器", "ZQM-BLSJQ"},
      {"（括号）", "KH"},           // full-width symbols (lead byte below 0xB0) are dropped
      {"丟", ""},                   // GBK extension area: no initial
      {"😀x", "x"},                 // outside GBK
      {"", ""},
  };
  for (const auto& [in, want] : cases)
    EXPECT_EQ(GetPinyinInitials(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
}

TEST(PinyinInitials, ByGbkCode) {
  struct Case {
    unsigned char lead, trail;
    char want;
  };
  // Two kinds of "no letter" are told apart: '\0' for a code outside the table and a blank for a
  // code inside it whose entry is empty.
  const Case cases[] = {
      {0xB0, 0xA1, 'A'}, {0xB0, 0xC4, 'A'}, {0xB0, 0xC5, 'B'},  // boundary of the first level
      {0xB2, 0xCE, 'S'},                                        // the one exception
      {0xB2, 0xCD, 'C'}, {0xB2, 0xCF, 'C'},
      {0xD7, 0xF9, 'Z'}, {0xB1, 0x40, 'B'},                     // whole-row letter, any trail
      {0xB0, 0x40, '\0'},                                       // other rows need a valid trail
      {0xD8, 0xA1, 'C'}, {0xF7, 0xFE, 'Z'},                     // second level, first and last
      {0xE2, 0xBB, ' '},                                        // a blank of the table
      {0xD8, 0x40, '\0'}, {0xA1, 0xA1, '\0'}, {0xF8, 0xA1, '\0'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetCharPinyinInitial(c.lead, c.trail), c.want) << std::hex << int(c.lead) << int(c.trail);
}

TEST(PinyinInitials, EveryFirstLevelCharacterHasALetter) {
  auto dec = QStringDecoder("GBK");
  // 40 lead bytes with 94 trail bytes give 3760 codes; less the five after 0xD7F9, that is 3755
  // characters.
  for (int lead = 0xB0; lead <= 0xD7; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      if (lead == 0xD7 && trail > 0xF9) continue;  // unassigned codes
      char c = GetCharPinyinInitial(lead, trail);
      ASSERT_TRUE(c >= 'A' && c <= 'Z') << std::hex << lead << trail;
      // No pinyin syllable begins with I, U or V, so one of these letters would point to a slip in
      // the table.
      ASSERT_NE(c, 'I');
      ASSERT_NE(c, 'U');
      ASSERT_NE(c, 'V');
    }
}

TEST(MoneyWords, Examples) {
  // 整 closes an amount without fen. A gap between digits gives a single 零, however long: 10001 has
  // three zeros and one 零. Amounts are rounded to the fen, so 0.004 becomes plain 零.
  const std::pair<double, const char*> cases[] = {
      {0, "零"}, {0.05, "伍分"}, {0.5, "伍角整"}, {1, "壹元整"}, {1.05, "壹元零伍分"}, {10, "壹拾元整"},
      {101, "壹佰零壹元整"}, {1010, "壹仟零壹拾元整"}, {10001, "壹万零壹元整"}, {20000.4, "贰万元肆角整"},
      {100000000, "壹亿元整"}, {110000000, "壹亿壹仟万元整"}, {12345.67, "壹万贰仟叁佰肆拾伍元陆角柒分"},
      {-8.5, "-捌元伍角整"}, {-10, "-壹拾元整"}, {-1.05, "-壹元零伍分"}, {0.004, "零"},
      {0.285, "贰角玖分"},  // 0.285 * 100 is 28.4999... in binary
      {1234567890123.0, "壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元整"},
  };
  for (const auto& [amount, want] : cases) EXPECT_EQ(MoneyToChinese(amount), QString::fromUtf8(want)) << amount;
}

TEST(SmallHelpers, WeekdayAndCardCoding) {
  EXPECT_EQ(dealer::WeekdayName(1), QString::fromUtf8("星期一"));
  EXPECT_EQ(dealer::WeekdayName(7), QString::fromUtf8("星期天"));
  // Depends on today's date, so just the part common to the seven names can be checked.
  EXPECT_TRUE(dealer::GetWeekdayName().startsWith(QString::fromUtf8("星期")));
  // The coding must change the text and still give it back exactly, sign and decimal point
  // included.
  for (const char* v : {"0", "123.45", "-7.5", "1000000"}) {
    QString coded = dealer::EncodeCardData(v);
    EXPECT_NE(coded, QString(v));
    EXPECT_EQ(dealer::DecodeCardData(coded), QString(v));
  }
  EXPECT_EQ(dealer::IfThenStr(true, "a", "b"), "a");
  EXPECT_EQ(dealer::IfThenStr(false, "a", "b"), "b");
}

TEST(NextSerial, FromTheHighestNumber) {
  struct Case {
    const char* highest;
    int width;
    const char* want;
  };
  // The width is a minimum, not a limit: 999 is followed by 1000, and 1000 is then read in full to
  // give 1001. An empty number starts at 1.
  const Case cases[] = {
      {"", 3, "001"},           {"XS-20260101-009", 3, "010"}, {"XS-20260101-999", 3, "1000"},
      {"RK-000041", 6, "000042"}, {"RK-20260101-001", 6, "001002"},  // a number of another mode
      {"WX-202601-0099", 4, "0100"}, {"XS-20260101-1000", 3, "1001"}, {"LL-1000000", 6, "1000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(dealer::NextSerial(c.highest, c.width), QString(c.want)) << c.highest;
  // A number whose end is not digits throws; starting again at 001 could repeat a serial already
  // used.
  EXPECT_THROW(dealer::NextSerial("XS-ABC", 3), std::invalid_argument);
}

}  // namespace
