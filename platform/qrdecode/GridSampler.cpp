// Our own grid sampler.
//
//   1. a dark/light picture from the local mean
//   2. finder patterns: runs of 1:1:3:1:1 across, checked down and across again
//   3. three finders that make one code, its size from their spacing
//   4. the grid: through the alignment pattern, or followed patch by patch
//   5. modules judged against their neighbours

#include "platform/qrdecode/GridSampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace platform::qrdecode {
namespace {

/* DARK AND LIGHT */

// 1 where a pixel is darker than the mean of the square around it: a shadow
// or a glare over part of the code moves the mean with it.
std::vector<std::uint8_t> Binarise(const GreyImage& g) {
  const int w = g.width, h = g.height;
  const int r = std::max(8, std::min(w, h) / 24);
  std::vector<std::uint32_t> sums(std::size_t(w + 1) * (h + 1), 0);
  for (int y = 0; y < h; ++y) {
    std::uint32_t row = 0;
    for (int x = 0; x < w; ++x) {
      row += g.px[std::size_t(y) * w + x];
      sums[std::size_t(y + 1) * (w + 1) + x + 1] = sums[std::size_t(y) * (w + 1) + x + 1] + row;
    }
  }
  std::vector<std::uint8_t> dark(std::size_t(w) * h);
  const std::size_t stride = w + 1;
  for (int y = 0; y < h; ++y) {
    const int y0 = std::max(0, y - r), y1 = std::min(h, y + r + 1);
    const std::uint32_t* top = sums.data() + std::size_t(y0) * stride;
    const std::uint32_t* bottom = sums.data() + std::size_t(y1) * stride;
    const std::uint8_t* p = g.px.data() + std::size_t(y) * w;
    std::uint8_t* out = dark.data() + std::size_t(y) * w;
    auto judge = [&](int x, int x0, int x1) {
      const std::uint32_t s = bottom[x1] - top[x1] - bottom[x0] + top[x0];
      const int n = (x1 - x0) * (y1 - y0);
      // A little below the mean, so the grain of flat paper stays light.
      out[x] = (p[x] + 4) * n < int(s) ? 1 : 0;
    };
    const int left = std::min(w, r), right = std::max(left, w - r - 1);
    for (int x = 0; x < left; ++x) judge(x, 0, std::min(w, x + r + 1));
    for (int x = left; x < right; ++x) judge(x, x - r, x + r + 1);
    for (int x = right; x < w; ++x) judge(x, std::max(0, x - r), std::min(w, x + r + 1));
  }
  return dark;
}

/* FINDER PATTERNS */

// Five runs dark, light, dark, light, dark in about 1:1:3:1:1.
bool FinderRatios(const std::array<int, 5>& c) {
  const int total = c[0] + c[1] + c[2] + c[3] + c[4];
  if (total < 7) return false;
  const double m = total / 7.0, slack = m * 0.75;
  return std::abs(c[0] - m) < slack && std::abs(c[1] - m) < slack && std::abs(c[2] - 3 * m) < 3 * slack &&
         std::abs(c[3] - m) < slack && std::abs(c[4] - m) < slack;
}

class FinderSearch {
 public:
  FinderSearch(const std::vector<std::uint8_t>& dark, int w, int h) : _dark(dark), _w(w), _h(h) {}

  bool Dark(int x, int y) const { return _dark[std::size_t(y) * _w + x] != 0; }

  // The runs through (x, y) along (dx, dy), the middle one holding the
  // point; the centre of the middle run along the line, or nothing.
  std::optional<double> Cross(int x, int y, int dx, int dy, int maxRun, std::array<int, 5>& c) const {
    c = {0, 0, 0, 0, 0};
    auto inside = [&](int px, int py) { return px >= 0 && py >= 0 && px < _w && py < _h; };
    if (!inside(x, y) || !Dark(x, y)) return std::nullopt;
    int px = x, py = y, back = 0;
    // backwards: the rest of the middle run, then light, then dark
    for (int state = 2; state >= 0;) {
      if (!inside(px, py)) break;
      const bool want = state != 1;
      if (Dark(px, py) == want) {
        ++c[state];
        if (state == 2) ++back;
        if (c[state] > maxRun) return std::nullopt;
        px -= dx, py -= dy;
      } else {
        --state;
      }
    }
    if (c[0] == 0 || c[1] == 0) return std::nullopt;
    px = x + dx, py = y + dy;
    for (int state = 2; state <= 4;) {
      if (!inside(px, py)) break;
      const bool want = state != 3;
      if (Dark(px, py) == want) {
        ++c[state];
        if (c[state] > maxRun) return std::nullopt;
        px += dx, py += dy;
      } else {
        ++state;
      }
    }
    if (c[3] == 0 || c[4] == 0 || !FinderRatios(c)) return std::nullopt;
    return 1 - back + c[2] / 2.0;  // the middle run's centre, from the pixel's near edge
  }

  std::vector<FinderPattern> Find() const {
    std::vector<FinderPattern> found;
    for (int y = 0; y < _h; ++y) {
      std::array<int, 5> c{};
      int state = 0;  // index of the run being counted; runs start dark
      for (int x = 0; x <= _w; ++x) {
        const bool d = x < _w && Dark(x, y);
        if (state == 0 && c[0] == 0 && !d) continue;  // wait for the first dark run
        if (x < _w && d == (state % 2 == 0)) {
          ++c[state];
          continue;
        }
        if (state < 4) {
          c[++state] = 1;
          continue;
        }
        if (FinderRatios(c)) Confirm(x - c[4] - c[3] - c[2] / 2.0, y, c, found);
        // slide on by two runs, so the next dark run starts a pattern
        c = {c[2], c[3], c[4], 1, 0};
        state = 3;
        if (x >= _w) break;
      }
    }
    std::vector<FinderPattern> kept;
    for (const auto& f : found)
      if (f.hits >= 2) kept.push_back(f);
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.hits > b.hits; });
    return kept;
  }

 private:
  void Confirm(double cx, int y, const std::array<int, 5>& across, std::vector<FinderPattern>& found) const {
    const int total = across[0] + across[1] + across[2] + across[3] + across[4];
    const int x = int(cx);
    std::array<int, 5> c{};
    auto dy = Cross(x, y, 0, 1, 2 * total, c);
    if (!dy) return;
    const int down = c[0] + c[1] + c[2] + c[3] + c[4];
    // Seen at a slant a finder is narrower one way, but not far more.
    if (down * 3 < total || down > 3 * total) return;
    const double ry = y + *dy;
    auto dx = Cross(x, int(ry), 1, 0, 2 * total, c);
    if (!dx) return;
    const double rx = x + *dx;
    const int again = c[0] + c[1] + c[2] + c[3] + c[4];
    const double module = (again + down) / 14.0;
    for (auto& f : found)
      if (std::abs(f.x - rx) < 2 * module && std::abs(f.y - ry) < 2 * module &&
          std::abs(f.module - module) < 0.6 * std::max(module, f.module)) {
        const double n = f.hits;
        f.x = (f.x * n + rx) / (n + 1);
        f.y = (f.y * n + ry) / (n + 1);
        f.module = (f.module * n + module) / (n + 1);
        ++f.hits;
        return;
      }
    found.push_back({rx, ry, module, 1});
  }

  const std::vector<std::uint8_t>& _dark;
  int _w, _h;
};

/* GRID */

struct Point {
  double x = 0, y = 0;
};

// From the code's module space (columns, rows) to the picture.
struct Homography {
  double h[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Point operator()(double u, double v) const {
    const double z = h[6] * u + h[7] * v + h[8];
    return {(h[0] * u + h[1] * v + h[2]) / z, (h[3] * u + h[4] * v + h[5]) / z};
  }
};

// The one that takes the four module-space points to the four picture
// points, by elimination on the eight equations.
std::optional<Homography> Solve(const std::array<Point, 4>& from, const std::array<Point, 4>& to) {
  double a[8][9];
  for (int i = 0; i < 4; ++i) {
    const double u = from[i].x, v = from[i].y, x = to[i].x, y = to[i].y;
    const double r0[9] = {u, v, 1, 0, 0, 0, -u * x, -v * x, x};
    const double r1[9] = {0, 0, 0, u, v, 1, -u * y, -v * y, y};
    std::copy(r0, r0 + 9, a[2 * i]);
    std::copy(r1, r1 + 9, a[2 * i + 1]);
  }
  for (int col = 0; col < 8; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 8; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    if (std::abs(a[pivot][col]) < 1e-12) return std::nullopt;
    std::swap(a[col], a[pivot]);
    for (int r = 0; r < 8; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      for (int k = col; k < 9; ++k) a[r][k] -= f * a[col][k];
    }
  }
  Homography H;
  for (int i = 0; i < 8; ++i) H.h[i] = a[i][8] / a[i][i];
  H.h[8] = 1;
  return H;
}

double Sample(const GreyImage& g, double x, double y) {
  x = std::clamp(x - 0.5, 0.0, g.width - 1.001);
  y = std::clamp(y - 0.5, 0.0, g.height - 1.001);
  const int x0 = int(x), y0 = int(y);
  const double fx = x - x0, fy = y - y0;
  const std::uint8_t* p = g.px.data() + std::size_t(y0) * g.width + x0;
  const int x1 = x0 + 1 < g.width ? 1 : 0;
  const std::size_t y1 = y0 + 1 < g.height ? g.width : 0;
  return (p[0] * (1 - fx) + p[x1] * fx) * (1 - fy) + (p[y1] * (1 - fx) + p[y1 + x1] * fx) * fy;
}

// Where the alignment pattern (dark centre, light ring, dark ring) answers
// best around its expected place, in module space; nothing when no place
// looks like one.
std::optional<Point> FindAlignment(const GreyImage& g, const Homography& H, double u0, double v0, double contrast) {
  auto score = [&](double u, double v) {
    auto s = [&](double a, double b) {
      const Point p = H(u + a, v + b);
      return Sample(g, p.x, p.y);
    };
    double light = 0, ring = 0;
    for (int k = -1; k <= 1; ++k) {
      light += s(k, -1) + s(k, 1);
      ring += s(k * 2, -2) + s(k * 2, 2) + s(-2, k * 2) + s(2, k * 2);
    }
    light += s(-1, 0) + s(1, 0);
    const double du = u - u0, dv = v - v0;
    return light / 8 - (s(0, 0) + ring / 12) / 2 - 0.02 * (du * du + dv * dv) * contrast;
  };
  // coarse, by half modules, then finer around the best
  double best = 0;
  Point at{};
  for (double du = -3; du <= 3; du += 0.5)
    for (double dv = -3; dv <= 3; dv += 0.5)
      if (const double sc = score(u0 + du, v0 + dv); sc > best) best = sc, at = {u0 + du, v0 + dv};
  const Point coarse = at;
  for (double du = -0.25; du <= 0.25; du += 0.25)
    for (double dv = -0.25; dv <= 0.25; dv += 0.25)
      if (const double sc = score(coarse.x + du, coarse.y + dv); sc > best) best = sc, at = {coarse.x + du, coarse.y + dv};
  if (best < 0.35 * contrast) return std::nullopt;
  return at;
}

/* MODULES */

constexpr double kMinFit = 0.8;

// Every module's value (the mean of five points in its middle), then dark
// where it is below the mean of the modules within `radius` of it (or of
// all of them, radius 0).
std::vector<std::uint8_t> Judge(const std::vector<double>& values, int size, int radius) {
  std::vector<double> sums(std::size_t(size + 1) * (size + 1), 0);
  for (int r = 0; r < size; ++r) {
    double row = 0;
    for (int c = 0; c < size; ++c) {
      row += values[std::size_t(r) * size + c];
      sums[std::size_t(r + 1) * (size + 1) + c + 1] = sums[std::size_t(r) * (size + 1) + c + 1] + row;
    }
  }
  if (radius <= 0) radius = size;
  std::vector<std::uint8_t> dark(values.size());
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      const int r0 = std::max(0, r - radius), r1 = std::min(size, r + radius + 1);
      const int c0 = std::max(0, c - radius), c1 = std::min(size, c + radius + 1);
      const double s = sums[std::size_t(r1) * (size + 1) + c1] - sums[std::size_t(r0) * (size + 1) + c1] -
                       sums[std::size_t(r1) * (size + 1) + c0] + sums[std::size_t(r0) * (size + 1) + c0];
      dark[std::size_t(r) * size + c] = values[std::size_t(r) * size + c] * (r1 - r0) * (c1 - c0) < s ? 1 : 0;
    }
  return dark;
}

// Small shifts of the module centres, in modules, for a code that is bent or
// crumpled where no one map of the plane fits it: found at anchor modules
// every few modules, each where the modules around it are crispest (see
// Sharpness), searched near what its neighbours found, so the shifts
// follow the code's curve outwards; between anchors, interpolated.
struct Shifts {
  int size = 0;
  std::vector<int> anchors;  // module positions, the same along both axes
  std::vector<Point> at;     // anchors.size() squared, row by row
  Point operator()(double c, double r) const {
    if (at.empty()) return {};
    auto locate = [&](double x, int& i, double& f) {
      const int n = int(anchors.size());
      i = 0;
      while (i + 2 < n && x > anchors[i + 1] + 0.5) ++i;
      f = std::clamp((x - anchors[i] - 0.5) / double(anchors[i + 1] - anchors[i]), 0.0, 1.0);
    };
    int i, j;
    double fx, fy;
    locate(c, i, fx);
    locate(r, j, fy);
    const std::size_t n = anchors.size();
    const Point& a = at[j * n + i];
    const Point& b = at[j * n + i + 1];
    const Point& d = at[(j + 1) * n + i];
    const Point& e = at[(j + 1) * n + i + 1];
    return {(a.x * (1 - fx) + b.x * fx) * (1 - fy) + (d.x * (1 - fx) + e.x * fx) * fy,
            (a.y * (1 - fx) + b.y * fx) * (1 - fy) + (d.y * (1 - fx) + e.y * fx) * fy};
  }
};

Shifts FollowModules(const GreyImage& g, const Homography& H, int size) {
  Shifts s{size};
  for (int a = 2; a < size - 3; a += 4) s.anchors.push_back(a);
  s.anchors.push_back(size - 3);
  const std::size_t n = s.anchors.size();
  s.at.assign(n * n, Point{});
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i) {
      // start from the neighbours already placed
      Point guess{};
      int known = 0;
      if (i > 0) guess.x += s.at[j * n + i - 1].x, guess.y += s.at[j * n + i - 1].y, ++known;
      if (j > 0) guess.x += s.at[(j - 1) * n + i].x, guess.y += s.at[(j - 1) * n + i].y, ++known;
      if (known) guess.x /= known, guess.y /= known;
      double best = -1;
      Point bestAt = guess;
      for (double du = -0.375; du <= 0.376; du += 0.125)
        for (double dv = -0.375; dv <= 0.376; dv += 0.125) {
          double values[25], mean = 0;
          int k = 0;
          for (int r = -2; r <= 2; ++r)
            for (int c = -2; c <= 2; ++c) {
              const double mc = s.anchors[i] + c + 0.5 + guess.x + du, mr = s.anchors[j] + r + 0.5 + guess.y + dv;
              const Point p = H(mc, mr);
              mean += values[k++] = Sample(g, p.x, p.y);
            }
          mean /= 25;
          double crisp = 0;
          for (double v : values) crisp += std::abs(v - mean);
          // a slight pull to the guess, so flat paper does not drag it about
          crisp -= 2 * (du * du + dv * dv);
          if (crisp > best) best = crisp, bestAt = {guess.x + du, guess.y + dv};
        }
      s.at[j * n + i] = bestAt;
    }
  return s;
}

std::vector<double> ModuleValues(const GreyImage& g, const Homography& H, int size, const Shifts& shifts = {}) {
  std::vector<double> values(std::size_t(size) * size);
  static const double kSpots[5][2] = {{0, 0}, {-0.2, -0.2}, {0.2, -0.2}, {-0.2, 0.2}, {0.2, 0.2}};
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      const Point shift = shifts(c + 0.5, r + 0.5);
      double s = 0;
      for (const auto& d : kSpots) {
        const Point p = H(c + 0.5 + d[0] + shift.x, r + 0.5 + d[1] + shift.y);
        s += Sample(g, p.x, p.y);
      }
      values[std::size_t(r) * size + c] = s / 5;
    }
  return values;
}

struct Corners {
  Point tl, tr, bl;
  double module;
};

// Three finders as the corners of one code seen from the front (top left,
// top right, bottom left), or nothing when they cannot be.
std::optional<Corners> AsCorners(const FinderPattern& a, const FinderPattern& b, const FinderPattern& c) {
  const FinderPattern* f[3] = {&a, &b, &c};
  auto d2 = [](const FinderPattern* p, const FinderPattern* q) {
    return (p->x - q->x) * (p->x - q->x) + (p->y - q->y) * (p->y - q->y);
  };
  // the corner is opposite the longest side
  int corner = 0;
  double longest = d2(f[1], f[2]);
  if (d2(f[0], f[2]) > longest) corner = 1, longest = d2(f[0], f[2]);
  if (d2(f[0], f[1]) > longest) corner = 2;
  const FinderPattern* tl = f[corner];
  const FinderPattern* p = f[(corner + 1) % 3];
  const FinderPattern* q = f[(corner + 2) % 3];
  const double ux = p->x - tl->x, uy = p->y - tl->y, vx = q->x - tl->x, vy = q->y - tl->y;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  const double small = std::min({a.module, b.module, c.module}), large = std::max({a.module, b.module, c.module});
  if (large > 2 * small) return std::nullopt;
  if (std::max(lu, lv) > 1.8 * std::min(lu, lv)) return std::nullopt;
  const double cosine = (ux * vx + uy * vy) / (lu * lv);
  if (std::abs(cosine) > 0.5) return std::nullopt;
  // at least the width of two finders between them
  if (std::min(lu, lv) < 10 * small) return std::nullopt;
  const bool front = ux * vy - uy * vx > 0;  // rows top first: top right, then bottom left, turn this way
  Corners k{{tl->x, tl->y}, {p->x, p->y}, {q->x, q->y}, (a.module + b.module + c.module) / 3};
  if (!front) std::swap(k.tr, k.bl);
  // A finder crossed along the rows at an angle looks wider than it is.
  const double angle = std::atan2(k.tr.y - k.tl.y, k.tr.x - k.tl.x);
  k.module *= std::max(std::abs(std::cos(angle)), std::abs(std::sin(angle)));
  return k;
}

// The modules whose colour every code shares (finders, their separators,
// the timing patterns), one by one.
template <class Visit>
void ForFixedModules(int size, Visit visit) {
  for (const auto& [r0, c0] : {std::pair{0, 0}, {0, size - 7}, {size - 7, 0}})
    for (int r = -1; r <= 7; ++r)
      for (int c = -1; c <= 7; ++c) {
        const int rr = r0 + r, cc = c0 + c;
        if (rr < 0 || cc < 0 || rr >= size || cc >= size) continue;
        const int ring = std::max(std::abs(r - 3), std::abs(c - 3));
        visit(rr, cc, ring != 2 && ring != 4);
      }
  for (int i = 8; i < size - 8; ++i) visit(6, i, i % 2 == 0), visit(i, 6, i % 2 == 0);
}

// How many of the fixed modules the grid laid by H has right: about half
// by chance, nearly all when the grid lies on a code. Only they are read,
// each finder (with its separator) and each timing line judged against its
// own mean.
double FixedModulesFit(const GreyImage& g, const Homography& H, int size) {
  auto value = [&](int r, int c) {
    const Point p = H(c + 0.5, r + 0.5);
    return Sample(g, p.x, p.y);
  };
  int right = 0, total = 0;
  std::vector<std::pair<double, bool>> part;
  auto judge = [&] {
    double mean = 0;
    for (const auto& [v, want] : part) mean += v;
    mean /= double(part.size());
    for (const auto& [v, want] : part) right += (v < mean) == want, ++total;
    part.clear();
  };
  for (const auto& [r0, c0] : {std::pair{0, 0}, {0, size - 7}, {size - 7, 0}}) {
    for (int r = -1; r <= 7; ++r)
      for (int c = -1; c <= 7; ++c) {
        const int rr = r0 + r, cc = c0 + c;
        if (rr < 0 || cc < 0 || rr >= size || cc >= size) continue;
        const int ring = std::max(std::abs(r - 3), std::abs(c - 3));
        part.push_back({value(rr, cc), ring != 2 && ring != 4});
      }
    judge();
  }
  for (int i = 8; i < size - 8; ++i) part.push_back({value(6, i), i % 2 == 0});
  if (!part.empty()) judge();
  for (int i = 8; i < size - 8; ++i) part.push_back({value(i, 6), i % 2 == 0});
  if (!part.empty()) judge();
  return double(right) / total;
}

// The fixed modules set as every code has them: they carry none of the
// code's data, and a reader looking for the finders must find them.
std::vector<std::uint8_t> WithFixedModules(std::vector<std::uint8_t> dark, int size) {
  ForFixedModules(size, [&](int r, int c, bool want) { dark[std::size_t(r) * size + c] = want; });
  return dark;
}

// One way to lay a grid over a code: module-space points and where they
// lie in the picture (three finder centres and a fourth point), and how
// well the grid fits.
struct Layout {
  int size = 0;
  std::array<Point, 4> from, to;
  Point step;  // one module along the code's top edge, to nudge the fourth point by
  Point down;  // and one along its left edge
  double fit = 0;
  bool aligned = false;  // the fourth point is the alignment pattern's
};

void LayoutsFor(const GreyImage& g, const Corners& k, std::vector<Layout>& out) {
  const double across = std::hypot(k.tr.x - k.tl.x, k.tr.y - k.tl.y) / k.module;
  const double down = std::hypot(k.bl.x - k.tl.x, k.bl.y - k.tl.y) / k.module;
  const int version = std::clamp(int(std::lround(((across + down) / 2 + 7 - 17) / 4)), 1, 40);
  for (int dvers : {0, 1, -1}) {
    const int v = version + dvers;
    if (v < 1 || v > 40) continue;
    const int size = 17 + 4 * v;
    const double far = size - 3.5;
    const Point br{k.tr.x + k.bl.x - k.tl.x, k.tr.y + k.bl.y - k.tl.y};
    Layout base{size, {Point{3.5, 3.5}, {far, 3.5}, {3.5, far}, {far, far}}, {k.tl, k.tr, k.bl, br}};
    base.step = {(k.tr.x - k.tl.x) / (size - 7), (k.tr.y - k.tl.y) / (size - 7)};
    base.down = {(k.bl.x - k.tl.x) / (size - 7), (k.bl.y - k.tl.y) / (size - 7)};
    auto affine = Solve(base.from, base.to);
    if (!affine) continue;
    std::vector<Layout> tries{base};
    if (v >= 2) {
      // contrast between the finder's dark centre and its light ring
      const Point c = (*affine)(3.5, 3.5), ring = (*affine)(3.5, 1.5);
      const double contrast = Sample(g, ring.x, ring.y) - Sample(g, c.x, c.y);
      if (contrast > 10)
        if (auto ap = FindAlignment(g, *affine, size - 6.5, size - 6.5, contrast)) {
          Layout aligned = base;
          aligned.from[3] = {size - 6.5, size - 6.5};
          aligned.to[3] = (*affine)(ap->x, ap->y);
          aligned.aligned = true;
          tries.insert(tries.begin(), aligned);
        }
    }
    for (auto& l : tries) {
      auto H = Solve(l.from, l.to);
      if (!H) continue;
      l.fit = FixedModulesFit(g, *H, size);
      out.push_back(l);
    }
  }
}

// How crisply the grid's module centres fall on modules: far from their
// neighbourhood's mean when each lies inside one module, close to it when
// the grid is off and they fall on the edges between.
double Sharpness(const GreyImage& g, const Layout& l) {
  auto H = Solve(l.from, l.to);
  if (!H) return 0;
  const int n = l.size;
  std::vector<double> values(std::size_t(n) * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const Point p = (*H)(c + 0.5, r + 0.5);
      values[std::size_t(r) * n + c] = Sample(g, p.x, p.y);
    }
  double mean = 0;
  for (double v : values) mean += v;
  mean /= double(values.size());
  double spread = 0;
  for (double v : values) spread += std::abs(v - mean);
  return spread / double(values.size());
}

// The fourth point moved to where the grid is crispest, coarse to fine: a
// code seen at a slant, without an alignment pattern to go by, is not the
// parallelogram its three finders make.
Layout Sharpened(const GreyImage& g, Layout l) {
  double best = Sharpness(g, l);
  for (double step : {1.0, 0.5, 0.25}) {
    const Layout centre = l;
    for (int du = -2; du <= 2; ++du)
      for (int dv = -2; dv <= 2; ++dv) {
        if (du == 0 && dv == 0) continue;
        Layout t = centre;
        t.to[3].x += step * (du * t.step.x + dv * t.down.x);
        t.to[3].y += step * (du * t.step.y + dv * t.down.y);
        if (const double s = Sharpness(g, t); s > best) best = s, l = t;
      }
  }
  return l;
}

// A layout's grid, its modules judged against neighbourhoods of the given
// radii (0: the whole code), read off the plane the layout maps or
// followed module by module.
void GridsOf(const GreyImage& g, const Layout& l, bool follow, std::initializer_list<int> radii,
             std::vector<SampledGrid>& out, int maxGrids) {
  auto H = Solve(l.from, l.to);
  if (!H) return;
  const auto values = ModuleValues(g, *H, l.size, follow ? FollowModules(g, *H, l.size) : Shifts{});
  const Point mid = (*H)(l.size / 2.0, l.size / 2.0);
  const double reach = std::hypot(mid.x - l.to[0].x, mid.y - l.to[0].y);
  for (int radius : radii) {
    if (int(out.size()) >= maxGrids) return;
    out.push_back({l.size, WithFixedModules(Judge(values, l.size, radius), l.size), mid.x, mid.y, reach});
  }
}

}  // namespace

std::vector<FinderPattern> FindFinderPatterns(const GreyImage& picture) {
  if (picture.width < 21 || picture.height < 21) return {};
  // A large picture is searched at half size: four times less work, and a
  // code whose modules are under two pixels there is too small to sample.
  if (std::min(picture.width, picture.height) >= 600) {
    auto found = FinderSearch(Binarise(Shrink(picture, 2, 2)), picture.width / 2, picture.height / 2).Find();
    for (auto& f : found) f.x *= 2, f.y *= 2, f.module *= 2;
    return found;
  }
  return FinderSearch(Binarise(picture), picture.width, picture.height).Find();
}

std::vector<SampledGrid> SampleGrids(const GreyImage& picture, int maxGrids) {
  auto finders = FindFinderPatterns(picture);
  if (finders.size() > 10) finders.resize(10);
  std::vector<Layout> layouts;
  for (std::size_t i = 0; i < finders.size(); ++i)
    for (std::size_t j = i + 1; j < finders.size(); ++j)
      for (std::size_t l = j + 1; l < finders.size(); ++l)
        if (auto k = AsCorners(finders[i], finders[j], finders[l])) LayoutsFor(picture, *k, layouts);
  // Finders of different codes, or a wrong size, leave the fixed modules
  // at chance; only grids that lie on a code are worth reading.
  std::erase_if(layouts, [](const Layout& l) { return l.fit < kMinFit; });
  std::stable_sort(layouts.begin(), layouts.end(), [](const Layout& a, const Layout& b) { return a.fit > b.fit; });
  // The likeliest reading of every layout first, then other readings of
  // the best few: more even judging, the grid followed module by module, a
  // fourth corner found by sharpness where no alignment pattern placed it,
  // or nudged by half a module.
  std::vector<SampledGrid> grids;
  for (const auto& l : layouts) GridsOf(picture, l, false, {3, 0}, grids, maxGrids);
  const std::size_t best = std::min<std::size_t>(layouts.size(), 3);
  for (std::size_t i = 0; i < best; ++i) {
    GridsOf(picture, layouts[i], false, {2, 5}, grids, maxGrids);
    GridsOf(picture, layouts[i], true, {3, 0}, grids, maxGrids);
  }
  for (std::size_t i = 0; i < best; ++i)
    if (!layouts[i].aligned) GridsOf(picture, Sharpened(picture, layouts[i]), false, {3, 0}, grids, maxGrids);
  for (std::size_t i = 0; i < best; ++i)
    for (int du = -1; du <= 1; ++du)
      for (int dv = -1; dv <= 1; ++dv) {
        if (du == 0 && dv == 0) continue;
        Layout n = layouts[i];
        n.to[3].x += 0.5 * (du * n.step.x + dv * n.down.x);
        n.to[3].y += 0.5 * (du * n.step.y + dv * n.down.y);
        GridsOf(picture, n, false, {3}, grids, maxGrids);
      }
  return grids;
}

}  // namespace platform::qrdecode
