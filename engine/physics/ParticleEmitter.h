#pragma once
// A particle emitter: emits small sprites at a rate over time while playing;
// the renderer draws the live particles. Used for bubbles, sparkles and oil.

#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class ParticleEmitter : public Component {
 public:
  struct Particle {
    Vec3 position;  // world
    Vec3 velocity;
    float age = 0;
  };

  float rateOverTime = 10;  // particles per second
  float lifetime = 1.5f;
  float startSpeed = 0.5f;
  float size = 0.1f;         // world units
  Color color = Color::White();
  TexturePtr texture;        // none: round dots of color
  bool playOnAwake = true;
  bool loop = true;
  float duration = 2;        // seconds of emission when not looping

  void Play();
  void Stop();               // no new particles; live ones fade out
  bool isPlaying() const { return _playing; }
  bool isEmitting() const { return _playing; }
  const std::vector<Particle>& particles() const { return _particles; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool _playing = false;
  float _emitDebt = 0;
  float _elapsed = 0;
  std::vector<Particle> _particles;
};

}  // namespace engine
