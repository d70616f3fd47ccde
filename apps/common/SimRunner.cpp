/*
 * Plays a script against a headless game in simulated time. The constructor installs a
 * process-wide clock, browser and share sheet before it creates the game session, and the
 * destructor takes them off after the session is gone. Run reads and splits each line and passes
 * the words to Execute, which feeds input to the runtime and advances it frame by frame through
 * Step so that the game can react. Failures travel as exceptions: ScriptError ends the script with
 * 2, ExpectFailed with 1.
 */
#include "apps/common/SimRunner.h"

#include "apps/common/Database.h"

#include "apps/common/Devices.h"
#include "apps/common/ScriptLine.h"
#include "platform/ar/SimulatedWorld.h"
#include "platform/os/Gallery.h"
#include "platform/os/Share.h"
#include "platform/os/WallClock.h"
#include "platform/os/WebBrowser.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "content/Game.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFinds.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TypeName.h"

namespace kelvorn::apps {

namespace {

double Number(const std::string& word, const char* what) { return ScriptNumber(word, what); }

// Rebuilds a phrase from its words with single spaces: extra spaces survive only inside quotes.
// When from is past the last word the result is empty.
std::string Join(const std::vector<std::string>& words, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) out += (i > from ? " " : "") + words[i];
  return out;
}

// A float gets six decimals from std::to_string, so expect-prefs must name a stored 0.5 as
// 0.500000.
std::string PrefText(const engine::PrefValue& v) {
  if (auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) return std::to_string(*f);
  return std::get<std::string>(v);
}

// $NAME and ${NAME} replaced by the environment's values; an unset or empty
// one is a script error rather than a path that quietly means something else.
std::string ExpandVariables(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '$') {
      out += text[i++];
      continue;
    }
    const bool braced = i + 1 < text.size() && text[i + 1] == '{';
    // For ${HOME}/a the name runs from index 2 to 6, and the scan goes on at 7, behind the closing
    // brace; for $HOME/a it runs from 1 to 5 and goes on at 5.
    std::size_t start = i + (braced ? 2 : 1), end = start;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    if (end == start || (braced && (end >= text.size() || text[end] != '}')))
      throw std::invalid_argument("a '$' not followed by a variable name");
    const std::string name = text.substr(start, end - start);
    const char* value = std::getenv(name.c_str());
    if (!value || !*value) throw std::invalid_argument("the variable " + name + " is not set");
    // The value is copied as it is and not scanned again, so a '$' inside it stays a plain
    // character.
    out += value;
    i = end + (braced ? 1 : 0);
  }
  return out;
}

// Regular, non-empty files whose path matches the pattern; wildcards only in
// its last part, so a pattern never walks a tree. Sorted, for a stable report.
std::vector<std::filesystem::path> FilesMatching(const std::filesystem::path& pattern) {
  namespace fs = std::filesystem;
  std::vector<fs::path> found;
  const std::string last = pattern.filename().string();
  const fs::path folder = pattern.parent_path();
  // A folder that is missing or cannot be read ends the loop through ec and gives an empty list,
  // which expect-file reports as no match.
  std::error_code ec;
  if (folder.string().find_first_of("*?[") != std::string::npos)
    throw std::invalid_argument("wildcards only in the file name");
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
    // With FNM_PERIOD a leading dot must be written out, so *.png does not match a hidden file.
    if (::fnmatch(last.c_str(), it->path().filename().c_str(), FNM_PERIOD) != 0) continue;
    std::error_code e;
    // On an error file_size returns the largest uintmax_t, which passes the > 0 test, so e has to
    // be looked at after it.
    if (it->is_regular_file(e) && it->file_size(e) > 0 && !e) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

namespace {

// Wall-clock time that moves with the simulated frames, so that a script's
// "wait 60" is a minute of play time whatever the host does.
class SimulatedWallClock : public platform::os::WallClock {
 public:
  explicit SimulatedWallClock(std::int64_t startMs) : _startMs(startMs) {}
  std::int64_t NowMs() const override {
    auto* rt = engine::Runtime::CurrentOrNull();
    // Without a runtime the clock stands at its start value plus the offset. unscaledTime is in
    // seconds: 1.5 adds 1500 ms.
    return _startMs + (rt ? static_cast<std::int64_t>(rt->time().unscaledTime * 1000.0) : 0) + _offsetMs;
  }
  // Derived from NowMs, so a script that waits past midnight gets the next day's date.
  platform::os::CalendarDate LocalDate() const override { return platform::os::DateOfMs(NowMs()); }
  // Moves later readings forward without playing a frame.
  void Advance(std::int64_t ms) { _offsetMs += ms; }

 private:
  std::int64_t _startMs;
  std::int64_t _offsetMs = 0;
};

}  // namespace

// The order counts: clock, data folder and devices are in place before the session is made, so the
// game's start-up already meets them, and StageWorld comes last because it needs the session's
// runtime. Unknown camera or world options leave as std::invalid_argument, an unreadable
// configuration as DbError.
SimRunner::SimRunner(SimOptions options) : _options(std::move(options)) {
  // The host's time is read once as the starting point; from then on the clock follows the frames.
  _clock = std::make_shared<SimulatedWallClock>(platform::os::SystemWallClock().NowMs());
  platform::os::SetClock(_clock);
  // Headless: a link the game opens is written to the log, where a script can expect it.
  platform::os::SetBrowser(std::make_shared<platform::os::LoggingWebBrowser>());
  // A shared photo is written, and where it went is logged, as no one is there to pick an app.
  platform::os::SetShareSheet(std::make_shared<platform::os::LoggingShareSheet>());
  if (_options.dataDir) platform::os::SetDataFolder(*_options.dataDir);
  // Made before the session, so that expect-log can look for lines from the game's start-up too.
  _log = std::make_unique<engine::LogCapture>();
  _devices = std::make_unique<Devices>(DeviceOptions{_options.arSimulated, _options.camera, _options.world});
  content::GameSession::Options game;
  if (_options.dataDir) game.prefsFile = *_options.dataDir / "prefs.sqlite";
  game.aesKey = _options.aesKey;
  game.database = DatabaseSettings(_options.dataDir, _options.database, _options.config);
  // Seed and screen size must be set before the first scene, whose layout and random draws would
  // otherwise start from other values. The lambda keeps this, so it relies on the runner staying
  // where it is.
  game.beforeFirstScene = [this](engine::Runtime& rt) {
    rt.Seed(_options.seed);
    engine::Input::Of(rt).SetScreenSize(_options.width, _options.height);
  };
  _game = std::make_unique<content::GameSession>(std::move(game));
  _devices->StageWorld(_game->runtime());
}

SimRunner::~SimRunner() {
  _game.reset();  // the scenes go before the devices they use
  _devices.reset();
  // Taken off only now, when no game is left that could ask for them.
  platform::os::SetClock(nullptr);
  platform::os::SetBrowser(nullptr);
  platform::os::SetShareSheet(nullptr);
  platform::os::SetDataFolder({});
}

// A second command of the same name replaces the first. Execute tries its built-in names before
// these, so an extra command cannot take one of them over.
void SimRunner::AddCommand(std::string name, Command command) { _extra[std::move(name)] = std::move(command); }

// Frame by frame, and every background job finished before the next frame,
// so a decode lands in the same frame on a fast host and a slow one.
void SimRunner::Frames(double seconds) {
  auto& rt = _game->runtime();
  // The 1e-9 absorbs rounding in the added-up frame times: 0.1 s at 30 fps should be 3 steps, but
  // a sum a hair below 0.1 would add a fourth. Zero seconds play no frame.
  double end = rt.time().unscaledTime + seconds - 1e-9;
  while (rt.time().unscaledTime < end) Step();
}

// All frames the built-in commands play pass through here, so the waiting for jobs holds for taps
// and drags as well as for wait.
void SimRunner::Step() {
  auto& rt = _game->runtime();
  rt.Step(1.0 / _options.fps);
  rt.WaitForJobs();
}

// Where a finger must go to touch a world object: the centre of its collider
// (the object's origin when it has none), checked to be on the screen.
engine::Vec2 SimRunner::ScreenPointOf(const std::string& name) {
  auto& rt = _game->runtime();
  auto* o = rt.Find(name);
  auto* cam = engine::Camera::main(rt);
  if (!o) throw ScriptError{"no active world object '" + name + "'"};
  if (!cam) throw ScriptError{"no camera shows '" + name + "'"};
  auto* collider = o->GetComponent<engine::Collider>();
  engine::Vec3 world = collider ? o->TransformPoint(collider->center) : o->position();
  engine::Vec3 p = cam->WorldToScreenPoint(world);
  // Depth comes first, because x and y mean nothing for a point behind the camera.
  if (p.z <= 0) throw ScriptError{"'" + name + "' is behind the camera"};
  // The far edges are outside: on a screen 800 wide, x 799.5 passes and 800 does not.
  if (p.x < 0 || p.y < 0 || p.x >= cam->pixelWidth() || p.y >= cam->pixelHeight())
    throw ScriptError{"'" + name + "' is off the screen, at " + std::to_string(static_cast<int>(p.x)) + " " +
                      std::to_string(static_cast<int>(p.y))};
  return {p.x, p.y};
}

// The commands that move or query the AR phone come through here, so with AR off they stop before
// anything is changed.
platform::ar::SimulatedWorld& SimRunner::ArWorld() {
  if (!_options.arSimulated) throw ScriptError{"the AR phone is off (run with --ar sim)"};
  return platform::ar::SimulatedWorld::Of(_game->runtime());
}

// Makes the same checks as ScreenPointOf for a point that belongs to no named object; what is the
// wording that the error messages use for it.
engine::Vec2 SimRunner::ScreenPointOfWorld(engine::Vec3 world, const std::string& what) {
  auto* cam = engine::Camera::main(_game->runtime());
  if (!cam) throw ScriptError{"no camera shows " + what};
  engine::Vec3 p = cam->WorldToScreenPoint(world);
  if (p.z <= 0) throw ScriptError{what + " is behind the camera"};
  if (p.x < 0 || p.y < 0 || p.x >= cam->pixelWidth() || p.y >= cam->pixelHeight())
    throw ScriptError{what + " is off the screen, at " + std::to_string(static_cast<int>(p.x)) + " " +
                      std::to_string(static_cast<int>(p.y))};
  return {p.x, p.y};
}

// A tap costs three frames of game time, 0.1 s at 30 fps, which a script has to count in when it
// measures waits.
void SimRunner::TapAt(float x, float y) {
  engine::Input::Of(_game->runtime()).Tap({x, y});
  Frames(3.0 / _options.fps);  // began, ended, and the click's effects
}

// Runs one command; w must hold at least its name. Commands that feed input also play the frames
// the game needs to react, while the expect and dump commands play none and look once at the state
// left behind. A script must therefore wait before it checks something that appears later. swipe
// and drag-across work out their end points and call Execute again with a drag.
void SimRunner::Execute(const std::vector<std::string>& w, std::ostream& out) {
  auto& rt = _game->runtime();
  const std::string& cmd = w[0];
  // n counts the words after the command. It is only a minimum: a command that must refuse extra
  // words checks for them itself.
  auto need = [&](std::size_t n, const char* usage) {
    if (w.size() < n + 1) throw ScriptError{"usage: " + std::string(usage)};
  };
  try {
    if (cmd == "wait") {
      need(1, "wait <seconds>");
      Frames(ScriptSeconds(w[1]));
    } else if (cmd == "tap") {
      need(2, "tap <x> <y>");
      TapAt(static_cast<float>(Number(w[1], "x")), static_cast<float>(Number(w[2], "y")));
    } else if (cmd == "tap-button") {
      need(1, "tap-button <object name or visible label>");
      std::string target = Join(w, 1);
      engine::ui::Button* button = engine::ui::FindButton(rt, target);
      // An object name wins over a label: a label is tried only when no button of that name is
      // found.
      if (!button) button = engine::ui::FindButtonByLabel(rt, target);
      if (!button) throw ScriptError{"no visible, uncovered button named or labelled '" + target + "'"};
      auto* rect = button->GetComponent<engine::ui::RectTransform>();
      engine::Vec2 at = rect ? rect->WorldCenter() : engine::Vec2{};
      TapAt(at.x, at.y);
    } else if (cmd == "tap-field") {
      need(1, "tap-field <input field object name>");
      const std::string target = Join(w, 1);
      engine::ui::InputField* field = nullptr;
      // There is no break, so of several matching fields the last one listed is tapped.
      for (auto* f : rt.FindObjectsOfType<engine::ui::InputField>())
        if (f->object().name() == target && f->IsInteractable()) field = f;
      if (!field) throw ScriptError{"no active input field named '" + target + "'"};
      auto* rect = field->GetComponent<engine::ui::RectTransform>();
      engine::Vec2 at = rect ? rect->WorldCenter() : engine::Vec2{};
      TapAt(at.x, at.y);
      // The tap is an ordinary touch, so only the focus shows whether it arrived. Failing here
      // points at the field and not at a later type command.
      if (!field->isFocused()) throw ScriptError{"the field '" + target + "' did not take the tap (covered?)"};
    } else if (cmd == "type") {
      need(1, "type <text>");
      // Text goes to whatever holds the focus, so type depends on an earlier tap on a field.
      auto* field = engine::ui::EventSystem::Of(rt).focused();
      if (!field) throw ScriptError{"no input field is focused: tap one first (tap-field)"};
      // the rest of the line as written, spaces inside kept
      engine::Input::Of(rt).TypeText(Join(w, 1));
      Frames(2.0 / _options.fps);
    } else if (cmd == "drag") {
      need(5, "drag <x1> <y1> <x2> <y2> <seconds>");
      // All five values are read before the finger goes down, so a bad number cannot leave a touch
      // held.
      engine::Vec2 a{static_cast<float>(Number(w[1], "x1")), static_cast<float>(Number(w[2], "y1"))};
      engine::Vec2 b{static_cast<float>(Number(w[3], "x2")), static_cast<float>(Number(w[4], "y2"))};
      double seconds = ScriptSeconds(w[5]);
      auto& input = engine::Input::Of(rt);
      input.TouchDown(0, a);
      Step();
      // At least one move, so that a drag of 0 seconds still reaches b. Half a second at 60 fps
      // makes 30 moves; i starts at 1 because the frame at a has been played, and the last move
      // ends on b.
      int steps = std::max(1, static_cast<int>(seconds * _options.fps));
      for (int i = 1; i <= steps; ++i) {
        input.TouchMove(0, engine::Lerp(a, b, static_cast<float>(i) / steps));
        Step();
      }
      input.TouchUp(0, b);
      Frames(2.0 / _options.fps);
    } else if (cmd == "swipe") {
      need(2, "swipe <right|left|up|down> <pixels> [seconds] [from-x from-y]");
      // Screen y grows upwards, so up is +1.
      engine::Vec2 dir;
      if (w[1] == "right") dir = {1, 0};
      else if (w[1] == "left") dir = {-1, 0};
      else if (w[1] == "up") dir = {0, 1};
      else if (w[1] == "down") dir = {0, -1};
      else throw ScriptError{"swipe direction must be right, left, up or down, not '" + w[1] + "'"};
      double pixels = Number(w[2], "pixels");
      if (pixels <= 0) throw ScriptError{"swipe length must be above 0"};
      double seconds = w.size() > 3 ? ScriptSeconds(w[3]) : 0.3;
      // w includes the command itself: 6 words carry a full start point, 5 only half of one. A
      // start point can be given only after the seconds.
      if (w.size() == 5 || w.size() > 6) throw ScriptError{"swipe takes both from-x and from-y, or neither"};
      // Without a start point the swipe leaves from the middle: 300 pixels right on an 800 by 600
      // screen go from 400 300 to 700 300.
      engine::Vec2 a = w.size() == 6 ? engine::Vec2{static_cast<float>(Number(w[4], "from-x")),
                                                    static_cast<float>(Number(w[5], "from-y"))}
                                      : engine::Vec2{_options.width / 2.0f, _options.height / 2.0f};
      engine::Vec2 b = a + dir * static_cast<float>(pixels);
      // The numbers travel as text and pass drag's own range checks again, so an end point beyond
      // 1000000 is refused there.
      Execute({"drag", std::to_string(a.x), std::to_string(a.y), std::to_string(b.x), std::to_string(b.y),
               std::to_string(seconds)},
              out);
    } else if (cmd == "tap-object") {
      need(1, "tap-object <world object name>");
      // The joined words form the name, so it may hold spaces unquoted. hold and drag-across read
      // more words after the name and need quotes for that.
      engine::Vec2 at = ScreenPointOf(Join(w, 1));
      TapAt(at.x, at.y);
    } else if (cmd == "hold") {
      need(1, "hold <world object name> [seconds] [still]");
      // still is looked for only behind the seconds, so they must be given with it: hold NAME 2
      // still.
      bool still = w.size() > 3 && w[3] == "still";
      if (w.size() > 3 && !still) throw ScriptError{"hold takes 'still' after the seconds, not '" + w[3] + "'"};
      double seconds = w.size() > 2 ? ScriptSeconds(w[2]) : 1.0;
      engine::Vec2 at = ScreenPointOf(w[1]);
      auto& input = engine::Input::Of(rt);
      input.TouchDown(0, at);
      Step();
      // A finger held on a thing is never quite still: it circles a few
      // pixels around the point so every frame is a move, unless told not to.
      int steps = std::max(1, static_cast<int>(seconds * _options.fps));
      for (int i = 1; i <= steps; ++i) {
        if (!still) {
          // 0.9 radians a frame on a radius of 4 pixels: a full circle takes about 7 frames, and
          // each move is about 3.5 pixels long.
          float angle = static_cast<float>(i) * 0.9f;
          input.TouchMove(0, {at.x + 4 * std::cos(angle), at.y + 4 * std::sin(angle)});
        }
        Step();
      }
      // The finger lifts at the starting point, wherever on the circle it was.
      input.TouchUp(0, at);
      Frames(2.0 / _options.fps);
    } else if (cmd == "key") {
      need(1, "key <name> [seconds held]");
      double seconds = w.size() > 2 ? ScriptSeconds(w[2]) : 0;
      auto& input = engine::Input::Of(rt);
      input.KeyDown(w[1]);
      // This frame lets the game see the key down even when it is held for 0 seconds, as Frames
      // then plays none.
      Step();
      Frames(seconds);
      input.KeyUp(w[1]);
      Frames(2.0 / _options.fps);
    } else if (cmd == "screenshot") {
      need(1, "screenshot <file.png>");
      std::filesystem::path path = w[1];
      // Only relative names go below screenshotDir; an absolute path is used as given.
      if (path.is_relative()) path = _options.screenshotDir / path;
      // The comma runs create_directories and then tests ec alone, since the return value is false
      // for a folder that already exists.
      if (std::error_code ec; path.has_parent_path() && (std::filesystem::create_directories(path.parent_path(), ec), ec))
        throw ScriptError{"cannot make the folder " + path.parent_path().string() + ": " + ec.message()};
      if (!engine::Renderer::Of(rt).Screenshot(path.string()))
        throw ScriptError{"could not write " + path.string()};
      out << "screenshot " << path.string() << "\n";
    } else if (cmd == "expect-screen") {
      need(1, "expect-screen <ScreenClass>");
      auto* sm = ScreenManager::Instance();
      auto* active = sm ? sm->ActiveScreen() : nullptr;
      // Without a manager or an active screen the name is "none", which a script can expect like
      // any other.
      std::string shown = active ? ShortTypeName(typeid(*active)) : "none";
      if (shown != w[1]) throw ExpectFailed{"expected screen " + w[1] + ", shown: " + shown};
    } else if (cmd == "expect-text") {
      need(1, "expect-text <text>");
      std::string text = Join(w, 1);
      bool found = false;
      // The text must lie within a single text object; a phrase spread over two is not found.
      for (auto& t : engine::ui::VisibleTexts(rt)) found = found || t.text.find(text) != std::string::npos;
      if (!found) throw ExpectFailed{"no visible text containing '" + text + "'"};
    } else if (cmd == "expect-no-text") {
      need(1, "expect-no-text <text>");
      std::string text = Join(w, 1);
      for (auto& t : engine::ui::VisibleTexts(rt))
        if (t.text.find(text) != std::string::npos)
          throw ExpectFailed{"visible text containing '" + text + "' on " + t.object + ": " + t.text};
    } else if (cmd == "expect-log") {
      need(1, "expect-log <text>");
      std::string text = Join(w, 1);
      // No command here empties the capture, so a line logged much earlier in the script also
      // satisfies this.
      if (!_log->Contains(text)) throw ExpectFailed{"no log line containing '" + text + "'"};
    } else if (cmd == "expect-file") {
      need(1, "expect-file <path, * and ? allowed in the file name>");
      std::vector<std::filesystem::path> found;
      std::string pattern;
      // Caught here and not at the end of Execute so that the message names the command. pattern
      // is declared outside because the failure text shows it with its variables filled in.
      try {
        pattern = ExpandVariables(Join(w, 1));
        found = FilesMatching(pattern);
      } catch (const std::invalid_argument& e) {
        throw ScriptError{"expect-file: " + std::string(e.what())};
      }
      if (found.empty()) throw ExpectFailed{"no file with content matching '" + pattern + "'"};
      for (const auto& f : found) {
        // The size is only for the report; with e a file that has gone since the search does not
        // throw.
        std::error_code e;
        out << "  file " << f.string() << " (" << std::filesystem::file_size(f, e) << " bytes)\n";
      }
    } else if (cmd == "expect-prefs") {
      need(1, "expect-prefs <key> [value]");
      auto value = rt.prefs().Get(w[1]);
      if (!value) throw ExpectFailed{"no stored entry " + w[1]};
      // Without a value it is enough that the entry exists. With one, both sides are compared as
      // text, whatever the stored type.
      if (w.size() > 2 && PrefText(*value) != Join(w, 2))
        throw ExpectFailed{"entry " + w[1] + " is '" + PrefText(*value) + "', not '" + Join(w, 2) + "'"};
    } else if (cmd == "expect-no-prefs") {
      need(1, "expect-no-prefs <key>");
      if (rt.prefs().HasKey(w[1])) throw ExpectFailed{"entry " + w[1] + " is stored"};
    } else if (cmd == "show-code") {
      need(1, "show-code <code name or text>");
      // No frame is played here or in hide-code, so the script has to wait before the game can
      // notice the change.
      _devices->ShowCode(rt, Join(w, 1));
    } else if (cmd == "hide-code") {
      _devices->HideCode(rt);
    } else if (cmd == "drag-across") {
      need(1, "drag-across <world object name> [seconds]");
      engine::Vec2 p = ScreenPointOf(w[1]);
      double seconds = w.size() > 2 ? ScriptSeconds(w[2]) : 0.3;
      // A level stroke of 140 pixels through the object: a centre at x 100 gives 30 to 170. Only
      // the centre was checked to be on the screen, not the two ends.
      Execute({"drag", std::to_string(p.x - 70), std::to_string(p.y), std::to_string(p.x + 70), std::to_string(p.y),
               std::to_string(seconds)},
              out);
    } else if (cmd == "ar-move" || cmd == "ar-turn") {
      const bool move = cmd == "ar-move";
      need(move ? 3 : 1, move ? "ar-move <right> <up> <forward> [seconds]" : "ar-turn <degrees right> [degrees down] [seconds]");
      auto& world = ArWorld();
      // total holds right, up and forward for a walk, but the two angles and an unused 0 for a
      // turn.
      const engine::Vec3 total =
          move ? engine::Vec3{static_cast<float>(Number(w[1], "right")), static_cast<float>(Number(w[2], "up")),
                              static_cast<float>(Number(w[3], "forward"))}
               : engine::Vec3{static_cast<float>(Number(w[1], "degrees right")),
                              w.size() > 2 ? static_cast<float>(Number(w[2], "degrees down")) : 0.0f, 0};
      // The seconds follow all the other values, so a timed turn must spell out the second angle
      // too: ar-turn 90 0 2.
      const std::size_t secondsAt = move ? 4 : 3;
      if (w.size() > secondsAt + 1) throw ScriptError{"too many words for " + cmd};
      const double seconds = w.size() > secondsAt ? ScriptSeconds(w[secondsAt]) : 0.5;
      // Spread over the frames as a hand moves a phone, so tracking sees the way.
      const int steps = std::max(1, static_cast<int>(std::lround(seconds * _options.fps)));
      for (int i = 0; i < steps; ++i) {
        const engine::Vec3 part = total * (1.0f / static_cast<float>(steps));
        if (move) world.Walk(part);
        else world.Move({}, part.x, part.y);
        Step();
      }
    } else if (cmd == "ar-pose") {
      auto& world = ArWorld();
      // The command counts as a word: one word only reports the pose, six set it first and then
      // report.
      if (w.size() != 1 && w.size() != 6)
        throw ScriptError{"usage: ar-pose [<x> <y> <z> <degrees right> <degrees down>]"};
      if (w.size() == 6) {
        const engine::Vec3 at{static_cast<float>(Number(w[1], "x")), static_cast<float>(Number(w[2], "y")),
                              static_cast<float>(Number(w[3], "z"))};
        // The script gives right before down, but Euler takes the downward angle as x and the
        // rightward one as y, hence w[5] before w[4].
        world.SetDevicePose(at, engine::Quat::Euler({static_cast<float>(Number(w[5], "degrees down")),
                                                     static_cast<float>(Number(w[4], "degrees right")), 0}));
        // One frame passes before the report, so that the session can react to the new pose.
        Step();
      }
      const auto& p = world.devicePose().position;
      char line[160];
      std::snprintf(line, sizeof line, "  ar pose %.2f %.2f %.2f turned %.1f tilted %.1f, %zu planes, %s\n", p.x, p.y,
                    p.z, world.deviceYaw(), world.devicePitch(), world.planes().size(),
                    platform::ar::ToString(world.state()).c_str());
      out << line;
    } else if (cmd == "ar-tap-at") {
      need(3, "ar-tap-at <x> <y> <z>");
      // The point is projected through the camera as it stands now, so where the tap lands depends
      // on the ar commands before it.
      engine::Vec2 at = ScreenPointOfWorld({static_cast<float>(Number(w[1], "x")), static_cast<float>(Number(w[2], "y")),
                                           static_cast<float>(Number(w[3], "z"))},
                                          "the point");
      TapAt(at.x, at.y);
    } else if (cmd == "ar-tap-placement") {
      // Where the placement indicator stands: the plane under the screen's centre.
      auto& world = ArWorld();
      engine::Camera* cam = world.arCamera();
      // Checked ahead of the ray, so that a phone not yet tracking is not reported as a missing
      // plane.
      if (!cam || world.state() != platform::ar::ARSessionState::SessionTracking)
        throw ScriptError{"the AR camera is not tracking"};
      const engine::Vec2 centre{cam->pixelWidth() / 2.0f, cam->pixelHeight() / 2.0f};
      auto hits = world.RaycastPlanes(cam->ScreenPointToRay(centre), platform::ar::TrackableType::PlaneWithinPolygon);
      if (hits.empty()) throw ScriptError{"no tracked plane under the screen's centre"};
      // The first hit is projected back to the screen, which also puts it through the usual
      // visibility checks before the tap.
      engine::Vec2 at = ScreenPointOfWorld(hits.front().pose.position, "the placement point");
      TapAt(at.x, at.y);
    } else if (cmd == "dump-world") {
      auto* cam = engine::Camera::main(rt);
      if (!cam) {
        out << "  world: no camera\n";
      } else {
        for (auto* c : rt.FindObjectsOfType<engine::Collider>()) {
          if (!c->enabled()) continue;
          engine::Vec3 p = cam->WorldToScreenPoint(c->object().TransformPoint(c->center));
          // Only colliders behind the camera are left out. Those beyond the screen's edges stay in
          // the list with their coordinates, which shows how far the view must move before
          // tap-object accepts them.
          if (p.z <= 0) continue;
          out << "  world " << c->object().name() << (c->object().tag() != "Untagged" ? " [" + c->object().tag() + "]" : "")
              << " at " << static_cast<int>(p.x) << " " << static_cast<int>(p.y) << "\n";
        }
      }
    } else if (cmd == "dump-texts") {
      for (auto& t : engine::ui::VisibleTexts(rt)) out << "  text " << t.object << ": " << t.text << "\n";
    } else if (cmd == "dump-language") {
      out << "  language " << _game->localization().CurrentLanguage() << "\n";
    } else if (cmd == "dump-prefs") {
      // The key comes straight from Keys, so the entry exists and Get can be dereferenced
      // untested.
      for (auto& key : rt.prefs().Keys()) out << "  prefs " << key << " = " << PrefText(*rt.prefs().Get(key)) << "\n";
    } else if (cmd == "dump-screen") {
      auto* sm = ScreenManager::Instance();
      auto* active = sm ? sm->ActiveScreen() : nullptr;
      out << "  screen " << (active ? ShortTypeName(typeid(*active)) : "none") << " in "
          << (rt.activeScene() ? rt.activeScene()->name() : "no scene") << "; back stack:";
      if (sm)
        for (auto& r : sm->screenDataList()) out << " " << ShortTypeName(r->ScreenType);
      out << "\n";
    } else if (auto it = _extra.find(cmd); it != _extra.end()) {
      // The command receives only its arguments, without its own name.
      it->second(std::vector<std::string>(w.begin() + 1, w.end()));
    } else {
      throw ScriptError{"unknown command '" + cmd + "'"};
    }
  } catch (const std::invalid_argument& e) {
    // Bad numbers, overlong waits and refused code texts arrive as std::invalid_argument and
    // become ordinary script errors, so Run can put the line number before them.
    throw ScriptError{e.what()};
  } catch (const std::bad_alloc&) {
    // Given its own wording because what() of bad_alloc is an implementation-defined text.
    throw ScriptError{"out of memory"};
  } catch (const std::exception& e) {  // a command that failed is the script's error, never a crash
    throw ScriptError{e.what()};
  }
}

// Returns 0 when all lines pass, 1 for a failed expectation and 2 for a line that cannot be read
// or carried out. The first failure ends the script, because later lines build on the state it
// should have reached.
int SimRunner::Run(std::istream& script, const std::string& scriptName, std::ostream& out) {
  // The sink refers to out, which belongs to the caller, so it must be replaced before Run
  // returns. Failures therefore leave the loop with break and not with return.
  auto previous = engine::SetLogSink([&out](const engine::LogEntry& e) {
    out << "[" << engine::ToString(e.level) << "] " << e.text << "\n";
  });
  int result = 0;
  std::string line;
  int number = 0;
  for (LineRead read; (read = ReadScriptLine(script, line)) != LineRead::End;) {
    // Blank and comment lines are counted too, so the number agrees with a text editor's.
    ++number;
    std::vector<std::string> words;
    // Reading cannot simply go on: the rest of the long line is still in the stream and would be
    // taken for the next command.
    if (read == LineRead::TooLong) {
      out << scriptName << ":" << number << ": error: the line is longer than " << kMaxScriptLine << " bytes\n";
      result = 2;
      break;
    }
    try {
      words = SplitScriptLine(line);
    } catch (const std::exception& e) {
      out << scriptName << ":" << number << ": error: " << e.what() << "\n";
      result = 2;
      break;
    }
    // Keeps blank and comment lines away from Execute, which reads the first word unasked.
    if (words.empty()) continue;
    // Echoed before it runs, so that the log lines it causes appear below it.
    out << scriptName << ":" << number << ": " << line << "\n";
    try {
      Execute(words, out);
    } catch (const ScriptError& e) {
      out << scriptName << ":" << number << ": error: " << e.message << "\n";
      result = 2;
      break;
    } catch (const ExpectFailed& e) {
      out << scriptName << ":" << number << ": FAILED: " << e.message << "\n";
      result = 1;
      break;
    }
  }
  engine::SetLogSink(previous);
  if (result == 0) out << scriptName << ": all lines passed\n";
  return result;
}

}  // namespace kelvorn::apps
