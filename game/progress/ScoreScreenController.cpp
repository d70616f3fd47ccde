/*
 * Fills the score screen's texts on activation and keeps score and time current through manager
 * events until it is disabled. Awake looks up the two managers first; OnEnable reads the play time
 * once and uses that result for the score, the first timer text and the decision to offer sending.
 * The title and animal counts come from stored progress and are not refreshed by the events.
 */
#include "game/progress/ScoreScreenController.h"

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/animals/Animal.h"
#include "game/animals/AnimalUtil.h"
#include "game/progress/GameProgress.h"
#include "game/progress/PlayTimeManager.h"
#include "game/progress/ScoreManager.h"
#include "game/progress/TimerUtils.h"
#include "platform/l10n/Localization.h"

namespace kelvorn {
namespace {

// Each placeholder is replaced once, at its first occurrence, and a missing one is skipped: "{0} /
// {1}" with 3 and 12 gives "3 / 12".
std::string Format2(std::string format, const std::string& a, const std::string& b) {
  auto put = [&](const std::string& key, const std::string& value) {
    if (auto at = format.find(key); at != std::string::npos) format.replace(at, key.size(), value);
  };
  put("{0}", a);
  put("{1}", b);
  return format;
}

}  // namespace

void ScoreScreenController::Awake() {
  _scoreManager = engine::Ref<ScoreManager>(ScoreManager::Instance());
  _playTimeManager = engine::Ref<PlayTimeManager>(PlayTimeManager::Instance());
}

void ScoreScreenController::OnEnable() {
  auto& prefs = runtime().prefs();
  // Until BlueWhale is collected the title term is left alone; after that BlueWhaleWithMom picks
  // the finished or the in-progress term.
  if (GameProgress::IsCollected(prefs, Animal::BlueWhale) && scoreInfoLocalize)
    scoreInfoLocalize->SetTerm(GameProgress::IsCollected(prefs, Animal::BlueWhaleWithMom) ? scoreTitleTextFinished
                                                                                          : scoreTitleTextInProgress);
  const std::optional<std::int64_t> played = ReadablePlayTime();
  // An unreadable play time makes the total 0 without asking the score manager.
  if (totalScoreTXT)
    totalScoreTXT->text = std::to_string(_scoreManager && played ? _scoreManager->GetCurrentScore() : 0);
  if (collectedAnimalsTXT)
    collectedAnimalsTXT->text = Format2("{0} / {1}", std::to_string(GetNumberOfCollectedAnimals()),
                                        std::to_string(AnimalUtil::CollectableAnimals().size()));
  if (savedAnimalsTXT)
    savedAnimalsTXT->text = Format2("{0} / {1}", std::to_string(GetNumberOfSavedAnimals()),
                                    std::to_string(AnimalUtil::AnimalsToRescue().size()));

  if (_scoreManager) _scoreToken = _scoreManager->ScoreChanged.AddListener([this](std::int32_t s) { OnScoreChanged(s); });
  if (_playTimeManager) {
    OnTimerTick(played.value_or(0));
    _tickToken = _playTimeManager->TimerTick.AddListener([this](std::int64_t t) { OnTimerTick(t); });
  }

  // A play time of 0 still passes, because played tests whether a value is present, not its size.
  const bool sendAllowed = played && GameProgress::NoneTakenAtHome(prefs) && GameProgress::FinishedInMaze(prefs) &&
                           !ScoreManager::HasScoreBeenSent();
  if (sendScoreBTN) sendScoreBTN->object().SetActive(sendAllowed);
  if (sendScorePopUp) sendScorePopUp->SetActive(sendAllowed);
  if (sendScoreBTN)
    sendScoreBTN->onClick.AddListener([this] {
      if (sendScorePopUp) sendScorePopUp->SetActive(true);
    });
}

void ScoreScreenController::OnDisable() {
  if (_scoreManager) _scoreManager->ScoreChanged.RemoveListener(_scoreToken);
  if (_playTimeManager) _playTimeManager->TimerTick.RemoveListener(_tickToken);
  _scoreToken = _tickToken = 0;
  // No token is kept for the click lambda, so the button's listeners are removed as a whole.
  if (sendScoreBTN) sendScoreBTN->onClick.RemoveAllListeners();
}

void ScoreScreenController::OnScoreChanged(std::int32_t newScore) {
  if (totalScoreTXT) totalScoreTXT->text = std::to_string(newScore);
}

void ScoreScreenController::OnTimerTick(std::int64_t timeInMs) {
  const std::string& language = platform::l10n::Localization::Current().CurrentLanguage();
  std::string format;
  if (language == "Polish") {
    format = "{0} min. i {1} sek.";
  } else if (language == "English") {
    format = "{0} min. and {1} sec.";
  } else {
    engine::LogError("Unrecognized language.");
    return;
  }
  // Hours are not split off, so minutes may exceed 59: 3725000 ms gives 3725 seconds, shown as 62
  // and 5.
  std::int32_t secs = TimerUtils::WholeSeconds(timeInMs);
  std::int32_t minutes = secs < 60 ? 0 : secs / 60;
  if (timerTXT) timerTXT->text = Format2(format, std::to_string(minutes), std::to_string(secs % 60));
}

// Without a manager the result is 0, a present value, so it does not block sending. Of the
// exceptions, std::invalid_argument alone becomes nullopt; others reach the caller.
std::optional<std::int64_t> ScoreScreenController::ReadablePlayTime() const {
  if (!_playTimeManager) return 0;
  try {
    return _playTimeManager->GetCurrentPlayTimeInMs();
  } catch (const std::invalid_argument& e) {
    engine::LogWarning(std::string("Score screen: ") + e.what() + "; shown as no game");
    return std::nullopt;
  }
}

int ScoreScreenController::GetNumberOfCollectedAnimals() const {
  int n = 0;
  for (Animal a : AnimalUtil::CollectableAnimals()) n += GameProgress::IsCollected(runtime().prefs(), a);
  return n;
}

// Uses the same IsCollected test as the count above, over AnimalsToRescue instead.
int ScoreScreenController::GetNumberOfSavedAnimals() const {
  int n = 0;
  for (Animal a : AnimalUtil::AnimalsToRescue()) n += GameProgress::IsCollected(runtime().prefs(), a);
  return n;
}

}  // namespace kelvorn
