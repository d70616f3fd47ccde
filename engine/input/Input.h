#pragma once
// engine::Input: touches, keys and the screen size, as one consistent
// snapshot per frame.
//
// One Input per runtime: Input::Of(runtime) makes it on first use and it dies
// with the runtime. The app (the mouse is finger 0) or a test feeds raw events
// at any time; the snapshot is taken in the runtime's Input stage, so every
// component in a frame sees the same state, and events fed during a frame are
// seen in the next.
//
// Phases: a touch is Began only in its first frame, Moved in a frame where
// its position changed, Stationary otherwise, Ended or Canceled for exactly
// one frame, after which it is gone. Every phase is seen: when a finger goes
// down and up (or a key down and up) between two snapshots, the down is seen
// in one frame and the rest of what that finger did in the next, so a tap fed
// at once is Began in one frame and Ended in the following one.
//
// Positions are pixels, origin bottom left, y up.
//
// Index: FEED, TOUCHES, KEYS, SCREEN.

#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/math/Math.h"

namespace engine {

namespace detail {
template <typename T>
T& ServiceOf(Runtime&, Stage);
}

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

const char* ToString(TouchPhase phase);

struct Touch {
  int fingerId = 0;
  Vec2 position;       // pixels, origin bottom left
  Vec2 deltaPosition;  // since the last frame; zero when it began
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  static Input& Of(Runtime& runtime);  // this runtime's input, made on first use
  static Input& Current();             // Of(Runtime::Current())

  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  /* FEED (app and tests; seen from the next snapshot on) */
  void TouchDown(int fingerId, Vec2 position);    // a finger touches; ignored while that finger is down
  void TouchMove(int fingerId, Vec2 position);    // it moves; ignored for a finger that is not down
  void TouchUp(int fingerId, Vec2 position);      // it lifts at position
  void TouchCancel(int fingerId);                 // the system took it away
  void Tap(Vec2 position, int fingerId = 0);      // down and up at once: Began, then Ended next frame
  void KeyDown(std::string_view name);            // "escape", "space", "a", "left" (any case)
  void KeyUp(std::string_view name);
  void TypeText(std::string_view utf8);           // characters typed (for input fields)

  /* TOUCHES (this frame's snapshot) */
  int touchCount() const;                   // oldest first; only the first with multi-touch off
  const Touch& GetTouch(int index) const;   // throws std::out_of_range outside 0..touchCount-1
  std::vector<Touch> touches() const;       // all of them, as GetTouch lists them
  // Off: only the first finger is listed, and a finger that goes down while
  // another is down is ignored for its whole life (it never appears later).
  // One that goes down in the frame the listed finger lifts begins in the next.
  bool multiTouchEnabled = true;

  /* KEYS (this frame's snapshot) */
  bool GetKey(std::string_view name) const;      // held
  bool GetKeyDown(std::string_view name) const;  // went down this frame
  bool GetKeyUp(std::string_view name) const;    // went up this frame
  const std::string& inputString() const { return _inputString; }  // text typed this frame
  bool anyKey() const { return !_held.empty(); }

  /* SCREEN */
  int screenWidth() const { return _screenWidth; }    // pixels; 1080 until set
  int screenHeight() const { return _screenHeight; }  // pixels; 1920 until set
  Vec2 screenSize() const { return {float(_screenWidth), float(_screenHeight)}; }
  void SetScreenSize(int width, int height);          // by the app (window size) or a test; below 1 is kept at 1

 private:
  template <typename T>
  friend T& detail::ServiceOf(Runtime&, Stage);
  explicit Input(Runtime&) {}
  void RunStage();  // takes the snapshot

  enum class Kind { Down, Move, Up, Cancel, KeyDown, KeyUp, Text };
  struct RawEvent {
    Kind kind;
    int fingerId = 0;
    Vec2 position;
    std::string text;  // key name or typed text
  };
  struct Finger {
    Touch touch;
    Vec2 lastPosition;         // position at the previous snapshot
    bool ending = false;       // lifted or cancelled: listed once more, then gone
    bool canceled = false;
    bool begunNow = false;
  };

  static std::string KeyName(std::string_view name);
  void Push(RawEvent e) { _queue.push_back(std::move(e)); }
  bool Apply(const RawEvent& e);  // false: the event waits for the next snapshot
  void Rebuild();

  std::deque<RawEvent> _queue;
  std::vector<Finger> _fingers;   // oldest first
  std::set<int> _ignored;         // fingers dropped with multi-touch off, until they lift
  std::vector<Touch> _listed;     // what GetTouch reads
  std::set<std::string, std::less<>> _held, _down, _up;
  std::set<std::string, std::less<>> _keysChangedNow;
  std::set<int> _fingersChangedNow;
  std::string _inputString;
  int _screenWidth = 1080;
  int _screenHeight = 1920;
};

}  // namespace engine
