#include "game/screens/TopBarScript.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/animals/MainScreenController.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "platform/l10n/Localization.h"

namespace kelvorn {

using platform::l10n::Localization;

TopBarScript::BackClickedEvent& TopBarScript::BackButtonOnClick() {
  if (!_backButtonOnClick) _backButtonOnClick = std::make_unique<BackClickedEvent>();
  return *_backButtonOnClick;
}

void TopBarScript::Awake() { _screenManager = engine::Ref<ScreenManager>(ScreenManager::Instance()); }

void TopBarScript::OnEnable() {
  if (infoButton) _infoToken = infoButton->onClick.AddListener([this] { InfoOnClick(); });
  if (homeButton) _homeToken = homeButton->onClick.AddListener([this] { HomeOnClick(); });
  if (backButton) _backToken = backButton->onClick.AddListener([this] { BackOnClick(); });
  _localization = &Localization::Current();
  _languageToken = _localization->LanguageChanged.AddListener([this](const std::string&) { OnLanguageChange(); });
  SetLogoImage(Localization::Current().CurrentLanguage());
}

void TopBarScript::OnDisable() {
  if (infoButton) infoButton->onClick.RemoveListener(_infoToken);
  if (homeButton) homeButton->onClick.RemoveListener(_homeToken);
  if (backButton) backButton->onClick.RemoveListener(_backToken);
  // Tokens count per event: removing ours from an instance installed since
  // would drop someone else's listener and leave ours behind. An instance
  // that was put away may be gone, so only the installed one is touched.
  if (_localization && _localization == &Localization::Current())
    _localization->LanguageChanged.RemoveListener(_languageToken);
  _localization = nullptr;
  _infoToken = _homeToken = _backToken = _languageToken = 0;
}

void TopBarScript::OnLanguageChange() { SetLogoImage(Localization::Current().CurrentLanguage()); }

void TopBarScript::SetLogoImage(const std::string& language) {
  if (language == "Polish") {
    if (logoImage) logoImage->sprite = polishLogoSprite;
  } else if (language == "English") {
    if (logoImage) logoImage->sprite = englishLogoSprite;
  } else {
    engine::LogError("Unrecognized language.");
  }
}

void TopBarScript::InfoOnClick() { runtime().Instantiate(instructionScreen); }

void TopBarScript::HomeOnClick() {
  // Named, not the current scene: bars also sit on the AR scene's screens,
  // which hold no main screen, and there Home must still lead home.
  if (_screenManager) _screenManager->ShowScreen<MainScreenController>(SceneNames::MenuScene, nullptr, true, true);
}

void TopBarScript::BackOnClick() {
  if (_backButtonOnClick) {
    _backButtonOnClick->Invoke();
    return;
  }
  if (_screenManager) _screenManager->BackToPreviousScreen();
}

}  // namespace kelvorn
