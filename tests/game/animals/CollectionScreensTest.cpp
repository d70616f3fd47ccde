// The collection on the real menu scene: the inventory's tiles before and
// after their animal is taken, a tile opening the animal screen, what that
// screen shows, and its button to meet the animal again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "content/templates/AnimalTemplates.h"
#include "content/Game.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Text.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFinds.h"
#include "game/animals/AnimalItem.h"
#include "game/animals/AnimalScreenController.h"
#include "game/animals/AnimalUtil.h"
#include "game/animals/InventoryScreenController.h"
#include "game/animals/MainScreenController.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/encounter/SeeInArScreen.h"
#include "game/rescue/TakeButtonActivation.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "platform/ar/SimulatedDevice.h"

using namespace kelvorn;
using engine::SceneObject;
using platform::ar::DeviceAvailability;

namespace {

// Runs a whole game session against a simulated phone and judges each screen by what would be
// drawn. Menu owns the session; its helpers write preferences, request screens through the
// ScreenManager and step frames until the request has taken effect. The Drawn helpers then filter
// the scene's graphics, and the tests compare the result with what a player should see. Order
// matters: a collected animal has to be stored before the inventory is shown, and AnimalScreen()
// may be called only while that screen is the active one.
constexpr double kFrame = 1.0 / 64;

// Only the availability differs between the tests' phones. It decides whether meeting an animal
// again leads to the AR or the 2D encounter.
platform::ar::SimulatedDevice Phone(DeviceAvailability availability) {
  platform::ar::SimulatedDevice d;
  d.availability = availability;
  d.checkFrames = 2;
  return d;
}

// Compares exact types, so a screen derived from T does not count as T. A missing active screen
// gives false, and so does one that is set as active while its object is still off in the
// hierarchy.
template <typename T>
bool Showing() {
  auto* screen = ScreenManager::Instance()->ActiveScreen();
  return screen && typeid(*screen) == typeid(T) && screen->object().activeInHierarchy();
}

// Member order matters here. The simulated device and the log capture are in place before the
// session starts and, as members are destroyed in reverse, are still there while the session shuts
// down. The runtime reference must come after the session it is taken from.
struct Menu {
  platform::ar::ScopedSimulatedDevice device;
  engine::LogCapture log;
  content::GameSession game{{}};
  engine::Runtime& rt = game.runtime();

  // The short run gives the session its first frames, so that the ScreenManager can be used as
  // soon as the constructor returns.
  explicit Menu(DeviceAvailability availability = DeviceAvailability::Unsupported) : device(Phone(availability)) {
    rt.RunFor(0.1, kFrame);
  }

  // Requests the screen and steps frames for up to a second until it is up. A failed ASSERT leaves
  // this function only, so the calling test carries on after a screen that did not appear. Without
  // an argument the screen is requested with null data, which one test relies on.
  template <typename T>
  void Show(std::shared_ptr<SharedData> data = nullptr) {
    ScreenManager::Instance()->ShowScreen<T>(std::move(data));
    ASSERT_TRUE(rt.RunUntil([] { return Showing<T>(); }, 1, kFrame));
  }
  // Writes the entry under the animal's name that marks it as taken. An inventory already on
  // screen does not notice; it has to be shown again.
  void Collect(Animal animal) {
    rt.prefs().SetString(ToString(animal), "");
    rt.prefs().Save();
  }
  // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
  // function that returns a reference. The tile is found by its object name, for example
  // TileDolphin.
  AnimalItem& Tile(Animal animal) {
    SceneObject* tile = rt.Find("Tile" + ToString(animal));
    EXPECT_NE(tile, nullptr) << ToString(animal);
    return *tile->GetComponent<AnimalItem>();
  }
  // Goes through the input at the middle of the button instead of calling the button, so a closed
  // tile has the chance to ignore the tap. The two steps let the tap be handled before the caller
  // looks at the result.
  void Tap(const engine::ui::Button& button) {
    engine::Input::Of(rt).Tap(button.GetComponent<engine::ui::RectTransform>()->WorldCenter());
    rt.Step(kFrame);
    rt.Step(kFrame);
  }
  // Call it only while the animal screen is the active one, as the result of the cast is used
  // without a check.
  AnimalScreenController& AnimalScreen() {
    return *dynamic_cast<AnimalScreenController*>(ScreenManager::Instance()->ActiveScreen());
  }
};

// What the renderer draws under root: active, enabled, not fully
// transparent graphics on the screen (texts only when they have text).
std::vector<engine::ui::Graphic*> DrawnUnder(engine::Runtime& rt, const SceneObject& root) {
  const engine::Vec2 screen = engine::Input::Of(rt).screenSize();
  std::vector<engine::ui::Graphic*> out;
  for (engine::ui::Graphic* g : engine::ui::GraphicsInDrawOrder(rt)) {
    bool under = false;
    // Climbs from the graphic's own object towards the top and stops at the first match. Because
    // it begins with the object itself, a graphic placed directly on root counts as under it.
    for (const SceneObject* o = &g->object(); o && !under; o = o->parent()) under = o == &root;
    if (!under || g->color.a <= 0) continue;
    if (auto* t = dynamic_cast<engine::ui::Text*>(g); t && t->text.empty()) continue;
    const engine::Rect r = g->rectTransform()->WorldRect();
    // Drops only what lies wholly outside the screen. A graphic that is partly visible stays,
    // while one that merely touches an edge is dropped: on a screen 1000 wide, x = 1000 is out and
    // x = 999 is in. Being covered by another graphic is not considered.
    if (r.x >= screen.x || r.y >= screen.y || r.x + r.width <= 0 || r.y + r.height <= 0) continue;
    out.push_back(g);
  }
  return out;
}
// Keeps the draw order, so comparing the result with a list also checks the order of the texts.
std::vector<std::string> DrawnTexts(engine::Runtime& rt, const SceneObject& root) {
  std::vector<std::string> out;
  for (auto* g : DrawnUnder(rt, root))
    if (auto* t = dynamic_cast<engine::ui::Text*>(g)) out.push_back(t->text);
  return out;
}
// Searches under the graphic's own object, which is enough because the search includes that
// object. The pointer comparison keeps children, or a second graphic there, from being taken for
// this one.
bool Drawn(engine::Runtime& rt, const engine::ui::Graphic& g) {
  for (auto* d : DrawnUnder(rt, g.object()))
    if (d == &g) return true;
  return false;
}

// The text as the renderer lays it out in its own box: every line within
// the box's width, all lines within its height, and breaks only between
// words. Reports what does not fit.
void ExpectFitsItsBox(const engine::ui::Text& text) {
  const engine::Rect box = text.rectTransform()->WorldRect();
  engine::TextStyle style;
  // The box is measured in world units, so the font size has to be scaled to match: size 40 on an
  // object scaled to 0.5 is laid out at 20. The absolute value keeps the size positive on a
  // mirrored object.
  style.size = static_cast<float>(text.fontSize) * std::fabs(text.object().lossyScale().y);
  style.bold = text.bold;
  style.wrap = text.wrap;
  style.lineSpacing = text.lineSpacing;
  // The box width is the limit for wrapping as well as the bound checked below. A single word
  // wider than the box therefore still shows up, either as too wide a line or as a break inside
  // the word.
  const engine::TextLayout layout = engine::TextRenderer::Shared().Layout(text.text, style, box.width);
  EXPECT_LE(layout.width, box.width) << text.text;
  EXPECT_LE(layout.height, box.height) << layout.lines.size() << " lines of " << text.text;
  // The last line ends with the text and has no break to check. Writing i + 1 < size, not i < size
  // - 1, also keeps an empty layout from wrapping the unsigned size around. In "Blue whale" a good
  // break has its end at 4, the space; an end at 7 would be a letter and fail.
  for (std::size_t i = 0; i + 1 < layout.lines.size(); ++i)
    EXPECT_EQ(text.text[layout.lines[i].end], ' ') << "line " << i << " ends inside a word: " << text.text;
}

// A tile as the player sees it: can it be pressed, which texts are drawn on
// it, is its mask drawn.
struct TileLooks {
  bool pressable;
  std::vector<std::string> texts;
  bool masked;
  // Compares all three members, so a single EXPECT_EQ covers the whole look of a tile.
  friend bool operator==(const TileLooks&, const TileLooks&) = default;
};
// Lets gtest print both looks in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& os, const TileLooks& t) {
  os << "{pressable " << t.pressable << ", texts [";
  for (const auto& s : t.texts) os << '"' << s << "\" ";
  return os << "], masked " << t.masked << "}";
}
// Pressable is read from the button's flag, whereas texts and mask are judged by what is really
// drawn.
TileLooks Looks(engine::Runtime& rt, const AnimalItem& tile) {
  return {tile.animalButton->interactable, DrawnTexts(rt, tile.object()), Drawn(rt, *tile.notCollectedMask)};
}

/* ---- the inventory ---- */

TEST(Inventory, HasATileForEachCollectableAnimal) {
  Menu m;
  m.Show<InventoryScreenController>();
  auto tiles = m.rt.FindObjectsOfType<AnimalItem>();
  // A written number, not the size of the collectable list, so adding or removing an animal has to
  // be confirmed here too.
  EXPECT_EQ(tiles.size(), 26u);
  EXPECT_EQ(m.rt.Find("TileBlueWhaleWithMom"), nullptr) << "the end animal is not collected into the inventory";
}

TEST(Inventory, ATileOpensUpOnceItsAnimalIsTaken) {
  const TileLooks notTaken{false, {"?"}, true};
  for (Animal animal : {Animal::BlueWhale, Animal::Dolphin, Animal::Seahorse}) {
    SCOPED_TRACE(ToString(animal));
    // Each animal gets a session of its own, so the one collected in the previous pass does not
    // open a tile in this one.
    Menu m;
    m.Show<InventoryScreenController>();
    EXPECT_EQ(Looks(m.rt, m.Tile(animal)), notTaken);

    // Read when the inventory is shown, not while it stays up.
    m.Collect(animal);
    m.rt.RunFor(0.1, kFrame);
    EXPECT_EQ(Looks(m.rt, m.Tile(animal)), notTaken);

    // Going to another screen and back is what makes the inventory read the preferences again.
    m.Show<MainScreenController>();
    m.Show<InventoryScreenController>();
    // The name is taken from the tile itself, so the test does not depend on the language. The
    // next comparison then demands that this name is the only text drawn.
    const std::string name = m.Tile(animal).animalName->text;
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(Looks(m.rt, m.Tile(animal)), (TileLooks{true, {name}, false})) << "the name, and no mask or ? over it";
    EXPECT_TRUE(Drawn(m.rt, *m.Tile(animal).object().FindChild("Picture")->GetComponent<engine::ui::Image>()));
    // The neighbour must not be the animal under test: Dolphin is checked for the whale and the
    // seahorse, Seal for the dolphin.
    EXPECT_EQ(Looks(m.rt, m.Tile(animal == Animal::Dolphin ? Animal::Seal : Animal::Dolphin)), notTaken)
        << "the other tiles stay closed";
  }
}

// Every name stays whole inside its tile in both languages: no line cut off
// at the tile's edge, no word broken in two.
TEST(Inventory, EveryNameFitsItsTileInBothLanguages) {
  Menu m;
  for (Animal animal : AnimalUtil::CollectableAnimals()) m.Collect(animal);
  m.Show<InventoryScreenController>();
  for (const char* language : {"Polish", "English"}) {
    // The language changes while the inventory is up, so the open tiles have to take the new names
    // without being shown again.
    ASSERT_TRUE(m.game.localization().SetLanguage(language));
    for (Animal animal : AnimalUtil::CollectableAnimals()) {
      const engine::ui::Text& name = *m.Tile(animal).animalName;
      SCOPED_TRACE(std::string(language) + ": " + name.text);
      ASSERT_FALSE(name.text.empty());
      ASSERT_TRUE(Drawn(m.rt, name));
      const engine::Rect box = name.rectTransform()->WorldRect();
      const engine::Rect tile = m.Tile(animal).GetComponent<engine::ui::RectTransform>()->WorldRect();
      // Checked in two steps: the name's box lies inside the tile, and the text lies inside its
      // box. Only both together keep the text inside the tile.
      EXPECT_TRUE(box.x >= tile.x && box.y >= tile.y && box.x + box.width <= tile.x + tile.width &&
                  box.y + box.height <= tile.y + tile.height)
          << "the name's box lies inside the tile";
      ExpectFitsItsBox(name);
    }
  }
}

TEST(Inventory, TappingATakenTileOpensItsAnimalScreen) {
  Menu m;
  m.Collect(Animal::Dolphin);
  m.Show<InventoryScreenController>();

  m.Tap(*m.Tile(Animal::Seal).animalButton);  // not taken: nothing
  // Time for a wrongly accepted tap to bring up another screen before the test concludes that
  // nothing happened.
  m.rt.RunFor(0.2, kFrame);
  EXPECT_TRUE(Showing<InventoryScreenController>());

  m.Tap(*m.Tile(Animal::Dolphin).animalButton);
  ASSERT_TRUE(m.rt.RunUntil([] { return Showing<AnimalScreenController>(); }, 0.5, kFrame));
  auto* sm = ScreenManager::Instance();
  ASSERT_NE(sm->GetSharedData(), nullptr);
  // None is the fallback for a missing entry, so a tile that passed no animal fails here as well.
  EXPECT_EQ(sm->GetSharedData()->GetObject<Animal>(SharedDataKeys::AnimalEnum, Animal::None), Animal::Dolphin);
  EXPECT_EQ(sm->activeSceneName(), SceneNames::MenuScene);
  // Together with the list check below, this makes sure the inventory remains behind the animal
  // screen as the latest entry to go back to.
  EXPECT_TRUE(sm->activeScreenData()->KeepOnStack);
  EXPECT_FALSE(sm->activeScreenData()->ClearStack);
  EXPECT_EQ(m.AnimalScreen().animal(), Animal::Dolphin);
  ASSERT_FALSE(sm->screenDataList().empty());
  EXPECT_EQ(sm->screenDataList().back()->ScreenType, typeid(InventoryScreenController));
}

/* ---- the animal screen ---- */

TEST(AnimalScreen, ShowsTheAnimalsTermsAndPicture) {
  Menu m;
  auto bag = std::make_shared<SharedData>();
  bag->Put(SharedDataKeys::AnimalEnum, Animal::BlueWhale);
  m.Show<AnimalScreenController>(bag);
  auto& screen = m.AnimalScreen();
  EXPECT_EQ(screen.animalNameLocalize->term, "BLUE_WHALE");
  EXPECT_EQ(screen.animalInfoLocalize->term, "BLUE_WHALE_INFO");
  auto picture = engine::Resources::LoadTexture("Ryby/BlueWhale");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(screen.animalImage->sprite, picture);
  // The terms above are only keys. This looks for the translated title among the visible texts,
  // and one match is enough.
  bool titled = false;
  for (const auto& t : engine::ui::VisibleTexts(m.rt)) titled |= t.text == "Blue whale";
  EXPECT_TRUE(titled);
  EXPECT_TRUE(Drawn(m.rt, *screen.animalImage));

  // Shown again without data, it keeps what it showed.
  m.Show<MainScreenController>();
  // No data is passed this time. The checks that follow still use the reference taken earlier, as
  // the screen object is reused and not rebuilt.
  m.Show<AnimalScreenController>();
  EXPECT_EQ(m.AnimalScreen().animal(), Animal::BlueWhale);
  EXPECT_EQ(screen.animalNameLocalize->term, "BLUE_WHALE");
  EXPECT_EQ(screen.animalImage->sprite, picture);
}

// The end animal has no name or information of its own: after another
// animal, the screen must not keep that animal's words.
TEST(AnimalScreen, TheEndAnimalShowsItsPictureAndNoWordsLeftFromTheAnimalBefore) {
  for (const char* language : {"English", "Polish"}) {
    SCOPED_TRACE(language);
    Menu m;
    ASSERT_TRUE(m.game.localization().SetLanguage(language));
    // Passes through the main screen first, so the animal screen is really shown anew each time
    // and takes up the new bag.
    auto show = [&](Animal animal) {
      m.Show<MainScreenController>();
      auto bag = std::make_shared<SharedData>();
      bag->Put(SharedDataKeys::AnimalEnum, animal);
      m.Show<AnimalScreenController>(bag);
    };
    const auto& localization = m.game.localization();
    // Looked up in the language just set, so the same checks serve both languages.
    const std::string whaleName = localization.GetText("BLUE_WHALE");
    const std::string whaleInfo = localization.GetText("BLUE_WHALE_INFO");

    show(Animal::BlueWhale);
    auto& screen = m.AnimalScreen();
    auto texts = DrawnTexts(m.rt, screen.object());
    ASSERT_NE(std::find(texts.begin(), texts.end(), whaleName), texts.end());
    ASSERT_NE(std::find(texts.begin(), texts.end(), whaleInfo), texts.end());
    ASSERT_NE(screen.infoCard, nullptr);
    EXPECT_FALSE(DrawnUnder(m.rt, *screen.infoCard).empty()) << "the card frames the info";

    show(Animal::BlueWhaleWithMom);
    // The reference taken for the first animal is used for everything below, which holds only if
    // this is the same object.
    ASSERT_EQ(&m.AnimalScreen(), &screen) << "the same screen, reused";
    EXPECT_EQ(screen.animal(), Animal::BlueWhaleWithMom);
    EXPECT_EQ(screen.animalNameLocalize->term, "");
    EXPECT_EQ(screen.animalInfoLocalize->term, "");
    texts = DrawnTexts(m.rt, screen.object());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), whaleName), texts.end()) << "the whale's name is gone";
    EXPECT_EQ(std::find(texts.begin(), texts.end(), whaleInfo), texts.end()) << "the whale's info is gone";
    // Stricter than looking for the whale's words: these two texts must not draw anything at all,
    // not even a leftover of another kind.
    EXPECT_FALSE(Drawn(m.rt, *screen.animalNameLocalize->GetComponent<engine::ui::Text>()));
    EXPECT_FALSE(Drawn(m.rt, *screen.animalInfoLocalize->GetComponent<engine::ui::Text>()));
    auto picture = engine::Resources::LoadTexture("Ryby/BlueWhaleWithMom");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(screen.animalImage->sprite, picture);
    EXPECT_TRUE(Drawn(m.rt, *screen.animalImage));
    EXPECT_TRUE(DrawnUnder(m.rt, *screen.infoCard).empty()) << "no empty card";

    // A card hidden for the end animal must not stay hidden, so the whale is shown once more on
    // the same screen.
    show(Animal::BlueWhale);
    EXPECT_FALSE(DrawnUnder(m.rt, *screen.infoCard).empty()) << "the card is back with the next animal's info";
    texts = DrawnTexts(m.rt, screen.object());
    EXPECT_NE(std::find(texts.begin(), texts.end(), whaleInfo), texts.end());
  }
}

// Every animal's name and information text is drawn whole on its screen, in
// both languages.
TEST(AnimalScreen, EveryNameAndInfoTextFitsInBothLanguages) {
  Menu m;
  for (const char* language : {"Polish", "English"}) {
    ASSERT_TRUE(m.game.localization().SetLanguage(language));
    for (Animal animal : AnimalUtil::CollectableAnimals()) {
      SCOPED_TRACE(std::string(language) + ": " + ToString(animal));
      m.Show<MainScreenController>();
      auto bag = std::make_shared<SharedData>();
      bag->Put(SharedDataKeys::AnimalEnum, animal);
      m.Show<AnimalScreenController>(bag);
      auto& screen = m.AnimalScreen();
      for (auto* localizer : {screen.animalNameLocalize.get(), screen.animalInfoLocalize.get()}) {
        const auto& text = *localizer->GetComponent<engine::ui::Text>();
        // Makes sure the text measured next is this animal's in this language, and not one left
        // from the pass before.
        ASSERT_EQ(text.text, m.game.localization().GetText(localizer->term));
        ASSERT_TRUE(Drawn(m.rt, text));
        ExpectFitsItsBox(text);
      }
      const engine::Rect info = screen.animalInfoLocalize->GetComponent<engine::ui::RectTransform>()->WorldRect();
      const engine::Rect button = screen.seeInArButton->GetComponent<engine::ui::RectTransform>()->WorldRect();
      // Touching is allowed: with a button at y = 100 and 80 high, the text may begin at 180.
      EXPECT_GE(info.y, button.y + button.height) << "the see-again button covers none of the text";
    }
  }
}

/* ---- meeting the animal again ---- */

TEST(AnimalScreen, SeeAgainOpensTheEncounterOfThePhonesKindWithoutALocation) {
  struct Case {
    const char* what;
    DeviceAvailability phone;
    bool ar;
  };
  for (const Case& c : {Case{"no AR: the 2D encounter", DeviceAvailability::Unsupported, false},
                        Case{"AR: the AR encounter", DeviceAvailability::Supported, true}}) {
    SCOPED_TRACE(c.what);
    Menu m(c.phone);
    m.Collect(Animal::Dolphin);
    auto bag = std::make_shared<SharedData>();
    bag->Put(SharedDataKeys::AnimalEnum, Animal::Dolphin);
    m.Show<AnimalScreenController>(bag);
    m.Tap(*m.AnimalScreen().seeInArButton);
    // Waits for the one screen this phone should lead to. If the other kind opens, the wait runs
    // out and the test stops before reading its data.
    const bool shown = m.rt.RunUntil(
        [&] { return c.ar ? Showing<SeeInArScreen>() : Showing<SeeIn2dScreen>(); }, 1, kFrame);
    ASSERT_TRUE(shown);

    auto* sm = ScreenManager::Instance();
    EXPECT_EQ(sm->activeSceneName(), SceneNames::ArScene);
    EXPECT_TRUE(sm->activeScreenData()->KeepOnStack);
    EXPECT_FALSE(sm->activeScreenData()->ClearStack);
    auto data = sm->GetSharedData();
    ASSERT_NE(data, nullptr);
    // The animal travels on under another key than the one the animal screen was given. The count
    // of one below makes sure nothing else goes along.
    EXPECT_EQ(data->GetObject<Animal>(SharedDataKeys::ScannedAnimal, Animal::None), Animal::Dolphin);
    EXPECT_FALSE(data->ContainsKey(SharedDataKeys::QrScannedLocation));
    EXPECT_EQ(data->Count(), 1u);
    ASSERT_FALSE(sm->screenDataList().empty());
    EXPECT_EQ(sm->screenDataList().back()->ScreenType, typeid(AnimalScreenController)) << "Back returns to it";

    if (!c.ar) {
      auto* screen = dynamic_cast<SeeIn2dScreen*>(sm->ActiveScreen());
      EXPECT_EQ(screen->scannedLocation(), QrCodeLocation::None);
      // The capture has been running since before the session started, so the message is found
      // whenever the encounter wrote it.
      EXPECT_TRUE(m.log.Contains("_scannedLocation cannot be None."));
      ASSERT_NE(screen->placedItem(), nullptr);
      EXPECT_TRUE(content::Model(screen->placedItem())->GetComponent<TakeButtonActivation>()->isIdle)
          << "a collected animal comes back idle";
      EXPECT_EQ(m.rt.prefs().GetString("Dolphin", "<none>"), "") << "viewing again stores nothing";
    }
  }
}

}  // namespace
