/*
 * Turns clicks, typed keys and finger movement into widget state and events, and works out where
 * an image lands and whether an image or text draws. A changed toggle or input field stores its
 * value, updates the graphics that show it and only then invokes onValueChanged, so a listener
 * finds value and picture in agreement. InputField counts its limit in characters but holds its
 * caret as a byte offset into the UTF-8 text.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/SwipeDetector.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/input/Input.h"
#include "engine/text/Utf8.h"
#include "engine/core/Runtime.h"

// Index: Image, Text, Button, Toggle, InputField, SwipeDetector.

namespace engine::ui {
namespace {

// Bytes of the form 10xxxxxx continue a UTF-8 character, so counting the others counts characters:
// é is C3 A9, and only C3 counts.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

/* ---- Image ---- */

Rect Image::DrawRect() const {
  auto* r = rectTransform();
  if (!r) return {};
  Rect w = r->WorldRect();
  if (!preserveAspect || !sprite || sprite->width() <= 0 || sprite->height() <= 0 || w.height <= 0) return w;
  float ratio = float(sprite->width()) / float(sprite->height());
  Rect out = w;
  // A 200×100 sprite has ratio 2. In a 300×100 rect (3 > 2) it becomes 200 wide, moved in by 50;
  // in a 100×100 rect it becomes 50 high, moved up by 25.
  if (w.width / w.height > ratio) {
    out.width = w.height * ratio;
    out.x = w.x + (w.width - out.width) / 2;
  } else {
    out.height = w.width / ratio;
    out.y = w.y + (w.height - out.height) / 2;
  }
  return out;
}

bool Image::Draws() const {
  Rect r = DrawRect();
  return color.a > 0 && r.width > 0 && r.height > 0;
}

/* ---- Text ---- */

float Text::DrawnFontSize() const { return static_cast<float>(fontSize) * std::fabs(object().lossyScale().y); }

// Below half a pixel the glyphs round to nothing.
bool Text::Draws() const { return !text.empty() && DrawnFontSize() >= 0.5f && Graphic::Draws(); }

/* ---- Button ---- */

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

/* ---- Toggle ---- */

void Toggle::SetIsOn(bool on) {
  // A listener that sets the same value again ends here instead of recursing.
  if (on == _isOn) return;
  _isOn = on;
  ShowCheckmark();
  onValueChanged.Invoke(on);
}

// Does not compare first, so the checkmark is brought in line even when the value stays the same.
void Toggle::SetIsOnWithoutNotify(bool on) {
  _isOn = on;
  ShowCheckmark();
}

bool Toggle::Click() {
  if (!IsInteractable()) return false;
  SetIsOn(!_isOn);
  return true;
}

void Toggle::ShowCheckmark() {
  if (Graphic* g = graphic.get()) g->SetEnabled(_isOn);
}

/* ---- InputField ---- */

std::string InputField::Limit(std::string_view text) const {
  if (characterLimit <= 0) return std::string(text);
  int chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    // i is the first byte of the character past the limit, so no character is split: limit 2 on
    // "aéb" stops at byte 3 and keeps "aé".
    if (chars == characterLimit) return std::string(text.substr(0, i));
    ++chars;
  }
  return std::string(text);
}

void InputField::SetText(std::string_view text) {
  std::string limited = Limit(text);
  // Compared after limiting: input that differs only past the limit neither notifies nor moves the
  // caret.
  if (limited == _text) return;
  _text = std::move(limited);
  _caret = _text.size();
  Show();
  onValueChanged.Invoke(_text);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
  _text = Limit(text);
  _caret = _text.size();
  Show();
}

void InputField::ActivateInputField() {
  if (!IsInteractable() || _focused) return;
  _focused = true;
  _caret = _text.size();
  _caretSince = runtime().time().unscaledTime;
  EventSystem::Of(runtime()).Focus(this);
}

void InputField::DeactivateInputField() {
  if (!_focused) return;
  // Cleared before the event, so a listener that deactivates the field again does not cause a
  // second onEndEdit.
  _focused = false;
  onEndEdit.Invoke(_text);
}

void InputField::OnDisable() { _focused = false; }  // hidden mid-edit: the edit is dropped, not ended

bool InputField::CaretVisible() const {
  if (!_focused || !isActiveAndEnabled()) return false;
  const double since = runtime().time().unscaledTime - _caretSince;
  // Solid for 0.6 s after the last change, then half a second off and half a second on: hidden at
  // 0.8 s, visible at 1.2 s.
  return since < 0.6 || std::fmod(since - 0.6, 1.0) >= 0.5;
}

void InputField::Type(const Input& in) {
  // The edit is made on a copy, so several keys in one call give one onValueChanged. Deletions
  // come first, then caret moves, and typed text goes in where the caret ends up.
  std::string next = _text;
  std::size_t caret = std::min(_caret, next.size());
  const std::size_t before = caret;
  if (in.GetKeyDown("backspace") && caret > 0) {
    const std::size_t from = utf8::Previous(next, caret);
    next.erase(from, caret - from);
    caret = from;
  }
  if (in.GetKeyDown("delete") && caret < next.size()) next.erase(caret, utf8::Next(next, caret) - caret);
  if (in.GetKeyDown("left")) caret = utf8::Previous(next, caret);
  if (in.GetKeyDown("right")) caret = utf8::Next(next, caret);
  if (in.GetKeyDown("home")) caret = 0;
  if (in.GetKeyDown("end")) caret = next.size();
  // One line: control characters go; so do bytes that are not UTF-8 (a paste
  // from elsewhere), so the text stays well formed for whoever reads it.
  std::string typed;
  for (char c : utf8::Sanitize(in.inputString()))
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) typed += c;
  // Past the limit, only what still fits goes in.
  if (characterLimit > 0) {
    // The inner min keeps the unsigned subtraction from wrapping when the text is already over the
    // limit. Limit 10 with 8 characters leaves room for 2.
    const std::size_t room = static_cast<std::size_t>(characterLimit) - std::min<std::size_t>(utf8::Count(next), characterLimit);
    std::size_t cut = 0;
    for (std::size_t n = 0; cut < typed.size() && n < room; ++n) cut = utf8::Next(typed, cut);
    typed.resize(cut);
  }
  next.insert(caret, typed);
  caret += typed.size();
  // Worked out before next is moved into _text; afterwards the comparison would mean nothing.
  const bool moved = caret != before || next != _text;
  if (next != _text) {
    _text = std::move(next);
    Show();
    onValueChanged.Invoke(_text);
  }
  // Clamped again because a listener may have set a shorter text.
  _caret = std::min(caret, _text.size());
  if (moved) _caretSince = runtime().time().unscaledTime;
  // Comes last, so onEndEdit receives what was typed in the same call.
  if (in.GetKeyDown("return") || in.GetKeyDown("enter")) DeactivateInputField();
}

void InputField::Show() {
  if (Text* t = textComponent.get()) t->text = _text;
  if (Graphic* p = placeholder.get()) p->SetEnabled(_text.empty());
}

/* ---- SwipeDetector ---- */

void SwipeDetector::Judge(Vec2 from, Vec2 to) {
  Canvas* c = CanvasOf(object());
  float scale = c ? c->scaleFactor() : 1;
  float dx = (to.x - from.x) / scale;
  float dy = (to.y - from.y) / scale;
  // Distances are in canvas units: at scale 2, a 120 pixel drag counts as 60. Mostly vertical and
  // exactly diagonal drags are no swipe.
  if (std::fabs(dx) < minDistance || std::fabs(dx) <= std::fabs(dy)) return;
  onSwipe.Invoke(dx < 0 ? Direction::Left : Direction::Right);
}

}  // namespace engine::ui
