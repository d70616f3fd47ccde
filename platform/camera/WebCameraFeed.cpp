/*
 * Takes its pictures from one of two sources: the page's camera through the bridge, or a drawn
 * table once Fail has recorded a trouble. StartSource asks the bridge under the feed's id, answers
 * find the feed again through the id map, and PullFrame reads whichever source is current. No
 * method here clears the trouble, so the change to the table is for good. _asked records that a
 * Stop is still owed to the bridge, and _tableDirty that the table must be drawn again.
 */
#include "platform/camera/WebCameraFeed.h"

#include <map>

#include "platform/camera/VirtualCameraFeed.h"

namespace platform::camera {
namespace {

// The page answers by id: a feed may be gone by the time the browser has
// asked the player.
std::map<int, WebCameraFeed*>& Feeds() {
  static std::map<int, WebCameraFeed*> feeds;
  return feeds;
}
// Counts up and is not reused, so a late answer for a destroyed feed finds nothing instead of a
// newer feed.
int g_nextId = 1;

std::string Reason(CameraTrouble trouble) {
  switch (trouble) {
    case CameraTrouble::Refused: return "the camera was not allowed";
    case CameraTrouble::Missing: return "there is no camera the page may use";
    case CameraTrouble::Failed: return "the camera failed";
    case CameraTrouble::None: break;
  }
  return "no trouble";
}

}  // namespace

const char* ToString(CameraTrouble trouble) {
  switch (trouble) {
    case CameraTrouble::None: return "None";
    case CameraTrouble::Refused: return "Refused";
    case CameraTrouble::Missing: return "Missing";
    case CameraTrouble::Failed: return "Failed";
  }
  return "?";
}

WebCameraFeed::WebCameraFeed(std::shared_ptr<WebCameraBridge> bridge, int width, int height)
    : _bridge(std::move(bridge)), _id(g_nextId++), _width(width), _height(height) {
  Feeds()[_id] = this;
}

WebCameraFeed::~WebCameraFeed() {
  // Out of the map first, so an answer that arrives during Stop cannot reach a feed being
  // destroyed.
  Feeds().erase(_id);
  if (_asked && _bridge) _bridge->Stop(_id);
}

WebCameraFeed* WebCameraFeed::WithId(int id) {
  auto it = Feeds().find(id);
  return it == Feeds().end() ? nullptr : it->second;
}

void WebCameraFeed::Fail(CameraTrouble trouble, const std::string& detail) {
  if (trouble == CameraTrouble::None || onCards()) return;
  _trouble = trouble;
  if (_asked && _bridge) _bridge->Stop(_id);
  _asked = false;
  _tableDirty = true;  // the table replaces whatever the camera last showed
  SetError("Camera: " + Reason(trouble) + (detail.empty() ? "" : " (" + detail + ")") +
           "; showing the code cards instead");
}

void WebCameraFeed::ShowCard(std::string text, std::string caption) {
  if (!onCards()) return;
  auto card = DrawCodeCard(text, caption);
  if (!card) return;  // not a code: nothing held up rather than the last card
  _card = std::move(card);
  _cardText = std::move(text);
  _tableDirty = true;
}

void WebCameraFeed::HideCard() {
  if (!_cardText) return;
  _card.reset();
  _cardText.reset();
  _tableDirty = true;
}

bool WebCameraFeed::Focus() { return onCards() || (_bridge && _bridge->Focus(_id)); }

bool WebCameraFeed::SetTorch(bool on) { return !onCards() && _bridge && _bridge->SetTorch(_id, on); }

bool WebCameraFeed::StartSource() {
  _tableDirty = true;  // every start of the card table delivers a first picture
  if (onCards()) return true;
  if (!_bridge) {
    // Still a successful start, since Fail has just switched the feed to the table.
    Fail(CameraTrouble::Missing, "no page");
    return true;
  }
  // Set before Start: should the bridge answer with Fail inside the call, Fail must see the flag
  // to stop the stream, and its clearing must not be overwritten here.
  _asked = true;
  _bridge->Start(_id, facing(), _width, _height);
  return true;
}

void WebCameraFeed::StopSource() {
  if (_asked && _bridge) _bridge->Stop(_id);
  _asked = false;
}

bool WebCameraFeed::PullFrame(engine::Texture& texture) {
  if (!onCards()) return _asked && _bridge && _bridge->CopyFrame(_id, texture);
  if (!_tableDirty) return false;
  _tableDirty = false;
  CardSettings settings;
  DrawTableScene(texture, _width, _height, _card.get(), settings);
  return true;
}

}  // namespace platform::camera
