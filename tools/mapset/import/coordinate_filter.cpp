#include "tools/mapset/import/coordinate_filter.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>
#include <system_error>

#include <osmium/io/bzip2_compression.hpp>
#include <osmium/io/compression.hpp>
#include <osmium/io/gzip_compression.hpp>

namespace mapset {

namespace {

using osmium::io::file_compression;

thread_local RejectedCount* tl_count = nullptr;

// The compressions the library knows, each with a twin that adds the
// filter. The twins are values of the library's enumeration that it does not
// name; it only uses them as keys of its factory.
constexpr int kFilteredBase = 0x40;
constexpr file_compression kCompressions[] = {file_compression::none, file_compression::gzip, file_compression::bzip2};

file_compression Filtered(file_compression plain) {
  return static_cast<file_compression>(kFilteredBase + static_cast<int>(plain));
}

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
         c == '-' || c == '.';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True for a value that starts with a number beyond the world (or beyond any
// double). The library parses the number at the start before it looks at
// what follows, so "1e91x" overflows it just as "1e91" does. Text that does
// not start with a number is left to the library, which refuses it.
bool Absurd(std::string_view value, double limit) {
  double v = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  (void)end;
  if (ec == std::errc::result_out_of_range) return true;
  if (ec != std::errc()) return false;
  return !std::isfinite(v) || std::fabs(v) > limit;
}

class FilteringDecompressor : public osmium::io::Decompressor {
public:
  FilteringDecompressor(std::unique_ptr<osmium::io::Decompressor> inner, RejectedCount* count)
      : inner_(std::move(inner)), count_(count) {}

  std::string read() override {
    for (;;) {
      std::string chunk = inner_->read();
      int64_t rejected = 0;
      if (chunk.empty()) {
        // The end: what is held back is no whole tag, but it still goes on.
        std::string rest = std::move(held_);
        held_.clear();
        FilterCoordinateAttributes(rest, rejected);
        Count(rejected);
        return rest;
      }
      held_ += chunk;
      const size_t whole = FilterCoordinateAttributes(held_, rejected);
      Count(rejected);
      if (whole == 0) continue;  // one tag still open: read on
      std::string ready = held_.substr(0, whole);
      held_.erase(0, whole);
      return ready;
    }
  }

  void close() override { inner_->close(); }

private:
  void Count(int64_t n) {
    if (n > 0 && count_ != nullptr) count_->fetch_add(n, std::memory_order_relaxed);
  }

  std::unique_ptr<osmium::io::Decompressor> inner_;
  RejectedCount* count_;
  std::string held_;  // an open tag or comment at the end of the last chunk
};

void RegisterFilters() {
  auto& factory = osmium::io::CompressionFactory::instance();
  for (file_compression plain : kCompressions) {
    factory.register_compression(
        Filtered(plain),
        [plain](int fd, osmium::io::fsync sync) {
          return osmium::io::CompressionFactory::instance().create_compressor(plain, fd, sync).release();
        },
        [plain](int fd) -> osmium::io::Decompressor* {
          return new FilteringDecompressor(osmium::io::CompressionFactory::instance().create_decompressor(plain, fd),
                                           tl_count);
        },
        [plain](const char* buffer, std::size_t size) -> osmium::io::Decompressor* {
          return new FilteringDecompressor(
              osmium::io::CompressionFactory::instance().create_decompressor(plain, buffer, size), tl_count);
        });
  }
}

}  // namespace

size_t FilterCoordinateAttributes(std::string& xml, int64_t& rejected) {
  const size_t n = xml.size();
  size_t i = 0;
  while (i < n) {
    // Text between tags.
    const size_t open = xml.find('<', i);
    if (open == std::string::npos) return n;
    if (xml.compare(open, 4, "<!--") == 0) {
      const size_t end = xml.find("-->", open + 4);
      if (end == std::string::npos) return open;
      i = end + 3;
      continue;
    }
    // A tag: names, '=' and quoted values up to its '>'.
    bool counted = false;
    size_t at = open + 1;
    for (;;) {
      if (at >= n) return open;
      const char c = xml[at];
      if (c == '>') break;
      if (c == '"' || c == '\'') {
        const size_t close = xml.find(c, at + 1);
        if (close == std::string::npos) return open;
        at = close + 1;
        continue;
      }
      if (!IsNameByte(c)) {
        ++at;
        continue;
      }
      const size_t nameStart = at;
      while (at < n && IsNameByte(xml[at])) ++at;
      if (at >= n) return open;
      const std::string_view name(xml.data() + nameStart, at - nameStart);
      const bool lat = name == "lat" || name == "minlat" || name == "maxlat";
      const bool lon = name == "lon" || name == "minlon" || name == "maxlon";
      if (!lat && !lon) continue;
      size_t v = at;
      while (v < n && IsSpace(xml[v])) ++v;
      if (v >= n) return open;
      if (xml[v] != '=') continue;
      ++v;
      while (v < n && IsSpace(xml[v])) ++v;
      if (v >= n) return open;
      if (xml[v] != '"' && xml[v] != '\'') continue;
      const size_t close = xml.find(xml[v], v + 1);
      if (close == std::string::npos) return open;
      if (Absurd(std::string_view(xml.data() + v + 1, close - v - 1), lat ? 90.0 : 180.0)) {
        xml[at - 3] = '_';  // "lat" -> "_at": an attribute the library does not read
        if (!counted) ++rejected;
        counted = true;
      }
      at = close + 1;
    }
    i = at + 1;
  }
  return n;
}

void FilterCoordinates(osmium::io::File& file) {
  if (file.format() != osmium::io::file_format::xml) return;
  static const bool registered = (RegisterFilters(), true);
  (void)registered;
  const file_compression plain = file.compression();
  for (file_compression known : kCompressions)
    if (plain == known) file.set_compression(Filtered(plain));
}

void SetRejectedCount(RejectedCount* count) { tl_count = count; }

}  // namespace mapset
