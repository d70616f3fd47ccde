#pragma once
// A one-line text field. A tap focuses it; while focused it takes the text
// typed (Input::inputString), "backspace" removes the last character and
// "return" or "enter" ends the edit, as does a touch that begins elsewhere.
// Setting the text from code raises onValueChanged only when the text changes.

#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::ui {

class InputField : public Selectable {
 public:
  Ref<Text> textComponent;  // shows the text
  Ref<Graphic> placeholder; // enabled while the text is empty
  int characterLimit = 0;   // characters (not bytes); 0: no limit
  Event<std::string> onValueChanged;
  Event<std::string> onEndEdit;

  const std::string& text() const { return _text; }
  void SetText(std::string_view text);               // cut to the limit; raises onValueChanged on a change
  void SetTextWithoutNotify(std::string_view text);  // cut to the limit, no event

  bool isFocused() const { return _focused; }
  void ActivateInputField();    // take the typed text from the next frame on
  void DeactivateInputField();  // end the edit: raises onEndEdit when it was focused

 protected:
  void OnEnable() override { Show(); }
  void OnDisable() override;
  void OnPointerClick() override { ActivateInputField(); }

 private:
  friend class EventSystem;
  void Type(std::string_view typed, bool backspace, bool submit);  // a frame of typing
  std::string Limit(std::string_view text) const;
  void Show();

  std::string _text;
  bool _focused = false;
};

}  // namespace engine::ui
