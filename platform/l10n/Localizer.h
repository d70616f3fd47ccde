#pragma once
// A localizer binds the Text widget on its object to a term: while active
// it shows the term's text in the current language, and shows it again on
// every LanguageChanged. It subscribes when it becomes active and
// unsubscribes when it becomes inactive. An empty term shows no text.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine::ui {
class Text;
}

namespace platform::l10n {

class Localization;

class Localizer : public engine::Component {
 public:
  std::string term;  // authored

  void SetTerm(std::string newTerm);  // shows it at once when active
  void Refresh();                     // shows the current term's text now

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Localization* _subscribed = nullptr;  // the instance listened to
  engine::ListenerToken _token = 0;
  bool _warnedNoText = false;
};

}  // namespace platform::l10n
