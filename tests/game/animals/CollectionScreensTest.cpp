// The collection on the real menu scene: the inventory's tiles before and
// after their animal is taken, a tile opening the animal screen, what that
// screen shows, and its button to meet the animal again.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "content/Game.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFinds.h"
#include "game/animals/AnimalItem.h"
#include "game/animals/AnimalScreenController.h"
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

constexpr double kFrame = 1.0 / 64;

platform::ar::SimulatedDevice Phone(DeviceAvailability availability) {
  platform::ar::SimulatedDevice d;
  d.availability = availability;
  d.checkFrames = 2;
  return d;
}

template <typename T>
bool Showing() {
  auto* screen = ScreenManager::Instance()->ActiveScreen();
  return screen && typeid(*screen) == typeid(T) && screen->object().activeInHierarchy();
}

struct Menu {
  platform::ar::ScopedSimulatedDevice device;
  engine::LogCapture log;
  content::GameSession game{{}};
  engine::Runtime& rt = game.runtime();

  explicit Menu(DeviceAvailability availability = DeviceAvailability::Unsupported) : device(Phone(availability)) {
    rt.RunFor(0.1, kFrame);
  }

  template <typename T>
  void Show(std::shared_ptr<SharedData> data = nullptr) {
    ScreenManager::Instance()->ShowScreen<T>(std::move(data));
    ASSERT_TRUE(rt.RunUntil([] { return Showing<T>(); }, 1, kFrame));
  }
  void Collect(Animal animal) {
    rt.prefs().SetString(ToString(animal), "");
    rt.prefs().Save();
  }
  AnimalItem& Tile(Animal animal) {
    SceneObject* tile = rt.Find("Tile" + ToString(animal));
    EXPECT_NE(tile, nullptr) << ToString(animal);
    return *tile->GetComponent<AnimalItem>();
  }
  void Tap(const engine::ui::Button& button) {
    engine::Input::Of(rt).Tap(button.GetComponent<engine::ui::RectTransform>()->WorldCenter());
    rt.Step(kFrame);
    rt.Step(kFrame);
  }
  AnimalScreenController& AnimalScreen() {
    return *dynamic_cast<AnimalScreenController*>(ScreenManager::Instance()->ActiveScreen());
  }
};

struct TileLooks {
  bool pressable, named, masked;
  friend bool operator==(const TileLooks&, const TileLooks&) = default;
};
std::ostream& operator<<(std::ostream& os, const TileLooks& t) {
  return os << "{pressable " << t.pressable << ", named " << t.named << ", masked " << t.masked << "}";
}
TileLooks Looks(const AnimalItem& tile) {
  return {tile.animalButton->interactable, tile.animalName->enabled(), tile.notCollectedMask->enabled()};
}

/* ---- the inventory ---- */

TEST(Inventory, HasATileForEachCollectableAnimal) {
  Menu m;
  m.Show<InventoryScreenController>();
  auto tiles = m.rt.FindObjectsOfType<AnimalItem>();
  EXPECT_EQ(tiles.size(), 26u);
  EXPECT_EQ(m.rt.Find("TileBlueWhaleWithMom"), nullptr) << "the end animal is not collected into the inventory";
}

TEST(Inventory, ATileOpensUpOnceItsAnimalIsTaken) {
  const TileLooks notTaken{false, false, true};
  const TileLooks taken{true, true, false};
  for (Animal animal : {Animal::BlueWhale, Animal::Dolphin, Animal::Seahorse}) {
    SCOPED_TRACE(ToString(animal));
    Menu m;
    m.Show<InventoryScreenController>();
    EXPECT_EQ(Looks(m.Tile(animal)), notTaken);

    // Read when the inventory is shown, not while it stays up.
    m.Collect(animal);
    m.rt.RunFor(0.1, kFrame);
    EXPECT_EQ(Looks(m.Tile(animal)), notTaken);

    m.Show<MainScreenController>();
    m.Show<InventoryScreenController>();
    EXPECT_EQ(Looks(m.Tile(animal)), taken);
    EXPECT_EQ(Looks(m.Tile(animal == Animal::Dolphin ? Animal::Seal : Animal::Dolphin)), notTaken)
        << "the other tiles stay closed";
  }
}

TEST(Inventory, TappingATakenTileOpensItsAnimalScreen) {
  Menu m;
  m.Collect(Animal::Dolphin);
  m.Show<InventoryScreenController>();

  m.Tap(*m.Tile(Animal::Seal).animalButton);  // not taken: nothing
  m.rt.RunFor(0.2, kFrame);
  EXPECT_TRUE(Showing<InventoryScreenController>());

  m.Tap(*m.Tile(Animal::Dolphin).animalButton);
  ASSERT_TRUE(m.rt.RunUntil([] { return Showing<AnimalScreenController>(); }, 0.5, kFrame));
  auto* sm = ScreenManager::Instance();
  ASSERT_NE(sm->GetSharedData(), nullptr);
  EXPECT_EQ(sm->GetSharedData()->GetObject<Animal>(SharedDataKeys::AnimalEnum, Animal::None), Animal::Dolphin);
  EXPECT_EQ(sm->activeSceneName(), SceneNames::MenuScene);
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
  bool titled = false;
  for (const auto& t : engine::ui::VisibleTexts(m.rt)) titled |= t.text == "Blue whale";
  EXPECT_TRUE(titled);

  // Shown again without data, it keeps what it showed.
  m.Show<MainScreenController>();
  m.Show<AnimalScreenController>();
  EXPECT_EQ(m.AnimalScreen().animal(), Animal::BlueWhale);
  EXPECT_EQ(screen.animalNameLocalize->term, "BLUE_WHALE");
  EXPECT_EQ(screen.animalImage->sprite, picture);
}

TEST(AnimalScreen, TheEndAnimalHasNoTermsOfItsOwn) {
  Menu m;
  auto bag = std::make_shared<SharedData>();
  bag->Put(SharedDataKeys::AnimalEnum, Animal::BlueWhaleWithMom);
  m.Show<AnimalScreenController>(bag);
  auto& screen = m.AnimalScreen();
  EXPECT_EQ(screen.animal(), Animal::BlueWhaleWithMom);
  EXPECT_EQ(screen.animalNameLocalize->term, "");
  EXPECT_EQ(screen.animalInfoLocalize->term, "");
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
    const bool shown = m.rt.RunUntil(
        [&] { return c.ar ? Showing<SeeInArScreen>() : Showing<SeeIn2dScreen>(); }, 1, kFrame);
    ASSERT_TRUE(shown);

    auto* sm = ScreenManager::Instance();
    EXPECT_EQ(sm->activeSceneName(), SceneNames::ArScene);
    EXPECT_TRUE(sm->activeScreenData()->KeepOnStack);
    EXPECT_FALSE(sm->activeScreenData()->ClearStack);
    auto data = sm->GetSharedData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetObject<Animal>(SharedDataKeys::ScannedAnimal, Animal::None), Animal::Dolphin);
    EXPECT_FALSE(data->ContainsKey(SharedDataKeys::QrScannedLocation));
    EXPECT_EQ(data->Count(), 1u);
    ASSERT_FALSE(sm->screenDataList().empty());
    EXPECT_EQ(sm->screenDataList().back()->ScreenType, typeid(AnimalScreenController)) << "Back returns to it";

    if (!c.ar) {
      auto* screen = dynamic_cast<SeeIn2dScreen*>(sm->ActiveScreen());
      EXPECT_EQ(screen->scannedLocation(), QrCodeLocation::None);
      EXPECT_TRUE(m.log.Contains("_scannedLocation cannot be None."));
      ASSERT_NE(screen->placedItem(), nullptr);
      EXPECT_TRUE(screen->placedItem()->GetComponent<TakeButtonActivation>()->isIdle)
          << "a collected animal comes back idle";
      EXPECT_EQ(m.rt.prefs().GetString("Dolphin", "<none>"), "") << "viewing again stores nothing";
    }
  }
}

}  // namespace
