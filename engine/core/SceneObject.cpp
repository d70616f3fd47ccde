/*
 * Implements a tree of nodes in which a parent, or the scene for a root, owns its children through
 * unique_ptr, while _parent is a plain back pointer. World transforms and activity are not cached:
 * their queries walk up the _parent chain, so a change to an ancestor shows at once. SetParent,
 * SetActive and Attach change the tree first and then hand activation to the runtime, but only for
 * objects already marked as built.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace engine {

SceneObject::SceneObject(Runtime& runtime, std::string name)
    : _runtime(&runtime), _name(std::move(name)) {}

SceneObject::~SceneObject() = default;

/* TREE */

SceneObject& SceneObject::root() {
  SceneObject* o = this;
  while (o->_parent) o = o->_parent;
  return *o;
}

SceneObject& SceneObject::instanceRoot() {
  SceneObject* o = this;
  while (o->_parent && !o->_instanceRoot) o = o->_parent;
  return *o;
}

Scene* SceneObject::scene() const {
  const SceneObject* o = this;
  while (o->_parent) o = o->_parent;
  return o->_scene;
}

std::vector<SceneObject*> SceneObject::children() const {
  std::vector<SceneObject*> out;
  out.reserve(_children.size());
  for (auto& c : _children) out.push_back(c.get());
  return out;
}

std::size_t SceneObject::siblingIndex() const {
  if (!_parent) {
    if (!_scene) return 0;
    auto& v = _scene->_roots;
    for (std::size_t i = 0; i < v.size(); ++i)
      if (v[i].get() == this) return i;
    return 0;
  }
  auto& v = _parent->_children;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return i;
  return 0;
}

SceneObject* SceneObject::FindChild(std::string_view path) const {
  const SceneObject* current = this;
  while (!path.empty()) {
    // Takes one name per pass: "A/B" looks for A, then for B under it. The first sibling with a
    // matching name wins, with no return to a later one if B is missing there. An empty path gives
    // this object itself.
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto& c : current->_children)
      if (c->_name == part && !c->_pendingDestroy) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(current);
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = this; o; o = o->_parent)
    if (o == &ancestor) return true;
  return false;
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
  // A null parent counts as unchanged only when a scene is set; an object without one goes on to
  // be placed as a root.
  if (parent == _parent && (parent || _scene)) return;
  if (parent && parent->IsChildOf(*this)) return;  // no cycles
  // World values are read before the move, since they are computed through _parent, which is about
  // to change.
  Vec3 pos = position();
  Quat rot = rotation();
  Vec3 scale = lossyScale();
  bool wasActive = activeInHierarchy();

  auto self = _runtime->Detach(this);
  if (parent) {
    _parent = parent;
    parent->_children.push_back(std::move(self));
  } else {
    Scene* target = _runtime->_buildTarget ? _runtime->_buildTarget : _runtime->_activeScene;
    _scene = target;
    target->_roots.push_back(std::move(self));
  }
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    // World scale 6 under a parent of scale 2 becomes local 3; a zero parent scale keeps the world
    // value instead of dividing.
    Vec3 ps = parent ? parent->lossyScale() : Vec3::One();
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    _localScale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
  }
  bool nowActive = activeInHierarchy();
  if (_built && wasActive != nowActive) _runtime->Activate(this, nowActive);
}

/* ACTIVATION */

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->_parent)
    if (!o->_activeSelf) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  bool was = activeInHierarchy();
  _activeSelf = active;
  bool now = activeInHierarchy();
  // Under an inactive ancestor both values are false, so only the flag changes and the runtime is
  // not called.
  if (_built && was != now && IsAlive()) _runtime->Activate(this, now);
}

/* COMPONENTS */

Component& SceneObject::Attach(std::unique_ptr<Component> component) {
  component->_object = this;
  Component* c = component.get();
  _components.push_back(std::move(component));
  if (_built && activeInHierarchy() && !_pendingDestroy) {
    _runtime->WakeComponent(c);
    // Tested afresh after WakeComponent, so a component disabled or an object deactivated during
    // that call is not enabled.
    if (c->IsAlive() && c->_enabled && activeInHierarchy() && !_pendingDestroy)
      _runtime->EnableComponent(c);
  }
  return *c;
}

/* TRANSFORM */

Vec3 SceneObject::lossyScale() const {
  Vec3 s = _localScale;
  for (const SceneObject* o = _parent; o; o = o->_parent) s = s.Scale(o->_localScale);
  return s;
}

Quat SceneObject::rotation() const {
  Quat q = _localRotation;
  for (const SceneObject* o = _parent; o; o = o->_parent) q = o->_localRotation * q;
  return q;
}

Vec3 SceneObject::TransformPoint(Vec3 local) const {
  Vec3 p = local;
  // Scale, then rotation, then offset at each level: without rotation, x = 1 with scale 2 and
  // position 5 gives 7.
  for (const SceneObject* o = this; o; o = o->_parent)
    p = o->_localRotation * p.Scale(o->_localScale) + o->_localPosition;
  return p;
}

Vec3 SceneObject::position() const {
  return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
  Vec3 local = rotation().Inverse() * (world - position());
  Vec3 s = lossyScale();
  // An axis with zero scale yields 0, as no local value can be recovered from it.
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(local.x, s.x), div(local.y, s.y), div(local.z, s.z)};
}

void SceneObject::SetPosition(Vec3 world) {
  _localPosition = _parent ? _parent->InverseTransformPoint(world) : world;
}

void SceneObject::SetRotation(Quat world) {
  // Solves parent rotation * local = world for local; normalizing keeps rounding drift out of the
  // stored quaternion.
  _localRotation = _parent ? (_parent->rotation().Inverse() * world).Normalized() : world.Normalized();
}

void SceneObject::LookAt(Vec3 worldPoint, Vec3 worldUp) {
  SetRotation(Quat::LookRotation(worldPoint - position(), worldUp));
}

}  // namespace engine
