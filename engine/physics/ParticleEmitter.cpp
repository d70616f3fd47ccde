/*
 * Moves and ages particles each update and emits new ones while playing. Existing particles are
 * handled before emission, so a new one stays at its origin with age 0 until the next update, and
 * particles already out live on after Stop.
 */
#include "engine/physics/ParticleEmitter.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace engine {

void ParticleEmitter::Awake() {
  if (playOnAwake) Play();
}

void ParticleEmitter::Play() {
  _playing = true;
  _elapsed = 0;
}

void ParticleEmitter::Stop() { _playing = false; }

void ParticleEmitter::Update() {
  float dt = static_cast<float>(runtime().time().deltaTime);
  for (auto& p : _particles) {
    p.age += dt;
    p.position = p.position + p.velocity * dt;
  }
  std::erase_if(_particles, [&](const Particle& p) { return p.age >= lifetime; });
  if (!_playing) return;
  _elapsed += dt;
  if (!loop && _elapsed >= duration) {
    _playing = false;
    return;
  }
  _emitDebt += rateOverTime * dt;
  Vec3 origin = object().position();
  // The fraction carries over between frames: rate 10 with a step of 0.25 s makes 2.5, so two
  // particles leave and 0.5 remains.
  while (_emitDebt >= 1) {
    _emitDebt -= 1;
    Vec3 dir{runtime().RandomRange(-0.3f, 0.3f), 1, runtime().RandomRange(-0.3f, 0.3f)};
    _particles.push_back({origin, object().rotation() * dir.Normalized() * startSpeed, 0});
  }
}

}  // namespace engine
