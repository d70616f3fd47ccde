#pragma once
// engine::SceneObject: a named node of a scene with a tag, a layer, an active
// flag, children, a transform and components.
//
// Index: IDENTITY, TREE, ACTIVATION, COMPONENTS, TRANSFORM.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace engine {

class Scene;
class Runtime;

class SceneObject : public Object {
 public:
  ~SceneObject() override;

  /* IDENTITY */
  const std::string& name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  const std::string& tag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return _tag == tag; }
  int layer() const { return _layer; }
  void SetLayer(int layer) { _layer = layer; }

  /* TREE */
  SceneObject* parent() const { return _parent; }
  SceneObject& root();
  Scene* scene() const;  // the scene it lives in
  std::size_t childCount() const { return _children.size(); }
  SceneObject* GetChild(std::size_t index) const { return _children.at(index).get(); }
  std::vector<SceneObject*> children() const;
  std::size_t siblingIndex() const;
  SceneObject* FindChild(std::string_view path) const;  // "A/B": by names under this object
  bool IsChildOf(const SceneObject& ancestor) const;   // itself counts
  // The root of the template instance this object belongs to (the nearest
  // instantiated root at or above it), or the root of its tree.
  SceneObject& instanceRoot();
  // Moves this object under parent (nullptr: a root of the active scene).
  // With worldPositionStays the world pose is kept.
  void SetParent(SceneObject* parent, bool worldPositionStays = true);

  /* ACTIVATION */
  bool activeSelf() const { return _activeSelf; }
  bool activeInHierarchy() const;
  void SetActive(bool active);  // runs OnEnable/OnDisable through the subtree

  /* COMPONENTS */
  template <typename T, typename... Args>
  T& AddComponent(Args&&... args);  // wakes at once on an active, built object
  template <typename T>
  T* GetComponent() const;
  template <typename T>
  std::vector<T*> GetComponents() const;
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;  // this object first
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;  // this object first
  const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

  /* TRANSFORM */
  Vec3 localPosition() const { return _localPosition; }
  Quat localRotation() const { return _localRotation; }
  Vec3 localScale() const { return _localScale; }
  void SetLocalPosition(Vec3 p) { _localPosition = p; }
  void SetLocalRotation(Quat q) { _localRotation = q.Normalized(); }
  void SetLocalScale(Vec3 s) { _localScale = s; }
  Vec3 localEulerAngles() const { return _localRotation.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 degrees) { _localRotation = Quat::Euler(degrees); }
  Vec3 position() const;   // world
  Quat rotation() const;   // world
  Vec3 lossyScale() const; // world scale, ignoring skew
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  void LookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::Up());  // turns +z towards the point
  Vec3 TransformPoint(Vec3 local) const;         // local to world
  Vec3 InverseTransformPoint(Vec3 world) const;  // world to local
  void Translate(Vec3 delta) { _localPosition = _localPosition + delta; }

  bool pendingDestroy() const { return _pendingDestroy; }

 private:
  friend class Runtime;
  friend class Scene;
  friend class Component;
  SceneObject(Runtime& runtime, std::string name);
  Component& Attach(std::unique_ptr<Component> component);
  static bool Matches(const SceneObject& o, bool includeInactive) {
    return !o._pendingDestroy && (includeInactive || o.activeInHierarchy());
  }

  Runtime* _runtime;
  std::string _name;
  std::string _tag = "Untagged";
  int _layer = 0;
  bool _activeSelf = true;
  bool _built = false;           // finished building: hooks may run
  bool _pendingDestroy = false;  // Destroy was asked (this or an ancestor)
  bool _instanceRoot = false;    // the root an instantiation returned
  Scene* _scene = nullptr;       // set on roots
  SceneObject* _parent = nullptr;
  std::vector<std::unique_ptr<SceneObject>> _children;
  std::vector<std::unique_ptr<Component>> _components;
  Vec3 _localPosition{};
  Quat _localRotation{};
  Vec3 _localScale = Vec3::One();
};

/* ---- templates ---- */

template <typename T, typename... Args>
T& SceneObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *c;
  Attach(std::move(c));
  return ref;
}

template <typename T>
T* SceneObject::GetComponent() const {
  for (auto& c : _components)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroying) return t;
  return nullptr;
}

template <typename T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : _components)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroying) out.push_back(t);
  return out;
}

template <typename T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!Matches(*this, includeInactive)) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto& child : _children)
    if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <typename T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!Matches(*this, includeInactive)) return out;
  auto mine = GetComponents<T>();
  out.insert(out.end(), mine.begin(), mine.end());
  for (auto& child : _children) {
    auto sub = child->GetComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

template <typename T>
T* SceneObject::GetComponentInParent() const {
  for (const SceneObject* o = this; o; o = o->_parent)
    if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <typename T>
T* Component::GetComponent() const {
  return _object->GetComponent<T>();
}

}  // namespace engine
