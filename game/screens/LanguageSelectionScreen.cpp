/*
 * Lets the player pick one of two languages: each button's listener calls Choose, which sets the
 * language and then requests the main screen. The listeners live from OnEnable to OnDisable.
 */
#include "game/screens/LanguageSelectionScreen.h"

#include "game/animals/MainScreenController.h"
#include "game/screens/SceneNames.h"
#include "game/screens/ScreenManager.h"
#include "platform/l10n/Localization.h"

namespace kelvorn {

void LanguageSelectionScreen::OnEnable() {
  if (selectPolishBtn) _polishToken = selectPolishBtn->onClick.AddListener([this] { Choose("Polish"); });
  if (selectEnglishBtn) _englishToken = selectEnglishBtn->onClick.AddListener([this] { Choose("English"); });
}

void LanguageSelectionScreen::OnDisable() {
  if (selectPolishBtn) selectPolishBtn->onClick.RemoveListener(_polishToken);
  if (selectEnglishBtn) selectEnglishBtn->onClick.RemoveListener(_englishToken);
  _polishToken = _englishToken = 0;
}

void LanguageSelectionScreen::Choose(const char* language) {
  platform::l10n::Localization::Current().SetLanguage(language);
  // The last argument clears the back stack, so screens stacked before the choice cannot be
  // returned to.
  if (auto* sm = ScreenManager()) sm->ShowScreen<MainScreenController>(SceneNames::MenuScene, nullptr, true, true);
}

}  // namespace kelvorn
