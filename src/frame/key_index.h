// KeyIndex: an open-addressing table from key to node, by which a hash map
// finds its keys, so that a lookup costs the same whatever the number of keys.
//
// Linear probing over a power-of-two table whose slots keep each node's stored
// hash; a removal shifts the following slots back, so there are no tombstones.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "frame/process_heap.h"

namespace orvo {

// Node: has `hash` and `key`; Traits: the map's key traits.
template <class Node, class Traits>
class KeyIndex {
 public:
  using View = typename Traits::View;

  bool IsEmpty() const { return slots_.empty(); }

  // The node of the key, or null; `hashSeen`, when given, tells whether a node
  // of another key and the same hash is present.
  Node* Find(View key, uint32_t hash, bool* hashSeen = nullptr) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Home(hash);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.node) return nullptr;
      if (slot.hash != hash) continue;
      if (Traits::Equal(slot.node->key, key)) return slot.node;
      if (hashSeen) *hashSeen = true;
    }
  }

  // Asks memory for the slots a lookup of the hash probes first: its home's
  // line and the next, where a run of occupied slots goes on.
  void Prefetch(uint32_t hash) const {
    if (slots_.empty()) return;
    constexpr size_t kSlotsPerLine = 64 / sizeof(Slot);
    const size_t home = Home(hash);
    __builtin_prefetch(&slots_[home]);
    __builtin_prefetch(&slots_[(home + kSlotsPerLine) & mask_]);
  }

  // Calls visit(node) for every node of the hash. Nodes of one hash share a
  // home, so they all lie before the first empty slot from there.
  template <class Visit>
  void ForEachOfHash(uint32_t hash, Visit visit) const {
    if (slots_.empty()) return;
    for (size_t i = Home(hash); slots_[i].node; i = (i + 1) & mask_) {
      if (slots_[i].hash == hash) visit(static_cast<const Node*>(slots_[i].node));
    }
  }

  // Calls visit(hash) for every node, in no particular order.
  template <class Visit>
  void ForEachHash(Visit visit) const {
    for (const Slot& slot : slots_) {
      if (slot.node) visit(slot.hash);
    }
  }

  // Makes room for `count` nodes. Raises std::bad_alloc; the index is then unchanged.
  void Reserve(size_t count) {
    if (count * 4 <= slots_.size() * 3) return;
    size_t capacity = slots_.empty() ? 16 : slots_.size();
    while (count * 4 > capacity * 3)
      capacity *= 2;
    std::vector<Slot, HeapAllocator<Slot>> grown(capacity);
    std::swap(grown, slots_);
    mask_ = capacity - 1;
    for (const Slot& slot : grown) {
      if (slot.node) Place(slot);
    }
  }

  // Adds a node whose key is absent; room must have been reserved.
  void Insert(Node* node) noexcept { Place({node->hash, node}); }

  // Removes a node that is present.
  void Erase(const Node* node) noexcept {
    size_t hole = Home(node->hash);
    while (slots_[hole].node != node)
      hole = (hole + 1) & mask_;
    // Shift back every following slot that may move into the hole.
    for (size_t i = (hole + 1) & mask_; slots_[i].node; i = (i + 1) & mask_) {
      const size_t home = Home(slots_[i].hash);
      const bool homeInRange = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
      if (homeInRange) continue;
      slots_[hole] = slots_[i];
      hole = i;
    }
    slots_[hole] = {};
  }

  void Clear() noexcept {
    std::vector<Slot, HeapAllocator<Slot>>().swap(slots_);
    mask_ = 0;
  }

 private:
  struct Slot {
    uint32_t hash = 0;
    Node* node = nullptr;
  };

  // Fibonacci hashing spreads hashes of little entropy (integers, addresses).
  size_t Home(uint32_t hash) const {
    return static_cast<size_t>((static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }

  void Place(const Slot& slot) noexcept {
    size_t i = Home(slot.hash);
    while (slots_[i].node)
      i = (i + 1) & mask_;
    slots_[i] = slot;
  }

  std::vector<Slot, HeapAllocator<Slot>> slots_;
  size_t mask_ = 0;
};

}  // namespace orvo
