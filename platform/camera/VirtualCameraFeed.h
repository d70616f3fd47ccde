#pragma once
// A camera that looks down at a table on which a printed code card lies:
// the scene is drawn on demand (after Show, Hide or new settings), so a
// headless game can scan real, decodable QR codes in camera-like poses.
//
// The card is the code (libqrencode) with its white margin and a caption
// under it. Platform code knows no game codes: the text comes in as it is
// and a higher layer resolves names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/camera/CameraFeed.h"

namespace platform::camera {

// Where the card is and how the camera sees it.
struct CardSettings {
  float x = 0, y = 0;       // card centre from the picture centre, pixels (x right, y up)
  float distance = 1;       // 1: the code with its margin spans 360 pixels; 2: half that
  float rotation = 0;       // in the picture plane, degrees counter-clockwise
  float tiltX = 0;          // perspective: turned about the horizontal axis, degrees
  float tiltY = 0;          // perspective: turned about the vertical axis, degrees
  float blur = 0;           // box blur radius in pixels (three passes, close to a Gaussian)
  float noise = 0;          // standard deviation of sensor noise, in colour units (0..1)
  float brightness = 0;     // added to every channel after contrast (-1..1)
  float contrast = 1;       // scale of every channel about mid grey
  bool inverted = false;    // card printed light on dark
  std::uint32_t seed = 1;   // of the noise pattern
};

// A printed card: the code with a 4-module margin on a white card, the
// caption under it. nullptr when the text does not fit in a QR code.
engine::TexturePtr DrawCodeCard(std::string_view text, std::string_view caption = {});

// Draws the table, with the card when one is given, into out (made RGBA8 of
// width x height, rows bottom first).
void DrawTableScene(engine::Texture& out, int width, int height, const engine::Texture* card,
                    const CardSettings& settings);

class VirtualCameraFeed final : public FrameFeed {
 public:
  explicit VirtualCameraFeed(int width = 1280, int height = 720);

  void Show(std::string text, std::string caption = {});  // hold this code's card in view
  void Hide();                                            // only the table
  void SetSettings(const CardSettings& settings);
  const CardSettings& settings() const { return _settings; }
  const std::optional<std::string>& shownText() const { return _text; }
  bool Focus() override { return true; }  // always sharp (blur is a setting)

 protected:
  bool StartSource() override;
  void StopSource() override {}
  bool PullFrame(engine::Texture& texture) override;

 private:
  int _width, _height;
  CardSettings _settings;
  std::optional<std::string> _text;
  engine::TexturePtr _card;
  bool _dirty = true;
};

}  // namespace platform::camera
