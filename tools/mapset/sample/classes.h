#pragma once
// The style classes the sample gives its objects, one meaning each (the
// viewer's layer for a class is fixed by the class, see FileNumberOfClass).

namespace mapset {

enum StyleClass : int {
  kMotorway = 1,       // Autobahn, "A 7"
  kTrunk = 2,          // Bundesstraße, "B 27"
  kPrimary = 3,        // Landesstraße, "L 1130"
  kSecondary = 4,      // Kreisstraße, "K 12"; ring roads of cities
  kTertiary = 5,       // roads between villages, main streets of towns
  kMinorRoad = 6,      // small roads to hamlets and farms, streets of industrial estates
  kResidential = 7,    // town and village streets
  kMotorwayLink = 33,  // motorway ramps
  kTrunkLink = 34,     // slip roads of classes 2 to 5
  kPrimaryLink = 35,
  kSecondaryLink = 36,
  kTertiaryLink = 37,
  kService = 65,       // yards, car parks, rest areas
  kTrack = 66,         // field and forest tracks
  kPath = 67,          // foot paths, lanes of old towns
  kLivingStreet = 68,  // traffic-calmed streets
  kRiver = 69,
  kRailway = 70,
  kCycleway = 71,
  kTram = 72,
  kCanal = 73,
};

}  // namespace mapset
