#pragma once
// Reads a map set and reports, file by file, what it holds and every
// inconsistency: object records outside their data file or with more points
// than the viewer reads, boxes that miss their points, index parts whose
// records leave their longitude band, unsorted names indexes and names
// offsets past the end, place and symbol lines of the wrong shape,
// shapefile header and record errors. Damaged files never stop the check.

#include <string>

#include "mapdata/map_folder.h"
#include "tools/mapset/check/report.h"
#include "tools/mapset/writer/geo_types.h"

namespace mapset {

// Checks every file of the set in folder. The set is consistent when the
// report has no errors afterwards.
void CheckMapSet(const std::string& folder, Report& report);

// The parts, each for one file or file group. bounds may be null.
void CheckObjectLayer(const MapFileSet& files, int fileNumber, const GeoBox* bounds, Report& report);
bool CheckBoundsFile(const std::string& path, GeoBox& bounds, Report& report);
void CheckInfoFile(const std::string& path, Report& report);
void CheckPlaceFile(const std::string& path, bool oceans, Report& report);
void CheckSymbolFile(const std::string& path, Report& report);
void CheckPostcodeFile(const std::string& path, Report& report);
void CheckShapefile(const std::string& shpPath, Report& report);

// The file name after the folder, for the report.
std::string ShortName(const std::string& path);

}  // namespace mapset
