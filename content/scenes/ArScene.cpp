#include "content/scenes/ArScene.h"

#include <tuple>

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
#include "engine/app/Application.h"
#include "engine/render/Material.h"
#include "engine/ui/Graphic.h"
#include "engine/video/VideoPlayer.h"
#include "game/encounter/Blurscript.h"
#include "game/encounter/CoachingOverlayManager.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/encounter/SeeInArScreen.h"
#include "game/encounter/TakePhotoController.h"
#include "game/encounter/WarningPopupController.h"
#include "game/encounter/WhaleBubbleController.h"
#include "game/qr/ARCamera4QRCode.h"
#include "game/qr/CustomDeviceCameraController.h"
#include "game/qr/CustomQRCodeDecodeController.h"
#include "game/qr/QRCodeDecodeController4AR.h"
#include "game/qr/ScanQrScreen.h"
#include "game/screens/TopBarScript.h"
#include "platform/ar/ARAnchorManager.h"
#include "platform/ar/ARCameraManager.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARRaycastManager.h"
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

// The AR scene's devices, shared by the scan screen and the AR encounter.
struct ArRig {
  platform::ar::ARSession& session;
  platform::ar::ARSessionOrigin& origin;
  engine::Camera& camera;
  platform::ar::ARPlaneManager& planes;
  platform::ar::ARRaycastManager& raycasts;
  platform::ar::ARAnchorManager& anchors;
};

// Keeps a backing image as opaque as the graphic it sits behind, scaled by
// its own alpha: the coaching line fades as one card with its dark plate.
class AlphaFollower : public engine::Component {
 public:
  engine::Ref<engine::ui::Graphic> leader;
  engine::Ref<engine::ui::Image> follower;
  engine::Color color;

 protected:
  void LateUpdate() override {
    if (!leader || !follower) return;
    follower->color = {color.r, color.g, color.b, color.a * leader->color.a};
  }
};

// The ring lying flat on the found floor under the screen's centre.
SceneObject& MakePlacementIndicator(engine::Runtime& rt) {
  auto& indicator = rt.CreateObject("PlacementIndicator");
  auto& ring = rt.CreateObject("Ring", &indicator);
  // Quads stand in their x-y plane: a quarter turn lays it on the x-z plane,
  // a little over the floor so the plane's dots never cover it.
  ring.SetLocalPosition({0, 0.006f, 0});
  ring.SetLocalEulerAngles({90, 0, 0});
  auto& quad = ring.AddComponent<engine::QuadRenderer>();
  quad.texture = Sprite("PlacementRing");
  quad.size = {0.6f, 0.6f};
  indicator.SetActive(false);
  return indicator;
}

WarningPopupController& MakeWarningPopup(engine::Runtime& rt, SceneObject& page) {
  auto& holder = Fill(rt, "WarningPopup", page);
  auto& popup = Fill(rt, "Popup", holder);
  AddImage(popup, engine::Color{0.04f, 0.1f, 0.2f, 0.55f}, nullptr, true);  // nothing behind it takes a tap
  auto& panel = Node(rt, "Panel", popup, {0.5f, 0.5f}, {0, 40}, {940, 900});
  AddImage(panel, Palette::White, Sprite("Panel"), true);
  auto& sign = Node(rt, "Sign", panel, {0.5f, 1}, {0, -120}, {150, 150});
  AddImage(sign, Palette::Sun);
  AddText(Fill(rt, "Mark", sign), "!", 110, Palette::Ink, TextAnchor::MiddleCenter, true);
  auto& text = Node(rt, "Text", panel, {0.5f, 1}, {0, -440}, {820, 420});
  AddTerm(text, "AR_WARNING_TEXT", 46, Palette::Ink, TextAnchor::MiddleCenter);
  auto& ok = MakeButton(rt, "OkButton", panel, {0.5f, 0}, {0, 130}, {700, 150},
                        {.plate = Palette::Kelp, .label = "AR_WARNING_OK", .fontSize = 46, .labelColor = Palette::White});
  auto& close = MakeButton(rt, "CloseButton", panel, {1, 1}, {-70, -70}, {110, 110},
                           {.plate = Palette::Foam, .icon = Sprite("IconClose"), .label = ""});
  popup.SetActive(false);
  auto& controller = holder.AddComponent<WarningPopupController>();
  controller.popup = &popup;
  controller.okBtn = &ok;
  controller.closeBtn = &close;
  return controller;
}

// On the canvas, not on the AR page: the screen starts a step while its page
// wakes, before the page's children are enabled, and a player that is not
// enabled yet would not start its clip. Transparent until a step fades on.
CoachingOverlayManager& MakeCoachingOverlay(engine::Runtime& rt, SceneObject& canvas) {
  // Above the screen's centre, where the placement ring is.
  auto& overlay = Node(rt, "CoachingOverlay", canvas, {0.5f, 1}, {0, -300}, {880, 520}, {0.5f, 1});
  auto& clip = Node(rt, "Clip", overlay, {0.5f, 1}, {0, -170}, {340, 340});
  auto& picture = clip.AddComponent<engine::ui::RawImage>();
  picture.color = engine::Color{1, 1, 1, 0};
  picture.raycastTarget = false;  // a tap through the overlay still places
  auto& plate = Node(rt, "Plate", overlay, {0.5f, 0}, {0, 80}, {880, 160});
  auto& plateImage = AddImage(plate, engine::Color{0, 0, 0, 0}, Sprite("Panel"));
  auto& line = Fill(rt, "Instruction", plate, 30, 10, 30, 10);
  auto& lineText = AddText(line, "", 42, engine::Color{1, 1, 1, 0}, TextAnchor::MiddleCenter, true);
  auto& localizer = line.AddComponent<platform::l10n::Localizer>();
  auto& follower = overlay.AddComponent<AlphaFollower>();
  follower.leader = &lineText;
  follower.follower = &plateImage;
  follower.color = engine::Color{Palette::Ink.r, Palette::Ink.g, Palette::Ink.b, 0.8f};

  auto& video = overlay.AddComponent<engine::VideoPlayer>();
  video.isLooping = true;
  video.targetTexture = std::make_shared<engine::Texture>(4, 4);
  video.targetTexture->Fill(engine::Color::Clear());
  video.targetTexture->Apply();
  picture.texture = video.targetTexture;

  auto& coaching = overlay.AddComponent<CoachingOverlayManager>();
  coaching.m_InstructionText = &lineText;
  coaching.localize = &localizer;
  coaching.m_FindAPlaneClip = (engine::Application::mediaFolder() / "coaching_find_a_plane.mp4").string();
  coaching.m_TapToPlaceClip = (engine::Application::mediaFolder() / "coaching_tap_to_place.mp4").string();
  coaching.m_VideoPlayer = &video;
  coaching.m_RawImage = &picture;
  auto transparent = std::make_shared<engine::Texture>(4, 4);
  transparent->Fill(engine::Color::Clear());
  transparent->Apply();
  coaching.m_Transparent = transparent;
  return coaching;
}

// The taken-image popup: the photo at the screen's shape, share and close.
struct PhotoPopup {
  SceneObject& popup;
  SceneObject& view;
  SceneObject& rawImage;
  engine::ui::Button& share;
  engine::ui::Button& close;
};

PhotoPopup MakePhotoPopup(engine::Runtime& rt, SceneObject& page) {
  auto& popup = Fill(rt, "TakenImagePopUp", page);
  AddImage(popup, engine::Color{0.04f, 0.1f, 0.2f, 0.85f}, nullptr, true);
  auto& frame = Node(rt, "Frame", popup, {0.5f, 0.5f}, {0, 110}, {780, 1330});
  AddImage(frame, Palette::White);
  auto& view = Fill(rt, "TakenImageView", frame, 20, 20, 20, 20);
  auto& fitter = view.AddComponent<engine::ui::AspectRatioFitter>();
  fitter.aspectMode = engine::ui::AspectMode::FitInParent;
  fitter.aspectRatio = 1080.0f / 1920.0f;
  auto& raw = Fill(rt, "TakenRawImage", view);
  raw.AddComponent<engine::ui::RawImage>().raycastTarget = false;
  auto& share = MakeButton(rt, "ShareButton", popup, {0.5f, 0}, {-200, 190}, {360, 170},
                           {.plate = Palette::Sun, .icon = Sprite("IconShare"), .label = "SHARE", .fontSize = 40});
  auto& close = MakeButton(rt, "CloseTakenImageButton", popup, {0.5f, 0}, {200, 190}, {360, 170},
                           {.plate = Palette::Foam, .icon = Sprite("IconClose"), .label = "CLOSE", .fontSize = 40});
  popup.SetActive(false);
  return {popup, view, raw, share, close};
}

void BuildEncounterAr(engine::Runtime& rt, SceneObject& canvas, const ArRig& ar) {
  auto& coaching = MakeCoachingOverlay(rt, canvas);
  auto& page = OverlayPage(rt, "SeeInArScreen", canvas);

  // The proximity blur's targets: the blur plane just in front of the AR
  // camera (found by its tag; clear, it only blurs what is behind it), the
  // full-screen tint and the too-close warning (found by their names).
  // The plane hangs just past the camera's near plane, where it is still
  // drawn, and is wide enough to cover the whole view there.
  auto& blur = rt.CreateObject("BlurPlane", &ar.camera.object());
  blur.SetTag("blur");
  const float blurDistance = ar.camera.nearClipPlane + 0.05f;
  blur.SetLocalPosition({0, 0, blurDistance});
  auto& blurQuad = blur.AddComponent<engine::QuadRenderer>();
  blurQuad.color = engine::Color::Clear();
  blurQuad.size = {2.5f * blurDistance, 2.5f * blurDistance};
  auto blurMaterial = std::make_shared<engine::Material>("Blur");
  blurMaterial->SetFloat(Blurscript::BlurStrengthProperty, 0);
  blurQuad.material = blurMaterial;
  auto& fade = Fill(rt, "FADEIMAGE", page);
  AddImage(fade, engine::Color::Clear());

  // Dark plates under the time and the score: the camera's picture may be a
  // white wall or a sunny sky behind them.
  for (auto [name, anchor, x, width] : {std::tuple{"TimerPlate", engine::Vec2{0, 1}, 20.0f, 290.0f},
                                        std::tuple{"ScorePlate", engine::Vec2{1, 1}, -20.0f, 220.0f}}) {
    auto& plate = Node(rt, name, page, anchor, {x, -245}, {width, 90}, anchor);
    AddImage(plate, engine::Color{Palette::Ink.r, Palette::Ink.g, Palette::Ink.b, 0.55f}, Sprite("Panel"));
  }
  auto& timer = Node(rt, "TimerText", page, {0, 1}, {40, -250}, {420, 80}, {0, 1});
  auto& timerText = AddText(timer, "00:00:00", 46, Palette::White, TextAnchor::MiddleLeft, true);
  auto& score = Node(rt, "ScoreText", page, {1, 1}, {-40, -250}, {300, 80}, {1, 1});
  auto& scoreText = AddText(score, "0", 52, Palette::Sun, TextAnchor::MiddleRight, true);

  auto& tooClose = Node(rt, "TooClosePopup", page, {0.5f, 0.5f}, {0, 300}, {860, 200});
  auto& tooCloseWarning = Fill(rt, "TooCloseWarning", tooClose);
  AddImage(tooCloseWarning, Palette::Coral, Sprite("Panel"));
  AddTerm(Fill(rt, "Text", tooCloseWarning, 30, 10, 30, 10), "AR_TOO_CLOSE", 50, Palette::White,
          TextAnchor::MiddleCenter, true);
  tooCloseWarning.SetActive(false);

  // Hidden for a photo: the photo button and Take, between the guide whale
  // on the left and the screen's edge.
  auto& bottomBar = Node(rt, "BottomBar", page, {0.5f, 0}, {0, 190}, {1080, 200});
  auto& photoButton = MakeButton(rt, "TakePhotoButton", bottomBar, {0, 0.5f}, {535, 0}, {180, 180},
                                 {.plate = Palette::Foam, .icon = Sprite("IconCamera"), .label = ""});
  auto& take = MakeTakeButton(rt, bottomBar);
  take.object().SetTag("take_ar");
  auto& takeHolder = *take.object().parent();
  takeHolder.GetComponent<engine::ui::RectTransform>()->Place({1, 0.5f}, {-230, 0}, {380, 180}, {0.5f, 0.5f});
  take.GetComponent<engine::ui::RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {380, 180}, {0.5f, 0.5f});

  auto& gameAudio = Audio(rt, page, "GameAudio");
  auto& bubble = MakeGuideBubble(rt, page);
  AddTopBar(rt, page);
  auto& warning = MakeWarningPopup(rt, page);
  auto photoPopup = MakePhotoPopup(rt, page);
  auto& indicator = MakePlacementIndicator(rt);

  // The photo first: its buttons listen before the screen reads its data.
  auto& photo = page.AddComponent<ArScreenPhoto>();
  photo.takePhotoBTN = &photoButton;
  photo.takenRawImage = &photoPopup.rawImage;
  photo.takenImageView = &photoPopup.view;
  photo.takenImagePopUp = &photoPopup.popup;
  photo.shareBTN = &photoPopup.share;
  photo.closeTakenImagePopUpBtn = &photoPopup.close;
  photo.bottomBar = &bottomBar;
  photo.whaleBubbleController = &bubble;

  auto& screen = page.AddComponent<SeeInArScreen>();
  screen.arSession = &ar.session;
  screen.arSessionOrigin = &ar.origin;
  screen.arCamera = &ar.camera;
  screen.arPlaneManager = &ar.planes;
  screen.arAnchorManager = &ar.anchors;
  screen.arRaycastManager = &ar.raycasts;
  screen.warningPopupController = &warning;
  screen.coachingOverlayManager = &coaching;
  screen.placementIndicator = &indicator;
  screen.takeBtn = &take;
  screen.topBar = page.FindChild("TopBar")->GetComponent<TopBarScript>();
  screen.gameAudio = &gameAudio;
  screen.whaleBubbleController = &bubble;
  screen.moveYourPhoneTerm = "AR_MOVE_YOUR_PHONE";
  screen.tapToPlaceTerm = "AR_TAP_TO_PLACE";
  screen.timerText = &timerText;
  screen.scoreText = &scoreText;
  screen.photo = &photo;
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
  auto& planes = originObject.AddComponent<platform::ar::ARPlaneManager>();
  auto& raycasts = originObject.AddComponent<platform::ar::ARRaycastManager>();
  auto& anchors = originObject.AddComponent<platform::ar::ARAnchorManager>();

  auto& canvas = MakeCanvas(rt, "ArCanvas");
  BuildScan(rt, canvas, bridge, session, origin);
  BuildEncounter2d(rt, canvas, backdrop);
  BuildEncounterAr(rt, canvas, {session, origin, cam, planes, raycasts, anchors});
}

}  // namespace kelvorn::content
