/*
 * Checks decoding from Windows-1252 to UTF-16, first byte by byte, then for whole strings.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

TEST(Codepage, DecodesWindows1252Bytes) {
  struct Row {
    unsigned char byte;
    char16_t expected;
  };
  const Row rows[] = {
      {0x00, 0x0000}, {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC},  // euro sign
      {0x81, 0x0081},                                                  // undefined: C1 control
      {0x8A, 0x0160}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xC4, u'Ä'},
      {0xDF, u'ß'},   {0xE4, u'ä'},   {0xFC, u'ü'},   {0xFF, 0x00FF},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::Cp1252ToUtf16(row.byte), row.expected) << "byte " << int(row.byte);
  }
}

TEST(Codepage, DecodesWholeStringsByteForByte) {
  // The literal is split because e is a hex digit and would otherwise join the escape \xDF.
  EXPECT_EQ(platform::DecodeCp1252("Stra\xDF"
                                   "e \x80"),
            u"Straße €");
  // The explicit length keeps the zero byte and the b behind it.
  EXPECT_EQ(platform::DecodeCp1252(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
}
