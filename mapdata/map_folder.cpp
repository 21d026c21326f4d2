/*
 * Turns a folder name stored in the registry into the path of a marker file, and that path into
 * the names of the files that sit beside it. LocateMapMarker asks two keys through RegistryKey and
 * falls back to the bare marker name. MapFileSet cuts the path once into folder and base, then
 * appends suffixes to them. The name functions touch no disk, so a name returned says nothing
 * about whether its file exists.
 */
#include "mapdata/map_folder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/file_io.h"

// ---- RegistryKey ----

RegistryKey::~RegistryKey() { CloseKey(); }

// The old key is let go first, so a failed call leaves the object holding nothing rather than the
// previous key.
int RegistryKey::OpenKey(bool machineRoot, const std::string& subKey, int /*access*/) {
  CloseKey();
  const platform::RegistryRoot root = machineRoot ? platform::RegistryRoot::LocalMachine
                                                  : platform::RegistryRoot::CurrentUser;
  if (!platform::RegistryKeyExists(root, subKey)) {
    // Whether creation worked is seen by opening again.
    platform::RegistryCreateKey(root, subKey);
    if (!platform::RegistryKeyExists(root, subKey)) return -1;
  }
  held_ = true;
  root_ = root;
  keyPath_ = subKey;
  return 0;
}

// An empty text still stores its terminator and returns 1, so a positive result alone does not
// mean there is text.
int RegistryKey::QueryValue(const std::string& name, char* buffer, std::size_t size) const {
  if (!held_ || buffer == nullptr) return -1;
  std::string text;
  if (!platform::RegistryReadValue(root_, keyPath_, name, text)) return -1;
  // The limit applies even to larger buffers: with 4096 bytes offered, a text of 259 characters
  // fits and one of 260 fails.
  const std::size_t limit = std::min(size, kRegistryValueLimit);
  const std::size_t stored = text.size() + 1;
  if (stored > limit) return -1;  // the data would not fit: nothing is stored
  std::memcpy(buffer, text.c_str(), stored);
  return static_cast<int>(stored);
}

int RegistryKey::CloseKey() {
  held_ = false;
  keyPath_.clear();
  return 0;
}

// ---- Marker path ----

std::string LocateMapMarker() {
  std::string result = kMapMarkerName;
  const std::string fileName = result.substr(result.rfind('/') + 1);

  // Per call, so concurrent callers never share it.
  char buffer[4096] = {};
  RegistryKey key;
  for (const char* keyPath : {kMapFolderKey, kMapFolderKeyWow}) {
    // A text from the first key, usable or not, settles the matter.
    if (buffer[0] != '\0') break;
    // The last test rejects an empty value, which lets the second key be asked and makes
    // folder.back() below valid.
    if (key.OpenKey(true, keyPath, kKeyRead) == 0 && key.QueryValue(kMapFolderValue, buffer, sizeof buffer) > 0 &&
        buffer[0] != '\0') {
      std::string folder(buffer);
      if (folder.back() != '/') folder += '/';
      // When the folder is missing, result keeps the bare name, while the filled buffer still
      // stops the loop.
      if (platform::PathExists(folder)) result = folder + fileName;
    }
    key.CloseKey();
  }
  return result;
}

std::string MapFolder(const std::string& markerPath) {
  const std::size_t cut = markerPath.rfind('/');
  return cut == std::string::npos ? std::string() : markerPath.substr(0, cut + 1);
}

std::string MapBase(const std::string& markerPath) {
  const std::size_t cut = markerPath.rfind('.');
  return cut == std::string::npos ? std::string() : markerPath.substr(0, cut + 1);
}

// ---- File names ----

MapFileSet::MapFileSet(std::string markerPath)
    : marker_(std::move(markerPath)), folder_(MapFolder(marker_)), base_(MapBase(marker_)) {}

std::string MapFileSet::ObjectsFile(int n) const { return base_ + "s" + std::to_string(n); }

std::string MapFileSet::IndexFile(int n) const { return base_ + "si" + std::to_string(n); }

std::string MapFileSet::IndexPartsList(int n) const { return IndexFile(n) + "p"; }

std::string MapFileSet::IndexPartFile(int n, int part) const { return IndexPartFileOf(IndexFile(n), part); }

std::string IndexPartFileOf(const std::string& indexFile, int64_t part) {
  // The range is tested on the 64-bit value before the letter is formed: 25 gives 'z', 26 gives an
  // empty name.
  if (part < 0 || part >= kMaxIndexParts) return std::string();
  return indexFile + "p" + static_cast<char>('a' + part);
}

std::string MapFileSet::NamesFile(int n) const { return base_ + "wn" + std::to_string(n); }

std::string MapFileSet::NamesIndexFile(int n) const { return base_ + "wni" + std::to_string(n); }

std::string MapFileSet::BoundsFile() const { return base_ + "bounds"; }

std::string MapFileSet::InfoFile() const { return base_ + "info"; }

// Without this test an empty base would yield the bare relative name "plz".
std::string MapFileSet::PostcodeFile() const { return base_.empty() ? std::string() : base_ + "plz"; }

std::string MapFileSet::SideFile(SideFileKind kind) const {
  if (base_.empty()) return std::string();
  const char* suffix = "";
  switch (kind) {
    case SideFileKind::Oceans: suffix = "oceans"; break;
    case SideFileKind::C0: suffix = "c0"; break;
    case SideFileKind::C1: suffix = "c1"; break;
    case SideFileKind::C2: suffix = "c2"; break;
    case SideFileKind::C3: suffix = "c3"; break;
    case SideFileKind::C4: suffix = "c4"; break;
    case SideFileKind::Cs: suffix = "cs"; break;
    case SideFileKind::Cs1: suffix = "cs1"; break;
    case SideFileKind::Ss1: suffix = "ss1"; break;
    case SideFileKind::Ss2: suffix = "ss2"; break;
    case SideFileKind::Ss3: suffix = "ss3"; break;
  }
  return base_ + suffix;
}

std::string MapFileSet::StatesShapeFile() const { return folder_ + "ne_10m_admin_1_states_provinces.shp"; }

std::string MapFileSet::BordersShapeFile() const { return folder_ + "ne_10m_admin_0_boundary_lines_land.shp"; }

namespace {

// The search resumes behind each hit in the source text, so inserted text is never searched again.
// The pattern must not be empty, or the position would never advance.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out += to;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace

// The number survives because only the marker before it changes: "Data.s73" becomes "Data.wn73".
std::string NamesFileFromObjectsFile(const std::string& objectsFile) { return ReplaceAll(objectsFile, ".s", ".wn"); }

std::string NamesIndexFromIndexFile(const std::string& indexFile) { return ReplaceAll(indexFile, ".si", ".wni"); }
