/*
 * Converts between stored bytes and display text in both directions.
 */
#include "tools/standorte/stored_text.h"

#include "render/name_text.h"

namespace standorte {

QString DisplayText(const std::string& stored) {
  const std::u16string text = DecodeNameText(stored);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string StoredText(const QString& typed) {
  const QByteArray bytes = typed.toUtf8();
  std::string out;
  out.reserve(static_cast<size_t>(bytes.size()));
  // Going byte by byte is enough, since UTF-8 has no ASCII bytes inside longer characters. "R&D"
  // grows from 3 bytes to 7.
  for (const char c : bytes) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r':
      case '\n': out += ' '; break;
      default: out += c; break;
    }
  }
  return out;
}

// Compares decoded texts, so an untouched name in single-byte letters is not rewritten as UTF-8.
std::string StoredTextIfChanged(const std::string& stored, const QString& typed) {
  return DisplayText(stored) == typed ? stored : StoredText(typed);
}

}  // namespace standorte
