#pragma once
// The sound clips the build makes (content/audio/make-clips) into the asset
// folder "Audio", as lists the scenes and tests can use. Generated from
// voice_clips.csv and content/CMakeLists.txt, so they cannot drift apart.

#include <string_view>
#include <vector>

namespace kelvorn::content {

// One row of voice_clips.csv: a clip-name format of the game ("Seal_{0}")
// and the term whose text it speaks, once per language.
struct VoiceClip {
  std::string_view format;
  std::string_view term;
};

const std::vector<VoiceClip>& VoiceClips();             // in file order
const std::vector<std::string_view>& MusicClipPaths();  // "Audio/Music/Ocean1", ...
const std::vector<std::string_view>& EffectClipPaths(); // "Audio/Effects/Tap", ...
const std::vector<std::string_view>& CallClipPaths();   // "Audio/Calls/SealHelp", ...: the animals' calls

}  // namespace kelvorn::content
