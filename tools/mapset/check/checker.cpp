/*
 * Runs the whole check of one map set, writing all results into a single report. It first makes
 * sure that the folder and at least one object layer file exist, and otherwise stops after one
 * error. The bounds are read before the object layers because those are checked against them. The
 * order of the calls is also the order of the sections in the report.
 */
#include "tools/mapset/check/checker.h"

#include "platform/file_io.h"

namespace mapset {

std::string ShortName(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "maps/a.s1" gives "a.s1"; a path without a slash is returned whole.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void CheckMapSet(const std::string& folder, Report& report) {
  const MapFileSet files(folder + "/" + kMapMarkerName);
  report.File(folder);
  if (!platform::IsFolder(folder)) {
    report.Problem(Severity::Error, "no-map-set", "the folder does not exist");
    return;
  }
  bool any = false;
  // One data file, index file or parts list of a single layer is enough to go on.
  for (int n : kObjectLayerFileNumbers)
    any = any || platform::PathExists(files.ObjectsFile(n)) || platform::PathExists(files.IndexFile(n)) ||
          platform::PathExists(files.IndexPartsList(n));
  if (!any) {
    report.Problem(Severity::Error, "no-map-set", "no object files of any layer (MELVOMapData.s1 and so on)");
    return;
  }
  report.Found("base name " + ShortName(files.Base()));

  GeoBox bounds;
  const bool hasBounds = CheckBoundsFile(files.BoundsFile(), bounds, report);
  CheckInfoFile(files.InfoFile(), report);
  // Null tells the layer check that there is no usable box to compare with.
  for (int n : kObjectLayerFileNumbers) CheckObjectLayer(files, n, hasBounds ? &bounds : nullptr, report);
  CheckPlaceFile(files.SideFile(SideFileKind::Oceans), true, report);
  for (SideFileKind kind : {SideFileKind::C0, SideFileKind::C1, SideFileKind::C2, SideFileKind::C3, SideFileKind::C4,
                            SideFileKind::Cs, SideFileKind::Cs1})
    CheckPlaceFile(files.SideFile(kind), false, report);
  for (SideFileKind kind : {SideFileKind::Ss1, SideFileKind::Ss2, SideFileKind::Ss3})
    CheckSymbolFile(files.SideFile(kind), report);
  CheckPostcodeFile(files.PostcodeFile(), report);
  CheckShapefile(files.StatesShapeFile(), report);
  CheckShapefile(files.BordersShapeFile(), report);
}

}  // namespace mapset
