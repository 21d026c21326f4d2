/*
 * Builds the caption for the loaded map set: the marker path leads to the information file, whose
 * second top-level node supplies the name and date, and the raw bytes are decoded for display in a
 * separate call.
 */
#include "app/map_info.h"

#include "mapdata/map_folder.h"
#include "platform/file_io.h"
#include "render/name_text.h"
#include "xml/xml_parse.h"

std::string MapInfoTextFor(const std::string& markerPath) {
  const std::string path = MapFileSet(markerPath).InfoFile();
  if (!platform::PathExists(path)) return "Karteninfo konnte nicht gefunden werden";
  CXMLParse document;
  document.Load(path);
  // Must precede the loop, which reads Children[1] without a check.
  if (document.Root.Children.size() < 2) return "Karteninfo nicht vorhanden";
  std::string name, date;
  // Later children of the same name replace earlier ones.
  for (const auto& child : document.Root.Children[1]->Children) {
    if (child->Name == "name") name = child->Text;
    if (child->Name == "date") date = child->Text;
  }
  return "Karte: " + name + " " + date;
}

std::u16string MapInfoDisplayText(const std::string& raw) { return DecodeNameText(raw); }
