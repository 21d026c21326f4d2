#pragma once
// What the GPX/KML tests share: a fixed time zone, a data set of two
// drivers over two days, and reading a GPS file back into records.

#include "gps/gps_data.h"
#include "gps/gps_load.h"
#include "render/name_text.h"
#include "tests/gps/gps_test_support.h"
#include "tests/support/scoped_env.h"

#include <ctime>
#include <string>

// Central European time for the scope, so local stamps have fixed UTC
// readings; the zone of before comes back at the end.
class ScopedBerlinTime {
public:
  ScopedBerlinTime() : zone_("TZ", "Europe/Berlin") { ::tzset(); }

private:
  struct Reread {
    ~Reread() { ::tzset(); }
  };
  Reread reread_;  // destroyed after zone_ has put the old value back
  ScopedEnvVar zone_;
};

template <typename Text>
std::string Str(const Text& text) {
  return std::string(text.data(), text.size());
}

// Display text of a stored text, as UTF-8-free comparison material.
template <typename Text>
std::u16string Shown(const Text& text) {
  return DecodeNameText(std::string_view(text.data(), text.size()));
}

// Two drivers on 14 and 15 March 2024 (one of them on both days), a
// location and a deleted location.
inline void FillTwoDrivers(GpsFixture& f) {
  f.Add(115892000, 509271000, "14.03.2024 08:15:00", "Fahrer 1", "123456").Color = 0xFF102030;
  f.Add(115900000, 509280000, "14.03.2024 08:16:30", "Fahrer 1", "123457").Color = 0xFF102030;
  f.Add(-36000001, -335000009, "14.03.2024 09:00:00",
        "M\xFC"
        "ller & S\xF6hne",
        "")
      .Color = 0xFFF03030;
  f.Add(115910000, 509290000, "15.03.2024 07:00:00", "Fahrer 1", "123500").Color = 0xFF102030;
  f.Add(115920000, 509300000, "15.03.2024 07:05:00", "Fahrer 1", "123501", 1).Color = 0xFF102030;
  f.Drivers({"alle Fahrer", "Fahrer 1",
             "M\xFC"
             "ller & S\xF6hne"});
  auto depot = std::make_unique<COSMGPS>();
  depot->Lat = 509300000;
  depot->Lon = 116000000;
  depot->Name = "Lager <Nord>";
  depot->Color = 0xFFF03030;
  f.gps->Locations.push_back(std::move(depot));
  auto gone = std::make_unique<COSMGPS>();
  gone->Name = "alt";
  gone->DeleteFlag = "1";
  f.gps->Locations.push_back(std::move(gone));
  RebuildDayList(*f.gps);
}

// Reads a GPS file (or a GPX file, through the viewer's path) into a fresh
// engine; null when it was not taken.
inline std::unique_ptr<CVUVErir> LoadGps(const std::string& path) {
  auto engine = std::make_unique<CVUVErir>();
  engine->GpsFile = path;
  if (ReadGpsFile(*engine) != GpsFileStatus::Loaded) return nullptr;
  return engine;
}
