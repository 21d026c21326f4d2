#pragma once
// The byte forms of map texts. Names are kept as UTF-8 while a set is built
// and turned into stored bytes when they are written: the viewer reads
// entities, UTF-8 sequences and single Latin-1 bytes of the German letters
// mixed in one text, and map sets made from different sources hold all three.

#include <string>
#include <string_view>

namespace mapset {

enum class TextForm {
  Utf8,    // letters beyond ASCII as UTF-8 sequences
  Latin1,  // Ä Ö Ü ä ö ü ß as single bytes where the viewer reads them so, all else UTF-8
};

// UTF-8 text as stored bytes: & ' " < > become &amp; &apos; &quot; &lt; &gt;.
// In the Latin-1 form a German letter becomes one byte only when an ASCII
// character follows it (the viewer takes a lone byte for Latin-1 only then);
// elsewhere, and for every other letter, it stays UTF-8.
std::string EncodeMapText(std::string_view utf8, TextForm form);

// Text as a Windows-1252 byte string, for the GPS file: characters of
// Latin-1 as single bytes, others as '?'. Markup characters are escaped as
// in EncodeMapText.
std::string EncodeLatin1Text(std::string_view utf8);

// True when the text has a German letter that the Latin-1 form would store
// as a single byte.
bool HasLatin1Letter(std::string_view utf8);

}  // namespace mapset
