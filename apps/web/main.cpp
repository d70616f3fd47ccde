// kelvorn-web: the game in a phone's web browser. The page's script
// (page.js) owns the loop: at each requestAnimationFrame it passes the
// fingers on, steps one frame here and puts the picture on the canvas. The
// devices the page owns, the camera and the sound, answer through the two
// bridges below.
//
// Index: the page's camera, the page's sound, the game, the calls the page
// makes (start, frame, fingers and keys, card tray, looking in).

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/Game.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFinds.h"
#include "engine/audio/AudioSystem.h"
#include "game/animals/AnimalExtension.h"
#include "game/qr/QrNames.h"
#include "game/qr/ScanQrScreen.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TypeName.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/audio/WebAudioOutput.h"
#include "platform/camera/FeedFactory.h"
#include "platform/camera/WebCameraFeed.h"
#include "platform/l10n/Localization.h"
#include "platform/os/Gallery.h"

namespace {

// The page mounts its stored folder here and loads it before the game
// starts; the assets and the fonts come in the page's data package.
constexpr const char* kDataFolder = "/kelvorn";
constexpr const char* kAssetFolder = "/assets";
constexpr const char* kFontFolder = "/fonts";

/* ---- the page's camera ---- */

EM_JS(void, js_camera_start, (int id, int front, int width, int height),
      { Module.kelvornPage.camera.start(id, !!front, width, height); });
EM_JS(void, js_camera_stop, (int id), { Module.kelvornPage.camera.stop(id); });
EM_JS(int, js_camera_frame_size, (int id, int* width, int* height),
      { return Module.kelvornPage.camera.frameSize(id, width, height); });
EM_JS(void, js_camera_copy, (int id, std::uint8_t* into, int width, int height),
      { Module.kelvornPage.camera.copy(id, into, width, height); });
EM_JS(int, js_camera_torch, (int id, int on), { return Module.kelvornPage.camera.torch(id, !!on) ? 1 : 0; });

class PageCamera final : public platform::camera::WebCameraBridge {
 public:
  void Start(int feedId, platform::camera::Facing facing, int width, int height) override {
    js_camera_start(feedId, facing == platform::camera::Facing::Front, width, height);
  }
  void Stop(int feedId) override { js_camera_stop(feedId); }
  bool CopyFrame(int feedId, engine::Texture& texture) override {
    int w = 0, h = 0;
    if (!js_camera_frame_size(feedId, &w, &h) || w < 1 || h < 1 || w > 4096 || h > 4096) return false;
    if (texture.width() != w || texture.height() != h || texture.format() != engine::TextureFormat::RGBA8)
      texture.Reformat(w, h, engine::TextureFormat::RGBA8);
    js_camera_copy(feedId, texture.data(), w, h);  // the page writes the rows bottom first
    return true;
  }
  bool SetTorch(int feedId, bool on) override { return js_camera_torch(feedId, on) != 0; }
};

/* ---- the page's sound ---- */

EM_JS(void, js_audio_upload, (int clip, int rate, int channels, const std::int16_t* samples, int count),
      { Module.kelvornPage.audio.upload(clip, rate, channels, samples, count); });
EM_JS(void, js_audio_forget, (int clip), { Module.kelvornPage.audio.forget(clip); });
EM_JS(void, js_audio_play, (double voice, int clip, int loop, float volume),
      { Module.kelvornPage.audio.play(voice, clip, !!loop, volume); });
EM_JS(void, js_audio_change, (double voice, int loop, float volume),
      { Module.kelvornPage.audio.change(voice, !!loop, volume); });
EM_JS(void, js_audio_stop, (double voice), { Module.kelvornPage.audio.stop(voice); });

class PageSound final : public platform::audio::WebAudioBridge {
 public:
  void Upload(int clipId, int sampleRate, int channels, std::span<const std::int16_t> samples) override {
    js_audio_upload(clipId, sampleRate, channels, samples.data(), static_cast<int>(samples.size()));
  }
  void Forget(int clipId) override { js_audio_forget(clipId); }
  // Voice ids count up from 1: a double holds them exactly far beyond any game.
  void Play(std::uint64_t voiceId, int clipId, bool loop, float volume) override {
    js_audio_play(static_cast<double>(voiceId), clipId, loop, volume);
  }
  void Change(std::uint64_t voiceId, bool loop, float volume) override {
    js_audio_change(static_cast<double>(voiceId), loop, volume);
  }
  void Stop(std::uint64_t voiceId) override { js_audio_stop(static_cast<double>(voiceId)); }
};

/* ---- the game ---- */

struct WebGame {
  std::unique_ptr<kelvorn::content::GameSession> session;
  std::weak_ptr<platform::camera::WebCameraFeed> camera;  // the scan screen's, while it lives
  std::string answer;  // the last text handed to the page; valid until the next call
};
WebGame* g_game = nullptr;

std::string Json(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

const char* Answer(std::string text) {
  g_game->answer = std::move(text);
  return g_game->answer.c_str();
}

std::string Term(std::string_view term) { return platform::l10n::Localization::Current().GetText(term); }

// The tray's label of a card: the animal's name, or the start and end words
// printed on the cards themselves.
std::string CardLabel(const kelvorn::QrCode& code) {
  if (code.animal == kelvorn::Animal::BlueWhale) return Term("CARD_START");
  if (code.animal == kelvorn::Animal::BlueWhaleWithMom) return Term("CARD_END");
  const auto term = kelvorn::AnimalExtension::GetNameLocalizedTerm(code.animal);
  return term ? Term(*term) : std::string(code.name);
}

bool OnScanScreen() {
  auto* manager = kelvorn::ScreenManager::Instance();
  return manager && dynamic_cast<kelvorn::ScanQrScreen*>(manager->ActiveScreen()) != nullptr;
}

const char* TroubleTerm(platform::camera::CameraTrouble trouble) {
  switch (trouble) {
    case platform::camera::CameraTrouble::Refused: return "CAMERA_REFUSED";
    case platform::camera::CameraTrouble::Missing: return "CAMERA_MISSING";
    default: return "CAMERA_FAILED";
  }
}

}  // namespace

/* ---- the calls the page makes ---- */

extern "C" {

// The data folder and the assets are in place: the game starts.
EMSCRIPTEN_KEEPALIVE int kelvorn_start(int width, int height) {
  if (g_game) return 1;
  g_game = new WebGame();
  setenv("KELVORN_FONT_DIR", kFontFolder, 1);
  engine::Resources::SetAssetRoot(kAssetFolder);
  platform::os::SetDataFolder(kDataFolder);
  engine::AudioSystem::SetDefaultOutput(
      std::make_shared<platform::audio::WebAudioOutput>(std::make_shared<PageSound>()));

  // No AR in a browser: the game plays in 2D with the phone's camera.
  platform::ar::SimulatedDevice device;
  device.availability = platform::ar::DeviceAvailability::Unsupported;
  platform::ar::SetSimulatedDevice(device);
  auto bridge = std::make_shared<PageCamera>();
  platform::camera::SetFeedFactory([bridge] {
    auto feed = std::make_shared<platform::camera::WebCameraFeed>(bridge);
    if (g_game) g_game->camera = feed;
    return feed;
  });

  kelvorn::content::GameSession::Options game;
  const std::filesystem::path data = kDataFolder;
  game.prefsFile = data / "prefs.sqlite";
  game.aesKey = kelvorn::utils::crypto::AesKeySetup::Options{data / "prefs-key.conf", true};
  game.database = platform::clouddb::DbSettings{platform::clouddb::DbSettings::Kind::Sqlite,
                                                (data / "leaderboard.sqlite").string(), {}};
  game.beforeFirstScene = [width, height](engine::Runtime& rt) {
    rt.Seed(static_cast<std::uint32_t>(emscripten_get_now()));
    engine::Input::Of(rt).SetScreenSize(width, height);
  };
  try {
    g_game->session = std::make_unique<kelvorn::content::GameSession>(std::move(game));
  } catch (const std::exception& e) {
    // Another tab holds the data folder: there is only one folder per site.
    std::cerr << "kelvorn-web: " << e.what() << "\n";
    delete g_game;
    g_game = nullptr;
    return 0;
  }
  if (auto* folder = g_game->session->prefsFolder(); folder && folder->outcome() == engine::PrefsFolder::Outcome::Saved)
    std::cout << "kelvorn-web: saving progress in the browser's storage\n";
  else
    std::cout << "kelvorn-web: progress is not saved in this run (see the error above)\n";
  engine::Renderer::Of(g_game->session->runtime()).SetEnabled(true);
  return 1;
}

// One frame of that many seconds; the picture's rows, bottom first, RGBA.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvorn_frame(double seconds) {
  if (!g_game) return nullptr;
  auto& rt = g_game->session->runtime();
  rt.Step(std::clamp(seconds, 0.0, 0.25));  // a hidden tab's pause must not jump the game ahead
  // The card is put down once the scan screen has gone, as a player would:
  // the encounter's picture then shows the table, and the next scan starts
  // with nothing held up.
  if (auto feed = g_game->camera.lock(); feed && feed->shownCard() && !OnScanScreen()) feed->HideCard();
  return engine::Renderer::Of(rt).ReadScreen().data();
}
EMSCRIPTEN_KEEPALIVE int kelvorn_screen_width() {
  return g_game ? engine::Renderer::Of(g_game->session->runtime()).ReadScreen().width() : 0;
}
EMSCRIPTEN_KEEPALIVE int kelvorn_screen_height() {
  return g_game ? engine::Renderer::Of(g_game->session->runtime()).ReadScreen().height() : 0;
}
EMSCRIPTEN_KEEPALIVE void kelvorn_resize(int width, int height) {
  if (g_game) engine::Input::Of(g_game->session->runtime()).SetScreenSize(width, height);
}

// phase: 0 down, 1 move, 2 up, 3 cancelled; screen pixels, origin bottom left.
EMSCRIPTEN_KEEPALIVE void kelvorn_touch(int phase, int finger, float x, float y) {
  if (!g_game) return;
  auto& input = engine::Input::Of(g_game->session->runtime());
  switch (phase) {
    case 0: input.TouchDown(finger, {x, y}); break;
    case 1: input.TouchMove(finger, {x, y}); break;
    case 2: input.TouchUp(finger, {x, y}); break;
    default: input.TouchCancel(finger); break;
  }
}
EMSCRIPTEN_KEEPALIVE void kelvorn_key(int down, const char* name) {
  if (!g_game || !name) return;
  auto& input = engine::Input::Of(g_game->session->runtime());
  if (down) input.KeyDown(name);
  else input.KeyUp(name);
}
EMSCRIPTEN_KEEPALIVE void kelvorn_type(const char* utf8) {
  if (g_game && utf8) engine::Input::Of(g_game->session->runtime()).TypeText(utf8);
}
// A field takes typed text: the page raises the phone's keyboard.
EMSCRIPTEN_KEEPALIVE int kelvorn_wants_text() {
  return g_game && engine::ui::EventSystem::Of(g_game->session->runtime()).focused() ? 1 : 0;
}

// The page's answer that the camera cannot be had: 1 refused, 2 missing, 3 failed.
EMSCRIPTEN_KEEPALIVE void kelvorn_camera_trouble(int feedId, int kind, const char* detail) {
  auto* feed = platform::camera::WebCameraFeed::WithId(feedId);
  if (!feed) return;
  using platform::camera::CameraTrouble;
  const CameraTrouble trouble = kind == 1 ? CameraTrouble::Refused : kind == 2 ? CameraTrouble::Missing : CameraTrouble::Failed;
  feed->Fail(trouble, detail ? detail : "");
}

// The card tray while the scan screen's camera is on cards, as JSON; "" when
// there is no tray to show. set: 0 the maze's cards, 1 the home cards.
EMSCRIPTEN_KEEPALIVE const char* kelvorn_card_tray(int set) {
  if (!g_game) return "";
  auto feed = g_game->camera.lock();
  if (!feed || !feed->onCards() || !feed->isPlaying() || !OnScanScreen()) return Answer("");
  const auto location = set == 1 ? kelvorn::QrCodeLocation::Home : kelvorn::QrCodeLocation::Labyrinth;
  std::string out = "{\"message\":" + Json(Term(TroubleTerm(feed->trouble()))) +
                    ",\"hint\":" + Json(Term("CAMERA_CARDS_HINT")) + ",\"sets\":[" + Json(Term("CARD_MAZE")) + "," +
                    Json(Term("CARD_HOME")) + "],\"set\":" + std::to_string(set == 1 ? 1 : 0) + ",\"cards\":[";
  // In the order of a walk through the park: the start, the animals, the end.
  const auto& codes = kelvorn::QrNames::AllCodes();
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i].location == location && codes[i].animal == kelvorn::Animal::BlueWhale) order.push_back(i);
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i].location == location && codes[i].animal != kelvorn::Animal::BlueWhale &&
        codes[i].animal != kelvorn::Animal::BlueWhaleWithMom)
      order.push_back(i);
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i].location == location && codes[i].animal == kelvorn::Animal::BlueWhaleWithMom) order.push_back(i);
  bool first = true;
  for (std::size_t i : order) {
    const bool held = feed->shownCard() == std::string(codes[i].content);
    out += std::string(first ? "" : ",") + "{\"index\":" + std::to_string(i) + ",\"label\":" + Json(CardLabel(codes[i])) +
           ",\"held\":" + (held ? "true" : "false") + "}";
    first = false;
  }
  return Answer(out + "]}");
}
// Holds up the card of that code (an index into the tray), or takes it away (-1).
EMSCRIPTEN_KEEPALIVE void kelvorn_hold_card(int index) {
  if (!g_game) return;
  auto feed = g_game->camera.lock();
  if (!feed) return;
  const auto& codes = kelvorn::QrNames::AllCodes();
  if (index < 0 || static_cast<std::size_t>(index) >= codes.size()) {
    feed->HideCard();
    return;
  }
  feed->ShowCard(std::string(codes[index].content), CardLabel(codes[index]));
}

// What a player sees now, as JSON: the screen, the language, the visible texts.
EMSCRIPTEN_KEEPALIVE const char* kelvorn_inspect() {
  if (!g_game) return "";
  auto& rt = g_game->session->runtime();
  auto* manager = kelvorn::ScreenManager::Instance();
  auto* active = manager ? manager->ActiveScreen() : nullptr;
  std::string out = "{\"screen\":" + Json(active ? kelvorn::ShortTypeName(typeid(*active)) : "") +
                    ",\"language\":" + Json(platform::l10n::Localization::Current().CurrentLanguage()) + ",\"texts\":[";
  bool first = true;
  for (const auto& t : engine::ui::VisibleTexts(rt)) {
    out += std::string(first ? "" : ",") + Json(t.text);
    first = false;
  }
  return Answer(out + "]}");
}
// Where a finger would press the button of that object name or label and
// how big it is, as JSON screen pixels (origin bottom left); "" when there
// is none.
EMSCRIPTEN_KEEPALIVE const char* kelvorn_find_button(const char* target) {
  if (!g_game || !target) return "";
  auto& rt = g_game->session->runtime();
  engine::ui::Button* button = engine::ui::FindButton(rt, target);
  if (!button) button = engine::ui::FindButtonByLabel(rt, target);
  auto* rect = button ? button->GetComponent<engine::ui::RectTransform>() : nullptr;
  if (!rect) return Answer("");
  const engine::Vec2 at = rect->WorldCenter();
  const auto r = rect->WorldRect();
  return Answer("{\"x\":" + std::to_string(at.x) + ",\"y\":" + std::to_string(at.y) + ",\"width\":" +
                std::to_string(r.width) + ",\"height\":" + std::to_string(r.height) + "}");
}

}  // extern "C"

// The page calls kelvorn_start once its stored folder and sounds are ready.
int main() { return 0; }
