#pragma once
// The streets, paths and small roads inside each place: street grids and
// winding lanes in towns, side streets in villages, farm roads and tracks
// around hamlets and farms.

#include <functional>
#include <vector>

#include "tools/mapset/sample/roads.h"

namespace mapset {

void EmitPlaceStreets(const Settlement& place, PlaceStreets& streets, Emitter& emitter);

// Tools shared by the street builders of towns and villages.
class StreetKit {
public:
  StreetKit(Emitter& out, PlaceStreets& streets, Random& random) : out_(out), streets_(streets), random_(random) {}

  // A street under a name of the style not yet in use (the place's names
  // when used is null); returns the name.
  std::string Street(int styleClass, const Line& line, StreetStyle style, std::set<std::string>* used = nullptr);
  void Named(int styleClass, const Line& line, const std::string& name);
  void Unnamed(int styleClass, const Line& line) { out_.Emit(styleClass, line); }
  // A short dead end leaving the street sideways somewhere along it.
  Line Spur(const Line& street, double lengthLo, double lengthHi);
  // Tracks from the edge of a place out into the fields.
  void Tracks(Vec2 centre, double radius, int count);

  Random& Rand() { return random_; }
  Emitter& Out() { return out_; }
  PlaceStreets& Streets() { return streets_; }

private:
  Emitter& out_;
  PlaceStreets& streets_;
  Random& random_;
};

// The runs of consecutive points of a line that lie inside.
std::vector<Line> Runs(const Line& line, const std::function<bool(Vec2)>& inside);

}  // namespace mapset
