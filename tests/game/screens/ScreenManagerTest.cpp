/*
 * Drives the screen manager over two small scenes and checks which screen is shown, what lies on
 * the back stack and which data bag the current request carries. The fixture only registers the
 * scenes; a test sets its flags, calls Start, sends requests and reads the outcome through Active
 * and Stack. Requests within a scene take effect at once, while those for another scene need a few
 * frames before they can be checked. The last tests cover the singleton lookup, a duplicated
 * screen class and the typed reads of the data bag, where a mismatch is logged or thrown depending
 * on the getter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/screens/ScreenManager.h"

using namespace kelvorn;
using engine::Runtime;

namespace {

// Test screens count how often they became active and inactive.
struct CountingScreen : ScreenScript {
  int enabled = 0, disabled = 0;
  void OnEnable() override { ++enabled; }
  void OnDisable() override { ++disabled; }
};
// The manager finds screens by their C++ type, so each page needs a class of its own even though
// the bodies are empty.
struct Splash : CountingScreen {};
struct Main : CountingScreen {};
struct Inventory : CountingScreen {};
struct AnimalPage : CountingScreen {};
struct Scan : CountingScreen {};
struct Encounter : CountingScreen {};
// Neither scene builder adds this class, so a request for it cannot be met.
struct NotInAnyScene : CountingScreen {};

// Switches the object off before adding the screen, so OnEnable does not run during the build and
// the counters start at 0.
template <typename T>
T& AddScreen(Runtime& rt, const char* name) {
  auto& o = rt.CreateObject(name);
  o.SetActive(false);  // shown on request
  return o.AddComponent<T>();
}

// "Menu": manager + Splash (start) + Main + Inventory + AnimalPage.
// "Ar": Scan + Encounter, and its own copy of the manager.
struct Navigation : ::testing::Test {
  Runtime rt;
  // Both flags are read when the Menu builder runs, so a test has to change them before Start.
  bool startScreenSet = true;
  bool keepStart = false;

  void SetUp() override {
    rt.RegisterScene("Menu", [this](Runtime& r, engine::Scene&) {
      auto& m = r.CreateObject("Managers").AddComponent<ScreenManager>();
      auto& splash = AddScreen<Splash>(r, "Splash");
      AddScreen<Main>(r, "Main");
      AddScreen<Inventory>(r, "Inventory");
      AddScreen<AnimalPage>(r, "AnimalPage");
      if (startScreenSet) m.startScreen = &splash;
      m.startScreenKeepOnStack = keepStart;
    });
    rt.RegisterScene("Ar", [](Runtime& r, engine::Scene&) {
      auto& copy = r.CreateObject("Managers").AddComponent<ScreenManager>();
      auto& scan = AddScreen<Scan>(r, "Scan");
      AddScreen<Encounter>(r, "Encounter");
      copy.startScreen = &scan;
    });
  }

  ScreenManager& sm() { return *ScreenManager::Instance(); }
  // Searches inactive objects too, since most screens are hidden at any time and their counters
  // still matter.
  template <typename T>
  T* screen() {
    return rt.FindObjectOfType<T>(true);
  }
  std::string Active() {
    auto* s = sm().ActiveScreen();
    return s ? ShortTypeName(typeid(*s)) : "none";
  }
  // Oldest entry first; Back takes the last one.
  std::vector<std::string> Stack() {
    std::vector<std::string> out;
    for (auto& r : sm().screenDataList()) out.push_back(ShortTypeName(r->ScreenType));
    return out;
  }
  // Counts each screen's own active flag, inactive ones being searched as well. It reveals a
  // screen left switched on behind the current one, which Active alone would not.
  int ActiveCount() {
    int n = 0;
    for (auto* s : rt.FindObjectsOfType<ScreenScript>(true)) n += s->object().activeSelf();
    return n;
  }
  void Start() { rt.LoadScene("Menu"); }
  // Three frames are enough for a requested scene to load and its screen to appear in these tests.
  void Frames(int n = 3) {
    for (int i = 0; i < n; ++i) rt.Step(1.0 / 60);
  }
};

// The tag inside lets a test recognise a bag by its content as well as by its pointer.
std::shared_ptr<SharedData> Bag(const std::string& tag) {
  auto b = std::make_shared<SharedData>();
  b->PutString("tag", tag);
  return b;
}

}  // namespace

TEST_F(Navigation, StartUpShowsTheStartScreenAlone) {
  Start();
  EXPECT_EQ(Active(), "Splash");
  EXPECT_EQ(ActiveCount(), 1);
  EXPECT_TRUE(Stack().empty());
  EXPECT_EQ(sm().activeSceneName(), "Menu");
  EXPECT_EQ(screen<Main>()->enabled, 0) << "collected screens are deactivated without waking";
}

TEST_F(Navigation, MissingStartScreenLogsAndShowsNothing) {
  engine::LogCapture log;
  startScreenSet = false;
  Start();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Starting Screen is not set!"));
  EXPECT_EQ(ActiveCount(), 0);
  // Without a start screen the manager stops before it subscribes to the scene events.
  EXPECT_FALSE(rt.activeSceneChanged.HasListeners());
  EXPECT_FALSE(rt.sceneLoaded.HasListeners());
}

TEST_F(Navigation, ShowingTheShownClassOnlyTakesTheBagAndClearsTheStack) {
  Start();
  sm().ShowScreen<Main>();
  sm().ShowScreen<Inventory>();
  ASSERT_EQ(Stack(), (std::vector<std::string>{"Main"}));
  auto* inv = screen<Inventory>();
  auto bag = Bag("home");
  // The class is already on show, so there is no switch: neither counter moves and Inventory is
  // not pushed, but the new bag is taken and the clear flag empties the stack.
  sm().ShowScreen<Inventory>(bag, true, true);  // like Home on the main screen
  EXPECT_EQ(sm().GetSharedData(), bag);
  EXPECT_TRUE(Stack().empty());
  EXPECT_EQ(inv->enabled, 1);
  EXPECT_EQ(inv->disabled, 0);
  sm().ShowScreen<Inventory>();
  EXPECT_EQ(sm().GetSharedData(), nullptr) << "a request without data leaves none";
}

TEST_F(Navigation, BackStackRules) {
  Start();  // Splash was shown with keepOnStack false
  sm().ShowScreen<Main>();
  EXPECT_TRUE(Stack().empty()) << "a record shown with keepOnStack false is dropped";
  // The two flags are keep on stack and clear stack. Main is pushed because its own request kept
  // it, whereas Inventory will vanish when AnimalPage replaces it.
  sm().ShowScreen<Inventory>(false, false);
  sm().ShowScreen<AnimalPage>();
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Main"})) << "Inventory was not kept";
  sm().BackToPreviousScreen();
  EXPECT_EQ(Active(), "Main") << "Back skips the dropped record";
  EXPECT_TRUE(Stack().empty()) << "Back never pushes the screen it leaves";
  sm().BackToPreviousScreen();  // empty stack: nothing happens
  EXPECT_EQ(Active(), "Main");
  EXPECT_EQ(ActiveCount(), 1);
}

TEST_F(Navigation, BackLeavesARecordThatHadKeepOnStackOffTheStackForGood) {
  Start();
  sm().ShowScreen<Main>();
  sm().ShowScreen<Inventory>();  // keep true
  sm().BackToPreviousScreen();   // leaves Inventory, clearing its KeepOnStack
  sm().ShowScreen<AnimalPage>();
  // Main's popped record still has its keep flag, so it is pushed again when AnimalPage opens.
  // Inventory lost its flag when Back left it and does not return.
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Main"}));
}

TEST_F(Navigation, RequestForAClassTheSceneLacksChangesNothing) {
  Start();
  sm().ShowScreen<Main>();
  sm().ShowScreen<Inventory>();
  auto before = sm().GetSharedData();
  // Asks for a cleared stack and a new bag as well, so the checks below show that the class is
  // looked up before anything is changed.
  sm().ShowScreen<NotInAnyScene>(Bag("x"), true, true);
  EXPECT_EQ(Active(), "Inventory");
  EXPECT_EQ(sm().GetSharedData(), before);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Main"}));
}

TEST_F(Navigation, CrossSceneShowAndBackWithTheFirstBag) {
  Start();
  sm().ShowScreen<Main>();
  auto bag = Bag("first");
  sm().ShowScreen<Inventory>(bag);
  // Remembered to prove that the same manager object serves both scenes.
  ScreenManager* manager = &sm();
  sm().ShowScreen<Scan>("Ar");
  // The call only starts the load. The switch itself happens in the frames that follow.
  EXPECT_TRUE(sm().isSceneLoadInProgress());
  Frames();
  EXPECT_FALSE(sm().isSceneLoadInProgress());
  EXPECT_EQ(Active(), "Scan");
  EXPECT_EQ(&sm(), manager) << "the copy in the new scene destroyed itself";
  EXPECT_EQ(rt.FindObjectsOfType<ScreenManager>().size(), 1u);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Main", "Inventory"}));
  EXPECT_EQ(sm().activeSceneName(), "Ar");

  // Pops Inventory, whose record belongs to Menu, so that scene is loaded first. The screen object
  // is new, but the bag comes back from the record.
  sm().BackToPreviousScreen();
  Frames();
  EXPECT_EQ(rt.activeScene()->name(), "Menu");
  EXPECT_EQ(Active(), "Inventory");
  EXPECT_EQ(ActiveCount(), 1);
  auto got = sm().GetSharedData();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->GetString("tag"), "first");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Main"}));
}

TEST_F(Navigation, RequestsDuringASceneSwitchAreLost) {
  Start();
  sm().ShowScreen<Main>();
  sm().ShowScreen<Inventory>();
  sm().ShowScreen<Scan>("Ar");
  sm().ShowScreen<Encounter>("Ar");  // dropped
  // Before this the stack holds Main. Back removes it, but its request is refused because a load
  // is running. It has also cleared Inventory's keep flag, so Inventory is not pushed when Scan
  // appears, and the stack ends empty.
  sm().BackToPreviousScreen();       // pops Main, then its request is dropped
  Frames();
  EXPECT_EQ(Active(), "Scan");
  EXPECT_TRUE(Stack().empty()) << "the popped record is lost, and Back took Inventory's keep flag";
}

TEST_F(Navigation, NewStackThenCrossSceneShow) {
  Start();
  sm().ShowScreen<Scan>("Ar", nullptr, true, false);
  Frames();
  ASSERT_EQ(Active(), "Scan");
  // Replaces the whole stack with one Inventory record and leaves the shown screen as it is.
  sm().SetNewScreenStack({std::make_shared<ScreenData>(typeid(Inventory), "Menu", nullptr, true, false)});
  auto bag = std::make_shared<SharedData>();
  // Leaving Scan pushes it on top of Inventory. AnimalPage itself is not to be kept, so the next
  // Back opens Scan in the other scene.
  sm().ShowScreen<AnimalPage>("Menu", bag, false, false);
  Frames();
  EXPECT_EQ(Active(), "AnimalPage");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Inventory", "Scan"})) << "Scan's record had KeepOnStack";
  sm().BackToPreviousScreen();
  EXPECT_EQ(Active(), "AnimalPage") << "the scene loads first";
  Frames();
  EXPECT_EQ(Active(), "Scan");
  EXPECT_EQ(rt.activeScene()->name(), "Ar") << "Back to a record of another scene loads it first";
}

TEST_F(Navigation, FailedSceneLoadKeepsTheCurrentScreenAndUnlocksNavigation) {
  engine::LogCapture log;
  Start();
  sm().ShowScreen<Main>();
  // No scene is registered under this name, so the load is bound to fail.
  sm().ShowScreen<Scan>("Atlantis");
  Frames();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Atlantis"));
  EXPECT_EQ(log.Count("Atlantis"), 1) << "the failed load is reported once";
  EXPECT_FALSE(sm().isSceneLoadInProgress());
  EXPECT_EQ(Active(), "Main");
  // Would be dropped if the failed load had left the manager marked as still loading.
  sm().ShowScreen<Inventory>();
  EXPECT_EQ(Active(), "Inventory");
}

TEST_F(Navigation, PersistentManagerKeepsItsStateWhenACopyArrives) {
  Start();
  sm().ShowScreen<Main>();
  auto bag = Bag("kept");
  sm().ShowScreen<Scan>("Ar", bag);
  Frames();
  EXPECT_EQ(sm().GetSharedData(), bag);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Main"}));
  // Both scenes name their manager object the same, so finding the persistent one under that name
  // shows that the copy is gone.
  EXPECT_EQ(rt.Find("Managers"), &sm().object()) << "only the persistent manager object is left";
}

TEST(Singleton, InstanceWithoutOneLogsTheFullClassName) {
  engine::LogCapture log;
  Runtime rt;
  EXPECT_EQ(ScreenManager::Instance(), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "An instance of kelvorn::ScreenManager is needed in the scene, but there is none."));
}

TEST(Singleton, DuplicateScreenClassInASceneAbortsTheCollection) {
  engine::LogCapture log;
  Runtime rt;
  rt.RegisterScene("Dup", [](Runtime& r, engine::Scene&) {
    auto& m = r.CreateObject("M").AddComponent<ScreenManager>();
    // Screens are collected by class, so the second Main collides with this one. The collection
    // stops there, and not even this valid start screen is shown.
    m.startScreen = &AddScreen<Main>(r, "Main1");
    AddScreen<Main>(r, "Main2");
  });
  rt.LoadScene("Dup");
  EXPECT_TRUE(log.Contains("An item with the same key has already been added"));
  EXPECT_EQ(ScreenManager::Instance()->ActiveScreen(), nullptr);
}

struct Colour {
  int v;
};

TEST(SharedData, ReadsByTypeWithTheirErrors) {
  engine::LogCapture log;
  SharedData d;
  d.Put<int>("number", 7);
  d.PutString("text", "hello");
  // Stores a key that exists but has no value, which is a different case from a key that was never
  // put.
  d.PutObject("none", std::any());
  d.Put("colour", Colour{3});

  EXPECT_EQ(d.GetString("text"), "hello");
  EXPECT_EQ(d.Get<int>("number", 0), 7);
  EXPECT_EQ(d.GetObject<Colour>("colour", Colour{0}).v, 3);
  // The key is present, so the default of 5 is not used. An empty value reads as a
  // value-initialised int, which is 0.
  EXPECT_EQ(d.Get<int>("none", 5), 0) << "stored none reads as none";

  // Missing key: logged, default.
  EXPECT_EQ(d.GetString("absent", "dflt"), "dflt");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Key: absent not found!"));
  EXPECT_EQ(d.GetObject<int>("absent2", 9), 9);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Key: absent2 not found!"));

  // Wrong type: GetString and Get log and default, GetObject raises.
  log.Clear();
  EXPECT_EQ(d.GetString("number", "dflt"), "dflt");
  EXPECT_EQ(log.Count("number"), 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unable to cast the value of key number"));
  // Cleared so that the message from GetString cannot satisfy the check on Get, whose text is the
  // same.
  log.Clear();
  EXPECT_EQ(d.Get<std::string>("number", "d"), "d");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unable to cast the value of key number"));
  EXPECT_EQ(d.Get<std::string>("colour", "d"), "d");
  // GetObject is the strict getter: a missing key still gives the default, but a value of another
  // type throws.
  EXPECT_THROW(d.GetObject<int>("text", 0), std::bad_cast);

  EXPECT_THROW(d.Put<int>("number", 8), std::invalid_argument);
  EXPECT_EQ(d.Get<int>("number", 0), 7) << "a duplicate put keeps the first value";
}

// The underlying type is a 32-bit integer, yet the stored value counts as a Fruit only, so reading
// it as int throws in the test below.
enum class Fruit : std::int32_t { None, Apple };

TEST(SharedData, EnumerationsReadWithGetObjectAndNoneRaises) {
  engine::LogCapture log;
  SharedData d;
  d.Put("fruit", Fruit::Apple);
  d.PutObject("empty", std::any());
  EXPECT_EQ(d.GetObject<Fruit>("fruit", Fruit::None), Fruit::Apple);
  // With no default given, a failed read yields an empty optional. This is the one logged error
  // counted below.
  EXPECT_EQ(d.GetString("fruit"), std::nullopt) << "an enumeration is not a string";
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Info), 0) << "a set-up fault is not information";
  // Get turns an empty value into a value-initialised result, while GetObject throws and ignores
  // the default it was given.
  EXPECT_THROW(d.GetObject<Fruit>("empty", Fruit::None), std::bad_cast);
  EXPECT_THROW(d.GetObject<int>("fruit", 0), std::bad_cast);
}
