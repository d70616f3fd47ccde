#pragma once
// The language choice: Polish or English, then the main screen.

#include "engine/ui/Button.h"
#include "game/screens/ScreenScript.h"

namespace kelvorn {

class LanguageSelectionScreen : public ScreenScript {
 public:
  engine::Ref<engine::ui::Button> selectPolishBtn;
  engine::Ref<engine::ui::Button> selectEnglishBtn;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Choose(const char* language);
  engine::ListenerToken _polishToken = 0, _englishToken = 0;
};

}  // namespace kelvorn
