#pragma once
// Where the layer set-up hands a layer's engine to the loaders of its side
// data: the place and symbol files (oceans-and-places layer) and the GPS file
// (GPS layer). The GPS reader lives above the engine, so it registers itself.

class CVUVErir;

// Loads the place and street-symbol files into the engine of the
// oceans-and-places layer. Returns 0.
int LoadSideFilesParallel(CVUVErir& engine);

// The GPS reader: reads the file named by the engine's GpsFile into it.
using GpsFileLoader = int (*)(CVUVErir& engine);

// Registered once at start-up, before the loader thread runs.
void SetGpsFileLoader(GpsFileLoader loader);

// Runs the registered GPS reader on the engine of a GPS layer; nothing when
// none is registered. Returns 0.
int LoadGpsFileIntoLayer(CVUVErir& engine);
