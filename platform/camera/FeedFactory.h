#pragma once
// Opening camera feeds by a text source, and the process-wide provider through
// which the game gets its device camera.
//
//   "webcam:/dev/video0"  a V4L2 webcam ("webcam" alone: /dev/video0)
//   "file:PATH"           a still picture (PNG/JPEG) or a folder of frames
//   "virtual"             a code card on a table, drawn on demand
//
// Apps and tests choose what the game's camera is: a source (SetDefaultFeedSpec)
// or a factory of their own (SetFeedFactory; the simulator keeps its virtual
// feed that way). Set these on the main thread.

#include <functional>
#include <string>
#include <string_view>

#include "platform/camera/CameraFeed.h"

namespace platform::camera {

using FeedMaker = std::function<CameraFeedPtr(std::string_view argument)>;  // the text after "kind:"

// A new feed for the source; nullptr (and an error) for an unknown kind.
CameraFeedPtr OpenFeed(std::string_view source);
// Adds or replaces a kind; the three above are always there.
void RegisterFeedKind(std::string kind, FeedMaker maker);

/* THE GAME'S CAMERA */
using FeedFactory = std::function<CameraFeedPtr()>;
CameraFeedPtr CreateDeviceFeed();               // the factory's feed if set, else OpenFeed(DefaultFeedSpec())
FeedFactory SetFeedFactory(FeedFactory factory);  // empty: back to the source; returns the previous one
void SetDefaultFeedSpec(std::string source);
std::string DefaultFeedSpec();                  // "webcam:/dev/video0" unless set

// Sets a factory for one scope and puts the previous one back: for tests.
class ScopedFeedFactory {
 public:
  explicit ScopedFeedFactory(FeedFactory factory) : _previous(SetFeedFactory(std::move(factory))) {}
  ~ScopedFeedFactory() { SetFeedFactory(std::move(_previous)); }
  ScopedFeedFactory(const ScopedFeedFactory&) = delete;
  ScopedFeedFactory& operator=(const ScopedFeedFactory&) = delete;

 private:
  FeedFactory _previous;
};

}  // namespace platform::camera
