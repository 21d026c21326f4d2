/*
 * Exercises scans of a map layer's object index, reads of the object data it points to, and name
 * lookups, using small files written for each test. The fixture turns records into files, then
 * into a layer that works from disk or from memory buffers. A scan over that layer yields the
 * visited ids and the examined and accepted counts, and many tests demand the same result from
 * both sources. Memory buffers are filled from the files, so a test writes first, builds the layer
 * second, and changes sizes, paths or files only afterwards.
 */
#include "mapdata/object_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "mapdata/map_folder.h"
#include "tests/support/files.h"
#include "tests/support/map_writer.h"
#include "tests/support/temp_folder.h"

namespace {

using Rec = TestIndexRecord;

// Copies as much as fits into an array of exactly the given size. A larger size leaves zero bytes
// at the end, because make_unique value-initialises the array; a smaller size cuts the content, so
// 180 of 400 index bytes keep four and a half 40-byte records. The exact allocation matters: a
// read past the stated size leaves the heap block and memory checkers can see it.
std::unique_ptr<uint8_t[]> Buffer(const std::string& bytes, size_t size) {
  auto buffer = std::make_unique<uint8_t[]>(size);
  std::memcpy(buffer.get(), bytes.data(), std::min(size, bytes.size()));
  return buffer;
}

// Says where a layer gets its bytes from. Tests loop over both values, because the two paths must
// agree on visits and counts.
enum class Source { Disk, Memory };
constexpr Source kSources[] = {Source::Disk, Source::Memory};
const char* Name(Source s) { return s == Source::Disk ? "disk" : "memory"; }

// Describes one piece of a split index. The longitude band is stated by the test and not computed
// from the records, so a band can contradict its records on purpose and show which of the two
// decides.
struct Part {
  int32_t minLon, maxLon;
  std::vector<Rec> records;
};

// Holds the outcome of one scan: the accepted ids in visiting order, and the counts the scan
// returned. Comparing the ids therefore checks order as well as membership.
struct Scan {
  std::vector<int64_t> ids;
  IndexScanCounts counts;
};

// Runs the query and gathers ids through the callback, which is called for accepted records only.
// A record that is looked at but rejected shows up in the examined count and nowhere else.
Scan RunScan(const MapLayerData& layer, const IndexQuery& query) {
  Scan scan;
  scan.counts = ForEachIndexRecord(layer, query, [&](const ObjectIndexRecord& r) { scan.ids.push_back(r.ObjectId); });
  return scan;
}

using Ids = std::vector<int64_t>;

// Map-set files of layer 1 in a temp folder, named as the map set names them.
class ObjectIndexTest : public testing::Test {
protected:
  // Must stay declared before set_, whose initialiser builds its path from this folder; members
  // are initialised in order of declaration.
  TempFolder dir_;
  MapFileSet set_{dir_ / kMapMarkerName};

  // Writes the data and index files of layer 1.
  void WriteLayer(const std::vector<Rec>& records, const std::string& data = std::string(64, 'd')) {
    // Object data and index are written independently, so a test can give records whose offsets
    // point anywhere, even past the end of the data.
    WriteFileBytes(set_.ObjectsFile(1), data);
    WriteFileBytes(set_.IndexFile(1), TestIndexBytes(records));
  }

  // Layer 1 as the loader leaves it: on disk, or with data and index (or
  // every part) in buffers exactly as large as the files (parts one byte more).
  MapLayerData Layer(Source source, const std::vector<Part>& parts = {}) {
    // For the memory source the files must already exist, since the buffers are read from them
    // here. The disk source only stores paths for the unsplit files, which is why the name tests
    // can use it without writing objects or an index.
    MapLayerData layer;
    layer.Kind = kLayerObjects;
    layer.ObjectsFile = set_.ObjectsFile(1);
    layer.IndexFile = set_.IndexFile(1);
    for (size_t i = 0; i < parts.size(); ++i) {
      auto part = std::make_unique<COSMThreadObj>();
      part->PartPath = set_.IndexPartFile(1, static_cast<int>(i));
      const std::string bytes = TestIndexBytes(parts[i].records);
      // The part file is written for both sources, so a memory part also has a valid file until a
      // test redirects its path.
      WriteFileBytes(part->PartPath, bytes);
      part->PartSize = static_cast<int64_t>(bytes.size());
      part->MinLon = parts[i].minLon;
      part->MaxLon = parts[i].maxLon;
      // The extra byte is zero and lies outside PartSize, which was set from the content alone. A
      // scan that took the buffer's length for the size would be wrong by one byte.
      if (source == Source::Memory) part->PartBuffer = Buffer(bytes, bytes.size() + 1);
      layer.IndexParts.push_back(std::move(part));
    }
    if (source == Source::Memory) {
      const std::string data = ReadFileBytes(layer.ObjectsFile);
      layer.DataBuffer = Buffer(data, data.size());
      layer.DataSize = static_cast<int64_t>(data.size());
      // With parts present the unsplit index is left out of memory, so the parts are the only
      // index data a memory layer holds.
      if (parts.empty()) {
        const std::string index = ReadFileBytes(layer.IndexFile);
        layer.IndexBuffer = Buffer(index, index.size());
        layer.IndexSize = static_cast<int64_t>(index.size());
      }
    }
    return layer;
  }

  // Each entry pairs an object id with the byte offset of its line in the names file. The offsets
  // are not checked here, so tests can pass negative ones or ones beyond the file.
  void WriteNames(const std::vector<std::pair<int64_t, int64_t>>& entries, const std::string& names) {
    WriteFileBytes(set_.NamesIndexFile(1), TestNamesIndexBytes(entries));
    WriteFileBytes(set_.NamesFile(1), names);
  }
};

// The order is minimum latitude, minimum longitude, maximum latitude, maximum longitude, the same
// as the four box values in a test record after its id and point count.
constexpr IndexQuery kView{100, 200, 300, 400};  // lat 100..300, lon 200..400

// --- Records and the box test ---

TEST(ObjectIndexRecordTest, DecodesLittleEndianFieldsAtTheirOffsets) {
  // The values sit at the limits of their types, and the offset has eight different bytes, so a
  // wrong width, a lost sign or a swapped byte changes at least one expectation.
  const std::string bytes = TestIndexBytes(
      {{-2, 0xFFFFFFFFu, -900000000, -1800000000, 900000000, 1800000000, 0x0102030405060708}});
  ASSERT_EQ(bytes.size(), 40u);
  const ObjectIndexRecord r = DecodeObjectIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(r.ObjectId, -2);
  EXPECT_EQ(r.PointCount, 0xFFFFFFFFu);
  EXPECT_EQ(r.MinLat, -900000000);
  EXPECT_EQ(r.MinLon, -1800000000);
  EXPECT_EQ(r.MaxLat, 900000000);
  EXPECT_EQ(r.MaxLon, 1800000000);
  EXPECT_EQ(r.DataOffset, 0x0102030405060708);
}

// Clamping a 64-bit query to a narrower form must not change any answer. The test compares the
// fast check with plain 64-bit comparisons for every combination of edge values, on one axis at a
// time.
TEST(ObjectIndexRecordTest, BranchFreeBoxTestMatchesTheFourComparisonsAtTheExtremes) {
  // The values just outside the 32-bit range are the delicate ones. With a query starting at
  // INT32_MAX + 1 and a record ending at INT32_MAX there is no overlap, but clamping the query
  // start to INT32_MAX without further care would make them touch.
  const int64_t edges[] = {INT64_MIN, int64_t{INT32_MIN} - 2, int64_t{INT32_MIN} - 1, INT32_MIN, -1, 0, 1,
                           INT32_MAX, int64_t{INT32_MAX} + 1, int64_t{INT32_MAX} + 2, INT64_MAX};
  const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX};
  int checked = 0;
  for (int64_t qMin : edges) {
    for (int64_t qMax : edges) {
      for (int32_t lo : values) {
        for (int32_t hi : values) {
          for (bool onLon : {true, false}) {
            // The axis not under test keeps a record box of 0..0 within a query of -10..10, so it
            // passes and the result depends on the other axis alone.
            Rec rec{1, 1, 0, 0, 0, 0};
            IndexQuery q{-10, -10, 10, 10};
            (onLon ? rec.MinLon : rec.MinLat) = lo;
            (onLon ? rec.MaxLon : rec.MaxLat) = hi;
            (onLon ? q.MinLon : q.MinLat) = qMin;
            (onLon ? q.MaxLon : q.MaxLat) = qMax;
            // The bounds are compared as they come, including reversed ones such as a minimum
            // above its maximum. The fast check has to give the same answer for those too, not
            // just for well-formed boxes.
            const bool expected = !(lo > qMax || hi < qMin);
            const std::string bytes = TestIndexBytes({rec});
            ASSERT_EQ(IndexRecordMeetsQuery(reinterpret_cast<const uint8_t*>(bytes.data()), ClampIndexQuery(q)),
                      expected)
                << qMin << " " << qMax << " " << lo << " " << hi << " " << onLon;
            ++checked;
          }
        }
      }
    }
  }
  // Guards against a loop that silently runs too few cases: 11 * 11 query pairs, 7 * 7 record
  // pairs and 2 axes make 11,858 checks.
  EXPECT_EQ(checked, 11 * 11 * 7 * 7 * 2);
}

// Edges count as part of the view, so a box that shares only one coordinate line with it is
// accepted, while one unit further out is rejected.
TEST_F(ObjectIndexTest, AcceptsBoxesMeetingTheViewEdgesIncludedOnBothSources) {
  // id: what the box does relative to kView; expected accepted ids below.
  const std::vector<Rec> records = {
      {1, 1, 150, 250, 250, 350},                               // inside
      {2, 1, 150, 400, 250, 500},                               // MinLon == view east edge
      {3, 1, 150, 100, 250, 200},                               // MaxLon == view west edge
      {4, 1, 300, 250, 350, 350},                               // MinLat == view north edge
      {5, 1, 50, 250, 100, 350},                                // MaxLat == view south edge
      {6, 1, 150, 401, 250, 500},                               // one east of the view
      {7, 1, 150, 100, 250, 199},                               // one west
      {8, 1, 301, 250, 350, 350},                               // one north
      {9, 1, 50, 250, 99, 350},                                 // one south
      {10, 1, -900000000, -1800000000, 900000000, 1800000000},  // encloses the view
      {11, kMaxObjectPoints, 150, 250, 250, 350},               // most points allowed
      {12, kMaxObjectPoints + 1, 150, 250, 250, 350},           // too many points: skipped
      {13, 0xFFFFFFFFu, 150, 250, 250, 350},                    // likewise
  };
  // Records 12 and 13 have the same box as record 1, so their point counts alone keep them out.
  // They still count as examined, which gives 13 examined against 7 accepted.
  WriteLayer(records);
  for (Source source : kSources) {
    SCOPED_TRACE(Name(source));
    const Scan scan = RunScan(Layer(source), kView);
    EXPECT_EQ(scan.ids, (Ids{1, 2, 3, 4, 5, 10, 11}));
    EXPECT_EQ(scan.counts.Examined, 13);
    EXPECT_EQ(scan.counts.Accepted, 7);
  }
}

// Query limits may lie far outside the range of record coordinates and must not be cut down to
// their low 32 bits.
TEST_F(ObjectIndexTest, ComparesAsSigned64BitWithQueriesBeyondInt32) {
  WriteLayer({{1, 1, -5, -5, 5, 5}});
  const IndexQuery wide{INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX};
  // The low 32 bits of these two longitudes are 0 and 1, which lie inside the record's -5..5.
  // Truncation would therefore report a hit where the real query is far to the east; the latitudes
  // overlap, so longitude decides.
  const IndexQuery farEast{-10, int64_t{1} << 40, 10, (int64_t{1} << 40) + 1};
  for (Source source : kSources) {
    SCOPED_TRACE(Name(source));
    EXPECT_EQ(RunScan(Layer(source), wide).ids, Ids{1});
    EXPECT_TRUE(RunScan(Layer(source), farEast).ids.empty());
  }
}

// --- Sources: sizes, truncation, missing files, parts ---

struct SizeCase {
  // Goes into the trace message, so a failure names the case as well as the source.
  const char* what;
  int records;
  int extraBytes;  // bytes of a partial record at the end of the index file
  // Serves as the accepted count too, because each record in these cases lies inside the view.
  int64_t examined;
};

// The number of records is the index size divided by 40, rounded down. Three records and 39 bytes
// make 159 bytes and still give three; 39 bytes alone give none, and that is not an error.
TEST_F(ObjectIndexTest, ScansWholeRecordsOfTheIndexFile) {
  const SizeCase cases[] = {
      {"100-byte index: two records, last 20 bytes ignored", 2, 20, 2},
      {"truncated index: whole records only", 3, 39, 3},
      {"empty index", 0, 0, 0},
      {"shorter than one record", 0, 39, 0},
  };
  for (const SizeCase& c : cases) {
    std::string index = TestIndexBytes(std::vector<Rec>(c.records, Rec{7, 1, 150, 250, 250, 350}));
    // The tail is part of the file and, for the memory source, of the buffer as well, so both
    // paths have to drop it themselves.
    index.append(c.extraBytes, '\x11');
    WriteFileBytes(set_.ObjectsFile(1), "data");
    WriteFileBytes(set_.IndexFile(1), index);
    for (Source source : kSources) {
      SCOPED_TRACE(std::string(c.what) + ", " + Name(source));
      const Scan scan = RunScan(Layer(source), kView);
      EXPECT_EQ(scan.counts.Examined, c.examined);
      EXPECT_EQ(scan.counts.Accepted, c.examined);
    }
  }
}

// A layer needs its data file and, without parts, its index file on disk even when both are
// loaded. If one is gone, the scan ends with zero examined records instead of using the buffers.
TEST_F(ObjectIndexTest, MissingFilesVisitNothing) {
  const std::vector<Rec> records = {{1, 1, 150, 250, 250, 350}};
  WriteLayer(records);
  // Loaded in full, so the redirected path is the only thing that can stop the scan.
  MapLayerData noData = Layer(Source::Memory);
  noData.ObjectsFile = dir_ / "missing.s1";  // in memory, but the data file is gone
  EXPECT_EQ(RunScan(noData, kView).counts.Examined, 0);
  MapLayerData noIndex = Layer(Source::Memory);
  noIndex.IndexFile = dir_ / "missing.si1";
  EXPECT_EQ(RunScan(noIndex, kView).counts.Examined, 0);
  // With parts the unsplit index file need not exist.
  MapLayerData parts = Layer(Source::Disk, {{0, 1000, records}});
  // The layer has one part with a band of 0..1000, which overlaps the view's 200..400, so record 1
  // is still found after the unsplit path is broken.
  parts.IndexFile = dir_ / "missing.si1";
  EXPECT_EQ(RunScan(parts, kView).ids, Ids{1});
}

// Two sizes limit a memory scan: the current size of the index file and the size of the buffer.
// The smaller one wins, whichever side changed.
TEST_F(ObjectIndexTest, InMemoryIndexIsScannedForTheDiskSizeButNeverPastItsBuffer) {
  std::vector<Rec> records;
  records.reserve(10);
  for (int i = 0; i < 10; ++i) records.push_back({i, 1, 150, 250, 250, 350});
  WriteLayer(records);
  // Buffer shorter than the file (4.5 records): whole records of the buffer only.
  MapLayerData shorter = Layer(Source::Memory);
  const std::string index = ReadFileBytes(shorter.IndexFile);
  // The stated size and the allocation are cut together to 180 bytes, while the file keeps 400.
  // That holds records 0 to 3 and half of record 4, which must not be visited.
  shorter.IndexSize = 180;
  shorter.IndexBuffer = Buffer(index, 180);
  EXPECT_EQ(RunScan(shorter, kView).ids, (Ids{0, 1, 2, 3}));
  // File shorter than the buffer (the file shrank): the disk size counts.
  MapLayerData longer = Layer(Source::Memory);
  // The file is rewritten after loading, so the buffer still has ten records and the disk has six.
  // Loading after the rewrite would give equal sizes and test nothing.
  WriteFileBytes(set_.IndexFile(1), TestIndexBytes({records.begin(), records.begin() + 6}));
  EXPECT_EQ(RunScan(longer, kView).ids, (Ids{0, 1, 2, 3, 4, 5}));
}

// The longitude band decides whether a part is scanned at all, and its edges count as touching.
// Records 3 and 6 would be hits by their own boxes; they stay unseen because their bands miss the
// view.
TEST_F(ObjectIndexTest, SplitIndexSkipsPartsOutsideTheViewLongitudes) {
  WriteLayer({{99, 1, 150, 250, 250, 350}});  // unsplit index: never used once parts exist
  const std::vector<Part> parts = {
      {100, 300, {{1, 1, 150, 250, 250, 350}, {2, 1, 150, 150, 250, 190}}},
      {401, 900, {{3, 1, 150, 250, 250, 350}}},  // east of the view: not scanned
      {-50, 200, {{4, 1, 150, 200, 250, 200}}},  // band touches the west edge
      {400, 400, {{5, 1, 150, 400, 250, 400}}},  // band touches the east edge
      {0, 199, {{6, 1, 150, 250, 250, 350}}},    // west of the view
  };
  for (Source source : kSources) {
    SCOPED_TRACE(Name(source));
    const Scan scan = RunScan(Layer(source, parts), kView);
    EXPECT_EQ(scan.ids, (Ids{1, 4, 5}));
    // Part one adds two records and the two touching parts add one each. Of these four, record 2
    // ends at longitude 190, west of the view, which leaves three accepted.
    EXPECT_EQ(scan.counts.Examined, 4);
    EXPECT_EQ(scan.counts.Accepted, 3);
  }
  // First two parts only: the second is east of the view, so only the first is scanned.
  const Scan firstOnly = RunScan(Layer(Source::Disk, {parts[0], parts[1]}), kView);
  EXPECT_EQ(firstOnly.ids, Ids{1});
  EXPECT_EQ(firstOnly.counts.Examined, 2);
}

// A damaged part costs only its own records: the scan goes on with the next part and reports
// whatever whole records it can reach.
TEST_F(ObjectIndexTest, PartsWithoutFileOrWithWrongSizesYieldWhatIsThere) {
  WriteLayer({});
  const std::vector<Part> parts = {{0, 1000, {{1, 1, 150, 250, 250, 350}, {2, 1, 150, 250, 250, 350}}},
                                   {0, 1000, {{3, 1, 150, 250, 250, 350}}}};
  MapLayerData disk = Layer(Source::Disk, parts);
  disk.IndexParts[0]->PartPath = dir_ / "missing";  // nothing from part a
  // The stated 400 bytes would be ten records, but the file has 40, so the disk scan has to stop
  // at what it can actually read.
  disk.IndexParts[1]->PartSize = 400;               // file holds one record
  EXPECT_EQ(RunScan(disk, kView).ids, Ids{3});
  MapLayerData memory = Layer(Source::Memory, parts);
  // Sixty bytes cover record 1 and half of record 2, so record 2 is dropped although its bytes are
  // complete in the buffer. For memory parts the stated size is the limit.
  memory.IndexParts[0]->PartSize = 60;                // one and a half records in the buffer's first bytes
  memory.IndexParts[0]->PartPath = dir_ / "missing";  // in memory: the file is not needed
  EXPECT_EQ(RunScan(memory, kView).ids, (Ids{1, 3}));
}

TEST_F(ObjectIndexTest, ChunksOfExactly65536RecordsGiveTheSameVisitsFromMemoryAndDisk) {
  // With 65,536 records to a chunk this makes 131,077 records: two full chunks and a short one of
  // five.
  const int total = 2 * static_cast<int>(kIndexChunkRecords) + 5;
  std::vector<Rec> records(total, Rec{0, 1, 0, 0, 10, 10});  // outside the view
  // The hits sit on both sides of each chunk border: 65535 and 65536, then 131071 and 131072, plus
  // the very first and last record. A record lost or repeated at a border changes the id list. The
  // numbers ascend, so they also serve as the expected visiting order.
  const int inside[] = {0, 65535, 65536, 65537, 131071, 131072, total - 1};
  for (int i = 0; i < total; ++i) records[i].Id = i;
  for (int i : inside) records[i] = {i, 1, 150, 250, 250, 350};
  // The 13 extra bytes are less than a record, so they must not lengthen the last chunk or shift
  // any border.
  std::string index = TestIndexBytes(records) + std::string(13, 'x');
  WriteFileBytes(set_.ObjectsFile(1), "d");
  WriteFileBytes(set_.IndexFile(1), index);
  for (Source source : kSources) {
    SCOPED_TRACE(Name(source));
    const MapLayerData layer = Layer(source);
    const Scan scan = RunScan(layer, kView);
    EXPECT_EQ(scan.ids, Ids(std::begin(inside), std::end(inside)));
    EXPECT_EQ(scan.counts.Examined, total);
    std::vector<int64_t> chunks;
    // Chunks carry all records handed over, not only those in the view, so their counts add up to
    // the total although just seven records are hits.
    ForEachIndexChunk(
        layer, kView,
        [](void* c, const uint8_t*, int64_t count) { static_cast<std::vector<int64_t>*>(c)->push_back(count); },
        &chunks);
    EXPECT_EQ(chunks, (std::vector<int64_t>{65536, 65536, 5}));
  }
}

// --- Block boxes of in-memory indexes ---

std::vector<int64_t> Chunks(const MapLayerData& layer, const IndexQuery& query) {
  // Returns the record count of each chunk in the order received. The callback is a plain function
  // pointer, so the lambda captures nothing and gets the vector through the context argument.
  std::vector<int64_t> chunks;
  ForEachIndexChunk(
      layer, query,
      [](void* c, const uint8_t*, int64_t count) { static_cast<std::vector<int64_t>*>(c)->push_back(count); }, &chunks);
  return chunks;
}

// Summary boxes let a memory scan leave out whole blocks. That may lower the examined count, but
// it must not change which records are accepted.
TEST_F(ObjectIndexTest, BlockBoxesPassOverBlocksOutsideTheViewWithTheSameVisits) {
  // Converted to int because the record numbers and ids computed from it are ints.
  constexpr int kBlock = static_cast<int>(kIndexBlockRecords);
  const int total = 4 * kBlock + 17;                         // five blocks, the last one short
  std::vector<Rec> records(total, Rec{0, 1, 0, 0, 10, 10});  // outside the view
  for (int i = 0; i < total; ++i) records[i].Id = i;
  records[0] = {0, 1, 150, 250, 250, 350};  // block 0: a hit
  // Block 1: one record west of the view and one north of it; their joint
  // box meets the view, so the block is read, but nothing in it is a hit.
  records[kBlock] = {kBlock, 1, 150, 0, 250, 100};
  records[kBlock + 1] = {kBlock + 1, 1, 500, 300, 600, 350};
  records[2 * kBlock + 5] = {2 * kBlock + 5, 1,         -900000000,
                             -1800000000,    900000000, 1800000000};  // block 2: encloses it
  // Block 3: nothing near the view, passed over.
  records[total - 1] = {total - 1, 1, 300, 400, 300, 400};  // block 4: touches the north-east corner
  WriteLayer(records);

  // This layer has no block boxes, so it reads every record and supplies the reference result for
  // the layers that do have them.
  const MapLayerData plain = Layer(Source::Memory);
  const Scan expected = RunScan(plain, kView);
  ASSERT_EQ(expected.ids, (Ids{0, 2 * kBlock + 5, total - 1}));
  ASSERT_EQ(expected.counts.Examined, total);

  // The boxes come from the same bytes the other layers load. Those layers must hold identical
  // records, or the boxes would describe different data.
  const std::vector<IndexBlockBox> blocks = SummariseIndexBlocks(plain.IndexBuffer.get(), plain.IndexSize);
  ASSERT_EQ(blocks.size(), 5u);
  // Block 1 joins the fillers (0..10 on both axes), the western record and the northern one. The
  // fillers give both minimums, the northern record gives latitude 600 and longitude 350. The
  // joint box of 0..600 by 0..350 overlaps the view although no single record does.
  EXPECT_EQ(blocks[1].MinLat, 0);
  EXPECT_EQ(blocks[1].MinLon, 0);
  EXPECT_EQ(blocks[1].MaxLat, 600);
  EXPECT_EQ(blocks[1].MaxLon, 350);

  MapLayerData whole = Layer(Source::Memory);
  whole.IndexBlocks = blocks;
  MapLayerData parts = Layer(Source::Memory, {{0, 1000, records}});
  // A part carries its own block boxes, and these match because the part holds exactly the records
  // of the whole index.
  parts.IndexParts[0]->PartBlocks = blocks;
  // Iterates over pointers because a layer owns its buffers through unique pointers and cannot be
  // copied into the list.
  for (const MapLayerData* layer : {&whole, &parts}) {
    SCOPED_TRACE(layer == &whole ? "whole index" : "one part");
    const Scan scan = RunScan(*layer, kView);
    EXPECT_EQ(scan.ids, expected.ids);
    EXPECT_EQ(scan.counts.Accepted, expected.counts.Accepted);
    // Blocks 0, 1 and 2 are read in full and block 4 adds its 17 records. Only block 3 is left
    // out, so the saving is exactly one block.
    EXPECT_EQ(scan.counts.Examined, 3 * kBlock + 17);
    // Neighbouring blocks that meet the view are joined into one chunk; the gap at block 3 ends
    // that run and starts a new one.
    EXPECT_EQ(Chunks(*layer, kView), (std::vector<int64_t>{3 * kBlock, 17}));
  }

  // Boxes that do not fit the buffer are not used: every record is read.
  MapLayerData stale = Layer(Source::Memory);
  stale.IndexBlocks = blocks;
  // Four boxes now stand for five blocks. Using them would leave the last 17 records without a
  // box, so the mismatch switches the shortcut off and the examined count returns to the full
  // total.
  stale.IndexBlocks.pop_back();
  EXPECT_EQ(RunScan(stale, kView).counts.Examined, total);
  // The index file shrank below the buffer: its size still ends the scan.
  MapLayerData shrunk = Layer(Source::Memory);
  shrunk.IndexBlocks = blocks;
  // Comes last because it shortens the index file that the earlier layers compare their size with.
  // What remains is block 0 and three records of block 1; the second block is cut short, joins the
  // first in one chunk, and contributes no hit.
  WriteFileBytes(set_.IndexFile(1), TestIndexBytes({records.begin(), records.begin() + kBlock + 3}));
  EXPECT_EQ(RunScan(shrunk, kView).ids, Ids{0});
  EXPECT_EQ(Chunks(shrunk, kView), (std::vector<int64_t>{kBlock + 3}));
}

// Joining blocks must not produce chunks above the usual limit. Every record here lies in the
// view, so all blocks form a single run, which is split after 65,536 records and leaves 300.
TEST_F(ObjectIndexTest, RunsOfMeetingBlocksAreHandedOnInChunksOf65536Records) {
  const int total = static_cast<int>(kIndexChunkRecords) + 300;
  std::vector<Rec> records(total, Rec{0, 1, 150, 250, 250, 350});
  for (int i = 0; i < total; ++i) records[i].Id = i;
  WriteLayer(records);
  MapLayerData layer = Layer(Source::Memory);
  layer.IndexBlocks = SummariseIndexBlocks(layer.IndexBuffer.get(), layer.IndexSize);
  EXPECT_EQ(Chunks(layer, kView), (std::vector<int64_t>{kIndexChunkRecords, 300}));
  const Scan scan = RunScan(layer, kView);
  EXPECT_EQ(scan.counts.Accepted, total);
  // Ids equal positions, so the last id shows that the short second chunk was scanned to its end.
  EXPECT_EQ(scan.ids.back(), total - 1);
}

// --- Object records ---

struct ReadCase {
  const char* what;
  Rec record;
  // The room offered to the reader, which can be less than the buffer really has; a record needing
  // more is refused.
  int64_t capacity;
  bool ok;
};

// A record takes 16 bytes plus 8 for each point. Three points need 40 bytes, so offset 60 ends
// exactly at byte 100 and offset 61 is one too far. Offsets near INT64_MAX and the largest point
// count check the arithmetic: adding to the first can overflow, and the second needs
// 34,359,738,376 bytes, which 32-bit arithmetic would reduce to 8.
TEST_F(ObjectIndexTest, ReadsObjectRecordsWhollyInsideTheDataOrSkipsThem) {
  std::string data;
  // Each byte equals its position, so data copied from a wrong offset cannot match.
  for (int i = 0; i < 100; ++i) data.push_back(static_cast<char>(i));  // 100 bytes
  WriteLayer({}, data);
  const ReadCase cases[] = {
      {"two points at 10", {1, 2, 0, 0, 0, 0, 10}, kObjectBufferSize, true},
      {"ends exactly at the end", {1, 3, 0, 0, 0, 0, 60}, kObjectBufferSize, true},
      {"one byte past the end", {1, 3, 0, 0, 0, 0, 61}, kObjectBufferSize, false},
      {"starts at the end", {1, 0, 0, 0, 0, 0, 100}, kObjectBufferSize, false},
      {"header only at 84", {1, 0, 0, 0, 0, 0, 84}, kObjectBufferSize, true},
      {"negative offset", {1, 1, 0, 0, 0, 0, -8}, kObjectBufferSize, false},
      {"far beyond the end", {1, 1, 0, 0, 0, 0, INT64_MAX - 8}, kObjectBufferSize, false},
      {"larger than the capacity", {1, 2, 0, 0, 0, 0, 0}, 31, false},
      {"65,535 points exceed the buffer", {1, 65535, 0, 0, 0, 0, 0}, kObjectBufferSize, false},
      {"huge point count", {1, 0xFFFFFFFFu, 0, 0, 0, 0, 0}, kObjectBufferSize, false},
  };
  std::vector<uint8_t> buffer(kObjectBufferSize);
  for (const ReadCase& c : cases) {
    // The temporary byte string lives until the end of this statement, which is long enough
    // because decoding yields a record by value.
    const ObjectIndexRecord record = DecodeObjectIndexRecord(
        reinterpret_cast<const uint8_t*>(TestIndexBytes({c.record}).data()));
    for (Source source : kSources) {
      SCOPED_TRACE(std::string(c.what) + ", " + Name(source));
      const MapLayerData layer = Layer(source);
      platform::ReadOnlyFile file;
      ASSERT_TRUE(file.Open(layer.ObjectsFile));
      // Refilled before each source, so bytes left from an earlier read can neither pass for a
      // result nor hide a write past the record.
      std::fill(buffer.begin(), buffer.end(), 0xEE);
      // Both overloads must agree, the one given an already open file and the one that gets only
      // the layer.
      EXPECT_EQ(ReadObjectRecord(layer, file, record, buffer.data(), c.capacity), c.ok);
      EXPECT_EQ(ReadObjectRecord(layer, record, buffer.data(), c.capacity), c.ok);
      if (!c.ok) continue;
      const auto bytes = static_cast<size_t>(ObjectRecordBytes(record));
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + bytes), data.substr(record.DataOffset, bytes));
      EXPECT_EQ(buffer[bytes], 0xEE);  // nothing written beyond the record
    }
  }
}

// All four records pass the box test, so the scan hands each of them on and the read alone
// decides. Record 2 would end at byte 32, record 3 needs 32 bytes for two points, and record 4
// starts a megabyte in; the data has 24 bytes.
TEST_F(ObjectIndexTest, RecordsPointingPastTheEndOfTheDataAreSkippedAlike) {
  std::string data(16, 'h');
  PutLe(data, static_cast<uint32_t>(-5), 4);
  PutLe(data, 7, 4);  // 24 bytes: one object of one point
  WriteLayer({{1, 1, 150, 250, 250, 350, 0},
              {2, 1, 150, 250, 250, 350, 8},
              {3, 2, 150, 250, 250, 350, 0},
              {4, 1, 150, 250, 250, 350, 1 << 20}},
             data);
  for (Source source : kSources) {
    SCOPED_TRACE(Name(source));
    const MapLayerData layer = Layer(source);
    platform::ReadOnlyFile file;
    ASSERT_TRUE(file.Open(layer.ObjectsFile));
    std::vector<uint8_t> buffer(kObjectBufferSize);
    Ids read;
    // Shows the usual pairing: the scan chooses records and the read filters those whose data is
    // not there, with one open file and one buffer reused throughout.
    ForEachIndexRecord(layer, kView, [&](const ObjectIndexRecord& r) {
      if (ReadObjectRecord(layer, file, r, buffer.data(), kObjectBufferSize)) read.push_back(r.ObjectId);
    });
    EXPECT_EQ(read, Ids{1});
    ASSERT_TRUE(ReadObjectRecord(
        layer,
        DecodeObjectIndexRecord(reinterpret_cast<const uint8_t*>(TestIndexBytes({{1, 1, 0, 0, 0, 0, 0}}).data())),
        buffer.data(), kObjectBufferSize));
    // A point is stored as latitude, then longitude, each in four bytes, directly after the 16
    // bytes at the start of the record.
    EXPECT_EQ(ObjectPointLat(buffer.data(), 0), -5);
    EXPECT_EQ(ObjectPointLon(buffer.data(), 0), 7);
  }
  // A data buffer shorter than the file: the buffer's size counts.
  MapLayerData shorter = Layer(Source::Memory);
  // One point needs 24 bytes, so 20 are too few, although the file on disk would satisfy the read.
  shorter.DataSize = 20;
  std::vector<uint8_t> buffer(kObjectBufferSize);
  ObjectIndexRecord r;
  r.PointCount = 1;
  EXPECT_FALSE(ReadObjectRecord(shorter, r, buffer.data(), kObjectBufferSize));
}

// --- Names ---

struct NameCase {
  const char* what;
  // Kept in the order given, so a case can supply duplicate or unsorted keys.
  std::vector<std::pair<int64_t, int64_t>> entries;  // id, offset of its line
  std::string names;
  int64_t id;
  // An empty string stands for every kind of miss: unknown id, bad offset, missing field or
  // unfinished field.
  std::string expected;
};

// Builds a line of tab-separated fields named f0, f1 and so on, with the seventh replaced by the
// given text. With six fields or fewer that text is not used. The default is split into two
// literals because a hex escape takes in every hex digit after it, and the letter e is one.
std::string Fields(int count, const std::string& seventh =
                                  "Hauptstra\xDF"
                                  "e") {
  std::string line;
  for (int i = 0; i < count; ++i) {
    if (i > 0) line += '\t';
    // Appended, not "f" + std::to_string(i): GCC 12 at -O3 takes that for an
    // overlapping copy (-Wrestrict).
    if (i == 6) {
      line += seventh;
    } else {
      line += 'f';
      line += std::to_string(i);
    }
  }
  return line;
}

// A name is returned only if a tab ends it. When a line end or the end of the file comes first,
// the result is empty even though the text is there, as the cases with exactly seven fields show.
TEST_F(ObjectIndexTest, LooksUpTheSeventhFieldOfTheNamesLine) {
  const std::string eight = Fields(8) + "\r\n";
  const std::string a = Fields(8, "A") + "\n", b = Fields(8, "B") + "\n", c = Fields(8, "C") + "\n";
  // Offsets of the second and third line, taken from the lengths of the lines before them, so an
  // entry points at the first byte of its line.
  const int64_t ab = static_cast<int64_t>(a.size()), abc = ab + static_cast<int64_t>(b.size());
  const std::string abcNames = a + b + c;
  // Six TABs, then x up to the seventh TAB at index 8,191 (the line's last byte
  // kept) or 8,192 (the first byte cut off).
  const std::string longLine = "\t\t\t\t\t\t" + std::string(8185, 'x') + "\tZ\t";
  const std::string tooLong = "\t\t\t\t\t\t" + std::string(8186, 'x') + "\tZ\t";
  // The line at offset 5 follows four tabs and a line feed; counting from the start of the file
  // would pick a wrong field. With three equal keys, B is the middle entry, which a binary search
  // meets before its neighbours.
  const NameCase cases[] = {
      {"one entry",
       {{42, 0}},
       eight,
       42,
       "Hauptstra\xDF"
       "e"},
      {"one entry, other id", {{42, 0}}, eight, 41, ""},
      {"keys 5 9 12: 9", {{5, 0}, {9, ab}, {12, abc}}, abcNames, 9, "B"},
      {"keys 5 9 12: 12", {{5, 0}, {9, ab}, {12, abc}}, abcNames, 12, "C"},
      {"keys 5 9 12: 5", {{5, 0}, {9, ab}, {12, abc}}, abcNames, 5, "A"},
      {"keys 5 9 12: 7", {{5, 0}, {9, ab}, {12, abc}}, abcNames, 7, ""},
      {"keys 5 9 12: 13", {{5, 0}, {9, ab}, {12, abc}}, abcNames, 13, ""},
      {"negative keys", {{-9, 0}, {-5, ab}, {3, abc}}, abcNames, -9, "A"},
      {"eight fields",
       {{1, 0}},
       Fields(8),
       1,
       "Hauptstra\xDF"
       "e"},
      {"empty seventh field", {{1, 0}}, Fields(8, ""), 1, ""},
      {"three fields", {{1, 0}}, Fields(3) + "\n", 1, ""},
      {"seventh field ended by LF", {{1, 0}}, Fields(7) + "\n\t\t\n", 1, ""},
      {"seventh field ended by CR", {{1, 0}}, Fields(7) + "\r\t", 1, ""},
      {"seventh field at end of file", {{1, 0}}, Fields(7), 1, ""},
      {"line at an offset",
       {{1, 5}},
       "\t\t\t\t\n" + Fields(9),
       1,
       "Hauptstra\xDF"
       "e"},
      {"seventh TAB within 8,192 bytes", {{1, 0}}, longLine, 1, std::string(8185, 'x')},
      {"longer than 8,192: cut first", {{1, 0}}, tooLong, 1, ""},
      {"offset negative", {{1, -1}}, eight, 1, ""},
      {"offset beyond the file", {{1, 1000}}, eight, 1, ""},
      {"offset at the end of the file", {{1, static_cast<int64_t>(eight.size())}}, eight, 1, ""},
      {"empty names index", {}, eight, 0, ""},
      {"duplicates: the probe met first", {{5, 0}, {5, ab}, {5, abc}}, abcNames, 5, "B"},
      // Unsorted keys 30 10 20 40: probe 2 (20) < 30, probe 3 (40) > 30, walk 2..3: not found.
      {"unsorted: lost per the walk", {{30, 0}, {10, ab}, {20, abc}, {40, 0}}, abcNames, 30, ""},
      {"unsorted: found by a probe", {{30, 0}, {10, ab}, {20, abc}, {40, 0}}, abcNames, 10, "B"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are replaced for each case, so nothing carries over from the case before.
    WriteNames(c.entries, c.names);
    EXPECT_EQ(LookUpObjectName(Layer(Source::Disk), c.id), c.expected);
  }
}

// An entry of the names index has 16 bytes, so the four extra bytes are ignored. One layer serves
// all the lookups and still notices each deletion, so a lookup must depend on the files as they
// are at that moment.
TEST_F(ObjectIndexTest, NamesIndexWithPartialEntryAndMissingFiles) {
  WriteNames({{3, 0}}, Fields(8));
  std::string index = TestNamesIndexBytes({{3, 0}}) + "\x01\x02\x03\x04";  // 20 bytes: one entry
  WriteFileBytes(set_.NamesIndexFile(1), index);
  const MapLayerData layer = Layer(Source::Disk);
  EXPECT_EQ(LookUpObjectName(layer, 3),
            "Hauptstra\xDF"
            "e");
  std::remove(set_.NamesFile(1).c_str());
  EXPECT_EQ(LookUpObjectName(layer, 3), "");
  // Restores the names file first, so that the missing index is the only reason for the second
  // empty result.
  WriteNames({{3, 0}}, Fields(8));
  std::remove(set_.NamesIndexFile(1).c_str());
  EXPECT_EQ(LookUpObjectName(layer, 3), "");
}

// Walks through index sizes 1 to 70 to catch search borders that fail only for certain counts.
// Keys are multiples of ten, so key + 5 misses between neighbours and beyond the last, and -1
// misses before the first. For three entries, 0, 10 and 20 are found while -1, 5, 15 and 25 are
// not.
TEST_F(ObjectIndexTest, SearchFindsEveryKeyOfSortedIndexesOfAnySize) {
  for (int n = 1; n <= 70; ++n) {
    std::vector<std::pair<int64_t, int64_t>> entries;
    std::string names;
    for (int i = 0; i < n; ++i) {
      entries.emplace_back(10 * i, static_cast<int64_t>(names.size()));
      names += Fields(8, std::string("n").append(std::to_string(i))) + "\n";
    }
    WriteNames(entries, names);
    const MapLayerData layer = Layer(Source::Disk);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(LookUpObjectName(layer, 10 * i), std::string("n").append(std::to_string(i))) << "n=" << n;
      ASSERT_EQ(LookUpObjectName(layer, 10 * i + 5), "") << "n=" << n;
    }
    ASSERT_EQ(LookUpObjectName(layer, -1), "") << "n=" << n;
  }
}

// --- Concurrency: scans, reads and lookups share nothing ---

TEST_F(ObjectIndexTest, ParallelScansAndLookupsAgree) {
  std::vector<Rec> records;
  records.reserve(5000);
  // Room for one object of four points, 48 bytes. All records point to offset 0 and state four
  // points, so each read should succeed.
  std::string data(16 + 8 * 4, 'p');
  for (int i = 0; i < 5000; ++i) records.push_back({i, 4, i, i, i + 100, i + 100, 0});
  WriteLayer(records, data);
  WriteNames({{10, 0}}, Fields(8));
  const MapLayerData memory = Layer(Source::Memory);
  const MapLayerData disk = Layer(Source::Disk);
  const IndexQuery query{1000, 1000, 2000, 2000};
  const Scan expected = RunScan(disk, query);
  // Box i spans i to i + 100 on both axes and meets 1000..2000 when i is between 900 and 2000,
  // edges included: 1,101 records.
  ASSERT_EQ(expected.counts.Accepted, 1101);
  std::vector<std::thread> threads;
  threads.reserve(8);
  // Ints and not bools, because vector<bool> packs its elements into shared bytes and neighbouring
  // threads would then write to the same memory.
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    // The thread number is copied, since the loop changes t while threads are running; the rest is
    // shared by reference and outlives them because they are joined below.
    threads.emplace_back([&, t] {
      const MapLayerData& layer = t % 2 ? memory : disk;
      // Each thread reads into its own buffer; a shared one would be overwritten by the others.
      std::vector<uint8_t> buffer(kObjectBufferSize);
      bool good = RunScan(layer, query).ids == expected.ids;
      ForEachIndexRecord(layer, query, [&](const ObjectIndexRecord& r) {
        good = good && ReadObjectRecord(layer, r, buffer.data(), kObjectBufferSize);
      });
      ok[t] = good && LookUpObjectName(layer, 10) ==
                          "Hauptstra\xDF"
                          "e";
    });
  }
  // The results may be read only after every join, which also makes the threads' writes visible
  // here.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ok, std::vector<int>(8, 1));
}

}  // namespace
