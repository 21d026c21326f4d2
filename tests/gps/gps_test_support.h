#pragma once
// Small GPS files and in-memory data sets for the GPS tests.

#include "gps/gps_data.h"
#include "render/layer.h"
#include "tests/support/files.h"

#include <memory>
#include <string>

// A wpt element; `extra` goes inside after the children given.
inline std::string Wpt(const std::string& lat, const std::string& lon, const std::string& name,
                       const std::string& driver, const std::string& extra = "") {
  return "<wpt lat=\"" + lat + "\" lon=\"" + lon + "\"><name>" + name + "</name><driver>" + driver + "</driver>" +
         extra + "</wpt>\n";
}

inline std::string GpsDocument(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<olc>\n" + body + "</olc>\n";
}

// A main engine with one GPS layer (kind 4) whose data the test fills.
struct GpsFixture {
  GpsFixture() {
    auto layer = std::make_unique<COSMThread>();
    layer->Kind = 4;
    gps = &GpsDataOf(*layer->Engine);
    main.Layers.push_back(std::move(layer));
  }
  COSMGPS& Add(int32_t lon, int32_t lat, const std::string& name, const std::string& driver = "",
               const std::string& km = "", int32_t user = 0) {
    auto p = std::make_unique<COSMGPS>();
    p->Lon = lon;
    p->Lat = lat;
    p->Name = name;
    p->Driver = driver;
    p->Km = km;
    p->User = user;
    gps->GpsPoints.push_back(std::move(p));
    return *gps->GpsPoints.back();
  }
  void Drivers(std::initializer_list<const char*> names) {
    gps->Drivers.clear();
    for (const char* n : names) gps->Drivers.push_back(std::make_unique<std::string>(n));
  }
  CVUVErir main;
  CGpsEngineData* gps = nullptr;
};
