#pragma once
// What the map-object loader and the index readers know of one layer: its
// input files and the buffers the loader put in memory. The drawing layer
// (COSMThread) builds on this.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The box around one run of kIndexBlockRecords index records (the last run
// may be shorter), degrees × 10^7: the least MinLat and MinLon and the
// greatest MaxLat and MaxLon of its records.
struct IndexBlockBox {
  int32_t MinLat = 0;
  int32_t MinLon = 0;
  int32_t MaxLat = 0;
  int32_t MaxLon = 0;
};

// One part of a split object index.
class COSMThreadObj {
public:
  virtual ~COSMThreadObj() = default;

  std::string PartPath;                   // IndexFile + "p" + letter
  std::unique_ptr<uint8_t[]> PartBuffer;  // whole part file plus one byte, or null: read from disk
  int64_t PartSize = 0;                   // [bytes] size of the part file
  std::vector<IndexBlockBox> PartBlocks;  // of PartBuffer, made with it; empty: none
  int32_t MinLon = -1800000000;           // longitude band of the part, degrees × 10^7
  int32_t MaxLon = 1800000000;
};

// Layer kinds.
enum : int32_t {
  kLayerShapes = 1,   // boundaries from a shapefile
  kLayerObjects = 2,  // map objects of one class
  kLayerPlaces = 3,   // oceans, places, street symbols
  kLayerGps = 4,      // GPS positions
};

struct ShapeRecordList;

struct MapLayerData {
  int32_t Kind = 0;
  std::string ObjectsFile;  // kind 2: object data file
  std::string IndexFile;    // kind 2: object index file
  std::string ShapeFile;    // kind 1: shapefile

  // Buffers are written only by the loader, while loading; afterwards only read.
  std::unique_ptr<uint8_t[]> DataBuffer;                   // kind 2: data file; kind 1: shapefile
  int64_t DataSize = 0;                                    // [bytes] 0 when not loaded
  std::unique_ptr<uint8_t[]> IndexBuffer;                  // kind 2: whole unsplit index
  int64_t IndexSize = 0;                                   // [bytes] 0 when not loaded or split
  std::vector<IndexBlockBox> IndexBlocks;                  // of IndexBuffer, made with it; empty: none
  std::vector<std::unique_ptr<COSMThreadObj>> IndexParts;  // kind 2, split index only
  std::shared_ptr<const ShapeRecordList> ShapeRecords;     // kind 1: of DataBuffer, made with it; null: none
};
