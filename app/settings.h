#pragma once
// The program's own settings, beside the map folder of the tachograph key:
// values of the user's key "Software\TURVEN\MELVO-Kartix" (see
// platform/registry.h for the file that holds them).
//
//   LocationTools   "1" shows the location buttons (1004, 1005, 1007, 1008)
//   RouteTools      "1" shows the route-editing buttons (1003, 1006)
//   LocationEditor  program that edits the exchanged locations
//   OlcCreator      web address written into the exchange file's header
//   WindowGeometry, WindowMaximized, LastView
//                   the window and its view at the end of the last run,
//                   written by the window itself (app/window_actions.h)

#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kSettingsKey = "Software\\TURVEN\\MELVO-Kartix";

// The value of a setting, or fallback when it is not set.
std::string ReadSetting(const std::string& name, const std::string& fallback);

// Sets settings (name, value) in the user's key; false when the settings
// file cannot be written (it is then unchanged).
bool WriteSettings(const std::vector<std::pair<std::string, std::string>>& values);
