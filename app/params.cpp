#include "app/params.h"

#include "platform/file_io.h"

void CParams::Parse() {
  Items.clear();
  std::string text = CmdLine;
  if (!text.empty() && text.back() != ' ') text.push_back(' ');
  const size_t n = text.size();

  std::string token;
  bool inQuotes = false;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    const bool last = i + 1 == n;
    if (c == '"') {
      // A quote opens only at the start of a token; any quote closes.
      if (inQuotes) {
        inQuotes = false;
      } else if (token.empty()) {
        inQuotes = true;
      }
    } else if (!(last && c == ' ' && !inQuotes)) {
      token.push_back(c);
    }
    if (last && !token.empty()) {
      // A leading '/' marks a switch, but here it also starts every absolute
      // path: a text that names an existing file or folder stays an argument.
      const bool isSwitch = token[0] == '/' && !platform::PathExists(token);
      Items.push_back({isSwitch ? 0 : 1, token});
      token.clear();
    }
  }
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) break;
    if (i > 1) line.push_back(' ');
    line += argv[i];
  }
  return line;
}
