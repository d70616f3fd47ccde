/*
 * Turns raw touch, key and text events into one stable picture per frame. Feed calls only append
 * to a queue; RunStage clears the previous frame's marks, applies what it can through Apply in
 * arrival order, and has Rebuild derive phases and deltas into the list that touch reads use. Key
 * reads look at the held, down and up sets, which change only in that stage. The queue has no
 * lock, so feeding must happen on the thread that runs the stage.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/input/RuntimeService.h"

namespace engine {

const char* ToString(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
  }
  return "?";
}

Input& Input::Of(Runtime& runtime) { return detail::ServiceOf<Input>(runtime, Stage::Input); }
Input& Input::Current() { return Of(Runtime::Current()); }

/* ---- feed ---- */

std::string Input::KeyName(std::string_view name) {
  std::string s(name);
  // tolower needs a value in the unsigned char range; a negative char would be undefined
  // behaviour. Feeds and reads both pass through here, so "Escape" matches "escape".
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

void Input::TouchDown(int fingerId, Vec2 position) { Push({Kind::Down, fingerId, position, {}}); }
void Input::TouchMove(int fingerId, Vec2 position) { Push({Kind::Move, fingerId, position, {}}); }
void Input::TouchUp(int fingerId, Vec2 position) { Push({Kind::Up, fingerId, position, {}}); }
void Input::TouchCancel(int fingerId) { Push({Kind::Cancel, fingerId, {}, {}}); }
void Input::Tap(Vec2 position, int fingerId) {
  TouchDown(fingerId, position);
  TouchUp(fingerId, position);
}
void Input::KeyDown(std::string_view name) { Push({Kind::KeyDown, 0, {}, KeyName(name)}); }
void Input::KeyUp(std::string_view name) { Push({Kind::KeyUp, 0, {}, KeyName(name)}); }
void Input::TypeText(std::string_view utf8) { Push({Kind::Text, 0, {}, std::string(utf8)}); }

void Input::SetScreenSize(int width, int height) {
  _screenWidth = std::max(1, width);
  _screenHeight = std::max(1, height);
}

/* ---- snapshot ---- */

void Input::RunStage() {
  // Fingers that ended were handled in the previous snapshot, so they go before new events are
  // read and their id may begin again.
  std::erase_if(_fingers, [](const Finger& f) { return f.ending; });
  for (auto& f : _fingers) {
    f.lastPosition = f.touch.position;
    f.begunNow = false;
  }
  _down.clear();
  _up.clear();
  _inputString.clear();
  _keysChangedNow.clear();
  _fingersChangedNow.clear();

  // A finger or key that began or ended in this snapshot keeps its later
  // events for the next one, so each phase is seen for a frame.
  std::deque<RawEvent> later;
  for (auto& e : _queue) {
    bool isKey = e.kind == Kind::KeyDown || e.kind == Kind::KeyUp;
    bool isTouch = !isKey && e.kind != Kind::Text;
    // Down, up, down for one finger in one queue takes three snapshots: Began, Ended, Began. A
    // move after a down waits too, but a move followed by an up is applied together with it.
    bool wait = (isTouch && _fingersChangedNow.contains(e.fingerId)) ||
                (isKey && _keysChangedNow.contains(e.text));
    if (!wait && !Apply(e)) {
      wait = true;
      _fingersChangedNow.insert(e.fingerId);  // its later events wait behind it
    }
    if (wait) later.push_back(std::move(e));
  }
  _queue = std::move(later);
  Rebuild();
}

bool Input::Apply(const RawEvent& e) {
  auto live = std::find_if(_fingers.begin(), _fingers.end(),
                           [&](const Finger& f) { return f.touch.fingerId == e.fingerId && !f.ending; });
  switch (e.kind) {
    case Kind::Down: {
      // A repeated down for a finger already tracked changes nothing, not even its position.
      if (live != _fingers.end() || _ignored.contains(e.fingerId)) return true;
      bool othersDown = std::any_of(_fingers.begin(), _fingers.end(), [](const Finger& f) { return !f.ending; });
      if (!multiTouchEnabled && othersDown) {
        // Remembered until its own up or cancel, so its moves find no live finger and its lift is
        // swallowed.
        _ignored.insert(e.fingerId);
        return true;
      }
      // Only the first finger is listed: while a lifted one still shows its
      // end, a new finger would be hidden in its Began frame. It begins next.
      if (!multiTouchEnabled && !_fingers.empty()) return false;
      Finger f;
      f.touch = {e.fingerId, e.position, {}, TouchPhase::Began};
      f.lastPosition = e.position;
      f.begunNow = true;
      _fingers.push_back(f);
      _fingersChangedNow.insert(e.fingerId);
      return true;
    }
    case Kind::Move:
      if (live != _fingers.end()) live->touch.position = e.position;
      return true;
    case Kind::Up:
    case Kind::Cancel:
      if (_ignored.erase(e.fingerId) > 0) return true;
      if (live == _fingers.end()) return true;
      // A cancel carries no position, so the last known one stays.
      if (e.kind == Kind::Up) live->touch.position = e.position;
      // Stays in the list for Rebuild to give it a last phase; the next RunStage removes it.
      live->ending = true;
      live->canceled = e.kind == Kind::Cancel;
      _fingersChangedNow.insert(e.fingerId);
      return true;
    case Kind::KeyDown:
      if (_held.contains(e.text)) return true;  // the system's key repeat
      _held.insert(e.text);
      _down.insert(e.text);
      _keysChangedNow.insert(e.text);
      return true;
    case Kind::KeyUp:
      // A release of a key that was not held leaves no up mark.
      if (_held.erase(e.text) == 0) return true;
      _up.insert(e.text);
      _keysChangedNow.insert(e.text);
      return true;
    case Kind::Text:
      _inputString += e.text;
      return true;
  }
  return true;
}

void Input::Rebuild() {
  _listed.clear();
  for (auto& f : _fingers) {
    Touch& t = f.touch;
    if (f.begunNow) {
      t.phase = TouchPhase::Began;
      t.deltaPosition = {};
    } else {
      // Compares with the previous snapshot, not the last event: moves from x 100 to 110 and 130
      // give a delta of 30 and Moved, while ending back at 100 gives Stationary.
      t.deltaPosition = t.position - f.lastPosition;
      if (f.ending)
        t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
      else
        t.phase = t.position == f.lastPosition ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    _listed.push_back(t);
    // Further fingers stay tracked in _fingers, only unlisted.
    if (!multiTouchEnabled) break;
  }
}

/* ---- reads ---- */

int Input::touchCount() const { return static_cast<int>(_listed.size()); }

const Touch& Input::GetTouch(int index) const {
  if (index < 0 || index >= touchCount())
    throw std::out_of_range("Touch index " + std::to_string(index) + " out of range");
  // The reference lasts until the next snapshot, when Rebuild clears the list.
  return _listed[static_cast<std::size_t>(index)];
}

std::vector<Touch> Input::touches() const { return _listed; }

bool Input::GetKey(std::string_view name) const { return _held.contains(KeyName(name)); }
bool Input::GetKeyDown(std::string_view name) const { return _down.contains(KeyName(name)); }
bool Input::GetKeyUp(std::string_view name) const { return _up.contains(KeyName(name)); }

}  // namespace engine
