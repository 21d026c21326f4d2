// Fuzz target for reading back the location editor's file. Each input is read
// as it is and spelt out in the file's own tokens. The read-back must keep
// the locations unless the file holds an olc element, and then give one
// location per child of the last one. Whatever came back is written again
// and read once more: texts free of markup bytes must survive unchanged and
// coordinates move by at most one unit (the conversion truncates).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "gps/gps_load.h"
#include "locations/location_exchange.h"
#include "render/layer.h"
#include "xml/xml_parse.h"

namespace {

// A token is picked by the input byte modulo the table length, so adding, removing or moving an
// entry changes what saved inputs spell out.
const char* const kTokens[] = {"<olc version=\"1.1\">",
                               "</olc>",
                               "<wpt ",
                               "lat=\"",
                               "lon=\"",
                               "\"",
                               ">",
                               "/>",
                               "</wpt>",
                               "<name>",
                               "</name>",
                               "<id>",
                               "</id>",
                               "<deleteflag>",
                               "</deleteflag>",
                               "<zip>",
                               "</zip>",
                               "<x>",
                               "</x>",
                               "1",
                               "9",
                               "0",
                               ",",
                               ".",
                               "-",
                               "e",
                               " ",
                               "\r\n",
                               "\xFC",
                               "&amp;",
                               "<!-- c -->",
                               "<?xml version=\"1.0\"?>",
                               "1e999",
                               "nan",
                               "<olc>"};

struct ScratchFile {
  ScratchFile() {
    // mkstemp overwrites the six X characters in place, so the name must be a writable array and
    // is copied to path afterwards.
    char name[] = "/tmp/quorvane-olc-fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    // The descriptor is not needed, since the file is reopened by its path for each input.
    if (fd >= 0) ::close(fd);
    path = name;
  }
  ~ScratchFile() { ::unlink(path.c_str()); }
  std::string path;
};

const std::string& FilePath() {
  // Created on the first call and reused by later inputs. A failed check ends in abort, which runs
  // no static destructors, so the file then stays on disk.
  static const ScratchFile file;
  return file.path;
}

bool Clean(std::string_view text) {
  for (char c : text) {
    // An ampersand passes, so texts holding one still take part in the round-trip comparison.
    if (c == '<' || c == '>' || c == '\0') return false;
  }
  return true;
}

bool CleanRecord(const COSMGPS& r) {
  // These must be the same ten fields that SameTexts compares; a field added only there could
  // abort on a text with markup in it.
  for (const CGpsText* s : {&r.Id, &r.Name, &r.Location, &r.Zip, &r.AddLocation, &r.AreaCode, &r.Type, &r.DeleteFlag,
                            &r.DeleteDate, &r.DeleteUser}) {
    if (!Clean(*s)) return false;
  }
  return true;
}

bool SameTexts(const COSMGPS& a, const COSMGPS& b) {
  return a.Id == b.Id && a.Name == b.Name && a.Location == b.Location && a.Zip == b.Zip &&
         a.AddLocation == b.AddLocation && a.AreaCode == b.AreaCode && a.Type == b.Type &&
         a.DeleteFlag == b.DeleteFlag && a.DeleteDate == b.DeleteDate && a.DeleteUser == b.DeleteUser;
}

// Widening to 64 bits keeps the subtraction from overflowing when the two values lie at opposite
// ends of the int32 range. 10 and 9 are near, 10 and 8 are not.
bool Near(int32_t a, int32_t b) { return a - static_cast<int64_t>(b) <= 1 && b - static_cast<int64_t>(a) <= 1; }

void ReadAndVerify(const std::string& bytes) {
  // What the reader itself says about the document.
  CXMLParse document;
  document.LoadBytes(bytes);
  // A separate reading straight from memory, used below as the reference for the result and the
  // number of locations.
  GpsRecordList direct;
  const bool hasOlc = ReadOlcLocations(document, direct);
  if (!hasOlc && !direct.empty()) std::abort();

  CVUVErir main;
  auto layer = std::make_unique<COSMThread>();
  layer->Kind = kLayerGps;
  // The reference stays valid after the layer is moved into main, because moving the unique_ptr
  // leaves the object where it is.
  CGpsEngineData& data = GpsDataOf(*layer->Engine);
  RebuildDayList(data);
  // A marker record: it must survive a read without an olc element and be gone after a
  // replacement, where a User of 1 would give it away.
  auto kept = std::make_unique<COSMGPS>();
  kept->Name = "bisher";
  kept->User = 1;
  data.Locations.push_back(std::move(kept));
  main.Layers.push_back(std::move(layer));

  // Mode "wb" truncates, so a short input leaves no tail of a longer earlier one.
  if (std::FILE* f = std::fopen(FilePath().c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const OlcReadBack result = ReadLocationFile(main, FilePath());
  if (result == OlcReadBack::Replaced) {
    if (!hasOlc || data.Locations.size() != direct.size()) std::abort();
    for (const auto& r : data.Locations) {
      if (r->User != 0 || r->Color != 0xFF30F030u || !r->Driver.empty() || !r->Km.empty()) std::abort();
    }
  } else {
    // NoOlc is the one other result accepted; a read that fails in a different way aborts too.
    if (result != OlcReadBack::NoOlc || hasOlc) std::abort();
    if (data.Locations.size() != 1 || data.Locations[0]->Name != "bisher" || data.Locations[0]->User != 1) std::abort();
    return;
  }

  // Round trip of what came back.
  std::string written;
  if (WriteLocationFile(main, "https://melvo.example", [&written](const std::string& piece) {
        written += piece;
        return true;
      }) != 0)
    std::abort();
  CXMLParse again;
  again.LoadBytes(written);
  GpsRecordList second;
  // Checked before the test for markup, so what was written must hold an olc element whatever the
  // texts contain.
  if (!ReadOlcLocations(again, second)) std::abort();
  bool clean = true;
  for (const auto& r : data.Locations) clean = clean && CleanRecord(*r);
  // One record with markup skips the comparison for the whole list, as a stray tag could change
  // even the number of locations.
  if (!clean) return;
  if (second.size() != data.Locations.size()) std::abort();
  for (size_t i = 0; i < second.size(); ++i) {
    if (!SameTexts(*second[i], *data.Locations[i])) std::abort();
    if (!Near(second[i]->Lat, data.Locations[i]->Lat) || !Near(second[i]->Lon, data.Locations[i]->Lon)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadAndVerify(std::string(reinterpret_cast<const char*>(data), size));
  std::string spelt;
  // For example, bytes 0, 2, 3, 19, 5, 7, 1 spell an olc element with one wpt whose lat is 1; byte
  // 37 gives the same token as byte 2, the table having 35 entries.
  for (size_t i = 0; i < size; ++i) spelt += kTokens[data[i] % (sizeof kTokens / sizeof kTokens[0])];
  ReadAndVerify(spelt);
  return 0;
}
