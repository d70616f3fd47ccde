// The renderer's bilinear run sampler against the formula written out per
// channel, and the opaque-run check against a byte-by-byte reading.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/PixelOps.h"
#include "engine/render/Sampler.h"

using namespace engine::pixel;

namespace {

constexpr int kW = 37, kH = 23;  // odd sizes, so rows do not line up with vector widths

// Premultiplied texels: a clear block (a sprite's surround), an opaque band,
// and varied see-through texels elsewhere.
std::vector<std::uint32_t> Texture() {
  // The seed is fixed and unsigned arithmetic wraps, so each call builds the same texels and a
  // failing pixel can be found again.
  std::vector<std::uint32_t> tex(kW * kH);
  std::uint32_t seed = 12345;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      seed = seed * 1664525u + 1013904223u;
      std::uint32_t a = seed >> 24;
      // The clear block covers rows 0 to 7 and the opaque band rows 8 to 11, so the two touch. A
      // run going down through columns 0 to 9 passes straight from alpha 0 to alpha 255.
      if (x < 10 && y < 8) a = 0;
      if (y >= 8 && y < 12) a = 255;
      // The remainder keeps a colour at or below its alpha, as premultiplied texels need: with
      // alpha 100 a byte of 250 becomes 250 % 101 = 48. With alpha 255 the byte stays as it is,
      // and with alpha 0 every colour is 0.
      auto channel = [&](int shift) { return a ? ((seed >> shift) & 0xFF) % (a + 1) : 0; };
      tex[y * kW + x] = Pack(channel(0), channel(8), channel(16), a);
    }
  return tex;
}

// S and T are texel positions with 16 fraction bits. The formula reads the texel to the right and
// the row below even when their weight is 0, so x may be at most kW - 2 and y at most kH - 2; it
// does no clamping of its own.
std::uint32_t Reference(const std::vector<std::uint32_t>& tex, std::int32_t S, std::int32_t T) {
  const int x = S >> 16, y = T >> 16;
  // Only the top eight fraction bits become the weight. Position 2.5 is 0x28000, which gives x = 2
  // and fx = 128; the low eight bits are dropped, not rounded.
  const std::uint32_t fx = (S >> 8) & 255, fy = (T >> 8) & 255;
  const std::uint32_t tl = tex[y * kW + x], tr = tex[y * kW + x + 1];
  const std::uint32_t bl = tex[(y + 1) * kW + x], br = tex[(y + 1) * kW + x + 1];
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    auto c = [&](std::uint32_t p) { return (p >> shift) & 0xFF; };
    // Each row is cut to eight bits before the rows are mixed, and this rounding is part of the
    // expected result. Channels 10 and 21 at fx = 128 give 3968 >> 8 = 15, not 15.5. A variant
    // that kept the extra bits until the end could differ by one.
    const std::uint32_t top = (c(tl) * (256 - fx) + c(tr) * fx) >> 8;
    const std::uint32_t bottom = (c(bl) * (256 - fx) + c(br) * fx) >> 8;
    // The two weights add up to 256, so a channel never exceeds 255 and cannot spill into its
    // neighbour when shifted into place.
    out |= ((top * (256 - fy) + bottom * fy) >> 8) << shift;
  }
  return out;
}

using Run = std::function<void(const std::uint32_t*, std::size_t, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, int, std::uint32_t*)>;

// Lists the samplers under test with a name for the failure trace. The formula is the common
// yardstick, so the variants are never compared with one another.
std::vector<std::pair<std::string, Run>> Variants() {
  std::vector<std::pair<std::string, Run>> v = {{"chosen", SampleRun}, {"portable", sampler::RunPortable}};
#if defined(__x86_64__)
  // Being built for x86-64 does not mean the processor has AVX2, and running such instructions
  // without it would end the test program. On such a machine this variant is left out.
  if (sampler::HasAvx2()) v.emplace_back("avx2", sampler::RunAvx2);
#endif
  return v;
}

// The cast cuts towards zero: 0.27 × 65536 = 17694.72 becomes 17694. Steps and starts are whole
// numbers from here on, so the test adds no floating-point drift.
constexpr std::int32_t Fx(double texels) { return static_cast<std::int32_t>(texels * 65536.0); }

}  // namespace

TEST(Sampler, RunsEqualThePerChannelFormulaToTheBit) {
  const auto tex = Texture();
  struct Case {
    const char* what;
    std::int32_t s, t, ds, dt;
    // For example, down the last column the 24th sample lies at 0.5 + 23 × 0.9 = 21.2, whose lower
    // neighbour is row 22, the last one. A 25th would lie at 22.1 and need a row that does not
    // exist.
    int longest;  // the fixture keeps every sample of runs up to this length inside
  } cases[] = {
      {"magnified: a fraction of a texel a pixel", Fx(2.3), Fx(1.7), Fx(0.27), Fx(0.11), 120},
      {"minified: several texels a pixel", Fx(0.4), Fx(0.2), Fx(3.13), Fx(0.61), 11},
      {"odd step reaching every fraction", 0x1234F, 0x2000, 0x1234F, 0x3FF1, 17},
      {"negative steps, right to left and upwards", Fx(35.9), Fx(21.5), -Fx(0.73), -Fx(0.41), 49},
      {"down the last valid column", (kW - 2) * 65536 + 0xFF00, Fx(0.5), 0, Fx(0.9), 24},
      {"along the last valid row", Fx(0.1), (kH - 2) * 65536 + 0xFFFF, Fx(1.01), 0, 35},
      {"one texel over and over", Fx(5.5), Fx(9.25), 0, 0, 40},
      {"inside the clear block", Fx(0.5), Fx(0.5), Fx(0.2), Fx(0.15), 40},
      {"from clear texels into opaque ones", Fx(1.0), Fx(5.0), Fx(0.3), Fx(0.2), 33},
  };
  for (const auto& [name, run] : Variants())
    for (const Case& c : cases)
      for (int count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, c.longest}) {
        // The fixed counts lie around multiples of four and eight, where vector loops hand over to
        // their tails. Those too long for a case are skipped, and its own longest run is still
        // tried.
        if (count > c.longest) continue;
        SCOPED_TRACE(name + ", " + c.what + ", " + std::to_string(count) + " pixels");
        // The steps are constant, so the first and last samples bound the whole run. A count of 0
        // would give index -1, so it falls back to the start.
        const std::int32_t lastS = c.s + c.ds * (count ? count - 1 : 0), lastT = c.t + c.dt * (count ? count - 1 : 0);
        // Checks the table, not the sampler: the runs do not clamp here, so x and y must leave
        // room for the right and lower neighbours. Whoever edits a case finds a bad length here
        // before any texel is read.
        ASSERT_TRUE(std::min(c.s, lastS) >= 0 && (std::max(c.s, lastS) >> 16) < kW - 1 && std::min(c.t, lastT) >= 0 &&
                    (std::max(c.t, lastT) >> 16) < kH - 1)
            << "the case's run leaves the texture";
        constexpr std::uint32_t kUntouched = 0xDEADBEEFu;
        // An AVX2 register holds eight pixels, so nine guard pixels are enough to catch a full
        // vector stored at or just after the end of the run.
        std::vector<std::uint32_t> out(static_cast<std::size_t>(count) + 9, kUntouched);
        run(tex.data(), kW, c.s, c.t, c.ds, c.dt, count, out.data());
        // Each position is worked out afresh from the start. In whole numbers s + ds × k equals k
        // repeated additions, so either way of stepping must give the same bits.
        for (int k = 0; k < count; ++k)
          ASSERT_EQ(out[k], Reference(tex, c.s + c.ds * k, c.t + c.dt * k)) << "pixel " << k;
        for (std::size_t k = count; k < out.size(); ++k) ASSERT_EQ(out[k], kUntouched) << "written past the run at " << k;
      }
}

TEST(Sampler, SegmentListsEqualTheFormulaAndWriteOnlyTheirPixels) {
  // A span's segments side by side in one buffer with a gap between each,
  // lengths around the vector width (the last segment of a span holds up to
  // nine), steps changing from one to the next as a perspective span's do.
  const auto tex = Texture();
  using SegmentsFn = std::function<void(const std::uint32_t*, std::size_t, const Segment*, int)>;
  std::vector<std::pair<std::string, SegmentsFn>> variants = {{"chosen", SampleSegments},
                                                              {"portable", sampler::SegmentsPortable}};
#if defined(__x86_64__)
  if (sampler::HasAvx2()) variants.emplace_back("avx2", sampler::SegmentsAvx2);
#endif
  // Holds a segment without its destination, which is known only once the pieces are laid out in
  // the buffer.
  struct Piece {
    std::int32_t s, t, ds, dt;
    int count;
  };
  const std::vector<std::pair<const char*, std::vector<Piece>>> spans = {
      {"one pixel", {{Fx(3.2), Fx(4.9), 0, 0, 1}}},
      {"a floor's row: eights then a last of nine",
       {{Fx(1.1), Fx(2.0), Fx(0.41), Fx(0.02), 8},
        {Fx(4.4), Fx(2.2), Fx(0.47), Fx(0.03), 8},
        {Fx(8.2), Fx(2.4), Fx(0.55), Fx(0.04), 8},
        {Fx(12.6), Fx(2.7), Fx(0.66), Fx(0.05), 9}}},
      {"cut by coverage gaps: short pieces", {{Fx(20.5), Fx(10.5), -Fx(0.9), Fx(0.3), 3},
                                              {Fx(17.0), Fx(11.6), -Fx(1.1), Fx(0.35), 5},
                                              {Fx(11.0), Fx(13.0), -Fx(1.3), Fx(0.4), 7},
                                              {Fx(2.0), Fx(15.0), -Fx(0.2), Fx(0.1), 2}}},
      {"minified, into the last column and row", {{Fx(0.2), Fx(0.3), Fx(4.2), Fx(2.6), 8},
                                                  {(kW - 2) * 65536 + 0xFFFF, (kH - 2) * 65536 + 0xFF00, 0, 0, 6}}},
      {"longer than a segment, with a tail", {{Fx(0.5), Fx(8.5), Fx(0.7), Fx(0.05), 21}}},
      {"none", {}},
  };
  constexpr std::uint32_t kUntouched = 0xDEADBEEFu;
  for (const auto& [name, run] : variants)
    for (const auto& [what, pieces] : spans) {
      SCOPED_TRACE(name + ", " + what);
      std::vector<std::uint32_t> out(200, kUntouched);
      std::vector<Segment> segments;
      // Starting at 1 leaves a guard pixel before the first segment, so a write just ahead of it
      // shows too.
      std::size_t at = 1;
      for (const Piece& p : pieces) {
        // The segments point into out, so it must not be resized from here until the checks are
        // done.
        segments.push_back({p.s, p.t, p.ds, p.dt, p.count, out.data() + at});
        // Three guard pixels follow each piece. The floor's row of 8, 8, 8 and 9 therefore starts
        // at 1, 12, 23 and 34 and leaves at = 46.
        at += static_cast<std::size_t>(p.count) + 3;
      }
      ASSERT_LE(at, out.size());
      // An empty span passes a count of 0 and must leave the whole buffer untouched.
      run(tex.data(), kW, segments.data(), static_cast<int>(segments.size()));
      std::vector<bool> written(out.size(), false);
      for (const Piece& p : pieces) {
        // p refers to an element of pieces, so its distance from the first element is its index
        // and finds the matching segment.
        const std::size_t first = static_cast<std::size_t>(segments[&p - pieces.data()].out - out.data());
        for (int k = 0; k < p.count; ++k) {
          ASSERT_EQ(out[first + k], Reference(tex, p.s + p.ds * k, p.t + p.dt * k)) << "segment from " << first << ", pixel " << k;
          written[first + k] = true;
        }
      }
      for (std::size_t k = 0; k < out.size(); ++k)
        if (!written[k]) {
          ASSERT_EQ(out[k], kUntouched) << "written outside the segments at " << k;
        }
    }
}

// These calls differ from the runs above: SampleFixed takes eight fraction bits, so 256 is one
// texel and 128 is half of one, while SampleTexture takes texels as floats.
TEST(Sampler, ClampedSamplesHoldToTheEdgeTexels) {
  // 2 × 2 texels: outside the texture a sample takes the nearest edge's.
  const std::vector<std::uint32_t> tex = {Pack(200, 0, 0, 255), Pack(0, 100, 0, 255), Pack(0, 0, 50, 255),
                                          Pack(10, 10, 10, 10)};
  EXPECT_EQ(SampleFixed(tex.data(), 2, 2, -5000, -5000), tex[0]);
  EXPECT_EQ(SampleFixed(tex.data(), 2, 2, 9000, 9000), tex[3]);
  EXPECT_EQ(SampleFixed(tex.data(), 2, 2, 256, -300), tex[1]);
  EXPECT_EQ(SampleFixed(tex.data(), 2, 2, 128, 0), Lerp(tex[0], tex[1], 128));
  EXPECT_EQ(SampleTexture(tex.data(), 2, 2, 0.5f, 1.0f), Lerp(tex[2], tex[3], 128));
  // Flooring -0.25 gives columns -1 and 0, which both clamp to column 0, so the weight no longer
  // matters.
  EXPECT_EQ(SampleTexture(tex.data(), 2, 2, -0.25f, 0.0f), tex[0]);  // floors, not truncates, below zero
}

TEST(PixelOps, OpaqueRunLooksAtEveryAlphaAndOnlyAlpha) {
  struct Case {
    const char* what;
    int n;
    int seeThrough;           // index of a pixel made see-through, or -1
    std::uint8_t alpha;       // that pixel's alpha
    bool expected;
  } cases[] = {
      {"empty run", 0, -1, 0, true},
      {"one opaque pixel", 1, -1, 0, true},
      {"one clear pixel", 1, 0, 0, false},
      {"long opaque run", 1080, -1, 0, true},
      {"first of a block", 40, 0, 0, false},
      {"last of a full block", 32, 31, 254, false},  // nearly opaque is not opaque
      {"in the tail after the blocks", 19, 17, 128, false},
      {"last of a long run", 1080, 1079, 0, false},
      {"middle of a block", 16, 9, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Colour bytes of 0 and 255 alike, so a check of the wrong byte shows.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(c.n) * 4);
    for (int i = 0; i < c.n; ++i) {
      // Pixels 0, 3, 6 and so on have colour 0 with alpha 255, so a check that read colour would
      // call an opaque run see-through. Pixel 31 has colour 255 and alpha 254, so only its alpha
      // byte, at 4 × 31 + 3 = 127, gives it away.
      const std::uint8_t colour = (i % 3 == 0) ? 0 : 255;
      row[4 * i] = row[4 * i + 1] = row[4 * i + 2] = colour;
      row[4 * i + 3] = 255;
    }
    if (c.seeThrough >= 0) row[4 * c.seeThrough + 3] = c.alpha;
    // An empty run counts as opaque, since it holds no pixel to say otherwise.
    EXPECT_EQ(OpaqueRun(row.data(), c.n), c.expected);
  }
}
