// Fuzz target for the GPX import. Any bytes must end in either a GPS file
// that the GPS file reader takes whole (declaration, closed document
// element, at least one point) or a refusal with a reason that leaves the
// output alone; the same input must always give the same answer. Each input
// is read as it is and spelt out in GPX tokens, so that random bytes make
// nested tracks, points, times, names, entities and namespaces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gps/gpx_import.h"
#include "xml/xml_parse.h"

namespace {

const char* const kTokens[] = {
    "<gpx>",
    "</gpx>",
    "<trk>",
    "</trk>",
    "<trkseg>",
    "</trkseg>",
    "<trkpt lat=\"1.5\" lon=\"-2\">",
    "</trkpt>",
    "<rte>",
    "</rte>",
    "<rtept lat='89.9999999' lon='179.9'/>",
    "<wpt lat=\"0\" lon=\"0\">",
    "</wpt>",
    "<name>",
    "</name>",
    "<time>",
    "</time>",
    "2024-03-31T01:00:00Z",
    "2024-13-01T00:00:00+01:00",
    "<extensions>",
    "</extensions>",
    "<mk:driver>",
    "</mk:driver>",
    "<mk:km>",
    "</mk:km>",
    "<mk:color>",
    "ff00ff00",
    "</mk:color>",
    "<gpx xmlns:mk=\"urn:melvo-kartix:gps:1\" xmlns:g=\"http://www.topografix.com/GPX/1/1\">",
    "<g:trk>",
    "</g:trk>",
    "<![CDATA[<x>]]>",
    "<!-- c -->",
    "&amp;",
    "&#252;",
    "&#x1F600;",
    "&bogus;",
    "<!DOCTYPE gpx>",
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
    "\xFC",
    "\xF0\x9F\x98\x80",
    "&",
    "<",
    ">",
    "\"",
    " ",
    "\n",
    "/>",
    "x"};

void Check(const std::string& input) {
  std::string out = "unchanged", error;
  const int result = ConvertGpxToGpsXml(input, input.size() % 3 == 0 ? "Fahrer <&>" : "", &out, &error);
  std::string again, error2;
  const int result2 = ConvertGpxToGpsXml(input, input.size() % 3 == 0 ? "Fahrer <&>" : "", &again, &error2);
  if (result != result2) std::abort();
  if (result != 0) {
    if (result != -1 || error.empty() || out != "unchanged" || error != error2) std::abort();
    return;
  }
  if (out != again) std::abort();
  CXMLParse document;
  document.LoadBytes(out);
  if (document.Root.Children.size() < 2 || document.Root.Children[1]->Closed == 0) std::abort();
  if (out.find("<wpt ") == std::string::npos && out.find("<upt ") == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  Check(raw);
  std::string spelt;
  for (size_t i = 0; i < size; ++i) spelt += kTokens[data[i] % (sizeof kTokens / sizeof kTokens[0])];
  Check(spelt);
  return 0;
}
