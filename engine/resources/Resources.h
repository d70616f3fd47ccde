#pragma once
// engine::Resources: the resource store. Assets are loaded by path from the
// asset folder, "Audio/Seal_English" or "Ryby/Seal", without an extension;
// object templates are builder functions registered under their path on the
// runtime ("InteractedAnimals/Seal").
//
// - Asset folder: SetAssetRoot, else the environment variable
//   KELVORN_ASSET_DIR, else the build's asset folder (compiled in).
// - Paths come from data, so they are checked: relative, '/'-separated, no
//   "." or ".." segments, no empty segments, no backslash, colon or NUL.
//   A rejected path loads nothing and logs an error.
// - A missing resource gives nullptr and one warning per path; a file that
//   is there but cannot be read gives nullptr and one error per path.
// - Loaded clips and pictures are cached by path and shared: copy a texture
//   before changing its pixels.
//
// Process-wide, main thread (guarded, so a stray worker is safe).
//
// Index: FOLDER, LOADS, TEMPLATES, PATHS.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/Runtime.h"
#include "engine/render/Texture.h"

namespace engine {

class Resources {
 public:
  Resources() = delete;

  /* FOLDER */
  static std::filesystem::path assetRoot();
  static void SetAssetRoot(std::filesystem::path root);  // empty: back to the default; clears the cache
  static std::filesystem::path DefaultAssetRoot();       // environment, else the build's folder
  static void ClearCache();                              // and forget which warnings were given

  /* LOADS (path without extension) */
  static AudioClipPtr LoadAudioClip(std::string_view path);  // <path>.wav
  static TexturePtr LoadTexture(std::string_view path);      // <path>.png, else <path>.jpg

  /* TEMPLATES (on Runtime::Current()) */
  static void RegisterTemplate(std::string path, TemplateBuilder builder);
  static bool HasTemplate(std::string_view path);
  // The woken instance, or nullptr (unknown path: one warning per path).
  static SceneObject* Instantiate(std::string_view path, SceneObject* parent = nullptr);
  static SceneObject* Instantiate(std::string_view path, Vec3 position, Quat rotation,
                                  SceneObject* parent = nullptr);

  /* PATHS */
  static bool IsSafePath(std::string_view path);
  // The first existing file <root>/<path><extension>, in the order given;
  // nothing for a missing file or an unsafe path (no log). For other kinds of
  // asset, such as videos.
  static std::optional<std::filesystem::path> FindFile(std::string_view path,
                                                       std::initializer_list<std::string_view> extensions);
};

}  // namespace engine
