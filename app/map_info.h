#pragma once
// The map information shown in the toolbar strip: which map set is loaded
// and of which date, read from the map set's information file.

#include <string>

// The text for the map set anchored on markerPath, as raw 8-bit bytes:
// "Karte: " + name + " " + date from the children `name` and `date` of the
// document element of MapBase + "info"; "Karteninfo konnte nicht gefunden
// werden" when that path does not exist; "Karteninfo nicht vorhanden" when
// the file holds fewer than two top-level nodes (no declaration before the
// document element, empty, unreadable). Reads the file on every call.
std::string MapInfoTextFor(const std::string& markerPath);

// Display form of a map information text (names may hold entities, UTF-8
// and single-byte German letters, like every other name of the map set).
std::u16string MapInfoDisplayText(const std::string& raw);
