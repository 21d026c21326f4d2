/*
 * Turns a scale into the size of the region and then builds its land: a grid of states bent into a
 * round shape, split between two countries, with a lake. Land's constructor works in a fixed
 * order, since the lake needs the state rings and the raster needs the rings, the coast and the
 * lake. Later point tests read the raster through StateAt instead of testing polygons. The parts
 * draw from separate random streams of one seed, so the same plan and seed give the same land.
 */
#include "tools/mapset/sample/region.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace mapset {

namespace {

// Square to disc: the grid of states becomes a round land mass.
Vec2 ToDisc(double u, double v, const RegionPlan& plan) {
  // The corner (1, 1) goes to about (0.71, 0.71) of the half sizes and the edge middle (1, 0)
  // stays at (1, 0), so the square's boundary lands on one ellipse.
  return {u * std::sqrt(1 - v * v / 2) * plan.HalfWidth, v * std::sqrt(1 - u * u / 2) * plan.HalfHeight};
}

}  // namespace

RegionPlan PlanRegion(double scale, double maxDensity) {
  RegionPlan plan;
  plan.Scale = scale;
  // Scale 32 with a densest land of 8 gives density 8 and area 4, so side is 2, the box doubles
  // both ways and the grid becomes 6 by 4 states.
  plan.Density = std::min(scale, maxDensity);
  plan.Area = scale / plan.Density;
  const double side = std::sqrt(plan.Area);
  plan.HalfHeight = 111000.0 * side;
  plan.HalfWidth = 2.0 * 71500.0 * side;  // two degrees of longitude at 50° N
  plan.Columns = std::max(3, static_cast<int>(std::lround(3 * side)));
  plan.Rows = std::max(2, static_cast<int>(std::lround(2 * side)));
  return plan;
}

Land::Land(const RegionPlan& plan, uint64_t seed) : plan_(plan), frame_(plan.CentreLat, plan.CentreLon) {
  BuildStates(seed);
  BuildLake(seed);
  Rasterise();
}

void Land::BuildStates(uint64_t seed) {
  Random random = Random::For(seed, 1);
  const int cols = plan_.Columns, rows = plan_.Rows;
  // Grid nodes in the unit square; inner ones shaken, boundary ones only along the boundary.
  std::vector<std::vector<std::pair<double, double>>> node(cols + 1, std::vector<std::pair<double, double>>(rows + 1));
  for (int i = 0; i <= cols; ++i) {
    for (int j = 0; j <= rows; ++j) {
      double u = -1 + 2.0 * i / cols, v = -1 + 2.0 * j / rows;
      const bool edgeU = i == 0 || i == cols, edgeV = j == 0 || j == rows;
      // A shift of at most 0.3 / cols is 15% of the node spacing of 2 / cols, so neighbouring
      // nodes keep their order.
      if (!edgeU) u += random.Uniform(-0.3, 0.3) / cols;
      if (!edgeV) v += random.Uniform(-0.3, 0.3) / rows;
      node[i][j] = {u, v};
    }
  }
  // One line per grid edge, shared by the two states on either side of it.
  std::map<std::tuple<int, int, int>, Line> edges;  // (i, j, 0 east / 1 north)
  // Built on first use and then reused, so both neighbours get exactly the same points and no gap
  // opens between them. The returned reference stays valid while more edges are added, as map
  // insertions move no elements.
  auto edgeLine = [&](int i, int j, int dir) -> const Line& {
    auto key = std::make_tuple(i, j, dir);
    auto found = edges.find(key);
    if (found != edges.end()) return found->second;
    const auto [u0, v0] = node[i][j];
    const auto [u1, v1] = dir == 0 ? node[i + 1][j] : node[i][j + 1];
    const bool coast = dir == 0 ? (j == 0 || j == rows) : (i == 0 || i == cols);
    // Seeded by the edge's own key, so its shape does not depend on which state asks first. Keys
    // stay distinct while j * 2 + dir is below 2000.
    Random edgeRandom = Random::For(
        seed, 2, static_cast<uint64_t>(i) * 2000 + static_cast<uint64_t>(j) * 2 + static_cast<uint64_t>(dir));
    Line line;
    constexpr int kSteps = 8;  // follow the disc's curve before roughening
    for (int s = 0; s < kSteps; ++s) {
      const Vec2 a = ToDisc(u0 + (u1 - u0) * s / kSteps, v0 + (v1 - v0) * s / kSteps, plan_);
      const Vec2 b = ToDisc(u0 + (u1 - u0) * (s + 1) / kSteps, v0 + (v1 - v0) * (s + 1) / kSteps, plan_);
      Line piece = Wander(a, b, coast ? 0.22 : 0.1, coast ? 700.0 : 1500.0, edgeRandom);
      // A piece begins where the last one ended, so its first point is left out to avoid a double.
      line.insert(line.end(), piece.begin() + (line.empty() ? 0 : 1), piece.end());
    }
    return edges.emplace(key, std::move(line)).first->second;
  };
  auto append = [](Line& ring, const Line& piece, bool reversed) {
    Line p = piece;
    if (reversed) std::reverse(p.begin(), p.end());
    ring.insert(ring.end(), p.begin() + (ring.empty() ? 0 : 1), p.end());
  };

  // Ranovien takes the last one or two columns of each row.
  std::vector<int> borderColumn(rows);
  // With 3 columns the border falls at 2, or at 1 with a chance of 0.4. Column 0 thus stays in
  // Musterland, and BuildLake has a state to choose.
  for (int j = 0; j < rows; ++j) borderColumn[j] = std::max(1, cols - 1 - (random.Chance(0.4) ? 1 : 0));

  Random names = Random::For(seed, 3);
  int number[2] = {0, 0};
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < cols; ++i) {
      State state;
      state.Nation = i >= borderColumn[j] ? Country::Ranovien : Country::Musterland;
      // Counter-clockwise from the south-west corner: north and west edges are reversed because
      // edge lines are stored running east or north.
      append(state.Ring, edgeLine(i, j, 0), false);
      append(state.Ring, edgeLine(i + 1, j, 1), false);
      append(state.Ring, edgeLine(i, j + 1, 0), true);
      append(state.Ring, edgeLine(i, j, 1), true);
      state.Ring.pop_back();  // the start point closes the ring
      state.Name = StateName(names, state.Nation);
      char code[16];
      std::snprintf(code, sizeof code, "%s-%02d", state.Nation == Country::Musterland ? "ML" : "RV",
                    ++number[static_cast<int>(state.Nation)]);
      state.Code = code;
      states_.push_back(std::move(state));
    }
  }

  for (int i = 0; i < cols; ++i) append(coast_, edgeLine(i, 0, 0), false);
  for (int j = 0; j < rows; ++j) append(coast_, edgeLine(cols, j, 1), false);
  for (int i = cols - 1; i >= 0; --i) append(coast_, edgeLine(i, rows, 0), true);
  for (int j = rows - 1; j >= 0; --j) append(coast_, edgeLine(0, j, 1), true);
  coast_.pop_back();

  for (int j = 0; j < rows; ++j) {
    Line piece;
    append(piece, edgeLine(borderColumn[j], j, 1), false);
    // Where the next row's border lies in another column, the piece follows the edge between the
    // rows to it and so ends where the next piece starts. From column 2 to 1 this adds edge (1, j
    // + 1), reversed to run west.
    if (j + 1 < rows) {
      for (int i = borderColumn[j]; i < borderColumn[j + 1]; ++i) append(piece, edgeLine(i, j + 1, 0), false);
      for (int i = borderColumn[j]; i > borderColumn[j + 1]; --i) append(piece, edgeLine(i - 1, j + 1, 0), true);
    }
    borders_.push_back(std::move(piece));
  }
}

void Land::BuildLake(uint64_t seed) {
  Random random = Random::For(seed, 4);
  lakeName_ = mapset::LakeName(random);
  // The lake lies in a state of Musterland, well inside its ring.
  std::vector<size_t> candidates;
  for (size_t s = 0; s < states_.size(); ++s)
    if (states_[s].Nation == Country::Musterland) candidates.push_back(s);
  const size_t chosen = candidates[random.Below(static_cast<uint32_t>(candidates.size()))];
  State& state = states_[chosen];
  Vec2 centre;
  for (const Vec2& p : state.Ring) centre = centre + p;
  centre = centre * (1.0 / static_cast<double>(state.Ring.size()));
  double radius = 4500;
  // Eight tries, each with a new shape and 0.7 of the size before, from 4500 m down to about 370
  // m. When none fits, lake_ stays empty, no hole is cut and Rasterise skips the lake.
  for (int attempt = 0; attempt < 8; ++attempt, radius *= 0.7) {
    Line ring;
    const double phase = random.Uniform(0, 2 * kPi);
    double largest = 0;
    for (int k = 0; k < 48; ++k) {
      const double a = 2 * kPi * k / 48;
      const double r = radius *
                       (1 + 0.3 * std::sin(2 * a + phase) + 0.12 * std::sin(5 * a) + random.Uniform(-0.05, 0.05));
      ring.push_back(centre + Heading(a) * r);
      largest = std::max(largest, r);
    }
    bool inside = true;
    for (const Vec2& p : ring) inside = inside && PointInRing(state.Ring, p);
    for (const Vec2& p : state.Ring) inside = inside && Distance(p, centre) > largest * 1.5;
    if (inside) {
      lake_ = ring;
      lakeCentre_ = centre;
      lakeRadius_ = largest;
      state.Holes.push_back(ring);
      return;
    }
  }
}

// Even-odd filling: the sorted crossings of the ring with a row's centre line pair up as entry and
// exit. The ring must not be empty.
void Land::FillRing(const Line& ring, int16_t value) {
  std::vector<double> crossings;
  double lo = ring[0].Y, hi = ring[0].Y;
  for (const Vec2& p : ring) lo = std::min(lo, p.Y), hi = std::max(hi, p.Y);
  const int rowLo = std::max(0, static_cast<int>((lo - minY_) / cell_));
  const int rowHi = std::min(ny_ - 1, static_cast<int>((hi - minY_) / cell_));
  for (int row = rowLo; row <= rowHi; ++row) {
    const double y = minY_ + (row + 0.5) * cell_;
    crossings.clear();
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const Vec2 a = ring[i], b = ring[j];
      // An end exactly on the line counts as below it, which keeps the crossings even in number
      // and leaves out level edges, where the division would be by zero.
      if ((a.Y > y) != (b.Y > y)) crossings.push_back(a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      // Takes the cells whose centres lie between the crossings: at 3.2 and 6.7 cells from minX_
      // these are columns 3 to 6.
      const int c0 = std::max(0, static_cast<int>(std::ceil((crossings[k] - minX_) / cell_ - 0.5)));
      const int c1 = std::min(nx_ - 1, static_cast<int>(std::floor((crossings[k + 1] - minX_) / cell_ - 0.5)));
      for (int c = c0; c <= c1; ++c) cells_[static_cast<size_t>(row) * nx_ + c] = value;
    }
  }
}

void Land::Rasterise() {
  double maxX = coast_[0].X, maxY = coast_[0].Y;
  minX_ = maxX, minY_ = maxY;
  for (const Vec2& p : coast_) {
    minX_ = std::min(minX_, p.X), maxX = std::max(maxX, p.X);
    minY_ = std::min(minY_, p.Y), maxY = std::max(maxY, p.Y);
  }
  // Cells are 500 m wide until the box passes a million square kilometres; then they grow to hold
  // the raster near 4 million cells.
  cell_ = std::max(500.0, std::sqrt((maxX - minX_) * (maxY - minY_) / 4e6));
  nx_ = static_cast<int>((maxX - minX_) / cell_) + 1;
  ny_ = static_cast<int>((maxY - minY_) / cell_) + 1;
  cells_.assign(static_cast<size_t>(nx_) * ny_, -1);
  for (size_t s = 0; s < states_.size(); ++s) FillRing(states_[s].Ring, static_cast<int16_t>(s));
  // Filled last, because it overwrites cells of the state around it.
  if (!lake_.empty()) FillRing(lake_, -2);
}

int Land::StateAt(Vec2 p) const {
  // A plain cast would round -0.5 up to 0 and put points just west of the raster into its first
  // column; floor gives -1, which is refused below.
  const int c = static_cast<int>(std::floor((p.X - minX_) / cell_));
  const int r = static_cast<int>(std::floor((p.Y - minY_) / cell_));
  if (c < 0 || r < 0 || c >= nx_ || r >= ny_) return -1;
  const int v = cells_[static_cast<size_t>(r) * nx_ + c];
  return v >= 0 ? v : -1;
}

bool Land::OnLand(Vec2 p, double margin) const {
  if (!OnLand(p)) return false;
  for (int k = 0; k < 8; ++k)
    if (!OnLand(p + Heading(kPi / 4 * k) * margin)) return false;
  return true;
}

// Sea and lake count as Musterland, so a caller that must tell them apart has to ask OnLand as
// well.
Country Land::NationAt(Vec2 p) const {
  const int s = StateAt(p);
  return s >= 0 ? states_[static_cast<size_t>(s)].Nation : Country::Musterland;
}

bool Land::LandPath(Vec2 a, Vec2 b) const {
  const double length = Distance(a, b);
  // Tests both ends and points about a cell apart: 1900 m over 500 m cells makes 3 steps of 633 m.
  // At least 2 steps means the middle of a short way is tested too.
  const int steps = std::max(2, static_cast<int>(length / cell_));
  for (int k = 0; k <= steps; ++k)
    if (!OnLand(Lerp(a, b, static_cast<double>(k) / steps))) return false;
  return true;
}

}  // namespace mapset
