#include "gps/gps_labels.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kLabelDrop = 17.0f;  // label centre below its point [px]
constexpr int kCellShiftX = 7;       // cells of 128 px: wider than the widest box (11 chars: 120 px)
constexpr int kCellShiftY = 6;       // cells of 64 px: taller than a box (32 px)

// Reserved boxes in a hash grid: each box is listed in every cell it covers
// (at most 2 × 2), a cell being found by open addressing.
class ReservedBoxes {
public:
  // Starts small: in a dense view most labels are rejected, and the table
  // grows with the boxes actually reserved.
  ReservedBoxes() { slots_.assign(256, Slot{}); }

  bool Overlaps(const GpsLabelBox& box) const {
    for (int64_t cy = box.Top >> kCellShiftY; cy <= (box.Bottom - 1) >> kCellShiftY; ++cy) {
      for (int64_t cx = box.Left >> kCellShiftX; cx <= (box.Right - 1) >> kCellShiftX; ++cx) {
        const Slot* slot = Find(cx, cy);
        if (slot == nullptr) continue;
        for (int32_t k = slot->head; k != -1; k = links_[static_cast<size_t>(k)].next) {
          if (BoxesOverlap(boxes_[static_cast<size_t>(links_[static_cast<size_t>(k)].box)], box)) return true;
        }
      }
    }
    return false;
  }

  void Reserve(const GpsLabelBox& box) {
    const auto index = static_cast<int32_t>(boxes_.size());
    boxes_.push_back(box);
    for (int64_t cy = box.Top >> kCellShiftY; cy <= (box.Bottom - 1) >> kCellShiftY; ++cy) {
      for (int64_t cx = box.Left >> kCellShiftX; cx <= (box.Right - 1) >> kCellShiftX; ++cx) {
        Slot& slot = FindOrAdd(cx, cy);
        links_.push_back(Link{index, slot.head});
        slot.head = static_cast<int32_t>(links_.size() - 1);
      }
    }
  }

private:
  struct Slot {
    int64_t cx = 0, cy = 0;
    int32_t head = -1;  // first link of the cell; -1: slot unused
  };
  struct Link {
    int32_t box;
    int32_t next;
  };

  static size_t Hash(int64_t cx, int64_t cy) {
    uint64_t h = static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 29));
  }

  const Slot* Find(int64_t cx, int64_t cy) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(cx, cy) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.head == -1) return nullptr;
      if (s.cx == cx && s.cy == cy) return &s;
    }
  }

  Slot& FindOrAdd(int64_t cx, int64_t cy) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(cx, cy) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.head == -1) {
        s.cx = cx;
        s.cy = cy;
        ++used_;
        return s;  // the caller links a box at once, which marks it used
      }
      if (s.cx == cx && s.cy == cy) return s;
    }
  }

  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.head == -1) continue;
      size_t i = Hash(s.cx, s.cy) & mask;
      while (slots_[i].head != -1) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
  std::vector<GpsLabelBox> boxes_;
  std::vector<Link> links_;
};

}  // namespace

int32_t TruncatePixel(float value) {
  // The 32-bit range as floats: -2^31 is exact, 2^31 is the first value past it.
  if (!(value > -2147483904.0f && value < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t DigitCount(int64_t number) {
  int32_t count = number < 0 ? 2 : 1;
  uint64_t rest = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  while (rest >= 10) {
    rest /= 10;
    ++count;
  }
  return count;
}

GpsLabelBox LabelBox(PixelPointF centre, int32_t chars) {
  const int64_t x = TruncatePixel(centre.X);
  const int64_t y = TruncatePixel(centre.Y);
  const int64_t half = 4 * static_cast<int64_t>(chars) + 16;
  return GpsLabelBox{x - half, y - 16, x + half, y + 16};
}

std::vector<GpsLabel> PlaceGpsLabels(std::span<const PixelPointF> positions, std::span<const uint8_t> passes,
                                     int32_t first, int32_t end) {
  std::vector<GpsLabel> labels;
  const int64_t count = static_cast<int64_t>(end) - first;
  if (count <= 0 || positions.size() < static_cast<size_t>(count) || passes.size() < static_cast<size_t>(count)) {
    return labels;
  }
  const auto n = static_cast<size_t>(count);
  auto centre = [&](size_t k) { return PixelPointF{positions[k].X, positions[k].Y + kLabelDrop}; };
  auto number = [&](size_t k) { return static_cast<int32_t>(end - (first + static_cast<int64_t>(k))); };
  auto add = [&](size_t k) { labels.push_back(GpsLabel{first + static_cast<int32_t>(k), number(k), centre(k)}); };

  ReservedBoxes reserved;
  // The first point's box is reserved even when the point is filtered out.
  const GpsLabelBox firstBox = LabelBox(centre(0), DigitCount(number(0)));
  reserved.Reserve(firstBox);
  GpsLabelBox lastBox = LabelBox(centre(n - 1), 0);
  bool lastBlocked = false;
  if (passes[0] != 0) {
    lastBlocked = reserved.Overlaps(lastBox);
    add(0);
  }
  if (!lastBlocked && passes[n - 1] != 0) {
    lastBox = LabelBox(centre(n - 1), 1);
    reserved.Reserve(lastBox);
    add(n - 1);
  }
  for (size_t k = 0; k < n; ++k) {
    if (passes[k] == 0) continue;
    const GpsLabelBox box = LabelBox(centre(k), DigitCount(number(k)));
    if (reserved.Overlaps(box)) continue;
    reserved.Reserve(box);
    add(k);
  }
  return labels;
}
