#pragma once
// The phone's camera in a web page: the browser's camera stream, whose
// pictures the page's script copies into the live texture.
//
// The camera is asked for when the feed starts and the browser answers
// later (it may first ask the player). Until a picture has come the feed
// reports 16 x 16, as every feed does. When the camera cannot be had — the
// player said no, the phone has none, or it failed — the feed says why
// (trouble(), error()) and becomes a virtual camera instead: a table on
// which the page's card tray holds up a printed code (ShowCard), so a game
// can still be played.
//
// Index: CameraTrouble, WebCameraBridge (what the feed asks of the page),
// WebCameraFeed.

#include <memory>
#include <optional>
#include <string>

#include "platform/camera/CameraFeed.h"

namespace platform::camera {

enum class CameraTrouble {
  None,     // the camera works, or the answer has not come yet
  Refused,  // the player (or the browser's settings) did not allow it
  Missing,  // no camera, or none that the page may use (an insecure page)
  Failed,   // a camera that would not start or stopped by itself
};
const char* ToString(CameraTrouble trouble);

// The page side of a feed. The real one lives with the web app; tests use a
// double. Answers to Start come back through WebCameraFeed::WithId(id).
class WebCameraBridge {
 public:
  virtual ~WebCameraBridge() = default;
  // Ask for the camera facing that way, at about that size.
  virtual void Start(int feedId, Facing facing, int width, int height) = 0;
  virtual void Stop(int feedId) = 0;
  // If a picture came since the last call: write it into texture (resizing
  // it to the picture, rows bottom first) and return true.
  virtual bool CopyFrame(int feedId, engine::Texture& texture) = 0;
  virtual bool Focus(int) { return false; }
  virtual bool SetTorch(int, bool) { return false; }
};

class WebCameraFeed final : public FrameFeed {
 public:
  explicit WebCameraFeed(std::shared_ptr<WebCameraBridge> bridge, int width = 1280, int height = 720);
  ~WebCameraFeed() override;
  WebCameraFeed(const WebCameraFeed&) = delete;
  WebCameraFeed& operator=(const WebCameraFeed&) = delete;

  int id() const { return _id; }
  static WebCameraFeed* WithId(int id);  // null once that feed is gone

  // The page's answer that the camera cannot be used. From then on the feed
  // shows the card table; a second answer changes nothing.
  void Fail(CameraTrouble trouble, const std::string& detail);
  CameraTrouble trouble() const { return _trouble; }
  bool onCards() const { return _trouble != CameraTrouble::None; }

  // The card tray, once the feed is on cards (ignored before: a real camera
  // sees what the player holds up).
  void ShowCard(std::string text, std::string caption = {});
  void HideCard();
  const std::optional<std::string>& shownCard() const { return _cardText; }

  bool Focus() override;
  bool SetTorch(bool on) override;

 protected:
  bool StartSource() override;
  void StopSource() override;
  bool PullFrame(engine::Texture& texture) override;

 private:
  std::shared_ptr<WebCameraBridge> _bridge;
  int _id;
  int _width, _height;
  bool _asked = false;  // the page is streaming for this start
  CameraTrouble _trouble = CameraTrouble::None;
  std::optional<std::string> _cardText;
  engine::TexturePtr _card;
  bool _tableDirty = true;
};

}  // namespace platform::camera
