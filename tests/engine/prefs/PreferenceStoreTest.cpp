// The store's own rules, over the memory backend: typed values and defaults,
// deletion, and that nothing reaches the saved state before Save.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"

namespace engine {
namespace {

// What one typed write must read back as, through all three getters.
struct TypedCase {
  const char* what;
  std::string key;
  // The type held here selects the setter, and with it the one getter that must return the value
  // instead of its default.
  PrefValue value;
};

// A variant holds one alternative at a time and get_if returns null for the others, so one branch
// runs. A type added to PrefValue would be written by none of them and needs its own branch.
void Write(PreferenceStore& store, const std::string& key, const PrefValue& value) {
  if (const auto* i = std::get_if<std::int32_t>(&value)) store.SetInt(key, *i);
  if (const auto* f = std::get_if<float>(&value)) store.SetFloat(key, *f);
  if (const auto* s = std::get_if<std::string>(&value)) store.SetString(key, *s);
}

TEST(PreferenceStore, TypedValuesReadBackAndOtherTypesGiveTheDefault) {
  const std::vector<TypedCase> cases = {
      {"int", "score", std::int32_t{1234}},
      {"negative int", "delta", std::int32_t{-5}},
      {"int minimum", "min", std::numeric_limits<std::int32_t>::min()},
      {"int maximum", "max", std::numeric_limits<std::int32_t>::max()},
      {"int zero is a value, not absence", "zero", std::int32_t{0}},
      {"float", "volume", 0.75f},
      {"negative zero float", "negzero", -0.0f},
      {"smallest float", "tiny", std::numeric_limits<float>::denorm_min()},
      {"string", "GameStartTimestamp", std::string("1700000000123")},
      {"empty string is a value, not absence", "BlueWhale", std::string()},
      {"UTF-8 key and value", "żółw 🐢", std::string("Łódź \"quoted\" 'single'")},
      {"empty key", "", std::string("under the empty key")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new store for each row, so that the key can only come from the write just made.
    PreferenceStore store;
    Write(store, c.key, c.value);
    EXPECT_TRUE(store.HasKey(c.key));
    // Must stop the test on failure, because the next check dereferences the optional.
    ASSERT_TRUE(store.Get(c.key).has_value());
    // Compares the held type itself, so an int kept as a float of equal value would be noticed
    // here.
    EXPECT_EQ(store.Get(c.key)->index(), c.value.index());

    // Defaults chosen so that none equals a stored value.
    const std::int32_t intDefault = 424242;
    const float floatDefault = 42.5f;
    const std::string stringDefault = "default";
    if (const auto* i = std::get_if<std::int32_t>(&c.value)) {
      EXPECT_EQ(store.GetInt(c.key, intDefault), *i);
    } else {
      // Values are not converted between types: asking for an int under the key that holds 0.75f
      // gives 424242, not 0.
      EXPECT_EQ(store.GetInt(c.key, intDefault), intDefault);
    }
    if (const auto* f = std::get_if<float>(&c.value)) {
      // Compared as bits because -0.0f == 0.0f is true; a plain comparison would not notice a lost
      // sign.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat(c.key, floatDefault)), std::bit_cast<std::uint32_t>(*f));
    } else {
      EXPECT_EQ(store.GetFloat(c.key, floatDefault), floatDefault);
    }
    if (const auto* s = std::get_if<std::string>(&c.value)) {
      EXPECT_EQ(store.GetString(c.key, stringDefault), *s);
    } else {
      EXPECT_EQ(store.GetString(c.key, stringDefault), stringDefault);
    }
  }
}

TEST(PreferenceStore, AbsentKeyGivesTheDefault) {
  PreferenceStore store;
  // Gives the store one entry, so absence is tested next to a real key and not just in an empty
  // store.
  store.SetString("other", "x");
  EXPECT_FALSE(store.HasKey("missing"));
  EXPECT_FALSE(store.Get("missing").has_value());
  // Without a default argument the getters fall back to zero or to an empty string.
  EXPECT_EQ(store.GetInt("missing"), 0);
  EXPECT_EQ(store.GetInt("missing", 7), 7);
  EXPECT_EQ(store.GetFloat("missing"), 0.0f);
  EXPECT_EQ(store.GetFloat("missing", 1.5f), 1.5f);
  EXPECT_EQ(store.GetString("missing"), "");
  EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
  // Keys are exact: no prefix or case folding.
  EXPECT_FALSE(store.HasKey("Other"));
  EXPECT_FALSE(store.HasKey("othe"));
}

TEST(PreferenceStore, WriteReplacesAValueOfAnyType) {
  PreferenceStore store;
  store.SetInt("INFO_VIEWED", 1);
  store.SetString("INFO_VIEWED", "yes");
  // A key holds one value of one type. The string has replaced the int 1, so the int getter finds
  // nothing of its type and returns -1.
  EXPECT_EQ(store.GetInt("INFO_VIEWED", -1), -1);
  EXPECT_EQ(store.GetString("INFO_VIEWED"), "yes");
  store.SetFloat("INFO_VIEWED", 2.0f);
  EXPECT_EQ(store.GetString("INFO_VIEWED", "none"), "none");
  EXPECT_EQ(store.GetFloat("INFO_VIEWED"), 2.0f);
  // Three writes of three types still leave a single entry.
  EXPECT_EQ(store.Keys(), std::vector<std::string>{"INFO_VIEWED"});
}

TEST(PreferenceStore, DeleteKeyAndDeleteAll) {
  PreferenceStore store;
  store.SetString("BlueWhale", "Home");
  // An empty string counts as present, so DeleteKey has to remove the entry itself and not merely
  // blank its value.
  store.SetString("Seal", "");
  store.SetInt("INFO_VIEWED", 1);

  store.DeleteKey("Seal");
  EXPECT_FALSE(store.HasKey("Seal"));
  EXPECT_TRUE(store.HasKey("BlueWhale"));
  EXPECT_TRUE(store.HasKey("INFO_VIEWED"));

  store.DeleteKey("NeverWritten");  // nothing to do, nothing else goes
  EXPECT_EQ(store.Keys(), (std::vector<std::string>{"BlueWhale", "INFO_VIEWED"}));

  store.DeleteAll();
  EXPECT_TRUE(store.Keys().empty());
  EXPECT_FALSE(store.HasKey("BlueWhale"));
  // The earlier 1 must be gone: 9 is the default passed in here.
  EXPECT_EQ(store.GetInt("INFO_VIEWED", 9), 9);

  store.SetInt("INFO_VIEWED", 3);  // the store stays usable after a wipe
  EXPECT_EQ(store.GetInt("INFO_VIEWED"), 3);
}

TEST(PreferenceStore, KeysAreSortedAndGetGivesTheTypedValue) {
  PreferenceStore store;
  store.SetString("b", "two");
  store.SetInt("a", 1);
  store.SetFloat("c", 3.5f);
  store.SetInt("B", 0);
  // Sorted by character code and not by alphabet: "B" (66) comes before "a" (97), and the two
  // spellings of b are separate keys.
  EXPECT_EQ(store.Keys(), (std::vector<std::string>{"B", "a", "b", "c"}));
  EXPECT_EQ(store.Get("a"), PrefValue(std::int32_t{1}));
  EXPECT_EQ(store.Get("b"), PrefValue(std::string("two")));
  EXPECT_EQ(store.Get("c"), PrefValue(3.5f));
}

TEST(PreferenceStore, WritesReachTheSavedStateOnlyOnSave) {
  auto disk = std::make_shared<PrefMap>();
  // Backends made here share one map with the store under test, so a reopened store sees what has
  // been saved and nothing of the unsaved changes.
  auto reopen = [&] { return PreferenceStore(std::make_unique<MemoryPrefsBackend>(disk)); };

  PreferenceStore store(std::make_unique<MemoryPrefsBackend>(disk));
  store.SetString("GameStartTimestamp", "1700000000000");
  store.SetInt("INFO_VIEWED", 1);
  EXPECT_TRUE(disk->empty());
  EXPECT_FALSE(reopen().HasKey("GameStartTimestamp"));

  ASSERT_TRUE(store.Save());
  {
    auto again = reopen();
    EXPECT_EQ(again.GetString("GameStartTimestamp"), "1700000000000");
    EXPECT_EQ(again.GetInt("INFO_VIEWED"), 1);
  }

  // Deletions are writes too: unsaved, the saved state still has the key.
  store.DeleteKey("GameStartTimestamp");
  EXPECT_TRUE(reopen().HasKey("GameStartTimestamp"));
  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(reopen().HasKey("GameStartTimestamp"));
  EXPECT_TRUE(reopen().HasKey("INFO_VIEWED"));

  store.DeleteAll();
  // The remaining entry is INFO_VIEWED, since the last Save already removed the other key.
  // DeleteAll by itself does not touch the saved state.
  EXPECT_EQ(disk->size(), 1u);
  ASSERT_TRUE(store.Save());
  EXPECT_TRUE(disk->empty());
}

TEST(PreferenceStore, SaveFailureReturnsFalseLogsAndKeepsTheValues) {
  auto disk = std::make_shared<PrefMap>();
  auto backend = std::make_unique<MemoryPrefsBackend>(disk);
  // Taken before the move, which leaves backend null. The store owns the object from then on, so
  // this pointer is good only while the store lives.
  MemoryPrefsBackend* memory = backend.get();
  PreferenceStore store(std::move(backend));
  store.SetString("BlueWhale", "Labyrinth");
  ASSERT_TRUE(store.Save());
  store.SetString("Seal", "Home");
  store.DeleteKey("BlueWhale");

  memory->SetFailSaves(true);
  // Capturing starts after the successful save, so the errors found below come from the failing
  // one.
  LogCapture log;
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "save failed"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "save failure requested"));  // the backend's reason is passed on
  // Memory keeps the unsaved change; the saved state is the last good one.
  EXPECT_EQ(store.GetString("Seal"), "Home");
  EXPECT_FALSE(store.HasKey("BlueWhale"));
  // Neither the new "Seal" nor the deletion of "BlueWhale" got through: a failed save leaves the
  // saved state as it was instead of writing part of it.
  EXPECT_EQ(*disk, (PrefMap{{"BlueWhale", std::string("Labyrinth")}}));

  // Once the backend works again, the next save writes what was kept.
  memory->SetFailSaves(false);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(*disk, (PrefMap{{"Seal", std::string("Home")}}));
  // Counts successful saves, the first and the last; the refused one in between is not included.
  EXPECT_EQ(memory->SaveCount(), 2);
}

TEST(PreferenceStore, LoadsTheSavedStateWhenMade) {
  auto disk = std::make_shared<PrefMap>(PrefMap{
      {"LockedPipesCounter", std::int32_t{2}}, {"onBoarding", std::string("dontShow")}, {"gain", 0.5f}});
  PreferenceStore store(std::make_unique<MemoryPrefsBackend>(disk));
  // The constructor reads the backend, so values are there without a separate load call.
  EXPECT_EQ(store.GetInt("LockedPipesCounter"), 2);
  EXPECT_EQ(store.GetString("onBoarding"), "dontShow");
  EXPECT_EQ(store.GetFloat("gain"), 0.5f);
  // The store works on its own copy: the disk changes only through Save.
  store.SetInt("LockedPipesCounter", 0);
  // Without a Save the map still holds 2, although the store itself now has 0.
  EXPECT_EQ(std::get<std::int32_t>(disk->at("LockedPipesCounter")), 2);
}

TEST(PreferenceStore, RefusesANullBackend) {
  // Default-constructed smart pointers are null. The constructor throws, so no store without a
  // backend, and no backend without a map, comes into being.
  EXPECT_THROW(PreferenceStore(std::unique_ptr<PrefsBackend>()), std::invalid_argument);
  EXPECT_THROW(MemoryPrefsBackend(std::shared_ptr<PrefMap>()), std::invalid_argument);
}

}  // namespace
}  // namespace engine
