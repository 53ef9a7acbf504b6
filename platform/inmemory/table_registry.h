// TableRegistry: the tables of an in-memory workspace, by exact name.
//
// A chained hash table. A name's hash starts at 0 and takes h = h * 37 + unit
// for each of its UTF-16 units (unsigned 32-bit arithmetic); its bucket is the
// hash modulo the bucket count. Each chain is kept in ascending hash order, so
// a walk stops at the first larger hash, and names of one hash are told apart
// by exact, case-sensitive comparison. The registry does not count the tables
// it holds: each table leaves it before it goes.
//
// A derived workspace may walk the buckets itself: the layout is part of the
// registry's contract.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/geodatabase/table_interfaces.h"

namespace inmemory {

class TableRegistry {
 public:
  static constexpr uint32_t kBucketCount = 61;

  struct Node {
    std::u16string name;
    ITable* table = nullptr;  // not counted
    std::unique_ptr<Node> next;
    uint32_t hash = 0;
  };

  static uint32_t Hash(std::u16string_view name);

  // The table registered under the name, or null.
  ITable* Find(std::u16string_view name) const;
  // False when the name is registered already. Raises std::bad_alloc.
  bool Add(std::u16string_view name, ITable* table);
  // Removes the name when it holds `table` (null: whatever it holds).
  bool Remove(std::u16string_view name, const ITable* table);

  // The first node of a bucket's chain (null when the bucket is empty).
  const Node* Bucket(uint32_t bucket) const { return buckets_[bucket].get(); }
  uint32_t Count() const { return count_; }

 private:
  // The link that holds the first node of the chain whose hash is not below `hash`.
  std::unique_ptr<Node>* Place(uint32_t hash);

  std::unique_ptr<Node> buckets_[kBucketCount];
  uint32_t count_ = 0;
};

}  // namespace inmemory
