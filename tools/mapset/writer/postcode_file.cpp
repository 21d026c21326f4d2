/*
 * Turns postcode entries into a sorted text file without repeats, testing each formatted line with
 * the parser before writing it.
 */
#include "tools/mapset/writer/postcode_file.h"

#include <algorithm>
#include <tuple>

#include "tools/mapset/writer/output_file.h"

namespace mapset {

size_t WritePostcodeFile(const std::string& path, std::vector<PostcodeEntry> entries) {
  auto key = [](const PostcodeEntry& e) { return std::tie(e.Postcode, e.Place, e.Lat, e.Lon); };
  std::sort(entries.begin(), entries.end(),
            [&](const PostcodeEntry& a, const PostcodeEntry& b) { return key(a) < key(b); });
  // unique drops only neighbouring equals, so it depends on the sort above using the same key.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [&](const PostcodeEntry& a, const PostcodeEntry& b) { return key(a) == key(b); }),
                entries.end());
  OutputFile out(path);
  size_t written = 0;
  PostcodeEntry check;
  for (const PostcodeEntry& e : entries) {
    const std::string line = FormatPostcodeLine(e);
    // Only the verdict matters; check is scratch space. A refused entry is also missing from the
    // returned count.
    if (!ParsePostcodeLine(std::string_view(line).substr(0, line.size() - 1), check)) continue;
    out.Write(line);
    ++written;
  }
  out.Close();
  return written;
}

}  // namespace mapset
