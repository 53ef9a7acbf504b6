// HashMap<Key, Value>: the chained hash table behind every name-keyed table of
// the library.
//
// The table has a fixed number of buckets (17 in every map of the library) and
// never rehashes. A key's bucket is its hash modulo the bucket count; each chain
// stays in ascending hash order, and keys of equal hash are told apart by exact
// comparison. Walks visit the buckets in order and each chain from its head, so
// the order in which a map hands out its entries follows from the hashes alone
// and from where new nodes are linked:
//   - after every node of a smaller or equal hash,
//   - except when the only such node is the chain's head and its hash equals
//     the new one: the new node then goes before it and becomes the head.
//
// Values are held without references unless an operation says otherwise. A key
// the traits refuse (a text holding a zero unit, see frame/hash_keys.h) is never
// stored: Insert raises std::invalid_argument, TryInsert and TryInsertAddRef
// answer E_INVALIDARG, and Lookup and Remove find nothing for it.
//
// Speed: with fixed buckets, chains lengthen with the number of entries. Below
// kIndexThreshold entries a map walks its chains; above it, it keeps beside the
// chains an index from key to node and, per chain, an ordered index of its hash
// runs that finds where a new node is linked. The chains, and with them every
// order the map shows, are the same either way.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/system.h"
#include "com/unknown.h"
#include "frame/chain_run_index.h"
#include "frame/hash_keys.h"
#include "frame/key_index.h"
#include "frame/process_heap.h"

namespace orvo {

template <class Key, class Value, class Traits = DefaultKeyTraits<Key>>
class HashMap {
  struct Node;

 public:
  using View = typename Traits::View;
  static constexpr uint32_t kBuckets = 17;
  static constexpr uint32_t kIndexThreshold = 256;

  // A position in a walk: {-1, null} past the end.
  struct Iterator {
    int32_t bucket = -1;
    const Node* node = nullptr;
  };

  // Raises std::bad_alloc when the bucket array cannot be had.
  explicit HashMap(uint32_t bucketCount = kBuckets) : bucketCount_(bucketCount) {
    buckets_ = static_cast<Node**>(HeapBlock(sizeof(Node*) * bucketCount_, HEAP_ZERO_MEMORY));
    if (!buckets_) throw std::bad_alloc();
  }
  ~HashMap() {
    RemoveAll();
    FreeHeapBlock(buckets_);
  }
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;

  uint32_t Count() const { return count_; }
  uint32_t BucketCount() const { return bucketCount_; }

  // Inserts, or replaces the value of an equal key (the old value is neither
  // released nor handed back). 0 when the key was added, 1 when it was there.
  // Raises std::bad_alloc when out of memory and std::invalid_argument for a
  // refused key; the map is then unchanged.
  int Insert(View key, Value value) {
    if (!Traits::IsKey(key)) throw std::invalid_argument("HashMap: a text key holds a zero");
    const uint32_t hash = Traits::Hash(key);
    if (Node* found = Find(key, hash)) {
      found->value = std::move(value);
      return 1;
    }
    Link(new Node(Traits::Make(key), std::move(value), hash));
    return 0;
  }

  // Insert, with any exception turned into E_OUTOFMEMORY (the floating-point
  // unit reset first); E_INVALIDARG for a refused key; S_OK otherwise.
  HRESULT TryInsert(View key, Value value) noexcept {
    if (!Traits::IsKey(key)) return E_INVALIDARG;
    try {
      Insert(key, std::move(value));
      return S_OK;
    } catch (...) {
      _fpreset();
      return E_OUTOFMEMORY;
    }
  }

  // TryInsert into a map that owns counted values: the value gets one reference,
  // and a value it replaces loses the map's reference.
  HRESULT TryInsertAddRef(View key,
                          Value value) noexcept requires std::is_convertible_v<Value, IUnknown*> {
    if (!Traits::IsKey(key)) return E_INVALIDARG;
    try {
      bool linked = false;
      Node* node = FindOrLink(key, value, &linked);
      if (value) value->AddRef();
      if (!linked) {
        if (Value old = std::exchange(node->value, value)) old->Release();
      }
      return S_OK;
    } catch (...) {
      _fpreset();
      return E_OUTOFMEMORY;
    }
  }

  // TryInsertAddRef that leaves a present key as it is: S_OK when the value
  // was linked (with one reference), S_FALSE and `held` the value there when
  // the key was present; E_OUTOFMEMORY or E_INVALIDARG as TryInsert.
  HRESULT TryInsertAddRefIfAbsent(View key, Value value, Value* held) noexcept
      requires std::is_convertible_v<Value, IUnknown*> {
    if (!Traits::IsKey(key)) return E_INVALIDARG;
    try {
      bool linked = false;
      Node* node = FindOrLink(key, value, &linked);
      if (!linked) {
        *held = node->value;
        return S_FALSE;
      }
      if (value) value->AddRef();
      return S_OK;
    } catch (...) {
      _fpreset();
      return E_OUTOFMEMORY;
    }
  }

  // 1 and the value when the key is present; else 0 and `value` untouched.
  int Lookup(View key, Value* value) const {
    const Node* found = Find(key, Traits::Hash(key));
    if (!found) return 0;
    if (value) *value = found->value;
    return 1;
  }

  // Unlinks and frees the key's node (the value is not released): 1, or 0 when
  // the key is absent.
  int Remove(View key) {
    Node* found = Find(key, Traits::Hash(key));
    if (!found) return 0;
    Unlink(found);
    delete found;
    return 1;
  }

  // Frees every node; the buckets stay.
  void RemoveAll() noexcept {
    for (uint32_t b = 0; b < bucketCount_; ++b) {
      for (Node* node = std::exchange(buckets_[b], nullptr); node;)
        delete std::exchange(node, node->next);
    }
    count_ = 0;
    DropIndexes();
  }

  // Releases every value that is not null, then RemoveAll.
  HRESULT ReleaseValuesAndClear() noexcept requires std::is_convertible_v<Value, IUnknown*> {
    for (uint32_t b = 0; b < bucketCount_; ++b) {
      for (Node* node = buckets_[b]; node; node = node->next) {
        if (Value value = std::exchange(node->value, nullptr)) value->Release();
      }
    }
    RemoveAll();
    return S_OK;
  }

  // String and integer sets: the flag is set to true on insertion; 1 when the
  // key was present, 0 when it was added.
  int Insert(View key) requires std::is_same_v<Value, bool> { return Insert(key, true); }

  // The head of the first non-empty bucket, or {-1, null}.
  Iterator First() const { return FirstFrom(0); }

  // Copies out the key and value at `it` (either out may be null) and moves `it`
  // on: along the chain, else to the next non-empty bucket, else past the end.
  void Next(Iterator& it, Key* key, Value* value) const {
    const Node* node = it.node;
    if (key) *key = node->key;
    if (value) *value = node->value;
    if (node->next) {
      it.node = node->next;
    } else {
      it = FirstFrom(static_cast<uint32_t>(it.bucket) + 1);
    }
  }

 private:
  struct Node : HeapObject {
    Node(Key k, Value v, uint32_t h) : key(std::move(k)), value(std::move(v)), hash(h) {}
    Key key;
    Value value;
    Node* next = nullptr;
    Node* prev = nullptr;
    uint32_t hash;
  };

  bool Indexed() const { return !runs_.empty(); }
  Node*& Head(uint32_t hash) { return buckets_[hash % bucketCount_]; }
  Node* Head(uint32_t hash) const { return buckets_[hash % bucketCount_]; }

  Iterator FirstFrom(uint32_t bucket) const {
    for (uint32_t b = bucket; b < bucketCount_; ++b) {
      if (buckets_[b]) return {static_cast<int32_t>(b), buckets_[b]};
    }
    return {};
  }

  Node* Find(View key, uint32_t hash) const {
    if (Indexed()) return keys_.Find(key, hash);
    for (Node* node = Head(hash); node && node->hash <= hash; node = node->next) {
      if (node->hash == hash && Traits::Equal(node->key, key)) return node;
    }
    return nullptr;
  }

  // The key's node, or a new one of `value` linked for it (`linked` tells).
  // May raise as Link, the map then unchanged.
  Node* FindOrLink(View key, const Value& value, bool* linked) {
    const uint32_t hash = Traits::Hash(key);
    if (Node* found = Find(key, hash)) return found;
    Node* node = new Node(Traits::Make(key), value, hash);
    Link(node);
    *linked = true;
    return node;
  }

  // Links a new node whose key is absent. On failure the node is freed and the
  // exception passed on, the map unchanged.
  void Link(Node* node) {
    try {
      if (!Indexed() && count_ + 1 > kIndexThreshold) BuildIndexes();
      if (Indexed()) {
        keys_.Reserve(count_ + 1);
        LinkIndexed(node);
        keys_.Insert(node);
      } else {
        LinkByWalk(node);
      }
    } catch (...) {
      delete node;
      throw;
    }
    ++count_;
  }

  // The chain walk: past every node of a smaller or equal hash.
  void LinkByWalk(Node* node) noexcept {
    Node*& head = Head(node->hash);
    Node* passed = nullptr;
    for (Node* cur = head; cur && cur->hash <= node->hash; cur = cur->next)
      passed = cur;
    if (!passed || (passed == head && passed->hash == node->hash)) {
      LinkFirst(head, node);
    } else {
      LinkAfter(passed, node);
    }
  }

  // The same place, found through the chain's run index. May raise before
  // anything is linked.
  void LinkIndexed(Node* node) {
    Node*& head = Head(node->hash);
    ChainRunIndex& runs = runs_[node->hash % bucketCount_];
    ChainRunIndex::Run floor;
    if (!runs.Floor(node->hash, &floor)) {
      runs.Insert(node->hash, node);
      LinkFirst(head, node);
      return;
    }
    auto* last = static_cast<Node*>(floor.last);
    if (floor.hash < node->hash) {
      runs.Insert(node->hash, node);
      LinkAfter(last, node);
    } else if (last == head) {
      LinkFirst(head, node);  // the run keeps its last node
    } else {
      runs.SetLast(node->hash, node);
      LinkAfter(last, node);
    }
  }

  static void LinkFirst(Node*& head, Node* node) noexcept {
    node->next = head;
    if (head) head->prev = node;
    head = node;
  }
  static void LinkAfter(Node* before, Node* node) noexcept {
    node->prev = before;
    node->next = before->next;
    if (before->next) before->next->prev = node;
    before->next = node;
  }

  void Unlink(Node* node) noexcept {
    if (Indexed()) {
      keys_.Erase(node);
      const bool lastOfRun = !node->next || node->next->hash != node->hash;
      if (lastOfRun) {
        ChainRunIndex& runs = runs_[node->hash % bucketCount_];
        if (node->prev && node->prev->hash == node->hash) {
          runs.SetLast(node->hash, node->prev);
        } else {
          runs.Erase(node->hash);
        }
      }
    }
    if (node->prev) {
      node->prev->next = node->next;
    } else {
      Head(node->hash) = node->next;
    }
    if (node->next) node->next->prev = node->prev;
    --count_;
  }

  void BuildIndexes() {
    try {
      runs_ = RunIndexes(bucketCount_);
      keys_.Reserve(count_ + 1);
      for (uint32_t b = 0; b < bucketCount_; ++b) {
        for (Node* node = buckets_[b]; node; node = node->next) {
          keys_.Insert(node);
          if (!node->next || node->next->hash != node->hash) runs_[b].Insert(node->hash, node);
        }
      }
    } catch (...) {
      DropIndexes();
      throw;
    }
  }

  void DropIndexes() noexcept {
    runs_ = RunIndexes();
    keys_.Clear();
  }

  uint32_t bucketCount_;
  uint32_t count_ = 0;
  Node** buckets_ = nullptr;
  using RunIndexes = std::vector<ChainRunIndex, HeapAllocator<ChainRunIndex>>;
  RunIndexes runs_;  // one per bucket while indexed, else none
  KeyIndex<Node, Traits> keys_;
};

}  // namespace orvo
