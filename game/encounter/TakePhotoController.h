#pragma once
// Photos of the AR view with the placed animal.
//
// PhotoFiles: what both photo flows share: the working file in the data
// folder (overwritten by every photo, JPEG quality 75), the screen grab,
// the gallery save under a time-stamped name and the share as "Image.png".
//
// ArScreenPhoto: the AR encounter screen's photo: the bottom bar shrinks to
// nothing and the guide bubble moves off-screen, 0.05 s later the screen is
// grabbed, shown in the taken-image popup and saved to the gallery; the
// interface comes back when the popup is closed.
//
// TakePhotoController: a self-contained photo component with its own
// buttons: grabs at the end of the frame in which its widgets were hidden,
// restores them right after, and shows the photo read back from the file.
//
// A failed gallery save or share is never shown to the player; the log says
// what went wrong and the photo stays in the working file.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"

namespace kelvorn {

class WhaleBubbleController;

namespace PhotoFiles {
inline constexpr int kJpegQuality = 75;
// DataFolder() + "/Kelvorn AR Galeria".
std::filesystem::path WorkingFile();
// The screen as the player sees it now: RGB, screen-sized, applied.
engine::TexturePtr GrabScreen(engine::Runtime& runtime);
// JPEG bytes of a texture written whole to path; the bytes, empty (logged) on failure.
std::vector<std::uint8_t> WriteJpeg(const engine::Texture& texture, const std::filesystem::path& path);
// Into the album "<product> Galeria" as "<product>_Capture_<local time>.jpg".
void SaveToGallery(const std::vector<std::uint8_t>& jpeg);
// The share sheet with the texture as "Image.png", empty subject and text;
// "Share result: <result>, selected app: <app>" reaches the log.
void Share(const engine::TexturePtr& texture);
// The picture in a file, or none for a missing or undecodable file.
engine::TexturePtr LoadTexture(const std::string& filePath);
}  // namespace PhotoFiles

class ArScreenPhoto : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> takePhotoBTN;
  engine::Ref<engine::SceneObject> takenRawImage;   // has a RawImage
  engine::Ref<engine::SceneObject> takenImageView;  // has an AspectRatioFitter
  engine::Ref<engine::SceneObject> takenImagePopUp;
  engine::Ref<engine::ui::Button> shareBTN;
  engine::Ref<engine::ui::Button> closeTakenImagePopUpBtn;
  engine::Ref<engine::SceneObject> bottomBar;
  engine::Ref<WhaleBubbleController> whaleBubbleController;

  engine::Routine WaitForTakePhoto();
  void DeactivateComponents();
  void ActivateComponents();
  void OnTakePhoto();
  void OnShare();
  void OnCloseTakenImagePopUp();

  static engine::TexturePtr LoadTexture(const std::string& filePath) { return PhotoFiles::LoadTexture(filePath); }
  engine::TexturePtr LoadNewSprite(const std::string& filePath) const { return LoadTexture(filePath); }

  const engine::TexturePtr& photo() const { return _tex; }  // the last photo

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { _tex.reset(); }

 private:
  engine::TexturePtr _tex;
  bool _taking = false;  // a second tap while the grab is pending takes no second photo
};

class TakePhotoController : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> takePhotoBTN;
  engine::Ref<engine::SceneObject> takenRawImage;
  engine::Ref<engine::SceneObject> takenImageView;
  engine::Ref<engine::SceneObject> bluePanel;
  engine::Ref<engine::ui::Button> shareBTN;
  engine::Ref<engine::SceneObject> takeBTNparent;
  engine::Ref<engine::SceneObject> takePhotoGoBTN;
  engine::Ref<engine::SceneObject> whaleChat;
  engine::TexturePtr tempTexture;  // the photo read back from the file

  engine::Routine WaitForTakePhoto();
  engine::Routine TakeScreenShot(std::string imagePath);
  void SaveImage(const std::string& path);
  void DeactivateComponents();
  void ActivateComponents();

  static engine::TexturePtr LoadTexture(const std::string& filePath) { return PhotoFiles::LoadTexture(filePath); }
  engine::TexturePtr LoadNewSprite(const std::string& filePath) const { return LoadTexture(filePath); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool _fileWritten = false;
  bool _taking = false;
};

}  // namespace kelvorn
