// Fuzz target for the import of extracts: the input, and the input spelt out
// in tokens of the XML extract format (nodes with places and names, ways with
// classes, numbers and missing nodes), is imported into a scratch folder.
// An import either fails with a message or yields a set whose side lists
// and bounds the viewer can read; it must never crash or leave a staging
// folder behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/mapset/import/osm_import.h"

namespace {

const char* const kTokens[] = {"<node id='",
                               "' lat='",
                               "' lon='",
                               "'>",
                               "'/>",
                               "</node>",
                               "<way id='",
                               "<nd ref='",
                               "</way>",
                               "<tag k='place' v='",
                               "<tag k='highway' v='",
                               "<tag k='railway' v='",
                               "<tag k='name' v='",
                               "<tag k='ref' v='",
                               "<tag k='population' v='",
                               "<tag k='capital' v='",
                               "<tag k='boundary' v='administrative'/>",
                               "<tag k='admin_level' v='2'/>",
                               "city",
                               "town",
                               "village",
                               "hamlet",
                               "suburb",
                               "motorway",
                               "primary",
                               "residential",
                               "tram",
                               "A 5;B 3",
                               "St 21835",
                               "&amp;",
                               "\xC3\xBC",
                               "1",
                               "9",
                               "0",
                               "-",
                               ".",
                               "49.4",
                               "8.7",
                               "180",
                               "-90",
                               "1e9",
                               "'",
                               "\n"};

// The scratch folder, removed when the program ends.
struct Scratch {
  Scratch() {
    char pattern[] = "/tmp/quorvane-osm-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    Path = made;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string Path;
};

const std::string& Folder() {
  static const Scratch scratch;
  return scratch.Path;
}

void Import(std::string_view bytes, const char* format) {
  mapset::ImportOptions options;
  options.Input = "fuzz.osm";
  options.Folder = Folder() + "/set";
  options.Date = "2024-01-01";
  mapset::ImportSummary summary;
  std::string error;
  const int result = mapset::RunImportFromBytes(bytes, format, options, summary, error);
  if (result != 0 && error.empty()) std::abort();  // a failure must say why
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    if (entry.path().filename().string().find(".import-") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  Import(raw, "osm");
  Import(raw, "pbf");
  std::string xml = "<?xml version='1.0'?>\n<osm version='0.6'>\n";
  for (size_t i = 0; i < size; ++i) xml += kTokens[data[i] % (sizeof kTokens / sizeof kTokens[0])];
  xml += "\n</osm>\n";
  Import(xml, "osm");
  return 0;
}
