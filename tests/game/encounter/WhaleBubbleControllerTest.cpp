// The guide whale: which trigger each operation fires, the two flags, the
// automatic close of the chat, the tap on the whale and the photo move.
//
// The bubble's controller has the five triggers, a few parameters of other
// types and a single state without transitions, so a trigger stays pending
// until the component resets it and the test can read what was fired.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/encounter/WhaleBubbleController.h"
#include "platform/l10n/Localization.h"
#include "platform/l10n/Localizer.h"

using namespace kelvorn;
using engine::Runtime;
using engine::SceneObject;
using engine::Vec2;
using engine::anim::Animator;
using platform::l10n::Localization;

namespace {

constexpr double kFrame = 1.0 / 64;  // sums of it are exact
// Away from the origin and from the other positions used below, so a return to some default place
// would not pass for a return to this one.
constexpr Vec2 kRestingPosition{120, -340};

// Pending() reports in this order, and the size of this list is the count expected when nothing
// was reset.
const char* const kTriggers[] = {"show_chat", "hide_chat", "hide_immediate", "show_bubble_and_chat",
                                 "hide_chat_immediate"};

// Parameters of other types stand between the triggers, so a reset that did not look at the type
// would also change visible, mood or blend.
engine::anim::ControllerPtr BubbleController() {
  engine::anim::ControllerBuilder b;
  b.Bool("visible", true).Trigger("show_chat").Trigger("hide_chat").Int("mood", 3);
  b.Trigger("hide_immediate").Trigger("show_bubble_and_chat").Float("blend", 0.25f);
  b.Trigger("hide_chat_immediate").Trigger("play");
  b.State("Idle").Default();
  return b.Build();
}

// Installs a small term table for the life of a test and puts the previous
// instance back afterwards.
struct ScopedTerms {
  // Each term has its Polish text first and its English one second. The tests start out in
  // English, as the expected "Hello A" shows.
  Localization localization{{{"CHAT_A", {"Cześć A", "Hello A"}}, {"CHAT_B", {"Cześć B", "Hello B"}}}};
  // SetCurrent returns the instance it replaces. The members are initialised in this order, so the
  // table exists before it is installed.
  Localization* previous = Localization::SetCurrent(&localization);
  ~ScopedTerms() { Localization::SetCurrent(previous); }
};

struct GuideBubble : ::testing::Test {
  ScopedTerms terms;  // outlives the runtime
  Runtime rt;
  WhaleBubbleController* bubble = nullptr;
  Animator* animator = nullptr;
  engine::ui::Button* whale = nullptr;
  engine::ui::Text* chatText = nullptr;
  engine::ui::RectTransform* rect = nullptr;

  void SetUp() override {
    auto& canvas = rt.CreateObject("Canvas").AddComponent<engine::ui::Canvas>();
    SceneObject* root = rt.Instantiate(
        [&](Runtime& r) {
          auto& o = r.CreateObject("WhaleBubble");
          // Set before the first frame, since the controller records its resting place in Start.
          o.AddComponent<engine::ui::RectTransform>().anchoredPosition = kRestingPosition;
          o.AddComponent<Animator>().controller = BubbleController();
          auto& whaleObject = r.CreateObject("Whale", &o);
          whaleObject.AddComponent<engine::ui::RectTransform>();
          auto& image = whaleObject.AddComponent<engine::ui::Image>();
          auto& button = whaleObject.AddComponent<engine::ui::Button>();
          button.targetGraphic = &image;
          auto& chat = r.CreateObject("Chat", &o);
          chat.AddComponent<engine::ui::RectTransform>();
          // A placeholder that no test expects, so a term that was never applied would show up as
          // this text.
          chat.AddComponent<engine::ui::Text>().text = "(authored)";
          auto& localize = chat.AddComponent<platform::l10n::Localizer>();
          // The button and the localizer are assigned, but the animator is not: the component
          // finds that on its own object.
          auto& controller = o.AddComponent<WhaleBubbleController>();
          controller.bubbleButton = &button;
          controller.localize = &localize;
          return &o;
        },
        &canvas.object());
    bubble = root->GetComponent<WhaleBubbleController>();
    animator = root->GetComponent<Animator>();
    rect = root->GetComponent<engine::ui::RectTransform>();
    whale = root->FindChild("Whale")->GetComponent<engine::ui::Button>();
    chatText = root->FindChild("Chat")->GetComponent<engine::ui::Text>();
    rt.Step(kFrame);  // the first frame: Start records the animator and the position
  }

  void Run(double seconds) { rt.RunFor(seconds, kFrame); }

  // Reads the triggers without resetting them, in the order of kTriggers. The extra trigger "play"
  // is not in that list and needs its own check.
  std::vector<std::string> Pending() {
    std::vector<std::string> out;
    for (const char* t : kTriggers)
      if (animator->GetTrigger(t)) out.push_back(t);
    return out;
  }
  // With each of the five pending, a reset leaves a visible trace. From a clean state, an
  // operation that resets without firing would look like one that did nothing.
  void ArmEveryTrigger() {
    for (const char* t : kTriggers) animator->SetTrigger(t);
  }
  // Chat first, whale second, the same order as in the pairs the tests compare with.
  std::pair<bool, bool> Flags() const { return {bubble->isChatShowing(), bubble->isBubbleShowing()}; }
};

/* ---- the state table ---- */

enum class Op { ShowChat, ShowBubbleAndChat, HideChat, HideChatImmediate, HideBubbleImmediate };

// A row gives the flags before, one operation, the flags after and the trigger left pending.
struct Row {
  const char* what;
  bool chat, bubbleShown;  // starting flags
  Op op;
  bool chatAfter, bubbleAfter;
  const char* fired;  // nullptr: no trigger, nothing reset
};

// Covers the four combinations of the two flags for each of the five operations, twenty rows. The
// showing operations and HideChat depend on the chat flag and HideBubbleImmediate on the whale
// flag, while HideChatImmediate fires in any state.
const Row kStateTable[] = {
    {"show chat from nothing", false, false, Op::ShowChat, true, false, "show_chat"},
    {"show chat beside a quiet whale", false, true, Op::ShowChat, true, true, "show_chat"},
    {"show chat while one is open", true, false, Op::ShowChat, true, false, nullptr},
    {"show chat while whale and chat are open", true, true, Op::ShowChat, true, true, nullptr},

    {"bubble and chat from nothing", false, false, Op::ShowBubbleAndChat, true, true, "show_bubble_and_chat"},
    {"bubble and chat beside a quiet whale", false, true, Op::ShowBubbleAndChat, true, true, "show_bubble_and_chat"},
    // the chat flag alone blocks it: the whale is not brought in
    {"bubble and chat while a chat is open", true, false, Op::ShowBubbleAndChat, true, false, nullptr},
    {"bubble and chat while both are open", true, true, Op::ShowBubbleAndChat, true, true, nullptr},

    {"hide chat while open", true, false, Op::HideChat, false, false, "hide_chat"},
    {"hide chat keeps the whale", true, true, Op::HideChat, false, true, "hide_chat"},
    {"hide chat with no chat", false, false, Op::HideChat, false, false, nullptr},
    {"hide chat with only the whale", false, true, Op::HideChat, false, true, nullptr},

    {"hide chat at once while open", true, false, Op::HideChatImmediate, false, false, "hide_chat_immediate"},
    {"hide chat at once keeps the whale", true, true, Op::HideChatImmediate, false, true, "hide_chat_immediate"},
    {"hide chat at once fires even with no chat", false, false, Op::HideChatImmediate, false, false,
     "hide_chat_immediate"},
    {"hide chat at once with only the whale", false, true, Op::HideChatImmediate, false, true,
     "hide_chat_immediate"},

    {"remove the whale, chat left set", true, true, Op::HideBubbleImmediate, true, false, "hide_immediate"},
    {"remove a quiet whale", false, true, Op::HideBubbleImmediate, false, false, "hide_immediate"},
    {"remove with no whale", false, false, Op::HideBubbleImmediate, false, false, nullptr},
    {"remove with only a chat", true, false, Op::HideBubbleImmediate, true, false, nullptr},
};

// One bubble serves all rows, so each row first returns to a known state. No frame runs in
// between, and the delays are 0, so no automatic close can interfere.
TEST_F(GuideBubble, StateTable) {
  for (const Row& row : kStateTable) {
    SCOPED_TRACE(row.what);
    // Back to nothing, then into the starting state through the public operations.
    bubble->HideChatImmediate();
    // Together with the call before it, this clears both flags whatever the previous row left
    // behind.
    bubble->HideBubbleImmediate();
    if (row.bubbleShown) {
      // No operation brings in the whale alone, so a quiet whale is reached by showing both and
      // then hiding the chat.
      bubble->ShowBubbleAndChat("CHAT_A", 0);
      if (!row.chat) bubble->HideChatImmediate();
    } else if (row.chat) {
      bubble->ShowChat("CHAT_A", 0);
    }
    ASSERT_EQ(Flags(), std::make_pair(row.chat, row.bubbleShown));

    // Every trigger pending: a fire must leave exactly its own, a no-op all five.
    ArmEveryTrigger();
    switch (row.op) {
      case Op::ShowChat: bubble->ShowChat("CHAT_B", 0); break;
      case Op::ShowBubbleAndChat: bubble->ShowBubbleAndChat("CHAT_B", 0); break;
      case Op::HideChat: bubble->HideChat(); break;
      case Op::HideChatImmediate: bubble->HideChatImmediate(); break;
      case Op::HideBubbleImmediate: bubble->HideBubbleImmediate(); break;
    }

    EXPECT_EQ(Flags(), std::make_pair(row.chatAfter, row.bubbleAfter));
    if (row.fired) {
      // Exactly one trigger left means that the others were reset before this one was set. Setting
      // it first and resetting afterwards would have cleared it too.
      EXPECT_EQ(Pending(), std::vector<std::string>{row.fired});
    } else {
      EXPECT_EQ(Pending().size(), std::size(kTriggers)) << "nothing fired and nothing reset";
    }
  }
}

// The values differ from the builder's defaults (true, 3 and 0.25), so a reset to defaults would
// be noticed as well as a change.
TEST_F(GuideBubble, ResettingTriggersLeavesOtherParametersAlone) {
  animator->SetBool("visible", false);
  animator->SetInteger("mood", 7);
  animator->SetFloat("blend", 0.75f);
  animator->SetTrigger("play");  // a sixth trigger the controller happens to have

  bubble->ShowBubbleAndChat("CHAT_A", 0);
  // The second operation clears the trigger of the first, which is why hide_chat alone is pending
  // at the end.
  bubble->HideChat();

  EXPECT_FALSE(animator->GetBool("visible"));
  EXPECT_EQ(animator->GetInteger("mood"), 7);
  EXPECT_FLOAT_EQ(animator->GetFloat("blend"), 0.75f);
  EXPECT_FALSE(animator->GetTrigger("play")) << "every trigger of the list is reset, not only the five";
  EXPECT_EQ(Pending(), std::vector<std::string>{"hide_chat"});
}

/* ---- the automatic close ---- */

TEST_F(GuideBubble, ASecondShowWhileOpenKeepsTheFirstTermAndTheFirstCloseTime) {
  // Due to close at 4.4 s. The second show comes at 2 s and would move that to 6.4 s if it
  // counted, so the checks at 4.3 s and 4.5 s tell the two apart.
  bubble->ShowBubbleAndChat("CHAT_A", 4.4f);
  EXPECT_EQ(chatText->text, "Hello A");
  Run(2);
  bubble->ShowBubbleAndChat("CHAT_B", 4.4f);
  EXPECT_EQ(chatText->text, "Hello A");
  EXPECT_EQ(Pending(), std::vector<std::string>{"show_bubble_and_chat"});

  Run(2.3);  // 4.3 s after the first show
  EXPECT_TRUE(bubble->isChatShowing());
  Run(0.2);  // 4.5 s: the first close ran, not one 4.4 s after the second show
  EXPECT_FALSE(bubble->isChatShowing());
  EXPECT_TRUE(bubble->isBubbleShowing()) << "the delay closes only the chat";
  EXPECT_EQ(Pending(), std::vector<std::string>{"hide_chat"});
  // The close runs once and leaves no further call scheduled.
  EXPECT_FALSE(bubble->IsInvoking());
}

TEST_F(GuideBubble, AShowAfterAnImmediateHideIsTakenAndCancelsTheEarlierClose) {
  // The first chat is due to close at 4.4 s. It is hidden by hand at 1 s, and the new chat must
  // not be cut short by that old timer.
  bubble->ShowBubbleAndChat("CHAT_A", 4.4f);
  Run(1);
  bubble->HideChatImmediate();
  // The pending call is looked up by the name it was scheduled under, so renaming HideChat in one
  // place would break this.
  EXPECT_TRUE(bubble->IsInvoking("HideChat")) << "the immediate hide leaves the pending close";

  // A delay of 0 schedules no close of its own. That nothing is pending afterwards therefore
  // proves that the old one was cancelled.
  bubble->ShowChat("CHAT_B", 0);
  EXPECT_TRUE(bubble->isChatShowing());
  EXPECT_EQ(chatText->text, "Hello B");
  EXPECT_EQ(Pending(), std::vector<std::string>{"show_chat"});
  EXPECT_FALSE(bubble->IsInvoking());

  // Ends at 7 s, beyond the 4.4 s at which the first close was due.
  Run(6);  // well past the first chat's close time
  EXPECT_TRUE(bubble->isChatShowing()) << "the earlier close was cancelled";
  EXPECT_EQ(Pending(), std::vector<std::string>{"show_chat"});
}

TEST_F(GuideBubble, ShowChatWithoutATermKeepsTheLastText) {
  bubble->ShowChat("CHAT_A", 0);
  bubble->HideChat();
  // No term is given, so the localizer keeps CHAT_A and the chat opens with the text it had.
  bubble->ShowChat(std::nullopt, 0);
  EXPECT_TRUE(bubble->isChatShowing());
  EXPECT_EQ(chatText->text, "Hello A");
  // The text changes at once, without a frame, because the localizer still holds the term and not
  // just the finished string.
  terms.localization.SetLanguage("Polish");
  EXPECT_EQ(chatText->text, "Cześć A") << "the balloon still follows its last term";
}

TEST_F(GuideBubble, ADelayOfZeroKeepsTheChatOpen) {
  bubble->ShowChat("CHAT_A", 0);
  EXPECT_FALSE(bubble->IsInvoking());
  // Thirty seconds are 1920 frames, far longer than the delays used elsewhere in these tests.
  Run(30);
  EXPECT_TRUE(bubble->isChatShowing());
  bubble->HideChat();
  EXPECT_FALSE(bubble->isChatShowing());
}

TEST_F(GuideBubble, ThePendingCloseSurvivesRemovingTheWhaleAndBlocksShowsUntilItRan) {
  bubble->ShowBubbleAndChat("CHAT_A", 4.4f);
  Run(1);
  // Clears the whale flag but neither the chat flag nor the timer. Until the timer runs, the state
  // is a chat without a whale, and further shows are refused.
  bubble->HideBubbleImmediate();
  EXPECT_EQ(Flags(), std::make_pair(true, false));
  EXPECT_EQ(Pending(), std::vector<std::string>{"hide_immediate"});

  Run(1);
  bubble->ShowBubbleAndChat("CHAT_B", 4.4f);
  // Had either refused show restarted the timer, the close would come at 6.4 s or 5.4 s, not
  // before the check at 4.5 s.
  bubble->ShowChat("CHAT_B", 3.4f);
  EXPECT_EQ(Flags(), std::make_pair(true, false)) << "ignored while the chat flag is set";
  EXPECT_EQ(chatText->text, "Hello A");
  EXPECT_EQ(Pending(), std::vector<std::string>{"hide_immediate"});

  Run(2.5);  // 4.5 s: the first chat's close ran
  EXPECT_EQ(Flags(), std::make_pair(false, false));
  EXPECT_EQ(Pending(), std::vector<std::string>{"hide_chat"});

  // With the chat flag cleared by the timer, the same call that was refused before now takes
  // effect.
  bubble->ShowBubbleAndChat("CHAT_B", 4.4f);
  EXPECT_EQ(Flags(), std::make_pair(true, true));
  EXPECT_EQ(chatText->text, "Hello B");
  EXPECT_EQ(Pending(), std::vector<std::string>{"show_bubble_and_chat"});
}

/* ---- the tap on the whale ---- */

TEST_F(GuideBubble, TappingTheWhaleReopensTheLastTextForAWhileUnlessAChatIsOpen) {
  // Shown with delay 0 and hidden by hand, so the only close that can run later is the one the tap
  // schedules.
  bubble->ShowBubbleAndChat("CHAT_A", 0);
  bubble->HideChat();

  ASSERT_TRUE(whale->Click());
  EXPECT_TRUE(bubble->isChatShowing());
  EXPECT_EQ(chatText->text, "Hello A");
  EXPECT_EQ(Pending(), std::vector<std::string>{"show_chat"});

  // The second tap comes at 1 s. The chat must still be open at 3.3 s and closed by 3.5 s, counted
  // from the first tap, whereas a restarted timer would end about a second later.
  Run(1);
  ArmEveryTrigger();
  ASSERT_TRUE(whale->Click());  // while the chat is open: nothing at all
  EXPECT_EQ(Pending().size(), std::size(kTriggers));
  Run(2.3);  // 3.3 s after the first tap
  EXPECT_TRUE(bubble->isChatShowing()) << "the second tap did not move the close";
  Run(0.2);
  EXPECT_FALSE(bubble->isChatShowing());
  EXPECT_EQ(Pending(), std::vector<std::string>{"hide_chat"});

  // Switched off, the component no longer listens to the button.
  bubble->SetEnabled(false);
  // Click still returns true, because the button itself works. What is gone is the controller's
  // listener, so the chat stays closed.
  ASSERT_TRUE(whale->Click());
  EXPECT_FALSE(bubble->isChatShowing());
  bubble->SetEnabled(true);
  ASSERT_TRUE(whale->Click());
  EXPECT_TRUE(bubble->isChatShowing());
}

/* ---- off-screen for a photo ---- */

TEST_F(GuideBubble, OffScreenAndBackReturnsToThePositionBeforeTheFirstFrame) {
  // The place to return to is the one recorded in Start, not the one the bubble had when it was
  // hidden.
  bubble->ShowBubbleAndChat("CHAT_A", 0);
  const auto before = Pending();
  // Differs from the recorded place, so the final check can tell (120, -340) from a return to (10,
  // 20).
  rect->anchoredPosition = {10, 20};  // the layout moved it after its first frame

  bubble->HideBubbleOnUI();
  EXPECT_EQ(rect->anchoredPosition.x, -5000);
  EXPECT_EQ(rect->anchoredPosition.y, -5000);
  // A frame passes while the bubble is away, as during a real photo, and must not pull it back or
  // record the off-screen place.
  rt.Step(kFrame);
  bubble->ShowBubbleOnUI();
  EXPECT_EQ(rect->anchoredPosition, kRestingPosition);

  EXPECT_EQ(Flags(), std::make_pair(true, true)) << "moving changes no state";
  // Compared with the list taken before the move, so neither hiding nor showing again may fire or
  // reset a trigger.
  EXPECT_EQ(Pending(), before);
}

}  // namespace
