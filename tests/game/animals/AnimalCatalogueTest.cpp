/*
 * Holds the animal and cheer tables to an expected copy written out here, so that a changed
 * number, term, clip name or order fails a test. The catalogue rows are checked both through the
 * lookup functions and against the tables behind them, and the key lists gathered on the way then
 * show that no table has extra entries. Values outside the enums are looked up as well, and must
 * give no term. The last tests follow a clip name to its resource path, first with a given
 * language and then with the current one, which is process-wide state that the test puts back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "game/animals/Animal.h"
#include "game/animals/AnimalExtension.h"
#include "game/animals/AnimalTerm.h"
#include "game/animals/AnimalUtil.h"
#include "game/animals/AudioClipNames.h"
#include "game/animals/Cheers.h"
#include "game/animals/CheersExtension.h"
#include "game/animals/CheersTerm.h"
#include "game/animals/ResourcesDirectories.h"
#include "platform/l10n/Localization.h"

namespace kelvorn {
namespace {

using Opt = std::optional<std::string>;

// The catalogue as it is published: one row per Animal value.
struct Row {
  // Written out apart from the enumerator, so that inserting or reordering enumerators shows up as
  // a mismatch.
  int value;
  Animal animal;
  const char* id;
  // An empty optional means the table must have no entry for this animal, which is not the same as
  // an entry with empty text.
  Opt name, info, collect, clip;
  // Whether the animal appears, exactly once, in AnimalsToRescue and in CollectableAnimals.
  bool rescue, collectable;
};

// Built on the first call and shared afterwards. The rows must stay in value order, because the
// key lists drawn from them are compared with the tables in order. Three rows break the pattern:
// None has no texts at all, BlueWhale's clip is the welcome line, and BlueWhaleWithMom has a
// collect line and a clip but no name or information.
const std::vector<Row>& Catalogue() {
  static const std::vector<Row> rows = {
      {0, Animal::None, "None", {}, {}, {}, {}, false, false},
      {1, Animal::BlueWhale, "BlueWhale", "BLUE_WHALE", "BLUE_WHALE_INFO", "COLLECT_BLUE_WHALE", "WelcomeToKelvorn_{0}", false, true},
      {2, Animal::Seagull, "Seagull", "SEAGULL", "SEAGULL_INFO", "COLLECT_SEAGULL", "Seagull_{0}", false, true},
      {3, Animal::Seal, "Seal", "SEAL", "SEAL_INFO", "COLLECT_SEAL", "Seal_{0}", true, true},
      {4, Animal::SeaUrchin, "SeaUrchin", "SEA_URCHIN", "SEA_URCHIN_INFO", "COLLECT_SEA_URCHIN", "SeaUrchin_{0}", false, true},
      {5, Animal::Penguin, "Penguin", "PENGUIN", "PENGUIN_INFO", "COLLECT_PENGUIN", "Penguin_{0}", true, true},
      {6, Animal::EmperorAngelfish, "EmperorAngelfish", "EMPEROR_ANGELFISH", "EMPEROR_ANGELFISH_INFO", "COLLECT_EMPEROR_ANGELFISH", "EmperorAngelfish_{0}", false, true},
      {7, Animal::KillerWhale, "KillerWhale", "KILLER_WHALE", "KILLER_WHALE_INFO", "COLLECT_KILLER_WHALE", "KillerWhale_{0}", true, true},
      {8, Animal::GreatWhiteShark, "GreatWhiteShark", "GREAT_WHITE_SHARK", "GREAT_WHITE_SHARK_INFO", "COLLECT_GREAT_WHITE_SHARK", "GreatWhiteShark_{0}", true, true},
      {9, Animal::ButterflyFish, "ButterflyFish", "BUTTERFLY_FISH", "BUTTERFLY_FISH_INFO", "COLLECT_BUTTERFLY_FISH", "ButterflyFish_{0}", true, true},
      {10, Animal::Octopus, "Octopus", "OCTOPUS", "OCTOPUS_INFO", "COLLECT_OCTOPUS", "Octopus_{0}", true, true},
      {11, Animal::Marlin, "Marlin", "MARLIN", "MARLIN_INFO", "COLLECT_MARLIN", "Marlin_{0}", true, true},
      {12, Animal::Walrus, "Walrus", "WALRUS", "WALRUS_INFO", "COLLECT_WALRUS", "Walrus_{0}", false, true},
      {13, Animal::YellowBoxfish, "YellowBoxfish", "YELLOW_BOXFISH", "YELLOW_BOXFISH_INFO", "COLLECT_YELLOW_BOXFISH", "YellowBoxfish_{0}", true, true},
      {14, Animal::Jellyfish, "Jellyfish", "JELLYFISH", "JELLYFISH_INFO", "COLLECT_JELLYFISH", "Jellyfish_{0}", false, true},
      {15, Animal::Manta, "Manta", "MANTA", "MANTA_INFO", "COLLECT_MANTA", "Manta_{0}", true, true},
      {16, Animal::Barracuda, "Barracuda", "BARRACUDA", "BARRACUDA_INFO", "COLLECT_BARRACUDA", "Barracuda_{0}", false, true},
      {17, Animal::Crab, "Crab", "CRAB", "CRAB_INFO", "COLLECT_CRAB", "Crab_{0}", true, true},
      {18, Animal::MoorishIdol, "MoorishIdol", "MOORISH_IDOL", "MOORISH_IDOL_INFO", "COLLECT_MOORISH_IDOL", "MoorishIdol_{0}", false, true},
      {19, Animal::Dolphin, "Dolphin", "DOLPHIN", "DOLPHIN_INFO", "COLLECT_DOLPHIN", "Dolphin_{0}", true, true},
      {20, Animal::Pterois, "Pterois", "PTEROIS", "PTEROIS_INFO", "COLLECT_PTEROIS", "Pterois_{0}", true, true},
      {21, Animal::NurseShark, "NurseShark", "NURSE_SHARK", "NURSE_SHARK_INFO", "COLLECT_NURSE_SHARK", "NurseShark_{0}", false, true},
      {22, Animal::GreenSeaTurtle, "GreenSeaTurtle", "GREEN_SEA_TURTLE", "GREEN_SEA_TURTLE_INFO", "COLLECT_GREEN_SEA_TURTLE", "GreenSeaTurtle_{0}", true, true},
      {23, Animal::Clownfish, "Clownfish", "CLOWNFISH", "CLOWNFISH_INFO", "COLLECT_CLOWNFISH", "Clownfish_{0}", false, true},
      {24, Animal::Anoplogaster, "Anoplogaster", "ANOPLOGASTER", "ANOPLOGASTER_INFO", "COLLECT_ANOPLOGASTER", "Anoplogaster_{0}", true, true},
      {25, Animal::YellowfinTuna, "YellowfinTuna", "YELLOWFIN_TUNA", "YELLOWFIN_TUNA_INFO", "COLLECT_YELLOWFIN_TUNA", "YellowfinTuna_{0}", false, true},
      {26, Animal::Seahorse, "Seahorse", "SEAHORSE", "SEAHORSE_INFO", "COLLECT_SEAHORSE", "Seahorse_{0}", true, true},
      {27, Animal::BlueWhaleWithMom, "BlueWhaleWithMom", {}, {}, "COLLECT_BLUE_WHALE_WITH_MOM", "YouHelpedAllAnimals_{0}", false, false},
  };
  return rows;
}

// Turns a table lookup into the same optional text a Row holds, so a missing entry can be compared
// like any other value. Find gives null for an absent key, so nothing is inserted and nothing
// throws.
template <typename Table>
Opt Entry(const Table& table, Animal animal) {
  if (const auto* v = table.Find(animal)) return std::string(*v);
  return std::nullopt;
}

// The table's keys in its own iteration order, so comparing the result checks both the order and
// that there are no extra entries.
template <typename Table>
std::vector<Animal> Keys(const Table& table) {
  std::vector<Animal> keys;
  for (const auto& [k, v] : table) keys.push_back(k);
  return keys;
}

TEST(AnimalCatalogue, EveryRowMatchesTheCatalogue) {
  // The animals expected in each kind of table, filled from the rows as the loop runs and compared
  // once it is done.
  std::vector<Animal> named, collected, clipped;
  for (const Row& r : Catalogue()) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(static_cast<std::int32_t>(r.animal), r.value);
    EXPECT_EQ(ToString(r.animal), r.id);

    // The lookup functions and the tables are checked separately against the same row, so a
    // function that stopped agreeing with its table would be noticed.
    EXPECT_EQ(AnimalExtension::GetNameLocalizedTerm(r.animal), r.name);
    EXPECT_EQ(AnimalExtension::GetInfoLocalizedTerm(r.animal), r.info);
    EXPECT_EQ(AnimalExtension::GetCollectLocalizedTerm(r.animal), r.collect);
    EXPECT_EQ(Entry(AnimalTerm::AnimalToNameMapper(), r.animal), r.name);
    EXPECT_EQ(Entry(AnimalTerm::AnimalToInfoMapper(), r.animal), r.info);
    EXPECT_EQ(Entry(AnimalTerm::AnimalToCollectTermMapper(), r.animal), r.collect);
    EXPECT_EQ(Entry(AudioClipNames::AnimalToClipName(), r.animal), r.clip);

    const auto& collectable = AnimalUtil::CollectableAnimals();
    const auto& rescue = AnimalUtil::AnimalsToRescue();
    // Counting, and not just searching, also catches an animal listed twice.
    EXPECT_EQ(std::count(collectable.begin(), collectable.end(), r.animal), r.collectable ? 1 : 0);
    EXPECT_EQ(std::count(rescue.begin(), rescue.end(), r.animal), r.rescue ? 1 : 0);

    if (r.name) named.push_back(r.animal);
    if (r.collect) collected.push_back(r.animal);
    if (r.clip) clipped.push_back(r.animal);
  }
  // Each table holds exactly the catalogue's entries, in value order.
  EXPECT_EQ(Keys(AnimalTerm::AnimalToNameMapper()), named);
  // The name list serves for the information table too, since the catalogue leaves both blank for
  // the same two animals, None and BlueWhaleWithMom.
  EXPECT_EQ(Keys(AnimalTerm::AnimalToInfoMapper()), named);
  EXPECT_EQ(Keys(AnimalTerm::AnimalToCollectTermMapper()), collected);
  EXPECT_EQ(Keys(AudioClipNames::AnimalToClipName()), clipped);
  // Fixed numbers guard against a row vanishing from the catalogue and the tables together. Of the
  // 28 rows, None has no texts, which leaves 27, and BlueWhaleWithMom has no name, which leaves
  // 26.
  EXPECT_EQ(named.size(), 26u);
  EXPECT_EQ(collected.size(), 27u);
  EXPECT_EQ(clipped.size(), 27u);
}

TEST(AnimalCatalogue, ListsHaveTheirSizesAndOrder) {
  std::vector<Animal> blueWhaleToSeahorse;
  // 1 to 26 is BlueWhale to Seahorse, which leaves out None at 0 and BlueWhaleWithMom at 27.
  for (int v = 1; v <= 26; ++v) blueWhaleToSeahorse.push_back(static_cast<Animal>(v));
  EXPECT_EQ(AnimalUtil::CollectableAnimals(), blueWhaleToSeahorse);

  // The row test only counts members, so the order is fixed here. It follows the enum values, from
  // Seal at 3 to Seahorse at 26.
  const std::vector<Animal> rescue = {
      Animal::Seal,    Animal::Penguin,       Animal::KillerWhale,    Animal::GreatWhiteShark,
      Animal::ButterflyFish, Animal::Octopus, Animal::Marlin,         Animal::YellowBoxfish,
      Animal::Manta,   Animal::Crab,          Animal::Dolphin,        Animal::Pterois,
      Animal::GreenSeaTurtle, Animal::Anoplogaster, Animal::Seahorse};
  EXPECT_EQ(AnimalUtil::AnimalsToRescue(), rescue);
  EXPECT_EQ(AnimalUtil::CollectableAnimals().size(), 26u);
  EXPECT_EQ(AnimalUtil::AnimalsToRescue().size(), 15u);
}

TEST(AnimalCatalogue, LookupsGiveNoTermOutsideTheTables) {
  struct Case {
    std::int32_t value;
    bool hasCollect;  // only the end animal has a collect line without a name
  };
  const Case cases[] = {
      {0, false},         // None
      {27, true},         // BlueWhaleWithMom: no name, no information, a collect line
      {28, false},        // one past the end
      {-1, false},        // below None
      {1000, false},      // far outside
      {INT32_MIN, false}, // the most negative value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The cast can make a value that has no enumerator, such as 28 or -1. The lookups must answer
    // such values with an empty optional, just as they do for None.
    auto animal = static_cast<Animal>(c.value);
    EXPECT_EQ(AnimalExtension::GetNameLocalizedTerm(animal), std::nullopt);
    EXPECT_EQ(AnimalExtension::GetInfoLocalizedTerm(animal), std::nullopt);
    EXPECT_EQ(AnimalExtension::GetCollectLocalizedTerm(animal).has_value(), c.hasCollect);
    // For these values a clip exists exactly where a collect line does, so one flag serves both
    // checks.
    EXPECT_EQ(AudioClipNames::AnimalToClipName().Contains(animal), c.hasCollect);
  }
  // A value without an enumerator is printed as its decimal number.
  EXPECT_EQ(ToString(static_cast<Animal>(28)), "28");
  EXPECT_EQ(ToString(static_cast<Animal>(-1)), "-1");
}

// Checks the constants by their text. Some of them, such as ScanTheStartCode and AlreadyCollected,
// belong to no animal or cheer, so the table tests do not reach them.
TEST(AnimalCatalogue, NamedConstantsHoldTheirTexts) {
  struct Case {
    std::string_view constant;
    const char* expected;
  };
  const Case cases[] = {
      {AudioClipNames::Clowanfish, "Clownfish_{0}"},  // spelled so, named right
      {AudioClipNames::Seagull, "Seagull_{0}"},
      {AudioClipNames::Seahorse, "Seahorse_{0}"},
      {AudioClipNames::ScanTheStartCode, "ScanTheStartCode_{0}"},
      {AudioClipNames::AlreadyCollected, "AlreadyCollected_{0}"},
      {AudioClipNames::Done, "Done_{0}"},
      {AudioClipNames::Great, "Great_{0}"},
      {AudioClipNames::WellDone, "WellDone_{0}"},
      {AudioClipNames::Wow, "Wow_{0}"},
      {AudioClipNames::WelcomeToKelvorn, "WelcomeToKelvorn_{0}"},
      {AudioClipNames::YouHelpedAllAnimals, "YouHelpedAllAnimals_{0}"},
      {AnimalTerm::BlueWhaleName, "BLUE_WHALE"},
      {AnimalTerm::GreatWhiteSharkInfo, "GREAT_WHITE_SHARK_INFO"},
      {AnimalTerm::CollectBlueWhaleWithMom, "COLLECT_BLUE_WHALE_WITH_MOM"},
      {ResourcesDirectories::IMAGE, "Ryby"},
      {ResourcesDirectories::IDLE, "IdleAnimals/"},
      {ResourcesDirectories::INTERACTED, "InteractedAnimals"},
      {ResourcesDirectories::AUDIO, "Audio"},
  };
  // Comparing a string_view with a C string compares the characters, not the addresses.
  for (const auto& c : cases) EXPECT_EQ(c.constant, c.expected);
}

// Follows each cheer through its number, its printed name, its term and its clip. The clip has to
// be checked on its own, as it cannot be derived from the cheer's name in every case.
TEST(Cheers, TableMatchesTheCheers) {
  struct Case {
    Cheers cheer;
    int value;
    const char* id;
    const char* term;
    const char* clip;
  };
  const Case cases[] = {
      {Cheers::YouMadeIt, 0, "YouMadeIt", "YOU_MADE_IT", "Done_{0}"},  // no clip named after it
      {Cheers::Great, 1, "Great", "GREAT", "Great_{0}"},
      {Cheers::WellDone, 2, "WellDone", "WELL_DONE", "WellDone_{0}"},
      {Cheers::Wow, 3, "Wow", "WOW", "Wow_{0}"},
  };
  std::vector<Cheers> order;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(static_cast<std::int32_t>(c.cheer), c.value);
    EXPECT_EQ(ToString(c.cheer), c.id);
    EXPECT_EQ(CheersExtension::GetLocalizedTerm(c.cheer), c.term);
    // at() throws when the cheer has no clip, so a missing entry fails the test too.
    EXPECT_EQ(AudioClipNames::CheersToClipNameMapper().at(c.cheer), c.clip);
    order.push_back(c.cheer);
  }
  // The loop shows that the four cheers are present; the sizes show that nothing else is.
  EXPECT_EQ(CheersTerm::CheerToLocalizedTermMapper().size(), 4u);
  EXPECT_EQ(AudioClipNames::CheersToClipNameMapper().size(), 4u);
  // AllCheers must list the cheers in value order, without gaps or repeats.
  EXPECT_EQ(std::vector<Cheers>(AllCheers.begin(), AllCheers.end()), order);

  // 4 is one past Wow and -1 is one below YouMadeIt, so both ends of the range are tried.
  EXPECT_EQ(CheersExtension::GetLocalizedTerm(static_cast<Cheers>(4)), std::nullopt);
  EXPECT_EQ(CheersExtension::GetLocalizedTerm(static_cast<Cheers>(-1)), std::nullopt);
  EXPECT_EQ(ToString(static_cast<Cheers>(4)), "4");
}

TEST(ResourcePaths, FoldersJoinWithExactlyOneSlash) {
  struct Case {
    std::string_view folder, name;
    const char* path;
  };
  const Case cases[] = {
      {ResourcesDirectories::IDLE, "Seal", "IdleAnimals/Seal"},              // folder ends with "/"
      {ResourcesDirectories::INTERACTED, "Seal", "InteractedAnimals/Seal"},  // slash put between
      {ResourcesDirectories::IMAGE, "GreatWhiteShark", "Ryby/GreatWhiteShark"},
      {ResourcesDirectories::AUDIO, "Seal_English", "Audio/Seal_English"},
      {"", "Seal", "Seal"},  // no folder, no leading slash
  };
  // Join adds a slash only if the folder is not empty and does not already end with one. Callers
  // can therefore pass IDLE, which carries its own slash, and the other folders in the same way.
  for (const auto& c : cases) EXPECT_EQ(ResourcesDirectories::Join(c.folder, c.name), c.path);
}

TEST(ResourcePaths, ClipPathsFillInTheLanguage) {
  const auto& clips = AudioClipNames::AnimalToClipName();
  struct Case {
    std::string_view format;
    const char* language;
    const char* path;
  };
  const Case cases[] = {
      {clips.at(Animal::BlueWhale), "Polish", "Audio/WelcomeToKelvorn_Polish"},           // start animal
      {clips.at(Animal::BlueWhaleWithMom), "English", "Audio/YouHelpedAllAnimals_English"},  // end animal
      {AudioClipNames::CheersToClipNameMapper().at(Cheers::YouMadeIt), "Polish", "Audio/Done_Polish"},
      {clips.at(Animal::Clownfish), "English", "Audio/Clownfish_English"},
      {AudioClipNames::ScanTheStartCode, "English", "Audio/ScanTheStartCode_English"},
  };
  // The language replaces {0} and the result goes under the audio folder: "Clownfish_{0}" with
  // "English" becomes "Clownfish_English", then "Audio/Clownfish_English".
  for (const auto& c : cases) EXPECT_EQ(AudioClipNames::ClipPath(c.format, c.language), c.path);

  EXPECT_EQ(AudioClipNames::Format("Seal_{0}", "Polish"), "Seal_Polish");
  // Each placeholder is replaced, not just the first, and a text without one comes back unchanged.
  EXPECT_EQ(AudioClipNames::Format("{0}/{0}", "English"), "English/English");
  EXPECT_EQ(AudioClipNames::Format("NoPlaceholder", "English"), "NoPlaceholder");
}

TEST(ResourcePaths, ClipPathFollowsTheCurrentLanguage) {
  // No terms are needed, since clip paths use only the language.
  platform::l10n::Localization localization{platform::l10n::TermTable{}};
  // From here the global pointer refers to a local object, so the previous one has to be put back
  // before this scope ends or the pointer would dangle. The checks are EXPECT and not ASSERT, so a
  // failed one does not return early and skip that step.
  auto* previous = platform::l10n::Localization::SetCurrent(&localization);
  // Without a language argument ClipPath uses the current localization, and a newly made one
  // starts in English.
  EXPECT_EQ(AudioClipNames::ClipPath(AudioClipNames::Seal), "Audio/Seal_English");
  localization.SetLanguage("Polish");
  // The same call now gives another path, so the language is read at each call and not remembered
  // from the first.
  EXPECT_EQ(AudioClipNames::ClipPath(AudioClipNames::Seal), "Audio/Seal_Polish");
  platform::l10n::Localization::SetCurrent(previous);
}

}  // namespace
}  // namespace kelvorn
