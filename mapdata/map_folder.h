#pragma once
// The map folder and the names of the files of a map set.
//
// A map set is a group of files in one folder that share one base name. The
// folder comes from the value MapPath in the machine registry; every file name
// is formed from the path of the marker file MELVOMapData.HLP in that folder
// (the marker itself is never opened). All names are formed here and nowhere
// else, so the rules live in one place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry.h"

// File name of the marker; also the whole marker path when no map folder is known.
inline constexpr const char* kMapMarkerName = "MELVOMapData.HLP";

// Registry keys that may name the map folder, in the order they are asked,
// and the value that holds it.
inline constexpr const char* kMapFolderKey = "Software\\TURVEN\\Tachograph";
inline constexpr const char* kMapFolderKeyWow = "Software\\Wow6432Node\\TURVEN\\Tachograph";
inline constexpr const char* kMapFolderValue = "MapPath";

// Largest value data QueryValue accepts, terminator included.
inline constexpr std::size_t kRegistryValueLimit = 260;

// Read access as the callers request it. The registry files carry no access
// rights, so the mask is passed along for the record and changes nothing.
inline constexpr int kKeyRead = 0x20019;

// Owns at most one open registry key; a held key is its root and key path.
class RegistryKey {
public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Closes a key held before, then opens subKey under the machine root
  // (machineRoot) or the user root. A missing key is created as an empty key
  // and opened again. 0 when a key is held afterwards, else -1.
  int OpenKey(bool machineRoot, const std::string& subKey, int access = kKeyRead);

  // Copies the value's text and a terminator into buffer, taking at most
  // min(size, kRegistryValueLimit) bytes. Returns the bytes stored, terminator
  // included, or -1 when no key is held, the value is missing or it does not
  // fit; the buffer is left untouched on failure.
  int QueryValue(const std::string& name, char* buffer, std::size_t size) const;

  // Lets go of the held key, if any. Returns 0.
  int CloseKey();

  bool IsOpen() const { return held_; }

private:
  bool held_ = false;
  platform::RegistryRoot root_ = platform::RegistryRoot::LocalMachine;
  std::string keyPath_;
};

// Finds the marker path afresh from the registry: the map folder named by the
// first key (or, only when that gives no text, the second key) followed by
// kMapMarkerName, or the bare kMapMarkerName when no existing folder is named.
// A named folder that does not exist ends the search. Keeps no state of its
// own, so any number of threads may call it at once; it may leave an empty
// key behind in the registry file.
std::string LocateMapMarker();

// The marker path up to and including its last '/'; empty when it has none.
std::string MapFolder(const std::string& markerPath);

// The marker path up to and including its last '.'; empty when it has none.
std::string MapBase(const std::string& markerPath);

// File numbers of the 21 map-object layers, in the order the layers are set up.
inline constexpr std::array<int, 21> kObjectLayerFileNumbers = {73, 72, 71, 70, 69, 68, 67, 66, 65, 7, 6,
                                                                56, 5,  45, 4,  34, 3,  23, 2,  12, 1};

// The side files with place and street-symbol lists.
enum class SideFileKind { Oceans, C0, C1, C2, C3, C4, Cs, Cs1, Ss1, Ss2, Ss3 };

// Index parts are lettered 'a' to 'z'; a part beyond that has no name.
inline constexpr int kMaxIndexParts = 26;

// The file names of the map set anchored on one marker path. A plain value:
// build one from LocateMapMarker() wherever names are needed.
class MapFileSet {
public:
  explicit MapFileSet(std::string markerPath);

  const std::string& MarkerPath() const { return marker_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Base() const { return base_; }

  // Per object layer n (one of kObjectLayerFileNumbers).
  std::string ObjectsFile(int n) const;     // Base + "s" + n
  std::string IndexFile(int n) const;       // Base + "si" + n
  std::string IndexPartsList(int n) const;  // Base + "si" + n + "p"
  // Base + "si" + n + "p" + letter of part (0 -> 'a'); empty for a part
  // outside 0 to kMaxIndexParts - 1, whose letter would not be a letter.
  std::string IndexPartFile(int n, int part) const;
  std::string NamesFile(int n) const;       // Base + "wn" + n
  std::string NamesIndexFile(int n) const;  // Base + "wni" + n

  std::string BoundsFile() const;  // Base + "bounds"
  std::string InfoFile() const;    // Base + "info"
  // Base + "plz": postcodes and places for finding a location (postcode_list.h).
  std::string PostcodeFile() const;

  // Base + "oceans", "c0" and so on; empty when the marker path has no '.',
  // in which case no side file is read.
  std::string SideFile(SideFileKind kind) const;

  // The two border shapefiles, in the map folder.
  std::string StatesShapeFile() const;   // Folder + "ne_10m_admin_1_states_provinces.shp"
  std::string BordersShapeFile() const;  // Folder + "ne_10m_admin_0_boundary_lines_land.shp"

private:
  std::string marker_;
  std::string folder_;
  std::string base_;
};

// Part i of the split index whose index file is given: + "p" + letter
// (0 -> 'a'); empty for a part outside 0 to kMaxIndexParts - 1.
std::string IndexPartFileOf(const std::string& indexFile, int64_t part);

// A layer's names file from its objects file path: every ".s" becomes ".wn",
// anywhere in the path (a folder name containing ".s" changes too).
std::string NamesFileFromObjectsFile(const std::string& objectsFile);

// A layer's names index from its index file path: every ".si" becomes ".wni".
std::string NamesIndexFromIndexFile(const std::string& indexFile);
