#pragma once
// Reading the GPS hand-off file into a GPS layer's engine, the day list, and
// the receiving side of a hand-off from a second instance.

#include "gps/gps_data.h"

#include <cstdint>
#include <string>
#include <string_view>

// Reads the file named by engine.GpsFile: wpt elements of the document
// element become GpsPoints (and Drivers), upt elements Locations. A missing,
// unreadable or empty file, one with fewer than two top-level nodes and one
// whose document element is not closed (cut short) leave the old lists; the
// day list is rebuilt in every case. Returns 0; ReadGpsFile tells the
// outcome, which is also kept in the engine's GPS data (LastRead).
int LoadGpsFile(CVUVErir& engine);
GpsFileStatus ReadGpsFile(CVUVErir& engine);

// The reading step of ReadGpsFile: fills data's GpsPoints, Locations and
// Drivers from the file at `path` and returns Loaded, or returns another
// status and leaves them alone. With `parts` > 1 that many stretches of the
// file are read at once, on threads of their own, with the same result;
// 0 lets the file's size and the machine's processors decide.
GpsFileStatus ReadGpsFileInParts(const std::string& path, int parts, CGpsEngineData& data);
// The same for a document in memory (Unusable, Incomplete or, when memory
// runs out, Unreadable when it is not taken).
GpsFileStatus ReadGpsBytes(std::string_view bytes, int parts, CGpsEngineData& data);

// The status-line text for a GPS file that was not taken, e.g.
// "GPS-Datei unvollständig: fahrten.xml" (UTF-8, the file name after the
// last '/' with its bytes as they are); empty for Loaded and NoFile.
std::string GpsFileNotice(GpsFileStatus status, const std::string& path);

// The notice for the last read of the first GPS layer of the main engine
// that did not take its file, or empty.
std::string GpsLayerNotice(const CVUVErir& mainEngine);

// Rebuilds Days from GpsPoints: "alle Tage" (0 .. n-1), then one entry per run
// of consecutive points whose names start with the same 10 bytes.
int RebuildDayList(CVUVErir& engine);
int RebuildDayList(CGpsEngineData& data);

// Makes the layer set-up read GPS files with LoadGpsFile and the pipeline
// draw the GPS layer with DrawGpsLayer. Call once at start-up, before the
// loader thread starts.
void RegisterGpsSubsystem();

// The data steps of a hand-off (the window reads the path from the shared
// block first): clears the main engine's GpsFile; when a file exists at
// `path`, stores it there and in every GPS layer's engine and reloads those
// layers. Returns 0 when the file was taken, -1 when there is no such file;
// on 0 the window refills its lists, updates the status text, fits the view
// to the GPS data, sets Dirty and repaints.
int OpenGpsFile(CVUVErir& mainEngine, const std::string& path);

// Value conversions of the GPS file, with the C library's atof/atoi rules in
// the C locale whatever the process locale is.
double AtofC(std::string_view text);
int32_t AtoiC(std::string_view text);  // saturated to the int32 range
// lat/lon text (commas read as points) to degrees × 10^7, truncated towards
// zero; beyond the int32 range saturates, NaN gives 0.
int32_t ParseGpsDegrees(std::string_view text);
// user text (commas read as points) with atoi rules.
int32_t ParseGpsUser(std::string_view text);
// colour text: atof, truncated to 64 bits (saturated; NaN gives 0), low 32 bits.
uint32_t ParseGpsColour(std::string_view text);
