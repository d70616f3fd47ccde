// The send-score panel over the real progress managers and a real SQLite
// store: what it writes, when it refuses, what the player sees at each step,
// and how it resets when hidden.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/leaderboard/CloudDbInit.h"
#include "game/progress/ScoreManager.h"
#include "platform/l10n/Localization.h"
#include "tests/game/leaderboard/LeaderboardWorld.h"

namespace kelvorn::testing {
namespace {

using platform::clouddb::Fields;
using platform::clouddb::Timestamp;
using platform::clouddb::Value;
using platform::l10n::Localization;
using platform::os::NetworkReachability;

// Makes a small term table current for the lifetime of the object and puts the former one back at
// the end. Every term lists Polish first and English second, and the tests below expect the
// English text.
struct ScopedTerms {
  Localization localization{{{"T_SEND", {"Wyślij wynik", "Send your score"}},
                             {"T_SENT", {"Wysłano!", "Sent!"}},
                             {"T_NO_NET", {"Brak internetu", "No internet"}},
                             {"T_NOT_SENT", {"Nie wysłano", "Not sent"}}}};
  // The initialiser itself does the installing. It has to stay below localization, because members
  // are initialised in the order they are declared and SetCurrent receives that member's address.
  Localization* previous = Localization::SetCurrent(&localization);
  ~ScopedTerms() { Localization::SetCurrent(previous); }
};

// The raw pointers stay null until BootWithPanel fills them with objects created through the
// runtime. A test therefore runs BootWithPanel, then Open, then Fill, and sets up backend, network
// or clock before the boot where the boot should see it.
struct Panel : LeaderboardWorld {
  ScopedTerms terms;  // outlives the runtime
  engine::SceneObject *panel = nullptr, *errorLabel = nullptr, *openButton = nullptr;
  engine::ui::InputField *name = nullptr, *mail = nullptr;
  engine::ui::Button* send = nullptr;
  engine::ui::Text* title = nullptr;
  CloudDbInit* init = nullptr;

  // Builds the two-object shape of an input field: the field itself and a child "Text" object,
  // whose Text component is linked through textComponent.
  engine::ui::InputField& Field(engine::Runtime& r, const char* n, engine::SceneObject& parent) {
    auto& o = r.CreateObject(n, &parent);
    o.AddComponent<engine::ui::RectTransform>();
    auto& f = o.AddComponent<engine::ui::InputField>();
    auto& t = r.CreateObject("Text", &o);
    t.AddComponent<engine::ui::RectTransform>();
    f.textComponent = &t.AddComponent<engine::ui::Text>();
    return f;
  }

  // A game that ran 20 minutes in the maze and ended now; the panel built
  // hidden, as the score screen's scene builds it.
  void BootWithPanel() {
    // The seeds are stored before Boot, so the managers start up with a finished game. With start
    // 20 minutes ago and finish now, the expected score is 150 - 20 + 10 = 140; the two marks add
    // 10 just once.
    SeedRunningGame(20 * kMinute);
    (*disk)[std::string(PrefsKey::GAME_FINISH_TIMESTAMP)] = std::to_string(clock->NowMs());
    SeedMark(Animal::BlueWhale);
    SeedMark(Animal::BlueWhaleWithMom);
    Boot();
    rt->Instantiate([&](engine::Runtime& r) {
      auto& canvas = r.CreateObject("Canvas");
      canvas.AddComponent<engine::ui::Canvas>();
      openButton = &r.CreateObject("SendScoreButton", &canvas);
      panel = &r.CreateObject("SendScorePopUp", &canvas);
      panel->AddComponent<engine::ui::RectTransform>();
      // Hidden before CloudDbInit is added, so its Start waits for Open. By then every reference
      // assigned below is in place.
      panel->SetActive(false);
      auto& titleObject = r.CreateObject("Title", panel);
      titleObject.AddComponent<engine::ui::RectTransform>();
      title = &titleObject.AddComponent<engine::ui::Text>();
      auto& localizer = titleObject.AddComponent<platform::l10n::Localizer>();
      localizer.term = "T_SEND";
      name = &Field(r, "NameField", *panel);
      mail = &Field(r, "MailField", *panel);
      errorLabel = &r.CreateObject("ErrorLabel", panel);
      errorLabel->SetActive(false);
      auto& sendObject = r.CreateObject("SendButton", panel);
      sendObject.AddComponent<engine::ui::RectTransform>();
      send = &sendObject.AddComponent<engine::ui::Button>();
      send->interactable = false;
      auto& c = panel->AddComponent<CloudDbInit>();
      c.sendScore = "T_SEND";
      c.sent = "T_SENT";
      c.noInternetConnection = "T_NO_NET";
      c.notSent = "T_NOT_SENT";
      c.sTitle = &localizer;
      c.inputFieldName = name;
      c.inputFieldMail = mail;
      c.errorLabel = errorLabel;
      c.sendBTN = send;
      c.sendScorePanel = panel;
      c.sendButtonOnMain = openButton;
      init = &c;
      return &canvas;
    });
  }
  void Open() {
    // Needed before Fill: until Start has run, the fields are not bound and a change to them would
    // not reach the panel.
    panel->SetActive(true);
    rt->Step(1.0 / 60);  // the panel's first frame: its Start binds the fields
  }
  void Fill(const std::string& n, const std::string& m) {
    name->SetText(n);
    mail->SetText(m);
  }
  // Presses Send as a tap would: only while it is interactable.
  bool PressSend() { return send->Click(); }
};

// Builds the complete field set, so comparing it with a stored document also fails on a missing or
// an extra field. Value types count too: score and year are 32-bit integers, both times are
// millisecond Timestamps.
Fields ExpectedDocument(const std::string& name, const std::string& mail, std::int32_t score, std::int32_t year,
                        std::int64_t startMs, std::int64_t endMs) {
  return {{"name", name},        {"email", mail},
          {"score", score},      {"year", year},
          {"startTime", Timestamp{startMs}}, {"endTime", Timestamp{endMs}}};
}

TEST_F(Panel, SendsTheScoreDocumentUnderTheAddressAsTyped) {
  BootWithPanel();
  Open();
  EXPECT_EQ(title->text, "Send your score");
  EXPECT_FALSE(send->interactable) << "set up disabled";
  // The fields are changed one at a time to show that Send needs a change in both, not in either.
  name->SetText("Zosia");
  EXPECT_FALSE(send->interactable) << "the address has not changed yet";
  mail->SetText("Zosia.Kowalska@Poczta.PL");
  ASSERT_TRUE(send->interactable);

  ASSERT_TRUE(PressSend());
  EXPECT_FALSE(send->interactable) << "disabled while the write is in flight";
  Settle();
  EXPECT_EQ(title->text, "Sent!");
  EXPECT_TRUE(ScoreManager::HasScoreBeenSent());
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, "Zosia.Kowalska@Poczta.PL") << "capital letters kept";
  // 20 minutes played, one collectable animal (the guide whale): 150 - 20 + 10
  EXPECT_EQ(stored[0].fields,
            ExpectedDocument("Zosia", "Zosia.Kowalska@Poczta.PL", 140, 2025, kNoon - 20 * kMinute, kNoon));

  // an address that differs only in case is a document of its own
  ScoreManager::ResetSentScoreData();
  // Only the address is typed again. The name's earlier change still counts after a successful
  // send, so this single edit is enough to enable Send.
  mail->SetText("zosia.kowalska@poczta.pl");
  ASSERT_TRUE(PressSend());
  Settle();
  EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(Panel, AnInvalidAddressShowsTheErrorAndSendsNothing) {
  BootWithPanel();
  Open();
  struct Case {
    const char* mail;
    const char* why;
  } cases[] = {
      {"jan/kowalski@poczta.pl", "a solidus, though an atom may hold one"},
      {"jan.kowalski", "no domain"},
      {"jan..kowalski@poczta.pl", "a doubled full stop"},
      {"jan@poczta", "a domain of one label"},
  };
  // Each turn starts from the error the previous one left behind. The name is "Jan" throughout, so
  // from the second turn on it is the new address that hides the label and enables Send again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Fill("Jan", c.mail);
    ASSERT_TRUE(send->interactable);
    EXPECT_FALSE(errorLabel->activeSelf());
    ASSERT_TRUE(PressSend());
    EXPECT_TRUE(errorLabel->activeSelf());
    EXPECT_FALSE(send->interactable) << "disabled until the next change";
    EXPECT_FALSE(PressSend());
  }
  // Frames run before the count is read, so a write started by mistake would have had time to
  // reach the backend.
  Settle();
  EXPECT_EQ(backend->writes, 0);
  mail->SetText("jan@poczta.pl");
  EXPECT_FALSE(errorLabel->activeSelf()) << "a change hides the error";
  EXPECT_TRUE(send->interactable);
}

// Send depends on whether the fields were changed, not on what they hold. The address is checked
// when Send is pressed; the name may be empty.
TEST_F(Panel, AnEmptyNameIsSentOnceTheNameFieldHasChanged) {
  BootWithPanel();
  Open();
  mail->SetText("ola@poczta.pl");
  EXPECT_FALSE(send->interactable);
  name->SetText("x");
  name->SetText("");  // emptied again: still a change
  ASSERT_TRUE(send->interactable);
  ASSERT_TRUE(PressSend());
  Settle();
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  // The field is stored as an empty string rather than left out: at() would throw if the key were
  // absent.
  EXPECT_EQ(stored[0].fields.at("name"), Value(std::string()));
}

TEST_F(Panel, WithoutANetworkAServerIsNotAskedAndSendCanBePressedAgainAtOnce) {
  // Makes the backend count as a remote server, so reachability matters. The next test leaves this
  // flag alone and sends with the same unreachable network.
  backend->needsNetwork = true;
  network->Set(NetworkReachability::NotReachable);
  BootWithPanel();
  Open();
  Fill("Ala", "ala@poczta.pl");
  // The second press comes without any edit in between. Unlike an invalid address, a missing
  // network neither disables Send nor asks for a new change.
  for (int press = 0; press < 2; ++press) {
    ASSERT_TRUE(PressSend()) << "press " << press;
    EXPECT_EQ(title->text, "No internet");
    EXPECT_TRUE(send->interactable);
  }
  Settle();
  EXPECT_EQ(backend->writes, 0);
  EXPECT_FALSE(ScoreManager::HasScoreBeenSent());
  // Reachability is looked up again at the press: the panel is not reopened and the fields are not
  // touched before the send succeeds.
  network->Set(NetworkReachability::Reachable);
  ASSERT_TRUE(PressSend());
  Settle();
  EXPECT_EQ(title->text, "Sent!");
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(Panel, TheEmbeddedStoreNeedsNoNetwork) {
  network->Set(NetworkReachability::NotReachable);
  BootWithPanel();
  Open();
  Fill("Ala", "ala@poczta.pl");
  ASSERT_TRUE(PressSend());
  Settle();
  EXPECT_EQ(title->text, "Sent!");
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(Panel, AFailedWriteSaysNotSentAndLetsThePlayerTryAgain) {
  // Capturing starts before the failing write, so the error logged for it can be found below.
  engine::LogCapture log;
  backend->fail = true;
  BootWithPanel();
  Open();
  Fill("Ala", "ala@poczta.pl");
  ASSERT_TRUE(PressSend());
  Settle();
  EXPECT_EQ(title->text, "Not sent");
  EXPECT_TRUE(send->interactable);
  EXPECT_FALSE(ScoreManager::HasScoreBeenSent());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the server went away"));
  // Five seconds is longer than the three after which a successful send closes the panel, so a
  // closing timer started by mistake would show here.
  rt->RunFor(5);
  EXPECT_TRUE(panel->activeSelf()) << "a failure does not close the panel";

  backend->fail = false;
  // The retry uses the text already in the fields; a failed write keeps what the player typed and
  // leaves Send enabled.
  ASSERT_TRUE(PressSend());
  Settle();
  EXPECT_EQ(title->text, "Sent!");
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(Panel, OneWriteInFlightAtATime) {
  backend->Hold();
  BootWithPanel();
  Open();
  Fill("Ala", "ala@poczta.pl");
  ASSERT_TRUE(PressSend());
  // Time is advanced with RunFor because Settle waits for running jobs to reach zero, which cannot
  // happen while the backend holds the write.
  rt->RunFor(1);
  EXPECT_FALSE(send->interactable);
  EXPECT_FALSE(PressSend());
  EXPECT_EQ(title->text, "Send your score") << "no answer yet";
  // Release has to come before Settle, which would otherwise step for 30 seconds and then fail.
  backend->Release();
  Settle();
  EXPECT_EQ(backend->writes, 1);
  EXPECT_EQ(title->text, "Sent!");
}

TEST_F(Panel, ClosesThreeSecondsAfterSuccessWithItsOpeningButton) {
  BootWithPanel();
  Open();
  Fill("Ala", "ala@poczta.pl");
  ASSERT_TRUE(PressSend());
  Settle();
  ASSERT_EQ(title->text, "Sent!");
  // Settle has already used a few frames of the three seconds, at least two of 1/60 s after the
  // job ended. So 2.8 s more stays just under the limit, and a further 0.3 s brings the total to
  // about 3.1 s, past it.
  rt->RunFor(2.8);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(openButton->activeSelf());
  rt->RunFor(0.3);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(openButton->activeSelf());
}

TEST_F(Panel, HidingResetsThePanel) {
  BootWithPanel();
  Open();
  // The address has a space and no @, so pressing Send brings up the error and the panel has
  // something to reset.
  Fill("Ala", "zły adres");
  ASSERT_TRUE(PressSend());
  ASSERT_TRUE(errorLabel->activeSelf());
  // The checks that follow run without a frame in between, so the reset has to happen during
  // SetActive itself.
  panel->SetActive(false);
  EXPECT_EQ(name->text(), "");
  EXPECT_EQ(mail->text(), "");
  EXPECT_FALSE(send->interactable);
  Open();
  EXPECT_EQ(title->text, "Send your score");
  mail->SetText("ala@poczta.pl");
  EXPECT_FALSE(send->interactable) << "the flags were cleared: the name has not changed since";
  EXPECT_FALSE(PressSend());
}

TEST_F(Panel, ASuccessArrivingAfterThePanelClosedStillCountsAndKeepsThePanelReset) {
  backend->Hold();
  BootWithPanel();
  Open();
  Fill("Ala", "ala@poczta.pl");
  ASSERT_TRUE(PressSend());
  rt->Step(1.0 / 60);
  panel->SetActive(false);
  // The answer is let through only after the panel is hidden, so the result is handled while the
  // panel is inactive. It must still record the score as sent and hide the opening button, without
  // leaving "Sent!" as the title.
  backend->Release();
  Settle();
  EXPECT_TRUE(ScoreManager::HasScoreBeenSent());
  EXPECT_FALSE(openButton->activeSelf()) << "sent: nothing more to open";
  panel->SetActive(true);
  rt->Step(1.0 / 60);
  EXPECT_EQ(title->text, "Send your score") << "not the sent title of a panel closed before";
  EXPECT_FALSE(send->interactable);
}

// Two games, the same address: the second document replaces the first, even
// with a lower score.
TEST_F(Panel, TheSameAddressTwiceLeavesTheSecondDocument) {
  BootWithPanel();
  Open();
  Fill("Ala", "ala@poczta.pl");
  ASSERT_TRUE(PressSend());
  Settle();
  // the next game: longer, and sent a day later
  panel->SetActive(false);
  ScoreManager::ResetSentScoreData();
  clock->AdvanceMs(24 * 60 * kMinute);
  // A game of 50 minutes scores 150 - 50 + 10 = 110, below the 140 of the first. The stored 110
  // proves that the later document wins, not the better one.
  prefs().SetString(std::string(PrefsKey::GAME_START_TIMESTAMP), std::to_string(clock->NowMs() - 50 * kMinute));
  prefs().SetString(std::string(PrefsKey::GAME_FINISH_TIMESTAMP), std::to_string(clock->NowMs()));
  prefs().Save();
  Open();
  // Hiding the panel cleared its fields and change flags, so typing the same address again counts
  // as a change.
  Fill("Ala 2", "ala@poczta.pl");
  ASSERT_TRUE(PressSend());
  Settle();
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].fields.at("name"), Value(std::string("Ala 2")));
  EXPECT_EQ(stored[0].fields.at("score"), Value(std::int32_t{150 - 50 + 10}));
}

// The year is the local year at the moment of sending: a game of New Year's
// Eve sent after midnight counts for the new year, in the player's time zone.
TEST_F(Panel, TheYearIsTheLocalYearOfSending) {
  const std::int64_t newYearsEveUtc = 1'767'222'000'000;  // 2025-12-31 23:00 UTC
  // Set before BootWithPanel, which derives the start and finish of the seeded game from this
  // clock.
  clock->SetNowMs(newYearsEveUtc);
  clock->SetUtcOffsetMinutes(60);  // 2026-01-01 00:00 in Warsaw
  BootWithPanel();
  Open();
  Fill("Ala", "ala@poczta.pl");
  ASSERT_TRUE(PressSend());
  Settle();
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  // In UTC the moment of sending still lies in 2025; the offset of 60 minutes carries it to
  // midnight and into 2026.
  EXPECT_EQ(stored[0].fields.at("year"), Value(std::int32_t{2026}));
  // The offset affects the year alone: the start time stays in UTC milliseconds, 20 minutes before
  // the send.
  EXPECT_EQ(stored[0].fields.at("startTime"), Value(Timestamp{newYearsEveUtc - 20 * kMinute}));
}

}  // namespace
}  // namespace kelvorn::testing
