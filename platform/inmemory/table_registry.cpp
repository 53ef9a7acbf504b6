/*
 * Names are looked up, added and removed over singly linked chains that own their nodes and merely
 * point to the tables. Lookup walks a chain read-only, while adding and removing share Place,
 * which gives the link to rewrite, so the head of a chain needs no case of its own.
 */
#include "inmemory/table_registry.h"

namespace inmemory {

uint32_t TableRegistry::Hash(std::u16string_view name) {
  // The name "AB" gives 65 * 37 + 66 = 2471, and 2471 % 61 puts it in bucket 31.
  uint32_t hash = 0;
  for (char16_t unit : name)
    hash = hash * 37u + unit;
  return hash;
}

ITable* TableRegistry::Find(std::u16string_view name) const {
  const uint32_t hash = Hash(name);
  for (const Node* node = Bucket(hash % kBucketCount); node && node->hash <= hash;
       node = node->next.get()) {
    if (node->hash == hash && node->name == name) return node->table;
  }
  return nullptr;
}

std::unique_ptr<TableRegistry::Node>* TableRegistry::Place(uint32_t hash) {
  std::unique_ptr<Node>* link = &buckets_[hash % kBucketCount];
  while (*link && (*link)->hash < hash)
    link = &(*link)->next;
  return link;
}

bool TableRegistry::Add(std::u16string_view name, ITable* table) {
  if (Find(name)) return false;
  auto node = std::make_unique<Node>();
  node->name.assign(name);
  node->table = table;
  node->hash = Hash(name);
  std::unique_ptr<Node>* link = Place(node->hash);
  node->next = std::move(*link);
  *link = std::move(node);
  ++count_;
  return true;
}

bool TableRegistry::Remove(std::u16string_view name, const ITable* table) {
  const uint32_t hash = Hash(name);
  for (std::unique_ptr<Node>* link = Place(hash); *link && (*link)->hash == hash;
       link = &(*link)->next) {
    Node& node = **link;
    if (node.name != name) continue;
    if (table && node.table != table) return false;
    *link = std::move(node.next);
    // Relinking has destroyed the node, so `node` must not be used from here on.
    --count_;
    return true;
  }
  return false;
}

}  // namespace inmemory
