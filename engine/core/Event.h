#pragma once
// engine::Event<Args...>: listeners by token. A raise calls the listeners that
// were present when it began, so listeners added or removed during a raise
// take effect from the next one. A throwing listener is logged and the raise
// goes on.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

using ListenerToken = std::uint64_t;

template <typename... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  ListenerToken AddListener(Listener fn) {  // returns the token that removes it
    auto token = ++_nextToken;
    auto list = std::make_shared<List>(*_listeners);
    list->push_back({token, std::make_shared<Listener>(std::move(fn))});
    _listeners = std::move(list);
    return token;
  }

  bool RemoveListener(ListenerToken token) {  // false when the token is not listening
    auto list = std::make_shared<List>(*_listeners);
    auto n = std::erase_if(*list, [&](const Entry& e) { return e.token == token; });
    _listeners = std::move(list);
    return n > 0;
  }

  void RemoveAllListeners() { _listeners = std::make_shared<List>(); }
  bool HasListeners() const { return !_listeners->empty(); }
  std::size_t ListenerCount() const { return _listeners->size(); }

  void Invoke(Args... args) const {  // raise
    auto snapshot = _listeners;  // keeps this raise's list alive whatever listeners do
    for (const auto& e : *snapshot) {
      try {
        (*e.fn)(args...);
      } catch (const std::exception& ex) {
        LogError(std::string("Exception in event listener: ") + ex.what());
      } catch (...) {
        LogError("Exception in event listener: unknown");
      }
    }
  }

 private:
  struct Entry {
    ListenerToken token;
    std::shared_ptr<Listener> fn;
  };
  using List = std::vector<Entry>;
  std::shared_ptr<List> _listeners = std::make_shared<List>();
  ListenerToken _nextToken = 0;
};

}  // namespace engine
