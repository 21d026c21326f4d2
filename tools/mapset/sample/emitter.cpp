/*
 * Turns a plane line, a class and a label into one object of a layer. Emit converts the points
 * through the frame, encodes the texts through Store and hands both to the writer's layer for that
 * class. Store counts texts across calls, so the order of Emit calls decides which byte form a
 * text gets.
 */
#include "tools/mapset/sample/emitter.h"

namespace mapset {

int FileNumberOfClass(int styleClass) {
  switch (styleClass) {
    case kMotorwayLink: return 12;
    case kTrunkLink: return 23;
    case kPrimaryLink: return 34;
    case kSecondaryLink: return 45;
    case kTertiaryLink: return 56;
    // The remaining classes serve as their own file number; only the link classes are remapped.
    default: return styleClass;
  }
}

const char* KindWord(int styleClass) {
  switch (styleClass) {
    case 1: return "motorway";
    case 2: return "trunk";
    case 3: return "primary";
    case 4: return "secondary";
    case 5: return "tertiary";
    case 6: return "unclassified";
    case kResidential: return "residential";
    case kMotorwayLink: return "motorway_link";
    case kTrunkLink: return "trunk_link";
    case kPrimaryLink: return "primary_link";
    case kSecondaryLink: return "secondary_link";
    case kTertiaryLink: return "tertiary_link";
    case kService: return "service";
    case kTrack: return "track";
    case kPath: return "path";
    case kLivingStreet: return "living_street";
    case kRiver: return "river";
    case kRailway: return "rail";
    case kCycleway: return "cycleway";
    case kTram: return "tram";
    case kCanal: return "canal";
    default: return "road";
  }
}

// The counter moves only for texts that hold such a letter, because the test before it
// short-circuits. Counts 0 to 8 of each twenty give Latin-1, 9 to 19 give UTF-8.
std::string Emitter::Store(const std::string& utf8) {
  if (utf8.empty()) return utf8;
  // Nine of twenty texts with a German letter keep it as a single byte.
  const bool latin1 = HasLatin1Letter(utf8) && texts_++ % 20 < 9;
  return EncodeMapText(utf8, latin1 ? TextForm::Latin1 : TextForm::Utf8);
}

int64_t Emitter::Emit(int styleClass, const Line& line, const Label& label) {
  points_.clear();
  for (const Vec2& p : line) {
    const GeoPoint g = frame_.ToGeo(p);
    // Neighbouring points can round to the same world unit. Only direct repeats are dropped, so a
    // closed line keeps its last point.
    if (points_.empty() || !(points_.back() == g)) points_.push_back(g);
  }
  ObjectName name;
  name.Kind = KindWord(styleClass);
  name.Ref = label.Ref;
  if (!label.Name.empty() || !label.Ref.empty()) {
    // Stored once and reused for Name below: a second Store call could advance the counter and
    // give the two fields different forms.
    const std::string display = Store(label.Name.empty() ? label.Ref : label.Name);
    name.Display = display;
    name.Name = label.Name.empty() ? std::string() : display;
    name.AltName = Store(label.AltName);
  }
  return writer_.Layer(FileNumberOfClass(styleClass)).Add(points_, name);
}

}  // namespace mapset
