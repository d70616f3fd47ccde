/*
 * Pins down how Event treats its listeners: the order of calls, the tokens that AddListener hands
 * out for removal, changes made while a raise is running, and a listener that throws.
 */
#include <gtest/gtest.h>

#include "engine/core/Event.h"
#include "engine/core/Log.h"

using namespace engine;

TEST(Event, ListenersChangedDuringARaiseTakeEffectFromTheNextRaise) {
  Event<int> e;
  std::vector<std::string> calls;
  ListenerToken second = 0;
  // By the time this runs, second holds the other listener's token. That listener is removed here
  // yet still gets value 1, and the one added here first hears value 2.
  e.AddListener([&](int v) {
    calls.push_back("first " + std::to_string(v));
    e.RemoveListener(second);
    e.AddListener([&](int w) { calls.push_back("added " + std::to_string(w)); });
  });
  second = e.AddListener([&](int v) { calls.push_back("second " + std::to_string(v)); });
  e.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1"}));
  calls.clear();
  e.RemoveListener(1);  // token of "first"
  e.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"added 2"}));
}

TEST(Event, TokensRemoveAllAndHasListeners) {
  Event<> e;
  EXPECT_FALSE(e.HasListeners());
  int n = 0;
  auto t = e.AddListener([&] { ++n; });
  e.AddListener([&] { n += 10; });
  EXPECT_TRUE(e.HasListeners());
  EXPECT_TRUE(e.RemoveListener(t));
  EXPECT_FALSE(e.RemoveListener(t));
  e.Invoke();
  EXPECT_EQ(n, 10);
  e.RemoveAllListeners();
  EXPECT_FALSE(e.HasListeners());
  e.Invoke();
  EXPECT_EQ(n, 10);
}

TEST(Event, AThrowingListenerIsLoggedAndTheRaiseGoesOn) {
  LogCapture log;
  Event<> e;
  bool reached = false;
  e.AddListener([] { throw std::runtime_error("listener broke"); });
  e.AddListener([&] { reached = true; });
  // The exception must not leave Invoke, or the test would end here.
  e.Invoke();
  EXPECT_TRUE(reached);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "listener broke"));
}
