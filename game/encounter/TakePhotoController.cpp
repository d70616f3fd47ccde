/*
 * Takes a photo of the screen with some controls hidden, writes it as a JPEG to a working file,
 * shows it, saves it to the gallery and shares it on request. PhotoFiles holds the steps that the
 * two components combine. ArScreenPhoto keeps the grabbed texture for showing and sharing, while
 * TakePhotoController reads the written file back and uses that. In both, _taking blocks a second
 * photo until the routine has ended, and OnEnable clears it.
 */
#include "game/encounter/TakePhotoController.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"
#include "game/encounter/WhaleBubbleController.h"
#include "platform/os/Gallery.h"
#include "platform/os/Share.h"
#include "platform/os/WallClock.h"

namespace fs = std::filesystem;

namespace kelvorn {

namespace PhotoFiles {

// The path is the same for every photo, so the lasting copy is the one in the gallery.
fs::path WorkingFile() { return platform::os::DataFolder() / "Kelvorn AR Galeria"; }

// Copies the screen as it stands at the call, so callers must hide their controls and let a frame
// be drawn first.
engine::TexturePtr GrabScreen(engine::Runtime& runtime) {
  const int w = engine::Screen::width(), h = engine::Screen::height();
  auto tex = std::make_shared<engine::Texture>(w, h, engine::TextureFormat::RGB8);
  tex->ReadPixels(engine::Renderer::Of(runtime).ReadScreen(), 0, 0, w, h, 0, 0);
  tex->Apply();
  return tex;
}

// An empty result means the encoding failed. A failed write is only logged and the bytes are still
// returned, so ArScreenPhoto can save to the gallery even without the working file.
std::vector<std::uint8_t> WriteJpeg(const engine::Texture& texture, const fs::path& path) {
  std::vector<std::uint8_t> jpeg = engine::EncodeJpeg(texture, kJpegQuality);
  if (jpeg.empty()) {
    engine::LogError("Photo: the picture could not be encoded for " + path.string());
    return jpeg;
  }
  // With an error code the call does not throw; a folder that could not be made shows up as a
  // failed write below.
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::string error;
  if (!platform::os::WriteFileWhole(path, jpeg, error)) engine::LogError("Photo: " + error);
  return jpeg;
}

void SaveToGallery(const std::vector<std::uint8_t>& jpeg) {
  if (jpeg.empty()) return;
  const auto product = engine::Application::productName;
  const auto name = platform::os::GalleryFileName(product, platform::os::LocalTimeOf(platform::os::Clock().NowMs()));
  platform::os::Gallery().SaveImage(jpeg, platform::os::GalleryAlbum(product), name);
}

void Share(const engine::TexturePtr& texture) {
  platform::os::ShareRequest request;
  request.image = texture;
  request.fileName = "Image.png";
  request.subject = "";
  request.text = "";
  // The callback captures nothing, so it can run after the component that opened the sheet is
  // gone.
  request.callback = [](platform::os::ShareResult result, const std::string& app) {
    engine::LogInfo("Share result: " + std::string(platform::os::NameOf(result)) + ", selected app: " + app);
  };
  platform::os::ShareSheet().Open(std::move(request));
}

engine::TexturePtr LoadTexture(const std::string& filePath) {
  std::error_code ec;
  if (!fs::is_regular_file(filePath, ec)) return nullptr;
  // The loader checks the size against its pixel limit before reading it all.
  return engine::LoadImageFile(filePath);
}

}  // namespace PhotoFiles

namespace {

void ShowIn(const engine::Ref<engine::SceneObject>& rawImage, const engine::Ref<engine::SceneObject>& view,
            const engine::TexturePtr& tex, float aspect) {
  if (auto* o = rawImage.get())
    if (auto* image = o->GetComponent<engine::ui::RawImage>()) image->texture = tex;
  if (auto* o = view.get())
    if (auto* fitter = o->GetComponent<engine::ui::AspectRatioFitter>()) fitter->aspectRatio = aspect;
}

// Zero hides an object without deactivating it, so its components keep running. Showing it again
// sets 1 on every axis, whatever scale it had before.
void ScaleTo(const engine::Ref<engine::SceneObject>& o, float s) {
  if (auto* p = o.get()) p->SetLocalScale({s, s, s});
}

// Both sides are cast before dividing: 1080 by 2400 gives 0.45, where integer division would give
// 0.
float ScreenAspect() { return static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height()); }

}  // namespace

/* ---- the AR screen's photo ---- */

void ArScreenPhoto::OnEnable() {
  _taking = false;  // a photo cut short by leaving the screen does not block the next
  if (auto* b = takePhotoBTN.get()) b->onClick.AddListener([this] { OnTakePhoto(); });
  if (auto* b = shareBTN.get()) b->onClick.AddListener([this] { OnShare(); });
  if (auto* b = closeTakenImagePopUpBtn.get()) b->onClick.AddListener([this] { OnCloseTakenImagePopUp(); });
}

// Without this, each new enable would add a second set of listeners and one tap would act twice.
// It clears listeners added elsewhere too, so these buttons have to belong to this component.
void ArScreenPhoto::OnDisable() {
  for (auto* b : {takePhotoBTN.get(), shareBTN.get(), closeTakenImagePopUpBtn.get()})
    if (b) b->onClick.RemoveAllListeners();
}

void ArScreenPhoto::OnTakePhoto() {
  if (_taking) return;
  StartRoutine(WaitForTakePhoto());
}

void ArScreenPhoto::DeactivateComponents() {
  ScaleTo(bottomBar, 0);
  if (auto* bubble = whaleBubbleController.get()) bubble->HideBubbleOnUI();
}

void ArScreenPhoto::ActivateComponents() {
  ScaleTo(bottomBar, 1);
  if (auto* bubble = whaleBubbleController.get()) bubble->ShowBubbleOnUI();
}

// The controls stay hidden while the popup is open; OnCloseTakenImagePopUp brings them back, not
// this routine.
engine::Routine ArScreenPhoto::WaitForTakePhoto() {
  _taking = true;
  const fs::path path = PhotoFiles::WorkingFile();
  DeactivateComponents();
  // Leaves time for a frame to be drawn without the controls; at 60 frames per second this is
  // three frames.
  co_await engine::WaitSeconds{0.05};
  _tex = PhotoFiles::GrabScreen(runtime());
  const auto jpeg = PhotoFiles::WriteJpeg(*_tex, path);
  ShowIn(takenRawImage, takenImageView, _tex, ScreenAspect());
  if (auto* popup = takenImagePopUp.get()) popup->SetActive(true);
  PhotoFiles::SaveToGallery(jpeg);
  _taking = false;
}

void ArScreenPhoto::OnShare() {
  if (_tex) PhotoFiles::Share(_tex);
}

void ArScreenPhoto::OnCloseTakenImagePopUp() {
  if (auto* popup = takenImagePopUp.get()) popup->SetActive(false);
  ActivateComponents();
}

/* ---- the self-contained component ---- */

void TakePhotoController::OnEnable() {
  _taking = false;
  if (auto* b = takePhotoBTN.get())
    b->onClick.AddListener([this] {
      if (!_taking) StartRoutine(WaitForTakePhoto());
    });
  if (auto* b = shareBTN.get())
    b->onClick.AddListener([this] {
      if (tempTexture) PhotoFiles::Share(tempTexture);
    });
}

void TakePhotoController::OnDisable() {
  for (auto* b : {takePhotoBTN.get(), shareBTN.get()})
    if (b) b->onClick.RemoveAllListeners();
}

void TakePhotoController::DeactivateComponents() {
  ScaleTo(takeBTNparent, 0);
  ScaleTo(whaleChat, 0);
  if (auto* go = takePhotoGoBTN.get()) go->SetActive(false);
}

void TakePhotoController::ActivateComponents() {
  ScaleTo(takeBTNparent, 1);
  ScaleTo(whaleChat, 1);
}

// imagePath is taken by value, so the routine owns its copy across the waits.
engine::Routine TakePhotoController::TakeScreenShot(std::string imagePath) {
  co_await engine::WaitEndOfFrame{};
  auto tex = PhotoFiles::GrabScreen(runtime());
  // Keeps the encoding and writing out of the frame that already paid for the grab.
  co_await engine::NextFrame{};
  PhotoFiles::WriteJpeg(*tex, imagePath);
  tex.reset();
  // Set even when the write failed, so WaitForTakePhoto goes on instead of waiting for good.
  _fileWritten = true;
  engine::LogInfo("Picture taken");
}

engine::Routine TakePhotoController::WaitForTakePhoto() {
  _taking = true;
  // Cleared before the start, or the true left by the last photo would end the wait below at once.
  _fileWritten = false;
  const std::string path = PhotoFiles::WorkingFile().string();
  // Started before the controls are hidden, but it grabs only at the end of the frame, when
  // DeactivateComponents has already run.
  StartRoutine(TakeScreenShot(path));
  DeactivateComponents();
  co_await engine::WaitSeconds{0.05};
  // The 0.05 seconds are only a minimum; a slow encode or write keeps the controls hidden until it
  // is done.
  co_await engine::WaitUntil{[this] { return _fileWritten; }};
  ActivateComponents();
  // The aspect comes from the loaded picture rather than the screen, so it still fits if the
  // screen has turned since. A failed load leaves the previous picture in place.
  if (auto tex = LoadNewSprite(path)) ShowIn(takenRawImage, takenImageView, tex,
                                             static_cast<float>(tex->width()) / static_cast<float>(tex->height()));
  if (auto* panel = bluePanel.get()) panel->SetActive(true);
  SaveImage(path);
  _taking = false;
}

// tempTexture is replaced before the check, so after a failed read the share button sends nothing
// rather than the previous photo. The picture is then encoded again over the same file, and those
// new bytes go to the gallery.
void TakePhotoController::SaveImage(const std::string& path) {
  tempTexture = LoadTexture(path);
  if (!tempTexture) {
    engine::LogError("Photo: cannot read the photo back from " + path);
    return;
  }
  const auto jpeg = PhotoFiles::WriteJpeg(*tempTexture, path);
  if (jpeg.empty()) return;
  const auto product = engine::Application::productName;
  const auto name = platform::os::GalleryFileName(product, platform::os::LocalTimeOf(platform::os::Clock().NowMs()));
  const auto result = platform::os::Gallery().SaveImage(jpeg, platform::os::GalleryAlbum(product), name);
  engine::LogInfo("Permission result: " + std::string(platform::os::NameOf(result.permission)));
}

}  // namespace kelvorn
