#pragma once
// Single-instance component bases. The first instance registers itself and
// wakes; a later copy destroys its whole scene object without waking.

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/screens/TypeName.h"

namespace kelvorn {

template <typename T>
class Singleton : public engine::Component {
 public:
  // The live instance; searched among the active objects of the loaded
  // scenes when none is registered. May be null (and then logs).
  static T* Instance() {
    if (!_instance) {
      auto* rt = engine::Runtime::CurrentOrNull();
      if (rt) _instance = engine::Ref<T>(rt->FindObjectOfType<T>());
      if (!_instance)
        engine::LogError("An instance of " + TypeName(typeid(T)) + " is needed in the scene, but there is none.");
    }
    return _instance.get();
  }

 protected:
  virtual void OnAwake() {}

  void Awake() override {
    T* self = static_cast<T*>(this);
    if (!_instance || _instance.get() == self) {
      _instance = engine::Ref<T>(self);
      OnBecameInstance();
      OnAwake();
    } else {
      runtime().Destroy(&object());
    }
  }

  void OnDestroy() override {
    // A duplicate destroying itself must not clear the live instance.
    if (_instance.get() == static_cast<T*>(this)) _instance.reset();
  }

  virtual void OnBecameInstance() {}

 private:
  static inline engine::Ref<T> _instance;
};

template <typename T>
class PersistentSingleton : public Singleton<T> {
 protected:
  void OnBecameInstance() override { this->runtime().DontDestroyOnLoad(&this->object()); }
};

}  // namespace kelvorn
