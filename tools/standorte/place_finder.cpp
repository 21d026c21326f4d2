/*
 * Searches the postcode list by linear scan and works out which file that list is read from. The
 * constructor folds each place name once, at the same index as its entry, so a search folds just
 * the query and its results can be passed to Entry and Label.
 */
#include "tools/standorte/place_finder.h"

#include <utility>

#include "mapdata/map_folder.h"

namespace standorte {

PlaceFinder::PlaceFinder(PostcodeList list) : list_(std::move(list)) {
  folded_.reserve(list_.Entries.size());
  for (const PostcodeEntry& e : list_.Entries)
    folded_.push_back(QString::fromUtf8(e.Place.data(), static_cast<qsizetype>(e.Place.size())).toCaseFolded());
}

QString PlaceFinder::Label(size_t i) const {
  const PostcodeEntry& e = list_.Entries[i];
  const QString place = QString::fromUtf8(e.Place.data(), static_cast<qsizetype>(e.Place.size()));
  return e.Postcode.empty() ? place : QString::fromLatin1(e.Postcode.c_str()) + " " + place;
}

std::vector<size_t> PlaceFinder::Find(const QString& query, size_t limit) const {
  std::vector<size_t> found;
  const QString text = query.trimmed();
  if (text.isEmpty() || limit == 0) return found;
  bool digits = true;
  for (const QChar c : text) digits = digits && c.isDigit();
  if (digits) {
    // Compared as text, so leading zeros count: "01" finds 01067 but not 10115.
    const std::string prefix = text.toStdString();
    for (size_t i = 0; i < list_.Entries.size() && found.size() < limit; ++i)
      if (list_.Entries[i].Postcode.compare(0, prefix.size(), prefix) == 0) found.push_back(i);
    return found;
  }
  const QString key = text.toCaseFolded();
  for (size_t i = 0; i < folded_.size() && found.size() < limit; ++i)
    if (folded_[i].startsWith(key)) found.push_back(i);
  // Names that begin with the key were taken above and are skipped here, so none is listed twice:
  // "burg" gives Burgdorf, then Hamburg. Both passes share one limit.
  for (size_t i = 0; i < folded_.size() && found.size() < limit; ++i)
    if (!folded_[i].startsWith(key) && folded_[i].contains(key)) found.push_back(i);
  return found;
}

std::string PostcodeFilePath(const std::string& mapFolder) {
  std::string marker;
  if (mapFolder.empty()) {
    marker = LocateMapMarker();
  } else {
    marker = mapFolder;
    // "/maps" and "/maps/" lead to the same marker path.
    if (marker.back() != '/') marker += '/';
    marker += kMapMarkerName;
  }
  return MapFileSet(marker).PostcodeFile();
}

}  // namespace standorte
