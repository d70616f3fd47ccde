#pragma once
// Plays the game headless from a script of one command per line; the
// simulator and the end-to-end tests use it. `#` starts a comment.
//
//   wait <seconds>                     run the game that long
//   tap <x> <y>                        a finger tap, screen pixels, origin bottom left
//   tap-button <name or label>         tap the centre of a button found by object name or visible label
//   drag <x1> <y1> <x2> <y2> <seconds> a finger moved from one point to another
//   key <name> [seconds]               press a key ("escape", "space", "a", "down"), held that long (default a frame)
//   screenshot <file.png>              the screen as a PNG (relative: into the screenshot folder)
//   expect-screen <ScreenClass>        the screen shown now
//   expect-text <text>                 a visible text containing it
//   expect-log <text>                  a log line containing it, written so far
//   expect-prefs <key> [value]         a stored entry (with that value)
//   expect-no-prefs <key>              no such stored entry
//   expect-file <path>                 a non-empty file there (rest of the line; $VAR expanded,
//                                      * and ? in the file name); lists the files found
//   show-code <code name or text>      hold a printed code in front of the camera in use
//   hide-code                          take it away
//   drag-across <object> [seconds]     a finger wiped across a world object on screen
//   tap-object <object>                a tap on a world object (its collider's centre) by name
//   hold <object> [seconds] [still]    a finger held on a world object, circling a few pixels (default 1 s);
//                                      still: resting without a move
//   swipe <right|left|up|down> <pixels> [seconds] [from-x from-y]
//                                      a straight finger swipe (default 0.3 s, from the screen's centre)
//   dump-texts | dump-language | dump-prefs | dump-screen | dump-world
//
// Exit codes: 0 every line passed, 1 an expectation failed, 2 the script has
// an error (unknown command, bad argument, missing button, a command that
// could not be carried out); messages name the line. Lines, numbers and
// durations are bounded (see ScriptLine.h).

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "game/progress/AesKeySetup.h"

namespace engine {
class LogCapture;
}

namespace platform::os {
class WallClock;
}
namespace platform::ar {
class SimulatedWorld;
}

namespace kelvorn::content {
class GameSession;
}

namespace kelvorn::apps {

class Devices;

struct SimOptions {
  std::optional<std::filesystem::path> dataDir;  // none: preferences in memory
  double fps = 60;
  int width = 1080;
  int height = 1920;
  std::filesystem::path screenshotDir = ".";
  std::uint32_t seed = 1;
  bool arSimulated = false;          // a phone with AR (simulated) instead of the device camera
  std::string camera = "virtual";    // webcam[:DEVICE], file:PATH or virtual
  std::string world = "room";        // park, home or room: the simulated AR phone's surroundings
  // Where the encrypted preferences' key comes from (the simulator: the
  // user's key file, made on a first start); none: no key is set up.
  std::optional<utils::crypto::AesKeySetup::Options> aesKey;
  std::optional<std::string> database;            // --db sqlite|postgresql
  std::optional<std::filesystem::path> config;    // --config FILE
};

class SimRunner {
 public:
  explicit SimRunner(SimOptions options);
  ~SimRunner();

  // Runs every line; prints what it does and the game's log to out.
  int Run(std::istream& script, const std::string& scriptName, std::ostream& out);

  content::GameSession& game() { return *_game; }

  // Extra commands (added by the parts of the game that need them).
  using Command = std::function<void(const std::vector<std::string>& args)>;
  void AddCommand(std::string name, Command command);

 private:
  struct ScriptError {
    std::string message;
  };
  struct ExpectFailed {
    std::string message;
  };
  void Execute(const std::vector<std::string>& words, std::ostream& out);
  void Frames(double seconds);
  void Step();
  void TapAt(float x, float y);
  engine::Vec2 ScreenPointOf(const std::string& objectName);
  engine::Vec2 ScreenPointOfWorld(engine::Vec3 world, const std::string& what);
  platform::ar::SimulatedWorld& ArWorld();  // a script error without --ar sim

  SimOptions _options;
  std::unique_ptr<engine::LogCapture> _log;
  std::unique_ptr<Devices> _devices;
  std::shared_ptr<platform::os::WallClock> _clock;
  std::unique_ptr<content::GameSession> _game;
  std::map<std::string, Command> _extra;
};


}  // namespace kelvorn::apps
