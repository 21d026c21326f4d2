#pragma once
// Exchange of the locations with the location editor through an "olc" file:
// writing all locations of the GPS layers, and reading back what the editor
// left in the file.

#include "gps/gps_data.h"
#include "render/engine.h"

#include <functional>
#include <string>

class CXMLParse;

// Header line of the file; `creator` is the maker's web address.
std::string OlcHeader(const std::string& creator);
// The twelve lines of one location, members inserted as stored (no escaping),
// coordinates with seven decimals and a point whatever the locale.
std::string OlcBlock(const COSMGPS& location);
// Footer line of the file.
std::string OlcFooter();

// Receives the file's bytes piece by piece: the header, each location's
// block, the footer. Returns false when the bytes could not be written.
using OlcSink = std::function<bool(const std::string& bytes)>;

// Writes every location, DeleteFlag "1" included, of every layer whose engine
// has a non-empty day list, in layer and list order. Returns 0, or -1 as soon
// as the sink fails.
int WriteLocationFile(const CVUVErir& mainEngine, const std::string& creator, const OlcSink& sink);

// The locations of the last top-level "olc" element of a document: every
// child of any name becomes one record. False (and `out` empty) when the
// document has no such element.
bool ReadOlcLocations(const CXMLParse& document, GpsRecordList& out);

// What a read-back did.
enum class OlcReadBack {
  Replaced,    // the file had an olc element; the locations were replaced
  Missing,     // no file at the path: the locations were kept
  Unreadable,  // not a readable regular file, or read only in part: kept
  NoOlc,       // the file holds no olc element: kept
};

// Reads the file the editor left. Only a file with an olc element replaces the
// locations of every layer whose engine has a non-empty day list (each gets
// its own copy); otherwise nothing changes, so the user's locations are never
// lost to a broken editor.
OlcReadBack ReadLocationFile(CVUVErir& mainEngine, const std::string& path);
