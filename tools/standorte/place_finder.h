#pragma once
// Finding entries of the postcode list by what the user types: digits find
// postcodes that begin with them; other text finds place names that begin
// with it, then names that contain it (case ignored).

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

#include "mapdata/postcode_list.h"

namespace standorte {

class PlaceFinder {
public:
  PlaceFinder() = default;
  explicit PlaceFinder(PostcodeList list);

  // Indexes of matching entries, best first, at most limit of them.
  std::vector<size_t> Find(const QString& query, size_t limit) const;

  const PostcodeEntry& Entry(size_t i) const { return list_.Entries[i]; }
  size_t Size() const { return list_.Entries.size(); }
  int64_t BadLines() const { return list_.BadLines; }
  // "12345 Musterstadt" (or the name alone when it has no postcode).
  QString Label(size_t i) const;

private:
  PostcodeList list_;
  std::vector<QString> folded_;  // place names, case folded
};

// The postcode list of the map set: the one in mapFolder when it is not
// empty, else the one in the map folder that the registry names.
std::string PostcodeFilePath(const std::string& mapFolder);

}  // namespace standorte
