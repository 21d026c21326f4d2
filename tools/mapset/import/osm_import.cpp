/*
 * Streams an OpenStreetMap extract once and writes a complete map set from it. The two public
 * entry points turn exceptions into error texts around one shared import routine, which sends
 * nodes and ways first through a store of node locations and then through a handler that passes
 * them on to the layer writer and the place, postcode, shield and border collectors. Since a way
 * finds its points in the locations stored so far, nodes must precede ways in the input. What
 * depends on the data's extent, such as land, borders and bounds, can only follow after reading.
 * All output is staged and handed to the target folder as the last step.
 */
#include "tools/mapset/import/osm_import.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/index/map/sparse_mem_array.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include "mapdata/map_folder.h"
#include "tools/mapset/import/coordinate_filter.h"
#include "tools/mapset/import/oceans.h"
#include "tools/mapset/import/output_folder.h"
#include "tools/mapset/import/place_lists.h"
#include "tools/mapset/import/postcodes.h"
#include "tools/mapset/import/shape_clip.h"
#include "tools/mapset/import/shape_reader.h"
#include "tools/mapset/import/street_symbols.h"
#include "tools/mapset/import/tag_table.h"
#include "tools/mapset/writer/map_set_writer.h"
#include "tools/mapset/writer/name_encoding.h"
#include "tools/mapset/writer/number_text.h"
#include "tools/mapset/writer/shapefile_writer.h"

namespace mapset {

namespace fs = std::filesystem;

namespace {

// Object ids of imported sets start where the sample's do: above 2^32.
constexpr int64_t kFirstObjectId = 4300000001;
// Inputs from this size on keep node locations in the store that switches
// to dense arrays once ids are dense enough (large countries, continents);
// smaller ones keep a sorted list of 16 bytes per node.
constexpr uintmax_t kDenseIndexFrom = uintmax_t{1} << 30;  // [bytes] of input
// Borders and land reach this far beyond the data, so that the edge of the
// map is not the edge of the land. [degrees]
constexpr double kMinBorderMargin = 0.5;
constexpr double kBorderMarginShare = 0.2;
// The clock is read only once per 65536 objects, so reports can lie further apart than this.
constexpr double kProgressEvery = 2.0;  // [s]

using Clock = std::chrono::steady_clock;

// A tag lookup gives null for a missing tag; from here on, missing and empty tags are the same.
std::string Text(const char* value) { return value ? value : ""; }
// Copies nothing: the view points into the object being handled and must not be kept beyond that
// callback.
std::string_view View(const char* value) { return value ? std::string_view(value) : std::string_view(); }

// Swaps the order: a GeoPoint is latitude first, a shape point is x (longitude) first. {525000000,
// 134000000} becomes (13.4, 52.5).
ShapePoint ToShapePoint(GeoPoint p) { return {p.Lon / 1e7, p.Lat / 1e7}; }

// Receives each node and way from osmium::apply and sorts it into the collectors. It holds
// references and a pointer to objects of the caller, which must outlive it. Everything is decided
// while the object is at hand; only the postcodes, the newest time stamp and the counters build up
// across objects.
class Importer : public osmium::handler::Handler {
public:
  // A null borders means that boundary lines come from a shapefile, so the extract's own boundary
  // ways are not collected.
  Importer(MapSetWriter& writer, PlaceCollector& places, ShieldPlacer& shields, ImportSummary& summary,
           std::vector<ShapeRecord>* borders, bool progress)
      : writer_(writer),
        places_(places),
        shields_(shields),
        summary_(summary),
        borders_(borders),
        progress_(progress),
        lastReport_(Clock::now()) {}

  void node(const osmium::Node& node) {
    ++summary_.Nodes;
    Tick(node);
    // Such a node is counted, and its time stamp is used, but it can be neither a place nor an
    // address.
    if (!node.location().valid()) return;
    const GeoPoint at{node.location().y(), node.location().x()};
    const char* postcode = node.tags()["addr:postcode"];
    const char* city = node.tags()["addr:city"];
    // Done before the test for a place, since a node with an address need not be a place. Postcode
    // and city are both required.
    if (postcode != nullptr && city != nullptr) postcodes_.AddAddress(postcode, city, at);
    const char* place = node.tags()["place"];
    if (place == nullptr) return;
    PlaceTags t;
    t.OsmId = node.id();
    t.At = GeoPoint{node.location().y(), node.location().x()};
    t.Place = place;
    const osmium::TagList& tags = node.tags();
    t.Name = View(tags["name"]);
    t.GermanName = View(tags["name:de"]);
    t.OfficialName = View(tags["official_name"]);
    t.OldName = View(tags["old_name"]);
    t.Population = View(tags["population"]);
    t.Capital = View(tags["capital"]);
    places_.Add(t);
    postcodes_.AddPlace(t.Place, t.Name, View(tags["postal_code"]), at);
  }

  // Splits a way into runs of located nodes and writes each run as an object of its own. One way
  // can serve twice: a river that is also a country border goes to its layer and to the border
  // list.
  void way(const osmium::Way& way) {
    ++summary_.Ways;
    Tick(way);
    const osmium::TagList& tags = way.tags();
    // Must come before the class test: an addressed building has no map class and leaves the
    // method there.
    AddWayAddress(way);
    const WayClass c = ClassifyWay(tags["highway"], tags["railway"], tags["waterway"]);
    const bool border = borders_ != nullptr && tags.has_tag("boundary", "administrative") &&
                        tags.has_tag("admin_level", "2");
    // File number 0 stands for no class. A border way without a class goes on, but skips the layer
    // steps below.
    if (c.FileNumber == 0 && !border) {
      ++summary_.WaysOfNoClass;
      return;
    }
    // Runs of nodes whose locations the extract holds; a way cut at the
    // extract's edge keeps the runs inside it.
    runs_.clear();
    // A null run means that the next located node starts a new one. Nodes A B ? C D, with the
    // third one missing, give the runs {A, B} and {C, D} and set both flags.
    bool missing = false, present = false;
    std::vector<GeoPoint>* run = nullptr;
    for (const osmium::NodeRef& ref : way.nodes()) {
      const osmium::Location loc = ref.location();
      if (!loc.valid()) {
        missing = true;
        run = nullptr;
        continue;
      }
      present = true;
      const GeoPoint p{loc.y(), loc.x()};
      if (run == nullptr) {
        runs_.emplace_back();
        // Growing runs_ may move its elements, so the pointer is taken anew after each
        // emplace_back and is not used across one.
        run = &runs_.back();
      }
      // Neighbouring nodes at the same position collapse into one point. A way of two such nodes
      // thus ends as a run of one point and is dropped below as too short.
      if (run->empty() || !(run->back() == p)) run->push_back(p);
    }
    // Returning here keeps the two counters apart: a way without any located node is not also
    // counted as cut.
    if (!present) {
      ++summary_.WaysWithoutNodes;
      return;
    }
    if (missing) ++summary_.WaysCut;

    const char* nameTag = tags["name"];
    const char* refTag = tags["ref"];
    // Built once and shared by all runs, so the pieces of a cut way carry the same texts. AltName
    // keeps the way's id, for example "w4711", and Display falls back to the road number when
    // there is no name.
    ObjectName name;
    if (c.FileNumber != 0) {
      name.Kind = std::string(c.Kind);
      name.Ref = EncodeMapText(Text(refTag), TextForm::Utf8);
      name.Name = EncodeMapText(Text(nameTag), TextForm::Utf8);
      name.AltName = "w" + std::to_string(way.id());
      name.Display = !name.Name.empty() ? name.Name : name.Ref;
    }
    for (const std::vector<GeoPoint>& points : runs_) {
      // A single point makes no line. The counter counts runs, not ways, so one way can add
      // several.
      if (points.size() < 2) {
        ++summary_.RunsTooShort;
        continue;
      }
      if (c.FileNumber != 0) {
        const int64_t id = writer_.Layer(c.FileNumber).Add(points, name);
        // A shield needs a symbol list for the class, a ref tag and a valid object id, which ties
        // the shield to the run just written. Each run is passed on separately.
        if (c.SymbolList != 0 && refTag != nullptr && id >= 0) {
          RoadSection road;
          road.List = c.SymbolList;
          road.ObjectId = id;
          road.Kind = c.Kind;
          road.StyleClass = StyleClassOfFile(c.FileNumber);
          // The raw tag, not the encoded name.Ref.
          road.Ref = refTag;
          road.Name = name.Display;
          road.Points = points;
          shields_.AddRoad(road);
        }
      }
      // Each run becomes a record with one part. The values must keep the order of the border
      // fields listed in Import: featurecla, name, osm_id.
      if (border) {
        ShapeRecord record;
        ShapePart part;
        part.Points.reserve(points.size());
        for (GeoPoint p : points) part.Points.push_back(ToShapePoint(p));
        record.Parts.push_back(std::move(part));
        record.Values = {"Admin-0 boundary", Text(nameTag), std::to_string(way.id())};
        borders_->push_back(std::move(record));
      }
    }
  }

  // 0 when no object carried a time stamp; Import then falls back to today's date.
  time_t NewestTimestamp() const { return newest_; }
  const PostcodeCollector& Postcodes() const { return postcodes_; }

private:
  // An address on a building or area counts at the mean of its located nodes.
  void AddWayAddress(const osmium::Way& way) {
    const char* postcode = way.tags()["addr:postcode"];
    const char* city = way.tags()["addr:city"];
    if (postcode == nullptr || city == nullptr) return;
    // The sums are held in double because they outgrow 32 bits quickly: two longitudes of 1.8e9
    // already do. Whole numbers of this size stay exact in a double.
    double lat = 0, lon = 0;
    int64_t count = 0;
    for (const osmium::NodeRef& ref : way.nodes()) {
      if (!ref.location().valid()) continue;
      lat += ref.location().y();
      lon += ref.location().x();
      ++count;
    }
    // Without any located node there is no mean, and the division below would be by zero.
    if (count == 0) return;
    const double n = static_cast<double>(count);
    postcodes_.AddAddress(
        postcode, city,
        GeoPoint{static_cast<int32_t>(std::lround(lat / n)), static_cast<int32_t>(std::lround(lon / n))});
  }

  // Called for every node and way, before any early return, so that the newest time stamp also
  // covers objects that are not drawn.
  void Tick(const osmium::OSMObject& object) {
    const time_t t = object.timestamp().seconds_since_epoch();
    if (t > newest_) newest_ = t;
    // The mask lets one call in 65536 through, which keeps the clock out of the hot path. The
    // ticks only advance when progress is wanted.
    if (!progress_ || (++ticks_ & 0xFFFF) != 0) return;
    const auto now = Clock::now();
    if (std::chrono::duration<double>(now - lastReport_).count() < kProgressEvery) return;
    lastReport_ = now;
    std::fprintf(stderr, "  read %s nodes, %s ways\n", Grouped(summary_.Nodes).c_str(), Grouped(summary_.Ways).c_str());
  }

  MapSetWriter& writer_;
  PlaceCollector& places_;
  ShieldPlacer& shields_;
  ImportSummary& summary_;
  // Null when boundary ways are not wanted.
  std::vector<ShapeRecord>* borders_;
  bool progress_;
  Clock::time_point lastReport_;
  uint64_t ticks_ = 0;
  time_t newest_ = 0;
  // Scratch space of way(), kept as a member so that the outer vector's storage is reused from way
  // to way.
  std::vector<std::vector<GeoPoint>> runs_;
  PostcodeCollector postcodes_;
};

// A template because the location handler's type depends on the index type chosen at run time by
// the caller. Both indexes are local, so their memory is released before the output steps begin.
template <typename PositiveIndex>
void ReadExtract(osmium::io::Reader& reader, Importer& importer) {
  PositiveIndex positive;
  // Negative ids only occur in files an editor has not uploaded yet.
  osmium::index::map::SparseMemArray<osmium::unsigned_object_id_type, osmium::Location> negative;
  osmium::handler::NodeLocationsForWays<decltype(positive), decltype(negative)> locations(positive, negative);
  locations.ignore_errors();  // missing nodes are counted per way
  // The handlers run in this order for each object: the first stores a node's location or fills in
  // those of a way's nodes, the second reads them. Swapped, every way would arrive without
  // locations.
  osmium::apply(reader, locations, importer);
}

// Uses UTC, so the same extract gives the same date in every time zone.
std::string DateOf(time_t seconds) {
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

// The day of an ISO time stamp of the extract's header, or empty.
std::string HeaderDate(const osmium::io::Header& header) {
  // The first key with a usable value wins. "2024-03-09T21:20:00Z" gives "2024-03-09"; a missing
  // key reads as empty and fails the length test.
  for (const char* key : {"osmosis_replication_timestamp", "timestamp"}) {
    const std::string value = header.get(key);
    if (value.size() >= 10 && value[4] == '-' && value[7] == '-') return value.substr(0, 10);
  }
  return {};
}

// The date may be free text from the options. Text that does not parse, or a year, month or day
// out of range, leaves the default ShapeDate.
ShapeDate ShapeDateOf(const std::string& date) {
  ShapeDate d;
  int y = 0, m = 0, day = 0;
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d", &y, &m, &day) == 3 && y > 1900 && m >= 1 && m <= 12 && day >= 1 &&
      day <= 31)
    d = ShapeDate{y, m, day};
  return d;
}

// Fields of a shapefile's table as our writer stores them: text and number
// columns as they are, every other column type as text of the same width.
std::vector<DbfField> WritableFields(std::vector<DbfField> fields) {
  // A date column of type D and width 8, for instance, becomes a text column of width 8. Only the
  // descriptions change here, not the values.
  for (DbfField& f : fields) {
    if (f.Type != 'C' && f.Type != 'N') {
      f.Type = 'C';
      f.Decimals = 0;
    }
    // One length byte and the format's limits apply: a width of 0 becomes 1 and 255 becomes 254.
    // Names have room for 10 bytes.
    f.Length = std::clamp(f.Length, 1, 254);
    if (f.Name.size() > 10) f.Name.resize(10);
  }
  return fields;
}

// Reads a given border shapefile and clips it to the map's surroundings.
bool ImportShapes(const std::string& path, ShapeType wanted, const ClipBox& box, const std::string& target,
                  ShapeDate date, const char* option, int64_t& written, ImportSummary& summary, std::string& error) {
  ShapeFileData data;
  std::string why;
  if (!ReadShapeFileSet(path, data, why)) {
    error = std::string("cannot read ") + option + " '" + path + "': " + why;
    return false;
  }
  // One shapefile holds a single kind of shape, so a mix-up of the two options ends the import
  // here instead of drawing borders as land.
  if (data.Type != wanted) {
    error = std::string(option) + " '" + path + "' holds " +
            (data.Type == ShapeType::Polygon    ? "polygons"
             : data.Type == ShapeType::PolyLine ? "lines"
                                                : "no shapes") +
            "; it needs " + (wanted == ShapeType::Polygon ? "polygons" : "lines");
    return false;
  }
  // Added, not assigned: states and borders can both come from files and share this counter.
  summary.ShapesSkipped += data.Skipped;
  if (!data.Warning.empty()) summary.Warnings.push_back(path + ": " + data.Warning);
  const ShapeFileData clipped = ClipShapes(data, box);
  // Counted after clipping, so the summary reports what is stored rather than what the file held.
  written = static_cast<int64_t>(clipped.Records.size());
  // Not an error (the map is still drawn), but the land or borders the user
  // asked for are missing: say which file gave nothing.
  if (written == 0) {
    char around[160];
    std::snprintf(around, sizeof around, "%.2f to %.2f E, %.2f to %.2f N", box.MinX, box.MaxX, box.MinY, box.MaxY);
    summary.Warnings.push_back(std::string(option) + " '" + path + "' contributes nothing: none of its " +
                               Grouped(static_cast<int64_t>(data.Records.size())) +
                               " shapes reaches the map's surroundings (" + around + ")");
  }
  // Also called with no records left, since that case is only a warning.
  WriteShapefileSet(target, wanted, WritableFields(clipped.Fields), clipped.Records, date);
  return true;
}

// The viewer shows the info texts as they stand, without decoding entities;
// only the brackets that would end the element are replaced.
std::string InfoText(std::string text) {
  // Each character is replaced by one blank, so the length stays: "A<B>" becomes "A B ".
  for (char& c : text)
    if (c == '<' || c == '>' || c == '\n' || c == '\r') c = ' ';
  return text;
}

// Adds up the files directly in the folder, without descending. It serves the summary only, so
// errors do not fail the import: a folder that cannot be opened gives 0.
int64_t FolderBytes(const std::string& folder) {
  int64_t bytes = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto size = it->file_size(ec);
    // On an error the returned size is the largest possible number and must not be added. The
    // loop's increment sets ec anew, so one entry without a size does not end the walk.
    if (!ec) bytes += static_cast<int64_t>(size);
  }
  return bytes;
}

// Checks that the input is a readable extract before anything is written.
bool CheckInput(const ImportOptions& options, std::string& error) {
  std::error_code ec;
  // status follows symbolic links, so a link to a regular file is accepted; folders and pipes are
  // not.
  const fs::file_status status = fs::status(options.Input, ec);
  if (ec || status.type() != fs::file_type::regular) {
    error = "cannot read '" + options.Input + "': " + (ec ? ec.message() : "not a file");
    return false;
  }
  // Existing is not enough: this finds a file that may not be read before any staging folder is
  // made.
  if (std::FILE* probe = std::fopen(options.Input.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    error = "cannot open '" + options.Input + "'";
    return false;
  }
  try {
    // Judges the format by the file name and throws if it is unknown. Damaged contents only show
    // up while reading.
    osmium::io::File(options.Input).check();
  } catch (const std::exception&) {
    error = "'" + options.Input + "' is not an OpenStreetMap extract (.osm.pbf, .osm, .osm.bz2, .osm.gz)";
    return false;
  }
  return true;
}

// Does the work for both entry points. It returns -1 for failures it words itself and lets
// exceptions pass to the caller. The order is fixed: read, finish the layers, find the bounds,
// write what depends on them, then commit.
int Import(osmium::io::File file, uintmax_t inputBytes, const ImportOptions& options, ImportSummary& summary,
           std::string& error) {
  const auto start = Clock::now();
  // Everything below is written to staged.Path(). Each return before Commit therefore leaves the
  // target folder without the new set.
  StagedFolder staged;
  if (!staged.Prepare(options.Folder, error)) return -1;
  MapSetWriter writer(staged.Path(), kFirstObjectId, options.Split);
  const MapFileSet& files = writer.Files();
  PlaceCollector places;
  ShieldPlacer shields;
  std::vector<ShapeRecord> borderWays;
  Importer importer(writer, places, shields, summary, options.BordersShp.empty() ? &borderWays : nullptr,
                    options.Progress);

  // Absurd coordinates are taken out before the library parses them.
  RejectedCount outsideWorld{0};
  FilterCoordinates(file);
  // The count applies to readers made while this object lives, so it spans just the construction
  // below. Ending it at once keeps a later reader on this thread from reporting into a local
  // variable that is gone; if the constructor throws, the optional clears it as well.
  std::optional<CountRejectedIn> counting(outsideWorld);
  // Relations are not requested, so summary.Relations stays 0.
  osmium::io::Reader reader(file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way);
  counting.reset();
  const std::string headerDate = HeaderDate(reader.header());
  if (options.Progress) std::fprintf(stderr, "reading %s\n", options.Input.c_str());
  // An unknown size is passed as 0 and thus takes the sparse store. The limit is 1073741824 bytes
  // of input as it is stored, so compressed where the extract is.
  if (inputBytes >= kDenseIndexFrom) {
    summary.LocationIndex = "flex_mem";
    ReadExtract<osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>>(reader, importer);
  } else {
    summary.LocationIndex = "sparse_mem_array";
    ReadExtract<osmium::index::map::SparseMemArray<osmium::unsigned_object_id_type, osmium::Location>>(reader,
                                                                                                       importer);
  }
  // Closing explicitly lets a late read error surface as an exception, which the destructor would
  // swallow. The count of rejected elements is read only after that, when it is final.
  reader.close();
  summary.NodesOutsideWorld = outsideWorld.load();

  if (options.Progress) std::fprintf(stderr, "writing the index files\n");
  summary.Layers = writer.FinishLayers();
  for (const LayerSummary& l : summary.Layers) summary.Objects += l.Objects;

  // The bounds cover what is drawn, meaning objects and places, not every node read. An extract
  // with nothing but buildings ends with the error below. The ocean labels are left out, as they
  // would stretch the bounds over the globe.
  GeoBox bounds = writer.ObjectExtent();
  bounds.Add(places.Extent());
  if (bounds.Empty()) {
    error = "'" + options.Input + "' holds no roads, railways, waterways or places to draw";
    return -1;
  }

  places.Write(files);
  summary.Postcodes = static_cast<int64_t>(importer.Postcodes().Write(files.PostcodeFile()));
  const std::vector<PlaceRecord> oceans = OceanAndContinentLabels();
  WritePlaceFile(files.SideFile(SideFileKind::Oceans), oceans);
  shields.Write(files);

  summary.Name = !options.Name.empty() ? options.Name : ExtractName(options.Input);
  // The first source that has a date wins: the option, the header, the newest object, today. The
  // option is taken as it stands, whatever its form.
  summary.Date = !options.Date.empty()            ? options.Date
                 : !headerDate.empty()            ? headerDate
                 : importer.NewestTimestamp() > 0 ? DateOf(importer.NewestTimestamp())
                                                  : DateOf(std::time(nullptr));
  const ShapeDate shapeDate = ShapeDateOf(summary.Date);

  // The map's surroundings, for land and borders.
  const double south = bounds.MinLat / 1e7, north = bounds.MaxLat / 1e7;
  const double west = bounds.MinLon / 1e7, east = bounds.MaxLon / 1e7;
  // Data from 47 to 50.5 N and 9 to 14 E gets margins of 0.7 and 1.0 degrees, so the box runs from
  // 46.3 to 51.2 N and 8 to 15 E.
  const double marginLat = std::max(kMinBorderMargin, (north - south) * kBorderMarginShare);
  const double marginLon = std::max(kMinBorderMargin, (east - west) * kBorderMarginShare);
  // West, south, east, north, each held within the world so that a margin cannot pass a pole or
  // the date line.
  const ClipBox box{std::max(-180.0, west - marginLon), std::max(-90.0, south - marginLat),
                    std::min(180.0, east + marginLon), std::min(90.0, north + marginLat)};

  if (options.Progress) std::fprintf(stderr, "writing borders\n");
  if (!options.StatesShp.empty()) {
    if (!ImportShapes(options.StatesShp, ShapeType::Polygon, box, files.StatesShapeFile(), shapeDate, "--states",
                      summary.StateShapes, summary, error))
      return -1;
    summary.StatesSource = options.StatesShp;
  } else {
    // Without state polygons the land is one polygon over the data.
    ShapeRecord land;
    ShapePart ring;
    // Runs clockwise from the south-west corner, which marks an outer ring in a shapefile, and
    // repeats the first point to close it.
    ring.Points = {{west, south}, {west, north}, {east, north}, {east, south}, {west, south}};
    land.Parts.push_back(std::move(ring));
    // In the order of the two fields below; both hold the map's name.
    land.Values = {summary.Name, summary.Name};
    const std::vector<DbfField> fields = {{"name", 'C', 80, 0}, {"admin", 'C', 80, 0}};
    WriteShapefileSet(files.StatesShapeFile(), ShapeType::Polygon, fields, {land}, shapeDate);
    summary.StateShapes = 1;
    summary.StatesSource = "one polygon over the data's bounds";
  }
  if (!options.BordersShp.empty()) {
    if (!ImportShapes(options.BordersShp, ShapeType::PolyLine, box, files.BordersShapeFile(), shapeDate, "--borders",
                      summary.BorderShapes, summary, error))
      return -1;
    summary.BordersSource = options.BordersShp;
  } else {
    // The order must match the values that Importer::way puts into each border record.
    const std::vector<DbfField> fields = {{"featurecla", 'C', 32, 0}, {"name", 'C', 80, 0}, {"osm_id", 'N', 12, 0}};
    WriteShapefileSet(files.BordersShapeFile(), ShapeType::PolyLine, fields, borderWays, shapeDate);
    summary.BorderShapes = static_cast<int64_t>(borderWays.size());
    summary.BordersSource = "the extract's boundary=administrative, admin_level=2 ways";
  }

  WriteBoundsFile(files.BoundsFile(), bounds);
  WriteInfoFile(files.InfoFile(), InfoText(summary.Name), InfoText(summary.Date));
  summary.Bounds = {bounds.MinLat, bounds.MinLon, bounds.MaxLat, bounds.MaxLon};

  const PlaceCounts& pc = places.Counts();
  // The order is oceans, c0 to c4, cs, cs1, so the search list comes before Lists[5].
  // PrintImportSummary reads the entries by these positions.
  summary.Places = {static_cast<int64_t>(oceans.size()),
                    pc.Lists[0],
                    pc.Lists[1],
                    pc.Lists[2],
                    pc.Lists[3],
                    pc.Lists[4],
                    pc.Search,
                    pc.Lists[5]};
  summary.PlacesWithoutName = pc.WithoutName;
  summary.PlacesOtherKinds = pc.OtherKinds;
  summary.Shields = shields.Counts().Placed;
  summary.ShieldTextsAdapted = shields.Counts().Adapted;
  summary.ShieldTextsLeftOut = shields.Counts().LeftOut;
  // Measured before the commit, while the files are still under the staged path.
  summary.Bytes = FolderBytes(staged.Path());

  // Must stay the last step that can fail: from here on the new set is in the target folder.
  if (!staged.Commit(error)) return -1;
  summary.Folder = options.Folder;
  summary.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return 0;
}

}  // namespace

// The order of the extensions matters because each is tried once: for "city.osm.bz2", .bz2 has to
// go before .osm is at the end. A name that consists of nothing but an extension, such as ".osm",
// is kept, so the result does not become empty.
std::string ExtractName(const std::string& input) {
  std::string name = fs::path(input).filename().string();
  for (const char* ext : {".gz", ".bz2", ".pbf", ".osm"}) {
    const std::string e(ext);
    if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
      name.resize(name.size() - e.size());
  }
  return name;
}

// Starts with a fresh summary, so nothing of an earlier run remains; after a failure it may be
// partly filled. std::bad_alloc is itself a std::exception, so its handler has to stand before the
// general one, which would report it as a damaged input.
int RunImport(const ImportOptions& options, ImportSummary& summary, std::string& error) {
  summary = ImportSummary{};
  try {
    if (!CheckInput(options, error)) return -1;
    std::error_code ec;
    // If the size cannot be read, 0 is passed on and the import goes ahead with the sparse
    // location store.
    const uintmax_t bytes = fs::file_size(options.Input, ec);
    return Import(osmium::io::File(options.Input), ec ? 0 : bytes, options, summary, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory while importing '" + options.Input + "'";
  } catch (const WriteError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    // The reader's messages name the damage (truncated data, bad XML, ...).
    error = "cannot read '" + options.Input + "': " + e.what();
  }
  return -1;
}

// The reader works on the caller's bytes without copying them, so they must stay valid until this
// returns. There is no CheckInput, as no file is involved; an unknown format name surfaces as an
// exception. With an empty options.Name, the map's name is derived from options.Input.
int RunImportFromBytes(std::string_view bytes, const std::string& format, const ImportOptions& options,
                       ImportSummary& summary, std::string& error) {
  summary = ImportSummary{};
  try {
    return Import(osmium::io::File(bytes.data(), bytes.size(), format), bytes.size(), options, summary, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory while importing";
  } catch (const WriteError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    error = std::string("cannot read the extract: ") + e.what();
  }
  return -1;
}

void PrintImportSummary(std::FILE* out, const ImportSummary& s) {
  std::fprintf(out, "%s (%s): %s bytes in %s in %.1f s\n", s.Name.c_str(), s.Date.c_str(), Grouped(s.Bytes).c_str(),
               s.Folder.c_str(), s.Seconds);
  std::fprintf(out, "  read %s nodes and %s ways (node locations: %s)\n", Grouped(s.Nodes).c_str(),
               Grouped(s.Ways).c_str(), s.LocationIndex.c_str());
  std::fprintf(out, "  layer  objects     points      named  parts  bytes\n");
  for (const LayerSummary& l : s.Layers)
    std::fprintf(out, "  %5d  %9s  %9s  %9s  %5d  %s\n", l.FileNumber, Grouped(l.Objects).c_str(),
                 Grouped(l.Points).c_str(), Grouped(l.Named).c_str(), l.Parts, Grouped(l.Bytes).c_str());
  // A run without a measured time prints 0 instead of dividing by zero.
  std::fprintf(out, "  objects: %s, %.0f per second\n", Grouped(s.Objects).c_str(),
               s.Seconds > 0 ? static_cast<double>(s.Objects) / s.Seconds : 0.0);
  // Labels and positions follow the order in which Import fills Places.
  std::fprintf(out, "  places: oceans %s, c0 %s, c1 %s, c2 %s, c3 %s, c4 %s, cs %s, cs1 %s\n",
               Grouped(s.Places[0]).c_str(), Grouped(s.Places[1]).c_str(), Grouped(s.Places[2]).c_str(),
               Grouped(s.Places[3]).c_str(), Grouped(s.Places[4]).c_str(), Grouped(s.Places[5]).c_str(),
               Grouped(s.Places[6]).c_str(), Grouped(s.Places[7]).c_str());
  std::fprintf(out, "  postcodes: %s\n", Grouped(s.Postcodes).c_str());
  std::fprintf(out, "  road numbers: ss1 %s, ss2 %s, ss3 %s (%s adapted to fit)\n", Grouped(s.Shields[0]).c_str(),
               Grouped(s.Shields[1]).c_str(), Grouped(s.Shields[2]).c_str(), Grouped(s.ShieldTextsAdapted).c_str());
  std::fprintf(out, "  land: %s shapes from %s\n", Grouped(s.StateShapes).c_str(), s.StatesSource.c_str());
  std::fprintf(out, "  borders: %s lines from %s\n", Grouped(s.BorderShapes).c_str(), s.BordersSource.c_str());
  // Bounds is south, west, north, east, so latitudes sit at 0 and 2 and longitudes at 1 and 3.
  std::fprintf(out, "  bounds: %.7f to %.7f N, %.7f to %.7f E\n", s.Bounds[0] / 1e7, s.Bounds[2] / 1e7,
               s.Bounds[1] / 1e7, s.Bounds[3] / 1e7);
  std::fprintf(out, "  skipped:\n");
  std::fprintf(out, "    %s ways of no map class (buildings, land use, ...)\n", Grouped(s.WaysOfNoClass).c_str());
  std::fprintf(out, "    %s ways cut at the extract's edge (the parts inside were kept)\n", Grouped(s.WaysCut).c_str());
  std::fprintf(out, "    %s ways none of whose nodes are in the extract\n", Grouped(s.WaysWithoutNodes).c_str());
  std::fprintf(out, "    %s pieces of a single node\n", Grouped(s.RunsTooShort).c_str());
  std::fprintf(out, "    %s nodes with a coordinate outside the world (read without their location)\n",
               Grouped(s.NodesOutsideWorld).c_str());
  std::fprintf(out, "    %s places without a name, %s of other kinds (locality, farm, ...)\n",
               Grouped(s.PlacesWithoutName).c_str(), Grouped(s.PlacesOtherKinds).c_str());
  std::fprintf(out, "    %s road numbers that cannot be drawn (longer than 7 bytes or other first letter)\n",
               Grouped(s.ShieldTextsLeftOut).c_str());
  std::fprintf(out, "    %s damaged shapefile records\n", Grouped(s.ShapesSkipped).c_str());
  // Warnings come last and do not change the import's result, for instance a shapefile that
  // contributed nothing.
  for (const std::string& w : s.Warnings) std::fprintf(out, "  warning: %s\n", w.c_str());
}

}  // namespace mapset
