#pragma once
// The top bar: logo in the current language, info, home and back buttons.
// A screen may take over the back button through BackButtonOnClick().

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace platform::l10n {
class Localization;
}

namespace kelvorn {

class ScreenManager;

class TopBarScript : public engine::Component {
 public:
  using BackClickedEvent = engine::Event<>;

  /* AUTHORED */
  engine::Ref<engine::ui::Button> infoButton;
  engine::Ref<engine::ui::Button> homeButton;
  engine::Ref<engine::ui::Button> backButton;
  engine::Ref<engine::ui::Image> logoImage;
  engine::TexturePtr polishLogoSprite;
  engine::TexturePtr englishLogoSprite;
  std::string instructionScreen;  // template path of the instructions overlay

  // The replacement back action, created empty on the first request; from
  // then on the back button raises it instead of going back.
  BackClickedEvent& BackButtonOnClick();

  // Shows the logo of a language by name; any other name is logged and the
  // logo stays. Public so that a dump or a test can ask for any name.
  void SetLogoImage(const std::string& language);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLanguageChange();
  void InfoOnClick();
  void HomeOnClick();
  void BackOnClick();

  std::unique_ptr<BackClickedEvent> _backButtonOnClick;
  engine::Ref<ScreenManager> _screenManager;
  platform::l10n::Localization* _localization = nullptr;  // the instance listened to
  engine::ListenerToken _infoToken = 0, _homeToken = 0, _backToken = 0, _languageToken = 0;
};

}  // namespace kelvorn
