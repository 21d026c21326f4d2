#include "render/name_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/codepage.h"

namespace {

struct Entity {
  std::string_view Stored;
  std::string_view Text;
};

constexpr Entity kEntities[] = {
    {"&amp;", "&"}, {"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#9;", "\t"}, {"&#13;", "\r\n"},
};

// Step 1: the entities, replaced in one pass so that a replacement is never
// read as the start of another entity.
std::string ReplaceEntities(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());  // every entity is longer than its replacement
  size_t i = 0;
  while (i < stored.size()) {
    if (stored[i] == '&') {
      bool replaced = false;
      for (const Entity& e : kEntities) {
        if (stored.substr(i, e.Stored.size()) == e.Stored) {
          out += e.Text;
          i += e.Stored.size();
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    out.push_back(stored[i]);
    ++i;
  }
  return out;
}

// The German letters that older data stores as single Latin-1 bytes.
bool IsLatin1GermanLetter(uint8_t byte) {
  switch (byte) {
    case 0xC4:
    case 0xD6:
    case 0xDC:
    case 0xDF:
    case 0xE4:
    case 0xF6:
    case 0xFC: return true;
    default: return false;
  }
}

constexpr char16_t kReplacement = u'\uFFFD';

}  // namespace

std::u16string DecodeNameText(std::string_view stored) try {
  const std::string bytes = ReplaceEntities(stored);
  const size_t size = bytes.size();
  std::u16string text;
  text.reserve(size);

  size_t i = 0;
  while (i < size) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    if (lead < 0xC0) {
      text.push_back(platform::Cp1252ToUtf16(lead));
      ++i;
      continue;
    }
    // A German letter last in the name has no follower to test; a UTF-8 lead
    // there could carry no character at all, so the Latin-1 reading is the
    // only one that gives the name a meaning.
    if (IsLatin1GermanLetter(lead) && (i + 1 == size || static_cast<uint8_t>(bytes[i + 1]) < 0x80)) {
      text.push_back(platform::Cp1252ToUtf16(lead));
      ++i;
      continue;
    }

    const int ones = std::countl_one(lead);  // 2 to 8 here
    const size_t continuation = static_cast<size_t>(ones - 1);
    if (continuation > size - i - 1) {
      // Cut short by the end of the name (usually a names line that was cut
      // at its length limit): the bits gathered would be a wrong letter.
      text.push_back(kReplacement);
      break;
    }
    uint32_t value = lead & (0xFFu >> (ones + 1));
    for (size_t k = 1; k <= continuation; ++k) {
      value = ((value << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3Fu)) & 0xFFFFu;
    }
    text.push_back(ones >= 7 ? u'?' : static_cast<char16_t>(value));
    i += 1 + continuation;
  }
  return text;
} catch (...) {
  // Out of memory: the name shows as empty rather than ending the drawing.
  return {};
}
