#pragma once
// The program's own settings, beside the map folder of the tachograph key:
// values of the user's key "Software\TURVEN\MELVO-Kartix" (see
// platform/registry.h for the file that holds them).
//
//   LocationTools   "1" shows the location buttons (1004, 1005, 1007, 1008)
//   RouteTools      "1" shows the route-editing buttons (1003, 1006)
//   LocationEditor  program that edits the exchanged locations
//   OlcCreator      web address written into the exchange file's header

#include <string>

inline constexpr const char* kSettingsKey = "Software\\TURVEN\\MELVO-Kartix";

// The value of a setting, or fallback when it is not set.
std::string ReadSetting(const std::string& name, const std::string& fallback);
