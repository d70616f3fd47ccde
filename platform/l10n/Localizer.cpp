#include "platform/l10n/Localizer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "platform/l10n/Localization.h"

namespace platform::l10n {

void Localizer::SetTerm(std::string newTerm) {
  term = std::move(newTerm);
  if (isActiveAndEnabled()) Refresh();
}

void Localizer::Refresh() {
  auto* text = GetComponent<engine::ui::Text>();
  // No term means no text: a screen reused for an animal without one must
  // not keep showing the previous animal's words.
  if (term.empty()) {
    if (text) text->text.clear();
    return;
  }
  if (!text) {
    if (!_warnedNoText) engine::LogError("Localizer on " + object().name() + " has no Text to show its term");
    _warnedNoText = true;
    return;
  }
  text->text = Localization::Current().GetText(term);
}

void Localizer::OnEnable() {
  _subscribed = &Localization::Current();
  _token = _subscribed->LanguageChanged.AddListener([this](const std::string&) { Refresh(); });
  Refresh();
}

void Localizer::OnDisable() {
  // Only from the instance still installed: one a test has put away may be gone.
  if (_subscribed && _subscribed == &Localization::Current()) _subscribed->LanguageChanged.RemoveListener(_token);
  _subscribed = nullptr;
}

}  // namespace platform::l10n
