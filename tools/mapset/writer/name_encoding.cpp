/*
 * Converts UTF-8 names into the bytes a map set or GPS file stores. Both encoders first decode the
 * whole text to code points, then replace markup characters by entities, and only then choose the
 * byte form of what remains. Working on code points lets the Latin-1 form look one character
 * ahead, and HasLatin1Letter applies that same test, so the two must change together.
 */
#include "tools/mapset/writer/name_encoding.h"

#include <cstdint>
#include <vector>

namespace mapset {

namespace {

// Code points of a UTF-8 text; a broken sequence yields U+FFFD for its lead byte.
std::vector<char32_t> Decode(std::string_view s) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte tell how many continuation bytes follow; -1 marks a byte that
    // cannot start a sequence.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= s.size())) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the payload of the lead byte: for C3 A4 it leaves 3, and (3 << 6) | 0x24
    // gives E4, the letter ä.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      ok = ok && (cb & 0xC0) == 0x80;
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only the lead byte is skipped, so a valid character behind it survives: C3 41 yields
      // U+FFFD and then A.
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// True when c was written as an entity.
bool AppendEntity(std::string& out, char32_t c) {
  switch (c) {
    case '&': out += "&amp;"; return true;
    case '\'': out += "&apos;"; return true;
    case '"': out += "&quot;"; return true;
    case '<': out += "&lt;"; return true;
    case '>': out += "&gt;"; return true;
    default: return false;
  }
}

bool IsGermanLetter(char32_t c) {
  return c == U'Ä' || c == U'Ö' || c == U'Ü' || c == U'ä' || c == U'ö' || c == U'ü' || c == U'ß';
}

}  // namespace

std::string EncodeMapText(std::string_view utf8, TextForm form) {
  const std::vector<char32_t> text = Decode(utf8);
  std::string out;
  out.reserve(utf8.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (AppendEntity(out, c)) continue;
    // False for the last character, which therefore stays UTF-8. In "Größe" the ö stands before ß
    // and stays C3 B6, while the ß before e becomes the single byte DF.
    const bool asciiFollows = i + 1 < text.size() && text[i + 1] < 0x80;
    if (form == TextForm::Latin1 && IsGermanLetter(c) && asciiFollows) {
      out.push_back(static_cast<char>(c));
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::string EncodeLatin1Text(std::string_view utf8) {
  std::string out;
  for (char32_t c : Decode(utf8)) {
    if (AppendEntity(out, c)) continue;
    // Code points below 0x100 equal their Latin-1 bytes; the U+FFFD of a broken sequence ends up
    // as '?' here.
    out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  }
  return out;
}

bool HasLatin1Letter(std::string_view utf8) {
  const std::vector<char32_t> text = Decode(utf8);
  // Writing the bound as i + 1 keeps an empty text from wrapping size() - 1 around.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (IsGermanLetter(text[i]) && text[i + 1] < 0x80) return true;
  return false;
}

}  // namespace mapset
