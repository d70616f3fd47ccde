#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/art/Art.h"
#include "engine/resources/Resources.h"

using kelvorn::content::Sprite;

namespace {

struct Picture {
  const char* name;
  int width, height;
  bool icon;  // drawn on a button plate: the background must stay transparent
};
void PrintTo(const Picture& p, std::ostream* os) { *os << p.name; }

// Every picture the menu screens ask for, at its size in the 1080 x 1920 layout.
const std::vector<Picture>& Pictures() {
  static const std::vector<Picture> pictures = {
      {"Splash", 1080, 1920, false},     {"Background", 1080, 1920, false}, {"LogoEnglish", 840, 400, false},
      {"LogoPolish", 840, 400, false},   {"GuideWhale", 820, 620, false},   {"BubbleWhale", 400, 320, false},
      {"ChatBalloon", 700, 300, false},  {"FlagPolish", 300, 200, false},   {"FlagEnglish", 300, 200, false},
      {"TopBar", 1080, 200, false},      {"BottomBar", 1080, 230, false},   {"Panel", 920, 900, false},
      {"TimerPanel", 420, 190, false},   {"IconBack", 200, 200, true},      {"IconInfo", 200, 200, true},
      {"IconHome", 200, 200, true},      {"IconScore", 200, 200, true},     {"IconScan", 200, 200, true},
      {"IconAnimals", 200, 200, true},   {"Clock", 200, 200, true},         {"Check", 200, 200, true},
      {"IconPlay", 200, 200, true},      {"IconNext", 200, 200, true},      {"IconPrevious", 200, 200, true},
      {"IconClose", 200, 200, true},     {"Dot", 64, 64, true},             {"IconCamera", 200, 200, true},
      {"IconShare", 200, 200, true},     {"PlacementRing", 256, 256, false},
      // The instruction pages' pictures, drawn from the intro's slides at twice their size.
      {"InfoPage1", 1088, 1120, false},  {"InfoPage2", 1088, 1120, false},  {"InfoPage3", 1088, 1120, false},
      {"InfoPage4", 1088, 1120, false},  {"InfoPage5", 1088, 1120, false},
  };
  return pictures;
}

// The picture names the scene builders use: every Sprite("...") and
// AddPicture(..., "...") call, and every "Icon..." literal (icons reach
// Sprite through small helpers).
std::set<std::string> SpriteNamesInScenes() {
  namespace fs = std::filesystem;
  const fs::path scenes = fs::path(__FILE__).parent_path() / "../../../content/scenes";
  const std::regex call(R"re((?:Sprite\(\s*|AddPicture\([^;"]*)"([A-Za-z0-9_]+)")re");
  const std::regex icon(R"re("(Icon[A-Za-z0-9_]+)")re");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(scenes)) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (const auto* re : {&call, &icon})
      for (std::sregex_iterator it(source.begin(), source.end(), *re), end; it != end; ++it)
        names.insert((*it)[1].str());
  }
  return names;
}

class ArtTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Resources::SetAssetRoot({}); }  // the build's asset folder
};

}  // namespace

class ArtPicture : public ::testing::TestWithParam<Picture> {
 protected:
  void SetUp() override { engine::Resources::SetAssetRoot({}); }
};

TEST_P(ArtPicture, IsBuiltAtItsLayoutSizeAndNotEmpty) {
  const Picture& p = GetParam();
  auto texture = Sprite(p.name);
  ASSERT_NE(texture, nullptr) << "Art/" << p.name << " is missing from " << engine::Resources::assetRoot();
  EXPECT_EQ(texture->width(), p.width) << p.name;
  EXPECT_EQ(texture->height(), p.height) << p.name;

  // Something is drawn: a good share of the pixels are not fully transparent.
  int opaque = 0;
  const int total = texture->width() * texture->height();
  for (int y = 0; y < texture->height(); y += 2)
    for (int x = 0; x < texture->width(); x += 2)
      if (texture->GetPixel(x, y).a > 0.5f) ++opaque;
  EXPECT_GT(opaque * 4, total / 20) << p.name << " is (nearly) blank";

  if (p.icon) {
    // Corners stay clear so the button's plate colour shows around the icon.
    ASSERT_EQ(texture->format(), engine::TextureFormat::RGBA8) << p.name;
    for (auto [x, y] : {std::pair{0, 0}, {p.width - 1, 0}, {0, p.height - 1}, {p.width - 1, p.height - 1}})
      EXPECT_EQ(texture->GetPixel(x, y).a, 0.0f) << p.name << " corner " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(MenuPictures, ArtPicture, ::testing::ValuesIn(Pictures()),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

TEST_F(ArtTest, EverySpriteTheScenesAskForIsDrawn) {
  std::set<std::string> drawn;
  for (const auto& p : Pictures()) drawn.insert(p.name);
  const auto used = SpriteNamesInScenes();
  ASSERT_GE(used.size(), 10u) << "the scene sources were not found or their Sprite calls not recognised";
  for (const auto& name : used) EXPECT_TRUE(drawn.count(name)) << "scene asks for Art/" << name << ", which has no picture";
}

TEST_F(ArtTest, SplashIsAPictureNotAFlatColour) {
  auto splash = Sprite("Splash");
  ASSERT_NE(splash, nullptr);
  double sum = 0, sumSq = 0;
  int n = 0;
  std::set<std::uint32_t> colours;
  for (int y = 0; y < splash->height(); y += 4)
    for (int x = 0; x < splash->width(); x += 4) {
      const auto c = splash->GetPixel(x, y);
      const double lum = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
      sum += lum;
      sumSq += lum * lum;
      ++n;
      colours.insert((std::uint32_t(c.r * 255) << 16) | (std::uint32_t(c.g * 255) << 8) | std::uint32_t(c.b * 255));
    }
  const double mean = sum / n;
  const double stddev = std::sqrt(std::max(0.0, sumSq / n - mean * mean));
  EXPECT_GT(stddev, 0.08) << "the splash is nearly one tone";
  EXPECT_GT(colours.size(), 200u);
  // A full-screen picture: no see-through holes over the page colour.
  for (auto [x, y] : {std::pair{0, 0}, {1079, 0}, {0, 1919}, {1079, 1919}, {540, 960}})
    EXPECT_EQ(splash->GetPixel(x, y).a, 1.0f) << x << "," << y;
}

TEST_F(ArtTest, TheTwoLogosDifferOnlyBelowTheName) {
  auto english = Sprite("LogoEnglish");
  auto polish = Sprite("LogoPolish");
  ASSERT_NE(english, nullptr);
  ASSERT_NE(polish, nullptr);
  ASSERT_EQ(english->width(), polish->width());
  ASSERT_EQ(english->height(), polish->height());
  // Rows are bottom first: the subtitle sits in the lower part, the name above.
  auto differing = [&](int y0, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < english->width(); ++x) {
        const auto a = english->GetPixel(x, y), b = polish->GetPixel(x, y);
        if (std::abs(a.a - b.a) > 0.25f || std::abs(a.r - b.r) > 0.25f) ++count;
      }
    return count;
  };
  EXPECT_GT(differing(0, 130), 2000) << "the subtitles should differ";
  EXPECT_EQ(differing(170, english->height()), 0) << "the name and tail should be the same picture";
}

TEST_F(ArtTest, AMissingPictureGivesNull) {
  EXPECT_EQ(Sprite("NoSuchPicture"), nullptr);
}

// The butterflyfish's info text speaks of a dark eye-spot near the tail.
TEST_F(ArtTest, TheButterflyfishShowsItsEyeSpotByTheTail) {
  auto fish = engine::Resources::LoadTexture("Ryby/ButterflyFish");
  ASSERT_NE(fish, nullptr);
  int minX = fish->width(), maxX = -1;
  for (int y = 0; y < fish->height(); ++y)
    for (int x = 0; x < fish->width(); ++x)
      if (fish->GetPixel(x, y).a > 0.5f) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  ASSERT_LT(minX, maxX);
  const int middle = (minX + maxX) / 2;  // the fish faces right: its tail half is on the left

  // A dark disc wider than any outline stroke: a spot, an eye or the eye band.
  const float r = fish->width() / 64.0f;
  auto dark = [&](float x, float y) {
    const auto c = fish->GetPixel(int(std::lround(x)), int(std::lround(y)));
    return c.a > 0.9f && 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b < 0.3f;
  };
  auto darkDiscs = [&](int x0, int x1) {
    int found = 0;
    for (int y = 0; y < fish->height(); y += 2)
      for (int x = x0; x < x1; x += 2) {
        bool all = dark(x, y);
        for (int k = 0; k < 12 && all; ++k) {
          const float a = float(k) * 3.14159265f / 6;
          all = dark(x + r * std::cos(a), y + r * std::sin(a)) && dark(x + r / 2 * std::cos(a), y + r / 2 * std::sin(a));
        }
        found += all;
      }
    return found;
  };
  EXPECT_GT(darkDiscs(middle, maxX), 0) << "the search finds the eye and its band";
  EXPECT_GT(darkDiscs(minX, middle), 0) << "no dark eye-spot on the tail half of the butterflyfish";
}
