/*
 * Checks the component that keeps a label's text in step with the current language. The fixture
 * installs its own localization as the current one and builds a scene object with a Text; Bind
 * then adds the Localizer while the object is inactive, so that the term is in place before
 * activation first shows it. From there a test changes the language, the term or the active state
 * and reads the Text. The localizer listens for language changes only while active, and reads its
 * term again each time it is activated.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Text.h"
#include "platform/l10n/Localization.h"
#include "platform/l10n/Localizer.h"

namespace platform::l10n {
namespace {

// Installs its own localization for the test and puts the previous one back.
struct LocalizerTest : ::testing::Test {
  // Members are built from top to bottom, so the localization exists before it is installed, and
  // it is installed before any scene object can ask for the current one.
  Localization localization{{{"HELLO", {"Cześć", "Hello"}}, {"BYE", {"Pa", "Bye"}}}};
  Localization* previous = Localization::SetCurrent(&localization);
  engine::Runtime rt;  // after the localization: torn down first
  engine::SceneObject& label = rt.CreateObject("label");
  engine::ui::Text& text = label.AddComponent<engine::ui::Text>();

  Localizer& Bind(const std::string& term) {
    // With the label inactive, adding the component shows nothing yet; the term is set by plain
    // assignment, and the activation below makes it visible.
    label.SetActive(false);
    auto& l = label.AddComponent<Localizer>();
    l.term = term;
    label.SetActive(true);
    return l;
  }
  // The destructor body runs before the members go, so Current() has stopped pointing at
  // localization by the time it is destroyed.
  ~LocalizerTest() override { Localization::SetCurrent(previous); }
};

}  // namespace

TEST_F(LocalizerTest, ShowsTheTermWhenActiveAndFollowsLanguageChanges) {
  auto& l = Bind("HELLO");
  EXPECT_EQ(text.text, "Hello");
  localization.SetLanguage(Polish);
  EXPECT_EQ(text.text, "Cześć");
  l.SetTerm("BYE");
  EXPECT_EQ(text.text, "Pa") << "a new term shows at once";
}

TEST_F(LocalizerTest, AnInactiveLocalizerListensToNothingAndCatchesUpWhenShown) {
  auto& l = Bind("HELLO");
  label.SetActive(false);
  // Bind made the only subscription in this localization, so zero means that deactivating removed
  // it.
  EXPECT_EQ(localization.LanguageChanged.ListenerCount(), 0u) << "unsubscribed when inactive";
  localization.SetLanguage(Polish);
  EXPECT_EQ(text.text, "Hello");
  l.SetTerm("BYE");
  EXPECT_EQ(text.text, "Hello") << "inactive: not shown yet";
  label.SetActive(true);
  // Both changes made while hidden arrive together on activation: the new term BYE in the new
  // language Polish gives Pa.
  EXPECT_EQ(text.text, "Pa");
  EXPECT_EQ(localization.LanguageChanged.ListenerCount(), 1u);
}

TEST_F(LocalizerTest, AnEmptyTermShowsNoTextAndAMissingTextIsLogged) {
  // Set while shown, bound before it is shown, and set while hidden: each
  // leaves no trace of the words shown before.
  auto& l = Bind("HELLO");
  ASSERT_EQ(text.text, "Hello");
  l.SetTerm("");
  EXPECT_EQ(text.text, "") << "set while shown";
  localization.SetLanguage(Polish);
  EXPECT_EQ(text.text, "") << "a language change brings nothing back";

  l.SetTerm("BYE");
  ASSERT_EQ(text.text, "Pa");
  label.SetActive(false);
  l.SetTerm("");
  label.SetActive(true);
  EXPECT_EQ(text.text, "") << "set while hidden";

  // Text written by other code does not survive activation either: an empty term clears the label
  // instead of leaving it alone.
  text.text = "left over";
  label.SetActive(false);
  label.SetActive(true);
  EXPECT_EQ(text.text, "") << "shown again with no term";

  engine::LogCapture log;
  // This object has no Text component, so activating its localizer has nowhere to write and logs
  // an error.
  auto& bare = rt.CreateObject("bare");
  bare.SetActive(false);
  bare.AddComponent<Localizer>().term = "HELLO";
  bare.SetActive(true);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no Text"));
}

}  // namespace platform::l10n
