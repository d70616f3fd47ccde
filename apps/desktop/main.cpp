// kelvorn: the game in a desktop window shaped like a phone. The mouse is the
// first finger; the window can be resized and the game follows.
//
//   kelvorn [--data-dir DIR] [--fps N] [--size WxH] [--ar sim|off]
//           [--camera webcam[:DEVICE]|file:PATH|virtual] [--quit-after S] [--screenshot FILE]
//
// The card tray (virtual camera, or the simulated AR phone): [ and ] choose a
// printed code, space holds it up to the camera or takes it away. With AR,
// W A S D move the phone, Q and E turn it, R and F tilt it.

#include <SDL.h>

#include <chrono>
#include <memory>
#include <optional>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "apps/common/Database.h"
#include "apps/common/Devices.h"
#include "apps/common/Options.h"
#include "apps/common/SdlAudio.h"
#include "content/Game.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioSystem.h"
#include "game/qr/QrNames.h"
#include "platform/ar/SimulatedWorld.h"
#include "platform/os/Gallery.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/EventSystem.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TypeName.h"

namespace {

// Reads the command line into settings, opens an SDL window and plays the game in it from a single
// loop. A pass hands pending window events to the game's input, advances the runtime by the time
// since the last pass, copies the rendered screen into a texture and sleeps off the rest of the
// frame. Devices are built before SDL starts, so a bad choice ends in the usage text without a
// window. The session lives in an inner block of main and is gone before audio output, devices,
// renderer and window are released in that order.
struct Options {
  kelvorn::apps::DeviceOptions devices{false, "virtual", "park"};  // the desktop walks the maze park unless told otherwise
  std::filesystem::path dataDir;
  double fps = 0;  // 0: the game's target frame rate (60 unless it asks otherwise)
  int width = 540, height = 960;
  double quitAfter = -1;  // seconds; asks the window to close, as a user would
  std::string screenshot; // written just before quitting
  std::optional<std::string> database;          // --db sqlite|postgresql
  std::optional<std::filesystem::path> config;  // --config FILE
};

// An empty variable counts as unset, because a path built on it would be relative to the working
// directory. With XDG_DATA_HOME unset and HOME=/home/me the result is
// /home/me/.local/share/kelvorn.
std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "kelvorn";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "kelvorn";
  return std::filesystem::current_path() / "kelvorn-data";
}

// Returns 2 so that a failed parse can end with "return Usage()"; --help prints the same text but
// drops the value and exits with 0.
int Usage() {
  std::cerr << "usage: kelvorn [--data-dir DIR] [--fps N] [--size WxH] [--ar sim|off] [--world park|home|room]\n"
               "               [--camera webcam[:DEVICE]|file:PATH|virtual] [--quit-after S] [--screenshot FILE]\n"
               "               [--db sqlite|postgresql] [--config FILE]\n";
  return 2;
}

// Presses and releases both get their name here, so the two match: SDL's "Space" becomes "space".
// The cast through unsigned char matters for UTF-8 bytes above 127, since tolower on a negative
// value is undefined.
std::string KeyName(SDL_Keycode key) {
  std::string name = SDL_GetKeyName(key);
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.dataDir = DefaultDataDir();
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      // Takes the argument after the option and moves i past it, so the loop does not read the
      // value as an option of its own. An option at the very end throws, which the catch below
      // turns into a message and the usage text.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
        return argv[++i];
      };
      if (a == "--data-dir") options.dataDir = value();
      else if (a == "--fps") options.fps = kelvorn::apps::ParseNumberOption(a, value(), 1, 1000);
      else if (a == "--quit-after") options.quitAfter = kelvorn::apps::ParseNumberOption(a, value(), 0, 86400);
      else if (a == "--screenshot") options.screenshot = value();
      else if (a == "--ar") {
        std::string v = value();
        if (v != "sim" && v != "off") throw std::invalid_argument("--ar takes sim or off");
        options.devices.arSimulated = v == "sim";
      } else if (a == "--camera") options.devices.camera = value();
      else if (a == "--world") options.devices.world = value();
      else if (a == "--size") {
        const auto size = kelvorn::apps::ParseSizeOption(a, value(), 64, 8192);
        options.width = size.width;
        options.height = size.height;
      } else if (a == "--help" || a == "-h") {
        Usage();
        return 0;
      } else {
        throw std::invalid_argument("unknown option " + a);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "kelvorn: " << e.what() << "\n";
    return Usage();
  }

  // Held by pointer so that it can be released by hand before SDL_Quit, not at the end of main,
  // and so that its construction can sit inside the try.
  std::unique_ptr<kelvorn::apps::Devices> devices;
  try {
    devices = std::make_unique<kelvorn::apps::Devices>(options.devices);
  } catch (const std::invalid_argument& e) {
    std::cerr << "kelvorn: " << e.what() << "\n";
    return Usage();
  }

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "kelvorn: cannot open a window: " << SDL_GetError() << "\n";
    return 1;
  }
  // With high-DPI allowed, the drawable area may have more pixels than the window has units, so
  // sizes for the game are asked of the renderer and mouse positions are scaled.
  SDL_Window* window = SDL_CreateWindow("Kelvorn AR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                        options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    std::cerr << "kelvorn: cannot open a window: " << SDL_GetError() << "\n";
    SDL_Quit();
    return 1;
  }
  // Without a hardware renderer the software one is tried, so the game still runs on a machine
  // with no usable graphics driver.
  SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!sdl) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl) {
    std::cerr << "kelvorn: cannot draw into the window: " << SDL_GetError() << "\n";
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }

  SDL_StartTextInput();  // typed letters, Polish ones included, arrive as UTF-8 text

  // Sound is welcome but not required: without a device the game plays silent.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) engine::AudioSystem::SetDefaultOutput(kelvorn::apps::SdlAudioOutput::Open());

  // Stays 0 unless the closing screenshot cannot be written; start-up failures return their own
  // code directly.
  int exitCode = 0;
  {
    kelvorn::content::GameSession::Options game;
    game.prefsFile = options.dataDir / "prefs.sqlite";
    platform::os::SetDataFolder(options.dataDir);  // the photo's working file and the shared picture live there
    game.aesKey = kelvorn::utils::crypto::AesKeySetup::Options{kelvorn::utils::crypto::AesKeySetup::DefaultKeyFile(), true};
    try {
      game.database = kelvorn::apps::DatabaseSettings(options.dataDir, options.database, options.config);
    } catch (const std::exception& e) {
      // A return from here skips the teardown at the end of main, so the same steps are repeated
      // in the same order.
      std::cerr << "kelvorn: " << e.what() << "\n";
      engine::AudioSystem::SetDefaultOutput(nullptr);
      devices.reset();
      SDL_DestroyRenderer(sdl);
      SDL_DestroyWindow(window);
      SDL_Quit();
      return 2;
    }
    // The requested size is the starting value and the renderer's real pixel size replaces it: a
    // 540x960 window on a display scaled by 2 gives 1080x1920.
    int pixelW = options.width, pixelH = options.height;
    SDL_GetRendererOutputSize(sdl, &pixelW, &pixelH);
    // The hook borrows pixelW and pixelH by reference, so both must outlive its last call. Seeding
    // from the clock makes runs differ, and the cast keeps the low 32 bits, which are the ones
    // that change fastest.
    game.beforeFirstScene = [&](engine::Runtime& rt) {
      rt.Seed(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
      engine::Input::Of(rt).SetScreenSize(pixelW, pixelH);
    };
    std::unique_ptr<kelvorn::content::GameSession> made;
    try {
      made = std::make_unique<kelvorn::content::GameSession>(std::move(game));
    } catch (const kelvorn::content::DataFolderInUse& e) {
      // Playing on in memory would lose this window's whole game without a word to the child playing it.
      std::cerr << "kelvorn: " << e.what() << "; close the other window first, or choose another --data-dir\n";
      engine::AudioSystem::SetDefaultOutput(nullptr);
      devices.reset();
      SDL_DestroyRenderer(sdl);
      SDL_DestroyWindow(window);
      SDL_Quit();
      return 1;
    }
    auto& session = *made;
    if (auto* folder = session.prefsFolder(); folder && folder->outcome() == engine::PrefsFolder::Outcome::Saved)
      std::cout << "kelvorn: saving progress in " << folder->file().string() << "\n";
    else
      std::cout << "kelvorn: progress is not saved in this run (see the error above)\n";
    auto& rt = session.runtime();
    devices->StageWorld(rt);
    auto& input = engine::Input::Of(rt);
    auto& renderer = engine::Renderer::Of(rt);
    renderer.SetEnabled(true);

    SDL_Texture* frame = nullptr;
    int frameW = 0, frameH = 0;
    std::vector<std::uint8_t> flipped;
    using Clock = std::chrono::steady_clock;
    auto& application = engine::Application::Of(rt);
    // The order is --fps, then the game's own target if positive, then 60, which gives about 16.7
    // ms. It is worked out anew at each call, so a target changed during play takes effect at
    // once.
    auto frameBudget = [&] {
      const double fps = options.fps > 0 ? options.fps
                         : application.targetFrameRate() > 0 ? application.targetFrameRate() : 60;
      return std::chrono::duration<double>(1.0 / fps);
    };
    auto last = Clock::now();
    const auto started = last;
    bool running = true, quitAsked = false, mouseDown = false;
    const auto& codes = kelvorn::QrNames::AllCodes();
    std::size_t tray = 0;  // the card chosen in the tray
    bool holding = false;
    // The title bar is where the player sees the tray's state, so this has to be called after a
    // change to tray or holding.
    auto showTray = [&] {
      std::string title = "Kelvorn AR   card: " + std::string(codes[tray].name) +
                          (holding ? " (held up)" : "") + "   [ ] choose, space show/hide";
      SDL_SetWindowTitle(window, title.c_str());
    };
    showTray();

    // Window coordinates are top-left; the game's are bottom-left, in pixels.
    auto toGame = [&](int x, int y) {
      int ww = 1, wh = 1;
      SDL_GetWindowSize(window, &ww, &wh);
      // Scales window units to game pixels and turns y over. In a 540x960 window with a 1080x1920
      // screen both factors are 2, so a click at (135, 240) becomes (270, 1440).
      float sx = static_cast<float>(input.screenWidth()) / ww, sy = static_cast<float>(input.screenHeight()) / wh;
      return engine::Vec2{x * sx, (wh - y) * sy};
    };

    while (running) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        switch (e.type) {
          case SDL_QUIT: running = false; break;
          case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
              input.TouchDown(0, toGame(e.button.x, e.button.y));
              mouseDown = true;
            }
            break;
          case SDL_MOUSEMOTION:
            // Movement counts while the button is held; a hovering mouse has no finger on the
            // glass.
            if (mouseDown) input.TouchMove(0, toGame(e.motion.x, e.motion.y));
            break;
          case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown) {
              input.TouchUp(0, toGame(e.button.x, e.button.y));
              mouseDown = false;
            }
            break;
          case SDL_KEYDOWN: {
            // System key repeats are dropped here, so the game sees one press until the key is
            // released.
            if (!e.key.repeat) input.KeyDown(KeyName(e.key.keysym.sym));
            SDL_Keycode k = e.key.keysym.sym;
            // While a field takes text, keys are for typing: no card tray, no walking.
            if (engine::ui::EventSystem::Of(rt).focused()) {
              const bool paste = (k == SDLK_v && (e.key.keysym.mod & KMOD_CTRL)) ||
                                 (k == SDLK_INSERT && (e.key.keysym.mod & KMOD_SHIFT));
              if (paste && SDL_HasClipboardText()) {
                // SDL hands over a copy that the caller must release with SDL_free, which accepts
                // null as well.
                char* clip = SDL_GetClipboardText();
                if (clip) input.TypeText(clip);
                SDL_free(clip);
              }
              // held editing keys repeat, as in any text box
              if (e.key.repeat && (k == SDLK_BACKSPACE || k == SDLK_DELETE || k == SDLK_LEFT || k == SDLK_RIGHT)) {
                // Repeats were filtered out above, so a release followed by a press makes the
                // repeat look like a new keystroke.
                input.KeyUp(KeyName(k));
                input.KeyDown(KeyName(k));
              }
              break;
            }
            if (k == SDLK_LEFTBRACKET || k == SDLK_RIGHTBRACKET) {
              // Going back adds size - 1 instead of subtracting 1, because the unsigned index
              // would wrap below zero. With 5 codes, back from 0 is (0 + 4) % 5 = 4 and forward
              // from 4 is 5 % 5 = 0. The list must not be empty.
              tray = (tray + (k == SDLK_RIGHTBRACKET ? 1 : codes.size() - 1)) % codes.size();
              if (holding) devices->ShowCode(rt, std::string(codes[tray].name));
              showTray();
            } else if (k == SDLK_SPACE && !e.key.repeat) {
              // Repeats are excluded for space, or holding it down would flick the card in and out
              // of view.
              holding = !holding;
              if (holding) {
                devices->ShowCode(rt, std::string(codes[tray].name));
              } else {
                devices->HideCode(rt);
              }
              showTray();
            } else if (options.devices.arSimulated) {
              auto& world = platform::ar::SimulatedWorld::Of(rt);
              // Walking keeps the phone's height, as a player's steps do, however it is tilted.
              const float step = 0.05f, turn = 5;
              switch (k) {
                case SDLK_w: world.Walk({0, 0, step}); break;
                case SDLK_s: world.Walk({0, 0, -step}); break;
                case SDLK_a: world.Walk({-step, 0, 0}); break;
                case SDLK_d: world.Walk({step, 0, 0}); break;
                case SDLK_q: world.Move({}, -turn); break;
                case SDLK_e: world.Move({}, turn); break;
                case SDLK_r: world.Move({}, 0, -turn); break;
                case SDLK_f: world.Move({}, 0, turn); break;
                default: break;
              }
            }
            break;
          }
          case SDL_KEYUP: input.KeyUp(KeyName(e.key.keysym.sym)); break;
          case SDL_TEXTINPUT: input.TypeText(e.text.text); break;
          case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
              int w = 0, h = 0;
              // The size is read back from the renderer because the event reports window units,
              // while the game works in pixels.
              SDL_GetRendererOutputSize(sdl, &w, &h);
              input.SetScreenSize(w, h);
            }
            break;
          default: break;
        }
      }
      if (!running) break;

      auto now = Clock::now();
      double dt = std::chrono::duration<double>(now - last).count();
      // Set to the true time even when the step below is capped, so lost time is dropped and not
      // caught up: a 2 s stall advances the game by 0.25 s.
      last = now;
      rt.Step(std::min(dt, 0.25));  // a stall must not jump the game ahead

      const engine::Texture& screen = renderer.ReadScreen();
      // The texture is rebuilt when the game's screen changes size. If creation fails, frame stays
      // null, drawing is skipped and the next pass tries again.
      if (!frame || frameW != screen.width() || frameH != screen.height()) {
        if (frame) SDL_DestroyTexture(frame);
        frameW = screen.width();
        frameH = screen.height();
        frame = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, frameW, frameH);
      }
      // The copy below counts on four bytes per pixel, so a screen in another format is not drawn.
      if (frame && screen.format() == engine::TextureFormat::RGBA8) {
        // Our rows are bottom first; the window's are top first.
        std::size_t row = static_cast<std::size_t>(frameW) * 4;
        // The buffer is kept between passes to save allocations. At a height of 960, window row 0
        // is filled from game row 959.
        flipped.resize(row * frameH);
        for (int y = 0; y < frameH; ++y)
          std::memcpy(&flipped[row * y], screen.data() + row * (frameH - 1 - y), row);
        SDL_UpdateTexture(frame, nullptr, flipped.data(), static_cast<int>(row));
        SDL_RenderClear(sdl);
        SDL_RenderCopy(sdl, frame, nullptr, nullptr);
        SDL_RenderPresent(sdl);
      }

      double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
      // A negative quitAfter means no time limit, and a screenshot is written only when a limit is
      // set. The quit goes through the event queue, so the loop ends on the next pass as if the
      // window had been closed; quitAsked keeps this from happening twice.
      if (options.quitAfter >= 0 && elapsed >= options.quitAfter && !quitAsked) {
        if (!options.screenshot.empty() && !renderer.Screenshot(options.screenshot)) exitCode = 1;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        quitAsked = true;
      }
      auto spent = Clock::now() - now;
      // Sleeps for what the work left over: 6 ms spent of a 16.7 ms budget leaves about 10.7 ms. A
      // pass that overran goes straight on to the next.
      if (spent < frameBudget()) std::this_thread::sleep_for(frameBudget() - spent);
    }
    if (frame) SDL_DestroyTexture(frame);
    // The active screen has to be asked for inside this block, while the session still exists.
    auto* manager = kelvorn::ScreenManager::Instance();
    auto* active = manager ? manager->ActiveScreen() : nullptr;
    std::cout << "kelvorn: closing on " << (active ? kelvorn::ShortTypeName(typeid(*active)) : "no screen") << "\n";
  }
  // The session has ended by now, so the output can be dropped. The renderer goes before its
  // window, and SDL_Quit comes last because the calls before it still need the library.
  engine::AudioSystem::SetDefaultOutput(nullptr);
  devices.reset();
  SDL_DestroyRenderer(sdl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return exitCode;
}
