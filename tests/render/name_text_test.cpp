#include "render/name_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace {

struct Case {
  const char* what;
  std::string stored;  // raw bytes
  std::u16string text;
};

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

const Case kCases[] = {
    {"empty name", "", u""},
    {"plain ASCII", "Hauptstrasse 5", u"Hauptstrasse 5"},

    // Entities: one pass, a replacement is never read again.
    {"apostrophe", "Koenig&apos;s Weg", u"Koenig's Weg"},
    {"all simple entities", "&amp;&apos;&quot;&lt;&gt;", u"&'\"<>"},
    {"ampersand entity is replaced once", "&amp;lt;", u"&lt;"},
    {"double ampersand entity", "&amp;amp;", u"&amp;"},
    {"tab", "a&#9;b", u"a\tb"},
    {"carriage return becomes CR LF", "a&#13;b", u"a\r\nb"},
    {"unknown entity stays", "&nbsp;&#10;", u"&nbsp;&#10;"},
    {"entity cut short by the end stays", "A &am", u"A &am"},
    {"lone ampersand", "A & B", u"A & B"},

    // Single bytes below 0xC0: Windows-1252.
    {"euro sign", Bytes({0x80}), u"\u20AC"},
    {"curly quotes", Bytes({0x93, 'x', 0x94}), u"\u201Cx\u201D"},
    {"Latin-1 range below 0xC0", Bytes({0xA9, 0xBF}), u"\u00A9\u00BF"},

    // UTF-8.
    {"two-byte a umlaut", Bytes({'K', 0xC3, 0xA4, 's', 'e'}), u"K\u00E4se"},
    {"two-byte c caron", Bytes({0xC4, 0x8D}), u"\u010D"},
    {"three-byte euro", Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
    {"four-byte kept to 16 bits", Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\uF600"},
    {"continuation bytes are not checked", Bytes({0xC3, 'A', 'x'}), std::u16string(1, char16_t(0xC1)) + u"x"},
    {"entity result as continuation byte", Bytes({0xC3}) + "&amp;", std::u16string(1, char16_t(0xE6))},
    {"0xFE gives ? and takes six bytes", Bytes({0xFE, 1, 2, 3, 4, 5, 6, 'z'}), u"?z"},
    {"0xFF gives ? and takes seven bytes", Bytes({0xFF, 1, 2, 3, 4, 5, 6, 7, 'z'}), u"?z"},

    // Single Latin-1 German letters before ASCII (or at the end).
    {"a umlaut before ASCII", Bytes({0xE4, 'b'}), u"\u00E4b"},
    {"all seven letters", Bytes({0xC4, 'a', 0xD6, 'a', 0xDC, 'a', 0xDF, 'a', 0xE4, 'a', 0xF6, 'a', 0xFC, 'a'}),
     u"\u00C4a\u00D6a\u00DCa\u00DFa\u00E4a\u00F6a\u00FCa"},
    {"Strasse with sharp s", Bytes({'S', 't', 'r', 'a', 0xDF, 'e'}), u"Stra\u00DFe"},
    {"sharp s last", Bytes({'F', 'u', 0xDF}), u"Fu\u00DF"},
    {"o umlaut before entity", Bytes({0xF6}) + "&amp;", u"\u00F6&"},
    {"German lead before a high byte is UTF-8", Bytes({0xE4, 0xB8, 0x80}), u"\u4E00"},
    {"non-German Latin-1 byte before ASCII is a UTF-8 lead", Bytes({0xE9, 'a', 'b', 'c'}),
     std::u16string(1, char16_t((0x9 << 12) | (0x21 << 6) | 0x22)) + u"c"},

    // Sequences cut short by the end: one U+FFFD, nothing read beyond.
    {"two-byte lead alone", Bytes({'a', 0xC3}), u"a\uFFFD"},
    {"three-byte lead with one", Bytes({'a', 0xE2, 0x82}), u"a\uFFFD"},
    {"four-byte lead with two", Bytes({0xF0, 0x9F, 0x98}), u"\uFFFD"},
    {"six-byte lead with four", Bytes({0xFC, 0x80, 0x80, 0x80, 0x80}), u"\uFFFD"},
    {"0xFE with five", Bytes({'x', 0xFE, 1, 2, 3, 4, 5}), u"x\uFFFD"},
    {"0xFF alone", Bytes({0xFF}), u"\uFFFD"},
    {"German lead before a cut sequence", Bytes({0xE4, 0xC3}), u"\uFFFD"},
};

// Rows are listed by what they show, not by their bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class DecodeNameTextTable : public testing::TestWithParam<Case> {};

TEST_P(DecodeNameTextTable, Decodes) {
  const Case& c = GetParam();
  // An exactly sized heap copy, so that the sanitizer build sees any read
  // past the end of the name.
  const auto copy = std::make_unique<char[]>(c.stored.size());
  std::copy(c.stored.begin(), c.stored.end(), copy.get());
  EXPECT_EQ(DecodeNameText(std::string_view(copy.get(), c.stored.size())), c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Names, DecodeNameTextTable, testing::ValuesIn(kCases));

TEST(DecodeNameText, DecodesEveryByteWithoutSurprise) {
  // Every single byte either decodes to its code-page character, to its
  // German letter, or (as a lone UTF-8 lead) to the replacement character.
  for (int b = 0; b < 256; ++b) {
    const std::u16string text = DecodeNameText(Bytes({b}));
    ASSERT_EQ(text.size(), 1u) << b;
    const bool german = b == 0xC4 || b == 0xD6 || b == 0xDC || b == 0xDF || b == 0xE4 || b == 0xF6 || b == 0xFC;
    if (b >= 0xC0 && !german) {
      EXPECT_EQ(text[0], u'\uFFFD') << b;
    } else if (b >= 0xA0) {
      EXPECT_EQ(text[0], char16_t(b)) << b;  // Windows-1252 equals Latin-1 here
    }
  }
}

}  // namespace
