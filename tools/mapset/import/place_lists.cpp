#include "tools/mapset/import/place_lists.h"

#include <algorithm>

#include "mapdata/map_folder.h"
#include "tools/mapset/writer/name_encoding.h"

namespace mapset {

int PlaceListOf(std::string_view place, std::string_view capital) {
  // Only a country's capital goes to c0 (capital=yes or admin level 2);
  // state capitals stay with the cities or towns they are.
  const bool national = capital == "yes" || capital == "2";
  if (place == "city") return national ? 0 : 1;
  if (place == "town") return national ? 0 : 2;
  if (place == "village") return 3;
  if (place == "hamlet" || place == "isolated_dwelling") return 4;
  if (place == "suburb" || place == "quarter") return kSuburbList;
  return -1;
}

double PopulationValue(std::string_view text) {
  auto digit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  size_t i = 0;
  while (i < text.size() && !digit(i)) ++i;
  double value = 0;
  int digits = 0;
  while (i < text.size()) {
    if (digit(i)) {
      value = value * 10 + (text[i] - '0');
      if (++digits > 12) return 0;  // no place has that many people: a typo
      ++i;
      continue;
    }
    // A separator counts as one of thousands only when exactly three digits
    // follow it; "12.5" reads as 12.
    const char c = text[i];
    const bool separator = c == ',' || c == '.' || c == '\'' || c == ' ';
    if (!separator || !digit(i + 1) || !digit(i + 2) || !digit(i + 3) || digit(i + 4)) break;
    ++i;
  }
  return value;
}

bool PlaceCollector::Add(const PlaceTags& t) {
  const int list = PlaceListOf(t.Place, t.Capital);
  if (list < 0) {
    ++counts_.OtherKinds;
    return false;
  }
  if (t.Name.empty() && t.GermanName.empty()) {
    ++counts_.WithoutName;
    return false;
  }
  PlaceRecord r;
  r.Id = t.OsmId;
  r.At = t.At;
  r.Value = PopulationValue(t.Population);
  r.DefaultName = EncodeMapText(t.GermanName.empty() ? t.Name : t.GermanName, TextForm::Utf8);
  // The choice fields start with the name on the spot, so that the
  // original-names switch shows it.
  r.LocalName = EncodeMapText(t.Name, TextForm::Utf8);
  r.MinorityName = EncodeMapText(t.OfficialName, TextForm::Utf8);
  r.OldName = EncodeMapText(t.OldName, TextForm::Utf8);
  r.ClassWord = std::string(t.Place);
  lists_[static_cast<size_t>(list)].push_back(std::move(r));
  ++counts_.Lists[static_cast<size_t>(list)];
  if (list != kSuburbList) ++counts_.Search;
  extent_.Add(t.At);
  return true;
}

void PlaceCollector::Write(const MapFileSet& files) const {
  static constexpr SideFileKind kKinds[6] = {SideFileKind::C0, SideFileKind::C1, SideFileKind::C2,
                                             SideFileKind::C3, SideFileKind::C4, SideFileKind::Cs1};
  std::vector<PlaceRecord> search;
  for (size_t i = 0; i < lists_.size(); ++i) {
    // Bigger places first, so that they win when names would overlap.
    std::vector<PlaceRecord> list = lists_[i];
    std::stable_sort(list.begin(), list.end(),
                     [](const PlaceRecord& a, const PlaceRecord& b) { return a.Value > b.Value; });
    WritePlaceFile(files.SideFile(kKinds[i]), list);
    if (static_cast<int>(i) != kSuburbList) search.insert(search.end(), list.begin(), list.end());
  }
  SortSearchList(search);
  WritePlaceFile(files.SideFile(SideFileKind::Cs), search);
}

}  // namespace mapset
