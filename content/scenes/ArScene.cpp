#include "content/scenes/ArScene.h"

#include "content/art/Art.h"
#include "content/audio/AudioClips.h"
#include "content/scenes/GuideBubble.h"
#include "content/scenes/MenuScene.h"
#include "content/scenes/UiKit.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Camera.h"
#include "engine/physics/ParticleEmitter.h"
#include "engine/render/QuadRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/encounter/SeeInArScreen.h"
#include "game/encounter/WhaleBubbleController.h"
#include "game/qr/ARCamera4QRCode.h"
#include "game/qr/CustomDeviceCameraController.h"
#include "game/qr/CustomQRCodeDecodeController.h"
#include "game/qr/QRCodeDecodeController4AR.h"
#include "game/qr/ScanQrScreen.h"
#include "game/screens/TopBarScript.h"
#include "platform/ar/ARCameraManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"

namespace kelvorn::content {

using engine::SceneObject;
using engine::ui::TextAnchor;

namespace {

// A page over the camera picture or the 3D scene: nothing drawn of its own,
// and no catching of touches meant for the world behind it.
SceneObject& OverlayPage(engine::Runtime& rt, const char* name, SceneObject& canvas) {
  auto& page = MakePage(rt, name, canvas, nullptr, engine::Color{0, 0, 0, 0});
  page.GetComponent<engine::ui::Image>()->raycastTarget = false;
  return page;
}

SceneObject& InfoPanel(engine::Runtime& rt, SceneObject& page, const char* name, const char* term) {
  auto& panel = Node(rt, name, page, {0.5f, 1}, {0, -390}, {940, 260});
  AddImage(panel, engine::Color{1, 1, 1, 0.92f}, Sprite("Panel"));
  auto& text = Fill(rt, "Text", panel, 40, 20, 40, 20);
  AddTerm(text, term, 44, Palette::Ink);
  panel.SetActive(false);
  return panel;
}

engine::AudioSource& Audio(engine::Runtime& rt, SceneObject& parent, const char* name) {
  return rt.CreateObject(name, &parent).AddComponent<engine::AudioSource>();
}

// The 2D world: backdrop and fixed camera, shown only with the 2D encounter.
SceneObject& Build2dWorld(engine::Runtime& rt) {
  auto& backdrop = rt.CreateObject("NonArBackgroundPlane");
  backdrop.SetActive(false);
  auto& camera = rt.CreateObject("Camera2d", &backdrop);
  camera.SetTag(engine::Camera::kMainCameraTag);
  camera.SetPosition({0, 1, -5});
  auto& cam = camera.AddComponent<engine::Camera>();
  cam.fieldOfView = 60;
  cam.clearColor = Palette::DeepSea;
  auto& plane = rt.CreateObject("Backdrop", &backdrop);
  plane.SetPosition({0, 1, 6});
  auto& quad = plane.AddComponent<engine::QuadRenderer>();
  quad.texture = Sprite("Background");
  // Wider and taller than the fixed camera's view (7.1 x 12.7 here), so a
  // camera that follows a flying gull a little way still sees no edge.
  quad.size = {8.6f, 15.4f};
  // Bubbles rising in front of the backdrop.
  for (float x : {-1.3f, 1.4f}) {
    auto& bubbles = rt.CreateObject("Bubbles", &backdrop);
    bubbles.SetPosition({x, -1.2f, 2.5f});
    auto& e = bubbles.AddComponent<engine::ParticleEmitter>();
    e.rateOverTime = 2.5f;
    e.lifetime = 4.5f;
    e.startSpeed = 0.7f;
    e.size = 0.14f;
    e.color = engine::Color{0.85f, 0.95f, 1, 0.7f};
  }
  return backdrop;
}

engine::ui::Button& MakeTakeButton(engine::Runtime& rt, SceneObject& page) {
  // The holder is hidden after a Take; the button itself stays findable by
  // its tag and appears through its "play" animation. Bottom right, beside
  // the guide whale and under its balloon, clear of the animal above.
  auto& holder = Node(rt, "TakeButtonHolder", page, {1, 0}, {-250, 190}, {420, 180});
  auto& button = MakeButton(rt, "TakeButton", holder, {0.5f, 0.5f}, {0, 0}, {420, 180},
                            {.plate = Palette::Kelp, .label = "TAKE", .fontSize = 64, .labelColor = Palette::White});
  auto& o = button.object();
  o.SetTag("take_2d");
  o.SetLocalScale({0, 0, 1});
  auto hidden = std::make_shared<engine::anim::AnimationClip>(0.01f);
  hidden->ScaleTrack("", {{0, {0, 0, 1}}});
  auto reveal = std::make_shared<engine::anim::AnimationClip>(0.45f);
  reveal->ScaleTrack("", {{0, {0, 0, 1}}, {0.3f, {1.15f, 1.15f, 1}}, {0.45f, {1, 1, 1}}});
  engine::anim::ControllerBuilder b;
  b.Trigger("play");
  b.State("Hidden", hidden).Default();
  b.State("Shown", reveal);
  b.Transition("Hidden", "Shown").When("play");
  o.AddComponent<engine::anim::Animator>().controller = b.Build();
  return button;
}

void BuildScan(engine::Runtime& rt, SceneObject& canvas, ARCamera4QRCode& arBridge,
               platform::ar::ARSession& session, platform::ar::ARSessionOrigin& origin) {
  auto& page = OverlayPage(rt, "ScanQrScreen", canvas);

  auto& preview = Fill(rt, "CameraPreview", page);
  auto& raw = preview.AddComponent<engine::ui::RawImage>();
  raw.raycastTarget = false;
  auto& fitter = preview.AddComponent<engine::ui::AspectRatioFitter>();
  fitter.aspectMode = engine::ui::AspectMode::EnvelopeParent;
  fitter.aspectRatio = 16.0f / 9.0f;
  preview.SetActive(false);

  auto& deviceCamera = rt.CreateObject("DeviceCamera", &page);
  auto& camera = deviceCamera.AddComponent<CustomDeviceCameraController>();
  camera.previewImage = &raw;
  camera.previewAspectFitter = &fitter;
  camera.previewImageStartColor = Palette::DeepSea;
  deviceCamera.SetActive(false);

  auto& deviceDecoder = page.AddComponent<CustomQRCodeDecodeController>();
  deviceDecoder.e_DeviceController = &camera;
  deviceDecoder.SetEnabled(false);
  auto& arDecoder = page.AddComponent<QRCodeDecodeController4AR>();
  arDecoder.e_DeviceController = &arBridge;

  auto& frame = Node(rt, "AimFrame", page, {0.5f, 0.5f}, {0, 80}, {640, 640});
  AddImage(frame, engine::Color{1, 1, 1, 0.55f}, Sprite("IconScan"));
  auto& hint = Node(rt, "AimHint", page, {0.5f, 0.5f}, {0, -320}, {900, 100});
  AddTerm(hint, "SCAN_AIM_HINT", 44, Palette::White, TextAnchor::MiddleCenter, true);

  auto& start = InfoPanel(rt, page, "StartGameInfo", "SCAN_START_INFO");
  auto& progress = InfoPanel(rt, page, "InProgressGameInfo", "SCAN_IN_PROGRESS_INFO");
  auto& restart = InfoPanel(rt, page, "RestartGameInfo", "SCAN_RESTART_INFO");

  auto& background = Audio(rt, page, "BackgroundAudio");
  background.loop = true;
  background.volume = 0.35f;
  background.playOnAwake = true;
  auto& gameAudio = Audio(rt, page, "GameAudio");

  auto& bubble = MakeGuideBubble(rt, page);
  AddTopBar(rt, page);

  auto& scan = page.AddComponent<ScanQrScreen>();
  scan.mode2dQrController = &deviceDecoder;
  scan.qrController = &arDecoder;
  scan.backgroundAudio = &background;
  for (auto path : MusicClipPaths()) scan.backgroundClips.push_back(engine::Resources::LoadAudioClip(path));
  scan.gameAudio = &gameAudio;
  scan.startGameInfo = &start;
  scan.inProgressGameInfo = &progress;
  scan.restartGameInfo = &restart;
  scan.whaleBubbleController = &bubble;
  scan.alreadyCollectedTerm = "ALREADY_COLLECTED";
  scan.mode2dDeviceCameraController = &deviceCamera;
  scan.mode2dQrCameraPreview = &preview;
  scan.arSession = &session;
  scan.arSessionOrigin = &origin;
}

void BuildEncounter2d(engine::Runtime& rt, SceneObject& canvas, SceneObject& backdrop) {
  auto& page = OverlayPage(rt, "SeeIn2dScreen", canvas);

  // Proximity effects of the AR view, switched off on the fixed camera.
  auto& blur = rt.CreateObject("BlurPlane", &backdrop);
  blur.SetPosition({0, 1, -4.4f});
  auto& blurQuad = blur.AddComponent<engine::QuadRenderer>();
  blurQuad.color = engine::Color{0.6f, 0.8f, 1, 0.5f};
  blurQuad.size = {4, 6};
  auto& tooClose = Node(rt, "TooClosePopup", page, {0.5f, 0.5f}, {0, 0}, {800, 300});
  AddImage(tooClose, Palette::Coral);
  AddText(Fill(rt, "Text", tooClose), "!", 80, Palette::White);
  auto& fade = Fill(rt, "FadeImage", page);
  AddImage(fade, engine::Color{0, 0, 0, 0.4f});

  auto& timer = Node(rt, "TimerText", page, {0, 1}, {40, -250}, {420, 80}, {0, 1});
  auto& timerText = AddText(timer, "00:00:00", 46, Palette::White, TextAnchor::MiddleLeft, true);
  auto& score = Node(rt, "ScoreText", page, {1, 1}, {-40, -250}, {300, 80}, {1, 1});
  auto& scoreText = AddText(score, "0", 52, Palette::Sun, TextAnchor::MiddleRight, true);

  auto& take = MakeTakeButton(rt, page);
  auto& gameAudio = Audio(rt, page, "GameAudio");
  auto& bubble = MakeGuideBubble(rt, page);
  AddTopBar(rt, page);

  auto& screen = page.AddComponent<SeeIn2dScreen>();
  screen.blurPlane = &blur;
  screen.nonArBackgroundPlane = &backdrop;
  screen.tooClosePopup = &tooClose;
  screen.fadeImage = &fade;
  screen.takeBtn = &take;
  screen.topBar = page.FindChild("TopBar")->GetComponent<TopBarScript>();
  screen.gameAudio = &gameAudio;
  screen.whaleBubbleController = &bubble;
  screen.timerText = &timerText;
  screen.scoreText = &scoreText;
}

void BuildEncounterAr(engine::Runtime& rt, SceneObject& canvas) {
  auto& page = OverlayPage(rt, "SeeInArScreen", canvas);
  auto& title = Node(rt, "Title", page, {0.5f, 1}, {0, -300}, {980, 140});
  AddTerm(title, "AR_ENCOUNTER_TITLE", 64, Palette::White, TextAnchor::MiddleCenter, true);
  AddTopBar(rt, page);
  page.AddComponent<SeeInArScreen>();
}

}  // namespace

// The AR scene's pages have no bottom bar: its score and collection buttons
// ask for screens of the menu scene in the current scene, which this scene
// does not hold.
void BuildArScene(engine::Runtime& rt, engine::Scene&) {
  // The 2D camera comes first so it is the main camera while it is shown.
  auto& backdrop = Build2dWorld(rt);

  auto& sessionObject = rt.CreateObject("AR Session");
  auto& session = sessionObject.AddComponent<platform::ar::ARSession>();
  session.SetEnabled(false);
  auto& originObject = rt.CreateObject("AR Session Origin");
  auto& origin = originObject.AddComponent<platform::ar::ARSessionOrigin>();
  auto& arCamera = rt.CreateObject("AR Camera", &originObject);
  arCamera.SetTag(engine::Camera::kMainCameraTag);
  auto& cam = arCamera.AddComponent<engine::Camera>();
  cam.clearColor = Palette::DeepSea;
  auto& manager = arCamera.AddComponent<platform::ar::ARCameraManager>();
  auto& bridge = arCamera.AddComponent<ARCamera4QRCode>();
  bridge.SetCameraManager(&manager);
  origin.camera = &cam;
  origin.SetEnabled(false);

  auto& canvas = MakeCanvas(rt, "ArCanvas");
  BuildScan(rt, canvas, bridge, session, origin);
  BuildEncounter2d(rt, canvas, backdrop);
  BuildEncounterAr(rt, canvas);
}

}  // namespace kelvorn::content
