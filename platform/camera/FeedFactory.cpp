/*
 * Turns a source text into a feed by looking up the kind before the colon in a table of makers,
 * and holds the process-wide choice of the game's camera. The game's feed comes from the set
 * factory, or without one from the default source through that same table. The table, factory and
 * default source are shared globals with no lock, so calls here belong on one thread.
 */
#include "platform/camera/FeedFactory.h"

#include <map>

#include "engine/core/Log.h"
#include "platform/camera/FileFeed.h"
#include "platform/camera/VirtualCameraFeed.h"
#ifndef __EMSCRIPTEN__
#include "platform/camera/WebcamFeed.h"
#endif

namespace platform::camera {
namespace {

// Built in here rather than by self-registering objects, which a static
// library would drop when nothing else refers to their file.
std::map<std::string, FeedMaker, std::less<>>& Kinds() {
  static std::map<std::string, FeedMaker, std::less<>> kinds = {
#ifndef __EMSCRIPTEN__  // V4L2; the browser registers its own camera
      {"webcam", [](std::string_view arg) -> CameraFeedPtr {
         return std::make_shared<WebcamFeed>(arg.empty() ? "/dev/video0" : std::string(arg));
       }},
#endif
      {"file", [](std::string_view arg) -> CameraFeedPtr { return std::make_shared<FileFeed>(std::string(arg)); }},
      {"virtual", [](std::string_view) -> CameraFeedPtr { return std::make_shared<VirtualCameraFeed>(); }},
  };
  return kinds;
}

FeedFactory g_factory;
std::string g_source = "webcam:/dev/video0";

}  // namespace

CameraFeedPtr OpenFeed(std::string_view source) {
  // Splits at the first colon, so file:a:b.png gives kind file and argument a:b.png. Without a
  // colon, npos makes the whole text the kind.
  auto colon = source.find(':');
  std::string_view kind = source.substr(0, colon);
  std::string_view arg = colon == std::string_view::npos ? std::string_view{} : source.substr(colon + 1);
  auto it = Kinds().find(kind);
  if (it == Kinds().end()) {
    engine::LogError("Unknown camera feed \"" + std::string(source) +
                     "\"; use webcam:/dev/videoN, file:PATH or virtual");
    return nullptr;
  }
  return it->second(arg);
}

void RegisterFeedKind(std::string kind, FeedMaker maker) { Kinds()[std::move(kind)] = std::move(maker); }

CameraFeedPtr CreateDeviceFeed() { return g_factory ? g_factory() : OpenFeed(g_source); }

FeedFactory SetFeedFactory(FeedFactory factory) {
  // After the swap the parameter holds the previous factory.
  std::swap(g_factory, factory);
  return factory;
}

void SetDefaultFeedSpec(std::string source) { g_source = std::move(source); }
std::string DefaultFeedSpec() { return g_source; }

}  // namespace platform::camera
