/*
 * Keeps typed preferences in a map in memory and exchanges the whole map with a backend. The store
 * loads once at construction, answers every read from memory, and reaches the backend again only
 * in Save. The memory backend copies the map in both directions, so later edits in the store do
 * not show on its disk until they are saved.
 */
#include "engine/prefs/PreferenceStore.h"

#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

/* MEMORY BACKEND */

MemoryPrefsBackend::MemoryPrefsBackend(std::shared_ptr<PrefMap> disk) : _disk(std::move(disk)) {
  // Load and Save dereference the disk without a further check, so null is refused here.
  if (!_disk) throw std::invalid_argument("MemoryPrefsBackend: disk must not be null");
}

PrefMap MemoryPrefsBackend::Load() { return *_disk; }

void MemoryPrefsBackend::Save(const PrefMap& all) {
  // Thrown before anything changes, so a failed save leaves both the disk and the count as they
  // were.
  if (_failSaves) throw std::runtime_error("MemoryPrefsBackend: save failure requested");
  *_disk = all;
  ++_saveCount;
}

std::shared_ptr<PrefMap> MemoryPrefsBackend::disk() const { return _disk; }
void MemoryPrefsBackend::SetFailSaves(bool fail) { _failSaves = fail; }
int MemoryPrefsBackend::SaveCount() const { return _saveCount; }

/* STORE */

PreferenceStore::PreferenceStore(std::unique_ptr<PrefsBackend> backend) : _backend(std::move(backend)) {
  if (!_backend) throw std::invalid_argument("PreferenceStore: backend must not be null");
  _values = _backend->Load();
}

PreferenceStore::PreferenceStore(std::unique_ptr<PrefsBackend> backend, PrefMap loaded)
    : _backend(std::move(backend)), _values(std::move(loaded)) {
  // Does not call Load: the values passed in are taken as the backend's current state, and the
  // next Save replaces that state with them.
  if (!_backend) throw std::invalid_argument("PreferenceStore: backend must not be null");
}

bool PreferenceStore::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

template <typename T>
T PreferenceStore::GetAs(std::string_view key, T defaultValue) const {
  auto it = _values.find(key);
  if (it == _values.end()) return defaultValue;
  // get_if yields null when the value holds another type, so after SetInt("n", 3) a GetFloat("n",
  // 1) returns 1, not 3.
  const T* value = std::get_if<T>(&it->second);
  return value ? *value : defaultValue;
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
  return GetAs<std::int32_t>(key, defaultValue);
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
  return GetAs<float>(key, defaultValue);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  return GetAs<std::string>(key, std::string(defaultValue));
}

void PreferenceStore::Set(std::string_view key, PrefValue value) {
  // The map's transparent comparison allows lookup by string_view; a key string is built only when
  // a new entry is inserted.
  auto it = _values.find(key);
  if (it == _values.end()) {
    _values.emplace(std::string(key), std::move(value));
  } else {
    // Assigning the whole variant also replaces the type, so one key never holds an int and a
    // string together.
    it->second = std::move(value);
  }
}

void PreferenceStore::SetInt(std::string_view key, std::int32_t value) { Set(key, value); }
void PreferenceStore::SetFloat(std::string_view key, float value) { Set(key, value); }
// The explicit std::string is needed because a string_view does not convert implicitly to the
// variant.
void PreferenceStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void PreferenceStore::DeleteKey(std::string_view key) {
  auto it = _values.find(key);
  if (it != _values.end()) _values.erase(it);
}

// Saved state survives this until the next successful Save, which then writes an empty map.
void PreferenceStore::DeleteAll() { _values.clear(); }

bool PreferenceStore::Save() {
  // A failed save must not take the game down: the caller gets false, the
  // values stay in memory and the next save tries again.
  try {
    _backend->Save(_values);
    return true;
  } catch (const std::exception& e) {
    LogError(std::string("PreferenceStore: save failed: ") + e.what());
  } catch (...) {
    // Catches exceptions not derived from std::exception too, so whatever a backend throws ends as
    // false.
    LogError("PreferenceStore: save failed: unknown error");
  }
  return false;
}

std::vector<std::string> PreferenceStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(_values.size());
  // The map iterates in key order, which is what makes the result sorted.
  for (const auto& [key, value] : _values) keys.push_back(key);
  return keys;
}

std::optional<PrefValue> PreferenceStore::Get(std::string_view key) const {
  auto it = _values.find(key);
  if (it == _values.end()) return std::nullopt;
  // Returns a copy, so it stays valid when the entry is later changed or deleted.
  return it->second;
}

}  // namespace engine
