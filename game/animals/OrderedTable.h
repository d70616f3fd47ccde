#pragma once
// A small read-only table that keeps its entries in the order they were
// written and looks them up by key. The catalogue tables are short (at most
// 27 rows), so a linear search beats any index and keeps the order for free.

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kelvorn {

template <typename Key, typename Value>
class OrderedTable {
 public:
  using Entry = std::pair<Key, Value>;

  OrderedTable(std::initializer_list<Entry> entries) : _entries(entries) {}

  auto begin() const { return _entries.begin(); }                 // in insertion order
  auto end() const { return _entries.end(); }
  std::size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }
  const std::vector<Entry>& Entries() const { return _entries; }

  const Value* Find(Key key) const {                              // nullptr without an entry
    for (const auto& e : _entries)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  bool Contains(Key key) const { return Find(key) != nullptr; }
  const Value& at(Key key) const {                                // std::out_of_range without an entry
    if (const Value* v = Find(key)) return *v;
    throw std::out_of_range("OrderedTable: no entry for key");
  }

 private:
  std::vector<Entry> _entries;
};

}  // namespace kelvorn
