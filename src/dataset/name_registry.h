// NameRegistry: one of a dataset's name registries of children.
//
// A registry holds each child by its ISchematicChildReference, with a hold that
// does not count on the dataset. Keys are the names as given, or the names
// upper-cased, by the registry's kind. Within a registry a key is unique: an
// insertion under a key that is present is refused, never a replacement.
//
// The walk order, and so the order of every enumeration of the registry, is
// the hash map's: bucket by bucket (HashProc of the key modulo 17), and within
// a bucket in ascending hash order.
#pragma once

#include <string_view>
#include <vector>

#include "frame/hash_map.h"
#include "framework/string.h"
#include "interfaces/child_reference.h"

namespace orvo {

class NameRegistry {
 public:
  enum class Keys { kExact, kUpperCase };

  // Raises std::bad_alloc when the bucket table cannot be had.
  explicit NameRegistry(Keys keys) : keys_(keys) {}
  NameRegistry(const NameRegistry&) = delete;
  NameRegistry& operator=(const NameRegistry&) = delete;

  // The key under which a child of that name is kept.
  String KeyOf(std::u16string_view name) const {
    return keys_ == Keys::kUpperCase ? String(name).Upper() : String(name);
  }

  // The child under `key`, or null.
  ISchematicChildReference* Find(std::u16string_view key) const {
    ISchematicChildReference* child = nullptr;
    map_.Lookup(key, &child);
    return child;
  }

  // Keeps `child` under `key`: S_OK; S_FALSE, nothing changed, when the key is
  // taken; E_OUTOFMEMORY when the node cannot be had.
  HRESULT Insert(std::u16string_view key, ISchematicChildReference* child) {
    if (Find(key)) return S_FALSE;
    return map_.TryInsert(key, child);
  }

  // Unlinks the key without releasing its child; false when it is absent.
  bool Remove(std::u16string_view key) { return map_.Remove(key) == 1; }

  uint32_t Count() const { return map_.Count(); }

  // The first child of the walk and its key; false when the registry is empty.
  bool First(String* key, ISchematicChildReference** child) const {
    auto it = map_.First();
    if (!it.node) return false;
    map_.Next(it, key, child);
    return true;
  }

  // Calls `visit` with every child in walk order, allocating nothing; the
  // visit must not change the registry.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (auto it = map_.First(); it.node;) {
      ISchematicChildReference* child = nullptr;
      map_.Next(it, nullptr, &child);
      visit(child);
    }
  }

  // Every child, in walk order. The registry may change while they are used.
  std::vector<ISchematicChildReference*> Children() const {
    std::vector<ISchematicChildReference*> children;
    children.reserve(map_.Count());
    for (auto it = map_.First(); it.node;) {
      ISchematicChildReference* child = nullptr;
      map_.Next(it, nullptr, &child);
      children.push_back(child);
    }
    return children;
  }

 private:
  Keys keys_;
  HashMap<String, ISchematicChildReference*> map_;
};

}  // namespace orvo
