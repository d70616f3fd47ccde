#pragma once
// A one-line text field. A tap focuses it; while focused it takes the text
// typed (Input::inputString) at its caret, and the keys "backspace" and
// "delete" (one code point before or after the caret), "left", "right",
// "home" and "end" (move the caret); "return" or "enter" ends the edit, as
// does a touch that begins elsewhere. Pasted text arrives as typed text.
// Control characters are dropped (one line) and malformed UTF-8 too.
// Setting the text from code raises onValueChanged only when the text
// changes, and puts the caret at the end.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {
class Input;
}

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

  std::size_t caretPosition() const { return _caret; }  // byte offset, on a code point boundary
  // Whether the caret is drawn now: focused, and in the lit half of its
  // blink (lit for 0.6 s after each edit or move, then 0.5 s on, 0.5 s off).
  bool CaretVisible() const;

 protected:
  void OnEnable() override { Show(); }
  void OnDisable() override;
  void OnPointerClick() override { ActivateInputField(); }

 private:
  friend class EventSystem;
  void Type(const Input& in);  // a frame of typing
  std::string Limit(std::string_view text) const;
  void Show();

  std::string _text;
  std::size_t _caret = 0;
  double _caretSince = 0;  // unscaled time of the last edit or move
  bool _focused = false;
};

}  // namespace engine::ui
