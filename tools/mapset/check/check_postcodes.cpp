// The postcode and place list of the location editor.
#include <string_view>

#include "mapdata/postcode_list.h"
#include "platform/file_io.h"
#include "tools/mapset/check/checker.h"

namespace mapset {

// Reads the postcode list whole, puts each line through the ParsePostcodeLine of mapdata and
// reports the lines it turns down by number, with totals of those it accepts.
void CheckPostcodeFile(const std::string& path, Report& report) {
  report.File(ShortName(path));
  if (!platform::PathExists(path)) {
    report.Problem(Severity::Note, "no-postcodes", "no postcode list: the location editor finds no postcodes");
    return;
  }
  std::string text;
  if (!platform::ReadWholeFile(path, text)) {
    report.Problem(Severity::Error, "unreadable", ShortName(path) + " cannot be read");
    return;
  }
  if (static_cast<int64_t>(text.size()) > kMaxPostcodeFileBytes)
    report.Problem(Severity::Error, "postcodes-too-large", "larger than the editor reads");
  int64_t entries = 0, withoutCode = 0, line = 0;
  size_t at = 0;
  while (at < text.size()) {
    // The last line may lack its '\n'. Then end is npos, body runs to the end of the text and at
    // becomes text.size(), which ends the loop.
    const size_t end = text.find('\n', at);
    std::string_view body(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
    at = end == std::string::npos ? text.size() : end + 1;
    ++line;
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    // Blank and '#' lines are skipped but already counted, so reported line numbers match a text
    // editor. The '\r' was removed first so that an empty CRLF line counts as blank.
    if (body.empty() || body[0] == '#') continue;
    PostcodeEntry entry;
    if (!ParsePostcodeLine(body, entry)) {
      report.Problem(Severity::Error, "postcode-line",
                     "line " + Grouped(line) +
                         " is not postcode, name, latitude and longitude in world units (the editor skips it)");
      continue;
    }
    ++entries;
    withoutCode += entry.Postcode.empty() ? 1 : 0;
  }
  report.Found(Grouped(entries) + " entries, " + Grouped(withoutCode) + " of them places without postcode");
}

}  // namespace mapset
