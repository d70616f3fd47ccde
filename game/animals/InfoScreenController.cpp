/*
 * Drives a paged overlay whose position is held twice, in i and currentListIndex, so both must
 * change together. Arrow presses and swipes all end in Swipe, which moves the strip, picture and
 * dot by one page. OnEnable attaches the buttons and records in the preferences that the overlay
 * was seen; that record decides whether the back button only destroys the overlay or also starts
 * the intro on the main page. OnDisable detaches the buttons and returns to page 0.
 */
#include "game/animals/InfoScreenController.h"

#include <sstream>

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "game/animals/MainScreenController.h"
#include "game/progress/PrefsKey.h"
#include "game/screens/Log.h"
#include "platform/os/VenueSite.h"
#include "platform/os/WebBrowser.h"

namespace kelvorn {

void InfoScreenController::Start() {
  if (ArrowL) ArrowL->SetActive(false);
  ShowPage(i);
  LogPosition();
  if (infoContent) startPose = infoContent->anchoredPosition;
}

void InfoScreenController::OnEnable() {
  if (downloadQR) downloadQR->onClick.AddListener([] { Open(true); });
  if (privacyBTN) privacyBTN->onClick.AddListener([] { Open(false); });
  auto& prefs = runtime().prefs();
  bool firstView = false;
  // The first view has to be decided before the key is written, since afterwards HasKey can no
  // longer tell a first opening from a later one.
  if (!prefs.HasKey(PrefsKey::INFO_VIEWED)) {
    prefs.SetInt(PrefsKey::INFO_VIEWED, 1);
    prefs.Save();
    firstView = true;
  }
  if (backButton) {
    if (firstView)
      backButton->onClick.AddListener([this] { CloseAndPlay(); });
    else
      backButton->onClick.AddListener([this] { Close(); });
  }
  // The default of 1 is written only when the key is absent, so a value stored earlier survives
  // each opening of the overlay.
  if (!prefs.HasKey(PrefsKey::AUTO_PLAY)) {
    prefs.SetInt(PrefsKey::AUTO_PLAY, 1);
    prefs.Save();
  }
}

void InfoScreenController::OnDisable() {
  i = 0;
  currentListIndex = 0;
  ShowPage(0);
  MoveCircle(0);
  if (infoContent) engine::tween::MoveAnchored(*infoContent, {startPose.x, 0}, 1, true);
  if (ArrowL) ArrowL->SetActive(false);
  if (ArrowR) ArrowR->SetActive(true);
  if (downloadQR) downloadQR->onClick.RemoveAllListeners();
  if (privacyBTN) privacyBTN->onClick.RemoveAllListeners();
  if (backButton) backButton->onClick.RemoveAllListeners();
}

void InfoScreenController::NextInfo() {
  if (ArrowL) ArrowL->SetActive(true);
  // With pages 0 to 4, i > 3 means the last page: there is nothing to advance to, and only the
  // left arrow has been switched on.
  if (i > 3) return;
  StartRoutine(Swipe(-1));
  if (i == 4 && ArrowR) ArrowR->SetActive(false);
}

void InfoScreenController::PreviousInfo() {
  if (ArrowR) ArrowR->SetActive(true);
  if (i <= 0) return;
  StartRoutine(Swipe(1));
  if (i == 0 && ArrowL) ArrowL->SetActive(false);
}

void InfoScreenController::SwipeScreen(int direction) { StartRoutine(Swipe(direction)); }

// Moves by one page, or not at all at either end: -1 passes while currentListIndex is at most 3, 1
// passes from 1 up, and another direction changes no page.
engine::Routine InfoScreenController::Swipe(int direction) {
  bool moves = false;
  if (direction == -1 && currentListIndex <= 3) {
    moves = true;
    ++i;
  } else if (direction == 1 && currentListIndex >= 1) {
    moves = true;
    --i;
  }
  if (moves) {
    if (infoContent) {
      const float x = infoContent->anchoredPosition.x;
      const float w = infoContent->sizeDelta.x;
      // The strip shifts a quarter of its width per page: from x = 0 with a width of 1000,
      // direction -1 gives x = -250.
      engine::tween::MoveAnchored(*infoContent, {x + w * 0.25f * static_cast<float>(direction), 0}, 0.2f, true);
    }
    // Subtracting the direction mirrors the change made to i: -1 turns 2 into 3, and 1 turns 2
    // into 1.
    currentListIndex -= direction;
    ShowPage(i);
    MoveCircle(i);
    LogPosition();
  }
  // Both arrows are set from i even when nothing moved, because SwipeScreen arrives here without
  // touching them.
  if (ArrowL) ArrowL->SetActive(i != 0);
  if (ArrowR) ArrowR->SetActive(i != 4);
  co_await engine::WaitSeconds{0.2};
}

void InfoScreenController::ShowPage(int page) {
  // The range check guards the array index; a page outside 0 to 4 leaves the current picture in
  // place.
  if (!InfoImage || page < 0 || page >= Pages) return;
  if (auto* image = InfoImage->GetComponent<engine::ui::Image>()) image->sprite = SpriteArray[static_cast<std::size_t>(page)];
}

void InfoScreenController::MoveCircle(int page) {
  if (!BlueCircle || page < 0 || page >= Pages) return;
  const auto& dot = CirclesArray[static_cast<std::size_t>(page)];
  if (dot) BlueCircle->SetPosition(dot->position());
}

void InfoScreenController::LogPosition() {
  if (!infoContent) return;
  infoContent->SyncTransform();  // before the first frame the layout has not placed it yet
  const engine::Vec3 p = infoContent->object().position();
  std::ostringstream text;
  text << "pos  (" << p.x << ", " << p.y << ", " << p.z << ")";
  Log::log(text.str());
}

void InfoScreenController::Close() {
  if (objectParent) runtime().Destroy(objectParent.get());
}

void InfoScreenController::CloseAndPlay() {
  Close();
  if (auto* main = runtime().FindObjectOfType<MainScreenController>()) main->PlayVideo();
}

void InfoScreenController::Open(bool archive) {
  const auto& venue = platform::os::Venue();
  const auto address = archive ? venue.ArchiveAddress() : venue.PrivacyAddress();
  // Without an address from the venue the press does nothing.
  if (address) platform::os::Browser().OpenUrl(*address);
}

}  // namespace kelvorn
