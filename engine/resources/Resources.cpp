/*
 * Resolves checked relative paths to files below the asset root and hands out shared, cached clips
 * and textures, and forwards template calls to the current runtime. Both loaders run through
 * LoadCached, which holds the store's lock from the path check to the cache insert and turns each
 * refused path or missing file into nullptr plus a log entry made through Once. The root, the
 * caches and the set of given warnings live in one Store behind a single non-recursive mutex, so
 * code that already holds it must not call assetRoot, SetAssetRoot, ClearCache or another load.
 */
#include "engine/resources/Resources.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"

// Index: state, folder, paths, loads, templates.

#ifndef KELVORN_ASSET_DIR
#define KELVORN_ASSET_DIR "assets"  // relative to the working folder when the build gives none
#endif

namespace engine {
namespace fs = std::filesystem;

/* ---- state ---- */

namespace {

struct Store {
  std::mutex mutex;
  // No value means that DefaultAssetRoot decides, at each lookup.
  std::optional<fs::path> root;
  // Keyed by the file found, so a change of folder never serves an old file.
  // A null entry is a file that could not be read: it is not read again.
  std::map<std::string, AudioClipPtr> clips;
  std::map<std::string, TexturePtr> textures;
  std::set<std::string> warned;  // "<root>|<kind>|<path>"
};

Store& TheStore() {
  static auto* store = new Store();  // leaked: loads may come during static destruction
  return *store;
}

// Logs once per root, kind and path (the caller holds the store's lock).
void Once(Store& s, LogLevel level, std::string_view kind, std::string_view path, const std::string& text) {
  // With root "data", a missing texture "Ryby/Seal" gives "data|texture|Ryby/Seal". A different
  // kind for the same path is a different key and logs separately.
  std::string key = s.root.value_or(fs::path()).string() + "|" + std::string(kind) + "|" + std::string(path);
  if (s.warned.insert(std::move(key)).second) LogWrite(level, text);
}

}  // namespace

/* ---- folder ---- */

fs::path Resources::DefaultAssetRoot() {
  if (const char* env = std::getenv("KELVORN_ASSET_DIR"); env && *env) return fs::path(env);
  return fs::path(KELVORN_ASSET_DIR);
}

fs::path Resources::assetRoot() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.root ? *s.root : DefaultAssetRoot();
}

void Resources::SetAssetRoot(fs::path root) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  // An empty path is stored as no value, so later lookups ask DefaultAssetRoot again instead of
  // searching relative to an empty root.
  if (root.empty())
    s.root.reset();
  else
    s.root = std::move(root);
  // This drops only the store's references; clips and textures that callers still hold live on.
  // Null entries go too, so an unreadable file gets another try.
  s.clips.clear();
  s.textures.clear();
  s.warned.clear();
}

void Resources::ClearCache() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.clips.clear();
  s.textures.clear();
  s.warned.clear();
}

/* ---- paths ---- */

bool Resources::IsSafePath(std::string_view path) {
  // A leading slash must go because root / "/x" yields "/x" and would drop the root altogether.
  if (path.empty() || path.front() == '/') return false;
  for (char c : path)
    if (c == '\\' || c == ':' || c == '\0') return false;
  std::size_t start = 0;
  // The <= gives a trailing slash one more round: for "a/" start becomes 2, equal to the size, and
  // the empty last segment is refused. For "a" start becomes 2, past the size, and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    // Only whole segments are compared, so names such as "..a" or "a.b" pass.
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

namespace {

// Expects a path that has passed IsSafePath; it makes no check of its own. The order of extensions
// is the order of preference.
std::optional<fs::path> Find(const fs::path& root, std::string_view path,
                             std::initializer_list<std::string_view> extensions) {
  for (std::string_view ext : extensions) {
    // The extension is appended to the text, not swapped in, so "a.b" with ".png" looks for
    // "a.b.png".
    fs::path file = root / (std::string(path) + std::string(ext));
    std::error_code ec;
    // The error_code overload does not throw: a missing file, a folder or a failed query counts as
    // no match and the next extension is tried.
    if (fs::is_regular_file(file, ec)) return file;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> Resources::FindFile(std::string_view path,
                                            std::initializer_list<std::string_view> extensions) {
  if (!IsSafePath(path)) return std::nullopt;
  return Find(assetRoot(), path, extensions);
}

/* ---- loads ---- */

namespace {

// The shared part of every file load: check the path, find the file, use the
// cache, load once, log once.
template <typename Ptr, typename LoadFn>
Ptr LoadCached(std::map<std::string, Ptr> Store::*cache, std::string_view kind, std::string_view path,
               std::initializer_list<std::string_view> extensions, LoadFn load) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  if (!Resources::IsSafePath(path)) {
    Once(s, LogLevel::Error, kind, path,
         "Resource path rejected: '" + std::string(path) + "' (" + std::string(kind) +
             "): must be relative, '/'-separated, without '.' or '..'");
    return nullptr;
  }
  // Reads the root directly, since assetRoot() would lock the mutex this thread already holds.
  const fs::path root = s.root ? *s.root : Resources::DefaultAssetRoot();
  // The disk is searched before the cache, so a deleted file is reported missing even while its
  // clip or texture is cached, and a .png added beside a cached .jpg takes over at the next load.
  auto file = Find(root, path, extensions);
  if (!file) {
    Once(s, LogLevel::Warning, kind, path,
         "Resource not found: '" + std::string(path) + "' (" + std::string(kind) + ") in " + root.string());
    return nullptr;
  }
  auto& map = s.*cache;
  const std::string key = file->string();
  // The test is for the key, not for a non-null value: a stored nullptr is returned as it is.
  if (auto it = map.find(key); it != map.end()) return it->second;
  // Runs under the lock, so a second thread wanting the same file waits and then finds it cached.
  // The loader gets s for Once and must not lock again.
  Ptr loaded = load(*file, s, path);
  map[key] = loaded;
  return loaded;
}

}  // namespace

AudioClipPtr Resources::LoadAudioClip(std::string_view path) {
  return LoadCached(&Store::clips, "audio clip", path, {".wav"},
                    [](const fs::path& file, Store& s, std::string_view p) -> AudioClipPtr {
                      // An exception leaving here would skip the cache insert, and the broken file
                      // would be read again on each request. Returning nullptr records the
                      // failure.
                      try {
                        return LoadWavFile(file);
                      } catch (const std::exception& e) {
                        Once(s, LogLevel::Error, "audio clip file", p, std::string("Audio clip unreadable: ") + e.what());
                        return nullptr;
                      }
                    });
}

TexturePtr Resources::LoadTexture(std::string_view path) {
  return LoadCached(&Store::textures, "texture", path, {".png", ".jpg"},
                    [](const fs::path& file, Store&, std::string_view) -> TexturePtr {
                      return LoadImageFile(file.string());  // says itself why it failed
                    });
}

/* ---- templates ---- */

void Resources::RegisterTemplate(std::string path, TemplateBuilder builder) {
  if (!IsSafePath(path)) {
    LogError("Template path rejected: '" + path + "'");
    return;
  }
  Runtime::Current().RegisterTemplate(std::move(path), std::move(builder));
}

bool Resources::HasTemplate(std::string_view path) {
  return IsSafePath(path) && Runtime::Current().HasTemplate(path);
}

namespace {

// The lock ends with this function, before Instantiate goes on to the runtime, so a template
// builder can itself load clips or textures without locking the mutex twice.
bool CheckTemplate(std::string_view path) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  if (!Resources::IsSafePath(path)) {
    Once(s, LogLevel::Error, "template", path, "Resource path rejected: '" + std::string(path) + "' (template)");
    return false;
  }
  if (!Runtime::Current().HasTemplate(path)) {
    Once(s, LogLevel::Warning, "template", path, "Resource not found: '" + std::string(path) + "' (template)");
    return false;
  }
  return true;
}

}  // namespace

SceneObject* Resources::Instantiate(std::string_view path, SceneObject* parent) {
  if (!CheckTemplate(path)) return nullptr;
  return Runtime::Current().Instantiate(path, parent);
}

SceneObject* Resources::Instantiate(std::string_view path, Vec3 position, Quat rotation, SceneObject* parent) {
  if (!CheckTemplate(path)) return nullptr;
  return Runtime::Current().Instantiate(path, position, rotation, parent);
}

}  // namespace engine
