#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <mutex>

#include "engine/audio/AudioSource.h"
#include "engine/input/RuntimeService.h"

namespace engine {
namespace {
std::mutex g_defaultMutex;
std::shared_ptr<AudioOutput>& DefaultSlot() {
  // Leaked on purpose: a backend must not be torn down during static
  // destruction, after the device library may already be gone.
  static auto* slot = new std::shared_ptr<AudioOutput>();
  return *slot;
}
}  // namespace

AudioSystem& AudioSystem::Of(Runtime& runtime) {
  return detail::ServiceOf<AudioSystem>(runtime, Stage::UiEvents);
}

AudioSystem& AudioSystem::Current() { return Of(Runtime::Current()); }

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetOutput(std::shared_ptr<AudioOutput> output) { _output = std::move(output); }

std::shared_ptr<AudioOutput> AudioSystem::output() const { return _output ? _output : DefaultOutput(); }

void AudioSystem::SetDefaultOutput(std::shared_ptr<AudioOutput> output) {
  std::lock_guard lock(g_defaultMutex);
  DefaultSlot() = std::move(output);
}

std::shared_ptr<AudioOutput> AudioSystem::DefaultOutput() {
  std::lock_guard lock(g_defaultMutex);
  return DefaultSlot();
}

int AudioSystem::soundingSources() const {
  return int(std::count_if(_sounding.begin(), _sounding.end(), [](const Ref<AudioSource>& r) {
    return r && r->hasSounds();
  }));
}

void AudioSystem::QueueStart(AudioSource* source) { _pendingStarts.emplace_back(source); }

void AudioSystem::Track(AudioSource* source) {
  for (auto& r : _sounding)
    if (r.get() == source) return;
  _sounding.emplace_back(source);
}

void AudioSystem::RunStage() {
  auto starts = std::move(_pendingStarts);
  _pendingStarts.clear();
  for (auto& ref : starts) {
    AudioSource* s = ref.get();
    // A source enabled twice since the last pass is queued twice; the first
    // Play clears the flag.
    if (s && s->_pendingPlay && s->isActiveAndEnabled()) s->Play();
  }
  std::erase_if(_sounding, [](const Ref<AudioSource>& ref) {
    AudioSource* s = ref.get();
    if (!s) return true;
    s->Sync();
    return !s->hasSounds();
  });
}

}  // namespace engine
