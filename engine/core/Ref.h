#pragma once
// Weak handles between scene objects and components. A Ref reads as empty
// once its target is destroyed; never keep a raw pointer across frames.

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace engine {

namespace detail {
struct Life {
  bool alive = true;
};
}  // namespace detail

// Base of everything a Ref can point at.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  bool IsAlive() const { return _life->alive; }  // false once destroyed
  const std::shared_ptr<detail::Life>& life() const { return _life; }

 protected:
  void MarkDead() { _life->alive = false; }

 private:
  std::shared_ptr<detail::Life> _life = std::make_shared<detail::Life>();
};

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* target) : _life(target ? target->life() : nullptr), _ptr(target) {}  // NOLINT
  template <typename U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : _life(other._life), _ptr(other._ptr) {}  // NOLINT

  T* get() const { return (_life && _life->alive) ? _ptr : nullptr; }  // null when empty
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return &**this; }
  T& operator*() const {
    T* p = get();
    if (!p) throw std::runtime_error("Reference to a destroyed or unset object");
    return *p;
  }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() { *this = Ref(); }

 private:
  template <typename U>
  friend class Ref;
  template <typename To, typename From>
  friend Ref<To> RefCast(const Ref<From>&);
  std::shared_ptr<detail::Life> _life;
  T* _ptr = nullptr;
};

// dynamic_cast for handles: empty when the target is not a To.
template <typename To, typename From>
Ref<To> RefCast(const Ref<From>& from) {
  return Ref<To>(dynamic_cast<To*>(from.get()));
}

}  // namespace engine
